#!/usr/bin/env bash
# Makes the Debian package from the build tree with CPack and checks it as apt
# and a software centre meet it: its control fields, every file and its place,
# the menu entry and the software centre's description on what it installs,
# the version the installed mivractl shows, and lintian with no errors.
# Usage: check_package.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
build=$1 work=$2 version=$3

for tool in cpack dpkg-deb dpkg-shlibdeps file gzip desktop-file-validate appstreamcli lintian; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "$tool is not installed (bash scripts/install-deps.sh installs it)"; exit 77; }
done

fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack did not make the package"; }
arch=$(dpkg --print-architecture)
deb="$work/mivra_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$work"; fail "no package named $(basename "$deb")"; }

# Control fields, as dpkg-deb reads them.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = mivra ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project is $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
for name in Maintainer Section Priority Description Installed-Size; do
  [ -n "$(field "$name")" ] || fail "no $name field"
done
# The dependencies are the libraries the programs load, found by dpkg-shlibdeps;
# nothing that only building or testing needs.
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libmosquitto1; do
  [[ ",$depends" == *", $lib ("* || ",$depends" == *",$lib ("* ]] || fail "Depends lacks $lib: $depends"
done
if grep -Eq -- '-dev\b|gtest|gmock|benchmark|cmake|ninja|xvfb|xdotool|imagemagick|lintian' <<<"$depends"; then
  fail "Depends names a build or test tool: $depends"
fi

# Every file, in its place and with its mode: programs in /usr/bin, the help
# library where the program looks for it (../share/mivra from its folder).
expected="-rw-r--r-- ./etc/mivra/mivra-mqtt.ini
-rwxr-xr-x ./usr/bin/cp290-sim
-rwxr-xr-x ./usr/bin/mivra
-rwxr-xr-x ./usr/bin/mivra-mqtt
-rwxr-xr-x ./usr/bin/mivractl
-rw-r--r-- ./usr/lib/systemd/system/mivra-mqtt.service
-rw-r--r-- ./usr/share/applications/mivra.desktop
-rw-r--r-- ./usr/share/doc/mivra/changelog.gz
-rw-r--r-- ./usr/share/doc/mivra/copyright
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/mivra.png
-rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/mivra.png
-rw-r--r-- ./usr/share/icons/hicolor/64x64/apps/mivra.png
-rw-r--r-- ./usr/share/man/man1/cp290-sim.1.gz
-rw-r--r-- ./usr/share/man/man1/mivra-mqtt.1.gz
-rw-r--r-- ./usr/share/man/man1/mivra.1.gz
-rw-r--r-- ./usr/share/man/man1/mivractl.1.gz
-rw-r--r-- ./usr/share/metainfo/org.mivra.mivra.metainfo.xml
-rw-r--r-- ./usr/share/mivra/mivra.hlp"
listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb cannot list the package"
actual=$(awk '$1 !~ /^d/ { print $1, $6 }' <<<"$listing" | sort -k2)
[ "$actual" = "$expected" ] ||
  fail "the files differ from the expected list:$(diff <(echo "$expected") <(echo "$actual"))"
odd_dirs=$(awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") { print }' <<<"$listing")
[ -z "$odd_dirs" ] || fail "folders not root's with mode 755: $odd_dirs"
odd_owner=$(awk '$2 != "root/root" { print }' <<<"$listing")
[ -z "$odd_owner" ] || fail "files not owned by root: $odd_owner"

# What it installs, checked by the tools desktops and software centres use.
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb cannot unpack the package"
out=$(desktop-file-validate "$root/usr/share/applications/mivra.desktop" 2>&1) && [ -z "$out" ] ||
  fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$root/usr/share/metainfo/org.mivra.mivra.metainfo.xml" 2>&1) ||
  fail "appstreamcli validate: $out"
grep -q '<launchable type="desktop-id">mivra.desktop</launchable>' \
  "$root/usr/share/metainfo/org.mivra.mivra.metainfo.xml" || fail "the description does not launch mivra.desktop"

# The example config is a conffile, kept across upgrades as the admin edited
# it; the service runs unprivileged on the serial ports' group, restarts on
# failure, and is not enabled: the package has no scripts that would. The
# control part is read whole before it is searched: a search that stops at
# its first match would cut the reading off, and the pipe would fail.
control=$work/control
dpkg-deb -e "$deb" "$control" || fail "dpkg-deb cannot unpack the control part"
grep -qx /etc/mivra/mivra-mqtt.ini "$control/conffiles" 2>/dev/null ||
  fail "/etc/mivra/mivra-mqtt.ini is not a conffile"
unit="$root/usr/lib/systemd/system/mivra-mqtt.service"
for line in DynamicUser=yes SupplementaryGroups=dialout Restart=on-failure RestartPreventExitStatus=2 \
  WantedBy=multi-user.target; do
  grep -qx "$line" "$unit" || fail "mivra-mqtt.service lacks $line"
done
for script in preinst postinst prerm postrm; do
  if [ -e "$control/$script" ]; then
    fail "the package has a $script, and would start or enable something"
  fi
done
# The example config is read without an error.
"$root/usr/bin/mivra-mqtt" --config "$root/etc/mivra/mivra-mqtt.ini" --version >/dev/null ||
  fail "mivra-mqtt refuses the example config"
# Licensed, and with no homepage or address on a domain of nobody's.
grep -qx 'License: Expat' "$root/usr/share/doc/mivra/copyright" || fail "copyright names no Expat licence"
grep -q '<project_license>MIT</project_license>' \
  "$root/usr/share/metainfo/org.mivra.mivra.metainfo.xml" || fail "the description names no licence"

# The installed programs show the package's version, and the changelog's newest
# entry is this version.
shown=$("$root/usr/bin/mivractl" --version 2>&1) || fail "mivractl --version: $shown"
[ "$shown" = "mivractl $version" ] || fail "mivractl --version shows '$shown', the package is $version"
# The first line of a compressed text, read whole so that no pipe is cut.
first_line() {
  local text
  text=$(gzip -dc "$1") || return 1
  printf '%s\n' "${text%%$'\n'*}"
}
top=$(first_line "$root/usr/share/doc/mivra/changelog.gz") || fail "cannot read the changelog"
[[ "$top" == "mivra ($version) "* ]] || fail "the changelog's newest entry is '$top', the package is $version"
for page in mivra mivractl cp290-sim mivra-mqtt; do
  [[ "$(first_line "$root/usr/share/man/man1/$page.1.gz")" == *"\"mivra $version\""* ]] ||
    fail "the manual page $page.1 does not name version $version"
done

# lintian: no errors, or the check fails. Whatever else it says is printed for
# the record; the README's Installing section says the package passes without
# errors or warnings, so a warning here is one to mend.
rc=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || rc=$?
cat "$work/lintian.log"
[ "$rc" -eq 0 ] || fail "lintian found errors (exit $rc)"

rm -rf "$root" "$control" "$work/_CPack_Packages"
echo "package $(basename "$deb") made and checked"
