// Menu enabling by the front window, the Edit menu swap, the undo and repeat texts and the menu-bar
// redraw, on menus compiled from resource text and installed as start-up installs them.
#include "shell/menu_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/standin_calls.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "platform/toolbox/menus.h"
#include "platform/ui_fixture.h"
#include "shared/share_services.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/main_loop.h"
#include "shell/editor_hooks.h"
#include "support/cur_win_rig.h"
#include "shell/menu_bar.h"
#include "shell/menu_dispatch.h"
#include "tools/loop_tools.h"
#include "windows/loop_windows.h"
#include "platform/toolbox/dialogs.h"
#include "windows/palettes.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "windows/window_create.h"
#include "windows/window_close.h"
#include "windows/window_activate.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_doc.h"

namespace menu_state_test {

namespace {

// The menus and their item counts.
const std::pair<int16_t, int> kMenus[] = {
    {129, 23}, {130, 29}, {154, 10}, {131, 22}, {132, 17}, {149, 8}, {139, 11}, {133, 15}, {134, 5},
    {155, 6},  {145, 2},  {135, 7},  {136, 5},  {150, 4},  {137, 7}, {138, 6},  {146, 4},  {140, 4},
    {141, 4},  {147, 4},  {148, 3},  {153, 3},  {230, 25},
};

std::string MenuText() {
  std::string text;
  for (const auto& [id, items] : kMenus) {
    text += "MENU " + std::to_string(id) + "\n    title \"M" + std::to_string(id) + "\"\n";
    for (int i = 1; i <= items; ++i) text += "    item \"" + std::to_string(id) + "-" + std::to_string(i) + "\"\n";
  }
  text += "STR# 850 \"Undo texts\"\n    \"Undo\"\n    \"Redo\"\n    \"Move\"\n";
  text += "STR# 855 \"Repeat texts\"\n    \"Repeat\"\n    \"Repeat \"\n";
  return text;
}

// The shared project's palette (a modeless palette dialog).
constexpr const char* kSharedPaletteText = R"(
DLOG 1329
    rect 40 40 140 240
    proc dbox
    visible no
    items 1329

DITL 1329
    static rect 10 10 30 190 "Shared project"
)";

class MenuStateTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Load(MenuText() + kSharedPaletteText);
    ResetMainLoop();
    ResetLoopWin();
    ResetLoopTools();
    ResetMenuDispatch();
    ResetMenuState();
    ResetShareState();
    ClearStandInCalls();
    ASSERT_TRUE(AllocMenuTable());
    special_ = tb::NewMenu(144, uitest::P("Special").data());
    for (int i = 1; i <= 34; ++i) tb::appendmenu(special_, ("S" + std::to_string(i)).c_str());
    InstallMenuBar(special_);
  }
  void TearDown() override {
    cur_.Drop();
    DisposeMenuTable();
    LoopState() = MainLoopState{};
    UiTest::TearDown();
  }
  static bool On(int16_t menuId, int16_t item) {
    tb::MenuHandle m = FindMenuById(menuId);
    return m != nullptr && tb::IsMenuItemEnabled(m, item);
  }
  // The enabled items 0 .. count of a menu.
  static std::vector<int> Enabled(int16_t menuId) {
    std::vector<int> out;
    tb::MenuHandle m = FindMenuById(menuId);
    const int count = std::min<int>(tb::CountMItems(m), 31);
    for (int i = 0; i <= count; ++i) {
      if (tb::IsMenuItemEnabled(m, static_cast<int16_t>(i))) out.push_back(i);
    }
    return out;
  }
  // What the enabling rules give, less the commands whose handlers are still stand-ins: the menus keep
  // those dimmed whatever the rules say.
  static std::vector<int> ByRules(int16_t menuId, std::vector<int> items) {
    const auto count = static_cast<int16_t>(tb::CountMItems(FindMenuById(menuId)));
    std::erase_if(items, [&](int i) { return IsStandInCommand(menuId, static_cast<int16_t>(i), count); });
    return items;
  }
  static bool StandIn(int16_t menuId, int16_t item) {
    return IsStandInCommand(menuId, item, static_cast<int16_t>(tb::CountMItems(FindMenuById(menuId))));
  }
  static std::string ItemText(int16_t menuId, int16_t item) {
    char text[256] = {0};
    tb::getmenuitemtext(FindMenuById(menuId), item, text);
    return text;
  }
  static std::vector<int16_t> BarOrder() {
    std::vector<std::pair<int16_t, int16_t>> lefts;
    for (int16_t id : {129, 130, 230, 154, 131, 132, 149, 139, 133, 134, 155, 144}) {
      tb::Rect r{};
      if (tb::GetMenuTitleRect(id, &r)) lefts.emplace_back(r.left, id);
    }
    std::sort(lefts.begin(), lefts.end());
    std::vector<int16_t> ids;
    for (const auto& l : lefts) ids.push_back(l.second);
    return ids;
  }
  tb::MenuHandle special_ = nullptr;
  CurWinRig cur_;
};

TEST_F(MenuStateTest, NoWindowOffersTheDocumentlessCommandsOnly) {
  UpdMenusForWindow(false);
  // File: the menu, New, Open, items 10-12, the recent files beside Open, Quit.
  EXPECT_EQ(Enabled(129), ByRules(129, {0, 1, 2, 10, 11, 12, 23}));
  EXPECT_EQ(Enabled(136), ByRules(136, {0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Enabled(134), (std::vector<int>{0, 3, 4, 5}));
  EXPECT_EQ(Enabled(139), ByRules(139, {0, 1}));
  for (int16_t id : {130, 154, 131, 132, 133, 149}) EXPECT_FALSE(On(id, 0)) << id;
  EXPECT_TRUE(On(155, 0)) << "the common pass always enables Help";
  SetShareMode('C');
  UpdMenusForWindow(false);
  EXPECT_FALSE(On(139, 0)) << "connected: no shared-project items without a window";
}

TEST_F(MenuStateTest, DialogInFrontLeavesOnlyHelp) {
  cur_.Use(20);
  CurWinRig dialog;
  dialog.Use(1);
  UpdMenusForWindow(false);
  // The Special menu is never disabled while palette 1329 is closed.
  EXPECT_EQ(GetMenuEnableMask(), (1u << MenuSlotOf(kHelpMenuId)) | (1u << MenuSlotOf(kSpecialMenuId)));
  // Without a document window behind it, the documentless commands stay.
  cur_.Drop();
  UpdMenusForWindow(false);
  EXPECT_EQ(Enabled(129), ByRules(129, {0, 1, 2, 10, 11, 12, 23}));
}

// The menus follow the current window, which a palette in front never is.
TEST_F(MenuStateTest, APaletteInFrontKeepsTheCurrentWindowsMenus) {
  cur_.Use(20);
  UpdMenusForWindow(false);
  const uint32_t planMask = GetMenuEnableMask();
  const std::vector<int> view = Enabled(131);
  ASSERT_TRUE(On(131, 0));
  CurWinRig palette;
  palette.Use(10, true, tb::Rect{30, 420, 120, 600});
  ASSERT_EQ(tb::FrontWindow(), palette.Window());
  UpdMenusForWindow(false);
  EXPECT_EQ(GetMenuEnableMask(), planMask);
  EXPECT_EQ(Enabled(131), view);
  // A palette alone is no document: only the documentless commands.
  cur_.Drop();
  UpdMenusForWindow(false);
  EXPECT_EQ(Enabled(129), ByRules(129, {0, 1, 2, 10, 11, 12, 23}));
  EXPECT_FALSE(On(131, 0));
  EXPECT_FALSE(On(130, 0));
}

TEST_F(MenuStateTest, QuitIsEnabledInEveryClass) {
  for (int16_t kind : {20, 27, 39, 30, 50, 57, 23}) {
    cur_.Use(kind);
    UpdMenusForWindow(false);
    EXPECT_TRUE(On(129, 23)) << kind;
    EXPECT_EQ(QuitItem(), 23);
  }
}

TEST_F(MenuStateTest, TextWindowSwapsTheEditMenuInPlaceAndBack) {
  const std::vector<int16_t> plan = BarOrder();
  ASSERT_EQ(plan[1], 130);
  ASSERT_EQ(plan[2], 154);
  cur_.Use(39);  // a text window
  UpdMenusForWindow(false);
  std::vector<int16_t> text = BarOrder();
  EXPECT_EQ(text[1], 230);
  EXPECT_EQ(text[2], 154);
  EXPECT_EQ((*GetSlotMenu(1))->menuID, 230);
  EXPECT_EQ(ItemText(230, 2), "-") << "Redo shows a separator line";
  EXPECT_EQ(ItemText(230, 1), "Undo ");
  EXPECT_FALSE(On(230, 1)) << "the text cannot be undone";
  // A text window of the kind into which a character was typed has something to undo.
  cur_.Drop();
  tb::Handle contents = tb::NewHandle(3);
  std::memcpy(*contents, "abc", 3);
  SetPendingWinText(contents);
  tb::WindowPtr typed = OpenWinOfKind("t", "t", 39, nullptr);
  ASSERT_NE(typed, nullptr);
  ActivateWin(typed, true);
  TextWinKey('x');
  TextWinKey(29);  // the right arrow ends the typed run
  UpdMenusForWindow(false);
  EXPECT_TRUE(On(230, 1));
  CloseOneWin(typed, false);
  cur_.Use(20);
  UpdMenusForWindow(false);
  EXPECT_EQ(BarOrder(), plan);
  EXPECT_EQ((*GetSlotMenu(1))->menuID, 130);
}

TEST_F(MenuStateTest, UndoTextsNameTheStepsPlace) {
  cur_.Use(20);
  EXPECT_EQ(BuildUndoItemText(3, 77, false, 1), "Undo Move / ***") << "no story has key 77";
  EXPECT_EQ(BuildUndoItemText(3, 77, true, 2), "Redo Move /+ ***");
  EXPECT_EQ(BuildUndoItemText(0, 0, false, 1), "Undo ");
  EXPECT_EQ(BuildUndoItemText(0, 0, false, 0), " ");
  cur_.Use(23);
  EXPECT_EQ(BuildUndoItemText(3, 77, false, 1), "Undo Move") << "only plan and section windows name the place";
}

TEST_F(MenuStateTest, RepeatTextIsBoundedAndFollowsTheRememberedItem) {
  cur_.Use(20);
  bool disabled = false;
  EXPECT_EQ(BuildRepeatItemText(&disabled), "Repeat");
  EXPECT_TRUE(disabled) << "nothing remembered";
  const std::string longName(400, 'x');
  tb::setmenuitemtext(FindMenuById(147), 2, longName.c_str());
  MenuChoiceId() = 147;
  MenuChoiceItem() = 2;
  DoMenuCommand();
  const std::string text = BuildRepeatItemText(&disabled);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.rfind("Repeat xx", 0), 0u);
  EXPECT_FALSE(disabled);
  tb::DisableItem(FindMenuById(147), 2);
  BuildRepeatItemText(&disabled);
  EXPECT_TRUE(disabled) << "the remembered item is disabled now";
}

TEST_F(MenuStateTest, MenuBarIsRedrawnOnlyWhenATitleChanged) {
  cur_.Use(20);
  UpdMenusForWindow(false);
  const int32_t draws = tb::GetMenuBarDrawCount();
  UpdMenusForWindow(false);
  EXPECT_EQ(tb::GetMenuBarDrawCount(), draws) << "nothing changed";
  cur_.Use(1);
  UpdMenusForWindow(false);
  EXPECT_EQ(tb::GetMenuBarDrawCount(), draws + 1);
  UpdMenusForWindow(false);
  EXPECT_EQ(tb::GetMenuBarDrawCount(), draws + 1);
}

TEST_F(MenuStateTest, SpecialItemsStayUnlessPalette1329IsOpen) {
  const int16_t slot = MenuSlotOf(kSpecialMenuId);
  SetMenuItemsEnabled(slot, 0xFFFFFFFFu, false);
  EXPECT_TRUE(tb::IsMenuItemEnabled(special_, 3));
  SetMenuItemEnabled(3, slot, false);
  EXPECT_TRUE(tb::IsMenuItemEnabled(special_, 3));
  // The shared project's palette opens.
  tb::InitDialogs(nullptr);
  ASSERT_TRUE(CountWinList() >= 0 && (GetWinListCapacity() > 0 || NewWinList()));
  tb::WindowPtr palette = OpenTemplateWin(kSharedProjectPalette, nullptr, nullptr, kPaletteWinKind, 0, nullptr, 0, nullptr);
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(FindPaletteWin(kSharedProjectPalette), palette);
  SetMenuItemsEnabled(slot, ~1u, false);  // every item but the whole menu
  EXPECT_FALSE(tb::IsMenuItemEnabled(special_, 3));
  EXPECT_TRUE(tb::IsMenuItemEnabled(special_, 32)) << "items above 31 are not touched";
  DisposeWin(palette);
  EXPECT_EQ(FindPaletteWin(kSharedProjectPalette), nullptr);
}

TEST_F(MenuStateTest, PlanWindowSelectionAndInput) {
  cur_.Use(20);
  UpdMenusForWindow(false);
  EXPECT_FALSE(On(130, 5)) << "no selection: nothing to cut";
  EXPECT_FALSE(On(130, 6));
  EXPECT_FALSE(On(130, 1)) << "nothing to undo";
  EXPECT_TRUE(On(131, 0));
  EXPECT_FALSE(On(133, 4));
  SetToolCode(kMarqueeTool);
  SetMarqueeBox(Box{0, 0, 1, 1});
  UpdMenusForWindow(false);
  EXPECT_EQ(On(130, 6), !StandIn(130, 6)) << "the marquee's contents can be copied";
  // During point input only the input set remains.
  LoopState().firstPointInput = 1;
  UpdMenusForWindow(false);
  EXPECT_FALSE(On(129, 0));
  EXPECT_TRUE(On(133, 6));
  EXPECT_TRUE(On(135, 2)) << "plan window: all palettes";
  EXPECT_FALSE(LoopWin().palettesEnabled);
}

TEST_F(MenuStateTest, StandInCommandsStayDimmedInEveryWindowClass) {
  const std::vector<int16_t> menus = {129, 130, 131, 132, 133, 135, 136, 137, 138, 139, 140,
                                      141, 144, 145, 146, 147, 148, 149, 150, 153, 154, 155};
  for (int16_t kind : {0, 20, 22, 27, 39, 30, 50, 57, 23}) {
    if (kind == 0) cur_.Drop();
    else cur_.Use(kind);
    UpdMenusForWindow(false);
    for (int16_t id : menus) {
      tb::MenuHandle m = FindMenuById(id);
      ASSERT_NE(m, nullptr) << id;
      for (int16_t item = 1; item <= std::min<int16_t>(tb::CountMItems(m), 31); ++item) {
        if (StandIn(id, item)) { EXPECT_FALSE(On(id, item)) << "kind " << kind << ": " << id << "/" << item; }
      }
    }
    EXPECT_TRUE(On(129, 23)) << "Quit stays, kind " << kind;
  }
  // Commands that are built keep what the rules give them.
  cur_.Use(20);
  UpdMenusForWindow(false);
  for (const auto& [menu, item] : std::vector<std::pair<int16_t, int16_t>>{
           {133, 6}, {133, 7}, {134, 3}, {135, 2}, {135, 6}, {140, 2}, {131, 1}, {131, 4}}) {
    EXPECT_TRUE(On(menu, item)) << menu << "/" << item;
  }
}

// Each command the menus dim still reaches only a stand-in: when its handler is built and the
// table keeps it, this fails, so a working command is never left dimmed.
TEST_F(MenuStateTest, TheDimmedCommandsAreTheOnesThatOnlyRecordTheirCall) {
  cur_.Use(20);
  // The state in which every one of them reaches its handler: a tool with settings of its own, a
  // member of a shared project.
  SetToolCode(3);
  SetShareMode('C');
  int count = 0;
  const StandInCommand* table = StandInCommands(&count);
  int tried = 0;
  for (int i = 0; i < count; ++i) {
    if (table[i].submenuTitles) continue;
    tb::MenuHandle m = FindMenuById(table[i].menuId);
    if (m == nullptr) continue;
    const auto items = static_cast<int16_t>(tb::CountMItems(m));
    for (int16_t item = table[i].firstItem; item <= items; ++item) {
      if (!IsStandInCommand(table[i].menuId, item, items)) break;
      ClearStandInCalls();
      MenuChoiceId() = table[i].menuId;
      MenuChoiceItem() = item;
      DoMenuCommand();
      EXPECT_FALSE(GetStandInCalls().empty()) << table[i].menuId << "/" << item << " does more than record";
      ++tried;
    }
  }
  ASSERT_GT(tried, 0) << "the menus hold the commands";
}

// A member of a shared project in the section window of a marker another member holds: the menu
// update marks the window read only (the mark that dims Merge and Paste there, as a story another
// member holds does in the plan), as soon as the marker changes hands; her own marker's section and
// a section whose marker is gone are not. The section's database has one story, its section number
// (the program test of the section windows checks that the running program numbers it so).
TEST_F(MenuStateTest, TheSectionOfAnotherMembersMarkerIsReadOnly) {
  // The member the program installs for it: the shared project answers whose marker it is.
  const EditorHooks saved = GetEditorHooks();
  EditorHooks hooks = saved;
  hooks.isStoryLockedForMe = IsStoryLockedForMe;
  SetEditorHooks(hooks);
  ASSERT_TRUE(NewElemTables());
  const int32_t ind = NewCutPlaneInd();
  CutPlane marker{};
  marker.head.state = 1;
  marker.head.layer = 1;
  marker.winId = 15003;
  cur_.Use(22);
  StoryInfo& info = CurStoryInfo();
  const int16_t story = info.current;
  info.current = 15003;
  SetShareMode('C');
  SetCurMemberId(3);
  struct Step {
    int16_t owner;
    int8_t state;
    bool readOnly;
  };
  for (const Step& step : {Step{3, 1, false}, Step{7, 1, true}, Step{3, 1, false}, Step{7, 0, false}}) {
    marker.head.ownerId = step.owner;
    marker.head.state = step.state;
    PutCutPlaneRec(ind, &marker);
    UpdMenusForWindow(false);
    EXPECT_EQ(LoopWin().sectionForeign, step.readOnly) << "marker of member " << step.owner << " state " << int{step.state};
  }
  info.current = story;
  DisposeElemTables();
  SetEditorHooks(saved);
}

TEST_F(MenuStateTest, ToolAvailabilityFollowsTheWindowKind) {
  auto available = [] {
    std::vector<int> tools;
    for (int16_t t = 1; t <= ToolCount(); ++t) {
      if (IsToolAvailable(t)) tools.push_back(t);
    }
    return tools;
  };
  EXPECT_TRUE(SetToolsForWinKind(22, true)) << "sections lose tools";
  std::vector<int> want;
  for (int t = 1; t <= 26; ++t) {
    if (t != 14 && t != 19 && t != 25 && t != 26) want.push_back(t);
  }
  EXPECT_EQ(available(), want);
  EXPECT_FALSE(SetToolsForWinKind(22, true)) << "nothing changed the second time";
  EXPECT_TRUE(SetToolsForWinKind(21, true));
  EXPECT_EQ(available(), (std::vector<int>{1, 2, 17, 20, 21, 22, 23, 24}));
  EXPECT_FALSE(SetToolsForWinKind(27, true)) << "the 3D window only while it selects, which it does not";
  EXPECT_TRUE(SetToolsForWinKind(20, true));
  EXPECT_EQ(available().size(), 26u) << "the floor plan has every tool";
  EXPECT_FALSE(SetToolsForWinKind(20, false)) << "without remembering nothing is reported";
}

}  // namespace

}  // namespace menu_state_test
