#!/usr/bin/env bash
# A network given in two RAW versions: the version 33 output of the version 35 file must
# solve to the bus voltages of the version 33 file (MATPOWER through pf_compare.sh, by
# the table's original numbers).
#
#   versions_pf.sh CLI V35.raw V33.raw WORK_DIR PEERS_DIR
#
# Exit status: 0 pass, 1 fail, 77 skip (a file, the tool or Octave is absent).
set -u
[ $# -eq 5 ] || { echo "usage: $0 CLI V35.raw V33.raw WORK_DIR PEERS_DIR" >&2; exit 2; }
cli=$1 v35=$2 v33=$3 work=$4 peers=$5

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

[ -f "$v35" ] || skip "$v35 not found (../shared/corpus-versions beside the checkout)"
[ -f "$v33" ] || skip "$v33 not found (../shared/corpus-versions beside the checkout)"
[ -f "$peers/pf_compare/pf_compare.sh" ] || skip "pf_compare not found at $peers/pf_compare"

stem=$(basename "$v35" .raw)
out=$work/versions-pf/$stem
rm -rf "$out"
mkdir -p "$out" || fail "cannot create $out"
"$cli" convert --complete --quiet -o "$out" "$v35" >"$out.stdout" 2>"$out.stderr" ||
  { cat "$out.stdout" "$out.stderr"; fail "convert exited with $? on $stem"; }

bash "$peers/pf_compare/pf_compare.sh" "$v33" "$out/Out_fragment_1_$stem.raw" "$out/Out_global_mapper.csv"
case $? in
  0) exit 0 ;;
  2) skip "pf_compare cannot run here (Octave or MATPOWER missing)" ;;
  *) fail "the version 33 output of $stem does not solve like $(basename "$v33")" ;;
esac
