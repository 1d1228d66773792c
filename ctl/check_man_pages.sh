#!/usr/bin/env bash
# Formats each manual page with every groff warning on; any output is a fault.
set -euo pipefail
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
status=0
for page in "$@"; do
  [ -f "$page" ] || { echo "$page: no such page"; status=1; continue; }
  out=$(groff -man -ww -z "$page" 2>&1) || true
  if [ -n "$out" ]; then
    echo "$page:"; echo "$out"; status=1
  fi
done
exit $status
