#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL 15 on loopback for the service's tests and benchmarks.
#   eval "$(bash tools/postgres-test-server.sh start)"   # exports FLAREWISP_TEST_POSTGRES
#   bash tools/postgres-test-server.sh restart           # pg_ctl restart -m fast (fault tests)
#   bash tools/postgres-test-server.sh stop
# FLAREWISP_PG_STATE names a state file of its own for a private cluster beside the shared one.
# Only the export line goes to stdout; progress goes to stderr. The cluster lives in a
# temporary folder (remembered in $STATE) and gets a random password on every start.
set -euo pipefail

PGBIN=${PGBIN:-/usr/lib/postgresql/15/bin}
STATE=${FLAREWISP_PG_STATE:-${TMPDIR:-/tmp}/flarewisp-postgres-test.state}
DB=flarewisp_test
DBUSER=flarewisp

log() { echo "postgres-test-server: $*" >&2; }

# initdb and postgres refuse to run as root, so root hands the cluster to the postgres user.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

print_export() {
  # shellcheck disable=SC1090
  . "$STATE"
  echo "export FLAREWISP_TEST_POSTGRES=postgres://$DBUSER:$PASSWORD@127.0.0.1:$PORT/$DB"
}

running() {
  [ -f "$STATE" ] || return 1
  # shellcheck disable=SC1090
  . "$STATE"
  [ -d "$DATA" ] && as_owner "$PGBIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1
}

start() {
  if running; then
    log "already running"
    print_export
    return
  fi
  [ -x "$PGBIN/initdb" ] || { log "no PostgreSQL 15 binaries in $PGBIN"; exit 1; }

  local root data password port
  root=$(mktemp -d "${TMPDIR:-/tmp}/flarewisp-pg.XXXXXX")
  data=$root/data
  password=$(openssl rand -hex 24)
  mkdir -p "$data" "$root/socket"
  printf '%s\n' "$password" >"$root/pwfile"
  chmod 0700 "$root" "$data"
  chmod 0600 "$root/pwfile"
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres:postgres "$root"; fi

  log "initdb in $data"
  as_owner "$PGBIN/initdb" -D "$data" -U "$DBUSER" --pwfile="$root/pwfile" -A scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$root/initdb.log" 2>&1 || { cat "$root/initdb.log" >&2; exit 1; }
  rm -f "$root/pwfile"

  cat >>"$data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$root/socket'
max_connections = 400
shared_buffers = 256MB
CONF

  # A port that looks free can still be taken by another program's outgoing connection (it
  # may lie in the ephemeral range) or by a cluster starting beside this one: try the next.
  port=${FLAREWISP_PG_PORT:-55432}
  local started=""
  for _ in 1 2 3 4 5 6 7 8; do
    while ! port_free "$port"; do port=$((port + 1)); done
    log "starting on 127.0.0.1:$port"
    if as_owner "$PGBIN/pg_ctl" -D "$data" -l "$root/server.log" -o "-p $port" -w -t 60 start >/dev/null; then
      started=1
      break
    fi
    grep -q "could not bind\|could not create any TCP/IP sockets" "$root/server.log" || break
    port=$((port + 1 + RANDOM % 16))
  done
  [ -n "$started" ] || { cat "$root/server.log" >&2; exit 1; }

  PGPASSWORD=$password "$PGBIN/psql" -X -q -h 127.0.0.1 -p "$port" -U "$DBUSER" -d postgres \
    -c "CREATE DATABASE $DB" >&2

  umask 077
  cat >"$STATE" <<ST
ROOT='$root'
DATA='$data'
PORT='$port'
PASSWORD='$password'
ST
  log "ready"
  print_export
}

stop() {
  if [ ! -f "$STATE" ]; then
    log "not running"
    return
  fi
  # shellcheck disable=SC1090
  . "$STATE"
  if [ -d "$DATA" ]; then
    as_owner "$PGBIN/pg_ctl" -D "$DATA" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$ROOT" "$STATE"
  log "stopped"
}

restart() {
  running || { log "not running"; exit 1; }
  as_owner "$PGBIN/pg_ctl" -D "$DATA" -l "$ROOT/server.log" -m fast -w -t 60 restart >/dev/null \
    || { cat "$ROOT/server.log" >&2; exit 1; }
  log "restarted"
}

case "${1:-}" in
  start) start ;;
  restart) restart ;;
  stop) stop ;;
  *) echo "usage: $0 start|restart|stop" >&2; exit 2 ;;
esac
