// Model polygon tests: classification, orientation, plane frames, containment and the splitting of
// polygons with several outlines, read through the model accessors.
#include "geom/model_polygons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "M/store/model_arrays.h"
#include "geom/geom_tolerances.h"

namespace model_polygons_test {

namespace {

// Builds contours in the model: vertices from 0-based offset 0, edges from relative number 1, so the
// bases are vertBase 1 (absolute vertex = 1 + offset) and edgeBase 0.
class ModelPolygons : public ::testing::Test {
 protected:
  // Contours take their numbers from the counts of the model arrays, which outlive a test, so the
  // arrays are emptied before and after. The first contour of a test thus has vertices 1 up and
  // edges 1 up.
  void SetUp() override { ResetModel3D(); }
  void TearDown() override { ResetModel3D(); }

  // Adds a closed contour of plan points at height z; returns its edge entries (walking forward).
  std::vector<int32_t> AddContour(const std::vector<Coord>& pts, double z = 0.0, uint16_t status = 0) {
    // Both counts are read before anything is added: v0 is the offset of the contour's first
    // vertex, e0 the number of edges before it. For a square added first, the edges run 0-1, 1-2,
    // 2-3 and, by the modulo, 3-0, and the entries are 1, 2, 3, 4. Edge numbers start at 1 because
    // an entry's sign gives the walking direction and 0 separates contours.
    int32_t v0 = GetVertNum();
    int32_t e0 = GetEdgeNum();
    for (const Coord& p : pts) AddModelVert(false, p.x, p.y, z);
    std::vector<int32_t> entries;
    int32_t n = static_cast<int32_t>(pts.size());
    for (int32_t i = 0; i < n; i++) {
      ModelEdge e{status, 0, v0 + i, v0 + (i + 1) % n, -2, -2};  // polygons still to be found
      AddModelEdge(false, &e);
      entries.push_back(e0 + i + 1);
    }
    return entries;
  }
  // Turning a contour round takes both steps, the order and the signs: {1, 2, 3, 4} becomes {-4,
  // -3, -2, -1}. Reversing the order alone would leave edges that no longer join end to start.
  static std::vector<int32_t> Reversed(std::vector<int32_t> e) {
    std::vector<int32_t> r;
    for (auto it = e.rbegin(); it != e.rend(); ++it) r.push_back(-*it);
    return r;
  }
  // The 0 stands between contours only, not after the last. An empty first contour therefore gives
  // a list that starts with 0, which the splitting test uses as bad input.
  static std::vector<int32_t> Join(const std::vector<std::vector<int32_t>>& contours) {
    std::vector<int32_t> all;
    for (size_t i = 0; i < contours.size(); i++) {
      if (i > 0) all.push_back(0);
      all.insert(all.end(), contours[i].begin(), contours[i].end());
    }
    return all;
  }
  // The normal is looked up by number, so a test must add its vector before reading through this;
  // a negative number means the opposite normal.
  PgonReader Reader(int32_t normalInd = 1) const {
    return PgonReader{0, normalInd, 0, 1, GetEdge, GetVert, GetVect};
  }
  int16_t Classify(const std::vector<int32_t>& e) {
    return ClassifyPgon(static_cast<int32_t>(e.size()), e.data(), 0, 1, GetEdge, GetVert);
  }
};

// Seen from +z the square runs counter-clockwise and the hole clockwise, the senses the
// orientation checks and the splitting expect of an outline and its hole.
const std::vector<Coord> kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
const std::vector<Coord> kHoleCw = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};

TEST_F(ModelPolygons, ClassifyConvexConcaveHolesAndSmoothEdges) {
  EXPECT_EQ(Classify(AddContour({{0, 0}, {3, 0}, {4, 2}, {0, 3}})), 0);
  // The corner at (1, 1) turns right while the others turn left, which makes the L concave.
  EXPECT_EQ(Classify(AddContour({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})), kPgonConcave);
  // The value is compared whole, so this also shows that the clockwise turns of a hole do not set
  // the concave bit.
  EXPECT_EQ(Classify(Join({AddContour(kSquare), AddContour(kHoleCw)})), kPgonHasHoles);
  // A point in the middle of a straight side leaves a convex outline convex.
  EXPECT_EQ(Classify(AddContour({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}})), 0);
  EXPECT_EQ(Classify(AddContour({{0, 0}, {1, 0}, {0, 1}}, 0.0, kEdgeSmooth)), kPgonSmoothEdge)
      << "a triangle is only looked at for smooth edges";
  std::vector<int32_t> quad = AddContour({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ModelEdge* e;
  // The edge is changed in place in the model, after the contour was built, so that one smooth
  // edge among four is seen to be enough.
  GetEdge(&e, quad[2])->status = kEdgeSmooth;
  EXPECT_EQ(Classify(quad), kPgonSmoothEdge);
}

TEST_F(ModelPolygons, SameVertexWithinTolerance) {
  AddModelVert(false, 1, 1, 1);
  AddModelVert(false, 1.000009, 1, 1);
  AddModelVert(false, 1.00002, 1, 1);
  // The result tells two kinds of sameness apart: 1 for the same vertex number, 2 for different
  // vertices at one place. Here 9e-6 apart still counts as one place and 2e-5 does not.
  EXPECT_EQ(SameModelVertex(1, 1, GetVert), 1);
  EXPECT_EQ(SameModelVertex(1, 2, GetVert), 2);
  EXPECT_EQ(SameModelVertex(1, 3, GetVert), 0);
}

TEST_F(ModelPolygons, PlaneFrameLooksFromTheNormal) {
  AddModelVect(false, 0, 0, -1);
  double ca, sa, cb, sb;
  GetPgonPlaneFrame(0, 1, &ca, &sa, &cb, &sb, GetVect);
  EXPECT_EQ(ca, -1.0);
  EXPECT_EQ(cb, -1.0);
  EXPECT_EQ(sa, 0.0);
  EXPECT_EQ(sb, 0.0);
  double x = 2, y = 3, z = 5;
  // The same formula turns a model point into plan coordinates: u = (2 * -1) * -1 = 2 and v = 3 *
  // -1 = -3. Seen from below y is mirrored, so a contour that is counter-clockwise about its
  // normal stays so in the plan.
  double u = (x * ca + y * sa) * cb - z * sb, v = y * ca - x * sa;
  EXPECT_EQ(u, 2.0);
  EXPECT_EQ(v, -3.0);
  // A negative index is the negated normal: straight up.
  GetPgonPlaneFrame(0, -1, &ca, &sa, &cb, &sb, GetVect);
  EXPECT_EQ(ca, 1.0);
  // A tilted normal: the frame keeps lengths in the polygon's plane and maps the normal to the
  // viewing axis.
  double s = 1.0 / std::sqrt(3.0);
  AddModelVect(false, s, s, s);
  GetPgonPlaneFrame(0, 2, &ca, &sa, &cb, &sb, GetVect);
  auto map = [&](double px, double py, double pz, double* pu, double* pv) {
    *pu = (px * ca + py * sa) * cb - pz * sb;
    *pv = py * ca - px * sa;
  };
  double u1, v1, u2, v2;
  map(1, -1, 0, &u1, &v1);  // in the plane x + y + z = 0
  map(0, 1, -1, &u2, &v2);
  EXPECT_NEAR(std::hypot(u1, v1), std::sqrt(2.0), 1e-12);
  // The difference of the two vectors is (1, -2, 1), of length sqrt(6). Checking it besides a
  // single length shows that the angle between them is kept too.
  EXPECT_NEAR(std::hypot(u1 - u2, v1 - v2), std::sqrt(6.0), 1e-12);
  map(s, s, s, &u1, &v1);
  EXPECT_NEAR(u1, 0.0, 1e-12);
  EXPECT_NEAR(v1, 0.0, 1e-12);
}

TEST_F(ModelPolygons, OrientationChecks) {
  AddModelVect(false, 0, 0, 1);
  std::vector<int32_t> out = AddContour(kSquare);
  std::vector<int32_t> hole = AddContour(kHoleCw);
  // The results are 0 for good orientation, 1 for an outline turning the wrong way, 2 for such a
  // hole, 3 for an empty contour and 4 for an outline without area. With all false only the
  // outline is examined.
  auto check = [&](const std::vector<int32_t>& e, bool all, bool strict, int32_t normal = 1) {
    return CheckPgonOrient(0, normal, 0, 1, static_cast<int32_t>(e.size()), e.data(), all, strict, GetEdge,
                           GetVert, GetVect);
  };
  EXPECT_EQ(check(Join({out, hole}), true, false), 0);
  EXPECT_EQ(check(Join({out, hole}), true, false, -1), 1) << "seen from below the outline turns clockwise";
  EXPECT_EQ(check(Reversed(out), true, false), 1);
  EXPECT_EQ(check(Join({out, Reversed(hole)}), true, false), 2);
  EXPECT_EQ(check(Join({out, Reversed(hole)}), false, false), 0) << "holes not looked at";
  std::vector<int32_t> empty = out;
  empty.push_back(0);
  // Two separators in a row enclose a contour without edges.
  empty.push_back(0);
  empty.insert(empty.end(), hole.begin(), hole.end());
  EXPECT_EQ(check(empty, true, false), 3);
  std::vector<int32_t> flat = AddContour({{0, 0}, {1, 0}, {2, 0}});
  EXPECT_EQ(check(flat, true, false), 4);
  // A sliver of area 1e-6, clockwise: only the strict test fails it.
  std::vector<int32_t> sliver = AddContour({{0, 0}, {0, 1e-6}, {1, 1e-6}, {1, 0}});
  EXPECT_EQ(check(sliver, true, false), 0);
  EXPECT_EQ(check(sliver, true, true), 1);
  // Despite the name the result is a sense of turning, not an area: 1 for clockwise about the
  // normal, 0 for counter-clockwise, and -1111 when there are too few edges to enclose anything.
  EXPECT_EQ(ContourSignedArea(4, Reversed(out).data(), 0, 1, 0, 1, GetEdge, GetVert, GetVect), 1);
  EXPECT_EQ(ContourSignedArea(4, out.data(), 0, 1, 0, 1, GetEdge, GetVert, GetVect), 0);
  EXPECT_EQ(ContourSignedArea(2, out.data(), 0, 1, 0, 1, GetEdge, GetVert, GetVect), -1111);
}

TEST_F(ModelPolygons, PlaneTurnSignAndFlatConvexQuad) {
  AddModelVect(false, 0, 0, 1);
  AddContour({{0, 0}, {1, 0}, {1, 1}, {0, 1}});                // vertices 1-4
  AddModelVert(false, 0, 0, 0);                                // 5
  AddModelVert(false, 1, 1, 0);                                // 6
  AddModelVert(false, 1, 0, 0);                                // 7
  AddModelVert(false, 0, 1, 0);                                // 8
  // The sign is positive for a clockwise turn seen against the normal: from (1, 1) to (1, 0) to
  // (0, 0) is a right turn. Negating the normal flips it, and a repeated vertex gives no turn at
  // all.
  EXPECT_EQ(PlaneTurnSign(1, 3, 2, 1, GetVert, GetVect), 1);
  EXPECT_EQ(PlaneTurnSign(1, 1, 2, 3, GetVert, GetVect), -1);
  EXPECT_EQ(PlaneTurnSign(-1, 1, 2, 3, GetVert, GetVect), 1);
  EXPECT_EQ(PlaneTurnSign(1, 1, 2, 2, GetVert, GetVect), 0);
  // The argument is the first of four consecutive vertex numbers, so the order in which vertices
  // were added matters. Vertices 5 to 8 go (0, 0), (1, 1), (1, 0), (0, 1), whose first and third
  // sides cross at (0.5, 0.5).
  EXPECT_EQ(IsFlatConvexQuad(1), 0);
  EXPECT_EQ(IsFlatConvexQuad(5), 16) << "crossed quadrilateral";
  AddModelVert(false, 0, 0, 0);
  AddModelVert(false, 1, 0, 0);
  AddModelVert(false, 1, 1, 0.5);
  AddModelVert(false, 0, 1, 0);
  EXPECT_EQ(IsFlatConvexQuad(9), 16) << "not flat";
}

TEST_F(ModelPolygons, ContoursTouchingAtAVertexAreDecidedByTheNext) {
  AddModelVect(false, 0, 0, 1);
  std::vector<int32_t> big = AddContour(kSquare);
  // The corner gets a vertex of its own, so the touch can be found only by position. Being on the
  // boundary it decides nothing, and the next vertex does: (2, 1) is inside the square, (6, 5)
  // outside.
  std::vector<int32_t> in = AddContour({{0, 0}, {2, 1}, {1, 2}});       // shares corner (0, 0)
  std::vector<int32_t> out = AddContour({{4, 4}, {6, 5}, {5, 6}});      // shares corner (4, 4)
  auto inside = [&](const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    return ModelContourInside(static_cast<int32_t>(a.size()), a.data(), static_cast<int32_t>(b.size()), b.data(), 0,
                              1, 0, 1, GetEdge, GetVert, GetVect);
  };
  EXPECT_TRUE(inside(in, big));
  EXPECT_FALSE(inside(out, big));
  EXPECT_FALSE(inside(big, in));
  // The plan version takes point numbers that start at 1, so the first entry is filler. Here the
  // contours share the corner by number, not just by position.
  const Coord pts[] = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 1}, {1, 2}, {6, 5}, {5, 6}};
  const int32_t sq[] = {1, 2, 3, 4}, tin[] = {1, 5, 6}, tout[] = {3, 7, 8};
  EXPECT_TRUE(PlanContourInside(3, tin, 4, sq, pts));
  EXPECT_FALSE(PlanContourInside(3, tout, 4, sq, pts));
}

// Records what the splitting hands to its store callback, one list and one status per polygon, at
// the same index.
struct Stored {
  std::vector<std::vector<int32_t>> lists;
  std::vector<int16_t> bits;
};

// The void pointer must be a Stored. The returned number counts from 0 and is what StoreSplitPgon
// later writes into the edges.
int32_t StoreInto(int32_t count, const int32_t* entries, int16_t status, void* model) {
  auto* s = static_cast<Stored*>(model);
  s->lists.emplace_back(entries, entries + count);
  s->bits.push_back(status);
  return static_cast<int32_t>(s->lists.size()) - 1;
}

TEST_F(ModelPolygons, SplitGivesEachOutlineItsHoles) {
  AddModelVect(false, 0, 0, 1);
  std::vector<int32_t> a = AddContour(kSquare);
  // The corner at (12, 2) dents the top side, so this outline must come out with the concave bit
  // as well as the hole bit.
  std::vector<int32_t> b = AddContour({{10, 0}, {14, 0}, {14, 4}, {12, 2}, {10, 4}});
  std::vector<int32_t> ha = AddContour(kHoleCw);
  std::vector<int32_t> hb = AddContour({{11, 1}, {11, 2}, {13, 1}});
  // The holes follow in the opposite order to their outlines, so pairing them by position would
  // fail; only containment gives the expected lists.
  std::vector<int32_t> all = Join({a, b, hb, ha});
  PgonReader rd = Reader();
  Stored st;
  ASSERT_EQ(SplitModelPgon(&rd, static_cast<int32_t>(all.size()), all.data(), 0x32, &st, true, StoreInto), 2);
  ASSERT_EQ(st.lists.size(), 2u);
  EXPECT_EQ(st.lists[0], Join({a, ha}));
  EXPECT_EQ(st.bits[0], kPgonHasHoles);
  EXPECT_EQ(st.lists[1], Join({b, hb}));
  EXPECT_EQ(st.bits[1], kPgonHasHoles | kPgonConcave);

  // Direct without flags: each contour on its own; one contour: stored once with its bits.
  Stored each;
  EXPECT_EQ(SplitModelPgon(&rd, static_cast<int32_t>(all.size()), all.data(), 0, &each, true, StoreInto), 4);
  EXPECT_EQ(each.lists[2], hb);
  Stored two;
  std::vector<int32_t> pair = Join({a, ha});
  EXPECT_EQ(SplitModelPgon(&rd, static_cast<int32_t>(pair.size()), pair.data(), 0x20, &two, true, StoreInto), 1);
  EXPECT_EQ(two.lists[0], pair) << "the second contour lies inside the first";
  Stored apart;
  std::vector<int32_t> ab = Join({a, b});
  EXPECT_EQ(SplitModelPgon(&rd, static_cast<int32_t>(ab.size()), ab.data(), 0x20, &apart, true, StoreInto), 2);
  Stored bad;
  std::vector<int32_t> lead = Join({{}, a});
  EXPECT_EQ(SplitModelPgon(&rd, static_cast<int32_t>(lead.size()), lead.data(), 0x20, &bad, true, StoreInto), -1111);
}

// Finish steps go into the same list as the polygon bits, negated, so that their order relative to
// the stores can be read: step 1 appears as -1.
void NoteFinish(int16_t step, void* model) { static_cast<Stored*>(model)->bits.push_back(-step); }

TEST_F(ModelPolygons, StoreSplitPgonAssignsEdgesAndHonoursTheModelStatus) {
  AddModelVect(false, 0, 0, 1);
  std::vector<int32_t> a = AddContour(kSquare);
  std::vector<int32_t> b = AddContour({{10, 0}, {14, 0}, {14, 4}, {10, 4}});
  std::vector<int32_t> all = Join({a, b});
  PgonReader rd = Reader();
  Stored st;
  ASSERT_EQ(StoreSplitPgon(&rd, static_cast<int32_t>(all.size()), all.data(), &st, NoteFinish, StoreInto), 2);
  EXPECT_EQ(st.bits.back(), -1);
  ModelEdge* e;
  // The edges are walked forward, so the polygon goes into pgon1, replacing the mark set by
  // AddContour. The values 0 and 1 are what StoreInto returned.
  EXPECT_EQ(GetEdge(&e, a[0])->pgon1, 0);
  EXPECT_EQ(GetEdge(&e, b[2])->pgon1, 1);
  // StoreInto itself does not look at the status, so the refusal of contours that were stored as
  // two polygons above comes from StoreSplitPgon.
  SetModelStatus(0x80);
  Stored failed;
  EXPECT_EQ(StoreSplitPgon(&rd, static_cast<int32_t>(all.size()), all.data(), &failed, NoteFinish, StoreInto), -1111);
  EXPECT_TRUE(std::find(failed.bits.begin(), failed.bits.end(), -3) == failed.bits.end())
      << "no edge assignment after a failed store";
}

TEST(GroupPlanContours, OutlinesTakeTheirHoles) {
  const Coord pts[] = {{0, 0},  {0, 0},  {4, 0},  {4, 4},  {0, 4},     // 1-4
                       {10, 0}, {14, 0}, {14, 4}, {10, 4},             // 5-8
                       {11, 1}, {11, 2}, {12, 2},                      // 9-11
                       {1, 1},  {1, 2},  {2, 2}};                      // 12-14
  // Entries count from 1 and each contour ends with a 0, the last included: 5 + 4 + 5 + 4 = 18,
  // with the leading 0 not counted. The hole 12-14 comes before its outline 1-4, so grouping has
  // to move it.
  const int32_t list[] = {0, 5, 6, 7, 8, 0, 12, 13, 14, 0, 1, 2, 3, 4, 0, 9, 10, 11, 0};
  int32_t outList[32] = {0}, polyEnds[8] = {0};
  ASSERT_EQ(GroupPlanContours(2, 18, list, pts, outList, polyEnds), 2);
  // polyEnds gives the number of the last contour of each polygon, also counted from 1: contours 1
  // and 2 form the first polygon, 3 and 4 the second.
  EXPECT_EQ(polyEnds[1], 2);
  EXPECT_EQ(polyEnds[2], 4);
  const int32_t want[] = {5, 6, 7, 8, 0, 9, 10, 11, 0, 1, 2, 3, 4, 0, 12, 13, 14, 0};
  for (int i = 0; i < 18; i++) EXPECT_EQ(outList[i + 1], want[i]) << i;
  EXPECT_EQ(GroupPlanContours(1, 18, list, pts, outList, polyEnds), 4);
  // With 1 as the first argument the first polygon runs to the fourth contour, where with 2 it
  // ended after its own hole.
  EXPECT_EQ(polyEnds[1], 4);
  EXPECT_EQ(GroupPlanContours(2, 0, list, pts, outList, polyEnds), -1111);
}

}  // namespace

}  // namespace model_polygons_test
