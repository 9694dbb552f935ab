#!/usr/bin/env bash
# Installs what is missing, builds a release of the game alone in a folder of its own, with
# Debian's hardening flags (scripts/setup.sh), and packs it: build-deb/garutoran_*.deb.
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build-deb}
BUILD_TYPE=${BUILD_TYPE:-Release}
# cpack builds every target before it installs: the game alone is configured here.
SETUP_FOR=package
. scripts/setup.sh
# libarchive, which packs the files, reads non-ASCII names only under a UTF-8 locale.
LC_ALL=C.UTF-8 cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$BUILD_DIR"
