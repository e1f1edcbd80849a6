#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly, starting from its committed
# corpus. New inputs go to a scratch folder, so the committed corpus changes only by hand.
# FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
targets=(dispatch_call url_pattern open_scope caller_address)

cmake --preset fuzz
cmake --build --preset fuzz -j2 --target "${targets[@]/#/fuzz_}"

artifacts="build/fuzz/artifacts"
mkdir -p "$artifacts"
for target in "${targets[@]}"; do
  scratch="$(mktemp -d)"
  echo "== fuzz_${target}: ${seconds} s"
  "build/fuzz/fuzz/fuzz_${target}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/${target}-" "$scratch" "fuzz/corpus/${target}"
  rm -rf "$scratch"
done
echo "Fuzzing found nothing in ${#targets[@]} targets."
