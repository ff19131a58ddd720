#!/usr/bin/env python3
"""Contrast of the light (with its ring) against the background behind it, on a simulator
screenshot taken when the light is dim.

usage: light_contrast.py SIM_BINARY [SEED [MAX_INTENSITY]]

Runs the bot (`--seed SEED --ads nofill`) with a sample every frame, picks the first frame of
play whose intensity is at most MAX_INTENSITY (default 0.1), at least 10 frames after a throw (the
light has left its shock ring behind; the intensity recovers 0.5 a second, so the bot's light is
this dim only just after a throw) and with the light well inside the view,
runs again to that frame with a screenshot of it, and measures on the PNG (WCAG relative
luminance, contrast = (L1 + 0.05) / (L2 + 0.05)):

- light with ring: the 95th percentile luminance inside the ring's outer edge;
- light alone: the 95th percentile inside the light's own disc;
- background: the median luminance of an annulus from 1.6 to 2.2 ring radii (beyond the glow).
Pure Python (zlib PNG decoding), no image library needed.
"""
import json
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import zlib

VIEW_HEIGHT = 10.0  # world units (orthographic size 5)
RING_RADIUS = 0.42 + 0.035  # ring radius plus half its thickness, world units
LIGHT_RADIUS = 0.12  # the bright core of the light's disc, world units


def read_png(path):
    data = open(path, "rb").read()
    i, idat = 8, b""
    while i < len(data):
        n = struct.unpack(">I", data[i:i + 4])[0]
        kind, chunk = data[i + 4:i + 8], data[i + 8:i + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), "8-bit RGB or RGBA expected"
        elif kind == b"IDAT":
            idat += chunk
        i += 12 + n
    raw = zlib.decompress(idat)
    bpp = 3 if colour == 2 else 4
    stride = w * bpp
    rows, prev, k = [], bytearray(stride), 0
    for _ in range(h):
        f = raw[k]
        k += 1
        line = bytearray(raw[k:k + stride])
        k += stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


def luminance(r, g, b):
    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def ring_samples(image, cx, cy, r0, r1):
    w, h, bpp, rows = image
    out = []
    for y in range(max(0, int(cy - r1)), min(h, int(cy + r1) + 1)):
        row = rows[y]
        for x in range(max(0, int(cx - r1)), min(w, int(cx + r1) + 1)):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if r0 <= d <= r1:
                out.append(luminance(row[x * bpp], row[x * bpp + 1], row[x * bpp + 2]))
    return out


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p * len(values)))]


def contrast(a, b):
    hi, lo = max(a, b), min(a, b)
    return (hi + 0.05) / (lo + 0.05)


def main():
    sim = sys.argv[1]
    seed = sys.argv[2] if len(sys.argv) > 2 else "1"
    limit = float(sys.argv[3]) if len(sys.argv) > 3 else 0.1
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "t.jsonl")
        subprocess.run([sim, "--bot", "--seed", seed, "--ads", "nofill", "--seconds", "150", "--sample-every", "1",
                        "--trace", trace], check=True, stdout=subprocess.DEVNULL)
        pick, launched = None, -100
        for line in open(trace):
            e = json.loads(line)
            if e["ev"] == "launch":
                launched = e["frame"]
            # Past the throw's shock ring, the light well inside the view.
            if (e["ev"] == "sample" and e["state"] == "Playing" and e["intensity"] <= limit and
                    abs(e["drawY"] - e["cameraY"]) < 3.5 and e["frame"] >= launched + 10):
                pick = e
                break
        if not pick:
            sys.exit(f"no frame of play with intensity <= {limit}")
        frame = pick["frame"]
        subprocess.run([sim, "--bot", "--seed", seed, "--ads", "nofill", "--frames", str(frame),
                        "--screenshot-every", str(frame), "--out", tmp], check=True, stdout=subprocess.DEVNULL)
        image = read_png(os.path.join(tmp, f"frame-{frame:06d}.png"))
        w, h = image[0], image[1]
        scale = h / VIEW_HEIGHT  # pixels per world unit
        cx = w / 2 + pick["playerX"] * scale
        cy = h / 2 - (pick["drawY"] - pick["cameraY"]) * scale
        with_ring = percentile(ring_samples(image, cx, cy, 0, RING_RADIUS * scale), 0.95)
        alone = percentile(ring_samples(image, cx, cy, 0, LIGHT_RADIUS * scale), 0.95)
        background = statistics.median(ring_samples(image, cx, cy, 1.6 * RING_RADIUS * scale, 2.2 * RING_RADIUS * scale))
        print(f"seed {seed}, frame {frame}, intensity {pick['intensity']:.3f}, light at ({cx:.0f}, {cy:.0f}) px")
        print(f"background luminance {background:.4f}")
        print(f"light with ring: luminance {with_ring:.4f}, contrast {contrast(with_ring, background):.2f}:1")
        print(f"light alone:     luminance {alone:.4f}, contrast {contrast(alone, background):.2f}:1")


if __name__ == "__main__":
    main()
