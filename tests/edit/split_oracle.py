#!/usr/bin/env python3
"""Geometry oracle of the Split command: the pieces a split wrote must cover the old polygon.

Reads a dump of lines "old x y x y ..." and "piece x y x y ..." (one contour each) and fails when
the union of the pieces differs from the old polygon by 1e-9 square metres or more, or when two
pieces overlap by as much.
"""
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union


def read(path):
    old, pieces = None, []
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            values = [float(v) for v in words[1:]]
            poly = Polygon(list(zip(values[0::2], values[1::2])))
            if words[0] == "old":
                old = poly
            else:
                pieces.append(poly)
    return old, pieces


def main():
    old, pieces = read(sys.argv[1])
    if old is None or not pieces:
        print("split oracle: no old polygon or no pieces in", sys.argv[1])
        return 1
    union = unary_union(pieces)
    diff = union.symmetric_difference(old).area
    overlap = sum(p.area for p in pieces) - union.area
    print(f"split oracle: {len(pieces)} pieces, union differs by {diff:.3e}, overlap {overlap:.3e}")
    return 0 if diff < 1e-9 and overlap < 1e-9 else 1


if __name__ == "__main__":
    sys.exit(main())
