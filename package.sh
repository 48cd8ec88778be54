#!/usr/bin/env bash
# Builds the Debian package of KOVA from a release build: build/package/kova_{VERSION}-{BUILD}_amd64.deb
# (VERSION and BUILD come from CMakeLists.txt). Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kova_ensure_pkgs "${KOVA_RUNTIME_PKGS[@]}" "${KOVA_PACKAGE_PKGS[@]}"
# Every package put out names its own version at the top of its changelog.
version=$(sed -n 's/^project(kova VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-$(sed -n 's/^set(KOVA_BUILD \([0-9]*\))/\1/p' CMakeLists.txt)
logged=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[[ $logged == "$version" ]] || {
  echo "packaging/changelog begins with $logged; add an entry for $version at its top" >&2
  exit 1
}
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVA_TESTS=OFF -DKOVA_BENCH=OFF >/dev/null
cmake --build build/package --target kova -j"$(nproc)"
rm -f build/package/kova_*.deb
(cd build/package && cpack -G DEB >/dev/null)
ls "$PWD"/build/package/kova_*.deb
