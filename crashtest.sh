#!/usr/bin/env bash
# Kills the crash driver N times (default 1000) at random moments while it posts, checking the
# store's books after every kill. BUILD_DIR chooses the build (default build/crash, configured as
# Release when new; build/test gives the sanitizer build); SEED repeats a run's choices, MAX_MS is
# the longest the driver runs before a kill (default 600). STORE names a store to run on (a copy of
# it; e.g. the ten-year benchmark shop, KOVA_BENCH_CACHE/big_shop_ten_years_v<N>.db) instead of a
# new one: not for CI, every check reads the whole store.
set -euo pipefail
cd "$(dirname "$0")"
kills=${1:-1000}
build=${BUILD_DIR:-build/crash}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVA_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target kova_crash_driver -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
seed=${SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
[ -n "${STORE:-}" ] && export KOVA_CRASH_STORE="$STORE"
exec "$build/kova_crash_driver" harness "$kills" "$seed" "${MAX_MS:-600}"
