#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_part_file.h"
#include "library/par_lists.h"
#include "platform/toolbox/files.h"
#include "script/part_files.h"
#include "support/script_parts.h"
#include "script/run_block.h"
#include "shell/appl_interface.h"
#include "support/recording_host.h"

namespace part_file_call_test {

namespace {

// Scripts that call library parts read the parts' scripts, parameters and compiled code from the
// part files of the loaded library.
class PartFileCall : public LibFolderFixtureOn<CompileTest> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<CompileTest>::SetUp();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    RegisterApplInterface();
  }
  void TearDown() override {
    ClearScriptParts();
    DisposeFileRefs();
    LibFolderFixtureOn<CompileTest>::TearDown();
  }
  // An object part file with a 3D script and the parameters A, B, height and finish.
  void WritePart(const std::string& folder, const std::string& name, const std::string& script3D) {
    const int32_t dir = Folder(folder);
    const std::string pn = std::string(1, static_cast<char>(name.size())) + name;
    const auto* p = reinterpret_cast<const unsigned char*>(pn.c_str());
    tb::HDelete(vol_, dir, p);
    ASSERT_EQ(tb::HCreate(vol_, dir, p, tb::FourCC("CVMX"), tb::FourCC("GSYM")), tb::noErr);
    int16_t ref = 0;
    ASSERT_EQ(tb::HOpenDF(vol_, dir, p, tb::fsRdWrPerm, &ref), tb::noErr);
    LibPartFileHeader header{};
    tb::Handle directory = nullptr;
    ASSERT_EQ(InitLibPartHeader(&header, &directory, "Printer", 3, 0), 0);
    ASSERT_EQ(tb::SetEOF(ref, 384), tb::noErr);
    ASSERT_EQ(tb::SetFPos(ref, tb::fsFromStart, 384), tb::noErr);
    ASSERT_EQ(AddLibSectFromBytes(ref, kSect3DSC, 0, script3D.data(), static_cast<int32_t>(script3D.size()),
                                  &header, directory), 0);
    tb::Handle pard = NewParList(3, 1.0, 0.5);
    ASSERT_EQ(AddParToList(pard, "height", 2, 0.75, nullptr, "Height"), 0);
    ASSERT_EQ(AddParToList(pard, "finish", 12, 0.0, "Oak", "Finish"), 0);
    ASSERT_EQ(AddLibSectFromBytes(ref, kSectPARD, 0, *pard, GetHdlSize(pard), &header, directory), 0);
    ASSERT_EQ(WriteLibPartDir(ref, &header, directory), 0);
    tb::FSClose(ref);
    DisposeHdl(pard);
    DisposeHdl(directory);
  }
  std::vector<std::string> Printed() {
    std::vector<std::string> out;
    for (const HostCall& c : CallsOf("PutReportLine")) out.push_back(c.text);
    return out;
  }
  int16_t Run(const std::string& text) {
    MakeRecordingEnv(&env_, 3);
    return RunText(text);
  }
};

TEST_F(PartFileCall, ACalledPartRunsItsScriptWithItsParameters) {
  WritePart("lib", "Printer.mpo", "PRINT A * 10, B * 10, height * 100, finish\n");
  tb::Handle list = ListOf({"lib"});
  ASSERT_EQ(LoadLibraries(list), 1);
  DisposeHdl(list);
  // The part's own values, but for the one given.
  ASSERT_EQ(Run("CALL \"Printer.mpo\" PARAMETERS finish = \"Elm\""), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 10  5  75 Elm"}));
  ASSERT_EQ(Run("CALL \"printer.mpo\" PARAMETERS height = 2, finish = \"Ash\""), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 10  5  200 Ash"}));
  // The engine finds the part's file by its name in the loaded library.
  tb::FSSpec spec{};
  ASSERT_TRUE(FindPartSource("PRINTER.MPO", &spec));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]), "Printer.mpo");
  // A name the library lacks is a warning, and the run goes on.
  ASSERT_EQ(Run("CALL \"Absent.mpo\"\nPRINT 1"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1 "}));
}

}  // namespace

}  // namespace part_file_call_test
