// The rooms after the room categories dialog's OK: a room whose category was deleted takes the
// fallback category (the first live one); rooms of live categories and rooms without one keep theirs.
#include <gtest/gtest.h>

#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "library/room_cat_dlg.h"
#include "undo_redo_fixture.h"

namespace room_cat_apply_test {

namespace {

constexpr size_t kCategoryAt = 260;

int16_t AddCat(const char* name) {
  RoomCatRec body{};
  int16_t ind = 0;
  EXPECT_EQ(AddAttrWith(kAttrRoomCat, name, 0, reinterpret_cast<const char*>(&body) + kAttrHeadSize,
                        kRoomCatFixedSize - kAttrHeadSize, &ind),
            0);
  return ind;
}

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
  ASSERT_EQ(DeleteAttr(kAttrRoomCat, bath), 0);
  EXPECT_TRUE(ApplyCatChanges());
  EXPECT_EQ(CategoryOf(inBath), hall);
  EXPECT_EQ(CategoryOf(inAttic), attic);
  EXPECT_EQ(CategoryOf(none), 0);
  // Nothing left to change.
  EXPECT_FALSE(ApplyCatChanges());
}

}  // namespace room_cat_apply_test
