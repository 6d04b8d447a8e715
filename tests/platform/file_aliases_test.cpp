// File aliases: a file is found at its recorded place, after a move inside its folder's tree (by
// its inode, then by its name), and not found once deleted (the recorded path comes back with -43);
// symbolic links are never taken for the file nor followed in the search; retargeting keeps the old
// file; damaged records (from plan files) are refused whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/emulation/file_aliases.h"

namespace file_aliases_test {

namespace {

class FileAliases : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/mxaliasXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    std::filesystem::create_directories(root_ + "/plans/drawings");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void Write(const std::string& path, const std::string& text = "drawing") {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string root_;
};

TEST_F(FileAliases, AFileIsFoundWhereItIsAfterAMoveAndReportedMissingOnceDeleted) {
  const std::string file = root_ + "/plans/drawings/story.mpg";
  Write(file);
  const std::vector<uint8_t> alias = emu::NewAlias(file);
  const auto size = static_cast<int32_t>(alias.size());
  std::string path;
  bool changed = true;
  ASSERT_EQ(emu::MatchAlias(alias.data(), size, &path, &changed), 0);
  EXPECT_EQ(path, file);
  EXPECT_FALSE(changed);

  // Moved and renamed within the parent's tree: found by its inode.
  std::filesystem::create_directories(root_ + "/plans/old");
  const std::string moved = root_ + "/plans/old/renamed.mpg";
  ASSERT_EQ(std::rename(file.c_str(), moved.c_str()), 0);
  ASSERT_EQ(emu::MatchAlias(alias.data(), size, &path, &changed), 0);
  EXPECT_EQ(path, moved);
  EXPECT_TRUE(changed);

  // Replaced by another file of its name elsewhere in the tree: found by the name.
  ASSERT_EQ(std::remove(moved.c_str()), 0);
  const std::string same = root_ + "/plans/old/story.mpg";
  Write(same, "another");
  ASSERT_EQ(emu::MatchAlias(alias.data(), size, &path, &changed), 0);
  EXPECT_EQ(path, same);

  // Gone: the recorded place comes back with the not-found code.
  ASSERT_EQ(std::remove(same.c_str()), 0);
  EXPECT_EQ(emu::MatchAlias(alias.data(), size, &path, &changed), emu::kAliasNotFound);
  EXPECT_EQ(path, file);

  // The record of the file written again there names it as it is now.
  Write(file);
  bool differs = true;
  const std::vector<uint8_t> fresh = emu::UpdateAlias(alias.data(), size, file, &differs);
  bool again = true;
  emu::UpdateAlias(fresh.data(), static_cast<int32_t>(fresh.size()), file, &again);
  EXPECT_FALSE(again) << "the fresh record is the file's own";
  ASSERT_EQ(emu::MatchAlias(fresh.data(), static_cast<int32_t>(fresh.size()), &path, &changed), 0);
  EXPECT_EQ(path, file);
  EXPECT_FALSE(changed);
}

TEST_F(FileAliases, SymbolicLinksAreNeitherTheFileNorFollowed) {
  const std::string file = root_ + "/plans/drawings/story.mpg";
  Write(file);
  const std::vector<uint8_t> alias = emu::NewAlias(file);
  const auto size = static_cast<int32_t>(alias.size());
  // The file moves outside the searched trees; a link of its name is put in its place and a link to
  // the folder that holds it in the tree.
  std::filesystem::create_directories(root_ + "/elsewhere");
  const std::string outside = root_ + "/elsewhere/story.mpg";
  ASSERT_EQ(std::rename(file.c_str(), outside.c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), file.c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/elsewhere").c_str(), (root_ + "/plans/link").c_str()), 0);
  std::string path;
  bool changed = false;
  EXPECT_EQ(emu::MatchAlias(alias.data(), size, &path, &changed), emu::kAliasNotFound);
  EXPECT_EQ(path, file);
}

TEST_F(FileAliases, RetargetingNamesTheFileInTheNewFolderAndLeavesTheOldOne) {
  const std::string file = root_ + "/plans/drawings/story.mpg";
  Write(file);
  const std::vector<uint8_t> alias = emu::NewAlias(file);
  std::vector<uint8_t> moved;
  ASSERT_EQ(emu::RetargetAlias(alias.data(), static_cast<int32_t>(alias.size()), root_ + "/plans", &moved), 0);
  std::string path;
  ASSERT_TRUE(emu::GetAliasPath(moved.data(), static_cast<int32_t>(moved.size()), &path));
  EXPECT_EQ(path, root_ + "/plans/story.mpg");
  struct stat st {};
  EXPECT_EQ(stat(file.c_str(), &st), 0) << "the old file stays";
  // A folder that is not an absolute path is refused.
  EXPECT_EQ(emu::RetargetAlias(alias.data(), static_cast<int32_t>(alias.size()), "plans", &moved), emu::kAliasBadRecord);
}

TEST_F(FileAliases, DamagedRecordsAreRefusedWhole) {
  const std::vector<uint8_t> good = emu::NewAlias(root_ + "/plans/a.mpg");
  ASSERT_GE(good.size(), 28u);
  auto with = [&good](size_t at, uint8_t value) {
    std::vector<uint8_t> r = good;
    r[at] = value;
    return r;
  };
  auto path = [](const std::string& p, const std::string& name) {
    std::vector<uint8_t> r(24, 0);
    const uint32_t magic = 0x53494C41;
    const int32_t version = 1;
    std::memcpy(r.data(), &magic, 4);
    std::memcpy(r.data() + 4, &version, 4);
    const auto pl = static_cast<uint16_t>(p.size()), nl = static_cast<uint16_t>(name.size());
    r.insert(r.end(), reinterpret_cast<const uint8_t*>(&pl), reinterpret_cast<const uint8_t*>(&pl) + 2);
    r.insert(r.end(), p.begin(), p.end());
    r.insert(r.end(), reinterpret_cast<const uint8_t*>(&nl), reinterpret_cast<const uint8_t*>(&nl) + 2);
    r.insert(r.end(), name.begin(), name.end());
    return r;
  };
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      std::vector<uint8_t>(good.begin(), good.begin() + 27),
      std::vector<uint8_t>(good.begin(), good.end() - 1),  // the name runs past the end
      with(0, 'X'),                                        // not an alias record
      with(4, 2),                                          // another version
      with(24, 0xFF),                                      // a path length past the end
      path("relative/a.mpg", "a.mpg"),
      path("/x/a.mpg", "b.mpg"),  // the name is not the path's last part
      path("/x/..", ".."),
      path("/x/a/b", "a/b"),
      path(std::string("/x/a\0b", 6), std::string("a\0b", 3).substr(0, 3)),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    const auto& r = bad[i];
    std::string p = "unchanged";
    EXPECT_FALSE(emu::GetAliasInfo(r.data(), static_cast<int32_t>(r.size()), nullptr)) << i;
    EXPECT_EQ(emu::MatchAlias(r.data(), static_cast<int32_t>(r.size()), &p, nullptr), emu::kAliasBadRecord) << i;
    EXPECT_EQ(p, "unchanged") << i;
  }
  EXPECT_TRUE(emu::GetAliasInfo(good.data(), static_cast<int32_t>(good.size()), nullptr));
}

}  // namespace

}  // namespace file_aliases_test
