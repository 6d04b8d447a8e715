/*
 * Draws walls, columns, slabs and roofs of the plan from copies of their database records into the
 * current target, be it the screen, a plot or one of the export sinks. The column, slab and roof
 * drawers share one course: fetch the record, skip the element when its box is outside the view,
 * open a group in the main display list, draw, close the group, draw the label. The modes for
 * recording, removing, plot pass and target are global state that must be set before a drawer is
 * called. Removal runs through the same drawers, so it must produce the same kinds, subs and keys
 * that recording did.
 */
#include "plandraw/constr_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/stories.h"
#include "database/elem_ind_checks.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/wall_geometry.h"
#include "plandraw/export_sinks.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/drawn_box.h"
#include "plandraw/dim_draw_other.h"
#include "plandraw/text_draw.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/basic_elems.h"
#include "plandraw/line_types.h"
#include "plandraw/poly_fill.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/story_tests.h"
#include "platform/toolbox/quickdraw.h"
#include "walls/wall_draw.h"
#include "walls/wall2_draw.h"

namespace ef = elemfields;

namespace {

// ResetConstrDrawOptions repeats these start values, so a changed default has to be changed in
// both places.
uint8_t gPivotShown = 1;
int16_t gLTBelow = 1;
int16_t gLTAbove = 1;
uint8_t gMiniWindows = 0;
uint8_t gMiniWinDims = 0;
// Set by DrwColuBody when it began an export element that DrwColu ends.
bool gExpElemOpen = false;

// Item kinds of the snap references.
constexpr uint8_t kColuKind = 52;
// This kind also steers drawing: DrwSlabPoly takes a contour whose vertex reference has it for a
// slab and compares its index with the plan's story slab.
constexpr uint8_t kSlabVertexKind = 11;
constexpr uint8_t kSlabEdgeKind = 12;
constexpr uint8_t kOldRoofKind = 14;
constexpr uint8_t kNewRoofVertexKind = 15;
constexpr uint8_t kNewRoofEdgeKind = 16;
constexpr uint8_t kPivotKind = 17;


// Culling is for the screen outside plot passes; other output must not depend on which part of the
// plan the window shows.
bool CullsHere() { return gPlotPass() == 0 && IsScreenTarget(); }

// Widens the drawn box while recording; true when the box lies wholly outside the view (touching
// its edge does not count).
bool CulledBox(const Box& box) {
  // The box is widened before the view test, so an element that is culled still counts in the
  // drawn extent.
  if (gRecording() != 0 && gRemoving() == 0) AddToDrawnBox(&box);
  const Box view = GetVisibleModelBox();
  return IsBoxOutside(&box, &view);
}

// Label numbers start at 1, and 0 means the element has none. Culled elements call this too,
// because a label can lie in view while its element does not.
void DrawLabelOf(int32_t label) {
  if (label > 0 && gMiniature() == 0) DrwLabel(label);
}

// Needs n of at least 1, since the first point seeds the box.
Box BoxOfCoords(const Coord* c, int n) {
  Box b{c[0].x, c[0].y, c[0].x, c[0].y};
  for (int i = 1; i < n; ++i) {
    b.xMin = std::min(b.xMin, c[i].x);
    b.yMin = std::min(b.yMin, c[i].y);
    b.xMax = std::max(b.xMax, c[i].x);
    b.yMax = std::max(b.yMax, c[i].y);
  }
  return b;
}

// Opens a group record of the opcode in the main list (removing: takes the element's records out
// instead); the group's offset, or -1 when none was opened.
int32_t OpenGroup(uint8_t opcode, int16_t pen, int32_t key, const void* rec = nullptr, int32_t size = 0) {
  // The -1 makes the matching CloseGroup do nothing, so callers can pair the two calls without
  // testing the mode.
  if (gRecording() == 0) return -1;
  if (gRemoving() != 0) {
    RemoveDispRecs(opcode, key);
    return -1;
  }
  DispRec g{};
  g.opcode = opcode;
  // The record holds the pen in one byte. Clamping turns pen 300 into 255, where a bare cast would
  // wrap it to 44.
  g.pen = static_cast<uint8_t>(std::clamp<int16_t>(pen, 1, 255));
  g.key = key;
  g.size = sizeof g;
  // A caller with no record of its own gets the bare header as its group record.
  if (rec == nullptr) {
    rec = &g;
    size = sizeof g;
  }
  if (AddDispRec(&gMainDispList(), rec, size, true) != 0) return -1;
  return gMainDispList().openGroup;
}

// Slabs and new roofs hand their record in again here, because its entry count and pivot fields
// are known only after the contour is drawn.
void CloseGroup(int32_t offset, const void* rec = nullptr, int32_t size = 0) {
  if (offset >= 0) CloseDispGroup(&gMainDispList(), rec, size, offset);
}

// The pen goes into a signed byte, hence the limit of 127 rather than the 255 of display records.
// The end points stay zero until the caller sets them.
Line MakeLine(int16_t pen, int16_t layer, int16_t lineType) {
  Line line{};
  line.head.state = static_cast<int8_t>(std::clamp<int16_t>(pen, 1, 127));
  line.head.layer = layer;
  line.lineType = lineType;
  return line;
}

// Adds or removes by mode, so one call serves both. The pixel point comes from the current
// mapping, and removal is given it along with the key.
void RegPoint(Coord c, uint8_t kind, int16_t sub, int32_t index) {
  const tb::Point p = CoordToPt(c);
  if (gRemoving() != 0) RemoveSnapPoint(p, SnapKey{kind, 0, sub}, index);
  else AddSnapPoint(p, SnapKey{kind, 0, sub}, index);
}

// The contour line type of a slab or roof: the element's own on its story, the below and above
// line types from other stories.
int16_t StoryLineType(int16_t elemStory, int16_t own) {
  // With story 2 current, an element of story 1 gets the below type and one of story 3 the above
  // type, whatever line type it has itself.
  const int16_t cur = GetCurStory();
  if (elemStory < cur) return gLineTypeBelow();
  if (elemStory > cur) return gLineTypeAbove();
  return own;
}

// Appends the points of the arc from beg to end (angle arcAng, positive counter-clockwise) without
// its first point; false when memory ran out.
bool AppendArc(std::vector<Coord>* pts, Coord beg, Coord end, double arcAng) {
  // When no centre can be worked out, the edge becomes a straight line to its end point, and that
  // counts as success.
  Coord centre{};
  if (!CalcArcCenter(&beg, &end, arcAng, &centre)) {
    pts->push_back(end);
    return true;
  }
  tb::Handle h = nullptr;
  int32_t n = 0;
  // ArcToCoords is given a non-negative angle: an arc of -a from A to B is generated as +a from B
  // to A and then reversed, so the points still run from A to B.
  const bool fromEnd = arcAng <= 0.0;
  const tb::OSErr err = ArcToCoords(centre, fromEnd ? end : beg, fromEnd ? -arcAng : arcAng, &h, &n, WinScaleX());
  if (err != 0 || h == nullptr) {
    if (h != nullptr) DisposeHdl(h);
    return false;
  }
  // The reported count is limited to what the block really holds, so the copy below cannot read
  // past it.
  n = std::min(n, GetHdlSize(h) / static_cast<int32_t>(sizeof(Coord)));
  std::vector<Coord> arc(static_cast<size_t>(std::max(n, 0)));
  if (n > 0) std::memcpy(arc.data(), *h, arc.size() * sizeof(Coord));
  DisposeHdl(h);
  if (fromEnd) std::reverse(arc.begin(), arc.end());
  if (!arc.empty()) {
    // The computed ends are replaced by the given coordinates, so that neighbouring edges meet
    // exactly despite rounding.
    arc.front() = beg;
    arc.back() = end;
  }
  // The first point is left out because the caller's list already ends with it.
  pts->insert(pts->end(), arc.begin() + (arc.empty() ? 0 : 1), arc.end());
  return true;
}

}  // namespace

// These accessors return references, so callers set the options through them as well as read them.
uint8_t& gShowRoofPivot() { return gPivotShown; }
int16_t& gLineTypeBelow() { return gLTBelow; }
int16_t& gLineTypeAbove() { return gLTAbove; }
uint8_t& gMiniWindLines() { return gMiniWindows; }
uint8_t& gMiniDims() { return gMiniWinDims; }

void ResetConstrDrawOptions() {
  gPivotShown = 1;
  gLTBelow = 1;
  gLTAbove = 1;
  gMiniWindows = 0;
  gMiniWinDims = 0;
}

// ---------------------------------------------------------------------------------------------
// Walls

void DrwWall(int32_t wallInd) {
  // The index is checked before the record is fetched, and walls of other stories are left out
  // altogether.
  if (!IsInElemTable(kWallType, wallInd)) return;
  Wall wall;
  std::memcpy(&wall, GetWallRec(wallInd), sizeof wall);
  if (wall.head.story != GetCurStory()) return;
  // Every target draws the wall fitted to its neighbours, the screen ones included.
  Coord pts[5];
  if (gDrawTarget() == kTargetPagemonde) GetPagemondeSinks().putPQBegGroup(kWallType, &wall);
  // The polygon returned in pts is not read afterwards; the call is made for the drawing done
  // inside it.
  CalcWallPoly(wallInd, pts, nullptr, nullptr, 1);
  tb::PenNormal();
}

// Draws straight to the toolbox, with no display records, snap points or story test of its own.
// The outline has to come first, because the openings then erase parts of it.
void DrwWallMini(int32_t wallInd) {
  if (!IsInElemTable(kWallType, wallInd)) return;
  Wall wall;
  std::memcpy(&wall, GetWallRec(wallInd), sizeof wall);
  ForgetPenFore();
  SetPenFore(wall.contourPen());
  Coord c[4];
  LineSeg ref{};
  CalcWallCorners(&wall, c, &ref);
  if (std::fabs(wall.arcAngle) < kWallArcEps) {
    // Starting at the last corner lets four LineTo calls close the rectangle.
    const tb::Point last = CoordToPt(c[3]);
    tb::MoveTo(last.h, last.v);
    for (int i = 0; i < 4; ++i) {
      const tb::Point p = CoordToPt(c[i]);
      tb::LineTo(p.h, p.v);
    }
  } else {
    // Both faces as arcs (the first from its begin, the second back from its end), closed.
    std::vector<Coord> pts{c[0]};
    // The second face is run backwards, so its angle has the opposite sign. Pushing c[2] between
    // the two arcs makes the straight wall end, and drawing from the last point to the first makes
    // the other.
    bool ok = AppendArc(&pts, c[0], c[1], wall.arcAngle);
    pts.push_back(c[2]);
    ok = ok && AppendArc(&pts, c[2], c[3], -wall.arcAngle);
    if (ok && pts.size() > 1) {
      const tb::Point last = CoordToPt(pts.back());
      tb::MoveTo(last.h, last.v);
      for (const Coord& p : pts) {
        const tb::Point q = CoordToPt(p);
        tb::LineTo(q.h, q.v);
      }
    }
  }
  auto openings = [&](ElemTypeCode type, int32_t first, int16_t kind, bool centre) {
    const int32_t count = GetElemCount(type, nullptr, false);
    int32_t op = first;
    // The step limit ends the walk when the links form a loop: with 5 openings and a chain 2, 4,
    // 2, 4, it stops after 5 steps instead of running forever. An index outside 1 to count also
    // ends it.
    for (int32_t steps = 0; steps < count && op >= 1 && op <= count; ++steps) {
      Wind rec;
      // Doors are read through the window layout too, so the link, dimension and head fields must
      // lie at the same offsets in both records.
      std::memcpy(&rec, GetElemRec(type, op), sizeof rec);
      DrwOpeningMini(op, &wall, kind, rec.head.state, centre);
      if (gMiniDims() != 0 && rec.winDim > 0) DrwWinDim(rec.winDim);
      op = rec.nextLink;
    }
  };
  openings(kWindType, wall.firstWind, 2, gMiniWindLines() != 0);
  openings(kDoorType, wall.firstDoor, 1, false);
  // An opening with a centre line leaves its own pen set, so the wall's pen is put back.
  SetPenFore(wall.contourPen());
}

// Corners 0-1 and 2-3 run along the wall faces, 1-2 and 3-0 across the wall. The faces are erased
// first and the cross lines drawn after, so the white pen cannot eat into them.
void DrwOpeningMini(int32_t openingInd, const Wall* wall, int16_t kind, int16_t pen, bool centreLine) {
  if (wall == nullptr) return;
  Coord c[4];
  CalcOpeningCorners(openingInd, wall, c, nullptr, nullptr, kind);
  tb::Point p[4];
  for (int i = 0; i < 4; ++i) p[i] = CoordToPt(c[i]);
  // True when the points differ by more than 2 pixels in either direction, so a gap of 2 pixels is
  // left closed and one of 3 is drawn.
  auto apart = [](tb::Point a, tb::Point b) { return std::abs(a.h - b.h) > 2 || std::abs(a.v - b.v) > 2; };
  if (apart(p[0], p[1])) {
    // The wall faces across the opening are erased with a 2 x 2 white pen.
    PenPatWhite();
    tb::PenSize(2, 2);
    tb::MoveTo(p[0].h, p[0].v);
    tb::LineTo(p[1].h, p[1].v);
    tb::MoveTo(p[2].h, p[2].v);
    tb::LineTo(p[3].h, p[3].v);
    // Without this reset the side lines below would be drawn white and 2 pixels thick.
    PenPatBlack();
    tb::PenSize(1, 1);
  }
  if (apart(p[1], p[2])) {
    ForgetPenFore();
    SetPenFore(wall->contourPen());
    tb::MoveTo(p[1].h, p[1].v);
    tb::LineTo(p[2].h, p[2].v);
    tb::MoveTo(p[3].h, p[3].v);
    tb::LineTo(p[0].h, p[0].v);
  }
  if (centreLine) {
    SetPenFore(pen);
    // The centre line joins the middles of the two sides that cross the wall.
    const Coord m1{(c[0].x + c[3].x) / 2.0, (c[0].y + c[3].y) / 2.0};
    const Coord m2{(c[1].x + c[2].x) / 2.0, (c[1].y + c[2].y) / 2.0};
    const tb::Point a = CoordToPt(m1), b = CoordToPt(m2);
    if (apart(a, b)) {
      tb::MoveTo(a.h, a.v);
      tb::LineTo(b.h, b.v);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Columns

void ColuVisibleParts(const Colu* colu, bool* coreVisible, bool* veneerVisible) {
  *coreVisible = true;
  *veneerVisible = true;
  // Plots, prints and targets off the screen keep both parts however small they are; dropping
  // small parts is a matter of screen resolution.
  if (gPlotPass() != 0 || !IsScreenTarget() || gPrinting() != 0) return;
  const double upp = WinScaleX();
  // Written as a negation so that a NaN scale also leaves both parts visible.
  if (!(upp > 0.0)) return;
  // The sizes are in pixels plus 1.5, truncated below, so the core needs a mean side of 2.5 pixels
  // and the veneer a thickness of 1.5. A core of 2 pixels gives 3.5, truncated to 3, which is not
  // above 3, and is hidden.
  const double core = (colu->coreSizeX + colu->coreSizeY) / 2.0 / upp + 1.5;
  const double veneer = colu->veneerThick / upp + 1.5;
  *coreVisible = std::isfinite(core) && std::trunc(core) > 3.0;
  *veneerVisible = std::isfinite(veneer) && std::trunc(veneer) > 2.0;
}

void DrwColu(int32_t coluInd) {
  Colu colu;
  if (!BeginElemDraw(kColuType, coluInd, &colu, sizeof colu, nullptr)) return;
  Coord core[4], outer[4];
  // Without an outer rectangle the core's corners stand in for it, so the snap points and the
  // erasing below can use outer in either case.
  if (!CalcColuCorners(&colu, core, outer)) std::memcpy(outer, core, sizeof core);
  if (CullsHere() && CulledBox(BoxOfCoords(core, 4))) {
    DrawLabelOf(colu.label);
    return;
  }
  const bool recording = gRecording() != 0;
  if (recording && gPrinting() == 0 && gDrawToPicture() == 0) {
    // Sub 0 is the centre and subs 1 to 4 are the outer corners. When removing, the same calls
    // take these points out again.
    RegPoint(colu.centre, kColuKind, 0, coluInd);
    for (int16_t i = 0; i < 4; ++i) RegPoint(outer[i], kColuKind, static_cast<int16_t>(i + 1), coluInd);
  }
  // When removing, this call deletes the column's records and returns -1.
  const int32_t group = OpenGroup(kDispColuGroup, colu.contourPen(), coluInd);
  // Cleared before the body runs, so that the test after the label reflects this column and not an
  // earlier one.
  gExpElemOpen = false;
  if (gRemoving() != 0) {
    // A column is removed by clearing its area, not by redrawing its lines in white.
    EraseColu(&colu, outer);
  } else {
    if (gDrawTarget() == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();
    DrwColuBody(coluInd, &colu, core, outer);
    if (gDrawTarget() == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();
  }
  CloseGroup(group);
  if (colu.label > 0) DrwLabel(colu.label);
  // The export element is ended after the label, which is thereby drawn while the element is still
  // open.
  if (gDrawTarget() == kTargetExport && gExpElemOpen) GetDxfSinks().endExpElem();
  gExpElemOpen = false;
  tb::PenNormal();
}

// Fills come first so that the outlines lie on top of them. Outlines that can merge with walls are
// tried next, then the remaining rectangles and cross lines are drawn, and the clipped pixel
// segments go into one record at the end.
void DrwColuBody(int32_t coluInd, const Colu* colu, const Coord core[4], const Coord outer[4]) {
  const int16_t pen = colu->contourPen();
  const int16_t width = GetPenPixWidth(pen);
  bool coreVisible = true, veneerVisible = true;
  ColuVisibleParts(colu, &coreVisible, &veneerVisible);
  const bool hasVeneer = colu->veneerThick > 0.0001;
  const uint8_t target = gDrawTarget();

  // Fills: the core, then the veneer ring (the outer rectangle with the core as its hole).
  if (gMiniature() == 0 && GetFillDisplayOptions().cutFillMode != 1 && coreVisible) {
    FillDesc desc{};
    desc.fillPen = static_cast<uint8_t>(std::clamp<int16_t>(colu->coreFillPen, 0, 255));
    desc.fillInd = colu->coreFill;
    desc.nPoints = 5;
    desc.nContours = 1;
    PolyFillArgs args;
    args.elemIndex = coluInd;
    args.kind = kFillKindColumn;
    args.contourWidth = width;
    args.fillWidth = GetPenPixWidth(desc.fillPen);
    // Entry 0 of the point array is unused and the first corner is repeated to close the contour.
    // In ends, contour 1 covers points 1 to 5 and contour 2 points 6 to 10; with one contour the
    // last entry is not needed.
    const Coord pts[6] = {{0.0, 0.0}, core[0], core[1], core[2], core[3], core[0]};
    const int32_t ends[3] = {0, 5, 10};
    DrwPolyFill(desc, pts, ends, nullptr, args);
    if (hasVeneer && veneerVisible) {
      desc.fillPen = static_cast<uint8_t>(std::clamp<int16_t>(colu->veneerFillPen, 0, 255));
      desc.fillInd = colu->veneerFill;
      desc.nPoints = 10;
      desc.nContours = 2;
      args.fillWidth = GetPenPixWidth(desc.fillPen);
      const Coord ring[11] = {{0.0, 0.0}, outer[0], outer[1], outer[2], outer[3], outer[0],
                              core[0],    core[1],  core[2],  core[3],  core[0]};
      DrwPolyFill(desc, ring, ends, nullptr, args);
    }
  }

  ForgetPenFore();
  SetPenFore(pen);
  Line line = MakeLine(pen, colu->head.layer, 1);

  // Which outline goes merged with the walls it touches.
  bool coreMerged = false, veneerMerged = false;
  if (gMiniature() == 0 && gRemoving() == 0) {
    uint8_t grouped = 0;
    // A core with cross lines and no merge flag keeps its own outline. This matters only when no
    // veneer is drawn.
    const int16_t crossLines = ef::Read<int16_t>(colu, ef::kColuCrossLines);
    const uint8_t mergeWithCross = ef::Read<uint8_t>(colu, ef::kColuMergeWithCross);
    if (hasVeneer && veneerVisible) {
      // With a visible veneer it is the outer outline that meets the walls, so the core is not
      // offered for merging and is drawn as a plain rectangle below.
      veneerMerged = DrwColuInWalls(coluInd, &line, colu->veneerFill, width, &grouped);
    } else if (coreVisible && !(crossLines > 1 && mergeWithCross == 0)) {
      coreMerged = DrwColuInWalls(coluInd, &line, colu->coreFill, width, &grouped);
    }
    // A nonzero result means an export element is already open, which keeps the block below from
    // beginning a second one.
    if (grouped != 0) gExpElemOpen = true;
  }
  if (target == kTargetExport && !gExpElemOpen) {
    GetDxfSinks().begExpElem(false, true);
    gExpElemOpen = true;
  }

  std::vector<tb::Point> pix;
  // The ends are passed by value, so clipping changes the copies and not the line already drawn.
  // What remains inside the window is collected as pairs of pixel points.
  auto segment = [&](Coord a, Coord b) {
    line.beg = a;
    line.end = b;
    DrwLineRec(&line, 0, false, width);
    tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
    if (!ClipSegToWinRect(&a, &b, &pa, &pb)) {
      pix.push_back(pa);
      pix.push_back(pb);
    }
  };
  // The export gets one closed polyline of five points; other targets get four segments, the last
  // leading from corner 3 back to corner 0.
  auto rectangle = [&](const Coord c[4]) {
    if (target == kTargetExport) {
      const Coord closed[5] = {c[0], c[1], c[2], c[3], c[0]};
      GetDxfSinks().dxfPutPolyline(pen, 1, 5, closed);
      return;
    }
    for (int i = 0; i < 4; ++i) segment(c[i], c[(i + 1) % 4]);
  };
  if (!coreMerged) rectangle(core);
  if (!veneerMerged && hasVeneer && veneerVisible) rectangle(outer);
  const int16_t crossLines = ef::Read<int16_t>(colu, ef::kColuCrossLines);
  // A value of 2 draws one diagonal and 3 or more draws both; 0 and 1 draw none.
  if (crossLines > 1) segment(core[0], core[2]);
  if (crossLines > 2) segment(core[1], core[3]);

  // Merged outlines do not pass through segment, so they are not part of this record.
  if (gRecording() != 0 && gRemoving() == 0 && !pix.empty() && (IsScreenTarget() || gDrawTarget() == kTargetLtSample)) {
    AddDispSegs(kDispColuLines, 0, static_cast<int16_t>(std::clamp<int16_t>(pen, 1, 255)), width, coluInd, pix.data(),
                static_cast<int32_t>(pix.size()));
  }
}

// The outer size is the core plus the veneer on both sides, measured along the column's own axes,
// so rotation does not affect the choice below.
void EraseColu(const Colu* colu, const Coord outer[4]) {
  PenPatWhite();
  const double pixel = WinScaleX();
  const double w = colu->coreSizeX + 2.0 * colu->veneerThick;
  const double h = colu->coreSizeY + 2.0 * colu->veneerThick;
  if (w >= 2.0 * pixel && h >= 2.0 * pixel) {
    // From 2 pixels in both directions the area is invalidated as walls are. A smaller column has
    // its pixel rectangle whitened instead, one pixel wider on each side by the negative inset.
    InvalWallArea(outer, 4, colu->contourPen());
  } else {
    const Box b = BoxOfCoords(outer, 4);
    tb::Rect r{};
    BoxToPixRect(&r, b.xMin, b.yMin, b.xMax, b.yMax);
    tb::InsetRect(&r, -1, -1);
    FillRectWhite(&r);
  }
  PenPatBlack();
}

// ---------------------------------------------------------------------------------------------
// Slabs and new roofs

namespace {

// Draws a slab's or new roof's contour under its group record; rec is the record of the opcode whose
// entry count is filled in at the end.
template <typename R>
void DrwContourElem(ElemTypeCode type, uint8_t opcode, int32_t ind, PolySubRec contour, int16_t story,
                    int16_t layer, int32_t label, SnapRef vertexRef, SnapRef edgeRef, const NewRoof* roof) {
  // The contour came by value, so the story's line type goes into this copy and not into the
  // element's data.
  contour.contourLineType = StoryLineType(story, contour.contourLineType);
  R rec{};
  rec.h.opcode = opcode;
  rec.h.pen = static_cast<uint8_t>(std::max<int16_t>(contour.pen, 1));
  rec.h.lineTypeInd = contour.contourLineType;
  rec.h.width = GetPenPixWidth(contour.pen);
  rec.h.key = ind;
  rec.h.size = sizeof rec;
  // The record goes in now, ahead of the contour's entries, and is passed again to CloseGroup once
  // its remaining fields are filled.
  const int32_t group = OpenGroup(opcode, contour.pen, ind, &rec, sizeof rec);
  int32_t entries = 0;
  if (gDrawTarget() == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();
  DrwSlabPoly(layer, &entries, &contour, vertexRef, edgeRef);
  if (gDrawTarget() == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();
  if constexpr (std::is_same_v<R, DispNewRoofRec>) {
    // The pivot is a screen aid, left out of prints, plots and exports. It must be drawn before
    // the group is closed, since it writes its points into rec.
    if (roof != nullptr && gShowRoofPivot() != 0 && gPrinting() == 0 && gPlotPass() == 0 && IsScreenTarget()) {
      DrwRoofPivot(ind, roof, &rec);
    }
  }
  // The count field has 16 bits, so 40000 entries would be stored as 32767.
  rec.entryCount = static_cast<int16_t>(std::clamp<int32_t>(entries, 0, INT16_MAX));
  CloseGroup(group, &rec, sizeof rec);
  (void)type;
  DrawLabelOf(label);
  tb::PenNormal();
}

}  // namespace

void DrwCeil(int32_t ceilInd) {
  Ceil ceil;
  if (!BeginElemDraw(kCeilType, ceilInd, &ceil, sizeof ceil, nullptr, IsCeilOnStory)) return;
  // The plan sides of the stored 3D box are enough for the view test, so a culled slab's polygon
  // is not read at all.
  const Box box{ceil.box3D.xMin, ceil.box3D.yMin, ceil.box3D.xMax, ceil.box3D.yMax};
  if (CullsHere() && CulledBox(box)) {
    DrawLabelOf(ceil.label);
    return;
  }
  DrwContourElem<DispSlabRec>(kCeilType, kDispSlab, ceilInd, ceil.poly, ceil.head.story, ceil.head.layer,
                              ceil.label, SnapRef{kSlabVertexKind, 0, 0, ceilInd},
                              SnapRef{kSlabEdgeKind, 0, 0, ceilInd}, nullptr);
}

void DrwNewRoof(int32_t roofInd) {
  NewRoof roof;
  if (!BeginElemDraw(kNewRoofType, roofInd, &roof, sizeof roof, nullptr, IsNewRoofOnStory)) return;
  const Box box{roof.box3D.xMin, roof.box3D.yMin, roof.box3D.xMax, roof.box3D.yMax};
  if (CullsHere() && CulledBox(box)) {
    DrawLabelOf(roof.label);
    return;
  }
  DrwContourElem<DispNewRoofRec>(kNewRoofType, kDispNewRoof, roofInd, roof.poly, roof.head.story,
                                 roof.head.layer, roof.label, SnapRef{kNewRoofVertexKind, 0, 0, roofInd},
                                 SnapRef{kNewRoofEdgeKind, 0, 0, roofInd}, &roof);
}

// Flattens each contour's arcs into points and passes it to the target. Screen pieces are gathered
// in runs and appended to the main list in one block after the last contour, so the caller's group
// must be open by then. The entry count stays 0 on the early returns.
void DrwSlabPoly(int16_t layer, int32_t* entryCount, const PolySubRec* contour, SnapRef vertexRef, SnapRef edgeRef) {
  *entryCount = 0;
  const int16_t pen = contour->pen;
  // In a plot pass a contour whose pen is not active is skipped before any pen state changes.
  if (gPlotPass() != 0 && !GetPlotSinks().activePen(pen, 0.0)) return;
  const uint8_t target = gDrawTarget();
  const bool recording = gRecording() != 0, removing = gRemoving() != 0;
  ForgetPenFore();
  SetPenFore(pen);
  const Line line = MakeLine(pen, layer, contour->contourLineType);
  const int16_t width = GetPenPixWidth(pen);
  if (removing) PenPatWhite();
  // The index is compared only for slabs, as a roof may carry the same number. While removing, the
  // wide pen is used even for a picture, so that the white line covers the wide one.
  const bool storySlab = vertexRef.kind == kSlabVertexKind && vertexRef.index == GetPlanStoryData() &&
                         gPlotPass() == 0 && (gDrawToPicture() == 0 || removing);
  if (storySlab) tb::PenSize(2, 2);
  Box cull{};
  GetCullBox(&cull, line.lineType, pen);
  const LTPenCtx penCtx = MakeLTPen(width);

  // The polygon as the record heap holds it; its own counts bound every walk.
  const int32_t polyInd = contour->poly;
  // These pointers lead into the record heap and are used only until the copies below are made.
  const Coord* coords = GetPolyCoords(polyInd);
  const int32_t* ends = GetPolyEnds(polyInd);
  const PolyArc* arcs = GetPolyArcs(polyInd);
  const int32_t nPoints = coords != nullptr ? GetPolyPointCount(polyInd) : 0;
  const int32_t nContours = ends != nullptr ? GetPolyContourCount(polyInd) : 0;
  const int32_t nArcs = arcs != nullptr ? GetPolyArcCount(polyInd) : 0;

  if (target == kTargetNone || nPoints < 2 || nContours < 1) {
    // The pen may already be white or 2 pixels wide here, so the early returns restore it too.
    tb::PenNormal();
    return;
  }
  if (target == kTargetQzl) {
    GetQzlSinks().qzlPutPolygon(pen, line.lineType, nContours, coords, ends, nArcs, arcs);
    tb::PenNormal();
    return;
  }
  if (target == kTargetExport && nArcs > 0) {
    // The export takes the contours with their arcs as they are.
    GetDxfSinks().dxfPolyArcs(pen, line.lineType, nContours, coords, ends, nArcs, arcs);
    tb::PenNormal();
    return;
  }

  // Copies: the heap may move while points are collected.
  std::vector<Coord> pts(coords, coords + nPoints + 1);
  std::vector<int32_t> contourEnds(ends, ends + nContours + 1);
  std::vector<PolyArc> arcList(arcs, arcs + std::max(nArcs, 0));
  std::vector<DispRunEntry> runs;
  bool outOfMemory = false;
  int32_t prevEnd = contourEnds[0];
  for (int32_t c = 1; c <= nContours; ++c) {
    // Contour c covers the points after the previous end up to its own end: with ends 0, 5, 10
    // these are 1 to 5 and 6 to 10. Edge v joins points v and v+1, so points 1 to 5 give edges 1
    // to 4.
    const int32_t first = prevEnd + 1, last = contourEnds[static_cast<size_t>(c)];
    if (first < 1 || last > nPoints || last <= first) break;  // ends that fall or run past the points
    prevEnd = last;
    std::vector<Coord> model{pts[static_cast<size_t>(first)]};
    for (int32_t v = first; v < last; ++v) {
      const Coord a = pts[static_cast<size_t>(v)], b = pts[static_cast<size_t>(v + 1)];
      const PolyArc* arc = nullptr;
      for (const PolyArc& pa : arcList) {
        if (pa.begInd == v) {
          arc = &pa;
          break;
        }
      }
      if (arc != nullptr && std::fabs(arc->arcAng) > 1e-9) {
        // Drawing goes on after a failure, but the flag keeps the incomplete contour out of the
        // display list.
        if (!AppendArc(&model, a, b, arc->arcAng)) outOfMemory = true;
      } else {
        model.push_back(b);
      }
      if (recording) {
        // An edge has the number of its begin point, so edge and vertex subs match and only their
        // kinds differ.
        edgeRef.sub = static_cast<int16_t>(v);
        if (!removing) {
          // Arc edges are registered as true arcs, so snapping meets the curve and not the chords
          // it is drawn with.
          if (arc != nullptr && std::fabs(arc->arcAng) > 1e-9) {
            ElemEdge edge{};
            Coord centre{};
            if (CalcArcCenter(&a, &b, arc->arcAng, &centre)) {
              edge.centre = centre;
              edge.radius = std::hypot(a.x - centre.x, a.y - centre.y);
              // Counter-clockwise from the begin to the end point.
              edge.begPt = arc->arcAng > 0.0 ? a : b;
              edge.endPt = arc->arcAng > 0.0 ? b : a;
              edge.begAng = std::atan2(edge.begPt.y - centre.y, edge.begPt.x - centre.x);
              edge.endAng = std::atan2(edge.endPt.y - centre.y, edge.endPt.x - centre.x);
              AddSnapArc(edge, edgeRef);
            }
          } else {
            AddSnapSegment(CoordToPt(a), CoordToPt(b), a, b, edgeRef);
          }
        }
        // The last point of the contour is not registered, because the loop stops before it. When
        // removing, this call takes the vertex out, while the edges go together after the loop.
        RegPoint(a, vertexRef.kind, static_cast<int16_t>(v), vertexRef.index);
      }
    }
    if (target == kTargetExport) {
      GetDxfSinks().dxfPutPolyline(pen, line.lineType, static_cast<int32_t>(model.size()), model.data());
    } else if (target == kTargetPagemonde || target == kTargetLibPart) {
      DrwPolylineOut(model.data(), static_cast<int32_t>(model.size()), &line);
    } else {
      // Recorded as runs: at most one piece per edge, each with its header, direction and two added
      // points.
      const int64_t capacity = 1 + 5 * static_cast<int64_t>(model.size());
      // A closed rectangle has 5 points and so gets room for 26 entries.
      std::vector<Coord> buf(static_cast<size_t>(capacity));
      const int32_t n = DrwLineTypeRun(static_cast<int32_t>(model.size()), model.data(), &cull, line.lineType, &penCtx,
                                       false, true, static_cast<int32_t>(capacity), recording ? buf.data() : nullptr);
      // A count above the capacity is dropped, since the buffer cannot hold that many entries.
      if (recording && n > 0 && n <= capacity) {
        const size_t at = runs.size();
        runs.resize(at + static_cast<size_t>(n));
        // The buffer is declared as Coord but read as run entries, so the two types must stay the
        // same size.
        std::memcpy(runs.data() + at, buf.data(), static_cast<size_t>(n) * sizeof(DispRunEntry));
      }
    }
  }

  if (recording) {
    if (removing) {
      ForgetSnapElem(SnapRef{edgeRef.kind, 0, 0, edgeRef.index});
    } else if (!outOfMemory && !runs.empty()) {
      if (AddDispRec(&gMainDispList(), runs.data(), static_cast<int32_t>(runs.size() * sizeof(DispRunEntry)),
                     false) != 0) {
        // The contour is already on the screen; setting the flag makes the reported count 0, so
        // the group does not claim entries that were not stored.
        outOfMemory = true;
      }
    }
  }
  *entryCount = outOfMemory ? 0 : static_cast<int32_t>(runs.size());
  tb::PenNormal();
}

// A pivot from (0, 0) to (5, 0) with side 1 gives v -10 and h 0, a tick 10 pixels up; side -1
// turns it down. A pivot without length gives no tick.
tb::Point RoofTickOffset(Coord pivotBeg, Coord pivotEnd, int16_t side) {
  double dx = pivotEnd.x - pivotBeg.x, dy = pivotEnd.y - pivotBeg.y;
  const double len = std::hypot(dx, dy);
  if (!(len > 0.0)) return tb::Point{0, 0};
  dx /= len;
  dy /= len;
  // Turned left, 10 pixels long; screen v runs down, so the model y is negated.
  const double vx = -dy * 10.0 * side, vy = dx * 10.0 * side;
  // Rounds to the nearest pixel and keeps the value within 16 bits.
  auto half = [](double v) { return static_cast<int16_t>(std::clamp(std::round(v), -32767.0, 32767.0)); };
  return tb::Point{half(-vy), half(vx)};
}

// Besides drawing, stores the pixel ends and the tick in rec, which the caller writes out when it
// closes the group.
void DrwRoofPivot(int32_t roofInd, const NewRoof* roof, DispNewRoofRec* rec) {
  ForgetPenFore();
  SetPenFore(roof->poly.pen);
  const tb::Point p1 = CoordToPt(roof->pivotBeg), p2 = CoordToPt(roof->pivotEnd);
  rec->pivotFrom = p1;
  rec->pivotTo = p2;
  const bool recording = gRecording() != 0, removing = gRemoving() != 0;
  if (recording) {
    // The subs are 1 and 2 for the ends and 3 for the middle, registered below.
    RegPoint(roof->pivotBeg, kPivotKind, 1, roofInd);
    RegPoint(roof->pivotEnd, kPivotKind, 2, roofInd);
  }
  if (removing) PenPatWhite();
  tb::MoveTo(p1.h, p1.v);
  tb::LineTo(p2.h, p2.v);
  // The sums are formed as int, so two coordinates of 30000 still give 30000 and do not overflow
  // 16 bits.
  const tb::Point mid{static_cast<int16_t>((p1.v + p2.v) / 2), static_cast<int16_t>((p1.h + p2.h) / 2)};
  const tb::Point tick = RoofTickOffset(roof->pivotBeg, roof->pivotEnd, roof->side);
  tb::MoveTo(mid.h, mid.v);
  // Line moves relative to the pen, so the MoveTo to the middle must come directly before it.
  tb::Line(tick.h, tick.v);
  rec->tickV = tick.v;
  rec->tickH = tick.h;
  if (recording) {
    // The middle is already a pixel point, so it cannot go through RegPoint, which starts from
    // model coordinates.
    if (removing) RemoveSnapPoint(mid, SnapKey{kPivotKind, 0, 3}, roofInd);
    else AddSnapPoint(mid, SnapKey{kPivotKind, 0, 3}, roofInd);
  }
  tb::PenNormal();
}

// ---------------------------------------------------------------------------------------------
// Old roofs

bool IsNewEdge(int16_t a, int16_t b, const int16_t* pairs, int32_t count) {
  // Without a list no edge is excluded. Otherwise a pair counts in either order: the entry 3, 7
  // also rules out the edge from 7 to 3.
  if (pairs == nullptr) return true;
  for (int32_t i = 0; i < count; ++i) {
    const int16_t p = pairs[2 * i], q = pairs[2 * i + 1];
    if ((p == a && q == b) || (p == b && q == a)) return false;
  }
  return true;
}

// The net is a neighbour list: those of vertex i stand at the positions after ends[i - 1] up to
// ends[i]. Coordinates, ends and neighbours are counted from 1, with entry 0 of ends as the
// starting offset, whereas pairs starts at 0.
void DrwRoofNet(int32_t vertexCount, int32_t pairCount, const Line* lineRec, SnapRef ref, const Coord* coords,
                const int16_t* ends, const int16_t* neighbours, int32_t neighbourCount, const int16_t* pairs) {
  const int16_t pen = lineRec->head.state;
  if (gPlotPass() != 0 && !GetPlotSinks().activePen(pen, 0.0)) return;
  const bool recording = gRecording() != 0, removing = gRemoving() != 0;
  if (removing) PenPatWhite();
  Line line = *lineRec;
  const int16_t width = GetPenPixWidth(pen);
  int32_t prevEnd = ends[0];
  for (int32_t i = 1; i <= vertexCount; ++i) {
    const int32_t end = ends[i];
    // Stops at ends that fall or run past the list, which keeps the reads below within neighbours.
    if (end < prevEnd || end > neighbourCount || prevEnd < 0) break;
    for (int32_t pos = prevEnd + 1; pos <= end; ++pos) {
      const int32_t k = neighbours[pos];
      // An edge listed at both its vertices is drawn once, from the lower number. Neighbours above
      // the vertex count are skipped, as they have no coordinates here.
      if (k <= i || k > vertexCount) continue;
      if (!IsNewEdge(static_cast<int16_t>(i), static_cast<int16_t>(k), pairs, pairCount)) continue;
      line.beg = coords[i];
      line.end = coords[k];
      // The sub packs both vertices: the edge from 3 to 5 gets 5 * 256 + 3 = 1283.
      const int32_t sub = k * 256 + i;
      DrwLineRec(&line, sub, true, width);
      if (recording && !removing) {
        AddSnapSegment(CoordToPt(line.beg), CoordToPt(line.end), line.beg, line.end,
                       SnapRef{ref.kind, 0, static_cast<int16_t>(sub), ref.index});
      }
    }
    prevEnd = end;
  }
  if (recording) {
    // Edges are forgotten together by kind and index, whereas the vertices go one by one through
    // RegPoint.
    if (removing) ForgetSnapElem16(SnapRef{ref.kind, 0, 0, ref.index});
    for (int32_t i = 1; i <= vertexCount; ++i) RegPoint(coords[i], ref.kind, static_cast<int16_t>(i), ref.index);
  }
  tb::PenNormal();
}

// Works on copies of the four net blocks, whose sizes, together with the record's point count,
// bound the loops in DrwRoofNet.
void DrwOldRoof(int32_t roofInd) {
  OldRoof roof;
  if (!BeginElemDraw(kOldRoofType, roofInd, &roof, sizeof roof, nullptr, IsOldRoofOnStory)) return;
  tb::Handle a1 = nullptr, a2 = nullptr, a3 = nullptr, a4 = nullptr;
  if (!GetNetMemo(roof.pointBlock, &a1, &a2, &a3, &a4)) return;
  auto size = [](tb::Handle h) { return h == nullptr ? 0 : GetHdlSize(h); };
  // Counts from what the block holds: points and list ends carry an unused entry 0.
  const int32_t pointsHeld = size(a1) / static_cast<int32_t>(sizeof(Coord)) - 1;
  const int32_t endsHeld = size(a2) / static_cast<int32_t>(sizeof(int16_t)) - 1;
  const int32_t neighboursHeld = size(a3) / static_cast<int32_t>(sizeof(int16_t)) - 1;
  // A pair is two 16-bit vertex numbers, 4 bytes, with no unused entry in front.
  const int32_t pairCount = size(a4) / 4;
  // Taking the smallest count keeps both coords[n] and ends[n] readable.
  const int32_t n = std::min({static_cast<int32_t>(roof.pointCount), pointsHeld, endsHeld});
  // At least one zeroed entry is kept even without a block, so entry 0 exists.
  std::vector<Coord> coords(static_cast<size_t>(std::max(pointsHeld + 1, 1)));
  std::vector<int16_t> ends(static_cast<size_t>(std::max(endsHeld + 1, 1)));
  std::vector<int16_t> neighbours(static_cast<size_t>(std::max(neighboursHeld + 1, 1)));
  std::vector<int16_t> pairs(static_cast<size_t>(2 * pairCount));
  if (pointsHeld >= 0) std::memcpy(coords.data(), *a1, coords.size() * sizeof(Coord));
  if (endsHeld >= 0) std::memcpy(ends.data(), *a2, ends.size() * sizeof(int16_t));
  if (neighboursHeld >= 0) std::memcpy(neighbours.data(), *a3, neighbours.size() * sizeof(int16_t));
  if (pairCount > 0) std::memcpy(pairs.data(), *a4, pairs.size() * sizeof(int16_t));
  // The handles are released here, ahead of the culling return, so that both ways out leave none
  // behind.
  for (tb::Handle h : {a1, a2, a3, a4}) {
    if (h != nullptr) DisposeHdl(h);
  }

  if (CullsHere() && n >= 1) {
    // Skips the unused entry 0, which would otherwise pull the box towards whatever it holds.
    const Box box = BoxOfCoords(coords.data() + 1, n);
    if (CulledBox(box)) {
      DrawLabelOf(roof.label);
      return;
    }
  }
  // On its own story an old roof is drawn with line type 1; other stories use the below and above
  // types.
  const int16_t lineType = StoryLineType(roof.head.story, 1);
  ForgetPenFore();
  SetPenFore(roof.head.state);
  const Line line = MakeLine(roof.head.state, roof.head.layer, lineType);
  // Opened even when no points are left, so that removing still takes out the roof's records.
  const int32_t group = OpenGroup(kDispOldRoofGroup, roof.head.state, roofInd);
  if (gDrawTarget() == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();
  if (n >= 1) {
    DrwRoofNet(n, pairCount, &line, SnapRef{kOldRoofKind, 0, 0, roofInd}, coords.data(), ends.data(),
               neighbours.data(), std::max(neighboursHeld, 0), pairs.data());
  }
  if (gDrawTarget() == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();
  CloseGroup(group);
  DrawLabelOf(roof.label);
  tb::PenNormal();
}

// Must run before elements are drawn through the drawer table. The lambdas drop the second
// argument, which these drawers do not use. The miniature wall drawer is not entered and has to be
// called directly.
void InstallConstrDrawers() {
  SetElemDrawer(kWallType, [](int32_t i, int16_t) { DrwWall(i); });
  SetElemDrawer(kWall2Type, [](int32_t i, int16_t) { DrwWall2(i); });
  SetElemDrawer(kColuType, [](int32_t i, int16_t) { DrwColu(i); });
  SetElemDrawer(kCeilType, [](int32_t i, int16_t) { DrwCeil(i); });
  SetElemDrawer(kNewRoofType, [](int32_t i, int16_t) { DrwNewRoof(i); });
  SetElemDrawer(kOldRoofType, [](int32_t i, int16_t) { DrwOldRoof(i); });
}
