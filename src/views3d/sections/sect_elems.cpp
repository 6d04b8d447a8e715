/*
 * Turns the lines and fills generated for a section window into virtual symbols that stand for
 * their floor plan sources, or gathers them into groups by source. A generated element carries its
 * source's id (word104 in a line, word172 in a fill), and that id drives the work.
 * SectElemsToVirtSy walks the tables id by id, finds the source, collects its elements as a 2D
 * image, shifts the image to the origin and puts a symbol in their place. The steps share mark
 * arrays installed in the current selection flags, a group map and the conversion index, all set
 * up before the walk and released after it.
 */
#include "views3d/sections/sect_elems.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/record_heap.h"
#include "database/heap_blocks.h"
#include "database/selection.h"
#include "database/sym2d_layout.h"
#include "dialogs/alerts.h"
#include "geom/elem_extents.h"
#include "geom/wall_geometry.h"
#include "library/sym2d_convert.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/memory.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "dimensions/dim_services.h"
#include "plandraw/dim_draw.h"
#include "plandraw/plan_draw_services.h"
#include "views3d/sections/sect_images.h"

namespace {

constexpr int16_t kSectNoMemory = -108;
constexpr int32_t kGroupMapStep = 100;
constexpr uint8_t kSectFillKind = 22, kSectLineKind = 25, kSectVirtSyKind = 45;

// The flag slots the marks use and the arrays that were there before.
constexpr int kSectMarkSlots[] = {kSfHot, kSfLine, kSfHatch, kSfVirtSy, kSfGroup};
// Parallel to kSectMarkSlots: the type at position k sizes the array that goes into the slot at
// position k, so both lists must keep the same order.
constexpr ElemTypeCode kSectMarkTypes[] = {kHotType, kLineType, kHatchType, kVirtSyType, kGroupType};
tb::Handle gSavedSectFlags[5] = {};
// True while the arrays in the slots are the ones AllocSectFlags made; it keeps FreeSectFlags from
// disposing arrays that belong to the selection.
bool gSectFlagsOwned = false;

// One pair of the group map. A source of 0 ends the used part, so 0 can't be mapped as a group.
struct SectGroupMapEntry {
  int32_t source;
  int32_t made;
};
tb::Handle gGroupMap = nullptr;
// Entries the handle has space for, not entries in use; the used part ends at the first source of
// 0.
int32_t gGroupMapRoom = 0;

// Looks in the selection flags in force at the time of the call, so the handle is stale once
// AllocSectFlags or FreeSectFlags has swapped the arrays.
tb::Handle MarksOf(ElemTypeCode type) { return GetSelFlagsOfType(type, &CurSelFlags()); }


Line* LineAt(int32_t ind) { return reinterpret_cast<Line*>(GetLineRec(ind)); }
Hatch* HatchAt(int32_t ind) { return reinterpret_cast<Hatch*>(GetHatchRec(ind)); }

// A line counts as generated when it is live and word104 holds a source id. Lines with 0 there are
// passed over by the walks in this code.
bool GeneratedLine(int32_t ind) {
  const Line* l = LineAt(ind);
  return l != nullptr && l->head.state > 0 && l->word104 != 0;
}
// Stricter than the test for lines: the state must be exactly 1, not just above 0.
bool GeneratedFill(int32_t ind) {
  const Hatch* h = HatchAt(ind);
  return h != nullptr && h->head.state == 1 && h->word172 != 0;
}

constexpr int16_t kSectAlertList = 708, kSectAlertItem = 23;
constexpr int16_t kModelElemClass = 1;

// The index a conversion into virtual symbols works from, made once when it begins: the generated
// lines and fills sorted by source id (then lines before fills, each in table order), and the floor
// plan's model elements sorted by unique id. Without it (a source looked at outside a conversion)
// CollectSourceImage and FreeMarkedElems walk the tables as before; with it the work per source is
// that source's own elements, so a section of n sources converts in about n log n.
struct SectGenElem {
  uint32_t id;
  uint8_t fill;  // 0 a line, 1 a fill
  int32_t index;
};
struct SectPlanElem {
  int32_t unId;
  ElemTypeCode type;
  int32_t index;
};
struct SectConversion {
  bool active = false;
  std::vector<SectGenElem> generated;
  std::vector<SectPlanElem> plan;
  // What CollectSourceImage marked for the current source, lines first.
  std::vector<Sym2DElemRef> marked;
  // A freed element's dimension points are detached once, when the conversion ends.
  bool freedAny = false;
};
SectConversion gConv;

bool GenLess(const SectGenElem& a, const SectGenElem& b) {
  if (a.id != b.id) return a.id < b.id;
  if (a.fill != b.fill) return a.fill < b.fill;
  return a.index < b.index;
}

void BeginSectConversion() {
  gConv = SectConversion{};
  for (int32_t i = 1, n = CountOf(kLineType); i <= n; ++i) {
    if (GeneratedLine(i)) gConv.generated.push_back({LineAt(i)->word104, 0, i});
  }
  for (int32_t i = 1, n = CountOf(kHatchType); i <= n; ++i) {
    if (GeneratedFill(i)) gConv.generated.push_back({HatchAt(i)->word172, 1, i});
  }
  std::sort(gConv.generated.begin(), gConv.generated.end(), GenLess);
  // The plan's live model elements in the order the search by unique id meets them: type codes
  // upwards, then table order; a stable sort keeps that order among equal ids.
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
    if (!IsElemTypeInClass(type, kModelElemClass)) continue;
    for (int32_t i = 1, n = GetElemCount(type, nullptr, true); i <= n; ++i) {
      // Id 0 means no source, so such elements stay out of the index; FindConvSource refuses key 0
      // as well.
      const ElemHead* head = GetPlanElemRec(type, i, false);
      if (head != nullptr && head->state > 0 && head->unId != 0) gConv.plan.push_back({head->unId, type, i});
    }
  }
  std::stable_sort(gConv.plan.begin(), gConv.plan.end(),
                   [](const SectPlanElem& a, const SectPlanElem& b) { return a.unId < b.unId; });
  // Set last: from here on CollectSourceImage and FreeMarkedElems use the index, which has to be
  // complete and sorted by then.
  gConv.active = true;
}

// The floor plan's model element of unique id id: the record, its type and index.
const ElemHead* FindConvSource(uint32_t id, ElemTypeCode* type, int32_t* index) {
  *type = 0;
  *index = 0;
  const auto key = static_cast<int32_t>(id);
  // lower_bound stops at the first of several equal ids, which the stable sort left as the one
  // with the lowest type code and table index.
  auto at = std::lower_bound(gConv.plan.begin(), gConv.plan.end(), key,
                             [](const SectPlanElem& e, int32_t k) { return e.unId < k; });
  if (at == gConv.plan.end() || at->unId != key || key == 0) return nullptr;
  const ElemHead* head = GetPlanElemRec(at->type, at->index, false);
  // The index was made when the conversion began, so the record is checked again before it is
  // trusted to be the same live element.
  if (head == nullptr || head->state <= 0 || head->unId != key) return nullptr;
  *type = at->type;
  *index = at->index;
  return head;
}

// Clears the marks of the current source's elements (those that were not freed).
void ClearListedMarks() {
  const tb::Handle lines = MarksOf(kLineType), fills = MarksOf(kHatchType);
  for (const Sym2DElemRef& e : gConv.marked) {
    const tb::Handle marks = e.type == kLineType ? lines : fills;
    if (marks != nullptr) SetFlag(marks, e.index, false);
  }
  gConv.marked.clear();
}

// Detaches (index 0) every dimension point on a marked fill, line or virtual symbol.
void DetachMarkedDimPoints(tb::Handle fills, tb::Handle lines, tb::Handle symbols) {
  for (int32_t i = 1, n = CountOf(kDimElemType); i <= n; ++i) {
    const ElemHead* head = GetDimElemRec(i);
    if (head == nullptr) continue;
    DimElem rec;
    // Works on a copy that is stored back through PutDimElemRec below, whether or not the point
    // was detached.
    std::memcpy(&rec, head, sizeof rec);
    const uint8_t kind = rec.ref.kind;
    const tb::Handle marks = kind == kSectFillKind     ? fills
                             : kind == kSectLineKind   ? lines
                             : kind == kSectVirtSyKind ? symbols
                                                       : nullptr;
    // A reference of another kind, or a kind whose mark array was passed as null, has no marks to
    // look in and keeps its index.
    if (marks != nullptr && IsFlagSet(marks, rec.ref.index)) rec.ref.index = 0;
    PutDimElemRec(i, &rec);
  }
}

// The 16-bit value a virtual symbol copies from its source: the source's (first) material, which
// the symbol keeps in its own material field.
int16_t SectImageAttr(const ElemHead* src, ElemTypeCode type) { return ElemFirstMaterial(src, type); }

void EndSectConversion() {
  // The freed elements keep their marks until here: their dimension points are detached in one walk.
  if (gConv.freedAny) DetachMarkedDimPoints(MarksOf(kHatchType), MarksOf(kLineType), nullptr);
  gConv = SectConversion{};
}

}  // namespace

// Puts cleared mark arrays into the current selection flags and keeps the previous ones for
// FreeSectFlags. A second call without a release in between first restores the old arrays, so the
// saved ones aren't lost. Returns 0 or kSectNoMemory.
int16_t AllocSectFlags() {
  if (gSectFlagsOwned) FreeSectFlags();
  SelFlags& flags = CurSelFlags();
  tb::Handle made[5] = {};
  for (int k = 0; k < 5; ++k) {
    // Element indexes start at 1, so a table of 10 elements needs 11 flags, with flag 0 unused.
    // Elements added after this call aren't covered by the size.
    made[k] = tb::NewHandleClear(CountOf(kSectMarkTypes[k]) + 1);
    // The slots are exchanged after all five allocations have succeeded; a failure here disposes
    // what was made and leaves the selection flags untouched.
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

// Disposes the mark arrays and puts the saved selection arrays back. Without owned arrays it does
// nothing, so error paths may call it unconditionally.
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

// Marks what earlier runs generated: virtual symbols of kind 5 that name a source, and the
// generated lines and fills. Call AllocSectFlags first, otherwise the marks land in the
// selection's own arrays; FreeMarkedElems then removes what is marked.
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
  if (gConv.active) {
    // During a conversion only the current source's lines and fills are marked.
    for (const Sym2DElemRef& e : gConv.marked) {
      if (e.type == kLineType) {
        FreeLine(e.index);
      } else {
        FreeHatch(e.index);
      }
    }
    gConv.freedAny = gConv.freedAny || !gConv.marked.empty();
    // The list is emptied but the flags stay set: ClearListedMarks then finds nothing to clear,
    // and EndSectConversion can still tell which elements were freed.
    gConv.marked.clear();
    return;
  }
  // Each table's mark array is looked up once, not once a record.
  const tb::Handle hots = MarksOf(kHotType), fills = MarksOf(kHatchType), lines = MarksOf(kLineType),
                   symbols = MarksOf(kVirtSyType);
  for (int32_t i = 1, n = CountOf(kHotType); i <= n && hots != nullptr; ++i) {
    if (!IsFlagSet(hots, i)) continue;
    if (ElemHead* hot = GetHotRec(i)) hot->state = 0;
  }
  for (int32_t i = 1, n = CountOf(kHatchType); i <= n && fills != nullptr; ++i) {
    if (IsFlagSet(fills, i)) FreeHatch(i);
  }
  for (int32_t i = 1, n = CountOf(kLineType); i <= n && lines != nullptr; ++i) {
    if (IsFlagSet(lines, i)) FreeLine(i);
  }
  for (int32_t i = 1, n = CountOf(kVirtSyType); i <= n && symbols != nullptr; ++i) {
    if (IsFlagSet(symbols, i)) FreeSymbKind(i, 5);
  }
  // Dimension points on what was freed are detached, not removed.
  DetachMarkedDimPoints(fills, lines, symbols);
}

// Steps through the generated elements, first lines (stage 3; 0 and 1 also start there), then
// fills (stage 6). *index is the element returned last and the search resumes after it, so begin
// with 0. A result of 0 means both tables are done.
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
    // Some line after i belongs to another source. Otherwise the lines are used up and the walk
    // goes on with the fills, where leading fills of the same id are skipped as well.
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

// Starts with 100 cleared entries, so the first one already reads as the end of the map. An older
// map is dropped first.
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

// Gives the group made for sourceGroup, making it on first use. *highest is the highest group id
// so far and goes up by one when a group is made: from 40, the first new source gets 41 and the
// next 42. Returns 0 for group 0, without a map, or when memory or the group can't be had; callers
// then leave the element ungrouped.
int32_t MapSectGroup(int32_t sourceGroup, int32_t* highest) {
  if (gGroupMap == nullptr || sourceGroup == 0) return 0;
  // Copies the entry out through the handle on each call, so no pointer into the block is held
  // while it may move.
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
  // Reached when the map is full without an end entry: with 100 entries used, k is 100 and the
  // room grows to 200.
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
  // The added space isn't cleared as a whole, so the end mark is written one entry ahead. When the
  // map is exactly full there is none, and the search ends at gGroupMapRoom instead.
  if (k + 1 < gGroupMapRoom) {
    const SectGroupMapEntry none{0, 0};
    std::memcpy(*gGroupMap + (k + 1) * static_cast<int32_t>(sizeof none), &none, sizeof none);
  }
  return *highest;
}

// Puts the generated fills and lines of one source into a common group. The source id takes the
// place of the source group in the map, which is therefore made fresh here and disposed at the
// end.
void GroupSectElems() {
  if (!GroupsInForce()) return;
  if (NewGroupMap() != 0) return;
  int32_t highest = GetMaxGroupId();
  for (const ElemTypeCode type : {kHatchType, kLineType}) {
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      ElemHead* head = type == kHatchType ? GetHatchRec(i) : GetLineRec(i);
      // Elements that already belong to a group keep it.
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
      // The check sum covers the changed record, so it is renewed after both group fields are set.
      UpdElemCheckSum(head, false);
    }
  }
  DisposeGroupMap();
}

// Sets a table's count to 0 when no record in it has a state other than 0. One used record keeps
// the whole count, since lowering it partly or moving records would change the indexes others
// refer to.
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

// Builds the 2D image of source id from its generated lines and fills and marks them for
// FreeMarkedElems. In stage 6 the lines are already behind the walk, so fills from start are
// taken; otherwise lines from start and all fills. An image left in *image is disposed first.
// Returning 0 with a null *image means nothing was found.
int16_t CollectSourceImage(int16_t stage, int32_t start, uint32_t id, tb::Handle* image) {
  if (*image != nullptr) tb::DisposeHandle(*image);
  *image = nullptr;
  if (start < 1) start = 1;
  int32_t lines = 0, fills = 0;
  tb::Handle lineMarks = MarksOf(kLineType), fillMarks = MarksOf(kHatchType);
  if (gConv.active) {
    // A source that was skipped may have left marks; they would mix its elements with this one's.
    ClearListedMarks();
    // The source's own elements from the index: lines from start (none in stage 6), fills from 1
    // (from start in stage 6), as the walk over the tables would mark them.
    const SectGenElem key{id, 0, 0};
    // Real indexes start at 1, so the key with fill 0 and index 0 sorts before the first entry of
    // this id, and the loop runs until the id changes.
    for (auto at = std::lower_bound(gConv.generated.begin(), gConv.generated.end(), key, GenLess);
         at != gConv.generated.end() && at->id == id; ++at) {
      const bool fill = at->fill != 0;
      if (!fill && (stage == 6 || at->index < start || lineMarks == nullptr || !GeneratedLine(at->index))) continue;
      if (fill && ((stage == 6 && at->index < start) || fillMarks == nullptr || !GeneratedFill(at->index))) continue;
      SetFlag(fill ? fillMarks : lineMarks, at->index, true);
      gConv.marked.push_back({fill ? kHatchType : kLineType, at->index});
      ++(fill ? fills : lines);
    }
    if (lines + fills == 0) return 0;
    tb::Handle data = tb::NewHandle(0);
    if (data == nullptr) return kSectNoMemory;
    int16_t err = NewSym2DData(data, false);
    // Only lines and fills are marked, so the other kinds listed here are switched off for the
    // image.
    Sym2DSelKinds kinds;
    kinds.hotspots = kinds.arcs = kinds.texts = kinds.splines = kinds.pictures = false;
    if (err == 0) {
      err = MakeSym2DFromElems(data, gConv.marked.data(), static_cast<int32_t>(gConv.marked.size()), nullptr, &kinds);
    }
    if (err != 0) {
      tb::DisposeHandle(data);
      return err;
    }
    *image = data;
    return 0;
  }
  if (stage != 6) {
    for (int32_t i = start, n = CountOf(kLineType); i <= n && lineMarks != nullptr; ++i) {
      if (!GeneratedLine(i) || LineAt(i)->word104 != id) continue;
      SetFlag(lineMarks, i, true);
      ++lines;
    }
    start = 1;
  }
  for (int32_t i = start, n = CountOf(kHatchType); i <= n && fillMarks != nullptr; ++i) {
    if (!GeneratedFill(i) || HatchAt(i)->word172 != id) continue;
    SetFlag(fillMarks, i, true);
    ++fills;
  }
  if (lines + fills == 0) return 0;
  tb::Handle data = tb::NewHandle(0);
  if (data == nullptr) return kSectNoMemory;
  int16_t err = NewSym2DData(data, false);
  Sym2DSelKinds kinds;
  kinds.hotspots = kinds.arcs = kinds.texts = kinds.splines = kinds.pictures = false;
  // No element list is passed here; the marks set above, lying in the current selection flags, say
  // what goes into the image.
  if (err == 0) err = MakeSym2DFromSelection(data, nullptr, &kinds, true);
  if (err != 0) {
    tb::DisposeHandle(data);
    return err;
  }
  *image = data;
  return 0;
}

// Adds hotspots to the image and moves its lower corner to the origin. A corner at (3, -2) gives
// an *offset of (-3, 2), which NewSectVirtSy negates to place the symbol. An image that is null,
// too short or without a proper box returns 0 with *usable false, so the caller keeps the elements
// as they are.
int16_t PrepareSectImage(tb::Handle image, bool option, Coord* offset, bool* usable) {
  *usable = false;
  *offset = Coord{0, 0};
  if (image == nullptr || tb::GetHandleSize(image) < static_cast<int32_t>(sizeof(Sym2DHeader))) return 0;
  int32_t added = 0;
  const int16_t err = AddSym2DHotspots(image, option, nullptr, &added);
  if (err != 0) return err;
  CalcSym2DBox(image);
  Sym2DHeader head;
  std::memcpy(&head, *image, sizeof head);
  // Written as a negated >= so that a NaN in the upper corner fails the test too.
  if (!std::isfinite(head.box[0]) || !std::isfinite(head.box[1]) || !(head.box[2] >= head.box[0]) ||
      !(head.box[3] >= head.box[1])) {
    return 0;
  }
  const Coord corner{head.box[0], head.box[1]};
  OffsetSym2D(image, Coord{-corner.x, -corner.y});
  *offset = Coord{-corner.x, -corner.y};
  *usable = true;
  return 0;
}

// Makes the virtual symbol of kind 5 that shows the image of one source. Returns -1 when the type
// isn't one of those accepted below, the source is gone, or no record or image memo can be had.
int16_t NewSectVirtSy(tb::Handle* image, ElemTypeCode type, int32_t index, Coord offset, int32_t* highest) {
  const bool modelType = (type >= 10 && type <= 17) || type == 42 || type == 45;
  const ElemHead* found = modelType ? GetPlanElemRec(type, index, false) : nullptr;
  if (found == nullptr || image == nullptr || *image == nullptr) return -1;
  // The header is copied because the calls below add records and may move the one found points to.
  const ElemHead src = *found;
  const int16_t attr = SectImageAttr(found, type);
  int16_t layer = src.layer;
  // Openings take the layer of the wall they sit in instead of the one in their own header.
  if (type == kWindType || type == kDoorType) layer = GetOpeningWallLayer(type, index);
  const int32_t ind = NewVirtSyInd();
  if (ind < 1) return -1;
  // Symbols whose sources share a top group share a new group here. Nested groups become one
  // level, as group and topGroup get the same id.
  const int32_t group = src.topGroup != 0 ? MapSectGroup(src.topGroup, highest) : 0;
  VirtSy v{};
  v.head.state = src.state;
  v.head.layer = layer;
  v.head.group = group;
  v.head.topGroup = group;
  v.head.ownerId = 0;
  v.head.unId = GetNewUnId();
  // On the window's own story (the window id), where its drawing is shown.
  v.head.story = UndoCurStory();
  v.kind = 5;
  v.material = attr;
  // The image's corner lies at the origin: the symbol stands where the corner was.
  v.pos = Coord{-offset.x, -offset.y};
  v.angle = 0.0;
  v.sizeX = 1.0;
  v.sizeY = 1.0;
  v.vsTypeCode = type;
  // Despite the field's name this is the source's unique id, not its table index;
  // MarkGeneratedElems takes a nonzero value here as the sign of a generated symbol.
  v.vsElemInd = src.unId;
  const int32_t memo = NewSymbImMemoInd();
  if (memo < 1 || !PutSymbImMemo(memo, image)) {
    FreeSymbKind(ind, 5);
    return -1;
  }
  v.symbImage = memo;
  PutSymbKindRec(ind, &v, 5);
  UpdObjExtent(ind, nullptr, 5);
  return 0;
}

int16_t ReplaceByVirtSy(tb::Handle* image, ElemTypeCode type, int32_t index, Coord offset, int32_t* highest) {
  FreeMarkedElems();
  return NewSectVirtSy(image, type, index, offset, highest);
}

// Runs the whole conversion for the current section. An error stops the walk and raises an alert,
// while the cleanup at the end is passed in both cases; sources converted before the error stay
// converted.
void SectElemsToVirtSy() {
  int16_t err = AllocSectFlags();
  if (err == 0 && (MarksOf(kLineType) == nullptr || MarksOf(kHatchType) == nullptr)) err = kSectNoMemory;
  if (err != 0) {
    FreeSectFlags();
    StopAlertInd(kSectAlertList, kSectAlertItem, nullptr, err, false);
    return;
  }
  // The result isn't needed: without a map MapSectGroup gives 0 and the symbols are made
  // ungrouped.
  NewGroupMap();
  BeginSectConversion();
  int32_t highest = GetMaxGroupId();
  tb::Handle image = nullptr;
  int16_t stage = 3;
  int32_t index = 0;
  // The position must move on in each round. After a replacement the source's elements are freed
  // and drop out of the search; in the other cases SkipSourceElems steps over them.
  for (uint32_t id = NextSourceId(&stage, &index); id != 0 && err == 0; id = NextSourceId(&stage, &index)) {
    ElemTypeCode type = 0;
    int32_t source = 0;
    const ElemHead* rec = FindConvSource(id, &type, &source);
    if (rec == nullptr) {
      SkipSourceElems(&stage, &index, id);
      continue;
    }
    // Asked before anything is changed, while rec is still current; later steps find the source
    // again by type and index.
    const bool option = ElemImageOption(rec, type, source);
    bool usable = false;
    Coord offset{0, 0};
    err = CollectSourceImage(stage, index, id, &image);
    if (err == 0 && image != nullptr) err = PrepareSectImage(image, option, &offset, &usable);
    if (err == 0 && usable) {
      err = ReplaceByVirtSy(&image, type, source, offset, &highest);
    } else {
      SkipSourceElems(&stage, &index, id);
    }
    // The source's marks cleared (the freed ones keep theirs for their dimension points).
    ClearListedMarks();
  }
  // Has to precede FreeSectFlags, because the marks of the freed elements tell which dimension
  // points to detach.
  EndSectConversion();
  TrimEmptyTables();
  if (err != 0) StopAlertInd(kSectAlertList, kSectAlertItem, nullptr, err, false);
  if (image != nullptr) tb::DisposeHandle(image);
  FreeSectFlags();
  DisposeGroupMap();
}

// Redraws the dimensions around an update: they are drawn once in erase mode at their old places,
// updated, then drawn normally at the new ones. Updating first would lose the old positions that
// need erasing. The caller's two drawing modes are put back at the end.
void RefreshSectDims(int16_t id) {
  const uint8_t erase = EraseMode(), immediate = ImmediateMode();
  auto drawAll = [] {
    for (int32_t i = 1, n = GetElemCount(kDimType, nullptr, false); i <= n; ++i) {
      const ElemHead* d = GetElemRec(kDimType, i);
      if (d != nullptr && d->state > 0) DrwDim(i);
    }
  };
  ImmediateMode() = 1;
  EraseMode() = 1;
  drawAll();
  // Associative update of the linear chains alone: the other kinds do not sit on generated elements.
  UpdStoryDims(1, 0, 0, 0, id);
  EraseMode() = 0;
  drawAll();
  EraseMode() = erase;
  ImmediateMode() = immediate;
}
