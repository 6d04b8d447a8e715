// The bounded-plane cutter: the slab's tolerance edges, a notch crossing from the main plane to the
// second plane (a fold-line vertex), a slot between the second and the depth planes, a record without
// a far side, and the unfolded coordinates.
#include "M/store/bounded_cutter.h"

#include <gtest/gtest.h>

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
