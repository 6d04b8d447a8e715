/*
 * Expresses a wall's outline corners and its gable planes in a coordinate frame attached to the
 * wall. CalcWallFrame serves straight walls and CalcArcWallFrame curved ones, where positions are
 * arc lengths. A clockwise wall is framed from its end, and ArcFramePos has to apply the same
 * reversal, so both ask ArcFrameFromWallEnd. GetWallCutPlanes walks the linked gables and returns
 * their planes in a handle.
 */
#include "walls/wall_frames.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "geom/angles_arcs.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr double kFullTurn = 2.0 * M_PI;
constexpr double kMinRadius = 0.0001;

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

double GetWallBotTop(const Wall* wall, bool addHeight) {
  double z = GetStoryLevel(wall->head.story) + wall->bottom;
  if (addHeight) z += wall->height;
  return z;
}

void CalcWallFrame(const Wall* wall, const Coord* outline, double* angle, Coord* origin, double* x1, double* x2,
                   double* x3, double* x4, double* bottom) {
  Coord beg{}, end{};
  GetWallOffsetLine(wall, &beg, &end);
  double a = std::atan2(end.y - beg.y, end.x - beg.x);
  if (a < 0) a += kFullTurn;
  const double c = std::cos(a), s = std::sin(a);
  *angle = a;
  *origin = beg;
  *bottom = GetWallBotTop(wall, false);
  const double t = wall->thick;
  // Each corner is taken to lie on its face line, so one coordinate is enough to place it. When
  // the cosine is 0.5 or less in size the sine is at least 0.86, so the divisor stays well off
  // zero. For a wall at 90 degrees from (2, 3), a first-face corner at (2, 8) gives 5.
  if (std::fabs(c) > 0.5) {
    // The begin moved by the thickness along the left normal (-s, c) is the second face's own zero
    // point; y0 below is its other coordinate.
    const double x0 = beg.x - s * t;
    *x1 = (outline[1].x - beg.x) / c;
    *x2 = (outline[2].x - beg.x) / c;
    *x3 = (outline[3].x - x0) / c;
    *x4 = (outline[4].x - x0) / c;
  } else {
    const double y0 = beg.y + c * t;
    *x1 = (outline[1].y - beg.y) / s;
    *x2 = (outline[2].y - beg.y) / s;
    *x3 = (outline[3].y - y0) / s;
    *x4 = (outline[4].y - y0) / s;
  }
}

bool ArcFrameFromWallEnd(const Wall* wall) { return wall->arcAngle < 0.0; }

void CalcArcWallFrame(const Wall* wall, const Coord* outline, double* radius, double* startAngle, Coord* origin,
                      double* x1, double* x2, double* x3, double* x4, double* bottom, double* lineRadius) {
  const Coord begNode = NodePos(wall->begNode), endNode = NodePos(wall->endNode);
  Coord centre{};
  // Without a centre the begin node stands in, which makes the reference line's radius 0.
  if (!CalcArcCenter(&begNode, &endNode, wall->arcAngle, &centre)) centre = begNode;
  *lineRadius = Dist(begNode, centre);
  Coord beg{}, end{};
  GetWallOffsetLine(wall, &beg, &end);
  // The frame runs counter-clockwise about the centre with the outer face first. A clockwise wall
  // is framed as the same arc drawn the other way: from its end to its begin, its second face (the
  // outer one) first, so corners 3, 4, 1, 2 take the places of 1, 2, 3, 4.
  const bool fromEnd = ArcFrameFromWallEnd(wall);
  const Coord corner[5] = {outline[0], fromEnd ? outline[3] : outline[1], fromEnd ? outline[4] : outline[2],
                           fromEnd ? outline[1] : outline[3], fromEnd ? outline[2] : outline[4]};
  const Coord start0 = fromEnd ? end : beg;
  const double r = Dist(centre, corner[1]);
  *radius = r;
  *bottom = GetWallBotTop(wall, false);
  // The offset line's begin (its end for a clockwise wall) brought onto the first face's circle.
  const double d = Dist(start0, centre);
  Coord o = start0;
  // Scaling along the radius keeps the direction from the centre. A point practically on the
  // centre has no direction and stays where it is.
  if (d > 1e-12) o = Coord{centre.x + (start0.x - centre.x) * r / d, centre.y + (start0.y - centre.y) * r / d};
  *origin = o;
  // A quarter turn back from the direction to the centre puts the centre on the left: with the
  // centre at (0, 0) and the origin at (5, 0) that direction is 180 degrees and the frame starts
  // at 90.
  const double start = std::atan2(centre.y - o.y, centre.x - o.x) - M_PI / 2;
  *startAngle = start;
  if (r < kMinRadius) {
    *x1 = *x2 = *x3 = *x4 = 0.0;
    return;
  }
  // Each corner in the frame (origin at 0, the centre at (0, r)) and its angle about the centre.
  const double c = std::cos(start), s = std::sin(start);
  // The angles of both faces are multiplied by the first face's radius, so corners on one radius
  // share a position.
  double phi[5] = {};
  for (int i = 1; i <= 4; ++i) {
    const double px = corner[i].x - o.x, py = corner[i].y - o.y;
    const double lx = c * px + s * py, ly = -s * px + c * py;
    phi[i] = std::atan2(lx, r - ly);
  }
  // atan2 stops at half a turn: an end at 200 degrees reads -160 and is lifted to follow its begin
  // at 0. The second face runs from corner 4 to corner 3, so there corner 3 is raised.
  if (phi[2] < phi[1]) phi[2] += kFullTurn;
  if (phi[4] > phi[3]) phi[3] += kFullTurn;
  *x1 = phi[1] * r;
  *x2 = phi[2] * r;
  *x3 = phi[3] * r;
  *x4 = phi[4] * r;
}

double ArcFramePos(const Wall* wall, double t, double radius) {
  // The frame of a clockwise wall starts at its end, so t is turned round: angle -1, radius 4 and
  // t 0.25 give 3.
  return std::fabs(wall->arcAngle * (ArcFrameFromWallEnd(wall) ? 1.0 - t : t) * radius);
}

int16_t GetWallCutPlanes(int32_t firstGable, int32_t* count, double offset, tb::Handle* planes, bool transform,
                         double angle, double angleDiff, double dx, double dy) {
  *count = 0;
  *planes = nullptr;
  const int32_t gables = GetElemCount(kGableType, nullptr, false);
  std::vector<double> out;
  int32_t g = firstGable;
  int32_t steps = 0;
  while (g > 0) {
    if (g > gables) break;
    // A chain without repeats cannot take more steps than there are gables, so one step more
    // proves a loop.
    if (++steps > gables) {
      PutReportLine("Gable chain of a wall loops: the gables after the loop are left out");
      break;
    }
    Gable gable{};
    std::memcpy(&gable, GetGableRec(g), sizeof gable);
    double a = gable.plane[0], b = gable.plane[1], c = gable.plane[2], d = gable.plane[3];
    if (transform) {
      // The normal turns in the horizontal plane, so c stays. l and m are the shift along and
      // across the direction angle, and d absorbs them through the turned normal: normal (1, 0),
      // no turn or offset, l = 3 and d = 0 give -3, the plane x = 3.
      const double gc = std::cos(angleDiff), hs = std::sin(angleDiff);
      const double l = std::sin(angle) * dy + std::cos(angle) * dx;
      const double m = std::cos(angle) * dy - std::sin(angle) * dx;
      const double a2 = a * gc + b * hs, b2 = b * gc - a * hs;
      a = a2;
      b = b2;
      d = d - a2 * l - b2 * m - offset * b2;
    } else {
      d -= offset * b;
    }
    out.insert(out.end(), {a, b, c, d});
    g = gable.nextLink;
  }
  // No gables counts as success with a nil handle; the return value tells this from a failed
  // allocation.
  if (out.empty()) return 0;
  tb::Handle h = tb::NewHandle(static_cast<int32_t>(out.size() * sizeof(double)));
  if (h == nullptr) return 1;
  std::memcpy(*h, out.data(), out.size() * sizeof(double));
  *planes = h;
  *count = static_cast<int32_t>(out.size() / 4);
  return 0;
}
