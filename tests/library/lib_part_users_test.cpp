// The placed elements that use a library part: all of them (CountPartUses, which decides whether
// editing a part asks about a copy) and those among the elements being edited (CountLibPartUsers,
// which names the elements that follow a copied part).
#include <gtest/gtest.h>

#include <cstring>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "library/lib_part_edit.h"
#include "library/lib_settings_apply.h"
#include "library/loaded_lib.h"
#include "support/core_database_fixture.h"

namespace lib_part_users_test {

namespace {

class PartUsers : public CoreDatabaseFixture {
 protected:
  void SetUp() override {
    CoreDatabaseFixture::SetUp();
    ClearLoadedLibParts();
    table_ = Part("Table", 3);
    chair_ = Part("Chair", 3);
    window_ = Part("Window", 2);
    ClearSelList();
  }
  void TearDown() override {
    ClearSelList();
    ClearLoadedLibParts();
    CoreDatabaseFixture::TearDown();
  }

  static int32_t Part(const char* title, int16_t kind) {
    LoadedLibPartInfo info{};
    std::strncpy(info.title, title, sizeof info.title - 1);
    std::strncpy(info.fileName, title, sizeof info.fileName - 1);
    info.vRefNum = 1;
    info.dirID = 2;
    info.kind = info.searchKind = kind;
    return AppendLoadedLibPart(info);
  }

  template <class T>
  static int32_t Place(ElemTypeCode type, int32_t part, int8_t state = 1) {
    const int32_t ind = AddRecord(type, state);
    T rec;
    std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
    rec.libInd = part;
    std::memcpy(GetElemRec(type, ind), &rec, sizeof rec);
    return ind;
  }

  int32_t table_ = 0, chair_ = 0, window_ = 0;
};

TEST_F(PartUsers, EveryLiveElementOfThePartsKindCounts) {
  Place<Symb>(kSymbType, table_);
  Place<Symb>(kSymbType, chair_);
  Place<Symb>(kSymbType, table_);
  Place<Symb>(kSymbType, table_, -1);  // removed
  // A lamp with the same index is no object.
  Place<Symb>(kLightType, table_);
  Place<Wind>(kWindType, window_);
  EXPECT_EQ(CountPartUses(table_), 2);
  EXPECT_EQ(CountPartUses(chair_), 1);
  EXPECT_EQ(CountPartUses(window_), 1);
  EXPECT_EQ(CountPartUses(0), 0);
  EXPECT_EQ(CountPartUses(99), 0);
}

TEST_F(PartUsers, OnlySelectedUsersAreMarkedInTheFlags) {
  const int32_t a = Place<Symb>(kSymbType, table_);
  const int32_t b = Place<Symb>(kSymbType, table_);
  const int32_t c = Place<Symb>(kSymbType, chair_);
  const int32_t gone = Place<Symb>(kSymbType, table_, -1);
  const int32_t unselected = Place<Symb>(kSymbType, table_);
  ASSERT_GT(unselected, 0);
  for (int32_t i : {a, b, c, gone}) AppendSelEntry(10, i, 1);
  const int32_t count = GetElemCount(kSymbType, nullptr, false);

  tb::Handle flags = nullptr;
  ASSERT_EQ(CountLibPartUsers(3, table_, false, false, count, &flags), 2);
  ASSERT_NE(flags, nullptr);
  ASSERT_EQ(GetHdlSize(flags), count + 1);
  for (int32_t i = 0; i <= count; ++i) EXPECT_EQ((*flags)[i], i == a || i == b ? 1 : 0) << i;
  DisposeHdl(flags);

  // The removed one with includeDeleted; the count alone gives no handle.
  flags = reinterpret_cast<tb::Handle>(1);
  EXPECT_EQ(CountLibPartUsers(3, table_, true, true, count, &flags), 3);
  EXPECT_EQ(flags, nullptr);
  // A table count below an index leaves that element out; none counted gives no handle.
  EXPECT_EQ(CountLibPartUsers(3, table_, false, false, a, &flags), 1);
  ASSERT_NE(flags, nullptr);
  DisposeHdl(flags);
  EXPECT_EQ(CountLibPartUsers(3, window_, false, false, count, &flags), 0);
  EXPECT_EQ(flags, nullptr);
  // Lamps are entries of item kind 39: the objects' entries are no lamps.
  EXPECT_EQ(CountLibPartUsers(4, table_, false, false, count, &flags), 0);
  EXPECT_EQ(CountLibPartUsers(7, table_, false, false, count, &flags), 0);
  EXPECT_EQ(CountLibPartUsers(3, table_, false, false, -1, &flags), 0);
}

TEST_F(PartUsers, BothItemKindsOfOpeningsAreCandidates) {
  const int32_t a = Place<Wind>(kWindType, window_);
  const int32_t b = Place<Wind>(kWindType, window_);
  AppendSelEntry(4, a, 1);
  AppendSelEntry(5, b, 1);
  tb::Handle flags = nullptr;
  EXPECT_EQ(CountLibPartUsers(2, window_, false, true, GetElemCount(kWindType, nullptr, false), &flags), 2);
  EXPECT_EQ(flags, nullptr);
  // Doors take their own item kinds: the windows' entries are none of theirs.
  EXPECT_EQ(CountLibPartUsers(1, window_, false, true, GetElemCount(kDoorType, nullptr, false), &flags), 0);
}

}  // namespace

}  // namespace lib_part_users_test
