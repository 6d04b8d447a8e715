// The render run on small models of the real model store seen from straight above: a box's top face
// renders in its material's base colour (the sun off) and the picture keeps its background around
// it, the nearer of two overlapping boxes wins, a model without polygons gives the background-only
// picture, and the counting pass's peaks, memory estimate and row limits.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "M/model_projection.h"
#include "M/store/body_build.h"
#include "M/store/env_record.h"
#include "M/store/model_lights.h"
#include "M/store/model_lists.h"
#include "M/store/model_access.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/vertex_normals.h"
#include "M/store/view3d_access.h"
#include "M/store/cut_test_bodies.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/temp_names.h"
#include "geom/view_projections.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "render/engine/render_grid.h"
#include "render/engine/render_run.h"
#include "render/engine/render_scan.h"
#include "render/engine/render_scene.h"
#include "render/engine/render_textures.h"
#include "render/render_output.h"
#include "render/picture_files.h"
#include "render/render_pixels.h"
#include "render/tiff_pictures.h"
#include "platform/win32/dib_types.h"
#include "support/test_library.h"
#include "views3d/view_xforms.h"
#include "windows/model_windows.h"
#include "windows/windows_fixture.h"

namespace render_run_test {

namespace {

using namespace cut_test_bodies;

constexpr int16_t kWidth = 300, kHeight = 200;

class RenderRun : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetModelWindows();
    char dir[] = "/tmp/mxrenderrunXXXXXX";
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
    s.picWidth = kWidth;
    s.picHeight = kHeight;
    s.oversample = 1;
    s.lightFlags = 0;  // sun and lamps off
    s.hazeOn = 0;
    s.scanMode = 1;
    s.auxFlag = 0;
    s.firstRow = 1;
    s.lastRow = kHeight;
    s.firstCol = 1;
    s.lastCol = kWidth;
    const Coord3D eye{0.5, 0.5, 50}, target{0.5, 0.5, 0};
    SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
    // The view maps the image plane's origin to the middle of the picture, 100 pixels a unit.
    CurView3DState()->xform = ViewXform{100.0f, 100.0f, 150.0f, -100.0f};
    PutViewXform();
    SetMappingFromTopXform();
  }
  void TearDown() override {
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
    DeleteRenderImage();
    SetScratchRef(0, oldScratch_);
    FreeDirRef(ref_);
    emu::RemoveHostTree(dir_);
    ResetModelWindows();
    ResetEnv3D();
    WindowsFixture::TearDown();
  }
  static int16_t AddMaterial(uint16_t red, uint16_t green, uint16_t blue) {
    m3d::UmatRec m{};
    std::strcpy(m.name, "test");
    m.red = red;
    m.green = green;
    m.blue = blue;
    m.ka = 50;
    m.kd = 80;
    return m3d::AddUMAT(&m);
  }
  static int32_t AddBox(double x0, double y0, double z0, double x1, double y1, double z1, int16_t material) {
    Mesh m = BoxMesh(x0, y0, z0, x1, y1, z1);
    for (Face& f : m.faces) f.material = material;
    return AddMesh(m);
  }
  // The coded image file's pixel (column, row); false without a sound file.
  bool ImagePixel(int32_t column, int32_t row, uint8_t pixel[4]) const {
    std::ifstream in(dir_ + "/@RendTmp", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < static_cast<size_t>(kRenderImageHeaderSize)) return false;
    RenderImageHeader h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    if (!IsRenderImageHeaderSound(h, static_cast<int64_t>(bytes.size())) || column >= h.width || row >= h.height) return false;
    std::memcpy(pixel, bytes.data() + kRenderImageHeaderSize + row * h.rowBytes + column * 4, 4);
    return true;
  }
  // The red levels of the coded image file's pixels c0..c1 of the row; empty without a sound file.
  std::vector<int32_t> RowLevels(int32_t row, int32_t c0, int32_t c1) const {
    std::ifstream in(dir_ + "/@RendTmp", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RenderImageHeader h{};
    if (bytes.size() < static_cast<size_t>(kRenderImageHeaderSize)) return {};
    std::memcpy(&h, bytes.data(), sizeof h);
    if (!IsRenderImageHeaderSound(h, static_cast<int64_t>(bytes.size())) || c0 < 0 || c1 >= h.width || row < 0 ||
        row >= h.height) {
      return {};
    }
    std::vector<int32_t> out;
    for (int32_t c = c0; c <= c1; ++c) {
      out.push_back(PixelLevel(reinterpret_cast<const uint8_t*>(bytes.data()) + kRenderImageHeaderSize +
                                   static_cast<size_t>(row) * h.rowBytes + static_cast<size_t>(c) * 4,
                               0));
    }
    return out;
  }
  // The picture pixel of a model point through the view and the grid's mapping.
  static void PixelOfPoint(double x, double y, double z, int32_t* column, int32_t* row) {
    ProjCoord3DVis(&x, &y, &z);
    SetRenderPixelMapping(kWidth, kHeight);
    double c = 0, r = 0, d = 0;
    GridPoint(x, y, z, &c, &r, &d);
    *column = static_cast<int32_t>(std::floor(c));
    *row = static_cast<int32_t>(std::floor(r));
  }
  std::string dir_;
  int16_t ref_ = 0, oldScratch_ = 0;
  ReportProcs saved_{};
};

void ExpectColour(const uint8_t pixel[4], const float want[3]) {
  uint8_t coded[4];
  EncodeRenderPixel(coded, want[0], want[1], want[2]);
  EXPECT_EQ(pixel[0], coded[0]);
  EXPECT_EQ(pixel[1], coded[1]);
  EXPECT_EQ(pixel[2], coded[2]);
  EXPECT_EQ(pixel[3], coded[3]);
}

TEST_F(RenderRun, TheTopFaceOfABoxRendersInItsBaseColourOverTheBackground) {
  const int16_t mat = AddMaterial(40000, 20000, 10000);
  AddBox(0, 0, 0, 1, 1, 1, mat);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  EXPECT_NE(FindWin(30), nullptr) << "the picture window";
  // The base colour: surface x sun colour x h + ambient x ambient colour, h = N.V x Kd x 0.25 with
  // the face looking straight at the eye.
  ShadeRec rec{};
  const float surface[3] = {40000 / 65535.0f, 20000 / 65535.0f, 10000 / 65535.0f};
  for (int k = 0; k < 3; ++k) {
    rec.surface[k] = surface[k];
    rec.ambient[k] = 0.5f * surface[k];
  }
  rec.kd = 0.8f;
  ASSERT_EQ(PrepareCamera(0), 0);  // the view's light colours, as the run took them
  float want[3];
  AmbientTerm(rec, 1.0 * 0.8 * 0.25, 0, want);
  int32_t c = 0, r = 0;
  for (const auto& [x, y] : {std::pair{0.5, 0.5}, std::pair{0.1, 0.1}, std::pair{0.9, 0.85}}) {
    SCOPED_TRACE(testing::Message() << x << ", " << y);
    PixelOfPoint(x, y, 1, &c, &r);
    uint8_t p[4] = {};
    ASSERT_TRUE(ImagePixel(c, r, p));
    EXPECT_EQ(p[0] & kPixelRendered, kPixelRendered);
    ExpectColour(p, want);
  }
  // Outside the box the background stays: not rendered, the sky or ground colour.
  PixelOfPoint(0.5, 1.3, 1, &c, &r);
  uint8_t p[4] = {};
  ASSERT_TRUE(ImagePixel(c, r, p)) << c << ", " << r;
  EXPECT_EQ(p[0] & kPixelRendered, 0);
  const RenderSettings& s = CurEnv3D()->render;
  const bool sky = p[1] == (s.skyColour[0] >> 8) && p[2] == (s.skyColour[1] >> 8) && p[3] == (s.skyColour[2] >> 8);
  const bool ground =
      p[1] == (s.groundColour[0] >> 8) && p[2] == (s.groundColour[1] >> 8) && p[3] == (s.groundColour[2] >> 8);
  EXPECT_TRUE(sky || ground);
  // With the sun on, the top face facing it is brighter.
  CurEnv3D()->render.lightFlags = 1;
  CurView3DState()->lightDir[0] = 0;
  CurView3DState()->lightDir[1] = 0;
  CurView3DState()->lightDir[2] = 1;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  PixelOfPoint(0.5, 0.5, 1, &c, &r);
  uint8_t lit[4] = {};
  ASSERT_TRUE(ImagePixel(c, r, lit));
  uint8_t base[4];
  EncodeRenderPixel(base, want[0], want[1], want[2]);
  EXPECT_GT(PixelLevel(lit, 0), PixelLevel(base, 0));
}

// A point lamp just above one corner of the box's top face, the sun off: the face is lit there and
// less so at the far corner, and without the lamps (or out of the lamp's reach) it keeps its base
// colour.
TEST_F(RenderRun, ALampLightsTheFaceNearItMoreThanTheFarSide) {
  const int16_t mat = AddMaterial(40000, 40000, 40000);
  AddBox(0, 0, 0, 1, 1, 1, mat);
  const double pos[3] = {0.1, 0.1, 1.2}, dir[3] = {0, 0, -1};
  const uint16_t white[3] = {65535, 65535, 65535};
  ASSERT_GE(m3d::AddLight(pos, dir, white, 0, m3d::LightValues{0, 0, 0, 0, 0, 100, 2}, 1), 1);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  const auto level = [this](double x, double y) {
    int32_t c = 0, r = 0;
    PixelOfPoint(x, y, 1, &c, &r);
    uint8_t p[4] = {};
    EXPECT_TRUE(ImagePixel(c, r, p));
    return static_cast<int>(PixelLevel(p, 0));
  };
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);  // lamps off
  const int baseNear = level(0.1, 0.1), baseFar = level(0.9, 0.9);
  EXPECT_EQ(baseNear, baseFar);
  CurEnv3D()->render.lightFlags = 4;  // the lamps on
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const int litNear = level(0.1, 0.1), litFar = level(0.9, 0.9);
  EXPECT_GT(litNear, baseNear + 40);
  EXPECT_GT(litNear, litFar + 20);
  EXPECT_GT(litFar, baseFar);
  // A far distance short of the face: the lamp reaches nothing.
  m3d::DeleteLight(1);
  ASSERT_GE(m3d::AddLight(pos, dir, white, 0, m3d::LightValues{0, 0, 0, 0, 0, 0.1f, 2}, 1), 1);
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  EXPECT_EQ(level(0.1, 0.1), baseNear);
}

TEST_F(RenderRun, TheNearerOfTwoOverlappingBoxesIsSeen) {
  const int16_t red = AddMaterial(60000, 0, 0), blue = AddMaterial(0, 0, 60000);
  AddBox(0, 0, 0, 1, 1, 1, red);
  AddBox(0.25, 0.25, 0, 0.75, 0.75, 2, blue);  // taller: nearer to the eye above
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  int32_t c = 0, r = 0;
  uint8_t inner[4] = {}, outer[4] = {};
  PixelOfPoint(0.5, 0.5, 2, &c, &r);
  ASSERT_TRUE(ImagePixel(c, r, inner));
  PixelOfPoint(0.1, 0.1, 1, &c, &r);
  ASSERT_TRUE(ImagePixel(c, r, outer));
  EXPECT_GT(PixelLevel(inner, 2), 0) << "blue in front";
  EXPECT_EQ(PixelLevel(inner, 0), 0);
  EXPECT_GT(PixelLevel(outer, 0), 0) << "red around it";
  EXPECT_EQ(PixelLevel(outer, 2), 0);
}

TEST_F(RenderRun, AModelWithoutPolygonsGivesTheBackgroundOnlyPicture) {
  AddMaterial(40000, 40000, 40000);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  EXPECT_EQ(RenderPicture(1, 1, 1), 0);
  EXPECT_NE(FindWin(30), nullptr);
  uint8_t p[4] = {};
  ASSERT_TRUE(ImagePixel(150, 100, p));
  EXPECT_EQ(p[0] & kPixelRendered, 0);
}

TEST_F(RenderRun, TheCountingPassFindsThePeaksAndTheRowsOfTheEdges) {
  int32_t edges = -1, polys = -1;
  EXPECT_EQ(EstimateRenderNeeds(kWidth, kHeight, 1, kHeight, 1, 0, 1, false, false, false, &edges, &polys), -1111)
      << "no body";
  const int16_t mat = AddMaterial(40000, 40000, 40000);
  AddBox(0, 0, 0, 1, 1, 1, mat);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  const int64_t bytes = EstimateRenderNeeds(kWidth, kHeight, 1, kHeight, 1, 0, 1, false, false, false, &edges, &polys);
  EXPECT_GT(bytes, 0);
  // From above the top face has rows (the bottom face too while it is not culled); the side faces
  // are seen edge-on and have none. Of a face's outline, two edges are active on a row.
  EXPECT_GE(polys, 1);
  EXPECT_LE(polys, 2);
  EXPECT_GE(edges, 2);
  EXPECT_EQ(bytes, EstimateRenderMemory(kWidth, 1, false, false) + int64_t{4} * kWidth * BandRows(kWidth, kHeight));
  // The run's set-up: the first edge row is the top face's first, the last edge row the one above
  // its last; an edge reaching below the grid ends at row scanCount, so the last edge row is the
  // grid's last.
  const struct {
    double x0, x1;
  } boxes[] = {{0.2, 0.8}, {0.5, 1.5}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.x1);
    m3d::ReleaseModelStore();
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    AddBox(box.x0, 0.2, 0, box.x1, 0.8, 1, AddMaterial(40000, 40000, 40000));
    ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
    SetRenderGrid(kWidth, kHeight, 1, kHeight, 1, 1, kWidth, 0, 1);
    ASSERT_EQ(PrepareCamera(0), 0);
    ASSERT_EQ(PrepareScene(0), 0);
    int32_t c = 0, top = 0, bottom = 0;
    PixelOfPoint(box.x0, 0.5, 1, &c, &top);
    PixelOfPoint(box.x1, 0.5, 1, &c, &bottom);
    if (top > bottom) std::swap(top, bottom);
    EXPECT_EQ(Engine().firstEdgeRow, top);
    EXPECT_EQ(Engine().lastEdgeRow, std::min(bottom, int32_t{kHeight}) - 1);
    EXPECT_EQ(Engine().pgons.size(), 1u) << "the top face; the bottom one faces away";
    EndScene(0);
    FreeShadeRecs();
  }
  // A model of shadow bodies only, shadows off: nothing to count.
  m3d::ReleaseModelStore();
  ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
  AddMaterial(40000, 40000, 40000);
  Mesh m = BoxMesh(0, 0, 0, 1, 1, 1);
  m.type = kShadowBodyType;
  AddMesh(m);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  EXPECT_GE(EstimateRenderNeeds(kWidth, kHeight, 1, kHeight, 1, 0, 1, false, false, false, &edges, &polys), 0);
  EXPECT_EQ(edges, 0);
  EXPECT_EQ(polys, 0);
}

// A tent along y seen from straight above: two slopes meeting in a ridge at x = 0.5 (z = 1) over
// base edges at x = 0 and x = 1 (z = 0.5), closed by a bottom and two end triangles. The body and
// its two slopes are marked smooth: the ridge's vertex normals are the slopes' mean, straight up;
// the base edges' those of their slope.
int32_t AddSmoothTent(int16_t material) {
  Mesh m;
  m.status = 0x0001 | m3d::kBodySmooth;
  m.verts = {{0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}, {1, 1, 0.5}, {0.5, 0, 1}, {0.5, 1, 1}};
  const double h = std::sqrt(0.5);
  AddFace(&m, {{0, 2, 5, 4}}, Coord3D{-h, 0, h}, m3d::kPgonSmooth);
  AddFace(&m, {{1, 4, 5, 3}}, Coord3D{h, 0, h}, m3d::kPgonSmooth);
  AddFace(&m, {{0, 1, 3, 2}}, Coord3D{0, 0, -1});
  AddFace(&m, {{0, 4, 1}}, Coord3D{0, -1, 0});
  AddFace(&m, {{2, 3, 5}}, Coord3D{0, 1, 0});
  for (Face& f : m.faces) f.material = material;
  return AddMesh(m);
}

// The whole-model normals: one record per body, the smooth tent's six vertex normals (the ridge's
// straight up, a base vertex's its slope's), none for the flat box; the bytes they take; released
// with the render arrays.
TEST_F(RenderRun, TheModelsVertexNormalsAreMadeForItsSmoothBodiesOnly) {
  const int16_t mat = AddMaterial(40000, 40000, 40000);
  AddBox(2, 0, 0, 3, 1, 1, mat);
  AddSmoothTent(mat);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  ASSERT_EQ(render_scene::CalcVertexNormals(true, false), int64_t{6} * 24 + 2 * 8 + 8);
  EXPECT_TRUE(Engine().normalsMade);
  m3d::RBodyRec* rp = nullptr;
  const m3d::RBodyRec box = *m3d::GetRBody(&rp, 1), tent = *m3d::GetRBody(&rp, 2);
  EXPECT_LT(box.last, box.first);
  ASSERT_EQ(tent.last - tent.first + 1, 6);
  const double h = std::sqrt(0.5);
  const struct {
    int32_t vert;
    double n[3];
  } cases[] = {{0, {-h, 0, h}}, {2, {-h, 0, h}}, {1, {h, 0, h}}, {3, {h, 0, h}}, {4, {0, 0, 1}}, {5, {0, 0, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vert);
    ModelVect* vp = nullptr;
    const ModelVect v = *m3d::GetRVect(&vp, tent.first + c.vert);
    EXPECT_NEAR(v.x, c.n[0], 1e-9);
    EXPECT_NEAR(v.y, c.n[1], 1e-9);
    EXPECT_NEAR(v.z, c.n[2], 1e-9);
  }
  render_scene::FreeVertexNormals();
  EXPECT_FALSE(Engine().normalsMade);
  EXPECT_EQ(m3d::GetRVectNum(), 0);
}

// The tent rendered with the sun straight above: flat shading gives each slope one colour; smooth
// shading brightens a slope steadily from its base edge (where it meets the flat colour) to the
// ridge (lit as a face turned to the sun), alike on both slopes. Smoothing off, or a colour kept for
// the whole polygon (cache run 0), gives the flat picture again.
TEST_F(RenderRun, SmoothShadingInterpolatesTheVertexNormalsAcrossASlope) {
  AddSmoothTent(AddMaterial(40000, 40000, 40000));
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 1;
  CurView3DState()->lightDir[0] = 0;
  CurView3DState()->lightDir[1] = 0;
  CurView3DState()->lightDir[2] = 1;
  const double xs[] = {0.03, 0.15, 0.3, 0.45, 0.55, 0.7, 0.85, 0.97};
  std::vector<double> centres;  // the model x of each sample's pixel centre
  const auto levels = [&](uint8_t smooth, int16_t cacheRun) {
    s.smoothOn = smooth;
    s.colourCacheRun = cacheRun;
    EXPECT_EQ(RenderPicture(1, 1, 1), 0);
    std::vector<int> out;
    centres.clear();
    for (double x : xs) {
      int32_t c = 0, r = 0;
      PixelOfPoint(x, 0.5, 0.5 + (x < 0.5 ? x : 1 - x), &c, &r);
      uint8_t p[4] = {};
      EXPECT_TRUE(ImagePixel(c, r, p)) << x;
      EXPECT_EQ(p[0] & kPixelRendered, kPixelRendered) << x;
      out.push_back(PixelLevel(p, 0));
      double px = 0, py = 0, pz = 0;
      GridToProj(c + 0.5, r + 0.5, 0, &px, &py, &pz);
      UnprojByView(&px, &py, &pz);
      centres.push_back(px);
    }
    return out;
  };
  const std::vector<int> flat = levels(0, 1), smooth = levels(1, 1);
  for (size_t i = 1; i < flat.size(); ++i) EXPECT_EQ(flat[i], flat[0]) << xs[i];
  // From the base edges up to the ridge, on both slopes.
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_GT(smooth[i], smooth[i - 1]) << xs[i];
    EXPECT_GT(smooth[7 - i], smooth[8 - i]) << xs[7 - i];
  }
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(smooth[i], smooth[7 - i], 1) << xs[i];
  // Each sample's colour is the surface's with the normal turned from the slope's at the base edge
  // to straight up at the ridge in proportion to its distance from the base: the ambient term with
  // h = N.z x Kd x 0.25 plus the sun's Kd x N.z x surface x sun colour.
  ASSERT_EQ(PrepareCamera(0), 0);
  const ShadeRec rec = Engine().shadeRecs[1];
  const double h = std::sqrt(0.5);
  for (size_t i = 0; i < centres.size(); ++i) {
    SCOPED_TRACE(xs[i]);
    const double g = std::clamp((centres[i] < 0.5 ? centres[i] : 1 - centres[i]) / 0.5, 0.0, 1.0);
    const double nx = h * (1 - g), nz = h + g * (1 - h);
    const double nzUnit = nz / std::sqrt(nx * nx + nz * nz);
    float want[3];
    AmbientTerm(rec, nzUnit * rec.kd * 0.25, 0, want);
    for (int k = 0; k < 3; ++k) want[k] += static_cast<float>(rec.kd * nzUnit * rec.surface[k] * Engine().sunCol[k]);
    uint8_t coded[4];
    EncodeRenderPixel(coded, want[0], want[1], want[2]);
    EXPECT_NEAR(smooth[i], PixelLevel(coded, 0), 1);
  }
  EXPECT_GT(smooth[3], flat[3] + 10);
  EXPECT_EQ(levels(1, 0), flat) << "a colour per polygon";
  EXPECT_EQ(levels(0, 1), flat) << "smoothing off";
  EXPECT_FALSE(Engine().normalsMade) << "released after the run";
}

// The colour cache: with a run of 4 (oversample 1) a polygon's colour is shaded at one sample of
// four and kept for the next three, so along a row of a lamp-lit face the colour changes only every
// fourth sample; with a run of 1 every sample is shaded and the changes fall anywhere.
TEST_F(RenderRun, AColourCacheRunOfFourShadesOneSampleOfFour) {
  AddBox(0, 0, 0, 1, 1, 1, AddMaterial(40000, 40000, 40000));
  const double pos[3] = {0.5, 0.1, 1.2}, dir[3] = {0, 0, -1};
  const uint16_t white[3] = {65535, 65535, 65535};
  ASSERT_GE(m3d::AddLight(pos, dir, white, 0, m3d::LightValues{0, 0, 0, 0, 0, 100, 2}, 1), 1);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 4;  // the lamps
  // The view shows the model's y along the picture's rows.
  int32_t c0 = 0, c1 = 0, row = 0;
  PixelOfPoint(0.5, 0.05, 1, &c0, &row);
  PixelOfPoint(0.5, 0.95, 1, &c1, &row);
  if (c0 > c1) std::swap(c0, c1);
  ASSERT_GT(c1 - c0, 60);
  // The columns where the colour differs from the column before.
  const auto changes = [&](int16_t run) {
    s.colourCacheRun = run;
    EXPECT_EQ(RenderPicture(1, 1, 1), 0);
    const std::vector<int32_t> levels = RowLevels(row, c0, c1);
    EXPECT_EQ(static_cast<int32_t>(levels.size()), c1 - c0 + 1);
    std::vector<int32_t> at;
    for (size_t i = 1; i < levels.size(); ++i) {
      if (levels[i] != levels[i - 1]) at.push_back(c0 + static_cast<int32_t>(i));
    }
    return at;
  };
  const std::vector<int32_t> every = changes(1), cached = changes(4);
  ASSERT_GE(cached.size(), 4u);
  for (int32_t c : cached) EXPECT_EQ((c - cached.front()) % 4, 0) << c;
  EXPECT_GT(every.size(), cached.size());
  bool offPhase = false;
  for (int32_t c : every) offPhase = offPhase || (c - every.front()) % 4 != 0;
  EXPECT_TRUE(offPhase) << "shaded at every sample";
}

// Highlights (the options' specular switch) on a shiny top face seen from straight above: the sun
// straight above mirrors into the eye over the whole face, which gains Ks x the specular colour x
// the sun's colour; a lamp's highlight lies under it and fades towards the far corner; with the
// switch off neither shows.
TEST_F(RenderRun, HighlightsOfTheSunAndALampShowWithSpecularOn) {
  m3d::UmatRec m{};
  std::strcpy(m.name, "shiny");
  m.red = m.green = m.blue = 30000;
  m.ka = 50;
  m.kd = 60;
  m.ks = 40;
  m.shine = 3000;  // an exponent of 30
  m.specRed = m.specGreen = m.specBlue = 65535;
  const int16_t mat = m3d::AddUMAT(&m);
  AddBox(0, 0, 0, 1, 1, 1, mat);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  CurView3DState()->lightDir[0] = 0;
  CurView3DState()->lightDir[1] = 0;
  CurView3DState()->lightDir[2] = 1;
  const auto level = [this](double x, double y) {
    int32_t c = 0, r = 0;
    PixelOfPoint(x, y, 1, &c, &r);
    uint8_t p[4] = {};
    EXPECT_TRUE(ImagePixel(c, r, p));
    return static_cast<int>(PixelLevel(p, 0));
  };
  // The sun.
  s.lightFlags = 1;
  s.specularOn = 0;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const int dull = level(0.5, 0.5);
  s.specularOn = 1;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const int shiny = level(0.5, 0.5);
  ASSERT_EQ(PrepareCamera(0), 0);
  const ShadeRec rec = Engine().shadeRecs[static_cast<size_t>(mat)];
  float want[3];
  AmbientTerm(rec, rec.kd * 0.25, 0, want);
  for (int k = 0; k < 3; ++k) {
    want[k] += static_cast<float>((rec.kd * rec.surface[k] + rec.ks * rec.specular[k]) * Engine().sunCol[k]);
  }
  uint8_t coded[4];
  EncodeRenderPixel(coded, want[0], want[1], want[2]);
  EXPECT_NEAR(shiny, PixelLevel(coded, 0), 1);
  EXPECT_GT(shiny, dull + 20);
  EXPECT_EQ(level(0.1, 0.9), shiny) << "the same over the whole face";
  // A lamp above one corner, the sun off.
  const double pos[3] = {0.2, 0.2, 1.5}, dir[3] = {0, 0, -1};
  const uint16_t white[3] = {65535, 65535, 65535};
  ASSERT_GE(m3d::AddLight(pos, dir, white, 0, m3d::LightValues{0, 0, 0, 0, 0, 100, 0}, 1), 1);
  s.lightFlags = 4;
  s.specularOn = 0;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const int underOff = level(0.2, 0.2), farOff = level(0.9, 0.9);
  s.specularOn = 1;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const int underOn = level(0.2, 0.2), farOn = level(0.9, 0.9);
  EXPECT_GT(underOn - underOff, 20) << "the highlight under the lamp";
  EXPECT_LE(farOn - farOff, 1) << "none at the far corner";
}

// A region scan renders only the region's rows, and still the polygon whose edges began above it.
TEST_F(RenderRun, ARegionScanRendersOnlyItsRows) {
  AddBox(0, 0, 0, 1, 1, 1, AddMaterial(40000, 40000, 40000));
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  int32_t c = 0, top = 0, bottom = 0;
  PixelOfPoint(0, 0.5, 1, &c, &top);
  PixelOfPoint(1, 0.5, 1, &c, &bottom);
  if (top > bottom) std::swap(top, bottom);
  ASSERT_GT(bottom - top, 40);
  RenderSettings& s = CurEnv3D()->render;
  s.scanMode = 3;
  s.firstRow = static_cast<int16_t>(top + 21);  // pixel rows from 1: rows top + 20 .. top + 30
  s.lastRow = static_cast<int16_t>(top + 31);
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  for (int32_t row = top; row < bottom; ++row) {
    uint8_t p[4] = {};
    ASSERT_TRUE(ImagePixel(c, row, p));
    const bool inRegion = row >= top + 20 && row <= top + 30;
    EXPECT_EQ((p[0] & kPixelRendered) != 0, inRegion) << row;
  }
}


// The layers of a sample: what SortLayers puts in front and how many it hands to the shading.
TEST(SortLayers, OrdersTheLayersFrontFirstAndStopsAtTheFirstSolidOne) {
  const auto layer = [](int32_t slot, double depth, double step, bool opaque, bool plain = true) {
    RenderLayer l;
    l.slot = slot;
    l.depth = depth;
    l.step = step;
    l.opaque = opaque;
    l.plain = plain;
    return l;
  };
  struct Case {
    const char* name;
    std::vector<RenderLayer> in;
    int32_t count;
    std::vector<int32_t> order;  // the slots of the first count layers
  };
  const Case cases[] = {
      {"one layer", {layer(4, 1, 0, true)}, 1, {4}},
      {"opaque in front of a transparent one", {layer(1, 1, 0, false), layer(2, 2, 0, true)}, 1, {2}},
      {"transparent in front of an opaque one", {layer(1, 1, 0, true), layer(2, 2, 0, false)}, 2, {2, 1}},
      {"a smooth front is not plain", {layer(1, 1, 0, true), layer(2, 2, 0, true, false)}, 2, {2, 1}},
      {"two level layers: the earlier stays in front", {layer(5, 1, 0.5, true), layer(6, 1, 0.5, true)}, 1, {5}},
      {"equal depth: the greater step in front", {layer(5, 1, 0.1, true), layer(6, 1, 0.5, true)}, 1, {6}},
      {"three level layers: the earlier stays in front",
       {layer(7, 3, 0, false), layer(8, 3, 0, false), layer(9, 1, 0, true)}, 3, {7, 8, 9}},
      {"more layers: a later plain covering level one takes the front",
       {layer(1, 3, 0, true, false), layer(2, 1, 0, true), layer(3, 0, 0, true), layer(4, 3, 0, true)}, 1, {4}},
      {"more layers: only those not behind the nearest solid one",
       {layer(1, 0, 0, true), layer(2, 4, 0, false), layer(3, 2, 0, true), layer(4, 3, 0, false),
        layer(5, 1, 0, false)},
       3, {2, 4, 3}},
      {"more layers, none solid: all of them",
       {layer(1, 1, 0, false), layer(2, 4, 0, false), layer(3, 2, 0, false), layer(4, 3, 0, false)}, 4, {2, 4, 3, 1}},
  };
  for (const Case& c : cases) {
    std::vector<RenderLayer> l = c.in;
    ASSERT_EQ(SortLayers(&l), c.count) << c.name;
    ASSERT_EQ(l.size(), c.in.size()) << c.name;
    for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(l[i].slot, c.order[i]) << c.name << ", layer " << i;
  }
}

// A glass pane (Kt 0.5, Tratt 0, facing the eye) over an opaque red one, seen from above with the
// sun off: with transparency on its samples take half the glass's colour and half of what lies
// behind (the red top, or the background beside the red box); with it off the glass hides both.
TEST_F(RenderRun, ASeeThroughSurfacePassesHalfOfWhatLiesBehind) {
  m3d::UmatRec glass{};
  std::strcpy(glass.name, "glass");
  glass.red = glass.green = 10000;
  glass.blue = 60000;
  glass.ka = 50;
  glass.kd = 80;
  glass.kt = 50;
  const int16_t glassMat = m3d::AddUMAT(&glass), red = AddMaterial(60000, 0, 0);
  AddBox(0, 0, 0, 0.5, 1, 1, red);
  // One pane facing up (an open body: its one face is seen from both sides).
  Mesh pane;
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{1.0, 1.0}, std::pair{0.0, 1.0}}) {
    pane.verts.push_back(Coord3D{x, y, 1.5});
  }
  AddFace(&pane, {{0, 1, 2, 3}}, Coord3D{0, 0, 1});
  pane.status = 0;
  pane.faces[0].material = glassMat;
  AddMesh(pane);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.colourCacheRun = 1;
  const auto pixel = [this](double x, double y, double z, float out[3], bool* rendered) {
    int32_t c = 0, r = 0;
    PixelOfPoint(x, y, z, &c, &r);
    uint8_t p[4] = {};
    ASSERT_TRUE(ImagePixel(c, r, p));
    for (int k = 0; k < 3; ++k) out[k] = PixelLevel(p, k) / 255.0f;
    *rendered = (p[0] & kPixelRendered) != 0;
  };
  bool rendered = false;
  // What lies behind the glass, rendered without it: the red top, the background beside it.
  s.transpOn = 0;
  float hidden[3], redTop[3], background[3];
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  pixel(0.25, 0.5, 1.6, hidden, &rendered);
  ASSERT_TRUE(rendered);
  m3d::UmatRec* g = nullptr;
  ASSERT_NE(m3d::GetUMAT(&g, glassMat), nullptr);
  g->kt = 0;  // the glass opaque: its own colour alone
  float glassOnly[3];
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  pixel(0.25, 0.5, 1.6, glassOnly, &rendered);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(hidden[k], glassOnly[k], 1.5 / 255) << "transparency off hides " << k;
  // The model without the glass: its top face shades as the glass's did, only its colour counts.
  g->kt = 50;
  s.transpOn = 1;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  float overRed[3], overNothing[3];
  pixel(0.25, 0.5, 1.6, overRed, &rendered);
  ASSERT_TRUE(rendered);
  pixel(0.75, 0.5, 1.6, overNothing, &rendered);
  ASSERT_TRUE(rendered);
  // The red box's top and the background, seen with the glass out of the way (its material fully
  // transparent lets everything through).
  g->kt = 100;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  pixel(0.25, 0.5, 1.6, redTop, &rendered);
  pixel(0.75, 0.5, 1.6, background, &rendered);
  ASSERT_GT(redTop[0], 0.3f);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(overRed[k], 0.5f * glassOnly[k] + 0.5f * redTop[k], 1.5 / 255) << "over the red box, " << k;
    EXPECT_NEAR(overNothing[k], 0.5f * glassOnly[k] + 0.5f * background[k], 1.5 / 255) << "over nothing, " << k;
  }
}

// Haze (on, density 0.3, a grey haze colour), the sun off, seen from straight above: the box's top
// face, level with the model's top, keeps its base colour; a low plate farther from the eye is drawn
// towards the haze colour by 1 - a, a = 1 / (0.3 d + 1) with d its distance from the eye in the depth
// scale (the model's height) less the top centre's; its emission is divided by (attenuation x d + 1).
TEST_F(RenderRun, HazeDrawsFartherSurfacesTowardsTheHazeColour) {
  m3d::UmatRec glow{};
  std::strcpy(glow.name, "glow");
  glow.red = glow.green = glow.blue = 20000;
  glow.ka = 50;
  glow.kd = 80;
  glow.emisRed = 30000;
  glow.emisAtten = 100;
  const int16_t mat = m3d::AddUMAT(&glow);
  AddBox(0, 0, 0, 1, 1, 1, mat);
  AddBox(0, 1.1, 0, 1, 1.4, 0.2, mat);
  m3d::RecalcModelBox();  // as the model build ends
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  double b[6];
  m3d::GetModelBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  ASSERT_NEAR(b[3], 1.4, 1e-6);
  ASSERT_NEAR(b[5], 1, 1e-6);
  RenderSettings& s = CurEnv3D()->render;
  s.colourCacheRun = 1;
  s.emissionOn = 1;
  s.hazeOn = 1;
  s.hazeDensity = 0.3f;
  for (uint16_t& c : CurView3DState()->thirdColor) c = 40000;
  const auto level = [this](double x, double y, double z, int channel) {
    int32_t c = 0, r = 0;
    PixelOfPoint(x, y, z, &c, &r);
    uint8_t p[4] = {};
    EXPECT_TRUE(ImagePixel(c, r, p)) << c << ", " << r;
    return PixelLevel(p, channel) / 255.0;
  };
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const double topBlue = level(0.5, 0.5, 1, 2), plateBlue = level(0.5, 1.25, 0.2, 2);
  const double topRed = level(0.5, 0.5, 1, 0), plateRed = level(0.5, 1.25, 0.2, 0);
  ASSERT_EQ(PrepareCamera(0), 0);
  const ShadeRec rec = Engine().shadeRecs[static_cast<size_t>(mat)];
  // The eye 10 above the model's top centre (0.5, 0.7, 1); the depth scale the model's height 1.
  const auto hazeDist = [](double x, double y, double z) {
    return std::sqrt((x - 0.5) * (x - 0.5) + (y - 0.7) * (y - 0.7) + (z - 11) * (z - 11)) / 1.0 - 10;
  };
  const double dTop = hazeDist(0.5, 0.5, 1), dPlate = hazeDist(0.5, 1.25, 0.2);
  const double grey = 40000 / 65535.0;
  const auto expected = [&](int channel, double d) {
    const double a = 1 / (0.3 * d + 1);
    const double base = rec.ambient[channel] * Engine().ambCol[channel] +
                        rec.surface[channel] * Engine().sunCol[channel] * rec.kd * 0.25 +
                        rec.emission[channel] / (rec.emissionAtt * d + 1);
    return base + (1 - a) * grey;
  };
  EXPECT_NEAR(topBlue, expected(2, dTop), 1.5 / 255);
  EXPECT_NEAR(plateBlue, expected(2, dPlate), 1.5 / 255);
  EXPECT_NEAR(topRed, expected(0, dTop), 1.5 / 255);
  EXPECT_NEAR(plateRed, expected(0, dPlate), 1.5 / 255);
  EXPECT_GT(plateBlue, topBlue + 0.05) << "the plate drawn towards the haze";
  // Haze off: both keep their base colour and the full emission.
  s.hazeOn = 0;
  for (uint16_t& c : CurView3DState()->thirdColor) c = 0;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  EXPECT_NEAR(level(0.5, 1.25, 0.2, 2), level(0.5, 0.5, 1, 2), 1.0 / 255);
  EXPECT_NEAR(level(0.5, 1.25, 0.2, 0), level(0.5, 0.5, 1, 0), 1.0 / 255);
}

// A camera light (the model's light of kind 9600) goes with the eye: seen from straight above, the
// sun off, the lamps on, it lights the top face straight on by Kd x the surface x its colour, the
// same everywhere; with the lamps off the face keeps its base colour.
TEST_F(RenderRun, ACameraLightLightsWhatTheEyeSees) {
  const int16_t mat = AddMaterial(40000, 40000, 40000);
  AddBox(0, 0, 0, 1, 1, 1, mat);
  const double pos[3] = {5, 5, 5}, dir[3] = {1, 0, 0};
  const uint16_t colour[3] = {30000, 30000, 30000};
  ASSERT_GE(m3d::AddLight(pos, dir, colour, m3d::kLightCameraFlag, m3d::LightValues{0, 0, 0, 0, 0, 1000, 0}, 1), 1);
  ASSERT_EQ(m3d::GetLGHT(1)->type / 100 * 100, m3d::kLightCamera);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  const auto level = [this](double x, double y) {
    int32_t c = 0, r = 0;
    PixelOfPoint(x, y, 1, &c, &r);
    uint8_t p[4] = {};
    EXPECT_TRUE(ImagePixel(c, r, p));
    return PixelLevel(p, 0) / 255.0;
  };
  RenderSettings& s = CurEnv3D()->render;
  s.colourCacheRun = 1;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const double off = level(0.5, 0.5);
  s.lightFlags = 4;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const double centre = level(0.5, 0.5), corner = level(0.1, 0.9);
  ASSERT_EQ(PrepareCamera(0), 0);
  const ShadeRec rec = Engine().shadeRecs[static_cast<size_t>(mat)];
  EXPECT_NEAR(centre - off, rec.kd * rec.surface[0] * (30000 / 65535.0), 1.5 / 255);
  EXPECT_NEAR(corner, centre, 1.0 / 255);
}


// A material with a texture (the 2 x 2 pixel canvas: red and green over blue and white, 1 x 1 m) on
// the top face of a unit box seen from above, the sun off: with textures on each quarter of the face
// shows its texel's colour (the shading record's surface and ambient colours replaced by it); the
// pixels are loaded for the run and released after it; with textures off the face keeps its grey.
// The picture readers the program installs at its start, for the test's span.
struct PictureReaders {
  PictureReaders() { InstallPictFileWriters(); }
  ~PictureReaders() { SetPictFileProcs(PictFileProcs{}); }
};

TEST_F(RenderRun, AMaterialsTextureColoursTheFaceByItsTexels) {
  const PictureReaders readers;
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
  const int16_t mat = m3d::AddUMAT(&m);
  AddBox(0, 0, 0, 1, 1, 1, mat);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.colourCacheRun = 1;
  s.textureOn = 1;
  const auto rgb = [this](double x, double y) {
    int32_t c = 0, r = 0;
    PixelOfPoint(x, y, 1, &c, &r);
    uint8_t p[4] = {};
    EXPECT_TRUE(ImagePixel(c, r, p));
    return std::array<int32_t, 3>{PixelLevel(p, 0), PixelLevel(p, 1), PixelLevel(p, 2)};
  };
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const auto blue = rgb(0.25, 0.25), white = rgb(0.75, 0.25), red = rgb(0.25, 0.75), green = rgb(0.75, 0.75);
  // The dominant channel of each quarter is its texel's; white has all three alike.
  EXPECT_GT(blue[2], blue[0] + 40);
  EXPECT_GT(blue[2], blue[1] + 40);
  EXPECT_GT(red[0], red[1] + 40);
  EXPECT_GT(red[0], red[2] + 40);
  EXPECT_GT(green[1], green[0] + 40);
  EXPECT_GT(green[1], green[2] + 40);
  EXPECT_NEAR(white[0], white[2], 2);
  EXPECT_GT(white[0], blue[0] + 40);
  // The texel's colour in full: the ambient term of a white surface and a white ambient colour.
  ASSERT_EQ(PrepareCamera(0), 0);
  ShadeRec rec = Engine().shadeRecs[static_cast<size_t>(mat)];
  for (int k = 0; k < 3; ++k) rec.surface[k] = rec.ambient[k] = 1;
  float want[3];
  AmbientTerm(rec, rec.kd * 0.25, 0, want);
  uint8_t coded[4];
  EncodeRenderPixel(coded, want[0], want[1], want[2]);
  EXPECT_NEAR(white[0], PixelLevel(coded, 0), 1);
  const m3d::RtxtRec* t = m3d::GetRtxtRec(texture);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pixels, nullptr) << "released after the run";
  EXPECT_NE(t->status & m3d::kRtxtNotRead, 0) << "to be read again";
  // Textures off: the material's own grey everywhere.
  s.textureOn = 0;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const auto grey = rgb(0.25, 0.25);
  EXPECT_EQ(grey, rgb(0.75, 0.75));
  EXPECT_NEAR(grey[0], grey[2], 1);
}

// A series of three frames loads the textures' pixels at its first frame, keeps them for the second
// and releases them after the last; a frame that fails releases them at once.
TEST_F(RenderRun, ASeriesLoadsItsTexturesOnceAndReleasesThemAfterItsLastFrame) {
  const PictureReaders readers;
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
  AddBox(0, 0, 0, 1, 1, 1, m3d::AddUMAT(&m));
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  CurEnv3D()->render.colourCacheRun = 1;
  CurEnv3D()->render.textureOn = 1;
  const auto loaded = [&] { return m3d::GetRtxtRec(texture)->pixels != nullptr; };
  ASSERT_EQ(RenderPicture(1, 1, 3), 0);
  EXPECT_TRUE(loaded()) << "kept after the first frame";
  tb::Handle first = m3d::GetRtxtRec(texture)->pixels;
  ASSERT_EQ(RenderPicture(2, 1, 3), 0);
  EXPECT_EQ(m3d::GetRtxtRec(texture)->pixels, first) << "not read again";
  ASSERT_EQ(RenderPicture(3, 1, 3), 0);
  EXPECT_FALSE(loaded()) << "released after the last frame";
  // A series whose second frame fails (its model's projection failed): released then.
  ASSERT_EQ(RenderPicture(1, 1, 3), 0);
  EXPECT_TRUE(loaded());
  m3d::SetModelFlags(m3d::kModelProjFailed);
  EXPECT_LT(RenderPicture(2, 1, 3), 0);
  m3d::ClearModelFlags(m3d::kModelProjFailed);
  EXPECT_FALSE(loaded()) << "released when a frame fails";
}

// A texture whose picture cannot be read: the run goes on without textures (reported), the face in
// its material's colour, and nothing stays loaded.
TEST_F(RenderRun, ATextureThatCannotBeReadLeavesTheRunWithoutTextures) {
  const PictureReaders readers;
  tb::FSSpec missing{};
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(dir_, &vol, &dir), tb::noErr);
  std::ofstream(dir_ + "/broken.bmp", std::ios::binary) << "BM not a bitmap";
  unsigned char name[] = "\x0a" "broken.bmp";
  ASSERT_EQ(tb::FSMakeFSSpec(vol, dir, name, &missing), tb::noErr);
  const int32_t texture = m3d::AddRtxtRec(2, 2, 1.0f, 1.0f, &missing, m3d::kRtxtNotRead);
  ASSERT_GE(texture, 1);
  m3d::UmatRec m{};
  std::strcpy(m.name, "broken");
  m.red = m.green = m.blue = 30000;
  m.ka = 50;
  m.kd = 80;
  m.rtxt = texture;
  m.texCos = 1;
  AddBox(0, 0, 0, 1, 1, 1, m3d::AddUMAT(&m));
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  CurEnv3D()->render.colourCacheRun = 1;
  CurEnv3D()->render.textureOn = 1;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  int32_t c = 0, r = 0;
  PixelOfPoint(0.5, 0.5, 1, &c, &r);
  uint8_t p[4] = {};
  ASSERT_TRUE(ImagePixel(c, r, p));
  EXPECT_EQ(p[0] & kPixelRendered, kPixelRendered);
  EXPECT_NEAR(PixelLevel(p, 0), PixelLevel(p, 2), 1) << "the material's grey";
  EXPECT_EQ(m3d::GetRtxtRec(texture)->pixels, nullptr);
}

// A texture whose file keeps an alpha channel (a TIFF of four samples, all its texels red) with the
// alpha used to mix the surface and ambient colours: the stored mask of each texel is its alpha, so
// an opaque texel (a = 0) gives the face the texel's red, a clear one (a = 255) leaves the material's
// grey and one half clear lies between; a file whose alpha bytes are all 0 holds no alpha channel.
TEST_F(RenderRun, ATexturesAlphaChannelDecidesWhereItsTexelsCoverTheMaterial) {
  const PictureReaders readers;
  struct Case {
    const char* what;
    uint8_t left, right;  // the alpha of the texture's left and right column
    bool leftRed, rightRed, leftHalf;
  };
  const Case cases[] = {
      {"opaque left, clear right", 255, 0, true, false, false},
      {"clear left, opaque right", 0, 255, false, true, false},
      {"half clear left", 128, 0, false, false, true},
      {"no alpha channel", 0, 0, false, false, false},
  };
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(dir_, &vol, &dir), tb::noErr);
  constexpr uint16_t kFlags = kTexAlpha | kTexAlphaAmbient | kTexAlphaSurface;
  // One box whose material takes each case's texture in turn.
  m3d::UmatRec m{};
  std::strcpy(m.name, "alpha");
  m.red = m.green = m.blue = 30000;
  m.ka = 50;
  m.kd = 80;
  m.texCos = 1;
  const int16_t mat = m3d::AddUMAT(&m);
  ASSERT_GT(AddBox(0, 0, 0, 1, 1, 1, mat), 0);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  CurEnv3D()->render.colourCacheRun = 1;
  CurEnv3D()->render.textureOn = 1;
  int n = 0;
  int32_t opaqueRed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A 2 x 2 bitmap of 32 bits (rows bottom-up, blue, green, red, alpha), coded as a TIFF.
    std::vector<uint8_t> dib(40 + 16, 0);
    w32::BITMAPINFOHEADER info{40, 2, 2, 1, 32, w32::BI_RGB, 16, 0, 0, 0, 0};
    std::memcpy(dib.data(), &info, sizeof info);
    for (int px = 0; px < 4; ++px) {
      uint8_t* q = dib.data() + 40 + 4 * px;
      q[2] = 220;
      q[3] = px % 2 == 0 ? c.left : c.right;
    }
    tb::Handle tiff = nullptr;
    ASSERT_EQ(DIBToTIFFHdl(&tiff, dib.data()), 0);
    const std::string file = "alpha" + std::to_string(++n) + ".tif";
    std::ofstream(dir_ + "/" + file, std::ios::binary)
        .write(reinterpret_cast<const char*>(*tiff), tb::GetHandleSize(tiff));
    tb::DisposeHandle(tiff);
    unsigned char name[32] = {static_cast<unsigned char>(file.size())};
    std::memcpy(name + 1, file.data(), file.size());
    tb::FSSpec spec{};
    ASSERT_EQ(tb::FSMakeFSSpec(vol, dir, name, &spec), tb::noErr);
    const int32_t texture = m3d::FindOrAddRtxtSized(2, 2, 1.0, 1.0, static_cast<int16_t>(kFlags), &spec);
    ASSERT_GE(texture, 2);
    // Loaded: each texel's first byte is its alpha.
    ASSERT_EQ(LoadRenderTextures(false, false), 4 * 4 * n);
    const m3d::RtxtRec* t = m3d::GetRtxtRec(texture);
    ASSERT_NE(t->pixels, nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*t->pixels);
    for (int px = 0; px < 4; ++px) EXPECT_EQ(bytes[4 * px], px % 2 == 0 ? c.left : c.right) << "texel " << px;
    EXPECT_EQ(bytes[1], 220);
    ReleaseTextures();
    m3d::UmatRec* um = nullptr;
    ASSERT_NE(m3d::GetUMAT(&um, mat), nullptr);
    m3d::GetUMAT(&um, mat)->rtxt = texture;
    ASSERT_EQ(RenderPicture(1, 1, 1), 0);
    const auto rgb = [&](double x) {
      int32_t col = 0, row = 0;
      PixelOfPoint(x, 0.5, 1, &col, &row);
      uint8_t p[4] = {};
      EXPECT_TRUE(ImagePixel(col, row, p));
      return std::array<int32_t, 3>{PixelLevel(p, 0), PixelLevel(p, 1), PixelLevel(p, 2)};
    };
    const auto left = rgb(0.25), right = rgb(0.75);
    const auto red = [](const std::array<int32_t, 3>& v) { return v[0] > v[1] + 40 && v[0] > v[2] + 40; };
    const auto grey = [](const std::array<int32_t, 3>& v) { return std::abs(v[0] - v[2]) <= 1 && std::abs(v[0] - v[1]) <= 1; };
    if (!c.leftHalf) {
      EXPECT_EQ(red(left), c.leftRed) << left[0] << " " << left[1] << " " << left[2];
    }
    if (c.leftRed) opaqueRed = left[0];
    EXPECT_EQ(red(right), c.rightRed) << right[0] << " " << right[1] << " " << right[2];
    if (!c.leftRed && !c.leftHalf) {
      EXPECT_TRUE(grey(left));
    }
    if (!c.rightRed) {
      EXPECT_TRUE(grey(right));
    }
    if (c.leftHalf) {
      // Half of the way from the material's grey towards the red texel.
      EXPECT_GT(left[0], right[0] + 10);
      EXPECT_LT(left[1], right[1] - 10);
      EXPECT_LT(left[0], opaqueRed - 10) << "less red than an opaque texel";
    }
  }
}

// Bump mapping: an 8 x 8 texture of one grey whose alpha (its mask) rises or falls across its
// columns tilts the top face's normal one way or the other, so under a slanted sun the face turns
// brighter with one ramp and darker with the other; a mask without slope, or the ramp without the
// bump flag, leaves the face as it is.
TEST_F(RenderRun, ABumpTexturesMaskSlopeTiltsTheShadingNormal) {
  const PictureReaders readers;
  struct Case {
    const char* what;
    int ramp;  // the alpha's step from column to column
    bool bump;
  };
  const Case cases[] = {{"no bump flag", 30, false}, {"a level mask", 0, true}, {"rising", 30, true}, {"falling", -30, true}};
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(dir_, &vol, &dir), tb::noErr);
  m3d::UmatRec m{};
  std::strcpy(m.name, "bumpy");
  m.red = m.green = m.blue = 30000;
  m.ka = 50;
  m.kd = 80;
  m.texCos = 1;
  const int16_t mat = m3d::AddUMAT(&m);
  ASSERT_GT(AddBox(0, 0, 0, 1, 1, 1, mat), 0);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& rs = CurEnv3D()->render;
  rs.colourCacheRun = 1;
  rs.textureOn = 1;
  rs.lightFlags = 0x1;  // the sun, slanted
  View3DState* view = CurView3DState();
  const float sun[3] = {0.5f, 0.5f, 0.7071f};
  for (int k = 0; k < 3; ++k) {
    view->lightDir[k] = sun[k];
    view->lightColor[k] = 65535;
  }
  int32_t level[4] = {};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    constexpr int32_t kSide = 8;
    std::vector<uint8_t> dib(40 + kSide * kSide * 4, 0);
    w32::BITMAPINFOHEADER info{40, kSide, kSide, 1, 32, w32::BI_RGB, kSide * kSide * 4, 0, 0, 0, 0};
    std::memcpy(dib.data(), &info, sizeof info);
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        uint8_t* q = dib.data() + 40 + (y * kSide + x) * 4;
        q[0] = q[1] = q[2] = 200;
        q[3] = static_cast<uint8_t>(c.ramp >= 0 ? 20 + c.ramp * x : 230 + c.ramp * x);
      }
    }
    tb::Handle tiff = nullptr;
    ASSERT_EQ(DIBToTIFFHdl(&tiff, dib.data()), 0);
    const std::string file = "bump" + std::to_string(n) + ".tif";
    std::ofstream(dir_ + "/" + file, std::ios::binary)
        .write(reinterpret_cast<const char*>(*tiff), tb::GetHandleSize(tiff));
    tb::DisposeHandle(tiff);
    unsigned char name[32] = {static_cast<unsigned char>(file.size())};
    std::memcpy(name + 1, file.data(), file.size());
    tb::FSSpec spec{};
    ASSERT_EQ(tb::FSMakeFSSpec(vol, dir, name, &spec), tb::noErr);
    const uint16_t flags = c.bump ? kTexAlpha | kTexBump : kTexAlpha;
    const int32_t texture = m3d::FindOrAddRtxtSized(kSide, kSide, 1.0, 1.0, static_cast<int16_t>(flags), &spec);
    ASSERT_GE(texture, 2);
    m3d::UmatRec* um = nullptr;
    ASSERT_NE(m3d::GetUMAT(&um, mat), nullptr);
    m3d::GetUMAT(&um, mat)->rtxt = texture;
    ASSERT_EQ(RenderPicture(1, 1, 1), 0);
    int32_t column = 0, row = 0;
    PixelOfPoint(0.5, 0.5, 1, &column, &row);
    uint8_t p[4] = {};
    ASSERT_TRUE(ImagePixel(column, row, p));
    level[n++] = PixelLevel(p, 0);
  }
  const int32_t flat = level[0];
  EXPECT_NEAR(level[1], flat, 1) << "a level mask";
  const int32_t rising = level[2] - flat, falling = level[3] - flat;
  EXPECT_GE(std::abs(rising), 8) << level[2] << " against " << flat;
  EXPECT_GE(std::abs(falling), 8) << level[3] << " against " << flat;
  EXPECT_LT(rising * falling, 0) << "the two ramps tilt the normal opposite ways";
}

// A 64 x 64 checker of single black and white texels on a face: tiled every 0.1 (6.4 texels a
// sample) the texels under each sample's footprint are averaged, so the face shows an even grey; at
// 1 x 1 (0.64 texels a sample) each sample takes its nearest texel and the checker shows.
TEST_F(RenderRun, TexelsUnderALargeFootprintAreAveraged) {
  const PictureReaders readers;
  constexpr int32_t kSide = 64;
  std::vector<uint8_t> dib(40 + kSide * kSide * 3, 0);
  w32::BITMAPINFOHEADER info{40, kSide, kSide, 1, 24, w32::BI_RGB, kSide * kSide * 3, 0, 0, 0, 0};
  std::memcpy(dib.data(), &info, sizeof info);
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      if ((x + y) % 2 == 0) std::memset(dib.data() + 40 + (y * kSide + x) * 3, 255, 3);
    }
  }
  tb::Handle tiff = nullptr;
  ASSERT_EQ(DIBToTIFFHdl(&tiff, dib.data()), 0);
  std::ofstream(dir_ + "/checker.tif", std::ios::binary)
      .write(reinterpret_cast<const char*>(*tiff), tb::GetHandleSize(tiff));
  tb::DisposeHandle(tiff);
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(dir_, &vol, &dir), tb::noErr);
  unsigned char name[] = "\x0b" "checker.tif";
  tb::FSSpec spec{};
  ASSERT_EQ(tb::FSMakeFSSpec(vol, dir, name, &spec), tb::noErr);
  m3d::UmatRec m{};
  std::strcpy(m.name, "checker");
  m.red = m.green = m.blue = 30000;
  m.ka = 50;
  m.kd = 80;
  m.texCos = 1;
  const int16_t mat = m3d::AddUMAT(&m);
  ASSERT_GT(AddBox(0, 0, 0, 1, 1, 1, mat), 0);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  CurEnv3D()->render.colourCacheRun = 1;
  CurEnv3D()->render.textureOn = 1;
  struct Case {
    const char* what;
    double size;
    bool even;
  };
  for (const Case& c : {Case{"tiled every 0.1", 0.1, true}, Case{"one tile", 1.0, false}}) {
    SCOPED_TRACE(c.what);
    const int32_t texture = m3d::FindOrAddRtxtSized(kSide, kSide, c.size, c.size, 0, &spec);
    ASSERT_GE(texture, 2);
    m3d::UmatRec* um = nullptr;
    ASSERT_NE(m3d::GetUMAT(&um, mat), nullptr);
    m3d::GetUMAT(&um, mat)->rtxt = texture;
    ASSERT_EQ(RenderPicture(1, 1, 1), 0);
    // The samples along a line across the face, one a hundredth apart (a pixel each).
    std::ifstream in(dir_ + "/@RendTmp", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), static_cast<size_t>(kRenderImageHeaderSize));
    RenderImageHeader h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    ASSERT_TRUE(IsRenderImageHeaderSound(h, static_cast<int64_t>(bytes.size())));
    std::vector<int32_t> levels;
    for (int i = 15; i <= 85; ++i) {
      int32_t column = 0, row = 0;
      PixelOfPoint(i / 100.0, 0.5, 1, &column, &row);
      ASSERT_TRUE(column >= 0 && column < h.width && row >= 0 && row < h.height);
      levels.push_back(PixelLevel(reinterpret_cast<const uint8_t*>(bytes.data()) + kRenderImageHeaderSize +
                                      static_cast<size_t>(row) * h.rowBytes + static_cast<size_t>(column) * 4,
                                  0));
    }
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    if (c.even) {
      EXPECT_LE(*hi - *lo, 12) << "an even grey";
    } else {
      EXPECT_GE(*hi - *lo, 60) << "the checker's black and white";
    }
  }
}

// The background picture as texture 1 at the picture size: the 2 x 2 canvas (red and green over blue
// and white) drawn into its 20 x 20 placement rectangle of a 40 x 30 picture over the ground colour;
// the texel of a grid sample is the picture pixel of its column and row over the oversample factor;
// pixels outside the picture and a texture not loaded give cover 0 and black. Sizes outside
// 1..32767 or over the picture cap and a missing file load nothing.
TEST_F(RenderRun, TheBackgroundPictureLoadsAsTextureOneAndIsSampledByPixel) {
  const PictureReaders readers;
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(TestPictureLibraryPath(), &vol, &dir), tb::noErr);
  RenderSettings& s = CurEnv3D()->render;
  const auto choose = [&](const char* name, int16_t w, int16_t h) {
    s.bkgPict = 1;
    s.bkgFlags = 1;
    s.picWidth = w;
    s.picHeight = h;
    s.bkgPictRef = EnvFileRef{};
    s.bkgPictRef.volume = vol;
    s.bkgPictRef.folderId = dir;
    s.bkgPictRef.name[0] = static_cast<uint8_t>(std::strlen(name));
    std::memcpy(s.bkgPictRef.name + 1, name, std::strlen(name));
    const int16_t place[4] = {0, 0, 20, 20};
    std::memcpy(s.bkgPictRect, place, sizeof place);
  };
  const uint16_t ground[3] = {0x1100, 0x2200, 0x3300};
  std::memcpy(s.groundColour, ground, sizeof ground);
  choose("Test Canvas.bmp", 40, 30);
  ASSERT_EQ(LoadRenderTextures(true, true), 40 * 30 * 4);
  const m3d::RtxtRec* t = m3d::GetRtxtRec(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pixelWidth, 40);
  EXPECT_EQ(t->pixelHeight, 30);
  EXPECT_NEAR(t->width, 40 * 0.0254 / 72, 1e-6);
  EXPECT_NEAR(t->height, 30 * 0.0254 / 72, 1e-6);
  EXPECT_EQ(t->status & m3d::kRtxtNotRead, 0);
  struct Case {
    const char* what;
    int32_t column, row, oversample;
    std::array<int32_t, 3> rgb;
  };
  const Case cases[] = {
      {"red, top left", 5, 5, 1, {255, 0, 0}},
      {"green, top right of the placed picture", 15, 5, 1, {0, 255, 0}},
      {"blue, bottom left", 5, 15, 1, {0, 0, 255}},
      {"white", 19, 19, 1, {255, 255, 255}},
      {"the ground colour beside it", 20, 5, 1, {0x11, 0x22, 0x33}},
      {"the ground colour in the last pixel", 39, 29, 1, {0x11, 0x22, 0x33}},
      {"sample (45, 15) of 3 x 3 is pixel (15, 5)", 45, 15, 3, {0, 255, 0}},
      {"sample (17, 47) of 3 x 3 is pixel (5, 15)", 17, 47, 3, {0, 0, 255}},
      {"sample (119, 89) of 3 x 3 is the last pixel", 119, 89, 3, {0x11, 0x22, 0x33}},
      {"sample (120, 0) of 3 x 3 lies outside", 120, 0, 3, {0, 0, 0}},
      {"a negative sample lies outside", -1, 4, 2, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    float colour[3] = {-1, -1, -1};
    EXPECT_EQ(BkgSampleTexel(c.column, c.row, c.oversample, colour), 0) << "no alpha channel: no cover; " << c.what;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(std::lround(colour[k] * 255), c.rgb[k]) << c.what << " channel " << k;
  }
  float colour[3] = {-1, -1, -1};
  EXPECT_EQ(BkgTexelAt(1, 40, 0, colour), 0);
  EXPECT_EQ(colour[0], 0.0f) << "a column past the picture is black";
  EXPECT_EQ(BkgTexelAt(2, 5, 5, colour), 0) << "no texture 2";
  ReleaseTextures();
  EXPECT_EQ(BkgTexelAt(1, 5, 5, colour), 0);
  EXPECT_EQ(colour[0], 0.0f) << "released: black";

  // Bad settings load nothing and leave texture 1 without pixels, to be read again.
  struct Bad {
    const char* what;
    const char* name;
    int16_t w, h;
  };
  const Bad bad[] = {
      {"a width of 0", "Test Canvas.bmp", 0, 30},
      {"a negative height", "Test Canvas.bmp", 40, -3},
      {"pixels over the picture cap", "Test Canvas.bmp", 32767, 32767},
      {"a missing file", "No Such Picture.bmp", 40, 30},
  };
  for (const Bad& b : bad) {
    choose(b.name, b.w, b.h);
    EXPECT_EQ(LoadRenderTextures(true, true), -1111) << b.what;
    t = m3d::GetRtxtRec(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixels, nullptr) << b.what;
    EXPECT_NE(t->status & m3d::kRtxtNotRead, 0) << b.what;
  }
  // Colours chosen instead of a picture: the default 80 x 80 entry without a file, nothing loaded.
  s.bkgPict = 0;
  EXPECT_EQ(LoadRenderTextures(true, true), 0);
  t = m3d::GetRtxtRec(1);
  EXPECT_EQ(t->pixelWidth, 80);
  EXPECT_EQ(t->pixelHeight, 80);
  EXPECT_EQ(t->pixels, nullptr);
  EXPECT_EQ(t->picture.name[0], 0);
}


}  // namespace

}  // namespace render_run_test
