// Folder lists: entry layout and order, lookups and comparisons, damaged lists, memory shortage, the
// library's list, and revalidation against real folders; the catalogue and volume queries.
#include "base/folder_lists.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fs_queries.h"
#include "base/glyph_outlines.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace folder_lists_test {

namespace {

namespace fs = std::filesystem;

// Walks the indexes until GetDirListItem returns false, so the result holds exactly the entries
// that can be read, in list order. Fields passed as nullptr are skipped.
std::vector<std::string> Names(tb::Handle list) {
  std::vector<std::string> out;
  char name[kDirListNameBytes];
  for (int32_t i = 0; GetDirListItem(list, i, nullptr, nullptr, nullptr, name, nullptr); ++i) out.push_back(name);
  return out;
}

// The raw size field of entry i.
int32_t RawSize(tb::Handle list, int32_t i) {
  // The list starts with a 4-byte count, so the first entry is at offset 4. Each entry begins with
  // its own size, which is the step to the next one. Nothing is checked against the handle's size,
  // so i must be an entry that exists.
  int32_t off = 4;
  int32_t size = 0;
  for (int32_t k = 0; k <= i; ++k) {
    std::memcpy(&size, *list + off, 4);
    if (k < i) off += size;
  }
  return size;
}

// Builds a Pascal string in buf: a length byte, then the characters, with no closing zero. buf
// needs strlen + 1 bytes, and a name may have at most 255 characters to fit the length byte. The
// result is buf itself, so it lasts only until buf is filled again.
tb::StringPtr P(const char* s, unsigned char* buf) {
  buf[0] = static_cast<unsigned char>(std::strlen(s));
  std::memcpy(buf + 1, s, buf[0]);
  return buf;
}

// Gives each test an empty list and clears what would outlive it: the library's folder list and
// the memory ceiling are shared by the whole process.
class FolderLists : public ::testing::Test {
 protected:
  void SetUp() override { list_ = NewDirList(); }
  void TearDown() override {
    KillHdl(&list_);
    DisposeLibFolderList();
    tb::SetMemoryCeiling(0);
  }
  tb::Handle list_ = nullptr;
};

// AddDirListItem returns the index where the entry landed. Gamma gets 0, alpha then takes 0 and
// pushes Gamma to 1, and Beta goes between them at 1. In plain byte order the capitals would come
// before alpha, so this order also shows that case is ignored.
TEST_F(FolderLists, EntriesKeepNameOrderAndTheirSizes) {
  EXPECT_EQ(CountDirList(list_), 0);
  EXPECT_EQ(GetHdlSize(list_), 4);
  EXPECT_EQ(AddDirListItem(list_, 0, 0, 0, "Gamma"), 0);
  EXPECT_EQ(AddDirListItem(list_, 0, 0, 0, "alpha"), 0);
  EXPECT_EQ(AddDirListItem(list_, 5, 0, 0, "Beta"), 1);
  EXPECT_EQ(AddDirListItem(list_, 0, 0, 0, "Zeta1234"), 3);
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"alpha", "Beta", "Gamma", "Zeta1234"}));
  EXPECT_EQ(RawSize(list_, 0), 88) << "5 characters";
  EXPECT_EQ(RawSize(list_, 3), 96) << "8 characters";
  // The count takes 4 bytes, three short names take 88 each and Zeta1234 takes 96: 364 bytes with
  // no gaps.
  EXPECT_EQ(GetHdlSize(list_), 4 + 88 * 3 + 96);

  // A name that differs only in case replaces the entry.
  EXPECT_EQ(AddDirListItem(list_, 7, 0, 0, "BETA"), 1);
  // The replacement takes over the new spelling and flags, while the index and the number of
  // entries stay the same.
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"alpha", "BETA", "Gamma", "Zeta1234"}));
  int16_t flags = 0;
  ASSERT_TRUE(GetDirListItem(list_, 1, &flags, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(flags, 7);

  EXPECT_EQ(DelDirListItem(list_, 0), 0);
  // Three entries are left after the first deletion, so index 3 is now one past the end.
  EXPECT_EQ(DelDirListItem(list_, 3), -1);
  EXPECT_EQ(DelDirListItem(list_, -1), -1);
  EXPECT_EQ(DelDirListItem(nullptr, 0), -1);
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"BETA", "Gamma", "Zeta1234"}));
  EXPECT_EQ(GetHdlSize(list_), 4 + 88 * 2 + 96);

  // With its closing zero this name needs one byte more than the name buffers of kDirListNameBytes
  // hold.
  const std::string longName(kDirListNameBytes, 'x');
  EXPECT_EQ(AddDirListItem(list_, 0, 0, 0, longName.c_str()), -1) << "too long a name is refused, never cut";
  EXPECT_EQ(CountDirList(list_), 3);
}

TEST_F(FolderLists, ItemOutsideTheListReadsEmpty) {
  AddDirListItem(list_, 1, 0, 0, "One");
  // The outputs start with values that differ from the expected empty ones, so a failed read that
  // left them untouched would show.
  int16_t flags = 9, vol = 9;
  int32_t id = 9;
  char name[kDirListNameBytes] = "junk";
  char volName[64] = "junk";
  // One index below the list, the first one past its single entry, and one far beyond.
  for (int32_t index : {-1, 1, 50}) {
    EXPECT_FALSE(GetDirListItem(list_, index, &flags, &id, &vol, name, volName));
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(vol, 0);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(volName, "");
  }
}

TEST_F(FolderLists, DamagedListsAreReadUpToTheirFirstBadEntry) {
  AddDirListItem(list_, 0, 0, 0, "aa");
  AddDirListItem(list_, 0, 0, 0, "bb");
  AddDirListItem(list_, 0, 0, 0, "cc");
  // The count claims more entries than the handle holds.
  const int32_t lie = 1000;
  // The count is the first field. The handle really holds 4 + 3 * 88 = 268 bytes, and reading must
  // stop there whatever the count says.
  std::memcpy(*list_, &lie, 4);
  EXPECT_EQ(CountDirList(list_), 3);
  // The second entry's size runs past the end.
  const int32_t huge = 1 << 20;
  // Offset 4 + 88 = 92 is the start of the second entry, where its size is stored.
  std::memcpy(*list_ + 4 + 88, &huge, 4);
  // Without a usable size the start of the third entry can't be found, so only "aa" is left.
  EXPECT_EQ(CountDirList(list_), 1);
  EXPECT_FALSE(IsInDirList(list_, 1, 1));
  // A name without its zero.
  const int32_t size = 88;
  // The proper size goes back first, so that the name is the only damage in the next check.
  std::memcpy(*list_ + 4 + 88, &size, 4);
  // The name starts 76 bytes into the entry. Filling the remaining 12 bytes leaves no zero before
  // the entry ends at 88.
  std::memset(*list_ + 4 + 88 + 76, 'x', 12);
  EXPECT_EQ(CountDirList(list_), 1);
  // A change writes back a sound list of the entries that were read.
  EXPECT_EQ(AddDirListItem(list_, 0, 0, 0, "dd"), 1);
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"aa", "dd"}));
  // "cc" is gone as well as the damaged entry, because it lay behind it. What remains is the count
  // and two entries, 180 bytes.
  EXPECT_EQ(GetHdlSize(list_), 4 + 2 * 88);
  // Too short to hold even the count.
  SetHdlSize(list_, 2);
  EXPECT_EQ(CountDirList(list_), 0);
  // Clearing also works on a handle too small to be a list, and brings it back to a bare count.
  ClearDirList(&list_);
  EXPECT_EQ(GetHdlSize(list_), 4);
}

TEST_F(FolderLists, FailedGrowthLeavesTheListAlone) {
  AddDirListItem(list_, 0, 0, 0, "keep");
  AddDirListItem(list_, 0, 0, 0, "same");
  // A copy of the raw bytes, so that the last check covers the count, sizes and fields as well as
  // the names.
  const std::vector<char> before(*list_, *list_ + GetHdlSize(list_));
  // Leaves 16 bytes to spare, far less than the 88 that even a short entry takes.
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 16);
  EXPECT_EQ(AddDirListItem(list_, 0, 0, 0, "a new and rather long folder name that needs room"), -1);
  EXPECT_EQ(AddDirListItem(list_, 0, 0, 0, "SAME but longer than before, so it must grow"), -1)
      << "the replaced entry is not lost";
  tb::SetMemoryCeiling(0);
  EXPECT_EQ(std::vector<char>(*list_, *list_ + GetHdlSize(list_)), before);
}

// DirListHasAll asks whether every entry of the second list is also in the first. The names must
// match without regard to case, and the folder ids must match too.
TEST_F(FolderLists, HasAllComparesInOrder) {
  tb::Handle other = NewDirList();
  EXPECT_TRUE(DirListHasAll(list_, other)) << "two empty lists";
  AddDirListItem(other, 0, 0, 0, "b");
  EXPECT_FALSE(DirListHasAll(list_, other)) << "an empty first list";
  for (const char* n : {"a", "b", "c"}) AddDirListItem(list_, 0, 0, 0, n);
  EXPECT_TRUE(DirListHasAll(list_, other));
  AddDirListItem(other, 0, 0, 0, "C");
  EXPECT_TRUE(DirListHasAll(list_, other)) << "names compare without case";
  AddDirListItem(other, 0, 0, 0, "d");
  EXPECT_FALSE(DirListHasAll(list_, other)) << "the first has fewer";
  // The order is b, C, d, so index 2 takes out d and leaves only entries that match.
  DelDirListItem(other, 2);
  AddDirListItem(other, 0, 3, 0, "a");
  EXPECT_FALSE(DirListHasAll(list_, other)) << "the folder id differs";
  KillHdl(&other);
}

// Unlike AddDirListItem, which replaces an entry of the same name, a merge keeps the one already
// in the target: "old" keeps its spelling although the source has "OLD".
TEST_F(FolderLists, MergeAddsOnlyNewNames) {
  tb::Handle source = NewDirList();
  AddDirListItem(source, 1, 0, 0, "New");
  AddDirListItem(source, 1, 0, 0, "OLD");
  AddDirListItem(list_, 0, 0, 0, "old");
  MergeDirLists(source, list_);
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"New", "old"}));
  KillHdl(&source);
}

TEST_F(FolderLists, LibraryListTakesACopy) {
  EXPECT_EQ(CopyLibFolderList(), nullptr);
  AddDirListItem(list_, 0, 0, 0, "Doors");
  // Kept only to compare handle values. The handle is disposed by the next call and must not be
  // read through afterwards.
  tb::Handle given = list_;
  SetLibFolderList(&list_);
  EXPECT_EQ(list_, nullptr) << "the given handle is disposed";
  ASSERT_NE(ActiveLibList(), nullptr);
  EXPECT_NE(ActiveLibList(), given);
  EXPECT_EQ(Names(ActiveLibList()), std::vector<std::string>{"Doors"});
  // Handing the library its own list must neither dispose it nor set the caller's handle to null,
  // as happened to list_ above.
  tb::Handle lib = ActiveLibList();
  SetLibFolderList(&lib);
  EXPECT_EQ(lib, ActiveLibList()) << "the list itself is left alone";
  tb::Handle copy = CopyLibFolderList();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Names(copy), std::vector<std::string>{"Doors"});
  KillHdl(&copy);
  // SetLibFolderList left list_ null, so the fixture gets a list again before TearDown.
  list_ = NewDirList();
}

// Real folders under a temporary root.
class FolderListsOnDisk : public FolderLists {
 protected:
  // Makes a fresh root with the folders Doors and Windows and notes their ids. mkdtemp writes the
  // final name over the X characters, so templ must be a writable array. Both names can share the
  // buffer p, since each is needed only during its own call.
  void SetUp() override {
    FolderLists::SetUp();
    char templ[] = "/tmp/mxdirlistXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &rootId_), tb::noErr);
    unsigned char p[64];
    ASSERT_EQ(tb::DirCreate(vol_, rootId_, P("Doors", p), &doorsId_), tb::noErr);
    ASSERT_EQ(tb::DirCreate(vol_, rootId_, P("Windows", p), &windowsId_), tb::noErr);
  }
  void TearDown() override {
    fs::remove_all(root_);
    FolderLists::TearDown();
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t rootId_ = 0, doorsId_ = 0, windowsId_ = 0;
};

TEST_F(FolderListsOnDisk, CatalogueQueries) {
  unsigned char p[64];
  int32_t id = 0;
  EXPECT_EQ(GetDirID(vol_, rootId_, P("doors", p), &id), 0) << "names are found without regard to case";
  EXPECT_EQ(id, doorsId_);
  // The error tells the cases apart: fnfErr when nothing has the name, dirNFErr when the name
  // belongs to a file.
  EXPECT_EQ(GetDirID(vol_, rootId_, P("Nothing", p), &id), tb::fnfErr);
  fs::path file = fs::path(root_) / "plain.txt";
  { FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  EXPECT_EQ(GetDirID(vol_, rootId_, P("plain.txt", p), &id), tb::dirNFErr) << "a file is not a folder";

  int32_t parent = 0;
  EXPECT_EQ(GetParentDirID(vol_, doorsId_, &parent), 0);
  EXPECT_EQ(parent, rootId_);
  char name[256] = "x";
  EXPECT_EQ(GetDirName(windowsId_, vol_, name), 0);
  EXPECT_STREQ(name, "Windows");
  // An id that stands for no folder here. The failed call also empties the name left by the call
  // before.
  EXPECT_NE(GetDirName(987654, vol_, name), 0);
  EXPECT_STREQ(name, "");

  char volName[kVolNameBytes];
  ASSERT_TRUE(VolNameByRef(vol_, volName));
  EXPECT_GT(std::strlen(volName), 0u);
  int16_t ref = 0;
  ASSERT_TRUE(FindVolByName(&ref, volName));
  int16_t again = 0;
  tb::Str255 buf;
  tb::HParamBlockRec pb;
  ASSERT_EQ(GetVolByIndex(1, buf, &again, &pb), 0);
  EXPECT_FALSE(VolNameByRef(12345, volName));
  EXPECT_STREQ(volName, "");
  EXPECT_FALSE(FindVolByName(&ref, "no volume has this name"));
  // A failed search clears the reference that the successful one stored.
  EXPECT_EQ(ref, 0);
}

TEST_F(FolderListsOnDisk, RevalidationFollowsTheFolders) {
  AddDirListItem(list_, 0, doorsId_, vol_, "Doors");
  AddDirListItem(list_, 0, windowsId_, vol_, "Windows");
  char volName[64];
  ASSERT_TRUE(GetDirListItem(list_, 0, nullptr, nullptr, nullptr, nullptr, volName));
  EXPECT_GT(std::strlen(volName), 0u) << "a known folder gets its volume's name";
  // The search goes by volume and folder id. The root is the parent of both entries but is not an
  // entry itself, so it is not found.
  EXPECT_TRUE(IsInDirList(list_, vol_, windowsId_));
  EXPECT_FALSE(IsInDirList(list_, vol_, rootId_));

  int32_t id = 0;
  int16_t vol = 0;
  char name[kDirListNameBytes];
  EXPECT_EQ(FindValidDirListItem(list_, 0, &id, &vol, name), 0);
  EXPECT_EQ(id, doorsId_);
  fs::rename(fs::path(root_) / "Doors", fs::path(root_) / "Gates");
  // The search starts at the given index and returns the first entry whose folder still matches.
  // Doors at 0 no longer does, so the answer moves on to Windows at 1.
  EXPECT_EQ(FindValidDirListItem(list_, 0, &id, &vol, name), 1) << "the renamed folder no longer counts";
  EXPECT_STREQ(name, "Windows");
  // Starting past the last entry finds nothing, and the outputs are cleared rather than left at
  // Windows.
  EXPECT_EQ(FindValidDirListItem(list_, 2, &id, &vol, name), -1);
  EXPECT_EQ(id, 0);
  EXPECT_STREQ(name, "");

  int32_t total = 0;
  // The return value counts the entries that are still valid, while total counts them all.
  EXPECT_EQ(CountDirListAliases(list_, &total), 1);
  EXPECT_EQ(total, 2);
  int16_t flags = 9;
  GetDirListItem(list_, 0, &flags, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(flags, 0);
  GetDirListItem(list_, 1, &flags, nullptr, nullptr, nullptr, nullptr);
  // Both entries were added with flags 0, so this mark comes from the revalidation.
  EXPECT_EQ(flags, kDirValid);

}

TEST_F(FolderListsOnDisk, RefreshAndResolveByParentAndName) {
  // Entries named by their parent folder and their own name get their own ids.
  AddDirListItem(list_, 1, rootId_, vol_, "Doors");
  AddDirListItem(list_, 1, rootId_, vol_, "Missing");
  // Before the call the id field holds the parent's id, afterwards the folder's own. Only Doors
  // exists, so the count is 1 and Missing ends with id 0.
  EXPECT_EQ(RefreshDirListIds(list_), 1);
  int32_t id = -1;
  GetDirListItem(list_, 0, nullptr, &id, nullptr, nullptr, nullptr);
  EXPECT_EQ(id, doorsId_);
  GetDirListItem(list_, 1, nullptr, &id, nullptr, nullptr, nullptr);
  EXPECT_EQ(id, 0);

  // A link stands for an alias: resolving follows it to the folder.
  fs::create_directory_symlink(fs::path(root_) / "Windows", fs::path(root_) / "Shortcut");
  tb::Handle aliases = NewDirList();
  AddDirListItem(aliases, 3, rootId_, vol_, "Shortcut");
  AddDirListItem(aliases, 1, rootId_, vol_, "Doors");
  EXPECT_EQ(ResolveDirList(aliases), 1);
  // Shortcut stood at index 1 and takes the name of its target. Windows also sorts after Doors, so
  // the index fits the name order too.
  EXPECT_EQ(Names(aliases), (std::vector<std::string>{"Doors", "Windows"}))
      << "the resolved entry keeps its place";
  int16_t flags = 0;
  GetDirListItem(aliases, 1, &flags, &id, nullptr, nullptr, nullptr);
  EXPECT_EQ(id, windowsId_);
  // The flags given with the link carry over to the resolved entry.
  EXPECT_EQ(flags, 3);
  KillHdl(&aliases);
}

// DirListToPaths puts the full path in the name field and clears id and volume. ExpandDirList goes
// the other way and finds id, volume and bare name from the path.
TEST_F(FolderListsOnDisk, PathsAndBack) {
  AddDirListItem(list_, 1, doorsId_, vol_, "Doors");
  AddDirListItem(list_, 1, 0, 0, "Unknown");
  tb::Handle paths = DirListToPaths(list_);
  ASSERT_NE(paths, nullptr);
  char name[kDirListNameBytes];
  int16_t flags = 0, vol = 1;
  int32_t id = 1;
  ASSERT_TRUE(GetDirListItem(paths, 0, &flags, &id, &vol, name, nullptr));
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(vol, 0);
  EXPECT_NE(std::string(name).find("Doors"), std::string::npos) << name;
  EXPECT_EQ(name[0], '\\') << "a full path of the emulation";
  ASSERT_TRUE(GetDirListItem(paths, 1, &flags, nullptr, nullptr, name, nullptr));
  // An entry without a folder has no path to give: it keeps its plain name and loses its flag.
  EXPECT_EQ(flags, 0);
  EXPECT_STREQ(name, "Unknown");

  tb::Handle back = ExpandDirList(paths);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(GetDirListItem(back, 0, &flags, &id, &vol, name, nullptr));
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(id, doorsId_);
  EXPECT_EQ(vol, vol_);
  EXPECT_STREQ(name, "Doors");
  ASSERT_TRUE(GetDirListItem(back, 1, &flags, &id, &vol, name, nullptr));
  EXPECT_EQ(id, 0);
  EXPECT_STREQ(name, "Unknown");
  KillHdl(&paths);
  KillHdl(&back);
}

TEST_F(FolderListsOnDisk, AFolderDeletedDuringTheRunKeepsItsPath) {
  AddDirListItem(list_, 1, doorsId_, vol_, "Doors");
  AddDirListItem(list_, 1, windowsId_, vol_, "Windows");
  char doorsPath[kDirListNameBytes];
  // The path is read while the folder still exists, to have something to compare with after the
  // deletion.
  ASSERT_TRUE(GetDir(vol_, doorsId_, doorsPath));
  fs::remove_all(fs::path(root_) / "Doors");
  tb::Handle paths = DirListToPaths(list_);
  ASSERT_NE(paths, nullptr);
  char name[kDirListNameBytes];
  int16_t flags = 1, vol = 1;
  int32_t id = 1;
  ASSERT_TRUE(GetDirListItem(paths, 0, &flags, &id, &vol, name, nullptr));
  EXPECT_STREQ(name, doorsPath) << "the path it had, not its bare name";
  EXPECT_EQ(flags, 0) << "not found now";
  EXPECT_EQ(id, 0);
  EXPECT_EQ(vol, 0);
  ASSERT_TRUE(GetDirListItem(paths, 1, &flags, nullptr, nullptr, name, nullptr));
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(name[0], '\\');

  // Read back while the folder is missing, and written again: the path survives.
  tb::Handle back = ExpandDirList(paths);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(GetDirListItem(back, 0, &flags, &id, &vol, name, nullptr));
  // A path that leads nowhere stays in the name field as it is, with flags 0, instead of being cut
  // to its last part.
  EXPECT_STREQ(name, doorsPath);
  EXPECT_EQ(flags, 0);
  tb::Handle again = DirListToPaths(back);
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(GetDirListItem(again, 0, &flags, nullptr, nullptr, name, nullptr));
  // A name that is already a path passes through unchanged, so repeated saving and loading does
  // not alter it.
  EXPECT_STREQ(name, doorsPath);

  // Once the folder is back, the stored path finds it.
  fs::create_directory(fs::path(root_) / "Doors");
  tb::Handle found = ExpandDirList(again);
  ASSERT_NE(found, nullptr);
  ASSERT_TRUE(GetDirListItem(found, 0, nullptr, &id, &vol, name, nullptr));
  EXPECT_STREQ(name, "Doors");
  // The folder was created anew and need not have its former id, so the test asks only for one
  // that isn't 0.
  EXPECT_NE(id, 0);
  EXPECT_EQ(vol, vol_);
  // Each conversion returned a new list that belongs to the caller, so all four are disposed here.
  // list_ is left to TearDown.
  for (tb::Handle* h : {&paths, &back, &again, &found}) KillHdl(h);
}

}  // namespace

}  // namespace folder_lists_test
