#include "scripthost/wall3d_curved.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdlib>
#include <new>
#include <vector>

#include "geom/faceted_arcs.h"
#include "scripthost/gen_items.h"
#include "scripthost/model_builder.h"
#include "scripthost/wall3d_box.h"
#include "scripthost/wall3d_region.h"

namespace {

constexpr int16_t kFail = -1111;
constexpr double kTol = 0.00001;
constexpr int32_t kMaxResolution = 16384;

using gen_items::Count;

struct P2 {
  double x, y;
};

// The faceting of one piece: radius, facet step and the half-step tangent.
struct Arc {
  double R, alpha, T;
  int32_t resolution;
  int64_t Facet(double s) const {
    double x, y;
    return CalcArcSegCount(&x, &y, s, 0, R, alpha, true);
  }
  P2 Exact(double s, double y) const {
    P2 p;
    ArcPoint(&p.x, &p.y, s, y, R);
    return p;
  }
  P2 Corner(int64_t k, double y) const {
    P2 p;
    FacetCorner(k, &p.x, &p.y, y, R, alpha);
    return p;
  }
  P2 FacetPoint(double s, double y) const {
    P2 p;
    CalcArcSegCount(&p.x, &p.y, s, y, R, alpha, false);
    return p;
  }
  P2 FacetNormal(int64_t k) const {
    const double th = static_cast<double>(k) * alpha;
    return P2{std::sin(th), -std::cos(th)};
  }
};

int32_t ClampResolution(int32_t resolution) {
  return resolution < 3 ? 3 : resolution > kMaxResolution ? kMaxResolution : resolution;
}

// Where the radial line from the centre through p meets the chord a-b; the chord's exact end
// point when the lines cannot be intersected (a line shorter than 0.00001 or the two parallel).
P2 OntoChord(const Arc& arc, P2 p, P2 a, P2 b, P2 exact) {
  const P2 c{0, arc.R};
  const double dx = b.x - a.x, dy = b.y - a.y, rx = p.x - c.x, ry = p.y - c.y;
  const double lc = std::hypot(dx, dy), lr = std::hypot(rx, ry);
  if (lc < kTol || lr < kTol) return exact;
  const double den = rx * dy - ry * dx;
  if (std::fabs(den) / (lc * lr) < kTol) return exact;
  const double u = ((a.x - c.x) * dy - (a.y - c.y) * dx) / den;
  return P2{c.x + u * rx, c.y + u * ry};
}

// The plan point of a row's end at arc length s on the face at offset y whose ends are sStart, sEnd.
P2 RowEndPoint(const Arc& arc, double s, double y, double sStart, double sEnd) {
  const int64_t f = arc.Facet(s), fs = arc.Facet(sStart), fe = arc.Facet(sEnd);
  const P2 p = arc.FacetPoint(s, y);
  if (f == fe) return OntoChord(arc, p, arc.Corner(fe, y), arc.Exact(sEnd, y), arc.Exact(sEnd, y));
  if (f == fs) return OntoChord(arc, p, arc.Exact(sStart, y), arc.Corner(fs + 1, y), arc.Exact(sStart, y));
  return p;
}

// One row of vertices along the arc: its start point, the corners it passes and its end point.
struct Row {
  std::vector<P2> pts;
  std::vector<int64_t> corners;  // corner number of pts[1 .. size - 2]
};

Row BuildArcRow(const Arc& arc, double sFrom, double sTo, double y, double sStart, double sEnd) {
  Row r;
  r.pts.push_back(RowEndPoint(arc, sFrom, y, sStart, sEnd));
  const int64_t a = arc.Facet(sFrom), b = arc.Facet(sTo);
  if (b >= a) {
    for (int64_t k = a + 1; k <= b; k++) r.corners.push_back(k);
  } else {
    for (int64_t k = a; k > b; k--) r.corners.push_back(k);
  }
  for (int64_t k : r.corners) r.pts.push_back(arc.Corner(k, y));
  r.pts.push_back(RowEndPoint(arc, sTo, y, sStart, sEnd));
  return r;
}

// Adds the edges along a row (each vertex to the next, the last to its end point) with statusRow,
// recording the first in the row, then the closing edge from its end point to vertex closeTo with
// statusClose; the closing edge's number (1-based), or a negative value when an edge could not be had.
template <typename EdgeFn>
int32_t AddRowEdges(uint16_t statusRow, uint16_t statusClose, int32_t closeTo, ArcRowRec* row, EdgeFn edge) {
  for (int32_t i = 0; i < row->count; i++) {
    const int32_t e = edge(row->firstVertex + i, row->firstVertex + i + 1, statusRow);
    if (e < 0) return e;
    if (i == 0) row->firstEdge = e;
  }
  return edge(row->firstVertex + row->count, closeTo, statusClose);
}

// Outward plan normal of a facet running from a to b (the centre to its left), or fallback when the
// facet has no length.
P2 ChordNormal(P2 a, P2 b, P2 fallback) {
  const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
  if (l < kTol) return fallback;
  return P2{dy / l, -dx / l};
}

}  // namespace

void CollectFacetItems(int32_t groupSplit, int32_t rowCount, const ArcRowRec* rows, std::vector<FacetItem>* items,
                       int32_t* split, int64_t* minCorner, int64_t* maxCorner) {
  items->clear();
  *split = 0;
  auto byCornerThenHeight = [](const FacetItem& a, const FacetItem& b) {
    return a.corner != b.corner ? a.corner < b.corner : a.z < b.z;
  };
  for (int32_t r = 0; r < rowCount; r++) {
    if (r == groupSplit) {
      std::stable_sort(items->begin(), items->end(), byCornerThenHeight);
      *split = static_cast<int32_t>(items->size());
    }
    const ArcRowRec& row = rows[r];
    const bool down = (row.direction & 2) != 0;
    for (int32_t i = 1; i < row.count; i++) {
      FacetItem it;
      it.flags = static_cast<uint16_t>((row.direction & 3) | (i + 1 == row.count ? 0x200 : 0));
      it.corner = down ? row.firstFacet - (i - 1) : row.firstFacet + i;
      it.row = r;
      it.vertex = row.firstVertex + i;
      it.z = row.height;
      items->push_back(it);
    }
  }
  if (groupSplit >= rowCount) {
    std::stable_sort(items->begin(), items->end(), byCornerThenHeight);
    *split = static_cast<int32_t>(items->size());
  } else {
    std::stable_sort(items->begin() + *split, items->end(), byCornerThenHeight);
  }
  if (items->empty()) {
    const int64_t f = rowCount > 0 ? rows[0].firstFacet - ((rows[0].direction & 2) != 0 ? 1 : 0) : 0;
    *minCorner = f + 1;
    *maxCorner = f;
    return;
  }
  *minCorner = items->front().corner;
  *maxCorner = items->front().corner;
  for (const FacetItem& it : *items) {
    *minCorner = std::min(*minCorner, it.corner);
    *maxCorner = std::max(*maxCorner, it.corner);
  }
}

int64_t ArcFacetOf(double s, double radius, int32_t resolution) {
  double x, y;
  return CalcArcSegCount(&x, &y, s, 0, radius, 2 * M_PI / ClampResolution(resolution), true);
}

void MakeArcEndCut(m3d::CutRec* rec, bool isStart, double sA, double sB, double t, double radius) {
  const double R = radius;
  P2 p, q;
  ArcPoint(&p.x, &p.y, sA, 0, R);
  ArcPoint(&q.x, &q.y, sB, t, R);
  if (t < 0) std::swap(p, q);
  double nx = p.x - q.x, ny = p.y - q.y;
  const double l = std::hypot(nx, ny);
  if (l > 0) {
    nx /= l;
    ny /= l;
  }
  const double qx = q.x - 0.01 * R * nx, qy = q.y - 0.01 * R * ny;
  const double mx = isStart ? ny : -ny, my = isStart ? -nx : nx;
  m3d::InitBoundedCutRec(rec, nx, ny, 0, qx, qy, 0, mx, my, 0, std::fabs(1.1 * t));
  rec->kind = static_cast<uint16_t>(rec->kind | (isStart ? 0x400 : 0x800));
}

bool CurvedPieceWithinOneTurn(double x1, double x2, double x3, double x4, double radius) {
  const double span = std::fmax(x2, x3) - std::fmin(x1, x4);
  return std::isfinite(span) && std::isfinite(radius) && span <= 2 * M_PI * radius + kTol;
}

bool CurvedEndsInOneFacet(int32_t resolution, double x1, double x2, double x3, double x4, double, double radius) {
  return ArcFacetOf(x1, radius, resolution) == ArcFacetOf(x4, radius, resolution) &&
         ArcFacetOf(x2, radius, resolution) == ArcFacetOf(x3, radius, resolution);
}

int16_t MakeCurvedWall(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                       double height, double x1, double x2, double x3, double x4, double t, double radius,
                       int32_t resolution, uint16_t mask1, uint16_t mask2, uint16_t mask3, uint16_t mask4,
                       const Transf* tr, BodyBuildState* st) {
  if (!(radius >= kTol)) return kFail;
  const bool thick = std::fabs(t) >= kTol, polys = st->modelKind != 0;
  const double y0 = std::fmin(t, 0), y1 = std::fmax(t, 0);
  if (!(radius - y1 >= kTol)) return kFail;
  resolution = ClampResolution(resolution);
  const Arc arc{radius, 2 * M_PI / resolution, std::tan(M_PI / resolution), resolution};
  if (!CurvedPieceWithinOneTurn(x1, x2, x3, x4, radius)) return kFail;
  const int64_t corners = std::llabs(arc.Facet(x2) - arc.Facet(x1));
  if (corners > int64_t{resolution} + 1) return kFail;
  const uint16_t mask[4] = {mask1, mask2, mask3, mask4};
  const int32_t vertsBefore = Count(st->vertFirst, st->vertLast), vectsBefore = Count(st->vectFirst, st->vectLast);
  const int32_t pgonsBefore = Count(st->pgonFirst, st->pgonLast);
  SetMakePolygons(st->modelKind);
  const int32_t cnt = static_cast<int32_t>(corners) + 1;  // edges along a row
  const int32_t faces = thick ? 2 : 1;
  if (ReserveBodyItems(faces * 2 * (cnt + 1) + 2, cnt + 8, faces * (3 * cnt + 2) + 4, faces * 4 * (cnt + 2) + 16,
                       faces * cnt + 4) != 0) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  try {
    // Each face's offset and ends: the x1/x2 side lies at y = 0, the x4/x3 side at y = t.
    struct Face {
      double y, sA, sB;
      Row bottom, top;
      int32_t vBottom, vTop;  // first vertex of each row, within the body
      ArcRowRec rowBottom, rowTop;
      std::vector<int32_t> eBottom, eTop, soft;
      int32_t closeBottom, closeTop;
    };
    Face f[2];
    for (int k = 0; k < faces; k++) {
      const double y = k == 0 ? y0 : y1;
      const bool refSide = std::fabs(y) < kTol;
      f[k].y = y;
      f[k].sA = refSide ? x1 : x4;
      f[k].sB = refSide ? x2 : x3;
      f[k].bottom = BuildArcRow(arc, f[k].sA, f[k].sB, y, f[k].sA, f[k].sB);
      f[k].top = BuildArcRow(arc, f[k].sB, f[k].sA, y, f[k].sA, f[k].sB);
    }
    // Vertices: the rows A, B (first face) and C, D (second face).
    for (int k = 0; k < faces; k++) {
      for (int row = 0; row < 2; row++) {
        const Row& r = row == 0 ? f[k].bottom : f[k].top;
        const double z = row == 0 ? 0 : height;
        int32_t first = -1;
        for (const P2& p : r.pts) {
          const int32_t v = AddStateVert(st, p.x, p.y, z);
          if (v < 0) return kFail;
          if (first < 0) first = v;
        }
        (row == 0 ? f[k].vBottom : f[k].vTop) = first;
        const double sFrom = row == 0 ? f[k].sA : f[k].sB;
        ArcRowRec& rec = row == 0 ? f[k].rowBottom : f[k].rowTop;
        rec.firstFacet = arc.Facet(sFrom);
        rec.direction = arc.Facet(row == 0 ? f[k].sB : f[k].sA) >= rec.firstFacet ? 0 : 2;
        rec.count = static_cast<int32_t>(r.pts.size()) - 1;
        rec.firstVertex = first;
        rec.startAngle = sFrom / radius;
        rec.height = z;
      }
    }
    if (st->coorKind != 0) {
      st->coorKind = 99;
    } else {
      st->coorKind = 22;
      const int32_t c0 = AddStateVert(st, 0, radius, 0), c1 = AddStateVert(st, 0, radius, height);
      if (c0 < 0 || c1 < 0) return kFail;
      st->coorRef[0] = -(c0 + 1);
      st->coorRef[1] = f[0].vBottom + 1;
      st->coorRef[2] = f[0].vBottom + cnt / 2 + 1;
      st->coorRef[3] = -(c1 + 1);
    }

    // Edges: along each row with its closing edge up or down the end, across the thickness at the
    // four corners, then the soft edges between the facets.
    const int32_t link = polys ? -2 : -1;
    auto edge = [&](int32_t a, int32_t b, uint16_t status) {
      const int32_t e = AddStateEdge(pen, a, b, link, link, status, st);
      return e < 0 ? e : e + 1;
    };
    auto show = [&](int side, uint16_t bit, uint16_t shown) {
      return static_cast<uint16_t>((mask[side] & bit) ? shown : 1);
    };
    for (int k = 0; k < faces; k++) {
      const uint16_t bit = k == 0 ? 1 : 4;
      Face& F = f[k];
      F.closeBottom = AddRowEdges(show(0, bit, 0x200), show(1, bit, 0x100), F.vTop, &F.rowBottom, edge);
      F.closeTop = AddRowEdges(show(2, bit, 0x200), show(3, bit, 0x100), F.vBottom, &F.rowTop, edge);
      if (F.closeBottom < 0 || F.closeTop < 0) return kFail;
      for (int32_t i = 0; i < cnt; i++) {
        F.eBottom.push_back(F.rowBottom.firstEdge + i);
        F.eTop.push_back(F.rowTop.firstEdge + i);
      }
    }
    int32_t acrossSB = 0, acrossEB = 0, acrossET = 0, acrossST = 0;
    if (thick) {
      acrossSB = edge(f[0].vBottom, f[1].vBottom, show(0, 2, 0x200));
      acrossEB = edge(f[0].vBottom + cnt, f[1].vBottom + cnt, show(1, 2, 0x200));
      acrossET = edge(f[0].vTop, f[1].vTop, show(2, 2, 0x200));
      acrossST = edge(f[0].vTop + cnt, f[1].vTop + cnt, show(3, 2, 0x200));
    }
    // Soft edges: the corners of each face's two rows, sorted by corner and height, pair up as the
    // lower and upper ends of the edge up that corner line.
    const ArcRowRec rows[4] = {f[0].rowBottom, f[0].rowTop, f[1].rowBottom, f[1].rowTop};
    std::vector<FacetItem> items;
    int32_t split = 0;
    int64_t minCorner = 0, maxCorner = 0;
    CollectFacetItems(2, 2 * faces, rows, &items, &split, &minCorner, &maxCorner);
    for (int k = 0; k < faces; k++) f[k].soft.assign(static_cast<size_t>(cnt), 0);
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
      FacetItem& lo = items[i];
      FacetItem& hi = items[i + 1];
      const int k = lo.row / 2;
      const int32_t at = lo.vertex - f[k].vBottom;
      if (hi.corner != lo.corner || at < 1 || at >= cnt) return kFail;
      lo.softEdge = hi.softEdge = f[k].soft[static_cast<size_t>(at)] = edge(lo.vertex, hi.vertex, 2);
    }
    if ((st->status & kBodyAddFailed) != 0) return kFail;

    if (polys) {
      // Normals: each face's chords and the full facets between them, then the horizontal and the ends.
      const int64_t fs = arc.Facet(x1), fe = fs + cnt - 1;
      auto vect = [&](P2 n, double z) {
        const int32_t v = AddStateVect(st, n.x, n.y, z);
        return v < 0 ? v : v + 1;
      };
      std::vector<int32_t> facetVect(static_cast<size_t>(cnt), 0);
      int32_t chord[2][2] = {};
      for (int k = 0; k < faces; k++) {
        const Face& F = f[k];
        const P2 startN = ChordNormal(F.bottom.pts[0], F.bottom.pts[1], arc.FacetNormal(fs));
        const P2 endN = ChordNormal(F.bottom.pts[cnt - 1], F.bottom.pts[cnt], arc.FacetNormal(fe));
        chord[k][0] = vect(startN, 0);
        if (k == 0) {
          for (int32_t i = 1; i + 1 < cnt; i++) facetVect[i] = vect(arc.FacetNormal(fs + i), 0);
        }
        chord[k][1] = vect(endN, 0);
      }
      int32_t vZ = 0, startV = 0, endV = 0;
      if (thick) {
        vZ = vect(P2{0, 0}, 1);
        const P2 a0 = f[0].bottom.pts[0], a1 = f[1].bottom.pts[0];
        const P2 b0 = f[0].bottom.pts[cnt], b1 = f[1].bottom.pts[cnt];
        startV = vect(ChordNormal(a1, a0, P2{-1, 0}), 0);
        endV = vect(ChordNormal(b0, b1, P2{1, 0}), 0);
      }
      if ((st->status & kBodyAddFailed) != 0) return kFail;
      TransformBodyItems(st->vertFirst + vertsBefore, st->vertLast, st->vectFirst + vectsBefore, st->vectLast, tr);

      auto pgon = [&](int16_t mat, int32_t vct, std::vector<int32_t> refs, uint16_t status) {
        int32_t rel = 0;
        if (AddStatePgon(st, mat, 0, vct, static_cast<int32_t>(refs.size()), refs.data(), status, &rel) != 0)
          return false;
        LinkPgonEdges(st, rel, static_cast<int32_t>(refs.size()), refs.data());
        return true;
      };
      auto sideStatus = [&](int side, size_t n) -> uint16_t {
        if ((mask[side] & 8) == 0) return 0x80;
        return n > 4 ? 0x10 : 0;
      };
      if (thick) {
        std::vector<int32_t> bottom{acrossSB};
        for (int32_t e : f[1].eBottom) bottom.push_back(e);
        bottom.push_back(-acrossEB);
        for (int32_t i = cnt - 1; i >= 0; i--) bottom.push_back(-f[0].eBottom[i]);
        std::vector<int32_t> top;
        for (int32_t i = cnt - 1; i >= 0; i--) top.push_back(-f[0].eTop[i]);
        top.push_back(acrossET);
        for (int32_t e : f[1].eTop) top.push_back(e);
        top.push_back(-acrossST);
        if (!pgon(matHoriz, -vZ, bottom, sideStatus(0, bottom.size())) ||
            !pgon(matEnds, startV, {-f[0].closeTop, acrossST, f[1].closeTop, -acrossSB}, sideStatus(3, 4)) ||
            !pgon(matHoriz, vZ, top, sideStatus(2, top.size())) ||
            !pgon(matEnds, endV, {acrossEB, f[1].closeBottom, -acrossET, -f[0].closeBottom}, sideStatus(1, 4)))
          return kFail;
      }
      for (int k = 0; k < faces; k++) {
        const Face& F = f[k];
        for (int32_t i = 0; i < cnt; i++) {
          std::vector<int32_t> refs{F.eBottom[i], i + 1 == cnt ? F.closeBottom : F.soft[i + 1], F.eTop[cnt - 1 - i],
                                    i == 0 ? F.closeTop : -F.soft[i]};
          int32_t n = cnt == 1 ? chord[k][1] : i == 0 ? chord[k][0] : i + 1 == cnt ? chord[k][1] : facetVect[i];
          if (k == 1) {
            ReverseRefContours(4, refs.data());
            n = -n;
          }
          if (!pgon(k == 0 ? matFace1 : matFace2, n, refs, 2)) return kFail;
        }
      }
      gen_items::FlipIfMirrored(st, tr, pgonsBefore);
    } else {
      TransformBodyItems(st->vertFirst + vertsBefore, st->vertLast, 0, -1, tr);
    }
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  st->status |= kBodyHasFlag2;
  WallBodyBookkeeping(st, kCurvedWallBodyType, pen, matFace1, matFace2, matHoriz, matEnds);
  return 0;
}

namespace {

// One vertex of a refined region contour: a vertex of the region (its coordinate j) or a point where
// a horizontal segment of coordinate j crosses facet corner `corner`.
struct RVert {
  double s, z;
  int32_t coord;
  int64_t corner;
  bool isCorner;
};

// One segment of a refined contour, from vertex a to vertex b, part of the segment of region
// coordinate `coord`, lying in facet `strip`.
struct RSeg {
  int32_t a, b, coord;
  int64_t strip;
};

// A reference in a traced face contour: a refined segment or a soft span along a corner line, run
// forwards (sign 1) or backwards (-1).
struct FaceRef {
  bool soft;
  int32_t index;
  int sign;
};

struct StripFace {
  int64_t strip;
  std::vector<FaceRef> refs;  // contours separated by a soft=false, index=-1 entry
};

// The refined region and its pieces per facet.
struct CurvedRegion {
  std::vector<RVert> verts;
  std::vector<RSeg> segs;
  std::vector<std::pair<int32_t, int32_t>> contours;  // first segment and count
  std::vector<std::pair<int32_t, int32_t>> softSpans;  // lower and upper refined vertex
  std::vector<StripFace> faces;
};

// The facet an arc length s lies in (facet k spans the corners k - 1/2 and k + 1/2 facet steps).
int64_t FindFacetInRow(double s, double step) { return static_cast<int64_t>(std::floor(s / step + 0.5)); }

// Where a face contour that leaves its strip at exit goes on: along the corner line it reached, to
// the nearest entry not yet taken in the way the face runs there (up the right corner line, down the
// left one); -1 when there is none, and the contour is closed.
int32_t FindRowCornerAbove(const CurvedRegion& cr, const std::vector<int32_t>& entries, const std::vector<bool>& taken,
                           const RVert& exit, bool onRight) {
  int32_t best = -1;
  for (size_t d = 0; d < entries.size(); d++) {
    if (taken[d]) continue;
    const RVert& en = cr.verts[entries[d]];
    if (std::fabs(en.s - exit.s) > 2 * kTol) continue;
    const double dz = en.z - exit.z;
    if (onRight ? dz < -kTol : dz > kTol) continue;
    if (best < 0 || std::fabs(dz) < std::fabs(cr.verts[entries[best]].z - exit.z)) best = static_cast<int32_t>(d);
  }
  return best;
}

// The first piece from `from` on that no contour has used yet; -1 when all are used.
int32_t NextFreeRowCorner(const std::vector<bool>& used, int32_t from) {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < used.size(); i++) {
    if (!used[i]) return static_cast<int32_t>(i);
  }
  return -1;
}

// Traces the faces of every facet strip: the refined segments lying in the strip, chained per
// contour, and joined along the strip's corner lines by soft spans (upwards on the right line, down
// on the left one, so that every face runs counter-clockwise).
void TraceStrips(CurvedRegion* cr, double (*cornerSOf)(int64_t, double), double step) {
  std::vector<int64_t> strips;
  for (const RSeg& sg : cr->segs) strips.push_back(sg.strip);
  std::sort(strips.begin(), strips.end());
  strips.erase(std::unique(strips.begin(), strips.end()), strips.end());
  std::map<std::pair<int32_t, int32_t>, int32_t> spanIndex;
  for (int64_t f : strips) {
    const double left = cornerSOf(f, step), right = cornerSOf(f + 1, step);
    struct Chain {
      std::vector<int32_t> segs;
      int32_t entry, exit;
    };
    std::vector<Chain> chains;
    std::vector<std::vector<int32_t>> closed;
    for (const auto& [first, count] : cr->contours) {
      // The bindings are captured by copy, by name: a lambda cannot capture structured bindings
      // themselves before C++20's relaxation, which not every compiler in use has.
      auto in = [&, first = first, count = count](int32_t i) {
        return cr->segs[first + ((i % count) + count) % count].strip == f;
      };
      int32_t nIn = 0;
      for (int32_t i = 0; i < count; i++) nIn += in(i);
      if (nIn == 0) continue;
      if (nIn == count) {
        std::vector<int32_t> all;
        for (int32_t i = 0; i < count; i++) all.push_back(first + i);
        closed.push_back(all);
        continue;
      }
      for (int32_t i = 0; i < count; i++) {
        if (!in(i) || in(i - 1)) continue;
        Chain ch;
        for (int32_t k = i; in(k); k++) ch.segs.push_back(first + k % count);
        ch.entry = cr->segs[ch.segs.front()].a;
        ch.exit = cr->segs[ch.segs.back()].b;
        chains.push_back(ch);
      }
    }
    // Each exit goes on along its corner line to the nearest entry in the way the face runs there.
    std::vector<int32_t> next(chains.size(), -1);
    std::vector<bool> taken(chains.size(), false);
    std::vector<int32_t> entries;
    for (const Chain& ch : chains) entries.push_back(ch.entry);
    for (size_t c = 0; c < chains.size(); c++) {
      const RVert& ex = cr->verts[chains[c].exit];
      const bool onRight = std::fabs(ex.s - right) < std::fabs(ex.s - left);
      const int32_t best = FindRowCornerAbove(*cr, entries, taken, ex, onRight);
      if (best >= 0) {
        taken[best] = true;
        next[c] = best;
      }
    }
    StripFace face{f, {}};
    auto addContour = [&](const std::vector<FaceRef>& refs) {
      if (!face.refs.empty()) face.refs.push_back(FaceRef{false, -1, 0});
      face.refs.insert(face.refs.end(), refs.begin(), refs.end());
    };
    // Contours as lists first, to put the outer ones before the holes.
    std::vector<std::vector<FaceRef>> contours;
    for (const auto& segsOf : closed) {
      std::vector<FaceRef> refs;
      for (int32_t s : segsOf) refs.push_back(FaceRef{false, s, 1});
      contours.push_back(refs);
    }
    std::vector<bool> used(chains.size(), false);
    for (int32_t next0 = NextFreeRowCorner(used, 0); next0 >= 0; next0 = NextFreeRowCorner(used, next0 + 1)) {
      const size_t c0 = static_cast<size_t>(next0);
      std::vector<FaceRef> refs;
      size_t c = c0;
      bool ok = false;
      while (!used[c]) {
        used[c] = true;
        for (int32_t s : chains[c].segs) refs.push_back(FaceRef{false, s, 1});
        if (next[c] < 0) break;
        const int32_t from = chains[c].exit, to = chains[next[c]].entry;
        if (from != to) {
          const bool up = cr->verts[to].z > cr->verts[from].z;
          const std::pair<int32_t, int32_t> key = up ? std::make_pair(from, to) : std::make_pair(to, from);
          auto it = spanIndex.find(key);
          int32_t span;
          if (it == spanIndex.end()) {
            span = static_cast<int32_t>(cr->softSpans.size());
            cr->softSpans.push_back(key);
            spanIndex.emplace(key, span);
          } else {
            span = it->second;
          }
          refs.push_back(FaceRef{true, span, up ? 1 : -1});
        }
        c = static_cast<size_t>(next[c]);
        if (c == c0) ok = true;
      }
      if (ok) contours.push_back(refs);
    }
    // Outer contours (turning counter-clockwise) each make a face with the holes inside them.
    auto vertAt = [&](const FaceRef& r) {
      if (r.soft) return r.sign > 0 ? cr->softSpans[r.index].first : cr->softSpans[r.index].second;
      return r.sign > 0 ? cr->segs[r.index].a : cr->segs[r.index].b;
    };
    auto area = [&](const std::vector<FaceRef>& refs) {
      double a = 0;
      for (size_t i = 0; i < refs.size(); i++) {
        const RVert& p = cr->verts[vertAt(refs[i])];
        const RVert& q = cr->verts[vertAt(refs[(i + 1) % refs.size()])];
        a += p.s * q.z - q.s * p.z;
      }
      return a / 2;
    };
    auto inside = [&](const std::vector<FaceRef>& outer, const RVert& p) {
      bool in = false;
      for (size_t i = 0; i < outer.size(); i++) {
        const RVert& a = cr->verts[vertAt(outer[i])];
        const RVert& b = cr->verts[vertAt(outer[(i + 1) % outer.size()])];
        if ((a.z > p.z) != (b.z > p.z) && p.s < a.s + (p.z - a.z) * (b.s - a.s) / (b.z - a.z)) in = !in;
      }
      return in;
    };
    std::vector<size_t> outers, holes;
    for (size_t k = 0; k < contours.size(); k++) (area(contours[k]) > 0 ? outers : holes).push_back(k);
    std::vector<bool> given(holes.size(), false);
    for (size_t o : outers) {
      face = StripFace{f, {}};
      addContour(contours[o]);
      for (size_t h = 0; h < holes.size(); h++) {
        if (given[h] || !inside(contours[o], cr->verts[vertAt(contours[holes[h]][0])])) continue;
        given[h] = true;
        addContour(contours[holes[h]]);
      }
      cr->faces.push_back(face);
    }
  }
}

double CornerSOf(int64_t k, double step) { return (static_cast<double>(k) - 0.5) * step; }

}  // namespace

int16_t ExtrudeCurvedRegion(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                            double t, double radius, int32_t resolution, const CurvedFaceEnds& ends, double height,
                            const WallBodyProcs& procs, BodyBuildState* st) {
  const bool thick = std::fabs(t) >= kTol, polys = st->modelKind != 0;
  const double y0 = std::fmin(t, 0), y1 = std::fmax(t, 0);
  if (!(radius >= kTol) || !(radius - y1 >= kTol)) return kFail;
  resolution = ClampResolution(resolution);
  const Arc arc{radius, 2 * M_PI / resolution, std::tan(M_PI / resolution), resolution};
  const double step = arc.alpha * radius;  // arc length of one facet
  auto facetAt = [&](double s) { return FindFacetInRow(s, step); };
  try {
    const FlatFaceRegion r = ReadFlatFaceRegion();
    const int32_t N = static_cast<int32_t>(r.coords.size());
    if (N == 0) return 0;
    double sMin = HUGE_VAL, sMax = -HUGE_VAL;
    for (int32_t j = 0; j < N; j++) {
      double s, z;
      r.VertexOf(j, &s, &z);
      sMin = std::fmin(sMin, s);
      sMax = std::fmax(sMax, s);
    }
    if (!std::isfinite(sMin) || !std::isfinite(sMax) ||
        static_cast<double>(facetAt(sMax) - facetAt(sMin)) > resolution + 1.0)
      return kFail;

    // Refined contours: the region's vertices with the facet corners their horizontal segments cross.
    CurvedRegion cr;
    std::vector<int32_t> vertOfCoord(static_cast<size_t>(N));
    std::vector<std::vector<int32_t>> piecesOfCoord(static_cast<size_t>(N));
    for (const auto& poly : r.polys) {
      for (const auto& [start, len] : poly) {
        const int32_t firstVert = static_cast<int32_t>(cr.verts.size()), firstSeg = static_cast<int32_t>(cr.segs.size());
        for (int32_t j = start; j < start + len; j++) {
          double s, z;
          r.VertexOf(j, &s, &z);
          vertOfCoord[j] = static_cast<int32_t>(cr.verts.size());
          cr.verts.push_back(RVert{s, z, j, 0, false});
          if ((j - start) % 2 != 0) continue;
          double s2, z2;
          r.VertexOf(r.Next(j), &s2, &z2);
          const double lo = std::fmin(s, s2), hi = std::fmax(s, s2);
          std::vector<int64_t> ks;
          for (int64_t k = facetAt(lo) + 1; k <= facetAt(hi); k++) {
            if (CornerSOf(k, step) > lo + kTol && CornerSOf(k, step) < hi - kTol) ks.push_back(k);
          }
          if (s2 < s) std::reverse(ks.begin(), ks.end());
          for (int64_t k : ks) cr.verts.push_back(RVert{CornerSOf(k, step), z, j, k, true});
        }
        const int32_t nv = static_cast<int32_t>(cr.verts.size()) - firstVert;
        for (int32_t i = 0; i < nv; i++) {
          const int32_t a = firstVert + i, b = firstVert + (i + 1) % nv;
          const int32_t j = cr.verts[a].coord;
          const int dir = r.coords[j].flags & kRegionDirMask;
          // A vertical segment belongs to the facet on its region side, left of its direction.
          const int64_t strip = (dir == 0 || dir == 2) ? facetAt((cr.verts[a].s + cr.verts[b].s) / 2)
                                                       : facetAt(cr.verts[a].s + (dir == 1 ? -kTol : kTol));
          piecesOfCoord[j].push_back(static_cast<int32_t>(cr.segs.size()));
          cr.segs.push_back(RSeg{a, b, j, strip});
        }
        cr.contours.emplace_back(firstSeg, nv);
      }
    }
    TraceStrips(&cr, CornerSOf, step);
    const int32_t nV = static_cast<int32_t>(cr.verts.size());

    // Vertices: the refined contours on the first face, then on the second.
    const int32_t vertsBefore = Count(st->vertFirst, st->vertLast);
    const int faces = thick ? 2 : 1;
    std::vector<P2> planPts[2];
    for (int f = 0; f < faces; f++) {
      const double y = f == 0 ? y0 : y1;
      for (const RVert& v : cr.verts) {
        P2 p;
        if (v.isCorner) {
          p = arc.Corner(v.corner, y);
        } else {
          double s = v.s;
          for (const auto& [coord, sOwn] : ends.moved[f]) {
            if (coord == v.coord) s = sOwn;
          }
          p = RowEndPoint(arc, s, y, ends.sStart[f], ends.sEnd[f]);
        }
        planPts[f].push_back(p);
        if (procs.addVert(st, p.x, p.y, v.z) < 0) return kFail;
      }
    }
    auto vertNo = [&](int32_t v, int face) { return vertsBefore + face * nV + v; };
    if (st->coorKind != 0) {
      st->coorKind = 99;
    } else {
      st->coorKind = 22;
      const double lo = ends.sStart[0], hi = ends.sEnd[0];
      const P2 a = arc.Exact(lo, y0), m = arc.Exact((lo + hi) / 2, y0);
      const double pts[4][3] = {{0, radius, 0}, {a.x, a.y, 0}, {m.x, m.y, 0}, {0, radius, height}};
      for (int k = 0; k < 4; k++) {
        const int32_t v = procs.addVert(st, pts[k][0], pts[k][1], pts[k][2]);
        if (v < 0) return kFail;
        st->coorRef[k] = -(v + 1);
      }
    }

    // Edges: each face's refined segments, across the thickness at the region's vertices, and the
    // soft edges along the corner lines.
    const int32_t link = polys ? -2 : -1;
    auto edge = [&](int32_t a, int32_t b, uint16_t status) {
      const int32_t e = procs.addEdge(pen, a, b, link, link, status, st);
      return e < 0 ? e : e + 1;
    };
    std::vector<int32_t> faceEdge[2], softEdge[2];
    for (int f = 0; f < faces; f++) {
      const uint16_t bit = f == 0 ? kRegionFace1Edge : kRegionFace2Edge;
      for (const RSeg& sg : cr.segs) {
        const uint16_t fl = r.coords[sg.coord].flags;
        uint16_t status = (fl & bit) ? 0 : 1;
        if (fl & kRegionOutline) status |= (fl & 1) ? 0x100 : 0x200;
        const int32_t e = edge(vertNo(sg.a, f), vertNo(sg.b, f), status);
        if (e < 0) return kFail;
        faceEdge[f].push_back(e);
      }
    }
    std::vector<int32_t> across(static_cast<size_t>(N), 0);
    if (thick) {
      for (int32_t j = 0; j < N; j++) {
        const uint16_t fl = r.coords[j].flags;
        const uint16_t status = (fl & kRegionAcrossEdge) == 0 ? 1 : (fl & kRegionOutline) ? 0x200 : 0;
        across[j] = edge(vertNo(vertOfCoord[j], 0), vertNo(vertOfCoord[j], 1), status);
        if (across[j] < 0) return kFail;
      }
    }
    for (int f = 0; f < faces; f++) {
      for (const auto& [lo, hi] : cr.softSpans) {
        const int32_t e = edge(vertNo(lo, f), vertNo(hi, f), 2);
        if (e < 0) return kFail;
        softEdge[f].push_back(e);
      }
    }

    if (polys) {
      const int32_t edgeCount = Count(st->edgeFirst, st->edgeLast);
      auto pgon = [&](int16_t mat, int32_t vect, const std::vector<int32_t>& refs, uint16_t status) {
        const int32_t rel = procs.addPgon(mat, 0, 0, vect, static_cast<int32_t>(refs.size()), refs.data(), status, st);
        if (rel < 0) return false;
        procs.setAccessMode(3);
        LinkPgonEdgesVia(rel, st->edgeFirst - 1, edgeCount, static_cast<int32_t>(refs.size()), refs.data(),
                         procs.getEdge);
        procs.setAccessMode(1);
        return true;
      };
      auto vect = [&](double x, double y, double z) {
        const int32_t v = procs.addVect(st, x, y, z);
        return v < 0 ? v : v + 1;
      };
      if (thick) {
        const int32_t vZ = vect(0, 0, 1);
        if (vZ < 0) return kFail;
        for (int32_t j = 0; j < N; j++) {
          const uint16_t fl = r.coords[j].flags;
          const int dir = fl & kRegionDirMask;
          const int32_t jn = r.Next(j);
          std::vector<int32_t> refs;
          for (auto it = piecesOfCoord[j].rbegin(); it != piecesOfCoord[j].rend(); ++it) refs.push_back(-faceEdge[0][*it]);
          refs.push_back(across[j]);
          for (int32_t p : piecesOfCoord[j]) refs.push_back(faceEdge[1][p]);
          refs.push_back(-across[jn]);
          uint16_t status = static_cast<uint16_t>(((fl & kRegionSidePgon) ? 0 : 0x80) |
                                                  (fl & (kRegionLowEndHidden | kRegionHighEndHidden)));
          if (refs.size() > 4) status |= 0x10;
          int32_t n;
          if (dir == 0 || dir == 2) {
            n = dir == 0 ? -vZ : vZ;
          } else {
            // Across the wall at a vertical segment: square to the line between its two faces.
            const P2 p0 = planPts[0][vertOfCoord[j]], p1 = planPts[1][vertOfCoord[j]];
            const double a = cr.verts[vertOfCoord[j]].s / radius;
            const P2 nrm = ChordNormal(p0, p1, P2{std::cos(a), std::sin(a)});
            n = vect(nrm.x, nrm.y, 0);
            if (n < 0) return kFail;
            if (dir == 3) n = -n;
          }
          if (!pgon((dir & 1) ? matEnds : matHoriz, n, refs, status)) return kFail;
        }
      }
      // The faces, strip by strip: each strip lies on its facet, or on the chord of an end facet.
      for (int f = 0; f < faces; f++) {
        const double y = f == 0 ? y0 : y1;
        for (const StripFace& sf : cr.faces) {
          P2 nrm = arc.FacetNormal(sf.strip);
          const int64_t fe = ArcFacetOf(ends.sEnd[f], radius, resolution);
          const int64_t fs = ArcFacetOf(ends.sStart[f], radius, resolution);
          if (sf.strip == fe) nrm = ChordNormal(arc.Corner(fe, y), arc.Exact(ends.sEnd[f], y), nrm);
          else if (sf.strip == fs) nrm = ChordNormal(arc.Exact(ends.sStart[f], y), arc.Corner(fs + 1, y), nrm);
          std::vector<int32_t> refs;
          for (const FaceRef& fr : sf.refs) {
            if (fr.index < 0) refs.push_back(0);
            else refs.push_back(fr.sign * (fr.soft ? softEdge[f][fr.index] : faceEdge[f][fr.index]));
          }
          int32_t n = vect(nrm.x, nrm.y, 0);
          if (n < 0) return kFail;
          if (f == 1) {
            ReverseRefContours(static_cast<int32_t>(refs.size()), refs.data());
            n = -n;
          }
          if (refs.size() < 2) continue;
          if (AddFacetPgon(f == 0 ? matFace1 : matFace2, 0, n, static_cast<int32_t>(refs.size()), refs.data(), 1,
                           procs, st) != 0) {
            return kFail;
          }
        }
      }
      ClearUnlinkedEdgeRefs(st, procs.getEdge);
    }
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  if ((st->status & kBodyAddFailed) != 0) return kFail;
  st->status |= kBodyHasFlag2;
  WallBodyBookkeeping(st, kCurvedWallBodyType, pen, matFace1, matFace2, matHoriz, matEnds);
  return 0;
}
