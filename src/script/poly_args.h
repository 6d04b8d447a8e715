// Point lists of the polygon commands, read from a command's argument frame: a count followed by
// x, y, [a third value], [a status] per point. Status codes of 100 and above form a small drawing
// language (relative and polar points, directions, centres and arcs) that the readers interpret:
// ReadPolyArgs replaces every arc by chord points by the run's arc resolution, ReadPolyArgsArcs keeps
// an arc as one edge with its sweep angle.
//
// Results: 0; -26 / -27 when the frame holds fewer / more values than the count asks for; -59 when
// the status codes do not form a valid sequence; -1 when memory is short. Nothing is reported here:
// the executor reports the result.
#pragma once

#include <cstdint>
#include <vector>

#include "script/cmd_frame.h"

struct PointList {
  int32_t n = 0;
  std::vector<double> x, y;
  std::vector<double> z;         // the third value per point, when read
  std::vector<int16_t> status;   // when read
  std::vector<double> arcAngle;  // ReadPolyArgsArcs: sweep (radians) of the edge starting at a point
  double* Z() { return z.empty() ? nullptr : z.data(); }
  int16_t* Status() { return status.empty() ? nullptr : status.data(); }
  double* Arcs() { return arcAngle.empty() ? nullptr : arcAngle.data(); }
};

// The full turn within which the sweep of an arc must stay.
constexpr double kMaxSweep = 6.283175307179587;

int16_t ReadPolyArgs(const CmdFrame& f, int32_t countArg, int32_t firstArg, bool withZ, bool withStatus,
                     PointList* out);
int16_t ReadPolyArgsArcs(const CmdFrame& f, int32_t countArg, int32_t firstArg, PointList* out);
// MESH: nx and ny from arguments dimArg and dimArg + 1, then nx * ny heights.
int16_t ReadMeshArgs(const CmdFrame& f, int32_t dimArg, int32_t firstArg, int32_t* nx, int32_t* ny,
                     std::vector<double>* z);
// SPLINE2A: n, then five values per point from argument 3: x, y, tangent angle, previous-side length,
// next-side length.
int16_t ReadSpline2AArgs(const CmdFrame& f, int32_t* n, std::vector<double> values[5]);

// Interprets the status codes of a read list in place (the chord form); the same results.
int16_t InterpretPolyStatus(PointList* list, bool keepArcs);
