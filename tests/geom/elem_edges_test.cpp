// Element edges named by edge codes (polygons with contours and arcs, walls, section markers, old
// roofs, dimension chains, lines and arcs) and the area shapes of area selections.
#include "geom/elem_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "geom/elem_geometry_test_support.h"
#include "support/core_database_fixture.h"
#include "base/screen_mapping.h"

namespace elem_edges_test {

namespace ef = elemfields;

namespace {

// Slack for coordinates that have passed through a rotation, where sine and cosine leave rounding
// errors. Results without a rotation are compared exactly.
constexpr double kTol = 1e-9;

// Packs an edge code: the kind in the low bits, the signed part in the upper 16. Code(22, 5) is 5
// * 65536 + 22 = 327702.
int32_t Code(uint8_t kind, int16_t part) {
  // The part goes through uint16_t so that a negative one fills only the upper half: part -1 with
  // kind 37 gives 0xFFFF0025. Shifting happens on an unsigned value, since the sign bit may be
  // set.
  return static_cast<int32_t>(kind) | static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(part)) << 16);
}

// An edge that is all zero except for the clockwise byte. That byte starts at 1 so that a test
// expecting 0 proves that the call wrote it.
ElemEdge FreshEdge() {
  ElemEdge e;
  std::memset(&e, 0, sizeof e);
  e.clockwise = 1;
  return e;
}

// Fixture for edge and area shape tests. Each test starts from a fresh plan database, an
// initialised memo heap and the default screen mapping.
class ElemEdgesTest : public CoreDatabaseFixture {
 protected:
  void SetUp() override {
    CoreDatabaseFixture::SetUp();
    InitMemoHeap();
    ResetScreenMapping();
  }
  void TearDown() override {
    // The screen mapping outlives a test, and the area shape test overwrites it, so it is put back
    // before the base class tears down.
    ResetScreenMapping();
    CoreDatabaseFixture::TearDown();
  }

  // A Hatch whose polygon has the points (entry 0 unused), contour ends and arcs given.
  static int32_t AddHatch(const std::vector<Coord>& pts, const std::vector<int32_t>& ends,
                          const std::vector<PolyArc>& arcs) {
    // The counts passed below leave out the unused entry 0 of points and contour ends. Arcs have
    // no such entry and are counted in full.
    int32_t poly = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(poly, pts.data(), ends.data(), arcs.empty() ? nullptr : arcs.data(),
                                      static_cast<int32_t>(pts.size()) - 1,
                                      static_cast<int32_t>(ends.size()) - 1,
                                      static_cast<int32_t>(arcs.size())));
    int32_t h = AddRecord(kHatchType, 1);
    Hatch* rec = Rec<Hatch>(kHatchType, h);
    rec->poly.poly = poly;
    // The record repeats the counts of its polygon block. They must agree here; a later test
    // raises only the record's count to see that the block's own size still limits the reading.
    rec->poly.pointCount = static_cast<int32_t>(pts.size()) - 1;
    rec->poly.contourCount = static_cast<int32_t>(ends.size()) - 1;
    rec->poly.arcCount = static_cast<int32_t>(arcs.size());
    return h;
  }

};

TEST_F(ElemEdgesTest, IteratingARectangleGivesFourEdges) {
  // The closing point repeats the first one, so five points make four edges, and the contour ends
  // at point 5.
  int32_t h = AddHatch({{0, 0}, {0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, {0, 5}, {});
  LineSeg seg;
  // Neither 0 nor 1, so the check for 0 further down shows that the byte was written.
  uint8_t isArc = 9;
  ElemEdge edge = FreshEdge();
  int32_t pos = 1;
  std::vector<LineSeg> segs;
  bool more = true;
  while (more) {
    // The call moves pos on by itself. Its result tells whether another edge follows, so the last
    // edge arrives together with false and must be stored before the loop ends.
    more = GetElemEdge(true, &seg, Code(22, 0), h, &pos, &isArc, &edge);
    segs.push_back(seg);
    // Stops the test if the iteration never reports its end.
    ASSERT_LE(segs.size(), 4u);
  }
  ASSERT_EQ(segs.size(), 4u);
  EXPECT_COORD(segs[1].beg, (Coord{4, 0}));
  EXPECT_COORD(segs[1].end, (Coord{4, 2}));
  EXPECT_COORD(segs[3].end, (Coord{0, 0}));
  EXPECT_EQ(isArc, 0);
  EXPECT_EQ(edge.clockwise, 0);
  // Without iterating the start comes from the code and the result is false.
  EXPECT_FALSE(GetElemEdge(false, &seg, Code(23, 3), h, &pos, &isArc, &edge));
  EXPECT_COORD(seg.beg, (Coord{4, 2}));
  EXPECT_COORD(seg.end, (Coord{0, 2}));
}

TEST_F(ElemEdgesTest, EdgesNeverJoinTwoContours) {
  // Contour 1: points 1..5, contour 2 (a hole): points 6..9; edge 2 is an arc.
  int32_t h = AddHatch({{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {2, 1}, {1, 2}, {1, 1}},
                       {0, 5, 9}, {{2, 3, -1.0}});
  LineSeg seg;
  uint8_t isArc = 0;
  ElemEdge edge = FreshEdge();
  // Point 5 closes contour 1, so an edge from 5 to 6 would bridge the contours. The call takes 6
  // to 7 instead. Without iterating, pos may be null.
  EXPECT_FALSE(GetElemEdge(false, &seg, Code(22, 5), h, nullptr, &isArc, &edge));
  EXPECT_COORD(seg.beg, (Coord{1, 1}));  // moved on to the next contour's first edge
  EXPECT_COORD(seg.end, (Coord{2, 1}));
  int32_t pos = 1, edges = 0;
  bool more = true;
  while (more) {
    more = GetElemEdge(true, &seg, Code(22, 0), h, &pos, &isArc, &edge);
    ++edges;
    // The segment from (0, 0) to (1, 1) is the bridge from point 5 to point 6 and must not turn
    // up.
    EXPECT_FALSE(seg.beg.x == 0 && seg.beg.y == 0 && seg.end.x == 1 && seg.end.y == 1);
    ASSERT_LE(edges, 8);
  }
  // Five points give four edges and the four points of the hole give three.
  EXPECT_EQ(edges, 7);

  // The negative arc angle comes back as a clockwise edge, and its centre must match CalcArcCenter
  // for the same ends and angle.
  GetElemEdge(false, &seg, Code(22, 2), h, nullptr, &isArc, &edge);
  EXPECT_EQ(isArc, 1);
  EXPECT_EQ(edge.clockwise, 1);
  EXPECT_COORD(edge.begPt, (Coord{4, 0}));
  EXPECT_COORD(edge.endPt, (Coord{4, 4}));
  Coord c;
  Coord b{4, 0}, e{4, 4};
  CalcArcCenter(&b, &e, -1.0, &c);
  EXPECT_COORD(edge.centre, c);
  // Points past the polygon give nothing.
  seg = {{9, 9}, {9, 9}};
  // Point 9 is the last one and no contour follows, so there is no edge and seg keeps its old
  // value.
  EXPECT_FALSE(GetElemEdge(false, &seg, Code(22, 9), h, nullptr, &isArc, &edge));
  EXPECT_COORD(seg.beg, (Coord{9, 9}));
  Rec<Hatch>(kHatchType, h)->poly.pointCount = 500;  // a record claiming more than its block
  // The block holds nine points. Position 8 starts its last edge, so no more may be announced
  // although the record claims 500.
  pos = 8;
  EXPECT_FALSE(GetElemEdge(true, &seg, Code(22, 0), h, &pos, &isArc, &edge));
  // From the last real point there is no edge left, and seg stays as it was.
  pos = 9;
  seg = {{9, 9}, {9, 9}};
  EXPECT_FALSE(GetElemEdge(true, &seg, Code(22, 0), h, &pos, &isArc, &edge));
  EXPECT_COORD(seg.beg, (Coord{9, 9}));
}

TEST_F(ElemEdgesTest, WallEdgesAreCurvedBeyondTheThreshold) {
  int32_t w = AddRecord(kWallType, 1);
  Wall* wall = Rec<Wall>(kWallType, w);
  wall->begNode = AddNodeAt({0, 0});
  wall->endNode = AddNodeAt({4, 0});
  // A quarter turn over a chord of 4 puts the centre 2 / tan(45 degrees) = 2 away from the chord's
  // midpoint (2, 0).
  wall->arcAngle = -kHalfPi;
  LineSeg seg;
  uint8_t isArc = 0;
  ElemEdge edge = FreshEdge();
  EXPECT_FALSE(GetElemEdge(false, &seg, Code(2, 1), w, nullptr, &isArc, &edge));
  EXPECT_EQ(isArc, 1);
  EXPECT_EQ(edge.clockwise, 1);
  EXPECT_COORD(edge.centre, (Coord{2, -2}));  // clockwise from left to right: bulging upwards
  // Not zero, but small enough to count as straight. The edge is made fresh again so that
  // clockwise 0 is a result of this call.
  wall->arcAngle = 0.0001;
  edge = FreshEdge();
  GetElemEdge(false, &seg, Code(1, 1), w, nullptr, &isArc, &edge);
  EXPECT_EQ(isArc, 0);
  EXPECT_EQ(edge.clockwise, 0);
  EXPECT_COORD(seg.end, (Coord{4, 0}));

  int32_t w2 = AddRecord(kWall2Type, 1);
  Rec<Wall2>(kWall2Type, w2)->begC = {1, 1};
  Rec<Wall2>(kWall2Type, w2)->endC = {1, 5};
  // A half turn has its centre in the middle of the chord, here (1, 3), and the positive angle
  // runs counter-clockwise.
  Rec<Wall2>(kWall2Type, w2)->arcAngle = kPi;
  GetElemEdge(false, &seg, Code(56, 1), w2, nullptr, &isArc, &edge);
  EXPECT_EQ(isArc, 1);
  EXPECT_EQ(edge.clockwise, 0);
  EXPECT_COORD(edge.centre, (Coord{1, 3}));
}

TEST_F(ElemEdgesTest, KindsWithoutEdgesClearOnlyTheArcBytes) {
  LineSeg seg{{5, 5}, {6, 6}};
  uint8_t isArc = 1;
  ElemEdge edge = FreshEdge();
  edge.centre = {3, 3};
  // Kind 4 yields no edge: isArc and clockwise become 0, while the segment and the centre keep
  // what the caller had in them.
  EXPECT_FALSE(GetElemEdge(false, &seg, Code(4, 1), 1, nullptr, &isArc, &edge));
  EXPECT_EQ(isArc, 0);
  EXPECT_EQ(edge.clockwise, 0);
  EXPECT_COORD(seg.beg, (Coord{5, 5}));
  EXPECT_COORD(edge.centre, (Coord{3, 3}));
}

TEST_F(ElemEdgesTest, SectionMarkerSegmentsAndDepthLine) {
  int32_t c = AddRecord(kCutPlaneType, 1);
  CutPlane* cp = Rec<CutPlane>(kCutPlaneType, c);
  cp->pointCount = 3;
  cp->pts[0] = {0, 0};
  cp->pts[1] = {4, 0};
  cp->pts[2] = {4, 3};
  cp->depth = 1;
  ef::Write<uint8_t>(cp, ef::kCutPlaneSide, 1);
  LineSeg seg;
  uint8_t isArc = 0;
  ElemEdge edge = FreshEdge();
  // Segments of a marker count from 0, unlike polygon edges, so part 1 runs from pts[1] to pts[2].
  GetElemEdge(false, &seg, Code(6, 1), c, nullptr, &isArc, &edge);
  EXPECT_COORD(seg.beg, (Coord{4, 0}));
  EXPECT_COORD(seg.end, (Coord{4, 3}));
  // Part -1 with kind 37 asks for the depth line: here the first segment moved by the depth of 1,
  // from y = 0 to y = 1.
  GetElemEdge(false, &seg, Code(37, -1), c, nullptr, &isArc, &edge);
  EXPECT_COORD(seg.beg, (Coord{0, 1}));
  EXPECT_COORD(seg.end, (Coord{4, 1}));
  seg = {{9, 9}, {9, 9}};
  GetElemEdge(false, &seg, Code(6, 2), c, nullptr, &isArc, &edge);  // no third segment
  EXPECT_COORD(seg.beg, (Coord{9, 9}));
}

TEST_F(ElemEdgesTest, OldRoofEdgeBetweenNumberedPoints) {
  const Coord pts[5] = {{0, 0}, {1, 1}, {5, 1}, {5, 4}, {1, 4}};
  int32_t net = AddPointBlock(pts, 5);
  int32_t r = AddRecord(kOldRoofType, 1);
  Rec<OldRoof>(kOldRoofType, r)->pointBlock = net;
  Rec<OldRoof>(kOldRoofType, r)->pointCount = 4;
  LineSeg seg;
  uint8_t isArc = 0;
  ElemEdge edge = FreshEdge();
  // The part holds two point numbers, the start in the low byte and the end in the high byte. 4 <<
  // 8 | 2 therefore runs from point 2 to point 4, which need not be neighbours.
  GetElemEdge(false, &seg, Code(14, static_cast<int16_t>(4 << 8 | 2)), r, nullptr, &isArc, &edge);
  EXPECT_COORD(seg.beg, (Coord{5, 1}));
  EXPECT_COORD(seg.end, (Coord{1, 4}));
  Rec<OldRoof>(kOldRoofType, r)->pointCount = 40;  // claims more points than the block holds
  seg = {{9, 9}, {9, 9}};
  // The block's five entries end at point 4, so point 5 does not exist whatever the record claims,
  // and seg is left alone.
  GetElemEdge(false, &seg, Code(14, static_cast<int16_t>(5 << 8 | 1)), r, nullptr, &isArc, &edge);
  EXPECT_COORD(seg.beg, (Coord{9, 9}));
  OldRoof copy;
  std::memcpy(&copy, GetOldRoofRec(r), sizeof copy);
  // The count comes from the block, not from the claimed 40: five entries less the unused first
  // one.
  EXPECT_EQ(GetOldRoofPointCount(&copy), 4);
}

TEST_F(ElemEdgesTest, DimensionChainEdges) {
  int32_t d = AddRecord(kDimType, 1);
  int32_t e[3];
  for (int i = 0; i < 3; ++i) {
    e[i] = AddRecord(kDimElemType, 1);
    Rec<DimElem>(kDimElemType, e[i])->pt = {static_cast<double>(i * 2), 1};
  }
  Rec<Dim>(kDimType, d)->firstDimElem = e[0];
  Rec<DimElem>(kDimElemType, e[0])->nextLink = e[1];
  Rec<DimElem>(kDimElemType, e[1])->nextLink = e[2];
  // The last element points back to the first, passing over the middle one, so the two directions
  // can be told apart.
  Rec<DimElem>(kDimElemType, e[2])->prevLink2 = e[0];
  LineSeg seg;
  uint8_t isArc = 0;
  ElemEdge edge = FreshEdge();
  // Kind 20 spans the whole chain, from the first element's point to the last one's.
  GetElemEdge(false, &seg, Code(20, 1), d, nullptr, &isArc, &edge);
  EXPECT_COORD(seg.beg, (Coord{0, 1}));
  EXPECT_COORD(seg.end, (Coord{4, 1}));
  // Kind 48 ends at the point of the next element.
  GetElemEdge(false, &seg, Code(48, 1), e[1], nullptr, &isArc, &edge);
  EXPECT_COORD(seg.end, (Coord{4, 1}));
  // Kind 49 runs from the element's own point to that of the element in prevLink2.
  GetElemEdge(false, &seg, Code(49, 1), e[2], nullptr, &isArc, &edge);
  EXPECT_COORD(seg.beg, (Coord{4, 1}));
  EXPECT_COORD(seg.end, (Coord{0, 1}));
  Rec<DimElem>(kDimElemType, e[2])->nextLink = e[0];  // a chain running in a circle
  // The walk to the last element must still end. Only the start is checked, because a circle has
  // no last element.
  GetElemEdge(false, &seg, Code(20, 1), d, nullptr, &isArc, &edge);
  EXPECT_COORD(seg.beg, (Coord{0, 1}));
}

TEST_F(ElemEdgesTest, LineAndArcElements) {
  int32_t l = AddRecord(kLineType, 1);
  Rec<Line>(kLineType, l)->beg = {1, 2};
  Rec<Line>(kLineType, l)->end = {3, 4};
  LineSeg seg;
  uint8_t isArc = 1;
  ElemEdge edge = FreshEdge();
  GetElemEdge(false, &seg, Code(26, 1), l, nullptr, &isArc, &edge);
  EXPECT_EQ(isArc, 0);
  EXPECT_COORD(seg.end, (Coord{3, 4}));

  int32_t a = AddRecord(kArcType, 1);
  Arc* arc = Rec<Arc>(kArcType, a);
  arc->centre = {0, 0};
  arc->radius = 2;
  arc->begAng = 0;
  arc->endAng = kHalfPi;
  arc->beg = {2, 0};
  arc->end = {0, 2};
  arc->clockwise = 1;  // the Arc record's clockwise byte
  GetElemEdge(false, &seg, Code(27, 1), a, nullptr, &isArc, &edge);
  EXPECT_EQ(isArc, 1);
  // Compared exactly, since the stored radius and angle are expected back unchanged.
  EXPECT_EQ(edge.radius, 2.0);
  EXPECT_EQ(edge.endAng, kHalfPi);
  EXPECT_EQ(edge.clockwise, 1);
  EXPECT_COORD(seg.beg, (Coord{2, 0}));
  EXPECT_COORD(seg.end, (Coord{0, 2}));
}

// ---------------------------------------------------------------------------------------------
// Area shapes

TEST_F(ElemEdgesTest, RotatedCoordsBox) {
  Box box;
  // With no points the box stays inside out, so the first point of a real list replaces every
  // limit. A null list is allowed with count 0.
  CalcRotCoordsBox(0, nullptr, &box, false, 0);
  EXPECT_EQ(box.xMin, 1e25);
  EXPECT_EQ(box.yMax, -1e25);
  const Coord one{3, -2};
  CalcRotCoordsBox(1, &one, &box, false, 0);
  EXPECT_EQ(box.xMin, 3);
  EXPECT_EQ(box.xMax, 3);
  EXPECT_EQ(box.yMin, -2);
  const Coord pts[2] = {{1, 0}, {2, 1}};
  // A quarter turn takes (1, 0) to (0, 1) and (2, 1) to (-1, 2), hence x from -1 to 0 and y from 1
  // to 2.
  CalcRotCoordsBox(2, pts, &box, true, kHalfPi);
  EXPECT_NEAR(box.xMin, -1, kTol);
  EXPECT_NEAR(box.xMax, 0, kTol);
  EXPECT_NEAR(box.yMin, 1, kTol);
  EXPECT_NEAR(box.yMax, 2, kTol);
}

TEST_F(ElemEdgesTest, AreaShapesGiveCornersBoxesAndRects) {
  AreaShape shape{};
  shape.kind = 2;
  shape.box = {0, 0, 2, 1};
  shape.angle = 0;
  Box box;
  GetAreaShapeBox(&shape, &box);
  EXPECT_TRUE(EqualBox(&box, &shape.box));
  shape.angle = kHalfPi;
  Coord c[4];
  GetAreaShapeCoords(c, &shape);
  // Corner 1 is (2, 0) and corner 2 is (2, 1) before the quarter turn about the origin.
  EXPECT_COORD(c[1], (Coord{0, 2}));
  EXPECT_COORD(c[2], (Coord{-1, 2}));
  GetAreaShapeBox(&shape, &box);
  EXPECT_NEAR(box.xMin, -1, kTol);
  EXPECT_NEAR(box.yMax, 2, kTol);

  // Kind 1 ignores the angle, which is still a quarter turn here: corner 2 stays at (2, 1).
  shape.kind = 1;
  GetAreaShapeCoords(c, &shape);
  EXPECT_COORD(c[2], (Coord{2, 1}));
  // Half a unit per pixel with the origin at (-1, 3). x = 0 maps to (0 + 1) / 0.5 = 2 and x = 2 to
  // 6; y runs downwards, so y = 0 gives bottom (3 - 0) / 0.5 = 6 and y = 1 gives top 4.
  ScreenMapping() = {0.5, 0.5, -1, 3};
  tb::Rect r;
  GetAreaShapeRect(&shape, &r);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.right, 6);
  EXPECT_EQ(r.bottom, 6);
  EXPECT_EQ(r.top, 4);

  shape.kind = 0;
  const Coord pts[3] = {{0, 0}, {5, 1}, {2, -3}};
  shape.points = NewHdl(sizeof pts);
  std::memcpy(*shape.points, pts, sizeof pts);
  shape.count = 3;
  // Kind 0 ignores the angle as well; turned, the points would reach only x = 3.
  GetAreaShapeBox(&shape, &box);
  EXPECT_EQ(box.xMax, 5);
  EXPECT_EQ(box.yMin, -3);
  shape.count = 100;  // more than the handle holds: only what it holds
  // Room for one point more than the handle holds, zeroed so that a write past the third shows.
  Coord out[4] = {};
  GetAreaShapeCoords(out, &shape);
  EXPECT_COORD(out[2], (Coord{2, -3}));
  EXPECT_COORD(out[3], (Coord{0, 0}));
  DisposeHdl(shape.points);

  shape.kind = 3;  // empty: nothing changes
  box = {7, 7, 7, 7};
  GetAreaShapeBox(&shape, &box);
  EXPECT_EQ(box.xMin, 7);
}

}  // namespace

}  // namespace elem_edges_test
