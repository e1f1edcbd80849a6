#!/usr/bin/env bash
# Runs a Windows test program under Wine for CTest and gtest_discover_tests.
#
# The program's output reaches CTest through files, never straight through CTest's pipes: a Wine
# process that the program starts on demand (the desktop's explorer.exe when no desktop is up,
# COM's rpcss.exe) inherits the program's Unix descriptors and lives on after it, as long as other
# tests keep windows open. CTest reads a test's pipes to their end, so it would wait for such a
# process until the test's time-out although the test itself had ended.
set -u
output="$(mktemp)"
errors="$(mktemp)"
trap 'rm -f "$output" "$errors"' EXIT
wine "$@" </dev/null >"$output" 2>"$errors"
status=$?
cat "$output"
cat "$errors" >&2
exit "$status"
