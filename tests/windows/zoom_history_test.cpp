// The drawing extent (the filter by story, layer and state, the margins, arcs and dimension markers)
// and the zoom history with the view commands that push on it.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "geom/splines.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/misc.h"
#include "shell/main_loop.h"
#include "windows/extent_services.h"
#include "windows/scroll_bars.h"
#include "windows/view_contexts.h"
#include "windows/windows_fixture.h"
#include "windows/zoom_history.h"

namespace zoom_history_test {

namespace {

// Puts each test on the activated plan window at the same known start: a history with one entry,
// 40 x 20, which is also the shown rectangle, and no elements added yet. The tests add records
// through the helpers, call the extent or view commands, then read the result back from the
// history, the shown rectangle and the drawn box. These are global state, so a test that repeats a
// command must first reset what the previous round left.
class ZoomHistory : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ActivateWin(plan_, true);
    // The order is top, left, bottom, right. With this 2 : 1 shape a 20 x 10 box needs no
    // widening, so the margin can be checked by itself.
    gDrawRect() = tb::Rect{0, 0, 100, 200};  // twice as wide as high
    CurDrawScale() = DrawScaleRec{100, 0.1};
    LiveView& v = GetLiveView();
    v.zoomCount = 1;
    // Entry 0 is the base of the history and must agree with the shown rectangle, as the tests
    // compare new views against either one.
    v.zoomHist[0] = Box{0, 0, 40, 20};
    ShownRect() = v.zoomHist[0];
    ResetScrollBars();
  }
  void TearDown() override {
    ResetScrollBars();
    DisposeDispLists();
    WindowsFixture::TearDown();
  }

  // The record is copied out, filled and copied back, so nothing depends on how the table aligns
  // its bytes. T must be the record type that belongs to the type code, as nothing here checks it.
  // The fill is a plain function pointer, so a lambda passed to it cannot capture.
  template <typename T>
  static int32_t Add(ElemTypeCode type, void (*fill)(T*), int8_t state = 1, int16_t story = 0) {
    const int32_t ind = AddRecord(type, state, 0, story);
    EXPECT_GT(ind, 0);
    T rec;
    std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
    fill(&rec);
    std::memcpy(GetElemRec(type, ind), &rec, sizeof rec);
    return ind;
  }
  static int32_t AddLine(Coord a, Coord b, int8_t state = 1, int16_t story = 0) {
    const int32_t ind = AddRecord(kLineType, state, 0, story);
    Line l;
    std::memcpy(&l, GetLineRec(ind), sizeof l);
    l.beg = a;
    l.end = b;
    std::memcpy(GetLineRec(ind), &l, sizeof l);
    return ind;
  }
  // With test set the result is the raw box of the elements; without it the box is fitted to the
  // drawing area and given its margin, and the drawn box state is updated as well.
  static Box Extent(bool test) {
    Box b{};
    GetDrawingExtent(test, &b);
    return b;
  }
  static void ExpectBox(const Box& got, const Box& want, const char* what) {
    EXPECT_NEAR(got.xMin, want.xMin, 1e-9) << what;
    EXPECT_NEAR(got.yMin, want.yMin, 1e-9) << what;
    EXPECT_NEAR(got.xMax, want.xMax, 1e-9) << what;
    EXPECT_NEAR(got.yMax, want.yMax, 1e-9) << what;
  }
};

TEST_F(ZoomHistory, AnEmptyPlanHasTheZeroBoxOrTheShownRectangle) {
  ExpectBox(Extent(true), Box{0, 0, 0, 0}, "test");
  // Set beforehand so that the 0 expected below proves the call cleared it.
  DrawnBoxValid() = 1;
  ExpectBox(Extent(false), ShownRect(), "not test");
  EXPECT_EQ(DrawnBoxValid(), 0);
}

TEST_F(ZoomHistory, TheExtentIsWidenedToTheDrawingAreaAndByATwentieth) {
  AddLine(Coord{0, 0}, Coord{10, 4});
  // The line alone reaches only to (10, 4); the hotspot stretches the box to 20 x 10, which shows
  // that both kinds of element count.
  Add<Hot>(kHotType, [](Hot* h) { h->pt = Coord{20, 10}; });
  ExpectBox(Extent(true), Box{0, 0, 20, 10}, "the raw box");
  ExpectBox(Extent(false), Box{-1, -0.5, 21, 10.5}, "5 % on each side");
  EXPECT_EQ(DrawnBoxValid(), 1);
  ExpectBox(DrawnBox(), Box{0, 0, 20, 10}, "the drawn box takes the raw box");
  // A square drawing area widens the box about its centre first.
  gDrawRect() = tb::Rect{0, 0, 100, 100};
  // 20 x 10 becomes 20 x 20 about the centre height 5, so y runs from -5 to 15. The margin is then
  // 5 % of 20, not of 10, which gives -6 to 16.
  ExpectBox(Extent(false), Box{-1, -6, 21, 16}, "square, then 5 % of the fitted size");
}

TEST_F(ZoomHistory, OnlyLiveElementsOnTheStoryAndOnShownLayersCount) {
  struct Case {
    const char* what;
    int8_t state;
    int16_t story;
    bool hideLayer;
  };
  const Case cases[] = {
      {"deleted", -1, 0, false}, {"another story", 1, 3, false}, {"hidden layer", 1, 0, true}};
  // In each case the line differs from a counted one in a single respect, so a box other than zero
  // points to the one filter that failed.
  for (const Case& c : cases) {
    const int32_t ind = AddLine(Coord{0, 0}, Coord{10, 4}, c.state, c.story);
    // The hidden case relies on new records lying on layer 1, the layer whose flags are changed
    // here.
    char* layer = GetAttrRec(kAttrLayer, 1);
    ASSERT_NE(layer, nullptr);
    int16_t flags;
    std::memcpy(&flags, layer + offsetof(AttrRecHeader, flags), sizeof flags);
    const int16_t saved = flags;
    if (c.hideLayer) flags |= kLayerHidden;
    std::memcpy(layer + offsetof(AttrRecHeader, flags), &flags, sizeof flags);
    ExpectBox(Extent(true), Box{0, 0, 0, 0}, c.what);
    // The flags are put back and the line is given state 0 before the next round. Otherwise the
    // line of the last case would count again once its layer is shown, and spoil the hotspot check
    // below.
    std::memcpy(GetAttrRec(kAttrLayer, 1) + offsetof(AttrRecHeader, flags), &saved, sizeof saved);
    SetRecState(kLineType, ind, 0);
  }
  // Fills count only with state exactly 1.
  const int32_t fill = AddRecord(kHatchType, 2);
  ASSERT_GT(fill, 0);
  Add<Hot>(kHotType, [](Hot* h) { h->pt = Coord{3, 3}; });
  // A single point gives a box of no size, which is still distinct from the zero box of an empty
  // plan.
  ExpectBox(Extent(true), Box{3, 3, 3, 3}, "a fill of state 2 and a hotspot");
}

TEST_F(ZoomHistory, AnArcPassingNinetyDegreesReachesTheTopOfItsCircle) {
  // The arc runs from 30 to 120 degrees. Its ends lie at heights 2.5 and about 4.33, so a box of
  // the end points alone would miss the top at 5. The lowest point is the start and the leftmost
  // is the end, at -2.5.
  Add<Arc>(kArcType, [](Arc* a) {
    a->centre = Coord{0, 0};
    a->radius = 5;
    a->axisRatio = 1;
    a->beg = Coord{5 * std::cos(M_PI / 6), 5 * std::sin(M_PI / 6)};
    a->end = Coord{5 * std::cos(2 * M_PI / 3), 5 * std::sin(2 * M_PI / 3)};
  });
  const Box b = Extent(true);
  EXPECT_NEAR(b.yMax, 5.0, 1e-12);
  EXPECT_NEAR(b.yMin, 2.5, 1e-12);
  EXPECT_NEAR(b.xMin, -2.5, 1e-12);
}

TEST_F(ZoomHistory, ASplineCountsByItsCurveNotByItsPoints) {
  // From (0, 0) leaving upwards to (10, 0) arriving downwards: the curve rises above its points.
  const Coord pts[2] = {{0, 0}, {10, 0}};
  const SplineDir dirs[2] = {{4, 4, M_PI / 2}, {4, 4, -M_PI / 2}};
  InitMemoHeap();
  const int32_t memo = NewBezierMemoInd();
  // The sizes are in bytes, not in points. The record holds only the memo's number, so the points
  // must be stored before the spline can refer to them.
  ASSERT_TRUE(PutBezierMemoPtrs(memo, pts, dirs, sizeof pts, sizeof dirs));
  const int32_t ind = AddRecord(kSplineType, 1);
  Spline sp;
  std::memcpy(&sp, GetElemRec(kSplineType, ind), sizeof sp);
  sp.bezier = memo;
  std::memcpy(GetElemRec(kSplineType, ind), &sp, sizeof sp);
  // The highest point of the curve, sampled.
  Coord* p = const_cast<Coord*>(pts);
  // The casts only satisfy the parameter types. Both arrays are const objects, so the called
  // function must do no more than read through these pointers.
  SplineDir* d = const_cast<SplineDir*>(dirs);
  CubicCoeffs c{};
  GetSplineSegCoeffs(&p, &d, 0, 1, &c);
  double top = 0.0;
  // Near the top the curve is flat, so the sampling error shrinks with the square of the 1/10000
  // step and stays below the 1e-6 allowed further down.
  for (int i = 0; i <= 10000; ++i) top = std::max(top, EvalCubic(&c, i / 10000.0).y);
  // Both points lie at height 0. Without a clearly higher top the comparison below would also
  // accept a box made from the points alone.
  ASSERT_GT(top, 1.0);
  const Box b = Extent(true);
  EXPECT_NEAR(b.yMax, top, 1e-6);
  EXPECT_NEAR(b.xMin, 0, 1e-9);
  EXPECT_NEAR(b.xMax, 10, 1e-9);
}

TEST_F(ZoomHistory, ALinearDimensionKeepsRoomForItsMarkers) {
  struct Case {
    uint8_t markerKind;
    Coord dir;
    double hx, hy;  // half-extents about the end points; marker 2 mm at 1:100 is m = 0.2
  };
  // 2 mm at 1:100 is 200 mm, hence m = 0.2. Across the dimension's direction the room is 0.75 m =
  // 0.15 in all three cases; along it the factor depends on the marker kind: 0.08 for kind 0, 0.18
  // for kind 13 and 0.0978 for kind 2.
  const Case cases[] = {
      {0, Coord{1, 0}, 0.2 * 0.2 + 0.04, 0.75 * 0.2},   // horizontal: the long half-extent vertical
      {13, Coord{0, 1}, 0.75 * 0.2, 0.7 * 0.2 + 0.04},  // vertical: the long one horizontal
      {2, Coord{1, 0}, 0.289 * 0.2 + 0.04, 0.75 * 0.2},
  };
  for (const Case& c : cases) {
    // Fresh tables for each case, as the previous dimension would otherwise still widen the box.
    DisposeElemTables();
    ASSERT_TRUE(NewElemTables());
    const int32_t a = AddRecord(kDimElemType, 1);
    const int32_t b = AddRecord(kDimElemType, 1);
    const int32_t dim = AddRecord(kDimType, 1);
    Dim d;
    std::memcpy(&d, GetDimRec(dim), sizeof d);
    d.dir = c.dir;
    d.markerSize = 2;
    d.markerByte = c.markerKind;
    // The dimension names the first element of a chain, a leads to b, and 0 ends it. Each element
    // also points back to its dimension, so both directions must be filled in.
    d.firstDimElem = a;
    std::memcpy(GetDimRec(dim), &d, sizeof d);
    const Coord pts[2] = {Coord{0, 0}, Coord{10 * c.dir.x, 10 * c.dir.y}};
    for (int i = 0; i < 2; ++i) {
      const int32_t ind = i == 0 ? a : b;
      DimElem e;
      std::memcpy(&e, GetDimElemRec(ind), sizeof e);
      e.dim = dim;
      e.pt = pts[i];
      e.nextLink = i == 0 ? b : 0;
      std::memcpy(GetDimElemRec(ind), &e, sizeof e);
    }
    const Box got = Extent(true);
    EXPECT_NEAR(got.xMin, -c.hx, 1e-12) << int(c.markerKind);
    EXPECT_NEAR(got.yMin, -c.hy, 1e-12) << int(c.markerKind);
    EXPECT_NEAR(got.xMax, pts[1].x + c.hx, 1e-12) << int(c.markerKind);
    EXPECT_NEAR(got.yMax, pts[1].y + c.hy, 1e-12) << int(c.markerKind);
  }
}

TEST_F(ZoomHistory, TheTwentyFirstPushDropsEntryOneAndKeepsTheBase) {
  // With the base these would make 21 entries, one over the limit of 20. The pushes are 41 to 60
  // wide; 41 is lost, so entry 1 is 42 and entry 19 is 60.
  for (int i = 1; i <= 20; ++i) EXPECT_TRUE(PushZoomRect(Box{0, 0, 40.0 + i, 20}));
  EXPECT_EQ(ZoomHistoryLength(), 20);
  EXPECT_DOUBLE_EQ(ZoomHistoryEntry(0).xMax, 40) << "the base stays";
  EXPECT_DOUBLE_EQ(ZoomHistoryEntry(1).xMax, 42) << "the first push was dropped";
  EXPECT_DOUBLE_EQ(ZoomHistoryEntry(19).xMax, 60);
  EXPECT_DOUBLE_EQ(ShownRect().xMax, 60);
  Box viewed{};
  ASSERT_TRUE(GetWinViewRect(plan_, &viewed));
  EXPECT_DOUBLE_EQ(viewed.xMax, 60) << "the window's view follows the live history";
}

TEST_F(ZoomHistory, PushingTheTopAgainChangesNothing) {
  const Box top = ShownRect();
  struct Case {
    double dx;
    bool pushed;
  };
  // The first two differences count as the same rectangle and the third as a new one, so the
  // tolerance lies between 5e-13 and 1e-11.
  const Case cases[] = {{0.0, false}, {5e-13, false}, {1e-11, true}};
  for (const Case& c : cases) {
    const int16_t before = ZoomHistoryLength();
    // Taken anew in each round, so the difference is always measured from the current top.
    Box r = ZoomHistoryEntry(static_cast<int16_t>(before - 1));
    r.xMin += c.dx;
    EXPECT_EQ(PushZoomRect(r), c.pushed) << c.dx;
    EXPECT_EQ(ZoomHistoryLength(), before + (c.pushed ? 1 : 0)) << c.dx;
  }
  (void)top;
}

TEST_F(ZoomHistory, FitIfNeededPushesOnlyForADrawingOutOfViewOrAFarTooLargeView) {
  AddLine(Coord{0, 0}, Coord{20, 10});
  Box e{};
  // The drawing is 20 x 10, so this is the box from (-1, -0.5) to (21, 10.5), 22 wide. The third
  // view below is 400 wide, about 18 times that, while the first is less than twice as wide.
  GetDrawingExtent(false, &e);
  struct Case {
    Box shown;
    bool force;
    bool pushed;
  };
  const Case cases[] = {
      {Box{-5, -5, 35, 15}, false, false},   // holds the drawing
      {Box{5, 0, 45, 20}, false, true},      // the drawing sticks out on the left
      {Box{-200, -100, 200, 100}, false, true},  // more than six times as wide
      {Box{-5, -5, 35, 15}, true, true},     // forced
  };
  for (const Case& c : cases) {
    // Drops the entry an earlier case pushed. Setting the shown rectangle adds none, so a length
    // of 2 can only come from the fit.
    GetLiveView().zoomCount = 1;
    SetShownRect(c.shown);
    ZoomToFitIfNeeded(c.force, false);
    EXPECT_EQ(ZoomHistoryLength(), c.pushed ? 2 : 1);
    if (c.pushed) ExpectBox(ShownRect(), e, "the extent is shown");
  }
}

TEST_F(ZoomHistory, ActualSizeAndScaleChanges) {
  // The expected sizes come from the window's own rectangle, not from the drawing area set by the
  // fixture.
  const tb::Rect area = GetWinDrawRect(CurWin(), 0);
  Box actual{};
  GetActualSizeRect(&actual);
  // At 100 % one screen pixel is one pixel of paper, 1:100 of the model.
  EXPECT_NEAR(actual.xMax - actual.xMin, (area.right - area.left) * GetScreenPixelSize() * 100, 1e-9);
  EXPECT_NEAR((actual.xMin + actual.xMax) / 2, 20, 1e-9) << "about the centre of the shown rectangle";

  AddLine(Coord{2, 3}, Coord{12, 9});
  ShowActualSizeAtTop();
  // The new view replaces the shown rectangle without adding an entry to the history.
  EXPECT_EQ(ZoomHistoryLength(), 1);
  EXPECT_NEAR(ShownRect().xMin, 2 - 0.5, 1e-12) << "5 % of the width to the left";
  EXPECT_NEAR(ShownRect().yMax, 9, 1e-12);
  EXPECT_NEAR(ShownRect().xMax - ShownRect().xMin, actual.xMax - actual.xMin, 1e-9);

  const Box before = ShownRect();
  // Going from 1:100 to 1:200, the same paper covers twice the model length, so the view doubles
  // in width about an unchanged centre.
  ZoomForScaleChange(100, 200);
  EXPECT_NEAR(ShownRect().xMax - ShownRect().xMin, 2 * (before.xMax - before.xMin), 1e-9);
  EXPECT_NEAR((ShownRect().xMin + ShownRect().xMax) / 2, (before.xMin + before.xMax) / 2, 1e-9);
  EXPECT_NEAR((ShownRect().xMax - ShownRect().xMin) / (ShownRect().yMax - ShownRect().yMin),
              static_cast<double>(area.right - area.left) / (area.bottom - area.top), 1e-9)
      << "fitted to the drawing area";
}

TEST_F(ZoomHistory, TheExtentsModuleStartsWithoutAPendingPointOrADrawnBox) {
  // Everything is first given a value other than its starting one, so the checks cannot pass
  // without the reset.
  SetPendingZoomPoint(Coord{1, 2});
  DrawnBox() = Box{0, 0, 5, 5};
  DrawnBoxValid() = 1;
  InitExtentsModule();
  EXPECT_FALSE(IsZoomPointPending());
  EXPECT_EQ(DrawnBoxValid(), 0);
  EXPECT_EQ(DrawnBox().xMax, 0.0);
}

TEST_F(ZoomHistory, ZoomingInOnAPendingPointTakesAQuarterOrBeepsAtTheLimit) {
  SetCurWin(plan_);
  const tb::Rect area = GetWinDrawRect(plan_, 0);
  // The base is fitted to the window first, so that the ratio of the widths measures the zoom and
  // not a change of shape.
  FitBoxToRect(&GetLiveView().zoomHist[0], &area);
  SetShownRect(GetLiveView().zoomHist[0]);
  const Box shown = ShownRect();
  SetWindowTransform(&area, &shown, plan_);
  SetPendingZoomPoint(Coord{(shown.xMin + shown.xMax) / 2, (shown.yMin + shown.yMax) / 2});
  tb::ResetSysBeepCount();
  // With a point pending the command zooms in about it and uses it up, so a further zoom needs a
  // new point.
  DoZoomCommand(6);
  EXPECT_FALSE(IsZoomPointPending());
  EXPECT_EQ(tb::GetSysBeepCount(), 0);
  EXPECT_EQ(ZoomHistoryLength(), 2);
  EXPECT_NEAR((ShownRect().xMax - ShownRect().xMin) / (shown.xMax - shown.xMin), 0.25, 0.02);

  // A view already a ten-thousandth of a metre wide is not zoomed in further.
  const Box tiny{0, 0, 0.0002, 0.0002 * (area.bottom - area.top) / (area.right - area.left)};
  // The height follows the window's proportions. A further quarter would be 0.00005 wide, which
  // the command refuses with a beep.
  ASSERT_TRUE(PushZoomRect(tiny));
  SetWindowTransform(&area, &tiny, plan_);
  // Read after the push of the tiny view, so only the command could still change it.
  const int16_t count = ZoomHistoryLength();
  SetPendingZoomPoint(Coord{0.0001, tiny.yMax / 2});
  DoZoomCommand(6);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(ZoomHistoryLength(), count) << "the view is left";
}

TEST_F(ZoomHistory, TheRedrawAfterAScrollPushesTheTargetAndEndsTheScroll) {
  SetCurWin(plan_);
  // One scroll is under way, with a target 5 to the right of the base. The key '/' pushes that
  // target and lowers the count to 0; the later '.' finds the target already on top and the count
  // already at 0, and changes neither.
  NestedScrollCount() = 1;
  ScrollTarget() = Box{5, 0, 45, 20};
  DoZoomKey(plan_, 'x');
  EXPECT_EQ(ZoomHistoryLength(), 1) << "only the keys '.' and '/'";
  DoZoomKey(plan_, '/');
  EXPECT_EQ(ZoomHistoryLength(), 2);
  EXPECT_DOUBLE_EQ(ShownRect().xMin, 5);
  EXPECT_EQ(NestedScrollCount(), 0);
  DoZoomKey(plan_, '.');
  EXPECT_EQ(ZoomHistoryLength(), 2) << "the same target again pushes nothing";
  EXPECT_EQ(NestedScrollCount(), 0) << "not below 0";
}

}  // namespace

}  // namespace zoom_history_test
