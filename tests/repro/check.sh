#!/usr/bin/env bash
# check.sh model <source dir>              digest.py prints digest.txt
# check.sh x86|aarch64 <source dir> <work> the build matrix (matrix.sh)
# Exits 77 (skipped) when a tool is missing, unless VEXO_REQUIRE_ALL_TESTS
# is set.
set -euo pipefail
part=$1
src=$2

need() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool not found"
      [ -n "${VEXO_REQUIRE_ALL_TESTS:-}" ] && exit 1
      exit 77
    fi
  done
}

case $part in
model)
  need python3
  python3 "$src/tests/repro/digest.py" --compare "$src/tests/repro/digest.txt"
  ;;
x86)
  need g++ clang++ python3
  exec bash "$src/tests/repro/matrix.sh" x86 "$src" "$3"
  ;;
aarch64)
  need aarch64-linux-gnu-g++ clang++ qemu-aarch64
  exec bash "$src/tests/repro/matrix.sh" aarch64 "$src" "$3"
  ;;
esac
