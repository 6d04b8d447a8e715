/*
 * Draws short-lived input feedback straight into the current port, with nothing recorded for a
 * later redraw.
 */
#include "plandraw/feedback_lines.h"

#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "plandraw/draw_procs.h"
#include "platform/toolbox/quickdraw.h"

// Because the frame is XORed, a second call with the same rectangle takes it away again.
void FrameRectBW(const tb::Rect* rect) {
  tb::PenState pen;
  tb::RGBColor fore, back;
  tb::GetPenState(&pen);
  tb::GetForeColor(&fore);
  tb::GetBackColor(&back);
  tb::PenSize(1, 1);
  PenXorGray();
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  tb::FrameRect(rect);
  tb::RGBForeColor(&fore);
  tb::RGBBackColor(&back);
  tb::SetPenState(&pen);
}

void DrawTempLine(bool erase, const Coord* a, const Coord* b) {
  // A pen of 0 marks that no line is up, so a repeated erase does nothing.
  if (GetTempLinePen() <= 0) return;
  const tb::Point pa = CoordToPt(*a);
  const tb::Point pb = CoordToPt(*b);
  if (erase) {
    PenPatWhite();
    tb::MoveTo(pa.h, pa.v);
    tb::LineTo(pb.h, pb.v);
    SetTempLinePen(0);
    PenPatBlack();
    return;
  }
  SetPenFore(GetTempLinePen());
  tb::MoveTo(pa.h, pa.v);
  tb::LineTo(pb.h, pb.v);
}
