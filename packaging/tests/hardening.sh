#!/usr/bin/env bash
# The package as package.sh makes it, built with Debian's hardening flags: hardening-check finds
# them all in the packaged game, and lintian, info tags shown, names no hardening tag. Its check
# of control-flow protection is left out: no program built on Debian 12 has it, as the C
# library's start files carry no CET note (and dpkg-buildflags asks for none there).
set -euo pipefail
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A build of its own beside the others of the suite, which it lets go first.
env -u CMAKE_ARGS -u BUILD_TYPE -u EXTRA_PACKAGES BUILD_DIR="$tmp/build" \
    nice -n 19 "$source/package.sh" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; exit 1; }
deb=$(echo "$tmp"/build/garutoran_*.deb)
dpkg-deb -x "$deb" "$tmp/root"

failed=0
hardening-check --nocfprotection "$tmp/root/usr/games/garutoran" >"$tmp/check" ||
    { echo "FAIL: hardening-check:" >&2; cat "$tmp/check" >&2; failed=1; }
lintian_args=(--display-info --fail-on error,warning)
[ "$(id -u)" -ne 0 ] || lintian_args+=(--allow-root)
if ! lintian "${lintian_args[@]}" "$deb" >"$tmp/lintian" 2>&1 || grep -i hardening "$tmp/lintian"; then
    echo "FAIL: lintian:" >&2
    cat "$tmp/lintian" >&2
    failed=1
fi
exit "$failed"
