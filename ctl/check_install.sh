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
for page in "$@"; do
  bash "$(dirname "$0")/../scripts/check_man_page.sh" "$prefix/$mandir/man1/$page.1" || exit $?
done
rm -rf "$prefix"
