/*
 * Draws through a GDI device context obtained for the fixture's QuickDraw world, then reads the
 * world's pixels back to see which ones changed and in what colour. The fixture clears the world
 * and takes the context before each test, and releases the world's contexts before the base class
 * tears down. Tests that select a pen or brush keep the object it displaced and select that back
 * before deleting their own.
 */
#include "platform/win32/gdi_dc.h"

#include <gtest/gtest.h>

#include "platform/quickdraw_test_fixture.h"
#include "platform/win32/system_info.h"

namespace gdi_dc_test {

namespace {

using qdtest::R;

class GdiDcTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    Clear();
    dc_ = w32::GetPortContext(world_, 0);
  }
  void TearDown() override {
    w32::ReleasePortContexts(world_);
    QuickDrawTest::TearDown();
  }
  w32::HDC dc_ = nullptr;
};

TEST_F(GdiDcTest, LinesStopBeforeTheirEndPoint) {
  w32::HPEN red = w32::CreatePen(w32::PS_SOLID, 1, w32::RGB(255, 0, 0));
  w32::HGDIOBJ old = w32::SelectObject(dc_, red);
  ASSERT_NE(old, nullptr);
  w32::MoveToEx(dc_, 5, 10, nullptr);
  w32::LineTo(dc_, 20, 10);
  EXPECT_TRUE(tb::operator==(ColorAt(5, 10), qdtest::kRed));
  EXPECT_TRUE(tb::operator==(ColorAt(19, 10), qdtest::kRed));
  // The end point is excluded: a line from x 5 to x 20 inks 5 through 19.
  EXPECT_FALSE(IsInk(20, 10));
  // The port's own pen and colours are untouched.
  tb::RGBColor fore;
  tb::GetForeColor(&fore);
  EXPECT_TRUE(tb::operator==(fore, qdtest::kBlack));
  // A selected pen cannot be deleted; once deselected it can.
  EXPECT_FALSE(w32::DeleteObject(red));
  w32::SelectObject(dc_, old);
  EXPECT_TRUE(w32::DeleteObject(red));
}

TEST_F(GdiDcTest, SunkenEdgeColoursAndAdjust) {
  w32::RECT r{10, 10, 30, 20};
  ASSERT_TRUE(w32::DrawEdge(dc_, &r, w32::EDGE_SUNKEN, w32::BF_RECT | w32::BF_ADJUST));
  // Widens each 8-bit channel to 16 bits by repeating the byte, so 0x80 becomes 0x8080 and 0xFF
  // becomes 0xFFFF.
  auto rgb = [](w32::COLORREF c) {
    return tb::RGBColor{static_cast<uint16_t>(w32::GetRValue(c) * 0x101), static_cast<uint16_t>(w32::GetGValue(c) * 0x101),
                        static_cast<uint16_t>(w32::GetBValue(c) * 0x101)};
  };
  EXPECT_TRUE(tb::operator==(ColorAt(15, 10), rgb(w32::GetSysColor(w32::COLOR_3DSHADOW))));
  EXPECT_TRUE(tb::operator==(ColorAt(15, 19), rgb(w32::GetSysColor(w32::COLOR_3DHILIGHT))));
  EXPECT_TRUE(tb::operator==(ColorAt(15, 11), rgb(w32::GetSysColor(w32::COLOR_3DDKSHADOW))));
  EXPECT_TRUE(tb::operator==(ColorAt(15, 18), rgb(w32::GetSysColor(w32::COLOR_3DLIGHT))));
  EXPECT_FALSE(IsInk(15, 15));
  // The edge is two pixels thick, one outer and one inner, so BF_ADJUST moves left from 10 to 12
  // and bottom from 20 to 18.
  EXPECT_EQ(r.left, 12);
  EXPECT_EQ(r.bottom, 18);
}

TEST_F(GdiDcTest, PatBltFillsWithTheBrush) {
  w32::HBRUSH blue = w32::CreateSolidBrush(w32::RGB(0, 0, 255));
  w32::HGDIOBJ old = w32::SelectObject(dc_, blue);
  ASSERT_TRUE(w32::PatBlt(dc_, 2, 3, 4, 5, w32::PATCOPY));
  EXPECT_TRUE(tb::operator==(ColorAt(2, 3), qdtest::kBlue));
  // Origin (2, 3) with size 4 by 5 covers x 2 to 5 and y 3 to 7, so this is the last pixel inside.
  EXPECT_TRUE(tb::operator==(ColorAt(5, 7), qdtest::kBlue));
  EXPECT_FALSE(IsInk(6, 3));
  EXPECT_FALSE(IsInk(2, 8));
  ASSERT_TRUE(w32::PatBlt(dc_, 2, 3, 4, 5, w32::DSTINVERT));
  // Inverting blue flips every channel, which gives yellow.
  EXPECT_TRUE(tb::operator==(ColorAt(2, 3), (tb::RGBColor{0xFFFF, 0xFFFF, 0})));
  w32::SelectObject(dc_, old);
  w32::DeleteObject(blue);
  EXPECT_EQ(w32::GetDeviceCaps(dc_, w32::RASTERCAPS) & w32::RC_BITBLT, w32::RC_BITBLT);
}

}  // namespace

}  // namespace gdi_dc_test
