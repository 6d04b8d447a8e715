// The renderer's shadows on small models of the real model store: the shadow volume of a body (a
// closed, outward-turned body of type 30500 with its source and light, 2 caps and 4 sides for a cube
// under a light from above), points behind a box from the sun and from a spot lamp inside it and
// points beside it outside, the volume cut by the bounding planes (nothing left: nothing appended;
// two bodies cut by one plane at different offsets), which lights get volumes, the done slots, the
// caster flags (by boxes, by the layers of a light view, a transparent front layer), and a rendered
// block on a slab whose shadow is darker than the sunny slab with shadows on and equal with them off.
#include <gtest/gtest.h>

#include <algorithm>

#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "M/model_projection.h"
#include "M/sun_shadows.h"
#include "M/view_method_hooks.h"
#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/cut_test_bodies.h"
#include "M/store/env_record.h"
#include "M/store/model_access.h"
#include "M/store/model_lights.h"
#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/screen_mapping.h"
#include "base/temp_names.h"
#include "base/user_break.h"
#include "geom/light_views.h"
#include "geom/view_projections.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "render/engine/render_grid.h"
#include "render/engine/render_run.h"
#include "render/engine/render_scene.h"
#include "render/engine/shadow_body.h"
#include "render/engine/shadows.h"
#include "render/render_addon.h"
#include "render/render_output.h"
#include "render/render_pixels.h"
#include "views3d/view_xforms.h"
#include "windows/model_windows.h"
#include "windows/windows_fixture.h"

namespace render_shadows_test {

namespace {

using namespace cut_test_bodies;

constexpr int16_t kWidth = 300, kHeight = 200;

class RenderShadows : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetModelWindows();
    char dir[] = "/tmp/mxrendershadowsXXXXXX";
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
    s.lightFlags = 0;
    s.shadowOn = 0;
    s.shadowMode = 1;
    s.scanMode = 1;
    s.auxFlag = 0;
    s.firstRow = 1;
    s.lastRow = kHeight;
    s.firstCol = 1;
    s.lastCol = kWidth;
    const Coord3D eye{0.5, 0.5, 50}, target{0.5, 0.5, 0};
    SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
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
  static int16_t AddMaterial(uint16_t grey, int16_t kt = 0) {
    m3d::UmatRec m{};
    std::strcpy(m.name, "test");
    m.red = m.green = m.blue = grey;
    m.ka = 50;
    m.kd = 80;
    m.kt = kt;
    return m3d::AddUMAT(&m);
  }
  static int32_t AddBox(double x0, double y0, double z0, double x1, double y1, double z1, int16_t material = 1) {
    Mesh m = BoxMesh(x0, y0, z0, x1, y1, z1);
    for (Face& f : m.faces) f.material = material;
    const int32_t body = AddMesh(m);
    m3d::RecalcModelBox();
    return body;
  }
  static void SetSun(double x, double y, double z) {
    const double l = std::sqrt(x * x + y * y + z * z);
    CurView3DState()->lightDir[0] = static_cast<float>(x / l);
    CurView3DState()->lightDir[1] = static_cast<float>(y / l);
    CurView3DState()->lightDir[2] = static_cast<float>(z / l);
  }
  bool ImagePixel(int32_t column, int32_t row, uint8_t pixel[4]) const {
    std::ifstream in(dir_ + "/@RendTmp", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < static_cast<size_t>(kRenderImageHeaderSize)) return false;
    RenderImageHeader h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    if (!IsRenderImageHeaderSound(h, static_cast<int64_t>(bytes.size())) || column >= h.width || row >= h.height)
      return false;
    std::memcpy(pixel, bytes.data() + kRenderImageHeaderSize + row * h.rowBytes + column * 4, 4);
    return true;
  }
  // The red level of the rendered pixel where the model point projects; -1 when it cannot be read.
  int Level(double x, double y, double z) const {
    ProjCoord3DVis(&x, &y, &z);
    SetRenderPixelMapping(kWidth, kHeight);
    double c = 0, r = 0, d = 0;
    GridPoint(x, y, z, &c, &r, &d);
    uint8_t p[4] = {};
    if (!ImagePixel(static_cast<int32_t>(std::floor(c)), static_cast<int32_t>(std::floor(r)), p)) return -1;
    return static_cast<int>(PixelLevel(p, 0));
  }
  std::string dir_;
  int16_t ref_ = 0, oldScratch_ = 0;
  ReportProcs saved_{};
};

// The test's own shadow test: whether a point lies inside a shadow body of the primary arrays, by
// the parity of the crossings of a ray from the point with the body's polygons.
using CastVec = std::array<double, 3>;
double VDot(const CastVec& a, const CastVec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
CastVec VSub(const CastVec& a, const CastVec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Whether the ray from p along dir crosses polygon pg (absolute index) of body b: the crossing of its
// plane, then the crossing count of its contours in the plane projected on the two axes the normal
// leans least on.
bool RayCrossesPgon(const ModelBody& b, const ModelPgon& pg, const CastVec& p, const CastVec& dir) {
  double nx = 0, ny = 0, nz = 1;
  m3d::GetPgonNormal(b.vectFirst, pg.ivect, &nx, &ny, &nz);
  const CastVec n{nx, ny, nz};
  const int32_t pedgCount = Count(b.pedgFirst, b.pedgLast), edgeCount = Count(b.edgeFirst, b.edgeLast),
                vertCount = Count(b.vertFirst, b.vertLast);
  if (pg.pedgFirst < 0 || pg.pedgLast >= pedgCount || pg.pedgFirst > pg.pedgLast) return false;
  const auto vert = [&](int32_t rel) {
    ModelVert* v = nullptr;
    const ModelVert m = *GetVert(&v, b.vertFirst + rel);
    return CastVec{m.x, m.y, m.z};
  };
  CastVec origin{0, 0, 0};
  bool haveOrigin = false;
  std::vector<std::array<CastVec, 2>> segs;
  for (int32_t k = pg.pedgFirst; k <= pg.pedgLast; ++k) {
    int32_t* pe = nullptr;
    const int32_t s = *GetPedg(&pe, b.pedgFirst + k);
    if (s == 0 || std::abs(s) > edgeCount) continue;
    ModelEdge* ep = nullptr;
    const ModelEdge e = *GetEdge(&ep, b.edgeFirst + std::abs(s) - 1);
    if (e.v1 < 0 || e.v1 >= vertCount || e.v2 < 0 || e.v2 >= vertCount) return false;
    const CastVec a = vert(e.v1), c = vert(e.v2);
    if (!haveOrigin) origin = a, haveOrigin = true;
    segs.push_back({a, c});
  }
  if (segs.size() < 3) return false;
  const double den = VDot(n, dir);
  if (std::fabs(den) < 1e-12) return false;
  const double t = VDot(n, VSub(origin, p)) / den;
  if (t <= 0) return false;
  const CastVec x{p[0] + t * dir[0], p[1] + t * dir[1], p[2] + t * dir[2]};
  const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  const int u = ax >= ay && ax >= az ? 1 : 0, v = ax >= ay && ax >= az ? 2 : (ay >= az ? 2 : 1);
  bool inside = false;
  for (const auto& sg : segs) {
    const double y0 = sg[0][v], y1 = sg[1][v];
    if ((y0 > x[v]) == (y1 > x[v])) continue;
    const double at = sg[0][u] + (x[v] - y0) / (y1 - y0) * (sg[1][u] - sg[0][u]);
    if (at > x[u]) inside = !inside;
  }
  return inside;
}

bool PointInShadowBody(int32_t body, const double point[3]) {
  if (body < 1 || body > GetBodyNum()) return false;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetBody(&bp, body);
  if (b.type != kShadowBodyType || (b.status & kBodyDeleted) != 0) return false;
  const CastVec p{point[0], point[1], point[2]};
  if (p[0] < b.box[0] || p[1] < b.box[1] || p[2] < b.box[2] || p[0] > b.box[3] || p[1] > b.box[4] || p[2] > b.box[5]) {
    return false;
  }
  // A direction no face of a building is likely to hold.
  const CastVec dir{0.5773502691896258, 0.4082482904638631, 0.7071067811865475};
  bool inside = false;
  for (int32_t i = b.pgonFirst; i <= b.pgonLast && b.pgonFirst > 0; ++i) {
    ModelPgon* pp = nullptr;
    const ModelPgon pg = *GetPgon(&pp, i);
    if (RayCrossesPgon(b, pg, p, dir)) inside = !inside;
  }
  return inside;
}

int32_t CountShadowBodiesAt(int32_t light, const double point[3]) {
  int32_t n = 0;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetBody(&bp, i);
    if (b.type != kShadowBodyType || (light >= 0 && b.iumat != light)) continue;
    if (PointInShadowBody(i, point)) ++n;
  }
  return n;
}

ReadMesh Read(int32_t body) { return ReadBody(m3d::PrimaryCutSource(), body); }

ModelBody BodyAt(int32_t i) {
  ModelBody* bp = nullptr;
  return *GetBody(&bp, i);
}

int32_t ShadowBodyCount() {
  int32_t n = 0;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    const ModelBody b = BodyAt(i);
    if (b.type == kShadowBodyType && (b.status & kBodyDeleted) == 0) ++n;
  }
  return n;
}

// The sun's light point, far up the rays, as the shadow driver places it.
void SunPoint(const double dir[3], double point[3]) {
  for (int k = 0; k < 3; ++k) point[k] = 0.5 - 100 * dir[k];
}

TEST_F(RenderShadows, ACubeUnderTheSunCastsAClosedVolumeOfTwoCapsAndFourSides) {
  AddMaterial(40000);
  const int32_t cube = AddBox(0, 0, 0, 1, 1, 1);
  const double down[3] = {0, 0, -1};
  double point[3];
  SunPoint(down, point);
  const int32_t pgons = GetPgonNum(), edges = GetEdgeNum(), verts = GetVertNum();
  const int32_t made = MakeShadowBody(cube, 0, 10, 1, kParallelLight, point, down, 0.001, 0, nullptr);
  ASSERT_EQ(made, cube + 1);
  const ModelBody b = BodyAt(made);
  EXPECT_EQ(b.type, kShadowBodyType);
  EXPECT_EQ(b.status, 0x4001);
  EXPECT_EQ(b.irtxt, cube) << "the source body";
  EXPECT_EQ(b.iumat, 0) << "the sun";
  const ReadMesh m = Read(made);
  EXPECT_EQ(m.pgons.size(), 6u) << "the bottom face twice and the four sides along its edges";
  EXPECT_EQ(GetPgonNum() - pgons, 6);
  EXPECT_EQ(GetVertNum() - verts, 8);
  EXPECT_EQ(GetEdgeNum() - edges, 12);
  EXPECT_TRUE(IsClosed(m)) << "every edge walked once each way, linked to both its polygons";
  // Turned out of the volume: the volume of 1 x 1 x (10 - the shift) comes out positive.
  EXPECT_NEAR(Volume(m), 10.0, 1e-6);
  // Beside the box, above it and behind it.
  const double behind[3] = {0.5, 0.5, -3}, beside[3] = {1.5, 0.5, -3}, above[3] = {0.5, 0.5, 2};
  EXPECT_TRUE(PointInShadowBody(made, behind));
  EXPECT_FALSE(PointInShadowBody(made, beside));
  EXPECT_FALSE(PointInShadowBody(made, above));
  EXPECT_FALSE(PointInShadowBody(cube, behind)) << "not a shadow body";
  // A shadow body casts nothing.
  EXPECT_EQ(MakeShadowBody(made, 0, 10, 1, kParallelLight, point, down, 0.001, 0, nullptr), 0);
  EXPECT_EQ(GetBodyNum(), made);
}

// A slanted sun: the cube's bottom and +x faces turn away from it; the volume runs along the rays.
// A table of points behind the cube and beside its shadow, for a box body and for the sun and a spot.
TEST_F(RenderShadows, PointsBehindABoxFromTheLightAreInItsShadowAndPointsBesideItAreNot) {
  AddMaterial(40000);
  const int32_t cube = AddBox(0, 0, 0, 1, 1, 1);
  const double s = std::sqrt(0.5);
  const double slant[3] = {s, 0, -s};
  double point[3];
  SunPoint(slant, point);
  const int32_t sun = MakeShadowBody(cube, 0, 20, 1, kParallelLight, point, slant, 0.001, 0, nullptr);
  ASSERT_GT(sun, 0);
  EXPECT_TRUE(IsClosed(Read(sun)));
  EXPECT_GT(Volume(Read(sun)), 0);
  const struct {
    double p[3];
    bool shadowed;
  } sunCases[] = {
      {{3.5, 0.5, -2.5}, true},   // three units down the ray from the cube's centre
      {{1.6, 0.5, 0.2}, true},    // just beyond its +x face, under its top edge's ray
      {{3.5, 2.5, -2.5}, false},  // beside the shadow
      {{-1, 0.5, 0.5}, false},    // on the sunny side
      {{1.6, 0.5, 0.95}, false},  // above the top edge's ray
  };
  for (const auto& c : sunCases) {
    SCOPED_TRACE(testing::Message() << c.p[0] << ", " << c.p[1] << ", " << c.p[2]);
    EXPECT_EQ(PointInShadowBody(sun, c.p), c.shadowed);
    EXPECT_EQ(CountShadowBodiesAt(0, c.p), c.shadowed ? 1 : 0);
  }
  // A spot lamp above the cube's centre shining down: the shadow widens below it.
  const double apex[3] = {0.5, 0.5, 3}, down[3] = {0, 0, -1};
  const int32_t spot = MakeShadowBody(cube, 1, 20, 1, kSpotLight, apex, down, 0.001, 0, nullptr);
  ASSERT_GT(spot, 0);
  EXPECT_EQ(BodyAt(spot).iumat, 1);
  EXPECT_TRUE(IsClosed(Read(spot)));
  const struct {
    double p[3];
    bool shadowed;
  } spotCases[] = {
      {{0.5, 0.5, -1}, true},
      {{1.6, 0.5, -3}, true},    // outside the cube's outline, inside the widened shadow (1.25 at z -3)
      {{2.5, 0.5, -3}, false},
      {{0.5, 0.5, 2}, false},    // between the lamp and the cube
  };
  for (const auto& c : spotCases) {
    SCOPED_TRACE(testing::Message() << "spot " << c.p[0] << ", " << c.p[1] << ", " << c.p[2]);
    EXPECT_EQ(PointInShadowBody(spot, c.p), c.shadowed);
    EXPECT_EQ(CountShadowBodiesAt(1, c.p), c.shadowed ? 1 : 0);
  }
  // Every far vertex lies at least the extent beyond its near one, also for a caster nearer than 1
  // to the spot (the nearest distance is taken squared).
  const double near[3] = {0.5, 0.5, 1.4};
  const int32_t close = MakeShadowBody(cube, 1, 20, 1, kSpotLight, near, down, 0.001, 0, nullptr);
  ASSERT_GT(close, 0);
  double lowest = 1e30;
  for (const Coord3D& v : Read(close).verts) lowest = std::min(lowest, v.z);
  EXPECT_LE(lowest, -19.0);
}

TEST_F(RenderShadows, TheBoundingPlanesCutTheVolumeOrLeaveNothingAppended) {
  AddMaterial(40000);
  const int32_t a = AddBox(0, 0, 0, 1, 1, 1);
  const int32_t b = AddBox(2, 0, 0, 3, 1, 1);
  const double down[3] = {0, 0, -1};
  double point[3];
  SunPoint(down, point);
  // A plane that removes everything above z = -50: nothing is left, nothing stays appended.
  const Plane3D all{0, 0, 1, -50};
  const int32_t bodies = GetBodyNum(), pgons = GetPgonNum(), edges = GetEdgeNum(), verts = GetVertNum(),
                vects = GetVectNum();
  EXPECT_EQ(MakeShadowBody(a, 0, 10, 1, kParallelLight, point, down, 0.001, 1, &all), 0);
  EXPECT_EQ(GetBodyNum(), bodies);
  EXPECT_EQ(GetPgonNum(), pgons);
  EXPECT_EQ(GetEdgeNum(), edges);
  EXPECT_EQ(GetVertNum(), verts);
  EXPECT_EQ(GetVectNum(), vects);
  // The model box's planes (z from 0 to 1, widened below): each body's volume ends at the floor
  // plane moved down by 0.001 times the body's index, closed by a cap.
  double box[6] = {-1, 4, -1, 2, -2, 2};
  Plane3D planes[6];
  LightViewBox(box, planes);
  const int32_t va = MakeShadowBody(a, 0, 10, 1, kParallelLight, point, down, 0.001, 6, planes);
  const int32_t vb = MakeShadowBody(b, 0, 10, 1, kParallelLight, point, down, 0.001, 6, planes);
  ASSERT_GT(va, 0);
  ASSERT_GT(vb, 0);
  const auto lowest = [](int32_t body) {
    double z = 1e30;
    for (const Coord3D& v : Read(body).verts) z = std::min(z, v.z);
    return z;
  };
  EXPECT_NEAR(lowest(va), -2.001, 1e-9);
  EXPECT_NEAR(lowest(vb), -2.002, 1e-9);
  for (int32_t v : {va, vb}) {
    SCOPED_TRACE(v);
    const ModelBody sb = BodyAt(v);
    EXPECT_EQ(sb.type, kShadowBodyType);
    EXPECT_EQ(sb.status & 0x4001, 0x4001);
    EXPECT_TRUE(IsClosed(Read(v))) << "the cut is capped";
    EXPECT_NEAR(Volume(Read(v)), 2.0 - 0.001 + (v == va ? 0.001 : 0.002), 1e-6);
  }
  EXPECT_EQ(BodyAt(va).irtxt, a);
  EXPECT_EQ(BodyAt(vb).irtxt, b);
}

// Which lights get volumes, by kind, shadow flag and cone: the sun, a spot with a cone and a parallel
// lamp do; a point lamp and a spot of no cone do not.
TEST_F(RenderShadows, OnlyTheSunSpotsWithAConeAndParallelLampsGetVolumes) {
  AddMaterial(40000);
  AddBox(0, 0, 0, 1, 1, 1);
  AddBox(0, 0, -1, 3, 3, -0.5);
  SetSun(-1, 0, 1);
  RenderSettings& s = CurEnv3D()->render;
  s.shadowOn = 1;
  const uint16_t white[3] = {65535, 65535, 65535};
  const double pos[3] = {0.5, 0.5, 4}, dir[3] = {0, 0, -1};
  const struct {
    const char* name;
    int16_t type;  // the stored type: the kind, and bit 0 for a shadow
    float cosOuter;
    bool volumes;
    int16_t passes;  // with box tests: one, and one more for a lamp that is not parallel
  } lamps[] = {
      {"spot", 9301, 0.8f, true, 2},
      {"parallel", 9201, 1.0f, true, 1},
      {"point", 9401, 1.0f, false, 2},
      {"spot without a cone", 9301, 1.0f, false, 2},
      {"spot casting no shadow", 9300, 0.8f, false, 0},
  };
  for (const auto& l : lamps) {
    SCOPED_TRACE(l.name);
    m3d::SetLGHTNum(0);
    m3d::LightRec rec{};
    rec.type = l.type;
    rec.red = rec.green = rec.blue = white[0];
    for (int k = 0; k < 3; ++k) {
      rec.pos[k] = static_cast<float>(pos[k]);
      rec.dir[k] = static_cast<float>(dir[k]);
    }
    rec.cosInner = rec.cosOuter = l.cosOuter;
    rec.distance2 = 100;
    ASSERT_EQ(m3d::AddLGHT(&rec), 1);
    m3d::RemoveAllShadows();
    s.lightFlags = 0x4 | 0x8;  // lamps and their shadows
    EXPECT_EQ(CountShadowPasses(false, 0, 1), l.passes);
    ASSERT_EQ(ShadowLights(0, 1, false, nullptr), 0);
    EXPECT_EQ(ShadowBodyCount() > 0, l.volumes);
    EXPECT_TRUE(ShadowsDone(false, true));
  }
  // The sun alone.
  m3d::SetLGHTNum(0);
  m3d::RemoveAllShadows();
  s.lightFlags = 0x1 | 0x2;
  EXPECT_FALSE(ShadowsDone(true, false));
  ASSERT_EQ(ShadowLights(0, 0, false, nullptr), 0);
  EXPECT_EQ(ShadowBodyCount(), 2) << "the box and the slab";
  EXPECT_TRUE(ShadowsDone(true, false));
  EXPECT_EQ(m3d::GetModelSlot(kSunShadowSlot), m3d::kSlotComplete);
}

// Volumes that would take the model past the store's item ceiling: the pass fails (-1111), nothing
// of it stays appended, the sun's set is not done, and with the ceiling lifted the same pass builds.
TEST_F(RenderShadows, VolumesPastTheItemCeilingFailAndLeaveTheSetNotDone) {
  AddMaterial(40000);
  AddBox(0, 0, 0, 1, 1, 1);
  AddBox(0, 0, -1, 3, 3, -0.5);
  SetSun(-1, 0, 1);
  RenderSettings& s = CurEnv3D()->render;
  s.shadowOn = 1;
  s.lightFlags = 0x1 | 0x2;
  const int32_t bodies = GetBodyNum(), verts = GetVertNum(), pgons = GetPgonNum(), pedgs = GetPedgNum();
  const int32_t oldCeiling = m3d::GetModelItemCeiling();
  // The largest array is full: no volume can be appended.
  m3d::SetModelItemCeiling(std::max({bodies, verts, pgons, pedgs, GetEdgeNum()}));
  EXPECT_EQ(ShadowLights(0, 0, false, nullptr), -1111);
  m3d::SetModelItemCeiling(oldCeiling);
  EXPECT_EQ(GetBodyNum(), bodies);
  EXPECT_EQ(GetVertNum(), verts);
  EXPECT_EQ(GetPgonNum(), pgons);
  EXPECT_EQ(GetPedgNum(), pedgs);
  EXPECT_EQ(ShadowBodyCount(), 0);
  EXPECT_FALSE(ShadowsDone(true, false));
  EXPECT_NE(m3d::GetModelSlot(kSunShadowSlot), m3d::kSlotComplete);
  EXPECT_EQ(CountShadowPasses(false, 0, 0), 1) << "still to be built";
  ASSERT_EQ(ShadowLights(0, 0, false, nullptr), 0);
  EXPECT_EQ(ShadowBodyCount(), 2);
  EXPECT_TRUE(ShadowsDone(true, false));
}

// Done sets cost no pass and add nothing; flagsOnly processes the sun again without volumes.
TEST_F(RenderShadows, DoneShadowsCostNoPassAndFlagsOnlyAddsNoVolume) {
  AddMaterial(40000);
  AddBox(0, 0, 0, 1, 1, 1);
  AddBox(0, 0, -1, 3, 3, -0.5);
  SetSun(-1, 0, 1);
  RenderSettings& s = CurEnv3D()->render;
  s.shadowOn = 1;
  s.lightFlags = 0x1 | 0x2;
  s.shadowMode = 0;
  EXPECT_EQ(CountShadowPasses(false, 0, 0), 5) << "one pass and four of the light view";
  s.shadowMode = 1;
  EXPECT_EQ(CountShadowPasses(false, 0, 0), 1) << "box tests: the sun's one pass";
  ASSERT_EQ(ShadowLights(0, 0, false, nullptr), 0);
  const int32_t bodies = GetBodyNum();
  EXPECT_EQ(CountShadowPasses(false, 0, 0), 0);
  EXPECT_EQ(CountShadowPasses(true, 0, 0), 1);
  ASSERT_EQ(ShadowLights(0, 0, false, nullptr), 0);
  EXPECT_EQ(GetBodyNum(), bodies) << "done: nothing built again";
  // flagsOnly: the caster flags of the sun again, no volume.
  ModelBody* bp = nullptr;
  GetBody(&bp, 1)->status &= static_cast<uint16_t>(~kCasterBit);
  ASSERT_EQ(ShadowLights(0, 0, true, nullptr), 0);
  EXPECT_NE(BodyAt(1).status & kCasterBit, 0);
  EXPECT_EQ(GetBodyNum(), bodies);
  // A model of one body is flagged as it is and casts.
  m3d::ReleaseModelStore();
  ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
  AddMaterial(40000);
  AddBox(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(CountShadowPasses(false, 0, 0), 1);
  ASSERT_EQ(ShadowLights(0, 0, false, nullptr), 0);
  EXPECT_NE(BodyAt(1).status & kCasterBit, 0);
  EXPECT_EQ(ShadowBodyCount(), 1);
}

TEST_F(RenderShadows, CasterFlagsComeFromTheLampsBoxOrTheLightViewsLayers) {
  AddMaterial(40000);
  const int16_t glass = AddMaterial(40000, 80);
  const int32_t nearBox = AddBox(0, 0, 0, 1, 1, 1);
  const int32_t farBox = AddBox(50, 50, 0, 51, 51, 1);
  const int32_t glassBox = AddBox(0, 0, 2, 1, 1, 2.1, glass);
  ModelBody* bp = nullptr;
  GetBody(&bp, glassBox)->iumat = glass;
  // A spot over the near box reaching 10: the far box lies outside its box of influence.
  m3d::LightRec rec{};
  rec.type = 9301;
  rec.pos[0] = rec.pos[1] = 0.5f;
  rec.pos[2] = 4;
  rec.dir[2] = -1;
  rec.cosInner = rec.cosOuter = 0.9f;
  rec.distance2 = 10;
  ASSERT_EQ(m3d::AddLGHT(&rec), 1);
  double box[6];
  ASSERT_EQ(m3d::LightInfluenceBox(1, box), 0);
  EXPECT_LT(box[3], 50);
  EXPECT_NEAR(box[2], -6, 1e-6) << "the far distance below the lamp";
  CasterFlagsByBox(1);
  EXPECT_NE(BodyAt(nearBox).status & kCasterBit, 0);
  EXPECT_EQ(BodyAt(farBox).status & kCasterBit, 0);
  // Unsound stored numbers are made safe: a cone cosine beyond 1 and a far distance not finite.
  m3d::GetLGHT(1)->cosOuter = 7;
  m3d::GetLGHT(1)->distance2 = NAN;
  ASSERT_EQ(m3d::LightInfluenceBox(1, box), 0);
  for (double v : box) EXPECT_TRUE(std::isfinite(v)) << "the whole space, as for no far distance";
  // The layers of one light-view sample, front to back: the glass in front does not hide the near
  // box behind it; what lies behind the near box is hidden.
  ASSERT_TRUE(NewLightMaps(GetBodyNum()));
  const LightViewLayer layers[] = {{glassBox, true}, {nearBox, false}, {farBox, false}};
  SetLightViewLayers(layers, 3);
  MarkLitBodies(false);
  EXPECT_TRUE(BodyLit(nearBox));
  EXPECT_FALSE(BodyHidden(nearBox));
  EXPECT_TRUE(BodyHidden(farBox));
  EXPECT_FALSE(BodyLit(farBox));
  EXPECT_FALSE(BodyLit(glassBox)) << "a transparent front is lit only in the sun's pass";
  MarkLitBodies(true);
  EXPECT_TRUE(BodyLit(glassBox));
  SetLightViewLayers(nullptr, 0);
  // From the maps: the hidden far box casts not and receives; with transparency on the glass (80
  // percent through) casts not even though lit.
  CurEnv3D()->render.transpOn = 1;
  CurEnv3D()->render.lightFlags = 0x2;
  ASSERT_EQ(ShadowLights(0, 0, true, nullptr), 0);  // takes the switches from the settings
  SetCasterFlags(true);
  EXPECT_NE(BodyAt(nearBox).status & kCasterBit, 0);
  EXPECT_EQ(BodyAt(farBox).status & kCasterBit, 0);
  EXPECT_EQ(BodyAt(glassBox).status & kCasterBit, 0);
  ModelBext* xp = nullptr;
  EXPECT_NE(GetBext(&xp, farBox)->flags & kReceiverFlag, 0);
  // Always and never.
  GetBody(&bp, farBox)->status |= kAlwaysCasterBit;
  GetBody(&bp, nearBox)->status |= kNeverCasterBit;
  SetCasterFlags(true);
  EXPECT_NE(BodyAt(farBox).status & kCasterBit, 0);
  EXPECT_EQ(BodyAt(nearBox).status & kCasterBit, 0);
  NewLightMaps(0);
}

// A 10 x 10 slab with a 1 x 1 x 3 block (scaled by 0.16 to fit the view, which shows the model's y
// across the picture), the sun 45 degrees up in the south: where the block's top centre falls along
// the rays the slab is in shadow.
TEST_F(RenderShadows, ABlockOnASlabShadowsTheSlabWhereItsTopFallsAlongTheRays) {
  const int16_t mat = AddMaterial(50000), dark = AddMaterial(5000);
  AddBox(-0.3, -0.3, -0.04, 1.3, 1.3, 0, mat);
  AddBox(0.42, 0.42, 0, 0.58, 0.58, 0.48, mat);
  SetSun(0, -1, 1);
  // A dark body of the 3D window's sun shadows (30600) above the sunny slab is not rendered.
  Mesh lines = BoxMesh(0.4, -0.25, 0.2, 0.6, -0.05, 0.3);
  lines.type = kNoRenderBodyType;
  for (Face& f : lines.faces) f.material = dark;
  AddMesh(lines);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 0x1 | 0x2;
  s.shadowOn = 0;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  // The top centre (0.5, 0.5, 0.48) falls along the rays onto (0.5, 0.98, 0).
  const int sunnyOff = Level(0.5, -0.15, 0), shadowOff = Level(0.5, 0.98, 0);
  ASSERT_GE(sunnyOff, 0);
  EXPECT_LT(std::abs(sunnyOff - shadowOff), 3) << "shadows off";
  EXPECT_EQ(ShadowBodyCount(), 0);
  s.shadowOn = 1;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const int32_t bodies = GetBodyNum();
  EXPECT_GT(ShadowBodyCount(), 0);
  const int sunny = Level(0.5, -0.15, 0), shadowed = Level(0.5, 0.98, 0);
  EXPECT_GE(sunny - shadowed, 20) << sunny << " " << shadowed;
  EXPECT_EQ(sunny, sunnyOff) << "the sunny slab as without shadows";
  // Beside the shadow's strip, and beyond its end, the slab is sunny.
  EXPECT_EQ(Level(0.1, 0.9, 0), sunny);
  EXPECT_EQ(Level(0.5, 1.2, 0), sunny);
  // A second run builds nothing again.
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  EXPECT_EQ(GetBodyNum(), bodies);
  EXPECT_EQ(Level(0.5, 0.98, 0), shadowed);
}

// A spot lamp casting shadows lights the slab beside the block and not behind it: with the lamps'
// shadows on, the point behind the block keeps the colour it has without the lamp, the point beside
// it the lamp's light it has without shadows. The view is a camera's (parallel, from above): the
// samples' points go back to model space through the camera's axes, so the lamp reaches them all.
TEST_F(RenderShadows, ASpotLampsShadowTakesItsLightAwayBehindTheBlock) {
  const int16_t mat = AddMaterial(30000);
  AddBox(-0.3, -0.3, -0.04, 1.3, 1.3, 0, mat);
  AddBox(0.42, 0.42, 0, 0.58, 0.58, 0.48, mat);
  // From (0.5, -0.4, 1) towards (0.5, 0.9, 0): the block's middle falls about (0.5, 0.9) on the slab.
  const double pos[3] = {0.5, -0.4, 1.0}, dir[3] = {0, 1.3, -1};
  const uint16_t white[3] = {65535, 65535, 65535};
  ASSERT_GE(m3d::AddLight(pos, dir, white, m3d::kLightShadowFlag, m3d::LightValues{0, 0.9f, 1.0f, 0, 0, 100, 0}, 1),
            1);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 0;  // neither the sun nor the lamps
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const int baseBehind = Level(0.5, 0.9, 0), baseBeside = Level(0.2, 0.9, 0), baseNear = Level(0.7, 0.1, 0);
  ASSERT_GE(baseBehind, 0);
  s.lightFlags = 0x4 | 0x8;  // the lamps and their shadows, the shadows off
  s.shadowOn = 0;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const int litBehind = Level(0.5, 0.9, 0), litBeside = Level(0.2, 0.9, 0), litNear = Level(0.7, 0.1, 0);
  EXPECT_GT(litBehind, baseBehind + 10);
  EXPECT_GT(litBeside, baseBeside + 10);
  EXPECT_GT(litNear, baseNear + 10) << "in the picture's lower half too";
  EXPECT_EQ(ShadowBodyCount(), 0);
  s.shadowOn = 1;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  EXPECT_GT(ShadowBodyCount(), 0);
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    if (BodyAt(i).type == kShadowBodyType) {
      EXPECT_EQ(BodyAt(i).iumat, 1) << "the lamp's volumes";
    }
  }
  EXPECT_EQ(Level(0.5, 0.9, 0), baseBehind) << "in the lamp's shadow";
  EXPECT_EQ(Level(0.2, 0.9, 0), litBeside) << "beside it";
  EXPECT_EQ(Level(0.7, 0.1, 0), litNear);
  EXPECT_TRUE(ShadowsDone(false, true));
}


// A spot lamp's volumes end where its light does: over a wide slab above a second one, every vertex
// of the lamp's volumes lies inside the square pyramid around its cone from the lamp, while the
// model box would let the upper slab's volume spread to the slabs' far corners. A parallel lamp of
// radius 0.5 keeps its volumes inside its beam's square prism.
TEST_F(RenderShadows, ALampsVolumesAreCutToItsBeam) {
  const int16_t mat = AddMaterial(30000);
  AddBox(-5, -5, -0.1, 5, 5, 0, mat);
  AddBox(-5, -5, -1.1, 5, 5, -1, mat);
  RenderSettings& s = CurEnv3D()->render;
  s.shadowOn = 1;
  s.lightFlags = 0x4 | 0x8;
  const uint16_t white[3] = {65535, 65535, 65535};
  const double pos[3] = {0, 0, 4}, down[3] = {0, 0, -1};
  const struct {
    const char* what;
    m3d::LightValues values;
    double tangent, radius;
  } lamps[] = {
      {"a spot of outer angle 0.3", {0, 0.2f, 0.3f, 0, 0, 100, 0}, std::tan(0.3), 0},
      {"a parallel lamp of radius 0.5", {0.5f, 0, 0, 0, 0, 100, 0}, 0, 0.5},
  };
  for (const auto& l : lamps) {
    SCOPED_TRACE(l.what);
    m3d::SetLGHTNum(0);
    m3d::RemoveAllShadows();
    ASSERT_GE(m3d::AddLight(pos, down, white, m3d::kLightShadowFlag, l.values, 1), 1);
    ASSERT_EQ(ShadowLights(0, 1, false, nullptr), 0);
    int32_t volumes = 0, outside = 0;
    double widest = 0;
    for (int32_t i = 1; i <= GetBodyNum(); ++i) {
      const ModelBody b = BodyAt(i);
      if (b.type != kShadowBodyType || (b.status & kBodyDeleted) != 0) continue;
      ++volumes;
      for (const Coord3D& v : Read(i).verts) {
        const double axial = pos[2] - v.z;
        const double across = std::max(std::fabs(v.x - pos[0]), std::fabs(v.y - pos[1]));
        widest = std::max(widest, across);
        // The cut faces lie 0.001 x the body's index beyond the planes.
        if (axial < -0.01 || across > l.radius + l.tangent * axial + 0.01) ++outside;
      }
    }
    EXPECT_GT(volumes, 0);
    EXPECT_EQ(outside, 0) << "the widest vertex lies " << widest << " from the axis";
  }
}

// Without the box tests the casters come from the sun's own view of the model: a box under a roof
// is hidden from the sun (no caster, it receives), a box beside it and the roof cast; a box under a
// glass pane is lit through the glass with transparency on, hidden by it with transparency off, and
// the glass casts only with transparency off. With the box tests every body casts.
TEST_F(RenderShadows, TheSunsViewOfTheModelFlagsTheBodiesItReachesAsCasters) {
  AddMaterial(40000);
  const int16_t glass = AddMaterial(40000, 80);
  const int32_t roof = AddBox(0, 0, 1, 1, 1, 1.05);
  const int32_t under = AddBox(0.4, 0.4, 0, 0.6, 0.6, 0.2);
  const int32_t beside = AddBox(2, 0, 0, 2.3, 0.3, 0.3);
  const int32_t pane = AddBox(2, 1, 0.8, 2.5, 1.5, 0.85, glass);
  const int32_t underPane = AddBox(2.1, 1.1, 0, 2.4, 1.4, 0.3);
  ModelBody* bp = nullptr;
  GetBody(&bp, pane)->iumat = glass;
  SetSun(0.05, 0.02, 1);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  const int32_t projected = m3d::GetUBodyNum();
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 0x1 | 0x2;
  s.shadowOn = 1;
  const auto casts = [](int32_t b) { return (BodyAt(b).status & kCasterBit) != 0; };
  const auto receives = [](int32_t b) {
    ModelBext* xp = nullptr;
    return (GetBext(&xp, b)->flags & kReceiverFlag) != 0;
  };
  const struct {
    int16_t mode;
    int16_t transp;
    bool underCasts, underPaneCasts, paneCasts;
  } cases[] = {
      {2, 1, false, true, false},
      {2, 0, false, false, true},
      {1, 0, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " transparency " << c.transp);
    for (int32_t b = 1; b <= GetBodyNum(); ++b) {
      GetBody(&bp, b)->status &= static_cast<uint16_t>(~kCasterBit);
      ModelBext* xp = nullptr;
      GetBext(&xp, b)->flags = static_cast<int16_t>(GetBext(&xp, b)->flags & ~kReceiverFlag);
    }
    s.shadowMode = c.mode;
    s.transpOn = c.transp;
    EXPECT_EQ(CountShadowPasses(true, 0, 0), c.mode == 1 ? 1 : 5);
    ASSERT_EQ(ShadowLights(0, 0, true, nullptr), 0);
    EXPECT_TRUE(casts(roof));
    EXPECT_TRUE(casts(beside));
    EXPECT_EQ(casts(under), c.underCasts);
    EXPECT_EQ(casts(underPane), c.underPaneCasts);
    EXPECT_EQ(casts(pane), c.paneCasts);
    EXPECT_EQ(receives(under), c.mode != 1) << "hidden from the sun";
    EXPECT_FALSE(receives(roof));
    EXPECT_EQ(ShadowBodyCount(), 0) << "flags only";
    // The view's projection is back, and the model projected for it again.
    EXPECT_EQ(CurViewProj()->kind, kProjParallel);
    EXPECT_EQ(m3d::GetUBodyNum(), projected);
  }
  // A render with the sun's view builds volumes only for the casters: none for the box under the roof.
  s.shadowMode = 2;
  s.transpOn = 0;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  EXPECT_GT(ShadowBodyCount(), 0);
  for (int32_t b = 1; b <= GetBodyNum(); ++b) {
    const ModelBody sb = BodyAt(b);
    if (sb.type == kShadowBodyType) {
      EXPECT_NE(sb.irtxt, under) << "shadow body " << b;
    }
  }
}

// The block on the slab with the casters from the sun's view: the same shadow as with the box tests,
// and the sunny slab as without shadows (the view arrays are the view's again when the picture is
// scanned).
TEST_F(RenderShadows, TheSunsViewGivesTheSameShadowAsTheBoxTests) {
  const int16_t mat = AddMaterial(50000);
  AddBox(-0.3, -0.3, -0.04, 1.3, 1.3, 0, mat);
  AddBox(0.42, 0.42, 0, 0.58, 0.58, 0.48, mat);
  SetSun(0, -1, 1);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 0x1 | 0x2;
  s.shadowOn = 0;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const int sunnyOff = Level(0.5, -0.15, 0);
  ASSERT_GE(sunnyOff, 0);
  int levels[2][2] = {};
  for (const int16_t mode : {int16_t{1}, int16_t{2}}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    m3d::RemoveAllShadows();
    s.shadowOn = 1;
    s.shadowMode = mode;
    ASSERT_EQ(RenderPicture(1, 1, 1), 0);
    levels[mode - 1][0] = Level(0.5, -0.15, 0);
    levels[mode - 1][1] = Level(0.5, 0.98, 0);
    EXPECT_EQ(levels[mode - 1][0], sunnyOff);
    EXPECT_GE(levels[mode - 1][0] - levels[mode - 1][1], 20);
  }
  EXPECT_EQ(levels[1][1], levels[0][1]) << "the shadow as with the box tests";
}

// The sun pass for given rays (the 3D window's and the add-ons'): the casters as the sun along those
// rays sees them, transparency from the display flags, and the sun and the screen mapping put back.
TEST_F(RenderShadows, TheSunPassForGivenRaysFlagsWhatTheyReachAndPutsTheSunBack) {
  AddMaterial(40000);
  const int16_t glass = AddMaterial(40000, 80);
  const int32_t roof = AddBox(0, 0, 1, 1, 1, 1.05);
  const int32_t under = AddBox(0.4, 0.4, 0, 0.6, 0.6, 0.2);
  const int32_t pane = AddBox(2, 1, 0.8, 2.5, 1.5, 0.85, glass);
  const int32_t underPane = AddBox(2.1, 1.1, 0, 2.4, 1.4, 0.3);
  ModelBody* bp = nullptr;
  GetBody(&bp, pane)->iumat = glass;
  // The view's sun low in the west: it would reach the box under the roof from the side.
  SetSun(-1, 0, 0.1);
  const float sun[3] = {CurView3DState()->lightDir[0], CurView3DState()->lightDir[1], CurView3DState()->lightDir[2]};
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 0x1 | 0x2;
  s.shadowMode = 2;
  s.transpOn = 0;
  double mapping[4], after[4];
  GetScreenMapping(&mapping[0], &mapping[1], &mapping[2], &mapping[3]);
  const double down[3] = {-0.02, -0.05, -1};
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "display flag for transparency" : "no transparency");
    CurEnv3D()->dispFlags = static_cast<uint16_t>(transparent ? 0x0800 : 0);
    ASSERT_EQ(CalcSunShadowsFor(down), 0);
    EXPECT_NE(BodyAt(roof).status & kCasterBit, 0);
    // Under the roof for rays from above: hidden, it takes part only as a body in shadow.
    EXPECT_NE(BodyAt(under).status & kCasterBit, 0);
    ModelBext* xp = nullptr;
    EXPECT_NE(GetBext(&xp, under)->flags & kReceiverFlag, 0);
    // The box under the glass: lit through it with transparency, else hidden by it; either way it
    // takes part (casting, or as a body in shadow). The glass casts only without transparency.
    EXPECT_NE(BodyAt(underPane).status & kCasterBit, 0);
    if (!transparent) {
      EXPECT_NE(GetBext(&xp, underPane)->flags & kReceiverFlag, 0);
    }
    EXPECT_EQ((BodyAt(pane).status & kCasterBit) != 0, !transparent);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(CurView3DState()->lightDir[k], sun[k]);
    GetScreenMapping(&after[0], &after[1], &after[2], &after[3]);
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(after[k], mapping[k]);
    EXPECT_EQ(RenderOut().shadowViewPass, 0);
    EXPECT_EQ(ShadowBodyCount(), 0);
  }
  // The 3D window's sun pass onto the model with the renderer's pass before it: the box under the
  // roof gets its face turned to the sun shaded whole, and casts nothing.
  SetSunLightRender(CalcSunShadowsFor);
  CurEnv3D()->shadowBlock[1] = 0;
  SetSun(0.02, 0.05, 1);
  const int16_t window = SunShadowPass();
  SetSunLightRender(nullptr);
  ASSERT_EQ(window, 0);
  const ModelBody ub = BodyAt(under);
  bool topShaded = false;
  for (int32_t p = ub.pgonFirst; p <= ub.pgonLast; ++p) {
    ModelPgon* pp = nullptr;
    const ModelPgon pg = *GetPgon(&pp, p);
    double nx = 0, ny = 0, nz = 0;
    m3d::GetPgonNormal(ub.vectFirst, pg.ivect, &nx, &ny, &nz);
    if (nz > 0.9) topShaded = (pg.status & 0x2000) != 0;
  }
  EXPECT_TRUE(topShaded) << "the top of the box under the roof";
  const double none[3] = {0, 0, 0}, bad[3] = {NAN, 0, -1};
  EXPECT_EQ(CalcSunShadowsFor(none), -1111);
  EXPECT_EQ(CalcSunShadowsFor(bad), -1111);
}

// A spot lamp's own view (a perspective from its cone's apex): a small box behind the block from the
// lamp is hidden and casts not, the block and the slab cast; the render builds no volume for the
// hidden box and still takes the lamp's light away behind the block.
TEST_F(RenderShadows, ASpotLampsViewFlagsTheBodiesItsConeReaches) {
  const int16_t mat = AddMaterial(30000);
  const int32_t slab = AddBox(-0.3, -0.3, -0.04, 1.3, 1.3, 0, mat);
  const int32_t block = AddBox(0.42, 0.42, 0, 0.58, 0.58, 0.48, mat);
  const int32_t hidden = AddBox(0.45, 0.75, 0, 0.55, 0.85, 0.05, mat);
  const double pos[3] = {0.5, -0.4, 1.0}, dir[3] = {0, 1.3, -1};
  const uint16_t white[3] = {65535, 65535, 65535};
  ASSERT_GE(m3d::AddLight(pos, dir, white, m3d::kLightShadowFlag, m3d::LightValues{0, 0.9f, 1.0f, 0, 0, 100, 0}, 1),
            1);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 0x4 | 0x8;
  s.shadowMode = 2;
  s.shadowOn = 0;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const int litBeside = Level(0.2, 0.9, 0);
  s.lightFlags = 0;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  const int baseBehind = Level(0.5, 1.0, 0);
  s.lightFlags = 0x4 | 0x8;
  ASSERT_EQ(ShadowLights(0, 1, true, nullptr), 0);
  EXPECT_NE(BodyAt(slab).status & kCasterBit, 0);
  EXPECT_NE(BodyAt(block).status & kCasterBit, 0);
  EXPECT_EQ(BodyAt(hidden).status & kCasterBit, 0) << "behind the block from the lamp";
  s.shadowOn = 1;
  ASSERT_EQ(RenderPicture(1, 1, 1), 0);
  EXPECT_GT(ShadowBodyCount(), 0);
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    if (BodyAt(i).type == kShadowBodyType) {
      EXPECT_NE(BodyAt(i).irtxt, hidden) << "shadow body " << i;
    }
  }
  EXPECT_EQ(Level(0.5, 1.0, 0), baseBehind) << "in the lamp's shadow";
  EXPECT_EQ(Level(0.2, 0.9, 0), litBeside) << "beside it";
}

// A user break during the sun's own view: the pass fails, nothing is appended, the sun's set stays
// not done and the view's projection is back; the next pass builds the volumes.
TEST_F(RenderShadows, ABreakInTheSunsViewLeavesTheModelAsItWas) {
  AddMaterial(40000);
  AddBox(0, 0, 0, 1, 1, 1);
  AddBox(-1, -1, -0.5, 3, 3, 0);
  SetSun(-1, 0.3, 1);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 0x1 | 0x2;
  s.shadowOn = 1;
  s.shadowMode = 2;
  const int32_t bodies = GetBodyNum();
  SetInterrupted();
  EXPECT_EQ(ShadowLights(0, 0, false, nullptr), -1111);
  ClearInterrupted();
  EXPECT_EQ(GetBodyNum(), bodies);
  EXPECT_EQ(ShadowBodyCount(), 0);
  EXPECT_FALSE(ShadowsDone(true, false));
  EXPECT_EQ(CurViewProj()->kind, kProjParallel);
  ASSERT_EQ(ShadowLights(0, 0, false, nullptr), 0);
  EXPECT_EQ(ShadowBodyCount(), 2) << "the box and the slab";
  EXPECT_TRUE(ShadowsDone(true, false));
  EXPECT_EQ(m3d::GetUBodyNum(), GetBodyNum()) << "every body projected for the view again";
}

// A rendering add-on's visibility step from a light: what it was handed, and what it answers.
struct HookSeen {
  int calls = 0;
  int32_t light = -1, width = 0, height = 0;
  int16_t answer = 0;
};
HookSeen gHook;
int16_t RecordingHook(int32_t light, int32_t width, int32_t height) {
  ++gHook.calls;
  gHook.light = light;
  gHook.width = width;
  gHook.height = height;
  return gHook.answer;
}

// With an add-on's hook the sun's view of the model goes to the add-on (the light and the view's
// image size) instead of the light-view render: the host saw nothing, so the box under the roof casts
// and receives nothing; the box tests never ask the add-on; a failing step ends the pass with nothing
// appended and the sun's set not done, and the next pass builds a volume for every body.
TEST_F(RenderShadows, AnAddOnsVisibilityStepTakesTheSunsViewsPlace) {
  AddMaterial(40000);
  const int32_t roof = AddBox(0, 0, 1, 1, 1, 1.05);
  const int32_t under = AddBox(0.4, 0.4, 0, 0.6, 0.6, 0.2);
  SetSun(0.05, 0.02, 1);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 0x1 | 0x2;
  s.shadowOn = 1;
  s.shadowMode = 2;
  const auto casts = [](int32_t b) { return (BodyAt(b).status & kCasterBit) != 0; };
  const auto receives = [](int32_t b) {
    ModelBext* xp = nullptr;
    return (GetBext(&xp, b)->flags & kReceiverFlag) != 0;
  };
  ASSERT_EQ(ShadowLights(0, 0, true, nullptr), 0);
  ASSERT_FALSE(casts(under)) << "the sun's own view hides the box under the roof";
  ASSERT_TRUE(receives(under));
  for (int32_t b = 1; b <= GetBodyNum(); ++b) {
    ModelBody* bp = nullptr;
    GetBody(&bp, b)->status &= static_cast<uint16_t>(~kCasterBit);
    ModelBext* xp = nullptr;
    GetBext(&xp, b)->flags = static_cast<int16_t>(GetBext(&xp, b)->flags & ~kReceiverFlag);
  }
  gHook = HookSeen{};
  ASSERT_EQ(ShadowLights(0, 0, true, RecordingHook), 0);
  EXPECT_EQ(gHook.calls, 1);
  EXPECT_EQ(gHook.light, 0);
  EXPECT_GT(gHook.width, 0);
  EXPECT_GT(gHook.height, 0);
  EXPECT_TRUE(casts(roof));
  EXPECT_TRUE(casts(under)) << "every body casts: the host keeps no view of its own";
  EXPECT_FALSE(receives(under));
  EXPECT_EQ(CurViewProj()->kind, kProjParallel) << "the view's projection back";
  // The box tests ask no add-on.
  s.shadowMode = 1;
  gHook = HookSeen{};
  ASSERT_EQ(ShadowLights(0, 0, true, RecordingHook), 0);
  EXPECT_EQ(gHook.calls, 0);
  // A failing step ends the pass: nothing appended, the set not done, the view's model as before.
  s.shadowMode = 2;
  const int32_t bodies = GetBodyNum();
  gHook = HookSeen{};
  gHook.answer = -2222;
  EXPECT_EQ(ShadowLights(0, 0, false, RecordingHook), -1111);
  EXPECT_EQ(gHook.calls, 1);
  EXPECT_EQ(GetBodyNum(), bodies);
  EXPECT_FALSE(ShadowsDone(true, false));
  EXPECT_EQ(m3d::GetUBodyNum(), bodies);
  gHook.answer = 0;
  ASSERT_EQ(ShadowLights(0, 0, false, RecordingHook), 0);
  EXPECT_EQ(ShadowBodyCount(), 2) << "the roof and the box under it";
  EXPECT_TRUE(ShadowsDone(true, false));
}

// The view fittings asked of the 3D views (the image size of each).
std::vector<std::array<int16_t, 2>> gFits;

// The shadow pass an add-on asks for with the model selected: the build mode is put back, the model
// projected for the view again with the view fitted to its image once, after the volumes are built
// (they are projected with it), and the view state takes the transform on top of the stack; the
// renderer's own pass fits nothing.
TEST_F(RenderShadows, TheAddOnsShadowPassRenewsTheViewsFitAfterTheWork) {
  AddMaterial(40000);
  AddBox(0, 0, 0, 1, 1, 1);
  AddBox(-1, -1, -0.5, 3, 3, 0);
  SetSun(-1, 0.3, 1);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  RenderSettings& s = CurEnv3D()->render;
  s.lightFlags = 0x1 | 0x2;
  s.shadowOn = 1;
  ViewMethodProcs procs{};
  procs.fitProjView = [](int16_t w, int16_t h, bool, bool, bool) { gFits.push_back({w, h}); };
  SetViewMethodProcs(&procs);
  gFits.clear();
  ASSERT_EQ(CalcShadows(0, false, nullptr), 0);
  EXPECT_TRUE(gFits.empty()) << "the renderer's pass keeps the view's mapping";
  m3d::RemoveSunShadows();
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  const int16_t mode = m3d::GetBuildMode();
  CurView3DState()->xform = ViewXform{1.0f, 1.0f, 0.0f, 0.0f};
  ASSERT_EQ(CalcShadowsWithHook(0, 1, nullptr), 0);
  SetViewMethodProcs(nullptr);
  EXPECT_EQ(m3d::GetBuildMode(), mode);
  EXPECT_EQ(ShadowBodyCount(), 2);
  EXPECT_EQ(m3d::GetUBodyNum(), GetBodyNum()) << "the volumes projected with the model";
  ASSERT_EQ(gFits.size(), 1u) << "fitted once, after the work";
  int16_t w = 0, h = 0;
  GetView3DImageSize(&w, &h);
  EXPECT_EQ(gFits[0][0], w);
  EXPECT_EQ(gFits[0][1], h);
  const ViewXform top = TopViewXform();
  EXPECT_EQ(std::memcmp(&CurView3DState()->xform, &top, sizeof top), 0) << "the view state takes the stack's top";
  EXPECT_NE(CurView3DState()->xform.hScale, 1.0f);
}

}  // namespace

}  // namespace render_shadows_test
