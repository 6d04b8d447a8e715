// Drawing of the construction elements cut by the floor plan: walls, columns, slabs, roofs of the
// new kind (a polygon with a pivot line and a slope) and of the old kind (a net of vertices and
// edges), and the simplified walls and openings of a whole-plan miniature.
//
// Each drawer takes the element's 1-based index, copies its record and draws it to the current draw
// target. While recording the drawers register the element's snap points and segments and write its
// display-list records; while removing as well they draw in white and take both back. The outline of
// a wall, and of a column where it meets walls, comes from the wall geometry (walls/wall_draw.h).
//
// Snap references (item kind, sub-index): columns 52 (0 the centre, 1..4 the outer corners); slabs
// 11 vertices and 12 edges (sub: the vertex number, the edge's first vertex); new roofs 15 and 16
// likewise, 17 the pivot line (1 and 2 its ends, 3 its middle); old roofs 14 (vertices by number;
// edges by the lower vertex number plus 256 times the other).
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "plandraw/disp_list.h"
#include "windows/snap_grid.h"

// Plan-drawing options read here: the roof pivot-line display, the line types of slab and roof
// contours on the story below and above the element's own, and the miniature's window centre lines
// and window dimensions.
uint8_t& gShowRoofPivot();
int16_t& gLineTypeBelow();
int16_t& gLineTypeAbove();
uint8_t& gMiniWindLines();
uint8_t& gMiniDims();
void ResetConstrDrawOptions();  // pivot lines shown, both line types solid (1), miniature extras off

// The element drawers.
void DrwWall(int32_t wallInd);
void DrwColu(int32_t coluInd);
void DrwCeil(int32_t ceilInd);
void DrwNewRoof(int32_t roofInd);
void DrwOldRoof(int32_t roofInd);
// Enters the five drawers, and the Wall2 drawer (walls/wall2_draw.h), in the drawer table.
void InstallConstrDrawers();

// The miniature form of a wall: its band closed in its pen, then its windows (with centre lines when
// gMiniWindLines is set) and doors, and with gMiniDims their window dimensions.
void DrwWallMini(int32_t wallInd);
// kind 2 window, 1 door: the wall faces erased across the opening (when it is wider than 2 pixels
// along the wall), the jambs, and with centreLine the line through the opening's middle.
void DrwOpeningMini(int32_t openingInd, const Wall* wall, int16_t kind, int16_t pen, bool centreLine);

// The column's fills and outline (core and veneer corners in CalcColuCorners' order).
void DrwColuBody(int32_t coluInd, const Colu* colu, const Coord core[4], const Coord outer[4]);
// Removal: the column's outer area erased to white.
void EraseColu(const Colu* colu, const Coord outer[4]);
// Size tests of a column on the screen (always true while plotting or printing and off the screen
// targets): the core averages more than 2.5 pixels, the veneer is at least 1.5 pixels thick.
void ColuVisibleParts(const Colu* colu, bool* coreVisible, bool* veneerVisible);

// The contour of a slab or a new roof: draws its contours for the target, registers vertices and
// edges under the two references (their sub-index is set per vertex), and appends the run entries of
// the line-type drawing to the open display-list record while recording; *entryCount gets their
// number (0 when memory ran out). contour's pen is the contour pen, its contourLineType the contour line type.
void DrwSlabPoly(int16_t layer, int32_t* entryCount, const PolySubRec* contour, SnapRef vertexRef, SnapRef edgeRef);
// The pivot line and the slope tick of a new roof; the pixel ends and the tick offset go into rec.
void DrwRoofPivot(int32_t roofInd, const NewRoof* roof, DispNewRoofRec* rec);
// The slope tick: the pivot line's direction turned left, 10 pixels long, on the side of the side
// word; the offset in pixels (h right, v down) from the pixel middle of the line.
tb::Point RoofTickOffset(Coord pivotBeg, Coord pivotEnd, int16_t side);

// The edges of an old roof's net: for vertex i (1..vertexCount) its neighbours are the entries
// ends[i - 1] + 1 .. ends[i] of neighbours (1-based; neighbourCount entries); each edge to a neighbour
// k > i that IsNewEdge admits is drawn once. The walk ends at the first list end that falls or runs
// past the neighbours; neighbours outside 1..vertexCount are skipped. pairs holds pairCount pairs.
void DrwRoofNet(int32_t vertexCount, int32_t pairCount, const Line* lineRec, SnapRef ref, const Coord* coords,
                const int16_t* ends, const int16_t* neighbours, int32_t neighbourCount, const int16_t* pairs);
// True when no pair of the list joins a and b, in either order.
bool IsNewEdge(int16_t a, int16_t b, const int16_t* pairs, int32_t count);
