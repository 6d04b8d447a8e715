// Scripts whose lines end in different ways through the real program: a library part whose 2D
// script has CR LF line ends first and LF alone later (a text edited on two systems), and one with
// CR line ends after LF ones, are checked by Special > Check Library Parts; the report window shows
// each as run without error, as it does for the same script with CR LF throughout.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/files.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shell/app/commands/special_menu.h"
#include "support/script_parts.h"
#include "windows/report_win.h"

namespace line_ends_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kSpecialMenu = 144, kCheckPartsItem = 27;
// The machine's setting that shows the Special menu at the next start.
constexpr uint32_t kSpecialMenuValue = 32001;

// The parts written for the run: title and 2D script.
const struct {
  const char* file;
  const char* title;
  const char* script;
} kParts[] = {
    {"Ends CRLF.mpo", "Ends CRLF", "LINE2 0, 0, A, 0\r\nLINE2 0, 0, 0, B\r\nLINE2 0, 0, A, B\r\nLINE2 A, 0, 0, B\r\n"},
    {"Ends CRLF LF.mpo", "Ends CRLF LF", "LINE2 0, 0, A, 0\r\nLINE2 0, 0, 0, B\r\nLINE2 0, 0, A, B\nLINE2 A, 0, 0, B\n"},
    {"Ends LF CR.mpo", "Ends LF CR", "LINE2 0, 0, A, 0\nLINE2 0, 0, 0, B\nLINE2 0, 0, A, B\rLINE2 A, 0, 0, B\r"},
};

void FirstStart() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

void CheckTheParts() {
  Then([] {
    for (const auto& p : kParts) {
      Finding(std::string("ok form ") + p.title, LibBatchLine(kSpecialCheckOk, "#", p.title));
      Finding(std::string("error form ") + p.title, LibBatchLine(kSpecialCheckError, "#", p.title));
    }
    if (!e2e::ScriptMenuChoice(kSpecialMenu, kCheckPartsItem)) {
      Finding("no check item", "");
      return e2e::QuitByMenu();
    }
    Then([] {
      Finding("report text", placed_door_steps::ReportWindowText());
      e2e::QuitByMenu();
    });
  });
}

// True when the text holds a line of the form with a number in place of its '#' ("%3d", as the check
// numbers its lines).
bool HasLineOfForm(const std::string& text, const std::string& form) {
  const size_t hash = form.find('#');
  if (hash == std::string::npos) return false;
  for (int n = 1; n <= 99; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%3d", n);
    if (text.find(form.substr(0, hash) + number + form.substr(hash + 1)) != std::string::npos) return true;
  }
  return false;
}

class LineEndsProgram : public e2e::ProgramTest {};

TEST_F(LineEndsProgram, PartScriptsWithMixedLineEndsRunInTheLibraryCheck) {
  const e2e::RunResult first = Run(FirstStart);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  const std::string library = e2e::CopyTestLibrary("mxlineends");
  ASSERT_FALSE(library.empty());
  for (const auto& p : kParts) {
    const std::string bytes = ScriptPartFileBytes(p.title, tb::FourCC("GSYM"), {"", p.script});
    ASSERT_FALSE(bytes.empty()) << p.title;
    std::ofstream(library + "/" + p.file, std::ios::binary | std::ios::trunc) << bytes;
  }
  e2e::RunOptions options;
  options.home = first.home;
  options.libraryFolders = {library};
  const e2e::RunResult r = Run(CheckTheParts, options);
  std::filesystem::remove_all(library);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no check item")) << r.Describe();
  const std::string text = r.Get("report text");
  for (const auto& p : kParts) {
    const std::string title = p.title;
    EXPECT_TRUE(HasLineOfForm(text, r.Get("ok form " + title))) << title << "\n" << r.Describe();
    EXPECT_FALSE(HasLineOfForm(text, r.Get("error form " + title))) << title << "\n" << r.Describe();
  }
}

}  // namespace

}  // namespace line_ends_program_test
