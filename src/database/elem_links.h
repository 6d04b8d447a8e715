// Element links, and the three ways an element leaves the plan.
//
// Rmve<Type> removes an element inside an undo step: the element and its dependants (labels, notes,
// openings and gables of walls, the elements of a dimension chain, the cameras of a set) are marked
// deleted by a negative state byte, their record-heap blocks are marked as belonging to a deleted
// element, and the change is logged with the negated index. Negate<Type> is the toggle behind it:
// two calls give the element back as it was. Free<Type> frees for good (state 0, blocks given up);
// it runs when the undo step that removed the element is dropped, or on elements that editing code
// has just made and discards.
//
// Only a live element is removed: removing a deleted one would bring it back to life while logging a
// removal, and dropping that step would then free a live element. Chains read from a plan file may
// be damaged, so every walk along next links stops after as many steps as its table has records.
#pragma once

#include <cstdint>

#include "database/elem_head.h"

// Services of the stories and of the library parts that later code provides; a null procedure is
// skipped (no current story slab, no evaluated-data cache).
struct ElemLinkProcs {
  int32_t (*curStorySlab)();    // the Ceil recorded in the current story's entry, 0 none
  void (*clearCurStorySlab)();
  void (*setLibKindPairs)(int16_t a, int16_t b);
  void (*freeElemBinData)(int16_t kind, int32_t ind, int16_t mode);
};
void SetElemLinkProcs(const ElemLinkProcs& procs);
const ElemLinkProcs& GetElemLinkProcs();

// Set when a section marker was removed or freed: the event loop then refreshes the windows of the
// section markers and clears it.
bool SectionMarkersChanged();
void SetSectionMarkersChanged(bool on);

// Opening kinds of the chains: 1 door, 2 window.
constexpr int16_t kDoorKind = 1;
constexpr int16_t kWindKind = 2;

// Undoable removals.
void RmveWall(int32_t ind);
void RmveWall2(int32_t ind);
void RmveColu(int32_t ind);
bool RmveOpening(int32_t ind, int16_t kind);
void RmveSymbKind(int32_t ind, int16_t kind);
void RmveSymb(int32_t ind);
void RmveLight(int32_t ind);
void RmveVirtSy(int32_t ind);
void RmveCeil(int32_t ind);
void RmveOldRoof(int32_t ind);
void RmveNewRoof(int32_t ind);
void RmveDim(int32_t ind);
void RmveRadDim(int32_t ind);
void RmveLevDim(int32_t ind);
void RmveElDim(int32_t ind);
void RmveAngDim(int32_t ind);
void RmveWord(int32_t ind);
void RmveLabel(int32_t ind);
bool RmveRoom(int32_t ind);
void RmveHatch(int32_t ind);
void RmveLine(int32_t ind);
void RmveArc(int32_t ind);
void RmveSpline(int32_t ind);
void RmveHot(int32_t ind);
void RmveCutPlane(int32_t ind);
void RmveCamera(int32_t ind);
void RmvePictObj(int32_t ind);
void RmveNote(int32_t ind);
void RmveCamSet(int32_t ind);
void RmveCirc(int32_t ind);
void RmveWinDim(int32_t ind);

// Toggles.
void NegateWall(int32_t ind);
void NegateWall2(int32_t ind);
void NegateColu(int32_t ind);
bool NegateOpening(int32_t ind, int16_t kind);
void NegateWinDim(int32_t ind);
void NegateDim(int32_t ind);
void NegateRoom(int32_t ind);
void NegateCamSet(int32_t ind);
void NegateCamera(int32_t ind);

// Freeing for good.
void FreeWall(int32_t ind, bool withWinDims);
void FreeWall2(int32_t ind, bool withWinDims);
void FreeColu(int32_t ind);
void FreeGableChain(int32_t first);
void FreeOpeningChain(int32_t first, int16_t kind, bool withWinDims);
void FreeOpening(int32_t ind, bool unlink, int16_t kind);
void FreeWinDim(int32_t ind);
void FreeDim(int32_t ind);
void FreeSymbKind(int32_t ind, int16_t kind);
void FreeLine(int32_t ind);
void FreeArc(int32_t ind);
void FreeArrow(int32_t ind);
// Switches an arrow record off: its placement (the state byte) and both arrowhead pens 0, stored.
// Nothing for an index outside the table.
void ClearArrowRec(int32_t ind);
void FreeHatch(int32_t ind);
void FreeCamSet(int32_t ind);

// Frees for good the element that a dropped undo step had removed, by change code.
void FreeRemovedElem(int16_t code, int32_t ind);
