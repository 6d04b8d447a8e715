// Camera values of the navigation palettes written into the selected cameras (the settings code's
// camera apply, on a plan database): a direction turns each camera about its own target keeping its
// distance, a distance keeps the direction, an orbit camera takes a new radius on its step grid, an
// edit that changes no slot makes no step, and Undo gives the cameras back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "geom/elem_record_fields.h"
#include "settings/dialogs/apply/camera_apply.h"
#include "undo_redo_fixture.h"

namespace camera_apply_test {

namespace {

namespace ef = elemfields;

class CameraApply : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    set_ = AddElem(kCamSetType);
    SetCurCamSet(set_);
  }
  void TearDown() override {
    SetCurCamSet(0);
    DbOpsFixture::TearDown();
  }
  // A camera of the set at pos looking at target, appended to the chain and selected.
  int32_t AddCamera(Coord3D pos, Coord3D target, int16_t kind = 0) {
    const int32_t c = AddElem(kCameraType);
    Camera* r = R<Camera>(kCameraType, c);
    r->pos = pos;
    r->target = target;
    r->kind = kind;
    r->camSet = static_cast<int16_t>(set_);
    CamSet* s = R<CamSet>(kCamSetType, set_);
    if (s->firstCam == 0) {
      s->firstCam = c;
      r->prevCam = -1;
    } else {
      int32_t last = s->firstCam;
      while (R<Camera>(kCameraType, last)->nextCam != 0) last = R<Camera>(kCameraType, last)->nextCam;
      R<Camera>(kCameraType, last)->nextCam = c;
      UpdElemCheckSum(GetElemRec(kCameraType, last), false);
      r->prevCam = last;
      R<Camera>(kCameraType, s->firstCam)->prevCam -= 1;
      UpdElemCheckSum(GetElemRec(kCameraType, s->firstCam), false);
    }
    UpdElemCheckSum(GetElemRec(kCameraType, c), false);
    UpdElemCheckSum(GetElemRec(kCamSetType, set_), false);
    EXPECT_EQ(AppendSelEntry(kSelKindCamera, c, 1), 0);
    return c;
  }
  // The live cameras in table order.
  static std::vector<Camera> Live() {
    std::vector<Camera> out;
    for (int32_t i = 1; i <= GetElemCount(kCameraType, nullptr, false); ++i) {
      if (State(kCameraType, i) > 0) out.push_back(*R<Camera>(kCameraType, i));
    }
    return out;
  }
  static int32_t Steps() {
    int32_t n = 0;
    UndoEntry e{};
    for (int32_t i = 0; GetUndoEntry(i, &e); ++i) n += e.code == kStepBegCode && e.cmdId == 526 ? 1 : 0;
    return n;
  }
  int32_t set_ = 0;
};

TEST_F(CameraApply, ADirectionTurnsEachCameraAboutItsTargetKeepingItsDistance) {
  AddCamera({0, 0, 1.7}, {3, 0, 1.7});
  AddCamera({10, 10, 1.7}, {10, 15, 1.7});
  NavPaletteRec rec{};
  rec.value[1] = 90;  // from the target, to the north
  ApplyCameraValues(2, 0, 0x80, rec);
  const std::vector<Camera> cams = Live();
  ASSERT_EQ(cams.size(), 2u);
  EXPECT_NEAR(cams[0].pos.x, 3, 1e-9);
  EXPECT_NEAR(cams[0].pos.y, 3, 1e-9);
  EXPECT_NEAR(cams[1].pos.x, 10, 1e-9);
  EXPECT_NEAR(cams[1].pos.y, 20, 1e-9);
  EXPECT_EQ(cams[1].target.y, 15);  // targets stay
  EXPECT_EQ(Steps(), 1);

  // Undo gives both back where they were.
  DoUndoRedo(-1, &CurUndoLog().position);
  const std::vector<Camera> back = Live();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].pos.x, 0);
  EXPECT_EQ(back[1].pos.y, 10);
}

TEST_F(CameraApply, ADistanceKeepsTheDirectionAndAnEditOfNothingMakesNoStep) {
  AddCamera({0, 0, 1.7}, {3, 4, 1.7});
  NavPaletteRec rec{};
  rec.value[0] = 10;
  rec.value[6] = 99;  // not in the mask: not written
  ApplyCameraValues(1, 0, 0x10, rec);
  std::vector<Camera> cams = Live();
  ASSERT_EQ(cams.size(), 1u);
  EXPECT_NEAR(cams[0].pos.x, 3 - 6, 1e-9);
  EXPECT_NEAR(cams[0].pos.y, 4 - 8, 1e-9);
  EXPECT_EQ(cams[0].pos.z, 1.7);
  ApplyCameraValues(1, 0, 0, rec);
  EXPECT_EQ(Steps(), 1);
}

TEST_F(CameraApply, AnOrbitCameraTakesItsNewRadiusOnItsStepGrid) {
  // An orbit camera 10 m east of its target (relative position), four steps a turn, elevation 0..90.
  const int32_t c = AddCamera({10, 0, 0}, {0, 0, 0}, 11);
  Camera* r = R<Camera>(kCameraType, c);
  ef::Write<double>(r, ef::kCameraOrbitRadius, 10.0);
  ef::Write<int16_t>(r, ef::kCameraTurnSteps, 4);
  ef::Write<int16_t>(r, ef::kCameraElevSteps, 2);
  ef::Write<double>(r, ef::kCameraLowElev, 0.0);
  ef::Write<double>(r, ef::kCameraHighElev, 90.0);
  UpdElemCheckSum(GetElemRec(kCameraType, c), false);
  NavPaletteRec rec{};
  rec.value15 = 4;
  ApplyCameraValues(1, c, 0x8000, rec);
  const std::vector<Camera> cams = Live();
  ASSERT_EQ(cams.size(), 1u);
  EXPECT_NEAR(cams[0].pos.x, 4, 1e-9);  // same direction and elevation, the new radius
  EXPECT_NEAR(cams[0].pos.y, 0, 1e-9);
  EXPECT_NEAR(cams[0].pos.z, 0, 1e-9);
  EXPECT_EQ(ef::Read<double>(&cams[0], ef::kCameraOrbitRadius), 4.0);
}

}  // namespace

}  // namespace camera_apply_test
