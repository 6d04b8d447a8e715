// Type sets in the Toolbox bit order, and the conversions between tools, item kinds and type codes.
#include "base/tools_typesets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/library_services.h"
#include "library/loaded_lib.h"
#include "support/test_library.h"
#include "support/database_fixture.h"
#include "database/window_services.h"

namespace tools_typesets_test {

namespace {

std::set<int> Members(const TypeSet& s) {
  std::set<int> out;
  for (int16_t m = 0; m < 64; ++m) {
    if (InTypeSet(&s, m)) out.insert(m);
  }
  return out;
}

class ToolsTypeSetsTest : public DatabaseFixture {
 protected:
  void TearDown() override {
    SetWall2Switch(0);
    SetToolCode(1);
    SetUserTools(nullptr, 0);
    ResetLoadedLib();
    EmptyTypeSet(&PickKinds());
    DatabaseFixture::TearDown();
  }
};

TEST_F(ToolsTypeSetsTest, MembersUseTheToolboxBitOrder) {
  TypeSet s;
  EmptyTypeSet(&s);
  AddToTypeSet(&s, 0);
  const uint8_t low[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(s.bytes, low, 8), 0);
  EmptyTypeSet(&s);
  AddToTypeSet(&s, 63);
  const uint8_t high[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(s.bytes, high, 8), 0);
  AddToTypeSet(&s, 9);  // 2^9: byte 6, value 2
  EXPECT_EQ(s.bytes[6], 2);
  EXPECT_EQ(Members(s), (std::set<int>{9, 63}));
  DelFromTypeSet(&s, 63);
  EXPECT_EQ(Members(s), (std::set<int>{9}));
  // Members outside 0..63 are never in a set and change nothing.
  FullTypeSet(&s);
  DelFromTypeSet(&s, 64);
  DelFromTypeSet(&s, -1);
  EXPECT_EQ(Members(s).size(), 64u);
  EXPECT_FALSE(InTypeSet(&s, 64));
  EXPECT_FALSE(InTypeSet(&s, -3));
  AddToTypeSet(&PickKinds(), 3);
  EXPECT_TRUE(IsKind3Pickable());
}

TEST_F(ToolsTypeSetsTest, ToolTypeSets) {
  TypeSet s;
  GetToolTypeSet(&s, 1);
  std::set<int> all;
  for (int m = 0; m < 64; ++m) {
    if (m != 41 && m != 42) all.insert(m);
  }
  EXPECT_EQ(Members(s), all);
  struct Row {
    int16_t tool;
    std::set<int> kinds;
  };
  const Row rows[] = {
      {3, {1, 2, 3}},        {4, {52}},          {5, {4, 5}},           {12, {20, 48, 49}},
      {19, {18, 33, 47}},    {22, {27, 28, 29, 30}}, {25, {6, 37}},    {406, {45}},
      {410, {21, 55, 56}},   {2, {2}},           {40, {40}},            {64, {}},
      {401, {}},
  };
  for (const Row& r : rows) {
    GetToolTypeSet(&s, r.tool);
    EXPECT_EQ(Members(s), r.kinds) << r.tool;
  }
  SetWall2Switch(1);
  GetToolTypeSet(&s, 3);
  EXPECT_EQ(Members(s), (std::set<int>{1, 2, 3, 21, 55, 56}));
  // In a section window the construction tools work on virtual symbols.
  SetDbWinKind(kSectionWinKind);
  for (int16_t tool : {3, 4, 5, 6, 8, 9, 10, 11}) {
    GetToolTypeSet(&s, tool);
    EXPECT_EQ(Members(s), (std::set<int>{45})) << tool;
  }
  GetToolTypeSet(&s, 7);
  EXPECT_EQ(Members(s), (std::set<int>{10}));
  SetDbWinKind(kFloorPlanWinKind);
}

TEST_F(ToolsTypeSetsTest, ACommandToolKeepsTheSnapSetOfTheToolItWasStartedFrom) {
  TypeSet set{};
  // Without a command tool the current tool's set is in force.
  SetToolCode(21);
  GetSnapSetInForce(&set);
  EXPECT_TRUE(InTypeSet(&set, 25) && InTypeSet(&set, 26));
  EXPECT_FALSE(InTypeSet(&set, 2));

  // Started from the arrow tool, the transform's tool code is the hotspot tool's, yet wall edges,
  // lines and its own hotspot kinds snap; back to the arrow and its set afterwards.
  SetToolCode(1);
  const CommandToolSave outer = EnterCommandTool(24);
  EXPECT_EQ(ToolCode(), 24);
  GetSnapSetInForce(&set);
  for (int16_t kind : {1, 2, 3, 25, 32, 43, 55}) EXPECT_TRUE(InTypeSet(&set, kind)) << kind;
  EXPECT_FALSE(InTypeSet(&set, 41));

  // Nested: the line tool's command keeps the outer set, widened by its own kinds.
  const CommandToolSave inner = EnterCommandTool(21);
  GetSnapSetInForce(&set);
  EXPECT_TRUE(InTypeSet(&set, 2) && InTypeSet(&set, 32));
  LeaveCommandTool(inner);
  EXPECT_EQ(ToolCode(), 24);
  LeaveCommandTool(outer);
  EXPECT_EQ(ToolCode(), 1);
  TypeSet arrow{};
  GetToolTypeSet(&arrow, 1);
  GetSnapSetInForce(&set);
  EXPECT_EQ(std::memcmp(set.bytes, arrow.bytes, sizeof set.bytes), 0);

  // Started from the line tool: lines and hotspots, no walls.
  SetToolCode(21);
  const CommandToolSave fromLine = EnterCommandTool(24);
  GetSnapSetInForce(&set);
  EXPECT_TRUE(InTypeSet(&set, 25) && InTypeSet(&set, 32));
  EXPECT_FALSE(InTypeSet(&set, 2));
  LeaveCommandTool(fromLine);
  SetToolCode(1);
}

TEST_F(ToolsTypeSetsTest, UserToolsStandForTheirBaseTool) {
  tb::Handle table = NewHdlClear(16 * 31);
  const int16_t base = 6;
  std::memcpy(*table + 16 * 30 + 12, &base, 2);
  SetUserTools(table, 30);
  TypeSet s;
  GetToolTypeSet(&s, 30);
  EXPECT_EQ(Members(s), (std::set<int>{7, 8}));
  EXPECT_EQ(ToolToKind(30), 7);
  EXPECT_EQ(ToolToTypeCode(30), kDoorType);
  // A user tool beyond the table's end is left as it is.
  SetUserTools(table, 40);
  EXPECT_EQ(BaseTool(35), 35);
  SetUserTools(nullptr, 0);
  DisposeHdl(table);
}

TEST_F(ToolsTypeSetsTest, KindsAndTypeCodes) {
  EXPECT_EQ(KindToTypeCode(1), kWallType);
  EXPECT_EQ(KindToTypeCode(33), kRoomType);
  EXPECT_EQ(KindToTypeCode(49), kDimElemType);
  EXPECT_EQ(KindToTypeCode(56), kWall2Type);
  for (int16_t k : {0, 24, 34, 41, 42, 43, 57, 200, -1}) EXPECT_EQ(KindToTypeCode(k), 0) << k;
  EXPECT_EQ(TypeCodeToKind(kRoomType), 47);
  EXPECT_EQ(TypeCodeToKind(kWall2Type), 55);
  EXPECT_EQ(TypeCodeToKind(kAngDimType), 46);
  for (ElemTypeCode t : {kWinDimType, kArrowType, kGableType, kGroupType, kNodeType}) {
    EXPECT_EQ(TypeCodeToKind(t), 0) << t;
  }
  // Every type's default kind maps back to the type.
  for (ElemTypeCode t = 10; t <= 45; ++t) {
    const int16_t k = TypeCodeToKind(t);
    if (k != 0) {
      EXPECT_EQ(KindToTypeCode(k), t) << t;
    }
  }
}

TEST_F(ToolsTypeSetsTest, ToolsAndTypeCodes) {
  EXPECT_EQ(TypeCodeToTool(kDimElemType, nullptr, nullptr), 0);
  for (int t : {36, 38, 44, 9, 46}) {
    EXPECT_EQ(TypeCodeToTool(static_cast<ElemTypeCode>(t), nullptr, nullptr), 0) << t;
  }
  EXPECT_EQ(TypeCodeToTool(kNoteType, nullptr, nullptr), 402);
  EXPECT_EQ(TypeCodeToTool(kWall2Type, nullptr, nullptr), 410);
  EXPECT_EQ(ToolToTypeCode(1), 0);
  EXPECT_EQ(ToolToTypeCode(2), kPictObjType);
  EXPECT_EQ(ToolToTypeCode(405), -1);
  EXPECT_EQ(ToolToTypeCode(27), -1);
  // The two tables agree: every tool of a type gives the type back.
  for (ElemTypeCode t = 10; t <= 45; ++t) {
    const int16_t tool = TypeCodeToTool(t, nullptr, nullptr);
    if (tool != 0) {
      EXPECT_EQ(ToolToTypeCode(tool), t) << t;
    }
  }
  EXPECT_EQ(ToolToKind(19), 47);
  EXPECT_EQ(ToolToKind(406), 45);
  EXPECT_EQ(ToolToKind(1), 0);
}

TEST_F(ToolsTypeSetsTest, LibraryPartsGiveTheSubTool) {
  ASSERT_EQ(LoadCommittedTestLibrary(), 4);
  const int32_t window = FindLibPartByName("Test Window", 0, false);
  const int32_t lamp = FindLibPartByName("Test Lamp", 0, false);
  ASSERT_GT(window, 0);
  ASSERT_GT(lamp, 0);
  Wind door{};
  door.libInd = window;  // the sub-tool is the part's, whatever the element
  int16_t sub = 0;
  EXPECT_EQ(TypeCodeToTool(kDoorType, &door, &sub), 6);
  EXPECT_EQ(sub, 5);
  Symb light{};
  light.libInd = 0;  // no part: the default tool of the lamp kind
  EXPECT_EQ(TypeCodeToTool(kLightType, &light, &sub), 8);
  EXPECT_EQ(sub, 8);
  EXPECT_EQ(TypeCodeToTool(kWallType, nullptr, &sub), 3);
  EXPECT_EQ(sub, 3);

  const int32_t d = AddRecord(kDoorType, 1);
  reinterpret_cast<Wind*>(GetDoorRec(d))->libInd = lamp;
  SelItem item = {7, 0, 1, d};
  EXPECT_EQ(KindToTool(&item, &sub), 6);
  EXPECT_EQ(sub, 8);
  item.index = d + 1;  // outside the table: the tool itself
  EXPECT_EQ(KindToTool(&item, &sub), 6);
  EXPECT_EQ(sub, 6);
  reinterpret_cast<Wind*>(GetDoorRec(d))->libInd = -1;
  item.index = d;
  EXPECT_EQ(GetItemSubTool(&item, 6), 6);

  // A virtual symbol stands for the door.
  const int32_t vs = AddRecord(kVirtSyType, 1);
  Symb* rec = reinterpret_cast<Symb*>(GetVirtSyRec(vs));
  rec->vsTypeCode = kDoorType;
  rec->vsElemInd = d;
  reinterpret_cast<Wind*>(GetDoorRec(d))->libInd = window;
  EXPECT_EQ(GetVirtSyTool(vs), 5);
  rec->vsTypeCode = kNodeType;
  EXPECT_EQ(GetVirtSyTool(vs), 0);
  rec->vsTypeCode = 999;  // damaged: no record is read
  EXPECT_EQ(GetVirtSyTool(vs), 0);
  EXPECT_EQ(GetVirtSyTool(vs + 1), 0);
}

TEST_F(ToolsTypeSetsTest, KindToToolAndItemToolInfo) {
  SetToolCode(21);
  struct Row {
    uint8_t kind;
    int16_t tool;
  };
  const Row rows[] = {{1, 3},   {6, 25},  {9, 23},  {18, 19}, {21, 410}, {31, 2},  {36, 17},
                      {39, 8},  {43, 24}, {45, 406}, {53, 13}, {0, 21},   {24, 21}, {57, 21}};
  for (const Row& r : rows) {
    SelItem item = {r.kind, 0, 1, 1};
    EXPECT_EQ(KindToTool(&item, nullptr), r.tool) << int(r.kind);
  }
  EXPECT_EQ(KindByteToTool(0), 0);
  EXPECT_EQ(KindByteToTool(35), 14);

  int16_t second = -1, sub = -1;
  SelItem item = {31, 0, 1, 1};
  EXPECT_EQ(GetItemToolInfo(&item, &second, &sub), 401);
  EXPECT_EQ(second, 0);
  item.kind = 41;
  EXPECT_EQ(GetItemToolInfo(&item, &second, nullptr), 0);
  item.kind = 20;
  EXPECT_EQ(GetItemToolInfo(&item, &second, nullptr), 12);
  EXPECT_EQ(second, 402);

  const int32_t hatch = AddRecord(kHatchType, 1);
  item = {22, 0, 1, hatch};
  GetItemToolInfo(&item, &second, nullptr);
  EXPECT_EQ(second, 0);
  reinterpret_cast<Hatch*>(GetHatchRec(hatch))->areaNote = 4;
  GetItemToolInfo(&item, &second, nullptr);
  EXPECT_EQ(second, 402);

  const int32_t note = AddRecord(kNoteType, 1);
  Note* n = reinterpret_cast<Note*>(GetNoteRec(note));
  n->ownerKind = 6;
  n->owner = 3;
  item = {36, 0, 1, note};
  EXPECT_EQ(GetItemToolInfo(&item, &second, nullptr), 13);
  n->ownerKind = 9;
  EXPECT_EQ(GetItemToolInfo(&item, &second, nullptr), 402);
}

TEST_F(ToolsTypeSetsTest, SelectedElementIds) {
  const int32_t w = AddRecord(kWallType, 1, 555);
  SelItem item = {2, 0, 1, w};
  EXPECT_EQ(GetSelElemUnId(&item), 555);
  item.index = 0;
  EXPECT_EQ(GetSelElemUnId(&item), 0);
  item = {24, 0, 1, w};
  EXPECT_EQ(GetSelElemUnId(&item), 0);
  item = {1, 0, 1, w + 3};  // outside the table: the zeroed dummy record
  EXPECT_EQ(GetSelElemUnId(&item), 0);
}

TEST_F(ToolsTypeSetsTest, IdLists) {
  const int32_t ids[3] = {4, 9, 16};
  EXPECT_TRUE(IsIdInList(ids, 3, 9));
  EXPECT_FALSE(IsIdInList(ids, 2, 16));
  EXPECT_TRUE(IsIdInList(ids, 3, kAllIds));
  const int32_t all[1] = {kAllIds};
  EXPECT_TRUE(IsIdInList(all, 1, 77));
  EXPECT_FALSE(IsIdInList(all, 0, kAllIds));  // an empty list holds nothing
  EXPECT_FALSE(IsIdInList(nullptr, 3, 9));
}

}  // namespace

}  // namespace tools_typesets_test
