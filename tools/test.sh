#!/usr/bin/env bash
# Builds everything and runs every test: once optimised, once under AddressSanitizer + UBSan, then
# the web build in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc)

bash tools/install-deps.sh

# The service's store tests also run against a PostgreSQL started on loopback for this run.
if [ -x tools/postgres-test-server.sh ]; then
  eval "$(bash tools/postgres-test-server.sh start)"
  trap 'bash tools/postgres-test-server.sh stop >/dev/null 2>&1 || true' EXIT
fi

run_suite() {
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" --timeout 600)
}

echo "== optimised build"
run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== packages: build, unpack into a temporary root, start from there"
bash tools/package-test.sh build/release
echo "== sanitizer build (ASan + UBSan)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DFLAREWISP_SANITIZE=ON -DFLAREWISP_BUILD_BENCH=OFF

echo "== fuzzing the service's parsers (libFuzzer, bounded time)"; bash tools/test-fuzz.sh
# The desktop build opens a real window under Xvfb and takes a screenshot.
if [ -x tools/window-smoke.sh ]; then
  echo "== window smoke test under Xvfb"
  bash tools/window-smoke.sh build/release
fi
# The keys (Esc, F11, M, Enter) typed at that window as a player would.
if [ -x tools/window-keys.sh ]; then
  echo "== keys at the window under Xvfb"
  bash tools/window-keys.sh build/release
fi
# The web build in headless Chromium, served by the service built above.
echo "== web build in a browser"
bash tests/web/run.sh
echo "all tests passed"
