#!/usr/bin/env bash
# Opens the desktop build's real window under Xvfb for about 60 frames, takes a screenshot and
# checks that the picture exists and is not blank. Usage: tools/window-smoke.sh BUILD_DIR
set -euo pipefail
TOOLS=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:?usage: window-smoke.sh BUILD_DIR}
GAME=$BUILD/app/flarewisp
if [ ! -x "$GAME" ]; then
  echo "window-smoke: $GAME was not built" >&2
  exit 1
fi
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
SHOT=$OUT/window.png

# A real X display (Xvfb) with SDL's X11 driver; no sound device is needed.
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
if command -v xvfb-run >/dev/null 2>&1; then
  timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" "$GAME" --frames 60 --screenshot "$SHOT"
else
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true; rm -rf "$OUT"' EXIT
  sleep 1
  DISPLAY=$display timeout 120 "$GAME" --frames 60 --screenshot "$SHOT"
fi

if [ ! -s "$SHOT" ]; then
  echo "window-smoke: no screenshot was written" >&2
  exit 1
fi
# Not blank: many distinct colours, some bright pixels on a mostly dark picture.
PYTHONPATH=$TOOLS PYTHONDONTWRITEBYTECODE=1 python3 - "$SHOT" <<'PY'
import sys
from pngrows import read_png

w, h, bpp, rows = read_png(sys.argv[1])
colours, bright, dark, total = set(), 0, 0, 0
for row in rows[::3]:
    for x in range(0, w * bpp, bpp * 3):
        r, g, b = row[x], row[x + 1], row[x + 2]
        colours.add((r >> 3, g >> 3, b >> 3))
        lum = (r + g + b) / 3
        bright += lum > 150
        dark += lum < 50
        total += 1
print(f"window-smoke: {w}x{h}, {len(colours)} colours, {bright} bright and {dark} dark of {total} samples")
ok = w >= 100 and h >= 100 and len(colours) >= 16 and bright >= 20 and dark >= total // 4
sys.exit(0 if ok else 1)
PY
echo "window-smoke: ok"
