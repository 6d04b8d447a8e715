#include "plandraw/plan_redraw.h"

#include <cstring>

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/text_measure.h"
#include "database/table_reads.h"
#include "plandraw/drawn_box.h"
#include "plandraw/lib_part_symbols.h"
#include "plandraw/lock_mark.h"
#include "plandraw/window_redraw.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "dimensions/dim_services.h"
#include "geom/elem_ref_points.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/pen_table.h"
#include "plandraw/plan_output.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/redraw_seams.h"
#include "windows/view_lists.h"
#include "plandraw/selection_marks.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_batch.h"
#include "platform/toolbox/windows.h"
#include "scripthost/model_build.h"
#include "tools/coord_input.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "windows/snap_grid.h"
#include "walls/wall_geom_work.h"
#include "windows/view_contexts.h"
#include "windows/window_frames.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "database/window_services.h"
#include "windows/progress_win.h"
#include "windows/window_updates.h"
#include "base/core_hooks.h"
#include "shell/editor_hooks.h"

namespace {

constexpr WinKind kLibDrawKind = 21;
constexpr WinKind kSectionKind = 22;
constexpr WinKind kLibDraw2Kind = 24;
constexpr int16_t kTextInputState = 3;
constexpr uint8_t kFreeLabelOwner = 9;
constexpr uint8_t kFillNoteOwner = 3;
constexpr int16_t kRebuildCode = 6;


bool IsDrawingKind(WinKind kind) { return kind >= kWinKindPlan && kind <= kLibDraw2Kind; }

MiniatureGroup GroupOf(ElemTypeCode type) {
  switch (type) {
    case kWallType: case kWall2Type: case kColuType: case kCeilType: case kNewRoofType: case kOldRoofType:
      return kMiniConstr;
    case kSymbType: case kLightType: case kVirtSyType: case kRoomType:
      return kMiniSymbols;
    case kDimType: case kLevDimType: case kRadDimType: case kAngDimType: case kElDimType:
      return kMiniDims;
    case kWordType: case kLabelType: case kNoteType:
      return kMiniTexts;
    case kCutPlaneType:
      return kMiniCutPlanes;
    case kCamSetType: case kCameraType:
      return kMiniCamSets;
    default:
      return kMini2D;
  }
}

bool ActivePenOf(ElemTypeCode type, int32_t index) {
  const ElemHead* rec = GetElemRec(type, index);
  return rec != nullptr && GetPlotSinks().activePen(rec->state, 0.0);
}

// One run of a type in a drawing order: every element from 1 to the count, or only the marked ones.
enum RunFlags : uint8_t {
  kRunAll = 0,
  kRunPenTest = 1,  // plotting: only elements whose pen ActivePen accepts
  kRunSpin = 2,     // plotting: spin the busy cursor after each element
};

// The areas a run of elements invalidates (fills, texts, pictures and walls drawn to be removed or
// only invalidated) are gathered and united with the update region once, at the run's end.
struct RunInvalGather {
  RunInvalGather() { tb::BeginInvalGather(); }
  ~RunInvalGather() { tb::EndInvalGather(); }
  RunInvalGather(const RunInvalGather&) = delete;
  RunInvalGather& operator=(const RunInvalGather&) = delete;
};

void DrawRun(ElemTypeCode type, int16_t arg, uint8_t flags = kRunAll) {
  if (gMiniature() != 0 && MiniatureSwitch(GroupOf(type)) == 0) return;
  RunInvalGather gather;
  const int32_t n = CountOf(type);
  if (flags == kRunAll) {
    if (ElemRunDrawer runDrawer = GetElemRunDrawer(type)) {
      if (n > 0) runDrawer(1, n, arg);
      return;
    }
  }
  for (int32_t i = 1; i <= n; ++i) {
    if (DrawingStopped()) return;
    if ((flags & kRunPenTest) != 0 && !ActivePenOf(type, i)) continue;
    DrawElem(type, i, arg);
    if ((flags & kRunSpin) != 0) SpinBusyCursor();
  }
}

void DrawMarkedRun(ElemTypeCode type, int16_t arg) {
  tb::Handle flags = GetSelFlagsOfType(type, &CurSelFlags());
  if (flags == nullptr) return;
  RunInvalGather gather;
  const int32_t n = CountOf(type);
  for (int32_t i = 1; i <= n; ++i) {
    if (gOpAborted() != 0) return;
    if (IsFlagSet(flags, i)) DrawElem(type, i, arg);
  }
}

// The room argument of the stamp pass: with a room order of 2 or 3 the fills were drawn in their own
// pass, otherwise the stamp pass draws them too.
int16_t RoomStampArg() {
  const uint8_t order = gRoomFillOrder();
  return order == 2 || order == 3 ? kRoomStampPass : static_cast<int16_t>(kRoomStampPass | kRoomFillPass);
}

bool LayerShown(int16_t layer) { return (GetLayerFlags(layer) & kLayerHidden) == 0; }

// The types from the walls to the roofs, common to the full redraw, the marked redraw and the plot.
template <class Run>
void DrawConstrToRoofs(Run run) {
  {
    WallNeighbourPass pass;  // the walls stay as they are while they are drawn
    run(kWallType, 0);
  }
  run(kWall2Type, 0);
  run(kColuType, 0);
  run(kSymbType, kSymbKindObject);
  run(kLightType, kSymbKindLamp);
  run(kVirtSyType, kSymbKindVirtual);
  run(kDimType, 0);
  run(kLevDimType, 0);
  run(kRadDimType, 0);
  run(kAngDimType, 0);
  run(kElDimType, 0);
  run(kCeilType, 0);
  run(kNewRoofType, 0);
  run(kOldRoofType, 0);
}

void SetDrawPort(tb::GrafPtr window) {
  if (window != nullptr) tb::SetPort(window);
}

}  // namespace

// Lists recorded before a later change would show the plan as it was (a moved wall at its old
// place, a copy missing), and a broken-off drawing recorded only part of it: such a window is drawn
// anew from the database instead of replayed. Lists no whole drawing recorded (a window whose
// drawing a tool started) are replayed as they are.
bool DispListsCurrent(tb::GrafPtr window) {
  uint32_t serial = 0;
  switch (GetWinListsState(window, &serial)) {
    case kWinListsWhole: return serial == PlanChangeSerial();
    case kWinListsBroken: return false;
    default: return true;
  }
}

int16_t InputFeedbackKind() { return LoopTools().feedbackMode; }

// ---------------------------------------------------------------------------------------------
// Drawing the elements

void DrwLabelsAndAreaTexts() {
  const int16_t story = GetCurStory();
  const int32_t labels = CountOf(kLabelType);
  for (int32_t i = 1; i <= labels; ++i) {
    if (DrawingStopped()) return;
    Label label;
    std::memcpy(&label, GetLabelRec(i), sizeof label);
    if (label.head.state > 0 && label.ownerKind == kFreeLabelOwner && label.head.story == story &&
        LayerShown(label.head.layer)) {
      DrawElem(kLabelType, i);
    }
  }
  const int32_t notes = CountOf(kNoteType);
  for (int32_t i = 1; i <= notes; ++i) {
    if (DrawingStopped()) return;
    Note note;
    std::memcpy(&note, GetNoteRec(i), sizeof note);
    if (note.head.state > 0 && note.ownerKind == kFillNoteOwner && note.head.story == story &&
        LayerShown(GetNoteOwnerLayer(i))) {
      DrawElem(kNoteType, i);
    }
  }
}

void DrwPlanElems(tb::GrafPtr window) {
  GetLibPartSymbolServices().planDrawPass(true);
  const bool fract = SetPlanFractFonts(true);
  const WinKind kind = GetWinKind(window);
  const uint8_t target = gDrawTarget();
  const bool keepAbort = target == kTargetPagemonde || target == kTargetNone;
  if (!keepAbort) gOpAborted() = 0;
  gRemoving() = 0;
  const bool screen = IsScreenTarget();
  const bool toPicture = gDrawToPicture() != 0;
  if (screen && !toPicture) {
    DrawWinGrowIcon(window);
    if (gRecording() != 0) ClearDispLists();
    DrawPass(kUserOriginSnap);
    if (gRecording() != 0 && (kind == kLibDrawKind || kind == kLibDraw2Kind)) DrwOpeningRef(window);
  }
  if (gMiniature() == 0) {
    if (screen && !toPicture) DrawPass(kGridDrawer);
    if (target != kTargetExport && target != kTargetNone) DrawRun(kPictObjType, 0);
  }

  const uint8_t order = gRoomFillOrder();
  if (order == 3) DrawRun(kRoomType, kRoomFillPass);
  DrawRun(kHatchType, kHatchNoAreaText);
  if (order == 2) DrawRun(kRoomType, kRoomFillPass);
  DrawConstrToRoofs([](ElemTypeCode type, int16_t arg) { DrawRun(type, arg); });
  if (gPrinting() == 0 && !toPicture) DrawRun(kHotType, 0);
  DrawRun(kLineType, 0);
  DrawRun(kArcType, 0);
  DrawRun(kCircType, 0);
  DrawRun(kSplineType, 0);
  DrawRun(kRoomType, RoomStampArg());
  DrawRun(kWordType, 0);
  if (!DrawingStopped()) DrwLabelsAndAreaTexts();
  DrawRun(kCutPlaneType, 0);
  if (kind == kWinKindPlan && gMiniature() == 0 && !DrawingStopped()) {
    const int32_t camSet = GetCurCamSet();
    if (camSet > 0) DrawElem(kCamSetType, camSet);
    const uint8_t share = GetCoreHooks().shareMode();
    if (share == 'C' || share == 'V' || ShareOverlayShown() != 0) DrawPass(kReservationDrawer);
  }

  if (!keepAbort) gOpAborted() = 0;
  gRecording() = 0;
  if (gMiniature() == 0) {
    if (screen && !toPicture) DrawPass(kUserOriginDrawer);
    ResetLastMousePoint();
    if (screen && !toPicture && gOpAborted() == 0 && !gUserBreak()) UpdSelMarks();
  }
  if (fract) SetPlanFractFonts(false);
  GetLibPartSymbolServices().planDrawPass(false);
}

void DrwMarkedElems() {
  gRecording() = 0;
  gRemoving() = 0;
  DrawMarkedRun(kPictObjType, 0);
  const uint8_t order = gRoomFillOrder();
  if (order == 3) DrawMarkedRun(kRoomType, kRoomFillPass);
  DrawMarkedRun(kHatchType, kHatchAreaText);
  if (order == 2) DrawMarkedRun(kRoomType, kRoomFillPass);
  DrawConstrToRoofs(DrawMarkedRun);
  DrawMarkedRun(kHotType, 0);
  DrawMarkedRun(kLineType, 0);
  DrawMarkedRun(kArcType, 0);
  DrawMarkedRun(kCircType, 0);
  DrawMarkedRun(kSplineType, 0);
  DrawMarkedRun(kRoomType, RoomStampArg());
  DrawMarkedRun(kWordType, 0);
  if (tb::Handle flags = GetSelFlagsOfType(kLabelType, &CurSelFlags())) {
    const int32_t n = CountOf(kLabelType);
    for (int32_t i = 1; i <= n && gOpAborted() == 0; ++i) {
      Label label;
      std::memcpy(&label, GetLabelRec(i), sizeof label);
      if (IsFlagSet(flags, i) && label.ownerKind == kFreeLabelOwner) DrawElem(kLabelType, i);
    }
  }
  DrawMarkedRun(kCutPlaneType, 0);
  DrawMarkedRun(kCameraType, 0);
}

void DrwPlotPassElems() {
  DrawRun(kPictObjType, 0, kRunSpin);
  const uint8_t order = gRoomFillOrder();
  if (order == 3) DrawRun(kRoomType, kRoomFillPass, kRunSpin);
  DrawRun(kHatchType, kHatchNoAreaText, kRunSpin);
  if (order == 2) DrawRun(kRoomType, kRoomFillPass, kRunSpin);
  DrawConstrToRoofs([](ElemTypeCode type, int16_t arg) { DrawRun(type, arg, kRunSpin); });
  DrawRun(kLineType, 0, kRunSpin);
  DrawRun(kArcType, 0, kRunSpin);
  DrawRun(kCircType, 0, kRunSpin | kRunPenTest);
  DrawRun(kSplineType, 0, kRunSpin);
  DrawRun(kRoomType, RoomStampArg(), kRunSpin);
  DrawRun(kWordType, 0, kRunSpin | kRunPenTest);
  if (!DrawingStopped()) DrwLabelsAndAreaTexts();
  DrawRun(kCutPlaneType, 0, kRunSpin);
}

// ---------------------------------------------------------------------------------------------
// Erase and feedback

void EraseDrawArea(tb::GrafPtr window) {
  tb::Rect rect;
  if (window != nullptr && window == CurWin()) {
    if (LoopTools().textInput == kTextInputState) HideTextCaret();
    if (MarqueeFrozen() == 0) HideMarquee();
    HideInputPoly();
    rect = gDrawRect();
  } else {
    rect = GetWinDrawRect(window, 0);
  }
  LockMarkErased(window);
  FillRectWhite(&rect);
}

void RedrawInputFeedback(tb::GrafPtr window, bool) {
  if (window == nullptr || window != CurWin()) return;
  LoopToolState& tools = LoopTools();
  if (tools.textInput == kTextInputState) ShowTextCaret();
  if (GetTempLinePen() > 0) RedrawTempLine();
  const int16_t feedback = InputFeedbackKind();
  // The rubber of a point input went with the old pixels; it is drawn again at the cursor.
  if (IsRubberShown()) {
    switch (feedback) {
      case 0: case 2: case 8: case 9: case 11:
        ForgetRubber();
        DrawRubberShape(&tools.cursor, nullptr, false, true);
        break;
      case 7:
        ForgetRubber();
        DrawRubberLine(&tools.cursor, false, true);
        break;
      default:
        break;
    }
  }
  switch (feedback) {
    case 0: case 2: case 5: case 8: case 9:
      DrawInputPolyFeedback(window, false);
      break;
    default:
      RedrawPolyInput();
      break;
  }
  RedrawGuideFeedback();
  RedrawOpeningFeedback();
  RestoreLockMark(window);
}

void RestoreFeedback(tb::GrafPtr window, bool flag) {
  if (window != nullptr && window == CurWin()) RedrawStackedInputs();
  RedrawInputFeedback(window, flag);
  ShowInputPoly();
  if (CurMarquee().area.empty == 0 && MarqueeFrozen() == 0) ShowMarquee();
}

// ---------------------------------------------------------------------------------------------
// The redraw

bool RedrawWindow(int16_t code, tb::GrafPtr window) {
  PushCursor(kWatchCursorKind);
  const WinKind kind = GetWinKind(window);
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  SetDrawPort(window);
  bool complete = true;

  if (kind == kWinKind3D || kind == kWinKind3DLinked) {
    RedrawWinContents(window);
    StopProgress();
    ClearModelForBuild();
  } else if (IsDrawingKind(kind)) {
    const tb::Rect drawRect = GetWinDrawRect(window, 0);
    AddWinUpdateRgn(window, false, false);
    tb::ValidRect(&drawRect);
    // A window marked for rebuild has stale lists: it is drawn anew like a broken-off one.
    if (code != 0 || gDrawInterrupted() != 0 || GetWinRebuild(window) != 0) {
      SetWindowTransform(&drawRect, nullptr, window);
      ResetSnapGrid(&drawRect);
      gRecording() = 1;
      gDrawInterrupted() = 0;
    }
    PenTableScope pens;
    if (gRecording() == 0) {
      DrawPlanWinUpdate(kind, window);
    } else {
      const int16_t savedPen = GetCurPenFore();
      SetPenFore(255);
      const bool screen = IsScreenTarget();
      const bool quiet = gDrawToPicture() != 0 || gPrinting() != 0;
      if (screen) {
        gDrawTarget() = gScreenTarget();
        if (!quiet) {
          const Box shown = ShownRect();
          UpdZoomFromRect(&drawRect, &shown, window);
          SetScrollBars(&shown, window);
        }
      }
      const Box savedBox = DrawnBox();
      const uint8_t savedValid = DrawnBoxValid();
      ResetDrawnBox();
      UpdQuickViewsRect(window, kind, GetCurStory());
      // The drawing records the window's lists anew when it draws to the screen (as DrwPlanElems
      // decides); they then show the plan at this change number, or only part of it when broken off.
      const uint32_t serial = PlanChangeSerial();
      const bool recording = gRecording() != 0 && screen && gDrawToPicture() == 0;
      {
        // The erase is held with the rectangles and lines the drawers hold (a plan's fills): each
        // band of the map's rows is then erased and drawn over while it stays in the cache, instead
        // of the whole map being erased first and read back band by band.
        tb::qdraw::LineBatch batch;
        EraseDrawArea(window);
        DrwPlanElems(window);
      }
      complete = gDrawInterrupted() == 0 && !gUserBreak();
      if (recording) SetWinListsState(window, complete ? kWinListsWhole : kWinListsBroken, serial);
      SetWinRebuild(window, 0);
      if (screen && !gUserBreak() && !quiet) {
        const Box shown = ShownRect();
        SetScrollBars(&shown, window);
      } else {
        DrawnBox() = savedBox;
        DrawnBoxValid() = savedValid;
      }
      SetPenFore(savedPen);
      RestoreFeedback(window, true);
    }
    gRecording() = 0;
  }

  PopCursor();
  if (window == nullptr || window != CurWin()) tb::SetPort(savedPort);
  return complete;
}

// ---------------------------------------------------------------------------------------------
// Rebuild commands

bool ReloadLibPartData(int16_t partIndex) {
  const int32_t parts = GetEditorHooks().libPartCount();
  if (partIndex < 0 || partIndex > parts) return false;
  bool withSections = false;
  if (partIndex == 0) {
    GetEditorHooks().flushLibPartData();
    GetEditorHooks().flushLibEvalCache();
  } else {
    int16_t partKind = 0, tool = 0;
    GetCoreHooks().getLibPartKind(partIndex, 0, &partKind, &tool);
    withSections = partKind == 3;
  }
  const bool stamping = IsTimeStampOn();
  if (partIndex == 0) TimeStampOff();

  const tb::WindowPtr first = DbWinRef();
  if (first != nullptr) StoreWinContext(first);
  for (int32_t w = 0; w < CountWinList(); ++w) {
    tb::WindowPtr window = GetWinListWindow(w);
    const WinKind kind = GetWinKind(window);
    if (kind != kWinKindPlan && !(withSections && kind == kSectionKind)) continue;
    LoadWinContext(window, true);
    if (partIndex == 0) {
      const int32_t none = 0;
      for (ElemTypeCode type : {kSymbType, kLightType, kWindType, kDoorType, kRoomType}) {
        const int32_t n = CountOf(type);
        for (int32_t i = 1; i <= n; ++i) SetElemField(type, i, 2236, &none);
      }
    } else if (IsLibPartUsed(partIndex)) {
      SetWinRebuild(window, 1);
    }
    StoreWinContext(window);
  }
  if (first != nullptr) LoadWinContext(first, true);
  if (partIndex == 0 && stamping) TimeStampOn();
  return true;
}

void RebuildPlan() {
  tb::GrafPtr front = CurWin();
  const WinKind kind = GetWinKind(front);
  if (kind != kWinKindPlan && kind != kSectionKind) {
    RedrawWindow(kRebuildCode, front);
    return;
  }
  MarkWinsRebuild(true, false, false);
  ReloadLibPartData(0);
  GetEditorHooks().setLibRedrawAll(true);
  tb::Handle rooms = ElemHdls()[kRoomSlot];
  const int8_t lockState = rooms != nullptr ? tb::HGetState(rooms) : 0;
  if (rooms != nullptr) tb::HLock(rooms);
  const int32_t n = CountOf(kRoomType);
  const RoomQuantScope quantScope;  // one index of the walls for the quantities of every room
  for (int32_t i = 1; i <= n; ++i) {
    ElemHead* room = GetRoomRec(i);
    if (room->state > 0) CalcRoomWallSurf(reinterpret_cast<Room*>(room));
  }
  if (rooms != nullptr) tb::HSetState(rooms, lockState);
  RedrawWindow(kRebuildCode, front);
  GetEditorHooks().setLibRedrawAll(false);
}
