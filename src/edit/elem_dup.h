// Copies and replacements of elements with their links: the old-to-new index maps of a command, the
// duplication of one record with the records and memo blocks that belong to it (Dup<Type>), and the
// replacement of a label, an opening or a camera by a copy in a new slot (Renew<Type>).
//
// Every function runs inside an undo step that the calling command opened, with the index maps made
// (NewElemIndexMaps). A reservation or memo copy that fails raises MemFullFlag and the function
// returns early; the caller tests the flag after every call and the undo step takes the command back.
// With renew the copy gets a new unique id and a cleared stored index (a new element); without it
// the copy keeps the old unique id (a temporary copy, or a record that replaces the old one).
// Chains read from a plan file may be damaged: every walk stops after as many steps as its table has
// records, and a link outside the table ends it.
#pragma once

#include <cstdint>

#include "database/element_tables.h"
#include "platform/toolbox/types.h"

// The map handles of the 36 element tables in table order, the memo-index map and the group-id map.
struct ElemIndexMapSet {
  tb::Handle maps[38];
};
void SaveElemIndexMaps(ElemIndexMapSet* set);
void RestoreElemIndexMaps(const ElemIndexMapSet& set);
// Writes newInd into type's map at oldInd (nothing when there is no map or oldInd lies outside it).
void MapElemIndex(ElemTypeCode type, int32_t oldInd, int32_t newInd);
// The new index recorded for oldInd, 0 when none.
int32_t MappedElemIndex(ElemTypeCode type, int32_t oldInd);

// A copy of a Label for newOwner (0: a free label: owner type 9, label kind 0, angle mode 3). A label
// that shows its owner's unique id shows number when it is not 0. 0 when no slot is free (the flag
// is left alone).
int32_t DupLabel(int32_t label, int32_t newOwner, int32_t number, bool renew);
void DupWall(int32_t wall, int32_t* newInd, bool renew);
// Copies the chain of doors (kind 1) or windows (kind 2) that the new wall still names onto it.
void DupWallOpenings(int32_t newWall, bool renew, bool withWinDims, int16_t kind);
// Copies the gable chain that the owner (the wall when above 0, else the column) still names onto it.
void DupGables(int32_t wall, int32_t colu, bool renew);
// *winDim: the dimension on entry, its copy on return (0 on failure).
void DupWinDim(int32_t* winDim, int32_t newOpening, bool renew);
// A copy of a Wall2 with its outline, label, gables, doors and windows; the copy has no trimmed
// outline and no connections yet.
void DupWall2(int32_t wall2, int32_t* newInd, bool renew);
// Gives newWall2, a record copied from oldWall2 that still names its gable, door and window chains,
// copies of those chains of its own. False on failure: MemFullFlag is raised and newWall2 freed.
bool DupWall2Dependants(int32_t newWall2, int32_t oldWall2, bool renew);
void DupColu(int32_t colu, int32_t* newInd, bool renew);
void DupSymbKind(int32_t symb, int32_t* newInd, bool renew, int16_t kind);
void DupSymb(int32_t symb, int32_t* newInd, bool renew);
void DupLight(int32_t light, int32_t* newInd, bool renew);
void DupCeil(int32_t ceil, int32_t* newInd, bool renew);
void DupOldRoof(int32_t roof, int32_t* newInd, bool renew);
void DupNewRoof(int32_t roof, int32_t* newInd, bool renew);
void DupHatch(int32_t hatch, int32_t* newInd, bool renew);
void DupPictObj(int32_t pict, int32_t* newInd, bool renew);
void DupWord(int32_t word, int32_t* newInd, bool renew);
void DupSpline(int32_t spline, int32_t* newInd, bool renew);
void DupLine(int32_t line, int32_t* newInd, bool renew);
void DupArc(int32_t arc, int32_t* newInd, bool renew);
void DupCirc(int32_t circ, int32_t* newInd, bool renew);
void DupHot(int32_t hot, int32_t* newInd, bool renew);
void DupCutPlane(int32_t cutPlane, int32_t* newInd, bool renew);
void DupElDim(int32_t elDim, int32_t* newInd, bool renew);
// A copy of an arrow; 0 for index 0 or no free slot (the flag is left alone).
int32_t DupArrow(int32_t arrow, bool renew);
// A full-turn arc made from a circle.
void CircToArc(int32_t circ, int32_t* arc, bool renew);
// Replaces a label by a copy in a new slot (same unique id), the old one removed undoably; 0 when no
// slot is free.
void RenewLabel(int32_t label, int32_t* newInd);
// Replaces a door (kind 1) or window (kind 2) by a copy in a new slot, relinked in its wall's chain.
void RenewOpening(int32_t opening, int32_t* newInd, int16_t kind);
// Takes one RenewOpening back: the copy's slot is freed with its parameter block, its marker and its
// label; the old opening is live again with its blocks and label, named again by its wall or the
// opening before it and by the one after it; its map entry and its mark are cleared and the
// renewal's two undo entries (the removal and the creation) are dropped.
void RevertRenewedOpening(int32_t oldInd, int32_t newInd, int16_t kind);
// Without copy the camera is renewed (tools/camera_edit.h RenewCamera) and *after takes its new index.
// With copy a new camera (a new unique id) goes into the camera's set right after the camera *after
// names, which then names the copy; the set counts one camera more and its movie frame range is
// reset. *after is 0 when no slot was free (MemFullFlag raised).
void DupCameraInSet(int32_t camera, int32_t* after, bool copy);
// Clears the wall's connections both ways; the walls resting on it come from the wall index.
void UnlinkWall(int32_t wall);
