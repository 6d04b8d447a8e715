#!/usr/bin/env python3
"""Writes the pictures of the parallel projection dialog's compass as resource text (rows of the
resource compiler's picture form): the compass face (6113, 91 x 91), the camera icon (6114, 15 x 19),
the sun icon (6115, 19 x 19) and the house seen from each 10-degree azimuth (7000-7035 in grey
shades, 7036-7071 as outlines for screens of 4 bits or fewer).

The house is the preview's house model: a unit box with a gable roof rising to 1 along y. Picture k
shows it turned by k x 10 degrees about the vertical, seen from above at a slant, its faces painted
far to near.

    projection_pictures.py OUT.txt
"""
import math
import sys

HOUSE = [(0, 1, 0), (1, 1, 0), (1, 1, 0.5), (0.5, 1, 1), (0, 1, 0.5),
         (0, 0, 0), (1, 0, 0), (1, 0, 0.5), (0.5, 0, 1), (0, 0, 0.5)]
FACES = [((0, 1, 2, 3, 4), 'p'), ((5, 6, 7, 8, 9), 'p'), ((0, 4, 9, 5), 'q'), ((1, 2, 7, 6), 'q'),
         ((4, 9, 8, 3), 's'), ((2, 7, 8, 3), 't')]
SHADES = {'p': 'C7C7C7', 'q': 'D2D2D2', 's': 'A0A0A0', 't': '949494'}


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [['.'] * w for _ in range(h)]

    def set(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def line(self, a, b, c):
        n = int(max(abs(b[0] - a[0]), abs(b[1] - a[1]))) + 1
        for i in range(n + 1):
            t = i / n
            self.set(a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), c)

    def fill(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for j in range(0, len(xs) - 1, 2):
                for x in range(int(math.ceil(xs[j] - 0.5)), int(math.floor(xs[j + 1] - 0.5)) + 1):
                    self.set(x, y, c)

    def rows(self):
        return [''.join(r) for r in self.px]


def picture(pid, title, canvas, colours=()):
    out = ['PICT %d "%s"' % (pid, title)]
    for ch, rgb in colours:
        out.append('    colour %s %s' % (ch, rgb))
    out += ['    row ' + r for r in canvas.rows()]
    return '\n'.join(out) + '\n'


def house(step, shaded):
    size = 41
    cv = Canvas(size, size)
    a = math.radians(step * 10)
    unit = 15.0

    def project(p):
        x, y, z = p[0] - 0.5, p[1] - 0.5, p[2]
        xr = x * math.cos(a) - y * math.sin(a)
        yr = x * math.sin(a) + y * math.cos(a)
        # Seen from the negative y side, from above: depth grows towards the viewer.
        return (size / 2 + unit * xr, size / 2 + 6 + unit * (0.45 * yr - 0.9 * z)), -yr + 0.3 * z

    order = []
    for idx, shade in FACES:
        pts = [project(HOUSE[i]) for i in idx]
        depth = sum(d for _, d in pts) / len(pts)
        order.append((depth, [p for p, _ in pts], shade))
    order.sort(key=lambda f: f[0])
    for _, pts, shade in order:
        if shaded:
            cv.fill(pts, shade)
        for i in range(len(pts)):
            cv.line(pts[i], pts[(i + 1) % len(pts)], 'k')
    return cv


def face():
    cv = Canvas(91, 91)
    c = 45
    for r, ch in ((45, 'k'), (37, 'g')):
        for i in range(720):
            t = math.radians(i / 2)
            cv.set(c + r * math.cos(t), c - r * math.sin(t), ch)
    for k in range(8):
        t = math.radians(k * 45)
        inner = 39 if k % 2 else 37
        cv.line((c + inner * math.cos(t), c - inner * math.sin(t)), (c + 44 * math.cos(t), c - 44 * math.sin(t)), 'k')
    return cv


def camera():
    cv = Canvas(15, 19)
    cv.fill([(2, 5), (13, 5), (13, 17), (2, 17)], 'k')
    cv.fill([(5, 1), (10, 1), (10, 5), (5, 5)], 'k')
    cv.fill([(5, 8), (10, 8), (10, 14), (5, 14)], 'l')
    return cv


def sun():
    cv = Canvas(19, 19)
    for y in range(19):
        for x in range(19):
            if (x - 9) ** 2 + (y - 9) ** 2 <= 16:
                cv.set(x, y, 'y')
    for k in range(8):
        t = math.radians(k * 45)
        cv.line((9 + 6 * math.cos(t), 9 - 6 * math.sin(t)), (9 + 9 * math.cos(t), 9 - 9 * math.sin(t)), 'o')
    return cv


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: projection_pictures.py OUT.txt')
    parts = ['# Written by tools/projection_pictures.py: the pictures of the parallel projection '
             'dialog\'s compass.\n']
    parts.append(picture(6113, 'Compass face', face()))
    parts.append(picture(6114, 'Camera', camera()))
    parts.append(picture(6115, 'Sun', sun()))
    shades = sorted(SHADES.items())
    for step in range(36):
        parts.append(picture(7000 + step, 'House %d' % (step * 10), house(step, True), shades))
    for step in range(36):
        parts.append(picture(7036 + step, 'House outline %d' % (step * 10), house(step, False)))
    with open(sys.argv[1], 'w') as f:
        f.write('\n'.join(parts))


if __name__ == '__main__':
    main()
