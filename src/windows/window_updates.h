// The window services that layer, redraw and document changes call: the current window, the control
// box's layer item, and the document's changed flags and modification date. (The rebuild flags of
// the windows are windows/window_records.h's.)
//
// Activation is not built yet: the current window is the window that activation (and tests) set; the
// other services record their call so that tests can check what the windows were asked to do.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/quickdraw_types.h"

// The current (front) window; null while none is open. Its kind is FrontWinKind.
tb::GrafPtr CurWin();
void SetCurWin(tb::GrafPtr win);

// Redraws the layer item (item 14) of the control box palette when it is shown.
void DrawCtlBoxItem();
// Marks the current document as changed: the three change flags of its document record and the
// program's global one.
void MarkDocChanged();
// Stamps the modification date of the plan (plan true) or of the current view.
void StampDocModDate(bool plan);

struct WindowUpdateCalls {
  int32_t ctlBoxItem = 0;
  int32_t docChanged = 0;
  std::vector<bool> modDates;   // StampDocModDate arguments in order
};
const WindowUpdateCalls& GetWindowUpdateCalls();

// No current window, empty record.
void ResetWindowUpdates();
