#include "edit/elem_dup.h"
#include "database/table_reads.h"
#include "edit/edit_dim_procs.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/core_hooks.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/cam_set_state.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/opening_chain.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "database/wall_node_index.h"
#include "database/elem_ind_checks.h"
#include "geom/elem_record_fields.h"
#include "tools/camera_edit.h"

namespace {

constexpr ElemTypeCode kFreeOwner = 9;  // owner type code of a free label
constexpr uint8_t kLabelShowsUnId = 2;  // label kind: the text is the owner's unique id
constexpr size_t kLabelOwnerUnIdAt = offsetof(Label, rsv228);
constexpr double kFullTurn = 6.283185307179586;

tb::Handle gExtraMaps[2];  // the memo-index map and the group-id map of a saved set


template <class T>
T ReadRec(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

// A reservation: the new index, with the out-of-memory flag set on failure and cleared otherwise.
int32_t Reserve(int32_t ind) {
  if (ind == 0) SetMemFullFlag();
  else ClearMemFullFlag();
  return ind;
}

void Renew(ElemHead* head) {
  head->unId = GetNewUnId();
  head->index = 0;
}

// Frees a slot that was reserved and stored but is given up again.
void FreeSlot(ElemTypeCode type, int32_t ind) {
  if (!IsInElemTable(type, ind)) return;
  GetElemRec(type, ind)->state = 0;
}

void FreeWallCopy(int32_t ind) {
  if (!IsInElemTable(kWallType, ind)) return;
  const Wall w = ReadRec<Wall>(kWallType, ind);
  FreeSlot(kNodeType, w.begNode);
  FreeSlot(kNodeType, w.endNode);
  FreeWall(ind, true);
}

// The copy of the dependants every owner type shares: its label, showing the owner's id.
int32_t DupOwnLabel(int32_t label, int32_t newOwner, const ElemHead& head, bool renew) {
  return label > 0 ? DupLabel(label, newOwner, head.unId, renew) : 0;
}

// The common tail of the per-type copies that keep a label: renewal, label, store, map.
template <class T, class Put>
void StoreLabelledCopy(T* c, ElemTypeCode type, int32_t old, int32_t ind, bool renew, Put put) {
  if (renew) Renew(&c->head);
  c->label = DupOwnLabel(c->label, ind, c->head, renew);
  put(ind, c);
  MapElemIndex(type, old, ind);
}

// Copies one memo reference; false (flag set) when it failed.
bool DupMemoRef(void (*dup)(int32_t*), int32_t* ref) {
  if (*ref <= 0) return true;
  dup(ref);
  return *ref != 0 && MemFullFlag() == 0;
}

}  // namespace

void SaveElemIndexMaps(ElemIndexMapSet* set) {
  if (set == nullptr) return;
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) set->maps[t - kFirstElemType] = GetElemMarkHdl(t);
  set->maps[36] = gExtraMaps[0];
  set->maps[37] = gExtraMaps[1];
}

void RestoreElemIndexMaps(const ElemIndexMapSet& set) {
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) SetElemMarkHdl(t, set.maps[t - kFirstElemType]);
  gExtraMaps[0] = set.maps[36];
  gExtraMaps[1] = set.maps[37];
}

void MapElemIndex(ElemTypeCode type, int32_t oldInd, int32_t newInd) {
  tb::Handle h = GetElemMarkHdl(type);
  if (h == nullptr || oldInd < 1 || int64_t{oldInd} * 4 + 4 > GetHdlSize(h)) return;
  std::memcpy(*h + int64_t{oldInd} * 4, &newInd, 4);
}

int32_t MappedElemIndex(ElemTypeCode type, int32_t oldInd) {
  tb::Handle h = GetElemMarkHdl(type);
  if (h == nullptr || oldInd < 1 || int64_t{oldInd} * 4 + 4 > GetHdlSize(h)) return 0;
  int32_t v;
  std::memcpy(&v, *h + int64_t{oldInd} * 4, 4);
  return v;
}

int32_t DupLabel(int32_t label, int32_t newOwner, int32_t number, bool renew) {
  if (!IsInElemTable(kLabelType, label)) return 0;
  Label c = ReadRec<Label>(kLabelType, label);
  const int32_t ind = NewLabelInd();
  if (ind == 0) {
    // Callers keep going with other reservations; the flag tells them this copy is incomplete.
    SetMemFullFlag();
    return 0;
  }
  c.owner = newOwner;
  if (newOwner == 0) {
    c.ownerKind = kFreeOwner;
    c.textMode = 0;
    c.angMode = 3;
  }
  if (renew) Renew(&c.head);
  if (c.textMode == kLabelShowsUnId && number != 0) {
    std::snprintf(c.text, sizeof c.text, "%d", static_cast<int>(number));
    std::memcpy(reinterpret_cast<char*>(&c) + kLabelOwnerUnIdAt, &number, sizeof number);
    Note n;
    std::memcpy(&n, &c, sizeof n);
    EditCalcNoteWidth(&n);
    c.width = n.width;
  }
  PutLabelRec(ind, &c);
  MapElemIndex(kLabelType, label, ind);
  return ind;
}

void DupWinDim(int32_t* winDim, int32_t newOpening, bool renew) {
  if (winDim == nullptr) return;
  if (!IsInElemTable(kWinDimType, *winDim)) {
    *winDim = 0;
    return;
  }
  const int32_t old = *winDim;
  const int32_t ind = NewWinDimInd();
  int32_t notes[4] = {};
  bool ok = ind != 0;
  for (int32_t& n : notes) {
    if (ok) ok = (n = NewNoteInd()) != 0;
  }
  if (!ok) {
    SetMemFullFlag();
    *winDim = 0;
    return;
  }
  ClearMemFullFlag();
  WinDim c = ReadRec<WinDim>(kWinDimType, old);
  const int32_t oldNotes[4] = {c.note1, c.note2, c.note3, c.note4};
  c.note1 = notes[0];
  c.note2 = notes[1];
  c.note3 = notes[2];
  c.note4 = notes[3];
  if (newOpening > 0) c.opening = newOpening;
  if (renew) Renew(&c.head);
  PutWinDimRec(ind, &c);
  for (int k = 0; k < 4; ++k) {
    Note n{};
    if (IsInElemTable(kNoteType, oldNotes[k])) n = ReadRec<Note>(kNoteType, oldNotes[k]);
    n.owner = ind;
    if (renew) Renew(&n.head);
    PutNoteRec(notes[k], &n);
  }
  MapElemIndex(kWinDimType, old, ind);
  *winDim = ind;
}

namespace {

// The opening chain of kind (1 doors, 2 windows) that the new owner (a Wall or a Wall2, whose chain
// heads have the same names) still names, copied onto it.
template <class W>
void DupOpeningChainOf(ElemTypeCode ownerType, int32_t newWall, bool renew, bool withWinDims, int16_t kind) {
  if (!IsInElemTable(ownerType, newWall)) return;
  const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
  W w = ReadRec<W>(ownerType, newWall);
  const int32_t head = kind == kWindKind ? w.firstWind : w.firstDoor;
  (kind == kWindKind ? w.firstWind : w.firstDoor) = 0;
  std::memcpy(GetElemRec(ownerType, newWall), &w, sizeof w);
  UpdElemCheckSum(GetElemRec(ownerType, newWall), false);
  int32_t prevCopy = 0;
  ForEachChainOpening(type, head, [&](int32_t e, const Wind& rec) -> bool {
    Wind c = rec;
    c.nextLink = 0;
    c.ownerLink = prevCopy != 0 ? prevCopy : -newWall;
    const int32_t ind = Reserve(kind == kWindKind ? NewWindInd() : NewDoorInd());
    if (ind == 0) return false;
    if (!DupMemoRef(DupAddParMemo, &c.addPar)) return false;
    if (renew) Renew(&c.head);
    const int32_t winDim = c.winDim;
    if (withWinDims) c.winDim = 0;
    const bool hadLabel = c.label > 0;
    c.label = DupOwnLabel(c.label, ind, c.head, renew);
    if (hadLabel && c.label == 0) {
      // The opening's slot was never stored, so only its parameter copy is given back.
      if (c.addPar > 0) FreeMemoInd(c.addPar);
      return false;
    }
    PutWindDoorRec(ind, &c, kind);
    if (withWinDims && winDim > 0) {
      int32_t wd = winDim;
      DupWinDim(&wd, ind, renew);
      if (MemFullFlag() != 0) return false;
      Wind* stored = reinterpret_cast<Wind*>(GetElemRec(type, ind));
      stored->winDim = wd;
      UpdElemCheckSum(stored, false);
    }
    if (prevCopy != 0) {
      Wind* prev = reinterpret_cast<Wind*>(GetElemRec(type, prevCopy));
      prev->nextLink = ind;
      UpdElemCheckSum(prev, false);
    } else {
      W* nw = reinterpret_cast<W*>(GetElemRec(ownerType, newWall));
      (kind == kWindKind ? nw->firstWind : nw->firstDoor) = ind;
      UpdElemCheckSum(nw, false);
    }
    MapElemIndex(type, e, ind);
    prevCopy = ind;
    return true;
  });
}

// The gable chain that the owner (a Wall, Wall2 or Colu) still names, copied onto it. Gables name
// their owner by its negated index.
template <class O>
void DupGableChainOf(ElemTypeCode ownerType, int32_t owner, bool renew) {
  if (!IsInElemTable(ownerType, owner)) return;
  O* o = reinterpret_cast<O*>(GetElemRec(ownerType, owner));
  const int32_t head = o->firstGable;
  o->firstGable = 0;
  UpdElemCheckSum(GetElemRec(ownerType, owner), false);
  int32_t prevCopy = 0;
  ForEachChainGable(head, [&](int32_t, const Gable& rec) -> bool {
    Gable c = rec;
    const int32_t ind = Reserve(NewGableInd());
    if (ind == 0) return false;
    c.prevLink = prevCopy != 0 ? prevCopy : -owner;
    c.nextLink = 0;
    if (renew) Renew(&c.head);
    PutGableRec(ind, &c);
    if (prevCopy != 0) {
      Gable* prev = reinterpret_cast<Gable*>(GetElemRec(kGableType, prevCopy));
      prev->nextLink = ind;
      UpdElemCheckSum(prev, false);
    } else {
      O* ownerRec = reinterpret_cast<O*>(GetElemRec(ownerType, owner));
      ownerRec->firstGable = ind;
      UpdElemCheckSum(GetElemRec(ownerType, owner), false);
    }
    prevCopy = ind;
    return true;
  });
}

// A copy that failed part-way still names the chains of the original that were not copied yet (its
// fields came from the original): those heads are cleared before the copy is freed, so that freeing
// it never frees what the original owns.
template <class W>
void DropUncopiedChains(ElemTypeCode type, int32_t copy, const W& original) {
  if (!IsInElemTable(type, copy)) return;
  W* c = reinterpret_cast<W*>(GetElemRec(type, copy));
  if (c->firstGable == original.firstGable) c->firstGable = 0;
  if (c->firstDoor == original.firstDoor) c->firstDoor = 0;
  if (c->firstWind == original.firstWind) c->firstWind = 0;
  UpdElemCheckSum(GetElemRec(type, copy), false);
}

// Gables, then doors, then windows (each with its window dimensions) copied onto a new wall; on a
// failure the copy and all that was hung on it is freed and *newInd cleared.
template <class W>
void DupWallDependants(ElemTypeCode type, int32_t ind, const W& original, bool renew, int32_t* newInd,
                       void (*freeCopy)(int32_t)) {
  // A label copy that failed before this point left the flag set; the gable reservations below
  // would clear it and keep a copy without its label.
  if (MemFullFlag() == 0) DupGableChainOf<W>(type, ind, renew);
  if (MemFullFlag() == 0) DupOpeningChainOf<W>(type, ind, renew, true, kDoorKind);
  if (MemFullFlag() == 0) DupOpeningChainOf<W>(type, ind, renew, true, kWindKind);
  if (MemFullFlag() != 0) {
    DropUncopiedChains(type, ind, original);
    freeCopy(ind);
    *newInd = 0;
  }
}

void FreeWall2Copy(int32_t ind) { FreeWall2(ind, true); }

}  // namespace

bool DupWall2Dependants(int32_t newWall2, int32_t oldWall2, bool renew) {
  if (!IsInElemTable(kWall2Type, newWall2) || !IsInElemTable(kWall2Type, oldWall2)) return false;
  int32_t ind = newWall2;
  DupWallDependants(kWall2Type, newWall2, ReadRec<Wall2>(kWall2Type, oldWall2), renew, &ind, FreeWall2Copy);
  return ind != 0;
}

void DupWallOpenings(int32_t newWall, bool renew, bool withWinDims, int16_t kind) {
  DupOpeningChainOf<Wall>(kWallType, newWall, renew, withWinDims, kind);
}

void DupGables(int32_t wall, int32_t colu, bool renew) {
  if (wall > 0) DupGableChainOf<Wall>(kWallType, wall, renew);
  else DupGableChainOf<Colu>(kColuType, colu, renew);
}

void DupWall(int32_t wall, int32_t* newInd, bool renew) {
  if (newInd == nullptr) return;
  *newInd = 0;
  if (!IsInElemTable(kWallType, wall)) return;
  Wall c = ReadRec<Wall>(kWallType, wall);
  c.conWall1 = 0;
  c.conWall2 = 0;
  Node nodes[2];
  const int32_t oldNodes[2] = {c.begNode, c.endNode};
  for (int k = 0; k < 2; ++k) {
    std::memset(&nodes[k], 0, sizeof nodes[k]);
    nodes[k].head.state = 1;
    nodes[k].head.story = c.head.story;
    nodes[k].head.unId = GetNewUnId();
    nodes[k].useCount = 1;
    if (IsInElemTable(kNodeType, oldNodes[k])) nodes[k].pos = NodePos(oldNodes[k]);
  }
  const int32_t n1 = NewNodeInd();
  const int32_t n2 = n1 != 0 ? NewNodeInd() : 0;
  const int32_t ind = n2 != 0 ? NewWallInd() : 0;
  if (ind == 0) {
    SetMemFullFlag();
    return;
  }
  ClearMemFullFlag();
  *newInd = ind;
  c.begNode = n1;
  c.endNode = n2;
  if (renew) Renew(&c.head);
  c.label = DupOwnLabel(c.label, ind, c.head, renew);
  PutNodeRec(n1, &nodes[0]);
  PutNodeRec(n2, &nodes[1]);
  PutWallRec(ind, &c);
  MapElemIndex(kWallType, wall, ind);
  DupWallDependants(kWallType, ind, ReadRec<Wall>(kWallType, wall), renew, newInd, FreeWallCopy);
}

void DupWall2(int32_t wall2, int32_t* newInd, bool renew) {
  if (newInd == nullptr) return;
  *newInd = 0;
  if (!IsInElemTable(kWall2Type, wall2)) return;
  Wall2 c = ReadRec<Wall2>(kWall2Type, wall2);
  const int32_t ind = Reserve(NewWall2Ind());
  if (ind == 0 || !DupMemoRef(CopyPoly, &c.baseOutline.poly)) return;
  // The copy starts without a trimmed outline and without connections: both are made again for its
  // own place (the drawing makes the work outline, UpdWall2Links the lists).
  std::memset(&c.workOutline, 0, sizeof c.workOutline);
  std::memset(c.conn, 0, sizeof c.conn);
  *newInd = ind;
  StoreLabelledCopy(&c, kWall2Type, wall2, ind, renew, PutWall2Rec);
  // Unlike the record's own description of the copy, its doors, windows and gables are copied too:
  // a copy that named the original's chains would share them, and removing either would take them
  // from both.
  DupWallDependants(kWall2Type, ind, ReadRec<Wall2>(kWall2Type, wall2), renew, newInd, FreeWall2Copy);
}

void DupColu(int32_t colu, int32_t* newInd, bool renew) {
  if (newInd == nullptr) return;
  *newInd = 0;
  if (!IsInElemTable(kColuType, colu)) return;
  Colu c = ReadRec<Colu>(kColuType, colu);
  const int32_t ind = *newInd = Reserve(NewColuInd());
  if (ind == 0) return;
  StoreLabelledCopy(&c, kColuType, colu, ind, renew, PutColuRec);
  if (MemFullFlag() == 0) DupGables(0, ind, renew);
  if (MemFullFlag() != 0) {
    FreeColu(ind);
    *newInd = 0;
  }
}

void DupSymbKind(int32_t symb, int32_t* newInd, bool renew, int16_t kind) {
  if (newInd == nullptr) return;
  *newInd = 0;
  const ElemTypeCode type = kind == 4 ? kLightType : kind == 5 ? kVirtSyType : kSymbType;
  if ((kind < 3 || kind > 5) || !IsInElemTable(type, symb)) return;
  Symb c = ReadRec<Symb>(type, symb);
  const int32_t ind = Reserve(kind == 4 ? NewLightInd() : kind == 5 ? NewVirtSyInd() : NewSymbInd());
  if (ind == 0) return;
  if (!(kind == 5 ? DupMemoRef(DupSymbImMemo, &c.symbImage) : DupMemoRef(DupAddParMemo, &c.addPar))) return;
  *newInd = ind;
  StoreLabelledCopy(&c, type, symb, ind, renew, [kind](int32_t i, Symb* r) { PutSymbKindRec(i, r, kind); });
}
void DupSymb(int32_t symb, int32_t* newInd, bool renew) { DupSymbKind(symb, newInd, renew, 3); }
void DupLight(int32_t light, int32_t* newInd, bool renew) { DupSymbKind(light, newInd, renew, 4); }

void DupCeil(int32_t ceil, int32_t* newInd, bool renew) {
  if (newInd == nullptr) return;
  *newInd = 0;
  if (!IsInElemTable(kCeilType, ceil)) return;
  Ceil c = ReadRec<Ceil>(kCeilType, ceil);
  const int32_t ind = *newInd = Reserve(NewCeilInd());
  if (ind == 0 || !DupMemoRef(CopyPoly, &c.poly.poly)) return;
  StoreLabelledCopy(&c, kCeilType, ceil, ind, renew, PutCeilRec);
}

void DupOldRoof(int32_t roof, int32_t* newInd, bool renew) {
  if (newInd == nullptr) return;
  *newInd = 0;
  if (!IsInElemTable(kOldRoofType, roof)) return;
  OldRoof c = ReadRec<OldRoof>(kOldRoofType, roof);
  const int32_t ind = *newInd = Reserve(NewOldRoofInd());
  // An old roof's points are a net block (points, edges, faces), not a polygon.
  if (ind == 0 || !DupMemoRef(DupNetMemo, &c.pointBlock)) return;
  StoreLabelledCopy(&c, kOldRoofType, roof, ind, renew, PutOldRoofRec);
}

void DupNewRoof(int32_t roof, int32_t* newInd, bool renew) {
  if (newInd == nullptr) return;
  *newInd = 0;
  if (!IsInElemTable(kNewRoofType, roof)) return;
  NewRoof c = ReadRec<NewRoof>(kNewRoofType, roof);
  const int32_t ind = *newInd = Reserve(NewNewRoofInd());
  if (ind == 0 || !DupMemoRef(CopyPoly, &c.poly.poly)) return;
  if (c.roofSide > 0) {
    DupRoofSideMemo(&c.roofSide);
    if (c.roofSide == 0) {
      SetMemFullFlag();
      return;
    }
  }
  StoreLabelledCopy(&c, kNewRoofType, roof, ind, renew, PutNewRoofRec);
}

void DupHatch(int32_t hatch, int32_t* newInd, bool renew) {
  if (newInd == nullptr) return;
  *newInd = 0;
  if (!IsInElemTable(kHatchType, hatch)) return;
  Hatch c = ReadRec<Hatch>(kHatchType, hatch);
  const int32_t ind = *newInd = Reserve(NewHatchInd());
  if (ind == 0 || !DupMemoRef(CopyPoly, &c.poly.poly)) return;
  if (renew) c.word172 = 0;
  if (IsInElemTable(kNoteType, c.areaNote)) {
    const int32_t noteInd = NewNoteInd();
    if (noteInd == 0) {
      SetMemFullFlag();
      FreeMemoInd(c.poly.poly);
      return;
    }
    Note n = ReadRec<Note>(kNoteType, c.areaNote);
    n.owner = ind;
    if (renew) Renew(&n.head);
    PutNoteRec(noteInd, &n);
    MapElemIndex(kNoteType, c.areaNote, noteInd);
    c.areaNote = noteInd;
  }
  StoreLabelledCopy(&c, kHatchType, hatch, ind, renew, PutHatchRec);
}

// The copies of the drafting types without labels: memo, arrow, renewal, store, map.
namespace {
template <class T, class Put>
void DupPlain(ElemTypeCode type, int32_t old, int32_t* newInd, bool renew, int32_t (*reserve)(),
              void (*memo)(int32_t*), int32_t T::*memoField, int32_t T::*arrowField, Put put, bool resetOnFail) {
  if (newInd == nullptr) return;
  *newInd = 0;
  if (!IsInElemTable(type, old)) return;
  T c = ReadRec<T>(type, old);
  const int32_t ind = Reserve(reserve());
  if (ind == 0) return;
  *newInd = ind;
  if (memo != nullptr && !DupMemoRef(memo, &(c.*memoField))) {
    if (resetOnFail) *newInd = 0;
    return;
  }
  if (renew) Renew(&c.head);
  if (arrowField != nullptr) c.*arrowField = DupArrow(c.*arrowField, renew);
  put(ind, &c);
  MapElemIndex(type, old, ind);
}
}  // namespace

void DupPictObj(int32_t pict, int32_t* newInd, bool renew) {
  DupPlain<PictObj>(kPictObjType, pict, newInd, renew, NewPictObjInd, DupPictMemo, &PictObj::pict, nullptr,
                    PutPictObjRec, true);
}
void DupWord(int32_t word, int32_t* newInd, bool renew) {
  DupPlain<Word>(kWordType, word, newInd, renew, NewWordInd, DupTextMemo, &Word::text, nullptr, PutWordRec, true);
}
void DupSpline(int32_t spline, int32_t* newInd, bool renew) {
  DupPlain<Spline>(kSplineType, spline, newInd, renew, NewSplineInd, DupBezierMemo, &Spline::bezier, &Spline::arrow,
                   PutSplineRec, true);
}
void DupLine(int32_t line, int32_t* newInd, bool renew) {
  DupPlain<Line>(kLineType, line, newInd, renew, NewLineInd, nullptr, nullptr, &Line::arrow,
                 [renew](int32_t i, Line* r) {
                   if (renew) r->word104 = 0;
                   PutLineRec(i, r);
                 },
                 false);
}
void DupArc(int32_t arc, int32_t* newInd, bool renew) {
  DupPlain<Arc>(kArcType, arc, newInd, renew, NewArcInd, nullptr, nullptr, &Arc::arrow, PutArcRec, false);
}
void DupCirc(int32_t circ, int32_t* newInd, bool renew) {
  DupPlain<Circ>(kCircType, circ, newInd, renew, NewCircInd, nullptr, nullptr, nullptr, PutCircRec, false);
}
void DupHot(int32_t hot, int32_t* newInd, bool renew) {
  DupPlain<Hot>(kHotType, hot, newInd, renew, NewHotInd, nullptr, nullptr, nullptr, PutHotRec, false);
}
void DupCutPlane(int32_t cutPlane, int32_t* newInd, bool renew) {
  DupPlain<CutPlane>(kCutPlaneType, cutPlane, newInd, renew, NewCutPlaneInd, nullptr, nullptr, nullptr,
                     PutCutPlaneRec, false);
}

void DupElDim(int32_t elDim, int32_t* newInd, bool renew) {
  if (newInd == nullptr) return;
  *newInd = 0;
  if (!IsInElemTable(kElDimType, elDim)) return;
  ElDim c = ReadRec<ElDim>(kElDimType, elDim);
  const int32_t noteInd = NewNoteInd();
  const int32_t ind = noteInd != 0 ? NewElDimInd() : 0;
  if (Reserve(ind) == 0) return;
  Note n{};
  if (IsInElemTable(kNoteType, c.note)) n = ReadRec<Note>(kNoteType, c.note);
  n.owner = ind;
  if (renew) {
    Renew(&n.head);
    Renew(&c.head);
  }
  PutNoteRec(noteInd, &n);
  c.note = noteInd;
  PutElDimRec(ind, &c);
  MapElemIndex(kElDimType, elDim, ind);
  *newInd = ind;
}

int32_t DupArrow(int32_t arrow, bool renew) {
  if (!IsInElemTable(kArrowType, arrow)) return 0;
  Arrow c = ReadRec<Arrow>(kArrowType, arrow);
  const int32_t ind = NewArrowInd();
  if (ind == 0) return 0;
  if (renew) Renew(&c.head);
  PutArrowRec(ind, &c);
  return ind;
}

void CircToArc(int32_t circ, int32_t* arc, bool renew) {
  if (arc == nullptr) return;
  *arc = 0;
  if (!IsInElemTable(kCircType, circ)) return;
  Arc c = ReadRec<Circ>(kCircType, circ);
  const int32_t ind = *arc = Reserve(NewArcInd());
  if (ind == 0) return;
  c.begAng = 0.0;
  c.endAng = kFullTurn;
  c.beg = Coord{c.centre.x + c.radius, c.centre.y};
  c.end = c.beg;
  c.clockwise = 0;
  c.wholeFigure = 0;  // a full turn of an arc, no longer the whole figure of a circle
  if (renew) Renew(&c.head);
  PutArcRec(ind, &c);
}

void RenewLabel(int32_t label, int32_t* newInd) {
  if (newInd == nullptr) return;
  *newInd = 0;
  if (!IsInElemTable(kLabelType, label)) return;
  Label c = ReadRec<Label>(kLabelType, label);
  const int32_t ind = NewLabelInd();
  if (ind == 0) return;
  PutLabelRec(ind, &c);
  ElemTypeCode ownerType = 0;
  switch (c.ownerKind) {
    case kWallType: case kWindType: case kDoorType: case kSymbType: case kLightType: case kCeilType:
    case kOldRoofType: case kNewRoofType: case kHatchType: case kVirtSyType: case kColuType: case kWall2Type:
      ownerType = c.ownerKind;
      break;
    default: break;
  }
  if (ownerType != 0 && IsInElemTable(ownerType, c.owner)) {
    // Every labelled record keeps its label index at the offset the field code 1207 names.
    ElemHead* o = GetElemRec(ownerType, c.owner);
    int32_t* field = nullptr;
    switch (ownerType) {
      case kWallType: field = &reinterpret_cast<Wall*>(o)->label; break;
      case kWall2Type: field = &reinterpret_cast<Wall2*>(o)->label; break;
      case kWindType: case kDoorType: field = &reinterpret_cast<Wind*>(o)->label; break;
      case kSymbType: case kLightType: case kVirtSyType: field = &reinterpret_cast<Symb*>(o)->label; break;
      case kCeilType: field = &reinterpret_cast<Ceil*>(o)->label; break;
      case kOldRoofType: field = &reinterpret_cast<OldRoof*>(o)->label; break;
      case kNewRoofType: field = &reinterpret_cast<NewRoof*>(o)->label; break;
      case kHatchType: field = &reinterpret_cast<Hatch*>(o)->label; break;
      case kColuType: field = &reinterpret_cast<Colu*>(o)->label; break;
      default: break;
    }
    if (field != nullptr) {
      *field = ind;
      UpdElemCheckSum(o, false);
    }
  }
  MapElemIndex(kLabelType, label, ind);
  RmveLabel(label);
  LogElemChange(kLabelChange, ind);
  *newInd = ind;
}

void DupCameraInSet(int32_t camera, int32_t* after, bool copy) {
  if (after == nullptr) return;
  if (!copy) {
    *after = Reserve(RenewCamera(camera));
    return;
  }
  const int32_t behind = *after;
  *after = 0;
  if (!IsInElemTable(kCameraType, camera) || !IsInElemTable(kCameraType, behind)) return;
  Camera c = ReadRec<Camera>(kCameraType, camera);
  const Camera b = ReadRec<Camera>(kCameraType, behind);
  c.nextCam = b.nextCam;
  c.prevCam = behind;
  Renew(&c.head);
  const int32_t ind = Reserve(NewCameraInd());
  if (ind == 0) return;
  *after = ind;
  MapElemIndex(kCameraType, camera, ind);
  PutCameraRec(ind, &c);
  // The set's path state as it was, for Undo to put back after it has taken the copy out again.
  LogCamSetState(c.camSet, true);
  LogElemChange(kCameraChange, ind);
  constexpr int16_t kPrevField = 1220, kNextField = 1221;
  SetCameraField(behind, kNextField, &ind);
  if (IsInElemTable(kCameraType, c.nextCam) && c.nextCam != ind) SetCameraField(c.nextCam, kPrevField, &ind);
  const int32_t setInd = c.camSet;
  if (!IsInElemTable(kCamSetType, setInd)) return;
  const CamSet set = ReadRec<CamSet>(kCamSetType, setInd);
  // The first camera's previous word counts the set's cameras, negated: one more now.
  if (IsInElemTable(kCameraType, set.firstCam)) {
    const int32_t counter = ReadRec<Camera>(kCameraType, set.firstCam).prevCam;
    if (counter <= 0 && counter > INT32_MIN) {
      const int32_t lowered = counter - 1;
      SetCameraField(set.firstCam, kPrevField, &lowered);
    }
  }
  // The movie runs over the whole path again. The range follows the cameras as a link does: the set
  // keeps its time, and its new state is logged for Redo.
  char* rec = reinterpret_cast<char*>(GetElemRec(kCamSetType, setInd));
  const int32_t firstFrame = 0, lastFrame = 10000;
  std::memcpy(rec + elemfields::kCamSetFirstLimit, &firstFrame, sizeof firstFrame);
  std::memcpy(rec + elemfields::kCamSetLastLimit, &lastFrame, sizeof lastFrame);
  UpdElemCheckSum(rec, false);
  LogCamSetState(setInd, false);
}

void RenewOpening(int32_t opening, int32_t* newInd, int16_t kind) {
  if (newInd == nullptr) return;
  *newInd = 0;
  const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
  if (!IsInElemTable(type, opening)) return;
  Wind c = ReadRec<Wind>(type, opening);
  const int32_t ind = Reserve(kind == kWindKind ? NewWindInd() : NewDoorInd());
  if (ind == 0 || !DupMemoRef(DupAddParMemo, &c.addPar)) return;
  // The label first: until the window dimension is copied only the parameter copy needs giving back.
  if (c.label > 0 && (c.label = DupLabel(c.label, ind, 0, false)) == 0) {
    FreeMemoInd(c.addPar);
    return;
  }
  if (c.winDim > 0) {
    DupWinDim(&c.winDim, ind, false);
    if (MemFullFlag() != 0) {
      FreeMemoInd(c.addPar);
      FreeSlot(kLabelType, c.label);
      return;
    }
  }
  RmveOpening(opening, kind);
  const int32_t wallInd = -c.ownerLink;
  if (c.ownerLink < 0) {
    if (IsInElemTable(kWallType, wallInd)) {
      Wall* w = reinterpret_cast<Wall*>(GetElemRec(kWallType, wallInd));
      (kind == kWindKind ? w->firstWind : w->firstDoor) = ind;
      UpdElemCheckSum(w, false);
    }
  } else if (IsInElemTable(type, c.ownerLink)) {
    Wind* prev = reinterpret_cast<Wind*>(GetElemRec(type, c.ownerLink));
    prev->nextLink = ind;
    UpdElemCheckSum(prev, false);
  }
  if (IsInElemTable(type, c.nextLink)) {
    Wind* next = reinterpret_cast<Wind*>(GetElemRec(type, c.nextLink));
    next->ownerLink = ind;
    UpdElemCheckSum(next, false);
  }
  c.head.state = c.head.state < 0 ? static_cast<int8_t>(-c.head.state) : c.head.state;
  PutWindDoorRec(ind, &c, kind);
  LogElemChange(kind == kWindKind ? kWindChange : kDoorChange, ind);
  MapElemIndex(type, opening, ind);
  *newInd = ind;
}

namespace {

// Points the chain of an opening's wall at ind: the wall's first opening of the kind or the next link
// of the opening before it, and the previous link of the one after it.
void RelinkOpening(const Wind& o, int32_t ind, int16_t kind) {
  const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
  if (o.ownerLink < 0) {
    if (o.ownerLink != INT32_MIN && IsInElemTable(kWallType, -o.ownerLink)) {
      Wall* w = reinterpret_cast<Wall*>(GetElemRec(kWallType, -o.ownerLink));
      (kind == kWindKind ? w->firstWind : w->firstDoor) = ind;
      UpdElemCheckSum(w, false);
    }
  } else if (IsInElemTable(type, o.ownerLink)) {
    Wind* prev = reinterpret_cast<Wind*>(GetElemRec(type, o.ownerLink));
    prev->nextLink = ind;
    UpdElemCheckSum(prev, false);
  }
  if (IsInElemTable(type, o.nextLink)) {
    Wind* next = reinterpret_cast<Wind*>(GetElemRec(type, o.nextLink));
    next->ownerLink = ind;
    UpdElemCheckSum(next, false);
  }
}

}  // namespace

void RevertRenewedOpening(int32_t oldInd, int32_t newInd, int16_t kind) {
  const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
  if (oldInd == newInd || !IsInElemTable(type, oldInd) || !IsInElemTable(type, newInd)) return;
  if (GetElemRec(type, oldInd)->state >= 0 || GetElemRec(type, newInd)->state <= 0) return;
  const int16_t change = kind == kWindKind ? kWindChange : kDoorChange;
  // The copy and everything made for it, its label too: a live label would name a freed slot.
  const Wind copy = ReadRec<Wind>(type, newInd);
  FreeSlot(type, newInd);
  if (copy.addPar > 0) FreeMemoInd(copy.addPar);
  if (copy.winDim > 0) FreeWinDim(copy.winDim);
  if (copy.label > 0) FreeSlot(kLabelType, copy.label);
  // The old opening and its blocks live again, back in its wall's chain.
  ElemHead* head = GetElemRec(type, oldInd);
  head->state = static_cast<int8_t>(head->state == INT8_MIN ? INT8_MAX : -head->state);
  const Wind old = ReadRec<Wind>(type, oldInd);
  if (old.addPar > 0 && MemoIndexHdl() != nullptr) SetMemoOwner(old.addPar, old.addPar);
  if (old.winDim > 0) NegateWinDim(old.winDim);
  if (IsInElemTable(kLabelType, old.label) && GetElemRec(kLabelType, old.label)->state < 0) {
    ElemHead* label = GetElemRec(kLabelType, old.label);
    label->state = static_cast<int8_t>(label->state == INT8_MIN ? INT8_MAX : -label->state);
  }
  RelinkOpening(old, oldInd, kind);
  MapElemIndex(type, oldInd, 0);
  SetElemSelFlag(type, oldInd, false);
  // The renewal logged the removal of the old index and then the new one: both go.
  UndoLogRec& log = CurUndoLog();
  UndoEntry removal{}, creation{};
  // They lie in the open step, above its begin entry (at the log's position).
  if (log.count - 2 > log.position && GetUndoEntry(log.count - 2, &removal) && GetUndoEntry(log.count - 1, &creation) &&
      removal.code == change && removal.value == -oldInd && creation.code == change && creation.value == newInd) {
    log.count -= 2;
  }
}

namespace {
// Clears the first connection of wall other that names wall; true when it did.
bool DropLinkTo(int32_t other, int32_t wall) {
  Wall* o = reinterpret_cast<Wall*>(GetElemRec(kWallType, other));
  if (o->head.state <= 0) return false;
  if (o->conWall1 == wall) o->conWall1 = 0;
  else if (o->conWall2 == wall) o->conWall2 = 0;
  else return false;
  UpdElemCheckSum(o, false);
  if (GetCoreHooks().elemChanged != nullptr) GetCoreHooks().elemChanged(other, kWallType);
  return true;
}
}  // namespace

void UnlinkWall(int32_t wall) {
  if (!IsInElemTable(kWallType, wall)) return;
  Wall* w = reinterpret_cast<Wall*>(GetElemRec(kWallType, wall));
  w->conWall1 = 0;
  w->conWall2 = 0;
  UpdElemCheckSum(w, false);
  std::vector<int32_t> resting;
  GetWallsRestingOn(wall, &resting);
  for (int32_t other : resting) DropLinkTo(other, wall);
}
