#!/usr/bin/env bash
# One corpus case cut into fragments by area (vavuriv_split_for_tests), in each layout,
# joined by `vavuriv convert --complete --join`: MATPOWER must solve the combined case
# to the bus voltages of `convert --complete` of the whole case (pf_compare.sh), through
# the map from the whole case's new numbers to the join's (both tables name the
# original numbers).
#
#   join_case.sh CLI SPLITTER CASE.raw WORK_DIR PEERS_DIR [LAYOUT...]
#
# LAYOUT: oneSide, bothSides, bothSidesWithBoundaryBuses (default: all three).
# Exit status: 0 pass, 1 fail, 77 skip (pf_compare, Octave or the case is absent, the
# case has one area or cannot be cut, or MATPOWER cannot solve the whole case).
set -u
[ $# -ge 5 ] || { echo "usage: $0 CLI SPLITTER CASE.raw WORK_DIR PEERS_DIR [LAYOUT...]" >&2; exit 2; }
cli=$1 splitter=$2 original=$3 work=$4 peers=$5
shift 5
layouts=("$@")
[ ${#layouts[@]} -gt 0 ] || layouts=(oneSide bothSides bothSidesWithBoundaryBuses)

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

[ -f "$original" ] || skip "corpus case $original not found (the corpus is kept beside the checkout, in ../shared/corpus)"
[ -f "$peers/pf_compare/pf_compare.sh" ] || skip "pf_compare not found at $peers/pf_compare"

stem=$(basename "$original" .raw)
base=$work/join/$stem
rm -rf "$base"
mkdir -p "$base" || fail "cannot create $base"

# The whole case, converted alone.
"$cli" convert --complete --quiet -o "$base/whole" "$original" >"$base/whole.stdout" 2>"$base/whole.stderr"
rc=$?
[ $rc -eq 0 ] || { cat "$base/whole.stdout" "$base/whole.stderr"; fail "convert --complete exited with $rc on $stem"; }
whole=$base/whole/Out_fragment_1_$stem.raw
wholeMap=$base/whole/Out_global_mapper.csv

for layout in "${layouts[@]}"; do
  out=$base/$layout
  mkdir -p "$out"
  "$splitter" "$original" "$layout" "$out/fragments" --complete >"$out/fragments.txt" 2>"$out/split.stderr"
  rc=$?
  case $rc in
    0) ;;
    3) skip "$(cat "$out/split.stderr")" ;;
    4) skip "$stem has one area: nothing to join" ;;
    *) cat "$out/split.stderr"; fail "the splitter exited with $rc on $stem ($layout)" ;;
  esac
  mapfile -t fragments <"$out/fragments.txt"
  "$cli" convert --complete --join --quiet -o "$out/join" "${fragments[@]}" >"$out/join.stdout" 2>"$out/join.stderr"
  rc=$?
  [ $rc -eq 0 ] || { cat "$out/join.stdout" "$out/join.stderr"; fail "convert --complete --join exited with $rc on $stem ($layout)"; }

  # The whole case's new number -> the join's, through the original number.
  map=$out/whole_to_join.csv
  awk -F, 'NR == FNR { if (FNR > 1 && !($2 + 0 in joined)) joined[$2 + 0] = $3 + 0; next }
           FNR == 1 { print "whole_bus,join_bus"; next }
           { o = $2 + 0; if (!(o in joined)) { missing = missing " " o; next } print $3 + 0 "," joined[o] }
           END { if (missing != "") { print "buses not in the join:" missing > "/dev/stderr"; exit 1 } }' \
    "$out/join/Out_global_mapper.csv" "$wholeMap" >"$map" || fail "the join of $stem ($layout) lost buses"

  echo "--- $stem, $layout: the whole case against the join of its fragments"
  bash "$peers/pf_compare/pf_compare.sh" "$whole" "$out/join/Out_combo.raw" "$map"
  rc=$?
  case $rc in
    0) ;;
    2) skip "pf_compare cannot run here (Octave or MATPOWER missing)" ;;
    3)
      # The join's fault only when the whole case itself reads and solves.
      echo "--- the whole case against its conversion:"
      bash "$peers/pf_compare/pf_compare.sh" "$original" "$whole" "$wholeMap"
      [ $? -eq 3 ] && skip "MATPOWER cannot read or solve $stem"
      fail "MATPOWER solves $stem but not the join of its fragments ($layout)"
      ;;
    *) fail "the power flow of $stem and of the join of its fragments differ ($layout, status $rc)" ;;
  esac
done
exit 0
