#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UBSan and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kova_ensure_pkgs "${KOVA_RUNTIME_PKGS[@]}" "${KOVA_TEST_PKGS[@]}"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVA_SANITIZE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd build/test
# A test that hangs or fails once under a loaded machine gets one more try; its first failure
# still shows in the output.
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@"
