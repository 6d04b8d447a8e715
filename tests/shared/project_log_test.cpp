// The project log's lines, the report file's line ends and its reading, and the project backups:
// when they are due, what they hold, and what pruning removes (never what a link points to).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "shared/admin_file.h"
#include "shared/project_backup.h"
#include "shared/project_log.h"
#include "support/test_output.h"

namespace project_log_test {
namespace {

namespace fs = std::filesystem;

// The report, admin file, backup folder and backup names below are derived from this one name, so
// the tests build their expected paths with the same naming calls as the code under test.
constexpr char kPlan[] = "Tower.msp";

// Binary mode keeps carriage returns and zero bytes as they stand, which the line end tests rely
// on. A file that cannot be opened reads as an empty string, not as a failure.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class ProjectFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TestOutputPath("project-log-XXXXXX");
    // mkdtemp writes the generated name over the X's in place, so folder_ holds the real path from
    // here on. A failure here ends SetUp, and gtest then skips the test body.
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
  }
  // remove_all deletes a symbolic link itself and does not follow it, so tests may leave links
  // behind in the folder.
  void TearDown() override { fs::remove_all(folder_); }
  std::string Report() const { return folder_ + "/" + ReportFileName(kPlan); }
  std::string folder_;
};

TEST(ProjectLog, LinesHaveTheFixedFormOfEachEvent) {
  // The pattern checks the form of date and time, not their values, so the result does not depend
  // on the time zone of the machine. The line end before $ makes the stamp the last thing in the
  // line.
  const std::regex stamp(" [0-9]{1,2}/[0-9]{1,2}/[0-9]{4} [0-9]{1,2}:[0-9]{2}:[0-9]{2} [AP]M\n$");
  const struct {
    LogKind kind;
    const char* head;
  } cases[] = {
      {LogKind::SignInLeader, "Anna: (SIGNIN) (LEADER)"}, {LogKind::SignInFull, "Anna: (SIGNIN) (FULL_ACCES)"},
      {LogKind::SignIn, "Anna: (SIGNIN)"},                {LogKind::SignOut, "Anna: (SIGNOUT)"},
      {LogKind::Send, "Anna: (SEND_CH)"},                 {LogKind::Removed, "Anna: (REMOVED)"},
      {LogKind::Broken, "Anna: (BROKEN)"},                {LogKind::Clear, "Anna: (CLEAR)"},
  };
  for (const auto& c : cases) {
    const std::string line = LogLine(c.kind, "Anna", 1700000000u);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // test for a prefix.
    EXPECT_EQ(line.rfind(c.head, 0), 0u) << line;
    EXPECT_TRUE(std::regex_search(line.substr(std::strlen(c.head)), stamp)) << line;
    // The prefix check cannot tell a plain sign-in from a leader's, since "Anna: (SIGNIN)" begins
    // both lines, and the stamp search accepts text before the stamp. A second word in brackets is
    // caught here.
    EXPECT_EQ(line.find(" (", std::strlen(c.head)), std::string::npos) << "no other event word: " << line;
  }
}

TEST(ProjectLog, AppendingGrowsTheHandleAndNeedsOne) {
  tb::Handle log = NewHdl(0);
  EXPECT_TRUE(AppendLog(log, "a\n"));
  EXPECT_TRUE(AppendLog(log, "b\n"));
  // The handle holds bare bytes with no closing zero, so the string is built from the handle's
  // size: two appends of 2 bytes give 4.
  EXPECT_EQ(std::string(*log, static_cast<size_t>(GetHdlSize(log))), "a\nb\n");
  EXPECT_FALSE(AppendLog(nullptr, "c\n"));
  DisposeHdl(log);
}

TEST_F(ProjectFolder, TheReportKeepsTheLineEndsItWasWrittenWith) {
  // A report first written with carriage returns alone keeps them; a tab at a line's start becomes
  // four blanks.
  WriteAll(Report(), "Ann:\rfirst\r");
  // Line feed alone and the pair of carriage return and line feed each count as one line end, so
  // the text becomes a, b and c with a carriage return each. The remark has no line end of its own
  // and gets one.
  ASSERT_EQ(AppendToReportIn(folder_, kPlan, "a\nb\r\nc\n", "\tremark"), 0);
  EXPECT_EQ(ReadAll(Report()), "Ann:\rfirst\ra\rb\rc\r    remark\r");
  // A new report takes carriage return and line feed.
  fs::remove(Report());
  ASSERT_EQ(AppendToReportIn(folder_, kPlan, "x\ny\n", nullptr), 0);
  EXPECT_EQ(ReadAll(Report()), "x\r\ny\r\n");
  // With no text the remark alone is appended, and it takes the line ends the report already has.
  ASSERT_EQ(AppendToReportIn(folder_, kPlan, nullptr, "z"), 0);
  EXPECT_EQ(ReadAll(Report()), "x\r\ny\r\nz\r\n");
  EXPECT_EQ(fs::status(Report()).permissions() & fs::perms::others_all, fs::perms::none);
}

TEST_F(ProjectFolder, AReportThatIsALinkIsNeitherReadNorWritten) {
  const std::string target = folder_ + "/elsewhere";
  WriteAll(target, "kept");
  ASSERT_EQ(symlink(target.c_str(), Report().c_str()), 0);
  // The append reports success as 0, so any other value is a refusal. The target's content is
  // checked at the end because an error code alone would not show that nothing was written.
  EXPECT_NE(AppendToReportIn(folder_, kPlan, "x\n", nullptr), 0);
  std::string text;
  EXPECT_FALSE(ReadReportText(folder_, kPlan, &text));
  EXPECT_EQ(ReadAll(target), "kept");
}

TEST_F(ProjectFolder, ReadingSplitsLinesDropsBangLinesAndZeroBytes) {
  // The length of 2 is needed for the last piece: built from the bare literal, the string would
  // end at its zero byte and lose the q.
  WriteAll(Report(), std::string("x\r\ny\n!\r") + std::string(600, 'z') + std::string("\0q", 2));
  std::string text;
  ASSERT_TRUE(ReadReportText(folder_, kPlan, &text));
  // A line is cut after 512 characters, so 600 z's give 512 and 88. The zero byte vanishes without
  // splitting the line, which puts the q behind the 88, and the unfinished last line still gets a
  // carriage return.
  EXPECT_EQ(text, "x\ry\r" + std::string(512, 'z') + "\r" + std::string(88, 'z') + "q\r");
  std::string none;
  fs::remove(Report());
  EXPECT_TRUE(ReadReportText(folder_, kPlan, &none)) << "a missing report is empty";
  EXPECT_EQ(none, "");
}

class Backups : public ProjectFolder {
 protected:
  void SetUp() override {
    // The base step comes first because it creates the folder that the three files are written
    // into.
    ProjectFolder::SetUp();
    WriteAll(folder_ + "/" + kPlan, "plan");
    WriteAll(folder_ + "/" + AdminFileName(kPlan), "admin");
    WriteAll(Report(), "report\r\n");
  }
  std::string BackupDir() const { return folder_ + "/" + BackupFolderName(kPlan); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a missing backup folder gives an empty list instead of an exception. The
    // order of a directory walk is unspecified, hence the sort before names are compared.
    for (const auto& e : fs::directory_iterator(BackupDir(), ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Backups, ByCountEveryThirdSendIsBackedUpWithItsThreeFiles) {
  AdminFileHeader h{};
  // Trigger 2 goes by the number of sends and trigger 1 by days; the interval is counted in that
  // unit. The remaining header fields start at zero, so the first send counts as 1.
  h.backupTrigger = 2;
  h.backupInterval = 3;
  const uint32_t t0 = 1700000000u;
  std::vector<int16_t> results;
  for (uint32_t send = 1; send <= 6; ++send) results.push_back(BackupProjectIn(folder_, kPlan, &h, t0 + send));
  // The counter runs 1, 2, 3; the third send makes a backup, returns 1 and sets the counter back
  // to 0, and the sixth does the same.
  EXPECT_EQ(results, (std::vector<int16_t>{0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(h.sendsSinceBackup, 0);
  EXPECT_EQ(h.lastBackupTime, t0 + 6);
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 2u);
  const std::string one = BackupDir() + "/" + BackupName(t0 + 3);
  EXPECT_EQ(ReadAll(one + "/" + kPlan), "plan");
  EXPECT_EQ(ReadAll(one + "/" + AdminFileName(kPlan)), "admin");
  EXPECT_EQ(ReadAll(one + "/" + ReportFileName(kPlan)), "report\r\n");
}

TEST_F(Backups, ByDaysABackupComesOnceTheIntervalHasPassed) {
  AdminFileHeader h{};
  h.backupTrigger = 1;
  h.backupInterval = 2;
  // The last backup lies one hour into a day. One day later is too early for an interval of 2,
  // while exactly two days later is enough.
  const uint32_t day = 86400, t0 = 19700u * day + 3600;
  h.lastBackupTime = t0;
  EXPECT_EQ(BackupProjectIn(folder_, kPlan, &h, t0 + day), 0);
  // Sends are counted in the days mode too, even when no backup is due.
  EXPECT_EQ(h.sendsSinceBackup, 1);
  EXPECT_EQ(BackupProjectIn(folder_, kPlan, &h, t0 + 2 * day), 1);
  EXPECT_EQ(h.lastBackupTime, t0 + 2 * day);
}

// Two sends in the same second, each due for a backup: the second backup is named by the next
// second and both are whole; a third in that second goes on to the one after.
TEST_F(Backups, BackupsMadeInTheSameSecondTakeTheNextFreeSecondsName) {
  AdminFileHeader h{};
  h.backupTrigger = 2;
  h.backupInterval = 1;
  const uint32_t t0 = 1700000000u;
  for (int k = 0; k < 3; ++k) ASSERT_EQ(BackupProjectIn(folder_, kPlan, &h, t0), 1) << k;
  std::vector<std::string> want{BackupName(t0), BackupName(t0 + 1), BackupName(t0 + 2)};
  // Names() returns its list sorted as text, so the expected names are sorted the same way and
  // nothing is assumed about text order following time.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Names(), want);
  for (const std::string& name : want) EXPECT_EQ(ReadAll(BackupDir() + "/" + name + "/" + kPlan), "plan") << name;
  // A name taken by something that is no backup folder (a file) is passed over the same way.
  WriteAll(BackupDir() + "/" + BackupName(t0 + 100), "not a folder");
  ASSERT_EQ(BackupProjectIn(folder_, kPlan, &h, t0 + 100), 1);
  EXPECT_EQ(ReadAll(BackupDir() + "/" + BackupName(t0 + 101) + "/" + kPlan), "plan");
}

TEST_F(Backups, KeepingFiveLeavesTheFiveNewest) {
  AdminFileHeader h{};
  h.backupTrigger = 2;
  h.backupInterval = 1;
  h.backupPrune = 2;
  h.backupKeep = 5;
  const uint32_t t0 = 1700000000u;
  std::vector<std::string> newest;
  for (uint32_t k = 1; k <= 8; ++k) {
    ASSERT_EQ(BackupProjectIn(folder_, kPlan, &h, t0 + 60 * k), 1);
    // Eight backups with five kept lose the first three, so those from k = 4 to 8 remain.
    if (k >= 4) newest.push_back(BackupName(t0 + 60 * k));
  }
  std::sort(newest.begin(), newest.end());
  EXPECT_EQ(Names(), newest);
}

TEST_F(Backups, PruningRemovesLinksButNeverWhatTheyPointToNorOtherFolders) {
  AdminFileHeader h{};
  h.backupTrigger = 2;
  h.backupInterval = 1;
  h.backupPrune = 2;
  h.backupKeep = 1;
  const uint32_t t0 = 1700000000u;
  ASSERT_EQ(BackupProjectIn(folder_, kPlan, &h, t0), 1);
  // An old backup holding a link to a file outside, a link named as a backup pointing at a folder
  // outside, and a folder of the user's own.
  const std::string outside = folder_ + "/outside";
  fs::create_directory(outside);
  WriteAll(outside + "/precious", "keep me");
  const std::string old = BackupDir() + "/" + BackupName(t0 - 3600);
  fs::create_directory(old);
  ASSERT_EQ(symlink((outside + "/precious").c_str(), (old + "/link").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (BackupDir() + "/" + BackupName(t0 - 7200)).c_str()), 0);
  fs::create_directory(BackupDir() + "/mine");
  // This backup sets off the pruning. With one to keep, the new one stays, and both the hour-old
  // folder and the one from t0 go.
  ASSERT_EQ(BackupProjectIn(folder_, kPlan, &h, t0 + 60), 1);
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(BackupDir() + "/" + BackupName(t0)));
  EXPECT_TRUE(fs::exists(BackupDir() + "/" + BackupName(t0 + 60)));
  EXPECT_TRUE(fs::is_directory(BackupDir() + "/mine"));
  // is_symlink looks at the link itself, so this shows that the entry stayed in place although it
  // bears a backup's name and an old time.
  EXPECT_TRUE(fs::is_symlink(BackupDir() + "/" + BackupName(t0 - 7200)));
  EXPECT_EQ(ReadAll(outside + "/precious"), "keep me");
}

TEST_F(Backups, AFailedCopyLeavesNoBackupAndKeepsCounting) {
  AdminFileHeader h{};
  h.backupTrigger = 2;
  h.backupInterval = 1;
  // With one of the three files gone the backup cannot be completed.
  fs::remove(folder_ + "/" + AdminFileName(kPlan));
  EXPECT_EQ(BackupProjectIn(folder_, kPlan, &h, 1700000000u), -1);
  EXPECT_TRUE(Names().empty());
  // The send is counted but the counter is not set back, and the time of the last backup stays 0,
  // since both are settled by a backup that succeeded.
  EXPECT_EQ(h.sendsSinceBackup, 1);
  EXPECT_EQ(h.lastBackupTime, 0u);
}

}  // namespace
}  // namespace project_log_test
