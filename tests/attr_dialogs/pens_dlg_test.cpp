// The pens and colours dialog answered as a user would: picking pens in the palette, typing widths
// in millimetres and points, the colour picker on a double click, Cancel and the view-only copy.
#include "attributes/dialogs/pens_dlg.h"

#include <gtest/gtest.h>

#include <cmath>

#include "attr_dialogs/attr_dlg_rig.h"
#include "base/standin_calls.h"
#include "platform/toolbox/color_picker.h"
#include "platform/toolbox/palettes.h"
#include "windows/color_palettes.h"

namespace pens_dlg_test {

namespace {

// Dialog item numbers used below: 1 is OK, 2 Cancel, 8 the width field, 9 the pen palette and 11
// the unit popup.
constexpr int16_t kPensDlg = 1232;

// The red of a pen's entry in a palette: the base list, then pens 1 to 99.
uint16_t PaletteRed(PaletteVar var, int16_t pen) {
  tb::PaletteHandle p = GetPaletteVar(var);
  if (p == nullptr) return 0;
  tb::RGBColor c{};
  // Palette entries count from 0, so pen 1 sits directly after the base colours and pen 4 three
  // entries further on.
  tb::GetEntryColor(p, static_cast<int16_t>(GetSysColorCount() + kAppBaseColors + pen - 1), &c);
  return c.red;
}

class PensDlg : public attrdlgtest::AttrDlgTest {
 protected:
  void SetUp() override {
    AttrDlgTest::SetUp();
    PenWidthUnit() = 0;
    // Gives pens 1 to 12 widths from 0.1 to 1.2 mm and a colour level of their own, so a wrong pen
    // shows up by value: pen 7 has 28000.
    for (int i = 1; i <= 12; ++i) AddPen(0.1f * static_cast<float>(i), static_cast<uint16_t>(i * 4000));
  }
  void TearDown() override {
    // The unit is global and outlives an OK, so a test that ends in points would otherwise hand
    // them to the next one.
    PenWidthUnit() = 0;
    AttrDlgTest::TearDown();
  }
  // The centre of a pen's cell in the palette (global).
  static tb::Point PenCell(int16_t pen) {
    // Cells are 16 pixels square, ten to a row. Pen 12 has row 1 and column 1, so its centre lies
    // 24 pixels below and right of the palette's corner.
    const tb::Rect r = ItemGlobal(9);
    return tb::Point{static_cast<int16_t>(r.top + ((pen - 1) / 10) * 16 + 8),
                     static_cast<int16_t>(r.left + ((pen - 1) % 10) * 16 + 8)};
  }
  static void PickPen(int16_t pen) {
    tb::ScriptClick(PenCell(pen));
    // Waiting past the double-click time keeps the next click on the same cell from pairing with
    // this one and opening the colour picker.
    tb::ScriptWait(tb::GetDblTime() + 2);
  }
  static void ClickItemNow(int16_t item) { tb::ScriptClick(Mid(ItemGlobal(item))); }
};

TEST_F(PensDlg, TypedWidthOfPickedPenIsStoredOnOK) {
  LetNextDialogDraw();
  InNextDialog([] {
    PickPen(5);
    TypeKeys("0.5");
    ClickItemNow(1);
  });
  DoPensDlg();
  EXPECT_EQ(EndedWith(kPensDlg), 1);
  EXPECT_FLOAT_EQ(Pen(5).width, 0.5f);
  EXPECT_FLOAT_EQ(Pen(1).width, 0.1f) << "the start pen keeps its width";
  EXPECT_EQ(AttrKindChanged(kAttrPen), 1);
}

TEST_F(PensDlg, WidthTypedLastIsStoredWithoutPickingAnotherPen) {
  tb::AnswerModal(kPensDlg, {tb::TypeIntoItem(8, "0.7"), tb::ClickItem(1)});
  DoPensDlg();
  EXPECT_FLOAT_EQ(Pen(1).width, 0.7f);
}

TEST_F(PensDlg, CancelAfterEditsRestoresTheBlockByteForByte) {
  const std::string before = KindBytes(kAttrPen);
  // Palette entries repeat the high byte of a level in both bytes: 16000 / 256 is 62, and 62 * 257
  // gives 15934.
  const uint16_t oldRed = static_cast<uint16_t>(Pen(4).rgb[0] / 256 * 257);
  // If the old red were already full, the picker's answer and the restored colour could not be
  // told apart.
  ASSERT_NE(oldRed, 65535);
  tb::SetColorPickerAnswer(true, tb::RGBColor{65535, 0, 0});
  LetNextDialogDraw();
  InNextDialog([] {
    PickPen(3);
    TypeKeys("2.5");
    PickPen(4);
    // A double click on the current pen: its colour changes.
    tb::ScriptClick(PenCell(4));
    tb::ScriptClick(PenCell(4));
    tb::ScriptWait(tb::GetDblTime() + 2);
    // These checks run while the dialog is still open. After DoPensDlg returns, Cancel has already
    // undone both edits.
    tb::ScriptCall([](void*) {
      EXPECT_FLOAT_EQ(Pen(3).width, 2.5f) << "edits go to the live store at once";
      EXPECT_EQ(Pen(4).rgb[0], 65535);
      EXPECT_EQ(Pen(4).rgb[1], 0);
      EXPECT_EQ(PaletteRed(kPenPalette, 4), 65535) << "the new colour rebuilds the palettes";
      EXPECT_EQ(PaletteRed(kModelPalette, 4), 65535);
    }, nullptr);
    ClickItemNow(2);
  });
  DoPensDlg();
  EXPECT_EQ(EndedWith(kPensDlg), 2);
  EXPECT_EQ(KindBytes(kAttrPen), before);
  EXPECT_EQ(AttrKindChanged(kAttrPen), 0);
  EXPECT_EQ(CountSavedAttrBlocks(), 0);
  EXPECT_EQ(PaletteRed(kPenPalette, 4), oldRed) << "Cancel rebuilds the palettes from the old colours";
  EXPECT_EQ(PaletteRed(kModelPalette, 4), oldRed);
}

TEST_F(PensDlg, DoubleClickOnlyOnTheCurrentPenOpensThePicker) {
  tb::SetColorPickerAnswer(true, tb::RGBColor{0, 65535, 0});
  LetNextDialogDraw();
  InNextDialog([] {
    // Pen 7 is not current: the double click makes it current and opens nothing.
    tb::ScriptClick(PenCell(7));
    tb::ScriptClick(PenCell(7));
    tb::ScriptWait(tb::GetDblTime() + 2);
    // Checked between the two double clicks, because the second one recolours the pen. Green must
    // still be 28000 here.
    tb::ScriptCall([](void*) { EXPECT_EQ(Pen(7).rgb[1], 7 * 4000); }, nullptr);
    // Now it is: a double click opens the picker.
    tb::ScriptClick(PenCell(7));
    tb::ScriptClick(PenCell(7));
    tb::ScriptWait(tb::GetDblTime() + 2);
    ClickItemNow(1);
  });
  DoPensDlg();
  EXPECT_EQ(Pen(7).rgb[0], 0);
  EXPECT_EQ(Pen(7).rgb[1], 65535);
}

TEST_F(PensDlg, PointsConvertBothWays) {
  // 1 pt typed stores 0.35277778 mm.
  tb::AnswerModal(kPensDlg, {tb::PickPopupEntry(11, 2), tb::TypeIntoItem(8, "1"), tb::ClickItem(1)});
  DoPensDlg();
  // A point is 1/72 inch, so 25.4 / 72 gives 0.35277778 mm.
  EXPECT_FLOAT_EQ(Pen(1).width, 0.35277778f);
  EXPECT_EQ(PenWidthUnit(), 1) << "the unit is kept on OK";
  // A pen of 0.5 mm shows 1.41732 pt.
  LetNextDialogDraw();
  InNextDialog([] {
    PickPen(5);
    // The unit is still points from the first run, so the field opens converted without another
    // choice in the popup.
    tb::ScriptCall([](void*) { EXPECT_NEAR(GetDItemValue(8), 0.5 * kPointsPerMM, 1e-6); }, nullptr);
    ClickItemNow(2);
  });
  DoPensDlg();
  // The check in the dialog uses kPointsPerMM on its own side too, so the constant is pinned here
  // by a plain number.
  EXPECT_NEAR(0.5 * kPointsPerMM, 1.41732, 1e-5);
}

TEST_F(PensDlg, ChangeBelowTheToleranceIsNotStored) {
  const std::string before = KindBytes(kAttrPen);
  // The typed width is 0.00005 mm away from pen 1's 0.1 mm. Comparing the whole block also catches
  // a rewritten record with the same width.
  tb::AnswerModal(kPensDlg, {tb::TypeIntoItem(8, "0.10005"), tb::ClickItem(1)});
  DoPensDlg();
  EXPECT_EQ(EndedWith(kPensDlg), 1);
  EXPECT_EQ(KindBytes(kAttrPen), before) << "no pen was modified";
}

TEST_F(PensDlg, ViewOnlyCopyCannotCommit) {
  SetShareMode('V');
  const std::string before = KindBytes(kAttrPen);
  tb::AnswerModal(kPensDlg, {tb::TypeIntoItem(8, "3"), tb::ClickItem(1)});
  CheckInsideDialog([] { EXPECT_TRUE(Dimmed(1)); });
  DoPensDlg();
  EXPECT_EQ(EndedWith(kPensDlg), 2) << "OK was dimmed: the dialog ended with Cancel";
  EXPECT_EQ(KindBytes(kAttrPen), before);
  EXPECT_EQ(AttrKindChanged(kAttrPen), 0);
}

TEST_F(PensDlg, LockedMemberCannotEditWidths) {
  SetShareMode('C');
  CheckInsideDialog([] { EXPECT_TRUE(Dimmed(8)); });
  // The right is changed between two runs, so each check sees a dialog opened under its own
  // setting.
  DoPensDlg();
  SetMemberAttrRight(true);
  CheckInsideDialog([] { EXPECT_FALSE(Dimmed(8)); });
  DoPensDlg();
}

}  // namespace

}  // namespace pens_dlg_test
