// The rows of the script watch palette filled from a real debugging run of a script from memory:
// values and flags by variable kind, a name listed twice, the insertion place, refreshing after a
// step, sending edited values back, the offered names, and cells that are no rows.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "platform/toolbox/lists.h"
#include "script/debugger.h"
#include "script/engine.h"
#include "script/interpreter.h"
#include "script/run_block.h"
#include "support/recording_host.h"
#include "windows/watch_palette.h"

namespace watch_palette_test {

namespace {

class WatchRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRecorder();
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    MakeRecordingEnv(&env_, kScript3D);
    ASSERT_EQ(SetRunEnv(0, &env_), 0);
    const tb::Rect view{0, 0, 200, 200};
    const tb::ListBounds bounds{0, 0, 0, 1};
    list_ = tb::LNew(&view, &bounds, tb::Point{14, 200}, 0, nullptr, tb::kFalse, tb::kFalse, tb::kFalse, tb::kFalse);
    ASSERT_NE(list_, nullptr);
    (**list_).selFlags = tb::lOnlyOne;
  }
  void TearDown() override {
    DebugRunEnd();
    tb::LDispose(list_);
    if (text_ != nullptr) DisposeHdl(text_);
    StopQZLEngine(1);
  }
  void Begin(const std::string& text) {
    text_ = NewHdl(static_cast<int32_t>(text.size()));
    std::memcpy(*text_, text.data(), text.size());
    ASSERT_EQ(DebugRunBegin(nullptr, text_, nullptr, 1, letters_, nullptr, 0, nullptr, 1, 1, false), 0);
  }
  void StepOver(int n) {
    for (int k = 0; k < n; ++k) {
      bool stopped = true;
      ASSERT_TRUE(DebugStep(2, true, &stopped, nullptr));
      ASSERT_FALSE(stopped);
    }
  }
  WatchRow Row(int16_t r) {
    WatchRow row;
    EXPECT_TRUE(ReadWatchRow(list_, r, &row)) << r;
    return row;
  }
  int16_t Rows() const { return (**list_).dataBounds.bottom; }
  // The row of a name, -1 when it is not listed.
  int16_t RowOf(const char* name) {
    for (int16_t r = 0; r < Rows(); ++r) {
      if (std::strcmp(Row(r).name, name) == 0) return r;
    }
    return -1;
  }
  std::string ValueOf(const char* name) {
    const int16_t r = RowOf(name);
    return r < 0 ? "(not listed)" : Row(r).value;
  }

  tb::ListHandle list_ = nullptr;
  tb::Handle text_ = nullptr;
  double letters_[52] = {};
  QZLHostEnv env_{};
};

const char* const kScript =
    "num = 4\n"        // 1
    "kind1 = \"door\"\n"  // 2
    "A_ = num * 2\n"   // 3
    "num = num + 1\n"  // 4
    "B_ = A_\n";           // 5

TEST_F(WatchRowsTest, RowsTakeTheValueAndKindOfEachVariable) {
  Begin(kScript);
  StepOver(4);  // stopped before line 4: count 4, kind1 "door", A_ 8
  struct Case {
    const char* name;
    uint8_t flags;
    const char* value;
  } cases[] = {
      {"A_", kWatchNumber | kWatchLetter, "8"},
      {"num", kWatchNumber | kWatchUser, "4"},
      {"kind1", kWatchText | kWatchUser, "door"},
  };
  for (const Case& c : cases) {
    const int16_t r = AddWatchRow(list_, c.name);
    ASSERT_GE(r, 0) << c.name;
    const WatchRow row = Row(r);
    EXPECT_STREQ(row.name, c.name);
    EXPECT_EQ(row.flags, c.flags) << c.name;
    EXPECT_STREQ(row.value, c.value) << c.name;
    EXPECT_EQ(SelectedWatchRow(list_), r);
  }
  // A name the script does not know is a text row that cannot be edited.
  const int16_t unknown = AddWatchRow(list_, "nosuch");
  ASSERT_GE(unknown, 0);
  EXPECT_EQ(Row(unknown).flags, kWatchText);
  EXPECT_EQ(Row(unknown).flags & kWatchKinds, 0);
}

TEST_F(WatchRowsTest, ANameListedAlreadyIsSelectedAndANewRowGoesInAtTheSelection) {
  Begin(kScript);
  StepOver(3);
  ASSERT_EQ(AddWatchRow(list_, "num"), 0);
  // A new row goes in at the selected row and is selected.
  ASSERT_EQ(AddWatchRow(list_, "kind1"), 0);
  EXPECT_STREQ(Row(1).name, "num");
  // The same name in another case selects the listed row.
  EXPECT_EQ(AddWatchRow(list_, "NUM"), 1);
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(SelectedWatchRow(list_), 1);
  EXPECT_EQ(AddWatchRow(list_, "A_"), 1);
  EXPECT_EQ(Rows(), 3);
  EXPECT_STREQ(Row(0).name, "kind1");
  EXPECT_STREQ(Row(1).name, "A_");
  EXPECT_STREQ(Row(2).name, "num");
  // With no row selected a new row goes to the end.
  tb::LSetSelect(tb::kFalse, tb::Cell{1, 0}, list_);
  EXPECT_EQ(AddWatchRow(list_, "B_"), 3);
}

TEST_F(WatchRowsTest, RefreshAfterAStepShowsTheNewValues) {
  Begin(kScript);
  StepOver(4);
  AddWatchRow(list_, "num");
  AddWatchRow(list_, "B_");
  EXPECT_EQ(ValueOf("num"), "4");
  EXPECT_EQ(ValueOf("B_"), "0");
  StepOver(1);  // line 4 ran
  RefreshWatchRows(list_);
  EXPECT_EQ(ValueOf("num"), "5");
  // The run ended: the rows can no longer be edited.
  DebugRunEnd();
  RefreshWatchRows(list_);
  EXPECT_EQ(Row(RowOf("num")).flags & kWatchKinds, 0);
}

TEST_F(WatchRowsTest, EditedValuesGoToTheScriptBeforeTheNextStep) {
  Begin(kScript);
  StepOver(4);
  AddWatchRow(list_, "num");
  AddWatchRow(list_, "kind1");
  const int16_t c = RowOf("num"), l = RowOf("kind1");
  ASSERT_GE(c, 0);
  ASSERT_GE(l, 0);
  WatchRow num = Row(c), kind1 = Row(l);
  std::strcpy(num.value, "41");
  std::strcpy(kind1.value, "window");
  char cell[520];
  tb::LSetCell(cell, PackWatchRow(num, cell), tb::Cell{c, 0}, list_);
  tb::LSetCell(cell, PackWatchRow(kind1, cell), tb::Cell{l, 0}, list_);
  SendWatchRows(list_);
  StepOver(1);  // num = num + 1
  RefreshWatchRows(list_);
  EXPECT_EQ(ValueOf("num"), "42");
  EXPECT_EQ(ValueOf("kind1"), "window");
  // A numeric row whose text is no number is not sent.
  num = Row(c);
  std::strcpy(num.value, "many");
  tb::LSetCell(cell, PackWatchRow(num, cell), tb::Cell{c, 0}, list_);
  SendWatchRows(list_);
  double number = 0;
  ASSERT_TRUE(GetWatchValue("num", &number, nullptr, nullptr, nullptr));
  EXPECT_EQ(number, 42);
}

TEST_F(WatchRowsTest, OfferedNamesAreAddedOnceEach) {
  // Without a debugging run nothing is offered.
  EXPECT_EQ(AddOfferedWatchRows(list_), 0);
  EXPECT_EQ(Rows(), 0);
  Begin(kScript);
  StepOver(2);
  ASSERT_EQ(AddWatchRow(list_, "kind1"), 0);
  EXPECT_EQ(AddOfferedWatchRows(list_), 2);
  EXPECT_EQ(Rows(), 2);  // kind1 was listed already
  std::string names;
  for (int16_t r = 0; r < Rows(); ++r) names += std::string(Row(r).name) + ";";
  EXPECT_NE(names.find("NUM;"), std::string::npos) << names;
  EXPECT_NE(names.find("kind1;"), std::string::npos) << names;
}

TEST_F(WatchRowsTest, ACellThatIsNoRowIsNotRead) {
  ASSERT_EQ(tb::LAddRow(3, 0, list_), 0);
  tb::LSetCell("\x05" "abc", 4, tb::Cell{0, 0}, list_);  // the name has no terminating zero
  tb::LSetCell("\x05", 1, tb::Cell{1, 0}, list_);
  WatchRow row;
  EXPECT_FALSE(ReadWatchRow(list_, 0, &row));
  EXPECT_FALSE(ReadWatchRow(list_, 1, &row));
  EXPECT_FALSE(ReadWatchRow(list_, 2, &row));  // empty
  EXPECT_FALSE(ReadWatchRow(list_, 3, &row));  // outside
  EXPECT_FALSE(ReadWatchRow(list_, -1, &row));
  // A row's bytes come back as written, the longest name and value cut to 255 characters.
  WatchRow big;
  big.flags = kWatchText | kWatchParam;
  std::memset(big.name, 'n', sizeof big.name);
  std::memset(big.value, 'v', sizeof big.value);
  char cell[520];
  const int16_t n = PackWatchRow(big, cell);
  EXPECT_EQ(n, 2 + 255 + 255);
  tb::LSetCell(cell, n, tb::Cell{2, 0}, list_);
  ASSERT_TRUE(ReadWatchRow(list_, 2, &row));
  EXPECT_EQ(row.flags, big.flags);
  EXPECT_EQ(std::strlen(row.name), 255u);
  EXPECT_EQ(std::strlen(row.value), 255u);
}

}  // namespace

}  // namespace watch_palette_test
