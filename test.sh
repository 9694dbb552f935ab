#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: the suite, the suite again
# with the sanitizers, then the fuzzers. A stage that fails is named and the next ones still
# run; the exit status says whether any failed.
set -euo pipefail
cd "$(dirname "$0")"

failed=()
# Runs a stage in a shell of its own, so that its first failing command ends it.
stage() {
    local name=$1 script=$2 status=0
    echo "=== test.sh: $name"
    SETUP_FOR=test bash -euo pipefail -c "$script" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "=== test.sh: $name FAILED (exit status $status)" >&2
        failed+=("$name")
    fi
    return 0
}
# Whether a stage failed: the stages that need its output are left out, and counted as failed.
did_fail() {
    local f
    for f in "${failed[@]}"; do
        [ "$f" != "$1" ] || return 0
    done
    return 1
}
not_run() {
    echo "=== test.sh: $1 not run: $2 failed" >&2
    failed+=("$1")
}

stage build '. scripts/setup.sh'
if did_fail build; then
    not_run suite build
else
    # Fontconfig names a font in the desktop's language (IPAPGothic is "IPA Pゴシック" under
    # ja_JP), and the tests compare such names: the suite asks for the English ones.
    stage suite 'FC_LANG=en ctest --test-dir build --output-on-failure -j "$(nproc)"'
fi

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer: any
# finding fails its test. Leak detection stays on; the one suppression is of Qt's and Mesa's
# leaks on Wayland (tests/e2e/lsan-wayland.supp), and the kills under strace, where LeakSanitizer
# cannot run, go without it.
stage "sanitized build" \
    'BUILD_DIR=build-asan CMAKE_ARGS="${CMAKE_ARGS:-} -DGARUTORAN_SANITIZE=ON -DGARUTORAN_BENCH=OFF"
     . scripts/setup.sh'
if did_fail "sanitized build"; then
    not_run "sanitized suite" "sanitized build"
else
    stage "sanitized suite" \
        'FC_LANG=en UBSAN_OPTIONS=print_stacktrace=1 \
         ctest --test-dir build-asan --output-on-failure -j "$(nproc)"'
fi

# A short run of each fuzz target; a longer one is fuzz/run.sh SECONDS.
stage fuzzers 'fuzz/run.sh 20'

if [ ${#failed[@]} -gt 0 ]; then
    echo "=== test.sh: FAILED: $(printf '%s, ' "${failed[@]}" | sed 's/, $//')" >&2
    exit 1
fi
echo "=== test.sh: every stage passed"
