// The room listing's parts that the program test does not reach case by case: the order of the rooms
// (story or category first, numbers as numbers or as texts, a deleted category), the layout lists of
// string list 412, the component totals, the base level's prefix, the slices of the area tables and
// the summaries of a whole run into a spreadsheet file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/number_texts.h"
#include "database/par_records.h"
#include "database/selection.h"
#include "dimensions/room_fixture.h"
#include "dimensions/room_sort.h"
#include "geom/elem_record_fields.h"
#include "list_texts_fixture.h"
#include "listing/list_output.h"
#include "listing/list_settings.h"
#include "listing/list_state.h"
#include "listing/room_listing.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "support/test_output.h"

namespace room_listing_test {

namespace {

using list_texts_fixture::ListFiles;

// ---- The order of the rooms ----

class RoomOrder : public RoomFixture {};

RoomSortItem Item(int32_t room, int16_t story, const char* code) {
  RoomSortItem e{};
  e.room = room;
  e.story = story;
  std::snprintf(e.catCode, sizeof e.catCode, "%s", code);
  return e;
}

std::string Order(const std::vector<RoomSortItem>& items, const std::vector<int32_t>& rooms) {
  std::string out;
  for (const RoomSortItem& e : items) {
    for (size_t k = 0; k < rooms.size(); ++k) {
      if (rooms[k] == e.room) out += std::to_string(k) + " ";
    }
  }
  return out;
}

TEST_F(RoomOrder, StoryOrCategoryFirstThenTheRoomNumbers) {
  const shapes::Poly sq = PolyOf({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  const int32_t r0 = AddRoom(sq, {}, 0, true, "R", "1"), r1 = AddRoom(sq, {}, 0, true, "R", "2");
  const int32_t r2 = AddRoom(sq, {}, 1, true, "R", "3"), r3 = AddRoom(sq, {}, 1, true, "R", "4");
  const std::vector<int32_t> rooms{r0, r1, r2, r3};
  // Codes B and a on stories 0 and 1; codes compare without case.
  const std::vector<RoomSortItem> items{Item(r0, 0, "B"), Item(r1, 0, "a"), Item(r2, 1, "B"), Item(r3, 1, "a")};
  std::vector<RoomSortItem> byStory = items, byCat = items;
  SortRoomItems(&byStory, true);
  SortRoomItems(&byCat, false);
  EXPECT_EQ(Order(byStory, rooms), "1 0 3 2 ");  // 0 a, 0 B, 1 a, 1 B
  EXPECT_EQ(Order(byCat, rooms), "1 3 0 2 ");    // a 0, a 1, B 0, B 1
  const struct {
    const char* a;
    const char* b;
    int sign;
  } numbers[] = {{"9", "10", -1}, {"10", "9", 1}, {"9", "10b", 1}, {"10b", "9", -1}, {"7", "7", 0},
                 {"A2", "a2", 0}, {"2 ", "10", -1}, {"2x", "10", 1}};
  for (const auto& c : numbers) {
    const int got = CompareRoomNumberTexts(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " / " << c.b;
  }
  // The comparators read the numbers of the rooms themselves.
  const int32_t n9 = AddRoom(sq, {}, 0, true, "R", "9"), n10 = AddRoom(sq, {}, 0, true, "R", "10");
  const int32_t n10b = AddRoom(sq, {}, 0, true, "R", "10b");
  const RoomSortItem i9 = Item(n9, 0, "a"), i10 = Item(n10, 0, "a"), i10b = Item(n10b, 0, "a");
  EXPECT_LT(CompareRoomsByStory(&i9, &i10), 0);
  EXPECT_LT(CompareRoomsByCategory(&i9, &i10), 0);
  EXPECT_GT(CompareRoomsByStory(&i9, &i10b), 0);
  EXPECT_GT(CompareRoomsByCategory(&i9, &i10b), 0);
}

TEST_F(RoomOrder, ARoomOfADeletedCategoryHasAnEmptyCodeAndComesFirst) {
  const shapes::Poly sq = PolyOf({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  const int32_t r = AddRoom(sq, {}, 0, true, "R", "1");
  elemfields::Write<int16_t>(Rec<Room>(kRoomType, r), elemfields::kRoomCategory, 77);
  const RoomSortItem made = MakeRoomSortItem(r);
  EXPECT_EQ(made.catIndex, 77);
  EXPECT_STREQ(made.catCode, "");
  EXPECT_STREQ(made.catName, "");
  std::vector<RoomSortItem> items{Item(r + 1000, 0, "a"), made};
  SortRoomItems(&items, false);
  EXPECT_EQ(items[0].room, r);
  // An index past the table gives an empty item of no story.
  const RoomSortItem none = MakeRoomSortItem(GetElemCount(kRoomType, nullptr, false) + 5);
  EXPECT_STREQ(none.catCode, "");
  EXPECT_EQ(none.story, 0);
}

// ---- String list 412 ----

class RoomListTexts : public ListFiles {
 protected:
  void SetUp() override {
    ListFiles::SetUp();
    units_ = GetWorkingUnits();
  }
  void TearDown() override {
    SetWorkingUnits(units_);
    ListFiles::TearDown();
  }
  UnitPrefs units_{};
};

TEST_F(RoomListTexts, ReadIntListReadsCommaSeparatedNumbersUpToTheComment) {
  AddStrList(412, {"0,5,20,44,54,32,16,3,2 # columns", "1, 2.9, -3.7 ,4", "1,2", "1,2,40000", "7,8,9 #", "x,1"});
  const struct {
    int16_t item, count;
    bool ok;
    std::vector<int16_t> want;
  } cases[] = {
      {1, 9, true, {0, 5, 20, 44, 54, 32, 16, 3, 2}},
      {2, 4, true, {1, 2, -3, 4}},  // truncated towards zero, blanks around the numbers
      {3, 3, false, {1, 2}},        // too few: the values read stay, the list fails
      {4, 3, false, {1, 2}},        // a number that no int16 holds
      {5, 3, true, {7, 8, 9}},
      {6, 2, false, {}},
  };
  for (const auto& c : cases) {
    std::vector<int16_t> out(static_cast<size_t>(c.count), -99);
    EXPECT_EQ(ReadIntList(412, c.item, c.count, out.data()), c.ok) << c.item;
    for (size_t k = 0; k < c.want.size(); ++k) EXPECT_EQ(out[k], c.want[k]) << c.item << " " << k;
  }
  // With an imperial length unit the next item is read.
  UnitPrefs imperial = GetWorkingUnits();
  imperial.lengthUnit = 5;
  SetWorkingUnits(imperial);
  std::vector<int16_t> out(4, 0);
  EXPECT_TRUE(ReadIntList(412, 1, 4, out.data()));
  EXPECT_EQ(out, (std::vector<int16_t>{1, 2, -3, 4}));
}

TEST_F(RoomListTexts, TheRunsLayoutFallsBackToTheDefaultsAsAWhole) {
  AddStrList(412, {"1,2,3", "1,2,3", "5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5", "x"});
  ASSERT_TRUE(BeginRoomListRun(nullptr, 0));
  const RoomListRun* run = CurRoomListRun();
  ASSERT_NE(run, nullptr);
  const int16_t layout[] = {0, 5, 20, 44, 54, 32, 16, 3, 2};
  for (int k = 0; k < kRlLayoutCount; ++k) EXPECT_EQ(run->layout[k], layout[k]) << k;
  for (int k = 0; k < kRlDecCount; ++k) EXPECT_EQ(run->decimals[k], 5) << k;
  EndRoomListRun();
  EXPECT_EQ(CurRoomListRun(), nullptr);
  EXPECT_EQ(RoomGroupTotals(), nullptr);
}

TEST_F(RoomListTexts, ComponentTotalsAddByNameWithoutCaseUnderTheFirstsNameAndUnit) {
  tb::Handle table = tb::NewHandle(0);
  int32_t count = 0, cap = 0;
  ASSERT_TRUE(AddCompTotal(table, &count, &cap, "Paint", "m2", 2.5));
  ASSERT_TRUE(AddCompTotal(table, &count, &cap, "paint", "l", 1.25));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(cap, 10);
  auto* e = reinterpret_cast<CompTotal*>(*table);
  EXPECT_STREQ(e[0].name, "Paint");
  EXPECT_STREQ(e[0].unit, "m2");
  EXPECT_DOUBLE_EQ(e[0].quantity, 3.75);
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(AddCompTotal(table, &count, &cap, ("c" + std::to_string(i)).c_str(), "", i));
  EXPECT_EQ(count, 13);
  EXPECT_EQ(cap, 20);
  e = reinterpret_cast<CompTotal*>(*table);
  EXPECT_STREQ(e[12].name, "c11");
  EXPECT_DOUBLE_EQ(e[12].quantity, 11.0);
  tb::DisposeHandle(table);
}

// ---- Writers into a file ----

// A run whose lines go into a file of the test's folder; Text() reads what was written.
class RoomListFile : public ListFiles {
 protected:
  void Start() {
    // A new file for each run of the test (a file of the same name would be written over in place).
    name_ = "out" + std::to_string(++runs_) + ".txt";
    ref_ = OpenFile(name_, tb::fsWrPerm);
    ASSERT_NE(ref_, 0);
    ASSERT_TRUE(BeginRoomListRun(nullptr, ref_));
    units_ = GetWorkingUnits();
  }
  std::string Text() {
    EndRoomListRun();
    SetWorkingUnits(units_);
    if (ref_ != 0) tb::FSClose(ref_);
    ref_ = 0;
    return Read(name_);
  }
  void TearDown() override {
    if (ref_ != 0) Text();
    ListFiles::TearDown();
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find("\r\n", at);
      if (end == std::string::npos) break;
      out.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }
  int16_t ref_ = 0;
  int runs_ = 0;
  std::string name_;
  UnitPrefs units_{};
};

TEST_F(RoomListFile, TheBaseLevelHasItsPrefixInTheWindowFormOnly) {
  Start();
  tb::Handle pars = nullptr;
  for (double level : {0.0, 1.2, -0.5}) {
    if (pars != nullptr) tb::DisposeHandle(pars);
    pars = nullptr;
    AppendParRecord(&pars, nullptr, "ROOM_BASELEV", 1, level, nullptr, nullptr);
    PutRoomParLine(14, 14, pars, 1, 0);
    PutRoomParCells(14, 14, pars, 1, 0);
  }
  tb::DisposeHandle(pars);
  const std::vector<std::string> lines = Lines(Text());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[0].find("+/-0.00"), std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find("+1.20"), std::string::npos) << lines[2];
  EXPECT_NE(lines[4].find("-0.50"), std::string::npos) << lines[4];
  EXPECT_EQ(lines[4].find("+"), std::string::npos) << lines[4];
  for (size_t k : {1u, 3u, 5u}) {
    EXPECT_EQ(lines[k].find('+'), std::string::npos) << lines[k];
    EXPECT_EQ(lines[k].rfind("\t\t\t\tBase level\t", 0), 0u) << "label in cell 4\n" << lines[k];
  }
  EXPECT_NE(lines[3].find("\t1.20"), std::string::npos) << lines[3];
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  return t;
}

// The header lines of the area table slices: their story titles and whether a total column follows.
std::vector<std::string> SliceHeads(const std::vector<std::string>& lines) {
  std::vector<std::string> heads;
  for (const std::string& l : lines) {
    if (l.rfind("Category", 0) != 0) continue;
    std::string head;
    std::stringstream cells(l);
    std::string cell;
    std::getline(cells, cell, '\t');  // the title
    while (std::getline(cells, cell, '\t')) {
      const size_t b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
      cell = b == std::string::npos ? "" : cell.substr(b, e - b + 1);
      head += cell == "Total" ? "T" : !cell.empty() && cell.back() == '.' ? "s" : "?";
    }
    heads.push_back(head);
  }
  return heads;
}

TEST_F(RoomListFile, AreaTablesComeInSlicesWithTheTotalInTheLastOne) {
  const struct {
    int16_t stories;
    std::vector<std::string> heads;
  } cases[] = {{3, {"sss", "T"}}, {4, {"sss", "sT"}}, {2, {"ssT"}}, {6, {"sss", "sss", "T"}}};
  for (const auto& c : cases) {
    Start();
    RoomListRun* run = CurRoomListRun();
    ASSERT_NE(run, nullptr);
    run->firstStory = 0;
    run->lastStory = static_cast<int16_t>(c.stories - 1);
    run->storyCount = c.stories;
    run->catSlots = 3;
    std::vector<double> table(static_cast<size_t>(3 * c.stories), 0.0);
    // Category 2 is no valid category here: its row is not written, its areas count in the totals.
    for (int16_t s = 0; s < c.stories; ++s) table[static_cast<size_t>(2 * c.stories + s)] = 1.5 + s;
    PutRoomAreaTables(table.data());
    const std::vector<std::string> lines = Lines(Text());
    EXPECT_EQ(SliceHeads(lines), c.heads) << c.stories << "\n" << Joined(lines);
    double grand = 0.0;
    for (int16_t s = 0; s < c.stories; ++s) grand += 1.5 + s;
    char want[64];
    std::snprintf(want, sizeof want, "%.2f", grand);
    size_t totals = 0;
    for (const std::string& l : lines) {
      if (l.rfind("Total", 0) == 0) ++totals;
    }
    EXPECT_EQ(totals, c.heads.size()) << "a totals line per slice";
    bool grandShown = false;
    for (const std::string& l : lines) {
      if (l.rfind("Total", 0) == 0 && l.size() >= std::strlen(want) &&
          l.compare(l.size() - std::strlen(want), std::strlen(want), want) == 0)
        grandShown = true;
    }
    EXPECT_TRUE(grandShown) << want;
  }
}

TEST_F(RoomListFile, TheFileTableHasEveryStoryInOneRowAndTheTotalLast) {
  Start();
  RoomListRun* run = CurRoomListRun();
  ASSERT_NE(run, nullptr);
  run->firstStory = -1;
  run->lastStory = 3;
  run->storyCount = 5;
  run->catSlots = 2;
  std::vector<double> table(10, 0.25);
  PutRoomAreaTableCells(table.data());
  const std::vector<std::string> lines = Lines(Text());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Room areas by category and story");
  auto cells = [](const std::string& l) { return static_cast<size_t>(std::count(l.begin(), l.end(), '\t')) + 1; };
  EXPECT_EQ(cells(lines[2]), 7u) << lines[2];
  EXPECT_EQ(lines[2].substr(lines[2].rfind('\t') + 1), "Total");
  EXPECT_EQ(lines.back(), "Total\t0.50\t0.50\t0.50\t0.50\t0.50\t2.50");
}

// The headings of a group in the file: the major one in cell 0, the other in cell 1; with both
// majors asked for, the story keeps cell 0 and the category takes cell 1 (it would otherwise take
// the story's cell); with neither, both go into cell 1 one after the other.
TEST_F(RoomListFile, TheGroupHeadingsTakeCellsZeroAndOneOfTheNextRoomsRow) {
  const RoomListOpts saved = RoomListSets();
  const struct {
    bool storyFirst, categoryMajor;
    const char* row;
  } cases[] = {
      {true, false, "0. \tB Bath"},
      {false, true, "B Bath\t0. "},
      {true, true, "0. \tB Bath"},
      {false, false, "\tB Bath0. "},
  };
  for (const auto& c : cases) {
    SetRoomListFlag(&RoomListSets(), 19, c.storyFirst);
    SetRoomListFlag(&RoomListSets(), 20, c.categoryMajor);
    Start();
    CurRoomListRun()->toFile = 1;
    RoomSortItem item{};
    std::snprintf(item.catCode, sizeof item.catCode, "B");
    std::snprintf(item.catName, sizeof item.catName, "Bath");
    // The order the room loop writes them in.
    if (c.storyFirst) {
      PutStoryHeading(0);
      PutCategoryHeading(&item);
    } else {
      PutCategoryHeading(&item);
      PutStoryHeading(0);
    }
    EndListLine();
    const std::vector<std::string> lines = Lines(Text());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.row) << c.storyFirst << c.categoryMajor;
  }
  RoomListSets() = saved;
}

// ---- A room's walls and a whole run, into a spreadsheet file ----

// A plan of walls and rooms, and a file of a temporary folder that a run writes.
class RoomRunFile : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    folder_ = TestOutputPath("roomrun-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                             "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ASSERT_EQ(tb::HostPathToDirID(folder_, &vol_, &dir_), tb::noErr);
    sets_ = RoomListSets();
    units_ = GetWorkingUnits();
  }
  void TearDown() override {
    if (ref_ != 0) Finish();
    RoomListSets() = sets_;
    SetWorkingUnits(units_);
    std::filesystem::remove_all(folder_);
    RoomFixture::TearDown();
  }
  // The settings: only the flags given are on.
  static void Flags(std::initializer_list<int16_t> on) {
    for (int16_t n = kRoomListFirstFlag; n <= kRoomListLastFlag; ++n) SetRoomListFlag(&RoomListSets(), n, false);
    for (int16_t n : on) SetRoomListFlag(&RoomListSets(), n, true);
  }
  void Start() {
    const std::string name = "run" + std::to_string(++runs_) + ".txt";
    const std::string p = list_texts_fixture::PStr(name);
    ASSERT_EQ(tb::HCreate(vol_, dir_, list_texts_fixture::P(p), tb::FourCC("TEST"), tb::FourCC("TEXT")), tb::noErr);
    ASSERT_EQ(tb::HOpenDF(vol_, dir_, list_texts_fixture::P(p), tb::fsWrPerm, &ref_), tb::noErr);
    name_ = name;
    ASSERT_TRUE(BeginRoomListRun(nullptr, ref_));
    CurRoomListRun()->toFile = 1;
  }
  // The rows written, each with its cells joined by '|'.
  std::vector<std::string> Finish() {
    EndRoomListRun();
    tb::FSClose(ref_);
    ref_ = 0;
    std::ifstream in(folder_ + "/" + name_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<std::string> rows;
    std::string text = s.str(), row;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      if (end == std::string::npos) break;
      row = text.substr(at, end - at);
      for (char& c : row) {
        if (c == '\t') c = '|';
      }
      rows.push_back(row);
      at = end + 2;
    }
    return rows;
  }
  static size_t Rows(const std::vector<std::string>& rows, const std::string& start) {
    return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [&](const std::string& r) {
      return r.rfind(start, 0) == 0;
    }));
  }
  std::string folder_, name_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t ref_ = 0;
  int runs_ = 0;
  RoomListOpts sets_{};
  UnitPrefs units_{};
};

TEST_F(RoomRunFile, EqualWallsOfARoomAreMergedWithTheirCount) {
  WallRing({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2);
  const int32_t r = AddRoom(PolyOf({{{0.2, 0.2}, {3.8, 0.2}, {3.8, 2.8}, {0.2, 2.8}}}));
  const Room room = RoomCopy(r);
  const struct {
    std::vector<int16_t> flags;
    size_t groups;       // rows of the wall thickness, one per listed wall or group
    std::string counts;  // the count rows' values
    size_t uniqueIds;
  } cases[] = {
      {{14}, 2, "2 2 ", 0},              // the two long and the two short walls
      {{14, 13}, 2, "2 2 ", 0},
      {{14, 12}, 4, "", 0},              // never merged: no count row for a single wall
      {{14, 12, 13}, 4, "1 1 1 1 ", 0},  // the count row also for 1
      {{14, 18}, 4, "", 4},              // unique ids shown: nothing merges
  };
  for (const auto& c : cases) {
    for (int16_t n = kRoomListFirstFlag; n <= kRoomListLastFlag; ++n) SetRoomListFlag(&RoomListSets(), n, false);
    for (int16_t n : c.flags) SetRoomListFlag(&RoomListSets(), n, true);
    Start();
    PutRoomWallCells(&room);
    const std::vector<std::string> rows = Finish();
    std::string counts;
    for (const std::string& row : rows) {
      if (row.rfind("||||Count|", 0) == 0 || row.rfind("|||Walls|Count|", 0) == 0) counts += row.substr(row.rfind('|') + 1) + " ";
    }
    const std::string all = [&] {
      std::string t;
      for (const std::string& row : rows) t += row + "\n";
      return t;
    }();
    EXPECT_EQ(Rows(rows, "||||Thickness|") + Rows(rows, "|||Walls|Thickness|"), c.groups) << all;
    EXPECT_EQ(counts, c.counts) << all;
    EXPECT_EQ(Rows(rows, "||||Length|3.60"), c.groups / 2) << all;
    EXPECT_EQ(Rows(rows, "||||Length|2.60"), c.groups / 2) << all;
    EXPECT_EQ(Rows(rows, "||||Unique ID|") + Rows(rows, "|||Walls|Unique ID|"), c.uniqueIds) << all;
  }
}

TEST_F(RoomRunFile, ARoomWithoutParametersListsOnlyItsNameAndNumber) {
  WallRing({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2);
  const int32_t r = AddRoom(PolyOf({{{0.2, 0.2}, {3.8, 0.2}, {3.8, 2.8}, {0.2, 2.8}}}), {}, 0, false);
  Flags({5, 6, 14, 15, 16});
  Start();
  PutRoomBlockCells(r);
  const std::vector<std::string> rows = Finish();
  ASSERT_EQ(rows.size(), 1u) << rows.size();
  EXPECT_EQ(rows[0], "|||Number||");
}

TEST_F(RoomRunFile, TwoGroupsOfTwoRoomsGetTheirSummariesAndTheFinalOneCountsFour) {
  ASSERT_TRUE(NewListSource());
  const shapes::Poly sq = PolyOf({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  // Two categories (indexes only: no category records, so both codes are empty and the numbers
  // decide the order), two rooms each.
  const int16_t cats[] = {1, 1, 2, 2};
  for (int k = 0; k < 4; ++k) {
    const int32_t r = AddRoom(sq, {}, 0, true, "Room", std::to_string(k + 1).c_str());
    elemfields::Write<int16_t>(Rec<Room>(kRoomType, r), elemfields::kRoomCategory, cats[k]);
  }
  Flags({10, 19});
  Start();
  RunRoomListing(true, nullptr);
  const std::vector<std::string> rows = Finish();
  std::string counts;
  for (const std::string& row : rows) {
    if (row.rfind("||||Rooms|", 0) == 0) counts += row.substr(row.rfind('|') + 1) + " ";
  }
  EXPECT_EQ(counts, "2 2 4 ") << [&] {
    std::string t;
    for (const std::string& row : rows) t += row + "\n";
    return t;
  }();
  EXPECT_EQ(Rows(rows, "Summary of the room list"), 1u);
  DisposeListSource();
}

// No room in the scope: nothing is written, not even a summary.
TEST_F(RoomRunFile, NoRoomInTheScopeWritesNothing) {
  ASSERT_TRUE(NewListSource());
  Flags({10, 11, 19});
  Start();
  RunRoomListing(true, nullptr);
  EXPECT_TRUE(Finish().empty());
  DisposeListSource();
}

}  // namespace

}  // namespace room_listing_test
