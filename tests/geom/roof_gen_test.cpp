// Roof plane generation and the joining of its pieces: the pieces of simple polygons, the levels,
// the overhang, the splits of shapes with reflex corners, refused input, and the plane polygons that
// the roof tool receives (which cover the polygon exactly for a roof of one level).
#include "geom/roof_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "geom/roof_pieces.h"

namespace roof_gen_test {

namespace {

// Radians per degree.
constexpr double kDeg = 0.017453292519943295;

// One call of the newRoofPlane hook. Points count from 0 here, unlike the polygon input, and
// sides[i] belongs to the edge leaving points[i]. The pivot line runs from a to b.
struct Plane {
  std::vector<Coord> points;
  std::vector<double> sides;
  Coord a, b;
  double height, slope;
};

// The hook has no context argument, so its results have to go through shared state. The fixture
// empties it before each test.
std::vector<Plane>& Planes() {
  static std::vector<Plane> planes;
  return planes;
}

// Copies the arrays, so the record does not depend on the caller's buffers after the return. The
// result is the plane's number, counted from 1.
int32_t RecordPlane(int32_t n, const Coord* pts, const double* sides, const int16_t*, const Coord* a, const Coord* b,
                    double h, double slope, bool) {
  Plane p;
  p.points.assign(pts, pts + n);
  p.sides.assign(sides, sides + n);
  p.a = *a;
  p.b = *b;
  p.height = h;
  p.slope = slope;
  Planes().push_back(p);
  return static_cast<int32_t>(Planes().size());
}

// Builds the numbering the generator takes: coords[0] is unused, ends[0] is 0, and each contour is
// stored closed.
struct Poly {
  std::vector<Coord> coords{{0, 0}};
  std::vector<int32_t> ends{0};
  // Needs at least one point, since c[0] is repeated to close the contour. Four corners added to
  // an empty Poly take 1-4, the closing point 5, and ends becomes {0, 5}.
  void Add(const std::vector<Coord>& c) {
    for (const Coord& p : c) coords.push_back(p);
    coords.push_back(c[0]);
    ends.push_back(static_cast<int32_t>(coords.size()) - 1);
  }
  // The unused first entry does not count, but closing points do: 5 for a rectangle.
  int32_t n() const { return static_cast<int32_t>(coords.size()) - 1; }
  int32_t k() const { return static_cast<int32_t>(ends.size()) - 1; }
};

Poly Rect(double w, double h) {
  Poly p;
  p.Add({{0, 0}, {w, 0}, {w, h}, {0, h}});
  return p;
}

// Signed shoelace sum: counter-clockwise is positive and clockwise negative, so holes subtract.
// The modulo closes the ring, so the points need no repeated first point; no points give 0.
double Area(const std::vector<Coord>& pts) {
  double s = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Coord& a = pts[i];
    const Coord& b = pts[(i + 1) % pts.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return 0.5 * s;
}

class RoofGenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Planes().clear();
    // Taken before a hook is replaced, so that TearDown also undoes the hooks a test installs
    // later in its body.
    saved_ = RoofOutput();
    RoofOutput().newRoofPlane = RecordPlane;
    ASSERT_EQ(InitDynArr(&res_.pieces, 10, sizeof(RoofPiece)), 0);
    ASSERT_EQ(InitDynArr(&res_.flats, 10, sizeof(RoofFlatPiece)), 0);
  }
  void TearDown() override {
    // Clearing empties the result but leaves both arrays usable, as tests that clear and run again
    // rely on; the arrays are therefore freed separately afterwards.
    ClearRoofGenResult(&res_);
    FreeDynArr(&res_.pieces);
    FreeDynArr(&res_.flats);
    RoofOutput() = saved_;
  }
  // Level i starts at heights[i] and rises with slopes[i] in degrees. The level count comes from
  // heights alone, so slopes must be at least as long.
  int16_t Run(const Poly& p, std::vector<double> heights, std::vector<double> slopes, double overhang = 0.0) {
    return RunRoofGen(p.coords.data(), p.ends.data(), p.n(), p.k(), static_cast<int32_t>(heights.size()),
                      heights.data(), slopes.data(), overhang, 1, &res_);
  }
  std::vector<RoofPiece> Pieces() const {
    std::vector<RoofPiece> v;
    // Items are numbered from 1, and each is copied out of the array's raw storage.
    for (int32_t i = 1; i <= res_.pieces.count; ++i) v.push_back(*reinterpret_cast<RoofPiece*>(DynArrItemPtr(&res_.pieces, i)));
    return v;
  }
  // Pieces of one step, in their stored order. Step 0 starts at the eaves; a higher step carries
  // on after the outline has split.
  std::vector<RoofPiece> Step(int32_t step) const {
    std::vector<RoofPiece> v;
    for (const RoofPiece& p : Pieces())
      if (p.step == step) v.push_back(p);
    return v;
  }
  RoofGenResult res_{};
  RoofOutputHooks saved_;
};

TEST_F(RoofGenTest, RectangleGivesTwoTrianglesAndTwoQuadsWithTheRidgeAtHalfTheShortSide) {
  const Poly p = Rect(10, 6);
  ASSERT_EQ(Run(p, {0.0}, {30.0}), 0);
  const std::vector<RoofPiece> s0 = Step(0);
  ASSERT_EQ(s0.size(), 4u);
  int tri = 0, quad = 0;
  for (const RoofPiece& q : s0) {
    (q.kind == 3 ? tri : quad)++;
    // The planes meet where the inset is half the short side, 3, so the ridge is at 3 x tan 30 =
    // 1.732.
    EXPECT_NEAR(q.cur.z, 3.0 * std::tan(30 * kDeg), 1e-4);
    EXPECT_NEAR(q.nextCur.z, 3.0 * std::tan(30 * kDeg), 1e-4);
    EXPECT_DOUBLE_EQ(q.begin.z, 0.0);
    EXPECT_DOUBLE_EQ(q.slope, 30.0);
  }
  EXPECT_EQ(tri, 2);
  EXPECT_EQ(quad, 2);
  // Sorted by point number, the short sides (points 2 and 4) collapse.
  EXPECT_EQ(s0[0].pointNum, 1);
  // Edges 2 and 4 are the sides of length 6. They shrink to nothing at an inset of 3, leaving
  // three corners.
  EXPECT_EQ(s0[1].kind, 3);
  EXPECT_EQ(s0[3].kind, 3);
  // The ridge runs along y = 3 from x = 3 to x = 7.
  EXPECT_NEAR(s0[0].cur.x, 3.0, 1e-4);
  EXPECT_NEAR(s0[0].cur.y, 3.0, 1e-4);
  // The long sides keep 10 - 2 x 3 = 4 of their length, from x = 3 to x = 7.
  EXPECT_NEAR(s0[0].nextCur.x, 7.0, 1e-4);
  // No further pieces exist, so the whole roof closes within step 0.
  EXPECT_EQ(Pieces().size(), 4u);
}

TEST_F(RoofGenTest, SquareGivesFourTrianglesMeetingInOnePoint) {
  const Poly p = Rect(4, 4);
  ASSERT_EQ(Run(p, {2.0}, {45.0}), 0);
  const std::vector<RoofPiece> all = Pieces();
  ASSERT_EQ(all.size(), 4u);
  for (const RoofPiece& q : all) {
    // All four sides are equal and vanish together at an inset of 2, so none keeps a top edge.
    EXPECT_EQ(q.kind, 3);
    // The last step is found by bisection to 0.00001 of its length.
    EXPECT_NEAR(q.cur.x, 2.0, 1e-4);
    EXPECT_NEAR(q.cur.y, 2.0, 1e-4);
    EXPECT_NEAR(q.cur.z, 2.0, 1e-4);  // relative to the base: 2 x tan 45
  }
}

TEST_F(RoofGenTest, OverhangLowersTheBaseAndWidensThePolygon) {
  const Poly p = Rect(10, 6);
  ASSERT_EQ(Run(p, {0.0}, {30.0}, 0.5), 0);
  const std::vector<RoofPiece> s0 = Step(0);
  ASSERT_EQ(s0.size(), 4u);
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const RoofPiece& q : s0) {
    // The slope is carried on outwards past the wall, so the eave drops by 0.5 x tan 30 = 0.289.
    EXPECT_NEAR(q.begin.z, -0.5 * std::tan(30 * kDeg), 1e-9);
    minX = std::min(minX, q.begin.x);
    maxX = std::max(maxX, q.begin.x);
    minY = std::min(minY, q.begin.y);
    maxY = std::max(maxY, q.begin.y);
    // The widened rectangle is 11 by 7, with an inset of 3.5 to the ridge. Less the 0.5 lost below
    // the base, the ridge is as high as without an overhang.
    EXPECT_NEAR(q.cur.z, (3.5 - 0.5) * std::tan(30 * kDeg), 1e-4);
  }
  EXPECT_NEAR(minX, -0.5, 1e-9);
  EXPECT_NEAR(maxX, 10.5, 1e-9);
  EXPECT_NEAR(minY, -0.5, 1e-9);
  EXPECT_NEAR(maxY, 6.5, 1e-9);
}

TEST_F(RoofGenTest, SecondLevelContinuesWithItsSlopeAndAFlatLevelCloses) {
  {
    const Poly p = Rect(10, 6);
    ASSERT_EQ(Run(p, {0.0, 1.0}, {30.0, 45.0}), 0);
    double top = 0;
    bool level1 = false;
    for (const RoofPiece& q : Pieces()) {
      top = std::max(top, q.cur.z);
      if (q.level == 1) {
        level1 = true;
        EXPECT_DOUBLE_EQ(q.slope, 45.0);
        EXPECT_NEAR(q.begin.z, 1.0, 1e-6);
      } else {
        EXPECT_LE(q.cur.z, 1.0 + 1e-6);
      }
    }
    EXPECT_TRUE(level1);
    // Height 1 is reached at an inset of 1 / tan 30 = 1.732. The remaining 3 - 1.732 = 1.268 rises
    // at 45 degrees, so the top is at about 2.268.
    EXPECT_NEAR(top, 1.0 + (3.0 - 1.0 / std::tan(30 * kDeg)), 1e-4);
    EXPECT_EQ(res_.flats.count, 0);
  }
  // Both runs write to the same result; the flat count and the level checks below must see the
  // second run only.
  ClearRoofGenResult(&res_);
  {
    const Poly p = Rect(10, 6);
    // A slope of 0 on the second level ends the roof at height 1 with a flat piece instead of more
    // sloping ones.
    ASSERT_EQ(Run(p, {0.0, 1.0}, {30.0, 0.0}), 0);
    ASSERT_EQ(res_.flats.count, 1);
    const RoofFlatPiece fp = *reinterpret_cast<RoofFlatPiece*>(DynArrItemPtr(&res_.flats, 1));
    EXPECT_EQ(fp.count, 4);
    EXPECT_EQ(fp.level, 1);
    EXPECT_NEAR(fp.height, 1.0, 1e-9);
    // A 30-degree plane and the flat top enclose 150 degrees; the side value is half of that, 75.
    EXPECT_DOUBLE_EQ(fp.side, 90.0 - 15.0);
    std::vector<Coord> pts;
    // The points hang on a handle, hence the double indirection, and count from 1. The count of 4
    // shows that no closing point is stored.
    for (int k = 1; k <= fp.count; ++k) pts.push_back(reinterpret_cast<Coord*>(*fp.points)[k]);
    const double in = 1.0 / std::tan(30 * kDeg);
    // The inset is 1.732 on every side, leaving about 6.536 by 2.536, an area of 16.57.
    EXPECT_NEAR(Area(pts), (10 - 2 * in) * (6 - 2 * in), 1e-6);
    for (const RoofPiece& q : Pieces()) EXPECT_EQ(q.level, 0);
  }
}

// The plane polygons of a roof of one level cover the polygon: their areas add up to its area, and
// each plane has the slope and its pivot on one of the polygon's edges.
struct CoverCase {
  const char* name;
  // Outlines must run counter-clockwise and holes clockwise, since the expected area is the sum of
  // signed areas.
  std::vector<std::vector<Coord>> contours;
  // In the table below this equals the number of edges, holes included. The notch's bottom edge is
  // split between two rings and still has to come out as one plane.
  size_t planes;
};

class RoofCoverTest : public RoofGenTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(RoofCoverTest, PlanesCoverThePolygon) {
  const CoverCase& c = GetParam();
  Poly p;
  double area = 0;
  for (const auto& k : c.contours) {
    // For the hole case this gives 144 - 4 = 140.
    p.Add(k);
    area += Area(k);
  }
  // The temporary vectors live until the call has returned, so their data pointers are valid
  // throughout it.
  ASSERT_EQ(GenRoofPlanes(p.coords.data(), p.ends.data(), p.n(), p.k(), 1, std::vector<double>{0.0}.data(),
                          std::vector<double>{30.0}.data(), 0.0, 0.0, 1),
            0);
  ASSERT_EQ(Planes().size(), c.planes) << c.name;
  double sum = 0;
  for (const Plane& pl : Planes()) {
    const double a = Area(pl.points);
    // Checked plane by plane because a clockwise polygon would count as negative and could hide an
    // overlap in the sum.
    EXPECT_GT(a, 0.0) << c.name;
    sum += a;
    EXPECT_DOUBLE_EQ(pl.slope, 30.0);
    EXPECT_NEAR(pl.height, 0.0, 1e-9);
  }
  EXPECT_NEAR(sum, area, 1e-3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RoofCoverTest,
    ::testing::Values(CoverCase{"rectangle", {{{0, 0}, {10, 0}, {10, 6}, {0, 6}}}, 4},
                      CoverCase{"square", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, 4},
                      CoverCase{"triangle", {{{0, 0}, {8, 0}, {3, 5}}}, 3},
                      CoverCase{"L", {{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}}, 6},
                      CoverCase{"T", {{{0, 0}, {12, 0}, {12, 4}, {8, 4}, {8, 10}, {4, 10}, {4, 4}, {0, 4}}}, 8},
                      CoverCase{"notch", {{{0, 0}, {20, 0}, {20, 10}, {11, 10}, {10, 3}, {9, 10}, {0, 10}}}, 7},
                      CoverCase{"hole", {{{0, 0}, {12, 0}, {12, 12}, {0, 12}}, {{5, 5}, {5, 7}, {7, 7}, {7, 5}}}, 8},
                      // Each edge of the given polygon is a plane of its own, also on one line.
                      CoverCase{"with a straight-through point", {{{0, 0}, {5, 0}, {10, 0}, {10, 6}, {0, 6}}}, 5}),
    [](const ::testing::TestParamInfo<CoverCase>& info) {
      std::string s = info.param.name;
      // Test name suffixes may hold only letters, digits and underscores, so blanks and hyphens
      // are replaced.
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST_F(RoofGenTest, AReflexCornerReachingTheOppositeEdgeSplitsIntoRings) {
  // The notch's reflex corner (10, 3) runs into the bottom edge before the body closes: the rest of
  // the roof goes on as two rings, each ending in a ridge at half the body's depth.
  Poly p;
  // The notch's half angle has tangent 1/7, so its tip moves down about 7.07 for each unit of
  // inset while the bottom edge rises 1. They meet at an inset of 3 / 8.07 = 0.37, long before the
  // body would close.
  p.Add({{0, 0}, {20, 0}, {20, 10}, {11, 10}, {10, 3}, {9, 10}, {0, 10}});
  ASSERT_EQ(Run(p, {0.0}, {30.0}), 0);
  int32_t maxStep = 0;
  for (const RoofPiece& q : Pieces()) maxStep = std::max(maxStep, q.step);
  EXPECT_GE(maxStep, 1);
  // The bottom edge (point 1) goes on in both rings, left and right of the notch.
  bool left = false, right = false;
  // The point number still names the source edge after a split, so pieces from both rings can be
  // found by it.
  for (const RoofPiece& q : Pieces())
    if (q.pointNum == 1 && q.step == 1) (q.begin.x < 10.0 ? left : right) = true;
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
  double top = 0;
  for (const RoofPiece& q : Pieces()) top = std::max(top, q.cur.z);
  // Each half is narrower than the depth of 10, so its ridge comes before an inset of 5.
  EXPECT_LT(top, 5.0 * std::tan(30 * kDeg));
  EXPECT_GT(top, 2.0 * std::tan(30 * kDeg));
}

TEST_F(RoofGenTest, RefusedInputLeavesNothing) {
  const Poly rect = Rect(10, 6);
  EXPECT_EQ(Run(rect, {}, {}), -1111);
  Poly two;
  two.Add({{0, 0}, {1, 0}});
  EXPECT_EQ(Run(two, {0.0}, {30.0}), -1111);
  // A narrow slot closes under the overhang: the widened polygon crosses itself.
  Poly slot;
  // The slot is 0.4 wide and an overhang of 0.5 moves each of its sides inwards, so they pass each
  // other by 0.6.
  slot.Add({{0, 0}, {10, 0}, {10, 6}, {5.2, 6}, {5.2, 1}, {4.8, 1}, {4.8, 5}, {0, 5}});
  EXPECT_EQ(Run(slot, {0.0}, {30.0}, 0.5), -1111);
  // The same outline is accepted without an overhang, which shows that the widening alone caused
  // the refusal.
  EXPECT_EQ(Run(slot, {0.0}, {30.0}), 0);
  // The accepted run left pieces behind; without this the zero counts at the end would fail.
  ClearRoofGenResult(&res_);
  Poly nan;
  nan.Add({{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1, 1}});
  EXPECT_EQ(Run(nan, {0.0}, {30.0}), -1111);
  Poly flat;
  // Three points on one line enclose no area.
  flat.Add({{0, 0}, {1, 0}, {2, 0}});
  EXPECT_EQ(Run(flat, {0.0}, {30.0}), -1111);
  EXPECT_EQ(Run(rect, {0.0}, {90.0}), -1111);
  // Contour ends beyond the points.
  Poly bad = rect;
  // Only the contour end changes: n() still reports 5 points, so the end 99 contradicts it.
  bad.ends.back() = 99;
  EXPECT_EQ(Run(bad, {0.0}, {30.0}), -1111);
  EXPECT_EQ(res_.pieces.count, 0);
  EXPECT_EQ(res_.flats.count, 0);
  // With no levels the null arrays must be refused before they are read.
  EXPECT_EQ(GenRoofPlanes(rect.coords.data(), rect.ends.data(), rect.n(), rect.k(), 0, nullptr, nullptr, 0, 0, 1), -1111);
  EXPECT_TRUE(Planes().empty());
}

// One edge passed to the emitModelPolygon hook, with its points already divided by the scale.
struct Emitted {
  int16_t code;
  bool flat;
  Coord3D a, b;
  int32_t tagA, tagB;
};
std::vector<Emitted>& Edges() {
  static std::vector<Emitted> e;
  return e;
}
int16_t RecordEdge(void*, int16_t code, bool flat, const Coord3D* a, const Coord3D* b, int32_t ta, int32_t tb) {
  Edges().push_back(Emitted{code, flat, *a, *b, ta, tb});
  return 0;
}
int32_t gNormals = 0;
// Accepts only a normal with z exactly 1, numbering these from 1, and fails for others. A flat top
// has to ask for the vertical normal to succeed.
int32_t AddNormal(void*, double, double, double z) { return z == 1.0 ? ++gNormals : -1111; }
int32_t gBodyNormal = 0;
void SetNormal(void*, int32_t v) { gBodyNormal = v; }

TEST_F(RoofGenTest, BodiesGetModelPolygonsOnTheirPlanesAndFlatTops) {
  // The fixture clears only the recorded planes, so the edge list is emptied here.
  Edges().clear();
  RoofOutput().emitModelPolygon = RecordEdge;
  RoofOutput().addModelNormal = AddNormal;
  RoofOutput().setBodyNormal = SetNormal;
  const Poly p = Rect(10, 6);
  ASSERT_EQ(Run(p, {0.0, 1.0}, {45.0, 0.0}), 0);
  ASSERT_EQ(MakeRoofBodies(&res_.pieces, nullptr, 0.00001, 0.0, 10.0), 0);
  // Four planes, each started with code 2 and closed with code 4; every point lies on its plane
  // (the eave at the base, the rest 1 above it at 45 degrees), divided by the scale.
  int starts = 0, ends = 0;
  for (const Emitted& e : Edges()) {
    starts += e.code == 2;
    ends += e.code == 4;
    EXPECT_FALSE(e.flat);
    // The last argument of MakeRoofBodies is the scale: the level's top at height 1 becomes 1 / 10
    // = 0.1.
    EXPECT_TRUE(std::fabs(e.a.z) < 1e-9 || std::fabs(e.a.z - 0.1) < 1e-6) << e.a.z;
  }
  EXPECT_EQ(starts, 4);
  EXPECT_EQ(ends, 4);
  EXPECT_EQ(Edges().front().tagB, -1);  // the eave's points carry the level below
  Edges().clear();
  ASSERT_EQ(MakeFlatRoofBodies(&res_.flats, nullptr, 2.0, 10.0), 0);
  ASSERT_EQ(Edges().size(), 4u);
  // A polygon opens with code 2, goes on with 3 and closes with 4.
  const int16_t codes[] = {2, 3, 3, 4};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Edges()[i].code, codes[i]);
    EXPECT_TRUE(Edges()[i].flat);
    // Level height 1 plus the base of 2.0 passed in, divided by the scale 10.
    EXPECT_NEAR(Edges()[i].a.z, 0.3, 1e-9);
    EXPECT_EQ(Edges()[i].tagA, 0) << "the flat top meets the planes of level 0";
  }
  // The closing edge has to end exactly where the first one begins.
  EXPECT_NEAR(Edges()[3].b.x, Edges()[0].a.x, 1e-12);
  // The counter is not reset between uses, so the body's normal is compared with the last number
  // handed out, not with a fixed one.
  EXPECT_EQ(gBodyNormal, gNormals);
  RoofOutput().addModelNormal = nullptr;
  // Flat tops cannot be made without a source for their normal, so a missing hook is refused.
  EXPECT_EQ(MakeFlatRoofBodies(&res_.flats, nullptr, 2.0, 10.0), -1111);
}

TEST(RoofHipAngleTest, Values) {
  // A right-angled corner of a 45-degree roof: asin(sqrt(1 - 1/2 x 1/2)) = 60 degrees; straight on
  // (phi 90 degrees) 90; past a right angle the supplement; a negative phi counts from 2 pi.
  EXPECT_NEAR(RoofHipAngle(kDeg * 45, kDeg * 45) / kDeg, 60.0, 1e-9);
  EXPECT_NEAR(RoofHipAngle(kDeg * 90, kDeg * 30) / kDeg, 90.0, 1e-9);
  EXPECT_NEAR(RoofHipAngle(kDeg * 135, kDeg * 45) / kDeg, 120.0, 1e-9);
  // -45 degrees counts as 315, past a right angle, so the 60 of the first case becomes its
  // supplement.
  EXPECT_NEAR(RoofHipAngle(-kDeg * 45, kDeg * 45) / kDeg, 120.0, 1e-9);
}

TEST(RoofClassifyTest, Classes) {
  struct Case {
    Coord p, v, n;
    // By the cases below: 0 a real corner, 1 straight on, 2 turning back to between p and v, 3
    // turning back beyond p, 4 back onto p, 5 v on p, 6 n on v.
    int16_t cls;
  } cases[] = {
      {{0, 0}, {1, 0}, {1, 1}, 0}, {{0, 0}, {1, 0}, {2, 0}, 1},  {{0, 0}, {2, 0}, {1, 0}, 2},
      {{1, 0}, {2, 0}, {0, 0}, 3}, {{0, 0}, {1, 1}, {0, 0}, 4},  {{0, 0}, {0, 0}, {1, 1}, 5},
      {{0, 0}, {1, 1}, {1, 1}, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(RoofClassify(c.p, c.v, c.n), c.cls) << c.v.x << "," << c.v.y;
}

// Pieces written by hand for the joining.
class RoofJoinTest : public RoofGenTest {
 protected:
  // The corners go round the piece: eave begin, eave end, top end, top begin. The first two lie at
  // z0, the others at z1. For kind 3 pass the same point as nc and c.
  void AddPiece(int32_t pointNum, int32_t step, int16_t kind, Coord b, Coord nb, Coord nc, Coord c, double z0, double z1) {
    RoofPiece p{};
    p.kind = kind;
    p.pointNum = pointNum;
    p.step = step;
    p.slope = 45;
    p.begin = {b.x, b.y, z0};
    p.nextBegin = {nb.x, nb.y, z0};
    p.nextCur = {nc.x, nc.y, z1};
    p.cur = {c.x, c.y, z1};
    // The hundreds tell the field and the units the step, so a value found in a plane shows which
    // piece it came from: 202 is the top angle of step 2.
    p.beginSide = 100 + step;
    p.topAngle = 200 + step;
    p.hip = 300 + step;
    p.nextHip = 400 + step;
    ASSERT_EQ(AppendDynArrItems(&res_.pieces, &p, 1), 0);
  }
};

TEST_F(RoofJoinTest, AnEdgeOverThreeStepsIsOnePlane) {
  AddPiece(1, 0, 4, {0, 0}, {10, 0}, {9, 1}, {1, 1}, 0, 1);
  // The lower edge equals the upper edge of the piece before, which is how the steps connect into
  // one plane.
  AddPiece(1, 1, 4, {1, 1}, {9, 1}, {8, 2}, {2, 2}, 1, 2);
  AddPiece(1, 2, 4, {2, 2}, {8, 2}, {7, 3}, {3, 3}, 2, 3);
  MakeRoofPlanes(&res_.pieces, nullptr, 5.0, 0, 0.00001);
  ASSERT_EQ(Planes().size(), 1u);
  const Plane& pl = Planes()[0];
  // The joints (9, 1), (8, 2), (2, 2) and (1, 1) lie on the straight hips and drop out. The ring
  // starts at the end of the eave.
  const std::vector<Coord> want = {{10, 0}, {7, 3}, {3, 3}, {0, 0}};
  ASSERT_EQ(pl.points.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(pl.points[i].x, want[i].x, 1e-12);
    EXPECT_NEAR(pl.points[i].y, want[i].y, 1e-12);
  }
  // The top edge's side value is the last step's top angle; the eave keeps the first piece's.
  EXPECT_DOUBLE_EQ(pl.sides[1], 202);
  // sides[3] belongs to the closing edge from (0, 0) back to (10, 0), which is the eave.
  EXPECT_DOUBLE_EQ(pl.sides[3], 100);
  EXPECT_DOUBLE_EQ(pl.height, 5.0);
  // Joined pieces are marked as used, including those of the later steps.
  for (const RoofPiece& q : Pieces()) EXPECT_NE(q.flags & kRoofPieceUsed, 0);
}

TEST_F(RoofJoinTest, APieceBelowTheBaseTakesItsPivotFromThePolygonEdge) {
  const std::vector<Coord> given = {{0, 0}, {0, 0}, {10, 0}, {10, 6}, {0, 6}, {0, 0}};
  // The eave lies 0.5 outside the polygon and below the base, as with an overhang; point number 2
  // refers to the given edge (10, 0)-(10, 6).
  AddPiece(2, 0, 3, {10.5, -0.5}, {10.5, 6.5}, {7, 3}, {7, 3}, -0.5, 3);
  MakeRoofPlanes(&res_.pieces, given.data(), 1.0, 5, 0.00001);
  ASSERT_EQ(Planes().size(), 1u);
  EXPECT_DOUBLE_EQ(Planes()[0].a.x, 10.0);
  EXPECT_DOUBLE_EQ(Planes()[0].a.y, 0.0);
  EXPECT_DOUBLE_EQ(Planes()[0].b.y, 6.0);
  // With the pivot on the given edge the height is the base itself, not 1.0 - 0.5.
  EXPECT_DOUBLE_EQ(Planes()[0].height, 1.0);
  Planes().clear();
  ResetDynArr(&res_.pieces);
  AddPiece(2, 0, 3, {10, 0}, {10, 6}, {7, 3}, {7, 3}, 0.25, 3);
  MakeRoofPlanes(&res_.pieces, given.data(), 1.0, 5, 0.00001);
  ASSERT_EQ(Planes().size(), 1u);
  // This piece begins above the base, so its own start counts: 1.0 + 0.25.
  EXPECT_DOUBLE_EQ(Planes()[0].height, 1.25);
}

TEST(MergePlanePointsTest, DropsRepeatedStraightAndSpikePoints) {
  struct Case {
    const char* name;
    std::vector<Coord> in;
    size_t left;
  } cases[] = {
      {"repeated", {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}, 4},
      {"straight", {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, 4},
      {"spike", {{0, 0}, {4, 0}, {6, 0}, {4, 0}, {4, 4}, {0, 4}}, 4},
      {"all on a line", {{0, 0}, {1, 0}, {2, 0}}, 2},
      {"corners kept", {{0, 0}, {4, 0}, {4, 4}}, 3},
  };
  for (const Case& c : cases) {
    std::vector<Coord> pts = c.in;
    std::vector<double> sides(pts.size());
    for (size_t i = 0; i < sides.size(); ++i) sides[i] = static_cast<double>(i);
    int32_t n = static_cast<int32_t>(pts.size());
    // Works in place and lowers n; the vectors keep their size, so only the first n entries count
    // afterwards. Removing the tip of the spike leaves (4, 0) twice, so a second point must go: 6
    // becomes 4.
    MergePlanePoints(&n, pts.data(), sides.data());
    EXPECT_EQ(static_cast<size_t>(n), c.left) << c.name;
  }
  // A point on its previous one hands its side value back.
  std::vector<Coord> pts = {{0, 0}, {4, 0}, {4, 0}, {4, 4}};
  std::vector<double> sides = {1, 2, 3, 4};
  int32_t n = 4;
  MergePlanePoints(&n, pts.data(), sides.data());
  ASSERT_EQ(n, 3);
  // Of the two equal points the edge leaving the later one survives, so its value 3 stays and the
  // 2 of the zero-length edge is lost.
  EXPECT_DOUBLE_EQ(sides[1], 3);
}

}  // namespace

}  // namespace roof_gen_test
