// The event loop's translation of events into input states and the menu-command dispatcher, on the
// headless screen with the front window's kind, the tool and the point input set by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/standin_calls.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "base/tools_typesets.h"
#include "dialogs/dialog_bracket.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/ui_fixture.h"
#include "shell/input_translate.h"
#include "shell/main_loop.h"
#include "support/cur_win_rig.h"
#include "shell/menu_bar.h"
#include "shell/menu_dispatch.h"
#include "tools/loop_tools.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "windows/loop_windows.h"
#include "windows/progress_win.h"
#include "windows/palettes.h"
#include "windows/pic_viewer.h"
#include "windows/window_close.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace input_states_test {

namespace {

tb::MenuHandle MakeMenu(int16_t id, int items) {
  uint8_t title[2] = {1, 'M'};
  tb::MenuHandle m = tb::NewMenu(id, title);
  for (int i = 1; i <= items; ++i) tb::appendmenu(m, ("Item " + std::to_string(i)).c_str());
  return m;
}

class InputStatesTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetMainLoop();
    ResetLoopWin();
    ResetLoopTools();
    ResetMenuDispatch();
    ClearStandInCalls();
    ASSERT_TRUE(AllocMenuTable());
    InstallMenu(MenuSlotOf(129), 129, 0, MakeMenu(129, 23));
    InstallMenu(MenuSlotOf(130), 130, 0, MakeMenu(130, 29));
    InstallMenu(MenuSlotOf(133), 133, 0, MakeMenu(133, 15));
    InstallMenu(MenuSlotOf(147), 147, -1, MakeMenu(147, 4));
    cur_.Use(20);  // the floor plan in front
  }
  void TearDown() override {
    // Menu commands open palettes (the QuickViews palette): close them and empty the program's
    // window list, so that no window freed with the window manager below stays listed for the
    // next test that starts the program.
    ResetPaletteSet();
    cur_.Drop();
    DisposeWinList();
    DisposeMenuTable();
    LoopState() = MainLoopState{};
    // Edit item 12 opens the fitting options dialog, whose pending-item queue goes with the test.
    ResetDlgBracket();
    UiTest::TearDown();
  }
  // Translates one event as the loop would after fetching it.
  bool Translate(tb::EventKind what, uint32_t message, uint16_t modifiers = 0) {
    MainLoopState& s = LoopState();
    s.event = tb::EventRecord{what, message, 0, tb::Point{100, 100}, modifiers};
    s.option = (modifiers & tb::optionKey) != 0;
    s.command = (modifiers & tb::cmdKey) != 0;
    s.shift = (modifiers & tb::shiftKey) != 0;
    return EventToState();
  }
  CurWinRig cur_;
};

TEST_F(InputStatesTest, KeyUpNeverDispatchesAndUpdatesAlwaysDo) {
  EXPECT_FALSE(Translate(tb::keyUp, 'a'));
  for (uint8_t point : {0, 1}) {
    LoopState().firstPointInput = point;
    EXPECT_TRUE(Translate(tb::updateEvt, 0));
    EXPECT_EQ(LoopState().state, kStateUpdate);
  }
}

TEST_F(InputStatesTest, KeysInAPlanWindowByInputAndTool) {
  struct Case {
    uint8_t ch;
    bool pointInput;
    int16_t tool;
    bool dispatch;
    InputState state;
  } cases[] = {
      {'7', false, kArrowTool, true, kStatePalette},     // digits go to the Info box
      {8, true, kArrowTool, true, kStateCancel},         // backspace cancels point input
      {8, false, kArrowTool, false, kStateNone},         // no selection, not the marquee: nothing
      {8, false, kMarqueeTool, true, kStateClearMarquee},
      {13, false, kArrowTool, true, kStateReturn},
      {13, true, kArrowTool, true, kStateDone},
      {29, false, kArrowTool, true, kStateArrow},
      {27, true, kArrowTool, true, kStateCancel},        // escape cancels point input of any tool
      {27, true, 9, true, kStateCancel},
      {27, false, 9, true, kStatePalette},               // and is no command without one
  };
  for (const Case& c : cases) {
    for (bool first : {false, true}) {
      LoopState().firstPointInput = first && c.pointInput ? 1 : 0;
      LoopState().furtherPointInput = !first && c.pointInput ? 1 : 0;
      SetToolCode(c.tool);
      EXPECT_EQ(Translate(tb::keyDown, c.ch), c.dispatch) << int(c.ch) << (first ? " first point" : "");
      if (c.dispatch) {
        EXPECT_EQ(LoopState().state, c.state) << int(c.ch) << (first ? " first point" : "");
      }
    }
  }
  // Escape while the text tool types its text is one of the text's keys.
  LoopState().firstPointInput = 0;
  LoopState().furtherPointInput = 1;
  SetToolCode(kTextTool);
  LoopTools().textInput = 3;
  EXPECT_TRUE(Translate(tb::keyDown, 27));
  EXPECT_EQ(LoopState().state, kStateTextKey);
  LoopTools().textInput = 0;
}

Coord gToolClickAt{};
int gToolClicks = 0;

TEST_F(InputStatesTest, ReturnOutsidePointInputClicksAtTheLastInputPoint) {
  ResetToolDispatch();
  ToolRoutines().inputLine = [](Coord at) {
    gToolClickAt = at;
    ++gToolClicks;
  };
  SetToolCode(21);  // the line tool
  LoopTools().inputPoint = Coord{2.5, -1.25};
  gToolClicks = 0;
  ASSERT_TRUE(Translate(tb::keyDown, 13));
  ASSERT_EQ(LoopState().state, kStateReturn);
  DispatchInputState();
  EXPECT_EQ(gToolClicks, 1);
  EXPECT_EQ(gToolClickAt.x, 2.5);
  EXPECT_EQ(gToolClickAt.y, -1.25);
  ResetToolDispatch();
  ResetSnapInputs();
}

TEST_F(InputStatesTest, ControlHitsGiveViewCommandsUnlessDisabled) {
  LoopState().controlHit = 13;
  EXPECT_EQ(ClickControlToState(), kStateMenu);
  EXPECT_EQ(LoopState().menu, 133);
  EXPECT_EQ(LoopState().item, 8);
  tb::DisableItem(GetSlotMenu(MenuSlotOf(133)), 8);
  EXPECT_EQ(ClickControlToState(), kStateNone);
  LoopState().controlHit = 16;
  EXPECT_EQ(ClickControlToState(), kStateZoomKey16);
  LoopState().controlHit = 99;
  EXPECT_EQ(ClickControlToState(), kStateOtherControl);
}

TEST_F(InputStatesTest, CommandTabWalksTheWindowMenuAndWraps) {
  tb::MenuHandle windows = MakeMenu(134, 5);
  tb::InsertMenu(windows, 0);
  LoopState().shift = 0;
  tb::SetItemMark(windows, 5, kCheckMark);  // the last listed window is current
  ASSERT_TRUE(CycleMenuItem(134, 3, true));
  EXPECT_EQ(LoopState().item, 3);  // wrapped to the first listed window
  tb::SetItemMark(windows, 5, 0);
  tb::SetItemMark(windows, 3, kCheckMark);
  ASSERT_TRUE(CycleMenuItem(134, 3, true));
  EXPECT_EQ(LoopState().item, 4);
}

TEST_F(InputStatesTest, SelfNamingSubmenuEndsTheWalk) {
  tb::MenuHandle windows = MakeMenu(134, 3);
  tb::InsertMenu(windows, 0);
  tb::SetItemCmd(windows, 3, tb::hMenuCmd);
  tb::SetItemMark(windows, 3, 134);  // item 3 opens menu 134 itself
  EXPECT_FALSE(CycleMenuItem(134, 3, true));
}

// The loop's current window is the window list's: a palette in front of the floor plan leaves the
// plan current, so a click in the plan's drawing area is one, and a palette alone makes no window
// current.
TEST_F(InputStatesTest, APaletteInFrontLeavesThePlanTheCurrentWindow) {
  CurWinRig palette;
  palette.Use(10, true, tb::Rect{30, 420, 120, 600});
  ASSERT_EQ(tb::FrontWindow(), palette.Window());
  // The loop's fetch of a mouse-down there (the windows' update and activate events pass first).
  auto click = [](tb::Point where) {
    tb::FlushEvents(tb::everyEvent, 0);
    tb::PostEventRecord(tb::EventRecord{tb::mouseDown, 0, tb::TickCount(), where, 0});
    for (int i = 0; i < 20; ++i) {
      if (GetNextInput() && LoopState().event.what == tb::mouseDown) return true;
    }
    return false;
  };
  ASSERT_TRUE(click(tb::Point{160, 210}));
  EXPECT_EQ(LoopState().eventKind, 20);
  EXPECT_EQ(LoopState().eventWin, cur_.Window());
  EXPECT_EQ(LoopState().inDrawArea, 1) << "the click lies in the current window's drawing area";
  ASSERT_TRUE(click(tb::Point{60, 500}));
  EXPECT_EQ(LoopState().eventKind, 10);
  EXPECT_EQ(LoopState().inDrawArea, 0);
  EXPECT_EQ(CurWin(), cur_.Window()) << "a click in a palette does not change the current window";
  cur_.Drop();
  ASSERT_TRUE(click(tb::Point{60, 500}));
  EXPECT_EQ(CurWin(), nullptr);
  EXPECT_EQ(CurWinKind(), 0);
  EXPECT_EQ(FrontClass(), 0);
  tb::FlushEvents(tb::everyEvent, 0);
}

// A click on the progress window's stop button is a user break; elsewhere in the window it is none.
TEST_F(InputStatesTest, TheProgressWindowsStopButtonBreaks) {
  tb::InitDialogs(nullptr);
  ResetProgress();
  StartProgressSteps(1, 1, 10, 0);
  tb::WindowPtr w = GetProgressWin();
  ASSERT_NE(w, nullptr);
  int16_t type = 0;
  tb::Handle item = nullptr;
  tb::Rect stop{};
  tb::GetDialogItem(w, 5, &type, &item, &stop);
  auto clickAt = [w](int16_t h, int16_t v) {
    tb::SetPort(w);
    tb::Point g{v, h};
    tb::LocalToGlobal(&g);
    tb::FlushEvents(tb::everyEvent, 0);
    tb::ScriptClick(g);
    for (int i = 0; i < 20; ++i) {
      if (GetNextInput() && LoopState().event.what == tb::mouseDown) {
        EventToState();
        return LoopState().state;
      }
    }
    return kStateNone;
  };
  EXPECT_EQ(clickAt(static_cast<int16_t>((stop.left + stop.right) / 2), static_cast<int16_t>((stop.top + stop.bottom) / 2)),
            kStateBreak);
  const tb::Rect bar = GetProgressState().barRect;
  EXPECT_EQ(clickAt(static_cast<int16_t>(bar.left + 2), static_cast<int16_t>(bar.top + 2)), kStateNone);
  tb::FlushEvents(tb::everyEvent, 0);
  ResetProgress();
}

TEST_F(InputStatesTest, MenuChoiceDuringPointInputIn3DIsDeferredToTheOuterLoop) {
  cur_.Use(27);
  LoopState().nesting = 2;
  LoopState().furtherPointInput = 1;
  for (int16_t menu : {129, 130, 132}) {
    LoopState().menu = menu;
    LoopState().item = 2;
    LoopState().leave = 0;
    EXPECT_TRUE(IsMenuCmdBlocked()) << menu;
    EXPECT_EQ(LoopState().pendingState, kStateMenu);
    EXPECT_EQ(LoopState().result, 0);
    EXPECT_EQ(LoopState().leave, 1);
  }
  LoopState().pendingState = kStateNone;
  LoopState().menu = 131;
  EXPECT_FALSE(IsMenuCmdBlocked());
  EXPECT_EQ(LoopState().pendingState, kStateNone);
}

TEST_F(InputStatesTest, OnlyRepeatableCommandsAreRemembered) {
  auto run = [](int16_t menu, int16_t item) {
    MenuChoiceId() = menu;
    MenuChoiceItem() = item;
    DoMenuCommand();
  };
  run(130, 5);
  EXPECT_EQ(LastCmdMenu(), 130);
  EXPECT_EQ(LastCmdItem(), 5);
  tb::AnswerModal(1998, {tb::ClickItem(2)});
  for (int16_t item : {1, 2, 3, 9, 10, 12}) {
    run(130, item);
    EXPECT_EQ(LastCmdItem(), 5) << item;
  }
  // Item 10 opened the selection criteria palette; it goes with the test's screen.
  if (tb::WindowPtr palette = FindPaletteWin(1301)) DisposeWin(palette);
  run(133, 11);
  EXPECT_EQ(LastCmdMenu(), 130);
  run(147, 1);
  EXPECT_EQ(LastCmdMenu(), 147);
  EXPECT_EQ(LastCmdItem(), 1);
}

TEST_F(InputStatesTest, RepeatWithNothingRememberedDoesNothing) {
  MenuChoiceId() = 130;
  MenuChoiceItem() = 3;
  DoMenuCommand();
  EXPECT_EQ(CountStandInCalls("DoEditMenu"), 0);
  // Edit item 4, a repeatable command that still records its call.
  MenuChoiceId() = 130;
  MenuChoiceItem() = 4;
  DoMenuCommand();
  MenuChoiceId() = 130;
  MenuChoiceItem() = 3;
  DoMenuCommand();
  EXPECT_EQ(CountStandInCalls("DoEditMenu"), 2) << "Repeat ran the command again";
}

TEST_F(InputStatesTest, SleepQueueOnlyWithAPowerManager) {
  MenuChoiceId() = 133;
  MenuChoiceItem() = 13;  // any menu command
  DoMenuCommand();
  EXPECT_EQ(CountSleepQInstalls(), 0);
  PowerMgrAttr() = 1;
  DoMenuCommand();
  EXPECT_EQ(CountSleepQInstalls(), 1);
}

TEST_F(InputStatesTest, QuitOnlyForTheFileMenusLastItem) {
  MenuChoiceId() = 129;
  MenuChoiceItem() = 22;
  DoMenuCommand();
  EXPECT_FALSE(LeaveLoopSet());
  EXPECT_EQ(CountStandInCalls("DoFileMenu"), 1);
  MenuChoiceItem() = 23;
  DoMenuCommand();
  EXPECT_TRUE(LeaveLoopSet());
  EXPECT_EQ(CountStandInCalls("DoFileMenu"), 1);
}

TEST_F(InputStatesTest, TextWindowEditMenuSplitsAtItemTen) {
  MenuChoiceId() = 230;
  MenuChoiceItem() = 4;  // an Edit menu item without a command of its own: recorded
  DoMenuCommand();
  MenuChoiceItem() = 10;
  DoMenuCommand();
  // Item 10 and up are the text windows' own commands, never the Edit menu's.
  EXPECT_EQ(CountStandInCalls("DoEditMenu"), 1);
}

TEST_F(InputStatesTest, ForwardingHandlersReachTheirOperations) {
  // The library-part tools' dialogs are the library's: here their call is counted.
  SetLibToolSettingsProc(nullptr);
  struct Case {
    int16_t menu, item;
    const char* call;
    int32_t value;
  };
  const Case cases[] = {
      {131, 14, "DoLibToolSettings", 7},
  };
  for (const Case& c : cases) {
    ClearStandInCalls();
    MenuChoiceId() = c.menu;
    MenuChoiceItem() = c.item;
    DoMenuCommand();
    const std::vector<StandInCall>& calls = GetStandInCalls();
    const auto hit = std::find_if(calls.begin(), calls.end(), [&](const StandInCall& r) { return r.name == c.call; });
    ASSERT_NE(hit, calls.end()) << c.menu << "/" << c.item;
    EXPECT_EQ(hit->value, c.value) << c.menu << "/" << c.item;
  }
  // Picture guides only while their file is open.
  const bool guidesWereOpen = PictureGuidesOpen();
  ClosePicSeriesFile();
  ClearStandInCalls();
  MenuChoiceId() = -16490;
  MenuChoiceItem() = 1;
  DoMenuCommand();
  EXPECT_EQ(FindWin(57), nullptr);
  // With the file open (as start-up opens it) guide 1 opens its viewer.
  ASSERT_TRUE(OpenPicSeriesFile());
  DoMenuCommand();
  tb::WindowPtr viewer = FindWin(57);
  ASSERT_NE(viewer, nullptr);
  CloseWin(viewer);
  EXPECT_EQ(FindWin(57), nullptr);
  if (!guidesWereOpen) ClosePicSeriesFile();
}

// What the temporary context menu held while it was up.
struct ContextSeen {
  int items = -1;
  std::string first, second;
  bool thirdEnabled = true;
  int16_t fourthMark = 0;
};

void LookAtContextMenu(void* data) {
  auto* seen = static_cast<ContextSeen*>(data);
  tb::MenuHandle ctm = tb::GetMenuHandle(4990);
  if (ctm == nullptr) return;
  seen->items = tb::CountMItems(ctm);
  char text[256] = {0};
  tb::getmenuitemtext(ctm, 1, text);
  seen->first = text;
  tb::getmenuitemtext(ctm, 2, text);
  seen->second = text;
  seen->thirdEnabled = tb::IsMenuItemEnabled(ctm, 3);
  tb::GetItemMark(ctm, 4, &seen->fourthMark);
}

TEST_F(InputStatesTest, ContextMenuIsBuiltFromItsPairsAndDisposed) {
  tb::MenuHandle view = GetSlotMenu(MenuSlotOf(133));
  tb::DisableItem(GetSlotMenu(MenuSlotOf(130)), 6);
  tb::SetItemMark(view, 7, kCheckMark);
  // (130, 5), a separator, (130, 6), (133, 7), and one byte more that is no pair.
  const std::string pairs("\x00\x82\x00\x05" "\x00\x00\x00\x00" "\x00\x82\x00\x06" "\x00\x85\x00\x07" "\x01", 17);
  ASSERT_NE(AddRaw("CTMN", 5001, pairs), nullptr);
  LoopState().event = tb::EventRecord{tb::app2Evt, 0, 0, tb::Point{100, 120}, 0};
  // The click on the fourth item, placed by a menu of the same items.
  tb::MenuHandle replica = MakeMenu(4991, 0);
  for (const char* item : {"Item 5", "-", "Item 6", "Item 7"}) tb::appendmenu(replica, item);
  tb::Rect fourth{};
  ASSERT_TRUE(tb::GetPopUpItemRect(replica, 100, 120, 0, 4, &fourth));
  tb::DisposeMenu(replica);
  ContextSeen seen;
  tb::ScriptCall(LookAtContextMenu, &seen);
  tb::ScriptMouseMove(uitest::Mid(fourth));
  tb::ScriptMouseDown();
  tb::ScriptMouseUp();
  const int32_t choice = RunContextMenu(5001);
  EXPECT_EQ(seen.items, 4) << "the odd byte at the end adds no item";
  EXPECT_EQ(seen.first, "Item 5");
  EXPECT_EQ(seen.second, "-");
  EXPECT_FALSE(seen.thirdEnabled) << "the source item is disabled";
  EXPECT_EQ(seen.fourthMark, kCheckMark);
  EXPECT_EQ(choice, (133 << 16) | 7);
  EXPECT_EQ(tb::GetMenuHandle(4990), nullptr) << "the temporary menu is gone";
  // A missing resource chooses nothing.
  EXPECT_EQ(RunContextMenu(5050), 0);
}

}  // namespace

}  // namespace input_states_test
