#!/usr/bin/env bash
# A save killed at each of its system calls, one after the other (strace injects SIGKILL at the
# Nth call of each system call the save makes), then a start: hyo.txt must hold the old table or
# the new one, a damaged table must be in hyo.txt or a backup, and the start must leave no
# temporary file. Also that the new table is on the disk before it takes hyo.txt's name.
# Usage: killed-saves.sh SAVEDRIVER
set -euo pipefail
driver=$(realpath "$1")
command -v strace >/dev/null || { echo "no strace here" >&2; exit 77; }
# As root, in a mount namespace of its own, where a FAT file system is mounted through FUSE.
if [ -z "${KILLED_SAVES_PRIVATE:-}" ] && [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
    export KILLED_SAVES_PRIVATE=1
    exec unshare -m "$0" "$@"
fi
work=$(mktemp -d)
fat_mount=
reachable=
trap 'cd /; [ -z "$fat_mount" ] || fusermount -u "$fat_mount"; chmod -R u+w "$work"; rm -rf "$work" $reachable' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

old='90,"A",80,"B",70,"C",60,"D"'$'\r'
new='90,"A",80,"B",75,"E",70,"C"'$'\r'
damaged=$'garbage\x82 that holds no table'

# The table a case starts from: valid or damaged.
seed() {
    rm -rf play && mkdir play
    if [ "$1" = valid ]; then printf '%s\n' "$old" >play/hyo.txt; else printf '%s' "$damaged" >play/hyo.txt; fi
}

# The new table's temporary file is synced before it is renamed over hyo.txt.
seed valid
(cd play && strace -f -qq -y -e trace=fsync,fdatasync,rename,renameat,renameat2 -o ../order "$driver" E 75 >/dev/null)
temp=$(grep -E 'rename[a-z0-9]*\(.*"hyo\.txt"' order | grep -oE '\.hyo\.txt\.[A-Za-z0-9]{6}' | head -n 1)
[ -n "$temp" ] || fail "no rename of a temporary over hyo.txt: $(cat order)"
synced=$(grep -n "f\(data\)\?sync([0-9]*<[^>]*/$temp>) = 0" order | head -n 1 | cut -d: -f1)
renamed=$(grep -n "$temp" order | grep rename | head -n 1 | cut -d: -f1)
[ -n "$synced" ] && [ "$synced" -lt "$renamed" ] || fail "$temp renamed before it was synced: $(cat order)"
echo "the new table is synced before it takes the name"

# The system calls a strace log holds, by name, each with how often it was made: those a kill
# can interrupt, not the end of the process or the start of the program.
calls_to_kill() {
    sed -n 's/^[0-9]* *\([a-z0-9_]*\)(.*/\1/p' "$1" | sort | uniq -c |
        awk '$2 != "exit_group" && $2 != "rt_sigreturn" && $2 != "execve" { print $2, $1 }'
}

kills=0
# Kills each save of the kinds given in a play folder of the current directory.
kill_saves() {
for kind in "$@"; do
    args=(E 75)
    [ "$kind" != damaged-without-links ] || args=(--no-hard-links E 75)
    seed "${kind%%-*}"
    # Every system call of the whole run, by name, and how often.
    (cd play && strace -f -qq -o ../calls "$driver" "${args[@]}" >/dev/null) || true
    mapfile -t counted < <(calls_to_kill calls)
    for entry in "${counted[@]}"; do
        read -r call count <<<"$entry"
        for n in $(seq "$count"); do
            seed "${kind%%-*}"
            status=0
            # In a group of its own, so that the shell's word on the kill goes nowhere.
            { (cd play && exec strace -f -qq -o /dev/null -e trace="$call" \
                -e inject="$call":signal=SIGKILL:when="$n" "$driver" "${args[@]}") \
                >/dev/null 2>&1; } 2>/dev/null || status=$?
            kills=$((kills + 1))
            # A start, as the next game's.
            (cd play && "$driver" --start >../started) || fail "the start after $call #$n failed"
            got=$(tr -d '\n' <play/hyo.txt 2>/dev/null || echo missing)
            if [ "$kind" = valid ]; then
                [ "$got" = "$old" ] || [ "$got" = "$new" ] ||
                    fail "$kind, killed at $call #$n: hyo.txt holds [$got]"
            else
                want_new='75,"E",0,"",0,"",0,""'$'\r'
                [ "$got" = "$damaged" ] || [ "$got" = "$want_new" ] ||
                    fail "$kind, killed at $call #$n: hyo.txt holds [$got]"
                kept=no
                for f in play/hyo.txt play/hyo.txt.bak; do
                    [ -f "$f" ] && [ "$(cat "$f")" = "$damaged" ] && kept=yes
                done
                [ $kept = yes ] || fail "$kind, killed at $call #$n: the damaged table is lost"
            fi
            left=$(cd play && ls -A | grep -v '^hyo\.txt\(\.bak\)\?$' || true)
            [ -z "$left" ] || fail "$kind, killed at $call #$n: left after the start: $left"
        done
    done
done
}
kill_saves valid damaged damaged-without-links

# A real FAT file system through FUSE, which has no hard links and cannot rename without
# replacing: the save's fallbacks, not a seam's. Also the start after a save killed there,
# itself killed at each of its calls.
if [ -n "${KILLED_SAVES_PRIVATE:-}" ] && command -v mkfs.vfat >/dev/null &&
    command -v fusefat >/dev/null && [ -e /dev/fuse ]; then
    mkfs.vfat -C "$work/fat.img" 8192 >/dev/null
    mkdir "$work/fat"
    fusefat -o rw+ "$work/fat.img" "$work/fat" >"$work/fusefat.log" 2>&1 ||
        fail "fusefat: $(cat "$work/fusefat.log")"
    fat_mount=$work/fat
    cd "$fat_mount"
    # What the file system refuses, as the save meets it.
    seed damaged
    (cd play && strace -f -qq -e trace=renameat2,link,linkat -o ../fatcalls "$driver" E 75 >/dev/null) ||
        fail "the save on FAT failed: $(cat fatcalls)"
    grep -qE '^[0-9]+ +renameat2\(.*RENAME_NOREPLACE\) = -1 EINVAL' fatcalls ||
        fail "renameat2 did not fail with EINVAL on FAT: $(cat fatcalls)"
    grep -qE '^[0-9]+ +link(at)?\(.* = -1 E(PERM|OPNOTSUPP|NOSYS)' fatcalls ||
        fail "link did not fail on FAT: $(cat fatcalls)"
    [ "$(cat play/hyo.txt.bak)" = "$damaged" ] || fail "no copy of the damaged table on FAT"
    echo "on FAT through FUSE: renameat2 fails with EINVAL, link with $(grep -oE 'link(at)?\(.* = -1 E[A-Z]+' fatcalls | grep -oE 'E[A-Z]+$' | head -n 1)"
    kill_saves valid damaged
    # The start that follows a save killed on FAT, with its temporary left: killed anywhere, the
    # next start still finds the damaged table and removes the temporary.
    seed damaged
    (cd play && strace -f -qq -o ../calls "$driver" --start >/dev/null)
    mapfile -t counted < <(calls_to_kill calls)
    for entry in "${counted[@]}"; do
        read -r call count <<<"$entry"
        for n in $(seq "$count"); do
            seed damaged
            printf '75,"E",0,"",0,"",0,""\r\n' >play/.hyo.txt.Ab12Cd
            { (cd play && exec strace -f -qq -o /dev/null -e trace="$call" \
                -e inject="$call":signal=SIGKILL:when="$n" "$driver" --start) \
                >/dev/null 2>&1; } 2>/dev/null || true
            kills=$((kills + 1))
            (cd play && "$driver" --start >../started) || fail "the start after a killed start failed"
            [ "$(cat play/hyo.txt)" = "$damaged" ] || fail "start killed at $call #$n: hyo.txt changed"
            [ "$(ls -A play)" = hyo.txt ] || fail "start killed at $call #$n: $(ls -A play)"
        done
    done
    cd "$work"
else
    echo "FAT through FUSE is not tried: it needs root, a mount namespace, fusefat and mkfs.vfat"
fi
# A folder that takes no new file, hyo.txt writable: the table is rewritten in place. Played by
# a user other than the folder's owner (root writes through permissions). Killed anywhere, the
# file reads as the old table or the new one, and the next save repairs it with no backup,
# which the folder could not take.
as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if [ "$(id -u)" -eq 0 ] && ! "${as_player[@]}" test -x "$driver"; then
    # A checkout other users cannot enter (a home folder): the player runs a copy of the driver.
    reachable=$(mktemp -d)
    chmod 755 "$reachable"
    cp "$driver" "$reachable/"
    driver=$reachable/$(basename "$driver")
    "${as_player[@]}" test -x "$driver" || fail "the player can run neither the driver nor its copy"
fi
if [ "$(id -u)" -eq 0 ]; then
    long='90,"AAAAAAAA",80,"BBBBBBBB",70,"C",60,"DDDDDDDD"'
    short='90,"AAAAAAAA",80,"BBBBBBBB",75,"E",70,"C"'
    seed_in_place() {
        rm -rf play && mkdir -m 755 play
        printf '%s\r\n' "$long" >play/hyo.txt
        chown 65534:65534 play/hyo.txt
    }
    seed_in_place
    (cd play && strace -f -qq -o ../calls "${as_player[@]}" "$driver" E 75 >/dev/null) ||
        fail "the rewrite in place failed"
    [ "$(tr -d '\r\n' <play/hyo.txt)" = "$short" ] || fail "not rewritten in place: $(cat play/hyo.txt)"
    mapfile -t counted < <(calls_to_kill calls)
    for entry in "${counted[@]}"; do
        read -r call count <<<"$entry"
        for n in $(seq "$count"); do
            seed_in_place
            { (cd play && exec strace -f -qq -o /dev/null -e trace="$call" \
                -e inject="$call":signal=SIGKILL:when="$n" "${as_player[@]}" "$driver" E 75) \
                >/dev/null 2>&1; } 2>/dev/null || true
            kills=$((kills + 1))
            got=$(tr -d '\r\n' <play/hyo.txt | sed 's/ *$//')
            [ "$got" = "$long" ] || [ "$got" = "$short" ] ||
                fail "in place, killed at $call #$n: hyo.txt holds [$(od -c play/hyo.txt | head -n 3)]"
            (cd play && "${as_player[@]}" "$driver" F 76 >../saved) ||
                fail "in place, killed at $call #$n: the next save failed: $(cat saved)"
            [ "$(ls -A play)" = hyo.txt ] || fail "in place, killed at $call #$n: $(ls -A play)"
        done
    done
else
    echo "the rewrite in place is not tried: it needs root"
fi
echo "killed $kills times: every time the old table or the new one, nothing left behind"
