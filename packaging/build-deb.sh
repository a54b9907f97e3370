#!/usr/bin/env bash
# Builds the Debian package: a Release build of what is installed (no tests),
# then cpack -G DEB. The package lands in the build folder as
# velkora_<version>_<arch>.deb; its path is the last line printed.
#   packaging/build-deb.sh [BUILD_DIR]      (default: build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
. ./scripts-common.sh
velkora_install_packages dpkg-dev fakeroot
build="${1:-build-deb}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKORA_SANITIZE= -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" --target velkora-installed
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/velkora_*.deb | head -n 1)
dpkg-deb --field "$deb" Package Version Architecture Depends
echo "$deb"
