#!/usr/bin/env bash
# check.sh TOOL... -- COMMAND...
# Runs COMMAND when every TOOL is on the PATH. Otherwise exits 77, which
# CTest counts as skipped, unless VEXO_REQUIRE_ALL_TESTS is set in the
# environment (as CI sets it): then a missing tool fails the test.
set -euo pipefail
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  if ! command -v "$1" >/dev/null; then
    echo "$1 not found"
    [ -n "${VEXO_REQUIRE_ALL_TESTS:-}" ] && exit 1
    exit 77
  fi
  shift
done
[ $# -gt 1 ] || { echo "usage: check.sh TOOL... -- COMMAND..." >&2; exit 2; }
shift
exec "$@"
