// The record heap's results pinned on a table of operation sequences: after the same calls the heap
// has the same blocks at the same offsets with the same bytes, the index the same entries, and every
// call the same answer, whatever is done to make the allocator faster. Each sequence keeps a 64-bit
// digest of what it gave (run with the resources, as ctest does: the memory-full alert is counted);
// MX_PRINT_DIGESTS=1 prints the digests of a run.
//
// The sequences mix the calls the system makes (writing, rewriting and freeing blocks, deleting and
// restoring elements, compaction, growth) with the odd ones (blocks allocated without an index entry,
// indexes freed without their block, owners written directly), refused growth, a heap size out of
// step, damaged blocks, the database's own compaction and heap check, and a switch to another
// database and back.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "base/memory_blocks.h"
#include "database/compaction.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/heap_check.h"
#include "database/record_heap.h"
#include "support/alert_rig.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "support/database_fixture.h"
#include "support/digest.h"

namespace record_heap_results_test {

namespace {

int32_t Rd32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Wr32(char* p, int32_t v) { std::memcpy(p, &v, 4); }

// The heap as the system sees it: header, then every block reachable by the walk (owner, size; the
// whole block when owned, the free header when free) and where the walk stopped; then the index.
// Bytes of free blocks past their header are left out: they are what the memory held before.
void AddLayout(Digest& d) {
  tb::Handle heap = MemoHeapHdl();
  tb::Handle index = MemoIndexHdl();
  const int32_t total = heap != nullptr && *heap != nullptr ? GetHdlSize(heap) : -1;
  d.Add(total);
  if (total >= 8) {
    const char* p = *heap;
    d.Add(p, 8);
    int32_t at = 8;
    while (at + 8 <= total) {
      const int32_t owner = Rd32(p + at);
      const int32_t size = Rd32(p + at + 4);
      d.Add(owner);
      d.Add(size);
      if (size < 8 || size % 8 != 0 || size > total - at) break;
      if (owner != 0) {
        d.Add(p + at, static_cast<size_t>(size));
      } else if (size >= 16) {
        d.Add(p + at + 8, 8);
      }
      at += size;
    }
    d.Add(at);
  }
  const int32_t entries = index != nullptr && *index != nullptr ? GetHdlSize(index) : -1;
  d.Add(entries);
  if (entries > 0) d.Add(*index, static_cast<size_t>(entries));
  d.Add(MemoIndCount());
  d.Add(FreeSlotHints()[kMemoCountWord]);
}

enum Op {
  kPut,          // a new index with a block
  kRewrite,      // a known index written again at another size
  kFree,         // SetMemoOwner (ind, 0)
  kDelete,       // SetMemoOwner (ind, -ind)
  kUndelete,     // SetMemoOwner (ind, ind)
  kCompact,      // CompactMemoHeap
  kGrow,         // GrowMemoHeap
  kRawAlloc,     // AllocMemoBlock with an owner, the caller's bytes written, no index entry
  kFreeIndOnly,  // FreeMemoInd without freeing the block
  kNewIndOnly,   // NewPolyMemoInd without a block
  kExtend,       // ExtendMemoIndex
  kRebuild,      // RebuildMemoIndex
  kOwnerDirect,  // SetBlockOwner at a known block with some other owner
  kFailResize,   // the next one to three handle resizes fail, come back unchanged or one byte short
  kBadTotal,     // totalSize out of step with the handle
  kDamage,       // a block size broken, as a damaged file would have it
  kCompactMemo,  // the database's compaction (renumbers the indexes)
  kCheckHeap,    // the database's heap check (repairs and rebuilds the index)
  kSwitchDb,     // another database made current, or the floor plan made current again
  kInit,         // InitMemoHeap
  kOpCount
};

int gFailLeft = 0;
tb::MemFault gFailKind = tb::MemFault::kFail;

tb::MemFault FailResizes(tb::MemCall call, tb::Size) {
  if (call != tb::MemCall::kSetHandleSize || gFailLeft <= 0) return tb::MemFault::kNone;
  --gFailLeft;
  return gFailKind;
}

struct Profile {
  const char* name;
  int weights[kOpCount];
  int bigEvery;  // one payload in bigEvery is large (4 to 9 KB)
};

// Weights in the order of Op.
const Profile kProfiles[] = {
    {"build", {40, 4, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 40},
    {"churn", {20, 10, 20, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 60},
    {"undo", {20, 5, 10, 10, 8, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 80},
    {"odd", {20, 5, 10, 3, 3, 2, 2, 4, 4, 3, 2, 2, 4, 0, 0, 0, 0, 0, 0, 0}, 50},
    {"faults", {20, 5, 10, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 4, 2, 0, 0, 0, 0, 1}, 30},
    {"damaged", {20, 5, 10, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1}, 40},
    {"database", {20, 5, 10, 4, 4, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 2, 2, 2, 1}, 50},
};

struct Pinned {
  int profile;
  uint32_t seed;
  int ops;
  uint64_t digest;
};

class RecordHeapResultsTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    tb::ResetSysBeepCount();
    gFailLeft = 0;
    tb::SetMemFaultHook(FailResizes);
  }

  // A case run on an empty heap and index.
  uint64_t RunFresh(const Pinned& c) {
    InitMemoHeap();
    ElemCounts()[kMemoCountWord] = 0;
    FreeSlotHints()[kMemoCountWord] = 0;
    SetHdlSize(MemoIndexHdl(), 4);  // entry 0, never used
    Wr32(*MemoIndexHdl(), -1);
    tb::ResetSysBeepCount();
    ClearShownAlerts();
    return Run(kProfiles[c.profile], c.seed, c.ops);
  }

  // Runs n operations of the profile from the seed; the digest of every answer and every layout.
  uint64_t Run(const Profile& prof, uint32_t seed, int n) {
    std::mt19937 rng(seed);
    auto pick = [&](int below) { return static_cast<int>(rng() % static_cast<uint32_t>(below)); };
    int totalWeight = 0;
    for (int w : prof.weights) totalWeight += w;
    std::vector<int32_t> inds;  // indexes handed out, some long freed
    std::vector<char> bytes(10000);
    bool other = false;
    Digest d;
    auto payload = [&]() {
      if (pick(prof.bigEvery) == 0) return 4000 + 8 * pick(640);
      return pick(3) == 0 ? 8 * pick(8) : 8 * pick(64) + pick(8);
    };
    auto known = [&]() { return inds.empty() ? 0 : inds[static_cast<size_t>(pick(static_cast<int>(inds.size())))]; };
    for (int step = 0; step < n; ++step) {
      int r = pick(totalWeight);
      int op = 0;
      while (r >= prof.weights[op]) r -= prof.weights[op++];
      d.Add(op);
      switch (op) {
        case kPut: {
          const int32_t ind = NewPictMemoInd();
          const int32_t size = payload();
          for (int32_t i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(step + i);
          d.Add(ind);
          if (ind != 0) {
            d.Add(PutPictMemoFrom(ind, bytes.data(), size));
            inds.push_back(ind);
          }
          break;
        }
        case kRewrite: {
          const int32_t ind = known();
          const int32_t size = payload();
          for (int32_t i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(3 * step - i);
          d.Add(ind);
          d.Add(PutPictMemoFrom(ind, bytes.data(), size));
          break;
        }
        case kFree: {
          const int32_t ind = known();
          d.Add(ind);
          SetMemoOwner(ind, 0);
          break;
        }
        case kDelete:
        case kUndelete: {
          const int32_t ind = known();
          d.Add(ind);
          SetMemoOwner(ind, op == kDelete ? -ind : ind);
          break;
        }
        case kCompact:
          CompactMemoHeap(MemoHeapHdl());
          break;
        case kGrow: {
          const int32_t need = 8 * pick(1200);
          d.Add(need);
          d.Add(GrowMemoHeap(MemoHeapHdl(), need));
          break;
        }
        case kRawAlloc: {
          const int32_t owner = pick(4) == 0 ? -(1 + pick(MemoIndCount() + 3)) : 1 + pick(MemoIndCount() + 3);
          const int32_t body = 8 + 8 * pick(50);
          int32_t offset = -2;
          d.Add(owner);
          d.Add(AllocMemoBlock(MemoHeapHdl(), body, owner, &offset));
          d.Add(offset);
          if (offset > 0) {
            char* k = *MemoHeapHdl() + offset;
            k[0] = static_cast<char>(kMemoPict);
            for (int32_t i = 1; i < body; ++i) k[i] = static_cast<char>(step ^ i);
          }
          break;
        }
        case kFreeIndOnly: {
          const int32_t ind = known();
          d.Add(ind);
          FreeMemoInd(ind);
          break;
        }
        case kNewIndOnly:
          d.Add(NewPolyMemoInd());
          break;
        case kExtend: {
          const int32_t more = pick(6);
          d.Add(more);
          d.Add(ExtendMemoIndex(more));
          break;
        }
        case kRebuild:
          RebuildMemoIndex(MemoHeapHdl());
          break;
        case kOwnerDirect: {
          const int32_t ind = known();
          const int32_t offset = MemoBlockOffset(CurMemoHeapView(), ind);
          const int32_t owner = pick(3) == 0 ? 0 : (pick(2) == 0 ? -1 : 1) * (1 + pick(MemoIndCount() + 2));
          d.Add(offset);
          d.Add(owner);
          SetBlockOwner(MemoHeapHdl(), offset, owner);
          break;
        }
        case kFailResize: {
          gFailLeft = 1 + pick(3);
          const tb::MemFault kinds[] = {tb::MemFault::kFail, tb::MemFault::kNilNoError, tb::MemFault::kShortBlock};
          gFailKind = kinds[pick(3)];
          d.Add(gFailLeft);
          d.Add(static_cast<int>(gFailKind));
          break;
        }
        case kBadTotal:
          Wr32(*MemoHeapHdl(), Rd32(*MemoHeapHdl()) + 8 * (1 + pick(20)));
          break;
        case kDamage: {
          const int32_t ind = known();
          const int32_t offset = MemoBlockOffset(CurMemoHeapView(), ind);
          d.Add(offset);
          if (offset > 0) Wr32(*MemoHeapHdl() + offset - 4, pick(2) == 0 ? 12 : 1 << 24);
          MemoHeapChanged();  // as a reader of a damaged file would
          break;
        }
        case kCompactMemo: {
          gFailLeft = 0;  // refused resizes are the record heap's matter here
          tb::Handle map = NewHdlClear(4 * (MemoIndCount() + 1));
          d.Add(CompactMemo(map));
          DisposeHdl(map);
          inds.clear();
          for (int32_t i = 1; i <= MemoIndCount(); ++i) inds.push_back(i);
          break;
        }
        case kCheckHeap:
          gFailLeft = 0;
          d.Add(CheckMemoHeap());
          break;
        case kSwitchDb:
          gFailLeft = 0;
          if (other) {
            EndOtherDatabase();
          } else {
            BeginOtherDatabase(22);
            InitMemoHeap();
          }
          other = !other;
          inds.clear();
          for (int32_t i = 1; i <= MemoIndCount(); ++i) inds.push_back(i);
          break;
        case kInit:
          InitMemoHeap();
          inds.clear();
          break;
        default:
          break;
      }
      d.Add(tb::GetSysBeepCount());
      d.Add(static_cast<int64_t>(ShownAlerts().size()));
      AddLayout(d);
    }
    gFailLeft = 0;
    if (other) EndOtherDatabase();
    return d.h;
  }
};

const Pinned kPinned[] = {
    {0, 1, 600, 0x1861548cdaa9664a}, {0, 2, 1500, 0xda7dbef2d29b3dbb}, {1, 3, 800, 0x867805cff495d058},
    {1, 4, 2500, 0x04ddbc9019731029}, {2, 5, 800, 0xfaa4e8ec39876182}, {2, 6, 1500, 0x4a2f92e2f733e0aa},
    {3, 7, 800, 0x493776391575f647}, {3, 8, 1500, 0xc92cf519498667e0}, {4, 9, 600, 0x76e79d26261adfc3},
    {4, 10, 1200, 0xc873d4470b8ea4b7}, {5, 11, 600, 0xd498bc0d00b9a4de}, {5, 12, 1200, 0xbc0790c7e438d71c},
    {6, 13, 800, 0xd041f2443f4bd5d1}, {6, 14, 1500, 0x7fcabde48e9e8acd},
};

TEST_F(RecordHeapResultsTest, SequencesGiveThePinnedLayouts) {
  const bool print = std::getenv("MX_PRINT_DIGESTS") != nullptr;
  for (const Pinned& c : kPinned) {
    const uint64_t got = RunFresh(c);
    if (print) {
      std::printf("    {%d, %" PRIu32 ", %d, 0x%016" PRIx64 "},\n", c.profile, c.seed, c.ops, got);
    } else {
      EXPECT_EQ(got, c.digest) << kProfiles[c.profile].name << " seed " << c.seed;
    }
  }
}

// Where the heap lies in memory is no part of the result: with every resize moving its block the
// sequences give the same digests.
TEST_F(RecordHeapResultsTest, SameLayoutsWhenEveryResizeMovesTheBlock) {
  tb::SetMoveOnResize(true);
  for (const Pinned& c : kPinned) {
    EXPECT_EQ(RunFresh(c), c.digest) << kProfiles[c.profile].name << " seed " << c.seed;
  }
}

}  // namespace

}  // namespace record_heap_results_test
