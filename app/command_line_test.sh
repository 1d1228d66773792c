#!/usr/bin/env bash
# mivra --help and --version print and end with status 0 before any window or
# file exists; any other argument, and a desktop session's -session without its
# id, is named in an error with status 2. (-session ID starting the program is
# desktop_session_test.sh's.)
# Usage: command_line_test.sh MIVRA VERSION
set -euo pipefail
mivra=$1
version=$2
work=$(mktemp -d /tmp/mivra-cmdline-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A display that cannot be reached: a program that tried to open a window would fail.
export DISPLAY=:9999 QT_QPA_PLATFORM=xcb

# arguments ~ status ~ what stdout starts with ~ what stderr holds
cases=(
  "--help~0~Usage: mivra [--help | --version]~"
  "-h~0~Usage: mivra [--help | --version]~"
  "--version~0~mivra $version~"
  "--bogus~2~~mivra: unknown option \"--bogus\" (mivra takes no arguments; try mivra --help)"
  "schedule.tmr~2~~mivra: unexpected argument \"schedule.tmr\" (mivra takes no arguments; try mivra --help)"
  "-session~2~~mivra: option \"-session\" takes one session id (try mivra --help)"
)
for c in "${cases[@]}"; do
  IFS='~' read -r args want_status want_out want_err <<<"$c"
  status=0
  timeout 20 "$mivra" "$args" >out.txt 2>err.txt || status=$?
  [ "$status" = "$want_status" ] || fail "$args: status $status, not $want_status"
  [ "$(head -n1 out.txt)" = "$want_out" ] || fail "$args: stdout starts \"$(head -n1 out.txt)\""
  [ "$(cat err.txt)" = "$want_err" ] || fail "$args: stderr \"$(cat err.txt)\""
  for f in mivra.ini mivra.log untitled.tmr; do
    [ ! -e "$f" ] || fail "$args created $f"
  done
  rm -f out.txt err.txt
done
for option in --version "-session ID"; do
  grep -q -- "$option" <("$mivra" --help) || fail "--help does not list $option"
done

# An answer that cannot be written is a failure, said on stderr.
status=0
timeout 20 "$mivra" --version >/dev/full 2>err.txt || status=$?
[ "$status" = 1 ] || fail "--version to a full disk: status $status, not 1"
grep -q "^mivra: cannot write the answer: " err.txt || fail "--version to a full disk said \"$(cat err.txt)\""
rm -f err.txt
[ -z "$(ls -A)" ] || fail "files left: $(ls -A | tr '\n' ' ')"
exit $failed
