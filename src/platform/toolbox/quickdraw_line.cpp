// Lines drawn with a rectangular pen (one-pixel pens straight into a port clipped to a rectangle),
// and odd-even polygon fills.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/toolbox/quickdraw_blit.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_raster.h"

namespace tb::qdraw {
namespace {

struct Run {
  int64_t a, b;  // first and last pixel column of the line on one row
};

}  // namespace

SpanSet LineSpans(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t penW, int32_t penH,
                  const IRect* limit) {
  SpanSet out;
  if (penW <= 0 || penH <= 0) return out;
  const int64_t dx = std::llabs(int64_t{h2} - h1), dy = std::llabs(int64_t{v2} - v1);
  // Walk from a fixed end so that a line and its reverse cover the same pixels: the end with the
  // smaller coordinate along the longer axis.
  const bool shallow = dx >= dy;
  if ((shallow && h2 < h1) || (!shallow && v2 < v1)) {
    std::swap(h1, h2);
    std::swap(v1, v2);
  }
  const int64_t sy = v2 >= v1 ? 1 : -1;
  const int64_t sx = h2 >= h1 ? 1 : -1;
  // One run per row touched by the line; row index i is row v1 + sy * i.
  std::vector<Run> runs(static_cast<size_t>(dy + 1), Run{INT64_MAX, INT64_MIN});
  if (shallow) {
    for (int64_t k = 0; k <= dx; ++k) {
      const int64_t j = dx == 0 ? 0 : FloorDiv(2 * k * dy + dx, 2 * dx);
      const int64_t x = h1 + k;
      Run& r = runs[static_cast<size_t>(j)];
      r.a = std::min(r.a, x);
      r.b = std::max(r.b, x);
    }
  } else {
    for (int64_t k = 0; k <= dy; ++k) {
      const int64_t x = h1 + sx * FloorDiv(2 * k * dx + dy, 2 * dy);
      runs[static_cast<size_t>(k)] = Run{x, x};
    }
  }
  const int64_t n = dy + 1;
  const int64_t vMin = std::min(v1, v2);
  int64_t y0 = vMin, y1 = int64_t{std::max(v1, v2)} + penH;
  if (limit != nullptr) {
    y0 = std::max<int64_t>(y0, limit->top);
    y1 = std::min<int64_t>(y1, limit->bottom);
  }
  SpanBuilder b(&out);
  for (int64_t y = y0; y < y1; ++y) {
    // Rows of the line whose pen reaches row y: those from y - penH + 1 to y.
    int64_t lo = y - penH + 1, hi = y;
    int64_t ilo, ihi;
    if (sy > 0) {
      ilo = lo - v1;
      ihi = hi - v1;
    } else {
      ilo = v1 - hi;
      ihi = v1 - lo;
    }
    ilo = std::max<int64_t>(ilo, 0);
    ihi = std::min<int64_t>(ihi, n - 1);
    if (ilo > ihi) continue;
    // Columns move monotonically along the line, so the ends of the window hold the extremes.
    const Run& ra = runs[static_cast<size_t>(ilo)];
    const Run& rb = runs[static_cast<size_t>(ihi)];
    int64_t l = std::min(ra.a, rb.a), r = std::max(ra.b, rb.b) + penW;
    if (limit != nullptr) {
      l = std::max<int64_t>(l, limit->left);
      r = std::min<int64_t>(r, limit->right);
    }
    if (l < r) b.AddRowSpan(static_cast<int32_t>(y), Clamp32(l), Clamp32(r));
  }
  return out;
}

namespace {

// Walks the pixels LineSpans gives a one-pixel pen, from the same fixed end, with the divisions
// done as running remainders; put(x, y) gets each.
template <typename Put>
void WalkLine(int32_t h1, int32_t v1, int32_t h2, int32_t v2, Put put) {
  const int32_t dx = std::abs(h2 - h1), dy = std::abs(v2 - v1);
  const bool shallow = dx >= dy;
  if ((shallow && h2 < h1) || (!shallow && v2 < v1)) {
    std::swap(h1, h2);
    std::swap(v1, v2);
  }
  if (shallow) {
    // Row step j = floor((2 k dy + dx) / (2 dx)).
    const int32_t sy = v2 >= v1 ? 1 : -1;
    int32_t y = v1, rem = dx;
    for (int32_t k = 0; k <= dx; ++k) {
      put(h1 + k, y);
      rem += 2 * dy;
      if (rem >= 2 * dx) {
        rem -= 2 * dx;
        y += sy;
      }
    }
  } else {
    // Column step i = floor((2 k dx + dy) / (2 dy)).
    const int32_t sx = h2 >= h1 ? 1 : -1;
    int32_t x = h1, rem = dy;
    for (int32_t k = 0; k <= dy; ++k) {
      put(x, v1 + k);
      rem += 2 * dx;
      if (rem >= 2 * dy) {
        rem -= 2 * dy;
        x += sx;
      }
    }
  }
}

// The value every pixel of a line gets when the pattern and mode give one whatever the pixel
// (copy of a solid pattern, or and bic where the pattern sets every bit); false otherwise.
bool UniformValue(int16_t mode, const Pattern& pat, uint32_t fore, uint32_t back, uint32_t* value) {
  const uint8_t first = pat.pat[0];
  if (first != 0x00 && first != 0xFF) return false;
  for (uint8_t row : pat.pat) {
    if (row != first) return false;
  }
  const int32_t op = mode & 7;
  const bool bit = (first == 0xFF) != ((op & 4) != 0);
  switch (op & 3) {
    case 0: *value = bit ? fore : back; return true;
    case 1: *value = fore; return bit;
    case 3: *value = back; return bit;
    default: return false;
  }
}

}  // namespace

bool FastLine(GrafPtr port, Point from, Point to) {
  if (port->pnSize.h != 1 || port->pnSize.v != 1) return false;
  PixView v;
  IRect clip;
  if (!ViewOfPort(port, &v) || !RectClipOfPort(port, v, &clip)) return false;
  if (clip.Empty()) return true;
  uint32_t fore = 0, back = 0;
  CachedPenPixels(v, port->rgbFgColor, port->rgbBkColor, &fore, &back);
  const IRect box{std::min(from.v, to.v), std::min(from.h, to.h), std::max(from.v, to.v) + 1,
                  std::max(from.h, to.h) + 1};
  const bool inside = box.left >= clip.left && box.right <= clip.right && box.top >= clip.top &&
                      box.bottom <= clip.bottom;
  auto in = [&](int32_t x, int32_t y) {
    return inside || (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom);
  };
  uint32_t value = 0;
  if ((v.depth == 32 || v.depth == 8) && UniformValue(port->pnMode, port->pnPat, fore, back, &value)) {
    // One value for every pixel, stored as FillSpans stores it (a 32-bit pixel as a whole word).
    const int32_t left = v.bounds.left, top = v.bounds.top;
    if (v.depth == 32) {
      uint8_t word[4];
      Store32BE(word, value);
      WalkLine(from.h, from.v, to.h, to.v, [&](int32_t x, int32_t y) {
        if (in(x, y)) std::memcpy(v.base + static_cast<size_t>(y - top) * v.rowBytes + 4 * static_cast<size_t>(x - left), word, 4);
      });
    } else {
      const auto byte = static_cast<uint8_t>(value);
      WalkLine(from.h, from.v, to.h, to.v, [&](int32_t x, int32_t y) {
        if (in(x, y)) v.base[static_cast<size_t>(y - top) * v.rowBytes + static_cast<size_t>(x - left)] = byte;
      });
    }
    return true;
  }
  constexpr int32_t kBatch = 256;
  int32_t xy[2 * kBatch];
  int32_t n = 0;
  WalkLine(from.h, from.v, to.h, to.v, [&](int32_t x, int32_t y) {
    if (!in(x, y)) return;
    xy[2 * n] = x;
    xy[2 * n + 1] = y;
    if (++n == kBatch) {
      FillPixels(v, xy, n, port->pnMode, port->pnPat, fore, back);
      n = 0;
    }
  });
  if (n > 0) FillPixels(v, xy, n, port->pnMode, port->pnPat, fore, back);
  return true;
}

SpanSet PolyFillSpans(const std::vector<Edge>& edgesIn, const IRect* limit) {
  SpanSet out;
  // Only edges that are not horizontal cross row centres; orient them downwards.
  std::vector<Edge> edges;
  edges.reserve(edgesIn.size());
  int64_t yMin = INT64_MAX, yMax = INT64_MIN;
  for (Edge e : edgesIn) {
    if (e.y1 == e.y2) continue;
    if (e.y1 > e.y2) {
      std::swap(e.x1, e.x2);
      std::swap(e.y1, e.y2);
    }
    edges.push_back(e);
    yMin = std::min<int64_t>(yMin, e.y1);
    yMax = std::max<int64_t>(yMax, e.y2);
  }
  if (edges.empty()) return out;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y1 < b.y1; });
  if (limit != nullptr) {
    yMin = std::max<int64_t>(yMin, limit->top);
    yMax = std::min<int64_t>(yMax, limit->bottom);
  }
  SpanBuilder b(&out);
  std::vector<const Edge*> active;
  std::vector<int64_t> xs;
  std::vector<int32_t> row;
  size_t next = 0;
  for (int64_t y = yMin; y < yMax; ++y) {
    // An edge from y1 to y2 crosses the centres of rows y1 .. y2-1.
    while (next < edges.size() && edges[next].y1 <= y) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->y2 <= y; }),
                 active.end());
    xs.clear();
    for (const Edge* e : active) {
      // First pixel whose centre lies at or right of the crossing: ceil(X - 1/2).
      const int64_t d = int64_t{e->y2} - e->y1;
      const int64_t num = 2 * int64_t{e->x1} * d + (2 * y + 1 - 2 * int64_t{e->y1}) * (int64_t{e->x2} - e->x1) - d;
      xs.push_back(CeilDiv(num, 2 * d));
    }
    std::sort(xs.begin(), xs.end());
    row.clear();
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      int64_t l = xs[k], r = xs[k + 1];
      if (limit != nullptr) {
        l = std::max<int64_t>(l, limit->left);
        r = std::min<int64_t>(r, limit->right);
      }
      if (l < r) {
        row.push_back(Clamp32(l));
        row.push_back(Clamp32(r));
      }
    }
    b.AddRow(static_cast<int32_t>(y), row.data(), static_cast<int32_t>(row.size() / 2));
  }
  return out;
}

}  // namespace tb::qdraw
