#!/usr/bin/env bash
# A desktop session that ends while events are unsaved, against a real session
# manager (test_session_manager: XSMP over ICE, with libSM) on a virtual display.
# The program asks its question while the session manager waits for it:
#  - Cancel: the program refuses the shutdown (InteractDone with cancel, then
#    SaveYourselfDone failed), the session manager cancels it, and the program
#    runs on with its window, log and unsaved events as they were;
#  - OK: the shutdown goes on (no cancel, SaveYourselfDone succeeded) and the
#    program ends with status 0, having asked once.
# With nothing unsaved the shutdown goes on without a question.
# Usage: session_shutdown_test.sh MIVRA CP290_SIM TEST_SESSION_MANAGER
set -euo pipefail
mivra=$(realpath "$1")
sim=$(realpath "$2")
manager=$(realpath "$3")
work=$(mktemp -d /tmp/mivra-session-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  exec {sm_in}>&- 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- session manager:"; cat "$work/sm.out" 2>/dev/null || true
  echo "--- mivra.log:"; cat "$work/mivra.log" 2>/dev/null || true
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/virtual_display.sh"
start_virtual_display "$work" || fail "no virtual display"
pids+=("$display_pid")
export QT_QPA_PLATFORM=xcb

"$sim" --no-pacing --clock-set --link "$work/cp290" >/dev/null 2>"$work/sim.log" &
pids+=($!)
for _ in $(seq 50); do [ -e "$work/cp290" ] && break; sleep 0.1; done

# The session manager reads its commands from a pipe and writes its events to a file.
mkfifo "$work/sm.in"
"$manager" <"$work/sm.in" >"$work/sm.out" 2>"$work/sm.err" &
pids+=($!)
exec {sm_in}>"$work/sm.in"
for _ in $(seq 50); do grep -q '^SESSION_MANAGER=' "$work/sm.out" && break; sleep 0.1; done
grep -q '^SESSION_MANAGER=' "$work/sm.out" || fail "the session manager did not start: $(cat "$work/sm.err")"
export SESSION_MANAGER=$(sed -n 's/^SESSION_MANAGER=//p' "$work/sm.out")

# Waits until the session manager's output holds line $1 $2 times (default once).
wait_event() {
  for _ in $(seq 200); do
    [ "$(grep -c -x -- "$1" "$work/sm.out" || true)" -ge "${2:-1}" ] && return 0
    sleep 0.1
  done
  fail "the session manager never said \"$1\" (${2:-1} times)"
}
# The events of the session manager after line $1, one per line.
events_after() { awk -v from="$1" 'n >= from; {n++}' "$work/sm.out" | grep -v '^SESSION_MANAGER='; }
# Finds the quit question and answers it with key $1.
answer_question() {
  local box
  box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Mivra$' | head -n1) || fail "no question"
  xdotool windowfocus --sync "$box"
  xdotool key "$1"
}

start_mivra() {
  printf '[mivra]\nBaseHouse=A\nBaseComm=%s\n' "$work/cp290" > "$work/mivra.ini"
  rm -f "$work/mivra.log"
  (cd "$work" && exec "$mivra") &
  app=$!
  pids+=($app)
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Mivra - untitled\.tmr$' | head -n1) \
    || fail "no main window"
  wait_event registered "$1"
  wait_event ready "$1"
}

start_mivra 1
# The session manager is a real one to Qt: without it the program would not register.
xdotool windowfocus --sync "$wid"
xdotool key ctrl+u
for _ in $(seq 100); do grep -q 'Timers uploaded from CP290' "$work/mivra.log" 2>/dev/null && break; sleep 0.1; done
grep -q 'Timers uploaded from CP290' "$work/mivra.log" || fail "upload not reported"

# Shutdown, and Cancel in the question: refused while the session manager waits.
mark=$(wc -l <"$work/sm.out")
echo shutdown >&$sm_in
wait_event interact-request
answer_question Escape
wait_event shutdown-cancelled
got=$(events_after "$mark")
want=$'save-yourself-sent\ninteract-request\ninteract-done cancel=1\nsave-yourself-done success=0\nshutdown-cancelled'
[ "$got" = "$want" ] || fail "refusal: the session manager saw"$'\n'"$got"
sleep 1
kill -0 "$app" 2>/dev/null || fail "the program ended after refusing the shutdown"
xdotool search --onlyvisible --name '^Mivra - untitled\.tmr$' >/dev/null || fail "the main window is gone"
[ "$(cat "$work/mivra.log")" = "Timers uploaded from CP290" ] || fail "the log changed"

# Shutdown again, and OK: it goes on, and the program ends without asking twice.
mark=$(wc -l <"$work/sm.out")
echo shutdown >&$sm_in
wait_event interact-request 2
answer_question Return
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "still running after OK"
wait "$app" || fail "exit status $?"
got=$(events_after "$mark" | grep -v -x -e die -e gone -e closed)
want=$'save-yourself-sent\ninteract-request\ninteract-done cancel=0\nsave-yourself-done success=1'
[ "$got" = "$want" ] || fail "agreement: the session manager saw"$'\n'"$got"
[ "$(cat "$work/mivra.log")" = "Timers uploaded from CP290" ] || fail "the log after quitting is not the run's"

# Nothing unsaved: the session ends the program without a question.
start_mivra 2
mark=$(wc -l <"$work/sm.out")
echo shutdown >&$sm_in
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "still running after a shutdown with nothing unsaved"
wait "$app" || fail "exit status $?"
got=$(events_after "$mark" | grep -v -x -e die -e gone -e closed)
want=$'save-yourself-sent\ninteract-request\ninteract-done cancel=0\nsave-yourself-done success=1'
[ "$got" = "$want" ] || fail "nothing unsaved: the session manager saw"$'\n'"$got"
echo "session shutdown: 3 passed, 0 failed"
