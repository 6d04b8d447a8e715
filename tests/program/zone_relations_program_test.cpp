// A door whose 2D script asks for the rooms around it (REQUEST "ZONE_RELATIONS") and draws a line as
// long as a quarter of the number of values answered, through the real program: four walls round a
// rectangle and one across its middle, the door placed in the middle wall, then a room made on one
// side of it by the room tool and another on the other side. The door's symbol follows the rooms:
// nothing without a room, one room's four values, two rooms' eight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/sym2d_layout.h"
#include "library/lib_symbols.h"
#include "plandraw/symbol_data.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace zone_relations_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::FindingReal;
using placed_door_steps::ClickAtPlan;
using placed_door_steps::RunSteps;
using placed_door_steps::SideAt;
using placed_door_steps::Step;
using placed_door_steps::TestLibraryWithDoorScript;

constexpr int16_t kWallTool = 3;
constexpr int16_t kDoorTool = 6;
constexpr int16_t kRoomTool = 19;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kRoomMethodRef = 1151;

// The longest line of the placed door's symbol as the plan drawing asks for it (from the evaluated-
// data cache or a new run of its script; -1 without a door or symbol).
double LongestDoorLine() {
  const int32_t ind = e2e::FirstLiveElem(kDoorType);
  if (ind <= 0) return -1.0;
  Wind w;
  std::memcpy(&w, GetElemRec(kDoorType, ind), sizeof w);
  tb::Handle symbol = GetLibPartInst2D(w.libInd, 1, ind);
  if (symbol == nullptr) return -1.0;
  double longest = 0.0;
  int32_t cursor = SymbolWalkStart(), offset = 0;
  SymbolRecHead head{};
  while (NextSymbolRec(symbol, &cursor, &offset, &head)) {
    if (head.kind != kSym2DLine) continue;
    Sym2DLineRec line{};
    std::memcpy(&line, *symbol + offset, sizeof line);
    longest = std::max(longest, std::hypot(line.endX - line.begX, line.endY - line.begY));
  }
  DisposeHdl(symbol);
  return longest;
}

void Note(const std::string& key) {
  Finding(key + " doors", e2e::CountLiveElems(kDoorType));
  Finding(key + " rooms", e2e::CountLiveElems(kRoomType));
  FindingReal(key + " line", LongestDoorLine());
}

// The room tool, its method "from the walls" and a click inside them.
std::vector<Step> RoomAt(Coord p) {
  return {[] { ClickTool(kRoomTool); }, [] { e2e::ClickInfoBoxChoice(kRoomMethodRef, 2); }, [p] { ClickPlan(p); }};
}

void DoorBetweenRooms() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      // The rectangle's four walls as one chain, ended on its start.
      [] { ClickTool(kWallTool); },
      [] { e2e::ClickInfoBoxChoice(kWallMethodRef, 2); },
      [] {
        for (Coord c : {Coord{0, -4}, Coord{6, -4}, Coord{6, 4}, Coord{0, 4}, Coord{0, -4}, Coord{0, -4}}) {
          ClickPlan(c);
        }
      },
      // The wall across the middle.
      [] { e2e::ClickInfoBoxChoice(kWallMethodRef, 1); },
      ClickAtPlan(Coord{0, 0}),
      [] { ClickPlan(Coord{6, 0}); },
      [] { ClickTool(kDoorTool); },
      ClickAtPlan(Coord{3, 0}),
      SideAt(Coord{3, -1}),
      [] { e2e::Pause(tb::GetDblTime() + 1); },
      [] { Note("no room"); }});
  auto add = [&](const std::vector<Step>& more) { steps->insert(steps->end(), more.begin(), more.end()); };
  add(RoomAt(Coord{3, 2}));
  add({[] { e2e::Pause(tb::GetDblTime() + 1); }, [] { Note("one room"); }});
  add(RoomAt(Coord{3, -2}));
  add({[] { e2e::Pause(tb::GetDblTime() + 1); },
       [] {
         Note("two rooms");
         Finding("walls", e2e::CountLiveElems(kWallType));
         e2e::QuitByMenu();
       }});
  RunSteps(steps);
}

// The test library copied to a temporary folder with the door's 2D script asking for the rooms and
// drawing a line of a quarter of the number of values answered. "" on failure.
std::string LibraryWithRoomDoor() {
  return TestLibraryWithDoorScript("mxzonedoor",
                                   "N=REQUEST(\"ZONE_RELATIONS\",\"\",c1,c2,c3,c4,c5,c6,c7,c8)\nLINE2 0,0,0,N/4\n");
}

class ZoneRelationsProgram : public e2e::ProgramTest {};

TEST_F(ZoneRelationsProgram, ADoorsScriptDrawsFromTheRoomsOnItsTwoSides) {
  const std::string library = LibraryWithRoomDoor();
  ASSERT_FALSE(library.empty());
  e2e::RunOptions options;
  options.libraryFolders = {library};
  const e2e::RunResult r = Run(DoorBetweenRooms, options);
  std::filesystem::remove_all(library);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("no room doors"), 1) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 5) << r.Describe();
  ASSERT_EQ(r.Int("one room rooms"), 1) << r.Describe();
  ASSERT_EQ(r.Int("two rooms rooms"), 2) << r.Describe();
  // No room: nothing answered, a line of no length. One room: its number and three texts. Two
  // rooms: two numbers and six texts.
  EXPECT_DOUBLE_EQ(r.Real("no room line"), 0.0) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("one room line"), 1.0) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("two rooms line"), 2.0) << r.Describe();
}

}  // namespace

}  // namespace zone_relations_program_test
