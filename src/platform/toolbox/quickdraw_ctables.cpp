// The standard colour tables and colour-table seeds.
#include <cstring>

#include "platform/toolbox/color.h"
#include "platform/toolbox/memory.h"

namespace tb {
namespace {

// Seeds below 1024 are reserved for the standard tables (their seed is their id).
int32_t gNextSeed = 1024;

constexpr RGBColor Gray(uint16_t v) { return RGBColor{v, v, v}; }

// The standard 16-colour table.
constexpr RGBColor kTable4[16] = {
    {0xFFFF, 0xFFFF, 0xFFFF}, {0xFC00, 0xF37D, 0x052F}, {0xFFFF, 0x648A, 0x028C}, {0xDD6B, 0x08C2, 0x06A2},
    {0xF2D7, 0x0856, 0x84EC}, {0x46E3, 0x0000, 0xA53E}, {0x0000, 0x0000, 0xD400}, {0x0241, 0xAB54, 0xEAFF},
    {0x1F21, 0xB793, 0x1431}, {0x0000, 0x64AF, 0x11B0}, {0x5600, 0x2C9D, 0x0524}, {0x90D7, 0x7160, 0x3AD5},
    {0xC000, 0xC000, 0xC000}, {0x8000, 0x8000, 0x8000}, {0x4000, 0x4000, 0x4000}, {0x0000, 0x0000, 0x0000},
};

// The standard 256-colour table: the 6 x 6 x 6 colour cube from white down (black left out), ten
// steps each of red, green, blue and gray that the cube lacks, and black last.
void FillTable8(RGBColor* out) {
  int32_t n = 0;
  for (int32_t i = 0; i < 215; ++i) {
    const auto r = static_cast<uint16_t>((5 - i / 36) * 0x3333);
    const auto g = static_cast<uint16_t>((5 - (i / 6) % 6) * 0x3333);
    const auto b = static_cast<uint16_t>((5 - i % 6) * 0x3333);
    out[n++] = RGBColor{r, g, b};
  }
  constexpr uint16_t kSteps[10] = {0xEEEE, 0xDDDD, 0xBBBB, 0xAAAA, 0x8888, 0x7777, 0x5555, 0x4444, 0x2222, 0x1111};
  for (uint16_t s : kSteps) out[n++] = RGBColor{s, 0, 0};
  for (uint16_t s : kSteps) out[n++] = RGBColor{0, s, 0};
  for (uint16_t s : kSteps) out[n++] = RGBColor{0, 0, s};
  for (uint16_t s : kSteps) out[n++] = Gray(s);
  out[n++] = Gray(0);
}

CTabHandle MakeTable(const RGBColor* colors, int32_t n, int32_t seed) {
  Handle h = NewHandleClear(8 + n * static_cast<int32_t>(sizeof(ColorSpec)));
  if (h == nullptr) return nullptr;
  auto ct = reinterpret_cast<CTabHandle>(h);
  (*ct)->ctSeed = seed;
  (*ct)->ctFlags = 0;
  (*ct)->ctSize = static_cast<int16_t>(n - 1);
  for (int32_t i = 0; i < n; ++i) {
    (*ct)->ctTable[i].value = static_cast<int16_t>(i);
    (*ct)->ctTable[i].rgb = colors[i];
  }
  return ct;
}

// Builds the colours of a standard table into out; returns the entry count (0 for unknown ids).
int32_t StandardColors(int32_t id, RGBColor* out) {
  switch (id) {
    case 1: out[0] = Gray(0xFFFF); out[1] = Gray(0); return 2;
    case 2: out[0] = Gray(0xFFFF); out[1] = Gray(0xAAAA); out[2] = Gray(0x5555); out[3] = Gray(0); return 4;
    case 4: std::memcpy(out, kTable4, sizeof(kTable4)); return 16;
    case 8: FillTable8(out); return 256;
    case 33: case 34: case 36: case 40: {
      const int32_t n = 1 << (id - 32);
      for (int32_t i = 0; i < n; ++i) out[i] = Gray(static_cast<uint16_t>(0xFFFF - (0xFFFF / (n - 1)) * i));
      return n;
    }
    default: return 0;
  }
}

}  // namespace

int32_t GetStandardColors(int32_t depth, RGBColor* out) {
  if (out == nullptr || (depth != 1 && depth != 2 && depth != 4 && depth != 8)) return 0;
  return StandardColors(depth, out);
}

CTabHandle GetCTable(int16_t ctID) {
  RGBColor colors[256];
  const int32_t n = StandardColors(ctID, colors);
  if (n == 0) return nullptr;
  return MakeTable(colors, n, ctID);
}

CTabHandle NewColorTable(const RGBColor* colors, int32_t n) {
  if (colors == nullptr || n <= 0 || n > 256) return nullptr;
  return MakeTable(colors, n, GetCTSeed());
}

void DisposeCTable(CTabHandle cTable) {
  if (cTable == nullptr) return;
  DisposeHandle(reinterpret_cast<Handle>(cTable));
}

int32_t GetCTSeed() { return gNextSeed++; }

void CTabChanged(CTabHandle ctab) {
  if (ctab != nullptr && *ctab != nullptr) (*ctab)->ctSeed = GetCTSeed();
}

}  // namespace tb
