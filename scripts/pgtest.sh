#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for tests and benchmarks, reachable only on
# a private unix socket.
#
#   pgtest.sh start DIR   start a fresh cluster, write its URI to DIR/uri
#   pgtest.sh stop DIR    stop it and remove DIR
#   pgtest.sh down DIR    stop the server, keeping its data and port
#   pgtest.sh up DIR      start it again after down
#
# The cluster's files and socket live in a private temporary folder named in
# DIR/base. As root, initdb and the server run as the postgres user.
set -euo pipefail

usage() { echo "usage: $0 start|stop|down|up DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
cmd=$1
dir=$2

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "pgtest: no PostgreSQL server binaries found (install the postgresql package)" >&2
  exit 1
fi

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

server_opts() {
  echo "-k $1 -p $2 -c listen_addresses= -c unix_socket_permissions=0700 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300"
}

stop_cluster() {
  local base
  [ -f "$dir/base" ] || return 0
  base=$(cat "$dir/base")
  if [ -d "$base/data" ]; then
    as_server "$bindir/pg_ctl" -D "$base/data" -m fast -w stop >/dev/null 2>&1 ||
      as_server "$bindir/pg_ctl" -D "$base/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$base" in
    */velt-pg.*) rm -rf "$base" ;;
  esac
}

start_server() {
  local base=$1 port=$2
  if ! as_server "$bindir/pg_ctl" -D "$base/data" -l "$base/data/server.log" -w -t 60 \
      -o "$(server_opts "$base" "$port")" start >/dev/null; then
    echo "pgtest: the server did not start:" >&2
    cat "$base/data/server.log" >&2 || true
    exit 1
  fi
}

case "$cmd" in
  start)
    # A previous run may have left its cluster behind.
    stop_cluster
    rm -rf "$dir"
    mkdir -p "$dir"
    base=$(mktemp -d -t velt-pg.XXXXXX)
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres "$base"
    fi
    chmod 700 "$base"
    echo "$base" >"$dir/base"
    as_server "$bindir/initdb" -D "$base/data" -U velt --auth=trust --no-sync -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    # The socket is private to the cluster, so any port number is free there;
    # pick one at random all the same, for readable logs of parallel runs.
    port=$(( 20000 + RANDOM % 30000 ))
    echo "$port" >"$dir/port"
    start_server "$base" "$port"
    if [ "$(id -u)" -eq 0 ]; then
      chmod 755 "$base"
    fi
    "$bindir/createdb" -h "$base" -p "$port" -U velt velt_test
    echo "postgresql:///velt_test?host=$base&port=$port&user=velt" >"$dir/uri"
    ;;
  stop)
    stop_cluster
    rm -rf "$dir"
    ;;
  down)
    base=$(cat "$dir/base")
    as_server "$bindir/pg_ctl" -D "$base/data" -m fast -w stop >/dev/null
    ;;
  up)
    base=$(cat "$dir/base")
    start_server "$base" "$(cat "$dir/port")"
    ;;
  *) usage ;;
esac
