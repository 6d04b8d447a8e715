/*
 * Repaints windows with the target's database context and port made current by an InWindow object,
 * which puts the former ones back when its scope ends. RedrawWinContents marks the view for update
 * and hands over to DrawWindowContents, which tries the stored picture if asked and otherwise
 * draws the content; DrawPlanWinUpdate replays display lists instead and declines while a rebuild
 * is pending. The grid mode and dark flag are file-wide state handed out by reference, so a direct
 * write updates no menu or indicator.
 */
#include "plandraw/window_redraw.h"

#include "base/core_hooks.h"
#include "base/screen_mapping.h"
#include "database/plan_db.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "plandraw/pen_table.h"
#include "plandraw/plan_output.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/selection_marks.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/color_picker.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "scripthost/model_build.h"
#include "tools/coord_input.h"
#include "tools/marquee_services.h"
#include "windows/info_box.h"
#include "windows/section_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_frames.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

constexpr int16_t kSymbolPicWinKind = 27;
constexpr int16_t kStoredImageWinKind = 28;
constexpr int16_t kGridMenu = 131;
constexpr int16_t kGridMenuItem = 4;
constexpr uint16_t kDarkValue = 15000;

uint8_t gGridMode = 0;
uint8_t gDark = 0;

bool GridShown(uint8_t m) { return m == 1 || m == 2; }

// Makes a window's context current and the window the port for the life of the object.
class InWindow {
 public:
  // The outgoing context is stored before the new one is loaded, so its current state is there to
  // return to. If the window's context is already current, only the port is switched, which lets
  // these objects nest.
  explicit InWindow(tb::GrafPtr window) : window_(window) {
    prevContext_ = DbWinRef();
    switched_ = prevContext_ != window;
    if (switched_) {
      StoreWinContext(prevContext_);
      LoadWinContext(window, true);
    }
    tb::GetPort(&prevPort_);
    tb::SetPort(window);
  }
  // After an early RestoreContext call switched_ is false, so this call does nothing and only the
  // port is left to put back.
  ~InWindow() {
    RestoreContext();
    tb::SetPort(prevPort_);
  }
  // Puts the previous context back while the window stays the port.
  void RestoreContext() {
    if (switched_) {
      StoreWinContext(window_);
      LoadWinContext(prevContext_, true);
    }
    switched_ = false;
  }
  InWindow(const InWindow&) = delete;
  InWindow& operator=(const InWindow&) = delete;

 private:
  tb::GrafPtr window_ = nullptr;
  tb::GrafPtr prevContext_ = nullptr;
  tb::GrafPtr prevPort_ = nullptr;
  bool switched_ = false;
};

}  // namespace

uint8_t& GridMode() { return gGridMode; }
uint8_t& DarkBackground() { return gDark; }

void ToggleGridMode(int16_t request, bool fromInfoBox) {
  const uint8_t m = gGridMode;
  uint8_t next = m;
  switch (request) {
    case 1:
      if (m == 1) {
        next = 3;
      } else if (m == 2) {
        next = 4;
      } else if (m != 3 && m != 4) {
        next = 1;
      }
      break;
    case 2: next = 2; break;
    case 3: next = 1; break;
    default: break;
  }
  // Asking for the variant already shown ends here: the indicator is drawn by inversion, so
  // another pass would flip it.
  if (next == m) return;
  gGridMode = next;
  tb::GrafPtr plan = FindWin(kWinKindPlan);
  if (plan != nullptr && PlanDisplayMode() == kStdDisplayMode && CtlBoxDrawing() == 0) {
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    tb::SetPort(plan);
    InvertGridIndicator();
    tb::SetPort(saved);
  }
  if (fromInfoBox) {
    UpdInfoBox(1);
  } else if (tb::MenuHandle menu = tb::GetMenuHandle(kGridMenu)) {
    tb::CheckItem(menu, kGridMenuItem, GridShown(next) ? 1 : 0);
  }
}

void CheckDarkBackColor() {
  tb::HSVColor hsv{};
  tb::RGB2HSV(&PlanBackColor(), &hsv);
  // The HSV value is the largest colour component, up to 65535, so one bright component is enough:
  // red 20000 with green and blue 0 gives 20000, not dark.
  gDark = hsv.value < kDarkValue ? 1 : 0;
}

void DrawWindowFrame(int16_t kind, tb::GrafPtr window) {
  if (window == nullptr) return;
  InWindow in(window);
  DrawWinGrowIcon(window);
  DrawWinControls(window);
  DrawPlanOverlays(window);
  if (kind == kWinKindPlan) {
    const uint8_t mode = GetCoreHooks().shareMode();
    if (mode == 'C' || mode == 'V' || ShareOverlayShown() != 0) DrawShareOverlay(window);
  }
  if (CtlBoxDrawing() != 0 || GridShown(gGridMode)) InvertGridIndicator();
  DrawWindowControls(window);
}

// Switches neither context nor port itself; DrawWindowFrame calls it inside its own InWindow
// scope.
void DrawWindowControls(tb::GrafPtr window) {
  if (window == nullptr) return;
  if (GetWinKind(window) == kWinKindPlan) DrawCtlBoxOverlay(window);
  ResetLastMousePoint();
  DrawControlsOf(window);
}

bool DrawWindowPicture(tb::GrafPtr window, int16_t kind) {
  if (window == nullptr) return false;
  if (kind == kSymbolPicWinKind && PictWinsShown() == 0) return false;
  tb::Handle pict = GetWinImage(window);
  tb::Rect frame;
  bool drawn = false;
  if (pict != nullptr && emu::GetDIBPictFrame(pict, &frame)) {
    // At the picture's own size, from the window's top-left corner.
    const tb::Rect& p = window->portRect;
    // The frame's bottom and right serve as height and width: a port rectangle starting at top 10,
    // left 20 and a frame with bottom 300, right 400 give 10, 20, 310, 420.
    const tb::Rect dst{p.top, p.left, static_cast<int16_t>(p.top + frame.bottom), static_cast<int16_t>(p.left + frame.right)};
    drawn = tb::DrawPictureChecked(reinterpret_cast<tb::PicHandle>(pict), &dst);
  }
  // Also reached with a null or unreadable picture, so it follows every GetWinImage call; the
  // early returns come before that call.
  RestoreWinImageState(pict);
  return drawn;
}

bool DrawWindowContents(tb::GrafPtr window, bool withPicture) {
  if (window == nullptr) return true;
  const int16_t kind = GetWinKind(window);
  const bool isPlan = kind == kWinKindPlan;
  // Stays true in the branch that only erases. The sense is opposite to DrawWindowPicture, where
  // true means drawn.
  bool incomplete = true;
  {
    InWindow in(window);
    if (isPlan && MarqueeFrozen() == 0) HideMarquee();
    const bool fromPicture = withPicture && DrawWindowPicture(window, kind);
    if (fromPicture) {
      if (kind == kSymbolPicWinKind) UpdSelMarks();
      incomplete = false;
    } else if (kind == kSymbolPicWinKind && PictWinsShown() == 0) {
      const tb::RGBColor back = GetWinBackColor(window);
      tb::RGBBackColor(&back);
      tb::EraseRect(&window->portRect);
      DrawWinGrowIcon(window);
    } else {
      const bool drawn = kind == kStoredImageWinKind ? DrawWinStoredImage(window) : DrawWinContent(window);
      incomplete = !drawn;
      if (GetSelMarkState() == 0) UpdSelMarks();
      const tb::RGBColor back = GetWinBackColor(window);
      tb::RGBBackColor(&back);
      ClearModelForBuild();
      DrawWinGrowIcon(window);
      if (isPlan) {
        const tb::Rect r = GetWinDrawRect(window, kind);
        SetWindowTransform(&r, nullptr, window);
      }
    }
    if (isPlan && MarqueeFrozen() == 0) ShowMarquee();
    in.RestoreContext();
    // The whole port rectangle is validated even if the drawing failed, so the return value is
    // what tells the caller that the window is incomplete.
    ValidWinRect(window, &window->portRect);
  }
  return incomplete;
}

void RedrawWinContents(tb::GrafPtr window) {
  if (window == nullptr) return;
  AddWinUpdateRgn(window, false, false);
  DrawWindowContents(window, false);
}

bool DrawPlanWinUpdate(int16_t kind, tb::GrafPtr window) {
  if (window == nullptr || GetWinRebuild(window) != 0) return false;
  InWindow in(window);
  // Declared after the InWindow object and so destroyed before it: the pen scope ends while this
  // window's context is still current.
  PenTableScope pens;
  DrawWinGrowIcon(window);
  DrawWinControls(window);
  // The erase must precede the replay; the passes, marks and marquee come later because they lie
  // over the replayed elements.
  EraseDrawArea(window);
  DrwDispLists(window);
  if (kind == kWinKindPlan) {
    const uint8_t mode = GetCoreHooks().shareMode();
    if (mode == 'C' || mode == 'V' || ShareOverlayShown() != 0) DrawPass(kReservationDrawer);
  }
  DrawPass(kUserOriginDrawer);
  // The input-method mark is not inverted here: no whole drawing of the plan draws it, so an update
  // left it as a stray 2 x 2 dot in the drawing area's corner (and the next update over it took it
  // away again); the window shows after an update what a full redraw shows.
  if (GetSelMarkState() == 0) UpdSelMarks();
  if (CurMarquee().area.empty == 0 && MarqueeFrozen() == 0) ShowMarquee();
  RedrawInputFeedback(window, true);
  return true;
}

// A null window answers true here, whereas UpdPlanWindow answers false when there is no plan
// window.
bool RedrawWindowInContext(int16_t code, tb::GrafPtr window) {
  if (window == nullptr) return true;
  InWindow in(window);
  return RedrawWindow(code, window);
}

bool UpdPlanWindow() {
  tb::GrafPtr plan = FindWin(kWinKindPlan);
  return plan != nullptr && RedrawWindow(0, plan);
}

void ResetWindowRedraw() {
  gGridMode = 0;
  gDark = 0;
}
