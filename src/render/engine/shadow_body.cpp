#include "render/engine/shadow_body.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/cut_dispatch.h"
#include "M/store/cut_records.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "base/user_break.h"

namespace {

constexpr int32_t kCastFail = -1111;
constexpr uint16_t kCastDeletedBit = 0x8000;
constexpr double kMinAxial = 0.00001;
constexpr double kPlaneStep = 0.001;

using CastVec = std::array<double, 3>;

double CastDot(const CastVec& a, const CastVec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
CastVec CastSub(const CastVec& a, const CastVec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
CastVec CastCross(const CastVec& a, const CastVec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The body being cast and its working tables: the maps from the body's elements to their copies (-1
// none) and the copies themselves.
struct CastWork {
  bool active = false;
  ModelBody body{};
  int16_t type = 0;
  CastVec point{}, vector{};
  double shift = 0;
  bool axial = false;  // spot and parallel lights lower the nearest axial distance
  double nearest = 0;  // the smallest squared axial distance of a copied vertex
  std::vector<int32_t> pgonMap, edgeMap, vertMap, vectMap;
  std::vector<CastVec> verts, vects;
  std::vector<ShadowEdge> edges;
  std::vector<int8_t> edgeUse;  // the sign the edge has in the list of the copied polygon that uses it
  std::vector<ShadowPgon> pgons;
  std::vector<int32_t> pedgs;
};
CastWork gWork;

// The ray of the light at a point: a spot's runs from the light point, a parallel light's is its
// vector turned to the side of the light point the point lies on, other lights' is their vector.
CastVec CastRayAt(const CastVec& p) {
  const CastWork& w = gWork;
  if (w.type == kSpotLight) return CastSub(p, w.point);
  if (w.type == kParallelLight) {
    const double s = CastDot(CastSub(p, w.point), w.vector) >= 0 ? 1.0 : -1.0;
    return {w.vector[0] * s, w.vector[1] * s, w.vector[2] * s};
  }
  return w.vector;
}

CastVec CastBodyVert(int32_t rel) {
  ModelVert* v = nullptr;
  const ModelVert m = *GetVert(&v, gWork.body.vertFirst + rel);
  return {m.x, m.y, m.z};
}

int32_t CastRangeLen(int32_t first, int32_t last) { return last >= first && first > 0 ? last - first + 1 : 0; }

void EndCastWork() {
  gWork = CastWork{};
}

// The polygon's edge numbers (signed, 1-based, 0 between contours) as the body lists them.
bool CastPgonList(const ModelPgon& pg, std::vector<int32_t>* out) {
  const CastWork& w = gWork;
  const int32_t pedgCount = CastRangeLen(w.body.pedgFirst, w.body.pedgLast);
  out->clear();
  if (pg.pedgFirst < 0 || pg.pedgLast >= pedgCount || pg.pedgFirst > pg.pedgLast) return false;
  for (int32_t k = pg.pedgFirst; k <= pg.pedgLast; ++k) {
    int32_t* pe = nullptr;
    out->push_back(*GetPedg(&pe, w.body.pedgFirst + k));
  }
  return true;
}

// The list traversed the other way: contours in reverse order, each edge reversed.
void ReverseCastList(std::vector<int32_t>* list) {
  std::reverse(list->begin(), list->end());
  for (int32_t& e : *list) e = -e;
}

// Appends the working copy to the model as one body; its index, or -1111 (the ctx's ranges dropped).
int32_t AppendVolume(int32_t source, int32_t light) {
  CastWork& w = gWork;
  m3d::BodyCtx ctx{};
  m3d::InitBodyCtx(&ctx);
  // A shadow body is cut after it is stored: it never shares the ranges of an earlier body.
  ctx.cutCount = 1;
  const int32_t nv = static_cast<int32_t>(w.verts.size()), nn = static_cast<int32_t>(w.vects.size()),
                ne = static_cast<int32_t>(w.edges.size()), np = static_cast<int32_t>(w.pgons.size()),
                npe = static_cast<int32_t>(w.pedgs.size());
  if (m3d::ReserveModelSpace(nv, nn, ne, npe, np) != 0) return kCastFail;
  bool failed = false;
  for (const CastVec& v : w.verts) failed = failed || m3d::AddPrimVert(&ctx, v[0], v[1], v[2]) < 0;
  for (const CastVec& v : w.vects) failed = failed || m3d::AddPrimVect(&ctx, v[0], v[1], v[2]) < 0;
  for (const ShadowEdge& e : w.edges) {
    failed =
        failed || m3d::AddPrimEdge(e.colour, e.v1, e.v2, e.pgon1, e.pgon2, static_cast<int16_t>(e.status), &ctx) < 0;
  }
  for (const ShadowPgon& p : w.pgons) {
    if (failed) break;
    failed = m3d::AddPrimPgon(p.iumat, 0, 0, p.ivect, p.pedgCount, w.pedgs.data() + p.firstPedg,
                              static_cast<int16_t>(p.status), &ctx) < 0;
  }
  if (failed) {
    m3d::DropPrimBody(&ctx);
    return kCastFail;
  }
  ctx.status = kShadowBodyStatus;
  ctx.type = m3d::kTypeShadow;
  ctx.irtxt = source;
  ctx.iumat = static_cast<int16_t>(std::clamp<int32_t>(light, 0, INT16_MAX));
  ctx.color = w.body.color;
  m3d::SetBodyAttrs(0, 0, 0, 0, 0, 0, 0);
  const int32_t index = m3d::StoreBody(&ctx, nullptr);
  if (index < 0) {
    m3d::DropPrimBody(&ctx);
    return kCastFail;
  }
  return index;
}

// The fields the cutter's copies do not carry back, set on the body again after a cut.
void MarkShadowBody(int32_t index, int32_t source, int32_t light) {
  ModelBody* bp = nullptr;
  ModelBody* b = GetBody(&bp, index);
  if (b == nullptr) return;
  b->type = m3d::kTypeShadow;
  b->status = static_cast<uint16_t>((b->status & ~kCastDeletedBit) | kShadowBodyStatus);
  b->irtxt = source;
  b->iumat = static_cast<int16_t>(std::clamp<int32_t>(light, 0, INT16_MAX));
}

// The outward normal of a side face made of the near edge a -> b and its far copy: the cross product
// of the edge and a joining edge, turned away from the near cap polygon's centre; a second pair is
// tried when the first is degenerate, and (1, 1, 1) is the last answer.
CastVec SideNormal(const CastVec& a, const CastVec& b, const CastVec& farA, const CastVec& farB,
                   const CastVec& inside) {
  const CastVec e = CastSub(b, a);
  CastVec n = CastCross(e, CastSub(farA, a));
  double len = std::sqrt(CastDot(n, n));
  if (len < 1e-12) {
    n = CastCross(CastSub(farB, farA), CastSub(farB, b));
    len = std::sqrt(CastDot(n, n));
  }
  if (len < 1e-12) return {1, 1, 1};
  for (double& c : n) c /= len;
  if (CastDot(n, CastSub(inside, a)) > 0) {
    for (double& c : n) c = -c;
  }
  return n;
}

}  // namespace

int32_t CopyShadowVert(int32_t vert) {
  CastWork& w = gWork;
  if (!w.active || vert < 0 || vert >= static_cast<int32_t>(w.vertMap.size())) return -1;
  if (w.vertMap[vert] >= 0) return w.vertMap[vert];
  const CastVec p = CastBodyVert(vert);
  const CastVec r = CastRayAt(p);
  const CastVec moved{p[0] + w.shift * r[0], p[1] + w.shift * r[1], p[2] + w.shift * r[2]};
  if (w.axial) {
    const double a = CastDot(CastSub(moved, w.point), w.vector);
    w.nearest = std::min(w.nearest, a * a);
  }
  w.verts.push_back(moved);
  w.vertMap[vert] = static_cast<int32_t>(w.verts.size()) - 1;
  return w.vertMap[vert];
}

int32_t CopyShadowVect(int32_t ivect) {
  CastWork& w = gWork;
  const int32_t rel = std::abs(ivect);
  if (!w.active || rel < 1 || rel > static_cast<int32_t>(w.vectMap.size())) return 0;
  if (w.vectMap[rel - 1] < 0) {
    double x = 0, y = 0, z = 1;
    m3d::GetPgonNormal(w.body.vectFirst, rel, &x, &y, &z);
    w.vects.push_back({x, y, z});
    w.vectMap[rel - 1] = static_cast<int32_t>(w.vects.size());
  }
  return ivect < 0 ? -w.vectMap[rel - 1] : w.vectMap[rel - 1];
}

int32_t CopyShadowEdge(int32_t edge, bool* isNew) {
  CastWork& w = gWork;
  if (isNew != nullptr) *isNew = false;
  if (!w.active || edge < 0 || edge >= static_cast<int32_t>(w.edgeMap.size())) return -1;
  if (w.edgeMap[edge] >= 0) return w.edgeMap[edge];
  ModelEdge* ep = nullptr;
  const ModelEdge src = *GetEdge(&ep, w.body.edgeFirst + edge);
  ShadowEdge e;
  e.status = src.status;
  e.colour = src.color;
  // The old polygon references until the polygon map is complete.
  e.pgon1 = src.pgon1;
  e.pgon2 = src.pgon2;
  e.v1 = CopyShadowVert(src.v1);
  e.v2 = CopyShadowVert(src.v2);
  if (e.v1 < 0 || e.v2 < 0) return -1;
  w.edges.push_back(e);
  w.edgeUse.push_back(0);
  w.edgeMap[edge] = static_cast<int32_t>(w.edges.size()) - 1;
  if (isNew != nullptr) *isNew = true;
  return w.edgeMap[edge];
}

int32_t CopyShadowPgon(int32_t pgon) {
  CastWork& w = gWork;
  if (!w.active || pgon < 0 || pgon >= static_cast<int32_t>(w.pgonMap.size())) return -1;
  return w.pgonMap[pgon];
}

namespace {

// Copies polygon pgon (0-based) of the body as a near-cap polygon, reversed when asked; false when
// its list is out of the body's ranges.
bool CopyNearPgon(int32_t pgon, const ModelPgon& pg, bool reversed, std::vector<int32_t>* list) {
  CastWork& w = gWork;
  if (!CastPgonList(pg, list)) return false;
  const int32_t edgeCount = CastRangeLen(w.body.edgeFirst, w.body.edgeLast);
  ShadowPgon out;
  out.ivect = CopyShadowVect(reversed ? -pg.ivect : pg.ivect);
  out.status = pg.status;
  out.iumat = pg.iumat;
  out.firstPedg = static_cast<int32_t>(w.pedgs.size());
  if (reversed) ReverseCastList(list);
  const int32_t newIndex = static_cast<int32_t>(w.pgons.size());
  for (const int32_t signedEdge : *list) {
    if (signedEdge == 0) {
      w.pedgs.push_back(0);
      continue;
    }
    const int32_t rel = std::abs(signedEdge);
    if (rel > edgeCount) return false;
    bool made = false;
    const int32_t e = CopyShadowEdge(rel - 1, &made);
    if (e < 0) return false;
    w.edgeUse[static_cast<size_t>(e)] = static_cast<int8_t>(signedEdge > 0 ? 1 : -1);
    w.pedgs.push_back(signedEdge > 0 ? e + 1 : -(e + 1));
  }
  out.pedgCount = static_cast<int32_t>(w.pedgs.size()) - out.firstPedg;
  w.pgons.push_back(out);
  w.pgonMap[pgon] = newIndex;
  return true;
}

// The near-cap polygon that uses near edge e (0-based), -1 none.
int32_t NearUser(int32_t e) {
  const CastWork& w = gWork;
  for (size_t p = 0; p < w.pgons.size(); ++p) {
    const ShadowPgon& pg = w.pgons[p];
    for (int32_t k = 0; k < pg.pedgCount; ++k) {
      if (std::abs(w.pedgs[static_cast<size_t>(pg.firstPedg + k)]) == e + 1) return static_cast<int32_t>(p);
    }
  }
  return -1;
}

// The near cap's centre of polygon p (the mean of its vertices), for turning the side normals.
CastVec PgonCentre(int32_t p) {
  const CastWork& w = gWork;
  CastVec c{0, 0, 0};
  int32_t n = 0;
  if (p < 0 || p >= static_cast<int32_t>(w.pgons.size())) return c;
  const ShadowPgon& pg = w.pgons[static_cast<size_t>(p)];
  for (int32_t k = 0; k < pg.pedgCount; ++k) {
    const int32_t e = w.pedgs[static_cast<size_t>(pg.firstPedg + k)];
    if (e == 0) continue;
    const ShadowEdge& se = w.edges[static_cast<size_t>(std::abs(e) - 1)];
    for (int32_t v : {se.v1, se.v2}) {
      for (int j = 0; j < 3; ++j) c[j] += w.verts[static_cast<size_t>(v)][j];
      ++n;
    }
  }
  if (n > 0) {
    for (double& x : c) x /= n;
  }
  return c;
}

}  // namespace

int32_t MakeShadowBody(int32_t body, int32_t light, double extent, uint8_t mode, int16_t type,
                       const double lightPoint[3], const double lightVector[3], double shift, int16_t planeCount,
                       const Plane3D* planes) {
  if (m3d::CurModel() == nullptr || body < 1 || body > GetBodyNum()) return kCastFail;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetBody(&bp, body);
  if (b.type == m3d::kTypeShadow) return 0;
  if ((b.status & kCastDeletedBit) != 0) return kCastFail;
  const int32_t nP = CastRangeLen(b.pgonFirst, b.pgonLast);
  if (nP == 0) return 0;
  if (!std::isfinite(extent) || extent < 0) extent = 0;
  if (!std::isfinite(shift)) shift = 0;
  const int32_t nE = CastRangeLen(b.edgeFirst, b.edgeLast), nV = CastRangeLen(b.vertFirst, b.vertLast),
                nN = CastRangeLen(b.vectFirst, b.vectLast);
  m3d::SetPgonAccess(b.pgonFirst, b.pgonLast, 1);
  m3d::SetPedgAccess(b.pedgFirst, b.pedgLast, 1);
  m3d::SetEdgeAccess(b.edgeFirst, b.edgeLast, 1);
  m3d::SetVertAccess(b.vertFirst, b.vertLast, 1);
  m3d::SetVectAccess(b.vectFirst, b.vectLast, 1);
  EndCastWork();
  CastWork& w = gWork;
  try {
    w.pgonMap.assign(static_cast<size_t>(nP), -1);
    w.edgeMap.assign(static_cast<size_t>(nE), -1);
    w.vertMap.assign(static_cast<size_t>(nV), -1);
    w.vectMap.assign(static_cast<size_t>(nN), -1);
  } catch (const std::bad_alloc&) {
    EndCastWork();
    return kCastFail;
  }
  w.active = true;
  w.body = b;
  w.type = type;
  for (int k = 0; k < 3; ++k) {
    w.point[k] = std::isfinite(lightPoint[k]) ? lightPoint[k] : 0;
    w.vector[k] = std::isfinite(lightVector[k]) ? lightVector[k] : 0;
  }
  w.shift = shift;
  w.axial = type == kSpotLight || type == kParallelLight;
  w.nearest = extent * extent;
  // Near cap: the polygons on the chosen side. The volume's faces are turned out of it: mode 1 copies
  // the faces turned away from the light, whose normals point into the volume, so they are reversed.
  bool broke = false;
  std::vector<int32_t> list;
  try {
    for (int32_t p = 0; p < nP; ++p) {
      if (CheckInterrupt(false)) {
        broke = true;
        break;
      }
      ModelPgon* pp = nullptr;
      const ModelPgon pg = *GetPgon(&pp, b.pgonFirst + p);
      if (pg.ivect == 0 || !CastPgonList(pg, &list) || list.empty()) continue;
      const int32_t firstEdge = std::abs(list.front());
      if (firstEdge < 1 || firstEdge > nE) continue;
      ModelEdge* ep = nullptr;
      const ModelEdge e0 = *GetEdge(&ep, b.edgeFirst + firstEdge - 1);
      if (e0.v1 < 0 || e0.v1 >= nV) continue;
      const CastVec ray = CastRayAt(CastBodyVert(e0.v1));
      double nx = 0, ny = 0, nz = 1;
      m3d::GetPgonNormal(b.vectFirst, pg.ivect, &nx, &ny, &nz);
      const bool along = nx * ray[0] + ny * ray[1] + nz * ray[2] > 0;
      if (along != (mode == 1)) continue;
      if (!CopyNearPgon(p, pg, mode == 1, &list)) {
        EndCastWork();
        return kCastFail;
      }
    }
    if (broke || w.pgons.empty()) {
      EndCastWork();
      return 0;
    }
    // Silhouette edges: those of the near cap with one copied neighbour.
    std::vector<int8_t> uses(w.edges.size(), 0);
    for (const int32_t e : w.pedgs) {
      if (e != 0) ++uses[static_cast<size_t>(std::abs(e) - 1)];
    }
    // The extrusion length.
    double length = extent;
    if (w.axial && w.nearest >= kMinAxial && light > 0) {
      float d1 = 0, d2 = 0, radius = 0;
      if (m3d::GetLightRange(light, &d1, &d2, &radius) == 0 && std::isfinite(d2) && d2 > 0) {
        length = std::min(length, static_cast<double>(d2));
      }
    }
    if (type == kSpotLight) length = w.nearest >= kMinAxial ? length / std::sqrt(w.nearest) : 10.0;
    // Far cap: the near cap again, each vertex moved along its ray by the length, turned the other way.
    const int32_t nearVerts = static_cast<int32_t>(w.verts.size()), nearEdges = static_cast<int32_t>(w.edges.size()),
                  nearPgons = static_cast<int32_t>(w.pgons.size());
    for (int32_t v = 0; v < nearVerts; ++v) {
      const CastVec p = w.verts[static_cast<size_t>(v)];
      const CastVec r = CastRayAt(p);
      w.verts.push_back({p[0] + r[0] * length, p[1] + r[1] * length, p[2] + r[2] * length});
    }
    for (int32_t e = 0; e < nearEdges; ++e) {
      ShadowEdge f = w.edges[static_cast<size_t>(e)];
      f.v1 += nearVerts;
      f.v2 += nearVerts;
      w.edges.push_back(f);
      w.edgeUse.push_back(0);
    }
    for (int32_t p = 0; p < nearPgons; ++p) {
      ShadowPgon f = w.pgons[static_cast<size_t>(p)];
      const int32_t from = f.firstPedg;
      f.firstPedg = static_cast<int32_t>(w.pedgs.size());
      f.ivect = -f.ivect;
      list.assign(w.pedgs.begin() + from, w.pedgs.begin() + from + f.pedgCount);
      ReverseCastList(&list);
      for (const int32_t e : list) w.pedgs.push_back(e == 0 ? 0 : (e > 0 ? e + nearEdges : e - nearEdges));
      w.pgons.push_back(f);
    }
    // Side faces along the silhouette: edges of the near cap with one copied neighbour.
    std::vector<int32_t> joins(static_cast<size_t>(nearVerts), -1);
    const auto joinOf = [&](int32_t v) {
      if (joins[static_cast<size_t>(v)] < 0) {
        ShadowEdge j;
        j.v1 = v;
        j.v2 = v + nearVerts;
        j.status = kShadowSideFlags;
        w.edges.push_back(j);
        w.edgeUse.push_back(0);
        joins[static_cast<size_t>(v)] = static_cast<int32_t>(w.edges.size()) - 1;
      }
      return joins[static_cast<size_t>(v)];
    };
    for (int32_t e = 0; e < nearEdges; ++e) {
      const ShadowEdge near = w.edges[static_cast<size_t>(e)];
      if (uses[static_cast<size_t>(e)] != 1) continue;
      const int32_t j1 = joinOf(near.v1), j2 = joinOf(near.v2);
      // The side face runs along the edge the other way from the cap polygon that uses it.
      const int8_t use = w.edgeUse[static_cast<size_t>(e)] != 0 ? w.edgeUse[static_cast<size_t>(e)] : 1;
      const int32_t ne = e + 1, fe = e + nearEdges + 1;
      int32_t side[4];
      if (use > 0) {
        side[0] = -ne;       // v2 -> v1
        side[1] = j1 + 1;    // v1 -> far v1
        side[2] = fe;        // far v1 -> far v2
        side[3] = -(j2 + 1); // far v2 -> v2
      } else {
        side[0] = ne;        // v1 -> v2
        side[1] = j2 + 1;    // v2 -> far v2
        side[2] = -fe;       // far v2 -> far v1
        side[3] = -(j1 + 1); // far v1 -> v1
      }
      const CastVec a = w.verts[static_cast<size_t>(near.v1)], c = w.verts[static_cast<size_t>(near.v2)];
      const CastVec fa = w.verts[static_cast<size_t>(near.v1 + nearVerts)],
                fc = w.verts[static_cast<size_t>(near.v2 + nearVerts)];
      w.vects.push_back(SideNormal(a, c, fa, fc, PgonCentre(NearUser(e))));
      ShadowPgon sp;
      sp.ivect = static_cast<int32_t>(w.vects.size());
      sp.status = kShadowSideFlags;
      sp.iumat = 0;
      sp.firstPedg = static_cast<int32_t>(w.pedgs.size());
      sp.pedgCount = 4;
      for (int32_t s : side) w.pedgs.push_back(s);
      w.pgons.push_back(sp);
    }
    // Every edge's polygons by the lists: the one walking it forward first, the other second.
    for (ShadowEdge& e : w.edges) e.pgon1 = e.pgon2 = -1;
    for (size_t p = 0; p < w.pgons.size(); ++p) {
      const ShadowPgon& pg = w.pgons[p];
      for (int32_t k = 0; k < pg.pedgCount; ++k) {
        const int32_t e = w.pedgs[static_cast<size_t>(pg.firstPedg + k)];
        if (e == 0) continue;
        ShadowEdge& se = w.edges[static_cast<size_t>(std::abs(e) - 1)];
        (e > 0 ? se.pgon1 : se.pgon2) = static_cast<int32_t>(p);
      }
    }
  } catch (const std::bad_alloc&) {
    EndCastWork();
    return kCastFail;
  }
  // Stored, then cut by each bounding plane in turn.
  const int32_t bodiesBefore = GetBodyNum();
  const int32_t index = AppendVolume(body, light);
  EndCastWork();
  if (index < 0) return kCastFail;
  for (int16_t i = 0; i < planeCount && planes != nullptr; ++i) {
    const Plane3D& pl = planes[i];
    const double len = std::sqrt(pl.nx * pl.nx + pl.ny * pl.ny + pl.nz * pl.nz);
    if (!std::isfinite(len) || len < 1e-10 || !std::isfinite(pl.d)) continue;
    m3d::CutRec rec;
    rec.a = pl.nx / len;
    rec.b = pl.ny / len;
    rec.c = pl.nz / len;
    rec.d = pl.d / len + kPlaneStep * body;
    rec.colour = b.color;
    bool unchanged = true;
    const int16_t cut = m3d::CutBuiltBody(index, &rec, 1, &unchanged);
    if (cut < 0 || GetBodyNum() < index) {
      // A failed cut or nothing left: the volume and what it appended go.
      if (GetBodyNum() >= index) m3d::DropLastBody(true);
      SetBodyNum(std::min(GetBodyNum(), bodiesBefore));
      return cut < 0 ? kCastFail : 0;
    }
    if (!unchanged) MarkShadowBody(index, body, light);
  }
  MarkShadowBody(index, body, light);
  return index;
}
