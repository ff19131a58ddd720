#!/usr/bin/env bash
# The database's own ceiling for the service's write: pgbench running the statement the service
# runs for one insert (flarewisp-server --print-submit-sql; prepared, autocommit, one per
# transaction) from 300 players on a private cluster set up as pg-scale.sh sets it up (fsync and
# synchronous_commit at their defaults), for several client counts. What pg-scale.sh's
# inserts/s are compared with.
#
#   bash bench/server/pg-ceiling.sh [BUILD_DIR] [CLIENTS...]   (default build/release; 16 48 96)
#   FLAREWISP_BENCH_DURATION=10 FLAREWISP_BENCH_PGBENCH_THREADS=4
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
PGBIN=${PGBIN:-/usr/lib/postgresql/15/bin}
DURATION=${FLAREWISP_BENCH_DURATION:-10}
JOBS=${FLAREWISP_BENCH_PGBENCH_THREADS:-4}
PLAYERS=300
BUILD=$REPO/build/release
if [ $# -gt 0 ] && ! [[ $1 =~ ^[0-9]+$ ]]; then BUILD=$1; shift; fi
SERVER=$BUILD/server/flarewisp-server
[ -x "$SERVER" ] || { echo "no $SERVER; build it first" >&2; exit 2; }
CLIENTS=("$@")
[ ${#CLIENTS[@]} -gt 0 ] || CLIENTS=(16 48 96)

WORK=$(mktemp -d)
chmod 0755 "$WORK"
export FLAREWISP_PG_STATE=$WORK/pg.state
cleanup() {
  bash "$REPO/tools/postgres-test-server.sh" stop >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

FLAREWISP_PG_PORT=${FLAREWISP_BENCH_PG_PORT:-26432} bash "$REPO/tools/postgres-test-server.sh" start >/dev/null
# shellcheck disable=SC1090
. "$FLAREWISP_PG_STATE"  # DATA, PORT, PASSWORD
export PGPASSWORD=$PASSWORD

# The service's own schema and players: it creates its tables on first use, and seeds
# "seed-1".."seed-300" (named "Player <n>").
"$SERVER" --db "postgres://flarewisp@127.0.0.1:$PORT/flarewisp_test" --seed-players "$PLAYERS" 2>/dev/null

# The statement the service runs for one insert, as it prints it, with pgbench variables for its
# parameters: one more game each time (games played is the clock in milliseconds, as
# pg-insert.lua sends it), so every transaction is a real write.
{
  echo "\\set id random(1, $PLAYERS)"
  echo "\\set score random(0, 2000000)"
  "$SERVER" --print-submit-sql | sed \
    -e "s/\\\$1::text/('seed-' || :id)::text/" \
    -e "s/\\\$2::text/('Player ' || :id)::text/" \
    -e "s/\\\$3::bigint/:score::bigint/" \
    -e "s/\\\$4::bigint/(extract(epoch FROM clock_timestamp()) * 1000)::bigint/"
  echo ";"
} >"$WORK/upsert.sql"
grep -q ':id' "$WORK/upsert.sql" || { echo "the service's statement has no \$1 to fill" >&2; exit 1; }

for clients in "${CLIENTS[@]}"; do
  jobs=$((clients < JOBS ? clients : JOBS))
  tps=$("$PGBIN/pgbench" -n -h 127.0.0.1 -p "$PORT" -U flarewisp -M prepared -c "$clients" -j "$jobs" \
    -T "$DURATION" -f "$WORK/upsert.sql" flarewisp_test 2>&1 | tee "$WORK/pgbench.log" | awk '/^tps/ {print int($3)}')
  # A statement the database refused ends its client; say so rather than print a lower rate.
  if grep -q "ERROR\|aborted" "$WORK/pgbench.log"; then
    cat "$WORK/pgbench.log" >&2
    exit 1
  fi
  echo "pgbench upsert, $clients clients: $tps tps"
done
echo "host: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); PostgreSQL $("$PGBIN/postgres" --version | awk '{print $3}'), fsync on"
