#include "window_rig.h"

#include "base/screen_mapping.h"
#include "database/plan_db.h"
#include "database/sel_state.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

void ResetScreenView() {
  ResetScreenMapping();
  CurDrawScale() = DrawScaleRec{100, 0.1};
  ShownRect() = Box{};
  DrawnBox() = Box{};
  DrawnBoxValid() = 0;
  // Ports a test entered in the list (they have no window record) leave it.
  for (int32_t i = CountWinList() - 1; i >= 0; --i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinRec(w) == nullptr) RemoveFromWinList(w);
  }
}

void ListPortAsWindow(tb::GrafPtr port, int16_t kind) {
  RemoveFromWinList(port);
  AddToWinList(port, kind, 0, GetWinClass(kind), nullptr);
}

void UnlistPort(tb::GrafPtr port) {
  RemoveFromWinList(port);
  // As for a disposed window: a port that was activated is no longer the current window, nor the
  // window of the selection state in use.
  if (CurWin() == port) SetCurWin(nullptr);
  if (CurSelState().window == port) CurSelState().window = nullptr;
}
