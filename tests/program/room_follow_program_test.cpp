// Rooms that follow their walls, through the real program: four walls clicked as a ring, a room made
// by a click inside them, the bottom wall selected by the arrow tool and dragged half a metre outward.
// The room's polygon, area and perimeter parameter are read from the database; Edit > Undo must give
// back the room record, its polygon block and its boundary block byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/room_edge_ref.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/par_records.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "program/program_rig.h"
#include "tools/loop_tools.h"

namespace room_follow_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kRoomTool = 19;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kRoomMethodRef = 1151;

// Returns a copy of the first live room, or a zeroed record when there is none (index 0). With
// several rooms the others go unseen, so callers record the live count as well.
Room LiveRoom() {
  Room room{};
  const int32_t ind = e2e::FirstLiveElem(kRoomType);
  if (ind != 0) std::memcpy(&room, GetElemRec(kRoomType, ind), sizeof room);
  return room;
}

// Looks the parameter up by name in the room's added parameter list. A missing list, an unknown
// name or a failed read gives NaN, which stays distinct from a real 0 and lies within no
// tolerance. The list handle belongs to this function once fetched and is killed before returning.
double RoomPar(const Room& room, const char* name) {
  tb::Handle list = nullptr;
  int32_t count = 0;
  if (!GetAddParMemo(room.addPar, &list, &count, false)) return std::nan("");
  const int32_t len = tb::GetHandleSize(list);
  const int32_t off = FindParOffset(*list, len, name);
  double v = std::nan("");
  // A negative offset means the name was not found, so it must be tested before the read. Setting
  // v again discards whatever a failed read may have left there.
  if (off < 0 || !ReadParRecord(*list, len, off, nullptr, &v, nullptr, nullptr)) v = std::nan("");
  KillHandle(&list);
  return v;
}

// The live room's vertices as "(x y) " in polygon order, its area and perimeter.
void NoteRoom(const std::string& key) {
  Finding(key + " rooms", e2e::CountLiveElems(kRoomType));
  const Room room = LiveRoom();
  std::vector<Coord> pts;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  std::string text;
  if (ReadPolyMemo(room.poly.poly, &pts, &ends, &arcs)) {
    // Slot 0 of the points is skipped; the vertices run from 1 and the first is repeated at the
    // end, so a four-cornered room prints five pairs.
    for (size_t i = 1; i < pts.size(); ++i) {
      char t[64];
      // Adding 0.0 turns a negative zero into a plain zero, which would otherwise print as -0.00
      // and break the text comparison.
      std::snprintf(t, sizeof t, "(%.2f %.2f) ", pts[i].x + 0.0, pts[i].y + 0.0);
      text += t;
    }
  }
  Finding(key + " vertices", text);
  e2e::FindingReal(key + " area", room.poly.area);
  // The area is held twice, in the polygon part of the record and as a parameter. Both are noted
  // so that a drag updating just one of them shows up.
  e2e::FindingReal(key + " ROOM_AREA", RoomPar(room, "ROOM_AREA"));
  e2e::FindingReal(key + " ROOM_PERIM", RoomPar(room, "ROOM_PERIM"));
}

int64_t CountSelected(ElemTypeCode type) {
  int64_t n = 0;
  // Selection positions count from 1. Items of kind 0 are passed over before their kind is
  // converted to a type.
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (GetSelItem(p, &e) && e.kind != 0 && KindToTypeCode(e.kind) == type) ++n;
  }
  return n;
}

std::string Hex(const void* p, size_t n) {
  std::string s;
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) {
    char t[4];
    std::snprintf(t, sizeof t, "%02x", b[i]);
    s += t;
  }
  return s;
}

// The live walls as "(x y)-(x y) " in table order.
std::string Walls() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    // Records with a state of 0 or less are not live but still take up an index, so the loop has
    // to step over them.
    if (w.head.state <= 0) continue;
    Node b, e;
    std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
    std::memcpy(&e, GetElemRec(kNodeType, w.endNode), sizeof e);
    char t[96];
    std::snprintf(t, sizeof t, "(%.2f %.2f)-(%.2f %.2f) ", b.pos.x + 0.0, b.pos.y + 0.0, e.pos.x + 0.0, e.pos.y + 0.0);
    text += t;
  }
  return text;
}

// The bytes of the room: its record, its polygon's points and arcs and its boundary block.
void NoteRoomBytes(const std::string& key) {
  const Room room = LiveRoom();
  // The record's bytes include its references to the polygon and boundary blocks, so undo must
  // restore those values too, not just equal contents behind them.
  std::string bytes = Hex(&room, sizeof room);
  std::vector<Coord> pts;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  if (ReadPolyMemo(room.poly.poly, &pts, &ends, &arcs)) {
    // The bar is no hex digit, so bytes that shift from one block to the next cannot yield the
    // same text.
    bytes += "|" + Hex(pts.data(), pts.size() * sizeof(Coord)) + "|" + Hex(arcs.data(), arcs.size() * sizeof(PolyArc));
  }
  tb::Handle data = nullptr;
  if (GetRoomDataMemo(room.roomData, &data)) {
    bytes += "|" + Hex(*data, static_cast<size_t>(tb::GetHandleSize(data)));
    KillHandle(&data);
  }
  Finding(key + " bytes", bytes);
}

// Each step is nested in the one before it. A failed tool choice or plan click quits early,
// leaving later findings unrecorded for the test to trip over.
void DragWallOfRoom() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      // Five clicks draw the four sides of a 5 by 4 ring; the sixth repeats the closing point to
      // end the chain.
      for (Coord c : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}, Coord{0, 0}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            ClickPlan(Coord{2.5, 2});
            Then([] {
              NoteRoom("made");
              NoteRoomBytes("made");
              if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
              Then([] {
                // The bottom wall's reference line lies on the room's side.
                if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
                Then([] {
                  Finding("selected walls", CountSelected(kWallType));
                  Finding("selected rooms", CountSelected(kRoomType));
                  tb::Point from{};
                  if (!e2e::PlanPoint({2.5, 0}, &from)) return e2e::QuitByMenu();
                  // Waits out the double-click time, so that the press starting the drag is not
                  // paired with the click that selected the wall.
                  e2e::Pause(tb::GetDblTime() + 1);
                  // Screen v grows downwards while plan y grows upwards, so adding 40 moves the
                  // wall outward, away from the room. The click at y -0.5 that follows gives the
                  // position the test expects.
                  tb::ScriptDrag(from, tb::Point{static_cast<int16_t>(from.v + 40), from.h}, 8);
                  if (!ClickPlan({2.5, -0.5})) return e2e::QuitByMenu();
                  Then([] {
                    e2e::NoteModals();
                    NoteRoom("dragged");
                    Finding("dragged walls", Walls());
                    // A missing menu item is noted without quitting; the room then stays as
                    // dragged and the undone comparisons fail.
                    if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
                    Then([] {
                      NoteRoom("undone");
                      NoteRoomBytes("undone");
                      e2e::QuitByMenu();
                    });
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

class RoomFollowProgram : public e2e::ProgramTest {};

TEST_F(RoomFollowProgram, DraggingAWallOutwardTakesTheRoomAlongAndUndoGivesItBack) {
  const e2e::RunResult r = Run(DragWallOfRoom);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  // The setup is asserted rather than expected: without a room, the byte comparison at the end
  // would set one zeroed record against another.
  ASSERT_EQ(r.Int("made rooms"), 1) << r.Describe();
  ASSERT_EQ(r.Int("selected walls"), 1) << r.Describe();
  ASSERT_EQ(r.Get("made vertices"), "(0.00 0.00) (0.00 4.00) (5.00 4.00) (5.00 0.00) (0.00 0.00) ") << r.Describe();
  EXPECT_NEAR(r.Real("made area"), 20.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("made ROOM_PERIM"), 18.0, 1e-6) << r.Describe();
  // The two corners on the dragged wall move with it; the others stay.
  EXPECT_EQ(r.Int("dragged rooms"), 1) << r.Describe();
  // The dragged wall was drawn first but is expected last in table order. The side walls keep
  // their ends at y 0, so the room's new corners come from the dragged wall, not from stretched
  // neighbours.
  EXPECT_EQ(r.Get("dragged walls"), "(5.00 0.00)-(5.00 4.00) (5.00 4.00)-(0.00 4.00) (0.00 4.00)-(0.00 0.00) (0.00 -0.50)-(5.00 -0.50) ")
      << r.Describe();
  EXPECT_EQ(r.Get("dragged vertices"), "(0.00 -0.50) (0.00 4.00) (5.00 4.00) (5.00 -0.50) (0.00 -0.50) ") << r.Describe();
  // The depth grows from 4 to 4.5: the area is 5 * 4.5 = 22.5 and the perimeter 2 * (5 + 4.5) =
  // 19.
  EXPECT_NEAR(r.Real("dragged area"), 22.5, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("dragged ROOM_AREA"), 22.5, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("dragged ROOM_PERIM"), 19.0, 1e-6) << r.Describe();
  EXPECT_EQ(r.Get("undone vertices"), r.Get("made vertices")) << r.Describe();
  EXPECT_EQ(r.Int("undone rooms"), 1) << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("made bytes")) << "undo restores the room byte for byte";
}

}  // namespace

}  // namespace room_follow_program_test
