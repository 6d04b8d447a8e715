/*
 * Keeps the running point input in a set of globals and saves them as records on a stack, so a
 * nested input can take over and hand back. A nested command pushes the state, resets the globals,
 * collects its points and pops; the angle pick at the end runs this whole cycle. Records copy the
 * handles of the point list and polygon, not their contents, so a list is freed only when neither
 * the state coming back nor a stacked record names it. The reset drops the current handles without
 * freeing them and therefore has to follow a push. Stacked inputs are redrawn by loading their
 * records into the globals one after another.
 */
#include "windows/input_stack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "base/cursors.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "geom/elem_edges.h"
#include "plandraw/plan_output.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/redraw_seams.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/main_loop.h"
#include "shell/menu_state.h"
#include "shell/point_input.h"
#include "tools/input_globals.h"
#include "tools/input_services.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "tools/snap_dirs.h"
#include "windows/snap_grid.h"
#include "windows/loop_windows.h"
#include "windows/section_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

// Everything a nested point input may change of the running input.
struct InputStateRec {
  int16_t inputState;
  int16_t inputKind;  // the tool's sub-kind
  InputRectRec inputRect;
  LoopToolState tools;
  uint8_t firstPointInput;
  uint8_t furtherPointInput;
  // Only the handle is saved: the record and the globals name the same block until the input is
  // reset.
  tb::Handle pointList;
  int32_t pointCount;
  PolyUnderInput polygon;
  MarqueeRec marquee;
  uint8_t marqueeShown;  // the live view's marquee-shown flag
  int16_t marqueeKind;
  int16_t tempLinePen;
};
// Records move in and out of their memory blocks by memcpy, so no member may need a constructor or
// destructor.
static_assert(std::is_trivially_copyable_v<InputStateRec>);

tb::Handle gStack = nullptr;  // record handles, one per level, then an empty entry
int16_t gLevel = 0;
int16_t gBusy = 0;
bool gAnglePick = false;
tb::Handle gPointList = nullptr;
int32_t gPointCount = 0;
PolyUnderInput gPolygon;

constexpr int16_t kPolyInputStateA = 10;
constexpr int16_t kPolyInputStateB = 4;

// Push asks this before hiding the polygon and pop before showing it. After a pop it judges the
// restored input, because both the state and the tool flags come from the record.
bool PolyFeedbackState() {
  const int16_t s = GetInputState();
  return (s == kPolyInputStateA || s == kPolyInputStateB) && LoopTools().polygonFeedback;
}

// The result points into a relocatable block, so callers fetch it anew instead of keeping it
// across a call that may resize the stack.
tb::Handle* StackEntries() { return gStack != nullptr ? reinterpret_cast<tb::Handle*>(*gStack) : nullptr; }

// Only levels below gLevel count. Lowering gLevel therefore takes the top record out of the
// ownership search before its memory is freed.
tb::Handle RecordAt(int16_t level) {
  if (level < 0 || level >= gLevel || StackEntries() == nullptr) return nullptr;
  return StackEntries()[level];
}

void CopyGlobalsInto(InputStateRec* r) {
  const MainLoopState& loop = LoopState();
  r->inputState = GetInputState();
  r->inputKind = GetInputKind();
  r->inputRect = *GetInputRect();
  r->tools = LoopTools();
  r->firstPointInput = loop.firstPointInput;
  r->furtherPointInput = loop.furtherPointInput;
  r->pointList = gPointList;
  r->pointCount = gPointCount;
  r->polygon = gPolygon;
  r->marquee = CurMarquee();
  r->marqueeShown = GetLiveView().marqueeShown;
  r->marqueeKind = GetLiveView().marqueeKind;
  r->tempLinePen = GetTempLinePen();
}

void DisposeList(tb::Handle* h) {
  if (*h != nullptr) tb::DisposeHandle(*h);
  *h = nullptr;
}

// Whether a handle is still named by a stacked record (then it is not the current input's alone).
bool HeldByStack(tb::Handle h) {
  // A null handle skips the loop and counts as not held, which DisposeList then accepts.
  for (int16_t i = 0; h != nullptr && i < gLevel; ++i) {
    tb::Handle rec = RecordAt(i);
    if (rec == nullptr) continue;
    InputStateRec r;
    std::memcpy(&r, *rec, sizeof r);
    if (r.pointList == h || r.polygon.poly == h) return true;
  }
  return false;
}

// The current input's lists are let go when no stacked input shares them and the record coming
// back does not name them.
void ReleaseCurrentLists(const InputStateRec& next) {
  // Must run while the globals still name the outgoing lists. A nested input's own points are
  // freed here, while a list that the returning record also names stays alive.
  if (gPointList != next.pointList && !HeldByStack(gPointList)) DisposeList(&gPointList);
  if (gPolygon.poly != next.polygon.poly && !HeldByStack(gPolygon.poly)) DisposeList(&gPolygon.poly);
}

// Puts a record back into the globals. Taking the record by reference to a local copy matters,
// because the calls made here may move or free memory blocks.
void RestoreFrom(const InputStateRec& r, bool full) {
  SetInputState(r.inputState);
  if (full) SetInputKind(r.inputKind);
  *GetInputRect() = r.inputRect;
  LoopTools() = r.tools;
  MainLoopState& loop = LoopState();
  loop.firstPointInput = r.firstPointInput;
  loop.furtherPointInput = r.furtherPointInput;
  ReleaseCurrentLists(r);
  gPointList = r.pointList;
  gPointCount = r.pointCount;
  gPolygon = r.polygon;
  CurMarquee() = r.marquee;
  GetLiveView().marqueeShown = r.marqueeShown;
  GetLiveView().marqueeKind = r.marqueeKind;
  SetTempLinePen(r.tempLinePen);
  // Without full the input really resumes, so the indicators and cursor follow it. A full restore
  // serves the redraw, which must leave both alone.
  if (!full) {
    const bool running = r.firstPointInput != 0 || r.furtherPointInput != 0;
    SetInputIndicators(running ? 1 : 0, 0);
    SetToolCursorKinds(0);
  }
}

// Drops the top record; with restore the globals take it back first.
void DropTop(bool restore, bool full) {
  // An empty stack is left as it is, so a pop without a matching push does nothing.
  if (gLevel <= 0) return;
  tb::Handle rec = RecordAt(static_cast<int16_t>(gLevel - 1));
  if (restore && rec != nullptr) {
    InputStateRec r;
    std::memcpy(&r, *rec, sizeof r);
    --gLevel;  // the record no longer holds its lists
    RestoreFrom(r, full);
  } else {
    --gLevel;
  }
  if (rec != nullptr) tb::DisposeHandle(rec);
  StackEntries()[gLevel] = nullptr;
  // Shrinks to the remaining records plus the empty end entry: with one level left, two entries
  // stay.
  tb::SetHandleSize(gStack, static_cast<tb::Size>((gLevel + 1) * sizeof(tb::Handle)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The input point list

int32_t InputPointListCount() { return gPointCount; }

// Appends by growing the block one entry at a time. The count rises only after the copy, so a
// failed allocation leaves the list as it was.
bool AddInputListPoint(const Coord& point) {
  const tb::Size need = static_cast<tb::Size>((gPointCount + 1) * sizeof(Coord));
  if (gPointList == nullptr) {
    gPointList = tb::NewHandle(need);
    if (gPointList == nullptr) return false;
  } else {
    tb::SetHandleSize(gPointList, need);
    if (tb::MemError() != tb::noErr) return false;
  }
  // The handle is dereferenced after the resize because the block may have moved. With two points
  // stored, the third goes to byte offset 32.
  std::memcpy(*gPointList + gPointCount * sizeof(Coord), &point, sizeof point);
  ++gPointCount;
  return true;
}

Coord InputListPoint(int32_t index) {
  Coord c{0.0, 0.0};
  if (gPointList == nullptr || index < 1 || index > gPointCount) return c;
  // Checks the block as well as the count, so an entry beyond the allocated size reads as (0, 0).
  if (tb::GetHandleSize(gPointList) < static_cast<tb::Size>(index * sizeof(Coord))) return c;
  std::memcpy(&c, *gPointList + (index - 1) * sizeof(Coord), sizeof c);
  return c;
}

void ClearInputPointList() {
  // A list that a stacked record still names is only forgotten here; that record goes on using it.
  if (!HeldByStack(gPointList)) DisposeList(&gPointList);
  gPointList = nullptr;
  gPointCount = 0;
}

PolyUnderInput& InputPolygon() { return gPolygon; }

// ---------------------------------------------------------------------------------------------
// The stack

void InitInputStateStack() {
  ResetInputStack();
  gStack = tb::NewHandleClear(sizeof(tb::Handle));
}

int16_t InputStackLevel() { return gLevel; }
int16_t& ViewCmdBusy() { return gBusy; }
bool& AnglePickRuns() { return gAnglePick; }

bool PushInputState(bool keepFeedback) {
  if (gStack == nullptr) gStack = tb::NewHandleClear(sizeof(tb::Handle));
  if (gStack == nullptr) return false;
  // Hiding comes before the state is stored, so the record describes the input with its feedback
  // already taken off the screen.
  if (!keepFeedback) {
    if (PolyFeedbackState()) HideInputPoly();
    // The marquee's pixels go whether it is being dragged or left drawn (HideMarquee erases only
    // what is shown).
    HideMarquee();
  }
  tb::Handle rec = tb::NewHandleClear(sizeof(InputStateRec));
  if (rec == nullptr) return false;
  // Room for the existing records, the new one and the empty end entry: the first push makes two
  // entries.
  tb::SetHandleSize(gStack, static_cast<tb::Size>((gLevel + 2) * sizeof(tb::Handle)));
  if (tb::MemError() != tb::noErr) {
    tb::DisposeHandle(rec);
    return false;
  }
  StackEntries()[gLevel] = rec;
  StackEntries()[gLevel + 1] = nullptr;
  // The level has to rise before the store, since RecordAt refuses a level that is not yet
  // counted.
  ++gLevel;
  StoreInputState(static_cast<int16_t>(gLevel - 1));
  return true;
}

void StoreInputState(int16_t level) {
  tb::Handle rec = RecordAt(level);
  if (rec == nullptr) return;
  InputStateRec r;
  CopyGlobalsInto(&r);
  std::memcpy(*rec, &r, sizeof r);
}

// The record stays on the stack, so its lists remain held while the globals share them.
void RestoreInputState(int16_t level, bool full) {
  tb::Handle rec = RecordAt(level);
  if (rec == nullptr) return;
  InputStateRec r;
  std::memcpy(&r, *rec, sizeof r);
  RestoreFrom(r, full);
}

void PopInputState(bool keepHidden) {
  if (gLevel <= 0) return;
  // Frees the nested input's own lists and restores the rest, but leaves the sub-kind as it
  // currently stands.
  DropTop(true, false);
  if (!keepHidden) {
    if (PolyFeedbackState()) ShowInputPoly();
    // The marquee comes back only if it has an area, is not already marked as shown and the
    // marquee tool is current.
    if (CurMarquee().area.empty == 0 && CurMarquee().shown == 0 && GetLiveView().toolCode == kMarqueeTool) ShowMarquee();
  }
  const int16_t frontKind = GetWinKind(CurWin());
  // Tests the restored state, so this has to come after the drop.
  if (GetInputState() == 8 && GetInputKind() == 5 && frontKind >= 20 && frontKind <= 24) {
    SetInputMethod(0);
    ClearGuideLines();
  }
}

// Call only after a successful push: the list handles are set to null below without being freed,
// and the record is then what keeps them reachable.
void ResetInputState() {
  // The marquee-shown flag stays in the pushed record; the fresh input starts without a marquee.
  GetLiveView().marqueeShown = 0;
  SetInputState(0);
  LoopToolState& tools = LoopTools();
  tools.feedbackMode = 0;
  tools.textInput = 0;
  tools.toolModeWord = 0;
  tools.polygonFeedback = false;
  tools.guideFeedback = false;
  tools.marqueeDrag = false;
  tools.marqueeEdit = false;
  tools.handleEdit = false;
  tools.transformInput = false;
  tools.infoRefSet = false;
  MainLoopState& loop = LoopState();
  loop.firstPointInput = 0;
  loop.furtherPointInput = 0;
  GetInputRect()->shown = 0;
  SetTempLinePen(0);
  SetInputMethod(0);
  // The stacked input keeps its lists; the fresh input starts without any.
  gPointList = nullptr;
  gPointCount = 0;
  gPolygon = PolyUnderInput{};
}

void RedrawStackedInputs() {
  if (gLevel <= 0) return;
  tb::GrafPtr window = CurWin();
  // Read before the push, so the extra level that holds the current input is not drawn. With two
  // stacked inputs the current one is parked at level 2, levels 1 and 0 are drawn, and level 2 is
  // restored.
  const int16_t stacked = gLevel;
  // Parking the current state also makes its lists held, so loading other records does not free
  // them. Feedback is kept because nothing should vanish from the screen here.
  if (!PushInputState(true)) return;
  for (int16_t level = static_cast<int16_t>(stacked - 1); level >= 0; --level) {
    RestoreInputState(level, true);
    RedrawInputFeedback(window, true);
  }
  // Back to the current input exactly as it was.
  DropTop(true, true);
}

void DrawInputPolyFeedback(tb::GrafPtr window, bool erase) {
  if (window == nullptr || gPointCount <= 0 || gPolygon.hidden) return;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  tb::PenState pen;
  tb::GetPenState(&pen);
  tb::RGBColor fore{};
  tb::GetForeColor(&fore);
  tb::PenNormal();
  // XOR in white inverts what is under the line, so drawing it again takes it away.
  tb::PenMode(tb::patXor);
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBForeColor(&white);
  bool moveNext = true;
  for (int32_t i = 1; i <= gPointCount; ++i) {
    const Coord c = InputListPoint(i);
    // A break entry draws nothing; the next real point starts a new contour with a move instead of
    // a line.
    if (c.x >= kInputBreakX) {
      moveNext = true;
      continue;
    }
    const tb::Point p = CoordToPt(c);
    if (moveNext) {
      tb::MoveTo(p.h, p.v);
      moveNext = false;
    } else {
      tb::LineTo(p.h, p.v);
    }
    // The last point of an open polyline starts no further edge, so an open list of four points
    // registers points 1 to 3. The index is capped because the key holds 16 bits.
    const bool lastOfOpen = gPolygon.open && i == gPointCount;
    if (!erase && !lastOfOpen) AddSnapPoint(p, SnapKey{kSnapKindLine, 0, static_cast<int16_t>(std::min<int32_t>(i, INT16_MAX))}, 0);
  }
  tb::RGBForeColor(&fore);
  tb::SetPenState(&pen);
  tb::SetPort(savedPort);
}

void ToggleRubberBand() { ToggleInputRubber(); }

// ---------------------------------------------------------------------------------------------
// View commands during input

bool IsViewCmdAllowed() {
  if (gBusy == 0 && !gAnglePick) return true;
  MainLoopState& loop = LoopState();
  // Either flag means a point input is running that can be told to leave; without one there is
  // only the beep.
  if (loop.firstPointInput != 0 || loop.furtherPointInput != 0) {
    // The command runs next, once the running point input has left.
    RepostState(kStateMenu);
    loop.rememberedWin = reinterpret_cast<tb::WindowPtr>(CurWin());
    loop.result = 0;
    loop.leave = 1;
    return false;
  }
  Beep(1);
  return false;
}

// Folds the angle into a half turn, so a line and its reverse give the same direction. From (0,0)
// to (-1,-1) atan2 gives -135 degrees, which becomes 225 and then 45; without ortho the result is
// 135.
void AddSnapDirFromLine(const Coord& beg, const Coord& end, int16_t kind, uint8_t flags, bool ortho) {
  double a = std::atan2(end.y - beg.y, end.x - beg.x);
  if (a < 0.0) a += 2.0 * M_PI;
  if (a >= M_PI) a -= M_PI;
  if (!ortho) {
    a += M_PI / 2.0;
    if (a >= M_PI) a -= M_PI;
  }
  // A direction that already exists changes neither the list nor the second user angle.
  if (FindSnapDir(a) >= 0) return;
  if (kind == kDirUser2) {
    SnapDirPrefs().user2On = 1;
    SnapDirPrefs().user2Deg = a * 57.29577951308232;
  }
  AddSnapDir(kind, flags, a, true, true);
}

namespace {

// The direction of the element edge under a snapped point: true with dir (a vector from the point)
// for a straight edge or a linear dimension.
bool PickedDirection(const SnapInfo& snap, const Coord& at, Coord* dir) {
  // Only these snap kinds can yield a direction; any other makes the caller ask for a second
  // point.
  static constexpr int16_t kKinds[] = {2, 6, 12, 14, 16, 18, 20, 21, 23, 24, 26};
  if (std::find(std::begin(kKinds), std::end(kKinds), snap.kind) == std::end(kKinds)) return false;
  if (snap.kind == 20) {
    // Element and dimension numbers are 1-based and are checked against the current counts before
    // the records are read.
    const int32_t count = GetElemCount(kDimElemType, nullptr, false);
    if (snap.index < 1 || snap.index > count) return false;
    DimElem de;
    std::memcpy(&de, GetDimElemRec(snap.index), sizeof de);
    if (de.dim < 1 || de.dim > GetElemCount(kDimType, nullptr, false)) return false;
    Dim d;
    std::memcpy(&d, GetDimRec(de.dim), sizeof d);
    *dir = d.dir;
    return std::hypot(dir->x, dir->y) > 1e-12;
  }
  LineSeg seg{};
  uint8_t isArc = 0;
  ElemEdge edge{};
  // The part goes in the upper 16 bits and the kind in the low byte: part 2 with kind 6 gives
  // 0x00020006. The unsigned casts keep a negative part from spreading its sign bits.
  const int32_t code = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(snap.part)) << 16 |
                                            static_cast<uint8_t>(snap.kind));
  GetElemEdge(false, &seg, code, snap.index, nullptr, &isArc, &edge);
  if (isArc != 0) return false;
  // An edge without length has no direction and would divide by zero below.
  const double len = std::hypot(seg.end.x - seg.beg.x, seg.end.y - seg.beg.y);
  if (len <= 1e-12) return false;
  (void)at;
  *dir = Coord{(seg.end.x - seg.beg.x) / len, (seg.end.y - seg.beg.y) / len};
  return true;
}

}  // namespace

// Runs a nested input of one or two points: an edge under the first point gives the direction at
// once, otherwise a second point does. The interrupted input is restored before the snap direction
// is added.
void DoPickAngleCommand(bool which) {
  if (gBusy != 0 || gAnglePick || LoopTools().toolModeWord == 3) {
    Beep(1);
    return;
  }
  const bool further = LoopState().furtherPointInput != 0;
  // The band is drawn in XOR, so this call erases it and each later path has to toggle it exactly
  // once more, including the failed push.
  if (further) ToggleRubberBand();
  if (!PushInputState(false)) {
    if (further) ToggleRubberBand();
    return;
  }
  ResetInputState();
  gAnglePick = true;
  SetFeedbackCursors(5, 8, 11, 14, 17, 20);
  PushPrompt(521, which ? 5 : 6, 0);
  Coord first{}, second{};
  SnapInfo snap{}, snap2{};
  bool haveDir = false;
  if (GetInputPoint(&first, &snap) != 0) {
    Coord dir{};
    if (PickedDirection(snap, first, &dir)) {
      second = Coord{first.x + dir.x, first.y + dir.y};
      haveDir = true;
    } else {
      // Swaps the prompt instead of stacking a second one, so the single PopPrompt below balances
      // both paths.
      PopPrompt();
      PushPrompt(521, 7, 0);
      LoopTools().feedbackMode = 7;
      if (InputPointFrom(first, &second, snap, &snap2, nullptr) != 0 &&
          std::hypot(second.x - first.x, second.y - first.y) > 1e-12) {
        haveDir = true;
      }
    }
  }
  PopPrompt();
  PopInputState(false);
  if (haveDir) AddSnapDirFromLine(first, second, kDirUser2, 0, which);
  gAnglePick = false;
  UpdMenusForWindow(false);
  if (haveDir) {
    // This is the interrupted input's state, as the pop has already happened. Outside states 3 and
    // 7 the input method is cleared before the band is drawn again.
    const int16_t state = GetInputState();
    if (further && state != 3 && state != 7) {
      if (LoopTools().inputMethod != 0) SetInputMethod(0);
      ToggleRubberBand();
    } else if (further) {
      ToggleRubberBand();
    }
  } else if (further) {
    ToggleRubberBand();
  }
}

void ResetInputStack() {
  // Every list named by a record or by the current input goes, each once.
  while (gLevel > 0) {
    tb::Handle rec = RecordAt(static_cast<int16_t>(gLevel - 1));
    if (rec != nullptr) {
      InputStateRec r;
      std::memcpy(&r, *rec, sizeof r);
      // Lowered for a moment so that HeldByStack looks only at the records below, then raised
      // again so that DropTop finds this one.
      --gLevel;
      for (tb::Handle h : {r.pointList, r.polygon.poly}) {
        // The current input's lists are skipped here because they are freed once after the loop.
        if (h != nullptr && h != gPointList && h != gPolygon.poly && !HeldByStack(h)) tb::DisposeHandle(h);
      }
      ++gLevel;
    }
    DropTop(false, false);
  }
  if (gStack != nullptr) tb::DisposeHandle(gStack);
  gStack = nullptr;
  gLevel = 0;
  gBusy = 0;
  gAnglePick = false;
  DisposeList(&gPointList);
  gPointCount = 0;
  DisposeList(&gPolygon.poly);
  gPolygon = PolyUnderInput{};
}

void RemapInputRect() {
  const int16_t state = GetInputState();
  InputRectRec* in = GetInputRect();
  if ((state == kInputStateRect || state == kInputStateRect2) && in->shown) {
    BoxToPixRect(&in->pixRect, in->box.xMin, in->box.yMin, in->box.xMax, in->box.yMax);
  }
}
