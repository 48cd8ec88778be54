#!/usr/bin/env bash
# Builds the Debian package of KOVA from a release build: build/package/kova_{VERSION}-{BUILD}_amd64.deb
# (VERSION and BUILD come from CMakeLists.txt). Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kova_ensure_pkgs "${KOVA_RUNTIME_PKGS[@]}" "${KOVA_PACKAGE_PKGS[@]}"
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVA_TESTS=OFF -DKOVA_BENCH=OFF >/dev/null
cmake --build build/package --target kova -j"$(nproc)"
rm -f build/package/kova_*.deb
(cd build/package && cpack -G DEB >/dev/null)
ls "$PWD"/build/package/kova_*.deb
