// The start-up installs: every drawer and display-list replay that plan drawing needs is in place
// after the layer services are installed, so a plan drawn or replayed in the running program does
// not fall back to the solid or empty defaults.
#include <gtest/gtest.h>

#include "database/element_tables.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "shell/app/service_installs.h"

namespace service_installs_test {

namespace {

TEST(ServiceInstallsTest, PlanDrawersAndReplaysAreInstalled) {
  InstallLayerServices();
  // Line-typed records (arcs, runs, lines), picture elements and window images, hotspot marks,
  // cameras and camera links.
  for (int16_t opcode : {2, 19, 21, 49, 51, 31, 55, 7, 46, 52}) {
    EXPECT_NE(GetDispReplayHook(opcode), nullptr) << "opcode " << opcode;
  }
  for (ElemTypeCode type : {kLineType, kArcType, kWallType, kHotType, kPictObjType, kCutPlaneType, kCameraType, kCamSetType}) {
    EXPECT_NE(GetElemDrawer(type), nullptr) << "type " << type;
  }
  for (PassDrawerSlot slot : {kUserOriginDrawer, kUserOriginSnap, kCamPathDrawer, kReservationDrawer}) {
    EXPECT_NE(GetPassDrawer(slot), nullptr) << "pass " << slot;
  }
}

}  // namespace

}  // namespace service_installs_test
