# Sourced by scripts/test after wine_session.sh: a PostgreSQL server of our own on 127.0.0.1 and a
# free port, in a fresh folder under the system's temporary folder, for the database tests. Its
# connection string goes to the tests in QW_TEST_PG (Wine passes the environment on); the server
# is stopped by its pid (postmaster.pid) when the sourcing script exits. When it cannot start,
# QW_TEST_PG stays unset and the PostgreSQL tests say so and skip.

pg_dir=""
pg_stop() {
  if [ -n "$pg_dir" ] && [ -f "$pg_dir/data/postmaster.pid" ]; then
    pg_pid=$(head -n 1 "$pg_dir/data/postmaster.pid")
    kill -INT "$pg_pid" >/dev/null 2>&1 || true
    for _ in $(seq 1 50); do kill -0 "$pg_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  if [ -n "$pg_dir" ]; then rm -rf "$pg_dir"; fi
}
trap 'pg_stop; cleanup' EXIT

pg_start() {
  local bin user port
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then echo "postgres: no server binaries found" >&2; return 1; fi
  pg_dir=$(mktemp -d /tmp/qwpg.XXXXXX)
  mkdir "$pg_dir/data"
  # The first free port from a random start.
  port=$((20000 + RANDOM % 20000))
  while (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  local run=()
  if [ "$(id -u)" = 0 ]; then
    chown -R postgres "$pg_dir"
    run=(runuser -u postgres --)
  fi
  "${run[@]}" "$bin/initdb" -D "$pg_dir/data" --auth=trust -U qwtest -E UTF8 --locale=C.UTF-8 \
    >"$pg_dir/initdb.log" 2>&1 || { echo "postgres: initdb failed (see $pg_dir/initdb.log)" >&2; return 1; }
  "${run[@]}" "$bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w \
    -o "-p $port -k $pg_dir -c listen_addresses=127.0.0.1" start >/dev/null 2>&1 \
    || { echo "postgres: the server did not start (see $pg_dir/server.log)" >&2; return 1; }
  export QW_TEST_PG="DRIVER={PostgreSQL ANSI};Server=127.0.0.1;Port=$port;Database=postgres;UID=qwtest"
  # A watchdog stops the server when this script is gone without its exit trap (killed outright).
  local owner=$$ dir=$pg_dir
  (
    trap '' HUP INT TERM
    while kill -0 "$owner" 2>/dev/null; do sleep 2; done
    if [ -f "$dir/data/postmaster.pid" ]; then kill -INT "$(head -n 1 "$dir/data/postmaster.pid")" 2>/dev/null; sleep 3; fi
    rm -rf "$dir"
  ) >/dev/null 2>&1 </dev/null &
}
pg_start || true
