#include "scripthost/text_3d.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/core_hooks.h"
#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "base/text_measure.h"
#include "base/text_styles.h"
#include "geom/geom_types.h"
#include "platform/emulation/ui_settings.h"
#include "script/host_env.h"
#include "scripthost/body_builder.h"
#include "scripthost/fprism_body.h"
#include "scripthost/host_attrs.h"
#include "scripthost/polygon_check.h"
#include "scripthost/prism_body.h"
#include "scripthost/text_outline.h"

namespace {

constexpr int16_t kFail = -1111;
constexpr double kPi = 3.14159265358979323846;
constexpr double kUnitToModel = 0.001;
constexpr double kBevelAngle = 45.0;
constexpr double kSmoothDot = 0.866;
constexpr double kFlatBevel = 0.00001;
constexpr int32_t kTextMax = 255;
constexpr int32_t kFontNameSize = 256;
constexpr double kDefaultSize = 5.0;
constexpr int16_t kDeviceList = 10011;

OutlineText3DProc gOutliner = OutlineText3D;

// The text being built; valid while the outliner runs.
struct TextContext {
  bool active;
  int16_t cmdMode;
  int16_t pen;
  int16_t material;
  uint8_t anchor;
  double thickness;
  double bevel;
  double bevelAngle;
  const Transf* tr;
  BodyBuildState* st;
  double offsetX, offsetY;
  int32_t result;
  int32_t arcParts;
};
TextContext gText{};

int16_t FontIdOf(const char* name) {
  int16_t id = 0;
  const auto find = GetCoreHooks().findFontByName;
  if (name == nullptr || find == nullptr || !find(true, name, &id)) return 0;
  return id;
}

// The text with its escapes resolved, at most 255 characters.
void Unescaped(const char* text, int16_t fontId, char out[kTextMax + 1]) {
  char copy[kTextMax + 1] = {};
  std::strncpy(copy, text, kTextMax);
  UnescapeQZLStr(copy, out, 1, fontId);
  out[kTextMax] = 0;
}

}  // namespace

void SetTextOutliner(OutlineText3DProc outliner) { gOutliner = outliner != nullptr ? outliner : OutlineText3D; }

int16_t GetTextStyleOrDefault(int16_t useCurrent, int16_t* fontId, uint8_t* face, uint8_t* anchor, int16_t* word,
                              double* slant, double* size) {
  if (useCurrent != 0) {
    const int16_t r = GetCurStyle(fontId, nullptr, face, anchor, word, slant, size);
    return r == 0 ? 1 : r;
  }
  char name[kFontNameSize] = {};
  emu::GetDefaultWindowsFont(name, kFontNameSize);
  name[kFontNameSize - 1] = 0;
  *fontId = FontIdOf(name);
  *face = 0;
  *anchor = 1;
  *word = 0;
  *slant = kPi / 2.0;
  *size = kDefaultSize;
  return 0;
}

int32_t TextArcParts(int16_t segments) {
  if (segments < 6) return 1;
  if (segments > 72) return 31;
  return (30 * segments - 180) / 66 + 1;
}

void SetText3DAnchor(double w, double h) {
  if (!gText.active) return;
  gText.offsetX = gText.offsetY = 0.0;
  switch (gText.anchor) {
    case 1: gText.offsetY = -h; break;
    case 2: gText.offsetX = -w / 2; gText.offsetY = -h; break;
    case 3: gText.offsetX = -w; gText.offsetY = -h; break;
    case 4: gText.offsetY = -h / 2; break;
    case 5: gText.offsetX = -w / 2; gText.offsetY = -h / 2; break;
    case 6: gText.offsetX = -w; gText.offsetY = -h / 2; break;
    case 8: gText.offsetX = -w / 2; break;
    case 9: gText.offsetX = -w; break;
    default: break;
  }
}

void GetText3DAnchor(double* offsetX, double* offsetY) {
  *offsetX = gText.offsetX;
  *offsetY = gText.offsetY;
}

void MakeGlyph3D(int32_t k, tb::Handle points, tb::Handle ends) {
  if (!gText.active) return;
  // The lists come from the font module: their counts are checked against the handles.
  if (k <= 0 || points == nullptr || *points == nullptr || ends == nullptr || *ends == nullptr ||
      GetHdlSize(ends) < static_cast<int32_t>(k * sizeof(int32_t))) {
    gText.result = kFail;
    return;
  }
  const int32_t pointCount = GetHdlSize(points) / static_cast<int32_t>(sizeof(Coord));
  std::vector<int32_t> last(static_cast<size_t>(k) + 1, 0);
  std::memcpy(last.data() + 1, *ends, static_cast<size_t>(k) * sizeof(int32_t));
  for (int32_t c = 1; c <= k; ++c) {
    // Each contour has at least its point and the repeat of it, and the ends rise.
    if (last[static_cast<size_t>(c)] < last[static_cast<size_t>(c - 1)] + 2 || last[static_cast<size_t>(c)] > pointCount) {
      gText.result = kFail;
      return;
    }
  }
  int32_t n = last[static_cast<size_t>(k)];
  std::vector<double> x, y;
  std::vector<int16_t> flags;
  try {
    x.assign(static_cast<size_t>(n) + 1, 0.0);
    y.assign(static_cast<size_t>(n) + 1, 0.0);
    flags.assign(static_cast<size_t>(n) + 1, 0);
  } catch (const std::bad_alloc&) {
    gText.result = kFail;
    return;
  }
  std::vector<Coord> pts(static_cast<size_t>(pointCount));
  std::memcpy(pts.data(), *points, static_cast<size_t>(pointCount) * sizeof(Coord));
  for (int32_t c = 1; c <= k; ++c) {
    const int32_t s = last[static_cast<size_t>(c - 1)] + 1, e = last[static_cast<size_t>(c)];
    // The contour reversed (1-based in the arrays, so that index j of a contour is point j).
    for (int32_t j = s; j <= e; ++j) {
      const Coord& p = pts[static_cast<size_t>(e + s - j - 1)];
      x[static_cast<size_t>(j)] = (p.x + gText.offsetX) * kUnitToModel;
      y[static_cast<size_t>(j)] = (p.y + gText.offsetY) * kUnitToModel;
    }
    auto dir = [&](int32_t from, int32_t to) {
      Coord d{x[static_cast<size_t>(to)] - x[static_cast<size_t>(from)], y[static_cast<size_t>(to)] - y[static_cast<size_t>(from)]};
      const double len = std::hypot(d.x, d.y);
      if (len > 1e-10) d = Coord{d.x / len, d.y / len};
      return d;
    };
    // A point is smooth when the contour turns there by less than 30 degrees.
    Coord in = dir(e - 1, s);
    for (int32_t j = s; j < e; ++j) {
      const Coord out = dir(j, j + 1);
      flags[static_cast<size_t>(j)] = in.x * out.x + in.y * out.y > kSmoothDot ? 1 : 0;
      in = out;
    }
    flags[static_cast<size_t>(e)] = -1;
  }
  // The arrays are handed on from their first entry, point 1.
  double* px = x.data() + 1;
  double* py = y.data() + 1;
  int16_t* pf = flags.data() + 1;
  uint8_t reversed = 0;
  int16_t problem = 0;
  const int16_t check = CheckPolygon(&n, px, py, nullptr, nullptr, nullptr, pf, nullptr, nullptr, 3, 0, 0, 1, 1,
                                     &reversed, &problem);
  if (check != 0) {
    gText.result = problem != 0 ? problem : check;
    return;
  }
  // The previous letter's body is closed first: every glyph becomes a body of its own (the bevelled
  // generator does not flush on its own).
  BodyBuildState* st = gText.st;
  st->forceFlush = 1;
  if (FlushBody3D(st, 0) < 0) {
    gText.result = kFail;
    return;
  }
  st->forceFlush = 1;
  int16_t r = 0;
  if (std::fabs(gText.bevel) < kFlatBevel) {
    r = MakePrism(kPrismExtrude, gText.cmdMode, gText.pen, gText.material, gText.material, gText.material, 0, 0, 0, 0,
                  n, px, py, nullptr, pf, nullptr, nullptr, 63, gText.thickness, 0.0, 0.0, gText.thickness, 0.0,
                  gText.tr, st);
  } else {
    r = MakeFPrism(gText.cmdMode, gText.pen, gText.material, gText.material, gText.material, gText.material, n, px, py,
                   pf, gText.thickness, gText.bevelAngle, gText.bevel, static_cast<int16_t>(gText.arcParts), gText.tr,
                   st);
  }
  st->forceFlush = 1;
  if (r != 0) gText.result = r;
}

int16_t BuildText3D(int16_t cmdMode, int16_t pen, int16_t material, int16_t fontId, uint8_t face, uint8_t anchor,
                    const char* text, double size, double thickness, double bevel, int16_t segments, const Transf* tr,
                    BodyBuildState* st) {
  if (text == nullptr || st == nullptr) return kFail;
  const int32_t m = TextArcParts(segments);
  char buffer[kTextMax + 1] = {};
  std::strncpy(buffer, text, kTextMax);
  gText = TextContext{true,      cmdMode, pen, material, anchor, thickness, bevel, kBevelAngle, tr, st, 0.0, 0.0, 0,
                      m};
  int16_t r = gOutliner != nullptr ? gOutliner(buffer, fontId, face, size, size / (m * m)) : kFail;
  const int32_t result = gText.result;
  gText.active = false;
  if (r < 0) return kFail;
  return static_cast<int16_t>(result);
}

int16_t HostMakeText3D(int16_t mode, int16_t pen, int16_t material, int16_t style, const char* text, double n1,
                       double n2, int16_t segments, const Transf* tr, BodyBuildState* st) {
  int16_t fontId = 0, word = 0;
  uint8_t face = 0, anchor = 1;
  double slant = 0.0, size = 0.0;
  if (GetTextStyleOrDefault(style, &fontId, &face, &anchor, &word, &slant, &size) < 0) return 0;
  if (text == nullptr || st == nullptr) return kFail;
  char resolved[kTextMax + 1] = {};
  Unescaped(text, fontId, resolved);
  st->newBodyReq = 1;
  st->nextSolid = 1;
  if (FlushBody3D(st, 0) < 0) return kFail;
  const int16_t r = BuildText3D(mode, pen, material, fontId, face, anchor, resolved, size, n1, n2, segments, tr, st);
  st->hasSolid = 1;
  return r;
}

double HostMeasureText(int16_t, const char* text) {
  if (text == nullptr) return 0.0;
  int16_t font = 0, extra = 0;
  uint8_t face = 0, anchor = 0;
  double slant = 0.0, size = 0.0;
  if (GetCurStyle(&font, nullptr, &face, &anchor, &extra, &slant, &size) != 0 || !(size > 0.0)) return 0.0;
  char resolved[kTextMax + 1] = {};
  Unescaped(text, font, resolved);
  return MeasureTextWidth(font, face, slant, size, resolved);
}

double HostGetStyleHeight(const char* fontName, double face, double slant, double size) {
  // The two device fonts are named by the items of the script's device list.
  char device[kFontNameSize] = {};
  int16_t font = FontIdOf(fontName);
  if (fontName != nullptr && HostGetStrfText(device, kDeviceList, 1) && std::strcmp(device, fontName) == 0) {
    font = kPlotterFontId;
  } else if (fontName != nullptr && HostGetStrfText(device, kDeviceList, 2) && std::strcmp(device, fontName) == 0) {
    font = kPagemondeFontId;
  }
  if (font == kPlotterFontId || font == kPagemondeFontId) face = 0.0;
  else slant = kPi / 2.0;
  if (!std::isfinite(size) || !(size > 0.0)) return 0.0;
  const uint8_t faceCode = face >= 0.0 && face <= 255.0 ? static_cast<uint8_t>(face) : 0;
  double lineHeight = 0.0, ascent = 0.0;
  MeasureTextLine(font, faceCode, slant, size, -1.0, &lineHeight, &ascent);
  return ascent;
}
