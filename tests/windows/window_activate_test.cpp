// Activation: the current window and its context, the palettes that follow the front kind, deferral
// during point input, and suspend and resume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/standin_calls.h"
#include "platform/toolbox/balloons.h"
#include "platform/toolbox/events.h"
#include "shell/main_loop.h"
#include "windows/model_windows.h"
#include "windows/window_activate.h"
#include "windows/window_frames.h"
#include "windows_fixture.h"
#include "M/store/env_record.h"

namespace window_activate_test {

namespace {

// Model slot selections, counted by the hooks a test installs.

bool Hilited(tb::WindowPtr w) { return reinterpret_cast<tb::WindowPeek>(w)->hilited != 0; }
bool Visible(tb::WindowPtr w) { return reinterpret_cast<tb::WindowPeek>(w)->visible != 0; }

// The value of the last recorded call of the name (-1 when there was none).
int32_t LastValue(const char* name) {
  int32_t v = -1;
  for (const StandInCall& c : GetStandInCalls()) {
    // No early exit: a later match overwrites an earlier one, which leaves the value of the last
    // call.
    if (c.name == name) v = c.value;
  }
  return v;
}

// Activation works on state that belongs to no single window: the main loop's record, the
// background flag, pending window updates and the log of recorded calls. SetUp resets these so
// that counts and deferred requests from one test can't satisfy another, then makes the plan the
// current window.
class WindowActivate : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetMainLoop();
    ResetWindowUpdates();
    ClearStandInCalls();
    AppInBackground() = false;
    SetCurWin(plan_);
  }
  void TearDown() override {
    ResetMainLoop();
    // Some tests end while the application is still suspended, so the flag is cleared here too.
    AppInBackground() = false;
    tb::ResetBalloonHelp();
    WindowsFixture::TearDown();
  }
  tb::WindowPtr OpenText(const char* name) {
    tb::WindowPtr w = OpenWinOfKind(name, name, 36, nullptr);
    // An EXPECT, because the ASSERT macros return without a value and can't be used in a function
    // that returns one.
    EXPECT_NE(w, nullptr);
    return w;
  }
  // A floating palette of the kind, shown with the front kinds given, open (wanted) or not.
  tb::WindowPtr OpenPalette(WinKind kind, std::initializer_list<int> shownWith, bool open, int16_t left) {
    // 80 wide and 100 high; callers pass lefts 100 apart so that palettes opened together don't
    // overlap.
    const tb::Rect r{40, left, 140, static_cast<int16_t>(left + 80)};
    tb::WindowPtr w = CreateWin(&r, nullptr, "palette", tb::noGrowDocProc, nullptr, kind, 0, nullptr, 0, nullptr);
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return nullptr;
    WinRec* rec = GetWinRec(w);
    // Whether the palette is wanted, which is separate from whether it is visible: a wanted
    // palette is still hidden while a kind outside its set is in front.
    rec->open = open ? 1 : 0;
    // One bit per window kind, the highest bit of each byte first. Kind 20 is byte 20 / 8 = 2 and
    // bit 0x80 >> 4 = 0x08. The OR keeps the kinds already set.
    for (int k : shownWith) rec->shownWith[k / 8] = static_cast<uint8_t>(rec->shownWith[k / 8] | (0x80 >> (k % 8)));
    return w;
  }
};

TEST_F(WindowActivate, ADocumentComesForwardAndTakesTheContext) {
  tb::ShowWindow(plan_);
  ActivateWin(plan_, true);
  tb::WindowPtr text = OpenText("notes");
  ActivateWin(text, true);
  EXPECT_EQ(CurWin(), text);
  EXPECT_EQ(CurWinKind(), 36);
  // Class 3 goes with the text window in front; with no window at all the class is 0, as the next
  // test checks.
  EXPECT_EQ(FrontClass(), 3);
  EXPECT_EQ(GetFrontDocWin(true), text);
  EXPECT_TRUE(Hilited(text));
  EXPECT_FALSE(Hilited(plan_)) << "the old front document is drawn inactive";
  EXPECT_GE(CountStandInCalls("EnableTextMenus"), 1);

  ActivateWin(plan_, true);
  EXPECT_EQ(CurWin(), plan_);
  EXPECT_EQ(GetFrontDocWin(true), plan_);
  EXPECT_EQ(GetWinListWindow(0), plan_) << "the window list follows the screen order";
  EXPECT_EQ(DbWinRef(), plan_) << "the plan's context is the live one";
  EXPECT_EQ(CurDrawRect(), GetWinDrawRect(plan_, 20));
  EXPECT_TRUE(Hilited(plan_));
  EXPECT_FALSE(Hilited(text));
}

TEST_F(WindowActivate, NoWindowClearsTheCurrentOneAndHidesEveryPalette) {
  tb::WindowPtr pal = OpenPalette(6, {20}, true, 600);
  ActivateWin(plan_, true);
  // The palette has to be visible first, or finding it hidden at the end would prove nothing.
  ASSERT_TRUE(Visible(pal));
  ActivateWin(nullptr, true);
  EXPECT_EQ(CurWin(), nullptr);
  EXPECT_EQ(CurWinKind(), 0);
  EXPECT_EQ(GetCurDocWin(), nullptr);
  EXPECT_EQ(FrontClass(), 0);
  EXPECT_TRUE(tb::EmptyRect(&CurDrawRect()));
  EXPECT_FALSE(Visible(pal));
}

// Which palettes are shown with the current window: those whose set holds its kind and that are open.
TEST_F(WindowActivate, PalettesFollowTheFrontKind) {
  tb::WindowPtr coords = OpenPalette(6, {20, 21, 22}, true, 500);
  tb::WindowPtr watch = OpenPalette(7, {24, 28, 44}, true, 600);
  // Its set holds kinds 20 and 44, so only the cleared open flag can keep it hidden when the plan
  // or the report is in front.
  tb::WindowPtr closed = OpenPalette(11, {20, 44}, false, 700);
  tb::WindowPtr report = OpenWinOfKind("report", "report", 44, nullptr);
  tb::WindowPtr text = OpenText("notes");
  ASSERT_NE(report, nullptr);
  struct Case {
    tb::WindowPtr window;
    bool coords, watch;
  };
  // The plan comes up twice, the second time after the text window has hidden both palettes, so
  // showing a palette again is covered as well as hiding it. The last case has no window and must
  // hide everything.
  const Case cases[] = {{plan_, true, false}, {report, false, true}, {text, false, false}, {plan_, true, false},
                        {nullptr, false, false}};
  for (const Case& c : cases) {
    ActivateWin(c.window, true);
    const int16_t kind = GetWinKind(c.window);
    EXPECT_EQ(Visible(coords), c.coords) << "kind " << kind;
    EXPECT_EQ(Visible(watch), c.watch) << "kind " << kind;
    EXPECT_FALSE(Visible(closed)) << "a palette the user closed stays hidden, kind " << kind;
    EXPECT_EQ(CurWin(), c.window);
  }
}

// Showing and hiding by kind: a document hidden while current hands the activation to the next
// visible document; another floating window that is hidden is closed.
TEST_F(WindowActivate, ShowHideWinGoesByTheWindowsKind) {
  tb::ShowWindow(plan_);
  ActivateWin(plan_, true);
  tb::WindowPtr text = OpenText("notes");
  ShowHideWin(text, true);
  EXPECT_TRUE(Visible(text));
  ActivateWin(text, true);
  ASSERT_EQ(CurWin(), text);
  // Hiding the current document has to hand over the activation, or the current window would be
  // one that can't be seen.
  ShowHideWin(text, false);
  EXPECT_FALSE(Visible(text));
  EXPECT_EQ(CurWin(), plan_) << "the next visible document takes over";
  EXPECT_GE(GetWinListIndex(text), 0) << "hidden, not closed";
  // Hiding a window that is not current leaves the current one alone.
  ShowHideWin(text, true);
  EXPECT_TRUE(Visible(text));
  EXPECT_EQ(CurWin(), plan_);
  ShowHideWin(text, false);
  EXPECT_EQ(CurWin(), plan_);

  // Made with open cleared, so the 1 checked after showing it must come from ShowHideWin.
  tb::WindowPtr pal = OpenPalette(6, {20}, false, 600);
  ShowHideWin(pal, true);
  EXPECT_TRUE(Visible(pal));
  EXPECT_EQ(GetWinRec(pal)->open, 1) << "wanted from now on";
  ShowHideWin(pal, false);
  // Looked up by kind because pal no longer points to a window once it is closed.
  EXPECT_EQ(FindWin(6), nullptr) << "a hidden floating window that is no tool palette is closed";
  ShowHideWin(nullptr, true);  // nothing to do
}

TEST_F(WindowActivate, ActivatingAPaletteKeepsTheCurrentWindow) {
  ActivateWin(plan_, true);
  tb::WindowPtr a = OpenPalette(6, {20}, true, 500);
  tb::WindowPtr b = OpenPalette(7, {20}, true, 600);
  // The plan is activated again after both palettes are made, which gives the steps below a known
  // start.
  ActivateWin(plan_, true);
  ActivateWin(a, false);
  EXPECT_EQ(CurWin(), plan_);
  // The top window, the window list and the toolbox's own order must agree on which window is in
  // front.
  EXPECT_EQ(GetTopWin(), a);
  EXPECT_EQ(GetWinListWindow(0), a);
  EXPECT_EQ(tb::FrontWindow(), a);
  ActivateWin(b, false);
  EXPECT_EQ(GetTopWin(), b);
  // The palette activated last lies directly before the earlier one, both still ahead of the
  // documents.
  EXPECT_EQ(tb::GetNextWindow(b), a);
  EXPECT_EQ(CurWin(), plan_);
  EXPECT_TRUE(AreWinsOrdered()) << "palettes stay in front of the documents";
}

TEST_F(WindowActivate, ActivationDuringPointInputIsLeftToTheOuterLoop) {
  ActivateWin(plan_, true);
  tb::WindowPtr text = OpenText("notes");
  // Puts the plan back in front after the text window was opened, so that finding it current below
  // means the later activation was held back.
  ActivateWin(plan_, true);
  MainLoopState& loop = LoopState();
  // Marks a point input as running. From here ActivateWin only notes the request in the loop
  // state: the pending state, the window to activate, and the leave flag that ends the nested
  // loop.
  loop.firstPointInput = 1;
  ActivateWin(text, true);
  EXPECT_EQ(CurWin(), plan_) << "nothing is activated inside the nested loop";
  EXPECT_EQ(GetFrontDocWin(false), plan_);
  EXPECT_EQ(loop.pendingState, kStateReactivate);
  EXPECT_EQ(loop.rememberedWin, text);
  EXPECT_EQ(loop.leave, 1);
  EXPECT_EQ(loop.result, 0) << "the input ends cancelled";
  // The outer loop handles the remembered click once the input is over.
  loop.firstPointInput = 0;
  loop.leave = 0;
  ClickOtherWin(loop.rememberedWin);
  EXPECT_EQ(CurWin(), text);
}

TEST_F(WindowActivate, SuspendDrawsInactiveAndSetsTheSleepTime) {
  ActivateWin(plan_, true);
  ASSERT_TRUE(Hilited(plan_));
  struct Case {
    uint8_t longOperation;
    uint32_t sleep;
  };
  // The sleep time while suspended is 32767 normally and 300 while a long operation is running.
  // Resuming sets it back to 0 in both cases, so the second pass starts from the same state as the
  // first.
  for (const Case& c : {Case{0, 32767}, Case{1, 300}}) {
    LoopState().longOperation = c.longOperation;
    SuspendApp();
    EXPECT_EQ(LoopState().sleepTime, c.sleep);
    EXPECT_FALSE(Hilited(plan_));
    EXPECT_TRUE(AppInBackground());
    ResumeApp(true, false);
    EXPECT_EQ(LoopState().sleepTime, 0u);
    EXPECT_TRUE(Hilited(plan_)) << "the current window is activated again";
    EXPECT_FALSE(AppInBackground());
  }
  // Set back because the flag changes the sleep time of a later suspend.
  LoopState().longOperation = 0;
}

TEST_F(WindowActivate, ActivationInTheBackgroundDrawsTheWindowInactive) {
  ActivateWin(plan_, true);
  tb::WindowPtr text = OpenText("notes");
  SuspendApp();
  ActivateWin(text, true);
  // Becoming current and being drawn active are separate: in the background the first happens
  // without the second.
  EXPECT_EQ(CurWin(), text);
  EXPECT_FALSE(Hilited(text));
}

TEST_F(WindowActivate, AResumeWhileAWindowIsDrawnIsReplayedLater) {
  ActivateWin(plan_, true);
  SuspendApp();
  // Each pass sets just one of the two drawing flags, which shows that either alone is enough to
  // put off the resume.
  for (int which = 0; which < 2; ++which) {
    // Clears the request noted by the first pass, so the second must record its own. The
    // application is still in the background then, since the first resume was put off.
    ResetMainLoop();
    DrawFlags() = WinDrawFlags{};
    if (which == 0) DrawFlags().planDrawing = 1;
    else DrawFlags().contentsDrawing = 1;
    ResumeApp(true, false);
    EXPECT_EQ(LoopState().pendingState, kStateReactivate);
    EXPECT_EQ(LoopState().rememberedWin, plan_);
    EXPECT_TRUE(AppInBackground()) << "nothing of the resume is done yet";
  }
  // A drawing flag left set would put off later resumes as well.
  DrawFlags() = WinDrawFlags{};
}

TEST_F(WindowActivate, ReactivationLeavesTheContextWindowAlone) {
  ActivateWin(plan_, true);
  tb::Rect r{60, 60, 400, 500};
  tb::WindowPtr calc = CreateWin(&r, "calc", "calc", tb::zoomDocProc, nullptr, 23, 0, nullptr, 0, nullptr);
  ASSERT_NE(calc, nullptr);
  ActivateWin(calc, true);
  ASSERT_EQ(CurWin(), calc);
  // Another 3D environment entry is current: what selects the plan's (entry 0) shows.
  SelectViewSlot(3);
  // Work on the plan loads its context quietly; a reactivation meanwhile keeps it loaded.
  StoreWinContext(DbWinRef());
  LoadWinContext(plan_, true);
  ASSERT_EQ(DbWinRef(), plan_);
  ReactivateCurWin();
  EXPECT_EQ(CurWin(), calc);
  EXPECT_EQ(DbWinRef(), plan_);
  // Back to 0: the quiet mode lasts only for the reactivation itself.
  EXPECT_EQ(QuietActivation(), 0);
  EXPECT_EQ(CurView3DState(), EnvEntryView(3)) << "the quiet reactivation kept the 3D model slot";
  EXPECT_TRUE(Hilited(calc));
  ActivateWin(plan_, true);
  EXPECT_EQ(CurView3DState(), EnvEntryView(0)) << "a plain activation of the plan window selects the plan's model";
}

TEST_F(WindowActivate, PlanWindowPendingWorkIsDoneOnActivation) {
  tb::WindowPtr text = OpenText("notes");
  ActivateWin(text, true);
  // Set while another window is current, so the work has to wait for the plan's next activation.
  GetWinRec(plan_)->pendingA = 1;
  GetWinRec(plan_)->pendingB = 1;
  ActivateWin(plan_, true);
  EXPECT_EQ(CountStandInCalls("DoPlanPendingWork"), 1);
  // The two flags travel as bits of one value, 1 + 2 = 3.
  EXPECT_EQ(LastValue("DoPlanPendingWork"), 3) << "both flags are handed on";
  EXPECT_EQ(GetWinRec(plan_)->pendingA, 0);
  EXPECT_EQ(GetWinRec(plan_)->pendingB, 0);
  // Leaving the plan and coming back must not repeat the work, as both flags were cleared when it
  // was done.
  ActivateWin(text, true);
  ActivateWin(plan_, true);
  EXPECT_EQ(CountStandInCalls("DoPlanPendingWork"), 1) << "done once";
}

TEST_F(WindowActivate, PalettesOfTheKinds) {
  struct Case {
    int16_t kind, palette;
  };
  // Two kinds for each palette, and kind 0, which is the current kind when there is no window,
  // falls to palette 1.
  for (const Case& c : {Case{20, 1}, Case{36, 1}, Case{27, 2}, Case{28, 2}, Case{30, 3}, Case{31, 3}, Case{0, 1}}) {
    EXPECT_EQ(PaletteOfKind(c.kind), c.palette) << c.kind;
  }
}

TEST_F(WindowActivate, LinkedKindsAnswerTheirOwner) {
  tb::Rect r{60, 60, 400, 500};
  // Kind 21 with the plan as its owner. While it is current, CurWin gives the detail window itself
  // but GetCurDocWin gives the plan.
  tb::WindowPtr detail = CreateWin(&r, "d", "d", tb::zoomDocProc, nullptr, 21, 0, nullptr, 0, plan_);
  ASSERT_NE(detail, nullptr);
  ActivateWin(detail, true);
  ASSERT_EQ(CurWin(), detail);
  EXPECT_EQ(GetCurDocWin(), plan_);
  ActivateWin(plan_, true);
  EXPECT_EQ(GetCurDocWin(), plan_);
}

TEST_F(WindowActivate, BalloonsAreTurnedOffOnce) {
  tb::HMSetBalloons(tb::kTrue);
  // The result tells whether the call changed anything: true when balloons were on, false when
  // there was nothing to turn off.
  EXPECT_TRUE(TurnBalloonsOff());
  EXPECT_FALSE(tb::HMGetBalloons());
  EXPECT_FALSE(TurnBalloonsOff()) << "they were off already";
}

}  // namespace

}  // namespace window_activate_test
