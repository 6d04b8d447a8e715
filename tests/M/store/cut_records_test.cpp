// Cutting records: normalising planes at the tolerance edge, bounded and prism records, the checks of
// a script's prism, section-line records and the record attributes.
#include "M/store/cut_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "M/store/model_store.h"

namespace cut_records_test {

namespace {

using namespace m3d;

TEST(CutRecords, APlaneNormalIsNormalisedOnlyAboveTheSquaredTolerance) {
  // The largest value whose square does not exceed 0.00001, and the next one up.
  double a = std::sqrt(0.00001);
  while (a * a > 0.00001) a = std::nextafter(a, 0.0);
  // These two neighbouring doubles straddle the limit. The comparison is made on the squared
  // length, so the limit on the length itself is about 0.00316, not 0.00001.
  const double above = std::nextafter(a, 1.0);
  ASSERT_GT(above * above, 0.00001);
  CutRec r;
  InitCutRec(&r, a, 0, 0, 5);
  EXPECT_EQ(r.a, a);
  EXPECT_EQ(r.d, 5) << "stored as given";
  InitCutRec(&r, above, 0, 0, 5);
  EXPECT_DOUBLE_EQ(r.a, 1.0);
  // D is divided by the same length as the normal. Scaling the normal alone would move the plane
  // away from x = 5 / above.
  EXPECT_DOUBLE_EQ(r.d, 5 / above);
  EXPECT_EQ(r.kind, 0);
}

TEST(CutRecords, BoundedRecordsTakeTheirPlaneThroughThePoint) {
  CutRec r;
  // Both normals are scaled to unit length first. The point (1, 2, 3) then gives d = 1 * 3 = 3
  // from the z normal and d2 = 1 * 1 = 1 from the x normal, and z cross x gives edgeDir along y.
  InitBoundedCutRec(&r, 0, 0, 2, 1, 2, 3, 4, 0, 0, 0.5);
  EXPECT_EQ(r.kind, kCutBounded);
  EXPECT_DOUBLE_EQ(r.c, 1.0);
  EXPECT_DOUBLE_EQ(r.d, 3.0) << "D is the main normal times the point, never a caller's value";
  EXPECT_DOUBLE_EQ(r.normal2.x, 1.0);
  EXPECT_DOUBLE_EQ(r.d2, 1.0);
  EXPECT_DOUBLE_EQ(r.depth, 0.5);
  EXPECT_DOUBLE_EQ(r.edgeDir.y, 1.0) << "main normal x second normal";
  InitOpenBoundedCutRec(&r, 0, 0, 1, 0, 0, 0, 1, 0, 0);
  // An open record keeps the bounded bit as well, so a test for kCutBounded finds both forms; the
  // extra bit tells that the far side is missing.
  EXPECT_EQ(r.kind, kCutBounded | kCutOpenBound);
  EXPECT_EQ(r.depth, kOpenBoundDepth);
}

TEST(CutRecords, PrismRecordsOwnTheirArraysAndShortSidesAreAbsent) {
  const Coord3D pts[5] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  CutRec r;
  ASSERT_EQ(InitPrismCutRec(&r, 5, 0, 0, 1, 0, pts, Coord3D{0, 0, 1}), 0);
  EXPECT_EQ(r.kind, kCutPrism);
  // The repeated point is kept, so side j still starts at outline point j. Dropping it would shift
  // the later normals against their points.
  EXPECT_EQ(r.outlineCount, 5);
  // Sides point into the outline, which runs counter-clockwise about the direction.
  EXPECT_DOUBLE_EQ(r.sideNormals[0].y, 1.0);
  EXPECT_DOUBLE_EQ(r.sideNormals[3].y, -1.0);
  // Side 1 runs from (1, 0, 0) to the same point and has no length to normalise. Its normal must
  // be written as zero, because the cutter has to recognise the side as absent.
  EXPECT_EQ(r.sideNormals[1].x, 0.0);
  EXPECT_EQ(r.sideNormals[1].y, 0.0) << "the repeated point's side is zero, not left over";
  const CutRec copy = r.Clone();
  // A clone has its own arrays, so either record can be destroyed or changed without touching the
  // other. A move instead hands the arrays over and leaves the source's outline null.
  EXPECT_NE(copy.outline.get(), r.outline.get());
  EXPECT_NE(copy.sideNormals.get(), r.sideNormals.get());
  EXPECT_EQ(copy.outline[3].y, 1.0);
  CutRec moved = std::move(r);
  EXPECT_EQ(r.outline, nullptr);
  EXPECT_EQ(moved.outlineCount, 5);
  CutRec bad;
  // The count exceeds the five points supplied, so the refusal must come before any point is read
  // or any array is attached.
  EXPECT_EQ(InitPrismCutRec(&bad, kMaxPrismPoints + 1, 0, 0, 1, 0, pts, Coord3D{0, 0, 1}), -1111);
  EXPECT_EQ(bad.outline, nullptr);
}

struct PrismCase {
  const char* name;
  std::vector<Coord3D> pts;
  Coord3D dir;
  int16_t status;
};

TEST(CutRecords, CheckPrismCutRefusesWhatThePrismCutterCannotUse) {
  const Coord3D up{0, 0, 1};
  // Each failing outline has its own status. Distances of 0.000001 count as nothing, both for the
  // direction and between points. The L outline turns right at (1, 1, 0) while its other corners
  // turn left, so it is concave and gets 6.
  const std::vector<PrismCase> cases = {
      {"counter-clockwise square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, up, 0},
      {"square with a repeated point", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, up, 0},
      {"two points", {{0, 0, 0}, {1, 0, 0}}, up, 1},
      {"no direction", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, Coord3D{0, 0, 0.000001}, 2},
      {"all at one place", {{0, 0, 0}, {0, 0, 0}, {0.000001, 0, 0}}, up, 3},
      {"clockwise triangle", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, up, 4},
      {"three collinear points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, up, 5},
      {"L outline", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, up, 6},
  };
  for (const PrismCase& c : cases) {
    int16_t status = -1;
    const int16_t r = CheckPrismCut(static_cast<int32_t>(c.pts.size()), c.pts.data(), 0, 0, 1, 0, c.dir, &status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(r, c.status == 0 ? 0 : -1111) << c.name;
  }
  int16_t status = 0;
  const Coord3D one[1] = {{0, 0, 0}};
  EXPECT_EQ(CheckPrismCut(kMaxPrismPoints + 1, one, 0, 0, 1, 0, up, &status), -1111)
      << "more points than the engine's arrays hold are refused before anything is read";
  EXPECT_EQ(status, 7);
}

TEST(CutRecords, SetCutRecAttrsWithTheBodysAttributesStoresOne) {
  CutRec r;
  InitCutRec(&r, 0, 0, 1, 0);
  // With the flag true the 5 and 6 passed in are ignored and 1 is stored for both, while the
  // effective material 7 is taken as given.
  SetCutRecAttrs(&r, true, 5, 6, 7);
  EXPECT_EQ(r.kind, kCutBodyAttrs);
  EXPECT_EQ(r.colour, 1);
  EXPECT_EQ(r.material, 1);
  EXPECT_EQ(r.effMaterial, 7);
  SetCutRecAttrs(&r, false, 5, 6, 7);
  EXPECT_EQ(r.colour, 5);
  EXPECT_EQ(r.material, 6);
}

class SectionRecs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0); }
  void TearDown() override { ReleaseModelStore(); }

  int16_t Make(int16_t n, const double* pos, const double* depths, double farDepth, double zb, double zt) {
    recs_.clear();
    // Room for n + 5 records, the most a section line may produce. The floor of 1 keeps the size
    // sensible for the refused n = 0. Clearing first gives each call fresh records.
    recs_.resize(static_cast<size_t>(std::max<int16_t>(n, 1)) + 5);
    int16_t count = -1;
    const int16_t r = MakeSectionCutRecs(n, pos, 0, 0, 1, 0, depths, farDepth, zb, zt, true, false, 3, -4, &count,
                                         recs_.data());
    count_ = count;
    return r;
  }
  std::vector<CutRec> recs_;
  int16_t count_ = 0;
};

TEST_F(SectionRecs, OneSegmentMakesOnlyTheBoundingHalfSpaces) {
  const double pos[1] = {5}, depths[1] = {0};
  struct Case {
    double farDepth, zb, zt;
    int16_t count;
  };
  // Three records are the base. A far depth other than 0 adds one and a z range with bottom below
  // top adds two, so the last case reaches 6, exactly the n + 5 available.
  for (const Case& c : {Case{0, 1, 0, 3}, Case{2, 1, 0, 4}, Case{0, 0, 3, 5}, Case{2, 0, 3, 6}}) {
    ASSERT_EQ(Make(1, pos, depths, c.farDepth, c.zb, c.zt), 0);
    ASSERT_EQ(count_, c.count) << c.farDepth << " " << c.zb;
    for (int16_t i = 0; i < count_; i++) {
      EXPECT_EQ(recs_[static_cast<size_t>(i)].kind & (kCutBounded | kCutPrism), 0);
      EXPECT_EQ(recs_[static_cast<size_t>(i)].effMaterial, 4) << "a negative material -k is index k";
    }
    // Marked all but the deepest step (the last record).
    EXPECT_EQ(recs_[0].sectionFlags, kCutSectionMark);
    EXPECT_EQ(recs_[static_cast<size_t>(count_ - 1)].sectionFlags, 0);
  }
}

TEST_F(SectionRecs, EqualDepthsMakeNoStepsAndAStepMakesBoundedRecords) {
  const double pos[3] = {2, 4, 6};
  const double flat[3] = {1, 1, 1};
  ASSERT_EQ(Make(3, pos, flat, 0, 1, 0), 0);
  // Three segments of equal depth merge into one and give the same count as the single segment
  // with this far depth and z range.
  EXPECT_EQ(count_, 3);
  const double stepped[3] = {0, 2, 0};
  ASSERT_EQ(Make(3, pos, stepped, 0, 1, 0), 0);
  int bounded = 0;
  for (int16_t i = 0; i < count_; i++) bounded += (recs_[static_cast<size_t>(i)].kind & kCutBounded) != 0 ? 1 : 0;
  EXPECT_EQ(bounded, 2) << "a leading and a trailing run around the deep middle step";
  EXPECT_LE(count_, 3 + 5);
}

TEST_F(SectionRecs, MoreThanTwelveStepsAreRefused) {
  double pos[13], depths[13];
  for (int i = 0; i < 13; i++) {
    pos[i] = i + 1;
    // Depths cycle through 0, 0.5 and 1, so no two neighbours are equal and no steps can merge.
    depths[i] = (i % 3) * 0.5;
  }
  // Twelve steps fit the caller's array of n + 5 records.
  ASSERT_EQ(Make(12, pos, depths, 1, 0, 3), 0);
  EXPECT_LE(count_, 17);
  EXPECT_EQ(Make(13, pos, depths, 1, 0, 3), -1111);
  // A refusal also resets the count, so a caller that loops over it finds no records.
  EXPECT_EQ(count_, 0);
  EXPECT_EQ(Make(0, pos, depths, 1, 0, 3), -1111);
}

}  // namespace

}  // namespace cut_records_test
