#!/usr/bin/env bash
# Runs the README's first command as a newcomer would, plain and with --demo, on a machine
# without a display, and checks that each ends on its own with 0 and that its screenshot shows
# the window: offline, our own page saying the station cannot be reached; with --demo, the demo
# station's page. Meant for a clean clone (CI's checkout): what it builds, the tests reuse.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each form gets this long, building included, before it counts as hanging.
deadline=1800

# The packages come from the network; the runs themselves are offline.
bash scripts/install-deps.sh

# A private network with loopback alone: no station to reach, and the demo station's port is ours.
offline() {
  if unshare -n true 2>/dev/null; then
    unshare -n bash -c 'ip link set lo up && exec "$@"' offline "$@"
  else
    echo "(no private network here: the plain run is offline only if this machine is)" >&2
    "$@"
  fi
}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

check_form() {
  local form="$1" preset="$2" page="$3"
  local log="build/first-command${form:+-demo}.log" started=$SECONDS code=0
  mkdir -p build
  echo "== bash scripts/run.sh $form"
  offline env -u DISPLAY -u WAYLAND_DISPLAY timeout -k 10 "$deadline" bash scripts/run.sh $form 2>&1 |
    tee "$log" || code=${PIPESTATUS[0]}
  echo "(${form:-plain}: ended with $code after $((SECONDS - started)) s)"
  [ "$code" -eq 0 ] || { fail "run.sh $form ended with $code"; return; }
  grep -q "Velmora Radio exited with code 0." "$log" || fail "run.sh $form: the program did not end with 0"
  if grep -qE '^e2e-(page|navigation) ' "$log"; then fail "run.sh $form: the program carries the test hooks"; fi

  bash scripts/screenshot-shows.sh "build/$preset/velmora-radio-screenshot.png" "$page" ||
    fail "run.sh $form: the screenshot does not show the window's page"
}

check_form "" default offline
check_form --demo demo demo

[ "$failures" -eq 0 ] || { echo "$failures check(s) of the first command failed." >&2; exit 1; }
echo "The first command ends on its own and shows the window, plain and with --demo."
