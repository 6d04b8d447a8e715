// Dragging, growing and updating windows: the place and size a mouse drag gives, the zoom history
// that keeps the scale, the activation rules of a drag, and what an update draws or only records.
#include <gtest/gtest.h>

#include "base/standin_calls.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/events.h"
#include "shell/main_loop.h"
#include "windows/window_activate.h"
#include "windows/window_drag.h"
#include "windows/window_frames.h"
#include "windows_fixture.h"

namespace window_drag_test {

namespace {

// Reads one pixel straight from the screen's pixel map, in global coordinates with the map's first
// pixel as (0, 0). It assumes 32-bit pixels: four bytes each, the first skipped, then red, green
// and blue. The mask is needed because the high bits of rowBytes hold flags and would spoil the
// row offset. Multiplying by 0x101 widens a byte to QuickDraw's 16 bits, so 0xFF becomes 0xFFFF
// and 0 stays 0.
tb::RGBColor ScreenPixel(int h, int v) {
  const tb::PixMap& pm = **tb::GetScreenPixMap();
  const uint8_t* px = reinterpret_cast<const uint8_t*>(pm.baseAddr) + v * (pm.rowBytes & tb::kRowBytesMask) + h * 4;
  return tb::RGBColor{static_cast<uint16_t>(px[1] * 0x101), static_cast<uint16_t>(px[2] * 0x101),
                      static_cast<uint16_t>(px[3] * 0x101)};
}

// An exact comparison is enough, as a full byte widens to exactly 0xFFFF in ScreenPixel.
bool IsRed(const tb::RGBColor& c) { return c.red == 0xFFFF && c.green == 0 && c.blue == 0; }
bool IsWhite(const tb::RGBColor& c) { return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF; }

class WindowDrag : public WindowsFixture {
 protected:
  // The plan gets a fixed place and size, content corner at (100, 100) and 400 by 300 pixels,
  // because the tests compute their press points and expected rectangles from it.
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetMainLoop();
    ResetWindowUpdates();
    ClearStandInCalls();
    tb::ClearScript();
    tb::FlushEvents(tb::everyEvent, 0);
    AppInBackground() = false;
    tb::MoveWindow(plan_, 100, 100, tb::kFalse);
    tb::SizeWindow(plan_, 400, 300, tb::kFalse);
    ActivateWin(plan_, true);
  }
  // A scripted move or release that a test did not consume would otherwise be delivered to the
  // next test, so the script and the event queue are both emptied.
  void TearDown() override {
    tb::ClearScript();
    tb::FlushEvents(tb::everyEvent, 0);
    ResetMainLoop();
    DisposeDispLists();  // the lists a full redraw after a resize recorded
    WindowsFixture::TearDown();
  }
  static tb::Rect Global(tb::WindowPtr w) {
    tb::Rect g{};
    GetWinGlobalRect(w, &g);
    return g;
  }
  // Scripts a press at from, a move to to and the release, and takes the mouse-down as the event
  // loop would; answers the place of the press.
  static tb::Point Press(tb::Point from, tb::Point to) {
    // The release of an earlier drag is taken first, as the event loop takes it.
    tb::FlushEvents(tb::everyEvent, 0);
    // Only scripted here: the move and the release are still to come when Press returns, for the
    // tracking loop of the call under test.
    tb::ScriptDrag(from, to, 4);
    tb::EventRecord e{};
    // The mask takes just the mouse-down and leaves other events queued. The limit of 20 tries
    // turns a press that never arrives into a failed expectation instead of an endless loop.
    for (int i = 0; i < 20 && !tb::GetNextEvent(tb::mDownMask, &e); ++i) {
    }
    EXPECT_EQ(e.what, tb::mouseDown);
    return e.where;
  }
  // Paints the content of a window red (in its port).
  static void PaintRed(tb::WindowPtr w) {
    // The caller's port is put back at the end, so a test that wants to invalidate or draw in the
    // window afterwards must set the port itself.
    tb::GrafPtr old = nullptr;
    tb::GetPort(&old);
    tb::SetPort(w);
    const tb::RGBColor red{0xFFFF, 0, 0};
    tb::RGBForeColor(&red);
    // Without this a narrower clip left by earlier drawing would keep part of the content from
    // turning red. The wide clip stays set in the window's port.
    tb::ClipRect(&w->portRect);
    tb::PaintRect(&w->portRect);
    tb::ForeColor(tb::blackColor);
    tb::SetPort(old);
  }
};

// An entry's size is scaled by new over old rectangle size, with xMin and yMax held, since model y
// grows upward. Rectangles list top, left, bottom, right. In the third case the width goes from
// 100 to 50 and the height from 100 to 300, so a 4 by 4 entry becomes 2 by 12 and yMin is 4 - 12 =
// -8.
TEST_F(WindowDrag, StretchingKeepsTheTopLeftCornerAndTheScale) {
  struct Case {
    tb::Rect oldRect, newRect;
    Box entry, want;
  };
  const Case cases[] = {
      {{0, 0, 100, 200}, {0, 0, 100, 400}, {1, 2, 11, 7}, {1, 2, 21, 7}},     // twice as wide
      {{0, 0, 100, 200}, {0, 0, 50, 200}, {1, 2, 11, 7}, {1, 4.5, 11, 7}},    // half as high: top kept
      {{10, 10, 110, 110}, {0, 0, 300, 50}, {0, 0, 4, 4}, {0, -8, 2, 4}},     // both, from any origin
      {{0, 0, 100, 100}, {0, 0, 100, 100}, {-3, -3, 3, 3}, {-3, -3, 3, 3}},   // unchanged
      {{0, 0, 0, 100}, {0, 0, 100, 100}, {-3, -3, 3, 3}, {-3, -3, 3, 3}},     // no old size: kept as it is
  };
  for (const Case& c : cases) {
    // Two equal entries show that the whole history is stretched, not just its first box.
    Box b[2] = {c.entry, c.entry};
    StretchZoomHistory(b, 2, c.oldRect, c.newRect);
    for (const Box& got : b) {
      EXPECT_DOUBLE_EQ(got.xMin, c.want.xMin);
      EXPECT_DOUBLE_EQ(got.yMin, c.want.yMin);
      EXPECT_DOUBLE_EQ(got.xMax, c.want.xMax);
      EXPECT_DOUBLE_EQ(got.yMax, c.want.yMax);
    }
  }
}

TEST_F(WindowDrag, GrowingAPlanWindowShowsMoreOfTheModelAtTheSameScale) {
  const tb::Rect oldDraw = GetWinDrawRect(plan_, 20);
  const Box before = LiveZoomTop();
  const double perPixel = (before.xMax - before.xMin) / (oldDraw.right - oldDraw.left);
  const tb::Rect g = Global(plan_);
  // The window's bars keep their width, so widening the window by the old drawing width doubles
  // the drawing area exactly.
  const int16_t extra = static_cast<int16_t>(oldDraw.right - oldDraw.left);  // twice the drawing width
  // Points are given as v, then h. The press lies 4 pixels inside the bottom right corner, and the
  // release keeps the same v so that the height cannot change.
  const tb::Point where = Press(tb::Point{static_cast<int16_t>(g.bottom - 4), static_cast<int16_t>(g.right - 4)},
                                tb::Point{static_cast<int16_t>(g.bottom - 4), static_cast<int16_t>(g.right - 4 + extra)});
  GrowZoomWin(plan_, kGrowPart, where);
  const tb::Rect newDraw = GetWinDrawRect(plan_, 20);
  ASSERT_EQ(newDraw.right - newDraw.left, 2 * (oldDraw.right - oldDraw.left));
  EXPECT_EQ(newDraw.bottom - newDraw.top, oldDraw.bottom - oldDraw.top);
  const Box after = LiveZoomTop();
  EXPECT_DOUBLE_EQ(after.xMin, before.xMin);
  EXPECT_DOUBLE_EQ(after.yMax, before.yMax);
  EXPECT_DOUBLE_EQ(after.xMax - after.xMin, 2 * (before.xMax - before.xMin)) << "twice the model width";
  EXPECT_DOUBLE_EQ((after.xMax - after.xMin) / (newDraw.right - newDraw.left), perPixel) << "same scale";
  // The grow leaves both rectangles behind: the one before the resize and the one now in force.
  EXPECT_EQ(LastDrawRect(), oldDraw);
  EXPECT_EQ(CurDrawRect(), newDraw);
  EXPECT_EQ(CurWin(), plan_);
}

// With point input running, the grow must make the loop leave with result 0.
TEST_F(WindowDrag, AGrowDuringPointInputCancelsTheInput) {
  const tb::Rect g = Global(plan_);
  LoopState().furtherPointInput = 1;
  const tb::Point where = Press(tb::Point{static_cast<int16_t>(g.bottom - 4), static_cast<int16_t>(g.right - 4)},
                                tb::Point{static_cast<int16_t>(g.bottom + 20), static_cast<int16_t>(g.right + 30)});
  GrowZoomWin(plan_, kGrowPart, where);
  EXPECT_EQ(LoopState().leave, 1);
  EXPECT_EQ(LoopState().result, 0);
  LoopState().furtherPointInput = 0;
}

// No drag is scripted, so the button is already up when the tracking starts. The plan is activated
// first to make the change of current window visible.
TEST_F(WindowDrag, AGrowWithTheButtonAlreadyUpOnlyActivates) {
  tb::WindowPtr text = OpenWinOfKind("notes", "notes", 36, nullptr);
  ASSERT_NE(text, nullptr);
  ActivateWin(plan_, true);
  const tb::Rect before = Global(text);
  GrowZoomWin(text, kGrowPart, tb::Point{static_cast<int16_t>(before.bottom - 4), static_cast<int16_t>(before.right - 4)});
  EXPECT_EQ(CurWin(), text);
  EXPECT_EQ(Global(text), before);
}

// A drag moves the window by the mouse's offset; the command key (or a drag during a long operation)
// leaves a document where it is in the layer; a drag left above the desktop's limit is given up.
TEST_F(WindowDrag, DraggingMovesAndActivatesByTheRules) {
  tb::WindowPtr text = OpenWinOfKind("notes", "notes", 36, nullptr);
  ASSERT_NE(text, nullptr);
  tb::MoveWindow(text, 500, 300, tb::kFalse);
  struct Case {
    int16_t modifiers;
    bool noActivate;
    int16_t dv, dh;
    bool moved, planComesForward;
  };
  // In the last case the press is at v = 100 - 8 = 92 and the release at 92 - 200 = -108. The
  // place is refused, yet the plan still comes forward: activation does not depend on the move
  // succeeding.
  const Case cases[] = {
      {0, false, 30, 40, true, true},
      {tb::cmdKey, false, 20, -10, true, false},
      {0, true, 10, 10, true, false},
      {0, false, -200, 0, false, true},  // released above the limit (top 44)
  };
  for (const Case& c : cases) {
    // Each case starts with the text window in front, otherwise the plan could be in front from
    // the case before.
    ActivateWin(text, true);
    ASSERT_EQ(GetFrontDocWin(true), text);
    const tb::Rect g = Global(plan_);
    // Eight pixels above the content is inside the title bar.
    const tb::Point from{static_cast<int16_t>(g.top - 8), static_cast<int16_t>(g.left + 60)};
    const tb::Point where = Press(from, tb::Point{static_cast<int16_t>(from.v + c.dv), static_cast<int16_t>(from.h + c.dh)});
    DragWin(plan_, c.modifiers, where, c.noActivate);
    const tb::Rect now = Global(plan_);
    if (c.moved) {
      EXPECT_EQ(now.top, g.top + c.dv) << c.modifiers << " " << c.noActivate;
      EXPECT_EQ(now.left, g.left + c.dh);
    } else {
      EXPECT_EQ(now, g) << "the drag was given up";
    }
    EXPECT_EQ(CurWin() == plan_, c.planComesForward);
    EXPECT_EQ(GetFrontDocWin(true) == plan_, c.planComesForward);
    tb::MoveWindow(plan_, 100, 100, tb::kFalse);
  }
}

TEST_F(WindowDrag, ADeferredUpdateOnlyRecordsTheRegionUntilDrawnLater) {
  InstallQDDrawProcs();  // the plan content is drawn through QuickDraw
  tb::ShowWindow(plan_);
  PaintRed(plan_);
  const tb::Rect draw = GetWinDrawRect(plan_, 20);
  const tb::Rect g = Global(plan_);
  // The middle of the drawing area, shifted from window to screen coordinates, stays clear of the
  // frame and the bars.
  const int h = g.left + (draw.left + draw.right) / 2;
  const int v = g.top + (draw.top + draw.bottom) / 2;
  ASSERT_TRUE(IsRed(ScreenPixel(h, v)));
  // InvalRect works on the current port, and PaintRed has put the earlier one back.
  tb::SetPort(plan_);
  tb::InvalRect(&plan_->portRect);
  // Deferring must still empty the window's update region, or the same update event would be
  // reported again and again. The work is remembered in the pending mark and the
  // planUpdateDeferred flag, which DrawPendingWin clears once it has drawn.
  UpdateWin(plan_, true);
  EXPECT_TRUE(IsWinUpdatePending(plan_));
  EXPECT_EQ(DrawFlags().planUpdateDeferred, 1);
  EXPECT_TRUE(IsRed(ScreenPixel(h, v))) << "the content is not drawn yet";
  EXPECT_TRUE(tb::EmptyRgn(reinterpret_cast<tb::WindowPeek>(plan_)->updateRgn)) << "the update was taken";
  DrawPendingWin(plan_, false);
  EXPECT_FALSE(IsWinUpdatePending(plan_));
  EXPECT_EQ(DrawFlags().planUpdateDeferred, 0);
  EXPECT_FALSE(IsRed(ScreenPixel(h, v))) << "drawn now";
  EXPECT_EQ(DrawFlags().planDrawing, 0);
  // Without defer the update draws at once.
  PaintRed(plan_);
  // The content was painted red again, so the earlier drawing cannot satisfy the check below.
  tb::SetPort(plan_);
  tb::InvalRect(&plan_->portRect);
  UpdateWin(plan_, false);
  EXPECT_FALSE(IsRed(ScreenPixel(h, v)));
  EXPECT_FALSE(IsWinUpdatePending(plan_));
}

// BeginUpdate would empty the update region, so a region that is still filled proves UpdateWin
// kept its hands off. One window is made directly by the toolbox, the other by CreateWin with kind
// 3.
TEST_F(WindowDrag, UpdatesOfWindowsThatDrawThemselvesAreLeftAlone) {
  const tb::Rect r{300, 300, 400, 450};
  const unsigned char title[] = {1, 'f'};
  tb::WindowPtr foreign = tb::NewCWindow(nullptr, &r, title, tb::kTrue, tb::documentProc, tb::kFrontmost, tb::kTrue, 0);
  const tb::Rect r3{320, 500, 420, 650};
  tb::WindowPtr kind3 = CreateWin(&r3, nullptr, "k3", tb::documentProc, nullptr, 3, 0, nullptr, 0, nullptr);
  ASSERT_NE(kind3, nullptr);
  tb::ShowWindow(kind3);
  for (tb::WindowPtr w : {foreign, kind3}) {
    tb::SetPort(w);
    tb::InvalRect(&w->portRect);
    UpdateWin(w, false);
    EXPECT_FALSE(tb::EmptyRgn(reinterpret_cast<tb::WindowPeek>(w)->updateRgn)) << "no BeginUpdate for kind "
                                                                              << GetWinKind(w);
  }
  // Each window is let go by the counterpart of the call that made it.
  DisposeWin(kind3);
  tb::DisposeWindow(foreign);
}

TEST_F(WindowDrag, OnlyDocumentClassesShowAGrowBox) {
  const tb::Rect rt{200, 300, 400, 500};
  tb::WindowPtr text = CreateWin(&rt, "t", "t", tb::documentProc, nullptr, 36, 0, nullptr, 0, nullptr);
  const tb::Rect rq{200, 600, 400, 800};
  tb::WindowPtr qv = CreateWin(&rq, nullptr, "qv", tb::documentProc, nullptr, 14, 0, nullptr, 0, nullptr);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(qv, nullptr);
  struct Case {
    tb::WindowPtr window;
    bool drawn;
  };
  for (const Case& c : {Case{text, true}, Case{qv, false}}) {
    tb::ShowWindow(c.window);
    tb::SelectWindow(c.window);
    tb::SetPort(c.window);
    tb::ClipRect(&c.window->portRect);
    // Erasing gives a white start, so any other colour at the probed pixel comes from
    // DrawWinGrowIcon.
    tb::EraseRect(&c.window->portRect);
    const tb::Rect g = Global(c.window);
    // The vertical line 15 pixels inside the right edge, beside the grow box.
    const int h = g.right - 15;
    // Thirty pixels up is above the 15-pixel corner box, where only the line that sets off the
    // vertical scroll bar can be hit.
    const int v = g.bottom - 30;
    ASSERT_TRUE(IsWhite(ScreenPixel(h, v)));
    DrawWinGrowIcon(c.window, true);
    EXPECT_EQ(!IsWhite(ScreenPixel(h, v)), c.drawn) << "kind " << GetWinKind(c.window);
  }
}

}  // namespace

}  // namespace window_drag_test
