#!/usr/bin/env bash
# Every translation is complete and up to date with the sources: lupdate, run over the sources
# into a copy of each .ts file, finds no new text and drops none, and lrelease reports no
# unfinished entry. Usage: translations.sh SOURCE LUPDATE LRELEASE
set -euo pipefail
source=$1 lupdate=$2 lrelease=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

cd "$source"
shopt -s nullglob
ts_files=(translations/garutoran_*.ts)
[ ${#ts_files[@]} -gt 0 ] || { echo "FAIL: no translation in translations/" >&2; exit 1; }
for ts in "${ts_files[@]}"; do
    copy=$tmp/$(basename "$ts")
    cp "$ts" "$copy"
    "$lupdate" -I . -source-language ja -locations none logic/*.cpp logic/*.h sound/*.cpp sound/*.h gui/*.cpp gui/*.h \
        -ts "$copy" >"$tmp/lupdate" 2>&1 || { fail "lupdate on $ts: $(cat "$tmp/lupdate")"; continue; }
    grep -q ' (0 new and [0-9]* already existing)' "$tmp/lupdate" ||
        fail "$ts lacks texts of the sources: $(cat "$tmp/lupdate")"
    # A text the sources no longer have is kept by lupdate as vanished or obsolete.
    grep -q 'type="vanished"\|type="obsolete"' "$copy" &&
        fail "$ts keeps texts the sources no longer have: $(grep -B2 'type="vanished"\|type="obsolete"' "$copy")"
    "$lrelease" "$copy" -qm "$tmp/out.qm" >"$tmp/lrelease" 2>&1 ||
        { fail "lrelease on $ts: $(cat "$tmp/lrelease")"; continue; }
    grep -q '(\([0-9]*\) finished and 0 unfinished)' "$tmp/lrelease" ||
        fail "$ts has unfinished entries: $(cat "$tmp/lrelease")"
    echo "$ts: $(grep -o 'Generated.*' "$tmp/lrelease")"
done
exit "$failed"
