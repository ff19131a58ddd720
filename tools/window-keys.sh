#!/usr/bin/env bash
# Opens the desktop build's real window under Xvfb, checks its title, class and icon, and types at
# it as a player would: M (music off), Esc (closes the settings page that is open), F11 (full
# screen, then back), Esc on the main menu (asks before quitting) and Enter (quits). Passes when
# the game quit by that answer, the screen opened with --show-panel stored nothing, a timed run
# stored its music switch, and the screen after F11 held a 9:16 game area between bars.
# Usage: tools/window-keys.sh BUILD_DIR
set -euo pipefail
TOOLS=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:?usage: window-keys.sh BUILD_DIR}" && pwd)
GAME=$BUILD/app/flarewisp
[ -x "$GAME" ] || { echo "window-keys: $GAME was not built" >&2; exit 1; }
for tool in xdotool xprop evilwm xvfb-run; do
  command -v $tool >/dev/null || { echo "window-keys: $tool is missing (tools/install-deps.sh)" >&2; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cat >"$WORK/play.sh" <<'PLAY'
set -euo pipefail
GAME=$1 WORK=$2
fail() { echo "window-keys: $*" >&2; [ -n "${game:-}" ] && kill "$game" 2>/dev/null; exit 1; }
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_DATA_HOME=$WORK/data
# A small window manager, as a desktop has: it gives the window the keyboard and grants the
# full-screen state the game asks for. (Its only font is the server's built-in one.)
evilwm -fn cursor >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
sleep 0.5
"$GAME" --show-panel settings >"$WORK/game.log" 2>&1 &
game=$!
window=""
for _ in $(seq 1 200); do
  window=$(xdotool search --name '^Flare Wisp$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 "$game" 2>/dev/null || fail "the game ended before its window showed: $(cat "$WORK/game.log")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window"
# The window as a desktop sees it: its title, its class (the desktop entry's name), its icon.
[ "$(xdotool getwindowname "$window")" = "Flare Wisp" ] || fail "the window's title is not Flare Wisp"
case "$(xprop -id "$window" WM_CLASS)" in *'"flarewisp"'*) ;; *) fail "the window's class is not flarewisp" ;; esac
xprop -id "$window" _NET_WM_ICON >"$WORK/icon.txt"
grep -q 'Icon (64 x 64)' "$WORK/icon.txt" || fail "the window has no icon"
# A pause between keys, as a person leaves, lets each page finish what the key started.
xdotool windowactivate "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 1
press() { xdotool key --clearmodifiers "$1"; sleep 0.7; }
press m
press Escape
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
press F11
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
full="${WIDTH}x${HEIGHT}"
press F11
press Escape
press Return
for _ in $(seq 1 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && fail "the game did not quit after Esc and Enter on the main menu"
wait "$game" || fail "the game's exit status was $?"
[ "$full" = "${screen_w}x${screen_h}" ] || fail "after F11 the window was $full, not the screen's ${screen_w}x${screen_h}"
echo "window-keys: full screen was $full"

# A screen opened for looking at it writes nothing where the game keeps its data.
stored=$(find "$WORK/data" -type f 2>/dev/null | head -1)
[ -z "$stored" ] || fail "--show-panel wrote $stored"

# Full screen again, on a timed run that ends with a screenshot: the game keeps its 9:16 area.
# (A timed run draws as fast as it can; its frames leave room for the key to arrive first.)
"$GAME" --frames 1200 --screenshot "$WORK/full.png" >"$WORK/game2.log" 2>&1 &
game=$!
window=""
for _ in $(seq 1 200); do
  window=$(xdotool search --name '^Flare Wisp$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window for the timed run"
xdotool windowactivate "$window" 2>/dev/null || xdotool windowfocus "$window"
# On a busy machine the game may still be starting when its window shows: the same pauses as a
# person leaves, so that neither key lands before the game reads keys.
sleep 1
xdotool key F11
sleep 0.7
xdotool key m
wait "$game" || fail "the timed run failed: $(cat "$WORK/game2.log")"
game=""
PLAY

export -n DISPLAY
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$WORK/play.sh" "$GAME" "$WORK"

# The timed run's M went through the settings: its preference is stored off.
prefs=$(find "$WORK/data" -name '*.sqlite*' -o -name '*.db' | grep -v -e '-wal$' -e '-shm$' | head -1)
[ -n "$prefs" ] || { echo "window-keys: no preferences were stored" >&2; exit 1; }
python3 - "$prefs" <<'PY'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute("SELECT value FROM prefs WHERE key = 'MusicOn'").fetchone()
if row is None or int(row[0]) != 0:
    sys.exit(f"window-keys: MusicOn is {row}, not 0 after M in the timed run")
PY
# The full-screen picture: as large as the screen, dark bars beside a 9:16 game area.
PYTHONPATH=$TOOLS PYTHONDONTWRITEBYTECODE=1 python3 - "$WORK/full.png" <<'PY'
import sys
from pngrows import read_png

w, h, bpp, rows = read_png(sys.argv[1])
# Columns that hold anything but black, along the middle row band.
lit = [x for x in range(w) if any(sum(rows[y][x * bpp:x * bpp + 3]) > 30 for y in range(h // 4, 3 * h // 4, 16))]
area = lit[-1] - lit[0] + 1 if lit else 0
want = h * 9 / 16
print(f"window-keys: full-screen picture {w}x{h}, game area {area} wide (9:16 of {h} is {want:.0f})")
ok = w >= 1000 and abs(area - want) <= 0.03 * want and lit[0] > 0 and lit[-1] < w - 1
sys.exit(0 if ok else "window-keys: the full-screen game area is not 9:16 with bars")
PY
echo "window-keys: ok"
