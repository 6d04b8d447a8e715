#include "edit/xform_commands.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/groups.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/resize_grip.h"
#include "edit/select_criteria.h"
#include "edit/xform_sel_tests.h"
#include "edit/xform_selection.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/geom_tolerances.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/menus.h"
#include "shell/point_input.h"
#include "tools/input_feedback.h"
#include "tools/rubber_band.h"
#include "tools/marquee_services.h"
#include "windows/extent_services.h"
#include "windows/input_stack.h"
#include "windows/prompt_stack.h"

namespace {

constexpr double kEps = 0.0001;
constexpr int16_t kPromptList = 522;
constexpr int16_t kXformTool = 24;

MultiplySettings gMultiply;
bool gInPlace = true;
Coord gStartPt{};
int16_t gSavedTool = 0;
bool gInputPushed = false;
XformDialogProcs gDialogs{};

int32_t CountOf(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }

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
  return true;
}

void ClearXformFeedback() {
  RubberModes().moveShape = 0;
  RubberModes().rotateShape = 0;
  RubberModes().mirrorShape = 0;
  if (gFeedbackSet) FreeCoordBuf();
  gFeedbackSet = false;
}

namespace {
// Asks a further point from start while the selection's outline follows the cursor with the
// figure flag (moveShape, rotateShape or mirrorShape); false when cancelled.
bool PointWithOutline(Coord start, Coord* out, uint8_t RubberModeFlags::*figure) {
  if (!gFeedbackSet) return PointFrom(start, out);
  const int16_t kindWas = PointInputKind();
  PointInputKind() = 2;
  RubberModes().*figure = 1;
  const bool ok = PointFrom(start, out);
  RubberModes().*figure = 0;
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
    m.angle = angle > kEps ? angle : 0.0;
    m.kind = angle > kEps ? 2 : 1;
    CalcRotCoordsBox(4, corners, &m.box, m.kind == 2, -m.angle);
    GetAreaShapeCoords(corners, &m);
    std::memcpy(*m.points, corners, sizeof corners);
    m.count = 4;
  }
  if (shown) ShowMarquee();
}

MultiplySettings& CurMultiplySettings() { return gMultiply; }
void ResetMultiplySettings() { gMultiply = MultiplySettings{}; }
void SetInPlaceFlag(bool inPlace) { gInPlace = inPlace; }
bool GetInPlaceFlag() { return gInPlace; }
void SetXformStartPt(Coord pt) { gStartPt = pt; }
void SetXformDialogProcs(const XformDialogProcs& procs) { gDialogs = procs; }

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
      if (ok) {
        PushPrompt(kPromptList, 13, 1);
        RubberCircle().startDir = Coord{from.x - refPt.x, from.y - refPt.y};
        ok = PointWithOutline(refPt, &to, &RubberModeFlags::rotateShape);
        PopPrompt();
      }
      if (!ok) break;
      double a = std::atan2(to.y - refPt.y, to.x - refPt.x) - std::atan2(from.y - refPt.y, from.x - refPt.x);
      if (a < 0.0) a += kTwoPi;
      SetRotAngle(a);
      xf.clockwise = 0;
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
      if (!ok || len <= kEps) {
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
      ok = xf.kind == kXformMove ? PointWithOutline(refPt, &second, &RubberModeFlags::moveShape) : PointFrom(refPt, &second);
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

void BeginXformCmd(AreaShape* area, int16_t undoNameId, bool useStoredPt, bool areaSelect, int32_t nCopies, bool inPlace,
                   int32_t* wallInd, int16_t* op) {
  (void)nCopies;
  (void)inPlace;
  *op = kXformOpNone;
  *wallInd = 0;
  ClearMemFullFlag();
  tb::HiliteMenu(0);
  gInputPushed = PushInputState(false);
  gSavedTool = ToolCode();
  SetToolCode(kXformTool);
  BegUndoStep(undoNameId);
  if (MemFullFlag() != 0) return;
  if (FindSelEntry(true, false, false) > 0 && !areaSelect) {
    SelListToFlags(true, false, false, false);
    // Texts and labels whose owners are selected move with them.
    DropNotesOfSelOwners();
    DropLabelsOfSelOwners();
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
  // The outline of what takes part follows the cursor while the last point is given.
  if (mode != kXformOpOpenings) SetSelBoxFeedback(mode);
  const bool given = MemFullFlag() == 0 && InputXformParams(mode, *wallInd, ref);
  ClearXformFeedback();
  if (!given) return;
  PushCursor(2);
  *op = mode;
}

void EndXformCmd(int16_t undoNameId, int16_t op) {
  const bool failed = MemFullFlag() != 0;
  EndUndoStep(undoNameId);
  SetToolCode(gSavedTool);
  if (gInputPushed) PopInputState(false);
  gInputPushed = false;
  // After the input state that holds the marquee is back: the marquee follows what it stretched.
  if (!failed && op != kXformOpNone && SelListCount() == 0 && MarqueeExists()) XformSelArea();
  EditXform& xf = CurEditXform();
  xf.kind = kXformNone;
  xf.clockwise = 0;
  if (op != kXformOpNone) PopCursor();
}

void DoXformCopyCmd(XformKind kind, int32_t count, bool inPlace, bool withElev, bool useStoredPt) {
  EditXform& xf = CurEditXform();
  xf.kind = kind;
  XformOp().op = kXformOpNone;
  XformOp().wall = 0;
  static const int16_t kInPlaceNames[] = {0, 1002, 1003, 1004, 0, 1005};
  static const int16_t kCopyNames[] = {0, 1007, 1008, 1009, 0, 1010};
  const int16_t undoName = kind >= 1 && kind <= 5 ? (inPlace ? kInPlaceNames[kind] : kCopyNames[kind]) : 0;
  if (!XformOp().marqueePoly) XformOp().firstStory = XformOp().lastStory = GetCurStory();
  SetInPlaceFlag(inPlace);
  int32_t wallInd = 0;
  int16_t op = kXformOpNone;
  BeginXformCmd(nullptr, undoName, useStoredPt, false, count, inPlace, &wallInd, &op);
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
      if (std::fabs(a) < kEps) a = xf.clockwise != 0 ? -kTwoPi : kTwoPi;
      SetRotAngle(a / count);
    }
  }
  if (xf.rotAngle < 0.0) SetRotAngle(xf.rotAngle + kTwoPi);
  XformSelection(kind, count, inPlace, withElev, wallInd, op, false);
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
  if (ask) {
    double step = CurEditXform().elevStep;
    if (gDialogs.elevateDlg == nullptr || !gDialogs.elevateDlg(&step)) return;
    CurEditXform().elevStep = step;
    CurEditXform().divideElev = 0;
  }
  DoXformCopyCmd(kXformElevate, count, ask, true, true);
}

void DoMultiplyCmd() {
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
