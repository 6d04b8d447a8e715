// The pixel primitives of the element drawers: angles, pen widths, wide lines and arcs, arcs as
// point lists, point-list appends, segment clipping and the clip bracket.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "geom/geom_tolerances.h"
#include "geom/view_clipping.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_primitives.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/memory.h"
#include "support/attr_store_reset.h"
#include "database/plan_db.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace plan_primitives_test {

namespace {

using qdtest::R;

class PlanPrimitivesTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    InitDrawProcs();
    ResetDisplayOptions();
    ResetScreenView();
    ResetDrawTarget();
  }
  void TearDown() override {
    ResetDisplayOptions();
    ResetScreenView();
    QuickDrawTest::TearDown();
  }
};

TEST(NormAngle, BringsAnglesIntoZeroToTwoPi) {
  struct Case {
    double in, out;
  };
  const Case cases[] = {{-0.00005, 0.0},          {kTwoPi + 0.00005, kTwoPi}, {-kPi / 2, 3 * kPi / 2},
                        {7 * kPi, kPi},            {0.00009, 0.0},            {kTwoPi, kTwoPi},
                        {kTwoPi + 0.5, 0.5},       {-4 * kTwoPi - 0.25, kTwoPi - 0.25}};
  for (const Case& c : cases) EXPECT_NEAR(NormAngle(c.in), c.out, 1e-9) << c.in;
  EXPECT_EQ(NormAngle(-0.00005), 0.0);
  EXPECT_EQ(NormAngle(kTwoPi + 0.00005), kTwoPi);
  EXPECT_EQ(NormAngle(std::nan("")), 0.0);
  const double far = NormAngle(1e300);
  EXPECT_GE(far, 0.0);
  EXPECT_LE(far, kTwoPi);
}

TEST(RotRectBounds, TurnsAboutTheOriginAndGrowsByTwo) {
  const tb::Rect r = RotRectBounds(R(0, 0, 10, 4), kPi / 2);
  // (x, y) -> (-y, x): x from -4 to 0, y from 0 to 10.
  EXPECT_EQ(r.left, -6);
  EXPECT_EQ(r.right, 2);
  EXPECT_EQ(r.top, -2);
  EXPECT_EQ(r.bottom, 12);
}

TEST_F(PlanPrimitivesTest, PenPixWidthFollowsTheOptionAndTheScale) {
  ResetAttrStore();
  const float widths[] = {2.6f, 0.4f};
  const char* names[] = {"thick", "thin"};
  for (int i = 0; i < 2; ++i) {
    const float w = widths[i];
    uint8_t body[sizeof(PenRec) - sizeof(AttrRecHeader)] = {};
    std::memcpy(body, &w, sizeof w);
    ASSERT_EQ(AddAttrWith(kAttrPen, names[i], 0, body, sizeof body, nullptr), 0);
  }
  // 0.1 m a pixel at 1:100 (0.1 m a paper millimetre): one pixel a millimetre.
  const tb::Rect pix = R(0, 0, 100, 100);
  const Box box{0, 0, 10, 10};
  SetWindowTransform(&pix, &box, nullptr);
  ASSERT_DOUBLE_EQ(GetPixPerMM(), 1.0);
  EXPECT_EQ(GetPenPixWidth(1), 0) << "option off";
  EXPECT_EQ(GetPenWidthMM(1), 0.0) << "option off";
  // The width a plotter draws the pen with is its attribute's, whatever the screen shows.
  EXPECT_NEAR(PenAttrWidthMM(1), 2.6, 1e-6);
  EXPECT_NEAR(PenAttrWidthMM(2), 0.4, 1e-6);
  for (int16_t pen : {0, 3, 100, -1}) EXPECT_EQ(PenAttrWidthMM(pen), 0.0) << pen;
  GetDisplayOptions().trueLineWidths = 1;
  EXPECT_EQ(GetPenPixWidth(1), 3);
  EXPECT_EQ(GetPenPixWidth(2), 0);
  EXPECT_NEAR(GetPenWidthMM(1), 2.6, 1e-6);
  for (int16_t pen : {0, 100, 101, -1}) EXPECT_EQ(GetPenPixWidth(pen), 0) << pen;
  gMiniature() = 1;
  EXPECT_EQ(GetPenPixWidth(1), 0) << "miniatures draw thin";
  gMiniature() = 0;
  ResetAttrStore();
}

TEST_F(PlanPrimitivesTest, PenLineFourUsesPenSizeFiveAFilledBand) {
  // Width 4: the QuickDraw pen hangs right of and below the points.
  DrwPenLine(4, tb::Point{10, 10}, tb::Point{10, 40});
  EXPECT_TRUE(IsInk(20, 13));
  EXPECT_FALSE(IsInk(20, 9));
  EXPECT_FALSE(IsInk(9, 11)) << "no round end";
  EXPECT_TRUE(IsInk(43, 13)) << "the pen's square at the end";
  tb::PenState st{};
  tb::GetPenState(&st);
  EXPECT_EQ(st.pnSize.h, 1) << "the pen size is restored";
  tb::EraseRect(&Map().bounds);
  // Width 5: a band centred on the line with round ends, pen left at the second point.
  DrwPenLine(5, tb::Point{24, 10}, tb::Point{24, 40});
  EXPECT_TRUE(IsInk(20, 22));
  EXPECT_TRUE(IsInk(20, 26));
  EXPECT_FALSE(IsInk(20, 28));
  EXPECT_TRUE(IsInk(8, 24)) << "round end beyond the first point";
  EXPECT_FALSE(IsInk(8, 21)) << "but not the pen's square corner";
  tb::GetPenState(&st);
  EXPECT_EQ(st.pnLoc.h, 40);
  EXPECT_EQ(st.pnSize.h, 1);
}

TEST_F(PlanPrimitivesTest, FullTurnArcsHaveAMultipleOfFourSteps) {
  for (double pixelSize : {0.001, 0.0137, 0.37, 5.0, 0.0, -1.0}) {
    tb::Handle list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(ArcToCoords(Coord{0, 0}, Coord{1, 0}, kTwoPi, &list, &count, pixelSize), 0);
    const int32_t steps = count - 1;
    EXPECT_EQ(steps % 4, 0) << pixelSize;
    EXPECT_GE(steps, 8) << "at least eight steps a turn on screen";
    EXPECT_LE(steps, 512);
    Coord last{};
    std::memcpy(&last, *list + static_cast<size_t>(steps) * 16, 16);
    EXPECT_NEAR(last.x, 1.0, 1e-9);
    EXPECT_NEAR(last.y, 0.0, 1e-9);
    tb::DisposeHandle(list);
  }
  tb::Handle list = nullptr;
  int32_t count = 0;
  ASSERT_EQ(ArcToCoords(Coord{0, 0}, Coord{1, 0}, 1e-7, &list, &count, 0.5), 0);
  EXPECT_EQ(count, 2) << "a tiny arc still has one step";
  tb::DisposeHandle(list);
}

// An arc appended to a list that holds points keeps them, puts begin after them and every step on
// the circle, the same points as the arc made into an empty list; a negative count is refused.
TEST_F(PlanPrimitivesTest, ArcsAppendAfterThePointsOfTheList) {
  const Coord centre{3.0, -2.0}, begin{8.0, -2.0};
  struct Case {
    double sweep, pixelSize;
  };
  for (const Case c : {Case{2.0, 0.05}, Case{-1.0, 0.5}, Case{kTwoPi, 0.01}, Case{0.3, 5.0}}) {
    SCOPED_TRACE(testing::Message() << "sweep " << c.sweep << " pixel " << c.pixelSize);
    tb::Handle alone = nullptr;
    int32_t aloneCount = 0;
    ASSERT_EQ(ArcToCoords(centre, begin, c.sweep, &alone, &aloneCount, c.pixelSize), 0);
    tb::Handle list = nullptr;
    int32_t count = 0;
    const Coord earlier[3] = {{1.0, 1.0}, {2.0, 2.0}, {-7.5, 0.25}};
    for (const Coord& p : earlier) ASSERT_EQ(AddCoordToHdl(&list, &count, p), 0);
    ASSERT_EQ(ArcToCoords(centre, begin, c.sweep, &list, &count, c.pixelSize), 0);
    ASSERT_EQ(count, 3 + aloneCount);
    ASSERT_GE(tb::GetHandleSize(list), static_cast<tb::Size>(count) * 16);
    EXPECT_EQ(std::memcmp(*list, earlier, sizeof earlier), 0);
    EXPECT_EQ(std::memcmp(*list + sizeof earlier, *alone, static_cast<size_t>(aloneCount) * 16), 0);
    for (int32_t i = 0; i < aloneCount; ++i) {
      Coord p{};
      std::memcpy(&p, *alone + static_cast<size_t>(i) * 16, 16);
      EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), 5.0, 1e-9) << i;
      const double turned = c.sweep * i / (aloneCount - 1);
      EXPECT_NEAR(p.x, centre.x + 5.0 * std::cos(turned), 1e-9) << i;
      EXPECT_NEAR(p.y, centre.y + 5.0 * std::sin(turned), 1e-9) << i;
    }
    tb::DisposeHandle(alone);
    tb::DisposeHandle(list);
  }
  tb::Handle list = nullptr;
  int32_t count = -1;
  EXPECT_NE(ArcToCoords(centre, begin, 1.0, &list, &count, 0.5), 0);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(list, nullptr);
}

TEST_F(PlanPrimitivesTest, WideArcsWithBadRadiiDrawSafely) {
  // No rectangle: made from the model centre and radius; 0 and negative radii and huge widths must
  // neither convert out of range nor draw outside the arc's place.
  for (double radius : {0.0, -3.0, 1e300}) {
    FrameArcPen(6, nullptr, Coord{10, 10}, radius, 0, 90);
    FrameArcPen(2, nullptr, Coord{10, 10}, radius, 0, 1e30);
  }
  FrameArcPen(7, nullptr, Coord{20, 20}, std::nan(""), 0, 90);
  tb::EraseRect(&Map().bounds);
  const tb::Rect r = R(10, 10, 40, 40);
  FrameArcPen(6, &r, Coord{}, 0, 0, 90);  // the upper right quarter
  EXPECT_TRUE(IsInk(38, 25));
  EXPECT_FALSE(IsInk(12, 25)) << "the left side is not part of the arc";
}

TEST_F(PlanPrimitivesTest, PointListsGrowInSteps) {
  tb::Handle list = nullptr;
  int32_t count = 0;
  ASSERT_EQ(AddCoordToHdl(&list, &count, Coord{1, 2}), 0);
  EXPECT_EQ(tb::GetHandleSize(list), 10 * 16);
  for (int i = 0; i < 9; ++i) AddCoordToHdl(&list, &count, Coord{0, 0});
  EXPECT_EQ(tb::GetHandleSize(list), 10 * 16);
  AddCoordToHdl(&list, &count, Coord{3, 4});
  EXPECT_EQ(count, 11);
  EXPECT_EQ(tb::GetHandleSize(list), 20 * 16);
  tb::DisposeHandle(list);

  tb::Handle longs = nullptr;
  int32_t n = 0;
  for (int i = 0; i < 11; ++i) AddLongToHdl(&longs, &n, i);
  EXPECT_EQ(n, 11);
  EXPECT_EQ(reinterpret_cast<int32_t*>(*longs)[10], 10);
  tb::DisposeHandle(longs);

  tb::Handle pairs = nullptr;
  int32_t np = 0;
  AddPairToHdl(&pairs, &np, 7, 8);
  AddPairToHdl(&pairs, &np, 9, 10);
  EXPECT_EQ(np, 2);
  EXPECT_EQ(tb::GetHandleSize(pairs), 16);
  EXPECT_EQ(reinterpret_cast<int32_t*>(*pairs)[3], 10);
  tb::DisposeHandle(pairs);
}

// Both forms of the segment clip on one table: the drawers' form answers whether something is
// visible, the 3D views' form whether nothing is left.
TEST(ClipSegToBox, BothFormsOnOneTable) {
  const Box box{0, 0, 10, 10};
  struct Case {
    Coord a, b;
    bool visible;
    Coord ca, cb;
  };
  const Case cases[] = {
      {{2, 2}, {8, 8}, true, {2, 2}, {8, 8}},         // inside
      {{-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},      // across
      {{-5, -5}, {-1, 20}, false, {}, {}},            // left of the box
      {{5, 16}, {16, 5}, false, {}, {}},              // passes the corner outside
      {{-2, 5}, {5, 12}, true, {0, 7}, {3, 10}},      // cuts a corner
      {{5, 5}, {5, 5}, true, {5, 5}, {5, 5}},         // a point inside
  };
  for (const Case& c : cases) {
    Coord a = c.a, b = c.b;
    EXPECT_EQ(ClipSegToBox(&a, &b, &box, false, true), c.visible) << c.a.x << "," << c.a.y;
    double x1 = c.a.x, y1 = c.a.y, x2 = c.b.x, y2 = c.b.y;
    EXPECT_EQ(ClipSegToBox(&box, &x1, &y1, &x2, &y2), !c.visible);
    if (c.visible) {
      EXPECT_NEAR(a.x, c.ca.x, 1e-12);
      EXPECT_NEAR(a.y, c.ca.y, 1e-12);
      EXPECT_NEAR(b.x, c.cb.x, 1e-12);
      EXPECT_NEAR(b.y, c.cb.y, 1e-12);
    }
  }
  // Without writeBack the ends stay; with shrink the box loses 0.002 of its size on each side.
  Coord a{-5, 5}, b{15, 5};
  EXPECT_TRUE(ClipSegToBox(&a, &b, &box, true, false));
  EXPECT_EQ(a.x, -5);
  EXPECT_TRUE(ClipSegToBox(&a, &b, &box, true, true));
  EXPECT_NEAR(a.x, 0.02, 1e-12);
  Coord e{10, 5}, f{10, 8};
  EXPECT_FALSE(ClipSegToBox(&e, &f, &box, true, true)) << "the shrunk box leaves the edge outside";
}

TEST_F(PlanPrimitivesTest, SegmentsClippedToPixelRectangles) {
  // One model unit a pixel, y up from row 100.
  SetScreenMapping(1.0, 1.0, 0.0, 100.0);
  const tb::Rect rect = R(0, 0, 50, 50);
  Coord a{-20, 75}, b{70, 75};  // row 25, from column -20 to 70
  tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  EXPECT_FALSE(ClipSegToPixRect(&rect, &a, &b, &pa, &pb));
  EXPECT_EQ(pa.h, 0);
  EXPECT_EQ(pb.h, 49);
  EXPECT_EQ(pa.v, 25);
  Coord c{60, 75}, d{90, 75};
  tb::Point pc = CoordToPt(c), pd = CoordToPt(d);
  EXPECT_TRUE(ClipSegToPixRect(&rect, &c, &d, &pc, &pd));
  EXPECT_EQ(pc.h, 75) << "both ends take the midpoint";
  EXPECT_EQ(pd.h, 75);
  Coord far1{-1e9, 75}, far2{1e9, 75};
  tb::Point p1 = CoordToPt(far1), p2 = CoordToPt(far2);
  EXPECT_FALSE(ClipSegToWinRect(&far1, &far2, &p1, &p2));
  EXPECT_EQ(p1.h, -(gPixLimit - 1));
  EXPECT_EQ(p2.h, gPixLimit - 1);
}

TEST_F(PlanPrimitivesTest, SaveClipEmptyBlocksDrawingUntilRestored) {
  tb::RgnHandle holder = nullptr;
  SaveClipEmpty(&holder);
  ASSERT_NE(holder, nullptr);
  const tb::Rect r = R(5, 5, 20, 20);
  tb::PaintRect(&r);
  EXPECT_FALSE(IsInk(10, 10));
  RestoreClip(&holder, nullptr);
  EXPECT_EQ(holder, nullptr);
  tb::PaintRect(&r);
  EXPECT_TRUE(IsInk(10, 10));
  tb::EraseRect(&Map().bounds);
  SaveClipEmpty(nullptr);
  const tb::Rect half = R(0, 0, 10, 48);
  RestoreClip(nullptr, &half);
  tb::PaintRect(&r);
  EXPECT_TRUE(IsInk(8, 10));
  EXPECT_FALSE(IsInk(12, 10));
}

TEST_F(PlanPrimitivesTest, RotatedTextRunsAlongItsAngle) {
  MakeWorld(32, R(0, 0, 120, 120));
  tb::TextFont(0);
  tb::TextSize(12);
  tb::MoveTo(60, 60);
  DrawRotText("HHHHHH", 0, 6, nullptr, kPi / 2, 0);
  // Upward text: ink above the pen in a narrow column.
  int inkAbove = 0, inkRight = 0;
  for (int v = 0; v < 120; ++v) {
    for (int h = 0; h < 120; ++h) {
      if (!IsInk(h, v)) continue;
      if (v < 55 && h > 40 && h < 75) ++inkAbove;
      if (h > 75) ++inkRight;
    }
  }
  EXPECT_GT(inkAbove, 20);
  EXPECT_EQ(inkRight, 0);
  EXPECT_EQ(emu::GetTextAngle(), 0.0f) << "upright again afterwards";
}

}  // namespace

}  // namespace plan_primitives_test
