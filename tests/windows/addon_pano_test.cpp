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
#include "base/sounds.h"
#include "base/temp_names.h"
#include "geom/view_projections.h"
#include "plandraw/pixmap32.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/sound.h"
#include "render/engine/render_scene.h"
#include "render/engine/shadows.h"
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
  bool shadowFaces = false;  // each face runs the shadow pass through the table first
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
// What a picture run's Render found: the map handed over (the output's band or none), the band's
// top and bottom rows' first pixels, the view state's image rectangle.
struct RenderSeen {
  bool mapGiven = false, bandGiven = false;
  tb::Rect bounds{};
  uint8_t top[4] = {}, bottom[4] = {};
  int16_t imageRect[4] = {};
};
RenderSeen gSeen;
int16_t PanoRender(void*, void** pixMap) {
  gScript->calls.push_back("Render");
  const m3d::RtxtRec* t = gTexture > 0 ? m3d::GetRtxtRec(gTexture) : nullptr;
  gTexelsInRender = t != nullptr && t->pixels != nullptr;
  gSeen = RenderSeen{};
  std::memcpy(gSeen.imageRect, CurView3DState()->imageRect, sizeof gSeen.imageRect);
  gSeen.mapGiven = pixMap != nullptr && *pixMap != nullptr;
  if (gSeen.mapGiven) {
    tb::PixMapHandle map = static_cast<tb::PixMapHandle>(*pixMap);
    gSeen.bandGiven = map == RenderOut().renderBand;
    const tb::PixMap& pm = **map;
    gSeen.bounds = pm.bounds;
    const auto* base = reinterpret_cast<const uint8_t*>(pm.baseAddr);
    std::memcpy(gSeen.top, base, 4);
    std::memcpy(gSeen.bottom, base + int64_t{pm.bounds.bottom - 1} * (pm.rowBytes & 0x3fff), 4);
  }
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
// The table the host handed over.
const RenderModelTable* gTable = nullptr;

int32_t LiveShadowBodies() {
  int32_t n = 0;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* bp = nullptr;
    const ModelBody* b = GetBody(&bp, i);
    if (b != nullptr && b->type == kShadowBodyType && (b->status & kBodyDeleted) == 0) ++n;
  }
  return n;
}
// What a face found of the shadow volumes on coming in, and after its own shadow pass (slot 78).
struct FaceShadows {
  int32_t before, after;
  int16_t pass;
};
std::vector<FaceShadows> gFaceShadows;
int16_t NoViewStep(int32_t, int32_t, int32_t) { return 0; }
using ShadowsWithHookProc = int16_t (*)(int16_t lights, int16_t selectModel, MXShadowHookProc hook);
int16_t ShadowFace(void* win, void** pixMap, int16_t height, int16_t width, int16_t first, int16_t last,
                   double distance) {
  if (height == 0 && width == 0) {
    gScript->calls.push_back("Shadows");
    return 0;
  }
  const int32_t before = LiveShadowBodies();
  const auto pass = reinterpret_cast<ShadowsWithHookProc>(gTable->slots[MX_RENDER_SLOT_SHADOWS_WITH_HOOK]);
  const int16_t rc = pass(0, 0, NoViewStep);
  gFaceShadows.push_back(FaceShadows{before, LiveShadowBodies(), rc});
  return PanoFace(win, pixMap, height, width, first, last, distance);
}

int16_t PanoExported(void* exported) {
  gScript->exportedCalled = true;
  auto* p = static_cast<PictAddOnProcs*>(exported);
  p->Begin = PanoBegin;
  p->Render = PanoRender;
  if (gScript->withFaces) p->RenderFace = gScript->shadowFaces ? ShadowFace : PanoFace;
  p->End = PanoEnd;
  return 0;
}
int16_t PanoImported(const void* imported) {
  gTable = static_cast<const RenderModelTable*>(imported);
  return imported != nullptr ? 0 : -1111;
}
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

// The shadow volumes in the model were built for the 3D view's camera: the panorama drops them, and
// each face finds none of the face before it, so its own shadow pass builds them for its camera;
// after the run none is left (the 3D view builds its own again) and the model has its bodies only,
// also when a face fails after its pass.
TEST_F(AddOnPano, EachFaceBuildsItsOwnShadowVolumesAndNoneIsLeftAfterTheRun) {
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 0x1 | 0x2;
  s.shadowOn = 1;
  s.shadowMode = 2;
  const double l = std::sqrt(0.3 * 0.3 + 0.2 * 0.2 + 1);
  CurView3DState()->lightDir[0] = static_cast<float>(0.3 / l);
  CurView3DState()->lightDir[1] = static_cast<float>(0.2 / l);
  CurView3DState()->lightDir[2] = static_cast<float>(1 / l);
  const int32_t bodies = GetBodyNum();
  struct Case {
    const char* what;
    int failAtFace;
    int16_t result;
  };
  for (const Case& c : {Case{"a whole run", -1, 0}, Case{"the third face fails", 2, -39}}) {
    SCOPED_TRACE(c.what);
    // The 3D view's own volumes.
    ASSERT_EQ(CalcShadows(0, false, nullptr), 0);
    ASSERT_GT(LiveShadowBodies(), 0);
    PanoScript script;
    script.shadowFaces = true;
    script.failAtFace = c.failAtFace;
    gScript = &script;
    gFaceShadows.clear();
    int16_t width = 0, height = 200;
    EXPECT_EQ(RenderPanoramaWithAddOn(kLink, &width, &height, 24), c.result);
    ASSERT_GE(script.calls.size(), 2u);
    EXPECT_EQ(script.calls[1], "Shadows") << "the shadow call before the faces";
    ASSERT_EQ(gFaceShadows.size(), c.failAtFace < 0 ? 4u : static_cast<size_t>(c.failAtFace + 1));
    for (size_t f = 0; f < gFaceShadows.size(); ++f) {
      SCOPED_TRACE(f);
      EXPECT_EQ(gFaceShadows[f].before, 0) << "no volumes of another camera";
      EXPECT_EQ(gFaceShadows[f].pass, 0);
      EXPECT_GT(gFaceShadows[f].after, 0) << "the face's own volumes";
    }
    EXPECT_EQ(LiveShadowBodies(), 0);
    EXPECT_EQ(GetBodyNum(), bodies);
    EXPECT_FALSE(ShadowsDone(true, false)) << "the 3D view builds its volumes again";
    EXPECT_EQ(EndPanoramaRender(width, height, c.result), c.result);
  }
}

// A panorama with textures on reads them for the add-on and releases them after; a texture that
// cannot be read is reported and no entry is called.
TEST_F(AddOnPano, APanoramaReadsTheTexturesForTheAddOnAndReleasesThem) {
  InstallPictFileWriters();
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(TestPictureLibraryPath(), &vol, &dir), tb::noErr);
  tb::FSSpec canvas{};
  unsigned char name[] = "\x0fTest Canvas.bmp";
  ASSERT_EQ(tb::FSMakeFSSpec(vol, dir, name, &canvas), tb::noErr);
  const int32_t texture = m3d::FindOrAddRtxtSized(2, 2, 1.0, 1.0, 0, &canvas);
  ASSERT_GE(texture, 2);
  CurEnv3D()->render.textureOn = 1;
  struct Probe {
    static int16_t Face(void* win, void** pixMap, int16_t height, int16_t width, int16_t first, int16_t last,
                        double distance) {
      gTexelsInRender = gTexelsInRender || m3d::GetRtxtRec(gTexture)->pixels != nullptr;
      return PanoFace(win, pixMap, height, width, first, last, distance);
    }
  };
  gTexture = texture;
  gTexelsInRender = false;
  PanoScript script;
  gScript = &script;
  const RenderAddOnLink link{[](void* exported) {
                               PanoExported(exported);
                               static_cast<PictAddOnProcs*>(exported)->RenderFace = Probe::Face;
                               return int16_t{0};
                             },
                             PanoImported, 4};
  int16_t width = 0, height = 200;
  ASSERT_EQ(RenderPanoramaWithAddOn(link, &width, &height, 24), 0);
  EXPECT_TRUE(gTexelsInRender) << "the faces find the texture's pixels";
  EXPECT_EQ(m3d::GetRtxtRec(texture)->pixels, nullptr) << "released after the run";
  EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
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
  width = 0;
  height = 200;
  EXPECT_EQ(RenderPanoramaWithAddOn(link, &width, &height, 24), -1111);
  EXPECT_TRUE(refused.calls.empty()) << "the add-on is not called";
  EXPECT_EQ(m3d::GetRtxtRec(texture)->pixels, nullptr) << "nothing kept";
  EXPECT_EQ(RenderOut().renderBand, nullptr);
  EXPECT_EQ(EndPanoramaRender(width, height, -1111), -1111);
  gTexture = 0;
  SetPictFileProcs(PictFileProcs{});
}

// Direct mode hands the add-on the output's band of the whole picture laid with the background the
// built-in engine starts from for the view (its sky or ground), with the render window; the other
// mode a window and no map. In both the view state's image rectangle is the picture's during the run
// and the old one after it; the band is gone after the run and sound 5 is played.
TEST_F(AddOnPano, APictureRunHandsTheViewsBackgroundAndThePicturesRectangleToTheAddOn) {
  RenderSettings& s = CurEnv3D()->render;
  s.picWidth = 40;
  s.picHeight = 30;
  const uint16_t sky[3] = {0x2000, 0x4000, 0x6000}, ground[3] = {0x7000, 0x5000, 0x3000};
  std::memcpy(s.skyColour, sky, sizeof sky);
  std::memcpy(s.groundColour, ground, sizeof ground);
  CurView3DState()->imageRect[0] = 3;
  CurView3DState()->imageRect[1] = 4;
  CurView3DState()->imageRect[2] = 103;
  CurView3DState()->imageRect[3] = 204;
  EnableSounds(true);
  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "window");
    PanoScript script;
    gScript = &script;
    tb::ResetSoundState();
    tb::ResetSysBeepCount();
    ASSERT_EQ(AddOnRenderPicture(kLink, direct), 0);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"Begin 4", "Render", "End 0"}));
    EXPECT_EQ(gSeen.imageRect[0], 0);
    EXPECT_EQ(gSeen.imageRect[1], 0);
    EXPECT_EQ(gSeen.imageRect[2], 30);
    EXPECT_EQ(gSeen.imageRect[3], 40);
    const int16_t* after = CurView3DState()->imageRect;
    EXPECT_TRUE(after[0] == 3 && after[1] == 4 && after[2] == 103 && after[3] == 204) << "the old rectangle back";
    EXPECT_EQ(gSeen.mapGiven, direct);
    if (direct) {
      EXPECT_TRUE(gSeen.bandGiven);
      EXPECT_TRUE(gSeen.bounds.top == 0 && gSeen.bounds.left == 0 && gSeen.bounds.bottom == 30 &&
                  gSeen.bounds.right == 40);
      // The built-in engine's background for this view and size.
      bool plain = true;
      uint16_t plainColour[3] = {};
      double a = 0, b = 0, c = 0;
      CalcRenderMapping(&plain, plainColour, &a, &b, &c, 40, 30);
      const auto background = [&](int32_t row) {
        const uint16_t* colour = plain ? plainColour : a * 0.5 + b * (row + 0.5) + c > 0 ? sky : ground;
        return std::vector<int>{colour[0] >> 8, colour[1] >> 8, colour[2] >> 8};
      };
      EXPECT_EQ((std::vector<int>{gSeen.top[1], gSeen.top[2], gSeen.top[3]}), background(0));
      EXPECT_EQ((std::vector<int>{gSeen.bottom[1], gSeen.bottom[2], gSeen.bottom[3]}), background(29));
      EXPECT_FALSE(gSeen.top[1] == 0 && gSeen.top[2] == 0 && gSeen.top[3] == 0) << "the band is laid";
    }
    EXPECT_EQ(RenderOut().renderBand, nullptr);
    // Sound 5, or the beep that stands for it where the sound is not installed.
    EXPECT_EQ(tb::GetSndPlayCount() + tb::GetSysBeepCount(), 1) << "sound 5";
    EXPECT_EQ(s.auxFlag, 0);
  }
}

}  // namespace

}  // namespace addon_pano_test
