#include "scripthost/body_plane_cut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "M/store/cut_build_area.h"
#include "M/store/cut_dispatch.h"
#include "base/fail_code.h"
#include "scripthost/model_builder.h"
#include "scripthost/temp_body.h"

namespace {

struct V {
  double x, y, z;
};

struct MEdge {
  int32_t v1, v2;
  uint16_t status;
  int16_t pen;
};

struct MPgon {
  std::vector<int32_t> refs;  // signed 1-based edge numbers, 0 between contours
  V normal;
  int16_t material;
  uint16_t status;
  int32_t word1, word2;
};

// A body as plain lists, 0-based.
struct Mesh {
  std::vector<V> verts;
  std::vector<MEdge> edges;
  std::vector<MPgon> pgons;
};

int32_t Count(int32_t first, int32_t last) { return first == 0 ? 0 : last - first + 1; }

// The temporary body as a body of a store the cutters read: its record, and an empty Bext (no
// element data, no texture axes of the store's own).
ModelBody gTempBody{};
ModelBext gTempBext{};
ModelBody* TempBody(ModelBody** out, int32_t) { return *out = &gTempBody; }
ModelBext* TempBext(ModelBext** out, int32_t) { return *out = &gTempBext; }
const m3d::CutSource kTempSource = {TempBody, GetTempPgon, GetTempPedg, GetTempEdge, GetTempVert, GetTempVect, TempBext};

ModelBody TempBodyRecord() {
  const TempBodyRec t = GetTempBodyRec();
  ModelBody b{};
  b.status = t.status;
  b.type = t.type;
  b.color = t.pen;
  b.iumat = t.material;
  b.pgonFirst = t.pgonFirst, b.pgonLast = t.pgonLast;
  b.pedgFirst = t.pedgFirst, b.pedgLast = t.pedgLast;
  b.edgeFirst = t.edgeFirst, b.edgeLast = t.edgeLast;
  b.vertFirst = t.vertFirst, b.vertLast = t.vertLast;
  b.vectFirst = t.vectFirst, b.vectLast = t.vectLast;
  return b;
}

int32_t RangeSize(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

// Reads one body of a store into plain lists; references outside the body are dropped (an edge's
// vertex outside it becomes vertex 0).
void ReadBody(const m3d::CutSource& src, const ModelBody& b, Mesh* m) {
  for (int32_t i = 0; i < RangeSize(b.vertFirst, b.vertLast); i++) {
    ModelVert* v;
    src.vert(&v, b.vertFirst + i);
    m->verts.push_back(V{v->x, v->y, v->z});
  }
  const int32_t nv = static_cast<int32_t>(m->verts.size());
  for (int32_t i = 0; i < RangeSize(b.edgeFirst, b.edgeLast); i++) {
    ModelEdge* e;
    src.edge(&e, b.edgeFirst + i);
    const bool ok = e->v1 >= 0 && e->v1 < nv && e->v2 >= 0 && e->v2 < nv;
    m->edges.push_back(MEdge{ok ? e->v1 : 0, ok ? e->v2 : 0, e->status, e->color});
  }
  const int32_t ne = static_cast<int32_t>(m->edges.size());
  const int32_t nVect = RangeSize(b.vectFirst, b.vectLast), nPedg = RangeSize(b.pedgFirst, b.pedgLast);
  for (int32_t p = 0; p < RangeSize(b.pgonFirst, b.pgonLast); p++) {
    ModelPgon* pg;
    const ModelPgon g = *src.pgon(&pg, b.pgonFirst + p);
    MPgon out{};
    out.material = g.iumat;
    out.status = g.status;
    out.word1 = g.irtxt;
    out.word2 = g.gpgonId;
    const int32_t iv = std::abs(g.ivect);
    if (iv >= 1 && iv <= nVect) {
      ModelVect* v;
      src.vect(&v, b.vectFirst + iv - 1);
      const double s = g.ivect < 0 ? -1 : 1;
      out.normal = V{s * v->x, s * v->y, s * v->z};
    }
    for (int32_t j = std::max(g.pedgFirst, 0); j <= g.pedgLast && j < nPedg; j++) {
      int32_t* r;
      src.pedg(&r, b.pedgFirst + j);
      if (std::abs(*r) <= ne) out.refs.push_back(*r);
    }
    m->pgons.push_back(std::move(out));
  }
}

// Writes the mesh into the body under construction of the model.
int16_t WriteMesh(const Mesh& m, bool makePolygons, BodyBuildState* st) {
  const int32_t edgesBefore = Count(st->edgeFirst, st->edgeLast);
  const int32_t vectsBefore = Count(st->vectFirst, st->vectLast);
  int32_t pedgs = 0;
  for (const MPgon& p : m.pgons) pedgs += static_cast<int32_t>(p.refs.size());
  if (ReserveBodyItems(static_cast<int32_t>(m.verts.size()), static_cast<int32_t>(m.pgons.size()),
                       static_cast<int32_t>(m.edges.size()), pedgs, static_cast<int32_t>(m.pgons.size())) != 0) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  // Only the vertices some edge uses go out.
  std::vector<int32_t> vmap(m.verts.size(), -1);
  for (const MEdge& e : m.edges) vmap[e.v1] = vmap[e.v2] = 0;
  for (size_t i = 0; i < m.verts.size(); i++) {
    if (vmap[i] < 0) continue;
    vmap[i] = AddStateVert(st, m.verts[i].x, m.verts[i].y, m.verts[i].z);
    if (vmap[i] < 0) return kFail;
  }
  const int32_t link = makePolygons ? -2 : -1;
  for (const MEdge& e : m.edges) {
    if (AddStateEdge(e.pen, vmap[e.v1], vmap[e.v2], link, link, e.status, st) < 0) return kFail;
  }
  if (!makePolygons) return 0;
  std::vector<V> normals;
  for (const MPgon& p : m.pgons) {
    int32_t vect = 0;
    for (size_t k = 0; k < normals.size() && vect == 0; k++) {
      if (std::fabs(normals[k].x - p.normal.x) < 1e-9 && std::fabs(normals[k].y - p.normal.y) < 1e-9 &&
          std::fabs(normals[k].z - p.normal.z) < 1e-9)
        vect = vectsBefore + static_cast<int32_t>(k) + 1;
    }
    if (vect == 0) {
      if (AddStateVect(st, p.normal.x, p.normal.y, p.normal.z) < 0) return kFail;
      normals.push_back(p.normal);
      vect = vectsBefore + static_cast<int32_t>(normals.size());
    }
    std::vector<int32_t> refs = p.refs;
    for (int32_t& r : refs) r = r > 0 ? r + edgesBefore : r < 0 ? r - edgesBefore : 0;
    const int32_t pg = AddStatePgonRefs(p.material, p.word1, p.word2, vect, static_cast<int32_t>(refs.size()),
                                        refs.data(), p.status, st);
    if (pg < 0) return kFail;
    LinkPgonEdges(st, pg, static_cast<int32_t>(refs.size()), refs.data());
  }
  ClearUnlinkedEdgeRefs(st, GetEdge);
  return 0;
}

// The cutters keep a vertex lying within their tolerance beyond a plane and put the cut point of an edge
// leaving it on that vertex (a duplicate, not merged): a face that only touches the plane, as the end
// face of a wall at its slanted end, leaves a polygon without area. Here coincident vertices become
// one, edges without length go, edges joining the same two vertices become one, and a contour left
// with fewer than three edges goes (a polygon whose outer contour goes, with its holes).
void MergeCoincident(Mesh* mesh) {
  Mesh& m = *mesh;
  const size_t nv = m.verts.size();
  // Only the two ends of an edge without length become one vertex: coincident vertices that no such
  // edge joins (a door touching another opening at a corner) stay apart.
  constexpr double kSame = 1e-9;
  std::vector<int32_t> rep(nv);
  for (size_t i = 0; i < nv; i++) rep[i] = static_cast<int32_t>(i);
  auto root = [&](int32_t v) {
    while (rep[static_cast<size_t>(v)] != v) v = rep[static_cast<size_t>(v)];
    return v;
  };
  for (const MEdge& e : m.edges) {
    const V a = m.verts[static_cast<size_t>(e.v1)], b = m.verts[static_cast<size_t>(e.v2)];
    if (std::fabs(a.x - b.x) > kSame || std::fabs(a.y - b.y) > kSame || std::fabs(a.z - b.z) > kSame) continue;
    const int32_t ra = root(e.v1), rb = root(e.v2);
    if (ra != rb) rep[static_cast<size_t>(std::max(ra, rb))] = std::min(ra, rb);
  }
  for (size_t i = 0; i < nv; i++) rep[i] = root(static_cast<int32_t>(i));
  // Each edge becomes a signed reference to the edge kept for its two vertices, or 0.
  std::vector<int32_t> edgeRef(m.edges.size(), 0);
  std::vector<MEdge> edges;
  std::unordered_multimap<int64_t, int32_t> seen;
  auto keyOf = [&](int32_t a, int32_t b) {
    return static_cast<int64_t>(std::min(a, b)) * static_cast<int64_t>(nv + 1) + std::max(a, b);
  };
  // The edges no merge touched stay as they are; then each touched one joins an edge between its two
  // vertices, or is kept when there is none.
  for (size_t i = 0; i < m.edges.size(); i++) {
    const MEdge& e = m.edges[i];
    if (rep[static_cast<size_t>(e.v1)] != e.v1 || rep[static_cast<size_t>(e.v2)] != e.v2 || e.v1 == e.v2) continue;
    edges.push_back(e);
    edgeRef[i] = static_cast<int32_t>(edges.size());
    seen.emplace(keyOf(e.v1, e.v2), edgeRef[i]);
  }
  for (size_t i = 0; i < m.edges.size(); i++) {
    const MEdge& e = m.edges[i];
    const int32_t a = rep[static_cast<size_t>(e.v1)], b = rep[static_cast<size_t>(e.v2)];
    if (a == b || edgeRef[i] != 0) continue;
    const auto it = seen.find(keyOf(a, b));
    if (it == seen.end()) {
      edges.push_back(MEdge{a, b, e.status, e.pen});
      edgeRef[i] = static_cast<int32_t>(edges.size());
      seen.emplace(keyOf(a, b), edgeRef[i]);
    } else {
      edgeRef[i] = edges[static_cast<size_t>(it->second - 1)].v1 == a ? it->second : -it->second;
    }
  }
  std::vector<MPgon> pgons;
  for (MPgon& p : m.pgons) {
    std::vector<int32_t> refs, contour;
    bool outer = true, keep = true;
    auto close = [&]() {
      if (contour.size() >= 3) {
        if (!refs.empty()) refs.push_back(0);
        refs.insert(refs.end(), contour.begin(), contour.end());
      } else if (outer) {
        keep = false;
      }
      contour.clear();
      outer = false;
    };
    for (int32_t r : p.refs) {
      if (r == 0) {
        close();
        continue;
      }
      const int32_t e = edgeRef[static_cast<size_t>(std::abs(r) - 1)];
      if (e != 0) contour.push_back(r > 0 ? e : -e);
    }
    close();
    if (!keep) continue;
    p.refs = std::move(refs);
    pgons.push_back(std::move(p));
  }
  // Only the edges some polygon still uses stay.
  std::vector<int32_t> used(edges.size(), 0);
  for (const MPgon& p : pgons)
    for (int32_t r : p.refs)
      if (r != 0) used[static_cast<size_t>(std::abs(r) - 1)] = 1;
  std::vector<int32_t> renum(edges.size(), 0);
  std::vector<MEdge> kept;
  for (size_t i = 0; i < edges.size(); i++) {
    if (used[i] == 0) continue;
    kept.push_back(edges[i]);
    renum[i] = static_cast<int32_t>(kept.size());
  }
  for (MPgon& p : pgons)
    for (int32_t& r : p.refs)
      if (r != 0) r = r > 0 ? renum[static_cast<size_t>(r - 1)] : -renum[static_cast<size_t>(-r - 1)];
  m.edges = std::move(kept);
  m.pgons = std::move(pgons);
}

// The texture reference points of the temporary body go along as auxiliary vertices.
int16_t AddRefPoints(const BodyBuildState* tmp, const V* refPts, const bool* hasRef, BodyBuildState* st) {
  if (st->coorKind == 0 && tmp->coorKind != 0) {
    st->coorKind = tmp->coorKind;
    for (int k = 0; k < 4; k++) {
      st->coorRef[k] = 0;
      if (!hasRef[k]) continue;
      const int32_t v = AddStateVert(st, refPts[k].x, refPts[k].y, refPts[k].z);
      if (v < 0) return kFail;
      st->coorRef[k] = -(v + 1);
    }
  } else if (st->coorKind != 0) {
    st->coorKind = 99;
  }
  return 0;
}

}  // namespace

int16_t CutTempBody(int16_t pen, int16_t matEnds, const BodyBuildState* tmp, int32_t cutCount, CutRec* recs,
                    bool makePolygons, BodyBuildState* st, bool* cutMade) {
  *cutMade = false;
  struct AreaGuard {
    ~AreaGuard() { m3d::FreeBuildArea(); }
  };
  try {
    gTempBody = TempBodyRecord();
    Mesh source;
    ReadBody(kTempSource, gTempBody, &source);
    // The texture reference points, to go along as auxiliary vertices.
    V refPts[4];
    bool hasRef[4] = {};
    for (int k = 0; k < 4; k++) {
      const int32_t r = std::abs(tmp->coorRef[k]);
      if (tmp->coorKind == 0 || r < 1 || r > static_cast<int32_t>(source.verts.size())) continue;
      refPts[k] = source.verts[r - 1];
      hasRef[k] = true;
    }
    // New cut edges take the pen, new cut faces the material of the ends.
    for (int32_t i = 0; i < cutCount; i++) {
      recs[i].kind = static_cast<uint16_t>(recs[i].kind & ~m3d::kCutBodyAttrs);
      recs[i].colour = pen;
      recs[i].effMaterial = matEnds;
    }
    if (m3d::InitBuildArea() != 0) {
      st->status |= kBodyAddFailed;
      return kFail;
    }
    AreaGuard guard;
    const int16_t r = m3d::CutBodyIntoArea(kTempSource, 1, recs, cutCount);
    if (r == m3d::kCutRemoved) return 2;
    if (r < 0) {
      st->status |= kBodyAddFailed;
      return kFail;
    }
    Mesh result;
    if (r == m3d::kCutStored) {
      ModelBody* bp;
      ReadBody(m3d::StaticCutSource(), *m3d::GetStaticBody(&bp, m3d::GetStaticBodyNum()), &result);
      MergeCoincident(&result);
      *cutMade = true;
    }
    if (WriteMesh(r == m3d::kCutStored ? result : source, makePolygons, st) != 0) {
      st->status |= kBodyAddFailed;
      return kFail;
    }
    return AddRefPoints(tmp, refPts, hasRef, st);
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
}
