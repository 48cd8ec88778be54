#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts KOVA.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kova_ensure_pkgs "${KOVA_RUNTIME_PKGS[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVA_TESTS=OFF -DKOVA_BENCH=OFF >/dev/null
cmake --build build/release --target kova -j"$(nproc)"
exec build/release/kova "$@"
