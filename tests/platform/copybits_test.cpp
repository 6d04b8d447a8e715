// CopyBits between depths, with scaling, modes, masks and clipping.
#include <random>

#include "quickdraw_test_fixture.h"

namespace copybits_test {

namespace {

using namespace qdtest;

// Copies pixels between offscreen worlds with CopyBits and reads the results back. The fixture's
// world, reached through Bits, takes part in each copy, and Extra adds worlds of other depths or
// sizes, which TearDown disposes before the fixture cleans up. A source is drawn by making its
// world current with SetGWorld; world_ has to be current again before a copy into it, since
// CopyBits takes its colours and clip from the current port.
class CopyBitsTest : public QuickDrawTest {
 protected:
  void TearDown() override {
    for (tb::GWorldPtr w : extra_) tb::DisposeGWorld(w);
    QuickDrawTest::TearDown();
  }
  tb::GWorldPtr Extra(int16_t depth, const tb::Rect& r) {
    tb::GWorldPtr w = nullptr;
    EXPECT_EQ(tb::NewGWorld(&w, depth, &r, nullptr, nullptr, 0), tb::noErr);
    extra_.push_back(w);
    return w;
  }
  static const tb::BitMap* BitsOf(tb::GWorldPtr w) {
    // CopyBits takes a BitMap and recognises a PixMap by the high bits of rowBytes, so the cast is
    // enough. The pointer leads into the handle's block, so take it afresh for each call.
    return reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(w));
  }
  std::vector<tb::GWorldPtr> extra_;
};

TEST_F(CopyBitsTest, ThirtyTwoToEightBitsMapsThroughTheTableAndBack) {
  const tb::Rect r = R(0, 0, 16, 16);
  MakeWorld(32, r);
  tb::GWorldPtr eight = Extra(8, r);
  tb::CTabHandle table = (*tb::GetGWorldPixMap(eight))->pmTable;
  // Row 0: sixteen colours of the table; row 1: colours between entries.
  std::mt19937 rng(7);
  std::vector<tb::RGBColor> between;
  for (int16_t i = 0; i < 16; ++i) {
    const tb::RGBColor exact = (*table)->ctTable[i * 16 + 3].rgb;
    tb::RGBForeColor(&exact);
    tb::MoveTo(i, 0);
    tb::LineTo(i, 0);
    const tb::RGBColor odd{static_cast<uint16_t>(rng() & 0xFF00), static_cast<uint16_t>(rng() & 0xFF00),
                           static_cast<uint16_t>(rng() & 0xFF00)};
    between.push_back(odd);
    tb::RGBForeColor(&odd);
    tb::MoveTo(i, 1);
    tb::LineTo(i, 1);
  }
  // CopyBits colours its result with the foreground and background colours, so the last odd colour
  // must not stay in force.
  tb::ForeColor(tb::blackColor);
  // The colours as the 32-bit map holds them (8 bits a component).
  for (int i = 0; i < 16; ++i) between[i] = ColorAt(i, 1);
  tb::CopyBits(Bits(), BitsOf(eight), &r, &r, tb::srcCopy, nullptr);
  const tb::PixMap& pm = **tb::GetGWorldPixMap(eight);
  const auto* p = reinterpret_cast<const uint8_t*>(pm.baseAddr);
  // The top two bits of rowBytes are flags; what remains is the distance between rows in bytes.
  const int rowBytes = pm.rowBytes & 0x3FFF;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(p[i], i * 16 + 3) << "exact colour " << i;
    // The closest entry, by brute force.
    int best = 0;
    // A squared difference can reach 65535 * 65535, and three of them are added, too much for a
    // signed 32-bit sum. The strict comparison below keeps the lower index when two entries are
    // equally close.
    int64_t bestD = INT64_MAX;
    for (int k = 0; k < 256; ++k) {
      const tb::RGBColor& e = (*table)->ctTable[k].rgb;
      const int64_t dr = e.red - between[i].red, dg = e.green - between[i].green, db = e.blue - between[i].blue;
      const int64_t d = dr * dr + dg * dg + db * db;
      if (d < bestD) bestD = d, best = k;
    }
    EXPECT_EQ(p[rowBytes + i], best) << "in-between colour " << i;
  }
  // And back: each index becomes its table colour.
  Clear();
  tb::CopyBits(BitsOf(eight), Bits(), &r, &r, tb::srcCopy, nullptr);
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(ColorAt(i, 0) == (*table)->ctTable[i * 16 + 3].rgb);
    EXPECT_TRUE(ColorAt(i, 1) == (*table)->ctTable[p[rowBytes + i]].rgb);
  }
}

TEST_F(CopyBitsTest, ScalingByTwoDoublesEveryPixel) {
  const tb::Rect small = R(0, 0, 7, 5);
  tb::GWorldPtr src = Extra(32, small);
  tb::SetGWorld(src, nullptr);
  std::mt19937 rng(3);
  for (int16_t v = 0; v < 5; ++v) {
    for (int16_t h = 0; h < 7; ++h) {
      // Multiplying by 0x101 repeats the byte, 0xAB becoming 0xABAB, so the 8 bits a component
      // that the map stores bring back the same colour.
      const tb::RGBColor c{static_cast<uint16_t>((rng() & 0xFF) * 0x101), static_cast<uint16_t>((rng() & 0xFF) * 0x101),
                           static_cast<uint16_t>((rng() & 0xFF) * 0x101)};
      tb::RGBForeColor(&c);
      tb::MoveTo(h, v);
      tb::LineTo(h, v);
    }
  }
  tb::SetGWorld(world_, nullptr);
  const tb::Rect big = R(10, 4, 24, 14);
  tb::CopyBits(BitsOf(src), Bits(), &small, &big, tb::srcCopy, nullptr);
  const tb::PixMap& spm = **tb::GetGWorldPixMap(src);
  const auto* sp = reinterpret_cast<const uint8_t*>(spm.baseAddr);
  const int srb = spm.rowBytes & 0x3FFF;
  for (int v = 0; v < 10; ++v) {
    for (int h = 0; h < 14; ++h) {
      // Destination pixel (9, 5) comes from source pixel (4, 2). Each source pixel has four bytes,
      // with red, green and blue at 1, 2 and 3.
      const uint8_t* s = sp + (v / 2) * srb + (h / 2) * 4;
      const tb::RGBColor want{static_cast<uint16_t>(s[1] * 0x101), static_cast<uint16_t>(s[2] * 0x101),
                              static_cast<uint16_t>(s[3] * 0x101)};
      EXPECT_TRUE(ColorAt(10 + h, 4 + v) == want) << h << "," << v;
    }
  }
  EXPECT_TRUE(ColorAt(9, 4) == kWhite);
  EXPECT_TRUE(ColorAt(24, 13) == kWhite);
  EXPECT_TRUE(ColorAt(10, 14) == kWhite);
}

TEST_F(CopyBitsTest, OneBitSourcesDrawInTheForeAndBackColours) {
  const tb::Rect r = R(0, 0, 8, 8);
  tb::GWorldPtr mask = Extra(1, r);
  tb::SetGWorld(mask, nullptr);
  const tb::Rect half = R(0, 0, 4, 8);
  tb::PaintRect(&half);
  tb::SetGWorld(world_, nullptr);
  const tb::Rect under = R(0, 0, 16, 8);
  tb::RGBForeColor(&kGreen);
  tb::PaintRect(&under);
  tb::RGBForeColor(&kRed);
  tb::RGBBackColor(&kBlue);
  tb::CopyBits(BitsOf(mask), Bits(), &r, &r, tb::srcCopy, nullptr);
  EXPECT_TRUE(ColorAt(1, 1) == kRed);
  EXPECT_TRUE(ColorAt(6, 1) == kBlue);
  const tb::Rect right = R(8, 0, 16, 8);
  tb::CopyBits(BitsOf(mask), Bits(), &r, &right, tb::srcOr, nullptr);
  EXPECT_TRUE(ColorAt(9, 1) == kRed);
  EXPECT_TRUE(ColorAt(14, 1) == kGreen) << "srcOr leaves the destination under clear bits";
  // transparent copies every pixel but those of the background colour.
  tb::RGBBackColor(&kRed);
  const tb::Rect third = R(16, 0, 32, 8);
  // The source row is red, blue, red, green in blocks of four. With red as the background, h 17
  // reads red and stays white, 22 reads blue from 6, and 30 reads green from 14.
  tb::CopyBits(Bits(), Bits(), &under, &third, tb::transparent, nullptr);
  EXPECT_TRUE(ColorAt(17, 1) == kWhite) << "red source pixels are skipped";
  EXPECT_TRUE(ColorAt(22, 1) == kBlue);
  EXPECT_TRUE(ColorAt(30, 1) == kGreen);
  // From a one-bit source, transparent draws the set bits and leaves the destination under clear ones.
  const tb::Rect fourth = R(32, 0, 40, 8);
  tb::RGBForeColor(&kGreen);
  tb::PaintRect(&fourth);
  tb::RGBForeColor(&kRed);
  tb::RGBBackColor(&kBlue);
  tb::CopyBits(BitsOf(mask), Bits(), &r, &fourth, tb::transparent, nullptr);
  for (int v = 0; v < 8; ++v) {
    for (int h = 0; h < 8; ++h) {
      EXPECT_TRUE(ColorAt(32 + h, v) == (h < 4 ? kRed : kGreen)) << h << "," << v;
    }
  }
}

TEST_F(CopyBitsTest, MaskRegionAndPortClipLimitTheCopy) {
  const tb::Rect src = R(0, 0, 10, 10);
  tb::PaintRect(&src);
  const tb::Rect dst = R(20, 20, 30, 30);
  tb::RgnHandle mask = tb::NewRgn();
  tb::SetRectRgn(mask, 22, 22, 25, 40);
  // The mask is in destination coordinates. It meets the target at h 22 to 24 and v 22 to 29, so
  // (24, 29) is the last pixel drawn.
  tb::CopyBits(Bits(), Bits(), &src, &dst, tb::srcCopy, mask);
  EXPECT_TRUE(IsInk(22, 22));
  EXPECT_TRUE(IsInk(24, 29));
  EXPECT_FALSE(IsInk(25, 22));
  EXPECT_FALSE(IsInk(21, 25));
  // The destination is the current port: its clip applies.
  const tb::Rect clip = R(40, 0, 45, 48);
  tb::ClipRect(&clip);
  const tb::Rect dst2 = R(38, 30, 48, 40);
  // The target spans h 38 to 47, but the clip lets through 40 to 44. The source at 0 to 9 lies
  // outside the clip and is still read.
  tb::CopyBits(Bits(), Bits(), &src, &dst2, tb::srcCopy, nullptr);
  EXPECT_FALSE(IsInk(39, 31));
  EXPECT_TRUE(IsInk(41, 31));
  EXPECT_FALSE(IsInk(46, 31));
  tb::DisposeRgn(mask);
}

TEST_F(CopyBitsTest, OverlappingCopiesReadTheOriginalPixels) {
  // A row of alternating colours moved right by one within the same map must not smear.
  for (int16_t h = 0; h < 20; ++h) {
    tb::RGBForeColor(h % 2 ? &kRed : &kBlue);
    tb::MoveTo(h, 0);
    tb::LineTo(h, 0);
  }
  const tb::Rect from = R(0, 0, 20, 1), to = R(1, 0, 21, 1);
  // Copying in place from left to right would spread pixel 0 over the whole row; the expected
  // pixel h holds what h - 1 held before the copy.
  tb::CopyBits(Bits(), Bits(), &from, &to, tb::srcCopy, nullptr);
  for (int h = 1; h <= 20; ++h) EXPECT_TRUE(ColorAt(h, 0) == ((h - 1) % 2 ? kRed : kBlue)) << h;
}

TEST_F(CopyBitsTest, SourceRectanglesBeyondTheSourceCopyOnlyWhatExists) {
  const tb::Rect r = R(0, 0, 4, 4);
  tb::GWorldPtr src = Extra(32, r);
  tb::SetGWorld(src, nullptr);
  tb::PaintRect(&r);
  tb::SetGWorld(world_, nullptr);
  const tb::Rect from = R(-4, -4, 8, 8), to = R(10, 10, 22, 22);
  // Both rectangles are 12 by 12, so nothing is scaled and source pixel 0 lands at 14. The 4 by 4
  // pixels that exist fill 14 to 17, which makes 16 inked pixels.
  tb::CopyBits(BitsOf(src), Bits(), &from, &to, tb::srcCopy, nullptr);
  EXPECT_EQ(Ink().size(), 16u);
  EXPECT_TRUE(IsInk(14, 14));
  EXPECT_TRUE(IsInk(17, 17));
  EXPECT_FALSE(IsInk(13, 14));
}

}  // namespace

}  // namespace copybits_test
