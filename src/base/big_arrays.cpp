#include "base/big_arrays.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "base/system_utils.h"
#include "base/temp_names.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kNameList = 10000;      // list of the scratch file names
constexpr int16_t kIndexTextList = 2008;  // list holding the format of the index report
constexpr int16_t kErrIndex = 5;          // error item: index out of range
constexpr int16_t kErrRead = 6;           // error item: a read of the scratch file failed
constexpr int16_t kStatusAlloc = 42;      // status item: file space could not be reserved
constexpr int16_t kStatusDisk = 52;       // status item: not enough disk space for a copy
constexpr int32_t kMaxElemSize = 32767;
constexpr int32_t kCopyChunk = 65536;     // bytes moved at a time between two arrays

const BigArrServices* gServices = nullptr;
BigArrGrowZoneProc gStoredGrowZone = nullptr;
bool gGrowZoneInstalled = false;

// The zeroed element handed out for a bad index or a failed read.
alignas(16) char gScratchElem[kMaxElemSize + 1];

bool InMemory(const BigArray* a) { return a->state == kBigArrInMemory; }
bool HasRange(const BigArray* a) { return a->accFirst >= 1 && a->accLast >= a->accFirst; }
int32_t RangeLen(const BigArray* a) { return HasRange(a) ? a->accLast - a->accFirst + 1 : 0; }
int32_t ElemsOf(const BigArray* a, tb::Handle h) { return h != nullptr ? GetHdlSize(h) / a->elemSize : 0; }
int32_t BlockElems(const BigArray* a) { return ElemsOf(a, a->block); }
bool Fits(int64_t elems, int32_t elemSize) { return elems >= 0 && elems * elemSize <= INT32_MAX; }
char* BlockAt(const BigArray* a, int32_t i) {
  return *a->block + static_cast<size_t>(i - a->resFirst) * a->elemSize;
}
char* WinAt(const BigArray* a, int32_t i) { return *a->win + static_cast<size_t>(i - a->winFirst) * a->elemSize; }

void* Scratch(const BigArray* a) {
  std::memset(gScratchElem, 0, static_cast<size_t>(a->elemSize > 0 ? a->elemSize : 1));
  return gScratchElem;
}

// Resizes the block with the busy bit raised so that the grow zone leaves it alone; the number of
// elements it has afterwards.
int32_t ResizeBlock(BigArray* a, int32_t elems) {
  if (!Fits(elems, a->elemSize)) return BlockElems(a);
  a->flags |= kBigArrBusy;
  SetHdlSize(a->block, elems * a->elemSize);
  a->flags &= ~kBigArrBusy;
  GetMemError();
  return BlockElems(a);
}

// The last growth of a block toward its access range that failed: paging misses one after another
// would ask for the same size again, each time running the grow zone and purging for nothing. It is
// asked again once memory was given back since (more room under the ceiling than after the failure).
struct FailedGrowth {
  const BigArray* arr = nullptr;
  int32_t elems = 0;
  int64_t room = 0;
};
FailedGrowth gFailedGrowth;

int64_t RoomLeft() { return tb::GetMemoryCeiling() - tb::GetMemoryInUse(); }

bool SameGrowthFails(const BigArray* a, int32_t elems) {
  return gFailedGrowth.arr == a && gFailedGrowth.elems == elems && RoomLeft() <= gFailedGrowth.room;
}

void NoteGrowth(const BigArray* a, int32_t elems, bool ok) {
  if (ok) {
    if (gFailedGrowth.arr == a) gFailedGrowth.arr = nullptr;
  } else {
    gFailedGrowth = {a, elems, RoomLeft()};
  }
}

// "i = %d, lastind = %d, %s" with the index, the count and the scratch file's name (the array's name
// while it has no file), after the error item.
void ReportIndex(int16_t item, const BigArray* a, int32_t index) {
  char fmt[256];
  GetIndStr(fmt, kIndexTextList, 1);
  // The format must hold exactly two numbers and then a text.
  const char* want = "dds";
  const char* w = want;
  bool ok = true;
  for (const char* p = fmt; *p && ok; p++) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      p++;
      continue;
    }
    ok = *w != 0 && p[1] == *w;
    w++;
    p++;
  }
  if (!ok || *w != 0) std::strcpy(fmt, "i = %d, lastind = %d, %s");
  char name[256] = "";
  if (a->fileRef == 0 || GetFileRefName(a->fileRef, name) <= 1) GetIndStr(name, kNameList, a->nameIdx);
  char text[600];
  std::snprintf(text, sizeof text, fmt, static_cast<int>(index), static_cast<int>(a->count), name);
  ReportErrorStr(item, text);
}

// ---- The scratch file ----

int16_t OpenFile(BigArray* a) {
  if (a->fileOpen != 0) return 0;
  int16_t err = OpenFileRef(a->fileRef, 3);
  if (err != 0) return err;
  a->fileOpen = 1;
  a->fileOpens++;
  return 0;
}

void CloseFile(BigArray* a) {
  if (a->fileOpen == 0) return;
  CloseFileRef(a->fileRef);
  a->fileOpen = 0;
}

// Reserves file space up to want elements (from fileCap); a refusal is reported as a status line.
void ReserveFileSpace(BigArray* a, int32_t want) {
  if (want <= a->fileCap || !Fits(want, a->elemSize)) return;
  int32_t bytes = (want - a->fileCap) * a->elemSize;
  int16_t err = AllocFileRef(a->fileRef, &bytes);
  if (err == 0) {
    a->fileCap = want;
  } else {
    GetFileRefErr(a->fileRef, true);
    ReportMsgNum(kStatusAlloc, err);
  }
}

void DeleteFile(BigArray* a);

// Gives the array the file ref as its scratch file, opened, with the space that fileCap promised
// reserved and its length the array's capacity.
int16_t TakeFile(BigArray* a, int16_t ref) {
  a->fileRef = ref;
  a->fileOpen = 0;
  int16_t err = OpenFile(a);
  if (err != 0) return err;
  // A file taken has no space of the array's own: what fileCap promised until now is reserved here,
  // and counts only once it was granted.
  int32_t want = std::max(a->fileCap, a->capacity);
  a->fileCap = 0;
  ReserveFileSpace(a, want);
  err = SetFileRefEOF(a->fileRef, a->capacity * a->elemSize);
  if (err != 0) {
    // A file that does not reach the capacity could take no element beyond its end: it goes, and
    // the next write makes it again.
    DeleteFile(a);
    a->fileCap = want;
  }
  return err;
}

// Makes the scratch file when there is none yet, and opens it.
int16_t EnsureFile(BigArray* a) {
  if (a->fileRef == 0) {
    int16_t ref = 0;
    int16_t err = CreateTempFileRef(a->folderRef, a->nameIdx, &ref);
    if (err != 0) return err;
    return TakeFile(a, ref);
  }
  return OpenFile(a);
}

int16_t WriteElems(BigArray* a, int32_t first, int32_t n, const void* src) {
  if (n <= 0) return 0;
  int16_t err = EnsureFile(a);
  if (err == 0) err = SetFileRefPos(a->fileRef, (first - 1) * a->elemSize);
  if (err == 0) err = WriteFileRef(a->fileRef, n * a->elemSize, src);
  return err;
}

int16_t ReadElems(BigArray* a, int32_t first, int32_t n, void* dst) {
  if (n <= 0) return 0;
  if (a->fileRef == 0) {
    // Nothing was ever written out: the elements are as new.
    std::memset(dst, 0, static_cast<size_t>(n) * a->elemSize);
    return 0;
  }
  int16_t err = OpenFile(a);
  if (err == 0) err = SetFileRefPos(a->fileRef, (first - 1) * a->elemSize);
  if (err == 0) err = ReadFileRef(a->fileRef, n * a->elemSize, dst);
  return err;
}

int16_t WriteBackBlock(BigArray* a) {
  if ((a->flags & kBigArrDirty) == 0 || a->block == nullptr || a->resFirst < 1) return 0;
  int32_t last = std::min(a->resLast, a->count);
  int16_t err = WriteElems(a, a->resFirst, last - a->resFirst + 1, *a->block);
  if (err == 0) a->flags &= ~kBigArrDirty;
  return err;
}

int16_t WriteBackWin(BigArray* a) {
  if ((a->winFlags & kBigWinDirty) == 0 || a->win == nullptr || a->winFirst < 1) return 0;
  int32_t last = std::min(a->winLast, a->count);
  int16_t err = WriteElems(a, a->winFirst, last - a->winFirst + 1, *a->win);
  if (err == 0) a->winFlags &= ~kBigWinDirty;
  return err;
}

void FreeWindow(BigArray* a) {
  if (a->win != nullptr) DisposeHdl(a->win);
  a->win = nullptr;
  a->winFirst = -1;
  a->winLast = -2;
  a->winFlags = 0;
}

// Allocates a block of up to n elements, halving n while that fails; the elements obtained, 0 when
// none.
int32_t AllocBlock(BigArray* a, int32_t n) {
  for (; n > 0; n /= 2) {
    if (!Fits(n, a->elemSize)) continue;
    tb::Handle h = NewHdl(n * a->elemSize);
    if (h != nullptr) {
      a->block = h;
      return n;
    }
  }
  return 0;
}

// Brings back a block that the grow zone freed, with the first elements read in.
int16_t ReloadBlock(BigArray* a) {
  if (a->block != nullptr && a->purged == 0) return 0;
  if (a->block == nullptr) {
    int32_t n = AllocBlock(a, std::max(a->capacity, 1));
    if (n == 0) return tb::memFullErr;
    if (n < a->pageElems) a->pageElems = static_cast<int16_t>(n);
  }
  // A window may hold newer copies of elements the block is about to read from the file.
  int16_t err = WriteBackWin(a);
  if (err != 0) return err;
  a->purged = 0;
  a->flags &= ~kBigArrDirty;
  a->resFirst = 1;
  a->resLast = std::min(BlockElems(a), a->capacity);
  err = ReadElems(a, 1, std::min(a->count, a->resLast), *a->block);
  if (err != 0) {
    a->resFirst = -1;
    a->resLast = -2;
  }
  return err;
}

// The steps every paged operation starts with. Pointers from earlier fetches are void from here on.
int16_t BeginOp(BigArray* a) {
  a->pinned = 0;
  if (a->win != nullptr) {
    if (a->state == kBigArrPaged) {
      // A window whose elements could not be written back holds the only copy of them: it stays,
      // and the operation fails until a write-back succeeds.
      int16_t err = WriteBackWin(a);
      if (err != 0) return err;
      FreeWindow(a);
    } else if (ElemsOf(a, a->win) > a->winSize) {
      if (WriteBackWin(a) == 0) {
        SetHdlSize(a->win, a->winSize * a->elemSize);
        GetMemError();
        int32_t n = ElemsOf(a, a->win);
        if (a->winLast > a->winFirst + n - 1) a->winLast = a->winFirst + n - 1;
      }
    }
  }
  return ReloadBlock(a);
}

// In the windowed state the window never overlaps the block after an operation.
void RemoveOverlap(BigArray* a) {
  if (a->state != kBigArrWindowed || a->win == nullptr || a->winFirst < 1) return;
  bool covered = (a->resFirst <= a->winFirst && a->winLast <= a->resLast) ||
                 (a->resFirst == 1 && a->resLast >= a->count);
  bool idle = (a->winFlags & (kBigWinBusy | kBigWinDirty)) == 0;
  if (covered) {
    if (idle) FreeWindow(a);
    return;
  }
  if (a->winFirst < a->resFirst && a->resFirst <= a->winLast) {
    a->winLast = a->resFirst - 1;
  } else if (a->winFirst <= a->resLast && a->resLast < a->winLast) {
    int32_t keep = a->winLast - a->resLast;
    std::memmove(*a->win, WinAt(a, a->resLast + 1), static_cast<size_t>(keep) * a->elemSize);
    a->winFirst = a->resLast + 1;
  }
}

void EndOp(BigArray* a) {
  RemoveOverlap(a);
  if (!HasRange(a)) CloseFile(a);
}

// Moves the window to hold element i, on i's side of the block.
char* MoveWindow(BigArray* a, int32_t i) {
  if (WriteBackWin(a) != 0) return nullptr;
  if (a->win == nullptr) {
    a->winFlags |= kBigWinBusy;
    for (int32_t n = a->winSize; n > 0 && a->win == nullptr; n /= 2) a->win = NewHdl(n * a->elemSize);
    a->winFlags &= ~kBigWinBusy;
    if (a->win == nullptr) return nullptr;
  }
  int32_t n = ElemsOf(a, a->win);
  int32_t lo = i > a->resLast ? std::max(a->resLast + 1, 1) : 1;
  int32_t hi = i > a->resLast ? a->capacity : a->resFirst - 1;
  int32_t f = std::max(i - n / 2, lo);
  int32_t last = std::min(f + n - 1, hi);
  f = std::max(lo, last - n + 1);
  int16_t err = ReadElems(a, f, std::min(last, a->count) - f + 1, *a->win);
  a->winLoads++;
  if (err != 0) {
    a->winFirst = -1;
    a->winLast = -2;
    return nullptr;
  }
  a->winFirst = f;
  a->winLast = last;
  if (a->accMode != kBigArrRead) a->winFlags |= kBigWinDirty;
  return WinAt(a, i);
}

// Fetches element i of a paged array (after BeginOp); nil when the scratch file could not be read.
char* FetchPaged(BigArray* a, int32_t i) {
  if (a->resFirst <= i && i <= a->resLast) {
    if (a->accMode != kBigArrRead) a->flags |= kBigArrDirty;
    return BlockAt(a, i);
  }
  if (a->state == kBigArrWindowed && a->winMode == 1) {
    if (a->win != nullptr && a->winFirst <= i && i <= a->winLast) {
      if (a->accMode != kBigArrRead) a->winFlags |= kBigWinDirty;
      return WinAt(a, i);
    }
    if (a->shortRange != 0 && RangeLen(a) >= a->shortRange) {
      a->shortRange = std::max(0, a->shortRange - a->winSize);
      char* p = MoveWindow(a, i);
      // Without memory for a window the block is paged instead; a window that could not be written
      // back or loaded fails the fetch.
      if (p != nullptr || a->win != nullptr) return p;
    }
  }
  if (WriteBackWin(a) != 0 || WriteBackBlock(a) != 0) return nullptr;
  int32_t m = BlockElems(a);
  int32_t len = RangeLen(a);
  if (len > m && !SameGrowthFails(a, len)) {
    m = ResizeBlock(a, len);
    NoteGrowth(a, len, m >= len);
  }
  a->shortRange = len > m ? len : 0;
  int32_t f;
  if (HasRange(a) && a->accFirst <= i && i <= a->accLast && len <= m) {
    f = a->accFirst;
  } else {
    f = i - m / 2;
  }
  if (f < 1) f = 1;
  if (a->accMode == kBigArrSeqWrite && f <= a->resLast && a->resLast < i && i - a->resLast - 1 < m) {
    f = a->resLast + 1;
  }
  int16_t err = 0;
  int32_t readLast = std::min(a->count, f + m - 1);
  if (!(a->accMode == kBigArrSeqWrite && f == i) && readLast >= f) err = ReadElems(a, f, readLast - f + 1, *a->block);
  if (err != 0) {
    // Nothing of the block can be trusted now.
    a->resFirst = -1;
    a->resLast = -2;
    GetFileRefErr(a->fileRef, true);
    return nullptr;
  }
  a->resFirst = f;
  a->resLast = std::min(f + m - 1, a->capacity);
  if (a->accMode != kBigArrRead) a->flags |= kBigArrDirty;
  return BlockAt(a, i);
}

// The element as bulk copies reach it: pointer and the number of elements that follow it in the same
// buffer (itself included).
char* FetchRun(BigArray* a, int32_t i, int32_t* run) {
  if (InMemory(a)) {
    *run = a->count - i + 1;
    return *a->block + static_cast<size_t>(i - 1) * a->elemSize;
  }
  char* p = FetchPaged(a, i);
  if (p == nullptr) return nullptr;
  bool inWin = a->win != nullptr && a->winFirst <= i && i <= a->winLast && !(a->resFirst <= i && i <= a->resLast);
  *run = (inWin ? a->winLast : a->resLast) - i + 1;
  return p;
}

// Copies n elements out of (toArray false) or into (true) the array from first, through a buffer.
int16_t CopyRun(BigArray* a, int32_t first, int32_t n, char* buf, bool toArray) {
  if (n == 0) return 0;
  if (n < 0 || first < 1 || first + n - 1 > a->count) return kNilHandleCode;
  if (InMemory(a)) {
    char* p = *a->block + static_cast<size_t>(first - 1) * a->elemSize;
    if (toArray) {
      std::memmove(p, buf, static_cast<size_t>(n) * a->elemSize);
    } else {
      std::memmove(buf, p, static_cast<size_t>(n) * a->elemSize);
    }
    return 0;
  }
  int16_t err = BeginOp(a);
  if (err != 0) return err;
  int16_t mode = a->accMode;
  if (!toArray && mode == kBigArrSeqWrite) a->accMode = kBigArrReadWrite;
  // Copies in read around the run: overwriting existing elements, a block paged in without reading
  // would carry stale bytes over the elements behind the run back to the file. Sequential writing
  // (which reads nothing) is kept only for a run that ends the array, where no element follows it.
  if (toArray && (mode == kBigArrRead || (mode == kBigArrSeqWrite && first + n - 1 < a->count))) {
    a->accMode = kBigArrReadWrite;
  }
  a->accFirst = first;
  a->accLast = first + n - 1;
  int32_t done = 0;
  while (done < n) {
    int32_t run = 0;
    char* p = FetchRun(a, first + done, &run);
    if (p == nullptr) {
      ReportIndex(kErrRead, a, first + done);
      err = kNilHandleCode;
      break;
    }
    int32_t k = std::min(run, n - done);
    size_t bytes = static_cast<size_t>(k) * a->elemSize;
    char* b = buf + static_cast<size_t>(done) * a->elemSize;
    if (toArray) {
      std::memmove(p, b, bytes);
    } else {
      std::memmove(b, p, bytes);
    }
    done += k;
  }
  a->accMode = mode;
  EndOp(a);
  return err;
}

}  // namespace

void SetBigArrServices(const BigArrServices* services) { gServices = services; }

// ---- Creation, state and disposal ----

namespace {

int16_t InitArr(BigArray* a, int32_t n, int16_t elemSize, int16_t nameIdx, bool inMemory, int16_t folderRef) {
  std::memset(a, 0, sizeof *a);
  a->accFirst = a->winFirst = -1;
  a->accLast = a->winLast = -2;
  a->accMode = kBigArrReadWrite;
  a->elemSize = elemSize;
  a->nameIdx = nameIdx;
  if (n < 1 || n > SHRT_MAX || elemSize < 1 || !Fits(n, elemSize)) return kNilHandleCode;
  if (inMemory) {
    a->state = kBigArrInMemory;
    a->block = NewHdl(n * elemSize);
    if (a->block == nullptr) return tb::memFullErr;
  } else {
    a->state = kBigArrPaged;
    n = AllocBlock(a, n);
    if (n == 0) return tb::memFullErr;
    a->fileCap = 5 * n;
    a->folderRef = folderRef;
  }
  a->pageElems = static_cast<int16_t>(n);
  a->capacity = n;
  a->resFirst = 1;
  a->resLast = n;
  a->winSize = n;
  return 0;
}

void DeleteFile(BigArray* a) {
  if (a->fileRef == 0) return;
  if (OpenFile(a) == 0) SetFileRefEOF(a->fileRef, 0);
  CloseFile(a);
  GetFileRefErr(a->fileRef, true);
  DeleteFileRef(&a->fileRef);
  a->fileRef = 0;
}

}  // namespace

int16_t InitBigArr(BigArray* arr, int32_t n, int16_t elemSize, int16_t nameIdx, bool inMemory) {
  int16_t folder = gServices != nullptr && gServices->modelFolderRef != nullptr ? gServices->modelFolderRef()
                                                                               : GetScratchRef(0);
  return InitArr(arr, n, elemSize, nameIdx, inMemory, folder);
}

int16_t InitTempBigArr(BigArray* arr, int32_t n, int16_t elemSize, int16_t nameIdx, bool inMemory) {
  return InitArr(arr, n, elemSize, nameIdx, inMemory, GetScratchRef(0));
}

int16_t SetBigArrState(BigArray* arr, int16_t kind) {
  if (kind == 0 || kind == 1) {
    if (!InMemory(arr)) arr->state = static_cast<uint8_t>(kind);
    return 0;
  }
  if (kind == 2 && InMemory(arr)) return 0;
  return kNilHandleCode;
}

void EmptyBigArr(BigArray* arr, bool truncate) {
  FreeWindow(arr);
  if (arr->state == kBigArrWindowed) arr->state = kBigArrPaged;
  arr->winMode = 0;
  if (InMemory(arr)) {
    if (arr->block != nullptr) ShrinkHdl(arr->block, arr->pageElems * arr->elemSize);
  } else if (arr->block != nullptr) {
    if (BlockElems(arr) > arr->pageElems) ShrinkHdl(arr->block, arr->pageElems * arr->elemSize);
  } else {
    int32_t n = AllocBlock(arr, std::max<int32_t>(arr->pageElems, 1));
    if (n > 0) arr->pageElems = static_cast<int16_t>(n);
  }
  GetMemError();
  int32_t elems = BlockElems(arr);
  arr->count = 0;
  arr->capacity = elems;
  if (InMemory(arr) && elems > 0) arr->pageElems = static_cast<int16_t>(std::min<int32_t>(elems, SHRT_MAX));
  arr->resFirst = 1;
  arr->resLast = elems;
  arr->accFirst = -1;
  arr->accLast = -2;
  arr->accMode = kBigArrReadWrite;
  arr->flags = 0;
  arr->purged = 0;
  if (!InMemory(arr)) {
    if (truncate && arr->fileRef != 0 && OpenFile(arr) == 0) SetFileRefEOF(arr->fileRef, arr->capacity * arr->elemSize);
    CloseFile(arr);
    if (arr->fileCap < arr->capacity) arr->fileCap = arr->capacity;
  }
  arr->winSize = arr->pageElems;
}

int16_t ResetBigArr(BigArray* arr) {
  FreeWindow(arr);
  int16_t err = 0;
  if (arr->block == nullptr && !InMemory(arr)) {
    int32_t n = AllocBlock(arr, std::max<int32_t>(arr->pageElems, 1));
    if (n == 0) err = tb::memFullErr;
  }
  int32_t elems = BlockElems(arr);
  arr->count = 0;
  arr->capacity = arr->resLast = arr->fileCap = elems;
  arr->resFirst = 1;
  arr->accFirst = -1;
  arr->accLast = -2;
  arr->accMode = kBigArrReadWrite;
  arr->flags = 0;
  arr->purged = 0;
  if (!InMemory(arr)) DeleteFile(arr);
  return err;
}

void DisposeBigArr(BigArray* arr) {
  if (arr == nullptr) return;
  if (gFailedGrowth.arr == arr) gFailedGrowth.arr = nullptr;
  FreeWindow(arr);
  if (arr->block != nullptr) DisposeHdl(arr->block);
  arr->block = nullptr;
  bool mem = InMemory(arr);
  if (!mem) DeleteFile(arr);
  arr->count = arr->capacity = arr->fileCap = 0;
  arr->resFirst = mem ? 1 : 0;
  arr->resLast = 0;
  arr->accFirst = -1;
  arr->accLast = -2;
  arr->flags = 0;
  arr->purged = 0;
}

int16_t DetachBigArrFile(BigArray* arr) {
  if (InMemory(arr) || arr->fileRef == 0) return 0;
  CloseFile(arr);
  GetFileRefErr(arr->fileRef, true);
  const int16_t ref = arr->fileRef;
  arr->fileRef = 0;
  arr->fileOpen = 0;
  return ref;
}

int16_t AttachBigArrFile(BigArray* arr, int16_t fileRef) {
  if (fileRef == 0) return 0;
  if (InMemory(arr) || arr->fileRef != 0) {
    DisposeBigArrFile(&fileRef);
    return kNilHandleCode;
  }
  const int16_t err = TakeFile(arr, fileRef);
  if (err != 0 && arr->fileRef != 0) DeleteFile(arr);
  if (!HasRange(arr)) CloseFile(arr);
  return err;
}

void DisposeBigArrFile(int16_t* fileRef) {
  if (fileRef == nullptr || *fileRef == 0) return;
  BigArray holder{};
  holder.fileRef = *fileRef;
  DeleteFile(&holder);
  *fileRef = 0;
}

int16_t FlushBigArrFile(BigArray* arr, bool force) {
  if (InMemory(arr) || arr->fileRef == 0) return 0;
  int16_t err = GetFileRefErr(arr->fileRef, true);
  if (arr->fileOpen != 0 && (!HasRange(arr) || force)) CloseFile(arr);
  return err;
}

void CloseBigArrFile(BigArray* arr) {
  if (InMemory(arr)) return;
  arr->pinned = 0;
  arr->accFirst = -1;
  arr->accLast = -2;
  arr->accMode = kBigArrRead;
  FlushBigArrFile(arr, true);
}

int16_t FlushBigArr(BigArray* arr) {
  if (InMemory(arr)) return 0;
  int16_t err = WriteBackWin(arr);
  int16_t e2 = ReloadBlock(arr);
  if (err == 0) err = e2;
  e2 = WriteBackBlock(arr);
  if (err == 0) err = e2;
  if (!HasRange(arr)) CloseFile(arr);
  return err;
}

// ---- Access ----

int16_t SetBigArrRange(BigArray* arr, int32_t first, int32_t last, int16_t mode) {
  arr->accMode = mode;
  if (!InMemory(arr) && (last >= first || first <= 0)) {
    arr->accFirst = first;
    arr->accLast = last;
    arr->pinned = 0;
    if (!HasRange(arr)) CloseFile(arr);
  }
  return 0;
}

int16_t LoadBigArrRange(BigArray* arr) {
  if (InMemory(arr) || !HasRange(arr)) return 0;
  if (BeginOp(arr) != 0) return 1;
  if (arr->state == kBigArrWindowed && arr->win != nullptr && arr->winFirst <= arr->accLast &&
      arr->accFirst <= arr->winLast) {
    WriteBackWin(arr);
  }
  const int32_t len = RangeLen(arr);
  const int32_t needed = std::max<int32_t>(len, arr->pageElems);
  const int32_t old = BlockElems(arr);
  int16_t result = 0;
  if (old >= needed) {
    bool firstIn = arr->resFirst <= arr->accFirst && arr->accFirst <= arr->resLast;
    bool lastIn = arr->resFirst <= arr->accLast && arr->accLast <= arr->resLast;
    if (FetchPaged(arr, firstIn && !lastIn ? arr->accLast : arr->accFirst) == nullptr) result = 1;
  } else {
    // Toward the needed size; each shortfall halves the way from the old size.
    for (int32_t target = needed; target > old; target = old + (target - old) / 2) {
      if (ResizeBlock(arr, target) >= target) break;
    }
    const int32_t got = BlockElems(arr);
    if (got <= old && old < len) {
      result = 1;
    } else {
      const int32_t last = arr->accLast;
      if (len > got) arr->accLast = arr->accFirst + got - 1;
      if (FetchPaged(arr, arr->accFirst) == nullptr) result = 1;
      arr->accLast = last;
      if (result == 0 && (arr->resFirst > arr->accFirst || arr->resLast < arr->accLast)) result = 2;
    }
  }
  EndOp(arr);
  return result;
}

void* GetBigArrElem(BigArray* arr, int32_t index) {
  if (index < 1 || index > arr->count) {
    ReportIndex(kErrIndex, arr, index);
    return Scratch(arr);
  }
  if (InMemory(arr)) return *arr->block + static_cast<size_t>(index - 1) * arr->elemSize;
  if (arr->win == nullptr && arr->block != nullptr && arr->purged == 0 && arr->resFirst <= index &&
      index <= arr->resLast) {
    // An element the block holds, with no window to write back or trim and nothing to reload: what
    // BeginOp, FetchPaged and EndOp below come to, without their calls (a sweep over a block's
    // elements fetches one at a time).
    if (arr->accMode != kBigArrRead) arr->flags |= kBigArrDirty;
    if (!HasRange(arr)) CloseFile(arr);
    arr->pinned = index;
    return BlockAt(arr, index);
  }
  if (BeginOp(arr) != 0) {
    ReportIndex(kErrRead, arr, index);
    return Scratch(arr);
  }
  char* p = FetchPaged(arr, index);
  EndOp(arr);
  if (p == nullptr) {
    ReportIndex(kErrRead, arr, index);
    return Scratch(arr);
  }
  arr->pinned = index;
  return p;
}

// ---- Growth and size ----

int16_t AddBigArrItems(BigArray* arr, int32_t n, int32_t* first) {
  if (n < 0) {
    *first = arr->count;
    return kNilHandleCode;
  }
  BigArray* a = arr;
  const int64_t wanted = int64_t{a->count} + n;
  if (wanted > INT32_MAX || !Fits(wanted, a->elemSize)) {
    *first = a->count;
    return kNilHandleCode;
  }
  const auto newCount = static_cast<int32_t>(wanted);
  if (InMemory(a)) {
    if (newCount > a->capacity) {
      int32_t shortfall = newCount - a->capacity;
      int64_t cap = a->capacity + static_cast<int64_t>(a->pageElems) * (shortfall / a->pageElems + 1);
      if (!Fits(cap, a->elemSize) || ResizeBlock(a, static_cast<int32_t>(cap)) < cap) {
        *first = a->count;
        return kNilHandleCode;
      }
      a->capacity = static_cast<int32_t>(cap);
      a->resLast = a->capacity;
    }
    *first = a->count + 1;
    a->count = newCount;
    return 0;
  }
  int16_t err = BeginOp(a);
  if (err != 0) {
    *first = a->count;
    return err;
  }
  if (newCount <= a->capacity) {
    if (a->resLast == a->count) {
      int32_t want = std::max<int32_t>(a->pageElems, a->capacity - a->resFirst + 1);
      int32_t got = ResizeBlock(a, want);
      a->resLast = std::min(a->resFirst + got - 1, a->capacity);
    }
  } else {
    int32_t shortfall = newCount - a->capacity;
    int64_t cap = a->capacity + static_cast<int64_t>(a->pageElems) * (shortfall / a->pageElems + 1);
    if (!Fits(cap, a->elemSize)) {
      *first = a->count;
      EndOp(a);
      return kNilHandleCode;
    }
    int32_t want = std::max<int32_t>(a->pageElems, static_cast<int32_t>(cap) - a->resFirst + 1);
    int32_t oldLast = a->resLast;
    const int32_t oldCap = a->capacity;
    if (ResizeBlock(a, want) >= want) {
      if (a->count > oldLast) {
        // The window may hold newer copies of elements about to be read from the file.
        err = WriteBackWin(a);
        if (err == 0) err = ReadElems(a, oldLast + 1, a->count - oldLast, BlockAt(a, oldLast + 1));
        if (err != 0) {
          // The block holds only what it held; the grown array is still whole in the file.
          a->resLast = oldLast;
          GetFileRefErr(a->fileRef, true);
          err = 0;
        } else {
          a->resLast = static_cast<int32_t>(cap);
        }
      } else {
        a->resLast = static_cast<int32_t>(cap);
      }
      a->capacity = static_cast<int32_t>(cap);
    } else {
      err = WriteBackWin(a);
      if (err == 0) err = WriteBackBlock(a);
      if (err != 0) {
        a->flags |= kBigArrWriteFail;
        *first = a->count;
        EndOp(a);
        return err;
      }
      int32_t m = BlockElems(a);
      a->resFirst = a->count + 1;
      a->resLast = a->count + m;
      a->capacity = a->count + std::max(n, m);
    }
    // Elements beyond the block need the scratch file behind them.
    err = EnsureFile(a);
    if (err == 0) err = SetFileRefEOF(a->fileRef, a->capacity * a->elemSize);
    if (err != 0) {
      // The file ends where it ended: so does the array, or its new places would lie beyond the
      // file's end, where they can be neither written back nor read.
      if (a->fileRef != 0) GetFileRefErr(a->fileRef, true);
      a->capacity = oldCap;
      if (a->resLast > oldCap) a->resLast = oldCap;
      if (a->resFirst > a->resLast) {
        a->resFirst = -1;
        a->resLast = -2;
      }
      *first = a->count;
      EndOp(a);
      return err;
    }
  }
  *first = a->count + 1;
  a->count = newCount;
  if (!HasRange(a)) a->accFirst = *first;
  a->accLast = newCount;
  EndOp(a);
  return 0;
}

int16_t NewBigArrItem(BigArray* arr, int32_t* index) { return AddBigArrItems(arr, 1, index); }

int16_t ReserveBigArr(BigArray* arr, int32_t n, bool startRange) {
  if (n <= 0) return 0;
  const int64_t wanted = int64_t{arr->count} + n;
  if (wanted > INT32_MAX || !Fits(wanted, arr->elemSize)) {
    ReportMsgNum(kStatusAlloc, kNilHandleCode);
    return kNilHandleCode;
  }
  const auto total = static_cast<int32_t>(wanted);
  if (InMemory(arr)) {
    int32_t want = std::max<int32_t>(total, arr->pageElems);
    if (want <= arr->capacity) return 0;
    if (ResizeBlock(arr, want) < want) {
      ReportMsgNum(kStatusAlloc, kNilHandleCode);
      return kNilHandleCode;
    }
    arr->capacity = arr->resLast = want;
    return 0;
  }
  if (startRange) arr->accFirst = arr->count + 1;
  arr->accLast = total;
  if (arr->fileCap < arr->capacity) arr->fileCap = arr->capacity;
  if (total > arr->fileCap) {
    int32_t want = static_cast<int32_t>(std::min<int64_t>(
        std::max<int64_t>(total, int64_t{arr->fileCap} + arr->pageElems), INT32_MAX));
    if (arr->fileRef == 0) {
      arr->fileCap = want;  // reserved when the file is made
    } else if (OpenFile(arr) == 0) {
      ReserveFileSpace(arr, want);
    }
  }
  return 0;
}

int16_t SetBigArrSize(BigArray* arr, int32_t newCount, int32_t wanted) {
  if (newCount >= 0) arr->count = newCount;
  int32_t cap = std::max<int32_t>(wanted, arr->pageElems);
  if (InMemory(arr)) {
    tb::GrowZoneProcPtr zone = tb::GetGrowZone();
    tb::SetGrowZone(nullptr);
    int32_t got = ResizeBlock(arr, cap);
    tb::SetGrowZone(zone);
    if (got == cap) arr->capacity = arr->resLast = cap;
  } else {
    arr->capacity = cap;
    if (arr->resLast > cap) arr->resLast = cap;
    if (arr->winLast > cap) arr->winLast = cap;
  }
  // Never more elements than places: an element beyond the capacity would lie outside the block.
  if (arr->count > arr->capacity) arr->count = arr->capacity;
  return 0;
}

int16_t TrimBigArr(BigArray* arr) {
  if (arr->capacity <= arr->count + arr->pageElems) return 0;
  SetBigArrSize(arr, -1, arr->count + arr->pageElems);
  if (InMemory(arr)) return 0;
  arr->capacity = std::max<int32_t>(arr->count + 1, arr->pageElems);
  if (arr->resLast > arr->capacity) arr->resLast = arr->capacity;
  int16_t err = 0;
  if (arr->fileRef != 0 && (err = OpenFile(arr)) == 0) err = SetFileRefEOF(arr->fileRef, arr->capacity * arr->elemSize);
  if (!HasRange(arr)) CloseFile(arr);
  return err;
}

// ---- Bulk copies ----

int16_t GetBigArrItems(void* dest, BigArray* arr, int32_t first, int32_t n) {
  return CopyRun(arr, first, n, static_cast<char*>(dest), false);
}

int16_t GetBigArrItemsHdl(tb::Handle dest, int32_t destOffset, BigArray* arr, int32_t first, int32_t n) {
  if (n == 0) return 0;
  if (dest == nullptr || n < 0 || destOffset < 0 ||
      static_cast<int64_t>(destOffset + n) * arr->elemSize > GetHdlSize(dest)) {
    return kNilHandleCode;
  }
  tb::SignedByte state = LockHdlState(dest);
  int16_t err = CopyRun(arr, first, n, *dest + static_cast<size_t>(destOffset) * arr->elemSize, false);
  RestoreHdlState(dest, state);
  return err;
}

int16_t PutBigArrItems(BigArray* arr, int32_t first, const void* src, int32_t n) {
  return CopyRun(arr, first, n, const_cast<char*>(static_cast<const char*>(src)), true);
}

int16_t PutBigArrItemsHdl(BigArray* arr, int32_t first, tb::Handle src, int32_t srcOffset, int32_t n) {
  if (n == 0) return 0;
  if (src == nullptr || n < 0 || srcOffset < 0 ||
      static_cast<int64_t>(srcOffset + n) * arr->elemSize > GetHdlSize(src)) {
    return kNilHandleCode;
  }
  tb::SignedByte state = LockHdlState(src);
  int16_t err = CopyRun(arr, first, n, *src + static_cast<size_t>(srcOffset) * arr->elemSize, true);
  RestoreHdlState(src, state);
  return err;
}

namespace {

// Moves n elements from one array (or place) to another through a buffer, chunk by chunk, in the
// direction that never overwrites what is still to be read.
int16_t TransferItems(BigArray* dst, int32_t to, BigArray* src, int32_t from, int32_t n) {
  if (n <= 0) return 0;
  int32_t es = src->elemSize;
  int32_t chunk = std::max(1, std::min(n, kCopyChunk / es));
  char* buf = NewBlock(chunk * es);
  if (buf == nullptr) return kNilHandleCode;
  int16_t err = 0;
  bool backward = dst == src && to > from;
  for (int32_t done = 0; done < n && err == 0;) {
    int32_t k = std::min(chunk, n - done);
    int32_t off = backward ? n - done - k : done;
    err = CopyRun(src, from + off, k, buf, false);
    if (err == 0) err = CopyRun(dst, to + off, k, buf, true);
    done += k;
  }
  DisposeBlock(buf);
  return err;
}

}  // namespace

int16_t AppendBigArrItems(BigArray* dest, BigArray* src, int32_t first, int32_t n) {
  if (dest->elemSize != src->elemSize || n < 1 || first < 1 || src->count < first + n - 1) return kNilHandleCode;
  int32_t at = 0;
  int16_t err = AddBigArrItems(dest, n, &at);
  if (err != 0) return err;
  return TransferItems(dest, at, src, first, n);
}

int16_t ShiftBigArrItems(BigArray* arr, int32_t from, int32_t by, int32_t n) {
  if (by < 0) return kNilHandleCode;
  if (n <= 0 || by == 0) return 0;
  if (from - by < 1 || from < 1 || from + n - 1 > arr->count) return kNilHandleCode;
  if (InMemory(arr)) {
    char* base = *arr->block;
    std::memmove(base + static_cast<size_t>(from - by - 1) * arr->elemSize,
                 base + static_cast<size_t>(from - 1) * arr->elemSize, static_cast<size_t>(n) * arr->elemSize);
    return 0;
  }
  if (BeginOp(arr) != 0) return kNilHandleCode;
  if (arr->resFirst <= from - by && from + n - 1 <= arr->resLast) {
    std::memmove(BlockAt(arr, from - by), BlockAt(arr, from), static_cast<size_t>(n) * arr->elemSize);
    if (arr->accMode != kBigArrRead) arr->flags |= kBigArrDirty;
    arr->flags |= kBigArrDirty;
    EndOp(arr);
    return 0;
  }
  EndOp(arr);
  int32_t accFirst = arr->accFirst, accLast = arr->accLast;
  int16_t err = TransferItems(arr, from - by, arr, from, n);
  arr->accFirst = accFirst;
  arr->accLast = accLast;
  return err;
}

namespace {

// Frees what an array record owns: window, block and (paged) scratch file.
void ReleaseArr(BigArray* a) {
  FreeWindow(a);
  if (a->block != nullptr) DisposeHdl(a->block);
  a->block = nullptr;
  if (!InMemory(a)) DeleteFile(a);
}

}  // namespace

int16_t CopyBigArr(BigArray* dest, int16_t folderRef, BigArray* src, int16_t nameIdx) {
  if (dest == src) return kNilHandleCode;
  // The destination keeps what it holds until the copy is whole; then its old block, window and
  // file are freed.
  BigArray saved = *dest;
  if (InMemory(src)) {
    *dest = *src;
    dest->win = nullptr;
    dest->winFirst = -1;
    dest->winLast = -2;
    dest->block = nullptr;
    if (src->block != nullptr) {
      DupHandle(src->block, &dest->block);
      if (dest->block == nullptr) {
        *dest = saved;
        return kNilHandleCode;
      }
    }
    dest->nameIdx = nameIdx;
    ReleaseArr(&saved);
    return 0;
  }
  if (src->count == 0 && src->capacity == 0 && src->block == nullptr && src->fileRef == 0) {
    *dest = *src;
    dest->nameIdx = nameIdx;
    dest->folderRef = folderRef;
    ReleaseArr(&saved);
    return 0;
  }
  ItemInfo info{};
  int64_t need = static_cast<int64_t>(src->capacity + 1) * src->elemSize + 10240;
  if (GetRefVolInfo(folderRef, true, &info) != 0 || static_cast<uint32_t>(info.date2) < need) {
    ReportMsgInd(kStatusDisk);
    return kNilHandleCode;
  }
  if (FlushBigArr(src) != 0) return kNilHandleCode;
  *dest = *src;
  dest->folderRef = folderRef;
  // The copy's file is made under a free temporary name: the name it is to have may still be that
  // of the destination's old file (or of the source's), which must not be deleted before the copy
  // is whole. It takes its name once the old file is gone.
  dest->nameIdx = 0;
  dest->fileRef = 0;
  dest->fileOpen = 0;
  dest->fileOpens = 0;
  dest->win = nullptr;
  dest->winFirst = -1;
  dest->winLast = -2;
  dest->winFlags = 0;
  dest->block = nullptr;
  dest->flags = 0;
  int16_t err = 0;
  if (src->block != nullptr) {
    DupHandle(src->block, &dest->block);
    if (dest->block == nullptr) err = kNilHandleCode;
  }
  if (err == 0) err = EnsureFile(dest);
  if (err == 0 && src->fileRef != 0) {
    // The file's contents through a buffer the size of the block, piece by piece.
    int32_t piece = std::max(1, std::min(BlockElems(src), kCopyChunk / src->elemSize));
    char* buf = NewBlock(piece * src->elemSize);
    if (buf == nullptr) err = kNilHandleCode;
    for (int32_t i = 1; err == 0 && i <= src->count; i += piece) {
      int32_t k = std::min(piece, src->count - i + 1);
      err = ReadElems(src, i, k, buf);
      if (err == 0) err = WriteElems(dest, i, k, buf);
    }
    if (buf != nullptr) DisposeBlock(buf);
    if (!HasRange(src)) CloseFile(src);
  }
  if (err != 0) {
    if (dest->block != nullptr) DisposeHdl(dest->block);
    DeleteFile(dest);
    *dest = saved;
    return err;
  }
  ReleaseArr(&saved);
  dest->nameIdx = nameIdx;
  CloseFile(dest);
  char name[256];
  GetIndStr(name, kNameList, nameIdx);
  if (RenameFileRef(dest->fileRef, name) != 0) {
    // A file of that name that is not ours stays; the copy keeps working under its free name.
    GetFileRefErr(dest->fileRef, true);
  }
  return 0;
}

int16_t MoveBigArr(BigArray* dest, BigArray* src) {
  if (dest == src) return kNilHandleCode;
  int16_t nameIdx = dest->nameIdx;
  FreeWindow(dest);
  if (dest->block != nullptr) DisposeHdl(dest->block);
  dest->block = nullptr;
  if (!InMemory(dest)) DeleteFile(dest);
  *dest = *src;
  dest->nameIdx = nameIdx;
  int16_t err = 0;
  if (!InMemory(dest) && dest->fileRef != 0) {
    CloseFile(dest);
    char name[256];
    GetIndStr(name, kNameList, nameIdx);
    // An error left from the source's earlier writes would refuse the renaming, and a file that
    // kept the source's name could be taken for the source's next scratch file and deleted. The
    // elements those writes concerned are still in the block, marked for writing back.
    GetFileRefErr(dest->fileRef, true);
    err = RenameFileRef(dest->fileRef, name);
    if (err != 0) GetFileRefErr(dest->fileRef, true);
  }
  // The source owns nothing any more; clearing it keeps a later disposal from freeing the moved
  // block and deleting the moved file.
  std::memset(src, 0, sizeof *src);
  src->accFirst = src->winFirst = -1;
  src->accLast = src->winLast = -2;
  return err;
}

int16_t SortBigArr(BigArray* arr, BigArrCompareProc compare) {
  if (arr->count < 2) return 0;
  const size_t es = static_cast<size_t>(arr->elemSize);
  if (InMemory(arr)) {
    std::qsort(*arr->block, static_cast<size_t>(arr->count), es, compare);
    return 0;
  }
  char* pivot = NewBlock(arr->elemSize);
  char* x = NewBlock(arr->elemSize);
  char* y = NewBlock(arr->elemSize);
  if (pivot == nullptr || x == nullptr || y == nullptr) {
    for (char* p : {pivot, x, y}) {
      if (p != nullptr) DisposeBlock(p);
    }
    return tb::memFullErr;
  }
  const int32_t accFirst = arr->accFirst, accLast = arr->accLast;
  const int16_t mode = arr->accMode;
  int32_t stackLo[33], stackHi[33];
  int depth = 0;
  stackLo[depth] = 1;
  stackHi[depth] = arr->count;
  depth++;
  int16_t err = 0;
  auto get = [&](int32_t i, char* buf) { return GetBigArrItems(buf, arr, i, 1); };
  auto put = [&](int32_t i, const char* buf) { return PutBigArrItems(arr, i, buf, 1); };
  while (depth > 0 && err == 0) {
    depth--;
    int32_t lo = stackLo[depth], hi = stackHi[depth];
    while (hi > lo && err == 0) {
      SetBigArrRange(arr, lo, hi, kBigArrReadWrite);
      if (LoadBigArrRange(arr) == 0 && arr->resFirst <= lo && hi <= arr->resLast) {
        std::qsort(BlockAt(arr, lo), static_cast<size_t>(hi - lo + 1), es, compare);
        arr->flags |= kBigArrDirty;
        break;
      }
      // Partition about the first element.
      err = get(lo, pivot);
      int32_t i = lo + 1, j = hi;
      while (err == 0) {
        while (i <= j && (err = get(i, x)) == 0 && compare(x, pivot) <= 0) i++;
        while (err == 0 && j >= i && (err = get(j, y)) == 0 && compare(y, pivot) > 0) j--;
        if (err != 0 || i >= j) break;
        err = put(i, y);
        if (err == 0) err = put(j, x);
        i++;
        j--;
      }
      if (err != 0) break;
      // j is the last element not greater than the pivot.
      if (j != lo) {
        err = get(j, x);
        if (err == 0) err = put(lo, x);
        if (err == 0) err = put(j, pivot);
      }
      int32_t leftLo = lo, leftHi = j - 1, rightLo = j + 1, rightHi = hi;
      if (depth >= 32) {
        err = kNilHandleCode;
        break;
      }
      if (leftHi - leftLo > rightHi - rightLo) {
        stackLo[depth] = leftLo;
        stackHi[depth] = leftHi;
        depth++;
        lo = rightLo;
        hi = rightHi;
      } else {
        stackLo[depth] = rightLo;
        stackHi[depth] = rightHi;
        depth++;
        lo = leftLo;
        hi = leftHi;
      }
    }
  }
  arr->accFirst = accFirst;
  arr->accLast = accLast;
  arr->accMode = mode;
  if (!HasRange(arr)) CloseFile(arr);
  DisposeBlock(pivot);
  DisposeBlock(x);
  DisposeBlock(y);
  return err;
}

// ---- Memory pressure ----

namespace {

// True when the element a caller may still point at lies in first..last.
bool PinnedIn(const BigArray* a, int32_t first, int32_t last) {
  return a->pinned >= 1 && first <= a->pinned && a->pinned <= last;
}

}  // namespace

void SetStoredGrowZone(BigArrGrowZoneProc proc) { gStoredGrowZone = proc; }

void InstallGrowZone() {
  tb::SetGrowZone(gStoredGrowZone != nullptr ? gStoredGrowZone : BigArrGrowZone);
  gGrowZoneInstalled = true;
}

void RemoveGrowZone() {
  tb::SetGrowZone(nullptr);
  gGrowZoneInstalled = false;
}

int32_t PurgeBigArr(BigArray* arr, bool full) {
  if (InMemory(arr)) return 0;
  int32_t freed = 0;
  if (arr->win != nullptr && (arr->winFlags & kBigWinBusy) == 0 && arr->win != tb::GZSaveHnd() &&
      !PinnedIn(arr, arr->winFirst, arr->winLast)) {
    int32_t size = GetHdlSize(arr->win);
    if (full) {
      if (WriteBackWin(arr) == 0) {
        FreeWindow(arr);
        freed += size;
      }
    } else if (ElemsOf(arr, arr->win) > arr->winSize && WriteBackWin(arr) == 0) {
      ShrinkHdl(arr->win, arr->winSize * arr->elemSize);
      GetMemError();
      int32_t n = ElemsOf(arr, arr->win);
      if (arr->winLast > arr->winFirst + n - 1) arr->winLast = arr->winFirst + n - 1;
      freed += size - GetHdlSize(arr->win);
    }
  }
  if (arr->block == nullptr || (arr->flags & kBigArrBusy) != 0 || arr->block == tb::GZSaveHnd() ||
      arr->resFirst < 1 || PinnedIn(arr, arr->resFirst, arr->resLast)) {
    return freed;
  }
  int32_t keepFirst, keepLast;
  bool rangeInBlock = HasRange(arr) && arr->accFirst >= arr->resFirst && arr->accLast <= arr->resLast;
  if (HasRange(arr) && arr->accLast >= arr->resFirst && arr->accFirst <= arr->resLast) {
    keepFirst = std::max(arr->accFirst, arr->resFirst);
    keepLast = full && rangeInBlock ? arr->resLast : std::min(arr->accLast, arr->resLast);
  } else {
    keepFirst = arr->resFirst;
    keepLast = arr->resFirst;
  }
  // At least pageElems elements, within the resident run.
  int32_t minKeep = std::min<int32_t>(arr->pageElems, arr->resLast - arr->resFirst + 1);
  if (keepLast - keepFirst + 1 < minKeep) keepLast = std::min(arr->resLast, keepFirst + minKeep - 1);
  if (keepLast - keepFirst + 1 < minKeep) keepFirst = keepLast - minKeep + 1;
  int32_t keep = keepLast - keepFirst + 1;
  if (BlockElems(arr) <= keep) return freed;
  if (WriteBackBlock(arr) != 0) return freed;
  int32_t before = GetHdlSize(arr->block);
  if (keepFirst != arr->resFirst) {
    std::memmove(*arr->block, BlockAt(arr, keepFirst), static_cast<size_t>(keep) * arr->elemSize);
  }
  ShrinkHdl(arr->block, keep * arr->elemSize);
  GetMemError();
  arr->resFirst = keepFirst;
  arr->resLast = keepLast;
  if (!HasRange(arr)) CloseFile(arr);
  return freed + before - GetHdlSize(arr->block);
}

int32_t DropBigArr(BigArray* arr) {
  if (InMemory(arr)) return 0;
  int32_t freed = 0;
  if (arr->win != nullptr && (arr->winFlags & kBigWinBusy) == 0 && !PinnedIn(arr, arr->winFirst, arr->winLast) &&
      WriteBackWin(arr) == 0) {
    freed += GetHdlSize(arr->win);
    FreeWindow(arr);
  }
  if (arr->block != nullptr && (arr->flags & kBigArrBusy) == 0 && arr->block != tb::GZSaveHnd() &&
      !PinnedIn(arr, arr->resFirst, arr->resLast) && WriteBackBlock(arr) == 0) {
    freed += GetHdlSize(arr->block);
    DisposeHdl(arr->block);
    arr->block = nullptr;
    arr->purged = 1;
    arr->resFirst = -1;
    arr->resLast = -2;
  }
  if (!HasRange(arr)) CloseFile(arr);
  return freed;
}

int32_t BigArrGrowZone(int32_t bytesNeeded) {
  int32_t freed = 0;
  const BigArrServices* s = gServices;
  bool haveModels = s != nullptr && s->modelSlotCount != nullptr && s->selectModelSlot != nullptr;
  if (haveModels) {
    int16_t slots = s->modelSlotCount();
    s->selectModelSlot(slots);
    // Every other model first (their arrays' idle blocks dropped too), the current one last.
    for (int16_t slot = slots - 1; slot >= -1 && freed == 0; slot--) {
      const int16_t visit = s->selectModelSlot(slot);
      if (visit == 0) continue;
      if (s->purgeModelArrays != nullptr) {
        s->purgeModelArrays(bytesNeeded, &freed, false, false);
        if (freed == 0) s->purgeModelArrays(bytesNeeded, &freed, true, true);
        if (freed == 0) s->purgeModelArrays(bytesNeeded, &freed, true, false);
      }
      if (freed == 0 && visit == 1 && s->dropModelArrays != nullptr) s->dropModelArrays(bytesNeeded, &freed);
    }
    if (freed == 0 && GetAllocInProgress() != 0 && s->trimModelRanges != nullptr) s->trimModelRanges(&freed);
  }
  if (freed == 0 && s != nullptr && s->sysDlgOpen != nullptr && s->sysDlgOpen() && s->freeReserveBlock != nullptr) {
    freed += s->freeReserveBlock();
  }
  if (haveModels) s->selectModelSlot(-1);
  return freed;
}
