// The plan's cutting lines made into the planes the model cutter takes: one case per kind of line,
// the unit equations, the lines skipped or too short, the pen and material kept, and a damaged count.
#include "M/cutting_planes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/record_layouts.h"

namespace cutting_planes_test {

namespace {

CuttingLine Line(int16_t kind, double a1, double b1, double a2, double b2) {
  CuttingLine l{};
  l.kind = kind;
  l.a1 = a1;
  l.b1 = b1;
  l.a2 = a2;
  l.b2 = b2;
  return l;
}

class CuttingPlanesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCutPlanes(); }
  void TearDown() override { ResetCutPlanes(); }
  static int16_t Convert(std::initializer_list<CuttingLine> lines) {
    CuttingPlaneSet& set = CutPlanes();
    set.count = 0;
    for (const CuttingLine& l : lines) set.lines[set.count++] = l;
    return CuttingLinesToPlanes(planes_, kMaxCuttingLines);
  }
  static ModelCutPlane planes_[kMaxCuttingLines];
};
ModelCutPlane CuttingPlanesTest::planes_[kMaxCuttingLines];

// Each kind's plane, normalised: a line from (1 2) to (1 5) and its variants.
TEST_F(CuttingPlanesTest, EachKindGivesItsUnitEquation) {
  const struct {
    int16_t kind;
    CuttingLine line;
    double nx, ny, nz, d;
  } cases[] = {
      // View 1 (Y, Z): the plane holds the X direction.
      {1, Line(1, 0, 0, 0, 2), 0, -1, 0, 0},
      // View 2 (X, Z): a line from (0 1) to (2 1) is the plane Z = 1, normal up.
      {2, Line(2, 0, 1, 2, 1), 0, 0, 1, 1},
      // View 3 (X, Y): a line along X at Y = 3, normal +Y.
      {3, Line(3, 0, 3, 4, 3), 0, 1, 0, 3},
      // X constant: a vertical line of the top view at X = 2 going down.
      {4, Line(4, 2, 5, 2, 1), 1, 0, 0, 2},
      {5, Line(5, 0, 4, 3, 4), 0, 1, 0, 4},
      {6, Line(6, 0, 1.5, -2, 1.5), 0, 0, -1, -1.5},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Convert({c.line}), 1) << c.kind;
    const ModelCutPlane& p = planes_[0];
    EXPECT_NEAR(p.nx, c.nx, 1e-12) << c.kind;
    EXPECT_NEAR(p.ny, c.ny, 1e-12) << c.kind;
    EXPECT_NEAR(p.nz, c.nz, 1e-12) << c.kind;
    EXPECT_NEAR(p.d, c.d, 1e-12) << c.kind;
    EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0, 1e-12) << c.kind;
  }
}

// Lines skipped (bit 32) or of squared normal length 0.0001 or less give no plane: fewer planes than
// lines, packed from the first slot.
TEST_F(CuttingPlanesTest, ShortAndSkippedLinesGiveNoPlane) {
  CuttingLine skipped = Line(3, 0, 0, 1, 0);
  skipped.kind |= 32;
  const int16_t n = Convert({Line(3, 0, 0, 0.01, 0), skipped, Line(7, 0, 0, 1, 1), Line(3, 0, 0, 0.0101, 0),
                             Line(4, 2, 5, 2, 1)});
  ASSERT_EQ(n, 2);
  EXPECT_NEAR(planes_[0].ny, 1.0, 1e-12) << "a squared length just above 0.0001 is kept";
  EXPECT_NEAR(planes_[1].nx, 1.0, 1e-12);
}

// A line stored with own materials is flagged and keeps its pen and material.
TEST_F(CuttingPlanesTest, OwnMaterialsFlagAndPenAndMaterialAreKept) {
  CuttingLine own = Line(3 + 16, 0, 0, 1, 0);
  own.pen = 7;
  own.material = 12;
  ASSERT_EQ(Convert({own}), 1);
  EXPECT_EQ(planes_[0].flags, 16);
  EXPECT_EQ(planes_[0].pen, 7);
  EXPECT_EQ(planes_[0].material, 12);
}

// A count read from a damaged plan beyond the ten records gives nothing.
TEST_F(CuttingPlanesTest, ADamagedCountGivesNoPlanes) {
  Convert({Line(3, 0, 0, 1, 0)});
  for (int16_t bad : {int16_t{11}, int16_t{-1}, int16_t{32000}}) {
    CutPlanes().count = bad;
    EXPECT_EQ(CuttingLinesToPlanes(planes_, kMaxCuttingLines), 0) << bad;
  }
}

CutPlane Marker(std::vector<Coord> pts, bool reversed = false, bool withDepth = false, double depth = 0) {
  CutPlane m{};
  m.pointCount = static_cast<int16_t>(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) m.pts[i] = pts[i];
  m.bytes60[2] = reversed ? 1 : 0;
  m.bytes60[1] = withDepth ? 1 : 0;
  m.depth = depth;
  return m;
}

// A marker's cut line: its base from the first two points (from the last two when reversed), the
// angle of the base's left normal, one entry per further pair of points that are apart, and the depth
// (reduced by the last step's offset when reversed).
TEST(SectionMarkerCutLineTest, BaseStepsAndDepth) {
  // Along +X from (1 1) to (4 1): the left normal points to +Y (angle pi/2); a step pair at Y = 3
  // from (4 3) to (6 3) lies 2 to the left.
  MarkerCutLine c = SectionMarkerCutLine(Marker({{1, 1}, {4, 1}, {4, 3}, {6, 3}}, false, true, 5));
  ASSERT_EQ(c.count, 2);
  EXPECT_DOUBLE_EQ(c.ox, 1);
  EXPECT_DOUBLE_EQ(c.oy, 1);
  EXPECT_DOUBLE_EQ(c.dx, 1);
  EXPECT_DOUBLE_EQ(c.dy, 0);
  EXPECT_NEAR(c.angle, M_PI / 2, 1e-12);
  EXPECT_DOUBLE_EQ(c.lengths[0], 3);
  EXPECT_DOUBLE_EQ(c.offsets[0], 0);
  EXPECT_DOUBLE_EQ(c.lengths[1], 5);
  EXPECT_DOUBLE_EQ(c.offsets[1], 2);
  EXPECT_DOUBLE_EQ(c.depth, 5);

  // Reversed: the base runs from the last point back; a normal pointing to -Y has angle 3 pi / 2.
  c = SectionMarkerCutLine(Marker({{6, 3}, {4, 3}, {4, 1}, {1, 1}}, true, true, 5));
  ASSERT_EQ(c.count, 2);
  EXPECT_DOUBLE_EQ(c.ox, 1);
  EXPECT_DOUBLE_EQ(c.dx, 1);
  EXPECT_NEAR(c.angle, M_PI / 2, 1e-12);
  EXPECT_DOUBLE_EQ(c.offsets[1], 2);
  EXPECT_DOUBLE_EQ(c.depth, 3) << "the depth less the last offset";
  c = SectionMarkerCutLine(Marker({{4, 1}, {1, 1}}));
  EXPECT_NEAR(c.angle, 3 * M_PI / 2, 1e-12);
  EXPECT_DOUBLE_EQ(c.depth, -1) << "no depth flag";
}

TEST(SectionMarkerCutLineTest, MarkersWithoutACutLineAndPairsWithoutAStep) {
  EXPECT_EQ(SectionMarkerCutLine(Marker({{1, 1}})).count, 0);
  EXPECT_EQ(SectionMarkerCutLine(Marker({{1, 1}, {1.00005, 1}})).count, 0);
  // A pair of coinciding points adds nothing; an odd last point is no pair.
  const MarkerCutLine c = SectionMarkerCutLine(Marker({{0, 0}, {2, 0}, {2, 1}, {2, 1}, {3, 1}, {5, 1}, {9, 9}}));
  ASSERT_EQ(c.count, 2);
  EXPECT_DOUBLE_EQ(c.lengths[1], 4);
  EXPECT_DOUBLE_EQ(c.offsets[1], 1);
  // A count beyond the record's ten points is taken as ten.
  CutPlane m = Marker({{0, 0}, {1, 0}});
  m.pointCount = 400;
  EXPECT_GE(SectionMarkerCutLine(m).count, 1);
}

}  // namespace

}  // namespace cutting_planes_test
