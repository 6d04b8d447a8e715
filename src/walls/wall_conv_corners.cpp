#include "walls/wall_conv_corners.h"

#include <utility>

#include "base/layer_checks.h"
#include "plandraw/draw_target.h"
#include "walls/wall_ends.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

namespace {

bool ConvTLinkFollowed(int32_t linkInd, const Wall& linked) {
  if (ConvTakesSelection()) return ConvTakesWall(linkInd, linked);
  return (GetLayerFlags(linked.head.layer) & 1) == 0 && linked.head.state > 0 && WallsOverlapVert(&linked);
}

}  // namespace

bool CalcWallCorners4(int32_t wallInd, Coord out[5]) {
  if (out == nullptr || !LoadWallWork(wallInd, false, false, true)) return false;
  CollectWallNeighbours(wallInd, false);
  double tBegA, tEndA, tBegB, tEndB;
  ResolveWallEnds(&tBegA, &tEndA, &tBegB, &tEndB, ConvTLinkFollowed);
  Coord corners[5];
  FitLoadedWallCorners(corners);
  for (int i = 1; i <= 4; ++i) out[i] = corners[i];
  FreeWallJunctions();
  return true;
}

bool CalcWallCorners4Nested(int32_t wallInd, Coord out[5]) {
  // The running computation's state (junction lists, elevations, work copy, faces, gaps, columns)
  // is set aside whole, so the nested one can neither read nor free any of it.
  WallGeomWork outer;
  std::swap(outer, WallGeom());
  uint8_t& target = gDrawTarget();
  const uint8_t savedTarget = target;
  target = kTargetWallOutline;
  const bool ok = CalcWallCorners4(wallInd, out);
  target = savedTarget;
  FreeWallJunctions();
  std::swap(outer, WallGeom());
  return ok;
}
