// The screen mapping of a window, and the contexts of the floor plan and its section windows.
#include <gtest/gtest.h>

#include "base/screen_mapping.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/undo_log.h"
#include "database/selection.h"
#include "platform/toolbox/memory.h"
#include "primitives/model_prims.h"
#include "windows/snap_grid.h"
#include "windows/view_contexts.h"
#include "windows/view_prefs.h"
#include "windows/windows_fixture.h"

namespace view_contexts_test {

namespace {

class ViewContexts : public WindowsFixture {};

TEST_F(ViewContexts, WindowTransformFillsThePixelsWithTheBox) {
  const tb::Rect pix{0, 0, 300, 400};
  const Box box{0, 0, 40, 30};
  SetWindowTransform(&pix, &box, nullptr);
  double sh = 0, sv = 0, ox = 0, oy = 0;
  GetScreenMapping(&sh, &sv, &ox, &oy);
  EXPECT_DOUBLE_EQ(sh, 0.1);
  EXPECT_DOUBLE_EQ(sv, 0.1);
  EXPECT_DOUBLE_EQ(ox, 0.0);
  EXPECT_DOUBLE_EQ(oy, 30.0);
  EXPECT_EQ(XToPix(10.0), 100);
  EXPECT_EQ(YToPix(0.0), 300);
  double x = 0;
  PixToModelH(100, &x);
  EXPECT_DOUBLE_EQ(x, 10.0);
}

TEST_F(ViewContexts, EachPlanWindowKeepsItsOwnDatabase) {
  AddRecord(kLineType, 1);
  AddRecord(kLineType, 1);
  ASSERT_EQ(GetElemCount(kLineType, nullptr, false), 2);
  tb::WindowPtr sec = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  ASSERT_NE(sec, nullptr);
  EXPECT_EQ(DbWinRef(), plan_) << "the plan's database stays in use";
  ActivateWin(sec, true);
  EXPECT_EQ(DbWinRef(), sec);
  EXPECT_EQ(DbWinKind(), kSectionWinKind);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 0) << "the section's own empty database";
  AddRecord(kLineType, 1);
  ActivateWin(plan_, true);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 2) << "the plan's database, from the plan save area";
  ActivateWin(sec, true);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 1);
  ActivateWin(plan_, true);
}

TEST_F(ViewContexts, AnUndoStepOfASectionLandsInThePlanSaveArea) {
  tb::WindowPtr sec = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  ASSERT_NE(sec, nullptr);
  ActivateWin(sec, true);
  const int16_t before = CurUndoLog().stepCount;
  const int32_t line = AddRecord(kLineType, 1);
  BegUndoStep(5);
  RmveLine(line);
  EndUndoStep(5);
  ASSERT_EQ(CurUndoLog().stepCount, before + 1);
  StoreWinContext(sec);
  EXPECT_EQ(SavedPlanGlobals().undo.stepCount, before + 1) << "the section's undo block is the plan's";
  ActivateWin(plan_, true);
  EXPECT_EQ(CurUndoLog().stepCount, before + 1) << "the plan finds the step in its log";
}

// Work on the plan from a section window in front: the plan's database while inside, nested calls
// keep it, and the last leave brings the section's own database back.
TEST_F(ViewContexts, ThePlanContextIsEnteredFromASectionAndLeftBackToIt) {
  AddRecord(kLineType, 1);
  AddRecord(kLineType, 1);
  tb::WindowPtr sec = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  ASSERT_NE(sec, nullptr);
  ActivateWin(sec, true);
  AddRecord(kLineType, 1);
  ASSERT_EQ(GetElemCount(kLineType, nullptr, false), 1);

  ASSERT_EQ(EnterPlanWinContext(), 0);
  EXPECT_EQ(DbWinRef(), plan_);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 2) << "the plan's database";
  AddRecord(kLineType, 1);  // the work adds to the plan
  ASSERT_EQ(EnterPlanWinContext(), 0);
  EXPECT_EQ(DbWinRef(), plan_);
  LeavePlanWinContext();
  EXPECT_EQ(DbWinRef(), plan_) << "an inner leave keeps the plan's context";
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 3);
  LeavePlanWinContext();
  EXPECT_EQ(DbWinRef(), sec);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 1) << "the section's own database again";
  LeavePlanWinContext();  // one leave too many changes nothing
  EXPECT_EQ(DbWinRef(), sec);

  // With the plan's context current, entering and leaving keep it, and what was added stays.
  ActivateWin(plan_, true);
  ASSERT_EQ(EnterPlanWinContext(), 0);
  LeavePlanWinContext();
  EXPECT_EQ(DbWinRef(), plan_);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 3);
}

// The plan window's selection is read whichever window's context is current: the plan's live list,
// or the one kept in its holder while a section window is in front; the 3D build's selection test
// follows it.
TEST_F(ViewContexts, ThePlansSelectionIsReadWithASectionInFront) {
  const int32_t wall = AddRecord(kWallType, 1);
  const int32_t line = AddRecord(kLineType, 1);
  ASSERT_EQ(ClearSelList(), 0);
  ASSERT_EQ(AppendSelElem(kWallType, wall, 1), 0);
  PlanViewInfo info{};
  ASSERT_TRUE(GetPlanViewInfo(&info));
  EXPECT_EQ(info.window, plan_);
  ASSERT_EQ(info.selCount, 1);
  SelItem item{};
  ASSERT_TRUE(GetPlanSelItem(info, 1, &item));
  EXPECT_EQ(item.index, wall);
  EXPECT_FALSE(GetPlanSelItem(info, 2, &item)) << "past the count";
  EXPECT_FALSE(GetPlanSelItem(info, 0, &item));
  EXPECT_TRUE(SelHasConstrElems());

  tb::WindowPtr sec = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  ASSERT_NE(sec, nullptr);
  ActivateWin(sec, true);
  ASSERT_EQ(DbWinRef(), sec);
  EXPECT_EQ(SelListCount(), 0) << "the section's own selection is empty";
  ASSERT_TRUE(GetPlanViewInfo(&info));
  ASSERT_EQ(info.selCount, 1) << "the plan's kept selection";
  ASSERT_TRUE(GetPlanSelItem(info, 1, &item));
  EXPECT_EQ(item.index, wall);
  EXPECT_TRUE(SelHasConstrElems()) << "the plan's wall, not the section's empty list";

  // A plan selection of a line alone holds no construction element, whatever window is in front.
  ActivateWin(plan_, true);
  ASSERT_EQ(ClearSelList(), 0);
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
  EXPECT_FALSE(SelHasConstrElems());
  ActivateWin(sec, true);
  EXPECT_FALSE(SelHasConstrElems());
  ASSERT_TRUE(GetPlanViewInfo(&info));
  EXPECT_EQ(info.selCount, 1);
  ActivateWin(plan_, true);
}

// Every allocation of a view holder fails.
tb::MemFault FailHolders(tb::MemCall call, tb::Size size) {
  return call == tb::MemCall::kNewHandleClear && size == static_cast<tb::Size>(sizeof(ViewState)) ? tb::MemFault::kFail
                                                                                                 : tb::MemFault::kNone;
}

TEST_F(ViewContexts, AWindowWithoutAHolderIgnoresContextCalls) {
  tb::Handle h = nullptr;
  EXPECT_EQ(NewHandleChecked(&h, 64), 0);
  EXPECT_EQ(tb::GetHandleSize(h), 64);
  tb::DisposeHandle(h);
  tb::SetMemFaultHook(FailHolders);
  EXPECT_NE(NewHandleChecked(&h, sizeof(ViewState)), 0);
  EXPECT_EQ(h, nullptr);
  const tb::Rect r{100, 100, 400, 500};
  tb::WindowPtr w = CreateWin(&r, "p", "p", tb::zoomDocProc, nullptr, 23, 0, nullptr, 0, nullptr);
  tb::SetMemFaultHook(nullptr);
  ASSERT_NE(w, nullptr) << "the window is made without a holder";
  EXPECT_EQ(GetViewHolder(w), nullptr);
  EXPECT_EQ(GetWinRec(w)->viewHolder, nullptr);
  const int32_t lines = GetElemCount(kLineType, nullptr, false);
  const tb::WindowPtr context = DbWinRef();
  StoreWinContext(w);
  LoadWinContext(w, false);
  AddWinUpdateRgn(w, true, true);
  DisposeViewHolder(23, w);
  EXPECT_EQ(DbWinRef(), context) << "nothing was loaded";
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), lines);
  EXPECT_FALSE(IsWinUpdatePending(w));
  Box b{};
  EXPECT_FALSE(GetWinViewRect(w, &b));
}

TEST_F(ViewContexts, EachDrawingWindowKeepsItsOwnSnapGrid) {
  InstallSnapGridSelProcs();
  struct Uninstall {
    ~Uninstall() { SetSelStateProcs(SelStateProcs{}); }
  } uninstall;
  tb::WindowPtr a = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  ASSERT_NE(a, nullptr);
  ActivateWin(a, true);
  const SnapGridStores ga = CurSnapGrid();
  ASSERT_NE(ga.points, nullptr);
  ASSERT_NE(ga.cells, nullptr);
  const int32_t pointsSize = tb::GetHandleSize(ga.points);
  // A second window gets stores of its own; the first window's are neither taken nor disposed.
  tb::WindowPtr b = OpenElemWin(plan_, kSectionWinKind, 15001, false);
  ASSERT_NE(b, nullptr);
  ActivateWin(b, true);
  const SnapGridStores gb = CurSnapGrid();
  ASSERT_NE(gb.points, nullptr);
  EXPECT_NE(gb.points, ga.points);
  EXPECT_NE(gb.cells, ga.cells);
  EXPECT_EQ(tb::GetHandleSize(ga.points), pointsSize);
  ActivateWin(a, true);
  EXPECT_EQ(CurSnapGrid().points, ga.points);
  EXPECT_EQ(CurSnapGrid().segs, ga.segs);
  ActivateWin(b, true);
  EXPECT_EQ(CurSnapGrid().points, gb.points);
}

TEST_F(ViewContexts, SwitchingWithTheSameToolRefreshesOnlyTheInfoBoxButtons) {
  tb::WindowPtr sec = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  ASSERT_NE(sec, nullptr);
  GetLiveView().toolCode = 1;  // the arrow, as the section window starts with
  StoreWinContext(plan_);
  ResetContextRefreshCounts();
  ActivateWin(sec, true);
  EXPECT_EQ(GetContextRefreshCounts().infoBoxButtons, 1);
  EXPECT_EQ(GetContextRefreshCounts().infoBoxFull, 0);
  EXPECT_EQ(GetContextRefreshCounts().toolBox, 0);
  EXPECT_EQ(GetContextRefreshCounts().coordBox, 0);
  // A quiet load of a window with another tool: the refresh waits for the current window's load.
  GetLiveView().toolCode = 21;
  StoreWinContext(sec);
  ActivateWin(plan_, true);
  ResetContextRefreshCounts();
  SetCurWin(plan_);
  LoadWinContext(sec, true);
  EXPECT_EQ(ViewRefreshPending(), 1);
  LoadWinContext(plan_, false);
  EXPECT_EQ(GetContextRefreshCounts().infoBoxFull, 1);
  EXPECT_EQ(GetContextRefreshCounts().toolBox, 1);
  EXPECT_EQ(GetContextRefreshCounts().coordBox, 1);
  EXPECT_EQ(ViewRefreshPending(), 0);
}

TEST_F(ViewContexts, AShownRectangleOfAnotherAspectIsWidened) {
  ViewHolder* h = GetViewHolder(plan_);
  ASSERT_NE(h, nullptr);
  auto* v = reinterpret_cast<ViewState*>(*h->view);
  v->zoomCount = 1;
  v->zoomHist[0] = Box{0, 0, 10, 10};  // square, while the drawing rectangle is not
  LoadWinContext(plan_, true);
  const tb::Rect d = gDrawRect();
  const double want = static_cast<double>(d.right - d.left) / (d.bottom - d.top);
  const Box top = LiveZoomTop();
  EXPECT_NEAR((top.xMax - top.xMin) / (top.yMax - top.yMin), want, 1e-9);
  EXPECT_NEAR((top.xMin + top.xMax) / 2, 5.0, 1e-9) << "widened about its centre";
  const ScreenMappingRec m = ScreenMapping();
  EXPECT_NEAR(m.scaleH, m.scaleV, 1e-9);
}

// Before the preferences are written the live view goes into the record of the plan window it
// belongs to; a plan window whose view is not live keeps its record.
TEST_F(ViewContexts, SavingTheViewStatesStoresTheLiveViewIntoItsWindow) {
  LoadWinContext(plan_, true);
  const Box shown{1, 2, 31, 22};
  SetShownRect(shown);
  auto* v = reinterpret_cast<ViewState*>(*GetViewHolder(plan_)->view);
  const Box before = v->zoomHist[v->zoomCount - 1];
  ASSERT_FALSE(before.xMin == shown.xMin && before.xMax == shown.xMax) << "the record differs from the live view";
  SaveViewStates();
  v = reinterpret_cast<ViewState*>(*GetViewHolder(plan_)->view);
  const Box top = v->zoomHist[v->zoomCount - 1];
  EXPECT_DOUBLE_EQ(top.xMin, shown.xMin);
  EXPECT_DOUBLE_EQ(top.yMin, shown.yMin);
  EXPECT_DOUBLE_EQ(top.xMax, shown.xMax);
  EXPECT_DOUBLE_EQ(top.yMax, shown.yMax);
}

}  // namespace

}  // namespace view_contexts_test
