// Library parts that a partner program changed while a library-part settings dialog is open: the
// partner tells the program over the link ('dchg' with the part file's path); when the program comes
// to the front again, the dialog reads the file back and takes the new part, so OK gives it to the
// tool.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "platform/win32/dde.h"
#include "program/program_rig.h"
#include "settings/lib_default_recs.h"
#include "shell/dde_link.h"
#include "support/test_library.h"

namespace lib_part_edit_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kObjectDlg = 1200;
constexpr int16_t kObjectKind = 3;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kObjectDefaultsItem = 14;

// The library folder of the run (a copy of the test library), set before the run starts.
std::string gLibrary;

std::string ObjectToolPart() {
  int32_t part = 0;
  LoadedLibPartInfo info{};
  if (!GetLibDefault(kObjectKind, nullptr, &part, nullptr) || !GetLoadedLibPart(part, &info)) return "";
  return info.title;
}

// Runs the partner's message in another process and goes on with next once it has been answered.
void SendFromPartner(const std::string& path, std::function<void()> next) {
  static pid_t client = -1;
  static int tries = 0;
  static std::function<void()> step, then;
  then = std::move(next);
  tries = 0;
  const std::string socketPath = w32::DdeBoundPath();
  client = fork();
  if (client == 0) _exit(e2e::LinkMessages(socketPath, {{"dchg", path}}));
  step = [] {
    int status = 0;
    if (client > 0 && waitpid(client, &status, WNOHANG) == client) {
      Finding("client status", WIFEXITED(status) ? WEXITSTATUS(status) : 100);
      client = -1;
    }
    if (client > 0 && ++tries < 3000) {
      e2e::Pause(1);
      return Then(step);
    }
    if (client > 0) {
      kill(client, SIGKILL);
      waitpid(client, nullptr, 0);
    }
    then();
  };
  Then(step);
}

// Options > the default object settings: the dialog opens on the tool's table. A new part file (the
// oval) appears in the library folder and the partner names it; the program goes to the back and
// comes to the front again; OK.
void NewPartWhileTheDialogIsOpen() {
  Finding("before part", ObjectToolPart());
  tb::SetModalWaits(true);
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kObjectDefaultsItem)) return e2e::QuitByMenu();
  e2e::WhenModalInFront(kObjectDlg, [] {
    std::error_code ec;
    const std::string file = gLibrary + "/Test Oval.mpo";
    std::filesystem::copy_file(TestShapesLibraryPath() + "/Test Oval.mpo", file, ec);
    Finding("copied", ec ? 0 : 1);
    SendFromPartner(file, [] {
      Finding("told changes", CountLinkChanges());
      tb::ScriptHostFocus(false);
      tb::ScriptHostFocus(true);
      e2e::Pause(3);
      Then([] {
        Finding("resumed changes", CountLinkChanges());
        tb::SetModalWaits(false);
        if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
        e2e::AfterModal(kObjectDlg, 0, [] {
          Finding("after part", ObjectToolPart());
          e2e::QuitByMenu();
        });
      });
    });
  });
}

class LibPartEditProgram : public e2e::ProgramTest {
 protected:
  void TearDown() override {
    if (!gLibrary.empty()) std::filesystem::remove_all(gLibrary);
    gLibrary.clear();
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(LibPartEditProgram, ANewPartFromThePartnerBecomesTheOpenDialogsPartWhenTheProgramComesToTheFront) {
  gLibrary = e2e::CopyTestLibrary("mxpartedit");
  ASSERT_FALSE(gLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(NewPartWhileTheDialogIsOpen, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("copied"), 1) << r.Describe();
  EXPECT_EQ(r.Int("client status"), 0) << "the change was acknowledged\n" << r.Describe();
  EXPECT_EQ(r.Get("before part"), "Test Table") << r.Describe();
  EXPECT_EQ(r.Int("told changes"), 1) << r.Describe();
  EXPECT_EQ(r.Int("resumed changes"), 0) << "the dialog read the changed file back\n" << r.Describe();
  EXPECT_EQ(r.Get("after part"), "Test Oval") << r.Describe();
}

}  // namespace

}  // namespace lib_part_edit_program_test
