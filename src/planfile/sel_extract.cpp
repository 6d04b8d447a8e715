#include "planfile/sel_extract.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/compaction.h"
#include "database/element_tables.h"
#include "database/model_images.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "platform/toolbox/memory.h"

namespace {


template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

bool Live(ElemTypeCode type, int32_t ind) {
  const ElemHead* h = GetElemRec(type, ind);
  return h != nullptr && h->state > 0;
}

// The element type a label's owner byte names (0 for a free label).
ElemTypeCode LabelOwner(uint8_t code) {
  switch (code) {
    case kWallType: case kWindType: case kDoorType: case kSymbType: case kLightType: case kCeilType:
    case kOldRoofType: case kNewRoofType: case kHatchType: case kVirtSyType: case kColuType:
    case kWall2Type:
      return code;
    default:
      return 0;
  }
}

// The owner table of a dimension text by its owner kind.
ElemTypeCode NoteOwner(uint8_t kind) {
  switch (kind) {
    case 0: return kDimElemType;
    case 1: return kLevDimType;
    case 2: return kElDimType;
    case 3: return kHatchType;
    case 4: return kWinDimType;
    case 5: return kAngDimType;
    case 6: return kRadDimType;
    default: return 0;
  }
}

// Follows a chain of openings (next link) from first, marking each with its window dimension. The
// walk stops at a link outside the table or after count steps (a damaged chain cannot loop).
void MarkOpeningChain(ExtractMarks* m, ElemTypeCode type, int32_t first) {
  const int32_t n = CountOf(type);
  int32_t at = first;
  for (int32_t steps = 0; at >= 1 && at <= n && steps < n; ++steps) {
    const Wind* w = Rec<Wind>(type, at);
    m->Set(type, at, true);
    if (w->winDim > 0) m->Set(kWinDimType, w->winDim, true);
    at = w->nextLink;
  }
}

void MarkGableChain(ExtractMarks* m, int32_t first) {
  const int32_t n = CountOf(kGableType);
  int32_t at = first;
  for (int32_t steps = 0; at >= 1 && at <= n && steps < n; ++steps) {
    m->Set(kGableType, at, true);
    at = Rec<Gable>(kGableType, at)->nextLink;
  }
}

// Calls f with every record-heap index a live record names.
template <typename F>
void ForEachMemoRef(F f) {
  auto each = [](ElemTypeCode type, auto body) {
    const int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      if (Live(type, i)) body(i);
    }
  };
  each(kWall2Type, [&](int32_t i) {
    const Wall2* r = Rec<Wall2>(kWall2Type, i);
    f(r->baseOutline.poly);
    f(r->workOutline.poly);
    for (int32_t c : r->conn) f(c);
  });
  for (ElemTypeCode t : {kWindType, kDoorType}) each(t, [&](int32_t i) { f(Rec<Wind>(t, i)->addPar); });
  for (ElemTypeCode t : {kSymbType, kLightType}) each(t, [&](int32_t i) { f(Rec<Symb>(t, i)->addPar); });
  each(kVirtSyType, [&](int32_t i) { f(Rec<VirtSy>(kVirtSyType, i)->symbImage); });
  each(kCeilType, [&](int32_t i) { f(Rec<Ceil>(kCeilType, i)->poly.poly); });
  each(kNewRoofType, [&](int32_t i) {
    const NewRoof* r = Rec<NewRoof>(kNewRoofType, i);
    f(r->poly.poly);
    f(r->roofSide);
  });
  each(kOldRoofType, [&](int32_t i) { f(Rec<OldRoof>(kOldRoofType, i)->pointBlock); });
  each(kRoomType, [&](int32_t i) {
    const Room* r = Rec<Room>(kRoomType, i);
    f(r->addPar);
    f(r->poly.poly);
    f(r->roomData);
  });
  each(kHatchType, [&](int32_t i) { f(Rec<Hatch>(kHatchType, i)->poly.poly); });
  each(kCamSetType, [&](int32_t i) { f(Rec<CamSet>(kCamSetType, i)->link); });
  each(kWordType, [&](int32_t i) { f(Rec<Word>(kWordType, i)->text); });
  each(kPictObjType, [&](int32_t i) { f(Rec<PictObj>(kPictObjType, i)->pict); });
  each(kSplineType, [&](int32_t i) { f(Rec<Spline>(kSplineType, i)->bezier); });
  each(kGroupType, [&](int32_t i) { f(Rec<Group>(kGroupType, i)->grInfo); });
}

// Frees every record-heap block no live record names: the blocks of the records that were dropped.
void FreeUnnamedMemos() {
  const int32_t n = MemoIndCount();
  if (n <= 0) return;
  std::vector<uint8_t> used(static_cast<size_t>(n) + 1, 0);
  ForEachMemoRef([&](int32_t ind) {
    if (ind >= 1 && ind <= n) used[static_cast<size_t>(ind)] = 1;
  });
  for (int32_t i = 1; i <= n; ++i) {
    if (used[static_cast<size_t>(i)] == 0) SetMemoOwner(i, 0);
  }
  MemoHeapChanged();
}

// Cuts the story list to the stories lo to hi and the entry above hi (the list holds last - first +
// 2 entries from the lowest story up); the current story is kept within them.
void TrimStoryList(int16_t lo, int16_t hi) {
  StoryInfo& info = CurStoryInfo();
  if (info.entries == nullptr || *info.entries == nullptr || lo > hi || lo < info.first || hi > info.last) return;
  const int64_t from = int64_t{lo - info.first} * kStoryEntrySize;
  const int64_t keep = int64_t{hi - lo + 2} * kStoryEntrySize;
  if (from + keep > GetHdlSize(info.entries)) return;
  std::memmove(*info.entries, *info.entries + from, static_cast<size_t>(keep));
  SetHdlSize(info.entries, static_cast<int32_t>(keep));
  info.first = lo;
  info.last = hi;
  info.current = std::clamp(info.current, lo, hi);
}

}  // namespace

bool ExtractMarks::Kept(ElemTypeCode type, int32_t ind) const {
  if (type < kFirstElemType || type > kLastElemType || ind < 1) return false;
  const std::vector<uint8_t>& v = keep[type - kFirstElemType];
  return static_cast<size_t>(ind) < v.size() && v[static_cast<size_t>(ind)] != 0;
}

void ExtractMarks::Set(ElemTypeCode type, int32_t ind, bool on) {
  if (type < kFirstElemType || type > kLastElemType || ind < 1) return;
  std::vector<uint8_t>& v = keep[type - kFirstElemType];
  if (static_cast<size_t>(ind) < v.size()) v[static_cast<size_t>(ind)] = on ? 1 : 0;
}

void MarkDependents(ExtractMarks* m, bool followLabels) {
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    const int32_t n = CountOf(t);
    for (int32_t i = 1; i <= n; ++i) m->Set(t, i, IsElemSelFlagged(t, i));
  }
  // Cameras and camera sets are not copied with the selection.
  for (ElemTypeCode t : {kCameraType, kCamSetType}) {
    std::fill(m->keep[t - kFirstElemType].begin(), m->keep[t - kFirstElemType].end(), 0);
  }
  // An opening comes exactly with its wall, with its window dimension.
  for (ElemTypeCode t : {kWindType, kDoorType, kWinDimType}) {
    std::fill(m->keep[t - kFirstElemType].begin(), m->keep[t - kFirstElemType].end(), 0);
  }
  for (int32_t w = 1; w <= CountOf(kWallType); ++w) {
    if (!m->Kept(kWallType, w)) continue;
    const Wall* r = Rec<Wall>(kWallType, w);
    MarkOpeningChain(m, kWindType, r->firstWind);
    MarkOpeningChain(m, kDoorType, r->firstDoor);
    MarkGableChain(m, r->firstGable);
  }
  for (int32_t w = 1; w <= CountOf(kWall2Type); ++w) {
    if (!m->Kept(kWall2Type, w)) continue;
    const Wall2* r = Rec<Wall2>(kWall2Type, w);
    MarkOpeningChain(m, kWindType, r->firstWind);
    MarkOpeningChain(m, kDoorType, r->firstDoor);
    MarkGableChain(m, r->firstGable);
  }
  for (int32_t c = 1; c <= CountOf(kColuType); ++c) {
    if (m->Kept(kColuType, c)) MarkGableChain(m, Rec<Colu>(kColuType, c)->firstGable);
  }
  // Groups: the compaction drops the groups left without members.
  std::fill(m->keep[kGroupType - kFirstElemType].begin(), m->keep[kGroupType - kFirstElemType].end(), 1);
  // A dimension's points follow their dimension.
  for (int32_t i = 1; i <= CountOf(kDimElemType); ++i) {
    m->Set(kDimElemType, i, m->Kept(kDimType, Rec<DimElem>(kDimElemType, i)->dim));
  }
  // A level dimension is left out without the slab it measures.
  for (int32_t i = 1; i <= CountOf(kLevDimType); ++i) {
    const int32_t slab = Rec<LevDim>(kLevDimType, i)->ceil;
    if (slab > 0 && !m->Kept(kCeilType, slab)) m->Set(kLevDimType, i, false);
  }
  // Dimension texts follow their owners.
  for (int32_t i = 1; i <= CountOf(kNoteType); ++i) {
    const Note* r = Rec<Note>(kNoteType, i);
    const ElemTypeCode owner = NoteOwner(r->ownerKind);
    if (owner != 0) m->Set(kNoteType, i, m->Kept(owner, r->owner));
  }
  // Labels of extracted elements come along; a free label only when selected itself.
  for (int32_t i = 1; followLabels && i <= CountOf(kLabelType); ++i) {
    const Label* r = Rec<Label>(kLabelType, i);
    const ElemTypeCode owner = LabelOwner(r->ownerKind);
    if (owner != 0 && m->Kept(owner, r->owner)) m->Set(kLabelType, i, true);
  }
  // Arrows of lines, arcs and splines.
  for (int32_t i = 1; i <= CountOf(kLineType); ++i) {
    if (m->Kept(kLineType, i)) m->Set(kArrowType, Rec<Line>(kLineType, i)->arrow, true);
  }
  for (int32_t i = 1; i <= CountOf(kArcType); ++i) {
    if (m->Kept(kArcType, i)) m->Set(kArrowType, Rec<Arc>(kArcType, i)->arrow, true);
  }
  for (int32_t i = 1; i <= CountOf(kSplineType); ++i) {
    if (m->Kept(kSplineType, i)) m->Set(kArrowType, Rec<Spline>(kSplineType, i)->arrow, true);
  }
  // Only live records are extracted.
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    const int32_t n = CountOf(t);
    for (int32_t i = 1; i <= n; ++i) {
      if (!Live(t, i)) m->Set(t, i, false);
    }
  }
}

void AllocExtractFlags(ExtractMarks* m) {
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    m->keep[t - kFirstElemType].assign(static_cast<size_t>(std::max(CountOf(t), 0)) + 1, 0);
  }
}

void DisposeExtractFlags(ExtractMarks* m) {
  for (std::vector<uint8_t>& v : m->keep) std::vector<uint8_t>().swap(v);
}

void PruneUnusedNodes(ExtractMarks* m) {
  std::vector<uint8_t>& nodes = m->keep[kNodeType - kFirstElemType];
  std::fill(nodes.begin(), nodes.end(), 0);
  for (int32_t w = 1; w <= CountOf(kWallType); ++w) {
    if (!m->Kept(kWallType, w)) continue;
    const Wall* r = Rec<Wall>(kWallType, w);
    // Set ignores a node index outside the table.
    m->Set(kNodeType, r->begNode, true);
    m->Set(kNodeType, r->endNode, true);
  }
}

bool CopyMarkedOrDrop(const ExtractMarks& marks) {
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    const int32_t n = CountOf(t);
    for (int32_t i = 1; i <= n; ++i) {
      if (!marks.Kept(t, i)) GetElemRec(t, i)->state = 0;
    }
  }
  FreeUnnamedMemos();
  return CompactPlanDb(false);
}

namespace {

bool Extract(SelExtraction* st, bool singleStory, bool followLabels) {
  ExtractMarks marks;
  AllocExtractFlags(&marks);
  MarkDependents(&marks, followLabels);
  PruneUnusedNodes(&marks);
  st->stories = CurStoryInfo();
  st->image = TakeModelImage();
  if (st->image == 0) return false;
  // The image keeps the plan; the copy in use becomes the extraction.
  SwapModelImage(st->image);
  st->selList = CurSelList();
  CurSelList() = SelListRec{};
  st->undo = CurUndoLog();
  CurUndoLog() = UndoLogRec{};
  CurUndoLog().stepLimit = st->undo.stepLimit;
  const bool compacted = CopyMarkedOrDrop(marks);
  DisposeExtractFlags(&marks);
  if (compacted && singleStory) TrimStoryList(st->stories.current, st->stories.current);
  CurStoryInfo().curCamSet = 0;
  if (!compacted) {
    EndSelExtraction(st);
    return false;
  }
  return true;
}

}  // namespace

bool ExtractSelection(SelExtraction* st, bool singleStory) { return Extract(st, singleStory, true); }

bool ExtractMarked(SelExtraction* st) { return Extract(st, false, false); }

void EndSelExtraction(SelExtraction* st) {
  if (st->image == 0) return;
  DisposeUndoLog();
  SwapModelImage(st->image);
  FreeModelImage(st->image);
  st->image = 0;
  CurSelList() = st->selList;
  CurUndoLog() = st->undo;
  CurStoryInfo() = st->stories;
}
