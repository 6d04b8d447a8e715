#!/usr/bin/env bash
# Test files are compiled several to one unit (a unity build): each keeps everything after its
# includes in a namespace named after the file, so that helpers of two files cannot clash.
#   tools/check_test_namespaces.sh [TESTS_DIR]
# Fails, naming each file, when a *_test.cpp has no "namespace <file name> {" line.
set -euo pipefail
dir="${1:-$(cd "$(dirname "$0")/.." && pwd)/tests}"
if [ ! -d "$dir" ]; then echo "check_test_namespaces: no folder $dir" >&2; exit 2; fi
# One grep over every file (a process per file costs seconds while the tests run beside it): the
# files, then each file's namespace lines, matched up by one awk.
files=$(find "$dir" -name '*_test.cpp' | sort)
[ -n "$files" ] || exit 0
spaces=$(printf '%s\n' "$files" | tr '\n' '\0' | xargs -0 grep -HE '^namespace [A-Za-z0-9_]+ \{' || true)
{ printf '%s\n' "$files" | sed 's/^/F\t/'; printf '%s\n' "$spaces" | sed 's/^/N\t/'; } | awk -F'\t' '
  function stem(p) { sub(/^.*\//, "", p); sub(/\.cpp$/, "", p); return p }
  $1 == "F" { order[++n] = $2; next }
  $1 == "N" && $2 != "" {
    i = index($2, ":namespace "); f = substr($2, 1, i - 1); rest = substr($2, i + 11)
    sub(/ \{.*$/, "", rest)
    if (rest == stem(f)) ok[f] = 1
  }
  END {
    for (k = 1; k <= n; k++) {
      if (!(order[k] in ok)) {
        s = stem(order[k])
        printf "%s: wrap the code after the includes in '\''namespace %s { ... }  // namespace %s'\''\n", order[k], s, s > "/dev/stderr"
        bad = 1
      }
    }
    exit bad
  }'
