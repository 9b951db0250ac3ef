#!/usr/bin/env bash
# One case of RAW version 30 to 35 through `vavuriv convert --complete`; its version 33
# output is read by grg-pssedata and compared, column by column, with the input as the
# small reader of versions_compare.py (beside this script) reads it.
#
#   versions_case.sh CLI CASE.raw WORK_DIR PEERS_DIR [--input-version N]
#
# Exit status: 0 pass, 1 fail, 77 skip (the case, grg-pssedata or python3 is absent).
set -u
if [ $# -ne 4 ] && { [ $# -ne 6 ] || [ "$5" != --input-version ]; }; then
  echo "usage: $0 CLI CASE.raw WORK_DIR PEERS_DIR [--input-version N]" >&2
  exit 2
fi
cli=$1 original=$2 work=$3 peers=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

[ -f "$original" ] || skip "case $original not found (the cases of other RAW versions are kept beside the checkout, in ../shared/corpus-versions)"
[ -f "$peers/grg-pssedata/grg_pssedata/io.py" ] || skip "grg-pssedata not found at $peers/grg-pssedata"
command -v python3 >/dev/null 2>&1 || skip "python3 not found"

stem=$(basename "$original" .raw)
out=$work/versions/$(basename "$(dirname "$original")")_$stem
rm -rf "$out"
mkdir -p "$out" || fail "cannot create $out"

"$cli" convert --complete --quiet "$@" -o "$out" "$original" >"$out.stdout" 2>"$out.stderr"
rc=$?
if [ $rc -ne 0 ]; then
  cat "$out.stdout" "$out.stderr"
  fail "convert --complete exited with $rc on $original"
fi

python3 "$here/versions_compare.py" --peer-dir "$peers/grg-pssedata" "$@" \
  "$original" "$out/Out_fragment_1_$stem.raw" "$out/Out_global_mapper.csv"
rc=$?
case $rc in
  0|77) exit $rc ;;
  *) fail "the version 33 output of $original does not hold what the input holds (status $rc)" ;;
esac
