// The lock mark: a 2 x 2 pixel square inverted at the cursor of the current plan window while a
// coordinate lock or the grid snap holds the cursor. It is drawn by inverting, so what is on the
// screen is kept here (whether it is inverted, at which pixel, in which window): it is taken away
// where it was drawn, and a drawing that erases the window's drawing area does not leave it to be
// inverted back in as a stray dot. Which windows show it and when is the cursor tracking's rule
// (tools/cursor_track.h); this module only keeps the screen and the state in step. A window that
// has gone away since the mark was drawn in it is not drawn into: the mark is forgotten with it.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

// The mark shown in window centred on the pixel at (local coordinates): moved there when shown
// elsewhere, drawn when not shown.
void ShowLockMark(tb::GrafPtr window, tb::Point at);
// The mark taken away where it is shown; nothing when it is not shown.
void HideLockMark();
bool LockMarkShown();
// The pixel the shown mark is centred on; meaningful while shown.
tb::Point LockMarkPlace();

// The window's drawing area is being erased (a full redraw or an update): the mark's pixels go with
// it, so it counts as not shown, to be inverted in again by RestoreLockMark once the drawing under
// the same clipping is done.
void LockMarkErased(tb::GrafPtr window);
// After the drawing that erased the window: the mark comes back where it was shown before the erase.
void RestoreLockMark(tb::GrafPtr window);
// Start-up and tests: no mark shown anywhere.
void ResetLockMark();
