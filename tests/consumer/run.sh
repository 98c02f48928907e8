#!/usr/bin/env bash
# Builds app.cpp outside the vexo tree each way README.md's "Use it" section
# shows, with the README's own snippets, so the two cannot drift apart:
# install then find_package, pkg-config, add_subdirectory, FetchContent;
# with "meson" as a third argument, the Meson ways instead: dependency('vexo')
# through a wrap (as a subproject) and from copies installed by Meson and by
# CMake.
# A snippet is the fenced block after a "<!-- consumer: NAME -->" line. It
# runs as written but for the README's placeholders: the install prefix
# /opt/vexo, the repository <your vexo mirror>, and c++ (by $CXX, if set).
#
# The snippets see the source tree as it is on disk, committed or not:
# the tree (less what .gitignore leaves out) is committed to the main branch
# of a new repository in the work dir, which FetchContent fetches and which
# is checked out for the others. Without git or pkg-config the test exits 77
# (skipped), unless VEXO_REQUIRE_ALL_TESTS is set.
#   run.sh <vexo source dir> <work dir> [meson]
set -euo pipefail
src=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mode=${3:-cmake}
want="(2, 3, 4) 1"

tools="git pkg-config"
[ "$mode" = meson ] && tools="$tools meson ninja"
for tool in $tools; do
  if ! command -v $tool >/dev/null; then
    echo "$tool not found"
    [ -n "${VEXO_REQUIRE_ALL_TESTS:-}" ] && exit 1
    exit 77
  fi
done

rm -rf "$2"
mkdir -p "$2"
work=$(cd "$2" && pwd)
prefix=$work/prefix
mirror=$work/vexo.git
checkout=$work/vexo

fail() {
  echo "FAIL $*"
  exit 1
}

# Runs a command with its output in <work>/<name>.log, shown if it fails.
quietly() {
  local log=$work/$1.log
  shift
  "$@" >"$log" 2>&1 || { echo "FAIL: $*"; tail -n 30 "$log" | sed 's/^/    /'; exit 1; }
}

# The snippet marked NAME, placeholders substituted.
snippet() {
  local text
  text=$(awk -v marker="<!-- consumer: $1 -->" '
    $0 == marker { state = 1; next }
    state == 1 && /^```/ { state = 2; next }
    state == 2 && /^```/ { exit }
    state == 2 { print }' "$src/README.md")
  [ -n "$text" ] || fail "README.md has no snippet marked <!-- consumer: $1 -->"
  text=${text//\/opt\/vexo/$prefix}
  text=${text//"<your vexo mirror>"/\"$mirror\"}
  printf '%s\n' "$text"
}

# Runs the program built in <dir> and compares what it prints.
check() {
  local got
  got=$("$1") || fail "$2: exited with $?"
  [ "$got" = "$want" ] || fail "$2: printed '$got', want '$want'"
  echo "ok: $2"
}

# A CMake project in <dir> whose target app is built from <source> (as
# app.cpp), followed by <snippet text>.
project_with() {
  mkdir -p "$1"
  cp "$2" "$1/app.cpp"
  printf '%s\n' "cmake_minimum_required(VERSION 3.20)" "project(app LANGUAGES CXX)" \
    "add_executable(app app.cpp)" "$3" >"$1/CMakeLists.txt"
}

# Neither add_subdirectory nor FetchContent may build vexo's own targets.
builds_nothing_of_vexo() {
  if cmake --build "$1" --target help | grep -qE "math3d_test|vexo_unit_tests|render_cube"; then
    fail "$2: vexo's own tests or examples are built"
  fi
  echo "ok: $2 builds none of vexo's tests or examples"
}

# The tree on disk, as the main branch of a new repository, and a checkout.
snapshot() {
  GIT_DIR=$mirror GIT_WORK_TREE=$src GIT_INDEX_FILE=$work/snapshot.index git "$@"
}
git init -q --bare "$mirror"
git --git-dir="$mirror" symbolic-ref HEAD refs/heads/main
snapshot add -A
commit=$(GIT_AUTHOR_NAME=vexo GIT_AUTHOR_EMAIL=vexo@invalid GIT_COMMITTER_NAME=vexo \
  GIT_COMMITTER_EMAIL=vexo@invalid snapshot commit-tree -m "vexo as on disk" "$(snapshot write-tree)")
snapshot update-ref refs/heads/main "$commit"
git clone -q "$mirror" "$checkout"

if [ "$mode" = meson ]; then
  # meson.build's version is CMakeLists.txt's.
  cmake_version=$(sed -n 's/^  VERSION \([0-9.]*\)$/\1/p' "$src/CMakeLists.txt")
  meson_version=$(sed -n "s/^  version: '\\([0-9.]*\\)',$/\\1/p" "$src/meson.build")
  [ -n "$cmake_version" ] && [ "$cmake_version" = "$meson_version" ] ||
    fail "meson.build's version '$meson_version' is not CMakeLists.txt's '$cmake_version'"
  echo "ok: meson.build and CMakeLists.txt give version $cmake_version"

  # A Meson project of app.cpp with the README's meson.build lines.
  meson_project() {
    mkdir -p "$1"
    cp "$here/app.cpp" "$1/app.cpp"
    printf '%s\n' "project('app', 'cpp', default_options: ['cpp_std=c++14'])" \
      "$(snippet meson)" >"$1/meson.build"
  }
  export PKG_CONFIG_PATH=

  # As a subproject, fetched by the README's wrap.
  meson_project "$work/meson-wrap"
  mkdir -p "$work/meson-wrap/subprojects"
  snippet meson-wrap | sed 's|^url = "\(.*\)"$|url = \1|' >"$work/meson-wrap/subprojects/vexo.wrap"
  quietly meson-wrap meson setup "$work/meson-wrap/build" "$work/meson-wrap"
  quietly meson-wrap ninja -C "$work/meson-wrap/build"
  check "$work/meson-wrap/build/app" "Meson subproject through the wrap"

  # Installed by Meson, with the README's command, then found by pkg-config
  # alone (no wrap to fall back on).
  meson_prefix=$work/prefix-meson
  install_meson=$(snippet meson-install)
  install_meson=${install_meson//$prefix/$meson_prefix}
  (cd "$checkout" && quietly meson-install bash -c "$install_meson")
  for header in math3d.hpp math3d_io.hpp; do
    cmp -s "$src/include/$header" "$meson_prefix/include/vexo/$header" ||
      fail "meson install: include/vexo/$header is not the source's"
  done
  # Installed by CMake too: either copy answers to dependency('vexo').
  (cd "$checkout" && quietly install bash -c "$(snippet install)")
  for copy in meson cmake; do
    where=$meson_prefix
    [ $copy = meson ] || where=$prefix
    meson_project "$work/meson-installed-$copy"
    PKG_CONFIG_PATH=$where/share/pkgconfig quietly "meson-installed-$copy" meson setup \
      --wrap-mode=nofallback "$work/meson-installed-$copy/build" "$work/meson-installed-$copy"
    quietly "meson-installed-$copy" ninja -C "$work/meson-installed-$copy/build"
    check "$work/meson-installed-$copy/build/app" "Meson, vexo installed by $copy"
  done
  exit 0
fi

# Install, from the checkout, into a prefix that holds only vexo.
(cd "$checkout" && quietly install bash -c "$(snippet install)")
[ ! -e "$prefix/include/math3d.hpp" ] || fail "install: math3d.hpp is in the shared include folder"
for header in math3d.hpp math3d_io.hpp; do
  cmp -s "$src/include/$header" "$prefix/include/vexo/$header" ||
    fail "install: include/vexo/$header is not the source's"
done
echo "ok: install puts the headers in include/vexo/"
for view in vexo_format.py vexo_gdb.py vexo_lldb.py vexo.natvis; do
  cmp -s "$src/debug/$view" "$prefix/share/vexo/debug/$view" ||
    fail "install: share/vexo/debug/$view is not the source's"
done
echo "ok: install puts the debugger views in share/vexo/debug/"

# app.cpp includes "math3d.hpp" as the README does; installed copies also
# answer to <vexo/math3d.hpp>.
vexo_dir_app=$work/app-vexo-dir.cpp
sed 's|^#include "\(math3d[a-z_]*\.hpp\)"|#include <vexo/\1>|' "$here/app.cpp" >"$vexo_dir_app"
grep -q '^#include <vexo/math3d.hpp>' "$vexo_dir_app" || fail "app.cpp does not include \"math3d.hpp\""

find_snippet=$(snippet find_package)
for form in quoted vexo-dir; do
  source=$here/app.cpp
  [ $form = quoted ] || source=$vexo_dir_app
  project_with "$work/find-$form" "$source" "$find_snippet"
  quietly "find-$form" cmake -S "$work/find-$form" -B "$work/find-$form/build" \
    -DCMAKE_PREFIX_PATH="$prefix"
  quietly "find-$form" cmake --build "$work/find-$form/build"
  check "$work/find-$form/build/app" "find_package, $form include"
done

# The next minor and the next major version are refused.
version=$(sed -n 's/.*find_package(vexo \([0-9]*\.[0-9]*\) .*/\1/p' <<<"$find_snippet")
[ -n "$version" ] || fail "the find_package snippet names no version"
major=${version%.*}
minor=${version#*.}
for other in "$major.$((minor + 1))" "$((major + 1)).0"; do
  project_with "$work/find-$other" "$here/app.cpp" \
    "${find_snippet/"vexo $version "/"vexo $other "}"
  if cmake -S "$work/find-$other" -B "$work/find-$other/build" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/find-$other.log" 2>&1; then
    fail "find_package(vexo $other) accepted $version"
  fi
done
echo "ok: find_package refuses $major.$((minor + 1)) and $((major + 1)).0"

compile=$(snippet pkg-config)
[ -z "${CXX:-}" ] || compile=${compile/#c++ /$CXX }
for form in quoted vexo-dir; do
  source=$here/app.cpp
  [ $form = quoted ] || source=$vexo_dir_app
  mkdir -p "$work/pkgconfig-$form"
  cp "$source" "$work/pkgconfig-$form/app.cpp"
  (cd "$work/pkgconfig-$form" && quietly "pkgconfig-$form" bash -c "$compile")
  check "$work/pkgconfig-$form/a.out" "pkg-config, $form include"
done

project_with "$work/subdir" "$here/app.cpp" "$(snippet add_subdirectory)"
mkdir -p "$work/subdir/third_party"
ln -s "$checkout" "$work/subdir/third_party/vexo"
quietly subdir cmake -S "$work/subdir" -B "$work/subdir/build"
quietly subdir cmake --build "$work/subdir/build"
check "$work/subdir/build/app" add_subdirectory
builds_nothing_of_vexo "$work/subdir/build" add_subdirectory

project_with "$work/fetch" "$here/app.cpp" "$(snippet FetchContent)"
quietly fetch cmake -S "$work/fetch" -B "$work/fetch/build"
quietly fetch cmake --build "$work/fetch/build"
check "$work/fetch/build/app" FetchContent
builds_nothing_of_vexo "$work/fetch/build" FetchContent
