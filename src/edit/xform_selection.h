// The selection transform: the current edit transformation applied to every element whose selected
// flag is set, in place or as n transformed copies, then the dimensions, the selection and the plan
// window brought up to date.
//
// While undo logging is on nothing is changed in place: each element is duplicated (a moved
// duplicate when in place, a fresh copy otherwise), the duplicate is transformed and logged, and in
// place the old record is removed undoably. While logging is off (pasted or merged elements) the
// records themselves change.
//
// Transformed here: walls and Wall2s with their openings, labels and window dimensions, doors and windows within
// one wall, columns, objects and lamps, lines, arcs, circles, hotspots and free labels. Other types
// keep their place.
#pragma once

#include <cstdint>

#include "edit/edit_xform.h"

// kind: the XformKind to restore after each copy pass; n: the number of copies (1 for a plain
// transform); withElev: copy i is raised by its elevation offset; wallInd and op: the operation of
// the frame (op 3 moves openings within wall wallInd); quiet: part of a larger operation.
void XformSelection(XformKind kind, int32_t n, bool inPlace, bool withElev, int32_t wallInd, int16_t op, bool quiet);

// The per-type transforms: every selected record of the type up to count.
void XformWalls(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach);
// A Wall2 is unlinked, copied, transformed with its outline, and linked again at its new place.
void XformWall2s(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach);
void XformOpenings(int32_t count, int16_t openingKind, bool withElev, bool inPlace, XformKind kind, int32_t wallInd);
bool XformOpeningInWall(int32_t opening, int32_t wallInd, int16_t openingKind, bool withElev, bool inPlace,
                        XformKind kind, bool* notDone);
// A copy of an opening linked right after it in its wall; *newInd 0 when none could be made.
void CopyOpening(int32_t opening, int32_t* newInd, int16_t openingKind);
void MirrorWallOpenings(int32_t wall, bool curved, double arcLen);
// A mirrored Wall2 runs from its old end: each opening's position along it becomes len - position
// (len along the reference line, along the arc when curved) and its mirror flag toggles, since the
// reversal turns the opening's frame but only the mirror reflects it.
void MirrorWall2Openings(int32_t wall2, bool curved, double len);
void XformWallLabels(int32_t wall);
void XformWall2Labels(int32_t wall2);
void XformLabel(int32_t label);
void XformColus(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach);
// Slabs, old and new roofs and fills: their polygon (an old roof its net of points) transformed; a
// stretch moves only the points in the stretch area (all of a grouped element), and the label (a
// new roof's pivot line, a fill's area text) follows only when every point moved.
void XformCeils(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach);
void XformOldRoofs(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach);
void XformNewRoofs(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach);
void XformHatches(int32_t count, bool inPlace, XformKind kind, bool redrawEach);
void XformSymbKinds(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach, int16_t symbKind);
void XformLines(int32_t count, bool inPlace, bool redrawEach);
void XformArcs(int32_t count, bool inPlace, bool redrawEach);
void XformCircs(int32_t count, bool inPlace, bool redrawEach);
void XformHots(int32_t count, bool inPlace, bool redrawEach);
void XformLabels(int32_t count, bool inPlace, bool redrawEach);

// Set while a selection transform runs (plan drawing and the dimension update read it).
bool XformInProgress();
