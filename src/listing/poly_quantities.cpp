/*
 * Works out perimeter, area, volume, hole area and edge count of a polygon with holes and arcs,
 * either flat or as a sloped roof. The main calculation reads and checks the stored arrays, then
 * walks the edges for lengths and the volume trimmed at them, and only then forms the area, which
 * the volume needs. Points count from 1, and the contour ends start with a 0, so contour c runs
 * from ends[c - 1] + 1 to ends[c]. A scan-line area stands in when the contour formula gives
 * almost nothing.
 */
#include "listing/poly_quantities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/number_texts.h"
#include "database/heap_blocks.h"
#include "dimensions/poly_area.h"
#include "geom/angles_arcs.h"
#include "geom/faceted_arcs.h"
#include "geom/points_boxes.h"
#include "plandraw/poly_clip.h"
#include "tools/roof_sides.h"
#include "walls/roof_plane.h"

namespace {

constexpr double kPolyQtyPi = 3.14159265358979323846;
// Used as the least slope in degrees, the least pivot length, the least area and the margin before
// the last scan line.
constexpr double kPolyQtyEps = 0.0001;
// Turning the polygon by this angle keeps level edges from lying along a scan line.
constexpr double kScanTurn = 0.03490658503988659;  // 2 degrees
constexpr int32_t kMaxScanLines = 100000;
constexpr double kArcStep = 10.0 * kPolyQtyPi / 180.0;

bool PolyRoofSloped(const NewRoof* roof) {
  // The slope is in degrees and may be negative. No roof, or a slope under 0.0001, is handled as
  // flat.
  return roof != nullptr && std::isfinite(roof->slopeAngle) && std::fabs(roof->slopeAngle) >= kPolyQtyEps;
}

// The arc that begins at point i (the first one), or nil; only arcs whose begin lies within the
// points count.
const PolyArc* ArcFrom(const PolyArc* arcs, int32_t arcCount, int32_t i, int32_t lastPoint) {
  for (int32_t k = 0; arcs != nullptr && k < arcCount; ++k) {
    if (arcs[k].begInd == i && i >= 1 && i <= lastPoint && std::isfinite(arcs[k].arcAng)) return &arcs[k];
  }
  return nullptr;
}

// Signed shoelace area of points first..last (the contour closed by its last point).
double PolyContourArea(const Coord* p, int32_t first, int32_t last) {
  double s = 0.0;
  // Anticlockwise contours come out positive: the unit square (0,0), (1,0), (1,1), (0,1) gives 1,
  // and the reverse order gives -1.
  for (int32_t i = first + 1; i <= last; ++i) s += (p[i - 1].x + p[i].x) * (p[i].y - p[i - 1].y) / 2;
  // Closes the contour; when the last point repeats the first, this adds 0.
  if (last > first) s += (p[last].x + p[first].x) * (p[first].y - p[last].y) / 2;
  return s;
}

// The sloped roof: its plane normal, and the height of plan points over its pivot line.
struct RoofSlope {
  double t = 0.0;
  Coord3D normal{0.0, 0.0, 0.0};
  Coord beg{0.0, 0.0}, end{0.0, 0.0};
  double pivotHeight = 0.0;
  bool risesLeft = false;

  explicit RoofSlope(const NewRoof& roof) {
    const double s = roof.slopeAngle * kPolyQtyPi / 180.0;
    t = std::tan(s);
    beg = roof.pivotBeg;
    end = roof.pivotEnd;
    pivotHeight = roof.pivotHeight;
    risesLeft = roof.side > 0;
    // The normal's angle above the plan, so that it points upward. At 30 degrees it is 60 on a
    // roof rising to the left: a pivot along x gives (0, -0.5, 0.866), leaning away from the
    // rising side.
    const double g = (risesLeft ? 90.0 - roof.slopeAngle : roof.slopeAngle + 90.0) * kPolyQtyPi / 180.0;
    const double dx = end.x - beg.x, dy = end.y - beg.y;
    const double l = std::hypot(dx, dy);
    // A pivot too short to give a direction leaves the normal at zero.
    if (l > kPolyQtyEps) {
      Coord3D n{std::cos(g) * dy / l, -std::cos(g) * dx / l, std::sin(g)};
      const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      if (len > 0.0) normal = Coord3D{n.x / len, n.y / len, n.z / len};
    }
  }
  double Height(Coord p) const {
    Coord foot{};
    ProjToLine(&foot, p, beg, end);
    const double dz = std::hypot(p.x - foot.x, p.y - foot.y) * t;
    // Positive when the point lies left of the pivot line. On the line itself the height
    // difference is 0, so the side does not matter.
    const double cross = (end.x - beg.x) * (p.y - beg.y) - (end.y - beg.y) * (p.x - beg.x);
    const bool rising = (cross > 0.0) == risesLeft;
    return rising ? pivotHeight + dz : pivotHeight - dz;
  }
};

}  // namespace

double CalcPolyPerim(const Coord* points, const int32_t* ends, const PolyArc* arcs, int32_t contourCount,
                     int32_t arcCount, const NewRoof* roof, double* trimVolume, int32_t* edges, double* holesPerimeter) {
  double perimeter = 0.0, holes = 0.0, trim = 0.0;
  int32_t count = 0;
  const int32_t lastPoint = contourCount >= 1 ? ends[contourCount] : 0;
  if (!PolyRoofSloped(roof)) {
    for (int32_t c = 1; c <= contourCount; ++c) {
      // Starting two past the previous end keeps an edge from joining two contours: ends 0, 5, 10
      // give edges to points 2 to 5 and 7 to 10. No closing edge is added, so each contour has to
      // repeat its first point at its end.
      for (int32_t i = ends[c - 1] + 2; i <= ends[c]; ++i) {
        double len = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        if (const PolyArc* arc = ArcFrom(arcs, arcCount, i - 1, lastPoint)) {
          Coord centre{};
          // When no centre can be found, the straight distance between the two points is kept.
          if (CalcArcCenter(&points[i - 1], &points[i], arc->arcAng, &centre)) {
            len = std::fabs(std::hypot(points[i - 1].x - centre.x, points[i - 1].y - centre.y) * arc->arcAng);
          }
        }
        perimeter += len;
        ++count;
        if (c >= 2) holes += len;
      }
    }
  } else {
    const RoofSlope slope(*roof);
    const double cs = std::cos(roof->slopeAngle * kPolyQtyPi / 180.0) * roof->thick;
    // The trim's cross-section is a right triangle with one leg cs and the other cs times the
    // tangent of the edge angle. With cs 0.1 the factor is 0.005, so a 45 degree trim along 4
    // units makes a wedge of 0.02.
    const double trimFactor = cs * cs / 2;
    std::vector<uint8_t> sides;
    // Side entries for single edges win when they can be read. Otherwise one setting may apply to
    // the whole roof, and failing that the angle stays 0 and nothing is trimmed.
    const bool perEdge = roof->roofSide > 0 && ReadRoofSideEntries(roof->roofSide, lastPoint, &sides);
    for (int32_t c = 1; c <= contourCount; ++c) {
      const int32_t first = ends[c - 1] + 1, last = ends[c];
      const bool orient = -PolyContourArea(points, first, last) > 0.0;  // a clockwise contour
      const bool hole = c >= 2;
      auto walkEdge = [&](Coord from, Coord to, int32_t beginPoint) {
        // The edge in space: its length includes the rise, so an edge running up the slope is
        // longer than in plan.
        const Coord3D e{to.x - from.x, to.y - from.y, slope.Height(to) - slope.Height(from)};
        double a = 0.0;
        if (perEdge || roof->rsv228[0] == 1) {
          const int16_t kind = perEdge ? RoofSideKindAt(sides, beginPoint) : static_cast<int16_t>(1);
          const double custom = perEdge ? RoofSideAngleAt(sides, beginPoint) : 0.0;
          bool degenerate = false;
          a = RoofEdgeAngle(e, slope.normal, custom, kind, orient, hole, &degenerate);
        }
        const double len = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
        perimeter += len;
        ++count;
        if (hole) holes += len;
        // The wedge the edge's trim adds to or takes from the body; the angle is in radians.
        const double wedge = std::tan(a) * trimFactor * len;
        // A tangent that runs off to infinity is left out instead of spoiling the sum. Around a
        // hole the wedge counts the other way.
        if (std::isfinite(wedge)) trim += hole ? -wedge : wedge;
      };
      for (int32_t i = first + 1; i <= last; ++i) {
        Coord from = points[i - 1];
        if (const PolyArc* arc = ArcFrom(arcs, arcCount, i - 1, lastPoint)) {
          // The arc walked along the polygon that circumscribes it, its sides touching it every 10
          // degrees or so.
          Coord centre{};
          if (CalcArcCenter(&points[i - 1], &points[i], arc->arcAng, &centre)) {
            const double r = std::hypot(from.x - centre.x, from.y - centre.y);
            double x = 0.0, y = 0.0;
            int64_t m = CalcArcSegCount(&x, &y, std::fabs(arc->arcAng) * r, 0.0, r, kArcStep, true);
            // At least one step, so the division below cannot be by zero, and at most 360.
            m = std::clamp<int64_t>(m, 1, 360);
            const double step = arc->arcAng / static_cast<double>(m);
            const double a0 = std::atan2(from.y - centre.y, from.x - centre.x);
            // Corners sit half a step in and slightly outside the arc, so that the sides touch it:
            // with 10 degree steps, at 5 degrees and 1.0038 times the radius.
            const double rc = r / std::cos(step / 2);
            for (int64_t k = 1; k <= m; ++k) {
              const double ang = a0 + (static_cast<double>(k) - 0.5) * step;
              const Coord corner{centre.x + rc * std::cos(ang), centre.y + rc * std::sin(ang)};
              // Each piece keeps the arc's begin point, so the whole arc takes the side setting of
              // that one edge. On a sloped roof each piece also counts as an edge: 9 steps give
              // 10.
              walkEdge(from, corner, i - 1);
              from = corner;
            }
          }
        }
        walkEdge(from, points[i], i - 1);
      }
    }
  }
  if (trimVolume != nullptr) *trimVolume = trim;
  if (edges != nullptr) *edges = count;
  if (holesPerimeter != nullptr) *holesPerimeter = holes;
  return perimeter;
}

double CalcPolyAreaScan(const Coord* points, const int32_t* ends, int32_t contourCount, int16_t layoutEntry) {
  if (points == nullptr || ends == nullptr || contourCount < 1) return 0.0;
  const int32_t n = ends[contourCount];
  std::vector<Coord> turned;
  try {
    turned.resize(static_cast<size_t>(n) + 1);
  } catch (const std::bad_alloc&) {
    return 0.0;
  }
  const double c = std::cos(kScanTurn), s = std::sin(kScanTurn);
  double yMin = 0.0, yMax = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    turned[i] = Coord{points[i].x * c - points[i].y * s, points[i].x * s + points[i].y * c};
    if (i == 1 || turned[i].y < yMin) yMin = turned[i].y;
    if (i == 1 || turned[i].y > yMax) yMax = turned[i].y;
  }
  const double extent = std::fabs(yMax - yMin);
  if (!std::isfinite(extent)) return 0.0;
  const int32_t lines = static_cast<int32_t>(std::min<double>(std::round(extent * 50), kMaxScanLines));
  if (lines <= 0) return 0.0;
  const double step = extent / lines;
  const FillPolygon frame{turned.data(), ends, n, contourCount};
  auto lengthAt = [&](double y) {
    HatchOutput out;
    DrwHatchScanLine(frame, y, nullptr, 1.0, Coord{0.0, 0.0}, 1.0, 0.0, &out);
    return out.lengthSum;
  };
  // Trapezoid rule: the first and last lines count half, those between them in full.
  double sum = lengthAt(yMin) / 2;
  int32_t k = 1;
  // Each height is computed from the line number, so rounding does not build up. Stopping short of
  // the top keeps the last line from being counted twice.
  for (double y = yMin + step; y < yMax - kPolyQtyEps && k < lines; y = yMin + step * ++k) sum += lengthAt(y);
  sum += lengthAt(yMax) / 2;
  double area = std::fabs(sum * step);
  // The entry's last digit gives the decimals, held between 0 and 3: with 82, an area of 12.3456
  // is returned as 12.35.
  int32_t d = layoutEntry % 10;
  if (d < 1) d = 0;
  if (d >= 4) d = 3;
  const double f = std::pow(10.0, d);
  return std::round(area * f) / f;
}

void CalcPolyQty(const PolySubRec* poly, const NewRoof* roof, double thickness, int16_t layoutEntry, double* perimeter,
                 double* area, double* volume, double* holesArea, int32_t* edges, double* holesPerimeter) {
  // Every output is optional and is zeroed first, so each early return below leaves zeros and no
  // stale values.
  if (perimeter != nullptr) *perimeter = 0.0;
  if (area != nullptr) *area = 0.0;
  if (volume != nullptr) *volume = 0.0;
  if (holesArea != nullptr) *holesArea = 0.0;
  if (edges != nullptr) *edges = 0;
  if (holesPerimeter != nullptr) *holesPerimeter = 0.0;
  if (poly == nullptr) return;
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  if (!ReadPolyMemo(poly->poly, &coords, &ends, &arcs)) return;
  // The block's own arrays: contour ends rising from 0 and within the points.
  const int32_t nContours = static_cast<int32_t>(ends.size()) - 1;
  const int32_t nPoints = static_cast<int32_t>(coords.size()) - 1;
  if (nContours < 1 || ends[0] != 0) return;
  for (int32_t c = 1; c <= nContours; ++c) {
    // Equal ends would be an empty contour. This check lets the loops that follow index the points
    // without testing again.
    if (ends[c] <= ends[c - 1] || ends[c] > nPoints) return;
  }
  const int32_t nArcs = static_cast<int32_t>(arcs.size());
  const PolyArc* arcData = nArcs > 0 ? arcs.data() : nullptr;
  const bool sloped = PolyRoofSloped(roof);
  const double slope = sloped ? roof->slopeAngle * kPolyQtyPi / 180.0 : 0.0;
  double trim = 0.0;
  // The volume needs the trim from the edge walk, so the walk also runs when only the volume is
  // wanted.
  if (perimeter != nullptr || edges != nullptr || holesPerimeter != nullptr || volume != nullptr) {
    int32_t n = 0;
    double holesP = 0.0;
    const double p = CalcPolyPerim(coords.data(), ends.data(), arcData, nContours, nArcs, sloped ? roof : nullptr, &trim, &n,
                                   &holesP);
    if (perimeter != nullptr) *perimeter = p;
    if (edges != nullptr) *edges = n;
    if (holesPerimeter != nullptr) *holesPerimeter = holesP;
  }
  double a = 0.0;
  if (nArcs > 0) {
    a = CalcPolyArea(poly);
  } else {
    // The outline less the holes: the area of the contours joined into one list through their
    // bridges, which cancel.
    for (int32_t c = 1; c <= nContours; ++c) {
      // Absolute values make the drawing direction irrelevant: an outline of 20 with holes of 3
      // and 2 gives 15.
      const double ca = std::fabs(PolyContourArea(coords.data(), ends[c - 1] + 1, ends[c]));
      a += c == 1 ? ca : -ca;
    }
    a = std::fabs(a);
    // A contour that crosses itself can cancel to almost nothing, like a figure eight with equal
    // halves; the scan lines then measure it instead.
    if (a < kPolyQtyEps) a = std::fabs(CalcPolyAreaScan(coords.data(), ends.data(), nContours, layoutEntry));
  }
  // The sloped surface; a roof standing upright (a cosine below 1e-9) keeps its plan area.
  if (sloped && std::fabs(std::cos(slope)) >= 1e-9) a = std::fabs(a / std::cos(slope));
  // For a sloped roof this is the surface along the slope: a plan area of 10 at 60 degrees becomes
  // 20.
  if (area != nullptr) *area = a;
  if (holesArea != nullptr) {
    double h = 0.0;
    // Taken from the polygon alone, without the slope correction applied to the main area.
    for (int32_t c = 2; c <= nContours; ++c) h += std::fabs(CalcContourArea(poly, c));
    *holesArea = h;
  }
  if (volume != nullptr) {
    // Goes back from the sloped surface to the plan area, 20 to 10 at 60 degrees, because the
    // thickness is multiplied by the plan area. The trim is added afterwards, and a negative or
    // non-finite result becomes 0.
    const double base = sloped && std::fabs(std::cos(slope)) >= 1e-9 ? a * std::cos(slope) : a;
    const double v = base * thickness;
    *volume = v + trim < 0.0 || !std::isfinite(v + trim) ? 0.0 : v + trim;
  }
}
