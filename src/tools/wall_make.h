// Making walls from geometry: one wall from two points (straight, or curved with an arc angle) and
// a run of walls along a contour. The wall kind setting (Wall2Switch) decides whether Wall records
// between two Node records or Wall2 records with an outline of their own are made.
//
// Every new wall is stored with a new unique id in the automatic group, joined to its neighbours
// (Wall: JoinWallNodes; Wall2: its connection lists), and labelled while walls are labelled
// automatically. The callers bracket the work in one undo step and log the new walls (DrawNewWall or
// WallsAlongContour do it).
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "settings/default_settings.h"

// The wall tool's settings copied into a Wall: pen, fill pen, layer, the further byte, height,
// bottom, thickness, fill, materials and ID text; the offset is the first face's distance as the
// reference kind places it (GetWallSideOffsNeg). The reference kind itself only with withRefKind (the
// record's own kind places the offset otherwise).
void WallFromSettings(Wall* rec, const WallSettings& set, bool withRefKind);
// The same for a Wall2: begin and end offsets from the thickness at each end.
void Wall2FromSettings(Wall2* rec, const Wall2Settings& set, bool withRefKind);

// Stores a new Wall (rec, filled in by the caller) between two new nodes at the points: a new unique
// id, the automatic group, the node records, the cached extent, the joins with the other walls and
// the automatic label. The wall's index; 0, with nothing left behind, when a record cannot be had.
int32_t NewWallRec(Wall* rec, const Coord* p1, const Coord* p2);
// A wall from p1 to p2 of the current wall kind from the settings, on the current story; the
// settings' ID text is counted up. 0 on failure or for two coinciding points.
int32_t NewWallFromSeg(const Coord* p1, const Coord* p2, double arcAngle, bool reversed);
// A band Wall2 from the Wall2 settings; reversed swaps its end thicknesses and offsets and marks it
// entered backwards. The settings' ID text is counted up.
int32_t NewWall2FromSeg(const Coord* p1, const Coord* p2, double arcAngle, bool reversed);
// Stores a band Wall2 (rec filled in by the caller) along p1..p2, its ends first moved onto the
// reference lines of Wall2s they lie in: the base outline, the extent, the links and the label.
int32_t NewWall2Rec(Wall2* rec, const Coord* p1, const Coord* p2);

// Stores rec as a new Wall2 with a base outline of one contour: coords[1..pointCount] with the last
// point closing it (entry 0 unused), arcCount 1-based PolyArcs. A new unique id, the automatic group,
// the POLY block, the cached extent, the links with the other Wall2s and the automatic label. The
// index; 0, with nothing stored, when a record or block cannot be had.
int32_t StoreNewWall2(Wall2* rec, const Coord* coords, int32_t pointCount, const PolyArc* arcs, int32_t arcCount);

// Logs a new wall of the current wall kind (when log) and draws it with its snap points, unless its
// layer is hidden.
void DrawNewWall(int32_t index, bool log);
// Draws walls just made (logging them when log is set), each once, then the walls they joined at
// their ends that are not among them: those meet the new ones with new corners, and drawing them
// again also brings their cached outline corners up to date.
void DrawNewWalls(const std::vector<int32_t>& made, bool log);

// Walls along the n points of a contour: n - 1 pieces, or n with the closing piece for a closed
// contour; a piece between two coinciding points is skipped. A piece whose PolyArc (keyed by its
// begin index) turns clockwise is made from its end to its start with the reference side flipped, so
// that every wall lies on the same side of the contour. Stops at the first failure with MemFullFlag
// set. Each wall is logged, and all are drawn at the end. The indexes of the new walls.
std::vector<int32_t> WallsAlongContour(int32_t n, const Coord* points, const std::vector<PolyArc>* arcs,
                                       bool closed);
