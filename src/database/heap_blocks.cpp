/*
 * Stores and reads the variable-length data blocks of the memo heap, which is addressed through an
 * index of heap offsets. Reading goes from an index through FindBlock, which checks the kind byte
 * and hands the payload to ParseBlock; the resulting offsets then serve either copies into new
 * handles or addresses inside the heap. Writing builds a kind-specific header plus a list of
 * pieces and ends in WriteBlock, which allocates, copies, releases the previous block and repoints
 * the index entry. The header layouts in ParseBlock and in the writers must therefore change
 * together. Duplication joins the two paths by reading into handles and writing them under a fresh
 * index.
 */
#include "database/heap_blocks.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "base/core_hooks.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"
#include "database/memo_layouts.h"
#include "database/par_records.h"
#include "database/record_heap.h"

namespace {

// Stays two grow steps below the 32-bit limit, which leaves room for the block prefix that
// WriteBlock adds to the payload length in 32-bit arithmetic.
constexpr int32_t kMaxPayload = 0x7FFFFFFF - 2 * kMemoGrowStep;

// Copying the four bytes avoids any demand on the alignment of p; the callers read from raw byte
// positions in the heap and in tables.
int32_t RdI32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void WrI32(char* p, int32_t v) { std::memcpy(p, &v, 4); }

void AlertMemoFull() { GetCoreHooks().stopAlert(708, 4, nullptr, 0, false); }

// One array of a block: its offset from the payload start and its byte length.
struct Arr {
  int32_t offs;
  int32_t bytes;
};

// A block's header, checked against its payload.
struct Layout {
  // The count words as the header holds them. For arrays stored with an extra entry 0 this is one
  // less than the number of entries, so -1 stands for an empty array.
  int32_t count[4];
  // Numbered in the order ParseBlock checks them, which need not be the order in the payload: a
  // POLY block is written as coords, arcs, ends but is numbered coords, ends, arcs here.
  Arr arr[4];
  int32_t value;  // LINK: the caller's value
};

// Gives -1 for an unknown kind, which makes both ParseBlock and WriteBlock refuse it. No header
// may exceed the 32 bytes of the buffer that ParseBlock copies it into.
int32_t HeadSize(int kind) {
  switch (kind) {
    case kMemoPoly: return sizeof(PolyMemoHead);
    case kMemoNet: return sizeof(NetMemoHead);
    case kMemoText:
    case kMemoAddPar:
    case kMemoBezier:
    case kMemoRoomData:
    case kMemoLink: return 16;
    case kMemoPict:
    case kMemoSymbIm:
    case kMemoRoofSide:
    case kMemoConn:
    case kMemoGrIn: return 8;
    default: return -1;
  }
}

// An array of count elements of elemSize bytes at offs fits when it starts after the header, is
// aligned for its element type and ends inside the payload.
bool ArrFits(int32_t paySize, int32_t headSize, int32_t offs, int64_t count, int32_t elemSize,
             int32_t align, Arr* out) {
  // Here count is the number of entries, already raised by one where an entry 0 is stored, so a
  // header count of -1 arrives as 0 and passes as an empty array.
  if (count < 0 || offs < headSize || offs % align != 0) return false;
  // The product is formed in 64 bits so that a damaged count cannot wrap round to a small length.
  // With a payload of 64 and an offset of 24, two entries of 16 bytes fit (32 <= 40) and three do
  // not (48 > 40). An offset beyond the payload makes the right side negative, so even an empty
  // array is refused there.
  const int64_t bytes = count * elemSize;
  if (bytes > static_cast<int64_t>(paySize) - offs) return false;
  *out = {offs, static_cast<int32_t>(bytes)};
  return true;
}

// Reads and checks the kind header of a payload of paySize bytes.
bool ParseBlock(const char* pay, int32_t paySize, int kind, Layout* L) {
  const int32_t hs = HeadSize(kind);
  if (hs < 0 || paySize < hs) return false;
  // Clearing first means that counts and arrays a kind does not have read as zero.
  std::memset(L, 0, sizeof(*L));
  int32_t h[8];
  std::memcpy(h, pay, static_cast<size_t>(hs));
  switch (kind) {
    case kMemoPoly:  // n, coordOffs, c, endOffs, a, arcOffs
      L->count[0] = h[0];
      L->count[1] = h[2];
      L->count[2] = h[4];
      // The addition of 1 happens in 64 bits, since the largest 32-bit count would overflow before
      // ArrFits could look at it. The arcs have no entry 0 and are counted as they are.
      return ArrFits(paySize, hs, h[1], int64_t{h[0]} + 1, 16, 8, &L->arr[0]) &&
             ArrFits(paySize, hs, h[3], int64_t{h[2]} + 1, 4, 4, &L->arr[1]) &&
             ArrFits(paySize, hs, h[5], h[4], 16, 8, &L->arr[2]);
    case kMemoText:  // s, startOffs, textLen, textOffs
      L->count[0] = h[0];
      L->count[1] = h[2];
      return ArrFits(paySize, hs, h[1], int64_t{h[0]} + 1, 2, 2, &L->arr[0]) &&
             ArrFits(paySize, hs, h[3], h[2], 1, 1, &L->arr[1]);
    case kMemoAddPar:  // nPars, dataOffs, dataSize
      L->count[0] = h[0];
      // The array is measured in bytes, because the parameter records are not held to one fixed
      // size here. The number of parameters is only checked for being non-negative and is not
      // compared with the data.
      return h[0] >= 0 && ArrFits(paySize, hs, h[1], h[2], 1, 1, &L->arr[0]);
    case kMemoNet:
      for (int i = 0; i < 4; ++i) L->count[i] = h[2 * i];
      return ArrFits(paySize, hs, h[1], int64_t{h[0]} + 1, 16, 8, &L->arr[0]) &&
             ArrFits(paySize, hs, h[3], int64_t{h[2]} + 1, 2, 2, &L->arr[1]) &&
             ArrFits(paySize, hs, h[5], int64_t{h[4]} + 1, 2, 2, &L->arr[2]) &&
             ArrFits(paySize, hs, h[7], h[6], 4, 1, &L->arr[3]);
    case kMemoPict:
    case kMemoSymbIm:
    case kMemoGrIn:
      L->count[0] = h[0];
      return ArrFits(paySize, hs, h[1], h[0], 1, 1, &L->arr[0]);
    case kMemoBezier:
      L->count[0] = h[0];
      L->count[1] = h[2];
      return ArrFits(paySize, hs, h[1], h[0], 16, 8, &L->arr[0]) &&
             ArrFits(paySize, hs, h[3], h[2], 24, 1, &L->arr[1]);
    case kMemoRoomData:
      L->count[0] = h[0];
      return ArrFits(paySize, hs, h[1], int64_t{h[0]} + 1, 32, 1, &L->arr[0]);
    case kMemoRoofSide:
      L->count[0] = h[0];
      return ArrFits(paySize, hs, h[1], int64_t{h[0]} + 1, 16, 1, &L->arr[0]);
    case kMemoLink:
      L->count[0] = h[0];
      L->value = h[2];
      return ArrFits(paySize, hs, h[1], h[0], 32, 1, &L->arr[0]);
    case kMemoConn:
      L->count[0] = h[0];
      return ArrFits(paySize, hs, h[1], int64_t{h[0]} + 1, 4, 4, &L->arr[0]);
    default:
      return false;
  }
}

// A checked block of the given kind in a heap view: the heap offset of its payload and its layout.
struct Found {
  int32_t payOffs;
  Layout L;
};

bool FindBlockIn(const MemoHeapView& view, int32_t ind, int kind, Found* f) {
  const int32_t offset = MemoBlockOffset(view, ind);
  if (offset < 0) return false;
  const char* k = *view.heap + offset;
  if (static_cast<uint8_t>(*k) != kind) return false;
  // The offset from the index points just behind the block prefix, whose last four bytes hold the
  // length of the whole block. Taking off the full block head leaves the payload with its padding,
  // so ArrFits cannot tell padding bytes from data.
  const int32_t paySize = RdI32(k - 4) - kMemoBlockHeadSize;
  // Kept as an offset from the heap start and not as an address, so that it still holds when a
  // later allocation moves the heap.
  f->payOffs = offset + (kMemoBlockHeadSize - kMemoBlockPrefix);
  return ParseBlock(*view.heap + f->payOffs, paySize, kind, &f->L);
}

bool FindBlock(int32_t ind, int kind, Found* f) { return FindBlockIn(CurMemoHeapView(), ind, kind, f); }

// Address of array i of a found block in the current heap.
char* ArrAddr(const Found& f, int i) { return *MemoHeapHdl() + f.payOffs + f.L.arr[i].offs; }

// Copies the arrays of a checked block into new handles (want[i] null skips array i). Every made
// handle is disposed and the memory alert shown when one cannot be allocated.
bool CopyArrays(tb::Handle heap, const Found& f, int n, tb::Handle* const want[]) {
  tb::Handle made[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int i = 0; i < n; ++i) {
    if (want[i] == nullptr) continue;
    made[i] = NewHdl(f.L.arr[i].bytes);
    if (made[i] == nullptr) {
      for (int j = 0; j < i; ++j) KillHandle(&made[j]);
      AlertMemoFull();
      return false;
    }
  }
  // Locking waits until the last allocation is done: the early return above then has no lock to
  // undo, and the heap address is taken after anything that could have moved it. The outputs are
  // set in this second loop, so a failed allocation hands out nothing.
  const tb::SignedByte state = LockHdlState(heap);
  for (int i = 0; i < n; ++i) {
    if (made[i] == nullptr) continue;
    if (f.L.arr[i].bytes > 0) {
      std::memcpy(*made[i], *heap + f.payOffs + f.L.arr[i].offs, f.L.arr[i].bytes);
    }
    *want[i] = made[i];
  }
  RestoreHdlState(heap, state);
  return true;
}

void ClearOut(tb::Handle* const outs[], int n) {
  for (int i = 0; i < n; ++i) {
    if (outs[i] != nullptr) *outs[i] = nullptr;
  }
}

bool ReadArrays(int32_t ind, int kind, int n, tb::Handle* const outs[]) {
  // Clearing the outputs first lets a caller dispose them without looking at the result, as
  // DupBlock does.
  ClearOut(outs, n);
  Found f;
  if (!FindBlock(ind, kind, &f)) return false;
  return CopyArrays(MemoHeapHdl(), f, n, outs);
}

// One source array of a block being written: a handle, or a pointer when the handle is null.
struct Piece {
  // When set, it takes precedence over p. The handle may be larger than bytes, in which case the
  // rest is not stored, but WriteBlock refuses a smaller one.
  tb::Handle h;
  const void* p;
  int32_t bytes;
};

bool ValidIndex(int32_t ind) {
  tb::Handle index = MemoIndexHdl();
  // Entries are four bytes and slot 0 exists but is not a valid index, so entry 3 needs an index
  // handle of at least 3 * 4 + 4 = 16 bytes.
  return ind >= 1 && ind <= MemoIndCount() && index != nullptr && *index != nullptr &&
         static_cast<int64_t>(ind) * 4 + 4 <= GetHdlSize(index);
}

void SetIndexEntry(int32_t ind, int32_t value) { SetMemoIndexEntry(ind, value); }

// Writes a block of the given kind for heap index ind: header (whose array offsets the caller has
// filled in), then the pieces one after another, padded with zeros to a multiple of 8. A block that
// still belongs to ind is released once the new one is in place, so that no stale block keeps
// claiming the index.
bool WriteBlock(int32_t ind, int kind, const void* head, int32_t headSize, const Piece* pieces,
                int n) {
  // The header size must be the one ParseBlock will later read for this kind. The refusals from
  // here up to the payload limit change nothing, so the block already stored under ind survives
  // them.
  if (!ValidIndex(ind) || HeadSize(kind) != headSize) return false;
  int64_t dataBytes = 0;
  for (int i = 0; i < n; ++i) {
    const Piece& pc = pieces[i];
    if (pc.bytes < 0) return false;
    if (pc.bytes > 0) {
      if (pc.h != nullptr) {
        if (*pc.h == nullptr || GetHdlSize(pc.h) < pc.bytes) return false;
      } else if (pc.p == nullptr) {
        return false;
      }
    }
    dataBytes += pc.bytes;
  }
  // Rounds up to a multiple of 8: a header of 24 and 84 data bytes make 108, so the payload is 112
  // with 4 bytes of zeros at the end.
  const int64_t payload = (headSize + dataBytes + 7) / 8 * 8;
  if (payload > kMaxPayload) return false;
  tb::Handle heap = MemoHeapHdl();
  int32_t offset = -1;
  // A failed allocation differs from the refusals above in that the index loses its contents: the
  // old block is released if it is still stamped with ind, and the entry becomes -1. A caller
  // cannot count on the former data being there after a false result.
  if (!AllocMemoBlock(heap, static_cast<int32_t>(payload) + kMemoBlockPrefix, ind, &offset)) {
    const int32_t old = MemoBlockOffset(CurMemoHeapView(), ind);
    if (old >= 0 && RdI32(*heap + old - kMemoBlockPrefix) == ind) SetBlockOwner(heap, old, 0);
    SetIndexEntry(ind, -1);
    return false;
  }
  // The old offset and the heap address are both taken after the allocation, so they hold even if
  // it moved the heap or its blocks.
  const int32_t old = MemoBlockOffset(CurMemoHeapView(), ind);
  char* k = *heap + offset;
  // FindBlockIn compares this first byte alone to recognise the kind. The other three are zeroed
  // so that no leftover heap bytes stay in the block head.
  k[0] = static_cast<char>(kind);
  k[1] = 0;
  k[2] = 0;
  k[3] = 0;
  const tb::OSType tag = MemoKindTag(kind);
  std::memcpy(k + 4, &tag, 4);
  char* pay = k + (kMemoBlockHeadSize - kMemoBlockPrefix);
  std::memcpy(pay, head, static_cast<size_t>(headSize));
  int64_t at = headSize;
  for (int i = 0; i < n; ++i) {
    const Piece& pc = pieces[i];
    if (pc.bytes == 0) continue;
    if (pc.h != nullptr) {
      const tb::SignedByte state = LockHdlState(pc.h);
      std::memcpy(pay + at, *pc.h, pc.bytes);
      RestoreHdlState(pc.h, state);
    } else {
      std::memcpy(pay + at, pc.p, pc.bytes);
    }
    at += pc.bytes;
  }
  std::memset(pay + at, 0, static_cast<size_t>(payload - at));
  if (old >= 0 && old != offset) {
    // The owner stamp is compared first because a stale entry could point at a block that
    // meanwhile belongs to another index. Such a block is left alone.
    const int32_t owner = RdI32(*heap + old - kMemoBlockPrefix);
    if (owner == ind || owner == -ind) SetBlockOwner(heap, old, 0);
  }
  SetIndexEntry(ind, offset);
  // The check sum of the block just written (what UpdMemoCheckSum(ind) would find by the entry).
  const uint16_t sum = CalcMemoCheckSum(k - kMemoBlockPrefix);
  // The sum goes to byte 10 of the prefix as the last step, when header, data and padding are in
  // place. Code that changes the payload afterwards has to refresh it with UpdMemoCheckSum, as
  // PutLinkMemo does.
  std::memcpy(k - kMemoBlockPrefix + 10, &sum, 2);
  return true;
}

// A null or empty handle counts as zero bytes, which lets the Put functions store a missing
// optional array as an empty one.
int32_t HdlBytes(tb::Handle h) { return h == nullptr || *h == nullptr ? 0 : GetHdlSize(h); }

}  // namespace

// ---- Reading into new handles ----

bool GetPolyMemo(int32_t ind, tb::Handle* coords, tb::Handle* ends, tb::Handle* arcs) {
  tb::Handle* const outs[3] = {coords, ends, arcs};
  return ReadArrays(ind, kMemoPoly, 3, outs);
}

bool ReadPolyMemo(int32_t ind, std::vector<Coord>* coords, std::vector<int32_t>* ends, std::vector<PolyArc>* arcs) {
  // Unlike GetPolyMemo, all three vectors are required. They come back empty when there is no
  // valid POLY block or when memory runs out, and only the second case shows the alert.
  Found f;
  if (!FindBlock(ind, kMemoPoly, &f)) {
    coords->clear();
    ends->clear();
    arcs->clear();
    return false;
  }
  // Each vector is sized to its array and then overwritten whole: what it held is not cleared
  // first, so that a vector kept from the last read is not filled with zeros before the copy.
  const char* const payload = *MemoHeapHdl() + f.payOffs;
  auto take = [&](auto* out, int i) {
    using T = typename std::remove_pointer_t<decltype(out)>::value_type;
    const int32_t bytes = f.L.arr[i].bytes;
    out->resize(static_cast<size_t>(bytes) / sizeof(T));
    if (!out->empty()) std::memcpy(out->data(), payload + f.L.arr[i].offs, out->size() * sizeof(T));
  };
  try {
    take(coords, 0);
    take(ends, 1);
    take(arcs, 2);
  } catch (const std::bad_alloc&) {
    coords->clear();
    ends->clear();
    arcs->clear();
    AlertMemoFull();
    return false;
  }
  return true;
}

bool GetTextMemo(int32_t ind, tb::Handle* text, tb::Handle* lineStarts) {
  // The order differs from the parameters on purpose: array 0 of a TEXT block holds the line
  // starts and array 1 the characters.
  tb::Handle* const outs[2] = {lineStarts, text};
  return ReadArrays(ind, kMemoText, 2, outs);
}

bool GetBezierMemo(int32_t ind, tb::Handle* points, tb::Handle* items) {
  tb::Handle* const outs[2] = {points, items};
  return ReadArrays(ind, kMemoBezier, 2, outs);
}

bool GetNetMemo(int32_t ind, tb::Handle* array1, tb::Handle* array2, tb::Handle* array3,
                tb::Handle* array4) {
  tb::Handle* const outs[4] = {array1, array2, array3, array4};
  return ReadArrays(ind, kMemoNet, 4, outs);
}

bool GetMemoBlockHdl(int32_t ind, tb::Handle* h, int kind) {
  if (h == nullptr) return false;
  *h = nullptr;
  // Admits kinds whose payload is a single array that the handle can carry by itself. The kinds
  // with several arrays are refused, and so is kMemoAddPar, which has its own reader in
  // GetAddParMemo.
  switch (kind) {
    case kMemoPict:
    case kMemoSymbIm:
    case kMemoRoomData:
    case kMemoRoofSide:
    case kMemoLink:
    case kMemoConn:
    case kMemoGrIn: break;
    default: return false;
  }
  tb::Handle* const outs[1] = {h};
  return ReadArrays(ind, kind, 1, outs);
}

bool GetPictMemo(int32_t ind, tb::Handle* h) { return GetMemoBlockHdl(ind, h, kMemoPict); }
bool GetSymbImMemo(int32_t ind, tb::Handle* h) { return GetMemoBlockHdl(ind, h, kMemoSymbIm); }
bool GetRoomDataMemo(int32_t ind, tb::Handle* h) { return GetMemoBlockHdl(ind, h, kMemoRoomData); }
bool GetRoofSideMemo(int32_t ind, tb::Handle* h) { return GetMemoBlockHdl(ind, h, kMemoRoofSide); }
bool GetConnMemo(int32_t ind, tb::Handle* h) { return GetMemoBlockHdl(ind, h, kMemoConn); }
bool GetGrInMemo(int32_t ind, tb::Handle* h) { return GetMemoBlockHdl(ind, h, kMemoGrIn); }

bool GetLinkMemo(int32_t ind, int32_t* value, int32_t* n, tb::Handle* h) {
  // The copy is made first and the header fields are read by a second lookup. With h null, just
  // the count and the value are fetched. On failure *n and *value keep what they held, and no
  // handle is left with the caller.
  if (h != nullptr) {
    if (!GetMemoBlockHdl(ind, h, kMemoLink)) return false;
  }
  Found f;
  if (!FindBlock(ind, kMemoLink, &f)) {
    if (h != nullptr) KillHandle(h);
    return false;
  }
  if (n != nullptr) *n = f.L.count[0];
  if (value != nullptr) *value = f.L.value;
  return true;
}

bool MakeAbParHeader(tb::Handle* h, int32_t* count) {
  if (h == nullptr) return false;
  if (*h == nullptr) {
    *h = NewHdl(48);
    if (*h == nullptr) return false;
  }
  // Writes over the first 48 bytes of the handle and does not insert, so a caller with data of its
  // own must have reserved that space in front of it.
  if (GetHdlSize(*h) < 48) return false;
  char* p = **h;
  std::memset(p, 0, 48);
  // Builds two records of 24 bytes, each starting with its own length, followed by the type 2 at
  // byte 4 and the letter A or B at byte 16. The rest stays zero.
  for (int i = 0; i < 2; ++i) {
    char* rec = p + 24 * i;
    WrI32(rec, 24);
    const int16_t type = 2;
    std::memcpy(rec + 4, &type, 2);
    rec[16] = static_cast<char>('A' + i);
  }
  // Adds to the count and does not set it: a list of 3 stored parameters becomes 5.
  if (count != nullptr) *count += 2;
  return true;
}

// The view selects which heap is read, so that the current heap and the plan heap share this code.
// On a false result *h is null, and *count is 0 unless building the A and B list failed.
static bool GetAddParMemoIn(const MemoHeapView& view, int32_t ind, tb::Handle* h, int32_t* count,
                            bool withAB) {
  if (h == nullptr) return false;
  *h = nullptr;
  if (count != nullptr) *count = 0;
  const int32_t offset = MemoBlockOffset(view, ind);
  if (offset < 0) {
    // No block: with A and B the list holds those two alone.
    if (!withAB) return false;
    if (!MakeAbParHeader(h, count)) {
      KillHandle(h);
      AlertMemoFull();
      return false;
    }
    return true;
  }
  Found f;
  // A block that exists but has the wrong kind or a damaged header fails here even with withAB.
  // The list of A and B alone is given just for an index that has no block.
  if (!FindBlockIn(view, ind, kMemoAddPar, &f)) return false;
  // Room for the A and B records goes in front of the stored data, which then starts at byte 48.
  // Since that room is part of the allocation, MakeAbParHeader below finds its 48 bytes.
  const int32_t lead = withAB ? 48 : 0;
  tb::Handle made = NewHdl(lead + f.L.arr[0].bytes);
  if (made == nullptr) {
    AlertMemoFull();
    return false;
  }
  int32_t n = f.L.count[0];
  if (withAB) MakeAbParHeader(&made, &n);
  const tb::SignedByte state = LockHdlState(view.heap);
  if (f.L.arr[0].bytes > 0) {
    std::memcpy(*made + lead, *view.heap + f.payOffs + f.L.arr[0].offs, f.L.arr[0].bytes);
  }
  RestoreHdlState(view.heap, state);
  *h = made;
  if (count != nullptr) *count = n;
  return true;
}

bool GetAddParMemo(int32_t ind, tb::Handle* h, int32_t* count, bool withAB) {
  return GetAddParMemoIn(CurMemoHeapView(), ind, h, count, withAB);
}

bool GetPlanAddParMemo(int32_t ind, tb::Handle* h, int32_t* count, bool withAB) {
  return GetAddParMemoIn(PlanMemoHeapView(), ind, h, count, withAB);
}

// ---- Addresses in place ----

Coord* GetPolyCoords(int32_t ind) {
  // This and the other in-place getters return an address inside the heap, not a copy. It is good
  // until the heap is next moved or resized, and writing through it leaves the stored check sum
  // out of date. Null means no valid block of the kind, while an empty array still gives a
  // non-null address with no entries behind it, so the count has to be checked too.
  Found f;
  return FindBlock(ind, kMemoPoly, &f) ? reinterpret_cast<Coord*>(ArrAddr(f, 0)) : nullptr;
}

int32_t* GetPolyEnds(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoPoly, &f) ? reinterpret_cast<int32_t*>(ArrAddr(f, 1)) : nullptr;
}

PolyArc* GetPolyArcs(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoPoly, &f) ? reinterpret_cast<PolyArc*>(ArrAddr(f, 2)) : nullptr;
}

bool GetPolyCoord(int32_t ind, int32_t i, Coord* c) {
  Found f;
  if (c == nullptr || !FindBlock(ind, kMemoPoly, &f)) return false;
  // The upper bound is inclusive because n + 1 coordinates are stored, numbered 0 to n. With an
  // empty array n is -1 and no i passes.
  if (i < 0 || i > f.L.count[0]) return false;
  std::memcpy(c, ArrAddr(f, 0) + 16 * static_cast<int64_t>(i), sizeof(Coord));
  return true;
}

int32_t GetPolyPointCount(int32_t ind) {
  Found f;
  // The count leaves out entry 0: 80 bytes of coordinates are 5 entries and give 4. A missing
  // block gives 0, but a block without coordinates gives -1.
  return FindBlock(ind, kMemoPoly, &f) ? f.L.count[0] : 0;
}

int32_t GetPolyContourCount(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoPoly, &f) ? f.L.count[1] : 0;
}

int32_t GetPolyArcCount(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoPoly, &f) ? f.L.count[2] : 0;
}

char* GetTextMemoStr(int32_t ind) {
  Found f;
  // The characters are not terminated. Zeros may follow as padding, but with 4 bytes of line
  // starts and 4 of text the payload is 16 + 4 + 4 = 24 and there is none. Use GetTextMemoLength
  // for the end.
  return FindBlock(ind, kMemoText, &f) ? ArrAddr(f, 1) : nullptr;
}

int32_t GetTextMemoLength(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoText, &f) ? f.L.count[1] : 0;
}

int16_t* GetTextMemoStyles(int32_t ind) {
  Found f;
  // This is the same 16-bit array that GetTextMemo hands out as line starts, and it holds one
  // entry more than GetTextMemoStyleCount reports.
  return FindBlock(ind, kMemoText, &f) ? reinterpret_cast<int16_t*>(ArrAddr(f, 0)) : nullptr;
}

int16_t GetTextMemoStyleCount(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoText, &f) ? static_cast<int16_t>(f.L.count[0]) : 0;
}

char* GetAddParMemoData(int32_t ind, int32_t* count, int32_t* size) {
  Found f;
  const bool ok = FindBlock(ind, kMemoAddPar, &f);
  if (count != nullptr) *count = ok ? f.L.count[0] : 0;
  if (size != nullptr) *size = ok ? f.L.arr[0].bytes : 0;
  return ok ? ArrAddr(f, 0) : nullptr;
}

Coord* GetNetMemoCoords(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoNet, &f) ? reinterpret_cast<Coord*>(ArrAddr(f, 0)) : nullptr;
}

int16_t* GetNetMemoEdges(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoNet, &f) ? reinterpret_cast<int16_t*>(ArrAddr(f, 1)) : nullptr;
}

int16_t* GetNetMemoFaces(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoNet, &f) ? reinterpret_cast<int16_t*>(ArrAddr(f, 2)) : nullptr;
}

char* GetNetMemoItems(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoNet, &f) ? ArrAddr(f, 3) : nullptr;
}

int16_t GetNetMemoFlags(int32_t ind) {
  Found f;
  // Despite the name, this is the low half of the fourth count word of the header, the one
  // ParseBlock uses as the number of 4-byte items.
  return FindBlock(ind, kMemoNet, &f) ? static_cast<int16_t>(f.L.count[3] & 0xFFFF) : 0;
}

Coord* GetBezierMemoCoords(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoBezier, &f) ? reinterpret_cast<Coord*>(ArrAddr(f, 0)) : nullptr;
}

char* GetBezierMemoItems(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoBezier, &f) ? ArrAddr(f, 1) : nullptr;
}

int32_t GetBezierMemoNum(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoBezier, &f) ? f.L.count[0] : 0;
}

int32_t GetPictMemoSize(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoPict, &f) ? f.L.count[0] : 0;
}

char* GetSymbImMemoData(int32_t ind, int32_t* size) {
  Found f;
  const bool ok = FindBlock(ind, kMemoSymbIm, &f);
  if (size != nullptr) *size = ok ? f.L.count[0] : 0;
  return ok ? ArrAddr(f, 0) : nullptr;
}

char* GetRoomDataMemoData(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoRoomData, &f) ? ArrAddr(f, 0) : nullptr;
}

char* GetRoofSideMemoData(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoRoofSide, &f) ? ArrAddr(f, 0) : nullptr;
}

int32_t GetRoofSideMemoCount(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoRoofSide, &f) ? f.L.count[0] : 0;
}

int32_t* GetConnMemoData(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoConn, &f) ? reinterpret_cast<int32_t*>(ArrAddr(f, 0)) : nullptr;
}

int32_t GetConnMemoCount(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoConn, &f) ? f.L.count[0] : 0;
}

char* GetGrInMemoData(int32_t ind) {
  Found f;
  return FindBlock(ind, kMemoGrIn, &f) ? ArrAddr(f, 0) : nullptr;
}

char* GetLinkMemoData(int32_t ind, int32_t* value, int32_t* n) {
  Found f;
  // The address leads to n entries of 32 bytes. When there is no LINK block, both outputs are set
  // to 0, whereas GetLinkMemo leaves them untouched.
  const bool ok = FindBlock(ind, kMemoLink, &f);
  if (value != nullptr) *value = ok ? f.L.value : 0;
  if (n != nullptr) *n = ok ? f.L.count[0] : 0;
  return ok ? ArrAddr(f, 0) : nullptr;
}

// ---- Writing ----

bool WritePolyMemo(int32_t ind, tb::Handle coordsH, tb::Handle endsH, tb::Handle arcsH,
                   const void* coordsP, const void* endsP, const void* arcsP, int32_t coordBytes,
                   int32_t endBytes, int32_t arcBytes, bool check) {
  if (coordBytes < 0 || endBytes < 0 || arcBytes < 0) return false;
  // Whole entries only, so that the counts of the header describe exactly the bytes stored.
  coordBytes -= coordBytes % 16;
  endBytes -= endBytes % 4;
  arcBytes -= arcBytes % 16;
  // The coordinate handle alone decides the source. When it is set the arcs and ends are looked
  // for in handles too, so the two forms are not meant to be mixed within one call.
  const bool fromHdl = coordsH != nullptr;
  // Coordinates and arcs come first because both need offsets that are multiples of 8, and their
  // 16-byte entries preserve that. The ends need only 4. With a header of 24, 80 bytes of
  // coordinates, 32 of arcs and 8 of ends, the offsets are 24, 104 and 136 and the counts 4, 2 and
  // 1.
  const Piece pieces[3] = {{fromHdl ? coordsH : nullptr, coordsP, coordBytes},
                           {fromHdl ? arcsH : nullptr, arcsP, arcBytes},
                           {fromHdl ? endsH : nullptr, endsP, endBytes}};
  PolyMemoHead head;
  head.nPoints = coordBytes / 16 - 1;
  head.coordOffs = sizeof(PolyMemoHead);
  head.nArcs = arcBytes / 16;
  head.arcOffs = head.coordOffs + coordBytes;
  head.nContours = endBytes / 4 - 1;
  head.endOffs = head.arcOffs + arcBytes;
  if (!WriteBlock(ind, kMemoPoly, &head, sizeof(head), pieces, 3)) return false;
  // The check runs on a copy read back from the heap, after the write has succeeded. Its code is
  // not passed on, so it does not alter the result.
  if (check) {
    tb::Handle c = nullptr, e = nullptr, a = nullptr;
    if (GetPolyMemo(ind, &c, &e, &a)) {
      int16_t code = 0;
      GetCoreHooks().checkStoredPoly(c, e, a, ind, 0, &code);
    }
    DisposeHdl3(&c, &e, &a);
  }
  return true;
}

bool PutPolyMemo(int32_t ind, tb::Handle* coords, tb::Handle* ends, tb::Handle* arcs, bool check) {
  // The coordinate handle must exist, since WritePolyMemo picks handles or pointers by it. A null
  // *ends or *arcs is stored as an empty array. The handles are disposed on success only; after a
  // failure they still belong to the caller.
  if (coords == nullptr || ends == nullptr || *coords == nullptr) return false;
  tb::Handle arcsH = arcs != nullptr ? *arcs : nullptr;
  if (!WritePolyMemo(ind, *coords, *ends, arcsH, nullptr, nullptr, nullptr, HdlBytes(*coords),
                     HdlBytes(*ends), HdlBytes(arcsH), check)) {
    return false;
  }
  KillHandle(coords);
  KillHandle(ends);
  if (arcs != nullptr) KillHandle(arcs);
  return true;
}

bool WritePolyMemoFromPtrs(int32_t ind, const Coord* coords, const int32_t* ends,
                           const PolyArc* arcs, int32_t n, int32_t c, int32_t a) {
  // Here n and c leave out entry 0 while a is a plain count, so n = 4, c = 1, a = 2 stand for 80,
  // 8 and 32 bytes, and -1 for an empty array. The limits are tested before the multiplications
  // below, which would otherwise overflow 32 bits.
  if (n < -1 || c < -1 || a < 0 || n >= kMaxPayload / 16 || c >= kMaxPayload / 4 ||
      a > kMaxPayload / 16) {
    return false;
  }
  return WritePolyMemo(ind, nullptr, nullptr, nullptr, coords, ends, arcs, (n + 1) * 16,
                       (c + 1) * 4, a * 16, false);
}

bool PutMemoBlock(int32_t ind, tb::Handle handle, const void* pointer, int32_t size, int kind) {
  if (size < 0) return false;
  // A size of 0 asks for the whole handle or pointer. Measuring a pointer works just for memory
  // from the toolbox allocator, so a caller with an ordinary pointer and no data must not come
  // through here; the Put...From functions write their empty blocks themselves for this reason.
  if (size == 0) {
    if (handle != nullptr) {
      size = HdlBytes(handle);
    } else if (pointer != nullptr) {
      size = tb::GetPtrSize(static_cast<tb::Ptr>(const_cast<void*>(pointer)));
    }
  }
  int32_t head[4] = {0, 0, 0, 0};
  const Piece piece = {handle, pointer, size};
  switch (kind) {
    case kMemoAddPar: {
      const char* data = nullptr;
      if (handle != nullptr && size > 0) {
        // WriteBlock makes the same check, but CountPars reads size bytes before that, so the
        // handle has to be measured here as well.
        if (*handle == nullptr || HdlBytes(handle) < size) return false;
        data = *handle;
      } else {
        data = static_cast<const char*>(pointer);
      }
      head[0] = data != nullptr ? CountPars(data, nullptr, size) : 0;
      head[1] = 16;
      head[2] = size;
      return WriteBlock(ind, kind, head, 16, &piece, 1);
    }
    case kMemoPict:
    case kMemoSymbIm:
    case kMemoGrIn:
      head[0] = size;
      head[1] = 8;
      return WriteBlock(ind, kind, head, 8, &piece, 1);
    case kMemoRoomData:
      // The stored count leaves out entry 0: 96 bytes are 3 entries of 32 and give 2, to which
      // ParseBlock adds 1 again. Roof sides and connections below follow the same rule with 16 and
      // 4 bytes.
      head[0] = size / 32 - 1;
      head[1] = 16;
      return WriteBlock(ind, kind, head, 16, &piece, 1);
    case kMemoRoofSide:
      head[0] = size / 16 - 1;
      head[1] = 8;
      return WriteBlock(ind, kind, head, 8, &piece, 1);
    case kMemoLink:
      head[1] = 16;  // n and the value come from the writer afterwards
      return WriteBlock(ind, kind, head, 16, &piece, 1);
    case kMemoConn:
      head[0] = size / 4 - 1;
      head[1] = 8;
      return WriteBlock(ind, kind, head, 8, &piece, 1);
    default:
      return false;
  }
}

static bool PutHdlBlock(int32_t ind, tb::Handle* h, int kind, bool dispose) {
  // A null handle is refused, while an existing handle of length 0 stores an empty block. Disposal
  // follows a successful write, so the caller keeps the handle after a failure whatever dispose
  // says.
  if (h == nullptr || *h == nullptr) return false;
  if (!PutMemoBlock(ind, *h, nullptr, HdlBytes(*h), kind)) return false;
  if (dispose) KillHandle(h);
  return true;
}

bool PutAddParMemo(int32_t ind, tb::Handle* h, bool dispose) {
  return PutHdlBlock(ind, h, kMemoAddPar, dispose);
}
bool PutPictMemo(int32_t ind, tb::Handle* h) { return PutHdlBlock(ind, h, kMemoPict, true); }
bool PutSymbImMemo(int32_t ind, tb::Handle* h) { return PutHdlBlock(ind, h, kMemoSymbIm, true); }
bool PutRoomDataMemo(int32_t ind, tb::Handle* h) {
  return PutHdlBlock(ind, h, kMemoRoomData, true);
}
bool PutRoofSideMemo(int32_t ind, tb::Handle* h) {
  return PutHdlBlock(ind, h, kMemoRoofSide, true);
}
bool PutConnMemo(int32_t ind, tb::Handle* h) { return PutHdlBlock(ind, h, kMemoConn, true); }
bool PutGrInMemo(int32_t ind, tb::Handle* h) { return PutHdlBlock(ind, h, kMemoGrIn, true); }

bool PutPictMemoFrom(int32_t ind, const void* p, int32_t size) {
  // An empty picture is written directly, because PutMemoBlock would take size 0 as a request to
  // measure p.
  if (size == 0) {
    const Piece none = {nullptr, nullptr, 0};
    const int32_t head[2] = {0, 8};
    return WriteBlock(ind, kMemoPict, head, 8, &none, 1);
  }
  return PutMemoBlock(ind, nullptr, p, size, kMemoPict);
}

bool PutRoofSideMemoFrom(int32_t ind, const void* p, int32_t n) {
  // As n leaves out entry 0, n = -1 means no entries. The bound comes before (n + 1) * 16 so that
  // the product stays within 32 bits.
  if (n < -1 || n >= kMaxPayload / 16) return false;
  const int32_t bytes = (n + 1) * 16;
  if (bytes == 0) {
    const Piece none = {nullptr, nullptr, 0};
    const int32_t head[2] = {-1, 8};
    return WriteBlock(ind, kMemoRoofSide, head, 8, &none, 1);
  }
  return PutMemoBlock(ind, nullptr, p, bytes, kMemoRoofSide);
}

bool PutRoomDataMemoFrom(int32_t ind, const void* p, int32_t n) {
  if (n < -1 || n >= kMaxPayload / 32) return false;
  const int32_t bytes = (n + 1) * 32;
  // For n = -1 the header count is -1 as well, which ParseBlock reads as zero entries. The block
  // exists and is valid, in contrast to an index without one.
  if (bytes == 0) {
    const Piece none = {nullptr, nullptr, 0};
    const int32_t head[4] = {-1, 16, 0, 0};
    return WriteBlock(ind, kMemoRoomData, head, 16, &none, 1);
  }
  return PutMemoBlock(ind, nullptr, p, bytes, kMemoRoomData);
}

bool PutLinkMemo(int32_t ind, int32_t value, int32_t n, tb::Handle* h) {
  if (h == nullptr || n < 0 || n > kMaxPayload / 32) return false;
  const int32_t bytes = n * 32;
  // The handle may be larger than n entries need, and the surplus is not stored. It is disposed
  // all the same once the block is complete.
  if (bytes > HdlBytes(*h)) return false;
  const Piece piece = {*h, nullptr, bytes};
  const int32_t head[4] = {0, 16, 0, 0};
  if (!WriteBlock(ind, kMemoLink, head, 16, &piece, 1)) return false;
  // WriteBlock stored the header with a count of 0, so the block was already valid but empty. The
  // count goes to byte 0 and the value to byte 8, where ParseBlock looks for them, and the check
  // sum must be renewed after both.
  char* pay = GetMemoData(ind, kMemoLink);
  WrI32(pay, n);
  WrI32(pay + 8, value);
  UpdMemoCheckSum(ind);
  KillHandle(h);
  return true;
}

bool WriteTextBezMemo(int32_t ind, tb::Handle h1, tb::Handle h2, const void* p1, const void* p2,
                      int32_t size1, int32_t size2, int kind) {
  if (size1 < 0 || size2 < 0) return false;
  const bool fromHdl = h1 != nullptr;
  int32_t head[4];
  if (kind == kMemoText) {
    // TEXT puts the 16-bit line starts first and the characters after them. With 6 bytes of line
    // starts and 11 of text the header is 2, 16, 11, 22, and the 33 bytes are padded to 40.
    size1 -= size1 % 2;
    head[0] = size1 / 2 - 1;
    head[1] = 16;
    head[2] = size2;
    head[3] = 16 + size1;
  } else if (kind == kMemoBezier) {
    size1 -= size1 % 16;
    size2 -= size2 % 24;
    // Both BEZIER counts are plain numbers of entries, without the extra entry 0 that the line
    // starts of a TEXT block have.
    head[0] = size1 / 16;
    head[1] = 16;
    head[2] = size2 / 24;
    head[3] = 16 + size1;
  } else {
    return false;
  }
  const Piece pieces[2] = {{fromHdl ? h1 : nullptr, p1, size1}, {fromHdl ? h2 : nullptr, p2, size2}};
  return WriteBlock(ind, kind, head, 16, pieces, 2);
}

bool PutTextMemo(int32_t ind, tb::Handle* text, tb::Handle* lineStarts) {
  // The line starts are required, because their handle tells WriteTextBezMemo to read from
  // handles. A null *text is accepted and stored as a text of length 0.
  if (text == nullptr || lineStarts == nullptr || *lineStarts == nullptr) return false;
  if (!WriteTextBezMemo(ind, *lineStarts, *text, nullptr, nullptr, HdlBytes(*lineStarts),
                        HdlBytes(*text), kMemoText)) {
    return false;
  }
  KillHandle(text);
  KillHandle(lineStarts);
  return true;
}

bool PutTextMemoPtrs(int32_t ind, tb::Ptr text, tb::Ptr lineStarts) {
  // The lengths come from the pointers themselves, so both must have been allocated by the
  // toolbox. PutTextMemoData takes explicit lengths and serves ordinary memory.
  if (lineStarts == nullptr) return false;
  return WriteTextBezMemo(ind, nullptr, nullptr, lineStarts, text, tb::GetPtrSize(lineStarts),
                          text != nullptr ? tb::GetPtrSize(text) : 0, kMemoText);
}

bool PutTextMemoData(int32_t ind, const void* text, const void* lineStarts, int32_t textLen,
                     int32_t lineStartLen) {
  return WriteTextBezMemo(ind, nullptr, nullptr, lineStarts, text, lineStartLen, textLen,
                          kMemoText);
}

bool PutBezierMemo(int32_t ind, tb::Handle* points, tb::Handle* items) {
  if (points == nullptr || items == nullptr || *points == nullptr) return false;
  if (!WriteTextBezMemo(ind, *points, *items, nullptr, nullptr, HdlBytes(*points),
                        HdlBytes(*items), kMemoBezier)) {
    return false;
  }
  KillHandle(points);
  KillHandle(items);
  return true;
}

bool PutBezierMemoPtrs(int32_t ind, const void* points, const void* items, int32_t pointBytes,
                       int32_t itemBytes) {
  return WriteTextBezMemo(ind, nullptr, nullptr, points, items, pointBytes, itemBytes, kMemoBezier);
}

bool WriteNetMemo(int32_t ind, const tb::Handle h[4], const void* const p[4],
                  const int32_t bytes[4]) {
  static const int32_t kElem[4] = {16, 2, 2, 4};
  Piece pieces[4];
  NetMemoHead head;
  // Treats the header as eight consecutive 32-bit words in which count and offset alternate, the
  // order ParseBlock reads them in.
  int32_t* hw = &head.count1;
  int64_t offs = sizeof(NetMemoHead);
  for (int i = 0; i < 4; ++i) {
    int32_t b = bytes[i];
    if (b < 0) return false;
    b -= b % kElem[i];
    pieces[i] = {h != nullptr ? h[i] : nullptr, p != nullptr ? p[i] : nullptr, b};
    // The first three arrays have an entry 0 that is not counted, the fourth has none. For 48, 6,
    // 4 and 8 bytes behind a 32-byte header the counts are 2, 2, 1 and 2 and the offsets 32, 80,
    // 86 and 90. The fourth array may thus start at an odd multiple of 2, and GetNetMemoItems
    // returns it as bytes.
    hw[2 * i] = i < 3 ? b / kElem[i] - 1 : b / kElem[i];
    // Tested while the offset is still 64 bits wide, before it is narrowed into the header word.
    if (offs > kMaxPayload) return false;
    hw[2 * i + 1] = static_cast<int32_t>(offs);
    offs += b;
  }
  return WriteBlock(ind, kMemoNet, &head, sizeof(head), pieces, 4);
}

bool PutNetMemo(int32_t ind, tb::Handle* array1, tb::Handle* array2, tb::Handle* array3,
                tb::Handle* array4) {
  tb::Handle* vars[4] = {array1, array2, array3, array4};
  tb::Handle h[4];
  int32_t bytes[4];
  for (int i = 0; i < 4; ++i) {
    // All four variables must be given, though a handle in them may be null and then counts as an
    // empty array. On failure none of the handles is disposed.
    if (vars[i] == nullptr) return false;
    h[i] = *vars[i];
    bytes[i] = HdlBytes(h[i]);
  }
  const void* const none[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!WriteNetMemo(ind, h, none, bytes)) return false;
  DisposeHdl4(array1, array2, array3, array4);
  return true;
}

// ---- Replacing ----

bool ReplacePolyMemo(int32_t ind, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                     int32_t n, int32_t c, int32_t a) {
  // The old block is given up before the new one is written, so the former contents are gone even
  // if the write fails. The other Replace functions below work in the same order.
  SetMemoOwner(ind, 0);
  if (WritePolyMemoFromPtrs(ind, coords, ends, arcs, n, c, a)) return true;
  SetMemoOwner(ind, 0);
  return false;
}

bool ReplaceAddParMemo(int32_t ind, tb::Handle* h) {
  SetMemoOwner(ind, 0);
  if (PutAddParMemo(ind, h, true)) return true;
  SetMemoOwner(ind, 0);
  // The handle is consumed on failure too, unlike with PutAddParMemo, so the caller has nothing to
  // dispose after either result.
  if (h != nullptr) KillHandle(h);
  return false;
}

bool ReplaceRoofSideMemo(int32_t ind, const void* p, int32_t n) {
  SetMemoOwner(ind, 0);
  if (PutRoofSideMemoFrom(ind, p, n)) return true;
  SetMemoOwner(ind, 0);
  return false;
}

bool ReplaceRoomDataMemo(int32_t ind, const void* p, int32_t n) {
  SetMemoOwner(ind, 0);
  if (PutRoomDataMemoFrom(ind, p, n)) return true;
  SetMemoOwner(ind, 0);
  return false;
}

bool ReplacePictMemo(int32_t ind, tb::Handle* h) {
  SetMemoOwner(ind, 0);
  if (PutPictMemo(ind, h)) return true;
  SetMemoOwner(ind, 0);
  if (h != nullptr) KillHandle(h);
  return false;
}

// ---- Duplicating ----

namespace {

// Reads block *ind into handles, takes a new index and writes the handles under it. The reader and
// writer are given as callbacks over an array of four handles.
using ReadFn = bool (*)(int32_t ind, tb::Handle h[4]);
using WriteFn = bool (*)(int32_t ind, tb::Handle h[4]);

// Replaces *ind with the index of an independent copy, or with 0 on failure; the original block is
// left as it is. The data travels through handles because allocating the new block may move the
// heap that the old one lies in.
void DupBlock(int32_t* ind, ReadFn read, WriteFn write, bool useFlag) {
  if (ind == nullptr) return;
  // With useFlag, one failure makes the later copies of a run give up at once with index 0, so a
  // caller can duplicate many blocks and test the flag once at the end.
  if (useFlag && MemFullFlag()) {
    *ind = 0;
    return;
  }
  tb::Handle h[4] = {nullptr, nullptr, nullptr, nullptr};
  // A source without a valid block ends here as well and raises the flag, just as a lack of memory
  // does. Callers with an optional block have to test the index first, as DupAddParMemo does.
  if (!read(*ind, h)) {
    if (useFlag) SetMemFullFlag();
    DisposeHdl4(&h[0], &h[1], &h[2], &h[3]);
    *ind = 0;
    return;
  }
  const int32_t fresh = NewPolyMemoInd();
  if (fresh == 0 || !write(fresh, h)) {
    if (useFlag) SetMemFullFlag();
    DisposeHdl4(&h[0], &h[1], &h[2], &h[3]);
    // The writers leave the handles alone when they fail, so both the handles and the new index
    // have to be given back here.
    if (fresh != 0) FreeMemoInd(fresh);
    *ind = 0;
    return;
  }
  DisposeHdl4(&h[0], &h[1], &h[2], &h[3]);
  *ind = fresh;
}

bool ReadPoly(int32_t ind, tb::Handle h[4]) { return GetPolyMemo(ind, &h[0], &h[1], &h[2]); }
bool WritePoly(int32_t ind, tb::Handle h[4]) { return PutPolyMemo(ind, &h[0], &h[1], &h[2], false); }
bool ReadText(int32_t ind, tb::Handle h[4]) { return GetTextMemo(ind, &h[0], &h[1]); }
bool WriteText(int32_t ind, tb::Handle h[4]) { return PutTextMemo(ind, &h[0], &h[1]); }
bool ReadBezier(int32_t ind, tb::Handle h[4]) { return GetBezierMemo(ind, &h[0], &h[1]); }
bool WriteBezier(int32_t ind, tb::Handle h[4]) { return PutBezierMemo(ind, &h[0], &h[1]); }
bool ReadNet(int32_t ind, tb::Handle h[4]) { return GetNetMemo(ind, &h[0], &h[1], &h[2], &h[3]); }
bool WriteNet(int32_t ind, tb::Handle h[4]) { return PutNetMemo(ind, &h[0], &h[1], &h[2], &h[3]); }
// Reads without A and B, since those are added at reading time. Copying them into the block would
// make a later read with withAB return them twice.
bool ReadAddPar(int32_t ind, tb::Handle h[4]) { return GetAddParMemo(ind, &h[0], nullptr, false); }
bool WriteAddPar(int32_t ind, tb::Handle h[4]) { return PutAddParMemo(ind, &h[0], true); }

template <int Kind>
bool ReadKind(int32_t ind, tb::Handle h[4]) {
  return GetMemoBlockHdl(ind, &h[0], Kind);
}
// Not suited to kMemoLink, whose count and value PutMemoBlock leaves at 0.
template <int Kind>
bool WriteKind(int32_t ind, tb::Handle h[4]) {
  if (!PutMemoBlock(ind, h[0], nullptr, HdlBytes(h[0]), Kind)) return false;
  KillHandle(&h[0]);
  return true;
}

}  // namespace

void CopyPoly(int32_t* ind) { DupBlock(ind, ReadPoly, WritePoly, true); }
void DupTextMemo(int32_t* ind) { DupBlock(ind, ReadText, WriteText, true); }
void DupNetMemo(int32_t* ind) { DupBlock(ind, ReadNet, WriteNet, true); }
void DupBezierMemo(int32_t* ind) { DupBlock(ind, ReadBezier, WriteBezier, true); }
void DupRoomDataMemo(int32_t* ind) {
  DupBlock(ind, ReadKind<kMemoRoomData>, WriteKind<kMemoRoomData>, true);
}
void DupPictMemo(int32_t* ind) { DupBlock(ind, ReadKind<kMemoPict>, WriteKind<kMemoPict>, true); }
void DupSymbImMemo(int32_t* ind) {
  DupBlock(ind, ReadKind<kMemoSymbIm>, WriteKind<kMemoSymbIm>, true);
}
void DupGrInMemo(int32_t* ind) { DupBlock(ind, ReadKind<kMemoGrIn>, WriteKind<kMemoGrIn>, true); }

void DupAddParMemo(int32_t* ind) {
  if (ind == nullptr) return;
  // An index of 0 or less means no parameter list, which is not an error. Without this test the
  // failed read in DupBlock would raise the memory flag.
  if (*ind <= 0) {
    *ind = 0;
    return;
  }
  DupBlock(ind, ReadAddPar, WriteAddPar, true);
}

void DupRoofSideMemo(int32_t* ind) {
  if (ind == nullptr || *ind == 0) return;
  // Runs without the flag: an earlier failure does not stop this copy, and its own failure shows
  // only as *ind becoming 0.
  DupBlock(ind, ReadKind<kMemoRoofSide>, WriteKind<kMemoRoofSide>, false);
}

// ---- Other operations ----

void DisposeHdl2(tb::Handle* h1, tb::Handle* h2) {
  DisposeHdl1(h1);
  DisposeHdl1(h2);
}

void DisposeHdl3(tb::Handle* h1, tb::Handle* h2, tb::Handle* h3) {
  DisposeHdl2(h1, h2);
  DisposeHdl1(h3);
}

void DisposeHdl4(tb::Handle* h1, tb::Handle* h2, tb::Handle* h3, tb::Handle* h4) {
  DisposeHdl2(h1, h2);
  DisposeHdl2(h3, h4);
}

void DisposeHdlPair(tb::Handle* h1, tb::Handle* h2) { DisposeHdl2(h1, h2); }

void DisposeHdl1(tb::Handle* h) {
  if (h != nullptr) KillHandle(h);
}

void DisposeHdlRef(tb::Handle* h) { DisposeHdl1(h); }

int32_t DisposeHdlPass(int32_t first, tb::Handle* h) {
  DisposeHdl1(h);
  // Hands first through unchanged, so a result can be returned in the same expression that
  // disposes the handle.
  return first;
}

namespace {

// The contour-end array of a POLY block and its contour count; false when poly names none.
bool PolyEnds(int32_t poly, const char** ends, int32_t* c) {
  Found f;
  if (!FindBlock(poly, kMemoPoly, &f)) return false;
  *ends = ArrAddr(f, 1);
  *c = f.L.count[1];
  return true;
}

int32_t EndAt(const char* ends, int32_t i) { return RdI32(ends + 4 * static_cast<int64_t>(i)); }

// Entry i of the ends is the last vertex of contour i. With ends 0, 5, 9 contour 1 covers vertices
// 1 to 5 and contour 2 covers 6 to 9, so vertex 6 gives 2. A vertex beyond the last end falls back
// to 1.
int32_t ContourOf(const char* ends, int32_t c, int32_t v) {
  for (int32_t i = 1; i <= c; ++i) {
    if (EndAt(ends, i) >= v) return i;
  }
  return 1;
}

}  // namespace

int32_t GetPolyContourOfVertex(int32_t poly, int32_t v) {
  const char* ends;
  int32_t c;
  // The same 1 is returned for an index without a POLY block, so the result does not prove that
  // the vertex exists.
  if (!PolyEnds(poly, &ends, &c)) return 1;
  return ContourOf(ends, c, v);
}

// Without contour ends (no POLY block) a vertex's neighbours are the plain next and previous index.
int32_t NextContourVertex(int32_t v, int32_t poly) {
  const char* ends;
  int32_t c;
  if (!PolyEnds(poly, &ends, &c) || c < 1) return v + 1;
  const int32_t i = ContourOf(ends, c, v);
  // Steps from the last but one vertex back to the first and so passes over the closing vertex at
  // the contour's end. With ends 0, 5, 9 the vertex after 4 is 1 and the one after 8 is 6. The
  // closing vertex itself is not wrapped: 5 gives 6, which lies in the next contour.
  return v == EndAt(ends, i) - 1 ? EndAt(ends, i - 1) + 1 : v + 1;
}

int32_t PrevContourVertex(int32_t v, int32_t poly) {
  const char* ends;
  int32_t c;
  if (!PolyEnds(poly, &ends, &c) || c < 1) return v - 1;
  const int32_t i = ContourOf(ends, c, v);
  // The mirror of NextContourVertex: from the first vertex of a contour it goes to the last one
  // before the closing vertex. With ends 0, 5, 9 the vertex before 1 is 4 and the one before 6 is
  // 8.
  return v == EndAt(ends, i - 1) + 1 ? EndAt(ends, i) - 1 : v - 1;
}

// Scans rows of 16 bytes that start with a 32-bit key. The result is a row number counted from 0,
// the first match when a key occurs twice, and -1 when it is absent or the table is null or empty.
int32_t FindKeyInTable16(const void* table, int32_t count, int32_t key) {
  if (table == nullptr) return -1;
  const char* p = static_cast<const char*>(table);
  for (int32_t i = 0; i < count; ++i) {
    if (RdI32(p + 16 * static_cast<int64_t>(i)) == key) return i;
  }
  return -1;
}
