#!/usr/bin/env bash
# Renders the menu icons from the bullet-hole artwork into icons/: one PNG for each hicolor
# size and the SVG itself as the scalable one. The PNGs are committed, so that building and
# installing need no renderer; run this again after assets/src/bullethole.svg changes.
# Needs rsvg-convert (librsvg2-bin). The PNGs are then stored unfiltered: the game reads every
# size each time a window of it starts, and these decode in half the time.
set -euo pipefail
cd "$(dirname "$0")"

art=../assets/src/bullethole.svg
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$art" -o "icons/$size.png"
done
python3 unfiltered-png.py icons/*.png
cp "$art" icons/scalable.svg
