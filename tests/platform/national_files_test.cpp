// National files: compiled by the build's resource compiler from text, opened as data-only resource
// modules (versions, string tables), refused when they are programs or damaged, found by the
// program's folder and first three letters, and placed below the program's own file in the chain.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/emulation/res_library.h"
#include "platform/emulation/run_folder.h"
#include "platform/emulation/startup.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/file_find.h"
#include "platform/win32/modules.h"

namespace national_files_test {

namespace {

using namespace tb;

class NationalFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mx_national_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    build_ = GetProgramResourcePath();
    files_ = CountOpenResFiles();
    cur_ = CurResFile();
    national_ = GetNationalResFile();
    // The program's own files beside the fixtures, as an installation has them.
    std::filesystem::copy_file(build_ + "/murvidax.rsrc", root_ + "/murvidax.rsrc");
    std::filesystem::copy_file(build_ + "/murvidax.nrsrc", root_ + "/murvidax.nrsrc");
    Compile("murR4.nrsrc", "5.1 R4 (Murvidax)", "Deutsch");
    Compile("murB3.nrsrc", "5.1 B3 (Murvidax)", "Fran\xC3\xA7" "ais");
    setenv("MX_RESOURCE_DIR", root_.c_str(), 1);
  }
  void TearDown() override {
    setenv("MX_RESOURCE_DIR", build_.c_str(), 1);
    EXPECT_EQ(w32::CountLoadedModules(), 0);
    EXPECT_EQ(CountOpenResFiles(), files_) << "a file was left open";
    EXPECT_EQ(CurResFile(), cur_);
    EXPECT_EQ(GetNationalResFile(), national_);
    emu::RemoveHostTree(root_);
  }
  // A national file made by the resource compiler: its version and its display name (string 33041).
  void Compile(const std::string& name, const std::string& version, const std::string& display) {
    const std::string text = "vers 1\n    version 5.1.4\n    stage release 0\n    region 0\n    short \"5.1\"\n"
                             "    long \"" + version + "\"\nWSTR 33041\n    \"" + display + "\"\n"
                             "STR 9001\n    \"only in " + name + "\"\n";
    std::ofstream(root_ + "/" + name + ".txt") << text;
    const std::string cmd = GetProgramFolderPath() + "/rescomp " + root_ + "/" + name + " " + root_ + "/" + name + ".txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  std::string root_, build_;
  int32_t files_ = 0;
  int16_t cur_ = 0;
  int16_t national_ = 0;
};

TEST_F(NationalFiles, VersionsAndDisplayNames) {
  struct Case {
    const char* file;
    const char* version;
    std::u16string name;
    const char* cut;  // the name in a buffer of four bytes
  };
  const Case cases[] = {{"murR4.nrsrc", "5.1 R4 (Murvidax)", u"Deutsch", "Deu"},
                        {"MURB3.NRSRC", "5.1 B3 (Murvidax)", u"Fran\u00E7ais", "Fra"}};
  for (const Case& c : cases) {
    w32::HMODULE m = w32::LoadLibraryA(c.file);
    ASSERT_NE(m, nullptr) << c.file;
    char version[emu::kVersionStringSize];
    ASSERT_TRUE(emu::GetVersionString(m, version));
    EXPECT_STREQ(version, c.version);
    w32::WCHAR name[128];
    EXPECT_EQ(w32::LoadStringW(m, 33041, name, 128), static_cast<int>(c.name.size()));
    EXPECT_EQ(std::u16string(name), c.name);
    char cut[4];
    EXPECT_EQ(w32::LoadStringA(m, 33041, cut, sizeof cut), 3);
    EXPECT_STREQ(cut, c.cut);
    EXPECT_EQ(w32::LoadStringA(m, 33040, cut, sizeof cut), 0) << "no such string";
    EXPECT_EQ(w32::LoadStringA(m, 70000, cut, sizeof cut), 0) << "past the ids";
    EXPECT_STREQ(cut, "");
    // Loaded as data: the file is not searched by the program's resource look-ups.
    EXPECT_EQ(GetResource(FourCC("STR "), 9001), nullptr);
    EXPECT_TRUE(w32::FreeLibrary(m));
    EXPECT_FALSE(w32::FreeLibrary(m)) << "a freed module is gone";
  }
  // The program's own version and string table.
  char version[emu::kVersionStringSize];
  ASSERT_TRUE(emu::GetVersionString(emu::hInst, version));
  EXPECT_STREQ(version, "5.1 R4 (Murvidax)");
  char text[128];
  EXPECT_GT(w32::LoadStringA(emu::hInst, 33040, text, sizeof text), 0);
  EXPECT_FALSE(emu::GetVersionString(nullptr, nullptr));
}

TEST_F(NationalFiles, ProgramsAndDamagedFilesAreNeverLoaded) {
  // A program named like a national file, and a national file cut short.
  {
    std::ifstream self("/proc/self/exe", std::ios::binary);
    std::string bytes(65536, '\0');
    self.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(bytes.substr(1, 3), "ELF");
    std::ofstream(root_ + "/murELF.nrsrc", std::ios::binary) << bytes;
    std::ifstream good(root_ + "/murR4.nrsrc", std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
    std::ofstream(root_ + "/murCut.nrsrc", std::ios::binary) << whole.substr(0, whole.size() - 20);
    std::ofstream(root_ + "/murEmpty.nrsrc", std::ios::binary);
  }
  for (const char* name : {"murELF.nrsrc", "murCut.nrsrc", "murEmpty.nrsrc"}) {
    w32::SetLastError(0);
    EXPECT_EQ(w32::LoadLibraryA(name), nullptr) << name;
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_BAD_FORMAT) << name;
    EXPECT_FALSE(emu::SetResLibrary(name)) << name;
  }
  const std::string absolute = root_ + "/murR4.nrsrc";
  for (const char* name : {"murMissing.nrsrc", "../murR4.nrsrc", "sub\\murR4.nrsrc", "murR4.dll", "murR4.rsrc",
                           ".nrsrc"}) {
    EXPECT_EQ(w32::LoadLibraryA(name), nullptr) << name;
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_MOD_NOT_FOUND) << name;
  }
  // A full path names a shared object: a national file there is none, and is not opened as one.
  EXPECT_EQ(w32::LoadLibraryA(absolute.c_str()), nullptr);
  EXPECT_EQ(w32::GetLastError(), w32::ERROR_BAD_FORMAT);
}

TEST_F(NationalFiles, FoundByTheProgramsFolderAndFirstLetters) {
  char module[w32::MAX_PATH];
  const w32::DWORD n = w32::GetModuleFileNameA(emu::hInst, module, sizeof module);
  ASSERT_GT(n, 0u);
  std::string path(module, n);
  std::string expected = std::filesystem::path(root_ + "/murvidax.rsrc").string();
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(path, expected);
  char cut[8];
  EXPECT_EQ(w32::GetModuleFileNameA(nullptr, cut, sizeof cut), sizeof cut);
  EXPECT_EQ(w32::GetLastError(), w32::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(cut), path.substr(0, 7));

  // The search the entry makes: folder, the first three letters, the national ending.
  const std::string pattern = path.substr(0, path.rfind('\\') + 1) + path.substr(path.rfind('\\') + 1, 3) + "*" +
                              kNationalFileEnding;
  w32::WIN32_FIND_DATAA data;
  w32::HANDLE find = w32::FindFirstFileA(pattern.c_str(), &data);
  ASSERT_NE(find, w32::INVALID_HANDLE_VALUE);
  std::set<std::string> found;
  do {
    found.insert(data.cFileName);
  } while (w32::FindNextFileA(find, &data));
  w32::FindClose(find);
  EXPECT_EQ(found, (std::set<std::string>{"murB3.nrsrc", "murR4.nrsrc", "murvidax.nrsrc"}));
}

TEST_F(NationalFiles, TheNationalFileLiesBelowTheProgramsOwn) {
  UseResFile(LMGetCurApRefNum());
  // Only in the national file, in both, in neither.
  Handle h = GetResource(FourCC("STR#"), 801);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(HomeResFile(h), GetNationalResFile());
  h = GetResource(FourCC("vers"), 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(HomeResFile(h), LMGetCurApRefNum()) << "the program's file is searched first";
  EXPECT_EQ(GetResource(FourCC("STR "), 9001), nullptr);
  EXPECT_EQ(ResError(), resNotFound);

  // Another national file takes the place of the first, below the program's file.
  ASSERT_TRUE(emu::SetResLibrary("murB3.nrsrc"));
  EXPECT_EQ(CountOpenResFiles(), files_);
  EXPECT_EQ(CurResFile(), LMGetCurApRefNum()) << "the current file stays";
  h = GetResource(FourCC("STR "), 9001);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(HomeResFile(h), GetNationalResFile());
  EXPECT_EQ(HomeResFile(GetResource(FourCC("vers"), 1)), LMGetCurApRefNum());
  EXPECT_EQ(GetResource(FourCC("STR#"), 801), nullptr) << "the first national file is closed";
  // A module of the file in use leaves it open when freed.
  w32::HMODULE m = w32::LoadLibraryA("murB3.nrsrc");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(w32::FreeLibrary(m));
  EXPECT_NE(GetResource(FourCC("STR "), 9001), nullptr);
  // A refused file leaves the chain as it was.
  EXPECT_FALSE(emu::SetResLibrary("murMissing.nrsrc"));
  EXPECT_NE(GetResource(FourCC("STR "), 9001), nullptr);

  setenv("MX_RESOURCE_DIR", build_.c_str(), 1);
  ASSERT_TRUE(emu::SetResLibrary(kDefaultNationalFile));
  UseResFile(cur_);
}

}  // namespace

}  // namespace national_files_test
