// Storing records and fields: header stamps, checksums and their coverage, time stamps, the field
// table, unique ids (plain, section and shared), the checksum checks, and the new-arrow and
// camera-set builders.
#include "database/record_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_store.h"
#include "support/alert_rig.h"
#include "support/attr_store_reset.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "platform/toolbox/memory.h"
#include "database/record_heap.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/events.h"
#include "shared/share_services.h"
#include "database/shell_services.h"
#include "support/database_fixture.h"
#include "database/window_services.h"

namespace record_store_test {

namespace {

constexpr uint32_t kActionTime = 1000000;  // the stamp time of "one user action"
constexpr uint32_t kClockTime = 2000000;   // the clock read afterwards

// The fixture gives a test a known time, known id counters and a single-user project. Two
// different times are in play, so a record's modTime tells which source stamped it: 1000000 means
// the saved stamp time, 2000000 means the clock was read at the moment of storing.
class RecordStoreTest : public DatabaseFixture {
 protected:
  // The base fixture comes first because the heap and counters belong to the database it prepares.
  // The unique id counter starts at 0, the value at which no ids are handed out, so a test that
  // wants ids must set it; the section counter starts at 1, so the first section id is 2.
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    ResetShareState();
    TimeStampOn();
    SetUnIdCounter(0);
    SetSectIdCounter(1);
    tb::SetFixedDateTime(kActionTime);
    // The order matters: the stamp time is taken while the fixed clock still reads kActionTime,
    // and the clock moves on afterwards. Swapping these steps would make both times equal, and the
    // tests could no longer tell a stamp from a clock reading.
    UpdStampTime();
    tb::SetFixedDateTime(kClockTime);
    tb::FlushEvents(tb::everyEvent, 0);
  }
  // The clock, share state, hooks and attribute store outlive the fixture object, so they are put
  // back here, before the base class takes down the database, and a following test does not
  // inherit them.
  void TearDown() override {
    tb::SetFixedDateTime(0);
    ResetShareState();
    TimeStampOn();
    SetUnIdCounter(0);
    SetStoryHooks({nullptr, nullptr});
    ResetAttrStore();
    tb::FlushEvents(tb::everyEvent, 0);
    DatabaseFixture::TearDown();
  }

  // Gives a record whose bytes follow seed + 7 * i modulo 256, so neighbouring bytes differ and a
  // misplaced copy shows. With seed 3 the bytes run 3, 10, 17 and so on, reach 255 at offset 36
  // and wrap to 6 at 37. State 1 makes it live, and index 0 means a correct index after a store
  // must have been written by that store.
  template <typename T>
  static T Filled(uint8_t seed) {
    T rec;
    auto* p = reinterpret_cast<uint8_t*>(&rec);
    for (size_t i = 0; i < sizeof rec; ++i) p[i] = static_cast<uint8_t>(seed + i * 7);
    rec.head.state = 1;
    rec.head.index = 0;
    return rec;
  }

  // Returns a copy and not a pointer, so a snapshot taken before an operation can be compared with
  // the table afterwards, even if the table's memory has moved or been overwritten.
  static std::vector<uint8_t> RecBytes(ElemTypeCode type, int32_t ind) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(GetElemRec(type, ind));
    return std::vector<uint8_t>(p, p + GetElemRecSize(type));
  }
};

TEST_F(RecordStoreTest, PutStampsTheHeaderAndKeepsTheFirstOwner) {
  SetCurMemberId(7);
  const int32_t ind = NewWallInd();
  // The fill leaves pattern bytes in the tag, size and owner fields, so the values expected below
  // cannot have come from the caller's record.
  Wall rec = Filled<Wall>(3);
  Wall* stored = PutWallRec(ind, &rec);
  ASSERT_EQ(stored, reinterpret_cast<Wall*>(GetWallRec(ind)));
  EXPECT_EQ(stored->head.tag, tb::FourCC("WALL"));
  EXPECT_EQ(stored->head.recSize, 296);
  EXPECT_EQ(stored->head.index, ind);
  EXPECT_EQ(stored->head.ownerId, 7);
  EXPECT_EQ(stored->head.modTime, kActionTime);
  EXPECT_TRUE(IsElemCheckSumOK(stored));
  EXPECT_EQ(std::memcmp(stored, &rec, sizeof rec), 0);  // the caller's record is stamped too

  // A second store by another member keeps the creator.
  SetCurMemberId(9);
  // The copy starts from the stored record and therefore brings owner 7 with it. Member 9 stores
  // it with a new height: the height must change while the owner must not.
  Wall again = *reinterpret_cast<Wall*>(GetWallRec(ind));
  again.height = 3.5;
  PutWallRec(ind, &again);
  EXPECT_EQ(reinterpret_cast<Wall*>(GetWallRec(ind))->head.ownerId, 7);
  EXPECT_EQ(reinterpret_cast<Wall*>(GetWallRec(ind))->height, 3.5);
}

TEST_F(RecordStoreTest, StoringIntoItsOwnSlotAndABadIndex) {
  const int32_t ind = NewLineInd();
  Line* slot = reinterpret_cast<Line*>(GetLineRec(ind));
  // The state has to be nonzero here. A free record passes the checksum check whatever it
  // contains, so with state 0 the check further down would prove nothing.
  slot->head.state = 2;
  slot->lineType = 4;
  // Source and destination are the same memory, so the store must stamp the record in place and
  // compute the sum over the final contents.
  EXPECT_EQ(PutLineRec(ind, slot), slot);
  EXPECT_EQ(slot->head.index, ind);
  EXPECT_TRUE(IsElemCheckSumOK(slot));
  // A bad index writes into the dummy record and leaves the table alone.
  const std::vector<uint8_t> table = RecBytes(kLineType, ind);
  Line other = Filled<Line>(5);
  // ind + 1 lies just past the index that was handed out. The caller still gets a usable pointer,
  // but to the shared dummy record, so a non-null result does not by itself mean that the record
  // was stored.
  EXPECT_EQ(reinterpret_cast<ElemHead*>(PutLineRec(ind + 1, &other)), DummyElemRec());
  EXPECT_EQ(RecBytes(kLineType, ind), table);
}

TEST_F(RecordStoreTest, RoomAndLabelReadTheClock) {
  Room room = Filled<Room>(1);
  Label label = Filled<Label>(2);
  Note note = Filled<Note>(3);
  EXPECT_EQ(PutRoomRec(NewRoomInd(), &room)->head.modTime, kClockTime);
  EXPECT_EQ(PutLabelRec(NewLabelInd(), &label)->head.modTime, kClockTime);
  // The note takes the saved stamp time although the clock has moved on, unlike the room and the
  // label just above.
  EXPECT_EQ(PutNoteRec(NewNoteInd(), &note)->head.modTime, kActionTime);
  TimeStampOff();
  Note old = Filled<Note>(4);
  // With time stamping off, the store leaves the caller's modTime alone, so 42 must come through
  // unchanged.
  old.head.modTime = 42;
  EXPECT_EQ(PutNoteRec(NewNoteInd(), &old)->head.modTime, 42u);
}

TEST_F(RecordStoreTest, ChecksumCoversEveryByteFromTheTagOn) {
  Wall rec = Filled<Wall>(11);
  Wall* stored = PutWallRec(NewWallInd(), &rec);
  auto* bytes = reinterpret_cast<uint8_t*>(stored);
  // The state byte and the modification time are outside the sum.
  for (int at : {0, 4, 5, 6, 7}) {
    // The state byte goes from 1 to 0x5B and so stays nonzero; flipping it to 0 would make the
    // record free and the check would pass for the wrong reason. The second XOR restores the byte
    // before the next offset is tried.
    bytes[at] ^= 0x5A;
    EXPECT_TRUE(IsElemCheckSumOK(stored)) << at;
    bytes[at] ^= 0x5A;
  }
  for (int at = 8; at < 296; ++at) {
    // Bytes 12 and 13 hold recSize, so changing them can also move the end of the sum. 296 is
    // 0x0128; clearing the low bit of byte 13 leaves 0x0028, which is 40, and the mismatch must
    // still be noticed.
    bytes[at] ^= 0x01;
    EXPECT_FALSE(IsElemCheckSumOK(stored)) << at;
    bytes[at] ^= 0x01;
  }
  // A free record is never wrong.
  bytes[0] = 0;
  bytes[100] ^= 0xFF;
  EXPECT_TRUE(IsElemCheckSumOK(stored));
}

TEST_F(RecordStoreTest, ChecksumStopsAtTheLastWholeWordOfRecSize) {
  // A copy of a wall record (its tag names the table, whose records are longer than 80 bytes).
  std::vector<uint8_t> rec(80, 0);
  rec[0] = 1;
  // With recSize 75 the sum starts at offset 8 and takes (75 - 8) / 4 = 16 whole words, ending at
  // offset 72. Bytes 72 to 74 belong to the record but not to the sum, while byte 71 is the last
  // one that counts.
  const int16_t recSize = 75;
  std::memcpy(rec.data() + 12, &recSize, 2);
  const tb::OSType wallTag = GetElemTableInfo(kWallType)->tag;
  // The tag has to name a real table. A record with an unknown tag is summed over its head only,
  // and then byte 71 would make no difference.
  std::memcpy(rec.data() + 8, &wallTag, 4);
  const uint16_t sum = CalcElemCheckSum(rec.data());
  rec[72] = rec[73] = rec[74] = 0xEE;
  EXPECT_EQ(CalcElemCheckSum(rec.data()), sum);
  rec[71] = 0xEE;
  EXPECT_NE(CalcElemCheckSum(rec.data()), sum);
  // The sum: little-endian words from offset 8, high and low halves added.
  std::vector<uint8_t> two(16, 0);
  const int16_t size16 = 16;
  std::memcpy(two.data() + 12, &size16, 2);
  // The upper half is all ones so that adding the two halves overflows 16 bits. This pins down
  // that the carry out of that addition is dropped and not added back in, which would have given
  // 0x0012.
  const uint32_t tag = 0xFFFF0002u;
  std::memcpy(two.data() + 8, &tag, 4);
  // words: 0xFFFF0002 and 0x00000010 -> 0xFFFF0012 -> 0x0012 + 0xFFFF = 0x10011 -> 0x0011
  EXPECT_EQ(CalcElemCheckSum(two.data()), 0x0011);
}

TEST_F(RecordStoreTest, ChecksumOfADamagedRecordStaysInsideItsTableRecord) {
  // The recSize field says 400, more than a node record: the sum covers the node record only, so the
  // next record does not change it, and the last record of the table is not read past.
  const int32_t a = AddRecord(kNodeType, 1);
  const int32_t b = AddRecord(kNodeType, 1);
  const int16_t nodeSize = GetElemTableInfo(kNodeType)->recSize;
  // Both records claim 400 bytes before the first sum is taken, because recSize is itself inside
  // the summed range and changing it later would alter the result.
  for (int32_t ind : {a, b}) GetElemRec(kNodeType, ind)->recSize = 400;
  const uint16_t sumA = CalcElemCheckSum(GetElemRec(kNodeType, a));
  reinterpret_cast<char*>(GetElemRec(kNodeType, b))[nodeSize - 4] ^= 0x5A;
  EXPECT_EQ(CalcElemCheckSum(GetElemRec(kNodeType, a)), sumA);
  tb::Handle h = ElemHdls()[GetElemTableInfo(kNodeType)->slot];
  // The two records sit back to back, so after this resize the second one ends exactly where the
  // handle does. The sum of b is then computed just to exercise that boundary; its value is not
  // compared.
  tb::SetHandleSize(h, 2 * nodeSize);  // the last record ends the handle
  CalcElemCheckSum(GetElemRec(kNodeType, b));
  // A copy of a record whose tag names no table is summed over its head only.
  std::vector<uint8_t> loose(48, 0);
  // The buffer is 48 bytes long while recSize claims 400, so following the claim would read far
  // outside it. Offset 44 lies beyond the summed head, which is why changing it later has no
  // effect.
  const int16_t big = 400;
  std::memcpy(loose.data() + 12, &big, 2);
  const uint16_t head = CalcElemCheckSum(loose.data());
  loose[44] = 0x77;
  EXPECT_EQ(CalcElemCheckSum(loose.data()), head);
}

// Each field code writes its value at its offset and nowhere else in the record's body.
TEST_F(RecordStoreTest, FieldCodesWriteTheirOffsets) {
  struct Row {
    ElemTypeCode type;
    int16_t code;
    int offset;
    int width;
  };
  // The same code can land at different offsets in different types: 1207 writes at 116 in a wall,
  // 132 in a kColuType record and 68 in a kWindType record. Changing a record layout therefore
  // means checking the rows of that type.
  const Row rows[] = {
      {kNodeType, 1123, 20, 2},     {kNodeType, 1229, 56, 16},   {kWallType, 1135, 14, 2},
      {kWallType, 1207, 116, 4},    {kWallType, 1230, 136, 4},   {kWallType, 1231, 140, 4},
      {kWallType, 1234, 144, 4},    {kWall2Type, 1207, 116, 4},  {kWall2Type, 1230, 228, 4},
      {kWall2Type, 1231, 232, 4},   {kWall2Type, 1234, 236, 4},  {kColuType, 1207, 132, 4},
      {kColuType, 1234, 128, 4},    {kGableType, 1220, 48, 4},   {kGableType, 1221, 52, 4},
      {kWindType, 1124, 28, 4},     {kWindType, 1207, 68, 4},    {kDoorType, 1210, 104, 8},
      {kDoorType, 1211, 92, 4},     {kWindType, 1220, 84, 4},    {kWindType, 1221, 88, 4},
      {kWindType, 1236, 168, 4},    {kWindType, 1237, 99, 1},    {kWindType, 1238, 76, 4},
      {kWindType, 1239, 172, 4},    {kSymbType, 1207, 116, 4},   {kLightType, 1236, 196, 4},
      {kVirtSyType, 1238, 124, 4},  {kSymbType, 1239, 200, 4},   {kSymbType, 1240, 120, 4},
      {kSymbType, 1243, 64, 48},    {kRoomType, 1244, 264, 32},  {kRoomType, 1240, 120, 4},
      {kCeilType, 1207, 168, 4},    {kOldRoofType, 1207, 116, 4}, {kNewRoofType, 1207, 116, 4},
      {kHatchType, 1123, 20, 2},    {kHatchType, 1204, 136, 16}, {kHatchType, 1205, 152, 8},
      {kHatchType, 1206, 160, 4},   {kHatchType, 1207, 164, 4},  {kNoteType, 1205, 96, 8},
      {kNoteType, 1209, 156, 2},    {kNoteType, 1210, 80, 16},   {kNoteType, 1211, 116, 4},
      {kLabelType, 1209, 156, 2},   {kWordType, 1123, 20, 2},    {kHotType, 1123, 20, 2},
      {kLineType, 1201, 96, 4},     {kLineType, 1202, 64, 16},   {kLineType, 1203, 80, 16},
      {kArcType, 1201, 184, 4},     {kCircType, 1123, 20, 2},    {kSplineType, 1123, 20, 2},
      {kPictObjType, 1123, 20, 2},  {kLevDimType, 1206, 84, 4},  {kLevDimType, 1216, 88, 4},
      {kLevDimType, 1219, 95, 1},   {kRadDimType, 1206, 88, 4},  {kRadDimType, 1219, 97, 1},
      {kAngDimType, 1206, 88, 4},   {kAngDimType, 1219, 94, 1},  {kElDimType, 1206, 80, 4},
      {kDimElemType, 1206, 84, 4},  {kDimElemType, 1212, 80, 4}, {kDimElemType, 1216, 88, 4},
      {kDimElemType, 1219, 200, 1}, {kDimElemType, 1220, 92, 4}, {kDimElemType, 1221, 96, 4},
      {kWinDimType, 1213, 152, 8},  {kWinDimType, 1214, 144, 8}, {kWinDimType, 1215, 84, 4},
      {kWinDimType, 1216, 88, 4},   {kWinDimType, 1217, 92, 4},  {kWinDimType, 1218, 96, 4},
      {kCameraType, 1124, 28, 4},   {kCameraType, 1220, 80, 4},  {kCameraType, 1221, 84, 4},
      {kCameraType, 1228, 196, 2},  {kCamSetType, 1124, 28, 4},  {kCamSetType, 1222, 92, 4},
      {kCamSetType, 1225, 88, 4},   {kCamSetType, 1241, 82, 2},  {kGroupType, 1245, 24, 2},
      {kArrowType, 1245, 24, 2},    {kWallType, 1245, 24, 2},
  };
  // 48 bytes is the widest field in the rows, code 1243 of kSymbType. Narrower fields use just the
  // first bytes of this buffer.
  uint8_t value[48];
  // The bytes run from 0xA0 to 0xCF, are all different and never equal the 0x11 background, so a
  // copy that is shifted, too short or too long is caught at the exact byte.
  for (int i = 0; i < 48; ++i) value[i] = static_cast<uint8_t>(0xA0 + i);
  for (const Row& r : rows) {
    const int32_t ind = NewElemIndOfType(r.type);
    ASSERT_NE(ind, 0);
    std::vector<uint8_t> before(static_cast<size_t>(GetElemRecSize(r.type)), 0x11);
    const int16_t recSize = GetElemRecSize(r.type);
    // The background fill would read as a recSize of 0x1111, so the real size is put in at offset
    // 12 before the record goes into the table.
    std::memcpy(before.data() + 12, &recSize, 2);
    std::memcpy(GetElemRec(r.type, ind), before.data(), before.size());
    SetElemField(r.type, ind, r.code, value);
    const std::vector<uint8_t> after = RecBytes(r.type, ind);
    // The comparison starts at 8 because the bytes before it hold the state, the checksum and the
    // modification time, and a field store may rewrite the last two. From there on, code 1219 of
    // kLevDimType, for instance, may change byte 95 to 0xA0 and must leave 94 and 96 at 0x11.
    for (int at = 8; at < static_cast<int>(after.size()); ++at) {
      const bool inField = at >= r.offset && at < r.offset + r.width;
      const uint8_t want = inField ? value[at - r.offset] : before[at];
      EXPECT_EQ(after[at], want) << "type " << r.type << " code " << r.code << " byte " << at;
    }
    EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(r.type, ind))) << r.type << " " << r.code;
  }
}

// The first digit of a code selects the action and the rest the field. 1211 sets the note's owner
// to 40 and 3211 adds 2 to make 42; 4227 steps a counter up, so two calls give 2; 5220 takes
// prevCam from 0 to -1; 2207 clears the label. Which actions a field accepts depends on the record
// type.
TEST_F(RecordStoreTest, FieldActionsClearAddStepAndRefuseUnlisted) {
  const int32_t note = NewNoteInd();
  int32_t v = 40;
  SetNoteField(note, 1211, &v);
  v = 2;
  SetNoteField(note, 3211, &v);
  EXPECT_EQ(reinterpret_cast<Note*>(GetNoteRec(note))->owner, 42);
  SetNoteField(note, 2211, nullptr);  // clearing is not listed for the Note: no change
  EXPECT_EQ(reinterpret_cast<Note*>(GetNoteRec(note))->owner, 42);

  const int32_t cs = NewCamSetInd();
  // Stepping and clearing take no input value, so a null pointer is passed for them.
  SetCamSetField(cs, 4227, nullptr);
  SetCamSetField(cs, 4227, nullptr);
  EXPECT_EQ(reinterpret_cast<CamSet*>(GetCamSetRec(cs))->lastLimit, 2);
  const int32_t cam = NewCameraInd();
  SetCameraField(cam, 5220, nullptr);
  EXPECT_EQ(reinterpret_cast<Camera*>(GetCameraRec(cam))->prevCam, -1);
  int32_t label = 5;
  SetWallField(NewWallInd(), 1207, &label);
  // Index 1 is the wall created on the line before, the first in this table; its label goes from 5
  // back to 0.
  SetWallField(1, 2207, nullptr);
  EXPECT_EQ(reinterpret_cast<Wall*>(GetWallRec(1))->label, 0);
  // Story is clear-only for symbols: a set changes nothing, the checksum is still refreshed.
  const int32_t symb = NewSymbInd();
  int16_t story = 3;
  SetSymbKindField(symb, 1123, &story, 3);
  EXPECT_EQ(GetSymbRec(symb)->story, 0);
  EXPECT_TRUE(IsElemCheckSumOK(GetSymbRec(symb)));
  // Kind 7 is no symbol kind: nothing at all.
  const std::vector<uint8_t> before = RecBytes(kSymbType, symb);
  int32_t key = 9;
  SetSymbKindField(symb, 1236, &key, 7);
  EXPECT_EQ(RecBytes(kSymbType, symb), before);
}

TEST_F(RecordStoreTest, CamSetNameIsCopiedWithinItsArea) {
  const int32_t cs = NewCamSetInd();
  SetCamSetField(cs, 1226, "Evening walk");
  CamSet* rec = reinterpret_cast<CamSet*>(GetCamSetRec(cs));
  EXPECT_STREQ(rec->name, "Evening walk");
  // A marker to detect an overrun. The 60-character name is cut to 31 characters plus the
  // terminating zero, which fills the 32-byte area exactly.
  rec->rsv80 = 0x7777;
  const std::string longName(60, 'n');
  SetCamSetField(cs, 1226, longName.c_str());
  EXPECT_EQ(std::strlen(rec->name), 31u);
  EXPECT_EQ(rec->rsv80, 0x7777);  // nothing written past the 32-byte area
}

TEST_F(RecordStoreTest, ArcEndsRecomputeTheirAngles) {
  const int32_t ind = NewArcInd();
  Arc* arc = reinterpret_cast<Arc*>(GetArcRec(ind));
  // With the centre at (2, 3), the point (2, 5) lies straight above and gives pi/2. The point (2,
  // 1) lies straight below and must give 3 pi/2 rather than -pi/2, so negative angles are moved up
  // by a full turn. The point (7, 3) gives 0, although it is farther from the centre than the
  // others: the direction alone decides.
  arc->centre = {2, 3};
  const Coord above = {2, 5};
  SetArcField(ind, 1202, &above);
  EXPECT_EQ(arc->begAng, M_PI / 2);
  EXPECT_EQ(arc->beg.y, 5);
  const Coord below = {2, 1};
  SetArcField(ind, 1203, &below);
  EXPECT_NEAR(arc->endAng, 3 * M_PI / 2, 1e-12);
  const Coord right = {7, 3};
  SetArcField(ind, 1203, &right);
  EXPECT_EQ(arc->endAng, 0.0);
  // A circle has no end points to set.
  const int32_t circ = NewCircInd();
  SetCircField(circ, 1202, &above);
  EXPECT_EQ(reinterpret_cast<Circ*>(GetCircRec(circ))->beg.y, 0);
}

TEST_F(RecordStoreTest, LinkAndCacheCodesKeepTheModificationTime) {
  const int32_t door = NewDoorInd();
  const int32_t link = 4;
  SetWindDoorField(door, 1221, &link, 1);
  // A new record has modTime 0, so 0 here means the link was stored without a time stamp. Code
  // 1207 on the same door then does stamp it, which shows that the field decides and not the
  // record.
  EXPECT_EQ(GetDoorRec(door)->modTime, 0u);
  EXPECT_TRUE(IsElemCheckSumOK(GetDoorRec(door)));
  SetWindDoorField(door, 1207, &link, 1);
  EXPECT_EQ(GetDoorRec(door)->modTime, kActionTime);
  const int32_t room = NewRoomInd();
  const Box box = {0, 0, 1, 1};
  SetRoomField(room, 1244, &box);
  EXPECT_EQ(GetRoomRec(room)->modTime, 0u);
  SetRoomField(room, 1207, &link);
  // Rooms take their time from the clock in field stores as well, hence kClockTime here where the
  // door got kActionTime.
  EXPECT_EQ(GetRoomRec(room)->modTime, kClockTime);
  const int32_t cam = NewCameraInd();
  SetCameraField(cam, 5220, nullptr);
  EXPECT_EQ(GetCameraRec(cam)->modTime, 0u);
  // A set's current camera is view state: choosing it (and its undo) keeps the set's time.
  const int32_t set = NewCamSetInd();
  SetCamSetField(set, 1222, &cam);
  EXPECT_EQ(GetElemRec(kCamSetType, set)->modTime, 0u);
  EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(kCamSetType, set)));
}

TEST_F(RecordStoreTest, WindDoorAndSymbolKindsPickTheirTables) {
  Wind w = Filled<Wind>(8);
  // The kind argument picks the table and replaces the pattern byte in the record. Kind 2 goes to
  // the window table and stays 2, while kind 5 goes to the door table and is stored as 1, so the
  // kind read back need not be the one passed in.
  Wind* stored = PutWindDoorRec(NewWindInd(), &w, 2);
  EXPECT_EQ(stored->kind, 2);
  EXPECT_EQ(stored->head.tag, tb::FourCC("WIND"));
  Wind d = Filled<Wind>(9);
  stored = PutWindDoorRec(NewDoorInd(), &d, 5);
  EXPECT_EQ(stored->kind, 1);
  EXPECT_EQ(stored->head.tag, tb::FourCC("DOOR"));
  EXPECT_EQ(reinterpret_cast<ElemHead*>(stored), GetDoorRec(1));

  Symb s = Filled<Symb>(10);
  Symb* vs = PutSymbKindRec(NewVirtSyInd(), &s, 5);
  EXPECT_EQ(vs->kind, 5);
  EXPECT_EQ(vs->head.tag, tb::FourCC("VSYM"));
  const int32_t symb = NewSymbInd();
  const std::vector<uint8_t> before = RecBytes(kSymbType, symb);
  Symb room = Filled<Symb>(11);
  // Kind 6 is refused with a null result and not with the dummy record that a bad index gives, so
  // a caller of this function has to be ready for null.
  EXPECT_EQ(PutSymbKindRec(symb, &room, 6), nullptr);
  EXPECT_EQ(RecBytes(kSymbType, symb), before);
}

TEST_F(RecordStoreTest, UniqueIdsByContext) {
  EXPECT_EQ(GetNewUnId(), 0);  // the counter is 0: ids are not handed out
  SetUnIdCounter(100);
  EXPECT_EQ(GetNewUnId(), 101);
  EXPECT_EQ(GetNewUnId(), 102);
  for (int16_t kind : {21, 23, 24}) {
    SetDbWinKind(kind);
    EXPECT_EQ(GetNewUnId(), 0) << kind;
  }
  SetDbWinKind(kSectionWinKind);
  EXPECT_EQ(GetNewUnId(), 2);  // the section window's own counter
  EXPECT_EQ(GetNewUnId(), 3);
  SetDbWinKind(kFloorPlanWinKind);
  // The plan's counter stood at 102 before the section window handed out its ids and goes on with
  // 103, so the two counters do not disturb each other.
  EXPECT_EQ(GetNewUnId(), 103);
}

TEST_F(RecordStoreTest, SharedProjectIdsUseTheMembersTwoBlocks) {
  // The project counter gets a value outside both blocks. It must still be 1 at the end, which
  // shows that the shared ids came from the member's range alone.
  SetUnIdCounter(1);
  SetShareMode(kShareModeMember);
  *GetMemberIdRange() = {1000, 1002, 5000, 5001};
  EXPECT_EQ(GetNewUnId(), 1001);
  EXPECT_EQ(GetNewUnId(), 1002);
  EXPECT_EQ(GetNewUnId(), 5000);  // after the end of block 1 comes the start of block 2
  EXPECT_EQ(GetNewUnId(), 5001);
  EXPECT_TRUE(ShownAlerts().empty());
  // Used up: an id past the range could be another member's; none is handed out.
  EXPECT_EQ(GetNewUnId(), 0);
  EXPECT_EQ(GetNewUnId(), 0);
  ASSERT_FALSE(ShownAlerts().empty());
  EXPECT_EQ(ShownAlerts().front().params[0], ListItemText(553, 20)) << "the ids-used-up text";
  // The current id stays on the last valid value after the failed requests. If it moved on, later
  // calls could hand out numbers beyond the member's blocks.
  EXPECT_EQ(GetMemberIdRange()->current, 5001);
  EXPECT_EQ(GetUnIdCounter(), 1);
}

TEST_F(RecordStoreTest, StampAllRecordsKeepsOwnersInASharedProject) {
  const int32_t a = AddRecord(kLineType, 1);
  const int32_t b = AddRecord(kLineType, 1);
  GetLineRec(a)->ownerId = 4;
  GetLineRec(b)->index = 77;
  // Record b gets a wrong index and a zero size and has no owner yet, while a is owned by member
  // 4. Stamping must repair b to its real index and 120 bytes and give it to member 6, but leave a
  // with its owner.
  GetLineRec(b)->recSize = 0;
  SetCurMemberId(6);
  SetShareMode(kShareModeMember);
  StampAllRecords();
  EXPECT_EQ(GetLineRec(a)->ownerId, 4);
  EXPECT_EQ(GetLineRec(b)->ownerId, 6);
  EXPECT_EQ(GetLineRec(b)->index, b);
  EXPECT_EQ(GetLineRec(b)->recSize, 120);
  EXPECT_EQ(GetLineRec(b)->modTime, kClockTime);
  EXPECT_TRUE(IsElemCheckSumOK(GetLineRec(b)));
  // Outside a shared project the current member takes every record.
  ResetShareState();
  SetCurMemberId(0);
  StampAllRecords();
  EXPECT_EQ(GetLineRec(a)->ownerId, 0);
}

TEST_F(RecordStoreTest, CheckElemCheckSumsCountsRepairsAndStopsOnInput) {
  const int32_t w = AddRecord(kWallType, 1);
  const int32_t l = AddRecord(kLineType, 1);
  const int32_t free = AddRecord(kLineType, 0);
  // Brings all sums up to date first, so that the bad records counted later are the ones damaged
  // on purpose below.
  UpdAllCheckSums(false);
  EXPECT_EQ(CheckElemCheckSums(nullptr, false), 0);
  reinterpret_cast<Wall*>(GetWallRec(w))->height = 9;
  reinterpret_cast<Line*>(GetLineRec(l))->lineType = 9;
  reinterpret_cast<Line*>(GetLineRec(free))->lineType = 9;  // free: not counted
  int16_t layer = 0;
  AddAttrWith(kAttrLayer, "walls", 0, nullptr, 0, &layer);
  GetAttrRec(kAttrLayer, layer)[38] = 3;  // flags changed without a new checksum

  // Pending input stops the check before the first table: nothing counted, nothing repaired.
  tb::PostEvent(tb::keyDown, 'a');
  uint8_t stop = 0;
  // A stopped check also returns 0, so the count means something only together with the stop flag.
  // The wall stays wrong, which the next expectation confirms.
  EXPECT_EQ(CheckElemCheckSums(&stop, false), 0);
  EXPECT_EQ(stop, 1);
  EXPECT_FALSE(IsElemCheckSumOK(GetWallRec(w)));
  tb::FlushEvents(tb::everyEvent, 0);

  // The three are the wall, the live line and the layer attribute, so this check covers attributes
  // as well as element records. It also repairs what it counts, which is why the next call finds
  // nothing.
  EXPECT_EQ(CheckElemCheckSums(&stop, false), 3);
  EXPECT_EQ(stop, 0);
  EXPECT_TRUE(IsElemCheckSumOK(GetWallRec(w)));
  EXPECT_EQ(CheckElemCheckSums(&stop, false), 0);
}

TEST_F(RecordStoreTest, TableAndRangeCheckSums) {
  for (int i = 0; i < 3; ++i) AddRecord(kHotType, 1);
  tb::Handle h = ElemHdls()[kHotSlot];
  UpdTableCheckSums(h, 80, 3, false);
  // The last argument of UpdTableCheckSums decides whether record indexes are rewritten too. With
  // true, the zeroed index of the second record becomes 2 again, from its position in the table.
  GetHotRec(2)->index = 0;
  UpdTableCheckSums(h, 80, 3, true);
  EXPECT_EQ(GetHotRec(2)->index, 2);
  EXPECT_EQ(CountBadCheckSums(h, 80, 0, 240, false), 0);
  reinterpret_cast<Hot*>(GetHotRec(3))->pt.x = 5;
  EXPECT_EQ(CountBadCheckSums(h, 80, 0, 240, false), 1);
  EXPECT_EQ(CountBadCheckSums(h, 80, 0, 160, false), 0);  // record 3 lies outside the range
  // The range is given as a start and a length in bytes: 160 and 80 cover exactly the third
  // record, whose stale sum is thereby renewed.
  UpdRangeCheckSums(h, 80, 160, 80);
  EXPECT_EQ(CountBadCheckSums(h, 80, 0, 240, false), 0);
  // A range past the handle is refused rather than read.
  EXPECT_EQ(CountBadCheckSums(h, 80, 0, 1 << 20, false), 0);
  // There is no result to compare. The call has to return without touching memory beyond the 240
  // bytes of the three records.
  UpdRangeCheckSums(h, 80, 200, 1 << 20);
}

// Records written in the other byte order: recSize and the stored checksum are big-endian, and
// the writer summed its words as big-endian numbers.
TEST_F(RecordStoreTest, SwappedRecordsAreCheckedInTheirOwnOrder) {
  tb::Handle h = NewHdl(160);
  for (int r = 0; r < 2; ++r) {
    unsigned char* rec = reinterpret_cast<unsigned char*>(*h) + 80 * r;
    for (int i = 0; i < 80; ++i) rec[i] = static_cast<unsigned char>(i * 13 + r);
    // For the first record the pattern puts 0 in the state byte, which would make it a free record
    // that is never counted as bad. Setting 1 keeps both records in the check.
    rec[0] = 1;
    rec[12] = 0;
    // Together with the zero before it this is 80 with the high byte first. Read in little-endian
    // order the same two bytes would give 0x5000, which is 20480.
    rec[13] = 80;
    uint32_t sum = 0;
    for (int at = 8; at < 80; at += 4) {
      sum += (uint32_t{rec[at]} << 24) | (uint32_t{rec[at + 1]} << 16) |
             (uint32_t{rec[at + 2]} << 8) | rec[at + 3];
    }
    const uint16_t check = static_cast<uint16_t>((sum & 0xFFFF) + (sum >> 16));
    // The check word is stored high byte first as well, so reading it in the native order gives a
    // wrong value, and the unswapped count below reports both records.
    rec[2] = static_cast<unsigned char>(check >> 8);
    rec[3] = static_cast<unsigned char>(check & 0xFF);
  }
  EXPECT_EQ(CountBadCheckSums(h, 80, 0, 160, true), 0);
  EXPECT_EQ(CountBadCheckSums(h, 80, 0, 160, false), 2);
  (*h)[80 + 50] ^= 0x10;
  EXPECT_EQ(CountBadCheckSums(h, 80, 0, 160, true), 1);
  DisposeHdl(h);
}

// A recSize field damaged in a file never makes a walk read past its table.
TEST_F(RecordStoreTest, DamagedRecSizeStaysInsideTheTable) {
  const int32_t ind = AddRecord(kHotType, 1);
  tb::Handle h = ElemHdls()[kHotSlot];
  SetHdlSize(h, 80);  // the handle ends right after the record
  GetHotRec(ind)->recSize = 32767;
  UpdAllCheckSums(false);
  // Updating and checking must cut the oversized recSize in the same way. If one of them used a
  // different end, a record whose sum had just been written would be reported as bad.
  EXPECT_EQ(CheckElemCheckSums(nullptr, false), 0);
  EXPECT_EQ(CountBadCheckSums(h, 80, 0, 80, true), 1);
  StampAllRecords();
  // Stamping takes the size from the table description and not from the record, so the false 32767
  // is replaced by 80.
  EXPECT_EQ(GetHotRec(ind)->recSize, 80);
}

TEST_F(RecordStoreTest, NewArrowFromLineTemplate) {
  Arrow templ{};
  templ.head.state = 1;
  templ.end1 = {5, {0, 0, 0}, 11, {1, 2, 3}};
  templ.end2 = {6, {0, 0, 0}, 22, {4, 5, 6}};
  SetUnIdCounter(10);
  SetStoryHooks({[]() -> int16_t { return 4; }, nullptr});
  const int32_t a = NewArrowFromLine(&templ, false);
  ASSERT_NE(a, 0);
  Arrow* rec = reinterpret_cast<Arrow*>(GetArrowRec(a));
  EXPECT_EQ(rec->head.state, 1);
  EXPECT_EQ(rec->end1.kind, 5);
  EXPECT_EQ(rec->end2.kind, 0);  // kind 1 keeps the first end only
  EXPECT_EQ(rec->head.story, 4);
  EXPECT_EQ(rec->head.unId, 11);
  EXPECT_TRUE(IsElemCheckSumOK(rec));

  // The same template with the flag set gives the mirrored arrow: state 2 instead of 1, and the
  // template's first end, kind 5 with value 11, stored as the second end while the first stays
  // empty.
  const int32_t b = NewArrowFromLine(&templ, true);
  rec = reinterpret_cast<Arrow*>(GetArrowRec(b));
  EXPECT_EQ(rec->head.state, 2);
  EXPECT_EQ(rec->end2.kind, 5);
  EXPECT_EQ(rec->end2.value, 11);
  EXPECT_EQ(rec->end1.kind, 0);

  templ.head.state = 4;
  EXPECT_EQ(NewArrowFromLine(&templ, false), 0);
  // The state is changed away from 4, which is refused by itself, so that the window kind is
  // tested next. The final count of 2 shows that neither refused call left an arrow behind.
  templ.head.state = 3;
  SetDbWinKind(23);
  EXPECT_EQ(NewArrowFromLine(&templ, false), 0);
  SetDbWinKind(kFloorPlanWinKind);
  EXPECT_EQ(GetElemCount(kArrowType, nullptr, false), 2);
}

TEST_F(RecordStoreTest, NewCamSetTakesThePreferenceDefaults) {
  // The hook is a plain function pointer, so the lambda cannot capture a local variable; a static
  // one can be reached without a capture.
  static int32_t current = 0;
  SetStoryHooks({nullptr, [](int32_t cs) { current = cs; }});
  ParamSettings().camSetState = 3;
  ParamSettings().camSetValue80 = 0x1234;
  ParamSettings().camSetByte97 = 9;
  ParamSettings().camSetValue98 = -5;
  SetUnIdCounter(50);
  const int32_t ind = NewCamSet(7);
  // The preferences are shared state, so they are reset before the first ASSERT, which would leave
  // the test early on failure and skip a later reset.
  ResetParamSettings();
  ASSERT_NE(ind, 0);
  EXPECT_EQ(current, ind);
  const CamSet* rec = reinterpret_cast<CamSet*>(GetCamSetRec(ind));
  EXPECT_EQ(rec->head.state, 3);
  EXPECT_EQ(rec->head.tag, tb::FourCC("CAMS"));
  EXPECT_EQ(rec->head.unId, 51);
  EXPECT_EQ(rec->kind, 7);
  EXPECT_EQ(rec->rsv80, 0x1234);
  EXPECT_EQ(rec->bytes96[0], 1);
  EXPECT_EQ(rec->bytes96[1], 9);
  EXPECT_EQ(rec->rsv98, -5);
  EXPECT_EQ(rec->name[0], 0);
  EXPECT_TRUE(IsElemCheckSumOK(rec));
}

// The state byte is the set's pen and marks it live: a preference of 0 or one past 127 gives pen 1.
TEST_F(RecordStoreTest, NewCamSetIsLiveWhateverThePreferenceState) {
  // 0 would mark the new set as free, and 200 does not fit a signed byte, where it would read as
  // -56. Both are replaced by 1.
  for (const uint8_t state : {uint8_t{0}, uint8_t{200}}) {
    ParamSettings().camSetState = state;
    const int32_t ind = NewCamSet(0);
    ResetParamSettings();
    ASSERT_NE(ind, 0);
    EXPECT_EQ(GetCamSetRec(ind)->state, 1) << int{state};
  }
}

TEST_F(RecordStoreTest, PlanCutPlaneIsStoredInTheFloorPlan) {
  const int32_t ind = NewCutPlaneInd();
  BeginOtherDatabase(22);
  CutPlane rec{};
  rec.head.state = 1;
  rec.winId = 15003;
  // The index was made in the floor plan, but the section database is current now, so the store
  // has to reach past it into the plan. The false argument leaves the modification time at 0.
  PutPlanCutPlaneRec(ind, &rec, false);
  EndOtherDatabase();
  // The record is fetched after EndOtherDatabase because GetCutPlaneRec looks in the current
  // database, which must be the floor plan again.
  CutPlane* stored = reinterpret_cast<CutPlane*>(GetCutPlaneRec(ind));
  EXPECT_EQ(stored->winId, 15003);
  EXPECT_EQ(stored->head.modTime, 0u);
  EXPECT_TRUE(IsElemCheckSumOK(stored));
}

TEST_F(RecordStoreTest, WriteDebugMsgDiscards) { EXPECT_TRUE(WriteDebugMsg("anything")); }

}  // namespace

}  // namespace record_store_test
