// The Adjust command of the Edit menu with its reference line given by the scripted input: which
// side remains (the majority of the selected walls and lines, the reference's left side on equal
// counts, the non-positive side with only arcs), lines deleted or moved, extensions beyond the
// reference segment left alone, and the ids that copies keep.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/elem_links.h"
#include "database/record_layouts.h"
#include "geom/geom_tolerances.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/app/editor_installs.h"
#include "edit/undo_redo.h"
#include "tools/point_script.h"
#include "tools/wall_make.h"
#include "undo_redo_fixture.h"

namespace adjust_command_test {

namespace {

// Runs the Adjust command against a scripted reference line and reads the outcome back from the
// element tables. A test adds elements, selects them and refreshes their checksums, and then
// Adjust queues two points and starts the menu command. A changed element can survive as a new
// record beside its dead source, so results are found by unique id or by scanning for a positive
// state, not at the old index. The input window is open from SetUp to TearDown.
class AdjustCommand : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    window_.Open(1);
  }
  void TearDown() override {
    InstallEditorHooks();
    window_.Close();
    DbOpsFixture::TearDown();
  }
  // The tests write record fields directly, which leaves the stored checksums behind. Call this
  // after the last such write and before Adjust. Table indexes start at 1.
  static void FixCheckSums() {
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
    }
  }
  // The live line with this unique id, or null.
  static const Line* LineById(int32_t unId) {
    // A dead source and its live copy can share one id, so the state has to be checked as well as
    // the id.
    for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
      if (State(kLineType, i) > 0 && R<Line>(kLineType, i)->head.unId == unId) return R<Line>(kLineType, i);
    }
    return nullptr;
  }
  // Adjust against the vertical reference x = 5 from (5, -10) to (5, 10).
  static void Adjust() {
    // The order of the two points sets the direction: running upwards, the reference has x < 5 on
    // its left. Swapping them would swap the sides the tests expect.
    pointscript::Give(Coord{5, -10});
    pointscript::Give(Coord{5, 10});
    DoEditMenu(19, false);
    // Drops points the command did not take, so that they cannot feed the next call; the line test
    // calls this once per case.
    pointscript::Pending().clear();
  }
  pointscript::PlanInputWindow window_;
};

TEST_F(AdjustCommand, LinesMoveToTheReferenceOrGo) {
  struct LineCase {
    Coord beg, end;
    // When false, the line must be gone and the wanted ends below are not read.
    bool kept;
    Coord wantBeg, wantEnd;
  };
  struct Case {
    const char* what;
    std::vector<LineCase> lines;
  };
  // In the first case the midpoints lie at x = 4, 7.5 and 1.5, two left of 5 and one right. The
  // left side therefore remains: the first line is cut from 8 to 5, the second is deleted and the
  // third extended from 3 to 5. In the third case y = 20 is outside the reference's span of -10 to
  // 10, so that line keeps its end.
  const Case cases[] = {
      {"more midpoints left: the right side is cut away",
       {{{0, 0}, {8, 0}, true, {0, 0}, {5, 0}},
        {{6, 1}, {9, 1}, false, {}, {}},
        {{0, 2}, {3, 2}, true, {0, 2}, {5, 2}}}},
      {"equal counts: the left side remains",
       {{{0, 0}, {3, 0}, true, {0, 0}, {5, 0}}, {{7, 0}, {9, 0}, false, {}, {}}}},
      {"an extension beyond the reference segment is left alone",
       {{{0, 20}, {3, 20}, true, {0, 20}, {3, 20}}, {{0, 0}, {3, 0}, true, {0, 0}, {5, 0}}}},
      {"more midpoints right: the left side is cut away, the right lines extended to it",
       {{{7, 0}, {9, 0}, true, {5, 0}, {9, 0}}, {{6, 1}, {9, 1}, true, {5, 1}, {9, 1}},
        {{2, 2}, {8, 2}, true, {5, 2}, {8, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSelList();
    std::vector<int32_t> ids;
    for (const LineCase& l : c.lines) {
      const int32_t i = AddLineAt(l.beg, l.end);
      ids.push_back(R<Line>(kLineType, i)->head.unId);
      ASSERT_EQ(AppendSelElem(kLineType, i, 1), 0);
    }
    FixCheckSums();
    Adjust();
    for (size_t k = 0; k < c.lines.size(); ++k) {
      const LineCase& l = c.lines[k];
      const Line* now = LineById(ids[k]);
      ASSERT_EQ(now != nullptr, l.kept) << "line " << k;
      if (now == nullptr) continue;
      EXPECT_NEAR(now->beg.x, l.wantBeg.x, 1e-9) << "line " << k;
      EXPECT_NEAR(now->beg.y, l.wantBeg.y, 1e-9) << "line " << k;
      EXPECT_NEAR(now->end.x, l.wantEnd.x, 1e-9) << "line " << k;
      EXPECT_NEAR(now->end.y, l.wantEnd.y, 1e-9) << "line " << k;
    }
    // Lines surviving this case are removed so that the next one starts without them.
    for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
      if (State(kLineType, i) > 0) RmveLine(i);
    }
  }
}

TEST_F(AdjustCommand, OnlyArcsSelectedCutTheNonPositiveSideAndGetNewIds) {
  // An arc about (8, 0) running counter-clockwise from (8, 4) through (4, 0) to (8, -4).
  const int32_t arc = AddElem(kArcType);
  Arc* a = R<Arc>(kArcType, arc);
  a->centre = {8, 0};
  a->radius = 4;
  a->beg = {8, 4};
  a->end = {8, -4};
  a->begAng = kPi / 2;
  a->endAng = 3 * kPi / 2;
  const int32_t oldId = a->head.unId;
  ASSERT_EQ(AppendSelElem(kArcType, arc, 1), 0);
  FixCheckSums();
  Adjust();
  EXPECT_LT(State(kArcType, arc), 0);
  int32_t copy = 0;
  for (int32_t i = 1; i <= GetElemCount(kArcType, nullptr, false); ++i) {
    if (State(kArcType, i) > 0) copy = i;
  }
  // Index 0 means that no live arc was found, so stop before reading a record.
  ASSERT_GT(copy, 0);
  const Arc* c = R<Arc>(kArcType, copy);
  EXPECT_NE(c->head.unId, oldId) << "an adjusted arc is a new element";
  // The reference's right side (x > 5) is the non-positive one: the end that lay left moved onto it.
  const bool begMoved = std::fabs(c->beg.x - 5.0) < 1e-9, endMoved = std::fabs(c->end.x - 5.0) < 1e-9;
  EXPECT_NE(begMoved, endMoved);
  // The moved end must still lie on the circle: at x = 5 it is 3 from the centre in x, so y is
  // about 2.65 either way.
  EXPECT_NEAR(std::hypot((begMoved ? c->beg : c->end).x - 8, (begMoved ? c->beg : c->end).y), 4.0, 1e-9);
}

TEST_F(AdjustCommand, WallCopyKeepsItsId) {
  const int32_t wall = AddWallAt({0, 0}, {3, 0});
  R<Wall>(kWallType, wall)->dirX = 1;
  const int32_t id = R<Wall>(kWallType, wall)->head.unId;
  ASSERT_EQ(AppendSelElem(kWallType, wall, 1), 0);
  FixCheckSums();
  Adjust();
  EXPECT_LT(State(kWallType, wall), 0);
  int32_t copy = 0;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    if (State(kWallType, i) > 0) copy = i;
  }
  ASSERT_GT(copy, 0);
  EXPECT_EQ(R<Wall>(kWallType, copy)->head.unId, id);
  // A wall's end position is held in its node, so the check goes through endNode.
  EXPECT_NEAR(R<Node>(kNodeType, R<Wall>(kWallType, copy)->endNode)->pos.x, 5.0, 1e-9);
  ASSERT_EQ(SelListCount(), 1);
  EXPECT_EQ(GetSelItemPtr(1)->index, copy) << "the selection follows the copy";
}

TEST_F(AdjustCommand, Wall2BandMovesItsEndToTheReferenceKeepsItsIdAndUndoesByteForByte) {
  Wall2 rec{};
  rec.head.state = 1;
  rec.head.layer = 1;
  rec.refKind = 1;
  rec.begThick = rec.endThick = 0.3;
  rec.height = 3.0;
  rec.forwardFlag = 1;
  rec.refFaceVertex = 1;
  rec.faceVertex1 = 1;
  rec.faceVertex2 = 3;
  const Coord a{0, 0}, b{3, 0};
  const int32_t w = NewWall2Rec(&rec, &a, &b);
  ASSERT_GT(w, 0);
  const int32_t id = R<Wall2>(kWall2Type, w)->head.unId;
  ASSERT_EQ(AppendSelElem(kWall2Type, w, 1), 0);
  FixCheckSums();
  // The snapshot is taken after the checksum refresh, so its bytes include the final checksum. It
  // is a copy because Adjust changes the state of this very record.
  const char* p = reinterpret_cast<const char*>(GetElemRec(kWall2Type, w));
  const std::vector<char> before(p, p + GetElemRecSize(kWall2Type));

  Adjust();

  EXPECT_LT(State(kWall2Type, w), 0);
  int32_t copy = 0;
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    if (State(kWall2Type, i) > 0) copy = i;
  }
  ASSERT_GT(copy, 0);
  const Wall2* c = R<Wall2>(kWall2Type, copy);
  EXPECT_EQ(c->head.unId, id) << "the copy keeps the Wall2's id";
  // The only midpoint is at x = 1.5, so the left side remains and the end goes from 3 to 5 while
  // the start stays.
  EXPECT_NEAR(c->endC.x, 5.0, 1e-9) << "its end moved out to the reference";
  EXPECT_NEAR(c->begC.x, 0.0, 1e-9);
  ASSERT_EQ(SelListCount(), 1);
  EXPECT_EQ(GetSelItemPtr(1)->index, copy) << "the selection follows the copy";

  DoUndoRedo(-1, &CurUndoLog().position);
  // The address is looked up again because the earlier pointer dates from before the command added
  // a record.
  const char* q = reinterpret_cast<const char*>(GetElemRec(kWall2Type, w));
  EXPECT_EQ(std::vector<char>(q, q + GetElemRecSize(kWall2Type)), before) << "undo gives it back byte for byte";
}

}  // namespace

}  // namespace adjust_command_test
