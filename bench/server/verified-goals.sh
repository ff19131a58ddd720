#!/usr/bin/env bash
# Verified inserts on loopback (plain HTTP, SQLite, --scores verified): honest uploads with their
# run records, made here by the simulator's bot (the best run of each 300 s session), each raising
# its player's best, so each one is re-simulated. Prints markdown table rows: verified inserts per
# second and per core (the cores this script may use, one simulator thread each), and the CPU one
# re-simulated 5-minute run takes in the service (from /metrics) and in-process
# (flarewisp-bench-verify, score-only against the whole game).
#
#   bash bench/server/verified-goals.sh [BUILD_DIR]     (FLAREWISP_BENCH_VERIFY_RECORDS, default 48)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build/release}
HERE=$ROOT/bench/server
SERVER=$BUILD/server/flarewisp-server
SIM=$BUILD/app/flarewisp-sim
PORT=${FLAREWISP_BENCH_VERIFY_PORT:-18382}
RECORDS=${FLAREWISP_BENCH_VERIFY_RECORDS:-48}
CORES=$(nproc)
[ -x "$SERVER" ] && [ -x "$SIM" ] || { echo "build flarewisp-server and flarewisp-sim first" >&2; exit 2; }
WORK=$(mktemp -d)
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
BASE=http://127.0.0.1:$PORT

echo "verified-goals: recording $RECORDS runs" >&2
mkdir -p "$WORK/runs"
seq 1 "$RECORDS" | xargs -P "$CORES" -I{} "$SIM" --bot --seed {} --seconds 300 --record-run "$WORK/runs/{}.fwrr"
for f in "$WORK"/runs/*.fwrr; do echo "$f $("$SERVER" --verify-run "$f")"; done >"$WORK/run-scores"

"$SERVER" --listen "127.0.0.1:$PORT" --db "sqlite:$WORK/fw.sqlite3" --token-secret-file "$WORK/secret" \
  --social-sandbox --scores verified --insert-rate 0 --insert-address-rate 0 --verify-threads "$CORES" \
  2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 100); do curl -sf "$BASE/healthz" >/dev/null 2>&1 && break; sleep 0.1; done
read -r rate seconds accepted refused < <(python3 "$HERE/verified-inserts.py" "$BASE" "$((2 * CORES))" \
  "$WORK/run-scores" "$WORK"/runs/*.fwrr)
read -r cpu game < <(curl -s "$BASE/metrics" | awk '/^flarewisp_run_verification_cpu_seconds_total/ {c=$2}
  /^flarewisp_run_verification_simulated_seconds_total/ {g=$2} END {print c, g}')
awk -v r="$rate" -v n="$CORES" -v a="$accepted" -v x="$refused" -v c="$cpu" -v g="$game" -v k="$RECORDS" 'BEGIN {
  printf "| verified inserts, %d players each raising its best, %d simulator threads | %.1f/s, %.1f/s per core; %d accepted, %d refused; %.1f ms CPU per 5 minutes of play (%.0f s of play in all) |\n",
    k, n, r, r / n, a, x, (g > 0 ? c / g * 300 * 1000 : 0), g}'
kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true; SERVER_PID=""

if [ -x "$BUILD/bench/flarewisp-bench-verify" ]; then
  longest=$(ls -S "$WORK"/runs/*.fwrr | head -1)
  "$BUILD/bench/flarewisp-bench-verify" "$longest" --repeat 10 --threads "$CORES" >"$WORK/bench.txt"
  echo "| one record re-simulated in-process | $(tr -s ' ' <"$WORK/bench.txt" | paste -sd ';' | sed 's/;/; /g') |"
fi
