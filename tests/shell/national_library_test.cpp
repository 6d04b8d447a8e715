// The choice of the national support library: the libraries beside the program's resource file whose
// version fits, at most 25 of them, the choice shown only when several fit, and the message when
// none does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/emulation/res_library.h"
#include "platform/emulation/startup.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/resources.h"
#include "shell/app/program_entry.h"

namespace national_library_test {

namespace {

// Each test runs against a scratch folder of its own that holds a copy of the program's resource
// file, so the libraries it finds are the ones the test made with Make. The resource folder
// variable, the language option and the open national file are state of the whole process, which
// is why SetUp notes the old values and TearDown puts them back.
class NationalLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/mx_natlib_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // Read before the variable is redirected below; TearDown needs the original folder.
    build_ = tb::GetProgramResourcePath();
    national_ = tb::GetNationalResFile();
    std::filesystem::copy_file(build_ + "/murvidax.rsrc", root_ + "/murvidax.rsrc");
    setenv("MX_RESOURCE_DIR", root_.c_str(), 1);
    SetLanguageOption("");
  }
  void TearDown() override {
    setenv("MX_RESOURCE_DIR", build_.c_str(), 1);
    // Reopened only when a test has changed the national file, and after the variable points at
    // the original folder again.
    if (tb::GetNationalResFile() != national_) emu::SetResLibrary("murvidax.nrsrc");
    SetLanguageOption("");
    emu::RemoveHostTree(root_);
  }

  // A national file with a version text and, when given, a display name (string 33041).
  void Make(const std::string& name, const std::string& version, const std::string& display = "") {
    // The numeric version is the same in every file made here; only the long text varies, so the
    // tests' differing results come from that text.
    std::string text = "vers 1\n    version 5.1.4\n    stage release 0\n    region 0\n    short \"5.1\"\n"
                       "    long \"" + version + "\"\n";
    if (!display.empty()) text += "WSTR 33041\n    \"" + display + "\"\n";
    std::ofstream(root_ + "/" + name + ".txt") << text;
    // The names go to the shell unquoted, so they must hold no spaces or shell characters.
    const std::string cmd = tb::GetProgramFolderPath() + "/rescomp " + root_ + "/" + name + " " + root_ + "/" + name + ".txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::filesystem::remove(root_ + "/" + name + ".txt");
  }

  static std::u16string Wide(const w32::WCHAR* s) { return std::u16string(s); }

  std::string root_, build_;
  int16_t national_ = 0;
};

TEST_F(NationalLibrary, VersionsOfTheProgramsReleaseFit) {
  // The program is "5.1 R4 ...".
  Make("murB3.nrsrc", "5.1 B3 x", "English");
  // R3 is refused although B3 fits beside a program at R4.
  Make("murR3.nrsrc", "5.1 R3 x");
  Make("mur52.nrsrc", "5.2 B3 x");
  // The same release as murB3 but without a third word, which is enough to be refused.
  Make("murTwo.nrsrc", "5.1 B3");
  Make("murNoName.nrsrc", "5.1 R4 y");
  w32::WCHAR name[kLangDisplayNameSize] = {};
  EXPECT_TRUE(CheckResLibVersion("murB3.nrsrc", name));
  EXPECT_EQ(Wide(name), u"English");
  EXPECT_FALSE(CheckResLibVersion("murR3.nrsrc", name));
  EXPECT_FALSE(CheckResLibVersion("mur52.nrsrc", name));
  EXPECT_FALSE(CheckResLibVersion("murTwo.nrsrc", name));
  EXPECT_TRUE(CheckResLibVersion("murNoName.nrsrc", name));
  EXPECT_EQ(Wide(name), u"murNoName.nrsrc") << "without string 33041 the file's name";
  EXPECT_FALSE(CheckResLibVersion("murMissing.nrsrc", name));
  // SetUp copied this file into the folder, so unlike murMissing it is refused while present.
  EXPECT_FALSE(CheckResLibVersion("murvidax.rsrc", name)) << "the program's own file is no national library";
}

TEST_F(NationalLibrary, OneFittingLibraryIsTakenWithoutTheChoice) {
  Make("murB3.nrsrc", "5.1 B3 x", "English");
  Make("murR3.nrsrc", "5.1 R3 x", "Old");
  // Its version text equals that of murB3, so only the file name can rule it out.
  Make("xyzB3.nrsrc", "5.1 B3 x", "Other program's");
  LangCandidateTable table{};
  EXPECT_EQ(FindResLibCandidates(&table), 1);
  EXPECT_STREQ(table.items[0].fileName, "murB3.nrsrc");
  // The counter runs on across tests, so only the difference counts.
  const int32_t dialogs = CountLangSelectDialogs();
  EXPECT_TRUE(SelectResLibrary(nullptr));
  EXPECT_EQ(CountLangSelectDialogs(), dialogs);
  EXPECT_NE(tb::GetNationalResFile(), 0);
}

TEST_F(NationalLibrary, OfThirtyFittingLibrariesTheFirst25AreOffered) {
  // The names run from mur100 to mur129.
  for (int i = 0; i < 30; ++i) Make("mur" + std::to_string(100 + i) + ".nrsrc", "5.1 B3 x");
  LangCandidateTable table{};
  ASSERT_EQ(FindResLibCandidates(&table), 25);
  std::set<std::string> names;
  for (int i = 0; i < table.count; ++i) names.insert(table.items[i].fileName);
  // A set drops repeats, so 25 names mean that no library was listed twice.
  EXPECT_EQ(names.size(), 25u);

  // With several, the choice runs; headless, "--language" names one, else the first is taken.
  SetLanguageOption(table.items[7].fileName);
  // The result is an index into the table, here that of the named file.
  EXPECT_EQ(DoLangSelectDlg(&table), 7);
  SetLanguageOption("nothing of that name");
  EXPECT_EQ(DoLangSelectDlg(&table), 0);
  const int32_t dialogs = CountLangSelectDialogs();
  EXPECT_TRUE(SelectResLibrary(nullptr));
  EXPECT_EQ(CountLangSelectDialogs(), dialogs + 1);
}

TEST_F(NationalLibrary, NoFittingLibraryIsReportedOnStandardError) {
  Make("murR3.nrsrc", "5.1 R3 x");
  // Zeroed first, so that nonzero ids afterwards must come from the failing call.
  emu::SetContextHelpIDs(0, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(InitApplInterface(nullptr)) << "the interface start fails without a national library";
  int16_t first = 0, second = 0;
  emu::GetContextHelpIDs(&first, &second);
  EXPECT_NE(first, 0) << "the help ids are handed over first all the same";
  EXPECT_NE(second, 0);
  ::testing::internal::GetCapturedStderr();
  ::testing::internal::CaptureStderr();
  // The capture was restarted just before, so the text checked below comes from this call alone
  // and not from InitApplInterface.
  EXPECT_FALSE(SelectResLibrary(nullptr));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("The national support library is missing or has incorrect version"), std::string::npos) << err;
}

}  // namespace

}  // namespace national_library_test
