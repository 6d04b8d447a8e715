// The label settings dialog answered as a user would: the angle kept within a turn, the angle modes
// that follow a typed angle and put 0 or 90 into it, the kind and text fixed for the defaults, and
// a marker code without an entry of its own.
#include "settings/dialogs/label_dlg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/settings_dlg_rig.h"

namespace label_dlg_test {

namespace {

using setdlgtest::SettingsDlgTest;

struct Vals {
  int16_t textPen = 1, font = -1;
  double textSize = 2.5, slant = 1.5707963267948966, angle = 0.0;
  char text[32] = "Wall A";
  int16_t linePen = 2, auxPen = 3, markerCode = 27;
  double markerSize = 2.0;
  int16_t layer = 1;
  uint8_t angleMode = 0, labelKind = 1, optionFlag = 0;
  LabelSettingsVals Ptrs() {
    return LabelSettingsVals{&textPen, &font,       &textSize, &slant,      &angle,     text,       sizeof text,
                             &linePen, &auxPen,     &markerCode, &markerSize, &layer, &angleMode, &labelKind,
                             &optionFlag};
  }
};

class LabelDlg : public SettingsDlgTest {};

TEST_F(LabelDlg, NegativeAngleIsStoredWithinATurn) {
  Vals v;
  bool redraw = false;
  int16_t mask = 0;
  tb::AnswerModal(1252, {tb::TypeIntoItem(17, "-30"), tb::ClickItem(1)});
  ASSERT_TRUE(LabelSettingsDlg(v.Ptrs(), false, &redraw, &mask, 2, 2));
  EXPECT_NEAR(v.angle * 57.29577951308232, 330.0, 1e-9);
  EXPECT_EQ(v.angleMode, 3) << "a typed angle selects radio 47";
  EXPECT_EQ(mask, 0x4 | 0x1000);
  EXPECT_TRUE(redraw);
}

TEST_F(LabelDlg, VerticalModePutsNinetyIntoTheAngle) {
  Vals v;
  bool redraw = false;
  int16_t mask = 0;
  LetNextDialogDraw();
  // (The key keeps the two clicks apart: the answers' second click must not come while the first
  // is still tracked.)
  tb::AnswerModal(1252, {tb::ClickItem(45), tb::PressModalKey(29), tb::ClickItem(1)});
  ASSERT_TRUE(LabelSettingsDlg(v.Ptrs(), false, &redraw, &mask, 2, 2));
  EXPECT_NEAR(v.angle * 57.29577951308232, 90.0, 1e-9);
  EXPECT_EQ(v.angleMode, 2);
}

TEST_F(LabelDlg, DefaultsHaveTheTextAndKindFixed) {
  Vals v;
  v.text[0] = 0;
  CheckInsideDialog([] {
    EXPECT_TRUE(Dimmed(6) && Dimmed(7));
    EXPECT_EQ(GetDItemValue(27), 1);
    EXPECT_EQ(GetDItemValue(47), 1);
    for (int16_t item : {27, 28, 29, 44, 45, 46, 47}) EXPECT_TRUE(Dimmed(item)) << item;
  });
  bool redraw = false;
  int16_t mask = 0;
  EXPECT_FALSE(LabelSettingsDlg(v.Ptrs(), true, &redraw, &mask, 0, 0));
}

TEST_F(LabelDlg, MarkerCodeWithoutAnEntryIsKept) {
  Vals v;
  const Vals before = v;
  CheckInsideDialog([] { EXPECT_EQ(GetDItemLong(36), 1); });
  bool redraw = false;
  int16_t mask = 0;
  EXPECT_FALSE(LabelSettingsDlg(v.Ptrs(), false, &redraw, &mask, 2, 2));
  tb::AnswerModal(1252, {tb::ClickItem(1)});
  ASSERT_TRUE(LabelSettingsDlg(v.Ptrs(), false, &redraw, &mask, 2, 2));
  EXPECT_EQ(v.markerCode, 27);
  EXPECT_EQ(mask, 0);
  EXPECT_FALSE(redraw);
  EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
  // A text typed for selected labels is written, cut to the buffer.
  LetNextDialogDraw();
  tb::AnswerModal(1252, {tb::TypeIntoItem(6, std::string(40, 't')), tb::PressModalKey(29), tb::ClickItem(1)});
  ASSERT_TRUE(LabelSettingsDlg(v.Ptrs(), false, &redraw, &mask, 2, 2));
  EXPECT_EQ(std::string(v.text), std::string(31, 't'));
  EXPECT_EQ(mask & 0x20, 0x20);
  EXPECT_EQ(v.labelKind, 0) << "typing the text selects the first kind";
}

// ---- The text block of a dimension text ----

TEST_F(LabelDlg, DimensionTextAngleTextAndCancel) {
  int16_t font = -1, pen = 2;
  char text[16] = "3.50";
  double size = 2.5, slant = 1.5707963267948966, angle = 0.0;
  bool redraw = false;
  int16_t mask = 0;
  tb::AnswerModal(1999, {tb::TypeIntoItem(17, "-90"), tb::TypeIntoItem(6, "a much longer text"), tb::ClickItem(1)});
  ASSERT_TRUE(NoteSettingsDlg(&font, text, sizeof text, &pen, &size, &slant, &angle, &redraw, &mask, 1, 1));
  EXPECT_NEAR(angle * 57.29577951308232, 270.0, 1e-9);
  EXPECT_STREQ(text, "a much longer t") << "cut to the buffer";
  EXPECT_EQ(mask, 0x4 | 0x40);
  EXPECT_TRUE(redraw);
  // Cancel, and OK without a change: nothing written, mask 0.
  const double keep = angle;
  tb::AnswerModal(1999, {tb::TypeIntoItem(11, "9"), tb::ClickItem(2)});
  EXPECT_FALSE(NoteSettingsDlg(&font, text, sizeof text, &pen, &size, &slant, &angle, &redraw, &mask, 1, 1));
  EXPECT_DOUBLE_EQ(size, 2.5);
  tb::AnswerModal(1999, {tb::ClickItem(1)});
  ASSERT_TRUE(NoteSettingsDlg(&font, text, sizeof text, &pen, &size, &slant, &angle, &redraw, &mask, 1, 1));
  EXPECT_EQ(mask, 0);
  EXPECT_FALSE(redraw);
  EXPECT_EQ(angle, keep);
}

}  // namespace

}  // namespace label_dlg_test
