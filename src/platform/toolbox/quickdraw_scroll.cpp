// ScrollRect: moving the pixels of a rectangle within the port.
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_copy.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_rgncodec.h"

namespace tb {

// The pixels of r that the port may draw in move by (dh, dv), staying inside that same area; the
// part of the area they leave is erased with the background pattern and becomes updateRgn.
void ScrollRect(const Rect* r, int16_t dh, int16_t dv, RgnHandle updateRgn) {
  GrafPtr port = qd.thePort;
  qdraw::DrawTarget t;
  if (r == nullptr || !qdraw::BeginDraw(port, &t)) {
    if (updateRgn != nullptr) SetEmptyRgn(updateRgn);
    return;
  }
  const qdraw::SpanSet area = qdraw::SectRectSpans(t.clip, qdraw::ToIRect(*r));
  qdraw::SpanSet moved = area;
  qdraw::OffsetSpans(&moved, dh, dv);
  const qdraw::SpanSet dest = qdraw::Combined(moved, area, qdraw::SetOp::kSect);
  if (!dest.Empty()) {
    const qdraw::IRect bb = area.Bounds();
    const qdraw::IRect to{bb.top + dv, bb.left + dh, bb.bottom + dv, bb.right + dh};
    qdraw::CopyPixels(t.view, bb, t.view, to, srcCopy, &dest, RGBColor{0, 0, 0}, RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
  }
  const qdraw::SpanSet uncovered = qdraw::Combined(area, dest, qdraw::SetOp::kDiff);
  qdraw::PaintMode(t, uncovered, patCopy, port->bkPat);
  if (updateRgn != nullptr) qdraw::SetQDErr(qdraw::EncodeRgn(uncovered, updateRgn));
}

}  // namespace tb
