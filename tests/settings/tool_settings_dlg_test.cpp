// DoToolSettings on the tools' defaults: the codes that open nothing, the wall tool in both wall
// type modes (OK converts back with the second thickness 0.2 more, Cancel writes nothing), the
// column tool, and the layer each tool's defaults place on. Also the dialogs' resources: every item
// lies inside its dialog.
#include "settings/dialogs/tool_settings_dlg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/standin_calls.h"
#include "tools/text_tool.h"
#include "base/tools_typesets.h"
#include "platform/backend/png_dump.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/windows.h"
#include "settings/settings_dlg_rig.h"
#include "tools/hotspot_tool.h"
#include "tools/section_tool.h"

namespace tool_settings_dlg_test {

namespace {

using setdlgtest::SameBytes;
using setdlgtest::SettingsDlgTest;

class ToolSettingsDlg : public SettingsDlgTest {
 protected:
  void SetUp() override {
    SettingsDlgTest::SetUp();
    SetWall2Switch(0);
    ClearStandInCalls();
  }
  void TearDown() override {
    SetWall2Switch(0);
    SettingsDlgTest::TearDown();
  }
};

TEST_F(ToolSettingsDlg, CodesWithoutADialog) {
  const ToolDefaultsRec before = ToolDefaults();
  DoToolSettings(406);
  EXPECT_EQ(tb::GetSysBeepCount(), 1) << "406 only beeps";
  for (int16_t tool : {int16_t{1}, int16_t{2}, int16_t{200}, int16_t{405}, int16_t{-3}}) {
    DoToolSettings(tool);
    EXPECT_EQ(tb::GetSysBeepCount(), 1) << tool;
  }
  EXPECT_TRUE(tb::GetModalLog().empty()) << "no dialog came up";
  EXPECT_TRUE(SameBytes(ToolDefaults(), before));
}

TEST_F(ToolSettingsDlg, WallToolEditsTheRecordOfItsType) {
  tb::AnswerModal(1231, {tb::TypeIntoItem(33, "0.25"), tb::ClickItem(1)});
  DoToolSettings(3);
  EXPECT_EQ(EndedWith(1231), 1);
  EXPECT_DOUBLE_EQ(ToolDefaults().wall.thick, 0.25);
  // Walls of the second type: OK converts back, the second thickness 0.2 more.
  SetWall2Switch(1);
  ToolDefaults().wall2.endThick = 0.9;
  tb::AnswerModal(1231, {tb::TypeIntoItem(33, "0.4"), tb::ClickItem(1)});
  DoToolSettings(3);
  EXPECT_DOUBLE_EQ(ToolDefaults().wall2.begThick, 0.4);
  EXPECT_DOUBLE_EQ(ToolDefaults().wall2.endThick, 0.4 + 0.2);
  // Cancel writes nothing, not even the second thickness.
  ToolDefaults().wall2.endThick = 0.9;
  const Wall2Settings before = ToolDefaults().wall2;
  tb::AnswerModal(1231, {tb::TypeIntoItem(33, "0.5"), tb::ClickItem(2)});
  DoToolSettings(3);
  EXPECT_EQ(EndedWith(1231), 2);
  EXPECT_TRUE(SameBytes(ToolDefaults().wall2, before));
}

TEST_F(ToolSettingsDlg, ColumnTool) {
  tb::AnswerModal(1240, {tb::TypeIntoItem(13, "3.3"), tb::ClickItem(1)});
  DoToolSettings(4);
  EXPECT_DOUBLE_EQ(ToolDefaults().colu.height, 3.3);
}

TEST_F(ToolSettingsDlg, TextTool) {
  ResetWordToolSets();
  tb::AnswerModal(1960, {tb::TypeIntoItem(46, "4.5"), tb::ClickItem(32), tb::PressModalKey(29), tb::ClickItem(19),
                         tb::PressModalKey(29), tb::ClickItem(1)});
  DoToolSettings(17);
  EXPECT_DOUBLE_EQ(WordToolSets().textSize, 4.5);
  EXPECT_EQ(WordToolSets().anchorCode, 9);
  EXPECT_EQ(ToolDefaults().textJust, -1);
  ResetWordToolSets();
}

TEST_F(ToolSettingsDlg, LibraryPartsAndRoomsAreSeams) {
  for (int16_t tool : {int16_t{5}, int16_t{6}, int16_t{7}, int16_t{8}, int16_t{19}}) DoToolSettings(tool);
  EXPECT_EQ(CountStandInCalls("DoLibToolSettings"), 5);
}

TEST_F(ToolSettingsDlg, EachToolsLayerField) {
  ToolDefaults().wall.layer = 3;
  ToolDefaults().wall2.layer = 4;
  EXPECT_EQ(GetToolDefaultLayer(3), 3);
  EXPECT_EQ(GetToolDefaultLayer(410), 4);
  SetWall2Switch(1);
  EXPECT_EQ(GetToolDefaultLayer(3), 4) << "the record of the type the wall tool makes";
  HotToolSets().layer = 6;
  SectionToolSets().layer = 7;
  ToolDefaults().pictLayer = 8;
  EXPECT_EQ(GetToolDefaultLayer(24), 6);
  EXPECT_EQ(GetToolDefaultLayer(25), 7);
  EXPECT_EQ(GetToolDefaultLayer(2), 8);
  EXPECT_EQ(GetToolDefaultLayer(26), 1) << "cameras go to layer 1";
  EXPECT_EQ(GetToolDefaultLayer(5), 1) << "openings have no layer of their own";
  ResetHotToolSets();
  ResetSectionToolSets();
}

// Every item of the settings dialogs lies inside its dialog's rectangle.
TEST_F(ToolSettingsDlg, EveryItemLiesInsideItsDialog) {
  for (int16_t id : {1231, 1240, 1230, 1220, 1221, 1226, 1227, 1219, 2003, 1223, 1250, 1995, 1224, 1225, 1300,
                     1222, 1257, 1252, 1999, 1238}) {
    tb::Handle dlog = tb::GetResource(tb::FourCC("DLOG"), id);
    ASSERT_NE(dlog, nullptr) << id;
    const auto* d = reinterpret_cast<const unsigned char*>(*dlog);
    auto be16 = [](const unsigned char* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); };
    const int16_t height = static_cast<int16_t>(be16(d + 4) - be16(d));
    const int16_t width = static_cast<int16_t>(be16(d + 6) - be16(d + 2));
    tb::Handle ditl = tb::GetResource(tb::FourCC("DITL"), id);
    ASSERT_NE(ditl, nullptr) << id;
    const auto* p = reinterpret_cast<const unsigned char*>(*ditl);
    const int32_t size = tb::GetHandleSize(ditl);
    const int32_t count = be16(p) + 1;
    int32_t pos = 2;
    for (int32_t item = 1; item <= count; ++item) {
      ASSERT_LE(pos + 14, size) << id;
      const int16_t top = be16(p + pos + 4), left = be16(p + pos + 6), bottom = be16(p + pos + 8),
                    right = be16(p + pos + 10);
      EXPECT_TRUE(top >= 0 && left >= 0 && bottom <= height && right <= width && top <= bottom && left <= right)
          << "dialog " << id << " item " << item;
      const int32_t length = p[pos + 13];
      pos += 14 + length + (length & 1);
    }
  }
}

// The wall dialog drawn on the screen: its window has the size of the dialog's rectangle (the
// picture is written to the build's test folder for a look).
TEST_F(ToolSettingsDlg, WallDialogPicture) {
  tb::AnswerModal(1231, {tb::ClickItem(2)});
  tb::ScriptCall(
      [](void*) {
        tb::WindowPtr front = tb::FrontWindow();
        ASSERT_NE(front, nullptr);
        UpdateDlgWin(front);
        const tb::Rect r = front->portRect;
        EXPECT_EQ(r.bottom - r.top, 384);
        EXPECT_EQ(r.right - r.left, 480);
        tb::WriteScreenPNG("ToolSettingsDlg_wall_1231.png");
      },
      nullptr);
  DoToolSettings(3);
  EXPECT_EQ(EndedWith(1231), 2);
}

}  // namespace

}  // namespace tool_settings_dlg_test
