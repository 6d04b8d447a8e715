/*
 * Draws one wall in plan from the shared work state that WallGeom returns: the two faces broken at
 * gaps, the filled body pieces between the gaps, and the jamb lines. DrwWallFaces drives it: it
 * builds the gap entries, picks a thin, plain or full drawing, and flushes the collected line
 * segments last. In the full drawing the entries are read in pairs, and each stretch of wall left
 * between two pairs becomes a piece with two sides. A piece is filled as one polygon or skin by
 * skin, through the shared point buffer. The work state must already hold the wall being drawn,
 * and entries and buffer points count from 1.
 */
#include "walls/wall_body.h"

#include <algorithm>
#include <cmath>

#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "plandraw/export_sinks.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/poly_fill.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_colu_pieces.h"
#include "walls/wall_gaps.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"
#include "walls/wall_skin_pieces.h"
#include "walls/wall_step_jambs.h"

namespace {

// One tolerance for two units: plan coordinates in Same, and face parameters in the gap, trim and
// overlap tests. Changing it shifts both.
constexpr double kEps = 0.0001;

WallGeomWork& W() { return WallGeom(); }

int16_t FirstContourPen() {
  const WallGeomWork& w = W();
  return w.skins.count >= 1 ? w.skins.skins[0].contourPen : w.work.contourPen();
}
int16_t LastContourPen() {
  const WallGeomWork& w = W();
  return w.skins.count >= 1 ? w.skins.skins[w.skins.count - 1].contourPen : w.work.contourPen();
}

bool Same(const Coord& a, const Coord& b) { return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps; }

// Slot 0 holds a placeholder so that real points start at index 1. FillBodyPiece and FillWallPoly
// rely on this when they take the size less one as the point count.
void PbReset() {
  std::vector<Coord>& pb = W().pointBuf;
  pb.clear();
  pb.push_back(Coord{0.0, 0.0});
}
// Adds p unless it repeats the last point added.
void PbAddNew(const Coord& p) {
  std::vector<Coord>& pb = W().pointBuf;
  // The size test keeps the placeholder out of the comparison; without it a first point at the
  // origin would be dropped as a repeat.
  if (pb.size() > 1 && Same(pb.back(), p)) return;
  pb.push_back(p);
}

// One side of a body piece: the wall's begin or end line, or the jamb of a gap entry.
struct PieceSide {
  // For a stepped jamb, 0 to 3 run from face A to face B through the step, while 4 and 5 are extra
  // corners that GapSide and AddJambSegs use for the straight line at the entry's t.
  Coord pts[6]{};
  int16_t n = 2;        // points of its line from face A to face B (2, or 4 for a stepped jamb)
  int32_t gap = 0;      // the gap entry; 0 for a wall end
  bool stepped = false;
  bool swapped = true;
  double plainT = 0.0;  // face A parameter of the line straight across the wall
  double paramA = 0.0;  // face parameters of pts[0] and pts[n - 1]
  double paramB = 0.0;
  Coord lineA{}, lineB{};  // the line straight across the wall (face A, face B)
};

PieceSide WallEndSide(const Coord& a, const Coord& b, double tA, double tB) {
  PieceSide s;
  s.pts[0] = s.lineA = a;
  s.pts[1] = s.lineB = b;
  s.paramA = s.plainT = tA;
  s.paramB = tB;
  return s;
}

// Whichever way the jamb steps, lineA to lineB is the line across the wall at g.t, so it agrees
// with plainT. With swapped set, that parameter belongs to pts[0] and pts[5]; otherwise it belongs
// to pts[4] and pts[3].
PieceSide GapSide(int32_t i) {
  const GapEntry& g = W().gapList[static_cast<size_t>(i)];
  PieceSide s;
  s.gap = i;
  JambPoints(i, &s.n, s.pts);
  s.stepped = s.n == 4;
  s.swapped = g.swapped != 0;
  s.plainT = g.t;
  if (!s.stepped) {
    s.paramA = s.paramB = g.t;
    s.lineA = s.pts[0];
    s.lineB = s.pts[1];
  } else if (s.swapped) {
    s.paramA = g.t;
    s.paramB = g.t2;
    s.lineA = s.pts[0];
    s.lineB = s.pts[5];
  } else {
    s.paramA = g.t2;
    s.paramB = g.t;
    s.lineA = s.pts[4];
    s.lineB = s.pts[3];
  }
  return s;
}

// The point of the side's straight line at fraction f of the thickness from face A.
Coord SideDepthPoint(const PieceSide& s, double f) {
  const WallGeomWork& w = W();
  Coord out;
  // A jamb in an arc wall is measured by depth from face A. A wall end is interpolated instead,
  // because its two corners may have different face parameters and its line then does not run
  // straight across.
  if (s.gap > 0 && !w.isStraight) {
    ArcFacePoint(&s.lineA, true, &out, f * w.work.thick);
  } else {
    LerpCoord(&s.lineA, &s.lineB, f, &out);
  }
  return out;
}

void AddSideEdges(const PieceSide& s, int from, int to, int16_t pen) {
  for (int k = from; k < to; ++k) AddLineSeg(&s.pts[k], &s.pts[k + 1], pen);
}

// The jamb lines of the two sides of a piece, with the first skin's contour pen.
void AddJambSegs(const PieceSide& left, const PieceSide& right, bool notEmpty) {
  const int16_t pen = FirstContourPen();
  const WallGeomWork& w = W();
  const PieceSide* sides[2] = {&left, &right};
  for (int k = 0; k < 2; ++k) {
    const PieceSide& s = *sides[k];
    const PieceSide& other = *sides[1 - k];
    if (s.gap < 1) continue;
    const GapEntry& g = w.gapList[static_cast<size_t>(s.gap)];
    if (g.jambPen == 0 || g.noJamb != 0) continue;
    if (notEmpty) {
      AddSideEdges(s, 0, s.n - 1, pen);
      continue;
    }
    // Two openings touch: the edge on the shared face is left out.
    if (s.swapped) AddSideEdges(s, 1, s.n - 1, pen);
    else AddSideEdges(s, 0, s.n - 2, pen);
    // The step's nose is closed along the straight line at g.t, unless the other side is stepped
    // the same way. For a swapped jamb that is the part from the step depth to face B, otherwise
    // the part from face A to the step depth.
    if (s.stepped && (!other.stepped || other.swapped != s.swapped)) {
      if (s.swapped) AddLineSeg(&s.pts[1], &s.pts[5], pen);
      else AddLineSeg(&s.pts[4], &s.pts[2], pen);
    }
  }
}

bool IsColumnSide(const PieceSide& s) {
  return s.gap >= 1 && W().gapList[static_cast<size_t>(s.gap)].kind == 0 &&
         W().gapList[static_cast<size_t>(s.gap)].connInd > 0;
}

// The one-skin polygon of a piece into the point buffer.
void OneSkinPolygon(const PieceSide& left, const PieceSide& right) {
  const WallGeomWork& w = W();
  PbReset();
  if (w.isStraight) {
    for (int k = left.n - 1; k >= 0; --k) PbAddNew(left.pts[k]);
    for (int k = 0; k < right.n; ++k) PbAddNew(right.pts[k]);
    std::vector<Coord>& pb = W().pointBuf;
    if (pb.size() == 5 && Same(pb[1], pb[3])) pb.pop_back();
    return;
  }
  // When the face B ends coincide the buffer stays empty, and FillBodyPiece then draws nothing.
  if (Same(left.pts[left.n - 1], right.pts[right.n - 1])) return;
  if (left.stepped) {
    for (int k = 3; k >= 1; --k) PbAddNew(left.pts[k]);
  }
  std::vector<Coord> arc;
  // The sweep is the wall's sweep times the parameter difference: with arcAng 1.2 and parameters
  // 0.25 and 0.75 the arc turns 0.6. Face B below uses its own parameters and the opposite sign,
  // to come back.
  ArcChordPoints(left.pts[0], w.arcAng * (right.paramA - left.paramA), &arc);
  for (const Coord& c : arc) PbAddNew(c);
  if (right.stepped) {
    for (int k = 0; k <= 2; ++k) PbAddNew(right.pts[k]);
  }
  arc.clear();
  ArcChordPoints(right.pts[right.n - 1], -w.arcAng * (right.paramB - left.paramB), &arc);
  for (const Coord& c : arc) PbAddNew(c);
  std::vector<Coord>& pb = W().pointBuf;
  if (pb.size() > 2 && Same(pb.back(), pb[1])) pb.pop_back();
}

void DrawPiece(const PieceSide& left, const PieceSide& right, bool empty, bool plain) {
  const WallGeomWork& w = W();
  const SkinList& skins = w.skins;
  // Without output a one-skin piece with a stepped side goes the composite way (its nose apart).
  const bool oneSkin = skins.count <= 1 && !(gDrawTarget() == kTargetNone && (left.stepped || right.stepped));
  if (oneSkin) {
    if (!empty) {
      OneSkinPolygon(left, right);
      FillBodyPiece(plain);
    }
    AddJambSegs(left, right, !empty);
    return;
  }
  int16_t mode = 0;
  if (empty) mode = !right.stepped || left.swapped != right.swapped ? 2 : 1;
  if (left.stepped) DrwStepJamb(left.gap, left.pts, mode, 1);
  if (!empty) {
    const double thick = w.work.thick;
    for (int16_t k = 0; k < skins.count; ++k) {
      // Skin limits as fractions of the thickness: skins ending at 10 and 30 in a wall 30 thick
      // give 0 to 0.333 and 0.333 to 1. The last skin is set to 1 whatever its endPos, so the
      // piece reaches face B.
      const double fNear = k > 0 && thick > 0.0 ? skins.skins[k - 1].endPos / thick : 0.0;
      const double fFar = k + 1 < skins.count && thick > 0.0 ? skins.skins[k].endPos / thick : 1.0;
      // The order matters to BuildPiecePoly: points 0 to 1 follow the near edge forwards and 2 to
      // 3 follow the far edge back.
      Coord piece[4] = {SideDepthPoint(left, fNear), SideDepthPoint(right, fNear), SideDepthPoint(right, fFar),
                        SideDepthPoint(left, fFar)};
      if (!w.isStraight) FixArcPieceRadii(piece, fNear, fFar);
      int32_t count = 1;
      const int32_t n = BuildPiecePoly(piece, &count, false);
      if (n > 1) FillSkinPiece(k, count, n, left.plainT, right.plainT);
      // With own pens each skin draws its share of a plain jamb in its own pen; otherwise
      // AddJambSegs draws the whole jamb after the loop. Doing both would draw the jamb twice.
      if (skins.ownPens == 0) continue;
      const PieceSide* sides[2] = {&left, &right};
      for (const PieceSide* s : sides) {
        if (s->gap < 1 || s->stepped) continue;
        const GapEntry& g = w.gapList[static_cast<size_t>(s->gap)];
        if (g.jambPen == 0 || g.noJamb != 0) continue;
        const Coord a = SideDepthPoint(*s, fNear), b = SideDepthPoint(*s, fFar);
        AddLineSeg(&a, &b, skins.skins[k].contourPen);
      }
    }
  }
  if (right.stepped) DrwStepJamb(right.gap, right.pts, mode, 0);
  if (skins.ownPens == 0) AddJambSegs(left, right, !empty);
}

// Corners c[1] and c[4] are the begin on faces A and B, c[2] and c[3] the end. Slot 0 is not read.
void DrawBodyPieces(const Coord* c) {
  WallGeomWork& w = W();
  const SkinList& skins = w.skins;
  WallFillState& f = w.fill;
  f = WallFillState{};
  if (skins.count >= 1) {
    f.fillInd = skins.skins[0].fillInd;
    f.fillPen = skins.skins[0].fillPen;
  }
  f.fillPenWidth = GetPenPixWidth(f.fillPen);
  const bool plain = skins.count == 1 && (skins.skins[0].skinFlags & 1) == 0;
  f.hatchAngle = CalcHatchAngle(plain, w.work.dirX, w.work.dirY);
  f.hasOrigin = !plain;
  f.hatchOrigin = w.begPt;

  const int32_t n = GapCount();
  // Odd entries begin a gap and even ones end it, so a piece runs from entry i to entry i + 1.
  // With four entries the pieces are wall begin to 1, 2 to 3, and 4 to wall end.
  for (int32_t i = 0; i <= n; i += 2) {
    PieceSide left, right;
    if (i == 0) {
      left = WallEndSide(c[1], c[4], w.begParamA, w.begParamB);
    } else {
      DrwColumnPiece(i - 1, i, plain);
      // TrimGapsToWall sets noJamb where a gap runs past the wall's end, so no wall is left on
      // that side. The column piece of the pair is handled before this test and is not lost.
      if (w.gapList[static_cast<size_t>(i)].noJamb != 0) continue;
      left = GapSide(i);
    }
    bool empty = false;
    if (i + 1 > n) {
      right = WallEndSide(c[2], c[3], w.endParamA, w.endParamB);
    } else {
      const GapEntry& g = w.gapList[static_cast<size_t>(i) + 1];
      if (g.noJamb != 0) continue;
      right = GapSide(i + 1);
      if (i > 0) {
        const GapEntry& l = w.gapList[static_cast<size_t>(i)];
        empty = std::fabs(l.t - g.t) < kEps && std::fabs(l.winVal - g.winVal) < kEps;
      }
    }
    // Two touching openings with plain jambs leave nothing to draw, but a stepped jamb still has
    // its nose, so such a piece goes on to DrawPiece.
    if (empty && !left.stepped && !right.stepped) continue;
    // Overlapping openings: the end of one lies beyond the begin of the next; nothing of the wall
    // lies between them.
    if (right.plainT < left.plainT - kEps) continue;
    // If a column's side line crosses the other side's line, the four corners would form a polygon
    // that crosses itself, so the piece is left out.
    if (IsColumnSide(left) || IsColumnSide(right)) {
      const LineSeg a{left.lineA, left.lineB}, b{right.lineA, right.lineB};
      Coord x;
      if (SegSegIntersTol(&a, &b, &x, kEps)) continue;
    }
    DrawPiece(left, right, empty, plain);
  }
}

// The face gap lists from the gap entries and the columns' face crossings.
void FillFaceLists() {
  WallGeomWork& w = W();
  const int32_t n = GapCount();
  for (int32_t i = 1; i <= n; ++i) {
    const GapEntry& g = w.gapList[static_cast<size_t>(i)];
    if (g.kind != 1 && g.kind != 2) continue;
    // Each entry gives one parameter per face, chosen as in JambPoints: face A takes t when
    // swapped is set and t2 otherwise, and face B the other one. Begin and end entries thus form
    // pairs in both lists.
    w.gapAList.push_back(g.swapped != 0 ? g.t : g.t2);
    w.gapBList.push_back(g.swapped != 0 ? g.t2 : g.t);
  }
  for (int32_t i = 1; i <= w.coluConnCount; ++i) {
    ColuConn conn;
    if (!GetColuConn(i, &conn)) continue;
    const bool whole = (conn.flags & kConnAtBegin) != 0 && (conn.flags & kConnAtEnd) != 0;
    auto face = [&](bool faceB) {
      const uint8_t count = faceB ? conn.crossBCount : conn.crossACount;
      const double* cross = faceB ? conn.crossB : conn.crossA;
      const double beg = faceB ? w.begParamB : w.begParamA;
      const double end = faceB ? w.endParamB : w.endParamA;
      std::vector<double>& list = faceB ? w.gapBList : w.gapAList;
      if (count >= 2) {
        list.push_back(cross[0]);
        list.push_back(cross[1]);
      } else if (count == 1) {
        // A single crossing leaves one gap limit open, and the wall end on the column's side
        // supplies it. The limit is set kEps beyond the face so that no sliver of line remains
        // there.
        if ((conn.flags & kConnAtBegin) != 0 && (conn.flags & kConnAtEnd) == 0) {
          list.push_back(beg - kEps);
          list.push_back(cross[0]);
        } else if ((conn.flags & kConnAtEnd) != 0 && (conn.flags & kConnAtBegin) == 0) {
          list.push_back(cross[0]);
          list.push_back(end + kEps);
        } else {
          // Both ends or neither: the side of the crossing that the column's extent lies on.
          const double mid = (conn.tMin + conn.tMax) / 2.0;
          // With the crossing at 0.4 and a column extent from 0.1 to 0.3, mid is 0.2, so the gap
          // runs from the face's begin to 0.4. A mid of 0.6 would give 0.4 to the face's end.
          list.push_back(mid < cross[0] ? beg - kEps : cross[0]);
          list.push_back(mid < cross[0] ? cross[0] : end + kEps);
        }
      } else if (whole && (conn.flags & kConnCoreCut) == 0) {
        list.push_back(conn.tMin);
        list.push_back(conn.tMax);
      }
    };
    face(false);
    face(true);
  }
}

}  // namespace

bool WallNoFillMode() { return GetFillDisplayOptions().cutFillMode == 1; }

Coord DepthPoint(Coord p, double d) {
  const WallGeomWork& w = W();
  Coord out;
  if (w.isStraight) {
    Coord u;
    UnitVect(&u, w.refDir.x, w.refDir.y);
    // The offset is along the left normal of refDir: for direction (1, 0) and d 10 the point moves
    // by (0, 10). A negative d moves it to the other side.
    out = Coord{p.x - u.y * d, p.y + u.x * d};
  } else {
    ArcFacePoint(&p, true, &out, d);
  }
  return out;
}

void JambPoints(int32_t gapInd, int16_t* count, Coord out[6]) {
  const WallGeomWork& w = W();
  const GapEntry& g = w.gapList[static_cast<size_t>(gapInd)];
  const double thick = w.work.thick;
  if (g.twoParams == 0) {
    out[0] = FaceParamPoint(w.faceABeg, g.t);
    out[1] = DepthPoint(out[0], thick);
    // The unused slots repeat the two jamb points, so all six are set even when count is 2.
    for (int k = 2; k < 6; ++k) out[k] = out[k % 2];
    *count = 2;
    return;
  }
  const double first = g.swapped != 0 ? g.t : g.t2;
  const double second = g.swapped != 0 ? g.t2 : g.t;
  // The step depth is measured from face A. With thickness 30 and reveal 10 the step lies at 20
  // when swapped is set and at 10 otherwise.
  const double d = g.swapped != 0 ? thick - g.reveal : g.reveal;
  out[0] = FaceParamPoint(w.faceABeg, first);
  out[1] = DepthPoint(out[0], d);
  const Coord aSecond = FaceParamPoint(w.faceABeg, second);
  out[2] = DepthPoint(aSecond, d);
  out[3] = DepthPoint(aSecond, thick);
  out[4] = aSecond;
  out[5] = g.swapped != 0 ? DepthPoint(out[0], thick) : out[3];
  *count = 4;
}

void TrimGapsToWall(double begA, double endA, double begB, double endB) {
  WallGeomWork& w = W();
  // The two faces may begin and end at different parameters, so the wider extent counts; a gap is
  // dropped only when it lies outside both faces.
  const double lo = std::min(begA, begB), hi = std::max(endA, endB);
  const int32_t n = GapCount();
  std::vector<GapEntry> kept{GapEntry{}};
  bool begCovered = false, endCovered = false;
  for (int32_t i = 1; i + 1 <= n; i += 2) {
    GapEntry b = w.gapList[static_cast<size_t>(i)];
    GapEntry e = w.gapList[static_cast<size_t>(i) + 1];
    const double bLo = std::min(b.t, b.t2), eHi = std::max(e.t, e.t2);
    if (eHi < lo - kEps || bLo > hi + kEps) continue;  // wholly beyond the wall
    // With a wall from 0 to 1, a gap from -0.1 to 0.2 keeps its end jamb but loses the begin one,
    // and the wall's begin lines are hidden below because the gap swallows them.
    if (bLo < lo - kEps) {
      b.noJamb = 1;
      begCovered = true;
    }
    if (eHi > hi + kEps) {
      e.noJamb = 1;
      endCovered = true;
    }
    kept.push_back(b);
    kept.push_back(e);
  }
  w.gapList = kept.size() > 1 ? kept : std::vector<GapEntry>{};
  if (begCovered && w.begLinesFirst >= 0) ClearSegPens(w.begLinesFirst, w.begLinesLast);
  if (endCovered && w.endLinesFirst >= 0) ClearSegPens(w.endLinesFirst, w.endLinesLast);
}

double CalcHatchAngle(bool none, double dx, double dy) {
  if (none) return 0.0;
  // atan covers only a half turn, so pi is added for a direction to the left: dx -1 and dy 1 give
  // -45 + 180 = 135 degrees. Near-vertical directions are handled apart to avoid dividing by
  // almost zero.
  if (std::fabs(dx) >= kEps) return std::atan(dy / dx) + (dx < -kEps ? kPi : 0.0);
  return dy < 0.0 ? 3.0 * kPi / 2.0 : kPi / 2.0;
}

// Returns the index one past the last point, and countOut gets the index where the far edge
// starts. A straight piece gives 5 and 3: near edge in slots 1 and 2, far edge in 3 and 4.
int32_t BuildPiecePoly(const Coord piece[4], int32_t* countOut, bool fullTurn) {
  WallGeomWork& w = W();
  PbReset();
  std::vector<Coord>& pb = w.pointBuf;
  if (w.isStraight) {
    for (int k = 0; k < 4; ++k) pb.push_back(piece[k]);
    *countOut = 3;
    return 5;
  }
  const bool cw = w.arcAng < 0.0;
  const double s1 = CalcArcSweep(&w.arcCentre, &piece[0], &piece[1], cw);
  const double s2 = CalcArcSweep(&w.arcCentre, &piece[2], &piece[3], !cw);
  const double limit = fullTurn ? kTwoPi : std::fabs(w.arcAng) + kEps;
  const double a1 = std::fabs(s1), a2 = std::fabs(s2);
  // Refuses sweeps that are almost nil, longer than the wall's own (or a full turn when fullTurn
  // is set), or more than 45 degrees apart. The result 1 tells DrawPiece to skip the fill.
  if (!(a1 > kEps && a2 > kEps && a1 <= limit && a2 <= limit && std::fabs(a1 - a2) <= 0.785398163397448279)) {
    *countOut = 1;
    return 1;
  }
  std::vector<Coord> arc;
  ArcChordPoints(piece[0], s1, &arc);
  pb.insert(pb.end(), arc.begin(), arc.end());
  *countOut = static_cast<int32_t>(pb.size());
  arc.clear();
  ArcChordPoints(piece[2], s2, &arc);
  pb.insert(pb.end(), arc.begin(), arc.end());
  return static_cast<int32_t>(pb.size());
}

// Moves each corner along its radius, keeping its angle, so both ends of an edge share one radius
// and can be joined by an arc. With face radii 100 and 130 and fractions 0 and 0.5 the radii
// become 100, 100, 115, 115.
void FixArcPieceRadii(Coord piece[4], double fNear, double fFar) {
  const WallGeomWork& w = W();
  const double rA = DistCoord(&w.faceABeg, &w.arcCentre), rB = DistCoord(&w.faceBBeg, &w.arcCentre);
  const double radii[4] = {rA + (rB - rA) * fNear, rA + (rB - rA) * fNear, rA + (rB - rA) * fFar,
                           rA + (rB - rA) * fFar};
  for (int k = 0; k < 4; ++k) {
    Coord u;
    UnitVect(&u, piece[k].x - w.arcCentre.x, piece[k].y - w.arcCentre.y);
    piece[k] = Coord{w.arcCentre.x + u.x * radii[k], w.arcCentre.y + u.y * radii[k]};
  }
}

void FillWallPoly(const Coord* pts, int32_t m, bool turned, double extraAngle) {
  WallGeomWork& w = W();
  if (m < 3) return;
  WallFillState& f = w.fill;
  int16_t pen = f.fillPen;
  // In a plot pass an inactive pen is replaced by pen 124, and nothing is drawn if that one is
  // inactive too.
  if (gPlotPass() != 0 && !GetPlotSinks().activePen(pen, 0.0)) {
    if (!GetPlotSinks().activePen(124, 0.0)) return;
    pen = 124;
  }
  // Copies the placeholder with the m points, then repeats the first point to close the contour.
  // For m = 4 the array has six slots and the contour ends at index 5.
  std::vector<Coord> poly(pts, pts + m + 1);
  poly.push_back(pts[1]);
  FillDesc desc{};
  desc.fillPen = static_cast<uint8_t>(std::clamp<int16_t>(pen, 0, 255));
  desc.fillInd = f.fillInd;
  desc.nPoints = m + 1;
  desc.nContours = 1;
  const int32_t ends[2] = {0, m + 1};
  PolyFillArgs args;
  args.elemIndex = w.wallInd;
  args.kind = kFillKindWall;
  args.constrFill = true;
  args.noOrientLine = true;
  args.fillWidth = f.fillPenWidth;
  args.contourWidth = f.fillPenWidth;
  if (turned) {
    args.hatchAngle = f.hatchAngle + extraAngle;
    if (f.hasOrigin) args.hatchOrigin = &f.hatchOrigin;
  }
  ++f.fillCounter;
  DrwPolyFill(desc, poly.data(), ends, nullptr, args);
}

void FillBodyPiece(bool plain) {
  WallGeomWork& w = W();
  const int32_t m = static_cast<int32_t>(w.pointBuf.size()) - 1;
  if (m < 3) return;
  // Counted before the display mode is tested, so the count includes pieces whose fill is
  // suppressed.
  ++w.fill.filledPieces;
  if (WallNoFillMode()) return;
  FillWallPoly(w.pointBuf.data(), m, !plain, 0.0);
}

void DrwWallFaces(int32_t wallInd, const Coord* corners) {
  WallGeomWork& w = W();
  // The work state holds one wall at a time; a call for another wall would draw with the wrong
  // geometry, so it does nothing.
  if (w.wallInd != wallInd || corners == nullptr) return;
  w.gapList.clear();
  BuildGapList(wallInd);
  const int16_t firstPen = FirstContourPen(), lastPen = LastContourPen();

  if (w.pixThick <= 2) {
    SortGapPairs();
    DrwThinFace(1, firstPen, w.faceABeg, w.begParamA, w.endParamA, 0.0);
    DrwThinFace(1, lastPen, w.faceBBeg, w.begParamA, w.endParamA, 0.0);
  } else if (w.plainMode) {
    SortGapPairs();
    DrwThinFace(12, firstPen, w.faceABeg, w.begParamA, w.endParamA, 0.0);
    DrwThinFace(34, lastPen, w.faceBBeg, w.begParamA, w.endParamA, 0.0);
  } else {
    // The face lists are taken before TrimGapsToWall drops or changes entries, and the sort comes
    // before trimming and DrawBodyPieces, which both walk the entries pair by pair.
    FillFaceLists();
    SortGapPairs();
    DrawFaceSegs(w.faceABeg, &w.gapAList, w.begParamA, w.endParamA, firstPen);
    DrawFaceSegs(w.faceBBeg, &w.gapBList, w.begParamB, w.endParamB, lastPen);
    Coord c[5];
    for (int k = 0; k < 5; ++k) c[k] = corners[k];
    if (GapCount() > 0) TrimGapsToWall(w.begParamA, w.endParamA, w.begParamB, w.endParamB);
    DrawBodyPieces(c);
  }
  if (gDrawTarget() == kTargetExport && GetDxfSinks().dxfElemBracket() != 0) GetDxfSinks().begExpElem(false, true);
  // The collected lines are drawn after the body fills, so the fills do not cover them.
  DrwSegList(wallInd, 2, 8);
  if (w.plainMode) {
    // The list has just been drawn; without clearing it, the next DrwSegList would draw the same
    // lines again along with the one added here.
    w.segList.clear();
    const bool sideB = w.work.skinOrder == 0 || w.work.skinOrder == 2;
    DrwThinFace(sideB ? 34 : 12, sideB ? lastPen : firstPen, w.begPt, w.begParamA, w.endParamA, 0.0);
    DrwSegList(wallInd, 3, 8);
  }
}
