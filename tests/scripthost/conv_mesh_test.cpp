// The conversion mesh: grids of points made into edges and faces handed to the caller's callbacks,
// with points too close together merged and the faces they thin out dropped.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "script/body_build_state.h"
#include "scripthost/conv_mesh.h"
#include "scripthost/exchange.h"

namespace conv_mesh_test {

namespace {

struct Edge {
  int32_t v1, v2, p1, p2;
  int16_t status;
};

std::vector<std::vector<double>> gVerts;
std::vector<Edge> gEdges;
std::vector<std::vector<int32_t>> gPgons;
std::vector<int16_t> gPgonStatus;
int gBegun = 0;
int16_t gEdgeAnswer = 0;

int16_t Begin(BodyBuildState*, int16_t) {
  ++gBegun;
  return 0;
}
int16_t Vert(int32_t, double x, double y, double z, int32_t) {
  gVerts.push_back({x, y, z});
  return 0;
}
int16_t EdgeOf(int16_t, int32_t v1, int32_t v2, int32_t p1, int32_t p2, int16_t status) {
  gEdges.push_back({v1, v2, p1, p2, status});
  return gEdgeAnswer;
}
int16_t Pgon(int16_t, int32_t n, const int32_t* refs, int16_t status, int32_t) {
  gPgons.emplace_back(refs, refs + n);
  gPgonStatus.push_back(status);
  return 0;
}

tb::Handle Doubles(const std::vector<double>& v) {
  tb::Handle h = NewHdl(static_cast<int32_t>(v.size() * sizeof(double)));
  std::memcpy(*h, v.data(), v.size() * sizeof(double));
  return h;
}

class ConvMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gVerts.clear();
    gEdges.clear();
    gPgons.clear();
    gPgonStatus.clear();
    gBegun = 0;
    gEdgeAnswer = 0;
    std::memset(&st_, 0, sizeof st_);
    st_.vertFirst = st_.edgeFirst = st_.pgonFirst = 0;
    st_.vertLast = st_.edgeLast = st_.pgonLast = -1;
  }
  // Row by row: x, y, z of each point.
  int16_t Mesh(int32_t rows, int32_t columns, const std::vector<double>& xyz, bool closedRows = false,
               bool closedColumns = false, bool smooth = false, bool withState = true) {
    std::vector<double> x, y, z;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3) {
      x.push_back(xyz[i]);
      y.push_back(xyz[i + 1]);
      z.push_back(xyz[i + 2]);
    }
    tb::Handle hx = Doubles(x), hy = Doubles(y), hz = Doubles(z);
    const int16_t r = GenConvMesh(0, 1, 2, rows, columns, hx, hy, hz, closedRows, closedColumns, smooth, Begin, Vert,
                                  EdgeOf, Pgon, 0, withState ? &st_ : nullptr);
    DisposeHdl(hx);
    DisposeHdl(hy);
    DisposeHdl(hz);
    return r;
  }
  BodyBuildState st_{};
};

// Every polygon's references name edges that exist and that name the polygon back.
void ExpectConsistent() {
  for (size_t p = 0; p < gPgons.size(); ++p) {
    for (int32_t ref : gPgons[p]) {
      ASSERT_NE(ref, 0);
      ASSERT_LE(static_cast<size_t>(std::abs(ref)), gEdges.size());
      const Edge& e = gEdges[static_cast<size_t>(std::abs(ref) - 1)];
      EXPECT_TRUE(e.p1 == static_cast<int32_t>(p) + 1 || e.p2 == static_cast<int32_t>(p) + 1) << "pgon " << p;
    }
  }
  for (const Edge& e : gEdges) {
    EXPECT_NE(e.v1, e.v2) << "no null edge";
    EXPECT_GE(e.v1, 1);
    EXPECT_LE(static_cast<size_t>(e.v2), gVerts.size());
  }
}

TEST_F(ConvMeshTest, AFlatGridIsQuadrilateralsAndAFoldedCellTwoTriangles) {
  // Two rows of three points in the plane z = 0.
  ASSERT_EQ(Mesh(2, 3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0}), 0);
  EXPECT_EQ(gBegun, 1);
  EXPECT_EQ(gVerts.size(), 6u);
  EXPECT_EQ(gEdges.size(), 7u);
  ASSERT_EQ(gPgons.size(), 2u);
  EXPECT_EQ(gPgons[0].size(), 4u);
  ExpectConsistent();
  EXPECT_EQ(st_.bodyType, 7100);
  EXPECT_EQ(st_.hasOpen, 1);
  EXPECT_EQ(st_.newBodyReq, 1);

  // The second cell's far corner lifted: that cell folds along a diagonal of status 2.
  SetUp();
  ASSERT_EQ(Mesh(2, 3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 1}, false, false, true), 0);
  ASSERT_EQ(gPgons.size(), 3u);
  EXPECT_EQ(gPgons[1].size(), 3u);
  EXPECT_EQ(gPgons[2].size(), 3u);
  ASSERT_EQ(gEdges.size(), 8u);
  EXPECT_EQ(gEdges.back().status, 2);
  EXPECT_EQ(gPgonStatus[0], 2) << "smooth";
  EXPECT_NE(st_.status & 2, 0);
  EXPECT_EQ(st_.bodyType, 32767);
  ExpectConsistent();
}

TEST_F(ConvMeshTest, ARowOfCoincidentPointsLeavesNoNullEdgesAndTrianglesInItsCells) {
  // The first row is one point (an apex); the cells beside it lose an edge each.
  ASSERT_EQ(Mesh(3, 3, {0, 0, 2, 0, 0, 2, 0, 0, 2, -1, 0, 1, 0, 1, 1, 1, 0, 1, -2, 0, 0, 0, 2, 0, 2, 0, 0}), 0);
  EXPECT_EQ(gVerts.size(), 7u);
  ExpectConsistent();
  size_t triangles = 0;
  for (const auto& p : gPgons) {
    EXPECT_GE(p.size(), 3u);
    triangles += p.size() == 3 ? 1 : 0;
  }
  EXPECT_GE(triangles, 2u);
}

TEST_F(ConvMeshTest, AMeshClosedBothWaysIsASolidAndNumbersFollowTheBody) {
  st_.vertFirst = 1;
  st_.vertLast = 10;
  st_.edgeFirst = 1;
  st_.edgeLast = 20;
  st_.pgonFirst = 1;
  st_.pgonLast = 5;
  // A ring of three by three points on a torus-like band (all cells fold: triangles).
  std::vector<double> xyz;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) xyz.insert(xyz.end(), {static_cast<double>(c), static_cast<double>(r), (r * 3 + c) % 2 * 0.5});
  }
  ASSERT_EQ(Mesh(3, 3, xyz, true, true), 0);
  EXPECT_EQ(st_.hasSolid, 1);
  EXPECT_EQ(st_.nextSolid, 1);
  ASSERT_FALSE(gEdges.empty());
  for (const Edge& e : gEdges) {
    EXPECT_GT(e.v1, 10);
    EXPECT_GT(e.p1, 5);
  }
  for (const auto& p : gPgons) {
    for (int32_t ref : p) EXPECT_GT(std::abs(ref), 20);
  }
}

// The 2D pass of a conversion builds no body: a mesh without a state numbers its points, edges and
// polygons from 1 and still gives every one to the callbacks.
TEST_F(ConvMeshTest, WithoutABodyStateTheMeshIsNumberedFromOne) {
  ASSERT_EQ(Mesh(2, 2, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, false, false, false, false), 0);
  EXPECT_EQ(gBegun, 1);
  ASSERT_EQ(gVerts.size(), 4u);
  ASSERT_EQ(gEdges.size(), 4u);
  ASSERT_EQ(gPgons.size(), 1u);
  EXPECT_EQ(gEdges[0].v1, 1);
  EXPECT_EQ(gEdges[0].v2, 2);
  EXPECT_EQ(gEdges[0].p1, 1);
  for (int32_t ref : gPgons[0]) EXPECT_LE(std::abs(ref), 4);
  ExpectConsistent();
}

TEST_F(ConvMeshTest, BadCountsAndShortDataAreRefusedAndACallbackStopsTheOutput) {
  EXPECT_EQ(Mesh(0, 3, {0, 0, 0}), -1111);
  EXPECT_EQ(Mesh(2, 3, {0, 0, 0, 1, 0, 0}), -1111) << "handles shorter than the grid";
  EXPECT_EQ(Mesh(kMaxConvMeshPoints, 2, {0, 0, 0}), -1111);
  EXPECT_EQ(gBegun, 0);
  gEdgeAnswer = -1;
  EXPECT_EQ(Mesh(2, 2, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}), -1111);
  EXPECT_EQ(gEdges.size(), 1u);
  EXPECT_TRUE(gPgons.empty());
}

TEST_F(ConvMeshTest, EveryPassOfTheConversionTableServesTheMesh) {
  for (ConvPass pass : {ConvPass::k2D, ConvPass::kBodies, ConvPass::kText}) {
    QZLConvTable table{};
    FillConvTable(&table, pass, false, ConvSettings{});
    EXPECT_EQ(table.ConvMesh, GenConvMesh);
  }
}

}  // namespace

}  // namespace conv_mesh_test
