#!/usr/bin/env bash
# Installs vexo to a temporary prefix, then builds and runs a program outside
# the tree three ways: find_package, pkg-config, add_subdirectory. Also
# checks that add_subdirectory builds none of vexo's own tests or examples.
#   run.sh <vexo source dir> <work dir>
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
want="(2, 3, 4) 1"

check() {
  local got
  got=$("$1")
  [ "$got" = "$want" ] || { echo "FAIL $2: printed '$got', want '$want'"; exit 1; }
  echo "ok: $2"
}

cmake -S "$src" -B "$work/vexo" -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_EXAMPLES=OFF >/dev/null
cmake --install "$work/vexo" --prefix "$work/prefix" >/dev/null

cmake -S "$here" -B "$work/find" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/find" >/dev/null
check "$work/find/consumer" find_package

# Versions outside 0.1's minor line are refused.
for version in 0.2 1.0; do
  if cmake -S "$here" -B "$work/find-$version" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DVEXO_WANTED_VERSION=$version >/dev/null 2>&1; then
    echo "FAIL find_package(vexo $version) accepted 0.1"; exit 1
  fi
done
echo "ok: find_package refuses 0.2 and 1.0"

flags=$(PKG_CONFIG_PATH="$work/prefix/share/pkgconfig" pkg-config --cflags --libs vexo)
# shellcheck disable=SC2086
${CXX:-c++} -std=c++14 "$here/main.cpp" $flags -o "$work/pkgconfig-consumer"
check "$work/pkgconfig-consumer" pkg-config

cmake -S "$here" -B "$work/subdir" -DVEXO_SOURCE_DIR="$src" >/dev/null
cmake --build "$work/subdir" >/dev/null
check "$work/subdir/consumer" add_subdirectory
if cmake --build "$work/subdir" --target help | grep -qE "math3d_test|vexo_unit_tests|render_cube"; then
  echo "FAIL add_subdirectory: vexo's own tests or examples are built"; exit 1
fi
echo "ok: add_subdirectory builds none of vexo's tests or examples"

cmake -S "$here" -B "$work/fetch" -DVEXO_FETCH_SOURCE_DIR="$src" >/dev/null
cmake --build "$work/fetch" >/dev/null
check "$work/fetch/consumer" FetchContent
