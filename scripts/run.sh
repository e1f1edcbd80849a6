#!/usr/bin/env bash
# Builds Velmora Radio and starts it. On a machine without a display it runs the program on a
# virtual display (Xvfb), says so, saves a screenshot of the window and prints where it is.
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
  if [ ! -s build/demo/e2e-cert.pem ] || [ ! -s build/demo/e2e-key.pem ]; then
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
      -subj /CN=localhost -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
      -keyout build/demo/e2e-key.pem -out build/demo/e2e-cert.pem 2>/dev/null
  fi
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2 --target velmora-radio
program="$PWD/build/$preset/app/velmora-radio"

if [ "$preset" = demo ]; then
  python3 scripts/demo/station.py 47444 build/demo/e2e-cert.pem build/demo/e2e-key.pem &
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
screenshot="$PWD/build/$preset/velmora-radio-screenshot.png"
work="$(mktemp -d)"
pids=()
[ -n "$station_pid" ] && pids+=("$station_pid")
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap finish EXIT

# Xvfb picks a free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# A window manager, when one is installed, shows the window as a desktop would: maximized.
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
fi

"$program" &
program_pid=$!
pids+=("$program_pid")

title="Радио «Велмора»"
if ! window="$(timeout 30 xdotool search --sync --name "$title" | head -n1)"; then
  echo "The window did not appear; the program said:" >&2
  wait "$program_pid" || echo "exit code $?" >&2
  exit 1
fi
sleep 8  # the start page, then the station's website (or the engine's page saying it is unreachable)
import -window root "$screenshot"
echo "Screenshot of the window: $screenshot"

# Close it the way a user would, and show the exit code that follows.
if command -v openbox >/dev/null; then
  xdotool windowactivate --sync "$window" key alt+F4 || true
else
  kill -TERM "$program_pid"
fi
code=0
wait "$program_pid" || code=$?
echo "Velmora Radio exited with code $code."
