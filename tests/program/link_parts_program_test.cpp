// A library part changed by another program: the partner tells the running program over the link
// ('dchg' with the part file's path); when the program next comes to the front, the part is loaded
// again and the plan draws its placed elements from the new file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/win32/dde.h"
#include "program/program_rig.h"
#include "shell/dde_link.h"
#include "support/test_library.h"

namespace link_parts_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kObjectTool = 7;
const Coord kTableAt{2.0, 2.0};

// The library folder of the run (a copy of the test library), set before the run starts.
std::string gLibrary;

// The ink at the corner of the table's outline at its origin p: the rectangle has it; the oval the
// changed file draws passes far from it, whatever size the element takes.
int64_t CornerInk(Coord p) { return e2e::InkIn(Coord{p.x - 0.03, p.y - 0.03}, Coord{p.x + 0.05, p.y + 0.05}); }

// The ink about the table, for a drawing of either part.
int64_t AreaInk(Coord p) { return e2e::InkIn(Coord{p.x - 0.3, p.y - 0.3}, Coord{p.x + 2.3, p.y + 1.3}); }

void NoteTable(const std::string& key) {
  const int32_t ind = e2e::FirstLiveElem(kSymbType);
  if (ind <= 0) return;
  Symb s;
  std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
  Finding(key + " corner", CornerInk(s.pos));
  Finding(key + " area", AreaInk(s.pos));
}

// The table placed and looked at; its file replaced by the oval's; the partner's 'dchg' sent from
// another process; the program's window loses the focus and gets it back; the table looked at again.
void ChangeThePartByThePartner() {
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(kTableAt)) return e2e::QuitByMenu();
    e2e::AfterUpdates([] {
      NoteTable("placed");
      std::error_code ec;
      const std::string tableFile = gLibrary + "/Test Table.mpo";
      std::filesystem::copy_file(TestShapesLibraryPath() + "/Test Oval.mpo", tableFile,
                                 std::filesystem::copy_options::overwrite_existing, ec);
      Finding("copied", ec ? 0 : 1);
      static pid_t client = -1;
      static int tries = 0;
      static std::function<void()> step;
      const std::string socketPath = w32::DdeBoundPath();
      client = fork();
      if (client == 0) _exit(e2e::LinkMessages(socketPath, {{"dchg", tableFile}}));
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
        // Still drawn from the old file: nothing told the program to look until it comes to the front.
        NoteTable("told");
        Finding("told changes", CountLinkChanges());
        tb::ScriptHostFocus(false);
        tb::ScriptHostFocus(true);
        e2e::Pause(2);
        Then([] {
          e2e::AfterUpdates([] {
            NoteTable("resumed");
            Finding("resumed changes", CountLinkChanges());
            e2e::QuitByMenu();
          });
        });
      };
      Then(step);
    });
  });
}

class LinkPartsProgram : public e2e::ProgramTest {
 protected:
  void TearDown() override {
    if (!gLibrary.empty()) std::filesystem::remove_all(gLibrary);
    gLibrary.clear();
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(LinkPartsProgram, APartChangedByThePartnerIsDrawnFromItsNewFileWhenTheProgramComesToTheFront) {
  gLibrary = e2e::CopyTestLibrary("mxlinkparts");
  ASSERT_FALSE(gLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(ChangeThePartByThePartner, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("copied"), 1) << r.Describe();
  EXPECT_EQ(r.Int("client status"), 0) << "the change was acknowledged\n" << r.Describe();
  // The rectangle, kept while the program was not told to look; then the oval alone.
  EXPECT_GT(r.Int("placed corner"), 0) << r.Describe();
  EXPECT_EQ(r.Int("told corner"), r.Int("placed corner")) << r.Describe();
  EXPECT_EQ(r.Int("told changes"), 1) << r.Describe();
  EXPECT_EQ(r.Int("resumed corner"), 0) << r.Describe();
  EXPECT_GT(r.Int("resumed area"), 0) << "the part is still drawn\n" << r.Describe();
  EXPECT_EQ(r.Int("resumed changes"), 0) << "the list of changes is emptied\n" << r.Describe();
}

}  // namespace

}  // namespace link_parts_program_test
