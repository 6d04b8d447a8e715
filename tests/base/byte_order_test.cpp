/*
 * Checks the conversion of plan records between Macintosh and host byte order, which follows a
 * table of field runs for each record layout. Two tests compare the tables with fixed sizes and
 * with the record structs; others pass records through SwapRecordIn, SwapRecordOut and the
 * per-type routines that work on handles. Those routines depend on a shared switch,
 * SetOtherByteOrder, which has to be set before the call. Text fields also change character set,
 * so the font scripts must be ready first.
 */
#include "base/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/code_pages.h"
#include "database/record_layouts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace byte_order_test {

namespace {

class ByteOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tb::noErr, tb::OpenProgramResFiles());
    InitFontScripts();
    SetOtherByteOrder(false);
  }
  void TearDown() override {
    // The switch and the font scripts outlive the fixture object, so both are put back here for
    // tests in the same program that do not use this fixture.
    SetOtherByteOrder(false);
    DisposeFontScripts();
    InitFontScripts();
  }

  // A record of a layout filled with arbitrary bytes, its texts zero-terminated inside their areas.
  static std::vector<char> RandomRecord(const RecordLayout& layout, std::mt19937& rng) {
    std::vector<char> rec(static_cast<size_t>(layout.recordSize));
    for (char& c : rec) c = static_cast<char>(rng());
    // The remainder stays within 0 to count - 1, so the zero lands inside its own text area and
    // never in the next run. The bytes behind it stay arbitrary, and the round-trip test compares
    // those too.
    for (int32_t i = 0; i < layout.runCount; i++) {
      const FieldRun& r = layout.runs[i];
      if (r.kind == kFieldChars || r.kind == kFieldFontChars) rec[r.offset + rng() % r.count] = 0;
    }
    return rec;
  }

  template <typename T>
  static void PutBE(char* p, T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof v);
    for (size_t i = 0; i < sizeof(T); i++) p[i] = static_cast<char>(b[sizeof(T) - 1 - i]);
  }

  template <typename T>
  static T Get(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

  using TableSwap = void (*)(tb::Handle, int32_t, int32_t);
  struct Routine {
    TableSwap swap;
    RecordLayoutId layout;
  };
  // Nothing compares this list with kLayoutCount: a new per-type routine is tested only once it is
  // added here by hand.
  static std::vector<Routine> AllRoutines() {
    return {{SwapNodeRec, kLayoutNode},         {SwapHotRec, kLayoutHot},           {SwapWallRec, kLayoutWall},
            {SwapWall2Rec, kLayoutWall2},       {SwapColuRec, kLayoutColu},         {SwapGableRec, kLayoutGable},
            {SwapWindDoorRec, kLayoutWindDoor}, {SwapSymbRec, kLayoutSymb},         {SwapRoomRec, kLayoutRoom},
            {SwapCeilRec, kLayoutCeil},         {SwapOldRoofRec, kLayoutOldRoof},   {SwapNewRoofRec, kLayoutNewRoof},
            {SwapLevDimRec, kLayoutLevDim},     {SwapRadDimRec, kLayoutRadDim},     {SwapAngDimRec, kLayoutAngDim},
            {SwapElDimRec, kLayoutElDim},       {SwapDimRec, kLayoutDim},           {SwapDimElemRec, kLayoutDimElem},
            {SwapWinDimRec, kLayoutWinDim},     {SwapHatchRec, kLayoutHatch},       {SwapNoteRec, kLayoutNote},
            {SwapLabelRec, kLayoutLabel},       {SwapWordRec, kLayoutWord},         {SwapLineRec, kLayoutLine},
            {SwapArcCircRec, kLayoutArcCirc},   {SwapSplineRec, kLayoutSpline},     {SwapPictObjRec, kLayoutPictObj},
            {SwapArrowRec, kLayoutArrow},       {SwapCutPlaneRec, kLayoutCutPlane}, {SwapCameraRec, kLayoutCamera},
            {SwapCamSetRec, kLayoutCamSet},     {SwapGroupRec, kLayoutGroup}};
  }
};

// A run's count is in elements, so the byte length depends on the kind: 3 fields of kField4 take
// 12 bytes, 2 polygon sub-records 80. Kinds without a case, such as the text kinds, count single
// bytes.
int RunBytes(const FieldRun& r) {
  switch (r.kind) {
    case kField2:
      return 2 * r.count;
    case kField4:
      return 4 * r.count;
    case kField8:
      return 8 * r.count;
    case kFieldPolySub:
      return 40 * r.count;
    case kFieldElemRef:
      return 8 * r.count;
    default:
      return r.count;
  }
}

// Every byte after the 48-byte header belongs to exactly one run, and a font text names an int16 run.
TEST_F(ByteOrderTest, LayoutsCoverEveryByteOnce) {
  // Listed in the order of the layout ids, as sizes[id] picks the entry. A layout added without a
  // size here gets 0 and fails the comparison.
  const int32_t sizes[kLayoutCount] = {72,  80,  296, 400, 240, 96,  192, 216, 344, 192, 208, 240, 168, 224, 352, 144,
                                       128, 208, 184, 192, 168, 280, 136, 120, 208, 120, 112, 120, 320, 240, 120, 152};
  for (int id = 0; id < kLayoutCount; id++) {
    const RecordLayout& layout = GetRecordLayout(static_cast<RecordLayoutId>(id));
    EXPECT_EQ(sizes[id], layout.recordSize) << layout.name;
    int32_t next = 48;
    for (int32_t i = 0; i < layout.runCount; i++) {
      const FieldRun& r = layout.runs[i];
      EXPECT_EQ(next, r.offset) << layout.name << " run " << i;
      // The next run must start exactly where this one ends; a gap or an overlap fails the offset
      // check above. Counting on from r.offset, not from next, keeps one wrong run from shifting
      // the check of all later ones.
      next = r.offset + RunBytes(r);
      if (r.kind == kFieldFontChars) {
        bool fontIsShort = false;
        for (int32_t k = 0; k < layout.runCount; k++) {
          const FieldRun& f = layout.runs[k];
          // The font number must start on an element of an int16 run. A run of 2 at 156 covers 156
          // to 159, so 156 and 158 pass, while 157 would straddle two numbers.
          if (f.kind == kField2 && r.fontOffset >= f.offset && r.fontOffset < f.offset + 2 * f.count)
            fontIsShort = (r.fontOffset - f.offset) % 2 == 0;
        }
        EXPECT_TRUE(fontIsShort) << layout.name << " font of run " << i;
      }
    }
    EXPECT_EQ(layout.recordSize, next) << layout.name;
  }
}

TEST_F(ByteOrderTest, EveryRecordTypeSurvivesOutAndBack) {
  std::mt19937 rng(7);
  for (int id = 0; id < kLayoutCount; id++) {
    const RecordLayout& layout = GetRecordLayout(static_cast<RecordLayoutId>(id));
    for (int round = 0; round < 20; round++) {
      std::vector<char> rec = RandomRecord(layout, rng);
      std::vector<char> copy = rec;
      SwapRecordOut(static_cast<RecordLayoutId>(id), copy.data(), kPlatformMac);
      // Out and in could both do nothing and still pass the comparison below, so the record must
      // have changed in between.
      EXPECT_NE(rec, copy) << layout.name;
      SwapRecordIn(static_cast<RecordLayoutId>(id), copy.data());
      ASSERT_EQ(rec, copy) << layout.name;
    }
  }
}

TEST_F(ByteOrderTest, OwnOrderPlanPassesEveryRoutineUnchanged) {
  std::mt19937 rng(11);
  for (const Routine& r : AllRoutines()) {
    const RecordLayout& layout = GetRecordLayout(r.layout);
    std::vector<char> data;
    for (int k = 0; k < 3; k++) {
      std::vector<char> rec = RandomRecord(layout, rng);
      data.insert(data.end(), rec.begin(), rec.end());
    }
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(data.size()));
    std::memcpy(*h, data.data(), data.size());
    // SetUp left the switch off, so the whole block must come out byte for byte as it went in,
    // texts included.
    r.swap(h, 0, static_cast<int32_t>(data.size()));
    EXPECT_EQ(0, std::memcmp(*h, data.data(), data.size())) << layout.name;
    tb::DisposeHandle(h);
  }
}

TEST_F(ByteOrderTest, MacintoshWallReadsBack) {
  char rec[296] = {};
  rec[0] = 3;                                     // state byte
  PutBE<uint32_t>(rec + 4, 2082844800u + 1000);  // time stamp from 1904
  PutBE<uint32_t>(rec + 8, tb::FourCC("WALL"));
  PutBE<int16_t>(rec + 12, 296);
  PutBE<int32_t>(rec + 16, 17);
  PutBE<int32_t>(rec + 44, -5);
  std::strcpy(rec + 48, "Wall-1 \x8E");
  PutBE<double>(rec + 64, -1.5);
  PutBE<int16_t>(rec + 114, -3);
  PutBE<int32_t>(rec + 120, 42);
  rec[152] = 2;
  rec[153] = static_cast<char>(0x81);
  PutBE<int16_t>(rec + 158, 9);
  PutBE<double>(rec + 160, 3.0);
  PutBE<double>(rec + 208, 0.0);
  PutBE<int32_t>(rec + 292, 0x01020304);

  // Two records are allocated and just the second is filled, so a routine that ignored its start
  // offset would leave this wall unconverted and fail.
  tb::Handle h = tb::NewHandleClear(296 * 2);
  std::memcpy(*h + 296, rec, 296);
  SetOtherByteOrder(true);
  SwapWallRec(h, 296, 296);
  const char* w = *h + 296;
  EXPECT_EQ(3, w[0]);
  EXPECT_EQ(1000u, Get<uint32_t>(w + 4));
  EXPECT_EQ(tb::FourCC("WALL"), Get<uint32_t>(w + 8));
  EXPECT_EQ(296, Get<int16_t>(w + 12));
  EXPECT_EQ(17, Get<int32_t>(w + 16));
  EXPECT_EQ(-5, Get<int32_t>(w + 44));
  EXPECT_STREQ("Wall-1 \xE9", w + 48);  // Macintosh characters become Windows ones
  EXPECT_EQ(-1.5, Get<double>(w + 64));
  EXPECT_EQ(-3, Get<int16_t>(w + 114));
  EXPECT_EQ(42, Get<int32_t>(w + 120));
  EXPECT_EQ(2, w[152]);
  EXPECT_EQ(static_cast<char>(0x81), w[153]);
  EXPECT_EQ(9, Get<int16_t>(w + 158));
  EXPECT_EQ(3.0, Get<double>(w + 160));
  EXPECT_EQ(0.0, Get<double>(w + 208));
  EXPECT_EQ(0x01020304, Get<int32_t>(w + 292));
  // The record before the range is untouched.
  for (int i = 0; i < 296; i++) ASSERT_EQ(0, (*h)[i]) << i;
  tb::DisposeHandle(h);
}

// Note texts follow the script of the note's font, read after the font number was converted.
TEST_F(ByteOrderTest, NoteTextsFollowTheirFont) {
  // The font number is chosen for its unequal bytes. Read before its own conversion it would be
  // 0x0201, which has no script here, and the texts would come out Roman as C4 E9 instead of
  // Cyrillic as C0 CE.
  ASSERT_TRUE(AddPlanFontScript(0x0102, 7));  // a Cyrillic plan font
  char rec[168] = {};
  PutBE<int16_t>(rec + 156, 0x0102);
  std::strcpy(rec + 120, "\x80\x8E");
  std::strcpy(rec + 148, "\x80");
  tb::Handle h = tb::NewHandle(168);
  std::memcpy(*h, rec, 168);
  SetOtherByteOrder(true);
  SwapNoteRec(h, 0, 168);
  EXPECT_EQ(0x0102, Get<int16_t>(*h + 156));
  EXPECT_STREQ("\xC0\xCE", *h + 120);
  EXPECT_STREQ("\xC0", *h + 148);
  // The same bytes under an unmapped font take the system (Roman) script.
  PutBE<int16_t>(rec + 156, 0x0201);
  // The swap works in place, so the block is filled from the big-endian record again. Font 0x0201
  // is the mirrored case: read unconverted it would be the mapped 0x0102 and give Cyrillic
  // letters.
  std::memcpy(*h, rec, 168);
  SwapNoteRec(h, 0, 168);
  EXPECT_STREQ("\xC4\xE9", *h + 120);
  tb::DisposeHandle(h);
}

TEST_F(ByteOrderTest, ZeroTimeStaysZeroAndRangeIsCutToTheHandle) {
  const RecordLayout& layout = GetRecordLayout(kLayoutNode);
  // Two and a half Node records; the range asks for more than the handle holds.
  tb::Handle h = tb::NewHandleClear(72 * 2 + 36);
  PutBE<int16_t>(*h + 48, 7);
  PutBE<int16_t>(*h + 72 + 48, 8);
  PutBE<int16_t>(*h + 144 + 2, 0x1234);  // in the half record: must stay
  SetOtherByteOrder(true);
  // The handle holds 180 bytes, so the range of 10000 is cut to 180 and then to the two whole
  // records in it, 144 bytes.
  SwapNodeRec(h, 0, 10000);
  // Subtracting the 1904 to 1970 difference from an unset time would wrap to 2212122496, so zero
  // is passed through.
  EXPECT_EQ(0u, Get<uint32_t>(*h + 4));
  EXPECT_EQ(7, Get<int16_t>(*h + 48));
  EXPECT_EQ(8, Get<int16_t>(*h + 72 + 48));
  char expected[2];
  PutBE<int16_t>(expected, 0x1234);
  EXPECT_EQ(0, std::memcmp(expected, *h + 144 + 2, 2));
  // A negative offset or empty range does nothing.
  SwapNodeRec(h, -72, 144);
  SwapNodeRec(h, 0, 0);
  // The field is already in host order, so one more swap would turn 7 into 0x0700, which is 1792.
  // The range from -72 with length 144 would reach this record if only its start was cut off.
  EXPECT_EQ(7, Get<int16_t>(*h + 48));
  EXPECT_EQ(72, layout.recordSize);
  tb::DisposeHandle(h);
}

TEST_F(ByteOrderTest, SharedLayoutsConvertTheirCoresAlike) {
  std::mt19937 rng(3);
  const RecordLayout& room = GetRecordLayout(kLayoutRoom);
  std::vector<char> roomRec = RandomRecord(room, rng);
  // The Symb is made from the first 216 bytes of the Room, so both conversions start from the same
  // data and any difference comes from the layouts.
  std::vector<char> symbRec(roomRec.begin(), roomRec.begin() + 216);
  SwapRecordIn(kLayoutRoom, roomRec.data());
  SwapRecordIn(kLayoutSymb, symbRec.data());
  EXPECT_EQ(0, std::memcmp(roomRec.data(), symbRec.data(), 216));

  std::vector<char> core(symbRec.begin(), symbRec.end());
  std::vector<char> coreOnly = core;
  SwapRecordOut(kLayoutSymb, core.data(), kPlatformMac);
  coreOnly = core;
  SwapElemHead(coreOnly.data());
  SwapSymbCore(coreOnly.data());
  EXPECT_EQ(symbRec, coreOnly);

  const RecordLayout& label = GetRecordLayout(kLayoutLabel);
  std::vector<char> labelRec = RandomRecord(label, rng);
  std::vector<char> noteRec(labelRec.begin(), labelRec.begin() + 168);
  SwapRecordIn(kLayoutLabel, labelRec.data());
  // Here the core goes first, while the Symb above started with the head, so the Note core must
  // not rely on a converted head. The 168 bytes compared are the part Label shares with Note.
  SwapNoteCore(noteRec.data());
  SwapElemHead(noteRec.data());
  EXPECT_EQ(0, std::memcmp(labelRec.data(), noteRec.data(), 168));
}

TEST_F(ByteOrderTest, ValueSwapsReverseEachField) {
  unsigned char b[48];
  // Each byte holds its own index, so the expected arrays show for each position where its byte
  // came from.
  for (int i = 0; i < 48; i++) b[i] = static_cast<unsigned char>(i);
  SwapElemRefRec(b);
  const unsigned char ref[8] = {0, 1, 3, 2, 7, 6, 5, 4};
  EXPECT_EQ(0, std::memcmp(ref, b, 8));

  for (int i = 0; i < 48; i++) b[i] = static_cast<unsigned char>(i);
  SwapPolyArc(b + 1);  // unaligned
  // Byte 0 lies before the record and must stay 0. Behind it come two 4-byte values and one 8-byte
  // value, 9 to 16.
  const unsigned char arc[17] = {0, 4, 3, 2, 1, 8, 7, 6, 5, 16, 15, 14, 13, 12, 11, 10, 9};
  EXPECT_EQ(0, std::memcmp(arc, b, 17));

  for (int i = 0; i < 48; i++) b[i] = static_cast<unsigned char>(i);
  SwapPolySubRec(b);
  // A 4-byte value, two single bytes, three 2-byte values, three 4-byte values, one 8-byte value
  // and two 4-byte values add up to 40.
  const unsigned char poly[40] = {3,  2,  1,  0,  4,  5,  7,  6,  9,  8,  11, 10, 15, 14, 13, 12, 19, 18, 17, 16,
                                  23, 22, 21, 20, 31, 30, 29, 28, 27, 26, 25, 24, 35, 34, 33, 32, 39, 38, 37, 36};
  EXPECT_EQ(0, std::memcmp(poly, b, 40));

  for (int i = 0; i < 48; i++) b[i] = static_cast<unsigned char>(i);
  SwapRect(b);
  Swap3Floats(b + 8);
  const unsigned char mixed[20] = {1, 0, 3, 2, 5, 4, 7, 6, 11, 10, 9, 8, 15, 14, 13, 12, 19, 18, 17, 16};
  EXPECT_EQ(0, std::memcmp(mixed, b, 20));
}

}  // namespace

namespace {

// The conversion tables agree with the stored record structs: sizes, text areas, fonts, polygon
// sub-records and element references sit where the structs put them.
TEST(ByteOrderLayoutTest, TablesMatchTheRecordStructs) {
  // The offsets come from the structs through offsetof, so moving a listed field without changing
  // its conversion table fails here. A font of 0 stands for a layout without font texts; it is
  // compared only when such a run is found.
  struct Check {
    RecordLayoutId id;
    size_t size;
    std::vector<size_t> texts;
    std::vector<size_t> fontTexts;
    size_t font;
    std::vector<size_t> polys;
    std::vector<size_t> refs;
  };
  // The loop below visits just these rows, so a new layout needs a row of its own. Each list must
  // be in ascending offset order, because the runs are collected in table order.
  const Check checks[] = {
      {kLayoutNode, sizeof(Node), {}, {}, 0, {}, {}},
      {kLayoutHot, sizeof(Hot), {}, {}, 0, {}, {}},
      {kLayoutWall, sizeof(Wall), {offsetof(Wall, idText)}, {}, 0, {}, {}},
      {kLayoutWall2, sizeof(Wall2), {offsetof(Wall2, idText)}, {}, 0,
       {offsetof(Wall2, baseOutline), offsetof(Wall2, workOutline)}, {}},
      {kLayoutColu, sizeof(Colu), {offsetof(Colu, idText)}, {}, 0, {}, {}},
      {kLayoutGable, sizeof(Gable), {}, {}, 0, {}, {}},
      {kLayoutWindDoor, sizeof(Wind), {offsetof(Wind, idText)}, {}, 0, {}, {}},
      {kLayoutSymb, sizeof(Symb), {offsetof(Symb, idText)}, {}, 0, {}, {}},
      {kLayoutRoom, sizeof(Room), {offsetof(Room, idText)}, {}, 0, {offsetof(Room, poly)}, {}},
      {kLayoutCeil, sizeof(Ceil), {offsetof(Ceil, idText)}, {}, 0, {offsetof(Ceil, poly)}, {}},
      {kLayoutOldRoof, sizeof(OldRoof), {offsetof(OldRoof, idText)}, {}, 0, {}, {}},
      {kLayoutNewRoof, sizeof(NewRoof), {offsetof(NewRoof, idText)}, {}, 0, {offsetof(NewRoof, poly)}, {}},
      {kLayoutLevDim, sizeof(LevDim), {}, {}, 0, {}, {}},
      {kLayoutRadDim, sizeof(RadDim), {}, {}, 0, {}, {offsetof(RadDim, ref)}},
      {kLayoutAngDim, sizeof(AngDim), {}, {}, 0, {}, {offsetof(AngDim, refs)}},
      {kLayoutElDim, sizeof(ElDim), {}, {}, 0, {}, {}},
      {kLayoutDim, sizeof(Dim), {}, {}, 0, {}, {}},
      {kLayoutDimElem, sizeof(DimElem), {}, {}, 0, {}, {offsetof(DimElem, ref)}},
      {kLayoutWinDim, sizeof(WinDim), {}, {}, 0, {}, {}},
      {kLayoutHatch, sizeof(Hatch), {offsetof(Hatch, idText)}, {}, 0, {offsetof(Hatch, poly)}, {}},
      {kLayoutNote, sizeof(Note), {}, {offsetof(Note, text), offsetof(Note, suffix)}, offsetof(Note, font), {}, {}},
      {kLayoutLabel, sizeof(Label), {}, {offsetof(Label, text), offsetof(Label, suffix)}, offsetof(Label, font), {}, {}},
      {kLayoutWord, sizeof(Word), {}, {}, 0, {}, {}},
      {kLayoutLine, sizeof(Line), {offsetof(Line, text)}, {}, 0, {}, {}},
      {kLayoutArcCirc, sizeof(Arc), {offsetof(Arc, text)}, {}, 0, {}, {}},
      {kLayoutSpline, sizeof(Spline), {offsetof(Spline, text)}, {}, 0, {}, {}},
      {kLayoutPictObj, sizeof(PictObj), {}, {}, 0, {}, {}},
      {kLayoutArrow, sizeof(Arrow), {}, {}, 0, {}, {}},
      {kLayoutCutPlane, sizeof(CutPlane), {}, {offsetof(CutPlane, text), offsetof(CutPlane, text2)},
       offsetof(CutPlane, font), {}, {}},
      {kLayoutCamera, sizeof(Camera), {offsetof(Camera, name)}, {}, 0, {}, {}},
      {kLayoutCamSet, sizeof(CamSet), {offsetof(CamSet, name)}, {}, 0, {}, {}},
      {kLayoutGroup, sizeof(Group), {offsetof(Group, name)}, {}, 0, {}, {}},
  };
  for (const Check& c : checks) {
    const RecordLayout& layout = GetRecordLayout(c.id);
    EXPECT_EQ(c.size, static_cast<size_t>(layout.recordSize)) << layout.name;
    std::vector<size_t> texts, fontTexts, polys, refs;
    for (int32_t i = 0; i < layout.runCount; i++) {
      const FieldRun& r = layout.runs[i];
      if (r.kind == kFieldChars) texts.push_back(r.offset);
      if (r.kind == kFieldFontChars) {
        fontTexts.push_back(r.offset);
        EXPECT_EQ(c.font, r.fontOffset) << layout.name;
      }
      if (r.kind == kFieldPolySub) polys.push_back(r.offset);
      // An array such as refs in AngDim must be a single run with a count: split into several
      // runs, it would add offsets that the row does not list.
      if (r.kind == kFieldElemRef) refs.push_back(r.offset);
    }
    EXPECT_EQ(c.texts, texts) << layout.name;
    EXPECT_EQ(c.fontTexts, fontTexts) << layout.name;
    EXPECT_EQ(c.polys, polys) << layout.name;
    EXPECT_EQ(c.refs, refs) << layout.name;
  }
}

}  // namespace

}  // namespace byte_order_test
