// Curved wall pieces: rows of facet corners between chord facets that keep the ends on the arcs, soft
// edges between the facets, closed outward faceted solids whose volume is their plan's area times the
// height (close to the exact ring sector), single faces, negative thickness, mirrors, and the refusals.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "geom/transformations.h"
#include "scripthost/body_builder.h"
#include "scripthost/wall3d_curved.h"
#include "scripthost/wall3d_holes.h"

namespace wall3d_curved_test {

namespace {

class CurvedWallTest : public BodyFixture {
 protected:
  int16_t Make(double x1, double x2, double x3, double x4, double t, double r, int32_t res, double h = 3,
               const Transf* tr = nullptr) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = 2;
    return MakeCurvedWall(1, 2, 2, 2, 2, h, x1, x2, x3, x4, t, r, res, 15, 15, 15, 15, tr, &st_);
  }
};

// Plan area of the piece's foot: the bottom vertices (z = 0) of the two faces, the first face's row
// forward and the second's backward, as one polygon.
double FootArea(const BodyItems& b, int32_t rowLen) {
  std::vector<ModelVert> ring;
  for (int32_t i = 0; i < rowLen; i++) ring.push_back(b.Vert(i));                    // row A
  for (int32_t i = rowLen - 1; i >= 0; i--) ring.push_back(b.Vert(2 * rowLen + i));  // row C backwards
  double a = 0;
  for (size_t i = 0; i < ring.size(); i++) {
    const ModelVert p = ring[i], q = ring[(i + 1) % ring.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) / 2;
}

TEST_F(CurvedWallTest, QuarterCircleHasItsCornersBetweenTwoChordFacets) {
  const double R = 2;
  ASSERT_EQ(Make(0, M_PI, M_PI, 0, 0.2, R, 36), 0);
  const BodyItems b = ItemsOf(st_);
  // Row A: the start point, nine corners at 5, 15, ..., 85 degrees, the end point.
  const double cornerDist = R / std::cos(M_PI / 36);
  for (int k = 1; k <= 9; k++) {
    const ModelVert v = b.Vert(k);
    const double ang = (k - 0.5) * M_PI / 18;
    EXPECT_NEAR(v.x, cornerDist * std::sin(ang), 1e-12) << k;
    EXPECT_NEAR(v.y, R - cornerDist * std::cos(ang), 1e-12) << k;
    EXPECT_EQ(v.z, 0);
  }
  EXPECT_NEAR(b.Vert(0).x, 0, 1e-12);
  EXPECT_NEAR(b.Vert(0).y, 0, 1e-12);
  EXPECT_NEAR(b.Vert(10).x, 2, 1e-12);
  EXPECT_NEAR(b.Vert(10).y, 2, 1e-12);
  EXPECT_EQ(b.Verts(), 4 * 11 + 2);  // four rows and the two texture reference points
  EXPECT_EQ(b.Pgons(), 4 + 2 * 10);
  int soft = 0;
  for (int32_t e = 0; e < b.Edges(); e++) soft += b.Edge(e).status == 2;
  EXPECT_EQ(soft, 2 * 9);
  EXPECT_NE(st_.status & kBodyHasFlag2, 0);
  EXPECT_EQ(st_.bodyType, kCurvedWallBodyType);
  EXPECT_EQ(st_.coorKind, 22);
}

struct CurvedCase {
  const char* name;
  double x1, x2, x3, x4, t, r;
  int32_t res;
  bool mirror;
};

TEST_F(CurvedWallTest, PiecesAreClosedOutwardFacetedSolids) {
  const CurvedCase cases[] = {
      {"quarter", 0, M_PI, M_PI, 0, 0.2, 2, 36, false},
      {"starting mid-facet", 0.1, 2.9, 2.9, 0.1, 0.3, 2, 36, false},
      {"slanted within the end facets", 0.1, 2.9, 2.95, 0.12, 0.3, 2, 36, false},
      {"inside one facet", 0.01, 0.15, 0.15, 0.01, 0.3, 2, 36, false},
      {"negative thickness", 0, 3, 3, 0, -0.4, 5, 24, false},
      {"mirrored", 0, 3, 3, 0, 0.4, 5, 24, true},
      {"half turn, coarse", 0, M_PI * 3, M_PI * 3, 0, 0.5, 3, 8, false},
  };
  const double h = 2.5;
  for (const CurvedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Transf tr;
    InitTransf(&tr);
    if (c.mirror) tr.m11 = -1;
    CalcTransfStatus3D(&tr);
    ASSERT_EQ(Make(c.x1, c.x2, c.x3, c.x4, c.t, c.r, c.res, h, &tr), 0);
    const BodyItems b = ItemsOf(st_);
    const BodyMeasure m = MeasureBody(b);
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.closed);
    EXPECT_TRUE(m.linksAgree);
    EXPECT_TRUE(m.normalsAgree);
    const int32_t rowLen = (b.Verts() - 2) / 4;
    EXPECT_NEAR(m.volume, FootArea(b, rowLen) * h, 1e-9);
    // Close to the exact ring sector between the two arcs.
    const double ri = c.r - std::fmax(c.t, 0), ro = c.r - std::fmin(c.t, 0);
    const double exact = (c.x2 - c.x1) / c.r / 2 * (ro * ro - ri * ri) * h;
    EXPECT_NEAR(m.volume, exact, exact * 0.08);
    // The ends lie on the arcs: the first vertex of row A at E(x1, y0); a piece inside one facet is
    // that facet's chord from its first corner to its end, so only its end lies on the arc.
    if (std::string(c.name) == "inside one facet") continue;
    const double y0 = std::fmin(c.t, 0), s1 = y0 == 0 ? c.x1 : c.x4;
    const double ex = (c.r - y0) * std::sin(s1 / c.r), ey = c.r - (c.r - y0) * std::cos(s1 / c.r);
    EXPECT_NEAR(b.Vert(0).x, c.mirror ? -ex : ex, 1e-9);
    EXPECT_NEAR(b.Vert(0).y, ey, 1e-9);
  }
}

// The area of a closed plan polygon through vertices first .. first + n - 1 of the body.
double RingArea(const BodyItems& b, int32_t first, int32_t n) {
  double a = 0;
  for (int32_t i = 0; i < n; i++) {
    const ModelVert p = b.Vert(first + i), q = b.Vert(first + (i + 1) % n);
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) / 2;
}

// Edges of no length and polygons of no area in the body.
int DegenerateItems(const BodyItems& b) {
  int n = 0;
  for (int32_t e = 0; e < b.Edges(); e++) {
    const ModelVert p = b.Vert(b.Edge(e).v1), q = b.Vert(b.Edge(e).v2);
    n += std::hypot(p.x - q.x, p.y - q.y, p.z - q.z) < 1e-9 ? 1 : 0;
  }
  for (int32_t p = 0; p < b.Pgons(); p++) {
    BodyItems one = b;
    one.pgonFirst = b.pgonFirst + p;
    one.pgonLast = one.pgonFirst;
    n += MeasureBody(one).area < 1e-9 ? 1 : 0;
  }
  return n;
}

// A piece once round the whole circle is a ring: each row closes on its first vertex, the seam up
// each face is one soft edge, the top and bottom are rings (the outer face's row with the inner face's
// as a hole) and there are no end faces. The body is closed, with no edge of no length and no face of
// no area, and its volume is exactly that of the ring between the two circumscribed polygons of the
// facets (n R^2 tan(pi / n) each), wherever the seam lies: mid-facet, on a corner, elsewhere.
TEST_F(CurvedWallTest, AWholeTurnIsAClosedRingWithoutEndFaces) {
  const CurvedCase cases[] = {
      {"seam mid-facet", 0, 4 * M_PI, 4 * M_PI, 0, 0.3, 2, 36, false},
      {"seam on a corner", M_PI / 18, M_PI / 18 + 4 * M_PI, M_PI / 18 + 4 * M_PI, M_PI / 18, 0.3, 2, 36, false},
      {"seam anywhere", 0.7, 0.7 + 4 * M_PI, 0.7 + 4 * M_PI, 0.7, 0.3, 2, 36, false},
      {"negative thickness, coarse", 1, 1 + 10 * M_PI, 1 + 10 * M_PI, 1, -0.4, 5, 8, false},
      {"mirrored", 0.2, 0.2 + 10 * M_PI, 0.2 + 10 * M_PI, 0.2, 0.4, 5, 24, true},
  };
  const double h = 2.5;
  for (const CurvedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Transf tr;
    InitTransf(&tr);
    if (c.mirror) tr.m11 = -1;
    CalcTransfStatus3D(&tr);
    ASSERT_EQ(Make(c.x1, c.x2, c.x3, c.x4, c.t, c.r, c.res, h, &tr), 0);
    const BodyItems b = ItemsOf(st_);
    const BodyMeasure m = MeasureBody(b);
    ExpectClosedOutward(m);
    EXPECT_EQ(DegenerateItems(b), 0);
    // Rows of n vertices each (n corners, one of them the seam's own point when it lies on a
    // corner, else the seam point besides): the facets, two per face of the split seam facet.
    const int32_t rowLen = (b.Verts() - 2) / 4;
    const int32_t n = c.res;
    const bool onCorner = std::string(c.name) == "seam on a corner";
    EXPECT_EQ(rowLen, onCorner ? n : n + 1);
    EXPECT_EQ(b.Pgons(), 2 + 2 * rowLen) << "top and bottom rings and the facets of both faces; no ends";
    int soft = 0;
    for (int32_t e = 0; e < b.Edges(); e++) soft += b.Edge(e).status == 2;
    EXPECT_EQ(soft, 2 * rowLen) << "every crease up a face soft, the seam's too";
    const double ri = c.r - std::fmax(c.t, 0), ro = c.r - std::fmin(c.t, 0);
    const double exact = n * std::tan(M_PI / n) * (ro * ro - ri * ri) * h;
    EXPECT_NEAR(m.volume, exact, 1e-9 * exact);
    EXPECT_NEAR(m.volume, (RingArea(b, 0, rowLen) - RingArea(b, 2 * rowLen, rowLen)) * h, 1e-9 * exact);
  }
}

// A thin piece once round is one face per facet whose rows close on their first vertices: one seam
// edge, every edge of some length.
TEST_F(CurvedWallTest, AThinWholeTurnClosesOnItsSeam) {
  ASSERT_EQ(Make(0, 4 * M_PI, 4 * M_PI, 0, 0, 2, 36), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Verts(), 2 * 37 + 2);
  EXPECT_EQ(b.Pgons(), 37);
  EXPECT_EQ(b.Edges(), 2 * 37 + 1 + 36);  // rows, the seam, the soft edges between the facets
  EXPECT_EQ(DegenerateItems(b), 0);
  const BodyMeasure m = MeasureBody(b);
  EXPECT_TRUE(m.chained);
  EXPECT_TRUE(m.linksAgree);
  EXPECT_TRUE(m.normalsAgree);
}

TEST_F(CurvedWallTest, ThinPieceIsOneFacePerFacet) {
  ASSERT_EQ(Make(0, M_PI, M_PI, 0, 0, 2, 36), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 10);
  EXPECT_EQ(b.Verts(), 2 * 11 + 2);
  EXPECT_EQ(b.Edges(), 2 * 10 + 2 + 9);  // rows, their closing edges, soft edges; nothing across
  const BodyMeasure m = MeasureBody(b);
  EXPECT_TRUE(m.normalsAgree);
  EXPECT_TRUE(m.linksAgree);
}

TEST_F(CurvedWallTest, EndsAcrossFacetsAndBadRadiiAreRefused) {
  EXPECT_FALSE(CurvedEndsInOneFacet(36, 0, M_PI, M_PI, 0.5, 0.3, 2));
  EXPECT_TRUE(CurvedEndsInOneFacet(36, 0, M_PI, M_PI, 0.1, 0.3, 2));
  EXPECT_EQ(Make(0, 1, 1, 0, 2.5, 2, 36), -1111);  // thicker than the radius
  EXPECT_EQ(Make(0, 1, 1, 0, 0.2, 0, 36), -1111);
  EXPECT_EQ(ItemsOf(st_).Verts(), 0);
}

TEST_F(CurvedWallTest, WallBuilderHandsCurvedPiecesToTheCurvedBuilder) {
  ResetModel3D();
  ResetBody3D(&st_);
  st_.modelKind = 2;
  ASSERT_EQ(MakeWallWithHoles(1, 2, 2, 2, 2, 3, 0, M_PI, M_PI, 0, 0.2, 2, 36, 15, 15, 15, 15, 0, nullptr, nullptr, 0,
                              nullptr, nullptr, &st_),
            0);
  EXPECT_EQ(st_.bodyType, kCurvedWallBodyType);
  EXPECT_TRUE(MeasureBody(ItemsOf(st_)).closed);
}


TEST(CurvedFacetItems, CornersOfEachGroupSortedByCornerThenHeight) {
  // Group 1: a row up facets 2 .. 4 at z 0 (corners 3, 4) and one down from facet 4 to 2 at z 3
  // (corners 4, 3); group 2: a row up from facet 2 to 3 at z 0 (corner 3).
  ArcRowRec rows[3];
  rows[0].direction = 0, rows[0].firstFacet = 2, rows[0].count = 3, rows[0].firstVertex = 0, rows[0].height = 0;
  rows[1].direction = 2, rows[1].firstFacet = 4, rows[1].count = 3, rows[1].firstVertex = 4, rows[1].height = 3;
  rows[2].direction = 0, rows[2].firstFacet = 2, rows[2].count = 2, rows[2].firstVertex = 8, rows[2].height = 0;
  std::vector<FacetItem> items;
  int32_t split = -1;
  int64_t lo = 0, hi = 0;
  CollectFacetItems(2, 3, rows, &items, &split, &lo, &hi);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(split, 4);
  EXPECT_EQ(lo, 3);
  EXPECT_EQ(hi, 4);
  const struct {
    int64_t corner;
    int32_t vertex;
    double z;
    uint16_t flags;
  } want[] = {{3, 1, 0, 0}, {3, 6, 3, 0x202}, {4, 2, 0, 0x200}, {4, 5, 3, 2}, {3, 9, 0, 0x200}};
  for (size_t i = 0; i < items.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].corner, want[i].corner);
    EXPECT_EQ(items[i].vertex, want[i].vertex);
    EXPECT_EQ(items[i].z, want[i].z);
    EXPECT_EQ(items[i].flags, want[i].flags);
  }
  // Rows without corners: an empty range just past row 0's first facet (one less going down).
  ArcRowRec flat[1];
  flat[0].firstFacet = 7, flat[0].count = 1;
  CollectFacetItems(1, 1, flat, &items, &split, &lo, &hi);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(lo, 8);
  EXPECT_EQ(hi, 7);
  flat[0].direction = 2;
  CollectFacetItems(1, 1, flat, &items, &split, &lo, &hi);
  EXPECT_EQ(lo, 7);
  EXPECT_EQ(hi, 6);
}


TEST(CurvedEndCut, TheSlabLiesJustBeyondTheEndLineOutOfThePiece) {
  // Radius 5, the start at arc lengths 1 (reference line) and 1.2 (face at t), the end at 20 and
  // 19.8; both signs of t.
  const double R = 5;
  for (double t : {0.3, -0.3}) {
    for (bool isStart : {true, false}) {
      SCOPED_TRACE(std::to_string(t) + (isStart ? " start" : " end"));
      const double sA = isStart ? 1.0 : 20.0, sB = isStart ? 1.2 : 19.8;
      m3d::CutRec rec;
      MakeArcEndCut(&rec, isStart, sA, sB, t, R);
      EXPECT_EQ(rec.kind, isStart ? 0x420 : 0x820);
      EXPECT_NEAR(rec.depth, 1.1 * std::fabs(t), 1e-12);
      const double px = R * std::sin(sA / R), py = R - R * std::cos(sA / R);
      const double qx = (R - t) * std::sin(sB / R), qy = R - (R - t) * std::cos(sB / R);
      // Both end points lie on the slab's near plane, inside the main plane's removed side.
      EXPECT_NEAR(rec.normal2.x * px + rec.normal2.y * py - rec.d2, 0, 1e-12);
      EXPECT_NEAR(rec.normal2.x * qx + rec.normal2.y * qy - rec.d2, 0, 1e-12);
      EXPECT_GT(rec.a * px + rec.b * py - rec.d, 0);
      EXPECT_GT(rec.a * qx + rec.b * qy - rec.d, 0);
      // The slab's normal points out of the piece: against the arc's direction at the start, along
      // it at the end; a point of the piece's middle is not in the slab.
      const double mid = (sA + sB) / 2 / R;
      const double along = rec.normal2.x * std::cos(mid) + rec.normal2.y * std::sin(mid);
      EXPECT_TRUE(isStart ? along < -0.5 : along > 0.5);
      const double cx = (R - t / 2) * std::sin(10.5 / R), cy = R - (R - t / 2) * std::cos(10.5 / R);
      EXPECT_LT(rec.normal2.x * cx + rec.normal2.y * cy - rec.d2, 0);
    }
  }
}

}  // namespace

}  // namespace wall3d_curved_test
