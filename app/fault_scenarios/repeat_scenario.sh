#!/usr/bin/env bash
# An upload, an edit and a save, then Query > Events, repeated in one run of the
# real program against the simulated controller; then the view is scrolled to
# its end and the program quits with F3. Checks that every save writes the same
# schedule, that the view stays where the user left it while lines are added
# and reaches the last line when dragged to the end, that the program exits cleanly, and prints
# the log's length, the time and the program's memory.
# Usage: repeat_scenario.sh MIVRA CP290_SIM CYCLES [QUERIES_PER_CYCLE]
# CI runs a few cycles; scripts/long_run.sh runs enough for a log of 100,000
# lines (about 780 Query > Events of 128 lines), also under AddressSanitizer.
set -euo pipefail
MIVRA=$(realpath "$1")
SIM=$(realpath "$2")
cycles=$3
queries=${4:-1}
source "$(dirname "$0")/scenario_lib.sh"

make_timer_file "$work/controller.tmr" 0 5 6 7 8 9 10 11 12 50 127

# The program's resident memory (it runs in place of the shell that started it).
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$app/status"; }

# The view's rows without the scroll bar, as a picture.
shoot_view() {  # FILE
  local geometry width height
  geometry=$(xdotool getwindowgeometry "$main" | awk '/Geometry/ {print $2}')
  width=${geometry%x*}
  height=${geometry#*x}
  import -window root -crop "$((width - 20))x$((height - 19))+0+19" +repage "$1"
}

# Drags the scroll bar's slider to the end of its track (down) or to its start
# (up). The window sits at the screen's top left; the menu bar and each arrow
# of the scroll bar take about 19 and 13 pixels.
drag_slider() {  # down|up
  local geometry width height from to
  geometry=$(xdotool getwindowgeometry "$main" | awk '/Geometry/ {print $2}')
  width=${geometry%x*}
  height=${geometry#*x}
  if [ "$1" = down ]; then from=36; to=$((height - 1)); else from=$((height - 16)); to=20; fi
  set -- "$from" "$to"
  xdotool mousemove "$((width - 8))" "$1" mousedown 1
  sleep 0.2
  xdotool mousemove "$((width - 8))" 300
  sleep 0.1
  xdotool mousemove "$((width - 8))" "$2"
  sleep 0.2
  xdotool mouseup 1
  sleep 0.5
}

start_display
start_sim --no-pacing --events "$work/controller.tmr"
write_ini "$work/cp290"
started=$(date +%s.%N)
start_mivra
wait_main_window
rss_first=""
for cycle in $(seq "$cycles"); do
  keys ctrl+u
  wait_log '^Timers uploaded from CP290$' "$cycle" 30
  # The log's first line, alone in the view so far.
  [ "$cycle" -eq 1 ] && { sleep 0.5; shoot_view "$work/first-line.png"; }
  # Edit Timers: Clear empties event 0 (it opens showing it), then Quit. The
  # buttons are clicked: Clear at (164, 212) and Quit at (269, 212) from the
  # dialog's top left.
  keys ctrl+e
  wait_for 10 xdotool search --onlyvisible --name '^Edit Timers$' || fail "no Edit Timers dialog"
  edit=$(xdotool search --onlyvisible --name '^Edit Timers$' | head -n1)
  read -r ex ey < <(xdotool getwindowgeometry "$edit" | awk -F'[ ,]+' '/Position/ {print $3, $4}')
  xdotool mousemove "$((ex + 164))" "$((ey + 212))" click 1
  sleep 0.2
  xdotool mousemove "$((ex + 269))" "$((ey + 212))" click 1
  wait_for 10 bash -c '! xdotool search --onlyvisible --name "^Edit Timers\$" | grep -q .' || fail "Edit Timers stayed"
  save_and_wait "$work/untitled.tmr"
  if [ "$cycle" -eq 1 ]; then
    cp "$work/untitled.tmr" "$work/first-save.tmr"
    cmp -s "$work/first-save.tmr" "$work/controller.tmr" && fail "the edit did not reach the save"
    # Only event 0 differs from the upload: the edit's, and nothing else.
    cmp -s <(tail -c +29 "$work/first-save.tmr") <(tail -c +29 "$work/controller.tmr") ||
      fail "the save changed more than the edited event"
  else
    same_file "$work/untitled.tmr" "$work/first-save.tmr"
  fi
  for q in $(seq "$queries"); do
    query_events
    wait_log '^Event 127 ' $(( (cycle - 1) * queries + q )) 30
  done
  if [ "$cycle" -eq 1 ]; then
    # Appending never moved the view: its top row is still the log's first line
    # (the top 12 pixels: a row is about 14 high, and the next one starts below).
    shoot_view "$work/top.png"
    convert "$work/first-line.png" -crop x12+0+0 +repage "$work/first-row-then.png"
    convert "$work/top.png" -crop x12+0+0 +repage "$work/first-row-now.png"
    differing=$(compare -metric AE "$work/first-row-then.png" "$work/first-row-now.png" null: 2>&1 || true)
    [ "$differing" = 0 ] || fail "the view moved on its own ($differing pixels of its top row differ)"
    # Dragged to the end, the view shows the last line alone at the top.
    drag_slider down
    shoot_view "$work/end-first.png"
    # One row of text at the top, white below it.
    [ "$(convert "$work/end-first.png" -crop x18+0+0 +repage -format '%[fx:mean<1]' info:)" = 1 ] &&
      [ "$(convert "$work/end-first.png" -crop +0+20 +repage -format '%[fx:mean==1]' info:)" = 1 ] ||
      fail "the view at the end of the log is not its last line alone"
    drag_slider up
    rss_first=$(rss_kb)
  fi
done
rss_last=$(rss_kb)
lines=$(wc -l <"$work/mivra.log")
drag_slider down
shoot_view "$work/end-last.png"
differing=$(compare -metric AE "$work/end-first.png" "$work/end-last.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "the view at the end of $lines lines is not the last line alone ($differing pixels differ)"
check_responsive
quit_with_f3 no
finished=$(date +%s.%N)
if grep -q 'LeakSanitizer' "$work/mivra.out"; then fail "leaks reported"; fi
leak_note="no leak check (not an AddressSanitizer build)"
# grep -c reads all that nm writes: a search that stopped at its first match
# would cut nm off, and the pipe would fail.
if grep -q '__asan_init' "$MIVRA" 2>/dev/null || nm -D "$MIVRA" 2>/dev/null | grep -c __asan >/dev/null; then
  leak_note="LeakSanitizer: no leaks reported at exit"
fi
awk -v c="$cycles" -v q="$queries" -v l="$lines" -v s="$started" -v f="$finished" \
  'BEGIN { printf "cycles %s, queries per cycle %s, log lines %s, seconds %.0f\n", c, q, l, f - s }'
printf 'resident memory after cycle 1: %s kB, at the end: %s kB\n' "$rss_first" "$rss_last"
echo "$leak_note"
echo "repeat scenario: 1 passed, 0 failed"
