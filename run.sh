#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in build/play.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
cd "$BUILD_DIR/play"
exec ../garutoran
