/*
 * Carries pictures between platforms as TIFF copies, each tied to its picture by the record-heap
 * index. Saving walks the picture elements, fetches each picture from the heap, converts it
 * through the installed procs and streams it out. Reading checks the stored index against the heap
 * and replaces the block there, so the record heap has to be loaded before these sections are
 * read.
 */
#include "planfile/portable_picts.h"

#include <cstdint>
#include <vector>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/memo_layouts.h"
#include "database/plan_stream.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "planfile/plan_format.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

PortablePictProcs gProcs{};

// The plan settings section and the byte of the setting in it.
constexpr int16_t kPlanOptionsSect = 459;
constexpr int32_t kPortablePictsByte = 208;

int16_t Write(const void* data, int32_t n) { return StreamWrite(PlanRefNum(), &n, data); }

}  // namespace

void SetPortablePictProcs(const PortablePictProcs& procs) { gProcs = procs; }
const PortablePictProcs& GetPortablePictProcs() { return gProcs; }

bool StorePortablePicts() {
  std::vector<uint8_t> s(static_cast<size_t>(SettingSectSize(kPlanOptionsSect)), 0);
  // Byte 208 exists only in a section of at least 209 bytes; a shorter one, or one that cannot be
  // fetched, counts as the setting being off.
  if (s.size() <= kPortablePictsByte || !GetSettingSect(kPlanOptionsSect, s.data())) return false;
  return s[kPortablePictsByte] != 0;
}

int16_t WritePortablePicts() {
  if (gProcs.pictToTIFF == nullptr || !StorePortablePicts()) return 0;
  const int32_t count = GetElemCount(kPictObjType, nullptr, false);
  int16_t err = 0;
  for (int32_t i = 1; i <= count && err == 0; ++i) {
    const ElemHead* rec = GetPictObjRec(i);
    if (rec == nullptr || rec->state <= 0) continue;
    const int32_t ind = reinterpret_cast<const PictObj*>(rec)->pict;
    tb::Handle pict = nullptr;
    if (ind <= 0 || !GetPictMemo(ind, &pict) || pict == nullptr) continue;
    tb::Handle tiff = nullptr;
    const int16_t converted = gProcs.pictToTIFF(&tiff, pict);
    // The picture is released before the write, so only the TIFF is held from here on.
    KillHandle(&pict);
    // A picture the service cannot draw has no portable copy; the plan is saved all the same.
    if (converted != 0 || tiff == nullptr) {
      KillHandle(&tiff);
      continue;
    }
    const int64_t size = tb::GetHandleSize(tiff);
    // The section length counts the 8 head bytes too: 1000 bytes of TIFF give 1008. A sum beyond
    // 32 bits becomes an error, which also ends the loop.
    if (size > INT32_MAX - kPortablePictHead) err = tb::paramErr;
    if (err == 0) err = PutSectHead(kSectPortablePict, static_cast<int32_t>(size + kPortablePictHead));
    const uint32_t kind = kPortablePictKind;
    if (err == 0) err = Write(&ind, 4);
    if (err == 0) err = Write(&kind, 4);
    if (err == 0) {
      // Locked because Write gets the bare pointer, which must not move during the call.
      tb::HLock(tiff);
      err = Write(*tiff, static_cast<int32_t>(size));
      tb::HUnlock(tiff);
    }
    KillHandle(&tiff);
  }
  return err;
}

int16_t ReadPreviewPict(int32_t length) {
  int32_t left = 0;
  // The length is checked before any byte is consumed, so -1 leaves the stream where it was.
  if (length < kPortablePictHead || PlanBytesLeft(PlanRefNum(), &left) != 0 || length > left) return -1;
  // The pictures of a file of this platform's order are in its record heap as they are.
  if (!SwapOnRead() || gProcs.tiffToPict == nullptr) return StreamSkip(length);
  int32_t ind = 0, kind = 0;
  int16_t err = StreamReadLong(PlanRefNum(), &ind);
  if (err == 0) err = StreamReadLong(PlanRefNum(), &kind);
  if (err != 0) return err;
  // Index and kind are already consumed, so a later skip covers only the rest: 1000 bytes for a
  // length of 1008.
  const int32_t dataSize = length - kPortablePictHead;
  if (static_cast<uint32_t>(kind) != kPortablePictKind || dataSize == 0 || ind <= 0 || ind > MemoIndCount() ||
      GetMemoData(ind, kMemoPict) == nullptr) {
    return StreamSkip(dataSize);
  }
  tb::Handle data = tb::NewHandle(dataSize);
  if (data == nullptr) return tb::memFullErr;
  int32_t n = dataSize;
  tb::HLock(data);
  err = StreamRead(PlanRefNum(), &n, *data);
  // A short read counts as an error even when the stream reports none, so a truncated TIFF never
  // reaches the converter.
  if (err == 0 && n != dataSize) err = tb::eofErr;
  tb::Handle pict = nullptr;
  // A copy the service refuses leaves the picture as the heap has it.
  const bool converted = err == 0 && gProcs.tiffToPict(*data, dataSize, &pict) == 0 && pict != nullptr;
  tb::HUnlock(data);
  KillHandle(&data);
  // After a read error the conversion was not tried, so pict is still nil and nothing is left to
  // release.
  if (err != 0) return err;
  if (!converted) {
    KillHandle(&pict);
    return 0;
  }
  return ReplacePictMemo(ind, &pict) ? 0 : tb::memFullErr;
}
