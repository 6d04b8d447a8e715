#include "database/record_heap.h"

#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "dialogs/alerts.h"
#include "windows/window_services.h"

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

void AlertMemoFull() { StopAlertInd(708, 4, nullptr, 0, false); }

// The heap's size in bytes, after the size check: a totalSize out of step with the handle is set to
// the handle size with one beep. 0 when there is no heap worth the name (nil, or shorter than its
// header).
int32_t CheckedHeapSize(tb::Handle heap) {
  if (heap == nullptr || *heap == nullptr) return 0;
  const int32_t hsize = GetHdlSize(heap);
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
  if (static_cast<int64_t>(ind) * 4 + 4 > GetHdlSize(view.index)) return -1;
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
  return true;
}

void InitMemoHeap() {
  ResetMemoHeap(MemoHeapHdl(), kMemoHeapFormat, kMemoInitialSize);
  ElemCounts()[kHeapSlot] = 0;
  FreeSlotHints()[kHeapSlot] = 0;
}

int32_t NewMemoInd(tb::Handle index, int32_t* count, int32_t* hint, int32_t n) {
  if (index == nullptr || count == nullptr || hint == nullptr || n < 1 || *count < 0) return 0;
  const int32_t entries = GetHdlSize(index) / 4;
  // Reuse the first free index after the hint, within the entries the handle really holds.
  const int32_t start = *hint < 0 ? 0 : *hint;
  const int32_t last = *count < entries - 1 ? *count : entries - 1;
  for (int32_t i = start + 1; i <= last; ++i) {
    if (RdI32(*index + 4 * i) == -1) {
      *hint = i;
      return i;
    }
  }
  const int64_t wanted = static_cast<int64_t>(n) * (static_cast<int64_t>(*count) + 2);
  // A count that runs ahead of the entries the index holds (a damaged plan) is followed only as far
  // as the heap could hold blocks for (16 bytes at least each); beyond that the count is not to be
  // trusted with an allocation.
  tb::Handle heap = MemoHeapHdl();
  const int32_t room = heap == nullptr || *heap == nullptr ? 0 : (GetHdlSize(heap) - kMemoHeapHeadSize) / 16;
  if (*count > entries - 1 && *count > room) return 0;
  if (entries < wanted) {
    // Grow by n x 10 entries, and at least to the entries the new index needs.
    int64_t grown = static_cast<int64_t>(entries) + 10 * static_cast<int64_t>(n);
    if (grown < wanted) grown = wanted;
    if (grown * 4 > kMaxHeapSize ||
        !ResizeOrKeep(index, static_cast<int32_t>(grown * 4))) {
      AlertMemoFull();
      return 0;
    }
    for (int64_t i = entries; i < grown; ++i) WrI32(*index + 4 * i, -1);
  }
  *count += 1;
  *hint = *count;
  WrI32(*index + 4 * *count, -1);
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
  if (!ResizeOrKeep(index, static_cast<int32_t>(entries * 4))) {
    return false;
  }
  for (int64_t i = count + 1; i < entries; ++i) WrI32(*index + 4 * i, -1);
  for (int64_t i = oldEntries; i <= count && i < entries; ++i) WrI32(*index + 4 * i, -1);
  count += n;
  return true;
}

bool GrowMemoHeap(tb::Handle heap, int32_t need) {
  const int32_t oldSize = CheckedHeapSize(heap);
  if (oldSize == 0 || need < 0) return false;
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
  RebuildMemoIndex(heap);
  return ok;
}

namespace {

// Sizes of the blocks the running compaction removed, in address order.
std::vector<int32_t> gRemovedSizes;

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

}  // namespace

void CompactMemoHeap(tb::Handle heap) {
  const int32_t total = CheckedHeapSize(heap);
  if (total <= kMemoHeapHeadSize || IsCompacted(heap)) return;
  PushCursor(2);
  char* p = *heap;
  int32_t end = total;
  gRemovedSizes.clear();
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
    if (firstSize > 0 && RdI32(p + kMemoHeapHeadSize) == 0 && FitsBlock(firstSize, need)) {
      found = kMemoHeapHeadSize;
      foundSize = firstSize;
    } else if (firstSize > 0 && !IsCompacted(heap)) {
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
      return true;
    }
    if (attempt == 1) break;
    CompactMemoHeap(heap);
    if (!GrowMemoHeap(heap, need)) break;
  }
  AlertMemoFull();
  return false;
}

void SetBlockOwner(tb::Handle heap, int32_t offset, int32_t owner) {
  if (offset < kMemoHeapHeadSize + kMemoBlockPrefix) return;
  const int32_t total = CheckedHeapSize(heap);
  const int32_t start = offset - kMemoBlockPrefix;
  int32_t size = SoundBlockSize(*heap, start, total);
  if (size == 0) return;
  char* p = *heap;
  SetCompacted(heap, 0);
  WrI32(p + start, owner);
  if (owner != 0) return;
  const int32_t next = start + size;
  const int32_t nextSize = next < total ? SoundBlockSize(p, next, total) : 0;
  if (nextSize > 0 && RdI32(p + next) == 0) {
    size += nextSize;
    WrI32(p + start + 4, size);
  }
  WriteFreeHeader(p + start, size);
}

void FreeMemoInd(int32_t ind) {
  tb::Handle index = MemoIndexHdl();
  if (ind < 1 || ind > MemoIndCount() || index == nullptr || *index == nullptr) return;
  if (static_cast<int64_t>(ind) * 4 + 4 > GetHdlSize(index)) return;
  WrI32(*index + 4 * ind, -1);
  FreeSlotHints()[kHeapSlot] = 0;
}

void SetMemoOwner(int32_t ind, int32_t owner) {
  tb::Handle index = MemoIndexHdl();
  if (ind < 1 || ind > MemoIndCount() || index == nullptr || *index == nullptr) return;
  if (static_cast<int64_t>(ind) * 4 + 4 > GetHdlSize(index)) return;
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
  uint32_t sum = 0;
  for (int32_t at = kMemoBlockHeadSize; at + 4 <= size; at += 4) {
    sum += static_cast<uint32_t>(RdI32(block + at));
  }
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
