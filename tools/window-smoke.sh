#!/usr/bin/env bash
# Opens the desktop build's real window under Xvfb for about 60 frames, takes a screenshot and
# checks that the picture exists and is not blank. Usage: tools/window-smoke.sh BUILD_DIR
set -euo pipefail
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
python3 - "$SHOT" <<'PY'
import struct, sys, zlib

def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6), "unexpected PNG format"
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows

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
