#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"

namespace files_test {

namespace {

using namespace tb;

struct PName {
  Str255 s;
  explicit PName(const char* c) { CopyCStringToPascal(c, s); }
  operator StringPtr() { return s; }
};

bool HostExists(const std::string& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

std::string HostRead(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void HostWrite(const std::string& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary);
  out << data;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/mxfilesXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(HostPathToDirID(root_, &vol_, &dir_), noErr);
    forks_ = CountOpenForks();
  }
  void TearDown() override {
    EXPECT_EQ(CountOpenForks(), forks_) << "a fork was left open";
    SetFileTypeDeriveProc(nullptr);
    emu::RemoveHostTree(root_);
  }
  OSErr Create(const char* name, OSType type = 0, OSType creator = 0) {
    return HCreate(vol_, dir_, PName(name), creator, type);
  }
  int16_t Open(const char* name, int8_t perm) {
    int16_t ref = 0;
    EXPECT_EQ(HOpen(vol_, dir_, PName(name), perm, &ref), noErr) << name;
    return ref;
  }
  void WriteFile(const char* name, const std::string& data) {
    ASSERT_EQ(Create(name), noErr);
    int16_t ref = Open(name, fsWrPerm);
    int32_t n = static_cast<int32_t>(data.size());
    ASSERT_EQ(FSWrite(ref, &n, data.data()), noErr);
    ASSERT_EQ(FSClose(ref), noErr);
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int32_t forks_ = 0;
};

TEST_F(FilesTest, ReadsToTheEndThenReportsEndOfFile) {
  WriteFile("data", "0123456789");
  int16_t ref = Open("data", fsRdPerm);
  char buf[16] = {};
  int32_t n = 10;
  EXPECT_EQ(FSRead(ref, &n, buf), noErr);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  n = 1;
  EXPECT_EQ(FSRead(ref, &n, buf), eofErr);
  EXPECT_EQ(n, 0);
  // A short read delivers what there is and says eofErr.
  ASSERT_EQ(SetFPos(ref, fsFromStart, 6), noErr);
  n = 8;
  EXPECT_EQ(FSRead(ref, &n, buf), eofErr);
  EXPECT_EQ(n, 4);
  // Positions: before the start is posErr, past the end leaves the mark at the end.
  EXPECT_EQ(SetFPos(ref, fsFromStart, -1), posErr);
  EXPECT_EQ(SetFPos(ref, fsFromStart, 25), eofErr);
  int32_t pos = 0;
  EXPECT_EQ(GetFPos(ref, &pos), noErr);
  EXPECT_EQ(pos, 10);
  EXPECT_EQ(SetFPos(ref, fsFromLEOF, -3), noErr);
  EXPECT_EQ(GetFPos(ref, &pos), noErr);
  EXPECT_EQ(pos, 7);
  // Read-only forks refuse writes.
  n = 1;
  EXPECT_EQ(FSWrite(ref, &n, "x"), wrPermErr);
  EXPECT_EQ(FSClose(ref), noErr);
  EXPECT_EQ(FSClose(ref), rfNumErr);
}

TEST_F(FilesTest, SetEOFTruncatesAndExtends) {
  WriteFile("data", "abcdef");
  int16_t ref = Open("data", fsRdWrPerm);
  EXPECT_EQ(SetEOF(ref, 3), noErr);
  int32_t eof = 0;
  EXPECT_EQ(GetEOF(ref, &eof), noErr);
  EXPECT_EQ(eof, 3);
  EXPECT_EQ(SetEOF(ref, 5), noErr);
  EXPECT_EQ(FSClose(ref), noErr);
  EXPECT_EQ(HostRead(root_ + "/data"), std::string("abc\0\0", 5));
}

TEST_F(FilesTest, OneWriterPerForkAndOpenFilesCannotBeDeleted) {
  WriteFile("data", "x");
  int16_t w = Open("data", fsRdWrPerm);
  int16_t second = 0;
  EXPECT_EQ(HOpen(vol_, dir_, PName("data"), fsWrPerm, &second), opWrErr);
  int16_t reader = Open("data", fsRdPerm);
  EXPECT_EQ(HDelete(vol_, dir_, PName("data")), fBsyErr);
  EXPECT_EQ(FSClose(reader), noErr);
  EXPECT_EQ(FSClose(w), noErr);
  EXPECT_EQ(HDelete(vol_, dir_, PName("data")), noErr);
  EXPECT_FALSE(HostExists(root_ + "/data"));
  EXPECT_EQ(HDelete(vol_, dir_, PName("data")), fnfErr);
}

// Only plain files open: a pipe (which would wait for a writer), a device or a folder is refused at
// once, a link to a plain file opens its target.
TEST_F(FilesTest, OnlyPlainFilesOpen) {
  ASSERT_EQ(mkfifo((root_ + "/pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/null", (root_ + "/device").c_str()), 0);
  ASSERT_EQ(mkdir((root_ + "/folder").c_str(), 0700), 0);
  WriteFile("data", "abc");
  ASSERT_EQ(symlink((root_ + "/data").c_str(), (root_ + "/alias").c_str()), 0);
  for (const char* name : {"pipe", "device", "folder"}) {
    for (int8_t perm : {fsRdPerm, fsRdWrPerm}) {
      int16_t ref = 0;
      EXPECT_EQ(HOpenDF(vol_, dir_, PName(name), perm, &ref), notAFileErr) << name;
      EXPECT_EQ(ref, 0) << name;
    }
  }
  int16_t ref = Open("alias", fsRdPerm);
  char buf[4] = {};
  int32_t n = 3;
  EXPECT_EQ(FSRead(ref, &n, buf), noErr);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(FSClose(ref), noErr);
}

TEST_F(FilesTest, NamesAreFoundWithTheWindows1252CaseFold) {
  // "Ärger.txt" in Windows-1252 is stored on disk in UTF-8.
  ASSERT_EQ(Create("\xC4rger.txt"), noErr);
  EXPECT_TRUE(HostExists(root_ + "/\xC3\x84rger.txt"));
  int16_t ref = 0;
  EXPECT_EQ(HOpen(vol_, dir_, PName("\xE4RGER.TXT"), fsRdPerm, &ref), noErr);
  EXPECT_EQ(FSClose(ref), noErr);
  // The spec keeps the name as it is on disk.
  FSSpec spec{};
  EXPECT_EQ(FSMakeFSSpec(vol_, dir_, PName("\xE4rger.TXT"), &spec), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "\xC4rger.txt");
  // A second item differing only in case is refused.
  EXPECT_EQ(Create("\xE4RGER.txt"), dupFNErr);
  // A file whose disk name has no Windows-1252 form is still reachable under its shown name.
  HostWrite(root_ + "/\xE2\x82\xAC-\xE4\xB8\xAD.txt", "x");  // "€-中.txt"
  EXPECT_EQ(HOpen(vol_, dir_, PName("\x80-_.TXT"), fsRdPerm, &ref), noErr);
  EXPECT_EQ(FSClose(ref), noErr);
}

// Making file after file in a folder reads the folder's items once, not once per file: the kept
// listing takes every file made; names made meanwhile in letter cases of their own are still found by
// the case fold, and a change by another call (a delete) lets the folder be read again.
TEST_F(FilesTest, FilesMadeOneAfterAnotherReadTheFolderOnce) {
  for (int i = 0; i < 20; ++i) WriteFile(("old" + std::to_string(i)).c_str(), "x");
  ASSERT_EQ(HDelete(vol_, dir_, PName("old0")), noErr);  // the folder changed: its listing is old
  const int32_t before = CountFolderListings();
  for (int i = 0; i < 200; ++i) ASSERT_EQ(Create(("New" + std::to_string(i)).c_str()), noErr) << i;
  EXPECT_EQ(CountFolderListings() - before, 1);
  for (int i : {0, 57, 199}) {
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpec(vol_, dir_, PName(("NEW" + std::to_string(i)).c_str()), &spec), noErr) << i;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "New" + std::to_string(i));
  }
  EXPECT_EQ(Create("new5"), dupFNErr) << "a name differing only in case is taken";
  ASSERT_EQ(HDelete(vol_, dir_, PName("New5")), noErr);
  EXPECT_EQ(Create("new5"), noErr);
  EXPECT_EQ(CountFolderListings() - before, 2);
  FSSpec spec{};
  EXPECT_EQ(FSMakeFSSpec(vol_, dir_, PName("NEW5"), &spec), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "new5");
}

TEST_F(FilesTest, NamesNeverLeaveTheirFolder) {
  // "box" is the folder the names are given to; "victim" and "outdir" lie beside it.
  int32_t box = 0;
  ASSERT_EQ(DirCreate(vol_, dir_, PName("box"), &box), noErr);
  ASSERT_EQ(DirCreate(vol_, box, PName("a"), nullptr), noErr);
  HostWrite(root_ + "/victim", "precious");
  ASSERT_EQ(mkdir((root_ + "/outdir").c_str(), 0755), 0);
  HostWrite(root_ + "/box/own", "own");
  std::string win = root_;
  for (char& c : win) c = c == '/' ? '\\' : c;
  auto hostile = [&](const std::string& leaf) {
    return std::vector<std::string>{root_ + "/" + leaf, win + "\\" + leaf, "C:" + win + "\\" + leaf,
                                    "C:" + root_ + "/" + leaf, "../" + leaf, "a/../../" + leaf,
                                    "a\\..\\..\\" + leaf, "..", ".", "a/./../../" + leaf, "/", "\\",
                                    "C:x", "._own", "a//b"};
  };
  for (const std::string& n : hostile("victim")) {
    SCOPED_TRACE("name \"" + n + "\"");
    PName name(n.c_str());
    int16_t ref = 0;
    EXPECT_NE(HOpen(vol_, box, name, fsRdWrPerm, &ref), noErr);
    EXPECT_NE(HOpenRF(vol_, box, name, fsRdWrPerm, &ref), noErr);
    EXPECT_NE(HDelete(vol_, box, name), noErr);
    EXPECT_NE(HRename(vol_, box, name, PName("stolen")), noErr);
    EXPECT_NE(HRename(vol_, box, PName("own"), name), noErr);
    FInfo fi{};
    fi.fdType = FourCC("XXXX");
    EXPECT_NE(HGetFInfo(vol_, box, name, &fi), noErr);
    EXPECT_NE(HSetFInfo(vol_, box, name, &fi), noErr);
    FSSpec spec{};
    EXPECT_NE(FSMakeFSSpec(vol_, box, name, &spec), noErr);
    CInfoPBRec pb{};
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = vol_;
    pb.hFileInfo.ioDirID = box;
    EXPECT_NE(PBGetCatInfoSync(&pb), noErr);
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioDirID = box;
    pb.hFileInfo.ioFlMdDat = 1;
    EXPECT_NE(PBSetCatInfoSync(&pb), noErr);
    CMovePBRec mv{};
    mv.ioVRefNum = vol_;
    mv.ioDirID = box;
    mv.ioNamePtr = name;
    mv.ioNewDirID = box;
    EXPECT_NE(PBCatMoveSync(&mv), noErr);
    std::string host;
    EXPECT_NE(DirIDToHostPath(vol_, box, name, &host), noErr);
    EXPECT_EQ(CloseOpenForks(vol_, box, name), 0);
  }
  for (const std::string& n : hostile("made")) {
    SCOPED_TRACE("name \"" + n + "\"");
    EXPECT_NE(HCreate(vol_, box, PName(n.c_str()), 0, 0), noErr);
    EXPECT_NE(DirCreate(vol_, box, PName(n.c_str()), nullptr), noErr);
  }
  // Moving the box's own file into a folder named by a path outside is refused too.
  CMovePBRec mv{};
  PName own("own");
  std::string outside = root_ + "/outdir";
  PName outName(outside.c_str());
  mv.ioVRefNum = vol_;
  mv.ioDirID = box;
  mv.ioNamePtr = own;
  mv.ioNewDirID = box;
  mv.ioNewName = outName;
  EXPECT_NE(PBCatMoveSync(&mv), noErr);
  EXPECT_EQ(HostRead(root_ + "/victim"), "precious");
  EXPECT_FALSE(HostExists(root_ + "/._victim"));
  EXPECT_FALSE(HostExists(root_ + "/made"));
  EXPECT_FALSE(HostExists(root_ + "/stolen"));
  EXPECT_FALSE(HostExists(root_ + "/outdir/own"));
  EXPECT_EQ(HostRead(root_ + "/box/own"), "own");

  // Partial paths below the folder work with either separator.
  int32_t sub = 0;
  ASSERT_EQ(DirCreate(vol_, dir_, PName("sub"), &sub), noErr);
  ASSERT_EQ(HCreate(vol_, sub, PName("f"), 0, 0), noErr);
  FSSpec spec{};
  EXPECT_EQ(FSMakeFSSpec(vol_, dir_, PName("SUB\\F"), &spec), noErr);
  EXPECT_EQ(spec.parID, sub);
  EXPECT_EQ(FSMakeFSSpec(vol_, dir_, PName("sub/F"), &spec), noErr);
  EXPECT_EQ(spec.parID, sub);
  // A full path becomes an FSSpec only through the explicit call, with the case fold on the way.
  EXPECT_EQ(HostPathToFSSpec(root_ + "/SUB/F", &spec), noErr);
  EXPECT_EQ(spec.parID, sub);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "f");
  EXPECT_EQ(HostPathToFSSpec(root_ + "/sub/new", &spec), fnfErr);
  EXPECT_EQ(spec.parID, sub);
  EXPECT_EQ(HostPathToFSSpec(root_ + "/sub/../victim", &spec), bdNamErr);
  EXPECT_EQ(HostPathToFSSpec("sub/f", &spec), bdNamErr);
}

TEST_F(FilesTest, FinderInfoLivesInASideFileOnlyWhenNeeded) {
  ASSERT_EQ(Create("plain"), noErr);
  EXPECT_FALSE(HostExists(root_ + "/._plain"));
  ASSERT_EQ(Create("typed", FourCC("TEXT"), FourCC("MVDX")), noErr);
  EXPECT_TRUE(HostExists(root_ + "/._typed"));
  FInfo fi{};
  ASSERT_EQ(HGetFInfo(vol_, dir_, PName("typed"), &fi), noErr);
  EXPECT_EQ(fi.fdType, FourCC("TEXT"));
  EXPECT_EQ(fi.fdCreator, FourCC("MVDX"));
  // A derived kind needs no side file; a different one does.
  // The procedure gets the file's full path in the system's form.
  static std::string seen;
  SetFileTypeDeriveProc([](const char* fullPath, OSType* type, OSType* creator) {
    seen = fullPath;
    *type = FourCC("PLAN");
    *creator = FourCC("MVDX");
  });
  ASSERT_EQ(HGetFInfo(vol_, dir_, PName("plain"), &fi), noErr);
  EXPECT_EQ(fi.fdType, FourCC("PLAN"));
  std::string expected = root_ + "/plain";
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(seen, expected);
  ASSERT_EQ(HSetFInfo(vol_, dir_, PName("plain"), &fi), noErr);
  EXPECT_FALSE(HostExists(root_ + "/._plain"));
  // A side file made for the creation date alone keeps the derived kind.
  ASSERT_EQ(Create("dated"), noErr);
  HParamBlockRec hp{};
  PName dated("dated");
  hp.fileParam.ioNamePtr = dated;
  hp.fileParam.ioVRefNum = vol_;
  hp.fileParam.ioDirID = dir_;
  ASSERT_EQ(PBHGetFInfoSync(&hp), noErr);
  hp.fileParam.ioDirID = dir_;
  hp.fileParam.ioFlCrDat = 1000000000;
  ASSERT_EQ(PBHSetFInfoSync(&hp), noErr);
  EXPECT_TRUE(HostExists(root_ + "/._dated"));
  ASSERT_EQ(HGetFInfo(vol_, dir_, PName("dated"), &fi), noErr);
  EXPECT_EQ(fi.fdType, FourCC("PLAN"));
  fi.fdType = FourCC("TEXT");
  ASSERT_EQ(HSetFInfo(vol_, dir_, PName("plain"), &fi), noErr);
  EXPECT_TRUE(HostExists(root_ + "/._plain"));
  // Side files are never items of the folder.
  CInfoPBRec pb{};
  Str255 name;
  std::vector<std::string> names;
  for (int16_t i = 1;; ++i) {
    pb = CInfoPBRec{};
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = vol_;
    pb.hFileInfo.ioDirID = dir_;
    pb.hFileInfo.ioFDirIndex = i;
    if (PBGetCatInfoSync(&pb) != noErr) break;
    names.emplace_back(reinterpret_cast<char*>(name + 1), name[0]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"dated", "plain", "typed"}));
}

TEST_F(FilesTest, ResourceForkFollowsItsFile) {
  WriteFile("doc", "data fork");
  int16_t rf = 0;
  // Opening the missing fork for reading makes nothing.
  ASSERT_EQ(HOpenRF(vol_, dir_, PName("doc"), fsRdPerm, &rf), noErr);
  int32_t eof = -1;
  EXPECT_EQ(GetEOF(rf, &eof), noErr);
  EXPECT_EQ(eof, 0);
  EXPECT_EQ(FSClose(rf), noErr);
  EXPECT_FALSE(HostExists(root_ + "/._doc"));
  ASSERT_EQ(HOpenRF(vol_, dir_, PName("doc"), fsRdWrPerm, &rf), noErr);
  int32_t n = 5;
  ASSERT_EQ(FSWrite(rf, &n, "rsrc!"), noErr);
  ASSERT_EQ(FSClose(rf), noErr);
  EXPECT_EQ(HostRead(root_ + "/doc"), "data fork");
  ASSERT_EQ(HRename(vol_, dir_, PName("doc"), PName("renamed")), noErr);
  EXPECT_FALSE(HostExists(root_ + "/._doc"));
  ASSERT_EQ(HOpenRF(vol_, dir_, PName("renamed"), fsRdPerm, &rf), noErr);
  char buf[8] = {};
  n = 8;
  EXPECT_EQ(FSRead(rf, &n, buf), eofErr);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "rsrc!");
  EXPECT_EQ(FSClose(rf), noErr);
  ASSERT_EQ(HDelete(vol_, dir_, PName("renamed")), noErr);
  EXPECT_FALSE(HostExists(root_ + "/._renamed"));
}

// A file saved under a temporary name keeps its type in a side file; renamed to a name whose kind
// says the same, the side file goes. One that holds more (another type, a creation date, a resource
// fork) follows the file.
TEST_F(FilesTest, ARenameDropsASideFileTheNewNameMakesNeedless) {
  SetFileTypeDeriveProc([](const char* fullPath, OSType* type, OSType* creator) {
    const std::string path = fullPath;
    const bool plan = path.size() > 4 && path.compare(path.size() - 4, 4, ".mvp") == 0;
    *type = plan ? FourCC("PLAN") : FourCC("TEXT");
    *creator = FourCC("MVDX");
  });
  struct Case {
    const char* name;
    OSType type;      // the type set under the temporary name
    bool dated;       // a creation date of its own
    bool sideAfter;   // a side file beside the renamed file
  };
  const Case cases[] = {
      {"plan", FourCC("PLAN"), false, false},
      {"other", FourCC("PICT"), false, true},
      {"dated", FourCC("PLAN"), true, true},
  };
  for (const Case& c : cases) {
    const std::string temp = std::string(c.name) + ".tmp", final = std::string(c.name) + ".mvp";
    WriteFile(temp.c_str(), "plan bytes");
    FInfo fi{};
    ASSERT_EQ(HGetFInfo(vol_, dir_, PName(temp.c_str()), &fi), noErr) << c.name;
    fi.fdType = c.type;
    ASSERT_EQ(HSetFInfo(vol_, dir_, PName(temp.c_str()), &fi), noErr) << c.name;
    if (c.dated) {
      HParamBlockRec hp{};
      PName n(temp.c_str());
      hp.fileParam.ioNamePtr = n;
      hp.fileParam.ioVRefNum = vol_;
      hp.fileParam.ioDirID = dir_;
      ASSERT_EQ(PBHGetFInfoSync(&hp), noErr) << c.name;
      hp.fileParam.ioDirID = dir_;
      hp.fileParam.ioFlCrDat = 1000000000;
      ASSERT_EQ(PBHSetFInfoSync(&hp), noErr) << c.name;
    }
    EXPECT_TRUE(HostExists(root_ + "/._" + temp)) << c.name << ": the temporary name needs the side file";
    ASSERT_EQ(HRenameReplacing(vol_, dir_, PName(temp.c_str()), PName(final.c_str())), noErr) << c.name;
    EXPECT_EQ(HostExists(root_ + "/._" + final), c.sideAfter) << c.name;
    EXPECT_FALSE(HostExists(root_ + "/._" + temp)) << c.name;
    ASSERT_EQ(HGetFInfo(vol_, dir_, PName(final.c_str()), &fi), noErr) << c.name;
    EXPECT_EQ(fi.fdType, c.type) << c.name << ": the renamed file keeps its type";
  }
}

TEST_F(FilesTest, RenameAndMoveRefuseToReplace) {
  WriteFile("a", "A");
  WriteFile("b", "B");
  EXPECT_EQ(HRename(vol_, dir_, PName("a"), PName("B")), dupFNErr);
  EXPECT_EQ(HostRead(root_ + "/b"), "B");
  EXPECT_EQ(HRename(vol_, dir_, PName("a"), PName("A")), noErr);  // a change of case only
  EXPECT_EQ(HostRead(root_ + "/A"), "A");
  int32_t sub = 0;
  ASSERT_EQ(DirCreate(vol_, dir_, PName("sub"), &sub), noErr);
  int32_t inner = 0;
  ASSERT_EQ(DirCreate(vol_, sub, PName("inner"), &inner), noErr);
  CMovePBRec mv{};
  mv.ioVRefNum = vol_;
  mv.ioDirID = dir_;
  PName subName("sub");
  mv.ioNamePtr = subName;
  mv.ioNewDirID = inner;
  EXPECT_EQ(PBCatMoveSync(&mv), badMovErr);
  // Moving a folder keeps the ids of the folders inside it.
  int32_t other = 0;
  ASSERT_EQ(DirCreate(vol_, dir_, PName("other"), &other), noErr);
  mv.ioNewDirID = other;
  EXPECT_EQ(PBCatMoveSync(&mv), noErr);
  ASSERT_EQ(HCreate(vol_, inner, PName("deep"), 0, 0), noErr);
  EXPECT_TRUE(HostExists(root_ + "/other/sub/inner/deep"));
}

TEST_F(FilesTest, CatalogueShowsLinksAsAliasFilesAndResolvesThem) {
  ASSERT_EQ(mkdir((root_ + "/target").c_str(), 0755), 0);
  HostWrite(root_ + "/target/inside", "x");
  ASSERT_EQ(symlink((root_ + "/target").c_str(), (root_ + "/link").c_str()), 0);
  ASSERT_EQ(symlink("link", (root_ + "/link2").c_str()), 0);
  ASSERT_EQ(symlink("loopB", (root_ + "/loopA").c_str()), 0);
  ASSERT_EQ(symlink("loopA", (root_ + "/loopB").c_str()), 0);
  CInfoPBRec pb{};
  pb.hFileInfo.ioVRefNum = vol_;
  pb.hFileInfo.ioDirID = dir_;
  PName link2("link2");
  pb.hFileInfo.ioNamePtr = link2;
  ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
  EXPECT_EQ(pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask, 0);
  EXPECT_NE(pb.hFileInfo.ioFlFndrInfo.fdFlags & kIsAlias, 0);

  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpec(vol_, dir_, PName("link2"), &spec), noErr);
  Boolean isFolder = 0;
  Boolean aliased = 0;
  ASSERT_EQ(ResolveAliasFile(&spec, 1, &isFolder, &aliased), noErr);
  EXPECT_TRUE(isFolder);
  EXPECT_TRUE(aliased);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "target");
  EXPECT_EQ(spec.parID, dir_);

  ASSERT_EQ(FSMakeFSSpec(vol_, dir_, PName("loopA"), &spec), noErr);
  EXPECT_EQ(ResolveAliasFile(&spec, 1, &isFolder, &aliased), fnfErr);

  // A plain file is left as it is.
  ASSERT_EQ(FSMakeFSSpec(vol_, dir_, PName("target\\inside"), &spec), noErr);
  FSSpec before = spec;
  ASSERT_EQ(ResolveAliasFile(&spec, 1, &isFolder, &aliased), noErr);
  EXPECT_FALSE(aliased);
  EXPECT_EQ(std::memcmp(&before, &spec, sizeof spec), 0);
}

TEST_F(FilesTest, ExchangeSwapsContentsButNotNames) {
  WriteFile("old", "old contents");
  WriteFile("new", "new contents");
  int16_t reader = Open("old", fsRdPerm);
  FSSpec a{};
  FSSpec b{};
  ASSERT_EQ(FSMakeFSSpec(vol_, dir_, PName("old"), &a), noErr);
  ASSERT_EQ(FSMakeFSSpec(vol_, dir_, PName("new"), &b), noErr);
  ASSERT_EQ(FSpExchangeFiles(&a, &b), noErr);
  EXPECT_EQ(HostRead(root_ + "/old"), "new contents");
  EXPECT_EQ(HostRead(root_ + "/new"), "old contents");
  // A fork open before the exchange goes on reading its contents, now under the other name.
  char buf[3] = {};
  int32_t n = 3;
  EXPECT_EQ(FSRead(reader, &n, buf), noErr);
  EXPECT_EQ(std::string(buf, 3), "old");
  std::string path;
  EXPECT_EQ(RefNumToHostPath(reader, &path), noErr);
  EXPECT_EQ(path, root_ + "/new");
  EXPECT_EQ(FSClose(reader), noErr);
}

TEST_F(FilesTest, FolderIdsAndParentsWalkToTheRoot) {
  int32_t sub = 0;
  ASSERT_EQ(DirCreate(vol_, dir_, PName("sub"), &sub), noErr);
  EXPECT_EQ(DirCreate(vol_, dir_, PName("SUB"), &sub), dupFNErr);
  std::string walked;
  int32_t id = sub;
  for (int guard = 0; guard < 64 && id != fsRtParID; ++guard) {
    CInfoPBRec pb{};
    Str255 name;
    pb.dirInfo.ioNamePtr = name;
    pb.dirInfo.ioVRefNum = vol_;
    pb.dirInfo.ioDrDirID = id;
    pb.dirInfo.ioFDirIndex = -1;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    walked.insert(0, reinterpret_cast<char*>(name + 1), name[0]);
    walked.insert(walked.begin(), '/');
    id = pb.dirInfo.ioDrParID;
  }
  EXPECT_EQ(walked, "/" + root_ + "/sub");  // the root's own name is empty
}

TEST_F(FilesTest, VolumeInfoAndFreeSpace) {
  HParamBlockRec pb{};
  Str255 name;
  pb.volumeParam.ioNamePtr = name;
  pb.volumeParam.ioVRefNum = vol_;
  ASSERT_EQ(PBHGetVInfoSync(&pb), noErr);
  EXPECT_EQ(pb.volumeParam.ioVRefNum, vol_);
  EXPECT_GT(pb.volumeParam.ioVNmAlBlks, 0);
  int32_t freeBytes = -1;
  int16_t v = 0;
  ASSERT_EQ(GetVInfo(vol_, nullptr, &v, &freeBytes), noErr);
  EXPECT_GE(freeBytes, 0);
  pb.volumeParam.ioVRefNum = -99;
  EXPECT_EQ(PBHGetVInfoSync(&pb), nsvErr);
}

class RunFolderTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    const char* old = std::getenv("XDG_CACHE_HOME");
    hadCache_ = old != nullptr;
    if (old) oldCache_ = old;
    emu::DisposeRunTempFolder();
    setenv("XDG_CACHE_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    emu::DisposeRunTempFolder();
    if (hadCache_) setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    FilesTest::TearDown();
  }
  bool hadCache_ = false;
  std::string oldCache_;
};

TEST_F(RunFolderTest, TemporaryFolderIsPrivateLockedAndTellsCrashedRuns) {
  int16_t v = 0;
  int32_t tempDir = 0;
  ASSERT_EQ(FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &v, &tempDir), noErr);
  std::string run = emu::GetRunTempFolderPath();
  ASSERT_EQ(run.compare(0, root_.size() + 10, root_ + "/murvidax/"), 0) << run;
  struct stat st {};
  ASSERT_EQ(stat((root_ + "/murvidax").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The run's lock is held: another opener cannot take it.
  int fd = open((run + "/lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  // A folder left by a crashed run (lock free) is found; the live run's is not.
  std::string crashed = root_ + "/murvidax/" + emu::GetRunFolderBaseName() + "-7";
  ASSERT_EQ(mkdir(crashed.c_str(), 0700), 0);
  HostWrite(crashed + "/lock", "");
  HostWrite(crashed + "/@Global.T", "left over");
  auto orphans = emu::FindOrphanedRunFolders();
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0], crashed);
  // Fixed names go into the run's folder.
  ASSERT_EQ(HCreate(v, tempDir, PName("@Global.T"), 0, 0), noErr);
  EXPECT_TRUE(HostExists(run + "/@Global.T"));
  emu::DisposeRunTempFolder();
  EXPECT_FALSE(HostExists(run));
}

// What the orphan scan reported while the run's folder was being made.
std::vector<std::string> gSeenWhileMaking;
std::vector<std::string> gMakingPaths;

TEST_F(RunFolderTest, StartingRunsNeverTakeAFolderBeingMadeForACrashedOne) {
  gSeenWhileMaking.clear();
  gMakingPaths.clear();
  emu::SetRunFolderProbe([](const std::string& path) {
    gMakingPaths.push_back(path);
    for (const std::string& o : emu::FindOrphanedRunFolders()) gSeenWhileMaking.push_back(o);
  });
  std::string run = emu::GetRunTempFolderPath();
  emu::SetRunFolderProbe(nullptr);
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(gMakingPaths.size(), 2u);  // before and after the lock is taken
  EXPECT_TRUE(gSeenWhileMaking.empty()) << gSeenWhileMaking[0];
  // Made, it has its run name, its lock is held, and nothing is left under the name it was made as.
  std::string parent = root_ + "/murvidax";
  EXPECT_EQ(run, parent + "/" + emu::GetRunFolderBaseName());
  for (const std::string& p : gMakingPaths) EXPECT_FALSE(HostExists(p)) << p;
  int fd = open((run + "/lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  EXPECT_TRUE(emu::FindOrphanedRunFolders().empty());

  // Folders left half made: a fresh one may belong to a run starting now and is left alone; an old
  // one whose lock is free or missing is the remains of a run, one whose lock is held is not.
  auto makeFolder = [&](const std::string& name, bool withLock, bool old) {
    std::string path = parent + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
    if (withLock) HostWrite(path + "/lock", "");
    if (old) {
      struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 2 * 3600, 0}};
      EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    return path;
  };
  makeFolder("making-1-fresh", false, false);
  makeFolder("making-2-freshlock", true, false);
  std::string oldFree = makeFolder("making-3-oldfree", true, true);
  std::string oldBare = makeFolder("making-4-oldbare", false, true);
  std::string oldHeld = makeFolder("making-5-oldheld", true, true);
  int held = open((oldHeld + "/lock").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  auto orphans = emu::FindOrphanedRunFolders();
  std::sort(orphans.begin(), orphans.end());
  EXPECT_EQ(orphans, (std::vector<std::string>{oldFree, oldBare}));
  close(held);
}

TEST_F(FilesTest, TreeRemovalNeverFollowsLinks) {
  std::string outside = root_ + "/outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  HostWrite(outside + "/keep", "precious");
  std::string tree = root_ + "/tree";
  ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((tree + "/sub").c_str(), 0755), 0);
  HostWrite(tree + "/sub/f", "x");
  ASSERT_EQ(symlink(outside.c_str(), (tree + "/sub/link").c_str()), 0);
  EXPECT_TRUE(emu::RemoveHostTree(tree));
  EXPECT_FALSE(HostExists(tree));
  EXPECT_EQ(HostRead(outside + "/keep"), "precious");
}

}  // namespace

}  // namespace files_test
