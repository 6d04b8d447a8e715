// Shared steps of the body generators of 3D runs (basic bodies, cones, spheres): the opening flush and
// reservation, points and normals moved by the current transformation, texture reference points, the
// mirror flip and the closing body bookkeeping. Every entry gives 0 (or an index) or -1111.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

namespace gen_items {

constexpr int16_t kFail = -1111;

struct V3 {
  double x, y, z;
};

// Number of items of a state range (first 0: empty).
int32_t Count(int32_t first, int32_t last);
// The flush that may close the body (solid or open primitive next), the reservation and the polygon switch.
int16_t BeginItems(BodyBuildState* st, bool solid, int32_t verts, int32_t vects, int32_t edges, int32_t pedgs,
                   int32_t pgons);
// Body type, pen and material rules and the solid/open mark of the primitive just made.
void EndItems(BodyBuildState* st, int16_t type, int16_t pen, int16_t material, bool solid);
// Adds the local points moved by tr; the 0-based number of the first, or -1111.
int32_t AddPoints(BodyBuildState* st, const V3* pts, int32_t n, const Transf* tr);
// Adds n points evenly round the local circle of radius r in z = 0, from the x axis counter-clockwise,
// moved by tr; the 0-based number of the first, or -1111.
int32_t AddRingPoints(BodyBuildState* st, double r, int32_t n, const Transf* tr);
// Status of segment i of n of a curved outline: 16, with 32 on the first and 64 on the last.
uint16_t CurveStatus(int32_t i, int32_t n);
// Adds local points as auxiliary vertices of a texture coordinate system of the given kind, unless the
// body already has one (then the kind becomes 99).
int16_t AddCoorPoints(BodyBuildState* st, int16_t kind, const V3* pts, int32_t n, const Transf* tr);
// Reverses the polygons made since pgonsBefore when tr mirrors.
void FlipIfMirrored(BodyBuildState* st, const Transf* tr, int32_t pgonsBefore);
// The polygon material of a script material index (0 in wire models).
int16_t MaterialOf(BodyBuildState* st, int16_t pen, int16_t material, int16_t* mat);
// The local normal n moved by tr: the cofactor image, square to the moved faces (reversed by mirrors).
V3 MovedNormal(const Transf* tr, V3 n);
// tr after a move by (dx, dy): buf filled and returned, or tr itself for no move.
const Transf* ShiftedTransf(const Transf* tr, double dx, double dy, Transf* buf);
// Adds the local normal n moved by tr (the cofactor image, so it stays square to moved faces).
int16_t AddMovedVect(BodyBuildState* st, const Transf* tr, V3 n);

}  // namespace gen_items
