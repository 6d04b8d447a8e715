// The drawing core: clip of a port, colours as pixel values, and painting a pixel set by verb.
#include <algorithm>

#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_blit.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_rgncodec.h"

namespace tb::qdraw {

// Fills t for the paint calls below; false means nothing can be drawn, and t may then be only
// partly set, with limit untouched.
bool BeginDraw(GrafPtr port, DrawTarget* t) {
  if (port == nullptr) return false;
  t->port = port;
  if (!ViewOfPort(port, &t->view)) return false;
  SpanSet vis = RgnSpans(port->visRgn);
  SpanSet clip = RgnSpans(port->clipRgn);
  IRect box = t->view.bounds;
  // Two rectangular regions need only rectangle intersections; if they miss each other, the empty
  // result is caught below.
  if (vis.IsRect() && clip.IsRect()) {
    box = SectIRect(SectIRect(box, vis.Bounds()), clip.Bounds());
    t->clip = RectSpans(box);
  } else {
    // The map's bounds are cut in here too, because FillSpans writes without checking them.
    t->clip = Combined(SectRectSpans(vis, box), clip, SetOp::kSect);
  }
  if (t->clip.Empty()) return false;
  t->limit = t->clip.Bounds();
  return true;
}

uint32_t ForePixel(const DrawTarget& t) { return RGBToPixel(t.view, t.port->rgbFgColor); }
uint32_t BackPixel(const DrawTarget& t) { return RGBToPixel(t.view, t.port->rgbBkColor); }

// With a rectangular clip, limit is the whole clip, so one rectangle intersection replaces the
// general combination.
void PaintMode(const DrawTarget& t, const SpanSet& shape, int16_t mode, const Pattern& pat) {
  if (shape.Empty()) return;
  SpanSet clipped = t.clip.IsRect() ? SectRectSpans(shape, t.limit) : Combined(shape, t.clip, SetOp::kSect);
  if (clipped.Empty()) return;
  FillSpans(t.view, clipped, mode, pat, ForePixel(t), BackPixel(t));
}

// The pattern pointer mostly points into the port itself, so it follows later changes to the port
// and must not outlive it. An unknown verb leaves both outputs as they were.
bool VerbPen(GrafPtr port, GrafVerb verb, int16_t* mode, const Pattern** pat) {
  switch (verb) {
    case kQDGrafVerbFrame:
    case kQDGrafVerbPaint:
      *mode = port->pnMode;
      *pat = &port->pnPat;
      return true;
    case kQDGrafVerbErase:
      *mode = patCopy;
      *pat = &port->bkPat;
      return true;
    case kQDGrafVerbInvert:
      *mode = patXor;
      *pat = &BlackPattern();
      return true;
    case kQDGrafVerbFill:
      *mode = patCopy;
      *pat = &port->fillPat;
      return true;
    default: return false;
  }
}

void PaintVerb(const DrawTarget& t, const SpanSet& shape, GrafVerb verb) {
  int16_t mode = patCopy;
  const Pattern* pat = nullptr;
  if (VerbPen(t.port, verb, &mode, &pat)) PaintMode(t, shape, mode, *pat);
}

SpanSet ShapeOfRect(GrafVerb verb, const Rect& r, Point penSize) {
  const IRect ir = ToIRect(r);
  if (verb == kQDGrafVerbFrame) return FrameRectSpans(ir, penSize.h, penSize.v);
  return RectSpans(ir);
}

// Only rows and columns inside limit are worked out. Four numbers hold two runs, enough for a
// framed row's left and right sides.
SpanSet ShapeOfOval(GrafVerb verb, const Rect& r, Point penSize, const IRect* limit) {
  const OvalRows rows(ToIRect(r), verb == kQDGrafVerbFrame, penSize.h, penSize.v);
  SpanSet out;
  if (rows.Empty()) return out;
  IRect area = rows.Box();
  if (limit != nullptr) area = SectIRect(area, *limit);
  SpanBuilder b(&out);
  int32_t spans[4];
  for (int32_t y = area.top; y < area.bottom; ++y) b.AddRow(y, spans, rows.Row(y, area.left, area.right, spans));
  return out;
}

// A frame is the outer shape minus one inset by the pen, its corner ovals smaller by twice the
// pen: ow 16 with a pen 3 wide gives 10.
SpanSet ShapeOfRRect(GrafVerb verb, const Rect& r, int16_t ow, int16_t oh, Point penSize, const IRect* limit) {
  const IRect ir = ToIRect(r);
  SpanSet outer = RoundRectSpans(ir, ow, oh, limit);
  if (verb != kQDGrafVerbFrame) return outer;
  if (penSize.h <= 0 || penSize.v <= 0) return SpanSet{};
  const IRect inner{ir.top + penSize.v, ir.left + penSize.h, ir.bottom - penSize.v, ir.right - penSize.h};
  // The pen covers the whole inside, as when a height of 10 meets a pen 5 high, so the frame is
  // the full shape.
  if (inner.Empty()) return outer;
  return Combined(outer, RoundRectSpans(inner, ow - 2 * penSize.h, oh - 2 * penSize.v, limit), SetOp::kDiff);
}

// The frame lies inside the region's edge, and a pen without width or height draws nothing.
SpanSet FrameOfRgn(const SpanSet& rgn, Point penSize) {
  if (penSize.h <= 0 || penSize.v <= 0) return SpanSet{};
  return Combined(rgn, InsetSpans(rgn, penSize.h, penSize.v), SetOp::kDiff);
}

}  // namespace tb::qdraw
