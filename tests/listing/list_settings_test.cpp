// The listings' settings as the preferences keep them: a block written is read back into the same
// settings; a damaged block is refused whole and the settings stay as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "listing/list_settings.h"

namespace list_settings_test {

namespace {

// Packs the listing settings into a byte block, unpacks blocks both good and damaged, and sets
// flags outside the records' ranges. The block holds the ListSettings record, the RoomListOpts
// record, a 16-bit count and then that many 16-bit room categories. All three parts live in shared
// globals reached through ListSets, RoomListSets and RoomListCats, so they are reset before and
// after each test to keep one test's values out of the next.
class ListSettingsBlock : public ::testing::Test {
 protected:
  void SetUp() override { ResetListSettings(); }
  void TearDown() override { ResetListSettings(); }
};

TEST_F(ListSettingsBlock, AWrittenBlockReadsBackIntoTheSameSettings) {
  ListSets().areaLimit = 1.5f;
  ListSets().firstStory = -1;
  ListSets().lastStory = 2;
  SetListFlag(&ListSets(), 63, true);
  SetRoomListFlag(&RoomListSets(), 22, true);
  RoomListSets().lastStory = 3;
  RoomListCats() = {2, 5, 7};
  const std::vector<uint8_t> block = PackListSettings();
  // The minimum size already includes the count, so three categories of 2 bytes add 6.
  EXPECT_EQ(block.size(), static_cast<size_t>(kListSettingsBlockMin) + 6);
  // Without this reset the checks below would pass even if unpacking did nothing.
  ResetListSettings();
  ASSERT_TRUE(UnpackListSettings(block.data(), static_cast<int32_t>(block.size())));
  EXPECT_EQ(ListSets().areaLimit, 1.5f);
  EXPECT_EQ(ListSets().firstStory, -1);
  EXPECT_EQ(ListSets().lastStory, 2);
  EXPECT_TRUE(GetListFlag(ListSets(), 63));
  EXPECT_TRUE(GetRoomListFlag(RoomListSets(), 22));
  EXPECT_EQ(RoomListSets().lastStory, 3);
  EXPECT_EQ(RoomListCats(), (std::vector<int16_t>{2, 5, 7}));
}

TEST_F(ListSettingsBlock, ADamagedBlockIsRefusedAndTheSettingsStay) {
  RoomListCats() = {4};
  const std::vector<uint8_t> good = PackListSettings();
  // The count follows the two records directly; the area limit is the first field of the block,
  // which is why withArea writes at offset 0.
  const size_t countAt = sizeof(ListSettings) + sizeof(RoomListOpts);
  auto withCount = [&](int16_t count) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + countAt, &count, 2);
    return b;
  };
  auto withArea = [&](float area) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data(), &area, sizeof area);
    return b;
  };
  // With one category, this leaves half of its 2 bytes. Together with the longer block it shows
  // that the size must match the count exactly.
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  const struct {
    const char* what;
    std::vector<uint8_t> block;
  } kCases[] = {
      {"empty", {}},
      {"shorter than the records", std::vector<uint8_t>(good.begin(), good.begin() + kListSettingsBlockMin - 1)},
      {"a category cut off", shorter},
      {"a byte past the categories", longer},
      {"a negative count", withCount(-1)},
      {"a count beyond the block", withCount(32767)},
      {"an area limit that is no number", withArea(std::numeric_limits<float>::quiet_NaN())},
      {"an infinite area limit", withArea(std::numeric_limits<float>::infinity())},
      {"a negative area limit", withArea(-1.0f)},
  };
  // These values differ from those in the good block, so a partly applied block would show. The
  // bad area limits, for instance, come with a valid category list {4}, which must not replace {9,
  // 9}.
  ListSets().areaLimit = 0.75f;
  SetListFlag(&ListSets(), 40, true);
  RoomListCats() = {9, 9};
  for (const auto& c : kCases) {
    EXPECT_FALSE(UnpackListSettings(c.block.data(), static_cast<int32_t>(c.block.size()))) << c.what;
    EXPECT_EQ(ListSets().areaLimit, 0.75f) << c.what;
    EXPECT_TRUE(GetListFlag(ListSets(), 40)) << c.what;
    EXPECT_EQ(RoomListCats(), (std::vector<int16_t>{9, 9})) << c.what;
  }
  // A nil block is refused even when its stated length would be large enough.
  EXPECT_FALSE(UnpackListSettings(nullptr, 200));
}

TEST_F(ListSettingsBlock, FlagsOutsideARecordAreNeitherReadNorSet) {
  ListSettings before = ListSets();
  // Flags 2 and 64 lie just outside the range of ListSettings. Comparing the whole record shows
  // that no neighbouring byte was touched either.
  SetListFlag(&ListSets(), 2, true);
  SetListFlag(&ListSets(), 64, true);
  EXPECT_EQ(std::memcmp(&before, &ListSets(), sizeof before), 0);
  // Reading a flag outside the range gives false and not some other field's bits.
  EXPECT_FALSE(GetListFlag(ListSets(), 64));
  RoomListOpts rooms = RoomListSets();
  // The room options have their own, smaller range: 4 and 25 are outside it, although 25 would be
  // a valid flag of ListSettings.
  SetRoomListFlag(&RoomListSets(), 4, true);
  SetRoomListFlag(&RoomListSets(), 25, true);
  EXPECT_EQ(std::memcmp(&rooms, &RoomListSets(), sizeof rooms), 0);
  EXPECT_FALSE(GetRoomListFlag(RoomListSets(), 31));
}

}  // namespace

}  // namespace list_settings_test
