#!/usr/bin/env bash
# Builds the Debian package mivra_VERSION_ARCH.deb in build/package: a release
# build with Debian's hardening flags, packed by CPack. Install it with
#   sudo apt install ./build/package/mivra_*.deb
# Set JOBS to limit the parallel compile jobs (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# Debian's own compiler and linker flags (fortify, stack protector, relro,
# bindnow), as a package built by Debian's tools would get them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake --preset package -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build --preset package -j"${JOBS:-$(nproc)}"
(cd build/package && cpack)
ls build/package/mivra_*.deb
