// Fillet, chamfer and join of the selected lines: a right-angle corner rounded, cut and closed;
// lines that do not reach each other extended; a closed rectangle rounded at all four corners; an
// open chain selected in any order walked from one free end to the other; parallel lines refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/line_join.h"
#include "edit/poly_fillet.h"
#include "platform/toolbox/misc.h"
#include "undo_redo_fixture.h"

namespace line_join_test {

namespace {

class LineJoin : public DbOpsFixture {
 public:
  void SetUp() override {
    DbOpsFixture::SetUp();
    FilletRadius() = 1.0;
  }
  void TearDown() override {
    ClearSelList();
    DbOpsFixture::TearDown();
  }
  static int32_t Sel(Coord a, Coord b) {
    const int32_t l = AddLineAt(a, b);
    R<Line>(kLineType, l)->head.layer = 1;
    EXPECT_EQ(AppendSelElem(kLineType, l, 1), 0);
    return l;
  }
  static void Run(int16_t command) {
    BegUndoStep(command);
    JoinLineChain(command);
    EndUndoStep(command);
  }
  static std::string Fmt(Coord a, Coord b) {
    // Each segment written from its smaller end, so that the direction a line took does not matter.
    if (b.x < a.x - 1e-9 || (std::fabs(b.x - a.x) <= 1e-9 && b.y < a.y)) std::swap(a, b);
    char t[96];
    std::snprintf(t, sizeof t, "(%.3f %.3f)-(%.3f %.3f)", a.x + 0.0, a.y + 0.0, b.x + 0.0, b.y + 0.0);
    return t;
  }
  // The live lines, sorted.
  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
      const Line* l = R<Line>(kLineType, i);
      if (l->head.state > 0) out.push_back(Fmt(l->beg, l->end));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  struct ArcInfo {
    Coord centre;
    double radius;
    double sweep;  // counter-clockwise from begin to end
  };
  static std::vector<ArcInfo> Arcs() {
    std::vector<ArcInfo> out;
    for (int32_t i = 1; i <= GetElemCount(kArcType, nullptr, false); ++i) {
      const Arc* a = R<Arc>(kArcType, i);
      if (a->head.state <= 0) continue;
      double sweep = a->endAng - a->begAng;
      if (sweep < 0) sweep += 2 * 3.14159265358979323846;
      out.push_back(ArcInfo{a->centre, a->radius, sweep});
    }
    return out;
  }
};

// Two lines meeting at a right angle at (5 0), treated by the command.
void CheckCorner(int16_t command, const std::vector<std::string>& lines, size_t arcCount) {
  LineJoin::Sel({0, 0}, {5, 0});
  LineJoin::Sel({5, 0}, {5, 5});
  LineJoin::Run(command);
  EXPECT_EQ(LineJoin::Lines(), lines);
  const std::vector<LineJoin::ArcInfo> arcs = LineJoin::Arcs();
  ASSERT_EQ(arcs.size(), arcCount);
  if (arcCount == 1) {
    EXPECT_NEAR(arcs[0].centre.x, 4.0, 1e-9);
    EXPECT_NEAR(arcs[0].centre.y, 1.0, 1e-9);
    EXPECT_NEAR(arcs[0].radius, 1.0, 1e-9);
    EXPECT_NEAR(arcs[0].sweep, 3.14159265358979323846 / 2, 1e-9) << "a quarter arc";
  }
}

TEST_F(LineJoin, RightAngleFilletTrimsBothByTheRadiusAndAddsAQuarterArc) {
  CheckCorner(kFilletCmd, {"(0.000 0.000)-(4.000 0.000)", "(5.000 1.000)-(5.000 5.000)"}, 1);
}

TEST_F(LineJoin, RightAngleChamferJoinsTheSameTangentPointsWithASegment) {
  CheckCorner(kChamferCmd,
              {"(0.000 0.000)-(4.000 0.000)", "(4.000 0.000)-(5.000 1.000)", "(5.000 1.000)-(5.000 5.000)"}, 0);
}

TEST_F(LineJoin, RightAngleJoinMeetsAtTheCorner) {
  CheckCorner(kJoinCmd, {"(0.000 0.000)-(5.000 0.000)", "(5.000 0.000)-(5.000 5.000)"}, 0);
}

TEST_F(LineJoin, JoinExtendsLinesThatDoNotMeet) {
  Sel({0, 0}, {3, 0});
  Sel({5, 2}, {5, 6});
  Run(kJoinCmd);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"(0.000 0.000)-(5.000 0.000)", "(5.000 0.000)-(5.000 6.000)"}));
}

TEST_F(LineJoin, ClosedRectangleGetsFourRoundedCorners) {
  Sel({0, 0}, {10, 0});
  Sel({10, 0}, {10, 6});
  Sel({10, 6}, {0, 6});
  Sel({0, 6}, {0, 0});
  Run(kFilletCmd);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"(0.000 1.000)-(0.000 5.000)", "(1.000 0.000)-(9.000 0.000)",
                                               "(1.000 6.000)-(9.000 6.000)", "(10.000 1.000)-(10.000 5.000)"}));
  const std::vector<ArcInfo> arcs = Arcs();
  ASSERT_EQ(arcs.size(), 4u);
  for (const ArcInfo& a : arcs) EXPECT_NEAR(a.sweep, 3.14159265358979323846 / 2, 1e-9);
}

TEST_F(LineJoin, ClosedRingWithGapsAndOvershootsIsJoinedAtEveryCorner) {
  // A 10 x 6 ring: two corners left open by 1 m, one overshot by 1 m, one meeting. The last corner
  // (back to the first line) is joined too.
  Sel({1, 0}, {9, 0});
  Sel({10, 1}, {10, 7});
  Sel({11, 6}, {0, 6});
  Sel({0, 6}, {0, 1});
  Run(kJoinCmd);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"(0.000 0.000)-(0.000 6.000)", "(0.000 0.000)-(10.000 0.000)",
                                               "(0.000 6.000)-(10.000 6.000)", "(10.000 0.000)-(10.000 6.000)"}));
  EXPECT_EQ(tb::GetSysBeepCount(), 0);
}

// A radius of 0 joins the corners: no zero-length chamfer segments or empty arcs are left behind.
TEST_F(LineJoin, RadiusZeroChamferAndFilletOnlyJoinTheCorners) {
  for (const int16_t command : {kChamferCmd, kFilletCmd}) {
    SCOPED_TRACE(command);
    for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) R<Line>(kLineType, i)->head.state = 0;
    ClearSelList();
    Sel({0, 0}, {10, 0});
    Sel({10, 0}, {10, 6});
    Sel({10, 6}, {0, 6});
    Sel({0, 6}, {0, 0});
    FilletRadius() = 0.0;
    Run(command);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"(0.000 0.000)-(0.000 6.000)", "(0.000 0.000)-(10.000 0.000)",
                                                 "(0.000 6.000)-(10.000 6.000)", "(10.000 0.000)-(10.000 6.000)"}));
    EXPECT_TRUE(Arcs().empty());
  }
}

TEST_F(LineJoin, OpenChainInAnyOrderIsWalkedEndToEnd) {
  // The chain (0 0)-(4 0)-(4 4)-(8 4), selected middle first and the last line reversed.
  Sel({4, 0}, {4, 4});
  Sel({8, 4}, {4, 4});
  Sel({0, 0}, {4, 0});
  Run(kFilletCmd);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"(0.000 0.000)-(3.000 0.000)", "(4.000 1.000)-(4.000 3.000)",
                                               "(5.000 4.000)-(8.000 4.000)"}));
  EXPECT_EQ(Arcs().size(), 2u);
  EXPECT_EQ(tb::GetSysBeepCount(), 0);
}

TEST_F(LineJoin, ParallelLinesBeepAndStay) {
  Sel({0, 0}, {5, 0});
  Sel({0, 1}, {5, 1});
  Run(kFilletCmd);
  EXPECT_GE(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"(0.000 0.000)-(5.000 0.000)", "(0.000 1.000)-(5.000 1.000)"}));
  EXPECT_TRUE(Arcs().empty());
}

TEST_F(LineJoin, OneLineBeeps) {
  Sel({0, 0}, {5, 0});
  Run(kFilletCmd);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"(0.000 0.000)-(5.000 0.000)"}));
}

}  // namespace

}  // namespace line_join_test
