#include "walls/wall_joined_changes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "base/layer_checks.h"
#include "database/element_tables.h"
#include "database/table_reads.h"
#include "database/wall_node_index.h"
#include "geom/elem_extents.h"
#include "geom/intersections.h"
#include "geom/wall_geometry.h"
#include "walls/wall_geom_work.h"
#include "shell/editor_hooks.h"

namespace {

// Widens the boxes of the crossing test so that touching outlines are still compared.
constexpr double kCrossBoxSlack = 1e-6;

// Whether two closed four-corner outlines have crossing edges.
bool OutlinesCross(const Coord a[4], const Coord b[4]) {
  for (int i = 0; i < 4; i++) {
    const LineSeg ea{a[i], a[(i + 1) % 4]};
    for (int j = 0; j < 4; j++) {
      const LineSeg eb{b[j], b[(j + 1) % 4]};
      Coord at;
      if (SegSegInters(&ea, &eb, &at)) return true;
    }
  }
  return false;
}

bool SharesNode(const Wall& a, const Wall& b) {
  auto same = [](int32_t x, int32_t y) { return x >= 1 && x == y; };
  return same(a.begNode, b.begNode) || same(a.endNode, b.begNode) || same(a.begNode, b.endNode) ||
         same(a.endNode, b.endNode);
}

// The box of a straight wall's outline: its reference line's box widened by its offset and
// thickness; false for a curved wall (its arc may bulge out of that) or unreadable nodes.
bool StraightWallBox(const Wall& wall, Box* box) {
  if (std::fabs(wall.arcAngle) >= kWallArcEps) return false;
  Node a, b;
  if (!ReadNodeRec(wall.begNode, &a) || !ReadNodeRec(wall.endNode, &b)) return false;
  const double r = std::fabs(wall.offset) + std::fabs(wall.thick) + kCrossBoxSlack;
  if (!std::isfinite(r)) return false;
  *box = Box{std::min(a.pos.x, b.pos.x) - r, std::min(a.pos.y, b.pos.y) - r, std::max(a.pos.x, b.pos.x) + r,
             std::max(a.pos.y, b.pos.y) + r};
  return true;
}

bool BoxesApart(const Box& a, const Box& b) {
  return a.xMax < b.xMin || b.xMax < a.xMin || a.yMax < b.yMin || b.yMax < a.yMin;
}

}  // namespace

void LogJoinedWallChanges(int32_t wallInd, int64_t stamp) {
  Wall wall;
  if (!ReadWallRec(wallInd, &wall)) return;
  // The vertical overlap test reads the elevations of the work state; the notification may come
  // while a wall is loaded, so they are put back afterwards.
  WallGeomWork& w = WallGeom();
  const double savedBot = w.botElev, savedTop = w.topElev;
  w.botElev = GetWallBotElev(&wall);
  w.topElev = w.botElev + wall.height;
  // The walls resting on it and those ending at its nodes, from the wall index, in table order.
  std::vector<int32_t> resting, atBeg, atEnd, atNodes, cands;
  GetWallsRestingOn(wallInd, &resting);
  GetWallsAtNode(wall.begNode, &atBeg);
  GetWallsAtNode(wall.endNode, &atEnd);
  std::set_union(atBeg.begin(), atBeg.end(), atEnd.begin(), atEnd.end(), std::back_inserter(atNodes));
  std::set_union(resting.begin(), resting.end(), atNodes.begin(), atNodes.end(), std::back_inserter(cands));
  for (int32_t i : cands) {
    Wall other;
    if (i == wallInd || !ReadWallRec(i, &other)) continue;
    if (other.head.story != wall.head.story || other.head.state <= 0 || (GetLayerFlags(other.head.layer) & 1) != 0)
      continue;
    const bool rests = other.conWall1 == wallInd || other.conWall2 == wallInd;
    if (rests || (SharesNode(wall, other) && WallsOverlapVert(&other))) GetEditorHooks().noteElemChange(i, kWallType, 0, 0, stamp);
  }
  w.botElev = savedBot;
  w.topElev = savedTop;
}

void FindWallCrossings(int32_t wallInd, int64_t stamp) {
  Wall wall;
  if (!ReadWallRec(wallInd, &wall)) return;
  LogJoinedWallChanges(wallInd, stamp);
  Coord outline[4];
  LineSeg ref;
  CalcWallCorners(&wall, outline, &ref);
  // Walls whose outline boxes lie apart cannot cross: the outlines of those are not computed.
  Box box{};
  const bool boxed = StraightWallBox(wall, &box);
  const int32_t count = CountOf(kWallType);
  for (int32_t i = 1; i <= count; i++) {
    Wall other;
    if (i == wallInd || !ReadWallRec(i, &other)) continue;
    if (other.head.story != wall.head.story || other.head.state <= 0) continue;
    Box otherBox{};
    if (boxed && StraightWallBox(other, &otherBox) && BoxesApart(box, otherBox)) continue;
    Coord otherOutline[4];
    CalcWallCorners(&other, otherOutline, &ref);
    if (OutlinesCross(outline, otherOutline)) GetEditorHooks().noteElemChange(i, kWallType, 0, 0, stamp);
  }
}
