/*
 * Fits new segments to existing Wall2s and carries data between a Wall2's base outline, its
 * reference line and the shared coordinate buffer. CutSegAtWall2s walks the records, tests each
 * end against box and outline, and lets CrossRefLine find the point to move to. The two outline
 * functions read through ReadWall2Poly and give up without changing anything when that fails.
 * Start-up and quit are passed on to the span buffers.
 */
#include "walls/wall2_services.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/intersections.h"
#include "geom/wall_geometry.h"
#include "tools/point_in_poly.h"
#include "walls/wall2_links.h"
#include "walls/wall2_outline.h"
#include "walls/wall2_spans.h"
#include "database/table_reads.h"

namespace {

bool InBox(Coord p, const Box3D& b, double d) {
  return p.x >= b.xMin - d && p.x <= b.xMax + d && p.y >= b.yMin - d && p.y <= b.yMax + d;
}

double Dist2(Coord a, Coord b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// The arc of w's reference line as an edge taken counter-clockwise; false when it has no centre.
bool RefArc(const Wall2& w, ElemEdge* edge) {
  *edge = ElemEdge{};
  if (!CalcArcCenter(&w.begC, &w.endC, w.arcAngle, &edge->centre)) return false;
  // A negative sweep runs clockwise, so the ends are swapped to describe the same arc
  // counter-clockwise for IsCoordOnArc.
  edge->begPt = w.arcAngle > 0.0 ? w.begC : w.endC;
  edge->endPt = w.arcAngle > 0.0 ? w.endC : w.begC;
  edge->radius = std::sqrt(Dist2(edge->begPt, edge->centre));
  return true;
}

// The crossing of the new segment p1-p2 (sweep ang) with w's reference line or arc that lies
// nearest to e; false when there is none.
bool CrossRefLine(const Wall2& w, Coord p1, Coord p2, double ang, Coord e, Coord* out) {
  const bool newCurved = std::fabs(ang) >= kWall2Eps;
  const bool wCurved = std::fabs(w.arcAngle) >= kWall2Eps;
  Circle newCircle{};
  if (newCurved) {
    if (!CalcArcCenter(&p1, &p2, ang, &newCircle.centre)) return false;
    newCircle.radius = std::sqrt(Dist2(p1, newCircle.centre));
  }
  const LineSeg newLine{p1, p2};
  const LineSeg wSeg{w.begC, w.endC};
  Coord cand[2];
  bool valid[2] = {false, false};
  if (wCurved) {
    ElemEdge arc;
    if (!RefArc(w, &arc)) return false;
    const Circle wCircle{arc.centre, arc.radius};
    LineSeg two{};
    const bool found = newCurved ? CircleCircleInters(&wCircle, &newCircle, &two) : LineCircleInters(&wCircle, &newLine, &two);
    if (!found) return false;
    cand[0] = two.beg;
    cand[1] = two.end;
    // The full circle of w was intersected, so a crossing counts only when it lies on w's arc
    // itself.
    for (int k = 0; k < 2; ++k) valid[k] = IsCoordOnArc(&arc, &cand[k]);
  } else if (newCurved) {
    LineSeg two{};
    const int bits = SegCircleInters(&newCircle, &wSeg, &two);
    cand[0] = two.beg;
    cand[1] = two.end;
    valid[0] = (bits & 1) != 0;
    valid[1] = (bits & 2) != 0;
  } else {
    Coord x;
    if (!LineLineInters(&newLine, &wSeg, &x)) return false;
    constexpr double kSlack = 1e-6;
    // Only w's own extent limits the crossing; the new segment may be met beyond its ends. The
    // slack matters for a horizontal or vertical w, whose range in one direction has no width.
    if (x.x < std::fmin(w.begC.x, w.endC.x) - kSlack || x.x > std::fmax(w.begC.x, w.endC.x) + kSlack ||
        x.y < std::fmin(w.begC.y, w.endC.y) - kSlack || x.y > std::fmax(w.begC.y, w.endC.y) + kSlack) {
      return false;
    }
    cand[0] = x;
    valid[0] = true;
  }
  if (!valid[0] && !valid[1]) return false;
  if (valid[0] && valid[1]) {
    *out = Dist2(cand[0], e) <= Dist2(cand[1], e) ? cand[0] : cand[1];
  } else {
    *out = valid[0] ? cand[0] : cand[1];
  }
  return true;
}

}  // namespace

void CutSegAtWall2s(Coord* p1, Coord* p2, double* arcAng, int32_t skipInd) {
  if (p1 == nullptr || p2 == nullptr || arcAng == nullptr) return;
  Coord a = *p1, b = *p2;
  double ang = *arcAng;
  bool movedA = false, movedB = false;
  const int16_t story = GetCurStory();
  const int32_t count = CountOf(kWall2Type);
  // Records are taken in index order, so where several Wall2s could move an end, the first that
  // gives a crossing decides.
  for (int32_t i = 1; i <= count && !(movedA && movedB); ++i) {
    if (i == skipInd) continue;
    Wall2 w;
    std::memcpy(&w, GetWall2Rec(i), sizeof w);
    if (w.head.state <= 0 || !IsWall2OnStory(i, story)) continue;
    for (int end = 0; end < 2; ++end) {
      bool& moved = end == 0 ? movedA : movedB;
      Coord& e = end == 0 ? a : b;
      // The box test comes first because it is cheaper than the polygon test that follows.
      if (moved || !InBox(e, w.box3D, kWall2Eps)) continue;
      if (PtInPolyRef(&w.baseOutline, e, nullptr) == kPtOutside) continue;
      Coord x;
      if (!CrossRefLine(w, a, b, ang, e, &x)) continue;
      if (std::fabs(ang) >= kWall2Eps) {
        // The sweep between the new ends, about the old centre, in the old turning direction.
        Coord centre;
        // This must run before e is overwritten, since the centre comes from the old ends and the
        // old sweep. A quarter turn whose end moves to its middle gets half the sweep, pi/4 in
        // place of pi/2.
        if (CalcArcCenter(&a, &b, ang, &centre)) {
          const Coord na = end == 0 ? x : a, nb = end == 0 ? b : x;
          ang = CalcArcSweep(&centre, &na, &nb, ang < 0.0);
        }
      }
      // The moved end and new sweep apply at once, so the other end and later Wall2s are tested
      // against the adjusted segment.
      e = x;
      moved = true;
    }
  }
  if (!movedA && !movedB) return;
  // Both ends can land on the same point; the caller's segment then stays as it was.
  if (std::fabs(b.x - a.x) <= kWall2Eps && std::fabs(b.y - a.y) <= kWall2Eps) return;
  *p1 = a;
  *p2 = b;
  *arcAng = ang;
}

void SetWall2RefFromOutline(Wall2* rec) {
  if (rec == nullptr) return;
  Wall2Poly poly;
  if (!ReadWall2Poly(rec->baseOutline, &poly)) return;
  const int32_t n = poly.n();
  const int32_t r = rec->refFaceVertex;
  // Only the passed record changes; storing it is left to the caller. With n = 5 and refFaceVertex
  // 4 the line runs from point 4 to point 1.
  if (r < 1 || r >= n) return;
  rec->begC = poly.pts[static_cast<size_t>(r)];
  rec->endC = poly.pts[static_cast<size_t>(NextOutlineVertex(r, n))];
  rec->arcAngle = poly.EdgeSweep(r);
}

void Wall2OutlineToCoordBuf(int32_t wall2Ind) {
  if (wall2Ind < 1 || wall2Ind > CountOf(kWall2Type)) return;
  Wall2 w;
  std::memcpy(&w, GetWall2Rec(wall2Ind), sizeof w);
  Wall2Poly poly;
  if (!ReadWall2Poly(w.baseOutline, &poly)) return;
  const int32_t n = poly.n();
  // When neither condition holds, the edges are taken as straight without looking up their sweeps.
  const bool tessellate = w.outlineKind >= 2 || std::fabs(w.arcAngle) >= kWall2Eps;
  std::vector<Coord> pts{poly.pts[1]};
  for (int32_t i = 1; i < n; ++i) {
    const Coord to = poly.pts[static_cast<size_t>(i) + 1];
    if (!tessellate) {
      pts.push_back(to);
    } else if (!AppendWall2Arc(&pts, poly.pts[static_cast<size_t>(i)], to, poly.EdgeSweep(i))) {
      return;
    }
  }
  // The loop runs on to point n, which repeats point 1: a square with n = 5 gathers five points
  // and keeps four.
  pts.pop_back();  // the closing point
  if (pts.size() < 3) return;
  if (!SetCoordBufSize(static_cast<int32_t>(pts.size()))) return;
  PutCoordBuf(static_cast<int32_t>(pts.size()), pts.data());
}

int16_t Wall2ChangeHook() { return 0; }

bool InitWall2Work() { return AllocWall2Spans(); }
void FreeWall2Work() { DisposeWall2Spans(); }
