#!/usr/bin/env python3
"""How long the bot's games last, where they end and why.

usage: survival.py SIM_BINARY [RUNS [SECONDS [JOBS [EXTRA_OPTION...]]]]

Each run is `flarewisp-sim --bot --seed N --seconds SECONDS --ads nofill --sample-every 1`
(seeds 1..RUNS, at most JOBS at once, default 4). A game lasts from its first throw (state
Playing) to its death; a game still going when the run ends is counted as alive up to then.
Prints the survival table (games alive at 30/60/90/120 s), the median time alive, the largest
share of games ending inside any 30-second window, the stage at death, and the causes of death:

- over the top: the light left through the top of the view;
- knocked down: it left through the bottom within 2 s of being struck downward by an obstacle
  (a drop of its vertical speed of more than 1 unit/s in one frame without a throw);
- out of light: it left through the bottom otherwise (too dim to throw it back up in time).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
from collections import Counter
from concurrent.futures import ThreadPoolExecutor

KNOCK_WINDOW = 2.0
KNOCK_DROP = 1.0


def one_run(sim, seed, seconds, extra):
    with tempfile.NamedTemporaryFile(suffix=".jsonl", delete=False) as f:
        path = f.name
    try:
        subprocess.run([sim, "--bot", "--seed", str(seed), "--seconds", str(seconds), "--ads", "nofill",
                        "--sample-every", "1", "--trace", path] + extra, check=True, stdout=subprocess.DEVNULL)
        games = []  # (seconds alive, died, stage, cause)
        start, stage, last, knocked_at, launch_frame, end_t = None, 1, None, None, -10, 0.0
        for line in open(path):
            e = json.loads(line)
            ev = e["ev"]
            end_t = e["t"]
            if ev == "state" and e["value"] == "Playing" and start is None:
                start, knocked_at, last = e["t"], None, None
            elif ev == "stage":
                stage = e["value"]
            elif ev == "launch":
                launch_frame = e["frame"]
            elif ev == "sample" and start is not None and e["state"] == "Playing":
                if (last is not None and e["frame"] - launch_frame > 2 and
                        last["playerVy"] - e["playerVy"] > KNOCK_DROP and e["playerVy"] < 0):
                    knocked_at = e["t"]
                last = e
            elif ev == "death" and start is not None:
                if last is not None and last["playerY"] > last["cameraY"]:
                    cause = "over the top"
                elif knocked_at is not None and e["t"] - knocked_at <= KNOCK_WINDOW:
                    cause = "knocked down"
                else:
                    cause = "out of light"
                games.append((e["t"] - start, True, stage, cause))
                start = None
            elif ev == "state" and e["value"] == "NotStarted":
                stage = 1
        if start is not None:
            games.append((end_t - start, False, stage, None))
        return games
    finally:
        os.unlink(path)


def main():
    sim = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 300
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    extra = sys.argv[5:]
    with ThreadPoolExecutor(jobs) as pool:
        games = [g for run in pool.map(lambda s: one_run(sim, s, seconds, extra), range(1, runs + 1)) for g in run]
    n = len(games)
    deaths = [g for g in games if g[1]]
    print(f"games: {n} ({len(deaths)} ended by a death, {n - len(deaths)} still going at the end of a run)")
    print("alive at:   " + "  ".join(f"{t:>3} s: {sum(1 for g in games if g[0] >= t):>3}" for t in (30, 60, 90, 120)))
    # Median time alive, counting a game cut short by the run as alive at least that long.
    alive = sorted(g[0] for g in games)
    print(f"median time alive: {statistics.median(alive):.1f} s (games cut short count as alive until then)")
    worst, at = 0, 0
    for lo in range(0, int(seconds), 1):
        k = sum(1 for g in deaths if lo <= g[0] < lo + 30)
        if k > worst:
            worst, at = k, lo
    print(f"most deaths in one 30 s window: {worst} of {len(deaths)} deaths ({100.0 * worst / max(1, len(deaths)):.0f} %; "
          f"{100.0 * worst / max(1, n):.0f} % of all games), {at}-{at + 30} s")
    print("time alive at death, by 15 s: " + "  ".join(
        f"{lo}-{lo + 15}: {sum(1 for g in deaths if lo <= g[0] < lo + 15)}" for lo in range(0, 180, 15)))
    print("stage at death: " + "  ".join(f"{k}: {v}" for k, v in sorted(Counter(g[2] for g in deaths).items())))
    print("causes of death: " + "  ".join(f"{k}: {v}" for k, v in Counter(g[3] for g in deaths).most_common()))


if __name__ == "__main__":
    main()
