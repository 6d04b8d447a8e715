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
// one wall, columns, objects and lamps, slabs, roofs and fills, lines, arcs, circles, hotspots, free
// labels, elevation dimensions, section lines, text blocks, splines and pictures; the dimensions and
// rooms that measure them follow (copies get copies); the selected cameras of the current camera
// set with the links between them (copies join the set's chain behind their cameras).
#pragma once

#include <cstdint>

#include "edit/edit_xform.h"
#include "platform/toolbox/types.h"

struct Wall;

// kind: the XformKind to restore after each copy pass; n: the number of copies (1 for a plain
// transform); withElev: copy i is raised by its elevation offset; wallInd and op: the operation of
// the frame (op 3 moves openings within wall wallInd); quiet: part of a larger operation.
// symbRefs: in a section window, the plan openings made for copies of opening symbols (the copies
// of those symbols stand for them).
struct SectSymbRefs;
void XformSelection(XformKind kind, int32_t n, bool inPlace, bool withElev, int32_t wallInd, int16_t op, bool quiet,
                    const SectSymbRefs* symbRefs = nullptr);

// The per-type transforms: every selected record of the type up to count (symbKind 5: the virtual
// symbols of a section window).
void XformWalls(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach);
// A Wall2 is unlinked, copied, transformed with its outline, and linked again at its new place.
void XformWall2s(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach);
void XformOpenings(int32_t count, int16_t openingKind, bool withElev, bool inPlace, XformKind kind, int32_t wallInd);
bool XformOpeningInWall(int32_t opening, int32_t wallInd, int16_t openingKind, bool withElev, bool inPlace,
                        XformKind kind, bool* notDone);
// A copy of an opening linked right after it in its wall; *newInd 0 when none could be made.
void CopyOpening(int32_t opening, int32_t* newInd, int16_t openingKind);
// The point of a wall at distance pos along it from its begin (along the arc for a curved wall).
Coord WallPointAt(const Wall& w, double pos);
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
// A mirrored arc runs the other way: its ends, angles and arrowheads exchange.
void XformArcs(int32_t count, bool inPlace, bool redrawEach);
// Exchanges the two ends of an Arrow record (kind 1 <-> 2); nothing for an index outside the table.
void SwapArrowEnds(int32_t arrowInd);
void XformCircs(int32_t count, bool inPlace, bool redrawEach);
void XformHots(int32_t count, bool inPlace, bool redrawEach);
void XformLabels(int32_t count, bool inPlace, bool redrawEach);
// The selected cameras of the current camera set; copyNo is the number of the copy pass (its copy goes
// behind the copy of the pass before). An orbit set's camera is never copied. A camera that cannot be
// copied stops the camera copies of the later passes.
void XformCameras(int32_t count, bool inPlace, int32_t copyNo, bool redrawEach);
// Text blocks: a move takes the anchor along; a rotation turns the block and a mirror maps its box,
// and either then turns a block that would read upside down by half a turn within its box.
void XformWords(int32_t count, bool inPlace, bool redrawEach);
void XformWord(Word* word);
// A text block whose angle lies in [pi/2, 3pi/2] turned by half a turn, its box kept in place.
void UprightWord(Word* word);
// Splines: their points and handle directions; a partial stretch moves the points in the area and
// recomputes automatic directions.
void XformSplines(int32_t count, bool inPlace, bool redrawEach);
// Pictures: the anchor moves, the picture turns or is mirrored about it, keeping its size.
void XformPictObjs(int32_t count, bool inPlace, bool redrawEach);
// Elevation dimensions: the point and the text; a rotation or mirror places the marker again.
void XformElDims(int32_t count, bool inPlace, bool redrawEach);
// Dimension texts selected apart from what they measure: in place each is transformed (a new
// record that its owner then names; a linear dimension's value text keeps its offset from the line);
// a copy becomes a free text block.
void XformNotes(int32_t count, bool inPlace, bool redrawEach);
// The text offset of a linear dimension's value text (role 1) from where it now stands.
void UpdDimElemTextOffs(const Note& note);
// Section lines: every point; a mirror turns the side the line looks to. A stretch moves the points
// in the area (all of a grouped line), see StretchCutPlanePoints.
void XformCutPlanes(int32_t count, bool inPlace, bool redrawEach);
// The points of a section line that lie in the stretch area moved by the stretch vector, the line
// keeping its steps: a bent segment's other end is shifted across, a piece turned back is taken out
// (a two-point line stays at least 0.1 long the old way); a depth line whose begin, end or midpoint
// lies in the area moves with them. A point count outside 2..10 changes nothing.
void StretchCutPlanePoints(CutPlane* cutPlane);

// The reference record at the start of a group's info block (position, elevation, mirror factor,
// angle) taken along by the running transformation: kind the command's XformKind, inPlace and quiet
// as for XformSelection (a copy, an elevation or a quiet pass raises it by the elevation offset).
// Installed as the database's group-info transform; a block under 40 bytes is left alone.
void XformGroupRef(tb::Handle info, int16_t kind, int32_t inPlace, int32_t quiet);

// Gives a new roof's roof-side block (*ref) entries for a polygon of n points (n + 1 entries of 16
// bytes): the old entries kept as far as they go, added ones zero, in a new block that replaces the
// old one only once it is stored. n of 0 or less drops the reference. False, with MemFullFlag set
// and *ref unchanged, when the new block cannot be had.
bool ResizeRoofSideMemo(int32_t* ref, int32_t n);

// Set while a selection transform runs (plan drawing and the dimension update read it).
bool XformInProgress();
