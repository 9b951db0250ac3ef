#!/usr/bin/env bash
# A version 35 case through `vavuriv convert --complete --output-version 35`: every field
# of the output equals the input's at the same place (same_version_compare.py).
#
#   same_version_case.sh CLI CASE.raw WORK_DIR [--cut N]...
#
# Exit status: 0 pass, 1 fail, 77 skip (the case or python3 is absent).
set -u
[ $# -ge 3 ] || { echo "usage: $0 CLI CASE.raw WORK_DIR [--cut N]..." >&2; exit 2; }
cli=$1 original=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$original" ] || { echo "SKIP: $original not found (../shared/corpus-versions beside the checkout)"; exit 77; }
command -v python3 >/dev/null 2>&1 || { echo "SKIP: python3 not found"; exit 77; }
stem=$(basename "$original" .raw)
out=$work/same-version/$stem
rm -rf "$out"
mkdir -p "$out" || { echo "FAIL: cannot create $out"; exit 1; }
"$cli" convert --complete --output-version 35 --quiet -o "$out" "$original" >"$out.stdout" 2>"$out.stderr" ||
  { cat "$out.stdout" "$out.stderr"; echo "FAIL: convert exited with $? on $stem"; exit 1; }
python3 "$here/same_version_compare.py" "$original" "$out/Out_fragment_1_$stem.raw" "$out/Out_global_mapper.csv" "$@"
