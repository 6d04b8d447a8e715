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
  const int16_t entries[10] = {1, 6, 2, 7, 3, 8, 4, 9, 5, 10};
  for (int16_t kind = 0; kind <= 9; ++kind) {
    EXPECT_EQ(LevMarkerToEntry(kind), entries[kind]) << kind;
    EXPECT_EQ(LevEntryToMarker(entries[kind]), kind) << kind;
  }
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
    double degrees;
  } cases[] = {{"-90", 270.0}, {"360", 0.0}, {"45", 45.0}};
  for (const Case& c : cases) {
    Vals v;
    int16_t mask = 0;
    bool redraw = false;
    tb::AnswerModal(1222, {tb::TypeIntoItem(6, c.typed), tb::ClickItem(1)});
    ASSERT_TRUE(Run(&v, &mask, &redraw)) << c.typed;
    EXPECT_NEAR(v.markerAngle * 57.29577951308232, c.degrees, 1e-9) << c.typed;
    EXPECT_EQ(mask, 0x10) << c.typed;
  }
}

TEST_F(LevDimDlg, CancelAndUnchangedOK) {
  Vals v;
  v.markerAngle = 0.7;
  const Vals before = v;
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
  EXPECT_EQ(LevDimDefaults().markerKind, 9);
  EXPECT_EQ(LevDimDefaults().frame, 1);
  EXPECT_DOUBLE_EQ(ToolDefaults().dimText.textSize, 3.0);
}

}  // namespace

}  // namespace lev_dim_dlg_test
