/*
 * Builds two kinds of surface body from a grid of points: a height field with optional base and
 * side walls, and a patch blended between four boundary curves. Both check their input, reserve
 * items, add the vertices, then the edges, and last the faces, because each stage refers to the
 * numbers that the one before stored in Grid. CellFaces makes the surface faces for both. A model
 * of kind 0 gets vertices and edges but no faces. EndItems closes the body and is reached only
 * when every step has succeeded.
 */
#include "scripthost/mesh_body.h"

#include <new>
#include <vector>

#include "base/fail_code.h"
#include "scripthost/model_builder.h"
#include "scripthost/surf_gen_frame.h"

namespace {

// Grid numbering shared by both generators: vertices and edge tables of an a by b grid.
struct Grid {
  int32_t a = 0, b = 0;          // points along the first and the second index
  // Starts as -1, while the edge tables start as 0. The last column of along and the last row of
  // across have no edge and keep that 0.
  std::vector<int32_t> vert;     // vertex of (i, j) at i * b + j
  std::vector<int32_t> along;    // edge (i, j) -> (i, j + 1) at i * b + j
  std::vector<int32_t> across;   // edge (i, j) -> (i + 1, j) at i * b + j
  // Widened before multiplying, so the product is not formed in 32 bits.
  size_t At(int32_t i, int32_t j) const { return static_cast<size_t>(i) * static_cast<size_t>(b) + static_cast<size_t>(j); }
  bool Init(int32_t na, int32_t nb) {
    a = na, b = nb;
    try {
      const size_t c = static_cast<size_t>(na) * static_cast<size_t>(nb);
      vert.assign(c, -1), along.assign(c, 0), across.assign(c, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
};

// One face per cell (i, j)..(i + 1, j + 1): one quadrilateral when the corners are coplanar and
// allowQuad, else two triangles over the diagonal from (i, j) to (i + 1, j + 1). The faces run from
// (i, j) along the second index first.
int16_t CellFaces(BodyBuildState* st, int16_t pen, int16_t mat, const Grid& g, const std::vector<gen_items::V3>& pts,
                  bool allowQuad, uint16_t diagStatus, uint16_t faceStatus) {
  for (int32_t i = 0; i + 1 < g.a; i++) {
    for (int32_t j = 0; j + 1 < g.b; j++) {
      // The four edges around the cell. e1 and e2 are walked in their stored direction, e3 and e4
      // against it, which is what the minus signs below express.
      const int32_t e1 = g.along[g.At(i, j)], e2 = g.across[g.At(i, j + 1)];
      const int32_t e3 = g.along[g.At(i + 1, j)], e4 = g.across[g.At(i, j)];
      if (allowQuad &&
          surf_gen::Coplanar4(pts[g.At(i, j)], pts[g.At(i, j + 1)], pts[g.At(i + 1, j + 1)], pts[g.At(i + 1, j)])) {
        const int32_t q[4] = {e1, e2, -e3, -e4};
        if (surf_gen::AddPgonCalcNormal(st, mat, 4, q, faceStatus) < 0) return kFail;
        continue;
      }
      // The diagonal is used once in each direction. The first triangle goes (i, j), (i, j + 1),
      // (i + 1, j + 1) and returns over -d; the second starts with d and returns over -e3 and -e4.
      // Both therefore turn the same way as the quadrilateral would.
      const int32_t d = surf_gen::AddLaterEdge(st, pen, g.vert[g.At(i, j)], g.vert[g.At(i + 1, j + 1)], diagStatus);
      if (d == kFail) return kFail;
      const int32_t t1[3] = {e1, e2, -d}, t2[3] = {d, -e3, -e4};
      if (surf_gen::AddPgonCalcNormal(st, mat, 3, t1, faceStatus) < 0 ||
          surf_gen::AddPgonCalcNormal(st, mat, 3, t2, faceStatus) < 0)
        return kFail;
    }
  }
  return 0;
}

}  // namespace

int16_t MakeMesh(int16_t, int16_t pen, int16_t material, double sizeX, double sizeY, int32_t m, int32_t n,
                 double* z, int16_t mask, const Transf* tr, BodyBuildState* st) {
  // At least two points each way are needed, since the spacing divides by m - 1 and n - 1.
  if (st == nullptr || m < 2 || n < 2 || m > surf_gen::kMaxSurfPoints || n > surf_gen::kMaxSurfPoints) return kFail;
  const int64_t k = static_cast<int64_t>(m) * n;
  // Upper limits for the whole body, worked out in 64 bits. The extras beyond the grid are 4 base
  // corners, 8 base and vertical edges, and 5 faces for the base and the walls. With m = n = 3 the
  // surface has at most 8 triangles, so 13 faces against a limit of 23.
  if (!surf_gen::CountsFit({k + 4, 2 * k + 2, 3 * k + 8, 6 * k + 4 * (m + n) + 16, 2 * k + 5})) return kFail;
  if (!surf_gen::AllFinite({sizeX, sizeY}) || !(sizeX >= surf_gen::kSame) || !(sizeY >= surf_gen::kSame) ||
      !surf_gen::AllFinite(z, static_cast<int32_t>(k)))
    return kFail;
  const bool base = (mask & 0x01) != 0, sides = (mask & 0x04) != 0, sharp = (mask & 0x40) != 0;
  const bool gridVisible = (mask & 0x20) != 0;
  // Only base and walls together close the volume; either one alone leaves an open surface.
  const bool solid = base && sides;
  Grid g;  // first index y (rows), second x
  std::vector<gen_items::V3> pts;
  if (!g.Init(n, m)) return kFail;
  try {
    pts.resize(static_cast<size_t>(k));
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  const int32_t k32 = static_cast<int32_t>(k);
  if (gen_items::BeginItems(st, solid, k32 + 4, 2 * k32 + 2, 3 * k32 + 8, 6 * k32 + 4 * (m + n) + 16, 2 * k32 + 5) != 0)
    return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  // The polygon count before this mesh, so that the mirroring step at the end starts at the mesh's
  // own faces.
  const int32_t p0 = gen_items::Count(st->pgonFirst, st->pgonLast);

  for (int32_t j = 0; j < n; j++) {
    for (int32_t i = 0; i < m; i++) {
      const size_t at = g.At(j, i);
      // Heights are read row by row, x fastest. With m = 3 and sizeX = 4 the columns lie at x = 0,
      // 2 and 4. pts keeps the untransformed points for the coplanarity test, while AddPoints
      // receives tr.
      pts[at] = gen_items::V3{i * sizeX / (m - 1), j * sizeY / (n - 1), z[at]};
      if ((g.vert[at] = gen_items::AddPoints(st, &pts[at], 1, tr)) < 0) return kFail;
    }
  }
  int32_t corner[4] = {-1, -1, -1, -1};  // (0, 0), (sizeX, 0), (0, sizeY), (sizeX, sizeY) at z = 0
  if (base || sides) {
    const gen_items::V3 c[4] = {{0, 0, 0}, {sizeX, 0, 0}, {0, sizeY, 0}, {sizeX, sizeY, 0}};
    for (int q = 0; q < 4; q++) {
      if ((corner[q] = gen_items::AddPoints(st, &c[q], 1, tr)) < 0) return kFail;
    }
  }
  surf_gen::NoCoorRefs(st);

  // Grid edges: smooth runs inside, plain on the border rows and columns or when all are visible.
  auto gridStatus = [&](bool border, int32_t i, int32_t count) -> uint16_t {
    // The conditional binds looser than ||, so any one of the three gives status 0; only inner
    // edges of a smooth mesh with hidden grid lines get a run status.
    return border || gridVisible || sharp ? 0 : surf_gen::RunStatus(i, count);
  };
  for (int32_t j = 0; j < n; j++) {
    for (int32_t i = 0; i + 1 < m; i++) {
      const int32_t e = surf_gen::AddLaterEdge(st, pen, g.vert[g.At(j, i)], g.vert[g.At(j, i + 1)],
                                               gridStatus(j == 0 || j == n - 1, i, m - 1));
      if ((g.along[g.At(j, i)] = e) == kFail) return kFail;
    }
  }
  // The column is the outer loop here, so the edges of one column are added in sequence and j is
  // the position within its run.
  for (int32_t i = 0; i < m; i++) {
    for (int32_t j = 0; j + 1 < n; j++) {
      const int32_t e = surf_gen::AddLaterEdge(st, pen, g.vert[g.At(j, i)], g.vert[g.At(j + 1, i)],
                                               gridStatus(i == 0 || i == m - 1, j, n - 1));
      if ((g.across[g.At(j, i)] = e) == kFail) return kFail;
    }
  }
  // The base rectangle counter-clockwise from above, and the verticals at the corners.
  const uint16_t outer = (mask & 0x10) != 0 ? 0 : 1;
  int32_t be[4] = {0, 0, 0, 0}, ve[4] = {0, 0, 0, 0};
  if (base || sides) {
    // Corners are numbered row by row, so going round the rectangle visits 0, 1, 3, 2. This makes
    // be[0] the side y = 0, be[1] x = sizeX, be[2] y = sizeY and be[3] x = 0; the walls rely on
    // this order.
    const int order[5] = {0, 1, 3, 2, 0};
    for (int q = 0; q < 4; q++) {
      if ((be[q] = surf_gen::AddLaterEdge(st, pen, corner[order[q]], corner[order[q + 1]], outer)) == kFail)
        return kFail;
    }
  }
  if (sides) {
    // Same order as corner, so ve[q] runs upwards from base corner q.
    const int32_t top[4] = {g.vert[g.At(0, 0)], g.vert[g.At(0, m - 1)], g.vert[g.At(n - 1, 0)],
                            g.vert[g.At(n - 1, m - 1)]};
    for (int q = 0; q < 4; q++) {
      if ((ve[q] = surf_gen::AddLaterEdge(st, pen, corner[q], top[q], outer)) == kFail) return kFail;
    }
  }

  if (st->modelKind != 0) {
    // The diagonal of a cell that is not flat is hidden with status 2 unless grid lines are
    // visible or the mesh is sharp. The face status depends on sharp alone.
    if (CellFaces(st, pen, mat, g, pts, true, gridVisible || sharp ? 0 : 2, sharp ? 0 : 2) != 0) return kFail;
    std::vector<int32_t> refs;
    try {
      refs.reserve(static_cast<size_t>(m + n) + 4);
    } catch (const std::bad_alloc&) {
      st->status |= kBodyAddFailed;
      return kFail;
    }
    auto face = [&](int32_t vect) {
      // Works on whatever refs holds at the call, so refs must be filled completely first. A
      // negative vect means the reversed vector, which lets opposite walls share one.
      const int32_t c = static_cast<int32_t>(refs.size());
      return AddStatePgon(st, mat, 0, vect, c, refs.data(), surf_gen::ClassifyRefs(st, c, refs.data()), nullptr) == 0;
    };
    if (base) {
      const int32_t down = surf_gen::AddUnitVect(st, tr, gen_items::V3{0, 0, -1});
      if (down < 0) return kFail;
      // The base loop walked backwards, 0, 2, 3, 1, 0, so that the face looks down.
      refs = {-be[3], -be[2], -be[1], -be[0]};
      if (!face(down)) return kFail;
    }
    if (sides) {
      const int32_t ny = surf_gen::AddUnitVect(st, tr, gen_items::V3{0, 1, 0}),
                    nx = surf_gen::AddUnitVect(st, tr, gen_items::V3{1, 0, 0});
      if (ny < 0 || nx < 0) return kFail;
      // y = 0: along the base, up at x = sizeX, back along the first row, down at x = 0.
      refs = {be[0], ve[1]};
      // Border edges are walked against the direction in which the surface faces use them, as the
      // edges of a closed body require. For m = 3 this adds edge 1, then edge 0, both negative.
      for (int32_t i = m - 2; i >= 0; i--) refs.push_back(-g.along[g.At(0, i)]);
      refs.push_back(-ve[0]);
      if (!face(-ny)) return kFail;
      // x = sizeX.
      refs = {be[1], ve[3]};
      for (int32_t j = n - 2; j >= 0; j--) refs.push_back(-g.across[g.At(j, m - 1)]);
      refs.push_back(-ve[1]);
      if (!face(nx)) return kFail;
      // y = sizeY.
      refs = {be[2], ve[2]};
      // Here the surface faces use the row backwards, so the wall takes it forwards.
      for (int32_t i = 0; i + 1 < m; i++) refs.push_back(g.along[g.At(n - 1, i)]);
      refs.push_back(-ve[3]);
      if (!face(ny)) return kFail;
      // x = 0.
      refs = {be[3], ve[0]};
      for (int32_t j = 0; j + 1 < n; j++) refs.push_back(g.across[g.At(j, 0)]);
      refs.push_back(-ve[2]);
      if (!face(-nx)) return kFail;
    }
    // The loops above are oriented for local coordinates, so this has to follow the last face.
    gen_items::FlipIfMirrored(st, tr, p0);
  }
  if (!gridVisible && !sharp) st->status |= kBodyHasFlag2;
  gen_items::EndItems(st, kMeshBodyType, pen, mat, solid);
  return 0;
}

int16_t MakeCoons(int16_t, int16_t pen, int16_t material, int32_t n, int32_t m, double* values, int16_t mask,
                  const Transf* tr, BodyBuildState* st) {
  if (st == nullptr || n < 2 || m < 2 || n > surf_gen::kMaxSurfPoints || m > surf_gen::kMaxSurfPoints) return kFail;
  const int64_t c = static_cast<int64_t>(n) * m;
  if (!surf_gen::CountsFit({c, 2 * c, 3 * c, 6 * c, 2 * c}) ||
      !surf_gen::AllFinite(values, static_cast<int32_t>(6 * (int64_t{n} + m))))
    return kFail;
  const bool sharp = (mask & 0x40) != 0;
  // Four curves lie one after another as x, y, z triples: two of n points, then two of m points.
  // With n = 3 and m = 2 they start at 0, 9, 18 and 24 of 30 values.
  const double* c1 = values;
  const double* c2 = c1 + 3 * static_cast<size_t>(n);
  const double* c3 = c2 + 3 * static_cast<size_t>(n);
  const double* c4 = c3 + 3 * static_cast<size_t>(m);
  Grid g;  // first index along curves 3 and 4 (m points), second along curves 1 and 2 (n points)
  std::vector<gen_items::V3> pts;
  if (!g.Init(m, n)) return kFail;
  try {
    pts.resize(static_cast<size_t>(c));
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  const int32_t c32 = static_cast<int32_t>(c);
  if (gen_items::BeginItems(st, false, c32, 2 * c32, 3 * c32, 6 * c32, 2 * c32) != 0) return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const int32_t p0 = gen_items::Count(st->pgonFirst, st->pgonLast);

  // The bilinearly blended patch of the four curves.
  for (int32_t i = 0; i < m; i++) {
    const double u = double(i) / (m - 1);
    for (int32_t j = 0; j < n; j++) {
      const double w = double(j) / (n - 1);
      double p[3];
      for (int k = 0; k < 3; k++) {
        // Adds the blend between curves 1 and 2 to the blend between curves 3 and 4, then
        // subtracts the bilinear blend of the corners, which both contain. At u = 0 the curve 2
        // terms vanish, and when the curves meet at their ends the rest cancels to curve 1 itself.
        // The corners are taken from the ends of curves 1 and 2.
        p[k] = (1 - u) * c1[3 * j + k] + u * c2[3 * j + k] + (1 - w) * c3[3 * i + k] + w * c4[3 * i + k] -
               (1 - u) * (1 - w) * c1[k] - u * (1 - w) * c2[k] - (1 - u) * w * c1[3 * (n - 1) + k] -
               u * w * c2[3 * (n - 1) + k];
      }
      const size_t at = g.At(i, j);
      pts[at] = gen_items::V3{p[0], p[1], p[2]};
      if ((g.vert[at] = gen_items::AddPoints(st, &pts[at], 1, tr)) < 0) return kFail;
    }
  }
  surf_gen::NoCoorRefs(st);

  // Rows run along curves 1 and 2, columns along 3 and 4; border rows and columns are invisible
  // unless their mask bit asks for them.
  auto status = [&](int32_t line, int32_t lines, int32_t k, int32_t count, int16_t firstBit, int16_t lastBit) {
    // The border tests come first, so sharp does not reveal a border line. Bits 0x04, 0x08, 0x10
    // and 0x20 stand for curves 1, 2, 3 and 4 in turn.
    if (line == 0) return static_cast<uint16_t>((mask & firstBit) != 0 ? 0 : 1);
    if (line == lines - 1) return static_cast<uint16_t>((mask & lastBit) != 0 ? 0 : 1);
    return sharp ? static_cast<uint16_t>(0) : surf_gen::RunStatus(k, count);
  };
  for (int32_t i = 0; i < m; i++) {
    for (int32_t j = 0; j + 1 < n; j++) {
      const int32_t e = surf_gen::AddLaterEdge(st, pen, g.vert[g.At(i, j)], g.vert[g.At(i, j + 1)],
                                               status(i, m, j, n - 1, 0x04, 0x08));
      if ((g.along[g.At(i, j)] = e) == kFail) return kFail;
    }
  }
  for (int32_t j = 0; j < n; j++) {
    for (int32_t i = 0; i + 1 < m; i++) {
      const int32_t e = surf_gen::AddLaterEdge(st, pen, g.vert[g.At(i, j)], g.vert[g.At(i + 1, j)],
                                               status(j, n, i, m - 1, 0x10, 0x20));
      if ((g.across[g.At(i, j)] = e) == kFail) return kFail;
    }
  }
  if (st->modelKind != 0) {
    // Quadrilaterals are not allowed here, so every cell becomes two triangles, even a flat one.
    if (CellFaces(st, pen, mat, g, pts, false, sharp ? 0 : 2, sharp ? 0 : 2) != 0) return kFail;
    gen_items::FlipIfMirrored(st, tr, p0);
  }
  if (!sharp) st->status |= kBodyHasFlag2;
  // A patch is never marked solid, matching the false given to BeginItems.
  gen_items::EndItems(st, kCoonsBodyType, pen, mat, false);
  return 0;
}
