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

struct HalfWidthTable;  // the rows of the ovals of one size, kept by the oval module

// An oval inscribed in a rectangle, or its frame (the oval less the oval inset by the pen), one row
// at a time, so that it can be drawn without building its span set.
class OvalRows {
 public:
  // A frame with a pen of no area is empty; a frame whose inset is empty is the whole oval.
  OvalRows(const IRect& r, bool frame, int32_t penW, int32_t penH);
  bool Empty() const { return empty_; }
  const IRect& Box() const { return outer_; }
  // The spans of row y cut to [left, right): sorted and disjoint, at most two. Returns their count.
  int32_t Row(int32_t y, int32_t left, int32_t right, int32_t* spans) const;

 private:
  IRect outer_, inner_;
  bool empty_, hasInner_;
  // The tables the rows were last found in (looked up again when they no longer hold the size).
  mutable HalfWidthTable* outerRows_ = nullptr;
  mutable HalfWidthTable* innerRows_ = nullptr;
};

// The wedge of the oval of r from startAngle through arcAngle degrees (clockwise from 12 o'clock;
// negative arcs run counter-clockwise). Angles are measured on the rectangle squashed to a square,
// so 45 degrees points at the top-right corner. A pixel belongs to the wedge by where its centre
// lies.
class ArcWedgeTest {
 public:
  ArcWedgeTest(const IRect& r, int32_t startAngle, int32_t arcAngle);
  bool All() const { return all_; }    // a whole turn or more
  bool None() const { return none_; }  // no angle, or an empty rectangle
  bool Inside(int64_t x, int64_t y) const {
    const double px = static_cast<double>(2 * x + 1 - sumX_) * h_;
    const double py = static_cast<double>(2 * y + 1 - sumY_) * w_;
    const double k1 = s1_ * py + c1_ * px;
    const double k2 = s2_ * py + c2_ * px;
    if (narrow_) return k1 >= 0 && k2 <= 0;
    return !(k2 > 0 && k1 < 0);
  }
  // Calls emit(left, right) for each run of the pixels of [left, right) on row y inside the wedge,
  // from left to right.
  template <typename Emit>
  void Cut(int32_t y, int32_t left, int32_t right, Emit emit) const {
    int32_t start = 0;
    bool in = false;
    for (int32_t x = left; x < right; ++x) {
      const bool now = Inside(x, y);
      if (now == in) continue;
      if (now) {
        start = x;
      } else {
        emit(start, x);
      }
      in = now;
    }
    if (in) emit(start, right);
  }

 private:
  bool all_ = false, none_ = false, narrow_ = false;
  double s1_ = 0, c1_ = 0, s2_ = 0, c2_ = 0, w_ = 0, h_ = 0;
  int64_t sumX_ = 0, sumY_ = 0;
};

// Keeps the pixels of `shape` that lie in the wedge of the oval of r (see ArcWedgeTest).
SpanSet ArcWedge(const SpanSet& shape, const IRect& r, int32_t startAngle, int32_t arcAngle);
SpanSet LineSpans(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t penW, int32_t penH,
                  const IRect* limit);
// Odd-even fill of a set of edges (closed or not).
SpanSet PolyFillSpans(const std::vector<Edge>& edges, const IRect* limit);

}  // namespace tb::qdraw
