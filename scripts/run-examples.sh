#!/usr/bin/env bash
# Sets up, builds, and converts the example fragments of examples/ into out/examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
mkdir -p out/examples
build/bin/vavuriv convert -o out/examples examples/north.raw examples/south.raw examples/east.raw
echo
echo "Written into out/examples/:"
ls -l out/examples
