#!/usr/bin/env bash
# Test files are compiled several to one unit (a unity build): each keeps everything after its
# includes in a namespace named after the file, so that helpers of two files cannot clash.
#   tools/check_test_namespaces.sh [TESTS_DIR]
# Fails, naming each file, when a *_test.cpp has no "namespace <file name> {" line.
set -euo pipefail
dir="${1:-$(cd "$(dirname "$0")/.." && pwd)/tests}"
if [ ! -d "$dir" ]; then echo "check_test_namespaces: no folder $dir" >&2; exit 2; fi
bad=0
while IFS= read -r -d '' f; do
  ns=$(basename "$f" .cpp)
  if ! grep -qE "^namespace ${ns} \\{" "$f"; then
    echo "$f: wrap the code after the includes in 'namespace ${ns} { ... }  // namespace ${ns}'" >&2
    bad=1
  fi
done < <(find "$dir" -name '*_test.cpp' -print0)
exit $bad
