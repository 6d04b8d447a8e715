// The linear dimension settings dialog and its details dialog answered as a user would: the format
// table, the second size scaled by the format's factor, the text size copied into it, the italic box
// against fixed and installed fonts, the access a selection grants, and the tool's defaults.
#include "settings/dialogs/dim_dlgs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dialogs/font_menus.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "settings/settings_dlg_rig.h"
#include "tools/ang_rad_dim_tool.h"
#include "tools/lin_dim_tool.h"

namespace dim_dlgs_test {

namespace {

using setdlgtest::SettingsDlgTest;

// The values of one linear dimension, as the dialog's pointers.
struct Vals {
  int16_t formatWord = 2;
  int16_t auxPen = 1, linePen = 2, textPen = 3;
  int16_t witnessKind = 1;
  double witnessLen3 = 0.5, witnessLen2 = 0.1, secondSize = 2.0;
  uint8_t optionFlag = 0;
  double textSize = 2.5, textSlant = 1.5707963267948966;
  int16_t layer = 1, textFont = -1, extraValue = 0;
  uint8_t extraByte = 0;
  int8_t modeCode = 0;
  DimSettingsVals Ptrs() {
    return DimSettingsVals{&formatWord, &auxPen,   &linePen,    &textPen,    &witnessKind, &witnessLen3,
                           &witnessLen2, &secondSize, &optionFlag, &textSize, &textSlant,  &layer,
                           &textFont,   &extraValue, &extraByte, &modeCode};
  }
};

class DimDlgs : public SettingsDlgTest {
 protected:
  // OK of the main dialog (1226 or another) clicked once the details dialog has come and gone
  // (answers for the main dialog after the click that opens the details would land in the details
  // dialog).
  static void ClickMainOKAfterDetails(int16_t mainId = 1226) {
    static int16_t gMain = 0;
    gMain = mainId;
    tb::ScriptCall(
        [](void*) {
          bool detailsShown = false;
          for (const tb::ModalRecord& r : tb::GetModalLog()) detailsShown = detailsShown || r.id == 1227;
          tb::DialogPtr d = GetCurrDlgWin();
          if (!detailsShown || d == nullptr || reinterpret_cast<tb::DialogPeek>(d)->resID != gMain) {
            return ClickMainOKAfterDetails(gMain);
          }
          tb::Rect r{};
          if (tb::GetDialogItemGlobalRect(d, 1, &r)) {
            tb::ScriptClick(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2),
                                      static_cast<int16_t>((r.left + r.right) / 2)});
          }
        },
        nullptr);
  }
  void SetUp() override {
    SettingsDlgTest::SetUp();
    SetFontMenuFonts(kFonts, 2);
    RebuildFontList();
  }
  void TearDown() override {
    SetFontMenuFonts(nullptr, 0);
    RebuildFontList();
    ResetLinDimDefaults();
    ResetAngRadDimDefaults();
    SettingsDlgTest::TearDown();
  }
  static constexpr int16_t kFonts[2] = {3, 21};
  bool Run(Vals* v, SettingsMask* mask, bool* redraw, int32_t count = 0, int32_t editable = 0, bool full = false,
           bool text = false, bool witness = false) {
    return DimSettingsDlg(v->Ptrs(), mask, redraw, count, editable, full, text, witness);
  }
};

TEST_F(DimDlgs, FormatCodesAndEntries) {
  const int16_t entries[14] = {7, 5, 11, 8, 9, 10, 4, 12, 1, 2, 3, 6, 13, 14};
  for (int16_t code = 0; code <= 13; ++code) {
    EXPECT_EQ(DimCodeToEntry(code), entries[code]) << code;
    EXPECT_EQ(DimEntryToCode(DimCodeToEntry(code)), code) << code;
  }
  for (int32_t code : {14, 15, -1, 255, 70000}) EXPECT_EQ(DimCodeToEntry(code), 7) << code;
  for (int32_t entry : {0, 15, -3, 1000}) EXPECT_EQ(DimEntryToCode(entry), 8) << entry;
  EXPECT_DOUBLE_EQ(DimFormatFactor(13), 1.4);
  EXPECT_DOUBLE_EQ(DimFormatFactor(4), 0.414);
  EXPECT_DOUBLE_EQ(DimFormatFactor(99), 1.0);
}

// Format code 13 shows entry 14; a second size of 1 shows 1.4 in the details dialog.
TEST_F(DimDlgs, DetailsShowTheSecondSizeByTheFormatsFactor) {
  Vals v;
  v.formatWord = 13;
  v.secondSize = 1.0;
  v.witnessKind = 3;
  CheckInsideDialog([] { EXPECT_EQ(GetDItemLong(3), 14); });
  SettingsMask mask = 0;
  bool redraw = false;
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  // The check runs in the details dialog that the click opened.
  tb::AnswerModal(1226, {tb::ClickItem(13)});
  CheckInsideDialog([] {
    EXPECT_NEAR(GetDItemValue(9), 1.4, 1e-12);
    EXPECT_FALSE(Hidden(11)) << "kind 3: the fixed length";
    EXPECT_TRUE(Hidden(10)) << "not the gap";
  });
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  EXPECT_EQ(EndedWith(1227), 2);
}

// A text size typed in the main dialog is the second size the details dialog starts from.
TEST_F(DimDlgs, TextSizeChangeIsCopiedIntoTheSecondSize) {
  Vals v;
  v.formatWord = 0;  // factor 1
  v.secondSize = 2.0;
  tb::AnswerModal(1226, {tb::TypeIntoItem(26, "3.5"), tb::ClickItem(13)});
  tb::AnswerModal(1227, {tb::ClickItem(1)});
  ClickMainOKAfterDetails();
  SettingsMask mask = 0;
  bool redraw = false;
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_EQ(EndedWith(1227), 1);
  EXPECT_DOUBLE_EQ(v.textSize, 3.5);
  EXPECT_DOUBLE_EQ(v.secondSize, 3.5);
  EXPECT_EQ(mask, 0x200u) << "the details dialog changed nothing itself";
  EXPECT_TRUE(redraw);
  // A size typed in the details dialog: scaled back by the factor (code 13: 1.4).
  v.formatWord = 13;
  tb::ClearModalLog();
  tb::AnswerModal(1226, {tb::ClickItem(13)});
  tb::AnswerModal(1227, {tb::TypeIntoItem(9, "2.8"), tb::ClickItem(1)});
  ClickMainOKAfterDetails();
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_NEAR(v.secondSize, 2.0, 1e-12);
  EXPECT_EQ(mask, 0x8000u);
}

TEST_F(DimDlgs, CancelDiscardsTheDetails) {
  Vals v;
  v.witnessKind = 2;
  const Vals before = v;
  // The details dialog's OK, then the main dialog ends with Cancel (no answer left).
  tb::AnswerModal(1226, {tb::ClickItem(13)});
  tb::AnswerModal(1227, {tb::TypeIntoItem(10, "0.7"), tb::ClickItem(1)});
  SettingsMask mask = 1;
  bool redraw = true;
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
  EXPECT_EQ(mask, 0u);
  EXPECT_FALSE(redraw);
  // With OK the gap is taken.
  tb::ClearModalLog();
  tb::AnswerModal(1226, {tb::ClickItem(13)});
  tb::AnswerModal(1227, {tb::TypeIntoItem(10, "0.7"), tb::ClickItem(1)});
  ClickMainOKAfterDetails();
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_DOUBLE_EQ(v.witnessLen2, 0.7);
  EXPECT_EQ(mask, 0x4000u);
  EXPECT_TRUE(redraw) << "kind 2 with its gap changed";
}

TEST_F(DimDlgs, OKWithoutAChangeKeepsEveryValue) {
  Vals v;
  v.formatWord = 0x20 | 11;
  v.textSlant = 1.2;
  const Vals before = v;
  tb::AnswerModal(1226, {tb::ClickItem(1)});
  SettingsMask mask = 1;
  bool redraw = true;
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
  EXPECT_EQ(mask, 0u);
  EXPECT_FALSE(redraw);
}

// Switching fonts: from an installed font with italic on to a fixed font shows 75; back to an
// installed font, a slant of 85 counts as upright and 75 as italic.
TEST_F(DimDlgs, ItalicBoxAndSlantFollowTheFontKind) {
  Vals v;
  v.textFont = 3;  // installed: entry 4
  v.textSlant = 1.3089969389957472;
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemLong(29), 4);
    EXPECT_EQ(GetDItemValue(28), 1) << "75 degrees is italic";
    EXPECT_TRUE(Hidden(23));
  });
  SettingsMask mask = 0;
  bool redraw = false;
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  tb::AnswerModal(1226, {tb::PickPopupEntry(29, 1), tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_EQ(v.textFont, -1);
  EXPECT_NEAR(v.textSlant * 57.29577951308232, 75.0, 1e-9);
  EXPECT_EQ(mask & 0x1000u, 0x1000u);
  struct Case {
    const char* slant;
    double stored;  // after choosing the installed font again
  } cases[] = {{"85", 1.5707963267948966}, {"75", 1.3089969389957472}};
  for (const Case& c : cases) {
    v.textFont = -1;
    tb::AnswerModal(1226, {tb::TypeIntoItem(23, c.slant), tb::PickPopupEntry(29, 5), tb::ClickItem(1)});
    ASSERT_TRUE(Run(&v, &mask, &redraw)) << c.slant;
    EXPECT_EQ(v.textFont, 21) << c.slant;
    EXPECT_DOUBLE_EQ(v.textSlant, c.stored) << c.slant;
  }
}

// A selection with no access: the format, pens, witness kinds, text, font, layer and methods are
// dimmed; OK and the details button (kind 2 or 3) stay usable.
TEST_F(DimDlgs, SelectionWithoutAccessDimsTheValues) {
  Vals v;
  v.witnessKind = 3;
  CheckInsideDialog([] {
    for (int16_t item : {3, 5, 9, 12, 15, 16, 18, 22, 26, 29, 32, 39, 41}) EXPECT_TRUE(Dimmed(item)) << item;
    for (int16_t item : {1, 2, 13, 30}) EXPECT_FALSE(Dimmed(item)) << item;
  });
  SettingsMask mask = 0;
  bool redraw = false;
  EXPECT_FALSE(Run(&v, &mask, &redraw, 3, 3));
  // Kind 1: no details.
  v.witnessKind = 1;
  CheckInsideDialog([] { EXPECT_TRUE(Dimmed(13)); });
  EXPECT_FALSE(Run(&v, &mask, &redraw, 3, 3));
}

TEST_F(DimDlgs, LinearDimensionToolDefaults) {
  LinDimDefaults().markerKind = 13;
  LinDimDefaults().witnessKind = 2;
  tb::AnswerModal(1226, {tb::PickPopupEntry(3, 1), tb::ClickItem(6), tb::TypeIntoItem(26, "4"), tb::ClickItem(1)});
  DoToolSettings(12);
  EXPECT_EQ(EndedWith(1226), 1);
  EXPECT_EQ(LinDimDefaults().markerKind, 8) << "entry 1 is code 8";
  EXPECT_EQ(LinDimDefaults().textPlace, 1);
  EXPECT_DOUBLE_EQ(ToolDefaults().dimText.textSize, 4.0);
  EXPECT_DOUBLE_EQ(LinDimDefaults().textSize, 4.0) << "the tool draws with the shared text size";
  EXPECT_EQ(LinDimDefaults().witnessKind, 2);
}

// ---- Angle dimensions ----

TEST_F(DimDlgs, AngleModeCodesAndTheDetailsGap) {
  int16_t formatWord = 0x10 | 13, auxPen = 1, linePen = 2, textPen = 3, witnessKind = 2, layer = 1, font = -1;
  double len3 = 0.9, len2 = 0.1, size2 = 1.0, textSize = 2.5, slant = 1.5707963267948966;
  uint8_t option1 = 0, modeCode = 7;
  const AngDimSettingsVals v{&formatWord, &auxPen, &linePen, &textPen, &witnessKind, &len3, &len2,
                             &size2,      &textSize, &slant, &layer,   &font,        &option1, &modeCode};
  CheckInsideDialog([] { EXPECT_EQ(GetDItemValue(42), 1) << "an unknown code shows radio 42"; });
  SettingsMask mask = 0;
  bool redraw = false;
  EXPECT_FALSE(AngDimSettingsDlg(v, &mask, &redraw, 0, 0));
  // The details dialog shows the gap (kind 2) whatever the witness kind.
  tb::AnswerModal(1238, {tb::ClickItem(13)});
  tb::AnswerModal(1227, {tb::TypeIntoItem(10, "0.4"), tb::ClickItem(1)});
  ClickMainOKAfterDetails(1238);
  ASSERT_TRUE(AngDimSettingsDlg(v, &mask, &redraw, 0, 0));
  EXPECT_DOUBLE_EQ(len2, 0.4);
  EXPECT_DOUBLE_EQ(len3, 0.9) << "not shown, written back as it was";
  EXPECT_EQ(formatWord, 0x10 | 13) << "code 13 kept on the 13-entry pop-up";
  EXPECT_EQ(modeCode, 0);
  EXPECT_EQ(mask, 0x4000u);
  EXPECT_TRUE(redraw) << "kind 2 with its gap changed";
  // The tool's defaults.
  tb::AnswerModal(1238, {tb::TypeIntoItem(18, "5"), tb::ClickItem(1)});
  DoToolSettings(16);
  EXPECT_EQ(EndedWith(1238), 1);
  EXPECT_EQ(AngDimDefaults().markerPen, 5);
}

// ---- Radial dimensions ----

struct RadVals {
  uint8_t formatCode = 13, formatVariant = 1;
  int16_t auxPen = 1, linePen = 2, textPen = 3;
  double secondSize = 1.0, textSize = 2.5, textSlant = 1.5707963267948966;
  int16_t layer = 1, textFont = -1;
  uint8_t option1 = 0, modeCode = 0;
  char prefix[8] = "R";
  RadDimSettingsVals Ptrs() {
    return RadDimSettingsVals{&formatCode, &formatVariant, &auxPen, &linePen, &textPen, &secondSize, &textSize,
                              &textSlant,  &layer,         &textFont, &option1, &modeCode, prefix};
  }
};

// A mode code of 0 shows radio 8 (along the radius) and is stored as 4.
TEST_F(DimDlgs, RadialModeCodeZeroIsStoredAsFour) {
  RadVals v;
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemValue(8), 1);
    EXPECT_EQ(GetDItemLong(3), 13) << "code 13 (entry 14) on the last of the 13 entries";
  });
  SettingsMask mask = 0;
  bool redraw = false;
  EXPECT_FALSE(RadDimSettingsDlg(v.Ptrs(), &mask, &redraw, 0, 0));
  EXPECT_EQ(v.modeCode, 0) << "Cancel";
  tb::AnswerModal(1257, {tb::ClickItem(1)});
  ASSERT_TRUE(RadDimSettingsDlg(v.Ptrs(), &mask, &redraw, 0, 0));
  EXPECT_EQ(v.modeCode, 4);
  EXPECT_EQ(v.formatCode, 13) << "not turned into the code of the entry shown";
  EXPECT_EQ(mask, 0u);
  EXPECT_FALSE(redraw);
  EXPECT_STREQ(v.prefix, "R");
}

TEST_F(DimDlgs, RadialPrefixAndDirection) {
  RadVals v;
  LetNextDialogDraw();
  tb::AnswerModal(1257, {tb::TypeIntoItem(36, "Rad  "), tb::ClickItem(9), tb::ClickItem(1)});
  SettingsMask mask = 0;
  bool redraw = false;
  ASSERT_TRUE(RadDimSettingsDlg(v.Ptrs(), &mask, &redraw, 0, 0));
  EXPECT_STREQ(v.prefix, "Rad");
  EXPECT_EQ(v.modeCode, 1);
  EXPECT_EQ(mask, 0x100u | 0x80u);
  EXPECT_FALSE(redraw) << "neither the prefix nor the direction is drawn by the mask's redraw bits";
  // The tool's defaults.
  tb::AnswerModal(1257, {tb::TypeIntoItem(21, "6"), tb::ClickItem(1)});
  DoToolSettings(13);
  EXPECT_EQ(EndedWith(1257), 1);
  EXPECT_EQ(RadDimDefaults().pen, 6);
}

}  // namespace

}  // namespace dim_dlgs_test
