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
# No display: nothing a test starts can open a window, not even a system error dialog that
# would wait for a click.
unset DISPLAY WAYLAND_DISPLAY

# One Wine server for the whole run. Without it every test program starts Wine's services anew,
# and they hold CTest's output pipe open until they time out, seconds per test. Started with
# their output away from ours; the first start creates the prefix (20 seconds or so).
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true  # already running for this prefix is fine
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1

# The build runs the test programs too, to list their tests.
cmake --build --preset mingw -j2
ctest --preset mingw -j2 --timeout 120
