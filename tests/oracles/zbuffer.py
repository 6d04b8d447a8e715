#!/usr/bin/python3
"""Outside oracle of the hidden-line passes.

Reads what the test wrote: the projected polygons (view space: x right, y up, z towards the viewer),
then for each method the visible edge pieces (VIS) and the hidden stretches (HID), each with the two
polygons the edge bounds. Rasterises the polygons into a 600 x 400 depth buffer of its own (pixel
centres, even-odd over the contours, the nearest plane winning) and samples every piece and stretch at
one-pixel steps. A sample is judged only where the 3 x 3 pixels around it agree on whether a foreign
polygon (not one of the edge's own) lies in front of it; of the judged samples at least 99 % of the
visible ones must lie in front and 99 % of the hidden ones behind, for every method.
"""
import sys

import numpy as np

W, H = 600, 400


def read(path):
    polys, pieces = [], {}
    with open(path) as f:
        lines = [l.split() for l in f if l.strip()]
    i = 0
    while i < len(lines):
        t = lines[i]
        if t[0] == "POLY":
            pid, n = int(t[1]), int(t[2])
            contours = []
            for k in range(n):
                c = lines[i + 1 + k]
                m = int(c[1])
                pts = np.array([float(v) for v in c[2:2 + 3 * m]]).reshape(m, 3)
                contours.append(pts)
            polys.append((pid, contours))
            i += 1 + n
            continue
        kind, method, a, b = t[0], int(t[1]), int(t[2]), int(t[3])
        seg = np.array([float(v) for v in t[4:10]]).reshape(2, 3)
        pieces.setdefault(method, []).append((kind, {a, b} - {-1}, seg))
        i += 1
    return polys, pieces


def rasterise(polys):
    pts = np.concatenate([c for _, cs in polys for c in cs if len(c)])
    lo, hi = pts[:, :2].min(axis=0), pts[:, :2].max(axis=0)
    scale = min((W - 2) / max(hi[0] - lo[0], 1e-9), (H - 2) / max(hi[1] - lo[1], 1e-9))
    depth = np.full((H, W), -np.inf)
    owner = np.full((H, W), -1, dtype=np.int64)
    xs = lo[0] + (np.arange(W) + 0.5 - 1) / scale
    ys = lo[1] + (np.arange(H) + 0.5 - 1) / scale
    for pid, contours in polys:
        outline = contours[0]
        if len(outline) < 3:
            continue
        # Newell's normal of the outline: the plane z = f x + g y + h.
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
        x0 = max(int(np.floor((outline[:, 0].min() - lo[0]) * scale)), 0)
        x1 = min(int(np.ceil((outline[:, 0].max() - lo[0]) * scale)) + 2, W)
        y0 = max(int(np.floor((outline[:, 1].min() - lo[1]) * scale)), 0)
        y1 = min(int(np.ceil((outline[:, 1].max() - lo[1]) * scale)) + 2, H)
        if x1 <= x0 or y1 <= y0:
            continue
        gx, gy = np.meshgrid(xs[x0:x1], ys[y0:y1])
        inside = np.zeros(gx.shape, dtype=bool)
        for cont in contours:
            m = len(cont)
            for k in range(m):
                (ax, ay), (bx, by) = cont[k][:2], cont[(k + 1) % m][:2]
                crosses = (ay > gy) != (by > gy)
                with np.errstate(divide="ignore", invalid="ignore"):
                    xi = ax + (gy - ay) * (bx - ax) / (by - ay)
                inside ^= crosses & (gx < xi)
        z = f * gx + g * gy + h
        win = inside & (z > depth[y0:y1, x0:x1])
        depth[y0:y1, x0:x1][win] = z[win]
        owner[y0:y1, x0:x1][win] = pid
    return lo, scale, depth, owner


def judge(kind, own, seg, lo, scale, depth, owner, tol):
    """Counts of (judged, agreeing) samples of one piece."""
    a, b = seg
    length = np.hypot(*(b[:2] - a[:2])) * scale
    n = max(int(length), 1)
    judged = agree = 0
    for k in range(n + 1):
        p = a + (b - a) * (k / n)
        px = int(np.floor((p[0] - lo[0]) * scale + 1))
        py = int(np.floor((p[1] - lo[1]) * scale + 1))
        states = set()
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                x, y = px + dx, py + dy
                if not (0 <= x < W and 0 <= y < H):
                    states.add(False)
                    continue
                o = owner[y, x]
                states.add(bool(o >= 0 and o not in own and depth[y, x] > p[2] + tol))
        if len(states) != 1:
            continue
        covered = states.pop()
        judged += 1
        agree += (covered if kind == "HID" else not covered)
    return judged, agree


def main(path):
    polys, pieces = read(path)
    if len(polys) < 300:
        print("too few polygons: %d" % len(polys))
        return 1
    lo, scale, depth, owner = rasterise(polys)
    zs = np.concatenate([c[:, 2] for _, cs in polys for c in cs if len(c)])
    tol = 1e-6 * max(zs.max() - zs.min(), 1.0)
    failed = 0
    for method in sorted(pieces):
        for kind in ("VIS", "HID"):
            judged = agree = 0
            for k, own, seg in pieces[method]:
                if k != kind:
                    continue
                j, a = judge(kind, own, seg, lo, scale, depth, owner, tol)
                judged += j
                agree += a
            share = agree / judged if judged else 0.0
            ok = judged > 100 and share >= 0.99
            print("method %d %s: %d of %d samples agree (%.2f %%)%s" %
                  (method, kind, agree, judged, 100 * share, "" if ok else " FAILED"))
            failed += not ok
    print("%d passed, %d failed" % (4 - failed if len(pieces) == 2 else 0, failed))
    return 1 if failed or len(pieces) != 2 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
