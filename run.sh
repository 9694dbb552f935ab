#!/usr/bin/env bash
# Installs what building and playing need, builds the game alone, and starts it in build/play.
set -euo pipefail
cd "$(dirname "$0")"
SETUP_FOR=play
. scripts/setup.sh
cd "$BUILD_DIR/play"
exec ../garutoran
