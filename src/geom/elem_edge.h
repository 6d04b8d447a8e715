// The element edge record: one straight or curved edge of an element, in the layout of an arc
// element record (208 bytes), so that an arc record can be copied into it whole.
//
// The geometry routines read the centre, radius, begin angle, begin and end points and the clockwise
// byte. The leading 48 bytes (the common element header and its two ids) and the other fields are
// kept as bytes here: geometry knows nothing of the element tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geom/geom_types.h"

struct ElemEdge {
  uint8_t head[48];     // element header and the two ids every record carries
  char text[16];
  Box extent;
  Coord centre;
  double radius;
  double reserved1[2];
  double begAng;
  double endAng;
  Coord begPt;
  Coord endPt;
  int32_t arrow;
  uint8_t byte188;
  uint8_t clockwise;    // non-zero: the arc runs clockwise from begPt to endPt (the Arc record's byte)
  uint8_t flags[2];
  int16_t lineType;
  int16_t reserved2;
  int32_t reserved3[3];
};

static_assert(sizeof(ElemEdge) == 208);
static_assert(offsetof(ElemEdge, extent) == 64);
static_assert(offsetof(ElemEdge, centre) == 96);
static_assert(offsetof(ElemEdge, radius) == 112);
static_assert(offsetof(ElemEdge, begAng) == 136);
static_assert(offsetof(ElemEdge, endAng) == 144);
static_assert(offsetof(ElemEdge, begPt) == 152);
static_assert(offsetof(ElemEdge, endPt) == 168);
static_assert(offsetof(ElemEdge, arrow) == 184);
static_assert(offsetof(ElemEdge, clockwise) == 189);
static_assert(offsetof(ElemEdge, lineType) == 192);
