// The safe save of the File menu's writers: the file appears under its name only when the writer
// succeeded; a failure leaves no temporary file and the old file as it was, and is reported unless the
// writer was cancelled.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "dialogs/alerts.h"
#include "platform/emulation/paths.h"
#include "shell/app/commands/file_menu.h"
#include "support/alert_rig.h"
#include "support/fresh_home.h"

namespace safe_save_test {

namespace {

constexpr int16_t kKind = 28;

int16_t gWriterResult = 0;

int16_t Writer(int16_t, int16_t ref) {
  const char text[] = "new contents\r\n";
  if (OpenFileRef(ref, 3) != 0 || WriteFileRef(ref, sizeof text - 1, text) != 0) return -1;
  CloseFileRef(ref);
  return gWriterResult;
}

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("safesave");
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    folder_ = home_->Root() + "/out";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    int16_t vol = 0;
    int32_t dir = 0;
    ASSERT_TRUE(emu::InsertDirectory(emu::HostPathToWin(folder_).c_str(), &vol, nullptr, &dir));
    SetDirRefLoc(kKind, vol, dir);
    ClearShownAlerts();
  }
  void TearDown() override {
    DisposeFileRefs();
    StopAlertRig();
    home_.reset();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder_.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != ".." && n.compare(0, 2, "._") != 0) names.push_back(n);
      }
      closedir(d);
    }
    return names;
  }
  std::string Contents(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::unique_ptr<FreshHome> home_;
  std::string folder_;
};

const unsigned char kName[] = "\x07out.qzl";

TEST_F(SafeSave, ASuccessfulWriterPutsTheFileInPlace) {
  gWriterResult = 0;
  EXPECT_EQ(SafeSaveKind(kKind, kName, Writer), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.qzl"}) << "no temporary name is left";
  EXPECT_EQ(Contents("out.qzl"), "new contents\r\n");
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(SafeSave, AFailingWriterLeavesTheOldFileAndNoTemporaryOne) {
  std::ofstream(folder_ + "/out.qzl") << "old";
  const struct {
    int16_t err;
    bool alert;
  } cases[] = {{-2222, false}, {-36, true}, {-1, true}};
  for (const auto& c : cases) {
    ClearShownAlerts();
    ClearAlertShown();  // one alert per pass of the main loop: each case is a pass of its own
    gWriterResult = c.err;
    EXPECT_EQ(SafeSaveKind(kKind, kName, Writer), c.err);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.qzl"}) << c.err;
    EXPECT_EQ(Contents("out.qzl"), "old") << c.err;
    EXPECT_EQ(!ShownAlerts().empty(), c.alert) << c.err << ": a cancel is silent, any other error is told";
  }
}

}  // namespace

}  // namespace safe_save_test
