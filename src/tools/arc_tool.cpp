/*
 * Turns a click in the plan into one stored arc, circle or ellipse. InputArcCirc picks an input
 * routine by the arc method and reduces its answer to a centre, begin, end, radius and ratio;
 * equal begin and end points stand for a full figure. NewCirc or NewArc then fills a record,
 * stores it and draws it, while InputArcCirc keeps the undo step and the grouping around them. The
 * input routines steer the rubber figure through shared state (rubber modes, point input kind,
 * input points, fixed point), so they put the modes and the input kind back before they return, on
 * cancelled input too.
 */
#include "tools/arc_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/layer_checks.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/circle_constructions.h"
#include "geom/elem_edges.h"
#include "geom/points_boxes.h"
#include "plandraw/draw_procs.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/default_settings.h"
#include "shell/point_input.h"
#include "tools/cursor_snap.h"
#include "tools/input_feedback.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"
#include "tools/line_services.h"
#include "tools/loop_tools.h"
#include "tools/rubber_band.h"
#include "tools/rubber_wall.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/info_box.h"
#include "windows/section_windows.h"

namespace {

constexpr int16_t kArcTool = 22;
constexpr int16_t kWallTool = 3;
// One tolerance serves several tests: an edge direction no longer than this gives no line, a
// circle no larger is refused, and an axis ratio this near to 1 counts as a circle.
constexpr double kEps = 0.0001;
constexpr double kTwoPi = 6.283185307179586;
// The point input kinds of the rubber: a line from the fixed point, and a line with the figure of
// the rubber mode flags.
constexpr int16_t kKindLine = 0;
constexpr int16_t kKindFigure = 2;
constexpr int16_t kChoiceCursor = 28;
// Picks of the tangent circle enter the snap grid as input points (kind 34).
constexpr uint8_t kTempSnapKind = 34;
// Prompt lists: the arc tool's, the tangent circle's and the wall tool's own for curved walls.
constexpr int16_t kArcPrompts = 522;
constexpr int16_t kTangentPrompts = 521;
constexpr int16_t kWallPrompts = 545;
// The picked elements whose edges a tangent circle may touch, and the kinds snapped again to edges
// (the Wall2 reference line and library-part hotspot lines are taken as they were picked).
constexpr uint8_t kEdgePickKinds[] = {2, 6, 12, 14, 16, 18, 20, 21, 23, 24, 26};
constexpr uint8_t kEdgeSnapKinds[] = {2, 6, 12, 14, 16, 18, 20, 23, 26};
constexpr uint8_t kDimKind = 20;
constexpr int8_t kLayerHiddenFlag = 1;

ArcChainInputs gChain;

bool ForWallTool() { return ToolCode() == kWallTool; }
// Either branch pushes exactly one prompt, so the caller's single PopPrompt matches whichever tool
// is running.
void Prompt(int16_t list, int16_t item, int16_t wallItem, int32_t param = 0) {
  if (ForWallTool()) PushPrompt(kWallPrompts, wallItem, param);
  else PushPrompt(list, item, param);
}

// Compares on the screen's pixels, not in plan coordinates: two points the user cannot tell apart
// at the current zoom count as the same point and end the input.
bool SamePixel(const Coord& a, const Coord& b) {
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  return pa.h == pb.h && pa.v == pb.v;
}

// The angle from the centre to a point, in [0, 2 pi).
double AngleOf(const Coord& centre, const Coord& p) { return CalcAng(&centre, &p); }

// Whether the arc from the first point through the second to the third runs clockwise about the
// centre: going counter-clockwise from the first, the third comes before the second.
bool RunsClockwise(const Coord& centre, const Coord& p1, const Coord& p2, const Coord& p3) {
  const double a = AngleOf(centre, p1);
  // Measures an angle counter-clockwise from the first point. fmod keeps the sign of its dividend,
  // hence the added turn: with a = 6 and x = 1 the difference -5 becomes about 1.28.
  auto from = [a](double x) {
    double d = std::fmod(x - a, kTwoPi);
    return d < 0.0 ? d + kTwoPi : d;
  };
  // With the points at angles 0, 3 and 1 the third is met after 1 and the second after 3, so the
  // arc through them in that order is clockwise.
  return from(AngleOf(centre, p3)) < from(AngleOf(centre, p2));
}

// The point moved along its ray from the centre onto the circle of the radius.
Coord OntoCircle(const Coord& centre, const Coord& p, double radius) {
  // The point must not lie on the centre, since d is the divisor; InputArcByPoints refuses such an
  // end before it calls. About (0, 0) with radius 10, the point (3, 4) has d = 5 and moves to (6,
  // 8).
  const double d = std::hypot(p.x - centre.x, p.y - centre.y);
  return Coord{centre.x + (p.x - centre.x) * radius / d, centre.y + (p.y - centre.y) * radius / d};
}

bool InKinds(uint8_t kind, const uint8_t* kinds, size_t n) { return std::find(kinds, kinds + n, kind) != kinds + n; }

// Stores a new arc or circle record into its reserved slot and draws it with its snap points unless
// its layer is hidden.
int32_t StoreAndDraw(ElemTypeCode type, int32_t ind, Arc* rec) {
  if (type == kCircType) PutCircRec(ind, rec);
  else PutArcRec(ind, rec);
  DrawNewElem(type, ind);
  return ind;
}

// The common fields of new arcs and circles from the arc settings.
void InitArcRec(Arc* rec, uint8_t pen, int16_t layer, int16_t lineType, Coord centre, double radius) {
  // Clears the whole record, so this must run before the caller sets its own fields; whatever
  // neither of them sets stays zero.
  std::memset(rec, 0, sizeof *rec);
  rec->head.state = static_cast<int8_t>(pen);
  rec->head.layer = layer;
  rec->head.story = UndoCurStory();
  rec->head.unId = GetNewUnId();
  // Cut to the size of the record's field. The text itself is advanced by InputArcCirc only after
  // a record has been made with it.
  CopyStrMax(rec->text, ToolDefaults().lineIdText, static_cast<int32_t>(sizeof rec->text));
  rec->centre = centre;
  rec->radius = radius;
  rec->lineType = lineType;
}

// The marks of the tangent picks: drawn in XOR, so drawing them again takes them off the screen.
void DrawPickMark(const TangentPick& pick) {
  tb::PenMode(tb::patXor);
  if (pick.line) DrawTangentMark(CoordToPt(pick.pt));
  else DrawCrossMark(CoordToPt(pick.pt));
  tb::PenNormal();
}

// A pick keeps one point and a unit direction but not the ends of its edge, so the foot may lie
// beyond the edge that was picked.
void Foot(const Coord& p, const TangentPick& line, Coord* out) { ProjToLine(out, p, line.pt, line.dirPt); }

}  // namespace

ArcChainInputs& ArcChainRoutines() { return gChain; }

void InstallArcTool() { ToolRoutines().arc = InputArcCirc; }

int32_t NewCirc(Coord centre, double radius, double ratio, double axisAngle) {
  const ArcSettings& set = ToolDefaults().arc;
  Circ rec;
  InitArcRec(&rec, set.pen, set.layer, set.lineType, centre, radius);
  // A ratio within the tolerance is stored as exactly 1, so the ratio, the ellipse flag and the
  // box agree with each other.
  const bool ellipse = std::fabs(ratio - 1.0) > kEps;
  rec.axisAngle = axisAngle;
  rec.axisRatio = ellipse ? ratio : 1.0;
  rec.elliptic = ellipse ? 1 : 0;
  rec.wholeFigure = 1;  // a whole circle or ellipse
  // The radius is the x radius, and the ratio is x over y: radius 10 with ratio 2 gives a y radius
  // of 5.
  const double ry = ellipse ? radius / ratio : radius;
  rec.box = Box{centre.x - radius, centre.y - ry, centre.x + radius, centre.y + ry};
  const int32_t ind = NewCircInd();
  // Index 0 means that no slot was to be had; nothing is stored or drawn then, and the caller has
  // nothing to log.
  return ind != 0 ? StoreAndDraw(kCircType, ind, &rec) : 0;
}

int32_t NewArc(Coord centre, Coord begin, Coord end, bool begArrow, bool endArrow, bool reversed, bool roof) {
  // The slot first: an arrow record is made only for an arc that will be stored.
  const int32_t ind = NewArcInd();
  if (ind == 0) return 0;
  const ArcSettings& set = ToolDefaults().arc;
  const NewRoofSettings& roofSet = ToolDefaults().newRoof;
  Arc rec;
  // The radius comes from the begin point alone. The end point is stored as given, so it must
  // already lie on the same circle.
  InitArcRec(&rec, roof ? roofSet.pen : set.pen, roof ? roofSet.layer : set.layer, roof ? 1 : set.lineType, centre,
             DistCoord(&centre, &begin));
  rec.axisRatio = 1.0;
  // The record holds the ends both as angles and as points; code that changes one pair must change
  // the other and the box as well.
  rec.begAng = AngleOf(centre, begin);
  rec.endAng = AngleOf(centre, end);
  rec.beg = begin;
  rec.end = end;
  CalcArcBox(&rec.box, &begin, &end, &centre);
  const Arrow arrows = ArrowsAskedFor(ToolDefaults().arcArrow, begArrow, endArrow);
  rec.arrow = NewArrowFromLine(&arrows, reversed);
  SetNewElemGroup(&rec.head);
  return StoreAndDraw(kArcType, ind, &rec);
}

TangentPick TangentPickOf(Coord pt, uint8_t hitKind, uint8_t hitFlag, int16_t hitSub, int32_t hitIndex) {
  // Starts as a plain point, so each early return below answers a point pick.
  TangentPick pick{pt, pt, false};
  Coord dir{0.0, 0.0};
  if (hitKind == kDimKind) {
    if (hitIndex < 1 || hitIndex > GetElemCount(kDimType, nullptr, false)) return pick;
    Dim dim;
    std::memcpy(&dim, GetDimRec(hitIndex), sizeof dim);
    dir = dim.dir;
  } else if (hitKind != 0) {
    // Packs the hit into one code: kind in the low byte, flag in the next, sub in the upper half.
    // Kind 6, flag 1 and sub 2 give 131072 + 256 + 6 = 131334. The cast to uint16_t keeps a
    // negative sub to its 16 bits.
    const int32_t code = int32_t{hitKind} | (int32_t{hitFlag} << 8) |
                         static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(hitSub)) << 16);
    LineSeg seg{};
    uint8_t isArc = 0;
    ElemEdge edge{};
    GetElemEdge(false, &seg, code, hitIndex, nullptr, &isArc, &edge);
    if (isArc != 0) return pick;
    dir = Coord{seg.end.x - seg.beg.x, seg.end.y - seg.beg.y};
  }
  const double len = std::hypot(dir.x, dir.y);
  // Hit kind 0 arrives here with a zero direction and stays a point. Written as a negation, the
  // test also refuses a length that is not a number.
  if (!(len > kEps)) return pick;
  // Only the direction of the edge is used; the line itself goes through the picked point. A
  // direction (3, 4) at (10, 10) gives (10.6, 10.8).
  pick.dirPt = Coord{pt.x + dir.x / len, pt.y + dir.y / len};
  pick.line = true;
  return pick;
}

bool SolveTangentCircle(const TangentPick picks[3], Coord choice, Coord* centre, Coord contacts[3]) {
  const TangentPick* pts[3];
  const TangentPick* lines[3];
  int np = 0, nl = 0;
  // Sorts the picks by sort, each group in pick order. The two counts add up to 3, so the number
  // of lines alone decides which solver fits and how many points it finds in pts.
  for (int i = 0; i < 3; ++i) {
    if (picks[i].line) lines[nl++] = &picks[i];
    else pts[np++] = &picks[i];
  }
  auto seg = [](const TangentPick* p) { return LineSeg{p->pt, p->dirPt}; };
  bool ok = false;
  Coord c{};
  switch (nl) {
    case 0:
      CalcCircleCenter3(&c, &ok, pts[0]->pt, pts[1]->pt, pts[2]->pt);
      break;
    case 1: {
      const TanLineInput in{pts[0]->pt, pts[1]->pt, lines[0]->pt, lines[0]->dirPt, choice};
      CircleTangentToLine(&c, &ok, &in);
      break;
    }
    case 2: {
      const Tan2LinesInput in{pts[0]->pt, seg(lines[0]), seg(lines[1]), choice};
      CircleTangentTo2Lines(&c, &ok, &in);
      break;
    }
    default: {
      const Tan3LinesInput in{seg(lines[0]), seg(lines[1]), seg(lines[2]), choice};
      CircleTangentTo3Lines(&c, &ok, &in);
      break;
    }
  }
  if (!ok || !std::isfinite(c.x) || !std::isfinite(c.y)) return false;
  // Goes by pick order again, not by the sorted lists, since callers match contacts to picks by
  // index. A point pick is its own contact.
  for (int i = 0; i < 3; ++i) {
    if (picks[i].line) Foot(c, picks[i], &contacts[i]);
    else contacts[i] = picks[i].pt;
  }
  // A circle of no size touches nothing.
  if (!(DistCoord(&c, &contacts[0]) > kEps)) return false;
  *centre = c;
  return true;
}

bool InputCircle3Pt(Coord first, Coord* centre, Coord* second, Coord* third) {
  if (centre == nullptr || second == nullptr || third == nullptr) return false;
  SnapInputs().inputPts.assign({first});
  RubberFixedPt() = first;
  ToggleInputSnapPoint(&first, true);
  Prompt(kArcPrompts, 7, 5);
  PointInputKind() = kKindLine;
  *second = first;
  SnapInfo snap{};
  // Entering the second point on the pixel of the first counts as a cancelled input, as does the
  // third on the second below.
  bool ok = InputPointFrom(first, second, SnapInfo{}, &snap, nullptr) != 0 && !SamePixel(*second, first);
  PopPrompt();
  ToggleInputSnapPoint(nullptr, true);
  if (ok) {
    // The rubber circle needs both earlier points, so the list is set again before the third is
    // asked.
    SnapInputs().inputPts.assign({first, *second});
    RubberFixedPt() = *second;
    ToggleInputSnapPoint(second, true);
    Prompt(kArcPrompts, 8, 6);
    RubberModes().arcThreePt = 1;
    PointInputKind() = kKindFigure;
    *third = *second;
    ok = InputPointFrom(*second, third, SnapInfo{}, &snap, nullptr) != 0 && !SamePixel(*third, *second);
    RubberModes().arcThreePt = 0;
    PopPrompt();
    ToggleInputSnapPoint(nullptr, true);
  }
  // Runs on success and on cancel alike, ahead of the test of ok, so no later input inherits the
  // figure or the second point.
  PointInputKind() = 0;
  SnapInputs().inputPts.assign({first});
  if (!ok) return false;
  bool found = false;
  Coord c{};
  CalcCircleCenter3(&c, &found, first, *second, *third);
  // Three points that give no circle beep; a cancelled input has already left silently above.
  if (!found || !std::isfinite(c.x) || !std::isfinite(c.y)) {
    tb::SysBeep(1);
    return false;
  }
  *centre = c;
  return true;
}

bool InputTangentCircle(Coord firstPick, Coord* centre, Coord* contact1, Coord* contact2, Coord* contact3) {
  if (centre == nullptr || contact1 == nullptr || contact2 == nullptr || contact3 == nullptr) return false;
  Prompt(kTangentPrompts, 20, 7, 1);
  TypeSet snapKinds{};
  EmptyTypeSet(&snapKinds);
  for (uint8_t k : kEdgeSnapKinds) AddToTypeSet(&snapKinds, k);
  TangentPick picks[3]{};
  tb::Point marked[3]{};
  int n = 0;
  bool ok = true;
  while (n < 3) {
    Coord at = firstPick;
    // The first pass takes the click that started the tool; only the second and third picks wait
    // for input.
    if (n > 0) {
      SnapInfo snap{};
      if (GetInputPoint(&at, &snap) == 0) {
        ok = false;
        break;
      }
    }
    SelItem hit = CursorHit();
    if (InKinds(hit.kind, kEdgePickKinds, sizeof kEdgePickKinds)) {
      // The pick is taken onto the nearest edge of those elements.
      tb::Point pix = CoordToPt(at);
      SnapRef ref{};
      // Moves the point itself onto the edge and reports in ref which edge it was, so the hit is
      // rebuilt from ref and not kept from the cursor.
      SnapCursorPt(&pix, &at, nullptr, &snapKinds, &ref, false, false);
      hit = SelItem{ref.kind, ref.flag, ref.sub, ref.index};
      picks[n] = TangentPickOf(at, hit.kind, hit.inHole, hit.part, hit.index);
    } else {
      picks[n] = TangentPick{at, at, false};
    }
    DrawPickMark(picks[n]);
    // The pixel is kept because the snap point must be removed at the same place where it was
    // added.
    marked[n] = CoordToPt(at);
    AddSnapPoint(marked[n], SnapKey{kTempSnapKind, 0, 0}, 1);
    ++n;
  }
  PopPrompt();
  Coord choice = firstPick;
  int lines = 0;
  for (int i = 0; i < n; ++i) lines += picks[i].line ? 1 : 0;
  // Three point picks settle the circle by themselves; only with a line among them can there be
  // several solutions to choose from. Since ok holds only after three picks, the loop below may
  // read them all.
  if (ok && lines > 0) {
    // The user chooses among the circles by one more point.
    int j = 0;
    for (int i = 0; i < 3; ++i) {
      if (picks[i].line) RubberTangentLines()[j++] = LineSeg{picks[i].pt, picks[i].dirPt};
    }
    RubberModes().tangentCircle = 1;
    RubberModes().tangentCount = static_cast<int16_t>(lines);
    PointInputKind() = kKindFigure;
    SetUniformFeedbackCursor(kChoiceCursor);
    Prompt(kTangentPrompts, 21, 8);
    SnapInfo snap{};
    ok = GetInputPoint(&choice, &snap) != 0;
    PopPrompt();
    SetToolCursorKinds(false);
    RubberModes().tangentCircle = 0;
    RubberModes().tangentCount = 0;
    PointInputKind() = 0;
  }
  // Loops over the picks actually made, so a cancel after one pick takes back one mark and one
  // snap point. It stands before the test of ok because both outcomes need it.
  for (int i = 0; i < n; ++i) {
    DrawPickMark(picks[i]);
    RemoveSnapPoint(marked[i], SnapKey{kTempSnapKind, 0, 0}, 1);
  }
  if (!ok) return false;
  Coord contacts[3];
  if (!SolveTangentCircle(picks, choice, centre, contacts)) {
    tb::SysBeep(1);
    return false;
  }
  *contact1 = contacts[0];
  *contact2 = contacts[1];
  *contact3 = contacts[2];
  return true;
}

bool InputArcByPoints(Coord* centre, Coord* begin, Coord* end, bool* reversed, int16_t kind) {
  if (centre == nullptr || begin == nullptr || end == nullptr || reversed == nullptr) return false;
  *reversed = false;
  if (kind == 2) {
    Coord c2{}, c3{};
    // begin is the first pick going in and the first contact point coming out. It is copied to end
    // afterwards, which is how the caller recognises a full circle.
    if (!InputTangentCircle(*begin, centre, begin, &c2, &c3)) return false;
    *end = *begin;
    return true;
  }
  if (kind != 1) return false;
  Coord second{}, third{};
  if (!InputCircle3Pt(*begin, centre, &second, &third)) return false;
  // The direction is settled by the order of the three circle points before the arc's end is
  // asked; the end point has no influence on it.
  const bool clockwise = RunsClockwise(*centre, *begin, second, third);
  const double radius = DistCoord(centre, begin);
  // The radius line in XOR while the end is asked, and the rubber arc about the centre.
  PenXorGray();
  // Both pixels are fixed here so that the second drawing covers the same line and XOR removes it.
  const tb::Point pc = CoordToPt(*centre), pb = CoordToPt(*begin);
  tb::MoveTo(pc.h, pc.v);
  tb::LineTo(pb.h, pb.v);
  tb::PenNormal();
  Prompt(kArcPrompts, 9, 4);
  const bool done = InputArcEnd(centre, begin, end, nullptr, nullptr, false);
  PopPrompt();
  PenXorGray();
  tb::MoveTo(pc.h, pc.v);
  tb::LineTo(pb.h, pb.v);
  tb::PenNormal();
  SnapInputs().inputPts.assign({*begin});
  // An end on the centre has no direction, and moving it onto the circle would divide by zero.
  if (!done || EqualCoord(end, centre) || !(DistCoord(end, centre) > 0.0)) return false;
  *end = OntoCircle(*centre, *end, radius);
  // A clockwise arc from A to B covers the same curve as a counter-clockwise one from B to A, so
  // exchanging the ends keeps the figure.
  if (clockwise) {
    std::swap(*begin, *end);
    *reversed = true;
  }
  return true;
}

bool InputEllipseBox(bool fromCorner, Coord* first, Coord* second) {
  if (first == nullptr || second == nullptr) return false;
  RubberModes().ovalCorner = fromCorner ? 1 : 0;
  RubberModes().ovalCentre = fromCorner ? 0 : 1;
  SnapInputs().inputPts.assign({*first});
  RubberFixedPt() = *first;
  PointInputKind() = kKindFigure;
  ToggleInputSnapPoint(first, true);
  *second = *first;
  SnapInfo snap{};
  const bool done = InputPointFrom(*first, second, SnapInfo{}, &snap, nullptr) != 0;
  ToggleInputSnapPoint(nullptr, true);
  RubberModes().ovalCorner = 0;
  RubberModes().ovalCentre = 0;
  PointInputKind() = 0;
  if (!done) return false;
  // Mirrors the second corner through the centre: centre (5, 5) and corner (8, 7) give (2, 3).
  if (!fromCorner) *first = Coord{2.0 * first->x - second->x, 2.0 * first->y - second->y};
  // The height is what the caller divides by for the axis ratio, so a flat frame must not pass.
  return std::fabs(second->y - first->y) > kEps;
}

void InputArcCirc(Coord click) {
  if (!CheckToolLayer(ToolDefaults().arc.layer, kArcTool)) return;
  if (LoopTools().key54) {
    if (gChain.traceElemWithLines != nullptr) gChain.traceElemWithLines(kArcTool);
    return;
  }
  const int16_t method = GetToolMethods().arcMethod;
  Coord centre = click, begin = click, end = click;
  bool reversed = false;
  double radius = 0.0, ratio = 1.0;
  switch (method) {
    case 0: {
      PushPrompt(kArcPrompts, 11, 0);
      PushPrompt(kArcPrompts, 10, 0);
      bool swapped = false;
      const bool done = InputArcFromCentre(&centre, &begin, &end, nullptr, nullptr, &swapped, false, false);
      PopPrompt();
      if (done) PopPrompt();  // a cancelled input took its own prompt back
      if (!done) return;
      reversed = swapped;
      radius = DistCoord(&centre, &begin);
      break;
    }
    case 1:
    case 2:
      if (!InputArcByPoints(&centre, &begin, &end, &reversed, method)) return;
      radius = DistCoord(&centre, &begin);
      break;
    case 3:
      if (gChain.inputLineArcChain != nullptr) gChain.inputLineArcChain(click, kArcTool);
      return;
    case 4:
    case 5: {
      Coord f1 = click, f2 = click;
      if (!InputEllipseBox(method == 4, &f1, &f2)) return;
      const double w = std::fabs(f2.x - f1.x), h = std::fabs(f2.y - f1.y);
      // A frame without width gives no ellipse either.
      if (!(w > kEps)) return;
      // Corners (0, 0) and (8, 4) give radius 4, ratio 2 and centre (4, 2), from which NewCirc
      // works out a y radius of 2.
      radius = w / 2.0;
      ratio = w / h;
      MidCoord(&f1, &f2, &centre);
      // Equal ends send the ellipse down the full-figure path below.
      begin = end = f2;
      break;
    }
    default:
      return;
  }
  // This test covers all methods: an arc from its centre whose end falls on its begin becomes a
  // circle too.
  const bool circle = EqualCoord(&begin, &end);
  const int16_t code = circle ? kCircChange : kArcChange;
  BeginAutoGroup(0, 0, false);
  BeginToolStep(code);
  // The undo step and the group are closed below even when no record could be had; only the log
  // entry and the advance of the id text depend on the index.
  const int32_t ind = circle ? NewCirc(centre, radius, ratio, 0.0) : NewArc(centre, begin, end, true, true, reversed, false);
  if (ind != 0) {
    LogElemChange(code, ind);
    IncElemIdText(ToolDefaults().lineIdText);
  }
  EndAutoGroup();
  EndToolStep(code);
}
