/*
 * Opens the palettes and then the floor plan window at program start, and gives the plan its first
 * zoom. The state of the small windows and the info box is set up before any palette opens. The
 * plan window is kept for StartPlanWindow, which returns null until it has been opened.
 */
#include "shell/start_windows.h"

#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/open_windows.h"
#include "windows/screen_services.h"
#include "windows/window_startup.h"

namespace {

tb::WindowPtr gPlanWin = nullptr;
tb::Rect g3DSizeDelta[2] = {};  // stored minus default rectangle of kinds 27 and 28
bool gFrontPaletteIsDialog = false;

// The plan's first zoom: 20 by 15 metres about the origin, until the preferences keep another.
constexpr Box kFirstZoom{-10.0, -7.5, 10.0, 7.5};

}  // namespace

void OpenStartWindows() {
  InitSmallWins();
  InitInfoBoxState();
  for (int i = 0; i < 2; ++i) {
    const int16_t kind = static_cast<int16_t>(27 + i);
    tb::Rect defaults{}, stored{};
    GetDefaultWinRect(kind, &defaults);
    stored = defaults;
    RestoreWinPlace(kind, &stored);
    // The stored rectangle starts as a copy of the default, so the difference is all zeros when
    // RestoreWinPlace leaves it alone; a window moved 20 to the right gives {0, 20, 0, 20}.
    g3DSizeDelta[i] = tb::Rect{static_cast<int16_t>(stored.top - defaults.top), static_cast<int16_t>(stored.left - defaults.left),
                               static_cast<int16_t>(stored.bottom - defaults.bottom),
                               static_cast<int16_t>(stored.right - defaults.right)};
  }
  InitInfoBoxToolTips(true);
  gFrontPaletteIsDialog = FrontPalette() != nullptr && GetWinKind(FrontPalette()) == 10;

  OpenInfoBox();
  OpenToolBox();
  OpenCoordBox();
  OpenStoredViewsPalette();
  SetPaletteItemTexts();

  tb::Rect rect{};
  GetDefaultWinRect(kFloorPlanKind, &rect);
  RestoreWinPlace(kFloorPlanKind, &rect);
  gPlanWin = OpenWinOfKind(nullptr, 0, kFloorPlanKind, 0);
  // Without a plan window the palettes stay open and no transform is set.
  if (gPlanWin == nullptr) return;
  tb::SetPort(gPlanWin);
  tb::Rect drawRect{};
  GetWinDrawRect(gPlanWin, 0, &drawRect);
  Box zoom = kFirstZoom;
  FitBoxToRect(&zoom, &drawRect);
  SetWindowTransform(&drawRect, &zoom, gPlanWin);
}

tb::WindowPtr StartPlanWindow() { return gPlanWin; }
