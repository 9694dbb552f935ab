#!/usr/bin/env bash
# Two starts of the installed game at once, round after round, on a new player's folder and on
# one whose help text changed and whose sound went missing: both play in that folder, which ends
# up whole, with the player's scores kept and nothing of the preparation left.
set -euo pipefail
build=$1
assets=$(cd "$(dirname "$0")/../../assets" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/installed.sh"

install_game "$tmp/dest" /usr
export HOME=$tmp/home QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

# Starts the game in the background; its output goes to the file given.
start() { XDG_DATA_HOME=$1 "$game" >"$2" 2>&1 & }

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
    wait_for_play "$first" "$folder" || fail "round $round: the first start ended: $(cat "$tmp/first")"
    end "$first"
    wait_for_play "$second" "$folder" ||
        fail "round $round: the second start ended: $(cat "$tmp/second")"
    end "$second"
    for name in hyo.txt ガルトラン.txt Garutoran-en.txt bakyun.wav po.wav; do
        want=$assets/$name
        [ $((round % 2)) = 0 ] || [ "$name" != hyo.txt ] || want=$tmp/scores
        cmp -s "$want" "$folder/$name" || fail "round $round: $name is not as it should be"
    done
    left=$(ls -A "$folder" | grep '^\.' || true)
    [ -z "$left" ] || fail "round $round: left $left"
done
exit "$failed"
