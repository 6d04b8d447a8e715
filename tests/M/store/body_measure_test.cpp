// The surface and volume of stored bodies: closed and open boxes, faces with holes and concave
// outlines measured through their pieces (kept in the polygon's extra data), damaged contour lists,
// the centroid of a contour, and an independent mesh checker's volume of the same bodies.
#include "M/store/body_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/memory_blocks.h"
#include "cut_test_bodies.h"
#include "support/test_output.h"

namespace body_measure_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

const CutSource kPrimary{GetBody, GetPgon, GetPedg, GetEdge, GetVert, GetVect, GetBext};

class BodyMeasure : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0); }
  void TearDown() override {
    FreePgonData();
    ReleaseModelStore();
  }
};

// A square plate from (0,0) to (4,4) at height z with a 2 x 2 hole in the middle, both faces flagged
// as having holes, closed by its outer and inner side faces: area 2 x 12 + 4 x 4 x h + 4 x 2 x h.
Mesh PlateWithHole(double z0, double z1) {
  Mesh m;
  const double outer[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const double inner[4][2] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
  for (double z : {z0, z1}) {
    for (const auto& p : outer) m.verts.push_back(Coord3D{p[0], p[1], z});
    for (const auto& p : inner) m.verts.push_back(Coord3D{p[0], p[1], z});
  }
  // Bottom (z0): vertices 0..3 outer, 4..7 inner; top (z1): 8..11 outer, 12..15 inner.
  AddFace(&m, {{8, 9, 10, 11}, {15, 14, 13, 12}}, Coord3D{0, 0, 1}, 0x0020);
  AddFace(&m, {{3, 2, 1, 0}, {4, 5, 6, 7}}, Coord3D{0, 0, -1}, 0x0020);
  const Coord3D outN[4] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
  for (int i = 0; i < 4; i++) {
    const int j = (i + 1) % 4;
    AddFace(&m, {{i, j, 8 + j, 8 + i}}, outN[i]);
    AddFace(&m, {{4 + j, 4 + i, 12 + i, 12 + j}}, Coord3D{-outN[i].x, -outN[i].y, 0});
  }
  return m;
}

struct Case {
  const char* name;
  Mesh mesh;
  double area;
  double volume;
};

// Bodies with known surface and volume, measured from their stored records.
TEST_F(BodyMeasure, KnownBodiesGiveTheirSurfaceAndVolume) {
  Mesh open = BoxMesh(0, 0, 0, 1, 1, 1);
  open.status = 0;
  Mesh lifted = BoxMesh(-1, 2, 3, 1, 3, 7);  // 2 x 1 x 4 away from the origin
  Mesh deleted = BoxMesh(0, 0, 0, 1, 1, 1);
  deleted.status = 0x8001;
  const std::vector<Case> cases = {
      {"unit cube", BoxMesh(0, 0, 0, 1, 1, 1), 6.0, 1.0},
      {"the same cube open", open, 6.0, 0.0},
      {"a box away from the origin", lifted, 2 * (2 + 8 + 4), 8.0},
      {"a deleted body", deleted, 0.0, 0.0},
      {"a U-shaped block with concave faces", UBlock(), 2 * 7 + 16, 7.0},
      {"a plate with a hole", PlateWithHole(0.5, 1.5), 2 * 12 + 16 + 8, 12.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t body = AddMesh(c.mesh);
    double area = -1, volume = -1;
    ASSERT_EQ(BodySurfaceVolume(body, &area, &volume), 0);
    EXPECT_NEAR(area, c.area, 1e-9);
    EXPECT_NEAR(volume, c.volume, 1e-9);
  }
}

// A face with holes is split once; the pieces stay in the polygon's extra data, and the second
// measurement reads them back with the same result.
TEST_F(BodyMeasure, ThePiecesOfAFaceWithHolesAreKeptForTheNextMeasurement) {
  const int32_t body = AddMesh(PlateWithHole(0, 1));
  ModelBody* bp;
  const ModelBody b = *GetBody(&bp, body);
  ModelPgon* pp;
  ASSERT_EQ(GetPgon(&pp, b.pgonFirst)->extra, 0);
  double a1 = 0, v1 = 0, a2 = 0, v2 = 0;
  ASSERT_EQ(BodySurfaceVolume(body, &a1, &v1), 0);
  const int32_t extra = GetPgon(&pp, b.pgonFirst)->extra;
  ASSERT_NE(extra, 0);
  tb::Handle list = GetPgonExtra(extra);
  ASSERT_NE(list, nullptr);
  int32_t pieces = 0;
  std::memcpy(&pieces, *list, 4);
  EXPECT_LT(pieces, -1) << "a square with a hole is more than one piece";
  ASSERT_EQ(BodySurfaceVolume(body, &a2, &v2), 0);
  EXPECT_EQ(GetPgon(&pp, b.pgonFirst)->extra, extra);
  EXPECT_DOUBLE_EQ(a1, a2);
  EXPECT_DOUBLE_EQ(v1, v2);
  EXPECT_NEAR(v1, 12.0, 1e-9);
}

// Damaged records never read outside the body: -1111, and what was summed so far is kept.
TEST_F(BodyMeasure, DamagedContourListsAndRangesAreRefused) {
  struct Damage {
    const char* name;
    std::vector<int32_t> list;  // written as the top face's extra data
  };
  const std::vector<Damage> damages = {
      {"a vertex beyond the body", {-1, -3, 0, 1, 999}},
      {"a vertex before the body", {-1, -3, -5, 1, 2}},
      {"a piece longer than the list", {-1, -40, 1, 2, 3}},
      {"more pieces than the list holds", {-9, -3, 1, 2, 3}},
      {"a positive piece count", {4, -3, 1, 2, 3}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    const int32_t body = AddMesh(PlateWithHole(0, 1));
    ModelBody* bp;
    const ModelBody b = *GetBody(&bp, body);
    std::vector<int32_t> list = d.list;
    // Vertex numbers in the cases are relative to the body; the store keeps absolute ones.
    for (size_t i = 1; i < list.size(); i++) {
      if (list[i] > 0) list[i] += b.vertFirst - 1;
    }
    tb::Handle h = NewHdl(static_cast<int32_t>(list.size() * 4));
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, list.data(), list.size() * 4);
    ModelPgon* pp;
    GetPgon(&pp, b.pgonFirst)->extra = NewPgonExtra(h);
    GetPgon(&pp, b.pgonFirst)->status |= 0x0020;
    double area = 0, volume = 0;
    EXPECT_EQ(BodySurfaceVolume(body, &area, &volume), -1111);
  }
  // A body whose polygon range runs past the polygon array.
  Mesh cube = BoxMesh(0, 0, 0, 1, 1, 1);
  const int32_t body = AddMesh(cube);
  ModelBody* bp;
  GetBody(&bp, body)->pgonLast = GetPgonNum() + 5;
  double area = 0, volume = 0;
  EXPECT_EQ(BodySurfaceVolume(body, &area, &volume), -1111);
  EXPECT_EQ(BodySurfaceVolume(0, &area, &volume), -1111);
  EXPECT_EQ(BodySurfaceVolume(GetBodyNum() + 1, &area, &volume), -1111);
}

TEST(PolyCentroid2DTest, CentroidsAndDegenerateContours) {
  const double u[4] = {0, 4, 4, 0}, z[4] = {1, 1, 3, 3};
  double cu = 0, cz = 0;
  ASSERT_EQ(PolyCentroid2D(4, u, z, &cu, &cz), 0);
  EXPECT_NEAR(cu, 2.0, 1e-12);
  EXPECT_NEAR(cz, 2.0, 1e-12);
  // The same contour walked the other way has the same centroid.
  const double ru[4] = {0, 4, 4, 0}, rz[4] = {3, 3, 1, 1};
  ASSERT_EQ(PolyCentroid2D(4, ru, rz, &cu, &cz), 0);
  EXPECT_NEAR(cz, 2.0, 1e-12);
  // A triangle's centroid is the mean of its corners.
  const double tu[3] = {0, 3, 0}, tz[3] = {0, 0, 6};
  ASSERT_EQ(PolyCentroid2D(3, tu, tz, &cu, &cz), 0);
  EXPECT_NEAR(cu, 1.0, 1e-12);
  EXPECT_NEAR(cz, 2.0, 1e-12);
  // A contour that is a line: 2, nothing set.
  const double lu[3] = {0, 1, 2}, lz[3] = {5, 5, 5};
  cu = cz = -7;
  EXPECT_EQ(PolyCentroid2D(3, lu, lz, &cu, &cz), 2);
  EXPECT_EQ(cz, -7);
}

// A horizontal face seen across z is a line in the x-z plane: its height is the mean of its corners.
TEST_F(BodyMeasure, AContourThatIsALineInItsProjectionUsesTheMeanHeightOfItsCorners) {
  const int32_t first = GetVertNum() + 1;
  for (const auto& p : {std::array<double, 2>{0, 0}, {2, 0}, {2, 3}, {0, 3}}) AddModelVert(false, p[0], p[1], 5.0);
  const int32_t verts[4] = {first, first + 1, first + 2, first + 3};
  double area = 0, volume = 0;
  ContourAreaVolume(4, verts, 2, 1.0, 1.0, &area, &volume);
  EXPECT_NEAR(area, 6.0, 1e-12);
  EXPECT_NEAR(volume, 30.0, 1e-12);
  // Fewer than three corners add nothing.
  ContourAreaVolume(2, verts, 2, 1.0, 1.0, &area, &volume);
  EXPECT_NEAR(area, 6.0, 1e-12);
}

// The volume agrees with an independent mesh checker's for bodies with concave faces and holes.
TEST_F(BodyMeasure, TheVolumeAgreesWithAnIndependentMeshChecker) {
  if (!HaveAdmesh()) GTEST_SKIP() << "admesh is not installed";
  const std::vector<std::pair<const char*, Mesh>> meshes = {
      {"u_block", UBlock()},
      {"plate_with_hole", PlateWithHole(0.25, 2.0)},
      {"box", BoxMesh(-3, 1, 2, 0.5, 4, 2.75)},
  };
  for (const auto& [name, mesh] : meshes) {
    SCOPED_TRACE(name);
    const int32_t body = AddMesh(mesh);
    double area = 0, volume = 0;
    ASSERT_EQ(BodySurfaceVolume(body, &area, &volume), 0);
    const std::string path = TestOutputPath(std::string("body_measure_") + name + ".stl");
    ASSERT_TRUE(WriteStl(path, ReadBody(kPrimary, body)));
    const std::string report = AdmeshReport(path);
    EXPECT_NEAR(AdmeshField(report, "Volume"), volume, 1e-4) << report;
    EXPECT_EQ(AdmeshField(report, "Edges fixed"), 0) << report;
  }
}

}  // namespace

}  // namespace body_measure_test
