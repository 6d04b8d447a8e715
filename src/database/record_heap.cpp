#include "database/record_heap.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_heap_maps.h"
#include "database/window_services.h"

namespace {

constexpr int kHeapSlot = kMemoHeapSlot;    // also the count and hint word of the index
constexpr int kIndexSlot = kMemoIndexSlot;
constexpr int32_t kMinBlock = 8;
constexpr int32_t kMaxHeapSize = 0x7FFFFFFF - 8;

int32_t RdI32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void WrI32(char* p, int32_t v) { std::memcpy(p, &v, 4); }
uint16_t RdU16(const char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void WrU16(char* p, uint16_t v) { std::memcpy(p, &v, 2); }
void WrU32(char* p, uint32_t v) { std::memcpy(p, &v, 4); }

uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

void AlertMemoFull() { GetCoreHooks().stopAlert(708, 4, nullptr, 0, false); }

inline int32_t HdlSizeOf(tb::Handle h);

// The heap's size in bytes, after the size check: a totalSize out of step with the handle is set to
// the handle size with one beep. 0 when there is no heap worth the name (nil, or shorter than its
// header).
int32_t CheckedHeapSize(tb::Handle heap) {
  if (heap == nullptr || *heap == nullptr) return 0;
  const int32_t hsize = HdlSizeOf(heap);
  if (hsize < kMemoHeapHeadSize) return 0;
  if (RdI32(*heap) != hsize) {
    WrI32(*heap, hsize);
    Beep(1);
  }
  return hsize;
}

// The size of the block starting at start when it is sound: at least 8, a multiple of 8 and inside
// the heap's total size; 0 otherwise.
int32_t SoundBlockSize(const char* base, int32_t start, int32_t total) {
  if (start < kMemoHeapHeadSize || start > total - kMinBlock) return 0;
  const int32_t size = RdI32(base + start + 4);
  if (size < kMinBlock || size % 8 != 0 || size > total - start) return 0;
  return size;
}

void WriteFreeHeader(char* block, int32_t size) {
  if (size < kMemoBlockHeadSize) return;  // an 8-byte free block is its prefix only
  block[8] = kMemoFree;
  block[9] = 0;
  WrU16(block + 10, 0);
  WrU32(block + 12, MemoKindTag(kMemoFree));
}

void SetCompacted(tb::Handle heap, uint8_t on) { (*heap)[5] = static_cast<char>(on); }
bool IsCompacted(tb::Handle heap) { return (*heap)[5] != 0; }

bool FitsBlock(int32_t size, int32_t need) { return size == need || size >= need + 8; }

// Bytes of a handle past `old` that a resize which did not take left there are cut off again, or
// zeroed when even that fails, so that a refused resize never leaves bytes nobody wrote.
void CutBackTo(tb::Handle h, int32_t old) {
  if (GetHdlSize(h) <= old) return;
  SetHdlSize(h, old);
  const int32_t now = GetHdlSize(h);
  if (now > old) std::memset(*h + old, 0, static_cast<size_t>(now - old));
}

// Resizes a handle of the heap or the index; false when the size did not take.
bool ResizeOrKeep(tb::Handle h, int32_t size) {
  const int32_t old = GetHdlSize(h);
  if (SetHdlSize(h, size) == size) return true;
  CutBackTo(h, old);
  return false;
}

// ---- What the allocator knows of the current heap ----
//
// Walking the heap for a free block, walking it again to rebuild the index after every growth and
// scanning the index from its start for a free entry would cost time in proportion to the heap for
// every allocation. While the current heap and index change only through this module, it keeps
// instead:
// - the free blocks after the first, by their distance from the heap's end (which growth at the
//   front leaves alone), when the heap is sound to its end ("blocks");
// - whether the index agrees with the owners ("owners"): every block whose index lies within the
//   count and the index has its entry pointing at it, no two blocks claim the same index, and every
//   other entry within them is -1. Rebuilding the index after growth then comes to adding the growth
//   to every entry that is not -1. From an allocation until its caller stores the new offset one new
//   block may be pending, and one freed block may keep its entry until the entry is cleared;
// - which index entries are free ("entries").
// Each part is tied to the handles, their block addresses and sizes (and the count); code that
// changes owners, block sizes or index entries in any other way calls MemoHeapChanged.
struct Knowledge {
  tb::Handle heap = nullptr;
  const char* heapData = nullptr;
  int32_t heapSize = 0;
  tb::Handle index = nullptr;
  const char* indexData = nullptr;
  int32_t indexSize = 0;
  int32_t count = 0;
  bool blocks = false;
  bool owners = false;
  bool entries = false;
  FreeBlockMap freeBlocks;
  FreeEntryBits freeEntries;
  int32_t maxClaim = 0;    // the largest index any block claims
  int32_t pendingInd = 0;  // a new block of this index whose offset is not yet stored
  int32_t pendingNew = -1;
  int32_t pendingOld = -1;  // the entry of that index at the time
  int32_t orphanInd = 0;    // an index whose entry still names its just freed block
  int32_t orphanOffset = -1;
  // The memory manager's change count when heapData/heapSize and indexData/indexSize were taken of
  // sizedHeap and sizedIndex: while it holds, those are the handles' blocks and sizes still, and
  // the checks above read them instead of asking the memory manager each time.
  uint64_t sizesAt = ~uint64_t{0};
  tb::Handle sizedHeap = nullptr;
  tb::Handle sizedIndex = nullptr;
};
Knowledge gKnow;

const uint64_t* const gBlockChanges = tb::BlockChangeCounter();

// GetHdlSize, from what was noted while no block changed since.
inline int32_t HdlSizeOf(tb::Handle h) {
  if (h != nullptr && *h != nullptr && gKnow.sizesAt == *gBlockChanges) {
    if (h == gKnow.sizedHeap && *h == gKnow.heapData) return gKnow.heapSize;
    if (h == gKnow.sizedIndex && *h == gKnow.indexData) return gKnow.indexSize;
  }
  return GetHdlSize(h);
}

void ClearTransitions() {
  gKnow.pendingInd = 0;
  gKnow.orphanInd = 0;
}

void ForgetOwners() {
  gKnow.owners = false;
  ClearTransitions();
}

void ForgetBlocks() {
  gKnow.blocks = false;
  ForgetOwners();
}

void ForgetAll() {
  ForgetBlocks();
  gKnow.entries = false;
}

// Records the handles as they are now, after this module changed them.
void NoteHandles() {
  tb::Handle heap = MemoHeapHdl();
  tb::Handle index = MemoIndexHdl();
  if (heap != gKnow.heap) ForgetBlocks();
  if (index != gKnow.index) ForgetAll();
  gKnow.heapData = heap != nullptr ? *heap : nullptr;
  gKnow.heapSize = heap != nullptr && *heap != nullptr ? GetHdlSize(heap) : 0;
  gKnow.indexData = index != nullptr ? *index : nullptr;
  gKnow.indexSize = index != nullptr && *index != nullptr ? GetHdlSize(index) : 0;
  gKnow.count = MemoIndCount();
  gKnow.sizedHeap = heap;
  gKnow.sizedIndex = index;
  gKnow.sizesAt = *gBlockChanges;
}

// Whether the index is the handle, block and size last noted.
bool IndexAsNoted() {
  tb::Handle index = MemoIndexHdl();
  return index != nullptr && index == gKnow.index && *index == gKnow.indexData && *index != nullptr &&
         HdlSizeOf(index) == gKnow.indexSize;
}

// Whether what is known of the index entries still holds; forgets it when the index changed.
bool EntriesKnown() {
  if (!IndexAsNoted()) {
    gKnow.entries = false;
    ForgetOwners();
    return false;
  }
  return gKnow.entries;
}

// Whether the free blocks of heap are known (heap must be the current heap).
bool BlocksKnown(tb::Handle heap) {
  if (heap == nullptr || heap != MemoHeapHdl() || heap != gKnow.heap) return false;
  if (*heap != gKnow.heapData || *heap == nullptr || HdlSizeOf(heap) != gKnow.heapSize) {
    ForgetBlocks();
    return false;
  }
  return gKnow.blocks;
}

// OwnersKnown once the index was found as noted.
bool OwnersKnownOfNotedIndex(tb::Handle heap) {
  if (!BlocksKnown(heap) || MemoIndCount() != gKnow.count) {
    ForgetOwners();
    return false;
  }
  return gKnow.owners;
}

bool OwnersKnown(tb::Handle heap) {
  // An index changed since it was noted makes the entries unknown too (EntriesKnown's rule).
  if (!IndexAsNoted()) {
    gKnow.entries = false;
    ForgetOwners();
    return false;
  }
  return OwnersKnownOfNotedIndex(heap);
}

// Entries within both the count and the index handle.
int32_t IndexLimit() {
  const int32_t entries = gKnow.indexSize / 4;
  return gKnow.count < entries - 1 ? gKnow.count : entries - 1;
}

int32_t EntryOf(int32_t ind) { return RdI32(*gKnow.index + 4 * ind); }

// Learns the free entries of the current index from its contents.
void LearnEntries() {
  tb::Handle index = MemoIndexHdl();
  if (index != gKnow.index) {
    ForgetAll();
    gKnow.index = index;
  }
  gKnow.indexData = index != nullptr ? *index : nullptr;
  gKnow.indexSize = index != nullptr && *index != nullptr ? GetHdlSize(index) : 0;
  gKnow.sizedIndex = index;  // measured just now
  const int32_t n = gKnow.indexSize / 4;
  gKnow.freeEntries.Reset(n);
  for (int32_t i = 0; i < n; ++i) {
    if (RdI32(*index + 4 * i) == -1) gKnow.freeEntries.Set(i, true);
  }
  gKnow.entries = index != nullptr && *index != nullptr;
}

// An entry written by this module.
void NoteEntry(int32_t ind, int32_t value) {
  if (gKnow.entries) gKnow.freeEntries.Set(ind, value == -1);
}

std::vector<uint8_t> gClaimed;  // scratch of LearnHeap: which indexes a block claims

// Learns the current heap by one walk: its free blocks, and whether the index agrees with the
// owners. With rebuild set, the walk also does RebuildMemoIndex's work: every owned block's entry
// is set to it.
void LearnHeap(tb::Handle heap, int32_t total, bool rebuild) {
  if (!EntriesKnown()) LearnEntries();
  gKnow.heap = heap;
  gKnow.freeBlocks.Clear();
  ClearTransitions();
  gKnow.maxClaim = 0;
  tb::Handle index = MemoIndexHdl();
  gKnow.count = MemoIndCount();
  const bool haveIndex = index != nullptr && *index != nullptr;
  const int32_t entries = haveIndex ? GetHdlSize(index) / 4 : 0;
  const int32_t lim = gKnow.count < entries - 1 ? gKnow.count : entries - 1;
  gClaimed.assign(static_cast<size_t>(lim > 0 ? lim + 1 : 1), 0);
  bool sound = true;
  bool agree = haveIndex;
  int32_t claimed = 0;
  const char* p = *heap;
  int32_t at = kMemoHeapHeadSize;
  while (at < total) {
    const int32_t size = SoundBlockSize(p, at, total);
    if (size == 0) {
      sound = false;
      break;
    }
    const int32_t owner = RdI32(p + at);
    if (owner == 0) {
      if (at != kMemoHeapHeadSize) gKnow.freeBlocks.Insert(total - at, size);
    } else if (owner != INT32_MIN) {
      const int32_t ind = owner < 0 ? -owner : owner;
      if (ind > gKnow.maxClaim) gKnow.maxClaim = ind;
      if (rebuild && haveIndex && ind <= gKnow.count && ind < entries) {
        WrI32(*index + 4 * ind, at + kMemoBlockPrefix);
        NoteEntry(ind, at + kMemoBlockPrefix);
      }
      if (ind <= lim) {
        if (gClaimed[static_cast<size_t>(ind)] != 0) agree = false;
        gClaimed[static_cast<size_t>(ind)] = 1;
        ++claimed;
        if (agree && RdI32(*index + 4 * ind) != at + kMemoBlockPrefix) agree = false;
      }
    }
    at += size;
  }
  if (agree && sound) {
    int32_t used = 0;
    for (int32_t i = 1; i <= lim; ++i) used += RdI32(*index + 4 * i) != -1;
    agree = used == claimed;
  }
  gKnow.blocks = sound;
  gKnow.owners = sound && agree;
  NoteHandles();
}

// A raised count or a longer index brings entries into view that a block may already claim.
void NoteLimitRaised(int32_t oldLimit) {
  if (gKnow.owners && gKnow.maxClaim > oldLimit) ForgetOwners();
}

// A block at start gets an owner where it had none, or loses it (blocks known).
void NoteFreeBlock(int32_t total, int32_t start, int32_t size, bool isFree) {
  if (start == kMemoHeapHeadSize) return;  // the first block is never in the map
  if (isFree) {
    if (gKnow.freeBlocks.SizeAt(total - start) != 0) {
      gKnow.freeBlocks.SetSize(total - start, size);
    } else {
      gKnow.freeBlocks.Insert(total - start, size);
    }
  } else {
    gKnow.freeBlocks.Erase(total - start);
  }
}

// Whether start is where a block starts, by what is known: the first block, a known free block or
// the block an index entry (or the pending allocation) names.
bool IsKnownBlockStart(const char* p, int32_t total, int32_t start, int32_t size) {
  if (start == kMemoHeapHeadSize) return true;
  const int32_t owner = RdI32(p + start);
  if (owner == 0) return gKnow.freeBlocks.SizeAt(total - start) == size;
  if (!gKnow.owners || owner == INT32_MIN) return false;
  if (gKnow.pendingInd != 0 && start + kMemoBlockPrefix == gKnow.pendingNew) return true;
  const int32_t ind = owner < 0 ? -owner : owner;
  return ind <= IndexLimit() && EntryOf(ind) == start + kMemoBlockPrefix;
}

}  // namespace

tb::Handle MemoHeapHdl() { return ElemHdls()[kHeapSlot]; }
tb::Handle MemoIndexHdl() { return ElemHdls()[kIndexSlot]; }
int32_t MemoIndCount() { return ElemCounts()[kHeapSlot]; }

MemoHeapView CurMemoHeapView() { return {MemoHeapHdl(), MemoIndexHdl(), MemoIndCount()}; }

MemoHeapView PlanMemoHeapView() {
  const int16_t kind = DbWinKind();
  if (kind == kFloorPlanWinKind || kind == 0) return CurMemoHeapView();
  return {PlanDbHdls()[kHeapSlot], PlanDbHdls()[kIndexSlot], PlanDbCounts()[kMemoCountWord]};
}

int32_t MemoBlockOffset(const MemoHeapView& view, int32_t ind) {
  if (ind < 1 || ind > view.count || view.index == nullptr || *view.index == nullptr) return -1;
  if (static_cast<int64_t>(ind) * 4 + 4 > HdlSizeOf(view.index)) return -1;
  const int32_t entry = RdI32(*view.index + 4 * ind);
  // An entry read from a file may be anything: one that cannot name a kind byte after the heap
  // header is refused before the block start is worked out from it.
  if (entry < kMemoHeapHeadSize + kMemoBlockPrefix) return -1;
  const int32_t total = CheckedHeapSize(view.heap);
  const int32_t start = entry - kMemoBlockPrefix;
  const int32_t size = SoundBlockSize(*view.heap, start, total);
  if (size < kMemoBlockHeadSize) return -1;
  return entry;
}

bool ResetMemoHeap(tb::Handle heap, uint8_t format, int32_t size) {
  if (heap == nullptr || size < 0 || size % 8 != 0 || size > kMaxHeapSize) return false;
  if (heap == gKnow.heap) ForgetBlocks();
  if (!ResizeOrKeep(heap, size + kMemoHeapHeadSize)) return false;
  char* p = *heap;
  std::memset(p, 0, kMemoHeapHeadSize);
  WrI32(p, size + kMemoHeapHeadSize);
  p[4] = static_cast<char>(format);
  p[5] = 1;
  if (size >= kMinBlock) {
    std::memset(p + kMemoHeapHeadSize, 0, static_cast<size_t>(size));
    WrI32(p + 8, 0);
    WrI32(p + 12, size);
    WriteFreeHeader(p + 8, size);
  }
  if (heap == MemoHeapHdl()) {
    // One free block: nothing after it. The index may still name blocks that are gone.
    gKnow.heap = heap;
    gKnow.freeBlocks.Clear();
    gKnow.blocks = true;
    gKnow.maxClaim = 0;
    NoteHandles();
  }
  return true;
}

void InitMemoHeap() {
  const bool reset = ResetMemoHeap(MemoHeapHdl(), kMemoHeapFormat, kMemoInitialSize);
  ElemCounts()[kHeapSlot] = 0;
  FreeSlotHints()[kHeapSlot] = 0;
  if (reset && BlocksKnown(MemoHeapHdl())) {
    // No index is in use: the owners agree with it trivially.
    NoteHandles();
    ClearTransitions();
    gKnow.owners = MemoIndexHdl() != nullptr && *MemoIndexHdl() != nullptr;
  }
}

void MemoHeapChanged() { ForgetAll(); }

// A count that runs ahead of the entries the index holds (a damaged plan) is followed only as far
// as the heap could hold blocks for (16 bytes at least each); beyond that the count is not to be
// trusted with an allocation.
static bool IndexCountTrusted(int32_t count, int64_t entries) {
  if (count <= entries - 1) return true;
  tb::Handle heap = MemoHeapHdl();
  const int32_t room = heap == nullptr || *heap == nullptr ? 0 : (GetHdlSize(heap) - kMemoHeapHeadSize) / 16;
  return count <= room;
}

int32_t NewMemoInd(tb::Handle index, int32_t* count, int32_t* hint, int32_t n) {
  if (index == nullptr || count == nullptr || hint == nullptr || n < 1 || *count < 0) return 0;
  const int32_t entries = HdlSizeOf(index) / 4;
  // Reuse the first free index after the hint, within the entries the handle really holds.
  const int32_t start = *hint < 0 ? 0 : *hint;
  const int32_t last = *count < entries - 1 ? *count : entries - 1;
  const bool current = index == MemoIndexHdl();
  if (current && *index != nullptr && !EntriesKnown()) LearnEntries();
  if (current && gKnow.entries) {
    const int32_t i = gKnow.freeEntries.FirstFree(start + 1, last);
    if (i > 0) {
      *hint = i;
      return i;
    }
  } else {
    for (int32_t i = start + 1; i <= last; ++i) {
      if (RdI32(*index + 4 * i) == -1) {
        *hint = i;
        return i;
      }
    }
  }
  // The owners are followed only through the current count word.
  const bool ownCount = count == &ElemCounts()[kHeapSlot];
  if (current && !ownCount) ForgetOwners();
  const bool owners = current && ownCount && OwnersKnown(MemoHeapHdl());
  const int32_t oldLimit = owners ? IndexLimit() : 0;
  const int64_t wanted = static_cast<int64_t>(n) * (static_cast<int64_t>(*count) + 2);
  if (!IndexCountTrusted(*count, entries)) return 0;
  if (entries < wanted) {
    // Grow by n x 10 entries, and at least to the entries the new index needs.
    int64_t grown = static_cast<int64_t>(entries) + 10 * static_cast<int64_t>(n);
    if (grown < wanted) grown = wanted;
    if (grown * 4 > kMaxHeapSize ||
        !ResizeOrKeep(index, static_cast<int32_t>(grown * 4))) {
      if (current) {
        if (GetHdlSize(index) == entries * 4) {
          NoteHandles();  // the same entries, maybe elsewhere
        } else {
          ForgetAll();
        }
      }
      AlertMemoFull();
      return 0;
    }
    if (current && gKnow.entries) gKnow.freeEntries.Resize(static_cast<int32_t>(grown));
    for (int64_t i = entries; i < grown; ++i) {
      WrI32(*index + 4 * i, -1);
      if (current) NoteEntry(static_cast<int32_t>(i), -1);
    }
  }
  *count += 1;
  *hint = *count;
  WrI32(*index + 4 * *count, -1);
  if (current) {
    NoteEntry(*count, -1);
    NoteHandles();
    if (owners) NoteLimitRaised(oldLimit);
  }
  return *count;
}

static int32_t NewCurMemoInd() {
  return NewMemoInd(MemoIndexHdl(), &ElemCounts()[kHeapSlot], &FreeSlotHints()[kHeapSlot], 1);
}

int32_t NewPolyMemoInd() { return NewCurMemoInd(); }
int32_t NewTextMemoInd() { return NewCurMemoInd(); }
int32_t NewBezierMemoInd() { return NewCurMemoInd(); }
int32_t NewRoomDataMemoInd() { return NewCurMemoInd(); }
int32_t NewRoofSideMemoInd() { return NewCurMemoInd(); }
int32_t NewConnMemoInd() { return NewCurMemoInd(); }
int32_t NewAddParMemoInd() { return NewCurMemoInd(); }
int32_t NewNetMemoInd() { return NewCurMemoInd(); }
int32_t NewPictMemoInd() { return NewCurMemoInd(); }
int32_t NewLinkMemoInd() { return NewCurMemoInd(); }
int32_t NewSymbImMemoInd() { return NewCurMemoInd(); }
int32_t NewGrInMemoInd() { return NewCurMemoInd(); }

bool ExtendMemoIndex(int32_t n) {
  tb::Handle index = MemoIndexHdl();
  int32_t& count = ElemCounts()[kHeapSlot];
  if (index == nullptr || n < 0 || count < 0) return false;
  const int64_t entries = static_cast<int64_t>(count) + n + 1;
  if (entries * 4 > kMaxHeapSize) return false;
  const int32_t oldEntries = GetHdlSize(index) / 4;
  if (!IndexCountTrusted(count, oldEntries)) return false;
  const bool owners = OwnersKnown(MemoHeapHdl());
  const int32_t oldLimit = owners ? IndexLimit() : 0;
  if (!EntriesKnown() && *index != nullptr) LearnEntries();
  if (!ResizeOrKeep(index, static_cast<int32_t>(entries * 4))) {
    if (GetHdlSize(index) == oldEntries * 4) {
      NoteHandles();
    } else {
      ForgetAll();
    }
    return false;
  }
  if (gKnow.entries) gKnow.freeEntries.Resize(static_cast<int32_t>(entries));
  for (int64_t i = count + 1; i < entries; ++i) {
    WrI32(*index + 4 * i, -1);
    NoteEntry(static_cast<int32_t>(i), -1);
  }
  for (int64_t i = oldEntries; i <= count && i < entries; ++i) {
    WrI32(*index + 4 * i, -1);
    NoteEntry(static_cast<int32_t>(i), -1);
  }
  count += n;
  NoteHandles();
  if (owners) NoteLimitRaised(oldLimit);
  return true;
}

namespace {

// RebuildMemoIndex after growth by grow bytes (0 when growth failed): while the owners agree with
// the index, every entry in use simply moves up by grow, which is what the walk would write.
void RebuildAfterGrowth(tb::Handle heap, int32_t grow) {
  if (!OwnersKnown(heap) || gKnow.pendingInd != 0 || gKnow.orphanInd != 0) {
    RebuildMemoIndex(heap);
    return;
  }
  CheckedHeapSize(heap);
  PushCursor(2);
  if (grow != 0) {
    // In chunks copied out and back, so that the loop runs over whole vectors of entries.
    const int32_t lim = IndexLimit();
    char* entries = *MemoIndexHdl();
    int32_t chunk[256] = {};
    for (int32_t from = 1; from <= lim; from += 256) {
      const int32_t n = lim - from + 1 < 256 ? lim - from + 1 : 256;
      std::memcpy(chunk, entries + 4 * from, 4 * static_cast<size_t>(n));
      for (int32_t& e : chunk) e += e != -1 ? grow : 0;
      std::memcpy(entries + 4 * from, chunk, 4 * static_cast<size_t>(n));
    }
  }
  PopCursor();
}

}  // namespace

bool GrowMemoHeap(tb::Handle heap, int32_t need) {
  const int32_t oldSize = CheckedHeapSize(heap);
  if (oldSize == 0 || need < 0) return false;
  const bool known = BlocksKnown(heap);
  const int32_t grow = need > kMemoGrowStep ? need : kMemoGrowStep;
  bool ok = static_cast<int64_t>(oldSize) + grow <= kMaxHeapSize && grow % 8 == 0;
  int32_t firstSize = grow;
  if (ok && oldSize > kMemoHeapHeadSize) {
    const int32_t size = SoundBlockSize(*heap, kMemoHeapHeadSize, oldSize);
    if (size > 0 && RdI32(*heap + kMemoHeapHeadSize) == 0) firstSize += size;
  }
  // The new bytes go in at the front of the handle, so the blocks stay where they are in memory
  // and only their offsets rise by grow.
  if (ok) {
    ok = SetHdlSizeFront(heap, oldSize + grow) == oldSize + grow;
    if (!ok) {
      // A size that did not take is cut back at the end, the old bytes first.
      const int32_t got = GetHdlSize(heap);
      if (got > oldSize) std::memmove(*heap, *heap + (got - oldSize), static_cast<size_t>(oldSize));
      CutBackTo(heap, oldSize);
    }
  }
  if (ok) {
    char* p = *heap;
    // The header comes first again. The new first block holds what the first grow bytes of the
    // old block area held, as if the blocks had been moved up over them; bytes that held no heap
    // bytes before are zeroed, so that saved plans never carry whatever the memory held.
    std::memcpy(p, p + grow, kMemoHeapHeadSize);
    const int32_t kept = oldSize - kMemoHeapHeadSize < grow ? oldSize - kMemoHeapHeadSize : grow;
    std::memcpy(p + kMemoHeapHeadSize, p + grow + kMemoHeapHeadSize, static_cast<size_t>(kept));
    std::memset(p + kMemoHeapHeadSize + kept, 0, static_cast<size_t>(grow - kept));
    WrI32(p + 8, 0);
    WrI32(p + 12, firstSize);
    WriteFreeHeader(p + 8, firstSize);
    WrI32(p, oldSize + grow);
  }
  // Free blocks keep their distance from the end; the new first block is not one of them.
  if (known && GetHdlSize(heap) == (ok ? oldSize + grow : oldSize)) {
    NoteHandles();
  } else if (heap == gKnow.heap) {
    ForgetBlocks();
  }
  RebuildAfterGrowth(heap, ok ? grow : 0);
  return ok;
}

namespace {

// Sizes of the blocks the running compaction removed, in address order, and the index entries of
// the blocks it kept, at their new places.
std::vector<int32_t> gRemovedSizes;
std::vector<std::pair<int32_t, int32_t>> gHoles;  // free blocks (start, size) of a known heap
std::vector<int32_t> gRemovedBefore;
std::vector<int32_t> gFirstHole;

// When the heap could not be cut back after compaction, the bytes past its new end are what the
// removals left there one by one: each removal of s bytes moved the rest of the heap down and left
// behind a copy of the last s bytes of the heap, which are the original heap's last s bytes. Those
// are still in place (compaction writes only below the new end), so the leftovers are laid out
// again from them, so that a heap whose size is repaired later reads the same bytes.
void LayOutLeftovers(char* p, int32_t total, int32_t end) {
  int32_t longest = 0;
  for (int32_t s : gRemovedSizes) longest = s > longest ? s : longest;
  if (longest > total - end) return;
  const std::vector<char> tail(p + total - longest, p + total);
  int32_t at = total;
  for (int32_t s : gRemovedSizes) {
    at -= s;
    std::memcpy(p + at, tail.data() + (longest - s), static_cast<size_t>(s));
  }
}

// Compaction of the current heap while its free blocks and owners are known: the free blocks come
// from the map, so the runs between them slide down without a walk, and each entry in use moves
// down by the free bytes before its block, which is what rebuilding the index would write.
void CompactKnownHeap(tb::Handle heap, int32_t total) {
  char* p = *heap;
  gKnow.freeBlocks.Collect(&gHoles);
  for (auto& h : gHoles) h.first = total - h.first;  // start offsets
  std::sort(gHoles.begin(), gHoles.end());
  int32_t to = gHoles.empty() ? total : gHoles[0].first;
  for (size_t k = 0; k < gHoles.size(); ++k) {
    const int32_t run = gHoles[k].first + gHoles[k].second;
    const int32_t runEnd = k + 1 < gHoles.size() ? gHoles[k + 1].first : total;
    if (runEnd > run) std::memmove(p + to, p + run, static_cast<size_t>(runEnd - run));
    to += runEnd - run;
    gRemovedSizes.push_back(gHoles[k].second);
  }
  const int32_t end = to;
  SetCompacted(heap, 1);
  if (end == total) return;
  WrI32(p, end);
  SetHdlSize(heap, end);  // shrinking keeps the block
  if (GetHdlSize(heap) != end) {
    ForgetBlocks();
    if (GetHdlSize(heap) >= total) LayOutLeftovers(*heap, total, end);
    RebuildMemoIndex(heap);
    return;
  }
  PushCursor(2);
  CheckedHeapSize(heap);
  // removedBefore[k]: the free bytes of the first k free blocks; firstHole[page]: the first free
  // block at or after the page's start (pages of 4 KB of the old heap).
  const size_t holes = gHoles.size();
  gRemovedBefore.assign(holes + 1, 0);
  for (size_t k = 0; k < holes; ++k) gRemovedBefore[k + 1] = gRemovedBefore[k] + gHoles[k].second;
  constexpr int kPageShift = 12;
  gFirstHole.assign(static_cast<size_t>(total >> kPageShift) + 1, static_cast<int32_t>(holes));
  for (size_t k = holes; k-- > 0;) gFirstHole[static_cast<size_t>(gHoles[k].first >> kPageShift)] = static_cast<int32_t>(k);
  for (size_t pg = gFirstHole.size() - 1; pg-- > 0;) gFirstHole[pg] = std::min(gFirstHole[pg], gFirstHole[pg + 1]);
  char* entries = *MemoIndexHdl();
  const int32_t lim = IndexLimit();
  for (int32_t i = 1; i <= lim; ++i) {
    const int32_t e = RdI32(entries + 4 * i);
    if (e == -1) continue;
    size_t k = static_cast<size_t>(gFirstHole[static_cast<size_t>(e >> kPageShift)]);
    while (k < holes && gHoles[k].first < e) ++k;
    WrI32(entries + 4 * i, e - gRemovedBefore[k]);
  }
  gKnow.freeBlocks.Clear();
  NoteHandles();
  PopCursor();
}

}  // namespace

void CompactMemoHeap(tb::Handle heap) {
  const int32_t total = CheckedHeapSize(heap);
  if (total <= kMemoHeapHeadSize || IsCompacted(heap)) return;
  if (BlocksKnown(heap) && gKnow.freeBlocks.LargestKeyFitting(kMinBlock) == 0) {
    // No free block after the first: the walk would find nothing to remove.
    PushCursor(2);
    SetCompacted(heap, 1);
    PopCursor();
    return;
  }
  PushCursor(2);
  char* p = *heap;
  int32_t end = total;
  gRemovedSizes.clear();
  if (OwnersKnown(heap) && gKnow.pendingInd == 0 && gKnow.orphanInd == 0) {
    CompactKnownHeap(heap, total);
    PopCursor();
    return;
  }
  const int32_t firstSize = SoundBlockSize(p, kMemoHeapHeadSize, total);
  if (firstSize > 0) {
    // One pass: runs of kept blocks slide down over the free blocks before them. A damaged block
    // ends the walk; it and everything after it move down as one piece.
    int32_t to = kMemoHeapHeadSize + firstSize;  // where the next kept byte goes
    int32_t run = to;                             // start of the kept run not yet moved
    for (int32_t at = run; at < total;) {
      const int32_t size = SoundBlockSize(p, at, total);
      if (size == 0) break;
      if (RdI32(p + at) == 0) {
        if (to != run) std::memmove(p + to, p + run, static_cast<size_t>(at - run));
        to += at - run;
        run = at + size;
        gRemovedSizes.push_back(size);
      }
      at += size;
    }
    if (to != run) std::memmove(p + to, p + run, static_cast<size_t>(total - run));
    end = to + (total - run);
  }
  SetCompacted(heap, 1);
  if (end < total) {
    if (heap == gKnow.heap) ForgetBlocks();
    WrI32(p, end);
    SetHdlSize(heap, end);  // shrinking keeps the block
    if (GetHdlSize(heap) >= total) LayOutLeftovers(*heap, total, end);
    RebuildMemoIndex(heap);
  }
  PopCursor();
}

void RebuildMemoIndex(tb::Handle heap) {
  const int32_t total = CheckedHeapSize(heap);
  tb::Handle index = MemoIndexHdl();
  if (total == 0 || index == nullptr || *index == nullptr) return;
  if (heap == MemoHeapHdl()) {
    PushCursor(2);
    LearnHeap(heap, total, true);
    PopCursor();
    return;
  }
  if (heap == gKnow.heap) ForgetBlocks();
  ForgetOwners();  // the current index is written from another heap
  gKnow.entries = false;
  PushCursor(2);
  const int32_t count = MemoIndCount();
  const int32_t entries = GetHdlSize(index) / 4;
  const char* p = *heap;
  for (int32_t at = kMemoHeapHeadSize; at < total;) {
    const int32_t size = SoundBlockSize(p, at, total);
    if (size == 0) break;
    const int32_t owner = RdI32(p + at);
    // An owner that names no index of this heap (a damaged or foreign block) is skipped.
    if (owner != 0 && owner != INT32_MIN) {
      const int32_t ind = owner < 0 ? -owner : owner;
      if (ind <= count && ind < entries) WrI32(*index + 4 * ind, at + kMemoBlockPrefix);
    }
    at += size;
  }
  PopCursor();
}

namespace {

// What an allocation changed: the free block at found (size foundSize) shrank or was used whole,
// and the block at start (size need) got its owner.
void NoteAllocation(int32_t total, int32_t found, int32_t foundSize, int32_t start, int32_t need,
                    int32_t owner) {
  if (start != found) {
    NoteFreeBlock(total, found, foundSize - need, true);
  } else {
    NoteFreeBlock(total, found, 0, false);
  }
  if (owner == 0) {
    NoteFreeBlock(total, start, need, true);  // a free block without a free header
    return;
  }
  if (!gKnow.owners) return;
  if (owner == INT32_MIN) return;  // claims no index
  const int32_t ind = owner < 0 ? -owner : owner;
  if (ind > gKnow.maxClaim) gKnow.maxClaim = ind;
  if (gKnow.pendingInd != 0 || gKnow.orphanInd != 0 || ind > IndexLimit()) {
    ForgetOwners();
    return;
  }
  gKnow.pendingInd = ind;
  gKnow.pendingNew = start + kMemoBlockPrefix;
  gKnow.pendingOld = EntryOf(ind);
}

// Nothing fits: room is made for need bytes. The free blocks after the first are removed only when
// they are a quarter of the heap or more (or not known), because removing them moves every block
// after the first of them; and the heap grows by half its size when that is more than need, so that
// the moves of growth and compaction come once for so many bytes allocated or freed, not once every
// few allocations. Where that growth is refused, the heap grows by need alone.
bool MakeRoom(tb::Handle heap, int32_t need) {
  const int32_t total = CheckedHeapSize(heap);
  const bool known = heap == MemoHeapHdl() && BlocksKnown(heap);
  if (!known || gKnow.freeBlocks.TotalSize() * 4 >= total) CompactMemoHeap(heap);
  const int32_t size = CheckedHeapSize(heap);
  const int64_t half = std::min<int64_t>(size / 2, int64_t{kMaxHeapSize} - size) & ~int64_t{7};
  if (half > need && half > kMemoGrowStep && GrowMemoHeap(heap, static_cast<int32_t>(half))) return true;
  return GrowMemoHeap(heap, need);
}

}  // namespace

bool AllocMemoBlock(tb::Handle heap, int32_t bodySize, int32_t owner, int32_t* offset) {
  if (offset != nullptr) *offset = -1;
  if (offset == nullptr || bodySize < kMinBlock || bodySize % 8 != 0 ||
      bodySize > kMaxHeapSize - kMemoGrowStep) {
    return false;
  }
  const int32_t need = bodySize + kMemoBlockPrefix;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int32_t total = CheckedHeapSize(heap);
    if (total == 0) break;
    char* p = *heap;
    int32_t found = -1;
    int32_t foundSize = 0;
    const int32_t firstSize = SoundBlockSize(p, kMemoHeapHeadSize, total);
    bool known = heap == MemoHeapHdl() && BlocksKnown(heap);
    if (firstSize > 0 && RdI32(p + kMemoHeapHeadSize) == 0 && FitsBlock(firstSize, need)) {
      found = kMemoHeapHeadSize;
      foundSize = firstSize;
    } else if (firstSize > 0 && !IsCompacted(heap)) {
      if (!known && heap == MemoHeapHdl()) {
        LearnHeap(heap, total, false);
        known = gKnow.blocks;
      }
      if (known) {
        // The first free block in address order that is big enough: sizes are multiples of 8, so
        // every block of at least need bytes fits.
        const int32_t key = gKnow.freeBlocks.LargestKeyFitting(need);
        if (key > 0) {
          const int32_t at = total - key;
          if (SoundBlockSize(p, at, total) == gKnow.freeBlocks.SizeAt(key) && RdI32(p + at) == 0) {
            found = at;
            foundSize = gKnow.freeBlocks.SizeAt(key);
          } else {
            ForgetBlocks();
            known = false;
          }
        }
      }
    }
    if (found < 0 && firstSize > 0 && !IsCompacted(heap) && !known) {
      for (int32_t at = kMemoHeapHeadSize + firstSize; at < total;) {
        const int32_t size = SoundBlockSize(p, at, total);
        if (size == 0) break;
        if (RdI32(p + at) == 0 && FitsBlock(size, need)) {
          found = at;
          foundSize = size;
          break;
        }
        at += size;
      }
    }
    if (found >= 0) {
      int32_t start = found;
      if (foundSize >= need + 8) {
        // The front of the free block stays free (its header kept); the new block is its end.
        WrI32(p + found + 4, foundSize - need);
        start = found + foundSize - need;
      }
      WrI32(p + start, owner);
      WrI32(p + start + 4, need);
      *offset = start + kMemoBlockPrefix;
      if (known) NoteAllocation(total, found, foundSize, start, need, owner);
      return true;
    }
    if (attempt == 1) break;
    if (!MakeRoom(heap, need)) break;
  }
  AlertMemoFull();
  return false;
}

namespace {

// An owner change of the block at offset from was to owner, as it bears on the index (owners known).
void NoteOwnerChange(int32_t offset, int32_t was, int32_t owner) {
  if (was == owner) return;
  if (was == 0 || was == INT32_MIN || owner == INT32_MIN) {
    ForgetOwners();
    return;
  }
  const int32_t ind = was < 0 ? -was : was;
  if (owner != 0) {
    // A deleted element's block marked live again or the other way: the same index.
    if (owner != -was) ForgetOwners();
    return;
  }
  if (gKnow.pendingInd == ind && offset == gKnow.pendingOld) return;  // the block a rewrite replaces
  if (gKnow.orphanInd == 0 && ind <= IndexLimit() && EntryOf(ind) == offset && gKnow.pendingInd != ind) {
    gKnow.orphanInd = ind;  // its entry is cleared next
    gKnow.orphanOffset = offset;
    return;
  }
  ForgetOwners();
}

}  // namespace

void SetBlockOwner(tb::Handle heap, int32_t offset, int32_t owner) {
  if (offset < kMemoHeapHeadSize + kMemoBlockPrefix) return;
  const int32_t total = CheckedHeapSize(heap);
  const int32_t start = offset - kMemoBlockPrefix;
  int32_t size = SoundBlockSize(*heap, start, total);
  if (size == 0) return;
  char* p = *heap;
  bool known = BlocksKnown(heap);
  if (known && !IsKnownBlockStart(p, total, start, size)) {
    ForgetBlocks();
    known = false;
  } else if (!known && heap == gKnow.heap) {
    ForgetBlocks();
  }
  const int32_t was = RdI32(p + start);
  if (known && gKnow.owners) NoteOwnerChange(offset, was, owner);
  SetCompacted(heap, 0);
  WrI32(p + start, owner);
  if (owner != 0) {
    if (known && was == 0) NoteFreeBlock(total, start, size, false);
    if (known) gKnow.maxClaim = std::max(gKnow.maxClaim, owner == INT32_MIN ? INT32_MAX : (owner < 0 ? -owner : owner));
    return;
  }
  const int32_t next = start + size;
  const int32_t nextSize = next < total ? SoundBlockSize(p, next, total) : 0;
  if (nextSize > 0 && RdI32(p + next) == 0) {
    size += nextSize;
    WrI32(p + start + 4, size);
    if (known) NoteFreeBlock(total, next, 0, false);
  }
  WriteFreeHeader(p + start, size);
  if (known) NoteFreeBlock(total, start, size, true);
}

namespace {

// An entry of the current index about to be written (ind within the count and the index).
void NoteEntryChange(int32_t ind, int32_t value) {
  // EntriesKnown and OwnersKnown with the index looked at once.
  if (!IndexAsNoted()) {
    gKnow.entries = false;
    ForgetOwners();
    return;
  }
  if (gKnow.entries) NoteEntry(ind, value);
  if (!OwnersKnownOfNotedIndex(MemoHeapHdl())) return;
  const int32_t was = EntryOf(ind);
  const char* p = *MemoHeapHdl();
  auto claims = [&](int32_t at) {
    if (at < kMemoHeapHeadSize + kMemoBlockPrefix || at > gKnow.heapSize) return false;
    const int32_t owner = RdI32(p + at - kMemoBlockPrefix);
    return owner == ind || owner == -ind;
  };
  if (gKnow.pendingInd == ind) {
    // The caller of an allocation stores the new block's offset; the block it replaced is free.
    const bool settled = value == gKnow.pendingNew && claims(gKnow.pendingNew) &&
                         (gKnow.pendingOld == -1 || gKnow.pendingOld == gKnow.pendingNew || !claims(gKnow.pendingOld));
    gKnow.pendingInd = 0;
    if (!settled) ForgetOwners();
  } else if (gKnow.orphanInd == ind && value == -1) {
    gKnow.orphanInd = 0;
  } else if (value != was) {
    ForgetOwners();
  }
}

}  // namespace

void FreeMemoInd(int32_t ind) {
  tb::Handle index = MemoIndexHdl();
  if (ind < 1 || ind > MemoIndCount() || index == nullptr || *index == nullptr) return;
  if (static_cast<int64_t>(ind) * 4 + 4 > HdlSizeOf(index)) return;
  NoteEntryChange(ind, -1);
  WrI32(*index + 4 * ind, -1);
  FreeSlotHints()[kHeapSlot] = 0;
}

void SetMemoIndexEntry(int32_t ind, int32_t value) {
  tb::Handle index = MemoIndexHdl();
  if (ind < 1 || ind > MemoIndCount() || index == nullptr || *index == nullptr) return;
  if (static_cast<int64_t>(ind) * 4 + 4 > HdlSizeOf(index)) return;
  NoteEntryChange(ind, value);
  WrI32(*index + 4 * ind, value);
}

void SetMemoOwner(int32_t ind, int32_t owner) {
  tb::Handle index = MemoIndexHdl();
  if (ind < 1 || ind > MemoIndCount() || index == nullptr || *index == nullptr) return;
  if (static_cast<int64_t>(ind) * 4 + 4 > HdlSizeOf(index)) return;
  SetBlockOwner(MemoHeapHdl(), MemoBlockOffset(CurMemoHeapView(), ind), owner);
  if (owner == 0) FreeMemoInd(ind);
}

void DisposePolyMemo(int32_t ind) { SetMemoOwner(ind, 0); }
void DisposeRoofPolyMemo(int32_t ind) { SetMemoOwner(ind, 0); }
void DisposeRoomDataMemo(int32_t ind) { SetMemoOwner(ind, 0); }
void DisposeRoofSideMemo(int32_t ind) { SetMemoOwner(ind, 0); }
void DisposeConnMemo(int32_t ind) { SetMemoOwner(ind, 0); }
void DisposeTextMemo(int32_t ind) { SetMemoOwner(ind, 0); }
void DisposeAddParMemo(int32_t ind) { SetMemoOwner(ind, 0); }
void DisposePictMemo(int32_t ind) { SetMemoOwner(ind, 0); }
void DisposeBezierMemo(int32_t ind) { SetMemoOwner(ind, 0); }
void DisposeLinkMemo(int32_t ind) { SetMemoOwner(ind, 0); }
void DisposeSymbImMemo(int32_t ind) { SetMemoOwner(ind, 0); }
void DisposeGrInMemo(int32_t ind) { SetMemoOwner(ind, 0); }

char* GetMemoBlockAddr(int32_t ind) {
  const int32_t offset = MemoBlockOffset(CurMemoHeapView(), ind);
  return offset < 0 ? nullptr : *MemoHeapHdl() + offset;
}

char* GetMemoData(int32_t ind, int kind) {
  char* k = GetMemoBlockAddr(ind);
  if (k == nullptr || static_cast<uint8_t>(*k) != kind) return nullptr;
  return k + (kMemoBlockHeadSize - kMemoBlockPrefix);
}

int32_t GetMemoPayloadSize(int32_t ind) {
  const char* k = GetMemoBlockAddr(ind);
  return k == nullptr ? -1 : RdI32(k - 4) - kMemoBlockHeadSize;
}

uint16_t CalcMemoCheckSum(const char* block) {
  const int32_t size = RdI32(block + 4);
  // The words are summed in four sums (the total wraps the same way in any order), so that the adds
  // do not wait for one another.
  uint32_t sums[4] = {0, 0, 0, 0};
  int32_t at = kMemoBlockHeadSize;
  for (; at + 16 <= size; at += 16) {
    for (int k = 0; k < 4; ++k) sums[k] += static_cast<uint32_t>(RdI32(block + at + 4 * k));
  }
  for (; at + 4 <= size; at += 4) sums[0] += static_cast<uint32_t>(RdI32(block + at));
  const uint32_t sum = sums[0] + sums[1] + sums[2] + sums[3];
  return static_cast<uint16_t>((sum & 0xFFFFu) + (sum >> 16));
}

bool CheckMemoBlock(char* block) {
  if (RdI32(block) == 0) return true;
  const uint16_t sum = CalcMemoCheckSum(block);
  const bool ok = RdU16(block + 10) == sum;
  WrU16(block + 10, sum);
  return ok;
}

namespace {

// Walks the sound owned blocks (of at least 16 bytes) of the current heap with the heap locked.
template <typename Fn>
void WalkOwnedBlocks(Fn fn) {
  tb::Handle heap = MemoHeapHdl();
  const int32_t total = CheckedHeapSize(heap);
  if (total == 0) return;
  const tb::SignedByte state = LockHdlState(heap);
  char* p = *heap;
  for (int32_t at = kMemoHeapHeadSize; at < total;) {
    const int32_t size = SoundBlockSize(p, at, total);
    if (size == 0) break;
    if (RdI32(p + at) != 0 && size >= kMemoBlockHeadSize) fn(p + at);
    at += size;
  }
  RestoreHdlState(heap, state);
}

}  // namespace

int32_t CheckMemoCheckSums() {
  int32_t bad = 0;
  WalkOwnedBlocks([&](char* block) {
    if (!CheckMemoBlock(block)) ++bad;
  });
  return bad;
}

int32_t UpdMemoCheckSums() {
  WalkOwnedBlocks([](char* block) { WrU16(block + 10, CalcMemoCheckSum(block)); });
  return 0;
}

void UpdMemoCheckSum(int32_t ind) {
  char* k = GetMemoBlockAddr(ind);
  if (k == nullptr) return;
  char* block = k - kMemoBlockPrefix;
  WrU16(block + 10, CalcMemoCheckSum(block));
}

int32_t CountBadMemoCheckSumsSwapped() {
  tb::Handle heap = MemoHeapHdl();
  if (heap == nullptr || *heap == nullptr) return 0;
  // The stored totalSize is in the other byte order; the handle size bounds the walk.
  const int32_t total = GetHdlSize(heap);
  const tb::SignedByte state = LockHdlState(heap);
  const char* p = *heap;
  int32_t bad = 0;
  for (int32_t at = kMemoHeapHeadSize; at <= total - kMinBlock;) {
    const int32_t size = static_cast<int32_t>(Swap32(static_cast<uint32_t>(RdI32(p + at + 4))));
    if (size < kMinBlock || size % 8 != 0 || size > total - at) break;
    const int32_t owner = RdI32(p + at);
    if (owner != 0 && size >= kMemoBlockHeadSize) {
      uint32_t sum = 0;
      for (int32_t w = kMemoBlockHeadSize; w + 4 <= size; w += 4) {
        sum += Swap32(static_cast<uint32_t>(RdI32(p + at + w)));
      }
      const uint16_t check = static_cast<uint16_t>((sum & 0xFFFFu) + (sum >> 16));
      if (Swap16(RdU16(p + at + 10)) != check) ++bad;
    }
    at += size;
  }
  RestoreHdlState(heap, state);
  return bad;
}
