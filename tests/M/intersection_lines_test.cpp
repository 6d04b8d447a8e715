// Intersection lines: a beam through a wall gives one line body outlining the two openings, with the
// wall's colour and attribute set; touching bodies and shadow bodies give none; the step does nothing
// while the lines are current; a user break leaves the step due; near crossings count once; the
// sweep over the bodies' boxes finds what the nested loop finds.
#include "M/intersection_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "store/cut_test_bodies.h"

namespace intersection_lines_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

int gBreakAfter = -1;

class IntersectionLines : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    gBreakAfter = -1;
    ModelStoreHooks hooks{};
    hooks.userBreak = [] { return gBreakAfter >= 0 && gBreakAfter-- == 0; };
    SetModelStoreHooks(&hooks);
    SetModelSlot(17, kSlotComplete);  // the bodies carry attribute sets
    SetModelSlot(16, kSlotDue);       // as a build leaves it
  }
  void TearDown() override {
    SetModelStoreHooks(nullptr);
    ResetEnv3D();
    ReleaseModelStore();
  }
  static int32_t Box(double x0, double y0, double z0, double x1, double y1, double z1, int16_t colour = 1,
                     int16_t type = 5) {
    Mesh m = BoxMesh(x0, y0, z0, x1, y1, z1);
    m.colour = colour;
    m.type = type;
    return AddMesh(m);
  }
  static ModelBody Body(int32_t i) {
    ModelBody* b;
    return *GetBody(&b, i);
  }
  static std::vector<std::array<Coord3D, 2>> Segments(int32_t body) {
    const ModelBody b = Body(body);
    std::vector<std::array<Coord3D, 2>> out;
    for (int32_t e = b.edgeFirst; e >= 1 && e <= b.edgeLast; ++e) {
      ModelEdge* ep;
      const ModelEdge edge = *GetEdge(&ep, e);
      ModelVert* v;
      GetVert(&v, b.vertFirst + edge.v1);
      const Coord3D p{v->x, v->y, v->z};
      GetVert(&v, b.vertFirst + edge.v2);
      out.push_back({p, Coord3D{v->x, v->y, v->z}});
    }
    return out;
  }
};

TEST_F(IntersectionLines, ABeamThroughAWallOutlinesBothOpenings) {
  const int32_t wall = Box(0, 0, 0, 10, 1, 3, 3);
  const int32_t beam = Box(4, -2, 1, 5, 3, 2, 9);
  ASSERT_EQ(SetBodyElemKey(wall, 77), 0);
  const int32_t first = GenerateIntersectionLines(false);
  ASSERT_EQ(first, 3);
  ASSERT_EQ(GetBodyNum(), 3) << "one line body";
  const ModelBody line = Body(first);
  EXPECT_EQ(line.type, kTypeLines);
  EXPECT_EQ(line.color, 3) << "the lower-indexed body's colour";
  int16_t type = 0;
  int32_t key = 0;
  ASSERT_EQ(GetBodyElem(first, &type, &key), 0);
  EXPECT_EQ(key, 77) << "and its attribute set";
  EXPECT_EQ(line.pgonLast - line.pgonFirst + 1, 0) << "edges only";
  const auto segs = Segments(first);
  ASSERT_EQ(segs.size(), 8u);
  int onFront = 0, onBack = 0;
  for (const auto& s : segs) {
    EXPECT_EQ(s[0].y, s[1].y) << "in one face of the wall";
    onFront += s[0].y == 0.0;
    onBack += s[0].y == 1.0;
    for (const Coord3D& p : s) {
      EXPECT_TRUE(p.x >= 4 - 1e-12 && p.x <= 5 + 1e-12 && p.z >= 1 - 1e-12 && p.z <= 2 + 1e-12);
    }
    const double len = std::hypot(s[1].x - s[0].x, s[1].z - s[0].z);
    EXPECT_NEAR(len, 1.0, 1e-12) << "a whole side of the opening";
  }
  EXPECT_EQ(onFront, 4);
  EXPECT_EQ(onBack, 4);
  EXPECT_EQ(GetModelSlot(16), kSlotComplete);
  EXPECT_EQ(GenerateIntersectionLines(false), 1) << "current: nothing to do";
  EXPECT_EQ(GetBodyNum(), 3);
  (void)beam;
}

TEST_F(IntersectionLines, TouchingBodiesAndShadowBodiesGiveNoLines) {
  Box(0, 0, 0, 10, 10, 0.3);  // a slab
  Box(2, 2, 0.3, 3, 3, 1.3);  // a box standing on it
  Box(5, 5, -1, 6, 6, 1, 1, kTypeShadow);  // a shadow body through the slab
  const int32_t first = GenerateIntersectionLines(false);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(GetBodyNum(), 3) << "no line body";
}

// A wall whose opening reaches the floor has concave faces: the reveal's faces meet its front and
// back faces along edges, which are no seams. Neither it, nor the same wall with a sash block standing
// in the opening against both jambs, makes a line body. The front face keeps its normal reversed
// (a negative vector index), as the wall builder stores it: the reveal's head then touches the
// front face's plane from the side the plane's stored vector points to.
TEST_F(IntersectionLines, AConcaveBodyAndABlockTouchingItsRevealsGiveNoLines) {
  const int32_t wall =
      AddMesh(ExtrudedMesh({{0, 0}, {1.9, 0}, {1.9, 1.5}, {3.1, 1.5}, {3.1, 0}, {5, 0}, {5, 2.7}, {0, 2.7}}, -0.3, 0, 0x0010));
  for (int32_t face : {0, 1}) {
    ModelPgon* p = nullptr;
    GetPgon(&p, Body(wall).pgonFirst + face);
    ModelVect* v = nullptr;
    GetVect(&v, Body(wall).vectFirst + std::abs(p->ivect) - 1);
    v->z = -v->z;
    p->ivect = -p->ivect;
  }
  EXPECT_EQ(GenerateIntersectionLines(false), 2);
  EXPECT_EQ(GetBodyNum(), 1) << "no line body of the wall with itself";
  SetModelSlot(16, kSlotDue);
  Box(1.9, 0, -0.3, 3.1, 1.5, -0.2);
  EXPECT_EQ(GenerateIntersectionLines(false), 3);
  EXPECT_EQ(GetBodyNum(), 2) << "a block filling the opening only touches the wall";
}

TEST_F(IntersectionLines, AUserBreakKeepsTheBodiesAndLeavesTheStepDue) {
  Box(0, 0, 0, 10, 1, 3);
  Box(4, -2, 1, 5, 3, 2);
  Box(20, 0, 0, 30, 1, 3);
  Box(24, -2, 1, 25, 3, 2);
  gBreakAfter = 40;
  const int32_t first = GenerateIntersectionLines(false);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(GetModelSlot(16), kSlotDue);
  EXPECT_EQ(GetSlotRun(16), 2);
  EXPECT_GE(GetBodyNum(), 5) << "the first wall's lines were made";
  gBreakAfter = -1;
  ASSERT_GT(GenerateIntersectionLines(false), 1) << "the next step makes them anew";
  int lines = 0;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) lines += Body(i).type == kTypeLines && (Body(i).status & kBodyDeleted) == 0;
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(GetModelSlot(16), kSlotComplete);
}

TEST_F(IntersectionLines, CrossingsCloserThanTheToleranceCountOnce) {
  CrossingList list;
  list.pts = {{1, 0, 0}, {0, 0, 0}, {1.000004, 0.000004, 0}, {2, 0, 0}, {0.000001, 0, 0.000001}};
  SortCrossings(&list);
  ASSERT_EQ(list.pts.size(), 3u);
  EXPECT_EQ(list.pts[0].x, 0.000001) << "the later of two close points stays";
  EXPECT_NEAR(list.pts[1].x, 1.0, 1e-5);
  EXPECT_EQ(list.pts[2].x, 2.0);
  EXPECT_EQ(ComparePoints({1, 2, 3}, {1.000001, 2, 3}), 0);
  EXPECT_EQ(ComparePoints({1, 2, 3}, {1, 2.1, 0}), -1);
  EXPECT_EQ(ComparePoints({1, 3, 3}, {1, 2.1, 9}), 1);
}

TEST_F(IntersectionLines, PairingKeepsThePiecesInBothIntervals) {
  struct Case {
    std::vector<double> a, b;
    std::vector<double> want;  // emitted (from, to) along x
  } const cases[] = {
      {{0, 4}, {1, 2}, {1, 2}},
      {{0, 4}, {3, 6}, {3, 4}},
      {{2, 5}, {0, 3}, {2, 3}},
      {{0, 1}, {2, 3}, {}},
      {{0, 2, 4, 6}, {1, 5}, {1, 2, 4, 5}},
      {{0}, {0, 1}, {}},
      // Intervals that meet end to end (either order) share a point, no piece of line.
      {{0, 1}, {1, 2}, {}},
      {{1, 2}, {0, 1}, {}},
      {{1.9, 3.1}, {0, 1.9, 3.1, 5}, {}},
  };
  for (const Case& c : cases) {
    CrossingList a, b;
    for (double x : c.a) a.pts.push_back({x, 0, 0});
    for (double x : c.b) b.pts.push_back({x, 0, 0});
    static std::vector<double> got;
    got.clear();
    PairCrossings(&a, &b, nullptr, [](BodyCtx*, const Coord3D& p, const Coord3D& q) -> int16_t {
      got.push_back(p.x);
      got.push_back(q.x);
      return 0;
    });
    EXPECT_EQ(got, c.want);
  }
}

// The sweep along x gives the pairs of the nested loop in its order: the same line bodies, vertex for
// vertex, as the pass over explicit lists.
TEST_F(IntersectionLines, TheSweepFindsWhatTheNestedLoopFinds) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(0, 30), size(0.5, 4);
  for (int i = 0; i < 40; ++i) {
    const double x = at(rng), y = at(rng), z = at(rng) / 5;
    Box(x, y, z, x + size(rng), y + size(rng), z + size(rng), static_cast<int16_t>(i % 5 + 1));
  }
  const int32_t n = GetBodyNum();
  std::vector<int32_t> list;
  for (int32_t i = 1; i <= n; ++i) list.push_back(i);
  std::vector<std::vector<double>> runs;
  for (bool swept : {true, false}) {
    const int32_t n0 = GetBodyNum();
    BodyCtx ctx{};
    ASSERT_EQ(IntersectBodies(n, swept ? nullptr : list.data(), n, swept ? nullptr : list.data(), 28, nullptr,
                              false, false, true, true, &ctx),
              0);
    std::vector<double> coords;
    for (int32_t b = n0 + 1; b <= GetBodyNum(); ++b) {
      for (const auto& s : Segments(b)) {
        for (const Coord3D& p : s) coords.insert(coords.end(), {p.x, p.y, p.z});
      }
    }
    runs.push_back(coords);
  }
  EXPECT_FALSE(runs[0].empty()) << "some boxes cross";
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace

}  // namespace intersection_lines_test
