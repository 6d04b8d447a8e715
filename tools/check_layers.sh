#!/usr/bin/env bash
# The layer check: every `#include "folder/..."` of the sources may name only its own layer and the
# layers below it, and inside a layer only its own folder and folders built before it. The known
# exceptions are listed in an allowlist (one "source -> header" per line, '#' comments); the list
# only shrinks: an include that breaks the rule and is not listed fails, and so does a listed line
# that no longer matches an include (delete it).
#
#   tools/check_layers.sh [--src DIR] [--allow FILE] [--print]
#
# --print writes every include that breaks the rule in allowlist form and exits 0 (to see where a
# change stands; never to regenerate the list wholesale).
#
# Layers, bottom to top (a folder's number is its place in the order of building):
#   platform   platform
#   core       base 1, geom 2, database 3, attributes 4, settings 12, M/store 18
#   script     script 15, scripthost 16
#   editor     shell 5, dialogs 6, windows 7, plandraw 8, walls 9, tools 10, edit 11, dimensions 13,
#              attributes/dialogs 12, settings/dialogs 12
#   docs       planfile 14, library 17, M 18, views3d 19, listing 20, render 21, primitives 22,
#              output 23, addons 24, shared 25, dialogs/settings 6
#   app        shell/app 5, main.cpp
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$here/../src"
allow="$here/layers_allow.txt"
print=0
while [ $# -gt 0 ]; do
  case "$1" in
    --src) src="$2"; shift 2 ;;
    --allow) allow="$2"; shift 2 ;;
    --print) print=1; shift ;;
    *) echo "check_layers: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ ! -d "$src" ]; then echo "check_layers: no source folder $src" >&2; exit 2; fi
if [ "$print" = 0 ] && [ ! -f "$allow" ]; then echo "check_layers: no allowlist $allow" >&2; exit 2; fi

cd "$src"
# Every quoted include of every source, as "file<TAB>line<TAB>header".
includes=$(grep -rn --include='*.cpp' --include='*.h' --include='*.cc' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' . |
  sed -E 's|^\./||; s|^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*$|\1\t\2\t\3|' || true)

printf '%s\n' "$includes" | awk -F'\t' -v printing="$print" -v allow="$allow" '
  # Layer (0..5) and place in the order of building of the path of a source or header under src/.
  function place(path,   top, sd) {
    split(path, part, "/")
    top = part[1]; sd = (2 in part) ? part[1] "/" part[2] : ""
    if (path == "main.cpp" || sd == "shell/app") { L = 5; N = 5; return 1 }
    if (sd == "attributes/dialogs") { L = 3; N = 12; return 1 }
    if (sd == "settings/dialogs") { L = 3; N = 12; return 1 }
    if (sd == "dialogs/settings") { L = 4; N = 6; return 1 }
    if (sd == "M/store") { L = 1; N = 18; return 1 }
    if (top in layer) { L = layer[top]; N = order[top]; return 1 }
    return 0
  }
  BEGIN {
    split("platform:0:0 base:1:1 geom:1:2 database:1:3 attributes:1:4 settings:1:12 " \
          "script:2:15 scripthost:2:16 " \
          "shell:3:5 dialogs:3:6 windows:3:7 plandraw:3:8 walls:3:9 tools:3:10 edit:3:11 dimensions:3:13 " \
          "planfile:4:14 library:4:17 M:4:18 views3d:4:19 listing:4:20 render:4:21 primitives:4:22 " \
          "output:4:23 addons:4:24 shared:4:25", defs, " ")
    for (i in defs) { split(defs[i], d, ":"); layer[d[1]] = d[2]; order[d[1]] = d[3] }
    split("platform core script editor docs app", lname, " ")
    if (!printing) {
      while ((getline line < allow) > 0) {
        sub(/#.*/, "", line); gsub(/^[ \t]+|[ \t]+$/, "", line)
        if (line == "") continue
        if (line !~ / -> /) { printf "%s: not a \"source -> header\" line: %s\n", allow, line > "/dev/stderr"; bad = 1; continue }
        listed[line] = 1
      }
    }
  }
  $1 != "" {
    file = $1; ln = $2; hdr = $3
    if (!place(file)) next
    fl = L; fn = N
    if (!place(hdr)) next
    upward = L > fl
    later = L == fl && N > fn
    if (!upward && !later) next
    key = file " -> " hdr
    if (printing) { if (!(key in shown)) print key; shown[key] = 1; next }
    seen[key] = 1
    if (key in listed) next
    if (upward) printf "%s:%s: includes %s of the %s layer from the %s layer\n", file, ln, hdr, lname[L + 1], lname[fl + 1]
    else printf "%s:%s: includes %s of a folder built later in the %s layer (not on the allowlist)\n", file, ln, hdr, lname[L + 1]
    bad = 1
  }
  END {
    if (printing) exit 0
    for (k in listed) if (!(k in seen)) { printf "%s: stale line, no such include any more (delete it): %s\n", allow, k; bad = 1 }
    exit bad ? 1 : 0
  }
' | sort
status=${PIPESTATUS[1]}
exit "$status"
