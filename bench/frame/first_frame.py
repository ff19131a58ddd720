#!/usr/bin/env python3
"""The first frame as whole processes: `flarewisp --frames 1` against the bare SDL program that
opens the same window and presents once (flarewisp-bare-sdl), run in turn, A B A B ..., so a
drift of the machine's speed touches both. Prints each one's median wall and CPU time and the
median of the pairwise ratios.

    bench/frame/first_frame.py [--runs N] [--build build/release]

The display is the caller's: DISPLAY (Xvfb or a desktop) or SDL_VIDEODRIVER=offscreen."""
import argparse
import os
import resource
import statistics
import subprocess
import tempfile
import time


def run(command, env):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--build", default="build/release")
    args = parser.parse_args()
    game = [os.path.join(args.build, "app", "flarewisp"), "--frames", "1"]
    bare = [os.path.join(args.build, "bench", "flarewisp-bare-sdl")]
    with tempfile.TemporaryDirectory() as data:
        # A fresh data folder: no saved session, nothing written to the player's own.
        env = dict(os.environ, XDG_DATA_HOME=data)
        run(game, env), run(bare, env)  # warm the file cache
        a, b = [], []
        for _ in range(args.runs):
            a.append(run(game, env))
            b.append(run(bare, env))
    med = lambda xs: statistics.median(xs)
    print(f"flarewisp --frames 1   wall {med([w for w, _ in a]) * 1000:6.0f} ms   cpu {med([c for _, c in a]) * 1000:6.0f} ms")
    print(f"bare SDL               wall {med([w for w, _ in b]) * 1000:6.0f} ms   cpu {med([c for _, c in b]) * 1000:6.0f} ms")
    print(f"ratio (median of pairs) wall {med([x[0] / y[0] for x, y in zip(a, b)]):.2f}   "
          f"cpu {med([x[1] / y[1] for x, y in zip(a, b)]):.2f}")


if __name__ == "__main__":
    main()
