#include "script/interp_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "script/keywords.h"
#include "script/transf_stack.h"

namespace {

constexpr int32_t kValueStep = 1024;
constexpr int32_t kMarkStep = 32;
constexpr int32_t kCacheStep = 20;
constexpr int32_t kPutStep = 30;
constexpr int32_t kTransfStep = 50;
constexpr int16_t kStackErr = -30;
constexpr int16_t kRunTooLarge = -122;

QZLState* gState = nullptr;
QZLErrRec* gErr = nullptr;
RunLinePos* gLinePos = nullptr;
QZLDebugState* gDebug = nullptr;

// Index of the string pool by text, so that a lookup never walks the whole pool: open addressing over
// cell numbers (0 free), a power of two in size, at most half full; the hash of every cell is kept so
// that probes compare texts only on equal hashes and growth never reads the texts again.
struct PoolIndex {
  std::vector<int32_t> slots;
  std::vector<uint32_t> hashes;     // by cell number
  std::vector<const char*> texts;  // by cell number
  // Emptied at run end; the memory stays for the next run's pool.
  void Clear() {
    slots.clear();
    hashes.clear();
    texts.clear();
  }
  void Release() {
    std::vector<int32_t>().swap(slots);
    std::vector<uint32_t>().swap(hashes);
    std::vector<const char*>().swap(texts);
  }
  void Swap(PoolIndex& other) {
    slots.swap(other.slots);
    hashes.swap(other.hashes);
    texts.swap(other.texts);
  }
};
PoolIndex gPoolIndex;

// The scratch cells: one of kPoolCellSize bytes per value stack entry below kScratchCells, made as
// they are first used and kept while the engine runs.
std::vector<char> gScratch;

// Four lanes of 8 bytes each step, independent of each other so that long texts hash quickly.
uint32_t HashText(const char* text, size_t n) {
  constexpr uint64_t kMul = 0xFF51AFD7ED558CCDull;
  uint64_t h[4] = {0x9E3779B97F4A7C15ull ^ n, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int k = 0; k < 4; ++k) {
      uint64_t w;
      std::memcpy(&w, text + i + 8 * k, 8);
      h[k] = (h[k] ^ w) * kMul;
      h[k] ^= h[k] >> 32;
    }
  }
  for (int k = 0; i < n; i += 8, ++k) {
    uint64_t w = 0;
    std::memcpy(&w, text + i, n - i < 8 ? n - i : 8);
    h[k] = (h[k] ^ w) * kMul;
    h[k] ^= h[k] >> 32;
  }
  uint64_t x = (h[0] ^ (h[1] * 0xC4CEB9FE1A85EC53ull)) ^ ((h[2] ^ (h[3] * kMul)) * 0xC4CEB9FE1A85EC53ull);
  return static_cast<uint32_t>(x ^ (x >> 29));
}

const char* CellText(int32_t cell) { return gPoolIndex.texts[static_cast<size_t>(cell)]; }

// The slot of a text: its cell there, or a free slot (0).
int32_t* PoolSlot(const char* text, size_t n, uint32_t hash) {
  std::vector<int32_t>& slots = gPoolIndex.slots;
  size_t mask = slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    int32_t cell = slots[i];
    if (cell == 0) return &slots[i];
    if (gPoolIndex.hashes[static_cast<size_t>(cell)] != hash) continue;
    const char* have = CellText(cell);
    if (std::memcmp(have, text, n) == 0 && have[n] == 0) return &slots[i];
  }
}

// Twice the slots, every cell entered again by its kept hash. False without memory.
bool GrowPoolIndex() {
  std::vector<int32_t>& slots = gPoolIndex.slots;
  if (slots.empty()) {
    // An empty index starts as large as the last run's (a power of two).
    size_t size = slots.capacity() > 1024 ? slots.capacity() : 1024;
    while ((size & (size - 1)) != 0) size &= size - 1;
    try {
      slots.assign(size, 0);
    } catch (...) {
      return false;
    }
    return true;
  }
  std::vector<int32_t> old;
  try {
    old.assign(slots.size() * 2, 0);
  } catch (...) {
    return false;
  }
  old.swap(slots);
  size_t mask = slots.size() - 1;
  for (int32_t cell : old) {
    if (cell == 0) continue;
    size_t i = gPoolIndex.hashes[static_cast<size_t>(cell)] & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = cell;
  }
  return true;
}

// Pool blocks of ended runs kept for the next runs (at most kSpareBlocks, 16 MB), so that a run does
// not fault its pool's pages in anew each time.
constexpr size_t kSpareBlocks = 64;
char* gSpareBlocks[kSpareBlocks];
size_t gSpareCount = 0;

char* NewPoolBlock() {
  if (gSpareCount > 0) return gSpareBlocks[--gSpareCount];
  return static_cast<char*>(std::malloc(kPoolBlockBytes));
}

void FreePoolBlock(char* p) {
  if (p == nullptr) return;
  if (gSpareCount < kSpareBlocks) {
    gSpareBlocks[gSpareCount++] = p;
    return;
  }
  std::free(p);
}

// The value and mark stacks of the last run ended, kept the same way for the next run, which would
// otherwise grow new ones from the first step, copying and faulting their pages in again (a deep
// GOSUB or call chain does so at every run); only stacks of at most kKeptValues entries are kept.
constexpr int32_t kKeptValues = 65536;
struct SpareStacks {
  QZLValue* values = nullptr;
  int32_t valueCap = 0;
  int32_t* marks = nullptr;  // the array's start, its guard entries included
  int32_t markCap = 0;
};
SpareStacks gSpareStacks;

void FreeSpareBlocks() {
  while (gSpareCount > 0) std::free(gSpareBlocks[--gSpareCount]);
  std::free(gSpareStacks.values);
  std::free(gSpareStacks.marks);
  gSpareStacks = SpareStacks{};
}

void FreePool(QZLState* s) {
  if (s->StringPool != nullptr) {
    for (int32_t i = 0; i < s->poolBlocks; ++i) FreePoolBlock(s->StringPool[i]);
  }
  std::free(s->StringPool);
  s->StringPool = nullptr;
  s->poolBlocks = s->poolCount = s->poolUsed = 0;
}

// The block table and the first block of an empty pool. False without memory.
bool NewPool(QZLState* s) {
  s->StringPool = static_cast<char**>(std::calloc(kPoolBlockTable, sizeof(char*)));
  if (s->StringPool == nullptr) return false;
  s->StringPool[0] = NewPoolBlock();
  if (s->StringPool[0] == nullptr) return false;
  s->poolBlocks = 1;
  s->poolCount = s->poolUsed = 0;
  try {
    gPoolIndex.hashes.assign(1, 0);
    gPoolIndex.texts.assign(1, nullptr);
  } catch (...) {
    return false;
  }
  return GrowPoolIndex();
}

template <typename T>
void FreeRaw(T*& p, int32_t* cap) {
  std::free(p);
  p = nullptr;
  *cap = 0;
}

// Grows a plain array to at least want entries (doubling), never beyond limit. False without memory
// or beyond the limit.
template <typename T>
bool GrowRaw(T*& p, int32_t* cap, int32_t want, int32_t step, int32_t limit, size_t itemSize = sizeof(T)) {
  if (want > limit) return false;
  int64_t n = *cap > 0 ? static_cast<int64_t>(*cap) * 2 : step;
  if (n < want) n = want;
  if (n > limit) n = limit;
  void* q = std::realloc(p, static_cast<size_t>(n) * itemSize);
  if (q == nullptr) return false;
  p = static_cast<T*>(q);
  *cap = static_cast<int32_t>(n);
  return true;
}

// The mark stack grown to at least want entries (as GrowRaw), its guard entries before them.
bool GrowMarkArray(QZLState* s, int32_t want) {
  if (want > kMaxRunValues + 1) return false;
  int64_t n = s->markCap > 0 ? static_cast<int64_t>(s->markCap) * 2 : kMarkStep;
  if (n < want) n = want;
  if (n > kMaxRunValues + 1) n = kMaxRunValues + 1;
  int32_t* base = s->MarkStack != nullptr ? s->MarkStack - kMarkGuard : nullptr;
  void* q = std::realloc(base, static_cast<size_t>(n + kMarkGuard) * sizeof(int32_t));
  if (q == nullptr) return false;
  base = static_cast<int32_t*>(q);
  for (int32_t i = 0; i < kMarkGuard; ++i) base[i] = kNoMarkPos;
  s->MarkStack = base + kMarkGuard;
  s->markCap = static_cast<int32_t>(n);
  return true;
}

void FreeMarkArray(QZLState* s) {
  if (s->MarkStack != nullptr) std::free(s->MarkStack - kMarkGuard);
  s->MarkStack = nullptr;
  s->markCap = 0;
}

// A run's value and mark stacks given up: kept as the spares when they are the larger and small
// enough (SpareStacks), freed otherwise.
void ParkStacks(QZLState* s) {
  if (s->ValueStack != nullptr && s->valueCap <= kKeptValues && s->valueCap > gSpareStacks.valueCap) {
    std::free(gSpareStacks.values);
    gSpareStacks.values = s->ValueStack;
    gSpareStacks.valueCap = s->valueCap;
    s->ValueStack = nullptr;
    s->valueCap = 0;
  }
  FreeRaw(s->ValueStack, &s->valueCap);
  if (s->MarkStack != nullptr && s->markCap <= kKeptValues && s->markCap > gSpareStacks.markCap) {
    std::free(gSpareStacks.marks);
    gSpareStacks.marks = s->MarkStack - kMarkGuard;
    gSpareStacks.markCap = s->markCap;
    s->MarkStack = nullptr;
    s->markCap = 0;
  }
  FreeMarkArray(s);
}

// A new run's value and mark stacks: the spares when there are any, else grown afresh. The guards
// below the marks are written again (nothing should have changed them). False without memory.
bool TakeStacks(QZLState* s) {
  if (gSpareStacks.values != nullptr) {
    s->ValueStack = gSpareStacks.values;
    s->valueCap = gSpareStacks.valueCap;
    gSpareStacks.values = nullptr;
    gSpareStacks.valueCap = 0;
  } else if (!GrowRaw(s->ValueStack, &s->valueCap, kValueStep, kValueStep, kMaxRunValues)) {
    return false;
  }
  if (gSpareStacks.marks != nullptr) {
    for (int32_t i = 0; i < kMarkGuard; ++i) gSpareStacks.marks[i] = kNoMarkPos;
    s->MarkStack = gSpareStacks.marks + kMarkGuard;
    s->markCap = gSpareStacks.markCap;
    gSpareStacks.marks = nullptr;
    gSpareStacks.markCap = 0;
    return true;
  }
  return GrowMarkArray(s, kMarkStep);
}

void FreeArrays(QZLState* s) {
  FreeDynArr(&s->transfEntries);
  ParkStacks(s);
  FreeDynArr(&s->CodeCache);
  FreePool(s);
  FreeDynArr(&s->putBuffer);
  gPoolIndex.Clear();
}

QZLValue* Entry(int32_t i) { return gState->ValueStack + i; }

// Room for one more value at the top.
inline int16_t MakeRoom() {
  if (gState == nullptr) return kNilHandleCode;
  if (gState->top < gState->valueCap) return 0;
  return GrowValueStack();
}

int16_t PushWith(const QZLValue* v, int16_t type, int16_t origin, int16_t varKind, bool setVarKind) {
  int16_t room = MakeRoom();
  if (room != 0) return room;
  QZLValue* e = Entry(gState->top);
  *e = *v;
  e->type = type;
  e->origin = origin;
  if (setVarKind) e->varKind = varKind;
  ++gState->top;
  return 0;
}

int16_t PushString(const char* text, int32_t aux, int16_t origin, int16_t varKind, bool auxIsCell) {
  int32_t cell = FindOrAddPoolString(text);
  if (cell < 0) return static_cast<int16_t>(cell);
  QZLValue v{};
  v.aux = auxIsCell ? cell : aux;
  v.value = cell;
  return PushWith(&v, kValString, origin, varKind, true);
}

}  // namespace

int16_t GrowValueStack() {
  if (gState == nullptr) return kNilHandleCode;
  if (gState->top < gState->valueCap) return 0;
  if (gState->top >= kMaxRunValues) return kRunTooLarge;
  return GrowRaw(gState->ValueStack, &gState->valueCap, gState->top + 1, kValueStep, kMaxRunValues) ? 0
                                                                                                     : kNilHandleCode;
}

int16_t GrowMarkStack() {
  if (gState == nullptr) return kNilHandleCode;
  if (gState->markCount < gState->markCap) return 0;
  // Marks never outnumber the values by much; the value ceiling bounds them too.
  return GrowMarkArray(gState, gState->markCount + 1) ? 0 : kRunTooLarge;
}

int16_t NewQZLState() {
  DisposeQZLState();
  gState = new (std::nothrow) QZLState{};
  gErr = new (std::nothrow) QZLErrRec{};
  gLinePos = new (std::nothrow) RunLinePos{};
  gDebug = new (std::nothrow) QZLDebugState{};
  char* text = new (std::nothrow) char[kErrTextSize]{};
  if (gState == nullptr || gErr == nullptr || gLinePos == nullptr || gDebug == nullptr || text == nullptr) {
    delete[] text;
    DisposeQZLState();
    return kNilHandleCode;
  }
  gErr->text = text;
  gState->callDepth = -1;
  gState->kind = kScript3D;
  return 0;
}

void DisposeQZLState() {
  if (gState != nullptr) FreeArrays(gState);
  FreeSpareBlocks();
  gPoolIndex.Release();
  std::vector<char>().swap(gScratch);
  delete gState;
  gState = nullptr;
  if (gErr != nullptr) delete[] gErr->text;
  delete gErr;
  gErr = nullptr;
  delete gLinePos;
  gLinePos = nullptr;
  if (gDebug != nullptr) DisposeHdl(gDebug->paramCopy);
  delete gDebug;
  gDebug = nullptr;
}

QZLState* GetQZLState() { return gState; }
QZLErrRec* GetQZLErrRec() { return gErr; }
RunLinePos* GetRunLinePos() { return gLinePos; }
QZLDebugState* GetQZLDebugState() { return gDebug; }

int16_t ResetQZLState() {
  if (gState == nullptr) return kNilHandleCode;
  QZLState* s = gState;
  FreeArrays(s);
  if (InitDynArr(&s->transfEntries, kTransfStep, sizeof(TransfEntry)) != 0 ||
      !TakeStacks(s) ||
      InitDynArr(&s->CodeCache, kCacheStep, sizeof(CodeCacheEntry)) != 0 ||
      !NewPool(s) || InitDynArr(&s->putBuffer, kPutStep, sizeof(double)) != 0) {
    FreeArrays(s);
    return kNilHandleCode;
  }
  s->top = s->varBase = s->frameBottom = s->returnPos = s->codeIndex = s->markCount = 0;
  s->transfTop = s->transfBase = s->cutDepth = s->cutBase = 0;
  s->letterUse1 = s->letterUse2 = s->runFlags = 0;
  s->strResultKind = 0;
  if (gLinePos != nullptr) {
    *gLinePos = RunLinePos{};
    gLinePos->firstLine = gLinePos->lastLine = gLinePos->rangeLine = 1;
  }
  return 0;
}

void FreeQZLStateArrays() {
  if (gState != nullptr) FreeArrays(gState);
}

struct QZLStateAside {
  QZLState state;
  RunLinePos linePos;
  PoolIndex poolIndex;
};

QZLStateAside* MoveQZLStateAside() {
  if (gState == nullptr) return nullptr;
  QZLStateAside* aside = new (std::nothrow) QZLStateAside{};
  if (aside == nullptr) return nullptr;
  aside->state = *gState;
  if (gLinePos != nullptr) aside->linePos = *gLinePos;
  aside->poolIndex.Swap(gPoolIndex);
  // The running state keeps no array: the nested run makes its own.
  for (DynArr* a : {&gState->transfEntries, &gState->CodeCache, &gState->putBuffer}) ClearDynArr(a);
  gState->ValueStack = nullptr;
  gState->MarkStack = nullptr;
  gState->StringPool = nullptr;
  gState->valueCap = gState->markCap = gState->poolBlocks = gState->poolCount = gState->poolUsed = 0;
  return aside;
}

void RestoreQZLStateAside(QZLStateAside* aside) {
  if (aside == nullptr || gState == nullptr) return;
  FreeArrays(gState);
  uint32_t use1 = gState->letterUse1, use2 = gState->letterUse2, flags = gState->runFlags;
  *gState = aside->state;
  // What the nested run read and used counts for the run it served.
  gState->letterUse1 |= use1;
  gState->letterUse2 |= use2;
  gState->runFlags |= flags;
  if (gLinePos != nullptr) *gLinePos = aside->linePos;
  gPoolIndex.Swap(aside->poolIndex);
  delete aside;
}

int16_t PushNumber(const QZLValue* v) {
  if (gState == nullptr || v == nullptr) return kNilHandleCode;
  int16_t room = MakeRoom();
  if (room != 0) return room;
  QZLValue* e = Entry(gState->top);
  *e = *v;
  e->type = kValNumber;
  ++gState->top;
  return 0;
}

int16_t PushTemp(const QZLValue* v) { return v ? PushWith(v, kValNumber, kOriginTemp, 0, false) : kNilHandleCode; }
int16_t PushVarValue(const QZLValue* v) { return v ? PushWith(v, kValNumber, kOriginVar, 1, true) : kNilHandleCode; }
int16_t PushParamValue(const QZLValue* v) {
  return v ? PushWith(v, kValNumber, kOriginParam, 2, true) : kNilHandleCode;
}
int16_t PushStrLiteral(const char* text) { return PushString(text, 0, kOriginVar, 0, true); }
int16_t PushStrTemp(const char* text) { return PushString(text, 0, kOriginTemp, 0, true); }
int16_t PushStrParam(const char* text, int32_t paramNum) { return PushString(text, paramNum, kOriginParam, 2, false); }

int16_t PushValueCopy(const QZLValue* v) {
  if (v == nullptr) return kNilHandleCode;
  int16_t room = MakeRoom();
  if (room != 0) return room;
  *Entry(gState->top) = *v;
  ++gState->top;
  return 0;
}

int16_t PushTempNumber(double x) {
  QZLValue v{};
  v.value = x;
  return PushTemp(&v);
}

int16_t PushZeroVars(int32_t n) {
  if (gState == nullptr) return kNilHandleCode;
  if (n <= 0) return 0;
  QZLState* s = gState;
  // Pushed one by one they would fail at the ceiling; all of them fail there at once.
  if (static_cast<int64_t>(s->top) + n > kMaxRunValues) return kRunTooLarge;
  if (s->top + n > s->valueCap &&
      !GrowRaw(s->ValueStack, &s->valueCap, s->top + n, kValueStep, kMaxRunValues)) {
    return kNilHandleCode;
  }
  const QZLValue zero{0, kValNumber, kOriginVar, 1, 0.0};
  std::fill(s->ValueStack + s->top, s->ValueStack + s->top + n, zero);
  s->top += n;
  return 0;
}

int32_t FindOrAddPoolString(const char* text) {
  if (gState == nullptr || gState->StringPool == nullptr || gPoolIndex.slots.empty()) return kNilHandleCode;
  if (text == nullptr) text = "";
  // Cells hold at most 255 characters; a longer text is the same string as its first 255.
  size_t n = strnlen(text, kPoolCellSize - 1);
  uint32_t hash = HashText(text, n);
  int32_t* slot = PoolSlot(text, n, hash);
  if (*slot != 0) return *slot;
  QZLState* s = gState;
  if (s->poolCount >= kMaxPoolCells) return kRunTooLarge;
  int32_t cell = s->poolCount + 1;
  if (s->poolUsed + static_cast<int32_t>(n) + 1 > kPoolBlockBytes) {
    if (s->poolBlocks >= kPoolBlockTable) return kRunTooLarge;
    char* p = NewPoolBlock();
    if (p == nullptr) return kNilHandleCode;
    s->StringPool[s->poolBlocks++] = p;
    s->poolUsed = 0;
  }
  char* p = s->StringPool[s->poolBlocks - 1] + s->poolUsed;
  try {
    gPoolIndex.hashes.push_back(hash);
    gPoolIndex.texts.push_back(p);
  } catch (...) {
    if (gPoolIndex.hashes.size() > static_cast<size_t>(cell)) gPoolIndex.hashes.pop_back();
    return kNilHandleCode;
  }
  std::memcpy(p, text, n);
  p[n] = 0;
  s->poolUsed += static_cast<int32_t>(n) + 1;
  s->poolCount = cell;
  if (static_cast<size_t>(cell) * 2 > gPoolIndex.slots.size()) {
    if (!GrowPoolIndex()) {
      --s->poolCount;
      s->poolUsed -= static_cast<int32_t>(n) + 1;
      gPoolIndex.hashes.pop_back();
      gPoolIndex.texts.pop_back();
      return kNilHandleCode;
    }
    slot = PoolSlot(text, n, hash);
  }
  *slot = cell;
  return cell;
}

namespace {

const char* ScratchText(int32_t cell) {
  const auto at = static_cast<size_t>(cell - kScratchFirstCell) * kPoolCellSize;
  return at < gScratch.size() ? gScratch.data() + at : nullptr;
}

}  // namespace

int32_t PutScratchText(int32_t stackIndex, const char* text) {
  if (stackIndex < 0 || stackIndex >= kScratchCells) return -1;
  const size_t at = static_cast<size_t>(stackIndex) * kPoolCellSize;
  if (at + kPoolCellSize > gScratch.size()) {
    try {
      gScratch.resize(at + kPoolCellSize);
    } catch (...) {
      return -1;
    }
  }
  if (text == nullptr) text = "";
  const size_t n = strnlen(text, kPoolCellSize - 1);
  char* p = gScratch.data() + at;
  std::memmove(p, text, n);
  p[n] = 0;
  return kScratchFirstCell + stackIndex;
}

bool GetPoolString(int32_t cell, char* buffer) {
  if (buffer == nullptr) return false;
  buffer[0] = 0;
  if (gState == nullptr) return false;
  const char* p = IsScratchCell(cell) ? ScratchText(cell) : cell >= 1 && cell <= gState->poolCount ? CellText(cell) : nullptr;
  if (p == nullptr) return false;
  size_t n = strnlen(p, kPoolCellSize - 1);
  std::memcpy(buffer, p, n);
  buffer[n] = 0;
  return true;
}

const char* PoolText(int32_t cell) {
  if (gState == nullptr) return nullptr;
  if (IsScratchCell(cell)) return ScratchText(cell);
  if (cell < 1 || cell > gState->poolCount) return nullptr;
  return CellText(cell);
}

int32_t GetPoolCount() { return gState ? gState->poolCount : 0; }

int16_t PopValue(QZLValue* out) {
  if (gState == nullptr || gState->top <= gState->frameBottom) return kStackErr;
  --gState->top;
  QZLValue* e = Entry(gState->top);
  if (out != nullptr) *out = *e;
  if (e->type == kValLoopMark || e->type == kValReturnMark) return kStackErr;
  return 0;
}

int16_t PopValues(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    int16_t r = PopValue(nullptr);
    if (r != 0) return r;
  }
  return 0;
}

QZLValue* ValueAt(int32_t i) {
  if (gState == nullptr || i < 0 || i >= gState->top) return nullptr;
  return Entry(i);
}

int16_t PushMark() {
  if (gState == nullptr) return kNilHandleCode;
  if (gState->markCount >= gState->markCap && GrowMarkStack() != 0) return kNilHandleCode;
  gState->MarkStack[gState->markCount++] = gState->top;
  return 0;
}

int16_t PopMark(int32_t* out) {
  if (gState == nullptr || gState->markCount <= 0) return kStackErr;
  --gState->markCount;
  if (out != nullptr) *out = gState->MarkStack[gState->markCount];
  return 0;
}

int16_t GetArgCount(int32_t* out) {
  int32_t mark = 0;
  int16_t r = PopMark(&mark);
  if (r != 0) return r;
  int32_t n = gState->top - mark;
  if (n < 0) return -1;
  if (out != nullptr) *out = n;
  return 0;
}

namespace {

constexpr int8_t kVariable = -1;
constexpr int8_t kNoCommand = -2;

// Fixed argument counts of the graphic commands by keyword number: kVariable where the command checks
// its own count, kNoCommand for keywords that are no command.
struct ArgCountTable {
  int8_t count[kKeywordCount + 1];
  constexpr ArgCountTable() : count{} {
    for (int8_t& c : count) c = kNoCommand;
    const int16_t fixed[][2] = {
        {kwNODE, 3},     {kwLINE, 2},     {kwTRI, 3},       {kwTETRA, 4},    {kwCIRCLE, 1},   {kwARC, 3},
        {kwBRICK, 3},    {kwBLOCK, 3},    {kwSPHERE, 1},    {kwCYLIND, 2},   {kwCONE, 5},     {kwELLIPS, 2},
        {kwARMC, 6},     {kwARME, 5},     {kwELBOW, 3},     {kwRECT, 2},     {kwRECT_, 4},    {kwLIN_, 6},
        {kwBODY, 1},     {kwVERT, 3},     {kwVECT, 3},      {kwEDGE, 5},     {kwCOOR, 5},     {kwLIGHT, 11},
        {kwPICTURE, 4},  {kwHOTSPOT2, 2}, {kwARC2, 5},      {kwLINE2, 4},    {kwCIRCLE2, 3},  {kwRECT2, 4},
        {kwFRAGMENT2, 2}, {kwPROJECT2, 3}, {kwCUTEND, 0},   {kwDESCRIPTOR, 1}, {kwCLOSE, 1},  {kwPICTURE2, 4},
        {kwCUTSHAPE, 1}, {kwSIZE, 2},
    };
    for (const auto& f : fixed) count[f[0]] = static_cast<int8_t>(f[1]);
    const int16_t variable[] = {
        kwBINARY, kwPLANE,   kwPLANE_,  kwPOLY,    kwPOLY_,    kwPRISM,   kwPRISM_,   kwCPRISM_,  kwBPRISM_,
        kwSLAB,   kwSLAB_,   kwCSLAB_,  kwWALL_,   kwCWALL_,   kwBWALL_,  kwREVOLVE,  kwPYRAMID,  kwEXTRUDE,
        kwSWEEP,  kwTUBE,    kwRULED,   kwMESH,    kwCOONS,    kwPGON,    kwPIPG,     kwPUT,      kwPOLY2,
        kwPOLY2_, kwTEXT2,   kwTEXT,    kwCUTPLANE, kwCOMPONENT, kwCROOF_, kwSPLINE2, kwOUTPUT,   kwVOCA,
        kwFPRISM_, kwPOLY2_A, kwSPLINE2A, kwCUTPOLY, kwINFIELD, kwOUTFIELD, kwBUTTON, kwVALUES,
    };
    for (int16_t k : variable) count[k] = kVariable;
  }
};

constexpr ArgCountTable kArgCounts;

}  // namespace

int16_t CheckArgCount(int16_t keyword, int32_t* count, int32_t* base) {
  int32_t n = 0;
  int16_t r = GetArgCount(&n);
  if (r != 0) return r;
  if (keyword < 1 || keyword > kKeywordCount || kArgCounts.count[keyword] == kNoCommand) return -62;
  int32_t want = kArgCounts.count[keyword];
  if (want != kVariable && n < want) return -26;
  if (want != kVariable && n > want) return -27;
  if (count != nullptr) *count = n;
  if (base != nullptr) *base = gState->top - n - 1;
  return 0;
}

bool IsTransfIdentity() {
  if (gState == nullptr) return true;
  Transf tr{};
  std::memcpy(&tr.m11, gState->matrix, sizeof gState->matrix);
  CalcTransfStatus(&tr);
  return (tr.status & kTransfIdentity) != 0;
}
