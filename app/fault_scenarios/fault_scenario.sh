#!/usr/bin/env bash
# Runs the real program on a virtual display against the simulated controller
# with one fault switched on, and checks that the program still answers, that
# its log says what happened and that no data was lost.
# Usage: fault_scenario.sh SCENARIO MIVRA CP290_SIM [MIVRACTL]
set -euo pipefail
scenario=$1
MIVRA=$(realpath "$2")
SIM=$(realpath "$3")
CTL=${4:+$(realpath "$4")}
source "$(dirname "$0")/scenario_lib.sh"

# The schedule on disk (known.tmr) and a different one in the controller, so
# that an upload that took any part of a faulty reply would show in a save.
known=$work/known.tmr
make_timer_file "$known" 1 2 3 40 100
cp "$known" "$work/known.orig"
make_timer_file "$work/controller.tmr" 0 5 6 7 8 9 10 11 12 50 127

# The faulty upload must leave the schedule as File > Open read it: Save then
# writes back the very bytes that were read.
check_schedule_kept() {
  save_and_wait "$known"
  same_file "$known" "$work/known.orig"
}

# Open the known schedule, upload through the fault, list the events through
# it; the log must say EXPECTED for each, and the schedule must be kept.
line_fault() {  # EXPECTED SIM_OPTION...
  local expected=$1; shift
  start_sim --no-pacing --events "$work/controller.tmr" "$@"
  write_ini "$work/cp290"
  start_mivra
  wait_main_window
  open_timer_file "$known"
  keys ctrl+u
  wait_log "$expected" 1
  query_events
  wait_log "$expected" 2
  [ "$(log_count 'Timers uploaded from CP290')" -eq 0 ] || fail "a faulty reply was taken as an upload"
  check_responsive
  check_schedule_kept
  quit_with_f3 no
}

start_display
case $scenario in
  silent)
    line_fault '^No reply from CP290$' --silent
    ;;
  cut)
    # The events reply stops in the middle of event 10's bytes.
    line_fault '^Incomplete reply from CP290$' --cut 60
    # A reply that failed lists nothing, not even the events that came whole.
    ! grep -q '^Event ' "$work/mivra.log" ||
      fail "events of a reply that was cut were listed: $(grep '^Event ' "$work/mivra.log" | head -3)"
    [ "$(log_count '^Event 10 ')" -eq 0 ] || fail "an event was listed from a cut reply"
    ;;
  noise)
    # Noise long enough for a walk over all 128 events, but without the sync
    # run every reply starts with: no reply, so no schedule and no events.
    line_fault '^Bad reply from CP290$' --noise 1100
    ;;
  reports)
    # Key reports come every REPORTS seconds: between exchanges they wait in the
    # input queue, during one they follow the reply inside its read.
    start_sim --no-pacing --events "$work/controller.tmr" --reports "${REPORTS:-1.5}"
    write_ini "$work/cp290"
    start_mivra
    wait_main_window
    sleep 2
    upload_save_and_list_events
    [ "$(log_count '^Event ')" -eq 128 ] || fail "events listed more or less than once"
    ! grep -q 'reply from CP290' "$work/mivra.log" || fail "a report spoilt a reply"
    grep -q 'fault unsolicited report' "$work/sim.log" || fail "no report was sent"
    check_responsive
    quit_with_f3 no
    ;;
  reports_paced)
    # The line paced at 600 baud as on the hardware, a key report every 2 s:
    # one lands inside the events reply (3.5 s long). The upload is either the
    # controller's schedule exactly, or refused as a bad reply with the
    # schedule kept; never a schedule made of shifted bytes.
    start_sim --events "$work/controller.tmr" --reports 2
    write_ini "$work/cp290"
    start_mivra
    wait_main_window
    open_timer_file "$known"
    keys ctrl+u
    wait_for 30 grep -q -e '^Timers uploaded from CP290$' -e '^Bad reply from CP290$' "$work/mivra.log" ||
      fail "the upload said nothing"
    save_and_wait "$known"
    if grep -q '^Bad reply from CP290$' "$work/mivra.log"; then
      same_file "$known" "$work/known.orig"
      echo "a report landed inside the reply: refused, schedule kept"
    else
      same_file "$known" "$work/controller.tmr"
      echo "the reply came whole: uploaded exactly"
    fi
    quit_with_f3 no
    ;;
  hangup)
    # The line goes dead 100 bytes into the events reply; later commands try the
    # port again and say why it cannot be opened, until the controller is back.
    start_sim --no-pacing --events "$work/controller.tmr" --hangup-after 100
    write_ini "$work/cp290"
    start_mivra
    wait_main_window
    open_timer_file "$known"
    keys ctrl+u
    wait_log '^Incomplete reply from CP290$' 1
    wait_for 10 sim_gone || fail "the simulated controller did not hang up"
    keys ctrl+u
    wait_log "^Cannot open $work/cp290: No such file or directory\$" 1
    query_events
    wait_log "^Cannot open $work/cp290: No such file or directory\$" 2
    [ "$(log_count '^No reply from CP290$')" -eq 0 ] || fail "a port that is not there was taken for a silent controller"
    check_responsive
    check_schedule_kept
    start_sim --no-pacing --events "$work/controller.tmr"
    query_events
    wait_log '^Event 127 ' 1
    quit_with_f3 no
    ;;
  gone)
    # The port names a device that is not there (unplugged before start-up).
    # Start-up says nothing; each command that needs the port says why.
    write_ini "$work/no-such-device"
    start_mivra
    wait_main_window
    open_timer_file "$known"
    [ ! -s "$work/mivra.log" ] || fail "start-up wrote to the log: $(head -n1 "$work/mivra.log")"
    keys ctrl+u
    wait_log "^Cannot open $work/no-such-device: No such file or directory\$" 1
    query_events
    wait_log "^Cannot open $work/no-such-device: No such file or directory\$" 2
    check_responsive
    check_schedule_kept
    quit_with_f3 no
    ;;
  permission)
    # The controller's terminal may not be opened (mode 000); the folder may be
    # used. As root the program runs as nobody, and the folder becomes nobody's.
    start_sim --no-pacing
    write_ini "$work/cp290"
    run_unprivileged
    device_refused_to_program
    [ -z "$RUN_AS" ] || chown -R "$RUN_AS" "$work"
    start_mivra
    wait_main_window
    keys ctrl+u
    wait_log "^Cannot open $work/cp290: Permission denied\$" 1
    query_events
    wait_log "^Cannot open $work/cp290: Permission denied\$" 2
    check_responsive
    quit_with_f3 no
    ;;
  log_not_writable)
    # A folder where the log should be: the window shows the log from memory,
    # under the line that says it is not saved; all else works.
    mkdir "$work/mivra.log"
    start_sim --no-pacing --events "$work/controller.tmr"
    write_ini "$work/cp290"
    start_mivra
    wait_main_window
    wait_for 10 window_rows_above 1 || fail "the window shows no log"
    rows=$(window_rows)
    keys ctrl+u
    wait_for 10 grep -q 'frame request-events' "$work/sim.log" || fail "no upload was asked for"
    wait_for 10 window_rows_above "$rows" || fail "the upload's line never showed in the window"
    save_and_wait "$work/untitled.tmr"
    same_file "$work/untitled.tmr" "$work/controller.tmr"
    quit_with_f3 no
    [ -d "$work/mivra.log" ] && [ -z "$(ls -A "$work/mivra.log")" ] || fail "the log folder was touched"
    ;;
  read_only_folder)
    # A folder the program can only read: no profile, log or timer file can be
    # created. The profile message comes, and the program goes on; the window
    # shows, from memory, why the log and the profile are not saved (the port is
    # not reported until a command needs it), and what Save says.
    rm -f "$work"/*.tmr "$work"/*.orig
    run_unprivileged
    folder_read_only_for_program
    start_mivra
    wait_for 20 xdotool search --onlyvisible --name '^Info$' || fail "no \"Profile not created\" message"
    xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Info$' | head -n1)"
    xdotool key Return
    wait_main_window
    wait_for 10 window_rows_above 2 || fail "the window does not show why the log and profile are not saved"
    rows=$(window_rows)
    keys ctrl+s
    wait_for 10 window_rows_above "$rows" || fail "Save's line never showed in the window"
    quit_with_f3 no
    [ "$(ls -A "$work" | tr '\n' ' ')" = "display mivra.out " ] || fail "files were made in a read-only folder: $(ls -A "$work")"
    ;;
  read_only_folder_upload)
    # The same folder with a profile that names the controller: the upload
    # works, its save cannot, so quitting still asks before the schedule is lost.
    start_sim --no-pacing --events "$work/controller.tmr"
    chmod 666 "$(readlink -f "$work/cp290")"
    write_ini "$work/cp290"
    run_unprivileged
    folder_read_only_for_program
    before=$(ls -A "$work")
    start_mivra
    wait_main_window
    wait_for 10 window_rows_above 1 || fail "the window shows no log"
    rows=$(window_rows)
    keys ctrl+u
    wait_for 10 grep -q 'frame request-events' "$work/sim.log" || fail "no upload was asked for"
    wait_for 10 window_rows_above "$rows" || fail "the upload's line never showed in the window"
    keys ctrl+s
    quit_with_f3 yes
    [ "$(ls -A "$work")" = "$before" ] || fail "files were made in a read-only folder: $(ls -A "$work")"
    same_file "$work/known.tmr" "$work/known.orig"
    ;;
  dev_full)
    # Save As to a full disk: the log says so, quitting still asks; a later
    # Save As to a good file keeps the schedule.
    start_sim --no-pacing --events "$work/controller.tmr"
    write_ini "$work/cp290"
    start_mivra
    wait_main_window
    keys ctrl+u
    wait_log '^Timers uploaded from CP290$' 1
    save_timer_file_as /dev/full
    wait_log '^Timers not saved to /dev/full$' 1
    keys F3
    wait_for 10 question_box || fail "no quit question after a failed save"
    xdotool windowfocus --sync "$(question_box)"
    xdotool key Escape
    wait_for 10 bash -c '! xdotool search --onlyvisible --name "^Mivra\$" | grep -q .' || fail "question stayed"
    program_gone && fail "quit although Cancel was chosen"
    save_timer_file_as "$work/good.tmr"
    wait_for 10 cmp -s "$work/good.tmr" "$work/controller.tmr" || fail "the schedule was not saved after a full disk"
    check_responsive
    quit_with_f3 no
    ;;
  shared_port)
    # The window program, mivractl and mivractl monitor on one port at once:
    # every exchange holds the port's lock, so an upload of the window program
    # and two commands of mivractl during it all get their own replies whole;
    # the monitor takes none of them, and prints the direct command's report
    # once, handed on by mivractl when its reply was whole.
    start_sim --clock-set --events "$work/controller.tmr"
    write_ini "$work/cp290"
    "$CTL" --port "$work/cp290" monitor >"$work/monitor.out" 2>&1 &
    pids+=($!)
    start_mivra
    wait_main_window
    keys ctrl+u
    wait_for 5 grep -q 'frame request-events' "$work/sim.log" || fail "no upload was asked for"
    "$CTL" --port "$work/cp290" on A2 >"$work/on.out" 2>&1 & on=$!
    "$CTL" --port "$work/cp290" time >"$work/time.out" 2>&1 || fail "mivractl time: $(cat "$work/time.out")"
    wait "$on" || fail "mivractl on A2: $(cat "$work/on.out")"
    grep -q '^CP290 Control Unit time is 00:0[0-9] Monday$' "$work/time.out" || fail "time printed: $(cat "$work/time.out")"
    wait_log '^Timers uploaded from CP290$' 1 30
    ! grep -q 'reply from CP290' "$work/mivra.log" || fail "a reply was spoilt by another program"
    save_and_wait "$work/untitled.tmr"
    same_file "$work/untitled.tmr" "$work/controller.tmr"
    wait_for 5 grep -q ' House code A Unit 2 On$' "$work/monitor.out" ||
      fail "the monitor did not print the report of on A2: $(cat "$work/monitor.out")"
    [ "$(wc -l <"$work/monitor.out")" -eq 1 ] ||
      fail "the monitor printed more than the report of on A2: $(cat "$work/monitor.out")"

    # Another program holding the port past the wait: the log says so.
    flock "$work/cp290" sleep 8 & pids+=($!)
    sleep 0.3
    query_events
    wait_log '^Port busy$' 1 15
    check_responsive
    quit_with_f3 no
    ;;
  remote)
    # The controller on another machine: its line served on the network by
    # ser2net (on the loopback address here), and a local port made by socat
    # that the profile names. An upload and the events list come through whole.
    PATH=$PATH:/usr/sbin
    for tool in ser2net socat; do
      command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    start_sim --events "$work/controller.tmr"
    device=$(readlink -f "$work/cp290")
    for try in 1 2 3 4 5; do
      port=$(( 20000 + ($$ * 13 + try * 1009) % 40000 ))
      printf 'connection: &cp290\n  accepter: tcp,127.0.0.1,%s\n  connector: serialdev,%s,600n81,local\n' \
        "$port" "$device" >"$work/ser2net.yaml"
      ser2net -n -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.out" 2>&1 &
      s2n=$!
      if wait_for 2 socat -u /dev/null "tcp:127.0.0.1:$port" && kill -0 "$s2n" 2>/dev/null; then
        pids+=($s2n); break
      fi
      kill "$s2n" 2>/dev/null || true; s2n=""
    done
    [ -n "$s2n" ] || fail "ser2net did not listen: $(cat "$work/ser2net.out")"
    socat "pty,link=$work/remote,raw,echo=0" "tcp:127.0.0.1:$port" 2>"$work/socat.out" &
    pids+=($!)
    wait_for 5 test -e "$work/remote" || fail "socat made no port: $(cat "$work/socat.out")"
    write_ini "$work/remote"
    start_mivra
    wait_main_window
    upload_save_and_list_events
    ! grep -q -e 'reply from CP290' -e '^Cannot open' "$work/mivra.log" || fail "the remote line failed"
    check_responsive
    quit_with_f3 no
    ;;
  *)
    fail "unknown scenario $scenario"
    ;;
esac
echo "fault scenario $scenario: 1 passed, 0 failed"
