// Text state, measuring and drawing.
#include "platform/toolbox/text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/toolbox/fonts.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_copy.h"
#include "platform/toolbox/quickdraw_blit.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_glyphs.h"

namespace tb {
namespace {

float gTextAngle = 0.0f;  // radians, counter-clockwise; set through the emulation's TextAngle

qdraw::StrikeSpec SpecOf(GrafPtr port) { return qdraw::StrikeSpec{port->txFont, port->txSize, port->txFace}; }

// Whole pixels each character gains or loses from the drawn styles.
int32_t StyleExtra(Style face) {
  // The extras add up: outline with shadow gives 3, condense with extend cancels to 0, and
  // condense alone gives -1, so callers must be ready for a negative result.
  int32_t extra = 0;
  if (face & outline) extra += 1;
  if (face & shadow) extra += 2;
  if (face & condense) extra -= 1;
  if (face & extend) extra += 1;
  return extra;
}

// The advance of one character in 1/64 pixel, styles, character extra and space extra included.
int64_t CharAdvance(GrafPtr port, const qdraw::StrikeSpec& spec, uint8_t ch) {
  const qdraw::GlyphImage* g = qdraw::GetGlyphImage(spec, ch);
  // A character without a glyph image starts from 0 but still receives the style and character
  // extras below.
  int64_t adv = g != nullptr ? g->advance : 0;
  adv += int64_t{StyleExtra(spec.face)} * 64;
  adv += int64_t{port->chExtra} >> 6;  // 4.12 to 26.6
  if (ch == ' ') adv += int64_t{port->spExtra} >> 10;  // 16.16 to 26.6
  // Condense or a negative extra can outweigh a narrow glyph. Holding the advance at 0 keeps the
  // pen from moving backwards, so positions along a run never decrease.
  return std::max<int64_t>(adv, 0);
}

// The sum stays in 1/64 pixel, so fractions carry from one character to the next and callers round
// once, at the end of the run.
int64_t RunAdvance(GrafPtr port, const uint8_t* bytes, int32_t n) {
  const qdraw::StrikeSpec spec = SpecOf(port);
  int64_t total = 0;
  for (int32_t i = 0; i < n; ++i) total += CharAdvance(port, spec, bytes[i]);
  return total;
}

int16_t RoundedWidth(int64_t adv) {
  // Adding half a pixel before the shift rounds to the nearest: 95/64 gives 127 >> 6 = 1, and
  // 96/64 gives 128 >> 6 = 2.
  const int64_t px = (adv + 32) >> 6;
  return static_cast<int16_t>(std::clamp<int64_t>(px, -32768, 32767));
}

// The common path of TextWidth, CharWidth and StringWidth. A measuring procedure installed in the
// port takes precedence over StdTxMeas; either way the scale passed in is 1:1, and whatever the
// procedure writes to the scale or the font info is discarded.
int16_t Measure(const void* text, int16_t count) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || text == nullptr || count <= 0) return 0;
  if (port->grafProcs != nullptr && port->grafProcs->txMeasProc != nullptr) {
    Point numer{1, 1}, denom{1, 1};
    FontInfo info{};
    return port->grafProcs->txMeasProc(count, text, &numer, &denom, &info);
  }
  Point numer{1, 1}, denom{1, 1};
  return StdTxMeas(count, text, &numer, &denom, nullptr);
}

// A one-byte-a-pixel mask over a box of local coordinates.
struct Mask {
  qdraw::IRect box;
  int32_t w = 0, h = 0;
  std::vector<uint8_t> px;
  // Takes local coordinates, not indexes into px, and checks no bounds: the caller must keep x and
  // y inside box.
  uint8_t& At(int32_t x, int32_t y) { return px[static_cast<size_t>((y - box.top) * w + (x - box.left))]; }
};

// Outline and shadow styles: the ring around the glyphs (and, for shadow, the ring moved down and
// right once more), without the glyphs themselves.
void ApplyOutline(Mask* m, bool withShadow) {
  // The ring is built in a second buffer because the tests below must see glyph pixels only.
  // Written in place, each new ring pixel would count as a glyph for its neighbours and the ring
  // would spread.
  std::vector<uint8_t> ring(m->px.size(), 0);
  for (int32_t y = 0; y < m->h; ++y) {
    for (int32_t x = 0; x < m->w; ++x) {
      if (m->px[static_cast<size_t>(y * m->w + x)]) continue;
      bool near = false;
      // The search looks back from the target pixel, so a longer reach thickens the right and
      // bottom sides. A lone glyph pixel at x = 10 marks 9 to 11 for outline and 9 to 12 for
      // shadow.
      const int32_t reach = withShadow ? 2 : 1;
      for (int32_t dy = -1; dy <= reach && !near; ++dy) {
        for (int32_t dx = -1; dx <= reach && !near; ++dx) {
          if (!withShadow && (dx > 1 || dy > 1)) continue;
          const int32_t sx = x - dx, sy = y - dy;
          // Neighbours outside the mask count as empty, so the mask must hold a margin of glyph
          // pixels beyond the area that is finally shown.
          if (sx >= 0 && sy >= 0 && sx < m->w && sy < m->h && m->px[static_cast<size_t>(sy * m->w + sx)]) near = true;
        }
      }
      ring[static_cast<size_t>(y * m->w + x)] = near ? 1 : 0;
    }
  }
  m->px.swap(ring);
}

// The mask turned by angle about the pen (penH, penV): a source pixel at (sx, sy) from the pen, sx
// along the baseline and sy down, lands at pen + (sx cos a + sy sin a, -sx sin a + sy cos a). Each
// target pixel takes the source pixel nearest to its inverse image, so the turned glyphs have no holes.
Mask RotateMask(const Mask& m, int32_t penH, int32_t penV, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  // Only the four corners of the box need turning, since the extremes of a turned rectangle lie at
  // its corners. With a quarter turn, a point 10 along the baseline lands 10 above the pen.
  const int32_t xs[2] = {m.box.left - penH, m.box.right - penH};
  const int32_t ys[2] = {m.box.top - penV, m.box.bottom - penV};
  for (int32_t sx : xs) {
    for (int32_t sy : ys) {
      const double x = sx * c + sy * s, y = -sx * s + sy * c;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  Mask r;
  // IRect takes its sides in the order top, left, bottom, right. The extra pixel on each side
  // leaves room for rounding at the edges.
  r.box = qdraw::IRect{penV + static_cast<int32_t>(std::floor(minY)) - 1, penH + static_cast<int32_t>(std::floor(minX)) - 1,
                       penV + static_cast<int32_t>(std::ceil(maxY)) + 1, penH + static_cast<int32_t>(std::ceil(maxX)) + 1};
  r.w = r.box.right - r.box.left;
  r.h = r.box.bottom - r.box.top;
  r.px.assign(static_cast<size_t>(r.w) * static_cast<size_t>(r.h), 0);
  for (int32_t y = r.box.top; y < r.box.bottom; ++y) {
    for (int32_t x = r.box.left; x < r.box.right; ++x) {
      // The inverse turn is applied to the pixel's centre, hence the 0.5, and the floor then names
      // the source pixel that contains the result. Working from corners would shift the turned
      // text by part of a pixel.
      const double dx = x + 0.5 - penH, dy = y + 0.5 - penV;
      const auto sx = static_cast<int32_t>(std::floor(dx * c - dy * s)) + penH;
      const auto sy = static_cast<int32_t>(std::floor(dx * s + dy * c)) + penV;
      if (sx < m.box.left || sx >= m.box.right || sy < m.box.top || sy >= m.box.bottom) continue;
      if (m.px[static_cast<size_t>((sy - m.box.top) * m.w + (sx - m.box.left))]) r.At(x, y) = 1;
    }
  }
  return r;
}

}  // namespace

void TextFont(int16_t font) {
  if (qd.thePort != nullptr) qd.thePort->txFont = font;
}

void TextFace(StyleParameter face) {
  // Only the low seven bits are kept, so a higher bit in the parameter never reaches the port's
  // face.
  if (qd.thePort != nullptr) qd.thePort->txFace = static_cast<Style>(face & 0x7F);
}

void TextMode(int16_t mode) {
  if (qd.thePort != nullptr) qd.thePort->txMode = mode;
}

void TextSize(int16_t size) {
  if (qd.thePort != nullptr) qd.thePort->txSize = size;
}

void SpaceExtra(Fixed extra) {
  if (qd.thePort != nullptr) qd.thePort->spExtra = extra;
}

// Half a pixel, 0x8000 in 16.16, is stored as 0x0800.
void CharExtra(Fixed extra) {
  // The port keeps the extra as 4.12 fixed point; values beyond its range are held at its ends.
  if (qd.thePort != nullptr) qd.thePort->chExtra = static_cast<int16_t>(std::clamp<int32_t>(extra >> 4, -32768, 32767));
}

int16_t StdTxMeas(int16_t byteCount, const void* textAddr, Point*, Point*, FontInfo* info) {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return 0;
  // The font info is filled before the text is checked, so a caller can get it even with no text
  // to measure.
  if (info != nullptr) GetFontInfo(info);
  if (textAddr == nullptr || byteCount <= 0) return 0;
  return RoundedWidth(RunAdvance(port, static_cast<const uint8_t*>(textAddr), byteCount));
}

int16_t TextWidth(const void* textBuf, int16_t firstByte, int16_t byteCount) {
  if (textBuf == nullptr || firstByte < 0) return 0;
  return Measure(static_cast<const uint8_t*>(textBuf) + firstByte, byteCount);
}

int16_t CharWidth(int16_t ch) {
  // Only the low byte of ch counts; the high byte is dropped.
  const auto byte = static_cast<uint8_t>(ch);
  return Measure(&byte, 1);
}

int16_t StringWidth(ConstStringPtr s) {
  if (s == nullptr) return 0;
  // The first byte of the string is its length and the characters follow it, so an empty string
  // passes a count of 0 and measures 0.
  return Measure(s + 1, s[0]);
}

void GetFontInfo(FontInfo* info) {
  GrafPtr port = qd.thePort;
  if (info == nullptr) return;
  if (port == nullptr) {
    *info = FontInfo{0, 0, 0, 0};
    return;
  }
  qdraw::StrikeInfo s;
  qdraw::GetStrikeInfo(SpecOf(port), &s);
  // Condense makes the style extra negative; the widest width is then left as it is rather than
  // reduced.
  const int32_t extra = std::max(0, StyleExtra(port->txFace));
  info->ascent = static_cast<int16_t>(s.ascent);
  info->descent = static_cast<int16_t>(s.descent + ((port->txFace & shadow) ? 1 : 0));
  info->widMax = static_cast<int16_t>(s.widMax + extra);
  info->leading = static_cast<int16_t>(s.leading);
}

// Fills count + 1 positions, so charLocs must have room for one more int16_t than there are
// characters. The port's measuring procedure is not consulted here.
void MeasureText(int16_t count, const void* textAddr, void* charLocs) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || textAddr == nullptr || charLocs == nullptr || count < 0) return;
  auto* locs = static_cast<int16_t*>(charLocs);
  const auto* bytes = static_cast<const uint8_t*>(textAddr);
  const qdraw::StrikeSpec spec = SpecOf(port);
  int64_t pos = 0;
  locs[0] = 0;
  for (int32_t i = 0; i < count; ++i) {
    pos += CharAdvance(port, spec, bytes[i]);
    // Each position is rounded from the exact running sum, so errors do not build up: three
    // advances of 40/64 give 1, 1 and 2, where rounding each advance first would end at 3.
    locs[i + 1] = RoundedWidth(pos);
  }
}

// The advances are in 1/64 pixel, not whole pixels, and include the port's current styles and
// extras. Without a port the table is filled with zeros.
void GetCharAdvances(int32_t advances[256]) {
  GrafPtr port = qd.thePort;
  if (advances == nullptr) return;
  const qdraw::StrikeSpec spec = port != nullptr ? SpecOf(port) : qdraw::StrikeSpec{};
  for (int32_t ch = 0; ch < 256; ++ch) {
    advances[ch] = port != nullptr ? static_cast<int32_t>(CharAdvance(port, spec, static_cast<uint8_t>(ch))) : 0;
  }
}

namespace {

// Text whose drawing only ever sets pixels where glyph bits are (srcOr, srcBic and transparent, no
// outline or shadow) into a port clipped to a rectangle: each cached glyph image goes straight into
// the map, which gives what the one-bit mask copied through CopyBits gives. False when it does not
// apply.
bool DrawTextStraight(GrafPtr port, const qdraw::StrikeSpec& spec, const uint8_t* bytes, int32_t count,
                      int64_t startX, int32_t baseline, int64_t total) {
  // Every false return comes before the first pixel is set, so StdText can still draw the whole
  // text through its mask without drawing anything twice.
  if (port->txFace & (outline | shadow)) return false;
  int32_t op = port->txMode & ~ditherCopy;
  // The pattern modes are brought onto the source modes of the same operation, patOr to srcOr and
  // patBic to srcBic, so one test covers both families.
  if (op >= patCopy && op <= notPatBic) op -= patCopy;
  if (op != srcOr && op != srcBic && op != transparent) return false;
  qdraw::PixView v;
  qdraw::IRect clip;
  if (!qdraw::RectTargetOfPort(port, &v, &clip)) return false;
  // An empty clip counts as handled: returning false would send StdText through the mask path for
  // nothing.
  if (clip.Empty()) return true;
  uint32_t fore = 0, back = 0;
  qdraw::CachedPenPixels(v, port->rgbFgColor, port->rgbBkColor, &fore, &back);
  // srcBic clears glyph pixels to the background colour; the other two modes paint them in the
  // foreground colour.
  const uint32_t value = op == srcBic ? back : fore;
  int64_t x = startX;
  for (int32_t i = 0; i < count; ++i) {
    if (const qdraw::GlyphImage* g = qdraw::GetGlyphImage(spec, bytes[i]); g != nullptr && !g->bits.empty()) {
      // Only the glyph's place is rounded to a whole pixel. x itself keeps its fraction, so the
      // spacing does not drift along the run.
      const auto gx = static_cast<int32_t>((x + 32) >> 6) + g->left;
      qdraw::SetImagePixels(v, clip, g->bits.data(), g->width, g->rows, gx, baseline - g->top, value);
    }
    x += CharAdvance(port, spec, bytes[i]);
  }
  if (port->txFace & underline) {
    // The line starts at the pixel holding the pen, ends at the rounded end of the run, and runs
    // unbroken under spaces.
    const auto x0 = static_cast<int32_t>(startX >> 6);
    const auto x1 = static_cast<int32_t>((startX + total + 32) >> 6);
    if (x1 > x0) {
      const std::vector<uint8_t> line(static_cast<size_t>(x1 - x0), 1);
      qdraw::SetImagePixels(v, clip, line.data(), x1 - x0, 1, x0, baseline + 1, value);
    }
  }
  return true;
}

}  // namespace

void StdText(int16_t byteCount, const void* textBuf, Point, Point) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || textBuf == nullptr || byteCount <= 0) return;
  const auto* bytes = static_cast<const uint8_t*>(textBuf);
  // Recording comes first because it needs the pen position from before the text, and the pen is
  // moved at the end of this method.
  if (port->picSave != nullptr && qdraw::IsRecordingPict(port)) qdraw::RecordPictText(port, port->pnLoc, bytes, byteCount);
  const qdraw::StrikeSpec spec = SpecOf(port);
  const bool fract = GetFractEnable();
  // With fractional widths on, the pen's 15-bit fraction is cut to 1/64 pixel: a stored half,
  // 0x4000, becomes 32. Otherwise text starts on a whole pixel.
  const int64_t startX = int64_t{port->pnLoc.h} * 64 + (fract ? (port->pnLocHFrac >> 9) : 0);
  const int32_t baseline = port->pnLoc.v;
  const int64_t total = RunAdvance(port, bytes, byteCount);

  const bool turned = gTextAngle != 0.0f;
  qdraw::DrawTarget t;
  // Turned text skips the direct path, which can only draw upright glyphs. The mask path runs when
  // the direct one declines and BeginDraw succeeds; in every case the pen still moves below, so
  // later text lands in the right place.
  if ((turned || !DrawTextStraight(port, spec, bytes, byteCount, startX, baseline, total)) && qdraw::BeginDraw(port, &t)) {
    qdraw::StrikeInfo si;
    qdraw::GetStrikeInfo(spec, &si);
    // The box the text can touch: its cells, and every glyph image with room for the styles.
    qdraw::IRect box{baseline - si.ascent, static_cast<int32_t>(startX >> 6), baseline + si.descent + 2,
                     static_cast<int32_t>((startX + total + 63) >> 6)};
    int64_t x = startX;
    for (int32_t i = 0; i < byteCount; ++i) {
      if (const qdraw::GlyphImage* g = qdraw::GetGlyphImage(spec, bytes[i]); g != nullptr && g->width > 0) {
        const auto gx = static_cast<int32_t>((x + 32) >> 6) + g->left;
        // Images may reach beyond their cells. One pixel to the left and top covers the ring, and
        // three to the right and bottom cover the shadow, which reaches two.
        box.left = std::min(box.left, gx - 1);
        box.right = std::max(box.right, gx + g->width + 3);
        box.top = std::min(box.top, baseline - g->top - 1);
        box.bottom = std::max(box.bottom, baseline - g->top + g->rows + 3);
      }
      x += CharAdvance(port, spec, bytes[i]);
    }
    // Only the part the clip lets through is made (turned text: all of it, the turn moves it).
    const qdraw::IRect cut = turned ? box : qdraw::SectIRect(box, qdraw::IRect{t.limit.top - 2, t.limit.left - 2,
                                                                               t.limit.bottom + 2, t.limit.right + 2});
    // The two pixels kept around the clip limit let ApplyOutline see glyph pixels just outside it;
    // without them, ring and shadow would be missing along the clip's edge.
    if (!cut.Empty()) {
      Mask m;
      m.box = cut;
      m.w = cut.right - cut.left;
      m.h = cut.bottom - cut.top;
      m.px.assign(static_cast<size_t>(m.w) * static_cast<size_t>(m.h), 0);
      // The second pass restarts at the same x and must advance exactly as the first did, or
      // glyphs would fall outside the box measured for them.
      x = startX;
      for (int32_t i = 0; i < byteCount; ++i) {
        if (const qdraw::GlyphImage* g = qdraw::GetGlyphImage(spec, bytes[i]); g != nullptr) {
          const auto gx = static_cast<int32_t>((x + 32) >> 6) + g->left;
          const int32_t gy = baseline - g->top;
          for (int32_t yy = 0; yy < g->rows; ++yy) {
            const int32_t py = gy + yy;
            // Rows and columns outside the cut are skipped, which also meets the bounds that At
            // requires.
            if (py < cut.top || py >= cut.bottom) continue;
            for (int32_t xx = 0; xx < g->width; ++xx) {
              const int32_t px = gx + xx;
              if (px < cut.left || px >= cut.right) continue;
              if (g->bits[static_cast<size_t>(yy * g->width + xx)]) m.At(px, py) = 1;
            }
          }
        }
        x += CharAdvance(port, spec, bytes[i]);
      }
      // The order matters: the outline replaces the mask by its ring, so the underline is added
      // afterwards to stay solid, and the turn comes last so that the line turns with the glyphs.
      if (port->txFace & (outline | shadow)) ApplyOutline(&m, (port->txFace & shadow) != 0);
      if (port->txFace & underline) {
        const int32_t uy = baseline + 1;
        if (uy >= cut.top && uy < cut.bottom) {
          const auto x0 = std::max(cut.left, static_cast<int32_t>(startX >> 6));
          const auto x1 = std::min(cut.right, static_cast<int32_t>((startX + total + 32) >> 6));
          for (int32_t px = x0; px < x1; ++px) m.At(px, uy) = 1;
        }
      }
      if (turned) m = RotateMask(m, port->pnLoc.h, baseline, gTextAngle);
      // Taken after the turn, which replaces the mask together with its box, width and height.
      const qdraw::IRect mcut = m.box;
      // Pack the mask into a one-bit map and copy it in the text mode.
      const int32_t rowBytes = (m.w + 31) / 32 * 4;
      std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * static_cast<size_t>(m.h), 0);
      for (int32_t yy = 0; yy < m.h; ++yy) {
        for (int32_t xx = 0; xx < m.w; ++xx) {
          if (m.px[static_cast<size_t>(yy * m.w + xx)]) {
            // The leftmost pixel of each byte is its highest bit, so x = 10 sets 0x20 in the
            // second byte.
            bits[static_cast<size_t>(yy * rowBytes + (xx >> 3))] |= static_cast<uint8_t>(0x80 >> (xx & 7));
          }
        }
      }
      // The view points into bits and does not own them, so the vector must live until the copy is
      // done.
      qdraw::PixView src{bits.data(), rowBytes, mcut, 1, false, nullptr};
      qdraw::CopyPixels(src, mcut, t.view, mcut, port->txMode, &t.clip, port->rgbFgColor, port->rgbBkColor);
    }
  }
  if (turned) {
    // The pen moves along the turned baseline.
    const double adv = static_cast<double>(total) / 64.0;
    const double h = port->pnLoc.h + adv * std::cos(gTextAngle);
    // Vertical coordinates grow downwards, so a counter-clockwise angle subtracts from v.
    const double v = port->pnLoc.v - adv * std::sin(gTextAngle);
    port->pnLoc.h = static_cast<int16_t>(std::clamp(std::lround(h), -32768L, 32767L));
    port->pnLoc.v = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    // The new position is already rounded to whole pixels, so an old fraction must not be carried
    // into the next text.
    port->pnLocHFrac = 0;
    return;
  }
  const int64_t endX = startX + total;
  port->pnLoc.h = static_cast<int16_t>(std::clamp<int64_t>(endX >> 6, -32768, 32767));
  // The part below a whole pixel goes back in the form read at the start: an end of 6420/64 gives
  // h = 100 and a remainder of 20, stored as 10240. The largest remainder, 63, gives 32256 and
  // still fits.
  port->pnLocHFrac = fract ? static_cast<int16_t>((endX & 63) << 9) : 0;
}

// An infinite or NaN angle becomes 0, as it would otherwise spoil the turned box and the pen
// position.
void SetTextDrawAngle(float angle) { gTextAngle = std::isfinite(angle) ? angle : 0.0f; }
float GetTextDrawAngle() { return gTextAngle; }

void DrawText(const void* textBuf, int16_t firstByte, int16_t byteCount) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || textBuf == nullptr || firstByte < 0 || byteCount <= 0) return;
  const void* start = static_cast<const uint8_t*>(textBuf) + firstByte;
  const Point one{1, 1};
  // A text procedure installed in the port replaces StdText entirely, so moving the pen and
  // recording are then left to it.
  if (port->grafProcs != nullptr && port->grafProcs->textProc != nullptr) {
    port->grafProcs->textProc(byteCount, start, one, one);
  } else {
    StdText(byteCount, start, one, one);
  }
}

void DrawChar(int16_t ch) {
  const auto byte = static_cast<uint8_t>(ch);
  DrawText(&byte, 0, 1);
}

void DrawString(ConstStringPtr s) {
  if (s == nullptr) return;
  DrawText(s + 1, 0, s[0]);
}

}  // namespace tb
