#!/usr/bin/env bash
# The Debian package: CPack makes quorbel_VERSION_amd64.deb from the build; it holds exactly the
# files of installed-files.txt under /usr (what the install test checks), depends on the
# libraries its programs link, describes itself, and lintian finds no error in it.
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=stage.sh
. "$here/stage.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
package=$work/quorbel_${version}_amd64.deb
[ -f "$package" ] || fail "no $(basename "$package"); made: $(ls "$work")"

diff -u <(expected_files "$here/installed-files.txt" | sed 's|^|usr/|') \
  <(dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort) ||
  fail "the package's files differ from installed-files.txt (- expected, + packaged)"

depends=$(dpkg-deb -f "$package" Depends)
for library in libavformat59 libavcodec59 libqt6widgets6 libc6 qt6-qpa-plugins; do
  [[ ", $depends" == *", $library"* ]] || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$package" Description | wc -l)" -gt 2 ] || fail "no long description"

# Its warnings are shown; only errors fail the test.
status=0
lintian --fail-on error "$package" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" >&2 || true
[ "$status" -eq 0 ] || fail "lintian reports errors"
echo "package test: $(basename "$package"), $(dpkg-deb -c "$package" | grep -vc '^d') files, no lintian errors"
