// Alerts: one non-forced alert per pass of the main loop, forced ones beyond it, alerts off, the
// background notification shown on resume, questions, and the texts built for ^0.
#include "base/string_lists.h"
#include "dialogs/alerts.h"

#include <gtest/gtest.h>

#include <string>

#include "base/user_break.h"
#include "dialogs/dialog_context.h"
#include "platform/toolbox/notification.h"
#include "base/reserve_block.h"
#include "support/alert_rig.h"

namespace alerts_test {

namespace {

// Drives the alert calls through a rig that records each alert as it is shown, with its id, a kind
// letter and its parameters, so the cases read the result back from ShownAlerts(). Answers and
// callbacks are scripted before the call that opens the alert. The cases also turn on state kept
// between calls: the shown flag, the interrupted flag, the background setting and the pending
// notification. ClearAlertShown() stands in for a new pass wherever a case needs a second
// non-forced alert.
class Alerts : public ::testing::Test {
 protected:
  void SetUp() override { StartAlertRig(); }
  void TearDown() override {
    // InterruptingAlerts ends with the interrupted flag set; clearing it here keeps it from
    // reaching the next test.
    ClearInterrupted();
    StopAlertRig();
  }
};

// A global because the scripted callback is a plain function and has no other way to hand back
// what it saw.
bool gSysDlgOpenSeen = false;
void SeeSysDlgFlag(void*) { gSysDlgOpenSeen = IsSysDlgOpen(); }

TEST_F(Alerts, OneNonForcedAlertPerPassAndForcedOnesBeyond) {
  StopAlertInd(0, 0, "first", false);
  // Dropped, since the first alert has set the shown flag; the forced "third" below gets past that
  // same flag.
  StopAlertInd(0, 0, "second", false);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, kTextAlertId);
  EXPECT_EQ(ShownAlerts()[0].kind, 'S');
  EXPECT_EQ(ShownAlerts()[0].params[0], "first");
  EXPECT_TRUE(IsAlertShown());
  StopAlertInd(0, 0, "third", true);
  ASSERT_EQ(ShownAlerts().size(), 2u);
  EXPECT_EQ(ShownAlerts()[1].params[0], "third");
  EXPECT_EQ(GetDlgStackDepth(), 0) << "every alert closed its bracket";
  EXPECT_FALSE(IsSysDlgOpen());

  ClearAlertShown();  // the main loop's next pass
  NoteAlertInd(0, 0, "note", false);
  ASSERT_EQ(ShownAlerts().size(), 3u);
  EXPECT_EQ(ShownAlerts()[2].kind, 'N');
}

TEST_F(Alerts, TheSystemDialogFlagIsUpWhileTheAlertIs) {
  gSysDlgOpenSeen = false;
  // Must be queued before the alert opens: the callback runs while the alert is up, and the flag
  // is down again once StopAlertPath returns.
  tb::ScriptCall(SeeSysDlgFlag, nullptr);
  StopAlertPath("a path", true);
  EXPECT_TRUE(gSysDlgOpenSeen);
  EXPECT_FALSE(IsSysDlgOpen());
}

TEST_F(Alerts, WithAlertsOffNothingShowsAndTheFlagStaysClear) {
  SetMessagesOff(true);
  StopAlertInd(0, 0, "hidden", false);
  NoteAlertStr(776, 0, false);
  CautionAlertText("caution");
  // The result 0 cannot be mistaken for an answer, as answered alerts give an item number such as
  // 1 or 2.
  EXPECT_EQ(DoAlertText(kTextAlertId, kStopAlertKind, "x", nullptr, nullptr, true), 0);
  EXPECT_FALSE(AskCaution("go on?"));
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_FALSE(IsAlertShown());
  NoteAlertIndPlain(0, 0, "plain alerts are always shown");
  EXPECT_EQ(ShownAlerts().size(), 1u);
}

TEST_F(Alerts, InTheBackgroundOneNotificationWaitsForTheResume) {
  SetAppInBackground(true);
  StopAlertInd(0, 0, "while away", false);
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_EQ(tb::CountNotifications(), 1);
  EXPECT_EQ(GetPendingAlertKind(), kStopAlertKind);
  EXPECT_TRUE(IsAlertShown()) << "a posted notification counts as the pass's alert";
  // Forcing does not help here: the pending stop alert keeps its place and this note is lost, as
  // the 'S' shown after the resume confirms.
  NoteAlertInd(0, 0, "dropped", true);
  EXPECT_EQ(tb::CountNotifications(), 1) << "only one is pending";
  PostPendingAlert();
  EXPECT_TRUE(ShownAlerts().empty()) << "still in the background";

  SetAppInBackground(false);
  PostPendingAlert();
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].kind, 'S');
  EXPECT_EQ(ShownAlerts()[0].params[0], "while away");
  EXPECT_EQ(tb::CountNotifications(), 0);
  EXPECT_EQ(GetPendingAlertKind(), 0);
  PostPendingAlert();
  EXPECT_EQ(ShownAlerts().size(), 1u) << "shown once";
}

TEST_F(Alerts, QuestionsAndTheirAnswers) {
  tb::AnswerModal(kQuestionAlertId, {tb::ClickItem(1)});
  EXPECT_TRUE(AskCaution("delete?"));
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].kind, 'C');
  // No second answer is scripted, and the count staying at 1 shows that this true comes without a
  // dialog.
  EXPECT_TRUE(AskCaution("again?")) << "asked nothing: an alert was shown in this pass";
  EXPECT_EQ(ShownAlerts().size(), 1u);
  ClearAlertShown();
  EXPECT_FALSE(AskCautionInd(0, 0, "keep?")) << "no answer: item 2";
  EXPECT_FALSE(IsAlertShown()) << "AskCautionInd leaves the flag";
  SetAppInBackground(true);
  EXPECT_FALSE(AskCaution("in the background"));
  // The two are "delete?" and "keep?"; the background question added none.
  EXPECT_EQ(ShownAlerts().size(), 2u);
}

TEST_F(Alerts, InterruptingAlerts) {
  tb::AnswerModal(kInterruptAlertId, {tb::ClickItem(2)});
  CautionAlertInterrupt("stop the run?", true);
  EXPECT_TRUE(IsInterrupted());
  CautionAlertInterrupt("again", true);
  EXPECT_EQ(ShownAlerts().size(), 1u) << "nothing while interrupted";
  // Needed so that the next check proves StopAlertAbort raises the flag itself, not that it was
  // left over from the first alert.
  ClearInterrupted();
  StopAlertAbort("aborted");
  EXPECT_TRUE(IsInterrupted());
  EXPECT_EQ(ShownAlerts().back().params[0], "aborted");
}

TEST_F(Alerts, DoAlertTextShowsItsKindAndParameters) {
  EXPECT_EQ(DoAlertText(kTextAlertId, 7, "x", nullptr, nullptr, true), 0) << "no such kind: nothing shown";
  EXPECT_TRUE(ShownAlerts().empty());
  tb::AnswerModal(kQuestionAlertId, {tb::ClickItem(1)});
  EXPECT_EQ(DoAlertText(kQuestionAlertId, kPlainAlertKind, "p0", "p1", nullptr, false), 1);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].kind, 'A');
  EXPECT_EQ(ShownAlerts()[0].params[1], "p1");
  EXPECT_FALSE(IsAlertShown()) << "DoAlertText leaves the flag";
  // With no scripted answer the result is item 2, and the number arrives as decimal text in
  // parameter 0.
  EXPECT_EQ(StopAlertNum(kTextAlertId, -4000000), 2);
  EXPECT_EQ(ShownAlerts().back().params[0], "-4000000");
}

TEST_F(Alerts, TextsOfTheAlerts) {
  // Room for the longest text, 255 characters, and its terminator.
  char out[256];
  GetAlertText(0, 0, "abc", out);
  EXPECT_STREQ(out, "abc");
  GetAlertText(708, 4, nullptr, out);
  EXPECT_EQ(std::string(out), ListItemText(708, 4)) << "no line break (and no glyph of one) at the end";
  GetAlertText(708, 4, "more", out);
  EXPECT_EQ(std::string(out), ListItemText(708, 4) + "\rmore") << "a return breaks the alert's lines";
  // With list 0, a nonzero item is taken as the resource id; with both 0, as above, only the extra
  // text remains.
  GetAlertText(0, 776, nullptr, out);
  EXPECT_GT(std::string(out).size(), 1u) << "list 0 names a 'STR ' resource";
  const std::string longText(400, 'y');
  GetAlertText(0, 0, longText.c_str(), out);
  EXPECT_EQ(std::string(out), std::string(255, 'y'));

  // ^0 becomes "A" and the null ^1 becomes nothing, which leaves two spaces in a row; ^5 and the
  // lone ^ at the end are copied as they stand.
  SubstParamText("in ^0 the ^1 of ^5 and ^", "A", nullptr, "C", "D", out);
  EXPECT_STREQ(out, "in A the  of ^5 and ^");
  const std::string param(300, 'p');
  // The limit covers the whole result: "x" takes one place, so 254 of the 300 characters fit.
  SubstParamText("x^0", param.c_str(), nullptr, nullptr, nullptr, out);
  EXPECT_EQ(std::string(out), "x" + std::string(254, 'p')) << "cut at 255";
}

TEST_F(Alerts, AChoiceDialogThatCannotOpenAnswersCancel) {
  EXPECT_EQ(AskChoiceDlg(4711, "x"), 2);
  EXPECT_EQ(AskChoice1233(), 2);
  // A dialog that failed to open must leave no entry on the dialog stack.
  EXPECT_EQ(GetDlgStackDepth(), 0);
}

}  // namespace

}  // namespace alerts_test
