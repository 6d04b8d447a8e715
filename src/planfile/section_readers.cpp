/*
 * Turns the bodies of single plan sections on the stream PlanRefNum() into parts of the current
 * database: element tables, record heap, story list, window record, attributes, plan text and a
 * few settings. A reader gets the body length from its caller and, before it allocates or fills
 * anything, holds that length against the bytes left in the stream. Element tables pass through
 * three layers: one finds the table and its procedures, one handles byte order and check sums, one
 * grows the table and reads. When SwapOnRead() is set, data is read raw, its check sums are
 * counted where it has them, and only then is it turned. A section that is not wanted is skipped
 * by its length, so the stream stands at the next section head.
 */
#include "planfile/section_readers.h"

#include <cstring>
#include <vector>

#include "attributes/attr_blocks_io.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/byte_order.h"
#include "base/byte_order_heap.h"
#include "database/memo_layouts.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/wall_node_index.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_services.h"
#include "database/plan_stream.h"
#include "windows/plan_text.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

// Runs on across sections until ClearBadCheckSumTables. An element table or the record heap adds
// at most one, however many of its records are bad; attribute sections add the number their reader
// reports.
int32_t gBadTables = 0;

// A read that reports success but delivers fewer than n bytes becomes eofErr, so callers need only
// test for 0.
int16_t ReadInto(void* data, int32_t n) {
  int32_t got = n;
  const int16_t err = StreamRead(PlanRefNum(), &got, data);
  if (err != 0) return err;
  return got == n ? 0 : tb::eofErr;
}

// When the stream cannot tell, the answer is 0, which makes the length checks refuse any body that
// is not empty.
int32_t BytesLeft() {
  int32_t left = 0;
  return PlanBytesLeft(PlanRefNum(), &left) == 0 ? left : 0;
}

struct SwapEntry {
  ElemTypeCode type;
  SwapRecordsProc proc;
};
// Related types share one procedure: windows with doors, symbols with lights and virtual symbols,
// arcs with circles.
const SwapEntry kSwaps[] = {
    {kNodeType, SwapNodeRec},       {kHotType, SwapHotRec},         {kWallType, SwapWallRec},
    {kColuType, SwapColuRec},       {kGableType, SwapGableRec},     {kWindType, SwapWindDoorRec},
    {kDoorType, SwapWindDoorRec},   {kSymbType, SwapSymbRec},       {kLightType, SwapSymbRec},
    {kVirtSyType, SwapSymbRec},     {kCeilType, SwapCeilRec},       {kOldRoofType, SwapOldRoofRec},
    {kNewRoofType, SwapNewRoofRec}, {kRoomType, SwapRoomRec},       {kLevDimType, SwapLevDimRec},
    {kRadDimType, SwapRadDimRec},   {kAngDimType, SwapAngDimRec},   {kElDimType, SwapElDimRec},
    {kDimType, SwapDimRec},         {kDimElemType, SwapDimElemRec}, {kWinDimType, SwapWinDimRec},
    {kHatchType, SwapHatchRec},     {kNoteType, SwapNoteRec},       {kLabelType, SwapLabelRec},
    {kWordType, SwapWordRec},       {kLineType, SwapLineRec},       {kArcType, SwapArcCircRec},
    {kCircType, SwapArcCircRec},    {kSplineType, SwapSplineRec},   {kPictObjType, SwapPictObjRec},
    {kArrowType, SwapArrowRec},     {kCutPlaneType, SwapCutPlaneRec}, {kCameraType, SwapCameraRec},
    {kCamSetType, SwapCamSetRec},   {kGroupType, SwapGroupRec},     {kWall2Type, SwapWall2Rec},
};

// The heap image of the other byte order into this one: header, every block (owner, size, and for a
// used block its check word, tag and payload by kind), walked by the block sizes.
int16_t SwapHeapImage(tb::Handle heap) {
  const int32_t total = tb::GetHandleSize(heap);
  if (total < static_cast<int32_t>(sizeof(MemoHeapHead))) return -1;
  // The header's first long is the heap's total size, which ReadRecordHeap compares with the
  // handle's size once this has turned it.
  SwapLong(*heap);
  SwapShort(*heap + 6);
  for (int32_t at = sizeof(MemoHeapHead); at < total;) {
    if (total - at < kMemoBlockPrefix) return -1;
    char* b = *heap + at;
    SwapLong(b);
    SwapLong(b + 4);
    const int32_t owner = GetLongAt(b);
    const int32_t size = GetLongAt(b + 4);
    // A size below the prefix could stop the walk from advancing, and one beyond the rest would
    // lead outside the handle. With 24 bytes left, 20 fails as no multiple of 8 and 32 fails as
    // too long.
    if (size < kMemoBlockPrefix || size % 8 != 0 || size > total - at) return -1;
    // Owner 0 marks a free block: only its owner and size are turned, since the walk needs nothing
    // more of it.
    if (owner != 0) {
      if (size < static_cast<int32_t>(sizeof(MemoBlockHead))) return -1;
      SwapUShort(b + offsetof(MemoBlockHead, check));
      SwapULong(b + offsetof(MemoBlockHead, tag));
      const auto kind = static_cast<int16_t>(static_cast<uint8_t>(b[offsetof(MemoBlockHead, kind)]));
      if (SwapMemoBlock(heap, at + static_cast<int32_t>(sizeof(MemoBlockHead)), kind,
                        size - static_cast<int32_t>(sizeof(MemoBlockHead))) != 0) {
        return -1;
      }
    }
    at += size;
  }
  return 0;
}

// Replaces the contents of a database handle slot with those of src.
bool TakeContents(int slot, tb::Handle src) {
  // A reference, so that a handle created below lands in the slot itself. The contents are copied
  // and src stays the caller's to dispose.
  tb::Handle& dst = ElemHdls()[slot];
  InvalidateWallIndex();
  const int32_t n = tb::GetHandleSize(src);
  if (dst == nullptr) {
    dst = tb::NewHandle(n);
    if (dst == nullptr) return false;
  } else {
    tb::SetHandleSize(dst, n);
    if (tb::MemError() != tb::noErr || tb::GetHandleSize(dst) != n) return false;
  }
  if (n > 0) std::memcpy(*dst, *src, static_cast<size_t>(n));
  return true;
}

// Reads an int32 length and that many bytes into a new handle; the length must lie within limit.
int16_t ReadCountedBlock(int32_t limit, tb::Handle* out) {
  int32_t n = 0;
  int16_t err = StreamReadLong(PlanRefNum(), &n);
  if (err != 0) return err;
  // Checked before the allocation, so a damaged length cannot ask for a huge handle. Zero is
  // allowed and gives an empty handle.
  if (n < 0 || n > limit || n > BytesLeft()) return -1;
  tb::Handle h = tb::NewHandle(n);
  if (h == nullptr) return tb::memFullErr;
  err = ReadInto(*h, n);
  if (err != 0) {
    tb::DisposeHandle(h);
    return err;
  }
  *out = h;
  return 0;
}

}  // namespace

int32_t BadCheckSumTables() { return gBadTables; }
void ClearBadCheckSumTables() { gBadTables = 0; }
void NoteBadCheckSumTable() { ++gBadTables; }

SwapRecordsProc GetSwapRecordsProc(ElemTypeCode typeCode) {
  for (const SwapEntry& e : kSwaps) {
    if (e.type == typeCode) return e.proc;
  }
  return nullptr;
}

int16_t ReadRecordsAppend(GrowElemTableProc grow, tb::Handle table, int32_t length, int32_t recordSize,
                          int32_t* offset) {
  if (grow == nullptr || table == nullptr || recordSize <= 0 || length < 0 || length % recordSize != 0) return -1;
  if (length > BytesLeft()) return -1;
  if (length == 0) {
    // No records: the table is not grown, and the offset reported is its present end.
    if (offset != nullptr) *offset = tb::GetHandleSize(table);
    return 0;
  }
  const int32_t first = grow(length);
  if (first <= 0) return -1001;
  // grow answers with the 1-based number of the first new record: with 40-byte records and first
  // 4, reading starts at (4 - 1) * 40 = 120.
  const int64_t at = int64_t{first - 1} * recordSize;
  if (at + length > tb::GetHandleSize(table)) return -1001;
  if (offset != nullptr) *offset = static_cast<int32_t>(at);
  const int8_t state = tb::HGetState(table);
  // The read writes through a plain pointer into the table, so the block must not move meanwhile;
  // the earlier handle state is put back on success and failure alike.
  tb::HLock(table);
  const int16_t err = ReadInto(*table + at, length);
  tb::HSetState(table, state);
  return err;
}

int16_t ReadElemTable(GrowElemTableProc grow, SwapRecordsProc swap, tb::Handle table, int32_t length,
                      int32_t recordSize) {
  int32_t offset = 0;
  const int16_t err = ReadRecordsAppend(grow, table, length, recordSize, &offset);
  if (err != 0 || !SwapOnRead() || length == 0) return err;
  // Counted on the bytes as read, because turning the records changes what the check sums were
  // made over.
  if (CountBadCheckSums(table, recordSize, offset, length, true) > 0) ++gBadTables;
  const bool oldOther = IsOtherByteOrder();
  // The swap procedures run with the other byte order flagged as current; the flag is restored at
  // once so later code sees the former setting.
  SetOtherByteOrder(true);
  if (swap != nullptr) swap(table, offset, length);
  SetOtherByteOrder(oldOther);
  // The stored check sums no longer fit the turned records. Only the range just read is renewed;
  // records already in the table keep theirs.
  UpdRangeCheckSums(table, recordSize, offset, length);
  return 0;
}

int16_t ReadElemTableSect(int16_t sectId, int32_t length) {
  const PlanTableSect* t = FindPlanTableSect(sectId);
  if (t == nullptr) return StreamSkip(length);
  const ElemTableInfo* info = GetElemTableInfo(t->typeCode);
  tb::Handle& table = ElemHdls()[info->slot];
  InvalidateWallIndex();  // the table is filled in place from the file
  if (table == nullptr) {
    // The empty handle goes into the database slot through the reference before any record is
    // read.
    table = tb::NewHandle(0);
    if (table == nullptr) return tb::memFullErr;
  }
  return ReadElemTable(GetGrowElemTableProc(t->typeCode), GetSwapRecordsProc(t->typeCode), table, length,
                       t->recSize);
}

int16_t ReadRecordHeap(int32_t length) {
  if (length < 16 || length > BytesLeft()) return -1;
  int32_t count = 0, hint = 0;
  int16_t err = StreamReadLong(PlanRefNum(), &count);
  if (err == 0) err = StreamReadLong(PlanRefNum(), &hint);
  if (err != 0) return err;
  tb::Handle heap = nullptr, index = nullptr;
  err = ReadCountedBlock(length - 16, &heap);
  // The 16 bytes are four int32: count, hint and the two block lengths. In a section of 116 bytes
  // with a 60-byte heap, the index may take at most 116 - 16 - 60 = 40, and the next check demands
  // exactly that.
  if (err == 0) err = ReadCountedBlock(length - 16 - tb::GetHandleSize(heap), &index);
  const bool swap = SwapOnRead();
  if (err == 0 && 16 + tb::GetHandleSize(heap) + tb::GetHandleSize(index) != length) err = -1;
  // A database that never had a heap writes none (and no blocks); otherwise the heap has its header,
  // and an index in use has an entry for every block number and one more.
  const bool noHeap = err == 0 && tb::GetHandleSize(heap) == 0;
  if (err == 0 && noHeap && count != 0) err = -1;
  // Widened to 64 bits so a huge count cannot overflow. A count of 9 needs (9 + 1) * 4 = 40 index
  // bytes.
  if (err == 0 && (count < 0 || (count > 0 && (int64_t{count} + 1) * 4 > tb::GetHandleSize(index)))) err = -1;
  if (err == 0 && !noHeap && tb::GetHandleSize(heap) < static_cast<int32_t>(sizeof(MemoHeapHead))) err = -1;
  if (err == 0 && swap && !noHeap) {
    // Counted in the heap as read, before anything is turned.
    tb::Handle saved = ElemHdls()[kMemoHeapSlot];
    // The counting function takes no handle, so the heap just read is lent to the slot and the
    // database's own handle is put back afterwards.
    ElemHdls()[kMemoHeapSlot] = heap;
    gBadTables += CountBadMemoCheckSumsSwapped() > 0 ? 1 : 0;
    ElemHdls()[kMemoHeapSlot] = saved;
    err = SwapHeapImage(heap);
    if (err == 0) SwapValues(*index, 4, tb::GetHandleSize(index) / 4);
  }
  if (err == 0 && !noHeap && GetLongAt(*heap) != tb::GetHandleSize(heap)) err = -1;
  if (err == 0 && (!TakeContents(kMemoHeapSlot, heap) || !TakeContents(kMemoIndexSlot, index))) err = tb::memFullErr;
  if (err == 0) {
    // The count and hint change only after both blocks have been taken over, so a refused section
    // leaves them as they were.
    ElemCounts()[kMemoCountWord] = count;
    FreeSlotHints()[kMemoCountWord] = hint;
    MemoHeapChanged();
  }
  if (heap != nullptr) tb::DisposeHandle(heap);
  if (index != nullptr) tb::DisposeHandle(index);
  return err;
}

int16_t ReadStoryList(int32_t length) {
  if (length < 0 || length > BytesLeft() || length % kStoryEntrySize != 0) return -1;
  tb::Handle body = nullptr;
  int16_t err = 0;
  body = tb::NewHandle(length);
  if (body == nullptr) return tb::memFullErr;
  err = ReadInto(*body, length);
  if (err == 0 && SwapOnRead()) {
    for (int32_t at = 0; at < length; at += kStoryEntrySize) {
      char* e = *body + at;
      SwapDouble(e);
      // The name is terminated inside its field before translation, whatever the file held in the
      // last byte.
      e[offsetof(StoryEntry, name) + sizeof(StoryEntry::name) - 1] = 0;
      TranslateTextField(e + offsetof(StoryEntry, name), sizeof(StoryEntry::name));
      SwapShort(e + offsetof(StoryEntry, key));
      SwapLong(e + offsetof(StoryEntry, slab));
    }
  }
  StoryInfo& info = CurStoryInfo();
  if (err == 0) {
    if (info.entries == nullptr) {
      info.entries = body;
      // The body has become the story list; clearing the pointer keeps the dispose at the end from
      // freeing it. An existing list is resized and filled instead, keeping its handle.
      body = nullptr;
    } else {
      tb::SetHandleSize(info.entries, length);
      if (tb::GetHandleSize(info.entries) != length) err = -1;
      else if (length > 0) std::memcpy(*info.entries, *body, static_cast<size_t>(length));
    }
  }
  if (body != nullptr) tb::DisposeHandle(body);
  return err;
}

int16_t ReadSectWinRecord(int32_t length) {
  if (length != kSectWinRecSize) return length >= 0 && length <= BytesLeft() ? StreamSkip(length) : -1;
  uint8_t rec[kSectWinRecSize];
  const int16_t err = ReadInto(rec, kSectWinRecSize);
  if (err != 0) return err;
  if (SwapOnRead()) {
    // Four shorts of the rectangle, the scale at 8, a short at 12 and three longs from 16; bytes
    // 14 and 15 are neither turned nor used.
    SwapValues(rec, 2, 4);
    SwapLong(rec + 8);
    SwapShort(rec + 12);
    SwapValues(rec + 16, 4, 3);
  }
  DbContextValues& v = CurDbContextValues();
  std::memcpy(&v.rect, rec, 8);
  const int32_t scale = GetLongAt(rec + 8);
  // A scale of zero or less leaves the current one standing; 50 gives denom 50 and factor 0.05.
  if (scale > 0) {
    CurDrawScale().denom = scale;
    CurDrawScale().factor = scale * 0.001;
  }
  v.value1 = GetShortAt(rec + 12);
  v.value3 = GetLongAt(rec + 16);
  v.value2 = static_cast<int16_t>(GetLongAt(rec + 20));
  const int32_t counter = GetLongAt(rec + 24);
  // A stored counter of 0 counts as none, and the current unique id counter is taken in its place.
  SetSectIdCounter(BoundIdCounter(counter != 0 ? counter : GetUnIdCounter()));
  return 0;
}

int16_t ReadPlanText(int32_t length) {
  if (length < 0 || length > BytesLeft()) return -1;
  tb::Handle text = tb::NewHandle(length);
  if (text == nullptr) return tb::memFullErr;
  const int16_t err = ReadInto(*text, length);
  if (err != 0) {
    tb::DisposeHandle(text);
    return err;
  }
  if (SwapOnRead() && length > 0) TranslateTextField(*text, static_cast<size_t>(length));
  // The handle is passed on and not disposed here; only a failed read frees it.
  SetPlanText(text);
  return 0;
}

int16_t ReadAttrSect(int16_t id, int32_t length, bool skipSettings, int16_t headerRev, uint8_t* attrsRead) {
  AttrKind kind = 0;
  // Section 433 is kind 1 and 441 is kind 9; kind 10 lies apart at 447.
  if (id >= 433 && id <= 441) kind = static_cast<AttrKind>(id - 432);
  else if (id == 447) kind = 10;
  if (kind == 0 || length < 0 || length > BytesLeft()) return length >= 0 ? StreamSkip(length) : -1;
  const bool optional = kind == 4 || kind == 7 || kind == 8 || kind == 9;
  // Sections 436 and 439 to 441 can be passed over. This must come before the dispose below, so
  // that the block in use survives.
  if (optional && (skipSettings || MemReading())) return StreamSkip(length);
  int16_t err = DisposeAttrBlock(kind);
  if (err == kAttrNoBlock) err = 0;
  if (err != 0) return err;
  int32_t bad = 0;
  err = ReadAttrSection(PlanRefNum(), kind, length, headerRev, SwapOnRead(), &bad);
  if (headerRev >= 15) gBadTables += bad;
  // Set but never cleared here, so the caller has to zero it before the first attribute section.
  if (err == 0 && attrsRead != nullptr) *attrsRead = 1;
  return err;
}

namespace {

constexpr int32_t kZoomCountAt = 18;
constexpr int16_t kMaxZoomCount = 20;
constexpr int16_t kPlanOptionsSect = 459;
constexpr int32_t kDimStdAt = 88;

}  // namespace

int16_t ReadViewHistory(int32_t length) {
  const int16_t err = ReadSettingSect(kSectViewHistory, length, false);
  if (err != 0) return err;
  std::vector<uint8_t> img(static_cast<size_t>(SettingSectSize(kSectViewHistory)), 0);
  if (img.size() < kZoomCountAt + 2 || !GetSettingSect(kSectViewHistory, img.data())) return 0;
  const int16_t count = GetShortAt(img.data() + kZoomCountAt);
  // The count is forced into 0 to 20: -3 becomes 0 and 25 becomes 20. The section is stored again
  // only when that changed it.
  const int16_t kept = count < 0 ? 0 : count > kMaxZoomCount ? kMaxZoomCount : count;
  if (kept != count) {
    PutShortAt(img.data() + kZoomCountAt, kept);
    PutSettingSect(kSectViewHistory, img.data());
  }
  return 0;
}

int16_t ReadOldUnits(int32_t length) {
  if (length < 0 || length > BytesLeft()) return -1;
  if (length != 8) return StreamSkip(length);
  int16_t v[4] = {};
  for (int16_t& x : v) {
    const int16_t err = StreamReadShort(PlanRefNum(), &x);
    if (err != 0) return err;
  }
  const int16_t scale = v[0], decimals = v[1], unitKind = v[2], subKind = v[3];
  if (scale > 0) {
    CurDrawScale().denom = scale;
    CurDrawScale().factor = scale * 0.001;
  }
  std::vector<uint8_t> s(static_cast<size_t>(SettingSectSize(kPlanOptionsSect)), 0);
  const size_t need = kDimStdAt + kDimStdEntries * sizeof(DimStdEntry);
  // Without a plan options section large enough for the dimension entries, the scale set above
  // still stands and the rest is dropped without an error.
  if (s.size() < need || !GetSettingSect(kPlanOptionsSect, s.data())) return 0;
  for (int16_t i = 0; i < kDimStdEntries; ++i) {
    DimStdEntry e{};
    uint8_t* at = s.data() + kDimStdAt + i * sizeof e;
    std::memcpy(&e, at, sizeof e);
    e.norm = unitKind;
    // With unit kind 1 the entry keeps the roundInch it had; the sub kind is ignored.
    if (unitKind != 1) e.roundInch = subKind;
    e.lenDecimals = decimals;
    std::memcpy(at, &e, sizeof e);
  }
  PutSettingSect(kPlanOptionsSect, s.data());
  return 0;
}

int16_t ReadUndoLog(int32_t length) {
  if (length < 0 || length > BytesLeft()) return -1;
  // The body is passed over unread, so opening a plan brings no undo steps from the file.
  return StreamSkip(length);
}
