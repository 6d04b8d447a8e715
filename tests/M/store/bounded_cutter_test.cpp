// The bounded-plane cutter: the slab's tolerance edges, a notch crossing from the main plane to the
// second plane (a fold-line vertex), a slot between the second and the depth planes, a record without
// a far side, concave faces whose paths over the region's surface overlap (re-paired on one face and
// across a fold line), and the walk's pieces: unfolded coordinates and their order, the paths, the
// relink of two overlapping paths and the step along a contour.
#include "M/store/bounded_cutter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "M/store/cut_build_area.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "cut_test_bodies.h"

namespace bounded_cutter_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

class BoundedCut : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelStoreHooks hooks{};
    hooks.reportError = [](int16_t item, int32_t number) -> int16_t {
      ADD_FAILURE() << "error (" << item << ", " << number << ")";
      return -1111;
    };
    SetModelStoreHooks(&hooks);
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(InitBuildArea(), 0);
  }
  void TearDown() override {
    FreeBuildArea();
    ReleaseModelStore();
    SetModelStoreHooks(nullptr);
  }
  int16_t Cut(int32_t body, const CutRec& rec) {
    uint8_t cap = 1;
    const CutterEnv env = StaticEnv(body, &rec, &cap);
    return CutBodyByBoundedPlane(env);
  }
  ReadMesh Result() { return ReadBody(StaticCutSource(), GetStaticBodyNum()); }
};

// Removes z > 0 where 0 < x < depth (x > 0 without a far side).
CutRec Slab(double depth, bool farSide = true) {
  CutRec r;
  if (farSide) {
    InitBoundedCutRec(&r, 0, 0, 1, 0, 0, 0, 1, 0, 0, depth);
  } else {
    InitOpenBoundedCutRec(&r, 0, 0, 1, 0, 0, 0, 1, 0, 0);
  }
  return r;
}

TEST_F(BoundedCut, PointsAtTheSlabsTolerancesLieInTheSlab) {
  // g2 = 0.00001 is not before the slab and g2 = depth - 0.00001 not beyond it: the box is removed.
  const int32_t body = AddMesh(BoxMesh(0.00001, 0, 1, 1.0 - 0.00001, 1, 2));
  EXPECT_EQ(Cut(body, Slab(1.0)), kCutRemoved);
  // A box behind the main plane: every vertex has that reason.
  EXPECT_EQ(Cut(AddMesh(BoxMesh(0, 0, -2, 1, 1, -1)), Slab(1.0)), kCutUnchanged);
  EXPECT_EQ(GetStaticBodyNum(), 0);
}

TEST_F(BoundedCut, ANotchFromTheMainPlaneToTheSecondMakesFoldLineVertices) {
  ASSERT_EQ(Cut(AddMesh(BoxMesh(-1, 0, -0.5, 0.5, 1, 0.5)), Slab(1.0)), kCutStored);
  const ReadMesh m = Result();
  int fold = 0;
  for (const Coord3D& v : m.verts) fold += (v.x == 0 && v.z == 0) ? 1 : 0;
  EXPECT_EQ(fold, 2) << "one on fold line 1 in the front face and one in the back";
  int crossed = 0;
  for (size_t p = 0; p < m.pgons.size(); p++) {
    if ((m.pgons[p].status & 0x0030) == 0x0010) {
      crossed++;
      EXPECT_NEAR(std::fabs(m.normals[p].y), 1.0, 1e-12) << "the front and back faces";
    }
  }
  EXPECT_EQ(crossed, 2);
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 1.5 - 0.5 * 0.5, 1e-9);
}

TEST_F(BoundedCut, ASlotHasACapOnEachOfItsThreeFaces) {
  ASSERT_EQ(Cut(AddMesh(BoxMesh(-1, 0, -0.5, 1, 1, 0.5)), Slab(0.25)), kCutStored);
  const ReadMesh m = Result();
  std::vector<Coord3D> caps;
  for (size_t p = 0; p < m.pgons.size(); p++) {
    if ((m.pgons[p].status & 0x0030) == 0x0030) caps.push_back(m.normals[p]);
  }
  ASSERT_EQ(caps.size(), 3u);
  int main = 0, second = 0, depth = 0;
  for (const Coord3D& n : caps) {
    main += n.z == 1 ? 1 : 0;
    second += n.x == 1 ? 1 : 0;
    depth += n.x == -1 ? 1 : 0;
  }
  EXPECT_EQ(main, 1);
  EXPECT_EQ(second, 1) << "face 1 takes the second normal";
  EXPECT_EQ(depth, 1) << "face 2 the second normal negated";
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 2.0 - 0.25 * 0.5, 1e-9);
}

TEST_F(BoundedCut, WithoutAFarSideThereIsNoDepthFace) {
  ASSERT_EQ(Cut(AddMesh(BoxMesh(-1, 0, -0.5, 1, 1, 0.5)), Slab(0.25, false)), kCutStored);
  const ReadMesh m = Result();
  for (size_t p = 0; p < m.pgons.size(); p++) {
    if ((m.pgons[p].status & 0x0030) == 0x0030) {
      EXPECT_NE(m.normals[p].x, -1.0) << "no face 2";
    }
  }
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 2.0 - 1.0 * 0.5, 1e-9);
}

TEST_F(BoundedCut, ABoxStraddlingTheSecondPlaneIsCappedInIt) {
  // Entirely on the removed side of the main plane: the cut lies in the second plane only.
  ASSERT_EQ(Cut(AddMesh(BoxMesh(-1, 0, 1, 1, 1, 2)), Slab(5.0)), kCutStored);
  const ReadMesh m = Result();
  int caps = 0;
  for (size_t p = 0; p < m.pgons.size(); p++) {
    if ((m.pgons[p].status & 0x0030) == 0x0030) {
      caps++;
      EXPECT_EQ(m.normals[p].x, 1.0);
    }
  }
  EXPECT_EQ(caps, 1);
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 1.0, 1e-9);
}

// Tops and bottoms of an extruded body (normal along z), and the region's caps.
struct Faces {
  std::vector<size_t> tops, caps;
};
Faces SplitFaces(const ReadMesh& m) {
  Faces f;
  for (size_t p = 0; p < m.pgons.size(); p++) {
    if ((m.pgons[p].status & 0x0030) == 0x0030) {
      f.caps.push_back(p);
    } else if (m.normals[p].z > 0.5) {
      f.tops.push_back(p);
    }
  }
  return f;
}

TEST_F(BoundedCut, AUFaceCutAcrossBothLegsKeepsItsBaseWhole) {
  // Removes y > 2 for -1 < x < 4: the tops of both legs. The outer stretch of the U's face and the
  // inner one are each closed straight across; the repair re-pairs the two overlapping closing edges
  // into one per leg.
  CutRec rec;
  InitBoundedCutRec(&rec, 0, 1, 0, -1, 2, 0, 1, 0, 0, 5.0);
  ASSERT_EQ(Cut(AddMesh(UBlock()), rec), kCutStored);
  const ReadMesh m = Result();
  const Faces f = SplitFaces(m);
  ASSERT_EQ(f.tops.size(), 1u);
  const auto loops = Loops(m, f.tops[0]);
  ASSERT_EQ(loops.size(), 1u) << "one contour: without the repair it has two that overlap";
  EXPECT_EQ(loops[0].size(), 8u);
  for (size_t p : f.caps) EXPECT_EQ(m.normals[p].y, 1.0) << "every cap lies in the main plane";
  EXPECT_EQ(f.caps.size(), 2u) << "one square per leg";
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 5.0, 1e-12);
}

TEST_F(BoundedCut, PathsOverlappingAcrossAFoldLineArePairedOnEachFace) {
  // A C-shaped block round fold line 1 (x = 0, y = 0), which lies in its gap: arm A runs into the
  // region through face 1 (x = 0), arm B through face 0 (y = 0). Each stretch of the face's boundary
  // is closed over the fold point first; the repair pairs the cut points of each arm on its own face
  // and gives the fold point up.
  const Mesh c = ExtrudedMesh({{-2, -2}, {1, -2}, {1, 0.3}, {0.5, 0.3}, {0.5, -1.5}, {-1.5, -1.5}, {-1.5, 0.5},
                               {1, 0.5}, {1, 1}, {-2, 1}},
                              0, 1, 0x0010);
  CutRec rec;
  InitOpenBoundedCutRec(&rec, 0, 1, 0, 0, 0, 0, 1, 0, 0);
  ASSERT_EQ(Cut(AddMesh(c), rec), kCutStored);
  const ReadMesh m = Result();
  for (const Coord3D& v : m.verts) EXPECT_FALSE(v.x == 0 && v.y == 0) << "no fold point: z " << v.z;
  const Faces f = SplitFaces(m);
  ASSERT_EQ(f.tops.size(), 1u);
  EXPECT_EQ(Loops(m, f.tops[0]).size(), 1u);
  int onFace1 = 0, onFace0 = 0;
  for (size_t p : f.caps) {
    onFace1 += m.normals[p].x == 1.0 ? 1 : 0;
    onFace0 += m.normals[p].y == 1.0 ? 1 : 0;
  }
  EXPECT_EQ(onFace1, 1);
  EXPECT_EQ(onFace0, 1);
  EXPECT_EQ(f.caps.size(), 2u);
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 4.9 - 0.5 - 0.15, 1e-12);
}

TEST(BoundedWalk, PathsRunOverTheSidesBetweenTheirEnds) {
  std::vector<BoundedPathEdge> path;
  BoundedRelink rl;
  rl.L = 10;
  rl.path = &path;
  struct Case {
    int32_t sx, ss;
    std::vector<int32_t> sides, points;  // points: the ends of the path's edges in order
  };
  const int32_t x = 3, s = 4;
  for (const Case& c : {Case{1, 1, {1}, {x, s}}, Case{0, 1, {0, 1}, {x, FoldPointRef(1), s}},
                        Case{2, 0, {2, 1, 0}, {x, FoldPointRef(2), FoldPointRef(1), s}},
                        Case{1, 2, {1, 2}, {x, FoldPointRef(2), s}}}) {
    path.clear();
    int32_t entries[3];
    const int32_t n = MakeBoundedPath(&rl, x, c.sx, s, c.ss, nullptr, 0, entries);
    ASSERT_EQ(n, static_cast<int32_t>(c.sides.size())) << c.sx << " " << c.ss;
    for (int32_t k = 0; k < n; k++) {
      const BoundedPathEdge& e = path[static_cast<size_t>(k)];
      EXPECT_EQ(e.side, c.sides[static_cast<size_t>(k)]);
      EXPECT_EQ(e.v1, c.points[static_cast<size_t>(k)]);
      EXPECT_EQ(e.v2, c.points[static_cast<size_t>(k) + 1]);
      EXPECT_EQ(entries[k], (k < n - 1 ? -1 : 1) * (11 + k)) << "path edges negative, the last positive";
    }
  }
  int32_t entries[3];
  EXPECT_EQ(MakeBoundedPath(&rl, x, 3, s, 0, nullptr, 0, entries), -1) << "no side 3";
}

TEST(BoundedWalk, OverlappingPathsExchangeTheirEnds) {
  ModelStoreHooks hooks{};
  hooks.reportError = [](int16_t, int32_t) -> int16_t { return -1111; };
  SetModelStoreHooks(&hooks);
  // L = 4. The first segment runs from vertex 0 (face 1) over fold line 1 to vertex 1 (face 0), the
  // second from vertex 2 (face 0) over the same fold line to vertex 3 (face 1).
  std::vector<BoundedPathEdge> path = {{0, FoldPointRef(1), 0, false, -1}, {FoldPointRef(1), 1, 1, false, -1},
                                       {2, FoldPointRef(1), 1, false, -1}, {FoldPointRef(1), 3, 0, false, -1}};
  BoundedRelink rl;
  rl.L = 4;
  rl.path = &path;
  const std::vector<int32_t> list = {1, -5, 6, 2, 0, 3, -7, 8, 4};
  CapSeg first{1, 2, -5, {-1, -1, 0}, {0, 1, 0}};
  CapSeg second{0, 2, -7, {-1, -0.5, 0}, {0, 0.5, 0}};
  CapRelink out{};
  ASSERT_EQ(SwapBoundedCapLinks(&first, &second, 0, list, &out, &rl), 0);
  EXPECT_EQ(out.pos[0], 1);
  EXPECT_EQ(out.pos[1], 6);
  EXPECT_EQ(out.occupies[0], 2);
  EXPECT_EQ(out.occupies[1], 2);
  EXPECT_TRUE(out.separatorBetween);
  // Both new paths stay on one face: one edge each, the old records taken again, the rest given up.
  ASSERT_EQ(out.nRepl[0], 1);
  ASSERT_EQ(out.nRepl[1], 1);
  EXPECT_EQ(out.repl[0][0], 5);
  EXPECT_EQ(out.repl[1][0], 7);
  EXPECT_EQ(path[0].v1, 0);
  EXPECT_EQ(path[0].v2, 3);
  EXPECT_EQ(path[0].side, 0);
  EXPECT_EQ(path[2].v1, 2);
  EXPECT_EQ(path[2].v2, 1);
  EXPECT_EQ(path[2].side, 1);
  EXPECT_TRUE(path[1].givenUp);
  EXPECT_TRUE(path[3].givenUp);
  // The second record goes on as the first's extent.
  EXPECT_EQ(second.orient, 1);
  EXPECT_EQ(second.firstEntry, 7);
  EXPECT_EQ(second.kind, 1);
  EXPECT_EQ(second.p1[1], 0.5);
  EXPECT_EQ(second.p2[1], 1.0);
  // A single edge cannot be paired with a path; a segment not in the list is refused.
  CapSeg single{1, 1, 5, {0, 0, 0}, {0, 1, 0}};
  CapSeg path2{0, 2, -7, {0, 0, 0}, {0, 1, 0}};
  EXPECT_LT(SwapBoundedCapLinks(&single, &path2, 0, {5, 0, -7, 8}, &out, &rl), 0);
  CapSeg missing{0, 1, 9, {0, 0, 0}, {0, 1, 0}};
  EXPECT_LT(SwapBoundedCapLinks(&single, &missing, 0, {5, 0, -7, 8}, &out, &rl), 0);
  SetModelStoreHooks(nullptr);
}

TEST(BoundedWalk, UnfoldedPointsAndContourSteps) {
  struct Case {
    std::array<double, 3> a, b;
    int byPosition, byAlong;
  };
  for (const Case& c : {Case{{-1, 5, 0}, {0, -5, 0}, -1, -1},          // the face code decides first
                        Case{{0, 1, 0}, {0, 1.000009, -1}, 1, 1},      // positions within 0.00001 are equal
                        Case{{0, 1, 0}, {0, 1.00002, -1}, -1, 1},      // the along coordinate breaks the tie
                        Case{{0, 1, 2e-10}, {0, 1, 0}, 1, 1}, Case{{0, 1, 5e-11}, {0, 1, 0}, 0, 0}}) {
    EXPECT_EQ(CompareUnfolded(c.a.data(), c.b.data()), c.byPosition) << c.a[1] << " " << c.b[1];
    EXPECT_EQ(CompareUnfoldedAlong(c.a.data(), c.b.data()), c.byAlong) << c.a[1] << " " << c.b[1];
  }
  // Segments by first point, then by second point in reverse.
  const CapSeg s1{1, 1, 1, {0, 0, 0}, {0, 2, 0}}, s2{1, 1, 2, {0, 0, 0}, {0, 1, 0}}, s3{1, 1, 3, {0, 1, 0}, {0, 3, 0}};
  EXPECT_TRUE(CompareUnfoldedSegs(s1, s2));
  EXPECT_FALSE(CompareUnfoldedSegs(s2, s1));
  EXPECT_TRUE(CompareUnfoldedSegs(s2, s3));
  // Steps wrap to the contour's first entry at a separator and at the list end.
  const std::vector<int32_t> list = {1, 2, 3, 0, 4, 5};
  const std::vector<int32_t> next = {1, 2, 0, -1, 5, 4};
  for (int32_t i : {0, 1, 2, 4, 5}) EXPECT_EQ(NextContourStart(list, i), next[static_cast<size_t>(i)]) << i;
}

TEST(UnfoldCutPoint, FacesUnfoldIntoOneLine) {
  CutRec r = Slab(2.0);
  struct Case {
    Coord3D p;
    double code, pos;
  };
  for (const Case& c : {Case{{1, 0, 0}, 0, 1}, Case{{0, 0, 0.5}, -1, -0.5}, Case{{2, 0, 0.5}, 1, 2.5},
                        Case{{-1, 0, 0}, 0, 0}, Case{{3, 0, 0}, 0, 2}}) {
    double x = c.p.x, y = c.p.y, z = c.p.z;
    UnfoldCutPoint(r, &x, &y, &z);
    EXPECT_EQ(x, c.code) << c.p.x << " " << c.p.z;
    EXPECT_DOUBLE_EQ(y, c.pos) << c.p.x << " " << c.p.z;
  }
  EXPECT_EQ(RoundFaceCode(-0.6), -1);
  EXPECT_EQ(RoundFaceCode(0.5), 1);
  EXPECT_EQ(RoundFaceCode(0.49), 0);
}

}  // namespace

}  // namespace bounded_cutter_test
