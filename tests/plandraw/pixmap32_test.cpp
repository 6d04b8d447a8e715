// 32-bit pixel maps of rendered images: their record, the refused sizes, the one-colour and the
// split fills (direct with blending, indexed at 1 to 16 bits), the masked row copy, clearing the pad
// bytes and the three-quarter turn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plandraw/pixmap32.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/fixed_math.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"

namespace pixmap32_test {

namespace {

constexpr tb::RGBColor kSky{0xC800, 0x6400, 0x2000};    // 200, 100, 32
constexpr tb::RGBColor kGround{0x2000, 0x4000, 0xFF00};  // 32, 64, 255

struct Px {
  uint8_t pad, r, g, b;
};
Px PixelAt(tb::PixMapHandle pm, int32_t x, int32_t y) {
  const uint8_t* p =
      reinterpret_cast<const uint8_t*>((*pm)->baseAddr) + static_cast<int64_t>(y) * ((*pm)->rowBytes & 0x3fff) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}
bool Is(const Px& p, const tb::RGBColor& c) {
  return p.r == c.red >> 8 && p.g == c.green >> 8 && p.b == c.blue >> 8;
}

class PixMap32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartScreen(64, 48));
    tb::InitGraf(nullptr);
  }
  void TearDown() override {
    for (tb::PixMapHandle pm : maps_) DisposePixMap32(pm);
  }
  tb::PixMapHandle Make(int16_t w, int16_t h) {
    tb::PixMapHandle pm = NewPixMap32(w, h, static_cast<int16_t>(4 * w), 72);
    if (pm != nullptr) maps_.push_back(pm);
    return pm;
  }
  std::vector<tb::PixMapHandle> maps_;
};

TEST_F(PixMap32Test, ANewMapHasItsRecordAndOneSpareRow) {
  tb::PixMapHandle pm = NewPixMap32(100, 50, 404, 72);
  ASSERT_NE(pm, nullptr);
  maps_.push_back(pm);
  const tb::PixMap& m = **pm;
  EXPECT_EQ(tb::GetPtrSize(m.baseAddr), 51 * 404);
  EXPECT_EQ(static_cast<uint16_t>(m.rowBytes), 404 | 0x8000);
  EXPECT_EQ(m.bounds.top, 0);
  EXPECT_EQ(m.bounds.left, 0);
  EXPECT_EQ(m.bounds.bottom, 50);
  EXPECT_EQ(m.bounds.right, 100);
  EXPECT_EQ(m.pmVersion, 4);
  EXPECT_EQ(m.packType, 0);
  EXPECT_EQ(m.hRes, 72 << 16);
  EXPECT_EQ(m.vRes, 72 << 16);
  EXPECT_EQ(m.pixelType, 16);
  EXPECT_EQ(m.pixelSize, 32);
  EXPECT_EQ(m.cmpCount, 3);
  EXPECT_EQ(m.cmpSize, 8);
  ASSERT_NE(m.pmTable, nullptr);
  EXPECT_EQ(tb::GetHandleSize(reinterpret_cast<tb::Handle>(m.pmTable)), 16);
  EXPECT_EQ((*m.pmTable)->ctSeed, 24);
  EXPECT_EQ(static_cast<uint16_t>((*m.pmTable)->ctFlags), 0x8000);
  EXPECT_EQ((*m.pmTable)->ctSize, 0);

  SetPixMapRes(pm, 300);
  EXPECT_EQ((*pm)->hRes, tb::Long2Fix(300));
  EXPECT_EQ((*pm)->vRes, 300 << 16);
  DisposePixMap32(nullptr);
}

// Rows are addressed through rowBytes & 0x3fff: a map wider than 4095 pixels, or rows that cannot
// hold the width, would overlap, so they are refused.
TEST_F(PixMap32Test, SizesTheRowsCannotAddressAreRefused) {
  EXPECT_EQ(NewPixMap32(5000, 10, 16380, 72), nullptr);
  EXPECT_EQ(NewPixMap32(4096, 1, 16384 - 1, 72), nullptr);
  EXPECT_EQ(NewPixMap32(100, 10, 399, 72), nullptr);
  EXPECT_EQ(NewPixMap32(-1, 10, 400, 72), nullptr);
  EXPECT_EQ(NewPixMap32(10, -1, 40, 72), nullptr);
  EXPECT_NE(Make(4095, 1), nullptr);
  EXPECT_EQ(tb::Long2Fix(40000), 0x7FFFFFFF);
  EXPECT_EQ(tb::Long2Fix(-1), static_cast<tb::Fixed>(0xFFFF0000u));
}

TEST_F(PixMap32Test, TheOneColourFillStopsAfterItsRowsAndClearingLeavesColours) {
  tb::PixMapHandle pm = Make(6, 4);
  ASSERT_NE(pm, nullptr);
  std::memset((*pm)->baseAddr, 0x7F, 5 * 24);
  FillPixMap32(pm, 2, &kSky);
  for (int32_t x = 0; x < 6; ++x) {
    EXPECT_TRUE(Is(PixelAt(pm, x, 1), kSky));
    EXPECT_EQ(PixelAt(pm, x, 1).pad, 0);
    EXPECT_EQ(PixelAt(pm, x, 2).r, 0x7F);
  }
  FillPixMap32(pm, 99, &kGround);  // clamped to the map's rows: the spare row stays
  EXPECT_TRUE(Is(PixelAt(pm, 5, 3), kGround));
  EXPECT_EQ(PixelAt(pm, 0, 4).r, 0x7F);

  reinterpret_cast<uint8_t*>((*pm)->baseAddr)[4 * 3 + 24] = 0xFF;
  ClearPixMapAlpha(pm);
  EXPECT_EQ(PixelAt(pm, 3, 1).pad, 0);
  EXPECT_TRUE(Is(PixelAt(pm, 3, 1), kGround));

  // An 8-bit map is not a map of pad bytes.
  std::vector<uint8_t> bytes(32, 0x55);
  tb::PixMap m8{};
  m8.baseAddr = reinterpret_cast<tb::Ptr>(bytes.data());
  m8.rowBytes = static_cast<int16_t>(8 | 0x8000);
  m8.bounds = tb::Rect{0, 0, 4, 8};
  m8.pixelSize = 8;
  tb::PixMap* p8 = &m8;
  ClearPixMapAlpha(&p8);
  for (uint8_t b : bytes) EXPECT_EQ(b, 0x55);
}

TEST_F(PixMap32Test, TheSplitFillDividesTheMapByItsLine) {
  tb::PixMapHandle pm = Make(10, 6);
  ASSERT_NE(pm, nullptr);
  // a = b = 0: the sign of c decides everything.
  FillPixMapSplit(pm, &kSky, 0, 0, 1, &kGround, 2);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_TRUE(Is(PixelAt(pm, x, y), kSky)) << x << "," << y;
  FillPixMapSplit(pm, &kSky, 0, 0, 0, &kGround, 2);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_TRUE(Is(PixelAt(pm, x, y), kGround)) << x << "," << y;

  // A horizon: v = 3 - y, sky above (v > 0), ground from row 3 on, no blending with smooth 1.
  FillPixMapSplit(pm, &kSky, 0, -1, 3, &kGround, 1);
  for (int32_t x = 0; x < 10; ++x) {
    EXPECT_TRUE(Is(PixelAt(pm, x, 2), kSky));
    EXPECT_TRUE(Is(PixelAt(pm, x, 3), kGround));
    EXPECT_EQ(PixelAt(pm, x, 2).pad, 0);
  }
  // A slanted line v = x - 4.5: the row splits at column 4 (n vStart / (vStart - vEnd) = 4.5).
  FillPixMapSplit(pm, &kSky, 1, 0, -4.5, &kGround, 1);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 4; ++x) EXPECT_TRUE(Is(PixelAt(pm, x, y), kGround)) << x;
    for (int32_t x = 4; x < 10; ++x) EXPECT_TRUE(Is(PixelAt(pm, x, y), kSky)) << x;
  }
}

// With smoothing, a pixel at 0 < |v| < 1 takes (0.5 + |v| / 2) of its side's colour and the rest of
// the other's; smooth 1 or equal colours blend nothing.
TEST_F(PixMap32Test, SmoothingBlendsOnlyNearTheLine) {
  tb::PixMapHandle pm = Make(4, 4);
  ASSERT_NE(pm, nullptr);
  // v = 1.5 - y: row 1 at v = 0.5 (sky side), row 2 at -0.5 (ground side), rows 0 and 3 at |v| >= 1.
  FillPixMapSplit(pm, &kSky, 0, -1, 1.5, &kGround, 2);
  const Px sky = PixelAt(pm, 0, 1), ground = PixelAt(pm, 0, 2);
  EXPECT_EQ(sky.r, static_cast<uint8_t>(0.75 * 200 + 0.25 * 32));
  EXPECT_EQ(sky.g, static_cast<uint8_t>(0.75 * 100 + 0.25 * 64));
  EXPECT_EQ(sky.b, static_cast<uint8_t>(0.75 * 32 + 0.25 * 255));
  EXPECT_EQ(ground.r, static_cast<uint8_t>(0.75 * 32 + 0.25 * 200));
  EXPECT_EQ(ground.b, static_cast<uint8_t>(0.75 * 255 + 0.25 * 32));
  EXPECT_TRUE(Is(PixelAt(pm, 3, 0), kSky));
  EXPECT_TRUE(Is(PixelAt(pm, 3, 3), kGround));

  FillPixMapSplit(pm, &kSky, 0, -1, 1.5, &kGround, 1);
  EXPECT_TRUE(Is(PixelAt(pm, 0, 1), kSky));
  EXPECT_TRUE(Is(PixelAt(pm, 0, 2), kGround));
  FillPixMapSplit(pm, &kSky, 0, -1, 1.5, &kSky, 2);
  for (int32_t y = 0; y < 4; ++y) EXPECT_TRUE(Is(PixelAt(pm, 2, y), kSky));
}

// Maps of 1, 2, 4, 8 and 16 bits take the colours' indexes and split a row at the same column as
// the direct fill: v = x - 6 over 16 pixels splits at column 6.
TEST_F(PixMap32Test, IndexedMapsSplitTheirRowsAtTheRightColumn) {
  constexpr tb::RGBColor kBlack{0, 0, 0}, kWhite{0xFFFF, 0xFFFF, 0xFFFF};
  for (int16_t depth : {1, 2, 4, 8, 16}) {
    const int32_t rowBytes = 16 * depth / 8;
    std::vector<uint8_t> bytes(static_cast<size_t>(rowBytes) * 3, 0xA5);
    tb::PixMap m{};
    m.baseAddr = reinterpret_cast<tb::Ptr>(bytes.data());
    m.rowBytes = static_cast<int16_t>(rowBytes | 0x8000);
    m.bounds = tb::Rect{0, 0, 3, 16};
    m.pixelSize = depth;
    tb::PixMap* p = &m;
    FillPixMapSplit(&p, &kWhite, 1, 0, -6, &kBlack, 2);
    const uint32_t white = static_cast<uint32_t>(tb::Color2Index(&kWhite)) & ((1u << depth) - 1);
    const uint32_t black = static_cast<uint32_t>(tb::Color2Index(&kBlack)) & ((1u << depth) - 1);
    ASSERT_NE(white, black) << depth;
    for (int32_t y = 0; y < 3; ++y) {
      const uint8_t* row = bytes.data() + static_cast<size_t>(y) * rowBytes;
      for (int32_t x = 0; x < 16; ++x) {
        uint32_t v;
        if (depth == 16) {
          v = (uint32_t{row[2 * x]} << 8) | row[2 * x + 1];
        } else if (depth == 8) {
          v = row[x];
        } else {
          const int32_t bit = x * depth;
          v = (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
        }
        EXPECT_EQ(v, x < 6 ? black : white) << "depth " << depth << " column " << x;
      }
    }
  }
}

TEST_F(PixMap32Test, TheMaskedCopyMakesTransparentBorders) {
  constexpr int32_t kW = 5, kRows = 10, kRow = 4 * kW;
  std::vector<uint8_t> src(kRows * kRow), dst(kRows * kRow, 0x11);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i % 4 == 0 ? 0 : i);

  int16_t flags = 1;  // keep the source's pad bytes if it has any: it has none, so the mask is made
  CopyPixRowsMasked(dst.data(), src.data(), kRow, kRow, kW, kRows, 1, 2, &flags);
  EXPECT_EQ(flags, 0);
  for (int32_t r = 0; r < kRows; ++r) {
    const bool transparent = r < 2 || r > kRows - 2;
    for (int32_t k = 0; k < kW; ++k) {
      EXPECT_EQ(dst[r * kRow + 4 * k], transparent ? 0 : 0xFF) << r;
      EXPECT_EQ(dst[r * kRow + 4 * k + 1], src[r * kRow + 4 * k + 1]);
    }
  }
  // Mode 2 masks columns: 0 and 1 (k < 2) and 4 (k > 5 - 2) transparent.
  CopyPixRowsMasked(dst.data(), src.data(), kRow, kRow, kW, kRows, 2, 2, nullptr);
  for (int32_t k = 0; k < kW; ++k) EXPECT_EQ(dst[3 * kRow + 4 * k], k < 2 || k > 3 ? 0 : 0xFF) << k;

  // A source with a pad byte of its own keeps them all when asked to.
  src[7 * kRow + 4 * 3] = 0x40;
  flags = 1;
  CopyPixRowsMasked(dst.data(), src.data(), kRow, kRow, kW, kRows, 1, 2, &flags);
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[7 * kRow + 4 * 3], 0x40);
  EXPECT_EQ(dst[4 * kRow], 0);

  // Width 0 copies nothing (no column -1).
  std::vector<uint8_t> untouched(dst);
  CopyPixRowsMasked(dst.data(), src.data(), kRow, kRow, 0, kRows, 1, 2, nullptr);
  EXPECT_EQ(dst, untouched);
}

TEST_F(PixMap32Test, ATurnedMapHoldsTheSourcePixelsTurned) {
  tb::PixMapHandle src = Make(3, 2);
  ASSERT_NE(src, nullptr);
  // Pixels numbered by their place: red = 10 x row + column.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      uint8_t* p = reinterpret_cast<uint8_t*>((*src)->baseAddr) + y * 12 + 4 * x;
      p[1] = static_cast<uint8_t>(10 * y + x);
    }
  int16_t w = 3, h = 2;
  tb::PixMapHandle out = nullptr;
  ASSERT_EQ(NewRotatedPixMap(&w, &h, src, &out), 0);
  ASSERT_NE(out, nullptr);
  maps_.push_back(out);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  EXPECT_EQ((*out)->bounds.right, 2);
  EXPECT_EQ((*out)->bounds.bottom, 3);
  EXPECT_EQ((*out)->rowBytes & 0x3fff, 12);
  // Three quarters of a turn counter-clockwise on the screen (a quarter clockwise): the source's
  // left column becomes the top row read from the bottom of the source up.
  std::vector<int> got;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 2; ++x) got.push_back(PixelAt(out, x, y).r);
  EXPECT_EQ(got, (std::vector<int>{10, 0, 11, 1, 12, 2}));

  EXPECT_EQ(NewRotatedPixMap(&w, &h, nullptr, &out), -1111);
  EXPECT_EQ(out, nullptr);
}

}  // namespace

}  // namespace pixmap32_test
