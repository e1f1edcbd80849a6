#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit tests of the core, end-to-end tests
# of the real program under Xvfb, and the Windows build's tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== Unit tests (Linux)"
cmake --preset default
cmake --build --preset default -j2
ctest --preset default -j2

echo "== End-to-end tests in the real engine"
bash scripts/test-e2e.sh

echo "== Windows build under Wine"
bash scripts/test-windows.sh
