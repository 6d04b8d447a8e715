// The camera edits' values: the stored length of a path handle against the tension, and two
// cameras exchanging places in their chain.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "database/record_layouts.h"
#include "geom/elem_record_fields.h"
#include "plandraw/camera_draw.h"
#include "tools/camera_edit.h"
#include "tools/camera_tool.h"

namespace camera_edit_test {

namespace {

namespace ef = elemfields;

TEST(CameraEdit, HandleLengthIsStoredAgainstTheTension) {
  EXPECT_DOUBLE_EQ(CamHandleLength(3.0, 50), 6.0);  // drawn again at half of it: 3
  EXPECT_DOUBLE_EQ(CamHandleLength(3.0, 100), 3.0);
  EXPECT_DOUBLE_EQ(CamHandleLength(3.0, 200), 1.5);
  // A percentage of 0 (a damaged settings file) counts as 100 instead of an endless handle.
  EXPECT_DOUBLE_EQ(CamHandleLength(3.0, 0), 3.0);
}

// With the tension at 50 a handle dropped 3 from its camera stores 6, and the plan shows and grabs it
// where it was dropped, on both sides of the camera.
TEST(CameraEdit, AHandleIsShownWhereItWasDroppedWhateverTheTension) {
  const uint8_t saved = CamPathTension();
  for (const uint8_t tension : {uint8_t{50}, uint8_t{100}, uint8_t{200}}) {
    SCOPED_TRACE(tension);
    CamPathTension() = tension;
    Camera rec;
    std::memset(&rec, 0, sizeof rec);
    rec.kind = 0;
    rec.pos = {1, 2, 0};
    rec.target = {1, 7, 0};
    ef::Write<double>(&rec, ef::kCameraLineAngle, 0.0);
    ef::Write<double>(&rec, ef::kCameraLineLength1, CamHandleLength(3.0, tension));
    ef::Write<double>(&rec, ef::kCameraLineLength2, CamHandleLength(3.0, tension));
    std::vector<CamSnapPoint> points;
    CalcCameraSnapPoints(rec, false, false, &points);
    int found = 0;
    for (const CamSnapPoint& p : points) {
      if (p.sub == 1) {
        EXPECT_NEAR(p.pt.x, -2.0, 1e-9) << "the handle towards the previous camera";
      }
      if (p.sub == 2) {
        EXPECT_NEAR(p.pt.x, 4.0, 1e-9) << "the handle towards the next camera";
      }
      if (p.sub == 1 || p.sub == 2) {
        EXPECT_NEAR(p.pt.y, 2.0, 1e-9);
        ++found;
      }
    }
    EXPECT_EQ(found, 2);
  }
  CamPathTension() = saved;
}

TEST(CameraEdit, SwappedCamerasKeepTheirPlacesInTheChain) {
  Camera a, b;
  std::memset(&a, 0, sizeof a);
  std::memset(&b, 0, sizeof b);
  a.prevCam = -3;
  a.nextCam = 7;
  a.pos = {1, 2, 3};
  a.head.unId = 11;
  b.prevCam = 7;
  b.nextCam = 0;
  b.pos = {4, 5, 6};
  b.head.unId = 22;
  SwapCameraContents(&a, &b);
  EXPECT_EQ(a.prevCam, -3);
  EXPECT_EQ(a.nextCam, 7);
  EXPECT_EQ(b.prevCam, 7);
  EXPECT_EQ(b.nextCam, 0);
  EXPECT_DOUBLE_EQ(a.pos.x, 4.0);
  EXPECT_DOUBLE_EQ(b.pos.x, 1.0);
  EXPECT_EQ(a.head.unId, 22);  // the links name the cameras by their ids: they follow the cameras
  EXPECT_EQ(b.head.unId, 11);
}

}  // namespace

}  // namespace camera_edit_test
