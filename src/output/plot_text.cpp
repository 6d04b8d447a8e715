#include "output/plot_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/draw_modes.h"
#include "base/quoting.h"
#include "base/text_measure.h"
#include "database/record_store.h"
#include "output/font_registry.h"
#include "output/outline_text.h"
#include "output/plot_output.h"
#include "output/plot_run.h"
#include "output/vector_fonts.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/memory.h"
#include "scripthost/text_3d.h"

namespace {

constexpr double kHalfPi = 1.57079632679489661923;
constexpr int16_t kNoOutlines = -1111;
constexpr double kMinStretchShare = 0.1;
constexpr double kFillMargin = 0.0001;

int16_t PTDefaultDot(double x, double y, double r) { return PlotterCircle(x, y, r); }

const TextStrokeOut kPlotterStrokes{PlotterLine, PTDefaultDot, PlotterPolygon, PlotterTextAttr, PlotterLabel};
TextStrokeOut gStrokes = kPlotterStrokes;

// The state of the text being plotted.
struct PlotTextState {
  double x = 0.0, y = 0.0;  // pen position
  int16_t font = 0;
  uint8_t face = 0;
  double size = 0.0;    // cap height
  double emSize = 0.0;  // the em height that gives that cap height
  double width = 0.0;   // the whole text's width in its system font
  double angle = 0.0;
  double hatchPenWidth = 0.0;
  double tolerance = 0.0;
  bool fill = false;
  bool smooth = false;
  bool outlines = false;
  bool host = false;
};
PlotTextState gText;

bool PTHasOutlines(int16_t font) {
  const int16_t kind = GetFontKind(font);
  return kind == 'T' || kind == 'P';
}

// The em height of a font whose capitals are size high.
double PTEmSize(int16_t font, double size) {
  const int16_t cap = GetCapHeight(font);
  return cap > 0 ? size * 48.0 / cap : size / 0.7;
}

}  // namespace

void SetTextStrokeOut(const TextStrokeOut& out) {
  gStrokes.line = out.line != nullptr ? out.line : kPlotterStrokes.line;
  gStrokes.dot = out.dot != nullptr ? out.dot : kPlotterStrokes.dot;
  gStrokes.polygon = out.polygon != nullptr ? out.polygon : kPlotterStrokes.polygon;
  gStrokes.textAttr = out.textAttr != nullptr ? out.textAttr : kPlotterStrokes.textAttr;
  gStrokes.label = out.label != nullptr ? out.label : kPlotterStrokes.label;
}

void ResetTextStrokeOut() { gStrokes = kPlotterStrokes; }

bool TextHostMode() { return gText.host; }

void PlotLine(double x1, double y1, double x2, double y2) {
  if (DrawingStopped()) return;
  if (gStrokes.line(x1, y1, x2, y2) != 0) gOpAborted() = 1;
}

void PlotDot(double x, double y, double radius) {
  if (DrawingStopped()) return;
  if (gStrokes.dot(x, y, radius) != 0) gOpAborted() = 1;
}

void PlotPolygon(int32_t contourCount, tb::Handle points, tb::Handle ends) {
  if (!DrawingStopped() && points != nullptr && ends != nullptr) {
    if (gText.host) {
      MakeGlyph3D(contourCount, points, ends);
    } else if (gStrokes.polygon(contourCount, points, ends, 100) != 0) {
      gOpAborted() = 1;
    }
  }
  if (points != nullptr) tb::DisposeHandle(points);
  if (ends != nullptr) tb::DisposeHandle(ends);
}

void PlotDeviceText(const char* text, double x, double y, double size, double charWidth, double angle, double slant) {
  if (text == nullptr || DrawingStopped()) return;
  char folded[256];
  std::strncpy(folded, text, sizeof folded - 1);
  folded[sizeof folded - 1] = 0;
  FoldAccents(folded);
  if (gStrokes.textAttr(angle, kHalfPi - slant, size, charWidth) != 0 || gStrokes.label(folded, x, y) != 0) {
    gOpAborted() = 1;
  }
}

void CPlotOLText(const char* run, int16_t font) {
  if (run == nullptr) return;
  // One run makes the whole text here (no script-aware runs on this platform).
  const double runWidth = gText.width;
  if (gText.outlines) {
    const bool fillsPolygons = gText.host || PltOptions(5);
    if (PlotOutlineText(run, font, gText.face, GetFontKind(font), gText.x, gText.y, gText.emSize, gText.angle,
                        gText.hatchPenWidth, gText.tolerance, runWidth, gText.fill, fillsPolygons) != 0) {
      WriteDebugMsg("Error in CPlotOLText");
    }
  } else if (const size_t n = std::strlen(run); n > 0) {
    // A font without outlines: its text goes to the plotter's font at the same width.
    PlotDeviceText(run, gText.x, gText.y, gText.size, runWidth / static_cast<double>(n), gText.angle, kHalfPi);
  }
  gText.x += runWidth * std::cos(gText.angle);
  gText.y += runWidth * std::sin(gText.angle);
}

bool PlotOutlineString(const char* text, int16_t style, double x, double y, int16_t font, uint8_t face, double size,
                       double angle, double width, double hatchPenWidth, double tolerance, bool fill, bool smooth) {
  (void)style;
  if (text == nullptr) return true;
  const bool outlines = PTHasOutlines(font);
  if (gText.host && !outlines) return false;
  gText.x = x;
  gText.y = y;
  gText.font = font;
  gText.face = face;
  gText.size = size;
  gText.emSize = PTEmSize(font, size);
  gText.width = width;
  gText.angle = angle;
  gText.hatchPenWidth = hatchPenWidth;
  gText.tolerance = tolerance;
  gText.fill = fill;
  gText.smooth = smooth;
  gText.outlines = outlines;
  CPlotOLText(text, font);
  return true;
}

void PlotText(const char* text, int16_t style, double x, double y, int16_t font, uint8_t face, bool proportional,
              double size, double charWidth, double spacing, double angle, double slant, double hatchFactor,
              double penWidth) {
  if (text == nullptr || text[0] == 0 || !std::isfinite(size) || !(size > 0.0)) return;
  const size_t n = std::strlen(text);
  if (font < 0) {
    // The plotter's own font, or a vector font drawn with the given values. Without a character
    // width the text takes its width on screen.
    if (!(charWidth > 0.0)) charWidth = MeasureTextWidth(font, face, slant, size, text) / static_cast<double>(n);
    if (font == kPlotterFontId) {
      PlotDeviceText(text, x, y, size, charWidth, angle, slant);
    } else {
      VectDrawText(text, font, proportional, &x, &y, size, charWidth, spacing, angle, slant);
    }
    return;
  }
  const double width = MeasureTextWidth(font, face, slant, size, text);
  int16_t kind = 0, subst = 0;
  double threshold = 0.0, widthFactor = 1.0;
  bool smooth = false;
  GetFontSubst(font, &kind, &subst, &threshold, &smooth, &widthFactor);
  if (kind == kSubstPlotterFont) {
    PlotDeviceText(text, x, y, size, width / static_cast<double>(n), angle, kHalfPi);
    return;
  }
  if (kind == kSubstVectorFont && HasVectGlyphs(subst)) {
    // The vector substitute stretched to the text's width on screen: the glyphs take the width
    // factor's share of each character's cell, the rest is spacing.
    const double c0 = widthFactor * width / static_cast<double>(n);
    const double s0 = (1.0 - widthFactor) * width / static_cast<double>(n);
    const double w = std::max(VectTextWidth(text, subst, proportional, size, c0, s0) + s0, kMinStretchShare * size);
    const double k = width / w;
    VectDrawText(text, subst, proportional, &x, &y, size, k * c0, k * s0, angle, kHalfPi);
    return;
  }
  // Kind 3, and kind 2 with a substitute that has no glyphs: outline text.
  gText.host = false;
  // A pen of no width (a hairline) fills any text; its hatching draws nothing.
  const bool fill = !(penWidth > 0.0) || size / penWidth > threshold + kFillMargin;
  PlotOutlineString(text, style, x, y, font, face, size, angle, width, penWidth * hatchFactor, penWidth, fill, smooth);
}

int16_t TextToOutlinePolygons(const char* text, int16_t font, uint8_t face, double size, double tolerance) {
  if (text == nullptr || !std::isfinite(size) || !(size > 0.0)) return kNoOutlines;
  const double width = MeasureTextWidth(font, face, kHalfPi, size, text);
  SetText3DAnchor(width, size);
  gText.host = true;
  const uint8_t plain = static_cast<uint8_t>(face & ~(kOLFaceUnderline | kOLFaceOutline | 0x10));
  const bool drawn = PlotOutlineString(text, 0, 0.0, 0.0, font, plain, size, 0.0, width, 1.0, tolerance, true, false);
  gText.host = false;
  return drawn ? 0 : kNoOutlines;
}
