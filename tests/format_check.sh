#!/usr/bin/env bash
# The sources are as clang-format 14 lays them out with .clang-format:
# every C++ file git tracks but the generated include/. Exits 77 (skipped)
# without a clang-format 14 (another version lays some lines out
# differently) or outside a git checkout, unless VEXO_REQUIRE_ALL_TESTS is
# set; 1 naming each file that differs.
set -u
cd "$(dirname "$0")/.."
tool=
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null &&
     "$candidate" --version | grep -q 'version 14\.'; then
    tool=$candidate
    break
  fi
done
if [ -z "$tool" ]; then
  echo "clang-format 14 not found: the layout is not checked"
  [ -n "${VEXO_REQUIRE_ALL_TESTS:-}" ] && exit 1
  exit 77
fi
if ! command -v git >/dev/null || ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "not a git checkout: the layout is not checked"
  [ -n "${VEXO_REQUIRE_ALL_TESTS:-}" ] && exit 1
  exit 77
fi
status=0
while IFS= read -r file; do
  if ! "$tool" --style=file "$file" | cmp -s - "$file"; then
    echo "$file: not as clang-format lays it out (run: $tool -i $file)"
    status=1
  fi
done < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.inc' | grep -v '^include/')
exit $status
