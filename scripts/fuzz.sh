#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one, starting from its committed corpus.
# New inputs go to a scratch folder, so the committed corpus changes only by hand.
#
#   FUZZ_SECONDS  time per target (default 20)
#   FUZZ_RUNS     stop a target after this many executions, if that comes first (default: no limit)
#   FUZZ_TIMEOUT  seconds one input may take before it counts as a hang (default 60: a niced run on a
#                 busy machine can be starved for seconds, and a real hang still shows)
#   arguments     the targets to run (default: all), e.g. `scripts/fuzz.sh open_scope`
#
# A long run: `FUZZ_SECONDS=3600 FUZZ_RUNS=10000000 nice -n 19 bash scripts/fuzz.sh`. Each target's
# log stays in build/fuzz/logs; the script ends with one line per target: its executions, its
# time and whether it found something (a crashing input lands in build/fuzz/artifacts).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
runs="${FUZZ_RUNS:--1}"
timeout="${FUZZ_TIMEOUT:-60}"
all_targets=(dispatch_call url_pattern open_scope windows_quoting asset_request caller_address image_decoding)
if [[ $# -gt 0 ]]; then targets=("$@"); else targets=("${all_targets[@]}"); fi

cmake --preset fuzz
cmake --build --preset fuzz -j2 --target "${targets[@]/#/fuzz_}"

artifacts="build/fuzz/artifacts"
logs="build/fuzz/logs"
mkdir -p "$artifacts" "$logs"

# libFuzzer's final statistics (-print_final_stats=1) and its closing "Done N runs in S second(s)".
final_stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -n 1; }
run_time() { sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$1" | tail -n 1; }

summary=()
failed=0
for target in "${targets[@]}"; do
  scratch="$(mktemp -d)"
  log="$logs/${target}.log"
  echo "== fuzz_${target}: up to ${seconds} s$([[ $runs -ge 0 ]] && echo ", ${runs} executions")"
  # The picture decoders run with tight limits, so that a decoding bomb is a finding: a picture
  # within the bounds needs 64 MiB of pixels and its file at most 16 MiB; one allocation above
  # 160 MiB, 640 MiB in all (sanitizers included) or 20 s for one file is a fault.
  limits=(-timeout="$timeout" -rss_limit_mb=2048)
  if [[ $target == image_decoding ]]; then
    limits=(-timeout="$((timeout < 20 ? timeout : 20))" -rss_limit_mb=640 -malloc_limit_mb=160 -max_len=1048576)
  fi
  status=0
  "build/fuzz/fuzz/fuzz_${target}" -max_total_time="$seconds" -runs="$runs" "${limits[@]}" \
    -print_final_stats=1 -artifact_prefix="$artifacts/${target}-" "$scratch" "fuzz/corpus/${target}" \
    >"$log" 2>&1 || status=$?
  rm -rf "$scratch"
  tail -n 12 "$log"
  executions="$(final_stat number_of_executed_units "$log")"
  time="$(run_time "$log")"
  if [[ $status -eq 0 ]]; then
    verdict="found nothing"
  else
    verdict="FOUND A FAULT (exit ${status}; see ${log} and ${artifacts}/${target}-*)"
    failed=$((failed + 1))
  fi
  summary+=("fuzz_${target}: ${executions:-?} executions in ${time:-?} s, ${verdict}")
done

echo
printf '%s\n' "${summary[@]}"
if [[ $failed -gt 0 ]]; then
  echo "Fuzzing found faults in ${failed} of ${#targets[@]} targets."
  exit 1
fi
echo "Fuzzing found nothing in ${#targets[@]} targets."
