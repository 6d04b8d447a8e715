// Shapes turned into pixel sets by QuickDraw's rules.
//
// Coordinates lie on the grid between pixels; pixel (h, v) is the square from (h, v) to (h+1, v+1).
// Filled shapes take the pixels whose centres lie inside the shape, so a shape painted from a
// rectangle covers exactly the rectangle. The pen hangs below and to the right of its location, so a
// line covers the pen rectangles placed at every point of the line, and a frame lies inside its
// rectangle. An optional limit rectangle keeps only the rows and columns inside it, which bounds the
// work for shapes far larger than the pixels they can reach.
#pragma once

#include <algorithm>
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
  // A rectangle that holds every pixel of the box inside the wedge (neither All nor None).
  const IRect& Reach() const { return reach_; }
  // Calls emit(left, right) for each run of the pixels of [left, right) on row y inside the wedge,
  // from left to right.
  template <typename Emit>
  void Cut(int32_t y, int32_t left, int32_t right, Emit emit) const {
    const double py = static_cast<double>(2 * int64_t{y} + 1 - sumY_) * w_;
    const double a1 = s1_ * py, a2 = s2_ * py;
    // The pixel centre's offset from the oval's centre along the row, squashed (exact in a double).
    auto px = [&](int32_t x) { return static_cast<double>(2 * int64_t{x} + 1 - sumX_) * h_; };
    if (right - left > kShortRun) {
      CutLong(a1, a2, left, right, px, emit);
      return;
    }
    int32_t start = 0;
    bool in = false;
    for (int32_t x = left; x < right; ++x) {
      const bool now = InsideAt(a1, a2, px(x));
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
  static constexpr int32_t kShortRun = 6;

  // A pixel centre (px, py), taken relative to the oval's centre and squashed to a square, lies
  // clockwise of the direction (sin a, -cos a) when s*py + c*px > 0; a1 and a2 are s1*py and s2*py.
  bool InsideAt(double a1, double a2, double px) const {
    const double k1 = a1 + c1_ * px;
    const double k2 = a2 + c2_ * px;
    if (narrow_) return k1 >= 0 && k2 <= 0;
    return !(k2 > 0 && k1 < 0);
  }

  // Along a row, k1 and k2 are rounded values of functions linear in x, and rounding keeps their
  // order, so each of k1 >= 0 and k2 <= 0 changes at most once across [left, right): it is found
  // by halving, and the wedge's runs follow from the two ranges.
  template <typename Px, typename Emit>
  void CutLong(double a1, double a2, int32_t left, int32_t right, Px px, Emit emit) const {
    int32_t l1, r1, l2, r2;
    HoldingRange([&](int32_t x) { return a1 + c1_ * px(x) >= 0; }, left, right, &l1, &r1);
    HoldingRange([&](int32_t x) { return a2 + c2_ * px(x) <= 0; }, left, right, &l2, &r2);
    if (narrow_) {
      const int32_t l = std::max(l1, l2), r = std::min(r1, r2);
      if (l < r) emit(l, r);
      return;
    }
    // A wide wedge holds the pixels of either range: one run where they meet, else two.
    if (l1 >= r1 && l2 >= r2) return;
    if (l1 >= r1) {
      emit(l2, r2);
      return;
    }
    if (l2 >= r2) {
      emit(l1, r1);
      return;
    }
    if (l2 < l1) {
      std::swap(l1, l2);
      std::swap(r1, r2);
    }
    if (l2 <= r1) {
      emit(l1, std::max(r1, r2));
    } else {
      emit(l1, r1);
      emit(l2, r2);
    }
  }

  // [*l, *r): the pixels of [left, right) where pred holds, pred changing at most once.
  template <typename Pred>
  static void HoldingRange(Pred pred, int32_t left, int32_t right, int32_t* l, int32_t* r) {
    const bool first = pred(left), last = pred(right - 1);
    if (first == last) {
      *l = left;
      *r = first ? right : left;
      return;
    }
    int32_t lo = left, hi = right - 1;  // pred(lo) == first, pred(hi) == last
    while (hi - lo > 1) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (pred(mid) == first) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    *l = first ? left : hi;
    *r = first ? hi : right;
  }

  IRect reach_{0, 0, 0, 0};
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
