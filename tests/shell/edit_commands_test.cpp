// The Edit menu's Undo and Redo by the kind of the front window, and a command key while a desk
// accessory is in front.
#include <gtest/gtest.h>

#include <vector>

#include "base/standin_calls.h"
#include "database/change_notify.h"
#include "database/undo_log.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "platform/ui_fixture.h"
#include "shell/app/commands/menu_commands.h"

namespace edit_commands_test {

namespace {

// The replays asked for (their direction), and the kind the front window is taken to be.
std::vector<int> gReplays;
bool gPosIsTheLogs = true;
int16_t gFrontKind = 0;

void FakeReplay(int16_t dir, int32_t* pos) {
  gReplays.push_back(dir);
  if (pos != &CurUndoLog().position) gPosIsTheLogs = false;
}

class EditCommandsTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    saved_ = GetUndoDbProcs();
    UndoDbProcs procs = saved_;
    procs.doUndoRedo = FakeReplay;
    SetUndoDbProcs(procs);
    SetFrontWinKindProc([] { return gFrontKind; });
    gReplays.clear();
    gPosIsTheLogs = true;
    tb::ResetSysBeepCount();
    ClearStandInCalls();
  }
  void TearDown() override {
    SetFrontWinKindProc(nullptr);
    SetUndoDbProcs(saved_);
    UiTest::TearDown();
  }
  UndoDbProcs saved_{};
};

TEST_F(EditCommandsTest, UndoAndRedoByTheFrontWindowsKind) {
  enum Result { kNothing, kBack, kForward, kBeep };
  struct Case {
    int16_t kind;
    Result undo, redo;
  };
  const Case cases[] = {
      {20, kBack, kForward},    // floor plan
      {21, kBack, kForward},    // a library part's symbol
      {22, kBack, kForward},    // section
      {23, kBeep, kForward},    // area calculation
      {24, kBack, kForward},    // detail window
      {25, kNothing, kNothing}, {27, kNothing, kNothing}, {30, kNothing, kNothing},
      {34, kNothing, kNothing}, {40, kBeep, kNothing},  // the read-only text window
      {50, kNothing, kNothing}, {0, kNothing, kNothing},
  };
  for (const Case& c : cases) {
    gFrontKind = c.kind;
    for (int16_t item : {1, 2}) {
      gReplays.clear();
      tb::ResetSysBeepCount();
      DoEditMenu(item, false);
      const Result want = item == 1 ? c.undo : c.redo;
      std::vector<int> replays;
      if (want == kBack) replays = {-1};
      if (want == kForward) replays = {1};
      EXPECT_EQ(gReplays, replays) << "kind " << c.kind << ", item " << item;
      EXPECT_EQ(tb::GetSysBeepCount(), want == kBeep ? 1 : 0) << "kind " << c.kind << ", item " << item;
    }
  }
  EXPECT_TRUE(gPosIsTheLogs) << "the replay moves the position of the log in use";
  EXPECT_EQ(CountStandInCalls("DoEditMenu"), 0) << "undo and redo are no stand-ins";
}

TEST_F(EditCommandsTest, ACommandKeyWhileADeskAccessoryIsInFrontIsNotOurs) {
  gFrontKind = 20;
  const tb::Rect r{40, 40, 120, 200};
  tb::WindowPtr accessory = tb::NewWindow(nullptr, &r, uitest::P("Accessory").data(), tb::kTrue, tb::documentProc,
                                          tb::kFrontmost, tb::kFalse, 0);
  ASSERT_NE(accessory, nullptr);
  reinterpret_cast<tb::WindowPeek>(accessory)->windowKind = -1;
  DoEditMenu(1, true);
  DoEditMenu(5, true);
  EXPECT_TRUE(gReplays.empty());
  EXPECT_EQ(CountStandInCalls("DoEditMenu"), 0) << "not even the clipboard commands";
  DoEditMenu(1, false);
  EXPECT_EQ(gReplays, std::vector<int>{-1}) << "the menu chosen with the mouse is ours";
  tb::DisposeWindow(accessory);
  gReplays.clear();
  DoEditMenu(2, true);
  EXPECT_EQ(gReplays, std::vector<int>{1});
}

}  // namespace

}  // namespace edit_commands_test
