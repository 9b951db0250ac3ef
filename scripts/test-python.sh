#!/usr/bin/env bash
# The Python package's tests, as a user installs it: a virtual environment in the build
# folder over Debian's Python packages (pybind11, setuptools, pytest; pandas when there),
# the package installed from python/ offline, then pytest. CTest runs it (PythonPackage).
#   scripts/test-python.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$(realpath -m "${1:-build}")
mkdir -p "$build"
if ! /usr/bin/python3 -c 'import pybind11, setuptools, pytest, venv' 2>/dev/null; then
  echo "$0: Debian's python3-pybind11, python3-setuptools, python3-pytest and python3-venv are needed" \
       "(scripts/setup.sh installs them)" >&2
  exit 1
fi
venv=$build/python-venv
[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
# The extension's objects go into the build folder, not the checkout.
if ! VAVURIV_PYTHON_BUILD_DIR=$build/python-build "$venv/bin/pip" install --no-build-isolation --no-index \
     --force-reinstall --no-deps ./python >"$build/python-install.log" 2>&1; then
  cat "$build/python-install.log" >&2
  exit 1
fi
# From the build folder: the installed package is imported, not python/vavuriv.
cd "$build"
exec "$venv/bin/python" -m pytest -q -p no:cacheprovider "$source_dir/python/tests"
