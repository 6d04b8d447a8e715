// The shared input services: the input indicators, element ID counting, the tool undo step with its
// memory abort, automatic grouping of what one command makes, and the end mark and input snap point.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "database/groups.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/misc.h"
#include "support/cur_win_rig.h"
#include "support/undo_fixture.h"
#include "tools/feedback_rig.h"
#include "tools/input_services.h"
#include "windows/snap_grid.h"
#include "tools/tool_startup.h"
#include "windows/loop_windows.h"
#include "windows/info_box.h"
#include "windows/window_frames.h"

namespace input_services_test {

namespace {


// The log holds the numbers of the Info box parts redrawn, 7 for the first indicator and 8 for the
// second. A call that changes neither indicator must log nothing.
TEST(InputServices, IndicatorsRedrawOnlyWhatChanged) {
  SetInputIndicators(0, 0);
  UpdInfoBox(0);  // the layout of the current tool first, so that the refreshes below are single parts
  struct Step {
    int16_t first, second;
    std::vector<int16_t> redrawn;
  };
  // The rows form a chain, each judged against the state the row before left, so their order
  // matters. From (1, 1) to (0, 0) both parts are redrawn, and the same call again redraws none.
  // The 5 in the last row shows that a value other than 0 or 1 also switches an indicator on.
  const Step steps[] = {
      {1, 0, {7}}, {1, 0, {}}, {1, 1, {8}}, {0, 0, {7, 8}}, {0, 0, {}}, {0, 5, {8}},
  };
  for (const Step& s : steps) {
    // Cleared on each pass, so that the log holds the redraws of this step alone.
    ClearInfoBoxRefreshLog();
    SetInputIndicators(s.first, s.second);
    EXPECT_EQ(InfoBoxRefreshLog(), s.redrawn) << s.first << " " << s.second;
    EXPECT_EQ(InputIndicatorOn(0), s.first != 0);
    EXPECT_EQ(InputIndicatorOn(1), s.second != 0);
    // The Info box dims an indicator item while its indicator is off.
    EXPECT_EQ(GetInfoBoxItem(kInfoIndicator1).enabled, s.first != 0);
    EXPECT_EQ(GetInfoBoxItem(kInfoIndicator2).enabled, s.second != 0);
  }
  SetInputIndicators(0, 0);
  ResetInfoBox();
}

// The last run of digits counts up and keeps its width. A carry moves left only within that run
// and is dropped at its start: "W-19" gives "W-20", but "99" gives "00" and "R2D9x" gives "R2D0x",
// since the D stops the carry before the 2. Letters after the run stay, and a text without digits
// is unchanged.
TEST(InputServices, ElementIdTextsCountUp) {
  // The counter is shared by the whole program, so its value is put back at the end.
  const int32_t keptCounter = GetUnIdCounter();
  // A counter of 0 means that ids are off and texts stay as they are, so the table needs another
  // value.
  SetUnIdCounter(100);
  ResetLoopWin();
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"W-12", "W-13"}, {"W-19", "W-20"}, {"A9", "A0"},     {"12b", "13b"}, {"99", "00"},
                        {"09", "10"},     {"ABC", "ABC"},   {"", ""},         {"X-1.9", "X-1.0"}, {"R2D9x", "R2D0x"}};
  for (const Case& c : cases) {
    char text[16] = {};
    std::strcpy(text, c.in);
    IncElemIdText(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
  // Nothing in the kinds of window that place no elements of their own, nor while ids are off.
  CurWinRig cur;
  for (int16_t kind : {21, 23, 24}) {
    cur.Use(kind, false);
    char text[] = "W-12";
    IncElemIdText(text);
    EXPECT_STREQ(text, "W-12") << kind;
  }
  // Back to the window state in which the table above counted, so that the counter of 0 is the one
  // thing left that can stop the counting.
  ResetLoopWin();
  SetUnIdCounter(0);
  char text[] = "W-12";
  IncElemIdText(text);
  EXPECT_STREQ(text, "W-12");
  SetUnIdCounter(keptCounter);
}

// The size includes the terminator: with 4, "abcdefgh" keeps three characters and a zero. A
// shorter source fills the rest of the size with zeros, and a null source gives an empty text.
TEST(InputServices, CopyCStrClearAlwaysTerminates) {
  char dst[6];
  std::memset(dst, 'x', sizeof dst);
  CopyStrMax(dst, "abcdefgh", 4);
  // The lengths are given because the zero bytes must be compared as well.
  EXPECT_EQ(std::string(dst, 4), std::string("abc\0", 4));
  EXPECT_EQ(dst[4], 'x') << "nothing beyond the size is touched";
  std::memset(dst, 'x', sizeof dst);
  CopyStrMax(dst, "ab", 6);
  EXPECT_EQ(std::string(dst, 6), std::string("ab\0\0\0\0", 6));
  CopyStrMax(dst, nullptr, 6);
  EXPECT_EQ(dst[0], '\0');
}

// Fixture for commands that make elements: a front window of kind 20 and the group option on, the
// conditions under which new elements are grouped. Tests change them one at a time.
class ToolSteps : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    InstallUndoRedo();
    ResetLoopWin();
    cur_.Use(20, false);
    // The option can only be flipped here, so its state is asked first. TearDown does the same to
    // leave it off.
    if (!GroupOption()) ToggleGroupOption(true);
  }
  void TearDown() override {
    if (GroupOption()) ToggleGroupOption(true);
    ResetLoopWin();
    cur_.Drop();
    DisposeDispLists();  // the undo redraws the plan, now the current window
    ClearMemFullFlag();
    UndoFixture::TearDown();
  }
  // A wall made by the running command: grouped and logged.
  static int32_t MakeWall() {
    const int32_t w = AddWall();
    // The wall takes the id of the group BeginAutoGroup opened. With no group open its group stays
    // 0.
    SetNewElemGroup(GetElemRec(kWallType, w));
    LogElemChange(kWallChange, w);
    // The index is returned and not a pointer, so callers fetch the record anew after more walls
    // are added.
    return w;
  }
  // A removed group can keep its slot in the table, so the count alone is not enough: only records
  // with a state above 0 are counted.
  static int32_t LiveGroups() {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetElemCount(kGroupType, nullptr, false); ++i) n += GetElemRec(kGroupType, i)->state > 0 ? 1 : 0;
    return n;
  }
  CurWinRig cur_;
};

// EndAutoGroup decides by the number of elements made. For one wall it takes the id out of group
// and topGroup again and drops the group record. This changes the wall after it was made, so its
// checksum must be computed anew.
TEST_F(ToolSteps, ASingleElementStaysUngroupedTwoFormAGroup) {
  for (int walls : {1, 2, 3}) {
    const int32_t groupsBefore = LiveGroups();
    BeginToolStep(3);
    BeginAutoGroup(0, 0, true);
    std::vector<int32_t> made;
    for (int i = 0; i < walls; ++i) made.push_back(MakeWall());
    // Read while the group is open, because the id is back to 0 once the step has ended.
    const int32_t id = AutoGroupId();
    EXPECT_GT(id, 0);
    EndAutoGroup();
    EndToolStep(3);
    EXPECT_EQ(AutoGroupId(), 0);
    for (int32_t w : made) {
      const ElemHead* rec = GetElemRec(kWallType, w);
      EXPECT_EQ(rec->group, walls == 1 ? 0 : id) << walls;
      EXPECT_EQ(rec->topGroup, walls == 1 ? 0 : id) << walls;
      if (walls == 1) {
        EXPECT_EQ(rec->checkSum, CalcElemCheckSum(rec)) << "the ungrouped record's checksum";
      }
    }
    // Compared with the count at the start of the pass, since the groups of earlier passes stay in
    // the plan.
    EXPECT_EQ(LiveGroups(), groupsBefore + (walls == 1 ? 0 : 1)) << walls;
    EXPECT_EQ(FindGroupRecById(id) > 0, walls > 1) << "the group record " << walls;
  }
}

// A plan file may carry a group whose id is the largest an int32 holds. A command's new group then
// takes the smallest id no group uses, and a group made afterwards another one.
TEST_F(ToolSteps, AGroupIdAtTheLimitLeavesTheNewGroupTheSmallestFreeId) {
  // The largest id plus one would overflow an int32, so the next id cannot be found that way here.
  const int32_t huge = AddElem(kGroupType);
  GetElemRec(kGroupType, huge)->group = INT32_MAX;
  GetElemRec(kGroupType, huge)->topGroup = INT32_MAX;
  const int32_t beeps = tb::GetSysBeepCount();
  // The first pass takes id 1. Its group stays, so the second pass must find 1 in use and take 2.
  for (int32_t expected : {1, 2}) {
    BeginToolStep(3);
    BeginAutoGroup(0, 0, true);
    const int32_t a = MakeWall();
    const int32_t b = MakeWall();
    EXPECT_EQ(AutoGroupId(), expected);
    EndAutoGroup();
    EndToolStep(3);
    for (int32_t w : {a, b}) {
      EXPECT_EQ(GetElemRec(kWallType, w)->group, expected);
      EXPECT_EQ(GetElemRec(kWallType, w)->topGroup, expected);
    }
    EXPECT_GT(FindGroupRecById(expected), 0) << expected;
  }
  EXPECT_EQ(FindGroupRecById(INT32_MAX), huge) << "the file's group is kept";
  // An aborted step beeps, so an unchanged count shows that neither step was given up.
  EXPECT_EQ(tb::GetSysBeepCount(), beeps);
}

TEST_F(ToolSteps, GroupingNeedsTheOptionThePlanAndTheCaller) {
  struct Case {
    bool option;
    int16_t front;
    bool on;
    bool grouped;
  };
  // Window kinds 20 and 22 allow grouping. Each of the last three rows breaks just one condition:
  // the option, the front window or the caller's own flag.
  const Case cases[] = {{true, 20, true, true}, {true, 22, true, true}, {false, 20, true, false},
                        {true, 21, true, false}, {true, 20, false, false}};
  for (const Case& c : cases) {
    if (GroupOption() != c.option) ToggleGroupOption(true);
    cur_.Use(c.front, false);
    BeginToolStep(3);
    BeginAutoGroup(0, 0, c.on);
    const int32_t a = MakeWall();
    // A second wall is needed, because a single one ends ungrouped in any case and would hide the
    // result.
    MakeWall();
    EndAutoGroup();
    EndToolStep(3);
    EXPECT_EQ(GetElemRec(kWallType, a)->group != 0, c.grouped) << c.option << " " << c.front << " " << c.on;
  }
}

TEST_F(ToolSteps, ACommandOutOfMemoryLeavesNoTrace) {
  const int32_t beeps = tb::GetSysBeepCount();
  BeginToolStep(3);
  const int32_t w = MakeWall();
  // The flag is raised by hand after the wall is made, so that EndToolStep has a change to take
  // back.
  SetMemFullFlag();
  EndToolStep(3);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  // The record may still be in the table, and a state below 1 marks it as not live.
  EXPECT_LT(GetElemRec(kWallType, w)->state, 1) << "the wall made is gone";
  // No entry lies beyond the position, so the aborted step is not left to be redone.
  EXPECT_EQ(CurUndoLog().position, CurUndoLog().count);
  EXPECT_EQ(GetLastSelInd(), 0);
  // Without the abort the step stays to be undone, one change in one step.
  ClearMemFullFlag();
  const int32_t count = CurUndoLog().count;
  LogOneChangeStep(kWallChange, AddWall());
  // Three entries are added: the step's beginning at count, the change at count + 1 and the step's
  // end at count + 2.
  EXPECT_EQ(CurUndoLog().count, count + 3);
  UndoEntry beg{}, end{};
  ASSERT_TRUE(GetUndoEntry(count, &beg));
  ASSERT_TRUE(GetUndoEntry(count + 2, &end));
  EXPECT_EQ(beg.code, kStepBegCode);
  EXPECT_EQ(end.code, kStepEndCode);
  EXPECT_EQ(beg.cmdId, kWallChange) << "the command id is the change code";
  EXPECT_EQ(end.cmdId, kWallChange);
}

// Fixture with a snap grid over the whole drawing area, in which the input snap point is
// registered.
class InputMarks : public FeedbackRig {
 protected:
  void SetUp() override {
    FeedbackRig::SetUp();
    ASSERT_TRUE(NewSnapGridMap());
    // A toolbox rectangle lists top, left, bottom, right, hence the height before the width.
    const tb::Rect grid{0, 0, kH, kW};
    ASSERT_TRUE(InitSnapGrid(&grid));
  }
  void TearDown() override {
    // Marks left by a test are taken away while the grid still exists, since the snap point has
    // its entry in it. The grid and its map then go in the reverse order of their making.
    if (IsEndMarkShown()) ToggleEndMark(nullptr, true);
    if (IsInputSnapPointOn()) ToggleInputSnapPoint(nullptr, true);
    ColourFeedback() = 0;
    DisposeSnapGrid();
    DisposeSnapGridMap();
    FeedbackRig::TearDown();
  }
  // The registered points of kind 34 (the input's fixed point) in the whole grid.
  static int CountInputSnapPoints() {
    // Each cell names a run of entries by its first index and a count. A point entered in two
    // cells would count twice, so a result of 1 also rules that out.
    int n = 0;
    for (int32_t k = 0; k < 720; ++k) {
      const SnapCellHdr* cell = SnapCellAt(k);
      for (int32_t i = 0; cell != nullptr && i < cell->count; ++i) {
        const SnapPointEntry* e = SnapPointAt(cell->first + i);
        n += e != nullptr && e->ref.kind == 34 && e->ref.sub == 1 && e->ref.index == 1 ? 1 : 0;
      }
    }
    return n;
  }
};

// A point given to ToggleEndMark is remembered, and a null one means the remembered point. The
// second call therefore erases the mark at the place where the first drew it.
TEST_F(InputMarks, EndMarkTogglesAtItsPoint) {
  const Coord at = Px(50, 40);
  ToggleEndMark(&at, true);
  EXPECT_TRUE(IsEndMarkShown());
  EXPECT_TRUE(Ink(50, 40));
  // All the ink lies within 3 pixels of the point on each side, a square of 7 by 7.
  EXPECT_EQ(InkCount(), InkIn(47, 37, 53, 43)) << "a small mark about the point";
  ToggleEndMark(nullptr, true);
  EXPECT_FALSE(IsEndMarkShown());
  EXPECT_EQ(InkCount(), 0);
  ToggleEndMark(nullptr, true);
  EXPECT_FALSE(IsEndMarkShown()) << "a hidden mark is not drawn through the remembered point";
  EXPECT_EQ(InkCount(), 0);
  const Coord far{1e7, -5};
  ToggleEndMark(&far, true);
  EXPECT_FALSE(IsEndMarkShown()) << "beyond the pixel limit: nothing drawn, the flag as it was";
  EXPECT_EQ(InkCount(), 0);
}

TEST_F(InputMarks, InputSnapPointIsRegisteredAndWithdrawn) {
  const Coord at = Px(70, 30);
  ToggleInputSnapPoint(nullptr, true);
  EXPECT_FALSE(IsInputSnapPointOn()) << "nothing remembered, nothing registered";
  ToggleInputSnapPoint(&at, true);
  EXPECT_TRUE(IsInputSnapPointOn());
  EXPECT_EQ(CountInputSnapPoints(), 1);
  ToggleInputSnapPoint(nullptr, true);
  EXPECT_FALSE(IsInputSnapPointOn());
  EXPECT_EQ(CountInputSnapPoints(), 0);
}

TEST_F(InputMarks, CrossAndPixelLineFollowTheColourFlag) {
  for (uint8_t colour : {0, 1}) {
    Clear();
    // On a black ground a white mark shows; on white a black one.
    if (colour != 0) {
      const tb::Rect all{0, 0, kH, kW};
      tb::PaintRect(&all);
    }
    ColourFeedback() = colour;
    const std::vector<uint32_t> ground = Snap();
    // The foreground is black in both passes, yet with the flag at 1 the marks must come out
    // white.
    tb::ForeColor(tb::blackColor);
    DrawCrossMark(tb::Point{60, 80});
    const tb::Point a{20, 10}, b{20, 40};
    DrawPixLine(&a, &b);
    const std::vector<uint32_t> s = Snap();
    const uint32_t mark = colour != 0 ? 0xFFFFFF : 0x000000;
    // Pixels are stored row by row, so a pixel is found at row * kW + column. The point is row 60,
    // column 80: column 74 is the left arm's end, row 54 the upper arm's, and column 86 is already
    // beyond the right arm.
    EXPECT_EQ(s[60 * kW + 74], mark) << "the cross's left arm, 6 pixels before the point";
    EXPECT_EQ(s[54 * kW + 80], mark) << "its upper arm";
    EXPECT_EQ(s[60 * kW + 86], ground[60 * kW + 86]) << "the arms end 5 pixels after the point";
    EXPECT_EQ(s[20 * kW + 25], mark) << "the pixel line";
  }
}

}  // namespace

}  // namespace input_services_test
