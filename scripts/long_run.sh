#!/usr/bin/env bash
# The long run, by hand (too slow for CI): in one run of the program, upload,
# edit and save, then Query > Events QUERIES times, repeated CYCLES times, so
# that the log grows past 100,000 lines; the view must still reach its last
# line, every save must write the same schedule, and the program must quit
# cleanly. Under the sanitize preset (the default here) LeakSanitizer checks
# for leaks at exit. Prints the log's length, the time and the memory.
# Usage: scripts/long_run.sh [sanitize|default] [CYCLES] [QUERIES]   (defaults: sanitize 200 4)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-sanitize}
cycles=${2:-200}
queries=${3:-4}
bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)" --target mivra cp290-sim >/dev/null
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp
bash app/fault_scenarios/repeat_scenario.sh "build/$preset/app/mivra" "build/$preset/tools/cp290-sim" \
  "$cycles" "$queries"
