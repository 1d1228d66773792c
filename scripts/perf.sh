#!/usr/bin/env bash
# Prints, in one run, the figures that matter for Mivra's speed and size, each
# beside the floor it is measured against and their ratio, as Markdown tables
# for the README's Performance section:
#  - each exchange, and a download of a full table of 128 events, against the
#    line's own time for it: frame and reply bytes at 60 a second both ways,
#    plus the powerline time of a direct command (bench/exchange_bench);
#  - mivractl on A1 from its start to its exit against the same line time for
#    that direct command, and the same while another mivractl downloads 128
#    events, against that line time plus one event's exchange (bench/mivractl_bench);
#  - mivra-mqtt: an MQTT ON to the last byte of its frame on the line against
#    the frame's line time, the broker's round trip apart, and a report's last
#    byte to its state on the broker (bench/mqtt_bench);
#  - download --replace and sun-update sending only what changed, against the
#    line's time for the look at the table and the frames sent
#    (bench/download_changes_bench);
#  - a report handed on to the listeners against its own 12 bytes on the line,
#    with none, one, four, and four beside one stopped or killed (bench/relay_bench);
#  - one paint of the log view at 1,000 to 1,000,000 lines, at the end of the
#    log against the same paint at its top (drawing one page without reading
#    the rest of the file; bench/paint_bench);
#  - the program's start to its first painted window and its peak memory,
#    against a bare Qt Widgets window with the same menus started the same way
#    (bench/bare_window_floor, timed by bench/window_start_probe on Xvfb);
#  - the time from the window being grown while a command waits on the line to
#    its being painted at the new size (bench/grow_paint_bench on Xvfb).
# Usage: scripts/perf.sh [--short] [STARTS]
#   STARTS: start-ups per program, default 11; the figures are medians.
#   --short: one start and one pass of each figure, the 128-event download and
#   the largest logs left out (a couple of minutes): CI runs it so that the
#   script cannot break unseen; its figures are not the tables' figures.
set -euo pipefail
cd "$(dirname "$0")/.."
short=no
if [ "${1:-}" = "--short" ]; then
  short=yes
  shift
fi
starts=${1:-11}
runs=7
changes_runs=3
exchange_args=()
paint_args=()
if [ "$short" = yes ]; then
  starts=1 runs=1 changes_runs=1
  exchange_args=(--short)
  paint_args=(--benchmark_filter='BM_PaintLog/1000/|BM_PaintLog/10000/')
fi

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target exchange_bench mivractl_bench \
  download_changes_bench mivractl mqtt_bench mivra-mqtt paint_bench mivra cp290-sim \
  bare_window_floor window_start_probe grow_paint_bench relay_bench >/dev/null
bin=$PWD/build/default
work=$(mktemp -d /tmp/mivra-perf-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores, build/default (debug build)."
echo
echo "### Exchanges against the line's own time"
echo
echo "| exchange | measured s | line s | ratio |"
echo "|---|---|---|---|"
MIVRA_SIM="$bin/tools/cp290-sim" "$bin/bench/exchange_bench" "${exchange_args[@]}" | awk 'NR > 1 {
  n = NF; while ($n !~ /^[0-9.]+$/) n--;  # a note may follow the ratio
  name = $1; for (i = 2; i <= n - 3; i++) name = name " " $i;
  note = ""; for (i = n + 1; i <= NF; i++) note = note " " $i;
  printf "| %s | %s | %s | %s%s |\n", name, $(n - 2), $(n - 1), $n, note }'

echo
echo "### The command-line program against the line's own time"
echo
echo "| command | measured s (median of $runs) | line s | ratio |"
echo "|---|---|---|---|"
MIVRA_SIM="$bin/tools/cp290-sim" "$bin/bench/mivractl_bench" "$bin/ctl/mivractl" "$runs" | awk 'NR > 1 {
  name = $1; for (i = 2; i <= NF - 3; i++) name = name " " $i;
  printf "| %s | %s | %s | %s |\n", name, $(NF - 2), $(NF - 1), $NF }'

echo
echo "### The MQTT bridge against the line's own time"
echo
echo "| measure | measured s (median of $runs) | line s | ratio |"
echo "|---|---|---|---|"
MIVRA_SIM="$bin/tools/cp290-sim" "$bin/bench/mqtt_bench" "$bin/mqtt/mivra-mqtt" "$runs" | awk 'NR > 1 {
  printf "| %s | %s | %s | %s |\n", $1, $2, $3, $4 }'
echo
echo "### Sending only what changed, against the line's time for that work"
echo
echo "| command | measured s (median of $changes_runs) | line s | ratio |"
echo "|---|---|---|---|"
MIVRA_SIM="$bin/tools/cp290-sim" "$bin/bench/download_changes_bench" "$bin/ctl/mivractl" "$changes_runs" | awk 'NR > 1 {
  name = $1; for (i = 2; i <= NF - 3; i++) name = name " " $i;
  printf "| %s | %s | %s | %s |\n", name, $(NF - 2), $(NF - 1), $NF }'

echo
echo "### A report handed on to the listeners, against its own line time"
echo
echo "| listeners | measured s (median of 51) | line s | ratio |"
echo "|---|---|---|---|"
MIVRA_SIM="$bin/tools/cp290-sim" "$bin/bench/relay_bench" 51 2>/dev/null | awk -F'\t' 'NR > 1 {
  printf "| %s | %s | %s | %s |\n", $1, $2, $3, $4 }'

echo
echo "### One paint of the log view (800 x 600), at the end of the log against at its top"
echo
echo "| lines in the log | view at the top ms | view at the end ms | ratio |"
echo "|---|---|---|---|"
(cd "$work" && QT_QPA_PLATFORM=offscreen "$bin/bench/paint_bench" --benchmark_format=csv "${paint_args[@]}" 2>/dev/null) |
  awk -F, '/^"BM_PaintLog\// {
    split($1, a, "/"); lines = a[2]; ms = $4 + 0;
    if (a[3] + 0 == 0) top[lines] = ms; else end[lines] = ms }
  END { for (l in top) print l, top[l], end[l] }' | sort -n |
  awk 'function commas(n,   s) { s = n ""; while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s); return s }
    { printf "| %s | %.1f | %.1f | %.1f |\n", commas($1), $2, $3, $3 / $2 }'

# Start-up: both programs on one virtual display, started alternately.
source scripts/virtual_display.sh
start_virtual_display "$work" || { echo "no virtual display" >&2; exit 1; }
pids+=("$display_pid")
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$bin/tools/cp290-sim" --no-pacing --link "$work/cp290" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$work/cp290" ] && break; sleep 0.1; done
mkdir "$work/mivra"
printf '[mivra]\nBaseHouse=A\nBaseComm=%s\n' "$work/cp290" >"$work/mivra/mivra.ini"
: >"$work/mivra.txt"
: >"$work/floor.txt"
for _ in $(seq "$starts"); do
  (cd "$work/mivra" && "$bin/bench/window_start_probe" "Mivra - " "$bin/app/mivra" 2>/dev/null) >>"$work/mivra.txt"
  "$bin/bench/window_start_probe" "Bare Qt window" "$bin/bench/bare_window_floor" 2>/dev/null >>"$work/floor.txt"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk -v c="$2" '{ print $c }' "$1" | median; }
m_map=$(column_median "$work/mivra.txt" 1); m_paint=$(column_median "$work/mivra.txt" 2); m_rss=$(column_median "$work/mivra.txt" 3)
f_map=$(column_median "$work/floor.txt" 1); f_paint=$(column_median "$work/floor.txt" 2); f_rss=$(column_median "$work/floor.txt" 3)
echo
echo "### Start to the first painted window, and peak memory (median of $starts starts each, Xvfb)"
echo
echo "| | window mapped ms | first paint ms | peak memory MB |"
echo "|---|---|---|---|"
awk -v mm="$m_map" -v mp="$m_paint" -v mr="$m_rss" -v fm="$f_map" -v fp="$f_paint" -v fr="$f_rss" 'BEGIN {
  printf "| Mivra | %.1f | %.1f | %.1f |\n", mm, mp, mr / 1024
  printf "| bare Qt window with menus (floor) | %.1f | %.1f | %.1f |\n", fm, fp, fr / 1024
  printf "| ratio | %.2f | %.2f | %.2f |\n", mm / fm, mp / fp, mr / fr }'

# The grow is the desktop's (a second X connection); the command calls the
# link's wait hook at least every 20 ms, as the link does while it reads.
read -r _ grows _ g_median _ g_p90 _ g_max < <("$bin/bench/grow_paint_bench" 2>/dev/null)
echo
echo "### Window grown while a command waits on the line, to its paint at the new size ($grows grows, Xvfb)"
echo
echo "| median ms | 90th percentile ms | max ms | goal: median at most ms |"
echo "|---|---|---|---|"
echo "| $g_median | $g_p90 | $g_max | 50 |"
