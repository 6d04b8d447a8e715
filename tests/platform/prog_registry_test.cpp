// The program's registry numbers and the removal of its key.
#include "platform/emulation/prog_registry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace prog_registry_test {

namespace {

// Each test gets a registry file in a fresh temporary directory, so no key or value carries over
// from another test.
class ProgRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X's, so this has to be a writable array.
    char tmpl[] = "/tmp/mx_progreg_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/murvidax/registry";
    w32::SetRegistryFile(file_);
  }
  void TearDown() override {
    w32::SetRegistryFile("");
    std::filesystem::remove_all(dir_);
  }
  // Opening, unlike creating, adds no key, so the check leaves the registry as it was; any failure
  // to open counts as absent.
  static bool KeyThere(const char* path) {
    w32::HKEY key = nullptr;
    if (w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, path, 0, w32::KEY_READ, &key) != w32::ERROR_SUCCESS) return false;
    w32::RegCloseKey(key);
    return true;
  }
  // Creating a key also creates its missing parents. The ASSERT leaves only this helper, not the
  // test that called it.
  static void MakeKey(const char* path) {
    w32::HKEY key = nullptr;
    ASSERT_EQ(w32::RegCreateKeyExA(w32::HKEY_CURRENT_USER, path, 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr, &key,
                                   nullptr),
              w32::ERROR_SUCCESS);
    const w32::DWORD one = 1;
    w32::RegSetValueExA(key, "v", 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&one), 4);
    w32::RegCloseKey(key);
  }
  std::string dir_, file_;
};

TEST_F(ProgRegistry, NumbersKeepTheirValueAcrossARestart) {
  EXPECT_EQ(emu::GetRegistryDword(nullptr, 49157, 7, 0), 7u);
  EXPECT_FALSE(KeyThere(emu::kProgramKeyPath)) << "nothing stored without the create flag";
  EXPECT_EQ(emu::GetRegistryDword(nullptr, 49157, 7, 1), 7u);
  w32::SetRegistryFile(file_);  // a restart: the settings file is read again
  // The default is now 0, so the 7 can only come from the stored value.
  EXPECT_EQ(emu::GetRegistryDword(nullptr, 49157, 0, 0), 7u);
  // The value as another run left it.
  w32::HKEY key = nullptr;
  ASSERT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, emu::kProgramKeyPath, 0, w32::KEY_ALL_ACCESS, &key),
            w32::ERROR_SUCCESS);
  const w32::DWORD three = 3;
  // The value's name is the number in decimal; 3 differs from both the stored 7 and the default 0.
  ASSERT_EQ(w32::RegSetValueExA(key, "49157", 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&three), 4),
            w32::ERROR_SUCCESS);
  // A value that is no number gives the default, and is replaced only with the create flag.
  const char text[] = "abc";
  // Three letters and the ending zero take 4 bytes, as many as a DWORD, so the size alone does not
  // give the text away.
  ASSERT_EQ(w32::RegSetValueExA(key, "12", 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(text), 4),
            w32::ERROR_SUCCESS);
  w32::SetRegistryFile(file_);
  EXPECT_EQ(emu::GetRegistryDword(nullptr, 49157, 0, 1), 3u);
  EXPECT_EQ(emu::GetRegistryDword(nullptr, 12, 5, 0), 5u);
  EXPECT_EQ(emu::GetRegistryDword(nullptr, 12, 6, 1), 6u);
  // With default 0, the 6 proves that the call before replaced the text.
  EXPECT_EQ(emu::GetRegistryDword(nullptr, 12, 0, 0), 6u);
}

TEST_F(ProgRegistry, DeletingTheProgramsKeyLeavesOtherKeys) {
  MakeKey("Software\\Murvidax\\Recent Files");
  MakeKey("Software\\Murvidax");
  // Shares the deleted key's leading characters but is a sibling, which a bare prefix match would
  // wrongly remove.
  MakeKey("Software\\Murvidax2");
  MakeKey("Software\\Other\\Murvidax");
  EXPECT_TRUE(emu::DeleteProgKey());
  w32::SetRegistryFile(file_);
  EXPECT_FALSE(KeyThere("Software\\Murvidax"));
  EXPECT_FALSE(KeyThere("Software\\Murvidax\\Recent Files"));
  EXPECT_TRUE(KeyThere("Software\\Murvidax2"));
  EXPECT_TRUE(KeyThere("Software\\Other\\Murvidax"));
  EXPECT_TRUE(KeyThere("Software"));
  EXPECT_TRUE(emu::DeleteProgKey()) << "no key is no failure";
}

}  // namespace

}  // namespace prog_registry_test
