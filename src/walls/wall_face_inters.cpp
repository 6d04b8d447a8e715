/*
 * Cuts the lines and circles of two wall faces with each other and turns one crossing into a
 * fraction along each face. IntersectWallFaces sorts the pair by which faces are curved. A circle
 * yields two candidates, PickCircleInters settles on one, and SegParam or ArcParam measures it.
 * FaceArc and EntryFaceArc prepare the circle pointers that select the curved cases, so they come
 * before the crossing calls. TWallOnFaceA stands apart and decides which face a resting wall lies
 * against. No state is kept between calls.
 */
#include "walls/wall_face_inters.h"

#include <cmath>

#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"

namespace {

constexpr double kFaceTol = 0.0001;

// Whether pt lies on the arc of the circle between the face's corners, in the face's turning sense.
bool OnFaceArc(const Circle* arc, const LineSeg* face, bool cw, const Coord* pt) {
  // The radius loses its sign because the turning sense travels separately in cw; the opposite
  // sense would select the other part of the same circle.
  ElemEdge edge{};
  edge.centre = arc->centre;
  edge.radius = std::fabs(arc->radius);
  edge.begPt = face->beg;
  edge.endPt = face->end;
  edge.clockwise = cw ? 1 : 0;
  return IsCoordOnArc(&edge, pt);
}

}  // namespace

// Works from distances alone, so the sign is recovered from the far end: on a face from 0 to 10, a
// point at -2 is 12 from the end, more than the length, and gives -0.2, while a point at 12 gives
// 1.2. pt is taken to lie on the line.
double SegParam(const LineSeg* seg, const Coord* pt, bool anySide) {
  const double len = DistCoord(&seg->beg, &seg->end);
  // A face this short has no usable direction and gets 0; the negated test also catches a length
  // that is not a number.
  if (!(len > LenEps)) return 0.0;
  const double dB = DistCoord(pt, &seg->beg);
  const double dE = DistCoord(pt, &seg->end);
  double t = dB / len;
  if (dE > len && (anySide || dE > dB)) t = -t;
  return t;
}

double ArcParam(bool cw, const LineSeg* seg, const Circle* arc, const Coord* pt) {
  double b = CalcAng(&arc->centre, &seg->beg);
  const double e = CalcAng(&arc->centre, &seg->end);
  double x = CalcAng(&arc->centre, pt);
  // The begin and the point are brought to the side from which the arc arrives at its end, so a
  // face across the zero direction still works. Counter-clockwise from 350 to 10 degrees, b
  // becomes -10 and the span 20; a point at 0 leaves a rest of 10 and yields 0.5.
  if (!cw) {
    if (e < b) b -= kTwoPi;
    if (e < x) x -= kTwoPi;
  } else {
    if (e > b) b += kTwoPi;
    if (e > x) x += kTwoPi;
  }
  double span = std::fabs(e - b);
  double rest = std::fabs(e - x);
  // Begin and end in the same direction leave no span to divide by; equal values make the result
  // 0.
  if (span < 0.0001) span = rest = kTwoPi;
  return (span - rest) / span;
}

Coord PickCircleInters(const LineSeg* seg1, const LineSeg* seg2, Coord* out, const Coord cand[2],
                       const Circle* arc1, const Circle* arc2, bool cw1, bool cw2, int16_t pick) {
  auto score = [&](const Coord& c) {
    const double d1 = DistCoord(&c, &seg1->beg), d2 = DistCoord(&c, &seg2->beg);
    if (pick == 1) return d1;
    if (pick == 2) return d2;
    return d1 < d2 ? d1 : d2;
  };
  const double s0 = score(cand[0]), s1 = score(cand[1]);
  // A clear difference in distance decides at once, without asking whether the winner lies on an
  // arc, so the parameter may fall outside the face.
  if (std::fabs(s0 - s1) >= 0.0001) {
    *out = s0 < s1 ? cand[0] : cand[1];
    return *out;
  }
  // Equally near: the arcs decide, each with its own face's corners.
  auto onArcs = [&](const Coord& c, bool needBoth) {
    // all starts true and any starts false, so an absent arc influences neither.
    bool any = false, all = true;
    if (arc1 != nullptr) {
      const bool on = OnFaceArc(arc1, seg1, cw1, &c);
      any = any || on;
      all = all && on;
    }
    if (arc2 != nullptr) {
      const bool on = OnFaceArc(arc2, seg2, cw2, &c);
      any = any || on;
      all = all && on;
    }
    return needBoth ? all : any;
  };
  // With two arcs a candidate on both wins, cand[0] being asked first. If neither is on both, the
  // first arc alone decides, with cand[0] as the fallback.
  if (arc1 != nullptr && arc2 != nullptr) {
    if (onArcs(cand[0], true)) *out = cand[0];
    else if (onArcs(cand[1], true)) *out = cand[1];
    else *out = OnFaceArc(arc1, seg1, cw1, &cand[1]) ? cand[1] : cand[0];
    return *out;
  }
  *out = onArcs(cand[1], false) ? cand[1] : cand[0];
  return *out;
}

bool IntersectLineArcFaces(bool cw, int16_t pick, const LineSeg* lineSeg, const Circle* arc, const LineSeg* arcSeg,
                           double* tLineOut, double* tArcOut) {
  LineSeg two;
  // The outputs stay untouched when nothing meets; IntersectWallFaces has zeroed its own before it
  // calls.
  if (!LineCircleIntersTol(arc, lineSeg, &two, kFaceTol)) return false;
  const Coord cand[2] = {two.beg, two.end};
  Coord pt;
  // The straight face goes in without an arc, so the curved face alone settles a tie.
  PickCircleInters(lineSeg, arcSeg, &pt, cand, nullptr, arc, false, cw, pick);
  *tLineOut = SegParam(lineSeg, &pt, true);
  *tArcOut = ArcParam(cw, arcSeg, arc, &pt);
  return true;
}

int16_t IntersectWallFaces(const Coord* p, const Coord* q, const Coord* r, const Coord* s, double* t1Out,
                           double* t2Out, const Circle* arc1, const Circle* arc2, bool cw1, bool cw2, int16_t pick) {
  const LineSeg seg1{*p, *q}, seg2{*r, *s};
  // Value 1 marks a curved face 1 and value 2 a curved face 2, so 0 is two straight faces, 3 is
  // two arcs, and 1 falls to the default case.
  const int kind = (arc1 != nullptr ? 1 : 0) + (arc2 != nullptr ? 2 : 0);
  *t1Out = *t2Out = 0.0;
  switch (kind) {
    case 0: {
      Coord pt;
      if (!LineLineIntersTol(&seg1, &seg2, &pt, kFaceTol)) return 0;
      *t1Out = SegParam(&seg1, &pt, false);
      *t2Out = SegParam(&seg2, &pt, false);
      return 1;
    }
    case 3: {
      LineSeg two;
      if (!CircleCircleIntersTol(arc1, arc2, &two, kFaceTol)) return 0;
      const Coord cand[2] = {two.beg, two.end};
      Coord pt;
      PickCircleInters(&seg1, &seg2, &pt, cand, arc1, arc2, cw1, cw2, pick);
      *t1Out = ArcParam(cw1, &seg1, arc1, &pt);
      *t2Out = ArcParam(cw2, &seg2, arc2, &pt);
      return 1;
    }
    case 2: {
      double tl, ta;
      if (!IntersectLineArcFaces(cw2, pick, &seg1, arc2, &seg2, &tl, &ta)) return 0;
      *t1Out = tl;
      *t2Out = ta;
      return 1;
    }
    default: {  // face 1 curved, face 2 straight: the straight face is the line
      // The straight face goes first in the call, so pick changes sides with it: 1, near face 1's
      // begin, becomes 2 there. The parameters are then handed back crosswise.
      const int16_t swapped = pick == 1 ? 2 : pick == 2 ? 1 : 0;
      double tl, ta;
      if (!IntersectLineArcFaces(cw1, swapped, &seg2, arc1, &seg1, &tl, &ta)) return 0;
      *t1Out = ta;
      *t2Out = tl;
      return 1;
    }
  }
}

void FaceArc(const Coord* centre, const Coord* facePt, double arcAng, uint8_t* cwOut, Circle* circleBuf,
             const Circle** circleOut) {
  *cwOut = arcAng < 0.0 ? 1 : 0;
  // circleOut points into the caller's buffer, which must outlive the pointer. A null pointer is
  // what makes the crossing code treat the face as straight.
  if (std::fabs(arcAng) >= kWallArcEps) {
    circleBuf->centre = *centre;
    circleBuf->radius = DistCoord(facePt, centre);
    *circleOut = circleBuf;
  } else {
    *circleOut = nullptr;
  }
}

void EntryFaceArc(int16_t entryInd, const std::vector<JunctionEntry>& list, const Coord* facePt, uint8_t* cwOut,
                  Circle* circleBuf, const Circle** circleOut) {
  if (entryInd < 1 || static_cast<size_t>(entryInd) >= list.size()) {
    *cwOut = 0;
    *circleOut = nullptr;
    return;
  }
  const JunctionEntry& e = list[static_cast<size_t>(entryInd)];
  FaceArc(&e.arcCentre, facePt, e.arcAng, cwOut, circleBuf, circleOut);
}

bool TWallOnFaceA(Coord faceABeg, Coord faceAEnd, Coord faceBBeg, Coord faceBEnd, Coord centre, double arcAng,
                  Coord nearPt, Coord farPt, Coord tCentre, double tArcAng) {
  if (std::fabs(tArcAng) >= kWallArcEps) {
    // A curved resting wall is unrolled on its tangent at the resting end.
    const double radius = DistCoord(&nearPt, &tCentre);
    Coord u, t;
    UnitVect(&u, nearPt.x - tCentre.x, nearPt.y - tCentre.y);
    PerpVect(&t, u);
    // farPt is a copy, so the caller's point stays as it was. The new one lies an arc length away:
    // radius 5 and angle 0.4 put it 2 units along the tangent, and the angle's sign picks the
    // direction.
    farPt = Coord{nearPt.x + t.x * radius * tArcAng, nearPt.y + t.y * radius * tArcAng};
  }
  if (std::fabs(arcAng) < kWallArcEps) {
    // Squared distances order the same way as distances, so no roots are needed. A tie goes to
    // face B.
    const double dA = (farPt.x - faceABeg.x) * (farPt.x - faceABeg.x) + (farPt.y - faceABeg.y) * (farPt.y - faceABeg.y);
    const double dB = (farPt.x - faceBBeg.x) * (farPt.x - faceBBeg.x) + (farPt.y - faceBBeg.y) * (farPt.y - faceBBeg.y);
    return dA < dB;
  }
  // A resting wall that runs towards the centre lies against the inner face: face A when it is the
  // nearer one to the centre.
  const double rA = DistCoord(&faceABeg, &centre), rB = DistCoord(&faceBBeg, &centre);
  if (DistCoord(&farPt, &centre) <= DistCoord(&nearPt, &centre)) return rA <= rB;
  const LineSeg seg{nearPt, farPt};
  const bool cw = arcAng < 0.0;
  double best = -1.0;
  bool bestA = false;
  const Circle circles[2] = {{centre, rA}, {centre, rB}};
  const LineSeg faces[2] = {{faceABeg, faceAEnd}, {faceBBeg, faceBEnd}};
  for (int k = 0; k < 2; ++k) {
    LineSeg two;
    // Bit j tells whether point j is a crossing. It must also lie on the face's own arc, since the
    // full circle can be met where the wall has no face.
    const int bits = SegCircleIntersTol(&circles[k], &seg, &two, 0.0001);
    const Coord pts[2] = {two.beg, two.end};
    for (int j = 0; j < 2; ++j) {
      if ((bits & (1 << j)) == 0 || !OnFaceArc(&circles[k], &faces[k], cw, &pts[j])) continue;
      const double d = DistCoord(&pts[j], &nearPt);
      if (best < 0.0 || d < best) {
        best = d;
        bestA = k == 0;
      }
    }
  }
  // Without an accepted crossing best is still -1 and the answer is false, the same as for face B.
  return best >= 0.0 && bestA;
}
