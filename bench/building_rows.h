// Building-like models for the 3D views' benchmarks: rooms of 4 m in two rows along x, three
// stories, each room a wall along x, a wall along y and a slab (closed boxes of six faces), built
// straight into the model store's arrays, seen from the front and a little from the left and above,
// so that each body is overlapped by a bounded number of others.
#pragma once

#include <cstdint>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "geom/view_projections.h"
#include "views3d/view_methods.h"

namespace building_rows {

using namespace m3d;

// A closed box with outward faces.
inline void AddBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  static const int kLoops[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  static const double kNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  ModelBody b{};
  b.type = 5;
  b.status = 0x0001;
  b.color = 1;
  const double lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
  for (int k = 0; k < 3; k++) {
    b.box[k] = static_cast<float>(lo[k]);
    b.box[k + 3] = static_cast<float>(hi[k]);
  }
  b.vertFirst = GetVertNum() + 1;
  for (int i = 0; i < 8; i++) AddModelVert(false, (i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0);
  b.vertLast = GetVertNum();
  int32_t ev[12][2];
  int32_t n = 0, refs[6][4];
  ModelEdge edges[12];
  for (int f = 0; f < 6; f++) {
    for (int k = 0; k < 4; k++) {
      const int32_t a = kLoops[f][k], c = kLoops[f][(k + 1) % 4];
      int32_t ref = 0;
      for (int32_t e = 0; e < n && ref == 0; e++) {
        if (ev[e][0] == a && ev[e][1] == c) ref = e + 1;
        if (ev[e][0] == c && ev[e][1] == a) ref = -(e + 1);
      }
      if (ref == 0) {
        ev[n][0] = a;
        ev[n][1] = c;
        edges[n] = ModelEdge{0, 1, a, c, -1, -1};
        ref = ++n;
      }
      refs[f][k] = ref;
      (ref > 0 ? edges[ref - 1].pgon1 : edges[-ref - 1].pgon2) = f;
    }
  }
  b.edgeFirst = GetEdgeNum() + 1;
  for (const ModelEdge& e : edges) AddModelEdge(false, &e);
  b.edgeLast = GetEdgeNum();
  b.vectFirst = GetVectNum() + 1;
  for (const auto& v : kNormals) AddModelVect(false, v[0], v[1], v[2]);
  b.vectLast = GetVectNum();
  b.pgonFirst = GetPgonNum() + 1;
  b.pedgFirst = GetPedgNum() + 1;
  for (int f = 0; f < 6; f++) {
    ModelPgon p{};
    p.iumat = 1;
    p.ivect = f + 1;
    p.pedgFirst = f * 4;
    p.pedgLast = f * 4 + 3;
    for (int k = 0; k < 4; k++) AddModelPedg(false, refs[f][k]);
    AddModelPgon(false, &p);
  }
  b.pgonLast = GetPgonNum();
  b.pedgLast = GetPedgNum();
  AddModelBody(false, &b);
  ModelBext x{};
  AddModelBext(&x);
  ModelVoca v{};
  AddModelVoca(&v);
}

inline bool Start() {
  if (InitModelStore(nullptr, nullptr, true) != 0 || Init3DEnv() != 0) return false;
  ResetEnv3D();
  ClearModel(true);
  SetModelStamp(1);
  InitViewMethodFlags();
  return true;
}

inline void Stop() {
  ResetEnv3D();
  ReleaseModelStore();
}

// Rooms of 4 m in two rows along x, three stories, until the faces are made; the view from the front.
inline bool MakeRows(int64_t faces) {
  if (!Start()) return false;
  const int64_t boxes = faces / 6;
  int64_t made = 0;
  for (int32_t i = 0; made < boxes; i++) {
    for (int story = 0; story < 3 && made < boxes; story++) {
      for (int row = 0; row < 2 && made < boxes; row++) {
        const double x = 4.0 * i, y = 4.0 * row, z = 3.2 * story;
        AddBox(x, y, z, x + 4.0, y + 0.2, z + 3.0);
        AddBox(x, y + 0.2, z, x + 0.2, y + 4.0, z + 3.0);
        AddBox(x + 0.2, y + 0.2, z + 2.8, x + 4.0, y + 4.0, z + 3.0);
        made += 3;
      }
    }
  }
  const double length = 4.0 * static_cast<double>(made) / 18.0;
  // The same direction of view whatever the length (a little from the left, from the front, from
  // above), so that a longer row is not seen more along its length and each face stays overlapped by
  // a bounded number of others.
  const Coord3D target{length / 2, 4, 4}, eye{target.x - 10, -60, 30};
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  return ProcessModel3D(false, false) == 0 && GetUBodyNum() == GetBodyNum();
}

}  // namespace building_rows
