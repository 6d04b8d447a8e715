#include "windows/open_windows.h"

#include "base/standin_calls.h"
#include "base/window_redraw.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/window_create.h"
#include "windows/window_seams.h"

namespace {

bool gQuitting = false;

}  // namespace

void CloseWin(tb::WindowPtr window) {
  if (GetWinListIndex(window) < 0) return;
  RecordStandInCall("CloseWin", GetWinKind(window));
  CloseOneWin(window, true);
}

bool CloseAllWins(int16_t keep) {
  if (keep == 0) gQuitting = true;
  while (CountWinList() > 0) {
    tb::WindowPtr front = GetWinListWindow(0);
    if (!CloseOneWin(front, true)) return false;
    if (GetWinListIndex(front) >= 0) DisposeWin(front);
  }
  return true;
}

void ClearQuitFlag() { gQuitting = false; }
bool IsQuitting() { return gQuitting; }

int CountProgramWins() { return CountWinList(); }
tb::WindowPtr GetProgramWin(int index) { return GetWinListWindow(index); }
