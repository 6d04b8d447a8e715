// The room tool's stamp services: the default room written into a stamp's parameters and read back,
// a room category's stamp part found by its name, and the tool's stamp and parameters following its
// category.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/memo_handles.h"
#include "database/par_records.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/room_cat_dlg.h"
#include "library/room_stamp_part.h"
#include "settings/default_settings.h"
#include "support/database_fixture.h"
#include "support/room_cat_records.h"
#include "tools/room_tool.h"

namespace room_stamp_values_test {

namespace {

class RoomStampValues : public LibFolderFixtureOn<DatabaseFixture> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<DatabaseFixture>::SetUp();
    InitMemoHeap();
    saved_ = ToolDefaults();
    ResetRoomTool();
    ASSERT_EQ(InitLibPartDefaults(), 0);
  }
  void TearDown() override {
    ResetRoomTool();
    ToolDefaults() = saved_;
    ResetLoadedLib();
    DisposeLibPartDefaults();
    LibFolderFixtureOn<DatabaseFixture>::TearDown();
  }

  // A room category naming a stamp part; its index.
  static int16_t AddCat(const char* name, const char* stamp) { return testroomcats::AddRoomCatRecord(name, stamp); }
  // A room-stamp part present in the library (no file: its data are made, not read).
  static int32_t AddStampPart(const char* title) { return testroomcats::AddRoomStampPart(title); }

  static std::string Text(tb::Handle list, const char* name) {
    char text[256] = {};
    double value = 0;
    int16_t type = 0;
    if (!GetParValueEx(&list, name, text, &value, &type, nullptr) || type != kParString) return "<none>";
    return text;
  }
  static double Number(tb::Handle list, const char* name) {
    char text[256] = {};
    double value = 0;
    int16_t type = 0;
    if (!GetParValueEx(&list, name, text, &value, &type, nullptr) || type == kParString) return -1e300;
    return value;
  }

  ToolDefaultsRec saved_{};
};

// The six values go into the list from the default room and come back from it; the number is the
// settings' room number.
TEST_F(RoomStampValues, TheDefaultRoomGoesIntoAStampsParametersAndBack) {
  DefaultRoomRec& room = ToolDefaults().defaultRoom;
  std::snprintf(room.name, sizeof room.name, "Office");
  room.baseLevel = 0.15;
  room.height = 2.6;
  room.floorThick = 0.2;
  room.labelSize = 4.0;
  std::snprintf(RoomToolSettings().numberText, sizeof RoomToolSettings().numberText, "A7");
  tb::Handle list = NewDefRoomStampParams();
  ASSERT_NE(list, nullptr);
  PutRoomStampValues(list);
  EXPECT_EQ(Text(list, "ROOM_NAME"), "Office");
  EXPECT_EQ(Text(list, "ROOM_NUMBER"), "A7");
  EXPECT_DOUBLE_EQ(Number(list, "ROOM_BASELEV"), 0.15);
  EXPECT_DOUBLE_EQ(Number(list, "ROOM_HEIGHT"), 2.6);
  EXPECT_DOUBLE_EQ(Number(list, "ROOM_FL_THICK"), 0.2);
  EXPECT_DOUBLE_EQ(Number(list, "ROOM_LSIZE"), 4.0);
  EXPECT_DOUBLE_EQ(Number(list, "ROOM_AREA"), 0.0) << "the other parameters stay";

  // Back: the values of another list become the default room's.
  int32_t size = GetHdlSize(list);
  ASSERT_EQ(SetParValue(list, &size, -1, "ROOM_NAME", 0, "Kitchen", true, nullptr), 0);
  ASSERT_EQ(SetParValue(list, &size, -1, "ROOM_NUMBER", 0, "B12", true, nullptr), 0);
  ASSERT_EQ(SetParValue(list, &size, -1, "ROOM_HEIGHT", 3.1, nullptr, true, nullptr), 0);
  GetRoomStampValues(list);
  EXPECT_STREQ(room.name, "Kitchen");
  EXPECT_STREQ(RoomToolSettings().numberText, "B12");
  EXPECT_DOUBLE_EQ(room.height, 3.1);
  EXPECT_DOUBLE_EQ(room.baseLevel, 0.15);
  KillHandle(&list);
}

// Lists from parts and plans: what a list lacks is not added, a record of the other type is neither
// written nor read, a text longer than the field is cut, a value that is not finite is not taken, and
// an empty list is left.
TEST_F(RoomStampValues, OddListsChangeOnlyWhatFits) {
  DefaultRoomRec& room = ToolDefaults().defaultRoom;
  room.height = 2.5;
  tb::Handle list = nullptr;
  ASSERT_EQ(AppendParRecord(&list, nullptr, "ROOM_NAME", 4, 7.0, nullptr, nullptr), 0);       // a number
  ASSERT_EQ(AppendParRecord(&list, nullptr, "ROOM_HEIGHT", kParString, 0, "high", nullptr), 0);  // a text
  ASSERT_EQ(AppendParRecord(&list, nullptr, "ROOM_NUMBER", kParString, 0, std::string(40, '9').c_str(), nullptr), 0);
  ASSERT_EQ(AppendParRecord(&list, nullptr, "ROOM_BASELEV", 2, std::numeric_limits<double>::infinity(), nullptr,
                            nullptr),
            0);
  const std::string before(*list, static_cast<size_t>(GetHdlSize(list)));
  GetRoomStampValues(list);
  EXPECT_STREQ(room.name, "") << "a numeric ROOM_NAME is no name";
  EXPECT_DOUBLE_EQ(room.height, 2.5) << "a text ROOM_HEIGHT is no height";
  EXPECT_DOUBLE_EQ(room.baseLevel, 0.0) << "an infinite level is not taken";
  EXPECT_EQ(std::string(RoomToolSettings().numberText), std::string(31, '9'));

  PutRoomStampValues(list);
  EXPECT_DOUBLE_EQ(Number(list, "ROOM_NAME"), 7.0);
  EXPECT_EQ(Text(list, "ROOM_HEIGHT"), "high");
  EXPECT_FALSE(HasPar(list, "ROOM_LSIZE")) << "nothing is added";
  EXPECT_NE(std::string(*list, static_cast<size_t>(GetHdlSize(list))), before) << "the number was written";

  tb::Handle empty = NewHdl(0);
  PutRoomStampValues(empty);
  EXPECT_EQ(GetHdlSize(empty), 0);
  GetRoomStampValues(nullptr);
  PutRoomStampValues(nullptr);
  KillHandle(&empty);
  KillHandle(&list);
}

// A category's stamp: the present part of its name, the title's missing entry when the library has
// none (entered once), and 0 without a category or a name.
TEST_F(RoomStampValues, ACategoryNamesItsStampPart) {
  const int32_t office = AddStampPart("Office Stamp");
  const int16_t withPart = AddCat("Office", "office stamp");
  const int16_t withGone = AddCat("Store", "Gone Stamp");
  const int16_t without = AddCat("Hall", "");
  EXPECT_EQ(GetRoomCategoryStamp(withPart), office) << "the title is compared without case";
  const int32_t gone = GetRoomCategoryStamp(withGone);
  ASSERT_GT(gone, office);
  LoadedLibPartInfo info{};
  ASSERT_TRUE(GetLoadedLibPart(gone, &info));
  EXPECT_NE(info.flags & kLibPartMissing, 0);
  EXPECT_EQ(info.kind, kLibKindRoomStamp);
  EXPECT_EQ(GetRoomCategoryStamp(withGone), gone) << "the missing entry is entered once";
  EXPECT_EQ(GetRoomCategoryStamp(without), 0);
  EXPECT_EQ(GetRoomCategoryStamp(0), 0);
  EXPECT_EQ(GetRoomCategoryStamp(static_cast<int16_t>(withGone + 20)), 0);
}

// The tool takes its category's stamp part and a parameter list read anew with the default room's
// values; while the part stays, the list (with the user's values) is left unless forced.
TEST_F(RoomStampValues, TheToolsStampFollowsItsCategory) {
  const int32_t office = AddStampPart("Office Stamp");
  const int16_t cat = AddCat("Office", "Office Stamp");
  const int16_t other = AddCat("Store", "Store Stamp");
  ToolDefaults().roomCategory = cat;
  std::snprintf(ToolDefaults().defaultRoom.name, sizeof ToolDefaults().defaultRoom.name, "Office 1");
  ToolDefaults().defaultRoom.height = 2.8;
  UpdateRoomStampPars(false);
  EXPECT_EQ(RoomToolSettings().stampPart, office);
  tb::Handle& list = RoomParList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Text(list, "ROOM_NAME"), "Office 1");
  EXPECT_DOUBLE_EQ(Number(list, "ROOM_HEIGHT"), 2.8);

  int32_t size = GetHdlSize(list);
  ASSERT_EQ(SetParValue(list, &size, -1, "ROOM_AREA", 12.0, nullptr, true, nullptr), 0);
  UpdateRoomStampPars(false);
  EXPECT_DOUBLE_EQ(Number(list, "ROOM_AREA"), 12.0) << "the same part: the list stays";
  UpdateRoomStampPars(true);
  EXPECT_DOUBLE_EQ(Number(list, "ROOM_AREA"), 0.0) << "forced: read anew";

  // Another category: its part (missing here) with the default room-stamp list.
  ToolDefaults().roomCategory = other;
  UpdateRoomStampPars(false);
  const int32_t store = RoomToolSettings().stampPart;
  LoadedLibPartInfo info{};
  ASSERT_TRUE(GetLoadedLibPart(store, &info));
  EXPECT_STREQ(info.title, "Store Stamp");
  EXPECT_EQ(Text(list, "ROOM_NAME"), "Office 1");

  // A category that no longer exists gives way to the first live one.
  ASSERT_EQ(DeleteAttr(kAttrRoomCat, other), 0);
  UpdateRoomStampPars(false);
  EXPECT_EQ(ToolDefaults().roomCategory, cat);
  EXPECT_EQ(RoomToolSettings().stampPart, office);
}

// A room whose stamp part is missing keeps its room values when its parameters are brought in line
// with the part: missing stamps share the room properties list.
TEST_F(RoomStampValues, ARoomOfAMissingStampKeepsItsValues) {
  tb::Handle shared = GetRoomDefaultParList();
  ASSERT_NE(shared, nullptr);
  tb::Handle records = nullptr;
  GetLibPartParList(0, shared, false, &records, nullptr, nullptr, false);
  ASSERT_NE(records, nullptr);
  EXPECT_TRUE(HasPar(records, "ROOM_NAME"));
  EXPECT_TRUE(HasPar(records, "ROOM_HEIGHT"));
  KillHandle(&records);

  const int32_t gone = FindOrAddLibPart("Gone Stamp", kLibKindRoomStamp, false);
  ASSERT_GT(gone, 0);
  tb::Handle own = NewDefRoomStampParams();
  int32_t size = GetHdlSize(own);
  ASSERT_EQ(SetParValue(own, &size, -1, "ROOM_NAME", 0, "Pantry", true, nullptr), 0);
  Room r{};
  r.head.state = 1;
  r.head.layer = 1;
  r.libInd = gone;
  StoreHandleMemo(&r.addPar, own);
  ASSERT_NE(r.addPar, 0);
  const int32_t ind = NewRoomInd();
  PutRoomRec(ind, &r);
  SyncElemPars(ind, gone, kLibKindRoomStamp);
  Room now;
  std::memcpy(&now, GetElemRec(kRoomType, ind), sizeof now);
  tb::Handle pars = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(GetAddParMemo(now.addPar, &pars, &count, false));
  EXPECT_EQ(Text(pars, "ROOM_NAME"), "Pantry");
  KillHandle(&pars);
  KillHandle(&own);
}

}  // namespace

}  // namespace room_stamp_values_test
