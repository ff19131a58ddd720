#!/usr/bin/env bash
# Several servers on one PostgreSQL, as an operator scaling out would run them, in three runs:
#   1. one server: inserts from 300 players (kept-alive connections) and 30 top-ten readers;
#   2. N servers (default 3) under the same load spread over all of them;
#   3. the same with faults: kill -9 of one server (started again a second later), a restart of
#      the database (pg_ctl restart -m fast), the listening connection of another server frozen
#      for 5 s (kill -STOP of its backend).
# Each run prints acknowledged inserts/s, the top ten's staleness across servers (pg-probe.py)
# and the acknowledged inserts missing from the database afterwards (pg-insert.lua keeps them).
#
#   bash bench/server/pg-scale.sh [BUILD_DIR]      (default build/release)
#   FLAREWISP_BENCH_SERVERS=3 FLAREWISP_BENCH_DURATION=20 FLAREWISP_BENCH_THREADS=4
#   FLAREWISP_BENCH_FAULTS=0 (no fault run)  FLAREWISP_BENCH_KEEP=1 (keep the logs)
#   FLAREWISP_BENCH_SERVER_CPUS="9 10 11" (server i runs on the i-th of these cores only, as if
#   each server were a machine of its own; run the script itself on other cores)
#   FLAREWISP_BENCH_SERVER_OPTIONS="--store-threads 64" (more options for every server)
#
# The database is a private cluster in a temporary folder on loopback (tools/postgres-test-server.sh
# with its own state file; as root it runs as the postgres user), removed at the end. Rate limits
# are off (--insert-rate 0 --insert-address-rate 0) so they do not hide the store, and scores are
# stored as sent (--scores any: the load sends no run records). Needs wrk,
# python3 and PostgreSQL 15.
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$REPO/build/release}
SERVER=$BUILD/server/flarewisp-server
HERE=$REPO/bench/server
SERVERS=${FLAREWISP_BENCH_SERVERS:-3}
DURATION=${FLAREWISP_BENCH_DURATION:-20}
THREADS=${FLAREWISP_BENCH_THREADS:-4}
PLAYERS=300
READERS=30
# Ports nothing else listens on (another program's server on one would answer in its place).
BASE_PORT=$(python3 - "${FLAREWISP_BENCH_PORT:-18481}" "${FLAREWISP_BENCH_SERVERS:-3}" <<'PY'
import socket, sys
base, count = int(sys.argv[1]), int(sys.argv[2])
def free(port):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False
while not all(free(base + i) for i in range(1, count + 1)):
    base += count + 1
print(base)
PY
)
PGBIN=${PGBIN:-/usr/lib/postgresql/15/bin}
[ -x "$SERVER" ] || { echo "no $SERVER; build it first" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 2; }
ulimit -n 65536 2>/dev/null || true

WORK=$(mktemp -d)
chmod 0755 "$WORK"
export FLAREWISP_PG_STATE=$WORK/pg.state
declare -A PIDS=()
cleanup() {
  # The pid files too: a server a fault started again is known to the parent only through them.
  for pid in "${PIDS[@]}" $(cat "$WORK"/pid-* 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  bash "$REPO/tools/postgres-test-server.sh" stop >/dev/null 2>&1 || true
  if [ -n "${FLAREWISP_BENCH_KEEP:-}" ]; then echo "logs kept in $WORK" >&2; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

FLAREWISP_PG_PORT=${FLAREWISP_BENCH_PG_PORT:-25432} bash "$REPO/tools/postgres-test-server.sh" start >"$WORK/pg.env"
# shellcheck disable=SC1090
. "$FLAREWISP_PG_STATE"  # DATA, PORT, PASSWORD
export PGPASSWORD=$PASSWORD  # the service refuses a password in --db; libpq reads it from here
DB_URL=postgres://flarewisp@127.0.0.1:$PORT/flarewisp_test
psql_db() { "$PGBIN/psql" -X -q -At -F ' ' -h 127.0.0.1 -p "$PORT" -U flarewisp -d flarewisp_test "$@"; }
openssl rand -hex 32 >"$WORK/secret"
chmod 0600 "$WORK/secret"

port_of() { echo $((BASE_PORT + $1)); }

read -r -a SERVER_CPUS <<<"${FLAREWISP_BENCH_SERVER_CPUS:-}"

# The access log is left out of the servers' logs (at this rate it would only fill the disk).
start_server() {
  local i=$1 port pin=()
  port=$(port_of "$i")
  [ ${#SERVER_CPUS[@]} -eq 0 ] || pin=(taskset -c "${SERVER_CPUS[$(((i - 1) % ${#SERVER_CPUS[@]}))]}")
  # shellcheck disable=SC2086  # the extra options are words
  "${pin[@]}" "$SERVER" --listen "127.0.0.1:$port" --db "$DB_URL" --token-secret-file "$WORK/secret" --social-sandbox \
    --insert-rate 0 --insert-address-rate 0 --scores any --threads "$THREADS" ${FLAREWISP_BENCH_SERVER_OPTIONS:-} \
    2> >(grep --line-buffered -v '"method"' >>"$WORK/server-$i.log" 2>&1) >/dev/null &
  PIDS[$i]=$!
  echo "${PIDS[$i]}" >"$WORK/pid-$i"  # for the parent, when a fault (a subshell) starts it
  for _ in $(seq 100); do
    if grep -q "127.0.0.1:$port store=" "$WORK/server-$i.log" 2>/dev/null &&
      curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1; then
      return
    fi
    sleep 0.1
  done
  echo "server $i did not start" >&2
  tail -5 "$WORK/server-$i.log" >&2
  exit 1
}

stop_server() {
  local i=$1
  kill "${PIDS[$i]}" 2>/dev/null || true
  wait "${PIDS[$i]}" 2>/dev/null || true
  unset "PIDS[$i]"
}

# The server process behind server i's listening connection.
listener_backend() {
  psql_db -c "SELECT pid FROM pg_stat_activity WHERE application_name = 'flarewisp-server listener ${PIDS[$1]}' AND query LIKE 'LISTEN%'"
}

start_server 1
python3 - "$(port_of 1)" "$WORK/logins.txt" "$PLAYERS" <<'PY'
import http.client, json, sys, urllib.parse
conn = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]))
with open(sys.argv[2], "w") as out:
    for i in range(int(sys.argv[3])):
        conn.request("POST", "/graph/sandbox/login", urllib.parse.urlencode({"name": f"scale-player-{i}"}),
                     {"Content-Type": "application/x-www-form-urlencoded"})
        reply = json.loads(conn.getresponse().read())
        out.write(f"{reply['userID']} {reply['accessToken']}\n")
PY

# The faults, at fixed moments of a run (in the background).
faults() {
  local victim=2 frozen=$SERVERS backend
  sleep 4
  echo "fault: kill -9 server $victim" >>"$WORK/faults.log"
  kill -9 "${PIDS[$victim]}"
  sleep 1
  start_server "$victim"
  sleep 4
  echo "fault: pg_ctl restart -m fast" >>"$WORK/faults.log"
  bash "$REPO/tools/postgres-test-server.sh" restart 2>>"$WORK/faults.log"
  # The first request to every server once the database is back.
  local statuses=""
  for i in $(seq "$SERVERS"); do
    statuses+=" $(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$(port_of "$i")/healthz")"
  done
  echo "first /healthz after the restart:$statuses" >>"$WORK/faults.log"
  sleep 4
  backend=$(listener_backend "$frozen")
  echo "fault: kill -STOP the listener backend ($backend) of server $frozen for 5 s" >>"$WORK/faults.log"
  kill -STOP "$backend"
  local degraded=""
  for _ in $(seq 10); do
    sleep 0.5
    degraded+=" $(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$(port_of "$frozen")/healthz")"
  done
  kill -CONT "$backend"
  echo "/healthz of server $frozen every 0.5 s while frozen:$degraded" >>"$WORK/faults.log"
  echo "listener reconnects of server $frozen: $(curl -s "http://127.0.0.1:$(port_of "$frozen")/metrics" |
    awk '/^flarewisp_store_listener_reconnects_total/ {print $2}')" >>"$WORK/faults.log"
}

# run NAME SERVER_COUNT [faults]
run() {
  local name=$1 count=$2 with=${3:-} ports="" i per
  per=$((PLAYERS / count))
  for i in $(seq "$count"); do ports+="${ports:+,}$(port_of "$i")"; done
  export FLAREWISP_BENCH_LOGINS=$WORK/logins.txt
  FLAREWISP_BENCH_EPOCH_MS=$(($(date +%s%3N) - 1000))
  export FLAREWISP_BENCH_EPOCH_MS
  : >"$WORK/faults.log"
  local wrk_pids=()
  for i in $(seq "$count"); do
    FLAREWISP_BENCH_ACKS=$WORK/acks.$name.$i wrk -t2 -c"$per" -d"${DURATION}s" --timeout 10s -s "$HERE/pg-insert.lua" \
      "http://127.0.0.1:$(port_of "$i")/flare_wisp/api/insert.php" >"$WORK/wrk.$name.$i.log" 2>&1 &
    wrk_pids+=($!)
  done
  python3 "$HERE/pg-probe.py" --servers "$ports" --duration "$DURATION" --readers "$READERS" \
    --acks "$WORK/acks.$name.probe" --name "probe-$name" >"$WORK/probe.$name.log" 2>&1 &
  local probe=$!
  local fault_pid=""
  if [ -n "$with" ]; then
    (faults || echo "a fault step failed" >>"$WORK/faults.log") &
    fault_pid=$!
  fi
  wait "${wrk_pids[@]}" "$probe"
  if [ -n "$fault_pid" ]; then
    wait "$fault_pid"
    PIDS[2]=$(cat "$WORK/pid-2")
  fi

  local acked non2xx
  acked=$(cat "$WORK"/acks."$name".[0-9]* | awk '/^# acknowledged/ {n += $3} END {print n + 0}')
  non2xx=$(cat "$WORK"/wrk."$name".*.log | awk '/Non-2xx/ {n += $5} /Socket errors/ {e += 1} END {print n + 0}')
  # Every acknowledged record must be in the database with at least its score and games.
  psql_db -c "SELECT user_id, best_score, games_played FROM players" >"$WORK/db.$name"
  local lost
  lost=$(cat "$WORK"/acks."$name".* | grep -v '^#' | awk 'NR == FNR {best[$1] = $2; games[$1] = $3; next}
    !($1 in best) || best[$1] < $2 || games[$1] < $3 {lost++} END {print lost + 0}' "$WORK/db.$name" -)
  echo "== $name: $count server(s), $PLAYERS players over $((per * count)) connections, $READERS readers, ${DURATION} s"
  echo "acknowledged inserts $acked ($((acked / DURATION))/s), other replies to inserts $non2xx"
  echo "staleness: $(cat "$WORK/probe.$name.log")"
  echo "acknowledged records missing or lower in the database: $lost"
  [ -z "$with" ] || sed 's/^/  /' "$WORK/faults.log"
}

run one 1
for i in $(seq 2 "$SERVERS"); do start_server "$i"; done
run many "$SERVERS"
# FLAREWISP_BENCH_FAULTS=0 leaves the faults out (for a build that predates what they look at).
[ "${FLAREWISP_BENCH_FAULTS:-1}" = 0 ] || run faults "$SERVERS" with-faults
pinned=""
[ ${#SERVER_CPUS[@]} -eq 0 ] || pinned=" (servers on cores ${SERVER_CPUS[*]}, one each)"
echo "host: $(nproc) cores$pinned, load $(cut -d' ' -f1-3 /proc/loadavg); server --threads $THREADS; PostgreSQL $("$PGBIN/postgres" --version | awk '{print $3}'), fsync on"
