// The camera edits' values: the stored length of a path handle against the tension, and two
// cameras exchanging places in their chain.
#include <gtest/gtest.h>

#include <cstring>

#include "database/record_layouts.h"
#include "tools/camera_edit.h"

namespace camera_edit_test {

namespace {

TEST(CameraEdit, HandleLengthIsStoredAgainstTheTension) {
  EXPECT_DOUBLE_EQ(CamHandleLength(3.0, 50), 6.0);  // drawn again at half of it: 3
  EXPECT_DOUBLE_EQ(CamHandleLength(3.0, 100), 3.0);
  EXPECT_DOUBLE_EQ(CamHandleLength(3.0, 200), 1.5);
  // A percentage of 0 (a damaged settings file) counts as 100 instead of an endless handle.
  EXPECT_DOUBLE_EQ(CamHandleLength(3.0, 0), 3.0);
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
