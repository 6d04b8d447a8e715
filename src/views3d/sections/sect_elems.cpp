#include "views3d/sections/sect_elems.h"

#include <cstring>
#include <initializer_list>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "platform/toolbox/memory.h"
#include "database/table_reads.h"

namespace {

constexpr int16_t kSectNoMemory = -108;
constexpr int32_t kGroupMapStep = 100;
constexpr uint8_t kSectFillKind = 22, kSectLineKind = 25, kSectVirtSyKind = 45;

// The flag slots the marks use and the arrays that were there before.
constexpr int kSectMarkSlots[] = {kSfHot, kSfLine, kSfHatch, kSfVirtSy, kSfGroup};
constexpr ElemTypeCode kSectMarkTypes[] = {kHotType, kLineType, kHatchType, kVirtSyType, kGroupType};
tb::Handle gSavedSectFlags[5] = {};
bool gSectFlagsOwned = false;

struct SectGroupMapEntry {
  int32_t source;
  int32_t made;
};
tb::Handle gGroupMap = nullptr;
int32_t gGroupMapRoom = 0;

tb::Handle MarksOf(ElemTypeCode type) { return GetSelFlagsOfType(type, &CurSelFlags()); }

bool Marked(ElemTypeCode type, int32_t ind) { return IsFlagSet(MarksOf(type), ind); }

Line* LineAt(int32_t ind) { return reinterpret_cast<Line*>(GetLineRec(ind)); }
Hatch* HatchAt(int32_t ind) { return reinterpret_cast<Hatch*>(GetHatchRec(ind)); }

bool GeneratedLine(int32_t ind) {
  const Line* l = LineAt(ind);
  return l != nullptr && l->head.state > 0 && l->word104 != 0;
}
bool GeneratedFill(int32_t ind) {
  const Hatch* h = HatchAt(ind);
  return h != nullptr && h->head.state == 1 && h->word172 != 0;
}

}  // namespace

int16_t AllocSectFlags() {
  if (gSectFlagsOwned) FreeSectFlags();
  SelFlags& flags = CurSelFlags();
  tb::Handle made[5] = {};
  for (int k = 0; k < 5; ++k) {
    made[k] = tb::NewHandleClear(CountOf(kSectMarkTypes[k]) + 1);
    if (made[k] == nullptr) {
      for (tb::Handle h : made) {
        if (h != nullptr) tb::DisposeHandle(h);
      }
      return kSectNoMemory;
    }
  }
  for (int k = 0; k < 5; ++k) {
    gSavedSectFlags[k] = flags.flags[kSectMarkSlots[k]];
    flags.flags[kSectMarkSlots[k]] = made[k];
  }
  gSectFlagsOwned = true;
  return 0;
}

void FreeSectFlags() {
  if (!gSectFlagsOwned) return;
  SelFlags& flags = CurSelFlags();
  for (int k = 0; k < 5; ++k) {
    tb::Handle& slot = flags.flags[kSectMarkSlots[k]];
    if (slot != nullptr) tb::DisposeHandle(slot);
    slot = gSavedSectFlags[k];
    gSavedSectFlags[k] = nullptr;
  }
  gSectFlagsOwned = false;
}

void MarkGeneratedElems() {
  if (tb::Handle marks = MarksOf(kVirtSyType)) {
    const int32_t n = CountOf(kVirtSyType);
    for (int32_t i = 1; i <= n; ++i) {
      const auto* vs = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
      if (vs != nullptr && vs->head.state > 0 && vs->kind == 5 && vs->vsElemInd != 0) SetFlag(marks, i, true);
    }
  }
  if (tb::Handle marks = MarksOf(kLineType)) {
    const int32_t n = CountOf(kLineType);
    for (int32_t i = 1; i <= n; ++i) {
      if (GeneratedLine(i)) SetFlag(marks, i, true);
    }
  }
  if (tb::Handle marks = MarksOf(kHatchType)) {
    const int32_t n = CountOf(kHatchType);
    for (int32_t i = 1; i <= n; ++i) {
      if (GeneratedFill(i)) SetFlag(marks, i, true);
    }
  }
}

void FreeMarkedElems() {
  for (int32_t i = 1, n = CountOf(kHotType); i <= n; ++i) {
    if (!Marked(kHotType, i)) continue;
    if (ElemHead* hot = GetHotRec(i)) hot->state = 0;
  }
  for (int32_t i = 1, n = CountOf(kHatchType); i <= n; ++i) {
    if (Marked(kHatchType, i)) FreeHatch(i);
  }
  for (int32_t i = 1, n = CountOf(kLineType); i <= n; ++i) {
    if (Marked(kLineType, i)) FreeLine(i);
  }
  for (int32_t i = 1, n = CountOf(kVirtSyType); i <= n; ++i) {
    if (Marked(kVirtSyType, i)) FreeSymbKind(i, 5);
  }
  // Dimension points on what was freed are detached, not removed.
  for (int32_t i = 1, n = CountOf(kDimElemType); i <= n; ++i) {
    const ElemHead* head = GetDimElemRec(i);
    if (head == nullptr) continue;
    DimElem rec;
    std::memcpy(&rec, head, sizeof rec);
    const uint8_t kind = rec.ref.kind;
    const ElemTypeCode type = kind == kSectFillKind   ? kHatchType
                              : kind == kSectLineKind ? kLineType
                              : kind == kSectVirtSyKind ? kVirtSyType
                                                       : 0;
    if (type != 0 && Marked(type, rec.ref.index)) rec.ref.index = 0;
    PutDimElemRec(i, &rec);
  }
}

uint32_t NextSourceId(int16_t* stage, int32_t* index) {
  if (*stage == 0 || *stage == 1 || *stage == 3) {
    *stage = 3;
    for (int32_t i = *index + 1, n = CountOf(kLineType); i <= n; ++i) {
      if (GeneratedLine(i)) {
        *index = i;
        return LineAt(i)->word104;
      }
    }
    *stage = 6;
    *index = 0;
  }
  if (*stage != 6) return 0;
  for (int32_t i = *index + 1, n = CountOf(kHatchType); i <= n; ++i) {
    if (GeneratedFill(i)) {
      *index = i;
      return HatchAt(i)->word172;
    }
  }
  *index = CountOf(kHatchType);
  return 0;
}

void SkipSourceElems(int16_t* stage, int32_t* index, uint32_t id) {
  if (*stage == 0 || *stage == 1 || *stage == 3) {
    *stage = 3;
    const int32_t n = CountOf(kLineType);
    int32_t i = *index;
    while (i + 1 <= n && (!GeneratedLine(i + 1) || LineAt(i + 1)->word104 == id)) ++i;
    if (i < n) {
      *index = i;
      return;
    }
    *stage = 6;
    *index = 0;
  }
  if (*stage != 6) return;
  const int32_t n = CountOf(kHatchType);
  int32_t i = *index;
  while (i + 1 <= n && (!GeneratedFill(i + 1) || HatchAt(i + 1)->word172 == id)) ++i;
  *index = i;
}

int16_t NewGroupMap() {
  DisposeGroupMap();
  gGroupMap = tb::NewHandleClear(kGroupMapStep * static_cast<int32_t>(sizeof(SectGroupMapEntry)));
  if (gGroupMap == nullptr) return kSectNoMemory;
  gGroupMapRoom = kGroupMapStep;
  return 0;
}

void DisposeGroupMap() {
  if (gGroupMap != nullptr) tb::DisposeHandle(gGroupMap);
  gGroupMap = nullptr;
  gGroupMapRoom = 0;
}

int32_t GroupMapRoom() { return gGroupMapRoom; }

int32_t MapSectGroup(int32_t sourceGroup, int32_t* highest) {
  if (gGroupMap == nullptr || sourceGroup == 0) return 0;
  auto entry = [](int32_t k) {
    SectGroupMapEntry e;
    std::memcpy(&e, *gGroupMap + k * static_cast<int32_t>(sizeof e), sizeof e);
    return e;
  };
  int32_t k = 0;
  for (; k < gGroupMapRoom; ++k) {
    const SectGroupMapEntry e = entry(k);
    if (e.source == 0) break;
    if (e.source == sourceGroup) return e.made;
  }
  if (k >= gGroupMapRoom) {
    const int32_t room = gGroupMapRoom + kGroupMapStep;
    // The entries kept; the new first one cleared below with the entry after the one made.
    if (SetHandleSizeErr(gGroupMap, room * static_cast<int32_t>(sizeof(SectGroupMapEntry))) != 0) return 0;
    std::memset(*gGroupMap + k * static_cast<int32_t>(sizeof(SectGroupMapEntry)), 0, sizeof(SectGroupMapEntry));
    gGroupMapRoom = room;
  }
  if (NewGroup(*highest + 1, *highest + 1, 0, nullptr, false) <= 0) return 0;
  *highest += 1;
  const SectGroupMapEntry made{sourceGroup, *highest};
  std::memcpy(*gGroupMap + k * static_cast<int32_t>(sizeof made), &made, sizeof made);
  if (k + 1 < gGroupMapRoom) {
    const SectGroupMapEntry none{0, 0};
    std::memcpy(*gGroupMap + (k + 1) * static_cast<int32_t>(sizeof none), &none, sizeof none);
  }
  return *highest;
}

void GroupSectElems() {
  if (!GroupsInForce()) return;
  if (NewGroupMap() != 0) return;
  int32_t highest = GetMaxGroupId();
  for (const ElemTypeCode type : {kHatchType, kLineType}) {
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      ElemHead* head = type == kHatchType ? GetHatchRec(i) : GetLineRec(i);
      if (head == nullptr || head->state <= 0 || head->group != 0 || head->topGroup != 0) continue;
      const uint32_t source =
          type == kHatchType ? reinterpret_cast<Hatch*>(head)->word172 : reinterpret_cast<Line*>(head)->word104;
      if (source == 0) continue;
      const int32_t g = MapSectGroup(static_cast<int32_t>(source), &highest);
      if (g == 0) continue;
      // The group may have grown a table: the record is looked up again.
      head = type == kHatchType ? GetHatchRec(i) : GetLineRec(i);
      head->group = g;
      head->topGroup = g;
      UpdElemCheckSum(head, false);
    }
  }
  DisposeGroupMap();
}

void TrimEmptyTables() {
  for (const ElemTypeCode type : {kHotType, kHatchType, kLineType, kVirtSyType}) {
    const int32_t n = CountOf(type);
    bool anyUsed = false;
    for (int32_t i = 1; i <= n && !anyUsed; ++i) {
      const ElemHead* head = nullptr;
      switch (type) {
        case kHotType: head = GetHotRec(i); break;
        case kHatchType: head = GetHatchRec(i); break;
        case kLineType: head = GetLineRec(i); break;
        default: head = GetVirtSyRec(i); break;
      }
      anyUsed = head != nullptr && head->state != 0;
    }
    if (!anyUsed && n > 0) ElemCounts()[type == kHotType ? kHotSlot : type == kHatchType ? kHatchSlot
                                         : type == kLineType ? kLineSlot : kVirtSySlot] = 0;
  }
}
