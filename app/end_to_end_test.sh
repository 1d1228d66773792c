#!/usr/bin/env bash
# Starts the real program on a virtual display against the simulated controller,
# uploads the timers with Ctrl+U, quits with F3, answers the quit question with
# Enter, and checks the exit and the activity log that the run leaves.
# Usage: end_to_end_test.sh MIVRA CP290_SIM
set -euo pipefail
mivra=$1
sim=$2
work=$(mktemp -d /tmp/mivra-e2e-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- mivra.log:"; cat "$work/mivra.log" 2>/dev/null || true; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/virtual_display.sh"
start_virtual_display "$work" || fail "no virtual display"
pids+=("$display_pid")
export QT_QPA_PLATFORM=xcb

"$sim" --no-pacing --clock-set --link "$work/cp290" >/dev/null 2>"$work/sim.log" &
pids+=($!)
for _ in $(seq 50); do [ -e "$work/cp290" ] && break; sleep 0.1; done
printf '[mivra]\nBaseHouse=A\nBaseComm=%s\n' "$work/cp290" > "$work/mivra.ini"

cd "$work"
"$mivra" &
app=$!
pids+=($app)

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Mivra - untitled\.tmr$' | head -n1) || fail "no main window"
xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool windowfocus --sync "$wid"
xdotool key ctrl+u
for _ in $(seq 100); do grep -q 'Timers uploaded from CP290' mivra.log 2>/dev/null && break; sleep 0.1; done
grep -q 'Timers uploaded from CP290' mivra.log || fail "upload not reported"

xdotool windowfocus --sync "$wid"
xdotool key F3
# The upload is unsaved, so the program asks before it quits.
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Mivra$' | head -n1) || fail "no quit question"
xdotool windowfocus --sync "$box"
xdotool key Return

for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "still running after the quit question"
wait "$app" || fail "exit status $?"
# Quitting leaves the log as the run wrote it: the upload's line and nothing else.
[ "$(cat mivra.log)" = "Timers uploaded from CP290" ] || fail "the log after quitting is not the run's"
echo "end-to-end: 1 passed, 0 failed"
