// The views of the animation path: a camera set's path as frames and as cameras (in-between frames
// interpolated), the scripted path's parallel views, the sun study's views from the sun, the counts
// and the refusals.
#include "addons/path_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "geom/elem_ref_points.h"
#include "geom/sun_position.h"
#include "planfile/view_keyframes.h"
#include "support/database_fixture.h"
#include "views3d/cam_path.h"
#include "views3d/view3d_state.h"
#include "geom/elem_record_fields.h"

namespace path_services_test {

namespace {

class PathServices : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    ResetPathOptions();
    ResetView3DWin();
    ResetSunPosState();
    cams_ = tb::NewHandle(0);
  }
  void TearDown() override {
    tb::DisposeHandle(cams_);
    FreeCamPathFrames();
    ResetCamAnim();
    ResetViewKeyframes();
    ResetPathOptions();
    ResetView3DWin();
    DatabaseFixture::TearDown();
  }
  template <typename T>
  static T* Rec(ElemTypeCode type, int32_t ind) {
    return reinterpret_cast<T*>(GetElemRec(type, ind));
  }
  // A straight open path with frames per segment through cameras at the given points, each looking
  // 10 m along y, with its sun azimuth growing by 10 degrees a camera.
  static void PathThrough(int16_t frames, const std::vector<Coord3D>& points) {
    const int32_t s = AddRecord(kCamSetType, 1);
    char* set = reinterpret_cast<char*>(Rec<CamSet>(kCamSetType, s));
    std::memcpy(set + 80, &frames, 2);
    SetCurCamSet(s);
    int32_t prev = 0;
    double azimuth = 10;
    for (const Coord3D& p : points) {
      const int32_t c = AddRecord(kCameraType, 1);
      Camera* cam = Rec<Camera>(kCameraType, c);
      cam->camSet = static_cast<int16_t>(s);
      cam->pos = p;
      cam->target = Coord3D{p.x, p.y + 10, p.z};
      elemfields::Write<double>(cam, elemfields::kCameraSymbolAngle, azimuth);
      elemfields::Write<double>(cam, elemfields::kCameraSunAltitude, 30.0);
      elemfields::Write<double>(cam, elemfields::kCameraViewAngle, 60.0);
      azimuth += 10;
      cam->prevCam = prev;
      if (prev != 0) Rec<Camera>(kCameraType, prev)->nextCam = c;
      else Rec<CamSet>(kCamSetType, s)->firstCam = c;
      prev = c;
    }
  }
  const CameraViewRec& View(int32_t i) const { return reinterpret_cast<const CameraViewRec*>(*cams_)[i]; }
  int32_t Records() const { return static_cast<int32_t>(tb::GetHandleSize(cams_) / 240); }
  // Where a record's projection puts a model point on the screen (camera coordinates x and y).
  static Coord Screen(const CameraViewRec& rec, Coord3D p) {
    ProjByView(&rec.proj, &p.x, &p.y, &p.z);
    return Coord{p.x, p.y};
  }

  tb::Handle cams_ = nullptr;
};

TEST_F(PathServices, ACameraPathGivesOneCameraPerFrameOrPerCamera) {
  PathThrough(4, {{0, 0, 1.5}, {8, 0, 1.5}, {8, 8, 1.5}});
  EXPECT_EQ(GetAnimFrameCount(false), 9) << "two segments of four frames and the last camera";
  EXPECT_EQ(GetAnimFrameCount(true), 3);
  EXPECT_EQ(GetPathFrameCount(false), 9);

  ASSERT_EQ(MakePathCameras(false, 9, cams_), 0);
  ASSERT_EQ(Records(), 9);
  // Frame 3 lies half way between the first two cameras; each frame looks at its own target.
  const struct {
    int32_t frame;
    Coord3D eye;
    double sunAzimuth;
  } frames[] = {{1, {0, 0, 1.5}, 10}, {3, {4, 0, 1.5}, 15}, {5, {8, 0, 1.5}, 20}, {9, {8, 8, 1.5}, 30}};
  for (const auto& f : frames) {
    const CameraViewRec& v = View(f.frame - 1);
    EXPECT_EQ(v.proj.kind, kProjPersp) << f.frame;
    const Coord target = Screen(v, Coord3D{f.eye.x, f.eye.y + 10, f.eye.z});
    EXPECT_NEAR(target.x, 0, 1e-9) << "the frame's target in the middle of its view, frame " << f.frame;
    EXPECT_NEAR(target.y, 0, 1e-9) << f.frame;
    EXPECT_NEAR(v.proj.b2.lens.viewDir.y, 1, 1e-9) << "looking along y, frame " << f.frame;
    EXPECT_NEAR(v.sunAng1, f.sunAzimuth, 1e-4) << f.frame;
  }

  // With every camera: the cameras themselves, in order.
  ASSERT_EQ(MakePathCameras(true, 3, cams_), 0);
  ASSERT_EQ(Records(), 3);
  EXPECT_NEAR(View(1).sunAng1, 20, 1e-4);
  EXPECT_NEAR(View(2).sunAng1, 30, 1e-4);
  const Coord second = Screen(View(1), Coord3D{8, 10, 1.5});
  EXPECT_NEAR(second.x, 0, 1e-9);

  // More views than the path has, none, or a path of one camera: refused, the handle untouched.
  EXPECT_EQ(MakePathCameras(true, 4, cams_), -1);
  EXPECT_EQ(MakePathCameras(false, 0, cams_), -1);
  EXPECT_EQ(Records(), 3);
}

TEST_F(PathServices, ASingleCameraIsNoPath) {
  PathThrough(4, {{0, 0, 1.5}});
  EXPECT_EQ(GetAnimFrameCount(false), 0);
  EXPECT_EQ(GetAnimFrameCount(true), 0);
  EXPECT_EQ(MakePathViews(1, cams_, nullptr, nullptr), -1);
}

TEST_F(PathServices, TheScriptedPathGivesItsParallelViews) {
  ResetViewKeyframes();
  ViewKeyframe key{};
  key.mark = kKeyframeMark;
  key.projKind = kFreeAxonoKind;
  const double axes[6] = {1, 0, 1, 90, 1, 45};
  std::memcpy(key.axes, axes, sizeof axes);
  key.sunAzimuth = 40;
  key.sunAltitude = 20;
  ASSERT_EQ(InsertViewKeyframe(&key, 0, false), 0);
  key.sunAzimuth = 80;
  ASSERT_EQ(InsertViewKeyframe(&key, 1, false), 1);
  gViewKeyList.framesBetween = 3;
  gViewKeyList.pathOption = 1;
  SetScriptPathFlag(true);
  const int32_t frames = GetAnimFrameCount(false);
  EXPECT_EQ(frames, CountKeyFrames(false));
  EXPECT_EQ(GetAnimFrameCount(true), 2);
  ASSERT_GE(frames, 2);
  ASSERT_EQ(MakePathCameras(false, frames, cams_), 0);
  EXPECT_EQ(View(0).proj.kind, kFreeAxonoKind);
  EXPECT_NEAR(View(0).sunAng1, 40, 1e-4);
  EXPECT_NEAR(View(frames - 1).sunAng1, 80, 1e-4);
  SetScriptPathFlag(false);
  EXPECT_EQ(GetAnimFrameCount(false), 0) << "the camera path (no cameras) again";
}

TEST_F(PathServices, TheSunStudyLooksFromTheSunOntoTheViewsCentre) {
  View3DWinState& s = View3DWin();
  s.planViewRec.viewPoint = Coord3D{0, -20, 5};
  s.planViewRec.targetPoint = Coord3D{2, 3, 1};
  s.planViewRec.viewCone = 50;

  CameraViewRec rec{};
  MakeSunViewRec(30, 90, &rec);
  EXPECT_NEAR(rec.sunDir[0], 0, 1e-6);
  EXPECT_NEAR(rec.sunDir[1], 0.866025, 1e-6);
  EXPECT_NEAR(rec.sunDir[2], 0.5, 1e-6);
  const Coord3D& view = rec.proj.b2.lens.viewDir;
  EXPECT_NEAR(std::fabs(view.x * 0 + view.y * 0.866025 + view.z * 0.5), 1, 1e-6) << "looking along the sun's rays";
  const Coord centre = Screen(rec, s.planViewRec.targetPoint);
  EXPECT_NEAR(centre.x, 0, 1e-9);
  EXPECT_NEAR(centre.y, 0, 1e-9);

  // Frames 2..4 of a study from 9:00 in steps of an hour at the plan's place.
  SetPathOptions(0, 1, 9 * 60, 60, 60, 13 * 60, 47 * 60);
  s.firstFrame = 2;
  s.lastFrame = 4;
  EXPECT_EQ(GetPathFrameCount(false), 3);
  int32_t first = 0, last = 0;
  ASSERT_EQ(MakePathViews(3, cams_, &first, &last), 0);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 4);
  ASSERT_EQ(Records(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    SunPosState date = *CurSunPosState();
    date.minutes = static_cast<int16_t>(9 * 60 + (i + 1) * 60);
    double altitude = 0, azimuth = 0;
    CalcSunPosition(&date, 60, date.northAngle, 13 * 60, 47 * 60, &altitude, &azimuth);
    EXPECT_NEAR(View(i).sunAng2, altitude, 1e-4) << i;
    EXPECT_NEAR(View(i).sunAng1, azimuth, 1e-4) << i;
  }
  EXPECT_GT(View(1).sunAng2, View(0).sunAng2) << "towards noon the sun climbs";
  EXPECT_EQ(MakePathViews(4, cams_, nullptr, nullptr), -1) << "beyond the study's range";
}

}  // namespace

}  // namespace path_services_test
