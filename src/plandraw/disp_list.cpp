/*
 * Keeps drawing records back to back in four growable handle blocks, and appends, closes, removes
 * and walks them. An append makes room through Reserve and copies at used. A group begins with an
 * append that has startGroup set, takes in the records appended after it, and ends with
 * CloseDispGroup, which needs the offset where it began. Walks step by each header's size field,
 * so a wrong size misplaces every record behind it. The descriptors, replay hooks and image
 * release procedure are module state; failed growth empties the whole list and flags the drawing
 * as aborted.
 */
#include "plandraw/disp_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "dialogs/alerts.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kMemAlertList = 708;
constexpr int16_t kMemAlertIndex = 4;
constexpr int16_t kBadRecordErr = -1002;

DispList gLists[kDispListCount] = {};  // fill, room, main, top
// Indexed directly by opcode, hence one slot more than the highest opcode; slot 0 stays empty
// because the setter accepts only 1 and up.
DispReplayHook gHooks[kDispMaxOpcode + 1] = {};
DispImageReleaseProc gImageRelease = nullptr;

// The pointer holds only until the handle is next resized, since resizing may move the block;
// fetch it again after every Reserve.
uint8_t* Bytes(const DispList& list) { return reinterpret_cast<uint8_t*>(*list.data); }

DispRec HeadAt(const DispList& list, int32_t offset) { return ReadDispRec<DispRec>(Bytes(list) + offset); }

// The whole header of the record at offset lies inside the used bytes.
bool HeadFits(const DispList& list, int32_t offset) {
  // The header size is subtracted from used rather than added to offset, so a huge offset cannot
  // overflow. With used below 16 the right side is negative and no offset passes.
  return offset >= 0 && offset <= list.used - static_cast<int32_t>(sizeof(DispRec));
}

// The list's handle holds at least its used bytes (a list whose descriptor disagrees with its
// handle is not walked).
bool ListUsable(const DispList& list) {
  return list.data != nullptr && *list.data != nullptr && list.used > 0 &&
         tb::GetHandleSize(list.data) >= list.used;
}

void ReleaseImage(int16_t id) {
  if (gImageRelease != nullptr) gImageRelease(id);
}

void ReleaseSymbPict(const DispList& list, int32_t offset, int32_t size) {
  // A record shorter than its struct is passed over, because imageId at byte 136 could lie in the
  // next record or past the list.
  if (size < static_cast<int32_t>(sizeof(DispSymbPictRec))) return;
  ReleaseImage(ReadDispRec<int16_t>(Bytes(list) + offset + offsetof(DispSymbPictRec, imageId)));
}

bool IsLibPartGroup(int16_t opcode) {
  return opcode == kDispSymbGroup || opcode == kDispLightGroup || opcode == kDispVirtSyGroup;
}

// Releases the pictures of the opcode-55 records of a list: library-part groups are entered, every
// other record or group is stepped over. A bad step shows the alert and ends the walk.
void ReleaseListPictures(const DispList& list) {
  if (!ListUsable(list)) return;
  int32_t offset = 0;
  while (offset < list.used) {
    if (!HeadFits(list, offset)) {
      DispBadRecordAlert();
      return;
    }
    const DispRec h = HeadAt(list, offset);
    // Comparing with the bytes left, not offset + size, avoids overflow; rejecting sizes of 0 or
    // less keeps the loop moving forward.
    if (h.size <= 0 || h.size > list.used - offset) {
      DispBadRecordAlert();
      return;
    }
    if (h.opcode == kDispSymbPict) ReleaseSymbPict(list, offset, h.size);
    // Stepping 16 bytes lands on the first record inside a library-part group, so its members pass
    // through this same loop. Any other group is skipped by its full size.
    offset += IsLibPartGroup(h.opcode) ? static_cast<int32_t>(sizeof(DispRec)) : h.size;
  }
}

// Empties a list after its memory failed: its pictures go, it holds nothing and has no capacity.
void EmptyList(DispList* list) {
  // The pictures must go while used still counts the records, because the walk is bounded by used
  // and the ids exist only in the record bytes.
  ReleaseListPictures(*list);
  list->used = 0;
  list->openGroup = 0;
  list->capacity = 0;
  if (list->data != nullptr) tb::SetHandleSize(list->data, 0);
}

// Growth failed: the list is emptied, the memory alert shown, the drawing aborted, and the next
// redraw made a full one so that the lost records are drawn again.
int16_t GrowFailed(DispList* list, int16_t err) {
  EmptyList(list);
  StopAlertInd(kMemAlertList, kMemAlertIndex, nullptr, err, false);
  gOpAborted() = 1;
  gDrawInterrupted() = 1;
  return err;
}

// Makes room for n more bytes: grows by 10240, or by (n / 10240 + 1) x 10240 for n of 10240 and more.
int16_t Reserve(DispList* list, int32_t n) {
  // The sum is taken in 64 bits so that it cannot wrap. A list without a handle goes on even for n
  // = 0, so its block gets made.
  if (static_cast<int64_t>(list->used) + n <= list->capacity && list->data != nullptr) return 0;
  // For n = 25000 the quotient is 2, so the list grows by 3 x 10240 = 30720 bytes; n = 10240
  // already gives 20480.
  const int64_t grow = n < kDispGrowStep ? kDispGrowStep : (static_cast<int64_t>(n) / kDispGrowStep + 1) * kDispGrowStep;
  const int64_t newCap = static_cast<int64_t>(list->capacity) + grow;
  // The growth is larger than n in both cases, so the second test can fail only when used has
  // already passed capacity.
  if (newCap > std::numeric_limits<int32_t>::max() || newCap < static_cast<int64_t>(list->used) + n) {
    return GrowFailed(list, tb::memFullErr);
  }
  if (list->data == nullptr) {
    list->data = tb::NewHandle(0);
    if (list->data == nullptr) return GrowFailed(list, tb::memFullErr);
  }
  tb::SetHandleSize(list->data, static_cast<int32_t>(newCap));
  const tb::OSErr err = tb::MemError();
  if (err != tb::noErr) return GrowFailed(list, err);
  // The size is checked as well as the error code, and capacity is updated only after both, so it
  // never promises bytes the block lacks.
  if (tb::GetHandleSize(list->data) != newCap) return GrowFailed(list, -1);
  list->capacity = static_cast<int32_t>(newCap);
  return 0;
}

// Pads the open group to a multiple of 8 when it still ends at used; gives the padding up (openGroup
// -1) when records were appended after the group was closed.
void PadOpenGroup(DispList* list) {
  if (list->openGroup < 0 || list->used < list->openGroup || list->data == nullptr) return;
  if (!HeadFits(*list, list->openGroup)) return;
  uint8_t* g = Bytes(*list) + list->openGroup;
  const int32_t size = ReadDispRec<int32_t>(g + offsetof(DispRec, size));
  // Size 0 means the group has not been closed yet. A closed group must end exactly at used,
  // otherwise padding added to its size would make it swallow the records behind it.
  if (size != 0 && static_cast<int64_t>(list->openGroup) + size != list->used) {
    list->openGroup = -1;
    return;
  }
  // Rounds up to the next multiple of 8: used 45 gives 52, and clearing the low three bits gives
  // 48.
  const int32_t padded = (list->used + 7) & ~7;
  if (padded == list->used) return;
  if (padded > list->capacity && Reserve(list, padded - list->used) != 0) return;
  // Reserve may have moved the block, so the group pointer is computed anew before it is written
  // through.
  g = Bytes(*list) + list->openGroup;
  std::memset(Bytes(*list) + list->used, 0, static_cast<size_t>(padded - list->used));
  WriteDispRec<int32_t>(g + offsetof(DispRec, size), size + (padded - list->used));
  list->used = padded;
}

// Drops the capacity by one step when more than a step is free.
void ShrinkList(DispList* list) {
  // Because more than a whole step is free, the reduced capacity still exceeds used. One call
  // gives back one step at most, and a failed resize leaves the recorded capacity as it was.
  if (list->data == nullptr || list->capacity - list->used <= kDispGrowStep) return;
  const int32_t newCap = list->capacity - kDispGrowStep;
  tb::SetHandleSize(list->data, newCap);
  if (tb::MemError() == tb::noErr && tb::GetHandleSize(list->data) == newCap) list->capacity = newCap;
}

}  // namespace

// ---- Module state ---------------------------------------------------------------------------------

DispList& gFillDispList() { return gLists[0]; }
DispList& gRoomDispList() { return gLists[1]; }
DispList& gMainDispList() { return gLists[2]; }
DispList& gTopDispList() { return gLists[3]; }

void GetDispLists(DispList out[kDispListCount]) {
  // Only the descriptors are copied, so both copies name the same handle. A copy's used and
  // capacity go stale as soon as the live list is appended to or resized.
  for (int i = 0; i < kDispListCount; ++i) out[i] = gLists[i];
}
void PutDispLists(const DispList in[kDispListCount]) {
  for (int i = 0; i < kDispListCount; ++i) gLists[i] = in[i];
}

DispList& DispListOf(int16_t opcode) {
  switch (opcode) {
    case kDispFillRgn:
    case kDispPictElem:
      return gFillDispList();
    case kDispRoomGroup:
    case kDispRoomRgn:
      return gRoomDispList();
    case kDispGrid:
      return gRoomFillOrder() == 3 ? gRoomDispList() : gFillDispList();
    case kDispNote:
    case kDispWord:
    case kDispCamera:
    case kDispCamLink:
      return gTopDispList();
    default:
      return gMainDispList();
  }
}

int16_t GetLevelMarkR2(const DispLevelMarkRec& rec) {
  int16_t r2;
  // Byte 50 is the second half of p48, so the radius shares storage with that point: writing p48
  // afterwards overwrites it.
  std::memcpy(&r2, reinterpret_cast<const uint8_t*>(&rec) + kDispLevelR2Offset, sizeof r2);
  return r2;
}
void SetLevelMarkR2(DispLevelMarkRec* rec, int16_t r2) {
  std::memcpy(reinterpret_cast<uint8_t*>(rec) + kDispLevelR2Offset, &r2, sizeof r2);
}

void SetDispReplayHook(int16_t opcode, DispReplayHook hook) {
  if (opcode >= 1 && opcode <= kDispMaxOpcode) gHooks[opcode] = hook;
}
DispReplayHook GetDispReplayHook(int16_t opcode) {
  return opcode >= 1 && opcode <= kDispMaxOpcode ? gHooks[opcode] : nullptr;
}
void SetDispImageReleaseProc(DispImageReleaseProc proc) { gImageRelease = proc; }

void DispBadRecordAlert() { StopAlertInd(kMemAlertList, kMemAlertIndex, nullptr, kBadRecordErr, false); }

void ResetDispListModule() {
  for (DispList& l : gLists) l = DispList{};
  for (DispReplayHook& h : gHooks) h = nullptr;
  gImageRelease = nullptr;
  SetDispReplaySkipped(0);
}

// ---- Container operations -------------------------------------------------------------------------

// The handles are made by the first append (or clear), so that a window that never draws holds no
// blocks.
void InitDispLists() {
  for (DispList& l : gLists) l = DispList{0, 0, 0, nullptr};
}

// Searching the main list suffices because DispListOf sends opcode 55 and the three library-part
// groups there by its default case.
void ReleaseDispPictures() { ReleaseListPictures(gMainDispList()); }

void ClearDispLists() {
  ReleaseDispPictures();
  for (DispList& l : gLists) {
    // The blocks are kept at size 0 instead of being disposed, so descriptor copies elsewhere keep
    // a valid handle, though their sizes are out of date.
    l.capacity = l.used = l.openGroup = 0;
    if (l.data != nullptr) {
      tb::SetHandleSize(l.data, 0);
    } else {
      l.data = tb::NewHandle(0);
    }
  }
}

void DisposeDispLists() {
  ReleaseDispPictures();
  for (DispList& l : gLists) {
    if (l.data != nullptr) tb::DisposeHandle(l.data);
    l = DispList{};
  }
}

void ForgetDispLists() {
  for (DispList& l : gLists) l = DispList{};
}

int16_t AddDispRecGrowing(DispList* list, const void* rec, int32_t size, bool startGroup) {
  if (list == nullptr || size < 0 || (size > 0 && rec == nullptr)) return tb::paramErr;
  // Padding comes before the new record so that the filler bytes are counted in the previous
  // group's size; loose filler between records would be read as a header by the walks.
  if (startGroup && (list->used & 7) != 0) PadOpenGroup(list);
  if (const int16_t err = Reserve(list, size); err != 0) return err;
  if (size > 0) std::memcpy(Bytes(*list) + list->used, rec, static_cast<size_t>(size));
  // Set before used advances, so it holds the offset of the new record's header.
  if (startGroup) list->openGroup = list->used;
  list->used += size;
  return 0;
}

int16_t AddDispSegs(uint8_t opcode, uint8_t kind, int16_t pen, int16_t width, int32_t key, const tb::Point* pix,
                    int32_t pointCount) {
  if (pix == nullptr || pointCount < 2) return 0;
  // An odd last point is dropped: 5 points give 2 segments. The cap keeps 8 bytes per segment plus
  // the 24-byte record within a 32-bit size.
  const int32_t segs = std::min<int32_t>(pointCount / 2, (std::numeric_limits<int32_t>::max() - 64) / 8);
  DispSegsRec rec{};
  rec.h.opcode = opcode;
  rec.h.kind = kind;
  rec.h.pen = static_cast<uint8_t>(std::clamp<int16_t>(pen, 0, 255));
  rec.h.lineTypeInd = 1;
  rec.h.width = width;
  rec.h.key = key;
  rec.segCount = segs;
  rec.h.size = static_cast<int32_t>(sizeof rec + static_cast<size_t>(segs) * 2 * sizeof(tb::Point));
  // Header and points are joined first and appended in one call, so the list never holds a header
  // without its points.
  std::vector<uint8_t> bytes(static_cast<size_t>(rec.h.size));
  std::memcpy(bytes.data(), &rec, sizeof rec);
  std::memcpy(bytes.data() + sizeof rec, pix, static_cast<size_t>(segs) * 2 * sizeof(tb::Point));
  return AddDispRec(&gMainDispList(), bytes.data(), rec.h.size, false);
}

// The bytes get no header of their own, so the record they belong to must already count them in
// its size, or the walks will lose their place.
int16_t AddDispData(DispList* list, tb::Handle src, int32_t offset, int32_t size) {
  if (list == nullptr || size < 0 || offset < 0) return tb::paramErr;
  if (size == 0) return 0;
  if (src == nullptr || *src == nullptr || static_cast<int64_t>(offset) + size > tb::GetHandleSize(src)) {
    return tb::paramErr;
  }
  if (const int16_t err = Reserve(list, size); err != 0) return err;
  // The source is dereferenced only after Reserve, since making room may move blocks in memory.
  std::memcpy(Bytes(*list) + list->used, *src + offset, static_cast<size_t>(size));
  list->used += size;
  return 0;
}

void CloseDispGroup(DispList* list, const void* rec, int32_t length, int32_t offset) {
  if (list == nullptr || list->data == nullptr || offset < 0 || offset >= list->used) return;
  if (!HeadFits(*list, offset)) return;
  if (rec != nullptr && length > 0) {
    // The copy is cut at used, so a length greater than what was stored cannot write beyond the
    // list's records.
    const int32_t n = std::min(length, list->used - offset);
    std::memcpy(Bytes(*list) + offset, rec, static_cast<size_t>(n));
  }
  const int32_t padded = (list->used + 7) & ~7;
  if (padded != list->used && (padded <= list->capacity || Reserve(list, padded - list->used) == 0)) {
    std::memset(Bytes(*list) + list->used, 0, static_cast<size_t>(padded - list->used));
    list->used = padded;
  }
  // Written last, so it replaces any size that came in with rec and includes the padding. A group
  // at offset 48 with used 141 is padded to 144 and gets size 96.
  WriteDispRec<int32_t>(Bytes(*list) + offset + offsetof(DispRec, size), list->used - offset);
}

void RemoveDispRecs(int16_t opcode, int32_t key) {
  DispList* list = &DispListOf(opcode);
  int32_t offset = 0;
  while (ListUsable(*list) && HeadFits(*list, offset)) {
    const DispRec h = HeadAt(*list, offset);
    // A damaged record ends the search without an alert, and nothing is removed.
    if (h.size <= 0 || h.size > list->used - offset) break;
    if (h.opcode == opcode && h.key == key) {
      // The group's picture ids are read and released before the bytes are overwritten by the move
      // below.
      if (IsLibPartGroup(h.opcode)) {
        int32_t in = offset + static_cast<int32_t>(sizeof(DispRec));
        const int32_t end = offset + h.size;
        // Stops when less than a header is left, so the up to 7 padding bytes at the group's end
        // are not taken for a record.
        while (in <= end - static_cast<int32_t>(sizeof(DispRec))) {
          const DispRec r = HeadAt(*list, in);
          if (r.size <= 0 || r.size > end - in) break;
          if (r.opcode == kDispSymbPict) ReleaseSymbPict(*list, in, r.size);
          in += r.size;
        }
      }
      const int32_t after = offset + h.size;
      // The ranges may overlap, so memmove is required; when the last record is removed, it moves
      // 0 bytes.
      std::memmove(Bytes(*list) + offset, Bytes(*list) + after, static_cast<size_t>(list->used - after));
      list->used -= h.size;
      if (list->used == 0) {
        list->openGroup = 0;
      } else if (list->openGroup >= after) {
        // The open group lay behind the gap and moved down with its bytes: with 64 bytes removed
        // at offset 96, a group at 200 is now at 136.
        list->openGroup -= h.size;
      } else {
        // The open group was the removed one or starts before it, so its offset or extent can no
        // longer be relied on; -1 makes PadOpenGroup leave it alone.
        list->openGroup = -1;
      }
      break;
    }
    offset += h.size;
  }
  // Runs whether or not a record was found, so repeated removals gradually return spare capacity.
  ShrinkList(list);
}
