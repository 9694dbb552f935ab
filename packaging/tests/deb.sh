#!/usr/bin/env bash
# Packs the build as a .deb and checks what a clean Debian machine is told: the Qt libraries,
# the Qt platform plugins and the Japanese font among the dependencies, and the files in /usr.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Named, the component leaves the build's install_manifest.txt alone.
cpack --config "$build/CPackConfig.cmake" -B "$tmp" \
    -D CPACK_INSTALL_CMAKE_PROJECTS="$build;garutoran;Unspecified;/" >"$tmp/log" 2>&1 ||
    { cat "$tmp/log" >&2; exit 1; }
deb=$(echo "$tmp"/garutoran_*.deb)

failed=0
depends=$(dpkg-deb -f "$deb" Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')
for package in libqt6core6 libqt6gui6 libqt6widgets6 libcanberra0 libcanberra-pulse qt6-qpa-plugins \
    fonts-ipafont-gothic; do
    grep -qx "$package" <<<"$depends" || { echo "FAIL: $package not in Depends" >&2; failed=1; }
done
# The sounds go through libcanberra: Qt Multimedia and its audio stack are not needed.
if grep -i multimedia <<<"$depends"; then
    echo "FAIL: Qt Multimedia in Depends" >&2
    failed=1
fi

dpkg-deb -x "$deb" "$tmp/root"
for path in bin/garutoran libexec/garutoran/garutoran share/garutoran/hyo.txt \
    share/applications/io.github.garutoran.Garutoran.desktop; do
    [ -e "$tmp/root/usr/$path" ] || { echo "FAIL: /usr/$path not in the package" >&2; failed=1; }
done
entry=$tmp/root/usr/share/applications/io.github.garutoran.Garutoran.desktop
grep -qx "Exec=/usr/bin/garutoran" "$entry" ||
    { echo "FAIL: the menu entry does not start /usr/bin/garutoran" >&2; failed=1; }
# The metainfo, checked with the menu entry it launches, as software centres read the package.
appstreamcli validate-tree --no-net "$tmp/root" >"$tmp/appstream" ||
    { echo "FAIL: appstreamcli validate-tree:" >&2; cat "$tmp/appstream" >&2; failed=1; }
exit "$failed"
