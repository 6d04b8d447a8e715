// Cursor tracking: the move detection of the mouse and the digitizer, the clamping into the drawing
// rectangle, the coordinate locks holding the tracked point, the early return when the point did not
// change, the cursor chosen by what the point snapped to, and the lock mark following the cursor.
#include <gtest/gtest.h>

#include <cmath>

#include "base/screen_mapping.h"
#include "platform/quickdraw_test_fixture.h"
#include "plandraw/draw_procs.h"
#include "plandraw/lock_mark.h"
#include "plandraw/plan_redraw.h"
#include "tools/coord_lock.h"
#include "tools/cursor_track.h"
#include "tools/input_feedback.h"
#include "tools/loop_tools.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "support/cur_win_rig.h"

namespace cursor_track_test {

namespace {

using qdtest::PixelList;

// A pixel by its horizontal and vertical coordinate.
tb::Point P(int16_t h, int16_t v) { return tb::Point{v, h}; }

class CursorTrackTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    Clear();
    ResetScreenMapping();
    ResetCoordLock();
    ResetSnapInputs();
    ResetCursorTrack();
    ResetLoopTools();
    ResetLastMousePt();
    ResetLockMark();
    cur_.Adopt(20, reinterpret_cast<tb::GrafPtr>(world_));  // the world is the current floor plan window
    gDrawRect() = tb::Rect{10, 10, 90, 110};  // top, left, bottom, right
    SetFeedbackCursors(10, 11, 12, 13, 14, 15);
  }
  void TearDown() override {
    CrosshairOn() = false;
    ResetCoordLock();
    ResetSnapInputs();
    ResetCursorTrack();
    ResetLoopTools();
    ResetLockMark();
    cur_.Drop();
    QuickDrawTest::TearDown();
  }
  CurWinRig cur_;
  static Coord Model(int16_t h, int16_t v) { return Coord{PixToX(h), PixToY(v)}; }
};

TEST_F(CursorTrackTest, MovesOfTheMouseAndTheDigitizerAreSeen) {
  struct Step {
    tb::Point where;
    Coord digitizer;
    uint8_t pending;
    uint8_t moved, mouseMoved;
    bool crosshair;
  };
  const Step steps[] = {
      {P(20, 30), {0, 0}, 0, 1, 1, false},  // the mouse moved
      {P(20, 30), {0, 0}, 0, 0, 0, false},  // still
      {P(20, 30), {0, 0}, 1, 1, 0, false},  // still, but an event was waiting
      {P(20, 30), {5, 6}, 0, 1, 0, true},   // the digitizer moved: it drives the cursor
      {P(20, 30), {5, 6}, 0, 0, 0, true},
      {P(21, 30), {5, 6}, 0, 1, 1, false},  // any mouse move ends the crosshair
  };
  int n = 0;
  for (const Step& s : steps) {
    CursorTrack().digitizerCoord = s.digitizer;
    CursorTrack().pendingEvent = s.pending;
    EXPECT_EQ(TrackMouseMove(s.where), s.moved) << "step " << n;
    EXPECT_EQ(CursorTrack().mouseMoved, s.mouseMoved) << "step " << n;
    EXPECT_EQ(CrosshairOn(), s.crosshair) << "step " << n;
    EXPECT_EQ(LastMousePt().h, s.where.h);
    ++n;
  }
}

TEST_F(CursorTrackTest, PointsLeavingTheDrawingRectangleAreHeldOnePixelInside) {
  struct Case {
    tb::Point in;
    int16_t lock;
    tb::Point out;
  };
  const Case cases[] = {
      {P(5, 50), kLockNone, P(11, 50)},     // left of it
      {P(200, 95), kLockNone, P(109, 89)},  // beyond the right and bottom
      {P(40, 50), kLockNone, P(40, 50)},    // inside: untouched
      {P(5, 50), kLockX, P(5, 50)},         // a locked coordinate is never clamped
  };
  for (const Case& c : cases) {
    CoordLockVars().coordLock = c.lock;
    tb::Point p = c.in;
    Coord m = Model(c.in.h, c.in.v);
    ClampAndGridSnap(&p, &m);
    EXPECT_EQ(p.h, c.out.h) << c.in.h << "," << c.in.v;
    EXPECT_EQ(p.v, c.out.v) << c.in.h << "," << c.in.v;
    const Coord want = Model(c.out.h, c.out.v);
    EXPECT_DOUBLE_EQ(m.x, want.x);
    EXPECT_DOUBLE_EQ(m.y, want.y);
  }
}

TEST_F(CursorTrackTest, LocksHoldTheTrackedPoint) {
  CoordLockState& s = CoordLockVars();
  s.inputRelRef = Coord{50.0, -50.0};
  const double c = std::cos(0.5), sn = std::sin(0.5);
  struct Case {
    int16_t lock;
    double value;
    Coord cursor;
  };
  const Case cases[] = {
      {kLockX, 33.0, {60.0, -40.0}},
      {kLockY, -44.0, {60.0, -40.0}},
      {kLockDist, 10.0, {80.0, -46.0}},   // outside the circle
      {kLockDist, 10.0, {47.0, -51.0}},   // inside, on the other side of the centre
      {kLockAngle, 0.0, {70.0, -30.0}},
      {kLockSnapDir, 0.0, {40.0, -60.0}},
  };
  for (const Case& k : cases) {
    s.coordLock = k.lock;
    s.lockValue = k.value;
    s.lockCos = c;
    s.lockSin = sn;
    Coord m = k.cursor;
    tb::Point p = CoordToPt(m);
    SnapInputs().modelPtValid = false;
    ApplyCoordLock(&p, &m);
    const double dx = m.x - 50.0, dy = m.y + 50.0;
    const double cx = k.cursor.x - 50.0, cy = k.cursor.y + 50.0;
    switch (k.lock) {
      case kLockX:
        EXPECT_EQ(m.x, 33.0);
        EXPECT_EQ(m.y, k.cursor.y);
        break;
      case kLockY:
        EXPECT_EQ(m.y, -44.0);
        EXPECT_EQ(m.x, k.cursor.x);
        break;
      case kLockDist:
        EXPECT_NEAR(std::hypot(dx, dy), 10.0, 1e-9);
        EXPECT_NEAR(dx * cy - dy * cx, 0.0, 1e-9) << "on the line from the centre through the cursor";
        EXPECT_GT(dx * cx + dy * cy, 0.0) << "on the cursor's side";
        break;
      default:
        EXPECT_NEAR(dx * sn - dy * c, 0.0, 1e-9) << "on the locked direction";
        EXPECT_NEAR((k.cursor.x - m.x) * c + (k.cursor.y - m.y) * sn, 0.0, 1e-9) << "the foot of the cursor";
        break;
    }
    EXPECT_TRUE(SnapInputs().modelPtValid) << k.lock;
    EXPECT_EQ(p.h, CoordToPt(m).h) << "pixel follows the model point";
    EXPECT_EQ(p.v, CoordToPt(m).v);
  }
}

TEST_F(CursorTrackTest, AnUnchangedPointIsNotTrackedAgain) {
  SnapRef hit{};
  int16_t code = -1;
  const tb::Point a = P(40, 50), b = P(41, 50);
  EXPECT_TRUE(TrackCursorPoint(a, false, false, &hit, &code));
  EXPECT_EQ(code, 0);
  const Coord at = CursorCoord();
  EXPECT_DOUBLE_EQ(at.x, Model(40, 50).x);
  EXPECT_DOUBLE_EQ(InputCurPt().y, Model(40, 50).y);
  EXPECT_FALSE(TrackCursorPoint(a, false, false, &hit, &code)) << "same model point";
  CursorTrack().pendingEvent = 1;
  EXPECT_TRUE(TrackCursorPoint(a, false, false, &hit, &code)) << "an event was pending";
  CursorTrack().pendingEvent = 0;
  EXPECT_TRUE(TrackCursorPoint(a, false, true, &hit, &code)) << "forced";
  PointInputKind() = 4;  // a rectangle drag keeps the previous point as its anchor
  EXPECT_TRUE(TrackCursorPoint(b, false, false, &hit, &code));
  EXPECT_DOUBLE_EQ(CursorTrack().dragAnchor.x, at.x);
  EXPECT_DOUBLE_EQ(CursorCoord().x, Model(41, 50).x);
  PointInputKind() = 0;
  CursorTrack().background = true;
  EXPECT_FALSE(TrackCursorPoint(a, false, true, &hit, &code)) << "nothing in the background";
}

TEST_F(CursorTrackTest, TheFirstEventOfABurstIsNotTracked) {
  struct Step {
    tb::Point local;
    uint8_t moved;
    bool waiting;
    bool tracked;
    int16_t cursorH;  // the pixel h of CursorCoord after the step
  };
  const Step steps[] = {
      {P(20, 20), 1, false, true, 20},   // a lone move
      {P(21, 20), 1, true, false, 20},   // the first of a burst: skipped
      {P(22, 20), 1, true, true, 22},    // the rest of the burst
      {P(23, 20), 1, false, true, 23},
      {P(23, 20), 0, false, false, 23},  // no move, nothing forced
      {P(5, 20), 1, false, false, 23},   // outside the drawing area
  };
  int n = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(TrackEventPass(s.local, s.moved, s.waiting, false, false), s.tracked) << "step " << n;
    EXPECT_EQ(CoordToPt(CursorCoord()).h, s.cursorH) << "step " << n;
    ++n;
  }
  CursorTrack().forceTrack = 1;  // forced: tracked without a move, and only once
  EXPECT_TRUE(TrackEventPass(P(23, 20), 0, false, false, false));
  EXPECT_EQ(CursorTrack().forceTrack, 0);
  EXPECT_FALSE(TrackEventPass(P(23, 20), 0, false, false, false));
}

TEST_F(CursorTrackTest, TheCursorTellsWhatThePointSnappedTo) {
  struct Case {
    SnapRef hit;
    int16_t code;
    size_t inputPts;
    int16_t kind;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0, 0, 10},    // nothing
      {{2, 0, 1, 7}, 3, 0, 13},    // an edge crossing
      {{2, 0, 1, 7}, 2, 0, 12},    // on an edge
      {{2, 0, 1, 7}, 0, 0, 10},
      {{1, 0, 1, 7}, 0, 0, 11},    // an element's own point
      {{34, 0, 1, 1}, 0, 2, 30},   // back on the input's first point after two points
      {{34, 0, 1, 1}, 0, 1, 11},
      {{34, 0, 2, 1}, 0, 2, 11},
  };
  for (const Case& c : cases) {
    SnapInputs().inputPts.assign(c.inputPts, Coord{0, 0});
    EXPECT_EQ(TrackedCursorKind(c.hit, c.code), c.kind) << int(c.hit.kind) << " code " << c.code;
  }
}

TEST_F(CursorTrackTest, TheLockMarkFollowsTheCursorOnlyWhileShown) {
  SnapInputs().cursorPix = P(10, 10);
  MoveLockMark(P(20, 30));
  EXPECT_TRUE(Ink().empty()) << "no lock, no grid snap: no mark";
  EXPECT_EQ(SnapInputs().cursorPix.h, 20);
  SetCoordLock(kLockX);  // shows the mark at the cursor
  const PixelList before = Ink();
  ASSERT_FALSE(before.empty());
  MoveLockMark(P(40, 40));
  const PixelList after = Ink();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].first - before[i].first, 20);
    EXPECT_EQ(after[i].second - before[i].second, 10);
  }
}

// A drawing that erases the plan takes the mark with it: the mark comes back with the input feedback
// drawn after the erase, and a move after an erase with no feedback drawn shows one mark at the
// cursor, none inverted back in where the erased one was.
TEST_F(CursorTrackTest, TheLockMarkGoesWithAnEraseOfThePlanAndIsNotInvertedBackIn) {
  tb::GrafPtr plan = cur_.Window();
  InitDrawProcs();  // the screen's drawing procedures, which the erase fills with
  SetCoordLock(kLockX);
  MoveLockMark(P(40, 40));
  const PixelList at40 = Ink();
  ASSERT_EQ(at40, (PixelList{{39, 39}, {40, 39}, {39, 40}, {40, 40}}));
  EraseDrawArea(plan);
  EXPECT_TRUE(Ink().empty());
  RedrawInputFeedback(plan, true);
  EXPECT_EQ(Ink(), at40) << "back with the feedback";
  EXPECT_TRUE(LockMarkShown());
  EraseDrawArea(plan);
  EXPECT_FALSE(LockMarkShown());
  MoveLockMark(P(30, 20));
  EXPECT_EQ(Ink(), (PixelList{{29, 19}, {30, 19}, {29, 20}, {30, 20}})) << "one mark, at the cursor";
  SetCoordLock(kLockNone);
  EXPECT_TRUE(Ink().empty());
}

// A window that left the window list (closed) is not drawn into when its mark is taken away.
TEST_F(CursorTrackTest, TheLockMarkOfAClosedWindowIsNotDrawn) {
  SetCoordLock(kLockX);
  MoveLockMark(P(40, 40));
  const PixelList at40 = Ink();
  ASSERT_EQ(at40.size(), 4u);
  RemoveFromWinList(cur_.Window());
  HideLockMark();
  EXPECT_EQ(Ink(), at40) << "the pixels of a window gone are left alone";
  EXPECT_FALSE(LockMarkShown());
}

}  // namespace

}  // namespace cursor_track_test
