// The 3D picture's view transforms, image panes and drawing-method switch: the transform stack's
// pushes, pops and overflow; fitting and its tolerance; points far outside the picture; the pane
// layout and rectangle ratios; the options word and the passes a drawing method plans.
#include "views3d/view_xforms.h"

#include <gtest/gtest.h>

#include <cmath>

#include "M/store/body_build.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "store/cut_test_bodies.h"
#include "views3d/view_methods.h"
#include "windows/view3d_state.h"

namespace view_xforms_test {

namespace {

class ViewXforms : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel3D();
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    SetView3DImageRect(0, 0, 200, 300);
    SetViewMethodFlags(2, false);
  }
  void TearDown() override {
    ResetEnv3D();
  }
  static ViewXform Entry(int16_t i) { return ViewXformEntries(CurViewXforms())[i]; }
  static void SetTop(ViewXform x) { ViewXformEntries(CurViewXforms())[CurViewXforms()->depth] = x; }
};

bool SameXform(const ViewXform& a, const ViewXform& b) {
  return a.hScale == b.hScale && a.vScale == b.vScale && a.hOffset == b.hOffset && a.vOffset == b.vOffset;
}

TEST_F(ViewXforms, TheStackPushesPopsAndDropsItsSecondEntryWhenFull) {
  ViewXformStack* s = CurViewXforms();
  ASSERT_GE(s->capacity, 4);
  PopView();
  EXPECT_EQ(ViewStackDepth(), 0) << "no pop below the base entry";
  SetTop(ViewXform{2, 2, 0, 0});
  // Fill the stack, each entry told apart by its offset.
  for (int16_t i = 1; i < s->capacity; ++i) {
    PushXform(false);
    SetTop(ViewXform{2, 2, static_cast<float>(i), 0});
  }
  ASSERT_EQ(ViewStackDepth(), s->capacity - 1);
  const ViewXform top = TopViewXform();
  const ViewXform second = Entry(2);
  PushXform(false);
  EXPECT_EQ(ViewStackDepth(), s->capacity - 1);
  EXPECT_TRUE(SameXform(Entry(0), ViewXform{2, 2, 0, 0})) << "the base entry stays";
  EXPECT_TRUE(SameXform(TopViewXform(), top)) << "the top stays";
  EXPECT_TRUE(SameXform(Entry(1), second)) << "entry 1 was dropped, the others moved down";
  PopView();
  EXPECT_EQ(ViewStackDepth(), s->capacity - 2);
  EXPECT_EQ(CurView3DState()->xform.hOffset, TopViewXform().hOffset) << "the view state takes the new top";
  ResetViewStack();
  EXPECT_EQ(ViewStackDepth(), 0);
  EXPECT_FALSE(Has3DViewHistory());
  for (int16_t i = 1; i < s->capacity; ++i) EXPECT_TRUE(SameXform(Entry(i), Entry(0))) << i;
  // A reset push makes the top the base.
  PushXform(false);
  SetTop(ViewXform{5, 5, 1, 1});
  PushXform(true);
  EXPECT_EQ(ViewStackDepth(), 0);
  EXPECT_TRUE(SameXform(Entry(0), ViewXform{5, 5, 1, 1}));
}

TEST_F(ViewXforms, AFitIsPushedOnceAndCentresTheModelBox) {
  const Box plane{-1, -2, 3, 2};  // 4 wide, 4 high
  // The projected model's limits: minimum x, y, z, then maximum x, y, z.
  const double limits[6] = {plane.xMin, plane.yMin, 0, plane.xMax, plane.yMax, 1};
  m3d::SetModelLimits(limits);
  m3d::SetModelSlot(3, m3d::kSlotComplete);
  ASSERT_TRUE(PushFitView(false));
  EXPECT_FALSE(PushFitView(false)) << "the second fit is within the tolerance";
  EXPECT_EQ(ViewStackDepth(), 1);
  // 200 high less two 4-pixel margins holds 4 units: 48 pixels a unit.
  const ViewXform t = TopViewXform();
  EXPECT_NEAR(t.hScale, 48.0, 1e-4);
  int16_t h = 0, v = 0;
  ModelToPix(&h, &v, 1, 0);  // the box centre
  EXPECT_EQ(h, 150);
  EXPECT_EQ(v, 100);
  Box shown{};
  GetPaneModelBox(&shown);
  EXPECT_NEAR(shown.yMax - shown.yMin, (200 - 0.2) / 48.0, 1e-4);
  // A model of one point gets a finite mapping about it.
  const double point[6] = {5, 5, 0, 5, 5, 0};
  m3d::SetModelLimits(point);
  ASSERT_TRUE(PushFitView(false));
  EXPECT_TRUE(std::isfinite(TopViewXform().hScale) && TopViewXform().hScale > 0);
  ModelToPix(&h, &v, 5, 5);
  EXPECT_EQ(h, 150);
  EXPECT_EQ(v, 100);
}

TEST_F(ViewXforms, ZoomingIntoARectangleAndOutOfItGivesTheViewBack) {
  SetTop(ViewXform{10, 10, 20, -150});
  const ViewXform before = TopViewXform();
  // A 150 x 100 rectangle (the image's ratio) at the image's upper left, in upward pixel units.
  ZoomViewToRect(true, 0, -100, 150, 0);
  EXPECT_EQ(ViewStackDepth(), 1);
  EXPECT_NEAR(TopViewXform().hScale, 20, 1e-4) << "twice as large";
  int16_t h = 0, v = 0;
  ModelToPix(&h, &v, -2, 0);  // was pixel (0, 150)... now at the left edge, scaled
  EXPECT_EQ(h, 0);
  ZoomViewToRect(false, 0, -100, 150, 0);
  EXPECT_NEAR(TopViewXform().hScale, before.hScale, 1e-4);
  EXPECT_NEAR(TopViewXform().hOffset, before.hOffset, 1e-3);
  EXPECT_NEAR(TopViewXform().vOffset, before.vOffset, 1e-3);
  // A degenerate rectangle leaves the pushed copy as it was.
  const ViewXform now = TopViewXform();
  ZoomViewToRect(true, 5, 5, 5, 5);
  EXPECT_EQ(ViewStackDepth(), 3);
  EXPECT_TRUE(SameXform(TopViewXform(), now));
  // A pan moves the offsets by pixels.
  PanView3D(7, -3);
  EXPECT_NEAR(TopViewXform().hOffset, now.hOffset + 7, 1e-4);
  EXPECT_NEAR(TopViewXform().vOffset, now.vOffset - 3, 1e-4);
}

// The display scale 1:100 maps a metre to 2834.6456692913 / 100 pixels and keeps the model point
// under the image's centre there.
TEST_F(ViewXforms, AScaleViewKeepsTheModelPointAtTheImageCentre) {
  SetTop(ViewXform{10, 12, 20, -150});
  // The model point at pixel (150, 100), the middle of the 300 x 200 image.
  const double cx = (150 - 20) / 10.0, cy = (-100 + 150) / 12.0;
  ASSERT_TRUE(PushScaleView(100));
  EXPECT_EQ(ViewStackDepth(), 1);
  const ViewXform t = TopViewXform();
  EXPECT_NEAR(t.hScale, 28.346456692913, 28.346456692913 * 1e-6);
  EXPECT_NEAR(t.vScale, 28.346456692913, 28.346456692913 * 1e-6);
  EXPECT_NEAR(cx * t.hScale + t.hOffset, 150, 1e-3);
  EXPECT_NEAR(-(cy * t.vScale + t.vOffset), 100, 1e-3);
  EXPECT_FALSE(PushScaleView(100)) << "the same scale again is within the tolerance";
  EXPECT_EQ(ViewStackDepth(), 1);
  EXPECT_FALSE(PushScaleView(0));
  EXPECT_FALSE(PushScaleView(std::nan("")));
  EXPECT_EQ(ViewStackDepth(), 1);
}

// The three orthographic views of a 10 x 4 x 3 box: each pane (1 the side, y and z; 2 the front, x
// and z; 3 the top, x and y) shows its two extents centred and whole, all at one scale.
TEST_F(ViewXforms, ThreeViewsCentreEachExtentInItsPane) {
  // The body's box taken into the model's box as the model builder does.
  m3d::RecalcBodyBox(cut_test_bodies::AddMesh(cut_test_bodies::BoxMesh(0, 0, 0, 10, 4, 3)));
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
  m3d::GetModelBox(&x0, &x1, &y0, &y1, &z0, &z1);
  ASSERT_EQ(x1 - x0, 10);
  ASSERT_EQ(y1 - y0, 4);
  ASSERT_EQ(z1 - z0, 3);
  SetUpThreeViews();
  const struct {
    int16_t pane;
    double aMin, aMax, bMin, bMax;
  } panes[] = {{1, 0, 4, 0, 3}, {2, 0, 10, 0, 3}, {3, 0, 10, 0, 4}};
  double scale = 0;
  for (const auto& p : panes) {
    SCOPED_TRACE(p.pane);
    tb::Rect r{};
    GetImagePane(p.pane, &r);
    ASSERT_GT(r.right - r.left, 0);
    int16_t h = 0, v = 0;
    ModelToPanePix(p.pane, &h, &v, (p.aMin + p.aMax) / 2, (p.bMin + p.bMax) / 2);
    EXPECT_LE(std::abs(h - (r.left + r.right) / 2), 1);
    EXPECT_LE(std::abs(v - (r.top + r.bottom) / 2), 1);
    int16_t hA = 0, vA = 0, hB = 0, vB = 0;
    ModelToPanePix(p.pane, &hA, &vA, p.aMin, p.bMax);
    ModelToPanePix(p.pane, &hB, &vB, p.aMax, p.bMin);
    EXPECT_GE(hA, r.left);
    EXPECT_LE(hB, r.right);
    EXPECT_GE(vA, r.top);
    EXPECT_LE(vB, r.bottom);
    const double s = static_cast<double>(hB - hA) / (p.aMax - p.aMin);
    if (scale == 0) scale = s;
    EXPECT_NEAR(s, scale, 1.0) << "one scale in every pane";
  }
  EXPECT_GT(scale, 0);
}

TEST_F(ViewXforms, PointsFarOutsideThePictureKeepTheirSide) {
  SetTop(ViewXform{1, 1, 0, 0});
  int16_t h = 0, v = 0;
  ModelToPix(&h, &v, -40000, 0);
  EXPECT_EQ(h, -32767) << "far left stays left";
  ModelToPix(&h, &v, 40000, -40000);
  EXPECT_EQ(h, 32767);
  EXPECT_EQ(v, 32767);
  ModelToPix(&h, &v, -2.5, 2.5);
  EXPECT_EQ(h, -3) << "half away from zero";
  EXPECT_EQ(v, -3);
  int16_t a = 0, b = 0, c = 0, d = 0;
  ClipSegToImage(-500, 10, -400, 20, &a, &b, &c, &d);
  EXPECT_EQ(a, -32767);
  EXPECT_EQ(b, -32767);
  EXPECT_EQ(c, -32767);
  EXPECT_EQ(d, -32767);
  ClipSegToImage(-500, -50, 1000, -50, &a, &b, &c, &d);
  EXPECT_EQ(a, -10) << "clipped to the image widened by 10 pixels";
  EXPECT_EQ(c, 310);
  EXPECT_EQ(b, 50);
}

TEST_F(ViewXforms, PanesSplitTheImageAndRectanglesTakeARatio) {
  SetQuadImagePanes(101, 51);
  const tb::Rect expected[4] = {{26, 51, 51, 101}, {0, 51, 25, 101}, {0, 0, 25, 50}, {26, 0, 51, 50}};
  for (int16_t i = 0; i < 4; ++i) {
    tb::Rect r{};
    GetImagePane(i, &r);
    EXPECT_EQ(r.top, expected[i].top) << i;
    EXPECT_EQ(r.left, expected[i].left) << i;
    EXPECT_EQ(r.bottom, expected[i].bottom) << i;
    EXPECT_EQ(r.right, expected[i].right) << i;
  }
  double xs[4], ys[4];
  SetPaneCentres(300, 200, xs, ys);
  EXPECT_EQ(xs[1], 225);
  EXPECT_EQ(ys[1], -50);

  tb::Rect r{0, 0, 100, 100};
  int16_t margin = 77;
  EXPECT_EQ(FitRectToRatio(0, &margin, 2, 1, &r), 0);
  EXPECT_EQ(margin, 77) << "mode 0 leaves the margin untouched";
  EXPECT_EQ(FitRectToRatio(1, &margin, 2, 1, &r), 2);  // grown sideways to 2:1
  EXPECT_EQ(margin, 50);
  EXPECT_EQ(r.left, -50);
  EXPECT_EQ(r.right, 150);
  r = tb::Rect{0, 0, 100, 100};
  EXPECT_EQ(FitRectToRatio(2, &margin, 2, 1, &r), 4);  // shrunk in height to 2:1
  EXPECT_EQ(r.top, 25);
  EXPECT_EQ(r.bottom, 75);
  const double model[4] = {0, 0, 4, 1};
  r = tb::Rect{0, 0, 100, 100};
  GrowRectToAspect(model, &r);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 100);
}

TEST_F(ViewXforms, TheOptionsWordAndThePassesOfADrawingMethod) {
  SetViewMethodFlags(3, false);
  EXPECT_EQ(SetViewMethodFlags(-1, true), 0x104);
  EXPECT_FALSE(ViewOption3Active()) << "suppressed";
  EXPECT_EQ(SetViewMethodFlags(5, false), 0);
  EXPECT_EQ(SetViewMethodFlags(1, false), kViewOption1);

  int16_t pass = -1, result = -1, text = -1, report = -1;
  // Band hidden lines already done: only the shaded image, and the edges drawn over it.
  m3d::SetModelSlot(kBandHiddenSlot, 8);
  PlanViewPasses(13, false, &pass, &result, &text, &report);
  EXPECT_EQ(pass, 12);
  EXPECT_EQ(result, 11);
  EXPECT_EQ(m3d::GetSlotRun(kShadedImageSlot), 2);
  EXPECT_EQ(m3d::GetSlotRun(kBandHiddenSlot), 0);
  EXPECT_EQ(text, 34);
  EXPECT_EQ(report, 4);
  // Merged polygons done, visible ones not: with option 3 only the vector hidden lines, pass 0.
  m3d::SetModelSlot(kMergePgonSlot, 8);
  m3d::SetModelSlot(kVisiblePgonSlot, 0);
  SetViewMethodFlags(3, false);
  PlanViewPasses(18, false, &pass, &result, &text, &report);
  EXPECT_EQ(pass, 0);
  EXPECT_EQ(result, 18);
  EXPECT_EQ(m3d::GetSlotRun(kVectHiddenSlot), 2);
  EXPECT_EQ(m3d::GetSlotRun(kVisiblePgonSlot), 0);
  EXPECT_EQ(m3d::GetSlotRun(kMergePgonSlot), 0);
  EXPECT_EQ(m3d::GetSlotRun(kShadedImageSlot), 0) << "the earlier request was cleared";
  // Method 10 plans nothing.
  PlanViewPasses(10, true, &pass, &result, &text, &report);
  EXPECT_EQ(pass, 0);
  EXPECT_EQ(result, 10);
  for (int16_t slot = 7; slot <= 11; ++slot) EXPECT_EQ(m3d::GetSlotRun(slot), 0) << slot;

  EXPECT_EQ(CountViewPassSteps(14, true, true, true), 5);
  EXPECT_EQ(CountViewPassSteps(16, false, false, true), 4) << "option 3 active";
  EXPECT_EQ(CountViewPassSteps(12, true, true, true), 2);
  EXPECT_EQ(CountViewPassSteps(10, true, false, true), 1);
}

}  // namespace

}  // namespace view_xforms_test
