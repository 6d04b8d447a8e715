#include "edit/xform_commands.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/text_measure.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "edit/3d/xform_3d_cmds.h"
#include "edit/resize_grip.h"
#include "edit/select_criteria.h"
#include "edit/xform_sel_tests.h"
#include "edit/section_edits.h"
#include "edit/xform_selection.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/elem_ref_points.h"
#include "geom/geom_tolerances.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/point_input.h"
#include "tools/input_feedback.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "tools/rubber_band.h"
#include "walls/wall_conv_corners.h"
#include "windows/extent_services.h"
#include "windows/input_stack.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr double kXformEps = 0.0001;
constexpr int16_t kPromptList = 522;
constexpr int16_t kXformTool = 24;

MultiplySettings gMultiply;
Coord gStartPt{};
// The tool code and snap set in force before the command's own tool code.
CommandToolSave gSavedTool;
bool gInputPushed = false;
XformDialogProcs gDialogs{};


// Asks a further point from start; false when cancelled.
bool PointFrom(Coord start, Coord* out) {
  SnapInfo startSnap{};
  return InputPointFrom(start, out, startSnap, nullptr, nullptr) != 0;
}

void ClearFlags(std::initializer_list<ElemTypeCode> types) {
  for (ElemTypeCode t : types) {
    tb::Handle h = GetSelFlagsOfType(t, nullptr);
    for (int32_t i = 1; i <= CountOf(t); ++i) SetFlag(h, i, false);
  }
}

bool MarqueeExists() {
  const AreaShape& m = CurMarquee().area;
  return m.empty == 0 && m.kind <= 2 && m.points != nullptr && m.count > 0;
}

// A copy of the marquee area whose point handle is its own.
void CopyMarqueeArea(AreaShape* out) {
  const AreaShape& m = CurMarquee().area;
  *out = m;
  out->points = nullptr;
  const int32_t bytes = GetHdlSize(m.points);
  out->points = NewHdl(bytes);
  if (out->points == nullptr) {
    out->empty = 1;
    out->count = 0;
    SetMemFullFlag();
    return;
  }
  std::memcpy(*out->points, *m.points, static_cast<size_t>(bytes));
}

// The box corners of the outline buffer, closed, then a separator (the outline figures then draw
// each box on its own).
constexpr double kOutlineBreak = 1e25;
constexpr int32_t kMaxOwnBoxes = 64;

void AppendBox(std::vector<Coord>* pts, const Box& b) {
  pts->insert(pts->end(), {Coord{b.xMin, b.yMin}, Coord{b.xMin, b.yMax}, Coord{b.xMax, b.yMax}, Coord{b.xMax, b.yMin},
                           Coord{b.xMin, b.yMin}, Coord{kOutlineBreak, kOutlineBreak}});
}

bool EmptyBox(const Box& b) { return b.xMin > b.xMax || b.yMin > b.yMax; }

bool gFeedbackSet = false;
bool gFeedbackArc = false;  // the outline is an arc: centre, begin, end

}  // namespace

bool SetSelBoxFeedback(int16_t op) {
  std::vector<Coord> pts;
  Box all{1e25, 1e25, -1e25, -1e25};
  int32_t elems = 0;
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    const bool dimType = t == kDimType || t == kLevDimType || t == kAngDimType || t == kRadDimType;
    if (op == kXformOpDims && !dimType) continue;
    // Nodes, dimension points and texts are drawn with what owns them.
    if (t == kNodeType || t == kDimElemType || t == kNoteType || t == kArrowType) continue;
    tb::Handle flags = GetSelFlagsOfType(t, nullptr);
    if (flags == nullptr) continue;
    for (int32_t i = 1, n = CountOf(t); i <= n; ++i) {
      if (!IsFlagSet(flags, i) || GetElemRec(t, i)->state <= 0) continue;
      Box b{1e25, 1e25, -1e25, -1e25};
      AddElemExtent(t, i, &b, false);
      if (EmptyBox(b)) continue;
      ++elems;
      if (elems <= kMaxOwnBoxes) AppendBox(&pts, b);
      all.xMin = std::min(all.xMin, b.xMin);
      all.yMin = std::min(all.yMin, b.yMin);
      all.xMax = std::max(all.xMax, b.xMax);
      all.yMax = std::max(all.yMax, b.yMax);
    }
  }
  if (elems == 0) return false;
  // Many elements show as the box of them all.
  if (elems > kMaxOwnBoxes) {
    pts.clear();
    AppendBox(&pts, all);
  }
  if (!AllocCoordBuf(static_cast<int32_t>(pts.size()))) {
    SetMemFullFlag();
    return false;
  }
  PutCoordBuf(static_cast<int32_t>(pts.size()), pts.data());
  gFeedbackSet = true;
  gFeedbackArc = false;
  return true;
}

namespace {

template <class T>
const T* LiveRec(ElemTypeCode type, int32_t ind) {
  if (ind < 1 || ind > CountOf(type)) return nullptr;
  const ElemHead* h = GetElemRec(type, ind);
  return h != nullptr && h->state > 0 ? reinterpret_cast<const T*>(h) : nullptr;
}

void AppendRing(std::vector<Coord>* pts, const Coord* c, int32_t n) {
  for (int32_t k = 0; k < n; ++k) pts->push_back(c[k]);
  pts->push_back(c[0]);
  pts->push_back(Coord{kOutlineBreak, kOutlineBreak});
}

// The polygon's contours (only the one that holds vertex when vertex > 0), each closed by its own
// last point, a separator after each.
void AppendPolyOutline(std::vector<Coord>* pts, int32_t poly, int32_t vertex) {
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  if (poly <= 0 || !ReadPolyMemo(poly, &coords, &ends, &arcs) || ends.empty()) return;
  const int32_t n = static_cast<int32_t>(coords.size()) - 1;
  const int32_t only = vertex > 0 ? GetPolyContourOfVertex(poly, vertex) : 0;
  for (size_t c = 1; c < ends.size(); ++c) {
    if (only > 0 && static_cast<int32_t>(c) != only) continue;
    const int32_t from = ends[c - 1] + 1, to = ends[c];
    if (from < 1 || to > n || to < from) return;
    for (int32_t k = from; k <= to; ++k) pts->push_back(coords[static_cast<size_t>(k)]);
    pts->push_back(Coord{kOutlineBreak, kOutlineBreak});
  }
}

// The polygon sub-record of a live slab, new roof, room or fill (null for other types).
const PolySubRec* PolyOfElem(ElemTypeCode type, int32_t ind) {
  switch (type) {
    case kCeilType:
      if (const Ceil* r = LiveRec<Ceil>(kCeilType, ind)) return &r->poly;
      return nullptr;
    case kNewRoofType:
      if (const NewRoof* r = LiveRec<NewRoof>(kNewRoofType, ind)) return &r->poly;
      return nullptr;
    case kRoomType:
      if (const Room* r = LiveRec<Room>(kRoomType, ind)) return &r->poly;
      return nullptr;
    case kHatchType:
      if (const Hatch* r = LiveRec<Hatch>(kHatchType, ind)) return &r->poly;
      return nullptr;
    default: return nullptr;
  }
}

// The element type of a polygon selection item kind (0 for other kinds).
ElemTypeCode PolyTypeOfItem(uint8_t kind) {
  switch (kind) {
    case 11:
    case 12: return kCeilType;
    case 15:
    case 16:
    case 17: return kNewRoofType;
    case 18:
    case 33:
    case 47: return kRoomType;
    case 22:
    case 23: return kHatchType;
    default: return 0;
  }
}

// The outline of one selection item by its kind (empty when the kind has none of its own).
std::vector<Coord> ItemOutline(const SelItem& it, bool* arc) {
  std::vector<Coord> pts;
  *arc = false;
  switch (it.kind) {
    case 1:
    case 2:
    case 3: {
      Coord c[5];
      if (CalcWallCorners4(it.index, c)) AppendRing(&pts, c + 1, 4);
      break;
    }
    case 4:
    case 5:
    case 7:
    case 8: {
      // The opening's piece of its wall.
      const int16_t kind = it.kind <= 5 ? 2 : 1;
      const int32_t wall = GetOpeningWall(it.index, kind);
      if (const Wall* w = LiveRec<Wall>(kWallType, wall)) {
        Coord c[4];
        int16_t count = 0;
        CalcOpeningCorners(it.index, w, c, &count, nullptr, kind);
        AppendRing(&pts, c, 4);
      }
      break;
    }
    case 6:
    case 37:
      if (const CutPlane* r = LiveRec<CutPlane>(kCutPlaneType, it.index)) {
        const int32_t n = std::clamp<int32_t>(r->pointCount, 0, 10);
        for (int32_t k = 0; k < n; ++k) pts.push_back(r->pts[k]);
      }
      break;
    case 10:
    case 39:
    case 45: {
      const int16_t kind = it.kind == 10 ? 3 : it.kind == 39 ? 4 : 5;
      Coord c[4];
      if (CalcVisObjCorners(it.index, nullptr, kind, c)) AppendRing(&pts, c, 4);
      break;
    }
    case 25:
    case 26:
      if (const Line* r = LiveRec<Line>(kLineType, it.index)) pts = {r->beg, r->end};
      break;
    case 27:
    case 28:
      if (const Arc* r = LiveRec<Arc>(kArcType, it.index)) {
        pts = {r->centre, r->beg, r->end};
        *arc = true;
      }
      break;
    case 29:
    case 30:
      if (const Circ* r = LiveRec<Circ>(kCircType, it.index)) {
        const Coord p{r->centre.x + r->radius, r->centre.y};
        pts = {r->centre, p, p};
        *arc = true;
      }
      break;
    case 31:
      if (const PictObj* r = LiveRec<PictObj>(kPictObjType, it.index)) {
        Coord c[4];
        GetPictObjCorners(r, c);
        AppendRing(&pts, c, 4);
      }
      break;
    case 32:
      if (const Hot* r = LiveRec<Hot>(kHotType, it.index)) {
        // A square of 4 pixels each side of the point, whatever the zoom.
        const tb::Point p = CoordToPt(r->pt);
        const Coord a = PtToCoord(tb::Point{static_cast<int16_t>(p.v - 4), static_cast<int16_t>(p.h - 4)});
        const Coord b = PtToCoord(tb::Point{static_cast<int16_t>(p.v + 4), static_cast<int16_t>(p.h + 4)});
        const Coord c[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
        AppendRing(&pts, c, 4);
      }
      break;
    case 52:
      if (const Colu* r = LiveRec<Colu>(kColuType, it.index)) {
        Coord core[4], veneer[4];
        CalcColuCorners(r, core, veneer);
        AppendRing(&pts, veneer, 4);
      }
      break;
    case 54:
      if (const Word* r = LiveRec<Word>(kWordType, it.index)) {
        TextBoxRec box{};
        CalcWordBox(&box, r, false);
        AppendRing(&pts, box.corners, 4);
      }
      break;
    default: break;
  }
  return pts;
}

bool PutFeedback(const std::vector<Coord>& pts, bool arc) {
  if (!AllocCoordBuf(static_cast<int32_t>(pts.size()))) {
    SetMemFullFlag();
    return false;
  }
  PutCoordBuf(static_cast<int32_t>(pts.size()), pts.data());
  gFeedbackSet = true;
  gFeedbackArc = arc;
  return true;
}

}  // namespace

bool SetInputPolyFromElem(ElemTypeCode type, int32_t ind, int32_t vertex) {
  const PolySubRec* p = PolyOfElem(type, ind);
  if (p == nullptr) return false;
  std::vector<Coord> pts;
  AppendPolyOutline(&pts, p->poly, vertex);
  const auto real = std::count_if(pts.begin(), pts.end(), [](const Coord& c) { return c.x < kOutlineBreak; });
  if (real < 3) return false;
  return PutFeedback(pts, false);
}

bool SetOpeningFeedback(int32_t openingInd, int16_t kind, int32_t wallInd) {
  if (wallInd < 1 || (kind != 1 && kind != 2)) return false;
  const Wall* w = LiveRec<Wall>(kWallType, wallInd);
  const ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
  if (w == nullptr || openingInd < 1 || openingInd > CountOf(type)) return false;
  Coord c[4];
  CalcOpeningCorners(openingInd, w, c, nullptr, nullptr, kind);
  // The edge being dragged: the begin side's corners 1 and 4, else the end side's 2 and 3.
  const std::vector<Coord> pts = XformOpeningSide() ? std::vector<Coord>{c[0], c[3]} : std::vector<Coord>{c[1], c[2]};
  return PutFeedback(pts, false);
}

bool SetSelItemFeedback(int32_t itemNo, int16_t op, int32_t wallInd) {
  (void)wallInd;
  SelItem it{};
  if (!GetSelItem(itemNo, &it) || it.kind == 0) return MemFullFlag() == 0;
  if (const ElemTypeCode polyType = PolyTypeOfItem(it.kind); polyType != 0) {
    if (SetInputPolyFromElem(polyType, it.index, op == kXformOpContour ? it.part : 0)) return true;
    if (MemFullFlag() != 0) return false;
    return SetSelBoxFeedback(op);
  }
  bool arc = false;
  const std::vector<Coord> pts = ItemOutline(it, &arc);
  // A kind without an outline of its own shows its box.
  if (pts.empty()) return SetSelBoxFeedback(op);
  return PutFeedback(pts, arc);
}

void ClearXformFeedback() {
  RubberModes().moveShape = 0;
  RubberModes().rotateShape = 0;
  RubberModes().mirrorShape = 0;
  RubberModes().shapeIsArc = 0;
  if (gFeedbackSet) FreeCoordBuf();
  gFeedbackSet = false;
  gFeedbackArc = false;
}

namespace {
// Asks a further point from start while the selection's outline follows the cursor with the
// figure flag (moveShape, rotateShape or mirrorShape); false when cancelled.
bool PointWithOutline(Coord start, Coord* out, uint8_t RubberModeFlags::*figure) {
  if (!gFeedbackSet) return PointFrom(start, out);
  const int16_t kindWas = PointInputKind();
  PointInputKind() = 2;
  RubberModes().*figure = 1;
  RubberModes().shapeIsArc = gFeedbackArc ? 1 : 0;
  const bool ok = PointFrom(start, out);
  RubberModes().*figure = 0;
  RubberModes().shapeIsArc = 0;
  PointInputKind() = kindWas;
  return ok;
}
}  // namespace

void XformSelArea() {
  AreaShape& m = CurMarquee().area;
  if (!MarqueeExists()) return;
  const bool shown = IsMarqueeShown();
  if (shown) HideMarquee();
  const int32_t held = GetHdlSize(m.points) / static_cast<int32_t>(sizeof(Coord));
  if (m.kind == 0) {
    const int32_t n = m.count < held ? m.count : held;
    for (int32_t k = 0; k < n; ++k) {
      Coord c;
      std::memcpy(&c, *m.points + static_cast<size_t>(k) * sizeof c, sizeof c);
      XformCoord(&c);
      std::memcpy(*m.points + static_cast<size_t>(k) * sizeof c, &c, sizeof c);
    }
  } else if (held >= 4) {
    Coord corners[4];
    GetAreaShapeCoords(corners, &m);
    for (Coord& c : corners) XformCoord(&c);
    const double angle = CalcAng(&corners[0], &corners[1]);
    m.angle = angle > kXformEps ? angle : 0.0;
    m.kind = angle > kXformEps ? 2 : 1;
    CalcRotCoordsBox(4, corners, &m.box, m.kind == 2, -m.angle);
    GetAreaShapeCoords(corners, &m);
    std::memcpy(*m.points, corners, sizeof corners);
    m.count = 4;
  }
  if (shown) ShowMarquee();
}

MultiplySettings& CurMultiplySettings() { return gMultiply; }
void ResetMultiplySettings() { gMultiply = MultiplySettings{}; }
// The flag lives with the input's copy switch, which the input's context menu clears.
void SetInPlaceFlag(bool inPlace) { XformCopySwitch().inPlace = inPlace; }
bool GetInPlaceFlag() { return XformCopySwitch().inPlace; }
void SetXformStartPt(Coord pt) { gStartPt = pt; }
void SetXformDialogProcs(const XformDialogProcs& procs) { gDialogs = procs; }

namespace {
// The arc rubber band of a rotation: the circle about the centre through the start point, swept from
// the start direction to the cursor.
void SetRotationArc(Coord centre, Coord start) {
  RubberCircleRec& c = RubberCircle();
  c = RubberCircleRec{};
  c.centre = centre;
  c.radius = std::hypot(start.x - centre.x, start.y - centre.y);
  BoxToPixRect(&c.pixRect, centre.x - c.radius, centre.y - c.radius, centre.x + c.radius, centre.y + c.radius);
  tb::PtToAngle(&c.pixRect, CoordToPt(start), &c.startAngle);
  c.curAngle = c.startAngle;
  c.startDir = Coord{start.x - centre.x, start.y - centre.y};
}
}  // namespace

bool InputXformRefPt(Coord* pt) {
  const XformKind kind = CurEditXform().kind;
  if (kind == kXformElevate || (kind == kXformRotate && OnlyOpeningsSel())) return true;
  int16_t item = 0;
  switch (kind) {
    case kXformMove: item = 31; break;
    case kXformRotate: item = 12; break;
    case kXformMirror: item = 33; break;
    case kXformResize: item = 29; break;
    default: break;
  }
  if (item != 0) PushPrompt(kPromptList, item, 1);
  const bool done = GetInputPoint(pt, nullptr) != 0;
  if (item != 0) PopPrompt();
  return done;
}

bool InputXformParams(int16_t op, int32_t wallInd, Coord refPt) {
  (void)wallInd;
  EditXform& xf = CurEditXform();
  SetRotAngle(0.0);
  bool ok = true;
  switch (xf.kind) {
    case kXformRotate: {
      xf.centre = refPt;
      if (op == kXformOpOpenings) break;  // openings are flipped within their walls
      // The turn: a point giving the start direction, then its end.
      Coord from{}, to{};
      PushPrompt(kPromptList, 14, 1);
      ok = PointFrom(refPt, &from);
      PopPrompt();
      bool clockwise = false;
      if (ok) {
        PushPrompt(kPromptList, 13, 1);
        SetRotationArc(refPt, from);
        const int16_t kindWas = PointInputKind();
        PointInputKind() = 2;
        RubberModes().arcSweep = 1;
        ok = PointWithOutline(refPt, &to, &RubberModeFlags::rotateShape);
        RubberModes().arcSweep = 0;
        PointInputKind() = kindWas;
        // The arc is drawn on the side the cursor went round: past the start direction the other way
        // it flips, and the turn is clockwise.
        clockwise = RubberCircle().sweepDir != 0;
        PopPrompt();
      }
      if (!ok) break;
      double a = std::atan2(to.y - refPt.y, to.x - refPt.x) - std::atan2(from.y - refPt.y, from.x - refPt.x);
      if (a < 0.0) a += kTwoPi;
      // Clockwise the same end is reached by the turn the other way round (negative; the command
      // brings it back into [0, 2 pi) after a distribution over the copies has used its sense).
      if (clockwise && a > 0.0) a -= kTwoPi;
      SetRotAngle(a);
      xf.clockwise = clockwise ? 1 : 0;
      break;
    }
    case kXformMirror: {
      xf.centre = refPt;
      if (op == kXformOpOpenings) break;
      Coord second{};
      PushPrompt(kPromptList, 34, 1);
      ok = PointWithOutline(refPt, &second, &RubberModeFlags::mirrorShape);
      PopPrompt();
      const double len = std::hypot(second.x - refPt.x, second.y - refPt.y);
      // An axis shorter than the coordinate tolerance is refused like a cancelled input.
      if (!ok || len <= kXformEps) {
        ok = false;
        break;
      }
      xf.axisAngle = std::atan2(second.y - refPt.y, second.x - refPt.x);
      if (xf.axisAngle < 0.0) xf.axisAngle += kTwoPi;
      xf.axisDir = Coord{(second.x - refPt.x) / len, (second.y - refPt.y) / len};
      break;
    }
    case kXformElevate: xf.vector = Coord{0.0, 0.0}; break;
    case kXformResize:
      if (op == kXformOpGeneral) {
        // The grabbed point of a selected element and where it goes; the grip search sets the
        // clockwise flag an arc's resize reads.
        Coord to{};
        ok = InputResizeGrip(&to, nullptr, refPt, nullptr);
        xf.centre = refPt;
        if (ok) xf.vector = Coord{to.x - refPt.x, to.y - refPt.y};
        break;
      }
      [[fallthrough]];
    default: {
      xf.centre = refPt;
      Coord second{};
      PushPrompt(kPromptList, xf.kind == kXformMove ? 32 : 30, 1);
      const bool outline = xf.kind == kXformMove || (xf.kind == kXformResize && op == kXformOpOpenings);
      ok = outline ? PointWithOutline(refPt, &second, &RubberModeFlags::moveShape) : PointFrom(refPt, &second);
      PopPrompt();
      if (ok) xf.vector = Coord{second.x - refPt.x, second.y - refPt.y};
      break;
    }
  }
  return ok;
}

void PrepXformSelFlags(int16_t op, int32_t wallInd) {
  if (op == kXformOpOpenings) {
    ClearFlags({kWallType, kWall2Type, kColuType, kSymbType, kLightType, kVirtSyType, kOldRoofType, kNewRoofType,
                kCeilType, kHatchType, kLineType, kArcType, kCircType, kHotType, kCutPlaneType, kCameraType,
                kLabelType});
    if (wallInd > 0) {
      // Exactly the selected openings of that wall take part.
      ClearFlags({kWindType, kDoorType});
      const int32_t n = SelListCount();
      for (int32_t pos = 1; pos <= n; ++pos) {
        SelItem item{};
        if (!GetSelItem(pos, &item)) continue;
        const bool wind = item.kind == 4 || item.kind == 5, door = item.kind == 7 || item.kind == 8;
        if (!wind && !door) continue;
        if (CheckSelEditRight(item, 0, false) != 0) continue;
        const int16_t kind = wind ? 2 : 1;
        if (GetOpeningWall(item.index, kind) == wallInd) SetElemSelFlag(wind ? kWindType : kDoorType, item.index, true);
      }
    }
  } else {
    ClearFlags({kWindType, kDoorType});
    SelOpeningsOfSelWalls(CountOf(kWallType));
    SelOpeningsOfSelWall2s(CountOf(kWall2Type));
  }
  if (CurEditXform().kind == kXformElevate) {
    ClearFlags({kHotType, kNoteType, kWordType, kLevDimType, kRadDimType, kAngDimType, kElDimType, kWinDimType,
                kDimType, kDimElemType, kRoomType, kHatchType, kLineType, kArcType, kCircType, kPictObjType,
                kCutPlaneType, kLabelType});
  }
}

bool OnlyVirtSySel(bool* allKinds11or12) {
  bool any = false, openings = true;
  tb::Handle flags = GetSelFlagsOfType(kVirtSyType, nullptr);
  for (int32_t i = 1, n = CountOf(kVirtSyType); i <= n; ++i) {
    if (!IsFlagSet(flags, i)) continue;
    any = true;
    const int16_t stands = reinterpret_cast<const VirtSy*>(GetElemRec(kVirtSyType, i))->vsTypeCode;
    openings = openings && (stands == kWindType || stands == kDoorType);
  }
  if (allKinds11or12 != nullptr) *allKinds11or12 = any && openings;
  if (!any) return false;
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    if (t == kVirtSyType) continue;
    tb::Handle h = GetSelFlagsOfType(t, nullptr);
    if (h == nullptr) continue;
    for (int32_t i = 1, n = CountOf(t); i <= n; ++i) {
      if (IsFlagSet(h, i)) return false;
    }
  }
  return true;
}

bool CheckVirtSySel(int32_t nCopies, bool inPlace) {
  tb::Handle flags = GetSelFlagsOfType(kVirtSyType, nullptr);
  bool anySymbol = false;
  for (int32_t i = 1, n = CountOf(kVirtSyType); i <= n && !anySymbol; ++i) anySymbol = IsFlagSet(flags, i);
  if (!anySymbol) return true;
  const XformKind kind = CurEditXform().kind;
  const bool turns = kind == kXformRotate || kind == kXformMirror;
  const bool copies = nCopies > 1 || !inPlace;
  bool openings = false;
  if (!OnlyVirtSySel(&openings)) {
    // With other elements the symbols take part only in a single move in place; the rest goes on.
    if (turns || copies) ClearFlags({kVirtSyType});
    return true;
  }
  // A symbol alone cannot turn or be mirrored; door and window symbols may be copied (the plan
  // openings behind them are copied within their walls), other symbols only moved once in place.
  if (turns || (!openings && copies)) {
    ClearFlags({kVirtSyType});
    return false;
  }
  return true;
}

void BeginXformCmd(AreaShape* area, int16_t undoNameId, bool useStoredPt, bool areaSelect, int32_t nCopies, bool inPlace,
                   int32_t* wallInd, int16_t* op) {
  *op = kXformOpNone;
  *wallInd = 0;
  ClearMemFullFlag();
  tb::HiliteMenu(0);
  gInputPushed = PushInputState(false);
  gSavedTool = EnterCommandTool(kXformTool);
  BegUndoStep(undoNameId);
  if (MemFullFlag() != 0) return;
  if (FindSelEntry(true, false, false) > 0 && !areaSelect) {
    SelListToFlags(true, false, false, false);
    // Texts and labels whose owners are selected move with them.
    DropNotesOfSelOwners();
    DeselDependentLabels();
  } else if (MarqueeExists()) {
    // Nothing selected (or the area asked for): what lies in the marquee takes part.
    const AreaShape& m = CurMarquee().area;
    if (area != nullptr) CopyMarqueeArea(area);
    TypeSet kinds;
    PlanKindSet(&kinds);
    SelectByCriteria(&m, kinds, GetCurStory(), 1, true, false, 0);
    PropagateGroupSel(false, nullptr, nullptr, nullptr, nullptr);
    ClearFlags({kWindType, kDoorType});
    SelOpeningsOfSelWalls(CountOf(kWallType));
    SelOpeningsOfSelWall2s(CountOf(kWall2Type));
  }
  if (XformOp().firstStory != XformOp().lastStory) MarkUndoStepDirty();
  // A section or elevation window's symbols stand for plan elements: only the transforms the plan
  // can follow keep them.
  if (CurWinKind() == kSectionWinKind && !XformOp().marqueePoly && !CheckVirtSySel(nCopies, inPlace)) {
    Beep(1);
    return;
  }
  Coord ref = gStartPt;
  if (!useStoredPt && !InputXformRefPt(&ref)) return;
  int32_t opening = 0;
  int16_t openingKind = 0;
  int16_t mode = GetDragMode(&opening, &openingKind, ref, wallInd);
  if (mode == kXformOpNone) {
    Beep(1);
    return;
  }
  PrepXformSelFlags(mode, *wallInd);
  // The outline of what takes part follows the cursor while the last point is given: the shape of
  // the one editable item (its contour alone for a contour transform), else the boxes.
  if (mode == kXformOpOpenings) {
    // A resized door or window: the edge being dragged.
    if (CurEditXform().kind == kXformResize) SetOpeningFeedback(opening, openingKind, *wallInd);
  } else {
    const int32_t single = FindSelEntry(true, true, false);
    if (single > 0) SetSelItemFeedback(single, mode, *wallInd);
    else SetSelBoxFeedback(mode);
  }
  const bool given = MemFullFlag() == 0 && InputXformParams(mode, *wallInd, ref);
  ClearXformFeedback();
  if (!given) return;
  PushCursor(2);
  *op = mode;
}

void EndXformCmd(int16_t undoNameId, int16_t op) {
  const bool failed = MemFullFlag() != 0;
  EndUndoStep(undoNameId);
  LeaveCommandTool(gSavedTool);
  if (gInputPushed) PopInputState(false);
  gInputPushed = false;
  // After the input state that holds the marquee is back: the marquee follows what it stretched.
  if (!failed && op != kXformOpNone && SelListCount() == 0 && MarqueeExists()) XformSelArea();
  EditXform& xf = CurEditXform();
  xf.kind = kXformNone;
  xf.clockwise = 0;
  if (op != kXformOpNone) PopCursor();
}

// A 3D window carries its edits over to the floor plan only with 3D editing on, and a section or
// elevation window does not raise its elements: otherwise a transform beeps and changes nothing.
// (Which of a section window's symbols take part is decided once the selection is known.)
bool RefusedByFrontWindow(XformKind kind) {
  if (Edit3DInFront()) return false;
  const int16_t front = CurWinKind();
  const bool refused = front == kWinKind3D || front == kWinKind3DLinked || (front == kSectionWinKind && kind == kXformElevate);
  if (refused) Beep(1);
  return refused;
}

void DoXformCopyCmd(XformKind kind, int32_t count, bool inPlace, bool withElev, bool useStoredPt) {
  // With 3D editing on, the 3D window's command picks its points in 3D and edits the floor plan.
  if (Edit3DInFront()) {
    DoXform3DCmd(kind, count, inPlace, withElev, useStoredPt);
    return;
  }
  if (RefusedByFrontWindow(kind)) return;
  EditXform& xf = CurEditXform();
  xf.kind = kind;
  XformOp().op = kXformOpNone;
  XformOp().wall = 0;
  static const int16_t kInPlaceNames[] = {0, 1002, 1003, 1004, 0, 1005};
  static const int16_t kCopyNames[] = {0, 1007, 1008, 1009, 0, 1010};
  const int16_t undoName = kind >= 1 && kind <= 5 ? (inPlace ? kInPlaceNames[kind] : kCopyNames[kind]) : 0;
  if (!XformOp().marqueePoly) XformOp().firstStory = XformOp().lastStory = GetCurStory();
  SetInPlaceFlag(inPlace);
  // A single move, rotate or mirror in place may be switched to copying while its points are given.
  XformCopySwitch().offered = inPlace && count == 1 && (kind == kXformMove || kind == kXformRotate || kind == kXformMirror);
  int32_t wallInd = 0;
  int16_t op = kXformOpNone;
  BeginXformCmd(nullptr, undoName, useStoredPt, false, count, inPlace, &wallInd, &op);
  XformCopySwitch().offered = false;
  inPlace = GetInPlaceFlag();
  if (op == kXformOpOpenings && !inPlace &&
      (kind == kXformRotate || (kind == kXformMirror && wallInd == 0))) {
    Beep(1);
    PopCursor();
    op = kXformOpNone;
  }
  XformOp().op = op;
  XformOp().wall = wallInd;
  if (MemFullFlag() != 0 || op == kXformOpNone) {
    EndXformCmd(undoName, op);
    return;
  }
  if (count > 1 && gMultiply.distribute != 0) {
    if (kind == kXformMove) xf.vector = Coord{xf.vector.x / count, xf.vector.y / count};
    if (kind == kXformRotate) {
      double a = xf.rotAngle;
      if (std::fabs(a) < kXformEps) a = xf.clockwise != 0 ? -kTwoPi : kTwoPi;
      SetRotAngle(a / count);
    }
  }
  if (xf.rotAngle < 0.0) SetRotAngle(xf.rotAngle + kTwoPi);
  // In a section or elevation window the plan elements behind the selected symbols move first; the
  // copies of opening symbols then stand for the plan openings made for them.
  SectSymbRefs refs;
  const bool inSection = DbWinKind() == kSectionWinKind;
  if (inSection) {
    XformInPlanFromSection(kind, count, inPlace, &refs);
    withElev = false;
  }
  XformSelection(kind, count, inPlace, withElev, wallInd, op, false, inSection ? &refs : nullptr);
  EndXformCmd(undoName, op);
  ClearMemFullFlag();
}

void DoMoveCmd(int32_t count, bool inPlace, bool withElev, bool useStoredPt) {
  DoXformCopyCmd(kXformMove, count, inPlace, withElev, useStoredPt);
}

void MoveSelectionByDrag(Coord pressed) {
  SetXformStartPt(pressed);
  DoMoveCmd(1, true, false, true);
}

void DoRotateCmd(int32_t count, bool inPlace, bool withElev) {
  DoXformCopyCmd(kXformRotate, count, inPlace, withElev, false);
}

void DoMirrorCmd(bool inPlace) { DoXformCopyCmd(kXformMirror, 1, inPlace, false, false); }

void DoElevateCmd(int32_t count, bool ask) {
  if (RefusedByFrontWindow(kXformElevate)) return;
  if (ask) {
    double step = CurEditXform().elevStep;
    if (gDialogs.elevateDlg == nullptr || !gDialogs.elevateDlg(&step)) return;
    CurEditXform().elevStep = step;
    CurEditXform().divideElev = 0;
  }
  DoXformCopyCmd(kXformElevate, count, ask, true, true);
}

void DoMultiplyCmd() {
  if (RefusedByFrontWindow(kXformMove)) return;
  if (gDialogs.multiplyDlg == nullptr || !gDialogs.multiplyDlg(&gMultiply)) return;
  EditXform& xf = CurEditXform();
  xf.elevStep = gMultiply.elevStep;
  xf.divideElev = gMultiply.distribute;
  switch (gMultiply.kind) {
    case 2: DoRotateCmd(gMultiply.count, false, true); break;
    case 5: DoElevateCmd(gMultiply.count, false); break;
    default: DoMoveCmd(gMultiply.count, false, true, false); break;
  }
}

bool DoXformMenuItem(int16_t item) {
  switch (item) {
    case 22: DoMoveCmd(1, true, false, false); return true;
    case 23: DoRotateCmd(1, true, false); return true;
    case 24: DoMirrorCmd(true); return true;
    case 25: DoMoveCmd(1, false, false, false); return true;
    case 26: DoRotateCmd(1, false, false); return true;
    case 27: DoMirrorCmd(false); return true;
    case 28: DoElevateCmd(1, true); return true;
    case 29: DoMultiplyCmd(); return true;
    default: return false;
  }
}
