#include "scripthost/basic_bodies.h"

#include <cmath>

#include "scripthost/body_builder.h"
#include "scripthost/model_builder.h"

namespace {

constexpr int16_t kFail = -1111;

struct V3 {
  double x, y, z;
};

bool UsableTransf(const Transf* tr) { return tr != nullptr && (tr->status & kTransfIdentity) == 0; }

int32_t Count(int32_t first, int32_t last) { return first == 0 ? 0 : last - first + 1; }

// The first steps of every generator: the flush that may close the body, the reserve and the switch.
int16_t BeginItems(BodyBuildState* st, bool solid, int32_t verts, int32_t vects, int32_t edges, int32_t pedgs,
                   int32_t pgons) {
  st->newBodyReq = 1;
  st->nextSolid = solid ? 1 : 0;
  if (FlushBody3D(st, 0) < 0) return kFail;
  if (ReserveBodyItems(verts, vects, edges, pedgs, pgons) != 0) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  SetMakePolygons(st->modelKind);
  return 0;
}

void EndItems(BodyBuildState* st, int16_t type, int16_t pen, int16_t material, bool solid) {
  st->bodyType = st->bodyType == kBodyTypeUnset ? type : kBodyTypeMixed;
  ApplyPenRule(st, pen);
  ApplyMaterialRule(st, material);
  if (solid) st->hasSolid = 1;
  else st->hasOpen = 1;
}

// Adds the local points moved by tr; the 0-based number of the first, or -1111.
int32_t AddPoints(BodyBuildState* st, const V3* pts, int32_t n, const Transf* tr) {
  int32_t first = Count(st->vertFirst, st->vertLast);
  for (int32_t i = 0; i < n; i++) {
    double x = pts[i].x, y = pts[i].y, z = pts[i].z;
    if (UsableTransf(tr)) TransfCoord3D(tr, &x, &y, &z);
    if (AddStateVert(st, x, y, z) < 0) return kFail;
  }
  return first;
}

// The linear image of a unit axis.
V3 Column(const Transf* tr, int k) {
  if (!UsableTransf(tr)) return V3{k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
  if (k == 0) return V3{tr->m11, tr->m21, tr->m31};
  if (k == 1) return V3{tr->m12, tr->m22, tr->m32};
  return V3{tr->m13, tr->m23, tr->m33};
}

V3 Cross(V3 a, V3 b) { return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The normal of local axis k under tr: the cross product of the images of the two other axes, so that
// it stays perpendicular to the moved face under any linear map (mirrors reverse it; the generator
// then reverses its polygons too).
V3 AxisNormal(const Transf* tr, int k) { return Cross(Column(tr, (k + 1) % 3), Column(tr, (k + 2) % 3)); }

bool Mirrors(const Transf* tr) { return UsableTransf(tr) && (tr->status & kTransfMirror) != 0; }

}  // namespace

int16_t MakeLin(int16_t, int16_t pen, int16_t, double x1, double y1, double z1, double x2, double y2, double z2,
                const Transf* tr, BodyBuildState* st) {
  if (BeginItems(st, false, 2, 0, 1, 0, 0) != 0) return kFail;
  const V3 pts[2] = {{x1, y1, z1}, {x2, y2, z2}};
  int32_t v = AddPoints(st, pts, 2, tr);
  if (v < 0) return kFail;
  if (AddStateEdge(pen, v, v + 1, -1, -1, 0, st) < 0) return kFail;
  EndItems(st, 8300, pen, 0, false);
  return 0;
}

int16_t MakeBlock(int16_t, int16_t pen, int16_t material, double a, double b, double c, const Transf* tr,
                  BodyBuildState* st) {
  const bool da = !(a >= 0.00001), db = !(b >= 0.00001), dc = !(c >= 0.00001);
  const int degenerate = (da ? 1 : 0) + (db ? 1 : 0) + (dc ? 1 : 0);
  if (degenerate == 3) return kFail;
  if (degenerate == 2) {
    if (BeginItems(st, false, 2, 0, 1, 0, 0) != 0) return kFail;
    const V3 pts[2] = {{0, 0, 0}, {a, b, c}};
    int32_t v = AddPoints(st, pts, 2, tr);
    if (v < 0 || AddStateEdge(pen, v, v + 1, -1, -1, 0, st) < 0) return kFail;
    EndItems(st, 8100, pen, 0, false);
    return 0;
  }
  const bool box = degenerate == 0;
  if (BeginItems(st, box, box ? 12 : 8, box ? 3 : 1, box ? 12 : 4, box ? 24 : 4, box ? 6 : 1) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  int16_t mat = 0;
  if (polys && ResolveMaterial(pen, material, &mat) != 0) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  const int32_t e0 = Count(st->edgeFirst, st->edgeLast), p0 = Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = Count(st->vectFirst, st->vectLast);
  const int32_t pgonsBefore = p0;
  auto pg = [&](int32_t p) { return polys ? p0 + p : -1; };
  int32_t v = 0;
  if (box) {
    const V3 pts[8] = {{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}, {0, 0, c}, {a, 0, c}, {a, b, c}, {0, b, c}};
    if ((v = AddPoints(st, pts, 8, tr)) < 0) return kFail;
    if (st->coorKind == 0) {
      st->coorKind = 2;
      st->coorRef[0] = v + 1;
      st->coorRef[1] = v + 2;
      st->coorRef[2] = v + 4;
      st->coorRef[3] = v + 5;
    } else {
      st->coorKind = 99;
    }
    if (polys) {
      for (int k = 0; k < 3; k++) {
        V3 n = AxisNormal(tr, k);
        if (AddStateVect(st, n.x, n.y, n.z) < 0) return kFail;
      }
    }
    // Edges: bottom ring, top ring, verticals, each with its two faces (bottom 0, top 1, front 2,
    // right 3, back 4, left 5).
    static constexpr int32_t kEdges[12][4] = {{0, 1, 0, 2}, {1, 2, 0, 3}, {2, 3, 0, 4}, {3, 0, 0, 5},
                                              {4, 5, 1, 2}, {5, 6, 1, 3}, {6, 7, 1, 4}, {7, 4, 1, 5},
                                              {0, 4, 2, 5}, {1, 5, 2, 3}, {2, 6, 3, 4}, {3, 7, 4, 5}};
    for (const auto& e : kEdges) {
      if (AddStateEdge(pen, v + e[0], v + e[1], pg(e[2]), pg(e[3]), 0, st) < 0) return kFail;
    }
    if (polys) {
      static constexpr int32_t kFaces[6][5] = {{-4, -3, -2, -1, -3}, {5, 6, 7, 8, 3},    {1, 10, -5, -9, -2},
                                               {2, 11, -6, -10, 1}, {3, 12, -7, -11, 2}, {4, 9, -8, -12, -1}};
      for (const auto& f : kFaces) {
        int32_t refs[4];
        for (int i = 0; i < 4; i++) refs[i] = f[i] > 0 ? f[i] + e0 : f[i] - e0;
        int32_t vect = f[4] > 0 ? f[4] + n0 : f[4] - n0;
        if (AddStatePgon(st, mat, 0, vect, 4, refs, 0, nullptr) != 0) return kFail;
      }
    }
  } else {
    // One face in the plane of the two sizes that are not degenerate.
    V3 pts[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    int axis = 0;  // the axis of the face normal
    double sign = 1;
    if (da) {
      pts[1] = {0, b, 0}, pts[2] = {0, b, c}, pts[3] = {0, 0, c};
      axis = 0, sign = -1;
    } else if (dc) {
      pts[1] = {a, 0, 0}, pts[2] = {a, b, 0}, pts[3] = {0, b, 0};
      axis = 2, sign = -1;
    } else {
      pts[1] = {a, 0, 0}, pts[2] = {a, 0, c}, pts[3] = {0, 0, c};
      axis = 1, sign = 1;
    }
    if ((v = AddPoints(st, pts, 4, tr)) < 0) return kFail;
    if (st->coorKind == 0) {
      st->coorKind = 1;
      st->coorRef[0] = v + 1;
      st->coorRef[1] = v + 2;
      st->coorRef[2] = v + 4;
      st->coorRef[3] = 0;
    } else {
      st->coorKind = 99;
    }
    if (polys) {
      V3 n = AxisNormal(tr, axis);
      if (AddStateVect(st, sign * n.x, sign * n.y, sign * n.z) < 0) return kFail;
    }
    for (int i = 0; i < 4; i++) {
      if (AddStateEdge(pen, v + i, v + (i + 1) % 4, pg(0), -1, 0, st) < 0) return kFail;
    }
    if (polys) {
      const int32_t refs[4] = {-(e0 + 4), -(e0 + 3), -(e0 + 2), -(e0 + 1)};
      if (AddStatePgon(st, mat, 0, n0 + 1, 4, refs, 0, nullptr) != 0) return kFail;
    }
  }
  if (polys && Mirrors(tr)) {
    FlipPgons(st->pgonFirst + pgonsBefore, st->pgonLast, st->pedgFirst);
  }
  EndItems(st, box ? 100 : 8700, pen, mat, box);
  return 0;
}
