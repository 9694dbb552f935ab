#!/bin/bash
# Renders the artwork in src/ to the files the game loads:
#   gunman.png, civilian.png  200x300, 256-colour palette, black ground, no alpha
#   negative.png              the gunman's colour negative, 256-colour palette
#   bullethole.ico, crosshair.ico
#                             32x32, 16 colours (4 bits a pixel) with a 1-bit
#                             transparency mask; bullethole.png and
#                             crosshair.png are the same pictures as PNG.
# Needs rsvg-convert (librsvg2-bin), ImageMagick 6 (convert, identify) and
# python3 (standard library only), which writes the .ico files: ImageMagick
# always writes icons with transparency as 32-bit colour.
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
    convert "$name.png" -depth 8 "rgba:$tmp/$name.rgba"
    python3 - "$tmp/$name.rgba" "$name.ico" <<'EOF'
# Write a 32x32, 4-bit BMP-in-ICO: 16-entry palette, XOR bitmap, AND mask.
import struct, sys

W = H = 32
data = open(sys.argv[1], "rb").read()
assert len(data) == W * H * 4, len(data)
pixels = [data[i:i + 4] for i in range(0, len(data), 4)]

# Palette entry 0 is black: the colour under the mask, so that
# (screen AND mask) XOR colour leaves the screen alone where it is clear.
palette = [(0, 0, 0)]
index = []
for r, g, b, a in pixels:
    if a < 128:
        index.append(0)
        continue
    if (r, g, b) not in palette:
        palette.append((r, g, b))
    index.append(palette.index((r, g, b)))
if len(palette) > 16:
    sys.exit("more than 16 colours: %d" % len(palette))
palette += [(0, 0, 0)] * (16 - len(palette))

xor = bytearray()
mask = bytearray()
for y in reversed(range(H)):                      # BMP rows go bottom up
    row = index[y * W:(y + 1) * W]
    for x in range(0, W, 2):
        xor.append(row[x] << 4 | row[x + 1])
    bits = 0
    for x in range(W):
        bits = bits << 1 | (pixels[y * W + x][3] < 128)
    mask += struct.pack(">I", bits)               # 32 bits a row, no padding needed

pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
info = struct.pack("<IiiHHIIiiII", 40, W, H * 2, 1, 4, 0,
                   len(xor) + len(mask), 0, 0, 16, 0)
image = info + pal + bytes(xor) + bytes(mask)
header = struct.pack("<HHH", 0, 1, 1)
entry = struct.pack("<BBBBHHII", W, H, 16, 0, 1, 4, len(image), 6 + 16)
open(sys.argv[2], "wb").write(header + entry + image)
EOF
done

identify gunman.png civilian.png negative.png bullethole.ico crosshair.ico
for f in gunman.png civilian.png negative.png bullethole.png crosshair.png; do
    printf '%s: %s colours\n' "$f" "$(identify -format '%k' "$f")"
done
