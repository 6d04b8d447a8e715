/*
 * Drives the registry calls against a real settings file in a temporary folder and checks both the
 * returned codes and what ends up on disk. SetRegistryFile names the file; calling it again with
 * the same path drops the state in memory, so the next open shows what was really saved. Some
 * tests go the other way and write the file by hand before pointing the registry at it. A line is
 * K with a key path, or V with a key path, value name, type and data, where paths, names and data
 * are in hex. The later tests cover how the file is replaced and who may read it.
 */
#include "platform/win32/registry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace registry_test {

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/mx_registry_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The folders in this path do not exist yet. Tests that put a file there first have to create
    // them.
    file_ = dir_ + "/config/murvidax/registry";
    w32::SetRegistryFile(file_);
  }
  void TearDown() override {
    // Comes before the removal, so that the registry no longer uses file_ when its folder goes.
    w32::SetRegistryFile("");
    std::filesystem::remove_all(dir_);
  }
  // Makes the key, and any parents it lacks, under HKEY_CURRENT_USER. A failure is only recorded
  // and the test goes on, with key as the call left it. The caller closes the key.
  static w32::HKEY Create(const char* path) {
    w32::HKEY key = nullptr;
    EXPECT_EQ(w32::RegCreateKeyExA(w32::HKEY_CURRENT_USER, path, 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr, &key,
                                   nullptr),
              w32::ERROR_SUCCESS);
    return key;
  }
  std::string dir_, file_;
};

TEST_F(RegistryTest, ValuesSurviveInTheSettingsFile) {
  w32::HKEY key = Create("Software\\Murvidax\\Test");
  const w32::DWORD n = 42;
  ASSERT_EQ(w32::RegSetValueExA(key, "Count", 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&n), 4),
            w32::ERROR_SUCCESS);
  const char text[] = "C:\\Plans\\House.pln";
  ASSERT_EQ(w32::RegSetValueExA(key, "Path", 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(text),
                                sizeof text - 1),  // the zero is added when missing
            w32::ERROR_SUCCESS);
  w32::RegCloseKey(key);
  // The file is the user's own.
  EXPECT_EQ(std::filesystem::status(dir_ + "/config/murvidax").permissions() & std::filesystem::perms::group_all,
            std::filesystem::perms::none);

  w32::SetRegistryFile(file_);  // forget everything and read the file again
  w32::HKEY again = nullptr;
  // The path and the value names below differ in case from those that were stored, so lookups must
  // ignore case.
  ASSERT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, "software\\MURVIDAX\\test", 0, w32::KEY_READ, &again),
            w32::ERROR_SUCCESS);
  w32::DWORD type = 0, size = 0, value = 0;
  // With no buffer, the call reports only the type and the size.
  ASSERT_EQ(w32::RegQueryValueExA(again, "count", nullptr, &type, nullptr, &size), w32::ERROR_SUCCESS);
  EXPECT_EQ(type, w32::REG_DWORD);
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(w32::RegQueryValueExA(again, "COUNT", nullptr, &type, reinterpret_cast<w32::BYTE*>(&value), &size),
            w32::ERROR_SUCCESS);
  EXPECT_EQ(value, 42u);
  char buf[8];
  // size carries the buffer's length in and the value's length out, so it is set again before each
  // call that passes a new buffer.
  size = sizeof buf;
  EXPECT_EQ(w32::RegQueryValueExA(again, "Path", nullptr, &type, reinterpret_cast<w32::BYTE*>(buf), &size),
            w32::ERROR_MORE_DATA);
  // 18 characters were stored, but the size needed is 19, because the closing zero counts. A
  // caller can use this number to make its buffer large enough.
  EXPECT_EQ(size, sizeof text);
  char big[64];
  size = sizeof big;
  ASSERT_EQ(w32::RegQueryValueExA(again, "Path", nullptr, &type, reinterpret_cast<w32::BYTE*>(big), &size),
            w32::ERROR_SUCCESS);
  EXPECT_STREQ(big, text);
  EXPECT_EQ(w32::RegDeleteValueA(again, "Path"), w32::ERROR_SUCCESS);
  EXPECT_EQ(w32::RegQueryValueExA(again, "Path", nullptr, &type, nullptr, &size), w32::ERROR_FILE_NOT_FOUND);
  w32::RegCloseKey(again);
}

TEST_F(RegistryTest, KeysMustExistToBeOpened) {
  w32::HKEY key = nullptr;
  EXPECT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, "Software\\Nothing", 0, w32::KEY_READ, &key),
            w32::ERROR_FILE_NOT_FOUND);
  // Only the full path is asked for, yet "Software\\A" comes into being with it, as the next open
  // shows.
  w32::HKEY made = Create("Software\\A\\B");
  w32::RegCloseKey(made);
  // The parent of a created key exists; it cannot be deleted while it has a sub-key.
  EXPECT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, "Software\\A", 0, w32::KEY_READ, &key), w32::ERROR_SUCCESS);
  w32::RegCloseKey(key);
  EXPECT_EQ(w32::RegDeleteKeyA(w32::HKEY_CURRENT_USER, "Software\\A"), w32::ERROR_ACCESS_DENIED);
  // Once the sub-key is gone, the parent could be deleted as well; the order is from the leaves
  // up.
  EXPECT_EQ(w32::RegDeleteKeyA(w32::HKEY_CURRENT_USER, "Software\\A\\B"), w32::ERROR_SUCCESS);
  EXPECT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, "Software\\A\\B", 0, w32::KEY_READ, &key),
            w32::ERROR_FILE_NOT_FOUND);
  // The literal holds two backslashes in a row, which makes an empty part in the path, and such a
  // path is refused.
  EXPECT_EQ(w32::RegCreateKeyExA(w32::HKEY_CURRENT_USER, "Bad\\\\Name", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            w32::ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, DamagedLinesAreSkipped) {
  std::filesystem::create_directories(dir_ + "/config/murvidax");
  std::ofstream out(file_);
  // "k" = 6b; value "v" (76) holds the dword 7. Around it: bad hex, an unknown type, a value of odd
  // length, a line of junk and an oversize hex run.
  out << "K 6b\n"
      << "V 6b 76 4 07000000\n"
      << "V 6b 77 4 0z000000\n"
      << "V 6b 78 99 00\n"
      << "V 6b 79 1 abc\n"
      << "garbage line\n"
      << "V 6b 7a 3 " << std::string(3 * 1024 * 1024, 'a') << "\n";
  // Closing flushes the text, so the whole file is on disk before the registry reads it.
  out.close();
  w32::SetRegistryFile(file_);
  w32::HKEY key = nullptr;
  ASSERT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, "K", 0, w32::KEY_READ, &key), w32::ERROR_SUCCESS);
  w32::DWORD v = 0, size = 4, type = 0;
  EXPECT_EQ(w32::RegQueryValueExA(key, "v", nullptr, &type, reinterpret_cast<w32::BYTE*>(&v), &size), w32::ERROR_SUCCESS);
  // The bytes 07 00 00 00 are 7 with the low byte first. The good line must survive although
  // damaged ones follow it.
  EXPECT_EQ(v, 7u);
  // These names are 77, 78, 79 and 7a in the file, one for each damaged V line. None may leave
  // even a partial value behind.
  for (const char* bad : {"w", "x", "y", "z"}) {
    EXPECT_EQ(w32::RegQueryValueExA(key, bad, nullptr, &type, nullptr, &size), w32::ERROR_FILE_NOT_FOUND) << bad;
  }
  w32::RegCloseKey(key);
}

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file raises no failure here.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the text can be read back at once. The folder must exist
// already; a failed open is not reported.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Returns the call's own status, because saving is part of setting a value: a failed write shows
// up here and not when the key is closed.
w32::LONG SetNumber(w32::HKEY key, const char* name, w32::DWORD n) {
  return w32::RegSetValueExA(key, name, 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&n), 4);
}

TEST_F(RegistryTest, LinksAtTheTemporaryNamesAreNeverFollowed) {
  fs::create_directories(dir_ + "/config/murvidax");
  const std::string victim = dir_ + "/victim";
  WriteFile(victim, "precious");
  // Group and others may read this file, unlike the settings file. A writer that followed a link
  // and narrowed the permissions would be noticed as well as one that changed the text.
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  const auto victimPerms = fs::status(victim).permissions();
  // Links at every name but the last, and at the plain name a writer might pick: the file is
  // written under the last one.
  fs::create_symlink(victim, file_ + ".tmp");
  // Stops one short, so that exactly one temporary name stays free.
  for (int n = 0; n + 1 < w32::kRegistryTempNames; ++n) {
    fs::create_symlink(victim, w32::RegistryTempName(file_, n));
  }
  w32::HKEY key = Create("Software\\Murvidax");
  ASSERT_EQ(SetNumber(key, "n", 5), w32::ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(victim), "precious");
  EXPECT_EQ(fs::status(victim).permissions(), victimPerms);
  EXPECT_FALSE(fs::is_symlink(file_));
  EXPECT_NE(ReadFile(file_).find("V "), std::string::npos);
  EXPECT_EQ(fs::status(file_).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  // symlink_status looks at the name itself and not at a link's target. The last temporary name
  // must be gone once the save is done.
  EXPECT_FALSE(fs::exists(fs::symlink_status(w32::RegistryTempName(file_, w32::kRegistryTempNames - 1))));
  for (int n = 0; n + 1 < w32::kRegistryTempNames; ++n) {
    EXPECT_TRUE(fs::is_symlink(w32::RegistryTempName(file_, n))) << n;
  }
  // Links at every name: nothing is written and the failure is reported.
  fs::create_symlink(victim, w32::RegistryTempName(file_, w32::kRegistryTempNames - 1));
  const std::string saved = ReadFile(file_);
  // With no name left, the call fails and the earlier file, which still holds 5, must stay as it
  // was, byte for byte.
  EXPECT_EQ(SetNumber(key, "n", 6), w32::ERROR_WRITE_FAULT);
  EXPECT_EQ(ReadFile(victim), "precious");
  EXPECT_EQ(ReadFile(file_), saved);
  w32::RegCloseKey(key);
}

TEST_F(RegistryTest, OnlyARealFolderIsWrittenTo) {
  // A linked folder is refused, and what it leads to stays untouched.
  const std::string elsewhere = dir_ + "/elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(dir_ + "/config");
  fs::create_directory_symlink(elsewhere, dir_ + "/config/murvidax");
  w32::HKEY key = nullptr;
  EXPECT_EQ(w32::RegCreateKeyExA(w32::HKEY_CURRENT_USER, "Software", 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr),
            w32::ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  // A missing folder is made for the owner alone.
  fs::remove(dir_ + "/config/murvidax");
  // Only the link was removed, not the folder it led to, so the path is now missing. Naming the
  // file again makes the registry start afresh after the refusal.
  w32::SetRegistryFile(file_);
  key = Create("Software");
  ASSERT_EQ(SetNumber(key, "n", 1), w32::ERROR_SUCCESS);
  EXPECT_EQ(fs::status(dir_ + "/config/murvidax").permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
  w32::RegCloseKey(key);
}

}  // namespace

namespace {

// Writes two lower-case digits for each byte, as the settings file has them: "p\\p" becomes
// 705c70. The unsigned loop variable keeps bytes above 127 from giving a negative index.
std::string HexOf(const std::string& s) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

TEST_F(RegistryTest, AKeyPathOfManyPartsIsOneKeyNotOnePerPrefix) {
  // 500 parts in one line: every parent opens, yet the file written back keeps the one line.
  std::string path = "p";
  // Gives 500 parts of one letter with 499 backslashes between them, 999 characters in all.
  for (int i = 1; i < 500; ++i) path += "\\p";
  std::filesystem::create_directories(dir_ + "/config/murvidax");
  WriteFile(file_, "K " + HexOf(path) + "\n");
  const size_t loaded = ReadFile(file_).size();
  w32::SetRegistryFile(file_);
  w32::HKEY key = nullptr;
  // 250 letters and 249 backslashes make 499 characters, so the cut falls at the end of a part.
  const std::string half = path.substr(0, 499);  // 250 parts
  ASSERT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, half.c_str(), 0, w32::KEY_READ, &key), w32::ERROR_SUCCESS);
  w32::RegCloseKey(key);
  EXPECT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, (path + "\\p").c_str(), 0, w32::KEY_READ, &key),
            w32::ERROR_FILE_NOT_FOUND);
  // Creating an unrelated key makes the registry write the file back. That adds one short line,
  // well within the 64 bytes allowed below, whereas a line for each prefix would add about half a
  // million.
  w32::RegCloseKey(Create("Other"));
  const std::string saved = ReadFile(file_);
  EXPECT_LT(saved.size(), loaded + 64) << "the prefixes of the path were stored as keys";

  // A parent cannot go while it has sub-keys; when its last sub-key goes, it stays.
  EXPECT_EQ(w32::RegDeleteKeyA(w32::HKEY_CURRENT_USER, half.c_str()), w32::ERROR_ACCESS_DENIED);
  ASSERT_EQ(w32::RegDeleteKeyA(w32::HKEY_CURRENT_USER, path.c_str()), w32::ERROR_SUCCESS);
  // Drops the last backslash and letter, which leaves the path of 499 parts.
  const std::string parent = path.substr(0, path.size() - 2);
  ASSERT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, parent.c_str(), 0, w32::KEY_READ, &key), w32::ERROR_SUCCESS);
  w32::RegCloseKey(key);
  // Reading the file again shows that the parent was saved as a key of its own once the longer
  // line that implied it had gone.
  w32::SetRegistryFile(file_);
  ASSERT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, parent.c_str(), 0, w32::KEY_READ, &key), w32::ERROR_SUCCESS);
  w32::RegCloseKey(key);
  EXPECT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, path.c_str(), 0, w32::KEY_READ, &key), w32::ERROR_FILE_NOT_FOUND);
}

}  // namespace

}  // namespace registry_test
