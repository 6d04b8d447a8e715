#include "walls/opening_cands.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/layer_checks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/wall_node_index.h"
#include "database/elem_ind_checks.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"

namespace {

// Coinciding points, feet within a wall and the line-circle intersection.
constexpr double kCandEps = 0.0001;


// A copy of a live wall (records may sit unaligned in their table); false when there is none.
bool ReadWall(int32_t ind, Wall* out) {
  if (!IsInElemTable(kWallType, ind)) return false;
  std::memcpy(out, GetWallRec(ind), sizeof *out);
  return out->head.state > 0;
}

// A wall that may take an opening at a node: it has a pen and its layer is shown and open to walls.
bool OfferedWall(const Wall& wall) { return wall.head.state > 0 && !IsLayerHiddenFor(wall.head.layer, kWallType); }

// Where the click falls on a wall: the foot on its reference line or arc and the signed distance of
// the foot from the begin point along it.
struct FootAlong {
  Coord foot;
  double along;
};

FootAlong OnStraightWall(Coord click, Coord beg, Coord end) {
  FootAlong r{beg, 0.0};
  const double len = DistCoord(&beg, &end);
  if (len < kCandEps) return r;  // a wall without length: everything falls on its begin
  ProjToLine(&r.foot, click, beg, end);
  const double d1 = DistCoord(&beg, &r.foot), d2 = DistCoord(&end, &r.foot);
  // Within the wall or past its end the distance counts forward; before the begin it is negative.
  r.along = d1 + d2 - len < kCandEps || d1 > d2 ? d1 : -d1;
  return r;
}

FootAlong OnCurvedWall(Coord click, Coord beg, Coord centre, double arcAng) {
  FootAlong r{beg, 0.0};
  const double radius = DistCoord(&centre, &beg);
  const double len = std::fabs(arcAng) * radius;
  // The foot is the point of the wall's circle nearest the click, where the line from the click
  // through the centre meets the circle on the click's side. A click at the centre is equally near
  // every point: it falls on the begin.
  const double dist = DistCoord(&click, &centre);
  if (dist < kCandEps || radius < kCandEps) return r;
  r.foot = Coord{centre.x + (click.x - centre.x) * radius / dist, centre.y + (click.y - centre.y) * radius / dist};
  const double d1 = std::fabs(CalcArcSweep(&centre, &beg, &r.foot, arcAng < 0.0)) * radius;
  // A foot off the arc lies past the end or before the begin, whichever gap round the circle is the
  // shorter; before the begin it counts negative, as on a straight wall.
  const double before = kTwoPi * radius - d1;
  r.along = d1 > len + kCandEps && d1 - len > before ? -before : d1;
  return r;
}

}  // namespace

bool AddOpeningCandidate(int32_t wallInd, int32_t nodeInd, OpeningPlacement* place) {
  if (place == nullptr) return false;
  Wall wall;
  Coord beg, end;
  if (!ReadWall(wallInd, &wall) || !NodePos(wall.begNode, &beg) || !NodePos(wall.endNode, &end)) return false;
  if (nodeInd != 0 && !IsInElemTable(kNodeType, nodeInd)) return false;
  const Coord click = place->refPt;
  Coord centre{};
  const bool curved = std::fabs(wall.arcAngle) >= kWallArcEps && CalcArcCenter(&beg, &end, wall.arcAngle, &centre);
  const FootAlong at = curved ? OnCurvedWall(click, beg, centre, wall.arcAngle) : OnStraightWall(click, beg, end);

  OpeningCandidate c{};
  c.wallInd = wallInd;
  c.oneSided = nodeInd;
  c.sideCode = wall.begNode;
  c.foot = at.foot;
  c.clickPos = at.along;
  // Towards the wall's far end: away from the node the candidate was found at, else towards its end;
  // a candidate not found at a node may turn towards its begin as well.
  c.wallAng[0] = nodeInd != 0 && nodeInd == wall.endNode ? CalcAng(&click, &beg) : CalcAng(&click, &end);
  if (nodeInd == 0) c.wallAng[1] = CalcAng(&click, &beg);
  try {
    place->cands.push_back(c);
  } catch (const std::bad_alloc&) {
    return false;  // the list keeps its earlier candidates
  }
  return true;
}

int32_t AddNodeCandidates(OpeningPlacement* place) {
  if (place == nullptr || place->cands.empty()) return 0;
  const int32_t w = place->cands.front().wallInd;
  const int32_t n = place->cands.front().oneSided;
  Wall first;
  if (n == 0 || !ReadWall(w, &first)) return 0;
  const size_t before = place->cands.size();
  // The wall the first wall's end at the node rests on.
  const int32_t restsOn = n == first.begNode ? first.conWall1 : n == first.endNode ? first.conWall2 : 0;
  Wall v;
  if (restsOn >= 1 && restsOn != w && ReadWall(restsOn, &v) && OfferedWall(v)) AddOpeningCandidate(restsOn, 0, place);
  std::vector<int32_t> atNode;
  GetWallsAtNode(n, &atNode);
  for (int32_t i : atNode) {
    Wall other;
    if (i == w || !ReadWall(i, &other) || other.head.story != first.head.story || !OfferedWall(other)) continue;
    AddOpeningCandidate(i, n, place);
  }
  return static_cast<int32_t>(place->cands.size() - before);
}
