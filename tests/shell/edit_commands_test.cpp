// The Edit menu by the kind of the front window: Undo and Redo, the clipboard commands and where
// they go, a command key while a desk accessory is in front, and the text typed on the plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "M/store/vect_out_opts.h"
#include "base/standin_calls.h"
#include "database/change_notify.h"
#include "database/undo_log.h"
#include "base/tools_typesets.h"
#include "planfile/plan_edit_seams.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/windows.h"
#include "platform/ui_fixture.h"
#include "views3d/view3d_seams.h"
#include "shell/app/commands/menu_commands.h"
#include "tools/loop_tools.h"
#include "M/store/view3d_access.h"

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
    // The plan's clipboard commands are observed through their seams.
    SetPlanEditSeams(PlanEditSeams{[](int16_t code) { RecordStandInCall("PlanEditCmd", code); },
                                   [] { RecordStandInCall("PasteToPlan"); }});
  }
  void TearDown() override {
    SetPlanEditSeams(PlanEditSeams{});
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


TEST_F(EditCommandsTest, ClipboardCommandsGoToTheOwnerOfTheFrontWindow) {
  // What each command does by the front window's kind: the call it makes (its value) or a beep.
  struct Case {
    int16_t kind, item;
    const char* call;
    int32_t value;
    bool beep;
  };
  const Case cases[] = {
      {20, 5, "PlanEditCmd", 5, false},  {21, 6, "PlanEditCmd", 6, false},  {22, 5, "PlanEditCmd", 5, false},
      {20, 7, "PasteToPlan", 0, false},  {24, 5, "PlanEditCmd", 5, false},  {24, 7, nullptr, 0, true},
      {23, 6, "PlanEditCmd", 6, false},  {23, 5, nullptr, 0, true},         {23, 7, nullptr, 0, true},
      {23, 8, nullptr, 0, true},         {27, 5, nullptr, 0, false}, {28, 7, nullptr, 0, true},
      {28, 6, nullptr, 0, false}, {30, 6, nullptr, 0, true},  {30, 8, nullptr, 0, true},
      {31, 5, "ClearPictWin", 31, true}, {31, 7, nullptr, 0, false}, {40, 5, nullptr, 0, true},
      {50, 5, nullptr, 0, true},         {50, 7, nullptr, 0, false},        {53, 6, "DataWinCopy", 53, false},
      {56, 8, "DataWinClear", 56, false}, {25, 5, nullptr, 0, false},       {33, 7, nullptr, 0, false},
  };
  // A picture window's copy takes its image: one without an image beeps.
  // The 3D views are drawn as pixel images: their copy sets the vector options without a dialog and
  // takes the window's image (none here: nothing).
  SetView3DMethod(12);
  for (const Case& c : cases) {
    gFrontKind = c.kind;
    ClearStandInCalls();
    tb::ResetSysBeepCount();
    ResetVectOut3D();
    DoEditMenu(c.item, false);
    // The copy of a 3D view drawn as a pixel image takes every vector-output option as 1.
    const bool copies3D = (c.kind == 27 && c.item == 5) || (c.kind == 28 && c.item == 6);
    EXPECT_EQ(GetVectOutLineMode(), copies3D ? 1 : 3) << "kind " << c.kind << ", item " << c.item;
    const std::vector<StandInCall>& calls = GetStandInCalls();
    if (c.call == nullptr) {
      EXPECT_TRUE(calls.empty()) << "kind " << c.kind << ", item " << c.item << ": " << StandInCallSequence();
    } else {
      const auto hit =
          std::find_if(calls.begin(), calls.end(), [&](const StandInCall& r) { return r.name == c.call; });
      ASSERT_NE(hit, calls.end()) << "kind " << c.kind << ", item " << c.item << ": " << StandInCallSequence();
      EXPECT_EQ(hit->value, c.value) << "kind " << c.kind << ", item " << c.item;
    }
    EXPECT_EQ(tb::GetSysBeepCount(), c.beep ? 1 : 0) << "kind " << c.kind << ", item " << c.item;
  }
  ResetVectOut3D();
}

// The text tool typing on the plan: its field's text edit record.
class TypedTextTest : public EditCommandsTest {
 protected:
  void SetUp() override {
    EditCommandsTest::SetUp();
    const tb::Rect r{40, 40, 400, 600};
    window_ = tb::NewWindow(nullptr, &r, uitest::P("Plan").data(), tb::kTrue, tb::documentProc, tb::kFrontmost,
                            tb::kFalse, 0);
    tb::SetPort(window_);
    const tb::Rect field{10, 10, 200, 500};
    te_ = tb::TENew(&field, &field);
    (**te_).crOnly = -1;
    TextFieldTE() = te_;
    LoopTools().textFieldExists = true;
    LoopTools().textField = field;
    SetToolCode(kTextTool);
    gFrontKind = 20;
  }
  void TearDown() override {
    TextFieldTE() = nullptr;
    ResetLoopTools();
    SetToolCode(kArrowTool);
    tb::TEDispose(te_);
    tb::DisposeWindow(window_);
    EditCommandsTest::TearDown();
  }
  std::vector<int> LineLengths() const {
    std::vector<int> out;
    for (int16_t i = 0; i < (**te_).nLines; ++i) out.push_back((**te_).lineStarts[i + 1] - (**te_).lineStarts[i]);
    return out;
  }
  tb::WindowPtr window_ = nullptr;
  tb::TEHandle te_ = nullptr;
};

TEST_F(TypedTextTest, PasteGoesIntoTheTypedTextAndLongLinesAreBroken) {
  const std::string line(300, 'x');
  tb::ZeroScrap();
  ASSERT_EQ(tb::PutScrap(static_cast<int32_t>(line.size()), tb::FourCC("TEXT"), line.data()), tb::noErr);
  DoEditMenu(7, false);
  EXPECT_EQ(CountStandInCalls("PasteToPlan"), 0) << "not into the plan";
  EXPECT_EQ((**te_).teLength, 301) << "the pasted text and one return";
  const std::vector<int> want = {251, 50};  // 250 characters and the return, then the rest
  EXPECT_EQ(LineLengths(), want);
  EXPECT_EQ((*(**te_).hText)[250], '\r');
  EXPECT_EQ((**te_).selStart, 301) << "the caret stays after the pasted text";
}

TEST_F(TypedTextTest, TheFieldGrowsToShowEveryPastedLineAndKeepsItsSizeForFewer) {
  const tb::Rect made = LoopTools().textField;
  const int16_t lineHeight = (**te_).lineHeight;
  ASSERT_GT(lineHeight, 0);
  const int fits = (made.bottom - made.top) / lineHeight;
  // A few lines fit: the field stays as it was made.
  std::string few = "a\rb\rc";
  tb::ZeroScrap();
  ASSERT_EQ(tb::PutScrap(static_cast<int32_t>(few.size()), tb::FourCC("TEXT"), few.data()), tb::noErr);
  DoEditMenu(7, false);
  EXPECT_EQ(LoopTools().textField.bottom, made.bottom);
  // More lines than fit: the field grows downwards to all of them, its top and sides kept, and the
  // text edit record shows the grown field.
  std::string many;
  for (int i = 0; i < fits + 3; ++i) many += "line\r";
  tb::ZeroScrap();
  ASSERT_EQ(tb::PutScrap(static_cast<int32_t>(many.size()), tb::FourCC("TEXT"), many.data()), tb::noErr);
  DoEditMenu(7, false);
  const tb::Rect grown = LoopTools().textField;
  EXPECT_EQ(grown.top, made.top);
  EXPECT_EQ(grown.left, made.left);
  EXPECT_EQ(grown.right, made.right);
  // "c" + the pasted lines, and the empty line after the last return.
  EXPECT_EQ(grown.bottom - grown.top, ((**te_).nLines + 1) * lineHeight);
  EXPECT_EQ((**te_).viewRect.bottom, grown.bottom);
  // Cutting the text again leaves the field as large as it became.
  tb::TESetSelect(0, (**te_).teLength, te_);
  DoEditMenu(5, false);
  EXPECT_EQ(LoopTools().textField.bottom, grown.bottom);
}

TEST_F(TypedTextTest, LimitTextLinesKeepsShortLinesAndTheSelection) {
  const std::string text = std::string(10, 'a') + "\r" + std::string(520, 'b');
  tb::TESetText(text.data(), static_cast<int32_t>(text.size()), te_);
  tb::TESetSelect(5, 500, te_);
  LimitTextLines(te_);
  const std::vector<int> want = {11, 251, 251, 20};
  EXPECT_EQ(LineLengths(), want);
  EXPECT_EQ((**te_).selStart, 5);
  EXPECT_EQ((**te_).selEnd, 501) << "one return went in before the selection's end, the other after it";
  // Cut and copy put the selection on the scrap; clear takes it out.
  tb::TESetSelect(0, 3, te_);
  DoEditMenu(5, false);
  EXPECT_EQ((**te_).teLength, static_cast<int16_t>(text.size() + 2 - 3));
  DoEditMenu(8, false);
  EXPECT_EQ(CountStandInCalls("PlanEditCmd"), 0) << "the plan's selection stays";
}

}  // namespace

}  // namespace edit_commands_test
