// Point input and the loop around it: nested loops ended by clicks, keys and pending states on the
// headless screen, the rubber band drawn and erased, menu commands deferred to the outer loop, the
// palette's idle time and the once-per-pass alert flag.
#include "shell/point_input.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/standin_calls.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "shell/app/commands/menu_3d.h"
#include "base/tools_typesets.h"
#include "dialogs/alerts.h"
#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/misc.h"
#include "platform/ui_fixture.h"
#include "shell/main_loop.h"
#include "shell/menu_dispatch.h"
#include "tools/cursor_track.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "windows/loop_windows.h"
#include "windows/palettes.h"
#include "windows/window_updates.h"
#include "support/window_rig.h"
#include "windows/open_windows.h"
#include "windows/section_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_create.h"
#include "windows/window_records.h"
#include "windows/window_list.h"

namespace point_input_test {

namespace {

class PointInputTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetMainLoop();
    ResetLoopWin();
    ResetLoopTools();
    ResetCursorTrack();
    ResetMenuDispatch();
    ResetScreenView();  // one model unit a pixel, whatever window an earlier test opened
    ClearStandInCalls();
    const tb::Rect bounds{60, 40, 360, 440};
    win_ = tb::NewCWindow(nullptr, &bounds, uitest::P("Plan").data(), tb::kTrue, tb::zoomDocProc, tb::kFrontmost,
                          tb::kTrue, 0);
    ListPortAsWindow(reinterpret_cast<tb::GrafPtr>(win_), kWinKindPlan);
    SetCurWin(win_);
    tb::SetPort(reinterpret_cast<tb::GrafPtr>(win_));
    // The current window's drawing area, as the program keeps it for the window in front (an earlier
    // test's window would leave its own).
    gDrawRect() = GetWinDrawRect(win_, kWinKindPlan);
  }
  void TearDown() override {
    Reset3DMenuHooks();
    SetMainLoopIdleProc(nullptr);
    UnlistPort(reinterpret_cast<tb::GrafPtr>(win_));
    tb::DisposeWindow(win_);
    LoopState() = MainLoopState{};
    UiTest::TearDown();
  }
  // A global place inside the window's drawing area.
  tb::Point InDrawArea() const { return tb::Point{200, 200}; }
  tb::WindowPtr win_ = nullptr;
};

// The running loop's input flags as a ScriptCall saw them.
struct Seen {
  bool inputRunning = false;
};

TEST_F(PointInputTest, ClickMethodOneEndsTheInputOnTheMouseDown) {
  // The point given is the model point under the click (the window's local place through the screen
  // mapping), whatever point an earlier input left.
  LoopTools().clickMethod = 1;
  LoopTools().inputPoint = Coord{3.5, -1.25};
  tb::ScriptClick(InDrawArea());
  Coord point{};
  EXPECT_EQ(GetInputPoint(&point, nullptr), 1);
  const Coord under = PtToCoord(tb::Point{static_cast<int16_t>(InDrawArea().v - 60), static_cast<int16_t>(InDrawArea().h - 40)});
  EXPECT_EQ(point.x, under.x);
  EXPECT_EQ(point.y, under.y);
  EXPECT_EQ(point.x, 160.0) << "one model unit a pixel, from the window's left edge at 40";
  EXPECT_EQ(LoopState().firstPointInput, 0);
  EXPECT_EQ(LoopState().leave, 0) << "the caller of a nested loop clears the leave flag";
  EXPECT_EQ(LoopState().nesting, 0);
}

TEST_F(PointInputTest, ClickMethodTwoEndsTheInputOnlyOnTheMouseUp) {
  LoopTools().clickMethod = 2;
  Seen seen;
  tb::ScriptMouseMove(InDrawArea());
  tb::ScriptMouseDown();
  tb::ScriptWait(2);
  tb::ScriptCall([](void* data) { static_cast<Seen*>(data)->inputRunning = LoopState().firstPointInput != 0; }, &seen);
  tb::ScriptMouseUp();
  EXPECT_EQ(GetInputPoint(nullptr, nullptr), 1);
  EXPECT_TRUE(seen.inputRunning) << "the mouse-down alone did not end the input";
  EXPECT_EQ(CountStandInCalls("DoToolClick"), 0) << "a tool click is not dispatched during point input";
}

TEST_F(PointInputTest, DeskClickCancels) {
  LoopTools().clickMethod = 1;
  tb::ScriptClick(tb::Point{450, 600});  // below the window, on the desk
  EXPECT_EQ(GetInputPoint(nullptr, nullptr), 0);
}

TEST_F(PointInputTest, RubberLineIsDrawnAndErasedOnceOnlyInItsMode) {
  for (int16_t mode : {7, 4}) {
    LoopTools().feedbackMode = mode;
    bool shownDuring = false;
    tb::ScriptCall([](void* data) { *static_cast<bool*>(data) = IsRubberShown(); }, &shownDuring);
    tb::ScriptType(13, 36);  // return: done
    EXPECT_EQ(GetPointFrom(Coord{0, 0}, nullptr, nullptr, nullptr, nullptr), 1) << mode;
    EXPECT_EQ(shownDuring, mode == 7) << "the rubber is on the screen while the point is asked " << mode;
    EXPECT_FALSE(IsRubberShown()) << "and erased when it is given " << mode;
  }
}

TEST_F(PointInputTest, GrowBoxCancelOfAMarqueeDragLeavesFeedbackModeZero) {
  for (int16_t mode : {1, 4}) {
    LoopTools().feedbackMode = mode;
    // The window is grown by a drag in its grow box; the release waits in the script.
    tb::FlushEvents(tb::everyEvent, 0);
    tb::ScriptMouseMove(tb::Point{355, 435});
    tb::ScriptMouseDown();
    tb::ScriptMouseMove(tb::Point{375, 470});
    tb::ScriptMouseUp();
    tb::EventRecord down{};
    while (!tb::GetNextEvent(tb::mDownMask, &down)) {
    }
    LoopState().pendingState = kStateGrow;
    LoopState().pendingEvent = down;
    LoopState().eventWin = win_;
    EXPECT_EQ(GetPointFrom(Coord{0, 0}, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(LoopTools().feedbackMode, mode == 1 ? 0 : mode);
  }
  DisposeDispLists();  // the lists the redraws after the resizes recorded
}

TEST_F(PointInputTest, BackspaceCancelsAndReturnFinishes) {
  tb::PostEvent(tb::keyDown, 8);
  EXPECT_EQ(GetInputPoint(nullptr, nullptr), 0);
  tb::PostEvent(tb::keyDown, 3);  // enter
  EXPECT_EQ(GetInputPoint(nullptr, nullptr), 1);
}

// The outer loop's idle procedure of the deferral test: the first idle pass runs a point input
// during which the menu command arrives; a later one ends the loop.
struct Deferral {
  int16_t menu = 130;
  int16_t item = 4;  // an item whose stand-in records its call whatever the front window
  const char* handler = "DoEditMenu";
  uint8_t inputResult = 9;
  int inputs = 0;
  int callsWhenInputEnded = -1;
};
Deferral* gDeferral = nullptr;

void DeferralIdle() {
  Deferral& d = *gDeferral;
  if (d.inputs++ > 0) {
    SetLeaveLoop(true);
    return;
  }
  MainLoopState& loop = LoopState();
  loop.pendingMenu = d.menu;
  loop.pendingItem = d.item;
  loop.pendingState = kStateMenu;
  loop.pendingEvent = tb::EventRecord{tb::mouseDown, 0, 0, tb::Point{-10, 30}, 0};
  d.inputResult = GetPointFrom(Coord{0, 0}, nullptr, nullptr, nullptr, nullptr);
  d.callsWhenInputEnded = CountStandInCalls(d.handler);
}

TEST_F(PointInputTest, MenuChoiceDuringInputIn3DCancelsItAndRunsOutside) {
  const struct {
    int16_t menu;
    int16_t item;
    const char* handler;
  } menus[] = {{129, 13, "DoFileMenu"}, {130, 4, "DoEditMenu"}, {132, 5, "DoCuttingPlanesDlg"}};
  // The cutting planes dialog is modal: the menu's route to it is what is counted here.
  Get3DMenuHooks().cuttingPlanesDlg = [] {
    RecordStandInCall("DoCuttingPlanesDlg");
    return false;
  };
  for (const auto& m : menus) {
    ClearStandInCalls();
    ListPortAsWindow(win_, kWinKind3D);
    SetCurWin(win_);
    Deferral d;
    d.menu = m.menu;
    d.item = m.item;
    d.handler = m.handler;
    gDeferral = &d;
    SetMainLoopIdleProc(DeferralIdle);
    MainEventLoop();
    EXPECT_EQ(d.inputResult, 0) << m.menu << ": the point input was cancelled";
    EXPECT_EQ(d.callsWhenInputEnded, 0) << m.menu << ": the command did not run inside the input";
    EXPECT_EQ(CountStandInCalls(m.handler), 1) << m.menu << ": it ran once in the outer loop";
  }
  // Another menu runs at once inside the input (the object tool's dialog, counted here).
  SetLibToolSettingsProc(nullptr);
  ClearStandInCalls();
  Deferral d;
  gDeferral = &d;
  SetMainLoopIdleProc([] {
    Deferral& dd = *gDeferral;
    if (dd.inputs++ > 0) {
      SetLeaveLoop(true);
      return;
    }
    LoopState().pendingMenu = 131;
    LoopState().pendingItem = 14;  // the object defaults dialog
    LoopState().pendingState = kStateMenu;
    tb::PostEvent(tb::keyDown, 13);
    dd.inputResult = GetPointFrom(Coord{0, 0}, nullptr, nullptr, nullptr, nullptr);
    dd.callsWhenInputEnded = CountStandInCalls("DoLibToolSettings");
  });
  MainEventLoop();
  EXPECT_EQ(d.inputResult, 1);
  EXPECT_EQ(d.callsWhenInputEnded, 1);
}

int gPasses = 0;

TEST_F(PointInputTest, APaletteDialogInFrontThatHoldsNoKeysGetsNoIdleTime) {
  // A palette dialog (kind 10) brought to the top of the layers by its activation.
  const tb::Rect bounds{70, 460, 170, 560};
  tb::WindowPtr palette = tb::NewCWindow(nullptr, &bounds, uitest::P("Palette").data(), tb::kTrue, tb::documentProc,
                                         tb::kFrontmost, tb::kFalse, 0);
  ListPortAsWindow(reinterpret_cast<tb::GrafPtr>(palette), kPaletteWinKind);
  ActivateWin(palette, false);
  ASSERT_EQ(FrontPalette(), palette);
  ASSERT_TRUE(FrontPaletteIsDlg());
  ASSERT_FALSE(PaletteHoldsKeys());
  EXPECT_EQ(CurWin(), reinterpret_cast<tb::GrafPtr>(win_)) << "activating a palette keeps the current window";
  ClearStandInCalls();
  gPasses = 0;
  SetMainLoopIdleProc([] {
    if (++gPasses == 5) SetLeaveLoop(true);
  });
  MainEventLoop();
  EXPECT_EQ(CountStandInCalls("DispatchPaletteEvent"), 0);
  UnlistPort(reinterpret_cast<tb::GrafPtr>(palette));
  tb::DisposeWindow(palette);
}

TEST_F(PointInputTest, AlertFlagIsClearedOncePerPass) {
  gPasses = 0;
  static bool clearedEachPass = true;
  clearedEachPass = true;
  SetMainLoopIdleProc([] {
    if (gPasses > 0 && IsAlertShown()) clearedEachPass = false;
    SetAlertShown(true);
    if (++gPasses == 4) SetLeaveLoop(true);
  });
  MainEventLoop();
  EXPECT_TRUE(clearedEachPass);
  EXPECT_FALSE(IsAlertShown()) << "cleared after the last pass as well";
}

// Damaged check sums after an input: dialog 1308 once in the next pass; its Quit button goes through
// the quit request (the windows are closed with their questions), Continue goes on.
TEST_F(PointInputTest, DamagedCheckSumsAskOnceAndQuitThroughTheQuitRequest) {
  Load(R"(DLOG 1308
    rect 140 110 270 530
    proc dbox
    visible no
    items 1308

DITL 1308
    button rect 96 320 116 404 "Quit"
    button rect 96 226 116 310 "Continue"
    static rect 14 16 84 404 "Damaged."
)");
  // The check repairs what it counted: two damaged records, then none.
  static int32_t damaged = 0;
  SetCheckSumCounter([]() -> int32_t { return std::exchange(damaged, 0); });
  ElemCheckPref() = 1;
  // The fixture's plan port gives way to a real plan window (hidden, it asks for no updates).
  tb::HideWindow(win_);
  tb::WindowPtr plan = OpenWinOfKind(nullptr, nullptr, kWinKindPlan, nullptr);
  ASSERT_NE(plan, nullptr);
  ASSERT_EQ(CountProgramWins(), 1);
  // Continue: the loop goes on; the check runs again only after the next input.
  tb::ClearModalLog();
  damaged = 2;
  tb::AnswerModal(1308, {tb::ClickItem(2)});
  tb::PostEvent(tb::keyDown, 'a');
  gPasses = 0;
  SetMainLoopIdleProc([] {
    if (++gPasses == 6) SetLeaveLoop(true);
  });
  MainEventLoop();
  ASSERT_EQ(tb::GetModalLog().size(), 1u);
  EXPECT_EQ(tb::GetModalLog()[0].id, 1308);
  EXPECT_EQ(CountProgramWins(), 1);
  // Quit: the windows are closed through the quit request and the loop ends.
  tb::ClearModalLog();
  damaged = 2;
  tb::AnswerModal(1308, {tb::ClickItem(1)});
  tb::PostEvent(tb::keyDown, 'a');
  gPasses = 0;
  SetMainLoopIdleProc([] {
    if (++gPasses == 50) SetLeaveLoop(true);  // not reached when the quit works
  });
  MainEventLoop();
  EXPECT_LT(gPasses, 50);
  ASSERT_EQ(tb::GetModalLog().size(), 1u);
  EXPECT_EQ(tb::GetModalLog()[0].item, 1);
  EXPECT_EQ(CountProgramWins(), 0) << "the windows were closed by the quit request";
  EXPECT_FALSE(IsClosingAll()) << "the quit flag is cleared again";
  SetCheckSumCounter(nullptr);
  ElemCheckPref() = 0;
}

// The poll of a long operation with a window in front: command-period breaks (not in a strictly
// restricted operation), a window drag is dispatched at once, other input waits.
TEST_F(PointInputTest, LongOperationPollBreaksOnCommandPeriod) {
  auto post = [](tb::EventKind what, uint32_t message, tb::Point where, tb::EventModifiers mods) {
    tb::PostEventRecord(tb::EventRecord{what, message, tb::TickCount(), where, mods});
  };
  tb::FlushEvents(tb::everyEvent, 0);
  post(tb::keyDown, 'a', tb::Point{200, 200}, 0);
  EXPECT_FALSE(PollInputDuringOperation()) << "a plain key does not stop the operation";
  EXPECT_EQ(CountStandInCalls("DispatchPaletteEvent"), 0) << "nor is it typed into the Info box now";
  LoopState().strictOperation = 1;
  post(tb::keyDown, '.', tb::Point{200, 200}, tb::cmdKey);
  EXPECT_FALSE(PollInputDuringOperation());
  LoopState().strictOperation = 0;
  // A drag in the window's title bar, then command-period.
  const tb::Rect before = (**reinterpret_cast<tb::WindowPeek>(win_)->contRgn).rgnBBox;
  tb::ScriptDrag(tb::Point{50, 200}, tb::Point{70, 230}, 10);
  tb::ScriptCall([](void*) { tb::PostEventRecord(tb::EventRecord{tb::keyDown, '.', 0, tb::Point{200, 200}, tb::cmdKey}); },
                 nullptr);
  bool broke = false;
  for (int i = 0; i < 8 && !broke; ++i) broke = PollInputDuringOperation();
  EXPECT_TRUE(broke);
  const tb::Rect after = (**reinterpret_cast<tb::WindowPeek>(win_)->contRgn).rgnBBox;
  EXPECT_EQ(after.top - before.top, 20) << "the window was dragged during the operation";
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_TRUE(IsUserBreak());
  EXPECT_TRUE(PollInputDuringOperation()) << "the break stays until it is cleared";
  ClearUserBreak();
  EXPECT_FALSE(IsUserBreak());
  EXPECT_EQ(LoopState().longOperation, 0);
}

// Escape typed while an operation runs with a window in front breaks it as command-period does, with
// its key-up queued behind it or a key-up of an earlier key before it; the key is taken (not typed
// into a palette afterwards).
TEST_F(PointInputTest, LongOperationPollBreaksOnEscape) {
  auto post = [](tb::EventKind what, uint32_t message) {
    tb::PostEventRecord(tb::EventRecord{what, message, tb::TickCount(), tb::Point{200, 200}, 0});
  };
  const struct {
    const char* what;
    std::vector<std::pair<tb::EventKind, uint32_t>> queued;
  } cases[] = {
      {"escape down and up", {{tb::keyDown, 0x1B}, {tb::keyUp, 0x1B}}},
      {"a key-up before escape", {{tb::keyUp, 'a'}, {tb::keyDown, 0x1B}, {tb::keyUp, 0x1B}}},
      {"escape repeating", {{tb::autoKey, 0x1B}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tb::FlushEvents(tb::everyEvent, 0);
    for (const auto& [what, message] : c.queued) post(what, message);
    EXPECT_TRUE(PollInputDuringOperation());
    EXPECT_TRUE(IsUserBreak());
    ClearUserBreak();
    tb::EventRecord e{};
    EXPECT_FALSE(tb::EventAvail(tb::keyDownMask | tb::autoKeyMask, &e)) << "the Escape was taken";
    EXPECT_EQ(CountStandInCalls("DispatchPaletteEvent"), 0) << "nor typed into a palette";
    EXPECT_EQ(LoopState().longOperation, 0);
  }
}

// Clicks in the plan window that come while an operation draws are no input the operation takes:
// they wait in the queue, in their order, for the loop after it (a wall chain's next corners clicked
// quickly); command-period typed behind them still breaks the operation.
TEST_F(PointInputTest, ThePollLeavesClicksInTheWindowQueued) {
  tb::FlushEvents(tb::everyEvent, 0);
  auto post = [](tb::EventKind what, tb::Point where, uint32_t message, tb::EventModifiers mods) {
    tb::PostEventRecord(tb::EventRecord{what, message, tb::TickCount(), where, mods});
  };
  const tb::Point a = InDrawArea();
  const tb::Point b{static_cast<int16_t>(a.v + 20), static_cast<int16_t>(a.h + 30)};
  post(tb::mouseDown, a, 0, 0);
  post(tb::mouseUp, a, 0, 0);
  post(tb::mouseDown, b, 0, 0);
  post(tb::mouseUp, b, 0, 0);
  EXPECT_FALSE(PollInputDuringOperation());
  EXPECT_EQ(tb::CountQueuedEvents(), 4) << "no click is lost";
  post(tb::keyDown, a, '.', tb::cmdKey);
  EXPECT_TRUE(PollInputDuringOperation()) << "the break key behind the clicks counts";
  ClearUserBreak();
  std::vector<std::pair<int, int>> left;
  tb::EventRecord e{};
  while (tb::GetNextEvent(tb::everyEvent & ~tb::updateMask & ~tb::activMask, &e)) left.emplace_back(e.what, e.where.h);
  const std::vector<std::pair<int, int>> expected{
      {tb::mouseDown, a.h}, {tb::mouseUp, a.h}, {tb::mouseDown, b.h}, {tb::mouseUp, b.h}};
  EXPECT_EQ(left, expected) << "the clicks are left in their order, the break key taken";
  EXPECT_EQ(LoopState().longOperation, 0);
}

// Escape typed while a point input runs (the flag the point input sets while it waits for a point)
// and its window draws: the drawing stops and the key waits in the queue for the input's loop, which
// gives the input up with it (the program test of Escape in Multiply drives the whole path).
TEST_F(PointInputTest, ThePollLeavesEscapeQueuedForARunningPointInput) {
  tb::FlushEvents(tb::everyEvent, 0);
  tb::PostEventRecord(tb::EventRecord{tb::keyDown, 0x1B, tb::TickCount(), tb::Point{200, 200}, 0});
  LoopState().furtherPointInput = 1;
  EXPECT_TRUE(PollInputDuringOperation()) << "the drawing stops";
  ClearUserBreak();
  tb::EventRecord e{};
  ASSERT_TRUE(tb::GetNextEvent(tb::keyDownMask, &e)) << "Escape stays for the input";
  EXPECT_EQ(e.message & tb::charCodeMask, 0x1Bu);
  LoopState().furtherPointInput = 0;
  EXPECT_EQ(LoopState().longOperation, 0);
}

// With no window in front the poll looks through the queued keys for the break key: it takes only
// that one, and the keys typed during the operation stay queued, in their order, however many.
TEST_F(PointInputTest, ThePollForTheBreakKeyLeavesTypedKeysQueued) {
  tb::HideWindow(win_);
  ASSERT_EQ(tb::FrontWindow(), nullptr);
  tb::FlushEvents(tb::everyEvent, 0);
  auto key = [](char ch, tb::EventModifiers mods) {
    tb::PostEventRecord(tb::EventRecord{tb::keyDown, static_cast<uint32_t>(ch), tb::TickCount(), tb::Point{0, 0}, mods});
  };
  const std::string typed = "abcdefghijklmnop";  // more than the poll ever took
  for (char ch : typed) key(ch, 0);
  EXPECT_FALSE(PollInputDuringOperation());
  EXPECT_EQ(tb::CountQueuedEvents(), static_cast<int>(typed.size())) << "nothing typed is lost";
  key('.', tb::cmdKey);
  key('q', 0);
  EXPECT_TRUE(PollInputDuringOperation());
  ClearUserBreak();
  std::string left;
  tb::EventRecord e{};
  while (tb::GetNextEvent(tb::keyDownMask, &e)) left += static_cast<char>(e.message & tb::charCodeMask);
  EXPECT_EQ(left, typed + "q") << "only command-period was taken";
  tb::ShowWindow(win_);
}

TEST_F(PointInputTest, TextFieldInputEndedByAClickOutsideReportsTheClick) {
  SetToolCode(kTextTool);
  LoopTools().textFieldExists = true;
  LoopTools().textField = tb::Rect{10, 10, 30, 110};  // local
  // A pixel of the field's frame (two pixels outside the field) before, while the field is typed
  // into, and after; once the field is up, a key is typed into it and a click outside ends it.
  static tb::Point framePt, outside;
  static tb::RGBColor during;
  static bool sampled;
  framePt = tb::Point{8, 50};
  tb::LocalToGlobal(&framePt);
  outside = InDrawArea();
  sampled = false;
  // The window's first update is taken now: drawn during the input it would erase the frame (the
  // update waits in the queue only when the tests before this one left the loop's passes elsewhere).
  tb::BeginUpdate(win_);
  tb::EndUpdate(win_);
  const tb::RGBColor before = uitest::Pixel(framePt.h, framePt.v);
  SetMainLoopIdleProc([] {
    if (sampled || LoopTools().textInput != 3) return;
    during = uitest::Pixel(framePt.h, framePt.v);
    sampled = true;
    tb::PostEvent(tb::keyDown, 'x');
    tb::ScriptClick(outside);
  });
  tb::Point at{};
  bool clicked = false;
  EXPECT_EQ(InputTextField(&at, &clicked), 1);
  SetMainLoopIdleProc(nullptr);
  EXPECT_TRUE(clicked);
  tb::Point local = InDrawArea();
  tb::GlobalToLocal(&local);
  EXPECT_EQ(at.h, local.h);
  EXPECT_EQ(at.v, local.v);
  const tb::RGBColor after = uitest::Pixel(framePt.h, framePt.v);
  ASSERT_TRUE(sampled);
  EXPECT_NE(during.red, before.red) << "the frame is drawn while the field is typed into";
  EXPECT_EQ(after.red, before.red) << "and removed after";
  EXPECT_EQ(LoopTools().textInput, 0);
  LoopTools().textFieldExists = false;
  EXPECT_EQ(InputTextField(&at, &clicked), 0) << "no field: nothing to type into";
}

TEST_F(PointInputTest, MarqueeOfNoWidthIsRemoved) {
  SetToolCode(kMarqueeTool);
  for (double dx : {0.0, 12.0}) {
    ClearStandInCalls();
    LoopTools().inputPoint = Coord{5.0 + dx, 20.0};
    tb::PostEvent(tb::keyDown, 13);
    EXPECT_EQ(InputMarquee(Coord{5.0, 7.0}), dx != 0) << dx;
    EXPECT_EQ(CurMarquee().area.empty, dx != 0 ? 0 : 1) << "a marquee of no width is emptied " << dx;
  }
}

TEST_F(PointInputTest, ArrowsNudgeTheMarqueeByOnePixel) {
  ScreenMapping().scaleH = 0.5;
  ScreenMapping().scaleV = 0.25;
  SetMarqueeBox(Box{0, 0, 2, 2});
  SetToolCode(kArrowTool);
  NudgeMarquee(29);
  EXPECT_EQ(GetMarqueeBox().xMin, 0.0) << "only the marquee tool nudges";
  SetToolCode(kMarqueeTool);
  NudgeMarquee(29);
  NudgeMarquee(30);
  EXPECT_EQ(GetMarqueeBox().xMin, 0.5);
  EXPECT_EQ(GetMarqueeBox().yMax, 2.25);
  NudgeMarquee(28);
  NudgeMarquee(31);
  EXPECT_EQ(GetMarqueeBox().xMax, 2.0);
  EXPECT_EQ(GetMarqueeBox().yMin, 0.0);
  ResetScreenMapping();
}

TEST_F(PointInputTest, FlushAndDoubleClickLookAtTheQueue) {
  tb::FlushEvents(tb::everyEvent, 0);
  tb::PostEvent(tb::mouseDown, 0);
  tb::PostEvent(tb::keyDown, 'k');
  FlushPendingInput(true, false);
  tb::EventRecord e{};
  EXPECT_FALSE(tb::EventAvail(tb::mDownMask, &e));
  EXPECT_TRUE(tb::EventAvail(tb::keyDownMask, &e)) << "keys stay unless asked for";
  FlushPendingInput(true, true);
  EXPECT_FALSE(tb::EventAvail(tb::keyDownMask, &e));
  // A second press inside the rectangle within the double-click time counts; none does not.
  tb::Point local = InDrawArea();
  tb::GlobalToLocal(&local);
  const tb::Rect localAround{static_cast<int16_t>(local.v - 10), static_cast<int16_t>(local.h - 10),
                             static_cast<int16_t>(local.v + 10), static_cast<int16_t>(local.h + 10)};
  tb::ScriptMouseMove(InDrawArea());
  tb::ScriptMouseDown();
  tb::ScriptMouseUp();
  EXPECT_TRUE(WaitDoubleClick(tb::TickCount(), localAround));
  EXPECT_FALSE(tb::EventAvail(tb::mDownMask, &e)) << "the second click is taken";
  tb::ScriptMouseMove(InDrawArea());
  tb::ScriptWait(2 * tb::GetDblTime());
  EXPECT_FALSE(WaitDoubleClick(tb::TickCount(), localAround));
  // A press that is no second click (away from the first, or after the double-click time) is left
  // queued: it is the next click the loop handles (the second corner of an input). The press waits
  // in the queue before the wait starts, as when it came while the first click was handled.
  const auto queuedPress = [](tb::EventRecord* pressed) {
    for (int polls = 0; polls < 100 && !tb::EventAvail(tb::mDownMask, pressed); ++polls) {
    }
  };
  tb::FlushEvents(tb::everyEvent, 0);
  const tb::Point away{static_cast<int16_t>(InDrawArea().v + 40), static_cast<int16_t>(InDrawArea().h + 40)};
  const uint32_t first = tb::TickCount();
  tb::ScriptClick(away);
  queuedPress(&e);
  EXPECT_FALSE(WaitDoubleClick(first, localAround));
  ASSERT_TRUE(tb::EventAvail(tb::mDownMask, &e)) << "a click elsewhere stays queued";
  EXPECT_EQ(e.where.h, away.h);
  EXPECT_EQ(e.where.v, away.v);
  tb::FlushEvents(tb::everyEvent, 0);
  const uint32_t early = tb::TickCount();
  tb::ScriptWait(tb::GetDblTime() + 2);
  tb::ScriptClick(InDrawArea());
  queuedPress(&e);
  EXPECT_FALSE(WaitDoubleClick(early, localAround));
  EXPECT_TRUE(tb::EventAvail(tb::mDownMask, &e)) << "a late click stays queued";
  tb::FlushEvents(tb::everyEvent, 0);
}

TEST_F(PointInputTest, CancelledMarqueeDragGoesBack) {
  ResetScreenMapping();
  SetMarqueeBox(Box{0, 0, 10, 10});
  LoopTools().inputPoint = Coord{4, 0};  // the drag reached 4 pixels to the right
  tb::PostEvent(tb::keyDown, 8);          // backspace: cancel
  EXPECT_EQ(MoveMarquee(Coord{0, 0}), 0);
  EXPECT_EQ(GetMarqueeBox().xMin, -4.0) << "moved back by the drag's pixels";
  EXPECT_EQ(GetMarqueeBox().xMax, 6.0);
}

TEST_F(PointInputTest, InputPointFromKeepsTheInfoBoxReference) {
  LoopTools().infoRef = Coord{9, 9};
  LoopTools().feedbackMode = 4;
  tb::PostEvent(tb::keyDown, 13);
  EXPECT_EQ(InputPointFrom(Coord{1, 2}, nullptr, SnapInfo{}, nullptr, nullptr), 1);
  EXPECT_EQ(LoopTools().infoRef.x, 9.0) << "the reference point is restored";
  EXPECT_FALSE(LoopTools().infoRefSet);
  EXPECT_EQ(CountStandInCalls("StartGuideFeedback"), 1);
  EXPECT_FALSE(LoopTools().guideFeedback) << "the guide lines end with the input";
}

TEST_F(PointInputTest, BoxCornersNeedABufferAndKeepTheBoxWhenCancelled) {
  tb::Rect r{20, 30, 60, 90};
  tb::PostEvent(tb::keyDown, 8);  // the first corner input is cancelled
  EXPECT_TRUE(EditBoxCorners(&r));
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 90);
  EXPECT_EQ(CoordBufCount(), 0) << "the buffer is freed again";
  EXPECT_FALSE(StretchSelBox()) << "no coordinate buffer: a beep and nothing else";
}

}  // namespace

}  // namespace point_input_test
