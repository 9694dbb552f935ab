#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer: any
# finding fails its test. Leak detection stays on; nothing the suite runs needs a suppression.
BUILD_DIR=build-asan
CMAKE_ARGS="${CMAKE_ARGS:-} -DGARUTORAN_SANITIZE=ON -DGARUTORAN_BENCH=OFF"
. scripts/setup.sh
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"

# A short run of each fuzz target; a longer one is fuzz/run.sh SECONDS.
fuzz/run.sh 20
