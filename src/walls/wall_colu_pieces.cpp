/*
 * Fills the part of the loaded wall around a column and draws the skin and end lines there,
 * leaving the column's own area free. DrwColumnPiece finds the column connection from two
 * neighbouring gap entries and goes on to the single-fill or the skin-by-skin routine. Both take
 * four corner points from ColuPiecePoints, turn them into a polygon, have BuildColuPiece subtract
 * the column quad and fill the rest, and send the lines through cutters that keep the runs outside
 * the column. Wall geometry, fill state and the point buffer are shared through WallGeom(), so the
 * wall must be loaded before any of this runs.
 */
#include "walls/wall_colu_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "geom/intersections.h"
#include "geom/poly_boolean.h"
#include "geom/wall_geometry.h"
#include "plandraw/plan_primitives.h"
#include "walls/wall_body.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_gaps.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

namespace {

// A distance in model units. Code working on a segment parameter or an angle first divides it by
// the segment length or the arc radius.
constexpr double kEps = 0.0001;

// What the engine's callbacks read and write.
struct PieceRun {
  std::vector<Coord> piece;   // polygon A
  Coord column[4];            // polygon B
  std::vector<Coord> contour; // result points of the contour being emitted
  // Counts the polygons filled in one boolean run. BuildColuPiece resets it each time, because the
  // skin routine uses one PieceRun for several pieces, and reads it to decide whether the whole
  // piece still has to be filled.
  int32_t emitted = 0;
  bool plain = false;
};

// The engine's indices are 0-based here, unlike pointBuf, whose points start at 1.
bool ColuPieceWallPt(void* ctx, int32_t i, Coord* out) {
  const PieceRun* r = static_cast<PieceRun*>(ctx);
  if (i < 0 || i >= static_cast<int32_t>(r->piece.size())) return false;
  *out = r->piece[static_cast<size_t>(i)];
  return true;
}
bool ColuPieceColuPt(void* ctx, int32_t i, Coord* out) {
  const PieceRun* r = static_cast<PieceRun*>(ctx);
  if (i < 0 || i >= 4) return false;
  *out = r->column[i];
  return true;
}
// A contour of fewer than three points is dropped at its end.
void ColuPieceAddPt(void* ctx, const Coord& v, bool endOfContour) {
  PieceRun* r = static_cast<PieceRun*>(ctx);
  r->contour.push_back(v);
  if (endOfContour && r->contour.size() < 3) r->contour.clear();
}
// A result polygon is filled with the piece's fill.
void ColuPieceEndPoly(void* ctx, int16_t) {
  PieceRun* r = static_cast<PieceRun*>(ctx);
  if (r->contour.size() >= 3) {
    WallGeomWork& w = WallGeom();
    // Slot 0 of pointBuf is a placeholder, so the polygon's points begin at index 1.
    w.pointBuf.assign(1, Coord{0.0, 0.0});
    w.pointBuf.insert(w.pointBuf.end(), r->contour.begin(), r->contour.end());
    ++r->emitted;
    FillBodyPiece(r->plain);
  }
  r->contour.clear();
}

// The limits start inverted, so the first point sets all four. With n = 0 the box stays inverted,
// and joining it to another box leaves that other box unchanged.
Box BoxOf(const Coord* pts, int32_t n) {
  Box b{1e25, 1e25, -1e25, -1e25};
  for (int32_t i = 0; i < n; ++i) {
    b.xMin = std::min(b.xMin, pts[i].x);
    b.yMin = std::min(b.yMin, pts[i].y);
    b.xMax = std::max(b.xMax, pts[i].x);
    b.yMax = std::max(b.yMax, pts[i].y);
  }
  return b;
}

// Cuts the piece with the column and fills what is left; a piece that the column does not reach,
// or one that holds the column inside it (the column's drawing covers its part), is filled whole. One wholly inside the column (result 6) is left to the column's own drawing,
// which fills it with the column's fill: filling it with the wall's would paint over the column.
void BuildColuPiece(PieceRun* run) {
  ResetPolyBoolean(kEps, 0.00001, 0.00001, 50);
  const int32_t n = static_cast<int32_t>(run->piece.size());
  // The piece's box is widened by the wall's corners and may be larger than the piece, while the
  // column's box is exact.
  BoolPolyHdr a{1, n, CalcWallBox(run->piece.data(), n)};
  BoolPolyHdr b{1, 4, BoxOf(run->column, 4)};
  BoolCallbacks cb{run, ColuPieceWallPt, ColuPieceColuPt, ColuPieceAddPt, ColuPieceEndPoly};
  run->emitted = 0;
  const int16_t code = RunPolyDifference(a, b, cb, 0);
  ReleasePolyBoolean();
  // The test on emitted keeps a run that failed after filling something from being painted a
  // second time over its whole area.
  if (run->emitted == 0 &&
      (code == kBoolApart || code == kBoolBInsideA || code == kBoolBadInput || code == kBoolFailed)) {
    WallGeomWork& w = WallGeom();
    w.pointBuf.assign(1, Coord{0.0, 0.0});
    w.pointBuf.insert(w.pointBuf.end(), run->piece.begin(), run->piece.end());
    FillBodyPiece(run->plain);
  }
}

// The piece's polygon: p1 -> p2 along face A, p3 -> p4 along face B (arcs about the centre on a
// curved wall).
std::vector<Coord> PiecePolygon(const Coord p[4], const double t[4]) {
  const WallGeomWork& w = WallGeom();
  if (w.isStraight) return {p[0], p[1], p[2], p[3]};
  std::vector<Coord> poly;
  ArcChordPoints(p[0], w.arcAng * (t[1] - t[0]), &poly);
  // t[3] lies before t[2] along the wall, so this sweep runs backwards and the outline closes.
  // With arcAng 1.5 and parameters 0.4 to 0.6, face A turns by +0.3 and face B by -0.3.
  ArcChordPoints(p[2], w.arcAng * (t[3] - t[2]), &poly);
  return poly;
}

// Whether the wall's end is free: only the wall in that junction list and no T-link.
bool FreeEnd(bool atBegin) {
  const WallGeomWork& w = WallGeom();
  const int16_t count = atBegin ? BegCount() : EndCount();
  const int32_t link = atBegin ? w.work.conWall1 : w.work.conWall2;
  return count <= 1 && link <= 0;
}

// Takes only the start point of each column edge, so the four edges must follow one another around
// the column for the result to be its outline.
void ColumnQuad(const ColuConn& conn, Coord quad[4]) {
  for (int k = 0; k < 4; ++k) quad[k] = conn.coluEdges[k].beg;
}

}  // namespace

Box CalcWallBox(const Coord* pts, int32_t n) {
  Box b = BoxOf(pts, n);
  const Box corners = BoxOf(WallGeom().work.polyCorners, 4);
  b.xMin = std::min(b.xMin, corners.xMin);
  b.yMin = std::min(b.yMin, corners.yMin);
  b.xMax = std::max(b.xMax, corners.xMax);
  b.yMax = std::max(b.yMax, corners.yMax);
  return b;
}

// Clips a-b against the four edge half-planes, which needs a convex quad; the signed area makes
// either winding work. For the square (0,0) to (2,2) and the segment (-1,1) to (3,1), the left
// edge raises lo to 0.25 and the right edge lowers hi to 0.75. The outputs are written even when
// the result is false, but they bound an inside part only when it is true.
bool SegInQuad(Coord a, Coord b, const Coord quad[4], double* loOut, double* hiOut) {
  double area = 0.0;
  for (int k = 0; k < 4; ++k) area += quad[k].x * quad[(k + 1) % 4].y - quad[(k + 1) % 4].x * quad[k].y;
  const double orient = area >= 0.0 ? 1.0 : -1.0;
  double lo = 0.0, hi = 1.0;
  const double dx = b.x - a.x, dy = b.y - a.y;
  bool inside = true;
  for (int k = 0; k < 4 && inside; ++k) {
    const Coord& e0 = quad[k];
    const Coord& e1 = quad[(k + 1) % 4];
    const double ex = e1.x - e0.x, ey = e1.y - e0.y;
    // Inside: orient * cross(e, p - e0) >= 0.
    const double f0 = orient * (ex * (a.y - e0.y) - ey * (a.x - e0.x));
    const double fd = orient * (ex * dy - ey * dx);
    // The segment runs parallel to this edge, so there is no crossing to divide by: it lies wholly
    // on one side, and only the outer side rules it out.
    if (std::fabs(fd) < 1e-15) {
      if (f0 < 0.0) inside = false;
      continue;
    }
    const double t = -f0 / fd;
    if (fd > 0.0) lo = std::max(lo, t);
    else hi = std::min(hi, t);
    if (lo > hi) inside = false;
  }
  *loOut = lo;
  *hiOut = hi;
  return inside;
}

// Dividing by the edge length turns the cross product into a distance, so points on an edge or up
// to kEps outside it count as inside. An edge without length makes the result false.
bool InColuBox(Coord pt, const Coord quad[4]) {
  double area = 0.0;
  for (int k = 0; k < 4; ++k) area += quad[k].x * quad[(k + 1) % 4].y - quad[(k + 1) % 4].x * quad[k].y;
  const double orient = area >= 0.0 ? 1.0 : -1.0;
  for (int k = 0; k < 4; ++k) {
    const Coord& e0 = quad[k];
    const Coord& e1 = quad[(k + 1) % 4];
    const double ex = e1.x - e0.x, ey = e1.y - e0.y;
    const double len = std::hypot(ex, ey);
    if (!(len > 0.0)) return false;
    if (orient * (ex * (pt.y - e0.y) - ey * (pt.x - e0.x)) / len < -kEps) return false;
  }
  return true;
}

// Draws what lies outside the column as up to two lines. For a segment from (-1,1) to (3,1) and a
// column spanning x 0 to 2, these are (-1,1)-(0,1) and (2,1)-(3,1). End pieces no longer than kEps
// are dropped.
void ColuSkinCut(Coord a, Coord b, const Coord quad[4], int16_t pen) {
  if (InColuBox(a, quad) && InColuBox(b, quad)) return;
  double lo = 0.0, hi = 1.0;
  const bool inside = SegInQuad(a, b, quad, &lo, &hi);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  const double minT = len > 0.0 ? kEps / len : 1.0;
  // A segment that misses the column or only grazes it for less than the tolerance is drawn in one
  // piece, without a break at the touching point.
  if (!inside || hi - lo < minT) {
    AddLineSeg(&a, &b, pen);
    return;
  }
  if (lo > minT) {
    const Coord p{a.x + dx * lo, a.y + dy * lo};
    AddLineSeg(&a, &p, pen);
  }
  if (hi < 1.0 - minT) {
    const Coord p{a.x + dx * hi, a.y + dy * hi};
    AddLineSeg(&p, &b, pen);
  }
}

namespace {

// The angle from p to pt about the wall's arc centre, run in the sense of sweep, in [0, 2 pi).
double AngleAlong(Coord p, Coord pt, double sweep) {
  // The difference of two atan2 values can be negative, and fmod keeps that sign, hence the added
  // full turn. From 90 to 0 degrees gives 90 for a negative sweep and 270 for a positive one.
  // Rounding can put a point at p itself just under a full turn instead of at 0.
  const Coord& c = WallGeom().arcCentre;
  double a = std::atan2(pt.y - c.y, pt.x - c.x) - std::atan2(p.y - c.y, p.x - c.x);
  if (sweep < 0.0) a = -a;
  a = std::fmod(a, 2.0 * M_PI);
  if (a < 0.0) a += 2.0 * M_PI;
  return a;
}

// The point at angle u (in the sense of sweep) from p about the wall's arc centre.
Coord PointAlong(Coord p, double u, double sweep) {
  const Coord& c = WallGeom().arcCentre;
  const double a = sweep < 0.0 ? -u : u, ca = std::cos(a), sa = std::sin(a);
  const double dx = p.x - c.x, dy = p.y - c.y;
  return Coord{c.x + dx * ca - dy * sa, c.y + dx * sa + dy * ca};
}

}  // namespace

// Intersects the edge with the full circle through p, then keeps the points whose angle falls
// within the sweep. Only the first n entries of out are written.
int ArcSegCut(const LineSeg& edge, Coord p, double sweep, Coord out[2]) {
  const Coord& c = WallGeom().arcCentre;
  const Circle circle{c, std::hypot(p.x - c.x, p.y - c.y)};
  LineSeg two{};
  const int bits = SegCircleIntersTol(&circle, &edge, &two, kEps);
  // An angle within the tolerance before the arc's begin counts as its begin.
  const double tolAng = circle.radius > 0.0 ? kEps / circle.radius : 0.0;
  int n = 0;
  for (int k = 0; k < 2; ++k) {
    if ((bits & (1 << k)) == 0) continue;
    const Coord q = k == 0 ? two.beg : two.end;
    const double u = AngleAlong(p, q, sweep);
    if (u <= std::fabs(sweep) + tolAng || u >= 2.0 * M_PI - tolAng) out[n++] = q;
  }
  return n;
}

// With two crossings, the one nearer to nearPt comes first.
int ColuArcCut(const LineSeg& edge, Coord p, double sweep, Coord nearPt, Coord out[2]) {
  const int n = ArcSegCut(edge, p, sweep, out);
  if (n == 2 && std::hypot(out[1].x - nearPt.x, out[1].y - nearPt.y) < std::hypot(out[0].x - nearPt.x, out[0].y - nearPt.y))
    std::swap(out[0], out[1]);
  return n;
}

void AddSkinArcSegs(Coord p, Coord q, bool clockwise, int16_t pen) {
  const double sweep = CalcArcSweep(&WallGeom().arcCentre, &p, &q, clockwise);
  std::vector<Coord> pts;
  ArcChordPoints(p, sweep, &pts);
  if (pts.empty()) return;
  // The tessellation ends on q itself, so that the run stops exactly on the column's edge.
  pts.back() = q;
  for (size_t i = 1; i < pts.size(); ++i) AddLineSeg(&pts[i - 1], &pts[i], pen);
}

void ColuSkinArcCut(Coord p, double sweep, const Coord quad[4], int16_t pen) {
  const double len = std::fabs(sweep);
  const Coord end = PointAlong(p, len, sweep);
  // The midpoint is tested too, because an arc with both ends inside the column can still bulge
  // out of it.
  if (InColuBox(p, quad) && InColuBox(end, quad) && InColuBox(PointAlong(p, len / 2, sweep), quad)) return;
  // The arc is split where it crosses the column's edges; the runs outside the column are collected.
  std::vector<double> cuts{0.0, len};
  for (int k = 0; k < 4; ++k) {
    const LineSeg edge{quad[k], quad[(k + 1) % 4]};
    Coord x[2];
    const int n = ColuArcCut(edge, p, sweep, p, x);
    for (int i = 0; i < n; ++i) {
      const double u = AngleAlong(p, x[i], sweep);
      // Within the tolerance beyond an end: that end.
      cuts.push_back(u <= len ? u : (u > M_PI + len / 2 ? 0.0 : len));
    }
  }
  std::sort(cuts.begin(), cuts.end());
  const double r = std::hypot(p.x - WallGeom().arcCentre.x, p.y - WallGeom().arcCentre.y);
  const double minU = r > 0.0 ? kEps / r : 1.0;
  double from = 0.0;
  for (size_t i = 1; i < cuts.size(); ++i) {
    const double to = cuts[i];
    // Near-equal cuts, such as two edges meeting at a corner on the arc, are skipped without
    // moving from, so the sliver joins the next run.
    if (to - from < minU) continue;
    // No edge is crossed between neighbouring cuts, so the midpoint decides for the whole run.
    if (!InColuBox(PointAlong(p, (from + to) / 2, sweep), quad)) {
      AddSkinArcSegs(PointAlong(p, from, sweep), to >= len ? end : PointAlong(p, to, sweep), sweep < 0.0, pen);
    }
    from = to;
  }
}

// The corners go round the piece: face A begin, face A end, face B end, face B begin. At a wall
// end each face takes its own end parameter, so a slanted end is followed; elsewhere both faces
// share the column's limit. That start limit is held at or before the wall's end parameters and
// the finish limit at or after its begin parameters: tMin 1.05 with ends 1.0 and 0.98 gives 0.98.
void ColuPiecePoints(const ColuConn& conn, Coord p[4], double t[4]) {
  const WallGeomWork& w = WallGeom();
  const bool atBeg = (conn.flags & kConnAtBegin) != 0, atEnd = (conn.flags & kConnAtEnd) != 0;
  const double lo = std::min(conn.tMin, std::min(w.endParamA, w.endParamB));
  const double hi = std::max(conn.tMax, std::max(w.begParamA, w.begParamB));
  t[0] = atBeg ? w.begParamA : lo;
  t[3] = atBeg ? w.begParamB : lo;
  t[1] = atEnd ? w.endParamA : hi;
  t[2] = atEnd ? w.endParamB : hi;
  p[0] = FaceParamPoint(w.faceABeg, t[0]);
  p[1] = FaceParamPoint(w.faceABeg, t[1]);
  p[2] = FaceParamPoint(w.faceBBeg, t[2]);
  p[3] = FaceParamPoint(w.faceBBeg, t[3]);
}

void DrwColumnPieceSingle(const ColuConn& conn) {
  WallGeomWork& w = WallGeom();
  Coord p[4];
  double t[4];
  ColuPiecePoints(conn, p, t);
  PieceRun run;
  ColumnQuad(conn, run.column);
  run.plain = conn.plain != 0;
  run.piece = PiecePolygon(p, t);
  BuildColuPiece(&run);
  const SkinList& skins = w.skins;
  const int16_t pen = skins.count >= 1 ? skins.skins[0].contourPen : w.work.contourPen();
  // A closing line is drawn only at a free wall end. It comes after the fill and is cut by the
  // column like the other lines.
  if ((conn.flags & kConnAtBegin) != 0 && FreeEnd(true)) ColuSkinCut(p[3], p[0], run.column, pen);
  if ((conn.flags & kConnAtEnd) != 0 && FreeEnd(false)) ColuSkinCut(p[2], p[1], run.column, pen);
}

void DrwColumnPieceSkins(const ColuConn& conn) {
  WallGeomWork& w = WallGeom();
  Coord p[4];
  double t[4];
  ColuPiecePoints(conn, p, t);
  PieceRun run;
  ColumnQuad(conn, run.column);
  const SkinList& skins = w.skins;
  const bool begFree = (conn.flags & kConnAtBegin) != 0 && FreeEnd(true);
  const bool endFree = (conn.flags & kConnAtEnd) != 0 && FreeEnd(false);
  // The loop changes the shared fill for each skin. This copy is used to restore it and also
  // spares a pen width lookup when a skin uses the original pen.
  const WallFillState saved = w.fill;
  const double thick = w.work.thick;
  const Coord sideA{p[3].x - p[0].x, p[3].y - p[0].y}, sideB{p[2].x - p[1].x, p[2].y - p[1].y};
  Coord b = p[0], e = p[1];
  for (int16_t k = 0; k < skins.count; ++k) {
    const WallSkin& skin = skins.skins[k];
    // A skin's far boundary is interpolated along both end lines, so it follows slanted ends. With
    // thickness 0.3 and endPos 0.1 it lies a third of the way from face A to face B. The last skin
    // uses exactly 1.0 and so ends on face B.
    const double f1 = k + 1 < skins.count && thick > 0.0 ? skin.endPos / thick : 1.0;
    const Coord e2{p[1].x + sideB.x * f1, p[1].y + sideB.y * f1};
    const Coord b2{p[0].x + sideA.x * f1, p[0].y + sideA.y * f1};
    // Outer skins over a column that cuts only the core are drawn with the column.
    const bool leftOut = (conn.flags & kConnCoreCut) != 0 && (skin.skinFlags & kSkinCoreFlag) == 0 &&
                         ((k < conn.firstCore && (conn.flags & kConnCoreSideA) != 0) ||
                          (k >= conn.lastCore && (conn.flags & kConnCoreSideB) != 0));
    if (!leftOut) {
      w.fill.fillInd = skin.fillInd;
      if (skin.fillPen != w.fill.fillPen) {
        w.fill.fillPen = skin.fillPen;
        w.fill.fillPenWidth = saved.fillPen == skin.fillPen ? saved.fillPenWidth : GetPenPixWidth(skin.fillPen);
      }
      run.plain = (skin.skinFlags & 1) == 0;
      if (w.isStraight) {
        run.piece = {b, e, e2, b2};
      } else {
        run.piece.clear();
        const double sweep1 = CalcArcSweep(&w.arcCentre, &b, &e, w.arcAng < 0.0);
        // The far side is run from e2 back to b2, so its direction flag is the opposite of the
        // near side's. The line along the same boundary further down runs from b2 to e2 and uses
        // the wall's own direction.
        const double sweep2 = CalcArcSweep(&w.arcCentre, &e2, &b2, w.arcAng >= 0.0);
        ArcChordPoints(b, sweep1, &run.piece);
        ArcChordPoints(e2, sweep2, &run.piece);
      }
      BuildColuPiece(&run);
      // Lines are drawn only between skins: the first skin's near side and the last skin's far
      // side are the wall's faces and get none here.
      const bool prevLine = k > 0 && (skin.lineFlags & 1) != 0;
      const bool nextLine = k + 1 < skins.count && (skin.lineFlags & 2) != 0;
      if (w.isStraight) {
        if (prevLine) ColuSkinCut(b, e, run.column, skin.linePen);
        if (nextLine) ColuSkinCut(b2, e2, run.column, skin.linePen);
      } else {
        if (prevLine) ColuSkinArcCut(b, CalcArcSweep(&w.arcCentre, &b, &e, w.arcAng < 0.0), run.column, skin.linePen);
        if (nextLine) ColuSkinArcCut(b2, CalcArcSweep(&w.arcCentre, &b2, &e2, w.arcAng < 0.0), run.column, skin.linePen);
      }
      const int16_t endPen = skins.ownPens != 0 ? skin.contourPen : skins.skins[0].contourPen;
      if (begFree) ColuSkinCut(b, b2, run.column, endPen);
      if (endFree) ColuSkinCut(e, e2, run.column, endPen);
    }
    // The far boundary becomes the next skin's near one. This must happen for left-out skins too,
    // or the next skin would start at the wrong depth.
    b = b2;
    e = e2;
  }
  w.fill.fillInd = saved.fillInd;
  w.fill.fillPen = saved.fillPen;
  w.fill.fillPenWidth = saved.fillPenWidth;
}

// Gap indices are 1-based, and at least one of the two entries must have kind 0. The left one
// supplies the connection if it is of that kind and has an index above 0, otherwise the right one
// does. An index out of range, a failed lookup or a column number outside the table ends the call
// with nothing drawn.
void DrwColumnPiece(int32_t leftInd, int32_t rightInd, bool plain) {
  WallGeomWork& w = WallGeom();
  const int32_t n = GapCount();
  if (leftInd < 1 || rightInd < 1 || leftInd > n || rightInd > n) return;
  const GapEntry gl = w.gapList[static_cast<size_t>(leftInd)];
  const GapEntry gr = w.gapList[static_cast<size_t>(rightInd)];
  if (gl.kind != 0 && gr.kind != 0) return;
  const int32_t connInd = gl.kind == 0 && gl.connInd > 0 ? gl.connInd : gr.connInd;
  ColuConn conn;
  if (connInd < 1 || !GetColuConn(connInd, &conn)) return;
  // Set on the local copy for the single-fill routine; the skin routine takes the plain setting
  // from each skin's flags instead.
  conn.plain = plain ? 1 : 0;
  if (conn.otherInd < 1 || conn.otherInd > GetElemCount(kColuType, nullptr, false)) return;
  if (w.skins.count <= 1) DrwColumnPieceSingle(conn);
  else DrwColumnPieceSkins(conn);
}
