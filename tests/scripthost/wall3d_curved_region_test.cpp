// Curved wall pieces with openings and cutting planes: the face region faceted along the arcs into
// closed outward solids, with faces per facet joined by soft edges that two faces share, for windows
// across and inside facets, doors, pieces split in two, slanted ends moved within their facets, wire
// models, mirrors and cutting planes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/big_arrays.h"
#include "body_measure.h"
#include "geom/geom_types.h"
#include "geom/transformations.h"
#include "scripthost/body_builder.h"
#include "scripthost/wall3d_curved.h"
#include "scripthost/wall3d_holes.h"

namespace wall3d_curved_region_test {

namespace {

class CurvedRegionTest : public BodyFixture {
 protected:
  int16_t Make(const std::vector<double>& holes, double x1, double x2, double x3, double x4, double t, double r,
               int32_t res, const std::vector<double>& cuts = {}, const Transf* tr = nullptr, int16_t kind = 2) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = kind;
    return MakeWallWithHoles(1, 2, 3, 4, 5, 3, x1, x2, x3, x4, t, r, res, 15, 15, 15, 15,
                             static_cast<int32_t>(holes.size() / 4), holes.data(), nullptr,
                             static_cast<int32_t>(cuts.size() / 4), cuts.data(), tr, &st_);
  }
};

struct RegionCase {
  const char* name;
  std::vector<double> holes;
  double x1, x2, x3, x4, t, r;
  int32_t res;
  double regionArea;  // of the elevation in arc lengths
};

TEST_F(CurvedRegionTest, PiecesWithOpeningsAreClosedOutwardFacetedSolids) {
  const RegionCase cases[] = {
      {"window across facets", {1, 1, 2.5, 2}, 0, 4, 4, 0, 0.3, 5, 36, 12 - 1.5},
      {"window inside one facet", {1.0, 1, 1.2, 2}, 0, 4, 4, 0, 0.3, 5, 36, 12 - 0.2},
      {"door", {1, 0, 2, 2}, 0, 4, 4, 0, 0.3, 5, 36, 10},
      {"split in two", {1.5, -1, 2.5, 4}, 0, 4, 4, 0, 0.3, 5, 36, 9},
      {"two windows and a door", {0.3, 1, 0.9, 2, 1.5, 0, 2.2, 2.5, 3, 1.5, 3.8, 2.6}, 0, 4, 4, 0, 0.3, 5, 36,
       12 - 0.6 - 1.75 - 0.88},
      {"negative thickness", {1, 1, 2.5, 2}, 0, 4, 4, 0, -0.3, 5, 36, 10.5},
      {"slanted ends moved", {1, 1, 2.5, 2}, 0, 4, 4.05, 0.05, 0.3, 5, 36, 10.5},
      {"coarse facets", {1, 1, 3, 2}, 0, 6, 6, 0, 0.5, 4, 12, 18 - 2},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Make(c.holes, c.x1, c.x2, c.x3, c.x4, c.t, c.r, c.res), 0);
    EXPECT_EQ(st_.status & kBodyAddFailed, 0);
    EXPECT_EQ(st_.bodyType, kCurvedWallBodyType);
    const BodyItems b = ItemsOf(st_);
    const BodyMeasure m = MeasureBody(b);
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.closed);
    EXPECT_TRUE(m.linksAgree);
    EXPECT_TRUE(m.normalsAgree);
    // A slice dy at offset y is (1 - y / r) as long as the reference line.
    const double y0 = std::fmin(c.t, 0), y1 = std::fmax(c.t, 0);
    const double exact = c.regionArea * ((y1 - y0) - (y1 * y1 - y0 * y0) / (2 * c.r));
    EXPECT_NEAR(m.volume, exact, exact * (c.res < 20 ? 0.05 : 0.01));
    // Every soft edge lies between two faces of the same side.
    for (int32_t e = 0; e < b.Edges(); e++) {
      if (b.Edge(e).status != 2) continue;
      ASSERT_GE(b.Edge(e).pgon1, 0);
      ASSERT_GE(b.Edge(e).pgon2, 0);
      EXPECT_EQ(b.Pgon(b.Edge(e).pgon1).status, 2);
      EXPECT_EQ(b.Pgon(b.Edge(e).pgon2).status, 2);
    }
  }
}

TEST_F(CurvedRegionTest, TheModelsEdgeModeIsPutBackAfterTheFacesAreLinked) {
  // The faces are linked into their edges through the model's accessor with the edge array in read
  // and write mode; afterwards the array has the mode it had before, not read-only.
  const double window[4] = {1, 1, 2.5, 2};
  for (int16_t before : {kBigArrSeqWrite, kBigArrReadWrite}) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = 2;
    m3d::SetEdgeMode(before);
    ASSERT_EQ(MakeWallWithHoles(1, 2, 3, 4, 5, 3, 0, 4, 4, 0, 0.3, 5, 36, 15, 15, 15, 15, 1, window, nullptr, 0,
                                nullptr, nullptr, &st_),
              0);
    EXPECT_EQ(m3d::PrimArr(m3d::kArrEdge)->accMode, before);
  }
  m3d::SetEdgeMode(kBigArrReadWrite);
}

TEST_F(CurvedRegionTest, AStripAroundAWindowIsSplitIntoConvexPieces) {
  // The window lies inside one facet: that facet's strip holds it as a hole and is split into
  // triangles joined by soft edges; a piece without openings has only convex strips to add whole.
  struct Case {
    std::vector<double> holes;
    bool split;
  };
  for (const Case& c : {Case{{1.0, 1, 1.2, 2}, true}, Case{{}, false}}) {
    ASSERT_EQ(Make(c.holes, 0, 4, 4, 0, 0.3, 5, 36), 0);
    const BodyItems b = ItemsOf(st_);
    int triangles = 0;
    for (int32_t p = 0; p < b.Pgons(); p++) {
      if (b.Pgon(p).status != 2) continue;
      const std::vector<int32_t> refs = b.Refs(p);
      EXPECT_EQ(std::count(refs.begin(), refs.end(), 0), 0) << "a face of the strips with a hole: " << p;
      triangles += refs.size() == 3 ? 1 : 0;
    }
    EXPECT_EQ(triangles > 0, c.split);
    const BodyMeasure m = MeasureBody(b);
    EXPECT_TRUE(m.closed);
    EXPECT_TRUE(m.linksAgree);
    EXPECT_TRUE(m.normalsAgree);
    const double area = c.holes.empty() ? 12 : 12 - 0.2;
    EXPECT_NEAR(m.volume, area * (0.3 - 0.09 / 10), area * 0.3 * 0.01);
  }
}

TEST_F(CurvedRegionTest, WithoutOpeningsTheRegionBuilderAgreesWithTheCurvedBox) {
  // Ends in different facets (x4 one facet on) go through the face region; their volume matches the
  // exact ring sector as closely as the box builder's.
  ASSERT_EQ(Make({}, 0, 4, 4, 0, 0.3, 5, 36, {0, 0, 1, 10}), 0);  // a cut that removes nothing
  const double withRegion = MeasureBody(ItemsOf(st_)).volume;
  ASSERT_EQ(Make({}, 0, 4, 4, 0, 0.3, 5, 36), 0);
  const double withBox = MeasureBody(ItemsOf(st_)).volume;
  EXPECT_NEAR(withRegion, withBox, 1e-9);
}

TEST_F(CurvedRegionTest, CuttingPlaneAndMirrorAndWire) {
  ASSERT_EQ(Make({1, 1, 2.5, 2}, 0, 4, 4, 0, 0.3, 5, 36, {0, 0, 1, 1.5}), 0);
  BodyMeasure m = MeasureBody(ItemsOf(st_));
  EXPECT_TRUE(m.closed);
  EXPECT_TRUE(m.normalsAgree);
  const double band = 0.3 - 0.09 / 10;
  EXPECT_NEAR(m.volume, (6 - 0.75) * band, (6 - 0.75) * band * 0.01);
  Transf tr;
  InitTransf(&tr);
  tr.m11 = -1;
  CalcTransfStatus3D(&tr);
  ASSERT_EQ(Make({1, 1, 2.5, 2}, 0, 4, 4, 0, 0.3, 5, 36, {}, &tr), 0);
  m = MeasureBody(ItemsOf(st_));
  EXPECT_TRUE(m.closed);
  EXPECT_TRUE(m.normalsAgree);
  EXPECT_GT(m.volume, 0);
  ASSERT_EQ(Make({1, 1, 2.5, 2}, 0, 4, 4, 0, 0.3, 5, 36, {}, nullptr, 0), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 0);
  int soft = 0;
  for (int32_t e = 0; e < b.Edges(); e++) soft += b.Edge(e).status == 2;
  EXPECT_GT(soft, 0);
}

TEST_F(CurvedRegionTest, SlantedEndsThatCannotMoveAreCutByTheirPlanes) {
  // A door reaching into the slanted start; a start running across a facet corner; both ends.
  const std::vector<std::vector<double>> cases = {
      {0.02, 0.5, 1, 2, 0, 4, 4, 0.05}, {1, 1, 2, 2, 0, 4, 4, 0.5}, {1, 1, 2, 2, 0.3, 4, 3.75, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[7]);
    ASSERT_EQ(Make({c[0], c[1], c[2], c[3]}, c[4], c[5], c[6], c[7], 0.3, 5, 36), 0);
    const BodyItems b = ItemsOf(st_);
    const BodyMeasure m = MeasureBody(b);
    EXPECT_TRUE(m.closed);
    EXPECT_TRUE(m.linksAgree);
    EXPECT_TRUE(m.normalsAgree);
    EXPECT_EQ(st_.bodyType, 3400);
    // Each face ends near its own end: the plane runs through E(x1, 0) and E(x4, t), and meets the
    // faceted faces close to those points on the arcs.
    const double x1 = c[4], x4 = c[7], r = 5;
    const double ex = r * std::sin(x1 / r), ey = r - r * std::cos(x1 / r);
    const double fx = (r - 0.3) * std::sin(x4 / r), fy = r - (r - 0.3) * std::cos(x4 / r);
    bool atE = false, atF = false;
    for (int32_t v = 0; v < b.Verts(); v++) {
      const ModelVert p = b.Vert(v);
      if (p.z == 0 && std::hypot(p.x - ex, p.y - ey) < 0.05) atE = true;
      if (p.z == 0 && std::hypot(p.x - fx, p.y - fy) < 0.05) atF = true;
    }
    EXPECT_TRUE(atE);
    EXPECT_TRUE(atF);
  }
  // Slanted ends far off the radial line, and a piece turning more than half round with ends cut:
  // both are built now.
  EXPECT_EQ(Make({1, 1, 2, 2}, 0, 15, 15, 0.8, 0.3, 5, 36), 0);
  EXPECT_TRUE(MeasureBody(ItemsOf(st_)).closed);
  EXPECT_EQ(Make({1, 1, 2, 2}, 0.3, 4, 3.2, 0, 0.3, 5, 36), 0);
  EXPECT_TRUE(MeasureBody(ItemsOf(st_)).closed);
  // More than one turn, or thicker than the radius: refused, nothing built.
  EXPECT_EQ(Make({}, 0, 2 * M_PI * 5 + 0.01, 2 * M_PI * 5 + 0.01, 0, 0.3, 5, 36), -1111);
  EXPECT_EQ(Make({}, 0, 4, 4, 0.5, 5.5, 5, 36), -1111);
  EXPECT_EQ(ItemsOf(st_).Verts(), 0);
}

// The plan outline of a faceted face at offset y from arc length s0 to s1: the exact end points and
// the polygon corners between them (resolution res, radius r).
std::vector<Coord> FacetedFace(double s0, double s1, double y, double r, int32_t res) {
  const double a = 2 * M_PI / res, T = std::tan(a / 2);
  auto exact = [&](double s) { return Coord{(r - y) * std::sin(s / r), r - (r - y) * std::cos(s / r)}; };
  const long n0 = std::lround(s0 / (a * r)), n1 = std::lround(s1 / (a * r));
  std::vector<Coord> pts{exact(s0)};
  for (long k = n0 + 1; k <= n1; k++) {
    const double th = static_cast<double>(k) * a;
    pts.push_back(Coord{(r - y) * (std::sin(th) - T * std::cos(th)), r - (r - y) * (std::cos(th) + T * std::sin(th))});
  }
  pts.push_back(exact(s1));
  return pts;
}

// Cuts the polyline where the line through p and q first crosses it (from its start when fromStart,
// else from its end) and drops what lies before (after) the crossing.
void CutAtLine(std::vector<Coord>* pts, Coord p, Coord q, bool fromStart) {
  auto side = [&](Coord c) { return (q.x - p.x) * (c.y - p.y) - (q.y - p.y) * (c.x - p.x); };
  std::vector<Coord>& v = *pts;
  if (!fromStart) std::reverse(v.begin(), v.end());
  for (size_t i = 0; i + 1 < v.size(); i++) {
    const double a = side(v[i]), b = side(v[i + 1]);
    if ((a > 0) == (b > 0) && a != 0) continue;
    const double u = a / (a - b);
    const Coord x{v[i].x + u * (v[i + 1].x - v[i].x), v[i].y + u * (v[i + 1].y - v[i].y)};
    v.erase(v.begin(), v.begin() + static_cast<long>(i) + 1);
    v.insert(v.begin(), x);
    break;
  }
  if (!fromStart) std::reverse(v.begin(), v.end());
}

TEST_F(CurvedRegionTest, APieceTurningThreeQuartersWithBothEndsSlantedIsOneClosedBody) {
  // Radius 5, thickness 0.3, 270 degrees; each end slanted by 20 degrees off the radial line, the
  // face at y = t reaching past the facet corner that the reference line's end stops short of, so
  // that both ends are cut (an end plane through the far side of the piece would cut it in two).
  const double r = 5, t = 0.3, h = 3;
  const int32_t res = 36;
  const double shift = t * std::tan(20 * M_PI / 180) * r / (r - t);
  const double x1 = 0.4, x4 = x1 + shift, x2 = 1.5 * M_PI * r - 0.46, x3 = x2 + shift;
  ASSERT_EQ(Make({}, x1, x2, x3, x4, t, r, res), 0);
  const BodyMeasure m = MeasureBody(ItemsOf(st_));
  ExpectClosedOutward(m);
  EXPECT_EQ(st_.bodyType, 3400);

  // The swept area: the faceted faces from min(x1, x4) to max(x2, x3), each cut where the end lines
  // cross it, times the height.
  auto exact = [&](double s, double y) { return Coord{(r - y) * std::sin(s / r), r - (r - y) * std::cos(s / r)}; };
  std::vector<Coord> face0 = FacetedFace(x1, x3, 0, r, res), face1 = FacetedFace(x1, x3, t, r, res);
  CutAtLine(&face1, exact(x1, 0), exact(x4, t), true);
  CutAtLine(&face0, exact(x2, 0), exact(x3, t), false);
  std::vector<Coord> ring = face0;
  ring.insert(ring.end(), face1.rbegin(), face1.rend());
  double area = 0;
  for (size_t i = 0; i < ring.size(); i++) {
    const Coord a = ring[i], b = ring[(i + 1) % ring.size()];
    area += a.x * b.y - b.x * a.y;
  }
  EXPECT_NEAR(m.volume, std::fabs(area) / 2 * h, 1e-6);
}

}  // namespace

}  // namespace wall3d_curved_region_test
