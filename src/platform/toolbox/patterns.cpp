// The standard patterns and the pattern lists.
#include "platform/toolbox/patterns.h"

#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace tb {
namespace {

constexpr Pattern kWhite{{0, 0, 0, 0, 0, 0, 0, 0}};
constexpr Pattern kBlack{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
constexpr Pattern kLtGray{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
constexpr Pattern kDkGray{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};

constexpr int16_t kSystemShadeCount = 9;

// The 8 x 8 ordered-dither matrix: a pixel is set in a shade of n set pixels when its entry is
// below n, so every shade contains the lighter ones and 32 set pixels make a checkerboard.
constexpr uint8_t kOrder[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

Pattern ShadePattern(int32_t setPixels) {
  Pattern p{};
  for (int32_t y = 0; y < 8; ++y) {
    uint8_t row = 0;
    for (int32_t x = 0; x < 8; ++x) {
      if (kOrder[y][x] < setPixels) row = static_cast<uint8_t>(row | (0x80 >> x));
    }
    p.pat[y] = row;
  }
  return p;
}

}  // namespace

const Pattern& WhitePattern() { return kWhite; }
const Pattern& BlackPattern() { return kBlack; }
const Pattern& GrayPattern() { return kGray; }
const Pattern& LtGrayPattern() { return kLtGray; }
const Pattern& DkGrayPattern() { return kDkGray; }

PatHandle GetPattern(int16_t patID) {
  Handle h = GetResource(FourCC("PAT "), patID);
  if (h == nullptr || GetHandleSize(h) < static_cast<Size>(sizeof(Pattern))) return nullptr;
  return reinterpret_cast<PatHandle>(h);
}

void GetIndPattern(Pattern* thePattern, int16_t patternListID, int16_t index) {
  if (thePattern == nullptr || index < 1) return;
  // A pattern list: a big-endian count, then the 8-byte patterns.
  Handle h = GetResource(FourCC("PAT#"), patternListID);
  if (h != nullptr) {
    const Size size = GetHandleSize(h);
    if (size < 2) return;
    const auto* p = reinterpret_cast<const uint8_t*>(*h);
    const int32_t count = (p[0] << 8) | p[1];
    if (index > count || 2 + 8 * int64_t{index} > size) return;
    for (int32_t i = 0; i < 8; ++i) thePattern->pat[i] = p[2 + 8 * (index - 1) + i];
    return;
  }
  if (patternListID == sysPatListID && index <= kSystemShadeCount) {
    *thePattern = ShadePattern(64 - 8 * (index - 1));
  }
}

}  // namespace tb
