// The level dimension settings dialog answered as a user would: the marker pop-up's order (stored
// kinds out of range included), the marker angle normalised, and the tool's defaults.
#include "settings/dialogs/lev_dim_dlg.h"

#include <gtest/gtest.h>

#include <cmath>

#include "settings/dialogs/tool_settings_dlg.h"
#include "settings/settings_dlg_rig.h"
#include "tools/lev_el_dim_tool.h"

namespace lev_dim_dlg_test {

namespace {

using setdlgtest::SettingsDlgTest;

// Runs two dimension settings dialogs, 1222 and 1210, with scripted answers and checks the values,
// the change mask and the redraw flag. Vals and ElVals hold the variables a dialog edits, and each
// fixture's Run passes their addresses, so a test reads the results straight from the struct.
// Checks on the open dialog are handed to CheckInsideDialog before the run, and that run is
// expected to return false. The ToolDefaults tests go through DoToolSettings and change shared
// records, which is why both fixtures reset the defaults in TearDown.
struct Vals {
  int16_t markerPen = 1, textPen = 2, markerCode = 7, layer = 1, textFont = -1;
  double markerSize = 2.0, markerAngle = 0.0, textSize = 2.5, textSlant = 1.5707963267948966;
  uint8_t option1 = 0, option2 = 1;
};

class LevDimDlg : public SettingsDlgTest {
 protected:
  void TearDown() override {
    ResetLevElDimDefaults();
    SettingsDlgTest::TearDown();
  }
  static bool Run(Vals* v, int16_t* mask, bool* redraw) {
    return LevDimSettingsDlg(&v->markerPen, &v->textPen, &v->markerCode, &v->layer, &v->textFont, &v->markerSize,
                             &v->markerAngle, &v->textSize, &v->textSlant, &v->option1, &v->option2, redraw, 0, 0,
                             mask);
  }
};

TEST_F(LevDimDlg, MarkerEntries) {
  // Indexed by stored kind: even kinds fill entries 1 to 5 and odd kinds 6 to 10. Kind 4 gives 4 /
  // 2 + 1 = 3, and kind 7 gives (7 - 1) / 2 + 6 = 9.
  const int16_t entries[10] = {1, 6, 2, 7, 3, 8, 4, 9, 5, 10};
  for (int16_t kind = 0; kind <= 9; ++kind) {
    EXPECT_EQ(LevMarkerToEntry(kind), entries[kind]) << kind;
    EXPECT_EQ(LevEntryToMarker(entries[kind]), kind) << kind;
  }
  // These share entry 1 with kind 0, so the entry alone cannot give the stored kind back; the
  // dialog has to keep the old code unless the pop-up is used.
  for (int32_t kind : {-1, 10, 255, 32767}) EXPECT_EQ(LevMarkerToEntry(kind), 1) << kind;
}

// Marker code 7 shows entry 9; entry 6 gives code 1.
TEST_F(LevDimDlg, MarkerPopUp) {
  Vals v;
  CheckInsideDialog([] { EXPECT_EQ(GetDItemLong(34), 9); });
  int16_t mask = 0;
  bool redraw = false;
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  tb::AnswerModal(1222, {tb::PickPopupEntry(34, 6), tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_EQ(v.markerCode, 1);
  // Only the pop-up's own bit; showing the other values sets none.
  EXPECT_EQ(mask, 0x100);
  EXPECT_TRUE(redraw);
  // A stored kind out of range shows entry 1 and is kept when the pop-up is not touched.
  v.markerCode = 42;
  tb::AnswerModal(1222, {tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_EQ(v.markerCode, 42);
  EXPECT_EQ(mask, 0);
}

TEST_F(LevDimDlg, MarkerAngleIsNormalised) {
  struct Case {
    const char* typed;
    // A turn is added to a negative angle, -90 + 360 = 270, and a full turn folds to 0, so the
    // stored angle stays below 360.
    double degrees;
  } cases[] = {{"-90", 270.0}, {"360", 0.0}, {"45", 45.0}};
  for (const Case& c : cases) {
    // Fresh values for each case, so every one starts from an angle of 0.
    Vals v;
    int16_t mask = 0;
    bool redraw = false;
    tb::AnswerModal(1222, {tb::TypeIntoItem(6, c.typed), tb::ClickItem(1)});
    ASSERT_TRUE(Run(&v, &mask, &redraw)) << c.typed;
    // The angle is typed in degrees and stored in radians; the factor is 180 / pi.
    EXPECT_NEAR(v.markerAngle * 57.29577951308232, c.degrees, 1e-9) << c.typed;
    // Typing 360 stores the 0 that was there before and still sets the bit, so the bit does not
    // come from comparing the old and new angle.
    EXPECT_EQ(mask, 0x10) << c.typed;
  }
}

TEST_F(LevDimDlg, CancelAndUnchangedOK) {
  Vals v;
  // About 40.107 degrees, a value that rounded text would not give back exactly. The byte
  // comparison after OK thus shows that an untouched angle is not rewritten from its item.
  v.markerAngle = 0.7;
  const Vals before = v;
  // Mask and redraw start at the opposite of what an unchanged OK must leave.
  int16_t mask = 1;
  bool redraw = true;
  tb::AnswerModal(1222, {tb::TypeIntoItem(5, "9"), tb::ClickItem(28), tb::ClickItem(2)});
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
  tb::AnswerModal(1222, {tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
  EXPECT_EQ(mask, 0);
  EXPECT_FALSE(redraw);
}

TEST_F(LevDimDlg, ToolDefaults) {
  LetNextDialogDraw();
  tb::AnswerModal(1222, {tb::PickPopupEntry(34, 10), tb::ClickItem(28), tb::TypeIntoItem(7, "3"), tb::ClickItem(1)});
  DoToolSettings(14);
  EXPECT_EQ(EndedWith(1222), 1);
  // Entry 10 is the last of the odd kinds, 9.
  EXPECT_EQ(LevDimDefaults().markerKind, 9);
  EXPECT_EQ(LevDimDefaults().frame, 1);
  // The text size goes into the common dimension text record, not into this tool's own defaults;
  // the dialog 1210 stores its size in the same place.
  EXPECT_DOUBLE_EQ(ToolDefaults().dimText.textSize, 3.0);
}

// The three codes start at 3, 1 and 2, none of them 0, so their pop-ups show something other than
// entry 1, the one a code out of range falls back to.
struct ElVals {
  int16_t markerPen = 3, auxPen = 4, textPen = 2, styleCode = 3, layer = 1, textFont = -1;
  double markerSize = 2.0, textSize = 2.5, textSlant = 1.5707963267948966, length1 = 3.0, length2 = 4.0;
  uint8_t option1 = 0, pairChoice = 1;
  int16_t listChoice = 2;
  uint8_t option2 = 0;
};

// Two clicks in a row within the double-click time would make one double click.
tb::ModalStep Pause() { return tb::PauseModal(static_cast<int16_t>(tb::GetDblTime() + 1)); }

class ElDimDlg : public SettingsDlgTest {
 protected:
  void TearDown() override {
    ResetLevElDimDefaults();
    SettingsDlgTest::TearDown();
  }
  // With a count of 0 nothing is selected and OK works although editable is 0 too. Only a count
  // above 0 with editable 0, such as 5 and 0, leaves OK dimmed.
  static bool Run(ElVals* v, int16_t* mask, bool* redraw, int32_t count = 0, int32_t editable = 0) {
    return ElDimSettingsDlg(&v->markerPen, &v->auxPen, &v->textPen, &v->styleCode, &v->layer, &v->textFont,
                            &v->markerSize, &v->textSize, &v->textSlant, &v->length1, &v->length2, &v->option1,
                            &v->pairChoice, &v->listChoice, &v->option2, redraw, count, editable, mask);
  }
};

// The pop-ups show their stored codes as code + 1; a pair choice of 1 shows entry 2, and entry 1
// chosen stores 0 with only its own bit.
TEST_F(ElDimDlg, PopUpsShowAndStoreTheirCodes) {
  ElVals v;
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemLong(37), 4);
    EXPECT_EQ(GetDItemLong(39), 2);
    EXPECT_EQ(GetDItemLong(38), 3);
    EXPECT_EQ(GetDItemLong(12), 3);
    EXPECT_EQ(GetDItemLong(15), 4);
  });
  int16_t mask = 0;
  bool redraw = false;
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  tb::AnswerModal(1210, {tb::PickPopupEntry(39, 1), tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_EQ(v.pairChoice, 0);
  EXPECT_EQ(static_cast<uint16_t>(mask), 0x4000);
  EXPECT_TRUE(redraw);
  struct Case {
    int16_t item, entry;
    uint16_t bit;
  } cases[] = {{37, 5, 0x100}, {38, 1, 0x8000}, {39, 1, 0x4000}};
  for (const Case& c : cases) {
    // A new struct for each case keeps an earlier choice from hiding a wrong field or an extra
    // bit.
    ElVals w;
    tb::AnswerModal(1210, {tb::PickPopupEntry(c.item, c.entry), tb::ClickItem(1)});
    ASSERT_TRUE(Run(&w, &mask, &redraw)) << c.item;
    // The mask is signed and 0x8000 is its sign bit: without the cast it would be compared as
    // -32768 and not match.
    EXPECT_EQ(static_cast<uint16_t>(mask), c.bit) << c.item;
    const int32_t stored = c.item == 37 ? w.styleCode : c.item == 38 ? w.listChoice : w.pairChoice;
    EXPECT_EQ(stored, c.entry - 1) << c.item;
  }
}

// Codes out of range (a damaged plan) show the first entry and are kept unless the pop-up is used.
TEST_F(ElDimDlg, StoredCodesOutOfRangeAreKept) {
  ElVals v;
  // One code below the range and two above it, so both ends are covered.
  v.styleCode = 77;
  v.listChoice = -5;
  v.pairChoice = 9;
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemLong(37), 1);
    EXPECT_EQ(GetDItemLong(38), 1);
    EXPECT_EQ(GetDItemLong(39), 1);
  });
  int16_t mask = 0;
  bool redraw = false;
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  tb::AnswerModal(1210, {tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_EQ(v.styleCode, 77);
  EXPECT_EQ(v.listChoice, -5);
  EXPECT_EQ(v.pairChoice, 9);
  EXPECT_EQ(mask, 0);
}

TEST_F(ElDimDlg, TypedValuesSetTheirBitsAndCancelWritesNothing) {
  ElVals v;
  const ElVals before = v;
  int16_t mask = 1;
  bool redraw = true;
  // The same two items change length1 and option1 in the last run below, so Cancel really has
  // something to discard.
  tb::AnswerModal(1210, {tb::TypeIntoItem(28, "5"), tb::ClickItem(17), tb::ClickItem(2)});
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
  tb::AnswerModal(1210, {tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
  EXPECT_EQ(mask, 0);
  EXPECT_FALSE(redraw);
  tb::AnswerModal(1210, {tb::TypeIntoItem(28, "5"), tb::TypeIntoItem(29, "1.5"), tb::TypeIntoItem(5, "3"),
                         tb::ClickItem(17), Pause(), tb::ClickItem(26), tb::TypeIntoItem(14, "7"), tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_DOUBLE_EQ(v.length1, 5.0);
  EXPECT_DOUBLE_EQ(v.length2, 1.5);
  EXPECT_DOUBLE_EQ(v.markerSize, 3.0);
  EXPECT_EQ(v.option1, 1);
  EXPECT_EQ(v.option2, 1);
  EXPECT_EQ(v.auxPen, 7);
  // Six items were answered and six bits are set, 0x3C14 together.
  EXPECT_EQ(static_cast<uint16_t>(mask), 0x800 | 0x1000 | 0x10 | 0x2000 | 0x400 | 0x4);
}

// Selected dimensions none of which may be changed: OK stays dimmed, so the dialog can only be left
// by Cancel.
TEST_F(ElDimDlg, NothingEditableKeepsOKDimmed) {
  ElVals v;
  // Looked at from inside the open dialog, as the result alone could not tell a dimmed OK from a
  // Cancel.
  CheckInsideDialog([] { EXPECT_TRUE(Dimmed(1)); });
  int16_t mask = 0;
  bool redraw = false;
  EXPECT_FALSE(Run(&v, &mask, &redraw, 5, 0));
}

TEST_F(ElDimDlg, ToolDefaults) {
  LetNextDialogDraw();
  tb::AnswerModal(1210, {tb::PickPopupEntry(37, 5), tb::PickPopupEntry(39, 2), tb::PickPopupEntry(38, 1),
                         tb::ClickItem(17), tb::TypeIntoItem(29, "6"), tb::TypeIntoItem(6, "3"), tb::ClickItem(1)});
  DoToolSettings(15);
  EXPECT_EQ(EndedWith(1210), 1);
  const ElDimSettings& el = ElDimDefaults();
  // Entries are stored less one here too: entry 5 of item 37 gives 4, and entry 1 of item 38 gives
  // the 0 in sizeSel.
  EXPECT_EQ(el.markerKind, 4);
  EXPECT_EQ(el.fill, 1);
  EXPECT_EQ(el.sizeSel, 0);
  EXPECT_EQ(el.markerDir, 1);
  EXPECT_DOUBLE_EQ(el.extRight, 6.0);
  EXPECT_DOUBLE_EQ(ToolDefaults().dimText.textSize, 3.0);
}

}  // namespace

}  // namespace lev_dim_dlg_test
