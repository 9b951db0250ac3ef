#!/usr/bin/env bash
# One corpus case through `vavuriv convert --complete`, its output then read by a tool
# written by others:
#   grg  grg-pssedata reads the original and the output; every record and field must
#        agree (grg_compare.py beside this script);
#   pf   MATPOWER solves the power flow of both (pf_compare.sh); every bus voltage must
#        agree through the bus map.
#
#   peer_case.sh grg|pf CLI CASE.raw WORK_DIR PEERS_DIR
#
# Exit status: 0 pass, 1 fail, 77 skip (the tool, python3, Octave or the case is
# absent, or the tool cannot read or solve the original case).
set -u
[ $# -eq 5 ] || { echo "usage: $0 grg|pf CLI CASE.raw WORK_DIR PEERS_DIR" >&2; exit 2; }
mode=$1 cli=$2 original=$3 work=$4 peers=$5
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

[ -f "$original" ] || skip "corpus case $original not found (the corpus is kept beside the checkout, in ../shared/corpus)"
case $mode in
  grg)
    [ -f "$peers/grg-pssedata/grg_pssedata/io.py" ] || skip "grg-pssedata not found at $peers/grg-pssedata"
    command -v python3 >/dev/null 2>&1 || skip "python3 not found"
    ;;
  pf)
    [ -f "$peers/pf_compare/pf_compare.sh" ] || skip "pf_compare not found at $peers/pf_compare"
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

stem=$(basename "$original" .raw)
out=$work/$mode/$stem
rm -rf "$out"
mkdir -p "$out" || fail "cannot create $out"

grg() { python3 "$here/grg_compare.py" --peer-dir "$peers/grg-pssedata" "$@"; }

"$cli" convert --complete --quiet -o "$out" "$original" >"$out.stdout" 2>"$out.stderr"
rc=$?
if [ $rc -ne 0 ]; then
  if [ "$mode" = grg ]; then
    grg --original-only "$original"
    [ $? -eq 77 ] && exit 77
  fi
  cat "$out.stdout" "$out.stderr"
  fail "convert --complete exited with $rc on $stem"
fi
converted=$out/Out_fragment_1_$stem.raw
mapper=$out/Out_global_mapper.csv

if [ "$mode" = grg ]; then
  grg "$original" "$converted" "$mapper" 1
  rc=$?
  case $rc in
    0|77) exit $rc ;;
    *) fail "grg-pssedata reads $stem and its converted case differently (status $rc)" ;;
  esac
fi

bash "$peers/pf_compare/pf_compare.sh" "$original" "$converted" "$mapper"
rc=$?
case $rc in
  0) exit 0 ;;
  2) skip "pf_compare cannot run here (Octave or MATPOWER missing)" ;;
  3)
    # Not read or not solved: the converted case's fault only when the original itself
    # reads and solves, against itself through an identity map.
    identity=$out/identity_map.csv
    awk -F, 'NR == 1 { print; next } $1 + 0 == 1 { print $2 "," $2 }' "$mapper" >"$identity"
    echo "--- the original against itself:"
    bash "$peers/pf_compare/pf_compare.sh" "$original" "$original" "$identity"
    [ $? -eq 3 ] && skip "MATPOWER cannot read or solve the original $stem"
    fail "MATPOWER solves $stem but not its converted case"
    ;;
  *) fail "the power flow of $stem and of its converted case differ (status $rc)" ;;
esac
