#!/usr/bin/env bash
# A throwaway PostgreSQL 15 server for the tests of the store on a server.
#
#   eval "$(scripts/pg_cluster.sh start)"     # sets KOVA_TEST_PG and KOVA_TEST_PG_DIR
#   build/test/kova_core_tests --gtest_filter='Pg*'
#   scripts/pg_cluster.sh stop "$KOVA_TEST_PG_DIR"
#
# The cluster lives in a new temporary folder: trust authentication on 127.0.0.1 only, no Unix
# socket, a free loopback port, UTF-8 whatever the machine's locale, fsync as PostgreSQL ships it.
# initdb refuses to run as root, so as root the server runs as the `postgres` user.
set -euo pipefail

PG_BIN=${KOVA_PG_BIN:-/usr/lib/postgresql/15/bin}
DB_USER=kova
DB_NAME=kova_test

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

start() {
  [[ -x $PG_BIN/initdb ]] || { echo "pg_cluster: $PG_BIN/initdb not found (apt-get install postgresql)" >&2; exit 1; }
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/kova-pg.XXXXXX")
  [[ $(id -u) -eq 0 ]] && chown postgres: "$dir"
  # A folder the owner can reach even when the temporary folder's parents are closed to it.
  chmod 0700 "$dir"
  as_owner "$PG_BIN/initdb" -D "$dir/data" -U "$DB_USER" --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
  as_owner tee "$dir/data/pg_hba.conf" >/dev/null <<'EOF'
host all all 127.0.0.1/32 trust
EOF
  # Another process may take a port between the test and the bind: try a few.
  local port tries=0
  while :; do
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    if as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories= -c max_connections=40" \
      >/dev/null 2>&1; then
      break
    fi
    tries=$((tries + 1))
    if ((tries >= 5)); then
      cat "$dir/server.log" >&2 || true
      rm -rf "$dir"
      echo "pg_cluster: the server did not start" >&2
      exit 1
    fi
  done
  as_owner "$PG_BIN/createdb" -h 127.0.0.1 -p "$port" -U "$DB_USER" "$DB_NAME"
  local conn="host=127.0.0.1 port=$port user=$DB_USER dbname=$DB_NAME"
  printf 'KOVA_TEST_PG=%q\nKOVA_TEST_PG_DIR=%q\nexport KOVA_TEST_PG KOVA_TEST_PG_DIR\n' "$conn" "$dir" | tee "$dir/env"
}

stop() {
  local dir=${1:-${KOVA_TEST_PG_DIR:-}}
  [[ -n $dir && -f $dir/env ]] || { echo "pg_cluster: stop needs the folder start printed" >&2; exit 1; }
  as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}

case ${1:-} in
  start) start ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: $0 start | stop [folder]" >&2; exit 2 ;;
esac
