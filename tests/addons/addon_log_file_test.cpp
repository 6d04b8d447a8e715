// The add-on log file's bounds: it never grows past its limit, keeps its newest whole lines, keeps
// the start of a text longer than the limit, refuses links and other non-files, and reads back from
// a position without running past its end.
#include "addons/addon_log_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace addon_log_file_test {

namespace {

namespace fs = std::filesystem;

// The folder carries the process id, so test processes running side by side do not share a log,
// and what an earlier run left is removed first. The log itself is not created here: the first
// append of a test has to make it.
class AddOnLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("addon-log-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "log.txt").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary, so the \r\n ends are compared byte for byte; a file that cannot be opened reads as
  // empty.
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
  std::string path_;
};

// 8 bytes for one-digit numbers, 9 for two-digit ones.
std::string Line(int n) { return "line " + std::to_string(n) + "\r\n"; }

TEST_F(AddOnLogFile, AppendsUnderTheLimitAndDropsTheOldestWholeLinesAtIt) {
  constexpr int64_t kLimit = 100;
  std::string all;
  int64_t droppedTotal = 0;
  for (int n = 0; n < 40; ++n) {
    // -1 is no valid count, so the check below shows that the call set it.
    int64_t dropped = -1;
    ASSERT_TRUE(AppendLogText(path_, Line(n), kLimit, &dropped)) << n;
    ASSERT_GE(dropped, 0);
    droppedTotal += dropped;
    all += Line(n);
    const std::string now = Contents();
    ASSERT_LE(static_cast<int64_t>(now.size()), kLimit) << n;
    // What is left is the newest part of everything written, beginning at a line.
    ASSERT_EQ(all.substr(static_cast<size_t>(droppedTotal)), now) << n;
    ASSERT_EQ(now.rfind(Line(n)), now.size() - Line(n).size());
    // A cut in the middle of a line would leave a fragment in front.
    ASSERT_EQ(now.compare(0, 5, "line "), 0) << now;
  }
  EXPECT_GT(droppedTotal, 0) << "40 lines of 8-9 bytes pass a 100-byte limit";
  EXPECT_EQ(LogFileSize(path_), static_cast<int64_t>(Contents().size()));
}

TEST_F(AddOnLogFile, ATextLongerThanTheLimitKeepsItsStartAlone) {
  ASSERT_TRUE(AppendLogText(path_, Line(1), 64, nullptr));
  const std::string big(200, 'x');
  int64_t dropped = 0;
  ASSERT_TRUE(AppendLogText(path_, big, 64, &dropped));
  EXPECT_EQ(Contents(), std::string(64, 'x'));
  // Only the 8 bytes of the old line count as dropped, not the 136 that were cut off the new text.
  EXPECT_EQ(dropped, static_cast<int64_t>(Line(1).size()));
  EXPECT_FALSE(AppendLogText(path_, "a", 0, nullptr)) << "no room at all";
  EXPECT_EQ(Contents(), std::string(64, 'x'));
}

TEST_F(AddOnLogFile, RefusesALinkAndAFolderAndLeavesTheirTargetsAlone) {
  const std::string target = (dir_ / "elsewhere.txt").string();
  { std::ofstream(target) << "keep"; }
  // The link leads to an ordinary writable file, so an append or a clear that followed it would
  // change "keep".
  fs::create_symlink(target, path_);
  EXPECT_FALSE(AppendLogText(path_, Line(1), 100, nullptr));
  EXPECT_FALSE(ClearLogFile(path_));
  EXPECT_EQ(ReadLogFrom(path_, 0, 100), "");
  // -1 tells a refused path from an empty log, whose size is 0.
  EXPECT_EQ(LogFileSize(path_), -1);
  std::ifstream in(target);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");

  const std::string folder = (dir_ / "folder").string();
  fs::create_directory(folder);
  EXPECT_FALSE(AppendLogText(folder, Line(1), 100, nullptr));
  EXPECT_EQ(LogFileSize(folder), -1);
}

TEST_F(AddOnLogFile, ReadsBackFromAPositionWithinTheFileOnly) {
  ASSERT_TRUE(AppendLogText(path_, "abc\r\ndef\r\n", 100, nullptr));
  // The log holds 10 bytes, two lines of 5: offset 5 starts the second line, 10 is the end and 11
  // lies past it.
  struct Case {
    int64_t offset, limit;
    const char* text;
  } cases[] = {{0, 100, "abc\r\ndef\r\n"}, {5, 100, "def\r\n"}, {5, 2, "de"}, {10, 100, ""},
               {11, 100, ""},              {-1, 100, ""},         {0, 0, ""}};
  for (const Case& c : cases) EXPECT_EQ(ReadLogFrom(path_, c.offset, c.limit), c.text) << c.offset << " " << c.limit;
  EXPECT_EQ(ReadLogFrom((dir_ / "none").string(), 0, 100), "");
  ASSERT_TRUE(ClearLogFile(path_));
  EXPECT_EQ(LogFileSize(path_), 0);
  EXPECT_TRUE(ClearLogFile((dir_ / "none").string())) << "a missing log is empty already";
  EXPECT_FALSE(fs::exists(dir_ / "none"));
}

TEST_F(AddOnLogFile, AnAddOnsTextBecomesOneBoundedLine) {
  // The text ends at its first \r or \n; other control characters, the tab and 0x7f included,
  // become one space each, and spaces at the end stay.
  struct Case {
    const char* text;
    size_t max;
    std::string line;
  } cases[] = {{"plain", 255, "plain"},
               {"two\r\nlines", 255, "two"},
               {"cut\nhere", 255, "cut"},
               {"tab\there\x01\x7f", 255, "tab here  "},
               {"abcdef", 3, "abc"},
               {"", 255, ""},
               {nullptr, 255, ""}};
  for (const Case& c : cases) EXPECT_EQ(CleanLogLine(c.text, c.max), c.line) << (c.text ? c.text : "(null)");
  const std::string path = AddOnLogPath();
  // Only the file name is fixed here; of the folder it is asked just that there is one.
  EXPECT_EQ(fs::path(path).filename().string(), kAddOnLogName);
  EXPECT_FALSE(fs::path(path).parent_path().empty());
}

}  // namespace

}  // namespace addon_log_file_test
