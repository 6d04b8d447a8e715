#!/usr/bin/env python3
"""Outside oracle of the polygon set operations.

Reads the dump the geometry tests write (PolyOps.WritesRandomPairsForTheOracle): for each pair of
polygons A and B (WKT), our relation code and our union, intersection and difference (A minus B) as
WKT multipolygons; and random rings with our normalisation's result code. shapely computes the same
and the script fails when:
- an area differs by more than 1e-9 times the area of the pair's box (where the engine writes
  nothing, the relation tells what the caller takes: A, B, both or nothing),
- the relation differs (disjoint 4, touching at points 5, touching along lines 6, A within B 2,
  A contains B 1, equal 3, overlapping 0),
- the normalisation answers 4 (edges cross) where shapely finds the ring valid, or does not answer
  4 where shapely reports a self-intersection and no vertex of the ring touches another edge.
"""
import sys

from shapely import wkt
from shapely.geometry import LineString, Point, Polygon
from shapely.validation import explain_validity


def relation(a, b):
    if a.equals(b):
        return 3
    if a.disjoint(b):
        return 4
    if a.touches(b):
        inter = a.boundary.intersection(b.boundary)
        return 6 if inter.length > 0 else 5
    if a.within(b):
        return 2
    if a.contains(b):
        return 1
    return 0


def expected_written(rel, op, a, b):
    """What the caller ends up with for the operation, as an area."""
    if op == "union":
        if rel in (0, 6):
            return None
        return {1: a.area, 2: b.area, 3: a.area}.get(rel, a.area + b.area)
    if op == "inter":
        if rel == 0:
            return None
        return {1: b.area, 2: a.area, 3: a.area}.get(rel, 0.0)
    if rel in (0, 1):
        return None
    return {2: 0.0, 3: 0.0}.get(rel, a.area)


def touches_itself(ring):
    pts = list(ring.coords)[:-1]
    n = len(pts)
    for i, p in enumerate(pts):
        for j in range(n):
            if j == i or (j + 1) % n == i:
                continue
            seg = LineString([pts[j], pts[(j + 1) % n]])
            if seg.distance(Point(p)) < 1e-9:
                return True
    return False


def main():
    failures = 0
    pairs = rings = 0
    with open(sys.argv[1]) as f:
        lines = [line.rstrip("\n") for line in f]
    i = 0
    while i < len(lines):
        words = lines[i].split(" ", 1)
        if words[0] == "pair":
            name = lines[i]
            a = wkt.loads(lines[i + 1][2:])
            b = wkt.loads(lines[i + 2][2:])
            ours = int(lines[i + 3].split()[1])
            results = {}
            for k, op in enumerate(("union", "inter", "diff")):
                results[op] = wkt.loads(lines[i + 4 + k].split(" ", 1)[1])
            i += 7
            pairs += 1
            if not a.is_valid or not b.is_valid:
                print(f"{name}: an input is not valid: {explain_validity(a)} / {explain_validity(b)}")
                failures += 1
                continue
            rel = relation(a, b)
            tol = 1e-9 * a.union(b).envelope.area
            if rel != ours:
                print(f"{name}: relation {ours}, shapely {rel}")
                failures += 1
            truth = {"union": a.union(b).area, "inter": a.intersection(b).area, "diff": a.difference(b).area}
            for op in ("union", "inter", "diff"):
                caller = expected_written(ours, op, a, b)
                got = results[op].area if caller is None else caller
                if caller is not None and not results[op].is_empty:
                    print(f"{name}: {op} written for relation {ours}")
                    failures += 1
                if abs(got - truth[op]) > tol:
                    print(f"{name}: {op} area {got}, shapely {truth[op]}")
                    failures += 1
        elif words[0] == "ring":
            name = lines[i]
            ring = wkt.loads(lines[i + 1][2:])
            code = int(lines[i + 2].split()[1])
            i += 3
            rings += 1
            reason = explain_validity(ring)
            if ring.is_valid and code == 4:
                print(f"{name}: valid ring refused as crossing")
                failures += 1
            elif (reason.startswith("Self-intersection") and not touches_itself(ring.exterior)
                  and code != 4):
                print(f"{name}: self-crossing ring answered {code} ({reason})")
                failures += 1
        else:
            i += 1
    print(f"{pairs} pairs, {rings} rings, {failures} failures")
    return 1 if failures or pairs < 2000 else 0


if __name__ == "__main__":
    sys.exit(main())
