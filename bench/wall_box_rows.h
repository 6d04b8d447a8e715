// Wall rows for the 3D views' drawing benchmarks: rows of ten 4 m walls, each row on a slab, as
// closed boxes of six faces and twelve edges built straight into the model store's arrays, projected
// in the default view and fitted to a 1600 x 1000 image.
#pragma once

#include <cstdint>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_xforms.h"

namespace wall_box_rows {

inline constexpr int16_t kImageW = 1600, kImageH = 1000;

// Appends a closed box (x0..x1, y0..y1, z0..z1) with outward faces: 6 faces, 12 edges, 8 vertices.
inline void AddBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  ModelBody b{};
  b.type = 1;
  b.status = 0x0001;
  b.color = 1;
  b.vertFirst = GetVertNum() + 1;
  for (int i = 0; i < 8; i++) AddModelVert(false, (i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0);
  b.vertLast = GetVertNum();
  static const int kLoops[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  static const double kNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  int32_t edgeVerts[12][2];
  int32_t nEdges = 0;
  int32_t refs[6][4];
  for (int f = 0; f < 6; f++) {
    for (int k = 0; k < 4; k++) {
      const int32_t a = kLoops[f][k], c = kLoops[f][(k + 1) % 4];
      int32_t ref = 0;
      for (int32_t e = 0; e < nEdges && ref == 0; e++) {
        if (edgeVerts[e][0] == a && edgeVerts[e][1] == c) ref = e + 1;
        if (edgeVerts[e][0] == c && edgeVerts[e][1] == a) ref = -(e + 1);
      }
      if (ref == 0) {
        edgeVerts[nEdges][0] = a;
        edgeVerts[nEdges][1] = c;
        ref = ++nEdges;
      }
      refs[f][k] = ref;
    }
  }
  ModelEdge edges[12];
  for (int32_t e = 0; e < 12; e++) edges[e] = ModelEdge{0, 1, edgeVerts[e][0], edgeVerts[e][1], -1, -1};
  for (int f = 0; f < 6; f++) {
    for (int k = 0; k < 4; k++) {
      const int32_t r = refs[f][k];
      (r > 0 ? edges[r - 1].pgon1 : edges[-r - 1].pgon2) = f;
    }
  }
  b.edgeFirst = GetEdgeNum() + 1;
  for (const ModelEdge& e : edges) AddModelEdge(false, &e);
  b.edgeLast = GetEdgeNum();
  b.vectFirst = GetVectNum() + 1;
  for (const auto& n : kNormals) AddModelVect(false, n[0], n[1], n[2]);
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

// Rows of ten 4 m walls, each row on a slab, until the model has about faces faces; projected and
// fitted. The number of edges.
inline int64_t BuildModel(int64_t faces) {
  m3d::ReleaseModelStore();
  m3d::InitModelStore(nullptr, nullptr, true);
  Init3DEnv();
  ResetEnv3D();
  ResetVectOut3D();
  SetView3DMethod(10);
  SetView3DImageRect(0, 0, kImageH, kImageW);
  int64_t boxes = 0;
  for (int row = 0; boxes * 6 < faces; ++row) {
    const double y = row * 5.0;
    AddBox(0, y - 0.5, -0.3, 50, y + 4.5, 0);
    ++boxes;
    for (int k = 0; k < 10 && boxes * 6 < faces; ++k, ++boxes) AddBox(k * 5.0, y, 0, k * 5.0 + 4, y + 0.3, 3);
  }
  ProcessModel3D(false, false);
  SetUpModelView(kImageW, kImageH, true, false, false);
  return boxes * 12;
}

}  // namespace wall_box_rows
