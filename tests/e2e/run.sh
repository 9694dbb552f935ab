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
mkdir "$play"
cp "$assets/ガルトラン.txt" "$assets/bakyun.wav" "$assets/po.wav" "$play/"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORM

xvfb= game_pid=
cleanup() {
    [ -z "$game_pid" ] || kill "$game_pid" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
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
    exit 1
}

ui() { /usr/bin/python3 "$here/ui.py" "$@" || fail "ui.py $*"; }

# Xvfb on the first free display of the range; ours once its lock file names our server.
start_x() {
    local n tries
    for tries in $(seq 60); do
        for n in ${GARUTORAN_E2E_DISPLAYS:-45 46 47 48 49}; do
            Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
            xvfb=$!
            for _ in $(seq 50); do
                kill -0 "$xvfb" 2>/dev/null || break
                if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$xvfb" ] &&
                    xdpyinfo -display ":$n" >/dev/null 2>&1; then
                    export DISPLAY=:$n
                    return
                fi
                sleep 0.1
            done
            kill "$xvfb" 2>/dev/null || true
            wait "$xvfb" 2>/dev/null || true
            xvfb=
        done
        sleep 1
    done
    fail "no free X display"
}

start_game() {
    (cd "$play" && exec "$@" "$game") >"$work/game.log" 2>&1 &
    game_pid=$!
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
    ui type 最高得点登録 "$2"
    ui click ＯＫ 最高得点登録
}

# Ends the game from its menu; a sanitized build reports what it found at this exit.
quit() {
    ui click 'ゲーム(G)' main
    ui click 'また会いましょう(X)' main
    for _ in $(seq 300); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    local status=0
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "the game ended with status $status"
}

sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

start_x
cd "$work"

case $case_name in
missing-table)
    # Without hyo.txt the game starts silently with an empty table; the first entry creates
    # the file.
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
    ;;
truncated-table | garbage-table)
    # A file that holds no table is named with the reason; the game goes on with an empty
    # table and keeps the file as hyo.txt.bak when the first entry replaces it.
    if [ "$case_name" = truncated-table ]; then
        head -c 11 "$assets/hyo.txt" >bad # the second field cut inside a two-byte character
        reason='2 番目の項目の名前が「"」で閉じられていません。'
    else
        # Binary garbage that holds NUL bytes, Shift-JIS lead bytes and line ends alike.
        /usr/bin/python3 -c '
import sys
x = 12345
for _ in range(4096):
    x = (x * 1103515245 + 12345) & 0xFFFFFFFF
    sys.stdout.buffer.write(bytes([x >> 24]))' >bad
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
    ui click 'ヘルプ(H)' main
    iconv -f CP932 -t UTF-8 "$assets/ガルトラン.txt" | tr -d '\r' >want
    ui text ガルトラン >got
    cmp -s got want || fail "the help window shows another text: $(diff got want | head)"
    ui click ゲームに戻る ガルトラン
    quit
    ;;
missing-sound)
    # A missing shot sound and a pop-up sound that is no WAV are never an error.
    printf '100,"A",100,"B",100,"C",100,"D"\r\n' >"$play/hyo.txt"
    rm "$play/bakyun.wav"
    head -c 1000 "$assets/hyo.txt" >"$play/po.wav"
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
    ;;
c-locale)
    # Without a UTF-8 locale the game still opens its files with Japanese names, reads the
    # Japanese names of its table and saves them back in Shift-JIS, plays, and shows its help.
    sjis $'0,"早撃ちジョー",0,"保安官",0,"さすらい人",0,"見習い"\r\n' >"$play/hyo.txt"
    start_game env -u LANG -u LANGUAGE LC_ALL=C
    pass_title
    tr '\0' '\n' <"/proc/$game_pid/environ" | grep -qx LC_ALL=C || fail "the game is not under LC_ALL=C"
    expect_board "一位| 0|早撃ちジョー|二位| 0|保安官|三位| 0|さすらい人|四位| 0|見習い"
    points=$(play_and_hit)
    enter_name 1 ACE
    expect_board "一位| $points|ACE|二位| 0|早撃ちジョー|三位| 0|保安官|四位| 0|さすらい人"
    sjis "$points,\"ACE\",0,\"早撃ちジョー\",0,\"保安官\",0,\"さすらい人\""$'\r\n' >want
    expect_file hyo.txt want
    ui click 'ヘルプ(H)' main
    iconv -f CP932 -t UTF-8 "$assets/ガルトラン.txt" | tr -d '\r' >want
    ui text ガルトラン >got
    cmp -s got want || fail "the help window shows another text: $(diff got want | head)"
    ui click ゲームに戻る ガルトラン
    quit
    ;;
*)
    fail "no such case"
    ;;
esac
echo "PASS ($case_name)"
