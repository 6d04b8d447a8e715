// The emulation's own names for QuickDraw calls (its M-names), which the program calls where the
// emulation keeps a Windows device context beside the port; here they forward to the QuickDraw
// calls. Also the emulation's full-screen registration and its text angle.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

namespace emu {

void MMoveTo(int16_t h, int16_t v);
void MLineTo(int16_t h, int16_t v);
void MFillRect(const tb::Rect* r, const tb::Pattern* pat);
void MFillRgn(tb::RgnHandle rgn, const tb::Pattern* pat);
void MPaintRgn(tb::RgnHandle rgn);
void MInvertRgn(tb::RgnHandle rgn);
void MDrawText(const void* textBuf, int16_t firstByte, int16_t byteCount);
void MSetPort(tb::GrafPtr port);
void MInvertRect(const tb::Rect* r);
tb::Boolean MPtInRect(tb::Point pt, const tb::Rect* r);
void MSetRect(tb::Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
void MFrameRect(const tb::Rect* r);
void MOffsetRect(tb::Rect* r, int16_t dh, int16_t dv);
// A line to (h, v) drawn in the pen's pattern (a device context's pens draw no patterns of their own;
// the emulation draws such lines itself).
void PatternLineTo(int16_t h, int16_t v);

// Registers a window for the emulation's full-screen mode with the menu command and item that switch
// it. The registration is recorded; the screen has no full-screen mode of its own.
void RegisterFullScreenWindow(tb::GrafPtr window, int16_t command, int16_t item);
struct FullScreenWindowRec {
  tb::GrafPtr window;
  int16_t command;
  int16_t item;
};
const FullScreenWindowRec& GetFullScreenWindow();
void ForgetFullScreenWindow();

// The angle (radians, counter-clockwise) at which the following text is drawn about the pen: the
// baseline runs along (cos a, -sin a) in pixels. 0 draws text upright.
void TextAngle(float angle);
float GetTextAngle();

}  // namespace emu
