#!/usr/bin/env bash
# Builds Velmora Radio and starts it. On a machine without a display it runs the program on a
# virtual display (Xvfb), says so, saves a screenshot of the window and prints where it is; it
# never waits without a deadline, and ends with 0 only when the window was seen and closed.
#   --demo   builds it for a small demo station on loopback (its own build folder, build/demo)
#            and starts that station too: a tone, a greeting through the bridge, a link for the
#            browser. The shipped build is untouched: it trusts and visits only the real station.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=default
case "${1:-}" in
  "") ;;
  --demo) preset=demo ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
station_pid=""
if [ "$preset" = demo ]; then
  # The demo station's throwaway certificate: the demo build trusts it for localhost alone.
  mkdir -p build/demo
  if [ ! -s build/demo/station-cert.pem ] || [ ! -s build/demo/station-key.pem ]; then
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
      -subj /CN=localhost -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
      -keyout build/demo/station-key.pem -out build/demo/station-cert.pem 2>/dev/null
  fi
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2 --target velmora-radio
program="$PWD/build/$preset/app/velmora-radio"

if [ "$preset" = demo ]; then
  python3 scripts/demo/station.py 47444 build/demo/station-cert.pem build/demo/station-key.pem &
  station_pid=$!
  trap 'kill "$station_pid" 2>/dev/null || true' EXIT
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    code=0
    "$program" || code=$?
    exit "$code"
  fi
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

echo "No display on this machine: running Velmora Radio on a virtual display (Xvfb)."
code=0
bash scripts/show-on-xvfb.sh "$program" "$PWD/build/$preset/velmora-radio-screenshot.png" || code=$?
exit "$code"
