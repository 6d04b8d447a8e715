// The prism cutter's steps: where a point lies against a side's face, where an edge meets it, the
// projection of an edge along the direction for the hole test, and small bodies that each lean on one
// step: a box cut clean through by a prism (the boundary walk splits its faces), a prism that only
// touches a vertex or an edge of a box, a box face lying in a side of the prism, the texture-axis
// record, and a concave outline that never reaches the cutter.
#include "M/store/CP/prism_cutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "M/store/CP/region_cut.h"
#include "M/store/cut_build_area.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "cut_test_bodies.h"

namespace prism_steps_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

// A vertical prism over the square x0..x1, y0..y1 (counter-clockwise about the direction): side 0
// runs along y = y0, side 1 along x = x1, side 2 along y = y1, side 3 along x = x0.
CutRec Square(double x0, double y0, double x1, double y1, Coord3D dir = Coord3D{0, 0, 1}) {
  const Coord3D pts[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  CutRec r;
  EXPECT_EQ(InitPrismCutRec(&r, 4, 0, 0, 1, 0, pts, dir), 0);
  return r;
}

CutRegion RegionOf(const CutRec& rec) {
  CutRegion region;
  EXPECT_TRUE(PrismRegion(rec, &region));
  return region;
}

TEST(PrismSteps, APointLiesOnASideFaceOnlyOnItsPlaneAndBetweenItsEdgeLines) {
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

TEST(PrismSteps, AnEdgeHitsASideFaceWhereItCrossesItsPlaneWithinTheFace) {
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

TEST(PrismSteps, APlanEdgeIsTheEdgeProjectedAlongTheDirection) {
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

class PrismStepBodies : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(InitBuildArea(), 0);
  }
  void TearDown() override {
    FreeBuildArea();
    ReleaseModelStore();
  }
  CutResult Cut(int32_t body, const CutRec& rec, uint8_t* cap = nullptr) {
    uint8_t own = 1;
    const CutterEnv env = StaticEnv(body, &rec, cap != nullptr ? cap : &own);
    return CutBodyByPrism(env);
  }
  static ReadMesh Result() { return ReadBody(StaticCutSource(), GetStaticBodyNum()); }
  // The polygons whose normal is n, and all their vertices' x.
  static std::vector<size_t> FacesAlong(const ReadMesh& m, Coord3D n) {
    std::vector<size_t> out;
    for (size_t p = 0; p < m.normals.size(); p++) {
      const Coord3D& k = m.normals[p];
      if (std::fabs(k.x - n.x) + std::fabs(k.y - n.y) + std::fabs(k.z - n.z) < 1e-9) out.push_back(p);
    }
    return out;
  }
  static std::vector<double> Xs(const ReadMesh& m, size_t p) {
    std::vector<double> xs;
    for (const std::vector<int32_t>& loop : Loops(m, p)) {
      for (int32_t v : loop) xs.push_back(m.verts[static_cast<size_t>(v)].x);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    return xs;
  }
};

// The prism crosses the whole slab from front to back: every face it crosses is rebuilt by the walk,
// the top and bottom fall into two pieces each, and the two sides inside the slab get walls.
TEST_F(PrismStepBodies, APrismClearThroughABoxSplitsItsTopAndBottomAndWallsBothCuts) {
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
TEST_F(PrismStepBodies, APrismTouchingAnEdgeOrAVertexLeavesTheBoxAlone) {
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
TEST_F(PrismStepBodies, ABoxFaceInASideOfThePrismLosesThePartInsideWithoutAWallThere) {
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
TEST_F(PrismStepBodies, TheTextureAxisRecordFollowsTheKeptVertices) {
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
    const CutResult r = Cut(body, Square(1, 1, 3, 3));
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

// A concave outline is refused by the script's check and never becomes a prism cut.
TEST_F(PrismStepBodies, AConcaveOutlineNeverReachesTheCutter) {
  const Coord3D l[6] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  int16_t status = -1;
  EXPECT_EQ(CheckPrismCut(6, l, 0, 0, 1, 0, Coord3D{0, 0, 1}, &status), -1111);
  EXPECT_EQ(status, 6);
}

}  // namespace

}  // namespace prism_steps_test
