// The add-on manager: the checks of the information record (refusals, items kept), the kind codes and
// kind lists, the scan of a folder (only sound, private add-on files; their code is not run), and a
// service add-on loaded with the environment record.
#include "addons/addon_manager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/modules.h"
#include "support/alert_rig.h"
#include "support/fresh_home.h"

namespace addon_manager_test {

namespace {

struct Info {
  int32_t version = 11;
  int32_t caps = 0x08;
  int32_t type = 6;
  int16_t iface = 4;
  int16_t subKind = 0;
  int32_t flags = 0;
  int32_t value36 = 0;
  int32_t size = 40;
};

tb::Handle MakeInfo(const Info& i) {
  tb::Handle h = tb::NewHandleClear(i.size);
  std::vector<uint8_t> b(160, 0);
  std::memcpy(&b[0], &i.version, 4);
  std::memcpy(&b[4], &i.caps, 4);
  std::memcpy(&b[12], &i.type, 4);
  std::memcpy(&b[16], &i.iface, 2);
  std::memcpy(&b[18], &i.subKind, 2);
  std::memcpy(&b[20], &i.flags, 4);
  std::memcpy(&b[36], &i.value36, 4);
  // File items with extensions that do not end in a zero.
  for (int at = 40; at < 160; ++at) b[at] = 'e';
  std::memcpy(*h, b.data(), static_cast<size_t>(std::min(i.size, 160)));
  return h;
}

int16_t Check(const Info& i) {
  tb::Handle h = MakeInfo(i);
  const int16_t r = CheckAddOnInfo(0, 0, 1234, h, 0, "/nowhere/addon.so");
  tb::DisposeHandle(h);
  return r;
}

int32_t KeptInt32(int16_t entry, int offset) {
  uint8_t bytes[kAddOnInfoKept];
  if (!GetAddOnInfoBytes(entry, bytes)) return -99999;
  int32_t v = 0;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

std::vector<int16_t> List(int16_t n) {
  int16_t count = 0;
  const int16_t* codes = GetAddOnList(n, &count);
  return codes == nullptr ? std::vector<int16_t>() : std::vector<int16_t>(codes, codes + count);
}

class AddOnManager : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("addon_manager");
    ASSERT_EQ(InitFileRefs(), 0);
    StartAlertRig();
    ClearShownAlerts();
    ResetAddOnTable();
  }
  void TearDown() override {
    DisposeAddOns();
    StopAlertRig();
    DisposeFileRefs();
    home_.reset();
  }
  std::unique_ptr<FreshHome> home_;
};

TEST_F(AddOnManager, RecordsThatFailTheChecksAreRefusedInOrder) {
  struct Case {
    const char* what;
    Info info;
    int16_t result;
  };
  Info shortRec;
  shortRec.size = 39;
  Info oldVersion;
  oldVersion.version = 10;
  Info noCaps;
  noCaps.caps = 0x07;
  Info fileWrongIface{11, 0x08, 1, 10, 0, 1, 1, 140};
  Info fileNoListFlag{11, 0x08, 1, 9, 0, 0x08, 1, 140};
  Info unknownType{11, 0x08, 7, 4, 0, 0, 0, 40};
  Info exchWrongIface{11, 0x08, 2, 10, 1, 1, 1, 140};
  Info toolVersion11{11, 0x08, 4, 2, 0, 0, 0, 140};
  Info fileNoItems{11, 0x08, 1, 9, 0, 1, 0, 140};
  Info renderNoItems{11, 0x08, 5, 11, 0, 1, -3, 140};
  const Case cases[] = {
      {"39 bytes", shortRec, kAddOnTooShort},
      {"version 10", oldVersion, kAddOnBadVersion},
      {"capabilities 0x07", noCaps, kAddOnNoCapability},
      {"type 1 interface 10", fileWrongIface, kAddOnBadInterface},
      {"type 1 without a list flag", fileNoListFlag, kAddOnBadInterface},
      {"type 7", unknownType, kAddOnBadInterface},
      {"type 2 sub-kind 1 interface 10", exchWrongIface, kAddOnBadInterface},
      {"a tool of version 11", toolVersion11, kAddOnBadVersion},
      {"no items", fileNoItems, kAddOnNoItems},
      {"a negative item count", renderNoItems, kAddOnNoItems},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.info), c.result) << c.what;
  }
  EXPECT_EQ(CheckAddOnInfo(0, 0, 0, nullptr, 0, "/x.so"), kAddOnNoRecord);
  EXPECT_EQ(CountAddOns(), 0) << "a refused add-on is absent";
}

TEST_F(AddOnManager, ItemCountsAreCutToWhatTheTypeTakesAndTheHostFieldsAreSet) {
  ASSERT_EQ(Check(Info{11, 0x08, 1, 9, 0, 1, 9, 200}), 0);
  ASSERT_EQ(Check(Info{11, 0x10, 5, 11, 0, 1, 3, 140}), 0);
  ASSERT_EQ(CountAddOns(), 2);
  EXPECT_EQ(KeptInt32(1, 36), 4);
  EXPECT_EQ(KeptInt32(2, 36), 2);
  EXPECT_EQ(KeptInt32(1, 24), 1234) << "the file's date";
  EXPECT_EQ(KeptInt32(1, 28), 0);
  uint8_t bytes[kAddOnInfoKept];
  ASSERT_TRUE(GetAddOnInfoBytes(1, bytes));
  for (int item = 0; item < 4; ++item) EXPECT_EQ(bytes[40 + 16 * item + 15], 0) << "extension " << item;
  // A record that holds fewer whole items than it counts keeps only those.
  ASSERT_EQ(Check(Info{11, 0x08, 1, 9, 0, 1, 4, 72}), 0);
  EXPECT_EQ(KeptInt32(3, 36), 2);
  // Rendering with flag bit 0: the option bits 1-4 are cleared.
  ASSERT_EQ(Check(Info{11, 0x08, 5, 11, 0, 0x1F, 1, 140}), 0);
  EXPECT_EQ(KeptInt32(4, 20), 0x01);
}

TEST_F(AddOnManager, WithoutAddOnsNoCodeIsAnAddOnsNotEvenTheExchangeKind) {
  char tmpl[] = "/tmp/mx_addons_empty_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  EXPECT_EQ(ScanAddOnFolder(tmpl), 0);
  EXPECT_EQ(AddOnCodeFirst(), 1000);
  EXPECT_EQ(AddOnCodeLast(), 999);
  for (int16_t kind : {1, 20, 58, 60, 61, 76, 999, 1000}) EXPECT_EQ(FindAddOnByCode(kind), 0) << kind;
  EXPECT_EQ(List(3), (std::vector<int16_t>{22, 24, 23, 25, 26, 27, 28, 70, 71, 72, 73, 74}));
  EXPECT_EQ(List(7), std::vector<int16_t>{});
  EXPECT_EQ(List(8), std::vector<int16_t>{-1});
  EXPECT_EQ(GetAddOnList(9, nullptr), nullptr);
  emu::RemoveHostTree(tmpl);
}

TEST_F(AddOnManager, TheExchangeAddOnServesBothKindsAndOffersOnlyItsFlaggedOnes) {
  // Sub-kind 1 with only flag bit 1: DWG (61) is offered, DXF (60) is not.
  ASSERT_EQ(Check(Info{11, 0x08, 2, 14, 1, 0x02, 1, 140}), 0);
  const std::vector<int16_t> list3 = List(3);
  EXPECT_EQ(std::count(list3.begin(), list3.end(), 61), 1);
  EXPECT_EQ(std::count(list3.begin(), list3.end(), 60), 0);
  EXPECT_EQ(List(4).back(), 61);
  EXPECT_EQ(List(6).back(), 61);
  EXPECT_EQ(FindAddOnByCode(60), 1);
  EXPECT_EQ(FindAddOnByCode(61), 1) << "kind 61 is served by the add-on of 60";
  EXPECT_EQ(GetAddOnKindCode(1), 60);
}

TEST_F(AddOnManager, NewKindsJoinTheListsInScanOrderAfterTheBuiltInOnes) {
  ASSERT_EQ(Check(Info{11, 0x08, 1, 9, 0, 0x10, 1, 140}), 0);   // file format, list 3
  ASSERT_EQ(Check(Info{11, 0x08, 6, 4, 0, 0, 0, 40}), 0);        // a service: no code
  ASSERT_EQ(Check(Info{6, 0x08, 4, 2, 0, 0, 0x47535953, 140}), 0);  // a tool
  const int16_t first = GetAddOnKindCode(1);
  const int16_t tool = GetAddOnKindCode(3);
  EXPECT_GT(first, 75) << "add-on codes stay clear of the built-in kinds";
  EXPECT_GT(tool, first);
  EXPECT_EQ(AddOnCodeFirst(), first);
  EXPECT_EQ(AddOnCodeLast(), tool);
  EXPECT_EQ(GetAddOnKindCode(2), 0);
  std::vector<int16_t> expected{22, 24, 23, 25, 26, 27, 28, 70, 71, 72, 73, 74, first, tool};
  EXPECT_EQ(List(3), expected);
  EXPECT_EQ(FindAddOnByCode(first), 1);
  EXPECT_EQ(FindAddOnByCode(tool), 3);
  EXPECT_TRUE(HasServiceAddOns());
}

// ---- Folders of add-on files ----

class AddOnFolder : public AddOnManager {
 protected:
  void SetUp() override {
    AddOnManager::SetUp();
    const char* samples = std::getenv("MX_SAMPLE_ADDONS");
    ASSERT_NE(samples, nullptr);
    samples_ = samples;
    char tmpl[] = "/tmp/mx_addons_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    emu::RemoveHostTree(dir_);
    AddOnManager::TearDown();
  }
  // A sample add-on and its resource fork copied into the folder under a name of its own.
  void Install(const std::string& sample, const std::string& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(samples_ + "/" + sample, folder + "/" + name);
    std::filesystem::copy_file(samples_ + "/._" + sample, folder + "/._" + name);
  }
  std::string samples_, dir_;
};

TEST_F(AddOnFolder, OnlySoundPrivateAddOnFilesAreAcceptedAndTheirCodeIsNotRun) {
  Install("sample_service.so", dir_, "good.so");
  Install("sample_service.so", dir_ + "/deeper/still", "nested.so");
  Install("sample_bad_version.so", dir_, "version.so");
  Install("sample_no_capability.so", dir_, "caps.so");
  Install("sample_no_items.so", dir_, "items.so");
  Install("sample_service.so", dir_, "writable.so");
  chmod((dir_ + "/writable.so").c_str(), 0666);
  Install("sample_service.so", dir_ + "/open", "in_open_folder.so");
  chmod((dir_ + "/open").c_str(), 0777);
  Install("sample_service.so", dir_, "writable_fork.so");
  chmod((dir_ + "/._writable_fork.so").c_str(), 0622);
  ASSERT_EQ(symlink((dir_ + "/good.so").c_str(), (dir_ + "/link.so").c_str()), 0);
  ASSERT_EQ(symlink((dir_ + "/._good.so").c_str(), (dir_ + "/._link.so").c_str()), 0);
  const int modules = w32::CountLoadedModules();
  EXPECT_EQ(ScanAddOnFolder(dir_), 2);
  ASSERT_EQ(CountAddOns(), 2);
  EXPECT_EQ(GetAddOnType(1), 6);
  char name[256];
  EXPECT_EQ(GetAddOnString(1, 1, name), 0);
  EXPECT_STREQ(name, "Sample Service");
  EXPECT_EQ(GetAddOnString(1, 2, name), kAddOnStringMissing) << "an empty item";
  EXPECT_EQ(GetAddOnString(1, 9, name), kAddOnStringMissing);
  EXPECT_EQ(w32::CountLoadedModules(), modules) << "scanning loads no code";
  EXPECT_TRUE(ShownAlerts().empty()) << "the add-on's code did not run";
}

TEST_F(AddOnFolder, FoldersDeeperThanEightAreNotEntered) {
  std::string deep = dir_;
  for (int i = 1; i <= 8; ++i) deep += "/d" + std::to_string(i);
  Install("sample_service.so", deep, "at_eight.so");
  Install("sample_service.so", deep + "/d9", "at_nine.so");
  EXPECT_EQ(ScanAddOnFolder(dir_), 1);
}

TEST_F(AddOnFolder, AServiceAddOnIsLoadedWithoutDocumentOrKindAndUnloadedAfterItsCommand) {
  Install("sample_service.so", dir_, "good.so");
  ASSERT_EQ(ScanAddOnFolder(dir_), 1);
  const int modules = w32::CountLoadedModules();
  EXPECT_EQ(DoServiceAddOnCmd(2), -1111) << "there is one service add-on";
  EXPECT_EQ(DoServiceAddOnCmd(1), 0);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(LastAlertText(), "Sample service loaded: kind 0, document 0");
  EXPECT_EQ(w32::CountLoadedModules(), modules) << "the library is freed after the call";
  EXPECT_EQ(CurAddOnLogMode(), 0);
  // A load whose code is missing fails with -2802.
  std::filesystem::remove(dir_ + "/good.so");
  void* lib = reinterpret_cast<void*>(1);
  EXPECT_EQ(LoadAddOn(1, 0, 0, &lib, nullptr, nullptr), kAddOnLoadFailed);
  EXPECT_EQ(lib, nullptr);
}

}  // namespace

}  // namespace addon_manager_test
