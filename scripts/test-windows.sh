#!/usr/bin/env bash
# Cross-builds VAVURIV for Windows with MinGW-w64 and runs the test suite under Wine.
#   scripts/test-windows.sh
# Installs what is missing (Debian packages), configures build-windows/ with
# cmake/mingw-w64-x86_64.cmake, builds vavuriv.dll, vavuriv.exe and the test programs
# into build-windows/bin/ and runs every test under Wine, bounded in time. Then builds the
# 32-bit vavuriv.dll into build-windows-i686/bin/ and checks its export and import
# tables; Wine here runs 64-bit programs only, so nothing of the 32-bit build is run.
set -euo pipefail
cd "$(dirname "$0")/.."

start=$SECONDS
bash scripts/install-packages.sh cmake make libboost-dev libcli11-dev nlohmann-json3-dev googletest \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64
installed=$SECONDS

build=build-windows
jobs=$(nproc)
cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVAVURIV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
built=$SECONDS

# The wrapper of CTest's emulator starts the prefix's wine server; end it afterwards.
trap 'sh cmake/wine-run.sh "$PWD/$build/wine-prefix" --stop' EXIT
status=0
timeout --kill-after=30 1200 ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120 || status=$?
tested=$SECONDS

i686=build-windows-i686
cmake --no-warn-unused-cli -S . -B "$i686" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVAVURIV_BUILD_BENCH=OFF -DVAVURIV_BUILD_TESTS=OFF >/dev/null
cmake --build "$i686" -j "$jobs" --target vavuriv
cmake -DOBJDUMP=i686-w64-mingw32-objdump -DDLL="$i686/bin/vavuriv.dll" -P tests/windows/dll_tables.cmake \
  || status=1

echo "Windows: packages $((installed - start)) s, 64-bit build $((built - installed)) s," \
  "tests under Wine $((tested - built)) s, 32-bit DLL $((SECONDS - tested)) s"
exit $status
