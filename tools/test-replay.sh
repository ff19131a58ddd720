#!/usr/bin/env bash
# Every run record in tests/runs/ must play to the same trace, byte for byte, on every build of
# the simulator: gcc, clang, gcc -march=native (fused multiply-adds where the CPU has them) and
# WebAssembly under node. Builds each into build/replay/<target>; the traces go to
# build/replay/traces/<target>/. FLAREWISP_REPLAY_TARGETS picks the targets (default: all four).
# FLAREWISP_REPLAY_TREES="TARGET=DIR ..." takes a target's simulator from a tree built elsewhere
# (the test command's optimised tree for gcc, the web build's tree for wasm) instead of building it.
#
#   bash tools/test-replay.sh [--build | --play]   (only build the targets, or only play them)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT=$ROOT/build/replay
JOBS=${FLAREWISP_REPLAY_JOBS:-$(nproc)}
TARGETS=${FLAREWISP_REPLAY_TARGETS:-gcc clang native wasm}
# ccache, or the launcher the test command sets (ccache once a compile slot is free).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
    -DCMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}")
fi

log() { echo "test-replay: $*"; }
export NODE_PATH=$ROOT/build/web-deps/node/node_modules

STEP=${1:-all}
case $STEP in
  all | --build | --play) ;;
  *) echo "usage: test-replay.sh [--build | --play]" >&2; exit 2 ;;
esac
declare -A TREE=()
for entry in ${FLAREWISP_REPLAY_TREES:-}; do TREE[${entry%%=*}]=$(cd "$ROOT" && realpath -m "${entry#*=}"); done
# Where a target's simulator is.
simulator() {
  local target=$1 tree=${TREE[$1]:-$OUT/$1}
  if [ "$target" = wasm ]; then echo "$tree/app/flarewisp-sim.js"; else echo "$tree/app/flarewisp-sim"; fi
}

build_native() {
  local name=$1; shift
  log "building flarewisp-sim ($name)"
  cmake -S "$ROOT" -B "$OUT/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFLAREWISP_BUILD_TESTS=OFF \
    -DFLAREWISP_BUILD_BENCH=OFF -DFLAREWISP_SIM_CAMERA=OFF "${launcher[@]}" "$@" >/dev/null
  cmake --build "$OUT/$name" -j "$JOBS" --target flarewisp-sim >/dev/null
}

build_wasm() {
  log "building the web libraries and flarewisp-sim for node"
  bash tools/web-build.sh --libraries-only
  export EM_FROZEN_CACHE=1
  emcmake cmake -S "$ROOT" -B "$OUT/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DFLAREWISP_WEB_DEPS="$ROOT/build/web-deps/prefix" -DFLAREWISP_BUILD_TESTS=OFF -DFLAREWISP_BUILD_BENCH=OFF \
    -DFLAREWISP_NODE_SIM=ON "${launcher[@]}" >/dev/null
  cmake --build "$OUT/wasm" -j "$JOBS" --target flarewisp-sim >/dev/null
}

# play TARGET RECORD TRACE
play() {
  local target=$1 record=$2 trace=$3
  if [ "$target" = wasm ]; then
    FLAREWISP_CONTENT_DIR=$ROOT/content node "$(simulator wasm)" --play-run "$record" --any-version \
      --trace "$trace" >/dev/null
  else
    "$(simulator "$target")" --play-run "$record" --any-version --trace "$trace" >/dev/null
  fi
}

for target in $TARGETS; do
  [ "$STEP" != --play ] || break
  if [ -n "${TREE[$target]:-}" ]; then
    log "flarewisp-sim ($target) from ${TREE[$target]}"
    continue
  fi
  case $target in
    gcc) build_native gcc -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ ;;
    clang) build_native clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ;;
    native) build_native native -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_FLAGS=-march=native \
      -DCMAKE_CXX_FLAGS=-march=native ;;
    wasm) build_wasm ;;
    *) echo "test-replay: unknown target $target (gcc, clang, native, wasm)" >&2; exit 2 ;;
  esac
done

[ "$STEP" != --build ] || exit 0
for target in $TARGETS; do
  [ -e "$(simulator "$target")" ] || { echo "test-replay: $(simulator "$target") was not built" >&2; exit 1; }
done

records=("$ROOT"/tests/runs/*.fwrr)
[ -e "${records[0]}" ] || { echo "test-replay: no run records in tests/runs" >&2; exit 1; }
# Every record on every target at once, as many at a time as there are jobs.
failed=0
running=0
for target in $TARGETS; do
  mkdir -p "$OUT/traces/$target"
  for record in "${records[@]}"; do
    if [ "$running" -ge "$JOBS" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
    play "$target" "$record" "$OUT/traces/$target/$(basename "$record" .fwrr).jsonl" &
    running=$((running + 1))
  done
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] || { echo "test-replay: a record did not play to its end" >&2; exit 1; }
reference=""
for target in $TARGETS; do
  if [ -z "$reference" ]; then
    reference=$target
    continue
  fi
  for record in "${records[@]}"; do
    name=$(basename "$record" .fwrr)
    if ! cmp -s "$OUT/traces/$reference/$name.jsonl" "$OUT/traces/$target/$name.jsonl"; then
      echo "test-replay: $name plays differently on $target than on $reference:" >&2
      diff "$OUT/traces/$reference/$name.jsonl" "$OUT/traces/$target/$name.jsonl" | head -n 6 >&2 || true
      failed=1
    fi
  done
done
[ "$failed" -eq 0 ] || exit 1
log "${#records[@]} records play alike on: $TARGETS"
