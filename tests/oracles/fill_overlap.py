#!/usr/bin/python3
"""Outside oracle of a drawing's fill polygons.

Usage: fill_overlap.py DRAWING [OTHER]. Reads each drawing through tests/support/pq_reader.py ("fill
...", "fillpts x y ...", "fillends 0 e1 ... n") and, with shapely, builds each fill's polygon from its
contours (the first the outline, the others its holes). Prints for DRAWING:
  fills N           the number of fills with an area
  area A            the sum of their areas
  union U           the area of their union
  overlap O         the area covered by more than one fill (the sum minus the union)
and with OTHER:
  difference D      the area covered by the fills of one drawing and not by those of the other
  error TEXT        a drawing or fill that cannot be read
"""
import os
import subprocess
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union
from shapely.validation import make_valid


def read_fills(path):
    reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "pq_reader.py")
    text = subprocess.run([sys.executable, reader, path], capture_output=True, text=True, check=False).stdout
    polys = []
    pts = None
    for line in text.splitlines():
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "fillpts":
            pts = [float(v) for v in parts[1:]]
        elif parts[0] == "fillends":
            if pts is None or len(pts) % 2 != 0:
                raise ValueError("fill points missing before their contour ends")
            ends = [int(v) for v in parts[1:]]
            xy = list(zip(pts[0::2], pts[1::2]))
            if len(ends) < 2 or ends[0] != 0 or ends[-1] != len(xy) or ends != sorted(ends):
                raise ValueError("contour ends %s for %d points" % (ends, len(xy)))
            rings = [xy[a:b] for a, b in zip(ends, ends[1:]) if b - a >= 3]
            pts = None
            if not rings:
                continue
            p = make_valid(Polygon(rings[0], rings[1:]))
            if p.area > 0:
                polys.append(p)
        elif parts[0] == "error":
            raise ValueError(line)
    return polys


def main():
    if len(sys.argv) not in (2, 3):
        print("error usage: fill_overlap.py DRAWING [OTHER]")
        return 2
    try:
        polys = read_fills(sys.argv[1])
        other = read_fills(sys.argv[2]) if len(sys.argv) == 3 else None
    except ValueError as e:
        print("error %s" % e)
        return 1
    total = sum(p.area for p in polys)
    union = unary_union(polys).area if polys else 0.0
    print("fills %d" % len(polys))
    print("area %.9f" % total)
    print("union %.9f" % union)
    print("overlap %.9f" % max(0.0, total - union))
    if other is not None:
        a = unary_union(polys) if polys else Polygon()
        b = unary_union(other) if other else Polygon()
        print("difference %.9f" % a.symmetric_difference(b).area)
    return 0


if __name__ == "__main__":
    sys.exit(main())
