#!/usr/bin/env bash
# Installs the build folder $1 into a temporary folder (prefix /usr) and checks the result as a
# desktop would see it: every file in its place, the desktop entry, the AppStream metadata
# and the KISS log type valid, each manual page rendering without warnings, each icon of its
# size, and the installed programs answering --version.
#   scripts/check-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: check-install.sh BUILD_DIR}" && pwd)
id=net.kestralix.decoder
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failed=0
fail() {
    echo "check-install: $*" >&2
    failed=1
}

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"

expected=(
    bin/kestralix bin/kestralix-decode bin/kestralix-kiss-server
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/mime/packages/$id.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    "share/icons/hicolor/48x48/apps/$id.png"
    "share/icons/hicolor/128x128/apps/$id.png"
    "share/icons/hicolor/256x256/apps/$id.png"
    share/man/man1/kestralix.1 share/man/man1/kestralix-decode.1
    share/man/man1/kestralix-kiss-server.1
)
for file in "${expected[@]}"; do
    [ -f "$usr/$file" ] || fail "missing $file"
done
installed=$(cd "$usr" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$installed" = "$wanted" ] || fail "unexpected files: $(comm -23 <(echo "$installed") <(echo "$wanted") | tr '\n' ' ')"

for program in kestralix kestralix-decode kestralix-kiss-server; do
    [ -x "$usr/bin/$program" ] || fail "$program is not executable"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/$program" --version \
        | grep -q "^$program Version " || fail "$program --version"
done

desktop="$usr/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
grep -qx 'Exec=kestralix %F' "$desktop" || fail "Exec line"
grep -qx 'MimeType=application/x-kiss-log;' "$desktop" || fail "MimeType line"
grep -q '^Categories=.*HamRadio;' "$desktop" || fail "HamRadio category"
grep -qx "Icon=$id" "$desktop" || fail "Icon line"

appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >/dev/null \
    || fail "appstreamcli validate $id.metainfo.xml"
appstreamcli validate-tree --no-net "$root" >/dev/null || fail "appstreamcli validate-tree"

# The type database built from our entry alone maps *.kss to the KISS log type.
out=$(update-mime-database "$usr/share/mime" 2>&1) || fail "update-mime-database: $out"
grep -q '^50:application/x-kiss-log:\*\.kss$' "$usr/share/mime/globs2" || fail "*.kss glob"
grep -q 'KISS log' "$usr/share/mime/application/x-kiss-log.xml" || fail "KISS log comment"

for page in "$usr"/share/man/man1/*.1; do
    out=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page"
    [ -z "$out" ] || fail "man -l $page warns: $out"
    [ "$(MANWIDTH=80 man -l "$page" 2>/dev/null | wc -l)" -gt 10 ] || fail "man -l $page is empty"
done

for size in 48 128 256; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    # Width and height in the PNG header, 32 bits big-endian each.
    read -r -a header < <(od -An -tu1 -j16 -N8 "$png")
    width=$(( (header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3] ))
    height=$(( (header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7] ))
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}"
done

[ "$failed" = 0 ] || exit 1
echo "check-install: ${#expected[@]} files installed and valid"
