// Element contours: one element, or one side of it, as a list of points, for the tools that take
// their geometry from existing elements (the magic wand of the polygon tools, walls laid along lines,
// roofs from profiles).
//
// Straight pieces become their points. Arcs are divided into chords by the contour settings, or,
// when the caller keeps an arc list, written as their two end points plus a PolyArc entry (a full
// circle as two half arcs). Splines are sampled by the same settings. Linear elements can instead be
// followed along the chain of elements joined to them end to end (tools/chain_trace.h).
//
// Point lists are 0-based; PolyArc entries name their points by 0-based index in the list.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "settings/work_prefs.h"
#include "windows/snap_grid.h"

// The contour settings (ContourSettings, ContourSets, ResetContourSettings) are kept with the
// working preferences (settings/work_prefs.h), so that they go into the preferences file.

// The hit kinds of one element mapped onto its contour kind: 1-3 -> 1 (wall), 4-5 -> 4, 6/37 -> 37,
// 7-8 -> 7, 9/44 -> 44 (spline), 11-12 -> 11 (slab), 13-14 -> 13 (old roof), 15-17 -> 15 (new roof),
// 18/33/47 -> 47 (room), 19/46 -> 46, 20/48/49 -> 20, 21/55/56 -> 55 (Wall2), 22-23 -> 22 (fill),
// 25-26 -> 25 (line), 27-28 -> 27 (arc), 29-30 -> 29 (circle); other kinds stay.
int16_t ContourKind(uint8_t hitKind);

// Contour kinds of element sides.
constexpr int16_t kContourWallSide1 = 1;   // corner 1 to corner 2
constexpr int16_t kContourWallSide2 = 2;   // corner 4 to corner 3
constexpr int16_t kContourWall2Face1 = 55; // outline point 1 to 2
constexpr int16_t kContourWall2Face2 = 56; // outline point 4 to 3
constexpr int16_t kContourSpline = 44;
constexpr int16_t kContourLine = 25;
constexpr int16_t kContourArc = 27;
constexpr int16_t kContourCircle = 29;

// Corner n (1..4) of a wall as its record caches it, in the user's numbering (mirrored, 5 - n, for
// the reference sides 0 and 3). False for a bad index or corner.
bool WallCornerPoint(int32_t wallInd, int16_t n, Coord* out);

// One arc to be divided.
struct ContourArc {
  int16_t closeCode;  // 0 nothing more, 1 the end point, 2 the end point and then the centre
  int16_t minSegs;    // the fewest chords (not in the length mode)
  Coord centre;
  Coord start;
  Coord end;          // equal to start for a full circle
  double turn;        // >= 0 counter-clockwise, < 0 clockwise
  Coord prevDir;      // length mode: the unit direction in which the previous piece left off, or 0
};

// Appends the arc: the start (or, when the list has points, the start must equal the last point,
// within 0.0001, and overwrites it), the chord points, the end point for a partial arc (closing
// codes 1 and 2) and the centre (code 2). With arcs, each piece is written as its end points plus a
// PolyArc. endDir, when given, receives the unit tangent at the arc's end in its running direction.
// Returns the number of points the list grew by; -1 when nothing would be written (a radius below
// 0.0001), -2 when the arc does not start at the last point, -3 when the list cannot grow.
int32_t ArcToPoints(std::vector<Coord>* points, const ContourArc& arc, std::vector<PolyArc>* arcs,
                    Coord* endDir = nullptr);

// The angle of one chord of radius r at the chord tolerance: 2 pi / 3 when r / 2 is within the
// tolerance, else 2 acos(1 - tolerance / r), but at least 2 pi / 1000.
double ChordStep(double r);

// A straight piece: on an empty list its two points (2); otherwise its end point when its start is
// the last point (1); 0 otherwise or when the list cannot grow.
int32_t AppendSegPoints(std::vector<Coord>* points, const LineSeg& seg);

// The end points of an arc-carrying chain element and its centre: an Arc's stored centre, a curved
// wall side's or Wall2 face's reference arc centre (valid only when *curved is set; *sweep receives
// the reference sweep, positive counter-clockwise). Swapped, and the sweep negated, when
// endFlags & 3 is 1. False when the element gives no end points.
bool ElemArcData(int16_t kind, int32_t index, int16_t endFlags, Coord* centre, Coord* start, Coord* end,
                 bool* curved, double* sweep);

// The polygon edges from point `from` to point `to` of a POLY block (1-based, `to` the last point
// before the contour's closing point), as points: straight edges as their points, arc edges divided
// (closing code 1, at least 2 chords) or, with arcs, as PolyArcs. The closing point is dropped when
// two or more points were made. Returns the number of points in the list (0 on a damaged block).
int32_t PolyContourPoints(std::vector<Coord>* points, int32_t polyMemo, int32_t from, int32_t to,
                          std::vector<PolyArc>* arcs);

// A spline's points by the contour settings: with arcs kept or in the chord-tolerance mode by an
// adaptive division, in the length mode by chords of the segment length, in modes 0 and 1 by a
// fixed number of steps per Bezier piece. backward runs from its last point. dir: in, the direction
// the previous piece left off (length mode); out, the tangent at the spline's end. Appends to the
// list (its first sample must equal the last point when the list has points). Returns the number of
// points the list grew by; -1 when the spline cannot be read or does not connect.
int32_t SplinePoints(int32_t splineInd, bool backward, std::vector<Coord>* points, std::vector<PolyArc>* arcs,
                     Coord* dir);
// The spline alone, forwards, into an emptied list; the number of points.
int32_t SplineContour(int32_t splineInd, std::vector<Coord>* points, std::vector<PolyArc>* arcs);

// The outlines of every live Wall of the current story on a visible layer computed anew (nothing
// drawn), so that the corners their records cache are current.
void RefreshWallOutlines();

// The contour of the element that hit names (kind, flag, sub-index = the vertex or edge hit, index)
// into points (emptied first). closeFlag asks for a closed contour (an arc is closed through its
// centre; wall sides and lines then give nothing unless traced). useOutline follows linear elements
// along their chain and refreshes the wall outlines first. arcs: null to divide arcs, else the arc
// list (emptied first). Returns the number of points, 0 when the element gives no contour.
int32_t ElemContour(std::vector<Coord>* points, std::vector<PolyArc>* arcs, bool closeFlag, SnapRef hit,
                    bool useOutline);
