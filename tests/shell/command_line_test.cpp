// The command line: options, documents after "--", the errors that refuse a line, and the check of
// the documents named.
#include "shell/app/command_line.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace command_line_test {

namespace {

// Each row gives the arguments and the full expected result. An option with an unknown name, or
// with a value it does not take, refuses the line, and a lone "-" counts as a document.
TEST(CommandLine, ArgumentsBecomeOptionsAndDocuments) {
  using V = std::vector<std::string>;
  const struct {
    V args;
    // Registering and unregistering set the same flag, so the result does not tell which of the
    // two was asked for.
    bool help, headless, print, registration;
    std::string language;
    V documents;
    std::string error;
  } cases[] = {
      {{}, false, false, false, false, "", {}, ""},
      {{"--help"}, true, false, false, false, "", {}, ""},
      {{"-h", "plan.pln"}, true, false, false, false, "", {"plan.pln"}, ""},
      {{"--headless", "a.pln", "b.pln"}, false, true, false, false, "", {"a.pln", "b.pln"}, ""},
      {{"--language=Deutsch", "-p", "x"}, false, false, true, false, "Deutsch", {"x"}, ""},
      {{"--language", "Francais", "x"}, false, false, false, false, "Francais", {"x"}, ""},
      {{"--language"}, false, false, false, false, "", {}, "option --language needs a name"},
      {{"--register"}, false, false, false, true, "", {}, ""},
      {{"--unregister"}, false, false, false, true, "", {}, ""},
      {{"--", "-odd.pln", "--headless"}, false, false, false, false, "", {"-odd.pln", "--headless"}, ""},
      {{"-"}, false, false, false, false, "", {"-"}, ""},
      {{"--frobnicate", "--also-bad"}, false, false, false, false, "", {}, "unknown option --frobnicate"},
      {{"-x"}, false, false, false, false, "", {}, "unknown option -x"},
      {{"--help=yes"}, false, false, false, false, "", {}, "unknown option --help=yes"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    // Names the arguments of the row in the message of a failed check, as the rows have no titles.
    SCOPED_TRACE(line);
    const CommandLineArgs got = ParseCommandLine(c.args);
    EXPECT_EQ(got.help, c.help);
    EXPECT_EQ(got.headless, c.headless);
    EXPECT_EQ(got.print, c.print);
    EXPECT_EQ(got.registration, c.registration);
    EXPECT_EQ(got.language, c.language);
    EXPECT_EQ(got.documents, c.documents);
    // An empty error means the line is accepted. With two bad options the first is the one
    // reported, with its value: "--help=yes" is named whole.
    EXPECT_EQ(got.error, c.error);
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  const std::string usage = CommandLineUsage();
  for (const char* option : {"--headless", "--language=NAME", "-p", "--register", "--unregister", "--help", "--"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the text.
  EXPECT_EQ(usage.rfind("Usage: murvidax", 0), 0u);
  EXPECT_EQ(usage.back(), '\n');
}

TEST(CommandLine, DocumentsThatCannotBeReadAreNamedWithTheReason) {
  // mkdtemp writes the folder's name over the X's, so the template must be an array that can be
  // changed.
  char tmpl[] = "/tmp/mx_cmdline_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string plan = dir + "/plan.pln";
  std::ofstream(plan) << "plan";
  const std::string locked = dir + "/locked.pln";
  std::ofstream(locked) << "plan";
  // Without any permission the file exists but cannot be opened by an ordinary user.
  chmod(locked.c_str(), 0);
  const bool lockedIsReadable = access(locked.c_str(), R_OK) == 0;  // root reads it anyway
  EXPECT_EQ(CheckStartDocuments({}), "");
  EXPECT_EQ(CheckStartDocuments({plan}), "");
  // The expected text names the document at fault: with the readable plan before the folder, the
  // message is about the folder.
  const struct {
    std::vector<std::string> docs;
    std::string expected;
  } cases[] = {
      {{dir + "/missing.pln"}, "murvidax: cannot open \"" + dir + "/missing.pln\": No such file or directory"},
      {{plan, dir}, "murvidax: cannot open \"" + dir + "\": it is a folder, not a plan file"},
      {{"/dev/null"}, "murvidax: cannot open \"/dev/null\": it is not a file"},
      {{locked}, lockedIsReadable ? "" : "murvidax: cannot open \"" + locked + "\": Permission denied"},
  };
  for (const auto& c : cases) {
    // In each row the document at fault is the last one.
    SCOPED_TRACE(c.docs.back());
    EXPECT_EQ(CheckStartDocuments(c.docs), c.expected);
  }
  // The locked file goes too, since removing it needs rights to the folder and not to the file.
  std::filesystem::remove_all(dir);
}

}  // namespace

}  // namespace command_line_test
