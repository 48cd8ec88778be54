#!/usr/bin/env bash
# Fuzzes one reader with libFuzzer: ./fuzz.sh TARGET SECONDS (TARGET: csv, xlsx, money, manifest;
# default 60 seconds). Builds with clang into build/fuzz, grows a working corpus in
# build/fuzz/corpus/TARGET from the seeds in tests/fuzz/corpus/TARGET, and writes any input that
# crashes or breaks a property to build/fuzz/crashes/TARGET/. Keep a fixed finding in
# tests/fuzz/crashes/TARGET/: the test suite replays it from then on. Extra arguments go to libFuzzer.
set -euo pipefail
cd "$(dirname "$0")"
targets="csv xlsx money manifest"
target=${1:-}
if [[ -z $target || ! " $targets " =~ " $target " ]]; then
  echo "Cách dùng: ./fuzz.sh {${targets// /|}} [SECONDS]" >&2
  exit 2
fi
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
source scripts/deps.sh
kova_ensure_pkgs "${KOVA_RUNTIME_PKGS[@]}" "${KOVA_FUZZ_PKGS[@]}"
build=build/fuzz
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVA_FUZZ=ON \
    -DKOVA_TESTS=OFF -DKOVA_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target "kova_fuzz_$target" -j"$(nproc)"
mkdir -p "$build/corpus/$target" "$build/crashes/$target"
dict=()
[ -f "tests/fuzz/$target.dict" ] && dict=("-dict=tests/fuzz/$target.dict")
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The readers take files: the scratch file lives in memory when /dev/shm is there.
[ -d /dev/shm ] && export TMPDIR=/dev/shm
exec "$build/kova_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$build/crashes/$target/" "${dict[@]}" "$@" \
  "$build/corpus/$target" "tests/fuzz/corpus/$target"
