/*
 * Runs the inputs that need several points, for rectangles and arcs, on top of InputPointFrom, and
 * snaps room vertices to walls. The rectangle inputs end in InputRectThird, which turns a fixed
 * corner, a direction and a diagonal point into corners; arcs go through InputArcFromCentre for
 * the radius and InputArcEnd for the sweep. Around a point input the code sets shared rubber, snap
 * and indicator state and takes it back afterwards, also when the input is cancelled. Callers
 * should use the output points only after a true result.
 */
#include "tools/input_steps.h"

#include <algorithm>
#include <cmath>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/elem_ref_points.h"
#include "plandraw/draw_procs.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/point_input.h"
#include "tools/coord_lock.h"
#include "tools/cursor_snap.h"
#include "tools/input_feedback.h"
#include "tools/input_services.h"
#include "tools/rubber_band.h"
#include "tools/rubber_wall.h"
#include "tools/snap_dirs.h"
#include "tools/snap_inputs.h"
#include "windows/section_windows.h"

namespace {

constexpr double kEps = 0.0001;
constexpr int16_t kAngleDimTool = 16;
constexpr int16_t kKindRubberLine = 2;
constexpr int16_t kKindThin = 7;
constexpr int16_t kKindRect = 8;
constexpr uint8_t kWallSideKind = 2;
constexpr uint8_t kWallPointKind = 3;

// Direction of a rectangle's first edge, of any length; InputRectThird normalizes it after the
// input.
Coord gRectDir{1, 0};
// Used up by one InputRectPolygon call of method 3, which then takes gRectDir instead of asking
// for a second point.
bool gRectDirFixed = false;
int16_t gOnePointKind = 0;
ArcInputRec gArc{};

bool SameCoord(const Coord& a, const Coord& b) { return std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps; }
bool SamePixel(const Coord& a, const Coord& b) {
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  return pa.h == pb.h && pa.v == pb.v;
}
double Dist(const Coord& a, const Coord& b) { return std::hypot(a.x - b.x, a.y - b.y); }

void SetInputPts(std::initializer_list<Coord> pts) { SnapInputs().inputPts.assign(pts); }
// Back to one point (InputPtLast 0).
void KeepFirstInputPt() {
  std::vector<Coord>& pts = SnapInputs().inputPts;
  if (pts.size() > 1) pts.resize(1);
}

void SecondIndicator(bool on) { SetInputIndicators(InputIndicatorOn(0) ? 1 : 0, on ? 1 : 0); }

// The radius line of an arc input, drawn in XOR (drawn twice it is gone).
void DrawRadiusLine(const Coord& centre, const Coord& radiusPt) {
  PenXorGray();
  const tb::Point a = CoordToPt(centre), b = CoordToPt(radiusPt);
  tb::MoveTo(a.h, a.v);
  tb::LineTo(b.h, b.v);
  tb::PenNormal();
}

}  // namespace

Coord& RectDirection() { return gRectDir; }
bool& RectDirectionFixed() { return gRectDirFixed; }
int16_t OnePointKind() { return gOnePointKind; }
void SetOnePointKind(int16_t kind) { gOnePointKind = kind; }
ArcInputRec& ArcInput() { return gArc; }

bool InputOnePoint(Coord* pt, int16_t pointKind) {
  gOnePointKind = pointKind;
  SetUniformFeedbackCursor(pointKind == 1 ? 29 : 28);
  SecondIndicator(true);
  SnapInfo snap{};
  const uint8_t done = GetInputPoint(pt, &snap);
  SecondIndicator(false);
  SetToolCursorKinds(false);
  gOnePointKind = 0;
  return done != 0;
}

// p1 is a corner and the input gives the one diagonally opposite. p2 sets the direction of the
// edges and, unless plain, where the input starts; equal points mean edges along the axes. When
// the result is false, corners is left unwritten.
bool InputRectThird(const Coord* p1, const Coord* p2, Coord corners[5], SnapInfo* hit, bool plain,
                    bool allowDegenerate) {
  if (p1 == nullptr || p2 == nullptr || corners == nullptr) return false;
  Coord start = *p1;
  bool guides = false;
  if (SameCoord(*p1, *p2)) {
    gRectDir = Coord{1, 0};
  } else {
    gRectDir = Coord{p2->x - p1->x, p2->y - p1->y};
    if (!plain) {
      // A rotated rectangle on the edge p1-p2: the edge's direction and its perpendicular, a guide
      // line along the edge and one across it at p2 help to find the width.
      start = *p2;
      AddSnapDir(kDirGuide, 0, std::atan2(gRectDir.y, gRectDir.x), true, true);
      AddGuideLine(*p1, *p2, nullptr, nullptr, true, false, 0);
      AddPerpGuideLine(*p1, *p2, false);
      SetCoordLock(0);
      guides = true;
    }
  }
  ToggleInputSnapPoint(p1, true);
  PointInputKind() = plain ? kKindThin : kKindRect;
  Coord p3 = start;
  SnapInfo snap{};
  const uint8_t done = InputPointFrom(start, &p3, SnapInfo{}, &snap, nullptr);
  // Cleaned up before done is tested, so a cancelled input leaves no guide, direction or snap
  // point behind.
  ClearGuideLines();
  if (guides) RemoveSnapDirs(kDirGuide, true);
  PointInputKind() = 0;
  ToggleInputSnapPoint(nullptr, true);
  if (hit != nullptr) *hit = snap;
  if (done == 0) return false;
  if (SameCoord(p3, *p1) || SamePixel(p3, *p1)) {
    if (!allowDegenerate) return false;
    std::fill(corners, corners + 5, *p1);
    return true;
  }
  // Read after the input, so a direction changed through RectDirection() while it ran counts.
  const double len = std::hypot(gRectDir.x, gRectDir.y);
  const Coord dir = len > kEps ? Coord{gRectDir.x / len, gRectDir.y / len} : Coord{1, 0};
  Coord c1{}, c3{};
  RectFromDiagonalDir(*p1, p3, dir, &c1, &c3);
  // From p1 (0,0) to p3 (4,3) along (1,0) the other corners are (4,0) and (0,3). With p3 at (4,0)
  // one of them falls back on p1: the rectangle has no width.
  if ((SameCoord(c1, *p1) || SameCoord(c3, *p1)) && !allowDegenerate) return false;
  corners[0] = *p1;
  corners[1] = c1;
  corners[2] = p3;
  corners[3] = c3;
  corners[4] = *p1;
  return true;
}

bool InputRectCorners(Coord* p1, Coord* p2, bool askSecond, bool allowDegenerate, Coord* corners) {
  if (p1 == nullptr || p2 == nullptr) return false;
  SetInputPts({*p1});
  SetToolCursorKinds(true);
  if (askSecond) {
    ToggleInputSnapPoint(p1, true);
    SnapInfo snap{};
    const uint8_t done = InputPointFrom(*p1, p2, SnapInfo{}, &snap, nullptr);
    ToggleInputSnapPoint(nullptr, true);
    if (done == 0 || SamePixel(*p1, *p2)) return false;
  } else {
    *p2 = *p1;
  }
  Coord local[5];
  return InputRectThird(p1, p2, corners != nullptr ? corners : local, nullptr, true, allowDegenerate);
}

bool DragRectFromPoint(Coord* pt, tb::Rect* rect) {
  if (pt == nullptr || rect == nullptr) return false;
  Coord p2{};
  Coord corners[5];
  if (!InputRectCorners(pt, &p2, false, false, corners)) return false;
  double xMin = corners[0].x, xMax = corners[0].x, yMin = corners[0].y, yMax = corners[0].y;
  for (int i = 1; i < 4; ++i) {
    xMin = std::min(xMin, corners[i].x);
    xMax = std::max(xMax, corners[i].x);
    yMin = std::min(yMin, corners[i].y);
    yMax = std::max(yMax, corners[i].y);
  }
  rect->left = XToPix(xMin);
  rect->right = XToPix(xMax);
  // Model y grows upwards and pixel rows downwards, so the largest y becomes the top.
  rect->top = YToPix(yMax);
  rect->bottom = YToPix(yMin);
  return true;
}

// Returns the entered point as it is, without projecting it onto the circle; InputArcFromCentre
// does that. trackAngle locks the input to the radius distance from the centre.
bool InputArcEnd(const Coord* centre, const Coord* radiusPt, Coord* endPt, const Coord* circleIn,
                 const Coord* circleOut, bool trackAngle) {
  if (centre == nullptr || radiusPt == nullptr || endPt == nullptr) return false;
  SetInputPts({*radiusPt, *centre});
  RubberFixedPt() = *radiusPt;
  gArc.centre = *centre;
  // Two circle points, when both are given, set the radius by their distance: (0,0) and (5,0) give
  // 5 wherever radiusPt lies.
  gArc.radius = circleIn != nullptr && circleOut != nullptr ? Dist(*circleIn, *circleOut) : Dist(*radiusPt, *centre);
  const double r = gArc.radius;
  gArc.box = Box{centre->x - r, centre->y - r, centre->x + r, centre->y + r};
  BoxToPixRect(&gArc.pixRect, gArc.box.xMin, gArc.box.yMin, gArc.box.xMax, gArc.box.yMax);
  // Two measures of the same direction: startAngle in QuickDraw degrees, clockwise from the top,
  // and radiusAngle in radians, counterclockwise from the x axis. A radius point straight right of
  // the centre has 90 and 0.
  tb::PtToAngle(&gArc.pixRect, CoordToPt(*radiusPt), &gArc.startAngle);
  gArc.radiusAngle = std::atan2(radiusPt->y - centre->y, radiusPt->x - centre->x);
  gArc.swap = false;
  // The rubber arc sweeps from the radius point to the cursor's angle.
  RubberCircleRec& circle = RubberCircle();
  circle = RubberCircleRec{};
  circle.centre = *centre;
  circle.radius = r;
  circle.pixRect = gArc.pixRect;
  circle.startAngle = gArc.startAngle;
  circle.curAngle = gArc.startAngle;
  // Restored below so that an enclosing input gets its own sweep mode back.
  const uint8_t keptSweep = RubberModes().arcSweep;
  RubberModes().arcSweep = 1;
  *endPt = *centre;
  PointInputKind() = kKindRubberLine;
  if (trackAngle) LockFromPoint(kLockDist, *centre, r);
  SecondIndicator(true);
  SnapInfo snap{};
  const uint8_t done = InputPointFrom(*centre, endPt, SnapInfo{}, &snap, nullptr);
  SecondIndicator(false);
  if (trackAngle) UnlockFromPoint();
  RubberModes().arcSweep = keptSweep;
  PointInputKind() = 0;
  return done != 0;
}

bool InputArcFromCentre(const Coord* centre, Coord* radiusPt, Coord* endPt, const Coord* circleIn,
                        const Coord* circleOut, bool* swapped, bool trackAngle, bool radiusKnown) {
  if (centre == nullptr || radiusPt == nullptr || endPt == nullptr) return false;
  if (swapped != nullptr) *swapped = false;
  // Taken down while the radius point is entered, so a call made during that input starts out
  // seeing false, and restored afterwards. For its radius point a nested call leaves the rubber
  // modes and PointInputKind as the outer input set them, and hands the point over in nestedPt.
  const bool nested = gArc.nested;
  gArc.nested = false;
  SetInputPts({*centre});
  ToggleInputSnapPoint(centre, true);
  SecondIndicator(true);
  bool ok = true;
  if (!nested) {
    RubberModes().arcRadius = 1;
    PointInputKind() = kKindRubberLine;
    RubberFixedPt() = *centre;
    RubberCircle().centre = *centre;
    RubberCircle().startAngle = 0;
    RubberCircle().curAngle = 0;
  }
  if (!radiusKnown) {
    *radiusPt = *centre;
    SnapInfo snap{};
    ok = InputPointFrom(*centre, radiusPt, SnapInfo{}, &snap, nullptr) != 0;
  }
  ToggleInputSnapPoint(nullptr, true);
  if (!nested) {
    RubberModes().arcRadius = 0;
    PointInputKind() = 0;
  } else {
    gArc.nestedPt = *radiusPt;
  }
  gArc.nested = nested;
  if (!ok || SameCoord(*radiusPt, *centre)) {
    SecondIndicator(false);
    PopPrompt();
    return false;
  }
  // Line and mark stay visible during the second input. The line is erased by drawing it again
  // from the same radiusPt, which is why the swap comes only after that.
  DrawRadiusLine(*centre, *radiusPt);
  ToggleEndMark(radiusPt, true);
  const double r = circleIn != nullptr && circleOut != nullptr ? Dist(*circleIn, *circleOut) : Dist(*radiusPt, *centre);
  ToggleInputSnapPoint(radiusPt, true);
  const bool done = InputArcEnd(centre, radiusPt, endPt, circleIn, circleOut, trackAngle);
  ToggleInputSnapPoint(nullptr, true);
  DrawRadiusLine(*centre, *radiusPt);
  ToggleEndMark(nullptr, true);
  bool result = false;
  if (done && !SameCoord(*endPt, *centre)) {
    result = true;
    if (ToolCode() != kAngleDimTool) {
      // Moves the end point onto the circle along its ray: centre (0,0), r 5 and end (6,8) have d
      // 10 and give (3,4). d cannot be 0, as an end on the centre was refused above.
      const double d = Dist(*endPt, *centre);
      *endPt = Coord{centre->x + (endPt->x - centre->x) * r / d, centre->y + (endPt->y - centre->y) * r / d};
    }
    if (gArc.swap) {
      std::swap(*radiusPt, *endPt);
      if (swapped != nullptr) *swapped = true;
    }
  }
  gArc.swap = false;
  SecondIndicator(false);
  KeepFirstInputPt();
  return result;
}

// Method 2 gives a rectangle parallel to the axes, method 3 one turned to a first edge; other
// methods are refused.
bool InputRectPolygon(Coord* pt1, Coord coords[4], int16_t method) {
  if (pt1 == nullptr || coords == nullptr || (method != 2 && method != 3)) return false;
  Coord p2{};
  Coord corners[5];
  if (method == 2) {
    if (!InputRectCorners(pt1, &p2, false, false, corners)) return false;
  } else if (gRectDirFixed) {
    gRectDirFixed = false;
    const double len = std::hypot(gRectDir.x, gRectDir.y);
    if (!(len > kEps)) return false;
    // A point one unit along the direction stands in for the second input point: direction (3,4)
    // from (10,10) gives (10.6,10.8).
    p2 = Coord{pt1->x + gRectDir.x / len, pt1->y + gRectDir.y / len};
    if (!InputRectThird(pt1, &p2, corners, nullptr, false, false)) return false;
  } else {
    SetInputPts({*pt1});
    ToggleInputSnapPoint(pt1, true);
    SnapInfo snap{};
    const uint8_t done = InputPointFrom(*pt1, &p2, SnapInfo{}, &snap, nullptr);
    ToggleInputSnapPoint(nullptr, true);
    if (done == 0 || SamePixel(*pt1, p2)) return false;
    if (!InputRectThird(pt1, &p2, corners, nullptr, false, false)) return false;
  }
  std::copy(corners, corners + 4, coords);
  return true;
}

void SnapRoomVertex(tb::Point* pixel, Coord* modelPt, SnapRef* hit) {
  if (pixel == nullptr || modelPt == nullptr || hit == nullptr) return;
  TypeSet kinds{};
  EmptyTypeSet(&kinds);
  AddToTypeSet(&kinds, kWallSideKind);
  AddToTypeSet(&kinds, kWallPointKind);
  *hit = SnapRef{};
  tb::Point pix = *pixel;
  Coord at = *modelPt;
  SnapCursorPt(&pix, &at, nullptr, &kinds, hit, false, false);
  // Wall points win: kind 1 is let in only when the first pass found nothing or just a side. The
  // search restarts from the caller's point, as the first pass may have moved the copies.
  if (hit->kind == 0 || hit->kind == kWallSideKind) {
    AddToTypeSet(&kinds, 1);
    pix = *pixel;
    at = *modelPt;
    *hit = SnapRef{};
    SnapCursorPt(&pix, &at, nullptr, &kinds, hit, false, false);
  }
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  const Wall* wall = (hit->kind == kWallSideKind || hit->kind == kWallPointKind) && hit->index >= 1 && hit->index <= walls
                         ? reinterpret_cast<const Wall*>(GetElemRec(kWallType, hit->index))
                         : nullptr;
  if (hit->kind == kWallSideKind && wall != nullptr) {
    // A side counts only where the wall's reference line lies on one of its faces.
    const bool onFace = std::fabs(wall->offset) < kEps || std::fabs(std::fabs(wall->offset) - wall->thick) < kEps;
    if (!onFace) hit->kind = 0;
  }
  if (hit->kind == kWallPointKind && hit->sub > 4 && wall != nullptr) {
    // A sub above 4 is replaced by one of a pair, odd by 1 or 4, even by 2 or 3; sub 5 thus
    // compares 1 with 4. The one nearer to the caller's unsnapped point wins, and a tie goes to
    // the first.
    const int16_t a = hit->sub % 2 != 0 ? 1 : 2;
    const int16_t b = hit->sub % 2 != 0 ? 4 : 3;
    SelItem ia{kWallPointKind, 0, a, hit->index}, ib{kWallPointKind, 0, b, hit->index};
    Coord ca = at, cb = at;
    GetElemRefCoord(&ca, &ia);
    GetElemRefCoord(&cb, &ib);
    const bool first = Dist(ca, *modelPt) <= Dist(cb, *modelPt);
    hit->sub = first ? a : b;
    at = first ? ca : cb;
  }
  // Without a hit the caller's pixel and model point stay as they were.
  if (hit->kind == 0) {
    hit->sub = 0;
    hit->index = 0;
  } else {
    *modelPt = at;
    *pixel = pix;
  }
}
