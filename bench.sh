#!/usr/bin/env bash
# Installs what the benchmarks need, builds them in Release and prints the performance table
# (progress on standard error, the table on standard output). Each benchmark is repeated three
# times and the table shows the medians; arguments go to kova_bench after these defaults, e.g.
#   ./bench.sh --benchmark_filter='Dashboard|Inventory'
#   ./bench.sh --benchmark_repetitions=1
# The big-shop store is generated on the first run and kept in build/bench (big_shop_v<N>.db).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kova_ensure_pkgs "${KOVA_RUNTIME_PKGS[@]}" "${KOVA_BENCH_PKGS[@]}"
# Without the tests, so GoogleTest is not needed here.
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVA_TESTS=OFF -DKOVA_BENCH=ON >/dev/null
cmake --build build/bench --target kova_bench -j"$(nproc)" >&2
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec build/bench/kova_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
