// The drawing callback table with its QuickDraw implementation, the pen and fill helpers and the
// picture helpers, drawn into an offscreen world.
#include <gtest/gtest.h>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/quickdraw.h"
#include "plandraw/draw_procs.h"
#include "platform/quickdraw_test_fixture.h"
#include "windows/view3d_state.h"
#include "M/store/view3d_access.h"

namespace draw_procs_test {

namespace {

using qdtest::R;

// Each test draws through the callback table or calls a helper directly, then reads back the pen
// state, single pixels or handle validity. The fixture sets up the base QuickDraw test first, then
// resets the 3D view state and fills the table, so a test can fetch it with GetDrawProcs straight
// away. Polygon tests follow a fixed order: openPoly, moveTo and lineTo, closePoly, then a slot
// that paints or shades the current polygon. Picture tests also pin down who owns the handle after
// a call, as some helpers dispose of what they are given.
class DrawProcsTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    Reset3DViewState();
    InitDrawProcs();
  }
  // Undoes the set-up in reverse: the view state is reset before the base fixture goes down.
  void TearDown() override {
    Reset3DViewState();
    QuickDrawTest::TearDown();
  }
};

// With the option on, a width above zero gives a 2-pixel pen and zero or less gives 1; with it
// off, the pen stays at 1 even for width 7.
TEST_F(DrawProcsTest, PenWidthIsOneOrTwoByTheWidePenOption) {
  struct Case {
    int16_t options;  // the thick-line option
    int16_t width;
    int16_t expected;
  };
  const Case cases[] = {
      {1, 0, 1}, {1, -3, 1}, {1, 1, 2}, {1, 7, 2}, {0, 0, 1}, {0, 1, 1}, {0, 7, 1},
  };
  for (const Case& c : cases) {
    SetViewOpt04(c.options);
    // A 5 by 5 pen matches no expected value, so a penWidth call that did nothing would fail.
    tb::PenSize(5, 5);
    GetDrawProcs().penWidth(c.width);
    tb::PenState st{};
    tb::GetPenState(&st);
    EXPECT_EQ(st.pnSize.h, c.expected) << "options " << c.options << " width " << c.width;
    EXPECT_EQ(st.pnSize.v, c.expected);
  }
}

// The argument order differs from the Rect fields, which run top, left, bottom, right. Read that
// way, 10, 20, 30, 40 would cover 20 to 40 across, and the point (10, 20) would stay blank.
TEST_F(DrawProcsTest, FillRectPatTakesLeftTopRightBottom) {
  tb::Pattern black{};
  GetStdPattern(&black, 0);
  FillRectPat(10, 20, 30, 40, &black);
  EXPECT_TRUE(IsInk(10, 20));
  EXPECT_TRUE(IsInk(29, 39));
  EXPECT_FALSE(IsInk(30, 20)) << "right edge is 30";
  EXPECT_FALSE(IsInk(10, 40)) << "bottom edge is 40";
  EXPECT_FALSE(IsInk(9, 20));
  EXPECT_FALSE(IsInk(10, 19));
}

TEST_F(DrawProcsTest, ShadeOutsideZeroToFourFillsBlackAndEndsTheBracket) {
  const DrawProcs& p = GetDrawProcs();
  struct Case {
    int16_t shade;
    bool black;
  };
  // 4 is the last shade in range and is black itself; 5 and -1 lie just outside and give the same
  // result. 0 leaves the inside blank.
  for (const Case c : {Case{5, true}, Case{-1, true}, Case{4, true}, Case{0, false}}) {
    // Without this the black fill from shade 4 would still be there when shade 0 expects a blank
    // centre.
    tb::EraseRect(&Map().bounds);
    p.openPoly();
    p.moveTo(2, 2);
    p.lineTo(30, 2);
    p.lineTo(30, 30);
    p.lineTo(2, 30);
    p.lineTo(2, 2);
    p.closePoly();
    ASSERT_NE(CurDrawPoly(), nullptr);
    p.shadeCurPoly(c.shade);
    EXPECT_EQ(CurDrawPoly(), nullptr) << "the slot disposes of the polygon";
    EXPECT_EQ(IsInk(15, 15), c.black) << "shade " << c.shade;
    EXPECT_TRUE(IsInk(2, 15)) << "the polygon is framed";
  }
}

TEST_F(DrawProcsTest, PaintCurPolyKeepsThePen) {
  const DrawProcs& p = GetDrawProcs();
  // A white pattern in xor mode changes no pixels, so ink at (8, 3) proves that the slot paints
  // with the pattern passed in and not with the current pen.
  tb::PenMode(tb::patXor);
  tb::PenPat(&tb::qd.white);
  p.openPoly();
  p.moveTo(0, 0);
  p.lineTo(10, 0);
  p.lineTo(10, 10);
  p.lineTo(0, 0);
  p.closePoly();
  tb::Pattern black{};
  GetStdPattern(&black, 0);
  p.paintCurPoly(&black);
  EXPECT_TRUE(IsInk(8, 3));
  tb::PenState st{};
  tb::GetPenState(&st);
  EXPECT_EQ(st.pnMode, tb::patXor);
  // The first row of white is 0x00, so the black used for painting has not stayed in the pen.
  EXPECT_EQ(st.pnPat.pat[0], 0x00);
}

// Two rows are compared because the grey patterns change from row to row, as with 0xAA then 0x55.
TEST_F(DrawProcsTest, PenHelpersUseTheStandardPatterns) {
  struct Case {
    void (*helper)();
    uint8_t row0, row1;
  };
  const Case cases[] = {{PenPatWhite, 0x00, 0x00}, {PenPatBlack, 0xFF, 0xFF}, {PenPatGray, 0xAA, 0x55},
                        {PenPatLtGray, 0x88, 0x22}, {PenPatDkGray, 0xDD, 0x77}};
  for (const Case& c : cases) {
    c.helper();
    tb::PenState st{};
    tb::GetPenState(&st);
    EXPECT_EQ(st.pnPat.pat[0], c.row0);
    EXPECT_EQ(st.pnPat.pat[1], c.row1);
  }
  PenXorGray();
  tb::PenState st{};
  tb::GetPenState(&st);
  EXPECT_EQ(st.pnMode, tb::patXor);
  EXPECT_EQ(st.pnPat.pat[0], 0xAA);
}

TEST_F(DrawProcsTest, ImagePanesAreTheQuadrants) {
  SetQuadImagePanes(100, 60);
  tb::Rect r{};
  // Pane 4 is the whole 100 by 60 image, while pane 0 is the bottom right quadrant, starting one
  // past each half: 100 / 2 + 1 = 51 and 60 / 2 + 1 = 31.
  GetImagePane(4, &r);
  EXPECT_EQ(r.bottom, 60);
  EXPECT_EQ(r.right, 100);
  GetImagePane(0, &r);
  EXPECT_EQ(r.top, 31);
  EXPECT_EQ(r.left, 51);
  const tb::RGBColor red{0xFFFF, 0, 0};
  EraseImagePane(&red);
  EXPECT_EQ(ColorAt(60, 40).red, 0xFFFF);
  // White also has full red, so only the missing green shows that the pane was really painted red.
  EXPECT_TRUE(ColorAt(60, 40).green == 0);
  EXPECT_EQ(ColorAt(10, 10).green, 0xFFFF) << "only pane 0 is erased";
}

// The limit is 24 bytes. A shorter handle is disposed of by the check itself, so a caller must not
// touch it after a false result; a handle that passes still belongs to the caller.
TEST_F(DrawProcsTest, IsValidPictureDisposesShortHandles) {
  tb::Handle shortOne = tb::NewHandleClear(23);
  EXPECT_FALSE(IsValidPicture(reinterpret_cast<tb::PicHandle>(shortOne)));
  EXPECT_FALSE(tb::IsValidHandle(shortOne));
  tb::Handle ok = tb::NewHandleClear(24);
  EXPECT_TRUE(IsValidPicture(reinterpret_cast<tb::PicHandle>(ok)));
  EXPECT_TRUE(tb::IsValidHandle(ok));
  tb::DisposeHandle(ok);
  EXPECT_FALSE(IsValidPicture(nullptr));
}

// A null picture is reported through the return value -1111.
TEST_F(DrawProcsTest, ShowPictInWindowWithoutPicture) { EXPECT_EQ(ShowPictInWindow(nullptr, "x", nullptr), -1111); }

TEST_F(DrawProcsTest, PictToPixelsGivesFourBytesAPixel) {
  const tb::RGBColor red{0xFFFF, 0, 0};
  tb::RGBForeColor(&red);
  const tb::Rect block = R(0, 0, 4, 3);
  tb::PaintRect(&block);
  tb::Handle pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world_), &block, 0, 0);
  ASSERT_NE(pict, nullptr);
  int32_t w = 0, h = 0;
  tb::Handle pixels = PictToPixels(reinterpret_cast<tb::PicHandle>(pict), 0, 0, false, &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  // Four bytes for each of 4 by 3 pixels makes 48, with no padding at the row ends.
  EXPECT_EQ(tb::GetHandleSize(pixels), 4 * 4 * 3);
  EXPECT_FALSE(tb::IsValidHandle(pict)) << "the picture is disposed of";
  // Pixel bytes as the world keeps them: pad, red, green, blue; every row packed 4 pixels long
  // whatever the world's own row length.
  const auto* px = reinterpret_cast<const uint8_t*>(*pixels);
  for (int32_t i = 0; i < w * h; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(px[4 * i + 1], 0xFF);
    EXPECT_EQ(px[4 * i + 2], 0x00);
    EXPECT_EQ(px[4 * i + 3], 0x00);
  }
  tb::DisposeHandle(pixels);
}

// Unlike PictToPixels, this variant leaves the picture with the caller on success and on failure,
// hence the DisposeHandle at the end.
TEST_F(DrawProcsTest, PictToPixelsAt72KeepsThePictureAndTakesTheBackgroundGiven) {
  const tb::RGBColor red{0xFFFF, 0, 0};
  tb::RGBForeColor(&red);
  const tb::Rect block = R(0, 0, 2, 3);
  tb::PaintRect(&block);
  tb::Handle pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world_), &block, 0, 0);
  ASSERT_NE(pict, nullptr);
  const tb::RGBColor green{0, 0xFFFF, 0};
  int32_t w = 0, h = 0;
  tb::Handle pixels = PictToPixelsAt72(reinterpret_cast<tb::PicHandle>(pict), &green, &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  EXPECT_TRUE(tb::IsValidHandle(pict)) << "the caller keeps the picture";
  // Byte 1 is the red of the first pixel. The green background would give 0x00 here, so the
  // picture covers it.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(*pixels)[1], 0xFF);
  tb::DisposeHandle(pixels);
  // A frame turned inside out gives no pixels.
  (**reinterpret_cast<tb::PicHandle>(pict)).picFrame = tb::Rect{0, 0, -5, 10};
  EXPECT_EQ(PictToPixelsAt72(reinterpret_cast<tb::PicHandle>(pict), nullptr, &w, &h), nullptr);
  EXPECT_EQ(w, 0);
  tb::DisposeHandle(pict);
}

// R takes left, top, right, bottom, so the frames have a negative width, a negative height, no
// area, and a span of 64000, which is more than an int16_t can hold.
TEST_F(DrawProcsTest, PictToPixelsRefusesDamagedFrames) {
  struct Case {
    tb::Rect frame;
  };
  const Case cases[] = {{R(0, 0, -5, 10)}, {R(0, 0, 10, -5)}, {R(0, 0, 0, 0)}, {R(-32000, -32000, 32000, 32000)}};
  for (const Case& c : cases) {
    // 64 bytes is well above the 24 that IsValidPicture asks for, so the frame is what varies
    // here, not the handle size.
    tb::Handle pict = tb::NewHandleClear(64);
    auto* pic = reinterpret_cast<tb::Picture*>(*pict);
    pic->picFrame = c.frame;
    // Starting from -1 shows that the call itself writes the zeros when it fails.
    int32_t w = -1, h = -1;
    EXPECT_EQ(PictToPixels(reinterpret_cast<tb::PicHandle>(pict), 0, 0, false, &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(tb::IsValidHandle(pict)) << "disposed in every case";
  }
}

}  // namespace

}  // namespace draw_procs_test
