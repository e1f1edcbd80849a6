#!/usr/bin/env bash
# Builds the program for the loopback station (the e2e preset) and runs the end-to-end tests: each
# case starts the real program under its own Xvfb against a local HTTPS station.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset e2e
# Only what the end-to-end tests run; the unit tests are built and run by the default preset.
cmake --build --preset e2e -j2 --target velmora-radio velmora-e2e-xwin
ctest --preset e2e
