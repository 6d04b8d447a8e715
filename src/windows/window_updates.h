// The window services that layer, redraw and document changes call: the current window, rebuild
// flags, the control box's layer item, and the document's changed flags and modification date.
//
// The Window Manager is not built yet: the current window is a port that the window code (and tests)
// set, and each service records its call so that tests can check what the windows were asked to do.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/quickdraw_types.h"

// The current (front) window; null while none is open. Its kind is FrontWinKind.
tb::GrafPtr CurWin();
void SetCurWin(tb::GrafPtr win);

// Sets the rebuild flag of all plan windows (plan) and/or all section windows (sections).
void MarkWinsRebuild(bool plan, int16_t reserved, bool sections);
// Redraws the layer item (item 14) of the control box palette when it is shown.
void DrawCtlBoxItem();
// Marks the current document as changed: the three change flags of its document record and the
// program's global one.
void MarkDocChanged();
// Stamps the modification date of the plan (plan true) or of the current view.
void StampDocModDate(bool plan);

struct WindowUpdateCalls {
  int32_t rebuildPlan = 0;      // MarkWinsRebuild calls with plan set
  int32_t rebuildSections = 0;  // and with sections set
  int32_t ctlBoxItem = 0;
  int32_t docChanged = 0;
  std::vector<bool> modDates;   // StampDocModDate arguments in order
};
const WindowUpdateCalls& GetWindowUpdateCalls();

// No current window, empty record.
void ResetWindowUpdates();
