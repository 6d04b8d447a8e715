// Shapes turned into pixel sets by QuickDraw's rules.
//
// Coordinates lie on the grid between pixels; pixel (h, v) is the square from (h, v) to (h+1, v+1).
// Filled shapes take the pixels whose centres lie inside the shape, so a shape painted from a
// rectangle covers exactly the rectangle. The pen hangs below and to the right of its location, so a
// line covers the pen rectangles placed at every point of the line, and a frame lies inside its
// rectangle. An optional limit rectangle keeps only the rows and columns inside it, which bounds the
// work for shapes far larger than the pixels they can reach.
#pragma once

#include <vector>

#include "platform/toolbox/quickdraw_spans.h"

namespace tb::qdraw {

struct Edge {
  int32_t x1, y1, x2, y2;
};

SpanSet FrameRectSpans(const IRect& r, int32_t penW, int32_t penH);
SpanSet OvalSpans(const IRect& r, const IRect* limit);
SpanSet RoundRectSpans(const IRect& r, int32_t ovalW, int32_t ovalH, const IRect* limit);
// Keeps the pixels of `shape` that lie in the wedge of the oval of r from startAngle through
// arcAngle degrees (clockwise from 12 o'clock; negative arcs run counter-clockwise). Angles are
// measured on the rectangle squashed to a square, so 45 degrees points at the top-right corner.
SpanSet ArcWedge(const SpanSet& shape, const IRect& r, int32_t startAngle, int32_t arcAngle);
SpanSet LineSpans(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t penW, int32_t penH,
                  const IRect* limit);
// Odd-even fill of a set of edges (closed or not).
SpanSet PolyFillSpans(const std::vector<Edge>& edges, const IRect* limit);

}  // namespace tb::qdraw
