#include "tools/cursor_track.h"

#include <cmath>

#include "base/cursors.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/quickdraw.h"
#include "tools/coord_box_values.h"
#include "base/user_break.h"
#include "tools/area_tests.h"
#include "platform/toolbox/cursors.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/regions.h"
#include "tools/coord_lock.h"
#include "tools/grid_snap.h"
#include "tools/point_in_poly.h"
#include "windows/window_updates.h"
#include "windows/coord_box_window.h"
#include "windows/scroll_bars.h"
#include "windows/loop_windows.h"
#include "windows/window_updates.h"
#include "tools/input_feedback.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "tools/opening_place.h"
#include "tools/rubber_wall.h"
#include "tools/snap_dirs.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "windows/view_contexts.h"
#include "plandraw/lock_mark.h"
#include "plandraw/selection_marks.h"
#include "plandraw/window_redraw.h"

namespace {

CursorTrackState gTrack;
WindowCursorProcs gWinCursors;
tb::TEHandle gTypedText = nullptr;

constexpr int16_t kArrowCursor = 1;
constexpr int16_t kIBeamCursor = 3;
constexpr int16_t kPaletteKind = 10;
constexpr int16_t kMoveCursor = 23;
constexpr int16_t kPartEditorKind = 50;

bool RubberShapeKind(int16_t kind) { return kind == 0 || kind == 2 || kind == 11 || kind == 8 || kind == 9; }

// Erases or draws the rubber feedback of the running point input at a point.
void RubberAt(Coord* at, bool erase, bool draw) {
  if (!gTrack.pointInputRunning) return;
  // Only a further-point input that set its fixed point has a rubber; an erase is always done.
  if (!RubberActive()) draw = false;
  if (!erase && !draw) return;
  const int16_t kind = PointInputKind();
  if (RubberShapeKind(kind)) {
    DrawRubberShape(at, &gTrack.cursor3D, erase, draw);
  } else if (kind == 7) {
    DrawRubberLine(at, erase, draw);
  }
}

// The coordinate box showing a plan point (forced: every field drawn again).
void ShowCoordBoxPoint(const Coord& pt, bool force, bool resetAngle) {
  ShowDeltaXY(force, &pt);
  ShowPolar(force, resetAngle, &pt);
}

void ShowKind(int16_t kind) {
  gTrack.cursorKind = kind;
  SetCursorKind(kind);
}

// The window under a global point and the point in its port's coordinates.
tb::Point LocalIn(tb::WindowPtr window, tb::Point where) {
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::SetPort(reinterpret_cast<tb::GrafPtr>(window));
  tb::GlobalToLocal(&where);
  tb::SetPort(old);
  return where;
}

// The element kinds that stand for edges (edge snaps show the slots of their snap result).
bool IsEdgeKind(int16_t k) {
  switch (k) {
    case 2: case 6: case 9: case 12: case 14: case 16: case 18: case 19: case 20:
    case 21: case 23: case 24: case 26: case 28: case 30:
      return true;
    default:
      return false;
  }
}

constexpr int16_t kInputPointKind = 34;  // the input's own points in the snap grid

bool LockedKind(int16_t lock) { return lock >= kLockX && lock <= kLockSnapDir; }
bool GridSnapOn() { return GridMode() == 1 || GridMode() == 2; }
bool Down(uint16_t bit) { return (gTrack.modifiers & bit) != 0; }

Coord ModelOf(tb::Point p) { return Coord{PixToX(p.h), PixToY(p.v)}; }

bool SamePt(tb::Point a, tb::Point b) { return a.h == b.h && a.v == b.v; }

// The cursor of a feedback slot (0 .. 5).
int16_t SlotKind(int slot) { return FeedbackCursors()[slot]; }

}  // namespace

CursorTrackState& CursorTrack() { return gTrack; }
void ResetCursorTrack() {
  gTrack = CursorTrackState{};
  gWinCursors = WindowCursorProcs{};
  gTypedText = nullptr;
}
WindowCursorProcs& WindowCursors() { return gWinCursors; }
tb::TEHandle& TrackedTextEdit() { return gTypedText; }
Coord& CursorCoord() { return LoopTools().cursor; }
Coord3D& Cursor3D() { return gTrack.cursor3D; }
// The point input's input point: the point a click or key gives the running input.
Coord& InputCurPt() { return LoopTools().inputPoint; }

uint8_t TrackMouseMove(tb::Point where) {
  uint8_t result;
  if (!SamePt(where, LastMousePt())) {
    if (CrosshairOn()) {
      MoveCrosshair(tb::Point{32767, 32767});
      CrosshairOn() = false;
    }
    SetLastMousePt(where);
    result = 1;
  } else if (gTrack.digitizerCoord.x != gTrack.lastDigitizerCoord.x ||
             gTrack.digitizerCoord.y != gTrack.lastDigitizerCoord.y) {
    gTrack.lastDigitizerCoord = gTrack.digitizerCoord;
    CrosshairOn() = true;
    result = 1;
  } else {
    result = gTrack.pendingEvent;
  }
  if (!SamePt(where, gTrack.prevMousePt)) {
    gTrack.mouseMoved = 1;
    gTrack.prevMousePt = where;
  } else {
    gTrack.mouseMoved = 0;
  }
  return result;
}

void ClampAndGridSnap(tb::Point* pix, Coord* model) {
  const int16_t lock = CoordLock();
  if (!LockedKind(lock)) {
    const tb::Rect& r = gDrawRect();
    tb::Point p = *pix;
    if (p.h < r.left + 1) p.h = static_cast<int16_t>(r.left + 1);
    if (p.h > r.right - 1) p.h = static_cast<int16_t>(r.right - 1);
    if (p.v < r.top + 1) p.v = static_cast<int16_t>(r.top + 1);
    if (p.v > r.bottom - 1) p.v = static_cast<int16_t>(r.bottom - 1);
    if (!SamePt(p, *pix)) {
      *pix = p;
      *model = ModelOf(p);
    }
  }
  // The grid would pull a locked point off its line or circle: it snaps only free points.
  if (GridSnapOn() && lock == kLockNone) {
    SnapToGrid(model);
    *pix = CoordToPt(*model);
    SnapInputs().modelPtValid = true;
  }
}

void ApplyCoordLock(tb::Point* pix, Coord* model) {
  const CoordLockState& s = CoordLockVars();
  const Coord r = s.inputRelRef;
  switch (s.coordLock) {
    case kLockX:
      model->x = s.lockValue;
      break;
    case kLockY:
      model->y = s.lockValue;
      break;
    case kLockDist: {
      const double dx = model->x - r.x, dy = model->y - r.y;
      const double d = std::hypot(dx, dy);
      // Of the two points on the circle along the line from R through the cursor, the one on the
      // cursor's side is the nearer; at R itself the line has no direction and the point stays.
      if (d > 0.0) *model = Coord{r.x + dx / d * s.lockValue, r.y + dy / d * s.lockValue};
      break;
    }
    case kLockAngle:
    case kLockSnapDir: {
      const double t = (model->x - r.x) * s.lockCos + (model->y - r.y) * s.lockSin;
      *model = Coord{r.x + t * s.lockCos, r.y + t * s.lockSin};
      break;
    }
    default:
      break;
  }
  if (LockedKind(s.coordLock)) {
    SnapInputs().modelPtValid = true;
    *pix = CoordToPt(*model);
  }
  ClampAndGridSnap(pix, model);
}

SnapResult SnapTrackedPoint(tb::Point* pix, Coord* model, Coord3D* pt3D, SnapRef* hitOut) {
  SnapInputs().modelPtValid = false;
  const tb::Rect& r = gDrawRect();
  if (pix->h < r.left || pix->h >= r.right || pix->v < r.top || pix->v >= r.bottom) ClampAndGridSnap(pix, model);
  TypeSet kinds{};
  GetSnapSetInForce(&kinds);
  SnapRef hit{};
  SnapResult code = SnapCursorPt(pix, model, pt3D, &kinds, &hit, false, false);
  ApplyCoordLock(pix, model);
  if (CoordLock() == kLockNone && GridSnapOn()) {
    // The point stays where the grid put it; the cursor shape tells what lies under that point.
    tb::Point p = *pix;
    Coord m = *model;
    SnapRef under{};
    SnapInputs().modelPtValid = true;
    code = SnapCursorPt(&p, &m, nullptr, &kinds, &under, false, false);
    hit = under;
  }
  if (hitOut != nullptr) *hitOut = hit;
  return code;
}

bool TrackCursorPoint(tb::Point local, bool prevShift, bool forced, SnapRef* hitOut, int16_t* codeOut) {
  if (codeOut != nullptr) *codeOut = 0;
  if (gTrack.background || gTrack.userBreakPoll) return false;
  tb::Point pix = CrosshairOn() ? CoordToPt(gTrack.digitizerCoord) : local;
  const CoordLockState& lock = CoordLockVars();
  const bool shift = Down(kTrackShiftBit), option = Down(kTrackOptionBit);
  const int16_t kind = PointInputKind();
  // Shift held to type a capital into a text field is no request for a direction: the snap would
  // stay on (its lock and mark) after the text is placed.
  const bool typingText = LoopTools().textInput != 0;
  if (gTrack.pointInputRunning && shift && !option && !typingText && kind != 3 && kind != 7 &&
      (CrosshairOn() || gTrack.firstPointKind != 3) &&
      (lock.coordLock == kLockNone || (lock.toolDistLock != 0 && !prevShift))) {
    SnapToDirection(&pix, nullptr, nullptr, prevShift);
  }
  Coord model = ModelOf(pix);
  Coord3D pt3D{};
  SnapRef hit{};
  const SnapResult code = SnapTrackedPoint(&pix, &model, &pt3D, &hit);
  if (codeOut != nullptr) *codeOut = code;
  if (hitOut != nullptr) *hitOut = hit;
  if (CrosshairOn()) {
    if (!GridSnapOn() && lock.coordLock == kLockNone && hit.kind == 0) model = gTrack.digitizerCoord;
  } else {
    // The same model point as before, with nothing pending and nothing forcing: nothing to redo.
    if (model.x == CursorCoord().x && model.y == CursorCoord().y && gTrack.pendingEvent == 0 &&
        gTrack.forceTrack == 0 && !forced) {
      return false;
    }
    if (kind == 1 || kind == 4) gTrack.dragAnchor = CursorCoord();
  }
  CursorCoord() = model;
  gTrack.cursor3D = pt3D;
  CursorHit() = SelItem{hit.kind, hit.flag, hit.sub, hit.index};
  InputCurPt() = model;
  return true;
}

int16_t TrackedCursorKind(const SnapRef& hit, int16_t code) {
  const int16_t k = hit.kind;
  if (k == 0) return CursorForNothing(hit, code);
  if (IsEdgeKind(k)) {
    if (SnapInputs().dimInputOn && code >= 3) return gTrack.cursorKind;
    return code >= 2 && code <= 5 ? SlotKind(code) : SlotKind(0);
  }
  if (k == kInputPointKind) {
    return hit.sub == 1 && SnapInputs().inputPts.size() >= 2 ? 30 : SlotKind(1);
  }
  return SlotKind(1);
}

void SyncLockMark() {
  tb::GrafPtr window = CurWin();
  const int16_t kind = CurWinKind();
  const bool held = window != nullptr && GetWinClass(kind) == 1 && kind != 23 && kind != 24 &&
                    (CoordLock() != kLockNone || GridSnapOn());
  if (held) {
    ShowLockMark(window, SnapInputs().cursorPix);
  } else {
    HideLockMark();
  }
}

void MoveLockMark(tb::Point pix) {
  SnapInputs().cursorPix = pix;
  SyncLockMark();
}

void UpdateCursorFeedback(const SnapRef& hit, int16_t code, bool updateCoordBox) {
  if (gTrack.background || gTrack.userBreakPoll) return;
  Coord& cur = CursorCoord();
  if (CrosshairOn()) MoveCrosshair(CoordToPt(cur));
  if (updateCoordBox) {
    if (CoordLockVars().input3D) {
      ShowCoordXYZ(false, &gTrack.cursor3D);
      ShowDistAngle3D(false, &gTrack.cursor3D);
    } else {
      ShowCoordBoxPoint(cur, false, false);
      MoveLockMark(CoordToPt(cur));
    }
  }
  RubberAt(&cur, true, true);
  if (gTrack.firstPointKind == 1 || gTrack.firstPointKind == 4) {
    // A window or door being placed follows the cursor.
    OpeningFollowMouse(&cur, false);
    gTrack.cursorKind = SlotKind(0);
    SetCursorKind(gTrack.cursorKind);
    return;
  }
  gTrack.snapCode = code;
  gTrack.cursorKind = TrackedCursorKind(hit, code);
  SetCursorKind(gTrack.cursorKind);
  // Option and shift on a crossing, foot or tangent point (or any element point) make it the
  // reference point of the input, unless it already is.
  const bool refKey = Down(kTrackOptionBit) && Down(kTrackShiftBit) && !CoordLockVars().input3D;
  const bool refHit = hit.kind != 0 && hit.kind != kInputPointKind && (!IsEdgeKind(hit.kind) || (code >= 3 && code <= 5));
  if (refKey && refHit) {
    const CoordLockState& s = CoordLockVars();
    auto same = [&cur](Coord c) { return c.x == cur.x && c.y == cur.y; };
    if (!(same(s.inputRefCoord) && same(s.inputOrigin) && same(s.inputRelRef))) {
      SetInputRefPoint(cur, nullptr, true, true);
    }
  }
}

bool IsInDrawingArea(tb::Point local) {
  if (CrosshairOn() || gTrack.userBreakPoll) return true;
  const tb::Rect& r = gDrawRect();
  return local.h >= r.left && local.h < r.right && local.v >= r.top && local.v < r.bottom;
}

bool TrackEventPass(tb::Point local, uint8_t moved, bool eventWaiting, bool typing, bool prevShift) {
  if (!IsInDrawingArea(local)) return false;
  bool forced = false;
  if (typing) {
    gTrack.pendingEvent = 0;
    gTrack.forceTrack = 0;
    forced = true;
  }
  if (eventWaiting && gTrack.pendingEvent == 0) {
    gTrack.pendingEvent = 1;
    if (gTrack.forceTrack == 0) return false;  // the first event of a burst is not tracked
  }
  const bool shift = Down(kTrackShiftBit), option = Down(kTrackOptionBit);
  bool tracked = false;
  if (moved != 0 || gTrack.forceTrack != 0 || shift != prevShift || (option && shift)) {
    SnapRef hit{};
    int16_t code = 0;
    const bool changed = TrackCursorPoint(local, prevShift, forced, &hit, &code);
    if (changed || gTrack.forceTrack != 0 || (option && shift)) UpdateCursorFeedback(hit, code, !forced);
    gTrack.forceTrack = 0;
    tracked = true;
  }
  gTrack.pendingEvent = eventWaiting ? 1 : 0;
  return tracked;
}

bool IdleWindowCursor(tb::Point where) {
  if (!IsCoordBoxOpen() || CrosshairOn() || gTrack.background || gTrack.userBreakPoll) return false;
  const int16_t cls = FrontClass();
  if (cls == 4) {
    // A picture window follows the cursor, except while a rectangle is dragged over its marquee.
    const int16_t kind = PointInputKind();
    const bool marqueeDrag = CurMarquee().area.empty == 0 && gTrack.pointInputRunning && (kind == 1 || kind == 3);
    // Only while the button is held (a drag): a cursor merely passing outside the window to reach a
    // palette or a menu must not move the picture.
    if (!marqueeDrag && tb::Button() && CurWin() != nullptr) {
      tb::GrafPtr old = nullptr;
      tb::GetPort(&old);
      tb::SetPort(CurWin());
      tb::Point local = where;
      tb::GlobalToLocal(&local);
      tb::SetPort(old);
      ScrollWinTo(CurWin(), tb::Rect{local.v, local.h, static_cast<int16_t>(local.v + 1), static_cast<int16_t>(local.h + 1)});
    }
  }
  tb::WindowPtr win = nullptr;
  const int16_t part = tb::FindWindow(where, &win);
  if (part == tb::inGrow || cls == 0) {
    ShowKind(kArrowCursor);
    return true;
  }
  if (win != nullptr && GetWinKind(win) == kPaletteKind) {
    const tb::Point local = LocalIn(win, where);
    const int16_t palette = PaletteNumberOf(win);
    if (part == tb::inContent && (palette == 1 || palette == 2)) {
      ShowKind(gWinCursors.palette != nullptr ? gWinCursors.palette(win, local) : kArrowCursor);
    } else {
      const bool onItem = gWinCursors.paletteItemHit != nullptr && gWinCursors.paletteItemHit(win, local);
      ShowKind(onItem ? kIBeamCursor : kArrowCursor);
    }
    return true;
  }
  const int16_t front = CurWinKind();
  if (cls == 1 && front != 23 && front != 24 && ToolCode() == kTextTool && gTrack.firstPointKind == 3 &&
      gTypedText != nullptr) {
    tb::TEIdle(gTypedText);  // the caret of the text being typed blinks
  }
  return false;
}

void DialogWindowCursor(tb::Point where) {
  tb::WindowPtr win = CurWin();
  const int16_t kind = CurWinKind();
  int16_t cursor = kArrowCursor;
  if (win != nullptr) {
    const tb::Point local = LocalIn(win, where);
    if (kind == kPartEditorKind) {
      if (gWinCursors.partEditor != nullptr) cursor = gWinCursors.partEditor(win, local);
    } else if (kind >= 52 && kind <= 56) {
      if (gWinCursors.editFieldAt != nullptr && gWinCursors.editFieldAt(win, local)) cursor = kIBeamCursor;
    }
  }
  ShowKind(cursor);
}

void TextWindowCursor(tb::Point where, bool eventWaiting) {
  gTrack.pendingEvent = eventWaiting ? 1 : 0;
  if (gTrack.background || gTrack.userBreakPoll) return;
  const int16_t cls = FrontClass();
  tb::WindowPtr win = CurWin();
  if (cls == 0 || win == nullptr) return;
  if (cls == 4 || gWinCursors.textWindow == nullptr) {
    ShowKind(kArrowCursor);
    return;
  }
  ShowKind(gWinCursors.textWindow(win, LocalIn(win, where)));
}

int16_t CursorForNothing(const SnapRef&, int16_t) {
  const int16_t kind = PointInputKind();
  if (kind == 3) return gTrack.cursorKind;
  const Coord& cur = CursorCoord();
  const MarqueeRec& m = CurMarquee();
  const int16_t front = CurWinKind();
  if (ToolCode() == kMarqueeTool && m.area.empty == 0 && m.shown != 0 && front != 23 && front != 24 &&
      ElemHitsSelRect(kAreaModeInside, 1, &cur, &m.area)) {
    return kMoveCursor;
  }
  if (gTrack.polyDragOption && (kind == 4 || kind == 10) && IsInputPolyShown() && PtInInputPoly(cur)) {
    return kMoveCursor;
  }
  const tb::Point pix = CoordToPt(cur);
  if (gTrack.firstPointKind == 3 && PtInTextField(pix)) return kIBeamCursor;
  const tb::RgnHandle textRgn = gTrack.textRgn != nullptr ? gTrack.textRgn : CurSelFeedback().textFrames;
  if (ToolCode() == kTextTool && (gTrack.firstPointKind == 3 || !gTrack.pointInputRunning) &&
      textRgn != nullptr && tb::PtInRgn(pix, textRgn)) {
    return kIBeamCursor;
  }
  return SlotKind(0);
}

void SetInputPointTo(Coord pt, bool flag) {
  ShowCoordBoxPoint(pt, true, flag);
  tb::GrafPtr win = CurWin();
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  if (win != nullptr) tb::SetPort(win);
  RubberAt(&InputCurPt(), true, false);
  InputCurPt() = pt;
  tb::Point pix = CoordToPt(pt);
  const tb::Rect& r = gDrawRect();
  if (win != nullptr && pix.h >= r.left && pix.h < r.right && pix.v >= r.top && pix.v < r.bottom) {
    tb::LocalToGlobal(&pix);
    tb::HideCursor();
    SetMousePos(pix);
    tb::ShowCursor();
    ShowKind(SlotKind(0));
    SetLastMousePt(pix);
  }
  RubberAt(&InputCurPt(), false, true);
  tb::SetPort(old);
}
