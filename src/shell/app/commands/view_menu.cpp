#include "library/editor/ed_runs.h"
#include "base/standin_calls.h"
#include "listing/element_listing.h"
#include "listing/room_listing.h"
#include "M/model_build_seams.h"
#include "M/model_facades.h"
#include "scripthost/model_build.h"
#include "settings/work_prefs.h"
#include "shell/main_loop.h"
#include "views3d/sections/sect_rebuild.h"
#include "views3d/view3d_seams.h"
#include "views3d/view_xforms.h"
#include "windows/progress_win.h"
#include "plandraw/window_redraw.h"
#include "database/change_notify.h"
#include "dimensions/area_calc_win.h"
#include "dialogs/settings/scale_dialog.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/menu_state.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"
#include "windows/zoom_history.h"
#include "M/store/view3d_access.h"

namespace {

constexpr int16_t kFloorPlanKind = 20;
constexpr int16_t kSymbolKind = 21;
constexpr int16_t kSectionKind = 22;
constexpr int16_t kDrawingClass = 1;
constexpr int16_t k3DClass = 2;
constexpr int16_t kFullRedraw = 6;

bool IsDrawingKind(int16_t kind) { return kind >= 20 && kind <= 24; }
bool Is3DKind(int16_t kind) { return kind == 27 || kind == 28; }

// The current window's content drawn again by its kind: drawing and 3D windows by the plan drawing,
// the others by an update of their whole port.
void RedrawWinCmd(tb::GrafPtr window) {
  if (window == nullptr) return;
  const int16_t kind = GetWinKind(window);
  if (IsDrawingKind(kind) || Is3DKind(kind)) {
    RedrawWindow(1, window);
    return;
  }
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(window);
  tb::InvalRect(&window->portRect);
  tb::SetPort(saved);
}

void RedrawCurFully() {
  if (tb::GrafPtr w = CurWin(); w != nullptr) RedrawWindow(kFullRedraw, w);
}

// Items 9 to 12 in a drawing window: the zoom history changed (or not) and the window shows it.
void ZoomHistoryItem(int16_t item) {
  switch (item) {
    case 9:
      // With one entry left the count stays, and the window is still drawn anew.
      PopZoomRect();
      RedrawCurFully();
      break;
    case 10:
      if (PushFirstZoomRect()) RedrawCurFully();
      break;
    case 11:
      if (ZoomToExtent(false, nullptr, true)) RedrawCurFully();
      break;
    case 12: {
      Box actual{};
      GetActualSizeRect(&actual);
      if (PushZoomRect(actual)) RedrawCurFully();
      break;
    }
    default: break;
  }
}

// Items 9 to 12 in a 3D window: the 3D view's transform stack moved (or not) and the whole window
// drawn again; the view-changed flag first, but not for a library-part 3D window fitted to its scale.
void View3DHistoryItem(int16_t item) {
  tb::GrafPtr window = CurWin();
  const int16_t kind = FrontWinKind();
  bool redraw = true;
  switch (item) {
    case 9: PopView(); break;
    case 10: ResetViewStack(); break;
    case 11: redraw = PushFitView(false); break;
    case 12: redraw = PushScaleView(Get3DDisplayScale(kind == 28 ? 28 : 27)); break;
    default: return;
  }
  SetMappingFromTopXform();
  if (redraw && window != nullptr) {
    if (!(item == 12 && kind == 28)) SetViewChangedFlag();
    RedrawWinContents(window);
  }
  StopProgress();
  ClearModelForBuild();
}

// View item 2 in a 3D window: the model built again for the window's view, keeping the transform.
void Rebuild3DWin() {
  tb::GrafPtr window = CurWin();
  const int16_t kind = FrontWinKind();
  const Proj3DSettings& view = kind == 28 ? View3DWin().partViewRec : View3DWin().planViewRec;
  bool projChanged = true, envChanged = true;
  if (!(kind == 27 && View3DWin().builtWith.contentsMode == 0)) ViewChanged(window, view, &projChanged, &envChanged);
  SaveTopXform();
  if (LoopState().option != 0) RestoreUncutModel(-1);
  tb::WindowPtr built = Open3DWindow(kind, window, -1);
  RestoreTopXform();
  Show3DResult(built, !(WorkPrefs().keep3DViewOnRebuild != 0 && !projChanged));
}

}  // namespace

void RebuildWinByKind() {
  tb::GrafPtr window = CurWin();
  switch (FrontWinKind()) {
    case kFloorPlanKind:
    case kSymbolKind:
      // With the option key the library parts' data are read again and a plan is rebuilt whole.
      if (LoopState().option != 0) RebuildPlan();
      else RedrawCurFully();
      break;
    case kSectionKind:
      // A section is rebuilt from its marker unless it is frozen.
      if ((FrontSectFlags() & SectFrozen) == 0) RebuildFrontSect(false);
      else if (LoopState().option != 0) RebuildPlan();
      else RedrawCurFully();
      break;
    case 23: OpenAreaCalcWin(); break;
    case 24: Refresh2DView(window, nullptr, false, true); break;
    case 27:
    case 28: Rebuild3DWin(); break;
    case 37: RunListWindow(); break;
    case 38: RunRoomListWindow(); break;
    default: RedrawWinCmd(window); break;
  }
  LoopState().option = 0;
}

void DoViewMenu(int16_t item) {
  const int16_t cls = FrontClass();
  switch (item) {
    case 1: RedrawWinCmd(CurWin()); break;
    case 2: RebuildWinByKind(); break;
    case 4:
      if (FrontWinKind() == kSectionKind) RebuildFrontSect(true);
      break;
    case 6:
    case 7: DoZoomCommand(item); break;
    case 8: DoZoomCommand(6); break;  // zoom to the area the user gives, as Zoom In does
    case 9:
    case 10:
    case 11:
    case 12:
      if (cls == kDrawingClass) ZoomHistoryItem(item);
      else if (cls == k3DClass) View3DHistoryItem(item);
      UpdMenusForWindow(false);
      break;
    case 13: RecordStandInCall("ToggleFullScreen"); break;
    case 15: DoScaleDlg(); break;
    default: break;
  }
  tb::HiliteMenu(0);
}
