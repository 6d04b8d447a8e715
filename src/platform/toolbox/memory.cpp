// The Memory Manager over the C heap.
//
// Master pointers live in chunks that are never released, so a handle (the address of its master
// pointer) stays valid until disposed and a stale handle can be recognised. Chunks are aligned to
// their size and their addresses kept in a hash table, so recognising a handle takes constant time
// however many chunks there are; purgeable handles are marked in a bitmap over the entries (in
// chunk order), so purging visits only them. Each block carries a
// 32-byte header right in front of its data: the owning master entry (nil for pointer blocks), the
// logical size, the capacity, a magic word and the room kept before the header. Bytes in use are
// counted by room, header and capacity, and that count is held under the ceiling.
//
// Room before the header exists only in handles resized at their front (SetHandleSizeFront): the
// header then moves back into it, so that a handle lengthened at its front again and again is copied
// a logarithmic number of times.
//
// Capacities are rounded up to 16 bytes. Under AddressSanitizer the slack between the logical size and
// the capacity is poisoned, so that a read or write past GetHandleSize/GetPtrSize is reported even
// though it stays inside the allocation; this module itself only ever touches bytes below the size.
#include "platform/toolbox/memory.h"
#include "platform/toolbox/memory_disposals.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include <unistd.h>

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
constexpr uintptr_t kChunkBytes = 32768;  // kEntriesPerChunk entries of 32 bytes, and their alignment
constexpr OSErr memSCErr = -116;

struct MasterEntry {
  char* ptr;  // must stay the first member: a Handle is the address of this field
  MasterEntry* nextFree;
  uint32_t magic;
  uint32_t serial;  // chunk number x kEntriesPerChunk + place in the chunk
  uint8_t state;
  uint8_t live;
};
static_assert(offsetof(MasterEntry, ptr) == 0);
static_assert(sizeof(MasterEntry) * kEntriesPerChunk == kChunkBytes);

// 32 bytes keep the data of a fresh block 16-byte aligned; a block resized at its front moves its
// header in steps of 8, so the header needs 8-byte alignment only.
struct BlockHeader {
  MasterEntry* owner;
  int32_t size;
  int32_t cap;
  uint32_t magic;
  int32_t front;  // bytes of room between the start of the allocation and this header
  uint32_t pad[2];
};
static_assert(sizeof(BlockHeader) == 32 && alignof(BlockHeader) == 8);

OSErr gMemErr = noErr;
int64_t gCeiling = kDefaultCeiling;
void* gApplLimit = nullptr;
int64_t gInUse = 0;
bool gMoveOnResize = false;
MemFaultHook gFaultHook = nullptr;
GrowZoneProcPtr gGrowZone = nullptr;
bool gInGrowZone = false;
Handle gGZSaveHnd = nullptr;
// Rises whenever a block's size or address may have changed or a handle died (BlockChangeCounter).
uint64_t gBlockChanges = 0;
// The master pointer chunks live as long as the process: blocks still allocated when it ends stay
// reachable through them (a zone is given back whole at exit, not block by block), so the exit
// never sees live blocks as lost.
std::vector<MasterEntry*>& gChunks = *new std::vector<MasterEntry*>;
MasterEntry* gFreeEntries = nullptr;
// Open addressing over chunk addresses (0 = empty), at most half full.
std::vector<uintptr_t>& gChunkTable = *new std::vector<uintptr_t>;
// Bit per entry serial: the handle is live and its purge bit is set; with a summary bit per word.
std::vector<uint64_t>& gPurgeable = *new std::vector<uint64_t>;
std::vector<uint64_t>& gPurgeableWords = *new std::vector<uint64_t>;

// The test switch that fills undefined bytes: its seed (0: off), the state of its pattern, and whether
// the environment was read.
uint32_t gFillSeed = 0;
uint64_t gFillState = 0;
bool gFillRead = false;

void StartFill(uint32_t seed) {
  gFillSeed = seed;
  gFillState = 0x9E3779B97F4A7C15ull ^ (uint64_t{seed} * 0xBF58476D1CE4E5B9ull);
  gFillRead = true;
}

void ReadFillSwitch() {
  gFillRead = true;
  const char* v = std::getenv("MX_FILL_NEW_BYTES");
  if (v == nullptr || *v == 0) return;
  char* end = nullptr;
  unsigned long n = std::strtoul(v, &end, 10);
  uint32_t seed = static_cast<uint32_t>(n);
  if (end == v || *end != 0 || seed == 0) {
    seed = static_cast<uint32_t>(std::time(nullptr)) ^ (static_cast<uint32_t>(getpid()) << 16);
    if (seed == 0) seed = 1;
    std::fprintf(stderr, "MX_FILL_NEW_BYTES=%u\n", seed);
  }
  StartFill(seed);
}

// Fills bytes that a call leaves undefined when the test switch is on: one word of the pattern per
// call, with no zero byte, repeated over the bytes.
void FillUndefined(char* at, int64_t n) {
  if (!gFillRead) ReadFillSwitch();
  if (gFillSeed == 0 || n <= 0) return;
  gFillState ^= gFillState << 13;
  gFillState ^= gFillState >> 7;
  gFillState ^= gFillState << 17;
  const uint64_t word = gFillState | 0x0101010101010101ull;
  char bytes[8];
  std::memcpy(bytes, &word, 8);
  for (int64_t i = 0; i < n; ++i) at[i] = bytes[i & 7];
}

// The largest block: its capacity, rounded up to 16 bytes, still fits a 32-bit size. A bigger request
// can never be met and is refused as memory full before any rounding.
constexpr Size kMaxBlockSize = INT32_MAX - 15;
bool TooBig(Size size) { return size > kMaxBlockSize; }

int32_t RoundCap(Size size) { return (size + 15) & ~15; }
int64_t Footprint(int32_t cap) { return int64_t{cap} + int64_t{sizeof(BlockHeader)}; }
int64_t BlockFootprint(const BlockHeader* hdr) { return Footprint(hdr->cap) + hdr->front; }

BlockHeader* HeaderOf(char* data) { return reinterpret_cast<BlockHeader*>(data - sizeof(BlockHeader)); }
char* DataOf(BlockHeader* hdr) { return reinterpret_cast<char*>(hdr) + sizeof(BlockHeader); }

// Sets the block's logical size and makes exactly its first `size` bytes addressable: the slack up to
// the capacity is poisoned under AddressSanitizer.
void SetBlockSize(BlockHeader* hdr, Size size) {
  ++gBlockChanges;
  hdr->size = size;
#if defined(MX_MEMORY_POISON)
  char* data = DataOf(hdr);
  ASAN_UNPOISON_MEMORY_REGION(data, static_cast<size_t>(size));
  ASAN_POISON_MEMORY_REGION(data + size, static_cast<size_t>(hdr->cap - size));
#endif
}

MasterEntry* EntryOf(Handle h) { return reinterpret_cast<MasterEntry*>(h); }

size_t ChunkSlot(uintptr_t chunk, size_t mask) {
  return static_cast<size_t>(((chunk / kChunkBytes) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

uintptr_t gLastChunk = 1;  // the chunk last found (1: none), looked at first

bool IsOurChunk(uintptr_t chunk) {
  if (chunk == gLastChunk) return true;
  if (gChunkTable.empty()) return false;
  const size_t mask = gChunkTable.size() - 1;
  for (size_t i = ChunkSlot(chunk, mask);; i = (i + 1) & mask) {
    if (gChunkTable[i] == chunk) {
      gLastChunk = chunk;
      return true;
    }
    if (gChunkTable[i] == 0) return false;
  }
}

void AddChunkToTable(uintptr_t chunk) {
  if ((gChunks.size() + 1) * 2 > gChunkTable.size()) {
    std::vector<uintptr_t> bigger(gChunkTable.empty() ? 64 : gChunkTable.size() * 2, 0);
    gChunkTable.swap(bigger);
    for (MasterEntry* c : gChunks) AddChunkToTable(reinterpret_cast<uintptr_t>(c));
    if (IsOurChunk(chunk)) return;
  }
  const size_t mask = gChunkTable.size() - 1;
  size_t i = ChunkSlot(chunk, mask);
  while (gChunkTable[i] != 0) i = (i + 1) & mask;
  gChunkTable[i] = chunk;
}

inline bool IsOurEntry(Handle h) {
  auto p = reinterpret_cast<uintptr_t>(h);
  if (p % sizeof(MasterEntry) != 0) return false;
  const uintptr_t chunk = p & ~(kChunkBytes - 1);
  return chunk == gLastChunk || (h != nullptr && IsOurChunk(chunk));
}

// Keeps the purgeable bitmap in step with an entry's state.
void NotePurgeable(const MasterEntry* e) {
  const bool on = e->live != 0 && (e->state & 0x40) != 0;
  const size_t w = e->serial / 64;
  const uint64_t bit = uint64_t{1} << (e->serial % 64);
  if (on) {
    gPurgeable[w] |= bit;
    gPurgeableWords[w / 64] |= uint64_t{1} << (w % 64);
  } else if (gPurgeable[w] & bit) {
    gPurgeable[w] &= ~bit;
    if (gPurgeable[w] == 0) gPurgeableWords[w / 64] &= ~(uint64_t{1} << (w % 64));
  }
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
    auto* chunk = static_cast<MasterEntry*>(std::aligned_alloc(kChunkBytes, kChunkBytes));
    if (chunk == nullptr) std::abort();
    const auto first = static_cast<uint32_t>(gChunks.size() * kEntriesPerChunk);
    AddChunkToTable(reinterpret_cast<uintptr_t>(chunk));
    gChunks.push_back(chunk);
    gPurgeable.resize(gChunks.size() * kEntriesPerChunk / 64, 0);
    gPurgeableWords.resize((gPurgeable.size() + 63) / 64, 0);
    for (int i = kEntriesPerChunk - 1; i >= 0; --i) {
      chunk[i] = MasterEntry{nullptr, gFreeEntries, kEntryMagic, first + static_cast<uint32_t>(i), 0, 0};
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

// Handles disposed so far: a handle's address can stand for another block only after one more.
uint64_t gHandlesReleased = 0;

void ReleaseEntry(MasterEntry* e) {
  ++gHandlesReleased;
  ++gBlockChanges;
  e->ptr = nullptr;
  e->live = 0;
  e->state = 0;
  NotePurgeable(e);
  e->nextFree = gFreeEntries;
  gFreeEntries = e;
}

void FreeBlock(char* data) {
  ++gBlockChanges;
  BlockHeader* hdr = HeaderOf(data);
  gInUse -= BlockFootprint(hdr);
  hdr->magic = kDeadMagic;
  char* raw = reinterpret_cast<char*>(hdr) - hdr->front;
#if defined(MX_MEMORY_POISON)
  ASAN_UNPOISON_MEMORY_REGION(raw, static_cast<size_t>(hdr->front));
  ASAN_UNPOISON_MEMORY_REGION(data, static_cast<size_t>(hdr->cap));
#endif
  std::free(raw);
}

// Frees the blocks of unlocked purgeable handles in the order of their entries (never the one saved
// for the grow zone), going through the purgeable ones only.
int64_t PurgeBlocks(int64_t wanted) {
  int64_t freed = 0;
  for (size_t s = 0; s < gPurgeableWords.size() && freed < wanted; ++s) {
    for (uint64_t words = gPurgeableWords[s]; words != 0 && freed < wanted; words &= words - 1) {
      const size_t w = s * 64 + static_cast<size_t>(std::countr_zero(words));
      for (uint64_t bits = gPurgeable[w]; bits != 0 && freed < wanted; bits &= bits - 1) {
        const size_t serial = w * 64 + static_cast<size_t>(std::countr_zero(bits));
        MasterEntry& e = gChunks[serial / kEntriesPerChunk][serial % kEntriesPerChunk];
        if (e.ptr == nullptr || (e.state & 0x80) != 0) continue;
        if (reinterpret_cast<Handle>(&e) == gGZSaveHnd) continue;
        freed += BlockFootprint(HeaderOf(e.ptr));
        FreeBlock(e.ptr);
        e.ptr = nullptr;
      }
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
  hdr->front = 0;
  gInUse += Footprint(cap);
  char* data = DataOf(hdr);
  // The whole capacity is cleared: the bytes a later resize adds are undefined, but they then hold
  // no leftover data.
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
  if (TooBig(byteCount)) {
    gMemErr = memFullErr;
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
  if (!clear) FillUndefined(data, byteCount);
  gMemErr = noErr;
  return reinterpret_cast<Handle>(e);
}

Ptr NewPtrCommon(Size byteCount, bool clear, MemCall call) {
  if (byteCount < 0) {
    gMemErr = memSCErr;
    return nullptr;
  }
  if (TooBig(byteCount)) {
    gMemErr = memFullErr;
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
  if (data != nullptr && !clear) FillUndefined(data, byteCount);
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

// Poisons the room in front of a block's header under AddressSanitizer.
void GuardRoom(BlockHeader* hdr) {
#if defined(MX_MEMORY_POISON)
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(hdr) - hdr->front, static_cast<size_t>(hdr->front));
#else
  (void)hdr;
#endif
}

// Grows a block's allocation with realloc, so that the allocator can extend it where it lies or
// move its pages without copying: the block then has `room` bytes in front of its header (at least
// what it had), a capacity of `cap` (at least what it had) and the given size; its old bytes move to
// data offset `at`. Nil when the memory cannot be had, the block unchanged.
char* GrowBlock(char* old, int32_t room, int32_t cap, Size size, Size at) {
  BlockHeader hdr = *HeaderOf(old);
  if (!EnsureRoom(Footprint(cap) + room)) return nullptr;  // counted as if both blocks existed
  char* raw = reinterpret_cast<char*>(HeaderOf(old)) - hdr.front;
  const size_t oldTotal = static_cast<size_t>(hdr.front) + sizeof(BlockHeader) + static_cast<size_t>(hdr.cap);
#if defined(MX_MEMORY_POISON)
  ASAN_UNPOISON_MEMORY_REGION(raw, oldTotal);
#endif
  char* grown = static_cast<char*>(std::realloc(raw, static_cast<size_t>(room) + sizeof(BlockHeader) + static_cast<size_t>(cap)));
  if (grown == nullptr) {
    GuardRoom(HeaderOf(old));
    SetBlockSize(HeaderOf(old), hdr.size);
    return nullptr;
  }
  (void)oldTotal;
  gInUse -= BlockFootprint(&hdr);
  char* data = grown + room + sizeof(BlockHeader);
  char* was = grown + hdr.front + sizeof(BlockHeader);
  if (hdr.size > 0 && was != data + at) std::memmove(data + at, was, static_cast<size_t>(hdr.size));
  hdr.front = room;
  hdr.cap = cap;
  std::memcpy(data - sizeof(BlockHeader), &hdr, sizeof hdr);
  gInUse += BlockFootprint(&hdr);
  GuardRoom(HeaderOf(data));
  SetBlockSize(HeaderOf(data), size);
  return data;
}

// Gives a block a new size beyond its capacity, or moves it (the debug switch, MoveHHi): a block
// that grows gets half its old capacity as slack when that fits under the ceiling, so that a handle
// grown step by step is reallocated a logarithmic number of times, not once per step. Growth goes
// through realloc; a move takes fresh memory and copies min(old size, newSize) bytes.
char* MoveBlock(MasterEntry* owner, char* old, Size newSize, bool move) {
  BlockHeader* oh = HeaderOf(old);
  int32_t newCap = RoundCap(newSize);
  if (newSize > oh->cap) {
    int64_t slack = RoundCap(static_cast<Size>(std::min<int64_t>(int64_t{oh->cap} + oh->cap / 2, INT32_MAX - 15)));
    if (slack > newCap && gInUse + Footprint(static_cast<int32_t>(slack)) <= gCeiling) {
      newCap = static_cast<int32_t>(slack);
    }
    if (!move) return GrowBlock(old, oh->front, newCap, newSize, 0);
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

const uint64_t* BlockChangeCounter() { return &gBlockChanges; }

Size GetHandleSize(Handle h) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return 0;
  gMemErr = noErr;
  if (e->ptr == nullptr) return 0;
  return HeaderOf(e->ptr)->size;
}

namespace {

// The checks and the fault hook shared by the resizing calls. Gives the entry to resize, with the
// size the hook may have shortened; nil when the call ends here (MemError set).
MasterEntry* BeginResize(Handle h, Size* newSize) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return nullptr;
  if (e->ptr == nullptr) {
    gMemErr = nilHandleErr;
    return nullptr;
  }
  if (*newSize < 0) {
    gMemErr = memSCErr;
    return nullptr;
  }
  if (TooBig(*newSize)) {
    gMemErr = memFullErr;
    return nullptr;
  }
  switch (AskFault(MemCall::kSetHandleSize, *newSize)) {
    case MemFault::kFail:
      gMemErr = memFullErr;
      return nullptr;
    case MemFault::kNilNoError:
      gMemErr = noErr;
      return nullptr;
    case MemFault::kShortBlock:
      if (*newSize > 0) *newSize -= 1;
      break;
    case MemFault::kNone:
      break;
  }
  return e;
}

// Moves the header of a block by delta bytes (a multiple of 8; negative: back into the room before
// it), keeping every data byte where it is: the data then starts delta bytes later and its size and
// capacity change by -delta.
char* ShiftHeader(char* data, int32_t delta) {
  BlockHeader* hdr = HeaderOf(data);
  BlockHeader moved = *hdr;
  moved.front += delta;
  moved.cap -= delta;
  moved.size -= delta;
  char* newData = data + delta;
#if defined(MX_MEMORY_POISON)
  if (delta < 0) ASAN_UNPOISON_MEMORY_REGION(newData - sizeof(BlockHeader), sizeof(BlockHeader) - delta);
#endif
  std::memcpy(newData - sizeof(BlockHeader), &moved, sizeof moved);
#if defined(MX_MEMORY_POISON)
  char* raw = newData - sizeof(BlockHeader) - moved.front;
  ASAN_POISON_MEMORY_REGION(raw, static_cast<size_t>(moved.front));
#endif
  return newData;
}

}  // namespace

void SetHandleSize(Handle h, Size newSize) {
  MasterEntry* e = BeginResize(h, &newSize);
  if (e == nullptr) return;
  BlockHeader* hdr = HeaderOf(e->ptr);
  bool locked = (e->state & 0x80) != 0;
  const Size oldSize = hdr->size;
  if (newSize <= hdr->cap && !(gMoveOnResize && !locked)) {
    SetBlockSize(hdr, newSize);
    if (newSize > oldSize) FillUndefined(e->ptr + oldSize, newSize - oldSize);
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
  char* moved = MoveBlock(e, e->ptr, newSize, gMoveOnResize);
  gGZSaveHnd = savedGZ;
  if (moved == nullptr) {
    gMemErr = memFullErr;
    return;
  }
  e->ptr = moved;
  if (newSize > oldSize) FillUndefined(moved + oldSize, newSize - oldSize);
  gMemErr = noErr;
}

void SetHandleSizeFront(Handle h, Size newSize) {
  MasterEntry* e = BeginResize(h, &newSize);
  if (e == nullptr) return;
  BlockHeader* hdr = HeaderOf(e->ptr);
  const bool locked = (e->state & 0x80) != 0;
  const Size oldSize = hdr->size;
  const int32_t delta = oldSize - newSize;  // where the data's new start lies from the old one
  // In place: the header moves by whole 8-byte steps within the block's room.
  if (delta % 8 == 0 && !(gMoveOnResize && !locked) && -delta <= hdr->front &&
      int64_t{hdr->cap} - delta >= newSize) {
    char* data = ShiftHeader(e->ptr, delta);
    e->ptr = data;
    SetBlockSize(HeaderOf(data), newSize);
    FillUndefined(data, -delta);
    gMemErr = noErr;
    return;
  }
  if (locked) {
    gMemErr = memFullErr;
    return;
  }
  // A bigger block with room in front of half the new size (when that fits under the ceiling), the
  // kept bytes at its end.
  int32_t room = static_cast<int32_t>(std::min<int64_t>(int64_t{newSize} / 2, INT32_MAX / 4)) & ~15;
  const int32_t cap = RoundCap(newSize);
  if (gInUse + Footprint(cap) + room > gCeiling) room = 0;
  Handle savedGZ = gGZSaveHnd;
  gGZSaveHnd = h;
  char* data = nullptr;
  if (newSize > oldSize && !gMoveOnResize) {
    data = GrowBlock(e->ptr, std::max(room, hdr->front), std::max(cap, hdr->cap), newSize, newSize - oldSize);
  } else {
    data = AllocBlock(e, newSize + room, false, cap + room);
    if (data != nullptr) {
      if (room > 0) {
        data = ShiftHeader(data, room);
        SetBlockSize(HeaderOf(data), newSize);
      }
      const Size kept = std::min(oldSize, newSize);
      std::memcpy(data + (newSize - kept), e->ptr + (oldSize - kept), static_cast<size_t>(kept));
      FreeBlock(e->ptr);
    }
  }
  gGZSaveHnd = savedGZ;
  if (data == nullptr) {
    gMemErr = memFullErr;
    return;
  }
  e->ptr = data;
  if (newSize > oldSize) FillUndefined(data, newSize - oldSize);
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
  if (data != nullptr) FillUndefined(data, byteCount);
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

uint64_t CountDisposedHandles() { return gHandlesReleased; }

SignedByte HGetState(Handle h) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return 0;
  gMemErr = noErr;
  return static_cast<SignedByte>(e->state);
}

void HSetState(Handle h, SignedByte flags) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return;
  const uint8_t was = e->state;
  e->state = static_cast<uint8_t>(flags) & 0xE0;
  if ((was ^ e->state) & 0x40) NotePurgeable(e);
  gMemErr = noErr;
}

namespace {
void SetStateBits(Handle h, uint8_t set, uint8_t clear) {
  MasterEntry* e = CheckHandle(h);
  if (e == nullptr) return;
  const uint8_t was = e->state;
  e->state = static_cast<uint8_t>((e->state & ~clear) | set);
  if ((was ^ e->state) & 0x40) NotePurgeable(e);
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
    char* moved = MoveBlock(e, e->ptr, HeaderOf(e->ptr)->size, true);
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
  const Size oldSize = hdr->size;
  SetBlockSize(hdr, newSize);
  if (newSize > oldSize) FillUndefined(p + oldSize, newSize - oldSize);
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
void SetNewBytesFill(uint32_t seed) { StartFill(seed); }
uint32_t GetNewBytesFill() {
  if (!gFillRead) ReadFillSwitch();
  return gFillSeed;
}

int64_t HandlePurgeOrder(Handle h) {
  OSErr saved = gMemErr;
  const MasterEntry* e = CheckHandle(h);
  gMemErr = saved;
  return e != nullptr ? static_cast<int64_t>(e->serial) : -1;
}

bool IsValidHandle(Handle h) {
  OSErr saved = gMemErr;
  bool ok = CheckHandle(h) != nullptr;
  gMemErr = saved;
  return ok;
}

}  // namespace tb

#undef MX_MEMORY_POISON
