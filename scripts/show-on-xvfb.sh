#!/usr/bin/env bash
# Starts a program of Velmora Radio on a private virtual display (Xvfb) with a window manager,
# waits for its window, saves a screenshot of the screen, closes the window as a user would and
# prints the exit code; never waits without a deadline. Ends with the program's exit code once the
# window was seen and closed, and with 1 when it was not (or when the check failed).
#   show-on-xvfb.sh PROGRAM SCREENSHOT [CHECK...]
# CHECK, a command, runs on the same display while the window is shown, after the screenshot.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 PROGRAM SCREENSHOT [CHECK...]" >&2; exit 2; }
program="$1"
screenshot="$2"
shift 2

# How long a first start on a busy machine may take to show its window and draw its page, and to
# end once closed.
window_deadline=120
settle_deadline=90
exit_deadline=30

rm -f "$screenshot"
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
if [ ! -s "$work/display" ]; then
  echo "The virtual display (Xvfb) did not start." >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# A window manager, when one is installed, shows the window as a desktop would: maximized.
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
fi

"$program" &
program_pid=$!
pids+=("$program_pid")

# Ends the program: asked first, then forced. Prints its exit code and returns it.
stop_program() {
  kill -TERM "$program_pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$program_pid" 2>/dev/null || true
  local code=0
  wait "$program_pid" || code=$?
  return "$code"
}

# One search at a time, again and again: a window that vanishes while a search walks the tree
# (as windows do while a busy desktop starts) makes that search fail on an X error, and only that
# search. The program ending first ends the wait too.
title="Радио «Велмора»"
window=""
started=$SECONDS
while [ -z "$window" ]; do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    code=0
    wait "$program_pid" || code=$?
    echo "The program ended with exit code $code before its window appeared." >&2
    exit 1
  fi
  if [ $((SECONDS - started)) -ge "$window_deadline" ]; then
    echo "The window did not appear within $window_deadline s; ending the program." >&2
    stop_program || echo "It ended with exit code $?." >&2
    exit 1
  fi
  window="$(xdotool search --name "^${title}\$" 2>/dev/null | head -n1)" || window=""
  [ -n "$window" ] || sleep 0.5
done

# The start page, then the station's website (or our page saying it is unreachable). A page is
# drawn once the screen no longer shows mostly the empty window's colour (the toolkit's background,
# #f6f5f4, before the web view's first paint) and three looks a second apart see nearly the same
# picture (a playing audio control's clock may tick); a busy machine may take long, a quiet one a
# few seconds.
look() { timeout 60 import -window root "$1" 2>/dev/null; }
empty_window() {
  convert "$1" -format %c histogram:info:- | sort -rn | head -n1 | grep -qi '#f6f5f4'
}
# Whether two looks differ in less than 1 % of their pixels.
nearly_same() {
  local changed
  changed="$(compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 >/dev/null)" || [ -n "$changed" ] || return 1
  [ "${changed%%.*}" -lt 10240 ] 2>/dev/null
}
sleep 2
settling=$SECONDS
same=0
while [ $((SECONDS - settling)) -lt "$settle_deadline" ]; do
  if look "$work/look.png" && ! empty_window "$work/look.png" && [ -f "$work/before.png" ] &&
     nearly_same "$work/look.png" "$work/before.png"; then
    same=$((same + 1))
    [ "$same" -ge 2 ] && break
  else
    same=0
  fi
  [ -f "$work/look.png" ] && mv "$work/look.png" "$work/before.png"
  sleep 1
done
[ "$same" -ge 2 ] || echo "The window did not settle on a page within $settle_deadline s; the screenshot shows it as it was." >&2
[ -f "$work/look.png" ] || mv "$work/before.png" "$work/look.png" 2>/dev/null || look "$work/look.png" || true
cp "$work/look.png" "$screenshot"
echo "Screenshot of the window: $screenshot"
checked=0
if [ $# -gt 0 ]; then "$@" || checked=$?; fi

# Close it the way a user would, and show the exit code that follows.
if command -v openbox >/dev/null; then
  timeout 10 xdotool windowactivate --sync "$window" key alt+F4 2>/dev/null || kill -TERM "$program_pid" 2>/dev/null || true
else
  kill -TERM "$program_pid" 2>/dev/null || true
fi
closing=$SECONDS
while kill -0 "$program_pid" 2>/dev/null; do
  if [ $((SECONDS - closing)) -ge "$exit_deadline" ]; then
    echo "The program did not end within $exit_deadline s of being closed; ending it." >&2
    stop_program || true
    exit 1
  fi
  sleep 0.2
done
code=0
wait "$program_pid" || code=$?
echo "Velmora Radio exited with code $code."
if [ "$checked" -ne 0 ]; then
  echo "The check while the window was shown failed ($checked): $*" >&2
  exit 1
fi
exit "$code"
