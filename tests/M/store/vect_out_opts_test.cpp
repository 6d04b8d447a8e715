// The vector-output options: defaults, the opposite codes of the line and hatch flags, the
// predicates, and the choice of the polygon pair the vector output reads.
#include "M/store/vect_out_opts.h"

#include <gtest/gtest.h>

#include <array>

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_store.h"

namespace vect_out_opts_test {

namespace {

using Six = std::array<int16_t, 6>;

// The order throughout is fill mode, contour mode, shade mode, line code, hatch code, line mode.
Six Options() {
  Six o{};
  GetVectOut3D(&o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
  return o;
}

class VectOutOpts : public ::testing::Test {
 protected:
  // The options outlive a test, so they are put back for the next one.
  void TearDown() override { ResetVectOut3D(); }
};

TEST_F(VectOutOpts, TheDefaultsDrawEdgesFillsContoursAndShadeLinesWithoutHatchPens) {
  // Every value differs from its default, so a reset that misses one is noticed.
  SetVectOut3D(1, 1, 3, 1, 1, 1);
  SetVectOutFlag(1);
  SetVectOutFlag2(7);
  ResetVectOut3D();
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(Options(), (Six{4, 4, 2, 2, 2, 3}));
  EXPECT_TRUE(VectOutFillLines());
  EXPECT_TRUE(VectOutFillPolys());
  EXPECT_TRUE(VectOutContourLines());
  EXPECT_TRUE(VectOutContourPolys());
  EXPECT_TRUE(VectOutShades());
  EXPECT_FALSE(VectOutShadeFills());
  EXPECT_FALSE(VectOutLineMode1());
  EXPECT_FALSE(GetVectOutHatch());
  EXPECT_EQ(GetVectOutLineMode(), 3);
  EXPECT_FALSE(GetVectOutFlag());
  EXPECT_EQ(GetVectOutFlag2(), 0);
}

TEST_F(VectOutOpts, TheLineAndHatchCodesAreReadBackWithOppositeMeanings) {
  SetVectOut3D(2, 1, 1, 2, 2, 3);
  EXPECT_EQ(Options(), (Six{2, 1, 1, 2, 2, 3}));
  EXPECT_FALSE(GetVectOutHatch()) << "hatch code 2 clears the hatch flag";

  struct Case {
    int16_t lineCode, hatchCode;
    int16_t lineOut, hatchOut;
    bool hatch;
  };
  // Reading back gives 2 for a 2 and 1 for the other codes tried, so 0 and 3 return as 1. For the
  // hatch flag, 2 means off and the others mean on.
  const Case cases[] = {
      {1, 1, 1, 1, true}, {3, 3, 1, 1, true}, {2, 1, 2, 1, true}, {1, 2, 1, 2, false}, {0, 0, 1, 1, true},
  };
  for (const Case& c : cases) {
    SetVectOut3D(4, 4, 2, c.lineCode, c.hatchCode, 3);
    const Six o = Options();
    EXPECT_EQ(o[3], c.lineOut) << "line code " << c.lineCode;
    EXPECT_EQ(o[4], c.hatchOut) << "hatch code " << c.hatchCode;
    EXPECT_EQ(GetVectOutHatch(), c.hatch) << "hatch code " << c.hatchCode;
  }

  // The record form takes and gives the same codes.
  SetVectOut3D(VectOutSettings{3, 2, 3, 2, 1, 1});
  VectOutSettings s{};
  GetVectOut3D(&s);
  EXPECT_EQ((Six{s.fillMode, s.contourMode, s.shadeMode, s.lineFlag, s.hatchFlag, s.lineMode}), (Six{3, 2, 3, 2, 1, 1}));
}

TEST_F(VectOutOpts, ThePredicatesFollowTheirModes) {
  struct Case {
    int16_t mode;
    bool lines, polys;
  };
  // Mode 2 is lines, 3 polygons, 4 both and 1 neither. Fill and contour get the same mode here
  // because their predicates follow the same rule.
  for (const Case& c : {Case{1, false, false}, Case{2, true, false}, Case{3, false, true}, Case{4, true, true}}) {
    SetVectOut3D(c.mode, c.mode, 2, 2, 2, 3);
    EXPECT_EQ(VectOutFillLines(), c.lines) << c.mode;
    EXPECT_EQ(VectOutFillPolys(), c.polys) << c.mode;
    EXPECT_EQ(VectOutContourLines(), c.lines) << c.mode;
    EXPECT_EQ(VectOutContourPolys(), c.polys) << c.mode;
  }
  for (int16_t shade : {1, 2, 3}) {
    // Shade mode and line mode take the same number, yet each predicate must answer from its own
    // option: with 1, the line predicate is true and both shade ones are false.
    SetVectOut3D(4, 4, shade, 2, 2, shade);
    EXPECT_EQ(VectOutShades(), shade == 2);
    EXPECT_EQ(VectOutShadeFills(), shade == 3);
    EXPECT_EQ(VectOutLineMode1(), shade == 1);
    EXPECT_EQ(GetVectOutLineMode(), shade);
  }
}

// The pass results of slots 10 (visible polygons) and 11 (merged polygons) choose the polygon pair.
class PrepPgons : public VectOutOpts {
 protected:
  void SetUp() override { ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0); }
  void TearDown() override {
    // The store goes first, then the base class resets the options; without that call they would
    // leak into the next test.
    m3d::ReleaseModelStore();
    VectOutOpts::TearDown();
  }
};

TEST_F(PrepPgons, TheMergeIsStillToRunOnlyWithTheLineFlagAndAVisibleResultAlone) {
  struct Case {
    int16_t lineCode;
    int16_t slot10, slot11;
    bool result;
    int16_t set;  // the current pair afterwards: 0 painter's order, 1 merged, -1 as before
    uint8_t lineFlag;
  };
  // In these rows 4 and 8 count as a usable pass result, 0 and 3 do not. With line code 2 a usable
  // slot 11 picks the merged pair, even when slot 10 is 0; slot 10 alone picks painter's order and
  // returns true. With codes 1 and 3 slot 11 is ignored: slot 10 decides the pair and the result
  // is false.
  const Case cases[] = {
      {2, 0, 0, false, -1, 1}, {2, 8, 0, true, 0, 1},  {2, 4, 0, true, 0, 1},  {2, 8, 8, false, 1, 1},
      {2, 0, 4, false, 1, 1},  {2, 3, 0, false, -1, 1}, {1, 0, 0, false, -1, 0}, {1, 8, 0, false, 0, 0},
      {1, 8, 8, false, 0, 0},  {1, 0, 8, false, -1, 0}, {3, 4, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SetVectOut3D(4, 4, 2, c.lineCode, 2, 3);
    m3d::SetModelSlot(10, c.slot10);
    m3d::SetModelSlot(11, c.slot11);
    // Neither pair current before: the one chosen shows.
    m3d::UseOHPgons();
    m3d::UseCHPgons();
    // Starts from the pair opposite to the expected one, so a call that does nothing fails. Where
    // no change is expected, the start is pair 0 and has to stay.
    const int16_t before = c.set == 0 ? 1 : 0;
    if (before == 0) m3d::UseOHPgons();
    // Neither 0 nor 1, so the check below proves that the flag is written even when no pair is
    // chosen.
    uint8_t lineFlag = 9;
    EXPECT_EQ(PrepVectOutPgons(&lineFlag), c.result) << c.lineCode << " " << c.slot10 << " " << c.slot11;
    EXPECT_EQ(lineFlag, c.lineFlag);
    EXPECT_EQ(m3d::GetHPgonSet(), c.set < 0 ? before : c.set) << c.lineCode << " " << c.slot10 << " " << c.slot11;
  }
}

}  // namespace

}  // namespace vect_out_opts_test
