// The old roof tool (tool 10): the user enters an outline (free vertices, a rectangle, a rotated
// rectangle or the outline of the element under the click with the tracing key); the roof is a mesh
// of stacked rings, the outline being the lowest and every further ring the one below moved inwards
// along the corner bisectors. The rings, the neighbour lists of the mesh (a NET_ block) and the
// record are made in one go and logged as one undo step; the level heights stay in the record.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "settings/default_settings.h"  // kOldRoofMaxLevels

// The old roof tool's routine: click is the outline's first point.
void InputOldRoof(Coord click);

// Scales (x, y) to the length; a vector shorter than 0.001 becomes (length, 0).
void SetVectLen(double* x, double* y, double length);

// Disposes each of the six handles that exists and clears it.
void DisposeOldRoofWork(tb::Handle* h1, tb::Handle* h2, tb::Handle* h3, tb::Handle* h4, tb::Handle* h5,
                        tb::Handle* h6);

// The mesh of an outline of n points with levels rings above it: points (1-based, ring after ring;
// entry 0 unused), the neighbour-list ends (entry v the last neighbour of point v; entry 0 is 0) and
// the neighbours (1-based point numbers, entry 0 unused). False for fewer than three points, a level
// count outside 0 .. 4 or too many points for the levels.
struct OldRoofMesh {
  std::vector<Coord> points;
  std::vector<int16_t> ends;
  std::vector<int16_t> neighbours;
};
bool BuildOldRoofMesh(const std::vector<Coord>& outline, int16_t levels, OldRoofMesh* mesh);

// Whether an outline of n points can have levels levels: 255 / (levels + 1) must exceed n.
bool OldRoofPointsFit(int32_t n, int16_t levels);

// Hands the old roof tool's routine to the tool dispatcher.
void InstallOldRoofTool();
