#!/usr/bin/env bash
# A game folder on a full disk or a read-only file system: the installed game says so, naming the
# folder and the reason, leaves the player's scores whole, and does not play. Without a display
# it says so on standard error and ends with status 1. The disk and the read-only mount are made
# in a private mount namespace, so no root is needed; root needs no user namespace for it (a
# chroot, for one, allows none).
set -euo pipefail
if [ "$1" != --inside ]; then
    namespace=(--user --map-root-user --mount)
    [ "$(id -u)" -ne 0 ] || namespace=(--mount)
    unshare "${namespace[@]}" true 2>/dev/null ||
        { echo "no private mount namespace here: skipped"; exit 77; }
    exec unshare "${namespace[@]}" bash "$0" --inside "$1"
fi
build=$2
tmp=$(mktemp -d)
trap 'umount -R "$tmp/disk" 2>/dev/null || true; rm -rf "$tmp"' EXIT

# Named, the component leaves the build's install_manifest.txt alone.
DESTDIR=$tmp/dest cmake --install "$build" --prefix /usr --component Unspecified >/dev/null
game=$tmp/dest/usr/games/garutoran
export LC_ALL=C HOME=$tmp/home XDG_DATA_HOME=$tmp/disk
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
folder=$XDG_DATA_HOME/garutoran

failed=0
# Expects the game to stop with a message naming the folder and the given reason.
refuses() {
    local status=0
    timeout 30 "$game" 2>"$tmp/err" || status=$?
    if [ "$status" != 1 ] || ! grep -qF "$folder" "$tmp/err" || ! grep -qF "$2" "$tmp/err"; then
        echo "FAIL: $1: exit status $status, message '$(cat "$tmp/err")'" >&2
        failed=1
    fi
}

# Few inodes, so that they can be used up as well as the pages: a new file then finds no room
# at all, whatever the kernel's accounting of pages.
mkdir "$tmp/disk"
mount -t tmpfs -o size=64k,nr_inodes=32 tmpfs "$tmp/disk"
mkdir "$folder"
cp "$(dirname "$game")"/../share/garutoran/* "$folder/"
printf '"player",100\r\n' >"$tmp/scores"
cp "$tmp/scores" "$folder/hyo.txt"

# Fills every page (into one filler file, which needs no new inode after the first time), then
# every inode (with empty files, which need no page), and proves it: a new file of one byte in
# the folder, as the game writes, must fail. The case fails instead of running otherwise.
fill_disk() {
    dd if=/dev/zero of="$tmp/disk/filler" bs=4k oflag=append conv=notrunc 2>/dev/null || true
    local n=0
    while [ "$n" -lt 1000 ] && : 2>/dev/null >"$tmp/disk/.inode-$n"; do
        n=$((n + 1))
    done
    if { printf x >"$folder/.full-test"; } 2>/dev/null; then
        rm -f "$folder/.full-test"
        echo "FAIL: $1: the disk is not full (free KiB, inodes:" \
            "$(df -k --output=avail,iavail "$tmp/disk" | tail -n 1))" >&2
        failed=1
        return 1
    fi
}

fill_disk "full disk, every file in place" &&
    refuses "full disk, every file in place" "No space left on device"
rm "$folder/po.wav"
fill_disk "full disk, a sound to copy" &&
    refuses "full disk, a sound to copy" "No space left on device"
if ! cmp -s "$tmp/scores" "$folder/hyo.txt"; then
    echo "FAIL: full disk: the scores changed" >&2
    failed=1
fi
if ls -A "$folder" | grep -q '^\.'; then
    echo "FAIL: full disk: left $(ls -A "$folder" | grep '^\.')" >&2
    failed=1
fi

rm -f "$tmp/disk/filler" "$tmp/disk"/.inode-*
mount --bind "$folder" "$folder"
mount -o remount,bind,ro "$folder"
refuses "read-only folder" "Read-only file system"
exit "$failed"
