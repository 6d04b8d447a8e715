/*
 * Runs scratch file names, scratch subfolders and the choice of picture readers against files in a
 * temporary host folder. The fixture sets up the file references, makes one for that folder and
 * registers it as scratch place 0, which the subfolder calls then use. Tests prepare and inspect
 * files through host calls and run the code under test through references, so each side checks the
 * other. The installed picture readers and the call counter are global and are reset for each
 * test.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/temp_names.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace temp_names_test {

namespace {

void HostWrite(const std::string& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary);
  out << data;
}

// lstat does not follow links, so a dangling link counts as existing.
bool HostExists(const std::string& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

int16_t gReaderCalls = 0;
// Hands out a new handle that the caller has to dispose of, and counts its calls.
int16_t FakeReader(int16_t, tb::Handle* picture) {
  ++gReaderCalls;
  *picture = tb::NewHandle(4);
  return 0;
}

class TempNames : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/mxtmpXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    hadCfg_ = cfg != nullptr;
    if (cfg) oldCfg_ = cfg;
    // The settings folder lies beside the test folder and not in it, so nothing stored there mixes
    // with the scratch files. It needs a removal of its own in TearDown.
    setenv("XDG_CONFIG_HOME", (root_ + "-config").c_str(), 1);
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(InitScratchRefs(), 0);
    int16_t vol = 0;
    int32_t dirId = 0;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol, &dirId), tb::noErr);
    ASSERT_EQ(NewDirRef(vol, dirId, &dir_), 0);
    SetScratchRef(0, dir_);
    SetPictFileProcs(PictFileProcs{});
    gReaderCalls = 0;
  }
  void TearDown() override {
    SetPictFileProcs(PictFileProcs{});
    // References are released before the folders they point to are deleted.
    DisposeFileRefs();
    if (hadCfg_) setenv("XDG_CONFIG_HOME", oldCfg_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    emu::RemoveHostTree(root_);
    emu::RemoveHostTree(root_ + "-config");
  }
  int16_t Ref(const char* name) {
    int16_t ref = 0;
    // ASSERT_EQ cannot be used in a function that returns a value, so a failure is only recorded
    // and the reference is returned as it is.
    EXPECT_EQ(MakeFileRef(dir_, name, &ref), 0) << name;
    return ref;
  }
  std::string root_;
  int16_t dir_ = 0;
  bool hadCfg_ = false;
  std::string oldCfg_;
};

TEST_F(TempNames, NumberedScratchNamesSkipTakenOnes) {
  // Takes the numbers 1 to 5, so the first free name ends in 6.
  for (int i = 1; i <= 5; ++i) HostWrite(root_ + "/Murvidax.TMP" + std::to_string(i), "taken");
  int16_t ref = 0;
  ASSERT_EQ(CreateTempFileRef(dir_, 0, &ref), 0);
  char name[64];
  GetFileRefName(ref, name);
  EXPECT_STREQ(name, "Murvidax.TMP6");
  EXPECT_TRUE(HostExists(root_ + "/Murvidax.TMP6"));
  ItemInfo info{};
  ASSERT_EQ(GetFileRefInfo(ref, &info), 0);
  EXPECT_EQ(info.type, static_cast<int32_t>(tb::FourCC("????")));
  // A named item replaces an old file of that name.
  HostWrite(root_ + "/Apply.PVD", "old");
  ASSERT_EQ(CreateTempFileRef(dir_, 4, &ref), 0);
  ASSERT_EQ(GetFileRefInfo(ref, &info), 0);
  EXPECT_EQ(info.date1 != 0, true);
  struct stat st {};
  ASSERT_EQ(stat((root_ + "/Apply.PVD").c_str(), &st), 0);
  // A length of 0 shows that the three bytes of "old" are gone and the file was not just reopened.
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(TempNames, ScratchSubFoldersAreMadeOrEmptied) {
  int16_t sub = 0;
  ASSERT_EQ(OpenScratchSubDir(3, &sub), 0);
  EXPECT_TRUE(HostExists(root_ + "/3D_S3"));
  HostWrite(root_ + "/3D_S3/Body", "x");
  int16_t again = 0;
  // The second call finds the folder in place: it keeps the folder but removes what is inside.
  ASSERT_EQ(OpenScratchSubDir(3, &again), 0);
  EXPECT_TRUE(HostExists(root_ + "/3D_S3"));
  EXPECT_FALSE(HostExists(root_ + "/3D_S3/Body"));
  EXPECT_GT(GetFreeDiskSpace(), 0u);
}

TEST_F(TempNames, PictureKindsAreSniffedFromTheFirstBytes) {
  // Rows with zeros that matter give their length explicitly, since a string made from a plain
  // literal ends at the first zero; the "BM" row holds just two characters. "II" needs 2A 00
  // behind it and "MM" needs 00 2A, so "II" with 00 2A gives kind 0.
  struct {
    std::string bytes;
    char kind;
  } table[] = {
      {"BM\0\0\0\0", '2'},
      {"\xFF\xD8\xFF\xE0\0\0", '5'},
      {std::string("II\x2A\0\0\0", 6), '4'},
      {std::string("MM\0\x2A\0\0", 6), '4'},
      {std::string("II\0\x2A\0\0", 6), 0},
      {"GIF89a", '6'},
      {"\xD7\xCD\xC6\x9A\0\0", '?'},
      {std::string("\1\0\0\0\0\0", 6), '7'},
      {std::string(512, '\0'), 0},  // a PICT header is not recognised
  };
  int n = 0;
  for (const auto& row : table) {
    std::string name = "pict" + std::to_string(n++);
    HostWrite(root_ + "/" + name, row.bytes + "tail");
    int16_t ref = Ref(name.c_str());
    ASSERT_EQ(OpenFileRef(ref, 1), 0);
    ASSERT_EQ(SetFileRefPos(ref, 0), 0);
    char kind = 'x';
    EXPECT_EQ(SniffPictFileKind(ref, &kind), 0);
    EXPECT_EQ(kind, row.kind) << name;
    int32_t pos = -1;
    EXPECT_EQ(GetFileRefPos(ref, &pos), 0);
    // Sniffing reads from the file but must put the position back for the reader that comes next.
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(SniffPictFileKind(ref, nullptr), tb::paramErr);
    EXPECT_EQ(CloseFileRef(ref), 0);
  }
}

TEST_F(TempNames, PicturesGoToTheReaderOfTheirKind) {
  HostWrite(root_ + "/image.bmp", std::string("BM") + std::string(30, '\0'));
  int16_t ref = Ref("image.bmp");
  // The count of open forks is compared after failed and successful calls, so a path that forgets
  // to close the file is noticed.
  int32_t forks = tb::CountOpenForks();
  tb::Handle pict = nullptr;
  EXPECT_EQ(ReadPictFile(ref, 0, &pict), -1111);  // no reader installed
  EXPECT_EQ(tb::CountOpenForks(), forks);
  PictFileProcs procs{};
  // The table is indexed by the digit of the kind: '2' fills entry 2.
  procs.read['2' - '0'] = FakeReader;
  SetPictFileProcs(procs);
  // Kind 0 asks for sniffing, and "BM" leads to the reader for '2'.
  EXPECT_EQ(ReadPictFile(ref, 0, &pict), 0);
  EXPECT_EQ(gReaderCalls, 1);
  ASSERT_NE(pict, nullptr);
  tb::DisposeHandle(pict);
  // A kind given by the caller wins over the file's content, so the installed reader is not used.
  EXPECT_EQ(ReadPictFile(ref, '3', &pict), -1111);  // a kind without a reader
  EXPECT_EQ(ReadPictFile(ref, 0, nullptr), tb::paramErr);
  EXPECT_EQ(WritePictFile(ref, '2', nullptr, nullptr), tb::paramErr);
  EXPECT_EQ(tb::CountOpenForks(), forks);
}

}  // namespace

}  // namespace temp_names_test
