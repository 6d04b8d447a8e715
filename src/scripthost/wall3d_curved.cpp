#include "scripthost/wall3d_curved.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/fail_code.h"
#include "scripthost/gen_items.h"
#include "scripthost/model_builder.h"
#include "scripthost/wall3d_arc.h"
#include "scripthost/wall3d_box.h"
#include "scripthost/wall3d_region.h"

namespace {

// One row of vertices along the arc: its start point, the corners it passes and its end point.
struct Row {
  std::vector<wall3d_arc::P2> pts;
  std::vector<int64_t> corners;  // corner number of pts[1 .. size - 2]
  int64_t firstFacet = 0;        // the facet of its start point (the corner numbering's base)
};

Row BuildArcRow(const wall3d_arc::Arc& arc, double sFrom, double sTo, double y, double sStart, double sEnd) {
  Row r;
  r.pts.push_back(wall3d_arc::RowEndPoint(arc, sFrom, y, sStart, sEnd));
  const int64_t a = arc.Facet(sFrom), b = arc.Facet(sTo);
  r.firstFacet = a;
  if (b >= a) {
    for (int64_t k = a + 1; k <= b; k++) r.corners.push_back(k);
  } else {
    for (int64_t k = a; k > b; k--) r.corners.push_back(k);
  }
  for (int64_t k : r.corners) r.pts.push_back(arc.Corner(k, y));
  r.pts.push_back(wall3d_arc::RowEndPoint(arc, sTo, y, sStart, sEnd));
  return r;
}

// The vertex at position i of a row; a ring's row ends on its own first vertex.
int32_t RowVertexAt(const ArcRowRec& row, int32_t i, bool ring) {
  return ring && i == row.count ? row.firstVertex : row.firstVertex + i;
}

// Adds the edges along a row (each vertex to the next, the last to its end point) with statusRow,
// recording the first in the row, then, unless closeTo is negative, the closing edge from its end
// point to vertex closeTo with statusClose; the closing edge's number (1-based), 0 when none was
// asked for, or a negative value when an edge could not be had.
template <typename EdgeFn>
int32_t AddRowEdges(uint16_t statusRow, uint16_t statusClose, int32_t closeTo, bool ring, ArcRowRec* row, EdgeFn edge) {
  for (int32_t i = 0; i < row->count; i++) {
    const int32_t e = edge(RowVertexAt(*row, i, ring), RowVertexAt(*row, i + 1, ring), statusRow);
    if (e < 0) return e;
    if (i == 0) row->firstEdge = e;
  }
  if (closeTo < 0) return 0;
  return edge(RowVertexAt(*row, row->count, ring), closeTo, statusClose);
}

// Whether a row from arc length sA to sB runs once round the whole circle and ends on its start.
bool RowIsRing(const wall3d_arc::Arc& arc, double sA, double sB, const Row& r) {
  const double turn = 2 * M_PI * arc.R;
  if (!(std::fabs(std::fabs(sB - sA) - turn) <= wall3d_arc::kTol) || r.pts.size() < 4) return false;
  const wall3d_arc::P2 a = r.pts.front(), b = r.pts.back();
  return std::hypot(a.x - b.x, a.y - b.y) <= wall3d_arc::kTol;
}

// A ring's row whose start lies on a corner passes that corner again at its end: the corner next to
// the end point (or, in a row running down, next to the start point) is dropped, so that no edge of
// no length remains. The row's first facet follows its first corner.
void DropRingCornerOnEnd(Row* r, bool down) {
  auto same = [](wall3d_arc::P2 a, wall3d_arc::P2 b) { return std::hypot(a.x - b.x, a.y - b.y) <= wall3d_arc::kTol; };
  if (r->corners.empty()) return;
  const size_t n = r->pts.size();
  if (same(r->pts[n - 2], r->pts[n - 1])) {
    r->pts.erase(r->pts.end() - 2);
    r->corners.pop_back();
  } else if (same(r->pts[1], r->pts[0])) {
    r->pts.erase(r->pts.begin() + 1);
    r->corners.erase(r->corners.begin());
  }
  if (!r->corners.empty()) r->firstFacet = down ? r->corners.front() : r->corners.front() - 1;
}

}  // namespace

namespace wall3d_arc {

int32_t ClampResolution(int32_t resolution) {
  return resolution < 3 ? 3 : resolution > kMaxResolution ? kMaxResolution : resolution;
}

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

P2 RowEndPoint(const Arc& arc, double s, double y, double sStart, double sEnd) {
  const int64_t f = arc.Facet(s), fs = arc.Facet(sStart), fe = arc.Facet(sEnd);
  const P2 p = arc.FacetPoint(s, y);
  if (f == fe) return OntoChord(arc, p, arc.Corner(fe, y), arc.Exact(sEnd, y), arc.Exact(sEnd, y));
  if (f == fs) return OntoChord(arc, p, arc.Exact(sStart, y), arc.Corner(fs + 1, y), arc.Exact(sStart, y));
  return p;
}

P2 ChordNormal(P2 a, P2 b, P2 fallback) {
  const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
  if (l < kTol) return fallback;
  return P2{dy / l, -dx / l};
}

}  // namespace wall3d_arc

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
  return CalcArcSegCount(&x, &y, s, 0, radius, 2 * M_PI / wall3d_arc::ClampResolution(resolution), true);
}

void MakeArcEndCut(m3d::CutRec* rec, bool isStart, double sA, double sB, double t, double radius) {
  const double R = radius;
  wall3d_arc::P2 p, q;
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
  return std::isfinite(span) && std::isfinite(radius) && span <= 2 * M_PI * radius + wall3d_arc::kTol;
}

bool CurvedEndsInOneFacet(int32_t resolution, double x1, double x2, double x3, double x4, double, double radius) {
  return ArcFacetOf(x1, radius, resolution) == ArcFacetOf(x4, radius, resolution) &&
         ArcFacetOf(x2, radius, resolution) == ArcFacetOf(x3, radius, resolution);
}

int16_t MakeCurvedWall(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                       double height, double x1, double x2, double x3, double x4, double t, double radius,
                       int32_t resolution, uint16_t mask1, uint16_t mask2, uint16_t mask3, uint16_t mask4,
                       const Transf* tr, BodyBuildState* st) {
  if (!(radius >= wall3d_arc::kTol)) return kFail;
  const bool thick = std::fabs(t) >= wall3d_arc::kTol, polys = st->modelKind != 0;
  const double y0 = std::fmin(t, 0), y1 = std::fmax(t, 0);
  if (!(radius - y1 >= wall3d_arc::kTol)) return kFail;
  resolution = wall3d_arc::ClampResolution(resolution);
  const wall3d_arc::Arc arc{radius, 2 * M_PI / resolution, std::tan(M_PI / resolution), resolution};
  if (!CurvedPieceWithinOneTurn(x1, x2, x3, x4, radius)) return kFail;
  const int64_t corners = std::llabs(arc.Facet(x2) - arc.Facet(x1));
  if (corners > int64_t{resolution} + 1) return kFail;
  const uint16_t mask[4] = {mask1, mask2, mask3, mask4};
  const int32_t vertsBefore = gen_items::Count(st->vertFirst, st->vertLast),
                vectsBefore = gen_items::Count(st->vectFirst, st->vectLast);
  const int32_t pgonsBefore = gen_items::Count(st->pgonFirst, st->pgonLast);
  SetMakePolygons(st->modelKind);
  const int32_t cntMax = static_cast<int32_t>(corners) + 1;  // edges along a row (a ring may have one less)
  const int32_t faces = thick ? 2 : 1;
  if (ReserveBodyItems(faces * 2 * (cntMax + 1) + 2, cntMax + 8, faces * (3 * cntMax + 2) + 4,
                       faces * 4 * (cntMax + 2) + 16, faces * cntMax + 4) != 0) {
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
      const bool refSide = std::fabs(y) < wall3d_arc::kTol;
      f[k].y = y;
      f[k].sA = refSide ? x1 : x4;
      f[k].sB = refSide ? x2 : x3;
      f[k].bottom = BuildArcRow(arc, f[k].sA, f[k].sB, y, f[k].sA, f[k].sB);
      f[k].top = BuildArcRow(arc, f[k].sB, f[k].sA, y, f[k].sA, f[k].sB);
    }
    // A piece once round the whole circle on each face is a ring: each row ends on its own first
    // vertex, the seam up each face is one edge, the top and bottom are rings and there are no end
    // faces (they would lie on each other). A seam on a corner drops the corner met again at the end.
    // The ring is the one between the facets' two polygons, wherever its seam lies.
    bool ring = true;
    for (int k = 0; k < faces; k++) {
      ring = ring && RowIsRing(arc, f[k].sA, f[k].sB, f[k].bottom) && RowIsRing(arc, f[k].sB, f[k].sA, f[k].top);
    }
    if (ring) {
      Row kept[2][2];
      for (int k = 0; k < faces; k++) {
        const bool up = arc.Facet(f[k].sB) >= arc.Facet(f[k].sA);
        kept[k][0] = f[k].bottom;
        kept[k][1] = f[k].top;
        // Without ends to keep on the arc, the seam lies on its facet like the rest of the ring (a
        // seam point on the arc would dent the ring's outline there).
        const wall3d_arc::P2 seam = arc.FacetPoint(f[k].sA, f[k].y);
        f[k].bottom.pts.front() = f[k].bottom.pts.back() = seam;
        f[k].top.pts.front() = f[k].top.pts.back() = seam;
        DropRingCornerOnEnd(&f[k].bottom, !up);
        DropRingCornerOnEnd(&f[k].top, up);
      }
      for (int k = 0; k < faces; k++) {
        ring = ring && f[k].bottom.pts.size() == f[0].bottom.pts.size() && f[k].top.pts.size() == f[0].bottom.pts.size();
      }
      if (!ring) {  // the faces would not pair up facet by facet: built with its two ends as before
        for (int k = 0; k < faces; k++) {
          f[k].bottom = kept[k][0];
          f[k].top = kept[k][1];
        }
      }
    }
    const int32_t cnt = static_cast<int32_t>(f[0].bottom.pts.size()) - 1;
    // Vertices: the rows A, B (first face) and C, D (second face).
    for (int k = 0; k < faces; k++) {
      for (int row = 0; row < 2; row++) {
        const Row& r = row == 0 ? f[k].bottom : f[k].top;
        const double z = row == 0 ? 0 : height;
        int32_t first = -1;
        const size_t own = r.pts.size() - (ring ? 1 : 0);  // a ring's end point is its first vertex
        for (size_t i = 0; i < own; i++) {
          const int32_t v = AddStateVert(st, r.pts[i].x, r.pts[i].y, z);
          if (v < 0) return kFail;
          if (first < 0) first = v;
        }
        (row == 0 ? f[k].vBottom : f[k].vTop) = first;
        const double sFrom = row == 0 ? f[k].sA : f[k].sB;
        ArcRowRec& rec = row == 0 ? f[k].rowBottom : f[k].rowTop;
        rec.firstFacet = r.firstFacet;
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
      // A ring's seam is a crease between two facets like the others: one soft edge, taken up by the
      // bottom row and down by the top row.
      F.closeBottom = AddRowEdges(show(0, bit, 0x200), ring ? uint16_t{2} : show(1, bit, 0x100), F.vTop, ring,
                                  &F.rowBottom, edge);
      F.closeTop = AddRowEdges(show(2, bit, 0x200), show(3, bit, 0x100), ring ? -1 : F.vBottom, ring, &F.rowTop, edge);
      if (F.closeBottom < 0 || F.closeTop < 0) return kFail;
      if (ring) F.closeTop = -F.closeBottom;
      for (int32_t i = 0; i < cnt; i++) {
        F.eBottom.push_back(F.rowBottom.firstEdge + i);
        F.eTop.push_back(F.rowTop.firstEdge + i);
      }
    }
    int32_t acrossSB = 0, acrossEB = 0, acrossET = 0, acrossST = 0;
    if (thick && !ring) {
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
      auto vect = [&](wall3d_arc::P2 n, double z) {
        const int32_t v = AddStateVect(st, n.x, n.y, z);
        return v < 0 ? v : v + 1;
      };
      std::vector<int32_t> facetVect(static_cast<size_t>(cnt), 0);
      int32_t chord[2][2] = {};
      for (int k = 0; k < faces; k++) {
        const Face& F = f[k];
        const wall3d_arc::P2 startN = wall3d_arc::ChordNormal(F.bottom.pts[0], F.bottom.pts[1], arc.FacetNormal(fs));
        const wall3d_arc::P2 endN =
            wall3d_arc::ChordNormal(F.bottom.pts[cnt - 1], F.bottom.pts[cnt], arc.FacetNormal(fe));
        chord[k][0] = vect(startN, 0);
        if (k == 0) {
          for (int32_t i = 1; i + 1 < cnt; i++) facetVect[i] = vect(arc.FacetNormal(fs + i), 0);
        }
        chord[k][1] = vect(endN, 0);
      }
      int32_t vZ = 0, startV = 0, endV = 0;
      if (thick) vZ = vect(wall3d_arc::P2{0, 0}, 1);
      if (thick && !ring) {
        const wall3d_arc::P2 a0 = f[0].bottom.pts[0], a1 = f[1].bottom.pts[0];
        const wall3d_arc::P2 b0 = f[0].bottom.pts[cnt], b1 = f[1].bottom.pts[cnt];
        startV = vect(wall3d_arc::ChordNormal(a1, a0, wall3d_arc::P2{-1, 0}), 0);
        endV = vect(wall3d_arc::ChordNormal(b0, b1, wall3d_arc::P2{1, 0}), 0);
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
      if (thick && ring) {
        // The outer face's rows (the first face) are the outer contours, the inner face's the holes.
        std::vector<int32_t> bottom, top;
        for (int32_t i = cnt - 1; i >= 0; i--) bottom.push_back(-f[0].eBottom[i]);
        bottom.push_back(0);
        for (int32_t e : f[1].eBottom) bottom.push_back(e);
        for (int32_t i = cnt - 1; i >= 0; i--) top.push_back(-f[0].eTop[i]);
        top.push_back(0);
        for (int32_t e : f[1].eTop) top.push_back(e);
        if (!pgon(matHoriz, -vZ, bottom, sideStatus(0, bottom.size())) ||
            !pgon(matHoriz, vZ, top, sideStatus(2, top.size())))
          return kFail;
      } else if (thick) {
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
