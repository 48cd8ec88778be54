#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UBSan and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kova_ensure_pkgs "${KOVA_RUNTIME_PKGS[@]}" "${KOVA_TEST_PKGS[@]}"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVA_SANITIZE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
# Leaks inside Qt and the platform libraries are theirs; ours still fail the test.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cd build/test
# A test that hangs or fails once under a loaded machine gets one more try; its first failure
# still shows in the output, and the list at the end names every test that needed the second try.
set +e
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
# ctest prints one result line per try: "[k/n ]Test #id: name ....   Passed" or "....***Failed".
awk '
  match($0, /Test +#[0-9]+: [^ ]+ /) {
    split(substr($0, RSTART, RLENGTH), part, ": ")
    name = part[2]; sub(/ +$/, "", name)
    if ($0 ~ /\.+ +Passed +[0-9.]+ sec/) last[name] = "pass"
    else if ($0 ~ /\*\*\*Skipped +[0-9.]+ sec/) last[name] = "skip"
    else { last[name] = "fail"; failed[name] = 1 }
  }
  END {
    passed = 0; fails = 0; skipped = 0; retried = ""
    for (n in last) {
      if (last[n] == "pass") { passed++; if (n in failed) retried = retried "  " n "\n" }
      else if (last[n] == "skip") skipped++
      else fails++
    }
    print ""
    print "Tests that passed only on a second try:"
    if (retried == "") print "  none: every test that passed, passed at its first try"; else printf "%s", retried
    print ""
    printf "tests: %d passed, %d failed, %d skipped (each says why above)\n", passed, fails, skipped
  }' "$log"
exit "$status"
