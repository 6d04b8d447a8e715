#include "scripthost/body_plane_cut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "M/store/cut_build_area.h"
#include "M/store/cut_dispatch.h"
#include "scripthost/model_builder.h"
#include "scripthost/temp_body.h"

namespace {

constexpr int16_t kFail = -1111;

struct V {
  double x, y, z;
};

constexpr double kTol = 0.00001;

V Cross(V a, V b) { return V{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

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

// Start and end vertex of a signed edge reference.
int32_t From(const Mesh& m, int32_t ref) { return ref > 0 ? m.edges[ref - 1].v1 : m.edges[-ref - 1].v2; }
int32_t To(const Mesh& m, int32_t ref) { return ref > 0 ? m.edges[ref - 1].v2 : m.edges[-ref - 1].v1; }

std::vector<std::vector<int32_t>> SplitContours(const std::vector<int32_t>& refs) {
  std::vector<std::vector<int32_t>> out(1);
  for (int32_t r : refs) {
    if (r == 0) out.emplace_back();
    else out.back().push_back(r);
  }
  out.erase(std::remove_if(out.begin(), out.end(), [](const auto& c) { return c.empty(); }), out.end());
  return out;
}

// Twice the signed area of a closed contour seen along axis n.
double ContourArea(const Mesh& m, const std::vector<int32_t>& c, V n) {
  V s{0, 0, 0};
  for (int32_t r : c) {
    const V p = m.verts[From(m, r)], q = m.verts[To(m, r)];
    const V k = Cross(p, q);
    s = V{s.x + k.x, s.y + k.y, s.z + k.z};
  }
  return Dot(s, n);
}

// Whether point p lies inside the closed contour c, in the plane square to n.
bool PointInContour(const Mesh& m, const std::vector<int32_t>& c, V p, V n) {
  // Project on the two axes the normal leans least along.
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  auto uv = [&](V a, double* u, double* v) {
    if (az >= ax && az >= ay) *u = a.x, *v = a.y;
    else if (ay >= ax) *u = a.x, *v = a.z;
    else *u = a.y, *v = a.z;
  };
  double pu, pv;
  uv(p, &pu, &pv);
  bool in = false;
  for (int32_t r : c) {
    double au, av, bu, bv;
    uv(m.verts[From(m, r)], &au, &av);
    uv(m.verts[To(m, r)], &bu, &bv);
    if ((av > pv) != (bv > pv) && pu < au + (pv - av) * (bu - au) / (bv - av)) in = !in;
  }
  return in;
}

// Groups contours into polygons: each contour turning positively about n is an outer one and takes the
// negative ones that lie inside it.
std::vector<std::vector<int32_t>> GroupContours(const Mesh& m, const std::vector<std::vector<int32_t>>& contours, V n) {
  std::vector<size_t> outers, holes;
  for (size_t k = 0; k < contours.size(); k++) (ContourArea(m, contours[k], n) > 0 ? outers : holes).push_back(k);
  std::vector<std::vector<int32_t>> out;
  std::vector<bool> given(holes.size(), false);
  for (size_t o : outers) {
    std::vector<int32_t> refs = contours[o];
    for (size_t h = 0; h < holes.size(); h++) {
      if (given[h]) continue;
      if (outers.size() > 1 && !PointInContour(m, contours[o], m.verts[From(m, contours[holes[h]][0])], n)) continue;
      given[h] = true;
      refs.push_back(0);
      refs.insert(refs.end(), contours[holes[h]].begin(), contours[holes[h]].end());
    }
    out.push_back(std::move(refs));
  }
  return out;
}

// Cuts the mesh with one plane (unit normal n): 1 untouched, 2 everything removed, 0 cut. With a
// bounded record, only the vertices inside its solid (beyond its main plane and within its slab) are
// removed, and the cut runs along the slab's near plane (n, d): the body must meet the solid only on
// that side, as it does at the slanted end of a curved wall piece.
int16_t CutMesh(Mesh* mesh, V n, double d, int16_t pen, int16_t material, const CutRec* bound = nullptr) {
  Mesh& m = *mesh;
  const size_t nv = m.verts.size();
  std::vector<double> f(nv);
  bool anyOut = false, anyIn = false;
  for (size_t i = 0; i < nv; i++) {
    f[i] = Dot(m.verts[i], n) - d;
    if (bound != nullptr && f[i] > kTol) {
      const V& p = m.verts[i];
      const bool inSolid = bound->a * p.x + bound->b * p.y + bound->c * p.z - bound->d > kTol &&
                           f[i] < bound->depth - kTol;
      if (!inSolid) f[i] = -f[i];
    }
    if (f[i] > kTol) anyOut = true;
    if (f[i] < -kTol) anyIn = true;
  }
  if (!anyOut) return 1;
  if (!anyIn) return 2;
  auto kept = [&](int32_t v) { return f[v] <= kTol; };

  Mesh out;
  std::vector<int32_t> vmap(nv, -1);
  for (size_t i = 0; i < nv; i++) {
    if (kept(static_cast<int32_t>(i))) {
      vmap[i] = static_cast<int32_t>(out.verts.size());
      out.verts.push_back(m.verts[i]);
    }
  }
  // Edges: kept whole, shortened to the plane, or gone. emap gives the new signed-free number (1-based)
  // of the kept part and xv the vertex where a crossing edge meets the plane.
  std::vector<int32_t> emap(m.edges.size(), 0), xv(m.edges.size(), -1);
  for (size_t e = 0; e < m.edges.size(); e++) {
    const MEdge& ed = m.edges[e];
    const bool k1 = kept(ed.v1), k2 = kept(ed.v2);
    if (k1 && k2) {
      out.edges.push_back(MEdge{vmap[ed.v1], vmap[ed.v2], ed.status, ed.pen});
      emap[e] = static_cast<int32_t>(out.edges.size());
      continue;
    }
    const int32_t in = k1 ? ed.v1 : ed.v2, outV = k1 ? ed.v2 : ed.v1;
    if ((!k1 && !k2) || f[in] >= -kTol) continue;  // gone, or touching the plane only at its kept end
    const double s = f[in] / (f[in] - f[outV]);
    const V a = m.verts[in], b = m.verts[outV];
    xv[e] = static_cast<int32_t>(out.verts.size());
    out.verts.push_back(V{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)});
    out.edges.push_back(k1 ? MEdge{vmap[in], xv[e], ed.status, ed.pen} : MEdge{xv[e], vmap[in], ed.status, ed.pen});
    emap[e] = static_cast<int32_t>(out.edges.size());
  }

  // Faces: each contour becomes chains from the point where it enters the kept side to the point
  // where it leaves it; the chains of one face are joined along the cut line.
  for (const MPgon& pg : m.pgons) {
    // A face with no point strictly on the kept side is gone (at most it touches the plane).
    bool inside = false;
    for (int32_t r : pg.refs) {
      if (r != 0 && f[From(m, r)] < -kTol) inside = true;
    }
    if (!inside) continue;
    struct Chain {
      std::vector<int32_t> refs;
      int32_t entry = -1, exit = -1;  // new vertices
    };
    std::vector<std::vector<int32_t>> whole;
    std::vector<Chain> chains;
    for (const std::vector<int32_t>& c : SplitContours(pg.refs)) {
      // Events along the contour: kept edge parts and the points where it leaves (-1) or enters (+1).
      struct Item {
        int32_t ref;  // new signed edge reference, or 0 for an event
        int32_t event, vertex;
      };
      std::vector<Item> items;
      for (int32_t r : c) {
        const int32_t e = std::abs(r) - 1;
        const int32_t p = From(m, r), q = To(m, r);
        const bool kp = kept(p), kq = kept(q);
        if (kp && kq) {
          items.push_back(Item{r > 0 ? emap[e] : -emap[e], 0, 0});
        } else if (kp) {
          if (emap[e] != 0) {
            const bool fwd = out.edges[emap[e] - 1].v1 == vmap[p];
            items.push_back(Item{fwd ? emap[e] : -emap[e], 0, 0});
            items.push_back(Item{0, -1, xv[e]});
          } else {
            items.push_back(Item{0, -1, vmap[p]});
          }
        } else if (kq) {
          if (emap[e] != 0) {
            items.push_back(Item{0, 1, xv[e]});
            const bool fwd = out.edges[emap[e] - 1].v2 == vmap[q];
            items.push_back(Item{fwd ? emap[e] : -emap[e], 0, 0});
          } else {
            items.push_back(Item{0, 1, vmap[q]});
          }
        }
      }
      const auto firstEntry = std::find_if(items.begin(), items.end(), [](const Item& it) { return it.event == 1; });
      if (firstEntry == items.end()) {
        // No crossing: wholly kept (no event at all and some edge) or wholly gone.
        if (!items.empty() && std::all_of(items.begin(), items.end(), [](const Item& it) { return it.event == 0; })) {
          std::vector<int32_t> refs;
          for (const Item& it : items) refs.push_back(it.ref);
          whole.push_back(refs);
        }
        continue;
      }
      std::rotate(items.begin(), firstEntry, items.end());
      Chain ch;
      for (const Item& it : items) {
        if (it.event == 1) {
          ch = Chain{};
          ch.entry = it.vertex;
        } else if (it.event == -1) {
          ch.exit = it.vertex;
          if (ch.entry >= 0 && !(ch.refs.empty() && ch.entry == ch.exit)) chains.push_back(ch);
          ch = Chain{};
        } else if (ch.entry >= 0) {
          ch.refs.push_back(it.ref);
        }
      }
    }
    // Along the cut line in the direction D = N x n the kept side lies to the left: each exit runs on
    // to the next entry.
    const V dir = Cross(pg.normal, n);
    struct Event {
      double t;
      size_t chain;
      bool exit;
    };
    std::vector<Event> ev;
    for (size_t k = 0; k < chains.size(); k++) {
      ev.push_back(Event{Dot(out.verts[chains[k].exit], dir), k, true});
      ev.push_back(Event{Dot(out.verts[chains[k].entry], dir), k, false});
    }
    std::stable_sort(ev.begin(), ev.end(), [](const Event& a, const Event& b) {
      if (std::fabs(a.t - b.t) > 1e-9) return a.t < b.t;
      return a.exit && !b.exit;
    });
    std::vector<int32_t> nextChain(chains.size(), -1), cutEdge(chains.size(), 0);
    std::vector<bool> entryUsed(chains.size(), false);
    for (size_t i = 0; i < ev.size(); i++) {
      if (!ev[i].exit) continue;
      for (size_t j = i + 1; j < ev.size(); j++) {
        if (ev[j].exit || entryUsed[ev[j].chain]) continue;
        entryUsed[ev[j].chain] = true;
        nextChain[ev[i].chain] = static_cast<int32_t>(ev[j].chain);
        break;
      }
    }
    std::vector<std::vector<int32_t>> contours = whole;
    std::vector<bool> done(chains.size(), false);
    for (size_t k = 0; k < chains.size(); k++) {
      if (done[k]) continue;
      std::vector<int32_t> refs;
      size_t c = k;
      bool closed = false;
      while (!done[c]) {
        done[c] = true;
        refs.insert(refs.end(), chains[c].refs.begin(), chains[c].refs.end());
        const int32_t nx = nextChain[c];
        if (nx < 0) break;
        if (chains[c].exit != chains[nx].entry) {
          out.edges.push_back(MEdge{chains[c].exit, chains[nx].entry, 0, pen});
          refs.push_back(static_cast<int32_t>(out.edges.size()));
        }
        c = static_cast<size_t>(nx);
        if (c == k) closed = true;
      }
      if (closed && refs.size() >= 2) contours.push_back(refs);
    }
    for (std::vector<int32_t>& refs : GroupContours(out, contours, pg.normal)) {
      MPgon np = pg;
      np.refs = std::move(refs);
      out.pgons.push_back(std::move(np));
    }
  }

  // The new face on the plane: every edge in the plane that a single face now uses, run the other way.
  std::vector<int> uses(out.edges.size(), 0);
  std::vector<int32_t> lastUse(out.edges.size(), 0);
  for (const MPgon& pg : out.pgons) {
    for (int32_t r : pg.refs) {
      if (r == 0) continue;
      uses[std::abs(r) - 1]++;
      lastUse[std::abs(r) - 1] = r;
    }
  }
  std::vector<double> fo(out.verts.size());
  for (size_t i = 0; i < out.verts.size(); i++) fo[i] = Dot(out.verts[i], n) - d;
  std::vector<int32_t> capRefs;
  for (size_t e = 0; e < out.edges.size(); e++) {
    if (uses[e] == 1 && std::fabs(fo[out.edges[e].v1]) <= kTol && std::fabs(fo[out.edges[e].v2]) <= kTol)
      capRefs.push_back(-lastUse[e]);
  }
  std::vector<std::vector<int32_t>> capContours;
  std::vector<bool> capDone(capRefs.size(), false);
  for (size_t k = 0; k < capRefs.size(); k++) {
    if (capDone[k]) continue;
    std::vector<int32_t> c;
    size_t cur = k;
    bool closed = false;
    for (;;) {
      capDone[cur] = true;
      c.push_back(capRefs[cur]);
      const int32_t end = To(out, capRefs[cur]);
      if (end == From(out, capRefs[k])) {
        closed = true;
        break;
      }
      size_t nx = capRefs.size();
      for (size_t j = 0; j < capRefs.size(); j++) {
        if (!capDone[j] && From(out, capRefs[j]) == end) {
          nx = j;
          break;
        }
      }
      if (nx == capRefs.size()) break;
      cur = nx;
    }
    if (closed && c.size() >= 3) capContours.push_back(c);
  }
  for (std::vector<int32_t>& refs : GroupContours(out, capContours, n)) {
    MPgon cap{};
    cap.refs = std::move(refs);
    cap.normal = n;
    cap.material = material;
    cap.status = 0;
    out.pgons.push_back(std::move(cap));
  }
  *mesh = std::move(out);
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
    bool bounded = false;
    for (int32_t i = 0; i < cutCount; i++) bounded = bounded || (recs[i].IsBounded() && !recs[i].IsPrism());
    if (bounded) {
      // The bounded records of curved wall ends still go through the mesh cut: the bounded-plane
      // cutter can leave a contour open where an opening reaches into the end's slab.
      for (int32_t i = 0; i < cutCount; i++) {
        const CutRec& rc = recs[i];
        const bool b = rc.IsBounded() && !rc.IsPrism();
        const V n = b ? V{rc.normal2.x, rc.normal2.y, rc.normal2.z} : V{rc.a, rc.b, rc.c};
        if (!(Dot(n, n) > 0.00001)) continue;
        const int16_t r = CutMesh(&source, n, b ? rc.d2 : rc.d, pen, matEnds, b ? &rc : nullptr);
        if (r == 2) return 2;
        if (r == 0) *cutMade = true;
      }
      if (WriteMesh(source, makePolygons, st) != 0) {
        st->status |= kBodyAddFailed;
        return kFail;
      }
      return AddRefPoints(tmp, refPts, hasRef, st);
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
