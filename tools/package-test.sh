#!/usr/bin/env bash
# Builds the two Debian packages from a build tree, unpacks them into a temporary root (no
# installation on this machine) and starts what they hold from there: the game offscreen for a
# few frames, the simulator, and the service answering /healthz over loopback.
# Usage: tools/package-test.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "${1:?usage: package-test.sh BUILD_DIR}" && pwd)
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
VERSION=$(sed -n 's/^#define FLAREWISP_VERSION "\(.*\)"$/\1/p' "$BUILD/generated/core/Version.h")
WORK=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

(cd "$BUILD" && cpack -G DEB >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
GAME_DEB=$(ls "$BUILD"/packages/flarewisp_"$VERSION"_*.deb)
SERVER_DEB=$(ls "$BUILD"/packages/flarewisp-server_"$VERSION"_*.deb)

# The packages' own facts: version, dependencies on Debian's runtime libraries, the files.
for deb in "$GAME_DEB" "$SERVER_DEB"; do
  [ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] || fail "$deb: version is not $VERSION"
done
dpkg-deb -f "$GAME_DEB" Depends | grep -q 'libsdl2-2.0-0' || fail "the game does not depend on SDL"
dpkg-deb -f "$GAME_DEB" Depends | grep -q 'fonts-inter' || fail "the game does not depend on its font"
dpkg-deb -f "$SERVER_DEB" Depends | grep -q 'libsqlite3-0' || fail "the service does not depend on SQLite"
dpkg-deb --ctrl-tarfile "$SERVER_DEB" | tar -xO ./conffiles | grep -qx /etc/flarewisp/server.conf ||
  fail "the service's configuration is not a conffile"

ROOT=$WORK/root
dpkg -x "$GAME_DEB" "$ROOT"
dpkg -x "$SERVER_DEB" "$ROOT"
for f in usr/bin/flarewisp usr/bin/flarewisp-sim usr/bin/flarewisp-server \
         usr/share/flarewisp/content/interface.json usr/share/applications/flarewisp.desktop \
         usr/share/icons/hicolor/48x48/apps/flarewisp.png usr/share/icons/hicolor/256x256/apps/flarewisp.png \
         usr/lib/systemd/system/flarewisp-server.service etc/flarewisp/server.conf; do
  [ -e "$ROOT/$f" ] || fail "/$f is not in the packages"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$ROOT/usr/share/applications/flarewisp.desktop" || fail "the desktop entry is not valid"
fi
grep -q '^ExecStart=/usr/bin/flarewisp-server --config /etc/flarewisp/server.conf$' \
  "$ROOT/usr/lib/systemd/system/flarewisp-server.service" || fail "the unit does not start the installed service"
if command -v systemd-analyze >/dev/null 2>&1; then
  # Checks the unit's syntax; the paths it names exist only once the package is installed.
  systemd-analyze verify "$ROOT/usr/lib/systemd/system/flarewisp-server.service" 2>&1 |
    grep -v -e 'is not executable' -e 'No such file' -e 'Cannot find' -e 'not found' >"$WORK/verify.log" || true
  if grep -qi 'unknown\|failed to parse\|invalid' "$WORK/verify.log"; then cat "$WORK/verify.log" >&2; fail "unit"; fi
fi

for program in flarewisp flarewisp-sim flarewisp-server; do
  [ "$("$ROOT/usr/bin/$program" --version)" = "$program $VERSION" ] || fail "$program --version"
done

# The game from the unpacked tree, with its content from there (whatever source tree is beside
# it): a broken installed content file is the one it complains about.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_DATA_HOME=$WORK/data
timeout 120 "$ROOT/usr/bin/flarewisp" --frames 30 --screenshot "$WORK/game.png" >"$WORK/game.log" 2>&1 ||
  { cat "$WORK/game.log" >&2; fail "the installed game did not run"; }
[ -s "$WORK/game.png" ] || fail "the installed game wrote no screenshot"
timeout 120 "$ROOT/usr/bin/flarewisp-sim" --seed 3 --bot --seconds 5 --trace "$WORK/trace.jsonl" >/dev/null 2>&1 ||
  fail "the installed simulator did not run"
[ -s "$WORK/trace.jsonl" ] || fail "the installed simulator wrote no trace"
cp "$ROOT/usr/share/flarewisp/content/interface.json" "$WORK/interface.json"
echo '{ not json' >"$ROOT/usr/share/flarewisp/content/interface.json"
timeout 120 "$ROOT/usr/bin/flarewisp" --frames 5 >"$WORK/broken.log" 2>&1 || true
grep -qF "$ROOT/usr/share/flarewisp/content/interface.json" "$WORK/broken.log" ||
  { cat "$WORK/broken.log" >&2; fail "the installed game did not read its installed content"; }
cp "$WORK/interface.json" "$ROOT/usr/share/flarewisp/content/interface.json"

# The service with the packaged configuration, on a free loopback port, its state in $WORK.
FLAREWISP_SERVER_LISTEN=127.0.0.1:0 FLAREWISP_SERVER_DB=sqlite:$WORK/lb.sqlite3 \
  FLAREWISP_SERVER_TOKEN_SECRET_FILE=$WORK/token-secret \
  "$ROOT/usr/bin/flarewisp-server" --config "$ROOT/etc/flarewisp/server.conf" 2>"$WORK/server.log" &
server=$!
port=""
for _ in $(seq 1 200); do
  port=$(sed -n 's/.*"detail":"http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$WORK/server.log" | head -1)
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
[ -n "$port" ] || { cat "$WORK/server.log" >&2; fail "the installed service did not start"; }
health=$(curl -sS --max-time 10 "http://127.0.0.1:$port/healthz")
python3 - "$health" "$VERSION" <<'PY' || fail "healthz answered $health"
import json, sys
h = json.loads(sys.argv[1])
assert h["status"] == "ok" and h["store"] == "sqlite" and h["version"] == sys.argv[2], h
PY
# The backup the service's README gives, taken while it runs, is a whole database at the
# current schema version.
sqlite3 "$WORK/lb.sqlite3" ".backup '$WORK/backup.sqlite3'"
[ "$(sqlite3 "$WORK/backup.sqlite3" 'PRAGMA integrity_check')" = ok ] || fail "the online backup is damaged"
[ "$(sqlite3 "$WORK/backup.sqlite3" 'SELECT count(*) FROM schema_version WHERE version > 0')" = 1 ] ||
  fail "the online backup has no schema version"
kill -TERM "$server"
wait "$server" || fail "the service did not stop cleanly"
server=""
# Its log lines are JSON, one object each.
python3 -c 'import json,sys; [json.loads(l) for l in open(sys.argv[1]) if l.strip()]' "$WORK/server.log" ||
  fail "the service's log is not JSON lines"
echo "package-test: ok ($(basename "$GAME_DEB"), $(basename "$SERVER_DEB"))"
