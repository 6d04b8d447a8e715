// Witness lines and the layout of dimension texts along the dimension line.

#include <algorithm>

#include "dim_chain_fixture.h"

namespace dim_layout_test {

namespace {

class DimLayout : public DimChainFixture {};

TEST_F(DimLayout, WitnessStartByMode) {
  const int32_t wall = AddWall({-5, 3}, {5, 3});  // crosses nothing: it lies 3 above the line y = 0
  const int32_t d = MakeDim({1, 0}, {0, 0}, {{{0, 0, 0, 0}, {0, 0}}, {{0, 0, 0, 0}, {1, 0}}});
  const int32_t p = Points(d)[1];
  struct Case {
    const char* what;
    uint8_t mode;
    DimRef ref;
    Coord measured;
    double len;
    Coord expect;
  };
  const Case cases[] = {
      {"mode 0 at the foot", 0, {0, 0, 0, 0}, {2, 5}, 1, {2, 0}},
      {"mode 1 at the foot", 1, {0, 0, 0, 0}, {2, 5}, 1, {2, 0}},
      {"mode 2 stops short of the point", 2, {0, 0, 0, 0}, {2, 5}, 1, {2, 4}},
      {"mode 2 point nearer than the gap", 2, {0, 0, 0, 0}, {2, 0.5}, 1, {2, 0}},
      {"mode 2 face point stops short of the wall", 2, {2, 0, 10, wall}, {2, 3.1}, 1, {2, 2}},
      {"mode 3 fixed length", 3, {0, 0, 0, 0}, {2, 5}, 1.5, {2, 1.5}},
      {"mode 3 beyond the point", 3, {0, 0, 0, 0}, {2, -1}, 2, {2, -2}},
      {"mode 3 point on the line", 3, {0, 0, 0, 0}, {2, 0}, 2, {2, 2}},
  };
  for (const Case& c : cases) {
    DimElem e = *P(p);
    e.witnessStyle = c.mode;
    e.ref = c.ref;
    e.measuredPt = c.measured;
    e.pt = Coord{c.measured.x, 0};
    e.witnessLen = c.len;
    e.witnessStart = Coord{-9, -9};
    UpdDimElemPos(&e);
    EXPECT_NEAR(e.witnessStart.x, c.expect.x, 1e-12) << c.what;
    EXPECT_NEAR(e.witnessStart.y, c.expect.y, 1e-12) << c.what;
  }
}

// Slots for feet at the positions, every text of width w.
DimTextSlots Slots(const std::vector<double>& pos, double w) {
  DimTextSlots s(pos.size() + 1);
  for (size_t i = 0; i < pos.size(); ++i) {
    s[i + 1].pos = pos[i];
    s[i + 1].w = w;
  }
  return s;
}

constexpr double kG = 0.125, kH = 0.25;

TEST_F(DimLayout, TextsFitCentredOrGoBesideTheirSegments) {
  struct Case {
    const char* what;
    std::vector<double> pos;
    double w;
    int32_t slot;
    int16_t row;
    double x;
  };
  const Case cases[] = {
      {"just long enough: centred", {0, 1.25}, 1.0, 2, 0, 0.125},
      {"short first segment: left of the first point", {0, 0.5, 3}, 1.0, 2, 0, -1.125},
      {"short last segment: right of the last point", {0, 1.3, 1.8}, 1.0, 3, 0, 1.925},
      {"the long segment before it: centred", {0, 1.3, 1.8}, 1.0, 2, 0, 0.15},
      {"short segment with room on the left: before its first point", {0, 3, 3.5}, 1.0, 3, 0, 1.875},
  };
  for (const Case& c : cases) {
    DimTextSlots s = Slots(c.pos, c.w);
    const int32_t n = static_cast<int32_t>(c.pos.size());
    FitDimTexts(&s, n, kG, kH, false, false);
    EXPECT_EQ(s[c.slot].row, c.row) << c.what;
    EXPECT_NEAR(s[c.slot].x, c.x, 1e-12) << c.what;
  }
}

TEST_F(DimLayout, ShortNeighboursAreStackedInFurtherRows) {
  // Three short segments between two long ones: one group, side by side in row 1, h apart.
  DimTextSlots s = Slots({0, 1.3, 1.6, 1.9, 2.2, 3.5}, 1.0);
  FitDimTexts(&s, 6, kG, kH, false, false);
  for (int32_t i : {3, 4, 5}) EXPECT_EQ(s[i].row, 1) << i;
  EXPECT_NEAR(s[4].x, s[3].x + 1.0 + kH, 1e-12);
  EXPECT_NEAR(s[5].x, s[4].x + 1.0 + kH, 1e-12);

  // Five short segments: dealt out over rows so that texts of one row stand h apart.
  s = Slots({0, 1.3, 1.6, 1.9, 2.2, 2.5, 2.8, 4.1}, 1.0);
  FitDimTexts(&s, 8, kG, kH, false, false);
  int16_t rows = 0;
  for (int32_t i = 3; i <= 7; ++i) {
    EXPECT_GE(s[i].row, 1) << i;
    rows = std::max(rows, s[i].row);
    for (int32_t j = 3; j < i; ++j) {
      if (s[j].row == s[i].row) {
        EXPECT_GE(s[i].x - (s[j].x + s[j].w), kH - 1e-9) << j << " " << i;
      }
    }
  }
  EXPECT_GE(rows, 2);
  EXPECT_LE(rows, 5);
}

TEST_F(DimLayout, CumulativeTextsEndBeforeTheirPoints) {
  DimTextSlots s = Slots({0, 3, 3.2, 3.4}, 1.0);
  StackDimTexts(&s, 4, kG, kH, false);
  EXPECT_EQ(s[2].row, 0);
  EXPECT_NEAR(s[2].x, 3 - 1.0 - kG, 1e-12);
  EXPECT_EQ(s[3].row, 1);  // it would reach back over the previous point
  EXPECT_EQ(s[4].row, 2);  // row 1 is taken there
  s = Slots({0, 3, 3.2}, 1.0);
  StackDimTexts(&s, 3, kG, kH, true);  // kind 13: texts stay on the line
  EXPECT_EQ(s[3].row, 0);
}

TEST_F(DimLayout, ReversedDimensionReadsLeftToRightOnTheSameSide) {
  // The same two-point dimension drawn left to right and right to left.
  const int32_t fwd = MakeDim({1, 0}, {0, 0}, {{{0, 0, 0, 0}, {0, 1}}, {{0, 0, 0, 0}, {4, 1}}});
  const int32_t back = MakeDim({-1, 0}, {0, 0}, {{{0, 0, 0, 0}, {4, 1}}, {{0, 0, 0, 0}, {0, 1}}});
  UpdDimTexts(fwd, 3);
  UpdDimTexts(back, 3);
  const Note* a = NoteRec(P(Points(fwd)[1])->note1);
  const Note* b = NoteRec(P(Points(back)[1])->note1);
  EXPECT_NEAR(a->angle, 0.0, 1e-12);
  EXPECT_NEAR(b->angle, 0.0, 1e-12);
  EXPECT_NEAR(a->pos.x, b->pos.x, 1e-9);
  EXPECT_NEAR(a->pos.y, b->pos.y, 1e-9);
  EXPECT_GT(a->pos.y, 0.0);  // text above the line
  EXPECT_STREQ(a->text, "4.00");
  EXPECT_NEAR(a->pos.x, 2.0 - a->width * kPf / 2, 1e-6);  // centred
}

TEST_F(DimLayout, TextOnTheLineIsLiftedInFurtherRows) {
  // Text position 1: three texts of a short run go to row 1, which lies rowStep + 0.2 h above the
  // line's own text.
  const int32_t d = MakeDim({1, 0}, {0, 0},
                            {{{0, 0, 0, 0}, {0, 0}}, {{0, 0, 0, 0}, {5, 0}}, {{0, 0, 0, 0}, {5.05, 0}},
                             {{0, 0, 0, 0}, {10, 0}}});
  R<Dim>(kDimType, d)->markerByte = 0x10 | 2;
  UpdDimTexts(d, 3);
  const std::vector<int32_t> pts = Points(d);
  const double h = 2.5 * kPf;
  const double onLine = NoteRec(P(pts[1])->note1)->pos.y;
  EXPECT_NEAR(onLine, -0.5 * h, 1e-9);
  const double lifted = NoteRec(P(pts[2])->note1)->pos.y;
  EXPECT_NEAR(lifted - onLine, (1 + CurDimTextGaps().rowGap / 100) * h + 0.2 * h, 1e-9);
}

}  // namespace

}  // namespace dim_layout_test
