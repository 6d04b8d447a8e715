// The element sections of the previous file version: where each value lies in the previous record
// layouts, a plan with every table saved for the previous version and opened again, files of the
// other byte order, and damaged files.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../support/old_plan_builder.h"
#include "addons/addon_startup.h"
#include "base/byte_order.h"
#include "base/handle_utils.h"
#include "database/db_check.h"
#include "dialogs/alerts.h"
#include "database/element_tables.h"
#include "database/plan_stream.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "plan_file_fixture.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_read.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/prev_layout.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/memory.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"

namespace prev_layout_test {

namespace {

// The first byte where two files differ, -1 when they are the same.
long FirstDiff(const std::string& a, const std::string& b) {
  // When one text is the start of the other, the answer is the shorter length: "ab" and "abc"
  // differ at 2.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }
template <typename T>
std::string B(T v) {
  return Bytes(&v, sizeof v);
}

// The current record of a type made into one previous-layout record by the type's writer.
std::string MakeOld(const PrevElemSect& s, const std::string& current) {
  // Both handles start zeroed, so a byte the writer does not set reads as 0 in the result. The
  // given record must not be longer than the type's current size, because it is copied in whole.
  tb::Handle table = tb::NewHandleClear(s.newSize);
  tb::Handle out = tb::NewHandleClear(s.oldSize);
  std::memcpy(*table, current.data(), current.size());
  s.make(out, table, 1);
  std::string old(*out, static_cast<size_t>(s.oldSize));
  tb::DisposeHandle(table);
  tb::DisposeHandle(out);
  return old;
}
// One previous-layout record converted by the type's conversion into a current record.
std::string ConvOld(const PrevElemSect& s, const std::string& old) {
  // The conversion works in place and a record may grow, so the buffer has the larger of the two
  // sizes. The 0x55 filling keeps bytes beyond the old record from passing as zeros if the
  // conversion leaves them unset.
  std::vector<char> buf(static_cast<size_t>(std::max(s.oldSize, s.newSize)), '\x55');
  std::memcpy(buf.data(), old.data(), old.size());
  // The three pointers are the first record, the last record at its old place and the last record
  // at its new place; with a single record they are the same.
  s.conv(buf.data(), buf.data(), buf.data());
  return std::string(buf.data(), static_cast<size_t>(s.newSize));
}
const PrevElemSect& SectOf(int16_t id) {
  const PrevElemSect* s = FindPrevElemSect(id);
  EXPECT_NE(s, nullptr) << id;
  // A missing section is reported as a failure, but a reference must still be returned, so the
  // first table entry stands in and the test can run on.
  return s != nullptr ? *s : PrevElemSects()[0];
}

TEST(PrevLayoutTables, EverySectionHasASoundTableAndItsOwnId) {
  EXPECT_TRUE(PrevLayoutTablesSound());
  std::vector<int16_t> ids;
  std::vector<ElemTypeCode> types;
  for (int i = 0; i < kPrevElemSectCount; ++i) {
    const PrevElemSect& s = PrevElemSects()[i];
    ids.push_back(s.id);
    types.push_back(s.type);
    EXPECT_EQ(s.newSize, GetElemRecSize(s.type)) << s.id;
    // Element sections use the ids 400 to 457, except 433 to 441 and 447.
    EXPECT_TRUE(s.id >= 400 && s.id <= 457 && !(s.id >= 433 && s.id <= 441) && s.id != 447) << s.id;
  }
  std::sort(ids.begin(), ids.end());
  std::sort(types.begin(), types.end());
  // In a sorted list equal values lie side by side, so unique returns the end only when there are
  // no duplicates.
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(std::unique(types.begin(), types.end()), types.end());
  EXPECT_FALSE(std::count(types.begin(), types.end(), kWall2Type));
  EXPECT_FALSE(std::count(types.begin(), types.end(), kGroupType));
  for (int16_t id : {418, 419, 428, 431, 445, 447, 448, 451, 452, 454, 456}) EXPECT_FALSE(IsPrevElemSect(id)) << id;
}

// Values put at a current offset go to the old offset the layouts give, and back.
TEST(PrevLayoutTables, ValuesLandWhereTheLayoutsPutThem) {
  struct Case {
    int16_t sect;
    int16_t cur;
    std::string value;
    int16_t old;
  };
  // Each entry gives the section, the offset in the current record, the value and the offset in
  // the previous one. In 402 the double 1.5 at 64 belongs at 48. Neighbours need not keep their
  // order: in 410 the short at 218 goes to 196 and the one at 216 to 198.
  const Case cases[] = {
      {402, 48, std::string("Brick\0", 6), 32},  {402, 64, B(1.5), 48},          {402, 116, B(int32_t{-77}), 248},
      {402, 208, B(2.25), 256},                  {402, 114, B(int16_t{301}), 24}, {402, 120, B(int32_t{5}), 96},
      {402, 216, B(9.75), 184},                  {400, 56, B(3.5), 32},           {401, 64, B(-4.0), 48},
      {403, 88, B('\x07'), 1},                   {404, 76, B(int32_t{0xBEEF}), 36}, {405, 168, B(int32_t{44}), 144},
      {405, 65, B('\x09'), 15},                  {406, 131, std::string("\x02\x03"), 24}, {406, 124, B(int32_t{0x1234}), 144},
      {407, 200, B(int32_t{88}), 168},           {430, 130, B('\x04'), 14},       {408, 152, B(0.125), 136},
      {409, 176, B(int16_t{-2}), 152},           {410, 218, B(int16_t{17}), 196}, {410, 216, B(int16_t{18}), 198},
      {411, 140, B(int32_t{6}), 120},            {412, 312, B(7.5), 288},         {413, 88, B('\x05'), 24},
      {414, 111, std::string("\x01\x02"), 24},   {415, 200, B('\x06'), 25},       {416, 176, std::string("\x08\x09"), 24},
      {417, 172, B(int32_t{3}), 152},            {420, 124, B('\x0A'), 108},      {421, 104, B(int32_t{12}), 84},
      {422, 184, B(int32_t{13}), 168},           {423, 192, B(int16_t{14}), 24},  {424, 105, B('\x0B'), 1},
      {425, 96, B(int32_t{15}), 80},             {426, 51, B('\x0C'), 35},        {426, 104, B(8.5), 88},
      {427, 248, std::string("Section A\0", 10), 224}, {427, 288, std::string("1:50\0", 5), 264},
      {427, 56, B(int16_t{3}), 46},              {429, 48, std::string("Walk\0", 5), 48}, {429, 82, B(int16_t{2}), 14},
      {446, 264, B(6.5), 288},                   {446, 260, B(int16_t{19}), 236}, {446, 48, std::string("Hall\0", 5), 32},
      {449, 104, B(1.25f), 88},                  {449, 148, std::string("m2\0", 3), 132}, {449, 156, B(int16_t{4}), 24},
      {450, 256, B(5.5), 232},                   {450, 227, B('\x0D'), 203},      {450, 268, B(int32_t{21}), 240},
      {453, 112, B(0.5), 96},                    {455, 136, B(11.0), 120},        {455, 126, B('\x0E'), 106},
      {457, 48, std::string("Camera 1\0", 9), 32}, {457, 194, B(int16_t{22}), 14}, {457, 208, B(12.5), 192},
      // The head: layer, index, story and unique id.
      {421, 14, B(int16_t{23}), 20},             {421, 16, B(int32_t{24}), 16},   {421, 20, B(int16_t{-1}), 22},
      {421, 28, B(int32_t{25}), 28},
  };
  for (const Case& c : cases) {
    const PrevElemSect& s = SectOf(c.sect);
    std::string cur(static_cast<size_t>(s.newSize), '\0');
    // The first byte marks the record as live; a deleted one has -1 there.
    cur[0] = 1;
    cur.replace(static_cast<size_t>(c.cur), c.value.size(), c.value);
    const std::string old = MakeOld(s, cur);
    EXPECT_EQ(old.substr(static_cast<size_t>(c.old), c.value.size()), c.value) << c.sect << " at " << c.cur;
    // Bytes 12 and 13 hold the record's own size. Each direction must write the size of the layout
    // it produces instead of copying the one it was given.
    EXPECT_EQ(GetShortAt(old.data() + 12), s.oldSize) << c.sect;
    // The way back starts from a fresh old record and not from the writer's result. Otherwise the
    // same wrong offset in both directions would cancel out and go unseen.
    std::string back(static_cast<size_t>(s.oldSize), '\0');
    back[0] = 1;
    back.replace(static_cast<size_t>(c.old), c.value.size(), c.value);
    const std::string conv = ConvOld(s, back);
    EXPECT_EQ(conv.substr(static_cast<size_t>(c.cur), c.value.size()), c.value) << c.sect << " from " << c.old;
    EXPECT_EQ(GetShortAt(conv.data() + 12), s.newSize) << c.sect;
  }
}

// Header byte 1: widened with its sign into a wall, without it into a node and a camera.
TEST(PrevLayoutTables, HeaderByteTwoHundredIsSignedInAWallAndNotInANode) {
  struct Case {
    int16_t sect;
    int16_t cur;
    int16_t expected;
  };
  // The byte 200 is 0xC8; taken with its sign it is 200 - 256 = -56, without it 200. The expected
  // number tells which widening each section uses.
  for (const Case& c : {Case{402, 112, -56}, Case{400, 48, 200}, Case{457, 192, 200}, Case{427, 48, -56},
                        Case{412, 308, -56}}) {
    const PrevElemSect& s = SectOf(c.sect);
    std::string old(static_cast<size_t>(s.oldSize), '\0');
    old[0] = 1;
    old[1] = static_cast<char>(200);
    EXPECT_EQ(GetShortAt(ConvOld(s, old).data() + c.cur), c.expected) << c.sect;
    // Written back, the low byte.
    std::string cur(static_cast<size_t>(s.newSize), '\0');
    cur[0] = 1;
    PutShortAt(cur.data() + c.cur, c.expected);
    // Both widened forms end in the same low byte: -56 is 0xFFC8 and 200 is 0x00C8, so either one
    // must give back 200.
    EXPECT_EQ(static_cast<uint8_t>(MakeOld(s, cur)[1]), 200) << c.sect;
  }
}

TEST(PrevLayoutTables, TheHeadKeepsTheOwnerOnReadingAndWritesNone) {
  const PrevElemSect& s = SectOf(421);
  std::string old(static_cast<size_t>(s.oldSize), '\0');
  old[0] = -1;  // deleted records are converted like live ones
  // The owner lies at 26 in the old head and at 22 in the current one, while the time at 4 and the
  // tag at 8 keep their places.
  PutShortAt(old.data() + 26, 5);
  PutLongAt(old.data() + 4, 123456);
  std::memcpy(old.data() + 8, "LINE", 4);
  const std::string cur = ConvOld(s, old);
  EXPECT_EQ(cur[0], -1);
  EXPECT_EQ(GetShortAt(cur.data() + 22), 5);
  EXPECT_EQ(GetLongAt(cur.data() + 4), 123456);
  EXPECT_EQ(cur.substr(8, 4), "LINE");
  // Byte 26 held the owner before the conversion. As the record is converted where it lies, the
  // old value must be cleared there and not merely copied to 22.
  for (int at : {1, 2, 3, 24, 25, 26, 27, 32, 36}) EXPECT_EQ(cur[static_cast<size_t>(at)], 0) << at;
  std::string again = cur;
  // Nonzero values go into the owner and other head fields, so the zero expected for the owner
  // below shows that the writer drops it instead of finding nothing to write.
  PutShortAt(again.data() + 22, 9);
  PutShortAt(again.data() + 24, 9);
  PutLongAt(again.data() + 32, 9);
  const std::string written = MakeOld(s, again);
  EXPECT_EQ(GetShortAt(written.data() + 26), 0);
  EXPECT_EQ(GetLongAt(written.data() + 4), 123456);
  // Dropped values are written as zeros.
  EXPECT_EQ(GetLongAt(written.data() + 88), 0);
}

TEST(PrevLayoutTables, AnOldTextWithoutTerminatorArrivesOneCharacterShorter) {
  const PrevElemSect& s = SectOf(402);
  std::string old(static_cast<size_t>(s.oldSize), '\0');
  old[0] = 1;
  // All 16 bytes of the old field are filled, leaving no place for a terminator. The current field
  // needs one, so the last letter, P, is lost.
  old.replace(32, 16, "ABCDEFGHIJKLMNOP");
  const std::string cur = ConvOld(s, old);
  EXPECT_STREQ(cur.data() + 48, "ABCDEFGHIJKLMNO");
  // A current text is written up to its terminator.
  std::string back(static_cast<size_t>(s.newSize), '\0');
  // The x behind the terminator is a leftover that must not reach the file; the old field has
  // zeros from the terminator on.
  back.replace(48, 6, std::string("Wall\0x", 6));
  EXPECT_EQ(MakeOld(s, back).substr(32, 6), std::string("Wall\0\0", 6));
}

// Three rooms converted where they lie: from the first, each 344 bytes after the last.
TEST(PrevLayoutTables, RoomsShrinkInPlaceFromTheFirst) {
  const PrevElemSect& s = SectOf(446);
  std::vector<char> buf(3 * 544, '\0');
  for (int i = 0; i < 3; ++i) {
    char* old = buf.data() + 544 * i;
    old[0] = 1;
    PutLongAt(old + 28, 100 + i);
    const double area = 10.0 * (i + 1);
    std::memcpy(old + 288, &area, 8);
    old[32] = static_cast<char>('A' + i);
  }
  // The order matters because the places overlap. The third room goes to bytes 688 to 1031, inside
  // the second room's old place at 544 to 1087, so working from the last would destroy a room not
  // yet converted. From the first, each target covers only bytes that have already been read.
  s.conv(buf.data(), buf.data() + 2 * 544, buf.data() + 2 * 344);
  for (int i = 0; i < 3; ++i) {
    const char* cur = buf.data() + 344 * i;
    EXPECT_EQ(GetLongAt(cur + 28), 100 + i) << i;
    EXPECT_EQ(GetShortAt(cur + 12), 344) << i;
    double area = 0;
    std::memcpy(&area, cur + 264, 8);
    EXPECT_EQ(area, 10.0 * (i + 1)) << i;
    EXPECT_EQ(cur[48], 'A' + i) << i;
  }
}

// ---- Whole plans ----

class PrevPlans : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    ResetSettingSects();
    SetErrorFlag(false);
  }
  void TearDown() override {
    ResetSettingSects();
    // The entries must be released before the story record is overwritten, or the only reference
    // to their handle would be lost.
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(0);
    UnpackAddOnData(nullptr);
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  // Makes two zeroed stories, numbered 0 and 1, with 0 as the current one. Entries from an earlier
  // call are released first, so a test may call this again when it builds a second plan.
  static void MakeStories() {
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info.first = 0;
    info.last = 1;
    info.current = 0;
    ASSERT_EQ(NewHandleClearErr(&info.entries, 2 * kStoryEntrySize), 0);
  }
  // The check words are set after the database check, so they also match any record the check has
  // changed. Call this once the records have their final values, because later writes would leave
  // the words out of date.
  static void Settle() {
    uint8_t brk = 0;
    ASSERT_EQ(CheckPlanDb(false, true, false, &brk, 5100, 28, 0, nullptr, nullptr), 0);
    UpdAllCheckSums(false);
  }
  // A plan with records in every table the previous layouts have.
  static void MakeEveryTable() {
    MakeStories();
    // The wall comes first because its nodes, openings and gable all hang on it; the nodes are
    // reached through the indexes stored in the wall.
    const int32_t wall = AddWall();
    R<Node>(kNodeType, R<Wall>(kWallType, wall)->begNode)->pos = Coord{0.0, 0.0};
    R<Node>(kNodeType, R<Wall>(kWallType, wall)->endNode)->pos = Coord{5.0, 0.0};
    std::strcpy(R<Wall>(kWallType, wall)->idText, "Brick");
    // Kind 1 makes a door and kind 2 a window, so both tables get a record.
    AddOpening(wall, 1);
    AddOpening(wall, 2);
    AddGable(wall);
    for (ElemTypeCode t : {kColuType, kSymbType, kLightType, kVirtSyType, kCeilType, kOldRoofType, kNewRoofType,
                           kRoomType, kLevDimType, kRadDimType, kAngDimType, kElDimType, kDimType, kDimElemType,
                           kHatchType, kWordType, kLineType, kArcType, kCircType, kSplineType, kArrowType,
                           kCutPlaneType, kCameraType, kCamSetType, kHotType, kPictObjType}) {
      const int32_t ind = AddElem(t);
      // A value in a double of each record (past the longer names and the small values of cameras,
      // camera sets and cut planes).
      const double v = 1.0 + t;
      // The usual place is offset 64. Cameras and cut planes take 88 to stay clear of their names
      // and small values, and a result of 0 means that camera sets get no value.
      const size_t at = t == kCameraType || t == kCutPlaneType ? 88 : t == kCamSetType ? 0 : 64;
      if (at != 0) std::memcpy(reinterpret_cast<char*>(GetElemRec(t, ind)) + at, &v, 8);
    }
    AddPolyBlock(4, 1, 3);
    AddElem(kLineType, -1);  // a deleted record goes with the others
    // This comes last because the values above were copied straight into the records without
    // touching their check words.
    Settle();
  }
  // Writes the plan for fileKind to name.
  PlanFileHeader Save(const std::string& name, int16_t kind) {
    const int16_t ref = CreateFile(name);
    SetPlanRefNum(ref);
    PlanFileHeader h{};
    const std::string p = PName(name);
    // Kind 66 writes the previous version and kind 7 the current one. The header is filled by the
    // writer and returned, so a test can check the version that was chosen.
    EXPECT_EQ(WritePlanFileSections(P(p), kind, 0, &h), 0);
    SetPlanRefNum(0);
    CloseFile(ref);
    return h;
  }
  // Empties the database and reads name into it; the failed flag.
  uint8_t Load(const std::string& name) {
    // The tables, the record heap and the stories are all emptied first, so whatever a test finds
    // afterwards was read from the file.
    DisposeElemTables();
    EXPECT_TRUE(NewElemTables());
    InitMemoHeap();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(1);
    const int16_t ref = OpenFile(name);
    SetPlanRefNum(ref);
    PlanFileHeader h{};
    int32_t size = 0, hs = 0;
    uint8_t failed = 0;
    // The header must be read before the sections, since the section reader is given it and starts
    // right behind it.
    EXPECT_EQ(ReadPlanFileHeader(ref, &size, &hs, &h, nullptr, nullptr, false), 0);
    ReadPlanSections(nullptr, h, 0, &failed, kPlanHeaderSize, false, false, nullptr, nullptr, nullptr);
    SetPlanRefNum(0);
    // Reading a file of the other byte order needs swapping on; it is turned off here so the next
    // file is not read under the flag of this one.
    SetSwapOnRead(false);
    CloseFile(ref);
    return failed;
  }
  // Takes a copy of the raw records of each table in use. Empty tables are left out, so two
  // results are equal only when the same tables are filled with the same bytes.
  static std::map<ElemTypeCode, std::string> Tables() {
    std::map<ElemTypeCode, std::string> out;
    for (int i = 0; i < kPlanTableSects; ++i) {
      const PlanTableSect& t = PlanTableSects()[i];
      const int32_t n = GetElemCount(t.typeCode, nullptr, false);
      if (n > 0) out[t.typeCode] = std::string(*ElemHdls()[GetElemTableInfo(t.typeCode)->slot], static_cast<size_t>(n) * t.recSize);
    }
    return out;
  }
  struct Sect {
    int16_t id;
    size_t at;  // offset of the head
    int32_t length;
  };
  // Steps from head to head: a 2-byte id, a 4-byte length, then the body, so the next head lies 6
  // bytes plus the length further on. Offsets count from the start of the file, which lets tests
  // patch a section in place.
  static std::vector<Sect> Sections(const std::string& bytes) {
    std::vector<Sect> out;
    for (size_t pos = kPlanHeaderSize; pos + 6 <= bytes.size();) {
      const int32_t len = GetLongAt(bytes.data() + pos + 2);
      out.push_back({GetShortAt(bytes.data() + pos), pos, len});
      // A negative length is still listed, but the walk ends there, because as an unsigned step it
      // would become a huge number.
      if (len < 0) break;
      pos += 6 + static_cast<size_t>(len);
    }
    return out;
  }
};

TEST_F(PrevPlans, EveryTableReadsBackInItsPreviousPlacesAndTheFileIsAFixedPoint) {
  MakeEveryTable();
  SetUnIdCounter(700);
  const std::map<ElemTypeCode, std::string> before = Tables();
  ASSERT_GE(before.size(), 34u);
  const PlanFileHeader h = Save("prev.pln", 66);
  EXPECT_EQ(h.headerRev, 17);
  EXPECT_EQ(h.version, 5000);
  EXPECT_EQ(h.writerVersion, 0);
  const std::string first = HostRead("prev.pln");
  std::vector<int16_t> ids;
  for (const Sect& s : Sections(first)) {
    ids.push_back(s.id);
    EXPECT_EQ(FindPlanTableSect(s.id), nullptr) << "a current-layout section " << s.id;
  }
  for (int i = 0; i < kPrevElemSectCount; ++i) {
    // Every table was filled, so each section must appear exactly once; 0 would mean a forgotten
    // table and 2 a table written twice.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), PrevElemSects()[i].id), 1) << PrevElemSects()[i].id;
  }

  ASSERT_EQ(Load("prev.pln"), 0) << LastReadError();
  const std::map<ElemTypeCode, std::string> after = Tables();
  for (const auto& [type, bytes] : before) {
    ASSERT_TRUE(after.count(type)) << type;
    const std::string& got = after.at(type);
    ASSERT_EQ(got.size(), bytes.size()) << type;
    const int32_t size = GetElemRecSize(type);
    // The mask marks the bytes of a current record that the previous layout can carry. Marked
    // bytes must come back unchanged and the others as zero, so a value lost on the way is told
    // apart from one the old format has no place for.
    std::vector<uint8_t> mask(static_cast<size_t>(size));
    ASSERT_TRUE(PrevLayoutCurrentMask(type, mask.data())) << type;
    for (size_t rec = 0; rec < bytes.size() / static_cast<size_t>(size); ++rec) {
      for (int32_t b = 0; b < size; ++b) {
        const size_t at = rec * static_cast<size_t>(size) + static_cast<size_t>(b);
        if (b == 2 || b == 3) continue;  // the check word, set anew
        const char expected = mask[static_cast<size_t>(b)] != 0 ? bytes[at] : '\0';
        if (got[at] != expected) {
          ADD_FAILURE() << "type " << type << " record " << rec + 1 << " byte " << b;
          // One differing byte is enough for a record; going on would report every byte of a
          // shifted value.
          break;
        }
      }
      const char* rec0 = got.data() + rec * static_cast<size_t>(size);
      EXPECT_TRUE(rec0[0] == 0 || IsElemCheckSumOK(rec0)) << type;
    }
  }
  // Saved again for the previous version: the same element sections, story list and record heap,
  // byte for byte, in the same order (the attribute blocks carry their own stamps).
  Save("prev.pln", 66);
  const std::string second = HostRead("prev.pln");
  auto elementSections = [](const std::string& file) {
    std::vector<std::pair<int16_t, std::string>> out;
    for (const Sect& s : Sections(file)) {
      if (IsPrevElemSect(s.id) || s.id == kSectStoryList || s.id == kSectRecordHeap) {
        out.emplace_back(s.id, file.substr(s.at + 6, static_cast<size_t>(s.length)));
      }
    }
    return out;
  };
  const auto a = elementSections(first), b = elementSections(second);
  ASSERT_EQ(a.size(), b.size());
  // The 2 stands for the story list and the record heap, which are compared along with the element
  // sections.
  ASSERT_EQ(a.size(), static_cast<size_t>(kPrevElemSectCount) + 2);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].first, b[i].first);
    EXPECT_EQ(FirstDiff(a[i].second, b[i].second), -1) << "section " << a[i].first;
  }
}

TEST_F(PrevPlans, RoomsWindowsAndDoorsFillTheirOwnTables) {
  MakeStories();
  for (int i = 0; i < 3; ++i) AddElem(kRoomType);
  const int32_t wall = AddWall();
  // One window and two doors, so the counts at the end also show whether the two kinds were
  // exchanged.
  AddOpening(wall, 2);
  AddOpening(wall, 1);
  AddOpening(wall, 1);
  Settle();
  Save("rooms.pln", 66);
  Save("current.pln", 7);
  // The same plan is read first from the current layout, where nothing has to shrink, to learn how
  // large the room table should be.
  ASSERT_EQ(Load("current.pln"), 0) << LastReadError();
  const int32_t currentSize = tb::GetHandleSize(ElemHdls()[GetElemTableInfo(kRoomType)->slot]);
  ASSERT_EQ(Load("rooms.pln"), 0) << LastReadError();
  EXPECT_EQ(GetElemCount(kRoomType, nullptr, false), 3);
  // The room of the previous layout is larger: the handle gave back the room it took for reading,
  // and is as large as after a read of the current layout.
  EXPECT_EQ(tb::GetHandleSize(ElemHdls()[GetElemTableInfo(kRoomType)->slot]), currentSize);
  // Three rooms take 3 * 544 = 1632 bytes in the previous layout and 3 * 344 = 1032 in the current
  // one, so a handle that kept its reading size would fail here.
  EXPECT_LT(currentSize, 3 * 544);
  EXPECT_EQ(GetElemCount(kWindType, nullptr, false), 1);
  EXPECT_EQ(GetElemCount(kDoorType, nullptr, false), 2);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(GetElemRec(kRoomType, i)->recSize, 344);
}

// The check word of a record of size bytes as a writer of the given byte order stores it: the 32-bit
// words from byte 8 on, summed and folded.
void SetCheckWord(std::string* rec, bool other) {
  // The sum starts at byte 8, so neither the check word at 2 nor the time at 4 is part of it. Set
  // every other field first, since a later change from byte 8 on makes the word wrong.
  uint32_t sum = 0;
  for (size_t at = 8; at + 4 <= rec->size(); at += 4) {
    uint32_t w;
    std::memcpy(&w, rec->data() + at, 4);
    sum += other ? __builtin_bswap32(w) : w;
  }
  // Folding adds the upper half to the lower: 0x00030005 gives 8. For the other byte order the
  // words are turned round before adding and the result after it, as that machine would compute
  // and store them.
  uint16_t check = static_cast<uint16_t>((sum & 0xFFFFu) + (sum >> 16));
  if (other) check = __builtin_bswap16(check);
  std::memcpy(rec->data() + 2, &check, 2);
}

// A header of the previous version in this machine's order (other: turned to the other one), no
// blocks.
std::string PrevHeader(bool other) {
  PlanFileHeader h{};
  h.byteOrder = other ? kByteOrderMac : kByteOrderWindows;
  h.headerRev = 17;
  h.version = 5000;
  h.fileType = kFileTypePlan;
  // The fields are filled in this machine's order and turned round as the last step, so both kinds
  // of header come from the same values.
  if (other) SwapPlanHeader(&h, false);
  return Bytes(&h, sizeof h);
}

TEST_F(PrevPlans, AFileOfTheOtherByteOrderIsSwappedAndItsTimesShifted) {
  // Two lines as the Macintosh writes them, reversed by the rules of the layout.
  std::string body;
  const uint32_t times[] = {0, 1700000000u};
  for (uint32_t t : times) {
    std::string r(96, '\0');
    r[0] = 1;
    // Macintosh times count from 1904, which is 2082844800 seconds before 1970, so 1700000000 is
    // stored as 3782844800. A time of 0 means no time and is stored without the shift, so it must
    // also be read back as 0.
    const uint32_t stored = t == 0 ? 0 : t + 2082844800u;
    PutLongAt(r.data() + 4, static_cast<int32_t>(__builtin_bswap32(stored)));
    std::memcpy(r.data() + 8, "LINE", 4);  // the tag in the writer's order
    PutShortAt(r.data() + 12, static_cast<int16_t>(__builtin_bswap16(96)));
    PutLongAt(r.data() + 16, static_cast<int32_t>(__builtin_bswap32(t == 0 ? 1 : 2)));
    PutShortAt(r.data() + 20, static_cast<int16_t>(__builtin_bswap16(3)));   // layer
    PutShortAt(r.data() + 24, static_cast<int16_t>(__builtin_bswap16(7)));   // line type
    PutLongAt(r.data() + 28, static_cast<int32_t>(__builtin_bswap32(t == 0 ? 31 : 32)));
    std::memcpy(r.data() + 32, "Axis", 5);
    const uint64_t x = __builtin_bswap64(0x4004000000000000ull);  // 2.5
    std::memcpy(r.data() + 48, &x, 8);
    // The check word is computed last, over fields already in the writer's order.
    SetCheckWord(&r, true);
    body += r;
  }
  HostWrite("mac.pln", PrevHeader(true) + [&] {
    // Only the section's head still has to be turned round here: the records in its body were
    // built in the other order.
    std::string s = oldplan::Sect(421, body);
    SwapShort(s.data());
    SwapLong(s.data() + 2);
    std::string end = oldplan::End();
    SwapShort(end.data());
    return s + end;
  }());
  ASSERT_EQ(Load("mac.pln"), 0) << LastReadError();
  ASSERT_EQ(GetElemCount(kLineType, nullptr, false), 2);
  for (int32_t i = 1; i <= 2; ++i) {
    const Line* l = reinterpret_cast<const Line*>(GetElemRec(kLineType, i));
    EXPECT_EQ(l->head.modTime, times[i - 1]) << i;
    EXPECT_EQ(l->head.layer, 3) << i;
    EXPECT_EQ(l->head.unId, 30 + i) << i;
    EXPECT_EQ(l->lineType, 7) << i;
    EXPECT_STREQ(l->text, "Axis") << i;
    EXPECT_EQ(l->beg.x, 2.5) << i;
    EXPECT_EQ(l->head.tag, GetElemTag(kLineType)) << i;
  }
}

TEST_F(PrevPlans, AFileOfThisByteOrderIsConvertedWithoutSwapOrTimeShift) {
  std::string r(96, '\0');
  r[0] = 1;
  PutLongAt(r.data() + 4, 1700000000);
  // The tag is copied as a number in this machine's order, unlike the Macintosh record, where its
  // letters are written out one after the other.
  const tb::OSType tag = GetElemTag(kLineType);
  std::memcpy(r.data() + 8, &tag, 4);
  PutShortAt(r.data() + 12, 96);
  PutLongAt(r.data() + 16, 1);
  PutLongAt(r.data() + 28, 5);
  r[32] = static_cast<char>(0xE9);  // a character above 127 stays as it is
  SetCheckWord(&r, false);
  HostWrite("own.pln", PrevHeader(false) + oldplan::Sect(421, r) + oldplan::End());
  ASSERT_EQ(Load("own.pln"), 0) << LastReadError();
  ASSERT_EQ(GetElemCount(kLineType, nullptr, false), 1);
  const Line* l = reinterpret_cast<const Line*>(GetElemRec(kLineType, 1));
  EXPECT_EQ(l->head.modTime, 1700000000u);
  EXPECT_EQ(static_cast<uint8_t>(l->text[0]), 0xE9);
}

TEST_F(PrevPlans, ViewSectionsFillTheirCurrentRecords) {
  std::string v325(80, '\0');
  PutShortAt(v325.data() + 0, 11);
  PutShortAt(v325.data() + 4, 1);  // the layer: a section tool's record without one is not taken
  const double d = 0.75;
  std::memcpy(v325.data() + 16, &d, 8);
  PutShortAt(v325.data() + 56, 12);
  std::vector<uint8_t> before(static_cast<size_t>(SettingSectSize(476)));
  // Keeps the settings as they were, both to restore them before each case and to compare the text
  // when it is not taken.
  ASSERT_TRUE(GetSettingSect(476, before.data()));
  struct Case {
    std::string text;  // 8 bytes at 60
    bool taken;
  };
  // A text counts only if it is not empty and ends within its 8 bytes. The numbers of the same
  // section are taken in all three cases, so a bad text does not reject the rest.
  for (const Case& c : {Case{std::string("cm\0\0\0\0\0\0", 8), true}, Case{std::string(8, '\0'), false},
                        Case{"ABCDEFGH", false}}) {
    ASSERT_TRUE(PutSettingSect(476, before.data()));
    std::string body = v325;
    body.replace(60, 8, c.text);
    // The four bytes of "tail" make the section longer than its 80-byte body, which must be
    // accepted and the extra bytes passed over.
    HostWrite("v.pln", PrevHeader(false) + oldplan::Sect(325, body + "tail") + oldplan::End());
    ASSERT_EQ(Load("v.pln"), 0) << LastReadError();
    std::vector<uint8_t> img(before.size());
    ASSERT_TRUE(GetSettingSect(476, img.data()));
    // The places move: the short at 56 arrives at 6, the double at 16 at 24 and the text at 60 at
    // 88, while the first short stays at 0.
    EXPECT_EQ(GetShortAt(img.data()), 11);
    EXPECT_EQ(GetShortAt(img.data() + 6), 12);
    double got = 0;
    std::memcpy(&got, img.data() + 24, 8);
    EXPECT_EQ(got, 0.75);
    if (c.taken) EXPECT_STREQ(reinterpret_cast<const char*>(img.data() + 88), "cm");
    else EXPECT_EQ(std::memcmp(img.data() + 88, before.data() + 88, 8), 0) << c.text;
  }
  // The other view sections: a value of each kind where the tables put it.
  std::string v321(88, '\0'), v322(176, '\0'), v330(328, '\0');
  // The tool records carry a layer and a thickness: records without them are not taken.
  const double thick = 0.25;
  PutShortAt(v321.data() + 2, 21);
  std::memcpy(v321.data() + 8, &thick, 8);
  std::memcpy(v321.data() + 16, &d, 8);
  std::memcpy(v321.data() + 32, "Plan\0", 5);
  v321[50] = 7;
  // Section 322 is divided between two current records: the values at 8 and 64 go to 474 at the
  // same offsets, those at 98, 128 and 144 go to 475 at 46, 48 and 4.
  PutShortAt(v322.data() + 2, 1);
  PutShortAt(v322.data() + 90, 1);
  std::memcpy(v322.data() + 112, &thick, 8);
  PutShortAt(v322.data() + 8, 2);
  std::memcpy(v322.data() + 64, &d, 8);
  PutShortAt(v322.data() + 98, 23);
  std::memcpy(v322.data() + 128, "Model\0", 6);
  PutShortAt(v322.data() + 144, 24);
  // The label tool's pens and layer: values it can take.
  for (int at : {0, 4, 6}) PutShortAt(v330.data() + at, 1);
  PutShortAt(v330.data() + 46, 25);
  std::memcpy(v330.data() + 56, &d, 8);
  v330[72] = 1;                        // the arrow's state becomes 0
  v330[72 + 1] = 9;                    // its head byte goes to 112
  // The part that starts at 192 in the old body starts at 208 in the current one, so this double
  // moves from 296 to 312.
  std::memcpy(v330.data() + 192 + 104, &d, 8);
  HostWrite("w.pln", PrevHeader(false) + oldplan::Sect(321, v321) + oldplan::Sect(322, v322) +
                         oldplan::Sect(330, v330) + oldplan::End());
  ASSERT_EQ(Load("w.pln"), 0) << LastReadError();
  auto img = [](int16_t id) {
    std::vector<uint8_t> v(static_cast<size_t>(SettingSectSize(id)));
    EXPECT_TRUE(GetSettingSect(id, v.data()));
    return v;
  };
  auto dbl = [](const std::vector<uint8_t>& v, size_t at) {
    double x = 0;
    std::memcpy(&x, v.data() + at, 8);
    return x;
  };
  const std::vector<uint8_t> s473 = img(473), s474 = img(474), s475 = img(475), s515 = img(515);
  EXPECT_EQ(GetShortAt(s473.data() + 2), 21);
  EXPECT_EQ(dbl(s473, 24), 0.75);
  EXPECT_STREQ(reinterpret_cast<const char*>(s473.data() + 32), "Plan");
  EXPECT_EQ(s473[14], 7);
  EXPECT_EQ(GetShortAt(s474.data() + 8), 2);
  EXPECT_EQ(dbl(s474, 64), 0.75);
  EXPECT_EQ(GetShortAt(s475.data() + 46), 23);
  EXPECT_STREQ(reinterpret_cast<const char*>(s475.data() + 48), "Model");
  EXPECT_EQ(GetShortAt(s475.data() + 4), 24);
  EXPECT_EQ(GetShortAt(s515.data() + 46), 25);
  EXPECT_EQ(dbl(s515, 56), 0.75);
  EXPECT_EQ(s515[72], 0);
  EXPECT_EQ(s515[72 + 112], 9);
  EXPECT_EQ(dbl(s515, 208 + 104), 0.75);

  // A view section shorter than its body fails the read.
  HostWrite("short.pln", PrevHeader(false) + oldplan::Sect(325, std::string(40, '\0')) + oldplan::End());
  EXPECT_NE(Load("short.pln"), 0);
  EXPECT_EQ(LastReadError(), -1);
}

// Damaged files of the previous version: a clear error, and the open plan as it was.
TEST_F(PrevPlans, DamagedFilesFailCleanlyAndLeaveTheOpenPlan) {
  // The rig records the alerts, so the test can look up which one a failed read has shown.
  StartAlertRig();
  MakeStories();
  const int32_t wall = AddWall();
  R<Node>(kNodeType, R<Wall>(kWallType, wall)->endNode)->pos = Coord{4.0, 0.0};
  AddElem(kLineType);
  AddElem(kRoomType);
  AddElem(kCamSetType);
  Settle();
  Save("good.pln", 66);
  const std::string good = HostRead("good.pln");
  const std::vector<Sect> sects = Sections(good);

  // The plan that is open.
  DisposeElemTables();
  ASSERT_TRUE(NewElemTables());
  InitMemoHeap();
  MakeStories();
  AddElem(kArcType);
  AddElem(kArcType);
  SetUnIdCounter(42);
  const std::map<ElemTypeCode, std::string> open = Tables();

  std::vector<std::pair<std::string, std::string>> files;
  // A wall section one record short of whole records: its length is no multiple of the old size.
  for (const Sect& s : sects) {
    if (s.id != 402) continue;
    std::string f = good;
    // The length is lowered by 8 and the same 8 bytes are removed, so the heads behind it are
    // still found. What is left wrong is that the wall section no longer holds whole records.
    PutLongAt(f.data() + s.at + 2, s.length - 8);
    f.erase(s.at + 6, 8);
    files.emplace_back("wall section not whole", f);
    std::string big = good;
    // The section is said to be as long as the whole file, so counted from its own place it must
    // run past the end.
    PutLongAt(big.data() + s.at + 2, static_cast<int32_t>(good.size()));
    files.emplace_back("wall section beyond the file", big);
  }
  // Cut at every section boundary after the header.
  for (const Sect& s : sects) {
    // The section that reaches the end of the file is passed over; the cuts are made before the
    // sections that have something behind them.
    if (s.at + 6 + static_cast<size_t>(s.length) >= good.size()) continue;
    files.emplace_back("cut before section " + std::to_string(s.id), good.substr(0, s.at));
  }
  // Makes sure the loops above found their sections; with an empty list the checks below would
  // pass without testing anything.
  ASSERT_GT(files.size(), 10u);
  for (const auto& [what, bytes] : files) {
    ClearShownAlerts();
    ClearAlertShown();
    HostWrite("bad.pln", bytes);
    const std::string p = PName("bad.pln");
    EXPECT_NE(ReadPlanFile(vol_, dir_, P(p), nullptr), 0) << what;
    // The tables are compared byte for byte with the copy taken before, after each file in turn,
    // so a small change left by one failed read is not missed.
    EXPECT_EQ(Tables(), open) << what;
    EXPECT_EQ(GetUnIdCounter(), 42) << what;
    EXPECT_EQ(PlanRefNum(), 0) << what;
    if (what == "wall section not whole") {
      EXPECT_EQ(LastReadError(), -1);
      ASSERT_FALSE(ShownAlerts().empty());
      EXPECT_EQ(ShownAlerts().back().id, kTextAlertId);
    }
  }
  // The good file replaces the open plan.
  const std::string p = PName("good.pln");
  PlanFileHeader h{};
  // Read last, this shows that the failures came from the damage and that the program can still
  // open a plan after them.
  ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), &h), 0);
  EXPECT_EQ(h.version, 5000);
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), 1);
  StopAlertRig();
}

}  // namespace

}  // namespace prev_layout_test
