#!/usr/bin/env bash
# Builds the Debian package (./package.sh) or takes the one given, and checks it as a user would
# meet it: its control data, its files, Debian's own checkers (lintian, desktop-file-validate: any
# error fails), that apt can resolve its dependencies on this Debian, and that the unpacked program
# starts — it answers --version and, on the offscreen platform with an empty home folder, creates
# its store and waits at the first-run password window.
# Not part of ./test.sh: it makes a release build of its own, which takes minutes.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh
kova_ensure_pkgs "${KOVA_PACKAGE_CHECK_PKGS[@]}"
deb=${1:-$(./package.sh | tail -n 1)}
[[ -f $deb ]] || { echo "no package: $deb" >&2; exit 1; }
version=$(sed -n 's/^project(kova VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
build=$(sed -n 's/^set(KOVA_BUILD \([0-9]*\))/\1/p' CMakeLists.txt)

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

info=$(dpkg-deb -I "$deb")
field() { dpkg-deb -f "$deb" "$1"; }
check "package name kova" test "$(field Package)" = kova
check "version $version-$build" test "$(field Version)" = "$version-$build"
check "architecture amd64" test "$(field Architecture)" = amd64
depends=$(field Depends)
for pkg in libqt6widgets6 libqt6network6 libqt6gui6 libqt6core6 libsqlite3-0 libsodium23 \
           libssl3 fonts-noto-core fonts-noto-color-emoji xdg-utils pkexec; do
  check "depends on $pkg" grep -qE "(^|, )$pkg( |,|$)" <<<"$depends"
done
check "no -dev package among the dependencies" bash -c '! grep -q -- "-dev\b" <<<"$1"' _ "$depends"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/kova ./usr/share/applications/kova.desktop ./usr/share/icons/hicolor/256x256/apps/kova.png \
            ./usr/share/doc/kova/copyright ./usr/share/doc/kova/changelog.Debian.gz ./usr/share/man/man1/kova.1.gz; do
  check "contains $path" grep -qx -- "$path" <<<"$contents"
done
check "nothing outside /usr" bash -c '! grep -v "^\./usr\(/\|$\)" <<<"$1" | grep -qv "^\./$"' _ "$contents"

# Debian's package checker; its whole report is shown, and an error fails the check.
echo "lintian:"
set +e
lintian_out=$(lintian --fail-on error --display-info --tag-display-limit 0 "$deb" 2>&1)
lintian_status=$?
set -e
sed 's/^/  /' <<<"${lintian_out:-(nothing to report)}"
check "lintian reports no error" test "$lintian_status" -eq 0
check "the synopsis does not repeat the package name" bash -c '! grep -qi "^kova" <<<"$1"' _ "$(field Description | head -n 1)"

# apt resolves the dependencies against this machine's package lists (a simulation, changes nothing).
check "apt can install it (simulated)" bash -c 'apt-get -s install "$1" >/dev/null 2>&1' _ "$(realpath "$deb")"

root=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$root" "$home"' EXIT
dpkg -x "$deb" "$root"
desktop=$root/usr/share/applications/kova.desktop
# desktop-file-validate exits non-zero on an error; warnings and hints are shown.
check "desktop entry: desktop-file-validate finds no error" bash -c \
  'out=$(desktop-file-validate "$1" 2>&1); status=$?; [[ -z $out ]] || sed "s/^/  /" <<<"$out"; exit $status' _ "$desktop"
check "desktop entry: category Office;Finance" grep -qx 'Categories=Office;Finance;' "$desktop"
check "desktop entry: Vietnamese comment" grep -qx 'Comment\[vi\]=Phần mềm quản lý bán hàng cho cửa hàng nhỏ' "$desktop"
check "desktop entry: starts kova with its icon" bash -c 'grep -qx Exec=kova "$1" && grep -qx Icon=kova "$1"' _ "$desktop"
check "every library of the program is found" bash -c '! ldd "$1" | grep -q "not found"' _ "$root/usr/bin/kova"
check "--version answers" test "$("$root/usr/bin/kova" --version)" = "KOVA $version (build $build)"
check "manual page names the program and --version" bash -c \
  'page=$(man -l "$1" 2>/dev/null); grep -q "kova - " <<<"$page" && grep -q -- "--version" <<<"$page"' _ \
  "$root/usr/share/man/man1/kova.1.gz"
check "changelog names this version" bash -c 'zcat "$1" | head -n 1 | grep -qF "kova ($2)"' _ \
  "$root/usr/share/doc/kova/changelog.Debian.gz" "$version-$build"

set +e
HOME=$home QT_QPA_PLATFORM=offscreen timeout 8 "$root/usr/bin/kova" >"$home/out.txt" 2>&1
status=$?
set -e
# 124: still running when the time was up, i.e. it started and waits for the first password.
check "starts and keeps running (status $status)" test "$status" -eq 124
check "created its store in the home folder" test -s "$home/.kova/kova_data.db"
check "no crash report on its output" bash -c '! grep -qiE "segmentation|abort|error while loading" "$1"' _ "$home/out.txt"

echo
if ((failures)); then echo "$failures check(s) failed for $deb"; exit 1; fi
echo "all checks passed for $deb"
