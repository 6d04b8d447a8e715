// Body building operations: shared normals, triangles reusing edges, edge-polygon links, polygon
// orientation, contour reversal, and cutting the arrays back and appending stored bodies.
#include "M/store/body_ops.h"
#include "M/store/model_access.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"

namespace body_ops_test {

namespace {

using namespace m3d;

// Each test starts with an empty store and a fresh context in build mode 2, the mode in which
// triangles get polygons and normals as well as edges.
class BodyOps : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. The mode is set after InitBodyCtx, so
  // the initialisation cannot overwrite it.
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    InitBodyCtx(&ctx_);
    ctx_.buildMode = 2;
  }
  void TearDown() override { ReleaseModelStore(); }
  BodyCtx ctx_{};
};

// rel counts from 0 at the body's first edge, while the array is indexed over the whole store. The
// result is a copy, so later additions do not change what a test has read.
ModelEdge EdgeOf(const BodyCtx& ctx, int32_t rel) {
  ModelEdge* e;
  return *GetEdge(&e, ctx.edge.first + rel);
}
ModelPgon PgonOf(const BodyCtx& ctx, int32_t rel) {
  ModelPgon* p;
  return *GetPgon(&p, ctx.pgon.first + rel);
}
// pedgFirst and pedgLast are inclusive and relative to the body's first polygon edge. The values
// are signed edge numbers from 1: 3 is EdgeOf(ctx, 2) walked forwards, -3 the same edge walked
// backwards.
std::vector<int32_t> PedgsOf(const BodyCtx& ctx, int32_t rel) {
  const ModelPgon p = PgonOf(ctx, rel);
  std::vector<int32_t> v;
  for (int32_t j = p.pedgFirst; j <= p.pedgLast; j++) {
    int32_t* x;
    v.push_back(*GetPedg(&x, ctx.pedg.first + j));
  }
  return v;
}

TEST_F(BodyOps, FindVect3DFindsTheFirstEqualOrOppositeVector) {
  // Many vectors, so the hash table answers; each query is checked against a plain scan.
  for (int i = 0; i < 200; i++) AddPrimVect(&ctx_, std::cos(i * 0.1), std::sin(i * 0.1), 0);
  // The loop took the numbers 1 to 200, so these three become 201, 202 and 203.
  AddPrimVect(&ctx_, 0, 0, 1);
  AddPrimVect(&ctx_, 0, 0, -1);
  AddPrimVect(&ctx_, 1, 0, 0);  // equal to the first
  struct Case {
    double x, y, z;
    // Numbers count from 1; a negative one means that the opposite vector was found, and 0 that
    // there was no match.
    int32_t want;
  };
  // The vector at angle 1.0 was added for i = 10, hence number 11. An opposite match ends the
  // search just as an equal one does.
  const Case cases[] = {
      {1, 0, 0, 1},                    // the first of two equal vectors
      {-1, 0, 0, -1},                  // opposite to vector 1
      {0, 0, 1, 201},                  //
      {0, 0, -1, -201},                // opposite of 201 comes before the equal 202
      {1 + 5e-7, 0, 0, 1},             // within the tolerance
      {1 + 2e-6, 0, 0, 0},             // outside it
      {std::cos(1.0), std::sin(1.0), 0, 11},
      {0.6, 0.8, 0.0001, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindVect3D(ctx_.vect.first, ctx_.vect.first, ctx_.vect.last, c.x, c.y, c.z, false), c.want)
        << c.x << " " << c.y << " " << c.z;
  }
  // The result counts from the first argument, not from where the scan starts: skipping vector 1
  // still gives 203, not 202.
  EXPECT_EQ(FindVect3D(ctx_.vect.first, ctx_.vect.first + 1, ctx_.vect.last, 1, 0, 0, false), 203)
      << "a scan that starts later finds the later copy";
  EXPECT_EQ(FindVect3D(5, 6, 5, 1, 0, 0, false), 0) << "an empty range";
}

// Vertices 0 to 3 are the corners of a unit square. The first triangle makes edges 0-1, 1-2 and
// 2-0 as numbers 1 to 3; the second needs 0-2, which is number 3 backwards, and adds 2-3 and 3-0
// as 4 and 5.
TEST_F(BodyOps, TrianglesShareSidesAndNormals) {
  for (auto p : {std::array<double, 3>{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) {
    AddPrimVert(&ctx_, p[0], p[1], p[2]);
  }
  // Each call overwrites both with what it added itself; they are not running totals, as the drop
  // from 3 edges to 2 shows.
  int32_t edges = 0, vects = 0;
  ASSERT_EQ(AddTriangle3V(3, 0, 1, 2, &edges, &vects, &ctx_), 0);
  EXPECT_EQ(edges, 3);
  EXPECT_EQ(vects, 1);
  ASSERT_EQ(AddTriangle3V(3, 0, 2, 3, &edges, &vects, &ctx_), 0);
  EXPECT_EQ(edges, 2) << "the diagonal 2-0 is the first triangle's third side";
  EXPECT_EQ(vects, 0) << "the same normal";
  EXPECT_EQ(PedgsOf(ctx_, 1), (std::vector<int32_t>{-3, 4, 5})) << "the shared side walked backwards";
  // Polygon numbers on edges count from 0, and -1 stands for no polygon. ivect counts from 1, so
  // that its sign can carry the direction.
  EXPECT_EQ(EdgeOf(ctx_, 2).pgon1, 0);
  EXPECT_EQ(EdgeOf(ctx_, 2).pgon2, 1);
  EXPECT_EQ(EdgeOf(ctx_, 0).pgon2, -1);
  EXPECT_EQ(PgonOf(ctx_, 0).ivect, 1);
  ModelVect* n;
  EXPECT_EQ(GetVect(&n, ctx_.vect.first)->z, 1.0);
  // Turned the other way: the sides 2-1 and 1-0 still have a free side and are reused backwards;
  // the diagonal has both sides taken, so 0-2 becomes a new edge.
  ASSERT_EQ(AddTriangle3V(3, 2, 1, 0, &edges, &vects, &ctx_), 0);
  EXPECT_EQ(vects, 0) << "the opposite normal is shared negated";
  EXPECT_EQ(PgonOf(ctx_, 2).ivect, -1);
  EXPECT_EQ(edges, 1);
  // Side 2-1 is edge 2 backwards and 1-0 is edge 1 backwards. Edge 3 already has polygons 0 and 1,
  // so 0-2 is appended as number 6.
  EXPECT_EQ(PedgsOf(ctx_, 2), (std::vector<int32_t>{-2, -1, 6}));
  // The refused calls come last because they leave the body marked as failed.
  EXPECT_EQ(AddTriangle3V(3, 0, 0, 1, &edges, &vects, &ctx_), -1111) << "a degenerate triangle";
  EXPECT_EQ(AddTriangle3V(3, 0, 9, 1, &edges, &vects, &ctx_), -1111) << "a vertex not of the body";
  EXPECT_NE(ctx_.status & kCtxFailed, 0);
}

TEST_F(BodyOps, WireBodiesGetEdgesOnly) {
  // The points (0,0), (1,1) and (2,4) are not on one line, so the triangle is sound and only the
  // build mode keeps polygon and normal away.
  ctx_.buildMode = 0;
  for (int i = 0; i < 3; i++) AddPrimVert(&ctx_, i, i * i, 0);
  int32_t edges = 0, vects = 0;
  ASSERT_EQ(AddTriangle3V(1, 0, 1, 2, &edges, &vects, &ctx_), 0);
  EXPECT_EQ(edges, 3);
  EXPECT_EQ(RangeCount(ctx_.pgon), 0);
  EXPECT_EQ(RangeCount(ctx_.vect), 0);
}

// A box whose six faces are linked by LinkEdgePgons, with face 3 walking its edges the wrong way.
class OrientBox : public BodyOps {
 protected:
  // The tables depend on each other: edges name vertices by position, faces name edges by number
  // from 1, and face f takes vector f + 1. A change of order in one has to be followed in the
  // others.
  void Build(bool flipOne) {
    // The bits of i are the coordinates, bit 0 for x, bit 1 for y and bit 2 for z, so vertex 5 is
    // (1, 0, 1).
    for (int i = 0; i < 8; i++) AddPrimVert(&ctx_, i & 1, (i >> 1) & 1, (i >> 2) & 1);
    const int32_t ev[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                               {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    // -2 leaves both sides open for LinkEdgePgons to fill in.
    for (auto& e : ev) AddPrimEdge(1, e[0], e[1], -2, -2, 0, &ctx_);
    const double n[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (auto& v : n) AddPrimVect(&ctx_, v[0], v[1], v[2]);
    // Outlines run counter-clockwise seen from outside. {5, 2, -6, -1} passes vertices 0, 2, 3, 1
    // and returns to 0, which fits the normal (0, 0, -1).
    int32_t faces[6][4] = {{5, 2, -6, -1}, {3, 8, -4, -7}, {1, 10, -3, -9},
                           {11, 4, -12, -2}, {9, 7, -11, -5}, {6, 12, -8, -10}};
    // Face 3 becomes {2, 12, -4, -11}. Its vector number is negated below as well, so outline and
    // normal still agree with each other and clash only with the neighbours.
    if (flipOne) ReverseContours(4, faces[3]);
    for (int f = 0; f < 6; f++) AddPrimPgon(1, 0, 0, flipOne && f == 3 ? -(f + 1) : f + 1, 4, faces[f], 0, &ctx_);
  }
};

TEST_F(OrientBox, LinkingFindsBothPolygonsOfEveryEdge) {
  Build(false);
  EXPECT_TRUE(LinkEdgePgons(&ctx_));
  // Face 0 takes the first side although it walks this edge backwards, so the side does not tell
  // the walking direction.
  EXPECT_EQ(EdgeOf(ctx_, 0).pgon1, 0);
  EXPECT_EQ(EdgeOf(ctx_, 0).pgon2, 2);
  // The polygon comes before the edge in the arguments, both counted from 0.
  EXPECT_EQ(FindOtherEdgePgon(&ctx_, 0, 0), 2);
  EXPECT_EQ(FindOtherEdgePgon(&ctx_, 2, 0), 0);
  EXPECT_EQ(CalcBodyStatus(&ctx_) & 0x0001, 0x0001) << "closed";
}

TEST_F(OrientBox, TheFaceWalkingASharedEdgeTheSameWayIsTurned) {
  Build(true);
  ASSERT_TRUE(LinkEdgePgons(&ctx_));
  // Read after linking and before orienting, so the comparison shows only what OrientBodyPgons
  // changed.
  const std::vector<int32_t> before = PedgsOf(ctx_, 3);
  ASSERT_EQ(OrientBodyPgons(&ctx_), 0);
  std::vector<int32_t> turned = before;
  ReverseContours(4, turned.data());
  EXPECT_EQ(PedgsOf(ctx_, 3), turned);
  EXPECT_EQ(PgonOf(ctx_, 3).ivect, 4) << "its normal turns with it";
  // Turning the other five faces instead would also give a consistent box; this makes sure that
  // they kept their normals.
  for (int f = 0; f < 6; f++) {
    if (f != 3) {
      EXPECT_GT(PgonOf(ctx_, f).ivect, 0) << f;
    }
  }
  // Every edge is now walked once each way.
  std::vector<int> uses(12, 0);
  // A forward use counts 1 and a backward use 10. One use each way gives 11, while two forward
  // give 2 and two backward 20.
  for (int f = 0; f < 6; f++) {
    for (int32_t v : PedgsOf(ctx_, f)) uses[static_cast<size_t>(std::abs(v) - 1)] += v > 0 ? 1 : 10;
  }
  for (int e = 0; e < 12; e++) EXPECT_EQ(uses[static_cast<size_t>(e)], 11) << e;
}

TEST_F(OrientBox, ABodyTakenAsClosedIsLeftAlone) {
  Build(true);
  ASSERT_TRUE(LinkEdgePgons(&ctx_));
  const std::vector<int32_t> before = PedgsOf(ctx_, 3);
  // The flag is set by hand although face 3 is still reversed. OrientBodyPgons goes by the flag,
  // so setting it too early means that nothing is turned.
  ctx_.status |= 0x0001;
  ASSERT_EQ(OrientBodyPgons(&ctx_), 0);
  EXPECT_EQ(PedgsOf(ctx_, 3), before);
}

TEST_F(BodyOps, ReversingContours) {
  // The 0 separates two contours. Each is reversed in order and sign within its own places: {3,
  // -5, 7} becomes {-7, 5, -3} and the separator stays fourth.
  int32_t v[] = {3, -5, 7, 0, 2, 4};
  ReverseContours(6, v);
  EXPECT_EQ(std::vector<int32_t>(v, v + 6), (std::vector<int32_t>{-7, 5, -3, 0, -4, -2}));
  // The store is empty, so these values take entries 1 to 6, the inclusive range reversed next.
  for (int32_t x : {3, -5, 7, 0, 2, 4}) AddModelPedg(false, x);
  ReversePedgContours(1, 6);
  std::vector<int32_t> got;
  for (int32_t i = 1; i <= 6; i++) {
    int32_t* p;
    got.push_back(*GetPedg(&p, i));
  }
  EXPECT_EQ(got, (std::vector<int32_t>{-7, 5, -3, 0, -4, -2}));
}

// The square (0,0,0) (1,0,0) (1,1,0) (0,1,0) of four builder edges (both sides -2), run counter-
// clockwise from above; lift raises its third corner out of the plane.
void AddSquare(BodyCtx* ctx, double lift) {
  // A lift other than 0 takes the four corners out of one plane. The edges are the same either
  // way, numbers 1 to 4 in walking order, the last one closing the loop from vertex 3 to 0.
  const double p[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, lift}, {0, 1, 0}};
  for (auto& v : p) AddPrimVert(ctx, v[0], v[1], v[2]);
  for (int i = 0; i < 4; i++) AddPrimEdge(1, i, (i + 1) % 4, -2, -2, 0, ctx);
}

TEST_F(BodyOps, APlanarPolygonIsOneAndSharesItsNormal) {
  struct Case {
    double vz;           // a vector the body holds already
    int32_t hint;        // AddGeneralPgon's vector hint
    bool share;
    int32_t wantIvect;   // the polygon's normal
    int32_t wantVects;   // the body's vectors afterwards
  };
  const Case cases[] = {
      {1, 0, true, 1, 1},    // an equal vector is reused
      {-1, 0, true, -1, 1},  // an opposite one, negated
      {1, 0, false, 2, 2},   // without sharing the normal is appended
      {-1, -1, true, -1, 1}, // a hint that agrees with the plane is kept
      {-1, 1, false, 2, 2},  // one that points away is dropped
  };
  for (const Case& c : cases) {
    // The fixture has opened a store already, so it is released first. A new one for each case
    // restarts the vector and polygon numbers that the expected values name.
    ReleaseModelStore();
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    InitBodyCtx(&ctx_);
    ctx_.buildMode = 2;
    AddPrimVect(&ctx_, 0, 0, c.vz);
    // The square's own normal is (0, 0, 1). Where the body holds (0, 0, -1), hint -1 therefore
    // agrees with the plane and hint 1 does not.
    AddSquare(&ctx_, 0);
    const int32_t values[4] = {1, 2, 3, 4};
    // The result is the number of polygons made, 1 for a planar outline.
    ASSERT_EQ(AddGeneralPgon(5, 4, values, c.hint, 0, c.share, &ctx_), 1) << c.vz << " " << c.hint;
    EXPECT_EQ(RangeCount(ctx_.pgon), 1);
    EXPECT_EQ(PgonOf(ctx_, 0).ivect, c.wantIvect) << c.vz << " " << c.hint;
    EXPECT_EQ(PgonOf(ctx_, 0).iumat, 5);
    EXPECT_EQ(RangeCount(ctx_.vect), c.wantVects) << c.vz << " " << c.hint;
    for (int e = 0; e < 4; e++) {
      EXPECT_EQ(EdgeOf(ctx_, e).pgon1, 0) << "linked";
      EXPECT_EQ(EdgeOf(ctx_, e).pgon2, -2) << "the other side is still open";
    }
  }
}

TEST_F(BodyOps, AWarpedQuadrangleBecomesTwoTrianglesOverOneDiagonal) {
  AddSquare(&ctx_, 0.5);
  const int32_t values[4] = {1, 2, 3, 4};
  // The cut runs from the third corner to the first. Triangle 0-1-2 takes edges 1, 2 and the new
  // 5; triangle 0-2-3 takes 5 backwards, then 3 and 4.
  ASSERT_EQ(AddGeneralPgon(1, 4, values, 0, 0, true, &ctx_), 2);
  ASSERT_EQ(RangeCount(ctx_.pgon), 2);
  ASSERT_EQ(RangeCount(ctx_.edge), 5) << "one new diagonal";
  const ModelEdge diag = EdgeOf(ctx_, 4);
  EXPECT_EQ(diag.status, 2);
  EXPECT_EQ(diag.v1, 2);
  EXPECT_EQ(diag.v2, 0);
  EXPECT_EQ(diag.pgon1, 0) << "linked on both sides";
  EXPECT_EQ(diag.pgon2, 1);
  EXPECT_EQ(PedgsOf(ctx_, 0), (std::vector<int32_t>{1, 2, 5}));
  EXPECT_EQ(PedgsOf(ctx_, 1), (std::vector<int32_t>{-5, 3, 4}));
  for (int p = 0; p < 2; p++) EXPECT_NE(PgonOf(ctx_, p).status & 2, 0) << p;
  EXPECT_NE(ctx_.status & 0x0002, 0) << "the body is marked as holding split polygons";
  // Each outer edge is linked to the triangle that took it over, edge 0 to the first and edge 2 to
  // the second.
  EXPECT_EQ(EdgeOf(ctx_, 0).pgon1, 0);
  EXPECT_EQ(EdgeOf(ctx_, 2).pgon1, 1);
  // Each triangle's normal is square to its own plane and points up.
  for (int p = 0; p < 2; p++) {
    double x, y, z;
    GetPgonNormal(ctx_.vect.first, PgonOf(ctx_, p).ivect, &x, &y, &z);
    // For the first triangle (1, 0, 0) x (1, 1, 0.5) is (0, -0.5, 1), with z about 0.89 at unit
    // length. The second has the same z, and a normal turned down would give -0.89.
    EXPECT_GT(z, 0.5) << p;
  }
}

// Two outcomes are kept apart: 0 means that nothing was added and the body can go on, -1111 that
// it is marked as failed.
TEST_F(BodyOps, GeneralPolygonsThatAreDroppedOrRefused) {
  AddSquare(&ctx_, 0.5);
  const int32_t two[2] = {1, 2};
  EXPECT_EQ(AddGeneralPgon(1, 2, two, 0, 0, true, &ctx_), 0) << "fewer than three values";
  const int32_t holed[5] = {1, 2, 3, 4, 0};
  EXPECT_EQ(AddGeneralPgon(1, 5, holed, 0, 0, true, &ctx_), 0) << "a warped polygon with a separator is dropped";
  EXPECT_EQ(RangeCount(ctx_.pgon), 0);
  EXPECT_EQ(ctx_.status & kCtxFailed, 0);
  const int32_t outside[4] = {1, 2, 3, 9};
  EXPECT_EQ(AddGeneralPgon(1, 4, outside, 0, 0, true, &ctx_), -1111) << "an edge that is not the body's";
  EXPECT_NE(ctx_.status & kCtxFailed, 0);
  // With a count of 4 the trailing 0 is not read and the outline is a valid one, so the refusal
  // comes from the failed state alone.
  EXPECT_EQ(AddGeneralPgon(1, 4, holed, 0, 0, true, &ctx_), -1111) << "nothing more for a failed body";
}

TEST_F(BodyOps, PolygonAddersWithTheirOwnOrSharedVectors) {
  AddSquare(&ctx_, 0);
  const int32_t values[4] = {1, 2, 3, 4};
  // The result is the new polygon's number counted from 0, unlike AddGeneralPgon, which returns
  // how many it made.
  const int32_t p = AddPgonNewVect(2, 4, values, true, 0, &ctx_);
  ASSERT_EQ(p, 0);
  EXPECT_EQ(PgonOf(ctx_, 0).ivect, 1) << "a counter-clockwise outline keeps its normal";
  const int32_t reversed[4] = {-4, -3, -2, -1};
  ASSERT_EQ(AddPgonNewVect(2, 4, reversed, true, 0, &ctx_), 1);
  EXPECT_EQ(RangeCount(ctx_.vect), 2) << "always a new vector";
  EXPECT_EQ(EdgeOf(ctx_, 0).pgon2, 1) << "both sides linked";
  // The shared adder reuses the first normal for the same face, and appends nothing.
  ASSERT_EQ(AddPgonSharedVect(2, 4, values, true, 0, &ctx_), 0);
  EXPECT_EQ(PgonOf(ctx_, 2).ivect, 1);
  EXPECT_EQ(RangeCount(ctx_.vect), 2);
  // Edge 1 walked forwards, back and forwards again encloses no area, so there is no normal to
  // find.
  const int32_t line[3] = {1, -1, 1};
  EXPECT_EQ(AddPgonSharedVect(2, 3, line, true, 0, &ctx_), 0) << "no normal: nothing added";
  // AddPgonSharedVect returns 0 after adding a polygon too, so only the count shows that the last
  // call added none.
  EXPECT_EQ(RangeCount(ctx_.pgon), 3);
}

TEST_F(BodyOps, EdgeListsAndOffsetPolygons) {
  AddSquare(&ctx_, 0);
  const int32_t values[5] = {1, -2, 0, 3, 4};
  EdgeTriple list[5];
  ASSERT_EQ(ListPgonEdges(&ctx_, 5, values, list), 0);
  // from and to follow the walk: edge 2 runs from vertex 1 to 2, so -2 goes from 2 to 1. The
  // separator keeps an entry of its own, so list positions match the input.
  EXPECT_EQ(list[1].edge, -2);
  EXPECT_EQ(list[1].from, 2);
  EXPECT_EQ(list[1].to, 1);
  EXPECT_EQ(list[2].edge, 0);
  // The sign compares the asked direction with the edge itself, not with the list: the outline
  // walks edge 2 backwards, yet asking for 1 to 2 gives +2.
  EXPECT_EQ(FindEdgeInList(1, 2, list, 5), 2) << "the edge's own direction";
  EXPECT_EQ(FindEdgeInList(1, 0, list, 5), -1) << "the other direction";
  EXPECT_EQ(FindEdgeInList(0, 2, list, 5), 0);
  const int32_t bad[1] = {7};
  EXPECT_EQ(ListPgonEdges(&ctx_, 1, bad, list), -1111);
  // Offset polygons move each number away from zero.
  int32_t pedgFirst = 0, pedgLast = 0, pgonFirst = 0, pgon = 0;
  // With offset 10, 1 becomes 11 and -2 becomes -12, so the walking direction survives the shift.
  const int32_t q = AddQuadPgon(1, 10, 1, -2, 3, -4, 1, 0, &pedgFirst, &pedgLast, &pgonFirst, &pgon);
  ASSERT_GT(q, 0);
  std::vector<int32_t> got;
  for (int32_t i = pedgFirst; i <= pedgLast; i++) {
    int32_t* v;
    got.push_back(*GetPedg(&v, i));
  }
  EXPECT_EQ(got, (std::vector<int32_t>{11, -12, 13, -14}));
  // Offset 2 turns 1, -2, 3 into 3, -4, 5. The quadrangle's entries are 0 to 3, so the triangle
  // starts at 4.
  ASSERT_GT(AddTriPgon(1, 2, 1, -2, 3, 1, 0, &pedgFirst, &pedgLast, &pgonFirst, &pgon), q);
  int32_t* v;
  EXPECT_EQ(*GetPedg(&v, pedgLast), 5);
  ModelPgon* pg;
  EXPECT_EQ(GetPgon(&pg, pgon)->pedgFirst, 4) << "relative to the body's first polygon edge";
}

TEST_F(BodyOps, EdgeChainPolygons) {
  for (auto p : {std::array<double, 3>{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}) AddPrimVert(&ctx_, p[0], p[1], p[2]);
  AddPrimEdge(1, 0, 1, -1, -1, 0, &ctx_);
  AddPrimEdge(1, 1, 2, -1, -1, 0, &ctx_);
  // The arguments are the first and last edge of the chain, inclusive and counted from 0. Each
  // edge gets one polygon.
  ASSERT_EQ(MakeEdgeChainPgons(0, 1, &ctx_), 0);
  // Both edges get 0x0002; the first adds 0x0004 and the last 0x0008, so the two ends can be told
  // apart.
  EXPECT_EQ(EdgeOf(ctx_, 0).status, 0x0006);
  EXPECT_EQ(EdgeOf(ctx_, 1).status, 0x000A);
  EXPECT_EQ(RangeCount(ctx_.pgon), 2);
  EXPECT_EQ(EdgeOf(ctx_, 0).pgon1, 0);
  EXPECT_EQ(EdgeOf(ctx_, 1).pgon1, 1);
  EXPECT_EQ(EdgeOf(ctx_, 0).pgon2, 1);
  EXPECT_EQ(EdgeOf(ctx_, 1).pgon2, 0) << "the first polygon closes the chain on the last edge";
  EXPECT_EQ(RangeCount(ctx_.vect), 1) << "both corners lie in one plane: one normal";
  ModelPgon* pg;
  EXPECT_EQ(GetPgon(&pg, ctx_.pgon.first)->status & 0x0002, 0x0002) << "the chain's facets smooth";
}

// A closed chain: the first edge's plane is spanned with the last edge's start (its end is the first
// edge's own start), so every polygon of a planar loop gets the loop's normal.
TEST_F(BodyOps, AClosedEdgeChainGivesEveryPolygonTheLoopsNormal) {
  struct Case {
    const char* name;
    std::vector<std::array<double, 3>> pts;  // the loop, turning left about +z
    bool shareLastVertex;                    // the last edge ends on vertex 0, else on a copy of it
  } const cases[] = {
      {"square", {{0, 0, 2}, {3, 0, 2}, {3, 2, 2}, {0, 2, 2}}, true},
      {"triangle", {{0, 0, 2}, {4, 0, 2}, {1, 3, 2}}, true},
      {"square ending on a copy of its start", {{0, 0, 2}, {3, 0, 2}, {3, 2, 2}, {0, 2, 2}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the context is renewed, not the store. Polygons and vectors of earlier cases stay in
    // the arrays, so the checks below go through the ranges of ctx_.
    ctx_ = BodyCtx{};
    InitBodyCtx(&ctx_);
    ctx_.buildMode = 2;
    for (const auto& p : c.pts) AddPrimVert(&ctx_, p[0], p[1], p[2]);
    const int32_t n = static_cast<int32_t>(c.pts.size());
    if (!c.shareLastVertex) AddPrimVert(&ctx_, c.pts[0][0], c.pts[0][1], c.pts[0][2]);
    for (int32_t i = 0; i < n; i++) {
      // A square's last edge runs from 3 to 0, or from 3 to 4 when it ends on the copy. The chain
      // is then closed by position but not by vertex number.
      const int32_t to = i + 1 < n ? i + 1 : c.shareLastVertex ? 0 : n;
      ASSERT_GE(AddPrimEdge(1, i, to, -1, -1, 0, &ctx_), 0);
    }
    ASSERT_EQ(MakeEdgeChainPgons(0, n - 1, &ctx_), 0);
    ASSERT_EQ(RangeCount(ctx_.pgon), n);
    for (int32_t p = ctx_.pgon.first; p <= ctx_.pgon.last; p++) {
      ModelPgon* pg;
      // ivect is a signed number within the body: its size less 1 is added to the body's first
      // vector, and its sign is applied to the components before they are compared.
      const int32_t iv = GetPgon(&pg, p)->ivect;
      ModelVect* v;
      GetVect(&v, ctx_.vect.first + std::abs(iv) - 1);
      const double s = iv < 0 ? -1.0 : 1.0;
      EXPECT_NEAR(s * v->x, 0.0, 1e-12) << p;
      EXPECT_NEAR(s * v->y, 0.0, 1e-12) << p;
      EXPECT_NEAR(s * v->z, 1.0, 1e-12) << p;
    }
  }
}

// These tests store whole bodies through contexts of their own and leave the inherited ctx_ alone.
// Expected counts follow from two vertices and one edge for each body made by Bodies or TypedBody.
class Ranges : public BodyOps {
 protected:
  // n bodies of one vertex, one vector and one edge each.
  void Bodies(int n) {
    for (int i = 0; i < n; i++) {
      BodyCtx c{};
      InitBodyCtx(&c);
      c.type = static_cast<int16_t>(i);  // no sharing
      AddPrimVert(&c, i, 0, 0);
      AddPrimVert(&c, i, 1, 0);
      AddPrimVect(&c, 0, 0, 1);
      AddPrimEdge(1, 0, 1, -1, -1, 0, &c);
      // Body numbers count from 1, so this holds only if the store was empty before the call. A
      // failed assertion ends this helper, not the calling test.
      ASSERT_EQ(StoreBody(&c, nullptr), i + 1);
    }
  }
};

TEST_F(Ranges, TruncateFromBody) {
  Bodies(3);
  EXPECT_EQ(TruncateFromBody(4), 0);
  EXPECT_EQ(GetBodyNum(), 3) << "past the count nothing changes";
  // The named body and those after it go. Two bodies stay, with 2 x 2 vertices and one edge each.
  EXPECT_EQ(TruncateFromBody(3), 0);
  EXPECT_EQ(GetBodyNum(), 2);
  EXPECT_EQ(GetVertNum(), 4);
  EXPECT_EQ(GetEdgeNum(), 2);
  EXPECT_EQ(GetVocaNum(), 2);
  EXPECT_EQ(TruncateFromBody(1), 0);
  for (int32_t n : {GetBodyNum(), GetBextNum(), GetVocaNum(), GetPgonNum(), GetPedgNum(), GetEdgeNum(),
                    GetVertNum(), GetVectNum()}) {
    EXPECT_EQ(n, 0);
  }
}

TEST_F(Ranges, CountsSkipDeletedBodies) {
  Bodies(3);
  DeleteBody(3, 3, false, 1);
  EXPECT_EQ(FirstFreeBody(), 3);
  RangeSet s{};
  CountsUpTo(3, &s);
  EXPECT_EQ(s.body, 3);
  EXPECT_EQ(s.vert, 4) << "the deleted body's vertices do not count";
  // With 2 as the last argument instead of 1, number 3 is no longer offered as free and the answer
  // moves on to 4.
  DeleteBody(3, 3, false, 2);
  EXPECT_EQ(FirstFreeBody(), 4);
}

// A body of one edge with the given type and light (iumat), made by element key.
int32_t TypedBody(int16_t type, int16_t light, int32_t key, int16_t elemType) {
  // The attributes go to bodies stored afterwards, so they are set before StoreBody. The fourth
  // argument is the element type, the last one the element key.
  SetBodyAttrs(1, 0, 0, elemType, 0, 0, key);
  BodyCtx c{};
  InitBodyCtx(&c);
  c.type = type;
  c.iumat = light;
  AddPrimVert(&c, 0, 0, key);
  AddPrimVert(&c, 1, 0, key);
  AddPrimEdge(1, 0, 1, -1, -1, 0, &c);
  return StoreBody(&c, nullptr);
}

// A deleted body can stay in the arrays under its number, merely flagged, so i must still lie
// within the body count.
bool Deleted(int32_t i) {
  ModelBody* b;
  return (GetBody(&b, i)->status & kBodyDeleted) != 0;
}

TEST_F(Ranges, SunAndLampShadowsAreRemovedApart) {
  TypedBody(1, 0, 1, 1);
  TypedBody(2, 0, 2, 1);  // another type: nothing shared
  // The mark has to precede the first shadow body: removing the lamp's shadow later brings the
  // arrays back to these two bodies.
  MarkModelState();
  // iumat tells the shadows apart, 0 for the sun and 2 here for a lamp.
  ASSERT_EQ(TypedBody(kTypeShadow, 0, 3, 0), 3);  // the sun's
  ASSERT_EQ(TypedBody(kTypeShadow, 2, 4, 0), 4);  // a lamp's
  SetModelSlot(12, kSlotComplete);
  SetModelSlot(15, kSlotComplete);
  EXPECT_EQ(GetLastBody(), 2);
  RemoveSunShadows();
  EXPECT_EQ(GetModelSlot(12), 0);
  EXPECT_TRUE(Deleted(3));
  EXPECT_FALSE(Deleted(4)) << "the lamp's shadow stays";
  EXPECT_EQ(GetBodyNum(), 4) << "a living body follows the deleted one";
  EXPECT_EQ(GetModelSlot(18), kSlotComplete) << "deleted bodies stay behind";
  RemoveLampShadows();
  EXPECT_EQ(GetModelSlot(15), 0);
  EXPECT_EQ(GetBodyNum(), 2) << "the last derived bodies go with the marked state";
  EXPECT_EQ(GetVertNum(), 4);
  EXPECT_EQ(GetEdgeNum(), 2);
}

TEST_F(Ranges, ShadowsAlone) {
  // With the state marked the arrays go back to it; without a usable mark the shadows are deleted
  // one by one and cut away behind the model, so that none is left either way.
  for (bool mark : {true, false}) {
    ReleaseModelStore();
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    TypedBody(1, 0, 1, 1);
    if (mark) MarkModelState();
    MarkBodies();
    TypedBody(kTypeShadow, 0, 2, 0);
    TypedBody(kTypeShadow, 0, 3, 0);
    // RemoveSunShadows acts only while this slot is set and clears it, so each round sets it
    // again.
    SetModelSlot(12, kSlotComplete);
    RemoveSunShadows();
    EXPECT_EQ(GetBodyNum(), 1) << mark;
    EXPECT_EQ(GetVertNum(), 2) << mark;
    EXPECT_EQ(GetModelSlot(12), 0);
  }
  // Nothing happens while the slot says there are none.
  TypedBody(kTypeShadow, 0, 4, 0);
  // The last round cleared slot 12, so the new shadow body stays beside the one model body.
  RemoveSunShadows();
  EXPECT_EQ(GetBodyNum(), 2);
}

TEST_F(Ranges, ShadowLinesAndIntersectionLines) {
  TypedBody(1, 0, 1, 1);
  MarkBodies();
  TypedBody(kTypeLines, 0, 2, 0);
  TypedBody(kTypeShadowLines, 0, 3, 0);
  ModelEdge* e;
  // 0x2000 is the shadow-line mark; the low bit 0x0001 must survive when it is cleared.
  GetEdge(&e, 1)->status = 0x2001;
  SetModelSlot(14, kSlotComplete);
  SetModelSlot(16, kSlotComplete);
  SetModelSlot(12, kSlotComplete);  // so that the body mark ends the model proper
  RemoveShadowLines();
  EXPECT_EQ(GetModelSlot(14), 0);
  EXPECT_EQ(GetBodyNum(), 2) << "the shadow lines were the last body";
  EXPECT_EQ(GetEdge(&e, 1)->status, 0x0001) << "the shadow-line mark is cleared";
  RemoveIntersectionLines();
  EXPECT_TRUE(Deleted(2));
  EXPECT_EQ(GetBodyNum(), 2) << "line bodies stay as deleted bodies";
  EXPECT_EQ(GetModelSlot(16), 0);
}

TEST_F(Ranges, BodiesOfAnElementOrMarkedAreDeleted) {
  TypedBody(1, 0, 7, 1);
  TypedBody(1, 0, 7, 11);  // the element's window survives
  TypedBody(1, 0, 8, 1);
  TypedBody(1, 0, 7, 1);
  ClearDeletedCount();
  // Bodies 1, 2 and 4 have key 7, but body 2 is of element type 11 and is spared.
  EXPECT_EQ(DeleteElemBodies(7, 4, false), 2);
  EXPECT_TRUE(Deleted(1));
  EXPECT_FALSE(Deleted(2));
  EXPECT_TRUE(Deleted(4));
  EXPECT_EQ(GetDeletedCount(), 2);
  EXPECT_EQ(DeleteElemBodies(9, 4, false), 0);
  // Marked attribute sets: the last living body goes and the arrays are cut back behind body 3.
  ASSERT_EQ(SetBodyAttrFlags(3, 3, 0x08), 0);
  EXPECT_EQ(DeleteMarkedBodies(), 1);
  EXPECT_EQ(GetBodyNum(), 2);
  EXPECT_EQ(GetVocaNum(), 2);
  EXPECT_EQ(GetVertNum(), 4);
  ClearModel(false);
  EXPECT_EQ(DeleteMarkedBodies(), -1111) << "without attribute sets";
}

// The bodies of the listed element keys go in one walk (every kind of body of those elements), with
// the lights made under those keys; bodies past the kept count and other keys stay.
TEST_F(Ranges, BodiesOfListedKeysAndTheirLightsAreDeleted) {
  TypedBody(1, 0, 7, 1);
  TypedBody(1, 0, 8, 1);
  TypedBody(1, 0, 9, 4);
  TypedBody(1, 0, 7, 11);
  TypedBody(1, 0, 9, 1);  // past the kept count
  for (int32_t key : {7, 8, 9}) {
    LightRec light{};
    light.type = kLightPoint;
    light.number = key;
    ASSERT_GT(AddLGHT(&light), 0);
  }
  ClearDeletedCount();
  const int32_t keys[] = {7, 9};
  // Bodies 1, 3 and 4 go. Element type 11 is not spared here as it is by DeleteElemBodies, and
  // body 5 has key 9 but lies past the limit of 4.
  EXPECT_EQ(DeleteKeyedBodies(keys, 2, 4), 3);
  const bool want[] = {true, false, true, true, false};
  for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(Deleted(i), want[i - 1]) << i;
  EXPECT_EQ(GetDeletedCount(), 3);
  ASSERT_EQ(GetLGHTNum(), 1);
  EXPECT_EQ(GetLGHT(1)->number, 8);
  EXPECT_EQ(DeleteKeyedBodies(keys, 2, 4), 0) << "deleted bodies are not counted again";
  EXPECT_EQ(DeleteKeyedBodies(nullptr, 0, 5), 0);
  ClearModel(false);
  EXPECT_EQ(DeleteKeyedBodies(keys, 2, 5), -1111) << "without attribute sets";
}

TEST_F(Ranges, RetiringAndClearingBodies) {
  TypedBody(kTypeShadowLines, 0, 1, 0);
  TypedBody(kTypeShadow, 0, 2, 0);
  TypedBody(kTypeDropOnRead, 0, 3, 0);
  TypedBody(1, 0, 4, 0);
  // The first three bodies are retyped, but the shadow lines are not flagged as deleted like the
  // other two. The ordinary body is left as it is.
  RetireShadowBodies(1, 4);
  const struct {
    int32_t body;
    int16_t type;
    bool deleted;
  } want[] = {{1, kTypeRetired, false}, {2, kTypeRetired, true}, {3, kTypeRetired, true}, {4, 1, false}};
  for (const auto& w : want) {
    ModelBody* b;
    EXPECT_EQ(GetBody(&b, w.body)->type, w.type) << w.body;
    EXPECT_EQ(Deleted(w.body), w.deleted) << w.body;
  }
  ModelEdge* e;
  // The body has no polygon, so this link is set by hand to give ClearBodyPolygons something to
  // reset.
  GetEdge(&e, 4)->pgon1 = 0;
  ClearBodyPolygons(4, 4, 4, 4);
  ModelBody* b;
  GetBody(&b, 4);
  EXPECT_EQ(b->pgonLast, -1);
  EXPECT_EQ(b->edgeFirst, 4) << "edges stay";
  EXPECT_EQ(GetEdge(&e, 4)->pgon1, -1);
}

TEST_F(Ranges, StoredRangesHoldTheModelAndItsLines) {
  TypedBody(1, 0, 1, 1);
  TypedBody(2, 0, 2, 1);  // another type: nothing shared
  MarkBodies();
  SetModelSlot(12, kSlotComplete);
  TypedBody(kTypeShadow, 0, 3, 0);
  RangeSet plan[6];
  // Entries come in pairs, the first and last item of a run, both inclusive. The result counts
  // entries, not runs.
  EXPECT_EQ(PlanStoredRanges(plan), 2) << "shadows are never stored";
  EXPECT_EQ(plan[1].body, 2);
  EXPECT_EQ(plan[1].vert, 4);
  ASSERT_EQ(TypedBody(kTypeLines, 0, 4, 0), 4);
  ASSERT_EQ(PlanStoredRanges(plan), 4);
  EXPECT_EQ(plan[2].body, 4);
  EXPECT_EQ(plan[3].body, 4);
  EXPECT_EQ(plan[2].vert, 7);
  EXPECT_EQ(plan[3].vert, 8);
  EXPECT_EQ(plan[2].edge, 4);
  CountsRec rec{};
  // The runs hold vertices 1 to 4 and 7 to 8, which makes 6; the shadow body's 5 and 6 are left
  // out.
  CountRanges(4, plan, &rec);
  EXPECT_EQ(rec.body, 3);
  EXPECT_EQ(rec.vert, 6);
  EXPECT_EQ(rec.edge, 3);
  // The line body's ranges move down over the shadow body's and back.
  ShiftRuns(4, plan, false);
  ModelBody* b;
  EXPECT_EQ(GetBody(&b, 4)->vertFirst, 5);
  EXPECT_EQ(b->edgeFirst, 3);
  // The shift changes the stored bodies themselves, vertex 7 to 5 and edge 4 to 3, so it has to be
  // undone with the same plan.
  ShiftRuns(4, plan, true);
  EXPECT_EQ(GetBody(&b, 4)->vertFirst, 7);
}

TEST_F(Ranges, CountsRecordBytes) {
  CountsRec r{};
  r.body = 1;
  r.bext = 1;
  r.pgon = 6;
  r.pedg = 24;
  r.edge = 12;
  r.vert = 8;
  r.vect = 6;
  EXPECT_EQ(CountsRecordBytes(r), 976);
}

// Records of one stored triangle body: 3 vertices, 3 edges, one polygon, one vector.
struct Stored {
  // The ranges count from 1 within this small set of records, not within the store;
  // RemapAppendedBodies shifts them later.
  ModelBody body{0, 1, 0, 1, 0, {}, 1, 1, 1, 3, 1, 3, 1, 3, 1, 1};
  ModelBext bext{};
  ModelPgon pgon{0, 0, 0, 1, 0, 2, 0, 77};
  int32_t pedg[3] = {1, 2, 3};
  ModelEdge edges[3] = {{0, 1, 0, 1, 0, -1}, {0, 1, 1, 2, 0, -1}, {0, 1, 2, 0, 0, -1}};
  ModelVert verts[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ModelVect vect{0, 0, 1};
  // nBext is a parameter so that it can differ from the body count, which is fixed at 1.
  int16_t Append(int32_t nBext) {
    return AppendModelArrays(1, &body, 1, &pgon, 3, pedg, 3, edges, 3, verts, 1, &vect, nBext, &bext, 0, nullptr);
  }
};

TEST_F(Ranges, AppendedBodiesAreCheckedBeforeAnythingIsAppended) {
  Ranges::Bodies(1);
  struct Case {
    const char* what;
    void (*spoil)(Stored*);
    int16_t result;
  };
  // Most cases go just one past a limit: with vertices 0 to 2, v2 = 3 is the first wrong value,
  // and with three edges -4 is. An off-by-one in these checks would show.
  const Case cases[] = {
      {"sound", [](Stored*) {}, 0},
      {"an edge names a vertex outside its body", [](Stored* s) { s->edges[1].v2 = 3; }, -1111},
      {"a negative vertex", [](Stored* s) { s->edges[0].v1 = -1; }, -1111},
      {"a polygon edge names an edge outside its body", [](Stored* s) { s->pedg[2] = -4; }, -1111},
      {"a polygon's edges outside the body", [](Stored* s) { s->pgon.pedgLast = 3; }, -1111},
      {"a normal outside the body", [](Stored* s) { s->pgon.ivect = 2; }, -1111},
      {"the body's range outside the records", [](Stored* s) { s->body.vertLast = 4; }, -1111},
      {"an edge's polygon outside the body", [](Stored* s) { s->edges[0].pgon2 = 1; }, -1111},
      {"a texture-axis vertex outside the body", [](Stored* s) { s->bext.coorRef[1] = -4; }, -1111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stored s;
    c.spoil(&s);
    // Read anew for each case, since the sound one adds a body.
    const int32_t bodies = GetBodyNum(), verts = GetVertNum(), pgons = GetPgonNum();
    EXPECT_EQ(s.Append(1), c.result);
    if (c.result != 0) {
      EXPECT_EQ(GetBodyNum(), bodies);
      EXPECT_EQ(GetVertNum(), verts);
      EXPECT_EQ(GetPgonNum(), pgons);
    } else {
      EXPECT_EQ(GetBodyNum(), bodies + 1);
      EXPECT_EQ(GetBextNum(), bodies + 1);
      EXPECT_EQ(GetVocaNum(), bodies + 1);
      ModelPgon* p;
      EXPECT_EQ(GetPgon(&p, GetPgonNum())->extra, 0) << "an extra-data index from outside is dropped";
    }
  }
  Stored s;
  const int32_t bodies = GetBodyNum();
  EXPECT_EQ(s.Append(2), -1111) << "nBext differs from nBody";
  EXPECT_EQ(GetBodyNum(), bodies);
}

TEST_F(Ranges, RemapShiftsRangesAndMapsMaterials) {
  Ranges::Bodies(2);
  // Taken before the append, these are the amounts to shift by: with 4 vertices present, 1 to 3
  // becomes 5 to 7, and with 2 edges the first becomes 3.
  AppendOffsets off{{GetBodyNum(), GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum()}, 0};
  Stored s;
  s.body.iumat = 2;
  ASSERT_EQ(s.Append(1), 0);
  CountsRec counts{};
  counts.body = 1;
  counts.pgon = 1;
  counts.edge = 3;
  const int16_t mats[3] = {40, 50, 60};
  // Body material 2 takes the second entry, 50. The 7 becomes the colour of the new body and its
  // edges, here 3 to 5.
  RemapAppendedBodies(off, counts, 7, mats, 3, nullptr, 0);
  ModelBody* b;
  GetBody(&b, 3);
  EXPECT_EQ(b->vertFirst, 5);
  EXPECT_EQ(b->vertLast, 7);
  EXPECT_EQ(b->edgeFirst, 3);
  EXPECT_EQ(b->iumat, 50);
  EXPECT_EQ(b->color, 7);
  ModelPgon* p;
  EXPECT_EQ(GetPgon(&p, 1)->iumat, 40) << "material 0 maps to the first entry";
  ModelEdge* e;
  EXPECT_EQ(GetEdge(&e, 5)->color, 7);
  EXPECT_EQ(GetEdge(&e, 1)->color, 1) << "edges of earlier bodies keep theirs";
}

}  // namespace

}  // namespace body_ops_test
