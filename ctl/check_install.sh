#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and checks that mivractl and the
# manual pages named arrive, and that man reads the installed pages.
# Usage: check_install.sh BUILD_DIR PREFIX BINDIR MANDIR PAGE...
set -euo pipefail
build=$1 prefix=$2 bindir=$3 mandir=$4
shift 4
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "install failed"; exit 1; }
[ -x "$prefix/$bindir/mivractl" ] || { echo "not installed: $bindir/mivractl"; exit 1; }
for page in "$@"; do
  [ -f "$prefix/$mandir/man1/$page.1" ] || { echo "not installed: $mandir/man1/$page.1"; exit 1; }
done
command -v man >/dev/null 2>&1 || { echo "man is not installed"; exit 77; }
# The page is read whole before it is searched: a search that stops at its
# first match would cut man off, and the pipe would fail.
for page in "$@"; do
  out=$(MANWIDTH=80 man -l "$prefix/$mandir/man1/$page.1" 2>&1 >/dev/null) ||
    { echo "man -l $page.1 failed: $out"; exit 1; }
  [ -z "$out" ] || { echo "man -l $page.1: $out"; exit 1; }
  shown=$(MANWIDTH=80 man -l "$prefix/$mandir/man1/$page.1" 2>/dev/null) ||
    { echo "man -l $page.1 failed"; exit 1; }
  grep -q "^NAME" <<<"$shown" || { echo "man -l $page.1 shows no NAME section"; exit 1; }
done
rm -rf "$prefix"
