// Element tests against a selection area: the three modes on boxes, rotated boxes and polygon
// marquees, segments, arcs and circles crossing the area's edges, and the per-type tests.
#include "tools/area_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "geom/geom_tolerances.h"
#include "support/undo_fixture.h"
#include "tools/marquee_services.h"

namespace area_tests_test {

namespace {

// An area with its points in a handle, as the marquee code makes it.
struct Area {
  AreaShape shape{};
  explicit Area(const std::vector<Coord>& poly) {
    shape.kind = 0;
    shape.count = static_cast<int32_t>(poly.size());
    shape.points = NewHdl(static_cast<int32_t>(poly.size() * sizeof(Coord)));
    std::memcpy(*shape.points, poly.data(), poly.size() * sizeof(Coord));
  }
  Area(Box box, double angle) {
    shape.kind = angle != 0.0 ? 2 : 1;
    shape.box = box;
    shape.angle = angle;
    shape.count = 4;
    shape.points = NewHdl(4 * sizeof(Coord));
    Coord c[4];
    GetAreaShapeCoords(c, &shape);
    std::memcpy(*shape.points, c, sizeof c);
  }
  ~Area() { DisposeHdl(shape.points); }
  const AreaShape* operator&() const { return &shape; }
};

class AreaTestsTest : public UndoFixture {};

TEST_F(AreaTestsTest, SegmentsAgainstARectangle) {
  Area rect(Box{0, 0, 10, 10}, 0.0);
  struct Case {
    Coord beg, end;
    bool overlap, outside, inside;
  } cases[] = {
      {{2, 2}, {8, 3}, true, false, true},      // wholly inside
      {{-5, 5}, {15, 5}, true, true, true},     // crossing, both ends outside: inside by the edges
      {{-5, 20}, {-1, 30}, false, true, false}, // wholly outside
      {{-5, 5}, {5, 15}, true, true, true},     // cutting a corner
      {{10, -5}, {10, 15}, true, true, true},   // on the right edge: its box has no width, but it crosses the top edge
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SegHitsArea(kAreaModeOverlap, &c.beg, &c.end, nullptr, &rect), c.overlap) << c.beg.x << "," << c.beg.y;
    EXPECT_EQ(SegHitsArea(kAreaModeOutside, &c.beg, &c.end, nullptr, &rect), c.outside) << c.beg.x << "," << c.beg.y;
    EXPECT_EQ(SegHitsArea(kAreaModeInside, &c.beg, &c.end, nullptr, &rect), c.inside) << c.beg.x << "," << c.beg.y;
  }
  Coord a{2, 2}, b{3, 3};
  EXPECT_FALSE(SegHitsArea(2, &a, &b, nullptr, &rect));
  AreaShape bad = rect.shape;
  bad.kind = 3;
  EXPECT_FALSE(SegHitsArea(kAreaModeInside, &a, &b, nullptr, &bad));
  EXPECT_FALSE(ElemHitsSelRect(kAreaModeInside, 1, &a, &bad));
}

TEST_F(AreaTestsTest, CirclesAndArcs) {
  Area rect(Box{0, 0, 10, 10}, 0.0);
  Coord centre{5, 5};
  Coord big{100, 0};
  EXPECT_FALSE(SegHitsArea(kAreaModeInside, &big, nullptr, &centre, &rect));  // encloses the rectangle
  Coord cutting{6, 0};
  EXPECT_TRUE(SegHitsArea(kAreaModeInside, &cutting, nullptr, &centre, &rect));
  // A half circle above (counter-clockwise from (15, 5) to (-5, 5) about the centre) crosses the top
  // edge; its mirror below crosses the bottom edge; both ends lie outside.
  Coord right{15, 5}, left{-5, 5};
  Area top(Box{0, 12, 10, 20}, 0.0);
  EXPECT_TRUE(SegHitsArea(kAreaModeInside, &right, &left, &centre, &top));
  EXPECT_FALSE(SegHitsArea(kAreaModeInside, &left, &right, &centre, &top));
}

TEST_F(AreaTestsTest, RotatedRectangleTestsInItsOwnFrame) {
  // The box (0..10, -1..1) turned by 45 degrees: a thin diagonal band.
  Area band(Box{0, -1, 10, 1}, kPi / 4.0);
  Coord onBand{5, 5};      // inside the band, outside the unturned box
  Coord offBand{5, 0};     // inside the unturned box only
  EXPECT_TRUE(ElemHitsSelRect(kAreaModeInside, 1, &onBand, &band));
  EXPECT_FALSE(ElemHitsSelRect(kAreaModeInside, 1, &offBand, &band));
  EXPECT_TRUE(ElemHitsSelRect(kAreaModeOutside, 1, &offBand, &band));
  EXPECT_TRUE(ElemHitsSelRect(kAreaModeOverlap, 1, &onBand, &band));
}

TEST_F(AreaTestsTest, PolygonMarqueeClassifiesInsideBoundaryOutside) {
  Area tri(std::vector<Coord>{{0, 0}, {10, 0}, {0, 10}});
  Coord in{2, 2}, edge{5, 5}, out{8, 8};
  EXPECT_TRUE(ElemHitsSelRect(kAreaModeInside, 1, &in, &tri));
  EXPECT_TRUE(ElemHitsSelRect(kAreaModeInside, 1, &edge, &tri));
  EXPECT_FALSE(ElemHitsSelRect(kAreaModeInside, 1, &out, &tri));
  EXPECT_FALSE(ElemHitsSelRect(kAreaModeOutside, 1, &in, &tri));
  EXPECT_TRUE(ElemHitsSelRect(kAreaModeOutside, 1, &edge, &tri));  // not strictly inside
  // Mode 1 uses the polygon's box: (8, 8) lies in it though outside the triangle.
  EXPECT_TRUE(ElemHitsSelRect(kAreaModeOverlap, 1, &out, &tri));
}

TEST_F(AreaTestsTest, WallsStraightAndCurved) {
  Area rect(Box{0, 0, 10, 10}, 0.0);
  int32_t w = AddWall();
  Wall* wall = R<Wall>(kWallType, w);
  R<Node>(kNodeType, wall->begNode)->pos = {2, 2};
  R<Node>(kNodeType, wall->endNode)->pos = {8, 2};
  EXPECT_TRUE(WallHitsArea(wall, &rect, kAreaModeInside));
  EXPECT_FALSE(WallHitsArea(wall, &rect, kAreaModeOutside));
  // Ends below the rectangle: a strongly curved wall bulges into it, a nearly straight one does not.
  R<Node>(kNodeType, wall->begNode)->pos = {0.5, -1};
  R<Node>(kNodeType, wall->endNode)->pos = {9.5, -1};
  wall->arcAngle = -3.0;  // clockwise from left to right: over the top
  EXPECT_TRUE(WallHitsArea(wall, &rect, kAreaModeInside));
  wall->arcAngle = 3.0;  // counter-clockwise: the bulge goes down
  EXPECT_FALSE(WallHitsArea(wall, &rect, kAreaModeInside));
  wall->arcAngle = 0.00005;
  EXPECT_FALSE(WallHitsArea(wall, &rect, kAreaModeInside));
}

TEST_F(AreaTestsTest, ArcsFollowTheirClockwiseByte) {
  Area top(Box{0, 12, 10, 20}, 0.0);
  Arc arc{};
  arc.centre = {5, 5};
  arc.radius = 10;
  arc.beg = {15, 5};
  arc.end = {-5, 5};
  EXPECT_TRUE(ArcHitsArea(&arc, &top, kAreaModeInside));
  arc.clockwise = 1;  // clockwise: the lower half
  EXPECT_FALSE(ArcHitsArea(&arc, &top, kAreaModeInside));
  Area aroundCentre(Box{4, 4, 6, 6}, 0.0);
  EXPECT_TRUE(ArcHitsArea(&arc, &aroundCentre, kAreaModeInside));  // by its centre
}

TEST_F(AreaTestsTest, DimensionsLabelsAndWords) {
  Area rect(Box{0, 0, 10, 10}, 0.0);
  int32_t d = AddElem(kDimType);
  int32_t e1 = AddElem(kDimElemType);
  int32_t e2 = AddElem(kDimElemType);
  R<Dim>(kDimType, d)->firstDimElem = e1;
  R<DimElem>(kDimElemType, e1)->nextLink = e2;
  R<DimElem>(kDimElemType, e1)->pt = {-5, -5};
  R<DimElem>(kDimElemType, e2)->pt = {20, 20};
  EXPECT_FALSE(DimHitsArea(R<Dim>(kDimType, d), &rect, kAreaModeInside));
  R<DimElem>(kDimElemType, e2)->pt = {3, 3};
  EXPECT_TRUE(DimHitsArea(R<Dim>(kDimType, d), &rect, kAreaModeInside));
  R<DimElem>(kDimElemType, e2)->nextLink = e1;  // a damaged chain in a circle ends
  R<DimElem>(kDimElemType, e2)->pt = {30, 30};
  EXPECT_FALSE(DimHitsArea(R<Dim>(kDimType, d), &rect, kAreaModeInside));

  RadDim rad{};
  rad.pt1 = rad.pt2 = rad.pt3 = {50, 50};
  rad.pt4 = {5, 5};
  EXPECT_FALSE(RadDimHitsArea(&rad, &rect, kAreaModeInside));
  rad.hasPt4 = 1;
  EXPECT_TRUE(RadDimHitsArea(&rad, &rect, kAreaModeInside));

  Label label{};
  label.pointerPt1 = {-3, -3};
  label.pointerPt2 = {4, 4};
  EXPECT_TRUE(LabelHitsArea(&label, &rect, kAreaModeInside));

  // A text block 10 mm x 5 mm at scale 100 is 1 m x 0.5 m; anchored bottom-right at (-0.5, 1) it
  // reaches x = -1.5 .. -0.5, outside; turned by 180 degrees it lies at x = -0.5 .. 0.5, inside.
  CurDrawScale().denom = 100;
  Word word{};
  word.anchor = {-0.5, 1};
  word.blockWidth = 10;
  word.blockHeight = 5;
  word.anchorCode = 9;
  EXPECT_FALSE(WordHitsArea(&word, &rect, kAreaModeInside));
  word.angle = kPi;
  EXPECT_TRUE(WordHitsArea(&word, &rect, kAreaModeInside));
  CurDrawScale().denom = 0;
}

TEST_F(AreaTestsTest, PolygonElementsUseTheirStoredBoxInOverlapMode) {
  Area rect(Box{0, 0, 10, 10}, 0.0);
  int32_t block = AddPolyBlock(4, 0, 0);  // points (0,0) (1,1) (2,2) (3,0) (4,1)
  PolySubRec poly{};
  poly.poly = block;
  poly.pointCount = 4;
  EXPECT_TRUE(RotBoxHitsArea(&poly, &rect.shape.box, false, 0.0));
  Box far{20, 20, 30, 30};
  EXPECT_FALSE(RotBoxHitsArea(&poly, &far, false, 0.0));
  Coord pts[2] = {{-5, -5}, {-6, -6}};
  EXPECT_TRUE(PolyElemHitsArea(kAreaModeOverlap, 2, pts, &poly, &rect));
  EXPECT_FALSE(PolyElemHitsArea(kAreaModeInside, 2, pts, &poly, &rect));
}

}  // namespace

}  // namespace area_tests_test
