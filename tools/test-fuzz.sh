#!/usr/bin/env bash
# Fuzzes the service's parsers with libFuzzer for a bounded time: the request reader (framing,
# limits, pipelined requests in any pieces) and the form and field rules. Builds them with clang
# in build/fuzz. A crash, leak or sanitizer report fails the run and leaves the input in
# build/fuzz/crashes/.
#
#   bash tools/test-fuzz.sh [SECONDS]     (each fuzzer; default $FLAREWISP_FUZZ_SECONDS or 30)
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-${FLAREWISP_FUZZ_SECONDS:-30}}
BUILD=build/fuzz
# Line tables only (-g1): enough for a report's stacks.
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLAREWISP_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$BUILD" --target flarewisp-server-fuzz-request flarewisp-server-fuzz-form -j "$(nproc)" >/dev/null
mkdir -p "$BUILD/crashes"

run() {
  local name=$1; shift
  local corpus=$BUILD/corpus/$name
  mkdir -p "$corpus"
  "$BUILD/tests/server/flarewisp-server-fuzz-$name" "$corpus" "$@" -max_total_time="$SECONDS_EACH" \
    -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$BUILD/crashes/$name-" \
    >"$BUILD/$name.log" 2>&1 || { echo "fuzz: $name failed:" >&2; tail -40 "$BUILD/$name.log" >&2; return 1; }
  echo "fuzz: $name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/$name.log" | grep -o '[0-9]*$') runs, no failure"
}

# Both at once; each starts from the seeds in git and what earlier runs found.
run request tests/server/fuzz/request-seeds -dict=tests/server/fuzz/http.dict -max_len=65536 &
request=$!
run form -max_len=4096 &
form=$!
status=0
wait "$request" || status=1
wait "$form" || status=1
exit $status
