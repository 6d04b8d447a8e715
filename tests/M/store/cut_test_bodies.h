// Small bodies for the cutter tests, built straight into the primary arrays, and what the tests read
// back from a cut: the body as plain lists, its closedness by edge links, its volume, and its
// triangles as binary STL for an independent mesh checker (admesh).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "M/store/cut_build_area.h"
#include "M/store/cut_records.h"
#include "M/store/model_arrays.h"
#include "base/memory_blocks.h"
#include "geom/polygon_decomp.h"

namespace cut_test_bodies {

using m3d::CutSource;

struct Face {
  std::vector<int32_t> list;  // signed 1-based edge numbers, 0 between contours
  Coord3D normal;
  uint16_t status = 0;
  int16_t material = 1;
};

struct Mesh {
  std::vector<Coord3D> verts;
  std::vector<std::array<int32_t, 2>> edges;  // 0-based vertices
  std::vector<Face> faces;
  uint16_t status = 0x0001;  // closed
  int16_t type = 5;
  int16_t colour = 1;
};

// Appends the mesh to the primary arrays as one body (with Bext and attribute set); its index.
inline int32_t AddMesh(const Mesh& m) {
  ModelBody b{};
  b.status = m.status;
  b.type = m.type;
  b.color = m.colour;
  b.iumat = 1;
  for (int k = 0; k < 3; k++) {
    b.box[k] = 1e30f;
    b.box[k + 3] = -1e30f;
  }
  for (const Coord3D& v : m.verts) {
    const double c[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; k++) {
      b.box[k] = std::fmin(b.box[k], static_cast<float>(c[k]));
      b.box[k + 3] = std::fmax(b.box[k + 3], static_cast<float>(c[k]));
    }
  }
  std::vector<ModelEdge> edges;
  for (const auto& e : m.edges) edges.push_back(ModelEdge{0, m.colour, e[0], e[1], -1, -1});
  for (size_t f = 0; f < m.faces.size(); f++) {
    for (int32_t v : m.faces[f].list) {
      if (v == 0) continue;
      ModelEdge& e = edges[static_cast<size_t>(std::abs(v) - 1)];
      (v > 0 ? e.pgon1 : e.pgon2) = static_cast<int32_t>(f);
    }
  }
  b.vertFirst = GetVertNum() + 1;
  for (const Coord3D& v : m.verts) AddModelVert(false, v.x, v.y, v.z);
  b.vertLast = GetVertNum();
  b.edgeFirst = GetEdgeNum() + 1;
  for (const ModelEdge& e : edges) AddModelEdge(false, &e);
  b.edgeLast = GetEdgeNum();
  b.vectFirst = GetVectNum() + 1;
  for (const Face& f : m.faces) AddModelVect(false, f.normal.x, f.normal.y, f.normal.z);
  b.vectLast = GetVectNum();
  b.pgonFirst = GetPgonNum() + 1;
  b.pedgFirst = GetPedgNum() + 1;
  int32_t pedg = 0;
  for (size_t f = 0; f < m.faces.size(); f++) {
    ModelPgon p{};
    p.status = m.faces[f].status;
    p.iumat = m.faces[f].material;
    p.ivect = static_cast<int32_t>(f) + 1;
    p.pedgFirst = pedg;
    for (int32_t v : m.faces[f].list) AddModelPedg(false, v);
    pedg += static_cast<int32_t>(m.faces[f].list.size());
    p.pedgLast = pedg - 1;
    AddModelPgon(false, &p);
  }
  b.pgonLast = GetPgonNum();
  b.pedgLast = GetPedgNum();
  if (m.faces.empty()) b.pgonFirst = b.pedgFirst = 0, b.pgonLast = b.pedgLast = -1;
  if (m.edges.empty()) b.edgeFirst = 0, b.edgeLast = -1;
  const int32_t ind = AddModelBody(false, &b);
  ModelBext x{};
  AddModelBext(&x);
  ModelVoca a{};
  AddModelVoca(&a);
  return ind;
}

// Edge number (1-based) between two vertices of the mesh, added when missing; negative when the
// stored edge runs the other way.
inline int32_t EdgeOf(Mesh* m, int32_t a, int32_t b) {
  for (size_t i = 0; i < m->edges.size(); i++) {
    if (m->edges[i][0] == a && m->edges[i][1] == b) return static_cast<int32_t>(i) + 1;
    if (m->edges[i][0] == b && m->edges[i][1] == a) return -(static_cast<int32_t>(i) + 1);
  }
  m->edges.push_back({a, b});
  return static_cast<int32_t>(m->edges.size());
}

// A face through the vertex loops (each counter-clockwise about the normal; later loops are holes,
// clockwise).
inline void AddFace(Mesh* m, const std::vector<std::vector<int32_t>>& loops, Coord3D normal, uint16_t status = 0) {
  Face f;
  f.normal = normal;
  f.status = status;
  for (size_t l = 0; l < loops.size(); l++) {
    if (l > 0) f.list.push_back(0);
    const std::vector<int32_t>& loop = loops[l];
    for (size_t i = 0; i < loop.size(); i++) f.list.push_back(EdgeOf(m, loop[i], loop[(i + 1) % loop.size()]));
  }
  m->faces.push_back(f);
}

// An axis-aligned closed box with outward faces.
inline Mesh BoxMesh(double x0, double y0, double z0, double x1, double y1, double z1) {
  Mesh m;
  for (int i = 0; i < 8; i++) m.verts.push_back(Coord3D{(i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0});
  AddFace(&m, {{0, 2, 3, 1}}, Coord3D{0, 0, -1});
  AddFace(&m, {{4, 5, 7, 6}}, Coord3D{0, 0, 1});
  AddFace(&m, {{0, 1, 5, 4}}, Coord3D{0, -1, 0});
  AddFace(&m, {{2, 6, 7, 3}}, Coord3D{0, 1, 0});
  AddFace(&m, {{0, 4, 6, 2}}, Coord3D{-1, 0, 0});
  AddFace(&m, {{1, 3, 7, 5}}, Coord3D{1, 0, 0});
  return m;
}

// A closed prism: the outline (counter-clockwise in the x-y plane) extruded from z0 to z1. Its top and
// bottom faces get topStatus (0x0010 marks a concave face).
inline Mesh ExtrudedMesh(const std::vector<std::array<double, 2>>& u, double z0, double z1, uint16_t topStatus) {
  Mesh m;
  const int n = static_cast<int>(u.size());
  for (double z : {z0, z1}) {
    for (const auto& p : u) m.verts.push_back(Coord3D{p[0], p[1], z});
  }
  std::vector<int32_t> top, bottom;
  for (int i = 0; i < n; i++) {
    top.push_back(n + i);
    bottom.push_back(n - 1 - i);
  }
  AddFace(&m, {top}, Coord3D{0, 0, 1}, topStatus);
  AddFace(&m, {bottom}, Coord3D{0, 0, -1}, topStatus);
  for (int i = 0; i < n; i++) {
    const int j = (i + 1) % n;
    const double dx = u[static_cast<size_t>(j)][0] - u[static_cast<size_t>(i)][0];
    const double dy = u[static_cast<size_t>(j)][1] - u[static_cast<size_t>(i)][1];
    const double l = std::hypot(dx, dy);
    AddFace(&m, {{i, j, j + n, i + n}}, Coord3D{dy / l, -dx / l, 0});
  }
  return m;
}

// A U-shaped block (outer 3 x 3, legs 1 wide, base 1 deep) from z 0 to 1 whose concave faces carry
// the concave flag 0x0010: volume 7.
inline Mesh UBlock() {
  return ExtrudedMesh({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 0, 1, 0x0010);
}

// A body read back as plain lists (vertices absolute positions, edges 0-based vertex offsets).
struct ReadMesh {
  ModelBody body{};
  ModelBext bext{};
  std::vector<Coord3D> verts;
  std::vector<ModelEdge> edges;
  std::vector<ModelPgon> pgons;
  std::vector<std::vector<int32_t>> lists;
  std::vector<Coord3D> normals;  // per polygon, signed
};

inline int32_t Count(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

inline ReadMesh ReadBody(const CutSource& src, int32_t ind) {
  ReadMesh r;
  ModelBody* bp;
  r.body = *src.body(&bp, ind);
  ModelBext* xp;
  r.bext = *src.bext(&xp, ind);
  const ModelBody& b = r.body;
  for (int32_t i = 0; i < Count(b.vertFirst, b.vertLast); i++) {
    ModelVert* v;
    const ModelVert p = *src.vert(&v, b.vertFirst + i);
    r.verts.push_back(Coord3D{p.x, p.y, p.z});
  }
  for (int32_t i = 0; i < Count(b.edgeFirst, b.edgeLast); i++) {
    ModelEdge* e;
    r.edges.push_back(*src.edge(&e, b.edgeFirst + i));
  }
  for (int32_t i = 0; i < Count(b.pgonFirst, b.pgonLast); i++) {
    ModelPgon* p;
    const ModelPgon pg = *src.pgon(&p, b.pgonFirst + i);
    r.pgons.push_back(pg);
    std::vector<int32_t> l;
    for (int32_t j = pg.pedgFirst; j <= pg.pedgLast; j++) {
      int32_t* v;
      l.push_back(*src.pedg(&v, b.pedgFirst + j));
    }
    r.lists.push_back(l);
    ModelVect* vp;
    const ModelVect n = *src.vect(&vp, b.vectFirst + std::abs(pg.ivect) - 1);
    const double s = pg.ivect < 0 ? -1 : 1;
    r.normals.push_back(Coord3D{s * n.x, s * n.y, s * n.z});
  }
  return r;
}

// The contours of a polygon as vertex offsets (start vertex of each entry).
inline std::vector<std::vector<int32_t>> Loops(const ReadMesh& m, size_t p) {
  std::vector<std::vector<int32_t>> out(1);
  for (int32_t v : m.lists[p]) {
    if (v == 0) {
      out.emplace_back();
      continue;
    }
    const ModelEdge& e = m.edges[static_cast<size_t>(std::abs(v) - 1)];
    out.back().push_back(v > 0 ? e.v1 : e.v2);
  }
  return out;
}

// Every contour joins up (each entry ends where the next begins), and every edge is walked forward by
// its first polygon and backward by its second: a closed, consistently oriented surface.
inline ::testing::AssertionResult IsClosed(const ReadMesh& m) {
  for (size_t p = 0; p < m.lists.size(); p++) {
    const std::vector<int32_t>& l = m.lists[p];
    size_t start = 0;
    for (size_t k = 0; k <= l.size(); k++) {
      if (k < l.size() && l[k] != 0) continue;
      for (size_t i = start; i < k; i++) {
        const int32_t a = l[i], b = l[i + 1 < k ? i + 1 : start];
        const ModelEdge& ea = m.edges[static_cast<size_t>(std::abs(a) - 1)];
        const ModelEdge& eb = m.edges[static_cast<size_t>(std::abs(b) - 1)];
        if ((a > 0 ? ea.v2 : ea.v1) != (b > 0 ? eb.v1 : eb.v2)) {
          return ::testing::AssertionFailure() << "polygon " << p << " breaks after entry " << i;
        }
      }
      start = k + 1;
    }
  }
  std::vector<int> fwd(m.edges.size()), back(m.edges.size());
  for (size_t p = 0; p < m.lists.size(); p++) {
    for (int32_t v : m.lists[p]) {
      if (v == 0) continue;
      const size_t e = static_cast<size_t>(std::abs(v) - 1);
      if (v > 0) {
        fwd[e]++;
        if (m.edges[e].pgon1 != static_cast<int32_t>(p)) return ::testing::AssertionFailure() << "edge " << e << " pgon1";
      } else {
        back[e]++;
        if (m.edges[e].pgon2 != static_cast<int32_t>(p)) return ::testing::AssertionFailure() << "edge " << e << " pgon2";
      }
    }
  }
  for (size_t e = 0; e < m.edges.size(); e++) {
    if (fwd[e] != 1 || back[e] != 1) {
      return ::testing::AssertionFailure() << "edge " << e << " walked " << fwd[e] << " forward, " << back[e]
                                           << " backward";
    }
  }
  return ::testing::AssertionSuccess();
}

// The triangles of every polygon (holes kept), each turning about the polygon's normal: 9 floats each.
inline std::vector<std::array<Coord3D, 3>> Triangles(const ReadMesh& m) {
  std::vector<std::array<Coord3D, 3>> out;
  for (size_t p = 0; p < m.lists.size(); p++) {
    const Coord3D n = m.normals[p];
    Coord3D u = std::fabs(n.x) < 0.9 ? Coord3D{1, 0, 0} : Coord3D{0, 1, 0};
    const double d = u.x * n.x + u.y * n.y + u.z * n.z;
    u = Coord3D{u.x - d * n.x, u.y - d * n.y, u.z - d * n.z};
    const double lu = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    u = Coord3D{u.x / lu, u.y / lu, u.z / lu};
    const Coord3D v{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
    // 1-based, as the plan routines take them: a dummy point and end 0 first; each contour closes
    // with its first point again.
    std::vector<Coord> coords{{0, 0}};
    std::vector<int32_t> ends{0}, ids{-1};
    for (const std::vector<int32_t>& loop : Loops(m, p)) {
      if (loop.empty()) continue;
      for (int32_t i : loop) {
        const Coord3D& q = m.verts[static_cast<size_t>(i)];
        coords.push_back(Coord{q.x * u.x + q.y * u.y + q.z * u.z, q.x * v.x + q.y * v.y + q.z * v.z});
        ids.push_back(i);
      }
      coords.push_back(coords[coords.size() - loop.size()]);
      ids.push_back(loop[0]);
      ends.push_back(static_cast<int32_t>(coords.size()) - 1);
    }
    Coord* tris = nullptr;
    const int32_t nt = TriangulatePoly(static_cast<int32_t>(ends.size()) - 1, ends.data(),
                                       static_cast<int32_t>(coords.size()) - 1, coords.data(), &tris);
    for (int32_t t = 0; t < nt; t++) {
      std::array<Coord3D, 3> tri;
      for (int k = 0; k < 3; k++) {
        const Coord c = tris[3 * t + k];
        size_t best = 0;
        double bd = 1e300;
        for (size_t i = 1; i < coords.size(); i++) {
          const double dd = (coords[i].x - c.x) * (coords[i].x - c.x) + (coords[i].y - c.y) * (coords[i].y - c.y);
          if (dd < bd) {
            bd = dd;
            best = i;
          }
        }
        tri[static_cast<size_t>(k)] = m.verts[static_cast<size_t>(ids[best])];
      }
      out.push_back(tri);
    }
    if (tris != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(tris));
  }
  return out;
}

// The enclosed volume (divergence theorem over the triangles).
inline double Volume(const ReadMesh& m) {
  double v = 0;
  for (const auto& t : Triangles(m)) {
    const Coord3D& a = t[0];
    const Coord3D& b = t[1];
    const Coord3D& c = t[2];
    v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
  }
  return v / 6.0;
}

inline bool HaveAdmesh() { return std::system("command -v admesh >/dev/null 2>&1") == 0; }

inline bool WriteStl(const std::string& path, const ReadMesh& m) {
  const std::vector<std::array<Coord3D, 3>> tris = Triangles(m);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  char header[80] = "cut body";
  const uint32_t count = static_cast<uint32_t>(tris.size());
  bool ok = std::fwrite(header, 1, 80, f) == 80 && std::fwrite(&count, 4, 1, f) == 1;
  for (const auto& t : tris) {
    const Coord3D e1{t[1].x - t[0].x, t[1].y - t[0].y, t[1].z - t[0].z};
    const Coord3D e2{t[2].x - t[0].x, t[2].y - t[0].y, t[2].z - t[0].z};
    Coord3D n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (l > 0) n = Coord3D{n.x / l, n.y / l, n.z / l};
    float rec[12] = {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)};
    for (int k = 0; k < 3; k++) {
      rec[3 + 3 * k] = static_cast<float>(t[static_cast<size_t>(k)].x);
      rec[4 + 3 * k] = static_cast<float>(t[static_cast<size_t>(k)].y);
      rec[5 + 3 * k] = static_cast<float>(t[static_cast<size_t>(k)].z);
    }
    const uint16_t attr = 0;
    ok = ok && std::fwrite(rec, 4, 12, f) == 12 && std::fwrite(&attr, 2, 1, f) == 1;
  }
  return std::fclose(f) == 0 && ok;
}

inline std::string AdmeshReport(const std::string& path) {
  std::string report;
  FILE* p = popen(("admesh '" + path + "' 2>&1").c_str(), "r");
  if (p == nullptr) return report;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) report += buf;
  pclose(p);
  return report;
}

// The number after "label ... :" in admesh's report, -1 when missing.
inline double AdmeshField(const std::string& report, const std::string& label) {
  size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  at = report.find(':', at);
  return at == std::string::npos ? -1 : std::atof(report.c_str() + at + 1);
}

// A cutter env from the primary arrays into the static build area (which the caller began).
inline m3d::CutterEnv StaticEnv(int32_t body, const m3d::CutRec* rec, uint8_t* capRequest) {
  m3d::CutterEnv env;
  env.body = body;
  env.rec = rec;
  env.colour = 7;
  env.material = 9;
  env.capMark = true;
  *capRequest = 1;
  env.capRequest = capRequest;
  env.src = m3d::PrimaryCutSource();
  env.dst = m3d::StaticCutTarget();
  return env;
}

}  // namespace cut_test_bodies
