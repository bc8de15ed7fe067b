#!/usr/bin/env bash
# Installs what is missing, builds, starts a local vantrel-network and the app.
# Extra arguments go to the app (for example --script FILE or --documents DIR).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target vantrel vantrel-network
bin=build/dev/bin

data_dir=${VANTREL_RUN_DIR:-$PWD/build/run}
mkdir -p "$data_dir"
port=${VANTREL_NETWORK_PORT:-8765}
service_pid=""
"$bin/vantrel-network" serve --listen "127.0.0.1:$port" --db "$data_dir/network.db" \
  --access-log >"$data_dir/network.log" 2>&1 &
service_pid=$!
trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null' EXIT

app=("$bin/vantrel" --api "http://127.0.0.1:$port/api/" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1024x768x24" "${app[@]}"
else
  "${app[@]}"
fi
