// A click with a construction or drafting tool on a selected element of the tool's own kind edits
// that element instead of starting a new one: at a registered point (a polygon vertex, a marker) the
// tool's action runs in an undo step named after the tool; on an edge of a selected slab, roof, room,
// fill or polygon Wall2 the edge edit runs. Polygon edits work on a copy of the polygon; the element
// is then replaced by a new record that carries it (the old one is removed, so that undo brings it
// back whole), and the selection's vertex marks follow the vertices that were inserted or removed.
//
// The edits of a polygon are offered by a palette at the mouse (PolyEditChoice): at an edge insert a
// vertex or straighten a curved edge (1), curve the edge through a point (2), offset the edge (3); at
// a vertex move it (5), round the corner (6) or offset the whole contour (7).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "database/sel_item.h"
#include "geom/geom_types.h"

// The 40-byte polygon sub-record as the element actions copy it.
using PolyRef = PolySubRec;
static_assert(sizeof(PolyRef) == 40);

// Fills the tool dispatcher's entries of the element actions.
void InstallPolyElemEdit();

void ToolActOnElem(const SelItem& hit);
void ToolActOnEdge(Coord click, const SelItem& hit);
// A click inside a selected slab, roof, room or fill: a further contour is drawn from the click and
// added to the element's polygon (a room made from the walls takes none).
void ToolActInPoly(Coord click, const SelItem& hit);
void EditElemPoly(bool edgeMode, const SelItem& hit, Coord click);

// The edit chosen at the mouse: 1..3 (1..4 with the new roof tool) at an edge, 5..7 at a vertex. A
// click whose button is already up, or a press dragged away, takes the remembered choice.
int16_t PolyEditChoice(bool edgeMode);
// The remembered choices back to 1 and 5 (a new or opened document).
void ResetPolyEditChoices();
// The remembered choices (edge, vertex).
int16_t& PolyEditEdgeChoice();
int16_t& PolyEditVertexChoice();

// Set by an action when the vertex the selection marks is gone with its whole contour.
uint8_t& DropVertexMark();

// Editing steps on a polygon (v a 1-based vertex number).
struct PolyBufs;
// Writes the polygon into the element's polygon block (a new block when it has none) and its counts
// into ref; false when the block cannot be had or written.
bool WritePoly(PolySubRec* ref, const PolyBufs& p);
bool EdgeHasArc(const PolyBufs& p, int32_t v);
bool VertexTouchesArc(const PolyBufs& p, int32_t v);
// The contour of v: its 0-th point (the end of the contour before) and its point count (closing
// point included).
void ContourSpan(const PolyBufs& p, int32_t v, int32_t* first, int32_t* count);
// The first point 1..count-1 other than skip within 0.0001 of pt; 0 when none.
int32_t FindEqualVertex(const Coord* coords, int32_t count, int32_t skip, Coord pt);
void InsertPolyVertex(PolyBufs* p, int32_t v, Coord pt);
void StraightenEdge(PolyBufs* p, int32_t v);
// The arc of the edge ending at v through pt; false when the three points lie on a line.
bool SetEdgeArc(PolyBufs* p, int32_t v, Coord pt);
// How a vertex moved onto another vertex of its contour changes it: 0 no other vertex there, 1 the
// run between the two goes, 2 the rest of the contour goes, 3 the whole contour goes. coords are
// the contour's points (0-based, the closing point included), n their count, v the moved point
// (0-based) and arcBegins the contour's points at which an arc begins.
int16_t ClassifyVertexMove(const Coord* coords, int32_t n, int32_t v, const bool* arcBegins, int32_t* first,
                           int32_t* last);
// Moves vertex v to pt and applies the classification: *kind as above, *first and *last the run
// (contour positions). Vertex shift and edited item follow the removal.
void MoveVertexInPoly(PolyBufs* p, int32_t v, Coord pt, int16_t* kind, int32_t* first, int32_t* last);
// Removes contour c: points, end entry and arcs.
void RemovePolyContour(PolyBufs* p, int32_t c);

// The redraws of an element replaced by an edit (the old one by its index; the new one through the
// step's old -> new map): the old drawn away and the new drawn; Hidden the same with the clip empty,
// so that only the drawer's bookkeeping (snap points) happens (a fill's window rectangle is then
// validated). DrwVertexMoveArea after a plain vertex move with no arc beside it: slab and roof wipe
// the two old edges and draw the new element over its erased fill; a fill invalidates the area the
// vertex swept and redraws its area text; a room is drawn anew.
void DrwReplacedPolyElem(ElemTypeCode type, int32_t old);
void DrwReplacedPolyElemHidden(ElemTypeCode type, int32_t old);
void DrwVertexMoveArea(ElemTypeCode type, int32_t old, Coord prev, Coord next, Coord newPos, Coord oldPos);
// A room drawn (normal) or drawn away (not normal), into an empty clip when asked; nothing for an
// index of 0.
void DrwRoomForEdit(int32_t room, bool intoEmptyClip, bool normal);

// A copy of a polygon element under a new record: its polygon, room data or roof sides copied into
// new memo blocks (the old element keeps its own, so that undo brings it back whole). The old ->
// new map entry is made and the old element marked selected; 0 when the copy could not be made
// (with the flag raised for a memory failure, the blocks already written disposed). The caller
// changes the copy, draws with DrwReplacedPolyElem and ends with RmveReplacedPolyElem.
int32_t DupPolyElemForEdit(ElemTypeCode type, int32_t index);
// The old element of a replacement removed (a Wall2 unlinked first) and the new one's change logged.
void RmveReplacedPolyElem(ElemTypeCode type, int32_t old);

// The room tool on a room's stamp: the stamp is dragged to a new place and the room replaced by a
// copy (DupRoomForEdit: polygon, room data and parameters copied, the old -> new map made) whose
// stamp point moved by the drag and whose stamp offset follows it (StampAt).
void MoveRoomStamp(int32_t room);
int32_t DupRoomForEdit(int32_t room);
// The stamp's outline that follows the cursor while it is dragged.
void RoomStampOutline(int32_t room, Coord corners[4]);
// The stamp point set, with the offset from the centre of the polygon's box.
void StampAt(Room* room, Coord stamp);

// The roof tool on a new roof's pivot line (sub 1 the begin, 2 the end, 3 the midpoint): an end
// moves along the line's direction, the midpoint moves the line parallel; with Caps Lock down the
// pivot height changes so that the roof plane stays (PivotHeightShift for a move by d). True when
// the roof was replaced.
bool MovePivotLine(int32_t index, int16_t sub);
double PivotHeightShift(Coord beg, Coord end, Coord d, int16_t side, double slopeDeg);

// The point between prev and next (a vertex or a link's middle), with rays from the cursor to both
// (arcs by the angles): true when given.
bool InputPointBetween(Coord* point, Coord prev, Coord next, double arcPrev, double arcNext);
