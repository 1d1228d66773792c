#!/usr/bin/env bash
# Installs what the program needs, builds it, and starts it against the
# simulated controller in the working folder try/, whose mivra.ini names the
# simulator's terminal. Set MIVRA_PORT to a real port (COM1, /dev/ttyUSB0, ...)
# to use a controller that is attached instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target mivra cp290-sim

work="$root/try"
mkdir -p "$work"
cd "$work"
port="${MIVRA_PORT:-}"
sim_pid=""
if [ -z "$port" ]; then
  port="$work/cp290"
  "$root/build/release/tools/cp290-sim" --link "$port" --log "$work/cp290-sim.log" > "$work/cp290-sim.out" &
  sim_pid=$!
  trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done
  echo "Simulated CP290 on $(head -n1 "$work/cp290-sim.out" | sed 's/^cp290-sim: //'), linked as $port"
fi

# Point the settings at the port, keeping whatever else the profile holds. The
# port's name reaches awk as data, so any character in it is kept as it is.
if [ -f mivra.ini ] && grep -q '^\[mivra\]' mivra.ini; then
  PORT="$port" awk '
    /^BaseComm=/ { next }
    { print }
    /^\[mivra\]/ && !added { print "BaseComm=" ENVIRON["PORT"]; added = 1 }
  ' mivra.ini > mivra.ini.run
  mv mivra.ini.run mivra.ini
else
  printf '[mivra]\nBaseHouse=A\nBaseComm=%s\n' "$port" >> mivra.ini
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display to show the window on. Run this from a desktop session,"
  echo "or over 'ssh -X', or under a virtual display: xvfb-run -a bash scripts/run.sh"
  exit 1
fi
echo "Starting Mivra in $work (activity log: $work/mivra.log)"
"$root/build/release/app/mivra"
