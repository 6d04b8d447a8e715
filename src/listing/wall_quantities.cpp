/*
 * Turns a wall's openings and the columns standing in it into rectangles along its length and
 * height, gathers the gable planes, and passes both to the surface calculation, from which the
 * volume follows. The wall frame comes first, because holes, planes and face ends are all
 * positions in it. A curved wall replaces the straight frame with one measured along the arc of
 * its first face. A wall with neither holes nor planes takes a shorter calculation.
 */
#include "listing/wall_quantities.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "geom/elem_extents.h"
#include "geom/wall_geometry.h"
#include "library/part_eval.h"
#include "scripthost/wall3d_surfaces.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_frames.h"

namespace {

// An arc angle up to this counts as straight, and a line radius up to this is not divided by.
constexpr double kWallQtyArcEps = 0.0001;

}  // namespace

bool CalcWallQty(const Wall* wall, const Coord* outline, double areaLimit, double* surfaceA, double* surfaceB,
                 double* volume, int32_t pieceCount, tb::Handle columnPieces, const double* range, int32_t* holeCount) {
  if (holeCount != nullptr) *holeCount = 0;
  if (surfaceA != nullptr) *surfaceA = 0.0;
  if (surfaceB != nullptr) *surfaceB = 0.0;
  if (volume != nullptr) *volume = 0.0;
  if (wall == nullptr || outline == nullptr) return false;
  const bool curved = std::fabs(wall->arcAngle) > kWallQtyArcEps;
  double angle = 0.0, a1 = 0.0, a2 = 0.0, b3 = 0.0, b4 = 0.0, base = 0.0;
  Coord origin{};
  CalcWallFrame(wall, outline, &angle, &origin, &a1, &a2, &b3, &b4, &base);
  // The arc frame overwrites angle and origin. The straight values are kept because the gable
  // planes below need the turn and shift between the two frames.
  const double straightAngle = angle;
  const Coord straightOrigin = origin;
  double radiusA = 0.0, lineRadius = 0.0;
  if (curved) CalcArcWallFrame(wall, outline, &radiusA, &angle, &origin, &a1, &a2, &b3, &b4, &base, &lineRadius);
  // A clockwise curved wall's frame has the wall's second face first (its surfaces are swapped back
  // at the end).
  const bool fromEnd = curved && ArcFrameFromWallEnd(wall);
  // Four doubles per hole: begin, bottom, end, top. The hole count passed on is therefore the size
  // divided by 4.
  std::vector<double> holes;
  int32_t columnHoles = 0;
  try {
    // Openings: the door chain, then the window chain.
    auto opening = [&](const Wind& op) {
      // A curved wall waits with this test until the opening's width has been measured along the
      // face.
      if (!curved && !(op.width * op.height >= areaLimit)) return;
      double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
      double begin = 0.0, end = 0.0;
      if (!curved) {
        GetLibPartSizes(op.libInd, &op, &s1, &s2, &s3, &s4);
        const double half = op.width / 2;
        // Equal flags put s2 before the opening and s1 after it, unequal flags the reverse. With
        // width 1.0 at position 3.0, s1 0.1 and s2 0.2, the hole runs from 2.3 to 3.6 or from 2.4
        // to 3.7.
        if (op.depthFlag == op.sideFlag) {
          begin = op.pos - half - s2;
          end = op.pos + half + s1;
        } else {
          begin = op.pos - half - s1;
          end = op.pos + half + s2;
        }
      } else {
        GetLibPartSizes(op.libInd, &op, nullptr, nullptr, &s3, &s4);
        double p1 = 0.0, p2 = 0.0;
        CalcOpeningPos(&op, wall, &p1, &p2, nullptr, false);
        // p1 and p2 are fractions of the wall's sweep. For 0.4 and 0.5 on an arc of 2 radians with
        // radiusA 5, the width is 0.1 * 2 * 5 = 1.0 and half is 0.5.
        const double half = std::fabs((p1 - p2) * wall->arcAngle) * radiusA / 2;
        if (!(2 * half * op.height >= areaLimit)) return;
        // The opening's centre along the frame: from the wall's end on a clockwise wall.
        if (lineRadius > kWallQtyArcEps) {
          // Dividing by lineRadius gives an angle, and radiusA carries it onto the face. Position
          // 4 at lineRadius 8 is 0.5 radians; with radiusA 10 the centre lies at 5, or at 15 from
          // the other end of a 2 radian arc.
          begin = fromEnd ? (std::fabs(wall->arcAngle) - op.pos / lineRadius) * radiusA - half
                          : op.pos / lineRadius * radiusA - half;
        } else {
          begin = -half;
        }
        end = begin + 2 * half;
      }
      holes.insert(holes.end(), {begin, op.sillHeight - s4, end, op.sillHeight + op.height + s3});
    };
    ForEachChainOpening(kDoorType, wall->firstDoor, [&](int32_t, const Wind& op) { opening(op); });
    ForEachChainOpening(kWindType, wall->firstWind, [&](int32_t, const Wind& op) { opening(op); });
    // The columns standing in the wall, over their stretch of it.
    if (pieceCount > 0 && columnPieces != nullptr) {
      // Record 0 of the handle is not a column, hence the -1. The smaller of the stated and the
      // held count keeps the loop inside the block.
      const int32_t held = GetHdlSize(columnPieces) / static_cast<int32_t>(sizeof(ColuConn)) - 1;
      const int32_t n = pieceCount < held ? pieceCount : held;
      const int32_t columns = GetElemCount(kColuType, nullptr, false);
      const Coord beg = NodePos(wall->begNode), endPt = NodePos(wall->endNode);
      const double length = std::hypot(endPt.x - beg.x, endPt.y - beg.y);
      for (int32_t i = 1; i <= n; ++i) {
        ColuConn c;
        std::memcpy(&c, *columnPieces + static_cast<size_t>(i) * sizeof c, sizeof c);
        if (c.otherInd < 1 || c.otherInd > columns) continue;
        Colu colu;
        std::memcpy(&colu, GetElemRec(kColuType, c.otherInd), sizeof colu);
        if (colu.head.state <= 0) continue;
        double from = 0.0, to = 0.0;
        if (!curved) {
          // tMin and tMax are fractions of the distance between the wall's nodes.
          from = c.tMin * length;
          to = c.tMax * length;
        } else {
          from = ArcFramePos(wall, c.tMin, lineRadius);
          to = ArcFramePos(wall, c.tMax, lineRadius);
          if (to < from) std::swap(from, to);
        }
        const double cb = GetColuBotElev(&colu), ct = cb + colu.height;
        double bottom = 0.0;
        // Heights are taken relative to the wall's base and limited to its height. With base 0 and
        // height 3, a column from 1 to 5 gives a hole from 1 to 3, and one starting below the base
        // begins at 0.
        if (cb > base) {
          const double d = cb - base;
          if (d >= wall->height) continue;  // the column starts above the wall
          bottom = d;
        }
        const double top = ct < base + wall->height ? ct - base : wall->height;
        holes.insert(holes.end(), {from, bottom, to, top});
        ++columnHoles;
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The gables' planes in the frame of the faces; without memory for them no cuts are used.
  int32_t cutCount = 0;
  tb::Handle cuts = nullptr;
  if (GetWallCutPlanes(wall->firstGable, &cutCount, wall->offset, &cuts, curved, angle, angle - straightAngle,
                       origin.x - straightOrigin.x, origin.y - straightOrigin.y) != 0) {
    cutCount = 0;
  }
  std::vector<double> planes;
  if (cuts != nullptr) {
    const int32_t held = GetHdlSize(cuts) / static_cast<int32_t>(4 * sizeof(double));
    try {
      // Takes no more planes than the handle holds, four doubles each.
      planes.resize(static_cast<size_t>(cutCount < held ? cutCount : held) * 4);
      if (!planes.empty()) std::memcpy(planes.data(), *cuts, planes.size() * sizeof(double));
    } catch (const std::bad_alloc&) {
      planes.clear();
    }
    DisposeHdl(cuts);
  }
  // Replaces only the face ends. Holes and planes keep the positions already computed in the
  // wall's frame.
  if (range != nullptr) {
    a1 = range[0];
    a2 = range[1];
    b3 = range[2];
    b4 = range[3];
  }
  // Results stay in locals until the calculation has succeeded, so a failed return leaves the
  // zeros set on entry.
  double areaA = 0.0, areaB = 0.0;
  if (holes.empty() && planes.empty()) {
    CalcPlainWallSurfaces(&areaA, &areaB, wall->height, a1, a2, b3, b4, wall->thick, radiusA);
  } else if (CalcWallSurfaces(static_cast<int32_t>(holes.size() / 4), holes.data(), wall->height, a1, a2, b3, b4,
                              wall->thick, radiusA, static_cast<int32_t>(planes.size() / 4), planes.data(), &areaA,
                              &areaB) != 0) {
    return false;
  }
  if (fromEnd) std::swap(areaA, areaB);
  if (surfaceA != nullptr) *surfaceA = areaA;
  if (surfaceB != nullptr) *surfaceB = areaB;
  // The mean of both faces times the thickness: areas 10 and 12 at thickness 0.3 give 3.3.
  if (volume != nullptr) *volume = (areaA + areaB) * wall->thick * 0.5;
  if (holeCount != nullptr) *holeCount = columnHoles;
  return true;
}
