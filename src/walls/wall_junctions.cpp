/*
 * Works out where the two faces of the loaded wall stop at a node shared with other walls, as
 * parameters along those faces. The walls come from the begin or end junction list of the shared
 * WallGeom state, which must be filled beforehand; EntryFace turns an entry into a face and Cross
 * intersects two faces. A wall of the dominant pair goes through TwoWallJunction, which may also
 * add end-line pieces and gaps for further walls, while a lesser wall goes through
 * MinorWallCorner.
 */
#include "walls/wall_junctions.h"

#include <cmath>

#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "plandraw/draw_target.h"
#include "walls/wall_face_inters.h"
#include "walls/wall_outline.h"
#include "walls/wall_tees.h"

namespace {

int16_t Cross(const JunctionFace& f1, const JunctionFace& f2, double* t1, double* t2, int16_t pick) {
  return IntersectWallFaces(&f1.nearPt, &f1.farPt, &f2.nearPt, &f2.farPt, t1, t2, f1.Arc(), f2.Arc(), f1.cw != 0,
                            f2.cw != 0, pick);
}

// Moves the near corner of a face along it to parameter t.
void MoveNear(JunctionFace* f, double t) {
  // A straight face from (0,0) to (8,0) with t 0.25 gets its near corner at (2,0); a negative t
  // lengthens the face backwards.
  if (!f->curved) {
    f->nearPt = Coord{f->nearPt.x + (f->farPt.x - f->nearPt.x) * t, f->nearPt.y + (f->farPt.y - f->nearPt.y) * t};
    return;
  }
  // The corner turns about the centre by the share t of the arc angle. The radius is stored too,
  // so that the circle handed out by Arc() passes through the moved corner.
  const double r = DistCoord(&f->nearPt, &f->centre);
  const double a = CalcAng(&f->centre, &f->nearPt) + f->arcAng * t;
  f->nearPt = Coord{f->centre.x + r * std::cos(a), f->centre.y + r * std::sin(a)};
  f->circle.radius = r;
}

double Dist2(Coord a, Coord b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Entry numbers start at 1, and an index outside the list leaves outA and outB as the caller set
// them.
void TwoWallJunction(int16_t own, int16_t partner, bool atBegin, double* outA, double* outB) {
  WallGeomWork& w = WallGeom();
  const std::vector<JunctionEntry>& list = atBegin ? w.begJunctions : w.endJunctions;
  const int16_t count = atBegin ? BegCount() : EndCount();
  if (own < 1 || own > count || partner < 1 || partner > count) return;
  const Coord node = atBegin ? w.begPt : w.endPt;
  const JunctionFace ownA = EntryFace(list, own, node, false), ownB = EntryFace(list, own, node, true);
  const JunctionFace partA = EntryFace(list, partner, node, false), partB = EntryFace(list, partner, node, true);
  double tA, uB, tB, uA;
  const int16_t r1 = Cross(ownA, partB, &tA, &uB, 0);
  const int16_t r2 = Cross(ownB, partA, &tB, &uA, 0);
  if (r1 + r2 < 2) EndLineOutsidePartner(ownA, ownB, partA, partB);
  const JunctionEntry* pe = &list[static_cast<size_t>(partner)];
  if (atBegin) {
    *outA = tA;
    *outB = tB;
    // The partner parameters are accepted from four face lengths behind its near corner (-4) up to
    // its far corner (1). Beyond that CheckBegParams gets the own results by pointer, so it must
    // run after they are set.
    if (uB < -4.0 || uB > 1.0 || uA < -4.0 || uA > 1.0) {
      CheckBegParams(node, list[static_cast<size_t>(own)].farPt, pe, uB, uA, outA, outB, true);
    }
  } else {
    // The own entry describes the wall backwards: its face A is the wall's face B.
    *outA = 1.0 - tB;
    *outB = 1.0 - tA;
    // This is the same window as at the begin node, turned round: u = 1 gives 0 and u = -4 gives
    // 5.
    const double pA = 1.0 - uA, pB = 1.0 - uB;
    if (pA < 0.0 || pA > 5.0 || pB < 0.0 || pB > 5.0) {
      CheckEndParams(node, list[static_cast<size_t>(own)].farPt, pe, pA, pB, outA, outB, true);
    }
  }
  const uint8_t target = gDrawTarget();
  if (target != kTargetWallOutline && target != kTargetModelPrims && count > 2) {
    OtherWallsGaps(own, partner, atBegin, ownA, ownB, partA, partB, uA, uB);
  }
}

void ManyWallJunction(bool atBegin, double* outA, double* outB) {
  WallGeomWork& w = WallGeom();
  const std::vector<JunctionEntry>& list = atBegin ? w.begJunctions : w.endJunctions;
  const int16_t count = atBegin ? BegCount() : EndCount();
  int16_t first = 0, second = 0;
  DominantPair(list, count, &first, &second);
  // A pair needs two entries; without one the outputs stay untouched.
  if (first == 0 || second == 0) return;
  const int16_t self = atBegin ? w.begSelf : w.endSelf;
  if (self == first || self == second) {
    const int16_t partner = self == first ? second : first;
    // The chosen partner is left in the shared work state, but only when the own wall belongs to
    // the dominant pair.
    if (atBegin) w.begPartner = partner;
    else w.endPartner = partner;
    TwoWallJunction(self, partner, atBegin, outA, outB);
    return;
  }
  MinorWallCorner(first, second, self, atBegin, outA, outB);
}

}  // namespace

JunctionFace EntryFace(const std::vector<JunctionEntry>& list, int16_t ind, Coord node, bool faceB) {
  JunctionFace f{};
  // A bad index yields a zeroed, straight face instead of reading past the list.
  if (ind < 1 || static_cast<size_t>(ind) >= list.size()) return f;
  const JunctionEntry& e = list[static_cast<size_t>(ind)];
  Coord c[4];
  EntryCorners(e, node, c);
  f.nearPt = faceB ? c[2] : c[0];
  f.farPt = faceB ? c[3] : c[1];
  f.centre = e.arcCentre;
  f.arcAng = e.arcAng;
  // Only whether arc was set is kept. Arc() points into the face's own circle, so a face copied by
  // value never refers to another face's data.
  const Circle* arc = nullptr;
  EntryFaceArc(ind, list, &f.nearPt, &f.cw, &f.circle, &arc);
  f.curved = arc != nullptr;
  return f;
}

void TwoWallJunctionBeg(int16_t own, int16_t partner, double* outA, double* outB) {
  TwoWallJunction(own, partner, true, outA, outB);
}

void TwoWallJunctionEnd(int16_t own, int16_t partner, double* outA, double* outB) {
  TwoWallJunction(own, partner, false, outA, outB);
}

bool EndLineOutsidePartner(const JunctionFace& ownA, const JunctionFace& ownB, const JunctionFace& partA,
                           const JunctionFace& partB) {
  JunctionFace endLine{};
  endLine.nearPt = ownA.nearPt;
  endLine.farPt = ownB.nearPt;
  double t1, t2, u;
  // The partner's body covers the end line between t1 and t2. Both crossings are needed to know
  // that span, so nothing is added if one is missing.
  if (Cross(endLine, partA, &t1, &u, 0) == 0 || Cross(endLine, partB, &t2, &u, 0) == 0) return false;
  if (t1 > t2) std::swap(t1, t2);
  const int16_t pen = WallGeom().work.contourPen();
  const Coord a = ownA.nearPt, b = ownB.nearPt;
  if (t1 >= 1.0 || t2 <= 0.0) {
    AddLineSeg(&a, &b, pen);
    return true;
  }
  bool added = false;
  // With t1 = 0.25 and t2 = 1.5 only the first quarter of the end line is added. The coordinate
  // comparison keeps out pieces of no length.
  if (t1 > 0.0) {
    Coord p;
    LerpCoord(&a, &b, t1, &p);
    if (!EqualCoord(&p, &a)) {
      AddLineSeg(&p, &a, pen);
      added = true;
    }
  }
  if (t2 < 1.0) {
    Coord p;
    LerpCoord(&a, &b, t2, &p);
    if (!EqualCoord(&p, &b)) {
      AddLineSeg(&p, &b, pen);
      added = true;
    }
  }
  return added;
}

void OtherWallsGaps(int16_t own, int16_t partner, bool atBegin, const JunctionFace& ownA, const JunctionFace& ownB,
                    JunctionFace partA, JunctionFace partB, double uA, double uB) {
  WallGeomWork& w = WallGeom();
  const std::vector<JunctionEntry>& list = atBegin ? w.begJunctions : w.endJunctions;
  const int16_t count = atBegin ? BegCount() : EndCount();
  const Coord node = atBegin ? w.begPt : w.endPt;
  // The partner's faces are cut back or extended to where the own faces meet them, so the tests
  // below see its joined body. They are by-value copies, and the caller's faces stay as they were.
  MoveNear(&partA, uA);
  MoveNear(&partB, uB);
  for (int16_t i = 1; i <= count; ++i) {
    if (i == own || i == partner) continue;
    const JunctionFace thA = EntryFace(list, i, node, false), thB = EntryFace(list, i, node, true);
    const Coord x = thB.farPt;
    const JunctionFace& p = Dist2(partA.farPt, x) < Dist2(partB.farPt, x) ? partA : partB;
    double pB = 0, qB = 0, pA = 0, qA = 0;
    const bool crossPB = Cross(p, thB, &pB, &qB, 0) != 0;
    const bool crossPA = Cross(p, thA, &pA, &qA, 0) != 0;
    // The third wall opens the own face whose far corner lies nearer to its own far corner; a tie
    // goes to face B.
    const bool useB = Dist2(x, ownA.farPt) >= Dist2(x, ownB.farPt);
    const JunctionFace& f = useB ? ownB : ownA;
    double tB, rB, tA, rA;
    if (Cross(f, thB, &tB, &rB, 0) == 0 || Cross(f, thA, &tA, &rA, 0) == 0) continue;
    // The third wall meets the partner's body before it reaches the own face on both of its faces.
    const bool hitsPartnerB = crossPB && pB > 0.0 && pB <= 1.0 && rB <= qB;
    // r and q both run along the third wall's face from the node, so the larger one is met first
    // when coming from its far end.
    const bool hitsPartnerA = crossPA && pA > 0.0 && pA <= 1.0 && rA <= qA;
    if (hitsPartnerB && hitsPartnerA) continue;
    if (atBegin) {
      AddFaceGap(tB, tA, useB ? &w.gapBList : &w.gapAList);
    } else {
      // The end entry describes the wall backwards: its face B is the wall's face A.
      AddFaceGap(1.0 - tB, 1.0 - tA, useB ? &w.gapAList : &w.gapBList);
    }
  }
}

// One pass keeps the best two entries; n counts those sharing the top thickness. On a full tie the
// earlier entry stays first.
void DominantPair(const std::vector<JunctionEntry>& list, int16_t count, int16_t* first, int16_t* second) {
  *first = *second = 0;
  double t1 = 0.0, t2 = 0.0;
  int16_t f1 = 0, p1 = 0, f2 = 0, p2 = 0;
  int16_t n = 0;
  // Entry 0 is no wall, so the last usable index is the list size less one.
  if (count >= static_cast<int16_t>(list.size())) count = static_cast<int16_t>(list.size()) - 1;
  for (int16_t i = 1; i <= count; ++i) {
    const JunctionEntry& e = list[static_cast<size_t>(i)];
    const double t = e.thickness;
    if (t > t1 + 0.0001 || *first == 0) {
      *second = *first;
      t2 = t1;
      f2 = f1;
      p2 = p1;
      *first = i;
      t1 = t;
      f1 = e.fillInd;
      p1 = e.pen;
      n = 1;
    } else if (std::fabs(t - t1) <= 0.0001) {
      // At n = 2 the second place still holds a thinner wall, which any equal of the first
      // displaces. Thicknesses 0.3, 0.2, 0.3 with equal fill and pen give entries 1 and 3.
      ++n;
      if (e.fillInd < f1 || (e.fillInd == f1 && e.pen < p1)) {
        *second = *first;
        t2 = t1;
        f2 = f1;
        p2 = p1;
        *first = i;
        t1 = t;
        f1 = e.fillInd;
        p1 = e.pen;
      } else if (n == 2 || e.fillInd < f2 || (e.fillInd == f2 && e.pen < p2)) {
        *second = i;
        t2 = t;
        f2 = e.fillInd;
        p2 = e.pen;
      }
    } else if (n == 1) {
      // A thinner wall competes for second place only while a single wall has the top thickness.
      if (*second == 0 || t > t2 + 0.0001 ||
          (std::fabs(t - t2) <= 0.0001 && (e.fillInd < f2 || (e.fillInd == f2 && e.pen < p2)))) {
        *second = i;
        t2 = t;
        f2 = e.fillInd;
        p2 = e.pen;
      }
    }
  }
}

bool FaceAgainstPair(JunctionFace pair[5], const JunctionFace& own, double* out, int16_t* count, bool firstFace) {
  if (firstFace) {
    double a1, a4, a2, a3;
    const int16_t c14 = Cross(pair[1], pair[4], &a1, &a4, 0);
    const int16_t c23 = Cross(pair[2], pair[3], &a2, &a3, 0);
    *count = static_cast<int16_t>(c14 + c23);
    // Faces that continue each other may have no crossing, yet equal near corners show that the
    // pair is joined there, so it counts as fully crossed.
    if (c23 == 0 && (EqualCoord(&pair[1].nearPt, &pair[4].nearPt) || EqualCoord(&pair[2].nearPt, &pair[3].nearPt))) {
      *count = 2;
    }
    if (c14 != 0) {
      MoveNear(&pair[1], a1);
      MoveNear(&pair[4], a4);
    }
    if (c23 != 0) {
      MoveNear(&pair[2], a2);
      MoveNear(&pair[3], a3);
    }
  }
  *out = 0.0;
  bool any = false;
  for (int i = 1; i <= 4; ++i) {
    double t, u;
    if (Cross(own, pair[i], &t, &u, 0) == 0) continue;
    // Once the pair is joined, its corners count as hits, with a small tolerance. Unjoined faces
    // must be hit strictly between their ends.
    const bool ok = *count != 0 ? (u >= -0.00001 && u <= 1.00001) : (u > 0.00001 && u < 0.99999);
    if (!ok) continue;
    // The largest t is farthest from the node, so the wall stops at the first body it meets coming
    // from its far end.
    if (!any || t > *out) *out = t;
    any = true;
  }
  return any;
}

void MinorWallCorner(int16_t first, int16_t second, int16_t own, bool atBegin, double* outA, double* outB) {
  WallGeomWork& w = WallGeom();
  const std::vector<JunctionEntry>& list = atBegin ? w.begJunctions : w.endJunctions;
  const Coord node = atBegin ? w.begPt : w.endPt;
  JunctionFace pair[5];
  pair[0] = JunctionFace{};
  pair[1] = EntryFace(list, first, node, false);
  pair[2] = EntryFace(list, first, node, true);
  pair[3] = EntryFace(list, second, node, false);
  pair[4] = EntryFace(list, second, node, true);
  const JunctionFace ownA = EntryFace(list, own, node, false), ownB = EntryFace(list, own, node, true);
  int16_t count = 0;
  double a = 0.0, b = 0.0;
  // Face A must go first: this call moves the pair's near corners and sets count, and the call for
  // face B relies on both.
  const bool okA = FaceAgainstPair(pair, ownA, &a, &count, true);
  const bool okB = FaceAgainstPair(pair, ownB, &b, &count, false);
  // A face that hits nothing takes the other's parameter, giving a square end on a straight wall.
  // If both miss, both stay 0 and the wall runs to the node.
  if (!okA) a = b;
  if (!okB) b = a;
  if (atBegin) {
    *outA = a;
    *outB = b;
  } else {
    *outA = 1.0 - b;
    *outB = 1.0 - a;
  }
}

void ManyWallJunctionBeg(double* outA, double* outB) { ManyWallJunction(true, outA, outB); }
void ManyWallJunctionEnd(double* outA, double* outB) { ManyWallJunction(false, outA, outB); }
