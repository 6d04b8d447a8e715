// The grid and background dialog: the extent that keeps its proportions while its sides are typed,
// the extent it opens with, and the dialog answered as a user would (OK keeps the grid and the
// extent, Cancel puts everything back, a window of kind 23 in front opens nothing).
#include "dialogs/settings/grid_background_dlg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "database/change_notify.h"
#include "dialogs/number_fields.h"
#include "plandraw/grid_draw.h"
#include "plandraw/window_redraw.h"
#include "platform/backend/headless.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"
#include "windows/view_contexts.h"

namespace grid_background_dlg_test {

namespace {

// ---- The extent's sides ----

struct SideCase {
  // Printed through SCOPED_TRACE, so a failing row of the table can be told from the others.
  const char* name;
  // The typings run in this order on one ViewBoxEdit, so a later one depends on the sides typed
  // before it.
  std::vector<std::pair<int16_t, double>> typed;  // item, value in turn
  // Needs one entry per typing, which the test asserts before it loops; 0 stands for a typing that
  // moved nothing.
  std::vector<int16_t> moved;                    // the item each typing recomputed
  Box after;
};

// The extent starts at (0, 0) to (20, 10): width twice the height.
const SideCase kSideCases[] = {
    {"xMax moves yMax, then yMax moves xMin",
     {{kExtXMax, 30.0}, {kExtYMax, 20.0}},
     {kExtYMax, kExtXMin},
     Box{-10.0, 0.0, 30.0, 20.0}},
    {"xMin moves yMin",
     {{kExtXMin, -20.0}},
     {kExtYMin},
     Box{-20.0, -10.0, 20.0, 10.0}},
    {"after three sides the fourth always moves",
     {{kExtXMax, 30.0}, {kExtYMax, 20.0}, {kExtYMin, 5.0}, {kExtXMin, 2.0}},
     {kExtYMax, kExtXMin, kExtXMin, kExtXMax},
     Box{2.0, 5.0, 32.0, 20.0}},
    {"retyping the same side again moves its partner",
     {{kExtYMax, 20.0}, {kExtYMax, 30.0}},
     {kExtXMax, kExtXMax},
     Box{0.0, 0.0, 60.0, 30.0}},
    {"a value within 0.0001 moves nothing",
     {{kExtXMax, 20.00005}},
     {0},
     Box{0.0, 0.0, 20.0, 10.0}},
};

// Each case checks which side every typing moves, then the final box. In the first, xMax 30 makes
// the width 30, so the height becomes 15 and yMax moves to 15. Typing yMax 20 then makes the
// height 20 and the width 40; xMax was typed and stays, so xMin goes to 30 - 40 = -10. In the
// third case both y sides are typed, so the height stays 15 and typing xMin 2 pushes xMax to 2 +
// 30 = 32.
TEST(GridDlgExtent, TypedSidesKeepTheRatio) {
  for (const SideCase& c : kSideCases) {
    SCOPED_TRACE(c.name);
    ViewBoxEdit e;
    StartViewBoxEdit(&e, Box{0.0, 0.0, 20.0, 10.0});
    ASSERT_EQ(c.typed.size(), c.moved.size());
    for (size_t i = 0; i < c.typed.size(); ++i) {
      EXPECT_EQ(EditViewBoxSide(&e, c.typed[i].first, c.typed[i].second), c.moved[i]) << "typing " << i;
    }
    EXPECT_NEAR(e.box.xMin, c.after.xMin, 1e-9);
    EXPECT_NEAR(e.box.yMin, c.after.yMin, 1e-9);
    EXPECT_NEAR(e.box.xMax, c.after.xMax, 1e-9);
    EXPECT_NEAR(e.box.yMax, c.after.yMax, 1e-9);
  }
}

// A refused typing must leave no trace: the box stays as it was and count stays 0, so it cannot
// influence which side a later typing moves.
TEST(GridDlgExtent, OtherItemsAndNonFiniteValuesChangeNothing) {
  ViewBoxEdit e;
  StartViewBoxEdit(&e, Box{0.0, 0.0, 20.0, 10.0});
  EXPECT_EQ(EditViewBoxSide(&e, 25, 3.0), 0);
  EXPECT_EQ(EditViewBoxSide(&e, 30, 3.0), 0);
  EXPECT_EQ(EditViewBoxSide(&e, kExtXMax, std::nan("")), 0);
  EXPECT_EQ(EditViewBoxSide(&e, kExtXMax, HUGE_VAL), 0);
  EXPECT_EQ(e.box.xMax, 20.0);
  EXPECT_EQ(e.count, 0);
}

struct StartCase {
  const char* name;
  Box first;
  tb::Rect content;  // top, left, bottom, right
  // Whether the function is expected to report that it put its own extent in place of first.
  bool replaced;
  Box expect;
};

const StartCase kStartCases[] = {
    {"a usable extent is kept", Box{1, 2, 11, 7}, tb::Rect{0, 0, 100, 200}, false, Box{1, 2, 11, 7}},
    {"a flat extent opens 26 m wide in the window's proportions", Box{5, 5, 9, 5}, tb::Rect{0, 0, 100, 200}, true,
     Box{0, -6.5, 26, 6.5}},
    {"a thin extent too", Box{5, 5, 5.00005, 9}, tb::Rect{0, 0, 200, 100}, true, Box{0, -26, 26, 26}},
    {"an empty window opens it square", Box{0, 0, 0, 0}, tb::Rect{0, 0, 0, 0}, true, Box{0, -13, 26, 13}},
    {"a broken extent is replaced", Box{0, 0, HUGE_VAL, 4}, tb::Rect{0, 0, 100, 100}, true, Box{0, -13, 26, 13}},
};

TEST(GridDlgExtent, StartExtent) {
  for (const StartCase& c : kStartCases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected answer, so the check fails if the function leaves the
    // flag unwritten.
    bool replaced = !c.replaced;
    const Box b = GridDlgStartExtent(c.first, c.content, &replaced);
    EXPECT_EQ(replaced, c.replaced);
    EXPECT_NEAR(b.xMin, c.expect.xMin, 1e-9);
    EXPECT_NEAR(b.yMin, c.expect.yMin, 1e-9);
    EXPECT_NEAR(b.xMax, c.expect.xMax, 1e-9);
    EXPECT_NEAR(b.yMax, c.expect.yMax, 1e-9);
  }
}

// ---- The dialog ----

int16_t FrontKind23() { return 23; }

// Gives each dialog test the same known view, grid and drawing rectangle. These are globals that
// outlive a test, so SetUp saves them before changing them and TearDown puts them back.
class GridBackgroundDialog : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    StartAlertRig();
    SetDlgUnits(1, 3, 3);  // lengths in metres
    LiveView& live = GetLiveView();
    savedLive_ = live;
    savedRect_ = gDrawRect();
    savedMode_ = GridMode();
    // The first entry is the extent the dialog edits, the last one the zoom its button 39 takes.
    // They differ so that a test can tell which was used.
    live.zoomHist[0] = Box{0.0, 0.0, 20.0, 10.0};
    live.zoomHist[1] = Box{2.0, 2.0, 6.0, 4.0};
    live.zoomCount = live.zoomCountCopy = 2;
    ConstrGridRec g{};
    g.xN1 = g.yN1 = 1;
    g.xS1 = g.yS1 = 1.0;
    std::memcpy(live.grid, &g, sizeof g);
    // Order is top, left, bottom, right: 200 wide and 100 high, which gives a replaced extent its
    // 2 to 1 shape.
    gDrawRect() = tb::Rect{0, 0, 100, 200};
    GridMode() = 1;
  }
  void TearDown() override {
    // Clears the hook a test may have installed, so that no later test sees a kind 23 window in
    // front.
    SetFrontWinKindProc(nullptr);
    GetLiveView() = savedLive_;
    gDrawRect() = savedRect_;
    GridMode() = savedMode_;
    StopAlertRig();
    UndoFixture::TearDown();
  }
  static int Shown(int16_t id) {
    int n = 0;
    // The comparison adds 1 for each record with this id, so 0 means that the dialog never opened.
    for (const tb::ModalRecord& r : ShownAlerts()) n += r.id == id;
    return n;
  }
  static void ExpectBox(const Box& b, const Box& want) {
    EXPECT_NEAR(b.xMin, want.xMin, 1e-9);
    EXPECT_NEAR(b.yMin, want.yMin, 1e-9);
    EXPECT_NEAR(b.xMax, want.xMax, 1e-9);
    EXPECT_NEAR(b.yMax, want.yMax, 1e-9);
  }

  LiveView savedLive_{};
  tb::Rect savedRect_{};
  uint8_t savedMode_ = 0;
};

// The typed sides go the same way as in the first side case: yMax passes through 15, then xMin
// ends at -10.
TEST_F(GridBackgroundDialog, OKKeepsTypedGridAndExtentAndCutsTheZoomHistory) {
  tb::AnswerModal(kGridBackgroundDlg, {tb::TypeIntoItem(17, "2.5"), tb::TypeIntoItem(24, "3"),
                                       tb::TypeIntoItem(kExtXMax, "30"), tb::TypeIntoItem(kExtYMax, "20"),
                                       tb::ClickItem(5), tb::ClickItem(1)});
  DoGridBackgroundDlg();
  EXPECT_EQ(Shown(kGridBackgroundDlg), 1);
  const ConstrGridRec g = GetLiveGridRec();
  EXPECT_DOUBLE_EQ(g.xS1, 2.5);
  EXPECT_EQ(g.yN1, 3);
  EXPECT_DOUBLE_EQ(g.yS1, 1.0);
  const LiveView& live = GetLiveView();
  // A changed extent leaves a single entry in the history, the new extent itself; the former
  // second zoom is dropped.
  EXPECT_EQ(live.zoomCount, 1);
  ExpectBox(live.zoomHist[0], Box{-10.0, 0.0, 30.0, 20.0});
  EXPECT_EQ(GridMode(), 2);  // the second variant, the grid still shown
  // The drawing's content rectangle is the window's again.
  EXPECT_EQ(gDrawRect().right, 200);
  EXPECT_EQ(gDrawRect().bottom, 100);
}

// Typing and clicking the variant before Cancel makes the test meaningful: grid, extent, history
// and mode all have something to be put back from.
TEST_F(GridBackgroundDialog, CancelPutsTheGridBack) {
  tb::AnswerModal(kGridBackgroundDlg,
                  {tb::TypeIntoItem(17, "4"), tb::TypeIntoItem(kExtXMax, "30"), tb::ClickItem(5), tb::ClickItem(2)});
  DoGridBackgroundDlg();
  EXPECT_EQ(Shown(kGridBackgroundDlg), 1);
  EXPECT_DOUBLE_EQ(GetLiveGridRec().xS1, 1.0);
  const LiveView& live = GetLiveView();
  EXPECT_EQ(live.zoomCount, 2);
  ExpectBox(live.zoomHist[0], Box{0.0, 0.0, 20.0, 10.0});
  EXPECT_EQ(GridMode(), 1);
  EXPECT_EQ(gDrawRect().right, 200);
}

// Counterpart of the cut above: OK alone must not drop the stored zooms, so both entries remain.
TEST_F(GridBackgroundDialog, OKWithTheExtentUnchangedKeepsTheZoomHistory) {
  tb::AnswerModal(kGridBackgroundDlg, {tb::ClickItem(1)});
  DoGridBackgroundDlg();
  EXPECT_EQ(GetLiveView().zoomCount, 2);
}

// The button's extent differs from the first entry, so it counts as a change: it becomes entry 0
// and the count falls from 2 to 1.
TEST_F(GridBackgroundDialog, CurrentZoomButtonTakesTheLastStoredExtent) {
  tb::AnswerModal(kGridBackgroundDlg, {tb::ClickItem(39), tb::ClickItem(1)});
  DoGridBackgroundDlg();
  const LiveView& live = GetLiveView();
  EXPECT_EQ(live.zoomCount, 1);
  ExpectBox(live.zoomHist[0], Box{2.0, 2.0, 6.0, 4.0});
}

TEST_F(GridBackgroundDialog, AFlatFirstExtentOpens26MetresWide) {
  // Only 0.00001 wide and without height, so it is replaced even though OK is clicked with nothing
  // typed.
  GetLiveView().zoomHist[0] = Box{3.0, 3.0, 3.00001, 3.0};
  tb::AnswerModal(kGridBackgroundDlg, {tb::ClickItem(1)});
  DoGridBackgroundDlg();
  ExpectBox(GetLiveView().zoomHist[0], Box{0.0, -6.5, 26.0, 6.5});
}

TEST_F(GridBackgroundDialog, NothingOpensWithKind23InFront) {
  SetFrontWinKindProc(FrontKind23);
  // The answer would set the x spacing to 4 if the dialog opened, so the unchanged 1.0 below shows
  // that it did not.
  tb::AnswerModal(kGridBackgroundDlg, {tb::TypeIntoItem(17, "4"), tb::ClickItem(1)});
  DoGridBackgroundDlg();
  EXPECT_EQ(Shown(kGridBackgroundDlg), 0);
  EXPECT_DOUBLE_EQ(GetLiveGridRec().xS1, 1.0);
  EXPECT_EQ(GetLiveView().zoomCount, 2);
}

}  // namespace

}  // namespace grid_background_dlg_test
