#!/usr/bin/env bash
# Memory over a listening day (see bench/README.md): the program and the bare engine play the same
# endless stream side by side under Xvfb, and the slopes of their process trees' RSS are printed
# with their ratio; then the second start of a cacheable page is timed under each cache model.
#
#   scripts/bench-memory.sh [--quick] [--minutes N] [--kbps 32|128] [--page-runs N]
#     default: 30 minutes at 128 kbit/s and 5 page-cache runs; --quick: 2 minutes and 2 runs
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=30 kbps=128 page_runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) minutes=2 page_runs=2 ;;
    --minutes) minutes=$2; shift ;;
    --kbps) kbps=$2; shift ;;
    --page-runs) page_runs=$2; shift ;;
    *) echo "bench-memory: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

# The program as shipped but for its station, which is the loopback one the soak starts; a build
# directory of its own, so its station port never meets the end-to-end tests'.
build=build/memory
port=47551
cert="$PWD/$build/e2e-cert.pem"
key="$PWD/$build/e2e-key.pem"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=OFF \
  -DVELMORA_STATION_URL="https://localhost:$port/" -DVELMORA_E2E=ON \
  -DVELMORA_E2E_CERT="$cert" -DVELMORA_E2E_KEY="$key" \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target velmora-radio velmora-memory-baseline

baseline="$build/bench/memory/baseline/velmora-memory-baseline"
seconds=$((minutes * 60))
# Leave the start out of the fit: the first minute is the engine settling, not the stream.
warmup=$((seconds >= 600 ? 60 : 30))
out="$build/soak-$(date +%Y%m%d-%H%M%S)"

echo "== RSS slopes over $minutes minutes of a $kbps kbit/s stream (samples in $out)"
python3 bench/memory/soak.py --duration "$seconds" --interval 10 --warmup "$warmup" --kbps "$kbps" \
  --cert "$cert" --key "$key" --out "$out" \
  --arm program "$port" "$build/app/velmora-radio" \
  --arm baseline $((port + 1)) "$baseline --trust-cert={cert}:localhost {url}"

echo "== The cache models' cost to a cacheable page"
python3 bench/memory/page_cache.py --baseline "$baseline" --cert "$cert" --key "$key" \
  --port $((port + 2)) --runs "$page_runs"
