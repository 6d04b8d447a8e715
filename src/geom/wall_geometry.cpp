/*
 * Computes plan geometry for walls, columns and door or window openings, and refreshes the wall
 * distances kept with room outlines. A wall is a reference line between two nodes, straight or an
 * arc, and its body is the band from offset to offset plus thickness, measured to the left of that
 * line. Straight walls are mostly worked out along the unit direction stored in the record, so
 * UpdWallDir has to run after a node moves and before those results are used. Curved walls go
 * through polar coordinates about the arc centre, with signs flipped for clockwise arcs. An
 * opening is first traced to its wall through the owner links, then placed by its distance along
 * that wall. No state is kept here between calls; everything is read from the element tables.
 */
#include "geom/wall_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/core_hooks.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/memo_layouts.h"
#include "database/record_heap.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/points_boxes.h"
#include "platform/toolbox/misc.h"
#include "database/shell_services.h"
#include "database/window_services.h"
#include "database/edit_rights.h"

namespace ef = elemfields;

namespace {

// Decides between the straight and the arc formulas. Each centre calculation here sits behind this
// test, because an arc angle near zero would put the centre almost infinitely far away.
bool IsCurved(double arcAngle) { return std::fabs(arcAngle) >= kWallArcEps; }

// Zero counts as positive, so the factor is 1 or -1 and never wipes out a product.
double SignOf(double v) { return v < 0.0 ? -1.0 : 1.0; }

// A quarter turn counter-clockwise: (1, 0) gives (0, 1). The length is kept, so a unit vector
// gives a unit normal.
Coord LeftNormal(Coord u) { return {-u.y, u.x}; }

Coord Along(Coord p, Coord dir, double k) { return {p.x + k * dir.x, p.y + k * dir.y}; }

// Node points as an opening placement reads them: the floor plan's tables (the current ones while the
// floor plan is the current database, which GetPlanNodeRec settles itself).
Coord PlanNodePos(int32_t nodeInd) {
  // The position is copied out at once, so callers hold no pointer into the node table.
  return reinterpret_cast<const Node*>(GetPlanNodeRec(nodeInd, true))->pos;
}

// Centre, radius and begin angle of a curved reference line.
struct ArcFrame {
  Coord centre;
  double radius;
  double begAng;
};

// The radius is measured back from the computed centre to the begin point, so the begin point lies
// exactly on the frame's circle. The end angle is not kept; callers add the arc angle or measure
// it.
ArcFrame MakeArcFrame(Coord beg, Coord end, double arcAngle) {
  ArcFrame f;
  CalcArcCenter(&beg, &end, arcAngle, &f.centre);
  f.radius = DistCoord(&beg, &f.centre);
  f.begAng = CalcAng(&f.centre, &beg);
  return f;
}

Coord Polar(Coord centre, double r, double ang) {
  Coord out;
  return PolarCoord(&centre, &out, r, ang);
}

Coord StoredDir(const Wall* wall) { return {wall->dirX, wall->dirY}; }

// A point of a wall given along its reference line (from its begin) and across it (to the left):
// straight walls along the stored unit direction, curved walls along the arc, where moving left
// changes the radius by -sign(arc angle) and moving along turns by sign(arc angle)/R per unit.
struct WallFrame {
  // Decides which members count: arc is filled only when this is true, while u and n are set in
  // both cases but used by WallPoint only for straight walls.
  bool curved;
  Coord beg;
  Coord u;
  Coord n;
  ArcFrame arc;
  double g;
};

WallFrame MakeWallFrame(const Wall* wall, Coord beg, Coord end) {
  WallFrame w;
  w.curved = IsCurved(wall->arcAngle);
  w.beg = beg;
  w.u = StoredDir(wall);
  w.n = LeftNormal(w.u);
  // The turning sense: 1 for counter-clockwise, -1 for clockwise arcs.
  w.g = SignOf(wall->arcAngle);
  if (w.curved) w.arc = MakeArcFrame(beg, end, wall->arcAngle);
  return w;
}

// With radius 5 on a counter-clockwise wall, along 5 and across 1 give a turn of 1 radian and
// radius 4; on a clockwise wall the same input gives a turn of -1 radian and radius 6. Along is
// always measured on the reference line, whatever the value of across.
Coord WallPoint(const WallFrame& w, double along, double across) {
  if (!w.curved) return Along(Along(w.beg, w.u, along), w.n, across);
  double r = w.arc.radius;
  double ang = w.arc.begAng + (r > 0.0 ? w.g * along / r : 0.0);
  return Polar(w.arc.centre, r - w.g * across, ang);
}

// Where the owner links of an opening lead: a link of 0 or less is minus the holding wall's index, a
// positive one names another opening of the same table whose link is read in turn. The walk takes at
// most as many steps as the table has records, so links that run in a circle give 0.
int32_t WalkOpeningChain(ElemTypeCode type, int32_t ind, bool plan) {
  // Both counts come from the same set of tables as the records, since an index from the plan
  // tables may mean another element in the current ones.
  int32_t count = GetElemCount(type, nullptr, plan);
  int32_t walls = GetElemCount(kWallType, nullptr, plan);
  for (int32_t steps = 0; steps <= count; ++steps) {
    if (ind < 1 || ind > count) return 0;
    const ElemHead* rec = plan ? GetPlanElemRec(type, ind, false) : GetElemRec(type, ind);
    if (rec == nullptr) return 0;
    int32_t link = ef::Read<int32_t>(rec, offsetof(Wind, ownerLink));
    if (link <= 0) {
      // The smallest 32-bit integer has no positive counterpart, so it is rejected before the
      // negation below.
      if (link == INT32_MIN) return 0;
      // A link of 0 means no wall and comes out as 0, as does an index past the end of the wall
      // table.
      return -link <= walls ? -link : 0;
    }
    ind = link;
  }
  return 0;
}

ElemTypeCode OpeningType(int16_t kind) {
  return kind == 1 ? kDoorType : kind == 2 ? kWindType : 0;
}

// Arctangent of a quotient, with a zero divisor giving a quarter turn of e's sign, or 0 when both
// are zero. Unlike atan2, the result stays within a quarter turn either way, whatever the sign of
// t.
double GetAtan(double e, double t) {
  if (t == 0.0) return e == 0.0 ? 0.0 : std::copysign(kHalfPi, e);
  return std::atan(e / t);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bands and wall faces

void CalcBandCorners(const Coord* beg, const Coord* end, Coord* c1, Coord* c2, Coord* c3, Coord* c4,
                     double offset, double thickness, double arcAngle) {
  // The end points are copied first, so a corner may be written over an input. The four corners
  // themselves must be separate variables, because c3 and c4 are built from c1 and c2.
  Coord b = *beg, e = *end;
  if (!IsCurved(arcAngle)) {
    Coord u;
    UnitVect(&u, e.x - b.x, e.y - b.y);
    // For a line from (0, 0) to (10, 0) with offset -1 and thickness 3, the corners are (0, -1),
    // (10, -1), (0, 2) and (10, 2).
    Coord n = LeftNormal(u);
    *c1 = Along(b, n, offset);
    *c2 = Along(e, n, offset);
    *c3 = Along(*c1, n, thickness);
    *c4 = Along(*c2, n, thickness);
    return;
  }
  // On a clockwise arc the left side lies away from the centre. Flipping both signs lets the same
  // subtractions serve both senses: radius 5 and offset 1 give 4 for a counter-clockwise arc and 6
  // for a clockwise one.
  if (arcAngle < 0.0) {
    offset = -offset;
    thickness = -thickness;
  }
  ArcFrame f = MakeArcFrame(b, e, arcAngle);
  double endAng = CalcAng(&f.centre, &e);
  *c1 = Polar(f.centre, f.radius - offset, f.begAng);
  *c3 = Polar(f.centre, f.radius - offset - thickness, f.begAng);
  *c2 = Polar(f.centre, f.radius - offset, endAng);
  *c4 = Polar(f.centre, f.radius - offset - thickness, endAng);
}

void CalcWallCorners(const Wall* wall, Coord corners[4], LineSeg* refLine) {
  Coord b = NodePos(wall->begNode), e = NodePos(wall->endNode);
  if (refLine != nullptr) *refLine = {b, e};
  Coord c1, c2, c3, c4;
  CalcBandCorners(&b, &e, &c1, &c2, &c3, &c4, wall->offset, wall->thick, wall->arcAngle);
  corners[0] = c1;
  corners[1] = c2;
  // The last two corners are swapped so that the array runs round the outline instead of crossing
  // it: begin and end of the first face, then end and begin of the second.
  corners[2] = c4;
  corners[3] = c3;
}

void CalcBandPoly(const Coord* beg, const Coord* end, Coord out[6], double begOffset, double endOffset,
                  double begThickness, double endThickness, double arcAngle, uint8_t side) {
  Coord b = *beg, e = *end;
  // Slot 0 is a zero filler: the polygon runs from 1 to 4, and slot 5 repeats point 1 to close it.
  out[0] = {0.0, 0.0};
  if (!IsCurved(arcAngle)) {
    Coord u;
    UnitVect(&u, e.x - b.x, e.y - b.y);
    Coord n = LeftNormal(u);
    // Each end has its own offset and thickness, so the band may taper.
    out[1] = Along(b, n, begOffset);
    out[2] = Along(e, n, endOffset);
    out[3] = Along(out[2], n, endThickness);
    out[4] = Along(out[1], n, begThickness);
    out[5] = out[1];
    return;
  }
  if (arcAngle < 0.0) {
    begOffset = -begOffset;
    endOffset = -endOffset;
    begThickness = -begThickness;
    endThickness = -endThickness;
  }
  ArcFrame f = MakeArcFrame(b, e, arcAngle);
  const Coord c = f.centre;
  const double r = f.radius;
  const double a = std::fabs(arcAngle);
  const double aB = f.begAng;
  const double aE = CalcAng(&c, &e);
  // Up to a half circle both ends take their exact radii and side plays no part. Beyond that, side
  // must be 1 to keep the begin exact or 0 to keep the end exact; no other value fills points 1 to
  // 4.
  if (a <= kPi || side == 1) {
    out[1] = Polar(c, r - begOffset, aB);
    out[4] = Polar(c, r - begThickness - begOffset, aB);
  }
  if (a <= kPi || side == 0) {
    out[2] = Polar(c, r - endOffset, aE);
    out[3] = Polar(c, r - endThickness - endOffset, aE);
  }
  // Past a half circle one end keeps its exact radii; the other end is placed on the circle whose
  // diameter joins the exact face point and the point opposite it at the other end's radius (with
  // equal offsets that circle is the wall's own).
  if (a > kPi && side == 0) {
    // The negative radius puts p across the centre from the end. With radius 10, begin offset 1
    // and end offset 3, the exact point lies at 7 and p at 9 on the other side, so the new circle
    // has radius 8 and its centre is shifted by 1 towards p.
    Coord p = Polar(c, begOffset - r, aE), m;
    MidCoord(&out[2], &p, &m);
    // Starting from the end, the begin is reached by turning back through the signed arc angle;
    // the mirrored case below starts from the begin and adds it.
    out[1] = Polar(m, DistCoord(&out[2], &m), CalcAng(&m, &out[2]) - arcAngle);
    Coord p2 = Polar(c, begOffset + begThickness - r, aE), m2;
    MidCoord(&out[3], &p2, &m2);
    out[4] = Polar(m2, DistCoord(&out[3], &m2), CalcAng(&m2, &out[3]) - arcAngle);
  }
  if (a > kPi && side == 1) {
    Coord p = Polar(c, endOffset - r, aB), m;
    MidCoord(&out[1], &p, &m);
    out[2] = Polar(m, DistCoord(&out[1], &m), CalcAng(&m, &out[1]) + arcAngle);
    Coord p2 = Polar(c, endOffset + endThickness - r, aB), m2;
    MidCoord(&out[4], &p2, &m2);
    out[3] = Polar(m2, DistCoord(&out[4], &m2), CalcAng(&m2, &out[4]) + arcAngle);
  }
  out[5] = out[1];
}

// Moves the begin angle by a full turn when needed, so the sweep is 0 or more counter-clockwise
// and 0 or less clockwise, provided both angles come from the same turn. From 350 to 10 degrees
// this gives 20 counter-clockwise and -340 clockwise. Equal angles give 0, not a full circle.
double CalcArcSweep(const Coord* centre, const Coord* begPt, const Coord* endPt, bool clockwise) {
  double e = CalcAng(centre, endPt);
  double b = CalcAng(centre, begPt);
  if (clockwise) {
    if (e > b) b += kTwoPi;
  } else {
    if (e < b) b -= kTwoPi;
  }
  return e - b;
}

// When radial, amount is a length and a positive value moves the point towards the centre;
// otherwise it is an angle in radians and the distance from the centre stays the same.
Coord OffsetArcPoint(const Coord* centre, const Coord* pt, Coord* out, double amount, bool radial) {
  double dist = DistCoord(pt, centre);
  double ang = CalcAng(centre, pt);
  if (radial) return PolarCoord(centre, out, dist - amount, ang);
  return PolarCoord(centre, out, dist, ang + amount);
}

void GetWallOffsetLine(const Wall* wall, Coord* beg, Coord* end) {
  Coord b = NodePos(wall->begNode), e = NodePos(wall->endNode);
  if (!IsCurved(wall->arcAngle)) {
    Coord n = LeftNormal(StoredDir(wall));
    *beg = Along(b, n, wall->offset);
    *end = Along(e, n, wall->offset);
    return;
  }
  Coord c;
  CalcArcCenter(&b, &e, wall->arcAngle, &c);
  // OffsetArcPoint takes the amount off the radius, so the sign is flipped for clockwise arcs to
  // keep the offset on the wall's left.
  double amount = wall->offset * SignOf(wall->arcAngle);
  OffsetArcPoint(&c, &b, beg, amount, true);
  OffsetArcPoint(&c, &e, end, amount, true);
}

// Stores the direction of the chord between the nodes, for curved walls too. If a node index is
// out of range or the nodes coincide, the previous direction is left as it was.
void UpdWallDir(Wall* wall) {
  int32_t nodes = GetElemCount(kNodeType, nullptr, false);
  if (wall->begNode < 1 || wall->begNode > nodes || wall->endNode < 1 || wall->endNode > nodes) return;
  Coord b = NodePos(wall->begNode), e = NodePos(wall->endNode);
  if (DistCoord(&b, &e) <= CoordEps) return;
  Coord u;
  UnitVect(&u, e.x - b.x, e.y - b.y);
  wall->dirX = u.x;
  wall->dirY = u.y;
}

// Works from the middle of the chord between the nodes and does not look at the arc angle. Only
// otherFace 1 selects the second face; any other value gives the first.
Coord GetWallFaceMid(int32_t wallInd, int16_t otherFace, Coord* out) {
  const Wall* wall = reinterpret_cast<const Wall*>(GetWallRec(wallInd));
  Coord b = NodePos(wall->begNode), e = NodePos(wall->endNode), m;
  MidCoord(&b, &e, &m);
  double d = wall->offset + (otherFace == 1 ? wall->thick : 0.0);
  *out = Along(m, LeftNormal(StoredDir(wall)), d);
  return *out;
}

Coord GetWall2FaceMid(int32_t wall2Ind, int16_t otherFace, Coord* out) {
  const ElemHead* rec = GetWall2Rec(wall2Ind);
  const Wall2* w = reinterpret_cast<const Wall2*>(rec);
  Coord m, u;
  MidCoord(&w->begC, &w->endC, &m);
  // The direction is taken from the element's own end points rather than from a stored vector.
  UnitVect(&u, w->endC.x - w->begC.x, w->endC.y - w->begC.y);
  // The offset and thickness may differ at the two ends, so their means apply at the middle:
  // offsets 0 and 2 give 1.
  double d = (ef::Read<double>(rec, ef::kWall2BegOffset) + ef::Read<double>(rec, ef::kWall2EndOffset)) / 2.0;
  if (otherFace == 1) {
    d += (ef::Read<double>(rec, ef::kWall2BegThick) + ef::Read<double>(rec, ef::kWall2EndThick)) / 2.0;
  }
  *out = Along(m, LeftNormal(u), d);
  return *out;
}

namespace {

Coord RefLineMid(Coord b, Coord e, double arcAngle) {
  if (!IsCurved(arcAngle)) {
    Coord m;
    return MidCoord(&b, &e, &m);
  }
  ArcFrame f = MakeArcFrame(b, e, arcAngle);
  // Half the signed arc angle leads from the begin to the middle in either turning sense.
  return Polar(f.centre, f.radius, f.begAng + arcAngle / 2.0);
}

}  // namespace

void GetWallMidCoord(const Wall* wall, Coord* out) {
  *out = RefLineMid(NodePos(wall->begNode), NodePos(wall->endNode), wall->arcAngle);
}

void GetWall2MidCoord(const Wall2* wall2, Coord* out) {
  *out = RefLineMid(wall2->begC, wall2->endC, wall2->arcAngle);
}

// Along is capped at the wall's length, so a larger value stops at the end, but it has no lower
// limit. The tangential shift is applied after the cap and may carry the point past the end. A
// positive outward leads away from the wall's body on either face.
Coord CalcWallFacePoint(int32_t wallInd, int16_t otherFace, Coord* out, double along,
                        double tangential, double outward) {
  const Wall* wall = reinterpret_cast<const Wall*>(GetWallRec(wallInd));
  Coord b = NodePos(wall->begNode), e = NodePos(wall->endNode);
  // Across the wall to the left of its reference line: the first face pushed outward to the right,
  // the second face pushed outward further left.
  double across = otherFace == 1 ? wall->offset + wall->thick + outward : wall->offset - outward;
  WallFrame w = MakeWallFrame(wall, b, e);
  if (!w.curved) {
    double s = std::min(along, DistCoord(&b, &e));
    *out = WallPoint(w, tangential + s, across);
    return *out;
  }
  // Curved walls turn the same way as their arc, so a clockwise wall moves clockwise from its begin
  // and its left side lies away from the centre.
  double len = std::fabs(wall->arcAngle) * w.arc.radius;
  Coord p = WallPoint(w, std::min(along, len), across);
  Coord t;
  UnitVect(&t, p.x - w.arc.centre.x, p.y - w.arc.centre.y);
  // The left normal of the outward radius is the counter-clockwise tangent, so it is reversed for
  // a clockwise wall. The tangential shift on a curved wall therefore follows a straight line and
  // not the arc.
  t = LeftNormal(t);
  if (wall->arcAngle < 0.0) t = {-t.x, -t.y};
  *out = Along(p, t, tangential);
  return *out;
}

// ---------------------------------------------------------------------------------------------
// Columns

bool CalcColuCorners(const Colu* colu, Coord core[4], Coord veneer[4]) {
  const double hx = colu->coreSizeX / 2.0, hy = colu->coreSizeY / 2.0;
  const double c = colu->rotCos, s = colu->rotSin;
  // Before rotation the corners run counter-clockwise from the lower left. Rotating the offsets
  // and then adding the centre turns the column about its own centre.
  auto corners = [&](double ex, double ey, Coord* out) {
    const double xs[4] = {-ex, ex, ex, -ex};
    const double ys[4] = {-ey, -ey, ey, ey};
    for (int i = 0; i < 4; ++i) {
      out[i] = {colu->centre.x + xs[i] * c - ys[i] * s, colu->centre.y + xs[i] * s + ys[i] * c};
    }
  };
  if (core != nullptr) corners(hx, hy, core);
  if (veneer == nullptr) return false;
  // The shortcut copies the core outline, so it applies only when the caller asked for the core as
  // well. False tells the caller that the veneer has no separate outline.
  if (colu->veneerThick < 0.0001 && core != nullptr) {
    std::memcpy(veneer, core, 4 * sizeof(Coord));
    return false;
  }
  // The veneer is added to each half size: a 300 wide core with a veneer of 20 reaches 170 from
  // the centre.
  corners(hx + colu->veneerThick, hy + colu->veneerThick, veneer);
  return true;
}

// Values 1 to 4 pick a corner of the outer outline, which equals the core when the veneer is
// negligible; any other value gives the centre. An index outside the table gives the origin.
Coord GetColuPoint(int32_t coluInd, int16_t which, Coord* out) {
  if (coluInd < 1 || coluInd > GetElemCount(kColuType, nullptr, false)) {
    *out = {0.0, 0.0};
    return *out;
  }
  Colu colu;
  std::memcpy(&colu, GetColuRec(coluInd), sizeof colu);
  if (which >= 1 && which <= 4) {
    Coord core[4], veneer[4];
    CalcColuCorners(&colu, core, veneer);
    *out = veneer[which - 1];
  } else {
    *out = colu.centre;
  }
  return *out;
}

// ---------------------------------------------------------------------------------------------
// Openings

void CalcOpeningPos(const Wind* opening, const Wall* wall, double* begParOut, double* endParOut,
                    double* depthOut, bool useCur) {
  (void)useCur;  // GetPlanNodeRec reads the current tables exactly when the floor plan is current
  // These defaults are the whole answer for a straight wall, which returns before depthOut is
  // touched. For a curved wall they are replaced by fractions of its arc, 0 at the begin and 1 at
  // the end.
  if (begParOut != nullptr) *begParOut = 0.0;
  if (endParOut != nullptr) *endParOut = 1.0;
  const double arc = wall->arcAngle;
  if (!IsCurved(arc)) return;
  const double absArc = std::fabs(arc);
  const double g = SignOf(arc);
  ArcFrame f = MakeArcFrame(PlanNodePos(wall->begNode), PlanNodePos(wall->endNode), arc);
  const double len = absArc * f.radius;
  // A wall of almost no length gets a factor of 0, which puts the opening at the begin instead of
  // dividing by zero.
  const double inverse = len < 0.0001 ? 0.0 : 1.0 / len;
  // The turn from the wall begin to the opening centre, counted in the wall's own direction.
  const double phi = opening->pos * inverse * absArc;
  const bool hasPart = opening->libInd >= 1;
  const uint8_t side = ef::Read<uint8_t>(opening, ef::kOpeningSide);
  const uint8_t revealSide = ef::Read<uint8_t>(opening, ef::kOpeningRevealSide);
  const uint8_t mirror = ef::Read<uint8_t>(opening, ef::kOpeningMirror);

  // The opening plane lies inside the wall's body: from the first face into the wall by the reveal
  // depth (or from the second face back by it). Inward is towards the centre for a counter-clockwise
  // wall and away from it for a clockwise one.
  double r = hasPart ? f.radius - g * wall->offset : f.radius;
  Coord p = Polar(f.centre, r, f.begAng + g * phi);
  Coord u;
  UnitVect(&u, p.x - f.centre.x, p.y - f.centre.y);
  if (hasPart) {
    double d = revealSide != 0 ? wall->thick - opening->revealDepth : opening->revealDepth;
    p = Along(p, u, -g * d);
  }
  const double m = DistCoord(&p, &f.centre);
  const double halfWidth = opening->width / 2.0;
  // The distance from the arc centre to the middle of a chord as wide as the opening: m of 5 and a
  // half width of 3 give 4. The absolute value keeps the root real when the half width exceeds m.
  double t = std::sqrt(std::fabs(m * m - halfWidth * halfWidth));
  double x = 0.0;
  // The library value is fetched only when it will be used below: to shorten t when revealSide is
  // 0, or in the depth when side is 0.
  if (!(revealSide != 0 && (depthOut == nullptr || side != 0))) {
    GetCoreHooks().libPartHdrValue(opening->libInd, opening, &x);
  }
  if (revealSide == 0) t -= x;
  // The sign shows the side. With t of 4, x of 0.5 and revealSide 0, t has become 3.5, so the
  // depth is 3.5 for a nonzero side and -4 for side 0.
  if (depthOut != nullptr) *depthOut = side != 0 ? t : -(x + t);
  if (begParOut == nullptr && endParOut == nullptr) return;
  double f1 = 0.0, f2 = 0.0;
  GetCoreHooks().libPartSizes(opening->libInd, opening, &f1, &f2, nullptr, nullptr);
  double e1, e2;
  // The part's two extra widths change ends when mirror and side are equal. CalcOpeningCorners
  // applies the same rule to straight walls, and the two must stay in step.
  if (mirror != side) {
    e1 = f1 + halfWidth;
    e2 = f2 + halfWidth;
  } else {
    e1 = f2 + halfWidth;
    e2 = f1 + halfWidth;
  }
  // Each edge is seen from the centre at an angle of atan(e / t). With e1 of 3, t of 4, phi of 0.8
  // and an arc angle of 2, the begin is (0.8 - 0.6435) / 2, about 0.078.
  double begPar = (phi - GetAtan(e1, t)) / absArc;
  double endPar = (phi + GetAtan(e2, t)) / absArc;
  // An opening that reaches past a wall end is cut off there. On straight walls CalcOpeningCorners
  // applies no such limit.
  if (begPar < 0.0) begPar = 0.0;
  if (endPar > 1.0) endPar = 1.0;
  if (begParOut != nullptr) *begParOut = begPar;
  if (endParOut != nullptr) *endParOut = endPar;
}

// Kind 1 is a door and 2 a window; any other kind reports a count of 0 and leaves both arrays
// untouched. The corners run round the opening: first face from begin to end, then second face
// from end to begin.
void CalcOpeningCorners(int32_t openingInd, const Wall* wall, Coord corners[4], int16_t* countOut,
                        Coord reveal[8], int16_t kind) {
  if (kind != 1 && kind != 2) {
    if (countOut != nullptr) *countOut = 0;
    return;
  }
  Wind op;
  // Doors are read through the window layout too, so the fields used here must sit at the same
  // offsets in both records.
  std::memcpy(&op, kind == 1 ? GetDoorRec(openingInd) : GetWindRec(openingInd), sizeof op);
  WallFrame w = MakeWallFrame(wall, PlanNodePos(wall->begNode), PlanNodePos(wall->endNode));

  // The opening's extent along the reference line, from the wall begin.
  double along1, along2;
  if (!w.curved) {
    double f1 = 0.0, f2 = 0.0;
    GetCoreHooks().libPartSizes(op.libInd, &op, &f1, &f2, nullptr, nullptr);
    const uint8_t mirror = ef::Read<uint8_t>(&op, ef::kOpeningMirror);
    const uint8_t side = ef::Read<uint8_t>(&op, ef::kOpeningSide);
    if (mirror == side) {
      along1 = op.pos - op.width / 2.0 - f2;
      along2 = op.pos + op.width / 2.0 + f1;
    } else {
      along1 = op.pos - op.width / 2.0 - f1;
      along2 = op.pos + op.width / 2.0 + f2;
    }
  } else {
    double p1 = 0.0, p2 = 1.0;
    CalcOpeningPos(&op, wall, &p1, &p2, nullptr, true);
    const double len = std::fabs(wall->arcAngle) * w.arc.radius;
    // The fractions are turned back into lengths with the same arc length that CalcOpeningPos
    // divided by, as WallPoint expects distances along the reference line.
    along1 = len * p1;
    along2 = len * p2;
  }
  const double off = wall->offset, thick = wall->thick;
  corners[0] = WallPoint(w, along1, off);
  corners[1] = WallPoint(w, along2, off);
  corners[2] = WallPoint(w, along2, off + thick);
  corners[3] = WallPoint(w, along1, off + thick);
  // The reveal outline is optional and is written only when the caller supplies both the array and
  // the count.
  if (countOut == nullptr || reveal == nullptr) return;
  if (ef::Read<uint8_t>(&op, ef::kOpeningReveal) == 0) {
    *countOut = 4;
    std::memcpy(reveal, corners, 4 * sizeof(Coord));
    return;
  }
  *countOut = 8;
  const double dep = op.revealDepth, step = op.jambStep;
  if (ef::Read<uint8_t>(&op, ef::kOpeningRevealSide) != 0) {
    // Measured from the second face: the notch sits on the second-face side.
    const double k = off + thick - dep;
    // Points 0 to 3 follow the jamb at the begin from the first face to the second, and points 4
    // to 7 do the same at the end. With offset 0, thickness 30 and reveal depth 10, the step lies
    // at 20 here and at 10 in the other branch.
    reveal[0] = corners[0];
    reveal[1] = WallPoint(w, along1, k);
    reveal[2] = WallPoint(w, along1 + step, k);
    reveal[3] = WallPoint(w, along1 + step, off + thick);
    reveal[4] = corners[1];
    reveal[5] = WallPoint(w, along2, k);
    reveal[6] = WallPoint(w, along2 - step, k);
    reveal[7] = WallPoint(w, along2 - step, off + thick);
  } else {
    const double k = off + dep;
    reveal[0] = WallPoint(w, along1 + step, off);
    reveal[1] = WallPoint(w, along1 + step, k);
    reveal[2] = WallPoint(w, along1, k);
    reveal[3] = corners[3];
    reveal[4] = WallPoint(w, along2 - step, off);
    reveal[5] = WallPoint(w, along2 - step, k);
    reveal[6] = WallPoint(w, along2, k);
    reveal[7] = corners[2];
  }
}

// Reads the current tables, so the index must belong to the current database; GetOpeningWallCtx is
// the variant for callers that may be working in another window.
int32_t GetDoorWall(int32_t doorInd) { return WalkOpeningChain(kDoorType, doorInd, false); }

int32_t GetWindWall(int32_t windInd) { return WalkOpeningChain(kWindType, windInd, false); }

int32_t GetOpeningWall(int32_t ind, int16_t kind) {
  if (kind == 1) return GetDoorWall(ind);
  if (kind == 2) return GetWindWall(ind);
  return 0;
}

int32_t GetOpeningWallCtx(int32_t ind, int16_t kind) {
  if (DbWinKind() == kFloorPlanWinKind) return GetOpeningWall(ind, kind);
  ElemTypeCode type = OpeningType(kind);
  // Outside the floor plan window the current tables belong to another database, so the chain is
  // walked in the plan's tables.
  return type == 0 ? 0 : WalkOpeningChain(type, ind, true);
}

// Gives a null pointer when the chain leads to no wall, so callers must test the result.
const Wall* GetOpeningWallRec(int32_t ind, int16_t kind) {
  int32_t wall = GetOpeningWallCtx(ind, kind);
  if (wall <= 0) return nullptr;
  return reinterpret_cast<const Wall*>(GetPlanWallRec(wall, true));
}

const Wall* GetEditableOpeningWall(ElemTypeCode elemType, int32_t unId, int32_t* openingOut,
                                   int32_t* wallOut) {
  if (openingOut != nullptr) *openingOut = 0;
  if (wallOut != nullptr) *wallOut = 0;
  if (elemType != kWindType && elemType != kDoorType) return nullptr;
  int32_t opening = 0;
  const ElemHead* op = FindPlanElemByUnId(elemType, unId, &opening);
  if (op == nullptr || opening < 1) return nullptr;
  int32_t wall = GetOpeningWallCtx(opening, elemType == kWindType ? 2 : 1);
  // The indices are handed out before the state and edit right checks, so a null result can still
  // come with a valid opening and wall index.
  if (openingOut != nullptr) *openingOut = opening;
  if (wallOut != nullptr) *wallOut = wall;
  if (op->state <= 0) return nullptr;
  // The index is checked before the record is fetched, because the owner chain yields 0 when it
  // leads to no wall.
  if (wall < 1 || wall > GetElemCount(kWallType, nullptr, true)) return nullptr;
  const ElemHead* w = GetPlanWallRec(wall, true);
  if (w->state <= 0) return nullptr;
  if (CheckEditRight(w->layer, w->ownerId, w->lock, kWallType, 0, 0, 0) != 0) return nullptr;
  return reinterpret_cast<const Wall*>(w);
}

// Any type other than a window is looked up as a door, and layer 1 is returned when no wall is
// found.
int16_t GetOpeningWallLayer(ElemTypeCode elemType, int32_t openingInd) {
  int32_t wall = GetOpeningWallCtx(openingInd, elemType == kWindType ? 2 : 1);
  if (wall < 1 || wall > GetElemCount(kWallType, nullptr, true)) return 1;
  return GetPlanWallRec(wall, true)->layer;
}

Coord CalcWinDimCoord(int32_t winDimInd, int16_t which, Coord* out) {
  *out = {0.0, 0.0};
  if (which < 0 || which > 2) return *out;
  const ElemHead* rec = GetWinDimRec(winDimInd);
  const WinDim* wd = reinterpret_cast<const WinDim*>(rec);
  const bool window = wd->openingKind != 0;
  const int32_t opening = wd->opening;
  const int32_t wall = window ? GetWindWall(opening) : GetDoorWall(opening);
  const ElemHead* op = window ? GetWindRec(opening) : GetDoorRec(opening);
  const double pos = reinterpret_cast<const Wind*>(op)->pos;
  // When the dimension and the opening agree on the side, points 0 and 1 lie off the first face
  // and point 2 off the second; otherwise the faces are exchanged.
  const bool sameSide = ef::Read<uint8_t>(op, ef::kOpeningSide) == ef::Read<uint8_t>(rec, ef::kWinDimSide);
  // The stored distances are multiplied by the drawing scale factor, so the points move nearer to
  // or further from the wall when the scale changes.
  const double scale = CurDrawScale().factor;
  const double d1 = ef::Read<double>(rec, ef::kWinDimDist1) * scale;
  const double d2 = ef::Read<double>(rec, ef::kWinDimDist2) * scale;
  const double d3 = ef::Read<double>(rec, ef::kWinDimDist3) * scale;
  switch (which) {
    // Point 0 lies half of d3 beyond point 1 on the same face: with scaled distances d2 of 100 and
    // d3 of 150, they stand 175 and 100 from the wall.
    case 0: return CalcWallFacePoint(wall, sameSide ? 0 : 1, out, pos, 0.0, d3 / 2.0 + d2);
    case 1: return CalcWallFacePoint(wall, sameSide ? 0 : 1, out, pos, 0.0, d2);
    default: return CalcWallFacePoint(wall, sameSide ? 1 : 0, out, pos, 0.0, d1);
  }
}

// ---------------------------------------------------------------------------------------------
// Room boundary points on walls

void UpdRoomWallParams(int32_t roomData, const PolySubRec* poly, uint8_t* changedOut) {
  // Each boundary point has a 32-byte entry of two 16-byte halves. When one half refers to a wall
  // and the other is empty, the empty half receives the point's position from the wall's begin and
  // from its end.
  constexpr int kEntry = 32, kHalf = 16;
  constexpr uint8_t kWallRef = 2;
  tb::Handle heap = MemoHeapHdl();
  if (heap == nullptr) return;
  // The heap stays locked while data points into it. The loop below leaves bad entries with
  // continue and never returns, so the state is always restored at the end.
  tb::SignedByte state = LockHdlState(heap);
  // The block holds n + 1 entries (entry 0 unused); GetRoomDataMemoData has checked that they fit.
  char* data = GetRoomDataMemoData(roomData);
  const char* payload = GetMemoData(roomData, kMemoRoomData);
  const int32_t entries = data != nullptr && payload != nullptr ? ef::Read<int32_t>(payload, 0) : 0;
  // The smallest of the three counts limits the loop, so neither the polygon nor the entry block
  // is read past its end. With no room data it is 0 and nothing is changed.
  const int32_t points = std::min({poly->pointCount, GetPolyPointCount(poly->poly), entries});
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= points; ++i) {
    char* entry = data + static_cast<size_t>(i) * kEntry;
    uint8_t k0 = static_cast<uint8_t>(entry[0]), k1 = static_cast<uint8_t>(entry[kHalf]);
    char* wallHalf;
    char* valueHalf;
    // Just one half may hold the wall reference and the other must be 0; entries with any other
    // combination are left alone.
    if (k0 == kWallRef && k1 == 0) {
      wallHalf = entry;
      valueHalf = entry + kHalf;
    } else if (k1 == kWallRef && k0 == 0) {
      wallHalf = entry + kHalf;
      valueHalf = entry;
    } else {
      continue;
    }
    int32_t wallInd = ef::Read<int32_t>(wallHalf, 4);
    if (wallInd < 1 || wallInd > walls) {
      // A reference to a wall that is not in the table is cleared, so the next run finds both
      // halves empty and skips the entry.
      wallHalf[0] = 0;
      tb::SysBeep(1);
      continue;
    }
    Coord pt;
    if (!GetPolyCoord(poly->poly, i, &pt)) continue;
    const Wall* wall = reinterpret_cast<const Wall*>(GetWallRec(wallInd));
    Coord b = NodePos(wall->begNode), e = NodePos(wall->endNode);
    double v1, v2;
    if (IsCurved(wall->arcAngle)) {
      Coord c;
      CalcArcCenter(&b, &e, wall->arcAngle, &c);
      // Both sweeps must follow the wall's own turning sense, from begin to point and from point
      // to end.
      const bool cw = wall->arcAngle < 0.0;
      v1 = ArcSweepOfCoords(&c, &b, &pt, cw);
      v2 = ArcSweepOfCoords(&c, &pt, &e, cw);
    } else {
      Coord u = StoredDir(wall);
      // Projecting on the wall direction drops any distance across it: from (0, 0) to (10, 0), the
      // point (4, 1) gives 4 and 6. A point before the begin gives a negative first value.
      v1 = DotVect({pt.x - b.x, pt.y - b.y}, u);
      v2 = DotVect({e.x - pt.x, e.y - pt.y}, u);
    }
    ef::Write<float>(valueHalf, 4, static_cast<float>(v1));
    ef::Write<float>(valueHalf, 12, static_cast<float>(v2));
    if (changedOut != nullptr) *changedOut = 1;
  }
  RestoreHdlState(heap, state);
}
