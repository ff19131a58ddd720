#!/usr/bin/env bash
# Throughput and latency of leaderboards.php and insert.php, driven by wrk over HTTPS on
# loopback, with 10 000 and 1 000 000 players on SQLite and on PostgreSQL.
#
#   bash bench/server/run-wrk.sh [--players "10000 1000000"] [--stores "sqlite postgres"]
#                                [--duration 10s] [--connections 32] [--wrk-threads 4]
#
# Uses $FLAREWISP_TEST_POSTGRES when set, else starts tools/postgres-test-server.sh for the
# run. Results go to stdout as a Markdown table and to $OUT (default build/bench-server/results.md).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"

PLAYERS="10000 1000000"
STORES="sqlite postgres"
DURATION=10s
CONNECTIONS=32
WRK_THREADS=4
LOGINS=500
while [ $# -gt 0 ]; do
  case "$1" in
    --players) PLAYERS=$2; shift 2 ;;
    --stores) STORES=$2; shift 2 ;;
    --duration) DURATION=$2; shift 2 ;;
    --connections) CONNECTIONS=$2; shift 2 ;;
    --wrk-threads) WRK_THREADS=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

BUILD=${FLAREWISP_BENCH_BUILD:-$ROOT/build/bench-server}
WORK=$BUILD/run
OUT=${OUT:-$BUILD/results.md}
PORT=${FLAREWISP_BENCH_PORT:-18943}
mkdir -p "$WORK"

log() { echo "run-wrk: $*" >&2; }

log "building flarewisp-server (release)"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFLAREWISP_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target flarewisp-server -j "$(nproc)" >/dev/null
SERVER=$BUILD/server/flarewisp-server
bash tools/make-local-certs.sh "$BUILD/certs" 2>/dev/null

STARTED_PG=0
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  if [ "$STARTED_PG" = 1 ]; then bash tools/postgres-test-server.sh stop >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

if [[ " $STORES " == *" postgres "* ]] && [ -z "${FLAREWISP_TEST_POSTGRES:-}" ]; then
  # Stop it afterwards only if this run started it.
  if ! bash tools/postgres-test-server.sh start 2>&1 >/dev/null | grep -q "already running"; then STARTED_PG=1; fi
  eval "$(bash tools/postgres-test-server.sh start 2>/dev/null)"
fi

SECRET=$WORK/token-secret
rm -f "$SECRET"
BASE=https://127.0.0.1:$PORT
CURL=(curl -sS --fail --cacert "$BUILD/certs/ca.crt")

start_server() {
  local db=$1
  "$SERVER" --listen "127.0.0.1:$PORT" --tls-cert "$BUILD/certs/server.crt" --tls-key "$BUILD/certs/server.key" \
    --social-sandbox --db "$db" --token-secret-file "$SECRET" --insert-rate 0 --insert-address-rate 0 \
    --keep-alive-requests 10000000 2>"$WORK/server.log" &
  SERVER_PID=$!
  for _ in $(seq 100); do
    "${CURL[@]}" "$BASE/healthz" >/dev/null 2>&1 && return
    sleep 0.1
  done
  log "server did not start"; cat "$WORK/server.log" >&2; exit 1
}

stop_server() {
  kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=""
}

make_logins() {
  # Sandbox players with tokens for the insert script; made once, valid for every run (same secret).
  [ "$HAVE_LOGINS" = 1 ] && return
  HAVE_LOGINS=1
  : >"$WORK/logins.txt"
  for i in $(seq "$LOGINS"); do
    "${CURL[@]}" -d "name=bench-player-$i" "$BASE/graph/sandbox/login" |
      python3 -c 'import json,sys; r=json.load(sys.stdin); print(r["userID"], r["accessToken"])' >>"$WORK/logins.txt"
  done
}

# Prints "requests/s p50 p99" from wrk --latency output.
run_wrk() {
  local endpoint=$1
  local report
  report=$(FLAREWISP_BENCH_LOGINS=$WORK/logins.txt wrk -t"$WRK_THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency \
    -s "bench/server/${endpoint%.php}.lua" "$BASE/flare_wisp/api/$endpoint" 2>&1)
  echo "$report" >>"$WORK/wrk.log"
  local rps p50 p99 errors
  rps=$(awk '/^Requests\/sec/ {print $2}' <<<"$report")
  p50=$(awk '$1 == "50%" {print $2}' <<<"$report")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$report")
  errors=$(awk '/Non-2xx or 3xx responses/ {print $5}' <<<"$report")
  echo "$rps $p50 $p99 ${errors:-0}"
}

HAVE_LOGINS=0
ROWS=()
: >"$WORK/wrk.log"
run=0
for store in $STORES; do
  for players in $PLAYERS; do
    run=$((run + 1))
    if [ "$store" = sqlite ]; then
      rm -f "$WORK"/bench.sqlite3*
      db="sqlite:$WORK/bench.sqlite3"
    else
      schema="bench_$$_$run"
      psql -X -q "$FLAREWISP_TEST_POSTGRES" -c "DROP SCHEMA IF EXISTS $schema CASCADE; CREATE SCHEMA $schema" >&2
      db="$FLAREWISP_TEST_POSTGRES?options=-csearch_path%3D$schema"
    fi
    log "$store: seeding $players players"
    seed_start=$(date +%s%N)
    "$SERVER" --db "$db" --seed-players "$players" 2>>"$WORK/server.log"
    seed_ms=$((($(date +%s%N) - seed_start) / 1000000))
    start_server "$db"
    make_logins
    for endpoint in leaderboards.php insert.php; do
      log "$store, $players players: $endpoint for $DURATION"
      read -r rps p50 p99 errors < <(run_wrk "$endpoint")
      ROWS+=("| $store | $players | $endpoint | $rps | $p50 | $p99 | $errors | $((seed_ms / 1000)).$((seed_ms % 1000 / 100)) |")
    done
    stop_server
    if [ "$store" = postgres ]; then
      psql -X -q "$FLAREWISP_TEST_POSTGRES" -c "DROP SCHEMA $schema CASCADE" >&2
    fi
  done
done

{
  echo "wrk $DURATION, $CONNECTIONS connections, $WRK_THREADS threads, HTTPS on loopback, $(nproc) cores"
  echo
  echo "| store | players | endpoint | requests/s | p50 | p99 | non-2xx | seed s |"
  echo "|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${ROWS[@]}"
} | tee "$OUT"
