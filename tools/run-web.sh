#!/usr/bin/env bash
# Serves the browser build with the local leaderboard service (`bash tools/run.sh --web`):
# builds flarewisp-server (build/release) and the web build (tools/web-build.sh), makes local
# certificates, and runs the service with the game at https://127.0.0.1:8443/ until Ctrl-C.
# The page, the API, the social sandbox and the pictures share that one origin.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${FLAREWISP_BUILD_DIR:-$ROOT/build/release}
LISTEN=${FLAREWISP_WEB_LISTEN:-127.0.0.1:8443}
CERTS=$ROOT/build/certs

bash tools/install-deps.sh
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target flarewisp-server
bash tools/web-build.sh
bash tools/make-local-certs.sh "$CERTS"

mkdir -p "$ROOT/build/run"
echo "the game: https://$LISTEN/  (the certificate is from build/certs/ca.crt; import it into the browser, or accept the warning once)"
echo "service log: build/run/server-web.log; Ctrl-C stops it"
exec "$BUILD/server/flarewisp-server" --listen "$LISTEN" --social-sandbox --web-root "$ROOT/build/web" \
  --tls-cert "$CERTS/server.crt" --tls-key "$CERTS/server.key" \
  --db "sqlite:$ROOT/build/run/leaderboard.sqlite3" 2>>"$ROOT/build/run/server-web.log"
