/*
 * Turns the wall calls of 3D runs, and wide arcs, into body-building calls. Both wall entries take
 * the same path: check the pointers and counts, flush the previous body, resolve materials, bring
 * openings and cuts into the builders' form, call one of two builders, and note in the shared
 * BodyBuildState whether a solid or an open piece was made. The flush comes before the materials,
 * so a later failure does not undo it. The wide arc goes another way: it computes its own outline,
 * has it checked and hands it to the prism generator.
 */
#include "scripthost/wall_slots.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/fail_code.h"
#include "scripthost/body_builder.h"
#include "scripthost/model_builder.h"
#include "scripthost/polygon_check.h"
#include "scripthost/prism_body.h"
#include "scripthost/wall3d_box.h"
#include "scripthost/wall3d_holes.h"

namespace {

// Lengths below this count as zero, both for telling a solid wall from a single face and for a
// slope's horizontal run.
constexpr double kThin = 0.00001;
// Openings, holes and cuts of one piece: far more than any wall has, few enough to allocate.
constexpr int32_t kMaxWallItems = 100000;
constexpr int32_t kWallResolution = 6;

// Closes the body before the piece; the piece starts a body of its own.
bool StartPiece(BodyBuildState* st, bool solid) {
  // Both fields are set before the flush, and nextSolid describes the coming piece, not the one
  // being closed.
  st->newBodyReq = 1;
  st->nextSolid = solid ? 1 : 0;
  return FlushBody3D(st, 0) >= 0;
}

// The four model materials: first face, second face, horizontal faces, end faces.
bool ResolveWallMaterials(BodyBuildState* st, int16_t pen, const int16_t* in, bool solid, int16_t out[4]) {
  // Zeros are the answer when modelKind is 0 or no materials are given; after a failed lookup the
  // entries not yet resolved also stay 0.
  out[0] = out[1] = out[2] = out[3] = 0;
  if (st->modelKind == 0 || in == nullptr) return true;
  if (ResolveMaterial(pen, in[0], &out[0]) != 0) return false;
  if (!solid) {
    out[1] = out[2] = out[3] = out[0];
    return true;
  }
  return ResolveMaterial(pen, in[1], &out[1]) == 0 && ResolveMaterial(pen, in[3], &out[3]) == 0 &&
         ResolveMaterial(pen, in[2], &out[2]) == 0;
}

// Records the kind of piece only when the builder succeeded; a negative result passes through and
// leaves both marks as they were.
int16_t EndPiece(BodyBuildState* st, bool solid, int16_t r) {
  if (r < 0) return r;
  if (solid) st->hasSolid = 1;
  else st->hasOpen = 1;
  return r;
}

}  // namespace

int16_t MakeWall(int16_t, int16_t pen, const int16_t* materials, const double* numbers, int16_t flag8,
                 const int16_t* flags, const double* numbers2, int32_t n, double* openings, int16_t* openingFlags,
                 const Transf* tr, BodyBuildState* st) {
  if (st == nullptr || numbers == nullptr || flags == nullptr || numbers2 == nullptr) return kFail;
  // Null arrays are accepted only with n = 0, and n is bounded before it sizes a vector.
  if (n < 0 || n > kMaxWallItems || (n > 0 && (openings == nullptr || openingFlags == nullptr))) return kFail;
  const double height = numbers[0], x1 = numbers[1], x2 = numbers[2], x3 = numbers[3], x4 = numbers[4],
               t = numbers[5];
  const bool solid = std::fabs(t) >= kThin;
  if (!StartPiece(st, solid)) return kFail;
  int16_t mats[4];
  if (!ResolveWallMaterials(st, pen, materials, solid, mats)) return kFail;
  std::vector<double> cuts;
  std::vector<uint16_t> holeFlags;
  try {
    // At most two planes of four numbers follow, so the inserts below never grow the vector and
    // cannot throw outside this try block.
    cuts.reserve(8);
    holeFlags.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  if (flag8 != 0) {
    const double xRise = numbers2[0], xFall = numbers2[1], zStart = numbers2[2], zEnd = numbers2[3];
    // The larger of the two faces' far ends, so that the falling slope comes down to zEnd at the
    // wall's farthest point.
    const double xEnd = std::max(x2, x3);
    // The plane through (0, zStart) and (xRise, height), and the one through (xFall, height) and
    // (xEnd, zEnd), in the x-z plane; what lies above them is cut away.
    if (height > zStart && std::fabs(xRise) > kThin) {
      // With height 3, zStart 2 and xRise 1 the record is (-1, 0, 1, 2): at x = 0 everything above
      // z = 2 goes, at x = 1 only what is above 3.
      cuts.insert(cuts.end(), {zStart - height, 0.0, xRise, zStart * xRise});
    }
    if (height > zEnd && std::fabs(xEnd - xFall) > kThin) {
      // With height 3, zEnd 2, xFall 4 and xEnd 5 the record is (1, 0, 1, 7): the limit is z = 3
      // at x = 4 and z = 2 at x = 5.
      cuts.insert(cuts.end(), {height - zEnd, 0.0, xEnd - xFall, zEnd * (xEnd - xFall) + xEnd * (height - zEnd)});
    }
  }
  // Bits 4 and 8 are on in all four masks and the flags decide the rest: flags[0] set and flags[3]
  // clear give 13.
  const uint16_t mask1 = static_cast<uint16_t>(0x0C | (flags[0] != 0 ? 1 : 0) | (flags[3] != 0 ? 2 : 0));
  const uint16_t mask2 = flags[5] != 0 ? 15 : 13;
  const uint16_t mask3 = static_cast<uint16_t>(0x0C | (flags[1] != 0 ? 1 : 0) | (flags[4] != 0 ? 2 : 0));
  const uint16_t mask4 = flags[2] != 0 ? 15 : 13;
  for (int32_t i = 0; i < n; ++i) {
    const int16_t* f = openingFlags + 4 * static_cast<size_t>(i);
    // Each frame flag sets the same bit in both halves of the byte: left and top alone give 0x88 |
    // 0x44 = 0xCC.
    holeFlags[static_cast<size_t>(i)] = static_cast<uint16_t>((f[0] != 0 ? 0x88 : 0) | (f[1] != 0 ? 0x11 : 0) |
                                                              (f[2] != 0 ? 0x22 : 0) | (f[3] != 0 ? 0x44 : 0));
  }
  const int32_t cutCount = static_cast<int32_t>(cuts.size() / 4);
  int16_t r = 0;
  if (n > 0 || cutCount > 0) {
    r = MakeWallWithHoles(pen, mats[0], mats[1], mats[2], mats[3], height, x1, x2, x3, x4, t, 0.0, kWallResolution,
                          mask1, mask2, mask3, mask4, n, openings, holeFlags.data(), cutCount, cuts.data(), tr, st);
  } else {
    r = MakeWallBox(pen, mats[0], mats[1], mats[2], mats[3], height, x1, x2, x3, x4, t, mask1, mask2, mask3, mask4, tr,
                    st);
  }
  return EndPiece(st, solid, r);
}

int16_t MakeCWall(int16_t, int16_t pen, const int16_t* materials, const double* numbers, int16_t segments,
                  const int16_t* integers, int32_t n, double* holes, int16_t* holeCodes, int32_t m, double* lines,
                  const Transf* tr, BodyBuildState* st) {
  if (st == nullptr || numbers == nullptr || integers == nullptr) return kFail;
  if (n < 0 || n > kMaxWallItems || m < 0 || m > kMaxWallItems || (n > 0 && (holes == nullptr || holeCodes == nullptr)) ||
      (m > 0 && lines == nullptr)) {
    return kFail;
  }
  const double height = numbers[0], x1 = numbers[1], x2 = numbers[2], x3 = numbers[3], x4 = numbers[4],
               t = numbers[5], radius = numbers[6];
  const bool solid = std::fabs(t) >= kThin;
  if (!StartPiece(st, solid)) return kFail;
  int16_t mats[4];
  if (!ResolveWallMaterials(st, pen, materials, solid, mats)) return kFail;
  // The masks arrive ready-made here, where MakeWall composes them from single flags.
  const auto mask = [&](int k) { return static_cast<uint16_t>(integers[k]); };
  int16_t r = 0;
  if (n > 0 || m > 0 || radius >= kThin) {
    std::vector<uint16_t> holeFlags;
    try {
      holeFlags.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      return kFail;
    }
    // The cast keeps the bit pattern, so a code of -1 becomes 0xFFFF.
    for (int32_t i = 0; i < n; ++i) holeFlags[static_cast<size_t>(i)] = static_cast<uint16_t>(holeCodes[i]);
    r = MakeWallWithHoles(pen, mats[0], mats[1], mats[2], mats[3], height, x1, x2, x3, x4, t, radius, segments,
                          mask(0), mask(1), mask(2), mask(3), n, holes, holeFlags.data(), m, lines, tr, st);
  } else {
    r = MakeWallBox(pen, mats[0], mats[1], mats[2], mats[3], height, x1, x2, x3, x4, t, mask(0), mask(1), mask(2),
                    mask(3), tr, st);
  }
  return EndPiece(st, solid, r);
}

int16_t MakeWideArc(int16_t pen, int16_t material, double cx, double cy, double h, double r, double start, double end,
                    double w1, double w2, int16_t resolution, const Transf* tr, BodyBuildState* st) {
  constexpr double kTurn = 2 * M_PI;
  // One test covers all the values, since a NaN or an infinity in any of them makes the sum
  // non-finite.
  if (!std::isfinite(cx + cy + h + r + start + end + w1 + w2)) return kFail;
  // Adds whole turns until the end is not before the start: from 3 to 1 one turn is added, the end
  // becomes 7.283 and the sweep 4.283.
  if (end < start) end += std::ceil((start - end) / kTurn) * kTurn;
  const double sweep = end - start;
  // Rounds to the nearest count: resolution 36 over a quarter turn gives floor(9.5) = 9 segments.
  const double count = std::floor(resolution * sweep / kTurn + 0.5);
  // Tested while still a double, because a huge sweep would overflow the cast to int32_t.
  if (!(count <= kMaxWideArcSegments)) return kFail;
  const int32_t n = std::max<int32_t>(1, static_cast<int32_t>(count));
  std::vector<double> x, y;
  std::vector<int16_t> flags;
  try {
    // Each edge has at most n + 1 points, so the push_backs in point() never reallocate and cannot
    // throw past the catch.
    x.reserve(static_cast<size_t>(2 * n + 2));
    y.reserve(static_cast<size_t>(2 * n + 2));
    flags.reserve(static_cast<size_t>(2 * n + 2));
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  // Half the width's change per segment: from 0.2 to 0.4 in 4 segments it is 0.025, so the outer
  // edge moves from r + 0.1 to r + 0.2.
  const double step = (w2 - w1) / (2.0 * n);
  auto point = [&](double rho, double a, bool smooth) {
    x.push_back(cx + rho * std::cos(a));
    y.push_back(cy + rho * std::sin(a));
    flags.push_back(smooth ? 1 : 0);
  };
  // The outer edge from the start, then the inner edge back; an end of no width is one point.
  for (int32_t i = 0; i <= n; ++i) point(r + w1 / 2 + step * i, start + sweep * i / n, i > 0 && i < n);
  for (int32_t i = n; i >= 0; --i) {
    // The outer edge has already added this point; at zero width the inner one would coincide with
    // it.
    if ((i == n && w2 == 0) || (i == 0 && w1 == 0)) continue;
    point(r - w2 / 2 + step * (n - i), start + sweep * i / n, i > 0 && i < n);
  }
  // The check receives the address of m, so the prism is built from m and not from x.size().
  int32_t m = static_cast<int32_t>(x.size());
  uint8_t reversed = 0;
  int16_t problem = 0;
  const int16_t checked = CheckPolygon(&m, x.data(), y.data(), nullptr, nullptr, nullptr, flags.data(), nullptr,
                                       nullptr, 3, 0, 1, 1, 1, &reversed, &problem);
  if (checked != 0) return checked;
  const bool extruded = h != 0;
  return MakePrism(extruded ? kPrismExtrude : kPrismPoly, 0, pen, material, material, material, 1, 0, 0, 0, m,
                   x.data(), y.data(), nullptr, flags.data(), nullptr, nullptr, kWideArcMask, 0, 0, 0,
                   extruded ? h : 0, 0, tr, st);
}
