#!/usr/bin/env bash
# Browser tests of the web build: builds it (tools/web-build.sh), serves it with a local
# flarewisp-server (plain HTTP on loopback, a throw-away store with twelve players, the social
# sandbox) and drives Debian's headless Chromium through tests/web/browser-test.cjs.
# Then tests/web/watch-test.cjs (a leader's run watched, with a verifying service of its own) and
# tests/web/app-test.cjs: the installable app, the first screen at phone sizes, an update
# that waits for the next start, and a visit with no network. Screenshots and measurements go to build/web-test/. Needs
# build/release/server/flarewisp-server (or FLAREWISP_SERVER). `bash tests/web/run.sh SCRIPT`
# drives one other script the same way (bench/web/measure.cjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
SERVER=${FLAREWISP_SERVER:-$ROOT/build/release/server/flarewisp-server}
OUT=$ROOT/build/web-test
# The app test stops the service for its visit without a network, so it comes last.
if [ $# -gt 0 ]; then SCRIPTS=("$1"); else SCRIPTS=(tests/web/browser-test.cjs tests/web/watch-test.cjs tests/web/app-test.cjs); fi

if [ ! -x "$SERVER" ]; then
  echo "tests/web: $SERVER is missing (build the desktop tree first)" >&2
  exit 1
fi
bash tools/web-build.sh
# Nothing rebuilds build/web while it is served (tools/web-build.sh takes this lock alone).
exec 9>"$ROOT/build/web-build.lock"
flock -s 9

WORK=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
# A copy of build/web is served: the app test lays a newer version over it while a page runs.
WEB=$WORK/web
cp -r "$ROOT/build/web" "$WEB"
DB=sqlite:$WORK/leaderboard.sqlite3
export XDG_DATA_HOME=$WORK/data
"$SERVER" --db "$DB" --seed-players 12 >"$WORK/seed.log" 2>&1
"$SERVER" --listen "127.0.0.1:$PORT" --social-sandbox --web-root "$WEB" --db "$DB" --scores any \
  --token-secret-file "$WORK/token-secret" 2>"$WORK/server.log" &
server_pid=$!
for _ in $(seq 1 100); do
  curl -sf "http://127.0.0.1:$PORT/healthz" >/dev/null 2>&1 && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "tests/web: the service did not start:" >&2
    cat "$WORK/server.log" >&2
    exit 1
  fi
  sleep 0.1
done

mkdir -p "$OUT"
status=0
export NODE_PATH=$ROOT/build/web-deps/node/node_modules FLAREWISP_TEST_SERVER_PID=$server_pid FLAREWISP_TEST_WEB_ROOT=$WEB
for script in "${SCRIPTS[@]}"; do
  echo "tests/web: $script"
  node "$script" "http://127.0.0.1:$PORT" "$OUT" || status=$?
done
if [ $status -ne 0 ]; then
  echo "tests/web: the service's log:" >&2
  tail -n 40 "$WORK/server.log" >&2
fi
exit $status
