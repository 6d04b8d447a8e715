/*
 * Decides which plan elements' images take the extra corner pass, counts the drawing items inside
 * virtual symbol images, and turns the marked symbols into plain elements for a copy. The count
 * sizes the list of type and index pairs that the explosion then fills by comparing which records
 * are live before and after each placement. ExplodeSelVirtSy comes before the copy and moves the
 * marks from the symbols to the new elements. FreeExplodedElems comes after it and uses the same
 * list to remove them. Both rely on the current database and the current selection flags.
 */
#include "views3d/sections/sect_images.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/sym2d_layout.h"
#include "database/undo_log.h"
#include "edit/explode_lib_parts.h"
#include "geom/transformations.h"
#include "platform/toolbox/memory.h"
#include "plandraw/symbol_data.h"

namespace {

constexpr size_t kOpeningFlagWordAt = offsetof(Wind, rsv100);
static_assert(kOpeningFlagWordAt == 100);

// The first gable link of the three wall-like records.
int32_t FirstGableOf(const ElemHead* rec, ElemTypeCode type) {
  switch (type) {
    case kWallType: return reinterpret_cast<const Wall*>(rec)->firstGable;
    case kWall2Type: return reinterpret_cast<const Wall2*>(rec)->firstGable;
    default: return reinterpret_cast<const Colu*>(rec)->firstGable;
  }
}

// Element indexes start at 1, so 0, negative and too large indexes give nil before any table is
// read.
const ElemHead* PlanRecOf(ElemTypeCode type, int32_t index) {
  if (index < 1 || index > GetElemCount(type, nullptr, true)) return nullptr;
  return GetPlanElemRec(type, index, true);
}

// The element kinds an image's items become, with the change codes their records are freed by.
struct ExplodedKind {
  ElemTypeCode type;
  int16_t change;
};
constexpr ExplodedKind kExplodedKinds[] = {{kHatchType, kHatchChange}, {kLineType, kLineChange},
                                           {kArcType, kArcChange},     {kCircType, kCircChange},
                                           {kWordType, kWordChange},   {kHotType, kHotChange}};

int32_t CountOfType(ElemTypeCode type) {
  const int32_t n = GetElemCount(type, nullptr, false);
  return n > 0 ? n : 0;
}

bool LiveRec(ElemTypeCode type, int32_t ind) {
  const ElemHead* head = GetElemRec(type, ind);
  return head != nullptr && head->state > 0;
}

tb::Handle VirtSyMarks() { return GetSelFlagsOfType(kVirtSyType, &CurSelFlags()); }

// Returns a copy, so it stays usable while placing an image adds records. Without a record the
// copy is all zero, and its state of 0 makes the callers' live test pass over it.
VirtSy VirtSyAt(int32_t ind) {
  VirtSy v{};
  if (const ElemHead* head = GetVirtSyRec(ind)) std::memcpy(&v, head, sizeof v);
  return v;
}

bool IsExplodedType(int32_t type) {
  for (const ExplodedKind& k : kExplodedKinds) {
    if (k.type == type) return true;
  }
  return false;
}

}  // namespace

bool ElemImageOption(const ElemHead* rec, ElemTypeCode type, int32_t index) {
  if (type == kCeilType) return true;
  const bool opening = type == kWindType || type == kDoorType;
  if (!opening && type != kWallType && type != kWall2Type && type != kColuType) return false;
  if (rec == nullptr) rec = PlanRecOf(type, index);
  if (rec == nullptr) return false;
  if (opening) {
    // The opening's 32-bit flag word at byte 100 (bit value 2 and 4 serve the plan drawing).
    int32_t flags = 0;
    std::memcpy(&flags, reinterpret_cast<const char*>(rec) + kOpeningFlagWordAt, sizeof flags);
    return (flags & 1) != 0;
  }
  // Only the three wall-like types get this far, so the column cast in the default case of
  // FirstGableOf is reached by columns alone.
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
  // The records must lie between the header and the end offset, and that end within the block, or
  // the walk below would read outside the data.
  if (head.headerLength < static_cast<int32_t>(sizeof head) || head.endOffset > size ||
      head.endOffset < head.headerLength) {
    return 0;
  }
  // The header's counts are believed only as far as the records in the block bear them out.
  int32_t walked[8] = {};
  for (int32_t at = head.headerLength; at < head.endOffset;) {
    // A length of 0 or less rejects the whole image; it also keeps the walk from standing still,
    // since at moves on by this length.
    const int32_t length = CheckSym2DRecord(data, head.endOffset, at);
    if (length <= 0) return 0;
    const auto kind = static_cast<uint8_t>(data[at + 4]);
    if (kind >= kSym2DHot && kind <= kSym2DPict) ++walked[kind - kSym2DHot];
    at += length;
  }
  int32_t total = 0;
  for (uint8_t kind = kSym2DHot; kind <= kSym2DPict; ++kind) {
    const int k = kind - kSym2DHot;
    // The comparison comes before the skip below, so a wrong count of fonts or reference points
    // also makes the result 0, although neither need be in the total.
    if (head.counts[k] != walked[k]) return 0;
    if (kind == kSym2DFont || (kind == kSym2DHot && !withRefPoints)) continue;
    total += walked[k];
  }
  return total;
}

int32_t CountSelImagePrims(bool all) {
  tb::Handle marks = VirtSyMarks();
  if (!all && marks == nullptr) return 0;
  int32_t total = 0;
  for (int32_t i = 1, n = CountOfType(kVirtSyType); i <= n; ++i) {
    const VirtSy v = VirtSyAt(i);
    if (v.head.state <= 0 || v.kind != 5 || (!all && !IsFlagSet(marks, i))) continue;
    total += CountImagePrims(v, false);
  }
  return total;
}

int32_t ExplodeVirtSyImages(tb::Handle list) {
  tb::Handle marks = VirtSyMarks();
  if (list == nullptr || marks == nullptr) return 0;
  // Room is counted in int32 slots, not in elements: a list of 32 bytes has 8 slots and so holds
  // four elements.
  const int32_t room = tb::GetHandleSize(list) / static_cast<int32_t>(sizeof(int32_t));
  int32_t filled = 0;
  for (int32_t i = 1, n = CountOfType(kVirtSyType); i <= n; ++i) {
    const VirtSy v = VirtSyAt(i);
    if (v.head.state <= 0 || v.kind != 5 || v.symbImage <= 0 || !IsFlagSet(marks, i)) continue;
    const int32_t items = CountImagePrims(v, false);
    // Each item needs two slots. With 4 of 8 slots filled, a symbol of three items would need 10
    // and is passed over, while a later one of two items still fits.
    if (items < 1 || filled + 2 * items > room) continue;
    LibPartSymbolData data;
    if (!GetSymbImMemo(v.symbImage, &data.symbol) || data.symbol == nullptr) continue;
    InitTransf(&data.transf);
    data.transf.tx = v.pos.x;
    data.transf.ty = v.pos.y;
    CalcTransfStatus(&data.transf);
    data.pen = -1;
    data.layer = v.head.layer;
    data.story = GetCurStory();
    // What the placement adds is found against the records that were live before it.
    std::vector<std::vector<bool>> before;
    for (const ExplodedKind& k : kExplodedKinds) {
      // One entry more than the count, so that the record index can be used directly; entry 0
      // stays unused.
      std::vector<bool> live(static_cast<size_t>(CountOfType(k.type)) + 1, false);
      for (int32_t r = 1; r < static_cast<int32_t>(live.size()); ++r) live[static_cast<size_t>(r)] = LiveRec(k.type, r);
      before.push_back(std::move(live));
    }
    PlaceSym2DElements(data, 0, 0, false);
    tb::DisposeHandle(data.symbol);
    for (size_t k = 0; k < std::size(kExplodedKinds); ++k) {
      const ElemTypeCode type = kExplodedKinds[k].type;
      // The count is read again because the placement may have lengthened the table. The walk
      // starts at 1 because a new element may also sit in a record that was free before, below the
      // old count.
      for (int32_t r = 1, m = CountOfType(type); r <= m; ++r) {
        const bool was = static_cast<size_t>(r) < before[k].size() && before[k][static_cast<size_t>(r)];
        if (was || !LiveRec(type, r) || filled + 2 > room) continue;
        const int32_t pair[2] = {type, r};
        // The handle is dereferenced afresh for each pair, as a handle's block may move when
        // memory is allocated.
        std::memcpy(*list + filled * static_cast<int32_t>(sizeof(int32_t)), pair, sizeof pair);
        filled += 2;
      }
    }
  }
  return filled;
}

void ExplodeSelVirtSy(tb::Handle* list) {
  if (list == nullptr) return;
  *list = nullptr;
  tb::Handle marks = VirtSyMarks();
  if (marks == nullptr || !AnySelFlag(marks, CountOfType(kVirtSyType))) return;
  const int32_t n = CountSelImagePrims(false);
  int32_t filled = 0;
  // The list gets eight bytes per item, one pair of int32, and one spare pair: three items make 32
  // bytes. It is cleared, so the slots left unfilled read as type 0 and index 0.
  if (n > 0) {
    *list = tb::NewHandleClear(n * 8 + 8);
    if (*list != nullptr) {
      // The table counts must be taken before the explosion adds elements, since GrowSelFlags is
      // given them as the old sizes.
      int32_t before[kElemCountWords];
      std::memcpy(before, ElemCounts(), sizeof before);
      filled = ExplodeVirtSyImages(*list);
      // The selection flags were made for the tables as they were: they grow to the new elements.
      GrowSelFlags(before);
    }
  }
  // The marks are fetched again after the flags may have grown. They are cleared even when no
  // image gave an item or the list could not be had, so no symbol stays marked for the copy.
  marks = VirtSyMarks();
  if (marks != nullptr && *marks != nullptr) std::memset(*marks, 0, static_cast<size_t>(tb::GetHandleSize(marks)));
  if (*list == nullptr) return;
  // The elements were made on the current story; they are marked for the copy.
  for (int32_t k = 0; k + 1 < filled; k += 2) {
    int32_t pair[2];
    std::memcpy(pair, *(*list) + k * static_cast<int32_t>(sizeof(int32_t)), sizeof pair);
    if (!IsExplodedType(pair[0])) continue;
    const auto type = static_cast<ElemTypeCode>(pair[0]);
    SetFlag(GetSelFlagsOfType(type, &CurSelFlags()), pair[1], true);
  }
}

void FreeExplodedElems(tb::Handle* list) {
  if (list == nullptr || *list == nullptr) return;
  const int32_t slots = tb::GetHandleSize(*list) / static_cast<int32_t>(sizeof(int32_t));
  // Walks the whole list, not just the filled part, as the number of filled slots is not kept. The
  // zero pairs at the end match no record because the index must be above 0.
  for (int32_t k = 0; k + 1 < slots; k += 2) {
    int32_t pair[2];
    std::memcpy(pair, *(*list) + k * static_cast<int32_t>(sizeof(int32_t)), sizeof pair);
    for (const ExplodedKind& kind : kExplodedKinds) {
      // The live test keeps a record that has already been freed in the meantime from being freed
      // twice.
      if (kind.type == pair[0] && pair[1] > 0 && LiveRec(kind.type, pair[1])) FreeRemovedElem(kind.change, pair[1]);
    }
  }
  tb::DisposeHandle(*list);
  *list = nullptr;
}
