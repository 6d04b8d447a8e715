// The column tool, driven through the event loop's nested point input with scripted points: the
// column made from the settings at the click, the rotated method's direction point, the automatic
// label, the undo step (the label going with its column), and the refusals and cancels that leave
// nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "base/handle_utils.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/column_tool.h"
#include "tools/input_feedback.h"
#include "tools/point_script.h"
#include "windows/info_box.h"
#include "windows/window_updates.h"

namespace column_tool_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;

// Tool settings, the unique id counter and the current window are global, so the fixture puts them
// into a known state before each test and resets the tool settings afterwards. Tests place columns
// through Run and read back the record, the undo log and the counted-up text.
class ColumnToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(4);
    // The plan window is the one the tools work in.
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDefaults();
    ResetToolDispatch();
    GetToolMethods() = ToolMethods{};
    // The counter is raised before it is assigned: starting from 100, the first column gets id 101
    // and the second 102.
    SetUnIdCounter(100);
    ColuSettings& set = ToolDefaults().colu;
    set.pen = 5;
    set.layer = 1;
    set.coreSizeX = 40.0;
    set.coreSizeY = 20.0;
    set.height = 300.0;
    set.bottom = 10.0;
    set.material = 7;
    set.coreFillPen = 3;
    set.veneerThick = 2.0;
    std::strcpy(set.idText, "C-09");
  }
  // The current window is cleared before the window closes, so that it does not go on pointing at
  // a closed port. The base fixture comes down last, mirroring SetUp.
  void TearDown() override {
    SetCurWin(nullptr);
    DisposeDispLists();  // the undo's redraw made them
    window_.Close();
    ResetToolDispatch();
    ResetToolDefaults();
    UndoFixture::TearDown();
  }

  static int32_t Count(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }
  // Record indexes start at 1. The result is a copy, so it keeps its values when a later column
  // changes or moves the table.
  static Colu Rec(int32_t ind) {
    Colu c;
    std::memcpy(&c, GetElemRec(kColuType, ind), sizeof c);
    return c;
  }
  // The change entries of the undo log (code, value), step markers left out.
  static std::vector<std::pair<int16_t, int32_t>> Changes() {
    std::vector<std::pair<int16_t, int32_t>> out;
    const UndoLogRec& log = CurUndoLog();
    for (int32_t i = 0; i < log.count; ++i) {
      UndoEntry e{};
      if (GetUndoEntry(i, &e) && e.code != kStepBegCode && e.code != kStepEndCode) out.emplace_back(e.code, e.value);
    }
    return out;
  }
  // The click goes straight to InputColu, while the further points are queued first because the
  // nested input takes them during that call. A cancel is queued behind the points. Clearing the
  // queue at the end keeps leftovers from reaching the next Run of the same test.
  static void Run(int16_t method, Coord click, std::initializer_list<Coord> pts, bool cancel = false) {
    GetToolMethods().coluMethod = method;
    for (const Coord& p : pts) Give(p);
    if (cancel) Cancel();
    InputColu(click);
    Pending().clear();
  }
  // Nothing was placed, logged or counted up.
  static void ExpectNothing() {
    EXPECT_EQ(Count(kColuType), 0);
    EXPECT_EQ(Count(kLabelType), 0);
    EXPECT_TRUE(Changes().empty());
    // The text is counted up only for a placed column, so C-09 must still be there after a
    // refusal, a cancel or a failed allocation.
    EXPECT_STREQ(ToolDefaults().colu.idText, "C-09");
  }

  pointscript::PlanInputWindow window_;
};

TEST_F(ColumnToolTest, AClickPlacesAColumnFromTheSettings) {
  Run(1, {100, 50}, {});
  ASSERT_EQ(Count(kColuType), 1);
  const Colu c = Rec(1);
  EXPECT_EQ(c.centre.x, 100.0);
  EXPECT_EQ(c.centre.y, 50.0);
  EXPECT_EQ(c.rotCos, 1.0);
  EXPECT_EQ(c.rotSin, 0.0);
  // The pen from the settings is stored in head.state. The same field tells whether the element
  // exists: above zero it is live, at zero or below it is gone, which the undo checks depend on.
  EXPECT_EQ(c.head.state, 5);
  EXPECT_EQ(c.head.layer, 1);
  EXPECT_EQ(c.coreSizeX, 40.0);
  EXPECT_EQ(c.coreSizeY, 20.0);
  EXPECT_EQ(c.height, 300.0);
  EXPECT_EQ(c.bottom, 10.0);
  EXPECT_EQ(c.material, 7);
  EXPECT_EQ(c.coreFillPen, 3);
  EXPECT_EQ(c.veneerThick, 2.0);
  EXPECT_STREQ(c.idText, "C-09") << "the column takes the text before it is counted up";
  EXPECT_EQ(c.head.unId, 101);
  EXPECT_EQ(c.label, 0) << "no label while columns are not labelled";
  // The extent spans the height alone: with bottom 10 and height 300 the difference is still 300.
  EXPECT_EQ(c.box3D.zMax - c.box3D.zMin, 300.0) << "the cached extent is computed";
  // The entry's value is the column's record index, and one placed column logs exactly one change.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int16_t, int32_t>>{{kColuChange, 1}}));
  EXPECT_STREQ(ToolDefaults().colu.idText, "C-10");

  // The next one takes the counted-up text and a new unique id.
  Run(1, {0, 0}, {});
  ASSERT_EQ(Count(kColuType), 2);
  EXPECT_STREQ(Rec(2).idText, "C-10");
  EXPECT_EQ(Rec(2).head.unId, 102);
  EXPECT_STREQ(ToolDefaults().colu.idText, "C-11");
}

// The direction is the offset from the centre divided by its length: (130, 140) lies (30, 40) from
// (100, 100), length 50, which gives 0.6 and 0.8. An offset of 0.00005 per axis counts as on the
// centre and leaves the unrotated 1, 0, while 0.0002 already turns the column.
TEST_F(ColumnToolTest, TheRotatedMethodTurnsTheColumnTowardsTheSecondPoint) {
  struct Case {
    const char* name;
    Coord dirPt;
    double cos, sin;
  } const cases[] = {
      {"straight up", {100, 180}, 0.0, 1.0},
      {"three-four-five", {130, 140}, 0.6, 0.8},
      {"backwards", {20, 100}, -1.0, 0.0},
      {"on the centre", {100.00005, 99.99995}, 1.0, 0.0},
      {"just off the centre in y", {100.0, 100.0002}, 0.0, 1.0},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(kColuRotatedMethod, {100, 100}, {c.dirPt});
    // Columns pile up in one table over the cases, so the count grows by one each time and record
    // n belongs to the current case.
    ASSERT_EQ(Count(kColuType), ++n);
    const Colu col = Rec(n);
    EXPECT_EQ(col.centre.x, 100.0);
    EXPECT_EQ(col.centre.y, 100.0);
    EXPECT_NEAR(col.rotCos, c.cos, 1e-12);
    EXPECT_NEAR(col.rotSin, c.sin, 1e-12);
    EXPECT_EQ(ColuTurnFeedback(), 0) << "the turning flag is cleared";
    EXPECT_EQ(PointInputKind(), 0);
    EXPECT_EQ(CoordBufCount(), 0) << "the corner buffer is given back";
  }
}

TEST_F(ColumnToolTest, TurnTowardsKeepsTheDirectionForAPointOnTheCentre) {
  Colu c;
  // The direction is set to 0, -1 rather than left at its starting value, so a reset would show up
  // as well as a turn. The second point is offset by (-3, 4), length 5, giving -0.6 and 0.8.
  MakeNewColuRec(&c, {10, 10});
  c.rotCos = 0.0;
  c.rotSin = -1.0;
  TurnColuTowards(&c, {10.00009, 9.99991});
  EXPECT_EQ(c.rotCos, 0.0);
  EXPECT_EQ(c.rotSin, -1.0);
  TurnColuTowards(&c, {7, 14});
  EXPECT_NEAR(c.rotCos, -0.6, 1e-12);
  EXPECT_NEAR(c.rotSin, 0.8, 1e-12);
}

TEST_F(ColumnToolTest, ACancelledDirectionPlacesNothing) {
  Run(kColuRotatedMethod, {100, 100}, {}, true);
  ExpectNothing();
  EXPECT_EQ(ColuTurnFeedback(), 0);
  EXPECT_EQ(CoordBufCount(), 0);
}

TEST_F(ColumnToolTest, AutomaticLabelIsMadeAndUndoneWithTheColumn) {
  SetAutoLabel(kAutoLabelColumns, true);
  // The label's layer is checked too while columns are labelled, so it needs a layer that is
  // accepted, or the column would be refused with it.
  ToolDefaults().label.layer = 1;
  Run(1, {60, 70}, {});
  ASSERT_EQ(Count(kColuType), 1);
  ASSERT_EQ(Count(kLabelType), 1);
  const Colu c = Rec(1);
  EXPECT_EQ(c.label, 1) << "the column is linked to its label";
  const Label* label = reinterpret_cast<const Label*>(GetElemRec(kLabelType, 1));
  EXPECT_EQ(label->owner, 1);
  // The label gets no entry of its own. Undo and redo therefore have to reach it through the
  // column's entry.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int16_t, int32_t>>{{kColuChange, 1}}));

  // A direction of -1 undoes and 1 redoes. The records can still be fetched after the undo; only
  // the sign of their state changes.
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_LE(GetElemRec(kColuType, 1)->state, 0) << "the undo takes the column away";
  EXPECT_LE(GetElemRec(kLabelType, 1)->state, 0) << "and its label with it";
  DoUndoRedo(1, &CurUndoLog().position);
  EXPECT_GT(GetElemRec(kColuType, 1)->state, 0);
  EXPECT_GT(GetElemRec(kLabelType, 1)->state, 0);
}

TEST_F(ColumnToolTest, RefusalsPlaceNothing) {
  struct Case {
    const char* name;
    void (*arrange)();
  } const cases[] = {
      {"column layer refused", [] { ToolDefaults().colu.layer = 55; }},
      {"label layer refused while labelling",
       [] {
         SetAutoLabel(kAutoLabelColumns, true);
         ToolDefaults().label.layer = 55;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset stops one case's layer 55 from carrying over into the next. It also discards the
    // values from SetUp, so the accepted layer and the id text that ExpectNothing compares are set
    // again.
    ResetToolDefaults();
    ToolDefaults().colu.layer = 1;
    std::strcpy(ToolDefaults().colu.idText, "C-09");
    c.arrange();
    // The layer dialog is left unanswered (cancel).
    Run(1, {100, 100}, {});
    ExpectNothing();
  }
}

TEST_F(ColumnToolTest, OnlyTheFloorPlanTakesColumns) {
  tb::GrafPtr port = reinterpret_cast<tb::GrafPtr>(tb::FrontWindow());
  ASSERT_NE(port, nullptr);
  UnlistPort(port);
  ListPortAsWindow(port, 22);  // a section window
  SetCurWin(port);
  Run(1, {100, 100}, {});
  ExpectNothing();
  // The same port is listed again as a plan window and now takes the column, which shows that the
  // window kind alone caused the refusal.
  UnlistPort(port);
  ListPortAsWindow(port, 20);
  SetCurWin(port);
  Run(1, {100, 100}, {});
  EXPECT_EQ(Count(kColuType), 1);
}

TEST_F(ColumnToolTest, NoRecordSlotPlacesNothing) {
  // The first growth of the (empty) column table fails.
  tb::SetMemFaultHook([](tb::MemCall, tb::Size requested) {
    // Only a request for exactly 50 records is failed, so other allocations go on as usual. If the
    // table's growth step changes, this size must change with it, or the fault is not triggered
    // and a column is placed.
    return requested == 50 * kColuRecSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  Run(1, {100, 100}, {});
  tb::SetMemFaultHook(nullptr);
  ExpectNothing();
}

}  // namespace

}  // namespace column_tool_test
