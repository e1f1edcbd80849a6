#!/usr/bin/env bash
# Builds the Windows program and its tests with mingw-w64 (the mingw preset) and runs the tests
# under Wine, in a throwaway prefix inside the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset mingw

# The same settings as the preset's emulator (cmake/mingw-w64.cmake), for the server started here.
export WINEPREFIX="$PWD/build/mingw/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# A virtual display of our own: the window shell's tests look at the program's real window. A
# system dialog there would wait for a click that never comes, which the tests' deadlines catch.
unset WAYLAND_DISPLAY
display_fd_file="$(mktemp)"
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$display_fd_file" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$display_fd_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$display_fd_file")"
rm -f "$display_fd_file"

# One Wine server for the whole run. Without it every test program starts Wine's services anew,
# and they hold CTest's output pipe open until they time out, seconds per test. Started with
# their output away from ours; the first start creates the prefix (20 seconds or so).
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true  # already running for this prefix is fine
trap 'wineserver -k 2>/dev/null || true; kill "$xvfb_pid" 2>/dev/null || true' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1

# The build runs the test programs too, to list their tests.
cmake --build --preset mingw -j2
# Now and then Wine fails to start a test program at all (no output, an exit within 30 ms); such a
# test gets one more try. A test that fails on its own fails both times.
ctest --preset mingw -j2 --timeout 120 --repeat until-pass:2
