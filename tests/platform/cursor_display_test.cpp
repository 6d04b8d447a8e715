// The cursor reaches the screen's backend: every change of shape and visibility, and the shown
// cursor when a backend starts.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/backend/headless.h"
#include "platform/toolbox/cursors.h"
#include "platform/toolbox/events.h"

namespace cursor_display_test {

namespace {

using namespace tb;

bool Same(const Cursor& a, const Cursor& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CursorDisplay, TheHeadlessScreenShowsWhatTheCursorCallsSet) {
  ResetCursorState();
  SetCursor(*GetCursor(crossCursor));
  ASSERT_TRUE(StartHeadless(64, 64));
  Cursor shown{};
  bool visible = false;
  GetHeadlessCursor(&shown, &visible);
  EXPECT_TRUE(Same(shown, **GetCursor(crossCursor))) << "a starting backend learns the cursor shown";
  EXPECT_TRUE(visible);

  SetCursor(&GetQDArrow());
  GetHeadlessCursor(&shown, &visible);
  EXPECT_TRUE(Same(shown, GetQDArrow()));
  EXPECT_EQ(shown.hotSpot.v, 1);
  HideCursor();
  GetHeadlessCursor(nullptr, &visible);
  EXPECT_FALSE(visible);
  HideCursor();
  ShowCursor();
  GetHeadlessCursor(nullptr, &visible);
  EXPECT_FALSE(visible) << "two hides need two shows";
  ShowCursor();
  GetHeadlessCursor(nullptr, &visible);
  EXPECT_TRUE(visible);
  // An obscured cursor comes back when the mouse moves.
  ObscureCursor();
  GetHeadlessCursor(nullptr, &visible);
  EXPECT_FALSE(visible);
  ScriptMouseMove(Point{5, 5});
  Point p;
  GetMouse(&p);
  GetHeadlessCursor(nullptr, &visible);
  EXPECT_TRUE(visible);
  // The frames of the busy cursor.
  InitCursorCtl(nullptr);
  RotateCursor(32);
  GetHeadlessCursor(&shown, nullptr);
  Cursor frame{};
  GetShownCursor(&frame);
  EXPECT_TRUE(Same(shown, frame));
  EXPECT_FALSE(Same(shown, GetQDArrow()));
  StopHeadless();
  ResetCursorState();
}

}  // namespace

}  // namespace cursor_display_test
