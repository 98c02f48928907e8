#!/usr/bin/env bash
# Builds the reproducibility probe in a matrix of compilers, standards,
# optimisation levels, targets and contraction modes, each with the full
# warning set and -Werror, runs every build, and fails unless every build
# prints the expected digest. Also checks that the builds vexo cannot make
# exact are refused.
#
#   matrix.sh x86 <source dir> <work dir>      g++ and clang++ on this machine
#   matrix.sh aarch64 <source dir> <work dir>  aarch64-linux-gnu-g++ and
#                                              clang++ --target=aarch64-linux-gnu,
#                                              run under qemu-aarch64
#
# The probe's own trigonometry makes its digest the same on every target and
# equal to tests/repro/digest.txt; a second, smaller set of x86 builds uses
# the system's sinf/cosf/tanf/acosf and is compared with the model run
# against that same system library.
set -euo pipefail

part=$1
src=$(cd "$2" && pwd)
work=$3
mkdir -p "$work"
work=$(cd "$work" && pwd)
probe=$src/tests/repro/probe.cpp
warnings="-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wdouble-promotion -Werror"
jobs=$(nproc 2>/dev/null || echo 2)

# One build: <id> <expected digest file> <runner> <compiler> <flags...>, the
# runner being - (run it here), compile-only, or a command such as qemu.
one() {
  local id=$1 expected=$2 runner=$3 compiler=$4
  shift 4
  local exe=$work/probe-$id
  if ! $compiler "$@" $warnings -I"$src/include" "$probe" -o "$exe" >"$exe.log" 2>&1; then
    echo "FAIL build: $compiler $* (see $exe.log)"
    return 1
  fi
  local out
  if [ "$runner" = compile-only ]; then rm -f "$exe" "$exe.log"; return 0; fi
  if [ "$runner" = - ]; then out=$("$exe"); else out=$($runner "$exe"); fi
  if [ "$out" != "$(cat "$expected")" ]; then
    echo "FAIL digest: $compiler $*"
    diff <(echo "$out") "$expected" | sed 's/^/    /' | head -8
    return 1
  fi
  rm -f "$exe" "$exe.log"
}

# A build that must be refused, with vexo's message.
refused() {
  local compiler=$1
  shift
  if $compiler "$@" -I"$src/include" -c "$probe" -o /dev/null >"$work/refused.log" 2>&1; then
    echo "FAIL not refused: $compiler $*"
    return 1
  fi
  if ! grep -q 'vexo: ' "$work/refused.log"; then
    echo "FAIL refused without vexo's message: $compiler $*"
    sed 's/^/    /' "$work/refused.log" | head -5
    return 1
  fi
}

export -f one
export work probe warnings src

configs=$work/configs
: >"$configs"
status=0

case $part in
x86)
  fixed=$src/tests/repro/digest.txt
  system=$work/digest-system-libm.txt
  # The model against the system library runs while the builds compile.
  python3 "$src/tests/repro/digest.py" --system-libm >"$system" &
  model=$!
  # Builds for FMA targets only compile on a machine without FMA.
  fma_runner=-
  grep -qw fma /proc/cpuinfo || fma_runner=compile-only
  n=0
  # A build that must print the fixed digest: <target flag or ""> <compiler>
  # <flags...>; see fma_runner above.
  fixed_build() {
    local target=$1 runner=-
    shift
    [ -z "$target" ] || runner=$fma_runner
    n=$((n + 1))
    echo "$n $fixed $runner $* $target" >>"$configs"
  }
  for compiler in g++ clang++; do
    for std in c++14 gnu++14 c++17 gnu++17 c++20 gnu++20; do
      for opt in -O0 -O1 -O2 -O3; do
        for target in "" -march=native -march=haswell -mfma; do
          for contract in fast on off; do
            fixed_build "$target" $compiler -std=$std $opt -ffp-contract=$contract
          done
        done
      done
    done
    # The scalar forms, which other targets use, on this one too.
    for opt in -O2 -O3; do
      for target in "" -march=native; do
        fixed_build "$target" $compiler -std=c++17 $opt -ffp-contract=fast -DVEXO_NO_SIMD
      done
    done
    for opt in -O0 -O2 -O3; do
      for target in "" -march=native; do
        for contract in on fast; do
          n=$((n + 1))
          echo "$n $system - $compiler -std=c++17 $opt $target -ffp-contract=$contract -DVEXO_PROBE_SYSTEM_LIBM" >>"$configs"
        done
      done
    done
  done
  wait $model
  for compiler in g++ clang++; do
    refused $compiler -std=c++17 -O2 -ffast-math || status=1
    refused $compiler -std=c++17 -Ofast || status=1
    refused $compiler -std=c++17 -O2 -ffinite-math-only || status=1
    # The documented escape hatch builds.
    $compiler -std=c++17 -Ofast -DVEXO_ALLOW_INEXACT -I"$src/include" -c "$probe" -o /dev/null ||
      { echo "FAIL: VEXO_ALLOW_INEXACT does not build"; status=1; }
  done
  refused g++ -std=c++17 -O2 -mfpmath=387 || status=1
  ;;
aarch64)
  fixed=$src/tests/repro/digest.txt
  n=0
  for std in c++14 gnu++17 c++20; do
    for opt in -O0 -O1 -O2 -O3; do
      for contract in "" -ffp-contract=fast -ffp-contract=off; do
        n=$((n + 1))
        echo "$n $fixed 'qemu-aarch64 -L /usr/aarch64-linux-gnu' aarch64-linux-gnu-g++ -std=$std $opt $contract" >>"$configs"
      done
    done
  done
  # clang++ for the same target, with the cross g++'s libraries.
  for std in c++14 c++17; do
    for opt in -O0 -O2 -O3; do
      for contract in "" -ffp-contract=fast; do
        n=$((n + 1))
        echo "$n $fixed 'qemu-aarch64 -L /usr/aarch64-linux-gnu' clang++ --target=aarch64-linux-gnu -std=$std $opt $contract" >>"$configs"
      done
    done
  done
  ;;
*)
  echo "usage: matrix.sh x86|aarch64 <source dir> <work dir>" >&2
  exit 2
  ;;
esac

# xargs -L joins a line that ends in a blank with the next one.
sed -i 's/  */ /g; s/ $//' "$configs"
count=$(wc -l <"$configs")
if ! xargs -P "$jobs" -L 1 bash -c 'one "$@"' _ <"$configs"; then
  status=1
fi
if [ $status -eq 0 ]; then
  echo "$part: $count builds, every digest as expected; refused builds refused"
fi
exit $status
