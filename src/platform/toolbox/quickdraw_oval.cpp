// Rectangle frames, ovals, rounded rectangles and arc wedges.
#include <algorithm>
#include <cmath>

#include "platform/toolbox/quickdraw_raster.h"

namespace tb::qdraw {
namespace {

using I128 = __int128;

// Largest m >= 0 with m*m*hh <= q (q >= 0, hh > 0).
int64_t MaxHalfWidth(I128 q, I128 hh) {
  auto m = static_cast<int64_t>(std::sqrt(static_cast<double>(q) / static_cast<double>(hh)));
  while (m > 0 && I128{m} * m * hh > q) --m;
  while (I128{m + 1} * (m + 1) * hh <= q) ++m;
  return m;
}

// The pixels of row y of the oval inscribed in r: [*left, *right). Empty when left >= right.
void OvalRow(const IRect& r, int32_t y, int64_t* left, int64_t* right) {
  const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  const int64_t dy2 = 2 * int64_t{y} + 1 - (int64_t{r.top} + r.bottom);
  const I128 q = I128{w} * w * (I128{h} * h - I128{dy2} * dy2);
  if (q < 0) {
    *left = *right = 0;
    return;
  }
  const int64_t m = MaxHalfWidth(q, I128{h} * h);
  const int64_t sum = int64_t{r.left} + r.right;
  // Pixel x is inside when |2x + 1 - sum| <= m.
  *left = CeilDiv(sum - m - 1, 2);
  *right = FloorDiv(sum + m - 1, 2) + 1;
}

void RowRange(const IRect& r, const IRect* limit, int32_t* y0, int32_t* y1) {
  *y0 = r.top;
  *y1 = r.bottom;
  if (limit != nullptr) {
    *y0 = std::max(*y0, limit->top);
    *y1 = std::min(*y1, limit->bottom);
  }
}

void AddClampedRow(SpanBuilder* b, int32_t y, int64_t l, int64_t rr, const IRect* limit) {
  if (limit != nullptr) {
    l = std::max<int64_t>(l, limit->left);
    rr = std::min<int64_t>(rr, limit->right);
  }
  if (l < rr) b->AddRowSpan(y, Clamp32(l), Clamp32(rr));
}

// Exact sine and cosine of a whole number of degrees, with sin(a) == cos(90 - a) bit for bit so that
// wedges mirror exactly.
void DegSinCos(int32_t deg, double* s, double* c) {
  deg %= 360;
  if (deg < 0) deg += 360;
  const int32_t q = deg / 90, r = deg % 90;
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  double s0, c0;
  if (r == 45) {
    s0 = c0 = std::sqrt(0.5);
  } else if (r < 45) {
    s0 = std::sin(r * kRad);
    c0 = std::cos(r * kRad);
  } else {
    s0 = std::cos((90 - r) * kRad);
    c0 = std::sin((90 - r) * kRad);
  }
  switch (q) {
    case 0: *s = s0; *c = c0; break;
    case 1: *s = c0; *c = -s0; break;
    case 2: *s = -s0; *c = -c0; break;
    default: *s = -c0; *c = s0; break;
  }
}

}  // namespace

SpanSet FrameRectSpans(const IRect& r, int32_t penW, int32_t penH) {
  if (r.Empty() || penW <= 0 || penH <= 0) return SpanSet{};
  const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  if (2 * int64_t{penW} >= w || 2 * int64_t{penH} >= h) return RectSpans(r);
  IRect inner{r.top + penH, r.left + penW, r.bottom - penH, r.right - penW};
  return Combined(RectSpans(r), RectSpans(inner), SetOp::kDiff);
}

SpanSet OvalSpans(const IRect& r, const IRect* limit) {
  SpanSet out;
  if (r.Empty()) return out;
  SpanBuilder b(&out);
  int32_t y0, y1;
  RowRange(r, limit, &y0, &y1);
  for (int32_t y = y0; y < y1; ++y) {
    int64_t l, rr;
    OvalRow(r, y, &l, &rr);
    AddClampedRow(&b, y, l, rr, limit);
  }
  return out;
}

SpanSet RoundRectSpans(const IRect& r, int32_t ovalW, int32_t ovalH, const IRect* limit) {
  if (r.Empty()) return SpanSet{};
  const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  const int64_t ow = std::min<int64_t>(std::max(ovalW, 0), w), oh = std::min<int64_t>(std::max(ovalH, 0), h);
  if (ow <= 0 || oh <= 0) {
    SpanSet s = RectSpans(r);
    return limit ? SectRectSpans(s, *limit) : s;
  }
  const IRect corner{0, 0, static_cast<int32_t>(oh), static_cast<int32_t>(ow)};
  const int64_t half = (oh + 1) / 2;
  SpanSet out;
  SpanBuilder b(&out);
  int32_t y0, y1;
  RowRange(r, limit, &y0, &y1);
  for (int32_t y = y0; y < y1; ++y) {
    const int64_t fromTop = int64_t{y} - r.top, fromBottom = int64_t{r.bottom} - 1 - y;
    int64_t cornerRow = -1;
    if (fromTop < half) {
      cornerRow = fromTop;
    } else if (fromBottom < half) {
      cornerRow = oh - 1 - fromBottom;
    }
    int64_t l = r.left, rr = r.right;
    if (cornerRow >= 0) {
      int64_t cl, cr;
      OvalRow(corner, static_cast<int32_t>(cornerRow), &cl, &cr);
      l = r.left + cl;
      rr = r.right - (ow - cr);
    }
    AddClampedRow(&b, y, l, rr, limit);
  }
  return out;
}

SpanSet ArcWedge(const SpanSet& shape, const IRect& r, int32_t startAngle, int32_t arcAngle) {
  if (arcAngle >= 360 || arcAngle <= -360) return shape;
  if (arcAngle == 0 || shape.Empty() || r.Empty()) return SpanSet{};
  int32_t start = startAngle, arc = arcAngle;
  if (arc < 0) {
    start += arc;
    arc = -arc;
  }
  double s1, c1, s2, c2;
  DegSinCos(start, &s1, &c1);
  DegSinCos(start + arc, &s2, &c2);
  const double w = static_cast<double>(int64_t{r.right} - r.left);
  const double h = static_cast<double>(int64_t{r.bottom} - r.top);
  const int64_t sumX = int64_t{r.left} + r.right, sumY = int64_t{r.top} + r.bottom;
  // A pixel centre, taken relative to the oval's centre and squashed to a square, lies clockwise of
  // the direction (sin a, -cos a) when s*py + c*px > 0.
  auto inside = [&](int64_t x, int64_t y) {
    const double px = static_cast<double>(2 * x + 1 - sumX) * h;
    const double py = static_cast<double>(2 * y + 1 - sumY) * w;
    const double k1 = s1 * py + c1 * px;
    const double k2 = s2 * py + c2 * px;
    if (arc <= 180) return k1 >= 0 && k2 <= 0;
    return !(k2 > 0 && k1 < 0);
  };
  SpanSet out;
  SpanBuilder b(&out);
  std::vector<int32_t> row;
  for (const Band& band : shape.bands) {
    for (int32_t y = band.top; y < band.bottom; ++y) {
      row.clear();
      const int32_t* sp = shape.Spans(band);
      for (int32_t k = 0; k < band.count; ++k) {
        bool in = false;
        for (int32_t x = sp[2 * k]; x < sp[2 * k + 1]; ++x) {
          bool now = inside(x, y);
          if (now != in) {
            row.push_back(x);
            in = now;
          }
        }
        if (in) row.push_back(sp[2 * k + 1]);
      }
      b.AddRow(y, row.data(), static_cast<int32_t>(row.size() / 2));
    }
  }
  return out;
}

}  // namespace tb::qdraw
