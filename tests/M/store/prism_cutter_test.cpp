// The prism cutter on small bodies: a slab holed through its top and bottom (holes, edges along the
// prism's corners, side walls, closedness, volume, admesh), a notch through a side face, boxes outside
// and inside the prism, and polygons nearly parallel to the direction.
#include "M/store/CP/prism_cutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "M/store/cut_build_area.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "cut_test_bodies.h"
#include "support/test_output.h"

namespace prism_cutter_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

class PrismCut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(InitBuildArea(), 0);
  }
  void TearDown() override {
    FreeBuildArea();
    ReleaseModelStore();
  }
  // A vertical prism over the square x0..x1, y0..y1, counter-clockwise about +z.
  static CutRec Square(double x0, double y0, double x1, double y1, Coord3D dir = Coord3D{0, 0, 1}) {
    const Coord3D pts[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    int16_t status = -1;
    EXPECT_EQ(CheckPrismCut(4, pts, 0, 0, 1, 0, dir, &status), 0);
    CutRec r;
    EXPECT_EQ(InitPrismCutRec(&r, 4, 0, 0, 1, 0, pts, dir), 0);
    return r;
  }
  int16_t Cut(int32_t body, const CutRec& rec) {
    uint8_t cap = 1;
    const CutterEnv env = StaticEnv(body, &rec, &cap);
    return CutBodyByPrism(env);
  }
  ReadMesh Result() { return ReadBody(StaticCutSource(), GetStaticBodyNum()); }
};

TEST_F(PrismCut, ASlabCrossedInsideItsTopAndBottomGetsASquareHoleWithWalls) {
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 4, 4, 1));
  ASSERT_EQ(Cut(body, Square(1, 1, 3, 3)), kCutStored);
  const ReadMesh m = Result();
  int holed = 0, walls = 0;
  for (size_t p = 0; p < m.pgons.size(); p++) {
    const uint16_t s = m.pgons[p].status;
    if ((s & 0x0030) == 0x0030) {
      walls++;
      EXPECT_EQ(m.lists[p].size(), 4u);
      EXPECT_NEAR(std::fabs(m.normals[p].x) + std::fabs(m.normals[p].y), 1.0, 1e-12) << "in a side face";
    } else if ((s & 0x0020) != 0) {
      holed++;
      EXPECT_EQ(Loops(m, p).size(), 2u) << "outline and hole";
    }
  }
  EXPECT_EQ(holed, 2);
  EXPECT_EQ(walls, 4);
  int uprights = 0;
  for (const ModelEdge& e : m.edges) {
    const Coord3D a = m.verts[static_cast<size_t>(e.v1)], b = m.verts[static_cast<size_t>(e.v2)];
    if (a.x == b.x && a.y == b.y && (a.x == 1 || a.x == 3) && (a.y == 1 || a.y == 3)) uprights++;
  }
  EXPECT_EQ(uprights, 4) << "one edge along each corner of the prism";
  EXPECT_NE(m.body.status & 0x0001, 0);
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 16.0 - 4.0, 1e-9);
}

TEST_F(PrismCut, TheHoledSlabIsClosedForAnIndependentChecker) {
  if (!HaveAdmesh()) GTEST_SKIP() << "admesh is not installed";
  ASSERT_EQ(Cut(AddMesh(BoxMesh(0, 0, 0, 4, 4, 1)), Square(1, 1, 3, 3)), kCutStored);
  const std::string path = TestOutputPath("cut_holed_slab.stl");
  ASSERT_TRUE(WriteStl(path, Result()));
  const std::string report = AdmeshReport(path);
  EXPECT_EQ(AdmeshField(report, "Edges fixed"), 0) << report;
  EXPECT_EQ(AdmeshField(report, "Backwards edges"), 0) << report;
  EXPECT_EQ(AdmeshField(report, "Facets reversed"), 0) << report;
  EXPECT_EQ(AdmeshField(report, "Number of parts"), 1) << report;
  EXPECT_NEAR(AdmeshField(report, "Volume"), 16.0 - 2.0 * 2.0 * 1.0, 1e-4) << report;
}

TEST_F(PrismCut, APrismThroughASideFaceCutsANotchClosedByWalls) {
  ASSERT_EQ(Cut(AddMesh(BoxMesh(0, 0, 0, 4, 4, 1)), Square(3, 1, 5, 3)), kCutStored);
  const ReadMesh m = Result();
  int walls = 0, relinked = 0;
  for (const ModelPgon& p : m.pgons) {
    walls += (p.status & 0x0030) == 0x0030 ? 1 : 0;
    relinked += (p.status & 0x0030) == 0x0010 ? 1 : 0;
  }
  EXPECT_EQ(walls, 3) << "the fourth side lies outside the slab";
  EXPECT_EQ(relinked, 4) << "top and bottom, and the two pieces left of the side face, follow more than one side";
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 16.0 - 2.0, 1e-9);
}

TEST_F(PrismCut, ABoxOutsideIsUnchangedAndABoxInsideIsRemoved) {
  const int32_t outside = AddMesh(BoxMesh(10, 10, 0, 11, 11, 1));
  const int32_t inside = AddMesh(BoxMesh(1.5, 1.5, -5, 2.5, 2.5, 5));
  const CutRec rec = Square(1, 1, 3, 3);
  EXPECT_EQ(Cut(outside, rec), kCutUnchanged);
  EXPECT_EQ(Cut(inside, rec), kCutRemoved);
  EXPECT_EQ(GetStaticBodyNum(), 0) << "nothing stays added";
  CutRec plane;
  InitCutRec(&plane, 0, 0, 1, 0);
  EXPECT_EQ(Cut(outside, plane), -1111) << "not a prism record";
}

TEST_F(PrismCut, AVertexOnASideFaceStaysAndItsEdgeIntoThePrismGoes) {
  Mesh wire;
  wire.status = 0;
  wire.verts = {{1, 2, 0.5}, {2, 2, 0.5}, {0.5, 2, 0.5}};  // on the side x = 1, inside, outside
  wire.edges = {{0, 1}, {0, 2}};
  ASSERT_EQ(Cut(AddMesh(wire), Square(1, 1, 3, 3)), kCutStored);
  const ReadMesh m = Result();
  EXPECT_EQ(m.verts[0].x, 1.0) << "kept";
  for (const Coord3D& v : m.verts) EXPECT_NE(v.x, 2.0) << "the vertex inside is gone";
  ASSERT_EQ(m.edges.size(), 1u) << "the edge into the prism is removed";
  // The other edge leaves the prism's surface at that vertex: it starts at a cut point there.
  EXPECT_EQ(m.verts[static_cast<size_t>(m.edges[0].v1)].x, 1.0);
  EXPECT_EQ(m.verts[static_cast<size_t>(m.edges[0].v2)].x, 0.5);
}

TEST_F(PrismCut, APolygonAlmostAlongTheDirectionIsNeverPierced) {
  // One open vertical face in the plane y = 0, far longer in z than the prism's reach.
  Mesh face;
  face.status = 0;
  face.verts = {{-10, 0, -1e6}, {10, 0, -1e6}, {10, 0, 1e6}, {-10, 0, 1e6}};
  AddFace(&face, {{0, 3, 2, 1}}, Coord3D{0, 1, 0});
  const int32_t body = AddMesh(face);
  struct Case {
    double tilt;
    bool holed;
  };
  for (const Case& c : {Case{0.000005, false}, Case{0.00001, true}}) {
    ASSERT_EQ(InitBuildArea(), 0);
    ASSERT_EQ(Cut(body, Square(-1, -1, 1, 1, Coord3D{0, c.tilt, 1})), kCutStored) << c.tilt;
    const ReadMesh m = Result();
    ASSERT_EQ(m.pgons.size(), 1u);
    EXPECT_EQ((m.pgons[0].status & 0x0020) != 0, c.holed) << c.tilt;
    EXPECT_EQ(Loops(m, 0).size(), c.holed ? 2u : 1u) << c.tilt;
  }
}

// A body of the C-shaped profile (x, z) extruded along y from 0 to 1: its front and back faces run
// along a vertical prism, and a side of the prism crosses them four times at one place.
Mesh CBody() {
  const double prof[8][2] = {{0, 0}, {2, 0}, {2, 3}, {0, 3}, {0, 2}, {1, 2}, {1, 1}, {0, 1}};
  Mesh m;
  for (const auto& p : prof) m.verts.push_back(Coord3D{p[0], 0, p[1]});
  for (const auto& p : prof) m.verts.push_back(Coord3D{p[0], 1, p[1]});
  AddFace(&m, {{0, 1, 2, 3, 4, 5, 6, 7}}, Coord3D{0, -1, 0});
  AddFace(&m, {{15, 14, 13, 12, 11, 10, 9, 8}}, Coord3D{0, 1, 0});
  for (int32_t i = 0; i < 8; i++) {
    const int32_t j = (i + 1) % 8;
    const double dx = prof[j][0] - prof[i][0], dz = prof[j][1] - prof[i][1];
    const double l = std::hypot(dx, dz);
    AddFace(&m, {{i, i + 8, j + 8, j}}, Coord3D{dz / l, 0, -dx / l});
  }
  return m;
}

TEST_F(PrismCut, AFaceAlongTheDirectionCrossedFourTimesAtOnePlaceKeepsBothArms) {
  const int32_t body = AddMesh(CBody());
  {
    const ReadMesh whole = ReadBody(PrimaryCutSource(), body);
    ASSERT_TRUE(IsClosed(whole));
    ASSERT_NEAR(Volume(whole), 5.0, 1e-12);
  }
  // Everything with x < 0.5 goes: both arms of the C are shortened.
  ASSERT_EQ(Cut(body, Square(-1, -1, 0.5, 2)), kCutStored);
  const ReadMesh m = Result();
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 1.5 * 3 - 0.5 * 1, 1e-9);
  // The front face stays one polygon whose outline runs along the cut line twice.
  int front = 0;
  for (size_t p = 0; p < m.pgons.size(); p++) {
    if (m.normals[p].y > -0.5) continue;
    front++;
    EXPECT_EQ(Loops(m, p).size(), 1u);
    EXPECT_EQ(Loops(m, p)[0].size(), 8u);
  }
  EXPECT_EQ(front, 1);
}

}  // namespace

}  // namespace prism_cutter_test
