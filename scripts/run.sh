#!/usr/bin/env bash
# Builds Velmora Radio and starts it. On a machine without a display it runs the program on a
# virtual display (Xvfb), says so, saves a screenshot of the window and prints where it is.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target velmora-radio
program="$PWD/build/default/app/velmora-radio"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

echo "No display on this machine: running Velmora Radio on a virtual display (Xvfb)."
screenshot="$PWD/build/default/velmora-radio-screenshot.png"
work="$(mktemp -d)"
pids=()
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
