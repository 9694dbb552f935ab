#!/usr/bin/env bash
# Installs what is missing, builds a release, and packs it: build-deb/garutoran_*.deb.
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build-deb}
BUILD_TYPE=${BUILD_TYPE:-Release}
. scripts/setup.sh
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$BUILD_DIR"
