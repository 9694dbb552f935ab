#!/usr/bin/env bash
# The launcher and the menu entry where they went wrong before: installed under a prefix with a
# space, with scores that are a link to a drive not mounted now, with no home, and with no
# display at all.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp" # for the user nobody below

. "$(dirname "$0")/installed.sh"

prefix="$tmp/my games"
install_game "" "$prefix"
entry=$prefix/share/applications/io.github.garutoran.Garutoran.desktop
export HOME=$tmp/home QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY

# Starts the launcher with the given environment and waits (a minute at most) until it has
# become the game, then ends it; false if it ended before.
becomes_game() {
    env "$@" "$launcher" >"$tmp/out" 2>&1 &
    local pid=$! became=true
    wait_for_game "$pid" || became=false
    end "$pid"
    $became || cat "$tmp/out" >&2
    $became
}

# The menu entry names the launcher in the quotes its path needs, as GLib reads them.
report=$(desktop-file-validate "$entry" 2>&1) || true
[ -z "$report" ] || fail "desktop-file-validate: $report"
argv0=$(/usr/bin/python3 -c '
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
try:
    info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
    print(GLib.shell_parse_argv(info.get_string("Exec"))[1][0])
except TypeError:  # GLib rejects the entry
    print("(rejected)")' "$entry")
[ "$argv0" = "$launcher" ] || fail "the menu entry starts [$argv0], not [$launcher]"
becomes_game XDG_DATA_HOME="$tmp/data" || fail "the launcher under a prefix with a space"

# Scores on a drive that is not mounted: the link stays, and the game starts.
folder=$tmp/data/garutoran
rm "$folder/hyo.txt"
ln -s "$tmp/unmounted/hyo.txt" "$folder/hyo.txt"
becomes_game XDG_DATA_HOME="$tmp/data" || fail "scores as a dangling link"
[ "$(readlink "$folder/hyo.txt")" = "$tmp/unmounted/hyo.txt" ] || fail "the link to the scores went"

# Without HOME nor XDG_DATA_HOME: a message, and no folder under the root folder. As nobody,
# who cannot write there, should the launcher try.
as_player=()
[ "$(id -u)" != 0 ] || as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
status=0
"${as_player[@]}" env -u HOME -u XDG_DATA_HOME "$launcher" 2>"$tmp/err" || status=$?
[ "$status" = 1 ] && grep -qF 'The game folder ~/.local/share/garutoran cannot be used: HOME and XDG_DATA_HOME are not set' "$tmp/err" ||
    fail "no home: exit status $status, message '$(cat "$tmp/err")'"

# No display: the launcher and the game say so plainly and end with status 1.
free_display=9000
while [ -e "/tmp/.X11-unix/X$free_display" ]; do free_display=$((free_display + 1)); done
for start in launcher program; do
    for display in "" ":$free_display"; do
        status=0
        (cd "$tmp" && env -u QT_QPA_PLATFORM DISPLAY="$display" XDG_DATA_HOME="$tmp/data" \
            timeout 60 "${!start}") 2>"$tmp/err" || status=$?
        [ "$status" = 1 ] && grep -qF 'garutoran: no display found' "$tmp/err" ||
            fail "the $start with DISPLAY='$display': exit status $status, message '$(cat "$tmp/err")'"
    done
done
exit "$failed"
