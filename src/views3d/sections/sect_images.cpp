#include "views3d/sections/sect_images.h"

#include <cstring>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/sym2d_layout.h"
#include "plandraw/symbol_data.h"

namespace {

// The first gable link of the three wall-like records.
int32_t FirstGableOf(const ElemHead* rec, ElemTypeCode type) {
  switch (type) {
    case kWallType: return reinterpret_cast<const Wall*>(rec)->firstGable;
    case kWall2Type: return reinterpret_cast<const Wall2*>(rec)->firstGable;
    default: return reinterpret_cast<const Colu*>(rec)->firstGable;
  }
}

const ElemHead* PlanRecOf(ElemTypeCode type, int32_t index) {
  if (index < 1 || index > GetElemCount(type, nullptr, true)) return nullptr;
  return GetPlanElemRec(type, index, true);
}

}  // namespace

bool ElemImageOption(const ElemHead* rec, ElemTypeCode type, int32_t index) {
  if (type == kCeilType) return true;
  if (type != kWallType && type != kWall2Type && type != kColuType) return false;
  if (rec == nullptr) rec = PlanRecOf(type, index);
  if (rec == nullptr) return false;
  return FirstGableOf(rec, type) == 0;
}

int32_t CountImagePrims(const VirtSy& rec, bool withRefPoints) {
  if (rec.symbImage <= 0) return 0;
  int32_t size = 0;
  const char* data = GetSymbImMemoData(rec.symbImage, &size);
  return CountImageDataPrims(data, size, withRefPoints);
}

int32_t CountImageDataPrims(const char* data, int32_t size, bool withRefPoints) {
  if (data == nullptr || size < static_cast<int32_t>(sizeof(Sym2DHeader))) return 0;
  Sym2DHeader head;
  std::memcpy(&head, data, sizeof head);
  if (head.headerLength < static_cast<int32_t>(sizeof head) || head.endOffset > size ||
      head.endOffset < head.headerLength) {
    return 0;
  }
  // The header's counts are believed only as far as the records in the block bear them out.
  int32_t walked[8] = {};
  for (int32_t at = head.headerLength; at < head.endOffset;) {
    const int32_t length = CheckSym2DRecord(data, head.endOffset, at);
    if (length <= 0) return 0;
    const auto kind = static_cast<uint8_t>(data[at + 4]);
    if (kind >= kSym2DHot && kind <= kSym2DPict) ++walked[kind - kSym2DHot];
    at += length;
  }
  int32_t total = 0;
  for (uint8_t kind = kSym2DHot; kind <= kSym2DPict; ++kind) {
    const int k = kind - kSym2DHot;
    if (head.counts[k] != walked[k]) return 0;
    if (kind == kSym2DFont || (kind == kSym2DHot && !withRefPoints)) continue;
    total += walked[k];
  }
  return total;
}
