/*
 * Checks how error codes become texts, how those texts are joined into alerts, and how messages
 * and report lines divide between alerts and the report window. Alerts go to the rig's log, and
 * the report window is replaced by a vector that a proc fills, so each test calls the real
 * functions and then reads both records. The report mode, flags and installed procs outlive a
 * single call, so the fixture resets them around each test. Within one test the records
 * accumulate, and the later counts include the earlier messages.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cursors.h"
#include "dialogs/error_alerts.h"
#include "base/handle_utils.h"
#include "base/report_lines.h"
#include "dialogs/alerts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "support/alert_rig.h"

namespace error_alerts_test {

namespace {

std::vector<std::string> gWinLines;
bool gHasReportWin = false;

// The result tells the caller whether the line was written. The text is copied, so the caller may
// reuse its buffer afterwards.
bool AppendLine(const char* line) {
  if (!gHasReportWin) return false;
  gWinLines.emplace_back(line);
  return true;
}

class ErrorAlerts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before a test can call InstallReportProcs, so that TearDown puts back the procs that
    // were there before.
    saved_ = GetReportProcs();
    ResetErrorAlerts();
    StartAlertRig();
    gWinLines.clear();
    gHasReportWin = false;
    SetReportWinProc(AppendLine);
  }
  void TearDown() override {
    ResetErrorAlerts();
    StopAlertRig();
    // MemFullAlert leaves this flag at 1, which must not carry over into the next test.
    ClearMemFullFlag();
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
  }
  ReportProcs saved_{};
};

TEST_F(ErrorAlerts, ErrorTextsOfTheProgramsOwnCodes) {
  char buf[256];
  // Makes the buffer visibly non-empty, so the empty text expected for -1001 has to be written by
  // the call.
  buf[0] = 'x';
  EXPECT_TRUE(GetErrorText(buf, -1001));
  EXPECT_STREQ(buf, "");
  EXPECT_TRUE(GetErrorText(buf, -1003));
  EXPECT_STREQ(buf, "There is not enough memory to complete this operation.");
  EXPECT_TRUE(GetErrorText(buf, -1008));
  EXPECT_STREQ(buf, "There is not enough memory to read the file.");
  EXPECT_TRUE(GetErrorText(buf, -1108));
  EXPECT_STREQ(buf, "There is not enough memory to open the plan.");
  EXPECT_TRUE(GetErrorText(buf, -43));
  EXPECT_STREQ(buf, "The file or folder cannot be found.");
  // An unknown code differs from -1001 only in the result: both give an empty text, but 17 returns
  // false. The message left by -43 must be gone too.
  EXPECT_FALSE(GetErrorText(buf, 17));
  EXPECT_STREQ(buf, "");
}

TEST_F(ErrorAlerts, ErrorAlertShowsTheItemAndTheErrorText) {
  ErrorAlert(708, 5, -43);
  ClearAlertShown();  // a new pass of the main loop
  ErrorAlertStr(830, -34);
  const auto& log = ShownAlerts();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].id, 697);
  EXPECT_EQ(log[0].kind, 'S');
  EXPECT_EQ(log[0].params[0], "The operation could not be completed.\rThe file or folder cannot be found.");
  EXPECT_EQ(log[1].params[0], "There is not enough memory to read the file.\rThe disk is full.")
      << "'STR ' 830 and the error's text";
}

// An alert about a file names it on a line of its own between the message and the error's text;
// without a name it is ErrorAlert's.
TEST_F(ErrorAlerts, AFileErrorAlertNamesTheFile) {
  ErrorAlertFile(709, 11, -39, "flat.mvp");
  ClearAlertShown();
  ErrorAlertFile(709, 11, -39, "");
  ClearAlertShown();
  ErrorAlertFile(709, 11, 0, "flat.mvp");
  const auto& log = ShownAlerts();
  ASSERT_EQ(log.size(), 3u);
  char error[256];
  GetErrorText(error, -39);
  // With an empty error text the expected strings below would end in a bare separator and test the
  // wrong thing.
  ASSERT_NE(error[0], 0);
  const std::string message = ListItemText(709, 11);
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(log[0].params[0], message + "\rFile: flat.mvp\r" + error);
  EXPECT_EQ(log[1].params[0], message + "\r" + error);
  EXPECT_EQ(log[2].params[0], message + "\rFile: flat.mvp") << "no error text, no line for it";
  for (const auto& alert : log) {
    EXPECT_EQ(alert.params[0].find('\n'), std::string::npos) << "a line feed shows as a box";
    // Catches a separator left over when a part is missing, as in the third alert, where the error
    // is 0.
    EXPECT_NE(alert.params[0].back(), '\r');
  }
}

TEST_F(ErrorAlerts, MemFullAlertGivesUpTheHandleFirst) {
  tb::ResetSysBeepCount();
  tb::Handle h = tb::NewHandle(5000);
  ASSERT_NE(h, nullptr);
  MemFullAlert(h);
  // The handle is emptied, not disposed: it stays valid at size 0 and the test still has to
  // dispose it.
  EXPECT_EQ(tb::GetHandleSize(h), 0);
  EXPECT_EQ(MemFullFlag(), 1);
  EXPECT_EQ(tb::GetSysBeepCount(), 2) << "its own beep and the alert's";
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].params[0], ListItemText(708, 4)) << "the memory-full text alone";
  tb::DisposeHandle(h);
}

TEST_F(ErrorAlerts, ReportMessageFollowsTheReportMode) {
  SetReportMode(kNoReports);
  ReportMessage("lost");
  EXPECT_EQ(MissedMsgFlag(), 1);
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_TRUE(gWinLines.empty());

  gHasReportWin = true;
  SetReportMode(kReportBoth);
  ReportMessage("both");
  ASSERT_EQ(gWinLines.size(), 1u);  // written once, not again as a report line
  EXPECT_EQ(gWinLines[0], "both");
  EXPECT_EQ(ReportWrittenFlag(), 1);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].kind, 'C');
  EXPECT_EQ(ShownAlerts()[0].params[0], "both");

  SetReportMode(kReportAlerts);
  ReportMessage("alert");
  // The log was not cleared, so 2 is the alert from "both" plus this one.
  EXPECT_EQ(ShownAlerts().size(), 2u);
  ASSERT_EQ(gWinLines.size(), 2u);  // still appended to the open report window
  EXPECT_EQ(gWinLines[1], "alert");

  SetMessagesOff(true);
  ReportMessage("silent");
  EXPECT_EQ(ShownAlerts().size(), 2u);
  EXPECT_EQ(gWinLines.size(), 2u);
}

TEST_F(ErrorAlerts, ReportLinesAreIndentedAndBounded) {
  gHasReportWin = true;
  SetReportIndent(true);
  PutReportWinLine("item");
  // Switched off before the long line, so that the 511 characters kept of its 800 include no
  // indent.
  SetReportIndent(false);
  std::string longText(800, 'x');
  PutReportWinLine(longText.c_str());
  ASSERT_EQ(gWinLines.size(), 2u);
  EXPECT_EQ(gWinLines[0], "    item");
  EXPECT_EQ(gWinLines[1].size(), 511u);
  SetReportMode(kReportWindow);
  ReportLine("status");
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_EQ(gWinLines.back(), "status");
  EXPECT_TRUE(ReportContinue("go on?"));
}

// Quiet lines reach the report window without the signal that brings it forward; the lines around
// them, and error messages written while quiet, still signal.
TEST_F(ErrorAlerts, QuietReportLinesAreWrittenWithoutTheSignal) {
  InstallReportProcs();
  gHasReportWin = true;
  SetReportMode(kReportBoth);
  BeginQuietReport();
  BeginQuietReport();
  PutReportLine("first");
  EndQuietReport();
  PutReportLine("second");
  EXPECT_EQ(ReportWrittenFlag(), 0) << "still quiet: the calls nest";
  ReportMessage("an error");
  EXPECT_EQ(ReportWrittenFlag(), 1) << "error messages are never quiet";
  // The error has already raised the flag; left at 1, it would let the last check pass whatever
  // "third" did.
  ClearReportWrittenFlag();
  EndQuietReport();
  EndQuietReport();  // one end too many changes nothing
  EXPECT_FALSE(ReportIsQuiet());
  PutReportLine("third");
  EXPECT_EQ(ReportWrittenFlag(), 1);
  const std::vector<std::string> want = {"first", "second", "an error", "third"};
  EXPECT_EQ(gWinLines, want);
}

TEST_F(ErrorAlerts, InstalledProceduresCarryTheBuildersMessages) {
  InstallReportProcs();
  gHasReportWin = true;
  SetReportMode(kReportWindow);
  // The number passed, 114, appears only in the text; the call itself returns -1111.
  EXPECT_EQ(ReportError(2, 114), -1111);
  ASSERT_EQ(gWinLines.size(), 1u);
  EXPECT_EQ(gWinLines[0], "Internal error 114.");
}

}  // namespace

}  // namespace error_alerts_test
