#!/usr/bin/env python3
"""Score distribution of seeded bot runs of flarewisp-sim.

usage: bot_scores.py SIM_BINARY [RUNS [SECONDS [JOBS [EXTRA_OPTION...]]]]

Each run is `flarewisp-sim --bot --seed N --seconds SECONDS`. Its games end with a restart
after a death (a death resumed through the rewarded ad goes on as the same game) or with the
end of the run. Prints the distribution of the games' scores, of each run's best, and of the
deaths per run.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def one_run(sim, seed, seconds, extra):
    with tempfile.NamedTemporaryFile(suffix=".jsonl", delete=False) as f:
        path = f.name
    try:
        subprocess.run([sim, "--bot", "--seed", str(seed), "--seconds", str(seconds), "--trace", path] + extra,
                       check=True, stdout=subprocess.DEVNULL)
        # A game ends with the restart after a death (a rewarded ad resumes the same game) or
        # with the end of the run.
        games, stages, best_stage, stage, last_score = [], [], 1, 1, 0.0
        ended = []  # whether each game ended in a death (else the time ran out)
        for line in open(path):
            e = json.loads(line)
            if e["ev"] == "stage":
                stage = e["value"]
                best_stage = max(best_stage, stage)
            elif e["ev"] == "death":
                last_score = e["score"]
            elif e["ev"] == "tap" and e["target"] == "restart" and e.get("reachable"):
                games.append(last_score)
                stages.append(stage)
                ended.append(True)
                stage = 1
            elif e["ev"] == "end" and e["score"] > 0:
                games.append(e["score"])
                stages.append(stage)
                ended.append(e["state"] == "Dead")
        deaths = sum(1 for line in open(path) if '"ev":"death"' in line)
        return {"seed": seed, "games": games, "stages": stages, "ended": ended, "deaths": deaths,
                "best_stage": best_stage}
    finally:
        os.unlink(path)


def quartiles(values):
    if len(values) < 2:
        return values * 3 if values else [0, 0, 0]
    return statistics.quantiles(values, n=4, method="inclusive")


def describe(name, values):
    q1, med, q3 = quartiles(values)
    print(f"{name:22} n={len(values):4}  min {min(values):8.1f}  q1 {q1:8.1f}  median {med:8.1f}  "
          f"mean {statistics.fmean(values):8.1f}  q3 {q3:8.1f}  max {max(values):8.1f}")


def main():
    sim = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 120
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else os.cpu_count() or 4
    extra = sys.argv[5:]
    with ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda s: one_run(sim, s, seconds, extra), range(1, runs + 1)))
    games = [g for r in results for g in r["games"]]
    stages = [s for r in results for s in r["stages"]]
    describe("game score", games)
    describe("  ended by a death", [g for r in results for g, d in zip(r["games"], r["ended"]) if d])
    cut = [g for r in results for g, d in zip(r["games"], r["ended"]) if not d]
    if cut:
        describe("  cut short by time", cut)
    describe("best score per run", [max(r["games"]) if r["games"] else 0 for r in results])
    describe("deaths per run", [r["deaths"] for r in results])
    reached = sum(1 for s in stages if s >= 3)
    print(f"games reaching stage 3+: {reached} of {len(stages)} ({100.0 * reached / max(1, len(stages)):.0f} %); "
          f"runs reaching stage 3+: {sum(1 for r in results if r['best_stage'] >= 3)} of {runs}")


if __name__ == "__main__":
    main()
