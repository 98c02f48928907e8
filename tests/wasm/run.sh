#!/usr/bin/env bash
# Builds math3d_test and the examples for WebAssembly with README.md's own
# command (the fenced block after the "<!-- wasm: build -->" line, its
# build-wasm folder moved into the work dir), then runs them under node:
# math3d_test's report must be tests/selftest/expected_pass.txt byte for
# byte, and render_cube must write its eight frames. Without emcmake, em++
# or node the test exits 77 (skipped), unless VEXO_REQUIRE_ALL_TESTS is set.
#   run.sh <vexo source dir> <work dir>
set -euo pipefail
src=$(cd "$1" && pwd)

for tool in emcmake em++ node; do
  if ! command -v $tool >/dev/null; then
    echo "$tool not found"
    [ -n "${VEXO_REQUIRE_ALL_TESTS:-}" ] && exit 1
    exit 77
  fi
done
# Debian's emscripten runs JavaScript tools of Debian's node packages, which
# a node that is not Debian's does not look for.
[ -d /usr/share/nodejs ] && export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

rm -rf "$2"
mkdir -p "$2"
work=$(cd "$2" && pwd)

command=$(awk '
  $0 == "<!-- wasm: build -->" { state = 1; next }
  state == 1 && /^```/ { state = 2; next }
  state == 2 && /^```/ { exit }
  state == 2 { print }' "$src/README.md")
[ -n "$command" ] || { echo "FAIL README.md has no block marked <!-- wasm: build -->"; exit 1; }
command=${command//build-wasm/$work/build-wasm}
echo "$command"
(cd "$src" && bash -c "$command") >"$work/build.log" 2>&1 || {
  echo "FAIL: the README's command"
  tail -n 30 "$work/build.log" | sed 's/^/    /'
  exit 1
}
node "$work/build-wasm/math3d_test.js" >"$work/report.txt" ||
  { echo "FAIL: math3d_test exits with $?"; exit 1; }
cmp "$work/report.txt" "$src/tests/selftest/expected_pass.txt" ||
  { echo "FAIL: math3d_test's report differs"; exit 1; }
mkdir "$work/frames"
node "$work/build-wasm/examples/render_cube.js" "$work/frames"
for f in 0 1 2 3 4 5 6 7; do
  head -c 5 "$work/frames/cube_0$f.svg" | grep -q '^<svg' ||
    { echo "FAIL: render_cube wrote no frame $f"; exit 1; }
done
echo "math3d_test's report under node is expected_pass.txt; render_cube wrote 8 frames"
