#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`, clang) and runs each for a
# bounded time, starting from the small seed corpus in fuzz/corpus/<target>/.
# Prints, per target, the executions run and the crashes found; exits non-zero
# when any target crashed. The inputs it finds stay in build/fuzz/corpus/, the
# crashing ones in build/fuzz/artifacts/<target>/.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 40; six targets)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-40}
targets=(reply_decoding events_reply timer_file profile frame_parser bridge_messages)

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers -j"$(nproc)" >/dev/null

work=build/fuzz/run
mkdir -p "$work"
# A timer file is 3,584 bytes; give every target room beyond its largest input.
declare -A max_len=([timer_file]=8192)
results=()
failed=0
for t in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$t
  artifacts=build/fuzz/artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  rm -f "$artifacts"/*
  log=$work/$t.log
  status=0
  # Targets run in build/fuzz/run, so that anything a target leaves stays in the build.
  (cd "$work" && "../${t}_fuzz" -max_total_time="$seconds" -max_len="${max_len[$t]:-4096}" \
      -print_final_stats=1 -artifact_prefix="../artifacts/$t/" \
      "../corpus/$t" "../../../fuzz/corpus/$t") >"$log" 2>&1 || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n1)
  crashes=$(find "$artifacts" -type f | wc -l)
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  [ "$crashes" -eq 0 ] || failed=1
  results+=("$(printf '| %s_fuzz | %s | %s | %s |' "$t" "$seconds" "${runs:-?}" "$crashes")")
done

echo "| target | seconds | executions | crashes |"
echo "|---|---|---|---|"
printf '%s\n' "${results[@]}"
if [ "$failed" -ne 0 ]; then
  echo "crashes: see build/fuzz/run/<target>.log and build/fuzz/artifacts/<target>/"
  exit 1
fi
