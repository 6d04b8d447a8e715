// The line, arc and spline settings dialogs answered as a user would: marker sizes in points with
// imperial units, the second end copied from the first, markers kept in symbol windows, a marker
// code without an entry, the spline kind that takes the markers away, and the tools' defaults.
#include "settings/dialogs/line_dlgs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/default_settings.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "settings/settings_dlg_rig.h"
#include "tools/line_services.h"
#include "tools/spline_tool.h"

namespace line_dlgs_test {

namespace {

using setdlgtest::SameBytes;
using setdlgtest::SettingsDlgTest;

// The base teardown restores ToolDefaults(), but the line and spline tools keep sets of their own
// that the ToolDefaults test writes through the dialogs. They are reset here first, so that no
// test sees pens or line types left by another.
class LineDlgs : public SettingsDlgTest {
 protected:
  void TearDown() override {
    ResetLineToolSets();
    ResetSplineToolSets();
    SettingsDlgTest::TearDown();
  }
  // The two ends differ in kind, marker code and size, so a copy of the first end over the second
  // shows in every field checked. The memset also clears padding, which SameBytes compares.
  static Arrow Arrows() {
    Arrow a;
    std::memset(&a, 0, sizeof a);
    a.head.state = 1;
    a.end1.kind = 2;
    a.end1.bytes1[0] = 24;
    a.end1.vals[0] = 2.5;
    a.end2.kind = 7;
    a.end2.bytes1[0] = 40;
    a.end2.vals[0] = 9.0;
    return a;
  }
};

TEST_F(LineDlgs, MarkerCodesAndEntries) {
  // Entry n of the marker popup stands for codes[n - 1], for instance entry 5 for code 20 and
  // entry 8 for code 24.
  const int16_t codes[14] = {32, 33, 34, 31, 20, 22, 39, 24, 25, 26, 35, 21, 40, 41};
  for (int16_t entry = 1; entry <= 14; ++entry) {
    EXPECT_EQ(MarkEntryToCode(entry), codes[entry - 1]) << entry;
    EXPECT_EQ(MarkCodeToEntry(codes[entry - 1]), entry) << entry;
  }
  // Both directions fall back to the first entry, so a round trip can lose a code: 27 gives entry
  // 1, and entry 1 gives 32.
  for (int32_t code : {27, 23, 0, 19, 42, 255, -1}) EXPECT_EQ(MarkCodeToEntry(code), 1) << code;
  for (int32_t entry : {0, 15, -1}) EXPECT_EQ(MarkEntryToCode(entry), 32) << entry;
}

TEST_F(LineDlgs, MarkerSizesInPointsWithImperialUnits) {
  SetDlgUnits(6, 16, 2);
  int16_t pen = 1, lineType = 1, layer = 1;
  Arrow a = Arrows();
  // The record holds millimetres: 2.5 * 72 / 25.4 = 7.0866 points.
  CheckInsideDialog([] { EXPECT_NEAR(GetDItemValue(16), 7.0866, 0.001); });
  bool redraw = false;
  int16_t mask = 0;
  EXPECT_FALSE(LineSettingsDlg(&pen, &lineType, &layer, &a, &redraw, false, 0, 0, &mask));
  tb::AnswerModal(1224, {tb::TypeIntoItem(16, "10"), tb::ClickItem(1)});
  ASSERT_TRUE(LineSettingsDlg(&pen, &lineType, &layer, &a, &redraw, false, 0, 0, &mask));
  // The typed 10 points come back as 10 * 25.4 / 72 = 3.528 mm.
  EXPECT_NEAR(a.end1.vals[0], 3.528, 0.001);
  EXPECT_EQ(mask, 0x80 | 0x400);
  EXPECT_TRUE(redraw);
}

TEST_F(LineDlgs, SecondEndIsACopyOfTheFirst) {
  int16_t pen = 1, lineType = 1, layer = 1;
  Arrow a = Arrows();
  bool redraw = true;
  // Both outputs start with stale values, so the checks below prove that the dialog clears them.
  int16_t mask = 1;
  tb::AnswerModal(1225, {tb::ClickItem(1)});
  // The sixth argument chooses the dialog: true opens 1225, false opens 1224.
  ASSERT_TRUE(LineSettingsDlg(&pen, &lineType, &layer, &a, &redraw, true, 0, 0, &mask));
  // The second end went from kind 7 to kind 2, yet the mask stays 0: the copy alone does not count
  // as a user's change.
  EXPECT_EQ(mask, 0);
  EXPECT_FALSE(redraw);
  EXPECT_TRUE(SameBytes(a.end2, a.end1));
  EXPECT_EQ(a.end2.kind, 2);
  EXPECT_EQ(a.end2.bytes1[0], 24);
  EXPECT_DOUBLE_EQ(a.end2.vals[0], 2.5);
  // A new marker and placement.
  tb::AnswerModal(1224, {tb::PickPopupEntry(18, 5), tb::PickPopupEntry(19, 4), tb::ClickItem(1)});
  ASSERT_TRUE(LineSettingsDlg(&pen, &lineType, &layer, &a, &redraw, false, 0, 0, &mask));
  EXPECT_EQ(a.end1.bytes1[0], 20);
  EXPECT_EQ(a.end2.bytes1[0], 20);
  // Placement is the low two bits of the state and equals the popup entry less one, so entry 4
  // stores 3.
  EXPECT_EQ(a.head.state & 3, 3);
  EXPECT_EQ(mask, 0x40 | 0x200 | 0x10);
}

TEST_F(LineDlgs, CodeWithoutAnEntryIsKeptUnlessChosen) {
  int16_t pen = 1, lineType = 1, layer = 1;
  Arrow a = Arrows();
  a.end1.bytes1[0] = 27;
  CheckInsideDialog([] { EXPECT_EQ(GetDItemLong(18), 1); });
  bool redraw = false;
  int16_t mask = 0;
  EXPECT_FALSE(LineSettingsDlg(&pen, &lineType, &layer, &a, &redraw, false, 0, 0, &mask));
  tb::AnswerModal(1224, {tb::ClickItem(1)});
  ASSERT_TRUE(LineSettingsDlg(&pen, &lineType, &layer, &a, &redraw, false, 0, 0, &mask));
  // The popup shows entry 1, whose own code is 32. Writing the shown entry back on a plain OK
  // would turn 27 into 32, so the code may be stored only after a choice.
  EXPECT_EQ(a.end1.bytes1[0], 27);
}

TEST_F(LineDlgs, SymbolWindowsKeepTheMarkers) {
  // The hook's 24 puts the dialog in its symbol window case, where the marker items are dimmed
  // while pen edits still go through.
  SetSettingsDlgHooks(SettingsDlgHooks{nullptr, [] { return int16_t{24}; }});
  int16_t pen = 1, lineType = 1, layer = 1;
  Arrow a = Arrows();
  CheckInsideDialog([] {
    for (int16_t item : {18, 19, 13, 12, 16}) EXPECT_TRUE(Dimmed(item)) << item;
  });
  bool redraw = false;
  int16_t mask = 0;
  EXPECT_FALSE(LineSettingsDlg(&pen, &lineType, &layer, &a, &redraw, false, 0, 0, &mask));
  tb::AnswerModal(1224, {tb::TypeIntoItem(7, "6"), tb::ClickItem(1)});
  ASSERT_TRUE(LineSettingsDlg(&pen, &lineType, &layer, &a, &redraw, false, 0, 0, &mask));
  EXPECT_EQ(pen, 6);
  EXPECT_EQ(a.end1.bytes1[0], 24);
  EXPECT_DOUBLE_EQ(a.end1.vals[0], 2.5);
  EXPECT_EQ(mask, 0x2);
}

TEST_F(LineDlgs, SplineKindOtherThanTheFirstTakesTheMarkersAway) {
  int16_t pen = 1, lineType = 1, layer = 1;
  Arrow a = Arrows();
  uint8_t closed = 1, kind = 0;
  bool redraw = false;
  int16_t mask = 0;
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemLong(19), 2) << "placement 1";
    EXPECT_EQ(GetDItemLong(23), 1);
  });
  EXPECT_FALSE(SplineSettingsDlg(&pen, &lineType, &layer, &a, &closed, &kind, &redraw, 0, 0, &mask));
  // The placement set by the kind's choice counts as changed.
  LetNextDialogDraw();
  tb::AnswerModal(1300, {tb::PickPopupEntry(23, 2), tb::PickPopupEntry(22, 2), tb::ClickItem(1)});
  ASSERT_TRUE(SplineSettingsDlg(&pen, &lineType, &layer, &a, &closed, &kind, &redraw, 0, 0, &mask));
  EXPECT_EQ(kind, 1);
  // The popup's entry 1 means closed and entry 2 open, so picking entry 2 turns the initial 1 into
  // 0.
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(a.head.state & 3, 0) << "placement 0";
  EXPECT_EQ(mask, 0x1000 | 0x800 | 0x10);
  EXPECT_TRUE(redraw);
}

TEST_F(LineDlgs, ToolDefaults) {
  tb::AnswerModal(1224, {tb::TypeIntoItem(7, "11"), tb::TypeIntoItem(10, "3"), tb::ClickItem(1)});
  DoToolSettings(21);
  EXPECT_EQ(LineToolSets().pen, 11);
  EXPECT_EQ(LineToolSets().lineType, 3);
  tb::AnswerModal(1225, {tb::TypeIntoItem(12, "4"), tb::ClickItem(1)});
  DoToolSettings(22);
  EXPECT_EQ(ToolDefaults().arcArrow.end1.kind, 4);
  // Only one kind was typed; the second end gets it through the copy made on OK.
  EXPECT_EQ(ToolDefaults().arcArrow.end2.kind, 4);
  tb::AnswerModal(1300, {tb::PickPopupEntry(22, 1), tb::ClickItem(1)});
  DoToolSettings(23);
  EXPECT_EQ(ToolDefaults().closedSplineOpt, 1);
  EXPECT_EQ(EndedWith(1300), 1);
}

}  // namespace

}  // namespace line_dlgs_test
