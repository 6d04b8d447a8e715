// The part files of one folder for the part pop-up: only files of the kind's type, no folders; and
// the rule that leaves out a name a menu entry cannot show whole rather than cut it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "library/lib_folder_fixture.h"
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

}  // namespace lib_folder_parts_test
