#!/usr/bin/env bash
# Runs the real program on a virtual display against the simulated controller
# with one fault switched on, and checks that the program still answers, that
# its log says what happened and that no data was lost.
# Usage: fault_scenario.sh SCENARIO MIVRA CP290_SIM
scenario=$1
MIVRA=$(realpath "$2")
SIM=$(realpath "$3")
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
  keys ctrl+s
  sleep 0.5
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
    grep -q '^Event 9 Everyday 09:09 Normal On Level 0 House code C Unit 10$' "$work/mivra.log" ||
      fail "the events that arrived before the cut were not listed"
    [ "$(log_count '^Event 10 ')" -eq 0 ] || fail "an event was listed from a cut reply"
    ;;
  noise)
    line_fault '^Incomplete reply from CP290$' --noise 600
    ;;
  noise_long)
    # Noise long enough for a walk over all 128 events: no sync run, no reply.
    line_fault '^Bad reply from CP290$' --noise 1100
    ;;
  *)
    fail "unknown scenario $scenario"
    ;;
esac
echo "fault scenario $scenario: 1 passed, 0 failed"
