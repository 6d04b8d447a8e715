// Typed blocks of the record heap: each kind written and read back, duplication and replacement,
// contour walking, and a table of damaged block headers that every reader must refuse.
#include "database/heap_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/memo_layouts.h"
#include "database/record_heap.h"
#include "platform/toolbox/memory.h"
#include "primitives/primitive_services.h"
#include "support/alert_rig.h"
#include "support/database_fixture.h"

namespace heap_blocks_test {

namespace {

// Copies four bytes in host byte order, so p may point at any offset of a char buffer without an
// alignment or aliasing rule being broken. The caller must know that four bytes are there.
int32_t Rd32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Wr32(char* p, int32_t v) { std::memcpy(p, &v, 4); }

// A size of 0 skips the copy, so p may then be null. The caller owns the new handle until it
// disposes of it or a Put call takes it over and clears the variable.
tb::Handle HdlOf(const void* p, int32_t size) {
  tb::Handle h = NewHdl(size);
  if (size > 0) std::memcpy(*h, p, size);
  return h;
}

// A null handle and a zero-length one both give an empty vector, so a test that cares which of the
// two it got has to check the handle itself.
std::vector<char> Bytes(tb::Handle h) {
  return h == nullptr ? std::vector<char>() : std::vector<char>(*h, *h + GetHdlSize(h));
}

// n counts elements, not bytes: ten Coords of 16 bytes give a vector of 160. The comparison is of
// raw bytes, any padding included, which suits data that the heap should hand back unchanged.
template <typename T>
std::vector<char> Bytes(const T* p, size_t n) {
  const char* c = reinterpret_cast<const char*>(p);
  return std::vector<char>(c, c + n * sizeof(T));
}

// Two contours: a square 1..5 and a triangle hole 6..9, with one arc on edge 2.
const Coord kPts[10] = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0},
                        {1, 1}, {2, 1}, {1, 2}, {1, 1}};
// Element 0 is a leading zero, so contour k runs from kEnds[k-1] + 1 to kEnds[k]: 1..5 and then
// 6..9. kPts has an unused slot 0 for the same reason, which is why nine points take ten Coords.
const int32_t kEnds[3] = {0, 5, 9};
// The first field is the key that FindKeyInTable16 searches for: 2 is found at position 0, while
// 3, the second field, is not found.
const PolyArc kArcs[1] = {{2, 3, 0.5}};

class HeapBlocksTest : public DatabaseFixture {
 protected:
  // The base fixture comes first, then the heap is restarted. Tests count on low index numbers
  // after this: they use 7 and 99 as indexes that were never handed out.
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    ClearStandInCalls();
  }

  // Without an arc only the count drops to 0; kArcs is still passed, so the count decides what is
  // stored. EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
  // value.
  static int32_t NewPoly(bool withArc = true) {
    const int32_t ind = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(ind, kPts, kEnds, kArcs, 9, 2, withArc ? 1 : 0));
    return ind;
  }

  // A copy, not a view, so that a snapshot taken before a call can still be compared after the
  // heap has changed or moved.
  static std::vector<char> HeapBytes() { return Bytes(MemoHeapHdl()); }
};

TEST_F(HeapBlocksTest, PolygonRoundTrip) {
  const int32_t ind = NewPoly();
  EXPECT_EQ(GetPolyPointCount(ind), 9);
  EXPECT_EQ(GetPolyContourCount(ind), 2);
  EXPECT_EQ(GetPolyArcCount(ind), 1);
  // Ten elements, not nine: the unused slot 0 is stored and read back as well.
  EXPECT_EQ(Bytes(GetPolyCoords(ind), 10), Bytes(kPts, 10));
  EXPECT_EQ(Bytes(GetPolyEnds(ind), 3), Bytes(kEnds, 3));
  EXPECT_EQ(Bytes(GetPolyArcs(ind), 1), Bytes(kArcs, 1));
  // The header as stored: coordinates at 24, then the arcs, then the ends.
  const char* pay = GetMemoData(ind, kMemoPoly);
  // The header is six int32 words: point count, coordinates offset, contour count, ends offset,
  // arc count, arcs offset. Ten Coords of 16 bytes put the arcs at 24 + 160 = 184, and one 16-byte
  // arc puts the ends at 200.
  EXPECT_EQ(Rd32(pay + 4), 24);
  EXPECT_EQ(Rd32(pay + 20), 24 + 160);
  EXPECT_EQ(Rd32(pay + 12), 24 + 160 + 16);
  // The kind is stored as a four-character tag, four bytes past the address that GetMemoBlockAddr
  // returns.
  EXPECT_EQ(Rd32(GetMemoBlockAddr(ind) + 4), static_cast<int32_t>(tb::FourCC("POLY")));

  tb::Handle c = nullptr, e = nullptr, a = nullptr;
  ASSERT_TRUE(GetPolyMemo(ind, &c, &e, &a));
  EXPECT_EQ(Bytes(c), Bytes(kPts, 10));
  EXPECT_EQ(Bytes(e), Bytes(kEnds, 3));
  EXPECT_EQ(Bytes(a), Bytes(kArcs, 1));
  DisposeHdl3(&c, &e, &a);
  // The dispose calls null the variables they are given, so these can be passed to another read
  // straight away.
  EXPECT_EQ(c, nullptr);
}

TEST_F(HeapBlocksTest, PolygonWithoutArcsReadsBackAnEmptyArcsHandle) {
  const int32_t ind = NewPoly(false);
  EXPECT_EQ(GetPolyArcCount(ind), 0);
  tb::Handle c = nullptr, e = nullptr, a = nullptr;
  ASSERT_TRUE(GetPolyMemo(ind, &c, &e, &a));
  // No arcs is still a successful read with a real handle of length 0. This needs its own check,
  // since Bytes() would give the same result for null.
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetHdlSize(a), 0);
  DisposeHdl3(&c, &e, &a);
  // The arcs may be left out altogether.
  ASSERT_TRUE(GetPolyMemo(ind, &c, &e, nullptr));
  EXPECT_EQ(GetHdlSize(c), 160);
  DisposeHdl2(&c, &e);
}

// Reading into buffers gives the bytes the handles of GetPolyMemo hold, and refuses what it refuses
// with the buffers emptied, whatever they held before.
TEST_F(HeapBlocksTest, ReadingIntoBuffersGivesWhatTheHandlesHold) {
  const int32_t withArc = NewPoly(true), withoutArc = NewPoly(false);
  const int32_t pict = NewPictMemoInd();
  ASSERT_TRUE(PutPictMemoFrom(pict, "abcdefgh", 8));
  // The starting sizes 3, 7 and 2 match no stored polygon, whose sizes are 10, 3 and 1 or 0, so a
  // buffer that was not resized shows up at once.
  std::vector<Coord> coords(3, Coord{9, 9});
  std::vector<int32_t> ends(7, 9);
  std::vector<PolyArc> arcs(2);
  // The order matters: the arcs go from 1 to 0 and back to 1, which tests shrinking and growing,
  // and the four indexes to be refused follow a full read, so the buffers have old contents to
  // lose.
  for (int32_t ind : {withArc, withoutArc, withArc, 0, -3, 99, pict}) {
    tb::Handle c = nullptr, e = nullptr, a = nullptr;
    const bool got = GetPolyMemo(ind, &c, &e, &a);
    EXPECT_EQ(ReadPolyMemo(ind, &coords, &ends, &arcs), got) << ind;
    // For a refused index the handle stays null and Bytes() gives an empty vector, so this line
    // also demands that the buffer was emptied.
    EXPECT_EQ(Bytes(coords.data(), coords.size()), Bytes(c)) << ind;
    EXPECT_EQ(Bytes(ends.data(), ends.size()), Bytes(e)) << ind;
    EXPECT_EQ(Bytes(arcs.data(), arcs.size()), Bytes(a)) << ind;
    DisposeHdl3(&c, &e, &a);
  }
}

TEST_F(HeapBlocksTest, PutPolyMemoTakesOverTheHandlesAndChecksWhenAsked) {
  const int32_t ind = NewPolyMemoInd();
  tb::Handle c = HdlOf(kPts, sizeof kPts), e = HdlOf(kEnds, sizeof kEnds), a = nullptr;
  // On success the handles belong to the call, which nulls c and e; the test must not dispose of
  // them. A null arcs handle stands for a polygon without arcs.
  ASSERT_TRUE(PutPolyMemo(ind, &c, &e, &a, true));
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(GetPolyPointCount(ind), 9);
  EXPECT_TRUE(ShownAlerts().empty()) << "a square with a hole passes the check";
  // A contour of two points (the third repeating the first) is refused by the check: an alert, and
  // the block is stored all the same.
  const Coord bad[4] = {{0, 0}, {0, 0}, {1, 0}, {0, 0}};
  const int32_t badEnds[2] = {0, 3};
  const int32_t other = NewPolyMemoInd();
  tb::Handle bc = HdlOf(bad, sizeof bad), be = HdlOf(badEnds, sizeof badEnds), ba = nullptr;
  // The result says whether the block was stored, not whether the polygon is valid. A caller that
  // needs to know about validity cannot take it from here.
  ASSERT_TRUE(PutPolyMemo(other, &bc, &be, &ba, true));
  EXPECT_EQ(GetPolyPointCount(other), 3);
  EXPECT_EQ(ShownAlerts().size(), 1u);
  // Without the check nothing is shown.
  ClearShownAlerts();
  tb::Handle nc = HdlOf(bad, sizeof bad), ne = HdlOf(badEnds, sizeof badEnds), na = nullptr;
  ASSERT_TRUE(PutPolyMemo(NewPolyMemoInd(), &nc, &ne, &na, false));
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(HeapBlocksTest, GetPolyCoordChecksItsIndex) {
  const int32_t ind = NewPoly();
  Coord c = {-7, -7};
  // Indexes are the 1-based vertex numbers, so 3 gives kPts[3], which is (4, 4).
  ASSERT_TRUE(GetPolyCoord(ind, 3, &c));
  EXPECT_EQ(c.x, 4);
  EXPECT_EQ(c.y, 4);
  // 10 is one past the last vertex. 1 << 30 times 16 bytes is 2^34, which becomes 0 in 32 bits, so
  // a range check made on a wrapped product would let it through.
  for (int32_t bad : {-1, 10, 1 << 30}) {
    c = {-7, -7};
    EXPECT_FALSE(GetPolyCoord(ind, bad, &c)) << bad;
    // c is reset before each call, so this proves that a refused index leaves the caller's
    // variable alone.
    EXPECT_EQ(c.x, -7);
  }
  EXPECT_FALSE(GetPolyCoord(ind + 1, 1, &c));
}

TEST_F(HeapBlocksTest, InvalidIndexOrOtherKindGivesNothing) {
  const int32_t poly = NewPoly();
  const int32_t pict = NewPictMemoInd();
  ASSERT_TRUE(PutPictMemoFrom(pict, "abcdefgh", 8));
  for (int32_t ind : {0, -3, 99, pict}) {
    // The variables start as a non-null value that is never dereferenced, so the null checks below
    // show that a failed read clears its outputs and does not just leave them.
    tb::Handle c = reinterpret_cast<tb::Handle>(1), e = c, a = c;
    EXPECT_FALSE(GetPolyMemo(ind, &c, &e, &a)) << ind;
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(GetPolyCoords(ind), nullptr);
    EXPECT_EQ(GetPolyPointCount(ind), 0);
  }
  tb::Handle h = nullptr;
  EXPECT_FALSE(GetPictMemo(poly, &h));
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(ShownAlerts().empty());  // another kind is no memory failure
}

TEST_F(HeapBlocksTest, TextAndBezierRoundTrip) {
  const char text[] = "first\nsecond";
  // Line starts, closed by the text length: "first" and its newline take 6 characters, so the
  // second line starts at 6 and the text ends at 12. Three entries therefore read back as a count
  // of 2.
  const int16_t starts[3] = {0, 6, 12};
  const int32_t t = NewTextMemoInd();
  ASSERT_TRUE(PutTextMemoData(t, text, starts, 12, sizeof starts));
  EXPECT_EQ(GetTextMemoStyleCount(t), 2);
  EXPECT_EQ(std::string(GetTextMemoStr(t), GetTextMemoLength(t)), "first\nsecond");
  EXPECT_EQ(Bytes(GetTextMemoStyles(t), 3), Bytes(starts, 3));
  // The text offset: a 16-byte header and three int16 starts put the text at 22, with no padding
  // between.
  EXPECT_EQ(Rd32(GetMemoData(t, kMemoText) + 12), 16 + 6);
  tb::Handle th = nullptr, sh = nullptr;
  ASSERT_TRUE(GetTextMemo(t, &th, &sh));
  EXPECT_EQ(std::string(*th, GetHdlSize(th)), "first\nsecond");
  EXPECT_EQ(Bytes(sh), Bytes(starts, 3));
  DisposeHdl2(&th, &sh);

  // There is no unused slot 0 here: 32 bytes of points read back as a count of 2, with 24 bytes of
  // items for each point.
  const Coord pts[2] = {{1, 2}, {3, 4}};
  char items[48];
  // Each byte has a different value, so items read from a shifted offset cannot compare equal.
  for (int i = 0; i < 48; ++i) items[i] = static_cast<char>(i);
  const int32_t b = NewBezierMemoInd();
  ASSERT_TRUE(PutBezierMemoPtrs(b, pts, items, sizeof pts, sizeof items));
  EXPECT_EQ(GetBezierMemoNum(b), 2);
  EXPECT_EQ(Bytes(GetBezierMemoCoords(b), 2), Bytes(pts, 2));
  EXPECT_EQ(std::memcmp(GetBezierMemoItems(b), items, 48), 0);
  tb::Handle ph = nullptr, ih = nullptr;
  ASSERT_TRUE(GetBezierMemo(b, &ph, &ih));
  EXPECT_EQ(GetHdlSize(ih), 48);
  DisposeHdl2(&ph, &ih);
}

TEST_F(HeapBlocksTest, NetBlockKeepsItsFourArraysAndFlags) {
  const Coord coords[3] = {{0, 0}, {1, 0}, {0, 1}};
  const int16_t edges[3] = {0, 1, 2};      // count2 = 2
  const int16_t faces[2] = {0, 7};         // count3 = 1: the int32 array starts 2 bytes off 4
  const int32_t items[5] = {11, 12, 13, 14, 15};  // count4 = 5
  // Each array can come from a handle or from a plain pointer; with the handles null, the pointers
  // in p are used.
  const tb::Handle h[4] = {nullptr, nullptr, nullptr, nullptr};
  const void* const p[4] = {coords, edges, faces, items};
  const int32_t bytes[4] = {sizeof coords, sizeof edges, sizeof faces, sizeof items};
  const int32_t ind = NewNetMemoInd();
  ASSERT_TRUE(WriteNetMemo(ind, h, p, bytes));
  EXPECT_EQ(GetNetMemoFlags(ind), 5);
  EXPECT_EQ(Bytes(GetNetMemoCoords(ind), 3), Bytes(coords, 3));
  EXPECT_EQ(Bytes(GetNetMemoEdges(ind), 3), Bytes(edges, 3));
  EXPECT_EQ(Bytes(GetNetMemoFaces(ind), 2), Bytes(faces, 2));
  // Coordinates, edges and faces take 48 + 6 + 4 = 58 bytes, not a multiple of 4, so the items are
  // compared bytewise and not read as int32 in place.
  EXPECT_EQ(std::memcmp(GetNetMemoItems(ind), items, sizeof items), 0);
  tb::Handle a1 = nullptr, a2 = nullptr, a3 = nullptr, a4 = nullptr;
  ASSERT_TRUE(GetNetMemo(ind, &a1, &a2, &a3, &a4));
  EXPECT_EQ(Bytes(a4), Bytes(items, 5));
  // The Dup calls work on one variable: it goes in as the source index and comes out as the index
  // of the copy, or 0.
  int32_t dup = ind;
  DupNetMemo(&dup);
  ASSERT_NE(dup, 0);
  EXPECT_EQ(std::memcmp(GetNetMemoItems(dup), items, sizeof items), 0);
  DisposeHdl4(&a1, &a2, &a3, &a4);
}

TEST_F(HeapBlocksTest, GeneralBlocksRoundTripWithTheirCounts) {
  struct Case {
    int kind;
    int32_t bytes;
    int32_t count;  // what the kind's count reads back as
  };
  // For room data and roof sides the count leaves out record 0: 96 bytes are three records of 32
  // and 48 bytes three of 16, and both read back as 2. For pictures the count is the byte size.
  const Case cases[] = {
      {kMemoPict, 13, 13}, {kMemoSymbIm, 24, 24}, {kMemoGrIn, 5, 5},
      {kMemoRoomData, 96, 2}, {kMemoRoofSide, 48, 2}, {kMemoConn, 12, 2},
  };
  for (const Case& c : cases) {
    std::vector<char> data(static_cast<size_t>(c.bytes));
    for (int32_t i = 0; i < c.bytes; ++i) data[i] = static_cast<char>(c.kind * 16 + i);
    // An index is not tied to a kind when it is made. The kind given to PutMemoBlock decides, so
    // one call serves all the cases.
    const int32_t ind = NewPictMemoInd();
    ASSERT_TRUE(PutMemoBlock(ind, nullptr, data.data(), c.bytes, c.kind)) << c.kind;
    tb::Handle h = nullptr;
    ASSERT_TRUE(GetMemoBlockHdl(ind, &h, c.kind)) << c.kind;
    EXPECT_EQ(Bytes(h), data) << c.kind;
    KillHandle(&h);
    EXPECT_EQ(Rd32(GetMemoData(ind, c.kind)), c.count) << c.kind;
    // Payloads are padded to a multiple of 8. A 13-byte picture behind its 8-byte header would end
    // at 21, so the true size must come from the count in the header, as the handle comparison
    // above shows.
    EXPECT_EQ(GetMemoPayloadSize(ind) % 8, 0);
  }
  EXPECT_FALSE(PutMemoBlock(NewPictMemoInd(), nullptr, "x", 1, kMemoPoly));  // not a general kind
  EXPECT_FALSE(PutMemoBlock(NewPictMemoInd(), nullptr, "x", -1, kMemoPict));
}

TEST_F(HeapBlocksTest, LinkBlockGetsItsCountAndValue) {
  char recs[64];
  std::memset(recs, 0x5A, sizeof recs);
  tb::Handle h = HdlOf(recs, 64);
  const int32_t ind = NewLinkMemoInd();
  // The two records are 32 bytes each, 64 in all. The handle is taken over and the variable
  // nulled.
  ASSERT_TRUE(PutLinkMemo(ind, 4242, 2, &h));
  EXPECT_EQ(h, nullptr);
  int32_t value = 0, n = 0;
  tb::Handle out = nullptr;
  ASSERT_TRUE(GetLinkMemo(ind, &value, &n, &out));
  EXPECT_EQ(value, 4242);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Bytes(out), std::vector<char>(recs, recs + 64));
  KillHandle(&out);
  // The value and handle outputs may be null when only the count is wanted.
  EXPECT_TRUE(GetLinkMemo(ind, nullptr, &n, nullptr));
  EXPECT_NE(GetLinkMemoData(ind, &value, &n), nullptr);
  EXPECT_EQ(CheckMemoCheckSums(), 0);  // the check word covers the header set afterwards
}

TEST_F(HeapBlocksTest, AddParListsWithAndWithoutAB) {
  // Index 0 with A and B: a 48-byte handle holding the two parameters, count 2.
  tb::Handle h = nullptr;
  // Starts at a value no list can have, so a count that was never written would show.
  int32_t count = -1;
  ASSERT_TRUE(GetAddParMemo(0, &h, &count, true));
  ASSERT_EQ(GetHdlSize(h), 48);
  EXPECT_EQ(count, 2);
  // Each record opens with its own size, here 24, then has its type at 4, its value at 8 and its
  // name at 16. Adding the size to a record's address gives the next one.
  for (int i = 0; i < 2; ++i) {
    const char* rec = *h + 24 * i;
    int16_t type;
    std::memcpy(&type, rec + 4, 2);
    double value;
    std::memcpy(&value, rec + 8, 8);
    EXPECT_EQ(Rd32(rec), 24);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(value, 0.0);
    EXPECT_STREQ(rec + 16, i == 0 ? "A" : "B");
  }
  KillHandle(&h);
  EXPECT_FALSE(GetAddParMemo(0, &h, &count, false));
  EXPECT_EQ(h, nullptr);

  // A list of two records (32 and 24 bytes); the count is taken from the records.
  char list[56] = {};
  // The size word drives the walk: the first record is 32 bytes, so the second starts at 32 with
  // its name at 48, and 32 + 24 ends exactly at the list's 56 bytes.
  Wr32(list, 32);
  std::strcpy(list + 16, "width");
  Wr32(list + 32, 24);
  std::strcpy(list + 48, "x");
  const int32_t ind = NewAddParMemoInd();
  tb::Handle src = HdlOf(list, 56);
  ASSERT_TRUE(PutAddParMemo(ind, &src, false));
  EXPECT_NE(src, nullptr);  // kept unless asked
  KillHandle(&src);
  int32_t size = 0;
  ASSERT_NE(GetAddParMemoData(ind, &count, &size), nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(size, 56);
  ASSERT_TRUE(GetAddParMemo(ind, &h, &count, true));
  // A and B go in front of the stored list, so the count is 2 + 2 and the size 48 + 56 = 104. The
  // stored records move up by 48 bytes, which puts "width" at 48 + 16.
  EXPECT_EQ(count, 4);
  ASSERT_EQ(GetHdlSize(h), 48 + 56);
  EXPECT_STREQ(*h + 24 + 16, "B");
  EXPECT_STREQ(*h + 48 + 16, "width");
  KillHandle(&h);
  // Another kind: false without an alert.
  EXPECT_FALSE(GetAddParMemo(NewPoly(), &h, &count, true));
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(HeapBlocksTest, MakeAbParHeaderRefusesAShortHandle) {
  // One byte short of the two 24-byte records that A and B need.
  tb::Handle h = NewHdl(47);
  EXPECT_FALSE(MakeAbParHeader(&h, nullptr));
  KillHandle(&h);
  h = NewHdl(60);
  int32_t count = 5;
  ASSERT_TRUE(MakeAbParHeader(&h, &count));
  // The call adds 2 to the count it is given, 5 becoming 7, but leaves the handle's size alone, so
  // the caller has to provide the 48 bytes beforehand.
  EXPECT_EQ(count, 7);
  EXPECT_EQ(GetHdlSize(h), 60);
  KillHandle(&h);
}

TEST_F(HeapBlocksTest, CopyPolyDuplicatesOrDoesNothingWhileMemoryIsShort) {
  const int32_t ind = NewPoly();
  int32_t copy = ind;
  CopyPoly(&copy);
  ASSERT_NE(copy, 0);
  ASSERT_NE(copy, ind);
  EXPECT_EQ(Bytes(GetPolyCoords(copy), 10), Bytes(kPts, 10));
  EXPECT_EQ(Bytes(GetPolyArcs(copy), 1), Bytes(kArcs, 1));

  SetMemFullFlag();
  // Taken after the first copy and with the flag already set, so any change found below can only
  // come from the refused call.
  const std::vector<char> heap = HeapBytes();
  const int32_t count = MemoIndCount();
  copy = ind;
  CopyPoly(&copy);
  // A refused copy yields 0 and not the source index; otherwise the caller would end up with two
  // elements naming one block.
  EXPECT_EQ(copy, 0);
  EXPECT_EQ(HeapBytes(), heap);
  EXPECT_EQ(MemoIndCount(), count);
  ClearMemFullFlag();

  // A failed read sets the flag.
  copy = 0;
  CopyPoly(&copy);
  EXPECT_EQ(copy, 0);
  // The flag was cleared just before, so it is the failed read of index 0 that set it.
  EXPECT_TRUE(MemFullFlag());
}

TEST_F(HeapBlocksTest, CopyFailingToAllocateSetsTheFlag) {
  const int32_t ind = NewPoly();
  // Fails new handles only; the other memory calls go on as usual.
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size) {
    return call == tb::MemCall::kNewHandle ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  int32_t copy = ind;
  CopyPoly(&copy);
  // Taken out before the checks, so that allocations made by them or by later tests do not fail
  // too.
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(copy, 0);
  EXPECT_TRUE(MemFullFlag());
  ASSERT_FALSE(ShownAlerts().empty());
  EXPECT_EQ(ShownAlerts().back().id, 697);
  EXPECT_EQ(ShownAlerts().back().params[0], ListItemText(708, 4)) << "the memory-full text";
}

TEST_F(HeapBlocksTest, DupVariantsAndTheirZeroRules) {
  int32_t ind = 0;
  // Unlike CopyPoly, these calls take 0 or a negative index as "no block": the result is 0 and the
  // memory flag stays clear.
  DupRoofSideMemo(&ind);
  EXPECT_EQ(ind, 0);
  EXPECT_FALSE(MemFullFlag());
  ind = -4;
  DupAddParMemo(&ind);
  EXPECT_EQ(ind, 0);
  EXPECT_FALSE(MemFullFlag());

  const char sides[32] = "roof sides, two records";
  ind = NewRoofSideMemoInd();
  // A count of 1 means two 16-byte records, since record 0 is stored but not counted; that is the
  // 32 bytes of sides.
  ASSERT_TRUE(PutRoofSideMemoFrom(ind, sides, 1));
  SetMemFullFlag();  // the roof-side copy ignores the flag
  int32_t copy = ind;
  DupRoofSideMemo(&copy);
  ASSERT_NE(copy, 0);
  EXPECT_EQ(GetRoofSideMemoCount(copy), 1);
  EXPECT_EQ(std::memcmp(GetRoofSideMemoData(copy), sides, 32), 0);
  ClearMemFullFlag();

  const int32_t pict = NewPictMemoInd();
  ASSERT_TRUE(PutPictMemoFrom(pict, "picture!", 8));
  copy = pict;
  DupPictMemo(&copy);
  ASSERT_NE(copy, 0);
  EXPECT_EQ(GetPictMemoSize(copy), 8);
  // The picture's bytes follow an 8-byte header.
  EXPECT_EQ(std::memcmp(GetMemoData(copy, kMemoPict) + 8, "picture!", 8), 0);
}

TEST_F(HeapBlocksTest, ReplaceKeepsTheIndexAndFreesTheOldBlock) {
  const int32_t ind = NewPoly();
  const Coord tri[5] = {{0, 0}, {0, 0}, {1, 0}, {0, 1}, {0, 0}};
  const int32_t ends[2] = {0, 4};
  ASSERT_TRUE(ReplacePolyMemo(ind, tri, ends, nullptr, 4, 1, 0));
  EXPECT_EQ(GetPolyPointCount(ind), 4);
  EXPECT_EQ(Bytes(GetPolyCoords(ind), 5), Bytes(tri, 5));
  int owned = 0;
  // Walks the raw heap: blocks start after the 8-byte heap header, each with its owner at +0 and
  // its size at +4. Exactly one block may name ind, which proves that the replaced one gave up its
  // claim.
  for (int32_t at = 8; at < GetHdlSize(MemoHeapHdl()); at += Rd32(*MemoHeapHdl() + at + 4)) {
    owned += Rd32(*MemoHeapHdl() + at) == ind;
  }
  EXPECT_EQ(owned, 1);

  tb::Handle pict = HdlOf("new picture", 11);
  const int32_t p = NewPictMemoInd();
  ASSERT_TRUE(PutPictMemoFrom(p, "old", 3));
  ASSERT_TRUE(ReplacePictMemo(p, &pict));
  EXPECT_EQ(pict, nullptr);
  EXPECT_EQ(GetPictMemoSize(p), 11);
}

// Writing again under an index that still names a block must not leave the old block claiming the
// index: after the heap next grows (which rebuilds the index) the element must see its new data.
TEST_F(HeapBlocksTest, RewritingAnIndexReleasesItsOldBlock) {
  const int32_t ind = NewAddParMemoInd();
  // One 24-byte parameter record; the letter at offset 16 tells the old list from the new one.
  char oldList[24] = {};
  Wr32(oldList, 24);
  oldList[16] = 'o';
  ASSERT_TRUE(PutMemoBlock(ind, nullptr, oldList, 24, kMemoAddPar));
  char newList[24] = {};
  Wr32(newList, 24);
  newList[16] = 'n';
  ASSERT_TRUE(PutMemoBlock(ind, nullptr, newList, 24, kMemoAddPar));
  const int32_t big = NewPictMemoInd();
  std::vector<char> data(6000, 'x');
  ASSERT_TRUE(PutPictMemoFrom(big, data.data(), 6000));  // grows and rebuilds the index
  int32_t count = 0, size = 0;
  const char* pars = GetAddParMemoData(ind, &count, &size);
  ASSERT_NE(pars, nullptr);
  EXPECT_EQ(pars[16], 'n');
}

TEST_F(HeapBlocksTest, ContourWalking) {
  const int32_t ind = NewPoly();
  // The polygon index comes first here but second in NextContourVertex and PrevContourVertex. Both
  // are integers, so swapped arguments would still compile.
  EXPECT_EQ(GetPolyContourOfVertex(ind, 3), 1);
  EXPECT_EQ(GetPolyContourOfVertex(ind, 5), 1);
  EXPECT_EQ(GetPolyContourOfVertex(ind, 6), 2);
  // A vertex beyond the last one falls back to contour 1.
  EXPECT_EQ(GetPolyContourOfVertex(ind, 50), 1);
  // Vertex 5 repeats vertex 1 to close the square, so the walk skips it; in the triangle 9 repeats
  // 6, so 8 is followed by 6.
  EXPECT_EQ(NextContourVertex(4, ind), 1);  // last distinct point of contour 1
  EXPECT_EQ(NextContourVertex(2, ind), 3);
  EXPECT_EQ(NextContourVertex(8, ind), 6);
  EXPECT_EQ(PrevContourVertex(6, ind), 8);  // contour 2's own last point, not contour 1's
  EXPECT_EQ(PrevContourVertex(1, ind), 4);
  EXPECT_EQ(PrevContourVertex(7, ind), 6);
  // Without a POLY block the neighbours are the plain next and previous indexes.
  EXPECT_EQ(NextContourVertex(4, 0), 5);
  EXPECT_EQ(PrevContourVertex(6, 0), 5);
  EXPECT_EQ(GetPolyContourOfVertex(0, 6), 1);
}

TEST_F(HeapBlocksTest, FindKeyInTable16) {
  EXPECT_EQ(FindKeyInTable16(kArcs, 1, 2), 0);
  EXPECT_EQ(FindKeyInTable16(kArcs, 1, 3), -1);
  EXPECT_EQ(FindKeyInTable16(nullptr, 4, 2), -1);
}

TEST_F(HeapBlocksTest, DisposeHdlFamilyClearsItsVariables) {
  tb::Handle a = NewHdl(4), b = nullptr;
  DisposeHdl2(&a, &b);
  EXPECT_EQ(a, nullptr);
  a = NewHdl(4);
  // Returns its first argument unchanged while disposing of the handle, and does the same when the
  // handle is already null.
  EXPECT_EQ(DisposeHdlPass(17, &a), 17);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(DisposeHdlPass(18, &a), 18);
}

TEST_F(HeapBlocksTest, WritersRefuseBadArguments) {
  EXPECT_FALSE(WritePolyMemoFromPtrs(0, kPts, kEnds, kArcs, 9, 2, 1));
  // No index has been made yet in this test, so 7 lies beyond the count.
  EXPECT_FALSE(WritePolyMemoFromPtrs(7, kPts, kEnds, kArcs, 9, 2, 1));
  const int32_t ind = NewPolyMemoInd();
  // The three numbers are byte sizes for coordinates, ends and arcs; a negative one is refused.
  EXPECT_FALSE(WritePolyMemo(ind, nullptr, nullptr, nullptr, kPts, kEnds, kArcs, -16, 12, 0, false));
  EXPECT_FALSE(WriteTextBezMemo(ind, nullptr, nullptr, "ab", "cd", 2, 2, kMemoPict));
  // A handle shorter than the byte count asked for.
  tb::Handle c = HdlOf(kPts, 32);
  // The handle holds 32 bytes where 160 are asked for, so the copy would read past its end.
  EXPECT_FALSE(WritePolyMemo(ind, c, nullptr, nullptr, nullptr, kEnds, nullptr, 160, 12, 0, false));
  KillHandle(&c);
  // None of the refused calls left a block behind under the index.
  EXPECT_EQ(GetMemoBlockAddr(ind), nullptr);
}

// Headers as a damaged file may hold them: every reader refuses the block, none reads past it.
TEST_F(HeapBlocksTest, DamagedHeadersAreRefused) {
  // One row is one int32 written over a header word of an otherwise valid block, so the refusal
  // can only be due to that word.
  struct Damage {
    const char* name;
    int kind;
    int32_t field;  // byte offset in the payload
    int32_t value;
  };
  // For the polygon, whose parts fill 212 bytes: 40 arcs of 16 bytes from offset 184 would need
  // 824, an offset of 28 lies inside but is no multiple of 8, and 0x7FFFFFFF points times 16 does
  // not fit 32 bits.
  const Damage damages[] = {
      {"POLY points past the payload", kMemoPoly, 0, 1000},
      {"POLY points negative", kMemoPoly, 0, -5},
      {"POLY points overflow", kMemoPoly, 0, 0x7FFFFFFF},
      {"POLY coordinates offset inside the header", kMemoPoly, 4, 8},
      {"POLY coordinates offset misaligned", kMemoPoly, 4, 28},
      {"POLY coordinates offset past the payload", kMemoPoly, 4, 1 << 20},
      {"POLY contours past the payload", kMemoPoly, 8, 500},
      {"POLY ends offset negative", kMemoPoly, 12, -4},
      {"POLY arcs past the payload", kMemoPoly, 16, 40},
      {"POLY arcs offset misaligned", kMemoPoly, 20, 185},
      {"TEXT lines past the payload", kMemoText, 0, 400},
      {"TEXT text length past the payload", kMemoText, 8, 4000},
      {"TEXT text offset past the payload", kMemoText, 12, 9999},
      {"PICT size past the payload", kMemoPict, 0, 64},
      {"PICT size negative", kMemoPict, 0, -1},
      {"NET_ items past the payload", kMemoNet, 24, 100},
      {"NET_ faces offset past the payload", kMemoNet, 20, 1 << 16},
      {"BEZI items past the payload", kMemoBezier, 8, 7},
      {"LINK records past the payload", kMemoLink, 0, 3},
      {"CONN count past the payload", kMemoConn, 0, 100},
      {"RMDT count past the payload", kMemoRoomData, 0, 9},
      {"RSID offset past the payload", kMemoRoofSide, 4, 64},
      {"ADDP data size past the payload", kMemoAddPar, 8, 1 << 30},
  };
  for (const Damage& d : damages) {
    // Heap and count both restart, so no damaged block of the row before is left.
    InitMemoHeap();
    ElemCounts()[kMemoCountWord] = 0;
    const int32_t ind = NewPictMemoInd();
    switch (d.kind) {
      case kMemoPoly: ASSERT_TRUE(WritePolyMemoFromPtrs(ind, kPts, kEnds, kArcs, 9, 2, 1)); break;
      // The four bytes are two little-endian int16 line starts, 0 and 3, the last one being the
      // text length.
      case kMemoText: ASSERT_TRUE(PutTextMemoData(ind, "abc", "\0\0\3\0", 3, 4)); break;
      case kMemoBezier: {
        const Coord pts[1] = {{1, 1}};
        char items[24] = {};
        ASSERT_TRUE(PutBezierMemoPtrs(ind, pts, items, 16, 24));
        break;
      }
      case kMemoNet: {
        const char zeros[64] = {};
        const tb::Handle h[4] = {nullptr, nullptr, nullptr, nullptr};
        const void* const p[4] = {zeros, zeros, zeros, zeros};
        const int32_t bytes[4] = {32, 4, 4, 8};
        ASSERT_TRUE(WriteNetMemo(ind, h, p, bytes));
        break;
      }
      case kMemoLink: {
        tb::Handle h = NewHdl(32);
        std::memset(*h, 0, 32);
        ASSERT_TRUE(PutLinkMemo(ind, 1, 1, &h));
        break;
      }
      default: {
        char data[32] = {};
        Wr32(data, 32);  // one parameter record for ADDP
        ASSERT_TRUE(PutMemoBlock(ind, nullptr, data, 32, d.kind)) << d.name;
        break;
      }
    }
    Wr32(GetMemoData(ind, d.kind) + d.field, d.value);
    // The check word is brought up to date after the damage, so a refusal comes from the header's
    // values and not from a stale sum.
    UpdMemoCheckSum(ind);

    tb::Handle h1 = nullptr, h2 = nullptr, h3 = nullptr, h4 = nullptr;
    int32_t n = 0, value = 0;
    Coord c;
    switch (d.kind) {
      case kMemoPoly:
        EXPECT_FALSE(GetPolyMemo(ind, &h1, &h2, &h3)) << d.name;
        EXPECT_EQ(GetPolyCoords(ind), nullptr) << d.name;
        EXPECT_EQ(GetPolyEnds(ind), nullptr) << d.name;
        EXPECT_EQ(GetPolyArcs(ind), nullptr) << d.name;
        EXPECT_FALSE(GetPolyCoord(ind, 1, &c)) << d.name;
        EXPECT_EQ(GetPolyPointCount(ind), 0) << d.name;
        EXPECT_EQ(NextContourVertex(3, ind), 4) << d.name;
        break;
      case kMemoText:
        EXPECT_FALSE(GetTextMemo(ind, &h1, &h2)) << d.name;
        EXPECT_EQ(GetTextMemoStr(ind), nullptr) << d.name;
        EXPECT_EQ(GetTextMemoStyles(ind), nullptr) << d.name;
        break;
      case kMemoNet:
        EXPECT_FALSE(GetNetMemo(ind, &h1, &h2, &h3, &h4)) << d.name;
        EXPECT_EQ(GetNetMemoItems(ind), nullptr) << d.name;
        EXPECT_EQ(GetNetMemoFaces(ind), nullptr) << d.name;
        break;
      case kMemoBezier:
        EXPECT_FALSE(GetBezierMemo(ind, &h1, &h2)) << d.name;
        EXPECT_EQ(GetBezierMemoItems(ind), nullptr) << d.name;
        break;
      case kMemoLink:
        EXPECT_FALSE(GetLinkMemo(ind, &value, &n, &h1)) << d.name;
        EXPECT_EQ(GetLinkMemoData(ind, &value, &n), nullptr) << d.name;
        break;
      case kMemoAddPar:
        EXPECT_FALSE(GetAddParMemo(ind, &h1, &n, true)) << d.name;
        EXPECT_EQ(GetAddParMemoData(ind, &n, &value), nullptr) << d.name;
        break;
      default:
        EXPECT_FALSE(GetMemoBlockHdl(ind, &h1, d.kind)) << d.name;
        // At most one of these three getters matches the damaged kind; the others must give null
        // because the kind is wrong.
        EXPECT_EQ(GetConnMemoData(ind), nullptr) << d.name;
        EXPECT_EQ(GetRoomDataMemoData(ind), nullptr) << d.name;
        EXPECT_EQ(GetRoofSideMemoData(ind), nullptr) << d.name;
        break;
    }
    EXPECT_EQ(h1, nullptr) << d.name;
    // A copy of a damaged block fails as a failed read.
    int32_t copy = ind;
    // A failed copy in the row before may have set the flag, and CopyPoly gives 0 while it is set.
    // Without clearing it, the copy would fail for the wrong reason.
    ClearMemFullFlag();
    switch (d.kind) {
      case kMemoPoly: CopyPoly(&copy); break;
      case kMemoText: DupTextMemo(&copy); break;
      case kMemoNet: DupNetMemo(&copy); break;
      case kMemoBezier: DupBezierMemo(&copy); break;
      case kMemoPict: DupPictMemo(&copy); break;
      case kMemoAddPar: DupAddParMemo(&copy); break;
      case kMemoRoomData: DupRoomDataMemo(&copy); break;
      // Kinds whose copy is not tried here get 0, so that the common check below holds for them.
      default: copy = 0; break;
    }
    EXPECT_EQ(copy, 0) << d.name;
    DisposeHdl4(&h1, &h2, &h3, &h4);
  }
}

}  // namespace

}  // namespace heap_blocks_test
