// Start-up steps that read the national texts: the numbered menu of list 305, the dialog sizes by
// the screen's height, the work units by the version's region, the coordinate-input keys, and the
// menu table's slots.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dialogs/dialog_context.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "platform/ui_fixture.h"
#include "shell/menu_bar.h"
#include "shell/app/program_entry.h"
#include "shell/app/start_settings.h"
#include "tools/tool_startup.h"
#include "windows/coord_box_window.h"

namespace start_settings_test {

namespace {

using uitest::UiTest;

// Returns an item's text as a std::string so that the tests compare characters, not pointers.
// Items count from 1, and 256 bytes hold the longest menu item text, 255 characters, with its
// closing zero.
std::string ItemText(tb::MenuHandle m, int16_t item) {
  char text[256];
  tb::getmenuitemtext(m, item, text);
  return text;
}

// Adds to UiTest the release of the menu table and the start settings, which outlive a single test
// body and would otherwise carry over into the next one.
class StartSettings : public UiTest {
 protected:
  // Takes 'vers' 1 out of the current resource file, so that a test can put in another region or
  // run with none. RemoveResource only detaches the handle from the file; its memory then belongs
  // to the caller, hence the DisposeHandle. The resource must be there when this is called.
  void RemoveVers() {
    tb::Handle h = tb::Get1Resource(tb::FourCC("vers"), 1);
    tb::RemoveResource(h);
    tb::DisposeHandle(h);
  }

  void TearDown() override {
    DisposeMenuTable();
    DisposeStartSettings();
    UiTest::TearDown();
  }
};

// A string is taken only if it is a number from 1 to 31999, a blank and a name: "7" and "8 " lack
// the name, 0, -3 and 32000 are out of range. The empty string ends the reading, so "2 After the
// empty item" is not taken although its form is right.
TEST_F(StartSettings, NumberedMenuTakesNumberedItemsWithNames) {
  Load(R"(
STR# 305
    "0 Zero"
    "12 Walls"
    "32000 Too big"
    "7"
    "8 "
    "-3 Negative"
    "31999 Last one"
    "x9 Letters"
    "1 Roofs"
    ""
    "2 After the empty item"
MENU 155
    title "Help"
    item "About"
)");
  tb::MenuHandle help = tb::GetMenu(155);
  ASSERT_NE(help, nullptr);
  BuildNumberedMenu(help, true);
  ASSERT_EQ(CountNumberedMenuEntries(), 3);
  const auto* entries = reinterpret_cast<const NumberedMenuEntry*>(*NumberedMenuTable());
  // The sequence counts the accepted entries from 1, not the strings: "1 Roofs" is the ninth
  // string but has sequence 3.
  EXPECT_EQ(entries[0].sequence, 1);
  EXPECT_EQ(entries[0].number, 12);
  EXPECT_STREQ(entries[0].name, "Walls");
  EXPECT_EQ(entries[1].number, 31999);
  EXPECT_STREQ(entries[1].name, "Last one");
  EXPECT_EQ(entries[2].sequence, 3);
  EXPECT_STREQ(entries[2].name, "Roofs");
  EXPECT_EQ(entries[3].sequence, 0) << "the table ends in a zero entry";
  // Three numbered items stand in front of the menu's own "About", which moves from item 1 to item
  // 4.
  ASSERT_EQ(tb::CountMItems(help), 4);
  EXPECT_EQ(ItemText(help, 1), "12 Walls");
  EXPECT_EQ(ItemText(help, 3), "1 Roofs");
  EXPECT_EQ(ItemText(help, 4), "About");
}

TEST_F(StartSettings, NumberedMenuWithoutItemsLeavesTheMenu) {
  Load("MENU 155\n    title \"Help\"\n    item \"About\"\nSTR# 305\n    \"\"\n");
  tb::MenuHandle help = tb::GetMenu(155);
  BuildNumberedMenu(help, true);
  EXPECT_EQ(tb::CountMItems(help), 1);
  EXPECT_EQ(NumberedMenuTable(), nullptr);
}

TEST_F(StartSettings, MenuSlotIsTheMenuIdLess129) {
  std::string text;
  for (int16_t id : {129, 130, 131, 135, 145, 155, 230}) {
    text += "MENU " + std::to_string(id) + "\n    title \"M" + std::to_string(id) + "\"\n    item \"x\"\n";
  }
  Load(text);
  ASSERT_TRUE(AllocMenuTable());
  InstallMenuBar(nullptr);
  EXPECT_EQ(MenuTableCount(), 28);
  for (int16_t id : {129, 130, 131, 135, 145, 155}) {
    tb::MenuHandle m = GetSlotMenu(MenuSlotOf(id));
    ASSERT_NE(m, nullptr) << id;
    EXPECT_EQ((*m)->menuID, id);
  }
  // The 28 slots run from 0 to 27, so -1 and 28 are the nearest indexes outside the table. Menu
  // 230 would need slot 101, which is why it has a getter of its own.
  EXPECT_EQ(GetSlotMenu(-1), nullptr);
  EXPECT_EQ(GetSlotMenu(28), nullptr);
  ASSERT_NE(GetTextEditMenu(), nullptr);
  EXPECT_EQ((*GetTextEditMenu())->menuID, 230);
  tb::Rect r{};
  EXPECT_FALSE(tb::GetMenuTitleRect(230, &r)) << "menu 230 is kept aside";
  EXPECT_FALSE(tb::GetMenuTitleRect(135, &r)) << "submenus are not in the bar";
  EXPECT_TRUE(tb::GetMenuTitleRect(131, &r));

  AppendAddOnMenuItem("Export DXF");
  EXPECT_EQ(ItemText(GetSlotMenu(MenuSlotOf(145)), 2), "Export DXF");
}

TEST_F(StartSettings, InputKeysComeFromTheLettersOfString308) {
  Load("STR 308\n    \"xydaXYDAzZ\"\n");
  int16_t positions[7] = {};
  LoadInputKeys(positions);
  const int16_t want[7] = {7, 16, 6, 2, 0, 47, 65};  // letters 5, 6, 10, 7, 8: X, Y, Z, D, A; '.', keypad '.'
  for (int i = 0; i < 7; ++i) EXPECT_EQ(positions[i], want[i]) << i;
  // The index counts from 0, so 9 is the tenth letter, the one that gives the Z key above.
  EXPECT_EQ(InputKeyLetters()[9], 'Z');
  // The coordinate box takes the same letters: 'D' (letter 7) selects the distance field, 'z' none of
  // the four plane fields.
  EXPECT_EQ(CoordFieldOfLetter('D'), kEditDistance);
  EXPECT_EQ(CoordFieldOfLetter('a'), kEditAngle);
  EXPECT_EQ(CoordFieldOfLetter('z'), 0);
}

TEST_F(StartSettings, WorkUnitsAreImperialForTheUnitedStatesRegion) {
  // Builds a version resource: four fixed bytes, the region as two bytes with the high one first,
  // then two strings led by their length. The explicit 4 keeps the zero byte in the string, and
  // "\x03" stands apart from "5.1" because the escape would otherwise take in the 5 as a further
  // hex digit.
  auto vers = [](int region) {
    std::string r = std::string("\x05\x10\x80\x00", 4) + static_cast<char>(region >> 8) + static_cast<char>(region & 0xFF);
    return r + "\x03" "5.1" + "\x06" "5.1 R4";
  };
  AddRaw("vers", 1, vers(0));
  LoadLocaleSettings(ref_);
  EXPECT_TRUE(ImperialWorkUnits());
  ASSERT_NE(LocaleVersion(), nullptr) << "the version resource is kept";

  RemoveVers();
  AddRaw("vers", 1, vers(2));
  LoadLocaleSettings(ref_);
  EXPECT_FALSE(ImperialWorkUnits());

  RemoveVers();
  LoadLocaleSettings(ref_);
  EXPECT_FALSE(ImperialWorkUnits()) << "without a version: metric";
  EXPECT_EQ(tb::CurResFile(), ref_) << "the current resource file is restored";
}

TEST_F(StartSettings, LanguageChoiceListsTheNamesSortedAndOkTakesTheSelectedRowsCandidate) {
  LangCandidateTable table{};
  const char16_t* names[] = {u"Fran\u00E7ais", u"Deutsch", u"English"};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(table.items[i].fileName, sizeof table.items[i].fileName, "mur%d.nrsrc", i);
    std::u16string n = names[i];
    // The copy brings no closing zero; the zero-initialised table supplies it.
    std::copy(n.begin(), n.end(), table.items[i].displayName);
  }
  table.count = 3;
  tb::ClearModalLog();
  // The first row (Deutsch, the second candidate found) is selected when the dialog opens.
  tb::AnswerModal(0, {tb::ClickItem(1)});
  // Sorted, the rows are Deutsch, English, Français, or candidates 1, 2, 0. The result 1 is
  // therefore the candidate's index, not the row's, which is 0.
  EXPECT_EQ(RunLangSelectDlg(&table), 1);
  ASSERT_FALSE(tb::GetModalLog().empty());
  EXPECT_EQ(tb::GetModalLog().back().item, 1);
}

// The limit is inclusive: a height of 360 gives the vertical position 30, 361 gives 78. The
// defaults are set anew after each screen start because they depend on its height.
TEST(DialogSizes, SmallScreensGetTheSecondSize30) {
  for (int16_t height : {360, 361, 300, 768}) {
    ASSERT_TRUE(tb::StartHeadless(640, height));
    InitModuleDefaults();
    const tb::Point at = GetDlgPosition();
    EXPECT_EQ(at.h, 78);
    EXPECT_EQ(at.v, height > 360 ? 78 : 30) << height;
    tb::StopHeadless();
  }
}

}  // namespace

}  // namespace start_settings_test
