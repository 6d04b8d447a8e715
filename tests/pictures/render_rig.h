// The rendering output tests' fixture: a fresh home whose folder is the scratch folder (the image
// file goes there), the 3D environment with its factory rendering settings, and the report, status
// and error lines captured.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/temp_names.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "render/render_output.h"
#include "render/render_pixels.h"
#include "support/fresh_home.h"

namespace render_rig {

struct Captured {
  std::vector<std::string> errors, status, lines;
};
// The report procedures set below are lambdas without captures, so they need an object reachable
// without the fixture. The static lives through the whole run, which is why SetUp empties it.
inline Captured& Out() {
  static Captured c;
  return c;
}

class RenderFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test's home carries the test's name.
    home_ = std::make_unique<FreshHome>(std::string("render_") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The order matters: the reference tables come before NewDirRef, and the folder must exist on
    // disk before its path can be turned into a directory ID.
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(InitScratchRefs(), 0);
    folder_ = home_->Root() + "/scratch";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    int16_t vol = 0;
    int32_t dirId = 0;
    ASSERT_EQ(tb::HostPathToDirID(folder_, &vol, &dirId), tb::noErr);
    ASSERT_EQ(NewDirRef(vol, dirId, &dir_), 0);
    SetScratchRef(0, dir_);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    // Taken before the capturing procedures replace them, so that TearDown can put them back.
    saved_ = GetReportProcs();
    Out() = Captured{};
    SetReportProcs([](const char* t) { Out().errors.emplace_back(t); }, [](const char* t) { Out().status.emplace_back(t); },
                   [](const char* t) { Out().lines.emplace_back(t); }, nullptr);
  }
  void TearDown() override {
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
    // The band, the accumulator and the image go while the file references and the home folder
    // still exist; the home is released last.
    DisposeSampleAccum();
    DisposeRenderBand();
    DeleteRenderImage();
    // Undoes a memory ceiling that a test may have set, so that it does not reach the next test.
    tb::SetMemoryCeiling(0);
    ResetEnv3D();
    DisposeFileRefs();
    home_.reset();
  }
  std::string ImagePath() const { return folder_ + "/@RendTmp"; }
  std::unique_ptr<FreshHome> home_;
  std::string folder_;
  int16_t dir_ = 0;
  ReportProcs saved_{};
};

}  // namespace render_rig
