// The Window menu follows the windows opened and closed, brings a chosen window to the front, and
// window titles follow their documents.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/string_lists.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/resources.h"
#include "windows/doc_titles.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_menu.h"
#include "windows/windows_fixture.h"

namespace window_menu_test {

namespace {

// Checks the Window menu by opening, renaming, activating and closing windows and then reading
// back the item texts, marks and submenus. The fixture writes its own string lists, so expected
// texts can be worked out from the list and item number, and a missing string reads as empty text.
// The lists and the menu have to exist before InitWinMenu runs, and the plan is registered after
// it. Views of the plan, pictures and sections are entries that may have no window or may sit in a
// submenu, so tests look them up by text or by window pointer.
std::string ListText(int16_t list, int16_t item) {
  char buf[256] = {};
  return GetIndStr(buf, list, item) ? buf : "";
}

// A string list resource (count, then length-prefixed items).
tb::Handle StringList(const std::vector<std::string>& items) {
  // The count is a two-byte big-endian word and each item has a one-byte length, so an item may
  // hold at most 255 characters. The list {"o"} becomes the bytes 0, 1, 1, 'o'.
  std::string bytes;
  bytes += static_cast<char>(items.size() >> 8);
  bytes += static_cast<char>(items.size() & 0xFF);
  for (const std::string& item : items) {
    bytes += static_cast<char>(item.size());
    bytes += item;
  }
  // The handle is not disposed of here: AddResource makes it part of the resource file, which
  // frees it on closing.
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// Texts of the Window menu lists: item n of list 501 is "Kind n", of list 504 " sn".
std::vector<std::string> Numbered(const std::string& head, int count) {
  // Counting starts at 1 to match the item numbers of a string list, so element 0 of the result is
  // item 1.
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back(head + std::to_string(i));
  return out;
}

std::string ItemText(tb::MenuHandle menu, int16_t item) {
  char buf[256] = {};
  tb::getmenuitemtext(menu, item, buf);
  return buf;
}

// A mark is a character code, and 0 means that the item has none.
int16_t Mark(tb::MenuHandle menu, int16_t item) {
  int16_t mark = 0;
  tb::GetItemMark(menu, item, &mark);
  return mark;
}

class WindowMenu : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    std::snprintf(folder_, sizeof folder_, "/tmp/mxwinmenuXXXXXX");
    ASSERT_NE(mkdtemp(folder_), nullptr);
    int16_t v = 0;
    int32_t d = 0;
    ASSERT_EQ(tb::HostPathToDirID(folder_, &v, &d), tb::noErr);
    tb::Str255 file = {5, 't', 'e', 'x', 't', 's'};
    tb::HCreateResFile(v, d, file);
    // The opened file becomes the current one, so the AddResource calls below write into it.
    resFile_ = tb::HOpenResFile(v, d, file, tb::fsRdWrPerm);
    ASSERT_GT(resFile_, 0);
    std::vector<std::string> titles = Numbered(" s", 32);
    // Item 1 of list 504 is the format for a window's number: with number 3 it adds " #3" to a
    // title.
    titles[0] = " #%d";
    tb::AddResource(StringList(Numbered("Kind ", 34)), tb::FourCC("STR#"), 501, nullptr);
    tb::AddResource(StringList(titles), tb::FourCC("STR#"), 504, nullptr);
    // The single item of list 529 is the mark shown on a view that has no window.
    tb::AddResource(StringList({"o"}), tb::FourCC("STR#"), 529, nullptr);
    // The escape \x06 is the Pascal length of "Window". It ends there because W is not a
    // hexadecimal digit.
    unsigned char title[] = "\x06Window";
    menu_ = tb::NewMenu(kWindowMenuId, title);
    ASSERT_NE(menu_, nullptr);
    // These two fixed items take places 1 and 2, which is why the helpers below start at item 3.
    tb::appendmenu(menu_, "Hide Palettes");
    tb::appendmenu(menu_, "Next Window");
    // InitWinMenu is given no menu, so this one has to be in the menu bar before it runs.
    tb::InsertMenu(menu_, 0);
    InitWinMenu();
    // The plan window comes from the base fixture, so it is entered by hand into the menu made
    // here.
    RegisterWinInMenu(plan_, 20, 0, 0, nullptr, nullptr);
  }
  void TearDown() override {
    // The entries go first, then the menu leaves the menu bar before it is disposed of. The string
    // file is closed before its folder is removed.
    DisposeWinMenu();
    tb::DeleteMenu(kWindowMenuId);
    tb::DisposeMenu(menu_);
    tb::CloseResFile(resFile_);
    emu::RemoveHostTree(folder_);
    WindowsFixture::TearDown();
  }
  // The Window menu's items after its two fixed ones.
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (int16_t i = 3; i <= tb::CountMItems(menu_); ++i) out.push_back(ItemText(menu_, i));
    return out;
  }
  // Returns the first item with exactly this text, or 0, which cannot be a real result because the
  // search starts at item 3.
  int16_t ItemOf(const std::string& text) const {
    for (int16_t i = 3; i <= tb::CountMItems(menu_); ++i)
      if (ItemText(menu_, i) == text) return i;
    return 0;
  }
  // Entries can move or vanish when a window closes, so tests call this again after a close
  // instead of keeping the old pointer. The window must not be null, since entries without a
  // window would match it.
  const WinMenuEntry* EntryOf(tb::WindowPtr w) const {
    for (int32_t i = 0; i < CountWinMenuEntries(); ++i)
      if (GetWinMenuEntry(i)->window == w) return GetWinMenuEntry(i);
    return nullptr;
  }
  tb::MenuHandle menu_ = nullptr;
  char folder_[64] = {};
  int16_t resFile_ = 0;
};

TEST_F(WindowMenu, ThePlanListsItsViewsAndClosedViewsCarryTheClosedMark) {
  const std::string plan = ListText(501, 1), view3d = ListText(501, 2);
  ASSERT_NE(ItemOf(plan), 0) << "the plan has an item";
  const int16_t item3d = ItemOf(view3d);
  ASSERT_NE(item3d, 0) << "the plan's 3D view is listed without a window";
  const std::string closed = ListText(529, 1);
  // Fixes the mark as 'o', so the checks of marks can compare with that character.
  ASSERT_EQ(closed, "o");
  EXPECT_EQ(Mark(menu_, item3d), 'o');
  EXPECT_EQ(ItemOf(ListText(501, 7)), 0) << "the shared-project item only shows in shared-project mode";
  tb::WindowPtr w = nullptr;
  int16_t kind = 0;
  tb::WindowPtr owner = nullptr;
  // The lookup goes from menu id and item number to the entry, as a menu command does. Results
  // that are not wanted may be passed as null.
  ASSERT_TRUE(FindWinMenuEntry(kWindowMenuId, item3d, &w, &kind, nullptr, &owner));
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(kind, 27);
  EXPECT_EQ(owner, plan_) << "the menu command learns the view belongs to the plan";
}

TEST_F(WindowMenu, PicturesGatherInOneSubmenuThatGoesWithTheLastPicture) {
  // This is "Kind 34", the text of the item that opens the submenu of pictures.
  const std::string pictures = ListText(501, 34);
  // Counted before any picture is open, so the same number must come back once the last one is
  // closed.
  const size_t before = Items().size();
  tb::WindowPtr a = OpenWinOfKind("a", "Site", 30, nullptr);
  tb::WindowPtr b = OpenWinOfKind("b", "Roof", 30, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const int16_t parent = ItemOf(pictures);
  ASSERT_NE(parent, 0) << "one Window menu item carries the pictures";
  EXPECT_EQ(Items().size(), before + 1) << "both pictures share one Window menu item";
  int16_t cmd = 0;
  tb::GetItemCmd(menu_, parent, &cmd);
  // hMenuCmd in the command-key field is how the Menu Manager marks an item that has a submenu.
  EXPECT_EQ(cmd, tb::hMenuCmd);
  const WinMenuEntry* ea = EntryOf(a);
  const WinMenuEntry* eb = EntryOf(b);
  ASSERT_NE(ea, nullptr);
  ASSERT_NE(eb, nullptr);
  EXPECT_EQ(ea->submenu, eb->submenu) << "the second picture joins the first one's submenu";
  EXPECT_FALSE(ea->menuId >= 129 && ea->menuId <= 156) << "submenu ids avoid the program's menus";
  EXPECT_TRUE(IsWinMenuId(ea->menuId));
  tb::MenuHandle sub = ea->submenu;
  EXPECT_EQ(tb::CountMItems(sub), 2);
  // The id is kept because no entry is left to read it from once both pictures are closed.
  const int16_t subId = ea->menuId;

  ASSERT_TRUE(DisposeDocWin(a, false));
  EXPECT_EQ(EntryOf(a), nullptr);
  ASSERT_NE(EntryOf(b), nullptr);
  EXPECT_EQ(tb::CountMItems(EntryOf(b)->submenu), 1);
  EXPECT_EQ(EntryOf(b)->item, 1) << "the items behind the deleted one move up";
  EXPECT_NE(ItemOf(pictures), 0);

  ASSERT_TRUE(DisposeDocWin(b, false));
  EXPECT_EQ(ItemOf(pictures), 0) << "the last picture takes the submenu with it";
  EXPECT_EQ(tb::GetMenuHandle(subId), nullptr);
  EXPECT_FALSE(IsWinMenuId(subId));
  EXPECT_EQ(Items().size(), before);
}

TEST_F(WindowMenu, ChoosingAnItemBringsItsWindowToTheFrontAndMarksIt) {
  tb::WindowPtr a = OpenWinOfKind("a.txt", "Notes", 44, nullptr);
  tb::WindowPtr b = OpenWinOfKind("b.txt", "Specs", 44, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ActivateWin(b, false);
  const int16_t itemA = ItemOf("Notes");
  const int16_t itemB = ItemOf("Specs");
  ASSERT_NE(itemA, 0);
  ASSERT_NE(itemB, 0);
  // Guards the test: if a were already in front, choosing its item would show nothing.
  ASSERT_NE(GetFrontDocWin(false), a);
  ChooseWinMenuItem(kWindowMenuId, itemA);
  EXPECT_EQ(GetFrontDocWin(false), a);
  EXPECT_EQ(Mark(menu_, itemA), tb::checkMark);
  EXPECT_EQ(Mark(menu_, itemB), 0) << "an open, visible window has no mark";
  ChooseWinMenuItem(kWindowMenuId, 999);  // no such item: nothing happens
  EXPECT_EQ(GetFrontDocWin(false), a);
}

// Activation marks the window it makes current, except while the program is in the background; a
// view of the plan that closes keeps its item with the closed-window mark.
TEST_F(WindowMenu, ActivationAndClosingSetTheMarks) {
  tb::WindowPtr a = OpenWinOfKind("a.txt", "Notes", 44, nullptr);
  tb::WindowPtr b = OpenWinOfKind("b.txt", "Specs", 44, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both windows are made visible, so an item without a mark stands for a window that is open but
  // not current.
  tb::ShowWindow(a);
  tb::ShowWindow(b);
  const int16_t itemA = ItemOf("Notes");
  const int16_t itemB = ItemOf("Specs");
  ASSERT_NE(itemA, 0);
  ASSERT_NE(itemB, 0);
  ActivateWin(a, true);
  EXPECT_EQ(Mark(menu_, itemA), tb::checkMark);
  EXPECT_EQ(Mark(menu_, itemB), 0);
  SuspendApp();
  ActivateWin(b, true);
  EXPECT_EQ(Mark(menu_, itemA), tb::checkMark) << "a background activation leaves the marks";
  EXPECT_EQ(Mark(menu_, itemB), 0);
  ResumeApp(true, false);
  // The activation made in the background did not touch the marks, so b is activated again after
  // the program has resumed.
  ActivateWin(b, true);
  EXPECT_EQ(Mark(menu_, itemB), tb::checkMark);
  EXPECT_EQ(Mark(menu_, itemA), 0);

  // A view of the plan that is closed keeps its item, with the closed-window mark.
  tb::WindowPtr calc = OpenWinOfKind("c", "Areas", 23, plan_);
  ASSERT_NE(calc, nullptr);
  tb::ShowWindow(calc);
  ASSERT_NE(EntryOf(calc), nullptr);
  ActivateWin(calc, true);
  // The number is read through the window's entry, because its item need not show the list text
  // while the window is open.
  const int16_t itemCalc = EntryOf(calc)->item;
  ASSERT_GT(itemCalc, 0);
  EXPECT_EQ(Mark(menu_, itemCalc), tb::checkMark);
  ASSERT_TRUE(DisposeDocWin(calc, false));
  EXPECT_EQ(EntryOf(calc), nullptr) << "the closed view's entry forgets its window";
  // Without a window the view is listed under its general text again, here "Kind 5".
  const int16_t itemView = ItemOf(ListText(501, 5));
  ASSERT_NE(itemView, 0) << "the plan's view is still listed";
  EXPECT_EQ(Mark(menu_, itemView), 'o');
}

TEST_F(WindowMenu, TitlesAndItemsFollowASaveAs) {
  tb::WindowPtr doc = OpenWinOfKind("a.txt", "Notes", 44, nullptr);
  tb::WindowPtr text = OpenWinOfKind("t", "Memo", 36, nullptr);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(text, nullptr);
  // The one call must change both the window title and the menu item, and the old item text must
  // be gone.
  SetWinDocTitle(doc, "b.txt", "Final notes");
  unsigned char shown[256] = {};
  tb::GetWTitle(doc, shown);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(shown) + 1, shown[0]), "Final notes");
  EXPECT_NE(ItemOf("Final notes"), 0);
  EXPECT_EQ(ItemOf("Notes"), 0);
  char name[32];
  GetKindWinName(doc, name);
  EXPECT_STREQ(name, "Final notes");

  // A name that starts with '-' is shown, not taken for a separator.
  SetWinDocTitle(doc, "-draft", "-draft");
  // The Menu Manager takes a leading hyphen for a dividing line, so a space is put in front and
  // the item reads " -draft".
  EXPECT_NE(ItemOf(" -draft"), 0);

  // A text window's title carries its kind's text after the new name.
  SetWinDocTitle(text, "m", "Memo 2");
  tb::GetWTitle(text, shown);
  const std::string textTitle(reinterpret_cast<char*>(shown) + 1, shown[0]);
  // rfind with position 0 only tests whether the title starts with the text, here "Memo 2 s8".
  // Anything that follows, such as a window number, is allowed.
  EXPECT_EQ(textTitle.rfind("Memo 2" + ListText(504, 8), 0), 0u) << textTitle;
  // The entry keeps the plain name; the text for the kind is added in the window title only.
  EXPECT_EQ(EntryOf(text)->name, std::string("Memo 2"));
}

TEST_F(WindowMenu, TitlesByKind) {
  struct Case {
    int16_t kind, number;
    std::string want;
  };
  // The number in each expected text names an item of list 504. Kind 36 with number 3 joins the
  // name, item 8 (" s8") and item 1 filled in (" #3"). Kind 22 picks its text by a negative
  // number, kind 35 leaves the document name out, kind 44 shows nothing else, and the unknown kind
  // 99 ends in question marks.
  const std::vector<Case> cases = {
      {27, 0, "House s5"},
      {36, 3, "House s8 #3"},
      {22, -1, "House s28"},
      {22, -2, "House s19"},
      {35, 0, " s7"},
      {44, 0, "House"},
      {99, 0, "House s2 ???"},
  };
  for (const Case& c : cases) {
    char out[256];
    MakeWinTitle(c.kind, c.number, "House", out, sizeof out);
    EXPECT_EQ(std::string(out), c.want) << "kind " << c.kind;
  }
  char small[8];
  MakeWinTitle(44, 0, "A long document name", small, sizeof small);
  // The room of 8 bytes includes the closing zero, which leaves 7 characters: "A long " with its
  // space.
  EXPECT_EQ(std::string(small), "A long ") << "the title is cut to the room given";
}

TEST_F(WindowMenu, ClosingThePlanHidesItsViews) {
  const std::string view3d = ListText(501, 2);
  ASSERT_NE(ItemOf(view3d), 0);
  // The plan is only taken out of the menu and its window stays open, so the same window can be
  // registered again below.
  UnregisterWin(plan_, nullptr, 20, 0, false, false);
  EXPECT_EQ(ItemOf(view3d), 0);
  EXPECT_EQ(ItemOf(ListText(501, 1)), 0) << "the plan's entry is a template again";
  RegisterWinInMenu(plan_, 20, 0, 0, nullptr, nullptr);
  EXPECT_NE(ItemOf(view3d), 0);
}

TEST_F(WindowMenu, SectionsAreListedByNameWithoutRegardToCase) {
  // Sections have no window of their own. They are known by the marker numbers 11 to 13 and the
  // owner, and -2 or -1 selects the title text " s19" or " s28".
  RegisterWinInMenu(nullptr, 22, -2, 11, plan_, "beta");
  RegisterWinInMenu(nullptr, 22, -2, 12, plan_, "Alpha");
  RegisterWinInMenu(nullptr, 22, -1, 13, plan_, "gamma");
  auto order = [&] {
    std::vector<std::string> out;
    // The sections share one submenu, so any entry of kind 22 that has one leads to it. The result
    // is empty if there is none.
    tb::MenuHandle sub = nullptr;
    for (int32_t i = 0; i < CountWinMenuEntries(); ++i)
      if (GetWinMenuEntry(i)->kind == 22 && GetWinMenuEntry(i)->submenu != nullptr) sub = GetWinMenuEntry(i)->submenu;
    if (sub == nullptr) return out;
    for (int16_t i = 1; i <= tb::CountMItems(sub); ++i) out.push_back(ItemText(sub, i));
    return out;
  };
  // They were registered as beta, Alpha, gamma, so the order comes from the names and not from the
  // calls.
  EXPECT_EQ(order(), (std::vector<std::string>{"Alpha s19", "beta s19", "gamma s28"}));
  EXPECT_NE(ItemOf("Kind 32"), 0) << "the sections' submenu item carries the sections' title";

  // A renamed marker moves its entry; the same marker is not listed twice.
  RegisterWinInMenu(nullptr, 22, -2, 11, plan_, "zeta");
  // Marker 11 was "beta" and is now "zeta", so it moves from the middle to the end and the count
  // stays at three.
  EXPECT_EQ(order(), (std::vector<std::string>{"Alpha s19", "gamma s28", "zeta s19"}));

  // Choosing a section item finds its marker.
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    // Looked up by name, because an entry's item number depends on how the names sort.
    if (e->kind != 22 || std::string(e->name) != "gamma") continue;
    int32_t ref = 0;
    ASSERT_TRUE(FindWinMenuEntry(e->menuId, e->item, nullptr, nullptr, &ref, nullptr));
    EXPECT_EQ(ref, 13);
  }

  // A marker that goes takes its entry along.
  UnregisterWin(nullptr, plan_, 22, 12, false, false);
  // Marker 12 was "Alpha"; the other two close up and keep their order.
  EXPECT_EQ(order(), (std::vector<std::string>{"gamma s28", "zeta s19"}));
}

TEST_F(WindowMenu, SharedProjectModeSwapsThePlanTextAndProjectItems) {
  struct Case {
    bool shared;
    bool planText, project;
  };
  // Each case gives the mode, then whether "Kind 6" and "Kind 7" should be listed. Exactly one of
  // the two shows in either mode.
  for (const Case& c : {Case{false, true, false}, Case{true, false, true}}) {
    SharedProject().active = c.shared;
    // The flag is plain data, so the menu has to be rebuilt before it shows the new mode.
    RebuildWinMenu();
    EXPECT_EQ(ItemOf("Kind 6") != 0, c.planText) << "shared " << c.shared;
    EXPECT_EQ(ItemOf("Kind 7") != 0, c.project) << "shared " << c.shared;
  }
  // The flag is shared by the whole program and would carry over into later tests.
  SharedProject().active = false;
}

TEST_F(WindowMenu, ALongTitleIsCutAndADashedOneIsNoSeparator) {
  const std::string longName(40, 'n');
  tb::WindowPtr doc = OpenWinOfKind("d", longName.c_str(), 44, nullptr);
  ASSERT_NE(doc, nullptr);
  // The name has 40 characters and the menu item keeps the first 31.
  EXPECT_NE(ItemOf(std::string(31, 'n')), 0);
  SetWinMenuName(doc, "-");
  // A lone hyphen would turn the item into a dividing line, so it is listed with a space in front.
  const int16_t item = ItemOf(" -");
  ASSERT_NE(item, 0);
  EXPECT_TRUE(tb::IsMenuItemEnabled(menu_, item)) << "a separator would be disabled";
}

}  // namespace

}  // namespace window_menu_test
