// The application interface's menu help: while an item is highlighted its help text (slot 12) is the
// status line's text; it goes when the menu closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emulation/app_interface.h"
#include "platform/toolbox/events.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

// Both globals exist because the help callback in SetUp and the scripted call in the test are
// lambdas without captures, passed as plain function pointers. They outlive a test, so SetUp
// clears them.
std::vector<std::string> gAsked;
std::string gSeenWhileOpen;

class MenuHelp : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gAsked.clear();
    gSeenWhileOpen.clear();
    Load(FixtureText("menus.txt"));
    file_ = tb::GetMenu(129);
    ASSERT_NE(file_, nullptr);
    tb::InsertMenu(file_, 0);
    tb::DrawMenuBar();
    emu::SetApplicationInterface(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr,
                                 [](int16_t type, int16_t id, int16_t index, char* text) {
                                   // Records each request as "type id index", so item 3 of menu
                                   // 129 leaves "1 129 3", and answers with a text naming the
                                   // item, which lets the test tell whose help is showing.
                                   char asked[64];
                                   std::snprintf(asked, sizeof asked, "%d %d %d", type, id, index);
                                   gAsked.push_back(asked);
                                   std::snprintf(text, emu::kMenuHelpTextSize, "Help of item %d", index);
                                 },
                                 nullptr);
  }
  void TearDown() override {
    emu::ClearApplicationInterface();
    UiTest::TearDown();
  }
  tb::MenuHandle file_ = nullptr;
};

TEST_F(MenuHelp, TheHighlightedItemsHelpIsTheStatusText) {
  tb::Rect title{}, item3{}, item6{};
  ASSERT_TRUE(tb::GetMenuTitleRect(129, &title));
  ASSERT_TRUE(tb::GetPopUpItemRect(file_, 3, static_cast<int16_t>(title.left + 3), 0, 3, &item3));
  ASSERT_TRUE(tb::GetPopUpItemRect(file_, 3, static_cast<int16_t>(title.left + 3), 0, 6, &item6));
  // The whole gesture is queued before any event is read. The call stands between the last move
  // and the release, so it copies the help text while item 6 is still highlighted; after the
  // release the text would already be empty.
  tb::ScriptMouseMove(Mid(title));
  tb::ScriptMouseDown();
  tb::ScriptMouseMove(Mid(item3));
  tb::ScriptMouseMove(Mid(item6));
  tb::ScriptCall([](void*) { gSeenWhileOpen = emu::GetMenuHelpText(); }, nullptr);
  tb::ScriptMouseUp();
  tb::EventRecord e;
  while (!tb::GetNextEvent(tb::mDownMask, &e)) {
  }
  // The result packs the menu id in the high word and the item in the low word: 0x0081 is 129, and
  // 0x0006 is item 6.
  EXPECT_EQ(tb::MenuSelect(e.where), 0x00810006);
  EXPECT_EQ(gSeenWhileOpen, "Help of item 6");
  // The first and last requests are fixed, but further ones in between are tolerated.
  ASSERT_GE(gAsked.size(), 2u);
  EXPECT_EQ(gAsked[0], "1 129 3");
  EXPECT_EQ(gAsked.back(), "1 129 6");
  EXPECT_STREQ(emu::GetMenuHelpText(), "") << "the menu is closed";
}

}  // namespace
