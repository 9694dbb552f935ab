#!/bin/bash
# Renders the artwork in src/ to the files the game loads:
#   gunman.png, civilian.png  200x300, 256-colour palette, black ground, no alpha
#   negative.png              the gunman's colour negative, 256-colour palette
#   bullethole.png, crosshair.png
#                             32x32 icons, 16 colours with all-or-nothing
#                             transparency.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick 6 (convert, identify).
set -euo pipefail
cd "$(dirname "$0")"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The figures: render, lay on black, drop alpha, quantise to a palette.
for name in gunman civilian; do
    rsvg-convert -w 200 -h 300 "src/$name.svg" -o "$tmp/$name.png"
    convert "$tmp/$name.png" -background black -alpha remove -alpha off \
        -colors 256 -strip "PNG8:$name.png"
done
# The quantiser pulls the white ground to 254,254,254; put it back to white.
convert "$tmp/gunman.png" -background black -alpha remove -alpha off \
    -negate -colors 256 -fuzz 1% -fill white -opaque white -strip PNG8:negative.png

# The icons: render with alpha, make the alpha all-or-nothing, quantise.
for name in bullethole crosshair; do
    rsvg-convert -w 32 -h 32 "src/$name.svg" -o "$tmp/$name.png"
    convert "$tmp/$name.png" -channel A -threshold 50% +channel \
        +dither -colors 16 -strip "PNG8:$name.png"
done

identify gunman.png civilian.png negative.png bullethole.png crosshair.png
for f in gunman.png civilian.png negative.png bullethole.png crosshair.png; do
    printf '%s: %s colours\n' "$f" "$(identify -format '%k' "$f")"
done
