// Cursor tracking driven by the event loop: the mouse moving over a plan window moves the tracked
// point (held by a coordinate lock when one is in force), a burst of events is tracked from its second
// event on, and the cursor leaves the plan alone outside the drawing area and over the grow box.
#include <gtest/gtest.h>

#include "base/cursors.h"
#include "base/screen_mapping.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/ui_fixture.h"
#include "shell/input_translate.h"
#include "shell/main_loop.h"
#include "support/window_rig.h"
#include "tools/coord_lock.h"
#include "tools/cursor_track.h"
#include "tools/input_feedback.h"
#include "tools/loop_tools.h"
#include "tools/snap_inputs.h"
#include "windows/coord_box_window.h"
#include "windows/loop_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

class CursorLoopTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetMainLoop();
    ResetLoopWin();
    ResetLoopTools();
    ResetScreenView();
    ResetCoordLock();
    ResetSnapInputs();
    ResetCursorTrack();
    ResetLastMousePt();
    const tb::Rect bounds{60, 40, 360, 440};
    win_ = tb::NewCWindow(nullptr, &bounds, uitest::P("Plan").data(), tb::kTrue, tb::zoomDocProc, tb::kFrontmost,
                          tb::kTrue, 0);
    ListPortAsWindow(reinterpret_cast<tb::GrafPtr>(win_), kWinKindPlan);
    SetCurWin(win_);
    tb::SetPort(reinterpret_cast<tb::GrafPtr>(win_));
    gDrawRect() = GetWinDrawRect(win_, 0);
    SetFeedbackCursors(10, 11, 12, 13, 14, 15);
    // The new window counts as drawn; its activate event is fetched first.
    tb::BeginUpdate(win_);
    tb::EndUpdate(win_);
    tb::EventRecord e{};
    for (int n = 0; n < 8 && tb::EventAvail(tb::everyEvent, &e); ++n) GetNextInput();
  }
  void TearDown() override {
    OpenCoordBox(nullptr, false);
    ResetCoordLock();
    ResetCursorTrack();
    SetCurWin(nullptr);
    UnlistPort(reinterpret_cast<tb::GrafPtr>(win_));
    tb::DisposeWindow(win_);
    LoopState() = MainLoopState{};
    UiTest::TearDown();
  }
  // The window's local point of a global one.
  tb::Point Local(tb::Point global) const {
    tb::SetPort(reinterpret_cast<tb::GrafPtr>(win_));
    tb::GlobalToLocal(&global);
    return global;
  }
  // The mouse put at a global place, and one event fetched by the loop.
  static void MoveAndFetch(tb::Point global) {
    tb::SetMousePlace(global);
    GetNextInput();
  }
  tb::WindowPtr win_ = nullptr;
};

TEST_F(CursorLoopTest, MovesOverThePlanMoveTheTrackedPoint) {
  ASSERT_EQ(FrontClass(), 1);
  const tb::Point places[] = {{200, 200}, {210, 250}, {150, 100}};
  for (const tb::Point& g : places) {
    MoveAndFetch(g);
    const tb::Point l = Local(g);
    ASSERT_TRUE(tb::PtInRect(l, &gDrawRect())) << "the place lies in the drawing area";
    EXPECT_DOUBLE_EQ(CursorCoord().x, PixToX(l.h)) << g.h << "," << g.v;
    EXPECT_DOUBLE_EQ(CursorCoord().y, PixToY(l.v)) << g.h << "," << g.v;
    EXPECT_DOUBLE_EQ(InputCurPt().x, CursorCoord().x) << "the input point follows";
    EXPECT_EQ(LastMousePt().h, g.h);
    EXPECT_EQ(CursorTrack().cursorKind, FeedbackCursors()[0]) << "nothing under the cursor: the tool's own cursor";
  }
  // An x lock holds the tracked point on its line while the mouse moves on.
  CoordLockState& lock = CoordLockVars();
  lock.coordLock = kLockX;
  lock.lockValue = PixToX(Local(tb::Point{180, 180}).h);
  MoveAndFetch(tb::Point{230, 260});
  EXPECT_DOUBLE_EQ(CursorCoord().x, lock.lockValue);
  EXPECT_DOUBLE_EQ(CursorCoord().y, PixToY(Local(tb::Point{230, 260}).v));
}

TEST_F(CursorLoopTest, BurstsAndPlacesOutsideTheDrawingAreaAreNotTracked) {
  MoveAndFetch(tb::Point{200, 200});
  const Coord first = CursorCoord();
  // Two events wait: the first of the burst is fetched without tracking, the next one tracks.
  tb::SetMousePlace(tb::Point{220, 220});
  tb::PostEvent(tb::keyDown, 'a');
  tb::PostEvent(tb::keyDown, 'b');
  GetNextInput();
  EXPECT_DOUBLE_EQ(CursorCoord().x, first.x) << "the first event of a burst";
  GetNextInput();
  EXPECT_DOUBLE_EQ(CursorCoord().x, PixToX(Local(tb::Point{220, 220}).h)) << "the second one";
  // Outside the plan window's drawing area the point stays.
  const Coord held = CursorCoord();
  MoveAndFetch(tb::Point{500, 700});
  EXPECT_DOUBLE_EQ(CursorCoord().x, held.x);
  EXPECT_DOUBLE_EQ(CursorCoord().y, held.y);
}

TEST_F(CursorLoopTest, TheGrowBoxShowsTheArrowWhileTheCoordinateBoxIsOpen) {
  // The grow box: the bottom-right 15 pixels of the window.
  const tb::Point grow{355, 435};
  tb::WindowPtr hit = nullptr;
  ASSERT_EQ(tb::FindWindow(grow, &hit), tb::inGrow);
  for (bool boxOpen : {false, true}) {
    OpenCoordBox(boxOpen ? reinterpret_cast<tb::GrafPtr>(win_) : nullptr, false);
    SetCursorKind(0);
    MoveAndFetch(tb::Point{200, 200});
    SetCursorKind(0);
    EXPECT_EQ(IdleWindowCursor(grow), boxOpen) << boxOpen;
    EXPECT_EQ(GetCursorKind(), boxOpen ? 1 : 0) << boxOpen;
    EXPECT_FALSE(IdleWindowCursor(tb::Point{200, 200})) << "the plan's content tracks " << boxOpen;
  }
}

}  // namespace
