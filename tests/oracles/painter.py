#!/usr/bin/python3
"""Outside oracle of the visible-polygon and merge passes.

Reads what the test wrote: the model's projected polygons (POLY: view space, x right, y up, z towards
the viewer), the painter's-order list (PAINT, in its order) and the merged pieces (PIECE), each with
the model polygon it comes from and its contours in x-y.

1. Rasterises the model's polygons into a 600 x 400 depth buffer of its own (pixel centres, even-odd
   over the contours, the nearest plane winning) and paints the PAINT list in its order into an
   owner image; of the pixels whose 3 x 3 neighbourhood has one owner in the depth buffer, at least
   99 % must have that owner in the painted image.
2. With shapely: the pieces are pairwise disjoint (overlap below 1e-9 of the picture's area) and their
   union equals the union of the PAINT polygons (areas within 1e-6 of it).
"""
import sys

import numpy as np
from shapely.geometry import Polygon
from shapely.ops import unary_union
from shapely.strtree import STRtree

W, H = 600, 400


def read(path):
    out = {"POLY": [], "PAINT": [], "PIECE": []}
    with open(path) as f:
        lines = [l.split() for l in f if l.strip()]
    i = 0
    while i < len(lines):
        kind, pid, n = lines[i][0], int(lines[i][1]), int(lines[i][2])
        dim = 3 if kind == "POLY" else 2
        contours = []
        for k in range(n):
            c = lines[i + 1 + k]
            m = int(c[1])
            contours.append(np.array([float(v) for v in c[2:2 + dim * m]]).reshape(m, dim))
        out[kind].append((pid, contours))
        i += 1 + n
    return out


def inside_mask(contours, gx, gy):
    inside = np.zeros(gx.shape, dtype=bool)
    for cont in contours:
        m = len(cont)
        for k in range(m):
            (ax, ay), (bx, by) = cont[k][:2], cont[(k + 1) % m][:2]
            crosses = (ay > gy) != (by > gy)
            with np.errstate(divide="ignore", invalid="ignore"):
                xi = ax + (gy - ay) * (bx - ax) / (by - ay)
            inside ^= crosses & (gx < xi)
    return inside


def window(contours, lo, scale):
    pts = np.concatenate(contours)
    x0 = max(int(np.floor((pts[:, 0].min() - lo[0]) * scale)), 0)
    x1 = min(int(np.ceil((pts[:, 0].max() - lo[0]) * scale)) + 2, W)
    y0 = max(int(np.floor((pts[:, 1].min() - lo[1]) * scale)), 0)
    y1 = min(int(np.ceil((pts[:, 1].max() - lo[1]) * scale)) + 2, H)
    return x0, x1, y0, y1


def main(path):
    data = read(path)
    polys = data["POLY"]
    pts = np.concatenate([c for _, cs in polys for c in cs if len(c)])
    lo, hi = pts[:, :2].min(axis=0), pts[:, :2].max(axis=0)
    scale = min((W - 2) / max(hi[0] - lo[0], 1e-9), (H - 2) / max(hi[1] - lo[1], 1e-9))
    xs = lo[0] + (np.arange(W) + 0.5 - 1) / scale
    ys = lo[1] + (np.arange(H) + 0.5 - 1) / scale
    depth = np.full((H, W), -np.inf)
    owner = np.full((H, W), -1, dtype=np.int64)
    for pid, contours in polys:
        outline = contours[0]
        if len(outline) < 3:
            continue
        nx = ny = nz = 0.0
        for k in range(len(outline)):
            p, q = outline[k], outline[(k + 1) % len(outline)]
            nx += (p[1] - q[1]) * (p[2] + q[2])
            ny += (p[2] - q[2]) * (p[0] + q[0])
            nz += (p[0] - q[0]) * (p[1] + q[1])
        length = (nx * nx + ny * ny + nz * nz) ** 0.5
        if length == 0 or abs(nz) < 1e-5 * length:
            continue
        c = outline.mean(axis=0)
        f, g = -nx / nz, -ny / nz
        h = c[2] - f * c[0] - g * c[1]
        x0, x1, y0, y1 = window(contours, lo, scale)
        if x1 <= x0 or y1 <= y0:
            continue
        gx, gy = np.meshgrid(xs[x0:x1], ys[y0:y1])
        z = f * gx + g * gy + h
        win = inside_mask(contours, gx, gy) & (z > depth[y0:y1, x0:x1])
        depth[y0:y1, x0:x1][win] = z[win]
        owner[y0:y1, x0:x1][win] = pid
    painted = np.full((H, W), -1, dtype=np.int64)
    for pid, contours in data["PAINT"]:
        x0, x1, y0, y1 = window(contours, lo, scale)
        if x1 <= x0 or y1 <= y0:
            continue
        gx, gy = np.meshgrid(xs[x0:x1], ys[y0:y1])
        painted[y0:y1, x0:x1][inside_mask(contours, gx, gy)] = pid
    # Pixels away from borders: the depth buffer's owner is the same over the 3 x 3 around them.
    uniform = np.ones((H - 2, W - 2), dtype=bool)
    centre = owner[1:-1, 1:-1]
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            uniform &= owner[1 + dy:H - 1 + dy, 1 + dx:W - 1 + dx] == centre
    judged = uniform & (centre >= 0)
    agree = judged & (painted[1:-1, 1:-1] == centre)
    n, a = int(judged.sum()), int(agree.sum())
    share = a / n if n else 0.0
    print(f"painter: {a} of {n} judged pixels agree with the depth buffer ({share:.4f})")
    ok = n > 1000 and share >= 0.99

    def shape(contours):
        poly = Polygon(contours[0], contours[1:]).buffer(0)
        return poly

    paint_union = unary_union([shape(cs) for _, cs in data["PAINT"]])
    pieces = [shape(cs) for _, cs in data["PIECE"]]
    total = paint_union.area
    overlap = 0.0
    tree = STRtree(pieces)
    index = {id(p): i for i, p in enumerate(pieces)}
    for i, p in enumerate(pieces):
        for hit in tree.query(p):
            # Older shapely answers the geometries, newer ones their indices.
            j = index[id(hit)] if isinstance(hit, Polygon) or hasattr(hit, "geom_type") else int(hit)
            if j > i:
                overlap += p.intersection(pieces[j]).area
    piece_union = unary_union(pieces)
    diff = piece_union.symmetric_difference(paint_union).area
    print(f"merge: {len(pieces)} pieces, overlap {overlap:.3g}, union differs by {diff:.3g} of {total:.6g}")
    ok = ok and len(pieces) > 0 and overlap < 1e-9 * total and diff < 1e-6 * total
    print("ok" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
