#include "listing/wall_val_qty.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "base/draw_modes.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "geom/angles_arcs.h"
#include "geom/wall_geometry.h"
#include "library/part_eval.h"
#include "listing/wall_quantities.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

// Per wall (by index) the live walls of its story on visible layers whose begin or end rests on it,
// in table order.
struct WallJoinIndex {
  struct Join {
    int32_t wall;
    bool atBegin;
  };
  int32_t wallCount = 0;
  std::vector<std::vector<Join>> joined;
  // The outlines of the pass find their neighbours through the walls' index by node, not by looking
  // at every wall (the plan does not change while a listing runs).
  std::unique_ptr<WallNeighbourPass> outlines;
};

namespace {

constexpr double kWallValArcEps = 0.0001;
constexpr double kWallValPi = 3.14159265358979323846;
constexpr int16_t kWallValHiddenLayer = 1;

// The record of the run's wall values at index, nil when the array does not hold it.
WallVals* WallValsAt(int32_t valueIndex) {
  ListRun* run = CurListRun();
  if (run == nullptr || valueIndex < 0) return nullptr;
  ListValArray& a = run->vals[kWallValArr];
  if (a.data == nullptr || valueIndex >= a.count) return nullptr;
  const int64_t need = (static_cast<int64_t>(valueIndex) + 1) * static_cast<int64_t>(sizeof(WallVals));
  if (need > GetHdlSize(a.data)) return nullptr;
  return reinterpret_cast<WallVals*>(*a.data + static_cast<size_t>(valueIndex) * sizeof(WallVals));
}

Wall WallValRec(int32_t ind) {
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
  return w;
}

const WallJoinIndex* JoinIndex(ListRun* run) {
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  if (run->wallJoins != nullptr && run->wallJoins->wallCount == walls) return run->wallJoins;
  FreeWallJoinIndex(run);
  WallJoinIndex* index = new (std::nothrow) WallJoinIndex;
  if (index == nullptr) return nullptr;
  try {
    index->wallCount = walls;
    index->joined.resize(static_cast<size_t>(walls) + 1);
    for (int32_t w = 1; w <= walls; ++w) {
      const Wall rec = WallValRec(w);
      if (rec.head.state <= 0 || (GetLayerFlags(rec.head.layer) & kWallValHiddenLayer) != 0) continue;
      for (int end = 0; end < 2; ++end) {
        const int32_t target = end == 0 ? rec.conWall1 : rec.conWall2;
        if (target < 1 || target > walls || target == w) continue;
        if (WallValRec(target).head.story != rec.head.story) continue;
        index->joined[static_cast<size_t>(target)].push_back(WallJoinIndex::Join{w, end == 0});
      }
    }
  } catch (const std::bad_alloc&) {
    delete index;
    return nullptr;
  }
  index->outlines.reset(new (std::nothrow) WallNeighbourPass);
  run->wallJoins = index;
  return index;
}

}  // namespace

void FreeWallJoinIndex(ListRun* run) {
  if (run == nullptr) return;
  delete run->wallJoins;
  run->wallJoins = nullptr;
}

void AddWallOpenings(const Wall* wall, int32_t valueIndex, double areaLimit, double* surfaceA, double* surfaceB) {
  WallVals* rec = WallValsAt(valueIndex);
  if (wall == nullptr || rec == nullptr || surfaceA == nullptr || surfaceB == nullptr) return;
  for (int kind = 0; kind < 2; ++kind) {
    const ElemTypeCode type = kind == 0 ? kDoorType : kWindType;
    // The shared bounded walk: a damaged chain ends at an opening linked to itself and takes no more
    // steps than the table has openings.
    ForEachChainOpening(type, kind == 0 ? wall->firstDoor : wall->firstWind, [&](int32_t, const Wind& op) {
      if (kind == 0) ++rec->doors;
      else ++rec->windows;
      if (op.width * op.height >= areaLimit) {
        double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
        GetLibPartSizes(op.libInd, &op, &s1, &s2, &s3, &s4);
        const double area = (op.height + s3 + s4) * (op.width + s1 + s2);
        *surfaceA -= area;
        *surfaceB -= area;
        if (kind == 0) rec->doorsSurface += area;
        else rec->windowsSurface += area;
      }
    });
  }
  if (*surfaceA < 0.0) *surfaceA = 0.0;
  if (*surfaceB < 0.0) *surfaceB = 0.0;
}

void AddWallValQty(int32_t wallInd, int32_t valueIndex, const Wall* wall) {
  ListRun* run = CurListRun();
  if (wall == nullptr || run == nullptr || WallValsAt(valueIndex) == nullptr) return;
  // The run's index of joined walls (and its pass over the outlines) before the first outline.
  const WallJoinIndex* joins = JoinIndex(run);
  const uint8_t savedTarget = gDrawTarget();
  gDrawTarget() = kTargetWallOutline;
  Coord p[5] = {};
  tb::Handle extra = nullptr;
  int32_t extraCount = 0;
  CalcWallPoly(wallInd, p, &extra, &extraCount, 1);
  gDrawTarget() = savedTarget;
  const bool curved = std::fabs(wall->arcAngle) > kWallValArcEps;
  double lA = 0.0, lB = 0.0;
  if (curved) {
    Coord beg{}, end{}, c{};
    Coord b{}, e{};
    if (NodePos(wall->begNode, &b) && NodePos(wall->endNode, &e)) {
      beg = b;
      end = e;
    }
    if (CalcArcCenter(&beg, &end, wall->arcAngle, &c)) {
      // The angle a face sweeps from its begin to its end, turning the way the wall turns (a wall
      // of positive arc angle turns counter-clockwise).
      auto faceLen = [&](Coord from, Coord to) {
        const double r = std::hypot(from.x - c.x, from.y - c.y);
        const double a1 = SafeArcTan2(from.y - c.y, from.x - c.x) + kWallValPi;
        const double a2 = SafeArcTan2(to.y - c.y, to.x - c.x) + kWallValPi;
        double sweep = wall->arcAngle > 0.0 ? a2 - a1 : a1 - a2;
        if (sweep < 0.0) sweep += 2 * kWallValPi;
        return sweep * r;
      };
      lA = faceLen(p[1], p[2]);
      lB = faceLen(p[4], p[3]);
    }
  } else if (std::fabs(wall->dirX) > 0.5) {
    lA = (p[2].x - p[1].x) / wall->dirX;
    lB = (p[3].x - p[4].x) / wall->dirX;
  } else if (std::fabs(wall->dirY) > 0.0) {
    lA = (p[2].y - p[1].y) / wall->dirY;
    lB = (p[3].y - p[4].y) / wall->dirY;
  }
  if (!std::isfinite(lA)) lA = 0.0;
  if (!std::isfinite(lB)) lB = 0.0;
  const double areaLimit = std::isfinite(run->sets.areaLimit) ? run->sets.areaLimit : 0.0;
  double q0 = (lA + lB) * 0.5, sA = 0.0, sB = 0.0, q2 = 0.0;
  {
    WallVals* rec = WallValsAt(valueIndex);
    rec->lengthA += lA;
    rec->lengthB += lB;
    rec->length += q0;
  }
  const bool hasOpenings = wall->firstDoor > 0 || wall->firstWind > 0;
  bool computed = false;
  if (curved || hasOpenings || wall->firstGable > 0 || (extraCount > 0 && extra != nullptr)) {
    int32_t columns = 0;
    computed = CalcWallQty(wall, p, areaLimit, &sA, &sB, &q2, extraCount, extra, nullptr, &columns);
    WallValsAt(valueIndex)->columns += columns;
  }
  if (extra != nullptr) DisposeHdl(extra);
  if (computed) {
    if (run->propPartPresent[0] != 0 && hasOpenings) {
      double scratchA = 0.0, scratchB = 0.0;
      AddWallOpenings(wall, valueIndex, areaLimit, &scratchA, &scratchB);
    }
  } else {
    sA = wall->height * lA;
    sB = wall->height * lB;
    if (hasOpenings) AddWallOpenings(wall, valueIndex, areaLimit, &sA, &sB);
    q2 = (sA + sB) * wall->thick * 0.5;
  }
  WallVals* rec = WallValsAt(valueIndex);
  rec->volume += q2;
  const uint8_t side = wall->skinOrder;
  if (side != 0 && side != 2) {
    rec->sideSurface1 += sA;
    rec->sideSurface2 += sB;
  } else {
    rec->sideSurface1 += sB;
    rec->sideSurface2 += sA;
  }
  const bool swap = std::fabs(wall->thick * 0.5 + wall->offset) < kWallValArcEps ? sB > sA : -0.5 * wall->thick > wall->offset;
  // The ends of the walls abutting a straight wall.
  if (!curved) {
    if (joins != nullptr && wallInd >= 1 && static_cast<size_t>(wallInd) < joins->joined.size()) {
      for (const WallJoinIndex::Join& j : joins->joined[static_cast<size_t>(wallInd)]) {
        const Wall w = WallValRec(j.wall);
        Coord q[5] = {};
        gDrawTarget() = kTargetWallOutline;
        CalcWallPoly(j.wall, q, nullptr, nullptr, 1);
        gDrawTarget() = savedTarget;
        Coord qBeg{}, qEnd{};
        GetWallOffsetLine(&w, &qBeg, &qEnd);
        const double t = w.thick, ex = w.dirX, ey = w.dirY;
        const Coord a = j.atBegin ? q[1] : q[2];
        const Coord b = j.atBegin ? q[4] : q[3];
        double u1 = 0.0, u2 = 0.0;
        if (std::fabs(ex) > 0.5) {
          u1 = (a.x - qBeg.x) / ex;
          u2 = (b.x - (qBeg.x - t * ey)) / ex;
        } else if (std::fabs(ey) > 0.0) {
          u1 = (a.y - qBeg.y) / ey;
          u2 = (b.y - (qBeg.y + t * ex)) / ey;
        }
        const double d = std::hypot(u2 - u1, -t) * std::min(wall->height, w.height);
        if (!std::isfinite(d)) continue;
        // Face B lies to the left of the wall's direction, face A to its right (the outline's
        // convention): a wall whose begin rests here and that runs off to the left (c > 0) meets
        // face B, one whose end rests here and that comes from the right meets face A.
        const double c = wall->dirX * ey - wall->dirY * ex;
        if (j.atBegin) {
          if (c > 0.0) sB -= d;
          else sA -= d;
        } else {
          if (c > 0.0) sA -= d;
          else sB -= d;
        }
      }
    }
  }
  // Many walls abutting a short one cannot take more than its faces.
  if (sA < 0.0) sA = 0.0;
  if (sB < 0.0) sB = 0.0;
  if (swap) std::swap(sA, sB);
  run->curQty.q0 = q0;
  run->curQty.q1 = sA;
  run->curQty.q2 = q2;
  run->curQty.q4 = sB;
  run->curQty.q5 = sA + sB;
  rec->surfaceA += sA;
  rec->surfaceB += sB;
}
