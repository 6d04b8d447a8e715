// The View menu's items that depend on the front window: Rebuild of a 3D window (the option key first
// uncuts the model), and the zoom history items of a 3D window, which go to the 3D view's transform
// stack. (The sections' Rebuild and freeze are tried through the program.)
#include <gtest/gtest.h>

#include "base/standin_calls.h"
#include "database/change_notify.h"
#include "platform/ui_fixture.h"
#include "primitives/model_build_driver.h"
#include "primitives/prim_driver.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/main_loop.h"
#include "support/cur_win_rig.h"
#include "views3d/view3d_seams.h"
#include "views3d/view3d_state.h"
#include "windows/window_updates.h"
#include "views3d/view_xforms.h"

namespace view_menu_test {

namespace {

// The 3D build installs its driver before it converts the plan.
bool Is3DBuildDriverInstalled() { return CurPrimDriver().PrimOpenWindow == Make3DBuildDriver().PrimOpenWindow; }

int16_t gFront = 20;
int16_t FrontKind() { return gFront; }

class ViewMenuTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetMainLoop();
    ResetView3DWin();
    SetFrontWinKindProc(FrontKind);
    ClearStandInCalls();
  }
  void TearDown() override {
    win_.Drop();
    SetFrontWinKindProc(nullptr);
    LoopState() = MainLoopState{};
    UiTest::TearDown();
  }
  void Front(int16_t kind) {
    gFront = kind;
    win_.Use(kind);
  }
  CurWinRig win_;
};

// In a 3D window the zoom history items move the 3D view's transform stack; a move redraws the whole
// window with the view-changed flag, a fit or scale that is already shown pushes nothing and leaves
// the window as it is.
TEST_F(ViewMenuTest, ZoomHistoryItemsOfA3DWindowGoToTheViewStack) {
  Front(27);
  ASSERT_EQ(FrontClass(), 2);
  ResetViewStack();
  ASSERT_FALSE(Has3DViewHistory());
  DoViewMenu(12);  // the display scale 1:100
  EXPECT_EQ(ViewStackDepth(), 1);
  EXPECT_TRUE(Has3DViewHistory());
  EXPECT_NEAR(TopViewXform().hScale, 2834.6456692913 / 100, 1e-3);
  EXPECT_EQ(CountStandInCalls("SetViewChangedFlag"), 1);
  DoViewMenu(12);
  EXPECT_EQ(ViewStackDepth(), 1) << "the scale is shown already";
  EXPECT_EQ(CountStandInCalls("SetViewChangedFlag"), 1) << "nothing pushed, nothing redrawn";
  DoViewMenu(9);
  EXPECT_EQ(ViewStackDepth(), 0);
  EXPECT_EQ(CountStandInCalls("SetViewChangedFlag"), 2);
  DoViewMenu(12);
  EXPECT_EQ(ViewStackDepth(), 1);
  DoViewMenu(11);
  EXPECT_EQ(ViewStackDepth(), 2) << "the fit differs from the scale";
  DoViewMenu(11);
  EXPECT_EQ(ViewStackDepth(), 2) << "the second fit is within the tolerance of the first";
  DoViewMenu(10);
  EXPECT_EQ(ViewStackDepth(), 0);
  EXPECT_FALSE(Has3DViewHistory());
}

// Rebuild in a 3D window builds its model again, with the option key too (the cut taken off first
// is gone with the model the build empties).
TEST_F(ViewMenuTest, RebuildOfA3DWindowUncutsFirstWithTheOptionKey) {
  Front(27);
  ResetPrimDriver();
  DoViewMenu(2);
  EXPECT_TRUE(Is3DBuildDriverInstalled()) << "the model was built";
  LoopState().option = 1;
  ResetPrimDriver();
  DoViewMenu(2);
  EXPECT_TRUE(Is3DBuildDriverInstalled());
  EXPECT_EQ(LoopState().option, 0) << "the option variant is used up";
}

}  // namespace

}  // namespace view_menu_test
