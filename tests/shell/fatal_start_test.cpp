// Fatal steps of the start: each, made to fail, shows its stop alert and ends the program with exit
// status 3. Every case runs the whole start headless in a child process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#endif

#include "dialogs/start_warning.h"
#include "platform/backend/headless.h"
#include "platform/emulation/startup.h"
#include "platform/zunt/zunt.h"
#include "shell/main_loop.h"
#include "shell/app/program_entry.h"
#include "shell/app/start_trace.h"

namespace fatal_start_test {

namespace {

int RunHeadless() {
  const char* argv[] = {"murvidax", "--headless"};
  return ProgramMain(2, argv);
}

// A fatal start ends the process with exit status 3 while the start's memory is still held: what is
// checked is the alert and the status, not what the process holds when it stops, so the child's
// allocations from here on are left out of the leak check at its exit.
int RunHeadlessToFatalEnd() {
#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
  __lsan_disable();
#endif
  return RunHeadless();
}

struct FatalCase {
  const char* routine;
  int16_t step;
  const char* message;  // what standard error must show
};

class FatalStartDeathTest : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalStartDeathTest, StopsWithItsAlertAndStatus3) {
  const FatalCase& c = GetParam();
  EXPECT_EXIT(
      {
        ForceStartFailure(c.routine, c.step);
        RunHeadlessToFatalEnd();
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    ForcedSteps, FatalStartDeathTest,
    ::testing::Values(FatalCase{"InitToolbox", 2, "alert 604"},       // the 3D engine's callbacks
                      FatalCase{"InitToolbox", 8, "alert 604"},       // an Apple-event handler
                      FatalCase{"InitToolbox", 9, "alert 604"},       // the link server
                      FatalCase{"InitApplication", 2, "'STR ' 4004"}, // the settings library's version
                      FatalCase{"InitApplication", 3, "alert 604"},   // the file references
                      FatalCase{"InitApplication", 25, "alert 604"}), // the 3D engine
    [](const ::testing::TestParamInfo<FatalCase>& info) {
      return std::string(info.param.routine) + std::to_string(info.param.step);
    });

// A start that ends fatally after the link for partner programs was started (the file references
// come later) removes the link's socket as it ends: none is left in the link's folder.
TEST(FatalStartLinkDeathTest, AFatalEndLeavesNoLinkSocket) {
  char tmpl[] = "/tmp/mx_fatal_link_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string run = tmpl;
  EXPECT_EXIT(
      {
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        ForceStartFailure("InitApplication", 3);
        RunHeadlessToFatalEnd();
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "alert 604");
  std::vector<std::string> left;
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::is_directory(run + "/murvidax", ec)) << "the link made no folder";
  for (const auto& e : std::filesystem::directory_iterator(run + "/murvidax", ec)) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_TRUE(left.empty()) << "left behind: " << (left.empty() ? std::string() : left.front());
  std::filesystem::remove_all(run, ec);
}

// The same ends reached through the services' own answers rather than a forced step.
TEST(FatalStartAnswerDeathTest, SettingsLibraryOfAnotherVersion) {
  EXPECT_EXIT(
      {
        emu::SetDCVersionCheckAnswer(0);
        RunHeadlessToFatalEnd();
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "'STR ' 4004: The settings library has the wrong version");
}

TEST(FatalStartAnswerDeathTest, QuitFromTheStartWarning) {
  EXPECT_EXIT(
      {
        SetStartWarningHook([] { tb::AnswerModal(614, {tb::ClickItem(1)}); });
        RunHeadlessToFatalEnd();
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "");
}

// An exception that leaves the program's main still ends the emulation before it passes on.
TEST(ProgramEntryDeathTest, AnExceptionLeavingTheMainEndsTheEmulation) {
  EXPECT_EXIT(
      {
        SetMainLoopIdleProc([] { throw std::runtime_error("stopped in the main loop"); });
        int code = 1;
        try {
          RunHeadless();
        } catch (const std::runtime_error&) {
          code = emu::IsEmulationRunning() ? 2 : 7;
        }
        // What the main had made stays behind the exception: the child ends without the exit's checks.
        _exit(code);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace

}  // namespace fatal_start_test
