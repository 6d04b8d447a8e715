// Roof pieces to roof planes and model polygons: the generator (roof_gen) leaves one piece per edge
// and step; the pieces of one plane (an edge carried through the following steps, with every piece
// that rests on the top edge of the one below) are joined into one plane polygon. For the roof tool
// each polygon becomes a roof plane; for a model body, model polygons with heights on the plane.
//
// The makers live above this layer: the roof plane maker, the model polygon emitter and the body's
// normal are hooks, filled at start-up by the tools and the script host.
#pragma once

#include <cstdint>

#include "base/dyn_arrays.h"
#include "geom/geom_types.h"

struct RoofOutputHooks {
  // Makes a roof plane over n points (not closed) with a side angle per edge starting at each point,
  // the pivot line and its height and the slope in degrees (vertical: the thickness is measured
  // vertically). The new roof's index, 0 when none was made.
  int32_t (*newRoofPlane)(int32_t n, const Coord* points, const double* sides, const int16_t* sideKinds,
                          const Coord* pivotBeg, const Coord* pivotEnd, double pivotHeight, double slope,
                          bool vertical) = nullptr;
  // Hands one edge a -> b of a model polygon to the body being built: code 2 starts a polygon, 3 an
  // edge, 5 the last edge of a contour (another follows), 4 the last edge (the polygon is made). flat
  // marks the polygons of flat pieces; the tags are the points' level tags. 0 or -1111.
  int16_t (*emitModelPolygon)(void* body, int16_t code, bool flat, const Coord3D* a, const Coord3D* b, int32_t tagA,
                              int32_t tagB) = nullptr;
  // Registers a normal with the model for the body: its index, or -1111 when refused.
  int32_t (*addModelNormal)(void* body, double x, double y, double z) = nullptr;
  // Makes the model vector vect the body's current normal (and its first one when it has none).
  void (*setBodyNormal)(void* body, int32_t vect) = nullptr;
};
RoofOutputHooks& RoofOutput();

// The roof tool's planes: one roof plane per plane polygon. points is the given polygon (1-based,
// nPoints), whose edges give the pivot lines of pieces that start below the base.
void MakeRoofPlanes(DynArr* pieces, const Coord* points, double baseHeight, int32_t nPoints, double tol);
// One roof plane of slope 0 per flat piece not removed (its outline; holes of flat tops stay closed).
void MakeFlatRoofPlanes(DynArr* flats, double baseHeight);
// Disposes the point and mark handles of every flat piece not removed.
void FreeFlatPieces(DynArr* flats);

// Model polygons of the plane polygons and of the flat pieces for a body; every point is divided by
// scale. A point's tag is its plane's level, the level below for the eave's points; a flat piece's
// points carry the level below it too, as they lie on the top of the planes below. 0, or -1111 when
// the emitter refused an edge.
int16_t MakeRoofBodies(DynArr* pieces, void* body, double tol, double baseHeight, double scale);
int16_t MakeFlatRoofBodies(DynArr* flats, void* body, double baseHeight, double scale);

// A plane polygon under construction.
struct RoofPlanePoly {
  int32_t count = 0;
  Coord* points = nullptr;  // room for 4 x the pieces
  double* sides = nullptr;
  int32_t capacity = 0;
};

// Adds to poly the pieces of the given step (and recursively the steps above) that rest on the
// segment from segStart to segEnd, after the piece at index from (1-based in pieces); true when
// pieces of that step and level were found for the point number.
bool ChainRoofPieces(DynArr* pieces, int32_t from, int32_t pointNum, int32_t step, int32_t level, Coord segStart,
                     Coord segEnd, double side, RoofPlanePoly* poly, double tol);
// Takes the unused candidate that rests on the segment nearest its start and adds its points: its
// index, or -1.
int32_t NextRoofPiece(DynArr* pieces, const int32_t* candidates, int32_t nCandidates, Coord segStart, Coord segEnd,
                      RoofPlanePoly* poly, double tol);
// Removes repeated, straight-through and spike points (cyclically), handing side values on as the
// point classes say.
void MergePlanePoints(int32_t* count, Coord* points, double* sides);

// Joins the pieces of the plane that starts with the unused piece at index i into poly (the
// joining steps shared by the roof planes and the bodies).
void JoinRoofPlane(DynArr* pieces, int32_t i, RoofPlanePoly* poly, double tol);
