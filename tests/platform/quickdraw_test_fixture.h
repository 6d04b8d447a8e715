// A small drawing rig for the QuickDraw tests: a screen, an offscreen world made current, readers of
// its pixels, and a PNG of the world written beside the test output when a test fails.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend/framebuffer.h"
#include "platform/backend/png_dump.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "color_compare.h"
#include "support/test_output.h"

namespace qdtest {

// Arguments run left, top, right, bottom, while tb::Rect is filled top, left, bottom, right. R(0,
// 0, 64, 48) is therefore 64 wide and 48 high.
inline tb::Rect R(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  return tb::Rect{top, left, bottom, right};
}

constexpr tb::RGBColor kBlack{0, 0, 0};
constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr tb::RGBColor kRed{0xFFFF, 0, 0};
constexpr tb::RGBColor kGreen{0, 0xFFFF, 0};
constexpr tb::RGBColor kBlue{0, 0, 0xFFFF};

// A pixel set as a sorted list of (h, v), for exact comparisons in messages.
using PixelList = std::vector<std::pair<int, int>>;

// Keeps one world current for the length of a test and remembers the port and device that were
// current before it. Reads go straight to the world's pixel memory, so they do not depend on the
// drawing calls under test.
class QuickDrawTest : public ::testing::Test {
 protected:
  // The world's size and depth; tests that need others call MakeWorld again.
  void SetUp() override {
    ASSERT_TRUE(tb::StartScreen(320, 240));
    tb::InitGraf(nullptr);
    // Must come before MakeWorld: this pair is what MakeWorld and TearDown go back to before they
    // dispose of a world.
    tb::GetGWorld(&savedPort_, &savedDevice_);
    MakeWorld(32, R(0, 0, 64, 48));
  }

  void TearDown() override {
    // The picture is taken while the world still exists. world_ is null here when SetUp stopped
    // before a world was made.
    if (HasFailure() && world_ != nullptr) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string(info->test_suite_name()) + "_" + info->name() + ".png";
      // Names of parameterised tests contain '/', which would be read as a folder in the output
      // path.
      for (char& c : name) {
        if (c == '/') c = '_';
      }
      tb::WritePixMapPNG(reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(world_)),
                         TestOutputPath(name).c_str());
    }
    // The old port comes back first, so that the current port is never a disposed world.
    tb::SetGWorld(savedPort_, savedDevice_);
    if (world_ != nullptr) tb::DisposeGWorld(world_);
    world_ = nullptr;
    tb::SetFractEnable(false);
    tb::StopScreen();
  }

  // Replaces the world, and its pixels and port settings go with the old one. The ASSERT returns
  // only from this function, so a caller carries on after a failure unless it checks for one.
  void MakeWorld(int16_t depth, const tb::Rect& bounds) {
    if (world_ != nullptr) {
      tb::SetGWorld(savedPort_, savedDevice_);
      tb::DisposeGWorld(world_);
      world_ = nullptr;
    }
    ASSERT_EQ(tb::NewGWorld(&world_, depth, &bounds, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(world_, nullptr);
  }

  const tb::BitMap* Bits() const { return reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(world_)); }
  const tb::PixMap& Map() const { return **tb::GetGWorldPixMap(world_); }

  // The colour at local point (h, v) of the world.
  tb::RGBColor ColorAt(int h, int v) const {
    tb::RGBColor c{};
    const tb::PixMap& pm = Map();
    const int x = h - pm.bounds.left, y = v - pm.bounds.top;
    // The mask drops the top two bits of rowBytes, which are flags in a PixMap and not part of the
    // stride. Nothing checks the point, so (h, v) must lie inside the bounds.
    const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(y) * (pm.rowBytes & 0x3FFF);
    if (pm.pixelSize == 32) {
      // Byte 0 of each pixel is skipped. Multiplying by 0x101 repeats the byte, so 0xAB becomes
      // 0xABAB and 0xFF becomes 0xFFFF, which matches kWhite exactly.
      c.red = static_cast<uint16_t>(row[4 * x + 1] * 0x101);
      c.green = static_cast<uint16_t>(row[4 * x + 2] * 0x101);
      c.blue = static_cast<uint16_t>(row[4 * x + 3] * 0x101);
      return c;
    }
    if (pm.pixelSize == 16) {
      const uint32_t value = (uint32_t{row[2 * x]} << 8) | row[2 * x + 1];
      // Repeats the five bits down the 16-bit word so that the ends of the range are exact: 0
      // stays 0, and 31 gives 0xF800 | 0x7C0 | 0x3E | 1 = 0xFFFF.
      auto widen = [](uint32_t five) { return static_cast<uint16_t>(five << 11 | five << 6 | five << 1 | five >> 4); };
      return tb::RGBColor{widen((value >> 10) & 31), widen((value >> 5) & 31), widen(value & 31)};
    }
    const uint32_t index = IndexAt(h, v);
    return (*pm.pmTable)->ctTable[index].rgb;
  }

  uint32_t IndexAt(int h, int v) const {
    const tb::PixMap& pm = Map();
    const int x = h - pm.bounds.left, y = v - pm.bounds.top;
    const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(y) * (pm.rowBytes & 0x3FFF);
    const int depth = pm.pixelSize;
    if (depth == 8) return row[x];
    const int bit = x * depth;
    // Pixels are packed from the high bits down. At depth 4 and x = 3, bit is 12, so byte 1 is
    // shifted by 8 - 4 - 4 = 0 and the low nibble is the index.
    return (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
  }

  bool IsInk(int h, int v) const { return !(ColorAt(h, v) == kWhite); }

  // Every non-white pixel of the world.
  PixelList Ink() const {
    PixelList out;
    const tb::Rect& b = Map().bounds;
    // Scans row by row, so the list already has the order that Sorted gives.
    for (int v = b.top; v < b.bottom; ++v) {
      for (int h = b.left; h < b.right; ++h) {
        if (IsInk(h, v)) out.emplace_back(h, v);
      }
    }
    return out;
  }

  // The bytes of the world's pixels.
  std::vector<uint8_t> Snapshot() const {
    const tb::PixMap& pm = Map();
    // Takes whole rows, with any padding past the right edge. Two snapshots compare usefully only
    // between worlds of the same depth and bounds.
    const size_t n = static_cast<size_t>(pm.rowBytes & 0x3FFF) * static_cast<size_t>(pm.bounds.bottom - pm.bounds.top);
    const auto* p = reinterpret_cast<const uint8_t*>(pm.baseAddr);
    return std::vector<uint8_t>(p, p + n);
  }

  // Leaves the back colour white, so a test that set another has to set it again.
  void Clear() {
    const tb::Rect b = Map().bounds;
    tb::RGBBackColor(&kWhite);
    tb::EraseRect(&b);
  }

  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

// Orders by v, then h: (5, 1), (2, 3), (9, 1) becomes (5, 1), (9, 1), (2, 3). Duplicates are kept.
inline PixelList Sorted(PixelList p) {
  std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  return p;
}

}  // namespace qdtest
