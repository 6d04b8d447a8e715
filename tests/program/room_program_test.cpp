// The room tool through the real program: four walls clicked as a chain round a rectangle, the room
// tool's button, its method "from the walls" picked in the Info box, a click inside the walls. The
// room is read from the database (its polygon and area) and from the screen (its fill and stamp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/par_records.h"
#include "database/record_layouts.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "tools/room_tool.h"
#include "windows/info_box.h"

namespace room_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kRoomTool = 19;
constexpr int16_t kWallMethodRef = 1121;  // the wall tool's method strip in the Info box
constexpr int16_t kRoomMethodRef = 1151;  // the room tool's

// The screen's pixel at a global point, without its alpha byte.
uint32_t ScreenPixel(tb::Point global) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (global.v < m.bounds.top || global.v >= m.bounds.bottom || global.h < m.bounds.left || global.h >= m.bounds.right) {
    return 0xFFFFFFFFu;
  }
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(m.baseAddr) + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (global.h - m.bounds.left) * 4, 4);
  return v & 0xFFFFFF00u;
}
constexpr uint32_t kWhite = 0xFFFFFF00u;
constexpr uint32_t kBlack = 0;

// Black pixels in the screen rectangle between two model points (the stamp's lines and letters on
// the room's fill).
int64_t BlackPixelsIn(Coord a, Coord b) {
  tb::Point pa{}, pb{};
  if (!e2e::PlanPoint(a, &pa) || !e2e::PlanPoint(b, &pb)) return -1;
  int64_t n = 0;
  for (int16_t v = std::min(pa.v, pb.v); v <= std::max(pa.v, pb.v); ++v) {
    for (int16_t h = std::min(pa.h, pb.h); h <= std::max(pa.h, pb.h); ++h) {
      if (ScreenPixel(tb::Point{v, h}) == kBlack) ++n;
    }
  }
  return n;
}

// What the screen shows of the room: its fill (a pixel of the room away from the stamp: neither
// white nor black) and its stamp (black pixels of its frame and letters round the click; the
// frame's top edge alone).
void NoteRoomPixels(const char* key) {
  tb::Point fill{};
  if (e2e::PlanPoint(Coord{0.5, 3.5}, &fill)) {
    const uint32_t p = ScreenPixel(fill);
    Finding(std::string(key) + " fill coloured", p != kWhite && p != kBlack ? 1 : 0);
  }
  Finding(std::string(key) + " stamp black pixels", BlackPixelsIn(Coord{1.3, 1.3}, Coord{3.7, 2.7}));
  Finding(std::string(key) + " stamp top edge pixels", BlackPixelsIn(Coord{1.6, 2.65}, Coord{3.4, 2.65}));
}

// The live room's polygon: its point count, box and area, and whether each side of the box lies on
// a face of one of the walls (their outline corners), so that the polygon is the walls' inside.
void NoteRoom() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("rooms", e2e::CountLiveElems(kRoomType));
  const int32_t ind = e2e::FirstLiveElem(kRoomType);
  if (ind == 0) return;
  Room room;
  std::memcpy(&room, GetElemRec(kRoomType, ind), sizeof room);
  Finding("room points", room.poly.pointCount);
  std::vector<Coord> pts;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  if (ReadPolyMemo(room.poly.poly, &pts, &ends, &arcs)) {
    double area = 0;
    for (size_t i = 1; i + 1 < pts.size(); ++i) area += pts[i].x * pts[i + 1].y - pts[i + 1].x * pts[i].y;
    e2e::FindingReal("room area", std::fabs(area) / 2);
  }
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

// Four walls round the 5 x 4 rectangle and a room clicked inside them by the method "from the
// walls"; before (may be null) runs just before the click, next as a step after it.
void RoomInsideWallsThen(void (*before)(), void (*next)()) {
  static void (*gBefore)() = nullptr;
  static void (*gNext)() = nullptr;
  gBefore = before;
  gNext = next;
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
            if (gBefore != nullptr) gBefore();
            ClickPlan(Coord{2.5, 2});
            Then([] { gNext(); });
          });
        });
      });
    });
  });
}

void RoomInsideWalls() {
  RoomInsideWallsThen(
      [] {
        Finding("room method", GetToolMethods().roomMethod);
        NoteRoomPixels("before");
      },
      [] {
        NoteRoomPixels("after");
        e2e::NoteModals();
        NoteRoom();
        e2e::QuitByMenu();
      });
}

class RoomProgram : public e2e::ProgramTest {};

// A fresh start: the room tool places on the base layer with the program's own room stamp. The
// walls run counter-clockwise with their reference line on their inner face, so the inside is the
// clicked 5 x 4 rectangle: 20 square metres.
TEST_F(RoomProgram, AClickInsideFourWallsMakesTheRoomOfTheirInside) {
  const e2e::RunResult r = Run(RoomInsideWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kRoomTool) << r.Describe();
  ASSERT_EQ(r.Int("room method"), 1) << r.Describe();
  ASSERT_EQ(r.Int("rooms"), 1) << r.Describe();
  EXPECT_EQ(r.Int("room points"), 5) << "four corners and the first again\n" << r.Describe();
  EXPECT_NEAR(r.Real("room xMin"), 0.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("room xMax"), 5.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("room yMin"), 0.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("room yMax"), 4.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("room area"), 20.0, 1e-6) << r.Describe();
  EXPECT_EQ(r.Int("room sides on wall faces"), 4) << r.Describe();
  // Drawn: the room's colour where it was white, and its stamp (frame and three lines of letters).
  EXPECT_EQ(r.Int("before fill coloured"), 0) << r.Describe();
  EXPECT_EQ(r.Int("after fill coloured"), 1) << r.Describe();
  EXPECT_EQ(r.Int("before stamp black pixels"), 0) << r.Describe();
  EXPECT_GT(r.Int("after stamp top edge pixels"), 20) << r.Describe();
  EXPECT_GT(r.Int("after stamp black pixels"), 2 * r.Int("after stamp top edge pixels") + 100)
      << "the letters of the name, number and area besides the frame\n" << r.Describe();
}

// ---- The room categories and the room tool's settings ----

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kRoomCategoriesItem = 15;
constexpr int16_t kRoomCatDlg = 1302;
constexpr int16_t kRoomDlg = 1303;
constexpr size_t kRoomCategoryAt = 260;

int16_t CategoryOfRoom(int32_t ind) {
  int16_t cat = 0;
  std::memcpy(&cat, reinterpret_cast<const char*>(GetElemRec(kRoomType, ind)) + kRoomCategoryAt, sizeof cat);
  return cat;
}

std::string StampNameOf(int16_t category) {
  const char* rec = GetAttrRec(kAttrRoomCat, category);
  if (rec == nullptr) return "<none>";
  RoomCatRec cat;
  std::memcpy(&cat, rec, sizeof cat);
  return std::string(cat.stampName, strnlen(cat.stampName, sizeof cat.stampName));
}

std::string RoomParText(int32_t ind, const char* name) {
  Room room;
  std::memcpy(&room, GetElemRec(kRoomType, ind), sizeof room);
  tb::Handle pars = nullptr;
  int32_t count = 0;
  if (room.addPar <= 0 || !GetAddParMemo(room.addPar, &pars, &count, false) || pars == nullptr) return "<none>";
  char text[256] = {};
  double value = 0;
  int16_t type = 0;
  const bool found = GetParValueEx(&pars, name, text, &value, &type, nullptr);
  tb::DisposeHandle(pars);
  return found && type == kParString ? text : "<none>";
}

// What a room and the room tool hold, under a key.
void NoteRoomAndTool(const std::string& key) {
  const int32_t ind = e2e::FirstLiveElem(kRoomType);
  Finding(key + " rooms", e2e::CountLiveElems(kRoomType));
  if (ind != 0) {
    Room room;
    std::memcpy(&room, GetElemRec(kRoomType, ind), sizeof room);
    Finding(key + " room category", CategoryOfRoom(ind));
    Finding(key + " room part", room.libInd);
    Finding(key + " room name", RoomParText(ind, "ROOM_NAME"));
  }
  Finding(key + " tool category", ToolDefaults().roomCategory);
  Finding(key + " tool part", RoomToolSettings().stampPart);
}

// The first showing of dialog id answered with the steps once open (false: it could not) has asked
// for it; next runs once the dialog has ended.
void AnswerDialog(int16_t id, const std::vector<tb::ModalStep>& steps, bool (*open)(), void (*next)()) {
  static void (*gNext)() = nullptr;
  gNext = next;
  tb::AnswerModal(id, steps);
  if (!open()) return e2e::QuitByMenu();
  e2e::AfterModal(id, 0, [] { gNext(); });
}

// Options > Room Categories answered with the steps; next runs once the dialog has ended.
void RoomCategories(const std::vector<tb::ModalStep>& steps, void (*next)()) {
  AnswerDialog(kRoomCatDlg, steps, [] {
    if (e2e::ScriptMenuChoice(kOptionsMenu, kRoomCategoriesItem)) return true;
    Finding("no room categories item", 1);
    return false;
  }, next);
}

// The room made in the tool's category (the first); then that category deleted in the categories
// dialog and OK.
void DeleteTheRoomsCategory() {
  RoomInsideWallsThen(nullptr, [] {
    NoteRoomAndTool("before");
    Finding("first category before", GetAttrRec(kAttrRoomCat, 1) != nullptr ? 1 : 0);
    RoomCategories({tb::ClickItem(31), tb::ClickItem(1)}, [] {
      e2e::NoteModals();
      NoteRoomAndTool("after");
      Finding("first category after", GetAttrRec(kAttrRoomCat, 1) != nullptr ? 1 : 0);
      e2e::QuitByMenu();
    });
  });
}

// The category a room belongs to is deleted: on OK the room takes the fallback category (the first
// whose stamp part is there) and that category's stamp part; the tool leaves the deleted category.
TEST_F(RoomProgram, DeletingTheRoomsCategoryGivesItTheFallbackOnOK) {
  const e2e::RunResult r = Run(DeleteTheRoomsCategory);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before rooms"), 1) << r.Describe();
  ASSERT_EQ(r.Int("before room category"), 1) << r.Describe();
  EXPECT_EQ(r.Int("first category before"), 1);
  EXPECT_FALSE(r.Has("no room categories item")) << r.Describe();
  EXPECT_EQ(r.Int("first category after"), 0) << r.Describe();
  EXPECT_EQ(r.Int("after room category"), 2) << "the first category left that names a stamp part\n" << r.Describe();
  EXPECT_EQ(r.Int("after room part"), r.Int("before room part")) << "both categories name the program's stamp";
  EXPECT_EQ(r.Int("after tool category"), 2) << r.Describe();
  EXPECT_EQ(r.Get("after room name"), r.Get("before room name")) << "the room keeps its values";
}

// The stamp pop-up of the categories dialog set to "No room stamp" for the room's category: on OK the
// category names no stamp part and its room is drawn without one (the program's own stamp of rooms
// without a part).
void NoStampForTheRoomsCategory() {
  RoomInsideWallsThen(nullptr, [] {
    NoteRoomAndTool("before");
    NoteRoomPixels("before");
    // The pop-up's entries: "Open Room stamp...", a divider, "No room stamp", ...
    RoomCategories({tb::PickPopupEntry(5, 3), tb::ClickItem(1)}, [] {
      e2e::NoteModals();
      NoteRoomAndTool("after");
      Finding("stamp name after", StampNameOf(1));
      Then([] {
        NoteRoomPixels("after");
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(RoomProgram, TheCategoriesStampPopupTakesARoomsStampAway) {
  const e2e::RunResult r = Run(NoStampForTheRoomsCategory);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before rooms"), 1) << r.Describe();
  EXPECT_GT(r.Int("before room part"), 0) << "placed with the program's stamp part\n" << r.Describe();
  EXPECT_EQ(r.Get("stamp name after"), "") << r.Describe();
  EXPECT_EQ(r.Int("after room part"), 0) << r.Describe();
  EXPECT_EQ(r.Int("after room category"), 1) << r.Describe();
  EXPECT_EQ(r.Get("after room name"), r.Get("before room name")) << "the room keeps its values";
  EXPECT_GT(r.Int("after stamp black pixels"), 0) << "a room without a part still shows its stamp\n" << r.Describe();
}

// The room tool's settings (a double click on its button): a name typed into dialog 1303 becomes the
// default room's, and the next room is named so.
void NameTheNextRoom() {
  const auto doubleClickTool = [] {
    tb::Point p{};
    if (!e2e::ToolButtonPoint(kRoomTool, &p)) {
      Finding("missing tool button", kRoomTool);
      return false;
    }
    e2e::MoveTo(p);
    e2e::ClickAt(p);
    e2e::ClickAt(p);
    e2e::Pause(tb::GetDblTime() + 1);
    return true;
  };
  AnswerDialog(kRoomDlg, {tb::TypeIntoItem(39, "Office"), tb::ClickItem(1)}, doubleClickTool, [] {
    Finding("default room name", ToolDefaults().defaultRoom.name);
    RoomInsideWallsThen(nullptr, [] {
      NoteRoomAndTool("after");
      e2e::QuitByMenu();
    });
  });
}

TEST_F(RoomProgram, TheRoomToolsSettingsNameTheNextRoom) {
  const e2e::RunResult r = Run(NameTheNextRoom);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("default room name"), "Office") << r.Describe();
  ASSERT_EQ(r.Int("after rooms"), 1) << r.Describe();
  EXPECT_EQ(r.Get("after room name"), "Office") << r.Describe();
}

}  // namespace

}  // namespace room_program_test
