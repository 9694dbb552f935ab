#!/usr/bin/env bash
# The installed game and its menu entry where they went wrong before: installed under a prefix
# with a space, with no home, and with no display at all; and the game of the build tree, which
# plays where it is started.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp" # for the user nobody below

. "$(dirname "$0")/installed.sh"

prefix="$tmp/my games"
install_game "" "$prefix"
entry=$prefix/share/applications/io.github.garutoran.Garutoran.desktop
export HOME=$tmp/home
unset XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

# The menu entry names the game in the quotes its path needs, as GLib reads them.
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
[ "$argv0" = "$game" ] || fail "the menu entry starts [$argv0], not [$game]"

# Without HOME nor XDG_DATA_HOME: a message, and no folder under the root folder. As nobody,
# who cannot write there, should the game try.
as_player=()
[ "$(id -u)" != 0 ] || as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
status=0
"${as_player[@]}" env -u HOME -u XDG_DATA_HOME "$game" 2>"$tmp/err" || status=$?
[ "$status" = 1 ] && grep -qF 'garutoran: ゲームのフォルダー「~/.local/share/garutoran」を使えないので' "$tmp/err" &&
    grep -qF 'HOME も XDG_DATA_HOME も' "$tmp/err" ||
    fail "no home: exit status $status, message '$(cat "$tmp/err")'"
[ ! -e /.local/share/garutoran ] || fail "no home: a folder was made under the root folder"
# The same under an English locale, in English.
status=0
"${as_player[@]}" env -u HOME -u XDG_DATA_HOME -u LC_MESSAGES LANG=en_US.UTF-8 "$game" \
    2>"$tmp/err" || status=$?
[ "$status" = 1 ] &&
    grep -qF 'garutoran: The game cannot start: it cannot use its folder "~/.local/share/garutoran".' "$tmp/err" &&
    grep -qF 'neither HOME nor XDG_DATA_HOME' "$tmp/err" ||
    fail "no home in English: exit status $status, message '$(cat "$tmp/err")'"

# No display: the game says so plainly, in its own line alone without Qt's before it, and ends
# with status 1.
free_display=9000
while [ -e "/tmp/.X11-unix/X$free_display" ]; do free_display=$((free_display + 1)); done
for display in "" ":$free_display"; do
    status=0
    DISPLAY="$display" timeout 60 "$game" 2>"$tmp/err" || status=$?
    [ "$status" = 1 ] && [ "$(wc -l <"$tmp/err")" = 1 ] &&
        grep -q '^garutoran: no display found' "$tmp/err" ||
        fail "DISPLAY='$display': exit status $status, message '$(cat "$tmp/err")'"
done

# The game of the build tree has no installed files beside it: it plays in the folder it is
# started in, as ./run.sh starts it, and makes no player's folder.
mkdir "$tmp/play"
export HOME=$tmp/player
(cd "$tmp/play" && QT_QPA_PLATFORM=offscreen exec "$build/garutoran") >"$tmp/out" 2>&1 &
pid=$!
# Past its start once the application has loaded its platform plugin.
for _ in $(seq 1200); do
    grep -q libqoffscreen "/proc/$pid/maps" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.05
done
grep -q libqoffscreen "/proc/$pid/maps" || fail "the build's game did not start: $(cat "$tmp/out")"
[ "$(readlink "/proc/$pid/cwd")" = "$tmp/play" ] ||
    fail "the build's game plays in $(readlink "/proc/$pid/cwd"), not where it was started"
end "$pid"
[ ! -e "$HOME/.local/share/garutoran" ] || fail "the build's game made a player's folder"
exit "$failed"
