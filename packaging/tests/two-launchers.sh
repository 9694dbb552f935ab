#!/usr/bin/env bash
# Two starts of the installed launcher at once, round after round, on a new player's folder and
# on one whose help text changed and whose sound went missing: both become the game in that
# folder, which ends up whole, with the player's scores kept and nothing of the preparation left.
set -euo pipefail
build=$1
assets=$(cd "$(dirname "$0")/../../assets" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Named, the component leaves the build's install_manifest.txt alone.
DESTDIR=$tmp/dest cmake --install "$build" --prefix /usr --component Unspecified >/dev/null
# The launcher is the script called garutoran, the game the program of that name.
launcher= program=
while IFS= read -r -d '' file; do
    if [ "$(head -c 2 "$file")" = '#!' ]; then launcher=$file; else program=$file; fi
done < <(find "$tmp/dest" -type f -name garutoran -print0)
export HOME=$tmp/home QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Starts the launcher in the background; its output goes to the file given.
start() { XDG_DATA_HOME=$1 "$launcher" >"$2" 2>&1 & }

# Waits (a minute at most) until the process has become the game, then ends it; false if it
# ended before.
became_game() {
    for _ in $(seq 1200); do
        [ "$(readlink "/proc/$1/exe")" != "$program" ] && kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    local became=false
    [ "$(readlink "/proc/$1/exe")" != "$program" ] || became=true
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    $became
}

printf '"player",100\r\n' >"$tmp/scores"
for round in $(seq 0 19); do
    data=$tmp/data$((round / 2))
    folder=$data/garutoran
    if [ $((round % 2)) = 1 ]; then
        cp "$tmp/scores" "$folder/hyo.txt"
        printf 'changed' >"$folder/ガルトラン.txt"
        rm "$folder/po.wav"
    fi
    start "$data" "$tmp/first"
    first=$!
    start "$data" "$tmp/second"
    second=$!
    became_game "$first" || fail "round $round: the first start ended: $(cat "$tmp/first")"
    became_game "$second" || fail "round $round: the second start ended: $(cat "$tmp/second")"
    for name in hyo.txt ガルトラン.txt bakyun.wav po.wav; do
        want=$assets/$name
        [ $((round % 2)) = 0 ] || [ "$name" != hyo.txt ] || want=$tmp/scores
        cmp -s "$want" "$folder/$name" || fail "round $round: $name is not as it should be"
    done
    left=$(ls -A "$folder" | grep '^\.' || true)
    [ -z "$left" ] || fail "round $round: left $left"
done
exit "$failed"
