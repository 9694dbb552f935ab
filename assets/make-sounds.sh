#!/bin/bash
# Synthesises the game's two sounds with sox:
#   bakyun.wav  the shot: a hard noise crack with a fast decay ("ba"), then a
#               short falling ricochet whine ("kyun")
#   po.wav      a soft little pop: a sine that drops in pitch and dies fast
# Both 16-bit PCM, mono, 22050 Hz, normalised to -1 dBFS so they never clip.
set -euo pipefail
cd "$(dirname "$0")"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fmt=(-r 22050 -b 16 -c 1)       # the shipped files
raw=(-r 22050 -e floating-point -b 32 -c 1)   # working files: no clipping on the way

# "ba": a bright crack of white noise over a thump of brown noise, both dying
# away on a logarithmic curve in a tenth of a second or so, roughened with a
# touch of overdrive.
sox "${raw[@]}" -n "$tmp/crack.wav" synth 0.35 whitenoise gain -8 \
    fade l 0 0.35 0.35 highpass 600
sox "${raw[@]}" -n "$tmp/thump.wav" synth 0.50 brownnoise gain -4 \
    fade l 0 0.50 0.50 lowpass 800
sox "${raw[@]}" -n "$tmp/snap.wav" synth 0.010 whitenoise gain -3
sox -m "$tmp/crack.wav" "$tmp/thump.wav" "$tmp/snap.wav" "${raw[@]}" "$tmp/ba.wav" \
    gain -n -6 overdrive 8 gain -n -6

# "kyun": a whine sliding down from high to low, a little wobbly, swelling
# in and fading out, starting just after the crack.
sox "${raw[@]}" -n "$tmp/kyun.wav" synth 0.42 sine 3200-700 \
    synth 0.42 sine amod 28 60 fade q 0.03 0.42 0.30 gain -n -14 pad 0.06

sox -m -v 1 "$tmp/ba.wav" -v 1 "$tmp/kyun.wav" "${raw[@]}" "$tmp/shot.wav" \
    pad 0 0.22 gain -3 reverb 20 50 30 fade t 0 0.7 0.15
sox "$tmp/shot.wav" "${fmt[@]}" bakyun.wav gain -n -1

# "po": 110 ms of sine falling an octave and a half, with a quick round decay.
sox "${raw[@]}" -n "$tmp/po.wav" synth 0.11 sine 720-260 \
    fade q 0.004 0.11 0.09 lowpass 2500
sox "$tmp/po.wav" "${fmt[@]}" po.wav gain -n -1

for f in bakyun.wav po.wav; do
    soxi "$f"
    sox "$f" -n stat 2>&1 | grep -E 'Maximum amplitude|Minimum amplitude|Length'
done
