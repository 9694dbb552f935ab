#!/usr/bin/env bash
# The installed game's command line, answered with no display at all: --help and --version on
# standard output with status 0, what the game does not take refused with its usage on standard
# error, none of them preparing the player's folder; and the manual page names every option that
# --help lists.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/installed.sh"

install_game "$tmp/dest" /usr
export HOME=$tmp/home
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_DATA_HOME
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# Runs the game with the arguments given: $status, and its output in out and err.
run() {
    status=0
    timeout 30 "$game" "$@" >"$tmp/out" 2>"$tmp/err" || status=$?
}
said() { echo "status $status, out '$(cat "$tmp/out")', err '$(cat "$tmp/err")'"; }

for help in --help -h; do
    run "$help"
    [ "$status" = 0 ] && grep -qx "Usage: $game \[options\]" "$tmp/out" && [ ! -s "$tmp/err" ] ||
        fail "$help: $(said)"
done
for option in --version -v; do
    run "$option"
    [ "$status" = 0 ] && [ "$(cat "$tmp/out")" = "garutoran $version" ] && [ ! -s "$tmp/err" ] ||
        fail "$option: $(said)"
done
for bad in --no-such-option -x extra; do
    run "$bad"
    name=${bad#-}
    [ "$status" = 2 ] && [ ! -s "$tmp/out" ] && grep -q "^garutoran: .*'${name#-}'" "$tmp/err" &&
        grep -qx "Usage: $game \[options\]" "$tmp/err" || fail "$bad: $(said)"
done
[ ! -e "$HOME/.local/share/garutoran" ] || fail "answering the command line prepared the folder"

run --help
zcat "$tmp/dest/usr/share/man/man6/garutoran.6.gz" >"$tmp/man"
for option in $(grep -o -- '--[a-z-]*' "$tmp/out"); do
    grep -qF -- "\\-\\-${option#--}" "$tmp/man" || fail "the manual page does not name $option"
done
exit "$failed"
