// The fill settings dialog answered as a user would: the background pen's radios, the ID text alone,
// symbol windows, Cancel, and the fill tool's defaults.
#include "settings/dialogs/fill_dlg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/dialogs/tool_settings_dlg.h"
#include "settings/settings_dlg_rig.h"
#include "tools/fill_tool.h"

namespace fill_dlg_test {

namespace {

using setdlgtest::SettingsDlgTest;

// The dialog's values for one fill; a backPen of 0 stands for no background. The members leave no
// padding, so a memcmp of two Vals compares values only.
struct Vals {
  int16_t fillPen = 5, backPen = 0, layer = 1, pattern = 3;
  char idText[16] = "F-1";
  uint8_t areaTextOff = 0, hasAreaText = 0;
};

class FillDlg : public SettingsDlgTest {
 protected:
  // The tool test changes the shared fill defaults, so they are put back before the next test
  // reads them.
  void TearDown() override {
    ResetFillDefaults();
    SettingsDlgTest::TearDown();
  }
  // The dialog takes redraw in the middle of its arguments and mask last, unlike this wrapper. The
  // tests here leave count and editable at 0.
  static bool Run(Vals* v, int16_t* mask, bool* redraw, int32_t count = 0, int32_t editable = 0) {
    return HatchSettingsDlg(&v->fillPen, &v->backPen, &v->layer, v->idText, &v->areaTextOff, &v->pattern, redraw,
                            count, editable, &v->hasAreaText, mask);
  }
};

TEST_F(FillDlg, NoBackgroundShowsTheFillPenDimmed) {
  Vals v;
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemValue(16), 1);
    EXPECT_EQ(GetDItemValue(14), 5) << "the fill pen";
    EXPECT_TRUE(Dimmed(14) && Dimmed(13) && Dimmed(15));
  });
  int16_t mask = 0;
  bool redraw = false;
  // No answers are queued, so the dialog ends without OK and backPen is still 0 for the next step.
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  // Radio 18 without touching the pen: the fill pen becomes the background pen.
  tb::AnswerModal(1995, {tb::ClickItem(18), tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_EQ(v.backPen, 5);
  EXPECT_EQ(mask, 0x20);
  EXPECT_TRUE(redraw);
  // Back to none: 0.
  tb::AnswerModal(1995, {tb::ClickItem(16), tb::PressModalKey(29)});
  // Queued after the answers because backPen is 5 by now: radio 16 is on only once the click has
  // been handled.
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemValue(16), 1);
    EXPECT_EQ(GetDItemValue(18), 0) << "one radio of the pair";
    EXPECT_TRUE(Dimmed(14));
  });
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  // The run before returned false and left backPen at 5, so the same click is repeated with OK to
  // see the change to 0 stored.
  tb::AnswerModal(1995, {tb::ClickItem(16), tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_EQ(v.backPen, 0);
  EXPECT_EQ(mask, 0x20);
}

TEST_F(FillDlg, IdTextAloneDoesNotRedraw) {
  Vals v;
  int16_t mask = 0;
  bool redraw = true;
  // The text has 18 characters, but idText holds 15 and the terminator, so the last three are cut
  // off.
  tb::AnswerModal(1995, {tb::TypeIntoItem(11, "F-2345678901234567"), tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_STREQ(v.idText, "F-2345678901234");
  EXPECT_EQ(mask, 0x8);
  EXPECT_FALSE(redraw);
}

TEST_F(FillDlg, SymbolWindowsKeepIdAndAreaText) {
  // The 21 returned here is a value the dialog asks for through its hook; the 21 clicked below is
  // a dialog item.
  SetSettingsDlgHooks(SettingsDlgHooks{nullptr, [] { return int16_t{21}; }});
  Vals v;
  int16_t mask = 0;
  bool redraw = false;
  tb::AnswerModal(1995, {tb::TypeIntoItem(11, "X"), tb::ClickItem(21), tb::ClickItem(1)});
  ASSERT_TRUE(Run(&v, &mask, &redraw));
  EXPECT_STREQ(v.idText, "F-1");
  EXPECT_EQ(v.hasAreaText, 0);
  // Only the ID text and area text bits are tested: both were edited in the dialog, yet neither
  // may be reported as changed.
  EXPECT_EQ(mask & (0x8 | 0x80), 0);
}

TEST_F(FillDlg, CancelWritesNothing) {
  Vals v;
  const Vals before = v;
  // Mask and redraw start set, so the test also shows that Cancel clears them while the fill's own
  // values stay untouched.
  int16_t mask = 1;
  bool redraw = true;
  tb::AnswerModal(1995, {tb::TypeIntoItem(26, "9"), tb::ClickItem(6), tb::ClickItem(2)});
  EXPECT_FALSE(Run(&v, &mask, &redraw));
  EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
  EXPECT_EQ(mask, 0);
  EXPECT_FALSE(redraw);
}

// DoToolSettings opens the same dialog on the tool's defaults instead of a Vals, so OK has to
// store into FillDefaults.
TEST_F(FillDlg, FillToolDefaults) {
  tb::AnswerModal(1995, {tb::TypeIntoItem(26, "9"), tb::TypeIntoItem(12, "4"), tb::ClickItem(6), tb::ClickItem(1)});
  DoToolSettings(20);
  EXPECT_EQ(EndedWith(1995), 1);
  EXPECT_EQ(FillDefaults().pen, 9);
  EXPECT_EQ(FillDefaults().pattern, 4);
  EXPECT_EQ(FillDefaults().areaTextOff, 1);
  // The new fill pen 9 must not leak into the background pen, which stays 0 as long as no
  // background is chosen.
  EXPECT_EQ(FillDefaults().backPen, 0);
}

}  // namespace

}  // namespace fill_dlg_test
