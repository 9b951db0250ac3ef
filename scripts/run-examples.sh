#!/usr/bin/env bash
# Sets up, builds, converts the example fragments of examples/ (with their dynamics data,
# examples/*.dyr, and north's sequence data, examples/north.seq) into out/examples/,
# writes the PSLF OPF data of the combined case from the templates of examples/cost_curves.csv,
# then converts the fragments once more in the complete form into out/examples-complete/,
# joins the fragments of examples/joined/ (one numbering plan) into out/examples-joined/,
# and writes the three fragments anonymised into out/examples-shared/ (the private tables into
# out/examples-private/), restoring fragment 1 and its dynamics data from them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
mkdir -p out/examples
build/bin/vavuriv convert -o out/examples examples/north.raw examples/south.raw examples/east.raw \
  --dyr examples/north.dyr --dyr examples/south.dyr --dyr examples/east.dyr --seq examples/north.seq
echo
build/bin/vavuriv opf --costs examples/cost_curves.csv --seed 1 -o out/examples/Out_combo.opf out/examples/Out_combo.raw
echo
echo "Written into out/examples/:"
ls -l out/examples
echo
echo "The complete form (every section and column, exact reals), vavuriv convert --complete, into out/examples-complete/:"
mkdir -p out/examples-complete
build/bin/vavuriv convert --complete -o out/examples-complete examples/north.raw examples/south.raw examples/east.raw
echo
echo "Two fragments of one numbering plan joined, vavuriv convert --join, into out/examples-joined/:"
mkdir -p out/examples-joined
build/bin/vavuriv convert --join -o out/examples-joined examples/joined/west.raw examples/joined/east.raw
echo
echo "Outputs safe to share, vavuriv convert --complete --anonymise --private, into out/examples-shared/"
echo "(the table and the name map into out/examples-private/), and fragment 1 and its .dyr restored from them:"
mkdir -p out/examples-shared
build/bin/vavuriv convert --complete --anonymise --private out/examples-private --name-map names.csv \
  -o out/examples-shared examples/north.raw examples/south.raw examples/east.raw \
  --dyr examples/north.dyr --dyr examples/south.dyr --dyr examples/east.dyr --seq examples/north.seq
echo
build/bin/vavuriv restore --map out/examples-private/Out_global_mapper.csv --names out/examples-private/names.csv \
  --fragment 1 out/examples-shared/Out_fragment_1.raw -o out/examples-private/north_restored.raw
build/bin/vavuriv restore --map out/examples-private/Out_global_mapper.csv --names out/examples-private/names.csv \
  --fragment 1 out/examples-shared/Out_fragment_1.dyr -o out/examples-private/north_restored.dyr
