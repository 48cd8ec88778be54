#!/usr/bin/env bash
# Installs what the benchmarks need, builds them in Release and prints their table.
# Arguments go to kova_bench, e.g. ./bench.sh --benchmark_filter=Search
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kova_ensure_pkgs "${KOVA_RUNTIME_PKGS[@]}" "${KOVA_BENCH_PKGS[@]}"
# Without the tests, so GoogleTest is not needed here.
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVA_TESTS=OFF -DKOVA_BENCH=ON >/dev/null
cmake --build build/bench --target kova_bench -j"$(nproc)"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec build/bench/kova_bench "$@"
