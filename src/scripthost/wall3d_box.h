// The body of a straight wall piece without openings: a prism over a quadrilateral footprint in the
// wall's local frame (length x, thickness y, height z), appended to the body under construction.
//
// The x1/x2 side lies at y = 0 and the x4/x3 side at y = t for either sign of t, as in the wall body
// with openings; the first-face material and the masks' first-face bits belong to the face with the
// smaller y. A piece thinner than 0.00001 is a single face.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

// Side mask bits (side 1 bottom, 2 end, 3 top, 4 start): the side's edge on the first face, the
// edge across the thickness where the side begins, its edge on the second face, its own polygon.
enum : uint16_t {
  kWallMaskFace1Edge = 0x1,
  kWallMaskAcrossEdge = 0x2,
  kWallMaskFace2Edge = 0x4,
  kWallMaskSidePgon = 0x8,
};

constexpr int16_t kWallBoxBodyType = 3100;

// 0, or -1111 (status bit 0x8000) when the model has no room; nothing is appended then.
int16_t MakeWallBox(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                    double height, double x1, double x2, double x3, double x4, double t, uint16_t mask1,
                    uint16_t mask2, uint16_t mask3, uint16_t mask4, const Transf* tr, BodyBuildState* st);

// Body bookkeeping shared by the wall builders: body type (type when nothing was built, else mixed),
// pen rule, material rule on matHoriz (with polygons only), and the many-materials bit when the four
// materials differ.
void WallBodyBookkeeping(BodyBuildState* st, int16_t type, int16_t pen, int16_t matFace1, int16_t matFace2,
                         int16_t matHoriz, int16_t matEnds);

// The transformation that builds a piece of negative thickness as the mirror image (in y) of one of
// positive thickness: tr applied after the mirror y -> -y, with its status computed.
void MirrorYTransf(const Transf* tr, Transf* out);
