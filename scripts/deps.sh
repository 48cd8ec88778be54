# Sourced by run.sh, test.sh and bench.sh: installs the Debian packages that are missing, and only those.
KOVA_RUNTIME_PKGS=(qt6-base-dev libsqlitecpp-dev libsqlite3-dev nlohmann-json3-dev libzip-dev
  libsodium-dev libqrencode-dev libpq-dev fonts-noto-core fonts-noto-color-emoji cmake ninja-build g++ pkg-config ccache xdg-utils)
# xvfb and the XCB damage and test extensions: the on-screen benchmark (bench/screen_bench.cpp).
KOVA_BENCH_PKGS=(libbenchmark-dev xvfb libxcb1-dev libxcb-damage0-dev libxcb-xtest0-dev)
# ./package.sh: dpkg-shlibdeps finds the package's library dependencies; CPack needs `file` for it.
KOVA_PACKAGE_PKGS=(dpkg-dev file)
# tests/package/check_deb.sh: Debian's own checkers of a package and of its menu entry.
KOVA_PACKAGE_CHECK_PKGS=(lintian desktop-file-utils)
# The test build compiles the benchmarks too, so they cannot rot unnoticed.
# zbar-tools: zbarimg reads the drawn transfer QR codes back. openssl: scripts/sign-update, whose
# signatures the update tests check. qt6-base-private-dev: the UI tests set the offscreen screen's
# size (1366×768, 1280×720, …). cups, printer-driver-cups-pdf, poppler-utils: the printing tests start
# a scheduler of their own with a PDF printer and read what it printed with pdftotext. postgresql:
# scripts/pg_cluster.sh starts a throwaway server for the tests of the store on a PostgreSQL server.
KOVA_TEST_PKGS=(libgtest-dev libgmock-dev "${KOVA_BENCH_PKGS[@]}" sqlite3 zip zbar-tools openssl qt6-base-private-dev
  cups printer-driver-cups-pdf poppler-utils postgresql)
# ./fuzz.sh: clang and its libFuzzer runtime.
KOVA_FUZZ_PKGS=(clang libclang-rt-dev)

kova_missing_pkgs() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

kova_ensure_pkgs() {
  local missing
  missing=$(kova_missing_pkgs "$@")
  [[ -z $missing ]] && return 0
  echo "Cài đặt gói còn thiếu: $missing"
  local SUDO=()
  [[ $(id -u) -ne 0 ]] && SUDO=(sudo)
  "${SUDO[@]}" apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends $missing
}
