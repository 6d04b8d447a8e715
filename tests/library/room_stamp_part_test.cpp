// The program's own room stamp: its drawing read from resource lines (damaged lines refused with
// the line named), and the symbol it gives for a room's parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "geom/transformations.h"
#include "library/lib_symbols.h"
#include "database/par_records.h"
#include "dimensions/dim_texts.h"
#include "library/room_stamp_part.h"
#include "platform/toolbox/memory.h"

namespace room_stamp_part_test {

namespace {

// Both the parse test and the symbol test depend on this drawing. The first reads its items by
// index, the second adds lines to a copy and counts one hotspot and one line, so a change here
// must be carried into both.
const std::vector<std::string> kGood = {"Room Stamp",         "box -1 -0.5 1 0.5",          "hotspot 0 0",
                                        "line -1 -0.5 1 -0.5", "text -0.9 0.1 2.5 ROOM_NAME", "text -0.9 -0.3 2.5 ROOM_AREA"};

TEST(RoomStampDrawing, ReadsItsItems) {
  RoomStampDrawing d;
  std::string error;
  ASSERT_TRUE(ParseRoomStampDrawing(kGood, &d, &error)) << error;
  EXPECT_EQ(d.partName, "Room Stamp");
  // The box line gives its corners as xMin, yMin, xMax, yMax, so "-1 -0.5 1 0.5" puts -1 in xMin
  // and 0.5 in yMax.
  EXPECT_EQ(d.box.xMin, -1.0);
  EXPECT_EQ(d.box.yMax, 0.5);
  // Six lines less the name and the box leave four items. The check has to stop the test on
  // failure, because the items are indexed below.
  ASSERT_EQ(d.items.size(), 4u);
  EXPECT_EQ(d.items[0].kind, RoomStampItem::kHotspot);
  EXPECT_EQ(d.items[1].kind, RoomStampItem::kLine);
  // The second end comes from the third and fourth numbers: "-1 -0.5 1 -0.5" ends at x = 1.
  EXPECT_EQ(d.items[1].b.x, 1.0);
  EXPECT_EQ(d.items[2].kind, RoomStampItem::kText);
  EXPECT_EQ(d.items[2].param, "ROOM_NAME");
  EXPECT_EQ(d.items[2].size, 2.5);
}

TEST(RoomStampDrawing, RefusesDamagedLines) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* line;  // the line the error names
  } const cases[] = {
      {"nothing", {}, "line 1"},
      {"an empty name", {"", "box 0 0 1 1"}, "line 1"},
      {"a name too long", {std::string(40, 'x'), "box 0 0 1 1"}, "line 1"},
      {"no box", {"S", "hotspot 0 0"}, "line 2"},
      {"an unknown word", {"S", "box 0 0 1 1", "circle 0 0 1"}, "line 3"},
      {"a value missing", {"S", "box 0 0 1 1", "line 0 0 1"}, "line 3"},
      {"a value too many", {"S", "box 0 0 1 1", "hotspot 0 0 0"}, "line 3"},
      {"not a number", {"S", "box 0 0 1 1", "hotspot 0 x"}, "line 3"},
      {"a number with a tail", {"S", "box 0 0 1 1", "hotspot 0 1m"}, "line 3"},
      {"not finite", {"S", "box 0 0 1 1", "hotspot nan 0"}, "line 3"},
      {"beyond 1000", {"S", "box 0 0 1 1", "hotspot 1e9 0"}, "line 3"},
      {"a box without area", {"S", "box 0 0 0 1"}, "line 2"},
      {"a text too small", {"S", "box 0 0 1 1", "text 0 0 0.1 ROOM_NAME"}, "line 3"},
      {"a text too large", {"S", "box 0 0 1 1", "text 0 0 80 ROOM_NAME"}, "line 3"},
      {"a bad parameter name", {"S", "box 0 0 1 1", "text 0 0 2 ROOM-NAME"}, "line 3"},
      {"a parameter name too long", {"S", "box 0 0 1 1", "text 0 0 2 " + std::string(32, 'A')}, "line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoomStampDrawing d;
    // Filled beforehand so that the check below also proves a refused parse clears what the
    // caller's drawing held.
    d.partName = "left over";
    std::string error;
    EXPECT_FALSE(ParseRoomStampDrawing(c.lines, &d, &error));
    // Searching backwards from position 0 can match only at the start, so the message has to begin
    // with the line.
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
    EXPECT_TRUE(d.partName.empty() && d.items.empty()) << "nothing half read is kept";
  }
  std::vector<std::string> many = {"S", "box 0 0 1 1"};
  // Name, box and 64 hotspots make 66 lines, which are refused. With one hotspot fewer the 65
  // lines pass, which holds the limit from both sides.
  for (int i = 0; i < 64; ++i) many.push_back("hotspot 0 0");
  RoomStampDrawing d;
  std::string error;
  EXPECT_FALSE(ParseRoomStampDrawing(many, &d, &error)) << "65 items";
  many.pop_back();
  EXPECT_TRUE(ParseRoomStampDrawing(many, &d, &error)) << error;
}

// The symbol's texts are the room's values: a text as it is, a number with two decimals; a value
// the list lacks or leaves empty draws nothing.
TEST(RoomStampDrawing, WritesTheRoomsValues) {
  RoomStampDrawing d;
  std::string error;
  std::vector<std::string> lines = kGood;
  // These two cover the two ways to draw nothing: ROOM_NUMBER is in the list below with an empty
  // text, ROOM_HEIGHT is never put in.
  lines.push_back("text 0 0 2 ROOM_NUMBER");
  lines.push_back("text 0 0 2 ROOM_HEIGHT");
  ASSERT_TRUE(ParseRoomStampDrawing(lines, &d, &error)) << error;
  tb::Handle params = nullptr;
  ASSERT_EQ(AppendParRecord(&params, nullptr, "ROOM_NAME", kParString, 0, "Hall", nullptr), 0);
  ASSERT_EQ(AppendParRecord(&params, nullptr, "ROOM_NUMBER", kParString, 0, "", nullptr), 0);
  ASSERT_EQ(AppendParRecord(&params, nullptr, "ROOM_AREA", 4, 20.0, nullptr, nullptr), 0);
  tb::Handle symbol = MakeRoomStampSymbol(d, params);
  ASSERT_NE(symbol, nullptr);
  SymbolHeader header{};
  ASSERT_TRUE(GetSymbolHeader(symbol, &header));
  EXPECT_EQ(header.box.xMax, 1.0);
  EXPECT_EQ(header.hotspotCount, 1);
  std::vector<std::string> texts;
  int lines2 = 0;
  int32_t cursor = SymbolWalkStart(), at = 0;
  SymbolRecHead head{};
  Transf id;
  InitTransf(&id);
  while (NextSymbolRec(symbol, &cursor, &at, &head)) {
    // Counted before the filter below, which skips every record that is not a text.
    if (head.kind == kSym2DLine) ++lines2;
    if (head.kind != kSym2DText) continue;
    SymbolText t;
    ASSERT_TRUE(WordFromSym2D(symbol, at, &t, 1, 1, &id));
    texts.emplace_back(t.text.begin(), t.text.end());
  }
  EXPECT_EQ(lines2, 1);
  // The area with its unit, as the plan's current dimension standard writes areas.
  const std::string area = AreaWithUnitText(20.0);
  // The expected text comes from a library function, so the unit is checked on its own here.
  EXPECT_NE(area.find(" m"), std::string::npos) << area;
  // Comparing the whole vector fixes the drawing's order and shows that the two valueless texts
  // left no empty entries.
  EXPECT_EQ(texts, (std::vector<std::string>{"Hall", area}));
  // Released before the variable takes the next symbol, or the first handle would be lost.
  KillHandle(&symbol);
  // Without a parameter list: the frame and no texts.
  symbol = MakeRoomStampSymbol(d, nullptr);
  ASSERT_NE(symbol, nullptr);
  KillHandle(&symbol);
  KillHandle(&params);
}

TEST(RoomStampParams, TheDefaultListHoldsTheStampsParameters) {
  tb::Handle list = NewDefRoomStampParams();
  ASSERT_NE(list, nullptr);
  const int32_t len = GetHdlSize(list);
  for (const char* name : {"ROOM_NAME", "ROOM_NUMBER", "ROOM_LSIZE", "ROOM_AREA", "ROOM_HEIGHT", "ROOM_FL_THICK"}) {
    // Offset 0 is a valid place for a record, so only a negative result means the name is absent.
    EXPECT_GE(FindParOffset(*list, len, name), 0) << name;
  }
  // Starts at a value other than the expected 3, so a read that stores nothing cannot pass.
  double lsize = 0;
  int16_t type = 0;
  ASSERT_TRUE(ReadParRecord(*list, len, FindParOffset(*list, len, "ROOM_LSIZE"), &type, &lsize, nullptr, nullptr));
  EXPECT_EQ(lsize, 3.0);
  KillHandle(&list);
}

}  // namespace

}  // namespace room_stamp_part_test
