// The menu bar and menu choices: menus read from 'MENU' and 'MBAR' resources, the bar drawn above the
// screen, pull-down and pop-up menus tracked with the scripted mouse, command keys, hierarchical
// menus, and damaged menu resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/toolbox/events.h"
#include "platform/toolbox/fonts.h"
#include "ui_fixture.h"

namespace menu_bar_test {

namespace {

using namespace uitest;
using tb::Point;
using tb::Rect;

// Each test starts with menus 129 and 130 loaded from a fixture text, inserted and drawn in the
// bar. The helpers turn menu ids and item numbers into rectangles and play a whole mouse gesture,
// so a test can name the item it wants and compare the packed result without fixed pixel
// positions.
class MenuBar : public UiTest {
 protected:
  // The base SetUp must come first, since the resources are loaded into what it prepares.
  // Inserting before id 0 appends, so 129 stands left of 130. A failed ASSERT here keeps the test
  // body from running with a nil menu.
  void SetUp() override {
    UiTest::SetUp();
    Load(FixtureText("menus.txt"));
    file_ = tb::GetMenu(129);
    edit_ = tb::GetMenu(130);
    ASSERT_NE(file_, nullptr);
    ASSERT_NE(edit_, nullptr);
    tb::InsertMenu(file_, 0);
    tb::InsertMenu(edit_, 0);
    tb::DrawMenuBar();
  }

  // An id without a title in the bar records a failure and gives an empty rectangle at 0,0; the
  // test then goes on.
  Rect Title(int16_t id) {
    Rect r{};
    EXPECT_TRUE(tb::GetMenuTitleRect(id, &r));
    return r;
  }

  // An item of a bar menu pulled down from its title (the pane hangs from v 0 at the title's left).
  Rect BarItem(tb::MenuHandle m, int16_t item) {
    // The call takes the place of an item, not the corner of the pane. The 3 added both ways steps
    // from the pane's corner (v 0, the title's left) to where its first item begins. The menu must
    // already be in the bar, because its title is looked up by id.
    Rect r{};
    EXPECT_TRUE(tb::GetPopUpItemRect(m, 3, static_cast<int16_t>(Title((*m)->menuID).left + 3), 0, item, &r));
    return r;
  }

  // Presses on a title, moves through the points and releases on the last; returns MenuSelect's result.
  int32_t Select(int16_t id, const std::vector<Point>& path) {
    // The gesture is scripted in full before tracking starts: MenuSelect returns only once the
    // choice is over, so the test cannot add moves or the release while it runs.
    tb::ScriptMouseMove(Mid(Title(id)));
    tb::ScriptMouseDown();
    for (const Point& p : path) tb::ScriptMouseMove(p);
    tb::ScriptMouseUp();
    tb::EventRecord e;
    // Polls until the press comes out, and would spin for good without a scripted one. Only
    // mouse-downs are asked for, so the moves and the release are not returned here.
    while (!tb::GetNextEvent(tb::mDownMask, &e)) {
    }
    EXPECT_EQ(tb::FindWindow(e.where, nullptr), tb::inMenuBar);
    const int32_t result = tb::MenuSelect(e.where);
    // Drops what the gesture left in the queue, so that a test can call Select several times
    // without one run reading the events of the run before.
    tb::FlushEvents(tb::everyEvent, 0);
    return result;
  }

  // Both handles belong to their resources, as GetMenu hands out the resource's own handle; that
  // is why the fixture does not dispose them. A test that releases the resource must fetch the
  // menu again.
  tb::MenuHandle file_ = nullptr;
  tb::MenuHandle edit_ = nullptr;
};

TEST_F(MenuBar, ReleaseOnAnItemChoosesItAndThePaneGivesBackTheScreen) {
  // Something on the screen under the menu, to see it put back.
  tb::GrafPtr save;
  // OpenCPort makes the new port current, and that port is a local of the block below. The old one
  // is kept here so that it can be made current again afterwards.
  tb::GetPort(&save);
  const Rect under{10, 0, 200, 300};
  std::vector<tb::RGBColor> before;
  {
    tb::CGrafPort port;
    tb::OpenCPort(&port);
    const tb::RGBColor red{0xFFFF, 0, 0};
    tb::RGBForeColor(&red);
    tb::PaintRect(&under);
    tb::CloseCPort(&port);
  }
  tb::SetPort(save);
  // Samples a grid of 29 rows by 28 columns. The comparison at the end must walk it in the same
  // order, because it matches samples by a running index. Pixel takes h before v, while Point and
  // Rect put v first.
  for (int v = 0; v < 200; v += 7) {
    for (int h = 0; h < 300; h += 11) before.push_back(Pixel(h, v));
  }
  // A choice packs the menu id in the high 16 bits and the item number in the low 16: 0x0081 is
  // 129, so 0x00810003 is item 3 of menu 129.
  EXPECT_EQ(Select(129, {Mid(BarItem(file_, 3))}), 0x00810003);
  EXPECT_EQ(tb::MenuChoice(), 0x00810003);
  EXPECT_EQ(tb::GetHilitedMenu(), 129) << "the chosen menu's title stays highlighted";
  size_t i = 0;
  for (int v = 0; v < 200; v += 7) {
    for (int h = 0; h < 300; h += 11) ASSERT_EQ(Pixel(h, v), before[i++]) << h << "," << v;
  }
}

TEST_F(MenuBar, CommandKeysInEitherCaseAndOnlyForEnabledItems) {
  EXPECT_EQ(tb::MenuKey('n'), 0x00810003);
  EXPECT_EQ(tb::GetHilitedMenu(), 129);
  // Takes away the highlight left by the first key, so the second lookup starts from a plain bar.
  tb::HiliteMenu(0);
  EXPECT_EQ(tb::MenuKey('N'), 0x00810003);
  EXPECT_EQ(tb::MenuKey('c'), 0x00820003);
  EXPECT_EQ(tb::MenuKey('W'), 0) << "a disabled item";
  EXPECT_EQ(tb::MenuKey('J'), 0) << "no item has the key";
  tb::MenuHandle off = tb::GetMenu(150);
  tb::InsertMenu(off, 0);
  EXPECT_EQ(tb::MenuKey('y'), 0) << "an item of a disabled menu";
  // Item 0 stands for the menu as a whole. Once it is enabled the same key gives 0x0096, which is
  // 150, and item 1.
  tb::EnableItem(off, 0);
  EXPECT_EQ(tb::MenuKey('y'), 0x00960001);
}

TEST_F(MenuBar, ReleasesThatChooseNothingStillNameTheItem) {
  struct Case {
    const char* what;
    Point at;
    // What MenuChoice must report although MenuSelect itself answers 0. It tells a release on an
    // item that cannot be chosen (id and item number) from one outside the menus (0).
    int32_t choice;
  } cases[] = {
      {"a disabled item", Mid(BarItem(file_, 2)), 0x00810002},
      {"a separator", Mid(BarItem(file_, 4)), 0x00810004},
      {"a submenu's parent", Mid(BarItem(file_, 5)), 0x00810005},
      {"outside every menu", Point{300, 500}, 0},
  };
  tb::MenuHandle recent = tb::NewMenu(4099, P("Recent").data());
  tb::AppendMenu(recent, P("plan a;plan b").data());
  tb::InsertMenu(recent, tb::hierMenu);
  // Two fields make an item a submenu's parent: hMenuCmd in place of its command key, and the
  // submenu's id in place of its mark. The submenu itself must be inserted with hierMenu to be
  // found by that id.
  tb::SetItemCmd(file_, 5, tb::hMenuCmd);
  tb::SetItemMark(file_, 5, 4099);
  for (const Case& c : cases) {
    EXPECT_EQ(Select(129, {c.at}), 0) << c.what;
    EXPECT_EQ(tb::MenuChoice(), c.choice) << c.what;
    EXPECT_EQ(tb::GetHilitedMenu(), 0) << c.what;
  }
  tb::DisposeMenu(recent);
}

TEST_F(MenuBar, SubmenuOpensFromItsParentAndLoopingChainsEnd) {
  tb::MenuHandle recent = tb::NewMenu(4099, P("Recent").data());
  // The semicolon separates items, so this appends two.
  tb::AppendMenu(recent, P("plan a;plan b").data());
  tb::InsertMenu(recent, tb::hierMenu);
  tb::SetItemCmd(file_, 5, tb::hMenuCmd);
  tb::SetItemMark(file_, 5, 4099);
  // 4099 is 0x1003; a mark cut to one byte would come back as 3 and name another menu.
  int16_t mark = 0;
  tb::GetItemMark(file_, 5, &mark);
  EXPECT_EQ(mark, 4099) << "the mark holds a 16-bit submenu id";

  const Rect parent = BarItem(file_, 5);
  // The submenu hangs to the right of the File pane, its first item level with the parent.
  Rect sub{};
  ASSERT_TRUE(tb::GetPopUpItemRect(recent, parent.top, parent.right, 0, 2, &sub));
  // The path crosses the parent first, which opens the submenu, and then enters it. The result
  // names the submenu, 0x1003 or 4099, and its item 2, not the File menu.
  EXPECT_EQ(Select(129, {Mid(parent), Mid(sub)}), 0x10030002);
  EXPECT_EQ(tb::GetHilitedMenu(), 129) << "the bar title of the submenu's chain";
  EXPECT_EQ(tb::MenuKey('Q'), 0x00810007);

  tb::MenuHandle a = tb::GetMenu(200), b = tb::GetMenu(201);
  tb::InsertMenu(a, 0);
  tb::InsertMenu(b, tb::hierMenu);
  tb::DrawMenuBar();
  const Rect intoB = BarItem(a, 1);
  // Indexed by item number, which counts from 1, hence three slots for two items.
  Rect bItems[3];
  for (int16_t k = 1; k <= 2; ++k) ASSERT_TRUE(tb::GetPopUpItemRect(b, intoB.top, intoB.right, 0, k, &bItems[k]));
  // Resting on B's item that leads back to A opens nothing more; its second item is chosen.
  EXPECT_EQ(Select(200, {Mid(intoB), Mid(bItems[1]), Mid(bItems[2])}), 0x00C90002);
  // The choice came from 0x00C9, menu 201, but the highlighted title is that of 200, the menu in
  // the bar from which the chain started.
  EXPECT_EQ(tb::GetHilitedMenu(), 200);
  tb::DisposeMenu(recent);
}

// Carries the measured rectangles into the scripted callback and brings back the sign that it ran.
struct PulledDown {
  Rect hot, other;
  bool checked = false;
};

TEST_F(MenuBar, PulledDownMenuShowsTheHighlightedItemAndItsCheckMark) {
  // Static, so that the lambda below can use it without a capture; a lambda with captures would
  // not convert to a plain function pointer.
  static PulledDown seen;
  seen.hot = BarItem(file_, 6);
  seen.other = BarItem(file_, 3);
  tb::ScriptMouseMove(Mid(Title(129)));
  tb::ScriptMouseDown();
  tb::ScriptMouseMove(Mid(seen.hot));
  // Placed in the script between the move and the release, so that it looks at the screen while
  // the menu is still down with the item hot. After MenuSelect returns the pane is gone.
  tb::ScriptCall(
      [](void* self) {
        auto* t = static_cast<MenuBar*>(self);
        t->Dump("pulled_down");
        // The hot item on the highlight colour with its check mark in the highlight text colour;
        // another item on the menu colour.
        EXPECT_EQ(Pixel(seen.hot.right - 4, Mid(seen.hot).v), Sys(w32::COLOR_HIGHLIGHT));
        EXPECT_EQ(Pixel(seen.other.right - 4, Mid(seen.other).v), Sys(w32::COLOR_MENU));
        int marks = 0;
        // Looks for the mark only in the item's left 20 columns, and counts pixels instead of
        // comparing a shape.
        for (int v = seen.hot.top; v < seen.hot.bottom; ++v) {
          for (int h = seen.hot.left; h < seen.hot.left + 20; ++h) marks += Pixel(h, v) == Sys(w32::COLOR_HIGHLIGHTTEXT);
        }
        EXPECT_GE(marks, 10) << "the check mark";
        EXPECT_EQ(Pixel(seen.hot.left + 10, Mid(seen.hot).v), Sys(w32::COLOR_HIGHLIGHTTEXT));
        seen.checked = true;
      },
      this);
  tb::ScriptMouseUp();
  tb::EventRecord e;
  while (!tb::GetNextEvent(tb::mDownMask, &e)) {
  }
  EXPECT_EQ(tb::MenuSelect(e.where), 0x00810006);
  // Without this the test would pass even if the callback, and every check in it, had never run.
  EXPECT_TRUE(seen.checked);
}

TEST_F(MenuBar, BarIsDrawnAboveTheScreenWithHighlightAndFlash) {
  const Rect t = Title(129);
  EXPECT_LT(t.bottom, 0) << "the bar lies above the screen";
  // The bar lies at negative v and takes no rows from the screen, so the height reported is 0
  // although the bar is kMenuBarHeight rows tall.
  EXPECT_EQ(tb::GetMBarHeight(), 0);
  EXPECT_EQ(Pixel(t.left + 1, -10), Sys(w32::COLOR_MENU));
  int text = 0;
  for (int h = t.left; h < t.right; ++h) {
    for (int v = t.top; v < t.bottom; ++v) text += Pixel(h, v) == Sys(w32::COLOR_MENUTEXT);
  }
  EXPECT_GT(text, 10) << "the title's text";
  tb::HiliteMenu(129);
  EXPECT_EQ(Pixel(t.left + 1, -10), Sys(w32::COLOR_HIGHLIGHT));
  EXPECT_EQ(Pixel(Title(130).left + 1, -10), Sys(w32::COLOR_MENU));
  tb::HiliteMenu(0);
  const tb::RGBColor plain = Pixel(600, -10);
  tb::FlashMenuBar(0);
  const tb::RGBColor flashed = Pixel(600, -10);
  // The complement is computed as an int, so it must be cut back to 16 bits to compare: 0xC0C0
  // becomes 0x3F3F. A second flash complements again and so restores the colour.
  EXPECT_EQ(flashed.red, static_cast<uint16_t>(~plain.red));
  tb::FlashMenuBar(0);
  EXPECT_EQ(Pixel(600, -10), plain);
}

TEST_F(MenuBar, FindWindowGivesTheBarOnlyInItsStrip) {
  // Starts as a non-nil dummy, never dereferenced, to show that FindWindow sets it to nil for the
  // bar.
  tb::WindowPtr w = reinterpret_cast<tb::WindowPtr>(1);
  EXPECT_EQ(tb::FindWindow(Point{-10, 50}, &w), tb::inMenuBar);
  EXPECT_EQ(w, nullptr);
  // One row above the top of the strip. Together with v 5 below it, this checks both sides of the
  // bar.
  EXPECT_EQ(tb::FindWindow(Point{static_cast<int16_t>(-tb::kMenuBarHeight - 1), 50}, &w), tb::inDesk);
  EXPECT_EQ(tb::FindWindow(Point{5, 50}, &w), tb::inDesk);
}

TEST_F(MenuBar, MenuResourceIsConvertedOnceAndReleasedWithTheResource) {
  tb::MenuHandle again = tb::GetMenu(129);
  EXPECT_EQ(again, file_) << "the resource's own handle";
  // The handle was converted in place by the first GetMenu; reading it as raw resource data again
  // would spoil the items.
  EXPECT_EQ(tb::CountMItems(again), 7);
  // The menu leaves the bar before its handle is released, so that the bar's list does not keep a
  // freed handle.
  tb::DeleteMenu(129);
  tb::ReleaseResource(reinterpret_cast<tb::Handle>(file_));
  file_ = tb::GetMenu(129);
  ASSERT_NE(file_, nullptr);
  unsigned char t[256];
  tb::GetMenuItemText(file_, 7, t);
  EXPECT_EQ(S(t), "Quit");
  int16_t mark;
  tb::GetItemMark(file_, 6, &mark);
  EXPECT_EQ(mark, tb::checkMark);
  EXPECT_FALSE(tb::IsMenuItemEnabled(file_, 2));
  EXPECT_FALSE(tb::IsMenuItemEnabled(file_, 4));
  EXPECT_TRUE(tb::IsMenuItemEnabled(file_, 3));
}

TEST_F(MenuBar, DamagedMenuResourcesGiveNil) {
  // The length is given because the bytes contain zeros, at which a plain C string would end. The
  // first two bytes are 0x012C, or 300, and the last four are the enable flags. The cases append a
  // title and items to this header, each a length byte and its text.
  const std::string head("\x01\x2C\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF", 14);  // id 300, all enabled
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header cut short", head.substr(0, 10)},
      {"title past the end", head + "\x0A" "abc"},
      {"item past the end", head + "\x01" "F" "\x14" "abcde"},
      {"item tail past the end", head + "\x01" "F" "\x01" "a" "\0\0"},
      {"no end mark", head + "\x01" "F" + std::string("\x01" "a\0\0\0\0", 6)},
  };
  // Each case is added under an id of its own, 300 to 305, so that GetMenu cannot find an earlier
  // case's bytes. The sound menu then gets 306.
  int16_t id = 300;
  for (const Case& c : cases) {
    AddRaw("MENU", id, c.bytes);
    EXPECT_EQ(tb::GetMenu(id), nullptr) << c.what;
    EXPECT_EQ(tb::ResError(), tb::mapReadErr) << c.what;
    ++id;
  }
  // Differs from the "no end mark" case by one byte: the seventh is the zero length that ends the
  // item list.
  AddRaw("MENU", id, head + "\x01" "F" + std::string("\x01" "a\0\0\0\0\0", 7));
  EXPECT_NE(tb::GetMenu(id), nullptr) << "the smallest sound menu";
  EXPECT_EQ(tb::ResError(), tb::noErr);

  // The count says 5 but only one id, 0x81, follows: 4 bytes where 12 would be needed.
  AddRaw("MBAR", 1, std::string("\0\x05\0\x81", 4));
  EXPECT_EQ(tb::GetNewMBar(1), nullptr) << "a count beyond the handle";
  EXPECT_EQ(tb::ResError(), tb::mapReadErr);
  AddRaw("MBAR", 2, "");
  EXPECT_EQ(tb::GetNewMBar(2), nullptr) << "an empty 'MBAR'";
  EXPECT_EQ(tb::GetMenu(999), nullptr);
  EXPECT_NE(tb::ResError(), tb::noErr);
}

TEST_F(MenuBar, MenuBarResourceMakesAListThatSetMenuBarPutsUp) {
  tb::ClearMenuBar();
  tb::Handle list = tb::GetNewMBar(128);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(tb::GetMenuHandle(129), nullptr) << "the current bar is left as it was";
  tb::SetMenuBar(list);
  tb::DrawMenuBar();
  ASSERT_NE(tb::GetMenuHandle(129), nullptr);
  ASSERT_NE(tb::GetMenuHandle(130), nullptr);
  EXPECT_LT(Title(129).left, Title(130).left);
  // The bar does not need the list once it is up: the checks below still find the menus after it
  // is disposed.
  tb::DisposeHandle(list);
  tb::Handle current = tb::GetMenuBar();
  tb::ClearMenuBar();
  EXPECT_EQ(tb::GetMenuHandle(129), nullptr);
  tb::SetMenuBar(current);
  EXPECT_NE(tb::GetMenuHandle(130), nullptr);
  tb::DisposeHandle(current);
}

TEST_F(MenuBar, FontMenuListsTheRegistryFamiliesSorted) {
  tb::MenuHandle fonts = tb::NewMenu(1000, P("Fonts").data());
  tb::AppendMenu(fonts, P("Default").data());
  tb::AppendResMenu(fonts, tb::FourCC("FOND"));
  ASSERT_GT(tb::CountFontFamilies(), 0);
  EXPECT_EQ(tb::CountMItems(fonts), 1 + tb::CountFontFamilies());
  std::vector<std::string> names;
  // Item 1 is the "Default" appended by hand, which stands outside the sorted part.
  for (int16_t i = 2; i <= tb::CountMItems(fonts); ++i) {
    unsigned char t[256];
    tb::GetMenuItemText(fonts, i, t);
    names.push_back(S(t));
  }
  // Folds a copy, because the search for "DejaVu Sans" below needs the names in their own case.
  auto folded = names;
  for (std::string& n : folded) {
    // toupper takes only unsigned char values and EOF; a name byte above 0x7F could be negative as
    // a plain char.
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  EXPECT_TRUE(std::is_sorted(folded.begin(), folded.end())) << "sorted without regard to case";
  EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans"), names.end());
  tb::DisposeMenu(fonts);
}

TEST_F(MenuBar, PopUpMenuPutsTheItemAtItsPlaceAndStaysOpenAfterARelease) {
  Rect second{}, third{};
  // The place passed is that of the item named by the fourth argument: with item 2 put at v 100, h
  // 120, the other items are laid out around it.
  ASSERT_TRUE(tb::GetPopUpItemRect(edit_, 100, 120, 2, 2, &second));
  ASSERT_TRUE(tb::GetPopUpItemRect(edit_, 100, 120, 2, 3, &third));
  EXPECT_EQ(second.top, 100);
  EXPECT_EQ(second.left, 120);
  tb::ScriptMouseMove(Mid(second));
  tb::ScriptMouseDown();
  tb::ScriptMouseMove(Mid(third));
  tb::ScriptMouseUp();
  tb::EventRecord e;
  while (!tb::GetNextEvent(tb::mDownMask, &e)) {
  }
  EXPECT_EQ(tb::PopUpMenuSelect(edit_, 100, 120, 2), 0x00820003);
  tb::FlushEvents(tb::everyEvent, 0);
  // Popped up with the button up (after a context click): open until the next click.
  Rect first{};
  ASSERT_TRUE(tb::GetPopUpItemRect(edit_, 100, 120, 2, 1, &first));
  // The press is not fetched with GetNextEvent this time, so the pop-up opens with the button up
  // and the whole click is left for it.
  tb::ScriptMouseMove(Mid(first));
  tb::ScriptMouseDown();
  tb::ScriptMouseUp();
  EXPECT_EQ(tb::PopUpMenuSelect(edit_, 100, 120, 2), 0x00820001);
  tb::FlushEvents(tb::everyEvent, 0);
  // A quick click on the pop-up taken while the button is still down: released on the item it
  // pressed, the pop-up stays open and the next click chooses (not the current item at once, which
  // would leave the next click to open the pop-up again and it to swallow the click after).
  tb::ScriptMouseMove(Mid(second));
  tb::ScriptMouseDown();
  tb::ScriptMouseUp();
  tb::ScriptMouseMove(Mid(first));
  tb::ScriptMouseDown();
  tb::ScriptMouseUp();
  // Takes only the first press, the one that opened the pop-up. The second click must stay queued,
  // as it is the one that chooses.
  while (!tb::GetNextEvent(tb::mDownMask, &e)) {
  }
  EXPECT_EQ(tb::PopUpMenuSelect(edit_, 100, 120, 2), 0x00820001);
  EXPECT_FALSE(tb::EventAvail(tb::mDownMask | tb::mUpMask, &e)) << "the choosing click stays with the pop-up";
  // Pressed on the current item and let go there after a move (within the item, or back to the very
  // place pressed), or after the button was held: the current item is chosen and the pop-up closes.
  const Point mid = Mid(second);
  // One row down and three columns right of the middle: a real move that stays within the item.
  const Point nearby{static_cast<int16_t>(mid.v + 1), static_cast<int16_t>(mid.h + 3)};
  struct Hold {
    const char* name;
    std::vector<Point> moves;
    uint32_t heldTicks;
  };
  for (const Hold& h : {Hold{"moved within the item", {nearby}, 0}, Hold{"moved away and back", {Mid(third), mid}, 0},
                        Hold{"held without a move", {}, tb::GetDblTime() + 2}}) {
    SCOPED_TRACE(h.name);
    tb::FlushEvents(tb::everyEvent, 0);
    tb::ScriptMouseMove(mid);
    tb::ScriptMouseDown();
    for (Point p : h.moves) tb::ScriptMouseMove(p);
    // Two ticks more than the double-click time, so that the release no longer counts as the end
    // of a quick click.
    if (h.heldTicks > 0) tb::ScriptWait(h.heldTicks);
    tb::ScriptMouseUp();
    while (!tb::GetNextEvent(tb::mDownMask, &e)) {
    }
    EXPECT_EQ(tb::PopUpMenuSelect(edit_, 100, 120, 2), 0x00820002);
    EXPECT_EQ(tb::GetOpenPopUpMenu(), nullptr);
  }
}

TEST_F(MenuBar, SecondaryButtonGivesApplicationEventsOneAndTwo) {
  tb::ScriptMouseMove(Point{50, 60});
  tb::ScriptRightDown();
  tb::ScriptRightUp();
  tb::EventRecord e;
  while (!tb::GetNextEvent(tb::everyEvent, &e)) {
  }
  // The press arrives as app1Evt and the release as app2Evt, in that order. The point was given as
  // v 50, h 60.
  EXPECT_EQ(e.what, tb::app1Evt);
  EXPECT_EQ(e.where.h, 60);
  ASSERT_TRUE(tb::GetNextEvent(tb::everyEvent, &e));
  EXPECT_EQ(e.what, tb::app2Evt);
}

TEST_F(MenuBar, CompilerRefusesBadMenuText) {
  // Each text breaks one rule, and the error must contain the given words. Submenu 4099 is refused
  // here although SetItemMark accepts it, because a 'MENU' resource stores the mark in a single
  // byte.
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"MENU 1\n    item \"a\"\n", "title"},
      {"MENU 1\n    title \"T\"\n    item \"a\" key AB\n", "one character"},
      {"MENU 1\n    title \"T\"\n    item \"a\" submenu 4099\n", "out of range"},
      {"MBAR 1\n    menus 1\n", "MBAR"},
      {"ALRT 1\n    rect 0 0 10 10\n    stage 1 default 1 drawn beeps 0\n", "stage 2"},
      {"DITL 1\n    control rect 0 0 10 10 \"x\"\n", "id N"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_NE(Compile(c.text, &err), 0) << c.text;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_NE(err.find("in.txt:"), std::string::npos) << "the error names file and line: " << err;
  }
}

}  // namespace

}  // namespace menu_bar_test
