#!/usr/bin/env bash
# The source folders are layers, lowest first: util, raw, opf, case, driver, cli. A file
# may #include "FOLDER/..." of its own folder or a lower one only; a quoted include
# without a folder is of its own folder. Prints each include that reaches up (or into a
# folder outside the order) as FILE:LINE: <folder> includes <target> and exits 1 if there
# is any, else exits 0.
#   scripts/check-layers.sh          the checkout's src/
#   scripts/check-layers.sh DIR      the folders under DIR instead
set -euo pipefail

if (($# > 1)); then
  echo "usage: $0 [source-folder]" >&2
  exit 2
fi
if (($# == 1)); then
  root=${1%/}
else
  cd "$(dirname "$0")/.."
  root=src
fi
if [[ ! -d $root ]]; then
  echo "$0: $root is not a folder" >&2
  exit 2
fi

mapfile -d '' files < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 | LC_ALL=C sort -z)
if ((${#files[@]} == 0)); then
  echo "$0: no sources under $root" >&2
  exit 2
fi

awk -v root="$root" -v layers="util raw opf case driver cli" '
  BEGIN {
    n = split(layers, order, " ")
    for (k = 1; k <= n; ++k) rank[order[k]] = k
    violations = 0
  }
  FNR == 1 {
    # The folder of this file: the first component of its path under the root.
    rel = substr(FILENAME, length(root) + 2)
    folder = (index(rel, "/") > 0) ? substr(rel, 1, index(rel, "/") - 1) : ""
  }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", target)
    sub(/".*$/, "", target)
    # Leading "./" and "../" are taken from the folder of the file.
    dir = rel
    sub(/\/?[^\/]*$/, "", dir)
    while (target ~ /^\.\.?\//) {
      if (substr(target, 1, 3) == "../") {
        if (index(dir, "/") > 0) sub(/\/[^\/]*$/, "", dir); else dir = ""
        target = substr(target, 4)
      } else {
        target = substr(target, 3)
      }
      resolved = 1
    }
    if (resolved && dir != "") target = dir "/" target
    resolved = 0
    if (index(target, "/") == 0) next  # same folder
    to = substr(target, 1, index(target, "/") - 1)
    if (to == folder && folder != "") next
    if (!(folder in rank) || !(to in rank) || rank[to] > rank[folder]) {
      printf "%s:%d: %s includes %s\n", FILENAME, FNR, (folder == "" ? "(top)" : folder), target
      ++violations
    }
  }
  END {
    if (violations > 0) {
      printf "%d include(s) against the layer order (%s)\n", violations, layers
      exit 1
    }
    printf "layers hold: %s, each including only itself and lower ones\n", layers
  }
' "${files[@]}"
