#!/usr/bin/env bash
# Sets up, builds and runs every test.
#   scripts/test.sh                           the whole suite, Release build in build/
#   scripts/test.sh --sanitize=address,undefined   the whole suite under ASan and UBSan (build-asan/)
#   scripts/test.sh --sanitize=thread         the concurrency tests under TSan (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
for arg in "$@"; do
  case "$arg" in
    --sanitize=*) sanitize=${arg#--sanitize=} ;;
    *) echo "usage: $0 [--sanitize=address,undefined|thread]" >&2; exit 2 ;;
  esac
done

case "$sanitize" in
  "")
    bash scripts/setup.sh build
    # Octave runs MATPOWER's power flow for the peer tests (label peers); pandas is for the
    # Python package's DataFrame (test PythonPackage).
    bash scripts/install-packages.sh octave python3 python3-pandas
    ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
    ;;
  thread)
    BUILD_TYPE=RelWithDebInfo bash scripts/setup.sh build-tsan -DVAVURIV_SANITIZE=thread -DVAVURIV_BUILD_BENCH=OFF
    TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" --timeout 600 -R "Concurrency|StreamedConversion"
    ;;
  *)
    BUILD_TYPE=RelWithDebInfo bash scripts/setup.sh build-asan -DVAVURIV_SANITIZE="$sanitize" -DVAVURIV_BUILD_BENCH=OFF
    ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
      ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout 900 -LE scale
    ;;
esac
