// The text settings dialog answered as a user would: the spacing radios and their field, plain and
// the five styles excluding each other, a changed anchor alone, the fixed and installed fonts, and
// Cancel.
#include "settings/dialogs/word_dlg.h"

#include <gtest/gtest.h>

#include "dialogs/font_menus.h"
#include "settings/settings_dlg_rig.h"

namespace word_dlg_test {

namespace {

using setdlgtest::SettingsDlgTest;

// A right angle in radians, the slant of upright letters. The records hold angles in radians while
// the dialog shows degrees, so this is 90 there.
constexpr double kUpright = 1.5707963267948966;

// The values one text dialog edits, with defaults a test overrides as needed. A negative
// lineSpacing is one of the fixed spacings, such as -1.5 for one and a half, and a positive one is
// a custom value. Font -1 stands for the fixed font.
struct Vals {
  int16_t pen = 1, layer = 1, anchor = 5;
  double textSize = 2.5, lineSpacing = -1.0, angle = 0.0, slant = kUpright;
  uint8_t style = 0;
  int16_t font = -1, justification = 0;
  // Hands out pointers into this object, so OK writes straight into it and it must outlive the
  // call. The order has to follow the members of WordSettingsVals: many share a type, and a
  // swapped pair would still compile.
  WordSettingsVals Ptrs() {
    return WordSettingsVals{&pen, &layer, &anchor, &textSize, &lineSpacing, &angle, &slant, &style, &font,
                            &justification};
  }
};

// Tests that need an installed font put one on the font menu's list; emptying it afterwards gives
// the next test the fixed font alone again.
class WordDlg : public SettingsDlgTest {
 protected:
  void TearDown() override {
    SetFontMenuFonts(nullptr, 0);
    SettingsDlgTest::TearDown();
  }
};

TEST_F(WordDlg, OneAndAHalfSpacingHidesTheFieldAndCustomShowsItWithZero) {
  Vals v;
  v.lineSpacing = -1.5;
  // The check is registered before the call and runs while the dialog is open, since its items can
  // be read only then.
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemValue(21), 1);
    EXPECT_TRUE(Hidden(45));
    EXPECT_TRUE(Hidden(43));
  });
  bool redraw = false;
  int16_t mask = 0;
  EXPECT_FALSE(WordSettingsDlg(v.Ptrs(), &redraw, &mask, 2, 2));

  LetNextDialogDraw();
  tb::AnswerModal(1960, {tb::ClickItem(23), tb::PressModalKey(29)});
  CheckInsideDialog([] {
    EXPECT_FALSE(Hidden(45));
    EXPECT_EQ(GetDItemValue(45), 0);
  });
  // The script presses neither OK nor Cancel; the dialog still ends as cancelled, so v keeps -1.5
  // for the next run.
  EXPECT_FALSE(WordSettingsDlg(v.Ptrs(), &redraw, &mask, 2, 2));
  EXPECT_DOUBLE_EQ(v.lineSpacing, -1.5) << "Cancel writes nothing";
  EXPECT_EQ(mask, 0);
  EXPECT_FALSE(redraw);

  LetNextDialogDraw();
  tb::AnswerModal(1960, {tb::ClickItem(23), tb::PressModalKey(29), tb::TypeIntoItem(45, "1.2"), tb::ClickItem(1)});
  ASSERT_TRUE(WordSettingsDlg(v.Ptrs(), &redraw, &mask, 2, 2));
  EXPECT_DOUBLE_EQ(v.lineSpacing, 1.2);
  EXPECT_EQ(mask, 0x20);
}

TEST_F(WordDlg, PlainAndTheStylesExcludeEachOther) {
  Vals v;
  SetFontMenuFonts(std::initializer_list<int16_t>{3}.begin(), 1);
  v.font = 3;  // an installed font shows the style boxes
  LetNextDialogDraw();
  tb::AnswerModal(1960, {tb::ClickItem(11), tb::PressModalKey(29)});
  CheckInsideDialog([] {
    // Style 0 opens with plain checked, and clicking plain then turns all five styles on.
    for (int16_t item = 12; item <= 16; ++item) EXPECT_EQ(GetDItemValue(item), 1) << item;
  });
  bool redraw = false;
  int16_t mask = 0;
  EXPECT_FALSE(WordSettingsDlg(v.Ptrs(), &redraw, &mask, 1, 1));

  // Item 12 is style bit 1 and item 13 bit 2, so clicking 13 removes the only style set.
  v.style = 2;  // italic alone: unchecking it checks plain again
  LetNextDialogDraw();
  tb::AnswerModal(1960, {tb::ClickItem(13), tb::PressModalKey(29)});
  CheckInsideDialog([] { EXPECT_EQ(GetDItemValue(11), 1); });
  EXPECT_FALSE(WordSettingsDlg(v.Ptrs(), &redraw, &mask, 1, 1));

  LetNextDialogDraw();
  tb::AnswerModal(1960, {tb::ClickItem(12), tb::PressModalKey(29), tb::ClickItem(1)});
  ASSERT_TRUE(WordSettingsDlg(v.Ptrs(), &redraw, &mask, 1, 1));
  // The run before was cancelled, so the style is still 2 here and item 12 adds 1, giving 3.
  EXPECT_EQ(v.style, 1 | 2);
  EXPECT_EQ(mask, 0x100);
}

TEST_F(WordDlg, OnlyTheAnchorChanged) {
  Vals v;
  const Vals before = v;
  LetNextDialogDraw();
  tb::AnswerModal(1960, {tb::ClickItem(32), tb::PressModalKey(29), tb::ClickItem(1)});
  bool redraw = false;
  int16_t mask = 0;
  ASSERT_TRUE(WordSettingsDlg(v.Ptrs(), &redraw, &mask, 1, 1));
  EXPECT_EQ(v.anchor, 9);
  // The exact mask shows that moving the anchor from 5 to 9 marks nothing else as changed.
  EXPECT_EQ(mask, 0x8);
  EXPECT_TRUE(redraw);
  EXPECT_DOUBLE_EQ(v.textSize, before.textSize);
  EXPECT_EQ(v.justification, before.justification);
}

TEST_F(WordDlg, FixedFontShowsTheSlantAndHidesTheStyles) {
  Vals v;
  // 57.29577951308232 is the number of degrees in a radian, so the field has to show 75 again,
  // give or take rounding.
  v.slant = 75.0 / 57.29577951308232;
  CheckInsideDialog([] {
    EXPECT_FALSE(Hidden(48));
    EXPECT_NEAR(GetDItemValue(48), 75.0, 1e-9);
    for (int16_t item : {11, 12, 16, 34, 35, 39}) EXPECT_TRUE(Hidden(item)) << item;
  });
  bool redraw = false;
  int16_t mask = 0;
  EXPECT_FALSE(WordSettingsDlg(v.Ptrs(), &redraw, &mask, 1, 1));

  SetFontMenuFonts(std::initializer_list<int16_t>{3}.begin(), 1);
  // Font 3 is now both installed and chosen, so the slant gives way to the style items.
  v.font = 3;
  CheckInsideDialog([] {
    EXPECT_TRUE(Hidden(48));
    EXPECT_TRUE(Hidden(56));
    for (int16_t item : {11, 12, 16, 34, 35, 39}) EXPECT_FALSE(Hidden(item)) << item;
  });
  EXPECT_FALSE(WordSettingsDlg(v.Ptrs(), &redraw, &mask, 1, 1));
}

TEST_F(WordDlg, SizeAngleAndSlantTypedInDegrees) {
  Vals v;
  // The slant can be typed because Vals starts with the fixed font; an installed one would hide
  // item 48.
  tb::AnswerModal(1960, {tb::TypeIntoItem(46, "3.5"), tb::TypeIntoItem(47, "30"), tb::TypeIntoItem(48, "80"),
                         tb::ClickItem(1)});
  bool redraw = false;
  int16_t mask = 0;
  ASSERT_TRUE(WordSettingsDlg(v.Ptrs(), &redraw, &mask, 2, 2));
  EXPECT_DOUBLE_EQ(v.textSize, 3.5);
  // 30 degrees are stored as about 0.5236 and 80 as about 1.3963.
  EXPECT_NEAR(v.angle, 30.0 / 57.29577951308232, 1e-12);
  EXPECT_NEAR(v.slant, 80.0 / 57.29577951308232, 1e-12);
  EXPECT_EQ(mask, 0x10 | 0x40 | 0x80);
}

}  // namespace

}  // namespace word_dlg_test
