// Rectangle frames, ovals, rounded rectangles and arc wedges; ovals and arcs drawn row by row
// straight into a port whose clip is a rectangle.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/toolbox/quickdraw_blit.h"
#include "platform/toolbox/quickdraw_draw.h"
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

// The same in 64 bits, for ovals whose sides are below 2^15 (q and every product below 2^62).
int64_t MaxHalfWidth64(int64_t q, int64_t hh) {
  auto m = static_cast<int64_t>(std::sqrt(static_cast<double>(q) / static_cast<double>(hh)));
  while (m > 0 && m * m * hh > q) --m;
  while ((m + 1) * (m + 1) * hh <= q) ++m;
  return m;
}

// The largest m with m*m*h*h <= w*w*(h*h - dy2*dy2): pixels whose centres lie within m/2 of the
// middle of a row of an oval w wide and h high, dy2 being twice the row centre's offset from the
// oval's middle. -1 for a row outside the oval.
int64_t HalfWidthOfRow(int64_t w, int64_t h, int64_t dy2) {
  if (w < 32768 && h < 32768 && dy2 > -32768 && dy2 < 32768) {
    const int64_t q = w * w * (h * h - dy2 * dy2);
    return q < 0 ? -1 : MaxHalfWidth64(q, h * h);
  }
  const I128 q = I128{w} * w * (I128{h} * h - I128{dy2} * dy2);
  return q < 0 ? -1 : MaxHalfWidth(q, I128{h} * h);
}

// The half widths of the rows of ovals of the sizes drawn last, by row counted from the nearer of
// the top and bottom: plans draw many circles of a few sizes, and each row costs a square root.
// Tables are filled as rows are asked for and found by size in a direct-mapped cache.
constexpr int64_t kMaxTableRows = 2048;
constexpr int32_t kUnknownWidth = INT32_MIN;

}  // namespace

struct HalfWidthTable {
  int64_t w = -1, h = -1;
  std::vector<int32_t> m;  // -1 for a row outside the oval
};

namespace {

HalfWidthTable gTables[128];

HalfWidthTable* TableOf(int64_t w, int64_t h) {
  HalfWidthTable& t = gTables[(static_cast<uint64_t>(w) * 131u + static_cast<uint64_t>(h)) % std::size(gTables)];
  if (t.w != w || t.h != h) {
    t.w = w;
    t.h = h;
    t.m.assign(static_cast<size_t>((h + 1) / 2), kUnknownWidth);
  }
  return &t;
}

// Fills the entry of row j (counted from the nearer edge) of a table.
int64_t FillTableRow(HalfWidthTable* t, int64_t j) {
  const int64_t m = HalfWidthOfRow(t->w, t->h, 2 * j + 1 - t->h);  // at most w, below 2^17
  t->m[static_cast<size_t>(j)] = static_cast<int32_t>(m);
  return m;
}

// The pixels of row y of the oval inscribed in r: [*left, *right). Empty when left >= right.
// *table keeps the table of the oval's size between calls (nil to look it up each time).
inline void OvalRow(const IRect& r, int32_t y, int64_t* left, int64_t* right, HalfWidthTable** table = nullptr) {
  const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  const int64_t j = std::min(int64_t{y} - r.top, int64_t{r.bottom} - 1 - y);
  int64_t m;
  if (j >= 0 && h <= kMaxTableRows) {
    HalfWidthTable* t = table != nullptr ? *table : nullptr;
    if (t == nullptr || t->w != w || t->h != h) {
      t = TableOf(w, h);
      if (table != nullptr) *table = t;
    }
    m = t->m[static_cast<size_t>(j)];
    if (m == kUnknownWidth) m = FillTableRow(t, j);
  } else {
    m = HalfWidthOfRow(w, h, 2 * int64_t{y} + 1 - (int64_t{r.top} + r.bottom));
  }
  if (m < 0) {
    *left = *right = 0;
    return;
  }
  // Pixel x is inside when |2x + 1 - (r.left + r.right)| <= m, with 0 <= m <= w: from
  // ceil((w - m - 1) / 2) to floor((w + m - 1) / 2) past r.left.
  *left = r.left + ((w - m) >> 1);
  *right = r.left + ((w + m - 1) >> 1) + 1;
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
  // The sines and cosines of 0 .. 45 degrees, worked out once.
  struct Table {
    double sin[46], cos[46];
    Table() {
      constexpr double kRad = 3.14159265358979323846 / 180.0;
      for (int32_t d = 0; d < 45; ++d) {
        sin[d] = std::sin(d * kRad);
        cos[d] = std::cos(d * kRad);
      }
      sin[45] = cos[45] = std::sqrt(0.5);
    }
  };
  static const Table table;
  double s0, c0;
  if (r <= 45) {
    s0 = table.sin[r];
    c0 = table.cos[r];
  } else {
    s0 = table.cos[90 - r];
    c0 = table.sin[90 - r];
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

OvalRows::OvalRows(const IRect& r, bool frame, int32_t penW, int32_t penH)
    : outer_(r), inner_{0, 0, 0, 0}, empty_(r.Empty()), hasInner_(false) {
  if (empty_ || !frame) return;
  if (penW <= 0 || penH <= 0) {
    empty_ = true;
    return;
  }
  const IRect inner{r.top + penH, r.left + penW, r.bottom - penH, r.right - penW};
  if (inner.Empty()) return;
  inner_ = inner;
  hasInner_ = true;
}

int32_t OvalRows::Row(int32_t y, int32_t left, int32_t right, int32_t* spans) const {
  if (empty_ || y < outer_.top || y >= outer_.bottom) return 0;
  int64_t l, r;
  OvalRow(outer_, y, &l, &r, &outerRows_);
  // [l, b) and [c, r): the row of the oval less the row of the inset oval, when it has one.
  int64_t b = r, c = r;
  if (hasInner_ && y >= inner_.top && y < inner_.bottom) {
    int64_t il, ir;
    OvalRow(inner_, y, &il, &ir, &innerRows_);
    if (il < ir) {
      b = std::min(r, il);
      c = std::max(l, ir);
    }
  }
  // Cut to [left, right), which keeps the ends within 32 bits.
  int32_t n = 0;
  l = std::max<int64_t>(l, left);
  b = std::min<int64_t>(b, right);
  if (l < b) {
    spans[0] = static_cast<int32_t>(l);
    spans[1] = static_cast<int32_t>(b);
    n = 1;
  }
  c = std::max<int64_t>(c, left);
  r = std::min<int64_t>(r, right);
  if (c < r) {
    spans[2 * n] = static_cast<int32_t>(c);
    spans[2 * n + 1] = static_cast<int32_t>(r);
    ++n;
  }
  return n;
}

ArcWedgeTest::ArcWedgeTest(const IRect& r, int32_t startAngle, int32_t arcAngle) {
  if (arcAngle >= 360 || arcAngle <= -360) {
    all_ = true;
    return;
  }
  if (arcAngle == 0 || r.Empty()) {
    none_ = true;
    return;
  }
  int32_t start = startAngle, arc = arcAngle;
  if (arc < 0) {
    start += arc;
    arc = -arc;
  }
  narrow_ = arc <= 180;
  DegSinCos(start, &s1_, &c1_);
  DegSinCos(start + arc, &s2_, &c2_);
  w_ = static_cast<double>(int64_t{r.right} - r.left);
  h_ = static_cast<double>(int64_t{r.bottom} - r.top);
  sumX_ = int64_t{r.left} + r.right;
  sumY_ = int64_t{r.top} + r.bottom;
  // The sector's box: the centre and the directions start .. start + arc at the oval's size. A
  // direction a points at (sin a, -cos a) on the oval squashed to a square; the box of the pixels it
  // holds is widened by a pixel on each side so that rounding in the test cannot reach past it.
  auto holds = [&](int32_t a) { return ((a - start) % 360 + 360) % 360 <= arc; };
  const double xHi = holds(90) ? 1.0 : std::max({0.0, s1_, s2_});
  const double xLo = holds(270) ? -1.0 : std::min({0.0, s1_, s2_});
  const double yHi = holds(180) ? 1.0 : std::max({0.0, -c1_, -c2_});
  const double yLo = holds(0) ? -1.0 : std::min({0.0, -c1_, -c2_});
  // Pixel x lies at 2x + 1 - sumX = w sin a along the row, row y at 2y + 1 - sumY = -h cos a.
  auto lowEnd = [](double d, int64_t sum) { return Clamp32(static_cast<int64_t>(std::floor((d + sum - 1) / 2)) - 1); };
  auto highEnd = [](double d, int64_t sum) { return Clamp32(static_cast<int64_t>(std::ceil((d + sum - 1) / 2)) + 2); };
  reach_ = IRect{lowEnd(h_ * yLo, sumY_), lowEnd(w_ * xLo, sumX_), highEnd(h_ * yHi, sumY_), highEnd(w_ * xHi, sumX_)};
}

SpanSet ArcWedge(const SpanSet& shape, const IRect& r, int32_t startAngle, int32_t arcAngle) {
  const ArcWedgeTest wedge(r, startAngle, arcAngle);
  if (wedge.All()) return shape;
  if (wedge.None() || shape.Empty()) return SpanSet{};
  SpanSet out;
  SpanBuilder b(&out);
  std::vector<int32_t> row;
  for (const Band& band : shape.bands) {
    const int32_t* sp = shape.Spans(band);
    for (int32_t y = band.top; y < band.bottom; ++y) {
      row.clear();
      for (int32_t k = 0; k < band.count; ++k) {
        wedge.Cut(y, sp[2 * k], sp[2 * k + 1], [&row](int32_t l, int32_t rr) {
          row.push_back(l);
          row.push_back(rr);
        });
      }
      b.AddRow(y, row.data(), static_cast<int32_t>(row.size() / 2));
    }
  }
  return out;
}

namespace {

// The rows of the ovals (or oval frames) of the sizes drawn last, relative to the box's left side:
// up to two spans a row, kept for the upper half (row top + k and row bottom - 1 - k are the same).
// Plans draw many circles and arcs of a few sizes; OvalRows works each row out from the half-width
// tables, which costs more than drawing the row's few pixels.
constexpr int64_t kMaxShapeRows = 1024;

struct OvalShape {
  int32_t w = -1, h = -1, penW = -1, penH = -1;
  bool frame = false;
  std::vector<int32_t> spans;  // four a row: [l0, r0) and [l1, r1), each empty when l >= r
};

OvalShape gShapes[64];

const OvalShape* ShapeOf(int32_t w, int32_t h, bool frame, int32_t penW, int32_t penH) {
  if (!frame) penW = penH = 0;
  OvalShape& s = gShapes[(static_cast<uint32_t>(w) * 131u + static_cast<uint32_t>(h) * 7u +
                          static_cast<uint32_t>(penW) * 3u + static_cast<uint32_t>(penH) + (frame ? 17u : 0u)) %
                         std::size(gShapes)];
  if (s.w == w && s.h == h && s.frame == frame && s.penW == penW && s.penH == penH) return &s;
  s.w = w;
  s.h = h;
  s.frame = frame;
  s.penW = penW;
  s.penH = penH;
  const OvalRows rows(IRect{0, 0, h, w}, frame, penW, penH);
  const int32_t half = (h + 1) / 2;
  s.spans.assign(static_cast<size_t>(half) * 4, 0);
  for (int32_t k = 0; k < half; ++k) {
    int32_t row[4];
    const int32_t n = rows.Row(k, INT32_MIN, INT32_MAX, row);
    int32_t* out = &s.spans[static_cast<size_t>(k) * 4];
    for (int32_t i = 0; i < n; ++i) {
      out[2 * i] = row[2 * i];
      out[2 * i + 1] = row[2 * i + 1];
    }
  }
  return &s;
}

}  // namespace

bool FastOvalVerb(GrafPtr port, GrafVerb verb, const Rect& r, int32_t startAngle, int32_t arcAngle) {
  int16_t mode = patCopy;
  const Pattern* pat = nullptr;
  const PortTarget* target = VerbPen(port, verb, &mode, &pat) ? RectTargetOf(port) : nullptr;
  if (target == nullptr) return false;
  const PixView& v = target->view;
  const IRect box = ToIRect(r);
  const bool frame = verb == kQDGrafVerbFrame;
  const int32_t penW = port->pnSize.h, penH = port->pnSize.v;
  if (box.Empty() || (frame && (penW <= 0 || penH <= 0))) return true;
  IRect area = SectIRect(box, target->clip);
  if (area.Empty()) return true;
  const ArcWedgeTest wedge(box, startAngle, arcAngle);
  if (wedge.None()) return true;
  // Only the pixels the wedge can reach need be looked at.
  if (!wedge.All()) area = SectIRect(area, wedge.Reach());
  if (area.Empty()) return true;
  const int64_t w = int64_t{box.right} - box.left, h = int64_t{box.bottom} - box.top;
  const bool shaped = h <= kMaxShapeRows && w < INT32_MAX / 2;
  uint32_t value = 0;
  if (shaped && wedge.All() && v.depth == 32 &&
      UniformPenPixel(v, mode, *pat, port->rgbFgColor, port->rgbBkColor, &value)) {
    // Every pixel gets one word (as it lies in memory), stored in line: four pixels a store along
    // the long runs at the top and bottom, one at a time along the short runs of a frame's sides.
    const OvalShape* shape = ShapeOf(static_cast<int32_t>(w), static_cast<int32_t>(h), frame, penW, penH);
    const int32_t* spans = shape->spans.data();
    uint8_t block[16];
    Store32BE(block, value);
    for (int i = 1; i < 4; ++i) std::memcpy(block + 4 * i, block, 4);
    uint32_t word;
    std::memcpy(&word, block, 4);
    for (int32_t y = area.top; y < area.bottom; ++y) {
      const int64_t k = std::min(int64_t{y} - box.top, int64_t{box.bottom} - 1 - y);
      const int32_t* s = spans + 4 * k;
      uint8_t* row = v.base + static_cast<ptrdiff_t>(y - v.bounds.top) * v.rowBytes;
      for (int32_t i = 0; i < 2; ++i) {
        const int32_t left = std::max(box.left + s[2 * i], area.left);
        const int32_t right = std::min(box.left + s[2 * i + 1], area.right);
        uint8_t* p = row + 4 * static_cast<ptrdiff_t>(left - v.bounds.left);
        int32_t n = right - left;
        for (; n >= 4; n -= 4, p += 16) std::memcpy(p, block, 16);
        for (; n > 0; --n, p += 4) std::memcpy(p, &word, 4);
      }
    }
    return true;
  }
  uint32_t fore = 0, back = 0;
  CachedPenPixels(v, port->rgbFgColor, port->rgbBkColor, &fore, &back);
  const RunFiller filler(v, mode, *pat, fore, back);
  auto fill = [&](int32_t y, int32_t left, int32_t right) {
    left = std::max(left, area.left);
    right = std::min(right, area.right);
    if (left >= right) return;
    if (wedge.All()) {
      filler.Fill(y, left, right);
    } else {
      wedge.Cut(y, left, right, [&](int32_t l, int32_t rr) { filler.Fill(y, l, rr); });
    }
  };
  if (shaped) {
    const OvalShape* shape = ShapeOf(static_cast<int32_t>(w), static_cast<int32_t>(h), frame, penW, penH);
    const int32_t* spans = shape->spans.data();
    for (int32_t y = area.top; y < area.bottom; ++y) {
      const int64_t k = std::min(int64_t{y} - box.top, int64_t{box.bottom} - 1 - y);
      const int32_t* s = spans + 4 * k;
      fill(y, box.left + s[0], box.left + s[1]);
      fill(y, box.left + s[2], box.left + s[3]);
    }
    return true;
  }
  const OvalRows rows(box, frame, penW, penH);
  if (rows.Empty()) return true;
  int32_t spans[4];
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const int32_t n = rows.Row(y, area.left, area.right, spans);
    for (int32_t i = 0; i < n; ++i) fill(y, spans[2 * i], spans[2 * i + 1]);
  }
  return true;
}

}  // namespace tb::qdraw
