// The Memory Manager over the C heap.
//
// Master pointers live in chunks that are never released, so a handle (the address of its master
// pointer) stays valid until disposed and a stale handle can be recognised. Each block carries a
// 32-byte header in front of its data: the owning master entry (nil for pointer blocks), the logical
// size, the capacity and a magic word. Bytes in use are counted by capacity plus header, and that
// count is held under the ceiling.
//
// Capacities are rounded up to 16 bytes. Under AddressSanitizer the slack between the logical size and
// the capacity is poisoned, so that a read or write past GetHandleSize/GetPtrSize is reported even
// though it stays inside the allocation; this module itself only ever touches bytes below the size.
#include "platform/toolbox/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MX_MEMORY_POISON 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(MX_MEMORY_POISON)
#define MX_MEMORY_POISON 1
#endif
#if defined(MX_MEMORY_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace tb {
namespace {

constexpr uint32_t kEntryMagic = 0x4D505452;  // "MPTR"
constexpr uint32_t kBlockMagic = 0x424C4B31;  // "BLK1"
constexpr uint32_t kDeadMagic = 0xDEADB10C;
constexpr int64_t kDefaultCeiling = int64_t{1} << 40;
constexpr int kEntriesPerChunk = 1024;
constexpr OSErr memSCErr = -116;

struct MasterEntry {
  char* ptr;  // must stay the first member: a Handle is the address of this field
  uint32_t magic;
  uint8_t state;
  uint8_t live;
  MasterEntry* nextFree;
};
static_assert(offsetof(MasterEntry, ptr) == 0);

struct alignas(16) BlockHeader {
  MasterEntry* owner;
  int32_t size;
  int32_t cap;
  uint32_t magic;
  uint32_t pad[3];
};
static_assert(sizeof(BlockHeader) == 32);

OSErr gMemErr = noErr;
int64_t gCeiling = kDefaultCeiling;
void* gApplLimit = nullptr;
int64_t gInUse = 0;
bool gMoveOnResize = false;
MemFaultHook gFaultHook = nullptr;
GrowZoneProcPtr gGrowZone = nullptr;
bool gInGrowZone = false;
Handle gGZSaveHnd = nullptr;
// The master pointer chunks live as long as the process: blocks still allocated when it ends stay
// reachable through them (a zone is given back whole at exit, not block by block), so the exit
// never sees live blocks as lost.
std::vector<std::unique_ptr<MasterEntry[]>>& gChunks = *new std::vector<std::unique_ptr<MasterEntry[]>>;
MasterEntry* gFreeEntries = nullptr;

int32_t RoundCap(Size size) { return (size + 15) & ~15; }
int64_t Footprint(int32_t cap) { return int64_t{cap} + int64_t{sizeof(BlockHeader)}; }

BlockHeader* HeaderOf(char* data) { return reinterpret_cast<BlockHeader*>(data - sizeof(BlockHeader)); }
char* DataOf(BlockHeader* hdr) { return reinterpret_cast<char*>(hdr) + sizeof(BlockHeader); }

// Sets the block's logical size and makes exactly its first `size` bytes addressable: the slack up to
// the capacity is poisoned under AddressSanitizer.
void SetBlockSize(BlockHeader* hdr, Size size) {
  hdr->size = size;
#if defined(MX_MEMORY_POISON)
  char* data = DataOf(hdr);
  ASAN_UNPOISON_MEMORY_REGION(data, static_cast<size_t>(size));
  ASAN_POISON_MEMORY_REGION(data + size, static_cast<size_t>(hdr->cap - size));
#endif
}

MasterEntry* EntryOf(Handle h) { return reinterpret_cast<MasterEntry*>(h); }

bool IsOurEntry(Handle h) {
  if (h == nullptr) return false;
  auto p = reinterpret_cast<uintptr_t>(h);
  for (const auto& chunk : gChunks) {
    auto lo = reinterpret_cast<uintptr_t>(chunk.get());
    auto hi = lo + sizeof(MasterEntry) * kEntriesPerChunk;
    if (p >= lo && p < hi) return (p - lo) % sizeof(MasterEntry) == 0;
  }
  return false;
}

// Checks a handle passed in; sets the error and gives nil when it is nil or not a live handle.
MasterEntry* CheckHandle(Handle h) {
  if (h == nullptr) {
    gMemErr = nilHandleErr;
    return nullptr;
  }
  if (!IsOurEntry(h)) {
    gMemErr = memWZErr;
    return nullptr;
  }
  MasterEntry* e = EntryOf(h);
  if (e->magic != kEntryMagic || !e->live) {
    gMemErr = memWZErr;
    return nullptr;
  }
  return e;
}

MasterEntry* NewEntry() {
  if (gFreeEntries == nullptr) {
    gChunks.push_back(std::make_unique<MasterEntry[]>(kEntriesPerChunk));
    MasterEntry* chunk = gChunks.back().get();
    for (int i = kEntriesPerChunk - 1; i >= 0; --i) {
      chunk[i] = MasterEntry{nullptr, kEntryMagic, 0, 0, gFreeEntries};
      gFreeEntries = &chunk[i];
    }
  }
  MasterEntry* e = gFreeEntries;
  gFreeEntries = e->nextFree;
  e->ptr = nullptr;
  e->state = 0;
  e->live = 1;
  e->nextFree = nullptr;
  return e;
}

void ReleaseEntry(MasterEntry* e) {
  e->ptr = nullptr;
  e->live = 0;
  e->state = 0;
  e->nextFree = gFreeEntries;
  gFreeEntries = e;
}

void FreeBlock(char* data) {
  BlockHeader* hdr = HeaderOf(data);
  gInUse -= Footprint(hdr->cap);
  hdr->magic = kDeadMagic;
#if defined(MX_MEMORY_POISON)
  ASAN_UNPOISON_MEMORY_REGION(data, static_cast<size_t>(hdr->cap));
#endif
  std::free(hdr);
}

// Frees the blocks of unlocked purgeable handles (never the one saved for the grow zone).
int64_t PurgeBlocks(int64_t wanted) {
  int64_t freed = 0;
  for (const auto& chunk : gChunks) {
    for (int i = 0; i < kEntriesPerChunk && freed < wanted; ++i) {
      MasterEntry& e = chunk[i];
      if (!e.live || e.ptr == nullptr) continue;
      if ((e.state & 0x40) == 0 || (e.state & 0x80) != 0) continue;
      if (reinterpret_cast<Handle>(&e) == gGZSaveHnd) continue;
      freed += Footprint(HeaderOf(e.ptr)->cap);
      FreeBlock(e.ptr);
      e.ptr = nullptr;
    }
  }
  return freed;
}

// Makes room for `extra` more bytes under the ceiling: grow-zone procedure first, then purging.
bool EnsureRoom(int64_t extra) {
  if (extra <= 0 || gInUse + extra <= gCeiling) return true;
  if (gGrowZone != nullptr && !gInGrowZone) {
    for (int round = 0; round < 64 && gInUse + extra > gCeiling; ++round) {
      gInGrowZone = true;
      int64_t need = gInUse + extra - gCeiling;
      int32_t got = gGrowZone(static_cast<Size>(need > INT32_MAX ? INT32_MAX : need));
      gInGrowZone = false;
      if (got <= 0) break;
    }
  }
  if (gInUse + extra > gCeiling) PurgeBlocks(gInUse + extra - gCeiling);
  return gInUse + extra <= gCeiling;
}

char* AllocBlock(MasterEntry* owner, Size size, bool clear, int32_t minCap = 0) {
  int32_t cap = RoundCap(size);
  if (minCap > cap) cap = minCap;
  if (!EnsureRoom(Footprint(cap))) return nullptr;
  void* raw = std::malloc(sizeof(BlockHeader) + static_cast<size_t>(cap));
  if (raw == nullptr) return nullptr;
  auto* hdr = static_cast<BlockHeader*>(raw);
  hdr->owner = owner;
  hdr->cap = cap;
  hdr->magic = kBlockMagic;
  gInUse += Footprint(cap);
  char* data = DataOf(hdr);
  // The whole capacity is cleared, so that a cleared block grown in place reads zeros in its new bytes.
  if (clear) std::memset(data, 0, static_cast<size_t>(cap));
  SetBlockSize(hdr, size);
  return data;
}

MemFault AskFault(MemCall call, Size size) { return gFaultHook ? gFaultHook(call, size) : MemFault::kNone; }

Handle NewHandleCommon(Size byteCount, bool clear, MemCall call) {
  if (byteCount < 0) {
    gMemErr = memSCErr;
    return nullptr;
  }
  switch (AskFault(call, byteCount)) {
    case MemFault::kFail:
      gMemErr = memFullErr;
      return nullptr;
    case MemFault::kNilNoError:
      gMemErr = noErr;
      return nullptr;
    case MemFault::kShortBlock:
      if (byteCount > 0) byteCount -= 1;
      break;
    case MemFault::kNone:
      break;
  }
  MasterEntry* e = NewEntry();
  char* data = AllocBlock(e, byteCount, clear);
  if (data == nullptr) {
    ReleaseEntry(e);
    gMemErr = memFullErr;
    return nullptr;
  }
  e->ptr = data;
  gMemErr = noErr;
  return reinterpret_cast<Handle>(e);
}

Ptr NewPtrCommon(Size byteCount, bool clear, MemCall call) {
  if (byteCount < 0) {
    gMemErr = memSCErr;
    return nullptr;
  }
  switch (AskFault(call, byteCount)) {
    case MemFault::kFail:
      gMemErr = memFullErr;
      return nullptr;
    case MemFault::kNilNoError:
      gMemErr = noErr;
      return nullptr;
    case MemFault::kShortBlock:
      if (byteCount > 0) byteCount -= 1;
      break;
    case MemFault::kNone:
      break;
  }
  char* data = AllocBlock(nullptr, byteCount, clear);
  gMemErr = data ? noErr : memFullErr;
  return data;
}

BlockHeader* CheckPtr(Ptr p) {
  if (p == nullptr) {
    gMemErr = nilHandleErr;
    return nullptr;
  }
  BlockHeader* hdr = HeaderOf(p);
  if (hdr->magic != kBlockMagic || hdr->owner != nullptr) {
    gMemErr = memWZErr;
    return nullptr;
  }
  return hdr;
}

// Moves a block to fresh memory of at least newSize bytes, keeping min(old size, newSize) bytes. A
// block that grows gets half its old capacity as slack when that fits under the ceiling, so that a
// handle grown step by step is copied a logarithmic number of times, not once per step.
char* MoveBlock(MasterEntry* owner, char* old, Size newSize) {
  BlockHeader* oh = HeaderOf(old);
  int32_t newCap = RoundCap(newSize);
  if (newSize > oh->cap) {
    int64_t slack = RoundCap(static_cast<Size>(std::min<int64_t>(int64_t{oh->cap} + oh->cap / 2, INT32_MAX - 15)));
    if (slack > newCap && gInUse + Footprint(static_cast<int32_t>(slack)) <= gCeiling) {
      newCap = static_cast<int32_t>(slack);
    }
  }
  int64_t extra = Footprint(newCap);  // both blocks exist for a moment
  if (!EnsureRoom(extra)) return nullptr;
  char* data = AllocBlock(owner, newSize, false, newCap);
  if (data == nullptr) return nullptr;
  std::memcpy(data, old, static_cast<size_t>(oh->size < newSize ? oh->size : newSize));
  FreeBlock(old);
  return data;
}

}  // namespace

OSErr MemError() { return gMemErr; }

Handle NewHandle(Size byteCount) { return NewHandleCommon(byteCount, false, MemCall::kNewHandle); }
Handle NewHandleClear(Size byteCount) { return NewHandleCommon(byteCount, true, MemCall::kNewHandleClear); }

Handle NewEmptyHandle() {
  MasterEntry* e = NewEntry();
  gMemErr = noErr;
  return reinterpret_cast<Handle>(e);
}

void DisposeHandle(Handle h) {
  if (h == nullptr) {
    gMemErr = noErr;
    return;
  }
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return;
  if (e->ptr != nullptr) FreeBlock(e->ptr);
  ReleaseEntry(e);
  if (gGZSaveHnd == h) gGZSaveHnd = nullptr;
  gMemErr = noErr;
}

Size GetHandleSize(Handle h) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return 0;
  gMemErr = noErr;
  if (e->ptr == nullptr) return 0;
  return HeaderOf(e->ptr)->size;
}

void SetHandleSize(Handle h, Size newSize) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return;
  if (e->ptr == nullptr) {
    gMemErr = nilHandleErr;
    return;
  }
  if (newSize < 0) {
    gMemErr = memSCErr;
    return;
  }
  switch (AskFault(MemCall::kSetHandleSize, newSize)) {
    case MemFault::kFail:
      gMemErr = memFullErr;
      return;
    case MemFault::kNilNoError:
      gMemErr = noErr;
      return;
    case MemFault::kShortBlock:
      if (newSize > 0) newSize -= 1;
      break;
    case MemFault::kNone:
      break;
  }
  BlockHeader* hdr = HeaderOf(e->ptr);
  bool locked = (e->state & 0x80) != 0;
  if (newSize <= hdr->cap && !(gMoveOnResize && !locked)) {
    SetBlockSize(hdr, newSize);
    gMemErr = noErr;
    return;
  }
  if (locked) {
    // A locked block cannot move, and it has no room to grow where it is.
    gMemErr = memFullErr;
    return;
  }
  Handle savedGZ = gGZSaveHnd;
  gGZSaveHnd = h;
  char* moved = MoveBlock(e, e->ptr, newSize);
  gGZSaveHnd = savedGZ;
  if (moved == nullptr) {
    gMemErr = memFullErr;
    return;
  }
  e->ptr = moved;
  gMemErr = noErr;
}

void EmptyHandle(Handle h) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return;
  if (e->state & 0x80) {
    gMemErr = memLockedErr;
    return;
  }
  if (e->ptr != nullptr) FreeBlock(e->ptr);
  e->ptr = nullptr;
  gMemErr = noErr;
}

void ReallocateHandle(Handle h, Size byteCount) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return;
  if (e->state & 0x80) {
    gMemErr = memLockedErr;
    return;
  }
  if (byteCount < 0) {
    gMemErr = memSCErr;
    return;
  }
  if (e->ptr != nullptr) FreeBlock(e->ptr);
  e->ptr = nullptr;
  char* data = AllocBlock(e, byteCount, false);
  e->ptr = data;
  gMemErr = data ? noErr : memFullErr;
}

Handle RecoverHandle(Ptr p) {
  if (p == nullptr) {
    gMemErr = nilHandleErr;
    return nullptr;
  }
  BlockHeader* hdr = HeaderOf(p);
  if (hdr->magic != kBlockMagic || hdr->owner == nullptr || hdr->owner->ptr != p) {
    gMemErr = memWZErr;
    return nullptr;
  }
  gMemErr = noErr;
  return reinterpret_cast<Handle>(hdr->owner);
}

SignedByte HGetState(Handle h) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return 0;
  gMemErr = noErr;
  return static_cast<SignedByte>(e->state);
}

void HSetState(Handle h, SignedByte flags) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return;
  e->state = static_cast<uint8_t>(flags) & 0xE0;
  gMemErr = noErr;
}

namespace {
void SetStateBits(Handle h, uint8_t set, uint8_t clear) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return;
  e->state = static_cast<uint8_t>((e->state & ~clear) | set);
  gMemErr = noErr;
}
}  // namespace

void HLock(Handle h) { SetStateBits(h, 0x80, 0); }
void HUnlock(Handle h) { SetStateBits(h, 0, 0x80); }
void HPurge(Handle h) { SetStateBits(h, 0x40, 0); }
void HNoPurge(Handle h) { SetStateBits(h, 0, 0x40); }
void HSetRBit(Handle h) { SetStateBits(h, 0x20, 0); }
void HClrRBit(Handle h) { SetStateBits(h, 0, 0x20); }

void MoveHHi(Handle h) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return;
  if (e->state & 0x80) {
    gMemErr = memLockedErr;
    return;
  }
  if (gMoveOnResize && e->ptr != nullptr) {
    char* moved = MoveBlock(e, e->ptr, HeaderOf(e->ptr)->size);
    if (moved != nullptr) e->ptr = moved;
  }
  gMemErr = noErr;
}

void HLockHi(Handle h) {
  MoveHHi(h);
  if (gMemErr == noErr || gMemErr == memLockedErr) HLock(h);
}

Ptr NewPtr(Size byteCount) { return NewPtrCommon(byteCount, false, MemCall::kNewPtr); }
Ptr NewPtrClear(Size byteCount) { return NewPtrCommon(byteCount, true, MemCall::kNewPtrClear); }

void DisposePtr(Ptr p) {
  if (p == nullptr) {
    gMemErr = noErr;
    return;
  }
  if (CheckPtr(p) == nullptr) return;
  FreeBlock(p);
  gMemErr = noErr;
}

Size GetPtrSize(Ptr p) {
  BlockHeader* hdr = CheckPtr(p);
  if (hdr == nullptr) return 0;
  gMemErr = noErr;
  return hdr->size;
}

void SetPtrSize(Ptr p, Size newSize) {
  BlockHeader* hdr = CheckPtr(p);
  if (hdr == nullptr) return;
  if (newSize < 0) {
    gMemErr = memSCErr;
    return;
  }
  // A pointer block never moves: it can only change size within its capacity.
  if (newSize > hdr->cap) {
    gMemErr = memFullErr;
    return;
  }
  SetBlockSize(hdr, newSize);
  gMemErr = noErr;
}

void BlockMove(const void* src, void* dst, Size byteCount) {
  if (byteCount > 0 && src != dst) std::memmove(dst, src, static_cast<size_t>(byteCount));
  gMemErr = noErr;
}

void BlockMoveData(const void* src, void* dst, Size byteCount) { BlockMove(src, dst, byteCount); }

void BlockZero(void* dst, Size byteCount) {
  if (byteCount > 0) std::memset(dst, 0, static_cast<size_t>(byteCount));
}

OSErr HandToHand(Handle* theHndl) {
  if (theHndl == nullptr) return gMemErr = paramErr;
  Handle src = *theHndl;
  MasterEntry* e = CheckHandle(src);
  if (e == nullptr) return gMemErr;
  if (e->ptr == nullptr) return gMemErr = nilHandleErr;
  Size size = HeaderOf(e->ptr)->size;
  Handle copy = NewHandle(size);
  if (copy == nullptr) return gMemErr;
  std::memcpy(*copy, *src, static_cast<size_t>(size));
  *theHndl = copy;
  return gMemErr = noErr;
}

OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, int32_t size) {
  if (dstHndl == nullptr || size < 0) return gMemErr = paramErr;
  Handle h = NewHandle(size);
  if (h == nullptr) return gMemErr;
  if (size > 0) std::memcpy(*h, srcPtr, static_cast<size_t>(size));
  *dstHndl = h;
  return gMemErr = noErr;
}

OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, int32_t size) {
  if (size < 0) return gMemErr = paramErr;
  SetHandleSize(dstHndl, size);
  if (gMemErr != noErr) return gMemErr;
  if (size > 0) std::memmove(*dstHndl, srcPtr, static_cast<size_t>(size));
  return gMemErr = noErr;
}

OSErr PtrAndHand(const void* ptr1, Handle hand2, int32_t size) {
  if (size < 0) return gMemErr = paramErr;
  Size old = GetHandleSize(hand2);
  if (gMemErr != noErr) return gMemErr;
  SetHandleSize(hand2, old + size);
  if (gMemErr != noErr) return gMemErr;
  if (size > 0) std::memmove(*hand2 + old, ptr1, static_cast<size_t>(size));
  return gMemErr = noErr;
}

OSErr HandAndHand(Handle hand1, Handle hand2) {
  Size n = GetHandleSize(hand1);
  if (gMemErr != noErr) return gMemErr;
  Size old = GetHandleSize(hand2);
  if (gMemErr != noErr) return gMemErr;
  SetHandleSize(hand2, old + n);
  if (gMemErr != noErr) return gMemErr;
  // hand1 may be hand2: read its bytes after the resize, from the start of the block.
  if (n > 0) std::memmove(*hand2 + old, *hand1, static_cast<size_t>(n));
  return gMemErr = noErr;
}

int32_t Munger(Handle h, int32_t offset, const void* ptr1, int32_t len1, const void* ptr2, int32_t len2) {
  Size size = GetHandleSize(h);
  if (gMemErr != noErr) return -1;
  if (offset < 0 || offset > size) return -1;
  int32_t target = offset;
  int32_t targetLen;
  if (ptr1 == nullptr) {
    // No search: the target is the len1 bytes at offset (negative: up to the end).
    targetLen = (len1 < 0 || len1 > size - offset) ? size - offset : len1;
  } else {
    if (len1 < 0) return -1;
    targetLen = len1;
    target = -1;
    const char* data = *h;
    for (int32_t i = offset; i + len1 <= size; ++i) {
      if (std::memcmp(data + i, ptr1, static_cast<size_t>(len1)) == 0) {
        target = i;
        break;
      }
    }
    if (target < 0) return -1;
  }
  if (ptr2 == nullptr) return target;  // search only
  if (len2 < 0) return -1;
  int32_t newSize = size - targetLen + len2;
  int32_t tail = size - target - targetLen;
  if (len2 > targetLen) {
    SetHandleSize(h, newSize);
    if (gMemErr != noErr) return -1;
    std::memmove(*h + target + len2, *h + target + targetLen, static_cast<size_t>(tail));
  } else if (len2 < targetLen) {
    std::memmove(*h + target + len2, *h + target + targetLen, static_cast<size_t>(tail));
    SetHandleSize(h, newSize);
  }
  if (len2 > 0) std::memmove(*h + target, ptr2, static_cast<size_t>(len2));
  gMemErr = noErr;
  return target + len2;
}

void SetGrowZone(GrowZoneProcPtr growZone) {
  gGrowZone = growZone;
  gMemErr = noErr;
}
GrowZoneProcPtr GetGrowZone() { return gGrowZone; }
Handle GZSaveHnd() { return gGZSaveHnd; }

int32_t FreeMem() {
  int64_t left = gCeiling - gInUse;
  if (left < 0) left = 0;
  return left > INT32_MAX ? INT32_MAX : static_cast<int32_t>(left);
}

int32_t MaxMem(Size* grow) {
  if (grow) *grow = 0;
  return FreeMem();
}

Size CompactMem(Size) { return FreeMem(); }

void PurgeMem(Size cbNeeded) {
  PurgeBlocks(cbNeeded <= 0 ? INT64_MAX : cbNeeded);
  gMemErr = noErr;
}

void ReserveMem(Size cbNeeded) { gMemErr = EnsureRoom(cbNeeded) ? noErr : memFullErr; }
void MaxApplZone() { gMemErr = noErr; }
void MoreMasters() { gMemErr = noErr; }
void SetApplLimit(void* zoneLimit) {
  gApplLimit = zoneLimit;
  gMemErr = noErr;
}
void* GetApplLimit() { return gApplLimit; }
int32_t StackSpace() { return 1 << 20; }

void SetMemoryCeiling(int64_t bytes) { gCeiling = bytes > 0 ? bytes : kDefaultCeiling; }
int64_t GetMemoryCeiling() { return gCeiling; }
int64_t GetMemoryInUse() { return gInUse; }
void SetMoveOnResize(bool on) { gMoveOnResize = on; }
void SetMemFaultHook(MemFaultHook hook) { gFaultHook = hook; }

bool IsValidHandle(Handle h) {
  OSErr saved = gMemErr;
  bool ok = CheckHandle(h) != nullptr;
  gMemErr = saved;
  return ok;
}

}  // namespace tb
