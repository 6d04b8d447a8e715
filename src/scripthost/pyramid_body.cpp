#include "scripthost/pyramid_body.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/fail_code.h"
#include "scripthost/model_builder.h"
#include "scripthost/surf_gen_frame.h"

int16_t MakePyramid(int16_t, int16_t pen, int16_t material, int32_t n, double* x, double* y, int16_t* status,
                    double apexX, double apexY, double height, int16_t mask, const Transf* tr, BodyBuildState* st) {
  if (st == nullptr || x == nullptr || y == nullptr || n < 3 || n > surf_gen::kMaxSurfPoints) return kFail;
  if (!surf_gen::AllFinite(x, n) || !surf_gen::AllFinite(y, n) || !surf_gen::AllFinite({apexX, apexY, height}))
    return kFail;
  if (height < surf_gen::kSame) return kFail;
  const bool closed = std::fabs(x[0] - x[n - 1]) + std::fabs(y[0] - y[n - 1]) < surf_gen::kSame;
  const int32_t m = closed ? n - 1 : n;
  const bool base = (mask & 0x01) != 0, closingFace = !closed && (mask & 0x04) != 0;
  if (m < 3) return kFail;
  // Every side face needs a base edge of some length, or its normal has no direction.
  for (int32_t i = 0; i < m; i++) {
    const int32_t j = (i + 1) % m;
    if (j == 0 && !closed && !base && !closingFace) break;
    if (std::fabs(x[j] - x[i]) + std::fabs(y[j] - y[i]) < surf_gen::kSame) return kFail;
  }
  const bool solid = base && (closingFace || closed);
  if (gen_items::BeginItems(st, solid, m + 4, n + 1, 2 * m + 1, 4 * n, n + 1) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  std::vector<int32_t> refs, normals;
  try {
    if (polys) {
      refs.resize(static_cast<size_t>(std::max(n, 3)));
      normals.resize(static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const int32_t v0 = gen_items::Count(st->vertFirst, st->vertLast), e0 = gen_items::Count(st->edgeFirst, st->edgeLast);
  const int32_t p0 = gen_items::Count(st->pgonFirst, st->pgonLast);

  // Face numbers: side face i between points i and i + 1 (with a closed polygon the last one runs
  // back to point 0), then the base face, then the closing side face.
  const int32_t sides = closed ? m : m - 1;
  const int32_t baseFace = base ? sides : -1;
  const int32_t closingNo = closingFace ? sides + (base ? 1 : 0) : -1;
  const int32_t afterLast = closed ? m - 1 : closingNo;  // the face between point m - 1 and point 0
  auto faceAfter = [&](int32_t i) { return i < m - 1 ? i : afterLast; };
  auto faceBefore = [&](int32_t i) { return i > 0 ? i - 1 : afterLast; };

  // Vertices: the base points, the apex; the plan extent for the texture frame.
  double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
  for (int32_t i = 0; i < m; i++) {
    const gen_items::V3 p{x[i], y[i], 0};
    if (gen_items::AddPoints(st, &p, 1, tr) < 0) return kFail;
    minX = std::min(minX, x[i]), maxX = std::max(maxX, x[i]);
    minY = std::min(minY, y[i]), maxY = std::max(maxY, y[i]);
  }
  const gen_items::V3 apexPt{apexX, apexY, height};
  const int32_t apex = gen_items::AddPoints(st, &apexPt, 1, tr);
  if (apex < 0) return kFail;

  // Texture frame: base points at three corners of the plan extent (added when missing), the apex.
  if (st->coorKind != 0) {
    st->coorKind = 99;
  } else {
    const double cx[3] = {minX, maxX, minX}, cy[3] = {minY, minY, maxY};
    int32_t refsOut[4] = {0, 0, 0, apex + 1};
    for (int k = 0; k < 3; k++) {
      for (int32_t i = 0; i < m; i++) {
        if (std::fabs(x[i] - cx[k]) < surf_gen::kSame && std::fabs(y[i] - cy[k]) < surf_gen::kSame)
          refsOut[k] = v0 + i + 1;
      }
      if (refsOut[k] == 0) {
        const gen_items::V3 p{cx[k], cy[k], 0};
        const int32_t extra = gen_items::AddPoints(st, &p, 1, tr);
        if (extra < 0) return kFail;
        refsOut[k] = -extra - 1;
      }
    }
    st->coorKind = 27;
    std::copy(refsOut, refsOut + 4, st->coorRef);
  }

  // Normals of the side faces, the base and the closing face.
  auto sideNormal = [&](int32_t i, int32_t j) {
    const double dx = x[j] - x[i], dy = y[j] - y[i];
    return gen_items::V3{dy * height, -dx * height, dx * (apexY - y[i]) - dy * (apexX - x[i])};
  };
  int32_t baseNormal = 0, closingNormal = 0;
  if (polys) {
    for (int32_t i = 0; i < sides; i++) {
      if ((normals[static_cast<size_t>(i)] = surf_gen::AddUnitVect(st, tr, sideNormal(i, (i + 1) % m))) < 0)
        return kFail;
    }
    if (base && (baseNormal = surf_gen::AddUnitVect(st, tr, gen_items::V3{0, 0, -1})) < 0) return kFail;
    if (closingFace && surf_gen::FindOrAddUnitVect(st, tr, sideNormal(m - 1, 0), &closingNormal) != 0) return kFail;
  }

  // Edges: the base edges, the closing base edge, the lateral edges.
  auto pg = [&](int32_t f) { return surf_gen::PgonRef(st, p0, f); };
  const uint16_t baseStatus = (mask & 0x10) != 0 ? 0 : 1;
  for (int32_t i = 0; i + 1 < m; i++) {
    if (AddStateEdge(pen, v0 + i, v0 + i + 1, pg(i), pg(baseFace), baseStatus, st) < 0) return kFail;
  }
  const bool closingEdge = closed || base || closingFace;
  if (closingEdge && AddStateEdge(pen, v0 + m - 1, v0, pg(afterLast), pg(baseFace), baseStatus, st) < 0)
    return kFail;
  const int32_t lateral0 = e0 + (m - 1) + (closingEdge ? 1 : 0);
  auto smooth = [&](int32_t i) { return status != nullptr && status[i] == 1; };
  for (int32_t i = 0; i < m; i++) {
    const uint16_t s = smooth(i) ? 2 : 0;
    if (s != 0) st->status |= kBodyHasFlag2;
    if (AddStateEdge(pen, v0 + i, apex, pg(faceBefore(i)), pg(faceAfter(i)), s, st) < 0) return kFail;
  }
  auto baseEdge = [&](int32_t i) { return e0 + 1 + i; };  // i = m - 1: the closing base edge
  auto lateral = [&](int32_t i) { return lateral0 + 1 + i; };

  if (polys) {
    for (int32_t i = 0; i < sides; i++) {
      const int32_t j = (i + 1) % m;
      const int32_t tri[3] = {baseEdge(i), lateral(j), -lateral(i)};
      // A face is smooth when a lateral edge of its own is (both ends of its base edge count).
      const uint16_t s = smooth(i) || smooth(j) ? 2 : 0;
      if (AddStatePgon(st, mat, 0, normals[static_cast<size_t>(i)], 3, tri, s, nullptr) != 0) return kFail;
    }
    if (base) {
      for (int32_t k = 0; k < m; k++) refs[static_cast<size_t>(k)] = -baseEdge(m - 1 - k);
      if (AddStatePgon(st, mat, 0, baseNormal, m, refs.data(), surf_gen::ClassifyRefs(st, m, refs.data()), nullptr) !=
          0)
        return kFail;
    }
    if (closingFace) {
      const int32_t tri[3] = {baseEdge(m - 1), lateral(0), -lateral(m - 1)};
      if (AddStatePgon(st, mat, 0, closingNormal, 3, tri, 0, nullptr) != 0) return kFail;
    }
    gen_items::FlipIfMirrored(st, tr, p0);
  }
  gen_items::EndItems(st, kPyramidBodyType, pen, mat, solid);
  return 0;
}
