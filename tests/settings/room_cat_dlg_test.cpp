// The room categories: records read with their texts terminated, the two orders of the list, new
// categories named "Untitled-N", stores that change nothing keep the record as it was, and dialog
// 1302 answered as a user would (Cancel puts the set back, Delete and New change it on OK).
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "database/par_records.h"
#include "library/loaded_lib.h"
#include "settings/default_settings.h"
#include "library/room_cat_dlg.h"
#include "settings/settings_dlg_rig.h"
#include "support/room_cat_records.h"

namespace room_cat_dlg_test {

namespace {

using setdlgtest::SettingsDlgTest;

constexpr int16_t kRoomCatDlg = 1302;

// A category with a code and a colour; its index.
int16_t AddCat(const char* name, const char* code, uint16_t red) {
  return testroomcats::AddRoomCatRecord(name, "", code, red);
}

std::string NameOf(int16_t cat) {
  RoomCatRec rec{};
  ReadRoomCat(cat, &rec, nullptr);
  return rec.head.name;
}

std::string Order(bool byCode) {
  std::string names;
  tb::Handle h = SortedRoomCats(byCode);
  const int32_t n = GetHdlSize(h) / 2;
  for (int32_t i = 0; i < n; ++i) {
    int16_t cat = 0;
    std::memcpy(&cat, *h + i * 2, 2);
    names += NameOf(cat) + ";";
  }
  DisposeHdl(h);
  return names;
}

}  // namespace

class RoomCatDlg : public SettingsDlgTest {};

TEST_F(RoomCatDlg, TextsWithoutTerminatorsAreCutWhenRead) {
  RoomCatRec body{};
  std::memset(body.catCode, 'c', sizeof body.catCode);
  std::memset(body.stampName, 's', sizeof body.stampName);
  int16_t ind = 0;
  ASSERT_EQ(AddAttrWith(kAttrRoomCat, "Hall", 0, reinterpret_cast<const char*>(&body) + kAttrHeadSize,
                        kRoomCatFixedSize - kAttrHeadSize, &ind),
            0);
  RoomCatRec rec{};
  ASSERT_TRUE(ReadRoomCat(ind, &rec, nullptr));
  EXPECT_EQ(std::strlen(rec.catCode), 15u);
  EXPECT_EQ(std::strlen(rec.stampName), 31u);
  // An index that names nothing gives the empty category, colour all 0xFFFF.
  EXPECT_FALSE(ReadRoomCat(99, &rec, nullptr));
  EXPECT_EQ(rec.rgb[0], 0xFFFF);
  EXPECT_EQ(rec.catCode[0], 0);
}

TEST_F(RoomCatDlg, TheListOrdersByCodeOrByNameIgnoringCase) {
  AddCat("kitchen", "B1", 1);
  AddCat("Bath", "a2", 2);
  AddCat("attic", "C0", 3);
  EXPECT_EQ(Order(true), "Bath;kitchen;attic;");
  EXPECT_EQ(Order(false), "attic;Bath;kitchen;");
}

// A key typed for a row is out of order when the row above has a greater key or the row below a
// smaller one, ignoring case, by the list's order.
TEST_F(RoomCatDlg, ATypedKeyIsOutOfOrderAgainstItsNeighbourRows) {
  AddCat("Bath", "B", 1);
  AddCat("hall", "H", 2);
  AddCat("Office", "O", 3);
  const bool byCode = RoomCatsByCode();
  RoomCatsByCode() = false;
  tb::Handle list = SortedRoomCats(false);  // Bath, hall, Office
  struct Case {
    const char* key;
    int32_t row;
    bool out;
  } const cases[] = {
      {"Garden", 1, false},  // between Bath and Office
      {"GARDEN", 1, false},
      {"Attic", 1, true},    // above Bath
      {"Porch", 1, true},    // below Office
      {"bath", 1, false},    // equal to the row above
      {"Zoo", 0, true},      // the first row against the one below only
      {"Abbey", 0, false},
      {"Annex", 2, true},    // the last row against the one above only
      {"Yard", 2, false},
      {"Attic", 3, false},   // no such row
      {"Attic", -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCatOutOfOrder(c.key, list, c.row), c.out) << c.key << " in row " << c.row;
  EXPECT_FALSE(IsCatOutOfOrder("Attic", nullptr, 1)) << "no list";
  DisposeHdl(list);
  RoomCatsByCode() = byCode;
}

TEST_F(RoomCatDlg, NewCategoriesTakeTheFirstFreeUntitledName) {
  const int16_t first = NewRoomCat(0, nullptr);
  ASSERT_GT(first, 0);
  EXPECT_EQ(NameOf(first), "Untitled-1");
  RoomCatRec rec{};
  ReadRoomCat(first, &rec, nullptr);
  EXPECT_EQ(rec.rgb[1], 0xFFFF);
  const int16_t second = NewRoomCat(0, "");
  EXPECT_EQ(NameOf(second), "Untitled-2");
  // A template gives its code and colour.
  const int16_t hall = AddCat("Hall", "H", 7);
  const int16_t copy = NewRoomCat(hall, "A name longer than thirty-one characters");
  ASSERT_GT(copy, 0);
  ReadRoomCat(copy, &rec, nullptr);
  EXPECT_STREQ(rec.catCode, "H");
  EXPECT_EQ(rec.rgb[0], 7);
  EXPECT_EQ(NameOf(copy), std::string("A name longer than thirty-one characters").substr(0, 31));
}

TEST_F(RoomCatDlg, AStoreThatChangesNothingLeavesTheRecord) {
  const int16_t hall = AddCat("Hall", "H", 7);
  const char* rec = GetAttrRec(kAttrRoomCat, hall);
  const std::string before(rec, kRoomCatFixedSize);
  const uint16_t rgb[3] = {7, 0, 0};
  EXPECT_TRUE(StoreRoomCat(hall, "Hall", "H", rgb));
  EXPECT_EQ(std::string(GetAttrRec(kAttrRoomCat, hall), kRoomCatFixedSize), before);
  EXPECT_TRUE(StoreRoomCat(hall, "Hallway", "H2", rgb));
  RoomCatRec now{};
  ReadRoomCat(hall, &now, nullptr);
  EXPECT_STREQ(now.head.name, "Hallway");
  EXPECT_STREQ(now.catCode, "H2");
  EXPECT_FALSE(StoreRoomCat(hall, "", "H", rgb));
  EXPECT_FALSE(StoreRoomCat(0, "Hall", "H", rgb));
}

TEST_F(RoomCatDlg, ANameIsFreeWhenNoOtherCategoryHasIt) {
  const int16_t hall = AddCat("Hall", "H", 7);
  const int16_t bath = AddCat("Bath", "B", 7);
  EXPECT_TRUE(IsCatNameFree(hall, "Hall"));
  EXPECT_FALSE(IsCatNameFree(bath, "hall"));
  EXPECT_TRUE(IsCatNameFree(bath, "Kitchen"));
  EXPECT_FALSE(IsCatNameFree(bath, ""));
}

TEST_F(RoomCatDlg, WithNoCategoryTheDialogStartsOnANewOneThatCancelRemoves) {
  tb::AnswerModal(kRoomCatDlg, {tb::ClickItem(2)});
  EXPECT_FALSE(RoomCategoriesDlg());
  EXPECT_EQ(CountRoomCats(), 0);
  tb::AnswerModal(kRoomCatDlg, {tb::ClickItem(1)});
  EXPECT_TRUE(RoomCategoriesDlg());
  ASSERT_EQ(CountRoomCats(), 1);
  int16_t found = 0;
  EXPECT_EQ(FindAttrByName(kAttrRoomCat, "Untitled-1", &found), 0);
}

TEST_F(RoomCatDlg, TheTypedNameAndCodeAreStoredOnOKAndNotOnCancel) {
  const int16_t hall = AddCat("Hall", "H", 7);
  ToolDefaults().roomCategory = hall;
  tb::AnswerModal(kRoomCatDlg, {tb::TypeIntoItem(29, "Lobby"), tb::TypeIntoItem(28, "L1"), tb::ClickItem(2)});
  EXPECT_FALSE(RoomCategoriesDlg());
  EXPECT_EQ(NameOf(hall), "Hall");
  tb::AnswerModal(kRoomCatDlg, {tb::TypeIntoItem(29, "Lobby"), tb::TypeIntoItem(28, "L1"), tb::ClickItem(1)});
  EXPECT_TRUE(RoomCategoriesDlg());
  RoomCatRec rec{};
  ReadRoomCat(hall, &rec, nullptr);
  EXPECT_STREQ(rec.head.name, "Lobby");
  EXPECT_STREQ(rec.catCode, "L1");
}

TEST_F(RoomCatDlg, DeleteRemovesTheCurrentCategoryAndTheToolTakesAnother) {
  const int16_t hall = AddCat("Hall", "A", 7);
  const int16_t bath = AddCat("Bath", "B", 7);
  ToolDefaults().roomCategory = bath;
  tb::AnswerModal(kRoomCatDlg, {tb::ClickItem(31), tb::ClickItem(1)});
  EXPECT_TRUE(RoomCategoriesDlg());
  EXPECT_EQ(CountRoomCats(), 1);
  EXPECT_NE(GetAttrRec(kAttrRoomCat, hall), nullptr);
  EXPECT_EQ(GetAttrRec(kAttrRoomCat, bath), nullptr);
  EXPECT_EQ(ToolDefaults().roomCategory, hall);
  // The last category cannot be deleted.
  tb::AnswerModal(kRoomCatDlg, {tb::ClickItem(31), tb::ClickItem(1)});
  EXPECT_TRUE(RoomCategoriesDlg());
  EXPECT_EQ(CountRoomCats(), 1);
}

// A store names the stamp part and keeps the stamp's parameters behind the fixed part; nil keeps
// what the category had; a stamp name longer than its field is refused.
TEST_F(RoomCatDlg, AStoreKeepsTheStampNameAndItsParameters) {
  const int16_t hall = AddCat("Hall", "H", 7);
  const uint16_t rgb[3] = {7, 0, 0};
  tb::Handle pars = nullptr;
  ASSERT_EQ(AppendParRecord(&pars, nullptr, "ROOM_NAME", kParString, 0, "Hall 1", nullptr), 0);
  ASSERT_TRUE(StoreRoomCat(hall, "Hall", "H", rgb, "Plain Stamp", pars));
  RoomCatRec rec{};
  tb::Handle back = NewHdl(0);
  ASSERT_TRUE(ReadRoomCat(hall, &rec, back));
  EXPECT_STREQ(rec.stampName, "Plain Stamp");
  EXPECT_EQ(rec.head.length, kRoomCatFixedSize + GetHdlSize(pars));
  ASSERT_EQ(GetHdlSize(back), GetHdlSize(pars));
  EXPECT_EQ(std::memcmp(*back, *pars, static_cast<size_t>(GetHdlSize(pars))), 0);
  // Nil stamp and parameters: both stay.
  ASSERT_TRUE(StoreRoomCat(hall, "Hallway", "H", rgb));
  ASSERT_TRUE(ReadRoomCat(hall, &rec, back));
  EXPECT_STREQ(rec.stampName, "Plain Stamp");
  EXPECT_EQ(GetHdlSize(back), GetHdlSize(pars));
  EXPECT_FALSE(StoreRoomCat(hall, "Hallway", "H", rgb, std::string(32, 's').c_str()));
  EXPECT_TRUE(StoreRoomCat(hall, "Hallway", "H", rgb, ""));
  ASSERT_TRUE(ReadRoomCat(hall, &rec, nullptr));
  EXPECT_STREQ(rec.stampName, "");
  DisposeHdl(back);
  DisposeHdl(pars);
}

// The bookkeeping of the set: -1 for a free index, the found part for the others (a name the library
// lacks gets a missing entry), 0 without a name.
TEST_F(RoomCatDlg, TheBookkeepingListsEachIndexsStampPart) {
  const int16_t hall = AddCat("Hall", "H", 7);
  const int16_t gone = AddCat("Gone", "G", 7);
  const int16_t bath = AddCat("Bath", "B", 7);
  const uint16_t rgb[3] = {7, 0, 0};
  ASSERT_TRUE(StoreRoomCat(bath, "Bath", "B", rgb, "Nowhere Stamp"));
  ASSERT_EQ(DeleteAttr(kAttrRoomCat, gone), 0);
  int16_t count = 0;
  tb::Handle parts = nullptr, missing = nullptr;
  BuildCatStampParts(&count, &parts, &missing);
  ASSERT_EQ(count, 3);
  ASSERT_NE(parts, nullptr);
  int32_t p[3] = {};
  int16_t m[3] = {};
  std::memcpy(p, *parts, sizeof p);
  std::memcpy(m, *missing, sizeof m);
  EXPECT_EQ(p[hall - 1], 0);
  EXPECT_EQ(p[gone - 1], -1);
  EXPECT_GT(p[bath - 1], 0);
  EXPECT_EQ(m[bath - 1], 1);
  EXPECT_EQ(m[hall - 1], 0);
  DisposeHdl(parts);
  DisposeHdl(missing);
  ResetLoadedLib();
}

// "No part" takes the category's stamp away on OK; Cancel leaves it. The user rests on No part before
// going on: the dialog reads the mouse where the button is let go.
TEST_F(RoomCatDlg, NoPartClearsTheCategorysStampOnOK) {
  const int16_t hall = AddCat("Hall", "H", 7);
  const uint16_t rgb[3] = {7, 0, 0};
  ASSERT_TRUE(StoreRoomCat(hall, "Hall", "H", rgb, "Plain Stamp"));
  ToolDefaults().roomCategory = hall;
  tb::AnswerModal(kRoomCatDlg, {tb::ClickItem(32), tb::PauseModal(2), tb::ClickItem(2)});
  EXPECT_FALSE(RoomCategoriesDlg());
  RoomCatRec rec{};
  ReadRoomCat(hall, &rec, nullptr);
  EXPECT_STREQ(rec.stampName, "Plain Stamp");
  tb::AnswerModal(kRoomCatDlg, {tb::ClickItem(32), tb::PauseModal(2), tb::ClickItem(1)});
  EXPECT_TRUE(RoomCategoriesDlg());
  ReadRoomCat(hall, &rec, nullptr);
  EXPECT_STREQ(rec.stampName, "");
  ResetLoadedLib();
}

}  // namespace room_cat_dlg_test
