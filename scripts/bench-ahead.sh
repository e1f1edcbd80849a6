#!/usr/bin/env bash
# The program against the bare engine window, interleaved in one run: launch to the station's audio
# (loopback and 100 ms away) with its phases, memory and idle processor time, and the greet round
# trip (see bench/README.md, "Ahead of the bare engine"). Extra arguments go to bench/ahead/ahead.py,
# e.g. --quick to judge a change in about a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

# The program as the end-to-end tests build it: pointed at the loopback station, which the
# benchmark starts with the same throwaway certificate.
cmake --preset e2e >/dev/null
cmake --build --preset e2e -j2 --target velmora-radio
# The bare engine window, built apart so that measuring needs nothing else of the tree.
mkdir -p build/bench-ahead
gcc -O2 -Wall -Wextra -Werror -o build/bench-ahead/bare_engine_window bench/ahead/bare_engine_window.c \
  $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)

cache() { sed -n "s/^$1:[A-Z]*=//p" build/e2e/CMakeCache.txt; }
command=(python3 bench/ahead/ahead.py
  --program build/e2e/app/velmora-radio
  --bare build/bench-ahead/bare_engine_window
  --cert "$(cache VELMORA_E2E_CERT)" --key "$(cache VELMORA_E2E_KEY)" "$@")
# A loopback of its own: the station's port is the one every end-to-end run on the machine uses,
# and another run's station or program on it would be measured as ours.
for isolate in "unshare -n" "unshare -rn"; do
  if $isolate true 2>/dev/null; then
    exec $isolate sh -c 'ip link set lo up && exec "$@"' sh "${command[@]}"
  fi
done
echo "no network namespace here: measuring on the machine's loopback, shared with other runs" >&2
exec "${command[@]}"
