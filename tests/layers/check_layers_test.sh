#!/usr/bin/env bash
# The layer check on a small fixture tree: a clean tree passes; an upward include, an include of a
# later folder of the same layer that is not listed, a stale allowlist line and a malformed line are
# each refused, with the file and line of the include where there is one.
set -uo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/tools/check_layers.sh"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/check_layers.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
fail=0

mk() {  # mk FILE LINE...: a source file of the fixture tree
  local f="$tmp/src/$1"; shift
  mkdir -p "$(dirname "$f")"
  printf '%s\n' "$@" > "$f"
}
expect() {  # expect NAME STATUS PATTERN: run the check, compare its status and look for PATTERN
  local name="$1" want="$2" pattern="$3" out status
  out="$(bash "$check" --src "$tmp/src" --allow "$tmp/allow.txt" 2>&1)"
  status=$?
  if [ "$status" != "$want" ]; then
    echo "FAIL $name: status $status, expected $want"; echo "$out"; fail=1; return
  fi
  if [ -n "$pattern" ] && ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL $name: output lacks /$pattern/"; echo "$out"; fail=1; return
  fi
  echo "ok   $name"
}

# A tree that keeps the rule: downward includes across layers, earlier folders inside a layer.
mk base/memo.h '#pragma once'
mk geom/poly.cpp '#include "base/memo.h"' '#include "platform/toolbox/memory.h"'
mk windows/win.h '#pragma once'
mk tools/wall.cpp '#include "windows/win.h"' '#include "database/elems.h"' '#include <vector>'
mk shell/app/start.cpp '#include "tools/wall.h"' '#include "planfile/read.h"'
mk planfile/read.cpp '#include "tools/wall.h"'
mk M/store/arrays.cpp '#include "database/elems.h"'
: > "$tmp/allow.txt"
expect "a tree that keeps the rule passes" 0 ""

# An upward include: the core reaching the editor, with its file and line.
mk base/alerts.cpp '// shows alerts' '#include "base/memo.h"' '#include "windows/win.h"'
expect "an upward include is refused" 1 '^base/alerts.cpp:3: includes windows/win.h of the editor layer from the core layer'
echo "base/alerts.cpp -> windows/win.h" > "$tmp/allow.txt"
expect "a listed upward include passes" 0 ""

# A folder's own subfolder of a higher layer counts as that layer (the model store is core, the rest
# of the model store's folder is not).
mk geom/cut.cpp '#include "M/cut.h"'
expect "the model folder outside its store is above the core" 1 '^geom/cut.cpp:1: includes M/cut.h of the docs layer'
rm "$tmp/src/geom/cut.cpp"

# Inside one layer: a folder built earlier including one built later needs a line.
mk shell/loop.cpp '#include "windows/win.h"'
expect "a later folder of the same layer is refused unless listed" 1 '^shell/loop.cpp:1: includes windows/win.h of a folder built later in the editor layer'
echo "shell/loop.cpp -> windows/win.h" >> "$tmp/allow.txt"
expect "a listed later-folder include passes" 0 ""

# A line that no longer matches an include is stale: the list only shrinks.
rm "$tmp/src/shell/loop.cpp"
expect "a stale allowlist line is refused" 1 'stale line.*shell/loop.cpp -> windows/win.h'
grep -v 'shell/loop.cpp' "$tmp/allow.txt" > "$tmp/allow2.txt" && mv "$tmp/allow2.txt" "$tmp/allow.txt"

# Comments and blank lines are allowed; a line of another form is not.
printf '# a comment\n\n' >> "$tmp/allow.txt"
expect "comments and blank lines are ignored" 0 ""
echo "base/alerts.cpp windows/win.h" >> "$tmp/allow.txt"
expect "a malformed allowlist line is refused" 1 'not a "source -> header" line'

exit $fail
