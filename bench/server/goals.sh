#!/usr/bin/env bash
# The service's speed goals, measured in one run on loopback (plain HTTP, SQLite):
#   1. top-ten reads with 64 and 1 000 kept-alive connections, default settings: saturated
#      (wrk as fast as it can) and paced (each connection asks every 10 ms);
#   2. 10 000 idle kept-alive connections held open while 64 honest connections read;
#   3. 1 000 slow-loris clients trickling one header byte every 2 s while 64 honest ones read;
#   4. inserts from 500 logged-in players, every reply after its commit;
#   5. what an idle kept-alive connection costs the service (resident memory added by 10 000 of
#      them, each after one request, divided by 10 000);
#   6. the paced 1 000 connections again over HTTPS (TLS 1.3, a self-signed certificate);
#   (the paced 1 000 connections are also measured by flarewisp-bench-paced, when built: each
#   request sent when due, every 10 ms, 100 000 a second in all, its latency counted from that
#   moment, with every connection open and answered once before the window; wrk instead waits
#   10 ms after each reply and counts from the moment it sent, so it asks less often);
#   (both paced measurements are also taken against nginx serving the same top-ten reply as a
#   static file, when nginx is installed: the same load's ceiling on this machine);
#   7. verified inserts: honest uploads with their run records (made here by the simulator's
#      bot), each raising its player's best, so each is re-simulated; per second and per core
#      (the cores this script may use), and the CPU one re-simulated 5-minute run takes.
#
#   bash bench/server/goals.sh [BUILD_DIR] [PLAYERS]     (default build/release, 1000000)
#
# Needs wrk and python3. Raises the open-file limit for itself (ulimit -n). Only ever
# connects to 127.0.0.1; every step is bounded in time.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build/release}
PLAYERS=${2:-1000000}
SERVER=$BUILD/server/flarewisp-server
HERE=$ROOT/bench/server
PORT=${FLAREWISP_BENCH_PORT:-18381}
DURATION=${FLAREWISP_BENCH_DURATION:-8s}
# wrk's own threads: with 4 of them, each event loop of the client serving hundreds of
# connections adds its own delay to every latency it reports (p50 and p99 halve at 8 threads
# against the same server), so the client would measure itself.
WRK_THREADS=${FLAREWISP_BENCH_WRK_THREADS:-8}
[ -x "$SERVER" ] || { echo "no $SERVER; build it first" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 2; }
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
[ "$(ulimit -n)" -ge 12000 ] || { echo "open-file limit $(ulimit -n) is too low for 10 000 connections" >&2; exit 2; }

WORK=$(mktemp -d)
SERVER_PID=""
HOLD_PID=""
cleanup() {
  [ -n "$HOLD_PID" ] && kill "$HOLD_PID" 2>/dev/null
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  [ -f "$WORK/nginx.pid" ] && kill "$(cat "$WORK/nginx.pid")" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
BASE=http://127.0.0.1:$PORT
TOP=$BASE/flare_wisp/api/leaderboards.php

start_server() {
  "$SERVER" --listen "127.0.0.1:$PORT" --db "sqlite:$WORK/fw.sqlite3" --token-secret-file "$WORK/secret" \
    --social-sandbox --scores any "$@" 2>"$WORK/server.log" &
  SERVER_PID=$!
  for _ in $(seq 100); do curl -skf "${HEALTH:-$BASE/healthz}" >/dev/null 2>&1 && return; sleep 0.1; done
  echo "server did not start" >&2; cat "$WORK/server.log" >&2; exit 1
}
stop_server() { kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true; SERVER_PID=""; }

# "req/s p50 p99 non-2xx" from one wrk run.
measure() {
  local connections=$1 script=$2 url=$3 report
  report=$(FLAREWISP_BENCH_LOGINS=$WORK/logins.txt wrk -t"$WRK_THREADS" -c"$connections" -d"$DURATION" --latency -s "$script" "$url" 2>&1)
  echo "$report" >>"$WORK/wrk.log"
  awk '/^Requests\/sec/ {r=$2} $1 == "50%" {p50=$2} $1 == "99%" {p99=$2} /Non-2xx/ {e=$5} END {print r, p50, p99, e+0}' <<<"$report"
}

PACED=$BUILD/bench/flarewisp-bench-paced
# CPU seconds a process has used so far (user + system).
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{printf "%.2f", ($14 + $15) / hz}' "/proc/$1/stat"; }
# "req/s p50 p99 errors cores sent-p99 late-p99" from flarewisp-bench-paced with 1 000
# connections (more options after): cores is "S+C", the CPU the server (SERVER_PID, when set) and
# the client took over the run, in cores (with both ends on the same cores, a sum near the cores
# given means the latencies measure a queue for CPU); sent-p99 counts from the moment each
# request went out, late-p99 is how late the client sent them.
paced() {
  local report server0 server1 client start end
  server0=$([ -n "$SERVER_PID" ] && cpu_seconds "$SERVER_PID" || echo 0)
  start=$(date +%s.%N)
  client=$( { TIMEFORMAT='%U %S'; time "$PACED" --port "${PACED_PORT:-$PORT}" --connections 1000 --seconds "${DURATION%s}" \
    --threads "$WRK_THREADS" "$@" >"$WORK/paced.out" 2>&1; } 2>&1) || true
  end=$(date +%s.%N)
  server1=$([ -n "$SERVER_PID" ] && cpu_seconds "$SERVER_PID" || echo 0)
  report=$(cat "$WORK/paced.out")
  echo "$report" >>"$WORK/paced.log"
  awk -v s="$(awk -v a="$server0" -v b="$server1" -v t0="$start" -v t1="$end" 'BEGIN {printf "%.1f", (b - a) / (t1 - t0)}')" \
    -v c="$(awk -v u="${client% *}" -v y="${client#* }" -v t0="$start" -v t1="$end" 'BEGIN {printf "%.1f", (u + y) / (t1 - t0)}')" \
    '{for (i = 1; i < NF; i++) v[$i] = $(i + 1)} END {print v["requests/s"], v["p50"] "ms", v["p99"] "ms", v["errors"], s "+" c, v["sent-p99"] "ms", v["late-p99"] "ms"}' <<<"$report"
}

ROWS=()
row() { ROWS+=("| $1 | $2 |"); echo "goals: $1: $2" >&2; }

echo "goals: seeding $PLAYERS players" >&2
"$SERVER" --db "sqlite:$WORK/fw.sqlite3" --seed-players "$PLAYERS" 2>/dev/null

start_server
for c in 64 1000; do
  read -r rps p50 p99 err < <(measure "$c" "$HERE/leaderboards.lua" "$TOP")
  row "top ten, $c connections, saturated" "$rps req/s, p50 $p50, p99 $p99, non-2xx $err"
  read -r rps p50 p99 err < <(measure "$c" "$HERE/leaderboards-paced.lua" "$TOP")
  row "top ten, $c connections, each every 10 ms" "$rps req/s, p50 $p50, p99 $p99, non-2xx $err"
done
if [ -x "$PACED" ]; then
  read -r rps p50 p99 err cores sent late < <(paced)
  row "top ten, 1000 connections, each due every 10 ms (flarewisp-bench-paced)" \
    "$rps req/s, p50 $p50, p99 $p99, errors $err; from sending p99 $sent, sent late p99 $late; cores used, server+client: $cores"
fi
curl -sf -d count=10 "$TOP" >"$WORK/static.json"
stop_server

# Starts hold-connections.py with the given options, logging to $WORK/$1, and waits until its
# connections are open.
start_holder() {
  local log=$WORK/$1; shift
  python3 "$HERE/hold-connections.py" --port "$PORT" "$@" >"$log" 2>&1 &
  HOLD_PID=$!
  for _ in $(seq 150); do grep -q "open after" "$log" && break; sleep 0.1; done
}

# Idle players keep their connection; the keep-alive time-out is raised so they stay for the run.
start_server --keep-alive-timeout 60
curl -sf -d count=10 "$TOP" >/dev/null
rss() { awk '/^VmRSS/ {print $2}' "/proc/$SERVER_PID/status"; }
rss_before=$(rss)
start_holder hold.log --idle 10000 --seconds 25
sleep 1
rss_after=$(rss)
open=$(curl -s "$BASE/metrics" | awk '/^flarewisp_open_connections/ {print $2}')
read -r rps p50 p99 err < <(measure 64 "$HERE/leaderboards-paced.lua" "$TOP")
row "top ten, 64 connections every 10 ms, beside 10 000 idle ($open open)" "$rps req/s, p50 $p50, p99 $p99, non-2xx $err"
read -r rps p50 p99 err < <(measure 64 "$HERE/leaderboards.lua" "$TOP")
row "top ten, 64 connections saturated, beside 10 000 idle" "$rps req/s, p50 $p50, p99 $p99, non-2xx $err"
wait "$HOLD_PID" || true
HOLD_PID=""
row "idle connections" "$(tail -1 "$WORK/hold.log" | sed 's/^hold-connections: //')"
row "memory of an idle kept-alive connection" \
  "$(awk -v a="$rss_after" -v b="$rss_before" 'BEGIN {printf "%.2f KiB (%d MiB resident with 10 000, %d MiB before)", (a - b) / 10000, a / 1024, b / 1024}')"
stop_server

start_server
start_holder trickle.log --trickle 1000 --seconds 14
read -r rps p50 p99 err < <(measure 64 "$HERE/leaderboards-paced.lua" "$TOP")
row "top ten, 64 connections every 10 ms, beside 1 000 tricklers" "$rps req/s, p50 $p50, p99 $p99, non-2xx $err"
wait "$HOLD_PID" || true
HOLD_PID=""
row "tricklers (read time-out 5 s)" "$(tail -1 "$WORK/trickle.log" | sed 's/^hold-connections: //')"
stop_server

# Inserts: the per-player limit is off so 500 players can be driven flat out.
start_server --insert-rate 0 --insert-address-rate 0
python3 - "$BASE" "$WORK/logins.txt" <<'PY'
import http.client, json, sys, urllib.parse
host, port = sys.argv[1].split("//")[1].split(":")
conn = http.client.HTTPConnection(host, int(port))
with open(sys.argv[2], "w") as out:
    for i in range(500):
        conn.request("POST", "/graph/sandbox/login", urllib.parse.urlencode({"name": f"bench-player-{i}"}),
                     {"Content-Type": "application/x-www-form-urlencoded"})
        reply = json.loads(conn.getresponse().read())
        out.write(f"{reply['userID']} {reply['accessToken']}\n")
PY
read -r rps p50 p99 err < <(measure 64 "$HERE/insert.lua" "$BASE/flare_wisp/api/insert.php")
row "inserts, 64 connections, 500 players" "$rps req/s, p50 $p50, p99 $p99, non-2xx $err"
stop_server

# The paced 1 000 connections over HTTPS.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$WORK/key.pem" -out "$WORK/cert.pem" >/dev/null 2>&1
HEALTH=https://127.0.0.1:$PORT/healthz start_server --tls-cert "$WORK/cert.pem" --tls-key "$WORK/key.pem"
read -r rps p50 p99 err < <(measure 1000 "$HERE/leaderboards-paced.lua" "https://127.0.0.1:$PORT/flare_wisp/api/leaderboards.php")
row "top ten over HTTPS, 1000 connections, each every 10 ms" "$rps req/s, p50 $p50, p99 $p99, non-2xx $err"
if [ -x "$PACED" ]; then
  read -r rps p50 p99 err cores sent late < <(paced --tls)
  row "top ten over HTTPS, 1000 connections, each due every 10 ms (flarewisp-bench-paced)" \
    "$rps req/s, p50 $p50, p99 $p99, errors $err; from sending p99 $sent, sent late p99 $late; cores used, server+client: $cores"
fi
stop_server

# The same paced loads against nginx serving the same top-ten reply as a static file (GET), on
# the same cores: what this machine allows a server that does nothing but send a file. Each
# worker listens on a socket of its own (reuseport): with one shared socket the 1 000
# connections, opened at once, crowd onto a few workers, whose players then fall seconds behind.
if command -v nginx >/dev/null && [ -s "$WORK/static.json" ]; then
  NGINX_TLS_PORT=$((PORT + 1))
  cat >"$WORK/nginx.conf" <<NGINX
$([ "$(id -u)" = 0 ] && echo "user root;") worker_processes $(nproc); pid $WORK/nginx.pid; error_log $WORK/nginx.err;
events { worker_connections 4096; }
http { access_log off; client_body_temp_path $WORK; proxy_temp_path $WORK; fastcgi_temp_path $WORK; uwsgi_temp_path $WORK; scgi_temp_path $WORK;
  server { listen 127.0.0.1:$PORT reuseport; listen 127.0.0.1:$NGINX_TLS_PORT ssl reuseport; ssl_certificate $WORK/cert.pem; ssl_certificate_key $WORK/key.pem; ssl_protocols TLSv1.2 TLSv1.3;
    location = /static { alias $WORK/static.json; default_type application/json; } } }
NGINX
  printf 'function delay()\n  return 10\nend\n' >"$WORK/static-paced.lua"
  if nginx -c "$WORK/nginx.conf" 2>"$WORK/nginx.start"; then
    for _ in $(seq 50); do curl -sf "$BASE/static" >/dev/null 2>&1 && break; sleep 0.1; done
    read -r rps p50 p99 err < <(measure 1000 "$WORK/static-paced.lua" "$BASE/static")
    row "nginx static file, 1000 connections, each every 10 ms" "$rps req/s, p50 $p50, p99 $p99, non-2xx $err"
    if [ -x "$PACED" ]; then
      read -r rps p50 p99 err cores sent late < <(paced --path /static --body "")
      row "nginx static file, 1000 connections, each due every 10 ms (flarewisp-bench-paced)" \
        "$rps req/s, p50 $p50, p99 $p99, errors $err; from sending p99 $sent, sent late p99 $late"
    fi
    read -r rps p50 p99 err < <(measure 1000 "$WORK/static-paced.lua" "https://127.0.0.1:$NGINX_TLS_PORT/static")
    row "nginx static file over HTTPS, 1000 connections, each every 10 ms" "$rps req/s, p50 $p50, p99 $p99, non-2xx $err"
    if [ -x "$PACED" ]; then
      read -r rps p50 p99 err cores sent late < <(PACED_PORT=$NGINX_TLS_PORT paced --tls --path /static --body "")
      row "nginx static file over HTTPS, 1000 connections, each due every 10 ms (flarewisp-bench-paced)" \
        "$rps req/s, p50 $p50, p99 $p99, errors $err; from sending p99 $sent, sent late p99 $late"
    fi
    kill "$(cat "$WORK/nginx.pid")" 2>/dev/null || true
    for _ in $(seq 50); do [ -e "$WORK/nginx.pid" ] || break; sleep 0.1; done
  else
    echo "goals: nginx did not start: $(head -1 "$WORK/nginx.start")" >&2
  fi
fi

# Verified inserts (bench/server/verified-goals.sh prints the rows).
while IFS= read -r line; do ROWS+=("$line"); done < <(bash "$HERE/verified-goals.sh" "$BUILD")

echo "players $PLAYERS, wrk -t$WRK_THREADS -d$DURATION, plain HTTP on loopback, SQLite, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| measurement | result |"
echo "|---|---|"
printf '%s\n' "${ROWS[@]}"
