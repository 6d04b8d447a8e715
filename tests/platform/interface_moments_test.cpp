// The application interface at the layer's moments: a highlighted menu item's help text (slot 12) is
// the status line's text until the menu closes; a dialog's user item without a procedure is drawn by
// the program (slot 4) in the item's window; a window's change of size is told to the program (slot 8)
// with the window at its new size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emulation/app_interface.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"
#include "ui_fixture.h"

namespace interface_moments_test {

namespace {

using namespace uitest;

// What the callbacks record. They are lambdas without captures, so they can reach the tests only
// through globals, which SetUp resets.
std::vector<std::string> gAsked;
std::string gSeenWhileOpen;
int32_t gUserItem = 0;
w32::HWND gUserItemWindow = nullptr;

// Installs two callbacks, one for drawing user items and one for menu help, and leaves the other
// slots null. TearDown removes them before the base class finishes, so they do not stay installed
// for later tests.
class InterfaceMoments : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gAsked.clear();
    gSeenWhileOpen.clear();
    gUserItem = 0;
    gUserItemWindow = nullptr;
    emu::SetApplicationInterface(nullptr, nullptr, nullptr,
                                 [](int16_t picture, w32::HWND item, uint8_t draw) -> int32_t {
                                   // Packs both arguments into one number: picture 511 with draw 1
                                   // gives 5111.
                                   gUserItem = picture * 10 + draw;
                                   gUserItemWindow = item;
                                   return 1;
                                 },
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 [](int16_t type, int16_t id, int16_t index, char* text) {
                                   char asked[64];
                                   std::snprintf(asked, sizeof asked, "%d %d %d", type, id, index);
                                   gAsked.push_back(asked);
                                   // Writes into the caller's buffer, bounded by its fixed size.
                                   // The item number in the text lets a test tell which item's
                                   // help is current.
                                   std::snprintf(text, emu::kMenuHelpTextSize, "Help of item %d", index);
                                 },
                                 nullptr);
  }
  void TearDown() override {
    emu::ClearApplicationInterface();
    UiTest::TearDown();
  }
};

TEST_F(InterfaceMoments, TheHighlightedItemsHelpIsTheStatusText) {
  Load(FixtureText("menus.txt"));
  tb::MenuHandle file = tb::GetMenu(129);
  ASSERT_NE(file, nullptr);
  tb::InsertMenu(file, 0);
  tb::DrawMenuBar();
  tb::Rect title{}, item3{}, item6{};
  ASSERT_TRUE(tb::GetMenuTitleRect(129, &title));
  ASSERT_TRUE(tb::GetPopUpItemRect(file, 3, static_cast<int16_t>(title.left + 3), 0, 3, &item3));
  ASSERT_TRUE(tb::GetPopUpItemRect(file, 3, static_cast<int16_t>(title.left + 3), 0, 6, &item6));
  // The gesture is scripted in advance because MenuSelect does not return until the button is
  // released. The order matters: the call that saves the help text sits after the move to item 6
  // and before the release, while the menu is still open.
  tb::ScriptMouseMove(Mid(title));
  tb::ScriptMouseDown();
  tb::ScriptMouseMove(Mid(item3));
  tb::ScriptMouseMove(Mid(item6));
  tb::ScriptCall([](void*) { gSeenWhileOpen = emu::GetMenuHelpText(); }, nullptr);
  tb::ScriptMouseUp();
  tb::EventRecord e;
  // Polls until the scripted press arrives; its position is what MenuSelect starts from.
  while (!tb::GetNextEvent(tb::mDownMask, &e)) {
  }
  // The high word is the menu id and the low word the item: 0x0081 is 129, and 0x0006 is item 6.
  EXPECT_EQ(tb::MenuSelect(e.where), 0x00810006);
  EXPECT_EQ(gSeenWhileOpen, "Help of item 6");
  // Only a lower bound, because other items may be asked about on the way; the first and last
  // requests are the ones pinned down.
  ASSERT_GE(gAsked.size(), 2u);
  EXPECT_EQ(gAsked[0], "1 129 3");
  EXPECT_EQ(gAsked.back(), "1 129 6");
  EXPECT_STREQ(emu::GetMenuHelpText(), "") << "the menu is closed";
}

TEST_F(InterfaceMoments, UserItemsWithoutProcedureAreTheProgramsToDraw) {
  Load(FixtureText("dialogs.txt"));
  tb::DialogPtr d = tb::GetNewDialog(300, nullptr, tb::kFrontmost);
  ASSERT_NE(d, nullptr);
  // The dialog is drawn explicitly so that the callback has run before its globals are checked.
  tb::DrawDialog(d);
  EXPECT_EQ(gUserItem, 5111) << "picture id 511, drawn";
  EXPECT_EQ(gUserItemWindow, w32::GetDlgItem(w32::GetWindowHWND(d), 7)) << "the item's own window";
  tb::DisposeDialog(d);
}

std::vector<std::string> gResized;

TEST_F(InterfaceMoments, AWindowsChangeOfSizeIsToldWithItsNewSize) {
  // Replaces the callbacks from SetUp with one that records a window's size. It reads portRect
  // during the call, so the rectangle must already hold the new size by then.
  emu::SetApplicationInterface(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               [](tb::WindowPtr w) {
                                 const tb::Rect& r = w->portRect;
                                 gResized.push_back(std::to_string(r.right - r.left) + "x" +
                                                    std::to_string(r.bottom - r.top));
                               },
                               nullptr, nullptr, nullptr, nullptr, nullptr);
  // SetUp does not reset this list, so the test empties it itself.
  gResized.clear();
  tb::Rect r{60, 40, 160, 240};
  const auto title = P("W");
  tb::WindowPtr w = tb::NewWindow(nullptr, &r, title.data(), tb::kTrue, tb::documentProc, tb::kFrontmost, tb::kTrue, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(gResized.empty()) << "making a window is no change of size";
  tb::SizeWindow(w, 300, 150, tb::kTrue);
  tb::SizeWindow(w, 300, 150, tb::kTrue);  // the same size again: nothing to tell
  tb::MoveWindow(w, 80, 90, tb::kFalse);
  // Zooming out changes the size, so it must be reported just as SizeWindow is.
  tb::ZoomWindow(w, tb::inZoomOut, tb::kFalse);
  // Five window calls leave two reports, the first SizeWindow and the zoom; creation, the repeated
  // size and the move add none.
  ASSERT_EQ(gResized.size(), 2u);
  EXPECT_EQ(gResized[0], "300x150");
  EXPECT_NE(gResized[1], "300x150") << "the zoomed size";
  tb::DisposeWindow(w);
}

}  // namespace

}  // namespace interface_moments_test
