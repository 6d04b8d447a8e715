/*
 * Takes a body's index ranges, reads its items from the model arrays and works out in one pass
 * whether it is a closed, outward-facing solid. BodyItems turns body-relative numbers into
 * absolute ones, so MeasureBody works from 0 wherever the body lies in the arrays. The pass over
 * the polygons also counts each edge's uses, and a second pass over the edges compares those with
 * the polygons the edges name.
 */
#include "body_measure.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

// Edge ends v1 and v2 are passed in as they stand, so they count from 0 within the body.
ModelVert BodyItems::Vert(int32_t rel) const {
  ModelVert* v;
  return *GetVert(&v, vertFirst + rel);
}
ModelVect BodyItems::Vect(int32_t rel) const {
  ModelVect* v;
  return *GetVect(&v, vectFirst + rel);
}
ModelEdge BodyItems::Edge(int32_t rel) const {
  ModelEdge* e;
  return *GetEdge(&e, edgeFirst + rel);
}
ModelPgon BodyItems::Pgon(int32_t rel) const {
  ModelPgon* p;
  return *GetPgon(&p, pgonFirst + rel);
}
std::vector<int32_t> BodyItems::Refs(int32_t pgonRel) const {
  const ModelPgon g = Pgon(pgonRel);
  std::vector<int32_t> out;
  for (int32_t j = g.pedgFirst; j <= g.pedgLast; j++) {
    int32_t* pe;
    out.push_back(*GetPedg(&pe, pedgFirst + j));
  }
  return out;
}
ModelVect BodyItems::Normal(int32_t pgonRel) const {
  const ModelPgon g = Pgon(pgonRel);
  // ivect counts from 1 so that its sign can carry the direction: -3 reads vector 2 and negates
  // it, while 0 has no vector and gives a zero normal.
  if (g.ivect == 0) return ModelVect{0, 0, 0};
  const ModelVect v = Vect(std::abs(g.ivect) - 1);
  const double s = g.ivect < 0 ? -1 : 1;
  return ModelVect{s * v.x, s * v.y, s * v.z};
}

BodyItems ItemsOf(const BodyBuildState& st) {
  BodyItems b;
  b.vertFirst = st.vertFirst;
  b.vertLast = st.vertLast;
  b.vectFirst = st.vectFirst;
  b.vectLast = st.vectLast;
  b.edgeFirst = st.edgeFirst;
  b.edgeLast = st.edgeLast;
  b.pgonFirst = st.pgonFirst;
  b.pgonLast = st.pgonLast;
  b.pedgFirst = st.pedgFirst;
  b.pedgLast = st.pedgLast;
  return b;
}

BodyMeasure MeasureBody(const BodyItems& b) {
  BodyMeasure m;
  const int32_t ne = b.Edges();
  std::vector<int> forward(ne, 0), backward(ne, 0);
  std::vector<std::vector<int32_t>> users(ne);
  for (int32_t p = 0; p < b.Pgons(); p++) {
    const std::vector<int32_t> refs = b.Refs(p);
    double nx = 0, ny = 0, nz = 0;  // Newell sum of the outer contour
    double ax = 0, ay = 0, az = 0;  // of all contours (holes turn the other way)
    bool outer = true;
    size_t start = 0;
    for (size_t i = 0; i <= refs.size(); i++) {
      // A 0 ends a contour and the end of the list ends the last one: 1 2 3 0 4 5 6 gives contours
      // at i = 3 and i = 7.
      if (i < refs.size() && refs[i] != 0) continue;
      for (size_t k = start; k < i; k++) {
        const int32_t r = refs[k];
        const int32_t e = std::abs(r) - 1;
        if (e < 0 || e >= ne) {
          m.chained = false;
          continue;
        }
        (r > 0 ? forward : backward)[e]++;
        users[e].push_back(p);
        const ModelEdge ed = b.Edge(e);
        const ModelVert P = b.Vert(r > 0 ? ed.v1 : ed.v2), Q = b.Vert(r > 0 ? ed.v2 : ed.v1);
        // The last edge of a contour is checked against its first.
        const int32_t rn = refs[k + 1 < i ? k + 1 : start];
        const ModelEdge en = b.Edge(std::abs(rn) - 1);
        if ((rn > 0 ? en.v1 : en.v2) != (r > 0 ? ed.v2 : ed.v1)) m.chained = false;
        const double cx = (P.y - Q.y) * (P.z + Q.z), cy = (P.z - Q.z) * (P.x + Q.x), cz = (P.x - Q.x) * (P.y + Q.y);
        if (outer) {
          nx += cx;
          ny += cy;
          nz += cz;
        }
        ax += cx;
        ay += cy;
        az += cz;
        // Divergence theorem: the volume is the sum over faces of (point . normal) area / 3; with
        // the fan from the origin, each edge adds the signed tetrahedron (0, P, Q, centre) later.
      }
      outer = false;
      start = i + 1;
    }
    const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
    const ModelVect n = b.Normal(p);
    // A zero stored normal fails here too, since its dot product is 0.
    if (!(l > 1e-12) || (n.x * nx + n.y * ny + n.z * nz) / l < 0.999) m.normalsAgree = false;
    const double area = 0.5 * std::sqrt(ax * ax + ay * ay + az * az);
    m.area += area;
    // Volume: face area times the plane's distance from the origin along the outward normal, over 3.
    if (l > 1e-12 && refs.size() > 0) {
      const ModelEdge e0 = b.Edge(std::abs(refs[0]) - 1);
      const ModelVert P = b.Vert(refs[0] > 0 ? e0.v1 : e0.v2);
      const double al = std::sqrt(ax * ax + ay * ay + az * az);
      // The top of a unit cube at z = 1 adds 1 * 1 / 3; faces through the origin add nothing.
      if (al > 1e-12) m.volume += (P.x * ax + P.y * ay + P.z * az) / al * area / 3;
    }
  }
  for (int32_t e = 0; e < ne; e++) {
    if (forward[e] != 1 || backward[e] != 1) m.closed = false;
    const ModelEdge ed = b.Edge(e);
    std::vector<int32_t> want = users[e];
    std::vector<int32_t> got;
    if (ed.pgon1 >= 0) got.push_back(ed.pgon1);
    if (ed.pgon2 >= 0) got.push_back(ed.pgon2);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    // Repeats count: an edge used twice by one polygon must name it on both sides.
    if (want != got) m.linksAgree = false;
  }
  return m;
}

// An empty body keeps every flag true, so only the volume check rejects it.
void ExpectClosedOutward(const BodyMeasure& m) {
  EXPECT_TRUE(m.closed);
  EXPECT_TRUE(m.chained);
  EXPECT_TRUE(m.linksAgree);
  EXPECT_TRUE(m.normalsAgree);
  EXPECT_GT(m.volume, 0);
}
