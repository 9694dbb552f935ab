#!/usr/bin/python3
# Checks a screenshot of the main window (any image ImageMagick reads) for the range's border:
# along the middle row and the middle column of the black range, the pixels right outside it
# on each of its four sides are the border's grey. Prints what it found; exit status 1 if a side
# has no border.
import subprocess
import sys

GREY, BLACK = (128, 128, 128), (0, 0, 0)


def read(path):
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                         capture_output=True).stdout
    parts = ppm.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    data = parts[4]
    return width, height, lambda x, y: tuple(data[3 * (y * width + x):3 * (y * width + x) + 3])


def longest_black(pixels):
    """The start and end of the longest run of black in a line of pixels."""
    best, start = (0, -1), None
    for i, p in enumerate(pixels + [None]):
        if p == BLACK and start is None:
            start = i
        elif p != BLACK and start is not None:
            if i - start > best[1] - best[0] + 1:
                best = (start, i - 1)
            start = None
    return best


width, height, pixel = read(sys.argv[1])
row_y = height * 2 // 3
row = [pixel(x, row_y) for x in range(width)]
left, right = longest_black(row)
col_x = (left + right) // 2
column = [pixel(col_x, y) for y in range(height)]
top, bottom = longest_black(column)
sides = {"left": row[left - 1] if left > 0 else None,
         "right": row[right + 1] if right + 1 < width else None,
         "top": column[top - 1] if top > 0 else None,
         "bottom": column[bottom + 1] if bottom + 1 < height else None}
print(f"range {left}..{right} x {top}..{bottom} of {width}x{height}: " +
      ", ".join(f"{side} {colour}" for side, colour in sides.items()))
sys.exit(0 if right - left > width // 2 and all(c == GREY for c in sides.values()) else 1)
