// The progress window: when it appears, what moves the bar and the phases (and what does not, in a
// nested operation), the estimate of the time left, its place, its stop button, and the duration
// texts.
#include "base/string_lists.h"
#include "windows/progress_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/cursors.h"
#include "dialogs/alerts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "support/screen_pixels.h"
#include "windows/scroll_bars.h"
#include "windows/window_startup.h"
#include "windows/windows_fixture.h"

namespace progress_win_test {

namespace {

std::string ListText(int16_t list, int16_t index) {
  char text[256];
  tb::getindstring(text, list, index);
  return text;
}

std::string WinTitle(tb::WindowPtr w) {
  tb::Str255 p;
  tb::GetWTitle(w, p);
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class Progress : public WindowsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(1024, 768));
    WindowsFixture::SetUp();
    tb::InitDialogs(nullptr);
    tb::SetVirtualTicks(true, 100000);
    SetBreakInterval(60);
    ResetProgress();
  }
  void TearDown() override {
    ResetProgress();
    tb::SetVirtualTicks(false);
    WindowsFixture::TearDown();
    tb::StopHeadless();
  }
  static ProgressRec State() { return GetProgressState(); }
  // The screen colour at a local point of the progress window.
  static tb::RGBColor Pixel(int16_t h, int16_t v) { return ScreenColorAt(GetProgressWin(), h, v); }
  static bool IsBlack(const tb::RGBColor& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }
  // Whether the bar is filled at pixel column x of its inside.
  static bool BarFilledAt(int16_t x) {
    const tb::Rect bar = State().barRect;
    return IsBlack(Pixel(static_cast<int16_t>(bar.left + 1 + x), static_cast<int16_t>((bar.top + bar.bottom) / 2)));
  }
};

TEST_F(Progress, NoWindowBeforeTheDelayNorForAnOperationThatEndsBeforeIt) {
  StartProgressSteps(1, 3, 10, 120);
  EXPECT_TRUE(IsProgressRunning());
  tb::AdvanceTicks(60);
  StepProgress(5);
  NextProgressPhase(2, 10);
  EXPECT_EQ(GetProgressWin(), nullptr);
  StopProgress();
  EXPECT_FALSE(IsProgressRunning());
  tb::AdvanceTicks(200);
  StepProgress(6);
  EXPECT_EQ(GetProgressWin(), nullptr) << "a stopped progress never shows";
}

// The small windows' start: a progress switched off by an earlier start is on again, with its record
// made and nothing running, and the scrolling forgets a nested count left behind.
TEST_F(Progress, TheSmallWindowsStartAfresh) {
  SetProgressOff(true);
  StartProgressSteps(1, 1, 10, 0);
  EXPECT_FALSE(IsProgressRunning()) << "switched off";
  NestedScrollCount() = 3;
  InitSmallWins();
  EXPECT_EQ(NestedScrollCount(), 0);
  EXPECT_EQ(State().showAt, -1);
  EXPECT_FALSE(IsProgressRunning());
  StartProgressSteps(1, 1, 10, 0);
  EXPECT_TRUE(IsProgressRunning());
  StopProgress();
}

TEST_F(Progress, TheWindowOpensAtTheFirstStepAfterTheDelay) {
  StartProgressSteps(1, 1, 100, 60);
  StepProgress(10);
  EXPECT_EQ(GetProgressWin(), nullptr);
  tb::AdvanceTicks(60);
  StepProgress(20);
  tb::WindowPtr w = GetProgressWin();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetWinKind(w), kProgressWinKind);
  EXPECT_EQ(State().dlgId, kProgressDlgId);
  EXPECT_EQ(WinTitle(w), ListText(kProgressTextList, 1)) << "the title is the window's title";
  const ProgressRec r = State();
  EXPECT_EQ(r.barWidth, r.barRect.right - r.barRect.left - 2);
  EXPECT_EQ(r.barPos, 20 * r.barWidth / 100);
  EXPECT_TRUE(BarFilledAt(0));
  EXPECT_TRUE(BarFilledAt(static_cast<int16_t>(r.barPos - 1)));
  EXPECT_FALSE(BarFilledAt(r.barPos));
  StopProgress();
  EXPECT_EQ(GetProgressWin(), nullptr);
  EXPECT_EQ(FindWin(kProgressWinKind), nullptr) << "the window is closed";
}

TEST_F(Progress, AnUpdateDrawsTheWholeWindowAgain) {
  StartProgressSteps(1, 1, 10, 0);
  tb::WindowPtr w = GetProgressWin();
  ASSERT_NE(w, nullptr);
  StepProgress(5);
  ASSERT_TRUE(BarFilledAt(0));
  // Something covered the window: its content is white and waits for an update.
  tb::SetPort(w);
  tb::EraseRect(&w->portRect);
  tb::InvalRect(&w->portRect);
  ASSERT_FALSE(BarFilledAt(0));
  UpdateWin(w, false);
  EXPECT_TRUE(BarFilledAt(0));
  EXPECT_TRUE(BarFilledAt(static_cast<int16_t>(State().barPos - 1)));
  EXPECT_FALSE(BarFilledAt(State().barPos));
  const tb::Rect bar = State().barRect;
  EXPECT_TRUE(IsBlack(Pixel(bar.left, static_cast<int16_t>((bar.top + bar.bottom) / 2)))) << "the bar's frame";
}

TEST_F(Progress, WithoutDelayTheWindowWaitsForTheFirstPhase) {
  StartProgress(1, 2, 0);
  EXPECT_TRUE(IsProgressRunning());
  EXPECT_EQ(GetProgressWin(), nullptr);
  EXPECT_EQ(State().phase, 0);
  NextProgressPhase(2, 10);
  ASSERT_NE(GetProgressWin(), nullptr);
  EXPECT_TRUE(IsProgressRunning()) << "showing the window does not end the progress";
  EXPECT_EQ(State().phase, 1);
  EXPECT_EQ(State().stepCount, 10);
  EXPECT_EQ(State().phaseTextIdx, 2);
  NextProgressPhase(1, 0);
  EXPECT_EQ(State().phaseTextIdx, 0) << "the title's own index";
  EXPECT_EQ(State().stepCount, 1) << "at least one step";
}

TEST_F(Progress, NestedOperationsMoveNeitherTheOuterPhasesNorTheBar) {
  StartProgressSteps(1, 3, 10, 0);
  ASSERT_NE(GetProgressWin(), nullptr);
  BeginProgressSub(4, 10);  // the first level is the outer operation's next phase
  EXPECT_EQ(State().phase, 2);
  StepProgress(5);
  const int16_t pos = State().barPos;
  EXPECT_GT(pos, 0);
  BeginProgressSub(5, 4);
  EXPECT_EQ(State().phase, 2);
  EXPECT_EQ(State().nesting, 2);
  StepProgress(4);
  StepProgressBy(1);
  EXPECT_EQ(State().barPos, pos);
  EXPECT_EQ(State().step, 5);
  EndProgressSub();
  StepProgress(10);
  EXPECT_EQ(State().barPos, State().barWidth);
  EndProgressSub();
  EndProgressSub();
  EXPECT_EQ(State().nesting, 0);
}

TEST_F(Progress, StepsFasterThanTheBreakIntervalRedrawOnlyTheBar) {
  StartProgressSteps(1, 1, 100, 0);
  tb::AdvanceTicks(61);
  StepProgress(10);
  const ProgressRec first = State();
  EXPECT_EQ(first.lastUpdateTick, static_cast<int32_t>(tb::TickCount()));
  const std::string shown = GetRemainingTimeText();
  EXPECT_FALSE(shown.empty());
  tb::AdvanceTicks(10);
  StepProgress(60);
  EXPECT_EQ(State().lastUpdateTick, first.lastUpdateTick) << "no new estimate within the interval";
  EXPECT_GT(State().barPos, first.barPos);
  EXPECT_TRUE(BarFilledAt(static_cast<int16_t>(State().barPos - 1))) << "but the bar moves";
  StepProgress(-5);
  EXPECT_EQ(State().step, 60) << "negative steps are ignored";
  StepProgress(500);
  EXPECT_EQ(State().barPos, State().barWidth) << "steps beyond the count fill the bar";
}

TEST_F(Progress, TheEstimateCountsTheLaterPhasesAtTheSpeedSoFar) {
  // Two phases of ten steps, 540 ticks a step: each phase takes 5400 ticks (three units of 1800).
  StartProgressSteps(1, 2, 10, 0);
  for (int32_t i = 1; i <= 5; ++i) {
    tb::AdvanceTicks(540);
    StepProgress(i);
  }
  // Half of phase 1 done: 2700 ticks of it left, and phase 2 at the same speed: 8100 ticks.
  EXPECT_EQ(State().lastRemaining, 8100 / 1800);
  for (int32_t i = 6; i <= 10; ++i) {
    tb::AdvanceTicks(540);
    StepProgress(i);
  }
  NextProgressPhase(2, 10);
  tb::AdvanceTicks(60);
  UpdateRemainingTime();
  // Phase 2 not begun: the whole of it at phase 1's speed.
  EXPECT_EQ(State().lastRemaining, 5400 / 1800);
  char two[256];
  SubstParamText(ListText(kRemainingTextList, 2).c_str(), "2", nullptr, nullptr, nullptr, two);
  EXPECT_EQ(std::string(GetRemainingTimeText()), two) << "three half-minutes: about two minutes";
  tb::AdvanceTicks(60);
  EXPECT_TRUE(UpdateRemainingTime()) << "the same estimate is not drawn again";
  // Half of phase 2 done in 180 ticks: the estimate drops below a minute and is drawn.
  tb::AdvanceTicks(60);
  StepProgress(5);
  EXPECT_EQ(State().lastRemaining, 0);
  EXPECT_EQ(std::string(GetRemainingTimeText()), ListText(kRemainingTextList, 4));
}

TEST_F(Progress, TimeLeftTexts) {
  // Five phases of one step, 3600 ticks each: after the first, four more are left (8 units, about
  // four minutes).
  StartProgressSteps(1, 5, 1, 0);
  tb::AdvanceTicks(3600);
  NextProgressPhase(2, 1);
  tb::AdvanceTicks(60);
  UpdateRemainingTime();
  char four[256];
  SubstParamText(ListText(kRemainingTextList, 2).c_str(), "4", nullptr, nullptr, nullptr, four);
  // 3600 ticks of this phase, then (3600 + 3660 elapsed) x 3 / 2 for the three later ones: 8 units.
  EXPECT_EQ(State().lastRemaining, 14490 / 1800);
  EXPECT_EQ(std::string(GetRemainingTimeText()), four);
  // The last phase almost done: less than a minute.
  SetProgressPhaseNo(5);
  StepProgress(1);
  tb::AdvanceTicks(60);
  UpdateRemainingTime();
  EXPECT_EQ(std::string(GetRemainingTimeText()), ListText(kRemainingTextList, 4));
}

// A phase entered with text index 0 under a titled progress shows the object text (the library folder
// being copied, say) in item 3, not the title again.
TEST_F(Progress, PhaseTextZeroShowsTheObjectText) {
  auto phaseInk = [] {
    const tb::Rect box = State().itemRects[1];
    int n = 0;
    for (int16_t v = box.top; v < box.bottom; ++v) {
      for (int16_t h = box.left; h < box.right; ++h) n += IsBlack(Pixel(h, v)) ? 1 : 0;
    }
    return n;
  };
  for (const char* name : {"", "Doors and Windows"}) {
    SCOPED_TRACE(name);
    StartProgress(1, 2, 0);
    SetProgressObjName(name);
    NextProgressPhase(0, 10);
    ASSERT_NE(GetProgressWin(), nullptr);
    if (name[0] == '\0') {
      EXPECT_EQ(phaseInk(), 0) << "an empty object text: the line stays empty";
    } else {
      EXPECT_GT(phaseInk(), 20) << "the object text is drawn";
    }
    // A phase with a text of its own shows that text.
    NextProgressPhase(2, 10);
    EXPECT_GT(phaseInk(), 20);
    StopProgress();
  }
}

TEST_F(Progress, SkippedPhasesAreNotCountedAsDone) {
  StartProgressSteps(1, 10, 5, 0);
  SkipProgressPhases(2);
  EXPECT_EQ(State().phase, 3);
  EXPECT_EQ(State().phasesSkipped, 2);
  SetProgressPhaseNo(7);
  EXPECT_EQ(State().phase, 7);
  EXPECT_EQ(State().phasesSkipped, 5);
}

// An operation started with fewer phases than it goes through (an add-on numbers its own phases) is
// shown in its last phase: phase 2 of a progress started with one reads as phase 2 of 2, not of 1.
TEST_F(Progress, APhaseBeyondTheStartedCountIsShownAsTheLast) {
  // The phase count's line as drawn after the given phases of a progress of `count` phases.
  auto countLine = [](int16_t count, int phases) {
    StartProgress(1, count, 0);
    for (int i = 0; i < phases; ++i) NextProgressPhase(-1, 10);
    std::vector<bool> ink;
    if (GetProgressWin() == nullptr) return ink;
    const tb::Rect box = State().itemRects[2];
    for (int16_t v = box.top; v < box.bottom; ++v) {
      for (int16_t h = box.left; h < box.right; ++h) ink.push_back(IsBlack(Pixel(h, v)));
    }
    StopProgress();
    return ink;
  };
  const std::vector<bool> twoOfTwo = countLine(2, 2), twoOfThree = countLine(3, 2), twoOfOne = countLine(1, 2);
  ASSERT_FALSE(twoOfTwo.empty());
  EXPECT_NE(std::count(twoOfTwo.begin(), twoOfTwo.end(), true), 0) << "the line is drawn";
  EXPECT_NE(twoOfTwo, twoOfThree) << "the lines tell their counts apart";
  EXPECT_EQ(twoOfOne, twoOfTwo);
}

TEST_F(Progress, OffSwitchAndSettingStopEverything) {
  SetProgressOff(true);
  StartProgressSteps(1, 1, 10, 0);
  EXPECT_FALSE(IsProgressRunning());
  EXPECT_EQ(GetProgressWin(), nullptr);
  SetProgressOff(false);
  ShowProgressSetting() = 0;
  StartProgressSteps(1, 1, 10, 0);
  EXPECT_FALSE(IsProgressRunning());
  ShowProgressSetting() = 1;
  StartProgressSteps(1, 1, 10, 0);
  EXPECT_TRUE(IsProgressRunning());
  SetProgressOff(true);
  StopProgress();
  EXPECT_TRUE(IsProgressRunning()) << "stopping is an operation too";
  SetProgressOff(false);
  StopProgress();
  EXPECT_FALSE(IsProgressRunning());
}

TEST_F(Progress, TheWindowLiesAtTheTopRightOfTheMainScreen) {
  const tb::Rect screen = (*tb::GetMainDevice())->gdRect;
  const tb::Rect in{300, 200, 400, 520};
  tb::Rect out{};
  PlaceProgressWin(&in, &out);
  EXPECT_EQ(out, (tb::Rect{static_cast<int16_t>(screen.top + 11), static_cast<int16_t>(screen.right - 4 - 320),
                           static_cast<int16_t>(screen.top + 111), static_cast<int16_t>(screen.right - 4)}));
  StartProgressSteps(1, 1, 10, 0);
  tb::WindowPtr w = GetProgressWin();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(tb::FrontWindow(), w) << "in front of the documents";
  EXPECT_TRUE(reinterpret_cast<tb::WindowPeek>(w)->visible);
  const tb::Rect outer = (*reinterpret_cast<tb::WindowPeek>(w)->strucRgn)->rgnBBox;
  EXPECT_EQ(outer.right, screen.right - 4) << "the whole window, with its frame";
  EXPECT_EQ(outer.top, screen.top + 11);
}

TEST_F(Progress, TheStopButtonAnswersItsReference) {
  StartProgressSteps(1, 1, 10, 0);
  tb::WindowPtr w = GetProgressWin();
  ASSERT_NE(w, nullptr);
  int16_t type = 0;
  tb::Handle item = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(w, 5, &type, &item, &box);
  tb::SetPort(w);
  auto clickAt = [&](tb::Point local) {
    tb::Point g = local;
    tb::LocalToGlobal(&g);
    tb::ScriptClick(g);
    tb::EventRecord e{};
    while (!tb::GetNextEvent(tb::mDownMask, &e)) {
    }
    const int16_t result = TrackProgressClick(e);
    tb::FlushEvents(tb::everyEvent, 0);
    return result;
  };
  EXPECT_EQ(clickAt(tb::Point{static_cast<int16_t>((box.top + box.bottom) / 2), static_cast<int16_t>((box.left + box.right) / 2)}),
            kProgressStopRef);
  const tb::Rect bar = State().barRect;
  EXPECT_EQ(clickAt(tb::Point{static_cast<int16_t>(bar.top + 2), static_cast<int16_t>(bar.left + 2)}), 0) << "not on a button";
  tb::EventRecord elsewhere{tb::mouseDown, 0, tb::TickCount(), {700, 20}, 0};
  EXPECT_EQ(TrackProgressClick(elsewhere), 0);
}

TEST_F(Progress, TheTextKindFollowsTheCommandItem) {
  struct Case {
    int16_t n, kind;
  };
  const Case cases[] = {{1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 0},  {6, 15},      {0, 0},
                        {7, 0},  {-16, 16}, {-1, 1}, {-32767, 32767}, {-32768, 0}, {32767, 0}};
  for (const Case& c : cases) {
    SetProgressKind(3);
    SetProgressKind(c.n);
    EXPECT_EQ(GetProgressKind(), c.kind) << c.n;
  }
  ResetProgress();
  EXPECT_EQ(GetProgressKind(), 0) << "a reset forgets the kind";
}

TEST(FormatMillis, DurationTexts) {
  struct Case {
    int32_t ms;
    const char* text;
  };
  const Case cases[] = {{1500, "1.5"},   {1050, "1.05"}, {2000, "2.0"}, {1005, "1.005"}, {1120, "1.12"},
                        {999, "0.999"},  {10, "0.01"},   {0, "0.0"},    {-1500, "-1.5"},  {61001, "61.001"}};
  for (const Case& c : cases) {
    char out[64];
    FormatMillis(out, sizeof out, "", c.ms, "");
    EXPECT_STREQ(out, c.text) << c.ms;
  }
  char out[64];
  FormatMillis(out, sizeof out, "took ", 1250, " s");
  EXPECT_STREQ(out, "took 1.25 s");
  char small[5];
  FormatMillis(small, sizeof small, "took ", 1250, " s");
  EXPECT_STREQ(small, "took") << "cut to the room";
}

}  // namespace

}  // namespace progress_win_test
