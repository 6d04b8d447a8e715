// The running listing's column layout (read from string list 512, built-in tables on a bad item with
// one note per load) and its value arrays (emptied between stories, the component summary keeping
// names and totals), the blank-text test and the label texts.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/number_texts.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "listing/list_columns.h"
#include "listing/list_run.h"
#include "listing/list_val_arrays.h"
#include "list_texts_fixture.h"
#include "platform/toolbox/memory.h"
#include "support/alert_rig.h"
#include "support/database_fixture.h"

namespace list_run_data_test {

namespace {

using list_texts_fixture::ListFiles;

// Exercises the loading and emptying of a listing run through two fixtures. Each fixture zeroes
// its own ListRun and makes it the current one, because the calls that load, create and empty take
// no run and work on whichever is current; the tests then look at the results in run_. The column
// tests also choose the working units first, since these decide both which item of the list is
// read and which decimal digit a width gets. The value-array tests stand on a database, which the
// label records need.
void SetUnits(int16_t unit, int16_t decimals) {
  UnitPrefs u = GetWorkingUnits();
  u.lengthUnit = unit;
  u.lengthDecimals = decimals;
  SetWorkingUnits(u);
}

// Takes the whole table, so that one comparison also covers the zero entries after the used
// columns.
std::vector<int16_t> Table(const int16_t* t) { return std::vector<int16_t>(t, t + kListColEntries); }

class ListColumns : public ListFiles {
 protected:
  void SetUp() override {
    ListFiles::SetUp();
    InitNumberTexts();
    SetUnits(1, 2);
    StartAlertRig();
    ClearShownAlerts();
    run_ = ListRun{};
    SetCurListRun(&run_);
  }
  void TearDown() override {
    // run_ dies with the fixture, so the current-run pointer must be cleared before then.
    SetCurListRun(nullptr);
    StopAlertRig();
    InitNumberTexts();
    ListFiles::TearDown();
  }
  ListRun run_{};
};

TEST_F(ListColumns, EntriesAreReadFromTheText) {
  // Widths are stored in tenths of a character. Commas, semicolons, blanks and letters all
  // separate numbers, and text after the last needed number does no harm. In item 1, 12.5 becomes
  // 12 characters plus the 2 current decimals, so 122, while the 3.4 of item 3 stays 34.
  AddStrList(512, {"8, 5, 12.5 # walls", "8;5;12.6", "a7b2.2c3.4 d", "x 255", "x 256", "8 5", "3276.8 1 1",
                   "99999999999 1 1"});
  int16_t t[kListColEntries];
  struct Case {
    int16_t item, count;
    bool failed;
    std::vector<int16_t> first;
  } const cases[] = {
      {1, 3, false, {80, 50, 122}},   // .5 and above: the current decimals
      {3, 3, false, {70, 22, 34}},    // letters separate; .0 to .4 keep their digit
      {4, 1, false, {2550}},          // the whole line's width
      {5, 1, true, {}},               // wider than the line
      {6, 3, true, {}},               // too few numbers
      {7, 3, true, {}},               // beyond an int16
      {8, 3, true, {}},
  };
  for (const Case& c : cases) {
    // The result is true on failure. In item 7, 3276.8 would be 32768 tenths, one more than an
    // int16 holds.
    EXPECT_EQ(ReadListColumns(t, c.item, c.count), c.failed) << c.item;
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(t[i], c.first[i]) << c.item << " " << i;
    if (!c.failed) {
      // A successful read leaves a zero behind the last wanted entry.
      EXPECT_EQ(t[c.count], 0) << c.item;
    }
  }
  // Imperial units read the next item.
  SetUnits(6, 2);
  // Item 1 is asked for, but item 2 is read: each table has its metric text at an odd item and the
  // imperial one right after it.
  EXPECT_FALSE(ReadListColumns(t, 1, 3));
  EXPECT_EQ(Table(t), (std::vector<int16_t>{80, 50, 122, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ListColumns, SumsOverTheLineFail) {
  // Ten entries of 25.6 characters add up to 256 characters; ten of 25.5 to 255.
  AddStrList(512, {"25.6 25.6 25.6 25.6 25.6 25.6 25.6 25.6 25.6 25.6", "", "25.5 25.5 25.5 25.5 25.5 25.5 25.5 25.5 25.5 25.5"});
  int16_t t[kListColEntries];
  EXPECT_TRUE(ReadListColumns(t, 1, 10));
  EXPECT_FALSE(ReadListColumns(t, 3, 10));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t[i], 252) << "25.5 shows the current decimals";
}

TEST_F(ListColumns, TheNationalTablesLoadWithoutANote) {
  LoadListColumns();
  EXPECT_TRUE(ShownAlerts().empty());
  for (int32_t t = 0; t < kListColTableCount; ++t) {
    int16_t builtIn[kListColEntries];
    BuiltInListColumns(t, builtIn);
    EXPECT_EQ(Table(run_.columns[t]), Table(builtIn)) << "table " << t << " matches its built-in form";
  }
}

TEST_F(ListColumns, ABadItemTakesTheBuiltInTableWithOneNote) {
  // 12 numbers where the walls need 13, and an empty roofs item.
  std::vector<std::string> items(16, "");
  items[0] = "8 5 12.5 12.5 12.5 8 14 10.5 16 10.5 12 7";
  items[2] = "32, 4, 15, 8, 14, 10.5, 10.5, 10.5, 13.5, 27.5, 12, 7, 12";
  AddStrList(512, items);
  LoadListColumns();
  EXPECT_EQ(Table(run_.columns[kWallCols]),
            (std::vector<int16_t>{80, 50, 122, 122, 122, 80, 140, 102, 160, 102, 120, 70, 120}));
  // Entry 9 is the 27.5 of the text: 27 characters and 2 decimals.
  EXPECT_EQ(run_.columns[kOpeningCols][9], 272);
  EXPECT_EQ(ShownAlerts().size(), 1u) << "one note per load";
  // Clearing first shows that the limit of one note starts afresh with each load and is not kept
  // for the session.
  ClearShownAlerts();
  LoadListColumns();
  EXPECT_EQ(ShownAlerts().size(), 1u) << "and again at the next load";
  // Imperial built-in tables: 4 decimals' width, none shown.
  SetUnits(6, 2);
  int16_t t[kListColEntries];
  BuiltInListColumns(kWallCols, t);
  EXPECT_EQ(t[2], 130);
  BuiltInListColumns(kCompSumCols, t);
  EXPECT_EQ(Table(t), (std::vector<int16_t>{270, 100, 120, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

class ListValArrays : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    run_ = ListRun{};
    SetCurListRun(&run_);
  }
  void TearDown() override {
    // The arrays are found through the current run, so they must go before it is cleared. This
    // call also has to cope with arrays already disposed of by a test, or never created.
    DisposeListValArrays();
    SetCurListRun(nullptr);
    DatabaseFixture::TearDown();
  }
  ListRun run_{};
};

TEST_F(ListValArrays, EmptyingKeepsTheSummaryNamesAndTotals) {
  NewListValArrays();
  for (const ListValArray& a : run_.vals) {
    ASSERT_NE(a.data, nullptr);
    // A new array is a real handle of size zero, so later code can grow it without a nil test.
    EXPECT_EQ(tb::GetHandleSize(a.data), 0);
  }
  ASSERT_NE(run_.compSums.data, nullptr);
  EXPECT_EQ(run_.keyFilePending[0], 1);
  // A wall array with two records, a summary of two entries.
  tb::SetHandleSize(run_.vals[kWallValArr].data, 64);
  // A nonzero pattern, so that bytes left uncleared would show.
  std::memset(*run_.vals[kWallValArr].data, 0x5A, 64);
  run_.vals[kWallValArr].count = 2;
  run_.vals[kWallValArr].capacity = 2;
  tb::SetHandleSize(run_.compSums.data, 2 * sizeof(CompSum));
  for (int i = 0; i < 2; ++i) {
    CompSum e{};
    e.storyKey = 3;
    e.listCode = 1;
    e.storyQty = 5.0;
    e.totalQty = 7.0;
    e.storyQty2 = 2.0;
    std::snprintf(e.name, sizeof e.name, "brick %d", i);
    std::strcpy(e.unit, "m3");
    std::memcpy(*run_.compSums.data + i * sizeof(CompSum), &e, sizeof e);
  }
  // The loop over the summary must therefore be bounded by the handle's size as well as by count;
  // entries 2 to 4 would lie past its end.
  run_.compSums.count = 5;  // more than the handle holds: only the held entries are touched
  run_.idCount = 4;
  run_.idUsed = 30;
  EmptyListValArrays();
  EXPECT_EQ(run_.vals[kWallValArr].count, 0);
  // The capacity stays because the handle keeps its size: the next story reuses the memory.
  EXPECT_EQ(run_.vals[kWallValArr].capacity, 2);
  for (int i = 0; i < 64; ++i) ASSERT_EQ((*run_.vals[kWallValArr].data)[i], 0) << i;
  for (int i = 0; i < 2; ++i) {
    CompSum e;
    std::memcpy(&e, *run_.compSums.data + i * sizeof(CompSum), sizeof e);
    // The entry no longer belongs to story 3 and its two story quantities restart at zero, while
    // the total of 7.0 runs on across stories.
    EXPECT_EQ(e.storyKey, kStorySumKey);
    EXPECT_EQ(e.storyQty, 0.0);
    EXPECT_EQ(e.storyQty2, 0.0);
    EXPECT_EQ(e.totalQty, 7.0);
    EXPECT_EQ(std::string(e.name), "brick " + std::to_string(i));
    EXPECT_STREQ(e.unit, "m3");
  }
  EXPECT_EQ(run_.idCount, 0);
  EXPECT_EQ(run_.idUsed, 0);
  DisposeListValArrays();
  EXPECT_EQ(run_.vals[kWallValArr].data, nullptr);
  EXPECT_EQ(run_.compSums.data, nullptr);
}

TEST_F(ListValArrays, SwitchesTurnOnEveryKindAndColumn) {
  ListSettings& sets = run_.sets;
  std::memset(&sets, 0, sizeof sets);
  SetAllListKinds();
  // The element kinds are flags 12 to 19; setting them leaves the others off.
  for (int16_t n = 3; n <= 63; ++n) EXPECT_EQ(GetListFlag(sets, n), n >= 12 && n <= 19) << n;
  SetAllListItems();
  // The item columns add 3 to 6 and 20 to 53. Flags 7 to 11 and 54 to 63 stay off, so "all" does
  // not mean every flag in the record.
  for (int16_t n = 3; n <= 63; ++n) EXPECT_EQ(GetListFlag(sets, n), (n >= 3 && n <= 6) || (n >= 12 && n <= 53)) << n;
}

TEST_F(ListValArrays, BlankTextsAndLabelTexts) {
  struct Blank {
    const char* text;
    bool blank;
  } const blanks[] = {{"   \t", true}, {" a", false}, {"", true}, {nullptr, true}, {" \xA0\x85", true}};
  for (const Blank& b : blanks) EXPECT_EQ(IsBlankText(b.text), b.blank) << (b.text ? b.text : "nil");

  // Adds a label by copying its record out, changing it and copying it back. The text field is
  // zeroed first so that a shorter text ends in a zero.
  auto addLabel = [](const char* text, size_t n, uint8_t mode) {
    const int32_t ind = AddRecord(kLabelType, 1);
    Label rec;
    std::memcpy(&rec, GetLabelRec(ind), sizeof rec);
    std::memset(rec.text, 0, sizeof rec.text);
    std::memcpy(rec.text, text, n);
    rec.textMode = mode;
    std::memcpy(GetLabelRec(ind), &rec, sizeof rec);
    return ind;
  };
  const int32_t plain = addLabel("Wall A", 6, 0);
  const int32_t full = addLabel("abcdefghijklmnopqrstuvwxyz", 26, 1);
  const int32_t blank = addLabel("   ", 3, 1);
  const int32_t gone = addLabel("gone", 4, 1);
  // State 0 marks the record as deleted, though its index still lies within the table.
  SetRecState(kLabelType, gone, 0);
  char text[32];
  uint8_t autoByte = 0;
  EXPECT_STREQ(GetLabelTextOf(plain, &autoByte, text), "Wall A");
  EXPECT_EQ(autoByte, 0);
  EXPECT_STREQ(GetLabelTextOf(full, &autoByte, text), "") << "26 characters are too long";
  // The mode is reported even when the text itself is refused.
  EXPECT_EQ(autoByte, 1);
  EXPECT_STREQ(GetLabelTextOf(blank, &autoByte, text), "");
  // A deleted label, index 0 and an index past the table all give 255, which tells "no such label"
  // from a label whose text is merely empty.
  for (int32_t ind : {gone, 0, full + 100}) {
    EXPECT_STREQ(GetLabelTextOf(ind, &autoByte, text), "") << ind;
    EXPECT_EQ(autoByte, 255) << ind;
  }
}

}  // namespace

}  // namespace list_run_data_test
