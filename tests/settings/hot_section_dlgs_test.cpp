// The hotspot and section marker settings dialogs answered as a user would: the vertical range's
// rule, the name and ID cut and trimmed, OK without a change, Cancel, and the tools' defaults.
#include "settings/dialogs/hot_section_dlgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/dialogs/tool_settings_dlg.h"
#include "settings/settings_dlg_rig.h"
#include "tools/hotspot_tool.h"
#include "tools/section_tool.h"

namespace hot_section_dlgs_test {

namespace {

using setdlgtest::SameBytes;
using setdlgtest::SettingsDlgTest;

// Plays scripted answers into the section marker dialog (1250) and the hotspot dialog (1223) and
// checks what they hand back. The answers are queued with tb::AnswerModal before the call that
// opens the dialog, and the settings, the change mask and the redraw flag are compared after it.
// Two rounds go through DoToolSettings and change the tools' shared defaults, so TearDown resets
// both sets before the base fixture's own teardown.
class HotSectionDlgs : public SettingsDlgTest {
 protected:
  void TearDown() override {
    ResetHotToolSets();
    ResetSectionToolSets();
    SettingsDlgTest::TearDown();
  }
  static CutPlaneSettings Section() {
    CutPlaneSettings s;
    std::memset(&s, 0, sizeof s);
    s.pen = 1;
    s.pen2 = 2;
    s.pen3 = 3;
    s.pen4 = 4;
    s.layer = 1;
    s.font = -1;
    s.size1 = 2.5;
    s.size2 = 8.0;
    s.markerKind = 1;
    s.rangeOn = 1;
    s.rangeBottom = 0.0;
    s.rangeTop = 3.0;
    std::strcpy(s.name, "Section A");
    std::strcpy(s.idText, "A");
    // A pattern other than 0 in the bytes no item edits, so that the byte comparison also notices
    // a dialog that clears them.
    std::memset(s.rsv96, 0x5A, sizeof s.rsv96);
    return s;
  }
};

TEST_F(HotSectionDlgs, RangeWhoseBottomIsNotBelowItsTopIsSwitchedOff) {
  struct Case {
    const char* bottom;
    const char* top;
    uint8_t rangeOn;
    // Bottom 3 over top 2.5 turns the range off and raises the top to 3.0. A top of 3.00005 is
    // higher by only 0.00005 and still counts as not above, so the rule has a tolerance.
    double storedTop;
  } cases[] = {{"3", "2.5", 0, 3.0}, {"3", "3.00005", 0, 3.0}, {"1", "2.5", 1, 2.5}};
  for (const Case& c : cases) {
    CutPlaneSettings s = Section();
    bool redraw = false;
    SettingsMask mask = 0;
    tb::AnswerModal(1250, {tb::TypeIntoItem(48, c.bottom), tb::TypeIntoItem(47, c.top), tb::ClickItem(1)});
    ASSERT_TRUE(CutPlaneSettingsDlg(&s, &redraw, 0, 0, &mask)) << c.top;
    EXPECT_EQ(s.rangeOn, c.rangeOn) << c.top;
    EXPECT_NEAR(s.rangeTop, c.storedTop, 1e-12) << c.top;
    // In the first two cases the top ends at the 3.0 it started with, yet the mask equals that of
    // the third, where both limits change.
    EXPECT_EQ(mask, 0x20000u | 0x40000u) << c.top;
  }
}

TEST_F(HotSectionDlgs, NameAndIdAreCutAndTrimmed) {
  CutPlaneSettings s = Section();
  bool redraw = false;
  SettingsMask mask = 0;
  // 40 characters whose 31st is a blank: 30 kept.
  const std::string name = std::string(30, 'n') + " " + std::string(9, 'x');
  tb::AnswerModal(1250, {tb::TypeIntoItem(23, name), tb::TypeIntoItem(25, "B2   "), tb::ClickItem(1)});
  ASSERT_TRUE(CutPlaneSettingsDlg(&s, &redraw, 0, 0, &mask));
  // The cut to 31 characters comes before the trim: the blank is then the last character and goes
  // too, leaving 30.
  EXPECT_EQ(std::string(s.name), std::string(30, 'n'));
  EXPECT_EQ(s.name[31], 0);
  EXPECT_STREQ(s.idText, "B2");
  EXPECT_EQ(mask, 0x2000u | 0x4000u);
  // 40 letters: the first 31 kept.
  tb::AnswerModal(1250, {tb::TypeIntoItem(23, std::string(40, 'q')), tb::ClickItem(1)});
  ASSERT_TRUE(CutPlaneSettingsDlg(&s, &redraw, 0, 0, &mask));
  EXPECT_EQ(std::string(s.name), std::string(31, 'q'));
}

TEST_F(HotSectionDlgs, SectionOKWithoutAChangeRedrawsAndKeepsEveryByte) {
  CutPlaneSettings s = Section();
  const CutPlaneSettings before = s;
  bool redraw = false;
  // Starts at 1 so that the 0 below proves the dialog cleared it.
  SettingsMask mask = 1;
  tb::AnswerModal(1250, {tb::ClickItem(1)});
  ASSERT_TRUE(CutPlaneSettingsDlg(&s, &redraw, 0, 0, &mask));
  EXPECT_EQ(mask, 0u);
  // An unchanged OK asks for a redraw here, while the hotspot dialog reports false.
  EXPECT_TRUE(redraw);
  EXPECT_TRUE(SameBytes(s, before));
  // Cancel after changes writes nothing.
  tb::AnswerModal(1250, {tb::TypeIntoItem(6, "7"), tb::ClickItem(33), tb::ClickItem(2)});
  EXPECT_FALSE(CutPlaneSettingsDlg(&s, &redraw, 0, 0, &mask));
  EXPECT_TRUE(SameBytes(s, before));
  // Cancel writes the flag as well: it was true from the OK before.
  EXPECT_FALSE(redraw);
  EXPECT_EQ(mask, 0u);
}

TEST_F(HotSectionDlgs, SectionPensMarkerAndSide) {
  CutPlaneSettings s = Section();
  bool redraw = false;
  SettingsMask mask = 0;
  tb::AnswerModal(1250, {tb::TypeIntoItem(37, "9"), tb::PickPopupEntry(12, 3), tb::ClickItem(33), tb::ClickItem(1)});
  ASSERT_TRUE(CutPlaneSettingsDlg(&s, &redraw, 0, 0, &mask));
  EXPECT_EQ(s.pen3, 9);
  // The pop-up counts from 1 and the stored kind from 0, so entry 3 gives 2.
  EXPECT_EQ(s.markerKind, 2);
  EXPECT_EQ(s.sideFlag, 1);
  EXPECT_EQ(mask, 0x8000u | 0x10u | 0x800u);
}

TEST_F(HotSectionDlgs, HotspotPenAndLayer) {
  int16_t pen = 4, layer = mainLayer_;
  bool redraw = true;
  int16_t mask = 1;
  tb::AnswerModal(1223, {tb::ClickItem(1)});
  ASSERT_TRUE(HotSettingsDlg(&pen, &layer, &redraw, 0, 0, &mask));
  EXPECT_EQ(pen, 4);
  EXPECT_EQ(layer, mainLayer_);
  EXPECT_EQ(mask, 0);
  EXPECT_FALSE(redraw);
  // The tool's defaults.
  tb::AnswerModal(1223, {tb::TypeIntoItem(7, "12"), tb::ClickItem(1)});
  // Tool 24 opens the hotspot dialog on its defaults, as tool 25 below opens the section dialog.
  DoToolSettings(24);
  EXPECT_EQ(HotToolSets().pen, 12);
  tb::AnswerModal(1250, {tb::TypeIntoItem(25, "Z9"), tb::ClickItem(1)});
  DoToolSettings(25);
  EXPECT_STREQ(SectionToolSets().idText, "Z9");
}

}  // namespace

}  // namespace hot_section_dlgs_test
