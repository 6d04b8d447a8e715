#!/usr/bin/env bash
# The fuzz build compiles the system's code with clang 14, the tests with the default compiler. The
# two have disagreed on code the other takes (a lambda capturing structured bindings), so the sources
# that use structured bindings are compiled by clang 14 too, for their syntax only: a few seconds,
# where the whole library would take minutes. Skipped (code 77) when clang 14 is not installed.
#   tools/check_clang14.sh SOURCE_DIR [INCLUDE_DIR...]
set -euo pipefail
src="$1"
shift
if ! command -v clang++-14 >/dev/null 2>&1; then
  echo "clang++-14 not installed: skipped" >&2
  exit 77
fi
# The published add-on header is on the library's include path too.
includes=(-I"$src/src" -I"$src/sdk")
for d in "$@"; do includes+=(-isystem "$d"); done
mapfile -t files < <(grep -rlE --include='*.cpp' 'auto[[:space:]]*(const)?[[:space:]]*&{0,2}[[:space:]]*\[' "$src/src" | sort)
failed=0
for f in "${files[@]}"; do
  if ! clang++-14 -std=c++20 -fsyntax-only -w "${includes[@]}" "$f"; then
    failed=1
  fi
done
echo "clang 14 read ${#files[@]} sources" >&2
exit "$failed"
