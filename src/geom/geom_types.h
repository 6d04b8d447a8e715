// The value types of plan and 3D geometry.
//
// Doubles in model units (metres) and radians, counter-clockwise positive from the positive x axis.
// These records are stored raw in plan files and record-heap blocks, so their layouts are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

struct Coord {
  double x;
  double y;
};

struct Coord3D {
  double x;
  double y;
  double z;
};

// Axis-parallel extent. May be inverted (min above max) while it is grown from nothing.
struct Box {
  double xMin;
  double yMin;
  double xMax;
  double yMax;
};

// The plan box first, then the height range.
struct Box3D {
  double xMin;
  double yMin;
  double xMax;
  double yMax;
  double zMin;
  double zMax;
};

// A segment, an infinite line through two points, or a pair of result points.
struct LineSeg {
  Coord beg;
  Coord end;
};

struct LineSeg3D {
  Coord3D beg;
  Coord3D end;
};

// The radius may be stored negative by callers; box routines use its absolute value.
struct Circle {
  Coord centre;
  double radius;
};

// One curved edge of a polygon: the edge from point begInd to point endInd (begInd + 1) sweeps
// arcAng radians, positive counter-clockwise, never 0 and below 2*pi in magnitude.
struct PolyArc {
  int32_t begInd;
  int32_t endInd;
  double arcAng;
};

// Points and boxes of older stored data, in single precision.
struct FCoord {
  float x;
  float y;
};

struct FBox {
  float xMin;
  float yMin;
  float xMax;
  float yMax;
};

// Three points of a plane.
struct Tri3D {
  Coord3D p1;
  Coord3D p2;
  Coord3D p3;
};

// The plane nx*x + ny*y + nz*z = d; planes made by the library have a unit normal.
struct Plane3D {
  double nx;
  double ny;
  double nz;
  double d;
};

struct Sphere {
  Coord3D centre;
  double radius;
};

// An ellipse: radius along its axis, radius across it, and the direction of the axis.
struct Ellipse {
  Coord centre;
  double radiusAlong;
  double radiusAcross;
  double axisAng;
};

static_assert(sizeof(Coord) == 16 && offsetof(Coord, y) == 8);
static_assert(sizeof(Coord3D) == 24 && offsetof(Coord3D, z) == 16);
static_assert(sizeof(Box) == 32 && offsetof(Box, yMin) == 8 && offsetof(Box, xMax) == 16 &&
              offsetof(Box, yMax) == 24);
static_assert(sizeof(Box3D) == 48 && offsetof(Box3D, zMin) == 32 && offsetof(Box3D, zMax) == 40);
static_assert(sizeof(LineSeg) == 32 && offsetof(LineSeg, end) == 16);
static_assert(sizeof(LineSeg3D) == 48 && offsetof(LineSeg3D, end) == 24);
static_assert(sizeof(Circle) == 24 && offsetof(Circle, radius) == 16);
static_assert(sizeof(PolyArc) == 16 && offsetof(PolyArc, endInd) == 4 && offsetof(PolyArc, arcAng) == 8);
static_assert(sizeof(FCoord) == 8 && offsetof(FCoord, y) == 4);
static_assert(sizeof(FBox) == 16 && offsetof(FBox, yMax) == 12);
static_assert(sizeof(Plane3D) == 32 && offsetof(Plane3D, d) == 24);
