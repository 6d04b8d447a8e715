// Polygon contour input: the one input through which slabs, roofs, rooms, fills, splines and the
// other polygon elements get an outline. From the clicked start point the user enters vertices one
// by one (closing on the start vertex or by clicking the last vertex again), draws a rectangle or a
// rotated rectangle, or, with the magic wand, takes the contour of the element under the cursor. The
// result is appended as a new closed contour to an element's polygon, so the same call makes a new
// polygon or adds a hole.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "windows/snap_grid.h"

// The most points one polygon may hold.
constexpr int32_t kMaxPolyPoints = 32000;

// Input methods with a rectangle: axis-parallel, and rotated along an entered first edge.
constexpr int16_t kPolyMethodRect = 2;
constexpr int16_t kPolyMethodRotRect = 3;

// Set while the magic wand is in use: the contour is taken from the element under the cursor.
bool& MagicWandFlag();
// How near to the start vertex (in pixels) a click closes the polygon; values below 1 count as 1.
int16_t& PolyCloseTolerance();
// The spline tool's smoothing: on, vertices are entered alone with the spline shown through them;
// off, every vertex is followed by the point of its direction handle (kept in InputHandlePts).
bool& SplineInputSmooth();
// Set by the free polygon input when it was closed by a click on its start vertex (the spline tool
// then makes a closed spline); cleared when the input starts.
bool& ContourClosedOnStart();
// The room tool's wall hits, one per entered vertex (SnapRoomVertex), for the room data builder.
std::vector<SnapRef>& RoomVertexHits();

// One contour from the start point into points (0-based, emptied first; the start not repeated at
// the end): the magic wand's element contour (sound 4 when found), a rectangle for methods 2 and 3,
// else free vertices. arcs, when given, receives the magic wand's arcs kept whole. The number of
// points, 0 on cancel or failure.
int32_t InputContour(Coord* startPt, std::vector<Coord>* points, std::vector<PolyArc>* arcs, int16_t method);

// Free vertices from the start point, which is the first vertex. Done by a click within the closing
// tolerance of the start vertex, or on the last vertex's pixel again; fewer than three vertices then
// beep and give 0. The number of vertices, 0 when cancelled or rejected.
int32_t InputFreePolygon(Coord* startPt, std::vector<Coord>* points);

// Runs InputContour and appends the contour to the polygon of polySub (addToExisting) or makes a new
// polygon of it, written as a new POLY block whose index and counts go into polySub. False, polySub
// unchanged, when the input was cancelled, the contour has fewer than 3 points (2 when it carries
// arcs), the polygon would hold more than kMaxPolyPoints points, or memory or a block index fails.
bool AppendPolyContour(Coord* startPt, PolySubRec* polySub, bool addToExisting, int16_t method);

// Gives the contours of a polygon (1-based coords, ends[0] = 0 then each contour's closing index)
// their conventional turning: the first contour counter-clockwise, every later one (the holes)
// clockwise. The turning counts the bulges of the arc edges when the PolyArcs are given. A reversed
// contour keeps its first and closing points; its PolyArcs follow their edges and change sign. Stops
// after the contour that reaches lastIndex. 0, or 4 when a contour has no area (left as it was, the
// contours before it already done).
int16_t NormContourOrient(Coord* coords, const int32_t* ends, int32_t lastIndex, int32_t contourCount,
                          PolyArc* arcs = nullptr, int32_t arcCount = 0);
