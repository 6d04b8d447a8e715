// The start-up document dialog through the real program: it comes up at start, its name field, radio
// buttons and check box take the user's clicks, OK stores the choice (the Open dialog comes as the
// chosen start) and the next start skips the dialog and takes the stored choice; Cancel starts with a
// new plan and stores nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/dialog_items.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "settings/work_prefs.h"
#include "shell/app/start_document.h"
#include "shell/run_state.h"
#include "windows/window_list.h"

namespace start_doc_dialog_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kStartDocDlg = 910;
constexpr int16_t kOpenDlg = 172;
constexpr int16_t kNewPlanItem = 5, kOpenDialogItem = 8, kSkipItem = 10;

tb::DialogPtr FrontDialog() {
  tb::WindowPtr front = tb::FrontWindow();
  return front != nullptr && tb::IsDialog(front) ? reinterpret_cast<tb::DialogPtr>(front) : nullptr;
}

int16_t FrontDialogId() {
  tb::DialogPtr d = FrontDialog();
  return d != nullptr ? reinterpret_cast<tb::DialogPeek>(d)->resID : 0;
}

// What the start left, once it is over: the stored choice and the dialogs shown.
void NoteStartEnd() {
  static std::function<void()> step;
  static int tries = 0;
  step = [] {
    if (StartupRunning() && ++tries < 500) {
      e2e::Pause(1);
      return Then(step);
    }
    e2e::NoteModals();
    Finding("choice", GetStartChoice());
    Finding("user", GetStartChoiceUserName());
    Finding("skip", WorkPrefs().skipStartDialog);
    Finding("plan window shown", FindWin(20) != nullptr && reinterpret_cast<tb::WindowPeek>(FindWin(20))->visible ? 1 : 0);
    e2e::QuitByMenu();
  };
  Then(step);
}

// With the dialog in front: a name typed over the one shown (selected as the dialog opens), the
// Open dialog chosen, the dialog skipped from now on, then the button that ends it (OK or Cancel).
void ChooseInTheDialog(int16_t endItem) {
  static int16_t end = 0;
  end = endItem;
  e2e::WhenModalInFront(kStartDocDlg, [] {
    Finding("front at start", FrontDialogId());
    e2e::TypeText("Ada Lindqvist");
    Then([] {
      if (!e2e::ClickModalItem(kOpenDialogItem)) return e2e::QuitByMenu();
      Then([] {
        Finding("open dialog radio", GetDItemValue(kOpenDialogItem));
        Finding("new plan radio", GetDItemValue(kNewPlanItem));
        if (!e2e::ClickModalItem(kSkipItem)) return e2e::QuitByMenu();
        Then([] {
          Finding("skip box", GetDItemValue(kSkipItem));
          tb::AnswerModal(kOpenDlg, {tb::ClickItem(2)});
          if (!e2e::ClickModalItem(end)) return e2e::QuitByMenu();
          NoteStartEnd();
        });
      });
    });
  });
}

void ChooseAndConfirm() { ChooseInTheDialog(1); }
void ChooseAndCancel() { ChooseInTheDialog(2); }

void LookAtTheNextStart() {
  tb::AnswerModal(kOpenDlg, {tb::ClickItem(2)});
  NoteStartEnd();
}

bool Shown(const e2e::RunResult& r, const std::string& prefix) {
  for (const std::string& m : r.All("modal")) {
    if (m.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

class StartDocDialogProgram : public e2e::ProgramTest {};

TEST_F(StartDocDialogProgram, TheChoiceMadeInTheDialogIsTakenAndTheNextStartSkipsTheDialog) {
  e2e::RunOptions options;
  options.answerStartDocDialog = false;
  const e2e::RunResult first = Run(ChooseAndConfirm, options);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  EXPECT_EQ(first.Int("front at start"), kStartDocDlg) << first.Describe();
  EXPECT_EQ(first.Int("open dialog radio"), 1) << "the radio button takes the click\n" << first.Describe();
  EXPECT_EQ(first.Int("new plan radio"), 0) << "and turns the others of its group off\n" << first.Describe();
  EXPECT_EQ(first.Int("skip box"), 1) << "the check box takes the click\n" << first.Describe();
  EXPECT_TRUE(Shown(first, "D 910 item 1")) << first.Describe();
  EXPECT_EQ(first.Int("choice"), 3) << first.Describe();
  EXPECT_EQ(first.Get("user"), "Ada Lindqvist") << first.Describe();
  EXPECT_EQ(first.Int("skip"), 1) << first.Describe();
  EXPECT_TRUE(Shown(first, "D 172 item 2")) << "the Open dialog comes as the chosen start\n" << first.Describe();
  EXPECT_EQ(first.Int("input never handled", -1), -1) << "the start leaves no input unhandled\n" << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  again.answerStartDocDialog = false;
  const e2e::RunResult second = Run(LookAtTheNextStart, again);
  ASSERT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_FALSE(Shown(second, "D 910")) << "the dialog is skipped\n" << second.Describe();
  EXPECT_TRUE(Shown(second, "D 172 item 2")) << "the stored choice opens the Open dialog again\n" << second.Describe();
  EXPECT_EQ(second.Int("choice"), 3) << second.Describe();
  EXPECT_EQ(second.Get("user"), "Ada Lindqvist") << second.Describe();
}

TEST_F(StartDocDialogProgram, CancelStartsWithANewPlanAndStoresNothing) {
  e2e::RunOptions options;
  options.answerStartDocDialog = false;
  const e2e::RunResult r = Run(ChooseAndCancel, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("front at start"), kStartDocDlg) << r.Describe();
  EXPECT_EQ(r.Int("open dialog radio"), 1) << r.Describe();
  EXPECT_TRUE(Shown(r, "D 910 item 2")) << r.Describe();
  EXPECT_FALSE(Shown(r, "D 172")) << "no Open dialog\n" << r.Describe();
  EXPECT_EQ(r.Int("choice"), 0) << r.Describe();
  EXPECT_EQ(r.Int("skip"), 0) << r.Describe();
  EXPECT_NE(r.Get("user"), "Ada Lindqvist") << r.Describe();
  EXPECT_EQ(r.Int("plan window shown"), 1) << r.Describe();
}

}  // namespace

}  // namespace start_doc_dialog_program_test
