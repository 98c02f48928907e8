#!/usr/bin/env bash
# internal_macros.sh <c++ compiler> <source dir>: fails, naming them, when
# a VEXO_DETAIL_* macro is still defined after math3d.hpp and math3d_io.hpp,
# for the default target, AVX-512 with FMA and the scalar code.
set -u
cxx=$1 src=$2
status=0
for flags in "" "-mavx512f -mavx512vl -mavx512bw -mavx512dq -mfma -mbmi2" "-DVEXO_NO_SIMD"; do
  case "$flags" in -m*) "$cxx" -dM -E -x c++ -mavx2 /dev/null >/dev/null 2>&1 || continue ;; esac
  # shellcheck disable=SC2086
  left=$(printf '#include "math3d_io.hpp"\n' | "$cxx" -std=c++14 $flags -I"$src/include" -dM -E -x c++ - |
    grep -o 'define VEXO_DETAIL_[A-Za-z0-9_]*' | sed 's/define //')
  if [ -n "$left" ]; then
    echo "FAIL: defined after the headers ($flags):" $left
    status=1
  fi
done
[ $status -eq 0 ] && echo "no VEXO_DETAIL_* macro left after math3d.hpp and math3d_io.hpp"
exit $status
