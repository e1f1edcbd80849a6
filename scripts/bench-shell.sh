#!/usr/bin/env bash
# Measures the program against the bare engine under Xvfb: start-up, memory, idle processor time
# and the greet round trip (see bench/README.md). Extra arguments go to bench/shell/bench_shell.py,
# e.g. --runs 3 --idle 10.
set -euo pipefail
cd "$(dirname "$0")/.."

# The program as the end-to-end tests build it: pointed at the loopback station, which the
# benchmark starts with the same throwaway certificate.
cmake --preset e2e >/dev/null
cmake --build --preset e2e -j2 --target velmora-radio
# The baseline, built apart so that measuring needs nothing else of the tree.
cmake -S bench/shell/baseline -B build/bench-shell -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/bench-shell -j2

cache() { sed -n "s/^$1:[A-Z]*=//p" build/e2e/CMakeCache.txt; }
python3 bench/shell/bench_shell.py \
  --program build/e2e/app/velmora-radio \
  --baseline build/bench-shell/velmora-bench-baseline \
  --cert "$(cache VELMORA_E2E_CERT)" --key "$(cache VELMORA_E2E_KEY)" "$@"
