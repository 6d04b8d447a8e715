// The witness lines of a linear dimension's points after its line moved, on the dimension's own
// records: a witness of fixed length from the measured place (mode 2), also where the point measures
// a wall's face and the nearer of the wall's nodes counts.

#include "dim_chain_fixture.h"
#include "dimensions/dim_edits.h"

namespace dim_line_edit_test {

namespace {

class DimLineEditRecords : public DimChainFixture {};

TEST_F(DimLineEditRecords, WitnessOfAPointThreeAwayFollowsTheMovedLine) {
  // Line y = 0; the points measure (0, 3) and (4, 3): 3 across the line.
  struct Case {
    double offset, want;
  } cases[] = {{1.0, 2.0}, {3.0, 0.0}, {5.0, 0.0}, {-1.0, 3.0}};
  for (const Case& c : cases) {
    const int32_t d = MakeDim({1, 0}, {0, 0}, {{{0, 0, 0, 0}, {0, 3}}, {{0, 0, 0, 0}, {4, 3}}});
    const int32_t p = Points(d)[0];
    P(p)->witnessStyle = 2;
    P(p)->witnessLen = 9.0;
    AdjustWitnessLine(p, c.offset);
    EXPECT_DOUBLE_EQ(P(p)->witnessLen, c.want) << c.offset;
  }
}

TEST_F(DimLineEditRecords, WallFacePointTakesTheNearerNode) {
  // A wall from (0, 5) to (0, 2) measured at its face: its end node lies 2 across the line.
  const int32_t w = AddWall({0, 5}, {0, 2});
  const int32_t d = MakeDim({1, 0}, {0, 0}, {{{2, 0, 10, w}, {0, 4}}, {{0, 0, 0, 0}, {4, 3}}});
  const int32_t p = Points(d)[0];
  P(p)->witnessStyle = 2;
  AdjustWitnessLine(p, 1.0);
  EXPECT_DOUBLE_EQ(P(p)->witnessLen, 1.0);
}

TEST_F(DimLineEditRecords, FreeWitnessTakesTheMove) {
  const int32_t d = MakeDim({1, 0}, {0, 0}, {{{0, 0, 0, 0}, {0, 3}}, {{0, 0, 0, 0}, {4, 3}}});
  const int32_t p = Points(d)[1];
  P(p)->witnessStyle = 3;
  AdjustWitnessLine(p, -2.0);
  EXPECT_DOUBLE_EQ(P(p)->witnessLen, -2.0);
}

}  // namespace

}  // namespace dim_line_edit_test
