// The last rendered picture shown again from the image file in the temporary folder: in a picture
// window, with the report line of a band that was never written back; a damaged file is reported
// and nothing is drawn.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/temp_names.h"
#include "plandraw/pixmap32.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "render/render_image.h"
#include "render/render_output.h"
#include "render/render_pixels.h"
#include "geom/view_projections.h"
#include "M/store/view3d_access.h"
#include "views3d/view_xforms.h"
#include "platform/toolbox/gworld.h"
#include "M/store/env_record.h"
#include "windows/window_close.h"
#include "support/screen_pixels.h"
#include "windows/model_windows.h"
#include "windows/window_images.h"
#include "windows/windows_fixture.h"

namespace render_window_test {

namespace {

std::vector<std::string> gLines, gStatus;

class RenderWindow : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetModelWindows();
    char dir[] = "/tmp/mxrenderwinXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    int16_t vol = 0;
    int32_t id = 0;
    ASSERT_EQ(tb::HostPathToDirID(dir_, &vol, &id), tb::noErr);
    ASSERT_EQ(NewDirRef(vol, id, &ref_), 0);
    oldScratch_ = GetScratchRef(0);
    SetScratchRef(0, ref_);
    saved_ = GetReportProcs();
    gLines.clear();
    gStatus.clear();
    SetReportProcs(nullptr, [](const char* t) { gStatus.emplace_back(t); }, [](const char* t) { gLines.emplace_back(t); },
                   nullptr);
  }
  void TearDown() override {
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
    DeleteRenderImage();
    SetScratchRef(0, oldScratch_);
    FreeDirRef(ref_);
    emu::RemoveHostTree(dir_);
    ResetModelWindows();
    WindowsFixture::TearDown();
  }
  // A 20 x 10 image file whose band of 10 rows was never written back (0 rows completed): rendered
  // pixels of red 200.
  void WriteImage() {
    tb::PixMapHandle map = NewPixMap32(20, 10, 80, 72);
    ASSERT_NE(map, nullptr);
    auto* p = reinterpret_cast<uint8_t*>((*map)->baseAddr);
    for (int i = 0; i < 200; ++i) {
      p[i * 4] = 1;
      p[i * 4 + 1] = 200;
    }
    ASSERT_EQ(CreateRenderImage(20, 10, 10, 1022, map), 0);
    DisposePixMap32(map);
    FreeRenderImageRef();
  }
  std::string dir_;
  int16_t ref_ = 0, oldScratch_ = 0;
  ReportProcs saved_{};
};

TEST_F(RenderWindow, TheLastPictureIsShownAgainWithTheRowsItCompleted) {
  WriteImage();
  EXPECT_EQ(FindWin(30), nullptr);
  EXPECT_EQ(ReopenRenderImage(), 0);
  tb::WindowPtr pict = FindWin(30);
  ASSERT_NE(pict, nullptr) << "a picture window";
  EXPECT_TRUE(gStatus.empty()) << gStatus.front();
  ASSERT_GE(gLines.size(), 2u);
  EXPECT_EQ(gLines[0], " (0)") << "line 33 with the completed rows";
  EXPECT_EQ(gLines[1], "========================================");
  // The picture is drawn at the window's top left: red 200 (no tone change below level 226).
  const tb::RGBColor c = ScreenColorAt(pict, 3, 3);
  EXPECT_EQ(c.red >> 8, 200);
  EXPECT_EQ(c.green >> 8, 0);
}

TEST_F(RenderWindow, ADamagedImageFileIsReportedAndNothingDrawn) {
  WriteImage();
  {
    std::fstream f(dir_ + "/@RendTmp", std::ios::in | std::ios::out | std::ios::binary);
    const int16_t version = 4;
    f.write(reinterpret_cast<const char*>(&version), 2);
  }
  EXPECT_EQ(ReopenRenderImage(), 0);
  EXPECT_EQ(FindWin(30), nullptr) << "no window";
  ASSERT_EQ(gStatus.size(), 1u);
  EXPECT_EQ(gStatus[0], "The rendered picture's image file is damaged.");
  // Without an image file nothing happens at all.
  DeleteRenderImage();
  std::remove((dir_ + "/@RendTmp").c_str());
  gStatus.clear();
  EXPECT_EQ(ReopenRenderImage(), 0);
  EXPECT_TRUE(gStatus.empty());
  EXPECT_EQ(FindWin(30), nullptr);
}

// A picture without polygons: the window opens at the picture's size and shows the background, from
// the image file (drawn in four parts) or, with the whole picture in memory, from the band.
TEST_F(RenderWindow, AnEmptyPictureShowsItsBackgroundInThePictureWindow) {
  for (uint8_t aux : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(aux));
    ResetModelWindows();
    CurEnv3D()->render.auxFlag = aux;
    CurEnv3D()->render.oversample = 1;
    const uint16_t plain[3] = {0x3000, 0x6000, 0x9000};
    int32_t result = 0;
    EXPECT_EQ(RenderEmptyPicture(true, plain, 0, 0, 0, 120, 80, &result), 0);
    EXPECT_EQ(result, 80 * 120 * 4) << "the band's bytes";
    tb::WindowPtr pict = FindWin(30);
    ASSERT_NE(pict, nullptr);
    for (const auto& [h, v] : {std::pair{2, 2}, std::pair{60, 40}, std::pair{117, 77}}) {
      const tb::RGBColor c = ScreenColorAt(pict, static_cast<int16_t>(h), static_cast<int16_t>(v));
      EXPECT_EQ(c.red >> 8, 0x30) << h << ", " << v;
      EXPECT_EQ(c.green >> 8, 0x60) << h << ", " << v;
      EXPECT_EQ(c.blue >> 8, 0x90) << h << ", " << v;
    }
    EXPECT_EQ(RenderOut().renderBand, nullptr) << "the band is gone after the picture is shown";
    DisposeWin(pict);
  }
  CurEnv3D()->render.auxFlag = 0;
}

// A perspective view looking level: the horizon crosses the picture, the sky above it and the ground
// below; looking down, the whole picture lies below the horizon; equal colours give a plain picture.
TEST_F(RenderWindow, AnEmptyPerspectivePictureIsSplitAtTheHorizon) {
  CurEnv3D()->render.oversample = 1;
  const ViewAxis none[3] = {};
  const Coord3D eye{0, -10, 0}, target{0, 0, 0};
  SetViewProj(kProjPersp, &eye, 0.0f, &target, 0.0f, 60.0, none);
  // The 3D view maps the image plane's origin to the middle of the 120 x 80 picture, 20 pixels a unit.
  CurView3DState()->xform = ViewXform{20.0f, 20.0f, 60.0f, -40.0f};
  PutViewXform();
  SetMappingFromTopXform();
  bool plain = true;
  uint16_t colour[3] = {};
  double a = 0, b = 0, c = 0;
  CalcRenderMapping(&plain, colour, &a, &b, &c, 120, 80);
  EXPECT_FALSE(plain);
  int32_t result = 0;
  EXPECT_EQ(RenderEmptyPicture(plain, colour, a, b, c, 120, 80, &result), 0);
  tb::WindowPtr pict = FindWin(30);
  ASSERT_NE(pict, nullptr);
  const uint16_t* sky = CurEnv3D()->render.skyColour;
  const uint16_t* ground = CurEnv3D()->render.groundColour;
  const tb::RGBColor top = ScreenColorAt(pict, 60, 2), bottom = ScreenColorAt(pict, 60, 77);
  EXPECT_EQ(top.red >> 8, sky[0] >> 8);
  EXPECT_EQ(top.blue >> 8, sky[2] >> 8);
  EXPECT_EQ(bottom.red >> 8, ground[0] >> 8);
  EXPECT_EQ(bottom.green >> 8, ground[1] >> 8);
  DisposeWin(pict);

  const Coord3D above{0, -1, 20};
  SetViewProj(kProjPersp, &above, 0.0f, &target, 0.0f, 30.0, none);
  CalcRenderMapping(&plain, colour, &a, &b, &c, 120, 80);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{120, 0}, std::pair{0, 80}, std::pair{120, 80}}) {
    EXPECT_LT(a * x + b * y + c, 0.0) << "looking down, every corner lies below the horizon: " << x << ", " << y;
  }
  EXPECT_EQ(colour[0], ground[0]) << "looking down, the plain colour is the ground's";
  // Equal sky and ground: one plain colour.
  std::memcpy(CurEnv3D()->render.groundColour, CurEnv3D()->render.skyColour, 6);
  CalcRenderMapping(&plain, colour, &a, &b, &c, 120, 80);
  EXPECT_TRUE(plain);
  // The rendered region from an image-plane rectangle: (-1, -0.5) .. (2.5, 1) lies at columns
  // 40..110 and rows 20..50 of the 120 x 80 picture; a rectangle past the picture is cut to it.
  RenderSettings& r = CurEnv3D()->render;
  r.picWidth = 120;
  r.picHeight = 80;
  const double region[4] = {-1.0, -0.5, 2.5, 1.0};
  SetRenderRegion(region);
  EXPECT_EQ(r.firstCol, 40);
  EXPECT_EQ(r.lastCol, 110);
  EXPECT_EQ(r.firstRow, 20);
  EXPECT_EQ(r.lastRow, 50);
  const double wide[4] = {-100.0, -100.0, 100.0, 100.0};
  SetRenderRegion(wide);
  EXPECT_EQ(r.firstCol, 1);
  EXPECT_EQ(r.lastCol, 120);
  EXPECT_EQ(r.firstRow, 1);
  EXPECT_EQ(r.lastRow, 80);
  // The factory environment and view transform again for the tests that follow.
  ResetEnv3D();
  PutViewXform();
  SetMappingFromTopXform();
}

// The material preview's map: the ground colour under plain clamped pixels, drawn into the current
// port.
TEST_F(RenderWindow, ThePreviewMapIsDrawnIntoTheCurrentPort) {
  const tb::Rect rect{0, 0, 3, 4};
  tb::GWorldPtr world = nullptr;
  ASSERT_EQ(tb::NewGWorld(&world, 32, &rect, nullptr, nullptr, 0), tb::noErr);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  OpenPreviewBuf(4, 3);
  const float bright[3] = {2.0f, 0.5f, -1.0f};
  PutPreviewPixel(1, 1, bright);
  PutPreviewPixel(9, 9, bright);  // outside: ignored
  ClosePreviewBuf();
  tb::SetGWorld(port, device);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  auto at = [&](int x, int y) {
    return reinterpret_cast<const uint8_t*>((*pm)->baseAddr) + y * ((*pm)->rowBytes & 0x3fff) + x * 4;
  };
  EXPECT_EQ(at(1, 1)[1], 255);
  EXPECT_EQ(at(1, 1)[2], 127);
  EXPECT_EQ(at(1, 1)[3], 0);
  EXPECT_EQ(at(0, 0)[1], 33000 >> 8) << "the ground colour";
  EXPECT_EQ(at(3, 2)[2], 47000 >> 8);
  tb::DisposeGWorld(world);
}

}  // namespace

}  // namespace render_window_test
