// The full-turn panorama on small models of the real model store: four coloured boxes around the
// camera each land in their own quarter of the strip at the row of their direction, the floor under
// the camera is rendered in every row (the quarters join without seam rows), the strip turned upright
// runs clockwise from left to right, a turn shorter than 80 pixels is refused before anything is
// opened, and the size rule of the panorama picture.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "M/model_projection.h"
#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/cut_test_bodies.h"
#include "M/store/env_record.h"
#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/vertex_normals.h"
#include "base/core_hooks.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/temp_names.h"
#include "base/user_break.h"
#include "geom/view_projections.h"
#include "plandraw/pixmap32.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "render/engine/render_pano.h"
#include "render/engine/render_scene.h"
#include "render/pano_output.h"
#include "render/picture_files.h"
#include "render/render_output.h"
#include "render/render_pixels.h"
#include "support/test_library.h"
#include "windows/model_windows.h"
#include "windows/windows_fixture.h"

namespace render_pano_test {

namespace {

using namespace cut_test_bodies;

class RenderPano : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetModelWindows();
    char dir[] = "/tmp/mxrenderpanoXXXXXX";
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
    s.picWidth = 160;
    s.picHeight = 120;
    s.oversample = 1;
    s.lightFlags = 0x1;  // the sun, from above
    s.shadowOn = 0;
    s.scanMode = 1;
    s.auxFlag = 0;
    s.bkgPict = 0;
    s.bkgFlags = 0;
    std::memset(s.skyColour, 0, sizeof s.skyColour);
    CurView3DState()->lightDir[0] = 0;
    CurView3DState()->lightDir[1] = 0;
    CurView3DState()->lightDir[2] = 1;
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
  }
  static int16_t AddMaterial(uint16_t r, uint16_t g, uint16_t b) {
    m3d::UmatRec m{};
    std::strcpy(m.name, "test");
    m.red = r;
    m.green = g;
    m.blue = b;
    m.ka = 50;
    m.kd = 80;
    return m3d::AddUMAT(&m);
  }
  static void AddBox(double x0, double y0, double z0, double x1, double y1, double z1, int16_t material) {
    Mesh m = BoxMesh(x0, y0, z0, x1, y1, z1);
    for (Face& f : m.faces) f.material = material;
    AddMesh(m);
    m3d::RecalcModelBox();
  }
  // The camera at the eye looking at the target, with a vertical view angle of 90 degrees.
  static void Look(Coord3D eye, Coord3D target) { SetViewProj(kProjPersp, &eye, 0.0f, &target, 0.0f, 90.0, nullptr); }
  // The strip's pixel (tone-mapped plain colours in bytes 1 to 3).
  static bool Pixel(int32_t column, int32_t row, uint8_t out[4]) { return GetBandPixel(column, row, out) == 0; }
  // 0 red, 1 green, 2 blue: the channel that clearly leads, -1 none.
  static int Leading(const uint8_t p[4]) {
    for (int c = 0; c < 3; ++c) {
      const int other1 = p[1 + (c + 1) % 3], other2 = p[1 + (c + 2) % 3];
      if (p[1 + c] > other1 + 20 && p[1 + c] > other2 + 20) return c;
    }
    return -1;
  }
  std::string dir_;
  int16_t ref_ = 0, oldScratch_ = 0;
  ReportProcs saved_{};
};

// The size rule: the turn a whole number of quarters of the unit, the height a multiple of 4.
TEST(PanoramaSize, TurnsAreQuartersOfTheUnitAndHeightsMultiplesOfFour) {
  struct Case {
    int32_t height, unit;
    double tangent;
    int32_t length, panoHeight;
  };
  const Case cases[] = {
      {10, 16, 1.0, 64, 20},     // shorter than four units: one unit a quarter
      {30, 24, 1.0, 96, 32},     // L0 94 is below 96
      {60, 24, 1.0, 192, 60},    // L0 188: 2 units a quarter
      {240, 24, 1.0, 768, 244},  // L0 753: 8 units
      {600, 24, 1.0, 1920, 612},
      {100, 24, 0.5, 672, 108},  // L0 628: 7 units; (trunc(0.5 x 672 / pi) + 2) = 108
  };
  for (const Case& c : cases) {
    int32_t length = 0, h = 0;
    PanoramaViewSize(c.height, c.unit, c.tangent, &length, &h);
    EXPECT_EQ(length, c.length) << c.height << " " << c.unit;
    EXPECT_EQ(h, c.panoHeight) << c.height << " " << c.unit;
    EXPECT_EQ(length % (4 * c.unit), 0);
    EXPECT_EQ(h % 4, 0);
  }
  // A unit below 1 counts as 1: L0 = 314, a quarter of trunc(314 / 4 + 0.5) = 79 units.
  int32_t length = 0, h = 0;
  PanoramaViewSize(100, 0, 1.0, &length, &h);
  EXPECT_EQ(length, 316);
  // No tangent: no size.
  PanoramaViewSize(100, 24, 0.0, &length, &h);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(h, 0);
}

// The quarters of a turn of 96: each renders grid rows 36..59, the middle quarter of the grid, at
// its own place in the output (offsets -35, -11, 13, 37; scaled by the oversample factor).
TEST(PanoramaQuarters, EachQuarterRendersTheGridsMiddleQuarterAtItsOwnPlace) {
  const int32_t offsets[4] = {-35, -11, 13, 37};
  for (int32_t q = 0; q < 4; ++q) {
    for (int32_t o : {1, 2}) {
      const PanoQuarter r = PanoQuarterRows(96, q, o);
      EXPECT_EQ(r.firstRow, 36) << q;
      EXPECT_EQ(r.lastRow, 59) << q;
      EXPECT_EQ(r.rowOffset, offsets[q] * o) << q << " " << o;
      // Grid row 36 lands on the quarter's first output row (1-based).
      EXPECT_EQ(r.firstRow + r.rowOffset / o, q * 24 + 1);
    }
  }
  // A longer turn: the quarters still meet end to end.
  for (int32_t q = 0; q + 1 < 4; ++q) {
    const PanoQuarter a = PanoQuarterRows(768, q, 1), b = PanoQuarterRows(768, q + 1, 1);
    EXPECT_EQ(a.lastRow + a.rowOffset + 1, b.firstRow + b.rowOffset);
  }
}

// Four boxes north, east, south and west of a camera looking north-east: each quarter of the strip
// holds one, at the row of its direction (row L / 2 looks along the view, the rows turn to the left),
// and nothing of the others.
TEST_F(RenderPano, FourBoxesAroundTheCameraLandInTheirOwnQuartersAtTheirDirections) {
  const int16_t red = AddMaterial(65535, 0, 0), green = AddMaterial(0, 65535, 0), blue = AddMaterial(0, 0, 65535),
                grey = AddMaterial(40000, 40000, 40000);
  AddBox(-1, 4, 0, 1, 6, 3, red);     // north
  AddBox(4, -1, 0, 6, 1, 3, green);   // east
  AddBox(-1, -6, 0, 1, -4, 3, blue);  // south
  AddBox(-6, -1, 0, -4, 1, 3, grey);  // west
  Look(Coord3D{0, 0, 1.5}, Coord3D{1, 1, 1.5});
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  int16_t width = 0, height = 60;
  ASSERT_EQ(RenderPanorama(&width, &height, 1, 24, 1, 1), 0);
  ASSERT_EQ(height, 192);
  ASSERT_EQ(width, 60);
  ASSERT_NE(RenderOut().renderBand, nullptr);
  // North is 45 degrees to the left of the view: row 96 + 24; east 45 to the right: 96 - 24;
  // south 135 to the right: 96 - 72; west 135 to the left: 96 + 72.
  struct Seen {
    const char* what;
    int32_t row;
    int channel;  // the leading channel, -2 the grey box (all three alike)
  };
  const Seen seen[] = {{"north", 120, 0}, {"east", 72, 1}, {"south", 24, 2}, {"west", 168, -2}};
  const int32_t middle = width / 2;
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.what);
    uint8_t p[4] = {};
    ASSERT_TRUE(Pixel(middle, s.row, p));
    if (s.channel >= 0) {
      EXPECT_EQ(Leading(p), s.channel) << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
    } else {
      EXPECT_EQ(Leading(p), -1);
      EXPECT_GT(p[1], 10);
      EXPECT_NEAR(p[1], p[2], 3);
    }
    // Every row of the box's quarter away from the box shows no other box: looking between the
    // boxes (45 degrees off) the horizon is empty.
    const int32_t between = (s.row + 24) % height;
    ASSERT_TRUE(Pixel(middle, between, p));
    EXPECT_LT(p[1] + p[2] + p[3], 10) << "row " << between;
  }
  // The view is back as it was; the render settings keep the whole picture until the output ends.
  EXPECT_EQ(CurViewProj()->kind, kProjPersp);
  EXPECT_EQ(CurEnv3D()->render.auxFlag, 1);
  EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
  EXPECT_EQ(CurEnv3D()->render.auxFlag, 0);
}

// A floor under the camera shows in the lowest samples of every row: no row of the turn is left
// out where the quarters meet; the strip turned upright runs clockwise (east right of north).
TEST_F(RenderPano, EveryRowOfTheTurnIsRenderedAndTheUprightStripTurnsClockwise) {
  const int16_t grey = AddMaterial(50000, 50000, 50000), red = AddMaterial(65535, 0, 0),
                green = AddMaterial(0, 65535, 0);
  AddBox(-50, -50, -0.1, 50, 50, 0, grey);
  AddBox(-1, 4, 0, 1, 6, 3, red);    // north
  AddBox(4, -1, 0, 6, 1, 3, green);  // east
  Look(Coord3D{0, 0, 1.6}, Coord3D{0, 1, 1.6});
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  int16_t width = 0, height = 30;
  ASSERT_EQ(RenderPanorama(&width, &height, 1, 24, 1, 1), 0);
  ASSERT_EQ(height, 96);
  ASSERT_EQ(width, 32);
  for (int32_t row = 0; row < height; ++row) {
    uint8_t p[4] = {};
    ASSERT_TRUE(Pixel(width - 1, row, p));
    EXPECT_GT(p[1], 40) << "the floor in row " << row;
    ASSERT_TRUE(Pixel(0, row, p));
    EXPECT_LT(p[1] + p[2] + p[3], 10) << "the sky above in row " << row;
  }
  int16_t w = width, h = height;
  tb::PixMapHandle upright = nullptr;
  ASSERT_EQ(NewRotatedPixMap(&w, &h, RenderOut().renderBand, &upright), 0);
  ASSERT_EQ(w, 96);
  ASSERT_EQ(h, 32);
  // The upright picture: north (straight ahead) in the middle, east a quarter turn to its right.
  const auto at = [&](int32_t x, int32_t y) {
    const uint8_t* base = reinterpret_cast<const uint8_t*>((*upright)->baseAddr);
    return base + static_cast<size_t>(y) * ((*upright)->rowBytes & 0x3fff) + 4 * static_cast<size_t>(x);
  };
  EXPECT_EQ(Leading(at(w / 2 - 1, h / 2)), 0);
  EXPECT_EQ(Leading(at(w / 2 - 1 + w / 4, h / 2)), 1);
  EXPECT_GT(at(w / 2, h - 1)[1], 40) << "the floor at the bottom";
  DisposePixMap32(upright);
  EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
}

// Thick haze in the turn: a near box north and a far one east, of one grey material, look alike
// without haze; with a blue haze colour the far box is drawn nearer the haze colour than the near one.
TEST_F(RenderPano, ThickHazeDrawsTheFarBoxTowardsTheHazeColour) {
  const int16_t grey = AddMaterial(40000, 40000, 40000);
  AddBox(-1, 4, 0, 1, 6, 3, grey);       // north, about 5 away
  AddBox(40, -3, 0, 42, 3, 10, grey);    // east, about 40 away
  Look(Coord3D{0, 0, 1.5}, Coord3D{0, 1, 1.5});
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  const uint16_t blue[3] = {0, 0, 65535};
  std::memcpy(CurView3DState()->thirdColor, blue, sizeof blue);
  struct Seen {
    uint8_t near[4], far[4];
  };
  Seen seen[2] = {};
  for (int hazed = 0; hazed < 2; ++hazed) {
    SCOPED_TRACE(hazed ? "thick haze" : "no haze");
    RenderSettings& s = CurEnv3D()->render;
    s.hazeOn = static_cast<uint8_t>(hazed);
    s.hazeDensity = 9.0f;
    int16_t width = 0, height = 60;
    ASSERT_EQ(RenderPanorama(&width, &height, 1, 24, 1, 1), 0);
    ASSERT_EQ(height, 192);
    // Straight ahead (north) is row 96, a quarter turn to the right (east) row 48.
    ASSERT_TRUE(Pixel(width / 2, 96, seen[hazed].near));
    ASSERT_TRUE(Pixel(width / 2, 48, seen[hazed].far));
    EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
    DisposeRenderBand();
  }
  const auto blueness = [](const uint8_t p[4]) { return int(p[3]) - int(p[1]); };
  // No haze: both boxes grey and alike (each face is seen head-on).
  EXPECT_EQ(Leading(seen[0].near), -1);
  EXPECT_EQ(Leading(seen[0].far), -1);
  EXPECT_GT(seen[0].near[1], 20);
  EXPECT_NEAR(seen[0].near[1], seen[0].far[1], 3);
  // Thick blue haze: both bluer, the far box much more.
  EXPECT_GT(blueness(seen[1].near), blueness(seen[0].near) + 10);
  EXPECT_GT(blueness(seen[1].far), blueness(seen[1].near) + 20);
}

// A box whose material carries the canvas texture (2 x 2 texels: red, green over blue, white, tiled
// every metre) shows the texels' colours on its face in the turn with textures on, the material's
// grey with them off; the texture's pixels are read for the turn and released after it.
TEST_F(RenderPano, ATexturedBoxShowsItsTexelsInTheTurn) {
  InstallPictFileWriters();
  tb::FSSpec canvas{};
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(TestPictureLibraryPath(), &vol, &dir), tb::noErr);
  unsigned char name[] = "\x0fTest Canvas.bmp";
  ASSERT_EQ(tb::FSMakeFSSpec(vol, dir, name, &canvas), tb::noErr);
  const int32_t texture = m3d::FindOrAddRtxtSized(2, 2, 1.0, 1.0, 0, &canvas);
  ASSERT_GE(texture, 2);
  m3d::UmatRec m{};
  std::strcpy(m.name, "canvas");
  m.red = m.green = m.blue = 30000;
  m.ka = 50;
  m.kd = 80;
  m.rtxt = texture;
  m.texCos = 1;
  AddBox(-1, 4, 0, 1, 6, 3, m3d::AddUMAT(&m));  // north
  Look(Coord3D{0, 0, 1.5}, Coord3D{0, 1, 1.5});
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  CurEnv3D()->render.hazeOn = 0;
  int counts[2][3] = {};
  for (int on = 0; on < 2; ++on) {
    SCOPED_TRACE(on ? "textures on" : "textures off");
    CurEnv3D()->render.textureOn = static_cast<uint8_t>(on);
    int16_t width = 0, height = 60;
    ASSERT_EQ(RenderPanorama(&width, &height, 1, 24, 1, 1), 0);
    EXPECT_EQ(m3d::GetRtxtRec(texture)->pixels, nullptr) << "released after the turn";
    // The box's face: the rows about straight ahead, every column.
    for (int32_t row = 90; row <= 102; ++row) {
      for (int32_t column = 0; column < width; ++column) {
        uint8_t p[4] = {};
        ASSERT_TRUE(Pixel(column, row, p));
        const int lead = Leading(p);
        if (lead >= 0) ++counts[on][lead];
      }
    }
    EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
    DisposeRenderBand();
  }
  EXPECT_EQ(counts[0][0] + counts[0][1] + counts[0][2], 0) << "the material's grey";
  EXPECT_GT(counts[1][0], 5) << "red texels";
  EXPECT_GT(counts[1][1], 5) << "green texels";
  EXPECT_GT(counts[1][2], 5) << "blue texels";
  SetPictFileProcs(PictFileProcs{});
}

// A see-through blue box in front of an opaque red one, both north: with transparency on the red box
// shows through the blue one straight ahead (and the sky through the blue box's free side), with it
// off only the blue box is seen.
TEST_F(RenderPano, ASeeThroughBoxLetsWhatLiesBehindItShowThrough) {
  m3d::UmatRec glass{};
  std::strcpy(glass.name, "glass");
  glass.blue = 65535;
  glass.ka = 50;
  glass.kd = 80;
  glass.kt = 60;
  const int16_t blue = m3d::AddUMAT(&glass), red = AddMaterial(65535, 0, 0);
  AddBox(-1, 3, 0, 1, 3.5, 3, blue);  // north, near
  AddBox(-0.5, 6, 0, 0.5, 7, 3, red);  // north, behind it, narrower
  Look(Coord3D{0, 0, 1.5}, Coord3D{0, 1, 1.5});
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.hazeOn = 0;
  uint8_t ahead[2][4] = {}, beside[2][4] = {};
  for (int on = 0; on < 2; ++on) {
    SCOPED_TRACE(on ? "transparency on" : "transparency off");
    s.transpOn = static_cast<uint8_t>(on);
    int16_t width = 0, height = 60;
    ASSERT_EQ(RenderPanorama(&width, &height, 1, 24, 1, 1), 0);
    ASSERT_EQ(height, 192);
    // Straight ahead row 96 (the red box behind); row 90 lies beside the red box, in the blue one.
    ASSERT_TRUE(Pixel(width / 2, 96, ahead[on]));
    ASSERT_TRUE(Pixel(width / 2, 90, beside[on]));
    EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
    DisposeRenderBand();
  }
  EXPECT_EQ(Leading(ahead[0]), 2) << "the blue box hides the red one";
  EXPECT_LT(ahead[0][1], 5);
  EXPECT_GT(ahead[1][1], ahead[0][1] + 15) << "red shows through";
  EXPECT_GT(ahead[1][3], 5) << "the blue box is still there";
  EXPECT_LT(ahead[1][3], ahead[0][3]) << "it passes on part of what lies behind";
  // Beside the red box the sky (black) shows through: the blue box is darker than when opaque.
  EXPECT_LT(beside[1][3], beside[0][3]);
  EXPECT_LT(beside[1][1], 5);
}

// A tent standing upright north of the camera (a vertical ridge towards the camera between two
// slopes, marked smooth), lit by the sun from behind the camera: flat, each slope keeps one colour
// across the turn; smooth, the colour grows from the base edges to the ridge (turned straight to the
// sun) by more than 15 levels and falls again, step by step.
TEST_F(RenderPano, ASmoothBodyShadesSmoothlyAcrossTheTurn) {
  Mesh m;
  m.status = 0x0001 | m3d::kBodySmooth;
  m.verts = {{-1.5, 5, 0}, {-1.5, 5, 3}, {1.5, 5, 0}, {1.5, 5, 3}, {0, 3.5, 0}, {0, 3.5, 3}};
  const double h = std::sqrt(0.5);
  AddFace(&m, {{0, 4, 5, 1}}, Coord3D{-h, -h, 0}, m3d::kPgonSmooth);
  AddFace(&m, {{4, 2, 3, 5}}, Coord3D{h, -h, 0}, m3d::kPgonSmooth);
  AddFace(&m, {{2, 0, 1, 3}}, Coord3D{0, 1, 0});
  AddFace(&m, {{0, 2, 4}}, Coord3D{0, 0, -1});
  AddFace(&m, {{1, 5, 3}}, Coord3D{0, 0, 1});
  const int16_t grey = AddMaterial(40000, 40000, 40000);
  for (Face& f : m.faces) f.material = grey;
  AddMesh(m);
  m3d::RecalcModelBox();
  Look(Coord3D{0, 0, 1.5}, Coord3D{0, 1, 1.5});
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  CurView3DState()->lightDir[0] = 0;
  CurView3DState()->lightDir[1] = -1;
  CurView3DState()->lightDir[2] = 0;
  RenderSettings& s = CurEnv3D()->render;
  s.hazeOn = 0;
  s.colourCacheRun = 1;
  // The tent's levels (red) along the turn at mid height, row by row.
  const auto levels = [&](uint8_t smooth) {
    s.smoothOn = smooth;
    std::vector<int> out;
    int16_t width = 0, height = 120;
    EXPECT_EQ(RenderPanorama(&width, &height, 1, 24, 1, 1), 0);
    for (int32_t row = 0; row < height; ++row) {
      uint8_t p[4] = {};
      EXPECT_TRUE(Pixel(width / 2, row, p));
      if (p[1] > 5) out.push_back(p[1]);
    }
    EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
    DisposeRenderBand();
    return out;
  };
  const std::vector<int> flat = levels(0), smooth = levels(1);
  ASSERT_GT(flat.size(), 20u);
  ASSERT_EQ(smooth.size(), flat.size()) << "the same rows covered";
  // Flat: one colour a slope (the two may differ by the head light of the quarter rendering each).
  int steps = 0;
  for (size_t i = 1; i < flat.size(); ++i) steps += std::abs(flat[i] - flat[i - 1]) > 1 ? 1 : 0;
  EXPECT_LE(steps, 1);
  EXPECT_NEAR(flat.front(), flat.back(), 4) << "both slopes face the sun alike";
  const size_t top = static_cast<size_t>(std::max_element(smooth.begin(), smooth.end()) - smooth.begin());
  EXPECT_NEAR(static_cast<double>(top), smooth.size() / 2.0, smooth.size() / 8.0) << "brightest at the ridge";
  EXPECT_GT(smooth[top], smooth.front() + 15);
  EXPECT_GT(smooth[top], smooth.back() + 15);
  EXPECT_NEAR(smooth.front(), flat.front(), 8) << "the slope's own normal at the base edge";
  for (size_t i = 1; i <= top; ++i) EXPECT_GE(smooth[i] + 1, smooth[i - 1]) << i;
  for (size_t i = top + 1; i < smooth.size(); ++i) EXPECT_LE(smooth[i], smooth[i - 1] + 1) << i;
  EXPECT_FALSE(Engine().normalsMade) << "released after the turn";
}

// A 32-bit bitmap of w x h pixels in four quarters (top left red, top right green, bottom left blue,
// bottom right yellow), each with its alpha.
bool WriteQuarters32(const std::string& path, int32_t w, int32_t h, const uint8_t alphas[4]) {
  const uint8_t colours[4][3] = {{220, 30, 30}, {30, 220, 30}, {30, 30, 220}, {220, 220, 30}};
  std::vector<uint8_t> b(54 + static_cast<size_t>(w) * h * 4, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 32, 2);
  put(34, static_cast<uint32_t>(w * h * 4), 4);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t top = h - 1 - y;  // rows bottom first
    for (int32_t x = 0; x < w; ++x) {
      const int q = (top < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1);
      uint8_t* p = b.data() + 54 + (static_cast<size_t>(y) * w + x) * 4;
      p[0] = colours[q][2], p[1] = colours[q][1], p[2] = colours[q][0], p[3] = alphas[q];
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

// The background picture of a panorama goes upright around the whole turn: the strip turned upright
// shows the picture's quarters at its corners, its clear quarter the sky colour; a model in front of
// it is drawn over it.
TEST_F(RenderPano, TheBackgroundPictureGoesUprightAroundTheTurn) {
  InstallPictFileWriters();
  const uint8_t alphas[4] = {255, 0, 255, 255};
  ASSERT_TRUE(WriteQuarters32(dir_ + "/around.bmp", 96, 32, alphas));
  RenderSettings& s = CurEnv3D()->render;
  s.bkgPict = 1;
  s.hazeOn = 0;
  const uint16_t sky[3] = {0, 0, 30000};
  std::memcpy(s.skyColour, sky, sizeof sky);
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(dir_, &vol, &dir), tb::noErr);
  s.bkgPictRef.volume = vol;
  s.bkgPictRef.folderId = dir;
  const char name[] = "around.bmp";
  s.bkgPictRef.name[0] = static_cast<uint8_t>(std::strlen(name));
  std::memcpy(s.bkgPictRef.name + 1, name, std::strlen(name));
  const int16_t grey = AddMaterial(50000, 50000, 50000);
  AddBox(-1, 4, 0, 1, 6, 3, grey);  // north
  Look(Coord3D{0, 0, 1.5}, Coord3D{0, 1, 1.5});
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  int16_t width = 0, height = 30;
  ASSERT_EQ(RenderPanorama(&width, &height, 1, 24, 1, 1), 0);
  ASSERT_EQ(height, 96);
  ASSERT_EQ(width, 32);
  int16_t w = width, h = height;
  tb::PixMapHandle upright = nullptr;
  ASSERT_EQ(NewRotatedPixMap(&w, &h, RenderOut().renderBand, &upright), 0);
  const auto at = [&](int32_t x, int32_t y) {
    const uint8_t* base = reinterpret_cast<const uint8_t*>((*upright)->baseAddr);
    return base + static_cast<size_t>(y) * ((*upright)->rowBytes & 0x3fff) + 4 * static_cast<size_t>(x);
  };
  EXPECT_EQ(Leading(at(2, 2)), 0) << "top left red";
  EXPECT_EQ(at(w - 3, 2)[1], 0) << "top right clear: the sky";
  EXPECT_EQ(at(w - 3, 2)[2], 0);
  EXPECT_EQ(at(w - 3, 2)[3], 30000 >> 8);
  EXPECT_EQ(Leading(at(2, h - 3)), 2) << "bottom left blue";
  EXPECT_GT(at(w - 3, h - 3)[1], 150) << "bottom right yellow";
  EXPECT_GT(at(w - 3, h - 3)[2], 150);
  EXPECT_LT(at(w - 3, h - 3)[3], 60);
  EXPECT_EQ(Leading(at(w / 2 - 1, h / 2)), -1) << "the grey box over the picture";
  EXPECT_GT(at(w / 2 - 1, h / 2)[1], 20);
  DisposePixMap32(upright);
  EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
  SetPictFileProcs(PictFileProcs{});
}

// The quarters' scan phases seen by the progress hook; the user's break comes with the second.
int gScanPhases = 0;
void BreakInSecondQuarter(int16_t text, int32_t) {
  if (text == 13 && ++gScanPhases == 2) SetInterrupted();
}

// A user break while the second quarter renders: the run ends with -2222, the first quarter's rows
// are in the strip and the later quarters' are not, the 3D view's projection is as before; the next
// run renders the whole turn.
TEST_F(RenderPano, ABreakInTheSecondQuarterEndsTheRunAndLeavesTheViewAsBefore) {
  const int16_t grey = AddMaterial(50000, 50000, 50000);
  AddBox(-50, -50, -0.1, 50, 50, 0, grey);
  Look(Coord3D{0, 0, 1.6}, Coord3D{0, 1, 1.6});
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  const ViewProj before = *CurViewProj();
  const ViewXform xform = CurView3DState()->xform;
  const CoreHooks saved = GetCoreHooks();
  CoreHooks hooks = saved;
  hooks.nextProgressPhase = BreakInSecondQuarter;
  SetCoreHooks(hooks);
  gScanPhases = 0;
  int16_t width = 0, height = 30;
  const int16_t result = RenderPanorama(&width, &height, 1, 24, 1, 1);
  SetCoreHooks(saved);
  ClearInterrupted();
  EXPECT_EQ(result, -2222);
  EXPECT_EQ(gScanPhases, 2) << "no quarter after the break";
  EXPECT_EQ(std::memcmp(CurViewProj(), &before, sizeof before), 0) << "the view's projection as before";
  EXPECT_EQ(std::memcmp(&CurView3DState()->xform, &xform, sizeof xform), 0);
  ASSERT_EQ(height, 96);
  // The floor of the first quarter (strip rows 0..23) is in the strip; the last quarter's is not.
  uint8_t p[4] = {};
  ASSERT_TRUE(Pixel(width - 1, 5, p));
  EXPECT_GT(p[1], 40) << "the first quarter's floor";
  ASSERT_TRUE(Pixel(width - 1, 90, p));
  EXPECT_LT(p[1] + p[2] + p[3], 10) << "nothing of the last quarter";
  EndPanoramaRender(width, height, result);
  DisposeRenderBand();
  width = 0;
  height = 30;
  ASSERT_EQ(RenderPanorama(&width, &height, 1, 24, 1, 1), 0);
  for (int32_t row : {5, 30, 60, 90}) {
    ASSERT_TRUE(Pixel(width - 1, row, p));
    EXPECT_GT(p[1], 40) << "the floor in row " << row;
  }
  EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
}

// A turn of 64 pixels (unit 16, a small height) is refused before the picture output opens; a
// parallel view has no panorama.
TEST_F(RenderPano, ATurnShorterThanEightyPixelsOrAParallelViewIsRefused) {
  const int16_t grey = AddMaterial(50000, 50000, 50000);
  AddBox(-1, 4, 0, 1, 6, 3, grey);
  Look(Coord3D{0, 0, 1.5}, Coord3D{0, 1, 1.5});
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  int16_t width = 0, height = 10;
  const tb::WindowPtr before = RenderOut().renderWin;
  EXPECT_EQ(RenderPanorama(&width, &height, 1, 16, 1, 1), -1111);
  EXPECT_EQ(RenderOut().renderBand, nullptr);
  EXPECT_EQ(RenderOut().renderWin, before) << "no picture window opened";
  EXPECT_EQ(CurEnv3D()->render.auxFlag, 0);
  // The end step after a refusal keeps the user's setting, whatever an earlier run found.
  CurEnv3D()->render.auxFlag = 1;
  EXPECT_EQ(RenderPanorama(&width, &height, 1, 16, 1, 1), -1111);
  EXPECT_EQ(EndPanoramaRender(width, height, -1111), -1111);
  EXPECT_EQ(CurEnv3D()->render.auxFlag, 1);
  const Coord3D eye{0, 0, 50}, target{0, 0, 0};
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  height = 60;
  EXPECT_EQ(RenderPanorama(&width, &height, 1, 24, 1, 1), -1111);
  EXPECT_EQ(RenderOut().renderBand, nullptr);
}

// The sun's shadows in the panorama: a box on the floor shades part of the floor around the camera,
// and the strip is the same whether the casters come from the box tests or from the sun's own view
// of the model (which projects the model from the sun and back for the panorama's camera).
TEST_F(RenderPano, TheSunsShadowsShowAlikeWithTheBoxTestsAndTheSunsOwnView) {
  const int16_t grey = AddMaterial(50000, 50000, 50000), red = AddMaterial(65535, 0, 0);
  AddBox(-20, -20, -0.1, 20, 20, 0, grey);
  AddBox(-1, 3, 0, 1, 5, 3, red);  // north of the camera
  // The sun low in the north: the box's shadow falls towards the camera.
  const double l = std::sqrt(0.5 * 0.5 + 1.0);
  CurView3DState()->lightDir[0] = 0;
  CurView3DState()->lightDir[1] = static_cast<float>(1 / l);
  CurView3DState()->lightDir[2] = static_cast<float>(0.5 / l);
  Look(Coord3D{0, 0, 1.6}, Coord3D{0, 1, 1.6});
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 0x1 | 0x2;
  std::vector<int> strips[3];
  int16_t width = 0, height = 30;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run == 0 ? "shadows off" : run == 1 ? "box tests" : "the sun's view");
    s.shadowOn = run == 0 ? 0 : 1;
    s.shadowMode = run == 2 ? 2 : 1;
    m3d::RemoveAllShadows();
    width = 0;
    height = 30;
    ASSERT_EQ(RenderPanorama(&width, &height, 1, 24, 1, 1), 0);
    for (int32_t row = 0; row < height; ++row) {
      for (int32_t c = 0; c < width; ++c) {
        uint8_t p[4] = {};
        ASSERT_TRUE(Pixel(c, row, p));
        strips[run].push_back(p[1] + p[2] + p[3]);
      }
    }
    EXPECT_EQ(CurViewProj()->kind, kProjPersp);
    EXPECT_EQ(EndPanoramaRender(width, height, 0), 0);
  }
  ASSERT_EQ(strips[1].size(), strips[0].size());
  int32_t darker = 0;
  for (size_t i = 0; i < strips[0].size(); ++i) darker += strips[1][i] + 20 < strips[0][i] ? 1 : 0;
  EXPECT_GT(darker, 0) << "the box's shadow on the floor";
  EXPECT_EQ(strips[2], strips[1]);
}

}  // namespace

}  // namespace render_pano_test
