# For the tests that run the installed launcher, sourced once $build and $tmp are set.

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Installs the build under the prefix given, into the DESTDIR given (none when empty), and
# finds the launcher, the script called garutoran, and the game, the program of that name.
install_game() {
    # Named, the component leaves the build's install_manifest.txt alone.
    DESTDIR=$1 cmake --install "$build" --prefix "$2" --component Unspecified >/dev/null
    launcher= program=
    local file
    while IFS= read -r -d '' file; do
        if [ "$(head -c 2 "$file")" = '#!' ]; then launcher=$file; else program=$file; fi
    done < <(find "$1$2" -type f -name garutoran -print0)
}

# Waits (a minute at most) until the process has become the game; false if it ended before.
wait_for_game() {
    for _ in $(seq 1200); do
        [ "$(readlink "/proc/$1/exe")" != "$program" ] && kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    [ "$(readlink "/proc/$1/exe")" = "$program" ]
}

# Ends the process and waits for it.
end() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
