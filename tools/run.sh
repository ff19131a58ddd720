#!/usr/bin/env bash
# Builds and starts the game with the local leaderboard service:
#   installs the dependencies, builds build/release (Ninja), makes local certificates, starts
#   flarewisp-server on https://127.0.0.1:8443 in the background (when it was built), runs
#   build/release/app/flarewisp, and stops the service again when the game exits.
# Extra arguments go to the game, e.g. `bash tools/run.sh --width 720 --height 1280`.
# `bash tools/run.sh --web` serves the browser build instead (tools/run-web.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--web" ]; then
  shift
  exec bash tools/run-web.sh "$@"
fi
ROOT=$(pwd)
BUILD=${FLAREWISP_BUILD_DIR:-$ROOT/build/release}  # another tree for trying the script out
LISTEN=127.0.0.1:8443

bash tools/install-deps.sh
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

GAME=$BUILD/app/flarewisp
SERVER=$BUILD/server/flarewisp-server
CERTS=$ROOT/build/certs
if [ ! -x "$GAME" ]; then
  echo "run.sh: the game was not built ($GAME is missing)" >&2
  exit 1
fi

server_pid=""
stop_server() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT INT TERM

if [ -x "$SERVER" ]; then
  if [ -x tools/make-local-certs.sh ] || [ -f tools/make-local-certs.sh ]; then
    bash tools/make-local-certs.sh "$CERTS"
  fi
  if [ -s "$CERTS/server.crt" ] && [ -s "$CERTS/server.key" ]; then
    mkdir -p "$ROOT/build/run"
    "$SERVER" --listen "$LISTEN" --social-sandbox \
      --tls-cert "$CERTS/server.crt" --tls-key "$CERTS/server.key" \
      --db "sqlite:$ROOT/build/run/leaderboard.sqlite3" >>"$ROOT/build/run/server.log" 2>&1 &
    server_pid=$!
    # Give it a moment; if it died (port taken, bad store), play on without it.
    for _ in $(seq 1 50); do
      if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "run.sh: the leaderboard service did not start (see build/run/server.log); playing offline" >&2
        server_pid=""
        break
      fi
      if curl -sf --cacert "$CERTS/ca.crt" "https://$LISTEN/healthz" >/dev/null 2>&1; then break; fi
      sleep 0.1
    done
    [ -n "$server_pid" ] && echo "leaderboard service on https://$LISTEN (log: build/run/server.log)"
  else
    echo "run.sh: no local certificates; playing without the leaderboard service" >&2
  fi
else
  echo "run.sh: flarewisp-server was not built; playing without the leaderboard service" >&2
fi

# The game trusts the local certificate authority for HTTPS to the service.
CA=""
[ -s "$CERTS/ca.crt" ] && CA=$CERTS/ca.crt
set +e
FLAREWISP_TLS_CABUNDLE=$CA "$GAME" "$@"
status=$?
set -e
exit $status
