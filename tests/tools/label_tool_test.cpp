// The label tool, driven through the nested point input with scripted points and a fake label text
// dialog: a free label with its leader's bend and text position, only in the floor plan and section
// windows, and nothing left behind by a cancel or a cancelled dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "dimensions/dim_tool_installs.h"
#include "settings/default_settings.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/dim_tool_hooks.h"
#include "tools/elem_labels.h"
#include "tools/label_tool.h"
#include "tools/point_script.h"
#include "windows/prompt_stack.h"
#include "windows/window_updates.h"
#include "windows/window_list.h"

namespace label_tool_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;

// The tests queue points, run InputLabel through a real window and then read the element table,
// the undo log and the prompt stack. The hooked dialog takes its answer from one function static
// and counts its calls in another. Both outlive a test, so SetUp sets them afresh.
std::string& DialogText() {
  static std::string text;
  return text;
}
int& DialogCalls() {
  static int calls = 0;
  return calls;
}
// An empty DialogText plays the cancelled dialog. The call is counted before that check, so a
// cancelled one counts too. The text must be shorter than room, since strncpy adds no terminator
// otherwise.
bool FakeDialog(char* buf, int32_t room, tb::Point) {
  ++DialogCalls();
  if (DialogText().empty()) return false;
  std::strncpy(buf, DialogText().c_str(), static_cast<size_t>(room));
  return true;
}

class LabelToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(18);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDefaults();
    InstallProbeDrawers();
    InstallDimToolHooks();
    // Set after the hooks are installed, so that the fake is in place when the tool runs.
    DimToolRoutines().labelTextDlg = FakeDialog;
    ResetPromptStack();
    DialogText() = "Note";
    DialogCalls() = 0;
  }
  void TearDown() override {
    ResetDimToolHooks();
    RemoveProbeDrawers();
    SetCurWin(nullptr);
    window_.Close();
    UndoFixture::TearDown();
  }
  // The script is filled before InputLabel because the tool reads it while running; the first
  // click is passed directly. Points left unread are cleared so they can't feed the next run.
  static void Run(Coord click, std::initializer_list<Coord> pts, bool cancel = false) {
    for (const Coord& p : pts) Give(p);
    if (cancel) Cancel();
    InputLabel(click);
    Pending().clear();
  }
  static int32_t LiveLabels() {
    int32_t n = 0;
    // Indices start at 1. A record can stay in the table without a positive state, so the table's
    // count alone won't do.
    for (int32_t i = 1; i <= GetElemCount(kLabelType, nullptr, false); ++i) n += GetElemRec(kLabelType, i)->state > 0;
    return n;
  }
  static Label Rec(int32_t ind) {
    Label l;
    std::memcpy(&l, GetElemRec(kLabelType, ind), sizeof l);
    return l;
  }
  pointscript::PlanInputWindow window_;
};

TEST_F(LabelToolTest, AFreeLabelGetsItsLeaderAndTextInOneStep) {
  Run({10, 10}, {{30, 40}, {70, 40}});
  ASSERT_EQ(LiveLabels(), 1);
  const Label l = Rec(1);
  EXPECT_EQ(l.ownerKind, kFreeLabelOwner);
  EXPECT_STREQ(l.text, "Note");
  EXPECT_EQ(l.pointerPt1.x, 10.0);
  EXPECT_EQ(l.elbow.x, 30.0);
  EXPECT_EQ(l.elbow.y, 40.0);
  // From the bend (30, 40) to the text (70, 40) the height doesn't change, so the angle is 0.
  EXPECT_NEAR(l.dirAng, 0.0, 1e-12);
  EXPECT_NEAR(l.pointerPt2.x, 70.0, 1e-9);
  const auto changes = LoggedChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(int16_t{kLabelChange}, int32_t{1}));
}

TEST_F(LabelToolTest, CancelsLeaveNothing) {
  struct Case {
    const char* name;
    std::initializer_list<Coord> pts;
    bool cancel;
    const char* text;
  };
  const Case cases[] = {
      {"bend cancelled", {}, true, "Note"},
      {"text position cancelled", {{30, 40}}, true, "Note"},
      {"dialog cancelled", {{30, 40}, {70, 40}}, false, ""},
  };
  // Each case must bring the stack back to this level, whichever step it stops at.
  const int16_t top = PromptStackTop();
  for (const Case& c : cases) {
    DialogText() = c.text;
    Run({10, 10}, c.pts, c.cancel);
    EXPECT_EQ(LiveLabels(), 0) << c.name;
    EXPECT_TRUE(LoggedChanges().empty()) << c.name;
    EXPECT_EQ(PromptStackTop(), top) << c.name;
  }
}

TEST_F(LabelToolTest, OnlyThePlanAndSectionWindowsTakeLabels) {
  const auto port = reinterpret_cast<tb::GrafPtr>(tb::FrontWindow());
  ASSERT_NE(port, nullptr);
  struct Case {
    int16_t kind;
    int32_t labels;
  };
  int32_t made = 0;
  for (const Case c : {Case{21, 0}, Case{23, 0}, Case{24, 0}, Case{22, 1}}) {
    // The same port is listed under each kind in turn, so its old entry goes first.
    UnlistPort(port);
    ListPortAsWindow(port, c.kind);
    SetCurWin(port);
    Run({10, 10}, {{30, 40}, {70, 40}});
    UnlistPort(port);
    ListPortAsWindow(port, kWinKindPlan);
    SetCurWin(port);
    // The labels add up over the passes: 0, 0, 0, then 1 for kind 22.
    made += c.labels;
    EXPECT_EQ(LiveLabels(), made) << c.kind;
  }
  // Only kind 22 got as far as the dialog; the refused windows never asked for a text.
  EXPECT_EQ(DialogCalls(), 1);
}

TEST(LabelLeaderAngle, TheDirectionFromTheBendOrZeroOnIt) {
  EXPECT_EQ(LabelLeaderAngle({1, 1}, {1, 1}), 0.0);
  EXPECT_NEAR(LabelLeaderAngle({1, 1}, {1, 3}), M_PI / 2, 1e-12);
  // Straight left gives plus pi, not minus pi.
  EXPECT_NEAR(LabelLeaderAngle({1, 1}, {-1, 1}), M_PI, 1e-12);
}

}  // namespace

}  // namespace label_tool_test
