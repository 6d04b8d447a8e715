// Polygons with holes and arc edges: standard orientation, containment of closed chains, building
// polygons from the chains of a cut, and cleaning such a result.
//
// Arrays as everywhere in the geometry library: 1-based coordinates whose contours repeat their first
// point, a contour-end array whose entry 0 is 0, and a 0-based arc array keyed by begin index. Results
// with several polygons add a polygon-end array: entry 0 is 0, entry k the number of the last contour
// of polygon k; a polygon's first contour is its outline, the others are holes.
//
// Two int32 point maps travel with the coordinates so that each point can be traced back to the
// element's polygon before the operation: the edge map (the source point at which the edge leaving
// the point began) and the vertex map (the source vertex, negative once the contour was reversed, 0
// for points made by a cut).
//
// A chain list is a 1-based int32 array of point numbers in which a 0 ends a chain; a negative entry
// marks a point where a contour left the kept side of a cut (its absolute value is the point number).
// A chain is closed implicitly.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Index in arcs[0 .. nArcs - 1] of the arc whose begin index is begInd, or -1 (a straight edge).
int32_t FindPolyArc(int32_t nArcs, const PolyArc* arcs, int32_t begInd);

// Twice the enclosed area of the contour first..end with its sign turned: negative for a
// counter-clockwise contour. Arc edges count with their bulge.
double ContourOrientSum(int32_t first, int32_t end, const Coord* coords, int32_t nArcs,
                        const PolyArc* arcs);

// Outline counter-clockwise, holes clockwise, reversing contours in place together with their maps
// and arcs. 0, or 4 as soon as a contour encloses (arcs included) less than 1e-10 in absolute value;
// the contours before it have been changed. Either map may be nil.
int16_t NormPolyOrient(int32_t nContours, const int32_t* contourEnds, int32_t nPoints, Coord* coords,
                       int32_t nArcs, PolyArc* arcs, int32_t* edgeMap, int32_t* vertexMap);

// Whether chain A lies inside the polygon of chain B, by the winding angle of B about the points of
// A; nA and nB count the chain's points plus one. A point on B's boundary gives no verdict and the
// next point of A is tried; when no point decides, the answer is true.
bool IsChainInside(int32_t nA, const int32_t* chainA, int32_t nB, const int32_t* chainB,
                   const Coord* coords, int32_t nArcs, const PolyArc* arcs);

// The output of a polygon building step. Arrays are the caller's, large enough for the result; the
// counts start at 0 and entry 0 of both end arrays is 0. nPoints is the last coordinate index used.
struct PolyOut {
  int32_t nPolys;
  int32_t* polyEnds;
  int32_t nContours;
  int32_t* contourEnds;
  int32_t nPoints;
  Coord* coords;
  int32_t nArcs;
  PolyArc* arcs;
  int32_t* edgeMap;
  int32_t* vertexMap;
};

// Appends one chain as one contour: chain[1] .. chain[n - 1] and then chain[1] again, each point with
// its two map values; an arc that begins at one of the first n - 1 points in the input is carried
// over to the new index.
void AppendChain(int32_t n, const int32_t* chain, const Coord* coords, int32_t nArcs,
                 const PolyArc* arcs, const int32_t* edgeMap, const int32_t* vertexMap, PolyOut* out);

// Appends the chains of the list (entries 1 .. listCount) as polygons with holes. Returns the number
// of polygons (the number of chains when they all went into one polygon), or -1111 when the list has
// fewer than 3 entries or starts with 0, or when memory for the chain table is short.
int32_t AssembleCutPolys(int32_t nExits, int32_t listCount, const int32_t* chainList,
                       const Coord* coords, int32_t nArcs, const PolyArc* arcs,
                       const int32_t* edgeMap, const int32_t* vertexMap, PolyOut* out);

// Clean-up of a result in place: points equal to their successor (|dx| + |dy| within 1e-10) go, then
// contours of fewer than 4 entries (unless 3 entries with an arc edge), then polygons left without
// contours.
void CleanCutPolys(PolyOut* poly);
