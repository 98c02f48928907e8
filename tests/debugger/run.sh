#!/usr/bin/env bash
# Runs a debugger in batch mode on views (built at -O0 -g from views.cpp),
# stops in shown(), prints each value with vexo's views loaded by the one
# line the README gives, and compares the text with <debugger>.expected.
#   run.sh gdb|lldb <views program> <vexo source dir>
# Without the debugger the test exits 77 (skipped), unless
# VEXO_REQUIRE_ALL_TESTS is set.
set -euo pipefail
debugger=$1 program=$2 src=$3
here=$(cd "$(dirname "$0")" && pwd)
names="v2 v3 v4 q identity m3 m4 pv pm r p s box none f hit miss turn parts environment"

skip() {
  echo "$1"
  [ -n "${VEXO_REQUIRE_ALL_TESTS:-}" ] && exit 1
  exit 77
}

case $debugger in
  gdb)
    command -v gdb >/dev/null || skip "gdb not found"
    script="import gdb
for name in '$names'.split():
    print(name + ' = ' + gdb.parse_and_eval(name).format_string())"
    actual=$(gdb -batch -nx -ex "source $src/debug/vexo_gdb.py" -ex 'break shown' \
      -ex run -ex up -ex "python
$script" "$program" 2>&1 | sed -n '/^v2 = /,$p')
    ;;
  lldb)
    lldb=$(command -v lldb || command -v lldb-14 || true)
    [ -n "$lldb" ] || skip "lldb not found"
    # Debian's lldb 14 reports a python path that does not exist (lldb -P);
    # its module is under the LLVM tree.
    if ! "$lldb" -b -x -o 'script import lldb' >/dev/null 2>&1 ||
        "$lldb" -b -x -o 'script import lldb' 2>&1 | grep -q Error; then
      for dir in /usr/lib/llvm-*/lib/python3*/dist-packages; do
        [ -f "$dir/lldb/embedded_interpreter.py" ] && export PYTHONPATH=$dir
      done
    fi
    args=()
    for name in $names; do args+=(-o "frame variable $name"); done
    actual=$("$lldb" -b -x -o "command script import $src/debug/vexo_lldb.py" \
      -o 'b shown' -o run -o up "${args[@]}" "$program" 2>&1 |
      sed -n '/^(lldb) frame variable v2$/,$p' | grep -v '^(lldb) ' |
      sed -E 's/^\((const )?vexo::[A-Za-z0-9]+\) //')
    ;;
  *)
    echo "usage: run.sh gdb|lldb <views program> <vexo source dir>"
    exit 2
    ;;
esac

if ! diff <(printf '%s\n' "$actual") "$here/$debugger.expected"; then
  echo "FAIL: $debugger shows vexo's types differently from $debugger.expected (above: < shown, > expected)"
  exit 1
fi
echo "$debugger shows every vexo type as expected"
