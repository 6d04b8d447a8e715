// The record heap check: blocks that cannot be valid lose their owner, damaged heaps are cut, the
// index is rebuilt from the blocks, and every reference is claimed once by a record of the right kind.
#include "database/heap_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/compaction.h"
#include "database/db_check.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/memo_layouts.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "db_check_fixture.h"

namespace heap_check_test {

namespace {

// Heap and index words are read through this at computed byte offsets, in host byte order, with no
// need for p to be aligned.
int32_t Rd32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Wr32(char* p, int32_t v) { std::memcpy(p, &v, 4); }

// Heap offset of a block's first byte (its owner word).
int32_t BlockStart(int32_t ind) { return static_cast<int32_t>(GetMemoBlockAddr(ind) - *MemoHeapHdl()) - 8; }

// A TEXT payload: header, the int16 line starts, the text.
std::vector<char> TextPayload(const std::vector<int16_t>& starts, const char* text) {
  // The last start is the end of the text and not a line, so there is one line fewer than there
  // are entries.
  const int32_t n = static_cast<int32_t>(starts.size()) - 1;
  const int32_t len = static_cast<int32_t>(std::strlen(text));
  // Line count, offset of the starts, text length, offset of the text. For {0, 3, 5} and "hello"
  // that is 2, 16, 5 and 22, for a payload of 27 bytes. Nothing is checked, so tests can build
  // starts that break the rules.
  const int32_t head[4] = {n, 16, len, 16 + 2 * (n + 1)};
  std::vector<char> p(sizeof head + starts.size() * 2 + static_cast<size_t>(len));
  std::memcpy(p.data(), head, sizeof head);
  std::memcpy(p.data() + sizeof head, starts.data(), starts.size() * 2);
  std::memcpy(p.data() + sizeof head + starts.size() * 2, text, static_cast<size_t>(len));
  return p;
}

// The two helpers add a live record and set its reference without looking at the block. Tests can
// therefore give one block to two records, or name a block that the check should refuse.
class HeapCheckTest : public PlanCheckFixture {
 protected:
  static int32_t AddCeil(int32_t poly) {
    const int32_t c = AddLive(kCeilType);
    R<Ceil>(kCeilType, c)->poly.poly = poly;
    return c;
  }
  static int32_t AddWord(int32_t text) {
    const int32_t w = AddLive(kWordType);
    R<Word>(kWordType, w)->text = text;
    return w;
  }
};

TEST_F(HeapCheckTest, TwoSlabsOnOnePolygonKeepTheFirst) {
  const int32_t poly = AddSquare(2.0);
  const int32_t c1 = AddCeil(poly);
  const int32_t c2 = AddCeil(poly);
  // A result of 0 means that the check ran to its end, not that it found nothing wrong: here it
  // has removed a record.
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kCeilType, c1), 1);
  // The counts are filled in from the block that was claimed, since AddCeil sets only the
  // reference.
  EXPECT_EQ(R<Ceil>(kCeilType, c1)->poly.pointCount, 5);
  EXPECT_EQ(R<Ceil>(kCeilType, c1)->poly.contourCount, 1);
  EXPECT_EQ(State(kCeilType, c2), 0);
  EXPECT_EQ(PlanCheck().gCheckKillCount, 1);
  // The block outlives the second slab because the first one still claims it.
  EXPECT_EQ(BlockKind(poly), kMemoPoly);
}

TEST_F(HeapCheckTest, UnclosedContourTakesItsLastPointAsFirst) {
  // The contour's first point is (0, 0) and its last (0.5, 0.5), so it does not close. Slot 0 is
  // unused.
  const Coord pts[6] = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0.5, 0.5}};
  const int32_t ends[2] = {0, 5};
  const int32_t poly = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 5, 1, 0));
  const int32_t c = AddCeil(poly);
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kCeilType, c), 1);
  const Coord* coords = GetPolyCoords(poly);
  ASSERT_NE(coords, nullptr);
  EXPECT_EQ(coords[1].x, 0.5);
  EXPECT_EQ(coords[1].y, 0.5);
  EXPECT_EQ(coords[2].x, 4.0);
  // GetMemoBlockAddr points 8 bytes into the block, so this steps back to the owner word, where
  // the sum starts. The check word itself is the uint16 at byte 10.
  const char* block = GetMemoBlockAddr(poly) - 8;
  uint16_t check;
  std::memcpy(&check, block + 10, 2);
  // The repair changes coordinates in place, so the stored sum has to be renewed with it.
  EXPECT_EQ(check, CalcMemoCheckSum(block));
}

TEST_F(HeapCheckTest, PolygonsThatCannotBeValidLoseTheirBlock) {
  struct Case {
    const char* name;
    std::vector<int32_t> ends;  // contour ends, element 0 first
    int32_t points;
  };
  // Ends of 0, 5, 7 leave vertices 6 and 7 for the second contour, which is too few. Ends of 0, 5
  // with six points leave vertex 6 in no contour.
  const Case cases[] = {
      {"contour of two points", {0, 5, 7}, 7},
      {"last end short of the point count", {0, 5}, 6},
      {"contour ends not starting at 0", {1, 6}, 6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // All points are equal, so each contour is closed and only the ends can be the reason for
    // refusal. The extra element is the unused slot 0.
    std::vector<Coord> pts(static_cast<size_t>(k.points) + 1, Coord{1, 1});
    const int32_t poly = NewPolyMemoInd();
    ASSERT_TRUE(WritePolyMemoFromPtrs(poly, pts.data(), k.ends.data(), nullptr, k.points,
                                      static_cast<int32_t>(k.ends.size()) - 1, 0));
    const int32_t c = AddCeil(poly);
    // Cleared for each case, so that the 1 expected below counts this slab alone.
    PlanCheck().gCheckKillCount = 0;
    ASSERT_EQ(RunCheck(), 0);
    EXPECT_EQ(State(kCeilType, c), 0);
    EXPECT_EQ(PlanCheck().gCheckKillCount, 1);
    EXPECT_EQ(BlockKind(poly), -1);  // released
  }
}

TEST_F(HeapCheckTest, TextLineStartsMustRiseToTheTextLength) {
  struct Case {
    std::vector<int16_t> starts;
    bool kept;
  };
  // For "hello" the last start must be 5. The refused rows have a second line starting at the
  // text's end, a last start of 4, and a first start below 0.
  const Case cases[] = {
      {{0, 3, 5}, true},
      {{0, 5, 5}, false},
      {{0, 3, 4}, false},
      {{-2, 3, 5}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "second start " << k.starts[1] << ", last " << k.starts.back());
    const std::vector<char> payload = TextPayload(k.starts, "hello");
    // Written as a raw block, with the header and starts exactly as TextPayload built them.
    const int32_t text = AddRawBlock(kMemoText, static_cast<int32_t>(payload.size()), payload.data(),
                                     static_cast<int32_t>(payload.size()));
    const int32_t w = AddWord(text);
    ASSERT_EQ(RunCheck(), 0);
    EXPECT_EQ(State(kWordType, w) == 1, k.kept);
    if (k.kept) {
      // Three starts make two lines; the check writes the count into the record.
      EXPECT_EQ(R<Word>(kWordType, w)->lineCount, 2);
    }
  }
}

TEST_F(HeapCheckTest, BlockSizeLimitsGoByKind) {
  // A picture of 16,000,000 bytes is within its kind's limit; a text of 50,000 bytes is not.
  const int32_t pictBytes = 16000000 - 16;
  const int32_t pictHead[2] = {pictBytes - 8, 8};
  const int32_t pict = AddRawBlock(kMemoPict, pictBytes, pictHead, sizeof pictHead);
  ASSERT_NE(pict, 0);
  const int32_t obj = AddLive(kPictObjType);
  R<PictObj>(kPictObjType, obj)->pict = pict;
  const std::vector<char> payload = TextPayload({0, 5}, "hello");
  // The header and text are sound and only the block around them is too big, so the size alone
  // must cause the refusal.
  const int32_t text = AddRawBlock(kMemoText, 50000 - 16, payload.data(), static_cast<int32_t>(payload.size()));
  const int32_t w = AddWord(text);
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kPictObjType, obj), 1);
  EXPECT_EQ(BlockKind(pict), kMemoPict);
  EXPECT_EQ(State(kWordType, w), 0);
  EXPECT_EQ(BlockKind(text), -1);
}

TEST_F(HeapCheckTest, RoofSidesMustMatchThePolygon) {
  // The polygon has 6 points, so only a side count of 6 fits. With 5 the roof stays alive but
  // loses its reference, and the side block is released.
  for (int32_t sides : {5, 6}) {
    SCOPED_TRACE(sides);
    const int32_t poly = AddPolyBlock(6, 0, 0);
    // Record 0 is stored but not counted, hence one 16-byte record more than there are sides.
    std::vector<char> sideData(static_cast<size_t>(sides + 1) * 16, 0);
    const int32_t side = NewRoofSideMemoInd();
    ASSERT_TRUE(PutRoofSideMemoFrom(side, sideData.data(), sides));
    const int32_t r = AddLive(kNewRoofType);
    R<NewRoof>(kNewRoofType, r)->poly.poly = poly;
    R<NewRoof>(kNewRoofType, r)->roofSide = side;
    ASSERT_EQ(RunCheck(), 0);
    EXPECT_EQ(State(kNewRoofType, r), 1);
    EXPECT_EQ(R<NewRoof>(kNewRoofType, r)->poly.pointCount, 6);
    if (sides == 6) {
      EXPECT_EQ(R<NewRoof>(kNewRoofType, r)->roofSide, side);
      EXPECT_EQ(BlockKind(side), kMemoRoofSide);
    } else {
      EXPECT_EQ(R<NewRoof>(kNewRoofType, r)->roofSide, 0);
      EXPECT_EQ(BlockKind(side), -1);
    }
  }
}

TEST_F(HeapCheckTest, ParameterBlockSharedByTwoObjectsStaysWithTheFirst) {
  const int32_t par = AddParBlock();
  const int32_t s1 = AddLive(kSymbType);
  const int32_t s2 = AddLive(kSymbType);
  R<Symb>(kSymbType, s1)->addPar = par;
  R<Symb>(kSymbType, s2)->addPar = par;
  const int32_t lamp = AddLive(kLightType);
  R<Light>(kLightType, lamp)->addPar = 999;  // out of range
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(R<Symb>(kSymbType, s1)->addPar, par);
  // Losing a parameter block does not kill the symbol, unlike a slab that loses its polygon: the
  // reference becomes 0 and the record stays.
  EXPECT_EQ(R<Symb>(kSymbType, s2)->addPar, 0);
  EXPECT_EQ(R<Light>(kLightType, lamp)->addPar, 0);
  EXPECT_EQ(State(kSymbType, s2), 1);
  // Reads 1 although two references were cleared, the second symbol's and the lamp's, so it is not
  // a count of them.
  EXPECT_EQ(PlanCheck().gCheckRepaired, 1);
  EXPECT_EQ(PlanCheck().gCheckKillCount, 0);
  // The record was changed, so its own checksum must have been renewed too.
  EXPECT_TRUE(IsElemCheckSumOK(GetSymbRec(s2)));
}

TEST_F(HeapCheckTest, BlockRunningPastTheEndIsCutOff) {
  const int32_t kept = AddSquare();
  const int32_t last = AddSquare();
  // Blocks are carved from the end of the free block: the first one made is the heap's last.
  const int32_t lastStart = BlockStart(kept);
  ASSERT_GT(lastStart, BlockStart(last));
  char* p = *MemoHeapHdl();
  // Eight more bytes in the size word make the last block claim to end 8 bytes behind the heap.
  Wr32(p + lastStart + 4, Rd32(p + lastStart + 4) + 8);
  const int32_t c1 = AddCeil(kept);
  const int32_t c2 = AddCeil(last);
  ASSERT_EQ(RunCheck(), 0);
  // The heap is cut where the bad block starts, and the total in its first word must follow, since
  // that word and the handle's size have to agree.
  EXPECT_EQ(GetHdlSize(MemoHeapHdl()), lastStart);
  EXPECT_EQ(Rd32(*MemoHeapHdl()), lastStart);
  // The slab whose polygon was cut off goes with it; the other polygon lies before the cut and is
  // untouched.
  EXPECT_EQ(State(kCeilType, c1), 0);
  EXPECT_EQ(State(kCeilType, c2), 1);
}

TEST_F(HeapCheckTest, BlockWithoutSizeEndsTheHeap) {
  const int32_t a = AddSquare();
  const int32_t b = AddSquare();
  const int32_t c = AddSquare();
  // Heap order: free, c, b, a. A size of 0 at b ends the heap there.
  const int32_t bStart = BlockStart(b);
  // The walk steps from block to block by this word, so with 0 it could never move on.
  Wr32(*MemoHeapHdl() + bStart + 4, 0);
  const int32_t ca = AddCeil(a);
  const int32_t cc = AddCeil(c);
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(GetHdlSize(MemoHeapHdl()), bStart);
  EXPECT_EQ(State(kCeilType, cc), 1);
  // The block of a is itself undamaged, but it lies behind b, and without b's size there is no way
  // to reach it.
  EXPECT_EQ(State(kCeilType, ca), 0);
  EXPECT_EQ(GetMemoBlockAddr(a), nullptr);
}

TEST_F(HeapCheckTest, IndexIsRebuiltFromTheBlocks) {
  const int32_t a = AddSquare(1.0);
  const int32_t b = AddSquare(3.0);
  const int32_t freed = AddSquare();
  DisposePolyMemo(freed);
  // The index holds one int32 per block index, entry i at byte 4 * i, with the block's offset in
  // the heap.
  const int32_t aOffset = Rd32(*MemoIndexHdl() + 4 * a);
  const int32_t bOffset = Rd32(*MemoIndexHdl() + 4 * b);
  // The entries of a and b swapped, and the free index pointing into a's block.
  Wr32(*MemoIndexHdl() + 4 * a, bOffset);
  Wr32(*MemoIndexHdl() + 4 * b, aOffset);
  Wr32(*MemoIndexHdl() + 4 * freed, aOffset);
  // Only the heap check, not RunCheck: no record refers to these squares, and the full check
  // releases blocks that nobody claims.
  ASSERT_EQ(CheckMemoHeap(), 0);
  EXPECT_EQ(Rd32(*MemoIndexHdl() + 4 * a), aOffset);
  EXPECT_EQ(Rd32(*MemoIndexHdl() + 4 * b), bOffset);
  // -1 is the entry of an index without a block.
  EXPECT_EQ(Rd32(*MemoIndexHdl() + 4 * freed), -1);
  // Reads through the rebuilt index: the 3.0 of the second square shows that b reaches its own
  // data again.
  EXPECT_EQ(GetPolyCoords(b)[3].x, 3.0);
}

TEST_F(HeapCheckTest, CountsBeyondTheIndexAndOwnersBeyondTheCountAreSafe) {
  const int32_t a = AddSquare();
  const int32_t b = AddSquare();
  // b's block claims an index past the count; the count runs past what the index holds.
  Wr32(*MemoHeapHdl() + BlockStart(b), 5000);
  // The largest count the heap can back: its size less the 8-byte header, at 16 bytes per block. A
  // heap of 4808 bytes gives 300.
  const int32_t room = (GetHdlSize(MemoHeapHdl()) - 8) / 16;
  // Otherwise cutting the index to three entries below would not make it too short.
  ASSERT_GT(room, 3);
  ElemCounts()[kMemoCountWord] = room;
  SetHdlSize(MemoIndexHdl(), 4 * 3);
  ASSERT_EQ(CheckMemoHeap(), 0);
  EXPECT_EQ(ElemCounts()[kMemoCountWord], room);
  // One entry more than the count, because entry 0 exists but names no block.
  EXPECT_GE(GetHdlSize(MemoIndexHdl()), 4 * (room + 1));
  EXPECT_NE(GetMemoBlockAddr(a), nullptr);
  // An owner beyond the count gets no index entry, so b can no longer be reached.
  EXPECT_EQ(GetMemoBlockAddr(b), nullptr);
  for (int32_t i = 3; i <= room; ++i) EXPECT_EQ(Rd32(*MemoIndexHdl() + 4 * i), -1) << i;
}

TEST_F(HeapCheckTest, CountIsBoundByTheHeapAndTheIndexBeforeTheIndexGrows) {
  const int32_t a = AddSquare();
  const int32_t heapSize = GetHdlSize(MemoHeapHdl());
  const int32_t room = (heapSize - 8) / 16;
  {
    SCOPED_TRACE("index shorter than the heap's room");
    SetHdlSize(MemoIndexHdl(), 4 * 2);
    // An index grown to this count would take 200 MB, so the count has to be brought down before
    // the index is resized.
    ElemCounts()[kMemoCountWord] = 50000000;
    ASSERT_EQ(CheckMemoHeap(), 0);
    EXPECT_EQ(ElemCounts()[kMemoCountWord], room);
    EXPECT_LE(GetHdlSize(MemoIndexHdl()), 4 * (room + 1));
    EXPECT_NE(GetMemoBlockAddr(a), nullptr);
  }
  {
    SCOPED_TRACE("index longer than the heap's room");
    const int32_t entries = room + 50;
    const int32_t had = GetHdlSize(MemoIndexHdl()) / 4;
    SetHdlSize(MemoIndexHdl(), 4 * entries);
    // Growing a handle does not fill the new part, so the added entries are set to "no block" by
    // hand.
    for (int32_t i = had; i < entries; ++i) Wr32(*MemoIndexHdl() + 4 * i, -1);
    ElemCounts()[kMemoCountWord] = 50000000;
    ASSERT_EQ(CheckMemoHeap(), 0);
    // The count may be as large as the longer of the two allows: the heap has room for fewer
    // blocks, but the index already holds entries - 1 of them besides entry 0.
    EXPECT_EQ(ElemCounts()[kMemoCountWord], entries - 1);
    EXPECT_EQ(GetHdlSize(MemoIndexHdl()), 4 * entries);
    EXPECT_NE(GetMemoBlockAddr(a), nullptr);
  }
}

TEST_F(HeapCheckTest, HeapShorterThanItsHeaderFails) {
  // Four bytes cannot hold the 8-byte heap header, so there is nothing to walk. The check then
  // fails with its code and sets the memory flag as well.
  SetHdlSize(MemoHeapHdl(), 4);
  EXPECT_EQ(CheckMemoHeap(), kHeapCheckWalkFailed);
  EXPECT_EQ(RunCheck(), kHeapCheckWalkFailed);
  EXPECT_EQ(MemFullFlag(), 1);
}

TEST_F(HeapCheckTest, UnclaimedBlocksAreReleasedButNotThoseOfDeletedElements) {
  const int32_t orphan = AddSquare();
  const int32_t text = AddText({"kept"});
  const int32_t w = AddWord(text);
  SetRecState(kWordType, w, -1);
  // A negative owner marks the block of a deleted element. Together with the record's state of -1
  // it keeps the block, while the orphan, with a positive owner and no record, is released.
  SetMemoOwner(text, -text);
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(BlockKind(orphan), -1);
  EXPECT_EQ(BlockKind(text), kMemoText);
  EXPECT_EQ(State(kWordType, w), -1);
}

TEST_F(HeapCheckTest, LiveRecordsOnBlocksMarkedDeleted) {
  {
    SCOPED_TRACE("damaged text");
    // Line starts past the text: the contents are checked whatever the owner's sign, so the live
    // Word cannot claim the block and no later step reads past the text.
    const std::vector<char> payload = TextPayload({0, 2000}, "abcd");
    const int32_t text = AddRawBlock(kMemoText, static_cast<int32_t>(payload.size()), payload.data(),
                                     static_cast<int32_t>(payload.size()));
    SetMemoOwner(text, -text);
    const int32_t w = AddWord(text);
    ASSERT_EQ(RunCheck(4100), 0);
    EXPECT_EQ(State(kWordType, w), 0);
    EXPECT_EQ(BlockKind(text), -1);
  }
  {
    SCOPED_TRACE("sound text");
    // The live Word takes the block over: compaction keeps it and the Word's text.
    const int32_t text = AddText({"abcd"});
    SetMemoOwner(text, -text);
    const int32_t w = AddWord(text);
    ASSERT_EQ(RunCheck(), 0);
    ASSERT_EQ(State(kWordType, w), 1);
    // The owner is positive again: the live record's claim has turned the deleted mark around,
    // without which compaction could drop the block.
    EXPECT_EQ(Rd32(GetMemoBlockAddr(text) - 8), text);
    CompactPlanDb(false);
    ASSERT_EQ(GetElemCount(kWordType, nullptr, false), 1);
    // Compaction renumbers, so the Word is looked up as record 1 and its text index is read
    // afresh; the old values of w and text no longer apply.
    const int32_t t = R<Word>(kWordType, 1)->text;
    ASSERT_NE(t, 0);
    ASSERT_NE(GetTextMemoStr(t), nullptr);
    EXPECT_EQ(std::string(GetTextMemoStr(t), GetTextMemoLength(t)), "abcd");
  }
}

TEST_F(HeapCheckTest, BlocksOfRecordsAnUndoCanRestoreStay) {
  // Removing a camera set leaves its link block's owner as it was.
  const int32_t link = NewLinkMemoInd();
  tb::Handle h = NewHdlClear(32);
  ASSERT_TRUE(PutLinkMemo(link, 0, 1, &h));
  DisposeHdl(h);
  const int32_t set = AddLive(kCamSetType);
  R<CamSet>(kCamSetType, set)->link = link;
  // The removal is made inside an undo step so that the log can bring the camera set back; that
  // possibility is what keeps the block below.
  BegUndoStep(1);
  RmveCamSet(set);
  EndUndoStep(1);
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(BlockKind(link), kMemoLink);
  // A plan without an undo log has nothing to restore: the block goes.
  ResetUndoLog();
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(BlockKind(link), -1);
}

TEST_F(HeapCheckTest, SlabAndRoomClaims) {
  // A room needs both its polygon and its room data; without the data neither is claimed.
  const int32_t poly = AddSquare();
  const int32_t room = AddLive(kRoomType);
  R<Room>(kRoomType, room)->poly.poly = poly;
  R<Room>(kRoomType, room)->roomData = AddSquare();  // a block of the wrong kind
  const int32_t okPoly = AddSquare();
  // Six records of 32 bytes for a count of 5, record 0 not being counted, which matches the five
  // points of the square.
  std::vector<char> data(6 * 32, 0);
  const int32_t rmdt = NewRoomDataMemoInd();
  ASSERT_TRUE(PutRoomDataMemoFrom(rmdt, data.data(), 5));
  const int32_t good = AddLive(kRoomType);
  R<Room>(kRoomType, good)->poly.poly = okPoly;
  R<Room>(kRoomType, good)->roomData = rmdt;
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kRoomType, room), 0);
  // The polygon was sound, but its room is gone and nothing else claims it.
  EXPECT_EQ(BlockKind(poly), -1);
  EXPECT_EQ(State(kRoomType, good), 1);
  EXPECT_EQ(R<Room>(kRoomType, good)->poly.pointCount, 5);
  EXPECT_EQ(BlockKind(rmdt), kMemoRoomData);
}

TEST_F(HeapCheckTest, VirtualSymbolWithoutImageGoesWithItsLabel) {
  const int32_t label = AddLive(kLabelType);
  const int32_t v = AddLive(kVirtSyType);
  // A polygon block where an image is expected, so the claim fails on the kind.
  R<VirtSy>(kVirtSyType, v)->symbImage = AddSquare();
  R<VirtSy>(kVirtSyType, v)->label = label;
  const int32_t g = AddLive(kGroupType);
  R<Group>(kGroupType, g)->grInfo = 77;
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kVirtSyType, v), 0);
  EXPECT_EQ(State(kLabelType, label), 0);
  // The group's reference to an index that has no block is only cleared, and the record's checksum
  // is renewed.
  EXPECT_EQ(R<Group>(kGroupType, g)->grInfo, 0);
  EXPECT_TRUE(IsElemCheckSumOK(GetGroupRec(g)));
}

// Damage anywhere in a heap: whatever the bytes say, the check leaves a heap whose blocks can be
// walked to its exact end, an index whose every entry names a block of that index, and records that
// each name a block of their own kind that no other record names.
TEST_F(HeapCheckTest, RandomDamageLeavesASoundHeap) {
  // A fixed seed gives the same damage on every run, so a failing round can be repeated.
  std::mt19937 rng(1234);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    // The plan is not reset between rounds: the new records join whatever the earlier checks and
    // compactions left.
    AddCeil(AddSquare(1.0 + round));
    AddWord(AddText({"one", "two"}));
    AddCeil(AddPolyBlock(4, 1, 3));
    const int32_t size = GetHdlSize(MemoHeapHdl());
    const int hits = 1 + static_cast<int>(rng() % 3);
    for (int h = 0; h < hits; ++h) {
      // Starts at 8, so the heap's own header is spared and only blocks are hit.
      const int32_t at = 8 + static_cast<int32_t>(rng() % static_cast<uint32_t>(size - 8));
      // Sizes and owners are the words that hurt most; aim at word starts half of the time.
      const int32_t where = rng() % 2 == 0 ? at / 4 * 4 : at;
      const int32_t values[] = {0, -1, 1, 8, 12, 0x7FFFFFFF, static_cast<int32_t>(rng())};
      const int32_t v = values[rng() % 7];
      // Fewer than four bytes may be left at the end of the heap; then a single byte is written,
      // to stay inside the handle.
      std::memcpy(*MemoHeapHdl() + where, &v, where + 4 <= size ? 4 : 1);
    }
    ASSERT_EQ(RunCheck(), 0);
    const int32_t total = GetHdlSize(MemoHeapHdl());
    ASSERT_EQ(Rd32(*MemoHeapHdl()), total);
    int32_t at = 8;
    while (at < total) {
      // The size must be a positive multiple of 8 that stays inside the heap; this also makes sure
      // that the loop ends.
      const int32_t bs = Rd32(*MemoHeapHdl() + at + 4);
      ASSERT_GE(bs, 8);
      ASSERT_EQ(bs % 8, 0);
      ASSERT_LE(bs, total - at);
      at += bs;
    }
    ASSERT_EQ(at, total);
    for (int32_t i = 1; i <= MemoIndCount(); ++i) {
      const int32_t entry = Rd32(*MemoIndexHdl() + 4 * i);
      if (entry == -1) continue;
      // The smallest entry is 16: 8 bytes of heap header, then the owner and size words of the
      // first block, which lie before the address that the index holds.
      ASSERT_GE(entry, 16);
      ASSERT_LE(entry, total - 8);
      const int32_t owner = Rd32(*MemoHeapHdl() + entry - 8);
      // Compared without its sign, since the block of a deleted element has the negated index as
      // its owner.
      ASSERT_EQ(owner < 0 ? -owner : owner, i);
    }
    // Compaction after the check keeps every record with its block.
    int32_t liveWords = 0;
    // Counted before compaction, which drops dead records and renumbers the rest; afterwards the
    // total must equal this number.
    for (int32_t w = 1; w <= GetElemCount(kWordType, nullptr, false); ++w) liveWords += State(kWordType, w) > 0;
    if (round % 5 == 4) {
      CompactPlanDb(false);
      ASSERT_EQ(GetElemCount(kWordType, nullptr, false), liveWords);
    }
    // One set for slabs and words together, because blocks of all kinds share the same index
    // numbers. A failed insert means that two records name one block.
    std::set<int32_t> used;
    for (int32_t c = 1; c <= GetElemCount(kCeilType, nullptr, false); ++c) {
      if (State(kCeilType, c) <= 0) continue;
      const int32_t p = R<Ceil>(kCeilType, c)->poly.poly;
      ASSERT_NE(GetMemoData(p, kMemoPoly), nullptr);
      ASSERT_NE(GetPolyCoords(p), nullptr);
      ASSERT_TRUE(used.insert(p).second);
    }
    for (int32_t w = 1; w <= GetElemCount(kWordType, nullptr, false); ++w) {
      if (State(kWordType, w) <= 0) continue;
      const int32_t t = R<Word>(kWordType, w)->text;
      ASSERT_NE(GetTextMemoStr(t), nullptr);
      // Two lines of three characters and one separator make 7. Damage to the letters themselves
      // does not change that.
      EXPECT_EQ(GetTextMemoLength(t), 7);
      ASSERT_TRUE(used.insert(t).second);
    }
  }
}

}  // namespace

}  // namespace heap_check_test
