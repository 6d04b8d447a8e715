// The library copy: files copied into it and carried back to their library folders (or queued when
// the folder cannot be reached), the index of what was copied, the markers, the queue's records as
// read back from a file anyone may have changed, and the check of a library file changed since its
// copy.
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "base/core_hooks.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/lib_copy.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "library/lib_file_info.h"
#include "settings/lib_default_recs.h"
#include "support/alert_rig.h"
#include "support/other_order_part.h"
#include "support/test_library.h"
#include "windows/progress_win.h"

namespace lib_copy_test {

namespace {

std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
bool HostExists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}
void WriteHost(const std::string& path, const std::string& bytes, long modTime) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  utimbuf times{modTime, modTime};
  utime(path.c_str(), &times);
}
// Seconds from 1970 as the file layer gives them.
long ModTime(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

class LibCopyTest : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    copyDir_ = Folder("copy");
    SetLibCopyFolder(vol_, copyDir_);
    SetLibCopyInUse(true);
  }
  void TearDown() override {
    SetLibCopyInUse(false);
    SetLibCopyFolder(0, 0);
    DisposeFileRefs();
    StopAlertRig();
    LibFolderFixtureOn<>::TearDown();
  }
  // The library folder list: the folder L (below "shared"), named "L".
  void UseLibrary() {
    tb::Handle list = NewDirList();
    AddDirListItem(list, 0, Folder("shared/L"), vol_, "L");
    SetLibFolderList(&list);
  }
  tb::FSSpec Spec(const std::string& folder, const std::string& name) {
    tb::FSSpec spec{};
    const std::string pn = std::string(1, static_cast<char>(name.size())) + name;
    tb::FSMakeFSSpec(vol_, Folder(folder), reinterpret_cast<const unsigned char*>(pn.c_str()), &spec);
    return spec;
  }
  std::string Host(const std::string& rel) const { return root_ + "/" + rel; }
  int32_t copyDir_ = 0;
};

TEST_F(LibCopyTest, APartSavedIntoTheCopyIsCarriedBackToItsReachableLibraryFolder) {
  UseLibrary();
  Folder("copy/L/Doors");
  WriteHost(Host("copy/L/Doors/Oak.mpd"), "new door", 1700000000);
  CopyPathNames path;
  bool inside = false;
  ASSERT_TRUE(LibCopyPath(Spec("copy/L/Doors", "Oak.mpd"), &path, &inside));
  EXPECT_TRUE(inside);
  EXPECT_EQ(path, (CopyPathNames{"L", "Doors"}));
  ASSERT_EQ(CopyIntoLibCopy(Spec("copy/L/Doors", "Oak.mpd"), path, inside, true, false), 0);
  // L/Doors was made, the file is there with the copy's date, and both markers were made.
  EXPECT_EQ(ReadHost(Host("shared/L/Doors/Oak.mpd")), "new door");
  EXPECT_EQ(ModTime(Host("shared/L/Doors/Oak.mpd")), 1700000000);
  EXPECT_TRUE(HostExists(Host("shared/L/") + kLibMarkerName));
  EXPECT_TRUE(HostExists(Host("copy/") + kCopyMarkerName));
  EXPECT_GT(GetLibMarkerDate(vol_, Folder("shared/L"), false), 0u);
  // The index records the date it was copied at.
  std::string lib, copy = "Oak.mpd";
  uint32_t date = 0;
  ASSERT_EQ(LookupCopyIndex(true, &lib, &copy, &date, nullptr), 0);
  EXPECT_EQ(lib, "Oak.mpd");
  EXPECT_GT(date, 0u);
  EXPECT_EQ(CountQueuedCopies(), 0);
  // A library file's path: up to its library folder, whose name it begins with.
  ASSERT_TRUE(LibCopyPath(Spec("shared/L/Doors", "Oak.mpd"), &path, &inside));
  EXPECT_FALSE(inside);
  EXPECT_EQ(path, (CopyPathNames{"L", "Doors"}));
}

TEST_F(LibCopyTest, ASavedPartIsEnteredAndCarriedToTheOtherSideOnlyWhileTheCopyIsInUse) {
  UseLibrary();
  // A part saved into the copy: entered from there, and carried back to its library folder.
  PartFile("copy/L/Doors", "Oak.mpd", "DSYM", 1700000000);
  const int32_t oak = EnterAndCopyPart("Oak", Spec("copy/L/Doors", "Oak.mpd"), kLibKindDoor, 1700000000);
  EXPECT_GT(oak, 0);
  EXPECT_EQ(FindLibPartByName("Oak", kLibKindDoor, false), oak);
  EXPECT_EQ(ReadHost(Host("shared/L/Doors/Oak.mpd")), "part");
  // Another library file saved in a library folder goes into the copy.
  WriteHost(Host("shared/L/Sky.gif"), "picture", 1700000000);
  EXPECT_TRUE(RegisterAndCopyFile(Spec("shared/L", "Sky.gif"), 0));
  EXPECT_EQ(ReadHost(Host("copy/L/Sky.gif")), "picture");
  // With the copy off the file stays where it was saved.
  SetLibCopyInUse(false);
  PartFile("shared/L", "Pine.mpd", "DSYM", 1700000000);
  EXPECT_GT(EnterAndCopyPart("Pine", Spec("shared/L", "Pine.mpd"), kLibKindDoor, 1700000000), 0);
  EXPECT_FALSE(HostExists(Host("copy/L/Pine.mpd")));
  // Nothing entered (no title): nothing carried either.
  SetLibCopyInUse(true);
  PartFile("shared/L", "Nameless.mpd", "DSYM", 1700000000);
  EXPECT_EQ(EnterAndCopyPart("", Spec("shared/L", "Nameless.mpd"), kLibKindDoor, 1700000000), 0);
  EXPECT_FALSE(HostExists(Host("copy/L/Nameless.mpd")));
}

TEST_F(LibCopyTest, AnUnreachableLibraryFolderQueuesTheCarryBackForTheNextPass) {
  // The list names L, but its folder is gone.
  UseLibrary();
  emu::RemoveHostTree(Host("shared/L"));
  Folder("copy/L/Doors");
  WriteHost(Host("copy/L/Doors/Oak.mpd"), "queued door", 1700000000);
  ASSERT_EQ(CopyIntoLibCopy(Spec("copy/L/Doors", "Oak.mpd"), {"L", "Doors"}, true, true, false), 0);
  ASSERT_EQ(CountQueuedCopies(), 1);
  CopyPathNames path;
  std::string name;
  ASSERT_EQ(ReadQueuedCopy(0, &path, &name), 0);
  EXPECT_EQ(path, (CopyPathNames{"L", "Doors"}));
  EXPECT_EQ(name, "Oak.mpd");
  // Without queueing: -1, nothing queued.
  EXPECT_EQ(CopyIntoLibCopy(Spec("copy/L/Doors", "Oak.mpd"), {"L", "Doors"}, true, false, false), -1);
  EXPECT_EQ(CountQueuedCopies(), 1);
  // The folder is back (reachable again): the next pass copies the file and empties the queue.
  UseLibrary();
  ASSERT_EQ(ProcessCopyQueue(), 0);
  EXPECT_EQ(ReadHost(Host("shared/L/Doors/Oak.mpd")), "queued door");
  EXPECT_EQ(CountQueuedCopies(), 0);
  EXPECT_EQ(ReadHost(Host("copy/") + kCopyQueueName).size(), 8u);
}

TEST_F(LibCopyTest, AFilesTypeComesFromItsExtensionWhenAFileKindHasIt) {
  const struct {
    const char* name;
    tb::OSType type;  // 0 for none
  } cases[] = {
      {"Oak.mpd", tb::FourCC("DSYM")},      {"OAK.MPW", tb::FourCC("WSYM")},
      {"Table.mpo", tb::FourCC("GSYM")},    {"Lamp.mpl", tb::FourCC("LSYM")},
      {"Stamp.mpr", tb::FourCC("RSYM")},    {"Walls.wps", tb::FourCC(".WPS")},
      {"Addon.ESM", tb::FourCC("ESYM")},    {"noextension", 0},
      {"dot.", 0},                          {"strange.qqq", 0},
      {"two.dots.mpd", tb::FourCC("DSYM")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileTypeByExt(c.name), c.type) << c.name;
  }
}

TEST_F(LibCopyTest, AFilesInformationTellsTheByteOrderItsPartHeaderIsStoredIn) {
  const int32_t shared = Folder("shared/L");
  ASSERT_EQ(WriteTestLibrary(vol_, shared), 0);
  // The same door as the Macintosh writes it, under a name without an extension the program knows.
  const std::string own = ReadHost(Host("shared/L/Test Door.mpd"));
  const std::string mac = PartFileToOtherOrder(own, kLibMacOrder);
  ASSERT_FALSE(mac.empty());
  {
    const std::string pn = "\x07Mac.dor";
    ASSERT_EQ(tb::HCreate(vol_, shared, reinterpret_cast<const unsigned char*>(pn.c_str()), tb::FourCC("CVMX"),
                          tb::FourCC("DSYM")),
              tb::noErr);
    WriteHost(Host("shared/L/Mac.dor"), mac, 1700000000);
  }
  WriteHost(Host("shared/L/notes.bin"), "no part header here", 1700000000);
  const struct {
    const char* file;
    tb::OSType type;
    int16_t order;
    const char* name;
    int16_t kind;
  } cases[] = {
      {"Test Door.mpd", tb::FourCC("DSYM"), kLibOwnOrder, "Test Door", 1},
      {"Test Window.mpw", tb::FourCC("WSYM"), kLibOwnOrder, "Test Window", 2},
      {"Test Table.mpo", tb::FourCC("GSYM"), kLibOwnOrder, "Test Table", 3},
      {"Test Lamp.mpl", tb::FourCC("LSYM"), kLibOwnOrder, "Test Lamp", 4},
      // Its Finder type names a part; the header tells the order.
      {"Mac.dor", tb::FourCC("DSYM"), kLibMacOrder, "Test Door", 1},
  };
  for (const auto& c : cases) {
    tb::OSType type = 0, creator = 0;
    int16_t order = 0, id = -1, kind = -1;
    char name[32] = "unchanged";
    ASSERT_EQ(GetLibFileInfo(Spec("shared/L", c.file), &creator, &type, &order, name, &id, &kind), 0) << c.file;
    EXPECT_EQ(type, c.type) << c.file;
    EXPECT_EQ(order, c.order) << c.file;
    EXPECT_STREQ(name, c.name) << c.file;
    EXPECT_EQ(kind, c.kind) << c.file;
    EXPECT_EQ(id, c.kind) << c.file;
  }
  // A file of no known type is asked for a part header: without one its error comes back and no
  // output is touched.
  int16_t order = 7;
  char name[32] = "unchanged";
  EXPECT_NE(GetLibFileInfo(Spec("shared/L", "notes.bin"), nullptr, nullptr, &order, name, nullptr, nullptr), 0);
  EXPECT_EQ(order, 7);
  EXPECT_STREQ(name, "unchanged");
  // A file that is not there: the file system's error.
  EXPECT_EQ(GetLibFileInfo(Spec("shared/L", "gone.mpd"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            tb::fnfErr);
}

// A part of an add-on's kind: its header names the add-on as owner. Its kind and id come from the
// add-on's tool record, whether its Finder type says "ESYM" or nothing the program knows.
TEST_F(LibCopyTest, AnAddOnsPartIsKnownByTheToolRecordOfItsOwner) {
  constexpr int16_t kAddOnId = 40;
  InitLibDefaultRecs();
  ASSERT_TRUE(AddLibDefault(tb::FourCC("XTRA"), tb::FourCC("GSYM"), kAddOnId, 7, 90));
  const int32_t shared = Folder("shared/L");
  ASSERT_EQ(WriteTestLibrary(vol_, shared), 0);
  std::string bytes = ReadHost(Host("shared/L/Test Table.mpo"));
  ASSERT_GE(bytes.size(), sizeof(LibPartFileHeader));
  const uint32_t owner = tb::FourCC("XTRA");
  std::memcpy(&bytes[offsetof(LibPartFileHeader, ownerCreator)], &owner, 4);
  const struct {
    const char* file;
    tb::OSType finder;
  } cases[] = {
      {"Extra.esm", tb::FourCC("TEXT")}, {"Extra.xtr", tb::FourCC("ESYM")}, {"Extra.zzz", tb::FourCC("????")}};
  for (const auto& c : cases) {
    const std::string pn = std::string(1, static_cast<char>(std::strlen(c.file))) + c.file;
    ASSERT_EQ(tb::HCreate(vol_, shared, reinterpret_cast<const unsigned char*>(pn.c_str()), tb::FourCC("XTRA"), c.finder),
              tb::noErr);
    WriteHost(Host(std::string("shared/L/") + c.file), bytes, 1700000000);
    tb::OSType type = 0;
    int16_t order = 0, id = 0, kind = 0;
    ASSERT_EQ(GetLibFileInfo(Spec("shared/L", c.file), nullptr, &type, &order, nullptr, &id, &kind), 0) << c.file;
    EXPECT_EQ(type, tb::FourCC("ESYM")) << c.file;
    EXPECT_EQ(order, kLibOwnOrder) << c.file;
    EXPECT_EQ(kind, 3) << c.file;
    EXPECT_EQ(id, kAddOnId) << c.file;
  }
  DisposeLibDefaultRecs();
}

TEST_F(LibCopyTest, TheIndexRecordsEachCopiedFilesByteOrderAndIsFoundByEitherName) {
  UseLibrary();
  const int32_t shared = Folder("shared/L");
  ASSERT_EQ(WriteTestLibrary(vol_, shared), 0);
  const std::string mac = PartFileToOtherOrder(ReadHost(Host("shared/L/Test Table.mpo")), kLibMacOrder);
  ASSERT_FALSE(mac.empty());
  WriteHost(Host("shared/L/Test Table.mpo"), mac, 1700000000);
  for (const char* file : {"Test Door.mpd", "Test Table.mpo"}) {
    CopyPathNames path;
    bool inside = true;
    ASSERT_TRUE(LibCopyPath(Spec("shared/L", file), &path, &inside)) << file;
    ASSERT_FALSE(inside);
    ASSERT_EQ(CopyIntoLibCopy(Spec("shared/L", file), path, inside, false, false), 0) << file;
  }
  // The Macintosh part is copied as it is (its bytes unchanged) and known as such by the index.
  EXPECT_EQ(ReadHost(Host("copy/L/Test Table.mpo")), mac);
  int16_t ref = 0;
  const std::string pn = std::string(1, static_cast<char>(std::strlen(kCopyIndexName))) + kCopyIndexName;
  ASSERT_EQ(tb::HOpenDF(vol_, copyDir_, reinterpret_cast<const unsigned char*>(pn.c_str()), tb::fsRdPerm, &ref), 0);
  const struct {
    bool byCopyName;
    const char* key;
    int32_t offset;
    int16_t order;
  } cases[] = {
      {false, "Test Door.mpd", 8, kLibOwnOrder},
      {true, "test table.MPO", 8 + kCopyIndexRecSize, kLibMacOrder},
      {false, "Test Lamp.mpl", -1, 0},
  };
  for (const auto& c : cases) {
    std::string lib = c.key, copy = c.key;
    uint32_t date = 0;
    int16_t order = 0;
    EXPECT_EQ(FindCopyIndexRec(ref, c.byCopyName, &lib, &copy, &date, &order), c.offset) << c.key;
    if (c.offset < 0) continue;
    EXPECT_EQ(order, c.order) << c.key;
    EXPECT_GT(date, 0u) << c.key;
    EXPECT_TRUE(EqualStrNoCase(lib.c_str(), c.key)) << lib;
  }
  tb::FSClose(ref);
}

TEST_F(LibCopyTest, QueueRecordsAreReadOnlyWhenEveryNameStaysInsideTheCopy) {
  ASSERT_EQ(QueueCopyBack({"L", "Doors"}, "a.mpd"), 0);
  ASSERT_EQ(QueueCopyBack({"L"}, "b.mpd"), 0);
  ASSERT_EQ(QueueCopyBack({"L", "Windows"}, "c.mpw"), 0);
  // Names that would leave the folder, or that the record cannot hold, are refused when queued.
  EXPECT_EQ(QueueCopyBack({"..", "x"}, "d.mpd"), -1);
  EXPECT_EQ(QueueCopyBack({"L/M"}, "d.mpd"), -1);
  EXPECT_EQ(QueueCopyBack({"L"}, "../x"), -1);
  EXPECT_EQ(QueueCopyBack({std::string(32, 'n')}, "d.mpd"), -1);
  EXPECT_EQ(QueueCopyBack(CopyPathNames(9, std::string(30, 'f')), "d.mpd"), -1);
  ASSERT_EQ(CountQueuedCopies(), 3);
  // Removing the middle record moves the last one down.
  ASSERT_EQ(RemoveQueuedCopy(1), 0);
  ASSERT_EQ(CountQueuedCopies(), 2);
  CopyPathNames path;
  std::string name;
  ASSERT_EQ(ReadQueuedCopy(1, &path, &name), 0);
  EXPECT_EQ(name, "c.mpw");
  EXPECT_EQ(ReadQueuedCopy(2, &path, &name), -1);
  EXPECT_EQ(RemoveQueuedCopy(5), -1);

  // Records changed on disk: each is refused as a whole.
  const std::string file = Host("copy/") + kCopyQueueName;
  std::string good = ReadHost(file).substr(0, 8 + 320);
  auto record = [&](int32_t count, const std::string& names, const std::string& fileName) {
    std::string r(320, '\0');
    std::memcpy(&r[0], &count, 4);
    std::memcpy(&r[32], fileName.data(), std::min<size_t>(fileName.size(), 32));
    std::memcpy(&r[64], names.data(), std::min<size_t>(names.size(), 256));
    return r;
  };
  struct Case {
    const char* what;
    std::string rec;
  };
  const Case cases[] = {
      {"a parent folder", record(2, std::string("..\0x\0", 5), "a.mpd")},
      {"a dot", record(1, std::string(".\0", 2), "a.mpd")},
      {"a file name with a slash", record(1, std::string("L\0", 2), "../x")},
      {"a file name not terminated", record(1, std::string("L\0", 2), std::string(32, 'f'))},
      {"more names than are there", record(3, std::string("L\0M\0", 4), "a.mpd")},
      {"a count past what 256 bytes hold", record(200, std::string("L\0", 2), "a.mpd")},
      {"a negative count", record(-1, "", "a.mpd")},
      {"names running past the area", record(1, std::string(256, 'n'), "a.mpd")},
  };
  for (const Case& c : cases) {
    WriteHost(file, good + c.rec + std::string(100, 'x'), 1700000000);
    ASSERT_EQ(CountQueuedCopies(), 2) << "records are (length - 8) / 320";
    EXPECT_EQ(ReadQueuedCopy(0, &path, &name), 0) << c.what;
    EXPECT_EQ(ReadQueuedCopy(1, &path, &name), -1) << c.what;
    EXPECT_TRUE(path.empty()) << c.what;
  }
  // A file shorter than its header holds nothing.
  WriteHost(file, "WW", 1700000000);
  EXPECT_EQ(CountQueuedCopies(), 0);
  tb::FSSpec spec{};
  EXPECT_EQ(ResolveQueuedPath(&spec, {"..", "x"}, "a.mpd"), -1);
  EXPECT_EQ(ResolveQueuedPath(&spec, {"L"}, "../a"), -1);
}

TEST_F(LibCopyTest, ALibraryFileChangedSinceItsCopyIsKeptWhenTheUserSaysSo) {
  UseLibrary();
  WriteHost(Host("shared/L/Oak.mpd"), "library door", 1600000000);
  Folder("copy/L");
  ASSERT_EQ(CopyIntoLibCopy(Spec("shared/L", "Oak.mpd"), {"L"}, false, false, false), 0);
  EXPECT_EQ(ReadHost(Host("copy/L/Oak.mpd")), "library door");
  // Both change: the library file by someone else, the copy by the user.
  WriteHost(Host("shared/L/Oak.mpd"), "their door", 1650000000);
  WriteHost(Host("copy/L/Oak.mpd"), "my door", 1660000000);
  tb::AnswerModal(kCopyChangedAlert, {tb::ClickItem(1)});
  ClearShownAlerts();
  ASSERT_EQ(CopyIntoLibCopy(Spec("copy/L", "Oak.mpd"), {"L"}, true, false, false), 0);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, kCopyChangedAlert);
  EXPECT_EQ(ReadHost(Host("shared/L/Oak.mpd")), "their door");
  // Answer 2 carries the copy back over it.
  tb::AnswerModal(kCopyChangedAlert, {tb::ClickItem(2)});
  ASSERT_EQ(CopyIntoLibCopy(Spec("copy/L", "Oak.mpd"), {"L"}, true, false, false), 0);
  EXPECT_EQ(ReadHost(Host("shared/L/Oak.mpd")), "my door");
  EXPECT_EQ(ModTime(Host("shared/L/Oak.mpd")), 1660000000);
  // Carried back once, it is not carried back again.
  ClearShownAlerts();
  WriteHost(Host("shared/L/Oak.mpd"), "my door", 1660000000);
  ASSERT_EQ(CopyIntoLibCopy(Spec("copy/L", "Oak.mpd"), {"L"}, true, false, false), 0);
  EXPECT_TRUE(ShownAlerts().empty());
}

// File dates count whole seconds. A part saved in the same second as the last copy of its file (a
// quick edit right after the copy was made) still reaches the other side; the bulk update of the copy
// leaves such a file, as it leaves any copy as new as its file.
TEST_F(LibCopyTest, AFileSavedInTheSecondOfItsLastCopyStillReachesTheOtherSide) {
  struct Case {
    const char* what;
    const char* savedIn;  // the folder the user saved the part in
    const char* other;    // the folder it must reach
    const char* file;
  };
  const Case cases[] = {
      {"saved in the copy, carried back", "copy/L", "shared/L", "Oak.mpd"},
      {"saved in the library folder, carried into the copy", "shared/L", "copy/L", "Elm.mpd"},
  };
  constexpr long kSecond = 1600000000;
  UseLibrary();
  Folder("copy/L");
  for (const Case& c : cases) {
    WriteHost(Host(std::string("shared/L/") + c.file), "library door", kSecond);
    UpdateLibCopy();
    ASSERT_EQ(ReadHost(Host(std::string("copy/L/") + c.file)), "library door") << c.what;
    WriteHost(Host(std::string(c.savedIn) + "/" + c.file), "edited door", kSecond);
    // The bulk update does not take a file no newer than its copy.
    UpdateLibCopy();
    if (std::string(c.savedIn) == "shared/L") {
      EXPECT_EQ(ReadHost(Host(std::string("copy/L/") + c.file)), "library door") << c.what;
    }
    ClearShownAlerts();
    CarrySavedFile(Spec(c.savedIn, c.file));
    EXPECT_EQ(ReadHost(Host(std::string(c.other) + "/" + c.file)), "edited door") << c.what;
    EXPECT_TRUE(ShownAlerts().empty()) << c.what << ": nobody else changed the file";
    EXPECT_EQ(CountQueuedCopies(), 0) << c.what;
  }
}

TEST_F(LibCopyTest, UpdatingTheCopyCopiesOnlyFilesWhoseCopyIsOlder) {
  UseLibrary();
  Folder("shared/L/Sub");
  WriteHost(Host("shared/L/New.mpo"), "new", 1600000000);
  WriteHost(Host("shared/L/Sub/Changed.mpo"), "changed", 1650000000);
  WriteHost(Host("shared/L/Same.mpo"), "library", 1600000000);
  PartFile("shared/L", "Typed.mpo", "GSYM", 1600000000);
  Folder("copy/L/Sub");
  WriteHost(Host("copy/L/Sub/Changed.mpo"), "old copy", 1500000000);
  WriteHost(Host("copy/L/Same.mpo"), "my copy", 1600000000);
  UpdateLibCopy();
  EXPECT_EQ(ReadHost(Host("copy/L/New.mpo")), "new");
  EXPECT_EQ(ReadHost(Host("copy/L/Sub/Changed.mpo")), "changed");
  EXPECT_EQ(ReadHost(Host("copy/L/Same.mpo")), "my copy") << "a copy as new as its file is left";
  EXPECT_EQ(ModTime(Host("copy/L/New.mpo")), 1600000000);
  // The copy keeps the library file's type and creator, so that the scan knows it.
  tb::FInfo copied{};
  ASSERT_EQ(tb::HGetFInfo(vol_, Folder("copy/L"), reinterpret_cast<const unsigned char*>("\x09Typed.mpo"), &copied), tb::noErr);
  EXPECT_EQ(copied.fdType, tb::FourCC("GSYM"));
  EXPECT_EQ(copied.fdCreator, tb::FourCC("MVDX"));
  EXPECT_TRUE(HostExists(Host("copy/") + kCopyMarkerName));
  EXPECT_FALSE(HostExists(Host("copy/L/") + kLibMarkerName));
  // The copy is current: no question. A library folder changed later: alert 845, answer 2 leaves it.
  ClearShownAlerts();
  CheckLibCopyCurrent();
  EXPECT_TRUE(ShownAlerts().empty());
  utimbuf later{ModTime(Host("copy/") + kCopyMarkerName) + 100, ModTime(Host("copy/") + kCopyMarkerName) + 100};
  TouchLibMarker(vol_, Folder("shared/L"), false);
  utime((Host("shared/L/") + kLibMarkerName).c_str(), &later);
  tb::AnswerModal(kCopyOutdatedAlert, {tb::ClickItem(2)});
  CheckLibCopyCurrent();
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, kCopyOutdatedAlert);
}

TEST_F(LibCopyTest, WhileTheCopyIsInUseTheLibraryIsLoadedFromTheCopyAlone) {
  UseLibrary();
  PartFile("shared/L", "Chair.mpo", "GSYM", 1600000000);
  PartFile("copy/L", "Table.mpo", "GSYM", 1600000000);
  ScanLibraries(nullptr);
  EXPECT_GT(FindLibPartByName("Table", kLibKindObject, false), 0);
  EXPECT_EQ(FindLibPartByName("Chair", kLibKindObject, false), 0);
  // Off: the library folders again.
  SetLibCopyInUse(false);
  ScanLibraries(nullptr);
  EXPECT_GT(FindLibPartByName("Chair", kLibKindObject, false), 0);
  EXPECT_EQ(FindLibPartByName("Table", kLibKindObject, false), 0);
  // In use with no folder known: nothing is loaded rather than the library folders.
  SetLibCopyInUse(true);
  SetLibCopyFolder(0, 0);
  ScanLibraries(nullptr);
  EXPECT_EQ(FindLibPartByName("Chair", kLibKindObject, false), 0);
}

TEST_F(LibCopyTest, TheCopyMayNotBeALibraryFolderNorLieInsideOne) {
  UseLibrary();
  struct Case {
    const char* folder;
    bool allowed;
  };
  const Case cases[] = {{"shared/L", false}, {"shared/L/Sub/Deeper", false}, {"shared", true}, {"copy", true},
                        {"elsewhere/L", true}};
  for (const Case& c : cases) {
    ClearShownAlerts();
    EXPECT_EQ(CheckExtraFolder(vol_, Folder(c.folder), ActiveLibList(), true), c.allowed) << c.folder;
    // Refused with the note that says why.
    EXPECT_EQ(ShownAlerts().size(), c.allowed ? 0u : 1u) << c.folder;
  }
  ClearShownAlerts();
  EXPECT_FALSE(CheckExtraFolder(vol_, Folder("shared/L"), ActiveLibList(), false));
  EXPECT_TRUE(ShownAlerts().empty());
}

// The user stops the update after the second file: the two copied files are whole and in the index,
// the rest is not copied, the copy's marker is not made (the copy is not up to date) and the progress
// window is closed. The next update copies the rest.
int gBreakAfter = 0;
int gPolls = 0;
bool BreakAfterSomePolls() { return ++gPolls > gBreakAfter; }

TEST_F(LibCopyTest, AnUpdateStoppedByTheUserLeavesWholeFilesAndAnIndexThatAgrees) {
  UseLibrary();
  Folder("shared/L/Sub");
  WriteHost(Host("shared/L/A.mpo"), "a", 1600000000);
  WriteHost(Host("shared/L/B.mpo"), "b", 1600000000);
  WriteHost(Host("shared/L/Sub/C.mpo"), "c", 1600000000);
  WriteHost(Host("shared/L/Sub/D.mpo"), "d", 1600000000);
  const CoreHooks saved = GetCoreHooks();
  CoreHooks hooks = saved;
  hooks.pollUserBreak = BreakAfterSomePolls;
  gPolls = 0;
  gBreakAfter = 2;
  SetCoreHooks(hooks);
  const bool done = UpdateLibCopy();
  SetCoreHooks(saved);
  EXPECT_FALSE(done);
  EXPECT_FALSE(IsProgressRunning());
  // The walk lists a folder's files before its subfolders' (names in order).
  EXPECT_EQ(ReadHost(Host("copy/L/A.mpo")), "a");
  EXPECT_EQ(ReadHost(Host("copy/L/B.mpo")), "b");
  EXPECT_FALSE(HostExists(Host("copy/L/Sub/C.mpo")));
  EXPECT_FALSE(HostExists(Host("copy/L/Sub/D.mpo")));
  for (const char* name : {"A.mpo", "B.mpo"}) {
    std::string lib = name, copy;
    uint32_t date = 0;
    ASSERT_EQ(LookupCopyIndex(false, &lib, &copy, &date, nullptr), 0) << name;
    EXPECT_EQ(copy, name);
    EXPECT_GT(date, 0u);
  }
  std::string lib = "C.mpo", copy;
  EXPECT_EQ(LookupCopyIndex(false, &lib, &copy, nullptr, nullptr), -1);
  EXPECT_FALSE(HostExists(Host("copy/") + kCopyMarkerName)) << "a stopped copy is not up to date";
  // Not stopped: the rest is copied and the marker made.
  EXPECT_TRUE(UpdateLibCopy());
  EXPECT_EQ(ReadHost(Host("copy/L/Sub/C.mpo")), "c");
  EXPECT_EQ(ReadHost(Host("copy/L/Sub/D.mpo")), "d");
  EXPECT_TRUE(HostExists(Host("copy/") + kCopyMarkerName));
}

// The copy's switch and folder as the preferences keep them: written and read back; damaged records
// refused with the copy off; a folder that is gone or inside a library folder leaves the copy off.
TEST_F(LibCopyTest, TheCopysSwitchAndFolderComeBackFromThePreferencesAndDamageIsRefused) {
  UseLibrary();
  const std::string path = emu::HostPathToWin(Host("copy"));
  ASSERT_LT(path.size(), 255u);
  LibExtraFolder() = LibExtraFolderRec{};
  LibExtraFolder().use = true;
  LibExtraFolder().volume = vol_;
  LibExtraFolder().folderId = copyDir_;
  std::memcpy(LibExtraFolder().path, path.c_str(), path.size() + 1);
  uint8_t block[kLibCopyPrefsSize];
  PackLibCopyPrefs(block);
  LibExtraFolder() = LibExtraFolderRec{};
  ASSERT_TRUE(UnpackLibCopyPrefs(block, kLibCopyPrefsSize, ActiveLibList()));
  EXPECT_TRUE(LibCopyInUse());
  EXPECT_EQ(LibExtraFolder().folderId, copyDir_);
  EXPECT_EQ(LibExtraFolder().volume, vol_);
  EXPECT_STREQ(LibExtraFolder().path, path.c_str());

  struct Case {
    const char* what;
    int32_t size;
    int32_t at;   // a byte changed, -1 none
    uint8_t value;
    bool sound;   // the record is taken (its path kept)
  };
  const Case cases[] = {
      {"short", kLibCopyPrefsSize - 1, -1, 0, false},
      {"switch 2", kLibCopyPrefsSize, 0, 2, false},
      {"filler", kLibCopyPrefsSize, 2, 1, false},
      {"no zero", kLibCopyPrefsSize, -2, 'x', false},
  };
  for (const Case& c : cases) {
    uint8_t bad[kLibCopyPrefsSize + 1];
    std::memcpy(bad, block, kLibCopyPrefsSize);
    if (c.at >= 0) bad[c.at] = c.value;
    if (c.at == -2) std::memset(bad + 4, c.value, kLibCopyPrefsSize - 4);
    LibExtraFolder().use = true;
    EXPECT_EQ(UnpackLibCopyPrefs(bad, c.size, ActiveLibList()), c.sound) << c.what;
    EXPECT_FALSE(LibCopyInUse()) << c.what;
    EXPECT_EQ(LibExtraFolder().folderId, 0) << c.what;
    EXPECT_EQ(LibExtraFolder().path[0], '\0') << c.what;
  }
  // Sound records whose folder cannot serve: kept as a path, the copy off.
  for (const std::string& folder : {Host("gone"), Host("shared/L/Inside")}) {
    if (folder.find("Inside") != std::string::npos) Folder("shared/L/Inside");
    const std::string winPath = emu::HostPathToWin(folder);
    uint8_t other[kLibCopyPrefsSize] = {};
    other[0] = 1;
    std::memcpy(other + 4, winPath.c_str(), winPath.size() + 1);
    EXPECT_TRUE(UnpackLibCopyPrefs(other, kLibCopyPrefsSize, ActiveLibList())) << folder;
    EXPECT_FALSE(LibCopyInUse()) << folder;
    EXPECT_EQ(LibExtraFolder().folderId, 0) << folder;
    EXPECT_STREQ(LibExtraFolder().path, winPath.c_str()) << folder;
  }
  LibExtraFolder() = LibExtraFolderRec{};
}

}  // namespace

}  // namespace lib_copy_test
