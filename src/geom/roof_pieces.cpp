/*
 * Turns the sorted wavefront pieces into closed outlines, one per plane, and hands them to the
 * output hooks as roof planes or as model polygon edges. The makers walk the pieces in order, and
 * each piece not yet marked used starts a plane, which JoinRoofPlane builds by climbing step by
 * step along the top edges through ChainRoofPieces and NextRoofPiece. The used flag in the piece
 * array is the shared state: it keeps a piece out of a second plane and is not cleared here, so
 * one array serves one output pass. MergePlanePoints then cleans the outline before it goes out.
 * Flat pieces take a separate, simpler path, since they already hold their polygons.
 */
#include "geom/roof_pieces.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/memory_blocks.h"
#include "geom/roof_gen.h"

namespace {

constexpr double kRoofDegToRad = 0.017453292519943295;
// How close the last chained point must be to a lower piece's cur for the two to count as one
// point.
constexpr double kRoofNear = 0.00001;

// Piece indices are 1-based, so loops over the array run from 1 up to and including count.
RoofPiece* PieceAt(DynArr* pieces, int32_t i) { return reinterpret_cast<RoofPiece*>(DynArrItemPtr(pieces, i)); }

double Dist2D(Coord a, Coord b) { return std::hypot(b.x - a.x, b.y - a.y); }
Coord Flat(const Coord3D& p) { return Coord{p.x, p.y}; }

// The side value belongs to the edge that leaves the point. A full buffer drops the point without
// a report, so the capacity must be right beforehand.
void AddPoint(RoofPlanePoly* poly, Coord p, double side) {
  if (poly->count >= poly->capacity) return;
  poly->points[poly->count] = p;
  poly->sides[poly->count] = side;
  ++poly->count;
}

// Work buffers of a plane polygon: 4 points per piece (each piece adds at most four).
struct PlaneBuffers {
  // These vectors own the storage and the RoofPlanePoly only borrows it, so the buffers must
  // outlive the polygon's use.
  std::vector<Coord> points;
  std::vector<double> sides;
  bool Reserve(int32_t pieces, RoofPlanePoly* poly) {
    try {
      const size_t n = static_cast<size_t>(pieces) * 4 + 8;
      points.assign(n, Coord{0.0, 0.0});
      sides.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    poly->points = points.data();
    poly->sides = sides.data();
    poly->capacity = static_cast<int32_t>(points.size());
    poly->count = 0;
    return true;
  }
};

// Height of a point of a plane: on the plane through the pivot line at the pivot height.
double PlaneHeight(Coord p, Coord a, Coord b, double pivotHeight, double tanSlope) {
  const double len = Dist2D(a, b);
  // A pivot line without length gives no direction to measure from.
  if (len < 1e-12) return pivotHeight;
  const double d = std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
  return pivotHeight + d * tanSlope;
}

}  // namespace

RoofOutputHooks& RoofOutput() {
  // One shared instance, whose hooks are null until filled; the makers test for that before
  // calling them.
  static RoofOutputHooks hooks;
  return hooks;
}

int32_t NextRoofPiece(DynArr* pieces, const int32_t* candidates, int32_t nCandidates, Coord segStart, Coord segEnd,
                      RoofPlanePoly* poly, double tol) {
  const double se = Dist2D(segStart, segEnd);
  int32_t best = -1;
  double bestSN = 0.0;
  for (int32_t k = 0; k < nCandidates; ++k) {
    const RoofPiece* c = PieceAt(pieces, candidates[k]);
    if ((c->flags & kRoofPieceUsed) != 0) continue;
    const Coord n = Flat(c->nextBegin), b = Flat(c->begin);
    const double sn = Dist2D(segStart, n);
    // The way start, nextBegin, begin, end is as long as the segment only if both points lie on it
    // in that order. On a segment from 0 to 10, nextBegin 2 and begin 6 give 2 + 4 + 4 = 10 and
    // fit; swapped, they give 6 + 4 + 8 = 18 and are refused.
    if (std::fabs(sn + Dist2D(n, b) + Dist2D(b, segEnd) - se) >= tol) continue;
    if (best < 0 || sn < bestSN) {
      best = candidates[k];
      bestSN = sn;
    }
  }
  if (best < 0) return -1;
  RoofPiece* c = PieceAt(pieces, best);
  c->flags = static_cast<int16_t>(c->flags | kRoofPieceUsed);
  // A piece starting right at the last point adds no duplicate: that point's outgoing edge becomes
  // the piece's hip. Otherwise the last point keeps its side for the uncovered stretch of top edge
  // up to nextBegin.
  if (bestSN < tol && poly->count > 0)
    poly->sides[poly->count - 1] = c->nextHip;
  else
    AddPoint(poly, Flat(c->nextBegin), c->nextHip);
  AddPoint(poly, Flat(c->nextCur), c->topAngle);
  return best;
}

bool ChainRoofPieces(DynArr* pieces, int32_t from, int32_t pointNum, int32_t step, int32_t level, Coord segStart,
                     Coord segEnd, double side, RoofPlanePoly* poly, double tol) {
  std::vector<int32_t> cands;
  const int32_t n = pieces->count;
  for (int32_t j = from + 1; j <= n; ++j) {
    const RoofPiece* c = PieceAt(pieces, j);
    // Relies on the pieces being sorted by point number and then step, so nothing after this can
    // match.
    if (c->pointNum != pointNum || c->step > step) break;
    if (c->step < step || (c->flags & kRoofPieceUsed) != 0) continue;
    cands.push_back(j);
  }
  // A change of level ends the plane here; the pieces above stay unused and start a plane of their
  // own.
  if (cands.empty() || PieceAt(pieces, cands[0])->level != level) return false;
  Coord s = segStart;
  // Works along the segment from its start, each round going on from the begin point of the piece
  // just taken. It ends because NextRoofPiece marks what it takes. The result is true even if no
  // candidate rested on the segment, which is why callers also compare the last point with cur.
  for (;;) {
    const int32_t ci = NextRoofPiece(pieces, cands.data(), static_cast<int32_t>(cands.size()), s, segEnd, poly, tol);
    if (ci < 0) return true;
    const RoofPiece c = *PieceAt(pieces, ci);
    if (c.kind == 4) {
      const bool chained = ChainRoofPieces(pieces, ci, pointNum, step + 1, c.level, Flat(c.nextCur), Flat(c.cur),
                                           c.topAngle, poly, tol);
      if (chained && poly->count > 1 && Dist2D(poly->points[poly->count - 1], Flat(c.cur)) < kRoofNear)
        poly->sides[poly->count - 1] = c.hip;
      else
        AddPoint(poly, Flat(c.cur), c.hip);
    }
    AddPoint(poly, Flat(c.begin), side);
    s = Flat(c.begin);
  }
}

// The outline runs nextBegin, nextCur, whatever rests on the top edge, cur, begin, so the eave is
// the closing edge from last point to first. A triangle has no top edge, so it skips the chain and
// cur.
void JoinRoofPlane(DynArr* pieces, int32_t i, RoofPlanePoly* poly, double tol) {
  RoofPiece* pp = PieceAt(pieces, i);
  pp->flags = static_cast<int16_t>(pp->flags | kRoofPieceUsed);
  const RoofPiece p = *pp;
  poly->count = 0;
  AddPoint(poly, Flat(p.nextBegin), p.nextHip);
  AddPoint(poly, Flat(p.nextCur), p.topAngle);
  if (p.kind == 4) {
    const bool chained =
        ChainRoofPieces(pieces, i, p.pointNum, p.step + 1, p.level, Flat(p.nextCur), Flat(p.cur), p.topAngle, poly, tol);
    if (chained && Dist2D(poly->points[poly->count - 1], Flat(p.cur)) < tol)
      poly->sides[poly->count - 1] = p.hip;
    else
      AddPoint(poly, Flat(p.cur), p.hip);
  }
  AddPoint(poly, Flat(p.begin), p.beginSide);
}

void MergePlanePoints(int32_t* count, Coord* points, double* sides) {
  int32_t n = *count;
  bool changed = true;
  // Each removal may make its neighbours removable: go round until a whole pass keeps every point.
  while (changed && n >= 3) {
    changed = false;
    for (int32_t i = 0; i < n && n >= 3;) {
      const int32_t prev = (i + n - 1) % n, next = (i + 1) % n;
      const int16_t cls = RoofClassify(points[prev], points[i], points[next]);
      if (cls < 1 || cls > 6) {
        ++i;
        continue;
      }
      // In these two classes the edge left after the removal follows the removed point's outgoing
      // edge, so the previous point takes over its side; otherwise it keeps its own. This must
      // precede the shift, which also moves the last entry when i is 0.
      if (cls == 5 || cls == 3) sides[prev] = sides[i];
      // i stays put afterwards, so the point that slides into the slot is tested next. For (0,0),
      // (5,0), (10,0), (10,10), (0,10) the point (5,0) goes and (10,0) is looked at in slot 1. The
      // count may drop to 2, which callers must reject.
      for (int32_t k = i; k + 1 < n; ++k) {
        points[k] = points[k + 1];
        sides[k] = sides[k + 1];
      }
      --n;
      changed = true;
    }
  }
  *count = n;
}

void MakeRoofPlanes(DynArr* pieces, const Coord* points, double baseHeight, int32_t nPoints, double tol) {
  const int32_t n = pieces->count;
  if (n < 1 || RoofOutput().newRoofPlane == nullptr) return;
  RoofPlanePoly poly;
  PlaneBuffers buf;
  if (!buf.Reserve(n, &poly)) return;
  const tb::SignedByte state = LockHdlState(pieces->hdl);
  for (int32_t i = 1; i <= n; ++i) {
    // Lower steps sort first, so an unused piece found here is the bottom of its plane.
    if ((PieceAt(pieces, i)->flags & kRoofPieceUsed) != 0) continue;
    JoinRoofPlane(pieces, i, &poly, tol);
    const RoofPiece p = *PieceAt(pieces, i);
    Coord a, b;
    double h;
    // The bound on pointNum keeps pointNum + 1 inside the 1-based array: with nPoints 5, edge 4
    // uses points 4 and 5, the latter being the closing point.
    if (p.begin.z < 0.0 && points != nullptr && p.pointNum >= 1 && p.pointNum < nPoints) {
      // Below the base (after an overhang): the pivot is the given polygon's edge at the base.
      a = points[p.pointNum];
      b = points[p.pointNum + 1];
      h = baseHeight;
    } else {
      a = Flat(p.begin);
      b = Flat(p.nextBegin);
      h = baseHeight + p.begin.z;
    }
    int32_t count = poly.count;
    MergePlanePoints(&count, poly.points, poly.sides);
    if (count >= 3) RoofOutput().newRoofPlane(count, poly.points, poly.sides, nullptr, &a, &b, h, p.slope, true);
  }
  RestoreHdlState(pieces->hdl, state);
}

void MakeFlatRoofPlanes(DynArr* flats, double baseHeight) {
  if (RoofOutput().newRoofPlane == nullptr) return;
  for (int32_t i = 1; i <= flats->count; ++i) {
    RoofFlatPiece fp;
    std::memcpy(&fp, DynArrItemPtr(flats, i), sizeof fp);
    if ((fp.flags & kRoofFlatRemoved) != 0 || fp.points == nullptr || fp.marks == nullptr || fp.count < 3) continue;
    // The outline: the points up to the first contour end.
    std::vector<Coord> pts;
    for (int32_t k = 1; k <= fp.count; ++k) {
      Coord c;
      // Points are stored from index 1 but marks from index 0, hence k here and k - 1 below.
      std::memcpy(&c, *fp.points + static_cast<size_t>(k) * sizeof(Coord), sizeof c);
      pts.push_back(c);
      int16_t mark;
      std::memcpy(&mark, *fp.marks + static_cast<size_t>(k - 1) * sizeof(int16_t), sizeof mark);
      // Tested after the push, so the contour's last point is part of the outline.
      if (mark == -1) break;
    }
    if (pts.size() < 3) continue;
    std::vector<double> sides(pts.size(), fp.side);
    RoofOutput().newRoofPlane(static_cast<int32_t>(pts.size()), pts.data(), sides.data(), nullptr, &pts[0], &pts[1],
                              baseHeight + fp.height, 0.0, true);
  }
}

void FreeFlatPieces(DynArr* flats) {
  for (int32_t i = 1; i <= flats->count; ++i) {
    // Works on the stored piece rather than a copy, because KillHdl gets the addresses of its
    // handle fields.
    RoofFlatPiece* fp = reinterpret_cast<RoofFlatPiece*>(DynArrItemPtr(flats, i));
    if ((fp->flags & kRoofFlatRemoved) != 0) continue;
    KillHdl(&fp->points);
    KillHdl(&fp->marks);
  }
}

int16_t MakeRoofBodies(DynArr* pieces, void* body, double tol, double baseHeight, double scale) {
  const int32_t n = pieces->count;
  auto emit = RoofOutput().emitModelPolygon;
  if (n < 1) return 0;
  // Written as a negation so that a NaN scale is refused too.
  if (emit == nullptr || !(scale > 0.0)) return -1111;
  RoofPlanePoly poly;
  PlaneBuffers buf;
  if (!buf.Reserve(n, &poly)) return -1111;
  const tb::SignedByte state = LockHdlState(pieces->hdl);
  int16_t err = 0;
  // An error ends the loop instead of returning, so the handle state is still restored.
  for (int32_t i = 1; i <= n && err == 0; ++i) {
    if ((PieceAt(pieces, i)->flags & kRoofPieceUsed) != 0) continue;
    JoinRoofPlane(pieces, i, &poly, tol);
    const RoofPiece p = *PieceAt(pieces, i);
    int32_t m = poly.count;
    MergePlanePoints(&m, poly.points, poly.sides);
    if (m < 3) continue;
    const Coord a = Flat(p.begin), b = Flat(p.nextBegin);
    const double h = baseHeight + p.begin.z;
    const double t = std::tan(p.slope * kRoofDegToRad);
    std::vector<Coord3D> pts(static_cast<size_t>(m));
    std::vector<int32_t> tags(static_cast<size_t>(m), p.level);
    for (int32_t k = 0; k < m; ++k) {
      // First and last point bound the eave; they take the pivot height directly and the tag of
      // the level below.
      const bool eave = k == 0 || k == m - 1;
      const double z = eave ? h : PlaneHeight(poly.points[k], a, b, h, t);
      pts[static_cast<size_t>(k)] = Coord3D{poly.points[k].x / scale, poly.points[k].y / scale, z / scale};
      if (eave) tags[static_cast<size_t>(k)] = p.level - 1;
    }
    // The eave edge opens the polygon. With m = 4 the edges go out as 3-0 (code 2), 0-1 and 1-2
    // (code 3), 2-3 (code 4).
    err = emit(body, 2, false, &pts[static_cast<size_t>(m - 1)], &pts[0], tags[static_cast<size_t>(m - 1)], tags[0]);
    for (int32_t k = 0; k + 2 < m && err == 0; ++k)
      err = emit(body, 3, false, &pts[static_cast<size_t>(k)], &pts[static_cast<size_t>(k + 1)],
                 tags[static_cast<size_t>(k)], tags[static_cast<size_t>(k + 1)]);
    if (err == 0)
      err = emit(body, 4, false, &pts[static_cast<size_t>(m - 2)], &pts[static_cast<size_t>(m - 1)],
                 tags[static_cast<size_t>(m - 2)], tags[static_cast<size_t>(m - 1)]);
  }
  RestoreHdlState(pieces->hdl, state);
  return err != 0 ? -1111 : 0;
}

int16_t MakeFlatRoofBodies(DynArr* flats, void* body, double baseHeight, double scale) {
  auto emit = RoofOutput().emitModelPolygon;
  if (flats->count < 1) return 0;
  if (emit == nullptr || !(scale > 0.0)) return -1111;
  if (RoofOutput().addModelNormal == nullptr) return -1111;
  // The upward normal is registered once and serves all flat polygons of this call.
  const int32_t up = RoofOutput().addModelNormal(body, 0.0, 0.0, 1.0);
  if (up < 0) return -1111;
  if (RoofOutput().setBodyNormal != nullptr) RoofOutput().setBodyNormal(body, up);
  for (int32_t i = 1; i <= flats->count; ++i) {
    RoofFlatPiece fp;
    std::memcpy(&fp, DynArrItemPtr(flats, i), sizeof fp);
    if ((fp.flags & kRoofFlatRemoved) != 0 || fp.points == nullptr || fp.marks == nullptr || fp.count < 3) continue;
    const double z = (baseHeight + fp.height) / scale;
    auto point = [&](int32_t k) {
      Coord c;
      std::memcpy(&c, *fp.points + static_cast<size_t>(k) * sizeof(Coord), sizeof c);
      return Coord3D{c.x / scale, c.y / scale, z};
    };
    auto mark = [&](int32_t k) {
      int16_t m;
      std::memcpy(&m, *fp.marks + static_cast<size_t>(k - 1) * sizeof(int16_t), sizeof m);
      return m;
    };
    int32_t contourFirst = 1;
    for (int32_t k = 1; k <= fp.count; ++k) {
      const bool last = k == fp.count;
      const bool contourEnd = mark(k) == -1;
      const Coord3D a = point(k);
      const Coord3D b = last || contourEnd ? point(contourFirst) : point(k + 1);
      // The last point is tested first because it also carries a -1 mark. Contours of 4 and 3
      // points give 2, 3, 3, 5, 3, 3, 4: a hole's first edge gets 3, as code 2 would start a new
      // polygon.
      const int16_t code = last ? 4 : contourEnd ? 5 : k == contourFirst && contourFirst == 1 ? 2 : 3;
      if (emit(body, code, true, &a, &b, fp.level - 1, fp.level - 1) != 0) return -1111;
      // Moved on only after the closing edge has gone back to the old contour's first point.
      if (contourEnd) contourFirst = k + 1;
    }
  }
  return 0;
}
