#!/usr/bin/env bash
# Callgrind instruction counts per call of vexo's operations.
#   count.sh <include dir> <compiler flags...>
# Prints one line per operation: its name and instructions per call
# (the sink accumulation in the driver loop included).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
include=$1
shift
exe=$(mktemp)
trap 'rm -f "$exe" "$exe".out*' EXIT
${CXX:-g++} -std=c++17 "$@" -I"$include" "$here/count_vexo.cpp" -o "$exe"
reps=20
ir() {
  valgrind --tool=callgrind --callgrind-out-file="$exe.out" "$exe" "$1" "$2" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
for op in mat4*vec4 transformPoint quat*quat rotate slerp; do
  base=$(ir "$op" 0)
  full=$(ir "$op" $reps)
  awk -v op="$op" -v a="$base" -v b="$full" -v n=$((reps * 4096)) \
    'BEGIN { printf "%-16s %7.1f\n", op, (b - a) / n }'
done
