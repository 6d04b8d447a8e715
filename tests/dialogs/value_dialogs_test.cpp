// The value and option dialogs answered as a user would: the length dialog with its maximum and its
// remembered value, the polygon editing options with their angle radios, the undo history with its
// list and depth, and the display options with their pop-ups. OK stores, Cancel changes nothing.
#include "dialogs/settings/value_dialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/shell_services.h"
#include "database/undo_log.h"
#include "dialogs/number_fields.h"
#include "plandraw/display_options.h"
#include "plandraw/poly_fill.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/misc.h"
#include "shell/menu_state.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"

namespace value_dialogs_test {

namespace {

// Runs the length, polygon editing, undo history and display option dialogs against scripted
// answers and checks the settings they leave behind. A test sets the stored values through their
// accessors, queues the clicks and typing for a dialog id, calls the dialog, and reads the same
// accessors again. Those settings outlive a single test, so the fixture resets the value dialog
// settings before and after, and the display options after. The undo tests also build a real log,
// one step at a time, and compare the history rows with the text made for the same commands.
class ValueDialogs : public UndoFixture {
 protected:
  // Fixes the units as well, so that a typed "2.5" is read as 2.5 metres whatever was set before.
  void SetUp() override {
    UndoFixture::SetUp();
    StartAlertRig();
    SetDlgUnits(1, 3, 3);  // lengths in metres
    ResetValueDlgSettings();
    tb::ResetSysBeepCount();
  }
  void TearDown() override {
    ResetValueDlgSettings();
    ResetFillDisplayOptions();
    ResetDisplayOptions();
    StopAlertRig();
    UndoFixture::TearDown();
  }
  // The number of times dialog id came up.
  static int Shown(int16_t id) {
    int n = 0;
    for (const tb::ModalRecord& r : ShownAlerts()) n += r.id == id;
    return n;
  }
  // A step of the given command with one logged change.
  static void LogStep(int16_t cmdId) {
    BegUndoStep(cmdId);
    LogElemChange(kLineChange, AddElem(kLineType));
    EndUndoStep(cmdId);
  }
};

// A left arrow between two clicks, which would otherwise make a double click: it only moves the
// caret of the edit field.
tb::ModalStep Apart() { return tb::PressModalKey(28); }

// ---- The length dialog ----

TEST_F(ValueDialogs, LengthTakesTheTypedValueOnOKAndOffersItAgain) {
  tb::AnswerModal(kLengthValueDlg, {tb::TypeIntoItem(4, "2.5"), tb::ClickItem(1)});
  // OK writes two values, the accepted length and the remembered one; the remembered one fills the
  // field at the next opening.
  ASSERT_TRUE(DoLengthValueDlg(nullptr, 1000.0));
  EXPECT_DOUBLE_EQ(LastLengthValue(), 2.5);
  EXPECT_DOUBLE_EQ(RememberedLength(), 2.5);
  // OK without typing takes what is shown: the remembered value.
  tb::AnswerModal(kLengthValueDlg, {tb::ClickItem(1)});
  ASSERT_TRUE(DoLengthValueDlg(nullptr, 1000.0));
  EXPECT_DOUBLE_EQ(LastLengthValue(), 2.5);
  EXPECT_EQ(Shown(kLengthValueDlg), 2);
}

TEST_F(ValueDialogs, LengthCancelKeepsTheAcceptedValue) {
  // Sets the accepted value apart from the remembered 10000, so that the checks below can tell
  // which of the two the dialog went back to.
  LastLengthValue() = 3.0;
  tb::AnswerModal(kLengthValueDlg, {tb::TypeIntoItem(4, "7"), tb::ClickItem(2)});
  EXPECT_FALSE(DoLengthValueDlg(nullptr, 1000.0));
  EXPECT_DOUBLE_EQ(LastLengthValue(), 3.0);
  // The field was edited: the next opening offers the last accepted value, not the 10000 of the start.
  EXPECT_DOUBLE_EQ(RememberedLength(), 3.0);
  // Cancel without an edit leaves the remembered value alone.
  RememberedLength() = 9.0;
  tb::AnswerModal(kLengthValueDlg, {tb::ClickItem(2)});
  EXPECT_FALSE(DoLengthValueDlg(nullptr, 1000.0));
  EXPECT_DOUBLE_EQ(RememberedLength(), 9.0);
  EXPECT_DOUBLE_EQ(LastLengthValue(), 3.0);
}

TEST_F(ValueDialogs, LengthAboveTheMaximumIsRefusedWithABeep) {
  tb::AnswerModal(kLengthValueDlg, {tb::TypeIntoItem(4, "25"), tb::ClickItem(1)});
  // The call still succeeds: 25 is above the maximum of 4, so the field is set to 4 with a beep,
  // and OK takes that 4.
  ASSERT_TRUE(DoLengthValueDlg(nullptr, 4.0));
  EXPECT_GE(tb::GetSysBeepCount(), 1);
  EXPECT_DOUBLE_EQ(LastLengthValue(), 4.0) << "the field holds its maximum, not the typed value";
  // The lower end works the same way: -1 becomes 0.
  tb::AnswerModal(kLengthValueDlg, {tb::TypeIntoItem(4, "-1"), tb::ClickItem(1)});
  ASSERT_TRUE(DoLengthValueDlg(nullptr, 4.0));
  EXPECT_DOUBLE_EQ(LastLengthValue(), 0.0) << "no negative length";
}

TEST_F(ValueDialogs, LengthWithAMaximumBelowTheRememberedValueShowsTheLastValueAtMostTheMaximum) {
  struct Case {
    double last, max, shown;
  };
  // The remembered value is 10000 at the start: any maximum below it shows the last value.
  for (const Case& c : {Case{5.0, 3.0, 3.0}, Case{1.5, 3.0, 1.5}, Case{0.0, 2.0, 0.0}}) {
    // Needed in each round, because OK also stores the remembered value. Without it the first case
    // would leave 3 there, and the second, whose maximum is also 3, would show that 3 instead of
    // 1.5.
    ResetValueDlgSettings();
    LastLengthValue() = c.last;
    tb::AnswerModal(kLengthValueDlg, {tb::ClickItem(1)});
    ASSERT_TRUE(DoLengthValueDlg(nullptr, c.max));
    EXPECT_DOUBLE_EQ(LastLengthValue(), c.shown) << c.last << " with maximum " << c.max;
  }
  // A maximum at least the remembered value shows the remembered value.
  ResetValueDlgSettings();
  // The limit itself counts as fitting: remembered 2 with maximum 2 shows 2, not the last value 1.
  RememberedLength() = 2.0;
  LastLengthValue() = 1.0;
  tb::AnswerModal(kLengthValueDlg, {tb::ClickItem(1)});
  ASSERT_TRUE(DoLengthValueDlg(nullptr, 2.0));
  EXPECT_DOUBLE_EQ(LastLengthValue(), 2.0);
}

TEST_F(ValueDialogs, LengthAtAPointOpensThere) {
  const tb::Point at{200, 300};
  tb::AnswerModal(kLengthValueDlg, {tb::TypeIntoItem(4, "1.25"), tb::ClickItem(1)});
  ASSERT_TRUE(DoLengthValueDlg(&at, 1000.0));
  EXPECT_DOUBLE_EQ(LastLengthValue(), 1.25);
  // A maximum that is not a number fails before the dialog opens, which is why no answer is queued
  // and the count below stays at the one earlier opening.
  EXPECT_FALSE(DoLengthValueDlg(nullptr, std::nan(""))) << "no maximum, no dialog";
  EXPECT_EQ(Shown(kLengthValueDlg), 1);
}

// ---- The polygon editing options ----

TEST_F(ValueDialogs, TypingAnAngleChoosesTheAngleRadio) {
  // The field takes degrees and the option is stored in radians, so 45 is expected as a quarter of
  // pi. No radio is clicked: typing alone selects mode 3.
  tb::AnswerModal(kPolyEditOptionsDlg, {tb::TypeIntoItem(23, "45"), tb::ClickItem(1)});
  ASSERT_TRUE(DoPolyEditOptionsDlg());
  EXPECT_EQ(PolyEditOptions().polyAngleMode, 3);
  EXPECT_NEAR(PolyEditOptions().polyAngle, M_PI / 4, 1e-12);
}

TEST_F(ValueDialogs, TheAngleRadiosSetTheirAngles) {
  struct Case {
    int16_t radio, mode;
    double degrees;
  };
  // Radio 20 forces 90 degrees and radio 21 forces 0, while radio 19 changes the mode and keeps
  // the angle that was there.
  for (const Case& c : {Case{20, 2, 90.0}, Case{21, 1, 0.0}, Case{19, 0, 30.0}}) {
    ResetValueDlgSettings();
    // Starts from 30 degrees in mode 3, which differs from the mode and the fixed angles of the
    // cases, so a click that did nothing would fail.
    PolyEditOptions().polyAngle = 30.0 * M_PI / 180.0;
    PolyEditOptions().polyAngleMode = 3;
    tb::AnswerModal(kPolyEditOptionsDlg, {tb::ClickItem(c.radio), Apart(), tb::ClickItem(1)});
    ASSERT_TRUE(DoPolyEditOptionsDlg()) << c.radio;
    EXPECT_EQ(PolyEditOptions().polyAngleMode, c.mode) << c.radio;
    EXPECT_NEAR(PolyEditOptions().polyAngle, c.degrees * M_PI / 180.0, 1e-9) << c.radio;
  }
}

TEST_F(ValueDialogs, PolyEditFlagsAndModeOnOKOnly) {
  // A copy taken before the dialog opens; both halves of the test compare with it, so they don't
  // depend on the default settings.
  const PolyEditOptionsRec before = PolyEditOptions();
  tb::AnswerModal(kPolyEditOptionsDlg, {tb::ClickItem(6), tb::TypeIntoItem(23, "10"), tb::ClickItem(15), tb::ClickItem(2)});
  EXPECT_FALSE(DoPolyEditOptionsDlg());
  EXPECT_EQ(PolyEditOptions().flags[0], before.flags[0]);
  EXPECT_EQ(PolyEditOptions().polyEditMode, before.polyEditMode);
  EXPECT_EQ(PolyEditOptions().polyAngleMode, before.polyAngleMode);
  // Compared exactly, without a tolerance: after Cancel the stored angle must be the very same
  // value, not one converted to degrees and back.
  EXPECT_EQ(PolyEditOptions().polyAngle, before.polyAngle);

  tb::AnswerModal(kPolyEditOptionsDlg, {tb::ClickItem(6), Apart(), tb::ClickItem(11), Apart(), tb::ClickItem(15),
                                        Apart(), tb::ClickItem(1)});
  ASSERT_TRUE(DoPolyEditOptionsDlg());
  // Items 6 and 11 flip flags 0 and 5, so the expected value is the opposite of the earlier one.
  // Flag 2, which was not clicked, shows that its neighbours are left alone.
  EXPECT_EQ(PolyEditOptions().flags[0], before.flags[0] != 0 ? 0 : 1);
  EXPECT_EQ(PolyEditOptions().flags[5], before.flags[5] != 0 ? 0 : 1);
  EXPECT_EQ(PolyEditOptions().flags[2], before.flags[2]);
  EXPECT_EQ(PolyEditOptions().polyEditMode, 2);
  EXPECT_EQ(PolyEditOptions().polyAngleMode, before.polyAngleMode);
}

// ---- The undo history ----

TEST_F(ValueDialogs, UndoHistoryWithNoStepIsTheMarkerAlone) {
  const std::vector<std::string> rows = UndoHistoryRows();
  ASSERT_EQ(rows.size(), 1u);
  // The marker is a row of 27 equal signs. It is present even with an empty log, so the list has
  // one row more than there are steps.
  EXPECT_EQ(rows[0], std::string(27, '='));
  tb::AnswerModal(kUndoHistoryDlg, {tb::ClickItem(1)});
  EXPECT_TRUE(DoUndoHistoryDlg());
}

TEST_F(ValueDialogs, UndoHistoryListsTheStepsWithTheMarkerAtThePosition) {
  LogStep(5);
  LogStep(6);
  LogStep(7);
  std::vector<std::string> rows = UndoHistoryRows();
  ASSERT_EQ(rows.size(), 4u);
  // Rows run from the oldest step to the newest, and with nothing undone the marker comes last: 5,
  // 6, 7, marker.
  EXPECT_EQ(rows[3], std::string(27, '='));
  EXPECT_EQ(rows[0], BuildUndoItemText(5, UndoCurStoryKey(), false, 0));
  EXPECT_EQ(rows[2], BuildUndoItemText(7, UndoCurStoryKey(), false, 0));
  // One step undone: the marker stands before it.
  UndoEntry e{};
  int32_t lastBeg = 0;
  // Walks the log until GetUndoEntry finds no more entries and keeps the index of the last begin
  // entry, which is where the newest step starts.
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) lastBeg = i;
  }
  // Moves the position by hand instead of running an undo, since the rows depend on it: the list
  // becomes 5, 6, marker, 7.
  CurUndoLog().position = lastBeg;
  rows = UndoHistoryRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2], std::string(27, '='));
  EXPECT_EQ(rows[3], BuildUndoItemText(7, UndoCurStoryKey(), false, 0));
}

TEST_F(ValueDialogs, LoweringTheUndoDepthTrimsTheLogAtOnceRaisingTrimsNothing) {
  // The limit is held twice, in the settings and in the current log. Both start at 20, so a later
  // difference comes from the dialog.
  ParamSettings().undoStepLimit = 20;
  CurUndoLog().stepLimit = 20;
  // Logs five steps with the commands 5 to 9, so the text of a row tells which steps survived a
  // trim.
  for (int16_t k = 0; k < 5; ++k) LogStep(static_cast<int16_t>(5 + k));
  ASSERT_EQ(CurUndoLog().stepCount, 5);

  tb::AnswerModal(kUndoHistoryDlg, {tb::TypeIntoItem(7, "2"), tb::ClickItem(2)});
  EXPECT_FALSE(DoUndoHistoryDlg());
  EXPECT_EQ(CurUndoLog().stepCount, 5) << "Cancel trims nothing";
  EXPECT_EQ(ParamSettings().undoStepLimit, 20);

  // Raising the limit from 20 to 30 stores the new number and leaves the five steps as they are.
  tb::AnswerModal(kUndoHistoryDlg, {tb::TypeIntoItem(7, "30"), tb::ClickItem(1)});
  ASSERT_TRUE(DoUndoHistoryDlg());
  EXPECT_EQ(CurUndoLog().stepCount, 5);
  EXPECT_EQ(ParamSettings().undoStepLimit, 30);

  tb::AnswerModal(kUndoHistoryDlg, {tb::TypeIntoItem(7, "2"), tb::ClickItem(1)});
  ASSERT_TRUE(DoUndoHistoryDlg());
  EXPECT_EQ(CurUndoLog().stepCount, 2) << "the two newest steps stay";
  // The trim sets the limit of the log as well as the one in the settings.
  EXPECT_EQ(CurUndoLog().stepLimit, 2);
  EXPECT_EQ(ParamSettings().undoStepLimit, 2);
  const std::vector<std::string> rows = UndoHistoryRows();
  // Two steps and the marker: commands 8 and 9 remain, so row 1 is the newest step, 9.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], BuildUndoItemText(9, UndoCurStoryKey(), false, 0));
}

// ---- The display options ----

TEST_F(ValueDialogs, LineDisplayEntriesMapBothWays) {
  struct Case {
    int16_t mode, level, entry, backMode, backLevel;
  };
  // Entries 1 and 3 stand for mode 1 at levels 5 and 48, entries 2 and 4 for mode 3 at the same
  // levels. Other values are rounded into these four, so the way back need not return the input:
  // 3/2 gives entry 2 and comes back as 3/5, and 7/6 gives entry 3 and comes back as 1/48.
  for (const Case& c : {Case{1, 5, 1, 1, 5}, Case{1, 48, 3, 1, 48}, Case{3, 2, 2, 3, 5}, Case{3, 48, 4, 3, 48},
                        Case{7, 6, 3, 1, 48}}) {
    EXPECT_EQ(LineDisplayEntry(c.mode, c.level), c.entry) << c.mode << "/" << c.level;
    int16_t mode = 0, level = 0;
    LineDisplayFromEntry(c.entry, &mode, &level);
    EXPECT_EQ(mode, c.backMode) << c.entry;
    EXPECT_EQ(level, c.backLevel) << c.entry;
  }
}

TEST_F(ValueDialogs, DisplayOptionsStoreThePopUpsOnOKOnly) {
  DisplayFlag1() = 7;  // anything but 0 counts as set
  GetFillDisplayOptions().fillDisplay = 3;
  GetDisplayOptions().trueLineWidths = 1;
  // The same picks are repeated below with OK, so the two halves differ in the closing button and
  // show that the pop-ups are stored on OK.
  tb::AnswerModal(kDisplayOptionsDlg, {tb::PickPopupEntry(10, 4), tb::PickPopupEntry(5, 2), tb::ClickItem(2)});
  EXPECT_FALSE(DoDisplayOptionsDlg());
  EXPECT_EQ(PlanDisplaySettings().lineDisplayMode, 1);
  EXPECT_EQ(PlanDisplaySettings().lineDisplayLevel, 5);
  EXPECT_EQ(DisplayFlag1(), 1) << "made 1 when the dialog opened";

  tb::AnswerModal(kDisplayOptionsDlg, {tb::PickPopupEntry(10, 4), tb::PickPopupEntry(5, 2), tb::PickPopupEntry(8, 1),
                                       tb::PickPopupEntry(13, 2), tb::PickPopupEntry(17, 3), tb::ClickItem(1)});
  ASSERT_TRUE(DoDisplayOptionsDlg());
  // Entry 4 of pop-up 10 is stored as mode 3 at level 48, the pair that LineDisplayFromEntry gives
  // for it.
  EXPECT_EQ(PlanDisplaySettings().lineDisplayMode, 3);
  EXPECT_EQ(PlanDisplaySettings().lineDisplayLevel, 48);
  EXPECT_EQ(DisplayFlag1(), 0);
  EXPECT_EQ(PlanDisplaySettings().redrawFlag2, 0);
  EXPECT_EQ(GetFillDisplayOptions().fillDisplay, 2);
  EXPECT_EQ(GetDisplayOptions().trueLineWidths, 0);
  EXPECT_EQ(PlanDisplaySettings().roomDisplay, 3);
  // The untouched ones keep their values.
  EXPECT_EQ(PlanDisplaySettings().roofOutlines, 1);
  EXPECT_EQ(GetFillDisplayOptions().cutFillMode, 3);
}

}  // namespace

}  // namespace value_dialogs_test
