// The loading window: which dialog it opens with, the texts it fills, how its bar follows the steps
// (clamped, drawn only when the filled width changes), the loading phase texts, and its close.
#include "windows/loading_win.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/backend/headless.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/misc.h"
#include "support/screen_pixels.h"
#include "windows/progress_win.h"
#include "windows/window_list.h"
#include "windows/windows_fixture.h"

namespace loading_win_test {

namespace {

std::string ItemText(tb::WindowPtr w, int16_t item) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  char text[256] = {};
  if (h != nullptr) tb::getdialogitemtext(h, text);
  return text;
}

class Loading : public WindowsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(1024, 768));
    WindowsFixture::SetUp();
    tb::InitDialogs(nullptr);
    SetLoadingPhase(0);
  }
  void TearDown() override {
    CloseLoadingWin();
    SetLoadingPhase(0);
    WindowsFixture::TearDown();
    tb::StopHeadless();
  }
  // The filled pixels of the bar's inside, counted along its middle row on the screen.
  static int FilledPixels() {
    const LoadingRec* rec = GetLoadingRec();
    int n = 0;
    const int16_t v = static_cast<int16_t>((rec->barRect.top + rec->barRect.bottom) / 2);
    for (int16_t h = static_cast<int16_t>(rec->barRect.left + 1); h < rec->barRect.right - 1; ++h) {
      const tb::RGBColor c = ScreenColorAt(GetLoadingWin(), h, v);
      n += c.red == 0 && c.green == 0 && c.blue == 0 ? 1 : 0;
    }
    return n;
  }
};

TEST_F(Loading, WithoutAPhaseDialog212TakesItsTextsAndTheStopButton) {
  struct Case {
    char letter;
    int16_t index;
    const char* text;
  };
  const Case cases[] = {{'N', 1, "Reading the plan"}, {'C', 2, "Merging into the shared project"}, {'P', 3, "Reading a backup"}};
  for (const Case& c : cases) {
    OpenLoadingWin(100, c.index, c.letter, 83000, true, false, true);
    tb::WindowPtr w = GetLoadingWin();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetWinKind(w), 9);
    const LoadingRec* rec = GetLoadingRec();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->dlgId, kLoadingDialog);
    EXPECT_EQ(rec->barWidth, rec->barRect.right - rec->barRect.left - 2);
    EXPECT_EQ(ItemText(w, 10), c.text) << c.letter;
    char duration[256];
    FormatMillis(duration, sizeof duration, "", 83000, "");
    EXPECT_EQ(ItemText(w, 12), duration);
    int16_t type = 0;
    tb::Handle stop = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(w, 1, &type, &stop, &box);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(tb::GetControlReference(reinterpret_cast<tb::ControlHandle>(stop)), kProgressStopRef);
  }
  // One loading window at a time: each opening closed the one before.
  int windows = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) windows += GetWinKind(GetWinListWindow(i)) == 9 ? 1 : 0;
  EXPECT_EQ(windows, 1);
}

TEST_F(Loading, TheBarFollowsTheStepsClampedAndDrawsOnlyWhenItsWidthChanges) {
  OpenLoadingWin(200, 1, 'N', 0, false, false, false);
  const LoadingRec* rec = GetLoadingRec();
  ASSERT_NE(rec, nullptr);
  const int width = rec->barWidth;
  EXPECT_EQ(FilledPixels(), 0);
  DrawLoadingBar(50);
  EXPECT_EQ(rec->barPos, 50 * width / 200);
  EXPECT_EQ(FilledPixels(), 50 * width / 200);
  // A step beyond the count fills the bar and no more.
  DrawLoadingBar(5000);
  EXPECT_EQ(rec->step, 200);
  EXPECT_EQ(rec->barPos, width);
  EXPECT_EQ(FilledPixels(), width);
  // Step 0 draws the whole window again with the bar as it is.
  DrawLoadingBar(0);
  EXPECT_EQ(FilledPixels(), width);
}

TEST_F(Loading, APhaseOpensDialog912WithThePhaseText) {
  struct Case {
    int16_t item, phase;
  };
  const Case cases[] = {{1, 11}, {2, 12}, {3, 13}, {4, 14}, {6, 15}, {5, 0}, {7, 0}, {-3, 3}, {0, 0}};
  for (const Case& c : cases) {
    SetLoadingPhase(c.item);
    EXPECT_EQ(GetLoadingPhase(), c.phase) << c.item;
  }
  SetLoadingPhase(2);
  OpenLoadingWin(10, 1, 'N', 0, false, false, false);
  ASSERT_NE(GetLoadingRec(), nullptr);
  EXPECT_EQ(GetLoadingRec()->dlgId, kLoadingPhaseDialog);
  EXPECT_EQ(ItemText(GetLoadingWin(), 2), "Reading the elements");
  // A new phase shows in the open window.
  SetLoadingPhase(6);
  EXPECT_EQ(ItemText(GetLoadingWin(), 2), "Building the drawing");
}

TEST_F(Loading, ClosingForgetsTheWindowAndTheBarThenDrawsNothing) {
  OpenLoadingWin(10, 1, 'N', 0, false, false, false);
  ASSERT_NE(GetLoadingWin(), nullptr);
  const int32_t listed = CountWinList();
  CloseLoadingWin();
  EXPECT_EQ(GetLoadingWin(), nullptr);
  EXPECT_EQ(CountWinList(), listed - 1) << "the window is taken off the list";
  DrawLoadingBar(5);  // nothing to draw into
  EXPECT_EQ(GetLoadingRec(), nullptr);
}

}  // namespace

}  // namespace loading_win_test
