// The current window and the drawing of window contents: the current-window globals that
// activation sets and everything reads, the drawing flags that tell whether a window is being drawn,
// the update event (UpdateWin) and the drawing of a window's contents outside an update
// (DrawPendingWin); also the small services that layer, redraw and document changes call (the
// control box's layer item, the document's changed flags and modification date).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

// The current window (nil while none): the one menu commands, tools and keys act on. Its kind, its
// class (the event loop's input mode) and its drawing rectangle are kept beside it; SetCurWin sets
// all four from the window (activation, window_activate.h, does the rest of making it current).
tb::GrafPtr CurWin();
void SetCurWin(tb::GrafPtr win);
int16_t CurWinKind();
int16_t FrontClass();
tb::Rect& CurDrawRect();
// Set while a re-activation must not switch the 3D display mode.
uint8_t& QuietActivation();

// Drawing flags: plan content being drawn, window contents being drawn, a plan update deferred, a 3D
// update deferred, and the result of the last 3D contents drawing (true while a 3D image is still
// incomplete).
struct WinDrawFlags {
  uint8_t planDrawing = 0;
  uint8_t contentsDrawing = 0;
  uint8_t planUpdateDeferred = 0;
  uint8_t updateDeferred3D = 0;
  uint8_t incomplete3D = 0;
};
WinDrawFlags& DrawFlags();
// True while a window's contents are being drawn (plan or other contents).
bool IsWinBeingDrawn();

// The update event of a window (nothing for kinds 0, 2 and 3). With defer, plan-type and 3D windows
// only collect the update region (drawn later by DrawPendingWin).
void UpdateWin(tb::WindowPtr window, bool defer);
// Draws a window's contents now, outside an update event; full asks a 3D window to draw anew.
void DrawPendingWin(tb::WindowPtr window, bool full);
// Whether an update of a plan-type, section or 3D window was only collected during a long operation
// (either deferred flag set).
bool WinUpdatesDeferred();
// Clears both deferred flags and gives every collected region back to its window as an update region,
// so that the window (a section or 3D window behind the one the operation drew) gets its update
// event once no operation defers the drawing.
void RedeliverDeferredUpdates();

// Redraws the layer item (item 14) of the control box palette when it is shown.
void DrawCtlBoxItem();
// Marks the current document (the front window's, or its owner's) as changed, so that closing or
// quitting asks to save it.
void MarkDocChanged();
// Stamps the modification date of the plan (plan true) or of the current view.
void StampDocModDate(bool plan);

// No current window, cleared drawing flags, empty record.
void ResetWindowUpdates();
