// The pens of one redraw or display-list replay, resolved once: the foreground colour and the pixel
// width of every pen 0 to 255 go into a table when the outermost scope opens and are dropped when it
// closes. Pens, the drawing scale and the true-width option cannot change while a redraw runs, so the
// table always gives what the direct lookups (ResolvePenColor, LookupPenPixWidth) give; SetPenFore and
// GetPenPixWidth (and GetPenWidthMM, the printed width) read it while it is loaded instead of the pen
// attributes.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

class PenTableScope {
 public:
  PenTableScope();
  ~PenTableScope();
  PenTableScope(const PenTableScope&) = delete;
  PenTableScope& operator=(const PenTableScope&) = delete;
};

bool PenTableLoaded();
// The table's entries; false while it is not loaded, for a pen outside 0 .. 255 and for pen 101
// (whose colour is set anew for each thing drawn in it).
// *rgb false: the pen is drawn black.
bool PenTableColor(int16_t pen, bool* rgb, tb::RGBColor* color);
bool PenTablePixWidth(int16_t pen, int16_t* width);
bool PenTableWidthMM(int16_t pen, double* mm);
// Drops the table whatever scopes are open (tests; a pen changed during a redraw).
void DropPenTable();
