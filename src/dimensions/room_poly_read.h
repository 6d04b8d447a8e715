// A room's (or any element's) polygon copied out of its POLY block and checked, for the room
// computations that walk its contours: the points 1-based (entry 0 unused, each contour repeating its
// first point), the contour ends (entry 0 is 0, then the last point of each contour) and the arcs.
//
// The block is data read from a file: contour ends that do not rise or that pass the points, and arcs
// whose begin index does not name an edge, make the polygon unsound rather than being followed.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"

struct RoomPolyData {
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;

  int32_t nContours() const { return static_cast<int32_t>(ends.size()) - 1; }
  int32_t nPoints() const { return static_cast<int32_t>(coords.size()) - 1; }
  int32_t First(int32_t k) const { return ends[static_cast<size_t>(k) - 1] + 1; }  // contour k, 1-based
  int32_t Last(int32_t k) const { return ends[static_cast<size_t>(k)]; }
  const Coord& P(int32_t i) const { return coords[static_cast<size_t>(i)]; }
  // The signed sweep of the arc that begins at point i; 0 for a straight edge.
  double ArcAt(int32_t i) const;
};

// False, with out emptied, when the block is missing or unsound (no contour, a contour of fewer than
// two points, ends that do not rise or pass the points, an arc off an edge or of no sweep).
bool ReadRoomPoly(int32_t polyInd, RoomPolyData* out);
