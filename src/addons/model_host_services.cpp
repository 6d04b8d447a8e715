/*
 * Turns the doors and windows of one wall into intervals for matching points of the 3D model to an
 * opening. The wall and its two end nodes are copied out of the plan tables first, and any failure
 * there ends the call before origin or direction is written. The sweep of the wall then picks the
 * frame: distance along a line, or angle about the arc centre. Both opening chains go through one
 * shared lambda, which measures in that frame and appends to the list.
 */
#include "addons/model_host_services.h"

#include <cmath>
#include <cstring>

#include "base/core_hooks.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "database/record_layouts.h"
#include "database/table_reads.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/elem_record_fields.h"
#include "geom/wall_geometry.h"

namespace {

constexpr double kRangeSlack = 0.001;
// Radians; a smaller sweep of either sign is treated as a straight wall.
constexpr double kCurvedSweep = 0.0001;
constexpr double kHalfTurn = 3.14159265358979323846;

// An angle within -pi..pi.
double RangeWithinHalfTurns(double a) {
  while (a > kHalfTurn) a -= 2 * kHalfTurn;
  while (a <= -kHalfTurn) a += 2 * kHalfTurn;
  return a;
}

// The wall, its nodes and its openings are read from the floor plan's tables: the model's element
// indexes are the plan's, and a section's drawing pass runs with the section window's tables current.
bool ReadOpeningWall(int32_t wallInd, Wall* out) {
  if (wallInd < 1 || wallInd > GetElemCount(kWallType, nullptr, true)) return false;
  const ElemHead* head = GetPlanElemRec(kWallType, wallInd, true);
  if (head == nullptr || head->state <= 0) return false;
  std::memcpy(out, head, sizeof *out);
  return true;
}

bool OpeningWallNodePos(int32_t node, Coord* out) {
  if (node < 1 || node > GetElemCount(kNodeType, nullptr, true)) return false;
  const ElemHead* head = GetPlanNodeRec(node, true);
  if (head == nullptr) return false;
  Node n;
  std::memcpy(&n, head, sizeof n);
  *out = n.pos;
  return true;
}

}  // namespace

int16_t GetWallOpeningRanges(int32_t wallInd, Coord3D* origin, Coord3D* dir, std::vector<OpeningRange>* list) {
  if (list != nullptr) list->clear();
  Wall wall;
  Coord beg{}, end{};
  if (!ReadOpeningWall(wallInd, &wall) || !OpeningWallNodePos(wall.begNode, &beg) || !OpeningWallNodePos(wall.endNode, &end)) return -1111;
  const bool curved = std::fabs(wall.arcAngle) >= kCurvedSweep;
  Coord centre{};
  double begAngle = 0;
  if (curved) {
    if (!CalcArcCenter(&beg, &end, wall.arcAngle, &centre)) return -1111;
    begAngle = std::atan2(beg.y - centre.y, beg.x - centre.x);
    if (origin != nullptr) *origin = Coord3D{centre.x, centre.y, 0};
    if (dir != nullptr) *dir = Coord3D{1, 0, 0};
  } else {
    const double len = std::hypot(end.x - beg.x, end.y - beg.y);
    if (origin != nullptr) *origin = Coord3D{beg.x, beg.y, 0};
    if (dir != nullptr) {
      *dir = len > 0 ? Coord3D{(end.x - beg.x) / len, (end.y - beg.y) / len, 0} : Coord3D{1, 0, 0};
    }
  }
  // A null list is allowed, for a caller that wants only the origin and direction.
  if (list == nullptr) return 0;
  const double wallBottom = GetWallBotElev(&wall);
  auto add = [&](const Wind& op) {
    OpeningRange r{};
    if (curved) {
      double begPar = 0, endPar = 0, depth = 0;
      CalcOpeningPos(&op, &wall, &begPar, &endPar, &depth, false);
      // The positions act as fractions of the signed sweep, so a negative sweep gives them in
      // falling order and the swap below restores low before high.
      double a1 = begAngle + begPar * wall.arcAngle, a2 = begAngle + endPar * wall.arcAngle;
      if (a2 < a1) std::swap(a1, a2);
      // Widened by the slack measured along the arc.
      const double radius = std::hypot(beg.x - centre.x, beg.y - centre.y);
      const double slack = radius > 0 ? kRangeSlack / radius : 0;
      const double sweep = a2 - a1;
      a1 = RangeWithinHalfTurns(a1 - slack);
      // Only the low end is wrapped; the high end is rebuilt from the sweep so that it never falls
      // below it. Ignoring slack, 3.0 to 3.4 stays and is marked angular, while 3.5 to 3.9 becomes
      // about -2.78 to -2.38 and is not.
      a2 = a1 + sweep + 2 * slack;
      r.low = a1;
      r.high = a2;
      r.angular = a2 > kHalfTurn ? 1 : 0;
    } else {
      // The part's frames beside the opening widen it, on the sides its mirroring and side choose.
      double f1 = 0, f2 = 0;
      // The hook takes a non-const record, so it gets a copy.
      Wind rec = op;
      GetCoreHooks().libPartSizes(op.libInd, &rec, &f1, &f2, nullptr, nullptr);
      const bool same = elemfields::Read<uint8_t>(&op, elemfields::kOpeningMirror) ==
                        elemfields::Read<uint8_t>(&op, elemfields::kOpeningSide);
      r.low = op.pos - op.width / 2 - (same ? f2 : f1) - kRangeSlack;
      r.high = op.pos + op.width / 2 + (same ? f1 : f2) + kRangeSlack;
    }
    r.lowZ = wallBottom + op.sillHeight - kRangeSlack;
    // Twice the slack, because lowZ already lies one slack below the sill: bottom 0, sill 0.9 and
    // height 1.2 give 0.899 to 2.101.
    r.highZ = r.lowZ + op.height + 2 * kRangeSlack;
    r.elemId = op.head.unId;
    list->push_back(r);
  };
  ForEachChainOpening(kDoorType, wall.firstDoor, [&](int32_t, const Wind& d) { add(d); }, true);
  ForEachChainOpening(kWindType, wall.firstWind, [&](int32_t, const Wind& w) { add(w); }, true);
  return 0;
}
