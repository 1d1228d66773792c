# Shared steps of the fault scenarios: a virtual display, the simulated
# controller, the real program, keys and menu commands sent the way a person
# would, and checks on the log and the files. Sourced by the scenario scripts.
# Needs MIVRA and SIM (paths to the program and the simulated controller).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual_display.sh"

work=$(mktemp -d /tmp/mivra-fault-XXXXXX)
chmod 755 "$work"
pids=()
app=""
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  chmod u+w "$work" 2>/dev/null || true  # a scenario may have made it read-only
  if [ -z "${KEEP_WORK:-}" ]; then rm -rf "$work"; else echo "kept $work"; fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- mivra.log (last lines):"; tail -n 20 "$work/mivra.log" 2>/dev/null || true
  echo "--- program output:"; tail -n 20 "$work/mivra.out" 2>/dev/null || true
  echo "--- simulator log (last lines):"; tail -n 20 "$work/sim.log" 2>/dev/null || true
  exit 1
}

# Ends a scenario that cannot run for this user, saying why; ctest counts the
# exit status 77 as skipped.
skip() {
  echo "SKIP: $*"
  exit 77
}

# Waits up to SECONDS (tenths allowed: 2.5) for a command to succeed.
wait_for() {
  local seconds=$1; shift
  local whole=${seconds%%.*} tenths=0
  [[ $seconds != *.* ]] || tenths=${seconds#*.}
  local tries=$((10#${whole:-0} * 10 + 10#${tenths:0:1}))
  for _ in $(seq "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  "$@" >/dev/null 2>&1
}

start_display() {
  start_virtual_display "$work" || fail "no virtual display"
  pids+=("$display_pid")
  export QT_QPA_PLATFORM=xcb
}

# Starts the simulated controller on "$work/cp290" with the options given.
start_sim() {
  "$SIM" --link "$work/cp290" "$@" >/dev/null 2>"$work/sim.log" &
  pids+=($!)
  sim_pid=$!
  wait_for 5 test -e "$work/cp290" || fail "simulated controller did not start"
}

# The profile, and a copy to show at the end that the settings were kept.
write_ini() {  # PORT
  printf '[mivra]\nBaseHouse=A\nBaseComm=%s\n' "$1" >"$work/mivra.ini"
  cp "$work/mivra.ini" "$work/mivra.ini.orig"
}

# Sets the caller's array runner to the prefix that runs a command as the
# user RUN_AS names (empty when it is unset: the scenario's own user).
set_runner() {
  runner=()
  [ -z "${RUN_AS:-}" ] || runner=(setpriv --reuid="$(id -u "$RUN_AS")" --regid="$(id -g "$RUN_AS")" --clear-groups)
}

# Runs a command as the program will run.
as_program_user() {
  local runner
  set_runner
  "${runner[@]}" "$@"
}

# Starts the program in the working folder, as the user given by RUN_AS if set.
start_mivra() {
  local runner
  set_runner
  (cd "$work" && exec "${runner[@]}" "$MIVRA" >"$work/mivra.out" 2>&1) &
  app=$!
  pids+=($app)
}

# For scenarios where the file system must refuse the program something. Root
# is refused nothing, so as root the program runs as nobody (RUN_AS), which must
# be able to reach it; any other user runs it as itself and loses the right by
# a file's mode. Skips, saying why, when neither can be arranged.
run_unprivileged() {
  RUN_AS=""
  [ "$(id -u)" -eq 0 ] || return 0
  command -v setpriv >/dev/null || skip "root is refused nothing, and setpriv is missing to run as nobody"
  id -u nobody >/dev/null 2>&1 || skip "root is refused nothing, and there is no user nobody"
  RUN_AS=nobody
  as_program_user test -x "$MIVRA" || skip "root is refused nothing, and nobody cannot reach $MIVRA"
}

# The program may read the working folder but create nothing in it. Its
# output file is made beforehand. Root's own folder (mode 755) already refuses nobody.
folder_read_only_for_program() {
  : >"$work/mivra.out"
  [ -n "${RUN_AS:-}" ] || chmod 555 "$work"
  ! as_program_user test -w "$work" || skip "this user may write into a folder of mode 555"
}

# The program may not open the controller's terminal.
device_refused_to_program() {
  local device
  device=$(readlink -f "$work/cp290")
  chmod 000 "$device"
  ! as_program_user test -r "$device" || skip "this user may open a terminal of mode 000"
}

main_window() { xdotool search --onlyvisible --name '^Mivra - ' | head -n1; }

sim_gone() { ! kill -0 "$sim_pid" 2>/dev/null; }
program_gone() { ! kill -0 "$app" 2>/dev/null; }
main_window_or_exit() { main_window || program_gone; }

wait_main_window() {
  wait_for 20 main_window_or_exit
  main_window >/dev/null || fail "no main window"
  main=$(main_window)
}

# Sends keys to the main window, as typed with it focused.
keys() {
  xdotool windowfocus --sync "$main"
  xdotool key --delay 60 "$@"
}

# Menus without accelerators are reached as a person does without a mouse:
# Alt to the menu bar, then the arrows.
menu() {  # arrow keys after Alt, ending with Return
  keys alt
  sleep 0.3
  xdotool key --delay 120 "$@"
}
query_events() { menu Right Right Down Down Return; }
query_profile() { menu Right Right Down Down Down Right Down Return; }
file_save_as() { menu Down Down Down Return; }

# Rows of text that the main window shows, its menu bar's included: bands of
# dark pixels in a screenshot, left of the scroll bar. For a log that only the
# window shows; the file is the place to check what the lines say.
window_rows() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window "$main" png:- |
    convert - -crop "$((WIDTH - 30))x${HEIGHT}+0+0" +repage -colorspace gray -threshold 50% -negate \
      -scale "1x${HEIGHT}!" -threshold 0 -depth 8 txt:- |
    awk 'NR > 1 { on = ($NF == "gray(255)"); if (on && !prev) n++; prev = on } END { print n + 0 }'
}
window_rows_above() { [ "$(window_rows)" -gt "$1" ]; }

log_count() { grep -c -- "$1" "$work/mivra.log" 2>/dev/null || true; }
has_at_least() { [ "$(log_count "$1")" -ge "$2" ]; }

# Waits until the log holds TEXT at least COUNT times.
wait_log() {  # TEXT COUNT [SECONDS]
  wait_for "${3:-20}" has_at_least "$1" "$2" || fail "log never said \"$1\" ($2 times)"
}

# The program answers: the profile report, which needs no controller, comes.
check_responsive() {
  local before
  before=$(log_count '^Profile Base House Code = ')
  query_profile
  wait_log '^Profile Base House Code = ' $((before + 1)) 10
}

# The file dialog of Open and Save As, answered by typing a path into it.
answer_file_dialog() {  # PATH
  wait_for 10 xdotool search --onlyvisible --name '^Mivra FIle Dialog$' || fail "no file dialog"
  local dialog
  dialog=$(xdotool search --onlyvisible --name '^Mivra FIle Dialog$' | head -n1)
  xdotool windowfocus --sync "$dialog"
  sleep 0.2
  xdotool type --delay 10 "$1"
  xdotool key Return
  wait_for 10 xdotool search --onlyvisible --name "^Mivra - $1\$" || fail "title never named $1"
}

open_timer_file() { keys ctrl+o; answer_file_dialog "$1"; }
save_timer_file_as() { file_save_as; answer_file_dialog "$1"; }

# The quit question's box, titled like the program.
question_box() { xdotool search --onlyvisible --name '^Mivra$' | head -n1; }

# F3, then the answer to the quit question when one is expected ("" for none).
quit_with_f3() {  # expect_question(yes|no)
  keys F3
  if [ "$1" = yes ]; then
    wait_for 10 question_box || fail "no quit question"
    xdotool windowfocus --sync "$(question_box)"
    xdotool key Return
  fi
  wait_for 15 bash -c "! kill -0 $app 2>/dev/null" || fail "still running after F3"
  local status=0
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status"
  [ ! -e "$work/mivra.ini.orig" ] || same_file "$work/mivra.ini" "$work/mivra.ini.orig"
}

# A timer file of 128 records as an upload leaves the table: set events in
# the given slots (event N: hour N mod 24, minute N, unit N mod 16 + 1, house C,
# on), the others empty with their own number in the address byte.
make_timer_file() {  # PATH SLOT...
  local path=$1 n unit low high sum address_high b
  shift
  local -A set=()
  for n in "$@"; do set[$n]=1; done
  local record=()
  escapes=""
  for n in $(seq 0 127); do
    if [ -n "${set[$n]:-}" ]; then
      unit=$((n % 16 + 1))
      if [ "$unit" -le 8 ]; then low=$((0x80 >> (unit - 1))); high=0; else low=0; high=$((0x80 >> (unit - 9))); fi
      address_high=$(( n > 95 ? 3 : n > 63 ? 2 : n > 31 ? 1 : 0 ))
      local event=(0x08 0x7F $((n % 24)) $((n % 60)) "$low" "$high" 0x20 0x02)
      sum=0
      for b in "${event[@]}"; do sum=$(( (sum + b) & 0xFF )); done
      record=(3 $(( (n * 8) & 0xFF )) "$address_high" "${event[@]}" "$sum")
    else
      record=(0 "$n" 0 0 0 0 0 0 0 0 0 0)
    fi
    for b in 255 255 255 255 255 255 255 255 255 255 255 255 255 255 255 255 "${record[@]}"; do
      add_byte "$b"
    done
  done
  printf "$escapes" >"$path"
}

# Adds one byte, as a printf escape, to the bytes being gathered in $escapes.
add_byte() {
  local octal
  printf -v octal '%03o' "$1"
  escapes+="\\$octal"
}

# Whether FILE was written since its time was set back to the epoch; read
# anew at every call.
written_since_epoch() { [ "$(stat -c %Y "$1")" != 0 ]; }

# Ctrl+S, waiting until the save has rewritten FILE (its time is set back first).
save_and_wait() {  # FILE
  touch -d @0 "$1"
  keys ctrl+s
  wait_for 10 written_since_epoch "$1" || fail "Save did not write $1"
}

same_file() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }

# Uploads the controller's schedule, saves it over untitled.tmr, checks it is
# the controller's byte for byte, then lists the events until event 127 shows.
upload_save_and_list_events() {
  keys ctrl+u
  wait_log '^Timers uploaded from CP290$' 1 30
  save_and_wait "$work/untitled.tmr"
  same_file "$work/untitled.tmr" "$work/controller.tmr"
  query_events
  wait_log '^Event 127 ' 1 30
}
