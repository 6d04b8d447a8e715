// The record heap allocator: splitting and growth, freeing and merging, compaction, the index and
// its reuse, check words, and heaps whose blocks or index were damaged in a file.
#include "database/record_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "support/alert_rig.h"
#include "support/database_fixture.h"

namespace record_heap_test {

namespace {

int32_t Rd32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Wr32(char* p, int32_t v) { std::memcpy(p, &v, 4); }

struct BlockInfo {
  int32_t start;
  int32_t owner;
  int32_t size;
  bool operator==(const BlockInfo& o) const {
    return start == o.start && owner == o.owner && size == o.size;
  }
};

// The blocks of the current heap, in address order.
std::vector<BlockInfo> Blocks() {
  std::vector<BlockInfo> out;
  tb::Handle heap = MemoHeapHdl();
  const int32_t total = GetHdlSize(heap);
  for (int32_t at = 8; at + 8 <= total;) {
    const int32_t size = Rd32(*heap + at + 4);
    out.push_back({at, Rd32(*heap + at), size});
    if (size < 8) break;
    at += size;
  }
  return out;
}

int32_t IndexEntry(int32_t ind) { return Rd32(*MemoIndexHdl() + 4 * ind); }

class RecordHeapTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    tb::ResetSysBeepCount();
  }

  // A new index with a PICT block of payloadBytes - 8 data bytes filled with fill.
  static int32_t NewPict(int32_t dataBytes, char fill) {
    const int32_t ind = NewPictMemoInd();
    std::vector<char> data(static_cast<size_t>(dataBytes), fill);
    EXPECT_TRUE(PutPictMemoFrom(ind, data.data(), dataBytes));
    return ind;
  }
};

TEST_F(RecordHeapTest, FreshHeapIsOneFreeBlockOf4000Bytes) {
  tb::Handle heap = MemoHeapHdl();
  ASSERT_EQ(GetHdlSize(heap), 4008);
  EXPECT_EQ(Rd32(*heap), 4008);
  EXPECT_EQ((*heap)[4], 12);  // format
  EXPECT_EQ((*heap)[5], 1);   // compacted
  EXPECT_EQ(Blocks(), (std::vector<BlockInfo>{{8, 0, 4000}}));
  EXPECT_EQ(Rd32(*heap + 20), static_cast<int32_t>(MemoKindTag(kMemoFree)));
  EXPECT_EQ(MemoIndCount(), 0);
}

TEST_F(RecordHeapTest, AllocationSplitsTakesWholeOrGrows) {
  struct Case {
    int32_t bodySize;
    int32_t heapSize;
    int32_t offset;
    std::vector<BlockInfo> blocks;
  };
  const Case cases[] = {
      // A 4000-byte block takes the whole free block.
      {3992, 4008, 16, {{8, 7, 4000}}},
      // A 3992-byte block leaves an 8-byte free block (its prefix only) in front.
      {3984, 4008, 24, {{8, 0, 8}, {16, 7, 3992}}},
      // A 4008-byte block grows the heap by 4008: the first block of 8008 then gives its end.
      {4000, 8016, 4016, {{8, 0, 4000}, {4008, 7, 4008}}},
  };
  for (const Case& c : cases) {
    InitMemoHeap();
    int32_t offset = -2;
    ASSERT_TRUE(AllocMemoBlock(MemoHeapHdl(), c.bodySize, 7, &offset)) << c.bodySize;
    EXPECT_EQ(offset, c.offset) << c.bodySize;
    EXPECT_EQ(GetHdlSize(MemoHeapHdl()), c.heapSize) << c.bodySize;
    EXPECT_EQ(Rd32(*MemoHeapHdl()), c.heapSize) << c.bodySize;
    EXPECT_EQ(Blocks(), c.blocks) << c.bodySize;
  }
}

TEST_F(RecordHeapTest, BodySizesThatBreakTheBlockGridAreRefused) {
  for (int32_t bodySize : {0, 4, 3988, -8}) {
    int32_t offset = -2;
    EXPECT_FALSE(AllocMemoBlock(MemoHeapHdl(), bodySize, 7, &offset)) << bodySize;
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(Blocks(), (std::vector<BlockInfo>{{8, 0, 4000}}));
  }
}

TEST_F(RecordHeapTest, GrowthPutsTheNewFreeSpaceFirst) {
  ASSERT_TRUE(GrowMemoHeap(MemoHeapHdl(), 4008));
  EXPECT_EQ(Blocks(), (std::vector<BlockInfo>{{8, 0, 8008}}));
  // A heap whose first block is in use gets a new first block of exactly the growth.
  InitMemoHeap();
  const int32_t a = NewPict(3976, 'a');  // 3976 + 8 header + 16 = 4000: the whole block
  ASSERT_EQ(Blocks(), (std::vector<BlockInfo>{{8, a, 4000}}));
  ASSERT_TRUE(GrowMemoHeap(MemoHeapHdl(), 16));
  EXPECT_EQ(Blocks(), (std::vector<BlockInfo>{{8, 0, 4000}, {4008, a, 4000}}));
  EXPECT_EQ(IndexEntry(a), 4016);  // the index follows the moved block
  EXPECT_EQ(GetPictMemoSize(a), 3976);
  EXPECT_EQ(GetMemoData(a, kMemoPict)[8], 'a');
}

// When nothing fits, a heap of more than 8000 bytes grows by half its size (and by what is needed
// when that is more), so that filling it with n blocks grows it a logarithmic number of times; its
// free space stays below half of what is in use.
TEST_F(RecordHeapTest, GrowthIsGeometricOnceTheHeapIsLarge) {
  int32_t size = GetHdlSize(MemoHeapHdl());
  int growths = 0;
  int64_t used = 0;
  for (int i = 0; i < 3000; ++i) {
    const int32_t data = 8 * (1 + i % 40);
    const int32_t ind = NewPict(data, static_cast<char>('a' + i % 26));
    ASSERT_NE(GetMemoBlockAddr(ind), nullptr) << i;
    used += GetMemoPayloadSize(ind) + 16;
    const int32_t now = GetHdlSize(MemoHeapHdl());
    if (now != size) {
      ++growths;
      EXPECT_GE(now - size, std::max<int32_t>(kMemoGrowStep, (size / 2) & ~7)) << "growth " << growths;
      size = now;
    }
  }
  EXPECT_LE(growths, 20) << "a 4000-byte step would grow it about " << used / kMemoGrowStep << " times";
  EXPECT_LT(size - 8 - used, used / 2 + kMemoGrowStep);
  EXPECT_EQ(CheckMemoCheckSums(), 0);
}

// Freed blocks are taken out by compaction only when they are a quarter of the heap or more: fewer
// stay where they are while the heap grows, and are used again.
TEST_F(RecordHeapTest, CompactionWaitsUntilTheHolesAreAQuarterOfTheHeap) {
  std::vector<int32_t> inds;
  for (int i = 0; i < 400; ++i) inds.push_back(NewPict(96, static_cast<char>('a' + i % 26)));  // 120-byte blocks
  auto holes = [] {
    int64_t bytes = 0;
    const std::vector<BlockInfo> blocks = Blocks();
    for (size_t i = 1; i < blocks.size(); ++i) bytes += blocks[i].owner == 0 ? blocks[i].size : 0;
    return bytes;
  };
  auto fillFirstBlock = [&] {
    // Blocks too big for any hole, until the first block is used up too.
    while (Blocks()[0].owner == 0 && Blocks()[0].size >= 400) inds.push_back(NewPict(376, 'f'));
  };
  // Every tenth block freed: a tenth of the heap in holes of 120 bytes.
  for (size_t i = 0; i < inds.size(); i += 10) SetMemoOwner(inds[i], 0);
  const int64_t few = holes();
  ASSERT_GT(few, 0);
  fillFirstBlock();
  const int32_t before = GetHdlSize(MemoHeapHdl());
  inds.push_back(NewPict(2000, 'g'));  // fits no hole
  EXPECT_GT(GetHdlSize(MemoHeapHdl()), before) << "grown";
  EXPECT_EQ(holes(), few) << "the few holes stay";
  const int32_t kept = inds[5];
  // Half of the blocks freed: compaction takes the holes out before the heap grows.
  for (size_t i = 1; i < inds.size(); i += 2) SetMemoOwner(inds[i], 0);
  ASSERT_GE(holes() * 4, GetHdlSize(MemoHeapHdl()));
  fillFirstBlock();
  inds.push_back(NewPict(3000, 'k'));
  EXPECT_EQ(holes(), 0) << "compacted";
  EXPECT_EQ(GetMemoData(kept, kMemoPict)[8 + 95], 'a' + 5);
  EXPECT_EQ(GetMemoData(inds.back(), kMemoPict)[8 + 2999], 'k');
  EXPECT_EQ(CheckMemoCheckSums(), 0);
}

TEST_F(RecordHeapTest, FreeingMergesWithTheFollowingFreeBlockOnly) {
  const int32_t a = NewPict(8, 'a');   // blocks of 32 bytes, handed out from the end
  const int32_t b = NewPict(8, 'b');
  const int32_t c = NewPict(8, 'c');
  ASSERT_EQ(Blocks(), (std::vector<BlockInfo>{{8, 0, 3904}, {3912, c, 32}, {3944, b, 32}, {3976, a, 32}}));
  SetMemoOwner(b, 0);  // followed by a live block: no merge
  EXPECT_EQ(Blocks(), (std::vector<BlockInfo>{{8, 0, 3904}, {3912, c, 32}, {3944, 0, 32}, {3976, a, 32}}));
  SetMemoOwner(c, 0);  // followed by the free b: merged; the free block before it stays apart
  EXPECT_EQ(Blocks(), (std::vector<BlockInfo>{{8, 0, 3904}, {3912, 0, 64}, {3976, a, 32}}));
  EXPECT_EQ(Rd32(*MemoHeapHdl() + 3912 + 12), static_cast<int32_t>(MemoKindTag(kMemoFree)));
  EXPECT_EQ((*MemoHeapHdl())[5], 0);  // an owner change clears the compacted flag
}

TEST_F(RecordHeapTest, FreedIndexIsHandedOutAgain) {
  const int32_t a = NewPict(8, 'a');
  const int32_t b = NewPict(8, 'b');
  const int32_t c = NewPict(8, 'c');
  ASSERT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{1, 2, 3}));
  SetMemoOwner(b, 0);
  EXPECT_EQ(IndexEntry(b), -1);
  EXPECT_EQ(GetMemoBlockAddr(b), nullptr);
  EXPECT_EQ(NewPolyMemoInd(), b);  // the hint went back to 0
  EXPECT_EQ(NewPolyMemoInd(), 4);
  // Invalid indexes are ignored.
  SetMemoOwner(0, 0);
  SetMemoOwner(99, 0);
  SetMemoOwner(-1, 0);
  EXPECT_EQ(GetPictMemoSize(a), 8);
  EXPECT_EQ(GetPictMemoSize(c), 8);
}

TEST_F(RecordHeapTest, CompactionKeepsContentsAndDeletedBlocks) {
  std::vector<int32_t> inds;
  for (int i = 0; i < 6; ++i) inds.push_back(NewPict(8 + 8 * i, static_cast<char>('a' + i)));
  SetMemoOwner(inds[1], 0);
  SetMemoOwner(inds[3], 0);
  SetMemoOwner(inds[4], -inds[4]);  // a deleted element's block: kept for undo
  const int32_t before = GetHdlSize(MemoHeapHdl());
  CompactMemoHeap(MemoHeapHdl());
  const std::vector<BlockInfo> blocks = Blocks();
  ASSERT_FALSE(blocks.empty());
  for (size_t i = 1; i < blocks.size(); ++i) EXPECT_NE(blocks[i].owner, 0) << i;
  EXPECT_EQ(GetHdlSize(MemoHeapHdl()), before - (40 + 56));
  EXPECT_EQ(Rd32(*MemoHeapHdl()), GetHdlSize(MemoHeapHdl()));
  EXPECT_EQ((*MemoHeapHdl())[5], 1);
  for (int i : {0, 2, 4, 5}) {
    ASSERT_EQ(GetPictMemoSize(inds[i]), 8 + 8 * i) << i;
    EXPECT_EQ(GetMemoData(inds[i], kMemoPict)[8 + (8 + 8 * i) - 1], 'a' + i) << i;
  }
  EXPECT_EQ(CheckMemoCheckSums(), 0);
}

TEST_F(RecordHeapTest, CompactedHeapServesFromTheFirstBlockOnly) {
  const int32_t a = NewPict(8, 'a');     // 32 bytes at the end
  const int32_t b = NewPict(3944, 'b');  // 3968 bytes: the rest of the first block
  ASSERT_EQ(Blocks(), (std::vector<BlockInfo>{{8, b, 3968}, {3976, a, 32}}));
  SetMemoOwner(a, 0);
  // The first block is in use: the walk finds the free block after it...
  const int32_t c = NewPict(8, 'c');
  EXPECT_EQ(IndexEntry(c), 3984);
  SetMemoOwner(c, 0);
  CompactMemoHeap(MemoHeapHdl());
  ASSERT_EQ(Blocks(), (std::vector<BlockInfo>{{8, b, 3968}}));
  // ...while after compaction the heap grows at the front instead of walking.
  const int32_t d = NewPict(8, 'd');
  EXPECT_EQ(Blocks(), (std::vector<BlockInfo>{{8, 0, 3968}, {3976, d, 32}, {4008, b, 3968}}));
  EXPECT_EQ(IndexEntry(d), 3984);
  EXPECT_EQ(IndexEntry(b), 4016);
  EXPECT_EQ(GetMemoData(b, kMemoPict)[8 + 3943], 'b');
}

TEST_F(RecordHeapTest, SizeOutOfStepIsRepairedWithOneBeep) {
  Wr32(*MemoHeapHdl(), 12345);
  const int32_t a = NewPict(8, 'a');
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(Rd32(*MemoHeapHdl()), 4008);
  EXPECT_EQ(GetPictMemoSize(a), 8);
}

TEST_F(RecordHeapTest, FailedGrowthLeavesTheHeapAndAlerts) {
  const int32_t a = NewPict(3000, 'a');
  const std::vector<char> before(*MemoHeapHdl(), *MemoHeapHdl() + GetHdlSize(MemoHeapHdl()));
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size) {
    return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  const int32_t b = NewPictMemoInd();
  ASSERT_NE(b, 0);  // the index handle had room
  std::vector<char> big(2000, 'b');
  EXPECT_FALSE(PutPictMemoFrom(b, big.data(), 2000));
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(IndexEntry(b), -1);
  EXPECT_EQ(GetMemoBlockAddr(b), nullptr);
  ASSERT_FALSE(ShownAlerts().empty());
  EXPECT_EQ(ShownAlerts().back().kind, 'S');
  EXPECT_EQ(ShownAlerts().back().params[0], ListItemText(708, 4)) << "the memory-full text";
  const std::vector<char> after(*MemoHeapHdl(), *MemoHeapHdl() + GetHdlSize(MemoHeapHdl()));
  EXPECT_EQ(before, after);
  EXPECT_EQ(GetPictMemoSize(a), 3000);
}

TEST_F(RecordHeapTest, IndexGrowsInStepsAndAlertsWhenItCannot) {
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(NewPolyMemoInd(), i);
  EXPECT_EQ(GetHdlSize(MemoIndexHdl()), 4 * 20);
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size) {
    return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  for (int i = 11; i <= 19; ++i) ASSERT_EQ(NewPolyMemoInd(), i);  // room left: no growth
  EXPECT_EQ(NewPolyMemoInd(), 0);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(MemoIndCount(), 19);
  ASSERT_FALSE(ShownAlerts().empty());
  EXPECT_EQ(ShownAlerts().back().params[0], ListItemText(708, 4));
  EXPECT_EQ(NewPolyMemoInd(), 20);
  EXPECT_EQ(IndexEntry(20), -1);
}

int gShortResizes = 0;

TEST_F(RecordHeapTest, ResizesThatDoNotTakeLeaveNoUnwrittenBytes) {
  // A growing resize answered one byte short: the index and the heap are set back to what they held.
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(NewPolyMemoInd(), i);
  const int32_t a = NewPict(3000, 'a');
  for (int i = 12; i <= 19; ++i) ASSERT_EQ(NewPolyMemoInd(), i);
  const std::vector<char> index(*MemoIndexHdl(), *MemoIndexHdl() + GetHdlSize(MemoIndexHdl()));
  const std::vector<char> heap(*MemoHeapHdl(), *MemoHeapHdl() + GetHdlSize(MemoHeapHdl()));
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size) {
    if (call != tb::MemCall::kSetHandleSize || gShortResizes == 0) return tb::MemFault::kNone;
    --gShortResizes;
    return tb::MemFault::kShortBlock;
  });
  gShortResizes = 1;
  EXPECT_EQ(NewPolyMemoInd(), 0);  // the index must grow
  gShortResizes = 1;
  EXPECT_FALSE(ExtendMemoIndex(50));
  gShortResizes = 1;
  std::vector<char> big(2000, 'b');
  EXPECT_FALSE(PutPictMemoFrom(19, big.data(), 2000));  // the heap must grow
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(std::vector<char>(*MemoIndexHdl(), *MemoIndexHdl() + GetHdlSize(MemoIndexHdl())), index);
  EXPECT_EQ(std::vector<char>(*MemoHeapHdl(), *MemoHeapHdl() + GetHdlSize(MemoHeapHdl())), heap);
  EXPECT_EQ(GetPictMemoSize(a), 3000);
  EXPECT_EQ(MemoIndCount(), 19);
}

TEST_F(RecordHeapTest, IndexShorterThanItsCountIsGrownFarEnough) {
  // A count that ran ahead of the index handle (a damaged file): the new entry must still fit.
  ElemCounts()[kMemoCountWord] = 40;
  const int32_t ind = NewPolyMemoInd();
  EXPECT_EQ(ind, 41);
  EXPECT_GE(GetHdlSize(MemoIndexHdl()), 4 * 42);
  EXPECT_EQ(IndexEntry(41), -1);
}

TEST_F(RecordHeapTest, CountFarBeyondTheIndexAndTheHeapIsNotFollowed) {
  // A count word of a damaged plan must not make the index grow to gigabytes in one allocation.
  const int32_t size = GetHdlSize(MemoIndexHdl());
  ElemCounts()[kMemoCountWord] = 0x1FFFFFFF;
  EXPECT_EQ(NewPolyMemoInd(), 0);
  EXPECT_EQ(GetHdlSize(MemoIndexHdl()), size);
  EXPECT_EQ(MemoIndCount(), 0x1FFFFFFF);
  ElemCounts()[kMemoCountWord] = 419000000;
  EXPECT_FALSE(ExtendMemoIndex(3));
  EXPECT_EQ(GetHdlSize(MemoIndexHdl()), size);
  EXPECT_EQ(MemoIndCount(), 419000000);
  // As far as the heap could hold blocks the count is still followed.
  ElemCounts()[kMemoCountWord] = (4000 / 16) - 1;
  EXPECT_EQ(NewPolyMemoInd(), 4000 / 16);
}

TEST_F(RecordHeapTest, ExtendMemoIndexAppendsFreeIndexes) {
  const int32_t a = NewPict(8, 'a');
  ASSERT_TRUE(ExtendMemoIndex(5));
  EXPECT_EQ(MemoIndCount(), 6);
  EXPECT_EQ(GetHdlSize(MemoIndexHdl()), 4 * 7);
  for (int i = 2; i <= 6; ++i) EXPECT_EQ(IndexEntry(i), -1) << i;
  EXPECT_EQ(GetPictMemoSize(a), 8);
}

TEST_F(RecordHeapTest, CheckWordsDetectAndRepair) {
  const int32_t a = NewPict(16, 'a');
  const int32_t b = NewPict(16, 'b');
  char* block = GetMemoBlockAddr(a) - 8;
  // The check word: the 32-bit payload words summed, high and low halves added.
  uint32_t sum = 0;
  for (int at = 16; at + 4 <= 40; at += 4) sum += static_cast<uint32_t>(Rd32(block + at));
  EXPECT_EQ(CalcMemoCheckSum(block), static_cast<uint16_t>((sum & 0xFFFF) + (sum >> 16)));
  EXPECT_EQ(CheckMemoCheckSums(), 0);
  GetMemoData(a, kMemoPict)[9] ^= 0x40;
  GetMemoData(b, kMemoPict)[10] ^= 0x01;
  EXPECT_EQ(CheckMemoCheckSums(), 2);
  EXPECT_EQ(CheckMemoCheckSums(), 0);  // repaired
  GetMemoData(a, kMemoPict)[9] ^= 0x40;
  UpdMemoCheckSum(a);
  EXPECT_EQ(CheckMemoCheckSums(), 0);
  EXPECT_TRUE(CheckMemoBlock(*MemoHeapHdl() + 8));  // the free block
}

TEST_F(RecordHeapTest, SwappedHeapCountsBadCheckWords) {
  const int32_t a = NewPict(16, 'a');
  NewPict(16, 'b');
  GetMemoData(a, kMemoPict)[9] ^= 0x40;  // a is now wrong
  // Turn the heap into the other byte order: header and block sizes, owners, check words and
  // payload words.
  tb::Handle heap = MemoHeapHdl();
  const int32_t total = GetHdlSize(heap);
  auto swap32 = [](char* p) { std::swap(p[0], p[3]); std::swap(p[1], p[2]); };
  std::vector<int32_t> starts;
  for (int32_t at = 8; at < total; at += Rd32(*heap + at + 4)) starts.push_back(at);
  swap32(*heap);
  for (int32_t at : starts) {
    const int32_t size = Rd32(*heap + at + 4);
    swap32(*heap + at);
    swap32(*heap + at + 4);
    std::swap((*heap)[at + 10], (*heap)[at + 11]);
    for (int32_t w = 16; w + 4 <= size; w += 4) swap32(*heap + at + w);
  }
  EXPECT_EQ(CountBadMemoCheckSumsSwapped(), 1);
}

TEST_F(RecordHeapTest, FloorPlanHeapIsReadWhileASectionIsCurrent) {
  tb::Handle pars = NewHdl(24);
  std::memset(*pars, 0, 24);
  Wr32(*pars, 24);
  (*pars)[16] = 'Q';
  const int32_t ind = NewAddParMemoInd();
  ASSERT_TRUE(PutAddParMemo(ind, &pars, true));
  BeginOtherDatabase(22);
  InitMemoHeap();
  tb::Handle h = nullptr;
  int32_t count = 0;
  EXPECT_FALSE(GetAddParMemo(ind, &h, &count, false));  // the section's own heap is empty
  ASSERT_TRUE(GetPlanAddParMemo(ind, &h, &count, false));
  EXPECT_EQ(count, 1);
  ASSERT_EQ(GetHdlSize(h), 24);
  EXPECT_EQ((*h)[16], 'Q');
  DisposeHdl(h);
  EndOtherDatabase();
}

// Heaps and indexes from a damaged file: every walk and accessor stays inside the heap.
TEST_F(RecordHeapTest, DamagedBlockSizesAndIndexEntriesAreRefused) {
  struct Damage {
    const char* name;
    void (*apply)(int32_t a);
    bool refused;  // the damaged block can no longer be read through its index
  };
  const Damage damages[] = {
      {"size not a multiple of 8", [](int32_t a) { Wr32(GetMemoBlockAddr(a) - 4, 36); }, true},
      {"size zero", [](int32_t a) { Wr32(GetMemoBlockAddr(a) - 4, 0); }, true},
      {"size negative", [](int32_t a) { Wr32(GetMemoBlockAddr(a) - 4, -32); }, true},
      {"size past the heap end", [](int32_t a) { Wr32(GetMemoBlockAddr(a) - 4, 1 << 20); }, true},
      {"index entry past the heap", [](int32_t a) { Wr32(*MemoIndexHdl() + 4 * a, 1 << 24); }, true},
      {"index entry inside the header", [](int32_t a) { Wr32(*MemoIndexHdl() + 4 * a, 4); }, true},
      {"index entry negative", [](int32_t a) { Wr32(*MemoIndexHdl() + 4 * a, -77); }, true},
      {"index entry most negative", [](int32_t a) { Wr32(*MemoIndexHdl() + 4 * a, INT32_MIN); }, true},
      {"owner beyond the index", [](int32_t a) { Wr32(GetMemoBlockAddr(a) - 8, 1 << 28); }, false},
      {"owner most negative", [](int32_t a) { Wr32(GetMemoBlockAddr(a) - 8, INT32_MIN); }, false},
  };
  for (const Damage& d : damages) {
    InitMemoHeap();
    ElemCounts()[kMemoCountWord] = 0;
    const int32_t a = NewPict(8, 'a');
    const int32_t b = NewPict(8, 'b');
    d.apply(b);
    // Whatever the damage, nothing reads or writes outside the heap or the index.
    const bool addr = GetMemoBlockAddr(b) != nullptr;
    const int32_t sz = GetPictMemoSize(b);
    tb::Handle h = nullptr;
    const bool got = GetPictMemo(b, &h);
    KillHdl(&h);
    if (d.refused) {
      EXPECT_FALSE(addr) << d.name;
      EXPECT_EQ(sz, 0) << d.name;
      EXPECT_FALSE(got) << d.name;
    } else {
      // A bad owner word does not hide the block's data from its own index entry.
      EXPECT_TRUE(addr && got) << d.name;
      EXPECT_EQ(sz, 8) << d.name;
    }
    (void)CheckMemoCheckSums();
    (void)UpdMemoCheckSums();
    UpdMemoCheckSum(b);
    RebuildMemoIndex(MemoHeapHdl());
    CompactMemoHeap(MemoHeapHdl());
    SetMemoOwner(b, 0);
    const int32_t c = NewPict(5000, 'c');  // growth moves every block
    EXPECT_EQ(GetPictMemoSize(c), 5000) << d.name;
    (void)a;
  }
}

}  // namespace

}  // namespace record_heap_test
