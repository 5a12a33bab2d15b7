#!/usr/bin/env bash
# Builds the Debian package from the build folder $1, installs it with apt as a user would,
# checks what the system then knows (the files, the programs, the KISS log type, the desktop
# entry for it), removes it again and checks that nothing is left.
# Needs root; a machine where the package is already installed is left alone.
#   scripts/check-package.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
id=net.kestralix.decoder

rm -f "$build"/kestralix_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/kestralix_*.deb)
echo "check-package: built $deb"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || { echo "no Qt dependency" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
    echo "check-package: not root, install and removal not checked"
    exit 0
fi
if dpkg-query -W -f='${Status}' kestralix 2>/dev/null | grep -q "install ok installed"; then
    echo "check-package: kestralix is installed on this machine already; left alone"
    exit 0
fi

apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=300 "$@" >/dev/null
}
failed=0
fail() {
    echo "check-package: $*" >&2
    failed=1
}

apt_get install --no-install-recommends "$deb"
files=$(dpkg -L kestralix | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ "$(echo "$files" | wc -l)" -eq 13 ] || fail "expected 13 files, got: $files"
for program in kestralix kestralix-decode kestralix-kiss-server; do
    [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program not on the PATH"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version >/dev/null \
        || fail "$program --version"
done
work=$(mktemp -d)
cp data/sample.kss "$work/"
kestralix-decode "$work/sample.kss" >/dev/null && [ -s "$work/sample.csv" ] || fail "kestralix-decode"
rm -rf "$work"
# The system's triggers took in the new type and the entry that opens it.
grep -q 'application/x-kiss-log:\*\.kss' /usr/share/mime/globs2 || fail "*.kss not in the MIME database"
grep -q "application/x-kiss-log=.*$id.desktop" /usr/share/applications/mimeinfo.cache \
    || fail "the desktop entry is not registered for application/x-kiss-log"

apt_get purge kestralix
dpkg-query -W -f='${Status}' kestralix 2>/dev/null | grep -q "install ok installed" \
    && fail "still installed after removal"
for f in $files; do
    [ ! -e "$f" ] || fail "$f left behind"
done
grep -q 'application/x-kiss-log' /usr/share/mime/globs2 && fail "*.kss still in the MIME database"

[ "$failed" = 0 ] || exit 1
echo "check-package: installed with apt, checked and removed cleanly"
