/*
 * Checks the numbers a surface generator was given and adds single vectors, edges and polygons to
 * the body under construction. References handed out for vectors and edges are 1-based, so that a
 * sign can mean reversal and 0 can mean none, while vertex and polygon numbers are 0-based.
 * Failures of the adding functions come back as kFail.
 */
#include "scripthost/surf_gen_frame.h"

#include <cmath>

#include "M/store/model_arrays.h"
#include "geom/model_polygons.h"
#include "geom/planes_matrices.h"
#include "scripthost/model_builder.h"

namespace surf_gen {

bool AllFinite(const double* a, int32_t n) {
  if (n < 0 || (n > 0 && a == nullptr)) return false;
  for (int32_t i = 0; i < n; i++) {
    if (!std::isfinite(a[i])) return false;
  }
  return true;
}

bool AllFinite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

bool CountsFit(std::initializer_list<int64_t> counts) {
  int64_t sum = 0;
  for (int64_t c : counts) {
    // Bounding each count before adding it keeps the 64-bit sum from overflowing.
    if (c < 0 || c > kMaxModelItems) return false;
    sum += c;
  }
  return sum <= kMaxModelItems;
}

uint16_t ClassifyRefs(const BodyBuildState* st, int32_t n, const int32_t* refs) {
  // Edge references start at 1, hence the base one below the body's first edge; vertex numbers
  // start at 0.
  return static_cast<uint16_t>(ClassifyPgon(n, refs, st->edgeFirst - 1, st->vertFirst, GetEdge, GetVert));
}

int32_t AddPgonCalcNormal(BodyBuildState* st, int16_t material, int32_t n, const int32_t* refs, uint16_t status) {
  double x = 0, y = 0, z = 0;
  if (CalcPgonNormal(st, n, refs, &x, &y, &z) != 0) return kFail;
  int32_t vect = 0;
  if (FindOrAddRecentVect(st, x, y, z, &vect) != 0) return kFail;
  int32_t pgon = 0;
  if (AddStatePgon(st, material, 0, vect, n, refs, status, &pgon) != 0) return kFail;
  return pgon;
}

int16_t FindOrAddRecentVect(BodyBuildState* st, double x, double y, double z, int32_t* out) {
  // Only the last few vectors are compared: neighbouring faces of one plane share theirs, and a body
  // of many faces is not searched whole for each.
  constexpr int32_t kRecent = 4;
  int32_t vect = 0;
  // A vectFirst of 0 means the body has no vectors yet. With vectors 11..20, numbers 20 down to 17
  // are compared; a match at 18 gives 8, an opposite one -8.
  for (int32_t i = st->vectLast; st->vectFirst != 0 && i >= st->vectFirst && i > st->vectLast - kRecent && vect == 0;
       i--) {
    ModelVect* v;
    GetVect(&v, i);
    if (std::fabs(v->x - x) < 0.000001 && std::fabs(v->y - y) < 0.000001 && std::fabs(v->z - z) < 0.000001)
      vect = i - st->vectFirst + 1;
    else if (std::fabs(v->x + x) < 0.000001 && std::fabs(v->y + y) < 0.000001 && std::fabs(v->z + z) < 0.000001)
      vect = -(i - st->vectFirst + 1);
  }
  if (vect == 0) {
    const int32_t rel = AddStateVect(st, x, y, z);
    if (rel < 0) return kFail;
    vect = rel + 1;
  }
  *out = vect;
  return 0;
}

namespace {

// The moved direction scaled to unit length; false for a null or non-finite one.
bool MovedUnit(const Transf* tr, gen_items::V3 n, gen_items::V3* out) {
  const gen_items::V3 m = gen_items::MovedNormal(tr, n);
  const double l = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
  // Written as a negated comparison so that a NaN length fails too.
  if (!(l > 1e-12) || !std::isfinite(l)) return false;
  *out = gen_items::V3{m.x / l, m.y / l, m.z / l};
  return true;
}

}  // namespace

int32_t AddUnitVect(BodyBuildState* st, const Transf* tr, gen_items::V3 n) {
  gen_items::V3 u{};
  if (!MovedUnit(tr, n, &u)) return kFail;
  const int32_t rel = AddStateVect(st, u.x, u.y, u.z);
  return rel < 0 ? kFail : rel + 1;
}

// Unlike FindOrAddRecentVect this looks through the body's vectors with FindBodyVect, and it
// scales the direction itself.
int16_t FindOrAddUnitVect(BodyBuildState* st, const Transf* tr, gen_items::V3 n, int32_t* out) {
  gen_items::V3 u{};
  if (!MovedUnit(tr, n, &u)) return kFail;
  *out = st->vectFirst != 0 ? FindBodyVect(st, u.x, u.y, u.z, true) : 0;
  if (*out != 0) return 0;
  const int32_t rel = AddStateVect(st, u.x, u.y, u.z);
  if (rel < 0) return kFail;
  *out = rel + 1;
  return 0;
}

int32_t AddLaterEdge(BodyBuildState* st, int16_t pen, int32_t from, int32_t to, uint16_t status) {
  // The 0 must stay out of a polygon's reference list, where it separates contours.
  if (from == to) return 0;
  const int32_t later = LaterPgon(st);
  const int32_t rel = AddStateEdge(pen, from, to, later, later, status, st);
  return rel < 0 ? kFail : rel + 1;
}

bool Coplanar4(gen_items::V3 a, gen_items::V3 b, gen_items::V3 c, gen_items::V3 d) {
  return AreCoplanar4(Coord3D{a.x, a.y, a.z}, Coord3D{b.x, b.y, b.z}, Coord3D{c.x, c.y, c.z},
                      Coord3D{d.x, d.y, d.z});
}

}  // namespace surf_gen
