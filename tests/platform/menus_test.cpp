// Menus: items from metacharacter text, inserting and deleting with the enable bits, item texts,
// marks, and the menu list.
#include "platform/toolbox/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/memory.h"

namespace menus_test {

namespace {

// Builds a Pascal string: a length byte, then the characters, with no terminator. "Edit" becomes
// 4, 'E', 'd', 'i', 't'. The length must stay within 255 to fit its byte. Callers pass .data() of
// the temporary, which lives until the end of the full call expression.
std::vector<unsigned char> P(const std::string& s) {
  std::vector<unsigned char> out(s.size() + 1);
  out[0] = static_cast<unsigned char>(s.size());
  std::copy(s.begin(), s.end(), out.begin() + 1);
  return out;
}

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    // The menu list is shared by all tests in the process, so it is reset both before and after
    // each one.
    tb::ResetMenuManager();
    menu_ = tb::NewMenu(130, P("Edit").data());
    ASSERT_NE(menu_, nullptr);
  }
  void TearDown() override {
    tb::DisposeMenu(menu_);
    tb::ResetMenuManager();
  }
  std::string Text(int16_t item) const {
    // 256 bytes hold the length byte and the longest possible Pascal string of 255 characters.
    unsigned char t[256];
    tb::GetMenuItemText(menu_, item, t);
    return std::string(reinterpret_cast<char*>(t + 1), t[0]);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (int16_t i = 1; i <= tb::CountMItems(menu_); ++i) out.push_back(Text(i));
    return out;
  }
  tb::MenuHandle menu_ = nullptr;
};

TEST_F(Menus, AppendReadsTheMetacharacters) {
  // The semicolon separates items, "/" gives the command key, "(" disables, "!" sets the mark to
  // the next character, "<B" makes the item bold and "^" sets the icon number. None of these
  // characters remain in the stored texts.
  tb::AppendMenu(menu_, P("Undo/Z;(-;Cut/X!\x12;Bold<B;Pic^1").data());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Undo", "-", "Cut", "Bold", "Pic"}));
  int16_t v;
  tb::GetItemCmd(menu_, 1, &v);
  EXPECT_EQ(v, 'Z');
  tb::GetItemMark(menu_, 3, &v);
  EXPECT_EQ(v, tb::checkMark);
  tb::GetItemStyle(menu_, 4, &v);
  EXPECT_EQ(v, 1);
  tb::GetItemIcon(menu_, 5, &v);
  // The digit after "^" is read as a number, so the icon is 1 and not the character code 49.
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(tb::IsMenuItemEnabled(menu_, 1));
  EXPECT_FALSE(tb::IsMenuItemEnabled(menu_, 2));
  unsigned char title[256];
  tb::GetMenuTitle(menu_, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Edit");
}

TEST_F(Menus, InsertAndDeleteMoveTheEnableBits) {
  tb::AppendMenu(menu_, P("a;b;c;d").data());
  tb::DisableItem(menu_, 2);
  tb::DisableItem(menu_, 4);
  // The new item goes behind item 1 and becomes item 2. The disabled b and d move from 2 and 4 to
  // 3 and 5, and their bits must move with them.
  tb::InsertMenuItem(menu_, P("new").data(), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "new", "b", "c", "d"}));
  EXPECT_TRUE(tb::IsMenuItemEnabled(menu_, 2)) << "the new item is enabled";
  EXPECT_FALSE(tb::IsMenuItemEnabled(menu_, 3)) << "b moved down with its bit";
  EXPECT_TRUE(tb::IsMenuItemEnabled(menu_, 4));
  EXPECT_FALSE(tb::IsMenuItemEnabled(menu_, 5));

  // Removing the disabled b brings c up to 3 and d to 4. A bit left behind would show c as
  // disabled.
  tb::DeleteMenuItem(menu_, 3);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "new", "c", "d"}));
  EXPECT_TRUE(tb::IsMenuItemEnabled(menu_, 3));
  EXPECT_FALSE(tb::IsMenuItemEnabled(menu_, 4));

  // Position 0 inserts in front of the first item, and a position past the end, here 99, appends.
  tb::InsertMenuItem(menu_, P("first").data(), 0);
  tb::InsertMenuItem(menu_, P("last").data(), 99);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"first", "a", "new", "c", "d", "last"}));
  tb::DeleteMenuItem(menu_, 7);  // beyond the last: nothing
  tb::DeleteMenuItem(menu_, 0);
  EXPECT_EQ(tb::CountMItems(menu_), 6);

  // Item 0 stands for the menu itself: item 1 then reads as disabled although its own bit was not
  // changed.
  tb::DisableItem(menu_, 0);
  EXPECT_FALSE(tb::IsMenuItemEnabled(menu_, 1)) << "the whole menu is off";
}

TEST_F(Menus, ItemTextsAreStoredAsTheyStand) {
  tb::AppendMenu(menu_, P("one;two;three").data());
  tb::SetItemMark(menu_, 3, '*');
  // Unlike AppendMenu, this call takes ";", "(" and "/" literally. The new text differs in length
  // from the old one, so the mark put on item 3 beforehand shows whether the data of the items
  // behind survives the change.
  tb::SetMenuItemText(menu_, 2, P("a much longer text;(with/meta").data());
  tb::SetMenuItemText(menu_, 1, P("").data());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"", "a much longer text;(with/meta", "three"}));
  int16_t mark;
  tb::GetItemMark(menu_, 3, &mark);
  EXPECT_EQ(mark, '*') << "the items behind keep their data";
  tb::SetMenuItemText(menu_, 2, P("x").data());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"", "x", "three"}));
  tb::CheckItem(menu_, 2, 1);
  tb::GetItemMark(menu_, 2, &mark);
  EXPECT_EQ(mark, tb::checkMark);
  tb::CheckItem(menu_, 2, 0);
  tb::GetItemMark(menu_, 2, &mark);
  EXPECT_EQ(mark, tb::noMark);
  EXPECT_EQ(Text(9), "") << "a missing item reads empty";
}

TEST_F(Menus, MenuListFindsMenusById) {
  tb::MenuHandle file = tb::NewMenu(129, P("File").data());
  tb::InsertMenu(file, 0);
  tb::InsertMenu(menu_, 0);
  // The repeated insertion must not add a second entry: after the single DeleteMenu below, the id
  // is no longer found.
  tb::InsertMenu(menu_, 0);
  EXPECT_EQ(tb::GetMenuHandle(130), menu_);
  EXPECT_EQ(tb::GetMHandle(129), file);
  EXPECT_EQ(tb::GetMenuHandle(131), nullptr);
  // This takes the menu off the list without disposing of it, so menu_ is still valid for TearDown
  // to dispose.
  tb::DeleteMenu(130);
  EXPECT_EQ(tb::GetMenuHandle(130), nullptr);
  tb::DisposeMenu(file);
  EXPECT_EQ(tb::GetMenuHandle(129), nullptr) << "a disposed menu leaves the list";
}

}  // namespace

}  // namespace menus_test
