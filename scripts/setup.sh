#!/usr/bin/env bash
# Installs what the build needs (Debian packages) when it is missing, then configures
# and builds into a folder.
#   scripts/setup.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh g++ cmake make binutils libboost-dev libcli11-dev libgtest-dev libgmock-dev help2man \
  libbenchmark-dev nlohmann-json3-dev python3-jsonschema python3-dev python3-venv python3-pybind11 python3-setuptools \
  python3-wheel python3-pytest

build=${1:-build}
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
