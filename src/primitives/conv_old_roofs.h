// Roofs with stacked levels become one free-form body: the level contours' points as vertices at
// their heights, the edges of the contours and of the roof's connection net, eaves faces between
// the base and the first level, and roof faces (triangles and flat quads) between the levels.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The free-form body of a roof, 1-based lists (entry 0 unused).
struct OldRoofBody {
  struct Edge {
    int32_t v1, v2;
    int32_t p1, p2;  // polygons on each side; 0 free
    int32_t status;  // 1 an edge the net marks (a hidden edge)
  };
  struct Face {
    int32_t count;     // 3 or 4 (the top face: its edge count)
    std::vector<int32_t> edges;  // signed edge numbers: negative runs the edge backwards
  };
  std::vector<Coord3D> verts{Coord3D{}};
  std::vector<Edge> edges{Edge{}};
  std::vector<Face> eavesFaces, roofFaces;
  Face top;
  bool hasTop = false;
  bool orient = false;  // the base contour runs clockwise: faces are sent reversed
};

// Results of building a body.
constexpr int16_t kOldRoofBuilt = 0;
constexpr int16_t kOldRoofNoMem = -1111;
constexpr int16_t kOldRoofUnbuildable = 1;  // the faces cannot be completed
constexpr int16_t kOldRoofBadData = 2;      // the record's levels or its net do not fit together

// The roof's connection net as stored: points (1-based), per point the end of its run of
// connections, the connections, and the marked pairs.
struct OldRoofNet {
  std::vector<Coord> points;
  std::vector<int16_t> ends;
  std::vector<int16_t> conns;
  std::vector<int16_t> pairs;  // two point numbers per pair
};

// Builds the body of the roof from its record and net, checking every count, contour end, range
// and connection first.
int16_t BuildOldRoofBody(const OldRoof& roof, const OldRoofNet& net, OldRoofBody* body);

// Converts the roof (a copy of the record at index). An unbuildable roof is left out with a report
// line. False only when memory fails (the pass stops).
bool ConvOldRoof(int32_t index, const OldRoof& roof);
// The stacked-level roof converter of the pass.
bool ConvOldRoofElem(int32_t index);
