#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and checks what mivra-mqtt
# brings: the program, its manual page (read by man), the systemd service and
# the example config, which the installed program reads without an error.
# Usage: check_install.sh BUILD_DIR PREFIX BINDIR MANDIR SYSCONFDIR
set -euo pipefail
build=$1 prefix=$2 bindir=$3 mandir=$4 sysconfdir=$5
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "install failed"; exit 1; }
for file in "$bindir/mivra-mqtt" "$mandir/man1/mivra-mqtt.1" lib/systemd/system/mivra-mqtt.service \
    "$sysconfdir/mivra/mivra-mqtt.ini"; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
out=$("$prefix/$bindir/mivra-mqtt" --config "$prefix/$sysconfdir/mivra/mivra-mqtt.ini" --version 2>&1) ||
  { echo "the example config is refused: $out"; exit 1; }
grep -q '^ExecStart=.*/mivra-mqtt --config .*/mivra/mivra-mqtt.ini$' \
  "$prefix/lib/systemd/system/mivra-mqtt.service" || { echo "the service starts no mivra-mqtt"; exit 1; }
bash "$(dirname "$0")/../scripts/check_man_page.sh" "$prefix/$mandir/man1/mivra-mqtt.1" || exit $?
rm -rf "$prefix"
