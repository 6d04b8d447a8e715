/*
 * Deletes, restores and frees elements together with the parts that hang on them: openings,
 * gables, labels, notes, arrows, cameras and record-heap blocks. The Negate functions flip the
 * sign of the state, which leaves the record's data in place. The Rmve functions accept a live
 * element only, use those toggles, cut links from other records where needed, and then log the
 * change with a negative index. The Free functions set the state to 0 for good, and
 * FreeRemovedElem picks the right one from a change code. Indexes from links are tested against
 * their table, so a link of 0 is simply passed over.
 */
#include "database/elem_links.h"

#include <initializer_list>
#include <vector>

#include "base/core_hooks.h"
#include "base/memory_blocks.h"
#include "base/node_checksums.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/opening_chain.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/wall_node_index.h"
#include "database/elem_ind_checks.h"

namespace {

// Starts with no procedures set, so each one is tested for null before it is called.
ElemLinkProcs gLinkProcs{};
// Raised when a cut plane is removed or freed. Nothing here lowers it except
// SetSectionMarkersChanged.
bool gSectionMarkersChanged = false;

// Field codes of the links changed here.
constexpr int16_t kSetPrevLink = 1220;
// The previous and next codes serve both openings (SetWindDoorField) and cameras (SetCameraField).
constexpr int16_t kSetNextLink = 1221;
constexpr int16_t kSetFirstWind = 1230;
constexpr int16_t kSetFirstDoor = 1231;
// The two clear codes are sent with a null value pointer, unlike the set codes, which pass the
// address of the new link.
constexpr int16_t kClearWinDim = 2211;
constexpr int16_t kSetFirstCamera = 1225;
constexpr int16_t kClearLastCamera = 2222;


// Does no range check of its own, so the index must be tested first. The pointer leads into the
// table itself: a write through it changes the stored record.
template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}


// A state of 3 becomes -3 and then 3 again, so the value survives a delete and a restore. -128 has
// no positive twin in 8 bits and becomes 127.
int8_t Negated(int8_t state) { return state == INT8_MIN ? INT8_MAX : static_cast<int8_t>(-state); }

// Flips the state of a record within its table; returns the direction of the change (+1 live again,
// -1 deleted), 0 when the index lies outside the table.
int NegateRec(ElemTypeCode type, int32_t ind) {
  // The range test also covers links that are 0 or come damaged from a file. A state of 0 stays 0
  // when negated, so a free slot is not brought to life.
  if (!IsInElemTable(type, ind)) return 0;
  ElemHead* head = GetElemRec(type, ind);
  head->state = Negated(head->state);
  return head->state > 0 ? 1 : -1;
}

// Clears the state alone; the links in the record stay readable, which the camera walk in
// FreeCamSet depends on.
void FreeRec(ElemTypeCode type, int32_t ind) {
  if (IsInElemTable(type, ind)) GetElemRec(type, ind)->state = 0;
}

// Marks a record-heap block of an element: dir -1 deleted, +1 live again. Nothing happens while the
// heap has no index.
void MarkMemo(int32_t block, int dir) {
  // Block 7 gets the owner value -7 when deleted and 7 when live again, while FreeMemo gives it 0.
  if (block > 0 && MemoIndexHdl() != nullptr) SetMemoOwner(block, dir * block);
}

void FreeMemo(int32_t block) {
  if (block > 0) SetMemoOwner(block, 0);
}

// Every kind other than kWindKind is taken as a door, so callers must pass one of the two opening
// kinds.
ElemTypeCode OpeningType(int16_t kind) { return kind == kWindKind ? kWindType : kDoorType; }

void FreeBinData(int16_t kind, int32_t ind) {
  if (gLinkProcs.freeElemBinData != nullptr) gLinkProcs.freeElemBinData(kind, ind, 0);
}

// Walks a gable chain from first by the shared bounded walk.
template <typename F>
void ForGableChain(int32_t first, F f) {
  // The callback gets the index and not the record, because the users of this walk change the
  // record through the table.
  ForEachChainGable(first, [&f](int32_t g, const Gable&) { f(g); });
}

template <typename F>
void ForOpeningChain(int32_t first, int16_t kind, F f) {
  ForEachChainOpening(OpeningType(kind), first, [&f](int32_t o, const Wind&) { f(o); });
}

void NegateGableChain(int32_t first) {
  ForGableChain(first, [](int32_t g) { NegateRec(kGableType, g); });
}

// The openings of a wall's chain follow the wall: state, dimension, parameter block and label.
void NegateOpeningChain(int32_t first, int16_t kind, int dir) {
  ElemTypeCode type = OpeningType(kind);
  // Records flip by their own sign, but heap blocks have to be told the direction, so dir must be
  // the one the wall's own flip returned.
  ForOpeningChain(first, kind, [type, dir](int32_t o) {
    NegateRec(type, o);
    const Wind* w = Rec<Wind>(type, o);
    // The links are copied out first, so nothing is read through w once the calls below change
    // other records.
    int32_t winDim = w->winDim;
    int32_t addPar = w->addPar;
    int32_t label = w->label;
    NegateWinDim(winDim);
    MarkMemo(addPar, dir);
    NegateRec(kLabelType, label);
  });
}

// Takes an opening out of its wall's chain: whatever pointed at it points at its next opening, and
// the next opening's previous link takes its own. The opening keeps its links, so that it can be put
// back where it was.
void UnlinkOpening(int32_t ind, int16_t kind) {
  // Example: wall 12 has the chain 5, 8, 9. Taking out 8 (previous 5, next 9) sets the next link
  // of 5 to 9 and the previous link of 9 to 5. Taking out 5 (previous -12, next 8) makes 8 the
  // wall's first opening and gives 8 the previous link -12.
  ElemTypeCode type = OpeningType(kind);
  const Wind* o = Rec<Wind>(type, ind);
  int32_t prev = o->ownerLink;
  int32_t next = o->nextLink;
  if (prev <= 0) {
    // A first opening holds its wall's index negated. INT32_MIN cannot be negated, so it becomes
    // 0, which is in no table.
    int32_t wall = prev == INT32_MIN ? 0 : -prev;
    int16_t code = kind == kWindKind ? kSetFirstWind : kSetFirstDoor;
    // The owner is a Wall, or a Wall2 whose chain starts here.
    if (IsInElemTable(kWallType, wall)) {
      const Wall* w = Rec<Wall>(kWallType, wall);
      // The negated index does not say which wall table it means, and the same number can exist in
      // both. Only the wall whose chain really starts with this opening is changed; otherwise the
      // chain of an unrelated wall would be redirected.
      if ((kind == kWindKind ? w->firstWind : w->firstDoor) == ind) {
        SetWallField(wall, code, &next);
      } else if (IsInElemTable(kWall2Type, wall)) {
        const Wall2* w2 = Rec<Wall2>(kWall2Type, wall);
        if ((kind == kWindKind ? w2->firstWind : w2->firstDoor) == ind) SetWall2Field(wall, code, &next);
      }
    } else if (IsInElemTable(kWall2Type, wall)) {
      const Wall2* w2 = Rec<Wall2>(kWall2Type, wall);
      if ((kind == kWindKind ? w2->firstWind : w2->firstDoor) == ind) SetWall2Field(wall, code, &next);
    }
  } else if (IsInElemTable(type, prev)) {
    SetWindDoorField(prev, kSetNextLink, &next, kind);
  }
  // Passing prev on unchanged works for both cases: the next opening inherits either a neighbour's
  // index or the negated wall index that marks it as first.
  if (next > 0 && IsInElemTable(type, next)) SetWindDoorField(next, kSetPrevLink, &prev, kind);
}

// Shared by both wall types, whose records differ in layout; each caller reads its own four links
// and hands them over with the direction.
void NegateWallLinks(int32_t label, int32_t firstGable, int32_t firstDoor, int32_t firstWind, int dir) {
  NegateRec(kLabelType, label);
  NegateGableChain(firstGable);
  NegateOpeningChain(firstDoor, kDoorKind, dir);
  NegateOpeningChain(firstWind, kWindKind, dir);
}

void NegateNotes(int32_t a, int32_t b) {
  NegateRec(kNoteType, a);
  NegateRec(kNoteType, b);
}

// Asks only for a valid index, not for a live state, so it serves both removed openings and live
// ones. With withWinDim false the window dimension keeps its state and is left to the caller.
void FreeOpeningParts(int32_t ind, int16_t kind, bool withWinDim) {
  ElemTypeCode type = OpeningType(kind);
  if (!IsInElemTable(type, ind)) return;
  Wind* o = Rec<Wind>(type, ind);
  o->head.state = 0;
  int32_t addPar = o->addPar;
  int32_t winDim = o->winDim;
  int32_t label = o->label;
  // Read along with the other links before anything is freed, because it decides at the end
  // whether there is binary data to release.
  int32_t binSlot = o->binSlot;
  FreeMemo(addPar);
  if (withWinDim) FreeWinDim(winDim);
  FreeRec(kLabelType, label);
  if (binSlot != 0) FreeBinData(kind, ind);
}

// Frees a slab, a roof or a room: the record, its blocks and its Label.
void FreeWithBlocks(ElemTypeCode type, int32_t ind, std::initializer_list<int32_t> blocks, int32_t label) {
  // Blocks and labels of 0 are passed over, which lets the room case hand in 0 as its label.
  if (!IsInElemTable(type, ind)) return;
  GetElemRec(type, ind)->state = 0;
  for (int32_t block : blocks) FreeMemo(block);
  FreeRec(kLabelType, label);
}

// Callers hold a raw record pointer across further calls, so the tables are locked meanwhile. The
// states array needs one entry for each type in the list.
void LockTables(std::initializer_list<ElemTypeCode> types, tb::SignedByte* states) {
  int i = 0;
  for (ElemTypeCode type : types) {
    tb::Handle h = ElemHdls()[GetElemTableInfo(type)->slot];
    states[i++] = h != nullptr ? LockHdlState(h) : 0;
  }
}

// Must be given the same types in the same order as LockTables, since the saved states are matched
// by position. A table without a handle still uses up its position.
void RestoreTables(std::initializer_list<ElemTypeCode> types, const tb::SignedByte* states) {
  int i = 0;
  for (ElemTypeCode type : types) {
    tb::Handle h = ElemHdls()[GetElemTableInfo(type)->slot];
    if (h != nullptr) RestoreHdlState(h, states[i]);
    ++i;
  }
}

}  // namespace

void SetElemLinkProcs(const ElemLinkProcs& procs) { gLinkProcs = procs; }
const ElemLinkProcs& GetElemLinkProcs() { return gLinkProcs; }
bool SectionMarkersChanged() { return gSectionMarkersChanged; }
void SetSectionMarkersChanged(bool on) { gSectionMarkersChanged = on; }

// ---- Toggles ----

void NegateWall(int32_t ind) {
  // Works in both directions: a second call brings the wall back with its label, gables and
  // openings. The direction found here is passed down to the heap blocks of the openings.
  int dir = NegateRec(kWallType, ind);
  if (dir == 0) return;
  const Wall* w = Rec<Wall>(kWallType, ind);
  NegateWallLinks(w->label, w->firstGable, w->firstDoor, w->firstWind, dir);
}

void NegateWall2(int32_t ind) {
  int dir = NegateRec(kWall2Type, ind);
  if (dir == 0) return;
  const Wall2* w = Rec<Wall2>(kWall2Type, ind);
  NegateWallLinks(w->label, w->firstGable, w->firstDoor, w->firstWind, dir);
}

void NegateColu(int32_t ind) {
  if (NegateRec(kColuType, ind) == 0) return;
  const Colu* c = Rec<Colu>(kColuType, ind);
  NegateRec(kLabelType, c->label);
  NegateGableChain(c->firstGable);
}

// Deletes only; it is not a two-way toggle like NegateWall. The opening leaves the chain because
// NegateOpeningChain flips every opening it meets: one that was already deleted would come alive
// when its wall is deleted.
bool NegateOpening(int32_t ind, int16_t kind) {
  ElemTypeCode type = OpeningType(kind);
  if (!IsLiveElem(type, ind)) return false;
  UnlinkOpening(ind, kind);
  NegateRec(type, ind);
  const Wind* o = Rec<Wind>(type, ind);
  int32_t winDim = o->winDim;
  int32_t addPar = o->addPar;
  int32_t label = o->label;
  NegateWinDim(winDim);
  // The direction is fixed at -1 because the test above let only a live opening through.
  MarkMemo(addPar, -1);
  NegateRec(kLabelType, label);
  return true;
}

// Flips the dimension and its four notes but leaves the opening's link to it alone, so toggling
// the opening again finds the same dimension.
void NegateWinDim(int32_t ind) {
  if (NegateRec(kWinDimType, ind) == 0) return;
  const WinDim* d = Rec<WinDim>(kWinDimType, ind);
  NegateNotes(d->note1, d->note2);
  NegateNotes(d->note3, d->note4);
}

void NegateDim(int32_t ind) {
  if (NegateRec(kDimType, ind) == 0) return;
  ForEachChainDimElem(Rec<Dim>(kDimType, ind)->firstDimElem, [](int32_t e, const DimElem& de) {
    NegateRec(kDimElemType, e);
    NegateNotes(de.note1, de.note2);
  });
}

void NegateRoom(int32_t ind) {
  int dir = NegateRec(kRoomType, ind);
  if (dir == 0) return;
  const Room* r = Rec<Room>(kRoomType, ind);
  MarkMemo(r->addPar, dir);
  MarkMemo(r->poly.poly, dir);
  MarkMemo(r->roomData, dir);
}

void NegateCamSet(int32_t ind) {
  if (NegateRec(kCamSetType, ind) == 0) return;
  int32_t count = CountOf(kCameraType);
  int32_t c = Rec<CamSet>(kCamSetType, ind)->firstCam;
  // The number of steps is limited to the number of cameras, so a chain that runs in a circle
  // ends: with 4 cameras there are at most 4 steps. An index outside the table ends it earlier.
  for (int32_t steps = 0; steps < count && c >= 1 && c <= count; ++steps) {
    NegateRec(kCameraType, c);
    c = Rec<Camera>(kCameraType, c)->nextCam;
  }
}

// Takes a live camera out of its set's chain and then deletes it. The camera keeps its own links,
// and without a valid set no neighbour is changed.
void NegateCamera(int32_t ind) {
  if (!IsLiveElem(kCameraType, ind)) return;
  const Camera* cam = Rec<Camera>(kCameraType, ind);
  int32_t prev = cam->prevCam;
  int32_t next = cam->nextCam;
  int32_t setInd = cam->camSet;
  if (IsInElemTable(kCamSetType, setInd)) {
    const CamSet* set = Rec<CamSet>(kCamSetType, setInd);
    int32_t first = set->firstCam;
    bool wasLast = set->lastCam == ind;
    // The counter has to be read before the links change, since the set may have another first
    // camera afterwards.
    int32_t counter = IsInElemTable(kCameraType, first) ? Rec<Camera>(kCameraType, first)->prevCam : 0;
    // A previous word of 0 or less marks the first camera, so it is the set that must point at the
    // next one.
    if (prev <= 0) {
      SetCamSetField(setInd, kSetFirstCamera, &next);
    } else if (IsInElemTable(kCameraType, prev)) {
      SetCameraField(prev, kSetNextLink, &next);
    }
    if (IsInElemTable(kCameraType, next)) SetCameraField(next, kSetPrevLink, &prev);
    // The first camera's previous word is a counter of 0 or less; a positive value would read as a
    // link, so it stops at 0.
    int32_t newFirst = Rec<CamSet>(kCamSetType, setInd)->firstCam;
    if (IsInElemTable(kCameraType, newFirst)) {
      // Example: first camera 3 has the counter -2 and is followed by 5. Deleting 3 makes 5 the
      // first, with -2 copied to it and then raised to -1. Deleting 5 instead leaves 3 first, and
      // its counter goes from -2 to -1.
      int32_t raised = counter < 0 ? counter + 1 : 0;
      SetCameraField(newFirst, kSetPrevLink, &raised);
    }
    if (wasLast) SetCamSetField(setInd, kClearLastCamera, nullptr);
  }
  NegateRec(kCameraType, ind);
}

// ---- Undoable removals ----

void RmveWall(int32_t ind) {
  if (!IsLiveElem(kWallType, ind)) return;
  NegateWall(ind);
  const Wall* w = Rec<Wall>(kWallType, ind);
  // The node indexes are still readable here, because deleting the wall changed only its state.
  UpdNodesCheckSum(w->begNode, w->endNode, -1, nullptr);
  // The walls resting on it come from the wall index, not from a walk over the table.
  std::vector<int32_t> resting;
  GetWallsRestingOn(ind, &resting);
  for (int32_t i : resting) {
    const Wall* other = Rec<Wall>(kWallType, i);
    if (other->head.state <= 0) continue;
    Wall copy = *other;
    // Both links are tested because a wall may name the removed one in either or both. Deleted
    // walls were skipped above and keep their links.
    if (copy.conWall1 == ind) copy.conWall1 = 0;
    if (copy.conWall2 == ind) copy.conWall2 = 0;
    PutWallRec(i, &copy);
  }
  // Removals are logged with the index negated, wall 12 as -12. The wall's label, gables and
  // openings get no entries of their own; they follow the wall.
  LogElemChange(kWallChange, -ind);
}

void RmveWall2(int32_t ind) {
  if (!IsLiveElem(kWall2Type, ind)) return;
  NegateWall2(ind);
  const Wall2* w = Rec<Wall2>(kWall2Type, ind);
  // NegateWall2 does not reach the outline and connection blocks, so they are marked here.
  MarkMemo(w->baseOutline.poly, -1);
  MarkMemo(w->workOutline.poly, -1);
  for (int32_t conn : w->conn) MarkMemo(conn, -1);
  LogElemChange(kWall2Change, -ind);
}

void RmveColu(int32_t ind) {
  if (!IsLiveElem(kColuType, ind)) return;
  NegateColu(ind);
  LogElemChange(kColuChange, -ind);
}

// On false nothing was changed and nothing logged.
bool RmveOpening(int32_t ind, int16_t kind) {
  if (!NegateOpening(ind, kind)) return false;
  LogElemChange(kind == kWindKind ? kWindChange : kDoorChange, -ind);
  return true;
}

void RmveSymbKind(int32_t ind, int16_t kind) {
  // Only kinds 3 and 4 are taken. Virtual symbols go through RmveVirtSy, which marks symbImage
  // instead of addPar.
  if (kind != 3 && kind != 4) return;
  ElemTypeCode type = kind == 3 ? kSymbType : kLightType;
  if (!IsLiveElem(type, ind)) return;
  NegateRec(type, ind);
  const Symb* s = Rec<Symb>(type, ind);
  MarkMemo(s->addPar, -1);
  NegateRec(kLabelType, s->label);
  LogElemChange(kind == 3 ? kSymbChange : kLightChange, -ind);
}

void RmveSymb(int32_t ind) { RmveSymbKind(ind, 3); }
void RmveLight(int32_t ind) { RmveSymbKind(ind, 4); }

void RmveVirtSy(int32_t ind) {
  if (!IsLiveElem(kVirtSyType, ind)) return;
  NegateRec(kVirtSyType, ind);
  const VirtSy* s = Rec<VirtSy>(kVirtSyType, ind);
  MarkMemo(s->symbImage, -1);
  NegateRec(kLabelType, s->label);
  LogElemChange(kVirtSyChange, -ind);
}

void RmveCeil(int32_t ind) {
  if (!IsLiveElem(kCeilType, ind)) return;
  Ceil* c = Rec<Ceil>(kCeilType, ind);
  c->head.state = -1;
  MarkMemo(c->poly.poly, -1);
  NegateRec(kLabelType, c->label);
  // If the removed slab is the current story slab, that setting must go as well, or it would keep
  // naming a deleted record.
  if (gLinkProcs.curStorySlab != nullptr && gLinkProcs.curStorySlab() == ind) {
    if (gLinkProcs.clearCurStorySlab != nullptr) gLinkProcs.clearCurStorySlab();
    if (gLinkProcs.setLibKindPairs != nullptr) gLinkProcs.setLibKindPairs(0, 0);
  }
  LogElemChange(kCeilChange, -ind);
}

void RmveOldRoof(int32_t ind) {
  if (!IsLiveElem(kOldRoofType, ind)) return;
  NegateRec(kOldRoofType, ind);
  const OldRoof* r = Rec<OldRoof>(kOldRoofType, ind);
  MarkMemo(r->pointBlock, -1);
  NegateRec(kLabelType, r->label);
  LogElemChange(kOldRoofChange, -ind);
}

void RmveNewRoof(int32_t ind) {
  if (!IsLiveElem(kNewRoofType, ind)) return;
  NewRoof* r = Rec<NewRoof>(kNewRoofType, ind);
  r->head.state = -1;
  MarkMemo(r->poly.poly, -1);
  MarkMemo(r->roofSide, -1);
  NegateRec(kLabelType, r->label);
  LogElemChange(kNewRoofChange, -ind);
}

void RmveDim(int32_t ind) {
  // With undo logging off the dimension is left untouched. The same condition guards radial, level
  // and angle dimensions and rooms, but not RmveElDim.
  if (!IsUndoLogging() || !IsLiveElem(kDimType, ind)) return;
  NegateDim(ind);
  LogElemChange(kDimChange, -ind);
}

void RmveRadDim(int32_t ind) {
  if (!IsUndoLogging() || !IsLiveElem(kRadDimType, ind)) return;
  NegateRec(kRadDimType, ind);
  NegateRec(kNoteType, Rec<RadDim>(kRadDimType, ind)->note);
  LogElemChange(kRadDimChange, -ind);
}

void RmveLevDim(int32_t ind) {
  if (!IsUndoLogging() || !IsLiveElem(kLevDimType, ind)) return;
  NegateRec(kLevDimType, ind);
  const LevDim* d = Rec<LevDim>(kLevDimType, ind);
  NegateNotes(d->note1, d->note2);
  LogElemChange(kLevDimChange, -ind);
}

void RmveElDim(int32_t ind) {
  if (!IsLiveElem(kElDimType, ind)) return;
  NegateRec(kElDimType, ind);
  NegateRec(kNoteType, Rec<ElDim>(kElDimType, ind)->note);
  LogElemChange(kElDimChange, -ind);
}

void RmveAngDim(int32_t ind) {
  if (!IsUndoLogging() || !IsLiveElem(kAngDimType, ind)) return;
  NegateRec(kAngDimType, ind);
  NegateRec(kNoteType, Rec<AngDim>(kAngDimType, ind)->noteInd);
  LogElemChange(kAngDimChange, -ind);
}

void RmveWord(int32_t ind) {
  if (!IsLiveElem(kWordType, ind)) return;
  NegateRec(kWordType, ind);
  MarkMemo(Rec<Word>(kWordType, ind)->text, -1);
  LogElemChange(kWordChange, -ind);
}

void RmveLabel(int32_t ind) {
  if (!IsLiveElem(kLabelType, ind)) return;
  NegateRec(kLabelType, ind);
  LogElemChange(kLabelChange, -ind);
}

bool RmveRoom(int32_t ind) {
  if (!IsUndoLogging() || !IsLiveElem(kRoomType, ind)) return false;
  NegateRoom(ind);
  LogElemChange(kRoomChange, -ind);
  return true;
}

void RmveHatch(int32_t ind) {
  if (!IsLiveElem(kHatchType, ind)) return;
  tb::SignedByte lock;
  // h is used across the calls that mark the block and flip the note and label, so the table stays
  // locked until the last use.
  LockTables({kHatchType}, &lock);
  Hatch* h = Rec<Hatch>(kHatchType, ind);
  h->head.state = -1;
  MarkMemo(h->poly.poly, -1);
  if (h->areaNote > 0) NegateRec(kNoteType, h->areaNote);
  if (h->label > 0) NegateRec(kLabelType, h->label);
  RestoreTables({kHatchType}, &lock);
  LogElemChange(kHatchChange, -ind);
}

void RmveLine(int32_t ind) {
  if (!IsLiveElem(kLineType, ind)) return;
  // The snap hook is told while the line is still live. Arcs and circles follow the same order.
  GetCoreHooks().forgetSnapElem(kLineType, ind);
  NegateRec(kLineType, ind);
  NegateRec(kArrowType, Rec<Line>(kLineType, ind)->arrow);
  LogElemChange(kLineChange, -ind);
}

void RmveArc(int32_t ind) {
  if (!IsLiveElem(kArcType, ind)) return;
  GetCoreHooks().forgetSnapElem(kArcType, ind);
  NegateRec(kArcType, ind);
  NegateRec(kArrowType, Rec<Arc>(kArcType, ind)->arrow);
  LogElemChange(kArcChange, -ind);
}

void RmveSpline(int32_t ind) {
  if (!IsLiveElem(kSplineType, ind)) return;
  NegateRec(kSplineType, ind);
  const Spline* s = Rec<Spline>(kSplineType, ind);
  MarkMemo(s->bezier, -1);
  NegateRec(kArrowType, s->arrow);
  LogElemChange(kSplineChange, -ind);
}

void RmveHot(int32_t ind) {
  if (!IsLiveElem(kHotType, ind)) return;
  NegateRec(kHotType, ind);
  LogElemChange(kHotChange, -ind);
}

void RmveCutPlane(int32_t ind) {
  if (!IsLiveElem(kCutPlaneType, ind)) return;
  NegateRec(kCutPlaneType, ind);
  LogElemChange(kCutPlaneChange, -ind);
  gSectionMarkersChanged = true;
}

void RmveCamera(int32_t ind) {
  if (!IsLiveElem(kCameraType, ind)) return;
  const int32_t set = Rec<Camera>(kCameraType, ind)->camSet;
  // Must be found out before NegateCamera, which clears the set's last camera when it is this one.
  const bool current = IsInElemTable(kCamSetType, set) && Rec<CamSet>(kCamSetType, set)->lastCam == ind;
  NegateCamera(ind);
  LogElemChange(kCameraChange, -ind);
  // Has to follow LogElemChange directly, because it marks whichever undo entry is the last.
  if (current) MarkLastUndoEntry(1);
}

void RmvePictObj(int32_t ind) {
  if (!IsLiveElem(kPictObjType, ind)) return;
  PictObj* p = Rec<PictObj>(kPictObjType, ind);
  p->head.state = -1;
  MarkMemo(p->pict, -1);
  LogElemChange(kPictObjChange, -ind);
}

void RmveNote(int32_t ind) {
  if (!IsLiveElem(kNoteType, ind)) return;
  NegateRec(kNoteType, ind);
  LogElemChange(kNoteChange, -ind);
}

void RmveCamSet(int32_t ind) {
  if (!IsLiveElem(kCamSetType, ind)) return;
  // The cameras of the set are flipped along with it, and one entry for the set stands for them
  // all.
  NegateCamSet(ind);
  LogElemChange(kCamSetChange, -ind);
}

void RmveCirc(int32_t ind) {
  if (!IsLiveElem(kCircType, ind)) return;
  GetCoreHooks().forgetSnapElem(kCircType, ind);
  NegateRec(kCircType, ind);
  LogElemChange(kCircChange, -ind);
}

void RmveWinDim(int32_t ind) {
  if (!IsLiveElem(kWinDimType, ind)) return;
  const WinDim* d = Rec<WinDim>(kWinDimType, ind);
  int16_t kind = d->openingKind != 0 ? kWindKind : kDoorKind;
  int32_t opening = d->opening;
  // The opening must forget the dimension first. Otherwise the next toggle of its wall would flip
  // the removed dimension back to live.
  if (IsInElemTable(OpeningType(kind), opening)) SetWindDoorField(opening, kClearWinDim, nullptr, kind);
  NegateWinDim(ind);
  LogElemChange(kWinDimChange, -ind);
}

// ---- Freeing for good ----

void FreeGableChain(int32_t first) {
  ForGableChain(first, [](int32_t g) { FreeRec(kGableType, g); });
}

void FreeOpeningChain(int32_t first, int16_t kind, bool withWinDims) {
  ForOpeningChain(first, kind, [kind, withWinDims](int32_t o) { FreeOpeningParts(o, kind, withWinDims); });
}

// unlink is for an opening that still hangs in its wall's chain; one deleted by NegateOpening has
// already left it.
void FreeOpening(int32_t ind, bool unlink, int16_t kind) {
  ElemTypeCode type = OpeningType(kind);
  if (!IsInElemTable(type, ind)) return;
  if (unlink) UnlinkOpening(ind, kind);
  FreeOpeningParts(ind, kind, true);
}

// Any index within the table is accepted, live or deleted. withWinDims is passed down to each
// opening and decides whether its window dimension is freed too.
void FreeWall(int32_t ind, bool withWinDims) {
  if (!IsInElemTable(kWallType, ind)) return;
  tb::SignedByte states[3];
  LockTables({kWallType, kWindType, kDoorType}, states);
  Wall* w = Rec<Wall>(kWallType, ind);
  w->head.state = 0;
  FreeRec(kLabelType, w->label);
  FreeGableChain(w->firstGable);
  FreeOpeningChain(w->firstDoor, kDoorKind, withWinDims);
  FreeOpeningChain(w->firstWind, kWindKind, withWinDims);
  RestoreTables({kWallType, kWindType, kDoorType}, states);
}

void FreeWall2(int32_t ind, bool withWinDims) {
  if (!IsInElemTable(kWall2Type, ind)) return;
  tb::SignedByte states[3];
  LockTables({kWall2Type, kWindType, kDoorType}, states);
  Wall2* w = Rec<Wall2>(kWall2Type, ind);
  w->head.state = 0;
  FreeRec(kLabelType, w->label);
  FreeGableChain(w->firstGable);
  FreeOpeningChain(w->firstDoor, kDoorKind, withWinDims);
  FreeOpeningChain(w->firstWind, kWindKind, withWinDims);
  FreeMemo(w->baseOutline.poly);
  FreeMemo(w->workOutline.poly);
  for (int32_t conn : w->conn) FreeMemo(conn);
  RestoreTables({kWall2Type, kWindType, kDoorType}, states);
}

void FreeColu(int32_t ind) {
  if (!IsInElemTable(kColuType, ind)) return;
  Colu* c = Rec<Colu>(kColuType, ind);
  c->head.state = 0;
  FreeRec(kLabelType, c->label);
  FreeGableChain(c->firstGable);
}

void FreeWinDim(int32_t ind) {
  if (!IsInElemTable(kWinDimType, ind)) return;
  WinDim* d = Rec<WinDim>(kWinDimType, ind);
  d->head.state = 0;
  for (int32_t note : {d->note1, d->note2, d->note3, d->note4}) FreeRec(kNoteType, note);
}

void FreeDim(int32_t ind) {
  if (!IsInElemTable(kDimType, ind)) return;
  Dim* dim = Rec<Dim>(kDimType, ind);
  dim->head.state = 0;
  ForEachChainDimElem(dim->firstDimElem, [](int32_t e, const DimElem& de) {
    Rec<DimElem>(kDimElemType, e)->head.state = 0;
    FreeRec(kNoteType, de.note1);
    FreeRec(kNoteType, de.note2);
  });
}

void FreeSymbKind(int32_t ind, int16_t kind) {
  ElemTypeCode type = kind == 3 ? kSymbType : kind == 4 ? kLightType : kind == 5 ? kVirtSyType : 0;
  if (type == 0 || !IsInElemTable(type, ind)) return;
  // Records of all three tables are read in the Symb layout. The changes gather in this copy and
  // reach the table in the single store at the end.
  Symb copy = *Rec<Symb>(type, ind);
  if (kind == 5) {
    FreeMemo(copy.symbImage);
    // Cleared before the test below, so binary data is never released for kind 5.
    copy.binSlot = 0;
  } else {
    FreeMemo(copy.addPar);
  }
  FreeRec(kLabelType, copy.label);
  if (copy.binSlot != 0) FreeBinData(kind, ind);
  copy.head.state = 0;
  // Zeroed links keep a second free of this slot from releasing blocks or a label that may belong
  // to another element by then.
  copy.binSlot = 0;
  copy.label = 0;
  copy.addPar = 0;
  copy.symbImage = 0;
  PutSymbKindRec(ind, &copy, kind);
}

void ClearArrowRec(int32_t ind) {
  if (!IsInElemTable(kArrowType, ind)) return;
  Arrow copy = *Rec<Arrow>(kArrowType, ind);
  copy.head.state = 0;
  copy.end1.kind = 0;
  copy.end2.kind = 0;
  PutArrowRec(ind, &copy);
}

void FreeArrow(int32_t ind) {
  if (!IsInElemTable(kArrowType, ind)) return;
  ClearArrowRec(ind);
  // Freed for good: the second arrowhead's type bytes go too.
  Arrow copy = *Rec<Arrow>(kArrowType, ind);
  copy.end2.bytes1[0] = copy.end2.bytes1[1] = copy.end2.bytes1[2] = 0;
  PutArrowRec(ind, &copy);
}

void FreeLine(int32_t ind) {
  if (!IsInElemTable(kLineType, ind)) return;
  Line copy = *Rec<Line>(kLineType, ind);
  FreeArrow(copy.arrow);
  copy.head.state = 0;
  copy.arrow = 0;
  PutLineRec(ind, &copy);
}

void FreeArc(int32_t ind) {
  if (!IsInElemTable(kArcType, ind)) return;
  Arc copy = *Rec<Arc>(kArcType, ind);
  FreeArrow(copy.arrow);
  copy.head.state = 0;
  copy.arrow = 0;
  PutArcRec(ind, &copy);
}

void FreeHatch(int32_t ind) {
  if (!IsInElemTable(kHatchType, ind)) return;
  Hatch copy = *Rec<Hatch>(kHatchType, ind);
  FreeMemo(copy.poly.poly);
  FreeRec(kNoteType, copy.areaNote);
  FreeRec(kLabelType, copy.label);
  copy.areaNote = 0;
  copy.label = 0;
  copy.head.state = 0;
  PutHatchRec(ind, &copy);
}

void FreeCamSet(int32_t ind) {
  if (!IsInElemTable(kCamSetType, ind)) return;
  CamSet* set = Rec<CamSet>(kCamSetType, ind);
  set->head.state = 0;
  // Only a set of kind 10 with a positive link has a link memo to dispose of.
  if (set->kind == 10 && set->link > 0) DisposeLinkMemo(set->link);
  int32_t count = CountOf(kCameraType);
  // The set is fetched anew here instead of using the pointer taken before DisposeLinkMemo.
  int32_t c = Rec<CamSet>(kCamSetType, ind)->firstCam;
  for (int32_t steps = 0; steps < count && c >= 1 && c <= count; ++steps) {
    FreeRec(kCameraType, c);
    c = Rec<Camera>(kCameraType, c)->nextCam;
  }
}

// Takes the positive index: a removal logged as -12 must arrive as 12, since the table checks
// refuse negative values and nothing would be freed.
void FreeRemovedElem(int16_t code, int32_t ind) {
  switch (code) {
    case kWallChange: FreeWall(ind, true); break;
    case kColuChange: FreeColu(ind); break;
    // No unlinking here: the opening left its chain when it was removed, and doing it again would
    // write its old links into neighbours that may have changed since.
    case kWindChange: FreeOpening(ind, false, kWindKind); break;
    case kDoorChange: FreeOpening(ind, false, kDoorKind); break;
    case kSymbChange: FreeSymbKind(ind, 3); break;
    case kLightChange: FreeSymbKind(ind, 4); break;
    case kVirtSyChange: FreeSymbKind(ind, 5); break;
    case kCeilChange:
      // The range is tested here as well as in FreeWithBlocks, because the record's links are read
      // before that call.
      if (IsInElemTable(kCeilType, ind)) {
        const Ceil* c = Rec<Ceil>(kCeilType, ind);
        FreeWithBlocks(kCeilType, ind, {c->poly.poly}, c->label);
      }
      break;
    case kOldRoofChange:
      if (IsInElemTable(kOldRoofType, ind)) {
        const OldRoof* r = Rec<OldRoof>(kOldRoofType, ind);
        FreeWithBlocks(kOldRoofType, ind, {r->pointBlock}, r->label);
      }
      break;
    case kNewRoofChange:
      if (IsInElemTable(kNewRoofType, ind)) {
        const NewRoof* r = Rec<NewRoof>(kNewRoofType, ind);
        FreeWithBlocks(kNewRoofType, ind, {r->poly.poly, r->roofSide}, r->label);
      }
      break;
    case kDimChange: FreeDim(ind); break;
    case kRadDimChange:
      if (IsInElemTable(kRadDimType, ind)) {
        FreeRec(kNoteType, Rec<RadDim>(kRadDimType, ind)->note);
        FreeRec(kRadDimType, ind);
      }
      break;
    case kAngDimChange:
      if (IsInElemTable(kAngDimType, ind)) {
        FreeRec(kNoteType, Rec<AngDim>(kAngDimType, ind)->noteInd);
        FreeRec(kAngDimType, ind);
      }
      break;
    case kLevDimChange:
      if (IsInElemTable(kLevDimType, ind)) {
        const LevDim* d = Rec<LevDim>(kLevDimType, ind);
        FreeRec(kNoteType, d->note1);
        FreeRec(kNoteType, d->note2);
        FreeRec(kLevDimType, ind);
      }
      break;
    case kElDimChange:
      if (IsInElemTable(kElDimType, ind)) {
        FreeRec(kNoteType, Rec<ElDim>(kElDimType, ind)->note);
        FreeRec(kElDimType, ind);
      }
      break;
    case kWordChange:
      if (IsInElemTable(kWordType, ind)) {
        FreeMemo(Rec<Word>(kWordType, ind)->text);
        FreeRec(kWordType, ind);
      }
      break;
    case kLabelChange: FreeRec(kLabelType, ind); break;
    case kRoomChange:
      if (IsInElemTable(kRoomType, ind)) {
        const Room* r = Rec<Room>(kRoomType, ind);
        // Saved before the room is freed; the binary data is released last, under kind 6.
        int32_t binSlot = r->binSlot;
        FreeWithBlocks(kRoomType, ind, {r->addPar, r->poly.poly, r->roomData}, 0);
        if (binSlot != 0) FreeBinData(6, ind);
      }
      break;
    case kHatchChange: FreeHatch(ind); break;
    case kLineChange: FreeLine(ind); break;
    case kArcChange: FreeArc(ind); break;
    case kSplineChange:
      if (IsInElemTable(kSplineType, ind)) {
        const Spline* s = Rec<Spline>(kSplineType, ind);
        FreeMemo(s->bezier);
        // The arrow goes through FreeArrow and not FreeRec, so its arrowhead fields are cleared
        // along with its state.
        FreeArrow(s->arrow);
        FreeRec(kSplineType, ind);
      }
      break;
    case kHotChange: FreeRec(kHotType, ind); break;
    case kCutPlaneChange:
      FreeRec(kCutPlaneType, ind);
      gSectionMarkersChanged = true;
      break;
    // The record alone is enough, because NegateCamera has already joined the neighbours and
    // corrected the set.
    case kCameraChange: FreeRec(kCameraType, ind); break;
    case kPictObjChange:
      if (IsInElemTable(kPictObjType, ind)) {
        FreeMemo(Rec<PictObj>(kPictObjType, ind)->pict);
        FreeRec(kPictObjType, ind);
      }
      break;
    case kNoteChange: FreeRec(kNoteType, ind); break;
    case kCamSetChange: FreeCamSet(ind); break;
    case kCircChange: FreeRec(kCircType, ind); break;
    // Here ind is the number of a link memo, as in the link field of a camera set, and not an
    // element index.
    case kCamSetLinkChange: DisposeLinkMemo(ind); break;
    case kGroupChange: FreeGroupRec(ind); break;
    case kWall2Change: FreeWall2(ind, true); break;
    default: break;  // 405 and unknown codes free nothing
  }
}
