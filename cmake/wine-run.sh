#!/bin/sh
# Runs a Windows program under Wine, as CTest's emulator of the cross build.
#   wine-run.sh PREFIX PROGRAM [ARGUMENT...]   runs PROGRAM in the Wine prefix PREFIX
#   wine-run.sh PREFIX --stop                  ends that prefix's wine server
# The first run creates and boots the prefix and starts a wine server that stays, both
# with their standard streams on /dev/null: Wine's background processes (the server,
# the services, the device drivers) would otherwise inherit the standard output of the
# program that started them, that is the pipe of the test, and CTest would wait for it
# to close. Each build folder has a prefix of its own.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs

if [ "${1:-}" = "--stop" ]; then
  [ -d "$prefix" ] && wineserver -k </dev/null >/dev/null 2>&1 || true
  exit 0
fi

mkdir -p "$prefix"
(
  # One test at a time starts the server and boots; the others wait here. Descriptor 9
  # (the lock) is closed for the server and wineboot, which outlive this block.
  flock 9
  # Status 0: a server was started now (2: one is running already).
  if wineserver -p300 9>&- </dev/null >/dev/null 2>&1; then
    wineboot -i 9>&- </dev/null >/dev/null 2>&1
  fi
) 9>"$prefix.lock"
# The program's streams go to files that are copied out once it has ended: a background
# process that Wine starts on the program's behalf would otherwise hold the test's pipe
# open after the program has ended, and CTest would wait for it until the timeout.
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$out" "$err"' EXIT
status=0
wine "$@" >"$out" 2>"$err" || status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  # Failed without a word: every test program prints before it can fail, so Wine did not
  # start it (seen once, on a loaded machine). It runs once more, and says so.
  echo "wine-run.sh: $1 ended with status $status and printed nothing; running it once more" >&2
  status=0
  wine "$@" >"$out" 2>"$err" || status=$?
fi
cat "$out"
cat "$err" >&2
exit $status
