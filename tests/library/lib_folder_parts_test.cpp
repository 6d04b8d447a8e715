// The part files of one folder for the part pop-up: only files of the kind's type, no folders; and
// the rule that leaves out a name a menu entry cannot show whole rather than cut it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_folder_parts.h"
#include "library/lib_settings_dlgs.h"
#include "library/loaded_lib.h"

namespace lib_folder_parts_test {

// The file names of the list (every second text).
std::vector<std::string> FileNames(tb::Handle names, int16_t count) {
  std::vector<std::string> out;
  int32_t at = 0;
  for (int16_t i = 0; i < count && at < GetHdlSize(names); ++i) {
    const std::string file(*names + at);
    at += static_cast<int32_t>(file.size()) + 1;
    const std::string title(*names + at);
    at += static_cast<int32_t>(title.size()) + 1;
    out.push_back(file);
  }
  return out;
}

class FolderParts : public LibFolderFixtureOn<> {};

TEST_F(FolderParts, OnlyWholeNamesOfTheKindAreListed) {
  PartFile("lib", "Chair.mpo", "GSYM", 1000);
  PartFile("lib", "Table.mpo", "GSYM", 1000);
  PartFile("lib", "Door.mpd", "DSYM", 1000);
  PartFile("lib", std::string(59, 'y') + ".mpo", "GSYM", 1000);  // 63 characters
  Folder("lib/sub");
  PartFile("lib/sub", "Deeper.mpo", "GSYM", 1000);
  tb::Handle names = nullptr;
  const int16_t n = ListFolderParts(kLibKindObject, &names, vol_, Folder("lib"));
  ASSERT_NE(names, nullptr);
  std::vector<std::string> files = FileNames(names, n);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Chair.mpo", "Table.mpo", std::string(59, 'y') + ".mpo"}));
  DisposeHdl(names);
  tb::Handle doors = nullptr;
  EXPECT_EQ(ListFolderParts(kLibKindDoor, &doors, vol_, Folder("lib")), 1);
  DisposeHdl(doors);
}

// A folder's list is kept while the folder's date stays as it was; a file added (or removed, or
// renamed) dates the folder anew and the next list reads the files again. A folder changed within the
// current second is read every time, since a second change in that second would not change its date.
TEST_F(FolderParts, AFolderIsReadAgainOnlyWhenItChanged) {
  PartFile("lib", "Chair.mpo", "GSYM", 1000);
  const int32_t dir = Folder("lib");
  auto list = [&] {
    tb::Handle names = nullptr;
    const int16_t n = ListFolderParts(kLibKindObject, &names, vol_, dir);
    std::vector<std::string> files = names != nullptr ? FileNames(names, n) : std::vector<std::string>{};
    if (names != nullptr) DisposeHdl(names);
    std::sort(files.begin(), files.end());
    return files;
  };
  auto dateFolder = [&](long when) {
    utimbuf times{when, when};
    ASSERT_EQ(utime((root_ + "/lib").c_str(), &times), 0);
  };
  ForgetFolderPartLists();
  const int32_t reads = CountFolderPartReads();
  EXPECT_EQ(list(), (std::vector<std::string>{"Chair.mpo"}));
  EXPECT_EQ(list(), (std::vector<std::string>{"Chair.mpo"}));
  EXPECT_EQ(CountFolderPartReads(), reads + 2) << "a folder changed this second is not kept";

  dateFolder(1000);
  EXPECT_EQ(list(), (std::vector<std::string>{"Chair.mpo"}));
  EXPECT_EQ(list(), (std::vector<std::string>{"Chair.mpo"}));
  EXPECT_EQ(list(), (std::vector<std::string>{"Chair.mpo"}));
  EXPECT_EQ(CountFolderPartReads(), reads + 3) << "an unchanged folder is read once";

  // A file added while the folder keeps its date (set back to it) is seen by the count of its items.
  PartFile("lib", "Table.mpo", "GSYM", 1000);
  dateFolder(1000);
  EXPECT_EQ(list(), (std::vector<std::string>{"Chair.mpo", "Table.mpo"}));
  dateFolder(2000);
  EXPECT_EQ(list(), (std::vector<std::string>{"Chair.mpo", "Table.mpo"}));
  const unsigned char chair[] = "\x09" "Chair.mpo";
  ASSERT_EQ(tb::HDelete(vol_, dir, chair), tb::noErr);
  EXPECT_EQ(list(), (std::vector<std::string>{"Table.mpo"}));
  EXPECT_EQ(CountFolderPartReads(), reads + 6);
}

TEST_F(FolderParts, AnEmptyFolderListsNothing) {
  tb::Handle names = nullptr;
  EXPECT_EQ(ListFolderParts(kLibKindObject, &names, vol_, Folder("empty")), 0);
  if (names != nullptr) DisposeHdl(names);
  names = nullptr;
  // A kind without a file type lists nothing either.
  EXPECT_EQ(ListFolderParts(99, &names, vol_, Folder("empty")), 0);
  EXPECT_EQ(names, nullptr);
}

TEST(MenuTextNames, WholeNamesOfOneToSixtyThreeCharacters) {
  struct Case {
    std::string name;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"", false}, {"a", true}, {std::string(63, 'n'), true}, {std::string(64, 'n'), false},
      {"tab\there", false}, {"bell\x07", false}, {"\x7f", false}, {"caf\xe9.mpo", true},
  };
  for (const Case& c : cases) {
    unsigned char p[256] = {};
    p[0] = static_cast<unsigned char>(c.name.size());
    std::memcpy(p + 1, c.name.data(), c.name.size());
    EXPECT_EQ(IsMenuTextName(p), c.ok) << c.name;
  }
}

// ---- The part pop-up's menu ----

struct MenuView {
  LibPartMenuHeader header{};
  std::vector<LibPartMenuItem> items;
};
MenuView ReadMenu() {
  MenuView v;
  tb::Handle h = GetLibPartMenu();
  if (h == nullptr) return v;
  std::memcpy(&v.header, *h, sizeof v.header);
  const int32_t n = (GetHdlSize(h) - static_cast<int32_t>(sizeof v.header)) / static_cast<int32_t>(sizeof(LibPartMenuItem));
  v.items.resize(static_cast<size_t>(n));
  std::memcpy(v.items.data(), *h + sizeof v.header, v.items.size() * sizeof(LibPartMenuItem));
  return v;
}
std::vector<int16_t> Codes(const MenuView& v) {
  std::vector<int16_t> out;
  for (const LibPartMenuItem& e : v.items) out.push_back((e.flags & 0x8000) != 0 ? int16_t{-100} : e.code);
  return out;
}

class PartMenu : public LibFolderFixtureOn<> {
 protected:
  void TearDown() override {
    FreeLibPartMenu();
    LibFolderFixtureOn<>::TearDown();
  }
};

// The fixed entries, the folder, the part files in folder order and the two hidden entries: n + 7
// entries for objects, one more ("none") for doors; the current entry is the current part's file.
TEST_F(PartMenu, TheFolderListsItsPartFilesBetweenTheFixedEntries) {
  PartFile("lib", "Chair.mpo", "GSYM", 1000);
  PartFile("lib", "Table.mpo", "GSYM", 1000);
  PartFile("lib", "Door.mpd", "DSYM", 1000);
  const int32_t dir = Folder("lib");
  ASSERT_TRUE(BuildLibPartMenu(kLibKindObject, vol_, dir, "Table", "Table.mpo"));
  MenuView m = ReadMenu();
  EXPECT_EQ(m.header.parts, 2);
  EXPECT_EQ(m.header.entries, 2 + 7);
  EXPECT_EQ(m.header.shown, 2 + 5);
  EXPECT_EQ(m.header.folderId, dir);
  EXPECT_EQ(Codes(m), (std::vector<int16_t>{kPartMenuOpen, -100, 0, 0, 1, -100, kPartMenuPath, 2, 3}));
  EXPECT_STREQ(m.items[2].text, "lib");
  EXPECT_EQ(m.items[2].flags, 0x0068);
  EXPECT_STREQ(m.items[3].text, "Chair.mpo");
  EXPECT_EQ(m.items[3].flags, 0x0100);
  EXPECT_STREQ(m.items[4].text, "Table.mpo");
  EXPECT_EQ(m.items[4].flags, 0x0200);
  EXPECT_EQ(m.header.current, 4);
  EXPECT_STREQ(m.items[8].text, "Table");
  // Code 0 names the first part file, never the folder entry; an unknown code gives empty texts.
  char text[64], second[64];
  GetLibPartMenuEntry(0, text, second);
  EXPECT_STREQ(text, "Chair.mpo");
  GetLibPartMenuEntry(7, text, second);
  EXPECT_STREQ(text, "");
  EXPECT_STREQ(second, "");

  ASSERT_TRUE(BuildLibPartMenu(kLibKindDoor, vol_, dir, "", ""));
  m = ReadMenu();
  EXPECT_EQ(m.header.entries, 1 + 7 + 1);
  EXPECT_EQ(Codes(m), (std::vector<int16_t>{kPartMenuOpen, -100, kPartMenuNone, 0, 0, -100, kPartMenuPath, 1, 2}));
  // No part chosen: the hidden none entry is current.
  EXPECT_EQ(m.header.current, 7);
}

TEST_F(PartMenu, AnEmptyFolderGivesTheFixedEntriesAndAHiddenCurrentEntry) {
  const int32_t dir = Folder("empty");
  ASSERT_TRUE(BuildLibPartMenu(kLibKindObject, vol_, dir, "Lost Chair", "Lost Chair.mpo"));
  MenuView m = ReadMenu();
  EXPECT_EQ(m.header.parts, 0);
  EXPECT_EQ(Codes(m), (std::vector<int16_t>{kPartMenuOpen, -100, 0, -100, kPartMenuPath, 0, 1}));
  EXPECT_EQ(m.header.current, 6) << "the current part's name, hidden entry n + 1";
  ASSERT_TRUE(BuildLibPartMenu(kLibKindObject, vol_, dir, "", ""));
  EXPECT_EQ(ReadMenu().header.current, 5) << "no part: hidden entry n";
  // A kind without part files has no menu.
  EXPECT_FALSE(BuildLibPartMenu(99, vol_, dir, "", ""));
  EXPECT_EQ(GetLibPartMenu(), nullptr);
}

// The settings-dialog library's request: the menu's entries and counts for the library-part list;
// bad requests are refused, other lists emptied.
TEST_F(PartMenu, TheSelectionCallbackHandsOverTheMenu) {
  PartFile("lib", "Chair.mpo", "GSYM", 1000);
  ASSERT_TRUE(BuildLibPartMenu(kLibKindObject, vol_, Folder("lib"), "Chair", "Chair.mpo"));
  EXPECT_EQ(ObjSelCallBack(nullptr), 0);
  ObjSelRequest r{};
  r.context = 1;
  r.action = 1;
  EXPECT_EQ(ObjSelCallBack(&r), 0) << "no entry handle";
  r.entries = NewHdl(0);
  r.context = 4;
  EXPECT_EQ(ObjSelCallBack(&r), 0) << "context outside 1 .. 3";
  r.context = 2;
  ASSERT_EQ(ObjSelCallBack(&r), 1);
  EXPECT_EQ(r.count, 8);
  EXPECT_EQ(r.shown, 6);
  EXPECT_EQ(r.current, 3);
  ASSERT_EQ(GetHdlSize(r.entries), 8 * 136);
  EXPECT_STREQ(reinterpret_cast<const LibPartMenuItem*>(*r.entries)[3].text, "Chair.mpo");
  r.action = 9;
  ASSERT_EQ(ObjSelCallBack(&r), 1);
  EXPECT_EQ(GetHdlSize(r.entries), 0);
  EXPECT_EQ(r.count, 0);
  DisposeHdl(r.entries);
}

}  // namespace lib_folder_parts_test
