#include "windows/palettes.h"
#include "windows/window_updates.h"

#include "base/cursors.h"
#include "base/standin_calls.h"
#include "base/text_measure.h"
#include "base/user_break.h"
#include "plandraw/window_redraw.h"
#include "dialogs/dialog_context.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "shell/main_loop.h"
#include "windows/activate_seams.h"
#include "windows/quick_views_palette.h"
#include "windows/control_box.h"
#include "windows/loading_win.h"
#include "windows/pic_viewer.h"
#include "windows/progress_win.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_frames.h"
#include "windows/window_list.h"
#include "windows/scroll_bars.h"
#include "windows/window_records.h"

namespace {

tb::GrafPtr gCurWin = nullptr;
int16_t gCurWinKind = 0;
int16_t gFrontClass = 0;
tb::Rect gCurDrawRect{};
uint8_t gQuietActivation = 0;
WinDrawFlags gFlags;

constexpr int32_t kBackgroundBreakTicks = 5;

bool IsPlanKind(WinKind kind) { return kind >= 20 && kind <= 24; }
bool Is3DKind(WinKind kind) { return kind == 27 || kind == 28; }
bool IsTextKind(WinKind kind) { return (kind >= 35 && kind <= 49) || kind == 51; }

// The plan content drawn for an update or a pending redraw, with the plan-drawing flag set. While the
// program is in the background the user break is polled every 5 ticks and the event loop does not
// sleep, so that the drawing stays interruptible; both are put back afterwards.
void DrawPlanContent(WinKind kind, tb::WindowPtr window) {
  const bool background = AppInBackground();
  const int32_t oldInterval = GetBreakInterval();
  MainLoopState& loop = LoopState();
  const uint32_t oldSleep = loop.sleepTime;
  if (background) {
    SetBreakInterval(kBackgroundBreakTicks);
    loop.sleepTime = 0;
  }
  gFlags.planDrawing = 1;
  // A window marked for rebuilding (or whose lists are older than the plan) is drawn anew from the
  // database, with the controls the replay draws.
  if (!DispListsCurrent(window) || !DrawPlanWinUpdate(kind, window)) {
    DrawWinControls(window);
    RedrawWindowInContext(6, window);
  }
  gFlags.planDrawing = 0;
  if (background) {
    SetBreakInterval(oldInterval);
    loop.sleepTime = oldSleep;
  }
}

// The contents of a 3D window, from its stored image when reuse is set; the result is kept as the
// 3D drawing flag and the progress window is stopped.
void Draw3DContents(tb::WindowPtr window, bool reuse) {
  gFlags.contentsDrawing = 1;
  gFlags.incomplete3D = DrawWindowContents(window, reuse) ? 1 : 0;
  gFlags.contentsDrawing = 0;
  LongOpStop();
}

// The drawing of the kinds that draw the same in an update and outside one.
void DrawOtherKind(WinKind kind, tb::WindowPtr window) {
  switch (kind) {
    case 8:
      if (window == GetProgressWin()) DrawProgressWin(kProgressDrawAll);
      break;
    case 9: DrawLoadingBar(0); break;
    case 57: DrawPicViewer(window); break;
    case 10:
      UpdateDlgWin(window);
      DrawPaletteContents(window);
      break;
    case 14: DrawQuickViewsPalette(window); break;
    case 30:
    case 31: DrawImageWin(window); break;
    case 50: UpdateLibPartWin(window); break;
    default:
      if (IsTextKind(kind)) UpdateTextWin(window);
      else if (kind >= 52 && kind <= 56) UpdateCritWin(window);
      break;
  }
}

// The grow box (active when the window is current) and the controls of a window whose contents wait.
void DrawDeferredFrame(tb::WindowPtr window) {
  DrawWinGrowIcon(window, window == gCurWin);
  DrawWinControls(window);
}

}  // namespace

tb::GrafPtr CurWin() { return gCurWin; }

void SetCurWin(tb::GrafPtr win) {
  gCurWin = win;
  gCurWinKind = win != nullptr ? GetWinKind(win) : 0;
  gFrontClass = win != nullptr ? GetWinClass(gCurWinKind) : 0;
  gCurDrawRect = win != nullptr ? GetWinDrawRect(win, gCurWinKind) : tb::Rect{};
}

int16_t CurWinKind() { return gCurWinKind; }
int16_t FrontClass() { return gFrontClass; }
tb::Rect& CurDrawRect() { return gCurDrawRect; }
uint8_t& QuietActivation() { return gQuietActivation; }
WinDrawFlags& DrawFlags() { return gFlags; }
bool IsWinBeingDrawn() { return gFlags.planDrawing != 0 || gFlags.contentsDrawing != 0; }

void UpdateWin(tb::WindowPtr window, bool defer) {
  const WinKind kind = GetWinKind(window);
  // Kinds 2 (a window that is not the system's) and 3 draw themselves.
  if (window == nullptr || kind == 0 || kind == 2 || kind == 3) return;
  // A listed port that is no window of the Window Manager has no update.
  if (!IsManagerWindow(window)) return;
  tb::GrafPtr oldPort = nullptr;
  tb::GetPort(&oldPort);
  tb::SetPort(window);
  // The dialog layer brackets the update of a palette dialog itself.
  if (kind != 10) tb::BeginUpdate(window);
  if (kind == 1) {
    tb::UpdateDialog(window, window->visRgn);
  } else {
    const bool fract = GetWinClass(kind) != 1 && SetFractFonts(false);
    if (IsPlanKind(kind)) {
      if (defer) {
        AddWinUpdateRgn(window, true, false);
        gFlags.planUpdateDeferred = 1;
        DrawDeferredFrame(window);
      } else {
        DrawPlanContent(kind, window);
      }
    } else if (Is3DKind(kind)) {
      if (defer) {
        AddWinUpdateRgn(window, true, false);
        gFlags.updateDeferred3D = 1;
        DrawWindowPicture(window, kind);
        DrawDeferredFrame(window);
      } else {
        Draw3DContents(window, true);
      }
    } else {
      DrawOtherKind(kind, window);
    }
    if (fract) SetFractFonts(true);
  }
  if (kind != 10) tb::EndUpdate(window);
  tb::SetPort(oldPort);
}

void DrawPendingWin(tb::WindowPtr window, bool full) {
  const WinKind kind = GetWinKind(window);
  if (window == nullptr || kind == 0 || kind == 2 || kind == 3) return;
  tb::GrafPtr oldPort = nullptr;
  tb::GetPort(&oldPort);
  tb::SetPort(window);
  if (IsPlanKind(kind)) {
    AddWinUpdateRgn(window, false, false);
    tb::ValidRect(&window->portRect);
    gFlags.planUpdateDeferred = 0;
    DrawPlanContent(kind, window);
  } else if (Is3DKind(kind)) {
    gFlags.updateDeferred3D = 0;
    AddWinUpdateRgn(window, false, false);
    tb::ValidRect(&window->portRect);
    bool anew = gFlags.incomplete3D != 0 || full;
    if (View3DRedrawRequested()) {
      View3DRedrawRequested() = false;
      anew = true;
    }
    Draw3DContents(window, !anew);
  } else if (kind == 1) {
    tb::DrawDialog(window);
  } else {
    const bool fract = GetWinClass(kind) != 1 && SetFractFonts(false);
    DrawOtherKind(kind, window);
    if (fract) SetFractFonts(true);
  }
  tb::SetPort(oldPort);
}

bool WinUpdatesDeferred() { return gFlags.planUpdateDeferred != 0 || gFlags.updateDeferred3D != 0; }

void RedeliverDeferredUpdates() {
  gFlags.planUpdateDeferred = 0;
  gFlags.updateDeferred3D = 0;
  FlushAllWinUpdates();
}

void DrawCtlBoxItem() { RedrawCtlBoxLayerItem(); }
void MarkDocChanged() { SetDocChanged(GetCurDocWin(), true); }
// The documents keep no modification dates yet: the stand-in notes the call.
void StampDocModDate(bool plan) { RecordStandInCall("StampDocModDate", plan ? 1 : 0); }

void ResetWindowUpdates() {
  SetCurWin(nullptr);
  gQuietActivation = 0;
  gFlags = WinDrawFlags{};
}
