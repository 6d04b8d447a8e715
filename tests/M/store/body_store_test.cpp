// Body building in the primary arrays: vectors, build mode, storing bodies with shared ranges, the
// model box, the item ceiling and the attribute sets.
#include "M/store/body_build.h"

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"

namespace body_store_test {

namespace {

using namespace m3d;

// Each test has an empty store of its own, so body numbers start at 1.
class BodyBuild : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0); }
  // The ceiling is put back because one test lowers it to 100, which must not reach the next test.
  void TearDown() override {
    SetModelItemCeiling(kMaxModelItems);
    ReleaseModelStore();
  }
};

// An axis-aligned box at (x, 0, 0) of size 1: 8 vertices, 6 vectors, 12 edges, 6 quadrangles.
int32_t BuildBox(BodyCtx* ctx, double x, int16_t type = 5) {
  // The type is set after the initialisation so that it holds. cutCount passes through InitBodyCtx
  // unchanged, which lets a caller set it beforehand.
  InitBodyCtx(ctx);
  ctx->type = type;
  // The order is vertices, vectors, edges, polygon edges, polygons; 6 faces of 4 edges need 24. On
  // refusal nothing of the box is added.
  if (ReserveModelSpace(8, 6, 12, 24, 6) != 0) return -1111;
  for (int i = 0; i < 8; i++) AddPrimVert(ctx, x + (i & 1), (i >> 1) & 1, (i >> 2) & 1);
  const int32_t ev[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                             {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (auto& e : ev) AddPrimEdge(1, e[0], e[1], -1, -1, 0, ctx);
  const double n[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (auto& v : n) AddPrimVect(ctx, v[0], v[1], v[2]);
  // The entries are signed numbers from 1 into ev: {1, 10, -3, -9} walks vertices 0, 1, 5, 4,
  // which fits the outward normal (0, -1, 0).
  const int32_t faces[6][4] = {{5, 2, -6, -1}, {3, 8, -4, -7}, {1, 10, -3, -9},
                           {11, 4, -12, -2}, {9, 7, -11, -5}, {6, 12, -8, -10}};
  for (int f = 0; f < 6; f++) AddPrimPgon(1, 0, 0, f + 1, 4, faces[f], 0, ctx);
  return StoreBody(ctx, nullptr);
}

ModelBody Body(int32_t i) {
  ModelBody* b;
  return *GetBody(&b, i);
}
ModelBext Bext(int32_t i) {
  ModelBext* x;
  return *GetBext(&x, i);
}

TEST_F(BodyBuild, AnIdenticalFollowingBodySharesTheTopology) {
  BodyCtx a{}, b{};
  ASSERT_EQ(BuildBox(&a, 0), 1);
  ASSERT_EQ(BuildBox(&b, 5), 2);
  // Both bodies carry 0x2000, and only the lender has 0x1000 as well. The second box is the first
  // one moved in x, so edges and faces match while the vertices differ.
  EXPECT_EQ(Body(1).status & 0x3000, 0x3000);
  EXPECT_EQ(Body(2).status & 0x3000, 0x2000);
  EXPECT_EQ(GetPgonNum(), 6);
  EXPECT_EQ(GetPedgNum(), 24);
  EXPECT_EQ(GetEdgeNum(), 12);
  EXPECT_EQ(GetVertNum(), 16) << "vertices stay each body's own";
  EXPECT_EQ(Body(2).pgonFirst, Body(1).pgonFirst);
  EXPECT_EQ(Body(2).edgeFirst, Body(1).edgeFirst);
  EXPECT_NE(Body(2).vertFirst, Body(1).vertFirst);
  // Shared polygons are stored once, so gpgon keeps the bodies apart: 0, 6 and 12 for three boxes
  // of 6 faces.
  EXPECT_EQ(Bext(2).gpgon, Bext(1).gpgon + 6);
  BodyCtx c{};
  ASSERT_EQ(BuildBox(&c, 9), 3);
  EXPECT_EQ(Body(3).status & 0x3000, 0x2000);
  EXPECT_EQ(Body(1).status & 0x3000, 0x3000) << "the lender is marked once";
  EXPECT_EQ(Bext(3).gpgon, 12);
}

TEST_F(BodyBuild, NoSharingAcrossTypesOrWithCuts) {
  BodyCtx a{}, b{};
  ASSERT_EQ(BuildBox(&a, 0, 5), 1);
  ASSERT_EQ(BuildBox(&b, 5, 6), 2);
  EXPECT_EQ(Body(2).status & 0x2000, 0);
  EXPECT_EQ(GetPgonNum(), 12);
  // The same box of type 6 again, with a cutting record waiting for it: never shared.
  BodyCtx d{};
  // Set before BuildBox initialises the context. Body 2 has the same type and shape, so the cut is
  // all that stands against sharing.
  d.cutCount = 1;
  const int32_t before = GetPgonNum();
  ASSERT_EQ(BuildBox(&d, 9, 6), 3);
  EXPECT_EQ(d.cutCount, 1) << "the cut list outlives the initialisation";
  EXPECT_EQ(Body(3).status & 0x2000, 0);
  EXPECT_EQ(GetPgonNum(), before + 6);
}

TEST_F(BodyBuild, Vectors) {
  const int32_t before = GetVectNum();
  EXPECT_EQ(AddModelVect(0, 0, 0.001), -1111);
  EXPECT_EQ(GetVectNum(), before + 1) << "the refused vector stays appended";
  ModelVect* v;
  // A vector of the wrong length is scaled, here from 2 to 1.
  int32_t i = AddModelVect(0, 0, 2);
  ASSERT_GT(i, 0);
  EXPECT_EQ(GetVect(&v, i)->z, 1.0);
  // An excess of 4e-6 is not corrected, so a stored vector may be slightly off unit length.
  i = AddModelVect(0, 0, 1.000004);
  EXPECT_EQ(GetVect(&v, i)->z, 1.000004) << "within the tolerance the vector is stored as given";
}

TEST_F(BodyBuild, BuildModeZeroMakesEdgesOnly) {
  SetBuildMode(0);
  const int32_t pgonCap = PrimArr(kArrPgon)->capacity;
  ASSERT_EQ(ReserveModelSpace(8, 6, 12, 24, 50000), 0);
  EXPECT_EQ(PrimArr(kArrPgon)->capacity, pgonCap) << "no polygons reserved";
  // Polygons 3 and 4 are replaced by -1, since this mode makes no polygons that an edge could
  // name.
  int32_t e = AddModelEdgeRaw(1, 0, 1, 3, 4, 0);
  ModelEdge* edge;
  EXPECT_EQ(GetEdge(&edge, e)->pgon1, -1);
  EXPECT_EQ(edge->pgon2, -1);
  EXPECT_EQ(AddModelEdgeRaw(1, -1, 1, 0, 0, 0), -1111);
  SetBuildMode(2);
  // The offset 10 applies to the vertices and 20 to the polygons, so 3 becomes 23. -1 means no
  // polygon and is not shifted.
  e = AddModelEdge(1, 10, 0, 1, 20, 3, -1, 0);
  EXPECT_EQ(GetEdge(&edge, e)->v1, 10);
  EXPECT_EQ(edge->pgon1, 23);
  EXPECT_EQ(edge->pgon2, -1);
}

TEST_F(BodyBuild, ModelBox) {
  BodyCtx a{};
  ASSERT_EQ(BuildBox(&a, 3), 1);
  double b[6];
  GetModelBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], 4) << "the first body sets the model box";
  BodyCtx s{};
  ASSERT_EQ(BuildBox(&s, -50, kTypeShadow), 2);
  GetModelBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  EXPECT_EQ(b[0], 3) << "a shadow body never widens the model box";
  BodyCtx c{};
  // This box spans -2 to -1 in x, so the minimum moves while the maximum of 4 stays from the first
  // box.
  ASSERT_EQ(BuildBox(&c, -2), 3);
  GetModelBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  EXPECT_EQ(b[0], -2);
  EXPECT_EQ(b[1], 4);
}

TEST_F(BodyBuild, AutomaticAxesFindTheBoxCorners) {
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  for (int i = 0; i < 8; i++) AddPrimVert(&ctx, i & 1, (i >> 1) & 1, (i >> 2) & 1);
  double box[6];
  // This has to run before AddCoorVerts, which uses the box and the references found here. They
  // are vertex numbers from 1, so (0, 0, 1), made for i = 4, is 5.
  CalcBodyBox(&ctx, box, true);
  EXPECT_EQ(ctx.coorRef[0], 1) << "min corner";
  EXPECT_EQ(ctx.coorRef[1], 2) << "x end";
  EXPECT_EQ(ctx.coorRef[2], 3) << "y end";
  EXPECT_EQ(ctx.coorRef[3], 5) << "z end";
  const int32_t verts = GetVertNum();
  ASSERT_EQ(AddCoorVerts(&ctx, box), 0);
  EXPECT_EQ(GetVertNum(), verts) << "no vertex added";
  EXPECT_EQ(ctx.wrap, 99);
}

TEST_F(BodyBuild, AxisVerticesAreAddedWhereNoCornerServes) {
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  // A tilted triangle: no vertex is the x-end at the minimum y and z.
  AddPrimVert(&ctx, 0, 0, 0);
  AddPrimVert(&ctx, 1, 1, 0);
  AddPrimVert(&ctx, 0, 1, 1);
  double box[6];
  CalcBodyBox(&ctx, box, true);
  // 0 means that no vertex of the body lies at that corner; AddCoorVerts then appends one and
  // refers to it by a negative number.
  ASSERT_EQ(ctx.coorRef[1], 0);
  ASSERT_EQ(AddCoorVerts(&ctx, box), 0);
  ASSERT_LT(ctx.coorRef[1], 0);
  ModelVert* v;
  // Undoes the negative numbering: -4 would lead to first + 3, the body's fourth vertex.
  GetVert(&v, ctx.vert.first - ctx.coorRef[1] - 1);
  EXPECT_EQ(v->x, 1);
  EXPECT_EQ(v->y, 0);
  EXPECT_EQ(v->z, 0);
}

TEST_F(BodyBuild, ReservingPastTheCeilingFailsAndKeepsTheModel) {
  BodyCtx a{};
  ASSERT_EQ(BuildBox(&a, 0), 1);
  // Compared as a difference, so refusals counted before this test do not matter.
  const int32_t refused = GetCeilingRefusals();
  SetModelItemCeiling(100);
  EXPECT_EQ(ReserveModelSpace(200, 0, 0, 0, 0), -1111);
  EXPECT_EQ(ReserveModelSpace(200, 0, 0, 0, 0), -1111);
  EXPECT_EQ(GetCeilingRefusals(), refused + 2) << "each refusal is counted for the run that met it";
  EXPECT_EQ(GetBodyNum(), 1) << "what was stored stays";
  EXPECT_EQ(ReserveModelSpace(8, 6, 12, 24, 6), 0);
  EXPECT_EQ(GetCeilingRefusals(), refused + 2);
}

TEST_F(BodyBuild, FailedBodyIsRefused) {
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  AddPrimVert(&ctx, 0, 0, 0);
  // A vector without length has no direction. The refusal marks the body as failed, and StoreBody
  // then turns it down.
  EXPECT_EQ(AddPrimVect(&ctx, 0, 0, 0), -1111);
  EXPECT_NE(ctx.status & kCtxFailed, 0);
  EXPECT_EQ(StoreBody(&ctx, nullptr), -1111);
  EXPECT_EQ(GetBodyNum(), 0);
  DropPrimBody(&ctx);
  EXPECT_EQ(GetVertNum(), 0);
  EXPECT_EQ(GetVectNum(), 0) << "the refused vector was in the body's range and goes with it";
}

TEST_F(BodyBuild, AttributeSets) {
  SetBodyAttrs(1, 2, 3, 4, 50, 60, 70);
  BodyCtx a{}, b{};
  ASSERT_EQ(BuildBox(&a, 0), 1);
  ASSERT_EQ(BuildBox(&b, 2), 2);
  int16_t word, type, story, source;
  int32_t va, vb, key;
  bool changed = false;
  // The results come in another order than SetBodyAttrs takes its arguments: source is first there
  // and fourth here.
  ASSERT_EQ(ReadBodyAttrs(1, &word, &type, &story, &source, &va, &vb, &key, &changed), 0);
  EXPECT_TRUE(changed);
  EXPECT_EQ(source, 1);
  EXPECT_EQ(word, 2);
  EXPECT_EQ(story, 3);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(va, 50);
  EXPECT_EQ(vb, 60);
  EXPECT_EQ(key, 70);
  ASSERT_EQ(ReadBodyAttrs(2, &word, &type, &story, &source, &va, &vb, &key, &changed), 0);
  EXPECT_FALSE(changed) << "the same values as the previous call";
  EXPECT_EQ(ReadBodyAttrs(3, &word, &type, &story, &source, &va, &vb, &key, &changed), -1111);
  ClearModel(false);
  EXPECT_EQ(ReadBodyAttrs(1, &word, &type, &story, &source, &va, &vb, &key, &changed), -1111)
      << "without slot 17 the sets are not readable";
}

TEST_F(BodyBuild, MergeBodyOffsetsNumbersPolygonsOverTheModel) {
  BodyCtx a{}, b{}, c{};
  ASSERT_EQ(BuildBox(&a, 0), 1);
  ASSERT_EQ(BuildBox(&b, 2), 2);
  ASSERT_EQ(BuildBox(&c, 4, 9), 3);
  // The bodies end up with polygon numbers 1 to 6, 7 to 12 and 13 to 18. Body 3 owns polygons
  // whose ids start at 7, so offset 6 is enough; body 2 borrows ids 1 to 6 and needs 6 of its own.
  MergeBodyOffsets();
  EXPECT_EQ(Bext(1).gpgon, 0);
  EXPECT_EQ(Bext(2).gpgon, 6) << "the sharing body counts its polygons";
  EXPECT_EQ(Bext(3).gpgon, 6) << "a body right after the previous one adds nothing";
  ModelPgon* p;
  EXPECT_EQ(GetPgon(&p, 7)->gpgonId, 7);
  // gpgon + id is unique over the model: body 3's first polygon is number 13.
  EXPECT_EQ(Bext(3).gpgon + GetPgon(&p, Body(3).pgonFirst)->gpgonId, 13);
  EXPECT_EQ(Bext(2).gpgon + GetPgon(&p, Body(2).pgonFirst)->gpgonId, 7);
}

TEST_F(BodyBuild, SmoothEdges) {
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  // Two coplanar triangles on a square, sharing the diagonal in opposite directions.
  AddPrimVert(&ctx, 0, 0, 0);
  AddPrimVert(&ctx, 1, 0, 0);
  AddPrimVert(&ctx, 1, 1, 0);
  AddPrimVert(&ctx, 0, 1, 0);
  AddPrimEdge(1, 0, 1, 0, -1, 0, &ctx);
  AddPrimEdge(1, 1, 2, 0, -1, 0, &ctx);
  AddPrimEdge(1, 2, 0, 0, 1, 0, &ctx);
  AddPrimEdge(1, 2, 3, 1, -1, 0, &ctx);
  AddPrimEdge(1, 3, 0, 1, -1, 0, &ctx);
  AddPrimVect(&ctx, 0, 0, 1);
  const int32_t t1[] = {1, 2, 3}, t2[] = {-3, 4, 5};
  AddPrimPgon(1, 0, 0, 1, 3, t1, 0, &ctx);
  AddPrimPgon(1, 0, 0, 1, 3, t2, 0, &ctx);
  // Runs after both polygons exist. Only the diagonal has a polygon on each side, and both use the
  // same vector; the first edge has one polygon and stays unmarked.
  MarkSmoothEdges(&ctx);
  ModelEdge* e;
  EXPECT_EQ(GetEdge(&e, ctx.edge.first + 2)->status & 1, 1);
  EXPECT_EQ(GetEdge(&e, ctx.edge.first)->status & 1, 0);
}

}  // namespace

}  // namespace body_store_test
