// Roof plane generation over a plan polygon with holes: a shrinking wavefront. Every vertex moves
// inwards along the bisector of its two edges so that every edge moves parallel to itself by the same
// distance while the height grows with that distance times the tangent of the level's slope. A step
// search finds the events (an edge shrinking to nothing, a vertex running into an opposite edge), the
// moved polygon is cleaned and split into rings, and the work goes on ring by ring. Every step leaves
// one piece per edge; roof_pieces joins the pieces of one plane into a roof plane or model polygons.
//
// Angles are radians inside and degrees at the interface; the outline runs counter-clockwise and the
// holes clockwise. Heights inside are relative to the first level's height (the base).
#pragma once

#include <cstdint>

#include "base/dyn_arrays.h"
#include "geom/geom_types.h"

// Edge flags.
constexpr int16_t kRoofEdgeHole = 0x0001;
constexpr int16_t kRoofEdgeReflex = 0x0002;
constexpr int16_t kRoofEdgeCollapse = 0x0004;
constexpr int16_t kRoofEdgeLast = 0x0008;
constexpr int16_t kRoofEdgeShort = 0x0010;
constexpr int16_t kRoofEdgeTaken = 0x1000;

// One vertex of the wavefront and the edge that leaves it.
struct RoofEdge {
  int16_t flags;
  int32_t remap;     // new index after a compaction (-1 removed)
  int32_t prev, next;
  int32_t pointNum;  // 1-based number of the given polygon point the edge starts at
  Coord3D begin;     // where the vertex stood at the start of the step
  double a, b, c;    // the edge's line a x + b y + c = 0, normalised (0 for a short edge)
  double dir;        // edge direction in [0, 2 pi)
  double bis;        // bisector angle at the vertex
  double la, lb, lc; // the bisector's line through the begin point
  double collapse;   // distance at which the edge shrinks to nothing, -1.11 never
  Coord3D cur;       // after the trial move
  double splitFrac, splitPar;
  int32_t hitEdge, hitCount;
};

// One piece per edge per step.
constexpr int16_t kRoofPieceUsed = 0x1000;
struct RoofPiece {
  int16_t flags;
  int16_t kind;  // 3 triangle (the edge collapsed), 4 quadrilateral
  int32_t pointNum, step, level;
  double slope;  // degrees
  Coord3D begin;
  double beginSide;
  Coord3D nextBegin;
  double nextHip;
  Coord3D nextCur;
  double topAngle;
  Coord3D cur;
  double hip;
};

// A flat polygon closing a level of slope 0: count points (tb handles of count + 1 Coords, 1-based,
// and of count int16 marks, -1 at each contour's last point), its height over the base and the side
// angle of its edges.
constexpr int16_t kRoofFlatRemoved = 0x1000;
struct RoofFlatPiece {
  int16_t flags;
  int16_t count;
  int32_t level;
  double height;
  tb::Handle points;
  tb::Handle marks;
  double side;
};

// The heights and slopes above any last level.
constexpr double kRoofNoLimit = 1e35;
// Largest vertex count the generator takes (the pieces and flat polygons count in int16 and int32).
constexpr int32_t kRoofMaxPoints = 30000;

// What a generation hands to its output: the sorted pieces and the flat pieces.
struct RoofGenResult {
  DynArr pieces;  // RoofPiece
  DynArr flats;   // RoofFlatPiece
};

// The wavefront over polygon points (1-based; contourEnds[0] = 0 and contourEnds[k] the index of
// contour k's closing point, which repeats its first). Pieces and flats must be initialised DynArrs.
// Heights are the level heights (the first is the base height), slopes in degrees, eaveCut the
// first plane angle's mode (0 the first slope + 90, 2 the first slope, else 90; -1 for 90 without a
// mode). 0, or -1111 when nLevels < 1, the polygon has fewer than three edges, a value is not finite,
// the overhang makes the polygon invalid or memory runs out. On -1111 the arrays are emptied.
int16_t RunRoofGen(const Coord* points, const int32_t* contourEnds, int32_t nPoints, int32_t nContours,
                   int32_t nLevels, const double* heights, const double* slopes, double overhang,
                   int16_t eaveCut, RoofGenResult* out);

// The roof tool's entry: generates and makes one roof plane per plane (roof_pieces' MakeRoofPlanes
// and MakeFlatRoofPlanes). perpThick is handed through (the planes take their thickness from the
// roof settings). 0 or -1111.
int16_t GenRoofPlanes(const Coord* points, const int32_t* contourEnds, int32_t nPoints, int32_t nContours,
                      int32_t nLevels, const double* heights, const double* slopes, double perpThick,
                      double overhang, int16_t eaveCut);

// Fills one edge per polygon point (the contours' closing points excepted): flags 0 for the first
// contour, 1 for the others, 8 added on each contour's last edge; links closing each contour; the
// begin and current point; split fraction 1.0, split parameter 1.1, no hit edge. The edge count.
int32_t InitRoofEdges(const Coord* points, const int32_t* contourEnds, int32_t nPoints, int32_t nContours,
                      RoofEdge* edges);

// The hip angle (radians) of a vertex whose bisector is phi off its edge direction, at the slope.
double RoofHipAngle(double phi, double slope);

// atan2 with both arguments tiny giving 0.
double ArcTan2(double y, double x);

// Classifies a vertex by its begin point and its neighbours' (within 1e-10 for coinciding points,
// 0.001 for the cross product): 0 a corner, 1 straight on, 2 a spike whose outgoing edge is the
// shorter, 3 a spike whose outgoing edge is not, 4 the neighbours coincide, 5 on the previous point,
// 6 on the next point.
int16_t RoofClassify(Coord p, Coord v, Coord n);

// Frees the flat pieces' handles and empties both arrays (they stay usable).
void ClearRoofGenResult(RoofGenResult* out);
