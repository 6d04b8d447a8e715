// Turning offscreen worlds: angle normalising, the turned size and offsets, quarter turns by pixel
// depth, any angle by sampling, mirroring and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geom/geom_tolerances.h"
#include "plandraw/pixmap_rotate.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"

namespace pixmap_rotate_test {

namespace {

using qdtest::R;

TEST(QuarterTurnOf, NormalisesBeforeDeciding) {
  struct Case {
    double angle;
    int16_t quarter;
  };
  // The tolerance around a quarter turn lies between 0.00009 and 0.0002 radians. An angle inside
  // it yields 0 to 3, so 6.28318 and -0.00009 both count as no turn, and an angle outside it
  // yields -1. Negative angles are wrapped first, which makes -kPi / 2 three quarters, and NaN
  // falls back to 0.
  const Case cases[] = {{0.0, 0},          {6.28318, 0},           {kTwoPi, 0},          {-0.00009, 0},
                        {kPi / 2, 1},      {kPi, 2},               {3 * kPi / 2, 3},     {-kPi / 2, 3},
                        {kPi / 2 + 0.00009, 1}, {kPi / 2 + 0.0002, -1}, {0.3, -1},        {-kPi, 2},
                        {std::nan(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(QuarterTurnOf(c.angle), c.quarter) << c.angle;
  // Compared exactly, because an angle just short of a full turn has to become 0.0 itself and not
  // merely something near it.
  EXPECT_EQ(NormRotAngle(6.28318), 0.0);
  EXPECT_NEAR(NormRotAngle(-kPi / 2), 3 * kPi / 2, 1e-12);
}

TEST(RotatePoint, RoundsAndClampsToSixteenBits) {
  // The sine is passed before the cosine, so this is a quarter turn that carries (10, 0) to (0,
  // 10).
  const tb::Point p = RotatePoint(10, 0, 1.0, 0.0);
  EXPECT_EQ(p.h, 0);
  EXPECT_EQ(p.v, 10);
  // Here v would be 40000 * (0.644 + 0.765), about 56360, which does not fit a 16-bit coordinate
  // and has to stop at 32767 instead of wrapping negative.
  const tb::Point q = RotatePoint(40000, 40000, std::sin(0.7), std::cos(0.7));
  EXPECT_EQ(q.v, 32767);
}

TEST(RotatedSize, TurnsTheBoxAndGivesTheSourceCorner) {
  struct Case {
    double angle;
    int32_t w, h;
    int32_t outW, outH;
    double hOff, vOff;  // pixels
  };
  // The offsets name the source point that lands on the top-left corner of the turned box. At kPi
  // / 2 that is the source's top right, (30, 0). At kPi / 4 the 14.14 pixel box is cut to 14 and
  // its corner lies above the source, hence the negative v.
  const Case cases[] = {
      {0.0, 30, 20, 30, 20, 0, 0},       {kPi / 2, 30, 20, 20, 30, 30, 0},   {kPi, 30, 20, 30, 20, 30, 20},
      {-kPi / 2, 30, 20, 20, 30, 0, 20}, {kPi / 4, 10, 10, 14, 14, 4.9497, -4.9497},
  };
  for (const Case& c : cases) {
    int32_t w = c.w, h = c.h;
    tb::Fixed hOff = -1, vOff = -1;
    RotatedSize(&w, &h, c.angle, false, nullptr, &hOff, &vOff);
    EXPECT_EQ(w, c.outW) << c.angle;
    EXPECT_EQ(h, c.outH) << c.angle;
    // The offsets are 16.16 fixed point, so dividing by 65536 gives pixels.
    EXPECT_NEAR(hOff / 65536.0, c.hOff, 0.01) << c.angle;
    EXPECT_NEAR(vOff / 65536.0, c.vOff, 0.01) << c.angle;
  }
  int32_t w = 30, h = 20;
  // Nonzero starting values show that an empty cut really writes zeros into the offsets.
  tb::Fixed hOff = 5, vOff = 5;
  const tb::Rect outside = R(40, 0, 50, 10);
  RotatedSize(&w, &h, 0.3, true, &outside, &hOff, &vOff);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(hOff, 0);
  EXPECT_EQ(vOff, 0);
  // The size is both input and output, and the empty cut above left it at 0 x 0.
  w = 30;
  h = 20;
  // The clip is first cut to the 30 x 20 source, leaving 20 x 5 pixels, and the quarter turn then
  // swaps these to 5 x 20.
  const tb::Rect part = R(10, 5, 50, 10);
  RotatedSize(&w, &h, kPi / 2, true, &part, &hOff, &vOff);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 20);
}

class RotateWorldTest : public qdtest::QuickDrawTest {
 protected:
  void TearDown() override {
    // made_ owns the worlds from both Source and Turn, so tests never dispose of one themselves.
    // They go before the base fixture is torn down.
    for (tb::GWorldPtr w : made_) tb::DisposeGWorld(w);
    made_.clear();
    QuickDrawTest::TearDown();
  }
  // A source world of the depth with black pixels at the given places (local coordinates).
  tb::GWorldPtr Source(int16_t depth, int16_t w, int16_t h, const std::vector<std::pair<int, int>>& black) {
    tb::GWorldPtr g = nullptr;
    const tb::Rect b = R(0, 0, w, h);
    EXPECT_EQ(tb::NewGWorld(&g, depth, &b, nullptr, nullptr, 0), tb::noErr);
    made_.push_back(g);
    tb::CGrafPtr port = nullptr;
    tb::GDHandle dev = nullptr;
    // The current port and device are saved here and put back after painting, so building a source
    // does not redirect later drawing.
    tb::GetGWorld(&port, &dev);
    tb::SetGWorld(g, nullptr);
    tb::ForeColor(tb::blackColor);
    for (auto [x, y] : black) {
      const tb::Rect px = R(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 1),
                            static_cast<int16_t>(y + 1));
      tb::PaintRect(&px);
    }
    tb::SetGWorld(port, dev);
    return g;
  }
  tb::GWorldPtr Turn(tb::GWorldPtr src, double angle, bool mirror, const tb::Rect* clip = nullptr) {
    tb::GWorldPtr out = nullptr;
    EXPECT_EQ(NewRotatedGWorld(src, &out, angle, mirror, clip), tb::noErr);
    if (out != nullptr) made_.push_back(out);
    return out;
  }
  // Reads the pixel straight from memory, so the result does not depend on the drawing calls under
  // test. Dark means that all three components are below half.
  static bool Dark(tb::GWorldPtr g, int x, int y) {
    const tb::PixMap& pm = **tb::GetGWorldPixMap(g);
    // The top two bits of rowBytes are flags, not part of the row length, and must be masked off
    // before stepping down rows.
    const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) +
                      static_cast<size_t>(y - pm.bounds.top) * (pm.rowBytes & 0x3FFF);
    const int px = x - pm.bounds.left;
    tb::RGBColor c{};
    if (pm.pixelSize == 32) {
      c = tb::RGBColor{static_cast<uint16_t>(row[4 * px + 1] << 8), static_cast<uint16_t>(row[4 * px + 2] << 8),
                       static_cast<uint16_t>(row[4 * px + 3] << 8)};
    } else if (pm.pixelSize == 16) {
      const uint32_t v = (uint32_t{row[2 * px]} << 8) | row[2 * px + 1];
      c = tb::RGBColor{static_cast<uint16_t>(((v >> 10) & 31) << 11), static_cast<uint16_t>(((v >> 5) & 31) << 11),
                       static_cast<uint16_t>((v & 31) << 11)};
    } else {
      const int d = pm.pixelSize, bit = px * d;
      // Packed pixels start at the high bits of a byte. At depth 2, pixel 5 begins at bit 10, so
      // it is in byte 1, shifted down by 4 and masked with 3. The index goes through the map's own
      // colour table, so no index is assumed to be black.
      const uint32_t index = d == 8 ? row[px] : (row[bit >> 3] >> (8 - d - (bit & 7))) & ((1u << d) - 1);
      c = (*pm.pmTable)->ctTable[index].rgb;
    }
    return c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000;
  }
  // Lists positions row by row, whereas pairs sort by x first, so callers sort before comparing
  // with a hand-written list.
  static std::vector<std::pair<int, int>> DarkPixels(tb::GWorldPtr g) {
    std::vector<std::pair<int, int>> out;
    const tb::Rect b = (*tb::GetGWorldPixMap(g))->bounds;
    for (int y = b.top; y < b.bottom; ++y) {
      for (int x = b.left; x < b.right; ++x) {
        if (Dark(g, x, y)) out.emplace_back(x, y);
      }
    }
    return out;
  }
  static tb::Rect Bounds(tb::GWorldPtr g) { return (*tb::GetGWorldPixMap(g))->bounds; }

  std::vector<tb::GWorldPtr> made_;
};

TEST_F(RotateWorldTest, QuarterTurnsMovePixelsAtEveryDepth) {
  // Source 5 x 3 with a mark at (0, 0) and (4, 1).
  struct Case {
    double angle;
    int w, h;
    std::vector<std::pair<int, int>> expect;
  };
  // Counter-clockwise on the screen: the right end of the top row goes to the top-left.
  const Case cases[] = {
      {0.0, 5, 3, {{0, 0}, {4, 1}}},
      {kPi / 2, 3, 5, {{1, 0}, {0, 4}}},
      {kPi, 5, 3, {{0, 1}, {4, 2}}},
      {-kPi / 2, 3, 5, {{2, 0}, {1, 4}}},
  };
  // Below 8 bits several pixels share a byte, and a row of five does not end on a byte boundary at
  // depths 1, 2 and 4. For kPi / 2 the expected move is (x, y) to (y, 4 - x), so (4, 1) goes to
  // (1, 0).
  for (int16_t depth : {1, 2, 4, 8, 16, 32}) {
    tb::GWorldPtr src = Source(depth, 5, 3, {{0, 0}, {4, 1}});
    for (const Case& c : cases) {
      tb::GWorldPtr out = Turn(src, c.angle, false);
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(Bounds(out).right, c.w) << depth << " " << c.angle;
      EXPECT_EQ(Bounds(out).bottom, c.h) << depth << " " << c.angle;
      auto got = DarkPixels(out);
      auto want = c.expect;
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << "depth " << depth << " angle " << c.angle;
    }
  }
}

TEST_F(RotateWorldTest, OneBitPictureTurnedKeepsItsBlackPixels) {
  std::vector<std::pair<int, int>> marks;
  for (int i = 0; i < 12; ++i) marks.emplace_back(i, 2);  // a bar along row 2
  tb::GWorldPtr src = Source(1, 12, 6, marks);
  tb::GWorldPtr quarter = Turn(src, kPi / 2, false);
  ASSERT_NE(quarter, nullptr);
  std::vector<std::pair<int, int>> want;
  // With a source 12 wide, (i, 2) goes to (2, 11 - i), so the bar becomes column 2.
  for (int i = 0; i < 12; ++i) want.emplace_back(2, 11 - i);
  auto got = DarkPixels(quarter);
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  // Off the quarter turns the bar is sampled: it stays black, about as long, and nothing else is.
  tb::GWorldPtr skew = Turn(src, 0.4, false);
  ASSERT_NE(skew, nullptr);
  const auto dark = DarkPixels(skew);
  // Sampling a skewed bar rounds differently along its length, so the count may stray a little
  // from the 12 source pixels.
  EXPECT_GE(dark.size(), 11u);
  EXPECT_LE(dark.size(), 16u);
}

TEST_F(RotateWorldTest, MirroringAtAngleZeroFlipsLeftToRight) {
  for (int16_t depth : {1, 4, 32}) {
    tb::GWorldPtr src = Source(depth, 7, 2, {{0, 0}, {1, 0}, {5, 1}});
    tb::GWorldPtr out = Turn(src, 0.0, true);
    ASSERT_NE(out, nullptr);
    auto got = DarkPixels(out);
    std::sort(got.begin(), got.end());
    // In a row of seven, x becomes 6 - x: 0, 1 and 5 turn into 6, 5 and 1, while the rows stay.
    // The list is already in sorted order.
    const std::vector<std::pair<int, int>> want{{1, 1}, {5, 0}, {6, 0}};
    EXPECT_EQ(got, want) << depth;
  }
}

TEST_F(RotateWorldTest, AnyAnglePathAgreesWithTheQuarterTurnsNearThem) {
  // Just beside pi/2 the sampling path runs; it must give the quarter turn's picture.
  std::vector<std::pair<int, int>> marks{{0, 0}, {3, 1}, {6, 4}, {2, 5}};
  for (int16_t depth : {1, 8, 32}) {
    tb::GWorldPtr src = Source(depth, 8, 6, marks);
    tb::GWorldPtr exact = Turn(src, kPi / 2, false);
    // 0.0005 is outside the quarter-turn tolerance, yet across 8 pixels it moves a sample by only
    // about 0.004 pixel, so both pictures must match.
    tb::GWorldPtr near = Turn(src, kPi / 2 + 0.0005, false);
    ASSERT_NE(exact, nullptr);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(DarkPixels(near), DarkPixels(exact)) << depth;
  }
}

TEST_F(RotateWorldTest, ClipCutsTheSourceAndAnEmptyClipMakesNoPixels) {
  tb::GWorldPtr src = Source(32, 10, 10, {{1, 1}, {8, 8}});
  const tb::Rect half = R(5, 5, 10, 10);
  tb::GWorldPtr out = Turn(src, 0.0, false, &half);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Bounds(out).right, 5);
  EXPECT_EQ(Bounds(out).bottom, 5);
  // The clip's corner becomes the new origin: (8, 8) less (5, 5) is (3, 3), and the mark at (1, 1)
  // is cut away.
  const std::vector<std::pair<int, int>> want{{3, 3}};
  EXPECT_EQ(DarkPixels(out), want);
  // An empty cut turns into a 0 x 0 size, for which the platform makes no world.
  const tb::Rect outside = R(20, 20, 30, 30);
  // The pointer starts out non-null, so the null check below proves that a failed call clears it.
  // Turn is not used because it expects success.
  tb::GWorldPtr none = reinterpret_cast<tb::GWorldPtr>(&none);
  EXPECT_NE(NewRotatedGWorld(src, &none, 0.7, false, &outside), tb::noErr);
  EXPECT_EQ(none, nullptr);
}

TEST_F(RotateWorldTest, DifferentDepthsCopyNothing) {
  tb::GWorldPtr a = Source(8, 4, 4, {{1, 1}});
  tb::GWorldPtr b = Source(32, 4, 4, {});
  // Had anything been copied, the mark at (1, 1) in the 8-bit source would show up in the blank
  // 32-bit world.
  RotatePixMap(tb::GetGWorldPixMap(a), tb::GetGWorldPixMap(b), 0.0, false, nullptr, 0, 0);
  EXPECT_TRUE(DarkPixels(b).empty());
}

TEST_F(RotateWorldTest, WideOneBitMapsTurnWithoutOverflow) {
  // The widest map: its offsets come close to the 16.16 limit, and the products of the steps with
  // the column pass it; both ends of the row survive the turn by a little more than pi.
  tb::GWorldPtr src = Source(1, 32767, 3, {{32760, 1}, {32761, 1}, {0, 1}, {1, 1}});
  tb::GWorldPtr whole = Turn(src, kPi + 0.0002, false);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(Bounds(whole).right, 32767);
  const auto dark = DarkPixels(whole);
  ASSERT_FALSE(dark.empty());
  int lo = 1 << 30, hi = -1;
  for (auto [x, y] : dark) {
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  // The half turn sends x to 32766 - x, so the marks at 32760 and 32761 arrive near 6 and 5, and
  // those at 0 and 1 near the right end. The limits leave a few pixels for sampling.
  EXPECT_LE(lo, 8);
  EXPECT_GE(hi, 32758);
}

}  // namespace

}  // namespace pixmap_rotate_test
