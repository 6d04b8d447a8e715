/*
 * Turns a few sizes and segment counts into the vertices, normals, edges and polygons of a closed
 * solid. MakeSphere and MakeEllips check their input and describe a Grid, which BuildGrid turns
 * into items; MakeElbow goes through the same stages itself. Room is reserved first, then points,
 * normals, edges and polygons are added, and the mirror flip and EndItems close the work. Edges
 * name polygons that are added later, and polygons name edges by computed number, so the numbering
 * lambdas and the loops that add the items must keep the same order.
 */
#include "scripthost/sphere_body.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/fail_code.h"
#include "scripthost/gen_items.h"
#include "scripthost/model_builder.h"

namespace {

constexpr double kTiny = 0.00001;
constexpr int32_t kMaxRing = 360;

// A polar grid: a top pole, rings 1..rings of m points each, and either a bottom pole or a flat base
// under the last ring. Its facets lie in bands between the meridian segments.
struct Grid {
  int32_t m = 0;       // sectors around the axis
  int32_t bands = 0;   // meridian segments from the top pole down
  bool southPole = false;
  double rx = 0, rz = 0, zBase = 0;  // radius across, half height along z of the ellipsoid
  int16_t coorKind = 0;
  gen_items::V3 coor[4]{};
  int16_t type = 0;
  bool shareOpposite = false;  // point-symmetric facets share a reversed normal
};

// A lower pole closes the last band, so a sphere of 4 bands has 3 rings. Without it the last ring
// is the rim of the base, and there are as many rings as bands.
int32_t Rings(const Grid& g) { return g.southPole ? g.bands - 1 : g.bands; }

// The normal of a planar outline by Newell's method, scaled to unit length.
gen_items::V3 OutlineNormal(const gen_items::V3* p, int32_t n) {
  // Summing over the whole outline serves triangles and quadrangles alike. The normal points to
  // the side from which the outline runs counter-clockwise: (0,0), (1,0), (1,1), (0,1) in the xy
  // plane sums to (0, 0, 2), giving +z.
  gen_items::V3 s{0, 0, 0};
  for (int32_t i = 0; i < n; i++) {
    const gen_items::V3 a = p[i], b = p[(i + 1) % n];
    s.x += (a.y - b.y) * (a.z + b.z);
    s.y += (a.z - b.z) * (a.x + b.x);
    s.z += (a.x - b.x) * (a.y + b.y);
  }
  const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  // An outline without area has no direction; it gets +z instead of a division by zero.
  return len > 0 ? gen_items::V3{s.x / len, s.y / len, s.z / len} : gen_items::V3{0, 0, 1};
}

int16_t BuildGrid(const Grid& g, int16_t pen, int16_t material, const Transf* tr, BodyBuildState* st) {
  const int32_t m = g.m, S = g.bands, R = Rings(g);
  // The 4 extra vertices are the texture reference points. The counts are upper bounds: a sphere
  // of 8 sectors and 4 bands reserves 2 * 8 * 4 = 64 edges and makes 32 meridian and 24 ring
  // edges.
  const int32_t verts = m * R + (g.southPole ? 2 : 1) + 4;
  const int32_t pgons = m * S + (g.southPole ? 0 : 1);
  if (gen_items::BeginItems(st, true, verts, pgons + 1, 2 * m * S, 4 * pgons + m, pgons) != 0) return kFail;
  std::vector<gen_items::V3> pts;
  std::vector<int32_t> vertex, normal, refs;
  try {
    pts.resize(static_cast<size_t>(m * R + 2));
    vertex.resize(pts.size());
    normal.resize(static_cast<size_t>(m * S));
    refs.resize(static_cast<size_t>(std::max<int32_t>(m, 4)));
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  // These bases must be read before the first item is added, because every edge, polygon and
  // normal number below counts on from them.
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);

  // Points: index 0 the top pole, 1 + (k - 1) m + j ring k point j, the last the bottom pole.
  const int32_t last = m * R + 1;
  pts[0] = gen_items::V3{0, 0, g.zBase + g.rz};
  for (int32_t k = 1; k <= R; k++) {
    // A sphere spreads its bands over half a turn, a half ellipsoid over a quarter: 4 bands put
    // the rings at 45, 90 and 135 degrees, 2 bands of the half put them at 45 and 90.
    const double phi = g.southPole ? k * M_PI / S : k * (M_PI / 2) / S;
    for (int32_t j = 0; j < m; j++) {
      const double th = 2 * M_PI * j / m;
      pts[1 + (k - 1) * m + j] = gen_items::V3{g.rx * std::sin(phi) * std::cos(th), g.rx * std::sin(phi) * std::sin(th),
                                               g.zBase + g.rz * std::cos(phi)};
    }
  }
  // The last ring of a half ellipsoid lies exactly in its base plane.
  if (!g.southPole) {
    // The computed cosine of a quarter turn is not exactly 0, which would leave the rim slightly
    // off the plane of the base.
    for (int32_t j = 0; j < m; j++) pts[1 + (R - 1) * m + j].z = g.zBase;
  }
  pts[last] = gen_items::V3{0, 0, g.zBase - g.rz};
  // The lower pole is computed in either case but becomes a vertex only when the grid has one.
  const int32_t count = g.southPole ? last + 1 : last;
  for (int32_t i = 0; i < count; i++) {
    if ((vertex[i] = gen_items::AddPoints(st, &pts[i], 1, tr)) < 0) return kFail;
  }
  if (gen_items::AddCoorPoints(st, g.coorKind, g.coor, 4, tr) != 0) return kFail;

  // Point index of meridian point k (0 the top pole, S the bottom end) at angle j.
  auto at = [&](int32_t k, int32_t j) {
    // A pole is one point whatever the angle. Elsewhere j may be -1 or m and wraps around, so
    // callers can ask for the neighbouring meridian freely.
    if (k == 0) return 0;
    if (k > R) return last;
    return 1 + (k - 1) * m + (j + m) % m;
  };
  // Facet (k, j) lies between meridians j - 1 and j. The same number places its polygon after p0,
  // so the polygon loop has to run in this order.
  auto facet = [&](int32_t k, int32_t j) { return k * m + (j + m) % m; };
  // Corner points of facet (k, j) in outline order.
  auto corners = [&](int32_t k, int32_t j, gen_items::V3* out) {
    // The order matches the edge references of the polygons further down and runs
    // counter-clockwise seen from outside, so the normals point outwards.
    int32_t n = 0;
    if (k == 0) {
      out[n++] = pts[at(1, j)], out[n++] = pts[0], out[n++] = pts[at(1, j - 1)];
    } else if (g.southPole && k == S - 1) {
      out[n++] = pts[last], out[n++] = pts[at(k, j)], out[n++] = pts[at(k, j - 1)];
    } else {
      out[n++] = pts[at(k + 1, j)], out[n++] = pts[at(k, j)], out[n++] = pts[at(k, j - 1)];
      out[n++] = pts[at(k + 1, j - 1)];
    }
    return n;
  };

  int32_t baseNormal = 0;
  if (polys) {
    int32_t next = n0 + 1;
    for (int32_t k = 0; k < S; k++) {
      for (int32_t j = 0; j < m; j++) {
        const int32_t f = facet(k, j);
        if (g.shareOpposite && m % 2 == 0) {
          // The facet through the centre from (k, j) is in the mirrored band, half a turn on. With
          // m 8 and S 4, facet 28 is opposite facet 0 and takes its normal with the sign reversed,
          // so only 16 vectors are made for 32 facets. An odd m has no such pairs.
          const int32_t opposite = facet(S - 1 - k, j + m / 2);
          if (opposite < f) {
            normal[f] = -normal[opposite];
            continue;
          }
        }
        gen_items::V3 c[4];
        const int32_t n = corners(k, j, c);
        if (gen_items::AddMovedVect(st, tr, OutlineNormal(c, n)) != 0) return kFail;
        // Vector numbers are 1-based so that a minus sign can mean the reversed vector; next steps
        // only when a vector was really added.
        normal[f] = next++;
      }
    }
    if (!g.southPole) {
      if (gen_items::AddMovedVect(st, tr, gen_items::V3{0, 0, -1}) != 0) return kFail;
      baseNormal = next;
    }
  }

  auto pg = [&](int32_t f) { return polys ? p0 + f : -1; };
  const int32_t basePg = m * S;
  // Edges: meridians sector by sector, then the rings from the top.
  auto eM = [&](int32_t k, int32_t j) { return e0 + 1 + ((j + m) % m) * S + k; };
  // Ring edges follow all m * S meridian edges. With m 8, S 4 and e0 0 the meridians are 1..32 and
  // ring 1 starts at 33. Edge j of a ring runs from point j - 1 to point j.
  auto eR = [&](int32_t k, int32_t j) { return e0 + 1 + m * S + (k - 1) * m + (j + m) % m; };
  for (int32_t j = 0; j < m; j++) {
    for (int32_t k = 0; k < S; k++) {
      // Each meridian is a curve of its own, with 32 on its first and 64 on its last edge, while
      // bit 2 marks one smooth run over the whole surface, opened by 4 on the very first edge.
      uint16_t s = 18;
      if (k == 0) s |= 32;
      if (k == S - 1) s |= 64;
      if (k == 0 && j == 0) s |= 4;
      if (AddStateEdge(pen, vertex[at(k, j)], vertex[at(k + 1, j)], pg(facet(k, j)), pg(facet(k, j + 1)), s, st) < 0)
        return kFail;
    }
  }
  for (int32_t k = 1; k <= R; k++) {
    // The rim of the base goes without bit 2, since the surface really bends there. The smooth run
    // therefore ends, with bit 8, on the ring above it, or on the last ring of a sphere.
    const bool base = !g.southPole && k == R;
    for (int32_t j = 0; j < m; j++) {
      uint16_t s = static_cast<uint16_t>(base ? gen_items::CurveStatus(j, m) : gen_items::CurveStatus(j, m) | 2);
      const bool lastSmoothRing = g.southPole ? k == R : k == R - 1;
      if (lastSmoothRing && j == m - 1) s |= 8;
      if (AddStateEdge(pen, vertex[at(k, j - 1)], vertex[at(k, j)], pg(facet(k - 1, j)),
                       pg(base ? basePg : facet(k, j)), s, st) < 0)
        return kFail;
    }
  }

  if (polys) {
    for (int32_t k = 0; k < S; k++) {
      for (int32_t j = 0; j < m; j++) {
        // A minus sign walks an edge backwards. For a top facet this goes up meridian j to the
        // pole, down meridian j - 1 and along ring 1 back to the start.
        int32_t q[4];
        int32_t n = 0;
        if (k == 0) {
          q[n++] = -eM(0, j), q[n++] = eM(0, j - 1), q[n++] = eR(1, j);
        } else if (g.southPole && k == S - 1) {
          q[n++] = -eM(k, j), q[n++] = -eR(k, j), q[n++] = eM(k, j - 1);
        } else {
          q[n++] = -eM(k, j), q[n++] = -eR(k, j), q[n++] = eM(k, j - 1), q[n++] = eR(k + 1, j);
        }
        if (AddStatePgon(st, mat, 0, normal[facet(k, j)], n, q, 2, nullptr) != 0) return kFail;
      }
    }
    if (!g.southPole) {
      // The rim is walked backwards so that the outline runs counter-clockwise seen from below, in
      // keeping with the base normal -z.
      for (int32_t j = 0; j < m; j++) refs[j] = -eR(R, m - 1 - j);
      if (AddStatePgon(st, mat, 0, baseNormal, m, refs.data(), 0, nullptr) != 0) return kFail;
    }
  }
  // The flip starts at p0, the first polygon of this solid, and so has to wait until all its
  // polygons are in.
  gen_items::FlipIfMirrored(st, tr, p0);
  st->status |= kBodyHasFlag2;
  gen_items::EndItems(st, g.type, pen, mat, true);
  return 0;
}

}  // namespace

int16_t MakeSphere(int16_t, int16_t pen, int16_t material, double r, int16_t segments, const Transf* tr,
                   BodyBuildState* st) {
  if (st == nullptr || !std::isfinite(r) || !(r >= kTiny)) return kFail;
  Grid g;
  g.m = std::clamp<int32_t>(segments, 6, kMaxRing);
  // An odd count rounds down: 7 sectors give 3 bands.
  g.bands = g.m / 2;
  g.southPole = true;
  g.rx = g.rz = r;
  g.coorKind = 4;
  g.coor[0] = gen_items::V3{0, 0, 0}, g.coor[1] = gen_items::V3{r, 0, 0}, g.coor[2] = gen_items::V3{0, r, 0},
  g.coor[3] = gen_items::V3{0, 0, r};
  g.type = static_cast<int16_t>(g.m + 500);
  g.shareOpposite = true;
  return BuildGrid(g, pen, material, tr, st);
}

int16_t MakeEllips(int16_t, int16_t pen, int16_t material, double h, double r, int16_t segments, const Transf* tr,
                   BodyBuildState* st) {
  if (st == nullptr || !std::isfinite(h) || !std::isfinite(r) || !(h >= kTiny) || !(r >= kTiny)) return kFail;
  Grid g;
  g.m = std::clamp<int32_t>(segments, 6, kMaxRing);
  // A quarter turn needs half the bands of a sphere: 24 sectors give 6 here and 12 there.
  g.bands = std::max(1, g.m / 4);
  g.rx = r, g.rz = h;
  g.coorKind = 25;
  g.coor[0] = gen_items::V3{0, 0, 0}, g.coor[1] = gen_items::V3{r, 0, 0}, g.coor[2] = gen_items::V3{0, r, 0},
  g.coor[3] = gen_items::V3{0, 0, h};
  g.type = static_cast<int16_t>(g.m + 1600);
  return BuildGrid(g, pen, material, tr, st);
}

int16_t MakeElbow(int16_t, int16_t pen, int16_t material, double r1, double alpha, double r2, int16_t segments1,
                  int16_t segments2, const Transf* tr, BodyBuildState* st) {
  if (st == nullptr || !std::isfinite(r1) || !std::isfinite(alpha) || !std::isfinite(r2)) return kFail;
  if (!(r1 >= kTiny)) return kFail;
  // A bend of no (or a negative) angle or a tube of no radius encloses nothing: nothing is made and
  // the run goes on.
  if (!(r2 >= kTiny) || !(alpha >= kTiny)) return 0;
  const int32_t nb = std::clamp<int32_t>(segments1, 6, kMaxRing), c = std::clamp<int32_t>(segments2, 6, kMaxRing);
  const bool full = alpha > 2 * M_PI - kTiny;
  // An open bend has one station more than segments. With nb 12 and 100 degrees, 12 * 100 / 360 is
  // 3.33, so there are 4 stations and 3 segments of 33.3 degrees. A full ring has as many of each,
  // the last segment leading back to station 0.
  const int32_t N = full ? nb : std::max<int32_t>(2, static_cast<int32_t>(nb * alpha / (2 * M_PI)) + 1);
  const double u = full ? 2 * M_PI / nb : alpha / (N - 1), w = 2 * M_PI / c;
  const int32_t B = full ? N : N - 1;  // bend segments
  if (gen_items::BeginItems(st, true, N * c + 4, B * c + 2, 2 * N * c, 4 * B * c + 2 * c, B * c + 2) != 0) return kFail;
  std::vector<gen_items::V3> pts;
  std::vector<int32_t> refs;
  try {
    pts.resize(static_cast<size_t>(N * c));
    refs.resize(static_cast<size_t>(c));
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);
  // Vertices grouped by tube angle, each group holding the stations along the bend.
  auto at = [&](int32_t k, int32_t i) { return ((k + c) % c) * N + (i + N) % N; };
  for (int32_t k = 0; k < c; k++) {
    // e is the distance from the bend axis: with r1 10 and r2 2 it runs from 8 on the inner side
    // (psi 0) to 12 on the outer.
    const double psi = k * w, e = r1 - r2 * std::cos(psi);
    for (int32_t i = 0; i < N; i++) {
      const double beta = i * u;
      pts[at(k, i)] = gen_items::V3{r1 - e * std::cos(beta), r2 * std::sin(psi), e * std::sin(beta)};
    }
  }
  // Taken before the points go in, so that v0 + at(k, i) is the vertex number; pts is stored in
  // that same order.
  const int32_t v0 = gen_items::Count(st->vertFirst, st->vertLast);
  for (const gen_items::V3& p : pts) {
    if (gen_items::AddPoints(st, &p, 1, tr) < 0) return kFail;
  }
  {
    // The reference frame encloses the bend with some margin. For r1 10, r2 2 and a quarter turn,
    // s is 12, the origin (-2, -2, 0), the x point (12, -2, 0) and the z point (-2, -2, 12). From
    // half a turn on the tube dips below z 0, and the origin goes down with it.
    const double s = r1 + r2;
    gen_items::V3 o{-r2, -r2, 0}, x{(1 - std::cos(alpha)) * s, -r2, 0};
    if (alpha >= M_PI) o.z = s * std::sin(alpha), x = gen_items::V3{2 * s, -r2, o.z};
    const gen_items::V3 coor[4] = {
        o, x, gen_items::V3{o.x, r2, o.z},
        alpha >= M_PI / 2 ? gen_items::V3{-r2, -r2, s} : gen_items::V3{-r2, -r2, s * std::sin(alpha)}};
    if (gen_items::AddCoorPoints(st, 26, coor, 4, tr) != 0) return kFail;
  }
  // The direction in which the tube leaves its last station, hence the outward normal of the end
  // cap.
  const gen_items::V3 endNormal{std::sin(alpha), 0, std::cos(alpha)};
  int32_t startCapNormal = 0, endCapNormal = 0;
  if (polys) {
    for (int32_t k = 0; k < c; k++) {
      for (int32_t i = 0; i < B; i++) {
        const gen_items::V3 q[4] = {pts[at(k, i + 1)], pts[at(k, i)], pts[at(k + 1, i)], pts[at(k + 1, i + 1)]};
        if (gen_items::AddMovedVect(st, tr, OutlineNormal(q, 4)) != 0) return kFail;
      }
    }
    if (!full) {
      if (gen_items::AddMovedVect(st, tr, gen_items::V3{0, 0, -1}) != 0 ||
          gen_items::AddMovedVect(st, tr, endNormal) != 0)
        return kFail;
      // The caps' vectors come after one vector per side facet, which is why side facets can use
      // n0 + 1 + facet(k, i) directly.
      startCapNormal = n0 + B * c + 1, endCapNormal = n0 + B * c + 2;
    }
  }
  auto facet = [&](int32_t k, int32_t i) { return ((k + c) % c) * B + (i + B) % B; };
  auto pg = [&](int32_t f) { return polys ? p0 + f : -1; };
  const int32_t startCap = B * c, endCap = B * c + 1;
  // Edges: along the bend angle by angle, then around the tube station by station.
  auto eA = [&](int32_t k, int32_t i) { return e0 + 1 + ((k + c) % c) * B + (i + B) % B; };
  auto eT = [&](int32_t i, int32_t k) { return e0 + 1 + B * c + ((i + N) % N) * c + (k + c) % c; };
  for (int32_t k = 0; k < c; k++) {
    for (int32_t i = 0; i < B; i++) {
      // With two stations the bend is a single straight segment, so its edges are not marked as
      // parts of a curve.
      uint16_t s = N < 3 ? 0 : gen_items::CurveStatus(i, B);
      if (k == 0 && i == 0) s |= 6;
      else if (k == c - 1 && i == B - 1) s |= 10;
      else s |= 2;
      if (AddStateEdge(pen, v0 + at(k, i), v0 + at(k, i + 1), pg(facet(k - 1, i)), pg(facet(k, i)), s, st) < 0)
        return kFail;
    }
  }
  for (int32_t i = 0; i < N; i++) {
    // The end rings of an open tube meet the caps at a sharp edge and get no smooth bits; each
    // ring between them is a smooth run of its own.
    const bool end = !full && (i == 0 || i == N - 1);
    for (int32_t k = 0; k < c; k++) {
      uint16_t s = gen_items::CurveStatus(k, c);
      if (!end) s |= static_cast<uint16_t>(k == 0 ? 6 : k == c - 1 ? 10 : 2);
      // At the ends a cap takes the place of the missing facet. In a closed ring facet() wraps
      // instead, joining the last segment to the first.
      const int32_t before = !full && i == 0 ? startCap : facet(k, i - 1);
      const int32_t after = !full && i == N - 1 ? endCap : facet(k, i);
      if (AddStateEdge(pen, v0 + at(k, i), v0 + at(k + 1, i), pg(before), pg(after), s, st) < 0) return kFail;
    }
  }
  if (polys) {
    for (int32_t k = 0; k < c; k++) {
      for (int32_t i = 0; i < B; i++) {
        const int32_t q[4] = {-eA(k, i), eT(i, k), eA(k + 1, i), -eT(i + 1, k)};
        if (AddStatePgon(st, mat, 0, n0 + 1 + facet(k, i), 4, q, 2, nullptr) != 0) return kFail;
      }
    }
    if (!full) {
      // The start cap looks against the tube's direction and takes its ring backwards; the end cap
      // takes its ring forwards.
      for (int32_t k = 0; k < c; k++) refs[k] = -eT(0, c - 1 - k);
      if (AddStatePgon(st, mat, 0, startCapNormal, c, refs.data(), 0, nullptr) != 0) return kFail;
      for (int32_t k = 0; k < c; k++) refs[k] = eT(N - 1, k);
      if (AddStatePgon(st, mat, 0, endCapNormal, c, refs.data(), 0, nullptr) != 0) return kFail;
    }
  }
  gen_items::FlipIfMirrored(st, tr, p0);
  st->status |= kBodyHasFlag2;
  gen_items::EndItems(st, static_cast<int16_t>(N + 700), pen, mat, true);
  return 0;
}
