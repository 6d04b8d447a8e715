// Edge snap on the edges read back from the element records: section lines, spline segments, old roof
// nets, angle and linear dimensions, hotspot lists, and arcs and circles drawn as ellipses; the points
// on them under the locks, their perpendicular feet and tangent points, and their crossings.
#include "tools/edge_snap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/splines.h"
#include "platform/toolbox/memory.h"
#include "plandraw/draw_target.h"
#include "support/database_fixture.h"
#include "tools/coord_lock.h"
#include "tools/cursor_snap.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "tools/tool_startup.h"
#include "support/cur_win_rig.h"
#include "shell/main_loop.h"
#include "tools/input_feedback.h"

namespace edge_snap_test {

namespace {

// The rectangle is top, left, bottom, right, so points that go through the grid need x from 0 to
// 360 and y from 0 down to -200. The tests that call GetSnapEdge or TestSnapEdge with a reference
// do not look anything up in the grid, which is why some of their records lie at positive y.
constexpr tb::Rect kGrid{0, 0, 200, 360};  // 10 x 10 pixels a cell; model x = h, y = -v
constexpr double kPi = 3.14159265358979323846;

// The cast is unchecked: T has to be the layout of the record type asked for, and the index has to
// be that of an existing record.
template <typename T>
T* R(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The ellipse as the plan drawing draws it: the point at parameter t.
struct DrawnEllipse {
  Coord centre;
  // The half axes and the turn in radians. In terms of a record's fields, along is the radius and
  // across is the radius divided by the axis ratio: radius 40 with ratio 2 gives 40 and 20, with
  // ratio 0.5 it gives 40 and 80.
  double along, across, rot;
  // t is the ellipse parameter, not the direction seen from the centre: with half axes 40 and 20
  // and no turn, t = pi/4 lies about 26.6 degrees above the long axis, not 45. The point is built
  // on the unturned axes first, then rotated and moved to the centre.
  Coord At(double t) const {
    const double x = along * std::cos(t), y = across * std::sin(t);
    return Coord{centre.x + x * std::cos(rot) - y * std::sin(rot), centre.y + x * std::sin(rot) + y * std::cos(rot)};
  }
  // The derivative of At by t. It points towards growing t and is not of unit length, so a caller
  // that needs a distance along it has to normalise it first.
  Coord Deriv(double t) const {
    const double x = -along * std::sin(t), y = across * std::cos(t);
    return Coord{x * std::cos(rot) - y * std::sin(rot), x * std::sin(rot) + y * std::cos(rot)};
  }
  double Implicit(Coord p) const {
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    const double u = dx * std::cos(rot) + dy * std::sin(rot), v = -dx * std::sin(rot) + dy * std::cos(rot);
    return u * u / (along * along) + v * v / (across * across) - 1.0;
  }
};

const std::vector<Coord> kHotspots{{1, 1}, {2, 1}, {2, 2}};
bool ReadHotspots(int32_t key, int16_t n, Coord* out) {
  // Answering false past the last point is how the end of the list is told. With three points,
  // edge 2 starts at the last one and closes back to point 0. On false, out is left as it was.
  if (key != 5 || n < 0 || n >= static_cast<int16_t>(kHotspots.size())) return false;
  *out = kHotspots[static_cast<size_t>(n)];
  return true;
}

// Fails the empty work handles of the spline searches, nothing else.
tb::MemFault FailNewHandle(tb::MemCall call, tb::Size requested) {
  return call == tb::MemCall::kNewHandle && requested == 0 ? tb::MemFault::kFail : tb::MemFault::kNone;
}

// Each test adds records and then takes one of two ways in. GetSnapEdge and TestSnapEdge are
// called directly with a reference to check how an edge is read and how a point is found on it;
// Mark followed by Snap goes through the grid as a cursor would, which also decides between edge,
// crossing, foot and tangent. Locks, the reference point and the input state are globals, so they
// are reset on both sides of a test.
class EdgeSnapTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    // Spline points and old roof nets are kept in memo blocks beside the records, so AddSpline and
    // AddOldRoof depend on this heap.
    InitMemoHeap();
    ResetScreenMapping();
    ResetDrawTarget();
    ResetSnapInputs();
    ResetCoordLock();
    cur_.Use(20, false);  // a floor plan window current
    // The cursors the tests expect to snap are set closer than this to their target. The farthest
    // are those on the ellipse with a half axis of 80, where 4 percent beyond the curve is about 3
    // units.
    SnapInputs().gravity = 4;
    ASSERT_TRUE(NewSnapGridMap());
    ASSERT_TRUE(InitSnapGrid(&kGrid));
    // Snap passes this set on every call, so that no element kind is filtered out.
    FullTypeSet(&all_);
  }
  void TearDown() override {
    // The fault hook and the hotspot reader are cleared here as well as in the tests, because a
    // failed ASSERT leaves a test early and would otherwise carry them into the next one.
    tb::SetMemFaultHook(nullptr);
    SetLibHotspotReader(nullptr);
    DisposeSnapGrid();
    DisposeSnapGridMap();
    ResetSnapInputs();
    ResetCoordLock();
    // The test of feet and tangent points switches these two globals to the input of a further
    // point; left so, they could change what a later test snaps to.
    LoopState() = MainLoopState{};
    PointInputKind() = 0;
    cur_.Drop();
    DatabaseFixture::TearDown();
  }
  CurWinRig cur_;

  static int32_t AddLine(Coord a, Coord b) {
    const int32_t i = AddRecord(kLineType, 1);
    R<Line>(kLineType, i)->beg = a;
    R<Line>(kLineType, i)->end = b;
    return i;
  }
  // An Arc (type kArcType) or Circ record; flag, ratio and turn are the ellipse fields.
  static int32_t AddCurve(ElemTypeCode type, Coord centre, double r, uint8_t flag, double ratio, double turn) {
    const int32_t i = AddRecord(type, 1);
    // Circles are written through the Arc layout too, so the fields set here must lie at the same
    // offsets in a Circ record.
    Arc* a = R<Arc>(type, i);
    a->centre = centre;
    a->radius = r;
    a->elliptic = flag;
    a->axisAngle = turn;
    a->axisRatio = ratio;
    return i;
  }
  static int32_t AddSpline(const std::vector<Coord>& pts, const std::vector<SplineDir>& dirs, bool closed) {
    const int32_t block = NewBezierMemoInd();
    // The block takes sizes in bytes, not counts, and needs one direction entry for each point.
    EXPECT_TRUE(PutBezierMemoPtrs(block, pts.data(), dirs.data(), static_cast<int32_t>(pts.size() * sizeof(Coord)),
                                  static_cast<int32_t>(dirs.size() * sizeof(SplineDir))));
    const int32_t i = AddRecord(kSplineType, 1);
    R<Spline>(kSplineType, i)->bezier = block;
    // The first of these bytes marks the spline as closed, which adds a segment from the last
    // point to the first: three points then give segments 0, 1 and 2 instead of 0 and 1.
    R<Spline>(kSplineType, i)->bytes104[0] = closed ? 1 : 0;
    return i;
  }
  // A straight two-point spline: handles a third of the chord along it.
  static int32_t AddStraightSpline(Coord a, Coord b) {
    const double len = Dist(a, b), ang = std::atan2(b.y - a.y, b.x - a.x);
    // An entry holds the handle length towards the previous point, the one towards the next point
    // and the direction in radians. From (0, -50) to (60, -50) the handles are 20 long at angle 0,
    // which puts the control points at x = 0, 20, 40 and 60. The outer handles of the two ends are
    // 0.
    return AddSpline({a, b}, {{0, len / 3, ang}, {len / 3, 0, ang}}, false);
  }
  static int32_t AddSmoothSpline(const std::vector<Coord>& pts) {
    std::vector<SplineDir> dirs(pts.size(), SplineDir{0, 0, 0});
    // The directions start zeroed and are computed from the points. Between its points the curve
    // bends, so the tests get points on it from EvalSplineCoord instead of writing them down.
    EXPECT_TRUE(CalcSplineDirs(pts.data(), dirs.data(), static_cast<int32_t>(pts.size()), false));
    return AddSpline(pts, dirs, false);
  }
  // An old roof whose net holds the given points as vertices 1..n; pointCount as stored.
  static int32_t AddOldRoof(const std::vector<Coord>& vertices, int16_t pointCount) {
    // Slot 0 is a filler that makes the vertices count from 1; the ends array has an entry for it
    // too. An edge naming vertex 0 is therefore expected to be refused although the slot exists.
    std::vector<Coord> coords{Coord{0, 0}};
    coords.insert(coords.end(), vertices.begin(), vertices.end());
    const std::vector<int16_t> ends(coords.size(), 0);
    const int16_t neighbours[1] = {0};
    const int16_t pairs[2] = {0, 0};
    const tb::Handle h[4] = {nullptr, nullptr, nullptr, nullptr};
    const void* const p[4] = {coords.data(), ends.data(), neighbours, pairs};
    const int32_t bytes[4] = {static_cast<int32_t>(coords.size() * sizeof(Coord)),
                              static_cast<int32_t>(ends.size() * sizeof(int16_t)), sizeof neighbours, sizeof pairs};
    const int32_t block = NewNetMemoInd();
    EXPECT_TRUE(WriteNetMemo(block, h, p, bytes));
    const int32_t i = AddRecord(kOldRoofType, 1);
    R<OldRoof>(kOldRoofType, i)->pointBlock = block;
    // Stored as given and not derived from the block, so that a test can make the record claim
    // more vertices than the block holds.
    R<OldRoof>(kOldRoofType, i)->pointCount = pointCount;
    return i;
  }
  static int32_t AddCutPlane(const std::vector<Coord>& pts, int16_t pointCount, double depth) {
    const int32_t i = AddRecord(kCutPlaneType, 1);
    CutPlane* cp = R<CutPlane>(kCutPlaneType, i);
    // Copying stops at the ten points the record has room for, while pointCount is stored
    // unchecked. A count of 11 can thus be tested without writing past the array.
    for (size_t k = 0; k < pts.size() && k < 10; ++k) cp->pts[k] = pts[k];
    cp->pointCount = pointCount;
    cp->depth = depth;
    cp->bytes60[2] = 1;  // the markers on the left of the line
    return i;
  }
  static int32_t AddAngDim(Coord vertex, Coord leg1End, Coord leg2End, uint8_t belowPi, double radius) {
    const int32_t i = AddRecord(kAngDimType, 1);
    AngDim* d = R<AngDim>(kAngDimType, i);
    d->vertex = vertex;
    d->leg1End = leg1End;
    d->leg2End = leg2End;
    // With 1 the arc runs from the first leg to the second, with 0 from the second to the first;
    // the leg ends give only the directions, as the arc's ends lie at the radius from the vertex.
    d->belowPi = belowPi;
    d->radius = radius;
    return i;
  }
  // A linear dimension whose chain runs through the points; next gives the last element's link.
  static int32_t AddDim(const std::vector<Coord>& pts, bool loop = false) {
    const int32_t dim = AddRecord(kDimType, 1);
    std::vector<int32_t> elems;
    for (const Coord& p : pts) {
      const int32_t e = AddRecord(kDimElemType, 1);
      R<DimElem>(kDimElemType, e)->pt = p;
      R<DimElem>(kDimElemType, e)->dim = dim;
      elems.push_back(e);
    }
    // The elements are linked in a second pass, once all their indices are known. A link of 0 ends
    // the chain; with loop set the last element points back to the first, so a reader that waits
    // only for 0 would go round without end.
    for (size_t k = 0; k + 1 < elems.size(); ++k) R<DimElem>(kDimElemType, elems[k])->nextLink = elems[k + 1];
    if (!elems.empty()) R<DimElem>(kDimElemType, elems.back())->nextLink = loop ? elems.front() : 0;
    R<Dim>(kDimType, dim)->firstDimElem = elems.empty() ? 0 : elems.front();
    return dim;
  }

  // Puts the reference into the cells around a model point, as a drawer crossing it would.
  static void Mark(SnapRef ref, Coord at) {
    // The diagonal has nothing to do with the element's real shape. It only brings the reference
    // into the cells near the point, so an exact result has to come from the element's record.
    const Coord a{at.x - 2, at.y - 2}, b{at.x + 2, at.y + 2};
    AddSnapSegment(CoordToPt(a), CoordToPt(b), a, b, ref);
  }

  SnapResult Snap(Coord at, Coord* coord, SnapRef* hit) {
    // The cursor goes in twice, as the pixel it falls on and as the unrounded model point, with
    // modelPtValid declaring the latter usable. coord is both that input and the place of the
    // result.
    tb::Point pt = CoordToPt(at);
    *coord = at;
    SnapInputs().modelPtValid = true;
    return SnapCursorPt(&pt, coord, nullptr, &all_, hit, false, false);
  }

  TypeSet all_{};
};

TEST_F(EdgeSnapTest, EveryEdgeKindIsReadFromItsRecord) {
  const int32_t cut = AddCutPlane({{0, 0}, {10, 0}, {10, 10}}, 3, 5);
  const std::vector<SplineDir> straight{{0.0, 1.0 / 3, 0.0}, {1.0 / 3, 1.0 / 3, 0.0}, {1.0 / 3, 0.0, 0.0}};
  const int32_t open = AddSpline({{0, 0}, {1, 0}, {2, 0}}, straight, false);
  const int32_t closed = AddSpline({{0, 0}, {1, 0}, {2, 0}}, straight, true);
  const int32_t roof = AddOldRoof({{0, 0}, {5, 0}, {5, 5}}, 3);
  // Both leg ends are 10 from the vertex, but the arc has radius 4: its ends are expected at (24,
  // 20) and (20, 24).
  const int32_t ang = AddAngDim({20, 20}, {30, 20}, {20, 30}, 1, 4);
  const int32_t angTurned = AddAngDim({20, 20}, {30, 20}, {20, 30}, 0, 4);
  const int32_t dim = AddDim({{0, 0}, {3, 0}, {7, 0}});
  const int32_t ellipse = AddCurve(kCircType, {50, 50}, 8, 1, 2, 0.3);
  // With a turn of 0.3 this point is not on the drawn ellipse. It is expected back unchanged: the
  // edge carries the record's end points as stored, and the circle carries the radius along the
  // axis, 8.
  R<Circ>(kCircType, ellipse)->beg = {58, 50};
  R<Circ>(kCircType, ellipse)->end = {58, 50};
  const int32_t ellArc = AddCurve(kArcType, {50, 50}, 8, 1, 2, 0);
  R<Arc>(kArcType, ellArc)->beg = {58, 50};
  R<Arc>(kArcType, ellArc)->end = {50, 54};
  SetLibHotspotReader(ReadHotspots);

  struct Case {
    const char* what;
    SnapRef ref;
    int16_t shape;
    LineSeg seg;
    Circle circle;
  };
  // The last number but one of a reference selects the part. For an old roof it packs both
  // vertices, 3 * 256 + 1 = 769 being vertices 1 and 3; when the high byte is 0, the flag holds
  // the second vertex instead. The section's depth line is -1: the first segment moved by the
  // depth of 5 to its left, from y = 0 to y = 5.
  const Case cases[] = {
      {"section segment 0", {6, 0, 0, cut}, kEdgeStraight, {{0, 0}, {10, 0}}, {}},
      {"section segment 1", {6, 0, 1, cut}, kEdgeStraight, {{10, 0}, {10, 10}}, {}},
      {"section depth line", {6, 0, -1, cut}, kEdgeStraight, {{0, 5}, {10, 5}}, {}},
      {"spline segment 1", {9, 0, 0, open}, kEdgeSpline, {{0, 0}, {1, 0}}, {}},
      {"spline segment 2", {9, 0, 1, open}, kEdgeSpline, {{1, 0}, {2, 0}}, {}},
      {"closing segment of a closed spline", {9, 0, 2, closed}, kEdgeSpline, {{2, 0}, {0, 0}}, {}},
      {"old roof edge 1-3 packed in the sub-index", {14, 0, 3 * 256 + 1, roof}, kEdgeStraight, {{0, 0}, {5, 5}}, {}},
      {"old roof edge 1-2 with the flag byte", {14, 2, 1, roof}, kEdgeStraight, {{0, 0}, {5, 0}}, {}},
      {"angle dimension arc", {19, 0, 0, ang}, kEdgeArc, {{24, 20}, {20, 24}}, {{20, 20}, 4}},
      {"angle dimension arc, legs the other way", {19, 0, 0, angTurned}, kEdgeArc, {{20, 24}, {24, 20}}, {{20, 20}, 4}},
      {"linear dimension line", {20, 0, 0, dim}, kEdgeStraight, {{0, 0}, {7, 0}}, {}},
      {"hotspot list edge 0", {24, 0, 0, 5}, kEdgeStraight, {{1, 1}, {2, 1}}, {}},
      {"hotspot list closing edge", {24, 0, 2, 5}, kEdgeStraight, {{2, 2}, {1, 1}}, {}},
      {"elliptic circle", {30, 0, 0, ellipse}, kEdgeEllipse, {{58, 50}, {58, 50}}, {{50, 50}, 8}},
      {"elliptic arc", {28, 0, 0, ellArc}, kEdgeEllipse, {{58, 50}, {50, 54}}, {{50, 50}, 8}},
  };
  for (const Case& c : cases) {
    // Both outputs start zeroed and both are compared in every case, so straight edges and splines
    // also have to leave the circle at zero.
    LineSeg seg{};
    Circle circle{};
    EXPECT_EQ(GetSnapEdge(c.ref, &seg, &circle), c.shape) << c.what;
    EXPECT_NEAR(seg.beg.x, c.seg.beg.x, 1e-9) << c.what;
    EXPECT_NEAR(seg.beg.y, c.seg.beg.y, 1e-9) << c.what;
    EXPECT_NEAR(seg.end.x, c.seg.end.x, 1e-9) << c.what;
    EXPECT_NEAR(seg.end.y, c.seg.end.y, 1e-9) << c.what;
    EXPECT_NEAR(circle.centre.x, c.circle.centre.x, 1e-9) << c.what;
    EXPECT_NEAR(circle.centre.y, c.circle.centre.y, 1e-9) << c.what;
    EXPECT_NEAR(circle.radius, c.circle.radius, 1e-9) << c.what;
  }
}

TEST_F(EdgeSnapTest, BrokenOrMissingPartsGiveNoEdge) {
  const int32_t cut = AddCutPlane({{0, 0}, {10, 0}, {10, 10}}, 3, 5);
  // The two points stored are good ones, so only the count can be the ground for refusing this
  // record.
  const int32_t tooMany = AddCutPlane({{0, 0}, {10, 0}}, 11, 5);
  const int32_t single = AddCutPlane({{0, 0}}, 1, 5);
  const int32_t spline = AddStraightSpline({0, 0}, {10, 0});
  const int32_t deleted = AddStraightSpline({0, 0}, {10, 0});
  // The index stays inside the table and the point block is still there; the state alone has to
  // rule the element out.
  SetRecState(kSplineType, deleted, -1);
  const int32_t noBlock = AddRecord(kSplineType, 1);
  R<Spline>(kSplineType, noBlock)->bezier = 9999;
  // The record says ten vertices, the block holds three.
  const int32_t roof = AddOldRoof({{0, 0}, {5, 0}, {5, 5}}, 10);
  const int32_t flatAng = AddAngDim({20, 20}, {30, 20}, {20, 30}, 1, 0);
  // Comparisons with NaN are false, so a test such as radius <= 0 would let this one through. The
  // check has to demand a radius that is greater than 0.
  const int32_t nanAng = AddAngDim({20, 20}, {30, 20}, {20, 30}, 1, std::numeric_limits<double>::quiet_NaN());
  const int32_t lonely = AddDim({{0, 0}});
  const int32_t flat = AddCurve(kCircType, {50, 50}, 0, 1, 2, 0);

  struct Case {
    const char* what;
    SnapRef ref;
  };
  // The reference 4 * 256 + 1 asks for vertex 4, which the record's count of ten allows but its
  // three-vertex block does not; 2 * 256 has vertex 0 in its low byte. The hotspot case uses the
  // key that is answered elsewhere, but no reader is installed in this test.
  const Case cases[] = {
      {"section segment past the last point", {6, 0, 2, cut}},
      {"section line with a point count past 10", {6, 0, 0, tooMany}},
      {"section line of one point", {6, 0, -1, single}},
      {"section index 0", {6, 0, 0, 0}},
      {"section index past the table", {6, 0, 0, 99}},
      {"spline segment past the last", {9, 0, 1, spline}},
      {"negative spline segment", {9, 0, -1, spline}},
      {"deleted spline", {9, 0, 0, deleted}},
      {"spline without its point block", {9, 0, 0, noBlock}},
      {"old roof vertex the block does not hold", {14, 0, 4 * 256 + 1, roof}},
      {"old roof vertex 0", {14, 0, 2 * 256, roof}},
      {"angle dimension of radius 0", {19, 0, 0, flatAng}},
      {"angle dimension of no radius", {19, 0, 0, nanAng}},
      {"dimension chain of one point", {20, 0, 0, lonely}},
      {"hotspot list without the editor", {24, 0, 0, 5}},
      {"ellipse of radius 0", {30, 0, 0, flat}},
  };
  for (const Case& c : cases) {
    LineSeg seg{};
    Circle circle{};
    EXPECT_EQ(GetSnapEdge(c.ref, &seg, &circle), kEdgeNone) << c.what;
    Coord out{};
    // Several of these elements have a point at (0, 0), right under the cursor, so a refusal
    // cannot be put down to distance.
    EXPECT_FALSE(TestSnapEdge(c.ref, nullptr, false, Coord{0, 0}, &out)) << c.what;
  }
  // A chain that runs back to its first element ends there.
  const int32_t loop = AddDim({{0, 0}, {3, 0}}, true);
  LineSeg seg{};
  Circle circle{};
  EXPECT_EQ(GetSnapEdge(SnapRef{20, 0, 0, loop}, &seg, &circle), kEdgeStraight);
  EXPECT_EQ(seg.beg.x, 0.0);
  EXPECT_EQ(seg.end.x, 3.0);
}

TEST_F(EdgeSnapTest, CirclesSnapOnTheCurveTheyAreDrawnAs) {
  struct Case {
    const char* what;
    uint8_t flag;
    double ratio, turn;
    DrawnEllipse drawn;  // centre (100, -100), radius 40
  };
  const Coord c{100, -100};
  // The half axis across is 40 / 2 = 20 or 40 / 0.5 = 80. The last four cases fix the thresholds:
  // a turn of 0.00005 counts as none, and a clear flag, a ratio of 1 or a ratio near 0 gives a
  // plain circle. Applying such a tiny turn would shift the result by far more than the 1e-9
  // allowed.
  const Case cases[] = {
      {"ellipse of ratio 2 turned by 0.5", 1, 2, 0.5, {c, 40, 20, 0.5}},
      {"ellipse of ratio 0.5, not turned", 1, 0.5, 0, {c, 40, 80, 0}},
      {"a turn of 0.00005 is drawn unturned", 1, 2, 0.00005, {c, 40, 20, 0}},
      {"ellipse flag clear: a circle", 0, 2, 0.5, {c, 40, 40, 0}},
      {"ratio 1: a circle", 1, 1, 0.5, {c, 40, 40, 0}},
      {"ratio 0.00005: a circle", 1, 0.00005, 0.5, {c, 40, 40, 0}},
  };
  for (const Case& k : cases) {
    const int32_t circ = AddCurve(kCircType, c, 40, k.flag, k.ratio, k.turn);
    for (double t : {0.3, 1.9, 4.0}) {
      const Coord on = k.drawn.At(t);
      // Just outside the drawn curve, on the ray from the centre.
      const Coord cursor{c.x + 1.04 * (on.x - c.x), c.y + 1.04 * (on.y - c.y)};
      Coord out{};
      ASSERT_TRUE(TestSnapEdge(SnapRef{30, 0, 0, circ}, nullptr, false, cursor, &out)) << k.what << " t " << t;
      // Without a lock the result lies on the ray from the centre through the cursor. The nearest
      // point of an ellipse would be a slightly different one and would miss this tolerance.
      EXPECT_NEAR(out.x, on.x, 1e-9) << k.what << " t " << t;
      EXPECT_NEAR(out.y, on.y, 1e-9) << k.what << " t " << t;
    }
  }
}

TEST_F(EdgeSnapTest, EllipticArcsCountOnlyWithinTheirParameterRange) {
  const Coord c{100, -100};
  const DrawnEllipse drawn{c, 40, 20, 0.4};
  struct Case {
    const char* what;
    double begAng, endAng;
    uint8_t whole;
    double t;
    bool passes;
  };
  // The angles are ellipse parameters, and a begin greater than the end means that the range runs
  // through 0: from 3pi/2 to pi/4 it holds 0.1 but not pi. A whole figure ignores the range.
  const Case cases[] = {
      {"inside 0 .. pi/2", 0, kPi / 2, 0, kPi / 4, true},
      {"outside 0 .. pi/2", 0, kPi / 2, 0, kPi, false},
      {"drawn whole", 0, kPi / 2, 1, kPi, true},
      {"a range through 0", 3 * kPi / 2, kPi / 4, 0, 0.1, true},
      {"before a range through 0", 3 * kPi / 2, kPi / 4, 0, kPi, false},
  };
  for (const Case& k : cases) {
    const int32_t arc = AddCurve(kArcType, c, 40, 1, 2, 0.4);
    Arc* a = R<Arc>(kArcType, arc);
    a->begAng = k.begAng;
    a->endAng = k.endAng;
    // The end points are kept in step with the angles, as in a record that agrees with itself.
    a->beg = drawn.At(k.begAng);
    a->end = drawn.At(k.endAng);
    a->wholeFigure = k.whole;
    const Coord on = drawn.At(k.t);
    const Coord cursor{c.x + 1.04 * (on.x - c.x), c.y + 1.04 * (on.y - c.y)};
    Coord out{};
    // In the refused cases the cursor is just 1.6 units off the full ellipse, so it is the range
    // and not the distance that turns it down.
    EXPECT_EQ(TestSnapEdge(SnapRef{28, 0, 0, arc}, nullptr, false, cursor, &out), k.passes) << k.what;
    if (k.passes) {
      EXPECT_NEAR(Dist(out, on), 0.0, 1e-9) << k.what;
    }
  }
}

TEST_F(EdgeSnapTest, LocksHoldOnEllipsesAndSplines) {
  const Coord c{100, -100};
  const DrawnEllipse drawn{c, 40, 20, kPi / 6};
  const int32_t circ = AddCurve(kCircType, c, 40, 1, 2, kPi / 6);
  // The global parameter is a whole number at each point, and its whole part is the segment in the
  // reference: 1.4 lies on segment 1, between (220, -80) and (240, -100), and 2.6 on segment 2.
  const int32_t spline = AddSmoothSpline({{200, -100}, {220, -80}, {240, -100}, {260, -120}, {280, -100}});
  // The centre of the distance lock and the origin of the angle lock, 40 above the centre of the
  // ellipse.
  CoordLockVars().inputRelRef = Coord{100, -60};
  struct Case {
    const char* what;
    int16_t lock;
    double value;
    SnapRef ref;
    double t;  // ellipse: the parameter near which the cursor is; spline: the global parameter
  };
  // The spline searches work to a hundredth of a pixel.
  const Case cases[] = {
      {"x lock on the ellipse", kLockX, 0, {30, 0, 0, circ}, 1.2},
      {"y lock on the ellipse", kLockY, 0, {30, 0, 0, circ}, 2.5},
      {"distance lock on the ellipse", kLockDist, 0, {30, 0, 0, circ}, 1.3},
      {"angle lock on the ellipse", kLockAngle, 0, {30, 0, 0, circ}, 2.0},
      {"x lock on the spline", kLockX, 0, {9, 0, 1, spline}, 1.4},
      {"y lock on the spline", kLockY, 0, {9, 0, 2, spline}, 2.6},
      {"distance lock on the spline", kLockDist, 0, {9, 0, 1, spline}, 1.5},
  };
  for (const Case& k : cases) {
    Coord on{};
    const bool onSpline = k.ref.kind == 9;
    if (onSpline) {
      tb::Handle ph = nullptr, dh = nullptr;
      // The two handles are the test's to dispose of once the point has been evaluated.
      ASSERT_TRUE(GetBezierMemo(R<Spline>(kSplineType, spline)->bezier, &ph, &dh));
      EvalSplineCoord(reinterpret_cast<Coord**>(ph), reinterpret_cast<SplineDir**>(dh), &on, k.t);
      tb::DisposeHandle(ph);
      tb::DisposeHandle(dh);
    } else {
      on = drawn.At(k.t);
    }
    // The lock's value is taken from a point of the curve, the cursor set 2 units off it.
    const CoordLockState& l = CoordLockVars();
    // Working back from a known point makes sure that the lock meets the curve there. It can meet
    // it elsewhere too, as a vertical line cuts an ellipse twice, so the cursor near this point
    // also checks which meeting is chosen.
    double value = 0;
    switch (k.lock) {
      case kLockX: value = on.x; break;
      case kLockY: value = on.y; break;
      case kLockDist: value = Dist(on, l.inputRelRef); break;
      // The angle lock takes degrees, measured at the reference point, whereas atan2 gives
      // radians.
      default: value = std::atan2(on.y - l.inputRelRef.y, on.x - l.inputRelRef.x) * 180 / kPi; break;
    }
    SetCoordLockValue(k.lock, value);
    const Coord cursor{on.x + 1.5, on.y - 1.5};
    Coord out{};
    ASSERT_TRUE(TestSnapEdge(k.ref, nullptr, false, cursor, &out)) << k.what;
    EXPECT_NEAR(Dist(out, on), 0.0, onSpline ? 1e-4 : 1e-9) << k.what;
    // The locked coordinate has to come out as the lock's value even on the spline, where the
    // search along the curve is held to a looser tolerance.
    if (k.lock == kLockX) {
      EXPECT_NEAR(out.x, value, 1e-9) << k.what;
    }
    SetCoordLock(kLockNone);
  }
}

TEST_F(EdgeSnapTest, SplineLocksNeedAWorkHandle) {
  const int32_t spline = AddStraightSpline({0, -50}, {60, -50});
  SetCoordLockValue(kLockX, 20);
  Coord out{};
  tb::SetMemFaultHook(FailNewHandle);
  EXPECT_FALSE(TestSnapEdge(SnapRef{9, 0, 0, spline}, nullptr, false, Coord{21, -51}, &out));
  tb::SetMemFaultHook(nullptr);
  // The same call with memory available succeeds, which shows that the refusal before it came from
  // the handle alone.
  ASSERT_TRUE(TestSnapEdge(SnapRef{9, 0, 0, spline}, nullptr, false, Coord{21, -51}, &out));
  EXPECT_NEAR(out.x, 20.0, 1e-9);
  EXPECT_NEAR(out.y, -50.0, 1e-9);
}

TEST_F(EdgeSnapTest, AxisPointsOfCirclesAndEllipticArcsAreExact) {
  // Quarter units keep these points off whole pixels. A snap that returned the registered pixel
  // would be off by about a quarter unit or more, so the 1e-9 check passes only if the point is
  // worked out from the record.
  const Coord c{100.25, -100.25};
  const DrawnEllipse drawn{c, 40, 20, 0.5};
  const int32_t circ = AddCurve(kCircType, c, 40, 1, 2, 0.5);
  const int32_t plain = AddCurve(kCircType, Coord{250.25, -100.25}, 30, 0, 2, 0.5);
  const int32_t arc = AddCurve(kArcType, c, 40, 1, 2, 0.5);
  struct Case {
    const char* what;
    uint8_t kind;
    int16_t sub;
    int32_t index;
    Coord want;
  };
  // For the circle, sub-index 0 is the centre and 1 to 4 are the quarter turns along the ellipse's
  // own axes; for the arc, 5 and 7 are the two points across the axis. The plain circle has a turn
  // of 0.5 stored but its flag clear, so its point 2 is straight above the centre: -100.25 + 30 =
  // -70.25.
  const Case cases[] = {
      {"centre", 29, 0, circ, c},
      {"along the axis", 29, 1, circ, drawn.At(0)},
      {"across the axis", 29, 2, circ, drawn.At(kPi / 2)},
      {"back along the axis", 29, 3, circ, drawn.At(kPi)},
      {"back across the axis", 29, 4, circ, drawn.At(3 * kPi / 2)},
      {"plain circle, top", 29, 2, plain, Coord{250.25, -70.25}},
      {"elliptic arc, across the axis", 27, 5, arc, drawn.At(kPi / 2)},
      {"elliptic arc, back across", 27, 7, arc, drawn.At(3 * kPi / 2)},
  };
  for (const Case& k : cases) {
    ResetSnapGrid(&kGrid);
    AddSnapPoint(CoordToPt(k.want), SnapKey{k.kind, 0, k.sub}, k.index);
    Coord coord{};
    SnapRef hit{};
    const tb::Point pix = CoordToPt(k.want);
    // Adding 0.0 turns the integer pixel into a double, which the braces would otherwise refuse as
    // a narrowing conversion.
    Snap(Coord{pix.h + 0.0, -pix.v + 0.0}, &coord, &hit);  // the registered pixel, not the point itself
    EXPECT_EQ(hit.kind, k.kind) << k.what;
    EXPECT_NEAR(coord.x, k.want.x, 1e-9) << k.what;
    EXPECT_NEAR(coord.y, k.want.y, 1e-9) << k.what;
  }
}

TEST_F(EdgeSnapTest, CrossingsOfEllipsesSplinesAndLines) {
  struct Case {
    std::string what;
    SnapRef a, b;
    Coord want;
  };
  std::vector<Case> cases;
  {
    // An unturned ellipse about (100, -100), 40 along x and 20 across.
    const int32_t e = AddCurve(kCircType, {100, -100}, 40, 1, 2, 0);
    const int32_t vertical = AddLine({120, -60}, {120, -140});
    // At x = 120 the line is 20 from the centre, half of the 40 along, so y is off by 20 * sqrt(1
    // - 0.25), about 17.3. The lower crossing at about -117.3 is far from the cursor and must not
    // be taken.
    cases.push_back({"ellipse and line", {30, 0, 0, e}, {26, 0, 0, vertical}, {120, -100 + 20 * std::sqrt(0.75)}});
    // x^2/1600 + y^2/400 = 1 and x^2 + y^2 = 900.
    const int32_t circle = AddCurve(kCircType, {100, -100}, 30, 0, 1, 0);
    // Putting y^2 = 900 - x^2 into the ellipse gives x^2 * 3 / 1600 = 1.25, hence x^2 = 2000 / 3.
    // The crossing wanted is about 25.8 to the right of the centre and 15.3 above it; the other
    // three mirror it.
    const double x = std::sqrt(2000.0 / 3), y = std::sqrt(900 - 2000.0 / 3);
    cases.push_back({"ellipse and circle", {30, 0, 0, e}, {30, 0, 0, circle}, {100 + x, -100 + y}});
    // Turned a quarter: 20 wide in x, 40 high in y.
    const int32_t upright = AddCurve(kCircType, {250, -100}, 40, 1, 2, kPi / 2);
    const int32_t across = AddLine({200, -100}, {300, -100});
    cases.push_back({"turned ellipse and line", {30, 0, 0, upright}, {26, 0, 0, across}, {270, -100}});
  }
  {
    const int32_t s = AddStraightSpline({0, -170}, {90, -170});
    const int32_t line = AddLine({20, -150}, {20, -190});
    cases.push_back({"spline and line", {9, 0, 0, s}, {26, 0, 0, line}, {20, -170}});
    const int32_t circle = AddCurve(kCircType, {60, -170}, 10, 0, 1, 0);
    // The circle cuts the spline at x = 50 and x = 70; the cursor placed beside the first decides.
    cases.push_back({"spline and circle", {9, 0, 0, s}, {30, 0, 0, circle}, {50, -170}});
    const int32_t s2 = AddStraightSpline({80, -150}, {80, -190});
    cases.push_back({"spline and spline", {9, 0, 0, s}, {9, 0, 0, s2}, {80, -170}});
    const int32_t e = AddCurve(kCircType, {300, -170}, 20, 1, 2, 0);
    const int32_t s3 = AddStraightSpline({300, -150}, {300, -190});
    cases.push_back({"spline and ellipse", {9, 0, 0, s3}, {30, 0, 0, e}, {300, -160}});
  }
  for (const Case& k : cases) {
    // The grid is emptied for each case, so that only the two references marked next can be
    // crossed with each other.
    ResetSnapGrid(&kGrid);
    Mark(k.a, k.want);
    Mark(k.b, k.want);
    Coord coord{};
    SnapRef hit{};
    EXPECT_EQ(Snap(Coord{k.want.x + 1.5, k.want.y - 1}, &coord, &hit), kSnapIntersection) << k.what;
    EXPECT_NEAR(coord.x, k.want.x, 1e-6) << k.what;
    EXPECT_NEAR(coord.y, k.want.y, 1e-6) << k.what;
  }

  // Two segments of one section line meet at its corner: never crossed with each other.
  ResetSnapGrid(&kGrid);
  const int32_t cut = AddCutPlane({{200, -30}, {230, -30}, {230, -10}}, 3, 5);
  Mark(SnapRef{6, 0, 0, cut}, Coord{230, -30});
  Mark(SnapRef{6, 0, 1, cut}, Coord{230, -30});
  Coord coord{};
  SnapRef hit{};
  // The corner is about 2.2 from the cursor, within the gravity of 4, yet the result is the foot
  // on the nearer segment: (228, -31) goes up to y = -30 and keeps its x.
  EXPECT_EQ(Snap(Coord{228, -31}, &coord, &hit), kSnapOnEdge);
  EXPECT_EQ(hit.kind, 6);
  EXPECT_NEAR(coord.x, 228.0, 1e-9);
  EXPECT_NEAR(coord.y, -30.0, 1e-9);
}

TEST_F(EdgeSnapTest, FeetAndTangentPointsOnEllipsesAndSplines) {
  // Feet and tangent points are taken from an earlier point of the same input, inputRefCoord, so
  // the input state has to say that a further point is wanted.
  LoopState().furtherPointInput = 1;  // a further point is being input
  PointInputKind() = 1;
  const Coord c{100, -100};
  const DrawnEllipse drawn{c, 40, 20, 0.3};
  const int32_t circ = AddCurve(kCircType, c, 40, 1, 2, 0.3);
  const int32_t spline = AddSmoothSpline({{200, -100}, {220, -80}, {240, -100}, {260, -120}, {280, -100}});
  tb::Handle ph = nullptr, dh = nullptr;
  ASSERT_TRUE(GetBezierMemo(R<Spline>(kSplineType, spline)->bezier, &ph, &dh));
  Coord** pts = reinterpret_cast<Coord**>(ph);
  SplineDir** dirs = reinterpret_cast<SplineDir**>(dh);

  struct Case {
    const char* what;
    SnapRef ref;
    double t;       // where the wanted point lies (ellipse parameter or spline parameter)
    bool tangent;
    double off;     // how far the reference point lies: along the right-hand normal, or back along the tangent
    double tol;     // the spline searches work to a hundredth of a pixel
  };
  const Case cases[] = {
      {"foot on the ellipse, from outside", {30, 0, 0, circ}, 1.0, false, 30, 1e-9},
      {"foot on the ellipse, from inside", {30, 0, 0, circ}, 4.0, false, -5, 1e-9},
      {"tangent point on the ellipse", {30, 0, 0, circ}, 2.2, true, 60, 1e-9},
      {"foot on the spline", {9, 0, 1, spline}, 1.4, false, 10, 0.01},
      {"tangent point on the spline", {9, 0, 1, spline}, 1.5, true, 60, 0.01},
  };
  for (const Case& k : cases) {
    Coord on{}, d{};
    if (k.ref.kind == 9) {
      EvalSplineCoord(pts, dirs, &on, k.t);
      EvalSplineTangent(pts, dirs, &d, k.t, false, true);
    } else {
      on = drawn.At(k.t);
      d = drawn.Deriv(k.t);
    }
    // Brings the direction to length 1, so that off is a distance in model units whatever the
    // speed of the parameter.
    const double len = std::hypot(d.x, d.y);
    const Coord u{d.x / len, d.y / len};
    // For a tangent the reference is moved back along the tangent, so the line from it touches the
    // curve at the wanted point. For a foot it is moved along (u.y, -u.x), the normal to the
    // right. The ellipse runs counter-clockwise, so 30 puts it outside and -5 inside.
    CoordLockVars().inputRefCoord =
        k.tangent ? Coord{on.x - k.off * u.x, on.y - k.off * u.y} : Coord{on.x + k.off * u.y, on.y - k.off * u.x};
    ResetSnapGrid(&kGrid);
    Mark(k.ref, on);
    Coord coord{};
    SnapRef hit{};
    EXPECT_EQ(Snap(Coord{on.x + 1.5, on.y + 1}, &coord, &hit), k.tangent ? kSnapTangent : kSnapPerpendicular) << k.what;
    EXPECT_NEAR(Dist(coord, on), 0.0, k.tol) << k.what;
  }
  tb::DisposeHandle(ph);
  tb::DisposeHandle(dh);
}

TEST_F(EdgeSnapTest, OldRoofEdgeHitsKeepBothNetPoints) {
  const int32_t roof = AddOldRoof({{10, -10}, {50, -10}, {50, -50}}, 3);
  // The two spellings of one edge: 3 * 256 + 2 = 770 holds both vertices in the sub-index, while
  // the second form has vertex 3 in the flag and 2 in the sub-index. The hit has to report both in
  // the packed form with the flag cleared, so later code meets a single form.
  for (const SnapRef ref : {SnapRef{14, 0, 3 * 256 + 2, roof}, SnapRef{14, 3, 2, roof}}) {
    ResetSnapGrid(&kGrid);
    Mark(ref, Coord{50, -30});
    Coord coord{};
    SnapRef hit{};
    EXPECT_EQ(Snap(Coord{51.5, -30}, &coord, &hit), kSnapOnEdge);
    EXPECT_EQ(hit.kind, 14);
    EXPECT_EQ(hit.sub, 3 * 256 + 2) << "net point 2 in the low byte, 3 in the high byte";
    EXPECT_EQ(hit.flag, 0);
    EXPECT_NEAR(coord.x, 50.0, 1e-9);
    EXPECT_NEAR(coord.y, -30.0, 1e-9);
  }
}

}  // namespace

}  // namespace edge_snap_test
