#!/usr/bin/env bash
# Engines side by side under ThreadSanitizer: the engines-on-threads tests, then the simulator
# running seeds on threads of one process, each trace compared byte for byte with the same seed
# run alone. Builds only those two targets, in build/tsan. Any report of a data race fails.
#
#   bash tools/test-tsan.sh [SECONDS]     (simulated seconds per run; default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
RUN_SECONDS=${1:-20}
BUILD=build/tsan
# Line tables only (-g1): enough for a report's stacks, and a quarter less to compile.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLAREWISP_BUILD_BENCH=OFF -DFLAREWISP_SIM_CAMERA=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$BUILD" --target flarewisp-sim flarewisp-threads-tests -j "$(nproc)"
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$(pwd)/tools/tsan-suppressions.txt"

"$BUILD/tests/flarewisp-threads-tests"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
options=(--bot --seconds "$RUN_SECONDS" --sample-every 10)
"$BUILD/app/flarewisp-sim" "${options[@]}" --seeds 1-4 --jobs 4 --trace "$out/many"
for seed in 1 2 3 4; do
  "$BUILD/app/flarewisp-sim" "${options[@]}" --seed "$seed" --trace "$out/$seed.jsonl"
  cmp "$out/many/$seed.jsonl" "$out/$seed.jsonl"
done
echo "tsan: two engines on two threads, and seeds 1-4 on 4 threads, without a race; the traces equal the runs alone"
