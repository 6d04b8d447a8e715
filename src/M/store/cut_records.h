// The cutting records of the model: a half-space (everything on the positive side of a plane is
// removed) or a bounded half-space, as the view code fills them for the planes of a view frame.
//
// The record is zeroed before it is filled, so every field an operation does not name is zero. The
// prism arrays are owned by the record; the view code never makes prisms.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Kind flags.
constexpr uint16_t kCutBodyAttrs = 0x0010;  // cut faces take the colour and material of the body
constexpr uint16_t kCutBounded = 0x0020;
constexpr uint16_t kCutOpenBound = 0x0040;
constexpr uint16_t kCutPrism = 0x0080;
constexpr uint16_t kCutOff = 0x8000;

struct CutRec {
  uint16_t kind;
  uint16_t sectionFlags;
  int16_t colour;
  int16_t material;
  int16_t effMaterial;
  double a, b, c;       // unit normal of the main plane
  double d;             // removed side: a x + b y + c z > d
  Coord3D point;        // a point of both planes (bounded kinds)
  Coord3D normal2;      // second normal (bounded kinds)
  double d2;
  double depth;
  Coord3D edgeDir;      // main normal x second normal
  int32_t outlineCount;
  Coord3D* sideNormals;
  Coord3D* outline;
  Coord3D direction;
};

// Zeroes the record and stores the plane a x + b y + c z = d, (a, b, c) and d divided by the normal's
// length when its square exceeds 0.00001.
void SetPlaneRec(CutRec* rec, double a, double b, double c, double d);
// Zeroes the record and fills it as a bounded half-space (kind 0x0020): the plane of the axis through
// the point, bounded along the direction by a slab of the given size; axis and direction are
// normalised when their squares exceed 0.00001.
void SetCylinderRec(CutRec* rec, const double* axis, const double* point, const double* dir, double size);
// With all set: kind bit 0x0010, colour and material 1, effective material c; otherwise the three
// words as given.
void SetPlaneRecFlags(CutRec* rec, bool all, int16_t a, int16_t b, int16_t c);
