/*
 * Builds faceted round bodies: frustums with level or slanted ends, tubes that end on a cylinder
 * or an ellipsoid, and pointed cones. MakeFrustum has its points worked out in local coordinates
 * before it writes to the body; MakeCone writes its ring and apex directly and hands its
 * degenerate cases on. Both add vertices, texture points, normals, edges and polygons in that
 * order. Edges name polygons that do not exist yet, by numbers computed in advance, so the order
 * in which items are added must match the numbering lambdas.
 */
#include "scripthost/cone_body.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/fail_code.h"
#include "scripthost/basic_bodies.h"
#include "scripthost/gen_items.h"
#include "scripthost/model_builder.h"

namespace {

// Heights and radii below this count as missing, and radii closer together than this count as
// equal.
constexpr double kTiny = 0.00001;
constexpr int32_t kMaxRing = 360;

gen_items::V3 Sub(gen_items::V3 a, gen_items::V3 b) { return gen_items::V3{a.x - b.x, a.y - b.y, a.z - b.z}; }
gen_items::V3 Cross(gen_items::V3 a, gen_items::V3 b) {
  return gen_items::V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
bool Finite(gen_items::V3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v scaled to unit length; a vector too short to give a direction is replaced by the fallback so that
// facet and normal numbers stay aligned.
gen_items::V3 UnitOr(gen_items::V3 v, gen_items::V3 fallback) {
  const double len2 = v.x * v.x + v.y * v.y + v.z * v.z;
  // Written as a negated comparison so that NaN also ends in the fallback.
  if (!(len2 > 1e-10) || !std::isfinite(len2)) return fallback;
  const double f = 1 / std::sqrt(len2);
  return gen_items::V3{v.x * f, v.y * f, v.z * f};
}

uint16_t RingStatus(int32_t i, int32_t n) { return n >= 6 ? gen_items::CurveStatus(i, n) : 0; }
// From six segments on, side edges carry status 2, with bit 4 added on the first and bit 8 on the
// last: for n = 8, edge 0 gets 6, edge 7 gets 10. With fewer segments they get 0.
uint16_t SideStatus(int32_t i, int32_t n) {
  if (n < 6) return 0;
  return static_cast<uint16_t>(i == 0 ? 6 : i == n - 1 ? 10 : 2);
}

int16_t Failed(BodyBuildState* st) {
  st->status |= kBodyAddFailed;
  return kFail;
}

// The bottom and top points of every angle of a frustum-like shape, before the transformation.
struct Outline {
  int16_t form = 0;  // the internal kind
  bool bottom = true, top = true;
  std::vector<gen_items::V3> b, t;
  gen_items::V3 bottomNormal{0, 0, -1}, topNormal{0, 0, 1};
  gen_items::V3 coor[4]{};
  int16_t coorKind = 24;
};

// Computes the outline; false for values that give no finite points.
bool MakeOutline(int16_t kind, const double p[6], int32_t n, Outline* o) {
  const bool cone = kind == kFrustumCone;
  o->form = kind;
  double za = 0;
  if (cone) {
    const double h = p[0], r1 = p[1], r2 = p[2];
    // The order of these tests matters. A missing height wins over equal radii, and equal radii
    // are sorted out before za divides by r1 - r2.
    if (h < kTiny) o->form = kFrustumFlat;
    else if (std::fabs(r1 - r2) < kTiny) o->form = kFrustumCylinder;
    else if (std::fabs(r1) < kTiny) o->form = kFrustumApexBelow;
    o->bottom = r1 > kTiny;
    o->top = r2 > kTiny;
    if (!o->bottom && !o->top) return false;
    // Height at which the side lines meet the axis: r1 = 4, r2 = 2, h = 3 give 4 * 3 / 2 = 6. When
    // r2 is the larger radius it is negative, below the base.
    if (o->form == kFrustumCone) za = r1 * h / (r1 - r2);
  }
  const double a1 = p[3], a2 = p[4];
  for (int32_t i = 0; i < n; i++) {
    const double th = 2 * M_PI * i / n, c = std::cos(th), s = std::sin(th);
    gen_items::V3 b{}, t{};
    switch (o->form) {
      case kFrustumFlat:
        b = gen_items::V3{p[1] * c, p[1] * s, 0}, t = gen_items::V3{p[2] * c, p[2] * s, 0};
        break;
      case kFrustumCylinder: {
        const double r = p[1];
        // The ring lies in the plane z = x * cot(a1), so a right angle gives a level end. For r =
        // 2 and 45 degrees the point at angle 0 has z = 2.
        b = gen_items::V3{r * c, r * s, r * c * std::cos(a1) / std::sin(a1)};
        t = gen_items::V3{r * c, r * s, p[0] + r * c * std::cos(a2) / std::sin(a2)};
        break;
      }
      case kFrustumApexBelow: {
        const double h = p[0], r2 = p[2], hs = h * std::sin(a2);
        // q stretches the line from the apex through the level ring point until it meets the
        // slanted plane z = h + x * cot(a2). For h = 4, r2 = 2, 45 degrees and c = 1, q = 4 / (4 -
        // 2) = 2 gives the point (4, 0, 8), and 8 = 4 + 4.
        const double q = hs / (hs - c * r2 * std::cos(a2));
        b = gen_items::V3{0, 0, 0}, t = gen_items::V3{q * r2 * c, q * r2 * s, q * h};
        break;
      }
      case kFrustumCone: {
        const double h = p[0], r1 = p[1], r2 = p[2], dr = r1 - r2;
        // a and bb are positions on the side line, 1 at the level bottom ring and 0 at the meeting
        // point za. With a right angle at the top, bb is r2 / r1: for r1 = 4, r2 = 2, h = 3 it is
        // 0.5, giving radius 2 at z = (1 - 0.5) * 6 = 3.
        const double a = h * std::sin(a1) / (c * dr * std::cos(a1) + h * std::sin(a1));
        const double bb = r2 * h * std::sin(a2) / (c * r1 * dr * std::cos(a2) + r1 * h * std::sin(a2));
        b = gen_items::V3{a * r1 * c, a * r1 * s, (1 - a) * za};
        t = gen_items::V3{bb * r1 * c, bb * r1 * s, (1 - bb) * za};
        break;
      }
      case kFrustumArmC: {
        const double l = p[0], r = p[1], rm = p[2], h = p[3], d = p[4], al = p[5];
        t = gen_items::V3{c * r * std::cos(al) + l * std::sin(al), s * r + d,
                          -c * r * std::sin(al) + l * std::cos(al) + h};
        // The bottom point is where the line through t along the tube's axis meets the cylinder of
        // radius rm about the z axis, on its positive x side: rm = 5 and y = 3 give x = 4. Where y
        // lies beyond the cylinder, the root is held at 0 instead of becoming NaN.
        const double x = std::sqrt(std::max(0.0, rm * rm - t.y * t.y));
        b = gen_items::V3{x, t.y, (x * std::cos(al) - c * r) / std::sin(al) + h};
        break;
      }
      case kFrustumArmE: {
        const double top = p[0], r = p[1], hh = p[2], rr = p[3], d = p[4];
        const double x = c * r, y = s * r + d;
        // The lower end follows an ellipsoid of radius rr and height hh: hh = 2, rr = 5, x = 3, y
        // = 0 give z = 2 / 5 * 4 = 1.6. Points outside its radius are put at z = 0.
        b = gen_items::V3{x, y, hh / rr * std::sqrt(std::max(0.0, rr * rr - x * x - y * y))};
        t = gen_items::V3{x, y, top};
        break;
      }
      default:
        return false;
    }
    // Catches angles whose sine is 0, where the divisions above give infinity or NaN.
    if (!Finite(b) || !Finite(t)) return false;
    o->b.push_back(b);
    o->t.push_back(t);
  }
  // Cap normals and the texture reference frame.
  if (kind == kFrustumArmC) {
    const double l = p[0], r = p[1], h = p[3], d = p[4], al = p[5];
    o->topNormal = gen_items::V3{std::sin(al), 0, std::cos(al)};
    o->coorKind = 3;
    o->coor[0] = gen_items::V3{0, -d, h}, o->coor[1] = gen_items::V3{0, r - d, h};
    o->coor[2] = gen_items::V3{-r * std::cos(al), -d, h + r * std::sin(al)},
    o->coor[3] = gen_items::V3{l * std::sin(al), -d, h + l * std::cos(al)};
  } else if (kind == kFrustumArmE) {
    const double top = p[0], r = p[1], d = p[4];
    o->coorKind = 3;
    o->coor[0] = gen_items::V3{0, d, 0}, o->coor[1] = gen_items::V3{r, d, 0}, o->coor[2] = gen_items::V3{0, d + r, 0},
    o->coor[3] = gen_items::V3{0, d, top};
  } else {
    const double h = p[0], r1 = p[1], r2 = p[2];
    // These point out of the body: with right angles they are straight down and straight up, and
    // they tilt with the slanted planes.
    o->bottomNormal = gen_items::V3{std::cos(a1), 0, -std::sin(a1)};
    o->topNormal = gen_items::V3{-std::cos(a2), 0, std::sin(a2)};
    if (o->bottom) {
      double xr = r1, zr = 0;
      if (o->form == kFrustumCone) {
        if (std::fabs(a1 - M_PI / 2) < kTiny) {
          xr = std::max(r1, r2);
        } else {
          // Finds where the slanted base plane meets the side line on its lower side, as the end
          // of the texture x axis. For r1 = 4, za = 6 and 45 degrees, den = 2 and zr = 24 / 2 =
          // 12, so the end is (-12, 0, -12), where the cone's radius is also 12. With den near 0
          // the level values xr = r1 and zr = 0 remain.
          const double t = a1 < M_PI / 2 ? std::tan(a1) : std::tan(M_PI - a1), den = za * t - r1;
          if (std::fabs(den) > 1e-12) {
            zr = za * r1 / den;
            xr = a1 < M_PI / 2 ? -std::fabs(t * zr) : std::fabs(t * zr);
          }
        }
      }
      double zt = 0;
      if (!o->top) zt = h;
      else if (o->form == kFrustumCone) zt = za;
      o->coor[0] = gen_items::V3{0, 0, 0}, o->coor[1] = gen_items::V3{xr, 0, -zr};
      o->coor[2] = gen_items::V3{0, std::max(r1, r2), 0}, o->coor[3] = gen_items::V3{0, 0, zt};
    } else {
      o->coorKind = 3;
      o->coor[0] = gen_items::V3{0, 0, 0}, o->coor[1] = gen_items::V3{r1, 0, 0}, o->coor[2] = gen_items::V3{0, r1, 0},
      o->coor[3] = gen_items::V3{0, 0, h};
    }
  }
  for (const gen_items::V3& v : o->coor) {
    if (!Finite(v)) return false;
  }
  return true;
}

}  // namespace

int16_t MakeFrustum(int16_t, int16_t pen, int16_t material, double p1, double p2, double p3, double p4, double p5,
                    double p6, int16_t kind, int16_t segments, const Transf* tr, BodyBuildState* st) {
  const double p[6] = {p1, p2, p3, p4, p5, p6};
  if (st == nullptr || segments < 1) return kFail;
  if (kind != kFrustumCone && kind != kFrustumArmC && kind != kFrustumArmE) return kFail;
  for (double v : p) {
    if (!std::isfinite(v)) return kFail;
  }
  // MakeOutline divides by this sine, and by p4 in the ellipsoid case below.
  if (kind == kFrustumArmC && !(std::fabs(std::sin(p6)) > 1e-9)) return kFail;
  if (kind == kFrustumArmE && !(p4 > kTiny)) return kFail;
  const int32_t n = std::min<int32_t>(segments, kMaxRing);
  Outline o;
  try {
    // With the space reserved here, the push_back calls in MakeOutline need no allocation and
    // cannot throw outside this try block.
    o.b.reserve(static_cast<size_t>(n));
    o.t.reserve(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return Failed(st);
  }
  // Values that give no usable shape are refused before the first item is written.
  if (!MakeOutline(kind, p, n, &o)) return kFail;
  const bool cone = kind == kFrustumCone, flat = o.form == kFrustumFlat;
  const bool solid = cone && !flat;
  // Upper bounds for what follows: two rings and four texture points, n facets and two caps, three
  // edges per angle, and 4n facet references plus 2n cap references.
  if (gen_items::BeginItems(st, solid, 2 * n + 4, n + 2, 3 * n, 6 * n, n + 2) != 0) return kFail;
  std::vector<int32_t> refs;
  try {
    // A facet needs up to four references even when n is smaller than 4.
    refs.resize(static_cast<size_t>(std::max<int32_t>(n, 4)));
  } catch (const std::bad_alloc&) {
    return Failed(st);
  }
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  // Items the body already has are counted first, so the numbers of the new ones continue after
  // them.
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);

  // Vertices: bottom then top point of each angle; a missing ring gives its apex once.
  std::vector<int32_t> bv(static_cast<size_t>(n)), tv(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) {
    if (o.bottom || i == 0) {
      if ((bv[i] = gen_items::AddPoints(st, &o.b[i], 1, tr)) < 0) return kFail;
    } else {
      bv[i] = bv[0];
    }
    if (o.top || i == 0) {
      if ((tv[i] = gen_items::AddPoints(st, &o.t[i], 1, tr)) < 0) return kFail;
    } else {
      tv[i] = tv[0];
    }
  }
  if (gen_items::AddCoorPoints(st, o.coorKind, o.coor, 4, tr) != 0) return kFail;

  // Normals: one per facet (facet i lies between angles i - 1 and i), then the caps'.
  int32_t bottomNormal = 0, topNormal = 0;
  if (polys) {
    int32_t next = n0 + 1;
    if (!flat) {
      for (int32_t i = 0; i < n; i++) {
        const int32_t j = (i + n - 1) % n;
        // With the bottom ring shrunk to its apex, b[j] - b[i] would be zero, so the top points
        // span the facet instead. Both forms give a normal pointing outwards.
        const gen_items::V3 raw = o.bottom ? Cross(Sub(o.t[i], o.b[i]), Sub(o.b[j], o.b[i]))
                                           : Cross(Sub(o.t[j], o.t[i]), Sub(o.b[i], o.t[i]));
        // The fallback direction is the middle of the facet: for n = 4, facet 1 looks towards 45
        // degrees.
        const double mid = (i - 0.5) * 2 * M_PI / n;
        if (gen_items::AddMovedVect(st, tr, UnitOr(raw, gen_items::V3{std::cos(mid), std::sin(mid), 0})) != 0)
          return kFail;
        next++;
      }
    }
    if (flat || kind == kFrustumArmE) {
      if (gen_items::AddMovedVect(st, tr, gen_items::V3{0, 0, 1}) != 0) return kFail;
      // One upward vector serves both directions; a negative number means the vector reversed.
      bottomNormal = -next, topNormal = next;
    } else {
      if (cone && o.bottom) {
        if (gen_items::AddMovedVect(st, tr, o.bottomNormal) != 0) return kFail;
        bottomNormal = next++;
      }
      if (o.top) {
        if (gen_items::AddMovedVect(st, tr, o.topNormal) != 0) return kFail;
        topNormal = next++;
      }
    }
  }

  // Polygon numbers: facets 0..n-1, then the bottom cap and the top cap; a flat cone has one disc.
  const bool wideBottom = p2 > p3;
  // Of two flat rings the larger one carries the disc. With radii 5 and 3 the bottom ring does,
  // and the edges of the inner ring belong to no polygon.
  const bool bottomCap = cone && o.bottom && (!flat || wideBottom);
  const bool topCap = o.top && (!flat || !wideBottom);
  // These numbers must agree with the order of the AddStatePgon calls below: facets, bottom cap,
  // top cap.
  const int32_t bottomPg = flat ? 0 : n, topPg = flat ? 0 : (bottomCap ? n + 1 : n);
  auto pg = [&](int32_t f) { return polys && f >= 0 ? p0 + f : -1; };
  auto facet = [&](int32_t i) { return flat ? -1 : (i + n) % n; };

  // Edges (1-based within the body): bottom ring, top ring, sides.
  const int32_t nb = o.bottom ? n : 0, nt = o.top ? n : 0;
  auto eB = [&](int32_t i) { return e0 + 1 + (i + n) % n; };
  auto eT = [&](int32_t i) { return e0 + 1 + nb + (i + n) % n; };
  auto eS = [&](int32_t i) { return e0 + 1 + nb + nt + (i + n) % n; };
  for (int32_t i = 0; i < nb; i++) {
    // Ring edge i runs from angle i - 1 to angle i, which makes it the border of facet i.
    if (AddStateEdge(pen, bv[(i + n - 1) % n], bv[i], pg(bottomCap ? bottomPg : -1), pg(facet(i)), RingStatus(i, n),
                     st) < 0)
      return kFail;
  }
  for (int32_t i = 0; i < nt; i++) {
    if (AddStateEdge(pen, tv[(i + n - 1) % n], tv[i], pg(topCap ? topPg : -1), pg(facet(i)), RingStatus(i, n), st) <
        0)
      return kFail;
  }
  for (int32_t i = 0; i < n && !flat; i++) {
    // Side edge i runs upwards between facets i and i + 1; the last one closes the round with
    // facet 0.
    if (AddStateEdge(pen, bv[i], tv[i], pg(facet(i)), pg(facet(i + 1)), SideStatus(i, n), st) < 0) return kFail;
  }

  if (polys) {
    const uint16_t facetStatus = n >= 6 ? 2 : 0;
    for (int32_t i = 0; i < n && !flat; i++) {
      int32_t k = 0;
      if (o.bottom && o.top) {
        // A negative number walks the edge backwards, so the references form a closed loop,
        // counter-clockwise seen from outside. For n = 6 and e0 = 0, facet 1 gets 2, 14, -8, -13.
        refs[k++] = eB(i), refs[k++] = eS(i), refs[k++] = -eT(i), refs[k++] = -eS(i - 1);
      } else if (o.bottom) {
        refs[k++] = -eS(i - 1), refs[k++] = eB(i), refs[k++] = eS(i);
      } else {
        refs[k++] = -eS(i - 1), refs[k++] = eS(i), refs[k++] = -eT(i);
      }
      if (AddStatePgon(st, mat, 0, n0 + 1 + i, k, refs.data(), facetStatus, nullptr) != 0) return kFail;
    }
    if (bottomCap) {
      // The bottom ring is walked backwards here and the top ring forwards below, so a cap and its
      // neighbouring facet use their common edge in opposite directions.
      for (int32_t k = 0; k < n; k++) refs[k] = -eB(n - 1 - k);
      if (AddStatePgon(st, mat, 0, bottomNormal, n, refs.data(), 0, nullptr) != 0) return kFail;
    }
    if (topCap) {
      for (int32_t k = 0; k < n; k++) refs[k] = eT(k);
      if (AddStatePgon(st, mat, 0, topNormal, n, refs.data(), 0, nullptr) != 0) return kFail;
    }
  }
  // Runs after the last polygon is in; p0 tells where the polygons of this shape begin.
  gen_items::FlipIfMirrored(st, tr, p0);
  st->status |= kBodyHasFlag2;
  gen_items::EndItems(st, static_cast<int16_t>(o.form + n), pen, mat, solid);
  return 0;
}

int16_t MakeCone(int16_t mode, int16_t pen, int16_t material, double h, double r, int16_t segments,
                 const Transf* tr, BodyBuildState* st) {
  if (st == nullptr || segments < 1 || !std::isfinite(h) || !std::isfinite(r)) return kFail;
  // Without a height the cone is its base disc; without a radius it is its axis.
  if (h < kTiny) return MakeFrustum(mode, pen, material, 0, r, 0, M_PI / 2, M_PI / 2, 0, kFrustumCone, segments, tr, st);
  if (r < kTiny) return MakeLin(mode, pen, 0, 0, 0, 0, 0, 0, h, tr, st);
  const int32_t n = std::min<int32_t>(segments, kMaxRing);
  if (gen_items::BeginItems(st, true, n + 4, n + 1, 2 * n, 4 * n, n + 1) != 0) return kFail;
  std::vector<int32_t> refs;
  try {
    refs.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return Failed(st);
  }
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);
  const int32_t base = gen_items::AddRingPoints(st, r, n, tr);
  if (base < 0) return kFail;
  const gen_items::V3 apexPt{0, 0, h};
  const int32_t apex = gen_items::AddPoints(st, &apexPt, 1, tr);
  if (apex < 0) return kFail;
  // Texture frame: origin, x and y ends auxiliary, the apex is the z end.
  const bool hadCoor = st->coorKind != 0;
  // Only three points are added, since the apex vertex already exists. hadCoor was read before
  // this call, so a body that came with a texture frame keeps its z end.
  const gen_items::V3 coor[3] = {{0, 0, 0}, {r, 0, 0}, {0, r, 0}};
  if (gen_items::AddCoorPoints(st, 24, coor, 3, tr) != 0) return kFail;
  if (!hadCoor) st->coorRef[3] = apex + 1;
  if (polys) {
    if (gen_items::AddMovedVect(st, tr, gen_items::V3{0, 0, 1}) != 0) return kFail;
    // b is the distance from the axis to the middle of a base edge divided by the height, and c
    // scales the normal to length 1. A distance of 3 and a height of 4 give b = 0.75 and c = 0.8,
    // so the normal has 0.8 outwards and 0.6 upwards.
    const double b = r * std::cos(M_PI / n) / h, c = 1 / std::sqrt(b * b + 1);
    for (int32_t i = 0; i < n; i++) {
      const double phi = (i - 0.5) * 2 * M_PI / n;
      if (gen_items::AddMovedVect(st, tr, gen_items::V3{c * std::cos(phi), c * std::sin(phi), b * c}) != 0)
        return kFail;
    }
  }
  // The base is polygon 0 and facet i is polygon i + 1, unlike in MakeFrustum, where the facets
  // come first.
  auto pg = [&](int32_t f) { return polys ? p0 + f : -1; };
  auto vb = [&](int32_t i) { return base + (i + n) % n; };
  auto eB = [&](int32_t i) { return e0 + 1 + (i + n) % n; };
  auto eS = [&](int32_t i) { return e0 + 1 + n + (i + n) % n; };
  for (int32_t i = 0; i < n; i++) {
    if (AddStateEdge(pen, vb(i - 1), vb(i), pg(0), pg(i + 1), RingStatus(i, n), st) < 0) return kFail;
  }
  for (int32_t i = 0; i < n; i++) {
    // The remainder closes the round: for n = 6 the last side edge lies between polygons 6 and 1.
    if (AddStateEdge(pen, vb(i), apex, pg(i + 1), pg((i + 1) % n + 1), SideStatus(i, n), st) < 0) return kFail;
  }
  if (polys) {
    for (int32_t k = 0; k < n; k++) refs[k] = -eB(n - 1 - k);
    // The base uses the upward vector n0 + 1 reversed, so the facet normals start at n0 + 2.
    if (AddStatePgon(st, mat, 0, -(n0 + 1), n, refs.data(), 0, nullptr) != 0) return kFail;
    const uint16_t facetStatus = n >= 6 ? 2 : 0;
    for (int32_t i = 0; i < n; i++) {
      // The loop goes along the base edge, up to the apex and back down the previous side edge.
      const int32_t tri[3] = {eB(i), eS(i), -eS(i - 1)};
      if (AddStatePgon(st, mat, 0, n0 + 2 + i, 3, tri, facetStatus, nullptr) != 0) return kFail;
    }
  }
  gen_items::FlipIfMirrored(st, tr, p0);
  st->status |= kBodyHasFlag2;
  gen_items::EndItems(st, static_cast<int16_t>(n + 600), pen, mat, true);
  return 0;
}
