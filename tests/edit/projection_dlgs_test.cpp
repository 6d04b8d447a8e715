// The projection dialogs answered as a user would: the view keyframe list (store with a name,
// delete, the selection, the frame counts), the parallel projection dialog (kinds, the compass, an
// axis end dragged, axis fields edited, the view angle turning the axes, the keyframe list cancelled),
// the axes preview (refused axes, the house's faces by screen depth) and the run between the
// perspective and parallel dialogs with its Cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "M/store/env_record.h"
#include "M/store/view3d_access.h"
#include "base/number_texts.h"
#include "geom/sun_position.h"
#include "planfile/view_keyframes.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "undo_redo_fixture.h"
#include "views3d/axono_preview.h"
#include "views3d/name_prompts.h"
#include "views3d/parallel_dlg.h"
#include "views3d/proj_settings.h"
#include "views3d/view_key_list_dlg.h"

namespace projection_dlgs_test {

namespace {

constexpr int16_t kParallelDlg = 30300, kKeyListDlg = 30301, kNamePrompt = 30302, kPerspDlg = 1205;
// Places inside items, from their top-left corners: the compass's centre and the preview's centre
// (both items less their edges), the preview's unit (0.2 times its width), a list row's height.
constexpr int16_t kCompassMid = 50, kPreviewMid = 105, kRowHeight = 16;
constexpr double kPreviewUnit = 0.2 * 206;

const double kFreeAxes[6] = {1, 0, 1, 90, 1, 225};

ViewKeyframe KeyView(const char* name, double viewAngle, int32_t extra = 0) {
  ViewKeyframe k{};
  std::strncpy(k.name, name, sizeof k.name - 1);
  k.mark = kKeyframeMark;
  k.projKind = 3;
  k.extraFrames = extra;
  k.viewAngle = viewAngle;
  StdAxonoAxes(3, k.axes, viewAngle);
  k.sunAzimuth = viewAngle;
  k.sunAltitude = 20;
  return k;
}

Proj3DSettings Parallel(int16_t kind, double viewAngle, const double* axes) {
  Proj3DSettings p{};
  p.perspective = 0;
  p.projKind = kind;
  p.viewAngle = viewAngle;
  p.sunAzimuth = 30;
  p.sunAltitude = 40;
  std::memcpy(&p.xAxisLen, axes, 6 * sizeof(double));
  return p;
}

class ProjectionDlgsTest : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    ResetViewKeyframes();
    gViewKeyList.framesBetween = 10;
    gViewKeyList.pathOption = 1;
    SetKeyframeNamePrompt([](char* name) { return NamePromptDlg(name, -1, false); });
    ResetLastValidAxes();
    tb::ClearModalLog();
  }
  void TearDown() override {
    SetKeyframeNamePrompt(nullptr);
    ResetViewKeyframes();
    DbOpsFixture::TearDown();
  }
  static void Add(const ViewKeyframe& k) { ASSERT_GE(InsertViewKeyframe(&k, CountKeyFrames(true), false), 0); }
  static tb::ModalStep Row(int16_t row) { return tb::ClickItemAt(3, 20, static_cast<int16_t>(row * kRowHeight + 8)); }
  struct View {
    int16_t kind = 5;
    double angle = 45, az = 100, alt = 25;
    double axes[6] = {1, 10, 1, 100, 1, 250};
  };
  static bool RunList(View* v) { return ViewKeyListDlg(&v->kind, &v->angle, &v->az, &v->alt, v->axes); }
};

// ---- the keyframe list ----

TEST_F(ProjectionDlgsTest, StoringAViewAsksItsNameAndOKWithoutASelectionKeepsTheArguments) {
  const std::string forty(40, 'n');
  tb::AnswerModal(kNamePrompt, {tb::TypeIntoItem(6, forty), tb::ClickItem(1)});
  tb::AnswerModal(kKeyListDlg, {tb::ClickItem(4), tb::ClickItem(15), tb::ClickItem(1)});
  View v;
  ASSERT_TRUE(RunList(&v));
  EXPECT_EQ(v.kind, 5);
  EXPECT_EQ(v.angle, 45);
  EXPECT_EQ(v.az, 100);
  ASSERT_EQ(gViewKeyList.count, 1);
  ViewKeyframe k{};
  ASSERT_TRUE(GetViewKeyframe(0, &k));
  EXPECT_EQ(std::string(k.name), forty.substr(0, 31));
  EXPECT_EQ(k.mark, kKeyframeMark);
  EXPECT_EQ(k.projKind, 5);
  EXPECT_EQ(k.viewAngle, 45);
  EXPECT_EQ(k.axes[3], 100);
  EXPECT_EQ(k.sunAzimuth, 100);
  EXPECT_EQ(k.extraFrames, 0);
  // A prompt left with Cancel stores nothing.
  tb::AnswerModal(kNamePrompt, {tb::ClickItem(2)});
  tb::AnswerModal(kKeyListDlg, {tb::ClickItem(4), tb::ClickItem(1)});
  ASSERT_TRUE(RunList(&v));
  EXPECT_EQ(gViewKeyList.count, 1);
}

TEST_F(ProjectionDlgsTest, DeletingTheLastViewSelectsTheNewLastRow) {
  Add(KeyView("A", 10));
  Add(KeyView("B", 20));
  Add(KeyView("C", 30));
  tb::AnswerModal(kKeyListDlg, {Row(2), tb::ClickItem(6), tb::ClickItem(1)});
  View v;
  ASSERT_TRUE(RunList(&v));
  EXPECT_EQ(gViewKeyList.count, 2);
  // OK took the row then selected, 002.
  EXPECT_EQ(v.angle, 20);
  EXPECT_EQ(v.kind, 3);
  EXPECT_EQ(v.alt, 20);
}

TEST_F(ProjectionDlgsTest, WithTheOnlyViewDeletedReplaceAndDeleteAreDimmed) {
  Add(KeyView("A", 10, 4));
  tb::AnswerModal(kNamePrompt, {tb::TypeIntoItem(6, "N"), tb::ClickItem(1)});
  tb::AnswerModal(kKeyListDlg, {Row(0), tb::ClickItem(6), tb::ClickItem(5), tb::ClickItem(6), tb::ClickItem(4),
                                tb::ClickItem(15), tb::ClickItem(1)});
  View v;
  ASSERT_TRUE(RunList(&v));
  // Replace and Delete did nothing after the delete; the view stored afterwards is the only one.
  ASSERT_EQ(gViewKeyList.count, 1);
  ViewKeyframe k{};
  ASSERT_TRUE(GetViewKeyframe(0, &k));
  EXPECT_STREQ(k.name, "N");
  EXPECT_EQ(k.extraFrames, 0);
}

TEST_F(ProjectionDlgsTest, ReplaceKeepsNameAndExtraFramesAndTheCountsFollowTheFields) {
  Add(KeyView("A", 10, 4));
  Add(KeyView("B", 20));
  tb::AnswerModal(kKeyListDlg, {Row(0), tb::ClickItem(5), tb::TypeIntoItem(17, "6"), tb::TypeIntoItem(11, "0"),
                                tb::ClickItem(14), tb::ClickItem(15), tb::ClickItem(1)});
  View v;
  ASSERT_TRUE(RunList(&v));
  ViewKeyframe k{};
  ASSERT_TRUE(GetViewKeyframe(0, &k));
  EXPECT_STREQ(k.name, "A");
  EXPECT_EQ(k.projKind, 5);
  EXPECT_EQ(k.viewAngle, 45);
  EXPECT_EQ(k.extraFrames, 6);
  // Frames between views of 0 are refused by the field's limit: at least 1.
  EXPECT_EQ(gViewKeyList.framesBetween, 1);
  EXPECT_EQ(gViewKeyList.pathOption, 0);
}

// With no row selected the extra frames field is shown dimmed in its place and takes no typing: no
// view's extra frames change; after a click on a row the same typing sets that view's.
TEST_F(ProjectionDlgsTest, TheExtraFramesFieldChangesOnlyASelectedView) {
  Add(KeyView("A", 10, 4));
  Add(KeyView("B", 20, 2));
  View v;
  tb::AnswerModal(kKeyListDlg, {tb::TypeIntoItem(17, "9"), tb::ClickItem(1)});
  ASSERT_TRUE(RunList(&v));
  ViewKeyframe a{}, b{};
  ASSERT_TRUE(GetViewKeyframe(0, &a));
  ASSERT_TRUE(GetViewKeyframe(1, &b));
  EXPECT_EQ(a.extraFrames, 4);
  EXPECT_EQ(b.extraFrames, 2);
  tb::AnswerModal(kKeyListDlg, {Row(1), tb::TypeIntoItem(17, "9"), tb::ClickItem(1)});
  ASSERT_TRUE(RunList(&v));
  ASSERT_TRUE(GetViewKeyframe(0, &a));
  ASSERT_TRUE(GetViewKeyframe(1, &b));
  EXPECT_EQ(a.extraFrames, 4);
  EXPECT_EQ(b.extraFrames, 9);
}

// ---- the parallel projection dialog ----

TEST_F(ProjectionDlgsTest, KindEightOpensAsTheFreeAxonometryAndIsWrittenAsFifteen) {
  Proj3DSettings p = Parallel(8, 0, kFreeAxes);
  tb::AnswerModal(kParallelDlg, {tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  EXPECT_EQ(p.projKind, 15);
  EXPECT_EQ(p.perspective, 0);
  // A standard kind from the popup brings its axes; the switch button reports 0.
  tb::AnswerModal(kParallelDlg, {tb::PickPopupEntry(13, 2), tb::ClickItem(23)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 0);
  EXPECT_EQ(p.projKind, 3);
  EXPECT_EQ(p.perspective, 1);
  double axes[6];
  ASSERT_TRUE(StdAxonoAxes(3, axes, 0));
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(AxisValues(p)[k], axes[k], 1e-9) << k;
}

TEST_F(ProjectionDlgsTest, AQuickClickInTheCompassRingSnapsTheSunTo45Degrees) {
  Proj3DSettings p = Parallel(15, 0, kFreeAxes);
  // 42 pixels from the centre at 100 degrees, counter-clockwise from the right.
  const double a = 100 * M_PI / 180;
  const int16_t h = static_cast<int16_t>(std::lround(kCompassMid + 42 * std::cos(a)));
  const int16_t v = static_cast<int16_t>(std::lround(kCompassMid - 42 * std::sin(a)));
  tb::AnswerModal(kParallelDlg, {tb::ClickItemAt(24, h, v), tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  EXPECT_EQ(p.sunAzimuth, 90);
  EXPECT_EQ(p.viewAngle, 0);
  // The inner circle sets the view angle: a quick click at 260 degrees gives 270.
  const double b = 260 * M_PI / 180;
  tb::AnswerModal(kParallelDlg,
                  {tb::ClickItemAt(24, static_cast<int16_t>(std::lround(kCompassMid + 20 * std::cos(b))),
                                   static_cast<int16_t>(std::lround(kCompassMid - 20 * std::sin(b)))),
                   tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  EXPECT_EQ(p.viewAngle, 270);
  EXPECT_EQ(p.sunAzimuth, 90);
}

TEST_F(ProjectionDlgsTest, AnAxisEndDraggedFarStopsAtTwoUnits) {
  Proj3DSettings p = Parallel(15, 0, kFreeAxes);
  const int16_t from = static_cast<int16_t>(kPreviewMid + kPreviewUnit + 0.5);
  tb::AnswerModal(kParallelDlg, {tb::DragInItem(3, from, kPreviewMid, kPreviewMid + 100, kPreviewMid), tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  EXPECT_NEAR(p.xAxisLen, 2, 1e-9);
  EXPECT_NEAR(p.xAxisAngle, 0, 1e-9);
  EXPECT_EQ(p.yAxisLen, 1);
  EXPECT_EQ(p.projKind, 15);
}

// A slow drag in the compass ring (many samples, longer than a quick click) sets the sun in steps of
// 5 degrees: from 100 to 112 degrees it ends at 110, not at a multiple of 45.
TEST_F(ProjectionDlgsTest, ADragInTheCompassRingSetsTheSunInStepsOfFive) {
  Proj3DSettings p = Parallel(15, 0, kFreeAxes);
  auto at = [](double deg, bool vertical) {
    const double a = deg * M_PI / 180;
    return static_cast<int16_t>(std::lround(vertical ? kCompassMid - 42 * std::sin(a) : kCompassMid + 42 * std::cos(a)));
  };
  tb::AnswerModal(kParallelDlg, {tb::DragInItem(24, at(100, false), at(100, true), at(112, false), at(112, true), 40),
                                 tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  EXPECT_EQ(p.sunAzimuth, 110);
  EXPECT_EQ(p.viewAngle, 0);
}

// With the drag key held an axis end dragged off its line keeps the axis's direction and takes the
// mouse's distance; without it the axis follows the mouse.
TEST_F(ProjectionDlgsTest, TheDragKeyKeepsADraggedAxisOnItsLine) {
  const int16_t from = static_cast<int16_t>(kPreviewMid + kPreviewUnit + 0.5);
  const auto toH = static_cast<int16_t>(std::lround(kPreviewMid + 1.5 * kPreviewUnit));
  const auto toV = static_cast<int16_t>(std::lround(kPreviewMid - kPreviewUnit));
  const double dx = (toH - kPreviewMid) / kPreviewUnit, dy = (kPreviewMid - toV) / kPreviewUnit;
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "the drag key held" : "no key held");
    Proj3DSettings p = Parallel(15, 0, kFreeAxes);
    tb::AnswerModal(kParallelDlg, {tb::DragInItem(3, from, kPreviewMid, toH, toV, 8, held ? tb::PCKey::insert : tb::PCKey::none),
                                   tb::ClickItem(1)});
    EXPECT_EQ(ParallelSettingsDlg(&p), 1);
    EXPECT_NEAR(p.xAxisLen, std::hypot(dx, dy), 0.01);
    if (held) EXPECT_NEAR(p.xAxisAngle, 0, 1e-9);
    else EXPECT_NEAR(std::fabs(p.xAxisAngle), std::atan2(dy, dx) * 180 / M_PI, 0.5);
  }
}

TEST_F(ProjectionDlgsTest, ATinyYEditFreesTheKindAndATinyXEditDoesNot) {
  double axes[6];
  ASSERT_TRUE(StdAxonoAxes(3, axes, 0));
  auto shown = [](double v) { return RoundToLenDecimals(v); };
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", shown(axes[0]) + 0.00004);
  Proj3DSettings p = Parallel(3, 0, axes);
  tb::AnswerModal(kParallelDlg, {tb::TypeIntoItem(10, text), tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  EXPECT_EQ(p.projKind, 3);
  std::snprintf(text, sizeof text, "%.6f", shown(axes[2]) + 0.00004);
  p = Parallel(3, 0, axes);
  tb::AnswerModal(kParallelDlg, {tb::TypeIntoItem(11, text), tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  EXPECT_EQ(p.projKind, 15);
}

TEST_F(ProjectionDlgsTest, TheViewAngleTurnsTheAxesExceptByAWholeTurn) {
  Proj3DSettings p = Parallel(15, 350, kFreeAxes);
  tb::AnswerModal(kParallelDlg, {tb::TypeIntoItem(4, "10"), tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  EXPECT_EQ(p.viewAngle, 10);
  // The same axes as a turn by -20 degrees of the rows about the vertical.
  double m[9] = {};
  for (int k = 0; k < 3; ++k) {
    const double r = kFreeAxes[2 * k + 1] * M_PI / 180;
    m[k] = kFreeAxes[2 * k] * std::cos(r);
    m[3 + k] = -kFreeAxes[2 * k] * std::sin(r);
  }
  TurnAxisMatrix(m, -20 * M_PI / 180);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(AxisValues(p)[2 * k], std::hypot(m[k], m[3 + k]), 1e-9) << k;
    EXPECT_NEAR(Wrap180(AxisValues(p)[2 * k + 1] - std::atan2(-m[3 + k], m[k]) * 180 / M_PI), 0, 1e-9) << k;
  }
  Proj3DSettings q = Parallel(15, 350, kFreeAxes);
  tb::AnswerModal(kParallelDlg, {tb::TypeIntoItem(4, "710"), tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&q), 1);
  EXPECT_EQ(q.viewAngle, 710);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(Wrap180(AxisValues(q)[k] - kFreeAxes[k]), 0, 1e-9) << k;
}

TEST_F(ProjectionDlgsTest, CancelInTheKeyframeListPutsTheListBack) {
  Add(KeyView("A", 10));
  gViewKeyList.framesBetween = 7;
  tb::AnswerModal(kNamePrompt, {tb::TypeIntoItem(6, "B"), tb::ClickItem(1)});
  tb::AnswerModal(kKeyListDlg, {tb::ClickItem(4), tb::TypeIntoItem(11, "3"), tb::ClickItem(2)});
  Proj3DSettings p = Parallel(15, 0, kFreeAxes);
  tb::AnswerModal(kParallelDlg, {tb::ClickItem(21), tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  EXPECT_EQ(gViewKeyList.count, 1);
  EXPECT_EQ(gViewKeyList.framesBetween, 7);
  ViewKeyframe k{};
  ASSERT_TRUE(GetViewKeyframe(0, &k));
  EXPECT_STREQ(k.name, "A");
  // OK there with a row selected takes its view into the dialog.
  tb::AnswerModal(kKeyListDlg, {Row(0), tb::ClickItem(1)});
  tb::AnswerModal(kParallelDlg, {tb::ClickItem(21), tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  EXPECT_EQ(p.projKind, 3);
  EXPECT_EQ(p.viewAngle, 10);
  EXPECT_EQ(p.sunAzimuth, 10);
  EXPECT_EQ(p.sunAltitude, 20);
}

// ---- the axes preview ----

TEST_F(ProjectionDlgsTest, AxesOnOneLineAreRefusedForTheLastValidOnes) {
  const double line[6] = {1, 0, 1, 180, 0, 0};
  Proj3DSettings p = Parallel(15, 0, line);
  tb::AnswerModal(kParallelDlg, {tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  // The first refusal since the start restores zeros.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(AxisValues(p)[k], 0) << k;
  // Valid axes are kept; a y angle typed onto the x axis's line is refused and the fields jump back.
  p = Parallel(15, 0, kFreeAxes);
  tb::AnswerModal(kParallelDlg, {tb::TypeIntoItem(8, "180"), tb::TypeIntoItem(12, "0"), tb::ClickItem(1)});
  EXPECT_EQ(ParallelSettingsDlg(&p), 1);
  EXPECT_EQ(p.yAxisAngle, -180);  // on the x axis's line, but z still lifts the axes off it
  EXPECT_EQ(p.zAxisLen, 1);      // z of length 0 then was refused
}

// The house drawn into a 32-bit world through axes that look from below: the floor is filled and
// outlined; at 4 bits the same house has outlines only.
TEST_F(ProjectionDlgsTest, TheFloorSeenFromBelowIsFilledUnlessTheScreenHasFewColours) {
  const tb::Rect bounds{0, 0, 200, 200};
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  AxonoPreviewState& s = AxonoPreview();
  s.rect = bounds;
  s.centre = tb::Point{100, 100};
  s.unit = 40;
  // x to the right, y down and to the right, z up the screen: the model is seen from below.
  const double axes[6] = {1, 0, 0.7, 45, 1, 270};
  std::memcpy(s.axes, axes, sizeof axes);
  AxisVectorsFromBlock();
  ASSERT_GT(std::fabs(ComputeAxisRows()), 0.0001);
  InitHouseModel();
  // The floor's middle and a point on its edge from (1, 0, 0) to (1, 1, 0).
  const tb::Point mid = AxisToPoint(0.5 * s.vec[0][0] + 0.5 * s.vec[1][0], 0.5 * s.vec[0][1] + 0.5 * s.vec[1][1]);
  const tb::Point edge = AxisToPoint(s.vec[0][0] + 0.5 * s.vec[1][0], s.vec[0][1] + 0.5 * s.vec[1][1]);
  const double floorNear = -(s.r2[2]);  // the depth of z = 1 less that of z = 0, negated
  ASSERT_GT(floorNear, 0) << "the axes do not look from below";
  tb::GWorldPtr world = nullptr;
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), 0);
  auto pixel = [&](tb::Point p) {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
    const auto* row = reinterpret_cast<const uint8_t*>((**pm).baseAddr) + static_cast<size_t>(p.v) * ((**pm).rowBytes & 0x3FFF);
    uint32_t v = 0;
    std::memcpy(&v, row + 4 * p.h, 4);
    return v >> 8;  // red, green and blue above the spare byte
  };
  for (int16_t depth : {32, 4}) {
    tb::SetGWorld(world, nullptr);
    tb::EraseRect(&bounds);
    s.depth = depth;
    DrawHouse(nullptr);
    tb::SetGWorld(port, device);
    const uint32_t inside = pixel(mid), outline = pixel(edge);
    if (depth > 4) {
      const uint32_t grey = 45000 >> 8;
      EXPECT_EQ(inside, grey << 16 | grey << 8 | grey) << std::hex << inside;
    } else {
      EXPECT_EQ(inside, 0xFFFFFFu) << std::hex << inside;
    }
    EXPECT_EQ(outline, 0u) << depth << " " << std::hex << outline;
  }
  tb::DisposeGWorld(world);
}

// ---- the run between the two dialogs ----

TEST_F(ProjectionDlgsTest, ThePerspectiveDialogShowsTheAzimuthReducedAndSwitchesWithItsEdits) {
  Proj3DSettings p{};
  p.perspective = 1;
  p.viewPoint = Coord3D{0, 0, 1.6};
  p.targetPoint = Coord3D{5, 0, 1};
  p.viewCone = 60;
  p.sunAzimuth = 725;
  p.sunAltitude = 30;
  std::memcpy(&p.xAxisLen, kFreeAxes, sizeof kFreeAxes);
  p.projKind = 15;
  uint8_t changed = 0;
  tb::AnswerModal(kPerspDlg, {tb::ClickItem(1)});
  ASSERT_TRUE(DoProjSettings(&p, &changed, 1));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(p.sunAzimuth, 5);
  EXPECT_EQ(p.perspective, 1);
  // The switch keeps the altitude typed and opens the parallel dialog, whose OK ends the run.
  tb::AnswerModal(kPerspDlg, {tb::TypeIntoItem(12, "45"), tb::ClickItem(25)});
  tb::AnswerModal(kParallelDlg, {tb::ClickItem(1)});
  ASSERT_TRUE(DoProjSettings(&p, &changed, 1));
  EXPECT_EQ(p.perspective, 0);
  EXPECT_EQ(p.sunAltitude, 45);
  EXPECT_EQ(p.targetPoint.x, 5);
}

TEST_F(ProjectionDlgsTest, ADistanceTypedOnTheTargetIsRememberedForTheDirection) {
  Proj3DSettings p{};
  p.perspective = 1;
  p.viewPoint = Coord3D{2, 3, 1.6};
  p.targetPoint = Coord3D{2, 3, 1};
  p.viewCone = 60;
  uint8_t changed = 0;
  tb::AnswerModal(kPerspDlg, {tb::TypeIntoItem(8, "4"), tb::TypeIntoItem(9, "90"), tb::ClickItem(1)});
  ASSERT_TRUE(DoProjSettings(&p, &changed, 1));
  EXPECT_NEAR(p.viewPoint.x, 2, 1e-9);
  EXPECT_NEAR(p.viewPoint.y, 7, 1e-9);
  EXPECT_EQ(p.viewPoint.z, 1.6);
}

TEST_F(ProjectionDlgsTest, CancelAfterTheSwitchPutsEverythingBack) {
  Add(KeyView("A", 10));
  Proj3DSettings p{};
  p.perspective = 1;
  p.viewPoint = Coord3D{0, 0, 1.6};
  p.targetPoint = Coord3D{5, 0, 1};
  p.viewCone = 60;
  p.sunAzimuth = 30;
  p.projKind = 15;
  std::memcpy(&p.xAxisLen, kFreeAxes, sizeof kFreeAxes);
  const Proj3DSettings before = p;
  const SunPosState sunBefore = *CurSunPosState();
  const Light3DSettings lightBefore = *CurLight3D();
  tb::AnswerModal(kNamePrompt, {tb::TypeIntoItem(6, "B"), tb::ClickItem(1)});
  tb::AnswerModal(kKeyListDlg, {tb::ClickItem(4), tb::TypeIntoItem(11, "4"), tb::ClickItem(1)});
  tb::AnswerModal(kPerspDlg, {tb::TypeIntoItem(12, "45"), tb::ClickItem(25)});
  tb::AnswerModal(kParallelDlg, {tb::ClickItem(21), tb::TypeIntoItem(5, "200"), tb::ClickItem(2)});
  uint8_t changed = 0;
  EXPECT_FALSE(DoProjSettings(&p, &changed, 1));
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
  EXPECT_EQ(std::memcmp(CurSunPosState(), &sunBefore, sizeof sunBefore), 0);
  EXPECT_EQ(std::memcmp(CurLight3D(), &lightBefore, sizeof lightBefore), 0);
  EXPECT_EQ(gViewKeyList.count, 1);
  EXPECT_EQ(gViewKeyList.framesBetween, 10);
}

}  // namespace

}  // namespace projection_dlgs_test
