// The room tool through the real program: four walls clicked as a chain round a rectangle, the room
// tool's button, its method "from the walls" picked in the Info box, a click inside the walls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "program/program_rig.h"
#include "tools/room_tool.h"
#include "windows/info_box.h"

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kRoomTool = 19;
constexpr int16_t kWallMethodRef = 1121;  // the wall tool's method strip in the Info box
constexpr int16_t kRoomMethodRef = 1151;  // the room tool's

// The live room's polygon: its point count and box, and whether each side of the box lies on a
// face of one of the walls (their outline corners), so that the polygon is the walls' inside.
void NoteRoom() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("rooms", e2e::CountLiveElems(kRoomType));
  const int32_t ind = e2e::FirstLiveElem(kRoomType);
  if (ind == 0) return;
  Room room;
  std::memcpy(&room, GetElemRec(kRoomType, ind), sizeof room);
  Finding("room points", room.poly.pointCount);
  e2e::FindingReal("room xMin", room.box.xMin);
  e2e::FindingReal("room xMax", room.box.xMax);
  e2e::FindingReal("room yMin", room.box.yMin);
  e2e::FindingReal("room yMax", room.box.yMax);
  const double sides[4] = {room.box.xMin, room.box.xMax, room.box.yMin, room.box.yMax};
  int64_t onFaces = 0;
  for (int s = 0; s < 4; ++s) {
    bool found = false;
    for (int32_t w = 1; w <= GetElemCount(kWallType, nullptr, false) && !found; ++w) {
      Wall wall;
      std::memcpy(&wall, GetElemRec(kWallType, w), sizeof wall);
      if (wall.head.state <= 0) continue;
      for (const Coord& c : wall.polyCorners) {
        if (std::fabs((s < 2 ? c.x : c.y) - sides[s]) < 1e-6) found = true;
      }
    }
    if (found) ++onFaces;
  }
  Finding("room sides on wall faces", onFaces);
}

void RoomInsideWalls() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}, Coord{0, 0}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          Finding("tool", ToolCode());
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            Finding("room method", GetToolMethods().roomMethod);
            ClickPlan(Coord{2.5, 2});
            Then([] {
              e2e::NoteModals();
              NoteRoom();
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

class RoomProgram : public e2e::ProgramTest {};

// A fresh start gives the room tool no layer and no room stamp (a library part with its parameter
// list): the click inside the walls stops at the missing layer (dialog 1234), and past it the tool
// would beep for the missing stamp. This runs once the room tool's defaults exist.
TEST_F(RoomProgram, DISABLED_AClickInsideFourWallsMakesTheRoomOfTheirInside) {
  const e2e::RunResult r = Run(RoomInsideWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kRoomTool) << r.Describe();
  ASSERT_EQ(r.Int("room method"), 1) << r.Describe();
  ASSERT_EQ(r.Int("rooms"), 1) << r.Describe();
  EXPECT_EQ(r.Int("room points"), 5) << "four corners and the first again\n" << r.Describe();
  EXPECT_GT(r.Real("room xMin"), 0.0) << r.Describe();
  EXPECT_LT(r.Real("room xMax"), 5.0) << r.Describe();
  EXPECT_GT(r.Real("room yMin"), 0.0) << r.Describe();
  EXPECT_LT(r.Real("room yMax"), 4.0) << r.Describe();
  EXPECT_EQ(r.Int("room sides on wall faces"), 4) << r.Describe();
}

}  // namespace
