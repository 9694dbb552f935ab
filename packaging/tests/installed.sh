# For the tests that run the installed game, sourced once $build and $tmp are set.

failed=0
# The game in Japanese, as written, and the system's messages in English, whatever the locale
# of the run; a check that wants another language asks for it.
if [ -n "${LC_ALL:-}" ]; then export LANG=$LC_ALL; unset LC_ALL; fi
export LC_MESSAGES=C
unset LANGUAGE
fail() { echo "FAIL: $*" >&2; failed=1; }

# Installs the build under the prefix given, into the DESTDIR given (none when empty); $game is
# the command installed, which is the game.
install_game() {
    # Named, the component leaves the build's install_manifest.txt alone.
    DESTDIR=$1 cmake --install "$build" --prefix "$2" --component Unspecified >/dev/null
    game=$(find "$1$2" -type f -name garutoran -perm -u+x | head -n 1)
}

# Waits (a minute at most) until the game plays in the folder given, its current directory once
# it is prepared; false if it ended before.
wait_for_play() {
    for _ in $(seq 1200); do
        [ "$(readlink "/proc/$1/cwd")" != "$2" ] && kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    [ "$(readlink "/proc/$1/cwd")" = "$2" ]
}

# Ends the process and waits for it.
end() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
