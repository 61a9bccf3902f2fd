#!/usr/bin/env bash
# A throw-away PostgreSQL 15 + PostGIS server for the library's tests.
#   scripts/pg-cluster.sh start DIR   makes a cluster in DIR (which must not
#                                     exist), starts it on a free port of
#                                     127.0.0.1 and prints its URL
#   scripts/pg-cluster.sh stop DIR    stops it and removes DIR
# The server refuses to run as root: as root the cluster belongs to the
# unprivileged user `nobody`. It listens on the loopback address only,
# trusts local connections (nothing else can reach it) and keeps its data
# in DIR alone. Starting waits for the server to answer (pg_isready) up to
# a deadline, never a fixed time.
set -euo pipefail
bin=${VANTREL_PG_BIN:-/usr/lib/postgresql/15/bin}
cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  [ ! -e "$dir" ] || { echo "pg-cluster: $dir exists" >&2; exit 1; }
  mkdir -p "$dir"
  [ "$(id -u)" -ne 0 ] || chown nobody "$dir"
  as_owner "$bin/initdb" -D "$dir/data" -U vantrel --auth=trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  # A port nothing listens on, tried in turn; the server is the judge.
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM % 20000)))
    if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
         -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='$dir' -c fsync=off" \
         start >/dev/null 2>&1; then
      deadline=$((SECONDS + 60))
      until "$bin/pg_isready" -q -h 127.0.0.1 -p "$port"; do
        if ((SECONDS > deadline)); then
          echo "pg-cluster: the server did not answer within 60 s" >&2
          cat "$dir/server.log" >&2
          exit 1
        fi
        sleep 0.2
      done
      url="postgresql://vantrel@127.0.0.1:$port/postgres"
      echo "$url" >"$dir/url"
      echo "$url"
      exit 0
    fi
  done
  echo "pg-cluster: the server would not start" >&2
  cat "$dir/server.log" >&2 || true
  exit 1
  ;;
stop)
  if [ -d "$dir/data" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
