#include "scripthost/text_3d.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/core_hooks.h"
#include "base/fail_code.h"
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
#include "scripthost/roof_planes3d.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kUnitToModel = 0.001;
constexpr double kBevelAngle = 45.0;
constexpr double kSmoothDot = 0.866;
constexpr double kFlatBevel = 0.00001;
constexpr int32_t kTextMax = 255;
constexpr int32_t kFontNameSize = 256;
constexpr double kDefaultSize = 5.0;
constexpr int16_t kDeviceList = 10011;

OutlineText3DProc gOutliner = nullptr;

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
  double tolerance;  // the curves' chord deviation, in model units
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


// The signed area of contour c (1-based arrays, the last point repeating the first): positive when it
// runs counterclockwise.
double ContourArea(const std::vector<double>& x, const std::vector<double>& y, int32_t s, int32_t e) {
  double a = 0.0;
  for (int32_t j = s; j < e; ++j) {
    a += x[static_cast<size_t>(j)] * y[static_cast<size_t>(j + 1)] - x[static_cast<size_t>(j + 1)] * y[static_cast<size_t>(j)];
  }
  return a / 2.0;
}

bool InsideContour(const std::vector<double>& x, const std::vector<double>& y, int32_t s, int32_t e, double px,
                   double py) {
  bool in = false;
  for (int32_t j = s; j < e; ++j) {
    const double x1 = x[static_cast<size_t>(j)], y1 = y[static_cast<size_t>(j)];
    const double x2 = x[static_cast<size_t>(j + 1)], y2 = y[static_cast<size_t>(j + 1)];
    if ((y1 > py) != (y2 > py) && px < x1 + (py - y1) * (x2 - x1) / (y2 - y1)) in = !in;
  }
  return in;
}

// The contours of a glyph (numbered from 1) grouped by outline: each group an outline (turning the way
// the largest contour turns) and the holes whose first point lies in it, the smallest such outline
// taking a hole. A hole in no outline is made as a contour of its own.
std::vector<std::vector<int32_t>> GroupContours(const std::vector<double>& x, const std::vector<double>& y,
                                                const std::vector<int32_t>& last) {
  const int32_t k = static_cast<int32_t>(last.size()) - 1;
  std::vector<double> area(static_cast<size_t>(k) + 1, 0.0);
  double largest = 0.0;
  for (int32_t c = 1; c <= k; ++c) {
    area[static_cast<size_t>(c)] = ContourArea(x, y, last[static_cast<size_t>(c - 1)] + 1, last[static_cast<size_t>(c)]);
    if (std::fabs(area[static_cast<size_t>(c)]) > std::fabs(largest)) largest = area[static_cast<size_t>(c)];
  }
  const bool outerPositive = largest >= 0.0;
  std::vector<std::vector<int32_t>> groups;
  std::vector<int32_t> groupOf(static_cast<size_t>(k) + 1, -1);
  for (int32_t c = 1; c <= k; ++c) {
    if ((area[static_cast<size_t>(c)] >= 0.0) == outerPositive) {
      groupOf[static_cast<size_t>(c)] = static_cast<int32_t>(groups.size());
      groups.push_back({c});
    }
  }
  for (int32_t h = 1; h <= k; ++h) {
    if (groupOf[static_cast<size_t>(h)] >= 0) continue;
    const int32_t hs = last[static_cast<size_t>(h - 1)] + 1;
    int32_t best = -1;
    for (int32_t c = 1; c <= k; ++c) {
      const int32_t g = groupOf[static_cast<size_t>(c)];
      if (g < 0 || groups[static_cast<size_t>(g)].front() != c) continue;
      if (!InsideContour(x, y, last[static_cast<size_t>(c - 1)] + 1, last[static_cast<size_t>(c)],
                         x[static_cast<size_t>(hs)], y[static_cast<size_t>(hs)])) {
        continue;
      }
      if (best < 0 || std::fabs(area[static_cast<size_t>(c)]) < std::fabs(area[static_cast<size_t>(best)])) best = c;
    }
    if (best > 0) groups[static_cast<size_t>(groupOf[static_cast<size_t>(best)])].push_back(h);
    else groups.push_back({h});
  }
  return groups;
}

// One outline of a glyph with its holes: checked, then extruded or bevelled into a body of its own.
// False when the body before cannot be closed (the glyph's other outlines are then left too).
bool MakeGlyphPart(int32_t n, double* px, double* py, int16_t* pf) {
  uint8_t reversed = 0;
  int16_t problem = 0;
  const int16_t check = CheckPolygon(&n, px, py, nullptr, nullptr, nullptr, pf, nullptr, nullptr, 3, 0, 0, 1, 1,
                                     &reversed, &problem);
  if (check != 0) {
    gText.result = problem != 0 ? problem : check;
    return true;
  }
  // The body before is closed first (the bevelled generator does not flush on its own).
  BodyBuildState* st = gText.st;
  st->forceFlush = 1;
  if (FlushBody3D(st, 0) < 0) {
    gText.result = kFail;
    return false;
  }
  st->forceFlush = 1;
  int16_t r = 0;
  if (std::fabs(gText.bevel) < kFlatBevel) {
    r = MakePrism(kPrismExtrude, gText.cmdMode, gText.pen, gText.material, gText.material, gText.material, 0, 0, 0, 0,
                  n, px, py, nullptr, pf, nullptr, nullptr, 63, gText.thickness, 0.0, 0.0, gText.thickness, 0.0,
                  gText.tr, st);
  } else {
    // The bevel sets every edge in by its width: where curves were cut into chords shorter than that
    // next to a sharp corner, such an edge would turn round, so chord ends lying within the curve
    // tolerance of their neighbours' line are left out first. The same text thus bevels at any arc
    // resolution.
    std::vector<double> bx(px, px + n), by(py, py + n);
    std::vector<int16_t> bf(pf, pf + n);
    const double inset = gText.bevel / std::tan(gText.bevelAngle * kPi / 180.0);
    EaseFoldingEdges(&bx, &by, &bf, inset, gText.tolerance);
    r = MakeFPrism(gText.cmdMode, gText.pen, gText.material, gText.material, gText.material, gText.material,
                   static_cast<int32_t>(bx.size()), bx.data(), by.data(), bf.data(), gText.thickness,
                   gText.bevelAngle, gText.bevel, static_cast<int16_t>(gText.arcParts), gText.tr, st);
  }
  st->forceFlush = 1;
  if (r != 0) gText.result = r;
  return true;
}

}  // namespace

void SetTextOutliner(OutlineText3DProc outliner) { gOutliner = outliner; }

int16_t GetTextStyleOrDefault(int16_t useCurrent, int16_t* fontId, uint8_t* face, uint8_t* anchor, int16_t* word,
                              double* slant, double* size) {
  if (useCurrent != 0) {
    const int16_t r = GetCurTextStyle(fontId, nullptr, face, anchor, word, slant, size);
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
  constexpr int32_t kMaxContours = 1 << 20;
  if (k <= 0 || k > kMaxContours || points == nullptr || *points == nullptr || ends == nullptr || *ends == nullptr ||
      GetHdlSize(ends) < static_cast<int32_t>((k + 1) * sizeof(int32_t))) {
    gText.result = kFail;
    return;
  }
  // Entry 0 of both lists is unused: points are numbered from 1 and ends[0] is 0.
  const int32_t pointCount = GetHdlSize(points) / static_cast<int32_t>(sizeof(Coord)) - 1;
  std::vector<int32_t> last(static_cast<size_t>(k) + 1, 0);
  std::memcpy(last.data(), *ends, static_cast<size_t>(k + 1) * sizeof(int32_t));
  if (last[0] != 0 || pointCount < 1) {
    gText.result = kFail;
    return;
  }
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
  std::vector<Coord> pts(static_cast<size_t>(pointCount) + 1);
  std::memcpy(pts.data(), *points, (static_cast<size_t>(pointCount) + 1) * sizeof(Coord));
  for (int32_t c = 1; c <= k; ++c) {
    const int32_t s = last[static_cast<size_t>(c - 1)] + 1, e = last[static_cast<size_t>(c)];
    // The contour reversed (1-based in the arrays, so that index j of a contour is point j).
    for (int32_t j = s; j <= e; ++j) {
      const Coord& p = pts[static_cast<size_t>(e + s - j)];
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
  // A glyph of several outlines (i, j, a colon) is made outline by outline, each with the holes that
  // lie in it: the polygon check takes one outline with its holes.
  for (const std::vector<int32_t>& group : GroupContours(x, y, last)) {
    std::vector<double> gx{0.0}, gy{0.0};
    std::vector<int16_t> gf{0};
    for (int32_t c : group) {
      const int32_t s = last[static_cast<size_t>(c - 1)] + 1, e = last[static_cast<size_t>(c)];
      gx.insert(gx.end(), x.begin() + s, x.begin() + e + 1);
      gy.insert(gy.end(), y.begin() + s, y.begin() + e + 1);
      gf.insert(gf.end(), flags.begin() + s, flags.begin() + e + 1);
    }
    if (!MakeGlyphPart(static_cast<int32_t>(gx.size()) - 1, gx.data() + 1, gy.data() + 1, gf.data() + 1)) return;
  }
}

int16_t BuildText3D(int16_t cmdMode, int16_t pen, int16_t material, int16_t fontId, uint8_t face, uint8_t anchor,
                    const char* text, double size, double thickness, double bevel, int16_t segments, const Transf* tr,
                    BodyBuildState* st) {
  if (text == nullptr || st == nullptr) return kFail;
  const int32_t m = TextArcParts(segments);
  char buffer[kTextMax + 1] = {};
  std::strncpy(buffer, text, kTextMax);
  const double resolution = size / (m * m);
  gText = TextContext{true, cmdMode, pen, material, anchor, thickness, bevel, kBevelAngle, tr, st, 0.0, 0.0, 0,
                      m,    std::fabs(resolution) * kUnitToModel};
  int16_t r = gOutliner != nullptr ? gOutliner(buffer, fontId, face, size, resolution) : kFail;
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
  if (GetCurTextStyle(&font, nullptr, &face, &anchor, &extra, &slant, &size) != 0 || !(size > 0.0)) return 0.0;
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
