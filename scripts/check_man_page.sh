#!/usr/bin/env bash
# Checks that man reads an installed manual page without a warning and shows
# its NAME section. Exits 77 (skipped) when man is not installed.
# Usage: check_man_page.sh PAGE_FILE
set -euo pipefail
page=$1
name=$(basename "$page")
command -v man >/dev/null 2>&1 || { echo "man is not installed"; exit 77; }
out=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) || { echo "man -l $name failed: $out"; exit 1; }
[ -z "$out" ] || { echo "man -l $name: $out"; exit 1; }
# The page is read whole before it is searched: a search that stops at its
# first match would cut man off, and the pipe would fail.
shown=$(MANWIDTH=80 man -l "$page" 2>/dev/null) || { echo "man -l $name failed"; exit 1; }
grep -q "^NAME" <<<"$shown" || { echo "man -l $name shows no NAME section"; exit 1; }
