#include "tools/wall_make_sel.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/undo_log.h"
#include "tools/input_services.h"
#include "tools/tool_records.h"
#include "tools/wall_make.h"

namespace {

constexpr double kWallMakeFillEps = 0.0001;
// The most points a contour may have here: its POLY block of n + 2 points must stay addressable.
constexpr int32_t kMaxContourPoints = (INT32_MAX / static_cast<int32_t>(sizeof(Coord))) - 2;

// The arc of the piece that begins at point i, 0 when it is straight.
double ArcOfPiece(const std::vector<PolyArc>& arcs, int32_t i) {
  for (const PolyArc& a : arcs) {
    if (a.begInd == i) return a.arcAng;
  }
  return 0.0;
}

}  // namespace

double ContourArea2(int32_t n, const Coord* points, const std::vector<PolyArc>* arcs) {
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const Coord& a = points[i];
    const Coord& b = points[(i + 1) % n];
    sum += (b.y - a.y) * (b.x + a.x);
    const double ang = arcs != nullptr ? ArcOfPiece(*arcs, i) : 0.0;
    const double half = std::sin(std::fabs(ang) / 2.0);
    if (std::fabs(ang) < kWallMakeFillEps || half < 1e-12) continue;
    const double r = std::hypot(b.x - a.x, b.y - a.y) / (2.0 * half);
    sum += r * r * (ang - std::sin(ang));
  }
  return sum;
}

int32_t NewPolygonWall2(Wall2* rec, int32_t n, const Coord* points, const std::vector<PolyArc>& arcs) {
  if (n < 3 || n > kMaxContourPoints || points == nullptr) return 0;
  // Entry 0 unused, the contour as points 1..n, its first point again as point n + 1.
  std::vector<Coord> coords(static_cast<size_t>(n) + 2, Coord{0.0, 0.0});
  for (int32_t i = 0; i < n; ++i) coords[static_cast<size_t>(i) + 1] = points[i];
  coords[static_cast<size_t>(n) + 1] = points[0];
  std::vector<PolyArc> shifted;
  for (const PolyArc& a : arcs) {
    const int32_t beg = ((a.begInd % n) + n) % n;  // a begin of n is the first point again
    if (std::fabs(a.arcAng) < kWallMakeFillEps) continue;
    shifted.push_back(PolyArc{beg + 1, beg + 2, a.arcAng});
  }
  const int32_t ind =
      StoreNewWall2(rec, coords.data(), n + 1, shifted.data(), static_cast<int32_t>(shifted.size()));
  if (ind == 0) return 0;
  IncElemIdText(ToolDefaults().wall2.idText);
  return ind;
}

int32_t Wall2FromPolygon(int32_t n, const Coord* points, const std::vector<PolyArc>& arcs, int32_t hitVertex) {
  if (n < 3 || points == nullptr || hitVertex < 1 || hitVertex > n) return 0;
  Wall2 rec;
  std::memset(&rec, 0, sizeof rec);
  Wall2FromSettings(&rec, ToolDefaults().wall2, true);
  rec.head.story = GetCurStory();
  rec.begC = points[hitVertex - 1];
  rec.endC = points[hitVertex % n];
  rec.arcAngle = ArcOfPiece(arcs, hitVertex - 1);
  rec.forwardFlag = 1;
  rec.outlineKind = 3;
  return NewPolygonWall2(&rec, n, points, arcs);
}

bool Wall2FromFill(int32_t n, const Coord* points, const std::vector<PolyArc>* arcs, int32_t hitVertex) {
  if (n < 3 || n > kMaxContourPoints || points == nullptr) return false;
  std::vector<Coord> pts(points, points + n);
  std::vector<PolyArc> list;
  if (arcs != nullptr) list = *arcs;
  // A vertex outside the contour (nothing was clicked) takes the first edge.
  if (hitVertex < 1 || hitVertex > n) hitVertex = 1;
  if (!(ContourArea2(n, points, arcs) > 0.0)) {
    // Clockwise: run it the other way round from the same first point.
    for (int32_t i = 1; i < n; ++i) pts[static_cast<size_t>(i)] = points[n - i];
    std::vector<PolyArc> reversed;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      const int32_t beg = ((it->begInd % n) + n) % n;
      const int32_t newBeg = n - beg - 1;
      reversed.push_back(PolyArc{newBeg, newBeg + 1, -it->arcAng});
    }
    list = std::move(reversed);
    hitVertex = n - hitVertex + 1;
  }
  const int32_t ind = Wall2FromPolygon(n, pts.data(), list, hitVertex);
  if (ind == 0) return false;
  LogElemChange(kWall2Change, ind);
  DrawNewElem(kWall2Type, ind);
  return true;
}
