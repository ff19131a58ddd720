#!/usr/bin/env bash
# Builds everything and runs every test: once optimised, the packages, once under AddressSanitizer
# + UBSan, a real window under Xvfb, and the web build in headless Chromium.
#
# Phases run side by side where they do not depend on each other. Each one writes its output to
# build/test-logs/NAME.log; the screen shows one line as a phase starts and one as it ends, and
# the log of a phase that failed. A phase of its own is one line below:
#   phase NAME [DEPENDENCY...] -- COMMAND...
# (it starts once every named phase has passed, and is skipped when one of them failed).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
# FLAREWISP_TEST_JOBS: processors to use (default: all). FLAREWISP_CACHE_DIR: a folder for every
# cache the run keeps (ccache, the web libraries, the tests' times) instead of the user's: an empty
# one gives a cold run, as on a fresh machine.
JOBS=${FLAREWISP_TEST_JOBS:-$(nproc)}
LOGS=$ROOT/build/test-logs
if [ -n "${FLAREWISP_CACHE_DIR:-}" ]; then
  mkdir -p "$FLAREWISP_CACHE_DIR"
  FLAREWISP_CACHE_DIR=$(cd "$FLAREWISP_CACHE_DIR" && pwd)
  export CCACHE_DIR=$FLAREWISP_CACHE_DIR/ccache XDG_CACHE_HOME=$FLAREWISP_CACHE_DIR
  export FLAREWISP_WEB_CACHE=$FLAREWISP_CACHE_DIR/flarewisp/web-deps
fi

bash tools/install-deps.sh

rm -rf "$LOGS"
mkdir -p "$LOGS"
PIDS=()
postgres=""
finish() {
  # Whatever is still running (after an interrupt) stops with its children.
  local pid
  for pid in "${PIDS[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  if [ -n "$postgres" ]; then bash tools/postgres-test-server.sh stop >/dev/null 2>&1 || true; fi
}
trap finish EXIT
trap 'exit 130' INT TERM

# The service's store tests also run against a PostgreSQL started on loopback for this run: a
# cluster of this tree's own, so that another tree's test run stopping its cluster at its end
# cannot pull the database from under these tests (the phases take minutes side by side).
export FLAREWISP_PG_STATE=${FLAREWISP_PG_STATE:-$ROOT/build/postgres-test.state}
if [ -x tools/postgres-test-server.sh ]; then
  eval "$(bash tools/postgres-test-server.sh start)"
  postgres=1
fi

# Every tree, native and web, compiles through ccache: a second run (of this clone or another)
# recompiles only what changed. The web libraries have a cache of their own (tools/web-build.sh).
# The compiles of all phases together take as many slots as there are processors.
export FLAREWISP_SLOT_DIR=$ROOT/build/test-slots FLAREWISP_SLOTS=$JOBS
mkdir -p "$FLAREWISP_SLOT_DIR"
export CMAKE_C_COMPILER_LAUNCHER=$ROOT/tools/ccache-slot.sh CMAKE_CXX_COMPILER_LAUNCHER=$ROOT/tools/ccache-slot.sh
export FLAREWISP_WEB_JOBS=$JOBS

configure_and_build() {
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$JOBS"
}
# The optimised tree's programs first (the window, the replays and the browser tests need only
# them), then the rest of it (the tests, the benchmarks).
release_programs() {
  cmake -S "$ROOT" -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build/release -j "$JOBS" --target flarewisp flarewisp-sim flarewisp-server
}
# ctest starts the tests that took longest last time first (a fresh tree knows none, and a long
# test started last makes the whole phase wait): their times are kept beside the caches.
COSTS=${XDG_CACHE_HOME:-$HOME/.cache}/flarewisp/ctest-costs
run_ctest() {
  local costs=$COSTS/$(basename "$1").txt
  mkdir -p "$1/Testing/Temporary" "$COSTS" 2>/dev/null || true
  [ -f "$1/Testing/Temporary/CTestCostData.txt" ] || cp "$costs" "$1/Testing/Temporary/CTestCostData.txt" 2>/dev/null || true
  local status=0
  (cd "$1" && ctest --output-on-failure -j "$JOBS" --timeout 600) || status=$?
  cp "$1/Testing/Temporary/CTestCostData.txt" "$costs.$$" 2>/dev/null && mv "$costs.$$" "$costs" || true
  return $status
}

sanitizer_suite() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # -O1 keeps every check (and the asserts of a Debug build) and runs the simulations several
  # times faster than -O0. A report needs only the line tables (functions, files and lines): full
  # debug information took a third of the compile.
  configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DFLAREWISP_SANITIZE=ON -DFLAREWISP_BUILD_BENCH=OFF
  run_ctest build/asan
}

# A phase runs in a shell of its own: it finds these there.
export -f configure_and_build release_programs run_ctest sanitizer_suite
export ROOT JOBS COSTS

phase() {
  local name=$1 deps=()
  shift
  while [ "$1" != -- ]; do deps+=("$1"); shift; done
  shift
  (
    set +e
    for dep in "${deps[@]}"; do
      while [ ! -f "$LOGS/$dep.status" ]; do sleep 1; done
      if [ "$(cat "$LOGS/$dep.status")" != 0 ]; then
        echo "== $name skipped: $dep failed"
        echo skipped >"$LOGS/$name.status"
        exit 0
      fi
    done
    echo "== $name started at $SECONDS s (log: build/test-logs/$name.log)"
    local started=$SECONDS
    # The processor time of the phase's builds and tests, and the memory of its largest process.
    /usr/bin/time -f '%U %S %M' -o "$LOGS/$name.rusage" bash -ec '"$@"' "$name" "$@" >"$LOGS/$name.log" 2>&1 </dev/null
    local status=$?
    echo "$started $SECONDS $(tail -n 1 "$LOGS/$name.rusage" | awk '{ printf "%d %d", $1 + $2, $3 / 1024 }')" \
      >"$LOGS/$name.time"
    rm -f "$LOGS/$name.rusage"
    if [ $status -eq 0 ]; then
      echo "== $name passed in $((SECONDS - started)) s"
    else
      {
        echo "== $name FAILED (exit $status) after $((SECONDS - started)) s; the end of build/test-logs/$name.log:"
        tail -n 150 "$LOGS/$name.log" | sed "s/^/[$name] /"
      } >&2
    fi
    echo $status >"$LOGS/$name.status"
  ) &
  PIDS+=($!)
}

# Each phase in its own process group, so that an interrupt stops its builds and tests too.
set -m
SECONDS=0

# Independent trees: optimised, sanitizer, the web game on its libraries.
phase programs -- release_programs
phase release-build programs -- cmake --build build/release -j "$JOBS"
phase asan -- sanitizer_suite
phase web-build -- env FLAREWISP_WEB_NODE_SIM=1 bash tools/web-build.sh  # and the simulator for node
# The phases off the longest chains (the sanitizer tree; the optimised tree and its tests) run at
# a lower priority: they have minutes to spare, and the processors they leave shorten the run.
# The service's parsers under libFuzzer for a bounded time (a clang tree of its own).
phase fuzz -- nice -n 10 bash tools/test-fuzz.sh
# Engines side by side on threads under ThreadSanitizer (a tree of its own, two targets).
phase tsan -- nice -n 10 bash tools/test-tsan.sh

# What the optimised build makes possible.
phase release-tests release-build -- run_ctest build/release
# The packages: built, unpacked into a temporary root, started from there.
phase packages release-build -- bash tools/package-test.sh build/release
# The desktop build opens a real window under Xvfb and takes a screenshot; then the keys (Esc,
# F11, M, Enter) typed at that window as a player would.
phase window programs -- bash -c 'bash tools/window-smoke.sh build/release && bash tools/window-keys.sh build/release'
# Recorded runs play alike on gcc, clang, -march=native and WebAssembly under node: the clang and
# -march=native simulators built at once, the gcc one from the optimised tree, the WebAssembly one
# from the web build's.
export FLAREWISP_REPLAY_TREES="gcc=build/release wasm=build/web-cmake"
phase replay-builds -- nice -n 10 bash tools/test-replay.sh --build
phase replay replay-builds programs web-build -- bash tools/test-replay.sh --play
# The web build in headless Chromium, served by the service built above.
phase web-tests programs web-build -- bash tests/web/run.sh

failed=()
for pid in "${PIDS[@]}"; do wait "$pid" || true; done
PIDS=()
# The timeline: when each phase started and ended, and its processor time (the longest chain of
# phases is what makes the whole run long).
summary() {
  local status name result start end cpu
  echo "phase            start    end   wall    cpu  memory  result"
  for status in "$LOGS"/*.status; do
    name=$(basename "$status" .status)
    result=$(cat "$status")
    if [ "$result" = skipped ]; then
      printf '%-15s %5s   %4s   %4s   %5s   %4s     skipped\n' "$name" 99999 - - - -
      continue
    fi
    read -r start end cpu memory <"$LOGS/$name.time"
    [ "$result" = 0 ] && result=passed || result="FAILED (exit $result)"
    printf '%-15s %5d s %4d s %4d s %5d s %4d MB  %s\n' "$name" "$start" "$end" $((end - start)) "$cpu" "$memory" "$result"
  done | sort -k2 -n | sed 's/ 99999 /     - /'
}
summary | tee "$LOGS/summary.txt"
for status in "$LOGS"/*.status; do
  name=$(basename "$status" .status)
  [ "$(cat "$status")" = 0 ] || failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]} (logs in build/test-logs/) after ${SECONDS} s" >&2
  exit 1
fi
echo "all tests passed in ${SECONDS} s"
