// The prism cutter on small bodies: a slab holed through its top and bottom (holes, edges along the
// prism's corners, side walls, closedness, volume, admesh), a notch through a side face, boxes outside
// and inside the prism, and polygons nearly parallel to the direction. Then its steps: where a point
// lies against a side's face, where an edge meets it, the projection of an edge along the direction
// for the hole test, and bodies that each lean on one step: a box cut clean through (the boundary
// walk splits its faces), a prism that only touches a box, a box face lying in a side of the prism,
// the texture-axis record, and a concave outline that never reaches the cutter.
#include "M/store/CP/prism_cutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "M/store/CP/region_cut.h"
#include "M/store/cut_build_area.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "cut_test_bodies.h"
#include "support/test_output.h"

namespace prism_cutter_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

int gPrismReports = 0;
int16_t CountPrismReport(int16_t, int32_t) {
  gPrismReports++;
  return -1111;
}

class PrismCut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(InitBuildArea(), 0);
    ModelStoreHooks hooks{};
    hooks.reportError = CountPrismReport;
    SetModelStoreHooks(&hooks);
    gPrismReports = 0;
  }
  void TearDown() override {
    EXPECT_EQ(gPrismReports, 0) << "every cut here is sound: nothing is reported";
    SetModelStoreHooks(nullptr);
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

CutRegion RegionOf(const CutRec& rec) {
  CutRegion region;
  EXPECT_TRUE(PrismRegion(rec, &region));
  return region;
}

TEST_F(PrismCut, APointLiesOnASideFaceOnlyOnItsPlaneAndBetweenItsEdgeLines) {
  const CutRec rec = Square(1, 1, 3, 3);
  const CutRegion R = RegionOf(rec);
  struct Case {
    Coord3D p;
    int32_t side;
    bool onFace;
  };
  const Case cases[] = {
      {{1, 2, 0.5}, 3, true},          // in the face x = 1
      {{1, 2, -1000}, 3, true},        // the prism has no ends
      {{1, 1, 0.5}, 3, true},          // on an edge line
      {{1, 0.99998, 0.5}, 3, false},   // beyond the edge line
      {{1, 0.999995, 0.5}, 3, true},   // within the tolerance of it
      {{1.00002, 2, 0.5}, 3, false},   // off the plane
      {{1.000005, 2, 0.5}, 3, true},   // within the tolerance of the plane
      {{1, 2, 0.5}, 0, false},         // the plane of another side
      {{3, 3, 0}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << " side " << c.side);
    EXPECT_EQ(PrismPointInSide(R, c.p, c.side), c.onFace);
    const double x = PrismSideDist(R, c.p, c.side);
    EXPECT_EQ(PrismVertOnSide(R, c.p, x, c.side), c.onFace);
  }
  // A point on the face's plane but with a distance said to be off it is not on the face.
  EXPECT_FALSE(PrismVertOnSide(R, Coord3D{1, 2, 0}, 0.00002, 3));
  // Distances point into the prism.
  EXPECT_DOUBLE_EQ(PrismSideDist(R, Coord3D{2, 2, 7}, 3), 1.0);
  EXPECT_DOUBLE_EQ(PrismSideDist(R, Coord3D{0, 2, 7}, 3), -1.0);
}

TEST_F(PrismCut, AnEdgeHitsASideFaceWhereItCrossesItsPlaneWithinTheFace) {
  const CutRec rec = Square(1, 1, 3, 3);
  const CutRegion R = RegionOf(rec);
  struct Case {
    Coord3D v1, v2;
    bool hits;
    Coord3D at;
  };
  const Case cases[] = {
      {{0, 2, 0}, {2, 2, 4}, true, {1, 2, 2}},       // crosses x = 1 inside the face
      {{2, 2, 4}, {0, 2, 0}, true, {1, 2, 2}},       // the same edge the other way
      {{0, 0, 0}, {2, 0, 0}, false, {}},             // crosses the plane beyond the face's edge line
      {{0, 2, 0}, {0.5, 2, 0}, false, {}},           // both ends outside
      {{1.5, 2, 0}, {2, 2, 0}, false, {}},           // both ends inside
      {{1, 1.5, 0}, {1, 2.5, 0}, false, {}},         // lies in the plane
      {{1, 2, 3}, {2, 2, 3}, true, {1, 2, 3}},       // starts on the face: the end is the hit
      {{0, 2, 3}, {1, 2, 3}, true, {1, 2, 3}},       // ends on the face
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v1.x << "," << c.v1.y << "," << c.v1.z << " - " << c.v2.x << "," << c.v2.y
                                    << "," << c.v2.z);
    const double x1 = PrismSideDist(R, c.v1, 3), x2 = PrismSideDist(R, c.v2, 3);
    const bool on1 = PrismVertOnSide(R, c.v1, x1, 3), on2 = PrismVertOnSide(R, c.v2, x2, 3);
    Coord3D hit{-9, -9, -9};
    ASSERT_EQ(PrismEdgeSideHit(R, c.v1, c.v2, x1, x2, on1, on2, 3, &hit), c.hits);
    if (!c.hits) continue;
    EXPECT_NEAR(hit.x, c.at.x, 1e-12);
    EXPECT_NEAR(hit.y, c.at.y, 1e-12);
    EXPECT_NEAR(hit.z, c.at.z, 1e-12);
  }
}

TEST_F(PrismCut, APlanEdgeIsTheEdgeProjectedAlongTheDirection) {
  // Upright prism: the frame's origin is P_0, its first axis across side 0 (outwards), its second
  // along side 0.
  {
    const CutRec rec = Square(1, 1, 3, 3);
    const PlanFrame f = PrismPlanFrame(RegionOf(rec));
    ASSERT_TRUE(f.usable);
    const PlanEdgeRec e = GetPgEdge(f, Coord3D{1, 1, 5}, Coord3D{3, 2, -7});
    EXPECT_NEAR(e.sx, 0, 1e-12);
    EXPECT_NEAR(e.sy, 0, 1e-12);
    EXPECT_NEAR(e.dx, -1, 1e-12);
    EXPECT_NEAR(e.dy, 2, 1e-12);
    EXPECT_NEAR(e.invLenSq, 1.0 / 5.0, 1e-12);
  }
  // Slanted direction: two points one on the other's line along the direction fall together (a plan
  // edge too short both ways gets 1e99), and an edge across keeps its length in the outline's plane.
  {
    const Coord3D dir{0, 0.6, 0.8};
    const CutRec rec = Square(1, 1, 3, 3, dir);
    const PlanFrame f = PrismPlanFrame(RegionOf(rec));
    ASSERT_TRUE(f.usable);
    const Coord3D a{2, 2, 0};
    const PlanEdgeRec along = GetPgEdge(f, a, Coord3D{a.x + 5 * dir.x, a.y + 5 * dir.y, a.z + 5 * dir.z});
    EXPECT_NEAR(along.dx, 0, 1e-12);
    EXPECT_NEAR(along.dy, 0, 1e-12);
    EXPECT_EQ(along.invLenSq, 1e99);
    const PlanEdgeRec across = GetPgEdge(f, Coord3D{1, 1, 0}, Coord3D{3, 1, 0});
    EXPECT_NEAR(across.dx * across.dx + across.dy * across.dy, 4.0, 1e-12);
  }
}

// The polygons whose normal is n.
std::vector<size_t> FacesAlong(const ReadMesh& m, Coord3D n) {
  std::vector<size_t> out;
  for (size_t p = 0; p < m.normals.size(); p++) {
    const Coord3D& k = m.normals[p];
    if (std::fabs(k.x - n.x) + std::fabs(k.y - n.y) + std::fabs(k.z - n.z) < 1e-9) out.push_back(p);
  }
  return out;
}

// The x of a polygon's vertices, each once, ascending.
std::vector<double> Xs(const ReadMesh& m, size_t p) {
  std::vector<double> xs;
  for (const std::vector<int32_t>& loop : Loops(m, p)) {
    for (int32_t v : loop) xs.push_back(m.verts[static_cast<size_t>(v)].x);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  return xs;
}


// The prism crosses the whole slab from front to back: every face it crosses is rebuilt by the walk,
// the top and bottom fall into two pieces each, and the two sides inside the slab get walls.
TEST_F(PrismCut, APrismClearThroughABoxSplitsItsTopAndBottomAndWallsBothCuts) {
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 4, 4, 1));
  ASSERT_EQ(Cut(body, Square(1, -1, 3, 5)), kCutStored);
  const ReadMesh m = Result();
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NE(m.body.status & 0x0001, 0);
  EXPECT_NEAR(Volume(m), 16.0 - 2.0 * 4.0, 1e-9);
  for (const Coord3D n : {Coord3D{0, 0, 1}, Coord3D{0, 0, -1}, Coord3D{0, -1, 0}, Coord3D{0, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << n.x << "," << n.y << "," << n.z);
    size_t loops = 0;
    std::vector<double> xs;
    for (size_t p : FacesAlong(m, n)) {
      loops += Loops(m, p).size();
      for (double x : Xs(m, p)) xs.push_back(x);
    }
    EXPECT_EQ(loops, 2u) << "one piece on each side of the prism";
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{0, 1, 3, 4})) << "cut at the prism's sides x = 1 and x = 3";
  }
  // Walls in the sides x = 1 and x = 3, each the slab's 4 by 1 section, their normals into the prism.
  int walls = 0;
  for (size_t p = 0; p < m.pgons.size(); p++) {
    if ((m.pgons[p].status & 0x0030) != 0x0030) continue;
    walls++;
    const std::vector<double> xs = Xs(m, p);
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_TRUE(xs[0] == 1 || xs[0] == 3) << xs[0];
    EXPECT_DOUBLE_EQ(m.normals[p].x, xs[0] == 1 ? 1.0 : -1.0);
    EXPECT_EQ(Loops(m, p)[0].size(), 4u);
  }
  EXPECT_EQ(walls, 2) << "the sides y = -1 and y = 5 lie outside the slab";
  // No vertex lies inside the prism.
  for (const Coord3D& v : m.verts) EXPECT_FALSE(v.x > 1 + 1e-9 && v.x < 3 - 1e-9) << v.x;
}

// A prism that only touches the box, along a vertical edge or at one corner point of its outline,
// leaves it as it is and adds nothing.
TEST_F(PrismCut, APrismTouchingAnEdgeOrAVertexLeavesTheBoxAlone) {
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 4, 4, 1));
  struct Case {
    const char* what;
    std::vector<Coord3D> outline;
  };
  const Case cases[] = {
      {"square at the edge x = 0, y = 0", {{-2, -2, 0}, {0, -2, 0}, {0, 0, 0}, {-2, 0, 0}}},
      {"triangle with a corner on the edge", {{-1, -3, 0}, {1, -1, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t n = static_cast<int32_t>(c.outline.size());
    int16_t status = -1;
    ASSERT_EQ(CheckPrismCut(n, c.outline.data(), 0, 0, 1, 0, Coord3D{0, 0, 1}, &status), 0) << status;
    CutRec rec;
    ASSERT_EQ(InitPrismCutRec(&rec, n, 0, 0, 1, 0, c.outline.data(), Coord3D{0, 0, 1}), 0);
    EXPECT_EQ(Cut(body, rec), kCutUnchanged);
    EXPECT_EQ(GetStaticBodyNum(), 0);
  }
  // What the two cuts added was dropped: the next body stored starts at the area's first vertex.
  ASSERT_EQ(Cut(body, Square(1, -1, 3, 5)), kCutStored);
  ModelBody* bp;
  EXPECT_EQ(GetStaticBody(&bp, 1)->vertFirst, 1);
}

// The box's front face lies in the prism's side y = 0: its edges along y = 0 lose their part between
// the prism's sides x = 1 and x = 3, the front falls into two pieces, and walls are made in the other
// three sides only.
TEST_F(PrismCut, ABoxFaceInASideOfThePrismLosesThePartInsideWithoutAWallThere) {
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 4, 4, 1));
  ASSERT_EQ(Cut(body, Square(1, 0, 3, 2)), kCutStored);
  const ReadMesh m = Result();
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 16.0 - 2.0 * 2.0, 1e-9);
  int front = 0, walls = 0;
  for (size_t p = 0; p < m.pgons.size(); p++) {
    const std::vector<double> xs = Xs(m, p);
    bool atFront = true;
    for (const std::vector<int32_t>& loop : Loops(m, p)) {
      for (int32_t v : loop) atFront = atFront && m.verts[static_cast<size_t>(v)].y == 0;
    }
    if ((m.pgons[p].status & 0x0030) == 0x0030) {
      walls++;
      EXPECT_FALSE(atFront) << "no wall in the side y = 0";
      continue;
    }
    if (!atFront) continue;
    front++;
    EXPECT_EQ(Loops(m, p).size(), 1u);
    ASSERT_FALSE(xs.empty());
    EXPECT_TRUE((xs.front() == 0 && xs.back() == 1) || (xs.front() == 3 && xs.back() == 4)) << xs.front() << ".." << xs.back();
  }
  EXPECT_EQ(front, 2);
  EXPECT_EQ(walls, 3);
}

// The texture-axis record follows the cut: four lone vertices outside the prism beside a box inside
// it. Named as texture axes they do not keep the body; named as plain references they do, renumbered
// among the kept vertices.
TEST_F(PrismCut, TheTextureAxisRecordFollowsTheKeptVertices) {
  Mesh m = BoxMesh(1.5, 1.5, 0, 2.5, 2.5, 1);
  for (const Coord3D v : {Coord3D{0, 0, 0}, Coord3D{0.5, 0, 0}, Coord3D{0, 0.5, 0}, Coord3D{0, 0, 0.5}}) {
    m.verts.push_back(v);
  }
  for (const int32_t sign : {-1, 1}) {
    SCOPED_TRACE(sign);
    ASSERT_EQ(InitBuildArea(), 0);
    const int32_t body = AddMesh(m);
    ModelBext* xp;
    for (int32_t i = 0; i < 4; i++) GetBext(&xp, body)->coorRef[i] = sign * (9 + i);
    const int16_t r = Cut(body, Square(1, 1, 3, 3));
    if (sign < 0) {
      EXPECT_EQ(r, kCutRemoved);
      EXPECT_EQ(GetStaticBodyNum(), 0);
      continue;
    }
    ASSERT_EQ(r, kCutStored);
    const ReadMesh out = Result();
    ASSERT_EQ(out.verts.size(), 4u);
    EXPECT_TRUE(out.edges.empty());
    for (int32_t i = 0; i < 4; i++) {
      EXPECT_EQ(out.bext.coorRef[i], i + 1);
      const Coord3D v = out.verts[static_cast<size_t>(i)], w = m.verts[static_cast<size_t>(8 + i)];
      EXPECT_EQ(v.x, w.x);
      EXPECT_EQ(v.y, w.y);
      EXPECT_EQ(v.z, w.z);
    }
  }
}

// Outline corners lying on faces of the box: a diamond round a vertical edge of the box (two of its
// corners on the two faces there) and one round a point of a face (two corners on that face). The
// part inside goes, the rest is closed with every edge between two faces and no edge of no length,
// and nothing is reported.
TEST_F(PrismCut, OutlineCornersOnFacesOfTheBodyCutClosedWithoutAReport) {
  struct Case {
    const char* what;
    std::vector<Coord3D> outline;
    double volume;
  };
  const Case cases[] = {
      {"diamond round the edge x = 3, y = 3", {{3, 2, 0}, {4, 3, 0}, {3, 4, 0}, {2, 3, 0}}, 9.0 - 0.5},
      {"diamond round a point of the face x = 3", {{3, 1, 0}, {3.5, 1.5, 0}, {3, 2, 0}, {2.5, 1.5, 0}}, 9.0 - 0.25},
      {"square with a side in the face x = 3", {{2, 1, 0}, {3, 1, 0}, {3, 2, 0}, {2, 2, 0}}, 9.0 - 1.0},
  };
  // The box once on the outline's plane and once above it, where a point of a corner line found in
  // the outline's plane lies off the box.
  for (const double z0 : {0.0, 5.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", box from z = " << z0);
      gPrismReports = 0;
      ASSERT_EQ(InitBuildArea(), 0);
      const int32_t body = AddMesh(BoxMesh(0, 0, z0, 3, 3, z0 + 1));
      const int32_t n = static_cast<int32_t>(c.outline.size());
      int16_t status = -1;
      ASSERT_EQ(CheckPrismCut(n, c.outline.data(), 0, 0, 1, 0, Coord3D{0, 0, 1}, &status), 0) << status;
      CutRec rec;
      ASSERT_EQ(InitPrismCutRec(&rec, n, 0, 0, 1, 0, c.outline.data(), Coord3D{0, 0, 1}), 0);
      ASSERT_EQ(Cut(body, rec), kCutStored);
      const ReadMesh m = Result();
      EXPECT_TRUE(IsClosed(m));
      EXPECT_NE(m.body.status & 0x0001, 0);
      EXPECT_NEAR(Volume(m), c.volume, 1e-9);
      for (const ModelEdge& e : m.edges) {
        const Coord3D a = m.verts[static_cast<size_t>(e.v1)], b = m.verts[static_cast<size_t>(e.v2)];
        EXPECT_GT(std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z), 1e-9) << "an edge of no length";
      }
      EXPECT_EQ(gPrismReports, 0);
    }
  }
}

// A concave outline is refused by the script's check and never becomes a prism cut.
TEST_F(PrismCut, AConcaveOutlineNeverReachesTheCutter) {
  const Coord3D l[6] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  int16_t status = -1;
  EXPECT_EQ(CheckPrismCut(6, l, 0, 0, 1, 0, Coord3D{0, 0, 1}, &status), -1111);
  EXPECT_EQ(status, 6);
}

}  // namespace

}  // namespace prism_cutter_test
