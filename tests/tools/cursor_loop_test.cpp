// Cursor tracking driven by the event loop: the mouse moving over a plan window moves the tracked
// point (held by a coordinate lock when one is in force), a burst of events is tracked from its second
// event on, and the cursor leaves the plan alone outside the drawing area and over the grow box.
#include <gtest/gtest.h>

#include <algorithm>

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
#include "tools/marquee_services.h"
#include "platform/toolbox/regions.h"
#include "tools/snap_inputs.h"
#include "windows/coord_box_window.h"
#include "windows/loop_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace cursor_loop_test {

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
  // The window listed as a window of another kind, and current as that.
  void AsKind(int16_t kind) {
    ListPortAsWindow(reinterpret_cast<tb::GrafPtr>(win_), kind);
    SetCurWin(win_);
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

// The cursor chosen over the front dialog, editor and text windows, by window kind; the windows'
// own routines get the point in the window's coordinates.
TEST_F(CursorLoopTest, DialogAndTextWindowsChooseTheirCursorByKind) {
  static tb::Point seenLocal;
  WindowCursors().partEditor = [](tb::WindowPtr, tb::Point local) -> int16_t {
    seenLocal = local;
    return 7;
  };
  WindowCursors().editFieldAt = [](tb::WindowPtr, tb::Point local) { return local.h < 100; };
  WindowCursors().textWindow = [](tb::WindowPtr, tb::Point) -> int16_t { return 3; };
  const tb::Point onField{150, 100};   // local h 60: over an edit field
  const tb::Point offField{150, 300};  // local h 260
  struct Case {
    int16_t frontKind;
    tb::Point where;
    bool textWin;  // asked through the text window cursor
    int16_t cursor;
  };
  const Case cases[] = {
      {50, onField, false, 7},   // the part editor's own routine
      {52, onField, false, 3},   // an edit field of an element data window
      {56, onField, false, 3},
      {54, offField, false, 1},  // outside the fields
      {57, onField, false, 1},   // other dialog windows: the arrow
      {40, offField, true, 3},   // a text window's own cursor
      {51, onField, true, 3},
      {30, onField, true, 1},    // a picture window in front: the arrow
  };
  for (const Case& c : cases) {
    AsKind(c.frontKind);
    CursorTrack().cursorKind = -5;
    if (c.textWin) {
      TextWindowCursor(c.where, true);
      EXPECT_EQ(CursorTrack().pendingEvent, 1) << c.frontKind;
    } else {
      DialogWindowCursor(c.where);
    }
    EXPECT_EQ(CursorTrack().cursorKind, c.cursor) << c.frontKind;
  }
  EXPECT_EQ(seenLocal.h, Local(onField).h) << "the editor's routine got the local point";
  EXPECT_EQ(seenLocal.v, Local(onField).v);
  // Without the windows' routines the arrow shows; in the background a text window keeps its cursor.
  WindowCursors() = WindowCursorProcs{};
  AsKind(50);
  DialogWindowCursor(onField);
  EXPECT_EQ(CursorTrack().cursorKind, 1);
  AsKind(40);
  CursorTrack().background = true;
  CursorTrack().cursorKind = -5;
  TextWindowCursor(onField, false);
  EXPECT_EQ(CursorTrack().cursorKind, -5);
  EXPECT_EQ(CursorTrack().pendingEvent, 0);
}

// Nothing under the point: the move cursor inside the marquee or a draggable polygon, the text cursor
// over a text box or the texts, else the tool's own cursor.
TEST_F(CursorLoopTest, TheCursorOverNothingTellsWhatAClickWouldDo) {
  const Coord inside{PixToX(60), PixToY(60)}, outside{PixToX(200), PixToY(60)};
  const Box box{std::min(PixToX(40), PixToX(80)), std::min(PixToY(40), PixToY(80)), std::max(PixToX(40), PixToX(80)),
                std::max(PixToY(40), PixToY(80))};
  tb::RgnHandle texts = tb::NewRgn();
  const tb::Rect textRect{190, 150, 230, 250};  // top, left, bottom, right around the pixel (200, 200)
  tb::RectRgn(texts, &textRect);
  const Coord onText{PixToX(200), PixToY(200)};
  struct Case {
    const char* what;
    int16_t tool;
    bool marquee;
    int16_t frontKind;
    int16_t inputKind;   // PointInputKind
    int16_t firstKind;   // the first-point input kind
    bool inputRuns;
    bool textField;      // a text box of the running text input at the point
    Coord at;
    int16_t cursor;      // -5: unchanged
  };
  const Case cases[] = {
      {"in the marquee", kMarqueeTool, true, 20, 0, 0, false, false, inside, 23},
      {"beside the marquee", kMarqueeTool, true, 20, 0, 0, false, false, outside, 10},
      {"marquee of another tool", kArrowTool, true, 20, 0, 0, false, false, inside, 10},
      {"marquee hidden", kMarqueeTool, false, 20, 0, 0, false, false, inside, 10},
      {"section window", kMarqueeTool, true, 23, 0, 0, false, false, inside, 10},
      {"rectangle from a point", kMarqueeTool, true, 20, 3, 0, true, false, inside, -5},
      {"over the texts", kTextTool, false, 20, 0, 0, false, false, onText, 3},
      {"texts while an input runs", kTextTool, false, 20, 0, 0, true, false, onText, 10},
      {"texts while typing", kTextTool, false, 20, 0, 3, true, false, onText, 3},
      {"texts with another tool", kArrowTool, false, 20, 0, 0, false, false, onText, 10},
      {"in the text box", kArrowTool, false, 20, 0, 3, true, true, inside, 3},
      {"beside the text box", kArrowTool, false, 20, 0, 3, true, true, outside, 10},
  };
  for (const Case& c : cases) {
    ResetLoopTools();
    SetToolCode(c.tool);
    if (c.marquee) SetMarqueeBox(box);
    AsKind(c.frontKind);
    PointInputKind() = c.inputKind;
    CursorTrack().firstPointKind = c.firstKind;
    CursorTrack().pointInputRunning = c.inputRuns;
    CursorTrack().textRgn = texts;
    LoopTools().textFieldExists = c.textField;
    LoopTools().textField = tb::Rect{40, 40, 80, 80};
    CursorTrack().cursorKind = -5;
    CursorCoord() = c.at;
    EXPECT_EQ(TrackedCursorKind(SnapRef{}, 0), c.cursor) << c.what;
  }
  PointInputKind() = 0;
  CursorTrack().textRgn = nullptr;
  tb::DisposeRgn(texts);
}

// A typed point moves the input point and the mouse when it lies in the drawing rectangle.
TEST_F(CursorLoopTest, ATypedPointMovesTheInputPointAndTheMouse) {
  tb::GrafPtr savedCur = CurWin();
  SetCurWin(reinterpret_cast<tb::GrafPtr>(win_));
  const tb::Rect& r = gDrawRect();
  const tb::Point pix{static_cast<int16_t>(r.top + 30), static_cast<int16_t>(r.left + 40)};
  const Coord in{PixToX(pix.h), PixToY(pix.v)};
  SetInputPointTo(in, false);
  EXPECT_DOUBLE_EQ(InputCurPt().x, in.x);
  EXPECT_DOUBLE_EQ(InputCurPt().y, in.y);
  tb::Point global = pix;
  tb::SetPort(reinterpret_cast<tb::GrafPtr>(win_));
  tb::LocalToGlobal(&global);
  EXPECT_EQ(tb::GetMousePlace().h, global.h) << "the mouse went to the point";
  EXPECT_EQ(tb::GetMousePlace().v, global.v);
  EXPECT_EQ(LastMousePt().h, global.h) << "and the tracking knows it moved it";
  EXPECT_EQ(TrackMouseMove(global), CursorTrack().pendingEvent) << "no move seen at the next event";
  // A point outside the drawing rectangle moves only the input point.
  const Coord out{PixToX(static_cast<int16_t>(r.right + 50)), in.y};
  SetInputPointTo(out, false);
  EXPECT_DOUBLE_EQ(InputCurPt().x, out.x);
  EXPECT_EQ(tb::GetMousePlace().h, global.h);
  SetCurWin(savedCur);
}

}  // namespace

}  // namespace cursor_loop_test
