// The element tables: record access, the dummy record, slot allocation, growth and unique-id search.
#include "database/element_tables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "base/string_lists.h"
#include "database/elem_index_maps.h"
#include "database/record_layouts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "base/reserve_block.h"
#include "support/alert_rig.h"
#include "support/database_fixture.h"
#include "database/window_services.h"

namespace element_tables_test {

namespace {

class ElementTables : public DatabaseFixture {};

using RecAccessor = ElemHead* (*)(int32_t);
// One row ties a type code to its accessor, its maker, the record size in bytes and the
// four-character tag, so that a mix-up between two tables shows up as a mismatch within one row.
struct AccessorCase {
  ElemTypeCode code;
  RecAccessor get;
  // Returns the index of the new record, counted from 1; 0 means that no record could be made.
  int32_t (*make)();
  int16_t size;
  const char* tag;
};

// A new element type needs a row here, and also a change to the count of 36 and to the length of
// the array that marks used slots in the test below.
const AccessorCase kCases[] = {
    {kNodeType, GetNodeRec, NewNodeInd, 72, "NODE"},
    {kWallType, GetWallRec, NewWallInd, 296, "WALL"},
    {kWall2Type, GetWall2Rec, NewWall2Ind, 400, "WAL2"},
    {kColuType, GetColuRec, NewColuInd, 240, "COLU"},
    {kGableType, GetGableRec, NewGableInd, 96, "GABL"},
    {kWindType, GetWindRec, NewWindInd, 192, "WIND"},
    {kDoorType, GetDoorRec, NewDoorInd, 192, "DOOR"},
    {kSymbType, GetSymbRec, NewSymbInd, 216, "SYMB"},
    {kLightType, GetLightRec, NewLightInd, 216, "LIGH"},
    {kCeilType, GetCeilRec, NewCeilInd, 192, "CEIL"},
    {kOldRoofType, GetOldRoofRec, NewOldRoofInd, 208, "OROF"},
    {kRoomType, GetRoomRec, NewRoomInd, 344, "ROOM"},
    {kNewRoofType, GetNewRoofRec, NewNewRoofInd, 240, "NROF"},
    {kLabelType, GetLabelRec, NewLabelInd, 280, "LABL"},
    {kDimType, GetDimRec, NewDimInd, 128, "DIM_"},
    {kDimElemType, GetDimElemRec, NewDimElemInd, 208, "DIME"},
    {kLevDimType, GetLevDimRec, NewLevDimInd, 168, "LDIM"},
    {kRadDimType, GetRadDimRec, NewRadDimInd, 224, "RDIM"},
    {kAngDimType, GetAngDimRec, NewAngDimInd, 352, "ADIM"},
    {kElDimType, GetElDimRec, NewElDimInd, 144, "EDIM"},
    {kWinDimType, GetWinDimRec, NewWinDimInd, 184, "WDIM"},
    {kNoteType, GetNoteRec, NewNoteInd, 168, "NOTE"},
    {kWordType, GetWordRec, NewWordInd, 136, "WORD"},
    {kHatchType, GetHatchRec, NewHatchInd, 192, "HATC"},
    {kLineType, GetLineRec, NewLineInd, 120, "LINE"},
    {kArcType, GetArcRec, NewArcInd, 208, "ARC_"},
    {kCircType, GetCircRec, NewCircInd, 208, "CIRC"},
    {kSplineType, GetSplineRec, NewSplineInd, 120, "SPLN"},
    {kArrowType, GetArrowRec, NewArrowInd, 120, "ARRO"},
    {kHotType, GetHotRec, NewHotInd, 80, "HOT_"},
    {kPictObjType, GetPictObjRec, NewPictObjInd, 112, "POBJ"},
    {kCutPlaneType, GetCutPlaneRec, NewCutPlaneInd, 320, "CUTP"},
    {kCameraType, GetCameraRec, NewCameraInd, 240, "CAME"},
    {kCamSetType, GetCamSetRec, NewCamSetInd, 120, "CAMS"},
    {kVirtSyType, GetVirtSyRec, NewVirtSyInd, 216, "VSYM"},
    {kGroupType, GetGroupRec, NewGroupInd, 152, "GRUP"},
};

// Every type reaches its own table: a record made through New<Type>Ind of one type is seen by the
// accessor of that type and by GetElemRec with its code, at the size of the table, in its handle.
TEST_F(ElementTables, EveryTypeUsesItsOwnTableSizeAndTag) {
  ASSERT_EQ(std::size(kCases), 36u);
  // Indexed by table slot, so slots have to lie in 0 to 35. With 36 rows and no slot met twice,
  // the types fill the slots exactly.
  bool seen[36] = {};
  for (const AccessorCase& c : kCases) {
    SCOPED_TRACE(c.tag);
    const ElemTableInfo* info = GetElemTableInfo(c.code);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->recSize, c.size);
    EXPECT_EQ(GetElemRecSize(c.code), c.size);
    char tag[5] = {};
    // The tag is packed with its first character in the highest byte: k = 0 shifts by 24 and k = 3
    // by 0, so 'NODE' comes out as N, O, D, E. The fifth byte stays 0 and ends the string.
    for (int k = 0; k < 4; ++k) tag[k] = static_cast<char>(info->tag >> (24 - 8 * k));
    EXPECT_STREQ(tag, c.tag);
    EXPECT_FALSE(seen[info->slot]);
    seen[info->slot] = true;

    ASSERT_EQ(c.make(), 1);
    // A second record is needed because the first lies at offset 0, where a wrong record size
    // would go unnoticed.
    ASSERT_EQ(c.make(), 2);
    tb::Handle h = ElemHdls()[info->slot];
    // The block is sized for fifty records although two are in use; for walls that is 50 * 296 =
    // 14800 bytes.
    EXPECT_EQ(tb::GetHandleSize(h), 50 * c.size);
    // Index n lies at (n - 1) * size, so record 2 starts one record size into the block.
    EXPECT_EQ(reinterpret_cast<char*>(c.get(2)), *h + c.size);
    EXPECT_EQ(GetElemRec(c.code, 2), c.get(2));
    EXPECT_EQ(GetElemCount(c.code, nullptr, false), 2);
  }
}

TEST_F(ElementTables, RoomAndNewRoofSwapCountWordsButNotHandles) {
  EXPECT_EQ(GetElemTableInfo(kRoomType)->slot, 11);
  EXPECT_EQ(GetElemTableInfo(kNewRoofType)->slot, 12);
  NewRoomInd();
  NewRoomInd();
  NewRoomInd();
  NewNewRoofInd();
  // Three rooms raise word 12 and one new roof raises word 11, the reverse of the slots their type
  // info reports. Code that indexes the counts by slot gets the other type's number for these two.
  EXPECT_EQ(ElemCounts()[12], 3);
  EXPECT_EQ(ElemCounts()[11], 1);
  EXPECT_EQ(FreeSlotHints()[12], 3) << "the hints follow the count table";
  int32_t counts[kElemCountWords] = {};
  // A count array handed in by the caller is read with the same swap: the new roof takes word 11,
  // which is 7, and the room takes word 12, which is 9.
  counts[11] = 7;
  counts[12] = 9;
  EXPECT_EQ(GetElemCount(kNewRoofType, counts, false), 7);
  EXPECT_EQ(GetElemCount(kRoomType, counts, false), 9);
  // The handles follow the slots unswapped, and the two record sizes differ, so a swapped handle
  // would show in the block size.
  EXPECT_EQ(tb::GetHandleSize(ElemHdls()[11]), 50 * kRoomRecSize);
  EXPECT_EQ(tb::GetHandleSize(ElemHdls()[12]), 50 * kNewRoofRecSize);
}

TEST_F(ElementTables, BadIndexGivesTheClearedDummy) {
  ASSERT_EQ(AddRecord(kWallType, 1, 77), 1);
  ASSERT_EQ(AddRecord(kWallType, 1, 78), 2);
  // The table holds two records, so 0 and 3 are the nearest indexes outside it, while INT32_MIN
  // would overflow if an offset were worked out before the range check.
  for (int32_t bad : {0, -1, 3, INT32_MIN}) {
    ElemHead* rec = GetWallRec(bad);
    ASSERT_EQ(rec, DummyElemRec()) << bad;
    const char* bytes = reinterpret_cast<const char*>(rec);
    for (int i = 0; i < kDummyElemRecSize; ++i) ASSERT_EQ(bytes[i], 0) << bad << " byte " << i;
    // All bad indexes share this one record. Filling it here makes the zero check of the next pass
    // prove that the accessor clears it on each refused call.
    std::memset(rec, 0x5A, kDummyElemRecSize);  // a careless caller writes into it
  }
  // The last pass left the dummy full of 0x5A, so a 0 here comes from the clearing done by this
  // very call.
  EXPECT_EQ(GetWallRec(3)->unId, 0);
  EXPECT_EQ(GetWallRec(2)->unId, 78);
  // A refused type code gives null or a count of -1, unlike a refused index in GetWallRec, which
  // gives a record that can be read. Callers of GetElemRec with a doubtful code must test for
  // null.
  EXPECT_EQ(GetElemRec(9, 1), nullptr);
  EXPECT_EQ(GetElemRec(46, 1), nullptr);
  EXPECT_EQ(GetElemCount(46, nullptr, false), -1);
}

// A node's place comes from the current tables. An index outside the table is refused (the place
// asked for is left as it was, the origin where a place is returned), also when a careless caller has
// written into the dummy record; a deleted node still has its place, but not for the live reader.
TEST_F(ElementTables, NodePlacesAreReadOnlyInsideTheTableAndLiveOnesApart) {
  const int32_t live = AddRecord(kNodeType, 1, 31);
  // State 0 takes the node out of use, but it still counts as a record of the table, so index 2
  // stays within range.
  const int32_t gone = AddRecord(kNodeType, 0, 32);
  ASSERT_EQ(live, 1);
  ASSERT_EQ(gone, 2);
  reinterpret_cast<Node*>(GetNodeRec(live))->pos = Coord{1.5, -2.0};
  reinterpret_cast<Node*>(GetNodeRec(gone))->pos = Coord{4.0, 8.0};
  // A value that neither node has, put into the output before a call to show whether the call
  // wrote to it.
  const Coord kept{7.0, 7.0};

  Coord out = kept;
  EXPECT_TRUE(NodePos(live, &out));
  EXPECT_EQ(out.x, 1.5);
  EXPECT_EQ(out.y, -2.0);
  out = kept;
  EXPECT_TRUE(LiveNodePos(live, &out));
  EXPECT_EQ(out.y, -2.0);
  EXPECT_EQ(LiveNodePos(live).x, 1.5);

  out = kept;
  EXPECT_TRUE(NodePos(gone, &out));
  EXPECT_EQ(out.x, 4.0);
  EXPECT_EQ(NodePos(gone).y, 8.0);
  out = kept;
  // The refusal rests on the state alone, as the index is valid: the output keeps 7.0, and the
  // overload that returns a place gives the origin instead of 4.0, 8.0.
  EXPECT_FALSE(LiveNodePos(gone, &out));
  EXPECT_EQ(out.x, kept.x);
  EXPECT_EQ(LiveNodePos(gone).x, 0.0);
  EXPECT_EQ(LiveNodePos(gone).y, 0.0);

  // With the dummy full of 0x5A, a reader that took its coordinates from it would return something
  // other than the origin.
  std::memset(DummyElemRec(), 0x5A, kDummyElemRecSize);
  for (int32_t bad : {0, -1, 3, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(bad);
    out = kept;
    EXPECT_FALSE(NodePos(bad, &out));
    EXPECT_FALSE(LiveNodePos(bad, &out));
    EXPECT_EQ(out.x, kept.x);
    EXPECT_EQ(out.y, kept.y);
    EXPECT_EQ(NodePos(bad).x, 0.0);
    EXPECT_EQ(NodePos(bad).y, 0.0);
    EXPECT_EQ(LiveNodePos(bad).x, 0.0);
  }

  // Another window's database is current: its tables are the ones read, not the saved floor plan's.
  BeginOtherDatabase();
  out = kept;
  // Index 1 is valid in the floor plan but not in the other database, which has no nodes, so
  // success here would mean that the wrong tables were read.
  EXPECT_FALSE(NodePos(live, &out));
  EXPECT_EQ(out.x, kept.x);
  EndOtherDatabase();
  EXPECT_EQ(NodePos(live).x, 1.5);
}

TEST_F(ElementTables, TableGrowsByFiftyRecords) {
  // The handle can be fetched once and kept, since a resize may move the block but not the handle.
  // A pointer taken from *h before a resize would not stay valid, so the check at the end
  // dereferences it anew.
  tb::Handle h = ElemHdls()[kLineSlot];
  for (int32_t i = 1; i <= 50; ++i) ASSERT_EQ(NewLineInd(), i);
  EXPECT_EQ(tb::GetHandleSize(h), 50 * kLineRecSize);
  EXPECT_EQ(NewLineInd(), 51);
  EXPECT_EQ(tb::GetHandleSize(h), 100 * kLineRecSize);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 51);
  // The spare records are free and empty: the plan check and undo read them when a count is cut back.
  for (int64_t i = 51 * kLineRecSize; i < 100 * kLineRecSize; ++i) ASSERT_EQ((*h)[i], 0) << "byte " << i;
}

TEST_F(ElementTables, NewRecordIsZeroedAndFreeSlotsAboveTheHintAreReused) {
  // The records get unique ids 100 to 104 in slots 1 to 5, which leaves slot 4 with id 103 before
  // it is freed.
  for (int i = 0; i < 5; ++i) AddRecord(kArcType, 3, 100 + i);
  // Slot 2 deleted (restorable), slot 4 freed; the hint is 5.
  SetRecState(kArcType, 2, -3);
  SetRecState(kArcType, 4, 0);
  // The search for a free slot starts above the hint. With hint 5 and five records there is
  // nothing to look at, so the record is appended although slot 4 is free.
  EXPECT_EQ(NewArcInd(), 6) << "nothing free above the hint";
  // A new record comes back zeroed and so has state 0, which is also the mark of a free slot.
  // Without a state of its own, record 6 would be handed out again by the last call of this test.
  SetRecState(kArcType, 6, 3);
  FreeSlotHints()[kArcSlot] = 0;
  // From hint 0 the search passes slot 1 (live), slot 2 (negative, still needed for a restore) and
  // slot 3 (live), and stops at slot 4, whose state is 0.
  int32_t ind = NewArcInd();
  EXPECT_EQ(ind, 4) << "the freed slot is reused, the deleted one never";
  const char* bytes = reinterpret_cast<const char*>(GetArcRec(4));
  for (int i = 0; i < kArcRecSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(GetArcRec(2)->state, -3);
  // Slot 4 still has state 0 after being handed out, so getting 7 shows that the hint moved past
  // it. Otherwise two callers would receive the same record.
  EXPECT_EQ(NewArcInd(), 7);
}

TEST_F(ElementTables, CamSetsAreAlwaysAppended) {
  AddRecord(kCamSetType, 1);
  AddRecord(kCamSetType, 1);
  SetRecState(kCamSetType, 1, 0);
  // Slot 1 is free and the hint is 0, which would make the search used for arcs return 1. The
  // answer 3 shows that this type skips the search.
  FreeSlotHints()[kCamSetSlot] = 0;
  EXPECT_EQ(NewCamSetInd(), 3);
}

// The hook is a plain function without state of its own, so the fault to inject and the call
// counter live at namespace scope and have to be set before each use.
tb::MemFault gFailResizes = tb::MemFault::kNone;
int gResizeCalls = 0;
tb::MemFault FailResizes(tb::MemCall call, tb::Size) {
  // The alert's own memory is not the table's.
  if (call != tb::MemCall::kSetHandleSize || IsSysDlgOpen()) return tb::MemFault::kNone;
  ++gResizeCalls;
  return gFailResizes;
}

TEST_F(ElementTables, GrowthFailureRetriesOnceThenAlertsAndKeepsTheTable) {
  // Fifty records fill the first block exactly, so the next one cannot be made without a resize.
  for (int i = 0; i < 50; ++i) AddRecord(kWordType, 1, i + 1);
  tb::SetMemFaultHook(FailResizes);
  gFailResizes = tb::MemFault::kFail;
  gResizeCalls = 0;
  EXPECT_EQ(NewWordInd(), 0);
  // One attempt and one retry; a third would show as a higher count.
  EXPECT_EQ(gResizeCalls, 2);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, 697);
  EXPECT_EQ(ShownAlerts()[0].kind, 'S');
  char item5[256];
  tb::getindstring(item5, 708, 5);
  char memory[256];
  // -108 is the Toolbox's memFullErr. The expected text is built from the same sources as the
  // alert's, so a change of wording does not break the test.
  GetOSErrText(-108, memory);
  EXPECT_EQ(ShownAlerts()[0].params[0], std::string(item5) + "\r" + memory) << "the list text and the error's";
  // The count may go up only after the memory is there; raised earlier, it would cover a record
  // outside the block.
  EXPECT_EQ(GetElemCount(kWordType, nullptr, false), 50);
  EXPECT_EQ(GetWordRec(50)->unId, 50);

  // A size that does not take fails the first pass; the retry finds the block big enough for one
  // more record and takes it without resizing again.
  gFailResizes = tb::MemFault::kShortBlock;
  gResizeCalls = 0;
  EXPECT_EQ(NewWordInd(), 51);
  EXPECT_EQ(gResizeCalls, 1);
  EXPECT_EQ(ShownAlerts().size(), 1u);
  // The block stayed one byte short of a hundred records: 100 * 136 - 1 = 13599 bytes. Record 51
  // needs 51 * 136 = 6936, so the retry can accept it, but the table then has no whole number of
  // records.
  EXPECT_EQ(tb::GetHandleSize(ElemHdls()[kWordSlot]), 100 * kWordRecSize - 1);
}

TEST_F(ElementTables, GrowthKeepsTheLockState) {
  tb::Handle h = ElemHdls()[kHotSlot];
  tb::HLock(h);
  EXPECT_EQ(NewHotInd(), 1);
  // A caller that locked the table counts on the block staying put after the call, so the lock bit
  // has to be set again when the new record is returned.
  EXPECT_EQ(tb::HGetState(h) & tb::kHandleLockedBit, tb::kHandleLockedBit);
  tb::HUnlock(h);
}

TEST_F(ElementTables, GrowElemTableAppendsZeroedRecords) {
  AddRecord(kNoteType, 1, 5);
  GrowElemTableProc grow = GetGrowElemTableProc(kNoteType);
  ASSERT_NE(grow, nullptr);
  EXPECT_EQ(grow(0), 1) << "nothing to add: the count comes back";
  // The argument is a number of bytes and the result is the index of the first added record: with
  // one record present, three more take indexes 2 to 4.
  int32_t first = grow(3 * kNoteRecSize);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(GetElemCount(kNoteType, nullptr, false), 4);
  // This path does not grow in steps of fifty: the block holds the four counted records and one
  // spare.
  EXPECT_EQ(tb::GetHandleSize(ElemHdls()[kNoteSlot]), 5 * kNoteRecSize);
  EXPECT_EQ(GetNoteRec(1)->unId, 5);
  const char* bytes = reinterpret_cast<const char*>(GetNoteRec(2));
  for (int i = 0; i < 3 * kNoteRecSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // Bytes that do not make up a whole record are dropped: 168 + 7 = 175 bytes give one record, at
  // index 5.
  EXPECT_EQ(GrowElemTableOfType(kNoteType, kNoteRecSize + 7), 5);
  EXPECT_EQ(GetElemCount(kNoteType, nullptr, false), 5);
}

TEST_F(ElementTables, GrowElemTableRefusesAnImpossibleCountFromAFile) {
  AddRecord(kWall2Type, 1, 9);
  // At 400 bytes a record this asks for more than five million records. The call has to fail as a
  // whole, with 0 and one alert, and leave the count and the existing record alone.
  EXPECT_EQ(GrowElemTableOfType(kWall2Type, INT32_MAX), 0);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(GetElemCount(kWall2Type, nullptr, false), 1);
  EXPECT_EQ(GetWall2Rec(1)->unId, 9);
}

TEST_F(ElementTables, FindByUnIdSkipsDeletedRecords) {
  AddRecord(kDoorType, 1, 500);
  AddRecord(kDoorType, 1, 501);
  AddRecord(kDoorType, 1, 501);
  // Records 2 and 3 share id 501, so the search must go on after the deleted match instead of
  // giving up there.
  SetRecState(kDoorType, 2, -1);
  int32_t ind = -1;
  EXPECT_EQ(FindElemByUnId(kDoorType, 501, &ind), GetDoorRec(3));
  EXPECT_EQ(ind, 3);
  // Id 0 means no id and matches nothing. A failed search also resets the index to 0, so a caller
  // does not keep the 3 from the search before.
  EXPECT_EQ(FindElemByUnId(kDoorType, 0, &ind), nullptr);
  EXPECT_EQ(ind, 0);
  EXPECT_EQ(FindElemByUnId(99, 500, nullptr), nullptr);
  EXPECT_EQ(FindRecByUnId(nullptr, kDoorRecSize, 3, 500, &ind), nullptr);
  SetRecState(kDoorType, 3, -1);
  EXPECT_EQ(FindElemByUnId(kDoorType, 501, &ind), nullptr);
  // The count is passed in as 0, so the search must end without reading a record, even though it
  // is given a table handle.
  EXPECT_EQ(FindRoomByUnId(1, &ind, ElemHdls()[kRoomSlot], 0), nullptr);
}

TEST_F(ElementTables, FindAnyElemByUnIdHonoursTheClass) {
  AddRecord(kLineType, 1, 42);  // drafting, code 31
  AddRecord(kWallType, 1, 43);  // construction, code 10
  AddRecord(kArrowType, 1, 42);  // code 36: no class of its own, earlier than nothing
  ElemTypeCode code = -1;
  int32_t ind = -1;
  // Class 0 sets no limit. The line and the arrow share id 42, and the line, with the lower type
  // code, is found first.
  EXPECT_EQ(FindAnyElemByUnId(42, &code, &ind, 0), GetLineRec(1));
  EXPECT_EQ(code, kLineType);
  // Class 1 leaves out the line, and both outputs are reset to 0 instead of keeping the earlier
  // hit.
  EXPECT_EQ(FindAnyElemByUnId(42, &code, &ind, 1), nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ind, 0);
  EXPECT_EQ(FindAnyElemByUnId(43, &code, &ind, 1), GetWallRec(1));
  SetRecState(kLineType, 1, -1);
  // Class 9 is none of the three classes, yet it does not shut out the arrow, which belongs to no
  // class itself. The deleted line is passed over.
  EXPECT_EQ(FindAnyElemByUnId(42, &code, &ind, 9), GetArrowRec(1));
  EXPECT_EQ(code, kArrowType);
}

TEST_F(ElementTables, TypeClasses) {
  struct Case {
    ElemTypeCode code;
    bool c1, c2, c3;
  };
  // Each listed code belongs to at most one class; 36, 38 and 44 belong to none and are accepted
  // by class 0 alone.
  const Case cases[] = {{10, true, false, false}, {17, true, false, false}, {42, true, false, false},
                        {45, true, false, false}, {18, false, true, false}, {40, false, true, false},
                        {43, false, true, false}, {24, false, true, false}, {20, false, false, true},
                        {29, false, false, true}, {39, false, false, true}, {41, false, false, true},
                        {36, false, false, false}, {38, false, false, false}, {44, false, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsElemTypeInClass(c.code, 1), c.c1) << c.code;
    EXPECT_EQ(IsElemTypeInClass(c.code, 2), c.c2) << c.code;
    EXPECT_EQ(IsElemTypeInClass(c.code, 3), c.c3) << c.code;
    EXPECT_TRUE(IsElemTypeInClass(c.code, 0)) << c.code;
  }
}

TEST_F(ElementTables, FindOpeningSearchesByKind) {
  // The last argument is the story. Symbol and door share unique id 7 but lie on stories 2 and 3,
  // so the story shows which table was searched.
  AddRecord(kSymbType, 1, 7, 2);
  AddRecord(kDoorType, 1, 7, 3);
  AddRecord(kRoomType, 1, 8, 4);
  int16_t story = -1;
  char name[32] = "x";
  EXPECT_EQ(FindOpeningByUnId(7, 2, &story, name), GetDoorRec(1));
  EXPECT_EQ(story, 3);
  EXPECT_STRNE(name, "");
  EXPECT_EQ(FindOpeningByUnId(7, 0, &story, nullptr), GetSymbRec(1));
  EXPECT_EQ(story, 2);
  EXPECT_EQ(FindOpeningByUnId(8, 3, &story, name), GetRoomRec(1));
  // Kind 4 selects no table although id 7 exists. The outputs are cleared on failure, so the
  // room's story and name do not linger.
  EXPECT_EQ(FindOpeningByUnId(7, 4, &story, name), nullptr);
  EXPECT_EQ(story, 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(FindOpeningByUnId(0, 2, &story, name), nullptr);
}

void SetWinId(int32_t ind, int16_t id) {
  // The id is written as two raw bytes at its offset in the record; memcpy does this without
  // relying on alignment.
  std::memcpy(reinterpret_cast<char*>(GetCutPlaneRec(ind)) + kCutPlaneWinIdOffset, &id, 2);
}

TEST_F(ElementTables, CutPlaneOfWinPrefersLiveThenLastDeleted) {
  for (int i = 0; i < 4; ++i) AddRecord(kCutPlaneType, 1, 60 + i);
  SetWinId(1, 15001);
  SetWinId(2, 15002);
  SetWinId(3, 15002);
  SetWinId(4, 15002);
  SetRecState(kCutPlaneType, 2, -1);
  SetRecState(kCutPlaneType, 3, -1);
  SetRecState(kCutPlaneType, 4, 0);
  char name[32] = "stale";
  // Records 2 to 4 all name window 15002. Record 4 is freed and does not count, and of the deleted
  // 2 and 3 the later one wins.
  EXPECT_EQ(FindCutPlaneOfWin(15002, name), GetCutPlaneRec(3));
  EXPECT_STRNE(name, "");
  SetRecState(kCutPlaneType, 2, 1);
  // Once record 2 is live it beats the deleted record 3, although that one comes later in the
  // table.
  EXPECT_EQ(FindCutPlaneOfWin(15002, nullptr), GetCutPlaneRec(2));
  EXPECT_EQ(FindCutPlaneOfWin(15003, name), nullptr);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(FindCutPlaneOfWin(1, name), nullptr);
  tb::Handle h = ElemHdls()[kCutPlaneSlot];
  EXPECT_EQ(tb::HGetState(h) & tb::kHandleLockedBit, 0) << "the lock state is restored";
}

TEST_F(ElementTables, FloorPlanStaysReadableFromAnotherDatabase) {
  AddRecord(kWallType, 1, 11);
  AddRecord(kWallType, 1, 12);
  AddRecord(kLineType, 1, 13);
  BeginOtherDatabase();
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), 0);
  EXPECT_EQ(GetElemCount(kWallType, nullptr, true), 2);
  EXPECT_EQ(GetWallRec(1), DummyElemRec());
  // This wall goes into the other database, so the floor plan keeps its two walls and index 3
  // stays out of range there.
  AddRecord(kWallType, 1, 99);
  EXPECT_EQ(GetPlanWallRec(2, true)->unId, 12);
  EXPECT_EQ(GetPlanWallRec(3, true), DummyElemRec());
  EXPECT_EQ(GetPlanElemRec(kWallType, 1, false)->unId, 11);
  EXPECT_EQ(GetPlanElemRec(kLineType, 1, true), nullptr) << "lines are not reachable in the floor plan";
  EXPECT_EQ(GetPlanElemUnId(kWallType, 2), 12);
  EXPECT_EQ(GetPlanElemUnId(kLineType, 1), 0);
  int32_t ind = 0;
  EXPECT_NE(FindPlanElemByUnId(kWallType, 12, &ind), nullptr);
  EXPECT_EQ(ind, 2);
  EXPECT_EQ(FindElemByUnId(kWallType, 12, &ind), nullptr);
  EXPECT_EQ(FindElemByUnId(kWallType, 99, &ind), GetWallRec(1));
  ElemTypeCode code = 0;
  // The search over all types does reach the floor plan's lines, unlike GetPlanElemRec, which
  // refuses them while another database is current.
  EXPECT_NE(FindPlanAnyElemByUnId(13, &code, &ind, 0), nullptr);
  EXPECT_EQ(code, kLineType);
  EndOtherDatabase();
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), 2);
  EXPECT_EQ(GetWallRec(2)->unId, 12);
  // With the floor plan current again, the plan accessors return the very records of the current
  // tables, lines included.
  EXPECT_EQ(GetPlanElemRec(kLineType, 1, true), GetLineRec(1));
  EXPECT_EQ(GetPlanWallRec(1, false), GetWallRec(1));
}

TEST_F(ElementTables, StoreAndLoadDbGlobalsCopyCountsHandlesAndHints) {
  AddRecord(kColuType, 1, 3);
  int32_t hint = FreeSlotHints()[kColuSlot];
  tb::Handle h = ElemHdls()[kColuSlot];
  StoreDbGlobals();
  EXPECT_EQ(PlanDbCounts()[kColuSlot], 1);
  EXPECT_EQ(PlanDbHdls()[kColuSlot], h);
  EXPECT_EQ(PlanDbHints()[kColuSlot], hint);
  // Wiping the current values makes sure that the numbers checked below come from the saved set.
  // The handle itself is saved, not a copy of the records, so both sets refer to one block.
  ElemCounts()[kColuSlot] = 0;
  FreeSlotHints()[kColuSlot] = 0;
  LoadDbGlobals();
  EXPECT_EQ(ElemCounts()[kColuSlot], 1);
  EXPECT_EQ(FreeSlotHints()[kColuSlot], hint);
  EXPECT_EQ(ElemHdls()[kColuSlot], h);
}

TEST_F(ElementTables, IndexMapsCoverEveryRecordIndex) {
  AddRecord(kHatchType, 1);
  AddRecord(kHatchType, 1);
  ASSERT_TRUE(NewElemIndexMaps());
  tb::Handle map = GetElemMarkHdl(kHatchType);
  ASSERT_NE(map, nullptr);
  // A map has a four-byte entry for each index from 0 up to the count, so that record indexes can
  // be used directly: two hatches need 3 entries, and an empty table still has 1.
  EXPECT_EQ(tb::GetHandleSize(map), 3 * 4);
  EXPECT_EQ(tb::GetHandleSize(GetElemMarkHdl(kLineType)), 4);
  EXPECT_EQ(GetElemMarkHdl(5), nullptr);
  DisposeElemIndexMaps();
  EXPECT_EQ(GetElemMarkHdl(kHatchType), nullptr);
}

}  // namespace

}  // namespace element_tables_test
