// Cutting polygons with holes and arcs by a line: kept pieces, point maps, refusals that keep the
// element, and the area that both sides of a cut add up to.
#include "geom/polygon_cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "geom/geom_tolerances.h"
#include "geom/polygon_orient.h"
#include "platform/toolbox/memory.h"

namespace polygon_cut_test {

namespace {

using Contour = std::vector<Coord>;

struct ArcSpec {
  int32_t contour;  // 0-based contour
  int32_t edge;     // 0-based edge within the contour
  double arcAng;
};

template <typename T>
T* Block(int32_t n) {
  return reinterpret_cast<T*>(NewBlockClear(n * static_cast<int32_t>(sizeof(T))));
}

// A one-polygon input in blocks, as the element cut command hands it over: contours closed, both maps
// the identity.
PolyOut MakePoly(const std::vector<Contour>& contours, const std::vector<ArcSpec>& arcSpecs = {}) {
  int32_t n = 0;
  for (const Contour& c : contours) n += static_cast<int32_t>(c.size()) + 1;
  PolyOut p{};
  p.nPolys = 1;
  p.polyEnds = Block<int32_t>(2);
  p.contourEnds = Block<int32_t>(static_cast<int32_t>(contours.size()) + 1);
  p.coords = Block<Coord>(n + 1);
  p.edgeMap = Block<int32_t>(n + 1);
  p.vertexMap = Block<int32_t>(n + 1);
  p.arcs = Block<PolyArc>(static_cast<int32_t>(arcSpecs.size()) + 1);
  std::vector<int32_t> starts;
  for (const Contour& c : contours) {
    starts.push_back(p.nPoints + 1);
    for (const Coord& pt : c) p.coords[++p.nPoints] = pt;
    p.coords[++p.nPoints] = c[0];
    p.contourEnds[++p.nContours] = p.nPoints;
  }
  p.polyEnds[1] = p.nContours;
  for (int32_t i = 1; i <= p.nPoints; i++) p.edgeMap[i] = p.vertexMap[i] = i;
  for (const ArcSpec& a : arcSpecs) {
    int32_t beg = starts[a.contour] + a.edge;
    p.arcs[p.nArcs++] = PolyArc{beg, beg + 1, a.arcAng};
  }
  return p;
}

void FreePoly(PolyOut* p) {
  for (void* b : {static_cast<void*>(p->polyEnds), static_cast<void*>(p->contourEnds),
                  static_cast<void*>(p->coords), static_cast<void*>(p->arcs),
                  static_cast<void*>(p->edgeMap), static_cast<void*>(p->vertexMap)}) {
    if (b != nullptr) DisposeBlock(static_cast<tb::Ptr>(b));
  }
  *p = PolyOut{};
}

PolyOut CopyPoly(const PolyOut& src) {
  PolyOut p{};
  int32_t n = src.nPoints;
  p.nPolys = src.nPolys;
  p.nContours = src.nContours;
  p.nPoints = n;
  p.nArcs = src.nArcs;
  p.polyEnds = Block<int32_t>(src.nPolys + 1);
  p.contourEnds = Block<int32_t>(src.nContours + 1);
  p.coords = Block<Coord>(n + 1);
  p.edgeMap = Block<int32_t>(n + 1);
  p.vertexMap = Block<int32_t>(n + 1);
  p.arcs = Block<PolyArc>(src.nArcs + 1);
  for (int32_t i = 0; i <= src.nPolys; i++) p.polyEnds[i] = src.polyEnds[i];
  for (int32_t i = 0; i <= src.nContours; i++) p.contourEnds[i] = src.contourEnds[i];
  for (int32_t i = 1; i <= n; i++) {
    p.coords[i] = src.coords[i];
    p.edgeMap[i] = src.edgeMap[i];
    p.vertexMap[i] = src.vertexMap[i];
  }
  for (int32_t i = 0; i < src.nArcs; i++) p.arcs[i] = src.arcs[i];
  return p;
}

double ContourArea(const PolyOut& p, int32_t c) {
  return -ContourOrientSum(p.contourEnds[c - 1] + 1, p.contourEnds[c], p.coords, p.nArcs, p.arcs) / 2.0;
}

double TotalArea(const PolyOut& p) {
  double a = 0.0;
  for (int32_t c = 1; c <= p.nContours; c++) a += ContourArea(p, c);
  return a;
}

// Every polygon of a result: outline counter-clockwise, holes clockwise, contours closed.
void ExpectWellFormed(const PolyOut& p) {
  ASSERT_EQ(p.polyEnds[p.nPolys], p.nContours);
  ASSERT_EQ(p.contourEnds[p.nContours], p.nPoints);
  for (int32_t k = 1; k <= p.nPolys; k++) {
    for (int32_t c = p.polyEnds[k - 1] + 1; c <= p.polyEnds[k]; c++) {
      int32_t first = p.contourEnds[c - 1] + 1, end = p.contourEnds[c];
      EXPECT_GE(end - first + 1, 3);
      EXPECT_NEAR(p.coords[first].x, p.coords[end].x, 1e-9);
      EXPECT_NEAR(p.coords[first].y, p.coords[end].y, 1e-9);
      double area = ContourArea(p, c);
      if (c == p.polyEnds[k - 1] + 1) {
        EXPECT_GT(area, 0.0) << "outline of polygon " << k;
      } else {
        EXPECT_LT(area, 0.0) << "hole " << c << " of polygon " << k;
      }
    }
  }
}

std::vector<std::string> gErrors;
void RecordError(const char* text) { gErrors.emplace_back(text); }

class PolygonCut : public ::testing::Test {
 protected:
  void SetUp() override {
    gErrors.clear();
    saved_ = GetReportProcs();
    SetReportProcs(RecordError, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
    tb::SetMemoryCeiling(0);
  }
  ReportProcs saved_{};
};

const Contour kSquare = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};

TEST_F(PolygonCut, SquareThroughTheMiddleKeepsHalfWithTwoNewCorners) {
  PolyOut in = MakePoly({kSquare});
  PolyOut out{};
  // Keep x <= 1.
  ASSERT_EQ(SplitPolyByLine(&in, 1.0, 0.0, 1.0, &out), kCutSomethingLeft);
  ExpectWellFormed(out);
  ASSERT_EQ(out.nPolys, 1);
  ASSERT_EQ(out.nContours, 1);
  EXPECT_EQ(out.nPoints, 5);
  EXPECT_NEAR(TotalArea(out), 2.0, 1e-12);
  int newCorners = 0;
  for (int32_t i = 1; i < out.nPoints; i++) {
    EXPECT_LE(out.coords[i].x, 1.0 + 1e-12);
    if (out.vertexMap[i] == 0) {
      newCorners++;
      EXPECT_DOUBLE_EQ(out.coords[i].x, 1.0);
    } else {
      // Kept corners trace back to the source vertex at the same place.
      const Coord& src = kSquare[(out.vertexMap[i] - 1) % 4];
      EXPECT_EQ(out.coords[i].x, src.x);
      EXPECT_EQ(out.coords[i].y, src.y);
    }
  }
  EXPECT_EQ(newCorners, 2);
  // The entry crossing carries the edge map of the edge it lies on; the exit crossing 0.
  for (int32_t i = 1; i < out.nPoints; i++) {
    if (out.vertexMap[i] != 0) continue;
    if (out.coords[i].y == 2.0) {
      EXPECT_EQ(out.edgeMap[i], 3) << "entry on the top edge (source point 3 to 4)";
    } else {
      EXPECT_EQ(out.edgeMap[i], 0) << "exit on the bottom edge";
    }
  }
  FreePoly(&out);
}

TEST_F(PolygonCut, EdgeOnTheLineKeepsAllOrNothing) {
  PolyOut in = MakePoly({kSquare});
  PolyOut out{};
  // Keep x <= 2: the right edge lies on the line, everything stays and the blocks come back.
  ASSERT_EQ(SplitPolyByLine(&in, 1.0, 0.0, 2.0, &out), kCutSomethingLeft);
  EXPECT_EQ(out.coords, in.coords);
  EXPECT_EQ(out.nPoints, 5);
  EXPECT_EQ(out.nContours, 1);
  // Keep x >= 2: only the edge on the line touches the kept side.
  PolyOut out2{};
  EXPECT_EQ(SplitPolyByLine(&out, -1.0, 0.0, -2.0, &out2), kCutNothingLeft);
  EXPECT_EQ(out2.nContours, 0);
  FreePoly(&out2);
}

TEST_F(PolygonCut, UShapeAcrossBothLegsGivesTwoPolygons) {
  const Contour u = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  PolyOut in = MakePoly({u});
  PolyOut out{};
  // Keep y >= 2 (the tops of the legs).
  ASSERT_EQ(SplitPolyByLine(&in, 0.0, -1.0, -2.0, &out), kCutSomethingLeft);
  ExpectWellFormed(out);
  ASSERT_EQ(out.nPolys, 2);
  EXPECT_EQ(out.nContours, 2);
  EXPECT_NEAR(ContourArea(out, 1), 1.0, 1e-12);
  EXPECT_NEAR(ContourArea(out, 2), 1.0, 1e-12);
  FreePoly(&out);
  // Keep y <= 2: the base with both stubs is one polygon.
  PolyOut in2 = MakePoly({u});
  ASSERT_EQ(SplitPolyByLine(&in2, 0.0, 1.0, 2.0, &out), kCutSomethingLeft);
  ExpectWellFormed(out);
  EXPECT_EQ(out.nPolys, 1);
  EXPECT_NEAR(TotalArea(out), 5.0, 1e-12);
  FreePoly(&out);
}

const Contour kOuter = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
const Contour kHole = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};  // clockwise

TEST_F(PolygonCut, CutThroughTheHoleOpensIt) {
  PolyOut in = MakePoly({kOuter, kHole});
  PolyOut out{};
  ASSERT_EQ(SplitPolyByLine(&in, 1.0, 0.0, 2.0, &out), kCutSomethingLeft);
  ExpectWellFormed(out);
  EXPECT_EQ(out.nPolys, 1);
  EXPECT_EQ(out.nContours, 1) << "the hole became part of the boundary";
  EXPECT_NEAR(TotalArea(out), 8.0 - 2.0, 1e-12);
  FreePoly(&out);
}

TEST_F(PolygonCut, HoleOnTheKeptSideStaysAHole) {
  PolyOut in = MakePoly({kOuter, kHole});
  PolyOut out{};
  ASSERT_EQ(SplitPolyByLine(&in, 1.0, 0.0, 3.5, &out), kCutSomethingLeft);
  ExpectWellFormed(out);
  EXPECT_EQ(out.nPolys, 1);
  EXPECT_EQ(out.nContours, 2);
  EXPECT_NEAR(TotalArea(out), 14.0 - 4.0, 1e-12);
  FreePoly(&out);
}

TEST_F(PolygonCut, ArcBulgeAcrossTheLineIsCutOffAlongIt) {
  // The top edge runs from (2, 2) to (0, 2) as a half circle bulging up to y = 3.
  PolyOut in = MakePoly({kSquare}, {{0, 2, kPi}});
  double before = TotalArea(in);
  EXPECT_NEAR(before, 4.0 + kPi / 2.0, 1e-9);
  PolyOut out{};
  // Keep y <= 2.5: both ends of the arc are kept, its middle is not.
  ASSERT_EQ(SplitPolyByLine(&in, 0.0, 1.0, 2.5, &out), kCutSomethingLeft);
  ExpectWellFormed(out);
  ASSERT_EQ(out.nContours, 1);
  EXPECT_EQ(out.nArcs, 2) << "two arc pieces joined by a straight piece of the line";
  int onLine = 0;
  for (int32_t i = 1; i < out.nPoints; i++) {
    if (std::fabs(out.coords[i].y - 2.5) < 1e-9) onLine++;
  }
  EXPECT_EQ(onLine, 2);
  // Area of the circular cap above y = 2.5 of a circle of radius 1 centred at (1, 2).
  double cap = std::acos(0.5) - 0.5 * std::sqrt(0.75);
  EXPECT_NEAR(TotalArea(out), before - cap, 1e-9);
  FreePoly(&out);
}

TEST_F(PolygonCut, TooManyPointsIsRefusedAndTheCallerKeepsItsBlocks) {
  // A circle of 16382 corners plus the closing point: 16383 points.
  Contour many;
  for (int i = 0; i < 16382; i++) {
    double a = kTwoPi * i / 16382.0;
    many.push_back({std::cos(a), std::sin(a)});
  }
  PolyOut in = MakePoly({many});
  ASSERT_EQ(in.nPoints, 16383);
  PolyOut out{};
  EXPECT_EQ(SplitPolyByLine(&in, 1.0, 0.0, 0.0, &out), kCutRefusedLimits);
  EXPECT_NE(SplitPolyByLine(&in, 1.0, 0.0, 0.0, &out), kCutNothingLeft);
  EXPECT_EQ(out.coords, in.coords);
  EXPECT_EQ(out.nPoints, in.nPoints);
  EXPECT_EQ(out.nContours, 1);
  double line[3] = {1.0, 0.0, 0.0};
  PolyOut untouched{};
  EXPECT_EQ(CutPolyByLine(line, &in, &untouched), kCutRefusedLimits);
  EXPECT_EQ(untouched.coords, nullptr);
  FreePoly(&in);
}

TEST_F(PolygonCut, MemoryShortIsRefusedNotEmpty) {
  PolyOut in = MakePoly({kSquare});
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 64);
  PolyOut out{};
  EXPECT_EQ(SplitPolyByLine(&in, 1.0, 0.0, 1.0, &out), kNilHandleCode);
  tb::SetMemoryCeiling(0);
  EXPECT_EQ(out.coords, in.coords);
  EXPECT_EQ(out.nPoints, 5);
  // The memory text (or, with the memory too short to load it, the list and item that stand for it).
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_TRUE(gErrors[0] == "Not enough memory to cut the polygon (155)." || gErrors[0].find("2005/15") != std::string::npos)
      << gErrors[0];
  FreePoly(&in);
}

TEST_F(PolygonCut, DamagedContourEndsAreRefused) {
  PolyOut in = MakePoly({kSquare});
  in.contourEnds[1] = 40;  // beyond the points
  PolyOut out{};
  EXPECT_EQ(SplitPolyByLine(&in, 1.0, 0.0, 1.0, &out), kNilHandleCode);
  EXPECT_EQ(out.coords, in.coords);
  // The user is told the polygon is damaged, not that memory is short.
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_EQ(gErrors[0], "The polygon cannot be cut: its outline does not hold together (156).");
  FreePoly(&in);
}

// A star-shaped contour with n corners around c, radii between r0 and r1, counter-clockwise unless
// reversed.
Contour Star(std::mt19937& rng, int n, Coord c, double r0, double r1, bool reversed) {
  std::uniform_real_distribution<double> rad(r0, r1);
  Contour out;
  for (int i = 0; i < n; i++) {
    double a = kTwoPi * i / n;
    double r = rad(rng);
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  if (reversed) std::reverse(out.begin(), out.end());
  return out;
}

TEST_F(PolygonCut, BothSidesOfAnyCutAddUpToTheWhole) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> ang(0.0, kTwoPi), off(-2.5, 2.5);
  for (int trial = 0; trial < 300; trial++) {
    std::vector<Contour> contours = {Star(rng, 5 + trial % 40, {0, 0}, 2.0, 4.0, false)};
    if (trial % 3 != 0) contours.push_back(Star(rng, 3 + trial % 7, {0.2, -0.1}, 0.3, 1.0, true));
    PolyOut whole = MakePoly(contours);
    double area = TotalArea(whole);
    double t = ang(rng), c = off(rng);
    double a = std::cos(t), b = std::sin(t);
    PolyOut one = CopyPoly(whole), other = CopyPoly(whole);
    PolyOut r1{}, r2{};
    int16_t k1 = SplitPolyByLine(&one, a, b, c, &r1);
    int16_t k2 = SplitPolyByLine(&other, -a, -b, -c, &r2);
    ASSERT_GE(k1, 0) << "trial " << trial;
    ASSERT_GE(k2, 0) << "trial " << trial;
    double a1 = k1 == kCutNothingLeft ? 0.0 : TotalArea(r1);
    double a2 = k2 == kCutNothingLeft ? 0.0 : TotalArea(r2);
    EXPECT_NEAR(a1 + a2, area, 1e-9 * area) << "trial " << trial;
    if (k1 == kCutSomethingLeft) ExpectWellFormed(r1);
    if (k2 == kCutSomethingLeft) ExpectWellFormed(r2);
    FreePoly(&r1);
    FreePoly(&r2);
    FreePoly(&whole);
  }
}

}  // namespace

namespace {

// A comb: a base strip with teeth of varied heights, cut along lines through its corners and along
// its edges, where crossings coincide with vertices.
TEST_F(PolygonCut, LinesThroughCornersAndAlongEdgesKeepTheArea) {
  const int heights[] = {3, 1, 4, 1, 5, 2, 3};
  Contour comb = {{0, 0}, {14, 0}};
  for (int t = 6; t >= 0; t--) {
    double x0 = 2.0 * t, h = heights[t];
    comb.push_back({x0 + 2, h + 1});
    comb.push_back({x0 + 1, h + 1});
    comb.push_back({x0 + 1, 1});
    comb.push_back({x0, 1});
  }
  comb.pop_back();  // (0, 1) and (0, 0) close the base
  comb.push_back({0, 1});
  const std::vector<std::array<double, 3>> lines = {
      {0, 1, 1}, {0, 1, 2}, {0, 1, 4}, {0, -1, -2}, {1, 0, 5}, {-1, 0, -5},
      {std::sqrt(0.5), std::sqrt(0.5), std::sqrt(0.5) * 6}, {-std::sqrt(0.5), std::sqrt(0.5), 0.0}};
  for (const auto& l : lines) {
    PolyOut whole = MakePoly({comb});
    double area = TotalArea(whole);
    PolyOut one = CopyPoly(whole), other = CopyPoly(whole);
    PolyOut r1{}, r2{};
    int16_t k1 = SplitPolyByLine(&one, l[0], l[1], l[2], &r1);
    int16_t k2 = SplitPolyByLine(&other, -l[0], -l[1], -l[2], &r2);
    ASSERT_GE(k1, 0);
    ASSERT_GE(k2, 0);
    double a1 = k1 == kCutNothingLeft ? 0.0 : TotalArea(r1);
    double a2 = k2 == kCutNothingLeft ? 0.0 : TotalArea(r2);
    EXPECT_NEAR(a1 + a2, area, 1e-9) << l[0] << " " << l[1] << " " << l[2];
    if (k1 == kCutSomethingLeft) ExpectWellFormed(r1);
    if (k2 == kCutSomethingLeft) ExpectWellFormed(r2);
    FreePoly(&r1);
    FreePoly(&r2);
    FreePoly(&whole);
  }
}

}  // namespace

}  // namespace polygon_cut_test
