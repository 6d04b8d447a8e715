/*
 * Passes drawing, port, rectangle and text-angle calls to the toolbox with their arguments
 * unchanged, and holds one full-screen window record. What a drawing call produces therefore
 * depends on the port and pen that earlier calls left in QuickDraw. The record is the only state
 * kept here.
 */
#include "platform/emulation/qd_forwards.h"

#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"

namespace emu {
namespace {

FullScreenWindowRec gFullScreen{nullptr, 0, 0};

}  // namespace

void MMoveTo(int16_t h, int16_t v) { tb::MoveTo(h, v); }
void MLineTo(int16_t h, int16_t v) { tb::LineTo(h, v); }
void MFillRect(const tb::Rect* r, const tb::Pattern* pat) { tb::FillRect(r, pat); }
void MFillRgn(tb::RgnHandle rgn, const tb::Pattern* pat) { tb::FillRgn(rgn, pat); }
void MPaintRgn(tb::RgnHandle rgn) { tb::PaintRgn(rgn); }
void MInvertRgn(tb::RgnHandle rgn) { tb::InvertRgn(rgn); }
// With firstByte 2 and byteCount 3, bytes 2 to 4 of textBuf are drawn.
void MDrawText(const void* textBuf, int16_t firstByte, int16_t byteCount) { tb::DrawText(textBuf, firstByte, byteCount); }
void MSetPort(tb::GrafPtr port) { tb::SetPort(port); }
void MInvertRect(const tb::Rect* r) { tb::InvertRect(r); }
tb::Boolean MPtInRect(tb::Point pt, const tb::Rect* r) { return tb::PtInRect(pt, r); }
void MSetRect(tb::Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  tb::SetRect(r, left, top, right, bottom);
}
void MFrameRect(const tb::Rect* r) { tb::FrameRect(r); }
void MOffsetRect(tb::Rect* r, int16_t dh, int16_t dv) { tb::OffsetRect(r, dh, dv); }
void PatternLineTo(int16_t h, int16_t v) { tb::LineTo(h, v); }

void RegisterFullScreenWindow(tb::GrafPtr window, int16_t command, int16_t item) {
  // A new registration replaces the previous one whole.
  gFullScreen = FullScreenWindowRec{window, command, item};
}
// The reference is to the live record, so a later registration or ForgetFullScreenWindow changes
// what its holder sees.
const FullScreenWindowRec& GetFullScreenWindow() { return gFullScreen; }
void ForgetFullScreenWindow() { gFullScreen = FullScreenWindowRec{nullptr, 0, 0}; }

void TextAngle(float angle) { tb::SetTextDrawAngle(angle); }
float GetTextAngle() { return tb::GetTextDrawAngle(); }

}  // namespace emu
