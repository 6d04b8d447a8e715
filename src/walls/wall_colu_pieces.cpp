#include "walls/wall_colu_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "geom/wall_geometry.h"
#include "plandraw/plan_primitives.h"
#include "geom/poly_boolean.h"
#include "walls/wall_body.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_gaps.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

namespace {

constexpr double kEps = 0.0001;

// What the engine's callbacks read and write.
struct PieceRun {
  std::vector<Coord> piece;   // polygon A
  Coord column[4];            // polygon B
  std::vector<Coord> contour; // result points of the contour being emitted
  int32_t emitted = 0;
  bool plain = false;
};

bool PiecePt(void* ctx, int32_t i, Coord* out) {
  const PieceRun* r = static_cast<PieceRun*>(ctx);
  if (i < 0 || i >= static_cast<int32_t>(r->piece.size())) return false;
  *out = r->piece[static_cast<size_t>(i)];
  return true;
}
bool ColuPt(void* ctx, int32_t i, Coord* out) {
  const PieceRun* r = static_cast<PieceRun*>(ctx);
  if (i < 0 || i >= 4) return false;
  *out = r->column[i];
  return true;
}
void AddPt(void* ctx, const Coord& v, bool endOfContour) {
  PieceRun* r = static_cast<PieceRun*>(ctx);
  r->contour.push_back(v);
  if (endOfContour && r->contour.size() < 3) r->contour.clear();
}
void EndPoly(void* ctx, int16_t) {
  PieceRun* r = static_cast<PieceRun*>(ctx);
  if (r->contour.size() >= 3) {
    WallGeomWork& w = WallGeom();
    w.pointBuf.assign(1, Coord{0.0, 0.0});
    w.pointBuf.insert(w.pointBuf.end(), r->contour.begin(), r->contour.end());
    ++r->emitted;
    FillBodyPiece(r->plain);
  }
  r->contour.clear();
}

Box BoxOf(const std::vector<Coord>& p) {
  Box b{1e25, 1e25, -1e25, -1e25};
  for (const Coord& c : p) {
    b.xMin = std::min(b.xMin, c.x);
    b.yMin = std::min(b.yMin, c.y);
    b.xMax = std::max(b.xMax, c.x);
    b.yMax = std::max(b.yMax, c.y);
  }
  return b;
}

// The piece's polygon with its face edges as arcs on a curved wall: p1 -> p2 along face A, p3 -> p4
// along face B.
std::vector<Coord> PiecePolygon(Coord p1, Coord p2, Coord p3, Coord p4, double t1, double t2, double t3, double t4) {
  const WallGeomWork& w = WallGeom();
  std::vector<Coord> poly;
  if (w.isStraight) return {p1, p2, p3, p4};
  ArcChordPoints(p1, w.arcAng * (t2 - t1), &poly);
  ArcChordPoints(p3, w.arcAng * (t4 - t3), &poly);
  return poly;
}

// Cuts the piece with the column; fills what is left, or the whole piece when they do not overlap.
void CutAndFill(PieceRun* run) {
  ResetPolyBoolean(kEps, 0.00001, 0.00001, 50);
  BoolPolyHdr a{1, static_cast<int32_t>(run->piece.size()), BoxOf(run->piece)};
  const std::vector<Coord> col(run->column, run->column + 4);
  BoolPolyHdr b{1, 4, BoxOf(col)};
  BoolCallbacks cb{run, PiecePt, ColuPt, AddPt, EndPoly};
  run->emitted = 0;
  const int16_t code = RunPolyDifference(a, b, cb, 0);
  ReleasePolyBoolean();
  // A piece that the column does not reach is filled whole; one wholly inside the column is left to
  // the column's own drawing.
  if (run->emitted == 0 && (code == kBoolApart || code == kBoolBadInput)) {
    WallGeomWork& w = WallGeom();
    w.pointBuf.assign(1, Coord{0.0, 0.0});
    w.pointBuf.insert(w.pointBuf.end(), run->piece.begin(), run->piece.end());
    FillBodyPiece(run->plain);
  }
}

// Whether the wall's end is free: only the wall in that junction list and no T-link.
bool FreeEnd(bool atBegin) {
  const WallGeomWork& w = WallGeom();
  const int16_t count = atBegin ? BegCount() : EndCount();
  const int32_t link = atBegin ? w.work.conWall1 : w.work.conWall2;
  return count <= 1 && link <= 0;
}

// The arc of a curved skin boundary from p to q about the wall's centre, outside the column.
void AddArcOutsideQuad(Coord p, double sweep, const Coord quad[4], int16_t pen) {
  std::vector<Coord> pts;
  ArcChordPoints(p, sweep, &pts);
  for (size_t i = 1; i < pts.size(); ++i) AddSegOutsideQuad(pts[i - 1], pts[i], quad, pen);
}

}  // namespace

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

void AddSegOutsideQuad(Coord a, Coord b, const Coord quad[4], int16_t pen) {
  double lo = 0.0, hi = 1.0;
  const bool inside = SegInQuad(a, b, quad, &lo, &hi);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  const double minT = len > 0.0 ? kEps / len : 1.0;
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
  conn.plain = plain ? 1 : 0;
  if (conn.otherInd < 1 || conn.otherInd > GetElemCount(kColuType, nullptr, false)) return;

  // The piece: the wall between the column's extent, or from the wall's end where it covers it.
  const bool atBeg = (conn.flags & kConnAtBegin) != 0, atEnd = (conn.flags & kConnAtEnd) != 0;
  const double x = std::min(conn.tMin, std::min(w.endParamA, w.endParamB));
  const double y = std::max(conn.tMax, std::max(w.begParamA, w.begParamB));
  const double t1 = atBeg ? w.begParamA : x, t4 = atBeg ? w.begParamB : x;
  const double t2 = atEnd ? w.endParamA : y, t3 = atEnd ? w.endParamB : y;
  const Coord P1 = FaceParamPoint(w.faceABeg, t1), P4 = FaceParamPoint(w.faceBBeg, t4);
  const Coord P2 = FaceParamPoint(w.faceABeg, t2), P3 = FaceParamPoint(w.faceBBeg, t3);
  Coord quad[4];
  for (int k = 0; k < 4; ++k) quad[k] = conn.coluEdges[k].beg;

  const SkinList& skins = w.skins;
  const bool begFree = atBeg && FreeEnd(true), endFree = atEnd && FreeEnd(false);
  PieceRun run;
  std::memcpy(run.column, quad, sizeof quad);
  if (skins.count <= 1) {
    run.plain = plain;
    run.piece = PiecePolygon(P1, P2, P3, P4, t1, t2, t3, t4);
    CutAndFill(&run);
    const int16_t pen = skins.count >= 1 ? skins.skins[0].contourPen : w.work.contourPen();
    if (begFree) AddSegOutsideQuad(P4, P1, quad, pen);
    if (endFree) AddSegOutsideQuad(P3, P2, quad, pen);
    return;
  }

  // Skin by skin across the piece.
  const WallFillState saved = w.fill;
  const double thick = w.work.thick;
  const Coord sideA{P4.x - P1.x, P4.y - P1.y}, sideB{P3.x - P2.x, P3.y - P2.y};
  Coord b = P1, e = P2;
  for (int16_t k = 0; k < skins.count; ++k) {
    const WallSkin& skin = skins.skins[k];
    const double f1 = k + 1 < skins.count && thick > 0.0 ? skin.endPos / thick : 1.0;
    const Coord e2{P2.x + sideB.x * f1, P2.y + sideB.y * f1};
    const Coord b2{P1.x + sideA.x * f1, P1.y + sideA.y * f1};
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
        const double sweep2 = CalcArcSweep(&w.arcCentre, &e2, &b2, w.arcAng >= 0.0);
        ArcChordPoints(b, sweep1, &run.piece);
        ArcChordPoints(e2, sweep2, &run.piece);
      }
      CutAndFill(&run);
      const bool prevLine = k > 0 && (skin.lineFlags & 1) != 0;
      const bool nextLine = k + 1 < skins.count && (skin.lineFlags & 2) != 0;
      if (w.isStraight) {
        if (prevLine) AddSegOutsideQuad(b, e, quad, skin.linePen);
        if (nextLine) AddSegOutsideQuad(b2, e2, quad, skin.linePen);
      } else {
        if (prevLine) AddArcOutsideQuad(b, CalcArcSweep(&w.arcCentre, &b, &e, w.arcAng < 0.0), quad, skin.linePen);
        if (nextLine) AddArcOutsideQuad(b2, CalcArcSweep(&w.arcCentre, &b2, &e2, w.arcAng < 0.0), quad, skin.linePen);
      }
      const int16_t endPen = skins.ownPens != 0 ? skin.contourPen : skins.skins[0].contourPen;
      if (begFree) AddSegOutsideQuad(b, b2, quad, endPen);
      if (endFree) AddSegOutsideQuad(e, e2, quad, endPen);
    }
    b = b2;
    e = e2;
  }
  w.fill.fillInd = saved.fillInd;
  w.fill.fillPen = saved.fillPen;
  w.fill.fillPenWidth = saved.fillPenWidth;
}
