#include "windows/open_windows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/standin_calls.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/screen_services.h"
#include "windows/plan_window_db.h"

namespace {

constexpr int16_t kWindowMenuId = 134;
constexpr int16_t kScrollBarWidth = 15;
constexpr int16_t kTitleBarHeight = 19;

std::vector<tb::WindowPtr> gWins;  // the program's windows, in the order they were opened
bool gQuitting = false;

tb::Rect MainScreenRect() {
  tb::GDHandle dev = tb::GetMainDevice();
  if (dev == nullptr || *dev == nullptr) return tb::Rect{0, 0, 480, 640};
  return (*dev)->gdRect;
}

// The window's title: the Window menu's item of the kind, else the kind's number.
void KindTitle(int16_t kind, unsigned char* title) {
  title[0] = 0;
  tb::MenuHandle menu = tb::GetMenuHandle(kWindowMenuId);
  if (kind == kFloorPlanKind && menu != nullptr) tb::GetMenuItemText(menu, 1, title);
}

}  // namespace

int16_t GetWinClass(int16_t kind) {
  if (kind >= 20 && kind <= 24) return 1;
  if (kind == 27 || kind == 28) return 2;
  if (kind == 37 || kind == 38 || kind == 42 || (kind >= 39 && kind <= 49)) return 3;
  if (kind == 30 || kind == 31) return 4;
  return 5;
}

void GetDefaultWinRect(int16_t kind, tb::Rect* rect) {
  if (rect == nullptr) return;
  const tb::Rect s = MainScreenRect();
  // Documents fill the screen below their title bar, leaving a margin for the palettes' edge.
  tb::Rect r{static_cast<int16_t>(s.top + kTitleBarHeight + 2), static_cast<int16_t>(s.left + 4),
             static_cast<int16_t>(s.bottom - 4), static_cast<int16_t>(s.right - 4)};
  if (kind == 27 || kind == 28) {
    r.left = static_cast<int16_t>(r.left + (r.right - r.left) / 2);
    r.top = static_cast<int16_t>(r.top + (r.bottom - r.top) / 2);
  }
  *rect = r;
}

void RestoreWinPlace(int16_t kind, tb::Rect*) { RecordStandInCall("RestoreWinPlace", kind); }

tb::WindowPtr OpenWinOfKind(tb::WindowPtr, int16_t, int16_t kind, int16_t) {
  RecordStandInCall("OpenWinOfKind", kind);
  if (kind != kFloorPlanKind) return nullptr;
  tb::Rect bounds{};
  GetDefaultWinRect(kind, &bounds);
  RestoreWinPlace(kind, &bounds);
  unsigned char title[256];
  KindTitle(kind, title);
  tb::WindowPtr win = tb::NewCWindow(nullptr, &bounds, title, tb::kTrue, tb::zoomDocProc, tb::kFrontmost, tb::kTrue, 0);
  if (win == nullptr) return nullptr;
  NewPlanWinDb();
  RegisterDrawWin(win, kind);
  gWins.push_back(win);
  return win;
}

void GetWinDrawRect(tb::WindowPtr window, int16_t, tb::Rect* rect) {
  if (rect == nullptr) return;
  *rect = tb::Rect{0, 0, 0, 0};
  if (window == nullptr) return;
  tb::Rect r = window->portRect;
  if (GetWinClass(GetWinKind(window)) == 1) {
    r.right = static_cast<int16_t>(std::max<int32_t>(r.left, r.right - kScrollBarWidth));
    r.bottom = static_cast<int16_t>(std::max<int32_t>(r.top, r.bottom - kScrollBarWidth));
  }
  *rect = r;
}

void UpdateWin(tb::WindowPtr window, int16_t) {
  if (window == nullptr) return;
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  tb::SetPort(window);
  tb::BeginUpdate(window);
  tb::EraseRect(&window->portRect);
  if (GetWinClass(GetWinKind(window)) == 1) tb::DrawGrowIcon(window);
  tb::EndUpdate(window);
  tb::SetPort(save);
}

void CloseWin(tb::WindowPtr window) {
  auto it = std::find(gWins.begin(), gWins.end(), window);
  if (it == gWins.end()) return;
  const int16_t kind = GetWinKind(window);
  RecordStandInCall("CloseWin", kind);
  gWins.erase(it);
  UnregisterDrawWin(window);
  tb::DisposeWindow(window);
  if (kind == kFloorPlanKind) DisposePlanWinDb();
}

bool CloseAllWins(int16_t keep) {
  if (keep == 0) gQuitting = true;
  while (!gWins.empty()) {
    // From the front: the last window opened that is still open.
    tb::WindowPtr front = gWins.back();
    for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) {
      if (std::find(gWins.begin(), gWins.end(), w) != gWins.end()) {
        front = w;
        break;
      }
    }
    CloseWin(front);
  }
  return true;
}

void ClearQuitFlag() { gQuitting = false; }
bool IsQuitting() { return gQuitting; }

void GetWinSizeLimits(tb::WindowPtr, tb::Rect* limits) {
  if (limits != nullptr) *limits = tb::Rect{0, 0, 0, 0};
}

int CountProgramWins() { return static_cast<int>(gWins.size()); }

tb::WindowPtr GetProgramWin(int index) {
  return index >= 0 && index < static_cast<int>(gWins.size()) ? gWins[static_cast<size_t>(index)] : nullptr;
}
