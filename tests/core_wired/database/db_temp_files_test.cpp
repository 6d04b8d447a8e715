/*
 * Checks how the database's temporary files are named, written, read, renamed and deleted, using a
 * real folder on disk. The fixture makes a new folder, installs it as the temporary folder and
 * swaps the read and write procedures for fakes that record what they were asked and return a
 * result chosen by the test. Tests put files straight into the folder, call the code and compare
 * the listing with the names they expect. The folder, the procedures and the recorded values are
 * global, so SetUp resets them for each test and TearDown uninstalls the fakes and the folder
 * before deleting it.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>

#include "base/file_layer.h"
#include "base/system_utils.h"
#include "database/db_temp_files.h"
#include "database/plan_db.h"
#include "database/stories.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "database/shell_services.h"
#include "support/stories_fixture.h"
#include "database/window_services.h"

namespace db_temp_files_test {

namespace {

// The first byte is the length and no terminator follows the text, so the string is built from p +
// 1 with exactly p[0] characters.
std::string PToC(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// A call is recorded even when gWriteResult makes it fail, so an empty list shows that the code
// turned back before it reached the procedure.
std::vector<std::pair<int16_t, int16_t>> gWrites;
int16_t gWriteResult = 0;
int16_t FakeWrite(int16_t id, int16_t kind) {
  gWrites.emplace_back(id, kind);
  return gWriteResult;
}
int16_t gReadResult = 0;
int16_t gReadId = 0;
int16_t FakeRead(int16_t id, tb::Rect*, int16_t) {
  gReadId = id;
  return gReadResult;
}

// A temporary folder of its own, chosen as the program's temporary folder.
class DbTempFiles : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/mxdbtmpXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    // An unset variable differs from an empty one; the flag lets TearDown unset it again. The old
    // value is copied into a string before setenv, which may invalidate the pointer getenv gave.
    hadCfg_ = cfg != nullptr;
    if (cfg) oldCfg_ = cfg;
    setenv("XDG_CONFIG_HOME", (root_ + "-config").c_str(), 1);
    ASSERT_EQ(InitFileRefs(), 0);
    TempFolderRec folder{};
    ASSERT_EQ(tb::HostPathToDirID(root_, &folder.vRefNum, &folder.dirID), tb::noErr);
    SetTempFolder(folder);
    gWrites.clear();
    gWriteResult = 0;
    gReadResult = 0;
    gReadId = 0;
    SetDbTempFileProcs(DbTempFileProcs{FakeRead, FakeWrite});
  }
  void TearDown() override {
    SetDbTempFileProcs(DbTempFileProcs{});
    // A record of two zeros means that no temporary folder is chosen.
    SetTempFolder(TempFolderRec{0, 0});
    DisposeFileRefs();
    if (hadCfg_) setenv("XDG_CONFIG_HOME", oldCfg_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    emu::RemoveHostTree(root_);
    emu::RemoveHostTree(root_ + "-config");
    StoriesFixture::TearDown();
  }
  void Put(const std::string& name, const std::string& data = "x") {
    std::ofstream out(root_ + "/" + name, std::ios::binary);
    out << data;
  }
  // Lists folders as well as files, and skips names that begin with "._". The set makes the order
  // in which readdir returns the entries irrelevant.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    DIR* d = opendir(root_.c_str());
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != ".." && n.rfind("._", 0) != 0) names.insert(n);
    }
    closedir(d);
    return names;
  }
  // A file that can't be opened also gives an empty string, so an empty result alone does not
  // prove that the file exists.
  std::string Read(const std::string& name) const {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string root_;
  bool hadCfg_ = false;
  std::string oldCfg_;
};

TEST_F(DbTempFiles, Names) {
  tb::Str32 name;
  GetGlobalTempName(name);
  EXPECT_EQ(PToC(name), "@Global.T");
  // Kinds 1 and 0 share the prefix @Sg; kSetAsideKind alone switches to @Ss here.
  GetStoryTempName(name, 15003, 1);
  EXPECT_EQ(PToC(name), "@Sg15003.T");
  GetStoryTempName(name, 15003, 0);
  EXPECT_EQ(PToC(name), "@Sg15003.T");
  GetStoryTempName(name, 32767, kSetAsideKind);
  EXPECT_EQ(PToC(name), "@Ss32767.T");
}

TEST_F(DbTempFiles, OnlyASectionDatabaseIsWrittenToItsFile) {
  EXPECT_EQ(WriteSectDbTempFile(14999, 1), -1);  // a story key, not a section
  EXPECT_EQ(WriteSectDbTempFile(15002, 1), 0);    // the floor plan's database is in use
  EXPECT_TRUE(gWrites.empty());
  // With a section window in use the call gets through to the procedure, and its error comes back
  // unchanged.
  SetDbWinKind(kSectionWinKind);
  gWriteResult = -34;
  EXPECT_EQ(WriteSectDbTempFile(15002, kSetAsideKind), -34);
  SetDbWinKind(kFloorPlanWinKind);
  ASSERT_EQ(gWrites.size(), 1u);
  EXPECT_EQ(gWrites[0], std::make_pair(int16_t{15002}, kSetAsideKind));
}

TEST_F(DbTempFiles, AReadSectionTakesItsIdAsItsStory) {
  MakeStories(0, 0);
  EXPECT_EQ(ReadDbTempFile(15007, 1), 0);
  EXPECT_EQ(gReadId, 15007);
  EXPECT_EQ(CurStoryInfo().first, 15007);
  EXPECT_EQ(CurStoryInfo().last, 15007);
  EXPECT_EQ(CurStoryInfo().current, 15007);
  // Back to story 0, so that a failed read that changed the stories anyway would show as 15008 in
  // first.
  MakeStories(0, 0);
  gReadResult = -43;
  EXPECT_EQ(ReadDbTempFile(15008, 1), -43);
  EXPECT_EQ(CurStoryInfo().first, 0);
}

TEST_F(DbTempFiles, DeletingByPrefixLeavesEveryOtherFile) {
  // The last two names are near misses: one has the prefix further in, the other differs in case.
  for (const char* n : {"@Sg15001.T", "@Sg15002.T", "@Sg15003.T", "@Global.T", "@Ss15001.T", "x@Sg15004.T", "@sg15005.T"}) {
    Put(n);
  }
  // A folder whose name matches the prefix must survive, since only files are deleted.
  ASSERT_EQ(mkdir((root_ + "/@Sgfolder").c_str(), 0700), 0);
  EXPECT_EQ(DeleteTempFiles("@Sg"), 0);
  EXPECT_EQ(Files(), (std::set<std::string>{"@Global.T", "@Ss15001.T", "x@Sg15004.T", "@sg15005.T", "@Sgfolder"}));
}

TEST_F(DbTempFiles, SettingAsideAndBackRestoresTheNames) {
  for (const char* n : {"@Sg15001.T", "@Sg15002.T", "@Global.T"}) Put(n);
  SwapStoryTempNames(1);
  EXPECT_EQ(Files(), (std::set<std::string>{"@Ss15001.T", "@Ss15002.T", "@Global.T"}));
  SwapStoryTempNames(0);
  EXPECT_EQ(Files(), (std::set<std::string>{"@Sg15001.T", "@Sg15002.T", "@Global.T"}));
}

// @Sg15001.T can't become @Ss15001.T because that name is taken. Both contents are read back to
// show that neither file was overwritten, and @Sg15002.T is still renamed.
TEST_F(DbTempFiles, ARenameThatFailsLeavesThatFileAndTheWalkGoesOn) {
  Put("@Sg15001.T", "working");
  Put("@Ss15001.T", "set aside");
  Put("@Sg15002.T", "working 2");
  SwapStoryTempNames(1);
  EXPECT_EQ(Files(), (std::set<std::string>{"@Sg15001.T", "@Ss15001.T", "@Ss15002.T"}));
  EXPECT_EQ(Read("@Ss15001.T"), "set aside");
  EXPECT_EQ(Read("@Sg15001.T"), "working");
  // @Ss15001.T would become @Sxs15001.T, which starts with @S again, so the pair of prefixes is
  // refused before a file is touched.
  EXPECT_EQ(RenameTempFiles("@S", "@Sx"), tb::paramErr);  // its new names would match again
  EXPECT_EQ(Files(), (std::set<std::string>{"@Sg15001.T", "@Ss15001.T", "@Ss15002.T"}));
}

TEST_F(DbTempFiles, ANewNameBeyondTheLimitIsNotCut) {
  Put("@Sg12345678901234567890123456.T");  // 31 characters
  // @Sgg itself begins with @Sg, so this pair is refused whatever the length of the names.
  EXPECT_EQ(RenameTempFiles("@Sg", "@Sgg"), tb::paramErr);
  // The new prefix is one character longer, which would make 32 characters. The file keeps its old
  // name, and the call still returns 0.
  EXPECT_EQ(RenameTempFiles("@Sg", "@Xyz"), 0);
  EXPECT_EQ(Files(), (std::set<std::string>{"@Sg12345678901234567890123456.T"}));
}

TEST_F(DbTempFiles, DeletingASectionFile) {
  Put("@Sg15001.T");
  Put("@Ss15001.T");
  // This file exists, so its survival shows that the key 14999 was turned down and not that the
  // file was missed.
  Put("@Sg14999.T");
  DeleteDbTempFile(15001, 1);
  DeleteDbTempFile(15002, 1);  // missing: no harm
  DeleteDbTempFile(14999, 1);  // a story key: ignored
  EXPECT_EQ(Files(), (std::set<std::string>{"@Ss15001.T", "@Sg14999.T"}));
}

TEST_F(DbTempFiles, FilesOpenedForWritingAreCreatedOrEmptied) {
  tb::Str32 name;
  GetStoryTempName(name, 15001, 1);
  int16_t ref = 0;
  ASSERT_EQ(OpenDbTempFile(name, true, &ref), 0);
  int32_t count = 5;
  ASSERT_EQ(tb::FSWrite(ref, &count, "hello"), 0);
  tb::FSClose(ref);
  ItemInfo info{};
  ASSERT_EQ(GetItemInfo(TempFolder().vRefNum, TempFolder().dirID, "@Sg15001.T", &info), 0);
  EXPECT_EQ(static_cast<uint32_t>(info.creator), kDbTempCreator);
  EXPECT_EQ(static_cast<uint32_t>(info.type), kDbTempType);
  // The file holds five bytes by now; opening it for writing again must empty it.
  ASSERT_EQ(OpenDbTempFile(name, true, &ref), 0);
  tb::FSClose(ref);
  EXPECT_EQ(Read("@Sg15001.T"), "");
  GetStoryTempName(name, 15002, 1);
  EXPECT_EQ(OpenDbTempFile(name, false, &ref), tb::fnfErr);
}

TEST_F(DbTempFiles, WithoutATemporaryFolderNothingIsTouched) {
  Put("@Sg15001.T");
  SetTempFolder(TempFolderRec{0, 0});
  EXPECT_NE(DeleteTempFiles("@Sg"), 0);
  DeleteDbTempFile(15001, 1);
  SwapStoryTempNames(1);
  // With the floor plan in use the write would return 0 without trying, so the section kind is
  // needed for the missing folder to show as an error.
  SetDbWinKind(kSectionWinKind);
  EXPECT_NE(WriteSectDbTempFile(15001, 1), 0);
  SetDbWinKind(kFloorPlanWinKind);
  EXPECT_TRUE(gWrites.empty());
  EXPECT_EQ(Files(), (std::set<std::string>{"@Sg15001.T"}));
}

}  // namespace

}  // namespace db_temp_files_test
