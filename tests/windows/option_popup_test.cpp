// The option pop-up of plan windows: a click released at once takes the remembered option without a
// pop-up; a held press offers the set's options and the one released on is remembered.
#include "windows/option_popup.h"

#include <gtest/gtest.h>

#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "windows_fixture.h"

namespace option_popup_test {

namespace {

class OptionPopup : public WindowsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(1024, 768));
    WindowsFixture::SetUp();
    ResetOptionPopup();
    tb::ShowWindow(plan_);
    tb::SelectWindow(plan_);
    tb::SetPort(plan_);
  }
  void TearDown() override {
    ResetOptionPopup();
    WindowsFixture::TearDown();
  }
  // The press at a place of the plan window, taken as the event loop takes it.
  tb::Point Press() {
    tb::Point g{200, 300};
    tb::ScriptMouseMove(g);
    tb::ScriptMouseDown();
    (void)tb::Button();
    EXPECT_TRUE(tb::Button());
    tb::FlushEvents(tb::everyEvent, 0);
    return g;
  }
};

TEST_F(OptionPopup, AClickReleasedAtOnceTakesTheRememberedOption) {
  RememberedOption(true) = 2;
  Press();
  tb::ScriptMouseUp();
  EXPECT_EQ(TrackOptionPopup(plan_, true), 2);
  EXPECT_FALSE(tb::Button());
  Press();
  tb::ScriptMouseUp();
  EXPECT_EQ(TrackOptionPopup(plan_, false), 5) << "the vertex set's first option";
}

TEST_F(OptionPopup, AHeldPressOffersTheOptionsAndRemembersTheOneChosen) {
  const tb::Point g = Press();
  for (int i = 0; i < 6; ++i) tb::ScriptWait(1);
  // The pop-up opens with the remembered option (5) at the press: the third option lies two rows below.
  tb::ScriptMouseMove(tb::Point{static_cast<int16_t>(g.v - 10 + 2 * tb::kMenuItemHeight + tb::kMenuItemHeight / 2),
                                static_cast<int16_t>(g.h + 20)});
  tb::ScriptWait(2);
  tb::ScriptMouseUp();
  EXPECT_EQ(TrackOptionPopup(plan_, false), 7);
  EXPECT_EQ(RememberedOption(false), 7);
  EXPECT_EQ(RememberedOption(true), 1) << "the edge set keeps its own";
}

TEST_F(OptionPopup, APressDraggedAwayIsNoChoice) {
  RememberedOption(false) = 6;
  const tb::Point g = Press();
  tb::ScriptWait(1);
  tb::ScriptMouseMove(tb::Point{static_cast<int16_t>(g.v + 20), static_cast<int16_t>(g.h + 20)});
  tb::ScriptWait(1);
  tb::ScriptMouseUp();
  EXPECT_EQ(TrackOptionPopup(plan_, false), 6);
  tb::FlushEvents(tb::everyEvent, 0);
}

}  // namespace

}  // namespace option_popup_test
