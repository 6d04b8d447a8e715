// The properties parts' parameter lists of the construction elements and the list of a new object
// made of a drawing: PARD data that the parameter-list checker accepts, with A and B first and the
// fixed names in their table's order, trimmed to what they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "database/par_records.h"
#include "library/par_lists.h"
#include "library/prop_par_lists.h"
#include "library/room_stamp_part.h"
#include "library/sym2d_data.h"

namespace prop_par_lists_test {

namespace {

// Checks the parameter lists built for each construction kind and for a new object. The tests ask
// a builder for a handle, copy its header out, then walk the records behind the header by
// position, where 0 is A, 1 is B and the named records start at 2. The structural checks,
// CheckParList and the record count, are run on the same bytes. Each test disposes the handles its
// builders returned, since the lists are separate blocks from their inputs.
ParListHeader HeaderOf(tb::Handle h) {
  ParListHeader head{};
  std::memcpy(&head, *h, sizeof head);
  return head;
}

// Serves both as an expected row in the case table and as the result of reading a record back, so
// the two can be compared field by field.
struct Rec {
  std::string name;
  int16_t type;
  double value;
  std::string text;
};

// Turns a position into a byte offset inside the record area, which starts after the header. A
// negative offset means there is no such record; EXPECT_GE does not stop the function, so the
// guard below keeps the read from using it, and an empty Rec is returned.
Rec RecordAt(tb::Handle pard, int32_t position) {
  const ParListHeader head = HeaderOf(pard);
  const char* records = *pard + kParListHeaderSize;
  const int32_t at = FindParAtPosition(records, head.recordLength, position);
  Rec r{};
  char name[256] = {}, text[256] = {};
  EXPECT_GE(at, 0);
  if (at >= 0) ReadParRecord(records, head.recordLength, at, &r.type, &r.value, name, text);
  r.name = name;
  r.text = text;
  return r;
}

TEST(PropParListsTest, EachKindsListHoldsAAndBAndItsFixedParametersInOrder) {
  struct Case {
    int16_t (*make)(tb::Handle*);
    int16_t kind;
    int16_t count;  // A, B and the named records
    Rec third;
    Rec last;
  };
  // Counts include A and B, so the room's 19 means 17 named records, at positions 2 to 18.
  const Case cases[] = {
      {NewRoomParList, 6, 19, {"ROOM_NAME", 12, 0.0, ""}, {"ROOM_HEIGHT", 2, 0.0, ""}},
      {NewWallParList, 8, 23, {"WALL_THICKNESS", 2, 0.0, ""}, {"WALL_WRAP_B_FILL", 10, 0.0, ""}},
      {NewColuParList, 9, 15, {"COLU_CORE", 13, 1.0, ""}, {"COLU_VENEER_VOL", 4, 1.0, ""}},
      {NewSlabParList, 10, 14, {"SLAB_THICKNESS", 4, 0.0, ""}, {"SLAB_HOLES_PRM", 2, 1.0, ""}},
      {NewRoofParList, 11, 16, {"ROOF_THICKNESS", 4, 0.0, ""}, {"ROOF_HOLES_PRM", 2, 0.0, ""}},
      {NewFillParList, 12, 11, {"FILL_AREA", 4, 1.0, ""}, {"FILL_FILL", 10, 0.0, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    tb::Handle h = nullptr;
    ASSERT_EQ(c.make(&h), 0);
    ASSERT_NE(h, nullptr);
    const ParListHeader head = HeaderOf(h);
    EXPECT_EQ(head.recordCount, c.count);
    EXPECT_EQ(head.optByte, 0);
    EXPECT_EQ(head.optBits, 0);
    EXPECT_EQ(head.version, 14);
    // Trimmed: the header and the records, the header not counted in the record area.
    EXPECT_EQ(GetHdlSize(h), kParListHeaderSize + head.recordLength);
    EXPECT_LE(GetHdlSize(h), FixedParListLimit(c.kind));
    // The checker takes the whole block with its header, while the counter takes only the record
    // area and its length.
    EXPECT_EQ(CheckParList(*h, GetHdlSize(h)), 0);
    EXPECT_EQ(CountParRecords(*h + kParListHeaderSize, head.recordLength), c.count);
    const Rec a = RecordAt(h, 0), b = RecordAt(h, 1), third = RecordAt(h, 2), last = RecordAt(h, c.count - 1);
    EXPECT_EQ(a.name, "A");
    EXPECT_EQ(a.value, 1.0);
    EXPECT_EQ(b.name, "B");
    EXPECT_EQ(b.value, 1.0);
    for (const auto& [got, want] : {std::pair{third, c.third}, std::pair{last, c.last}}) {
      EXPECT_EQ(got.name, want.name);
      EXPECT_EQ(got.type, want.type);
      EXPECT_EQ(got.value, want.value);
    }
    // Built again into the same handle: the same bytes.
    const std::string first(*h, static_cast<size_t>(GetHdlSize(h)));
    ASSERT_EQ(c.make(&h), 0);
    EXPECT_EQ(std::string(*h, static_cast<size_t>(GetHdlSize(h))), first);
    DisposeHdl(h);
  }
}

TEST(PropParListsTest, OtherKindsAndANilVariableAreRefused) {
  // Starts non-nil, so the nullptr check shows that the refused call cleared the variable.
  tb::Handle h = NewHdl(16);
  EXPECT_EQ(NewPropParList(3, &h), -1);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(NewRoomParList(nullptr), -1);
}

TEST(PropParListsTest, TheRoomStampsDefaultsAreTheRoomPropertiesNames) {
  tb::Handle stamp = NewDefRoomStampParams();
  tb::Handle room = nullptr;
  ASSERT_NE(stamp, nullptr);
  ASSERT_EQ(NewRoomParList(&room), 0);
  // The stamp's handle has no header: records start at its first byte and fill the whole block.
  const int32_t n = CountParRecords(*stamp, GetHdlSize(stamp));
  EXPECT_EQ(n, 17);
  for (int32_t i = 0; i < n; ++i) {
    char name[256] = {};
    ReadParRecord(*stamp, GetHdlSize(stamp), FindParAtPosition(*stamp, GetHdlSize(stamp), i), nullptr, nullptr, name,
                  nullptr);
    // Skips A and B, so stamp record 0 is compared with room record 2.
    EXPECT_EQ(RecordAt(room, i + 2).name, name);
  }
  DisposeHdl(stamp);
  DisposeHdl(room);
}

TEST(PropParListsTest, AStringValueThatDoesNotFitIsDropped) {
  char out[64];
  const std::string longText(100, 'x');
  const int32_t n = MakeParRecord(out, 64, "NAME", kParTypeText, 0.0, longText.c_str());
  // Sixteen bytes precede the name; the name and two terminators take 4 + 2 = 6 bytes, rounded up
  // to 8, giving 24. The empty text starts at 16 + 5 = 21.
  EXPECT_EQ(n, (4 + 9) / 8 * 8 + 16);
  EXPECT_STREQ(out + 16, "NAME");
  EXPECT_STREQ(out + 21, "");
}

TEST(PropParListsTest, ANewObjectsAAndBAreItsSymbolsWidthAndDepth) {
  tb::Handle sym = NewHdl(0);
  ASSERT_EQ(NewSym2DData(sym, true), 0);
  ASSERT_EQ(AddSym2DLine(sym, -1.0, 0.5, 2.0, 2.5, 1, 1), 0);
  ASSERT_EQ(CloseSym2D(sym), 0);
  // Both start nil and are passed to each append, so records and descriptions grow side by side.
  tb::Handle records = nullptr, descs = nullptr;
  ASSERT_EQ(AppendParRecord(&records, &descs, "depth", 2, 0.3, nullptr, "Depth of the frame"), 0);
  ASSERT_EQ(AppendParRecord(&records, &descs, "label", 12, 0.0, "oak", "Label"), 0);
  tb::Handle list = nullptr;
  ASSERT_EQ(NewObjectParList(3, records, descs, sym, &list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(CheckParList(*list, GetHdlSize(list)), 0);
  // A and B plus the two appended records, which therefore sit at positions 2 and 3.
  EXPECT_EQ(HeaderOf(list).recordCount, 4);
  // The line runs from x = -1 to 2, a width of 3. In y it spans only 0.5 to 2.5, so without the
  // hotspot at 0 the depth would be 2.0.
  EXPECT_DOUBLE_EQ(RecordAt(list, 0).value, 3.0);
  EXPECT_DOUBLE_EQ(RecordAt(list, 1).value, 2.5);  // the origin hotspot at (0, 0) is inside the box
  EXPECT_EQ(RecordAt(list, 2).name, "depth");
  EXPECT_EQ(RecordAt(list, 3).text, "oak");
  tb::Handle other = nullptr;
  EXPECT_EQ(NewObjectParList(1, records, descs, sym, &other), -1111);
  EXPECT_EQ(NewObjectParList(3, records, descs, sym, nullptr), -108);
  DisposeHdl(list);
  DisposeHdl(records);
  DisposeHdl(descs);
  DisposeHdl(sym);
}

}  // namespace

}  // namespace prop_par_lists_test
