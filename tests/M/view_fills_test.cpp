// The 3D view's fill polygons painted on a real offscreen port with the program's drawing procs: a
// square with a hole, in each shade, hidden or without a colour, with damaged contour ends, and with
// its edges as line records in line mode 3; the port's colour is put back after each.
#include "views3d/output/view_fills.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "plandraw/draw_procs.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "store/cut_test_bodies.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_xforms.h"

namespace view_fills_test {

namespace {

using namespace cut_test_bodies;

constexpr int16_t kW = 300, kH = 200;
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000;

class ViewFills : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    ResetVectOut3D();
    InitDrawProcs();
    SetView3DImageRect(0, 0, kH, kW);
    SetView3DMethod(10);
    AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
    ASSERT_EQ(ProcessModel3D(false, false), 0);
    SetUpModelView(kW, kH, true, false, false);
    const tb::Rect bounds{0, 0, kH, kW};
    tb::GetGWorld(&savedPort_, &savedDevice_);
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), 0);
    tb::SetGWorld(world_, nullptr);
    tb::EraseRect(&bounds);
    // The square of pixels 100..180 across and 60..140 down, with a hole of 130..150 / 90..110.
    const ViewXform t = TopViewXform();
    auto plane = [&](int h, int v) { return Coord{(h - t.hOffset) / t.hScale, (-v - t.vOffset) / t.vScale}; };
    const Coord pts[9] = {{0, 0},           plane(100, 60),  plane(180, 60),  plane(180, 140), plane(100, 140),
                          plane(130, 90),   plane(150, 90),  plane(150, 110), plane(130, 110)};
    std::memcpy(pts_, pts, sizeof pts);
  }
  void TearDown() override {
    tb::SetGWorld(savedPort_, savedDevice_);
    if (world_ != nullptr) tb::DisposeGWorld(world_);
    ResetVectOut3D();
    ResetEnv3D();
    m3d::ReleaseModelStore();
  }
  uint32_t Pixel(int h, int v) const {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world_);
    const auto* row = reinterpret_cast<const uint8_t*>((**pm).baseAddr) + static_cast<size_t>(v) * ((**pm).rowBytes & 0x3FFF);
    // The bytes of a pixel: a spare byte, then red, green and blue.
    const uint8_t* p = row + 4 * h;
    return uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }
  // The pixels of the square's inside (hole and rim left out) that have colour c.
  int CountInside(uint32_t c) const {
    int n = 0;
    for (int v = 64; v < 137; ++v) {
      for (int h = 104; h < 177; ++h) {
        if (h >= 126 && h <= 154 && v >= 86 && v <= 114) continue;
        n += Pixel(h, v) == c ? 1 : 0;
      }
    }
    return n;
  }
  static constexpr int kInsideCount = 73 * 73 - 29 * 29;
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  Coord pts_[9];
  const int32_t ends_[3] = {0, 4, 8};
  const tb::RGBColor red_{0xFFFF, 0, 0};
};

TEST_F(ViewFills, EachShadeFillsTheSquareButNotItsHoleAndTheColourIsPutBack) {
  SetVectOut3D(4, 4, 2, 2, 2, 1);  // line mode 1: the area alone
  struct Case {
    int16_t shade;
    int minRed, maxRed;  // of the inside pixels
  };
  const Case cases[] = {
      {0, kInsideCount, kInsideCount},          // solid
      {1, kInsideCount / 2, kInsideCount - 1},  // dark grey: most, not all
      {2, kInsideCount / 3, 2 * kInsideCount / 3},
      {3, 1, kInsideCount / 2},                 // light grey: some
      {4, 0, 0},                                // nothing
  };
  for (const Case& c : cases) {
    const tb::Rect all{0, 0, kH, kW};
    tb::EraseRect(&all);
    const tb::RGBColor blue{0, 0, 0xFFFF};
    tb::RGBForeColor(&blue);
    EXPECT_EQ(DrawViewPolygon(2, ends_, pts_, 0, &red_, c.shade), 0) << c.shade;
    const int red = CountInside(kRed);
    EXPECT_GE(red, c.minRed) << "shade " << c.shade;
    EXPECT_LE(red, c.maxRed) << "shade " << c.shade;
    EXPECT_EQ(red + CountInside(kWhite), kInsideCount) << "only the colour and the white underneath, shade " << c.shade;
    EXPECT_EQ(Pixel(140, 100), kWhite) << "the hole stays empty, shade " << c.shade;
    EXPECT_EQ(Pixel(50, 30), kWhite) << "outside, shade " << c.shade;
    EXPECT_EQ(Pixel(250, 170), kWhite) << "outside, shade " << c.shade;
    tb::RGBColor after{};
    tb::GetForeColor(&after);
    EXPECT_EQ(after.blue, 0xFFFF) << "the fore colour is put back, shade " << c.shade;
    EXPECT_EQ(after.red, 0) << "the fore colour is put back, shade " << c.shade;
  }
}

TEST_F(ViewFills, AHiddenOrColourlessOrDamagedPolygonPaintsNothing) {
  SetVectOut3D(4, 4, 2, 2, 2, 1);
  EXPECT_EQ(DrawViewPolygon(2, ends_, pts_, 1, &red_, 0), 0);
  EXPECT_EQ(DrawViewPolygon(2, ends_, pts_, 0, nullptr, 0), 0);
  const int32_t notFromZero[3] = {1, 4, 8};
  const int32_t falling[3] = {0, 6, 4};
  const int32_t empty[3] = {0, 4, 4};
  for (const int32_t* ends : {notFromZero, falling, empty}) {
    EXPECT_EQ(DrawViewPolygon(2, ends, pts_, 0, &red_, 0), -1111);
  }
  EXPECT_EQ(DrawViewPolygon(0, ends_, pts_, 0, &red_, 0), -1111);
  EXPECT_EQ(DrawViewPolygon(2, nullptr, pts_, 0, &red_, 0), -1111);
  EXPECT_EQ(CountInside(kRed), 0);
  EXPECT_EQ(CountInside(kWhite), kInsideCount);
}

TEST_F(ViewFills, InLineMode3TheEdgesAreDrawnOverTheArea) {
  // The output line's pen 1 draws its edges; the area is the polygon's own colour.
  SetOutPen(1);
  for (int16_t mode : {1, 3}) {
    const tb::Rect all{0, 0, kH, kW};
    tb::EraseRect(&all);
    SetVectOut3D(4, 4, 2, 2, 2, mode);
    ASSERT_EQ(DrawViewPolygon(2, ends_, pts_, 0, &red_, 0), 0);
    EXPECT_EQ(CountInside(kRed), kInsideCount) << mode;
    // The rims: the square's top row and the hole's left column (the area leaves the hole's rim out).
    int topRed = 0, topWhite = 0, holeWhite = 0;
    for (int h = 110; h < 170; ++h) {
      topRed += Pixel(h, 60) == kRed ? 1 : 0;
      topWhite += Pixel(h, 60) == kWhite ? 1 : 0;
    }
    for (int v = 95; v < 105; ++v) holeWhite += Pixel(130, v) == kWhite ? 1 : 0;
    if (mode == 1) {
      EXPECT_EQ(topRed, 60) << "no line drawn in line mode 1";
      EXPECT_EQ(holeWhite, 10) << "no line drawn in line mode 1";
    } else {
      EXPECT_EQ(topRed + topWhite, 0) << "every pixel of the top rim is the line's";
      EXPECT_EQ(holeWhite, 0) << "the hole's rim is drawn";
    }
  }
}

// The paper of a vector picture of the 3D window: pixels over the scale times the length per pixel,
// in points; sides that cannot be had are 0.
TEST(VectorPaperFrame, PixelsAtTheScaleInPoints) {
  struct Case {
    int32_t w, h;
    double scale, hPer, vPer;
    int16_t width, height;
  };
  const Case cases[] = {
      {600, 400, 100, 0.01, 0.01, 170, 113},   // 6 m by 4 m at 1:100: 60 mm by 40 mm
      {600, 400, 50, 0.01, 0.02, 340, 454},    // the two lengths per pixel apart
      {600, 400, 0, 0.01, 0.01, 0, 0},          // no scale
      {600, 400, 100, -0.01, std::nan(""), 0, 0},
      {0, 400, 100, 0.01, 0.01, 0, 113},
      {30000, 30000, 1, 1.0, 1.0, 0, 0},        // past the picture's coordinates
  };
  for (const Case& c : cases) {
    const tb::Rect r = VectorPaperFrame(c.w, c.h, c.scale, c.hPer, c.vPer);
    EXPECT_EQ(r.right - r.left, c.width) << c.w << " " << c.scale << " " << c.hPer;
    EXPECT_EQ(r.bottom - r.top, c.height) << c.h << " " << c.scale << " " << c.vPer;
  }
}

}  // namespace

}  // namespace view_fills_test
