#include "library/sym2d_data.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kNilData = -1003;
constexpr int16_t kNoMemory = -108;

bool Usable(tb::Handle h) { return h != nullptr && *h != nullptr; }

void PutEnd(char* at) {
  std::memset(at, 0, kSym2DEndSize);
  PutLongAt(at, kSym2DEndSize);
}

void GrowBox(Sym2DHeader* head, double x, double y, bool first) {
  if (first) {
    head->box[0] = head->box[2] = x;
    head->box[1] = head->box[3] = y;
    return;
  }
  head->box[0] = std::min(head->box[0], x);
  head->box[1] = std::min(head->box[1], y);
  head->box[2] = std::max(head->box[2], x);
  head->box[3] = std::max(head->box[3], y);
}

// Puts a record of kind (2 to 9) in front of the end record and moves the end record behind it.
int16_t AppendRecord(tb::Handle data, const char* record, int32_t length, uint8_t kind,
                     const double* points, int pointCount) {
  if (!Usable(data)) return kNilData;
  const int32_t size = GetHdlSize(data);
  if (size < kSym2DHeaderSize + kSym2DEndSize) return -1;
  Sym2DHeader head{};
  std::memcpy(&head, *data, sizeof head);
  if (head.endOffset < kSym2DHeaderSize || head.endOffset > size - kSym2DEndSize) return -1;
  const int32_t newSize = head.endOffset + length + kSym2DEndSize;
  SetHdlSize(data, newSize);
  if (GetMemError() != 0 || GetHdlSize(data) != newSize) return kNoMemory;
  std::memcpy(*data + head.endOffset, record, static_cast<size_t>(length));
  bool first = true;
  for (int k = 2; k <= 9; ++k) first = first && head.counts[k - 2] == 0;
  for (int i = 0; i < pointCount; ++i) {
    GrowBox(&head, points[2 * i], points[2 * i + 1], first);
    first = false;
  }
  head.endOffset += length;
  head.counts[kind - 2] += 1;
  PutEnd(*data + head.endOffset);
  std::memcpy(*data, &head, sizeof head);
  return 0;
}

}  // namespace

int16_t NewSym2DData(tb::Handle data, bool withOrigin) {
  if (!Usable(data)) return kNilData;
  const tb::SignedByte state = tb::HGetState(data);
  tb::HNoPurge(data);
  const int32_t size = kSym2DHeaderSize + kSym2DEndSize;
  SetHdlSize(data, size);
  int16_t result = GetMemError() != 0 || GetHdlSize(data) != size ? kNoMemory : 0;
  if (result == 0) {
    Sym2DHeader head{};
    head.headerLength = kSym2DHeaderSize;
    head.one = 1;
    head.version = 14;
    head.byteOrder = 0x5757;
    head.endOffset = kSym2DHeaderSize;
    std::memcpy(*data, &head, sizeof head);
    PutEnd(*data + kSym2DHeaderSize);
    if (withOrigin) {
      result = AddSym2DHotspot(data, 0.0, 0.0, 1, 1);
    } else {
      SetHdlSize(data, kSym2DHeaderSize);  // no end record: the header alone
    }
  }
  tb::HSetState(data, state);
  return result;
}

int16_t AddSym2DHotspot(tb::Handle data, double x, double y, uint8_t pen, int16_t layer) {
  char rec[24] = {};
  PutLongAt(rec, 24);
  rec[4] = 2;
  rec[5] = static_cast<char>(pen);
  PutShortAt(rec + 6, layer);
  std::memcpy(rec + 8, &x, 8);
  std::memcpy(rec + 16, &y, 8);
  const double pts[2] = {x, y};
  return AppendRecord(data, rec, 24, 2, pts, 1);
}

int16_t AddSym2DLine(tb::Handle data, double x1, double y1, double x2, double y2, uint8_t pen, int16_t layer) {
  char rec[48] = {};
  PutLongAt(rec, 48);
  rec[4] = 3;
  rec[5] = static_cast<char>(pen);
  PutShortAt(rec + 6, 1);
  const double pts[4] = {x1, y1, x2, y2};
  std::memcpy(rec + 8, pts, sizeof pts);
  PutShortAt(rec + 40, layer);
  return AppendRecord(data, rec, 48, 3, pts, 2);
}
