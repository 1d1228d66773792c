#!/usr/bin/env bash
# The window program in a desktop session, against a real session manager
# (test_session_manager: XSMP over ICE, with libSM) on a virtual display:
#  - a save of the session of each type (local, global, both) that does not
#    end it is answered at once, with nothing asked: the program runs on with
#    its window, log and unsaved events as they were, with nothing unsaved and
#    with events unsaved;
#  - a shutdown with events unsaved asks while the session manager waits:
#    Cancel refuses it (InteractDone with cancel, SaveYourselfDone failed) and
#    the program runs on; OK lets it go on, and the program ends with status 0
#    on Die, having asked once; an OK to a shutdown that is called off after
#    all (another program refused) leaves it running, and Exit asks again;
#  - with nothing unsaved a shutdown goes on without a question;
#  - a shutdown that comes while an upload holds the line waits for the upload
#    and then asks, and Cancel refuses it;
#  - the restart command the program registered starts it again, in its
#    folder, as the same client.
# Usage: desktop_session_test.sh MIVRA CP290_SIM TEST_SESSION_MANAGER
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

# The line paced at 600 baud and every event of the events reply 40 ms after
# the one before, so that an upload holds the line for over 7 s: long enough
# for a shutdown to arrive during it.
"$sim" --event-gap 40 --clock-set --link "$work/cp290" >/dev/null 2>"$work/sim.log" &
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
# The session manager's events after line $1, one per line, without what a
# client that ends or registers says.
events_after() {
  awk -v from="$1" 'n >= from; {n++}' "$work/sm.out" \
    | grep -v -e '^SESSION_MANAGER=' -e '^restart-' -e '^current-directory ' \
    | grep -v -x -e die -e gone -e closed || true
}
mark() { wc -l <"$work/sm.out"; }
# Finds the quit question and answers it with key $1.
answer_question() {
  local box
  box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Mivra$' | head -n1) || fail "no question"
  xdotool windowfocus --sync "$box"
  xdotool key "$1"
}
no_question() {
  ! xdotool search --onlyvisible --name '^Mivra$' >/dev/null 2>&1 || fail "a question is on screen: $*"
}
main_window() {
  timeout 20 xdotool search --sync --onlyvisible --name '^Mivra - untitled\.tmr$' | head -n1
}
uploaded_lines() { grep -c -x 'Timers uploaded from CP290' "$work/mivra.log" || true; }
# Uploads the controller's events, which leaves them unsaved, and waits for the report.
upload() {
  local before
  before=$(uploaded_lines)
  xdotool windowfocus --sync "$wid"
  xdotool key ctrl+u
  for _ in $(seq 200); do [ "$(uploaded_lines)" -gt "$before" ] && return 0; sleep 0.1; done
  fail "upload not reported"
}
running() { kill -0 "$app" 2>/dev/null; }
wait_ended() {
  for _ in $(seq 100); do running || break; sleep 0.1; done
  running && fail "still running: $*"
  wait "$app" || fail "exit status $? ($*)"
}

# Starts the program in the work folder ($2... its arguments); $1 is how many
# clients will have registered with the session manager once it has.
start_mivra() {
  local count=$1
  shift
  printf '[mivra]\nBaseHouse=A\nBaseComm=%s\n' "$work/cp290" > "$work/mivra.ini"
  rm -f "$work/mivra.log"
  (cd "$work" && exec "$@") &
  app=$!
  pids+=($app)
  wid=$(main_window) || fail "no main window"
  wait_event registered "$count"
  wait_event ready "$count"
}

# Asks for a save of each type without a shutdown; the program answers each at
# once, asks nothing and runs on with the log it had.
saves_change_nothing() {
  local log type got
  log=$(cat "$work/mivra.log")
  for type in local global both; do
    local at done
    at=$(mark)
    done=$(grep -c -x 'save-yourself-done success=1' "$work/sm.out" || true)
    echo "save $type" >&$sm_in
    wait_event "save-yourself-done success=1" $((done + 1))
    sleep 0.5
    got=$(events_after "$at")
    [ "$got" = $'save-yourself-sent\nsave-yourself-done success=1' ] \
      || fail "save $type ($1): the session manager saw"$'\n'"$got"
    running || fail "the program ended on a save $type ($1)"
    no_question "after a save $type ($1)"
    main_window >/dev/null || fail "the main window is gone after a save $type ($1)"
    [ "$(cat "$work/mivra.log")" = "$log" ] || fail "the log changed on a save $type ($1)"
  done
}

first=$(mark)
start_mivra 1 "$mivra"
# The restart command names this very program, and the folder it runs in.
client=$(events_after "$first" | sed -n 's/^client-id //p' | tail -n1)
restart=$(awk -v from="$first" 'n >= from; {n++}' "$work/sm.out" | sed -n 's/^restart-command //p' | tail -n1)
folder=$(awk -v from="$first" 'n >= from; {n++}' "$work/sm.out" | sed -n 's/^current-directory //p' | tail -n1)
[ "$restart" = "$mivra"$'\t-session\t'"$client" ] || fail "restart command \"$restart\" for client $client"
[ "$folder" = "$(realpath "$work")" ] || fail "current directory \"$folder\""
grep -q -x 'restart-style 0' "$work/sm.out" || fail "restart style is not restart-if-running"

saves_change_nothing "nothing unsaved"
upload
saves_change_nothing "events unsaved"

# Shutdown, and Cancel in the question: refused while the session manager waits.
# It is asked, so the saves left the events unsaved.
at=$(mark)
echo shutdown >&$sm_in
wait_event interact-request
answer_question Escape
wait_event shutdown-cancelled
got=$(events_after "$at")
want=$'save-yourself-sent\ninteract-request\ninteract-done cancel=1\nsave-yourself-done success=0\nshutdown-cancelled'
[ "$got" = "$want" ] || fail "refusal: the session manager saw"$'\n'"$got"
sleep 1
running || fail "the program ended after refusing the shutdown"
main_window >/dev/null || fail "the main window is gone"
[ "$(cat "$work/mivra.log")" = "Timers uploaded from CP290" ] || fail "the log changed"

# OK, but the shutdown is called off after all (another program refused it):
# the program runs on, and its next quit asks again.
at=$(mark)
echo "shutdown hold" >&$sm_in
wait_event interact-request 2
answer_question Return
wait_event all-answered
echo cancel >&$sm_in
wait_event shutdown-cancelled 2
got=$(events_after "$at")
want=$'save-yourself-sent\ninteract-request\ninteract-done cancel=0\nsave-yourself-done success=1\nall-answered\nshutdown-cancelled'
[ "$got" = "$want" ] || fail "agreement called off: the session manager saw"$'\n'"$got"
sleep 1
running || fail "the program ended on a shutdown that was called off"
xdotool windowfocus --sync "$wid"
xdotool key F3
answer_question Escape
sleep 1
running || fail "File > Exit did not ask after the shutdown was called off"

# Shutdown again, and OK: it goes on, and the program ends without asking twice.
at=$(mark)
echo shutdown >&$sm_in
wait_event interact-request 3
answer_question Return
wait_ended "after OK"
got=$(events_after "$at")
want=$'save-yourself-sent\ninteract-request\ninteract-done cancel=0\nsave-yourself-done success=1'
[ "$got" = "$want" ] || fail "agreement: the session manager saw"$'\n'"$got"
[ "$(cat "$work/mivra.log")" = "Timers uploaded from CP290" ] || fail "the log after quitting is not the run's"

# Nothing unsaved: the session ends the program without a question.
start_mivra 2 "$mivra"
at=$(mark)
echo shutdown >&$sm_in
wait_ended "after a shutdown with nothing unsaved"
got=$(events_after "$at")
[ "$got" = $'save-yourself-sent\nsave-yourself-done success=1' ] \
  || fail "nothing unsaved: the session manager saw"$'\n'"$got"

# A shutdown while an upload holds the line: the session manager waits for the
# upload's end, then the question comes, and Cancel refuses the shutdown.
start_mivra 3 "$mivra"
requests=$(grep -c 'frame request-events' "$work/sim.log" || true)
xdotool windowfocus --sync "$wid"
xdotool key ctrl+u
for _ in $(seq 100); do
  [ "$(grep -c 'frame request-events' "$work/sim.log" || true)" -gt "$requests" ] && break
  sleep 0.05
done
sleep 1
at=$(mark)
echo shutdown >&$sm_in
wait_event save-yourself-sent 4
[ "$(uploaded_lines)" = 0 ] || fail "the upload was over before the shutdown came"
wait_event interact-request 4
[ "$(uploaded_lines)" = 1 ] || fail "the question came before the upload was over"
answer_question Escape
wait_event shutdown-cancelled 3
got=$(events_after "$at")
want=$'save-yourself-sent\ninteract-request\ninteract-done cancel=1\nsave-yourself-done success=0\nshutdown-cancelled'
[ "$got" = "$want" ] || fail "refusal during an upload: the session manager saw"$'\n'"$got"
sleep 1
running || fail "the program ended after refusing the shutdown during an upload"
[ "$(cat "$work/mivra.log")" = "Timers uploaded from CP290" ] || fail "the upload's log is not whole"
# OK now ends it.
echo shutdown >&$sm_in
wait_event interact-request 5
answer_question Return
wait_ended "after OK to the shutdown after the upload"

# The restart command of the first run, as the session manager runs it: in its
# folder, with the session in the environment. It comes back as the same client.
at=$(mark)
IFS=$'\t' read -r -a command <<<"$restart"
(cd "$folder" && exec "${command[@]}") &
app=$!
pids+=($app)
wid=$(main_window) || fail "the restart command started no main window"
wait_event registered 4
got=$(events_after "$at" | grep -e '^previous-id ' -e '^client-id ')
[ "$got" = "previous-id $client"$'\n'"client-id $client" ] || fail "restarted as"$'\n'"$got"
running || fail "the restarted program ended"
echo shutdown >&$sm_in
wait_ended "the restarted program after a shutdown"
echo "desktop session: passed"
