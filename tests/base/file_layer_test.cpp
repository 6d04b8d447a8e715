/*
 * Exercises a layer that reaches files and folders through small integer references, working on a
 * real temporary folder. Most tests act through the layer and then look at the disk with plain
 * host calls, so bytes still held in a buffer, leftover temporary files and misplaced results show
 * up. A failed call leaves its error on the reference, and later calls return it until
 * GetFileRefErr is called with true, which is why such calls stand between the steps. The later
 * tests cover names, paths and the table of file kinds, partly without the folder.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/system_utils.h"
#include "base/temp_names.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace file_layer_test {

namespace {

// A file that is missing or cannot be opened also gives an empty string, so comparing with "" does
// not prove that the file exists.
std::string HostRead(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void HostWrite(const std::string& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary);
  out << data;
}

// lstat looks at the link itself, so a symbolic link counts as existing whether or not its target
// does.
bool HostExists(const std::string& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

// The items of a folder as the layer lists them (side files are not items).
std::vector<std::string> ItemsOf(int16_t dirRef) {
  std::vector<std::string> names;
  ItemInfo info{};
  // This restarts the enumeration of dirRef, so do not call it while a test is stepping through
  // the same folder. Any nonzero result ends the loop, not just the normal end.
  for (StartDirEnum(dirRef); NextDirItem(dirRef, &info) == 0;) names.emplace_back(info.name);
  return names;
}

constexpr int32_t kTEXT = static_cast<int32_t>(tb::FourCC("TEXT"));
constexpr int32_t kPLAN = static_cast<int32_t>(tb::FourCC("PLAN"));
constexpr int32_t kMVDX = static_cast<int32_t>(tb::FourCC("MVDX"));

// Gives each test its own host folder, known to the layer as dir_ and to the lower calls as the
// pair vol_ and dirId_. The configuration folder is moved inside it too, so nothing is written to
// the user's own settings. Afterwards the number of open forks must be what it was before the
// test.
class FileLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/mxlayerXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    hadCfg_ = cfg != nullptr;
    // The text is copied because the setenv call below may invalidate the pointer that getenv
    // returned.
    if (cfg) oldCfg_ = cfg;
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dirId_), tb::noErr);
    ASSERT_EQ(NewDirRef(vol_, dirId_, &dir_), 0);
    // References up to kLastFixedDirRef are predefined, and deleting or freeing them has no
    // effect. A new folder reference must lie above them.
    EXPECT_GT(dir_, kLastFixedDirRef);
    // The program's resource files open on first use and stay open: open them before counting forks.
    tb::Str255 text;
    GetTempSaveName(text);
    forks_ = tb::CountOpenForks();
  }
  void TearDown() override {
    // Disposing of the references comes before the count, so files a test left open through a
    // reference are not reported. What remains is a fork that the layer lost or that a test opened
    // directly and did not close.
    DisposeFileRefs();
    EXPECT_EQ(tb::CountOpenForks(), forks_);
    if (hadCfg_) setenv("XDG_CONFIG_HOME", oldCfg_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    emu::RemoveHostTree(root_);
  }
  // The file must exist already, because MakeFileRef refuses a missing one. On failure the test
  // goes on with whatever reference came back, so later checks may fail as well.
  int16_t Ref(const char* name) {
    int16_t ref = 0;
    EXPECT_EQ(MakeFileRef(dir_, name, &ref), 0) << name;
    return ref;
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dirId_ = 0;
  int16_t dir_ = 0;
  int32_t forks_ = 0;
  bool hadCfg_ = false;
  std::string oldCfg_;
};

TEST_F(FileLayer, EndOfFileIsStickyUntilCleared) {
  HostWrite(root_ + "/data", "0123456789");
  int16_t ref = Ref("data");
  ASSERT_EQ(OpenFileRef(ref, 3), 0);
  ASSERT_EQ(SetFileRefBuffer(ref, 4096), 0);
  char buf[16];
  // Reading exactly the 10 bytes that exist succeeds. The end is only met by the next read.
  EXPECT_EQ(ReadFileRef(ref, 10, buf), 0);
  EXPECT_EQ(GetFileRefCount(ref), 10);
  EXPECT_EQ(ReadFileRef(ref, 1, buf), tb::eofErr);
  EXPECT_EQ(ReadFileRef(ref, 1, buf), tb::eofErr);
  // The held error stops the write before it does anything, even though the file is open for
  // writing.
  EXPECT_EQ(WriteFileRef(ref, 1, "x"), tb::eofErr);
  int32_t pos = 99;
  EXPECT_EQ(GetFileRefPos(ref, &pos), tb::eofErr);
  EXPECT_EQ(pos, 0);
  // Moving the position does not clear the error by itself. The next call returns the error and
  // clears it, and from then on positioning works again.
  EXPECT_EQ(SetFileRefPos(ref, 0), tb::eofErr);
  EXPECT_EQ(GetFileRefErr(ref, true), tb::eofErr);
  EXPECT_EQ(SetFileRefPos(ref, 2), 0);
  EXPECT_EQ(ReadFileRef(ref, 3, buf), 0);
  EXPECT_EQ(std::string(buf, 3), "234");
  // Closing returns 0 here because the error was cleared. In the line tests below, the close hands
  // back an error that was still held.
  EXPECT_EQ(CloseFileRef(ref), 0);
  EXPECT_EQ(CloseFileRef(ref), 0);  // not open any more
}

TEST_F(FileLayer, BufferedPositionsCountOnlyDeliveredBytes) {
  HostWrite(root_ + "/big", std::string(10000, 'a'));
  int16_t ref = Ref("big");
  ASSERT_EQ(OpenFileRef(ref, 1), 0);
  ASSERT_EQ(SetFileRefBuffer(ref, 4096), 0);
  char buf[16];
  ASSERT_EQ(ReadFileRef(ref, 10, buf), 0);
  int32_t pos = 0;
  // The first read may fetch up to 4096 bytes into the buffer, but the position counts the 10 that
  // the caller received.
  EXPECT_EQ(GetFileRefPos(ref, &pos), 0);
  EXPECT_EQ(pos, 10);
  int16_t refNum = 0;
  EXPECT_EQ(GetFileRefRefNum(ref, &refNum), 0);  // gives back the read-ahead bytes
  int32_t mark = 0;
  EXPECT_EQ(tb::GetFPos(refNum, &mark), tb::noErr);
  // Whoever takes the raw file number reads on from its mark, so the mark must agree with the
  // layer's position and not with the end of the buffer.
  EXPECT_EQ(mark, 10);
  EXPECT_EQ(CloseFileRef(ref), 0);
}

TEST_F(FileLayer, WritesAreHeldUntilTheBufferWouldBeFull) {
  char name[] = "out";
  int16_t ref = 0;
  // Here the type comes before the creator. FinishSaveFileRef and CreateFileC take the creator
  // first, and as both are plain 32-bit numbers the compiler will not notice a swap.
  ASSERT_EQ(CreateFileRef(dir_, name, kTEXT, kMVDX, &ref), 0);
  ASSERT_EQ(OpenFileRef(ref, 2), 0);
  ASSERT_EQ(SetFileRefBuffer(ref, 8), 0);
  EXPECT_EQ(WriteFileRef(ref, 5, "abcde"), 0);
  EXPECT_EQ(HostRead(root_ + "/out"), "");
  EXPECT_EQ(WriteFileRef(ref, 3, "fgh"), 0);  // 5 + 3 = the capacity: the held bytes go first
  EXPECT_EQ(HostRead(root_ + "/out"), "abcde");
  int32_t pos = 0;
  EXPECT_EQ(GetFileRefPos(ref, &pos), 0);
  // The 8 bytes are the five on disk and the three still held.
  EXPECT_EQ(pos, 8);
  // The held "fgh" has to be written before the 20 bytes go out directly, or the file would be out
  // of order.
  EXPECT_EQ(WriteFileRef(ref, 20, "0123456789abcdefghij"), 0);  // larger than the buffer: direct
  EXPECT_EQ(HostRead(root_ + "/out"), "abcdefgh0123456789abcdefghij");
  EXPECT_EQ(WriteFileRef(ref, 2, "!!"), 0);
  // The last two bytes reach the disk with the close.
  EXPECT_EQ(CloseFileRef(ref), 0);
  EXPECT_EQ(HostRead(root_ + "/out"), "abcdefgh0123456789abcdefghij!!");
}

TEST_F(FileLayer, SafeSaveReplacesTheOldFileWhole) {
  char name[] = "plan.pln";
  int16_t old = 0;
  ASSERT_EQ(CreateFileRef(dir_, name, kPLAN, kMVDX, &old), 0);
  ASSERT_EQ(OpenFileRef(old, 2), 0);
  ASSERT_EQ(WriteFileRef(old, 3, "old"), 0);
  ASSERT_EQ(CloseFileRef(old), 0);

  int16_t ref = 0;
  // The save goes to a temporary file in the same folder, while the reference remembers the wanted
  // name. GetFileRefName therefore answers with the wanted name and GetFileRefPath with the
  // temporary one. The caller's name buffer must come back unchanged.
  ASSERT_EQ(CreateSaveFileRef(dir_, name, &ref), 0);
  EXPECT_STREQ(name, "plan.pln");
  EXPECT_TRUE(HostExists(root_ + "/Murvidax.SCR"));
  char shown[64];
  // The result is one more than the eight characters of the name.
  EXPECT_EQ(GetFileRefName(ref, shown), 9);
  EXPECT_STREQ(shown, "plan.pln");
  char path[256];
  GetFileRefPath(ref, false, path);
  EXPECT_NE(std::strstr(path, "\\Murvidax.SCR"), nullptr) << path;
  ASSERT_EQ(OpenFileRef(ref, 2), 0);
  ASSERT_EQ(WriteFileRef(ref, 3, "new"), 0);
  ASSERT_EQ(CloseFileRef(ref), 0);
  EXPECT_EQ(HostRead(root_ + "/plan.pln"), "old");  // untouched until the save is finished
  // The new contents take the wanted name only now, so a save that is given up before this point
  // leaves the old file as it was.
  ASSERT_EQ(FinishSaveFileRef(ref, kMVDX, kPLAN), 0);
  EXPECT_EQ(HostRead(root_ + "/plan.pln"), "new");
  EXPECT_FALSE(HostExists(root_ + "/Murvidax.SCR"));
  ItemInfo info{};
  ASSERT_EQ(GetFileRefInfo(ref, &info), 0);
  EXPECT_EQ(info.type, kPLAN);
  EXPECT_EQ(GetFileRefName(ref, shown), 9);
}

TEST_F(FileLayer, TwoSafeSavesInOneFolderKeepTheirOwnNames) {
  char a[] = "a.pln";
  char b[] = "b.pln";
  int16_t ra = 0;
  int16_t rb = 0;
  ASSERT_EQ(CreateSaveFileRef(dir_, a, &ra), 0);
  // The first temporary file still exists, so the second save must choose another name for its
  // own. Finishing in reverse order shows that each reference keeps its own pair of names.
  ASSERT_EQ(CreateSaveFileRef(dir_, b, &rb), 0);
  for (auto [ref, text] : {std::pair<int16_t, const char*>{ra, "A"}, {rb, "B"}}) {
    ASSERT_EQ(OpenFileRef(ref, 2), 0);
    ASSERT_EQ(WriteFileRef(ref, 1, text), 0);
    ASSERT_EQ(CloseFileRef(ref), 0);
  }
  ASSERT_EQ(FinishSaveFileRef(rb, kMVDX, kPLAN), 0);
  ASSERT_EQ(FinishSaveFileRef(ra, kMVDX, kPLAN), 0);
  EXPECT_EQ(HostRead(root_ + "/a.pln"), "A");
  EXPECT_EQ(HostRead(root_ + "/b.pln"), "B");
}

TEST_F(FileLayer, MoveKeepsTheOldTargetWhenTheMoveFails) {
  int16_t sub = 0;
  ASSERT_EQ(CreateSubDirRef(dir_, "sub", &sub), 0);
  HostWrite(root_ + "/sub/doc", "old target");
  HostWrite(root_ + "/doc", "moving");
  int16_t ref = Ref("doc");
  // A source that has gone: the move fails and the file already in the target stays.
  unlink((root_ + "/doc").c_str());
  // The old target may only be given up once the source has proved movable.
  EXPECT_NE(MoveFileRef(ref, sub, true), 0);
  EXPECT_EQ(HostRead(root_ + "/sub/doc"), "old target");
  // A real move replaces it.
  HostWrite(root_ + "/doc", "moving");
  // A fresh reference, because the failed move left its error on the earlier one.
  ref = Ref("doc");
  ASSERT_EQ(MoveFileRef(ref, sub, true), 0);
  EXPECT_EQ(HostRead(root_ + "/sub/doc"), "moving");
  EXPECT_FALSE(HostExists(root_ + "/doc"));
  ASSERT_EQ(OpenFileRef(ref, 1), 0);  // the reference names the new place
  EXPECT_EQ(CloseFileRef(ref), 0);
  // A copy leaves the source.
  HostWrite(root_ + "/copy", "copied");
  ref = Ref("copy");
  // The last argument chooses between moving the file (true) and copying it (false).
  ASSERT_EQ(MoveFileRef(ref, sub, false), 0);
  EXPECT_EQ(HostRead(root_ + "/copy"), "copied");
  EXPECT_EQ(HostRead(root_ + "/sub/copy"), "copied");
  // A copy over an older file of the same name replaces it; nothing else is left in the folder.
  HostWrite(root_ + "/copy", "newer");
  ref = Ref("copy");
  ASSERT_EQ(MoveFileRef(ref, sub, false), 0);
  EXPECT_EQ(HostRead(root_ + "/copy"), "newer");
  EXPECT_EQ(HostRead(root_ + "/sub/copy"), "newer");
  int16_t items = 0;
  ItemInfo info{};
  for (StartDirEnum(sub); NextDirItem(sub, &info) == 0;) ++items;
  // A temporary file left over from replacing the older copy would raise this to 3.
  EXPECT_EQ(items, 2);  // doc and copy
}

// Lists what is really on disk, including side files that the layer's own enumeration leaves out.
// readdir gives no fixed order, so the names are sorted to make them comparable.
std::vector<std::string> HostItems(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Shows which file a reference names now, by reading it. The reference must be closed and free of
// a held error. Failures come back as marker texts that match none of the expected contents, so
// the comparison in the test fails.
std::string ReadThroughRef(int16_t ref) {
  if (OpenFileRef(ref, 1) != 0) return "<not opened>";
  int32_t eof = 0;
  GetFileRefEOF(ref, &eof);
  std::string text(static_cast<size_t>(eof), 0);
  // Reading exactly up to the end avoids the end-of-file error, which would stay on the reference.
  if (eof > 0 && ReadFileRef(ref, eof, text.data()) != 0) text = "<not read>";
  CloseFileRef(ref);
  return text;
}

TEST_F(FileLayer, MoveThatCannotReplaceLeavesTheReferenceOnTheFile) {
  int16_t sub = 0;
  ASSERT_EQ(CreateSubDirRef(dir_, "sub", &sub), 0);
  int16_t subVol = 0;
  int32_t subId = 0;
  // The lower-level HOpen further down needs the volume and folder ID, not a reference.
  GetDirRefLoc(sub, &subVol, &subId);

  // A folder of the file's name in the target: the file cannot take its place and goes back.
  ASSERT_EQ(mkdir((root_ + "/sub/doc").c_str(), 0755), 0);
  HostWrite(root_ + "/doc", "moving");
  int16_t ref = Ref("doc");
  EXPECT_NE(MoveFileRef(ref, sub, true), 0);
  // Besides checking that the error was kept, this clears it so that the reference can be used for
  // the read below.
  EXPECT_NE(GetFileRefErr(ref, true), 0);
  EXPECT_EQ(HostRead(root_ + "/doc"), "moving");
  EXPECT_EQ(HostItems(root_ + "/sub"), std::vector<std::string>{"doc"});
  EXPECT_EQ(ReadThroughRef(ref), "moving");
  // A copy that cannot take its place is not left behind.
  EXPECT_NE(MoveFileRef(ref, sub, false), 0);
  GetFileRefErr(ref, true);
  EXPECT_EQ(HostItems(root_ + "/sub"), std::vector<std::string>{"doc"});
  EXPECT_EQ(ReadThroughRef(ref), "moving");
  ASSERT_EQ(rmdir((root_ + "/sub/doc").c_str()), 0);

  // The old target is held open elsewhere: the contents are exchanged but the old ones cannot be
  // deleted. The file is in its new place, and the reference names it there.
  HostWrite(root_ + "/sub/doc", "old target");
  int16_t holder = 0;
  // A Pascal string: the first byte is the length, with no ending zero needed.
  tb::Str63 docName = {3, 'd', 'o', 'c'};
  ASSERT_EQ(tb::HOpen(subVol, subId, docName, tb::fsRdPerm, &holder), tb::noErr);
  // An error here does not mean that the file stayed where it was. The new contents are in place
  // and only the removal of the old ones failed, so a caller must not repeat the move from the old
  // location.
  EXPECT_EQ(MoveFileRef(ref, sub, true), tb::fBsyErr);
  EXPECT_EQ(GetFileRefErr(ref, true), tb::fBsyErr);
  EXPECT_FALSE(HostExists(root_ + "/doc"));
  EXPECT_EQ(HostRead(root_ + "/sub/doc"), "moving");
  EXPECT_EQ(ReadThroughRef(ref), "moving");
  int16_t v = 0;
  int32_t d = 0;
  tb::Str63 name;
  GetFileRefLoc(ref, &v, &d, name);
  // The stored location has to follow the file as well, since later opens go by it.
  EXPECT_EQ(d, subId);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "doc");
  EXPECT_EQ(tb::FSClose(holder), tb::noErr);
}

TEST_F(FileLayer, SafeSaveLeavesOneFileAndItsReferenceOnTheNewContents) {
  int16_t box = 0;
  ASSERT_EQ(CreateSubDirRef(dir_, "box", &box), 0);
  const std::string dir = root_ + "/box";
  // Writes a complete temporary file but does not finish the save, so each step below can check
  // FinishSaveFileRef on its own. The reference is handed back open to further use but with the
  // file closed.
  auto save = [&](const char* text, int16_t* ref) {
    char name[] = "plan.pln";
    EXPECT_EQ(CreateSaveFileRef(box, name, ref), 0);
    EXPECT_EQ(OpenFileRef(*ref, 2), 0);
    EXPECT_EQ(WriteFileRef(*ref, static_cast<int32_t>(std::strlen(text)), text), 0);
    EXPECT_EQ(CloseFileRef(*ref), 0);
  };
  // Over nothing, over an older file of the same kind, and over one of another kind.
  int16_t ref = 0;
  save("first", &ref);
  ASSERT_EQ(FinishSaveFileRef(ref, kMVDX, kPLAN), 0);
  EXPECT_EQ(ItemsOf(box), std::vector<std::string>{"plan.pln"});
  save("second", &ref);
  ASSERT_EQ(FinishSaveFileRef(ref, kMVDX, kPLAN), 0);
  EXPECT_EQ(ItemsOf(box), std::vector<std::string>{"plan.pln"});
  EXPECT_EQ(HostRead(dir + "/plan.pln"), "second");
  ItemInfo other{};
  ASSERT_EQ(GetFileRefInfo(ref, &other), 0);
  // The finished save must set the kind anew and not take over TEXT from the file it replaces. The
  // last check on info.type depends on this.
  other.type = kTEXT;  // the file on disk becomes another kind
  ASSERT_EQ(SetFileRefInfo(ref, &other), 0);
  save("third", &ref);
  ASSERT_EQ(FinishSaveFileRef(ref, kMVDX, kPLAN), 0);
  EXPECT_EQ(ItemsOf(box), std::vector<std::string>{"plan.pln"});
  EXPECT_EQ(HostRead(dir + "/plan.pln"), "third");
  ItemInfo info{};
  ASSERT_EQ(GetDirItemInfo(box, "plan.pln", &info), 0);
  EXPECT_EQ(info.type, kPLAN);

  // The old file is held open elsewhere, so its contents cannot be deleted after the exchange: the
  // new contents are under the wanted name and the reference names them, not the temporary file.
  int16_t boxVol = 0;
  int32_t boxId = 0;
  GetDirRefLoc(box, &boxVol, &boxId);
  int16_t holder = 0;
  tb::Str63 planName = {8, 'p', 'l', 'a', 'n', '.', 'p', 'l', 'n'};
  // This second open of plan.pln is what makes deleting the old contents fail with fBsyErr.
  ASSERT_EQ(tb::HOpen(boxVol, boxId, planName, tb::fsRdPerm, &holder), tb::noErr);
  save("fourth", &ref);
  // As with a move, the busy error is reported although the save has taken effect: plan.pln
  // already holds "fourth".
  EXPECT_EQ(FinishSaveFileRef(ref, kMVDX, kPLAN), tb::fBsyErr);
  EXPECT_EQ(GetFileRefErr(ref, true), tb::fBsyErr);
  EXPECT_EQ(HostRead(dir + "/plan.pln"), "fourth");
  char shown[64];
  GetFileRefName(ref, shown);
  EXPECT_STREQ(shown, "plan.pln");
  EXPECT_EQ(ReadThroughRef(ref), "fourth");
  EXPECT_EQ(tb::FSClose(holder), tb::noErr);
}

TEST_F(FileLayer, PredefinedReferencesAreNeverDeleted) {
  int16_t ref = 3;
  EXPECT_EQ(DeleteFileRef(&ref), 0);
  // An ordinary reference would be set to 0 by the delete. A predefined one keeps its number and
  // stays usable.
  EXPECT_EQ(ref, 3);
  FreeFileRef(&ref);
  EXPECT_EQ(ref, 3);
  EXPECT_EQ(DeleteDirRef(75, nullptr), 0);
  FreeDirRef(75);
  // The lowest flag bit still being set shows that the record was not released.
  EXPECT_NE(GetDirRefRec(75)->flags & 1, 0);
  // Folder references 4 to 75 start at the application folder; 3 is the default folder.
  int16_t v4 = 0;
  int32_t d4 = 0;
  int16_t v3 = 0;
  int32_t d3 = 0;
  GetDirRefLoc(4, &v4, &d4);
  GetDirRefLoc(3, &v3, &d3);
  EXPECT_EQ(d4, d3);
  EXPECT_EQ(GetFileRefErr(0, false), tb::fnfErr);
  int16_t none = 0;
  EXPECT_EQ(MakeFileRef(dir_, "missing", &none), tb::fnfErr);
  EXPECT_EQ(none, 0);
  // A failed MakeFileRef has no reference to keep its error on, so the error goes to reference 0.
  // That is also the number the caller got, so asking about it gives the reason.
  EXPECT_EQ(GetFileRefErr(0, false), tb::fnfErr);
  // Using reference 0 as if it were a file returns an error, so a caller that missed the failure
  // is told at the first read.
  EXPECT_EQ(ReadFileRef(0, 1, nullptr), tb::fnfErr);
}

TEST_F(FileLayer, DeleteAndFreeReleaseReferences) {
  HostWrite(root_ + "/gone", "x");
  int16_t ref = Ref("gone");
  // Two references to one file are separate records. Deleting the file through the first does not
  // release the second, which has to be freed on its own.
  int16_t second = Ref("gone");
  EXPECT_NE(ref, second);
  EXPECT_EQ(DeleteFileRef(&ref), 0);
  EXPECT_EQ(ref, 0);
  EXPECT_FALSE(HostExists(root_ + "/gone"));
  // Starting from 7 shows that the failing call itself sets the output to 0. The same trick is
  // used in the tests on refused names.
  int16_t refused = 7;
  EXPECT_EQ(MakeFileRef(dir_, "..", &refused), tb::bdNamErr);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(GetFileRefErr(0, false), tb::bdNamErr);
  FreeFileRef(&second);
  EXPECT_EQ(second, 0);
}

TEST_F(FileLayer, FolderEnumerationEndsForGood) {
  int16_t sub = 0;
  ASSERT_EQ(CreateSubDirRef(dir_, "enum", &sub), 0);
  const std::string base = root_ + "/enum";
  HostWrite(base + "/a", "1");
  HostWrite(base + "/b", "2");
  StartDirEnum(sub);
  ItemInfo info{};
  EXPECT_EQ(NextDirItem(sub, &info), 0);
  EXPECT_STREQ(info.name, "a");
  EXPECT_EQ(info.kind, kItemFile);
  // Stepping back makes the next call return the same item again.
  StepBackDirEnum(sub);
  EXPECT_EQ(NextDirItem(sub, &info), 0);
  EXPECT_STREQ(info.name, "a");
  EXPECT_EQ(NextDirItem(sub, &info), 0);
  EXPECT_STREQ(info.name, "b");
  EXPECT_EQ(NextDirItem(sub, &info), tb::fnfErr);
  HostWrite(base + "/c", "3");
  // The end is remembered: neither a file added later nor a step back reopens the enumeration.
  // StartDirEnum begins again from the first item.
  EXPECT_EQ(NextDirItem(sub, &info), tb::fnfErr);
  StepBackDirEnum(sub);
  EXPECT_EQ(NextDirItem(sub, &info), tb::fnfErr);
  StartDirEnum(sub);
  EXPECT_EQ(NextDirItem(sub, &info), 0);
}

TEST_F(FileLayer, LinesOfEveryConvention) {
  // In the last case the doubled return yields an empty third line, while a line end at the very
  // end of a file does not start another line.
  struct Case {
    const char* content;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\r\nthree", {"one", "two", "three"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\rtwo\r\r", {"one", "two", ""}},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string name = "lines" + std::to_string(n++);
    HostWrite(root_ + "/" + name, c.content);
    int16_t ref = Ref(name.c_str());
    ASSERT_EQ(OpenFileRef(ref, 1), 0);
    char line[64];
    // Lines can be read only when a buffer and a line end convention have both been set. The two
    // omissions give different errors, and each one sticks, so it is cleared before the next step.
    EXPECT_EQ(ReadFileRefLine(ref, sizeof line, line), tb::eofErr);  // no buffer yet
    GetFileRefErr(ref, true);
    // With 4 bytes, "one\r" fills the buffer in the first case and its "\n" arrives with the next
    // refill. A line end split like this must still count as one.
    ASSERT_EQ(SetFileRefBuffer(ref, 4), 0);  // small: lines cross refills
    EXPECT_EQ(ReadFileRefLine(ref, sizeof line, line), -36);  // no convention yet
    GetFileRefErr(ref, true);
    EXPECT_TRUE(SetFileRefLineEnd(ref, c.content));
    std::vector<std::string> got;
    while (ReadFileRefLine(ref, sizeof line, line) == 0) got.emplace_back(line);
    EXPECT_EQ(got, c.lines) << c.content;
    // The loop ended on the end-of-file error, which nobody cleared, so the close returns it.
    EXPECT_EQ(CloseFileRef(ref), tb::eofErr);
  }
  HostWrite(root_ + "/long", "short\nmuch too long for the room\n");
  int16_t ref = Ref("long");
  ASSERT_EQ(OpenFileRef(ref, 1), 0);
  ASSERT_EQ(SetFileRefBuffer(ref, 64), 0);
  SetFileRefLineEnd(ref, "\n");
  char line[8];
  EXPECT_EQ(ReadFileRefLine(ref, sizeof line, line), 0);
  EXPECT_STREQ(line, "short");
  // A line that does not fit into the 8 bytes is an error and is not cut to size. The error is
  // held, so the close reports it too.
  EXPECT_EQ(ReadFileRefLine(ref, sizeof line, line), -1111);
  EXPECT_EQ(CloseFileRef(ref), -1111);
}

// The callback below captures nothing, so the calls it sees are collected here.
std::vector<std::vector<int32_t>> gLineCalls;

TEST_F(FileLayer, LineWalkReportsOffsetsAndTheEnd) {
  HostWrite(root_ + "/walk", "ab\ncde\n");
  int16_t ref = Ref("walk");
  ASSERT_EQ(OpenFileRef(ref, 1), 0);
  ASSERT_EQ(SetFileRefBuffer(ref, 256), 0);
  SetFileRefLineEnd(ref, "\n");
  gLineCalls.clear();
  // A missing callback is refused with -1, but that is not held as an error, since the next call
  // succeeds.
  EXPECT_EQ(ReadFileRefLines(ref, 0, nullptr), -1);
  EXPECT_EQ(ReadFileRefLines(ref, 10, [](int32_t len, int32_t off, int32_t no) {
              gLineCalls.push_back({len, off, no});
            }), 0);
  // Each entry is length, offset of the next line and line number. "ab" has length 2 and the next
  // line begins at 3. "cde" ends with its line end at 7. The closing call has length 0 and the
  // total size as a negative offset, -7, which tells it from an empty line.
  EXPECT_EQ(gLineCalls, (std::vector<std::vector<int32_t>>{{2, 3, 1}, {3, 7, 2}, {0, -7, 3}}));
  EXPECT_EQ(CloseFileRef(ref), 0);
}

TEST(FileLayerText, LineEndsAreDetected) {
  // Without any text the answer is the two-character convention, kind 3, but reported as not
  // found. Text that has no line end gives kind 0 with length 0, also not found, so callers must
  // check the result before they rely on the kind.
  struct {
    const char* text;
    uint8_t kind, ch, len;
    bool found;
  } table[] = {{nullptr, 3, 10, 2, false}, {"", 3, 10, 2, false}, {"a\r\nb", 3, 10, 2, true},
               {"a\rb", 1, 13, 1, true},   {"a\nb", 2, 10, 1, true}, {"ab", 0, 13, 0, false}};
  for (const auto& row : table) {
    // The value 9 fits no row, so an output that was not written would be noticed.
    uint8_t k = 9, c = 9, l = 9;
    EXPECT_EQ(DetectLineEnd(row.text, &k, &c, &l), row.found);
    EXPECT_EQ(k, row.kind);
    EXPECT_EQ(c, row.ch);
    EXPECT_EQ(l, row.len);
  }
  char text[4];
  LineEndText(3, text);
  EXPECT_STREQ(text, "\r\n");
  LineEndText(2, text);
  EXPECT_STREQ(text, "\n");
  LineEndText(0, text);
  EXPECT_STREQ(text, "\r");
  char c[40];
  // The first byte is the length, 40. The literal is split because the digits that follow would
  // otherwise be read as part of the hex escape.
  const unsigned char longName[] = "\x28" "0123456789012345678901234567890123456789";
  PStrToCName31(c, longName);
  EXPECT_EQ(std::strlen(c), 31u);
  tb::FSSpec spec{};
  CNameToSpecName(&spec, "PLAN.TMP");
  StripTmpSuffix(&spec);
  EXPECT_EQ(spec.name[0], 4);
  // A name made of the suffix alone becomes empty, so the caller has to expect a spec without a
  // name.
  CNameToSpecName(&spec, ".TMP");
  StripTmpSuffix(&spec);
  EXPECT_TRUE(IsEmptyPName(spec.name));
  tb::FSSpec other = spec;
  EXPECT_EQ(CompareSpecs(&spec, &other), 0);
  other.parID++;
  // The names are still equal, so the 2 comes from the different folder ID alone.
  EXPECT_EQ(CompareSpecs(&spec, &other), 2);
}

TEST_F(FileLayer, FolderTreesKeepAtFilesAndNeverFollowLinks) {
  int16_t tree = 0;
  ASSERT_EQ(CreateSubDirRef(dir_, "tree", &tree), 0);
  std::string t = root_ + "/tree";
  ASSERT_EQ(mkdir((t + "/keepsub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((t + "/dropsub").c_str(), 0755), 0);
  HostWrite(t + "/@Global.T", "keep");
  HostWrite(t + "/keepsub/@Sg1.T", "keep");
  HostWrite(t + "/keepsub/scratch", "drop");
  HostWrite(t + "/dropsub/x", "drop");
  HostWrite(t + "/Murvidax.TMP1", "drop");
  ASSERT_EQ(mkdir((root_ + "/outside").c_str(), 0755), 0);
  HostWrite(root_ + "/outside/precious", "keep");
  ASSERT_EQ(symlink((root_ + "/outside").c_str(), (t + "/link").c_str()), 0);
  // Names beginning with "@" are kept at any depth here. A folder that still holds such a file has
  // to stay, so keepsub survives without its scratch file while dropsub goes completely.
  EXPECT_EQ(DeleteDirTree(tree, true, true, "tree"), 0);
  EXPECT_TRUE(HostExists(t + "/@Global.T"));
  EXPECT_TRUE(HostExists(t + "/keepsub/@Sg1.T"));
  EXPECT_FALSE(HostExists(t + "/keepsub/scratch"));
  EXPECT_FALSE(HostExists(t + "/dropsub"));
  EXPECT_FALSE(HostExists(t + "/Murvidax.TMP1"));
  // The link itself is removed, but the folder it leads to must keep its contents.
  EXPECT_FALSE(HostExists(t + "/link"));
  EXPECT_EQ(HostRead(root_ + "/outside/precious"), "keep");
  // The wrong name refuses; the right one empties everything.
  EXPECT_EQ(DeleteDirTree(tree, false, true, "other"), tb::fnfErr);
  // The name given must match the folder's own, or nothing is deleted. Case does not matter, so
  // "TREE" is accepted for "tree".
  EXPECT_EQ(DeleteDirTree(tree, false, true, "TREE"), 0);
  EXPECT_FALSE(HostExists(t + "/@Global.T"));
  EXPECT_EQ(DeleteDirRef(tree, "tree"), 0);
  EXPECT_FALSE(HostExists(t));
}

TEST_F(FileLayer, FolderContentsOfASpec) {
  std::string t = root_ + "/box";
  ASSERT_EQ(mkdir(t.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((t + "/inner").c_str(), 0755), 0);
  HostWrite(t + "/@keep", "k");
  HostWrite(t + "/inner/@notkept", "x");
  HostWrite(t + "/file", "x");
  tb::FSSpec spec{};
  spec.vRefNum = vol_;
  spec.parID = dirId_;
  CNameToSpecName(&spec, "box");
  // Unlike DeleteDirTree, this keeps "@" names at the top level alone: inner goes together with
  // its @notkept. The last argument, when true, leaves the emptied folder itself standing.
  EXPECT_EQ(DeleteFolderContents(&spec, true, true), 0);
  EXPECT_TRUE(HostExists(t + "/@keep"));
  EXPECT_FALSE(HostExists(t + "/inner"));
  EXPECT_FALSE(HostExists(t + "/file"));
  EXPECT_EQ(DeleteFolderContents(&spec, false, false), 0);
  EXPECT_FALSE(HostExists(t));
}

// Fails renames and lets every other file call through, so the temporary file can be written
// normally and the trouble comes at the last step.
tb::OSErr FailRenames(tb::FileCall call, const std::string&) {
  return call == tb::FileCall::kRename ? tb::ioErr : tb::noErr;
}

TEST_F(FileLayer, ReplacingAFileRenamesTheNewOneOverTheOld) {
  tb::FSSpec spec{};
  spec.vRefNum = vol_;
  spec.parID = dirId_;
  CNameToSpecName(&spec, "plan.tmp");
  tb::Str63 finalName = {8, 'h', 'o', 'u', 's', 'e', '.', 'p', 'n'};
  std::string doc = root_ + "/house.pn";
  // Creates the temporary file and returns its number while it is still open. FinishReplaceFile
  // takes over that number, as no test step closes it, whether finishing succeeds or fails. Note
  // that ReplaceFile takes the type before the creator.
  auto write = [&](const std::string& data) {
    int16_t refNum = 0;
    EXPECT_EQ(ReplaceFile(&spec, &refNum, kPLAN, kMVDX), 0);
    int32_t n = static_cast<int32_t>(data.size());
    EXPECT_EQ(tb::FSWrite(refNum, &n, data.data()), 0);
    return refNum;
  };
  // No document yet: the new file takes the name.
  ASSERT_EQ(FinishReplaceFile(&spec, write("first"), finalName), 0);
  EXPECT_EQ(HostRead(doc), "first");
  EXPECT_FALSE(HostExists(root_ + "/plan.tmp"));
  // A rename that fails leaves the user's document readable under its own name, and the new
  // contents under the temporary one.
  tb::SetFileFaultHook(FailRenames);
  // After the failure plan.tmp stays on disk, and the ReplaceFile call of the "third" round has to
  // cope with finding it there.
  EXPECT_EQ(FinishReplaceFile(&spec, write("second"), finalName), tb::ioErr);
  tb::SetFileFaultHook(nullptr);
  EXPECT_EQ(HostRead(doc), "first");
  EXPECT_EQ(HostRead(root_ + "/plan.tmp"), "second");
  // Replacing keeps the document's creation date and leaves one file.
  ItemInfo before{};
  ASSERT_EQ(GetItemInfo(vol_, dirId_, "house.pn", &before), 0);
  // A date the file would not get by itself, so finding it again after the replacement proves that
  // it was carried over from the old document.
  before.date1 = 123456789;
  ASSERT_EQ(SetItemInfo(vol_, dirId_, "house.pn", &before), 0);
  ASSERT_EQ(FinishReplaceFile(&spec, write("third"), finalName), 0);
  EXPECT_EQ(HostRead(doc), "third");
  EXPECT_FALSE(HostExists(root_ + "/plan.tmp"));
  ItemInfo after{};
  ASSERT_EQ(GetItemInfo(vol_, dirId_, "house.pn", &after), 0);
  EXPECT_EQ(after.date1, 123456789);
  // A folder of the final name is never replaced.
  ASSERT_EQ(mkdir((root_ + "/folder").c_str(), 0755), 0);
  tb::Str63 folderName = {6, 'f', 'o', 'l', 'd', 'e', 'r'};
  EXPECT_NE(FinishReplaceFile(&spec, write("fourth"), folderName), 0);
  struct stat st {};
  ASSERT_EQ(stat((root_ + "/folder").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(FileLayer, FolderContentsBeyondTheCatalogIndexEndTheVisit) {
  // More kept items than a 16-bit catalog index can count: the visit must end (it went round for
  // ever when the index wrapped) and delete only what it could reach.
  std::string t = root_ + "/many";
  ASSERT_EQ(mkdir(t.c_str(), 0755), 0);
  HostWrite(t + "/0first", "x");
  // 32800 is just above 32767, the largest value of a signed 16-bit index. In name order 0first
  // comes before the "@" names, so it lies within reach of the index.
  for (int i = 0; i < 32800; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "@%05d", i);
    int fd = open((t + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  tb::FSSpec spec{};
  spec.vRefNum = vol_;
  spec.parID = dirId_;
  CNameToSpecName(&spec, "many");
  // The visit runs in a child process, where an alarm of 60 seconds ends a loop that would not
  // stop and so fails the test. The child leaves by _exit, which skips the clean-up, and what it
  // deleted on disk is visible to the checks that follow.
  EXPECT_EXIT(
      {
        alarm(60);
        _exit(DeleteFolderContents(&spec, true, true) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(HostExists(t + "/0first"));
  EXPECT_TRUE(HostExists(t + "/@00000"));
  EXPECT_TRUE(HostExists(t + "/@32799"));
  // Deleting the folder too fails: it is not empty.
  EXPECT_NE(DeleteFolderContents(&spec, true, false), 0);
  EXPECT_TRUE(HostExists(t));
}

TEST_F(FileLayer, SystemUtilities) {
  HostWrite(root_ + "/plain", "x");
  int16_t v = vol_;
  int32_t d = dirId_;
  char name[32] = "plain";
  EXPECT_EQ(ResolveNameAlias(&v, &d, name, false), 0);
  EXPECT_EQ(v, vol_);
  EXPECT_EQ(d, dirId_);
  EXPECT_STREQ(name, "plain");
  // With true, the name must be an alias. A plain file then gives fnfErr, whereas false lets it
  // through unchanged.
  EXPECT_EQ(ResolveNameAlias(&v, &d, name, true), tb::fnfErr);
  ASSERT_EQ(symlink("plain", (root_ + "/alias").c_str()), 0);
  std::strcpy(name, "alias");
  // A symbolic link stands for an alias here. The name buffer is overwritten with the target's
  // name, so it needs room for more than the name passed in.
  EXPECT_EQ(ResolveNameAlias(&v, &d, name, false), 0);
  EXPECT_STREQ(name, "plain");
  // Names longer than 31 characters are refused, never cut.
  EXPECT_EQ(CreateFileC(vol_, dirId_, "a-name-that-is-longer-than-31-characters", 0, 0), tb::bdNamErr);

  int32_t count = 0;
  ASSERT_EQ(mkdir((root_ + "/empty").c_str(), 0755), 0);
  std::string winPath = emu::HostPathToWin(root_ + "/empty");
  EXPECT_TRUE(CountFilesInPath(winPath.c_str(), &count));
  EXPECT_EQ(count, 0);
  ASSERT_EQ(mkdir((root_ + "/empty/deeper").c_str(), 0755), 0);
  HostWrite(root_ + "/empty/deeper/f1", "x");
  HostWrite(root_ + "/empty/f2", "x");
  HostWrite(root_ + "/empty/.hidden", "x");
  EXPECT_TRUE(CountFilesInPath(winPath.c_str(), &count));
  // f1 in the subfolder and f2 count. The folder deeper and the name that begins with a dot do
  // not.
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(CountFilesInPath("\\no\\such\\folder", &count));

  char text[256];
  int16_t len = GetPathText(vol_, dirId_, "plain", text);
  EXPECT_EQ(std::string(text), emu::HostPathToWin(root_) + "\\plain");
  EXPECT_EQ(len, static_cast<int16_t>(std::strlen(text)));
  int16_t back = 0;
  // The path text made above must lead back to the same folder when it is read again.
  ASSERT_EQ(PathToRef(text, false, &back), 0);
  tb::FSSpec spec{};
  FileRefToSpec(back, &spec);
  EXPECT_EQ(spec.parID, dirId_);
  // A deep path is shown with its start cut off.
  int32_t deep = dirId_;
  // Each call replaces deep with the ID of the new folder, so the folders nest. Twelve levels of
  // 25 characters and a separator make 312, more than the 254 allowed below.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(CreateDirC(vol_, &deep, "a-rather-long-folder-name"), 0);
  len = GetPathText(vol_, deep, "plain", text);
  EXPECT_EQ(std::string(text, 3), "...");
  EXPECT_LE(len, 254);
}

// Names from plans, dialogs and users that try to reach outside the folder they are meant for.
std::vector<std::string> HostileNames(const std::string& root, const std::string& leaf) {
  // The list covers full paths in host and Windows form, with and without a drive letter, steps
  // upwards, separators inside a name, an empty name, and 64 characters, one more than a Str63 can
  // hold. The leaf should name something in root, so that a path that got through would have a
  // visible effect.
  std::string win = emu::HostPathToWin(root + "/" + leaf);
  return {root + "/" + leaf,  // absolute
          win,
          "C:" + win,
          "..",
          ".",
          "../" + leaf,
          "a/../../" + leaf,
          "a\\..\\..\\" + leaf,
          "a\\b",
          "a/b",
          "C:x",
          "",
          std::string(64, 'n')};
}

TEST_F(FileLayer, NamesThatLeaveTheirFolderAreRefusedEverywhere) {
  // box is the folder the names are handed to; victim and outdir lie beside it, a/b inside it.
  ASSERT_EQ(mkdir((root_ + "/box").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root_ + "/box/a").c_str(), 0755), 0);
  HostWrite(root_ + "/box/a/b", "inner");
  HostWrite(root_ + "/box/own", "own");
  HostWrite(root_ + "/victim", "precious");
  ASSERT_EQ(mkdir((root_ + "/outdir").c_str(), 0755), 0);
  HostWrite(root_ + "/outdir/keep", "keep");
  int32_t boxId = 0;
  ASSERT_EQ(GetFolderIdByName(vol_, dirId_, "box", &boxId), 0);
  int16_t box = 0;
  ASSERT_EQ(NewDirRef(vol_, boxId, &box), 0);
  int16_t own = 0;
  ASSERT_EQ(MakeFileRef(box, "own", &own), 0);
  // Fills in the spec by hand, without the checks of CNameToSpecName, so that the called function
  // has to refuse the name itself. The length is capped at 63 to stay inside the name field.
  // Callers leave out names that are empty or longer, as those would not arrive unchanged.
  auto specOf = [&](const std::string& name) {
    tb::FSSpec spec{};
    spec.vRefNum = vol_;
    spec.parID = boxId;
    size_t n = std::min<size_t>(name.size(), 63);
    spec.name[0] = static_cast<unsigned char>(n);
    std::memcpy(spec.name + 1, name.data(), n);
    return spec;
  };
  constexpr int16_t kBad = tb::bdNamErr;

  // victim exists, so a call that followed the path would succeed and not merely fail to find the
  // file. All calls must answer bdNamErr, which also rules out fnfErr from a search that was
  // really made.
  for (const std::string& n : HostileNames(root_, "victim")) {
    const char* c = n.c_str();
    SCOPED_TRACE("name \"" + n + "\"");
    int16_t ref = 7;
    EXPECT_EQ(MakeFileRef(box, c, &ref), kBad);
    EXPECT_EQ(ref, 0);
    EXPECT_EQ(GetFileRefErr(0, false), kBad);
    ref = 7;
    EXPECT_EQ(FindFileRefInTree(box, c, &ref), kBad);
    EXPECT_EQ(ref, 0);
    // CreateSaveFileRef takes a buffer it may write to, so it gets a copy with its own ending
    // zero.
    std::vector<char> wanted(n.begin(), n.end());
    wanted.push_back(0);
    ref = 7;
    EXPECT_EQ(CreateSaveFileRef(box, wanted.data(), &ref), kBad);
    EXPECT_EQ(ref, 0);
    ItemInfo info{};
    EXPECT_EQ(GetDirItemInfo(box, c, &info), kBad);
    EXPECT_EQ(GetItemInfo(vol_, boxId, c, &info), kBad);
    info.type = kTEXT;
    EXPECT_EQ(SetItemInfo(vol_, boxId, c, &info), kBad);
    EXPECT_EQ(DeleteFileC(vol_, boxId, c), kBad);
    int16_t refNum = 0;
    EXPECT_EQ(OpenFileC(vol_, boxId, c, 3, &refNum), kBad);
    // Calls with two names are tried with the bad one on the target side as well, since each side
    // needs its own check.
    EXPECT_EQ(RenameFileC(vol_, boxId, c, "stolen"), kBad);
    EXPECT_EQ(RenameFileC(vol_, boxId, "own", c), kBad);
    EXPECT_EQ(ExchangeFilesC(vol_, boxId, "own", boxId, c), kBad);
    EXPECT_EQ(MoveFileC(vol_, boxId, c, vol_, boxId, true), kBad);
    EXPECT_EQ(CopyFileC(vol_, boxId, "own", vol_, boxId, c), kBad);
    EXPECT_EQ(CreateResFileC(vol_, boxId, c), kBad);
    EXPECT_EQ(OpenResFileC(vol_, boxId, c, 3, &refNum), kBad);
    char alias[80];
    std::snprintf(alias, sizeof alias, "%s", c);
    int16_t v = vol_;
    int32_t d = boxId;
    EXPECT_EQ(ResolveNameAlias(&v, &d, alias, false), kBad);
    // ResolveNameAlias may change the location, so it is set again before the next call.
    v = vol_;
    d = boxId;
    EXPECT_EQ(FindItemInTree(&v, &d, c), kBad);
    EXPECT_EQ(RenameFileRef(own, c), kBad);
    // own is used again for the next name, so its error has to be cleared in each round.
    EXPECT_EQ(GetFileRefErr(own, true), kBad);
    if (!n.empty() && n.size() <= 63) {
      tb::FSSpec spec = specOf(n);
      ref = 7;
      EXPECT_EQ(SpecToFileRef(&spec, &ref), kBad);
      EXPECT_EQ(ref, 0);
      EXPECT_EQ(DeleteFileSpec(&spec), kBad);
      EXPECT_EQ(ReplaceFile(&spec, &refNum, kTEXT, kMVDX), kBad);
      tb::FSSpec ownSpec = specOf("own");
      tb::Str63 finalName;
      finalName[0] = spec.name[0];
      std::memcpy(finalName + 1, spec.name + 1, spec.name[0]);
      // The file number is 0, so the name has to be refused before the file is touched.
      EXPECT_EQ(FinishReplaceFile(&ownSpec, 0, finalName), kBad);
    }
  }
  // made does not exist anywhere, so a file or folder created outside box would show up in the
  // checks at the end.
  for (const std::string& n : HostileNames(root_, "made")) {
    const char* c = n.c_str();
    SCOPED_TRACE("name \"" + n + "\"");
    std::vector<char> name(n.begin(), n.end());
    name.push_back(0);
    int16_t ref = 7;
    EXPECT_EQ(CreateFileRef(box, name.data(), kTEXT, kMVDX, &ref), kBad);
    EXPECT_EQ(ref, 0);
    EXPECT_EQ(CreateFileC(vol_, boxId, c, kMVDX, kTEXT), kBad);
    int32_t folder = boxId;
    EXPECT_EQ(CreateDirC(vol_, &folder, c), kBad);
    // CreateDirC normally puts the new folder's ID here. After a refusal the old one must remain,
    // or the caller would go on in the wrong folder.
    EXPECT_EQ(folder, boxId);
    int16_t sub = 7;
    EXPECT_EQ(CreateSubDirRef(box, c, &sub), kBad);
  }
  // outdir is a real folder with a file in it, so that opening or emptying it by a path that
  // leaves box would work and be noticed.
  for (const std::string& n : HostileNames(root_, "outdir")) {
    const char* c = n.c_str();
    SCOPED_TRACE("name \"" + n + "\"");
    int16_t sub = 7;
    EXPECT_EQ(OpenSubDirRef(box, c, &sub), kBad);
    EXPECT_EQ(sub, 0);
    int32_t id = 0;
    EXPECT_EQ(GetFolderIdByName(vol_, boxId, c, &id), kBad);
    if (!n.empty() && n.size() <= 63) {
      tb::FSSpec spec = specOf(n);
      EXPECT_EQ(DeleteFolderContents(&spec, false, false), kBad);
      EXPECT_EQ(DeleteFolderSpec(&spec), kBad);
    }
  }
  // Nothing outside the folder was read into a reference, changed, made or deleted; nothing inside
  // was added or lost.
  EXPECT_EQ(HostRead(root_ + "/victim"), "precious");
  // Setting the type of an item may store it in a side file, so one beside victim would mean that
  // SetItemInfo had followed the path.
  EXPECT_FALSE(HostExists(root_ + "/._victim"));
  EXPECT_FALSE(HostExists(root_ + "/made"));
  EXPECT_FALSE(HostExists(root_ + "/stolen"));
  EXPECT_EQ(HostRead(root_ + "/outdir/keep"), "keep");
  EXPECT_EQ(HostRead(root_ + "/box/own"), "own");
  EXPECT_EQ(HostRead(root_ + "/box/a/b"), "inner");
  EXPECT_EQ(ItemsOf(box), (std::vector<std::string>{"a", "own"}));
}

TEST_F(FileLayer, TemporaryNamesFromTheTextsStayInTheirFolder) {
  // The temporary names come from the national texts: damaged ones that name a place outside the
  // folder are refused like any other name.
  ASSERT_EQ(mkdir((root_ + "/box").c_str(), 0755), 0);
  int16_t box = 0;
  ASSERT_EQ(OpenSubDirRef(dir_, "box", &box), 0);
  tb::Str255 file = {5, 't', 'e', 'x', 't', 's'};
  tb::HCreateResFile(vol_, dirId_, file);
  int16_t res = tb::HOpenResFile(vol_, dirId_, file, tb::fsRdWrPerm);
  ASSERT_GT(res, 0);
  std::vector<std::string> items = {root_ + "/ev", root_ + "/save"};
  std::string list;
  // A string list starts with a two-byte count, high byte first, and each string then has its
  // length in front.
  list += static_cast<char>(0);
  list += static_cast<char>(items.size());
  for (const std::string& item : items) list += static_cast<char>(item.size()) + item;
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(list.size()));
  std::memcpy(*h, list.data(), list.size());
  // The test's file was opened last and so is the current one: the list goes into it and is found
  // before any other with the same number. The handle now belongs to the resource file and must
  // not be disposed of here.
  tb::AddResource(h, tb::FourCC("STR#"), 10000, nullptr);
  tb::Str255 text;
  GetTempSaveName(text);
  // Makes sure that the altered texts are really in use. Without this the refusals below might
  // have another cause.
  ASSERT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), items[1]);

  char name[] = "plan.pln";
  int16_t ref = 7;
  EXPECT_EQ(CreateSaveFileRef(box, name, &ref), tb::bdNamErr);
  EXPECT_EQ(ref, 0);
  EXPECT_EQ(CreateTempFileRef(box, 0, &ref), tb::bdNamErr);
  EXPECT_EQ(CreateTempFileRef(box, 2, &ref), tb::bdNamErr);
  tb::CloseResFile(res);
  EXPECT_FALSE(HostExists(root_ + "/save"));
  EXPECT_FALSE(HostExists(root_ + "/ev1"));
  EXPECT_TRUE(ItemsOf(box).empty());
}

TEST_F(FileLayer, PathsAreReadOnlyAsFullPaths) {
  ASSERT_EQ(mkdir((root_ + "/Sub").c_str(), 0755), 0);
  HostWrite(root_ + "/Sub/Plan.pln", "x");
  int32_t subId = 0;
  ASSERT_EQ(GetFolderIdByName(vol_, dirId_, "Sub", &subId), 0);
  // A stored Windows path finds its file, by the case fold where the case differs.
  std::string win = emu::HostPathToWin(root_) + "\\SUB\\plan.PLN";
  int16_t v = 0;
  int32_t d = 0;
  char name[32];
  // The drive letter is optional, and the name comes back as it is spelled on disk, not as it was
  // in the path.
  EXPECT_EQ(PathToLoc(("C:" + win).c_str(), &v, &d, name), 0);
  EXPECT_EQ(d, subId);
  EXPECT_STREQ(name, "Plan.pln");
  EXPECT_EQ(PathToLoc(win.c_str(), &v, &d, name), 0);
  EXPECT_EQ(d, subId);
  // A missing file is named in its folder; "..", "." and relative paths are refused.
  EXPECT_EQ(PathToLoc((emu::HostPathToWin(root_) + "\\Sub\\new.pln").c_str(), &v, &d, name), tb::fnfErr);
  EXPECT_EQ(d, subId);
  EXPECT_STREQ(name, "new.pln");
  for (std::string bad : {emu::HostPathToWin(root_) + "\\Sub\\..\\..\\victim", emu::HostPathToWin(root_) + "\\.\\x",
                          std::string("Sub\\Plan.pln"), std::string("..\\x")}) {
    EXPECT_EQ(PathToLoc(bad.c_str(), &v, &d, name), tb::bdNamErr) << bad;
  }
  int16_t ref = 7;
  EXPECT_EQ(PathToRef("..\\x", false, &ref), tb::bdNamErr);
  EXPECT_EQ(ref, 0);
}

// Builds one 64-byte description: name at 0, second name at 32, creator at 44, type at 48 and
// extension at 52. The block is cleared first, and the copy lengths of 31 and 11 leave an ending
// zero. The second name may fill all 12 bytes without one, which is why readers use a buffer of
// 13.
tb::Handle KindRecord(const char* name, const char* name2, const char* creator, const char* type, const char* ext) {
  tb::Handle h = tb::NewHandleClear(64);
  std::strncpy(*h, name, 31);
  std::strncpy(*h + 32, name2, 12);
  // FourCC wants an array of five characters, so the pointer is cast. The text must therefore have
  // at least four characters and its ending zero.
  int32_t c = static_cast<int32_t>(tb::FourCC(*reinterpret_cast<const char(*)[5]>(creator)));
  int32_t t = static_cast<int32_t>(tb::FourCC(*reinterpret_cast<const char(*)[5]>(type)));
  std::memcpy(*h + 44, &c, 4);
  std::memcpy(*h + 48, &t, 4);
  std::strncpy(*h + 52, ext, 11);
  return h;
}

TEST_F(FileLayer, FileKindsFromTheirDescriptions) {
  tb::Str255 file = {5, 'k', 'i', 'n', 'd', 's'};
  tb::HCreateResFile(vol_, dirId_, file);
  int16_t res = tb::HOpenResFile(vol_, dirId_, file, tb::fsRdWrPerm);
  ASSERT_GT(res, 0);
  // The resource number is the kind number, so these three records describe kinds 7, 9 and 28.
  tb::AddResource(KindRecord("Plan", "", "MVDX", "PLAN", ".pln"), tb::FourCC("FFIR"), 7, nullptr);
  tb::AddResource(KindRecord("Script", "Script", "MVDX", "TEXT", ".gsm"), tb::FourCC("FFIR"), 9, nullptr);
  tb::AddResource(KindRecord("Text", "", "ttxt", "TEXT", ".txt"), tb::FourCC("FFIR"), 28, nullptr);
  char name[32];
  char name2[13];
  char ext[16];
  int32_t creator = 0;
  int32_t type = 0;
  ASSERT_TRUE(GetFileKindInfo(9, name, name2, &creator, &type, ext));
  EXPECT_STREQ(name, "Script");
  EXPECT_STREQ(name2, "Script");
  EXPECT_EQ(creator, kMVDX);
  EXPECT_EQ(type, kTEXT);
  EXPECT_STREQ(ext, ".gsm");
  // Kind 9 exists, but a call that asks for no output at all returns false, so it cannot be used
  // as a test for existence.
  EXPECT_FALSE(GetFileKindInfo(9, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(GetFileKindExt(16, ext));  // a kind no file has
  EXPECT_STREQ(ext, "");

  // The extension is compared without regard to case. A type of 0 means unknown, so the name alone
  // decides here, and in the next line the type alone.
  EXPECT_TRUE(IsFileOfKind(7, "house.PLN", 0));
  EXPECT_TRUE(IsFileOfKind(7, "house", kPLAN));
  EXPECT_FALSE(IsFileOfKind(7, "house.pl", 0));
  EXPECT_TRUE(IsFileOfKind(28, "x", static_cast<int32_t>(tb::FourCC("DODA"))));
  EXPECT_FALSE(IsFileOfKind(90, "x.pln", kPLAN));  // no add-on answers
  // The kinds to try are listed with zeros filling the unused places. Both the type and the zeros
  // must not match anything, so a.doc gives 0.
  EXPECT_EQ(FindFileKindOf("a.txt", 0, 7, 9, 28, 0, 0, 0), 28);
  EXPECT_EQ(FindFileKindOf("a.doc", 0, 7, 9, 28, 0, 0, 0), 0);

  // A text file is only taken for a kind that its name or creator confirms.
  ASSERT_EQ(CreateFileC(vol_, dirId_, "notes.txt", static_cast<int32_t>(tb::FourCC("ttxt")), kTEXT), 0);
  tb::FSSpec spec{};
  spec.vRefNum = vol_;
  spec.parID = dirId_;
  CNameToSpecName(&spec, "notes.txt");
  // Kinds 9 and 28 share the type TEXT. With a spec the file's name and creator can be consulted
  // and lead to 28. Without one the type settles it, and 9 is tried first.
  EXPECT_EQ(GuessFileKind("notes.txt", kTEXT, &spec), 28);
  EXPECT_EQ(GuessFileKind("notes.txt", kTEXT, nullptr), 9);
  EXPECT_EQ(GuessFileKind("house.pln", 0, &spec), 7);
  // This must be closed before TearDown, which counts the open forks.
  tb::CloseResFile(res);
}

TEST(FileKinds, EveryKindTheSystemUsesIsDescribed) {
  // The kinds the system reads and writes: settings, attributes, plans, archive plans, library
  // parts, QZL script text, listings as text and RTF, pictures.
  // The spreadsheet text and the calculation's RTF carry the creators of the programs that open them.
  const struct {
    int16_t kind;
    // Exactly four characters, with spaces included, because all four bytes are compared.
    const char* type;
    const char* creator = nullptr;  // null: the system's own
  } used[] = {{5, "SETS"},  {6, "ATTR"},  {7, "PLAN"},  {11, "PLAR"}, {22, "GSYM"}, {23, "DSYM"},
              {24, "WSYM"}, {25, "LSYM"}, {26, "RSYM"}, {27, "MSYM"}, {28, "TEXT"}, {34, "TEXT"},
              {35, "TEXT", "XCEL"}, {36, "RTF ", "MSWD"}, {37, "TEXT"}, {48, "PICT"}, {50, "BMP "},
              {52, "TIFF"}, {53, "JPEG"}, {54, "GIFf"}, {55, "EMF "}, {63, "WMF "}, {70, ".WPS"},
              {74, ".FPS"}, {75, "TEXT"}};
  for (const auto& u : used) {
    char name[32], name2[13], ext[16];
    int32_t creator = 0, type = 0;
    ASSERT_TRUE(GetFileKindInfo(u.kind, name, name2, &creator, &type, ext)) << "kind " << u.kind;
    EXPECT_NE(name[0], 0) << "kind " << u.kind;
    EXPECT_EQ(ext[0], '.') << "kind " << u.kind;
    EXPECT_EQ(type, static_cast<int32_t>(tb::FourCC(*reinterpret_cast<const char(*)[5]>(u.type)))) << "kind " << u.kind;
    if (u.creator != nullptr) {
      EXPECT_EQ(creator, static_cast<int32_t>(tb::FourCC(*reinterpret_cast<const char(*)[5]>(u.creator))))
          << "kind " << u.kind;
    } else {
      // Without a creator in the table, either of the two creators is accepted.
      EXPECT_TRUE(creator == static_cast<int32_t>(tb::FourCC("MVDX")) ||
                  creator == static_cast<int32_t>(tb::FourCC("CVMX")))
          << "kind " << u.kind;
    }
  }
}

TEST(FileKinds, GuessFileKindKnowsAFileOfEveryKindByItsExtension) {
  int described = 0;
  for (int16_t kind = 1; kind <= 75; ++kind) {
    char ext[16];
    // Numbers without a description are gaps in the table and are passed over. The count of at
    // least 40 at the end keeps the test from passing when nothing could be read.
    if (!GetFileKindExt(kind, ext)) continue;
    ++described;
    const std::string file = std::string("drawing") + ext;
    std::string upper = file;
    // toupper is undefined for negative values, which a plain char can have, hence the cast to
    // unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (kind == 60 || kind == 61) {
      // Decided by the exchange add-on's own test, which is not installed here.
      EXPECT_FALSE(IsFileOfKind(kind, file.c_str(), 0)) << "kind " << kind;
      continue;
    }
    EXPECT_TRUE(IsFileOfKind(kind, upper.c_str(), 0)) << "kind " << kind << " " << upper;
    // The guess tries the kinds from 7 on: each extension is its kind's alone.
    if (kind >= 7) {
      // No type and no spec are given, so the extension has to identify the kind alone. Two kinds
      // with the same extension would make the higher number fail here.
      EXPECT_EQ(GuessFileKind(file.c_str(), 0, nullptr), kind) << file;
    }
  }
  EXPECT_GE(described, 40);
  EXPECT_EQ(GuessFileKind("drawing.unknown", 0, nullptr), 0);
  // By type alone: a plan without an extension.
  EXPECT_EQ(GuessFileKind("house", static_cast<int32_t>(tb::FourCC("PLAN")), nullptr), 7);
}

}  // namespace

}  // namespace file_layer_test
