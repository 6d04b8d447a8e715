// Shared steps of the surface generators (FPRISM_, PYRAMID, REVOLVE, SWEEP, TUBE, RULED, MESH, COONS):
// the checks of their untrusted counts and numbers, polygons whose normal comes from their own edges,
// the polygon status from the outline's shape, and coplanarity of four body vertices. They build on
// the common generator steps of gen_items (flush and reserve, moved points and normals, the mirror
// flip and the closing bookkeeping).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "geom/transformations.h"
#include "script/body_build_state.h"
#include "scripthost/gen_items.h"

namespace surf_gen {

constexpr int16_t kFail = -1111;
// The most points of one profile, path, curve or grid row a generator takes from a script.
constexpr int32_t kMaxSurfPoints = 1 << 20;
// The most arc segments of one curved profile.
constexpr int32_t kMaxSurfSegments = 16384;
// Coincident points and lengths.
constexpr double kSame = 0.00001;

// True when all n values are finite (a null array counts as finite only for n 0).
bool AllFinite(const double* a, int32_t n);
// True when every value is finite.
bool AllFinite(std::initializer_list<double> values);
// True when the item counts together stay within what one body of the model can hold (the counts
// come from scripts: products are formed in 64 bits before they are compared).
bool CountsFit(std::initializer_list<int64_t> counts);

// The status bits of a polygon from its edge references (0 between contours): smooth outline edges,
// a concave outline and holes.
uint16_t ClassifyRefs(const BodyBuildState* st, int32_t n, const int32_t* refs);
// A polygon whose normal follows its first contour's turning sense, reusing an equal (or opposite)
// vector among the body's last few. Its 0-based number within the body, or -1111 (status bit 0x8000 set when the
// model refused an item; a contour that spans no plane gives -1111 alone).
int32_t AddPgonCalcNormal(BodyBuildState* st, int16_t material, int32_t n, const int32_t* refs, uint16_t status);
// The body's vector equal to the unit (x, y, z) or to its opposite among the last few made, else a new
// one, as a signed 1-based number into *out (which may itself be -1111). 0, or -1111 on failure.
int16_t FindOrAddRecentVect(BodyBuildState* st, double x, double y, double z, int32_t* out);
// Adds the unit vector of local direction n moved as a normal by tr; its 1-based number within the
// body, or -1111 (a null direction too).
int32_t AddUnitVect(BodyBuildState* st, const Transf* tr, gen_items::V3 n);
// The same, reusing a vector of the body that equals it or its opposite: the signed 1-based number
// into *out. 0, or -1111.
int16_t FindOrAddUnitVect(BodyBuildState* st, const Transf* tr, gen_items::V3 n, int32_t* out);
// Status of edge i of a run of count edges: bit, with firstBit on the first and lastBit on the last
// (smooth runs 6, 2 ... 2, 10 and 14 alone; curved outlines 48, 16 ... 16, 80).
inline uint16_t RunStatus(int32_t i, int32_t count, uint16_t bit = 2, uint16_t firstBit = 4, uint16_t lastBit = 8) {
  return static_cast<uint16_t>(bit | (i == 0 ? firstBit : 0) | (i == count - 1 ? lastBit : 0));
}
// An edge between two body vertices whose polygons are found later: its signed 1-based reference, 0
// for a null edge (both ends one vertex, nothing made), or -1111.
int32_t AddLaterEdge(BodyBuildState* st, int16_t pen, int32_t from, int32_t to, uint16_t status);
// Whether the four local points lie in one plane.
bool Coplanar4(gen_items::V3 a, gen_items::V3 b, gen_items::V3 c, gen_items::V3 d);
// Sets the texture reference kind of a generator that computes no reference vertices.
inline void NoCoorRefs(BodyBuildState* st) { st->coorKind = 99; }
// The edge polygon reference for relative polygon f of a body that gets polygons, else -1.
inline int32_t PgonRef(const BodyBuildState* st, int32_t pgonBase, int32_t f) {
  return st->modelKind != 0 && f >= 0 ? pgonBase + f : -1;
}
// The placeholder of an edge whose polygons are found later (-1 in wire models).
inline int32_t LaterPgon(const BodyBuildState* st) { return st->modelKind != 0 ? -2 : -1; }

}  // namespace surf_gen
