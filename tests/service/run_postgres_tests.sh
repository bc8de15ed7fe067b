#!/usr/bin/env bash
# Runs the service tests once more against a throw-away PostgreSQL cluster: initdb in a
# temporary directory, a free loopback port, the unix socket beside the data; stopped after.
# Exit 77 (skipped) when PostgreSQL's server programs are not installed.
set -euo pipefail
tests=$1
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
  echo "PostgreSQL server programs not found; skipping"; exit 77
fi

work=$(mktemp -d /tmp/vantrel-pg.XXXXXX)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  # initdb refuses to run as root.
  chown postgres "$work"
  as_owner=(runuser -u postgres --)
fi
user=$("${as_owner[@]}" id -un)

cleanup() {
  "${as_owner[@]}" "$pgbin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

"${as_owner[@]}" "$pgbin/initdb" -D "$work/data" -A trust -U "$user" >"$work/initdb.log" 2>&1
# A loopback port nobody answers on, below the range the system hands out to outgoing
# connections: a port some test's connection holds answers nobody, yet cannot be bound ("Address
# already in use"). Should the start fail all the same, its log is shown and another port is tried.
lowest_local=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
[ "$lowest_local" -gt 12000 ] || lowest_local=32768
port=""
for attempt in 1 2 3 4 5; do
  port=""
  for _ in $(seq 1 50); do
    candidate=$((10000 + RANDOM % (lowest_local - 10000)))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
  done
  [ -n "$port" ] || { echo "no free port found"; exit 1; }
  if "${as_owner[@]}" "$pgbin/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $work -c fsync=off" start >/dev/null; then
    break
  fi
  echo "PostgreSQL did not start on port $port (attempt $attempt); its log:"
  tail -n 20 "$work/server.log" 2>/dev/null || true
  "${as_owner[@]}" "$pgbin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  [ "$attempt" -lt 5 ] || exit 1
  sleep 1
done

export VANTREL_TEST_POSTGRES_URL="postgresql://$user@127.0.0.1:$port/postgres"
"$tests" --gtest_filter='*Postgres*:*postgres*'
