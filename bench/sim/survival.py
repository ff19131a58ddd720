#!/usr/bin/env python3
"""How long the bot's games last, where they end and why: the bot at its best beside a bot
that plays like a person.

usage: survival.py SIM_BINARY [RUNS [SECONDS [JOBS [EXTRA_OPTION...]]]]

Each run is `flarewisp-sim --bot --seed N --seconds SECONDS --ads nofill --sample-every 1`
(seeds 1..RUNS, at most JOBS at once, default 4), once as it is ("full vision": every object in
play, at once, exact throws) and once with `--bot-vision screen --bot-reaction 200
--bot-aim-noise 0.15` ("human-like": only what the screen shows, 200 ms late, force off by up
to 15 %). A game lasts from its first throw (state Playing) to its death; a game still going
when the run ends is censored there: it counts as alive until then and no further
(Kaplan-Meier). Prints, for both, the share of games alive at 30 s steps, the median time
alive, the largest share of the deaths inside any 30-second window of time alive, the deaths by
time alive, the stage at death, and the causes of death:

- over the top: the light left through the top of the view;
- knocked down: it left through the bottom within 2 s of being struck downward by an obstacle
  (a drop of its vertical speed of more than 1 unit/s in one frame without a throw);
- out of light: it left through the bottom otherwise (too dim to throw it back up in time).
"""
import json
import os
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


HUMAN = ["--bot-vision", "screen", "--bot-reaction", "200", "--bot-aim-noise", "0.15"]
MARKS = (30, 60, 90, 120, 150, 180, 240)


def kaplan_meier(games):
    """The survival curve as (time, share alive just after it) at each time a game died."""
    at_risk = len(games)
    alive, curve = 1.0, []
    for t in sorted({g[0] for g in games if g[1]}):
        gone = [g for g in games if g[0] == t]
        deaths = sum(1 for g in gone if g[1])
        at_risk_now = sum(1 for g in games if g[0] >= t)
        alive *= 1 - deaths / at_risk_now
        curve.append((t, alive))
    del at_risk
    return curve


def alive_at(curve, t):
    share = 1.0
    for when, s in curve:
        if when > t:
            break
        share = s
    return share


def summary(games, seconds):
    n = len(games)
    deaths = [g for g in games if g[1]]
    curve = kaplan_meier(games)
    median = next((t for t, s in curve if s <= 0.5), None)
    worst, at = 0, 0
    for lo in range(0, int(seconds)):
        k = sum(1 for g in deaths if lo <= g[0] < lo + 30)
        if k > worst:
            worst, at = k, lo
    return {
        "games": f"{n} ({len(deaths)} + {n - len(deaths)})",
        "alive at " + " / ".join(f"{t}" for t in MARKS) + " s":
            " / ".join(f"{100 * alive_at(curve, t):.0f}" for t in MARKS) + " %",
        "median time alive": f"{median:.0f} s" if median is not None else f"> {seconds:.0f} s",
        "most deaths in one 30 s window":
            f"{worst} of {len(deaths)} ({100.0 * worst / max(1, len(deaths)):.0f} %), {at}-{at + 30} s",
        "deaths by time alive, 15 s bins": ", ".join(
            str(sum(1 for g in deaths if lo <= g[0] < lo + 15)) for lo in range(0, 240, 15)),
        "stage at death": ", ".join(f"{k}: {v}" for k, v in sorted(Counter(g[2] for g in deaths).items())),
        "causes: out of light / knocked down / over the top": " / ".join(
            str(sum(1 for g in deaths if g[3] == c)) for c in ("out of light", "knocked down", "over the top")),
    }


def main():
    sim = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 300
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    extra = sys.argv[5:]
    columns = {}
    for name, options in (("full vision", extra), ("human-like", extra + HUMAN)):
        with ThreadPoolExecutor(jobs) as pool:
            games = [g for run in pool.map(lambda s: one_run(sim, s, seconds, options), range(1, runs + 1))
                     for g in run]
        columns[name] = summary(games, seconds)
    print(f"{runs} seeds x {seconds:.0f} s, no ads; games = ended by a death + still going at the end (censored)")
    print("| | " + " | ".join(columns) + " |")
    print("|---|" + "---|" * len(columns))
    for row in next(iter(columns.values())):
        print(f"| {row} | " + " | ".join(c[row] for c in columns.values()) + " |")


if __name__ == "__main__":
    main()
