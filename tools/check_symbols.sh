#!/usr/bin/env bash
# Fails when two modules of the system's libraries (the archives given) define the same global
# symbol. A static archive links only the objects it needs, so such a clash stays hidden until some
# program pulls in both.
set -euo pipefail
dups=$(nm --defined-only "$@" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ {print $3}' | sort | uniq -d)
if [ -n "$dups" ]; then
  echo "symbols defined by more than one module:" >&2
  echo "$dups" | c++filt >&2
  exit 1
fi
