// Closing windows: the save question, windows that are only hidden, the windows that go with the
// plan, the deferral during point input, and closing all windows in order.
#include <gtest/gtest.h>

#include "base/standin_calls.h"
#include "shared/share_services.h"
#include "shell/main_loop.h"
#include "windows/activate_seams.h"
#include "windows/loop_windows.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows_fixture.h"

namespace window_close_test {

namespace {

bool Visible(tb::WindowPtr w) { return reinterpret_cast<tb::WindowPeek>(w)->visible != 0; }
bool Listed(tb::WindowPtr w) { return GetWinListIndex(w) >= 0; }

class WindowClose : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetMainLoop();
    ResetLoopWin();
    ClearStandInCalls();
    ClearClosingAllFlag();
    tb::InitDialogs(nullptr);
    ActivateWin(plan_, true);
  }
  bool Headless() const override { return true; }
  void TearDown() override {
    ClearClosingAllFlag();
    ResetMainLoop();
    ResetLoopWin();
    WindowsFixture::TearDown();
  }
  tb::WindowPtr Open(WinKind kind, const char* name, tb::WindowPtr owner = nullptr) {
    const tb::Rect r{80, 80, 300, 400};
    tb::WindowPtr w = CreateWin(&r, name, name, tb::zoomDocProc, nullptr, kind, 0, nullptr, 0, owner);
    EXPECT_NE(w, nullptr);
    if (w != nullptr) tb::ShowWindow(w);
    return w;
  }
};

// Linked windows, and the report window while a 3D window runs and the report mode writes into the
// report window (the mode a start leaves: alerts and the report window), are only hidden; their
// Window menu item gets the closed-window mark.
TEST_F(WindowClose, LinkedWindowsAreOnlyHidden) {
  tb::WindowPtr detail = Open(21, "detail", plan_);
  ActivateWin(detail, true);
  EXPECT_TRUE(CloseOneWin(detail, true));
  EXPECT_TRUE(Listed(detail));
  EXPECT_FALSE(Visible(detail));
  EXPECT_EQ(CurWin(), plan_) << "the next document window is activated";

  tb::WindowPtr report = Open(42, "report");
  ASSERT_TRUE(ReportWinInUse());
  struct Case {
    bool with3D, hidden;
  };
  tb::WindowPtr view3D = nullptr;
  for (const Case& c : {Case{false, false}, Case{true, true}, Case{true, true}}) {
    if (c.with3D && view3D == nullptr) view3D = Open(27, "3d");
    if (report == nullptr) report = Open(42, "report");
    tb::ShowWindow(report);
    EXPECT_TRUE(CloseOneWin(report, true));
    // A closed report window is freed (a window opened later may get its address): it is looked for
    // by its kind.
    EXPECT_EQ(FindWin(42) == report, c.hidden) << "3D " << c.with3D;
    if (c.hidden) {
      EXPECT_FALSE(Visible(report));
    } else {
      EXPECT_EQ(FindWin(42), nullptr);
      report = nullptr;
    }
  }
}

TEST_F(WindowClose, ClosingThePlanTakesItsDependentWindowsWithoutQuestions) {
  tb::WindowPtr notes = Open(36, "notes");
  tb::WindowPtr calc = Open(23, "calc");
  tb::WindowPtr message = Open(43, "message");
  tb::WindowPtr other = Open(44, "other");
  SetWinChanged(notes, true);
  SetCurMemberId(7);
  // A question, were one asked, would cancel (a dialog without an answer ends with item 2).
  ActivateWin(plan_, true);
  ASSERT_TRUE(CloseOneWin(plan_, true));
  EXPECT_FALSE(Listed(plan_));
  EXPECT_FALSE(Listed(notes));
  EXPECT_FALSE(Listed(calc));
  EXPECT_FALSE(Listed(message));
  EXPECT_TRUE(Listed(other)) << "a window of another kind stays";
  EXPECT_EQ(CountShown(698), 0);
  EXPECT_EQ(CurMemberId(), 0) << "the shared project's state is cleared with the plan";
  EXPECT_EQ(CurWin(), other) << "the next document window is current";
  plan_ = nullptr;
}

TEST_F(WindowClose, ACancelledSaveQuestionKeepsTheWindowAndStopsClosingAll) {
  // Text documents (44) ask before they close; listings and notes (35 to 42) never do.
  tb::WindowPtr a = Open(44, "a");
  tb::WindowPtr b = Open(44, "b");
  SetWinChanged(b, true);
  ActivateWin(a, true);
  ActivateWin(b, true);
  tb::AnswerModal(698, {tb::ClickItem(2)});
  EXPECT_FALSE(CloseAllWins(false));
  EXPECT_TRUE(IsClosingAll());
  EXPECT_TRUE(Listed(b));
  EXPECT_TRUE(Listed(a)) << "nothing behind the refused window was closed";
  EXPECT_TRUE(Listed(plan_));
  EXPECT_EQ(CountShown(698), 1);
  ClearClosingAllFlag();
  EXPECT_FALSE(IsClosingAll());
  // Answered "don't save", every document goes.
  tb::AnswerModal(698, {tb::ClickItem(3)});
  EXPECT_TRUE(CloseAllWins(true));
  EXPECT_FALSE(IsClosingAll()) << "a close that keeps the program running sets no flag";
  EXPECT_FALSE(Listed(a));
  EXPECT_FALSE(Listed(b));
  EXPECT_FALSE(Listed(plan_));
  plan_ = nullptr;
}

TEST_F(WindowClose, AMessageWindowIsClosedWithoutAQuestion) {
  tb::WindowPtr message = Open(43, "message");
  SetWinChanged(message, true);
  ActivateWin(message, true);
  EXPECT_TRUE(CloseAllWins(false));
  EXPECT_FALSE(Listed(message));
  EXPECT_FALSE(Listed(plan_)) << "the unchanged plan is closed without a question too";
  EXPECT_EQ(CountShown(698), 0);
  EXPECT_EQ(CountStandInCalls("WriteRecentDocsReg"), 1) << "a quit writes the recent documents";
  plan_ = nullptr;
}

TEST_F(WindowClose, ACloseDuringPointInputIsLeftToTheOuterLoop) {
  MainLoopState& loop = LoopState();
  loop.furtherPointInput = 1;
  CloseWin(plan_);
  EXPECT_TRUE(Listed(plan_));
  EXPECT_EQ(loop.pendingState, kStateReclose);
  EXPECT_EQ(loop.rememberedWin, plan_);
  EXPECT_EQ(loop.leave, 1);
  EXPECT_EQ(loop.result, 0);
  // A window of another kind closes at once.
  tb::WindowPtr notes = Open(36, "notes");
  CloseWin(notes);
  EXPECT_FALSE(Listed(notes));
  loop.furtherPointInput = 0;
}

TEST_F(WindowClose, TheQuickViewsPaletteIsOnlyHiddenUnlessForced) {
  SetPaletteShownFlag(14, 0, true);
  const tb::Rect r{80, 600, 300, 760};
  tb::WindowPtr qv = CreateWin(&r, nullptr, "qv", tb::noGrowDocProc, nullptr, 14, 0, nullptr, 0, nullptr);
  ASSERT_NE(qv, nullptr);
  tb::ShowWindow(qv);
  EXPECT_TRUE(CloseOneWin(qv, true));
  EXPECT_TRUE(Listed(qv));
  EXPECT_FALSE(Visible(qv));
  EXPECT_FALSE(GetPaletteShownFlag(14, 0));
  EXPECT_EQ(GetWinRec(qv)->open, 0);
  EXPECT_TRUE(ClosePaletteWin(qv, true));
  EXPECT_FALSE(Listed(qv));
}

TEST_F(WindowClose, ControlsAreDisposedWithTheirRecord) {
  tb::WindowPtr notes = OpenWinOfKind("notes", "notes", 36, nullptr);
  ASSERT_NE(notes, nullptr);
  ASSERT_NE(GetWinRec(notes)->controls, nullptr);
  DisposeWinControls(notes);
  EXPECT_EQ(GetWinRec(notes)->controls, nullptr);
  EXPECT_EQ(reinterpret_cast<tb::WindowPeek>(notes)->controlList, nullptr);
  DisposeWinControls(notes);  // nothing left: nothing done
  EXPECT_TRUE(CloseOneWin(notes, true));
}

}  // namespace

}  // namespace window_close_test
