#!/usr/bin/env bash
# One end-to-end case: the real program in a play folder of its own, with a bad file beside it
# or no UTF-8 locale, under a real X server (Xvfb) on a free display. ui.py reads the windows
# through the accessibility tree and clicks with xdotool. Usage: run.sh CASE PROGRAM ASSETS
set -euo pipefail

if [ -z "${GARUTORAN_E2E_WORK:-}" ]; then
    # A session bus of its own, which the accessibility bus needs, and a runtime folder of its
    # own, where that bus puts its socket: cases run side by side.
    GARUTORAN_E2E_WORK=$(mktemp -d)
    trap 'chmod -R u+w "$GARUTORAN_E2E_WORK"; rm -rf "$GARUTORAN_E2E_WORK"' EXIT
    mkdir -m 700 "$GARUTORAN_E2E_WORK/run"
    export GARUTORAN_E2E_WORK XDG_RUNTIME_DIR=$GARUTORAN_E2E_WORK/run
    status=0
    dbus-run-session -- "$0" "$@" || status=$?
    exit $status
fi

case_name=$1
game=$(realpath "$2")
assets=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
results=$PWD # where a failing case leaves its screenshot

work=$GARUTORAN_E2E_WORK
play=$work/play

# The cases on a file system of their own mount it over the play folder in a private mount
# namespace, which the game inherits: as root, or as a user who may make a user namespace.
case $case_name in
full-disk | damaged-table-no-room)
    if [ -z "${GARUTORAN_E2E_PRIVATE:-}" ]; then
        export GARUTORAN_E2E_PRIVATE=1
        if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
            exec unshare -m "$0" "$@"
        elif unshare --user --map-root-user -m true 2>/dev/null; then
            exec unshare --user --map-root-user -m "$0" "$@"
        fi
        echo "cannot make a mount namespace here" >&2
        exit 77
    fi
    ;;
unreadable-table)
    # Played by a user who may not read what root may: as root, the case runs again as nobody,
    # with a session bus and a work folder of that user's own.
    if [ "$(id -u)" -eq 0 ]; then
        as_nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
        if $as_nobody test -x "$game" -a -r "$here/run.sh" -a -r "$assets/po.wav"; then
            # The root run's work folder goes when that run ends, around this one.
            exec env -u GARUTORAN_E2E_WORK -u DBUS_SESSION_BUS_ADDRESS HOME=/nonexistent \
                TMPDIR=/tmp $as_nobody "$0" "$@"
        fi
        # A checkout or build nobody can reach (under a home folder at 0700, say): the case
        # runs from a copy in a folder of its own that nobody may enter.
        copy=$(mktemp -d /tmp/garutoran-e2e-nobody.XXXXXX)
        cp -r "$here" "$copy/e2e"
        cp "$game" "$copy/garutoran"
        cp -r "$assets" "$copy/assets"
        chmod -R a+rX "$copy"
        status=0
        env -u GARUTORAN_E2E_WORK -u DBUS_SESSION_BUS_ADDRESS HOME=/nonexistent TMPDIR=/tmp \
            $as_nobody "$copy/e2e/run.sh" "$case_name" "$copy/garutoran" "$copy/assets" || status=$?
        rm -rf "$copy"
        exit "$status"
    fi
    ;;
esac

mkdir "$play"
cp "$assets/ガルトラン.txt" "$assets/bakyun.wav" "$assets/po.wav" "$play/"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORM
# The game in Japanese, as written, and the system's messages in English, whatever the locale
# of the run; a case that wants another language asks for it.
if [ -n "${LC_ALL:-}" ]; then export LANG=$LC_ALL; unset LC_ALL; fi
export LC_MESSAGES=C
unset LANGUAGE

xvfbs=() game_pid= second_pid= recorders=() sound_servers=() holder=
cleanup() {
    for g in $game_pid $second_pid $second_runner; do kill "$g" 2>/dev/null || true; done
    # A lock holder stopped by the case, and the sleep it runs.
    [ -z "$holder" ] || kill -KILL $(pgrep -P "$holder") "$holder" 2>/dev/null || true
    for r in "${recorders[@]}"; do kill "$r" 2>/dev/null || true; done
    for s in "${sound_servers[@]}"; do kill "$s" 2>/dev/null || true; done
    for x in "${xvfbs[@]}"; do kill "$x" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "FAIL ($case_name): $*" >&2
    if [ -n "${DISPLAY:-}" ] &&
        import -display "$DISPLAY" -window root "$results/e2e-$case_name.png" 2>/dev/null; then
        echo "the screen at that moment: $results/e2e-$case_name.png" >&2
    fi
    echo "--- the game's output:" >&2
    cat "$work/game.log" >&2 || true
    [ -z "$second_pid" ] || { echo "--- the second game's output:" >&2; cat "$work/game2.log" >&2; }
    exit 1
}

ui() { /usr/bin/python3 "$here/ui.py" "$@" || fail "ui.py $*"; }

# Xvfb on the first free display of the range; ours once its lock file names our server. With
# -noreset: otherwise the server resets as the check's client leaves and may drop the game's
# connection made meanwhile.
start_x() {
    local n tries xvfb
    for tries in $(seq 60); do
        for n in ${GARUTORAN_E2E_DISPLAYS:-$(seq 45 54)}; do
            Xvfb ":$n" -screen 0 "$screen" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
            xvfb=$!
            for _ in $(seq 50); do
                kill -0 "$xvfb" 2>/dev/null || break
                if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$xvfb" ] &&
                    xdpyinfo -display ":$n" >/dev/null 2>&1; then
                    export DISPLAY=:$n
                    xvfbs+=("$xvfb")
                    return
                fi
                sleep 0.1
            done
            kill "$xvfb" 2>/dev/null || true
            wait "$xvfb" 2>/dev/null || true
        done
        sleep 1
    done
    fail "no free X display"
}

# A private sound server with one null sink as a desktop's, on sockets of its own: PulseAudio,
# or PipeWire with WirePlumber and its PulseAudio service. The game plays there, on PipeWire
# natively. Called again after stop_sound_server, the same server starts afresh on the same
# sockets.
sound_server_kind=pulseaudio
start_sound_server() {
    local dir=$work/sound socket
    sound_server_kind=${1:-$sound_server_kind}
    mkdir -p -m 700 "$dir"
    if [ "$sound_server_kind" = pulseaudio ]; then
        socket=$dir/socket
        HOME=$dir XDG_RUNTIME_DIR=$dir pulseaudio -n --daemonize=no --exit-idle-time=-1 \
            --use-pid-file=no --log-level=error -L "module-null-sink sink_name=speakers" \
            -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
            >>"$work/sound.log" 2>&1 &
        sound_servers+=($!)
    else
        socket=$dir/pulse/native
        # A desktop runs PipeWire's audio threads in real time; here the whole server gets a
        # real-time priority where it may have one, so that a machine busy with the rest of the
        # suite does not starve it (PulseAudio renders further ahead and needs none).
        local rt=
        chrt -f 10 true 2>/dev/null && rt="chrt -f 10"
        for server in pipewire wireplumber pipewire-pulse; do
            HOME=$dir XDG_RUNTIME_DIR=$dir $rt "$server" >>"$work/sound.log" 2>&1 &
            sound_servers+=($!)
            [ "$server" != pipewire ] || wait_for_file "$dir/pipewire-0" "PipeWire to start"
        done
        export PIPEWIRE_REMOTE=$dir/pipewire-0
    fi
    wait_for_file "$socket" "the sound server to start"
    export PULSE_SERVER=unix:$socket
    if [ "$sound_server_kind" != pulseaudio ]; then
        pactl load-module module-null-sink sink_name=speakers >/dev/null
        pactl set-default-sink speakers
    fi
}

# Ends the sound server as a crash or a restart by the desktop would, and its recorders with it.
stop_sound_server() {
    stop_recording
    for s in "${sound_servers[@]}"; do kill "$s" 2>/dev/null || true; done
    for s in "${sound_servers[@]}"; do wait "$s" 2>/dev/null || true; done
    sound_servers=()
    rm -rf "$work/sound"
}

wait_for_file() {
    for _ in $(seq 100); do
        [ -e "$1" ] && return
        sleep 0.05
    done
    fail "waited in vain for $2: $(cat "$work/sound.log")"
}

# Records what the speakers play into the file given; louder than the threshold counts. On
# PipeWire the recording also tells when the server's graph missed a cycle.
start_recording() {
    # In real time where it may, so that a machine busy with the rest of the suite does not keep
    # it from reading what the server plays.
    local rt= xruns=
    chrt -f 10 true 2>/dev/null && rt="chrt -f 10"
    [ "$sound_server_kind" = pulseaudio ] || xruns=--xruns
    $rt "$GARUTORAN_SOUNDRECORDER" --threshold "$2" $xruns speakers.monitor >"$work/$1" &
    recorders+=($!)
    for _ in $(seq 100); do
        grep -q '^ready' "$work/$1" && return
        sleep 0.05
    done
    fail "the recorder did not start"
}

stop_recording() {
    for r in "${recorders[@]}"; do
        kill -TERM "$r" 2>/dev/null || true
        wait "$r" || true
    done
    recorders=()
}

# The lengths in ms of the sounds recorded in a file, one a line.
lengths() { awk '$1 == "sound" { print $3 }' "$work/$1"; }

# How long each sound recorded in a file was heard, in ms, one a line.
heard() { awk '$1 == "sound" { print $5 }' "$work/$1"; }

# How long the sound a WAV file holds is louder than the threshold, in ms.
length_of() {
    "$GARUTORAN_SOUNDRECORDER" --threshold "${2:-300}" --file "$1" |
        awk '$1 == "sound" { print $5; exit }'
}

# Whether a length is within 10 % of another.
near() {
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= 0.9 * b && a <= 1.1 * b) }'
}

# The sounds recorded in a file, one a line: "pop" or "shot" for one heard whole, "dropped" for
# one heard short while the server said it missed a cycle (from 50 ms before the sound to 50 ms
# after its end), else how long it was heard.
sounds_heard() {
    local onset length heard
    while read -r onset length heard; do
        if near "$heard" "$pop"; then
            echo pop
        elif near "$heard" "$shot"; then
            echo shot
        elif awk -v from="$onset" -v to="$(awk -v o="$onset" -v l="$length" 'BEGIN { print o + l }')" \
            '$1 == "xrun" && $2 > from - 50 && $2 < to + 50 { found = 1 } END { exit !found }' \
            "$work/$1"; then
            echo dropped
        else
            echo "${heard}ms"
        fi
    done < <(awk '$1 == "sound" { print $2, $3, $5 }' "$work/$1")
}

# With the recording "heard" running, plays games until at least the pop-ups given have come,
# each game ending in a shot on the gunman once his pop-up sound has ended, and checks that
# every sound since the recording started was heard whole, in order; the sounds expected before
# the first game may be given. A sound the server dropped stands for the one expected there,
# and is counted in dropped.
dropped=0
play_and_hear() {
    local want=${2:-} pop_ups=0 n got
    while [ "$pop_ups" -lt "$1" ]; do
        # The pop-up the gunman came at, before the clock time he was seen at; anything else
        # would end the case in an arithmetic error, which bash passes over to its end.
        got=$(ui start-and-shoot 0.4)
        n=${got%% *}
        [[ $n =~ ^[0-9]+$ ]] || fail "ui.py start-and-shoot printed [$got]"
        got=$(ui message)
        [[ $got =~ ^得点は\ ?[0-9]+てんです。$ ]] || fail "expected the score, got [$got]"
        ui ok
        ui click クリア main
        pop_ups=$((pop_ups + n))
        want="$want $(printf 'pop %.0s' $(seq "$n"))shot"
    done
    sleep 1
    stop_recording
    mapfile -t got < <(sounds_heard heard)
    read -r -a wanted <<<"$want"
    dropped=0
    local i heard_text="${got[*]}"
    [ "${#got[@]}" = "${#wanted[@]}" ] ||
        fail "expected the sounds [${wanted[*]}], heard [$heard_text] (pop-up $pop ms, shot $shot ms)"
    for i in "${!wanted[@]}"; do
        if [ "${got[$i]}" = dropped ]; then
            dropped=$((dropped + 1))
        elif [ "${got[$i]}" != "${wanted[$i]}" ]; then
            fail "expected the sounds [${wanted[*]}], heard [$heard_text] (pop-up $pop ms, shot $shot ms)"
        fi
    done
    echo "heard: $heard_text"
}

# The same, then as many sounds again as the server dropped, up to three times.
hear_whole() {
    play_and_hear "$@"
    for _ in 1 2 3; do
        [ "$dropped" -gt 0 ] || return 0
        echo "the server dropped $dropped sounds: hearing as many again"
        start_recording heard 300
        play_and_hear "$dropped"
    done
    fail "the server dropped sounds in every try"
}

# The X window of the main window: the widest of the game's windows.
main_window() {
    local w best= width=0 ww
    for w in $(xdotool search --pid "$game_pid" --name '^ガルトラン$' 2>/dev/null); do
        ww=$(xwininfo -id "$w" | awk '/Width:/ { print $2 }')
        [ "${ww:-0}" -gt "$width" ] && { width=$ww; best=$w; }
    done
    [ -n "$best" ] || fail "no main window"
    echo "$best"
}

start_game() {
    (cd "$play" && exec "$@" "$game") >"$work/game.log" 2>&1 &
    game_pid=$!
    export GARUTORAN_E2E_PID=$game_pid
}

# A second game in the same play folder, on an X server of its own so that the two games'
# windows, which open at the same places, never cover each other. With own-bus it has a
# session bus, and so an accessibility bus, of its own.
second_runner= second_bus=
start_second_game() {
    local first=$DISPLAY
    start_x
    second_display=$DISPLAY
    export DISPLAY=$first
    if [ "${1:-}" = own-bus ]; then
        mkdir -m 700 "$work/run2"
        (cd "$play" && DISPLAY=$second_display XDG_RUNTIME_DIR=$work/run2 exec dbus-run-session \
            -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$0" && exec "$1"' "$work/bus2" "$game") \
            >"$work/game2.log" 2>&1 &
        second_runner=$!
        for _ in $(seq 100); do
            second_pid=$(pgrep -P "$second_runner" -x garutoran || true)
            [ -n "$second_pid" ] && [ -s "$work/bus2" ] && break
            sleep 0.05
        done
        [ -n "$second_pid" ] || fail "the second game did not start"
        second_bus=$(cat "$work/bus2")
    else
        (cd "$play" && DISPLAY=$second_display exec "$game") >"$work/game2.log" 2>&1 &
        second_pid=$!
    fi
}

# Runs a command of this script on the second game.
as_second() {
    local -x DISPLAY=$second_display GARUTORAN_E2E_PID=$second_pid
    [ -z "$second_bus" ] || local -x DBUS_SESSION_BUS_ADDRESS=$second_bus
    "$@"
}

running() { kill -0 "$game_pid" 2>/dev/null || fail "the game is no longer running"; }

# The title screen's OK; the main window follows on the timer's second tick.
pass_title() { ui click OK 'ガルトラン タイトル画面'; }

expect_message() {
    local got
    got=$(ui message)
    [ "$got" = "$1" ] || fail "expected the message [$1], got [$got]"
    ui ok
}

expect_board() {
    local got
    got=$(ui labels main | tail -n 12 | paste -sd '|')
    [ "$got" = "$1" ] || fail "expected the board [$1], got [$got]"
}

expect_file() {
    local name=$1 want=$2
    [ -f "$play/$name" ] || fail "$name is missing"
    cmp -s "$play/$name" "$want" || fail "$name is not as expected: $(od -c "$play/$name" | head)"
}

expect_files() {
    local got
    got=$(ls -A "$play" | sort | paste -sd ' ')
    [ "$got" = "$1" ] || fail "expected the files [$1], got [$got]"
}

# Opens the help window, which shows the shipped help text, and goes back to the game.
expect_help() {
    ui click 'ヘルプ(H)' main
    iconv -f CP932 -t UTF-8 "$assets/ガルトラン.txt" | tr -d '\r' >want
    ui text 'ガルトラン ヘルプ' >got
    cmp -s got want || fail "the help window shows another text: $(diff got want | head)"
    ui click ゲームに戻る 'ガルトラン ヘルプ'
}

# The title screen's X window, once it shows.
title_window() {
    local w
    for _ in $(seq 300); do
        w=$(xdotool search --onlyvisible --pid "$game_pid" --name '^ガルトラン$' 2>/dev/null |
            head -n 1) || true
        [ -z "$w" ] || { echo "$w"; return; }
        sleep 0.05
    done
    fail "the title screen did not show"
}

# Closes a window of the game as a window manager does (WM_DELETE_WINDOW).
close_window() {
    "$GARUTORAN_CLOSEWINDOW" "$1" || fail "could not close the window $1"
}

# Expects the game to end, with status 0, within 2 s.
expect_ended() {
    for _ in $(seq 20); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game still runs 2 s after $1: $(ui windows)"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "the game ended with status $status after $1"
}

# Installs the game under a prefix of its own, with a space in it as a player's may have, and
# prints the command of its menu entry's Exec line, one argument a line, as GLib reads it.
install_game() {
    local prefix="$work/my games"
    cmake --install "$(dirname "$game")" --prefix "$prefix" --component Unspecified >/dev/null ||
        fail "cmake --install"
    /usr/bin/python3 -c '
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
print("\n".join(GLib.shell_parse_argv(info.get_string("Exec"))[1]))' \
        "$prefix/share/applications/io.github.garutoran.Garutoran.desktop" ||
        fail "the menu entry's Exec line cannot be read"
}

# Starts the command given, one argument a line, as the menu does: in a folder of its own.
start_from_menu() {
    local -a command
    mapfile -t command <<<"$1"
    mkdir -p "$work/elsewhere"
    (cd "$work/elsewhere" && exec "${command[@]}") >"$work/game.log" 2>&1 &
    game_pid=$!
    export GARUTORAN_E2E_PID=$game_pid
}

# Plays until the gunman is shot and prints the score.
play_and_hit() {
    ui click はじめ main
    ui shoot gunman 60
    local got
    got=$(ui message)
    [[ $got =~ ^得点は\ ?([0-9]+)てんです。$ ]] || fail "expected the score, got [$got]"
    ui ok
    echo "${BASH_REMATCH[1]}"
}

enter_name() {
    expect_message "第 $1位です。名前を入力して下さい。"
    enter_name_and_ok "$2"
}

enter_name_and_ok() {
    ui type 最高得点登録 "$1"
    ui click ＯＫ 最高得点登録
}

# Ends the game from its menu; a sanitized build reports what it found at this exit.
quit() {
    local pid=$GARUTORAN_E2E_PID
    ui click 'ゲーム(G)' main
    ui click 'また会いましょう(X)' main
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    local status=0
    # A second game on a bus of its own is its runner's child, which reports its status.
    if [ "$pid" = "$second_pid" ] && [ -n "$second_runner" ]; then
        wait "$second_runner" || status=$?
    else
        wait "$pid" || status=$?
    fi
    if [ "$pid" = "$game_pid" ]; then game_pid=; else second_pid=; fi
    [ "$status" -eq 0 ] || fail "the game ended with status $status"
}

# Ends the game from its menu when it has entries it could not save: a message names them
# (matching the pattern given) before the program ends.
quit_told() {
    local got pid=$game_pid
    ui click 'ゲーム(G)' main
    ui click 'また会いましょう(X)' main
    got=$(ui message)
    [[ $got =~ $1 ]] || fail "expected a message matching [$1], got [$got]"
    ui ok
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    local status=0
    wait "$pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "the game ended with status $status"
}

sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

# Room for the main window at twice the size.
screen=1024x768x24
[ "$case_name" != scale-2 ] || screen=1600x1200x24
# The play folder on a file system of its own, of the size given, seeded as before.
play_on_tmpfs() {
    mount -t tmpfs -o "size=$1" tmpfs "$play"
    cp "$assets/ガルトラン.txt" "$assets/bakyun.wav" "$assets/po.wav" "$play/"
}

# Fills the play folder's disk, then frees the bytes given again.
fill_disk() {
    head -c 1G /dev/zero >"$play/filler" 2>/dev/null || true
    truncate -s "-${1:-0}" "$play/filler"
}

# Bytes that hold no table: binary garbage with NUL bytes, Shift-JIS lead bytes and line ends.
garbage() {
    /usr/bin/python3 -c '
import sys
x = 12345
for _ in range(int(sys.argv[1])):
    x = (x * 1103515245 + 12345) & 0xFFFFFFFF
    sys.stdout.buffer.write(bytes([x >> 24]))' "$1"
}

# Plays a game that misses and scores 0, announced at the place given.
miss() {
    ui click はじめ main
    ui shoot-range
    expect_message "得点は 0てんです。"
    expect_message "第 $1位です。名前を入力して下さい。"
}

start_x
cd "$work"

case $case_name in
missing-table)
    # Without hyo.txt the game starts silently with an empty table; the first entry creates
    # the file. The temporary file of a save that was killed is gone once the title shows.
    printf '0,"",0,"",0,"",0,""\r\n' >"$play/.hyo.txt.AbC123"
    start_game
    pass_title
    expect_board "一位| 0||二位| 0||三位| 0||四位| 0|"
    [ -z "$(ui windows | grep alert)" ] || fail "a message box is open"
    expect_files "bakyun.wav po.wav ガルトラン.txt"
    points=$(play_and_hit)
    enter_name 1 ACE
    expect_board "一位| $points|ACE|二位| 0||三位| 0||四位| 0|"
    printf '%s,"ACE",0,"",0,"",0,""\r\n' "$points" >want
    expect_file hyo.txt want
    expect_files "bakyun.wav hyo.txt po.wav ガルトラン.txt"
    quit
    # Without a sound server or device the game says so once, with the reason, and nothing else.
    [ "$(wc -l <"$work/game.log")" = 1 ] &&
        [[ $(cat "$work/game.log") == "garutoran: no sound server or sound device ("?*"): playing without sound" ]] ||
        fail "the game printed: $(cat "$work/game.log")"
    ;;
truncated-table | garbage-table)
    # A file that holds no table is named with the reason; the game goes on with an empty
    # table and keeps the file as hyo.txt.bak when the first entry replaces it.
    if [ "$case_name" = truncated-table ]; then
        head -c 11 "$assets/hyo.txt" >bad # the second field cut inside a two-byte character
        reason='2 番目の項目の名前が「"」で閉じられていません。'
    else
        garbage 4096 >bad
        reason=
    fi
    cp bad "$play/hyo.txt"
    start_game
    pass_title
    got=$(ui message)
    head='得点表のファイル「hyo.txt」を読み込めませんでした。'
    tail='得点表を空にして続けます。このファイルは、次に得点を登録するときに「hyo.txt.bak」として残します。'
    [[ $got == "$head"$'\n'?*$'\n\n'"$tail" ]] || fail "unexpected message [$got]"
    [ -z "$reason" ] || [ "$got" = "$head"$'\n'"$reason"$'\n\n'"$tail" ] ||
        fail "unexpected reason in [$got]"
    ui ok
    expect_board "一位| 0||二位| 0||三位| 0||四位| 0|"
    running
    expect_file hyo.txt bad
    points=$(play_and_hit)
    enter_name 1 BAK
    expect_board "一位| $points|BAK|二位| 0||三位| 0||四位| 0|"
    printf '%s,"BAK",0,"",0,"",0,""\r\n' "$points" >want
    expect_file hyo.txt want
    expect_file hyo.txt.bak bad
    expect_files "bakyun.wav hyo.txt hyo.txt.bak po.wav ガルトラン.txt"
    quit
    ;;
read-only-folder)
    # A save into a folder that cannot be written says why; the board keeps the entry and the
    # file stays as it was. Root writes through permissions, so as root the folder is made
    # read-only by a bind mount that only the game's own mount namespace sees.
    printf '5,"A",3,"B",1,"C",-1,"D"\r\n' >table
    cp table "$play/hyo.txt"
    if [ "$(id -u)" -eq 0 ]; then
        unshare -m true 2>/dev/null || { echo "cannot make a mount namespace here" >&2; exit 77; }
        start_game unshare -m sh -c \
            'mount --bind "$PWD" "$PWD" && mount -o remount,bind,ro "$PWD" && cd "$PWD" &&
             exec "$0"'
    else
        chmod a-w "$play"
        start_game
    fi
    pass_title
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位|-1|D"
    ui click はじめ main
    ui shoot-range
    expect_message "得点は 0てんです。"
    enter_name 4 RO
    got=$(ui message)
    [[ $got =~ ^得点表をファイル「hyo.txt」に保存できませんでした（.+）。$'\n'得点は画面の得点表に残し、次に得点を登録するとき、クリアのとき、ゲームを終えるときに保存し直します。$ ]] ||
        fail "unexpected message [$got]"
    ui ok
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位| 0|RO"
    # Clear keeps the entry on the board; a second failure alike is not told again.
    ui click クリア main
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位| 0|RO"
    [ -z "$(ui windows | grep alert)" ] || fail "a message box is open: $(ui message)"
    expect_file hyo.txt table
    expect_files "bakyun.wav hyo.txt po.wav ガルトラン.txt"
    running
    # At the end the entry still not saved is named.
    quit_told '^次の得点は得点表のファイル「hyo.txt」に保存できませんでした: 0点（RO）'
    ;;
missing-help)
    # Help without its file says so and opens nothing; with the file back it opens.
    cp "$assets/hyo.txt" "$play/"
    rm "$play/ガルトラン.txt"
    start_game
    pass_title
    ui click 'ヘルプ(H)' main
    expect_message $'ヘルプのファイル「ガルトラン.txt」を読み込めませんでした。\nゲームのフォルダーにこのファイルがありません。'
    [ "$(ui windows)" = "frame: ガルトラン" ] || fail "windows open: $(ui windows)"
    running
    cp "$assets/ガルトラン.txt" "$play/"
    expect_help
    quit
    ;;
missing-sound)
    # A missing shot sound and a pop-up sound that is no WAV are never an error, and sound
    # nothing on a real sound server.
    printf '100,"A",100,"B",100,"C",100,"D"\r\n' >"$play/hyo.txt"
    rm "$play/bakyun.wav"
    head -c 1000 "$assets/hyo.txt" >"$play/po.wav"
    start_sound_server
    start_recording heard 300
    start_game
    pass_title
    ui click はじめ main
    ui shoot any 10
    got=$(ui message)
    [[ $got =~ ^得点は\ ?[0-9]+てんです。$ ]] || fail "expected the score, got [$got]"
    ui ok
    [ "$(ui windows)" = "frame: ガルトラン" ] || fail "windows open: $(ui windows)"
    expect_files "hyo.txt po.wav ガルトラン.txt"
    running
    quit
    stop_recording
    [ -z "$(lengths heard)" ] || fail "sounds were heard: $(lengths heard | paste -sd ' ')"
    ;;
desktop)
    # On X11 the window's class is the one the menu entry names; a message box opens centred
    # over the window it belongs to; Return presses the focused button.
    printf '100,"A",100,"B",100,"C",100,"D"\r\n' >"$play/hyo.txt"
    start_game
    pass_title
    ui extents main >/dev/null
    main=$(main_window)
    class=$(xprop -id "$main" WM_CLASS | sed 's/.*", "\(.*\)"$/\1/')
    entry=$(sed -n 's/^StartupWMClass=//p' "$assets/../packaging/garutoran.desktop.in")
    [ "$class" = "$entry" ] || fail "the window's class is $class, the menu entry's $entry"
    # Into the window, then Tab from the range to はじめ and Return.
    read -r x y w h < <(ui extents main)
    xdotool mousemove $((x + w / 2)) $((y + h * 3 / 4)) click 1
    xdotool key Tab Return
    ui await-figure 8
    ui shoot-range
    # Centred within the middle third of the window, as Qt places a dialog over its parent.
    read -r bx by bw bh < <(ui extents alert)
    dx=$((bx + bw / 2 - x - w / 2)) dy=$((by + bh / 2 - y - h / 2))
    [ $((dx * dx * 36)) -le $((w * w)) ] && [ $((dy * dy * 36)) -le $((h * h)) ] ||
        fail "the message box at $bx,$by ${bw}x$bh is not centred over the window at $x,$y ${w}x$h"
    expect_message "得点は 0てんです。"
    quit
    ;;
scale-*)
    # At a fractional and a double scale the range's border shows whole, and a click on the
    # gunman's centre hits him.
    printf '100,"A",100,"B",100,"C",100,"D"\r\n' >"$play/hyo.txt"
    export QT_SCALE_FACTOR=${case_name#scale-}
    start_game
    pass_title
    ui extents main >/dev/null # the main window is up
    sleep 0.5                  # and painted
    import -window "$(main_window)" "$work/window.png"
    /usr/bin/python3 "$here/border.py" "$work/window.png" || {
        cp "$work/window.png" "$results/e2e-$case_name-window.png"
        fail "the range's border is not whole at scale $QT_SCALE_FACTOR"
    }
    points=$(play_and_hit)
    [ "$points" -gt 0 ] || fail "the shot on the gunman scored $points"
    quit
    ;;
wayland)
    # On Wayland the window's app_id is the name of the menu entry, and a message box, whose
    # decorations Qt would draw itself, has a title bar of its own, its title whole.
    printf 'damaged' >"$play/hyo.txt"
    command -v weston >/dev/null || { echo "no weston here" >&2; exit 77; }
    mkdir -m 700 "$work/wayland"
    XDG_RUNTIME_DIR=$work/wayland weston --backend=headless-backend.so --socket=wayland-e2e \
        --width=1024 --height=768 --idle-time=0 >"$work/weston.log" 2>&1 &
    sound_servers+=($!) # stopped with the others at the end
    wait_for_file "$work/wayland/wayland-e2e" "weston to start"
    (cd "$play" && XDG_RUNTIME_DIR=$work/wayland WAYLAND_DISPLAY=wayland-e2e \
        QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 exec "$game") >"$work/game.log" 2>&1 &
    game_pid=$!
    for _ in $(seq 100); do
        grep -q 'xdg_toplevel@[0-9]*\.set_app_id' "$work/game.log" && break
        sleep 0.1
    done
    running
    id=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\(.*\)").*/\1/p' "$work/game.log" | head -n 1)
    entry=$(sed -n 's/^set(GARUTORAN_APP_ID \(.*\))$/\1/p' "$assets/../packaging/CMakeLists.txt")
    [ -n "$entry" ] && [ "$id" = "$entry" ] ||
        fail "the app_id is [$id], the menu entry's name [$entry]"
    ui activate OK 'ガルトラン タイトル画面'
    ui message >/dev/null
    sleep 1
    ui tree >tree
    # Qt reports a title bar as text.
    grep -qxF "  text [ナブレク]" tree || fail "no title bar of the box's own: $(cat tree)"
    ui activate OK ナブレク
    ;;
sound | sound-pipewire)
    # On a real sound server: the title's OK brings the shot, every pop-up the pop-up sound, a
    # hit the shot, each heard whole; a new sound stops the one still playing.
    printf '100,"A",100,"B",100,"C",100,"D"\r\n' >"$play/hyo.txt"
    if [ "$case_name" = sound ]; then start_sound_server; else start_sound_server pipewire; fi
    shot=$(length_of "$play/bakyun.wav")
    pop=$(length_of "$play/po.wav")

    # First a long quiet tone as the shot: the first pop-up comes while it still sounds.
    cp "$play/bakyun.wav" shot.wav
    /usr/bin/python3 -c '
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
    w.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(i / 22050 * 2 * math.pi * 440)))
                           for i in range(22050 * 12)))' "$play/bakyun.wav"
    start_recording tone 300
    start_recording loud 10000 # the pop-up sound only, not the quieter tone
    start_game
    pass_title
    ui click はじめ main
    ui await-figure 8 # the first pop-up
    sleep 0.5
    quit
    stop_recording
    # Whether the pop-up sound is whole is told by the real sounds below; here it is only found.
    [ "$(lengths loud | wc -l)" = 1 ] || fail "expected one pop-up sound: $(cat "$work/loud")"
    # The tone ends, long before its 12 s, where the pop-up sound that cut it starts (PulseAudio:
    # the two run into one; PipeWire starts the new sound a little after it stopped the old),
    # and nothing of it sounds after.
    read -r _ pop_at pop_length _ < <(grep '^sound' "$work/loud")
    awk -v p="$pop_at" -v pl="$pop_length" '
        $1 == "sound" { n++; if (n == 1) { at = $2; end = $2 + $3 } else if ($2 < p - 20) bad = 1 }
        END { exit !(n >= 1 && n <= 2 && !bad && end - at < 9000 &&
                     end > p - 100 && end < p + pl + 100) }' "$work/tone" ||
        fail "the tone did not stop at the pop-up: heard $(grep '^sound' "$work/tone" |
            paste -sd ' '), the pop-up at $pop_at for $pop_length ms"

    # Then the real sounds, over games enough for ten pop-ups; as many again as the server
    # dropped, up to three times.
    cp shot.wav "$play/bakyun.wav"
    start_recording heard 300
    start_game
    pass_title
    hear_whole 10 shot
    quit
    # With a sound device a start prints nothing.
    [ ! -s "$work/game.log" ] || fail "the game printed: $(cat "$work/game.log")"
    ;;
sound-restart | sound-pipewire-restart)
    # The sound server restarts under a running game, as a desktop may restart it: the game
    # plays again from the first sound after it is back, each sound heard whole.
    printf '100,"A",100,"B",100,"C",100,"D"\r\n' >"$play/hyo.txt"
    if [ "$case_name" = sound-restart ]; then start_sound_server; else start_sound_server pipewire; fi
    shot=$(length_of "$play/bakyun.wav")
    pop=$(length_of "$play/po.wav")
    start_recording heard 300
    start_game
    pass_title
    ui extents main >/dev/null # the main window is up, the title's shot has ended
    sleep 0.5
    stop_sound_server
    got=$(sounds_heard heard | paste -sd ' ')
    [ "$got" = shot ] || fail "before the restart, expected the shot, heard [$got]"
    start_sound_server
    start_recording heard 300
    hear_whole 1
    quit
    [ ! -s "$work/game.log" ] || fail "the game printed: $(cat "$work/game.log")"
    ;;
full-disk)
    # A save onto a full disk says why, in the message of a failed save; hyo.txt stays as it
    # was and no temporary file is left beside it.
    play_on_tmpfs 64k
    printf '5,"A",3,"B",1,"C",-1,"D"\r\n' >table
    cp table "$play/hyo.txt"
    start_game
    pass_title
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位|-1|D"
    fill_disk
    miss 4
    ui type 最高得点登録 FULL
    ui click ＯＫ 最高得点登録
    got=$(ui message)
    [[ $got =~ ^得点表をファイル「hyo.txt」に保存できませんでした（ディスクの空きが足りないか、資源が足りません:\ .+）。$'\n'得点は画面の得点表に残し、次に得点を登録するとき、クリアのとき、ゲームを終えるときに保存し直します。$ ]] ||
        fail "unexpected message [$got]"
    ui ok
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位| 0|FULL"
    expect_file hyo.txt table
    expect_files "bakyun.wav filler hyo.txt po.wav ガルトラン.txt"
    # Room again: the next Clear saves the entry kept on the board, without a word.
    rm "$play/filler"
    ui click クリア main
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位| 0|FULL"
    printf '5,"A",3,"B",1,"C",0,"FULL"\r\n' >want
    expect_file hyo.txt want
    [ -z "$(ui windows | grep alert)" ] || fail "a message box is open: $(ui message)"
    expect_files "bakyun.wav hyo.txt po.wav ガルトラン.txt"
    running
    quit
    ;;
damaged-table-no-room)
    # A damaged table on a disk with less room than the file takes: the first entry keeps the
    # whole file as hyo.txt.bak and replaces it.
    play_on_tmpfs 128k
    garbage 16384 >bad
    cp bad "$play/hyo.txt"
    start_game
    pass_title
    got=$(ui message)
    [[ $got == 得点表のファイル「hyo.txt」を読み込めませんでした。* ]] || fail "unexpected message [$got]"
    ui ok
    fill_disk 8K
    free=$(df --output=avail -B1 "$play" | tail -n 1)
    [ "$free" -lt 16384 ] || fail "$free bytes free: room for a copy"
    points=$(play_and_hit)
    enter_name 1 KEPT
    expect_board "一位| $points|KEPT|二位| 0||三位| 0||四位| 0|"
    [ -z "$(ui windows | grep alert)" ] || fail "a message box is open: $(ui message)"
    printf '%s,"KEPT",0,"",0,"",0,""\r\n' "$points" >want
    expect_file hyo.txt want
    expect_file hyo.txt.bak bad
    expect_files "bakyun.wav filler hyo.txt hyo.txt.bak po.wav ガルトラン.txt"
    quit
    ;;
two-games)
    # Two games in one folder, each with its name window open on the same table: the second to
    # press OK files its entry where its score belongs among the first one's, and its board
    # shows both.
    printf '%s\r\n' '-1,"A",-2,"B",-3,"C",-4,"D"' >"$play/hyo.txt"
    start_game
    pass_title
    start_second_game
    as_second pass_title
    miss 1
    ui type 最高得点登録 ONE
    as_second miss 1
    as_second enter_name_and_ok TWO
    as_second expect_board "一位| 0|TWO|二位|-1|A|三位|-2|B|四位|-3|C"
    printf '%s\r\n' '0,"TWO",-1,"A",-2,"B",-3,"C"' >want
    expect_file hyo.txt want
    ui click ＯＫ 最高得点登録
    expect_board "一位| 0|TWO|二位| 0|ONE|三位|-1|A|四位|-2|B"
    printf '%s\r\n' '0,"TWO",0,"ONE",-1,"A",-2,"B"' >want
    expect_file hyo.txt want
    expect_files "bakyun.wav hyo.txt po.wav ガルトラン.txt"
    as_second quit
    quit
    ;;
fifo-at-ok)
    # A pipe that takes hyo.txt's place while the name window is open: OK says the table was
    # not saved, at once, and leaves the pipe alone.
    printf '5,"A",3,"B",1,"C",-1,"D"\r\n' >"$play/hyo.txt"
    start_game
    pass_title
    miss 4
    ui type 最高得点登録 PIPE
    rm "$play/hyo.txt"
    mkfifo "$play/hyo.txt"
    ui click ＯＫ 最高得点登録
    expect_message $'読めないファイル「hyo.txt」をバックアップとして残せなかったので、得点表を保存しませんでした（普通のファイルではありません）。\n得点は画面の得点表に残し、次に得点を登録するとき、クリアのとき、ゲームを終えるときに保存し直します。'
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位| 0|PIPE"
    [ -p "$play/hyo.txt" ] || fail "hyo.txt is no longer the pipe"
    expect_files "bakyun.wav hyo.txt po.wav ガルトラン.txt"
    running
    quit_told '^次の得点は得点表のファイル「hyo.txt」に保存できませんでした: 0点（PIPE）'
    [ -p "$play/hyo.txt" ] || fail "hyo.txt is no longer the pipe"
    ;;
lock-held)
    # Another process holds the folder's lock and is stopped there, as a game stopped while it
    # saves: OK answers at once and says the save waits; the entry stays on the board through
    # Clear, and is saved as soon as the lock is free.
    printf '5,"A",3,"B",1,"C",-1,"D"\r\n' >table
    cp table "$play/hyo.txt"
    start_game
    pass_title
    # The lock on the folder, held by flock itself (-o: not by the command it waits for).
    flock -o "$play" sleep 600 &
    holder=$!
    sleep 0.3
    kill -STOP "$holder"
    miss 4
    ui type 最高得点登録 WAIT
    asked=$(date +%s%N)
    ui click ＯＫ 最高得点登録
    got=$(ui message)
    answered=$(( ($(date +%s%N) - asked) / 1000000 ))
    [ "$got" = "ほかのゲームが得点表を保存しています。終わりしだい、この得点を保存します。" ] ||
        fail "unexpected message [$got]"
    # Far below the 12 s a waiting lock took: the window never waits on it.
    [ "$answered" -lt 5000 ] || fail "OK answered after $answered ms"
    echo "OK answered in $answered ms"
    ui ok
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位| 0|WAIT"
    ui click クリア main
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位| 0|WAIT"
    expect_file hyo.txt table
    pkill -KILL -P "$holder" sleep || true
    kill -KILL "$holder"
    wait "$holder" 2>/dev/null || true
    printf '5,"A",3,"B",1,"C",0,"WAIT"\r\n' >want
    for _ in $(seq 50); do
        cmp -s "$play/hyo.txt" want && break
        sleep 0.1
    done
    expect_file hyo.txt want
    [ -z "$(ui windows | grep alert)" ] || fail "a message box is open: $(ui message)"
    expect_files "bakyun.wav hyo.txt po.wav ガルトラン.txt"
    quit
    ;;
ended-while-waiting)
    # An entry waits for the lock (another process holds it, stopped) when the session ends
    # the game: SIGTERM and SIGHUP as a logout or shutdown sends them, SIGINT as Ctrl+C, or
    # the X server going away. The game ends within the end's short wait, saying on standard
    # error where the entry waits; the next start, the lock free, merges it and says so.
    printf '5,"A",3,"B",1,"C",-1,"D"\r\n' >table
    cp table "$play/hyo.txt"
    for ending in TERM HUP INT x-server; do
        flock -o "$play" sleep 600 &
        holder=$!
        sleep 0.3
        kill -STOP "$holder"
        start_game
        pass_title
        miss 4
        ui type 最高得点登録 "$ending"
        ui click ＯＫ 最高得点登録
        expect_message "ほかのゲームが得点表を保存しています。終わりしだい、この得点を保存します。"
        asked=$(date +%s%N)
        if [ "$ending" = x-server ]; then
            kill "${xvfbs[-1]}"
            wait "${xvfbs[-1]}" 2>/dev/null || true
            unset 'xvfbs[-1]'
            want_status=1 # Qt's own status for a lost display
        else
            kill -"$ending" "$game_pid"
            want_status=0
        fi
        for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$game_pid" 2>/dev/null && fail "the game still runs 5 s after $ending"
        status=0
        wait "$game_pid" || status=$?
        game_pid=
        took=$(( ($(date +%s%N) - asked) / 1000000 ))
        echo "$ending: ended in $took ms"
        [ "$status" -eq "$want_status" ] || fail "the game ended with status $status after $ending"
        left=$(cd "$play" && ls hyo.txt.unsaved.* 2>/dev/null) || fail "no file keeps the entry after $ending"
        [ "$(cat "$play/$left")" = "0,\"$ending\""$'\r' ] ||
            fail "$left holds $(od -c "$play/$left")"
        grep -qF "この得点はファイル「$left」に残し、次にゲームを始めたときに得点表に入れます。" \
            "$work/game.log" || fail "standard error does not say where: $(cat "$work/game.log")"
        expect_file hyo.txt table
        kill -KILL $(pgrep -P "$holder") "$holder"
        wait "$holder" 2>/dev/null || true
        [ "$ending" != x-server ] || start_x
        start_game
        pass_title
        expect_message "前回のゲームが保存できなかった次の得点を、得点表のファイル「hyo.txt」に入れました: 0点（$ending）"
        expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位| 0|$ending"
        printf '5,"A",3,"B",1,"C",0,"%s"\r\n' "$ending" >want
        expect_file hyo.txt want
        expect_files "bakyun.wav hyo.txt po.wav ガルトラン.txt"
        quit
        cp table "$play/hyo.txt"
    done
    ;;
odd-lock-files)
    # What an older game or anyone else leaves under the lock's old name, hyo.txt.lock, put
    # there before the game starts or while the name window is open, a pipe, a folder, a link
    # to nothing or another user's file it may not read, neither holds the game up nor stops a
    # save, and stays as it was. A folder under the first backup's name is left alone too.
    printf '5,"A",3,"B",1,"C",-1,"D"\r\n' >"$play/hyo.txt"
    mkfifo "$play/hyo.txt.lock"
    mkdir "$play/hyo.txt.bak"
    start_game
    pass_title
    # One game for each: what takes the name, and whether it comes during the name entry.
    rounds=("fifo during" "folder before" "dangling-link during" "foreign-file before")
    for round in "${rounds[@]}"; do
        read -r kind when <<<"$round"
        rm -rf "$play/hyo.txt.lock"
        make_odd() {
            case $kind in
            fifo) mkfifo "$play/hyo.txt.lock" ;;
            folder) mkdir "$play/hyo.txt.lock" ;;
            dangling-link) ln -s nowhere "$play/hyo.txt.lock" ;;
            foreign-file)
                echo lock >"$play/hyo.txt.lock"
                chown 65534:65534 "$play/hyo.txt.lock" 2>/dev/null || true
                chmod 600 "$play/hyo.txt.lock" ;;
            esac
        }
        [ "$when" = during ] || make_odd
        ui click クリア main
        miss 4
        ui type 最高得点登録 "$kind"
        [ "$when" = before ] || make_odd
        ui click ＯＫ 最高得点登録
        printf '5,"A",3,"B",1,"C",0,"%s"\r\n' "$kind" >want
        for _ in $(seq 20); do cmp -s "$play/hyo.txt" want && break; sleep 0.1; done
        expect_file hyo.txt want
        [ -z "$(ui windows | grep alert)" ] || fail "a message box is open: $(ui message)"
        [ -e "$play/hyo.txt.lock" ] || [ -L "$play/hyo.txt.lock" ] || fail "the $kind went"
        printf '5,"A",3,"B",1,"C",-1,"D"\r\n' >"$play/hyo.txt"
    done
    [ -L "$play/hyo.txt.lock" ] || [ -e "$play/hyo.txt.lock" ] || fail "the last odd file went"
    [ -d "$play/hyo.txt.bak" ] || fail "the folder under the backup's name changed"
    running
    quit
    ;;
second-game-stopped)
    # Two real games in one folder. A debugger stops the second inside its save, the lock
    # held, just before its new table takes the old one's place. The first game's OK answers
    # at once and says its save waits; once the second goes on, both entries are in hyo.txt.
    # The second game has a session bus of its own, so that reading the first one's windows
    # never waits on the stopped one.
    printf '%s\r\n' '-1,"A",-2,"B",-3,"C",-4,"D"' >"$play/hyo.txt"
    start_game
    pass_title
    start_second_game own-bus
    as_second pass_title
    as_second miss 1
    as_second ui type 最高得点登録 TWO
    gdb -p "$second_pid" -batch -nx -ex 'set pagination off' -ex 'break rename' \
        -ex 'shell touch attached' -ex continue -ex 'shell touch stopped' \
        -ex 'shell while [ ! -e go ]; do sleep 0.1; done' >gdb.log 2>&1 &
    debugger=$!
    wait_for_file attached "the debugger to attach"
    sleep 0.5
    as_second ui click ＯＫ 最高得点登録
    for _ in $(seq 100); do [ -e stopped ] && break; sleep 0.1; done
    [ -e stopped ] || fail "the second game did not stop in its save: $(cat gdb.log)"
    miss 1
    ui type 最高得点登録 ONE
    ui click ＯＫ 最高得点登録
    expect_message "ほかのゲームが得点表を保存しています。終わりしだい、この得点を保存します。"
    expect_board "一位| 0|ONE|二位|-1|A|三位|-2|B|四位|-3|C"
    touch go
    wait "$debugger" || true
    printf '%s\r\n' '0,"TWO",0,"ONE",-1,"A",-2,"B"' >want
    for _ in $(seq 50); do
        cmp -s "$play/hyo.txt" want && break
        sleep 0.1
    done
    expect_file hyo.txt want
    ui click クリア main
    expect_board "一位| 0|TWO|二位| 0|ONE|三位|-1|A|四位|-2|B"
    expect_files "bakyun.wav hyo.txt po.wav ガルトラン.txt"
    as_second quit
    quit
    ;;
hand-edited-tables)
    # Tables a player edited by hand, on the real game: out of order, the new score goes in by
    # score and the lowest leaves; saved by an editor as UTF-8 with a byte order mark, it reads
    # and is saved in Shift-JIS again. Through a link, what a save killed half-way left beside
    # the linked file is gone once the game has started.
    mkdir elsewhere
    printf '%s\r\n' '-10,"A",5,"B",-5,"C",-3,"D"' >elsewhere/scores.txt
    ln -s "$work/elsewhere/scores.txt" "$play/hyo.txt"
    touch elsewhere/.scores.txt.Xy12Z9
    start_game
    pass_title
    for _ in $(seq 50); do [ ! -e elsewhere/.scores.txt.Xy12Z9 ] && break; sleep 0.1; done
    [ ! -e elsewhere/.scores.txt.Xy12Z9 ] || fail "the stale temporary file is still there"
    expect_board "一位|-10|A|二位| 5|B|三位|-5|C|四位|-3|D"
    miss 2
    enter_name_and_ok NEW
    printf '%s\r\n' '5,"B",0,"NEW",-3,"D",-5,"C"' >want
    cmp -s elsewhere/scores.txt want || fail "not saved through the link: $(cat elsewhere/scores.txt)"
    [ "$(ls -A elsewhere)" = scores.txt ] || fail "left beside the linked file: $(ls -A elsewhere)"
    quit
    rm "$play/hyo.txt"
    printf '\xef\xbb\xbf90,"山田",80,"ｶﾅ",70,"C",-5,"D"\r\n' >"$play/hyo.txt"
    start_game
    pass_title
    expect_board "一位| 90|山田|二位| 80|ｶﾅ|三位| 70|C|四位|-5|D"
    miss 4
    enter_name_and_ok UTF
    sjis $'90,"山田",80,"ｶﾅ",70,"C",0,"UTF"\r\n' >want
    expect_file hyo.txt want
    quit
    ;;
close-title | close-title-in-hand-over)
    # The title screen, the only window, closed by the window manager ends the game: at once,
    # and after OK, while the main window is still to come.
    printf '100,"A",100,"B",100,"C",100,"D"\r\n' >"$play/hyo.txt"
    start_game
    title=$(title_window)
    if [ "$case_name" = close-title-in-hand-over ]; then
        pass_title
        # The shot is on the screen: the negative portrait's white ground.
        for _ in $(seq 30); do
            import -window "$title" -crop 1x1+14+26 txt:- 2>/dev/null | grep -q white && break
            sleep 0.05
        done
        import -window "$title" -crop 1x1+14+26 txt:- | grep -q white || fail "OK fired no shot"
    fi
    close_window "$title"
    expect_ended "the title screen was closed"
    ;;
installed)
    # The installed game started from its menu entry: it prepares the player's folder and plays
    # there, with the shipped table and help; the main window closed ends it.
    export HOME=$work/home
    unset XDG_DATA_HOME
    command=$(install_game)
    start_from_menu "$command"
    folder=$HOME/.local/share/garutoran
    title_window >/dev/null
    [ "$(readlink "/proc/$game_pid/cwd")" = "$folder" ] ||
        fail "the game plays in $(readlink "/proc/$game_pid/cwd"), not in $folder"
    for name in hyo.txt ガルトラン.txt Garutoran-en.txt bakyun.wav po.wav; do
        cmp -s "$assets/$name" "$folder/$name" || fail "$name in the player's folder is not the shipped one"
    done
    pass_title
    expect_board "一位| 90|早撃ちジョー|二位| 80|保安官|三位| 60|さすらい人|四位| 40|見習い"
    expect_help
    close_window "$(main_window)"
    expect_ended "the main window was closed"
    ;;
installed-folder-locked)
    # Another process holds the lock of the installed game's folder and is stopped there, as a
    # game stopped in its save: the game still shows its title screen at once and plays there.
    export HOME=$work/home
    unset XDG_DATA_HOME
    command=$(install_game)
    folder=$HOME/.local/share/garutoran
    mkdir -p -m 700 "$folder"
    flock -o "$folder" sleep 600 &
    holder=$!
    sleep 0.3
    kill -STOP "$holder"
    asked=$(date +%s%N)
    start_from_menu "$command"
    title_window >/dev/null
    shown=$(( ($(date +%s%N) - asked) / 1000000 ))
    echo "the title showed $shown ms after the start"
    [ "$shown" -lt 3000 ] || fail "the title showed $shown ms after the start"
    [ "$(readlink "/proc/$game_pid/cwd")" = "$folder" ] ||
        fail "the game plays in $(readlink "/proc/$game_pid/cwd"), not in $folder"
    cmp -s "$assets/hyo.txt" "$folder/hyo.txt" || fail "the shipped hyo.txt is not in the folder"
    pass_title
    expect_board "一位| 90|早撃ちジョー|二位| 80|保安官|三位| 60|さすらい人|四位| 40|見習い"
    kill -KILL $(pgrep -P "$holder") "$holder"
    wait "$holder" 2>/dev/null || true
    quit
    ;;
installed-unusable-folder)
    # The installed game whose folder cannot be made, a file standing in its place, says why in
    # its own box and on standard error, and ends with status 1 at OK.
    command=$(install_game)
    touch "$work/file"
    export XDG_DATA_HOME=$work/file
    start_from_menu "$command"
    got=$(ui message)
    head="ゲームのフォルダー「$work/file/garutoran」を使えないので、ゲームを始められません。"
    [[ $got == "$head"$'\n'その場所にフォルダーでないものがあります（?*）。 ]] ||
        fail "unexpected message [$got]"
    grep -qxF "garutoran: ${got//$'\n'/ }" "$work/game.log" ||
        fail "standard error does not say it: $(cat "$work/game.log")"
    ui ok
    status=0
    for _ in $(seq 20); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 1 ] || fail "the game ended with status $status, not 1"
    [ ! -e "$work/file/garutoran" ] || fail "something was made in place of the folder"
    ;;
themes)
    # Under a dark and a high-contrast theme, what the game gives fixed colours looks as
    # under the default one: the title screen, the score and the board; the rest follows the
    # theme. GTK's own accessibility bridge stays out (NO_AT_BRIDGE), beside Qt's.
    printf '%s\r\n' '96,"ABC",50,"XYZ",0,"",0,""' >"$play/hyo.txt"
    shots() {
        start_game env NO_AT_BRIDGE=1 "$@"
        sleep 1.5
        import -display "$DISPLAY" -window root -crop 419x190+149+144 +repage "title-$theme.png"
        pass_title
        read -r x y width height < <(ui extents main)
        sleep 0.5
        # The score and the board, on the client area at the window's foot.
        import -display "$DISPLAY" -window root \
            -crop "496x40+$((x + 96))+$((y + height - 397 + 6))" +repage "board-$theme.png"
        quit
    }
    theme=default shots
    theme=dark shots QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
    theme=contrast shots QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=HighContrastInverse
    for theme in dark contrast; do
        for part in title board; do
            differ=$(compare -metric AE "$part-default.png" "$part-$theme.png" null: 2>&1 || true)
            [ "$differ" = 0 ] || fail "the $part differs under the $theme theme in $differ pixels"
        done
    done
    ;;
accessibility)
    # What a screen reader is told, read through the accessibility tree as one reads it.
    printf '%s\r\n' '90,"A",80,"B",70,"C",-1,"D"' >"$play/hyo.txt"
    start_game
    ui windows >windows
    ui tree >tree-title
    pass_title
    ui tree >tree-main
    ui click はじめ main
    ui await-figure 10
    ui tree >tree-popped
    ui shoot-range
    expect_message "得点は 0てんです。"
    expect_message "第 4位です。名前を入力して下さい。"
    ui tree >tree-name
    has() { grep -qxF -- "$2" "$1" || fail "no [$2] in $1: $(cat "$1")"; }
    has tree-title "frame [ガルトラン タイトル画面]"
    has tree-title "  image [ガンマン]"
    has tree-title "  separator []"
    has tree-title "  push button [OK]"
    has tree-popped "frame [ガルトラン]"
    # The figure that came up, a civilian or the gunman at a first pop-up, is told by a
    # notification in a status bar, and is an image of that name on the range.
    figure=$(sed -n 's/^      notification \[\(市民\|ガンマン\)\]$/\1/p' tree-popped)
    [ -n "$figure" ] || fail "no notification says who came up: $(cat tree-popped)"
    has tree-popped "    status bar []"
    has tree-popped "    filler [射撃場]"
    has tree-popped "      image [$figure]"
    has tree-popped "      panel [一位 90 A]"
    has tree-popped "        label [ 90]"
    has tree-popped "    menu item [ヘルプ(H)]"
    has tree-name "      image [弾痕]"
    has tree-name "dialog [最高得点登録]"
    has tree-name "  text [名前] labelled-by=名前"
    has tree-name "  push button [ＯＫ]"
    quit
    ;;
unreadable-table)
    # hyo.txt at mode 0000, which its owner may not read: the start says why and the game goes
    # on; the entry's save keeps the unreadable file as a backup and writes a table its owner
    # can read. Made unreadable again, the next save keeps it beside the first backup.
    printf '%s\r\n' '90,"A",80,"B",70,"C",60,"D"' >original
    cp original "$play/hyo.txt"
    chmod 000 "$play/hyo.txt"
    start_game
    pass_title
    got=$(ui message)
    [[ $got == 得点表のファイル「hyo.txt」を読み込めませんでした。*アクセスが許可されていません* ]] ||
        fail "unexpected message [$got]"
    ui ok
    # The board is empty: any hit enters.
    points=$(play_and_hit)
    enter_name 1 ONE
    printf '%s,"ONE",0,"",0,"",0,""\r\n' "$points" >want
    mode=$(printf '%o' $((0644 & ~$(umask))))
    [ "$(stat -c %a "$play/hyo.txt")" = "$mode" ] ||
        fail "hyo.txt has mode $(stat -c %a "$play/hyo.txt"), not $mode"
    expect_file hyo.txt want
    chmod 000 "$play/hyo.txt"
    ui click クリア main
    expect_message "$got"
    points=$(play_and_hit)
    enter_name 1 TWO
    chmod 600 "$play/hyo.txt.bak" "$play/hyo.txt.bak.1"
    expect_file hyo.txt.bak original
    expect_file hyo.txt.bak.1 want
    printf '%s,"TWO",0,"",0,"",0,""\r\n' "$points" >want
    expect_file hyo.txt want
    quit
    ;;
english)
    # A game played under an English locale reads in English from the title to the board, with
    # the desktop's keys; its table is saved byte for byte as the same game saves it in
    # Japanese. The table's fourth place is below 0, so that a shot at the empty range enters.
    cp "$assets/Garutoran-en.txt" "$play/"
    table=$'90,"早撃ちジョー",80,"保安官",70,"さすらい人",-1,"見習い"\r\n'
    # play_in LOCALE CAPTION MESSAGE-TITLE SCORE PLACE NAME-WINDOW NAME-CAPTION: one game
    # shot at the empty range, the name ACE entered; the table it saved is left in hyo-LOCALE.
    play_in() {
        local -x GARUTORAN_E2E_MAIN=$2 GARUTORAN_E2E_TITLE=$3
        sjis "$table" >"$play/hyo.txt"
        start_game env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$1"
        ui labels "$2" >/dev/null # once the title shows
        ui tree >"tree-title-$1"
        ui click OK "$2"
        ui labels main >/dev/null
        ui tree >"tree-main-$1"
        # The desktop's key for a new game starts it, as はじめ does.
        focus_main
        xdotool key ctrl+n
        ui await-figure 10
        ui shoot-range
        expect_message "$4"
        expect_message "$5"
        ui tree >"tree-name-$1"
        ui type "$6" ACE
        ui click "$7" "$6"
        cp "$play/hyo.txt" "hyo-$1"
    }
    has() { grep -qxF -- "$2" "$1" || fail "no [$2] in $1: $(cat "$1")"; }
    # The keys go to the main window once the player has clicked into it: on its score's
    # caption, which takes no click.
    focus_main() {
        local x y
        read -r x y _ < <(ui extents main)
        xdotool mousemove $((x + 110)) $((y + 45)) click 1
        sleep 0.3
    }
    play_in en_US.UTF-8 Garutoran Nabureku "You scored 0 points." \
        "You take place 4. Please enter your name." "New High Score" OK
    has tree-title-en_US.UTF-8 "frame [Garutoran title screen]"
    has tree-title-en_US.UTF-8 "  image [Gunman]"
    has tree-title-en_US.UTF-8 "  label [By the Garutoran Team]"
    has tree-main-en_US.UTF-8 "frame [Garutoran]"
    has tree-main-en_US.UTF-8 "    menu item [Game]"
    has tree-main-en_US.UTF-8 "    menu item [Help]"
    has tree-main-en_US.UTF-8 "    push button [Start]"
    has tree-main-en_US.UTF-8 "    push button [Clear]"
    has tree-main-en_US.UTF-8 "    label [Pts]"
    has tree-main-en_US.UTF-8 "      panel [1st 90 早撃ちジョー]"
    has tree-name-en_US.UTF-8 "dialog [New High Score]"
    has tree-name-en_US.UTF-8 "  text [Who] labelled-by=Who"
    has tree-name-en_US.UTF-8 "  push button [OK]"
    export GARUTORAN_E2E_MAIN=Garutoran GARUTORAN_E2E_TITLE=Nabureku
    expect_board "1st| 90|早撃ちジョー|2nd| 80|保安官|3rd| 70|さすらい人|4th| 0|ACE"
    # F1 opens the English help text; Ctrl+Q ends the game.
    focus_main
    xdotool key F1
    tr -d '\r' <"$assets/Garutoran-en.txt" >want
    ui text Garutoran >got
    cmp -s got want || fail "the help window shows another text: $(diff got want | head)"
    ui click "Back to the game" Garutoran
    focus_main
    xdotool key ctrl+q
    expect_ended "Ctrl+Q"
    unset GARUTORAN_E2E_MAIN GARUTORAN_E2E_TITLE
    play_in ja_JP.UTF-8 ガルトラン ナブレク "得点は 0てんです。" \
        "第 4位です。名前を入力して下さい。" 最高得点登録 ＯＫ
    expect_board "一位| 90|早撃ちジョー|二位| 80|保安官|三位| 70|さすらい人|四位| 0|ACE"
    quit
    sjis $'90,"早撃ちジョー",80,"保安官",70,"さすらい人",0,"ACE"\r\n' >want
    cmp -s hyo-en_US.UTF-8 want || fail "the English game saved $(od -c hyo-en_US.UTF-8 | head)"
    cmp -s hyo-en_US.UTF-8 hyo-ja_JP.UTF-8 || fail "the two languages saved different tables"
    ;;
c-locale)
    # Without a UTF-8 locale the game still opens its files with Japanese names, reads the
    # Japanese names of its table and saves them back in Shift-JIS, plays, and shows its help.
    sjis $'0,"早撃ちジョー",0,"保安官",0,"さすらい人",0,"見習い"\r\n' >"$play/hyo.txt"
    start_game env -u LANG -u LANGUAGE LC_ALL=C
    pass_title
    tr '\0' '\n' <"/proc/$game_pid/environ" | grep -qx LC_ALL=C ||
        fail "the game is not under LC_ALL=C"
    expect_board "一位| 0|早撃ちジョー|二位| 0|保安官|三位| 0|さすらい人|四位| 0|見習い"
    points=$(play_and_hit)
    enter_name 1 ACE
    expect_board "一位| $points|ACE|二位| 0|早撃ちジョー|三位| 0|保安官|四位| 0|さすらい人"
    sjis "$points,\"ACE\",0,\"早撃ちジョー\",0,\"保安官\",0,\"さすらい人\""$'\r\n' >want
    expect_file hyo.txt want
    expect_help
    quit
    ;;
*)
    fail "no such case"
    ;;
esac
echo "PASS ($case_name)"
