// The library's master scripts: the text files whose titles begin with MASTER_QZL run at the end of
// every library scan, in list order; one that fails does not stop the others or the load.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_part_file.h"
#include "shell/appl_interface.h"
#include "support/attr_store_reset.h"
#include "support/test_library.h"

namespace master_scripts_test {

namespace {

class MasterScripts : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    RegisterApplInterface();
    ResetAttrStore();
  }
  void TearDown() override {
    DisposeFileRefs();
    ResetAttrStore();
    LibFolderFixtureOn<>::TearDown();
  }
  void Text(const std::string& folder, const std::string& name, const std::string& text) {
    PartFile(folder, name, "TEXT", 1000);
    std::ofstream(root_ + "/" + folder + "/" + name, std::ios::binary | std::ios::trunc) << text;
  }
};

TEST_F(MasterScripts, EveryMasterScriptRunsAfterTheScanAndAFailingOneStopsNothing) {
  ASSERT_EQ(WriteTestLibrary(vol_, Folder("lib")), 0);
  tb::Handle list = ListOf({"lib"});
  EXPECT_EQ(LoadLibraries(list), 4);
  EXPECT_EQ(RunMasterScripts(), 0);
  Text("lib", "MASTER_QZL_1.txt", "A = 1\n");
  Text("lib/more", "master_qzl_2.txt", "IF\n");  // does not compile
  Text("lib/more", "MASTER_QZL_3.txt", "B = 2\n");
  Text("lib", "OTHER_QZL.txt", "C = 3\n");
  EXPECT_EQ(LoadLibraries(list), 4);
  DisposeHdl(list);
  EXPECT_EQ(RunMasterScripts(), 3);
}

TEST_F(MasterScripts, ARunawayMasterScriptEndsAndTheLibraryStaysLoaded) {
  ASSERT_EQ(WriteTestLibrary(vol_, Folder("lib")), 0);
  Text("lib", "MASTER_QZL.txt", "10: GOTO 10\n");
  tb::Handle list = ListOf({"lib"});
  EXPECT_EQ(LoadLibraries(list), 4);
  DisposeHdl(list);
  EXPECT_EQ(CountLoadedLibParts(), 4);
}

}  // namespace

}  // namespace master_scripts_test
