// The rooms after the room categories dialog's OK: a room whose category was deleted takes the
// fallback category (the first live one); rooms of live categories and rooms without one keep theirs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "library/loaded_lib.h"
#include "library/room_cat_dlg.h"
#include "support/room_cat_records.h"
#include "undo_redo_fixture.h"

namespace room_cat_apply_test {

namespace {

constexpr size_t kCategoryAt = 260;

int16_t AddCat(const char* name) { return testroomcats::AddRoomCatRecord(name); }

int32_t AddRoom(int16_t category) {
  Room r{};
  r.head.state = 1;
  r.head.layer = 1;
  std::memcpy(reinterpret_cast<char*>(&r) + kCategoryAt, &category, sizeof category);
  const int32_t ind = NewRoomInd();
  PutRoomRec(ind, &r);
  return ind;
}

int16_t CategoryOf(int32_t room) {
  int16_t cat = 0;
  std::memcpy(&cat, reinterpret_cast<const char*>(GetRoomRec(room)) + kCategoryAt, sizeof cat);
  return cat;
}

}  // namespace

class RoomCatApply : public DbOpsFixture {};

TEST_F(RoomCatApply, RoomsOfADeletedCategoryTakeTheFallback) {
  const int16_t hall = AddCat("Hall");
  const int16_t bath = AddCat("Bath");
  const int16_t attic = AddCat("Attic");
  const int32_t inBath = AddRoom(bath);
  const int32_t inAttic = AddRoom(attic);
  const int32_t none = AddRoom(0);
  // The set as the dialog found it when it opened.
  int16_t count = 0;
  tb::Handle parts = nullptr, missing = nullptr;
  BuildCatStampParts(&count, &parts, &missing);
  ASSERT_EQ(count, 3);
  ASSERT_EQ(SaveAttrBlock(kAttrRoomCat), 0);
  ASSERT_EQ(DeleteAttr(kAttrRoomCat, bath), 0);
  // No category names a stamp part: the fallback is the first live one.
  EXPECT_TRUE(ApplyCatChanges(count, parts, missing, true, false));
  EXPECT_EQ(CategoryOf(inBath), hall);
  EXPECT_EQ(CategoryOf(inAttic), attic);
  EXPECT_EQ(CategoryOf(none), 0);
  DropSavedAttrBlock();
  DisposeHdl(parts);
  DisposeHdl(missing);
  // Nothing left to change against the set as it is now.
  BuildCatStampParts(&count, &parts, &missing);
  ASSERT_EQ(SaveAttrBlock(kAttrRoomCat), 0);
  EXPECT_FALSE(ApplyCatChanges(count, parts, missing, true, false));
  DropSavedAttrBlock();
  DisposeHdl(parts);
  DisposeHdl(missing);
  // Without bookkeeping the answer is whether anything may have changed.
  EXPECT_TRUE(ApplyCatChanges(0, nullptr, nullptr, true, false));
  EXPECT_FALSE(ApplyCatChanges(0, nullptr, nullptr, false, false));
}

// A category that names another stamp part moves its rooms to that part; a renamed one and one whose
// colour alone changed keep their rooms' parts; a room of another category is left.
TEST_F(RoomCatApply, RoomsFollowTheirCategorysNewStampPart) {
  const auto part = testroomcats::AddRoomStampPart;
  ResetLoadedLib();
  const int32_t plain = part("Plain Stamp");
  const int32_t fancy = part("Fancy Stamp");
  const int16_t hall = testroomcats::AddRoomCatRecord("Hall", "Plain Stamp");
  const int16_t bath = testroomcats::AddRoomCatRecord("Bath", "Plain Stamp");
  const int16_t attic = testroomcats::AddRoomCatRecord("Attic", "Plain Stamp");
  const auto room = [](int16_t category, int32_t libInd) {
    const int32_t ind = AddRoom(category);
    Room r;
    std::memcpy(&r, GetRoomRec(ind), sizeof r);
    r.libInd = libInd;
    PutRoomRec(ind, &r);
    return ind;
  };
  const int32_t inHall = room(hall, plain);
  const int32_t inBath = room(bath, plain);
  const int32_t inAttic = room(attic, plain);
  int16_t count = 0;
  tb::Handle parts = nullptr, missing = nullptr;
  BuildCatStampParts(&count, &parts, &missing);
  ASSERT_EQ(SaveAttrBlock(kAttrRoomCat), 0);
  const uint16_t white[3] = {0xFFFF, 0xFFFF, 0xFFFF}, red[3] = {0xFFFF, 0, 0};
  ASSERT_TRUE(StoreRoomCat(hall, "Hall", "", white, "Fancy Stamp"));
  ASSERT_TRUE(StoreRoomCat(bath, "Bathroom", "", white));
  ASSERT_TRUE(StoreRoomCat(attic, "Attic", "", red));
  EXPECT_TRUE(ApplyCatChanges(count, parts, missing, true, false));
  const auto libInd = [](int32_t ind) { return reinterpret_cast<const Room*>(GetRoomRec(ind))->libInd; };
  EXPECT_EQ(libInd(inHall), fancy);
  EXPECT_EQ(libInd(inBath), plain);
  EXPECT_EQ(libInd(inAttic), plain);
  EXPECT_EQ(CategoryOf(inHall), hall);
  DropSavedAttrBlock();
  DisposeHdl(parts);
  DisposeHdl(missing);
  ResetLoadedLib();
}

}  // namespace room_cat_apply_test
