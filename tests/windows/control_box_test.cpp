// The control box: what it shows for the tool default and for the selected elements, the refresh that
// redraws only what changed, and values typed over with their checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/number_texts.h"
#include "base/standin_calls.h"
#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "settings/default_settings.h"
#include "settings/dialogs/apply/info_box_apply.h"
#include "shell/main_loop.h"
#include "tools/input_services.h"
#include "tools/loop_tools.h"
#include "windows/control_box.h"
#include "windows/info_box.h"
#include "windows/loop_windows.h"
#include "windows/palettes.h"
#include "windows/window_activate.h"
#include "windows/window_records.h"
#include "windows/windows_fixture.h"

namespace control_box_test {

namespace {

std::vector<CtlBoxChange> gChanges;
bool gRefuse = false;
bool Capture(const CtlBoxChange& change) {
  gChanges.push_back(change);
  return !gRefuse;
}

class ControlBox : public WindowsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(1024, 768));
    WindowsFixture::SetUp();
    tb::InitDialogs(nullptr);
    ResetLoopTools();
    ResetInfoBox();
    ResetPaletteSet();
    ResetControlBox();
    ResetToolDefaults();
    InitNumberTexts();
    gChanges.clear();
    gRefuse = false;
    ASSERT_TRUE(InitPalettes(ToolCount()));
    OpenToolbox(false);
    OpenControlBox(false);
    box_ = PaletteWin(kControlBoxPalette);
    ASSERT_NE(box_, nullptr);
    ActivateWin(plan_, true);
    ASSERT_NE(reinterpret_cast<tb::WindowPeek>(box_)->visible, 0);
    ClearStandInCalls();
    tb::ResetSysBeepCount();
  }
  void TearDown() override {
    ClearSelList();
    ResetControlBox();
    ResetPaletteSet();
    ResetInfoBox();
    ResetLoopTools();
    ResetToolDefaults();
    InitNumberTexts();
    WindowsFixture::TearDown();
    tb::ResetDialogManager();
    tb::StopHeadless();
  }
  void Key(char ch) {
    tb::EventRecord e{};
    e.what = tb::keyDown;
    e.message = static_cast<uint8_t>(ch);
    EXPECT_TRUE(HandleCtlBoxEvent(box_, e));
  }
  void Type(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) Key(*p);
  }
  tb::Rect ItemRect(int16_t item) const {
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(box_, item, &type, &h, &box);
    return box;
  }
  // A hidden dialog item is moved far to the right.
  bool ItemShown(int16_t item) const { return ItemRect(item).left < 8192; }
  void ClickItem(int16_t item) {
    const tb::Rect box = ItemRect(item);
    tb::Point p{static_cast<int16_t>((box.top + box.bottom) / 2), static_cast<int16_t>((box.left + box.right) / 2)};
    tb::SetPort(box_);
    tb::LocalToGlobal(&p);
    tb::EventRecord e{};
    e.what = tb::mouseDown;
    e.where = p;
    EXPECT_TRUE(HandleCtlBoxEvent(box_, e));
  }
  // A click in the middle of the plan window, handled by a few passes of the event loop.
  // A click on the plan window (its drawing area, or with title its title bar, where it changes
  // nothing), handled by a few passes of the event loop.
  void ClickInPlanThroughTheLoop(bool title = false) {
    static int passes = 0;
    const tb::Rect r = GetWinDrawRect(plan_, 0);
    tb::SetPort(plan_);
    tb::Point p{};
    bool found = false;
    const int16_t wanted = title ? tb::inDrag : tb::inContent;
    for (int16_t v = static_cast<int16_t>(r.top - 30); v < r.bottom && !found; v += 2) {
      for (int16_t h = static_cast<int16_t>(r.left + 10); h < r.right && !found; h += 10) {
        p = tb::Point{v, h};
        tb::LocalToGlobal(&p);
        tb::WindowPtr hit = nullptr;
        found = tb::FindWindow(p, &hit) == wanted && hit == plan_;
      }
    }
    ASSERT_TRUE(found) << "no place of the plan window is free of palettes";
    tb::ScriptClick(p);
    ResetMainLoop();
    passes = 0;
    SetMainLoopIdleProc([] {
      if (++passes == 5) SetLeaveLoop(true);
    });
    MainEventLoop();
    SetMainLoopIdleProc(nullptr);
  }
  static void UseWallDefault(double bottom, double height) {
    SetToolCode(3);
    ToolDefaults().wall.bottom = bottom;
    ToolDefaults().wall.height = height;
    ToolDefaults().wall.layer = 1;
  }
  tb::WindowPtr box_ = nullptr;
};

TEST_F(ControlBox, TheWallDefaultShowsItsTopAndBottomAndARefreshRedrawsOnlyChanges) {
  UseWallDefault(3.0, 2.5);
  ToolDefaults().wall.fill = 0;
  ForgetShownCtlBox();
  ClearCtlBoxRedrawLog();
  UpdControlBox();
  const CtlBoxInfo& s = ShownCtlBoxInfo();
  EXPECT_EQ(s.valid, 1);
  EXPECT_EQ(s.source, 3);
  EXPECT_EQ(s.kind, 3);
  EXPECT_DOUBLE_EQ(s.value2, 3.0);
  EXPECT_DOUBLE_EQ(s.value1, 5.5);
  EXPECT_STREQ(s.value2Text, "3.00");
  EXPECT_STREQ(s.value1Text, "5.50");
  EXPECT_EQ(s.layer, 1);
  EXPECT_TRUE(ItemShown(kCtlLayerPopup));
  EXPECT_TRUE(ItemShown(kCtlValue1));
  EXPECT_EQ(CtlBoxRedrawLog().size(), 8u) << "the first refresh draws every group";
  // Nothing changed: nothing is drawn.
  ClearCtlBoxRedrawLog();
  UpdControlBox();
  EXPECT_TRUE(CtlBoxRedrawLog().empty());
  // Only the values changed.
  ToolDefaults().wall.height = 3.0;
  UpdControlBox();
  EXPECT_EQ(CtlBoxRedrawLog(), (std::vector<int16_t>{kCtlValue1}));
  // Reopened, the box forgets what it showed and draws everything again.
  ClearCtlBoxRedrawLog();
  ReopenControlBox(false, false);
  box_ = PaletteWin(kControlBoxPalette);
  EXPECT_EQ(CtlBoxRedrawLog().size(), 8u);
}

TEST_F(ControlBox, ALineToolDefaultHasNoLayerAndNoValues) {
  SetToolCode(21);
  UpdControlBox();
  const CtlBoxInfo& s = ShownCtlBoxInfo();
  EXPECT_EQ(s.kind, 21);
  EXPECT_EQ(s.layer, -1);
  EXPECT_FALSE(ItemShown(kCtlLayerPicture));
  EXPECT_FALSE(ItemShown(kCtlLayerPopup));
  EXPECT_FALSE(ItemShown(kCtlValue1));
  EXPECT_FALSE(ItemShown(kCtlValue2));
  EXPECT_TRUE(ItemShown(kCtlStoryPopup)) << "the floor plan's current story";
  // A refresh with another window in front does nothing.
  ClearCtlBoxRedrawLog();
  UseWallDefault(0.0, 3.0);
  tb::WindowPtr threeD = OpenWinOfKind(nullptr, "3D", 27, nullptr);
  ASSERT_NE(threeD, nullptr);
  ActivateWin(threeD, true);
  UpdControlBox();
  EXPECT_TRUE(CtlBoxRedrawLog().empty());
  EXPECT_EQ(ShownCtlBoxInfo().kind, 21);
}

TEST_F(ControlBox, SelectedWallsShowTheLastOneAndHowManyAreSelected) {
  const int32_t a = AddRecord(kWallType, 1);
  const int32_t b = AddRecord(kWallType, 1);
  for (int32_t w : {a, b}) {
    Wall* rec = reinterpret_cast<Wall*>(GetWallRec(w));
    rec->head.layer = 2;
    rec->bottom = 0.5;
    rec->height = w == a ? 2.0 : 4.0;
  }
  ASSERT_EQ(AppendSelElem(kWallType, a, 1), 0);
  UpdControlBox();
  EXPECT_EQ(ShownCtlBoxInfo().source, 1);
  EXPECT_EQ(ShownCtlBoxInfo().kind, 3);
  EXPECT_DOUBLE_EQ(ShownCtlBoxInfo().value1, 2.5);
  EXPECT_EQ(ShownCtlBoxInfo().layer, 2);
  ASSERT_EQ(AppendSelElem(kWallType, b, 1), 0);
  ClearCtlBoxRedrawLog();
  UpdControlBox();
  EXPECT_EQ(ShownCtlBoxInfo().source, 2);
  EXPECT_DOUBLE_EQ(ShownCtlBoxInfo().value1, 4.5);
  EXPECT_EQ(CtlBoxRedrawLog(), (std::vector<int16_t>{kCtlCaption, kCtlValue1}));
  char caption[256] = {};
  ASSERT_TRUE(GetIndStr(caption, kCtlBoxTexts, 2));
  EXPECT_NE(caption[0], '\0');
}

TEST_F(ControlBox, TypedValuesGoToTheWallDefaultWithinTheirCheck) {
  SetCtlBoxApplyProc(ApplyCtlBoxChange);
  UseWallDefault(3.0, 2.0);
  UpdControlBox();
  // 0.5 and "+" in value 2: the bottom goes up by 0.5 and the top stays where it was.
  ClickItem(kCtlValue2);
  EXPECT_EQ(CtlBoxEditItem(), kCtlValue2);
  Type("0.5+");
  EXPECT_EQ(CtlBoxEditItem(), 0);
  EXPECT_DOUBLE_EQ(ToolDefaults().wall.bottom, 3.5);
  EXPECT_DOUBLE_EQ(ToolDefaults().wall.height, 1.5);
  EXPECT_DOUBLE_EQ(ShownCtlBoxInfo().value2, 3.5);
  // A top below the bottom is refused with a beep; the field leaves the typing and keeps its value
  // (an open field would keep the keyboard and the narrowed menus).
  ClickItem(kCtlValue1);
  Type("1");
  int32_t beeps = tb::GetSysBeepCount();
  Key('\r');
  EXPECT_GT(tb::GetSysBeepCount(), beeps);
  EXPECT_EQ(CtlBoxEditItem(), 0);
  EXPECT_FALSE(IsPaletteEditing());
  EXPECT_DOUBLE_EQ(ToolDefaults().wall.height, 1.5);
  EXPECT_DOUBLE_EQ(ShownCtlBoxInfo().value1, 5.0);
  // A text that does not read beeps too, and a refused Tab opens no other field.
  ClickItem(kCtlValue1);
  Type("q");
  beeps = tb::GetSysBeepCount();
  Key('\t');
  EXPECT_GT(tb::GetSysBeepCount(), beeps);
  EXPECT_EQ(CtlBoxEditItem(), 0);
  // Escape gives the typing up without a beep.
  ClickItem(kCtlValue1);
  Type("9");
  beeps = tb::GetSysBeepCount();
  Key(27);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps);
  EXPECT_EQ(CtlBoxEditItem(), 0);
  EXPECT_DOUBLE_EQ(ToolDefaults().wall.height, 1.5);
  // Tab accepts and goes to the other value.
  ClickItem(kCtlValue1);
  Type("7");
  Key('\t');
  EXPECT_EQ(CtlBoxEditItem(), kCtlValue2);
  EXPECT_DOUBLE_EQ(ToolDefaults().wall.height, 7.0 - 3.5);
  // The event loop accepts an open value before another event.
  Type("4");
  AcceptPaletteEdits(box_);
  EXPECT_EQ(CtlBoxEditItem(), 0);
  EXPECT_DOUBLE_EQ(ToolDefaults().wall.bottom, 4.0);
  EXPECT_FALSE(IsPaletteEditing());
}

// With the Info box's Tapered switch on, the wall tool's default is the Wall2 record: the box shows
// and takes its begin and end thickness (either may be the larger), each only above zero.
TEST_F(ControlBox, TheTaperedWallDefaultShowsAndTakesItsTwoThicknesses) {
  SetCtlBoxApplyProc(ApplyCtlBoxChange);
  UseWallDefault(3.0, 2.0);
  ToolDefaults().wall2.begThick = 0.3;
  ToolDefaults().wall2.endThick = 0.2;
  UpdInfoBox(0);
  ASSERT_TRUE(GetInfoBoxItem(kInfoWallTypeItem).shown);
  InfoBoxItemHit(kInfoWallTypeItem, 0);
  ASSERT_EQ(Wall2Switch(), 1);
  EXPECT_EQ(GetInfoBoxItem(kInfoWallTypeItem).value, 1);
  EXPECT_DOUBLE_EQ(ShownCtlBoxInfo().value1, 0.3) << "the switch refreshes the box";
  EXPECT_DOUBLE_EQ(ShownCtlBoxInfo().value2, 0.2);

  ClickItem(kCtlValue2);
  Type("0.5");
  Key('\r');
  EXPECT_EQ(CtlBoxEditItem(), 0) << "an end thicker than the begin is taken";
  EXPECT_DOUBLE_EQ(ToolDefaults().wall2.endThick, 0.5);
  EXPECT_DOUBLE_EQ(ToolDefaults().wall.bottom, 3.0) << "the elevations stay";
  for (const char* bad : {"0", "-0.1"}) {
    SCOPED_TRACE(bad);
    ClickItem(kCtlValue1);
    Type(bad);
    const int32_t beeps = tb::GetSysBeepCount();
    Key('\r');
    EXPECT_GT(tb::GetSysBeepCount(), beeps);
    EXPECT_DOUBLE_EQ(ToolDefaults().wall2.begThick, 0.3);
    EXPECT_EQ(CtlBoxEditItem(), 0);
  }
  // Off again: the top and bottom of walls of one thickness.
  InfoBoxItemHit(kInfoWallTypeItem, 0);
  EXPECT_EQ(Wall2Switch(), 0);
  EXPECT_DOUBLE_EQ(ShownCtlBoxInfo().value1, 5.0);
  EXPECT_DOUBLE_EQ(ShownCtlBoxInfo().value2, 3.0);
  // Other tools neither show the switch nor take a pick of it.
  SetToolCode(9);
  UpdInfoBox(0);
  EXPECT_FALSE(GetInfoBoxItem(kInfoWallTypeItem).shown);
  InfoBoxItemHit(kInfoWallTypeItem, 0);
  EXPECT_EQ(Wall2Switch(), 0);
}

TEST_F(ControlBox, ATextSizeTypedInPointsIsStoredInMillimetres) {
  UnitPrefs u = GetWorkingUnits();
  u.lengthUnit = 6;  // feet and inches
  SetWorkingUnits(u);
  const int32_t t = AddRecord(kWordType, 1);
  reinterpret_cast<Word*>(GetWordRec(t))->textSize = 2.5;
  reinterpret_cast<Word*>(GetWordRec(t))->font = -1;
  ASSERT_EQ(AppendSelElem(kWordType, t, 1), 0);
  SetCtlBoxApplyProc(Capture);
  UpdControlBox();
  EXPECT_EQ(ShownCtlBoxInfo().kind, 17);
  EXPECT_STREQ(ShownCtlBoxInfo().value2Text, "7.09") << "2.5 mm in points";
  char font[256] = {};
  ASSERT_TRUE(GetIndStr(font, kFontNameTexts, 1));
  EXPECT_STREQ(ShownCtlBoxInfo().name, font);
  ClickItem(kCtlValue2);
  Type("10\r");
  ASSERT_EQ(gChanges.size(), 1u);
  EXPECT_DOUBLE_EQ(gChanges[0].value2, 3.5277777777778263);
  EXPECT_TRUE(gChanges[0].value2Changed);
  EXPECT_FALSE(gChanges[0].value1Changed);
  EXPECT_EQ(gChanges[0].source, 1);
  // A label shows its size and font the same way.
  ClearSelList();
  const int32_t l = AddRecord(kLabelType, 1);
  reinterpret_cast<Label*>(GetLabelRec(l))->size = 5.0f;
  reinterpret_cast<Label*>(GetLabelRec(l))->font = static_cast<int16_t>(0xFE00);
  ASSERT_EQ(AppendSelElem(kLabelType, l, 1), 0);
  UpdControlBox();
  EXPECT_EQ(ShownCtlBoxInfo().kind, 18);
  EXPECT_STREQ(ShownCtlBoxInfo().value2Text, "14.17");
  ASSERT_TRUE(GetIndStr(font, kFontNameTexts, 2));
  EXPECT_STREQ(ShownCtlBoxInfo().name, font);
  ClearSelList();
  ASSERT_EQ(AppendSelElem(kWordType, t, 1), 0);
  UpdControlBox();
  // A size of 0 is refused; a refused change beeps.
  ClickItem(kCtlValue2);
  Type("0\r");
  EXPECT_EQ(gChanges.size(), 1u);
  EXPECT_EQ(CtlBoxEditItem(), 0);
  gRefuse = true;
  const int32_t beeps = tb::GetSysBeepCount();
  ClickItem(kCtlValue2);
  Type("12\r");
  EXPECT_EQ(gChanges.size(), 2u);
  EXPECT_GT(tb::GetSysBeepCount(), beeps);
}

TEST_F(ControlBox, FontNamesAndHits) {
  char text[256];
  FontIdText(-1, text);
  char want[256] = {};
  GetIndStr(want, kFontNameTexts, 1);
  EXPECT_STREQ(text, want);
  FontIdText(static_cast<int16_t>(0xFE00), text);
  GetIndStr(want, kFontNameTexts, 2);
  EXPECT_STREQ(text, want);
  FontIdText(12345, text);
  EXPECT_STREQ(text, "[ ID 12345 ]");
  // The value fields answer the cursor test.
  UseWallDefault(0.0, 3.0);
  UpdControlBox();
  tb::Rect r = ItemRect(kCtlValue1);
  tb::Point p{static_cast<int16_t>(r.top + 2), static_cast<int16_t>(r.left + 2)};
  tb::SetPort(box_);
  tb::LocalToGlobal(&p);
  EXPECT_TRUE(CtlBoxHit(p));
  r = ItemRect(kCtlCaption);
  p = tb::Point{static_cast<int16_t>(r.top + 2), static_cast<int16_t>(r.left + 2)};
  tb::LocalToGlobal(&p);
  EXPECT_FALSE(CtlBoxHit(p));
  // The menu updater dims the layer and story pop-ups while palettes take no edits.
  EnablePalettes(false);
  EXPECT_EQ((*PaletteItemControl(box_, kCtlLayerPopup))->contrlHilite, 255);
  EXPECT_EQ((*PaletteItemControl(box_, kCtlStoryPopup))->contrlHilite, 255);
  EnablePalettes(true);
  EXPECT_EQ((*PaletteItemControl(box_, kCtlLayerPopup))->contrlHilite, 0);
  EXPECT_EQ((*PaletteItemControl(box_, kCtlStoryPopup))->contrlHilite, 0);
  // Events go to the box through the palette dispatcher.
  tb::EventRecord e{};
  e.what = tb::keyDown;
  e.message = 'x';
  EXPECT_TRUE(DispatchToolPaletteEvent(box_, e));
  EXPECT_FALSE(HandleCtlBoxEvent(plan_, e));
}

TEST_F(ControlBox, AClickElsewhereAcceptsTheValueBeingTyped) {
  SetCtlBoxApplyProc(ApplyCtlBoxChange);
  UseWallDefault(1.0, 2.0);
  UpdControlBox();
  ClickItem(kCtlValue2);
  Type("2");
  ASSERT_EQ(CtlBoxEditItem(), kCtlValue2);
  // The click lands in the plan window; the event loop accepts the typing before handling it.
  ClickInPlanThroughTheLoop();
  EXPECT_EQ(CtlBoxEditItem(), 0);
  EXPECT_DOUBLE_EQ(ToolDefaults().wall.bottom, 2.0);
  ResetMainLoop();
}

TEST_F(ControlBox, TheEventLoopRefreshesTheBoxAfterAnInput) {
  SetToolCode(21);
  UpdControlBox();
  ASSERT_EQ(ShownCtlBoxInfo().source, 3);
  const int32_t w = AddRecord(kWallType, 1);
  reinterpret_cast<Wall*>(GetWallRec(w))->height = 3.0;
  ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
  EXPECT_EQ(ShownCtlBoxInfo().source, 3) << "not refreshed yet";
  // A click on the title bar (a click in the drawing area would go to the tool, which clears the
  // selection).
  ClickInPlanThroughTheLoop(true);
  ResetMainLoop();
  EXPECT_EQ(ShownCtlBoxInfo().source, 1);
  EXPECT_EQ(ShownCtlBoxInfo().kind, 3);
  EXPECT_DOUBLE_EQ(ShownCtlBoxInfo().value1, 3.0);
}

TEST_F(ControlBox, DuringAnInterruptiblePointInputItsEventsWaitForTheOuterLoop) {
  const int32_t w = AddRecord(kWallType, 1);
  ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
  UpdControlBox();
  LoopState().firstPointInput = 1;
  SetInputIndicators(0, 1);
  ClickItem(kCtlValue2);
  EXPECT_EQ(CtlBoxEditItem(), 0);
  EXPECT_EQ(LoopState().pendingState, kStatePalette);
  EXPECT_EQ(LoopState().leave, 1);
  // Without a selection the box takes the click at once.
  ClearSelList();
  UseWallDefault(0.0, 3.0);
  UpdControlBox();
  LoopState() = MainLoopState{};
  LoopState().firstPointInput = 1;
  ClickItem(kCtlValue2);
  EXPECT_EQ(CtlBoxEditItem(), kCtlValue2);
  EXPECT_EQ(LoopState().pendingState, kStateNone);
  CancelCtlBoxEdit();
  SetInputIndicators(0, 0);
  ResetMainLoop();
}

}  // namespace

}  // namespace control_box_test
