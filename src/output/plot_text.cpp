#include "output/plot_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/code_pages.h"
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
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/script_text.h"
#include "platform/toolbox/text.h"
#include "scripthost/text_3d.h"

namespace {

constexpr double kHalfPi = 1.57079632679489661923;
constexpr int16_t kNoOutlines = -1111;
constexpr double kMinStretchShare = 0.1;
constexpr double kFillMargin = 0.0001;
// Raster text: strokes lie 0.8 pen widths apart; sizes listed from 127 down; a pen far thinner than
// a pixel would ask for unbounded strokes per row, so a row gets at most this many.
constexpr double kRasterStep = 0.8;
constexpr int16_t kLargestRasterSize = 127;
constexpr int16_t kOnlyRasterSize = 12;
constexpr int32_t kMaxStrokesPerRow = 1000;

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
  double runSum = 0.0;  // the runs' widths at 48
  bool byRuns = false;  // drawn through the platform's script runs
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

// A text of a font of a script with double-byte characters parted into its single-byte characters
// and the bytes of its double-byte characters, each part in text order. A lead byte without its
// trail byte is a single-byte character.
struct TextByteParts {
  std::string singles, doubles;
  size_t count = 0;  // characters, a double-byte one counted once
};
TextByteParts SplitTextBytes(const char* text, size_t n, tb::ScriptCode script) {
  TextByteParts parts;
  for (size_t i = 0; i < n; ++parts.count) {
    const auto b = static_cast<uint8_t>(text[i]);
    const bool pair = i + 1 < n && tb::IsScriptLeadByte(script, b) &&
                      tb::IsScriptTrailByte(script, static_cast<uint8_t>(text[i + 1]));
    if (pair) {
      parts.doubles.append(text + i, 2);
      i += 2;
    } else {
      parts.singles.push_back(text[i]);
      i += 1;
    }
  }
  return parts;
}

// The vector substitute of a text with double-byte characters: the size that makes its double-byte
// characters as wide as their share of the text's width on screen, and the character width and
// spacing that stretch its single-byte characters over theirs (shares of the widths the two parts
// have on screen). A size that cannot be found (no width either side) stays the text's.
struct DoubleByteStretch {
  double size, charWidth, spacing;
};
DoubleByteStretch StretchDoubleByteText(const TextByteParts& parts, int16_t font, uint8_t face, double slant,
                                        double size, double width, int16_t subst, bool proportional,
                                        double widthFactor) {
  const double m = static_cast<double>(parts.singles.size());
  const double w1 = parts.singles.empty() ? 0.0 : MeasureTextWidth(font, face, slant, size, parts.singles.c_str());
  const double w2 = MeasureTextWidth(font, face, slant, size, parts.doubles.c_str());
  const double sum = w1 + w2;
  // Without widths on screen the parts share the text's width by their characters.
  const double singleShare = std::isfinite(sum) && sum > 0.0 && w1 >= 0.0 && w2 >= 0.0
                                 ? w1 / sum * width
                                 : width * m / static_cast<double>(parts.count);
  const double doubleShare = width - singleShare;
  const double vectDoubles = VectTextWidth(parts.doubles.c_str(), subst, proportional, size, size, 0.0);
  double s = vectDoubles > 0.0 ? size * doubleShare / vectDoubles : size;
  if (!std::isfinite(s) || !(s > 0.0)) s = size;
  if (parts.singles.empty()) return {s, size, 0.0};
  const double c0 = widthFactor * singleShare / m, s0 = (1.0 - widthFactor) * singleShare / m;
  const double w = std::max(VectTextWidth(parts.singles.c_str(), subst, proportional, s, c0, s0) + s0,
                            kMinStretchShare * s);
  const double k = w > 0.0 && std::isfinite(singleShare / w) ? singleShare / w : 1.0;
  return {s, k * c0, k * s0};
}

// The text drawn at size into a one-bit image whose baseline is at row ascent; false when the image
// cannot be made. The caller disposes *world.
bool RasterImage(int16_t font, uint8_t face, const char* text, int16_t len, int16_t size, tb::GWorldPtr* world,
                 int16_t* ascent, int16_t* textWidth) {
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  // Measure in a one-pixel image first, so the current port is never changed.
  const tb::Rect unit{0, 0, 1, 1};
  tb::GWorldPtr probe = nullptr;
  if (tb::NewGWorld(&probe, 1, &unit, nullptr, nullptr, 0) != tb::noErr || probe == nullptr) return false;
  tb::SetGWorld(probe, nullptr);
  tb::TextFont(font);
  tb::TextFace(face);
  tb::TextSize(size);
  tb::FontInfo fi{};
  tb::GetFontInfo(&fi);
  const int32_t w = tb::TextWidth(text, 0, len);
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(probe);
  const int32_t width = w + fi.descent, height = int32_t{fi.ascent} + fi.descent;
  if (w <= 0 || width <= 0 || width > 32767 || height <= 0 || height > 32767) return false;
  const tb::Rect bounds{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
  if (tb::NewGWorld(world, 1, &bounds, nullptr, nullptr, 0) != tb::noErr || *world == nullptr) return false;
  tb::SetGWorld(*world, nullptr);
  tb::EraseRect(&bounds);
  tb::TextFont(font);
  tb::TextFace(face);
  tb::TextSize(size);
  tb::TextMode(tb::srcCopy);
  tb::MoveTo(0, fi.ascent);
  tb::DrawText(text, 0, len);
  tb::SetGWorld(savedPort, savedDevice);
  *ascent = fi.ascent;
  *textWidth = static_cast<int16_t>(w);
  return true;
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

void PlotRasterText(int16_t font, uint8_t face, const char* text, double x, double y, double angle, double size,
                    double runWidth, double penWidth, bool smooth) {
  if (text == nullptr || DrawingStopped()) return;
  // Without a positive stroke spacing no stroke could advance: nothing is traced.
  const double step = kRasterStep * penWidth;
  if (!(step > 0.0) || !(size > 0.0) || !std::isfinite(size)) return;
  const size_t n = std::strlen(text);
  const auto len = static_cast<int16_t>(n > 255 ? 255 : n);
  if (len == 0) return;
  // The font's real sizes, largest first (12 when it has none): the largest whose pixel still
  // spans a stroke step, else the last.
  int16_t sizes[kLargestRasterSize];
  int16_t count = 0;
  for (int16_t s = kLargestRasterSize; s >= 1; --s) {
    if (tb::RealFont(font, s)) sizes[count++] = s;
  }
  if (count == 0) sizes[count++] = kOnlyRasterSize;
  int16_t chosen = sizes[count - 1];
  double pixel = 0.0;
  for (int16_t i = 0; i < count; ++i) {
    const int16_t cap = MeasureCapHeight(font, sizes[i]);
    pixel = size / (cap > 0 ? cap : 1);
    if (pixel / step >= 1.0 || i == count - 1) {
      chosen = sizes[i];
      break;
    }
  }
  tb::GWorldPtr world = nullptr;
  int16_t ascent = 0, textWidth = 0;
  if (!RasterImage(font, face, text, len, chosen, &world, &ascent, &textWidth)) return;
  const double stretch = runWidth / (textWidth * pixel);
  // Strokes per pixel row and their distance.
  const double r = pixel / step;
  int32_t strokes = 1;
  double gap = 0.0;
  if (r >= 1.2) {
    const double whole = std::trunc(r);
    strokes = whole == r ? static_cast<int32_t>(whole) : static_cast<int32_t>(whole) + 1;
    gap = whole == r ? step : (pixel - step) / whole;
  }
  strokes = std::min(strokes, kMaxStrokesPerRow);
  const double c = std::cos(angle), sn = std::sin(angle);
  auto plot = [&](double u1, double v, double u2) {
    PlotLine(x + u1 * stretch * c - v * sn, y + u1 * stretch * sn + v * c, x + u2 * stretch * c - v * sn,
             y + u2 * stretch * sn + v * c);
  };
  const tb::PixMap& pm = **tb::GetGWorldPixMap(world);
  const int rowBytes = pm.rowBytes & tb::kRowBytesMask;
  const auto* base = reinterpret_cast<const uint8_t*>(pm.baseAddr);
  const int height = pm.bounds.bottom - pm.bounds.top, width = pm.bounds.right - pm.bounds.left;
  // Pixels outside the image are white.
  auto black = [&](int row, int col) {
    if (row < 0 || row >= height || col < 0 || col >= width) return false;
    return (base[row * rowBytes + (col >> 3)] & (0x80 >> (col & 7))) != 0;
  };
  auto white = [&](int row, int col) { return !black(row, col); };
  auto anyWhite = [&](int row, int from, int to) {
    for (int col = from; col <= to; ++col) {
      if (white(row, col)) return true;
    }
    return false;
  };
  // Corner marks of the run a..b-1 of row r towards the row at d (-1 above, +1 below): the outline
  // goes on diagonally from the run's start or end.
  auto startMark = [&](int r, int a, int b, int d) {
    const int n = r + d, far = r + 2 * d, back = r - d;
    return black(n, a - 1) &&
           (white(n, a) ||
            (white(n, a - 2) && (anyWhite(n, a, b) || black(n, b + 1) || white(far, a) || black(far, a - 1))) ||
            (white(back, a) && black(back, a + 1)));
  };
  auto endMark = [&](int r, int a, int b, int d) {
    const int n = r + d, far = r + 2 * d, back = r - d;
    return black(n, b) &&
           (white(n, b - 1) ||
            (white(n, b + 1) && (anyWhite(n, a - 1, b) || black(n, a - 2) || white(far, b - 1) || black(far, b))) ||
            (white(back, b - 1) && black(back, b - 2)));
  };
  // How far stroke j (1 the top of k) reaches past the run under the two marks.
  auto shift = [&](bool upper, bool lower, int32_t j, int32_t k) {
    const double up = (k - j) * step, down = (j - 1) * step;
    if (upper && lower) return std::max(up, down);
    return upper ? up : (lower ? down : 0.0);
  };
  for (int row = 0; row < height && !DrawingStopped(); ++row) {
    const double top = (ascent - row) * pixel;
    for (int a = 0; a < width && !DrawingStopped();) {
      if (!black(row, a)) {
        ++a;
        continue;
      }
      int b = a;
      while (b < width && black(row, b)) ++b;
      bool us = false, ls = false, ue = false, le = false;
      if (smooth) {
        us = startMark(row, a, b, -1);
        ls = startMark(row, a, b, 1);
        ue = endMark(row, a, b, -1);
        le = endMark(row, a, b, 1);
      }
      for (int32_t j = 1; j <= strokes && !DrawingStopped(); ++j) {
        plot(a * pixel - shift(us, ls, j, strokes), top - (j - 1) * gap, b * pixel - step + shift(ue, le, j, strokes));
      }
      a = b;
    }
  }
  tb::DisposeGWorld(world);
}

void CPlotOLText(const char* run, int16_t font) {
  if (run == nullptr) return;
  // A run of the platform's script runs takes the share of the text's width that its width at 48
  // has of the runs' sum (none when the runs have no width); a text plotted whole takes all of it,
  // also when its width at 48 in its one font differs from the runs' sum.
  double runWidth = gText.width;
  if (gText.byRuns) {
    runWidth = gText.runSum > 0.0 ? TextWidthAt48(run, std::strlen(run), font) / gText.runSum * gText.width : 0.0;
  }
  if (gText.outlines) {
    const bool fillsPolygons = gText.host || PltOptions(5);
    if (PlotOutlineText(run, font, gText.face, GetFontKind(font), gText.x, gText.y, gText.emSize, gText.angle,
                        gText.hatchPenWidth, gText.tolerance, runWidth, gText.fill, fillsPolygons) != 0) {
      WriteDebugMsg("Error in CPlotOLText");
    }
  } else {
    // A font without outlines: its pixels are traced at the run's width.
    PlotRasterText(font, gText.face, run, gText.x, gText.y, gText.angle, gText.size, runWidth, gText.hatchPenWidth,
                   gText.smooth);
  }
  gText.x += runWidth * std::cos(gText.angle);
  gText.y += runWidth * std::sin(gText.angle);
}

namespace {

// The runs of the platform's script drawing: first summed (a run in a font without outlines makes
// the whole text traced), then plotted each in its font.
void SumRunWidthProc(const char* run, int16_t length, int16_t runFont, tb::ScriptCode) {
  if (run == nullptr || length <= 0) return;
  gText.runSum += TextWidthAt48(run, static_cast<size_t>(length), runFont);
  if (!PTHasOutlines(runFont)) gText.outlines = false;
}

void PlotOLTextProc(const char* run, int16_t length, int16_t runFont, tb::ScriptCode) {
  if (run == nullptr || length <= 0) return;
  CPlotOLText(std::string(run, static_cast<size_t>(length)).c_str(), runFont);
}

}  // namespace

bool PlotOutlineString(const char* text, int16_t style, double x, double y, int16_t font, uint8_t face, double size,
                       double angle, double width, double hatchPenWidth, double tolerance, bool fill, bool smooth) {
  (void)style;
  if (text == nullptr) return true;
  const size_t n = std::strlen(text);
  const double w48 = TextWidthAt48(text, n, font);
  const int16_t script = FontToScript(font);
  const bool byRuns = n > 0 && n <= 32767 && DrawsByScriptRuns(script, font);
  if (byRuns) {
    gText.runSum = 0.0;
    gText.outlines = true;
    DrawByScriptRuns(script, font, text, n, SumRunWidthProc);
  } else {
    gText.runSum = w48;
    gText.outlines = PTHasOutlines(font);
  }
  if (gText.host && !gText.outlines) return false;
  if (w48 != gText.runSum) {
    char line[96];
    std::snprintf(line, sizeof line, "\tallTextWidth: %d sumTextWidth: %d", static_cast<int>(w48),
                  static_cast<int>(gText.runSum));
    WriteDebugMsg(line);
  }
  // Plotted run by run only when every run has outlines; else the text is traced whole.
  gText.byRuns = byRuns && gText.outlines;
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
  if (gText.byRuns) {
    DrawByScriptRuns(script, font, text, n, PlotOLTextProc);
  } else {
    CPlotOLText(text, font);
  }
  gText.byRuns = false;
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
  // A Japanese or Korean font's double-byte characters count once.
  const int16_t script = FontToScript(font);
  TextByteParts parts;
  if (script == tb::smJapanese || script == tb::smKorean) parts = SplitTextBytes(text, n, script);
  const double count = static_cast<double>(parts.doubles.empty() ? n : parts.count);
  int16_t kind = 0, subst = 0;
  double threshold = 0.0, widthFactor = 1.0;
  bool smooth = false;
  GetFontSubst(font, &kind, &subst, &threshold, &smooth, &widthFactor);
  if (kind == kSubstPlotterFont) {
    PlotDeviceText(text, x, y, size, width / count, angle, kHalfPi);
    return;
  }
  if (kind == kSubstVectorFont && HasVectGlyphs(subst) && !parts.doubles.empty()) {
    const DoubleByteStretch d =
        StretchDoubleByteText(parts, font, face, slant, size, width, subst, proportional, widthFactor);
    VectDrawText(text, subst, proportional, &x, &y, d.size, d.charWidth, d.spacing, angle, kHalfPi);
    return;
  }
  if (kind == kSubstVectorFont && HasVectGlyphs(subst)) {
    // The vector substitute stretched to the text's width on screen: the glyphs take the width
    // factor's share of each character's cell, the rest is spacing.
    const double c0 = widthFactor * width / count;
    const double s0 = (1.0 - widthFactor) * width / count;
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
