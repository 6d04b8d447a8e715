/*
 * Finds the colour of a pen and makes it the port's foreground colour. Pens 1 to 99 are read from
 * their attribute records at each lookup, pens 100 and 101 from two slots kept here. SetPenFore
 * asks the pen table hook first and falls back to those lookups; the pen it remembers lets a
 * repeated call leave the port alone.
 */
#include "base/pen_colours.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/core_hooks.h"
#include "base/draw_modes.h"
#include "base/glyph_outlines.h"
#include "platform/toolbox/color.h"

namespace {

constexpr int kPenColourOffset = 52;
constexpr int16_t kLastPenAttr = 99;

int16_t gCurPen = 0;
tb::RGBColor gProgramColors[2] = {{0, 0, 0}, {0, 0, 0}};

// The pen record's colour; false for a pen outside 1 .. 99 or without a record long enough to hold it.
bool PenRecColor(int16_t pen, tb::RGBColor* color) {
  if (pen < 1 || pen > kLastPenAttr) return false;
  const char* rec = GetAttrRec(kAttrPen, pen);
  if (rec == nullptr) return false;
  int32_t length;
  std::memcpy(&length, rec, 4);
  // The record begins with its own length, so one shorter than 58 bytes (offset 52 plus the 6
  // bytes of the colour) is refused before the copy could read past its end.
  if (length < kPenColourOffset + static_cast<int32_t>(sizeof *color)) return false;
  std::memcpy(color, rec + kPenColourOffset, sizeof *color);
  return true;
}

}  // namespace

int16_t GetPenColor(int16_t pen, tb::RGBColor* color) {
  if (color == nullptr) return -1111;
  *color = tb::RGBColor{65535, 65535, 65535};
  tb::RGBColor got{};
  if (!PenRecColor(pen, &got)) return -1111;
  *color = got;
  return 0;
}

int16_t FindNearestPen(const uint16_t rgb[3]) {
  int16_t best = 1;
  // Above 65535, the largest difference there can be, so pen 1 replaces it on the first pass.
  int32_t bestDiff = 100000;
  for (int16_t pen = 1; pen <= kLastPenAttr; ++pen) {
    tb::RGBColor c{};
    GetPenColor(pen, &c);  // white for a missing pen
    const int32_t d = std::max({std::abs(c.red - int32_t{rgb[0]}), std::abs(c.green - int32_t{rgb[1]}),
                                std::abs(c.blue - int32_t{rgb[2]})});
    if (d < bestDiff) {
      bestDiff = d;
      best = pen;
    }
  }
  return best;
}

bool ResolvePenColor(int16_t pen, tb::RGBColor* color) {
  if (pen < 1 || pen > kLastProgramPen) return false;
  if (pen >= kFirstProgramPen) {
    *color = gProgramColors[pen - kFirstProgramPen];
    return true;
  }
  return PenRecColor(pen, color);
}

void SetPenFore(int16_t pen) {
  if (pen == gCurPen || pen < 1 || ExtentPassFlag() != 0) return;
  gCurPen = pen;
  tb::RGBColor c;
  bool rgb = false;
  // When the hook returns true, what it left in rgb and c stands and the records are not read.
  // With everything black neither is asked, and rgb stays false.
  if (!NeedAllBlack() && !GetCoreHooks().penTableColor(pen, &rgb, &c)) rgb = ResolvePenColor(pen, &c);
  if (rgb) {
    tb::RGBForeColor(&c);
  } else {
    tb::ForeColor(tb::blackColor);
  }
}

int16_t GetCurPenFore() { return gCurPen; }
void ForgetPenFore() { gCurPen = 0; }

void SetProgramPenColor(int16_t pen, const tb::RGBColor& color) {
  if (pen >= kFirstProgramPen && pen <= kLastProgramPen) gProgramColors[pen - kFirstProgramPen] = color;
}

void GetProgramPenColor(int16_t pen, tb::RGBColor* color) {
  if (color == nullptr) return;
  *color = pen >= kFirstProgramPen && pen <= kLastProgramPen ? gProgramColors[pen - kFirstProgramPen]
                                                            : tb::RGBColor{0, 0, 0};
}

bool IsSpecialDrawTarget() {
  const uint8_t t = gDrawTarget();
  return (t >= 4 && t <= 7) || ExtentPassFlag() != 0;
}

void ResetPenColours() {
  gCurPen = 0;
  gProgramColors[0] = tb::RGBColor{0, 0, 0};
  gProgramColors[1] = tb::RGBColor{0, 0, 0};
}
