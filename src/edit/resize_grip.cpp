/*
 * Turns a clicked point into a grip on a selected element and then into the point the user drags
 * it to. FindResizeGrip tries its kinds of grip in stages and returns from the first stage that
 * matches. InputResizeGrip picks the point input that suits the grip's class and sets up the
 * guides, prompt and input modes around it. The two share gBoxCorners: the search fills it, and
 * the input reads it for the box guides and the rectangle's direction. Element records are only
 * read here, through local copies.
 */
#include "edit/resize_grip.h"

#include "base/screen_mapping.h"
#include "base/text_measure.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "base/cursors.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "edit/edit_xform.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/points_boxes.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/point_input.h"
#include "tools/input_feedback.h"
#include "tools/input_steps.h"
#include "tools/rubber_band.h"
#include "tools/rubber_wall.h"
#include "tools/snap_dirs.h"
#include "tools/symb_hotspot_stretch.h"
#include "windows/prompt_stack.h"

namespace {

namespace ef = elemfields;
// One tolerance serves both plan distances and arc angles: it decides whether a point lies on a
// circle, whether two box corners differ and whether a wall counts as curved.
constexpr double kResizeGripEps = 0.0001;
// Point input kinds: the rubber band with its figure, and the rectangle along RectDirection.
constexpr int16_t kKindRubberLine = 2;
constexpr int16_t kKindRect = 8;

// The four corners of a box input, as AddBoxGuides reads them; count 0 outside such an input.
Coord gBoxCorners[4];
// The search writes gBoxCorners without touching this count. InputResizeGrip sets it to 4 just for
// a box input and back to 0 afterwards, so AddBoxGuides ignores corners left from an earlier
// search.
int32_t gBoxCount = 0;

// The range test has to come first, since it keeps GetElemRec from being asked for an index
// outside 1..CountOf. A state of 0 or less makes the element count as absent.
bool Live(ElemTypeCode type, int32_t ind) {
  return ind >= 1 && ind <= CountOf(type) && GetElemRec(type, ind)->state > 0;
}

// T must be the record type that belongs to the table, as the compiler can't check the pairing.
// The index is expected to have passed Live already.
template <class T>
T Read(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

// IsCoordOnArc takes an ElemEdge, so the arc's bytes are copied into one. The static_assert stops
// the build if the two sizes ever drift apart.
bool IsOnArcRec(const Arc& a, Coord pt) {
  ElemEdge e;
  static_assert(sizeof(ElemEdge) == sizeof(Arc));
  std::memcpy(&e, &a, sizeof e);
  return IsCoordOnArc(&e, &pt);
}

// The editable, ungrouped selection items of the given item kinds, in list order.
template <class Fn>
void ForEachItem(std::initializer_list<int> kinds, Fn fn) {
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item) || item.kind == 0) continue;
    bool wanted = false;
    for (int k : kinds) wanted = wanted || item.kind == k;
    if (!wanted) continue;
    // An item is passed over when the right check gives anything but 0 or when it has a top group,
    // so a grouped element offers no grip even if it is selected.
    if (CheckSelEditRight(item, 0, false) != 0 || GetSelItemTopGroup(item) > 0) continue;
    // A true result from fn ends the walk, so within one call the earliest matching item in the
    // list wins.
    if (fn(item.index)) return;
  }
}

// The nearer the arc angle is to zero, the further away the arc's centre lies, so tiny angles are
// treated as straight before any centre is computed.
bool WallCurved(const Wall& w) { return std::fabs(w.arcAngle) > kResizeGripEps; }

// Gives a curved wall the shape of an arc record so that the arc tests can be used on it. Call it
// only when WallCurved holds. A wall from (0,0) to (2,0) bent into a half circle gets centre (1,0)
// and radius 1; the sign of arcAngle sets the clockwise flag.
void WallArc(const Wall& w, Coord* centre, Arc* asArc) {
  const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
  CalcArcCenter(&b, &e, w.arcAngle, centre);
  std::memset(asArc, 0, sizeof *asArc);
  asArc->centre = *centre;
  asArc->radius = std::hypot(b.x - centre->x, b.y - centre->y);
  asArc->beg = b;
  asArc->end = e;
  asArc->begAng = CalcAng(centre, &b);
  asArc->endAng = CalcAng(centre, &e);
  asArc->clockwise = w.arcAngle < 0.0 ? 1 : 0;
}

bool Wall2Curved(const Wall2& w) { return std::fabs(w.arcAngle) > kResizeGripEps; }

// The reference arc of a curved Wall2 as an arc record, as WallArc gives a wall's.
void Wall2Arc(const Wall2& w, Coord* centre, Arc* asArc) {
  CalcArcCenter(&w.begC, &w.endC, w.arcAngle, centre);
  std::memset(asArc, 0, sizeof *asArc);
  asArc->centre = *centre;
  asArc->radius = std::hypot(w.begC.x - centre->x, w.begC.y - centre->y);
  asArc->beg = w.begC;
  asArc->end = w.endC;
  asArc->begAng = CalcAng(centre, &w.begC);
  asArc->endAng = CalcAng(centre, &w.endC);
  asArc->clockwise = w.arcAngle < 0.0 ? 1 : 0;
}

}  // namespace

// The comparison is strict and a null circle gives false. With centre (0,0) and radius 5, (3,4) is
// on the circle, while (3,4.001) is about 0.0008 off and is not.
bool IsOnCircle(Coord pt, const Circ* circ) {
  if (circ == nullptr) return false;
  return std::fabs(std::hypot(pt.x - circ->centre.x, pt.y - circ->centre.y) - circ->radius) < kResizeGripEps;
}

// Each stage returns as soon as one of its candidates is filled, so wall, wall2, arc and circ are
// still empty when a later stage reuses them. A new stage must keep to this, or an old candidate
// would be returned as its result.
ResizeGrip FindResizeGrip(Coord clicked, const Coord3D* pt3D) {
  if (pt3D != nullptr) clicked = Coord{pt3D->x, pt3D->y};
  ResizeGrip wall, line, arc, circ, found;
  // 1. Ends of straight elements: a wall beats a line.
  ForEachItem({1, 2, 3}, [&](int32_t i) {
    if (!Live(kWallType, i)) return false;
    const Wall w = Read<Wall>(kWallType, i);
    if (WallCurved(w)) return false;
    const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
    // The fixed point is the opposite end, because the input is drawn from the end that stays. The
    // two -1 values are the hotspot opposites, which walls don't have.
    if (EqualCoord(&clicked, &b)) wall = ResizeGrip{1, kWallType, i, 1, -1, -1, e};
    else if (EqualCoord(&clicked, &e)) wall = ResizeGrip{1, kWallType, i, 2, -1, -1, b};
    return wall.gripClass != 0;
  });
  if (pt3D == nullptr) {
    ForEachItem({25, 26}, [&](int32_t i) {
      if (!Live(kLineType, i)) return false;
      const Line l = Read<Line>(kLineType, i);
      if (EqualCoord(&clicked, &l.beg)) line = ResizeGrip{1, kLineType, i, 1, -1, -1, l.end};
      else if (EqualCoord(&clicked, &l.end)) line = ResizeGrip{1, kLineType, i, 2, -1, -1, l.beg};
      return line.gripClass != 0;
    });
  }
  // Straight Wall2s, like lines, give no end grip for a point of the 3D window.
  ResizeGrip wall2;
  if (pt3D == nullptr) {
    ForEachItem({21, 55, 56}, [&](int32_t i) {
      if (!Live(kWall2Type, i)) return false;
      const Wall2 w = Read<Wall2>(kWall2Type, i);
      if (Wall2Curved(w)) return false;
      if (EqualCoord(&clicked, &w.begC)) wall2 = ResizeGrip{1, kWall2Type, i, 1, -1, -1, w.endC};
      else if (EqualCoord(&clicked, &w.endC)) wall2 = ResizeGrip{1, kWall2Type, i, 2, -1, -1, w.begC};
      return wall2.gripClass != 0;
    });
  }
  // Priority is settled here, not by list order: a line selected before a wall still loses to it
  // when both end at the clicked point.
  if (wall.gripClass != 0) return wall;
  if (wall2.gripClass != 0) return wall2;
  if (line.gripClass != 0) return line;
  // 2. Ends of curved elements: a curved wall replaces an arc; a circle counts only alone.
  ForEachItem({27, 28}, [&](int32_t i) {
    if (!Live(kArcType, i)) return false;
    const Arc a = Read<Arc>(kArcType, i);
    const bool cw = a.clockwise != 0;
    // The input sweeps from the fixed end to the dragged one. Dragging the end follows the arc's
    // own direction, but dragging the begin runs it backwards, so the flag is inverted: a
    // counterclockwise arc held at its end gets 1.
    if (EqualCoord(&clicked, &a.beg)) arc = ResizeGrip{2, kArcType, i, 1, -1, -1, a.end, a.centre, a.radius, uint8_t(cw ? 0 : 1)};
    else if (EqualCoord(&clicked, &a.end)) arc = ResizeGrip{2, kArcType, i, 2, -1, -1, a.beg, a.centre, a.radius, uint8_t(cw ? 1 : 0)};
    return arc.gripClass != 0;
  });
  ForEachItem({1, 2, 3}, [&](int32_t i) {
    if (!Live(kWallType, i)) return false;
    const Wall w = Read<Wall>(kWallType, i);
    if (!WallCurved(w)) return false;
    Coord c{};
    Arc as{};
    WallArc(w, &c, &as);
    const bool cw = w.arcAngle < 0.0;
    if (EqualCoord(&clicked, &as.beg)) wall = ResizeGrip{2, kWallType, i, 1, -1, -1, as.end, c, as.radius, uint8_t(cw ? 0 : 1)};
    else if (EqualCoord(&clicked, &as.end)) wall = ResizeGrip{2, kWallType, i, 2, -1, -1, as.beg, c, as.radius, uint8_t(cw ? 1 : 0)};
    return wall.gripClass != 0;
  });
  ForEachItem({21, 55, 56}, [&](int32_t i) {
    if (!Live(kWall2Type, i)) return false;
    const Wall2 w = Read<Wall2>(kWall2Type, i);
    if (!Wall2Curved(w)) return false;
    Coord c{};
    Arc as{};
    Wall2Arc(w, &c, &as);
    const bool cw = w.arcAngle < 0.0;
    if (EqualCoord(&clicked, &as.beg)) wall2 = ResizeGrip{2, kWall2Type, i, 1, -1, -1, as.end, c, as.radius, uint8_t(cw ? 0 : 1)};
    else if (EqualCoord(&clicked, &as.end)) wall2 = ResizeGrip{2, kWall2Type, i, 2, -1, -1, as.beg, c, as.radius, uint8_t(cw ? 1 : 0)};
    return wall2.gripClass != 0;
  });
  ForEachItem({29, 30}, [&](int32_t i) {
    if (!Live(kCircType, i)) return false;
    const Circ c = Read<Circ>(kCircType, i);
    const double r = c.radius;
    // The points go round from 0 degrees in steps of 90. With centre (10,10) and radius 5 they are
    // (15,10), (10,15), (5,10) and (10,5), so a click at (5,10) gives point 3.
    const Coord q[4] = {{c.centre.x + r, c.centre.y}, {c.centre.x, c.centre.y + r},
                        {c.centre.x - r, c.centre.y}, {c.centre.x, c.centre.y - r}};
    for (int16_t k = 0; k < 4; ++k) {
      if (EqualCoord(&clicked, &q[k])) {
        // A circle has no opposite end, so the grabbed quadrant point itself becomes the fixed
        // point and the sweep starts from there.
        circ = ResizeGrip{2, kCircType, i, static_cast<int16_t>(k + 1), -1, -1, q[k], c.centre, r, 1};
        return true;
      }
    }
    return false;
  });
  // The order differs from the straight ends: here a Wall2 comes before a wall.
  if (wall2.gripClass != 0) return wall2;
  if (wall.gripClass != 0) return wall;
  if (arc.gripClass != 0) return arc;
  if (circ.gripClass != 0) return circ;
  // 3. Points on curved bodies: a radius input from the centre.
  ForEachItem({27, 28}, [&](int32_t i) {
    if (!Live(kArcType, i)) return false;
    const Arc a = Read<Arc>(kArcType, i);
    // Ends were tried in the stage before, so a hit here is a point along the body. The fixed
    // point is the centre, as the distance from it gives the new radius.
    if (IsOnArcRec(a, clicked)) arc = ResizeGrip{3, kArcType, i, 0, -1, -1, a.centre, a.centre, a.radius};
    return arc.gripClass != 0;
  });
  ForEachItem({1, 2, 3}, [&](int32_t i) {
    if (!Live(kWallType, i)) return false;
    const Wall w = Read<Wall>(kWallType, i);
    if (!WallCurved(w)) return false;
    Coord c{};
    Arc as{};
    WallArc(w, &c, &as);
    if (IsOnArcRec(as, clicked)) wall = ResizeGrip{3, kWallType, i, 0, -1, -1, c, c, as.radius};
    return wall.gripClass != 0;
  });
  ForEachItem({21, 55, 56}, [&](int32_t i) {
    if (!Live(kWall2Type, i)) return false;
    const Wall2 w = Read<Wall2>(kWall2Type, i);
    if (!Wall2Curved(w)) return false;
    Coord c{};
    Arc as{};
    Wall2Arc(w, &c, &as);
    if (IsOnArcRec(as, clicked)) wall2 = ResizeGrip{3, kWall2Type, i, 0, -1, -1, c, c, as.radius};
    return wall2.gripClass != 0;
  });
  ForEachItem({29, 30}, [&](int32_t i) {
    if (!Live(kCircType, i)) return false;
    const Circ c = Read<Circ>(kCircType, i);
    if (IsOnCircle(clicked, &c)) circ = ResizeGrip{3, kCircType, i, 0, -1, -1, c.centre, c.centre, c.radius};
    return circ.gripClass != 0;
  });
  if (wall2.gripClass != 0) return wall2;
  if (wall.gripClass != 0) return wall;
  if (arc.gripClass != 0) return arc;
  if (circ.gripClass != 0) return circ;
  // 4. Hotspots of library-part instances, then picture corners.
  const struct {
    int kind;
    int16_t symbKind;
    ElemTypeCode type;
  } libKinds[] = {{10, 3, kSymbType}, {39, 4, kLightType}, {45, 5, kVirtSyType}};
  // Returning inside the loop puts objects before lamps and lamps before virtual symbols, whatever
  // their order in the selection.
  for (const auto& lk : libKinds) {
    ForEachItem({lk.kind}, [&](int32_t i) {
      int16_t g = -1, xo = -1, yo = -1;
      if (!FindStretchHotspots(i, lk.symbKind, clicked, pt3D, &g, &xo, &yo)) return false;
      Coord r[2], corners[4], fixed{};
      if (!GetSymbStretchBox(i, lk.symbKind, g, xo, yo, r, corners, &fixed, false)) return false;
      found = ResizeGrip{4, lk.type, i, g, xo, yo, fixed};
      // A hotspot lacking an opposite in x or y can't span a box, so its input is held to one
      // direction. The axis runs from the clicked point to the fixed one: a click at (4,0) with
      // (0,0) fixed gives (-1,0).
      found.oneAxis = xo < 0 || yo < 0;
      if (found.oneAxis) UnitVect(&found.axis, fixed.x - clicked.x, fixed.y - clicked.y);
      std::memcpy(gBoxCorners, corners, sizeof corners);
      return true;
    });
    if (found.gripClass != 0) return found;
  }
  if (pt3D == nullptr) {
    ForEachItem({31}, [&](int32_t i) {
      if (!Live(kPictObjType, i)) return false;
      const PictObj p = Read<PictObj>(kPictObjType, i);
      Coord c[4];
      GetPictObjCorners(&p, c);
      for (int16_t k = 0; k < 4; ++k) {
        if (EqualCoord(&clicked, &c[k])) {
          found = ResizeGrip{4, kPictObjType, i, k, -1, -1, c[(k + 2) % 4]};
          // The corners are stored starting with the grabbed one, so entries 0 and 1 span a side
          // that meets it. For k = 3 the order is 3, 0, 1, 2 and the fixed corner is 1.
          for (int j = 0; j < 4; ++j) gBoxCorners[j] = c[(k + j) % 4];
          return true;
        }
      }
      return false;
    });
  }
  if (pt3D == nullptr && found.gripClass == 0) {
    // Then the corners of text boxes.
    ForEachItem({54}, [&](int32_t i) {
      if (!Live(kWordType, i)) return false;
      const Word w = Read<Word>(kWordType, i);
      TextBoxRec box{};
      CalcWordBox(&box, &w, false);
      for (int16_t k = 0; k < 4; ++k) {
        if (EqualCoord(&clicked, &box.corners[k])) {
          found = ResizeGrip{4, kWordType, i, k, -1, -1, box.corners[(k + 2) % 4]};
          for (int j = 0; j < 4; ++j) gBoxCorners[j] = box.corners[(k + j) % 4];
          return true;
        }
      }
      return false;
    });
  }
  // A point from the 3D window stops here, so section lines can be grabbed only by a plan point.
  if (found.gripClass != 0 || pt3D != nullptr) return found;
  // 5. Section lines: the first point, the last, the depth line's midpoint, then each segment's.
  ForEachItem({6, 37}, [&](int32_t i) {
    if (!Live(kCutPlaneType, i)) return false;
    const CutPlane c = Read<CutPlane>(kCutPlaneType, i);
    // The count comes from the plan file: only one the record can hold is walked.
    const int32_t n = c.pointCount;
    // The lower bound matters too: both ends need a neighbour, and with a count of 1 the read of
    // p[n - 2] would fall before the array.
    if (n < 2 || n > 10) return false;
    const Coord* p = c.pts;
    // The neighbour stays fixed and the axis points from it towards the end, which is the reverse
    // of a hotspot's axis.
    auto oneAxisFrom = [&](int16_t point, Coord end, Coord neighbour) {
      found = ResizeGrip{5, kCutPlaneType, i, point, -1, -1, neighbour};
      found.oneAxis = true;
      UnitVect(&found.axis, end.x - neighbour.x, end.y - neighbour.y);
    };
    if (EqualCoord(&clicked, &p[0])) {
      oneAxisFrom(0, p[0], p[1]);
      return true;
    }
    if (EqualCoord(&clicked, &p[n - 1])) {
      oneAxisFrom(10, p[n - 1], p[n - 2]);
      return true;
    }
    if (ef::Read<uint8_t>(&c, ef::kCutPlaneDepthLine) != 0) {
      Coord b{}, e{};
      CalcCutPlaneDepthLine(&c, &b, &e);
      const Coord m{(b.x + e.x) / 2, (b.y + e.y) / 2};
      if (EqualCoord(&clicked, &m)) {
        // Nothing on the section line serves as an anchor for this move, so the input starts from
        // the clicked point itself.
        found = ResizeGrip{5, kCutPlaneType, i, -3, -1, -1, clicked};
        return true;
      }
    }
    // Segment k joins points k - 1 and k. For (0,0), (4,0), (4,6) a click at (4,3) meets segment 2
    // and gives 13. The codes run from 12 to 20 at most, clear of 10 for the last point.
    for (int32_t k = 1; k < n; ++k) {
      const Coord m{(p[k - 1].x + p[k].x) / 2, (p[k - 1].y + p[k].y) / 2};
      if (EqualCoord(&clicked, &m)) {
        found = ResizeGrip{5, kCutPlaneType, i, static_cast<int16_t>(11 + k), -1, -1, clicked};
        return true;
      }
    }
    return false;
  });
  return found;
}

void AddBoxGuides(Coord clicked, Coord fixed, const Coord3D* clicked3D, const Coord3D* fixed3D) {
  if (gBoxCount != 4) return;
  if (clicked3D != nullptr) clicked = Coord{clicked3D->x, clicked3D->y};
  if (fixed3D != nullptr) fixed = Coord{fixed3D->x, fixed3D->y};
  auto differs = [](Coord a, Coord b) { return std::fabs(a.x - b.x) > kResizeGripEps || std::fabs(a.y - b.y) > kResizeGripEps; };
  for (const Coord& c : gBoxCorners) {
    // Leaving out the clicked and the fixed corner normally leaves two guides, along the two sides
    // that meet at the clicked point.
    if (differs(c, clicked) && differs(c, fixed)) AddGuideLine(clicked, c, nullptr, nullptr, true, false, 0);
  }
}

namespace {

// The QuickDraw angle of a plan point on the circle whose pixel rectangle is given.
int16_t PixAngle(const tb::Rect& rect, Coord pt) {
  int16_t a = 0;
  tb::PtToAngle(&rect, CoordToPt(pt), &a);
  return a;
}

// The input of the new radius, the circle (or the arc between its ends) following the cursor.
uint8_t InputRadius(const ResizeGrip& g, Coord clicked, Coord* result) {
  RubberCircleRec& circle = RubberCircle();
  circle = RubberCircleRec{};
  circle.centre = g.centre;
  circle.radius = g.radius;
  // The pixel rectangle must be set before the angles below, since PixAngle measures them against
  // it.
  BoxToPixRect(&circle.pixRect, g.centre.x - g.radius, g.centre.y - g.radius, g.centre.x + g.radius,
               g.centre.y + g.radius);
  // A circle skips this block and keeps the angles of a freshly reset record.
  if (g.type == kArcType || g.type == kWallType || g.type == kWall2Type) {
    // The arc runs between its ends; QuickDraw angles run clockwise from the top.
    Coord b{}, e{};
    if (g.type == kArcType) {
      const Arc a = Read<Arc>(kArcType, g.index);
      b = a.beg;
      e = a.end;
      // Swapping the ends of a clockwise arc makes b to e the counterclockwise run in both cases,
      // so the two angle fields keep one meaning.
      if (a.clockwise != 0) std::swap(b, e);
    } else {
      Coord c{};
      Arc as{};
      if (g.type == kWallType) WallArc(Read<Wall>(kWallType, g.index), &c, &as);
      else Wall2Arc(Read<Wall2>(kWall2Type, g.index), &c, &as);
      b = as.beg;
      e = as.end;
      if (as.clockwise != 0) std::swap(b, e);
    }
    circle.curAngle = PixAngle(circle.pixRect, e);
    circle.startAngle = PixAngle(circle.pixRect, b);
  }
  // The radius mode and the input kind are shared state: they must be set before InputPointFrom
  // and put back after it, or the next point input would run in this mode.
  const uint8_t keptRadius = RubberModes().arcRadius;
  RubberModes().arcRadius = 1;
  PointInputKind() = kKindRubberLine;
  SnapInfo snap{};
  *result = clicked;
  const uint8_t done = InputPointFrom(g.centre, result, SnapInfo{}, &snap, nullptr);
  PointInputKind() = 0;
  RubberModes().arcRadius = keptRadius;
  return done;
}

}  // namespace

// Both outputs are optional and are written even when the result is false; without a grip they
// hold the clicked point. Callers must therefore go by the return value.
bool InputResizeGrip(Coord* out, const Coord3D* pt3D, Coord clicked, Coord3D* out3D) {
  gBoxCount = 0;
  const ResizeGrip g = FindResizeGrip(clicked, pt3D);
  Coord result = clicked;
  bool ok = false;
  if (g.gripClass == 0) {
    Beep(1);
  } else {
    // Each case leaves the switch by break, so the prompt is popped and the guides are cleared on
    // success and failure alike. An early return in a case would leave both behind.
    PushPrompt(522, 30, 1);
    SnapInfo snap{};
    switch (g.gripClass) {
      case 1:
        AddGuideLine(g.fixed, clicked, nullptr, nullptr, true, false, 0);
        ok = InputPointFrom(g.fixed, &result, SnapInfo{}, &snap, nullptr) != 0;
        break;
      // InputArcEnd gets no direction argument, so the flag is set on the edit transformation
      // before the call. It is not reset afterwards and still holds the sweep direction once this
      // function returns.
      case 2: {
        // The arc from the fixed end about the centre follows the cursor's angle.
        CurEditXform().clockwise = g.clockwise;
        Coord from = g.fixed;
        ok = InputArcEnd(&g.centre, &from, &result, nullptr, nullptr, false);
        break;
      }
      case 3: ok = InputRadius(g, clicked, &result) != 0; break;
      case 5:
        // An end slides along its segment from its neighbour; a depth line or segment moves across.
        if (g.oneAxis) AddGuideLine(g.fixed, Coord{g.fixed.x + g.axis.x, g.fixed.y + g.axis.y}, nullptr, nullptr, true, false, 0);
        ok = InputPointFrom(g.fixed, &result, SnapInfo{}, &snap, nullptr) != 0;
        break;
      default:
        if (g.oneAxis) {
          // The point keeps to the direction from the clicked point to the fixed point.
          AddGuideLine(clicked, g.fixed, nullptr, nullptr, true, false, 0);
        } else {
          // A box from the fixed corner, its sides along the element's, with guides to its corners.
          gBoxCount = 4;
          // The count of 4 must already be set at this point, because AddBoxGuides draws nothing
          // without it.
          AddGuideLine(g.fixed, clicked, nullptr, nullptr, true, false, 0);
          AddBoxGuides(clicked, g.fixed, pt3D, nullptr);
          // The rectangle takes its direction from the element's own side, so a turned picture or
          // text box is stretched along its sides and not along the plan axes.
          RectDirection() = UnitDir(gBoxCorners[0], gBoxCorners[1]);
          PointInputKind() = kKindRect;
        }
        ok = InputPointFrom(g.fixed, &result, SnapInfo{}, &snap, nullptr) != 0;
        // Both settings go back to their defaults, a plain input and a horizontal direction. The
        // one-axis branch passes here too, although it changed neither.
        PointInputKind() = 0;
        RectDirection() = Coord{1.0, 0.0};
        break;
    }
    PopPrompt();
    ClearGuideLines();
    gBoxCount = 0;
  }
  if (out != nullptr) *out = result;
  // The input works in the plan, so the height is carried over from the clicked 3D point, or is 0
  // for a plan click.
  if (out3D != nullptr) *out3D = Coord3D{result.x, result.y, pt3D != nullptr ? pt3D->z : 0.0};
  return ok;
}
