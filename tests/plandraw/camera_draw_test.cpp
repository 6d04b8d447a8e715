// Cameras of the current camera set on the plan: the view cone widened by the height difference,
// the orbit rings, which cameras show the cone, the angle handle, the direction triangle and the
// outer circle, their records and snap points, links between network cameras, the path with its
// range and closing, the replays of opcodes 46 and 52, and the targets that never show cameras.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/geom_tolerances.h"
#include "plan_draw_rig.h"
#include "plandraw/basic_elems.h"
#include "plandraw/camera_draw.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_draw_services.h"

namespace camera_draw_test {

namespace {

using namespace planrig;
namespace ef = elemfields;

class CameraDrawTest : public PlanDrawRig {
 protected:
  void SetUp() override {
    PlanDrawRig::SetUp();
    InstallCameraDrawers();
    InstallLineTypeReplays();
    ResetCamAnim();
    CamPathDisplayMode() = 0;
  }
  void TearDown() override {
    if (CamAnim().pathFrames != nullptr) tb::DisposeHandle(CamAnim().pathFrames);
    ResetCamAnim();
    CamPathDisplayMode() = 0;
    PlanStoryInfo().curCamSet = 0;
    PlanDrawRig::TearDown();
  }

  static int32_t AddSet(int16_t kind) {
    const int32_t s = AddRecord(kCamSetType, 1);
    Rec<CamSet>(kCamSetType, s)->kind = kind;
    PlanStoryInfo().curCamSet = static_cast<int16_t>(s);
    return s;
  }
  // A camera appended to the set's chain; the set's last camera becomes it.
  static int32_t AddCam(int32_t set, int16_t kind, Coord3D pos, Coord3D target, double viewAngle = 60.0,
                        double angle = 90.0, int32_t unId = 0) {
    const int32_t c = AddRecord(kCameraType, 1, unId);
    Camera* cam = Rec<Camera>(kCameraType, c);
    cam->kind = kind;
    cam->camSet = static_cast<int16_t>(set);
    cam->pos = pos;
    cam->target = target;
    ef::Write<double>(cam, ef::kCameraSymbolAngle, angle);
    ef::Write<double>(cam, ef::kCameraViewAngle, viewAngle);
    CamSet* s = Rec<CamSet>(kCamSetType, set);
    if (s->firstCam == 0) {
      s->firstCam = c;
    } else {
      Rec<Camera>(kCameraType, s->lastCam)->nextCam = c;
      cam->prevCam = s->lastCam;
    }
    s->lastCam = c;
    return c;
  }
  static std::vector<int16_t> Subs(const std::vector<SnapPointEntry>& pts) {
    std::vector<int16_t> out;
    for (const SnapPointEntry& e : pts) out.push_back(e.ref.sub);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The ink pixels within the square of half side r around (h, v).
  int InkNear(int h, int v, int r = 1) const {
    int n = 0;
    for (int y = v - r; y <= v + r; ++y) {
      for (int x = h - r; x <= h + r; ++x) {
        if (x >= 0 && y >= 0 && x < kWorldW && y < kWorldH) n += Ink(x, y) ? 1 : 0;
      }
    }
    return n;
  }
};

TEST_F(CameraDrawTest, ViewConeIsWidenedByTheHeightDifference) {
  // A camera 3 m above a target 4 m away: the cone is drawn as for a 5 m distance.
  Coord ends[2];
  CalcCamConeEnds({0.0, 0.0}, {4.0, 0.0}, 3.0, 90.0, ends);
  EXPECT_NEAR(ends[0].x, 4.0, 1e-12);
  EXPECT_NEAR(std::fabs(ends[0].y), 5.0, 1e-12);
  EXPECT_NEAR(ends[1].y, -ends[0].y, 1e-12);
  // Level: as wide as the distance; the plan direction does not matter.
  CalcCamConeEnds({1.0, 1.0}, {1.0, 3.0}, 0.0, 90.0, ends);
  EXPECT_NEAR(std::hypot(ends[0].x - 1.0, ends[0].y - 3.0), 2.0, 1e-12);
  EXPECT_NEAR(ends[0].y, 3.0, 1e-12);
}

TEST_F(CameraDrawTest, OrbitRingsFollowTheElevationStepsAndTheTurnRange) {
  struct Case {
    int16_t n;
    double a1, a2;
    std::vector<double> elevDeg;
    double from, to;  // of the turn lines, as fractions of the radius
  };
  const double c30 = std::cos(30.0 * kPi / 180.0), c60 = std::cos(60.0 * kPi / 180.0);
  const Case cases[] = {
      {2, 0.0, 90.0, {0.0, 90.0}, 1.0, 0.0},
      {4, 0.0, 90.0, {0.0, 45.0, 90.0}, 1.0, 0.0},
      {3, -30.0, 60.0, {-30.0, 60.0}, 1.0, c60},
      {2, 30.0, 60.0, {30.0}, c30, c60},      // no step fits: one circle at the lower elevation
      {2, 45.0, 45.0, {45.0}, std::cos(kPi / 4), std::cos(kPi / 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.a1 << ".." << c.a2);
    CameraLook look{};
    look.elevSteps = c.n;
    look.turnSteps = 8;
    look.lowElev = c.a1;
    look.highElev = c.a2;
    look.radius = 2.0;
    OrbitRings rings;
    CalcOrbitRings(look, &rings);
    ASSERT_EQ(rings.radii.size(), c.elevDeg.size());
    for (size_t i = 0; i < c.elevDeg.size(); ++i) {
      EXPECT_NEAR(rings.elevations[i], c.elevDeg[i] * kPi / 180.0, 1e-12);
      EXPECT_NEAR(rings.radii[i], 2.0 * std::cos(c.elevDeg[i] * kPi / 180.0), 1e-12);
    }
    EXPECT_NEAR(rings.turnFrom, 2.0 * c.from, 1e-12);
    EXPECT_NEAR(rings.turnTo, 2.0 * c.to, 1e-12);
    EXPECT_EQ(rings.turns, 8);
  }
  // Counts from a damaged record are bounded.
  CameraLook wild{};
  wild.elevSteps = 32767;
  wild.turnSteps = 32767;
  wild.lowElev = -1e6;
  wild.highElev = 1e6;
  OrbitRings rings;
  CalcOrbitRings(wild, &rings);
  EXPECT_LE(rings.radii.size(), 360u);
  EXPECT_LE(rings.turns, 360);
}

TEST_F(CameraDrawTest, OnlyTheLastPathCameraShowsItsConeAndAngleHandle) {
  const int32_t set = AddSet(0);
  // Two cameras looking along +x at (1.5, y) from (1.0, y); view angle 90: the cone ends lie 0.5 m to
  // either side of the target, at pixels (150, y -+ 50).
  const int32_t first = AddCam(set, 0, {1.0, 1.1, 0.0}, {1.5, 1.1, 0.0}, 90.0);
  const int32_t last = AddCam(set, 0, {1.0, 0.4, 0.0}, {1.5, 0.4, 0.0}, 90.0);
  gRecording() = 1;
  DrwCamSet(set);
  // The cone line of the last camera passes halfway at (1.25, 0.65): pixel (125, 85).
  EXPECT_GT(InkNear(125, 85), 0);
  // The first camera has none: halfway between its eye and its cone end (1.25, 1.35): pixel (125, 15).
  EXPECT_EQ(InkNear(125, 15), 0);
  // Records: one per camera in the top list, bit 0 for the last, bit 1 for the first.
  const auto recs = RecordsOf(gTopDispList(), kDispCamera);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].head.key, first);
  EXPECT_EQ(recs[0].head.kind, 2);
  EXPECT_EQ(recs[1].head.key, last);
  EXPECT_EQ(recs[1].head.kind, 1);
  // Snap points: the line ends, position and target for both, the angle handle for the last only.
  EXPECT_EQ(Subs(SnapPointsOf(kSnapKindCamera, first)), (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(Subs(SnapPointsOf(kSnapKindCamera, last)), (std::vector<int16_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(DiffAfterReplay("path cameras"), 0);
  gRemoving() = 1;
  DrwCamSet(set);
  EXPECT_EQ(CountInk(world_), 0);
  EXPECT_TRUE(RecordsOf(gTopDispList(), kDispCamera).empty());
  EXPECT_TRUE(SnapPointsOf(kSnapKindCamera, last).empty());
}

TEST_F(CameraDrawTest, NetworkCamerasShowTheirCirclesTriangleAndLinks) {
  const int32_t set = AddSet(10);
  const int32_t a = AddCam(set, 10, {0.5, 0.75, 0.0}, {1.0, 0.75, 0.0}, 60.0, 90.0, 501);
  const int32_t b = AddCam(set, 10, {1.5, 0.75, 0.0}, {2.0, 0.75, 0.0}, 60.0, 90.0, 502);
  // One link between them, of pen 1, through (1.0, 0.5).
  tb::Handle links = tb::NewHandleClear(32);
  (*links)[2] = 1;
  const int32_t ua = 501, ub = 502;
  const Coord mid{1.0, 0.5};
  std::memcpy(*links + 8, &ua, 4);
  std::memcpy(*links + 12, &ub, 4);
  std::memcpy(*links + 16, &mid, sizeof mid);
  const int32_t memo = NewLinkMemoInd();
  ASSERT_TRUE(PutLinkMemo(memo, 0, 1, &links));
  if (links != nullptr) tb::DisposeHandle(links);
  Rec<CamSet>(kCamSetType, set)->link = memo;
  gRecording() = 1;
  DrwCamSet(set);
  // The outer 20-pixel circle only around the first camera (pixel (50, 75)), seen down to the left at
  // 45 degrees; both have the 15-pixel one, seen to the left.
  EXPECT_GT(InkNear(36, 89), 0);
  EXPECT_EQ(InkNear(136, 89), 0);
  EXPECT_GT(InkNear(35, 75), 0);
  EXPECT_GT(InkNear(135, 75), 0);
  // The link runs from each camera to (1.0, 0.5): halfway (0.75, 0.625) is pixel (75, 87).
  EXPECT_GT(InkNear(75, 87), 0);
  EXPECT_GT(InkNear(125, 87), 0);
  // Each camera's drawing recorded the link; its point registered once, by the second camera.
  EXPECT_EQ(RecordsOf(gTopDispList(), kDispCamLink).size(), 2u);
  const auto linkPts = SnapPointsOf(kSnapKindCamLink, set);
  ASSERT_EQ(linkPts.size(), 1u);
  EXPECT_EQ(linkPts[0].ref.sub, 1);
  // The first: position, direction point and the four diagonal points; the last: position with its
  // four points at 15 pixels and the angle handle.
  EXPECT_EQ(Subs(SnapPointsOf(kSnapKindCamera, a)), (std::vector<int16_t>{1, 3, 4, 4, 4, 4}));
  EXPECT_EQ(Subs(SnapPointsOf(kSnapKindCamera, b)), (std::vector<int16_t>{1, 1, 1, 1, 1, 2}));
  EXPECT_EQ(DiffAfterReplay("network cameras"), 0);
}

TEST_F(CameraDrawTest, OrbitCameraRegistersItsGridSkippingTheEyePoint) {
  const int32_t set = AddSet(11);
  // Target (1, 0.75); the eye 0.5 m along +x from it at elevation 0.
  const int32_t cam = AddCam(set, 11, {0.5, 0.0, 0.0}, {1.0, 0.75, 0.0});
  Camera* rec = Rec<Camera>(kCameraType, cam);
  ef::Write<int16_t>(rec, ef::kCameraElevSteps, 2);
  ef::Write<int16_t>(rec, ef::kCameraTurnSteps, 4);
  ef::Write<double>(rec, ef::kCameraLowElev, 0.0);
  ef::Write<double>(rec, ef::kCameraHighElev, 60.0);
  ef::Write<double>(rec, ef::kCameraOrbitRadius, 0.5);
  std::vector<CamSnapPoint> pts;
  Camera copy;
  std::memcpy(&copy, rec, sizeof copy);
  CalcCameraSnapPoints(copy, true, true, &pts);
  // c = trunc(2 * (pi/3) / pi + 1) = 1: one ring of radius 0.5 with 4 turns; the turn at angle 0 is the
  // eye point and is left out, its number still counted.
  std::vector<int16_t> subs;
  for (const CamSnapPoint& p : pts) subs.push_back(p.sub);
  EXPECT_EQ(subs, (std::vector<int16_t>{1, 2, 4, 5, 6}));
  EXPECT_NEAR(pts[1].pt.x, 1.5, 1e-12);
  EXPECT_NEAR(pts[2].pt.y, 1.25, 1e-12);
  gRecording() = 1;
  DrwCamSet(set);
  EXPECT_GT(CountInk(world_), 0);
  EXPECT_EQ(Subs(SnapPointsOf(kSnapKindCamera, cam)), (std::vector<int16_t>{1, 2, 4, 5, 6}));
  EXPECT_EQ(DiffAfterReplay("orbit camera"), 0);
}

TEST_F(CameraDrawTest, OrbitCameraViewLinesStartAtTheEyeOrWithTheFlagAtTheTarget) {
  const int32_t set = AddSet(11);
  // Target (1, 0.75), the eye 0.6 m to its left at the same height; view angle 90: the view lines
  // run from the eye to 0.6 m on either side of the target.
  const int32_t cam = AddCam(set, 11, {-0.6, 0.0, 0.0}, {1.0, 0.75, 0.0}, 90.0);
  Camera* rec = Rec<Camera>(kCameraType, cam);
  ef::Write<double>(rec, ef::kCameraOrbitRadius, 0.6);
  ef::Write<int16_t>(rec, ef::kCameraTurnSteps, 0);
  for (int16_t flags : {0, 2}) {
    SCOPED_TRACE(flags);
    Clear();
    ef::Write<int16_t>(rec, ef::kCameraFlags, flags);
    DrawElem(kCameraType, cam);
    // Without the flag the lines fan out from the eye to the right: the upper one ends at (1.0, 1.35)
    // and passes (0.95, 1.3), pixel (95, 20). With it they fan out from the target to the left: the
    // upper one ends at (0.4, 1.35) and passes (0.45, 1.3), pixel (45, 20).
    EXPECT_EQ(InkNear(95, 20) > 0, flags == 0);
    EXPECT_EQ(InkNear(45, 20) > 0, flags == 2);
  }
}

TEST_F(CameraDrawTest, CamerasShowOnlyOnTheScreenForTheCurrentSet) {
  const int32_t set = AddSet(0);
  const int32_t cam = AddCam(set, 0, {1.0, 0.4, 0.0}, {1.5, 0.4, 0.0});
  struct Case {
    const char* what;
    void (*set)();
    bool ink;
  };
  const Case cases[] = {
      {"screen", [] {}, true},
      {"plot pass", [] { gPlotPass() = 1; }, false},
      {"printing", [] { gPrinting() = 1; }, false},
      {"into a picture", [] { gDrawToPicture() = 1; }, false},
      {"export", [] { gDrawTarget() = kTargetExport; }, false},
      {"another set current", [] { PlanStoryInfo().curCamSet = 0; }, false},
      {"the set deleted", [] { Rec<CamSet>(kCamSetType, PlanStoryInfo().curCamSet)->head.state = -1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    ResetDrawTarget();
    PlanStoryInfo().curCamSet = static_cast<int16_t>(set);
    Rec<CamSet>(kCamSetType, set)->head.state = 1;
    c.set();
    DrawElem(kCameraType, cam);
    EXPECT_EQ(CountInk(world_) > 0, c.ink);
  }
  // An index outside the table draws nothing.
  ResetDrawTarget();
  Clear();
  DrawElem(kCameraType, 99);
  DrawElem(kCameraType, -1);
  EXPECT_EQ(CountInk(world_), 0);
}

TEST_F(CameraDrawTest, PathIsTwoPixelsWideOverItsRangeAndClosedOnlyOverAllSteps) {
  const int32_t set = AddSet(0);
  // Four steps on a square: (0.5, 0.5) (1.5, 0.5) (1.5, 1.0) (0.5, 1.0); targets 0.1 m to the right.
  const Coord eyes[4] = {{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.0}, {0.5, 1.0}};
  tb::Handle path = tb::NewHandleClear(4 * 80);
  for (int i = 0; i < 4; ++i) {
    const Coord t{eyes[i].x + 0.1, eyes[i].y};
    std::memcpy(*path + i * 80, &eyes[i], sizeof(Coord));
    std::memcpy(*path + i * 80 + 24, &t, sizeof(Coord));
  }
  CamAnim().pathFrames = path;
  CamAnim().inBetween = 1;
  struct Case {
    const char* what;
    uint8_t mode;
    uint8_t closed;
    int32_t firstLimit;
    int16_t hide;
    bool bottom, closing, viewLine;
  };
  const Case cases[] = {
      {"mode 2", 2, 0, 0, 0, true, false, false},
      {"closed", 2, 1, 0, 0, true, true, false},
      {"closed, range from the second camera", 2, 1, 2, 0, false, false, false},
      {"mode 3 with view lines", 3, 0, 0, 0, true, false, true},
      {"mode 1", 1, 1, 0, 0, false, false, false},
      {"hidden", 2, 1, 0, 1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    CamPathDisplayMode() = c.mode;
    CamAnim().pathClosed = c.closed;
    ef::Write<int32_t>(Rec<CamSet>(kCamSetType, set), ef::kCamSetFirstLimit, c.firstLimit);
    ef::Write<int16_t>(Rec<CamSet>(kCamSetType, set), ef::kCamSetHidePath, c.hide);
    DrwCamPath();
    // The bottom side (row 100) two pixels high; the closing side x = 0.5 (column 50) from row 50 to 100.
    EXPECT_EQ(Ink(100, 100), c.bottom);
    EXPECT_EQ(Ink(100, 101), c.bottom);
    EXPECT_FALSE(Ink(100, 102));
    EXPECT_EQ(Ink(50, 75), c.closing);
    // The right side is drawn whenever the path shows.
    EXPECT_EQ(Ink(150, 75), c.mode >= 2 && c.hide == 0);
    // Mode 3: the view line of the step at (1.5, 1.0) towards (1.6, 1.0).
    EXPECT_EQ(Ink(155, 50), c.viewLine);
  }
}

}  // namespace

}  // namespace camera_draw_test
