// The wall face region: the outline rectangle with its side flags, openings inside (holes), at the
// bottom (notches), through the whole height (splits), covering everything, touching within the
// tolerance, overlapping one another; for sets of openings the region's area equals the outline's
// less the union of the openings, and every contour stays rectilinear with true direction bits.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "scripthost/wall3d_region.h"
#include "wall_areas.h"

namespace wall3d_region_test {

namespace {

struct Contour {
  std::vector<RegionCoord> c;
  double Area() const {  // signed, counter-clockwise positive
    double a = 0;
    const size_t m = c.size();
    for (size_t k = 0; k < m; k += 2) a -= c[(k + 1) % m].value * (c[(k + 2) % m].value - c[k].value);
    return a;
  }
};
using Poly = std::vector<Contour>;

std::vector<Poly> ReadRegion() {
  std::vector<Poly> out;
  for (int32_t p = 1; p <= FaceRegionPolyCount(); p++) {
    const RegionPoly pg = GetFaceRegionPoly(p);
    Poly poly;
    for (int32_t r = pg.first; r <= pg.last; r++) {
      const RegionContour c = GetFaceRegionContour(GetFaceRegionRef(r));
      Contour k;
      for (int32_t i = c.first; i <= c.last; i++) k.c.push_back(GetFaceRegionCoord(i));
      poly.push_back(k);
    }
    out.push_back(poly);
  }
  return out;
}

class FaceRegionTest : public ::testing::Test {
 protected:
  void TearDown() override { FreeFaceRegion(); }
  std::vector<Poly> Build(const std::vector<std::vector<double>>& holes, double xe = 4, double h = 3,
                          const std::vector<uint16_t>& flags = {}, uint16_t mask = 15) {
    FreeFaceRegion();
    EXPECT_EQ(InitFaceRegion(static_cast<int32_t>(holes.size())), 0);
    std::vector<double> flat;
    for (const auto& r : holes) flat.insert(flat.end(), r.begin(), r.end());
    EXPECT_EQ(BuildFaceRegion(mask, mask, mask, mask, 0, xe, 0, h, static_cast<int32_t>(holes.size()), flat.data(),
                              flags.empty() ? nullptr : flags.data()),
              0);
    return ReadRegion();
  }
};

// Every contour has an even number of coordinates, at least four, segments of some length and
// direction bits that match the way each segment runs.
void ExpectWellFormed(const std::vector<Poly>& region) {
  for (const Poly& p : region) {
    for (const Contour& k : p) {
      const size_t m = k.c.size();
      ASSERT_EQ(m % 2, 0u);
      ASSERT_GE(m, 4u);
      for (size_t i = 0; i < m; i++) {
        const double from = k.c[i].value, to = k.c[(i + 2) % m].value;
        EXPECT_GT(std::fabs(to - from), 0.00001) << "segment " << i;
        const int dir = k.c[i].flags & kRegionDirMask;
        const int want = i % 2 == 0 ? (to > from ? 0 : 2) : (to > from ? 1 : 3);
        EXPECT_EQ(dir, want) << "segment " << i;
      }
    }
  }
}

double RegionArea(const std::vector<Poly>& region) {
  double a = 0;
  for (const Poly& p : region) {
    EXPECT_GT(p[0].Area(), 0);
    for (size_t k = 1; k < p.size(); k++) EXPECT_LT(p[k].Area(), 0);
    for (const Contour& k : p) a += k.Area();
  }
  return a;
}

TEST_F(FaceRegionTest, NoOpeningsLeavesTheOutlineWithItsSideFlags) {
  FreeFaceRegion();
  ASSERT_EQ(InitFaceRegion(0), 0);
  ASSERT_EQ(BuildFaceRegion(1, 2 | 8, 4, 8, 0.5, 4, 0, 3, 0, nullptr, nullptr), 0);
  const std::vector<Poly> r = ReadRegion();
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 1u);
  const std::vector<RegionCoord>& c = r[0][0].c;
  ASSERT_EQ(c.size(), 4u);
  const double values[4] = {0.5, 0, 4, 3};
  // bottom: mask 1 -> face-1 edge; its start corner hidden (mask1 bit 1 clear), its end corner shown.
  const uint16_t flags[4] = {0x1000 | 0x4 | 0x400 | 0, 0x1000 | 0x8 | 0x20 | 1, 0x1000 | 0x10 | 0x800 | 0x400 | 2,
                             0x1000 | 0x20 | 3};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(c[k].value, values[k]);
    EXPECT_EQ(c[k].flags, flags[k]) << k;
  }
}

TEST_F(FaceRegionTest, WindowInsideBecomesAClockwiseHoleWithTheOpeningsSideFlags) {
  // Flag byte: second-face edges of bottom and top (bits 0, 2), first-face edges of all sides.
  const std::vector<Poly> r = Build({{1, 1, 2, 2.5}}, 4, 3, {0xF5});
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 2u);
  const std::vector<RegionCoord>& h = r[0][1].c;
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].value, 1);
  EXPECT_EQ(h[1].value, 2.5);
  EXPECT_EQ(h[2].value, 2);
  EXPECT_EQ(h[3].value, 1);
  // Top and bottom show both faces' edges, left and right only the first face's; every corner has
  // three face edges shown, so every across edge is shown.
  EXPECT_EQ(h[0].flags, 0x20 | 0x14 | 0x8 | 0);
  EXPECT_EQ(h[1].flags, 0x20 | 0x04 | 0x8 | 3);
  EXPECT_EQ(h[2].flags, 0x20 | 0x14 | 0x8 | 2);
  EXPECT_EQ(h[3].flags, 0x20 | 0x04 | 0x8 | 1);
  EXPECT_NEAR(RegionArea(r), 12 - 1.5, 1e-12);
}

TEST_F(FaceRegionTest, CornerEdgesFollowTheFaceEdgesThatMeetThere) {
  // Only the first-face edge of the top side and the second-face edge of the left side: at the
  // top-left corner one edge of each face meets, elsewhere at most one edge.
  const std::vector<Poly> r = Build({{1, 1, 2, 2}}, 4, 3, {0x40 | 0x08});
  ASSERT_EQ(r[0].size(), 2u);
  const std::vector<RegionCoord>& h = r[0][1].c;
  EXPECT_EQ(h[0].flags & kRegionAcrossEdge, kRegionAcrossEdge);  // top segment starts top-left
  EXPECT_EQ(h[1].flags & kRegionAcrossEdge, 0);
  EXPECT_EQ(h[2].flags & kRegionAcrossEdge, 0);
  EXPECT_EQ(h[3].flags & kRegionAcrossEdge, 0);
}

TEST_F(FaceRegionTest, DoorAtTheBottomNotchesTheOutline) {
  const std::vector<Poly> r = Build({{1, 0, 2, 2}});
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 1u);
  const std::vector<RegionCoord>& c = r[0][0].c;
  ASSERT_EQ(c.size(), 8u);
  const double values[8] = {0, 0, 1, 2, 2, 0, 4, 3};
  for (int k = 0; k < 8; k++) EXPECT_EQ(c[k].value, values[k]) << k;
  // The jambs and the head are the opening's: side polygons, not on the wall outline.
  for (int k : {1, 2, 3}) EXPECT_EQ(c[k].flags & (kRegionOutline | kRegionSidePgon), kRegionSidePgon) << k;
  EXPECT_NE(c[4].flags & kRegionOutline, 0);
  ExpectWellFormed(r);
  EXPECT_NEAR(RegionArea(r), 10, 1e-12);
}

TEST_F(FaceRegionTest, FullHeightOpeningSplitsThePiece) {
  const std::vector<Poly> r = Build({{1.5, -1, 2.5, 5}});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].size(), 1u);
  EXPECT_EQ(r[1].size(), 1u);
  ExpectWellFormed(r);
  EXPECT_NEAR(r[0][0].Area() + r[1][0].Area(), 9, 1e-12);
}

TEST_F(FaceRegionTest, OpeningCoveringThePieceLeavesNothing) {
  EXPECT_TRUE(Build({{-1, -1, 5, 5}}).empty());
  EXPECT_TRUE(Build({{0, 0, 4, 3}}).empty());
}

TEST_F(FaceRegionTest, OpeningTouchingTheOutlineWithinTheToleranceMakesNoSliver) {
  const std::vector<Poly> r = Build({{1, 0.000004, 2, 2}});
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 1u);
  EXPECT_EQ(r[0][0].c.size(), 8u);
  ExpectWellFormed(r);
}

TEST_F(FaceRegionTest, SplitPolygonsKeepTheirOwnHoles) {
  // A window on each side, then an opening through the full height between them.
  const std::vector<Poly> r = Build({{0.5, 1, 1, 2}, {3, 1, 3.5, 2}, {1.5, -1, 2.5, 4}});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].size(), 2u);
  EXPECT_EQ(r[1].size(), 2u);
  ExpectWellFormed(r);
  EXPECT_NEAR(RegionArea(r), 12 - 3 - 0.5 - 0.5, 1e-12);
}

TEST_F(FaceRegionTest, AreaIsTheOutlinesLessTheUnionOfTheOpenings) {
  const std::vector<std::vector<std::vector<double>>> sets = {
      {{1, 1, 2, 2}, {1.5, 1.5, 2.5, 2.5}},                // overlapping windows
      {{2.5, 2.5, 1.5, 1.5}, {1, 1, 2, 2}},                // the same, corners the other way round
      {{0, 0, 1, 2}, {3, 1, 4, 3}},                        // at the start and the top end
      {{1, 0, 2, 2}, {1.5, 1, 3, 2.5}},                    // door, then a window overlapping its head
      {{1, 0.5, 3, 1}, {1.5, 0, 2, 3}},                    // a cross
      {{0.5, 0.5, 3.5, 2.5}, {1, 1, 2, 2}},                // second inside the first
      {{1, 1, 2, 2}, {0.5, 0.5, 3.5, 2.5}},                // first inside the second
      {{-1, 1, 5, 2}},                                     // a band through the full length
      {{-1, 1, 5, 2}, {1, -1, 2, 4}},                      // a band and a full-height cut: four pieces
      {{1, 1, 1.5, 2}, {1.5, 1, 2, 2}},                    // two windows sharing a jamb
      {{1, 2, 2, 3}, {2, 0, 3, 1}, {0, 1, 4, 1.5}},        // notch at the top, door, band
  };
  for (size_t s = 0; s < sets.size(); s++) {
    SCOPED_TRACE(s);
    const std::vector<Poly> r = Build(sets[s]);
    ExpectWellFormed(r);
    EXPECT_NEAR(RegionArea(r), ElevationArea(sets[s], 0, 4, 3), 1e-9);
  }
}

TEST_F(FaceRegionTest, AreaHoldsForManySetsOfOpeningsOnAGrid) {
  // Openings on a half-unit grid share jambs, heads and sills with one another and with the outline.
  uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  int failures = 0;
  for (int s = 0; s < 300 && failures < 5; s++) {
    std::vector<std::vector<double>> holes;
    const int n = 1 + next(4);
    for (int k = 0; k < n; k++) {
      const double x1 = 0.5 * next(10) - 0.5, z1 = 0.5 * next(8) - 0.5;
      const double x2 = x1 + 0.5 * (1 + next(4)), z2 = z1 + 0.5 * (1 + next(4));
      holes.push_back({x1, z1, x2, z2});
    }
    const std::vector<Poly> r = Build(holes);
    const double want = ElevationArea(holes, 0, 4, 3);
    double got = 0;
    for (const Poly& p : r) {
      for (const Contour& k : p) got += k.Area();
    }
    if (std::fabs(got - want) > 1e-9) {
      ++failures;
      ADD_FAILURE() << "set " << s << ": area " << got << ", want " << want;
    }
    ExpectWellFormed(r);
  }
}

TEST_F(FaceRegionTest, OpeningsWithValuesThatAreNotFiniteAreSkipped) {
  const double nan = std::nan("");
  const std::vector<Poly> r = Build({{nan, 1, 2, 2}, {1, 1, 2, 2}});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(RegionArea(r), 11, 1e-12);
}

}  // namespace

}  // namespace wall3d_region_test
