// Fillet, chamfer and join of the selected lines as one chain (menu 148): every corner of the chain
// is rounded with a tangent arc of the fillet radius (1026), cut with a straight segment between
// the same tangent points (1027), or closed by trimming or extending both lines to their crossing
// (1028). The chain is found from the lines' geometry, not from the selection's order: it starts at
// a free end and always continues with the nearest line that meets the current one. A chain whose
// last free end comes back near its first line is closed.
//
// The neighbour search keeps an index of the selected lines' end points in a grid, so that a chain
// of n lines costs about n look-ups instead of n scans of the selection.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

constexpr int16_t kFilletCmd = 1026;
constexpr int16_t kChamferCmd = 1027;
constexpr int16_t kJoinCmd = 1028;

// The radius is the fillet radius the polygon fillet keeps (edit/poly_fillet.h FilletRadius), also
// the chamfer distance.
// How fillet and chamfer ask for the radius (the length dialog, at most 1000): true on OK with the
// value in *radius. Without a procedure the kept radius is used.
using LineJoinLengthProc = bool (*)(double* radius);
void SetLineJoinLengthProc(LineJoinLengthProc proc);

// The command: the radius asked for fillet and chamfer (a cancel changes nothing), one undo step.
void DoLineJoinCmd(int16_t command);
// Walks the chain of the selected lines and treats each corner, inside the caller's undo step; a beep
// for fewer than two usable lines, no start or parallel neighbours.
void JoinLineChain(int16_t command);

// ((p - begin) . (end - begin)) / |end - begin|^2.
double LineParamOf(Coord p, const LineSeg& line);
// Trims both lines to the tangent points of the arc of the radius and gives the arc's centre and its
// counter-clockwise begin and end points; false when the offset lines do not meet (parallel lines).
bool CalcLineFillet(LineSeg* line1, LineSeg* line2, double radius, Coord* centre, Coord* arcBeg, Coord* arcEnd);
