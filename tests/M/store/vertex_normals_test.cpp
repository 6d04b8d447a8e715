// Vertex normals of smooth bodies: which bodies get none, the averaged unit normals of a smooth cube,
// vertices of no smoothing polygon, polygons made from a chain of edges, the caller's transform and
// appending several bodies' normals.
#include "M/store/vertex_normals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_ops.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "cut_test_bodies.h"

namespace vertex_normals_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

class VertexNormals : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0); }
  void TearDown() override { ReleaseModelStore(); }
};

// A unit cube at (x0, 0, 0) whose faces selected by smooth take part in smoothing.
int32_t Cube(double x0, uint16_t bodyStatus, std::array<bool, 6> smooth) {
  Mesh m = BoxMesh(x0, 0, 0, x0 + 1, 1, 1);
  for (size_t f = 0; f < m.faces.size(); f++) m.faces[f].status = smooth[f] ? kPgonSmooth : 0;
  m.status = bodyStatus;
  return AddMesh(m);
}

constexpr std::array<bool, 6> kAllSmooth = {true, true, true, true, true, true};

ModelVect RVect(int32_t i) {
  ModelVect* r;
  return *GetRVect(&r, i);
}

ModelVert Vert(int32_t i) {
  ModelVert* v;
  return *GetVert(&v, i);
}

// Bodies that get no normals: rVect is left as it was, first 0 and last -1.
TEST_F(VertexNormals, BodiesThatAreNotSmoothGetNone) {
  struct Case {
    const char* name;
    uint16_t status;
  } const cases[] = {{"closed but not smooth", 0x0001},
                     {"deleted", 0x8003},
                     {"left without normals", 0x0803}};
  for (const Case& c : cases) Cube(0, c.status, kAllSmooth);
  ASSERT_EQ(InitRBody(true), 0);
  ASSERT_GT(AddRVects(false, 2), 0);
  for (int32_t body = 0; body <= 4; body++) {
    SCOPED_TRACE(body);
    int32_t first = 7, last = 7;
    EXPECT_EQ(CalcVertexNormals(body, false, false, nullptr, &first, &last), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(GetRVectNum(), 2) << "nothing emptied, nothing appended";
  }
}

// Every corner of a cube whose six faces all smooth points away from the centre along the diagonal.
TEST_F(VertexNormals, ACubeSmoothOnEveryFaceGivesDiagonalCornerNormals) {
  const int32_t body = Cube(0, 0x0003, kAllSmooth);
  ASSERT_EQ(InitRBody(true), 0);
  for (bool current : {false, true}) {
    int32_t first = 0, last = 0;
    ASSERT_EQ(CalcVertexNormals(body, current, false, nullptr, &first, &last), 0);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(last, 8);
    const double k = 1.0 / std::sqrt(3.0);
    for (int32_t i = 0; i < 8; i++) {
      const ModelVert p = Vert(i + 1);
      const ModelVect n = RVect(first + i);
      EXPECT_NEAR(n.x, p.x > 0.5 ? k : -k, 1e-12) << i;
      EXPECT_NEAR(n.y, p.y > 0.5 ? k : -k, 1e-12) << i;
      EXPECT_NEAR(n.z, p.z > 0.5 ? k : -k, 1e-12) << i;
    }
  }
}

// Only the top face smooths: its corners get its normal, the bottom corners keep zero records.
TEST_F(VertexNormals, AVertexOfNoSmoothingPolygonKeepsAZeroNormal) {
  Mesh m = BoxMesh(0, 0, 0, 1, 1, 1);
  for (Face& f : m.faces) f.status = f.normal.z > 0.5 ? kPgonSmooth : 0;
  m.status = 0x0003;
  const int32_t body = AddMesh(m);
  ASSERT_EQ(InitRBody(true), 0);
  int32_t first = 0, last = 0;
  ASSERT_EQ(CalcVertexNormals(body, false, false, nullptr, &first, &last), 0);
  ASSERT_EQ(last - first + 1, 8);
  for (int32_t i = 0; i < 8; i++) {
    const ModelVect n = RVect(first + i);
    const bool top = Vert(i + 1).z > 0.5;
    EXPECT_DOUBLE_EQ(n.x, 0.0) << i;
    EXPECT_DOUBLE_EQ(n.y, 0.0) << i;
    EXPECT_DOUBLE_EQ(n.z, top ? 1.0 : 0.0) << i;
  }
}

// A flat chain of three edges made into edge-less polygons: each point of the chain gets the polygons
// of its edges through the edges, so every one has the plane's normal; a vertex on no edge gets none.
TEST_F(VertexNormals, EdgeChainPolygonsAddThroughTheBodysEdges) {
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  ctx.buildMode = 2;
  const double pts[5][3] = {{0, 0, 2}, {3, 0, 2}, {3, 2, 2}, {0, 2, 2}, {9, 9, 9}};
  for (const auto& p : pts) ASSERT_GE(AddPrimVert(&ctx, p[0], p[1], p[2]), 0);
  for (int32_t i = 0; i < 3; i++) ASSERT_GE(AddPrimEdge(1, i, i + 1, -1, -1, 0, &ctx), 0);
  ASSERT_EQ(MakeEdgeChainPgons(0, 2, &ctx), 0);
  ModelPgon* pg;
  for (int32_t p = ctx.pgon.first; p <= ctx.pgon.last; p++) {
    ASSERT_LT(GetPgon(&pg, p)->pedgLast, GetPgon(&pg, p)->pedgFirst) << "no polygon edges";
    ASSERT_EQ(GetPgon(&pg, p)->status & kPgonSmooth, kPgonSmooth) << "made smooth";
  }
  ctx.status = CalcBodyStatus(&ctx);  // as the script host sets it before storing
  const int32_t body = StoreBody(&ctx, nullptr);
  ASSERT_GT(body, 0);
  ModelBody* bp;
  ASSERT_NE(GetBody(&bp, body)->status & kBodySmooth, 0) << "the chain's edges are smooth";
  double nx = 0, ny = 0, nz = 0;
  GetPgonNormal(bp->vectFirst, GetPgon(&pg, bp->pgonFirst)->ivect, &nx, &ny, &nz);
  ASSERT_NEAR(nz, 1.0, 1e-12) << "a chain turning left in the plane z = 2";
  ASSERT_EQ(InitRBody(true), 0);
  int32_t first = 0, last = 0;
  ASSERT_EQ(CalcVertexNormals(body, false, false, nullptr, &first, &last), 0);
  ASSERT_EQ(last - first + 1, 5);
  for (int32_t i = 0; i < 4; i++) {
    const ModelVect n = RVect(first + i);
    EXPECT_NEAR(n.x, 0.0, 1e-12) << i;
    EXPECT_NEAR(n.y, 0.0, 1e-12) << i;
    EXPECT_NEAR(n.z, 1.0, 1e-12) << i;
  }
  const ModelVect lone = RVect(last);
  EXPECT_EQ(lone.x, 0.0);
  EXPECT_EQ(lone.y, 0.0);
  EXPECT_EQ(lone.z, 0.0);
}

void MirrorX(double* x, double*, double*) { *x = -*x; }

// Several bodies one after another with keep, the transform applied before the unit length, and a
// fresh start without keep.
TEST_F(VertexNormals, KeepAppendsAndTheTransformApplies) {
  const int32_t a = Cube(0, 0x0003, kAllSmooth);
  const int32_t b = Cube(5, 0x0003, kAllSmooth);
  ASSERT_EQ(InitRBody(true), 0);
  int32_t f1 = 0, l1 = 0, f2 = 0, l2 = 0;
  ASSERT_EQ(CalcVertexNormals(a, false, false, nullptr, &f1, &l1), 0);
  ASSERT_EQ(CalcVertexNormals(b, false, true, MirrorX, &f2, &l2), 0);
  EXPECT_EQ(f1, 1);
  EXPECT_EQ(f2, l1 + 1);
  EXPECT_EQ(l2, 16);
  for (int32_t i = 0; i < 8; i++) {
    EXPECT_NEAR(RVect(f2 + i).x, -RVect(f1 + i).x, 1e-12) << i;
    EXPECT_NEAR(RVect(f2 + i).z, RVect(f1 + i).z, 1e-12) << i;
  }
  ASSERT_EQ(CalcVertexNormals(b, false, false, nullptr, &f2, &l2), 0);
  EXPECT_EQ(f2, 1);
  EXPECT_EQ(GetRVectNum(), 8);
}

// Damaged references inside a body are passed over: an edge number beyond the body's edges and an
// edge whose vertices lie outside the body add nothing, the rest still counts.
TEST_F(VertexNormals, ReferencesOutsideTheBodyArePassedOver) {
  const int32_t body = Cube(0, 0x0003, {false, true, false, false, false, false});  // the top face
  ModelBody* bp;
  const ModelBody b = *GetBody(&bp, body);
  ModelPgon* pg;
  const ModelPgon top = *GetPgon(&pg, b.pgonFirst + 1);
  int32_t* pe;
  *GetPedg(&pe, b.pedgFirst + top.pedgFirst) = 99;  // no such edge in the body
  const int32_t second = *GetPedg(&pe, b.pedgFirst + top.pedgFirst + 1);
  ModelEdge* ep;
  GetEdge(&ep, b.edgeFirst + std::abs(second) - 1)->v1 = 1000;  // vertices beyond the body's
  GetEdge(&ep, b.edgeFirst + std::abs(second) - 1)->v2 = -3;
  ASSERT_EQ(InitRBody(true), 0);
  int32_t first = 0, last = 0;
  ASSERT_EQ(CalcVertexNormals(body, false, false, nullptr, &first, &last), 0);
  EXPECT_EQ(GetRVectNum(), 8);
  int nonZero = 0;
  for (int32_t i = first; i <= last; i++) {
    const ModelVect n = RVect(i);
    if (n.z != 0) {
      nonZero++;
      EXPECT_DOUBLE_EQ(n.z, 1.0);
    }
  }
  EXPECT_EQ(nonZero, 3) << "the corner between the two damaged edges is reached by no other";
}

}  // namespace

}  // namespace vertex_normals_test
