#!/usr/bin/env bash
# Installs what is missing, builds in Release, and measures the game on an X server of its own:
# its timers, shot to score, the player's path played from outside (on ten more X servers, idle
# and with every core busy, and as a Wayland client of weston), its sounds on sound servers of
# its own, files, start-up, memory and idle CPU.
# Prints the table, then the same figures as one JSON line; exits non-zero if a figure has fewer
# samples than planned or misses its goal. Phases may be named to run only those: timers shots player wayland sound
# files startup idle loaded soak (a thousand games in one game process).
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=build-release
BUILD_TYPE=Release
SETUP_FOR=bench
. scripts/setup.sh >&2

# A real X server, so that windows are mapped and painted as on a desktop and start-up can be
# watched from outside; Xvfb picks a free display itself, unless BENCH_DISPLAYS=FIRST-LAST sets
# aside display numbers for the run (it needs 11: its own, and ten for the players).
own_display=()
if [[ ${BENCH_DISPLAYS:-} =~ ^([0-9]+)-([0-9]+)$ ]]; then
    own_display=(":${BASH_REMATCH[1]}")
    export BENCH_PLAYER_DISPLAYS="$((BASH_REMATCH[1] + 1))-${BASH_REMATCH[2]}"
fi
display_file=$(mktemp)
Xvfb "${own_display[@]}" -displayfd 3 -screen 0 1920x1200x24 -br -nolisten tcp -noreset \
    3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.05
done
export DISPLAY=":$(head -n 1 "$display_file")"
unset QT_QPA_PLATFORM

# The probes hand their figures to the benchmark as printed decimals, which a desktop's locale
# such as tr_TR would write with a comma: the benchmark and the game it starts run in C.UTF-8.
LC_ALL=C.UTF-8 "$BUILD_DIR/garutoran_bench" "$@"
