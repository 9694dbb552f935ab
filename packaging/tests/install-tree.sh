#!/usr/bin/env bash
# Installs the build under a prefix outside /usr into a temporary DESTDIR, and checks the tree:
# every file in its place, the shipped files as in assets/, a valid menu entry and metainfo.
set -euo pipefail
build=$1
assets=$(cd "$(dirname "$0")/../../assets" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

prefix=/opt/garutoran-test
# Named, the component installs every rule and leaves the build's install_manifest.txt alone.
DESTDIR=$tmp cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null
root=$tmp$prefix
id=io.github.garutoran.Garutoran

failed=0
check() { "$@" || { echo "FAIL: $*" >&2; failed=1; }; }

# A prefix other than /usr keeps the command in bin/.
check test -x "$root/bin/garutoran"
check test ! -e "$root/libexec"
check test -f "$root/share/man/man6/garutoran.6.gz"
check test -f "$root/share/doc/garutoran/copyright"
check test -f "$root/share/doc/garutoran/changelog.gz"
for name in hyo.txt ガルトラン.txt Garutoran-en.txt bakyun.wav po.wav; do
    check cmp "$assets/$name" "$root/share/garutoran/$name"
done

# The menu entry starts the game of this prefix, which need not be on the PATH.
entry=$root/share/applications/$id.desktop
check grep -qx "Exec=$prefix/bin/garutoran" "$entry"
check grep -qx "Icon=$id" "$entry"
# Warnings and hints count too: a menu may hide or misfile an entry for them.
report=$(desktop-file-validate "$entry" 2>&1) || true
[ -z "$report" ] || { echo "FAIL: desktop-file-validate: $report" >&2; failed=1; }
# The entry in English and in Japanese.
check grep -qx "Name=Garutoran" "$entry"
check grep -qx "Name\[ja\]=ガルトラン" "$entry"
# The metainfo, under the catalogue's lower-case identifier, clean down to the pedantic hints,
# in both languages.
metainfo=$root/share/metainfo/${id,,}.metainfo.xml
report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || true
if grep -q '^[EWIP]: ' <<<"$report"; then
    echo "FAIL: appstreamcli validate --pedantic: $report" >&2
    failed=1
fi
check grep -q '<summary xml:lang="ja">' "$metainfo"
check grep -q '<name xml:lang="ja">ガルトラン</name>' "$metainfo"

for size in 16 22 24 32 48 64 128 256; do
    icon=$root/share/icons/hicolor/${size}x$size/apps/$id.png
    check test "$(identify -format '%wx%h' "$icon")" = "${size}x$size"
done
check cmp "$assets/src/bullethole.svg" "$root/share/icons/hicolor/scalable/apps/$id.svg"
exit "$failed"
