#include "scripthost/text_outline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/core_hooks.h"
#include "base/fail_code.h"
#include "base/glyph_outlines.h"
#include "base/memory_blocks.h"
#include "geom/geom_types.h"
#include "platform/win32/gdi_types.h"
#include "scripthost/text_3d.h"

namespace {

constexpr int32_t kMaxTextChars = 255;
// Face bits of a text style: bold and italic.
constexpr uint8_t kFaceBold = 1;
constexpr uint8_t kFaceItalic = 2;

// The glyph being outlined, in font units: its points and the 1-based number of each contour's last.
struct GlyphBuild {
  std::vector<Coord> points;
  std::vector<int32_t> ends;
  size_t contourStart = 0;
  Coord pen{};
  double scale = 1.0;       // outline units per font unit
  double toleranceFU = 1.0;  // the resolution in font units
  double shiftX = 0.0;       // advance of the characters before, in outline units
  bool failed = false;
};
GlyphBuild* gGlyph = nullptr;

void AddPoint(double x, double y) {
  gGlyph->points.push_back(Coord{gGlyph->shiftX + x * gGlyph->scale, y * gGlyph->scale});
  gGlyph->pen = Coord{x, y};
}

void CloseContour() {
  GlyphBuild& g = *gGlyph;
  if (g.points.size() <= g.contourStart) return;
  if (g.points.size() - g.contourStart < 3) {
    // A contour of fewer than three points encloses nothing.
    g.points.resize(g.contourStart);
    return;
  }
  const Coord first = g.points[g.contourStart];
  const Coord last = g.points.back();
  if (first.x != last.x || first.y != last.y) g.points.push_back(first);
  g.ends.push_back(static_cast<int32_t>(g.points.size()));
  g.contourStart = g.points.size();
}

void SinkMoveTo(int16_t x, int16_t y) {
  if (gGlyph == nullptr) return;
  CloseContour();
  AddPoint(x, y);
}

void SinkLineTo(int16_t x, int16_t y) {
  if (gGlyph != nullptr) AddPoint(x, y);
}

// A quadratic arc from the pen over the control point to (x, y): the chord count grows with the
// square root of the arc's bend over the tolerance, as the deviation of a chord falls with the square
// of its length.
void SinkQSpline(int16_t cx, int16_t cy, int16_t x, int16_t y) {
  if (gGlyph == nullptr) return;
  const Coord p0 = gGlyph->pen;
  const double bend = std::hypot(p0.x - 2.0 * cx + x, p0.y - 2.0 * cy + y) / 4.0;
  int32_t steps = static_cast<int32_t>(std::ceil(std::sqrt(bend / std::max(gGlyph->toleranceFU, 1e-9))));
  steps = std::clamp(steps, 1, kMaxArcSteps);
  for (int32_t i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps, u = 1.0 - t;
    AddPoint(u * u * p0.x + 2 * u * t * cx + t * t * x, u * u * p0.y + 2 * u * t * cy + t * t * y);
  }
  gGlyph->pen = Coord{static_cast<double>(x), static_cast<double>(y)};
}

void SinkClose() {
  if (gGlyph != nullptr) CloseContour();
}

void SinkDone() {}

// Outlines one character into g (its points in outline units); false when the outline cannot be read.
bool OutlineChar(uint8_t ch, GlyphBuild* g) {
  const CoreHooks saved = GetCoreHooks();
  CoreHooks mine = saved;
  mine.outlineMoveTo = SinkMoveTo;
  mine.outlineLineTo = SinkLineTo;
  mine.outlineQSpline = SinkQSpline;
  mine.outlineClose = SinkClose;
  mine.outlineDone = SinkDone;
  gGlyph = g;
  SetCoreHooks(mine);
  const int16_t r = TTGlyphOutline(ch);
  SetCoreHooks(saved);
  if (g->points.size() > g->contourStart) CloseContour();
  gGlyph = nullptr;
  // A blank character has no outline (its size 0): nothing to make. -1 is short memory or no
  // TrueType outline, -2 an outline that could not be read whole.
  return r != -1 && r != -2;
}

tb::Handle HandleOf(const void* data, size_t bytes) {
  tb::Handle h = NewHdl(static_cast<int32_t>(bytes));
  if (h != nullptr && bytes > 0) std::memcpy(*h, data, bytes);
  return h;
}

}  // namespace

int16_t OutlineText3D(const char* text, int16_t fontId, uint8_t face, double size, double resolution) {
  if (text == nullptr || !std::isfinite(size) || !(size > 0.0)) return kFail;
  int16_t remaining = 0;
  const int16_t style = static_cast<int16_t>(((face & kFaceBold) != 0 ? kTTStyleBold : 0) |
                                             ((face & kFaceItalic) != 0 ? kTTStyleItalic : 0));
  // The font's TrueType face (font number 0 is a font too, so the face's score decides).
  uint8_t charset = w32::ANSI_CHARSET;
  char faceName[256] = {};
  const auto logInfo = GetCoreHooks().getFontLogInfo;
  if (logInfo == nullptr || !logInfo(fontId, &charset, faceName)) {
    faceName[0] = 0;
    charset = w32::ANSI_CHARSET;
  }
  faceName[w32::LF_FACESIZE - 1] = 0;
  if (FindTTFace(faceName, charset, style, &remaining) <= 0) return kFail;
  int32_t emSize = 0;
  SelectTTFont(&emSize);
  if (emSize <= 0) {
    ReleaseTTFont();
    return kFail;
  }
  const size_t n = std::min<size_t>(std::strlen(text), kMaxTextChars);
  const double scale = size / emSize;
  std::vector<double> advance(n + 1, 0.0);
  for (size_t i = 0; i < n; ++i) {
    advance[i + 1] = advance[i] + TTCharWidth(static_cast<uint8_t>(text[i])) * scale;
  }
  SetText3DAnchor(advance[n], size);
  int16_t result = 0;
  for (size_t i = 0; i < n && result == 0; ++i) {
    GlyphBuild g;
    g.scale = scale;
    g.toleranceFU = resolution > 0.0 && std::isfinite(resolution) ? resolution / scale : 1.0;
    g.shiftX = advance[i];
    if (!OutlineChar(static_cast<uint8_t>(text[i]), &g)) {
      result = kFail;
      break;
    }
    if (g.ends.empty()) continue;
    tb::Handle points = HandleOf(g.points.data(), g.points.size() * sizeof(Coord));
    tb::Handle ends = HandleOf(g.ends.data(), g.ends.size() * sizeof(int32_t));
    if (points == nullptr || ends == nullptr) {
      result = kFail;
    } else {
      MakeGlyph3D(static_cast<int32_t>(g.ends.size()), points, ends);
    }
    if (points != nullptr) DisposeHdl(points);
    if (ends != nullptr) DisposeHdl(ends);
  }
  ReleaseTTFont();
  return result;
}
