// Sun shadows with the real polygon engine: the shadows cast on a horizontal plane (nothing for a
// level sun, the front part of a caster that crosses the plane, overlapping shadows merged, a
// contained one gone, corner-touching ones apart, a hole), shadows cast on the model (a receiver
// wholly in shadow is marked instead, a no-shadow body casts nothing and is marked), the closed and
// open bodies' sides, the box test along the rays, the pass's slot, and a shadow polygon of many
// two-vertex contours turned into a body.
#include "M/sun_shadows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "M/shadow_pgons.h"
#include "M/store/body_build.h"
#include "M/store/body_ops.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/temp_arrays.h"
#include "M/store/view3d_access.h"
#include "geom/poly_ops.h"
#include "store/cut_test_bodies.h"

namespace sun_shadows_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

constexpr uint16_t kTakesPart = 0x0010;
constexpr uint16_t kClosed = 0x0001;
const double kDown[3] = {0, 0, -1};

class SunShadows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    ASSERT_EQ(AllocTempArrs(), 0);
    ASSERT_EQ(InitPolyOps(), 0);
  }
  void TearDown() override {
    DisposeTempArrays();
    FreeTempArrs();
    ResetEnv3D();
    ReleaseModelStore();
  }
  // A square face at height z turned up (an open body taking part in sun shadows unless status says
  // otherwise).
  static int32_t Square(double x0, double y0, double x1, double y1, double z, uint16_t status = kTakesPart) {
    Mesh m;
    m.verts = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    AddFace(&m, {{0, 1, 2, 3}}, Coord3D{0, 0, 1});
    m.status = status;
    return AddMesh(m);
  }
  static ModelBody Body(int32_t i) {
    ModelBody* b;
    return *GetBody(&b, i);
  }
  static ModelPgon Pgon(int32_t i) {
    ModelPgon* p;
    return *GetPgon(&p, i);
  }
  static int32_t CountShadowBodies() {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetBodyNum(); ++i) n += Body(i).type == kTypeShadowLines ? 1 : 0;
    return n;
  }
  // The area of the polygons of a shadow body (shoelace over every contour, holes turning back).
  static double ShadowArea(int32_t body) {
    const ModelBody b = Body(body);
    double area = 0;
    for (int32_t p = b.pgonFirst; p <= b.pgonLast; ++p) {
      const ModelPgon pg = Pgon(p);
      std::vector<std::vector<ModelVert>> loops(1);
      for (int32_t k = pg.pedgFirst; k <= pg.pedgLast; ++k) {
        int32_t* e;
        const int32_t ref = *GetPedg(&e, b.pedgFirst + k);
        if (ref == 0) {
          loops.emplace_back();
          continue;
        }
        ModelEdge* me;
        const ModelEdge edge = *GetEdge(&me, b.edgeFirst + std::abs(ref) - 1);
        ModelVert* mv;
        loops.back().push_back(*GetVert(&mv, b.vertFirst + (ref > 0 ? edge.v1 : edge.v2)));
      }
      for (const auto& loop : loops) {
        double a = 0;
        for (size_t i = 0; i < loop.size(); ++i) {
          const ModelVert& p0 = loop[i];
          const ModelVert& p1 = loop[(i + 1) % loop.size()];
          a += p0.x * p1.y - p1.x * p0.y;
        }
        area += a / 2;
      }
    }
    return std::fabs(area);
  }
  static int32_t CountRefZeros(int32_t body) {
    const ModelBody b = Body(body);
    int32_t zeros = 0;
    for (int32_t k = b.pedgFirst; k <= b.pedgLast; ++k) {
      int32_t* e;
      zeros += *GetPedg(&e, k) == 0 ? 1 : 0;
    }
    return zeros;
  }
};

TEST_F(SunShadows, ALevelSunCastsNoShadowOnThePlane) {
  Square(0, 0, 1, 1, 1);
  const double level[3] = {1, 0, 0};
  int32_t first = 0, last = -1;
  EXPECT_EQ(ShadowsOnPlane(52, level, 0, &first, &last), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(CountShadowBodies(), 0);
}

TEST_F(SunShadows, AClosedBodysFaceTurnedToTheSunCastsNothingAnOpenOnesDoes) {
  struct Case {
    uint16_t status;
    int32_t bodies;
  };
  for (const Case c : {Case{kTakesPart, 1}, Case{kTakesPart | kClosed, 0}}) {
    ResetModel3D();
    Square(0, 0, 1, 1, 1, c.status);
    int32_t first = 0, last = -1;
    ASSERT_EQ(ShadowsOnPlane(52, kDown, 0, &first, &last), 0) << c.status;
    EXPECT_EQ(CountShadowBodies(), c.bodies) << c.status;
    if (c.bodies == 1) {
      EXPECT_NEAR(ShadowArea(first), 1.0, 1e-9);
      const ModelBody b = Body(first);
      for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
        ModelVert* mv;
        EXPECT_NEAR(GetVert(&mv, v)->z, 0, 1e-12) << "on the plane";
      }
    }
  }
  // The filter by itself: a closed body's back face casts and its sun-facing face receives.
  EXPECT_FALSE(ShadowPgonFilter(true, true, -1, false, 1, 1, 1, 1));
  EXPECT_TRUE(ShadowPgonFilter(true, true, 1, false, 1, 1, 1, 1));
  EXPECT_FALSE(ShadowPgonFilter(false, true, 1, false, 1, 1, 1, 1));
  EXPECT_TRUE(ShadowPgonFilter(false, true, -1, false, 1, 1, 1, 1));
  EXPECT_TRUE(ShadowPgonFilter(true, false, 0, false, 1, 1, 1, 1)) << "edge-on";
}

TEST_F(SunShadows, ACasterCrossingThePlaneThrowsOnlyItsFrontPart) {
  Mesh m;
  m.verts = {{0, 0, -1}, {2, 0, 1}, {2, 1, 1}, {0, 1, -1}};
  AddFace(&m, {{0, 1, 2, 3}}, Coord3D{-1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)});
  m.status = kTakesPart;
  AddMesh(m);
  int32_t first = 0, last = -1;
  ASSERT_EQ(ShadowsOnPlane(52, kDown, 0, &first, &last), 0);
  ASSERT_GT(first, 0);
  EXPECT_NEAR(ShadowArea(first), 1.0, 1e-9) << "the part from x 1 to 2, closed along the crossing line";
  const ModelBody b = Body(first);
  for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
    ModelVert* mv;
    EXPECT_GE(GetVert(&mv, v)->x, 1 - 1e-9);
  }
}

TEST_F(SunShadows, ShadowsOnThePlaneMergeWhenTheyOverlapAndStayApartWhenTheyTouch) {
  struct Case {
    const char* name;
    double a[4], b[4];
    int32_t pgons;
    double area;
  };
  const Case cases[] = {
      {"overlapping", {0, 0, 2, 2}, {1, 1, 3, 3}, 1, 7},
      {"contained", {0, 0, 4, 4}, {1, 1, 2, 2}, 1, 16},
      {"touching at a corner", {0, 0, 1, 1}, {1, 1, 2, 2}, 2, 2},
      {"apart", {0, 0, 1, 1}, {3, 0, 4, 1}, 2, 2},
  };
  for (const Case& c : cases) {
    ResetModel3D();
    Square(c.a[0], c.a[1], c.a[2], c.a[3], 1);
    Square(c.b[0], c.b[1], c.b[2], c.b[3], 2);
    int32_t first = 0, last = -1;
    ASSERT_EQ(ShadowsOnPlane(52, kDown, 0, &first, &last), 0) << c.name;
    ASSERT_GT(first, 0) << c.name;
    EXPECT_EQ(first, last) << "one shadow body for the plane: " << c.name;
    const ModelBody b = Body(first);
    EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), c.pgons) << c.name;
    EXPECT_NEAR(ShadowArea(first), c.area, 1e-9) << c.name;
  }
}

TEST_F(SunShadows, AMergedShadowWithAHoleHasOneSeparatorAndTheHoleStatus) {
  Square(0, 0, 3, 1, 1);
  Square(0, 2, 3, 3, 1.1);
  Square(0, 0, 1, 3, 1.2);
  Square(2, 0, 3, 3, 1.3);
  int32_t first = 0, last = -1;
  ASSERT_EQ(ShadowsOnPlane(52, kDown, 0, &first, &last), 0);
  ASSERT_GT(first, 0);
  const ModelBody b = Body(first);
  ASSERT_EQ(Count(b.pgonFirst, b.pgonLast), 1);
  EXPECT_EQ(CountRefZeros(first), 1);
  EXPECT_NE(Pgon(b.pgonFirst).status & 0x20, 0);
  EXPECT_NEAR(ShadowArea(first), 8, 1e-9);
}

TEST_F(SunShadows, AReceiverWhollyInShadowIsMarkedAndGetsNoShadowPolygon) {
  Square(0, 0, 4, 4, 2);
  const int32_t receiver = Square(1, 1, 2, 2, 0);
  int32_t first = 0, last = -1;
  ASSERT_EQ(ShadowsOnModel(52, kDown, &first, &last), 0);
  EXPECT_EQ(first, 0) << "no shadow body";
  const ModelBody r = Body(receiver);
  EXPECT_NE(Pgon(r.pgonFirst).status & 0x2000, 0);
  for (int32_t e = r.edgeFirst; e <= r.edgeLast; ++e) {
    ModelEdge* me;
    EXPECT_NE(GetEdge(&me, e)->status & 0x2000, 0) << e;
  }
  EXPECT_EQ(Pgon(Body(1).pgonFirst).status & 0x2000, 0) << "the caster is lit";
}

TEST_F(SunShadows, APartlyShadowedReceiverGetsTheShadowOnItsPlane) {
  Square(0, 0, 1, 1, 2);
  const int32_t receiver = Square(0.5, 0, 3, 1, 0);
  ModelBext* x;
  GetBext(&x, receiver)->gpgon = 40;
  ModelPgon* rp;
  GetPgon(&rp, Body(receiver).pgonFirst)->gpgonId = 3;
  int32_t first = 0, last = -1;
  ASSERT_EQ(ShadowsOnModel(52, kDown, &first, &last), 0);
  ASSERT_GT(first, 0);
  EXPECT_NEAR(ShadowArea(first), 0.5, 1e-9) << "the caster's shadow clipped to the receiver";
  EXPECT_EQ(Pgon(Body(receiver).pgonFirst).status & 0x2000, 0);
  EXPECT_EQ(Pgon(Body(first).pgonFirst).gpgonId, 43) << "the shadow polygon carries the receiving polygon's key";
}

TEST_F(SunShadows, ANoShadowBodyCastsNothingAndItsSunFacingPolygonsAreMarked) {
  const int32_t caster = Square(0, 0, 4, 4, 2);
  ModelBext* x;
  GetBext(&x, caster)->flags = 1;
  Square(1, 1, 2, 2, 0);
  int32_t first = 0, last = -1;
  ASSERT_EQ(ShadowsOnModel(52, kDown, &first, &last), 0);
  EXPECT_EQ(first, 0) << "nothing cast";
  EXPECT_NE(Pgon(Body(caster).pgonFirst).status & 0x2000, 0) << "the no-shadow body's face is marked";
  EXPECT_EQ(Pgon(Body(2).pgonFirst).status & 0x2000, 0) << "the other square is not in shadow";
}

TEST_F(SunShadows, BoxesApartAlongTheRays) {
  const double caster[6] = {0, 0, 2, 1, 1, 3};
  struct Case {
    double ray[3];
    double receiver[6];
    bool apart;
  };
  const Case cases[] = {
      {{0, 0, -1}, {0, 0, 0, 1, 1, 0.5}, false},    // straight below
      {{0, 0, -1}, {5, 0, 0, 6, 1, 0.5}, true},     // beside, the rays run down
      {{0, 0, -1}, {0, 0, 4, 1, 1, 5}, true},       // above
      {{1, 0, -1}, {3, 0, 0, 4, 1, 0.5}, false},    // down and along x: reached
      {{1, 0, -1}, {-3, 0, 0, -2, 1, 0.5}, true},   // behind the rays
      {{1, 1, -1}, {2.5, -4, 0, 3.5, -3, 0.5}, true},  // off the band in plan
  };
  for (const Case& c : cases) EXPECT_EQ(BoxesApartAlongRays(c.ray, caster, c.receiver), c.apart);
}

TEST_F(SunShadows, TheSunPassRunsOnceAndMarksItsSlot) {
  Square(0, 0, 1, 1, 1);
  Env3DRec* env = CurEnv3D();
  env->render.lightFlags = 0x2;
  env->shadowBlock[1] = 1;  // onto the plane
  const float height = 0;
  std::memcpy(&env->shadowBlock[4], &height, sizeof height);
  View3DState* v = CurView3DState();
  v->lightDir[0] = 0;
  v->lightDir[1] = 0;
  v->lightDir[2] = 1;
  ASSERT_EQ(SunShadowPass(), 0);
  EXPECT_EQ(GetModelSlot(14), kSlotComplete);
  EXPECT_EQ(CountShadowBodies(), 1);
  const int32_t bodies = GetBodyNum();
  EXPECT_EQ(SunShadowPass(), 0);
  EXPECT_EQ(GetBodyNum(), bodies) << "slot 14 at 8: nothing done";
  // Shadows of the sun not asked for: nothing.
  SetModelSlot(14, 0);
  env->render.lightFlags = 0x1;
  EXPECT_EQ(SunShadowPass(), 0);
  EXPECT_EQ(GetModelSlot(14), 0);
  // A model that must be processed again.
  env->render.lightFlags = 0x2;
  SetModelFlags(kModelProjFailed);
  EXPECT_EQ(SunShadowPass(), -1111);
}

// Before the window's pass the bodies are marked as casters by their shading bits: a body the build
// left unmarked casts, one whose bits say it casts none does not (unless forced), and the pass then
// makes the shadow of the unmarked square.
TEST_F(SunShadows, TheWindowPassMarksTheCastersByTheirShadingBits) {
  struct Case {
    uint16_t status;
    bool casts;
  };
  const Case cases[] = {{0, true}, {0x0040, false}, {0x0060, true}, {0x0020, true}, {0x0010 | 0x0040, false}};
  for (const Case& c : cases) Square(0, 0, 1, 1, 1, c.status);
  MarkSunCasters();
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    const Case& c = cases[i - 1];
    EXPECT_EQ((Body(i).status & kTakesPart) != 0, c.casts) << c.status;
    EXPECT_EQ(Body(i).status & ~kTakesPart, c.status & ~kTakesPart) << "the other bits stay";
  }
}

TEST_F(SunShadows, AnUnmarkedBodyCastsInTheWindowPass) {
  Square(0, 0, 1, 1, 1, 0);
  Env3DRec* env = CurEnv3D();
  env->render.lightFlags = 0x2;
  env->shadowBlock[1] = 1;  // onto the plane
  const float height = 0;
  std::memcpy(&env->shadowBlock[4], &height, sizeof height);
  View3DState* v = CurView3DState();
  v->lightDir[0] = 0;
  v->lightDir[1] = 0;
  v->lightDir[2] = 1;
  ASSERT_EQ(SunShadowPass(), 0);
  EXPECT_EQ(CountShadowBodies(), 1);
}

// The renderer's sun pass runs before the shadows are cast, with the rays it is given and the sun
// against them; what it leaves unmarked casts nothing, and the sun is the view's again after it.
struct LightRenderCall {
  int calls = 0;
  double ray[3] = {};
  float sunAtCall[3] = {};
};
LightRenderCall gLightRenderCall;

TEST_F(SunShadows, TheRenderersSunPassChoosesTheCastersBeforeTheShadowsAreCast) {
  Square(0, 0, 1, 1, 1, 0);
  Env3DRec* env = CurEnv3D();
  env->render.lightFlags = 0x2;
  env->shadowBlock[1] = 1;  // onto the plane
  const float height = 0;
  std::memcpy(&env->shadowBlock[4], &height, sizeof height);
  View3DState* v = CurView3DState();
  v->lightDir[0] = 0.6f;
  v->lightDir[1] = 0;
  v->lightDir[2] = 0.8f;
  gLightRenderCall = LightRenderCall{};
  // A pass that takes the square out of the casters and moves the sun, as a careless one might.
  SetSunLightRender([](const double ray[3]) -> int16_t {
    ++gLightRenderCall.calls;
    std::copy(ray, ray + 3, gLightRenderCall.ray);
    std::copy(CurView3DState()->lightDir, CurView3DState()->lightDir + 3, gLightRenderCall.sunAtCall);
    CurView3DState()->lightDir[2] = -1;
    ModelBody* b = nullptr;
    GetBody(&b, 1);
    b->status = static_cast<uint16_t>(b->status & ~kTakesPart);
    return -1111;  // not the window pass's result
  });
  const int16_t rc = SunShadowPass();
  SetSunLightRender(nullptr);
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(gLightRenderCall.calls, 1);
  EXPECT_NEAR(gLightRenderCall.ray[0], -0.6, 1e-6);
  EXPECT_NEAR(gLightRenderCall.ray[2], -0.8, 1e-6);
  EXPECT_FLOAT_EQ(gLightRenderCall.sunAtCall[0], 0.6f);
  EXPECT_FLOAT_EQ(v->lightDir[2], 0.8f) << "the sun put back";
  EXPECT_EQ(CountShadowBodies(), 0) << "the square no longer casts";
  EXPECT_EQ(GetModelSlot(14), kSlotComplete);
}

// A closed box through the model store's builder (the bodies it stores share their polygons and
// edges with an identical body before them), taking part in sun shadows.
int32_t BuiltBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  if (ReserveModelSpace(8, 6, 12, 24, 6) != 0) return -1;
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  ctx.status = kTakesPart | kClosed;
  ctx.type = 5;
  ctx.iumat = 1;
  for (int i = 0; i < 8; ++i) AddPrimVert(&ctx, (i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0);
  Mesh shape = BoxMesh(0, 0, 0, 1, 1, 1);
  for (const auto& e : shape.edges) AddPrimEdge(1, e[0], e[1], -2, -2, 0, &ctx);
  for (size_t f = 0; f < shape.faces.size(); ++f) {
    const Face& face = shape.faces[f];
    AddPrimVect(&ctx, face.normal.x, face.normal.y, face.normal.z);
    const int32_t p = AddPrimPgon(1, 0, 0, static_cast<int32_t>(f) + 1, static_cast<int32_t>(face.list.size()),
                                  face.list.data(), 0, &ctx);
    SetEdgePgons(p, ctx.edge.first - 1, static_cast<int32_t>(face.list.size()), face.list.data(), GetEdge);
  }
  ResetEdgePgons(GetEdge, &ctx);
  return StoreBody(&ctx, nullptr);
}

TEST_F(SunShadows, BodiesThatShareTheirPolygonsCastOnEachOther) {
  const int32_t slab = BuiltBox(-2, -2, -0.3, 4, 4, 0);
  const int32_t box = BuiltBox(0, 0, 0, 1, 1, 2);
  ASSERT_EQ(Body(box).pgonFirst, Body(slab).pgonFirst) << "the builder shares the polygons";
  // Rays down and north at 45 degrees: the box's shadow on the slab's top is 1 wide and 2 long.
  const double ray[3] = {0, std::sqrt(0.5), -std::sqrt(0.5)};
  int32_t first = 0, last = -1;
  ASSERT_EQ(ShadowsOnModel(52, ray, &first, &last), 0);
  ASSERT_GT(first, 0);
  double area = 0;
  for (int32_t b = first; b <= last; ++b) {
    const ModelBody sb = Body(b);
    for (int32_t v = sb.vertFirst; v <= sb.vertLast; ++v) {
      ModelVert* mv;
      EXPECT_NEAR(GetVert(&mv, v)->z, 0, 1e-9) << "on the slab's top";
    }
    area += ShadowArea(b);
  }
  EXPECT_NEAR(area, 2.0, 1e-6);
}

TEST_F(SunShadows, AShadowOfManyTwoVertexContoursFitsItsReservation) {
  ASSERT_EQ(InitShadowArrays(false, 0), 0);
  const double up[3] = {0, 0, -1};
  ASSERT_EQ(SetShadowPlane(up, 0, 0, 1, 0), 0);
  constexpr int kContours = 40;
  for (int k = 0; k < kContours; ++k) {
    for (int j = 0; j < 2; ++j) {
      uint8_t rec[kShadowVertSize] = {};
      PolyVertex v{};
      v.flags = static_cast<int16_t>((j == 0 && k > 0 ? kPolyVertHoleStart : 0) | (j == 1 ? kPolyVertContourEnd : 0));
      v.x = k;
      v.y = j;
      v.invLen = -1;
      std::memcpy(rec, &v, sizeof rec);
      ASSERT_GT(AddTempArrItem(4, rec), 0);
    }
  }
  ShadowDesc d{};
  d.first = 1;
  d.last = 2 * kContours;
  InitShadowBody(1, 0);
  ASSERT_EQ(ShadowPgonToBody(d), 0);
  int32_t first = 0, last = -1;
  ASSERT_EQ(FinishShadowBody(&first, &last), 0);
  ASSERT_GT(first, 0);
  const ModelBody b = Body(first);
  EXPECT_EQ(Count(b.vertFirst, b.vertLast), 2 * kContours);
  EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), 2 * kContours) << "there and back for each contour";
  EXPECT_EQ(Count(b.pedgFirst, b.pedgLast), 2 * kContours + kContours - 1);
  EXPECT_EQ(CountRefZeros(first), kContours - 1);
  const ModelPgon p = Pgon(b.pgonFirst);
  EXPECT_EQ(p.pedgLast - p.pedgFirst + 1, Count(b.pedgFirst, b.pedgLast));
}

TEST_F(SunShadows, AnAddOnsCastNeedsItsArraysSetUp) {
  Square(0, 0, 1, 1, 1);
  EXPECT_EQ(ShadowsOnPlane(52, kDown, 0, nullptr, nullptr), -1111) << "no temporary arrays";
  ASSERT_EQ(InitShadowArrays(false, 0), 0);
  EXPECT_EQ(ShadowsOnPlane(52, kDown, 0, nullptr, nullptr), 0);
  EXPECT_GE(GetTempArrNum(3), 1) << "the cast shadow stays in array 3";
  EXPECT_EQ(CountShadowBodies(), 0) << "no body made";
}

}  // namespace

}  // namespace sun_shadows_test
