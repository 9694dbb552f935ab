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
esac

mkdir "$play"
cp "$assets/ガルトラン.txt" "$assets/bakyun.wav" "$assets/po.wav" "$play/"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORM

xvfbs=() game_pid= second_pid= recorders=() sound_servers=()
cleanup() {
    for g in $game_pid $second_pid; do kill "$g" 2>/dev/null || true; done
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

# Xvfb on the first free display of the range; ours once its lock file names our server.
start_x() {
    local n tries xvfb
    for tries in $(seq 60); do
        for n in ${GARUTORAN_E2E_DISPLAYS:-$(seq 45 54)}; do
            Xvfb ":$n" -screen 0 "$screen" -nolisten tcp >"$work/xvfb.log" 2>&1 &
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
        n=$(ui start-and-shoot 0.4)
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
# windows, which open at the same places, never cover each other.
start_second_game() {
    local first=$DISPLAY
    start_x
    second_display=$DISPLAY
    export DISPLAY=$first
    (cd "$play" && DISPLAY=$second_display exec "$game") >"$work/game2.log" 2>&1 &
    second_pid=$!
}

# Runs a command of this script on the second game.
as_second() {
    local -x DISPLAY=$second_display GARUTORAN_E2E_PID=$second_pid
    "$@"
}

running() { kill -0 "$game_pid" 2>/dev/null || fail "the game is no longer running"; }

# The title screen's OK; the main window follows on the timer's second tick.
pass_title() { ui click OK ガルトラン; }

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
    ui text ガルトラン >got
    cmp -s got want || fail "the help window shows another text: $(diff got want | head)"
    ui click ゲームに戻る ガルトラン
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
    wait "$pid" || status=$?
    if [ "$pid" = "$game_pid" ]; then game_pid=; else second_pid=; fi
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
    [[ $got =~ ^得点表をファイル「hyo.txt」に保存できませんでした（.+）。$'\n'得点表は画面のまま続けます。$ ]] ||
        fail "unexpected message [$got]"
    ui ok
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位| 0|RO"
    expect_file hyo.txt table
    expect_files "bakyun.wav hyo.txt po.wav ガルトラン.txt"
    running
    quit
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
    # On Wayland the window's app_id is the name of the menu entry.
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
    [[ $got =~ ^得点表をファイル「hyo.txt」に保存できませんでした（ディスクの空きが足りないか、資源が足りません:\ .+）。$'\n'得点表は画面のまま続けます。$ ]] ||
        fail "unexpected message [$got]"
    ui ok
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位| 0|FULL"
    expect_file hyo.txt table
    expect_files "bakyun.wav filler hyo.txt po.wav ガルトラン.txt"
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
    expect_message $'読めないファイル「hyo.txt」を「hyo.txt.bak」として残せなかったので、得点表を保存しませんでした（普通のファイルではありません）。\n得点表は画面のまま続けます。'
    expect_board "一位| 5|A|二位| 3|B|三位| 1|C|四位| 0|PIPE"
    [ -p "$play/hyo.txt" ] || fail "hyo.txt is no longer the pipe"
    expect_files "bakyun.wav hyo.txt po.wav ガルトラン.txt"
    running
    quit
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
