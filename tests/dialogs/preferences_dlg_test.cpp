// The preferences dialog answered as a user would: the units page's rules for decimals and inch
// fractions, the saving page's undo depth and periodic save, the snap angles page, the dimension
// formats page's standards, and Cancel leaving everything as it was.
#include "dialogs/settings/preferences_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/number_texts.h"
#include "base/tools_typesets.h"
#include "database/shell_services.h"
#include "database/undo_log.h"
#include "dialogs/number_fields.h"
#include "dialogs/settings/dim_formats_page.h"
#include "dialogs/settings/value_dialogs.h"
#include "dimensions/dim_texts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "settings/work_prefs.h"
#include "shell/run_settings.h"
#include "support/alert_rig.h"
#include "support/attr_store_reset.h"
#include "support/test_output.h"
#include "support/undo_fixture.h"

namespace preferences_dlg_test {

namespace {

// A left arrow between two steps, which would otherwise make a double click of two clicks.
tb::ModalStep Apart() { return tb::PressModalKey(28); }

// Gives the tests a fixed start: metres with 3 decimals, an inch fraction of 1/16, default
// preferences, a reset attribute store and a running alert rig. Tests queue the user's steps with
// AnswerModal, run DoPreferencesDlg on a page number and then read the settings back. Settings not
// put back here, such as the tool code and the temp folder, have to be restored by the test that
// changes them.
class PreferencesDlg : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    ResetAttrStore();
    StartAlertRig();
    // Taken before the first change, because TearDown writes these units back for the tests that
    // follow.
    saved_ = GetWorkingUnits();
    UnitPrefs u = saved_;
    u.lengthUnit = 1;
    u.lengthDecimals = 3;
    u.fracDenom = 16;
    SetWorkingUnits(u);
    // The dialog layer keeps its own unit settings, so they are set to the same metres and 3
    // decimals as the working units; the last argument is the decimals of plain numbers.
    SetDlgUnits(1, 3, 3);
    ResetWorkPrefs();
  }
  // Undoes SetUp in reverse: the base fixture was set up first and is taken down last, after the
  // settings and the alert rig.
  void TearDown() override {
    SetWorkingUnits(saved_);
    ResetWorkPrefs();
    ResetValueDlgSettings();
    StopAlertRig();
    UndoFixture::TearDown();
  }
  // Logs one complete undo step holding a single change, a newly added line. The step is opened
  // and closed with the same command id, so n calls add n steps to the log.
  static void LogStep(int16_t cmdId) {
    BegUndoStep(cmdId);
    LogElemChange(kLineChange, AddElem(kLineType));
    EndUndoStep(cmdId);
  }
  UnitPrefs saved_{};
};

// ---- Page 1: units ----

TEST_F(PreferencesDlg, ALengthUnitWithFewerDecimalsLowersTheDecimals) {
  struct Case {
    int16_t entry, unit, decimals;
  };
  // Metres keep 3 decimals; centimetres show at most 2, millimetres 1, decimal inches 3.
  for (const Case& c : {Case{1, 1, 3}, Case{2, 2, 2}, Case{3, 3, 1}, Case{9, 5, 3}}) {
    // The round before stored its own unit and perhaps fewer decimals. Without this reset the inch
    // case would start from the 1 decimal that millimetres left and could not show that 3 are
    // kept.
    UnitPrefs u = GetWorkingUnits();
    u.lengthUnit = 1;
    u.lengthDecimals = 3;
    SetWorkingUnits(u);
    // The steps are queued first and played while DoPreferencesDlg runs: pick in the unit pop-up
    // (item 10), then click OK (item 1). Entry numbers are not unit codes: the ninth entry is unit
    // 5.
    tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(10, c.entry), Apart(), tb::ClickItem(1)});
    DoPreferencesDlg(1);
    EXPECT_EQ(GetWorkingUnits().lengthUnit, c.unit) << "entry " << c.entry;
    EXPECT_EQ(GetWorkingUnits().lengthDecimals, c.decimals) << "entry " << c.entry;
    EXPECT_EQ(GetDlgUnitKind(), c.unit);
  }
  // The loop's last case left decimal inches set, and the denominator is still 16 from SetUp. The
  // factor counts rounding steps in a metre: 39.37 inches times 16 gives about 629.92, whatever
  // the 3 decimals say.
  EXPECT_DOUBLE_EQ(LengthRoundFactor(), 39.37007874015748 * 16) << "decimal inches round to the inch fraction";
}

TEST_F(PreferencesDlg, FeetAndInchUnitsTakeTheFractionAndItsRoundingFactor) {
  struct Case {
    int16_t unit, fracEntry, denom;
  };
  // With feet and inches the fraction pop-up is shown in place of the decimals.
  for (const Case& c : {Case{6, 4, 8}, Case{7, 7, 64}}) {
    UnitPrefs u = GetWorkingUnits();
    u.lengthUnit = c.unit;
    SetWorkingUnits(u);
    tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(12, c.fracEntry), Apart(), tb::ClickItem(1)});
    DoPreferencesDlg(1);
    EXPECT_EQ(GetWorkingUnits().lengthUnit, c.unit);
    EXPECT_EQ(GetWorkingUnits().fracDenom, c.denom);
    EXPECT_DOUBLE_EQ(LengthRoundFactor(), c.denom * 39.37007874015748);
  }
  // Back to metres: the factor is ten to the decimals again.
  UnitPrefs u = GetWorkingUnits();
  u.lengthUnit = 1;
  SetWorkingUnits(u);
  // The second entry of the decimals pop-up means 1 decimal, since the list starts at none; the
  // factor is then 10 to the power 1.
  tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(11, 2), Apart(), tb::ClickItem(1)});
  DoPreferencesDlg(1);
  EXPECT_EQ(GetWorkingUnits().lengthDecimals, 1);
  EXPECT_DOUBLE_EQ(LengthRoundFactor(), 10.0);
}

TEST_F(PreferencesDlg, TheUnitEntriesReadBackAsTheirCodes) {
  // Code 4 is left out because the fourth entry is the separator and stands for no unit. A code
  // without an entry, such as 42, falls back to entry 1, metres.
  for (int16_t unit : {1, 2, 3, 5, 6, 7, 8, 9}) EXPECT_EQ(EntryLengthUnit(LengthUnitEntry(unit)), unit);
  EXPECT_EQ(EntryLengthUnit(4), 1) << "the separator reads as metres";
  EXPECT_EQ(LengthUnitEntry(42), 1);
  // The five angle codes survive the round trip, while entries 3 and 6 carry no code of their own
  // and read as 0.
  for (int16_t a = 0; a <= 4; ++a) EXPECT_EQ(EntryAngleUnit(AngleUnitEntry(a)), a);
  EXPECT_EQ(EntryAngleUnit(3), 0);
  EXPECT_EQ(EntryAngleUnit(6), 0);
  EXPECT_EQ(FracDenomEntry(12), 1) << "no such fraction";
  EXPECT_EQ(EntryFracDenom(FracDenomEntry(32)), 32);
}

TEST_F(PreferencesDlg, CancelChangesNothing) {
  // Read before the dialog runs, so the test does not depend on what the default depth is.
  const int16_t depth = ParamSettings().undoStepLimit;
  tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(10, 3), Apart(), tb::PickPopupEntry(5, 6), Apart(), tb::TypeIntoItem(85, "2"), Apart(), tb::ClickItem(2)});
  DoPreferencesDlg(1);
  EXPECT_EQ(GetWorkingUnits().lengthUnit, 1);
  // Picking entry 3, millimetres, would also have lowered the decimals to 1, so this shows that
  // the side effect is dropped along with the unit.
  EXPECT_EQ(GetWorkingUnits().lengthDecimals, 3);
  EXPECT_EQ(ParamSettings().undoStepLimit, depth);
}

// ---- Page 6: saving and undo ----

TEST_F(PreferencesDlg, LoweringTheUndoDepthTrimsTheLogAtOnceRaisingTrimsNothing) {
  // Roomy enough that all five steps logged next are kept.
  SetUndoDepth(20);
  for (int16_t i = 0; i < 5; ++i) LogStep(static_cast<int16_t>(1001 + i));
  ASSERT_EQ(CurUndoLog().stepCount, 5);
  // A depth of 8 is below the old 20 but above the five steps held, so none is dropped; the 2
  // typed in the second run cuts the log to two.
  tb::AnswerModal(kPreferencesDlg, {tb::TypeIntoItem(85, "8"), Apart(), tb::ClickItem(1)});
  DoPreferencesDlg(6);
  EXPECT_EQ(ParamSettings().undoStepLimit, 8);
  EXPECT_EQ(CurUndoLog().stepCount, 5);
  tb::AnswerModal(kPreferencesDlg, {tb::TypeIntoItem(85, "2"), Apart(), tb::ClickItem(1)});
  DoPreferencesDlg(6);
  EXPECT_EQ(ParamSettings().undoStepLimit, 2);
  EXPECT_EQ(CurUndoLog().stepCount, 2);
  // The log carries its own limit besides the preference, and the two have to agree, or later
  // steps would be kept to the old depth.
  EXPECT_EQ(CurUndoLog().stepLimit, 2);
}

TEST_F(PreferencesDlg, TurningPeriodicSavingOffDeletesTheGlobalTempFile) {
  const std::filesystem::path dir = TestOutputPath("prefs_temp");
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "@Global.T";
  // The content does not matter; the test looks at whether the file exists.
  std::ofstream(file) << "global data";
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  // The temp folder is set by volume and directory id, so the host path is turned into that pair
  // first. The assertion comes before the folder is switched, so a failure here leaves the old one
  // in place.
  ASSERT_EQ(tb::HostPathToDirID(dir.string(), &vRefNum, &dirID), tb::noErr);
  const TempFolderRec before = TempFolder();
  SetTempFolder(TempFolderRec{vRefNum, dirID});
  // Periodic saving has to be on beforehand: the click on item 76 further down is then what turns
  // it off.
  WorkPrefs().periodicSave = 1;
  // Still on, by count: the file stays.
  tb::AnswerModal(kPreferencesDlg, {tb::ClickItem(78), Apart(), tb::ClickItem(1)});
  DoPreferencesDlg(6);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(WorkPrefs().saveByCount, 1);
  // The mode combines two preferences: 0 when periodic saving is off, 1 when it goes by count and
  // 2 when it goes by time.
  EXPECT_EQ(ParamSettings().autosaveMode, 1);
  tb::AnswerModal(kPreferencesDlg, {tb::ClickItem(76), Apart(), tb::ClickItem(1)});
  DoPreferencesDlg(6);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(WorkPrefs().periodicSave, 0);
  EXPECT_EQ(ParamSettings().autosaveMode, 0);
  SetTempFolder(before);
}

TEST_F(PreferencesDlg, TypingASaveValueChoosesItsRadio) {
  WorkPrefs().periodicSave = 1;
  tb::AnswerModal(kPreferencesDlg, {tb::TypeIntoItem(80, "12"), Apart(), tb::ClickItem(1)});
  DoPreferencesDlg(6);
  EXPECT_EQ(WorkPrefs().saveByCount, 1);
  EXPECT_EQ(WorkPrefs().saveCount, 12);
  // The count was chosen by the first run, so typing the time has to switch the radio back as well
  // as store the value.
  tb::AnswerModal(kPreferencesDlg, {tb::TypeIntoItem(79, "90"), Apart(), tb::ClickItem(1)});
  DoPreferencesDlg(6);
  EXPECT_EQ(WorkPrefs().saveByCount, 0);
  // The field takes minutes and the preference holds seconds: 90 is stored as 5400.
  EXPECT_EQ(WorkPrefs().saveInterval, 90 * 60);
  EXPECT_EQ(ParamSettings().autosaveMode, 2);
}

// ---- Page 3: snap angles ----

TEST_F(PreferencesDlg, TypingASnapAngleTurnsItOn) {
  // Checked first, so that the 1 found afterwards can only come from typing the angle.
  ASSERT_EQ(SnapDirPrefs().user2On, 0);
  tb::AnswerModal(kPreferencesDlg, {tb::TypeIntoItem(52, "22.5"), Apart(), tb::ClickItem(1)});
  DoPreferencesDlg(3);
  EXPECT_EQ(SnapDirPrefs().user2On, 1);
  EXPECT_DOUBLE_EQ(SnapDirPrefs().user2Deg, 22.5);
  EXPECT_EQ(SnapDirPrefs().user1On, 0) << "the other angle is untouched";
}

// ---- Pages 4, 5 and 7 ----

TEST_F(PreferencesDlg, OptionPagesStoreTheirItems) {
  tb::AnswerModal(kPreferencesDlg, {tb::TypeIntoItem(64, "7"), Apart(), tb::ClickItem(1)});
  DoPreferencesDlg(4);
  // The factory mode reports both ways; the alerts box switched off leaves the report window.
  tb::AnswerModal(kPreferencesDlg, {tb::ClickItem(68), Apart(), tb::ClickItem(1)});
  DoPreferencesDlg(5);
  tb::AnswerModal(kPreferencesDlg, {tb::ClickItem(98), Apart(), tb::ClickItem(104), Apart(), tb::ClickItem(107), Apart(),
                                    tb::ClickItem(1)});
  DoPreferencesDlg(7);
  // Read after all three runs, so it also shows that confirming one page does not undo what an
  // earlier page stored.
  const WorkPrefsRec& w = WorkPrefs();
  EXPECT_EQ(w.aboveStoryValue, 7);
  EXPECT_EQ(w.belowStoryValue, 0) << "an untouched value stays";
  EXPECT_EQ(w.reportMode, 2);
  EXPECT_EQ(w.pointInputMode, 2);
  EXPECT_EQ(w.fillDrawMode, 1);
  EXPECT_EQ(w.skipStartDialog, 1);
}

// ---- Page 2: dimension formats ----

TEST_F(PreferencesDlg, TheEntryChoiceMapsToTheFormatsEntries) {
  EXPECT_EQ(DimEntryOfItem(1), 0);
  EXPECT_EQ(DimEntryOfItem(2), -1) << "the angle fields";
  // Here -1 stands for the angle fields and 0 to 7 for the standard's entries. An item outside the
  // list reads as entry 0.
  for (int16_t entry = -1; entry <= 7; ++entry) EXPECT_EQ(DimEntryOfItem(DimItemOfEntry(entry)), entry);
  EXPECT_EQ(DimEntryOfItem(42), 0);
}

// The dialog that asks for a new standard's name, run while the preferences dialog is still open.
constexpr int16_t kChoiceDlg = 1992;

// The page opens on the entry of the current tool's elements: a unit picked at once lands there.
TEST_F(PreferencesDlg, ThePageOpensOnTheFormatsOfTheCurrentToolsElements) {
  // Several tools can share an entry: 5 and 6 both open on entry 5, while 3, 12 and 17 open on
  // entry 0.
  const struct {
    int16_t tool;
    int16_t entry;
  } cases[] = {{3, 0}, {12, 0}, {5, 5}, {6, 5}, {14, 3}, {15, 4}, {20, 7}, {17, 0}};
  // The fixture does not reset the tool code, so it is put back at the end of the test.
  const int16_t savedTool = ToolCode();
  for (const auto& c : cases) {
    DimStandard formats{};
    // All entries start in unit 1, so the one that the pick of unit 3 reached stands out.
    for (DimStdEntry& e : formats.entries) e = DimStdEntry{1, 16, 2, 0, 1, 0, 0, 0};
    SetCurDimStandard(formats);
    SetToolCode(c.tool);
    tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(26, LengthUnitEntry(3)), Apart(), tb::ClickItem(1)});
    DoPreferencesDlg(2);
    DimStandard now{};
    GetCurDimStandard(&now);
    // Going through all the entries proves both that the pick landed on the expected one and that
    // it touched no other.
    for (int16_t e = 0; e < kDimStdEntries; ++e) {
      EXPECT_EQ(now.entries[e].norm, e == c.entry ? 3 : 1) << "tool " << c.tool << ", entry " << e;
    }
  }
  // The angle dimension tool opens on the angle fields.
  DimStandard formats{};
  for (DimStdEntry& e : formats.entries) e = DimStdEntry{1, 16, 2, 0, 1, 0, 0, 0};
  // Starts on the first entry's code, so that picking the second entry is a visible change.
  formats.angle.angleFormat = EntryAngleUnit(1);
  SetCurDimStandard(formats);
  SetToolCode(16);
  tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(36, 2), Apart(), tb::ClickItem(1)});
  DoPreferencesDlg(2);
  DimStandard now{};
  GetCurDimStandard(&now);
  EXPECT_EQ(now.angle.angleFormat, EntryAngleUnit(2));
  EXPECT_EQ(now.entries[0].norm, 1);
  SetToolCode(savedTool);
}

TEST_F(PreferencesDlg, TheSampleValueKeepsItsDigitsForEveryCountOfDecimals) {
  // The values are in metres and scaled to the unit, so that the same digits appear: with 2
  // decimals, 0.123123 m, 0.00123123 m (0.123123 cm) and 0.000123123 m (0.123123 mm).
  const struct {
    int16_t decimals, unit;
    double value;
  } cases[] = {{0, 1, 0.3123},   {1, 1, 0.13123},  {2, 1, 0.123123},     {3, 1, 0.123312},
               {4, 1, 0.123431}, {5, 1, 0.123123}, {2, 2, 0.00123123},   {2, 3, 0.000123123},
               {0, 6, 0.3123}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(DimSampleValue(c.decimals, c.unit), c.value) << c.decimals << "/" << c.unit;
  // Tool 16 gives -1, the angle fields; tool code 0 gives the first entry.
  EXPECT_EQ(DimEntryOfTool(16), -1);
  EXPECT_EQ(DimEntryOfTool(0), 0);
}


// A dimension standard in the store whose entries are in centimetres without decimals; its index.
int16_t AddCentimetreStandard(const char* name) {
  DimStandard formats{};
  for (DimStdEntry& e : formats.entries) e = DimStdEntry{2, 0, 0, 0, 1, 0, 0, 0};
  // The store is handed the record without its header. The formats go to the front of this body,
  // which must be at least as large as they are, and the remaining bytes stay zero.
  unsigned char body[sizeof(DimStdRec) - sizeof(AttrRecHeader)] = {};
  std::memcpy(body, &formats, sizeof formats);
  int16_t index = 0;
  EXPECT_EQ(AddAttrWith(kAttrDimStandard, name, 0, body, sizeof body, &index), 0);
  return index;
}

int16_t DimStandardCount() {
  // No real count is -1, so a call that writes nothing cannot pass for an empty list.
  int16_t count = -1;
  GetAttrCount(kAttrDimStandard, &count);
  return count;
}

TEST_F(PreferencesDlg, ANewStandardStaysOnOkAndIsRemovedAgainByCancel) {
  struct Case {
    int16_t finalItem;
    const char* name;
  };
  for (const Case& c : {Case{2, "Site"}, Case{1, "Survey"}}) {
    // Counted anew in each round, so that the comparison covers just the standard made in that
    // round.
    const int16_t before = DimStandardCount();
    // New opens the name dialog: the name typed and Return answer it; the click that follows, once
    // it is gone, ends the preferences.
    std::vector<tb::ModalStep> naming;
    for (const char* ch = c.name; *ch != '\0'; ++ch) naming.push_back(tb::PressModalKey(static_cast<uint8_t>(*ch)));
    naming.push_back(tb::PressModalKey(13));
    // Entries are read by position below, so those of earlier dialogs must be gone.
    tb::ClearModalLog();
    tb::AnswerModal(kPreferencesDlg, {tb::ClickItem(22), tb::ClickItem(c.finalItem)});
    tb::AnswerModal(kChoiceDlg, naming);
    DoPreferencesDlg(2);
    // The outer dialog is entry 0 and the name dialog opened from it entry 1. The assertion also
    // guards the indexing that follows.
    ASSERT_EQ(tb::GetModalLog().size(), 2u) << "the name was asked for";
    EXPECT_EQ(tb::GetModalLog()[1].id, kChoiceDlg);
    EXPECT_EQ(tb::GetModalLog()[1].item, 1);
    EXPECT_EQ(tb::GetModalLog()[0].item, c.finalItem);
    int16_t index = 0;
    if (c.finalItem == 2) {
      EXPECT_EQ(FindAttrByName(kAttrDimStandard, c.name, &index), kAttrNoName) << c.name;
      EXPECT_EQ(DimStandardCount(), before);
      // After Cancel no stored standard is chosen; 0 means the plan's own custom set.
      EXPECT_EQ(WorkPrefs().currentDimStd, 0);
    } else {
      ASSERT_EQ(FindAttrByName(kAttrDimStandard, c.name, &index), 0) << c.name;
      EXPECT_EQ(DimStandardCount(), before + 1);
      EXPECT_EQ(WorkPrefs().currentDimStd, index) << "the new standard is the chosen one";
    }
  }
}

TEST_F(PreferencesDlg, ChangingAFormatOfAChosenStandardMakesTheCustomSet) {
  struct Case {
    bool changeDecimals;
    int16_t decimals;
    bool custom;
  };
  // The pop-ups' steps are placed as the dialog comes up, with the plan's formats (no decimals)
  // shown: the standard has no decimals either, so that its decimals pop-up opens where it did.
  for (const Case& c : {Case{false, 0, false}, Case{true, 2, true}}) {
    // The round before left a standard and perhaps a choice of it; both are cleared so that the
    // rounds do not affect each other.
    ResetAttrStore();
    ResetWorkPrefs();
    SetCurDimStandard(DimStandard{});
    const int16_t index = AddCentimetreStandard("Centimetres");
    // Index 0 would be the same as the custom set, and the check of the chosen standard could then
    // tell nothing.
    ASSERT_GT(index, 0);
    // The second entry of pop-up 21 chooses the standard just added, which loads its formats into
    // the page.
    std::vector<tb::ModalStep> steps = {tb::PickPopupEntry(21, 2), Apart()};
    // The decimals pop-up's third entry: two decimals.
    if (c.changeDecimals) steps.insert(steps.end(), {tb::PickPopupEntry(29, 3), Apart()});
    steps.push_back(tb::ClickItem(1));
    tb::AnswerModal(kPreferencesDlg, steps);
    DoPreferencesDlg(2);
    // With nothing changed the choice stays on the standard. Once the decimals differ from it the
    // choice falls back to 0, while its centimetres remain as the starting point of the custom
    // set.
    EXPECT_EQ(WorkPrefs().currentDimStd, c.custom ? 0 : index) << "decimals changed: " << c.changeDecimals;
    DimStandard now{};
    GetCurDimStandard(&now);
    EXPECT_EQ(now.entries[0].norm, 2) << "the standard's unit was loaded";
    EXPECT_EQ(now.entries[0].lenDecimals, c.decimals);
    EXPECT_EQ(now.entries[1].norm, 2) << "the other entries as the standard has them";
    // The stored standard itself keeps its formats.
    tb::Ptr rec = nullptr;
    // GetAttr hands back a block that the test has to dispose of, so the record is copied out
    // first and checked afterwards.
    ASSERT_EQ(GetAttr(kAttrDimStandard, index, &rec), 0);
    DimStdRec stored{};
    std::memcpy(&stored, rec, sizeof stored);
    tb::DisposePtr(rec);
    EXPECT_EQ(stored.entries[0].lenDecimals, 0);
  }
}

TEST_F(PreferencesDlg, AreasInFeetAndInchesBecomeDecimalFeet) {
  // The area entry (7) is item 34's ninth; feet and inch units have no area form.
  for (int16_t unit : {6, 7, 8}) {
    DimStandard formats{};
    // The area entry starts with the feet or inch unit too. No unit is picked in the steps; going
    // to the area entry and confirming is enough to turn it into unit 9, decimal feet.
    for (DimStdEntry& e : formats.entries) e = DimStdEntry{unit, 16, 2, 0, 1, 0, 0, 0};
    SetCurDimStandard(formats);
    tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(34, 9), Apart(), tb::ClickItem(1)});
    DoPreferencesDlg(2);
    DimStandard now{};
    GetCurDimStandard(&now);
    EXPECT_EQ(now.entries[7].norm, 9) << "unit " << unit;
    EXPECT_EQ(now.entries[0].norm, unit) << "the linear entry keeps its unit";
  }
}

}  // namespace

}  // namespace preferences_dlg_test
