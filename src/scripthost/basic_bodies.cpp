/*
 * Generates simple bodies, from a line, block, rectangle, circle, arc and cylinder to three- and
 * four-cornered faces and an extruded arc, and appends their items to the body under construction
 * in a BodyBuildState. The usual course is BeginItems, which flushes and reserves, then the counts
 * of items already in the body, then points, normals, edges and polygons, and at the end
 * FlipIfMirrored and EndItems. Edges and polygons refer to each other by numbers worked out ahead
 * from those counts, so the order of the Add calls is fixed. Polygons and normals are made only
 * when modelKind is not 0.
 */
#include "scripthost/basic_bodies.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/fail_code.h"
#include "geom/model_polygons.h"
#include "scripthost/body_builder.h"
#include "scripthost/gen_items.h"
#include "scripthost/model_builder.h"

namespace gen_items {

// A null transformation and one marked as identity both mean that local coordinates are used as
// they stand, so the matrix is read only after this test.
bool UsableTransf(const Transf* tr) { return tr != nullptr && (tr->status & kTransfIdentity) == 0; }

// Ranges are 1-based and inclusive, and a first number of 0 means that the body has none yet: 11
// to 18 gives 8. The result is also the 0-based number, within the body, of the next item to be
// added.
int32_t Count(int32_t first, int32_t last) { return first == 0 ? 0 : last - first + 1; }

// The first steps of every generator: the flush that may close the body, the reserve and the switch.
int16_t BeginItems(BodyBuildState* st, bool solid, int32_t verts, int32_t vects, int32_t edges, int32_t pedgs,
                   int32_t pgons) {
  // Both requests are set ahead of the flush. Generators must read the counts of the body after
  // this call, since the flush may close the current body and with it the ranges the counts come
  // from.
  st->newBodyReq = 1;
  st->nextSolid = solid ? 1 : 0;
  if (FlushBody3D(st, 0) < 0) return kFail;
  if (ReserveBodyItems(verts, vects, edges, pedgs, pgons) != 0) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  SetBodyRangesAccess(st);
  SetMakePolygons(st->modelKind);
  return 0;
}

void EndItems(BodyBuildState* st, int16_t type, int16_t pen, int16_t material, bool solid) {
  // The body's ranges stay resident for what comes next (the flush reads them all).
  SetBodyRangesAccess(st);
  // A second generator on the same body makes the type mixed, even when both have the same type
  // code.
  st->bodyType = st->bodyType == kBodyTypeUnset ? type : kBodyTypeMixed;
  ApplyPenRule(st, pen);
  ApplyMaterialRule(st, material);
  if (solid) st->hasSolid = 1;
  else st->hasOpen = 1;
}

// Adds the local points moved by tr; the 0-based number of the first, or -1111.
int32_t AddPoints(BodyBuildState* st, const V3* pts, int32_t n, const Transf* tr) {
  // Read before the loop: the count of vertices present is the number of the first new one. The
  // points that follow are numbered on without gaps, which lets callers write v + i.
  int32_t first = Count(st->vertFirst, st->vertLast);
  for (int32_t i = 0; i < n; i++) {
    double x = pts[i].x, y = pts[i].y, z = pts[i].z;
    if (UsableTransf(tr)) TransfCoord3D(tr, &x, &y, &z);
    if (AddStateVert(st, x, y, z) < 0) return kFail;
  }
  return first;
}

// The ring does not repeat its start: with n = 4 the points lie at 0, 90, 180 and 270 degrees, and
// the caller closes the outline by taking the number modulo n.
int32_t AddRingPoints(BodyBuildState* st, double r, int32_t n, const Transf* tr) {
  int32_t first = Count(st->vertFirst, st->vertLast);
  for (int32_t i = 0; i < n; i++) {
    const double t = 2 * M_PI * i / n;
    const V3 p{r * std::cos(t), r * std::sin(t), 0};
    if (AddPoints(st, &p, 1, tr) < 0) return kFail;
  }
  return first;
}

// The linear image of a unit axis.
V3 Column(const Transf* tr, int k) {
  // Without a usable transformation the image of an axis is the axis itself; otherwise it is a
  // column of the matrix, and the translation has no part in it.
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

// The same for any local normal: the cofactor matrix of tr applied to n.
V3 MovedNormal(const Transf* tr, V3 n) {
  // With x stretched by 2, a, b and c are (1,0,0), (0,2,0) and (0,0,2), so n = (1,1,0) becomes
  // (1,2,0). That is still perpendicular to (2,-1,0), the image of the local edge (1,-1,0), while
  // n moved like a point would be (2,1,0) and would not be. The result is not scaled to unit
  // length.
  const V3 a = AxisNormal(tr, 0), b = AxisNormal(tr, 1), c = AxisNormal(tr, 2);
  return V3{n.x * a.x + n.y * b.x + n.z * c.x, n.x * a.y + n.y * b.y + n.z * c.y, n.x * a.z + n.y * b.z + n.z * c.z};
}

// The most segments a curved generator takes; more would not fit its body type code.
constexpr int32_t kMaxSegments = 16384;

// Status of segment i of n of a curved outline: 16, with 32 on the first and 64 on the last.
uint16_t CurveStatus(int32_t i, int32_t n) {
  // With n = 1 the only segment is both first and last and gets 16 + 32 + 64 = 112.
  return static_cast<uint16_t>(16 | (i == 0 ? 32 : 0) | (i == n - 1 ? 64 : 0));
}

// Adds local points as auxiliary vertices of a texture coordinate system of the given kind, unless
// the body already has one (then the kind becomes 99).
int16_t AddCoorPoints(BodyBuildState* st, int16_t kind, const V3* pts, int32_t n, const Transf* tr) {
  // When the body already has a system, no auxiliary vertices are added either, so fewer vertices
  // than reserved may be used.
  if (st->coorKind != 0) {
    st->coorKind = 99;
    return 0;
  }
  int32_t first = AddPoints(st, pts, n, tr);
  if (first < 0) return kFail;
  st->coorKind = kind;
  // The numbers are stored 1-based and negated, which sets these auxiliary vertices apart from the
  // positive references to real corners in MakeBlock and MakeRect. With first = 8 and three points
  // the entries are -9, -10, -11 and 0.
  for (int32_t i = 0; i < 4; i++) st->coorRef[i] = i < n ? -(first + i) - 1 : 0;
  return 0;
}

bool Mirrors(const Transf* tr) { return UsableTransf(tr) && (tr->status & kTransfMirror) != 0; }

void FlipIfMirrored(BodyBuildState* st, const Transf* tr, int32_t pgonsBefore) {
  // pgonsBefore is the count of polygons present when the generator began, so earlier polygons of
  // the same body stay as they are: with pgonFirst 21 and 6 before, the flip starts at 27. The
  // test against pgonLast skips the call when no polygon was added, as for a triangle with
  // collinear corners.
  if (st->modelKind != 0 && Mirrors(tr) && st->pgonFirst != 0 && st->pgonFirst + pgonsBefore <= st->pgonLast)
    FlipPgons(st->pgonFirst + pgonsBefore, st->pgonLast, st->pedgFirst);
}

int16_t MaterialOf(BodyBuildState* st, int16_t pen, int16_t material, int16_t* mat) {
  *mat = 0;
  // Without polygons no material is looked up and the number stays 0. A failed lookup marks the
  // body as failed, as a failed reserve does in BeginItems.
  if (st->modelKind == 0) return 0;
  if (ResolveMaterial(pen, material, mat) != 0) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  return 0;
}

// Returns tr itself when there is no shift and otherwise a pointer to buf, so the caller must keep
// buf alive while the result is in use. The status is computed anew because UsableTransf and
// Mirrors decide by it.
const Transf* ShiftedTransf(const Transf* tr, double dx, double dy, Transf* buf) {
  if (dx == 0 && dy == 0) return tr;
  Transf shift{};
  MakeTranslTransf(&shift, dx, dy, 0);
  if (UsableTransf(tr)) {
    MulTransf(buf, tr, &shift);
  } else {
    *buf = shift;
  }
  CalcTransfStatus3D(buf);
  return buf;
}

int16_t AddMovedVect(BodyBuildState* st, const Transf* tr, V3 n) {
  const V3 m = MovedNormal(tr, n);
  return AddStateVect(st, m.x, m.y, m.z) < 0 ? kFail : 0;
}

}  // namespace gen_items

int16_t MakeLin(int16_t, int16_t pen, int16_t, double x1, double y1, double z1, double x2, double y2, double z2,
                const Transf* tr, BodyBuildState* st) {
  if (gen_items::BeginItems(st, false, 2, 0, 1, 0, 0) != 0) return kFail;
  const gen_items::V3 pts[2] = {{x1, y1, z1}, {x2, y2, z2}};
  int32_t v = gen_items::AddPoints(st, pts, 2, tr);
  if (v < 0) return kFail;
  // Both polygon numbers are -1 since a line borders no face. This holds for every model kind,
  // which is why modelKind is not asked here.
  if (AddStateEdge(pen, v, v + 1, -1, -1, 0, st) < 0) return kFail;
  gen_items::EndItems(st, 8300, pen, 0, false);
  return 0;
}

// The number of degenerate sizes decides the form: none gives a solid box of 6 faces, one an open
// rectangle, two a single edge, and three fail before st is changed. For example a = 4, b = 3, c =
// 0 is a rectangle in the local xy plane.
int16_t MakeBlock(int16_t, int16_t pen, int16_t material, double a, double b, double c, const Transf* tr,
                  BodyBuildState* st) {
  // Written as negated comparisons so that NaN counts as degenerate, together with zero, tiny and
  // negative sizes.
  const bool da = !(a >= 0.00001), db = !(b >= 0.00001), dc = !(c >= 0.00001);
  const int degenerate = (da ? 1 : 0) + (db ? 1 : 0) + (dc ? 1 : 0);
  if (degenerate == 3) return kFail;
  if (degenerate == 2) {
    if (gen_items::BeginItems(st, false, 2, 0, 1, 0, 0) != 0) return kFail;
    const gen_items::V3 pts[2] = {{0, 0, 0}, {a, b, c}};
    int32_t v = gen_items::AddPoints(st, pts, 2, tr);
    if (v < 0 || AddStateEdge(pen, v, v + 1, -1, -1, 0, st) < 0) return kFail;
    gen_items::EndItems(st, 8100, pen, 0, false);
    return 0;
  }
  const bool box = degenerate == 0;
  // A box has 12 edges but needs 24 edge references, because each edge is used by two of the 6
  // faces.
  if (gen_items::BeginItems(st, box, box ? 12 : 8, box ? 3 : 1, box ? 12 : 4, box ? 24 : 4, box ? 6 : 1) != 0)
    return kFail;
  const bool polys = st->modelKind != 0;
  int16_t mat = 0;
  if (polys && ResolveMaterial(pen, material, &mat) != 0) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  // These counts are taken before anything is added. They turn the fixed numbers of the tables
  // below into numbers within the body, which may already hold items of earlier generators.
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);
  const int32_t pgonsBefore = p0;
  // Edges receive their polygon numbers before the polygons exist, so the faces must later be
  // added exactly in the order of kFaces.
  auto pg = [&](int32_t p) { return polys ? p0 + p : -1; };
  int32_t v = 0;
  if (box) {
    const gen_items::V3 pts[8] = {{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0},
                                  {0, 0, c}, {a, 0, c}, {a, b, c}, {0, b, c}};
    if ((v = gen_items::AddPoints(st, pts, 8, tr)) < 0) return kFail;
    if (st->coorKind == 0) {
      st->coorKind = 2;
      // The system uses real corners, as positive 1-based numbers: the origin and the ends of the
      // three edges that leave it. With v = 0 these are 1, 2, 4 and 5.
      st->coorRef[0] = v + 1;
      st->coorRef[1] = v + 2;
      st->coorRef[2] = v + 4;
      st->coorRef[3] = v + 5;
    } else {
      st->coorKind = 99;
    }
    if (polys) {
      // Gives the vectors n0 + 1 for x, n0 + 2 for y and n0 + 3 for z. Opposite faces share one
      // vector and differ by the sign of the reference.
      for (int k = 0; k < 3; k++) {
        gen_items::V3 n = gen_items::AxisNormal(tr, k);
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
      // Each row holds four 1-based edge references and one vector reference. A negative edge is
      // walked from its end to its start, and a negative vector points the other way. The front
      // row 1, 10, -5, -9 runs through corners 0, 1, 5, 4 and back to 0, with -2 for the reversed
      // y normal.
      static constexpr int32_t kFaces[6][5] = {{-4, -3, -2, -1, -3}, {5, 6, 7, 8, 3},    {1, 10, -5, -9, -2},
                                               {2, 11, -6, -10, 1}, {3, 12, -7, -11, 2}, {4, 9, -8, -12, -1}};
      for (const auto& f : kFaces) {
        int32_t refs[4];
        // The offset must raise the magnitude and keep the sign, so it is subtracted from negative
        // entries: with e0 = 12, 5 becomes 17 and -4 becomes -16.
        for (int i = 0; i < 4; i++) refs[i] = f[i] > 0 ? f[i] + e0 : f[i] - e0;
        int32_t vect = f[4] > 0 ? f[4] + n0 : f[4] - n0;
        if (AddStatePgon(st, mat, 0, vect, 4, refs, 0, nullptr) != 0) return kFail;
      }
    }
  } else {
    // One face in the plane of the two sizes that are not degenerate.
    gen_items::V3 pts[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    int axis = 0;  // the axis of the face normal
    // The polygon below walks the corners backwards, 0, 3, 2, 1, and sign makes the normal agree
    // with that turn. With c degenerate the path is clockwise seen from above, so the normal is
    // -z; with b degenerate it gives +y.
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
    if ((v = gen_items::AddPoints(st, pts, 4, tr)) < 0) return kFail;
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
      gen_items::V3 n = gen_items::AxisNormal(tr, axis);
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
  gen_items::FlipIfMirrored(st, tr, pgonsBefore);
  gen_items::EndItems(st, box ? 100 : 8700, pen, mat, box);
  return 0;
}

int16_t MakeRect(int16_t, int16_t pen, int16_t material, int16_t, double a, double b, int16_t rectFlag,
                 double leftInset, double rightInset, const Transf* tr, BodyBuildState* st) {
  // An inset counts only with rectFlag set, and its sign does not matter to the test: with a = 10,
  // a rightInset of 1 puts a line at x = 9 and one of -1 at x = 11.
  const bool left = rectFlag != 0 && std::fabs(leftInset) > 0.00001;
  const bool right = rectFlag != 0 && std::fabs(rightInset) > 0.00001;
  if (gen_items::BeginItems(st, false, 8, 1, 6, 4, 1) != 0) return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);
  gen_items::V3 pts[8] = {{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}};
  int32_t np = 4;
  // Each inset adds a pair of points, left before right, so np is 4, 6 or 8 and the loop over the
  // inner lines can take them two by two.
  if (left) pts[np++] = {leftInset, 0, 0}, pts[np++] = {leftInset, b, 0};
  if (right) pts[np++] = {a - rightInset, 0, 0}, pts[np++] = {a - rightInset, b, 0};
  const int32_t v = gen_items::AddPoints(st, pts, np, tr);
  if (v < 0) return kFail;
  if (st->coorKind == 0) {
    st->coorKind = 1;
    st->coorRef[0] = v + 1;
    st->coorRef[1] = v + 2;
    st->coorRef[2] = v + 4;
    st->coorRef[3] = 0;
  } else {
    st->coorKind = 99;
  }
  if (polys && gen_items::AddMovedVect(st, tr, gen_items::V3{0, 0, 1}) != 0) return kFail;
  const int32_t pg = polys ? p0 : -1;
  const uint16_t side = rectFlag != 0 ? 1 : 0;
  // Sides 0 and 2 run along x and get status 1 whenever rectFlag is set. The sides at x = a and x
  // = 0 get it only when an inner line stands in for them. Status 1 is also what Hidden yields for
  // a set bit in the face generators.
  const uint16_t status[4] = {side, static_cast<uint16_t>(right ? 1 : 0), side, static_cast<uint16_t>(left ? 1 : 0)};
  for (int i = 0; i < 4; i++) {
    if (AddStateEdge(pen, v + i, v + (i + 1) % 4, pg, -1, status[i], st) < 0) return kFail;
  }
  // The inner lines belong to no polygon, and they are added after the four sides so that refs can
  // count on e0 + 1 to e0 + 4.
  for (int32_t k = 4; k + 1 < np; k += 2) {
    if (AddStateEdge(pen, v + k, v + k + 1, -1, -1, 0, st) < 0) return kFail;
  }
  if (polys) {
    const int32_t refs[4] = {e0 + 1, e0 + 2, e0 + 3, e0 + 4};
    if (AddStatePgon(st, mat, 0, n0 + 1, 4, refs, 0, nullptr) != 0) return kFail;
  }
  gen_items::FlipIfMirrored(st, tr, p0);
  gen_items::EndItems(st, 8700, pen, mat, false);
  return 0;
}

int16_t MakeCircle3D(int16_t, int16_t pen, int16_t material, int16_t, int32_t, double r, int16_t segments,
                     const Transf* tr, BodyBuildState* st) {
  const int32_t n = segments;
  if (n <= 0 || n > gen_items::kMaxSegments) return kFail;
  if (gen_items::BeginItems(st, false, n + 3, 1, n, n, 1) != 0) return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);
  // The ring must come before the corners of the texture system, as the edges address its vertices
  // as v + i.
  const int32_t v = gen_items::AddRingPoints(st, r, n, tr);
  if (v < 0) return kFail;
  const gen_items::V3 coor[3] = {{-r, -r, 0}, {-r, r, 0}, {r, -r, 0}};
  if (gen_items::AddCoorPoints(st, 1, coor, 3, tr) != 0) return kFail;
  if (polys && gen_items::AddMovedVect(st, tr, gen_items::V3{0, 0, 1}) != 0) return kFail;
  for (int32_t i = 0; i < n; i++) {
    if (AddStateEdge(pen, v + i, v + (i + 1) % n, polys ? p0 : -1, -1, gen_items::CurveStatus(i, n), st) < 0)
      return kFail;
  }
  if (polys) {
    std::vector<int32_t> refs(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) refs[i] = e0 + i + 1;
    if (AddStatePgon(st, mat, 0, n0 + 1, n, refs.data(), 0, nullptr) != 0) return kFail;
  }
  gen_items::FlipIfMirrored(st, tr, p0);
  // n is at most 16384, so the sum is at most 24984 and fits an int16.
  gen_items::EndItems(st, static_cast<int16_t>(n + 8600), pen, mat, false);
  return 0;
}

// Draws an arc and, when polygons are made, closes it through the centre into a sector; without
// polygons only the curved edges are added. A full turn goes to MakeCircle3D, whose outline begins
// at angle 0 whatever the start was.
int16_t MakeArc(int16_t mode, int16_t pen, int16_t material, int16_t lineType, int32_t, double cx, double cy,
                double r, double start, double end, int16_t segments, const Transf* tr, BodyBuildState* st) {
  if (segments <= 0 || segments > gen_items::kMaxSegments || !std::isfinite(start) || !std::isfinite(end)) return kFail;
  // The end is raised by whole turns until it is not below the start (at most one step past a turn).
  if (end < start) end += std::ceil((start - end) / (2 * M_PI)) * 2 * M_PI;
  // For start = 1 and end = 0 the end becomes about 6.283 and the sweep 5.283 radians. An end
  // equal to the start is not raised and leaves a sweep of 0.
  const double sweep = end - start;
  // The limit lies 0.00001 below 2 pi, so a sweep that rounding left just short of a full turn
  // still becomes a circle.
  if (sweep > 6.283175307179587) {
    Transf moved{};
    return MakeCircle3D(mode, pen, material, lineType, 0, r, segments, gen_items::ShiftedTransf(tr, cx, cy, &moved),
                        st);
  }
  // segments is the division of a full turn, and the arc takes its share rounded to the nearest
  // whole: 36 segments over a quarter turn give 9. The lower bound of 1 keeps a very short arc and
  // also the division by count below defined.
  int32_t count = static_cast<int32_t>(std::floor(segments * sweep / (2 * M_PI) + 0.5));
  if (count < 1) count = 1;
  if (gen_items::BeginItems(st, false, count + 5, 1, count + 2, count + 2, 1) != 0) return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);
  int32_t v = -1;
  // An open arc needs count + 1 points for count segments, and the extra last step adds the
  // centre, which thereby gets the number v + count + 1.
  for (int32_t i = 0; i <= count + 1; i++) {
    const double t = start + sweep * i / count;
    const gen_items::V3 p =
        i <= count ? gen_items::V3{cx + r * std::cos(t), cy + r * std::sin(t), 0} : gen_items::V3{cx, cy, 0};
    const int32_t k = gen_items::AddPoints(st, &p, 1, tr);
    if (k < 0) return kFail;
    if (i == 0) v = k;
  }
  const int32_t centre = v + count + 1;
  const gen_items::V3 coor[3] = {{cx - r, cy - r, 0}, {cx + r, cy - r, 0}, {cx - r, cy + r, 0}};
  if (gen_items::AddCoorPoints(st, 1, coor, 3, tr) != 0) return kFail;
  if (polys && gen_items::AddMovedVect(st, tr, gen_items::V3{0, 0, 1}) != 0) return kFail;
  for (int32_t i = 0; i < count; i++) {
    if (AddStateEdge(pen, v + i, v + i + 1, polys ? p0 : -1, -1, gen_items::CurveStatus(i, count), st) < 0)
      return kFail;
  }
  if (polys) {
    // The radii carry on in the direction of the arc, from its end to the centre and from there to
    // its start, so all references are positive. With count = 9 the outline has the 11 edges e0 +
    // 1 to e0 + 11.
    if (AddStateEdge(pen, v + count, centre, p0, -1, 0, st) < 0) return kFail;
    if (AddStateEdge(pen, centre, v, p0, -1, 0, st) < 0) return kFail;
    std::vector<int32_t> refs(static_cast<size_t>(count) + 2);
    for (int32_t i = 0; i < count + 2; i++) refs[i] = e0 + i + 1;
    if (AddStatePgon(st, mat, 0, n0 + 1, count + 2, refs.data(), 0, nullptr) != 0) return kFail;
  }
  gen_items::FlipIfMirrored(st, tr, p0);
  // The type code takes the division of a full turn and not the count drawn, whereas MakeThickArc
  // uses its count.
  gen_items::EndItems(st, static_cast<int16_t>(segments + 8500), pen, mat, false);
  return 0;
}

int16_t MakeCylind(int16_t mode, int16_t pen, int16_t material, double h, double r, int16_t segments,
                   const Transf* tr, BodyBuildState* st) {
  const int32_t n = segments;
  if (n <= 0 || n > gen_items::kMaxSegments) return kFail;
  // The flush is requested before the height is looked at, and BeginItems requests it again on
  // both paths. A flat cylinder therefore meets it first as a solid and then, inside MakeCircle3D,
  // as an open body.
  st->newBodyReq = 1;
  st->nextSolid = 1;
  if (FlushBody3D(st, 0) < 0) return kFail;
  // The negated test sends a NaN height the same way as one near 0.
  if (!(std::fabs(h) >= 0.00001)) return MakeCircle3D(mode, pen, material, 0, 0, r, segments, tr, st);
  if (gen_items::BeginItems(st, true, 2 * n + 4, n + 1, 3 * n, 6 * n, n + 2) != 0) return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);
  // Sorted so that the even vertices form the lower ring for a negative h too; otherwise the faces
  // and their normals would point inward.
  const double lo = std::fmin(0, h), hi = std::fmax(0, h);
  int32_t v = -1;
  for (int32_t i = 0; i < n; i++) {
    const double t = 2 * M_PI * i / n;
    const gen_items::V3 p[2] = {{r * std::cos(t), r * std::sin(t), lo}, {r * std::cos(t), r * std::sin(t), hi}};
    const int32_t k = gen_items::AddPoints(st, p, 2, tr);
    if (k < 0) return kFail;
    if (i == 0) v = k;
  }
  const gen_items::V3 coor[4] = {{0, 0, 0}, {r, 0, 0}, {0, r, 0}, {0, 0, h}};
  if (gen_items::AddCoorPoints(st, 3, coor, 4, tr) != 0) return kFail;
  // With an even n, side i + n / 2 faces exactly opposite to side i and can use its vector
  // negated, so half the vectors suffice. For n = 6, m is 3 and side 4, at 210 degrees, takes the
  // vector of side 1, at 30 degrees. With an odd n no side has an opposite one and each needs its
  // own.
  const int32_t m = n % 2 == 0 ? n / 2 : n;
  if (polys) {
    if (gen_items::AddMovedVect(st, tr, gen_items::V3{0, 0, 1}) != 0) return kFail;
    for (int32_t i = 0; i < m; i++) {
      // Side i lies between vertex pairs i - 1 and i, so its normal points half a step back from
      // vertex i.
      const double t = (i - 0.5) * 2 * M_PI / n;
      if (gen_items::AddMovedVect(st, tr, gen_items::V3{std::cos(t), std::sin(t), 0}) != 0) return kFail;
    }
  }
  auto bottom = [&](int32_t i) { return v + 2 * ((i + n) % n); };
  auto pg = [&](int32_t p) { return polys ? p0 + p : -1; };
  // The sides follow the bottom, number 0, and the top, number 1. The index wraps, so side(n) is
  // side 0, just as bottom(-1) is the last vertex pair.
  auto side = [&](int32_t i) { return pg(2 + (i + n) % n); };
  // Edge numbers (1-based within the body): bottom ring, top ring, verticals.
  auto ringB = [&](int32_t i) { return e0 + 1 + i; };
  auto ringT = [&](int32_t i) { return e0 + 1 + n + i; };
  auto vert = [&](int32_t i) { return e0 + 1 + 2 * n + (i + n) % n; };
  for (int32_t i = 0; i < n; i++) {
    if (AddStateEdge(pen, bottom(i - 1), bottom(i), pg(0), side(i), gen_items::CurveStatus(i, n), st) < 0) return kFail;
  }
  for (int32_t i = 0; i < n; i++) {
    if (AddStateEdge(pen, bottom(i - 1) + 1, bottom(i) + 1, pg(1), side(i), gen_items::CurveStatus(i, n), st) < 0)
      return kFail;
  }
  for (int32_t i = 0; i < n; i++) {
    // Verticals get 2, with 4 more on the first and 8 more on the last, in the same manner as
    // CurveStatus marks the ends of an outline.
    const uint16_t s = static_cast<uint16_t>(i == 0 ? 6 : i == n - 1 ? 10 : 2);
    if (AddStateEdge(pen, bottom(i), bottom(i) + 1, side(i), side(i + 1), s, st) < 0) return kFail;
  }
  if (polys) {
    std::vector<int32_t> refs(static_cast<size_t>(n));
    // Both the order and the signs are reversed, so that the bottom ring is walked the other way
    // round and agrees with the downward vector -(n0 + 1).
    for (int32_t i = 0; i < n; i++) refs[i] = -ringB(n - 1 - i);
    if (AddStatePgon(st, mat, 0, -(n0 + 1), n, refs.data(), 0, nullptr) != 0) return kFail;
    for (int32_t i = 0; i < n; i++) refs[i] = ringT(i);
    if (AddStatePgon(st, mat, 0, n0 + 1, n, refs.data(), 0, nullptr) != 0) return kFail;
    for (int32_t i = 0; i < n; i++) {
      // The path goes along the bottom, up at vertex pair i, back along the top and down at pair i
      // - 1, which is counter-clockwise seen from outside.
      const int32_t quad[4] = {ringB(i), vert(i), -ringT(i), -vert(i - 1)};
      const int32_t normal = i < m ? n0 + 2 + i : -(n0 + 2 + i - m);
      if (AddStatePgon(st, mat, 0, normal, 4, quad, 2, nullptr) != 0) return kFail;
    }
  }
  gen_items::FlipIfMirrored(st, tr, p0);
  st->status |= kBodyHasFlag2;
  gen_items::EndItems(st, static_cast<int16_t>(n + 200), pen, mat, true);
  return 0;
}

namespace {

constexpr double kFaceTiny = 0.00001;
constexpr int16_t kFaceBodyType = 30900;

gen_items::V3 Sub(const Coord3D& a, const Coord3D& b) { return gen_items::V3{a.x - b.x, a.y - b.y, a.z - b.z}; }
bool Finite(const Coord3D* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y) || !std::isfinite(p[i].z)) return false;
  }
  return true;
}
double Len(gen_items::V3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
double Dot(gen_items::V3 a, gen_items::V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Bit i of the mask becomes the status of edge i: a mask of 5 gives 1 to edges 0 and 2 and 0 to
// the others.
uint16_t Hidden(uint16_t bits, int i) { return static_cast<uint16_t>((bits >> i) & 1u); }

// The face's corners as body vertices (moved by tr) with a texture system on the first three (or 99
// when the body has one); the 0-based number of the first, or -1111.
int32_t AddFaceCorners(BodyBuildState* st, const Coord3D* p, int32_t n, const Transf* tr) {
  // Room for four corners, so n must not be greater; the callers pass 3 or 4.
  gen_items::V3 pts[4];
  for (int32_t i = 0; i < n; ++i) pts[i] = gen_items::V3{p[i].x, p[i].y, p[i].z};
  const int32_t v = gen_items::AddPoints(st, pts, n, tr);
  if (v < 0) return kFail;
  if (st->coorKind == 0) {
    st->coorKind = 1;
    for (int32_t i = 0; i < 4; ++i) st->coorRef[i] = i < n ? v + i + 1 : 0;
  } else {
    st->coorKind = 99;
  }
  return v;
}

// A triangle on body vertices a, b, c (0-based) whose three edges are added with the given statuses;
// no polygon when normal is false.
int16_t AddFaceTriangle(BodyBuildState* st, int16_t pen, int16_t mat, int32_t a, int32_t b, int32_t c,
                        const uint16_t status[3], const Transf* tr, gen_items::V3 normal, bool withPgon) {
  // Without a polygon the three edges are still added, but with -1 as their neighbour and with no
  // normal vector.
  const bool polys = st->modelKind != 0 && withPgon;
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);
  if (polys && gen_items::AddMovedVect(st, tr, normal) != 0) return kFail;
  const int32_t corner[4] = {a, b, c, a};
  for (int i = 0; i < 3; ++i) {
    if (AddStateEdge(pen, corner[i], corner[i + 1], polys ? p0 : -1, -1, status[i], st) < 0) return kFail;
  }
  if (polys) {
    const int32_t refs[3] = {e0 + 1, e0 + 2, e0 + 3};
    if (AddStatePgon(st, mat, 0, n0 + 1, 3, refs, 0, nullptr) != 0) return kFail;
  }
  return 0;
}

}  // namespace

int16_t MakeTriFace(int16_t, int16_t pen, int16_t material, const Coord3D p[3], uint16_t hidden, const Transf* tr,
                    BodyBuildState* st) {
  if (p == nullptr || !Finite(p, 3)) return kFail;
  const gen_items::V3 s1 = Sub(p[1], p[0]), s2 = Sub(p[2], p[1]), s3 = Sub(p[0], p[2]);
  // Coinciding corners leave no face. The call then succeeds without touching st, as BeginItems
  // comes only afterwards.
  if (Len(s1) < kFaceTiny || Len(s2) < kFaceTiny || Len(s3) < kFaceTiny) return 0;
  if (gen_items::BeginItems(st, false, 3, 1, 3, 3, 1) != 0) return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const int32_t p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t v = AddFaceCorners(st, p, 3, tr);
  if (v < 0) return kFail;
  const gen_items::V3 normal = gen_items::Cross(s1, s2);
  const uint16_t status[3] = {Hidden(hidden, 0), Hidden(hidden, 1), Hidden(hidden, 2)};
  // The length of the cross product is twice the area of the triangle, so corners on one line give
  // about 0 and only the edges are made.
  if (AddFaceTriangle(st, pen, mat, v, v + 1, v + 2, status, tr, normal, Len(normal) > kFaceTiny) != 0) return kFail;
  gen_items::FlipIfMirrored(st, tr, p0);
  gen_items::EndItems(st, kFaceBodyType, pen, mat, false);
  return 0;
}

int16_t MakeQuadFace(int16_t mode, int16_t pen, int16_t material, const Coord3D p[4], bool keepWhole,
                     uint16_t hidden, const Transf* tr, BodyBuildState* st) {
  if (p == nullptr || !Finite(p, 4)) return kFail;
  // Unlike in MakeTriFace, the flush is requested before the corners are compared, so even a face
  // that is dropped below has gone through it.
  st->newBodyReq = 1;
  st->nextSolid = 0;
  if (FlushBody3D(st, 0) < 0) return kFail;
  const gen_items::V3 d2 = Sub(p[1], p[0]), d3 = Sub(p[2], p[0]), d4 = Sub(p[3], p[0]);
  if (Len(d2) < kFaceTiny || Len(d3) < kFaceTiny || Len(d4) < kFaceTiny) return 0;
  // A second, third or fourth corner on top of the first drops the face above, while a fourth on
  // top of the third leaves a triangle of the first three.
  if (Len(Sub(p[3], p[2])) < kFaceTiny) return MakeTriFace(mode, pen, material, p, hidden, tr, st);
  const gen_items::V3 normal = gen_items::Cross(d2, d3);
  const double nl = Len(normal);
  // The quotient is the distance of the fourth corner from the plane of the first three: a corner
  // 0.000001 off keeps the quad whole, one 0.01 off splits it unless keepWhole is set. The test of
  // nl prevents a division by 0 when the first three corners lie on one line.
  const bool whole = keepWhole || (nl > 0 && std::fabs(Dot(normal, d4)) / nl < kFaceTiny);
  // Reserved for the split form, which is the larger one: 5 edges with the diagonal, and 6 edge
  // references for two triangles.
  if (gen_items::BeginItems(st, false, 4, 2, 5, 6, 2) != 0) return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);
  const int32_t v = AddFaceCorners(st, p, 4, tr);
  if (v < 0) return kFail;
  if (whole) {
    if (polys && gen_items::AddMovedVect(st, tr, normal) != 0) return kFail;
    for (int i = 0; i < 4; ++i) {
      if (AddStateEdge(pen, v + i, v + (i + 1) % 4, polys ? p0 : -1, -1, Hidden(hidden, i), st) < 0) return kFail;
    }
    if (polys) {
      const int32_t refs[4] = {e0 + 1, e0 + 2, e0 + 3, e0 + 4};
      // A quad that is not flat and convex is marked for the views' polygon splitting.
      const uint16_t status = static_cast<uint16_t>(IsFlatConvexQuad(st->vertFirst + v));
      if (AddStatePgon(st, mat, 0, n0 + 1, 4, refs, status, nullptr) != 0) return kFail;
    }
  } else {
    // Two triangles P1 P2 P3 and P1 P3 P4 sharing the diagonal P3 -> P1 (status 3).
    const uint16_t first[3] = {Hidden(hidden, 0), Hidden(hidden, 1), 3};
    if (AddFaceTriangle(st, pen, mat, v, v + 1, v + 2, first, tr, normal, true) != 0) return kFail;
    // The third edge of the first triangle runs from P3 to P1. The second triangle needs it from
    // P1 to P3, hence the minus in its references.
    const int32_t diagonal = e0 + 3;
    // Counted again because the first triangle has added items: if the body was empty, e1 is 3 and
    // the two new edges are numbers 4 and 5.
    const int32_t e1 = gen_items::Count(st->edgeFirst, st->edgeLast),
                  p1 = gen_items::Count(st->pgonFirst, st->pgonLast);
    const int32_t n1 = gen_items::Count(st->vectFirst, st->vectLast);
    const gen_items::V3 second = gen_items::Cross(d3, d4);
    if (polys && gen_items::AddMovedVect(st, tr, second) != 0) return kFail;
    if (AddStateEdge(pen, v + 2, v + 3, polys ? p1 : -1, -1, Hidden(hidden, 2), st) < 0) return kFail;
    if (AddStateEdge(pen, v + 3, v, polys ? p1 : -1, -1, Hidden(hidden, 3), st) < 0) return kFail;
    if (polys) {
      const int32_t refs[3] = {-diagonal, e1 + 1, e1 + 2};
      if (AddStatePgon(st, mat, 0, n1 + 1, 3, refs, 0, nullptr) != 0) return kFail;
      ModelEdge* edge = nullptr;
      // AddFaceTriangle gave the diagonal only the first polygon, so the second is entered in the
      // stored edge here. GetEdge takes the absolute number: edgeFirst 41 and diagonal 3 give 43.
      GetEdge(&edge, st->edgeFirst + diagonal - 1);
      edge->pgon2 = p1;
    }
    st->status |= kBodyHasFlag2;
  }
  gen_items::FlipIfMirrored(st, tr, p0);
  gen_items::EndItems(st, kFaceBodyType, pen, mat, false);
  return 0;
}

// Extrudes an arc between heights 0 and h. With modelKind 0 only edges are made, with 2 a closed
// wedge with end faces, top and bottom, and with other kinds just the curved side faces.
int16_t MakeThickArc(int16_t, int16_t pen, int16_t material, double cx, double cy, double h, double r, double start,
                     double end, int16_t segments, const Transf* tr, BodyBuildState* st) {
  if (segments <= 0 || segments > gen_items::kMaxSegments || !std::isfinite(start) || !std::isfinite(end) ||
      !std::isfinite(cx + cy + h + r)) {
    return kFail;
  }
  if (end < start) end += std::ceil((start - end) / (2 * M_PI)) * 2 * M_PI;
  const double sweep = end - start;
  // Kept as a double until it has passed the limit, because the sweep is unbounded here and
  // converting a huge value to int32_t would be undefined. A sweep beyond one turn does not become
  // a circle as in MakeArc: 36 segments over two turns give 72.
  const double count = std::floor(segments * sweep / (2 * M_PI) + 0.5);
  if (!(count <= gen_items::kMaxSegments)) return kFail;
  const int32_t n = std::max<int32_t>(1, static_cast<int32_t>(count));
  // The counts are those of the closed wedge. For n = 9 there are 20 arc points, 2 centre points
  // and 4 texture points, 26 vertices in all, and 36 + 8 + 22 = 66 edge references for sides, end
  // faces and caps.
  if (gen_items::BeginItems(st, false, 2 * n + 8, n + 3, 3 * n + 6, 6 * n + 12, n + 4) != 0) return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const bool polys = st->modelKind != 0, solid = st->modelKind == 2;
  const int32_t e0 = gen_items::Count(st->edgeFirst, st->edgeLast), p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  const int32_t n0 = gen_items::Count(st->vectFirst, st->vectLast);
  const double lo = std::min(0.0, h), hi = std::max(0.0, h);
  // Vertex pairs along the arc: bottom 2i, top 2i + 1.
  std::vector<gen_items::V3> pts;
  for (int32_t i = 0; i <= n; ++i) {
    const double a = start + sweep * i / n;
    pts.push_back(gen_items::V3{cx + r * std::cos(a), cy + r * std::sin(a), lo});
    pts.push_back(gen_items::V3{cx + r * std::cos(a), cy + r * std::sin(a), hi});
  }
  if (solid) pts.push_back(gen_items::V3{cx, cy, lo}), pts.push_back(gen_items::V3{cx, cy, hi});
  const int32_t v = gen_items::AddPoints(st, pts.data(), static_cast<int32_t>(pts.size()), tr);
  if (v < 0) return kFail;
  const double mid = start + sweep / 2;
  const gen_items::V3 coor[4] = {{cx, cy, 0},
                                 {cx, cy, h},
                                 {cx + r * std::cos(start), cy + r * std::sin(start), 0},
                                 {cx + r * std::cos(mid), cy + r * std::sin(mid), 0}};
  if (gen_items::AddCoorPoints(st, 23, coor, 4, tr) != 0) return kFail;
  // Normals: one per side segment, then (solid) the start and end faces and the top.
  if (polys) {
    for (int32_t i = 0; i < n; ++i) {
      const double m = start + sweep * (i + 0.5) / n;
      if (gen_items::AddMovedVect(st, tr, gen_items::V3{std::cos(m), std::sin(m), 0}) != 0) return kFail;
    }
    // Both end normals point away from the wedge: for start = 0 the first is -y, and for an end at
    // a quarter turn the second is -x. The three vectors get the numbers n0 + n + 1 to n0 + n + 3,
    // on which the polygons below rely.
    if (solid && (gen_items::AddMovedVect(st, tr, gen_items::V3{std::sin(start), -std::cos(start), 0}) != 0 ||
                  gen_items::AddMovedVect(st, tr, gen_items::V3{-std::sin(end), std::cos(end), 0}) != 0 ||
                  gen_items::AddMovedVect(st, tr, gen_items::V3{0, 0, 1}) != 0)) {
      return kFail;
    }
  }
  const int32_t link = polys ? -2 : -1;  // polygons are linked in as they are made
  auto edge = [&](int32_t a, int32_t b, uint16_t status) -> int16_t {
    return AddStateEdge(pen, v + a, v + b, link, link, status, st) < 0 ? kFail : 0;
  };
  // Edge numbers (1-based within the body): bottom arc e0 + 1 .. e0 + n, top arc e0 + n + 1 .. e0 + 2n,
  // verticals e0 + 2n + 1 .. e0 + 3n + 1.
  for (int32_t i = 0; i < n; ++i) {
    if (edge(2 * i, 2 * i + 2, gen_items::CurveStatus(i, n)) != 0) return kFail;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (edge(2 * i + 1, 2 * i + 3, gen_items::CurveStatus(i, n)) != 0) return kFail;
  }
  for (int32_t i = 0; i <= n; ++i) {
    // Only the inner verticals get 2, as in MakeCylind; the first and last, where the curved side
    // stops, get 0.
    if (edge(2 * i, 2 * i + 1, i == 0 || i == n ? 0 : 2) != 0) return kFail;
  }
  const int32_t bottom = e0 + 1, top = e0 + n + 1, vert = e0 + 2 * n + 1;
  // The centre pair follows the n + 1 pairs of the arc: for n = 9, cb is 20 and ct is 21. These
  // vertices exist only in the solid form.
  const int32_t cb = 2 * n + 2, ct = cb + 1;
  // Solid: radii cb -> b0, bn -> cb, ct -> t0, tn -> ct and the centre vertical cb -> ct.
  const int32_t rb0 = e0 + 3 * n + 2, rbn = rb0 + 1, rt0 = rb0 + 2, rtn = rb0 + 3, cv = rb0 + 4;
  // The order of these five calls must match the numbers rb0, rbn, rt0, rtn and cv above.
  if (solid && (edge(cb, 0, 0) != 0 || edge(2 * n, cb, 0) != 0 || edge(ct, 1, 0) != 0 ||
                edge(2 * n + 1, ct, 0) != 0 || edge(cb, ct, 0) != 0)) {
    return kFail;
  }
  if (polys) {
    auto pgon = [&](int32_t vect, std::vector<int32_t> refs, uint16_t status) -> int16_t {
      int32_t rel = 0;
      if (AddStatePgon(st, mat, 0, vect, static_cast<int32_t>(refs.size()), refs.data(), status, &rel) != 0) {
        return kFail;
      }
      LinkPgonEdges(st, rel, static_cast<int32_t>(refs.size()), refs.data());
      return 0;
    };
    for (int32_t i = 0; i < n; ++i) {
      // Here segment i starts at vertex pair i, not at i - 1 as in MakeCylind, so the path rises
      // at vert + i + 1 and comes down at vert + i.
      if (pgon(n0 + i + 1, {bottom + i, vert + i + 1, -(top + i), -(vert + i)}, 2) != 0) return kFail;
    }
    if (solid) {
      // The top runs from the centre to the start of the arc, along it and back to the centre: for
      // n = 2 that is rt0, top, top + 1, rtn. The bottom is collected the same way and then
      // reversed, to go with the negated up vector.
      std::vector<int32_t> cap{rt0};
      for (int32_t i = 0; i < n; ++i) cap.push_back(top + i);
      cap.push_back(rtn);
      std::vector<int32_t> base{rb0};
      for (int32_t i = 0; i < n; ++i) base.push_back(bottom + i);
      base.push_back(rbn);
      ReverseRefContours(static_cast<int32_t>(base.size()), base.data());
      const int32_t up = n0 + n + 3;
      // The signs make each edge of the wedge run once in each direction: cv is walked downward by
      // the start face and upward by the end face, and rb0 is walked outward by the start face and
      // inward by the bottom.
      if (pgon(n0 + n + 1, {rb0, vert, -rt0, -cv}, 0) != 0 || pgon(n0 + n + 2, {rbn, cv, -rtn, -(vert + n)}, 0) != 0 ||
          pgon(up, cap, 0) != 0 || pgon(-up, base, 0) != 0) {
        return kFail;
      }
    }
  }
  gen_items::FlipIfMirrored(st, tr, p0);
  st->status |= kBodyHasFlag2;
  gen_items::EndItems(st, static_cast<int16_t>(n + 300), pen, mat, false);
  return 0;
}
