// Changed and rebuild flags under the plan lock, rendering windows, the remembered places and the
// drawing rectangles of the kinds.
#include <gtest/gtest.h>

#include "base/core_hooks.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/regions.h"
#include "windows/doc_titles.h"
#include "windows/windows_fixture.h"

namespace window_records_test {

namespace {

// Checks the state kept for each window: changed and rebuild flags, remembered places, drawing
// rectangles and pending updates. The tests start from the fixture's floor plan window and open
// section, rendering or palette windows beside it, mostly to see how a call on one window shows in
// another. The plan lock depends on two pieces of global state, the mode letter behind the core
// hooks and the shared project record, so the tests that touch them put them back.
class WindowRecords : public WindowsFixture {};

// The project mode letter the windows read through the core hooks, set for one test.
uint8_t gModeLetter = 0;
// Swaps in a shareMode hook for as long as the object lives and keeps the other hooks as they
// were. The hook reads gModeLetter at the time of the call, so a test may change the letter after
// making the object. The destructor restores the saved hooks and sets the letter to 0.
class ModeLetter {
 public:
  ModeLetter() : saved_(GetCoreHooks()) {
    CoreHooks hooks = saved_;
    hooks.shareMode = [] { return gModeLetter; };
    SetCoreHooks(hooks);
  }
  ~ModeLetter() {
    SetCoreHooks(saved_);
    gModeLetter = 0;
  }
  // A copy would put the saved hooks back when it died, while the first object was still in use.
  ModeLetter(const ModeLetter&) = delete;
  ModeLetter& operator=(const ModeLetter&) = delete;

 private:
  CoreHooks saved_;
};

TEST_F(WindowRecords, ThePlanLockKeepsThePlanUnchanged) {
  tb::WindowPtr sec = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  ASSERT_NE(sec, nullptr);
  struct Case {
    char letter;
    bool active;
    bool changes;
  };
  // Letters V and A lock the plan without an active shared project, and an active project locks it
  // with no letter. C, or neither of the two, lets changes through.
  const Case cases[] = {{'V', false, false}, {'A', false, false}, {0, true, false}, {'C', false, true}, {0, false, true}};
  const ModeLetter letter;
  for (const Case& c : cases) {
    ClearWinChanged(plan_);
    // Cleared by hand so that a mark set in an earlier case cannot answer for this one.
    GetWinRec(plan_)->marked = 0;
    gModeLetter = static_cast<uint8_t>(c.letter);
    SharedProject().active = c.active;
    SetWinChanged(plan_, true);
    EXPECT_EQ(IsWinChanged(plan_), c.changes) << c.letter << c.active;
    EXPECT_EQ(IsPlanWinMarked(), c.changes);
    // The plan's own change is cleared first, so a flag found on it below can only have come from
    // the section.
    ClearWinChanged(plan_);
    SetWinChanged(sec, true);
    EXPECT_EQ(IsWinChanged(sec), c.changes) << "section " << c.letter << c.active;
    EXPECT_EQ(IsWinChanged(plan_), c.changes) << "a section change is the plan's";
    EXPECT_EQ(IsDocChanged(plan_), c.changes);
    ClearWinChanged(plan_);
    EXPECT_FALSE(IsWinChanged(sec)) << "clearing the plan clears its sections";
  }
  // ModeLetter restores only the hooks and the letter, so the shared project is reset here.
  SharedProject() = SharedProjectState{};
}

TEST_F(WindowRecords, RenderingWindowsCountAsChangedAfterFiveMinutes) {
  const tb::Rect r{100, 100, 300, 400};
  tb::WindowPtr pict = CreateWin(&r, "render", "render", tb::zoomDocProc, nullptr, 30, 0, &r, 0, nullptr);
  ASSERT_NE(pict, nullptr);
  ASSERT_NE(GetWinRec(pict)->docRec, nullptr);
  SetWinChanged(pict, true);
  // The field is set at once, but IsWinChanged also weighs the rendering time: 300 seconds still
  // count as unchanged, 301 do not.
  EXPECT_EQ(GetWinRec(pict)->changed, 1);
  for (int32_t seconds : {0, 120, 300}) {
    SetRenderSeconds(pict, seconds);
    EXPECT_FALSE(IsWinChanged(pict)) << seconds;
  }
  SetRenderSeconds(pict, 301);
  EXPECT_TRUE(IsWinChanged(pict));
}

TEST_F(WindowRecords, RebuildFlagsByGroup) {
  tb::WindowPtr sec = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  MarkWinsRebuild(true, false, true);
  EXPECT_EQ(GetWinRebuild(plan_), 1);
  EXPECT_EQ(GetWinRebuild(sec), 1);
  // The first two arguments choose the groups and the third is the value to set. Clearing only the
  // second group leaves the plan at 1; the next call clears the first group and with it plan and
  // section.
  MarkWinsRebuild(false, true, false);
  EXPECT_EQ(GetWinRebuild(plan_), 1) << "library drawings only";
  MarkWinsRebuild(true, false, false);
  EXPECT_EQ(GetWinRebuild(plan_), 0);
  EXPECT_EQ(GetWinRebuild(sec), 0);
}

TEST_F(WindowRecords, PalettePlacesGrowByFive) {
  int32_t entrySize = 0, maxSize = 0;
  // The handle is fetched once and its size read again after each step, so the list has to grow
  // within the same handle.
  tb::Handle list = GetPaletteWinPlaces(&entrySize, &maxSize);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(entrySize, 12);
  EXPECT_EQ(maxSize, 3072);
  EXPECT_EQ(tb::GetHandleSize(list), 5 * 12);
  for (int16_t id = 1; id <= 3; ++id) {
    const tb::Rect r{id, id, static_cast<int16_t>(id + 10), static_cast<int16_t>(id + 10)};
    StoreWinPlaceById(10, static_cast<int16_t>(1200 + id), &r);
  }
  EXPECT_EQ(tb::GetHandleSize(list), 5 * 12);
  const tb::Rect fourth{40, 40, 90, 90};
  StoreWinPlaceById(10, 1204, &fourth);
  EXPECT_EQ(tb::GetHandleSize(list), 10 * 12) << "the fourth place grows the list from 5 to 10";
  tb::Rect out{};
  GetWinPlaceById(10, 1204, &out);
  EXPECT_EQ(out, fourth);
  const tb::Rect moved{50, 50, 99, 99};
  StoreWinPlaceById(10, 1204, &moved);
  GetWinPlaceById(10, 1204, &out);
  EXPECT_EQ(out, moved) << "an existing entry is replaced";
  // out still holds the moved place here, so the zeros show that an unknown id overwrites the
  // result.
  GetWinPlaceById(10, 999, &out);
  EXPECT_EQ(out, (tb::Rect{0, 0, 0, 0}));
  // Other kinds go to their slot of the place block.
  const tb::Rect planPlace{60, 70, 500, 700};
  StoreWinPlaceById(20, 0, &planPlace);
  GetDefaultWinRect(20, &out);
  EXPECT_EQ(out, planPlace);
  GetDefaultWinRect(29, &out);
  EXPECT_EQ(out, (tb::Rect{0, 0, 0, 0})) << "kinds without a slot";
  ClearWinPlaces();
  GetDefaultWinRect(20, &out);
  EXPECT_EQ(out, (tb::Rect{0, 0, 0, 0}));
}

// Before the preferences are written every window still open gives its place: the QuickViews
// palette, which the quit only hides, among them.
TEST_F(WindowRecords, StoringAllPlacesTakesThePlacesOfTheOpenWindows) {
  tb::Rect r{100, 300, 260, 480};
  tb::WindowPtr views = CreateWin(&r, nullptr, "views", tb::documentProc, tb::kFrontmost, 14, 0, nullptr, 0, nullptr);
  ASSERT_NE(views, nullptr);
  // Moves the window through the toolbox directly, so the remembered place is out of date until
  // StoreAllWinPlaces runs.
  tb::MoveWindow(views, 220, 140, tb::kFalse);
  tb::Rect kept{};
  GetDefaultWinRect(14, &kept);
  EXPECT_NE(kept.left, 220) << "nothing stored the moved place yet";
  StoreAllWinPlaces();
  tb::Rect g{};
  GetWinGlobalRect(views, &g);
  GetDefaultWinRect(14, &kept);
  EXPECT_EQ(kept, g);
  EXPECT_EQ(kept.left, 220);
  EXPECT_EQ(kept.top, 140);
}

TEST_F(WindowRecords, DrawingRectanglesOfTheKinds) {
  const tb::Rect port = plan_->portRect;
  for (WinKind k : {20, 21, 24, 30, 31, 35, 42, 49, 51}) {
    // The window is the plan throughout; the kind passed in, not the window's own, decides whether
    // 15 pixels are taken off the right and bottom.
    const tb::Rect d = GetWinDrawRect(plan_, k);
    EXPECT_EQ(d.right, port.right - 15) << k;
    EXPECT_EQ(d.bottom, port.bottom - 15) << k;
  }
  for (WinKind k : {27, 28, 50, 10}) EXPECT_EQ(GetWinDrawRect(plan_, k), port) << k;
  EXPECT_EQ(GetWinDrawRect(nullptr, 20), (tb::Rect{0, 0, 0, 0}));
}

TEST_F(WindowRecords, UpdateRegionsArePendingUntilFlushed) {
  EXPECT_FALSE(IsWinUpdatePending(plan_));
  tb::ShowWindow(plan_);
  // The update pair empties the region that showing the window may have left. The added region is
  // then held apart from the toolbox's updateRgn, which stays empty until the flush.
  tb::BeginUpdate(plan_);
  tb::EndUpdate(plan_);
  AddWinUpdateRgn(plan_, true, false);
  EXPECT_TRUE(IsWinUpdatePending(plan_));
  ASSERT_TRUE(tb::EmptyRgn(reinterpret_cast<tb::WindowPeek>(plan_)->updateRgn));
  FlushAllWinUpdates();
  EXPECT_FALSE(IsWinUpdatePending(plan_));
  EXPECT_FALSE(tb::EmptyRgn(reinterpret_cast<tb::WindowPeek>(plan_)->updateRgn)) << "the region was invalidated";
}

TEST_F(WindowRecords, TheDrawingWindowACommandActsOn) {
  tb::WindowPtr sec = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  ASSERT_NE(sec, nullptr);
  SetCurWin(plan_);
  EXPECT_EQ(GetCurrDrawWinKind(false, false), 20);
  SetCurWin(sec);
  EXPECT_EQ(GetCurrDrawWinKind(false, false), 20) << "other kinds act on the floor plan";
  ActivateWin(sec, true);
  EXPECT_EQ(GetCurrDrawWinKind(true, true), 20);
  EXPECT_EQ(DbWinRef(), plan_) << "with load the floor plan's context is loaded";
  // The current window is cleared before the list is reset, so that it does not name a window the
  // list has dropped.
  SetCurWin(nullptr);
  ResetWinList();
  plan_ = nullptr;
  EXPECT_EQ(GetCurrDrawWinKind(false, false), 0) << "no floor plan window";
  plan_ = NewPlanWin();
}

TEST_F(WindowRecords, ADocumentChangeReachesTheWindowHoldingIt) {
  tb::WindowPtr sec = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  ASSERT_NE(sec, nullptr);
  SetDocChanged(sec, true);
  EXPECT_EQ(GetWinRec(sec)->changed, 1);
  EXPECT_EQ(GetWinRec(plan_)->changed, 1) << "the floor plan holds the section's document";
  SetDocChanged(sec, false);
  EXPECT_EQ(GetWinRec(sec)->changed, 0);
  EXPECT_EQ(GetWinRec(plan_)->changed, 0);
  const ModeLetter letter;
  gModeLetter = 'V';
  SetDocChanged(sec, true);
  EXPECT_EQ(GetWinRec(plan_)->changed, 0) << "not while the plan is locked";
  SharedProject() = SharedProjectState{};
}

}  // namespace

}  // namespace window_records_test
