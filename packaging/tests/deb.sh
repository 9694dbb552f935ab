#!/usr/bin/env bash
# Packs the build as a .deb and checks what a clean Debian machine is told: the Qt libraries,
# the Qt platform plugins and the Japanese font among the dependencies, the sound servers only
# recommended, the files in /usr, a game that plays in the player's folder from there, and
# nothing for Debian's own checker, lintian, to report.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/installed.sh"

# Named, the component leaves the build's install_manifest.txt alone. libarchive, which packs
# the files, reads non-ASCII names only under a UTF-8 locale.
LC_ALL=C.UTF-8 cpack --config "$build/CPackConfig.cmake" -B "$tmp" \
    -D CPACK_INSTALL_CMAKE_PROJECTS="$build;garutoran;Unspecified;/" >"$tmp/log" 2>&1 ||
    { cat "$tmp/log" >&2; exit 1; }
deb=$(echo "$tmp"/garutoran_*.deb)

failed=0
fields() { dpkg-deb -f "$deb" "$1" | tr -d ' ' | tr ',' '\n' | sed 's/(.*//'; }
depends=$(fields Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins fonts-ipafont-gothic; do
    grep -qx "$package" <<<"$depends" || { echo "FAIL: $package not in Depends" >&2; failed=1; }
done
# The game starts without sound: libpipewire is recommended, the sound servers suggested.
# Qt Multimedia, libcanberra and their audio stacks are not needed.
if grep -xE 'libpipewire-0.3-0|libpipewire-0.3-modules|pulseaudio|pipewire|pipewire-pulse|wireplumber|libcanberra.*|libqt6multimedia6' \
    <<<"$depends"; then
    echo "FAIL: a sound server's package or Qt Multimedia in Depends" >&2
    failed=1
fi
for package in qt6-translations-l10n libpipewire-0.3-0; do
    grep -qx "$package" <<<"$(fields Recommends)" ||
        { echo "FAIL: $package not recommended" >&2; failed=1; }
done
grep -qx qt6-wayland <<<"$(fields Suggests)" ||
    { echo "FAIL: qt6-wayland not suggested" >&2; failed=1; }
# Its own message boxes say what went wrong: no dialog tools.
if dpkg-deb -f "$deb" Depends Recommends Suggests | grep -E 'zenity|kdialog|x11-utils'; then
    echo "FAIL: a dialog tool among the dependencies" >&2
    failed=1
fi

dpkg-deb -x "$deb" "$tmp/root"
# Debian keeps the commands of games in /usr/games.
for path in games/garutoran share/garutoran/hyo.txt \
    share/applications/io.github.garutoran.Garutoran.desktop share/man/man6/garutoran.6.gz \
    share/doc/garutoran/copyright share/doc/garutoran/changelog.gz; do
    [ -e "$tmp/root/usr/$path" ] || { echo "FAIL: /usr/$path not in the package" >&2; failed=1; }
done
for folder in bin libexec; do
    [ ! -e "$tmp/root/usr/$folder" ] || { echo "FAIL: the package has a /usr/$folder" >&2; failed=1; }
done
entry=$tmp/root/usr/share/applications/io.github.garutoran.Garutoran.desktop
grep -qx "Exec=/usr/games/garutoran" "$entry" ||
    { echo "FAIL: the menu entry does not start /usr/games/garutoran" >&2; failed=1; }
# The changelog's latest entry is this version, as dpkg and the package tools read it.
changelog_version=$(zcat "$tmp/root/usr/share/doc/garutoran/changelog.gz" |
    dpkg-parsechangelog -l - -S Version)
version=$(dpkg-deb -f "$deb" Version)
[ "$changelog_version" = "$version" ] ||
    { echo "FAIL: the changelog is at $changelog_version, the package at $version" >&2; failed=1; }
# The packaged game finds its shipped files beside it and plays in the player's folder.
mkdir "$tmp/home"
(HOME=$tmp/home QT_QPA_PLATFORM=offscreen exec "$tmp/root/usr/games/garutoran") >"$tmp/out" 2>&1 &
game=$!
folder=$tmp/home/.local/share/garutoran
wait_for_play "$game" "$folder" && cmp -s "$tmp/root/usr/share/garutoran/po.wav" "$folder/po.wav" ||
    fail "the packaged game does not play in $folder: $(cat "$tmp/out")"
end "$game"

# The metainfo, checked with the menu entry it launches, as software centres read the package.
appstreamcli validate-tree --no-net "$tmp/root" >"$tmp/appstream" ||
    { echo "FAIL: appstreamcli validate-tree:" >&2; cat "$tmp/appstream" >&2; failed=1; }

# Errors and warnings alike; lintian wants to be told that running as root is meant.
lintian_args=(--fail-on error,warning)
[ "$(id -u)" -ne 0 ] || lintian_args+=(--allow-root)
if ! lintian "${lintian_args[@]}" "$deb" >"$tmp/lintian" 2>&1 || [ -s "$tmp/lintian" ]; then
    echo "FAIL: lintian:" >&2
    cat "$tmp/lintian" >&2
    failed=1
fi
exit "$failed"
