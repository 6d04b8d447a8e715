// The Memory Manager behaviour the system's wrappers rely on.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/memory.h"

namespace memory_test {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(MX_TEST_ASAN)
#define MX_TEST_ASAN 1
#endif

namespace {

class MemoryManager : public ::testing::Test {
 protected:
  void TearDown() override {
    tb::SetMemoryCeiling(0);
    tb::SetMoveOnResize(false);
    tb::SetMemFaultHook(nullptr);
    tb::SetGrowZone(nullptr);
  }
  // Leaves only `bytes` of room under the ceiling.
  static void LeaveRoom(int64_t bytes) { tb::SetMemoryCeiling(tb::GetMemoryInUse() + bytes); }
};

TEST_F(MemoryManager, MasterPointerStaysWhileBlockMoves) {
  tb::SetMoveOnResize(true);
  tb::Handle h = tb::NewHandle(8);
  ASSERT_NE(h, nullptr);
  std::memcpy(*h, "abcdefgh", 8);
  char* before = *h;
  tb::SetHandleSize(h, 4000);
  EXPECT_EQ(tb::MemError(), tb::noErr);
  EXPECT_NE(*h, before) << "the debug switch moves every resized block";
  EXPECT_EQ(std::memcmp(*h, "abcdefgh", 8), 0);
  EXPECT_EQ(tb::GetHandleSize(h), 4000);
  tb::SetHandleSize(h, 3);
  EXPECT_EQ(std::memcmp(*h, "abc", 3), 0);
  tb::DisposeHandle(h);
}

TEST_F(MemoryManager, LockedBlockDoesNotMoveAndStateBitsRoundTrip) {
  tb::SetMoveOnResize(true);
  tb::Handle h = tb::NewHandle(64);
  tb::HLock(h);
  EXPECT_EQ(tb::HGetState(h) & tb::kHandleLockedBit, tb::kHandleLockedBit);
  char* before = *h;
  tb::SetHandleSize(h, 32);
  EXPECT_EQ(tb::MemError(), tb::noErr);
  EXPECT_EQ(*h, before);
  tb::HPurge(h);
  tb::SignedByte state = tb::HGetState(h);
  EXPECT_EQ(state & (tb::kHandleLockedBit | tb::kHandlePurgeBit), tb::kHandleLockedBit | tb::kHandlePurgeBit);
  tb::HUnlock(h);
  tb::HNoPurge(h);
  EXPECT_EQ(tb::HGetState(h), 0);
  tb::HSetState(h, state);
  EXPECT_EQ(tb::HGetState(h), state);
  tb::HSetState(h, 0);
  tb::DisposeHandle(h);
}

TEST_F(MemoryManager, MemErrorFollowsEveryCall) {
  tb::Handle h = tb::NewHandle(16);
  EXPECT_EQ(tb::MemError(), tb::noErr);
  tb::GetHandleSize(nullptr);
  EXPECT_EQ(tb::MemError(), tb::nilHandleErr);
  tb::GetHandleSize(h);
  EXPECT_EQ(tb::MemError(), tb::noErr);
  tb::DisposeHandle(h);
  EXPECT_EQ(tb::MemError(), tb::noErr);
  tb::DisposeHandle(h);  // a stale handle is recognised, not freed twice
  EXPECT_NE(tb::MemError(), tb::noErr);
  EXPECT_EQ(tb::NewHandle(-1), nullptr);
  EXPECT_NE(tb::MemError(), tb::noErr);
}

TEST_F(MemoryManager, CeilingMakesAllocationsFailWithMemFull) {
  tb::Handle keep = tb::NewHandle(100);
  std::memset(*keep, 7, 100);
  LeaveRoom(1000);
  EXPECT_EQ(tb::NewHandle(5000), nullptr);
  EXPECT_EQ(tb::MemError(), tb::memFullErr);
  EXPECT_EQ(tb::NewPtr(5000), nullptr);
  EXPECT_EQ(tb::MemError(), tb::memFullErr);
  tb::SetHandleSize(keep, 5000);
  EXPECT_EQ(tb::MemError(), tb::memFullErr);
  ASSERT_EQ(tb::GetHandleSize(keep), 100) << "a failed resize keeps the block";
  EXPECT_EQ((*keep)[99], 7);
  tb::Handle small = tb::NewHandle(200);
  EXPECT_NE(small, nullptr);
  tb::DisposeHandle(small);
  tb::DisposeHandle(keep);
}

// Sizes whose 16-byte rounding would pass the 32-bit range: refused as memory full, whatever the
// ceiling, and a resize that asks for one keeps the block.
TEST_F(MemoryManager, SizesPastTheLargestBlockAreRefusedAsMemFull) {
  tb::Handle keep = tb::NewHandle(32);
  std::memset(*keep, 5, 32);
  for (tb::Size size : {tb::Size{INT32_MAX}, tb::Size{INT32_MAX - 1}, tb::Size{INT32_MAX - 14}}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(tb::NewHandle(size), nullptr);
    EXPECT_EQ(tb::MemError(), tb::memFullErr);
    EXPECT_EQ(tb::NewHandleClear(size), nullptr);
    EXPECT_EQ(tb::MemError(), tb::memFullErr);
    EXPECT_EQ(tb::NewPtr(size), nullptr);
    EXPECT_EQ(tb::MemError(), tb::memFullErr);
    tb::SetHandleSize(keep, size);
    EXPECT_EQ(tb::MemError(), tb::memFullErr);
    tb::SetHandleSizeFront(keep, size);
    EXPECT_EQ(tb::MemError(), tb::memFullErr);
    ASSERT_EQ(tb::GetHandleSize(keep), 32);
    EXPECT_EQ((*keep)[31], 5);
  }
  tb::DisposeHandle(keep);
}

int32_t gGrowZoneAsked = 0;
tb::Handle gGrowZoneVictim = nullptr;
tb::Handle gSavedDuringGrowZone = nullptr;

int32_t FreeVictim(tb::Size needed) {
  gGrowZoneAsked = needed;
  gSavedDuringGrowZone = tb::GZSaveHnd();
  if (gGrowZoneVictim == nullptr) return 0;
  int32_t freed = tb::GetHandleSize(gGrowZoneVictim);
  tb::DisposeHandle(gGrowZoneVictim);
  gGrowZoneVictim = nullptr;
  return freed;
}

TEST_F(MemoryManager, GrowZoneIsAskedAndCanMakeRoom) {
  gGrowZoneVictim = tb::NewHandle(20000);
  tb::Handle grower = tb::NewHandle(16);
  LeaveRoom(2000);
  tb::SetGrowZone(FreeVictim);
  gGrowZoneAsked = 0;
  tb::SetHandleSize(grower, 10000);
  EXPECT_EQ(tb::MemError(), tb::noErr);
  EXPECT_GT(gGrowZoneAsked, 0);
  EXPECT_EQ(gSavedDuringGrowZone, grower) << "the block being resized is the one to keep";
  EXPECT_EQ(gGrowZoneVictim, nullptr);
  // With nothing more to free the grow zone answers 0 and the call fails.
  gGrowZoneAsked = 0;
  EXPECT_EQ(tb::NewHandle(100000), nullptr);
  EXPECT_EQ(tb::MemError(), tb::memFullErr);
  EXPECT_GT(gGrowZoneAsked, 0);
  tb::DisposeHandle(grower);
}

TEST_F(MemoryManager, PurgeableUnlockedBlocksArePurgedUnderPressure) {
  tb::Handle purgeable = tb::NewHandle(8000);
  tb::Handle lockedPurgeable = tb::NewHandle(8000);
  tb::HPurge(purgeable);
  tb::HPurge(lockedPurgeable);
  tb::HLock(lockedPurgeable);
  LeaveRoom(1000);
  tb::Handle h = tb::NewHandle(6000);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(*purgeable, nullptr) << "the master pointer of a purged block is nil";
  EXPECT_TRUE(tb::IsValidHandle(purgeable));
  EXPECT_NE(*lockedPurgeable, nullptr);
  tb::HUnlock(lockedPurgeable);
  tb::DisposeHandle(h);
  tb::DisposeHandle(purgeable);
  tb::DisposeHandle(lockedPurgeable);
}

// Callers skip measuring a handle while the change count stands still, so every call that can change
// a handle's size or block (or end the handle) must raise it, and calls that change neither leave
// it alone.
TEST_F(MemoryManager, ChangeCountRisesWithEveryChangeOfASizeOrBlock) {
  struct Step {
    const char* what;
    void (*run)(tb::Handle h);
    bool changes;
  };
  const Step steps[] = {
      {"SetHandleSize within the capacity", [](tb::Handle h) { tb::SetHandleSize(h, 40); }, true},
      {"SetHandleSize past the capacity", [](tb::Handle h) { tb::SetHandleSize(h, 5000); }, true},
      {"SetHandleSizeFront", [](tb::Handle h) { tb::SetHandleSizeFront(h, 6000); }, true},
      {"SetHandleSizeFront back", [](tb::Handle h) { tb::SetHandleSizeFront(h, 64); }, true},
      {"EmptyHandle", [](tb::Handle h) { tb::EmptyHandle(h); }, true},
      {"ReallocateHandle", [](tb::Handle h) { tb::ReallocateHandle(h, 96); }, true},
      {"DisposeHandle", [](tb::Handle h) { tb::DisposeHandle(h); }, true},
      {"GetHandleSize", [](tb::Handle h) { (void)tb::GetHandleSize(h); }, false},
      {"HLock and HUnlock", [](tb::Handle h) { tb::HLock(h); tb::HUnlock(h); }, false},
      {"HPurge and HNoPurge", [](tb::Handle h) { tb::HPurge(h); tb::HNoPurge(h); }, false},
  };
  const uint64_t* count = tb::BlockChangeCounter();
  ASSERT_NE(count, nullptr);
  for (const Step& step : steps) {
    tb::Handle h = tb::NewHandle(32);
    ASSERT_NE(h, nullptr);
    const uint64_t before = *count;
    step.run(h);
    EXPECT_EQ(*count != before, step.changes) << step.what;
    if (std::string(step.what) != "DisposeHandle") tb::DisposeHandle(h);
  }
}

// Among thousands of handles in many chunks, purging takes purgeable unlocked blocks in the order
// their handles were made and stops when enough is freed; a purge bit cleared, a handle disposed
// or locked keeps its block out of it.
TEST_F(MemoryManager, PurgingGoesThroughPurgeableHandlesInTheirOrder) {
  tb::PurgeMem(0);  // purgeable blocks that earlier tests of this program left would go first
  std::vector<tb::Handle> all;
  for (int i = 0; i < 5000; ++i) all.push_back(tb::NewHandle(i % 100 == 0 ? 1000 : 8));
  std::vector<tb::Handle> marked;
  for (int i = 0; i < 5000; i += 100) {
    tb::HPurge(all[static_cast<size_t>(i)]);
    marked.push_back(all[static_cast<size_t>(i)]);
  }
  tb::HNoPurge(marked[1]);
  tb::HLock(marked[2]);
  tb::HSetState(marked[3], 0);
  tb::DisposeHandle(marked[4]);
  tb::Handle again = tb::NewHandle(1000);  // reuses the disposed handle's entry, not purgeable
  // Master pointers freed by earlier tests are reused, so the purge order is that of the entries.
  std::vector<tb::Handle> eligible(marked.begin() + 5, marked.end());
  eligible.insert(eligible.begin(), marked[0]);
  std::sort(eligible.begin(), eligible.end(),
            [](tb::Handle a, tb::Handle b) { return tb::HandlePurgeOrder(a) < tb::HandlePurgeOrder(b); });
  ASSERT_GE(tb::HandlePurgeOrder(eligible.front()), 0);
  tb::PurgeMem(2500);  // three blocks of 1000 bytes and their headers are enough
  for (int k : {1, 2, 3}) EXPECT_NE(*marked[static_cast<size_t>(k)], nullptr) << k;
  EXPECT_NE(*again, nullptr);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(*eligible[k], nullptr) << "purged in their order: " << k;
  EXPECT_NE(*eligible[3], nullptr) << "purging stops once enough is freed";
  tb::PurgeMem(0);  // everything purgeable
  for (size_t k = 3; k < eligible.size(); ++k) EXPECT_EQ(*eligible[k], nullptr) << k;
  // Handles are recognised wherever they lie; addresses that are not handles are refused.
  EXPECT_TRUE(tb::IsValidHandle(all.back()));
  EXPECT_FALSE(tb::IsValidHandle(reinterpret_cast<tb::Handle>(reinterpret_cast<char*>(all.back()) + 8)));
  int local = 0;
  EXPECT_FALSE(tb::IsValidHandle(reinterpret_cast<tb::Handle>(&local)));
  if (marked[4] != again) {
    EXPECT_FALSE(tb::IsValidHandle(marked[4])) << "a disposed handle";
  }
  tb::HUnlock(marked[2]);
  for (tb::Handle h : all) {
    if (h != marked[4]) tb::DisposeHandle(h);
  }
  EXPECT_FALSE(tb::IsValidHandle(all.back())) << "a disposed handle";
  tb::DisposeHandle(again);
}

TEST_F(MemoryManager, MungerReplacesInsertsDeletesAndSearches) {
  tb::Handle h = nullptr;
  ASSERT_EQ(tb::PtrToHand("one two three", &h, 13), tb::noErr);
  // Replace the first "two" found from offset 0 with "2".
  EXPECT_EQ(tb::Munger(h, 0, "two", 3, "2", 1), 5);
  EXPECT_EQ(tb::GetHandleSize(h), 11);
  EXPECT_EQ(std::memcmp(*h, "one 2 three", 11), 0);
  // Insert at offset 0 (nil target of length 0).
  EXPECT_EQ(tb::Munger(h, 0, nullptr, 0, ">>", 2), 2);
  EXPECT_EQ(std::memcmp(*h, ">>one 2 three", 13), 0);
  // Delete the bytes at offset 2, length 4.
  EXPECT_EQ(tb::Munger(h, 2, nullptr, 4, "", 0), 2);
  EXPECT_EQ(std::memcmp(*h, ">>2 three", 9), 0);
  // Search only (nil replacement) and a search that fails.
  EXPECT_EQ(tb::Munger(h, 0, "three", 5, nullptr, 0), 4);
  EXPECT_LT(tb::Munger(h, 0, "four", 4, nullptr, 0), 0);
  EXPECT_EQ(tb::GetHandleSize(h), 9);
  tb::DisposeHandle(h);
}

// What the sanitizer reports for a write just past a block: a poisoned byte of the slack, or the heap's
// own red zone when the size fills the last granule of the capacity.
constexpr char kOverrun[] = "AddressSanitizer: (use-after-poison|heap-buffer-overflow)";

// Blocks are rounded up in capacity; the bytes past the logical size must still count as outside the
// block, so that the sanitizer reports overruns of handles and pointers.
// Resizing at the front: bytes come and go before the first one, the others keep their values; a
// handle lengthened at its front step by step is copied only now and then, and its bytes stay put
// while it grows into the room it keeps in front.
TEST_F(MemoryManager, ResizingAtTheFrontKeepsTheLaterBytes) {
  tb::Handle h = tb::NewHandle(16);
  ASSERT_NE(h, nullptr);
  std::memcpy(*h, "0123456789abcdef", 16);
  int moves = 0;
  char* last = *h;
  for (int i = 1; i <= 200; ++i) {
    tb::SetHandleSizeFront(h, 16 + 8 * i);
    ASSERT_EQ(tb::MemError(), tb::noErr);
    ASSERT_EQ(tb::GetHandleSize(h), 16 + 8 * i);
    ASSERT_EQ(std::memcmp(*h + 8 * i, "0123456789abcdef", 16), 0) << i;
    std::memset(*h, 'x', 8);  // every new byte is usable
    if (*h + 8 != last) ++moves;
    last = *h;
  }
  EXPECT_LE(moves, 12) << "copied a logarithmic number of times";
  // Shrinking at the front drops the first bytes; an odd step works too.
  tb::SetHandleSizeFront(h, 19);
  EXPECT_EQ(tb::MemError(), tb::noErr);
  ASSERT_EQ(tb::GetHandleSize(h), 19);
  EXPECT_EQ(std::memcmp(*h + 3, "0123456789abcdef", 16), 0);
  tb::SetHandleSizeFront(h, 22);
  EXPECT_EQ(std::memcmp(*h + 6, "0123456789abcdef", 16), 0);
  // An ordinary resize at the end still works on such a block, and it is disposed cleanly.
  tb::SetHandleSize(h, 4000);
  EXPECT_EQ(std::memcmp(*h + 6, "0123456789abcdef", 16), 0);
  tb::DisposeHandle(h);
  EXPECT_EQ(tb::MemError(), tb::noErr);
}

TEST_F(MemoryManager, ResizingAtTheFrontFollowsTheSameRulesAsAtTheEnd) {
  const int64_t inUse = tb::GetMemoryInUse();
  tb::Handle h = tb::NewHandle(32);
  std::memset(*h, 'k', 32);
  // The fault hook answers for it as for SetHandleSize.
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size) {
    return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  tb::SetHandleSizeFront(h, 64);
  EXPECT_EQ(tb::MemError(), tb::memFullErr);
  EXPECT_EQ(tb::GetHandleSize(h), 32);
  tb::SetMemFaultHook(nullptr);
  // A locked handle changes only within the room it has: none yet.
  tb::HLock(h);
  tb::SetHandleSizeFront(h, 64);
  EXPECT_EQ(tb::MemError(), tb::memFullErr);
  tb::HUnlock(h);
  // Under the ceiling the room is left out; without room for the bytes themselves it fails.
  LeaveRoom(0);
  tb::SetHandleSizeFront(h, 4096);
  EXPECT_EQ(tb::MemError(), tb::memFullErr);
  EXPECT_EQ(tb::GetHandleSize(h), 32);
  tb::SetMemoryCeiling(0);
  // The debug switch moves the block on every front resize as well.
  tb::SetMoveOnResize(true);
  char* before = *h;
  tb::SetHandleSizeFront(h, 40);
  EXPECT_NE(*h, before);
  EXPECT_EQ(std::memcmp(*h + 8, std::string(32, 'k').data(), 32), 0);
  tb::DisposeHandle(h);
  EXPECT_EQ(tb::GetMemoryInUse(), inUse) << "the room in front is counted and given back";
}

// Under the test switch every byte a call leaves undefined comes from a pattern of the seed: never a
// zero byte (which a cleared block would hold) and different under another seed; the bytes a call
// keeps and the bytes of cleared blocks are untouched.
TEST_F(MemoryManager, UndefinedBytesFollowTheFillSwitch) {
  const uint32_t saved = tb::GetNewBytesFill();
  struct Made {
    std::vector<char> fresh;  // the undefined bytes
    bool keptOk;              // the defined bytes kept their values
  };
  auto noZero = [](const std::vector<char>& v) {
    for (char c : v) {
      if (c == 0) return false;
    }
    return !v.empty();
  };
  auto bytes = [](const char* p, int n) { return std::vector<char>(p, p + n); };
  const std::string k16 = "0123456789abcdef";
  struct Case {
    const char* what;
    Made (*make)();
  };
  static const std::string kKept = k16;
  const Case cases[] = {
      {"NewHandle", [] {
         tb::Handle h = tb::NewHandle(40);
         Made m{std::vector<char>(*h, *h + 40), true};
         tb::DisposeHandle(h);
         return m;
       }},
      {"NewPtr", [] {
         tb::Ptr p = tb::NewPtr(40);
         Made m{std::vector<char>(p, p + 40), true};
         tb::DisposePtr(p);
         return m;
       }},
      {"ReallocateHandle", [] {
         tb::Handle h = tb::NewHandleClear(8);
         tb::ReallocateHandle(h, 24);
         Made m{std::vector<char>(*h, *h + 24), true};
         tb::DisposeHandle(h);
         return m;
       }},
      {"SetHandleSize within the capacity of a cleared block", [] {
         tb::Handle h = tb::NewHandleClear(32);
         std::memcpy(*h, kKept.data(), 16);
         tb::SetHandleSize(h, 16);
         tb::SetHandleSize(h, 32);
         Made m{std::vector<char>(*h + 16, *h + 32), std::memcmp(*h, kKept.data(), 16) == 0};
         tb::DisposeHandle(h);
         return m;
       }},
      {"SetHandleSize past the capacity", [] {
         tb::Handle h = tb::NewHandleClear(16);
         std::memcpy(*h, kKept.data(), 16);
         tb::SetHandleSize(h, 5000);
         Made m{std::vector<char>(*h + 16, *h + 5000), std::memcmp(*h, kKept.data(), 16) == 0};
         tb::DisposeHandle(h);
         return m;
       }},
      {"SetHandleSize moving the block", [] {
         tb::SetMoveOnResize(true);
         tb::Handle h = tb::NewHandleClear(16);
         std::memcpy(*h, kKept.data(), 16);
         tb::SetHandleSize(h, 24);
         tb::SetMoveOnResize(false);
         Made m{std::vector<char>(*h + 16, *h + 24), std::memcmp(*h, kKept.data(), 16) == 0};
         tb::DisposeHandle(h);
         return m;
       }},
      {"SetHandleSizeFront", [] {
         tb::Handle h = tb::NewHandleClear(16);
         std::memcpy(*h, kKept.data(), 16);
         tb::SetHandleSizeFront(h, 40);  // a new block with room in front
         bool kept = std::memcmp(*h + 24, kKept.data(), 16) == 0;
         Made m{std::vector<char>(*h, *h + 24), kept};
         tb::SetHandleSizeFront(h, 48);  // into that room
         m.keptOk = kept && std::memcmp(*h + 32, kKept.data(), 16) == 0;
         m.fresh.insert(m.fresh.end(), *h, *h + 8);
         tb::DisposeHandle(h);
         return m;
       }},
      {"SetPtrSize", [] {
         tb::Ptr p = tb::NewPtrClear(32);
         std::memcpy(p, kKept.data(), 16);
         tb::SetPtrSize(p, 16);
         tb::SetPtrSize(p, 32);
         Made m{std::vector<char>(p + 16, p + 32), std::memcmp(p, kKept.data(), 16) == 0};
         tb::DisposePtr(p);
         return m;
       }},
  };
  for (const Case& c : cases) {
    tb::SetNewBytesFill(11);
    const Made a = c.make();
    tb::SetNewBytesFill(12);
    const Made b = c.make();
    EXPECT_TRUE(a.keptOk && b.keptOk) << c.what;
    EXPECT_TRUE(noZero(a.fresh) && noZero(b.fresh)) << c.what;
    EXPECT_NE(a.fresh, b.fresh) << c.what << ": another seed, other bytes";
    tb::SetNewBytesFill(11);
    EXPECT_EQ(c.make().fresh, a.fresh) << c.what << ": the same seed, the same bytes";
  }
  // Cleared blocks stay cleared.
  tb::SetNewBytesFill(11);
  tb::Handle h = tb::NewHandleClear(40);
  tb::Ptr p = tb::NewPtrClear(40);
  EXPECT_EQ(bytes(*h, 40), std::vector<char>(40, 0));
  EXPECT_EQ(bytes(p, 40), std::vector<char>(40, 0));
  tb::DisposeHandle(h);
  tb::DisposePtr(p);
  tb::SetNewBytesFill(saved);
}

class MemoryManagerDeathTest : public MemoryManager {
 protected:
  void SetUp() override {
#if !defined(MX_TEST_ASAN)
    GTEST_SKIP() << "only an AddressSanitizer build guards the bytes past a block";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  // Writes one byte just past the block and keeps the write from being optimised away.
  static void WritePast(char* block, tb::Size size) {
    volatile char* p = block;
    p[size] = 1;
  }
};

TEST_F(MemoryManagerDeathTest, WritingPastAHandleIsReported) {
  tb::Handle h = tb::NewHandle(17);
  ASSERT_NE(h, nullptr);
  std::memset(*h, 0, 17);  // every byte of the block itself is usable
  EXPECT_DEATH(WritePast(*h, 17), kOverrun);
  tb::DisposeHandle(h);
}

TEST_F(MemoryManagerDeathTest, WritingPastAHandleShrunkInPlaceIsReported) {
  tb::Handle h = tb::NewHandleClear(40);
  ASSERT_NE(h, nullptr);
  char* before = *h;
  tb::SetHandleSize(h, 20);
  ASSERT_EQ(*h, before) << "the block shrinks where it is";
  EXPECT_DEATH(WritePast(*h, 20), kOverrun);
  // Grown again in place, the bytes up to the new size are usable and the next one is not.
  tb::SetHandleSize(h, 33);
  ASSERT_EQ(*h, before);
  std::memset(*h, 2, 33);
  EXPECT_DEATH(WritePast(*h, 33), kOverrun);
  tb::DisposeHandle(h);
}

TEST_F(MemoryManagerDeathTest, WritingPastAMovedBlockOrAPointerIsReported) {
  tb::SetMoveOnResize(true);
  tb::Handle h = tb::NewHandle(24);
  std::memset(*h, 3, 24);
  tb::SetHandleSize(h, 9);
  EXPECT_DEATH(WritePast(*h, 9), kOverrun);
  tb::SetHandleSize(h, 50);
  std::memset(*h, 4, 50);
  EXPECT_DEATH(WritePast(*h, 50), kOverrun);
  tb::DisposeHandle(h);
  tb::Ptr p = tb::NewPtrClear(5);
  EXPECT_DEATH(WritePast(p, 5), kOverrun);
  tb::SetPtrSize(p, 12);
  std::memset(p, 5, 12);
  EXPECT_DEATH(WritePast(p, 12), kOverrun);
  tb::DisposePtr(p);
}

TEST_F(MemoryManagerDeathTest, BytesBeforeAHandleResizedAtTheFrontAreGuarded) {
  tb::Handle h = tb::NewHandle(64);
  tb::SetHandleSizeFront(h, 128);  // a new block with room in front
  tb::SetHandleSizeFront(h, 136);  // the header moves back into the room
  std::memset(*h, 6, 136);
  EXPECT_DEATH(WritePast(*h, 136), kOverrun);
  EXPECT_DEATH(WritePast(*h - 40, 0), kOverrun);  // in the room before the block's header
  tb::DisposeHandle(h);
}

}  // namespace

}  // namespace memory_test
