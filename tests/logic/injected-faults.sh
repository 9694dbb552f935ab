#!/usr/bin/env bash
# A look at a file that fails (strace makes the Nth fstat or stat fail with EIO, as a broken
# drive would) is told with the system's words, never taken for another kind of file or for no
# file, and leaves the table as it was. Usage: injected-faults.sh SAVEDRIVER
set -euo pipefail
driver=$(realpath "$1")
command -v strace >/dev/null || { echo "no strace here" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LANG=C.UTF-8 LC_MESSAGES=C
unset LC_ALL LANGUAGE
fail() { echo "FAIL: $*" >&2; exit 1; }

valid='90,"A",80,"B",70,"C",60,"D"'$'\r'
damaged=$'garbage\x82 that holds no table'

# The number of the stat call (newfstatat) of a run that is the Mth to match a pattern.
call_number() {
    local pattern=$1 m=$2
    shift 2
    strace -qq -y -e trace=newfstatat -o calls "$@" >/dev/null || true
    grep -n -E "$pattern" calls | sed -n "${m}p" | cut -d: -f1
}

# Runs the driver with that call failing with EIO; its output in said, its status in status.
with_eio_at() {
    local n=$1
    shift
    status=0
    strace -qq -o /dev/null -e trace=newfstatat -e inject=newfstatat:error=EIO:when="$n" \
        "$@" >said || status=$?
}

fstat_of_table='^newfstatat\([0-9]+</[^>]*/hyo\.txt>, "",'
stat_of_table='^newfstatat\(AT_FDCWD<[^>]*>, "hyo\.txt", \{.*\}, 0\)'

# The start's read: fstat of the open table fails.
printf '%s\n' "$valid" >hyo.txt
n=$(call_number "$fstat_of_table" 1 "$driver" --start)
[ -n "$n" ] || fail "no fstat of hyo.txt at the start: $(cat calls)"
with_eio_at "$n" "$driver" --start
grep -q 'Input/output error' said || fail "the start's fstat failure is not told: $(cat said)"
! grep -q '普通のファイルではありません' said || fail "an fstat failure is told as not a file: $(cat said)"
echo "the start says: $(head -n 2 said | tr '\n' ' ')"

# The save's read under the lock: the second fstat of the table (the first is the load's).
n=$(call_number "$fstat_of_table" 2 "$driver" E 75)
printf '%s\n' "$valid" >hyo.txt
[ -n "$n" ] || fail "no second fstat of hyo.txt in the save: $(cat calls)"
with_eio_at "$n" "$driver" E 75
[ "$status" -eq 1 ] || fail "the save with a failed fstat reported success: $(cat said)"
grep -q 'Input/output error' said || fail "the save's fstat failure is not told: $(cat said)"
! grep -q '普通のファイルではありません' said || fail "an fstat failure is told as not a file: $(cat said)"
[ "$(tr -d '\n' <hyo.txt)" = "$valid" ] || fail "the table changed: $(cat hyo.txt)"
[ "$(ls -A | paste -sd " ")" = "calls hyo.txt said" ] || fail "left: $(ls -A)"
echo "the save's failed read says: $(head -n 1 said)"

# The save's look at a damaged table before it keeps it: stat fails. Taken for no file, the
# table would be replaced with no backup.
printf '%s' "$damaged" >hyo.txt
n=$(call_number "$stat_of_table" 1 "$driver" E 75)
printf '%s' "$damaged" >hyo.txt
rm -f hyo.txt.bak
[ -n "$n" ] || fail "no stat of hyo.txt in the save: $(cat calls)"
with_eio_at "$n" "$driver" E 75
[ "$status" -eq 1 ] || fail "the save with a failed stat reported success: $(cat said)"
grep -q 'Input/output error' said || fail "the save's stat failure is not told: $(cat said)"
[ "$(cat hyo.txt)" = "$damaged" ] || fail "the damaged table was replaced: $(cat hyo.txt)"
[ "$(ls -A | paste -sd " ")" = "calls hyo.txt said" ] || fail "left: $(ls -A)"
echo "the save's failed stat says: $(head -n 1 said)"
