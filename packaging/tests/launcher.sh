#!/usr/bin/env bash
# Runs the installed launcher with a temporary home: it prepares the player's folder, keeps the
# player's scores, brings back the rest, and becomes the real game (offscreen) in that folder.
set -euo pipefail
build=$1
assets=$(cd "$(dirname "$0")/../../assets" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/installed.sh"

install_game "$tmp/dest" /usr
export HOME=$tmp/home QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY

# Starts the launcher with the given environment, waits (a minute at most) until it has become
# the game, prints the game's current directory and ends it.
folder_of_game() {
    env "$@" "$launcher" >"$tmp/out" 2>&1 &
    local pid=$!
    if wait_for_game "$pid"; then
        readlink "/proc/$pid/cwd"
    else
        echo "the launcher did not become the game:" >&2
        cat "$tmp/out" >&2
    fi
    end "$pid"
}

# A first start: the folder under XDG_DATA_HOME, holding every shipped file.
folder=$tmp/data/garutoran
[ "$(folder_of_game XDG_DATA_HOME="$tmp/data")" = "$folder" ] || fail "first start: not in $folder"
for name in hyo.txt ガルトラン.txt bakyun.wav po.wav; do
    cmp -s "$assets/$name" "$folder/$name" || fail "first start: $name differs from the shipped one"
done

# The player's scores stay; a changed help text and a lost sound come back as shipped.
printf '"player",100\r\n' >"$tmp/scores"
cp "$tmp/scores" "$folder/hyo.txt"
printf 'changed' >"$folder/ガルトラン.txt"
rm "$folder/po.wav"
[ "$(folder_of_game XDG_DATA_HOME="$tmp/data")" = "$folder" ] || fail "second start: not in $folder"
cmp -s "$tmp/scores" "$folder/hyo.txt" || fail "second start: the scores were replaced"
cmp -s "$assets/ガルトラン.txt" "$folder/ガルトラン.txt" || fail "second start: old help text"
cmp -s "$assets/po.wav" "$folder/po.wav" || fail "second start: po.wav not back"
if ls -A "$folder" | grep -q '^\.'; then
    fail "second start: left $(ls -A "$folder" | grep '^\.')"
fi

# Without XDG_DATA_HOME, or with a relative one, the folder is under ~/.local/share.
for value in "" data; do
    [ "$(folder_of_game XDG_DATA_HOME="$value")" = "$HOME/.local/share/garutoran" ] ||
        fail "XDG_DATA_HOME='$value': not in ~/.local/share/garutoran"
done

# A folder that cannot be made: a message naming it, and no game.
touch "$tmp/file"
status=0
XDG_DATA_HOME=$tmp/file timeout 30 "$launcher" 2>"$tmp/err" || status=$?
[ "$status" = 1 ] || fail "unmakeable folder: exit status $status, not 1"
grep -qF "$tmp/file/garutoran" "$tmp/err" ||
    fail "unmakeable folder: the message '$(cat "$tmp/err")' does not name the folder"
exit "$failed"
