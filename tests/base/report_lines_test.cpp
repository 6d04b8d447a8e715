/*
 * Checks the message builders against callbacks that store every text in a shared global, so a
 * test can compare exact wording and count. The fixture swaps those callbacks in before each test
 * and puts the earlier ones back afterwards. Expected texts come from numbered string list items,
 * so most assertions depend on the loaded lists as well as on the formatting code. The later tests
 * cover counters, open and closed frame reports and the 255-byte limit, the last by placing
 * temporary lists in front of the normal ones.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/date_texts.h"
#include "base/report_lines.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace report_lines_test {

namespace {

struct Captured {
  std::vector<std::string> errors;
  std::vector<std::string> status;
  std::vector<std::string> lines;
};
// Global because the report procedures are plain functions without a context argument. It gathers
// output across calls, so tests that count lines clear the vector between steps.
Captured gOut;

void OnError(const char* t) { gOut.errors.emplace_back(t); }
void OnStatus(const char* t) { gOut.status.emplace_back(t); }
void OnLine(const char* t) { gOut.lines.emplace_back(t); }
// Answers no, the opposite of what AskReportContinue returns with no procedure installed, so a
// test can tell that the procedure was really asked.
bool Refuse(const char*) { return false; }

class ReportLines : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old procedures must be read before SetReportProcs replaces them, or TearDown would have
    // nothing to restore.
    saved_ = GetReportProcs();
    ResetReportLines();
    gOut = Captured{};
    SetReportProcs(OnError, OnStatus, OnLine, Refuse);
  }
  void TearDown() override {
    ResetReportLines();
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
  }
  ReportProcs saved_{};
};

// A builder's result must not depend on anyone listening: callers still get -1111 to pass on. The
// two exceptions are PutErrorMsgOk, which gives 0, and the continue question, which defaults to
// yes.
TEST_F(ReportLines, WithoutProceduresEveryBuilderStillFails) {
  SetReportProcs(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(ReportError(2, 1), -1111);
  EXPECT_EQ(ReportMsgNum(4, 1), -1111);
  EXPECT_EQ(ErrorMsgInd(3), -1111);
  EXPECT_EQ(PutStatusMsg("x"), -1111);
  EXPECT_EQ(PutErrorMsgOk("x"), 0);
  EXPECT_TRUE(AskReportContinue("x"));
}

TEST_F(ReportLines, BuildersFormatTheirItems) {
  EXPECT_EQ(ReportError(2, 154), -1111);
  EXPECT_EQ(ReportErrorStr(3, "wall 7"), -1111);
  EXPECT_EQ(ReportOSError(4, -43), -1111);
  // -2222 and -1111 come back unchanged and add no status line, which is why only the -43 call
  // shows up in gOut.status below.
  EXPECT_EQ(ReportOSError(-2222, -43), -2222);
  EXPECT_EQ(ReportOSError(-1111, -43), -1111);
  ReportAnimError(0);
  ReportAnimError(-2222);
  ReportAnimError(-39);
  EXPECT_EQ(gOut.errors, (std::vector<std::string>{"Internal error 154.", "Error: wall 7"}));
  EXPECT_EQ(gOut.status, (std::vector<std::string>{"File error -43: The file or folder cannot be found."}));
  const std::string rule(40, '-');
  EXPECT_EQ(gOut.lines, (std::vector<std::string>{rule, rule, "The run ended with result -39."}));
  EXPECT_FALSE(AskReportContinue("x"));
}

TEST_F(ReportLines, TextsThatGetDetailsAppendedHoldNoFormatDirective) {
  // Items that the builders print as they stand, with a text or a date appended, or alone.
  struct {
    int16_t list;
    int16_t item;
  } appended[] = {{2005, 3}, {2005, 5},  {2005, 6},  {2015, 1}, {2015, 2}, {2015, 14},
                  {2015, 15}, {2021, 3}, {2021, 9}, {2015, 6}, {2015, 7}, {2021, 1},
                  {2021, 2},  {2021, 11}, {2006, 3}, {2006, 52}};
  // A percent sign in one of these items would be taken for a conversion if the text were used as
  // a format, so each item must exist and contain none.
  for (const auto& a : appended) {
    char text[256];
    tb::getindstring(text, a.list, a.item);
    EXPECT_NE(text[0], 0) << a.list << " item " << a.item;
    EXPECT_EQ(std::strchr(text, '%'), nullptr) << a.list << " item " << a.item << ": " << text;
  }
  ReportErrorStr(5, "i = 11, lastind = 3, Body");
  ASSERT_EQ(gOut.errors.size(), 1u);
  EXPECT_EQ(gOut.errors[0], "Big array index out of range: i = 11, lastind = 3, Body");
}

// The kinds string describes the values passed: d for an integer, s for a text. If it disagrees
// with the item's conversions, the item is copied unformatted; the result is still true because
// the item was found. Only a missing item gives false, with a fallback naming list and item.
TEST_F(ReportLines, ItemsThatDoNotFitTheirValuesAreNotFormatted) {
  char out[256];
  // Item 4 of 2006 wants a number and a text.
  EXPECT_TRUE(FormatIndStr(out, 2006, 4, "ds", -36, "text"));
  EXPECT_STREQ(out, "File error -36: text");
  EXPECT_TRUE(FormatIndStr(out, 2006, 4, "dd", -36, 5));  // a text wanted where a number is given
  EXPECT_STREQ(out, "File error %d: %s");
  EXPECT_TRUE(FormatIndStr(out, 2006, 4, "d", -36));  // too few values
  EXPECT_STREQ(out, "File error %d: %s");
  EXPECT_FALSE(FormatIndStr(out, 2006, 77, "d", 1));
  EXPECT_STREQ(out, "STR#-2006/77\n");
}

// Kind g stands for a real value. One mismatch leaves the whole format as it is: in "%d of %e" the
// second conversion would fit, yet neither is filled in.
TEST_F(ReportLines, RealValuesFitOnlyRealConversions) {
  char out[256];
  struct Case {
    const char* fmt;
    const char* want;
  };
  const Case cases[] = {
      {"min %12g  %5.3f", "min          1.5  0.250"},
      {"%d of %e", "%d of %e"},  // a number wanted where a real is given
      {"%g %g", "1.5 0.25"},
      {"%s", "%s"},              // a text wanted where a real is given
  };
  for (const Case& c : cases) {
    FormatFitting(out, c.fmt, "gg", 1.5, 0.25);
    EXPECT_STREQ(out, c.want) << c.fmt;
  }
  FormatFitting(out, "#%-3d %g <%s>", "dgs", 7, -2.0, "name");
  EXPECT_STREQ(out, "#7   -2 <name>");
  // Nine conversions are more than any format may take, whatever the kinds say.
  FormatFitting(out, "%d%d%d%d%d%d%d%d%d", "ddddddddd", 1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_STREQ(out, "%d%d%d%d%d%d%d%d%d");
  // Eight conversions is the largest count still formatted.
  FormatFitting(out, "%d%d%d%d%d%d%d%d", "dddddddd", 1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_STREQ(out, "12345678");
}

// The arguments are start, end, first item and buffer. The span picks the wording: 59 seconds
// shows seconds only, 60 adds minutes and 3600 adds hours. The seconds wording sits two items
// after the given one, so a base of 40 with ten seconds looks for item 42.
TEST_F(ReportLines, ElapsedTimeChoosesItsItem) {
  char buf[256];
  FormatElapsed(1000, 1059, 3, buf);
  EXPECT_STREQ(buf, "Elapsed time: 59 s");
  FormatElapsed(1000, 1060, 3, buf);
  EXPECT_STREQ(buf, "Elapsed time: 1 min 0 s");
  FormatElapsed(1000, 4600, 3, buf);
  EXPECT_STREQ(buf, "Elapsed time: 1 h 0 min 0 s");
  FormatElapsed(0, 3 * 3600 + 25 * 60 + 7, 16, buf);
  EXPECT_STREQ(buf, "Frames took 3 h 25 min 7 s");
  FormatElapsed(0, 10, 40, buf);  // a missing item leaves its fallback text
  EXPECT_STREQ(buf, "STR#-2015/42\n");
}

TEST_F(ReportLines, ShortRunsAtLevelZeroReportNothing) {
  int32_t now = GetTime();
  ReportRunEnd(0, now - 59, false);
  EXPECT_TRUE(gOut.lines.empty());
  ReportRunEnd(0, now - 60, false);
  ASSERT_EQ(gOut.lines.size(), 1u);
  // Only the beginning is compared, because the clock may move on between GetTime and the report.
  EXPECT_EQ(gOut.lines[0].rfind("Elapsed time: 1 min", 0), 0u) << gOut.lines[0];
  gOut.lines.clear();
  ReportRunStats(2, now - 5, true, 1, 2, 0, 0, 0, 3, 4);
  ASSERT_EQ(gOut.lines.size(), 8u);
  EXPECT_EQ(gOut.lines[1], "Items: 4.");
  EXPECT_EQ(gOut.lines[2], "Counts: 1, 2, 3.");
  EXPECT_EQ(gOut.lines[3].rfind("Started: ", 0), 0u);
  EXPECT_EQ(gOut.lines[4], "----------------------------------------");
}

TEST_F(ReportLines, ScriptMessagesStopAfterFive) {
  // The literal is split because D is a hex digit: written in one piece, the escape would swallow
  // it and spoil the length byte.
  const unsigned char name[] = "\x04" "Door";
  // Seven calls give five messages and one closing notice; the seventh is silent. The total is 6
  // because the notice counts too.
  for (int i = 0; i < 7; ++i) PutScriptMsg(name, 10 + i, 20);
  ASSERT_EQ(gOut.errors.size(), 6u);
  EXPECT_EQ(gOut.errors[0], "Script message 10 (20) in Door.");
  EXPECT_EQ(gOut.errors[5], "Further script messages are not shown.");
  EXPECT_EQ(GetMsgTotal(), 6);
  // This restarts the limit of five but leaves the running total alone, so the next message makes
  // it 7. ClearMsgTotal zeroes the total separately.
  ResetScriptMsgs();
  PutScriptMsg(name, 1, 2);
  EXPECT_EQ(gOut.errors.size(), 7u);
  EXPECT_EQ(GetMsgTotal(), 7);
  ClearMsgTotal();
  EXPECT_EQ(GetMsgTotal(), 0);
  // A name longer than 31 characters is cut at 31.
  unsigned char longName[41];
  longName[0] = 40;
  for (int i = 1; i <= 40; ++i) longName[i] = 'n';
  EXPECT_EQ(PutScriptMsgArg(longName, 1, 2, 3), -1111);
  EXPECT_EQ(gOut.errors.back(), "Script message 1 (2) in " + std::string(31, 'n') + ": 3.");
}

TEST_F(ReportLines, FrameReportsOpenAndClose) {
  SetAddOnFlagsProc([](int32_t key) { return key == 9; });
  ReportFramesBegin(9, "Walk", 1, 10, GetTime());
  EXPECT_TRUE(FramesReportOpen());
  ASSERT_EQ(gOut.lines.size(), 6u);
  EXPECT_EQ(gOut.lines[1], "Rendered by an add-on.");
  EXPECT_EQ(gOut.lines[2], "Title: Walk");
  EXPECT_EQ(gOut.lines[4], "Frames 1 to 10 (10 frames)");
  gOut.lines.clear();
  // The third argument is the last frame finished, not a count: 1 and 4 give four frames, while 3
  // and 3 below give the single-frame wording. A null note adds no note line.
  ReportFramesEnd(1, 10, 4, nullptr, GetTime());
  EXPECT_FALSE(FramesReportOpen());
  ASSERT_EQ(gOut.lines.size(), 4u);
  EXPECT_EQ(gOut.lines[2], "Frames 1 to 4 done (4 frames of the range).");
  EXPECT_EQ(gOut.lines[3], "End of frame report");
  gOut.lines.clear();
  ReportFramesEnd(3, 10, 3, "stopped", GetTime());
  EXPECT_EQ(gOut.lines[2], "Frame 3 done.");
  EXPECT_EQ(gOut.lines[3], "Note: stopped");
}

// A string list resource (count, then length-prefixed items) as the Resource Manager keeps it.
tb::Handle StringList(const std::vector<std::string>& items) {
  std::string bytes;
  // The count is stored high byte first, whatever the host's byte order.
  bytes += static_cast<char>(items.size() >> 8);
  bytes += static_cast<char>(items.size() & 0xFF);
  for (const std::string& item : items) {
    bytes += static_cast<char>(item.size());
    bytes += item;
  }
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

TEST_F(ReportLines, TextsLongerThanALineAreCutAt255Bytes) {
  const std::string longText(300, 'x');
  EXPECT_EQ(ReportErrorStr(3, longText.c_str()), -1111);
  ASSERT_EQ(gOut.errors.size(), 1u);
  // The prefix takes 7 of the 255 bytes, leaving 248 for the text.
  EXPECT_EQ(gOut.errors[0], "Error: " + std::string(255 - 7, 'x'));

  ReportFramesBegin(0, longText.c_str(), 1, 1, GetTime());
  ASSERT_GE(gOut.lines.size(), 2u);
  EXPECT_EQ(gOut.lines[1], "Title: " + std::string(255 - 7, 'x'));
  EXPECT_EQ(gOut.lines[2].rfind("Frames started: ", 0), 0u) << gOut.lines[2];  // the next line is whole

  // An OS error text and a status item that are each near the longest a list item can be: the line
  // holds the first 255 bytes of the two together.
  char folder[] = "/tmp/mxrepXXXXXX";
  // mkdtemp overwrites the X characters in place, so the folder name has to be a writable array.
  ASSERT_NE(mkdtemp(folder), nullptr);
  int16_t v = 0;
  int32_t d = 0;
  ASSERT_EQ(tb::HostPathToDirID(folder, &v, &d), tb::noErr);
  tb::Str255 file = {5, 't', 'e', 'x', 't', 's'};
  tb::HCreateResFile(v, d, file);
  int16_t ref = tb::HOpenResFile(v, d, file, tb::fsRdWrPerm);
  ASSERT_GT(ref, 0);
  const std::string format = std::string(240, 'f') + " %d: %s";
  std::vector<std::string> osTexts(11, "unused");
  osTexts[10] = std::string(250, 'e');  // item 11: -43
  // The format is placed fourth because ReportOSError is asked for item 4. While this file is
  // open, its lists are found before the normal ones.
  tb::AddResource(StringList({"a", "b", "c", format}), tb::FourCC("STR#"), 2006, nullptr);
  tb::AddResource(StringList(osTexts), tb::FourCC("STR#"), 801, nullptr);
  EXPECT_EQ(ReportOSError(4, -43), -1111);
  // Close the file before its folder is removed, and so that later tests see the normal lists
  // again.
  tb::CloseResFile(ref);
  EXPECT_TRUE(emu::RemoveHostTree(folder));
  ASSERT_EQ(gOut.status.size(), 1u);
  // The filled format takes 246 bytes, so just 9 of the 250 e characters survive the cut.
  std::string whole = std::string(240, 'f') + " -43: " + std::string(250, 'e');
  EXPECT_EQ(gOut.status[0], whole.substr(0, 255));
}

}  // namespace

}  // namespace report_lines_test
