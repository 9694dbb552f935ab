#!/usr/bin/env bash
# A game folder on a full disk or a read-only file system: the launcher says so, naming the
# folder and the reason, leaves the player's scores whole, and does not start the game. The
# disk and the read-only mount are made in a private mount namespace, so no root is needed.
set -euo pipefail
if [ "$1" != --inside ]; then
    unshare --user --map-root-user --mount true 2>/dev/null ||
        { echo "no private mount namespace here: skipped"; exit 77; }
    exec unshare --user --map-root-user --mount bash "$0" --inside "$1"
fi
build=$2
tmp=$(mktemp -d)
trap 'umount -R "$tmp/disk" 2>/dev/null || true; rm -rf "$tmp"' EXIT

# Named, the component leaves the build's install_manifest.txt alone.
DESTDIR=$tmp/dest cmake --install "$build" --prefix /usr --component Unspecified >/dev/null
launcher=$tmp/dest/usr/bin/garutoran
export LC_ALL=C HOME=$tmp/home XDG_DATA_HOME=$tmp/disk QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
folder=$XDG_DATA_HOME/garutoran

failed=0
# Expects the launcher to stop with a message naming the folder and the given reason.
refuses() {
    local status=0
    timeout 30 "$launcher" 2>"$tmp/err" || status=$?
    if [ "$status" != 1 ] || ! grep -qF "$folder" "$tmp/err" || ! grep -qF "$2" "$tmp/err"; then
        echo "FAIL: $1: exit status $status, message '$(cat "$tmp/err")'" >&2
        failed=1
    fi
}

mkdir "$tmp/disk"
mount -t tmpfs -o size=64k tmpfs "$tmp/disk"
mkdir "$folder"
cp "$(dirname "$launcher")"/../share/garutoran/* "$folder/"
printf '"player",100\r\n' >"$tmp/scores"
cp "$tmp/scores" "$folder/hyo.txt"
head -c 1M /dev/zero >"$tmp/disk/filler" 2>/dev/null || true
refuses "full disk, every file in place" "No space left on device"
rm "$folder/po.wav"
head -c 1M /dev/zero >>"$tmp/disk/filler" 2>/dev/null || true
refuses "full disk, a sound to copy" "No space left on device"
if ! cmp -s "$tmp/scores" "$folder/hyo.txt"; then
    echo "FAIL: full disk: the scores changed" >&2
    failed=1
fi
if ls -A "$folder" | grep -q '^\.'; then
    echo "FAIL: full disk: left $(ls -A "$folder" | grep '^\.')" >&2
    failed=1
fi

rm "$tmp/disk/filler"
mount --bind "$folder" "$folder"
mount -o remount,bind,ro "$folder"
refuses "read-only folder" "Read-only file system"
exit "$failed"
