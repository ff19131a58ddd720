#!/usr/bin/env bash
# Builds and starts the game with the local leaderboard service:
#   installs the dependencies, builds the game and the service in build/release (those two
#   targets only: the tests and benchmarks are tools/test.sh's business), makes local
#   certificates, starts flarewisp-server on https://127.0.0.1:PORT in the background, runs
#   build/release/app/flarewisp, and stops the service again when the game exits.
#
#   bash tools/run.sh [--port N] [GAME OPTIONS...]   the desktop game; the service on port N (8443)
#   bash tools/run.sh --web [--web-port N]           the browser build at https://127.0.0.1:N/ (8443)
# Other arguments go to the game, e.g. `bash tools/run.sh --width 720 --height 1280`.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${FLAREWISP_BUILD_DIR:-$ROOT/build/release}  # another tree for trying the script out
PORT=8443
WEB=""
WEB_PORT=""
GAME_ARGS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --web) WEB=1 ;;
    --port|--web-port)
      if ! [[ "${2:-}" =~ ^[0-9]+$ ]] || [ "$2" -lt 1 ] || [ "$2" -gt 65535 ]; then
        echo "run.sh: $1 needs a port number (1 to 65535)" >&2
        exit 2
      fi
      if [ "$1" = --port ]; then PORT=$2; else WEB_PORT=$2; fi
      shift ;;
    *) GAME_ARGS+=("$1") ;;
  esac
  shift
done
if [ -n "$WEB" ]; then
  exec env FLAREWISP_WEB_LISTEN="127.0.0.1:${WEB_PORT:-$PORT}" bash tools/run-web.sh "${GAME_ARGS[@]}"
fi
LISTEN=127.0.0.1:$PORT

bash tools/install-deps.sh
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)" --target flarewisp-server flarewisp  # the service's slowest file first

GAME=$BUILD/app/flarewisp
SERVER=$BUILD/server/flarewisp-server
CERTS=$ROOT/build/certs

server_pid=""
stop_server() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT INT TERM

bash tools/make-local-certs.sh "$CERTS" 2>/dev/null
if [ -s "$CERTS/server.crt" ] && [ -s "$CERTS/server.key" ]; then
  mkdir -p "$ROOT/build/run"
  # The web build's folder, when there is one, so the rate button's page can link to it.
  web_root=()
  [ -f "$ROOT/build/web/index.html" ] && web_root=(--web-root "$ROOT/build/web")
  "$SERVER" --listen "$LISTEN" --social-sandbox "${web_root[@]}" \
    --tls-cert "$CERTS/server.crt" --tls-key "$CERTS/server.key" \
    --db "sqlite:$ROOT/build/run/leaderboard.sqlite3" >>"$ROOT/build/run/server.log" 2>&1 &
  server_pid=$!
  # Give it a moment; if it died (port taken, bad store), play on without it.
  for _ in $(seq 1 50); do
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "run.sh: the leaderboard service did not start on port $PORT (see build/run/server.log; --port N picks another); playing offline" >&2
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

# The game trusts the local certificate authority for HTTPS to the service, and finds the service
# (its API, the social sandbox, the rate page) on the chosen port.
CA=""
[ -s "$CERTS/ca.crt" ] && CA=$CERTS/ca.crt
set +e
FLAREWISP_TLS_CABUNDLE=$CA \
  FLAREWISP_LEADERBOARD_BASE=${FLAREWISP_LEADERBOARD_BASE:-https://$LISTEN/flare_wisp/api} \
  FLAREWISP_GRAPH_ENDPOINT=${FLAREWISP_GRAPH_ENDPOINT:-https://$LISTEN/graph} \
  FLAREWISP_STORE_HOST=${FLAREWISP_STORE_HOST:-https://$LISTEN} \
  "$GAME" "${GAME_ARGS[@]}"
status=$?
set -e
exit $status
