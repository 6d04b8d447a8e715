// The panorama of a picture add-on on a small model of the real model store: the refusals come
// before the add-on is called, each of the four faces is handed its quarter of the lying strip with
// the 3D view's camera turned to it, what the add-on paints is what the strip holds, and Begin, End
// and a face's answer decide the result.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "M/model_projection.h"
#include "M/store/body_build.h"
#include "M/store/cut_test_bodies.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/view_arrays.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/temp_names.h"
#include "geom/view_projections.h"
#include "plandraw/pixmap32.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "render/pano_output.h"
#include "render/picture_files.h"
#include "render/render_addon.h"
#include "render/render_output.h"
#include "render/render_pixels.h"
#include "support/test_library.h"
#include "windows/model_windows.h"
#include "windows/windows_fixture.h"

namespace addon_pano_test {

namespace {

using namespace cut_test_bodies;

// ---- A picture add-on in this process: its answers and what it saw ----

struct Face {
  int16_t height, width, first, last;
  double distance;
  double viewAngle;  // the 3D view's direction when the face was asked for, in degrees
  bool bandGiven;    // the map handed over is the output's band
  int32_t viewPgons;  // the view's projected polygons the face found
};
struct PanoScript {
  int16_t begin = 0, end = 0;
  int failAtFace = -1;  // the face that answers -39
  bool swapMap = false;  // the first face hands back a map of its own
  bool withFaces = true;  // the add-on fills its face entry
  bool exportedCalled = false;
  std::vector<std::string> calls;
  std::vector<Face> faces;
};
PanoScript* gScript = nullptr;

constexpr uint8_t kFaceColours[4][3] = {{220, 20, 20}, {20, 200, 20}, {20, 20, 220}, {230, 220, 20}};

int16_t PanoBegin(int32_t user) {
  gScript->calls.push_back("Begin " + std::to_string(user));
  return gScript->begin;
}
int16_t PanoEnd(int16_t result) {
  gScript->calls.push_back("End " + std::to_string(result));
  return gScript->end;
}
// The texture whose pixels the picture run's Render looks for, and whether it found them.
int32_t gTexture = 0;
bool gTexelsInRender = false;
int16_t PanoRender(void*, void**) {
  gScript->calls.push_back("Render");
  const m3d::RtxtRec* t = gTexture > 0 ? m3d::GetRtxtRec(gTexture) : nullptr;
  gTexelsInRender = t != nullptr && t->pixels != nullptr;
  return 0;
}
int16_t PanoFace(void*, void** pixMap, int16_t height, int16_t width, int16_t first, int16_t last, double distance) {
  gScript->calls.push_back("Face");
  const ViewProj* v = CurViewProj();
  const double angle = std::atan2(v->b2.lens.viewDir.y, v->b2.lens.viewDir.x) * 180 / M_PI;
  const size_t n = gScript->faces.size();
  gScript->faces.push_back(
      Face{height, width, first, last, distance, angle, *pixMap == RenderOut().renderBand, m3d::GetUPgonNum()});
  if (static_cast<int>(n) == gScript->failAtFace) return -39;
  // Paints its rows (the columns of the panorama) in the face's colour.
  tb::PixMapHandle band = static_cast<tb::PixMapHandle>(*pixMap);
  const tb::PixMap& pm = **band;
  for (int32_t row = first; row <= last && n < 4; ++row) {
    uint8_t* p = reinterpret_cast<uint8_t*>(pm.baseAddr) + int64_t{row} * (pm.rowBytes & 0x3fff);
    for (int32_t c = 0; c < height; ++c) {
      p[c * 4] = 0;
      std::memcpy(p + c * 4 + 1, kFaceColours[n], 3);
    }
  }
  static tb::PixMapHandle other = nullptr;
  if (gScript->swapMap && n == 0) {
    if (other == nullptr) other = NewPixMap32(8, 8, 32, 72);
    *pixMap = other;
  }
  return 0;
}
int16_t PanoExported(void* exported) {
  gScript->exportedCalled = true;
  auto* p = static_cast<PictAddOnProcs*>(exported);
  p->Begin = PanoBegin;
  p->Render = PanoRender;
  if (gScript->withFaces) p->RenderFace = PanoFace;
  p->End = PanoEnd;
  return 0;
}
int16_t PanoImported(const void* imported) { return imported != nullptr ? 0 : -1111; }
const RenderAddOnLink kLink{PanoExported, PanoImported, 4};

class AddOnPano : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetModelWindows();
    char dir[] = "/tmp/mxaddonpanoXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    int16_t vol = 0;
    int32_t id = 0;
    ASSERT_EQ(tb::HostPathToDirID(dir_, &vol, &id), tb::noErr);
    ASSERT_EQ(NewDirRef(vol, id, &ref_), 0);
    oldScratch_ = GetScratchRef(0);
    SetScratchRef(0, ref_);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    saved_ = GetReportProcs();
    SetReportProcs([](const char*) {}, [](const char*) {}, [](const char*) {}, nullptr);
    RenderSettings& s = CurEnv3D()->render;
    s.oversample = 1;
    s.lightFlags = 0x1;
    s.shadowOn = 0;
    s.auxFlag = 0;
    s.bkgPict = 0;
    s.bkgFlags = 0;
    std::memset(s.skyColour, 0, sizeof s.skyColour);
    AddMesh(BoxMesh(-1, 4, 0, 1, 6, 3));
    m3d::RecalcModelBox();
    // The camera looks north (90 degrees) with a vertical view angle of 90 degrees.
    const Coord3D eye{0, 0, 1.5}, target{0, 1, 1.5};
    SetViewProj(kProjPersp, &eye, 0.0f, &target, 0.0f, 90.0, nullptr);
    ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  }
  void TearDown() override {
    DisposeRenderBand();
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
    DeleteRenderImage();
    SetScratchRef(0, oldScratch_);
    FreeDirRef(ref_);
    emu::RemoveHostTree(dir_);
    ResetModelWindows();
    ResetEnv3D();
    WindowsFixture::TearDown();
    gScript = nullptr;
  }
  std::string dir_;
  int16_t ref_ = 0, oldScratch_ = 0;
  ReportProcs saved_{};
};

// A parallel view, a turn of 64 pixels (unit 16 and a small height) and an add-on without its face
// entry are refused; the first two before the add-on is asked for anything, none with an entry
// called or the picture output opened.
TEST_F(AddOnPano, RefusalsComeBeforeTheAddOnIsCalled) {
  struct Case {
    const char* what;
    bool parallel;
    int16_t height, unit;
    bool withFaces;
    bool asked;  // the add-on was asked for its entries
  };
  const Case cases[] = {
      {"a parallel view", true, 200, 24, true, false},
      {"a turn shorter than 80 pixels", false, 10, 16, true, false},
      {"no face entry", false, 200, 24, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.parallel) {
      const Coord3D eye{0, 0, 50}, target{0, 0, 0};
      SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
    }
    PanoScript script;
    script.withFaces = c.withFaces;
    gScript = &script;
    const tb::WindowPtr before = RenderOut().renderWin;
    int16_t width = 0, height = c.height;
    EXPECT_EQ(RenderPanoramaWithAddOn(kLink, &width, &height, c.unit), -1111);
    EXPECT_EQ(script.exportedCalled, c.asked);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(RenderOut().renderBand, nullptr);
    EXPECT_EQ(RenderOut().renderWin, before) << "no picture window opened";
    const Coord3D eye{0, 0, 1.5}, target{0, 1, 1.5};
    SetViewProj(kProjPersp, &eye, 0.0f, &target, 0.0f, 90.0, nullptr);
  }
}

// Four faces, each a quarter of the turn: the columns follow on from 0 to the turn's end, the camera
// is turned from three quarters back by a quarter each time and put back afterwards; the strip holds
// the faces' colours in their quarters; the end step puts the user's auxFlag back.
TEST_F(AddOnPano, EachFaceIsHandedItsQuarterWithTheCameraTurnedToIt) {
  PanoScript script;
  gScript = &script;
  const ViewProj before = *CurViewProj();
  int16_t width = 0, height = 200;
  ASSERT_EQ(RenderPanoramaWithAddOn(kLink, &width, &height, 24), 0);
  int32_t length = 0, panoHeight = 0;
  PanoramaViewSize(200, 24, 1.0, &length, &panoHeight);
  EXPECT_EQ(width, panoHeight);
  EXPECT_EQ(height, length);
  EXPECT_EQ(height % 96, 0);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"Begin 4", "Face", "Face", "Face", "Face", "End 0"}));
  ASSERT_EQ(script.faces.size(), 4u);
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    const Face& f = script.faces[static_cast<size_t>(q)];
    EXPECT_EQ(f.height, width);
    EXPECT_EQ(f.width, height);
    EXPECT_EQ(f.first, q * height / 4);
    EXPECT_EQ(f.last, (q + 1) * height / 4 - 1);
    EXPECT_GT(f.distance, 4.0) << "the model's largest distance from the eye";
    EXPECT_TRUE(f.bandGiven);
    double expected = 90 - 135 + 90 * q;
    if (expected > 180) expected -= 360;
    EXPECT_NEAR(f.viewAngle, expected, 1e-9);
  }
  EXPECT_EQ(std::memcmp(CurViewProj(), &before, sizeof before), 0) << "the camera put back";
  tb::PixMapHandle band = RenderOut().renderBand;
  ASSERT_NE(band, nullptr);
  for (int q = 0; q < 4; ++q) {
    for (int32_t row : {q * height / 4, (q + 1) * height / 4 - 1}) {
      uint8_t p[4] = {};
      ASSERT_EQ(GetBandPixel(width / 2, row, p), 0);
      EXPECT_EQ(std::memcmp(p + 1, kFaceColours[q], 3), 0) << "face " << q << " row " << row;
    }
  }
  EXPECT_EQ(CurEnv3D()->render.auxFlag, 1) << "kept for the output";
  EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
  EXPECT_EQ(CurEnv3D()->render.auxFlag, 0);
}

// A picture run in direct mode with textures on: the add-on's Render finds the textures' pixels
// read, they are released after the run and the user's auxFlag is back; a texture picture that
// cannot be read is reported and no entry of the add-on is called.
TEST_F(AddOnPano, APictureRunReadsTheTexturesForTheAddOnAndReleasesThem) {
  InstallPictFileWriters();
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(TestPictureLibraryPath(), &vol, &dir), tb::noErr);
  tb::FSSpec canvas{};
  unsigned char name[] = "\x0fTest Canvas.bmp";
  ASSERT_EQ(tb::FSMakeFSSpec(vol, dir, name, &canvas), tb::noErr);
  gTexture = m3d::FindOrAddRtxtSized(2, 2, 1.0, 1.0, 0, &canvas);
  ASSERT_GE(gTexture, 2);
  RenderSettings& s = CurEnv3D()->render;
  s.textureOn = 1;
  s.picWidth = 40;
  s.picHeight = 30;
  s.auxFlag = 0;
  PanoScript script;
  gScript = &script;
  gTexelsInRender = false;
  EXPECT_EQ(AddOnRenderPicture(kLink, true), 0);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"Begin 4", "Render", "End 0"}));
  EXPECT_TRUE(gTexelsInRender) << "the texture's pixels read for the add-on";
  EXPECT_EQ(m3d::GetRtxtRec(gTexture)->pixels, nullptr) << "released after the run";
  EXPECT_EQ(s.auxFlag, 0) << "the user's setting back";
  // A texture whose picture file holds no picture.
  {
    std::FILE* f = std::fopen((dir_ + "/bad.bmp").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  ASSERT_EQ(tb::HostPathToDirID(dir_, &vol, &dir), tb::noErr);
  tb::FSSpec bad{};
  unsigned char badName[] = "\x07" "bad.bmp";
  ASSERT_EQ(tb::FSMakeFSSpec(vol, dir, badName, &bad), tb::noErr);
  ASSERT_GE(m3d::FindOrAddRtxtSized(2, 2, 1.0, 1.0, 0, &bad), 2);
  PanoScript refused;
  gScript = &refused;
  EXPECT_EQ(AddOnRenderPicture(kLink, true), -1111);
  EXPECT_TRUE(refused.calls.empty()) << "the add-on is not called";
  EXPECT_EQ(m3d::GetRtxtRec(gTexture)->pixels, nullptr) << "nothing kept";
  gTexture = 0;
  SetPictFileProcs(PictFileProcs{});
}

// Each face finds the model projected for its own camera: the box north of the eye is in the view
// arrays of the two faces that see it and not in those of the faces turned away from it; after the
// run the view's arrays are its own camera's again.
TEST_F(AddOnPano, EachFaceFindsTheModelProjectedForItsCamera) {
  const int32_t before = m3d::GetUPgonNum();
  ASSERT_GT(before, 0);
  PanoScript script;
  gScript = &script;
  int16_t width = 0, height = 200;
  ASSERT_EQ(RenderPanoramaWithAddOn(kLink, &width, &height, 24), 0);
  ASSERT_EQ(script.faces.size(), 4u);
  // Faces at -45, 45, 135 and 225 degrees; the box spans about 76 to 104 degrees.
  EXPECT_EQ(script.faces[0].viewPgons, 0) << "facing south-east";
  EXPECT_GT(script.faces[1].viewPgons, 0) << "facing north-east";
  EXPECT_GT(script.faces[2].viewPgons, 0) << "facing north-west";
  EXPECT_EQ(script.faces[3].viewPgons, 0) << "facing south-west";
  EXPECT_EQ(m3d::GetUPgonNum(), before) << "the view's own projection back";
  EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
}

// Begin failing still gets End with its code and no face; End failing after good faces fails the
// run; a failing face ends the loop; a face handing back another map is refused; a failed run keeps
// no strip.
TEST_F(AddOnPano, BeginEndAndEachFaceDecideTheResult) {
  struct Case {
    const char* what;
    int16_t begin, end;
    int failAtFace;
    bool swapMap;
    int16_t result;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"Begin fails", -39, 0, -1, false, -39, {"Begin 4", "End -39"}},
      {"End fails after good faces", 0, -5, -1, false, -5, {"Begin 4", "Face", "Face", "Face", "Face", "End 0"}},
      {"the second face fails", 0, 0, 1, false, -39, {"Begin 4", "Face", "Face", "End -39"}},
      {"a face hands back another map", 0, 0, -1, true, -1111, {"Begin 4", "Face", "End -1111"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanoScript script;
    script.begin = c.begin;
    script.end = c.end;
    script.failAtFace = c.failAtFace;
    script.swapMap = c.swapMap;
    gScript = &script;
    int16_t width = 0, height = 200;
    EXPECT_EQ(RenderPanoramaWithAddOn(kLink, &width, &height, 24), c.result);
    EXPECT_EQ(script.calls, c.calls);
    EXPECT_EQ(RenderOut().renderBand, nullptr) << "a failed run keeps no strip";
    EXPECT_EQ(EndPanoramaRender(width, height, c.result), c.result);
    EXPECT_EQ(CurEnv3D()->render.auxFlag, 0);
  }
}

}  // namespace

}  // namespace addon_pano_test
