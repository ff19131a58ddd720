#!/usr/bin/env bash
# The database's own ceiling for the service's write: pgbench running the insert's upsert
# statement (prepared, autocommit, one per transaction) from 300 players on a private cluster
# set up as pg-scale.sh sets it up (fsync and synchronous_commit at their defaults), for several
# client counts. What pg-scale.sh's inserts/s are compared with.
#
#   bash bench/server/pg-ceiling.sh [CLIENTS...]      (default 16 48 96)
#   FLAREWISP_BENCH_DURATION=10 FLAREWISP_BENCH_PGBENCH_THREADS=4
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
PGBIN=${PGBIN:-/usr/lib/postgresql/15/bin}
DURATION=${FLAREWISP_BENCH_DURATION:-10}
JOBS=${FLAREWISP_BENCH_PGBENCH_THREADS:-4}
PLAYERS=300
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
psql_db() { "$PGBIN/psql" -X -q -At -h 127.0.0.1 -p "$PORT" -U flarewisp -d flarewisp_test "$@"; }

# The service's schema (server/PostgresMigrations.cpp) and players.
psql_db <<SQL
CREATE SEQUENCE players_best_seq;
CREATE TABLE players (
  user_id      TEXT PRIMARY KEY,
  user_name    TEXT NOT NULL,
  best_score   BIGINT NOT NULL,
  games_played BIGINT NOT NULL,
  best_seq     BIGINT NOT NULL
);
CREATE INDEX players_rank ON players (best_score DESC, best_seq ASC);
INSERT INTO players SELECT 'p' || n, 'Bench p' || n, 0, 0, nextval('players_best_seq')
FROM generate_series(1, $PLAYERS) AS n;
SQL

# The service's upsert, with one more game each time (games played is the clock in
# milliseconds, as pg-insert.lua sends it), so every transaction is a real write.
cat >"$WORK/upsert.sql" <<SQL
\set id random(1, $PLAYERS)
\set score random(0, 2000000)
WITH up AS (
INSERT INTO players AS p (user_id, user_name, best_score, games_played, best_seq)
VALUES ('p' || :id, 'Bench p' || :id, :score, (extract(epoch FROM clock_timestamp()) * 1000)::bigint, nextval('players_best_seq'))
ON CONFLICT (user_id) DO UPDATE SET
  user_name    = EXCLUDED.user_name,
  best_seq     = CASE WHEN EXCLUDED.best_score > p.best_score THEN EXCLUDED.best_seq ELSE p.best_seq END,
  best_score   = GREATEST(p.best_score, EXCLUDED.best_score),
  games_played = GREATEST(p.games_played, EXCLUDED.games_played)
WHERE p.user_name <> EXCLUDED.user_name OR EXCLUDED.best_score > p.best_score
   OR EXCLUDED.games_played > p.games_played
RETURNING user_id, user_name, best_score, games_played
)
SELECT user_id, user_name, best_score, games_played,
       best_score >= coalesce((SELECT r.best_score FROM players r
                               ORDER BY r.best_score DESC, r.best_seq ASC OFFSET 99 LIMIT 1), 0)
FROM up;
SQL

for clients in "${CLIENTS[@]}"; do
  jobs=$((clients < JOBS ? clients : JOBS))
  tps=$("$PGBIN/pgbench" -n -h 127.0.0.1 -p "$PORT" -U flarewisp -M prepared -c "$clients" -j "$jobs" \
    -T "$DURATION" -f "$WORK/upsert.sql" flarewisp_test 2>&1 | awk '/^tps/ {print int($3)}')
  echo "pgbench upsert, $clients clients: $tps tps"
done
echo "host: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); PostgreSQL $("$PGBIN/postgres" --version | awk '{print $3}'), fsync on"
