// Lines drawn with a rectangular pen (straight into the map when the port's clip is a rectangle,
// clipped once per line), and odd-even polygon fills.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_batch.h"
#include "platform/toolbox/quickdraw_blit.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_raster.h"

namespace tb::qdraw {
namespace {

// The pixels of a line with a one-pixel pen, walked from a fixed end so that a line and its reverse
// cover the same pixels: the end with the smaller coordinate along the longer (major) axis. Pixel k
// (0 .. major) lies k steps along the major axis from there and Minor(k) steps along the minor axis,
// Minor(k) = floor((2 k minor + major) / (2 major)), which moves by at most one a step.
struct LineWalk {
  int32_t h1, v1;        // the first pixel
  int64_t major, minor;  // the lengths along the longer and the shorter axis
  bool shallow;          // the major axis is horizontal
  int32_t sMinor;        // the step along the minor axis: +1 or -1

  LineWalk(int32_t ha, int32_t va, int32_t hb, int32_t vb) {
    const int64_t dx = std::llabs(int64_t{hb} - ha), dy = std::llabs(int64_t{vb} - va);
    shallow = dx >= dy;
    if ((shallow && hb < ha) || (!shallow && vb < va)) {
      std::swap(ha, hb);
      std::swap(va, vb);
    }
    h1 = ha;
    v1 = va;
    major = shallow ? dx : dy;
    minor = shallow ? dy : dx;
    sMinor = (shallow ? vb >= va : hb >= ha) ? 1 : -1;
  }

  int64_t Minor(int64_t k) const { return major == 0 || k == 0 ? 0 : FloorDiv(2 * k * minor + major, 2 * major); }
  // The first k with Minor(k) >= m; major + 1 when there is none.
  int64_t FirstWithMinor(int64_t m) const {
    if (m <= 0) return 0;
    if (m > minor) return major + 1;
    return CeilDiv(2 * major * m - major, 2 * minor);
  }
  int64_t X(int64_t k) const { return shallow ? h1 + k : h1 + sMinor * Minor(k); }
  int64_t Y(int64_t k) const { return shallow ? v1 + sMinor * Minor(k) : v1 + k; }

  // The steps whose pixels lie inside r: k0 .. k1. False when there are none.
  bool ClipTo(const IRect& r, int64_t* k0, int64_t* k1) const {
    // Most lines lie wholly inside or wholly beside r, and need no division.
    const int64_t hEnd = shallow ? h1 + major : h1 + sMinor * minor;
    const int64_t vEnd = shallow ? v1 + sMinor * minor : v1 + major;
    const int64_t left = std::min<int64_t>(h1, hEnd), right = std::max<int64_t>(h1, hEnd);
    const int64_t top = std::min<int64_t>(v1, vEnd), bottom = std::max<int64_t>(v1, vEnd);
    if (right < r.left || left >= r.right || bottom < r.top || top >= r.bottom) return false;
    if (left >= r.left && right < r.right && top >= r.top && bottom < r.bottom) {
      *k0 = 0;
      *k1 = major;
      return true;
    }
    const int64_t majorLo = shallow ? r.left - int64_t{h1} : r.top - int64_t{v1};
    const int64_t majorHi = shallow ? r.right - 1 - int64_t{h1} : r.bottom - 1 - int64_t{v1};
    const int64_t first = shallow ? v1 : h1;
    const int64_t lo = shallow ? r.top : r.left, hi = shallow ? int64_t{r.bottom} - 1 : int64_t{r.right} - 1;
    int64_t mLo = sMinor > 0 ? lo - first : first - hi;
    int64_t mHi = sMinor > 0 ? hi - first : first - lo;
    mLo = std::max<int64_t>(mLo, 0);
    mHi = std::min(mHi, minor);
    if (mLo > mHi) return false;
    *k0 = std::max({int64_t{0}, majorLo, FirstWithMinor(mLo)});
    *k1 = std::min({major, majorHi, FirstWithMinor(mHi + 1) - 1});
    return *k0 <= *k1;
  }

  // Calls put(x, y) for the pixels k0 .. k1 in turn, with the divisions done as a running remainder.
  template <typename Put>
  void Walk(int64_t k0, int64_t k1, Put put) const {
    const int64_t m0 = Minor(k0);
    int32_t rem = static_cast<int32_t>(2 * k0 * minor + major - 2 * major * m0);
    const auto twoMajor = static_cast<int32_t>(2 * major), twoMinor = static_cast<int32_t>(2 * minor);
    auto a = static_cast<int32_t>((shallow ? h1 : v1) + k0);
    auto b = static_cast<int32_t>((shallow ? v1 : h1) + sMinor * m0);
    for (int64_t k = k0; k <= k1; ++k, ++a) {
      if (shallow) {
        put(a, b);
      } else {
        put(b, a);
      }
      rem += twoMinor;
      if (rem >= twoMajor) {
        rem -= twoMajor;
        b += sMinor;
      }
    }
  }
};

// The rows of a line drawn with a penW x penH pen (the pen hangs below and to the right of each
// pixel of the one-pixel line), in increasing order: emit(y, left, right) for each row, cut to limit
// when one is given.
template <typename Emit>
void LineRows(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t penW, int32_t penH, const IRect* limit,
              Emit emit) {
  if (penW <= 0 || penH <= 0) return;
  const LineWalk w(h1, v1, h2, v2);
  // Only the pixels whose pen reaches into the limit give rows inside it.
  int64_t k0 = 0, k1 = w.major;
  if (limit != nullptr) {
    const IRect reach{limit->top - penH + 1, limit->left - penW + 1, limit->bottom, limit->right};
    if (!w.ClipTo(reach, &k0, &k1)) return;
  }
  int64_t y0 = std::min(w.Y(k0), w.Y(k1)), y1 = std::max(w.Y(k0), w.Y(k1)) + penH;
  if (limit != nullptr) {
    y0 = std::max<int64_t>(y0, limit->top);
    y1 = std::min<int64_t>(y1, limit->bottom);
  }
  // Rows of the one-pixel line by index i = 0 .. n - 1 from its first pixel; row i is v1 + sy * i.
  const int64_t n = (w.shallow ? w.minor : w.major) + 1;
  const int64_t sy = w.shallow ? w.sMinor : 1;
  // The columns of the one-pixel line on its row i: [*a, *b].
  auto run = [&w](int64_t i, int64_t* a, int64_t* b) {
    if (w.shallow) {
      *a = w.h1 + w.FirstWithMinor(i);
      *b = w.h1 + w.FirstWithMinor(i + 1) - 1;
    } else {
      *a = *b = w.X(i);
    }
  };
  for (int64_t y = y0; y < y1; ++y) {
    // Rows of the line whose pen reaches row y: those from y - penH + 1 to y.
    const int64_t lo = y - penH + 1, hi = y;
    int64_t ilo = sy > 0 ? lo - w.v1 : w.v1 - hi;
    int64_t ihi = sy > 0 ? hi - w.v1 : w.v1 - lo;
    ilo = std::max<int64_t>(ilo, 0);
    ihi = std::min<int64_t>(ihi, n - 1);
    if (ilo > ihi) continue;
    // Columns move monotonically along the line, so the ends of the window hold the extremes.
    int64_t la, lb, ha, hb;
    run(ilo, &la, &lb);
    run(ihi, &ha, &hb);
    int64_t l = std::min(la, ha), r = std::max(lb, hb) + penW;
    if (limit != nullptr) {
      l = std::max<int64_t>(l, limit->left);
      r = std::min<int64_t>(r, limit->right);
    }
    if (l < r) emit(static_cast<int32_t>(y), Clamp32(l), Clamp32(r));
  }
}

}  // namespace

SpanSet LineSpans(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t penW, int32_t penH,
                  const IRect* limit) {
  SpanSet out;
  SpanBuilder b(&out);
  LineRows(h1, v1, h2, v2, penW, penH, limit, [&b](int32_t y, int32_t l, int32_t r) { b.AddRowSpan(y, l, r); });
  return out;
}

namespace {

// Writes the same bytes into the pixels k0 .. k1 of the walk, stepping through the map by offsets
// (a pixel of `size` bytes, a row of rowBytes).
template <size_t size>
void StoreAlong(const LineWalk& w, const PixView& v, int64_t k0, int64_t k1, const uint8_t* bytes) {
  // Local copies, so that the stores into the map need not be assumed to change them.
  uint8_t value[size];
  std::memcpy(value, bytes, size);
  uint8_t* const base = v.base;
  const int64_t m0 = w.Minor(k0);
  int32_t rem = static_cast<int32_t>(2 * k0 * w.minor + w.major - 2 * w.major * m0);
  const auto twoMajor = static_cast<int32_t>(2 * w.major), twoMinor = static_cast<int32_t>(2 * w.minor);
  const auto pixel = static_cast<ptrdiff_t>(size), row = static_cast<ptrdiff_t>(v.rowBytes);
  const ptrdiff_t stepMajor = w.shallow ? pixel : row;
  const ptrdiff_t stepMinor = (w.shallow ? row : pixel) * w.sMinor;
  const int64_t x0 = w.shallow ? w.h1 + k0 : w.h1 + w.sMinor * m0;
  const int64_t y0 = w.shallow ? w.v1 + w.sMinor * m0 : w.v1 + k0;
  ptrdiff_t at = static_cast<ptrdiff_t>(y0 - v.bounds.top) * row + static_cast<ptrdiff_t>(x0 - v.bounds.left) * pixel;
  const ptrdiff_t stepBoth = stepMajor + stepMinor;
  // Horizontal, vertical and diagonal lines step the same way at every pixel.
  if (w.minor == 0 || w.minor == w.major) {
    const ptrdiff_t step = w.minor == 0 ? stepMajor : stepBoth;
    for (int64_t n = k1 - k0 + 1; n > 0; --n, at += step) std::memcpy(base + at, value, size);
    return;
  }
  for (int64_t n = k1 - k0 + 1; n > 0; --n) {
    std::memcpy(base + at, value, size);
    // A branch, predicted, lets the next addresses be worked out before this store lands; a
    // computed step would chain every address to the one before.
    rem += twoMinor;
    if (rem >= twoMajor) {
      rem -= twoMajor;
      at += stepBoth;
    } else {
      at += stepMajor;
    }
  }
}

}  // namespace

namespace {

// The pixels k0 .. k1 of a one-pixel line in the port's pattern and mode, a batch of them at a time.
[[gnu::noinline]] void FillAlong(const LineWalk& w, const PixView& v, int64_t k0, int64_t k1, GrafPtr port,
                                 uint32_t fore, uint32_t back) {
  constexpr int32_t kBatch = 256;
  int32_t xy[2 * kBatch];
  int32_t n = 0;
  w.Walk(k0, k1, [&](int32_t x, int32_t y) {
    xy[2 * n] = x;
    xy[2 * n + 1] = y;
    if (++n == kBatch) {
      FillPixels(v, xy, n, port->pnMode, port->pnPat, fore, back);
      n = 0;
    }
  });
  if (n > 0) FillPixels(v, xy, n, port->pnMode, port->pnPat, fore, back);
}

[[gnu::noinline]] void WidePenLine(const PixView& v, const IRect& clip, GrafPtr port, Point from, Point to) {
  uint32_t fore = 0, back = 0;
  CachedPenPixels(v, port->rgbFgColor, port->rgbBkColor, &fore, &back);
  const RunFiller filler(v, port->pnMode, port->pnPat, fore, back);
  LineRows(from.h, from.v, to.h, to.v, port->pnSize.h, port->pnSize.v, &clip,
           [&filler](int32_t y, int32_t l, int32_t r) { filler.Fill(y, l, r); });
}

// A one-pixel line wholly inside the map in one pixel value of `size` bytes (as it lies in memory): the
// pixels of LineWalk from its first end, with the walk's arithmetic in 32 bits (the ends are 16-bit).
template <size_t size>
void StoreInside(const PixView& v, int32_t ha, int32_t va, int32_t hb, int32_t vb, const uint8_t* bytes) {
  uint8_t word[size];
  std::memcpy(word, bytes, size);
  const int32_t adx = std::abs(hb - ha), ady = std::abs(vb - va);
  const bool shallow = adx >= ady;
  if (shallow ? hb < ha : vb < va) {
    std::swap(ha, hb);
    std::swap(va, vb);
  }
  const int32_t major = shallow ? adx : ady, minor = shallow ? ady : adx;
  const ptrdiff_t row = v.rowBytes, pixel = static_cast<ptrdiff_t>(size);
  const ptrdiff_t stepMajor = shallow ? pixel : row;
  const ptrdiff_t stepMinor = shallow ? (vb >= va ? row : -row) : (hb >= ha ? pixel : -pixel);
  const ptrdiff_t stepBoth = stepMajor + stepMinor;
  uint8_t* p = v.base + static_cast<ptrdiff_t>(va - v.bounds.top) * row + pixel * static_cast<ptrdiff_t>(ha - v.bounds.left);
  if (minor == 0 || minor == major) {
    const ptrdiff_t step = minor == 0 ? stepMajor : stepBoth;
    for (int32_t n = major + 1; n > 0; --n, p += step) std::memcpy(p, word, size);
    return;
  }
  const int32_t twoMajor = 2 * major, twoMinor = 2 * minor;
  int32_t rem = major;
  auto step = [&] {
    rem += twoMinor;
    if (rem >= twoMajor) {
      rem -= twoMajor;
      p += stepBoth;
    } else {
      p += stepMajor;
    }
  };
  // Four pixels a turn: the count is tested a quarter as often.
  int32_t n = major + 1;
  for (; n >= 4; n -= 4) {
    std::memcpy(p, word, size);
    step();
    std::memcpy(p, word, size);
    step();
    std::memcpy(p, word, size);
    step();
    std::memcpy(p, word, size);
    step();
  }
  for (; n > 1; --n) {
    std::memcpy(p, word, size);
    step();
  }
  if (n > 0) std::memcpy(p, word, size);
}

void StoreInside32(const PixView& v, int32_t ha, int32_t va, int32_t hb, int32_t vb, uint32_t word) {
  uint8_t bytes[4];
  std::memcpy(bytes, &word, 4);
  StoreInside<4>(v, ha, va, hb, vb, bytes);
}

}  // namespace

namespace {

// ---- Lines and rectangles held back by a batch ----

// A held line, or a held rectangle (penW 0, which no held line has): its ends are then the rectangle
// (top, left, bottom, right) already cut to the clip, and word the index of its pattern and pixels.
// penW kFramePen marks the one-pixel outline of a rectangle, four held lines in one: ha, va and hb, vb
// are its corners (left, top and right, bottom, both inside the outline) and word its pixel.
struct HeldLine {
  int16_t ha, va, hb, vb;  // the ends, as given
  int16_t penW, penH;      // the pen
  uint32_t word;           // the pixel every pixel of the line gets, as it lies in memory
};
constexpr int16_t kFramePen = -1;
struct HeldRect {
  Pattern pat;
  uint32_t fore, back;  // pixel values of the map
  int16_t mode;
};

// The most lines and rectangles held before they are written: a plan's fills with their contours
// fit in a few holds.
constexpr size_t kHoldMax = 65536;
// The rows written together when rectangles are held: a band of the map that stays in the cache
// of one processor while every held line and rectangle reaching it is written into it, in the
// order drawn.
constexpr int64_t kBandBytes = 256 * 1024;

// A held line or rectangle as the banded write keeps it in the list of each band it reaches (a
// rectangle's pattern and pixels stay in the hold's list of rectangles: the bands' lists are small).
struct BandItem {
  HeldLine item;
};
static_assert(sizeof(BandItem) == 16);

struct LineHold {
  int32_t open = 0;         // batches open
  uint64_t generation = 0;  // the port target the held lines were drawn through
  PixView view{};           // its map
  IRect clip{};             // and its clip
  size_t count = 0;         // lines and rectangles held
  // Lines only are held in the order drawn. Once a rectangle is held, every item held goes straight
  // into the list of each band of rows it reaches (in the order drawn there), and the lists are
  // written band by band; they keep their room for the next hold.
  std::vector<HeldLine> lines;
  std::vector<HeldRect> rects;
  bool banded = false;
  int32_t bandRows = 0, nBands = 0;
  // 2^32 / bandRows rounded up: the band of a row's offset from the clip's top is
  // (offset * bandStep) >> 32, exact while offset * bandRows stays below 2^32 (both below 2^16),
  // without a division for every item held.
  uint64_t bandStep = 0;
  std::vector<std::vector<BandItem>> bands;
};
LineHold gHold;

// Stores the same 32-bit word (as it lies in memory) into the pixels left .. right - 1 of row y.
void StoreRow32(const PixView& v, int32_t y, int32_t left, int32_t right, uint32_t word) {
  uint8_t* p = v.base + static_cast<ptrdiff_t>(y - v.bounds.top) * v.rowBytes + 4 * static_cast<ptrdiff_t>(left - v.bounds.left);
  // Four pixels a store (a local vector, which the stores cannot change), the rest one by one.
  using Words4 = uint32_t __attribute__((vector_size(16)));
  const Words4 four = {word, word, word, word};
  int32_t n = right - left;
  for (; n >= 4; n -= 4, p += 16) std::memcpy(p, &four, 16);
  for (; n > 0; --n, p += 4) std::memcpy(p, &word, 4);
}

// Writes a held rectangle outline: the part of its two rows and two columns inside r (which lies
// inside the map). The columns leave out the rows' pixels, which the rows write.
void WriteHeldFrameIn(const PixView& v, const IRect& r, const HeldLine& l) {
  const int32_t left = std::max<int32_t>(l.ha, r.left), right = std::min<int32_t>(l.hb + 1, r.right);
  if (left < right) {
    if (l.va >= r.top && l.va < r.bottom) StoreRow32(v, l.va, left, right, l.word);
    if (l.vb != l.va && l.vb >= r.top && l.vb < r.bottom) StoreRow32(v, l.vb, left, right, l.word);
  }
  const int32_t top = std::max<int32_t>(l.va + 1, r.top), bottom = std::min<int32_t>(l.vb, r.bottom);
  if (top >= bottom) return;
  const ptrdiff_t step = v.rowBytes;
  const uint32_t word = l.word;
  uint8_t* row = v.base + static_cast<ptrdiff_t>(top - v.bounds.top) * step;
  const bool leftIn = l.ha >= r.left && l.ha < r.right;
  const bool rightIn = l.hb != l.ha && l.hb >= r.left && l.hb < r.right;
  uint8_t* pl = row + 4 * static_cast<ptrdiff_t>(l.ha - v.bounds.left);
  uint8_t* pr = row + 4 * static_cast<ptrdiff_t>(l.hb - v.bounds.left);
  for (int32_t y = top; y < bottom; ++y, pl += step, pr += step) {
    if (leftIn) std::memcpy(pl, &word, 4);
    if (rightIn) std::memcpy(pr, &word, 4);
  }
}

// Writes one held line: the part of it inside r (which lies inside the map).
void WriteHeldIn(const PixView& v, const IRect& r, const HeldLine& l) {
  if (l.penW == kFramePen) {
    WriteHeldFrameIn(v, r, l);
    return;
  }
  if (l.penW != 1 || l.penH != 1) {
    LineRows(l.ha, l.va, l.hb, l.vb, l.penW, l.penH, &r,
             [&v, &l](int32_t y, int32_t left, int32_t right) { StoreRow32(v, y, left, right, l.word); });
    return;
  }
  // A level or upright line (a fill's contour has mostly these) is cut to r by its ends alone: its
  // pixels are those of one row or one column between them.
  if (l.va == l.vb) {
    if (l.va < r.top || l.va >= r.bottom) return;
    const int32_t left = std::max<int32_t>(std::min(l.ha, l.hb), r.left);
    const int32_t right = std::min<int32_t>(std::max(l.ha, l.hb) + 1, r.right);
    if (left < right) StoreRow32(v, l.va, left, right, l.word);
    return;
  }
  if (l.ha == l.hb) {
    if (l.ha < r.left || l.ha >= r.right) return;
    const int32_t top = std::max<int32_t>(std::min(l.va, l.vb), r.top);
    const int32_t bottom = std::min<int32_t>(std::max(l.va, l.vb) + 1, r.bottom);
    uint8_t* p = v.base + static_cast<ptrdiff_t>(top - v.bounds.top) * v.rowBytes + 4 * static_cast<ptrdiff_t>(l.ha - v.bounds.left);
    // The step and the word in locals: the stores into the map could otherwise change them.
    const ptrdiff_t step = v.rowBytes;
    const uint32_t word = l.word;
    for (int32_t y = top; y < bottom; ++y, p += step) std::memcpy(p, &word, 4);
    return;
  }
  if (std::min(l.ha, l.hb) >= r.left && std::max(l.ha, l.hb) < r.right && std::min(l.va, l.vb) >= r.top &&
      std::max(l.va, l.vb) < r.bottom) {
    StoreInside32(v, l.ha, l.va, l.hb, l.vb, l.word);
    return;
  }
  const LineWalk w(l.ha, l.va, l.hb, l.vb);
  int64_t k0 = 0, k1 = 0;
  if (!w.ClipTo(r, &k0, &k1)) return;
  uint8_t bytes[4];
  std::memcpy(bytes, &l.word, sizeof bytes);
  StoreAlong<4>(w, v, k0, k1, bytes);
}


// Writes one held line or rectangle (of the rectangles rects): the part of it inside r (which lies
// inside the map).
inline void WriteBandItemIn(const PixView& v, const IRect& r, const BandItem& it, const HeldRect* rects) {
  const HeldLine& l = it.item;
  if (l.penW != 0) {
    WriteHeldIn(v, r, l);
    return;
  }
  const IRect area = SectIRect(IRect{l.ha, l.va, l.hb, l.vb}, r);
  const HeldRect& rect = rects[l.word];
  if (!area.Empty()) FillRectPixels(v, area, rect.mode, rect.pat, rect.fore, rect.back);
}

// The rows a held line or rectangle writes into: top .. bottom - 1.
inline void HeldRows(const HeldLine& l, int32_t* top, int32_t* bottom) {
  if (l.penW == 0) {
    *top = l.ha;
    *bottom = l.hb;
    return;
  }
  if (l.penW == kFramePen) {
    *top = l.va;
    *bottom = l.vb + 1;
    return;
  }
  *top = std::min(l.va, l.vb);
  *bottom = std::max(l.va, l.vb) + l.penH;
}

// Puts a held item into the list of every band it reaches; one beside the clip's rows is dropped
// (it writes nothing).
inline void AddToBands(LineHold& h, const BandItem& it) {
  int32_t top = 0, bottom = 0;
  HeldRows(it.item, &top, &bottom);
  top = std::max(top, h.clip.top);
  bottom = std::min(bottom, h.clip.bottom);
  if (top >= bottom) return;
  const auto b0 = static_cast<int32_t>((static_cast<uint64_t>(top - h.clip.top) * h.bandStep) >> 32);
  const auto b1 = static_cast<int32_t>((static_cast<uint64_t>(bottom - 1 - h.clip.top) * h.bandStep) >> 32);
  for (int32_t b = b0; b <= b1; ++b) h.bands[static_cast<size_t>(b)].push_back(it);
}

// From the first rectangle held on, items go into the bands of rows of the map: a band stays in
// the cache of one processor while every held line and rectangle reaching it is written into it, in
// the order drawn (the rectangles of a plan's fills cover the map several times over). The lines
// held before it go first.
[[gnu::noinline]] void StartBands(LineHold& h) {
  const int64_t rowBytes = std::max<int64_t>(std::abs(int64_t{h.view.rowBytes}), 1);
  // At most 65535 rows, so that a row's offset times the rows of a band stays below 2^32.
  h.bandRows = static_cast<int32_t>(std::clamp<int64_t>(kBandBytes / rowBytes, 8, 65535));
  const int32_t rows = h.clip.bottom - h.clip.top;
  h.nBands = rows > 0 ? (rows + h.bandRows - 1) / h.bandRows : 0;
  h.bandStep = ((uint64_t{1} << 32) + static_cast<uint64_t>(h.bandRows) - 1) / static_cast<uint64_t>(h.bandRows);
  if (h.bands.size() < static_cast<size_t>(h.nBands)) h.bands.resize(static_cast<size_t>(h.nBands));
  h.banded = true;
  for (const HeldLine& l : h.lines) AddToBands(h, BandItem{l});
  h.lines.clear();
}

// Writes the bands one after the other. While a band is written, the rows that the next band's
// rectangles cover are asked for, a few rectangles per item written, so that the map's memory
// arrives while the work goes on rather than at each rectangle's first write (rows nothing covers
// are not asked for).
void WriteBanded(LineHold& h) {
  const IRect clip = h.clip;
  const PixView& v = h.view;
  auto prefetchRect = [&v](const BandItem& next, const IRect& band) {
    if (next.item.penW != 0) return;
    const IRect a = SectIRect(IRect{next.item.ha, next.item.va, next.item.hb, next.item.vb}, band);
    if (a.Empty()) return;
    const ptrdiff_t first = 4 * static_cast<ptrdiff_t>(a.left - v.bounds.left);
    const ptrdiff_t last = 4 * static_cast<ptrdiff_t>(a.right - 1 - v.bounds.left);
    for (int32_t y = a.top; y < a.bottom; ++y) {
      const uint8_t* row = v.base + static_cast<ptrdiff_t>(y - v.bounds.top) * v.rowBytes;
      for (ptrdiff_t x = first & ~ptrdiff_t{63}; x <= last; x += 64) __builtin_prefetch(row + x, 1, 3);
    }
  };
  for (int32_t b = 0; b < h.nBands; ++b) {
    const int32_t top = clip.top + b * h.bandRows;
    const IRect band{top, clip.left, std::min(top + h.bandRows, clip.bottom), clip.right};
    const std::vector<BandItem>& list = h.bands[static_cast<size_t>(b)];
    const BandItem* it = list.data();
    const BandItem* end = it + list.size();
    const std::vector<BandItem>* nextList = b + 1 < h.nBands ? &h.bands[static_cast<size_t>(b) + 1] : nullptr;
    const BandItem* next = nextList != nullptr ? nextList->data() : end;
    const BandItem* nextEnd = nextList != nullptr ? next + nextList->size() : end;
    const IRect nextBand{band.bottom, clip.left, std::min(band.bottom + h.bandRows, clip.bottom), clip.right};
    const int64_t n = std::max<int64_t>(end - it, 1);
    const int64_t each = (nextEnd - next + n - 1) / n;
    for (; it != end; ++it) {
      for (int64_t k = 0; k < each && next != nextEnd; ++k, ++next) prefetchRect(*next, nextBand);
      WriteBandItemIn(v, band, *it, h.rects.data());
    }
  }
}

// Writes the held lines and rectangles in the order they were drawn.
void WriteHeld() {
  LineHold& h = gHold;
  if (h.banded) {
    WriteBanded(h);
    for (int32_t b = 0; b < h.nBands; ++b) h.bands[static_cast<size_t>(b)].clear();
    h.banded = false;
  } else {
    for (const HeldLine& l : h.lines) WriteHeldIn(h.view, h.clip, l);
  }
  h.lines.clear();
  h.rects.clear();
  h.count = 0;
}

// Writes what is held and starts holding lines drawn through the target.
[[gnu::noinline]] void StartHold(const PortTarget& t) {
  LineHold& h = gHold;
  WriteHeld();
  if (h.lines.capacity() < kHoldMax) h.lines.reserve(kHoldMax);
  h.generation = t.generation;
  h.view = t.view;
  h.clip = t.clip;
}

// A line of the port's pen in one 32-bit word for every pixel, held while a batch is open. Lines
// drawn through another target (another port, map or clip) write the held ones first: the target is
// made anew whenever any of them changes.
inline void HoldLine(const PortTarget& t, Point from, Point to, Point pen, uint32_t word) {
  LineHold& h = gHold;
  if (h.count == 0 || h.generation != t.generation || h.count >= kHoldMax) [[unlikely]] StartHold(t);
  ++h.count;
  const HeldLine l{from.h, from.v, to.h, to.v, pen.h, pen.v, word};
  if (h.banded) {
    AddToBands(h, BandItem{l});
  } else {
    h.lines.push_back(l);
  }
}

}  // namespace

bool HoldRectPixels(const PortTarget& t, const IRect& area, int16_t mode, const Pattern& pat, uint32_t fore,
                    uint32_t back) {
  LineHold& h = gHold;
  if (h.open <= 0 || t.view.depth != 32 || area.Empty()) return false;
  // The rectangle lies inside the clip, whose sides are 16-bit values.
  if (h.count == 0 || h.generation != t.generation || h.count >= kHoldMax) [[unlikely]] StartHold(t);
  if (!h.banded) [[unlikely]] StartBands(h);
  ++h.count;
  AddToBands(h, BandItem{HeldLine{static_cast<int16_t>(area.top), static_cast<int16_t>(area.left),
                                  static_cast<int16_t>(area.bottom), static_cast<int16_t>(area.right), 0, 0,
                                  static_cast<uint32_t>(h.rects.size())}});
  h.rects.push_back(HeldRect{pat, fore, back, mode});
  return true;
}

LineBatch::LineBatch() { ++gHold.open; }

LineBatch::~LineBatch() {
  if (--gHold.open <= 0) {
    gHold.open = 0;
    WriteHeld();
  }
}

void WriteHeldLines() {
  if (gHold.count != 0) WriteHeld();
}

void WriteHeldLinesOver(const void* base, int64_t bytes) {
  if (gHold.count == 0) return;
  const PixView& v = gHold.view;
  const auto* held = v.base;
  const int64_t heldBytes = int64_t{v.rowBytes} * (int64_t{v.bounds.bottom} - v.bounds.top);
  const auto* from = static_cast<const uint8_t*>(base);
  // Unrelated blocks compare through their addresses as integers.
  const auto at = reinterpret_cast<uintptr_t>(from), heldAt = reinterpret_cast<uintptr_t>(held);
  if (at < heldAt + static_cast<uint64_t>(heldBytes) && heldAt < at + static_cast<uint64_t>(std::max<int64_t>(bytes, 1))) {
    WriteHeld();
  }
}

int32_t HeldLineCount() { return static_cast<int32_t>(gHold.count); }
bool LineBatchOpen() { return gHold.open > 0; }

namespace {

// A one-pixel line that reaches into the clip, in any pattern, mode and depth.
[[gnu::noinline]] void ThinLine(const PixView& v, const IRect& clip, GrafPtr port, Point from, Point to, bool inside) {
  uint32_t fore = 0, back = 0;
  CachedPenPixels(v, port->rgbFgColor, port->rgbBkColor, &fore, &back);
  uint32_t value = 0;
  const bool uniform = (v.depth == 32 || v.depth == 8) && UniformValue(port->pnMode, port->pnPat, fore, back, &value);
  const LineWalk w(from.h, from.v, to.h, to.v);
  int64_t k0 = 0, k1 = w.major;
  if (!inside && !w.ClipTo(clip, &k0, &k1)) return;
  if (uniform) {
    // One value for every pixel, stored as FillSpans stores it (a 32-bit pixel as a whole word).
    uint8_t bytes[4];
    Store32BE(bytes, value);
    if (v.depth == 32) {
      StoreAlong<4>(w, v, k0, k1, bytes);
    } else {
      StoreAlong<1>(w, v, k0, k1, bytes + 3);
    }
    return;
  }
  FillAlong(w, v, k0, k1, port, fore, back);
}

}  // namespace

bool FastLine(GrafPtr port, Point from, Point to) {
  const PortTarget* target = RectTargetKeepingHeld(port);
  if (target == nullptr) return false;
  const PixView& v = target->view;
  const IRect& clip = target->clip;
  // Every pixel of the line gets one value: the line may be held while a batch is open.
  auto uniformWord = [&](uint32_t* word) {
    uint32_t value = 0;
    if (v.depth != 32 || !UniformPenPixel(v, port->pnMode, port->pnPat, port->rgbFgColor, port->rgbBkColor, &value)) {
      return false;
    }
    uint8_t bytes[4];
    Store32BE(bytes, value);
    std::memcpy(word, bytes, 4);
    return true;
  };
  uint32_t word = 0;
  uint32_t penBits;
  static_assert(sizeof penBits == sizeof port->pnSize);
  std::memcpy(&penBits, &port->pnSize, sizeof penBits);
  if (penBits != 0x00010001u) {  // not the one-pixel pen (v and h both 1)
    if (!clip.Empty() && port->pnSize.h > 0 && port->pnSize.v > 0) {
      if (gHold.open > 0 && uniformWord(&word)) {
        HoldLine(*target, from, to, Point{port->pnSize.v, port->pnSize.h}, word);
        return true;
      }
      WriteHeldLines();
      WidePenLine(v, clip, port, from, to);
    }
    return true;
  }
  // A one-pixel line lies in the box of its ends: most lines of a drawing lie wholly inside the clip
  // or wholly beside it, and those beside it (and every line of an empty clip) are done here.
  const int32_t left = std::min(from.h, to.h), right = std::max(from.h, to.h);
  const int32_t top = std::min(from.v, to.v), bottom = std::max(from.v, to.v);
  if (right < clip.left || left >= clip.right || bottom < clip.top || top >= clip.bottom) return true;
  const bool inside = left >= clip.left && right < clip.right && top >= clip.top && bottom < clip.bottom;
  if ((inside || gHold.open > 0) && uniformWord(&word)) {
    if (gHold.open > 0) {
      HoldLine(*target, from, to, Point{1, 1}, word);
    } else {
      StoreInside32(v, from.h, from.v, to.h, to.v, word);
    }
    return true;
  }
  // An indexed map of a byte a pixel: one index for every pixel, found in the colour table once.
  uint32_t index = 0;
  if (inside && v.depth == 8 && gHold.open == 0 &&
      UniformIndexedPenPixel(v, port->pnMode, port->pnPat, port->rgbFgColor, port->rgbBkColor, &index)) {
    const auto byte = static_cast<uint8_t>(index);
    StoreInside<1>(v, from.h, from.v, to.h, to.v, &byte);
    return true;
  }
  WriteHeldLines();
  ThinLine(v, clip, port, from, to, inside);
  return true;
}

namespace {

// The rectangle (corners inclusive) whose outline four one-pixel segments draw when they go round
// it: each starts where the one before ends, the last ends where the first starts, and they are
// level and upright in turn. Their pixels are then exactly the rectangle's two rows and two columns.
bool FrameOfSegments(const Point* s, IRect* frame) {
  auto same = [](Point a, Point b) { return a.h == b.h && a.v == b.v; };
  if (!same(s[1], s[2]) || !same(s[3], s[4]) || !same(s[5], s[6]) || !same(s[7], s[0])) return false;
  const Point c0 = s[0], c1 = s[2], c2 = s[4], c3 = s[6];
  const bool levelFirst = c0.v == c1.v && c1.h == c2.h && c2.v == c3.v && c3.h == c0.h;
  const bool uprightFirst = c0.h == c1.h && c1.v == c2.v && c2.h == c3.h && c3.v == c0.v;
  if (!levelFirst && !uprightFirst) return false;
  *frame = IRect{std::min(c0.v, c2.v), std::min(c0.h, c2.h), std::max(c0.v, c2.v), std::max(c0.h, c2.h)};
  return true;
}

}  // namespace

bool HoldLineSegments(GrafPtr port, const Point* ends, int32_t n) {
  if (gHold.open <= 0) return false;
  const PortTarget* target = RectTargetKeepingHeld(port);
  if (target == nullptr) return false;
  uint32_t penBits;
  std::memcpy(&penBits, &port->pnSize, sizeof penBits);
  uint32_t value = 0;
  if (penBits != 0x00010001u || target->view.depth != 32 ||
      !UniformPenPixel(target->view, port->pnMode, port->pnPat, port->rgbFgColor, port->rgbBkColor, &value)) {
    return false;
  }
  uint8_t bytes[4];
  Store32BE(bytes, value);
  uint32_t word = 0;
  std::memcpy(&word, bytes, 4);
  // As FastLine: a line beside the clip is done, any other held.
  const IRect& clip = target->clip;
  for (int32_t i = 0; i < n; ++i) {
    // Four lines going round a rectangle (a rectangular fill's contour) are held as its outline: the
    // same pixels, all of one word, held and written once rather than as four lines.
    IRect frame{};
    if (i + 4 <= n && FrameOfSegments(ends + 2 * i, &frame)) {
      i += 3;
      if (frame.right < clip.left || frame.left >= clip.right || frame.bottom < clip.top || frame.top >= clip.bottom) {
        continue;
      }
      HoldLine(*target, Point{static_cast<int16_t>(frame.top), static_cast<int16_t>(frame.left)},
               Point{static_cast<int16_t>(frame.bottom), static_cast<int16_t>(frame.right)}, Point{kFramePen, kFramePen},
               word);
      continue;
    }
    const Point from = ends[2 * i], to = ends[2 * i + 1];
    const int32_t left = std::min(from.h, to.h), right = std::max(from.h, to.h);
    const int32_t top = std::min(from.v, to.v), bottom = std::max(from.v, to.v);
    if (right < clip.left || left >= clip.right || bottom < clip.top || top >= clip.bottom) continue;
    HoldLine(*target, from, to, Point{1, 1}, word);
  }
  return true;
}

void LineSegments(const Point* ends, int32_t n) {
  GrafPtr port = tb::qd.thePort;
  if (port == nullptr || ends == nullptr || n <= 0) return;
  // Lines that nothing records (no replacement line procedure, no polygon, region or picture being
  // saved) and that the pen shows go to the batch together when they can.
  const bool plain = (port->grafProcs == nullptr || port->grafProcs->lineProc == nullptr ||
                      port->grafProcs->lineProc == tb::StdLine) &&
                     port->polySave == nullptr && port->rgnSave == nullptr && port->picSave == nullptr &&
                     port->pnVis >= 0;
  if (plain && HoldLineSegments(port, ends, n)) {
    port->pnLoc = ends[2 * n - 1];
    port->pnLocHFrac = 0;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    tb::MoveTo(ends[2 * i].h, ends[2 * i].v);
    tb::LineTo(ends[2 * i + 1].h, ends[2 * i + 1].v);
  }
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
