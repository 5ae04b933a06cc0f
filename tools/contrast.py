#!/usr/bin/python3
"""WCAG contrast figures measured from the pixels of a screenshot.

  contrast.py IMAGE NAME:KIND:X,Y,W,H ...

KIND is one of
  text    the region's background (its most frequent colour) against its
          ink (the colour in it that stands out most from the background);
          WCAG asks 4.5:1 of text
  edge    a control against what lies around it: the middle pixels of
          the region's first three rows (its edge, or its face just inside
          a dark edge) against the pixel just above the region, the one of
          them that stands out most; WCAG asks 3:1 of controls
  trail   the view: the trail's pixels (its yellow, gold or brown, not
          grey or blue) against the view's background, the least and the
          most of them; 3:1 to the oldest segment is what high contrast keeps
Regions are in the image's own pixels. Prints one line a region:
  NAME  RATIO  (colours)
Reads the image with ImageMagick's convert.
"""
import subprocess
import sys
from collections import Counter


def luminance(c):
    def channel(v):
        s = v / 255.0
        return s / 12.92 if s <= 0.03928 else ((s + 0.055) / 1.055) ** 2.4

    r, g, b = c
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def load(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True)
    w, h = map(int, size.stdout.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return w, h, raw


def pixels(image, x, y, w, h):
    iw, ih, raw = image
    out = []
    for yy in range(max(0, y), min(ih, y + h)):
        row = yy * iw * 3
        for xx in range(max(0, x), min(iw, x + w)):
            i = row + xx * 3
            out.append((raw[i], raw[i + 1], raw[i + 2]))
    return out


def hexc(c):
    return "#%02X%02X%02X" % c


def text(image, x, y, w, h):
    px = pixels(image, x, y, w, h)
    back = Counter(px).most_common(1)[0][0]
    ink = max(set(px), key=lambda c: ratio(c, back))
    return ratio(ink, back), "%s on %s" % (hexc(ink), hexc(back))


def edge(image, x, y, w, h):
    mid = x + w // 2
    around = pixels(image, mid, y - 1, 1, 1)[0]
    inside = pixels(image, mid, y, 1, 3)
    e = max(inside, key=lambda c: ratio(c, around))
    return ratio(e, around), "edge %s against %s" % (hexc(e), hexc(around))


def is_trail(c):
    r, g, b = c
    # The trails' yellows, golds and browns: red and green well above blue,
    # not a grey.
    return min(r, g) > b + 30 and abs(r - g) < 90


def trail(image, x, y, w, h):
    # Not the middle, where the Sun's round dot lies with its smoothed rim.
    cx, cy, keep = x + w // 2, y + h // 2, max(w, h) // 40
    px = [c for i, c in enumerate(pixels(image, x, y, w, h))
          if abs(x + i % w - cx) > keep or abs(y + i // w - cy) > keep]
    back = Counter(px).most_common(1)[0][0]
    ours = [c for c in set(px) if is_trail(c) and c != back]
    if not ours:
        return 0.0, "no trail pixels"
    ratios = sorted(ratio(c, back) for c in ours)
    return ratios[0], "least of %d trail colours on %s; most %.2f" % (len(ours), hexc(back), ratios[-1])


def main():
    image = load(sys.argv[1])
    kinds = {"text": text, "edge": edge, "trail": trail}
    for spec in sys.argv[2:]:
        name, kind, rect = spec.split(":")
        x, y, w, h = map(int, rect.split(","))
        r, what = kinds[kind](image, x, y, w, h)
        print("%-28s %6.2f  (%s)" % (name, r, what))


if __name__ == "__main__":
    main()
