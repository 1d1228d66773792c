#!/usr/bin/env bash
# The core and the command-line program link no Qt: each program named (the
# core's test programs, mivractl and its tests) is run through ldd, which must
# name no Qt library. Usage: check_core_links_no_qt.sh PROGRAM...
set -euo pipefail
if [ "$#" -eq 0 ]; then
  echo "no programs named"
  exit 1
fi
status=0
for program in "$@"; do
  if ldd "$program" | grep -i 'libQt'; then
    echo "$program links Qt"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "$# core programs link no Qt"
exit $status
