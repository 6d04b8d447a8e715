#!/usr/bin/env python3
"""Oracle of the polygon quantities: the listing's figures against shapely's.

Reads blocks of
    poly <area> <perimeter> <holes area> <holes perimeter> <edges>
    ring x y x y ...        (the outline, then the holes; each closed by repeating its first point)
    end
and
    scan <area> <decimals>
    ring x y x y ...
    end
A poly block must agree within 1e-9 relative (edges exactly); a scan block's area must lie within
10^-decimals + 1e-3 of the area shapely's make_valid gives the ring. Exits 1 on any difference.
"""
import sys

from shapely.geometry import LinearRing, Polygon
from shapely.validation import make_valid


def close(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))


def main():
    bad = 0
    checked = 0
    with open(sys.argv[1]) as f:
        lines = [l.split() for l in f if l.strip()]
    i = 0
    while i < len(lines):
        head = lines[i]
        rings = []
        i += 1
        while lines[i][0] == "ring":
            v = [float(x) for x in lines[i][1:]]
            rings.append(list(zip(v[0::2], v[1::2])))
            i += 1
        i += 1  # end
        checked += 1
        if head[0] == "poly":
            area, perim, harea, hperim, edges = (float(x) for x in head[1:6])
            poly = Polygon(rings[0], rings[1:])
            want = (poly.area, poly.length, sum(Polygon(h).area for h in rings[1:]),
                    sum(LinearRing(h).length for h in rings[1:]), sum(len(r) - 1 for r in rings))
            got = (area, perim, harea, hperim, edges)
            if not all(close(g, w) for g, w in zip(got, want)):
                bad += 1
                print("poly oracle: differs:", got, "shapely:", want)
        else:
            area, decimals = float(head[1]), int(head[2])
            want = make_valid(Polygon(rings[0])).area
            if abs(area - want) > 10 ** -decimals + 1e-3:
                bad += 1
                print("poly oracle: scan area", area, "shapely:", want)
    print(f"poly oracle: {checked} polygons, {bad} differ")
    return 1 if bad or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
