#!/usr/bin/env bash
# A controller on another machine: the simulated controller's line served on
# the network by ser2net (on the loopback address here), reached through a
# local pseudo-terminal that socat makes, and driven by mivractl through it.
# Usage: remote_controller_test.sh MIVRACTL CP290_SIM
set -euo pipefail
ctl=$1
sim=$2
for tool in ser2net socat; do
  command -v "$tool" >/dev/null 2>&1 || PATH="$PATH:/usr/sbin:/sbin"
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

dir=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Waits up to five seconds for a path to appear.
await() {
  local i=0
  while [ ! -e "$1" ]; do
    i=$((i + 1))
    if [ "$i" -gt 50 ]; then return 1; fi
    sleep 0.1
  done
}

"$sim" --link "$dir/unit" --clock-set --log "$dir/sim.log" >/dev/null 2>&1 &
pids+=("$!")
await "$dir/unit" || fail "cp290-sim did not start"
device=$(readlink -f "$dir/unit")

# The unit's line: 600 baud, 8 data bits, no parity, 1 stop bit, no modem lines.
started=""
for try in 1 2 3 4 5; do
  port=$(( 20000 + ($$ * 7 + try * 977) % 40000 ))
  cat >"$dir/ser2net.yaml" <<YAML
connection: &cp290
  accepter: tcp,127.0.0.1,$port
  connector: serialdev,$device,600n81,local
YAML
  ser2net -n -c "$dir/ser2net.yaml" -P "$dir/ser2net.pid" >"$dir/ser2net.out" 2>&1 &
  s2n=$!
  sleep 0.5
  if kill -0 "$s2n" 2>/dev/null && socat -u /dev/null "tcp:127.0.0.1:$port" 2>/dev/null; then
    pids+=("$s2n"); started=yes; break
  fi
  kill "$s2n" 2>/dev/null || true
  wait "$s2n" 2>/dev/null || true
done
[ -n "$started" ] || fail "ser2net did not listen: $(cat "$dir/ser2net.out")"

# As the README's user service runs it: socat started again a second after
# it ends (Restart=always, RestartSec=1), so a restart of ser2net, which ends
# socat's connection, brings the local link back by itself. Its address names
# the link in quotes, so that a folder with spaces or commas stays one name.
( while :; do
    socat "pty,link=\"$dir/cp290\",raw,echo=0" "tcp:127.0.0.1:$port" 2>>"$dir/socat.out" || true
    sleep 1
  done ) &
pids+=("$!")
await "$dir/cp290" || fail "socat made no pty: $(cat "$dir/socat.out")"

cd "$dir" || fail "no folder"
out=$("$ctl" --port "$dir/cp290" time) || fail "time exited $?"
[ "$out" = "CP290 Control Unit time is 00:00 Monday" ] || fail "time printed: $out"
"$ctl" --port "$dir/cp290" on B7 || fail "on exited $?"
grep -q "frame direct: .* 01 02 e0 00 02 e4" "$dir/sim.log" || fail "no on B7 frame: $(cat "$dir/sim.log")"
out=$("$ctl" --port "$dir/cp290" base-house) || fail "base-house exited $?"
[ "$out" = "CP290 Base Housecode = A" ] || fail "base-house printed: $out"

# A schedule there and back through the network.
printf 'Event 4 Sat,Sun 09:00 Normal Dim Level 5 House code C Unit 2\n' >week.txt
"$ctl" import week.txt week.tmr || fail "import"
out=$("$ctl" --port "$dir/cp290" download --replace week.tmr) || fail "download exited $?"
[ "$out" = "$(printf 'Event 4 downloaded\nTimers downloaded to CP290')" ] || fail "download printed: $out"
"$ctl" --port "$dir/cp290" upload back.tmr >/dev/null || fail "upload exited $?"
[ "$("$ctl" show back.tmr)" = "$("$ctl" show week.tmr)" ] || fail "upload gave: $("$ctl" show back.tmr)"
# ser2net started again (as an upgrade or a reboot of that machine does):
# the link comes back, and the next commands are answered.
kill "$s2n"
wait "$s2n" 2>/dev/null || true  # ended by the signal
ser2net -n -c "$dir/ser2net.yaml" -P "$dir/ser2net.pid" >>"$dir/ser2net.out" 2>&1 &
s2n=$!
pids+=("$s2n")
answered=""
i=0
while [ $i -lt 100 ]; do
  i=$((i + 1))
  if out=$("$ctl" --port "$dir/cp290" time 2>>"$dir/ctl.err"); then answered=yes; break; fi
  sleep 0.1
done
[ -n "$answered" ] || fail "no answer after ser2net started again: $(tail -3 "$dir/ctl.err")"
[ "$out" = "CP290 Control Unit time is 00:00 Monday" ] || [ "$out" = "CP290 Control Unit time is 00:01 Monday" ] ||
  fail "time after the restart printed: $out"
"$ctl" --port "$dir/cp290" on B7 || fail "on after the restart exited $?"
echo "remote controller: every command answered through ser2net and socat, also after ser2net started again"
