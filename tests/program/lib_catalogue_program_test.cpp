// The Special menu's items 24 and 25 through the real program with the test library: item 24 lays
// the object and the lamp side by side, each its own undo step; item 25 puts the door and the window
// each in a new wall of its own, the wall tool's settings as they were, and two Undos take the
// openings and their walls away again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "settings/default_settings.h"
#include "library/part_eval.h"
#include "platform/emulation/prog_registry.h"
#include "program/program_rig.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace lib_catalogue_program_test {

namespace {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kSpecialMenu = 144;
constexpr int16_t kEditMenu = 130;
constexpr uint32_t kSpecialMenuValue = 32001;
std::string gLibrary;
WallSettings gWallBefore{};

int64_t LiveCount(ElemTypeCode type) {
  int64_t n = 0;
  for (int32_t i = 1, c = CountOf(type); i <= c; ++i) {
    const ElemHead* h = GetElemRec(type, i);
    if (h != nullptr && h->state > 0) ++n;
  }
  return n;
}

void NoteCounts(const std::string& key) {
  Finding(key + " symbs", LiveCount(kSymbType));
  Finding(key + " lights", LiveCount(kLightType));
  Finding(key + " walls", LiveCount(kWallType));
  Finding(key + " doors", LiveCount(kDoorType));
  Finding(key + " winds", LiveCount(kWindType));
}

// The plan window's ink: the pixels of its drawing area unlike the background.
int64_t PlanInk() {
  tb::WindowPtr w = CurWin();
  if (w == nullptr) return -1;
  return e2e::PixelsUnlikeBackground(w, GetWinDrawRect(w, GetWinKind(w)));
}

// Where the part's own 2D box lies as placed, for the live element of a kind (there is one of each
// in the test library).
void NoteBox(ElemTypeCode type, const std::string& key) {
  for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
    const Symb* s = reinterpret_cast<const Symb*>(GetElemRec(type, i));
    if (s == nullptr || s->head.state <= 0) continue;
    Box box{};
    if (!GetLibPartDef2DBox(s->libInd, &box)) Finding(key + " no box", "");
    FindingReal(key + " left", s->pos.x + box.xMin);
    FindingReal(key + " right", s->pos.x + box.xMax);
    FindingReal(key + " bottom", s->pos.y + box.yMin);
  }
}

void SetTheValue() {
  Then([] {
    Finding("value", static_cast<int64_t>(emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1)));
    e2e::QuitByMenu();
  });
}

void Choose(int16_t menu, int16_t item, const char* missing) {
  if (!e2e::ScriptMenuChoice(menu, item)) Finding(missing, "");
  e2e::Pause(2);
}

void PlaceBoth() {
  Then([] {
    NoteCounts("start");
    Finding("start ink", PlanInk());
    Choose(kSpecialMenu, 24, "no item 24");
    e2e::AfterUpdates([] {
      NoteCounts("objects");
      Finding("objects ink", PlanInk());
      NoteBox(kSymbType, "object");
      NoteBox(kLightType, "lamp");
      gWallBefore = ToolDefaults().wall;
      Choose(kSpecialMenu, 25, "no item 25");
      e2e::AfterUpdates([] {
        // The wall tool's settings, changed per opening while it worked, are as they were.
        Finding("wall settings kept", std::memcmp(&gWallBefore, &ToolDefaults().wall, sizeof gWallBefore) == 0 ? 1 : 0);
        Finding("openings ink", PlanInk());
        NoteCounts("openings");
        std::string walls;
        int nWalls = 0;
        for (int32_t i = 1, n = CountOf(kWallType); i <= n; ++i) {
          const Wall* w = reinterpret_cast<const Wall*>(GetElemRec(kWallType, i));
          if (w == nullptr || w->head.state <= 0) continue;
          const Node* b = reinterpret_cast<const Node*>(GetElemRec(kNodeType, w->begNode));
          const Node* e = reinterpret_cast<const Node*>(GetElemRec(kNodeType, w->endNode));
          if (b == nullptr || e == nullptr) continue;
          walls += std::to_string(b->pos.x) + ".." + std::to_string(e->pos.x) + ";";
          ++nWalls;
          FindingReal("wall " + std::to_string(nWalls) + " begin", b->pos.x);
          FindingReal("wall " + std::to_string(nWalls) + " end", e->pos.x);
          // Its opening is its first (and only) one, owned by it.
          const int32_t first = w->firstDoor != 0 ? w->firstDoor : w->firstWind;
          const Wind* o = reinterpret_cast<const Wind*>(GetElemRec(w->firstDoor != 0 ? kDoorType : kWindType, first));
          Finding("wall " + std::to_string(nWalls) + " owns", o != nullptr && o->ownerLink == -i ? 1 : 0);
        }
        Finding("wall spans", walls);
        Choose(kEditMenu, 1, "no undo item");
        Choose(kEditMenu, 1, "no undo item");
        Then([] {
          NoteCounts("undone");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

class LibCatalogueProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    gLibrary = e2e::CopyTestLibrary("mxcatalogue");
    ASSERT_FALSE(gLibrary.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(gLibrary);
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(LibCatalogueProgram, Items24And25PlaceEveryPartAndUndoTakesTheWallsAway) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult first = Run(SetTheValue, options);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  options.home = first.home;
  const e2e::RunResult r = Run(PlaceBoth, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no item 24") || r.Has("no item 25")) << r.Describe();
  EXPECT_EQ(r.Int("objects symbs") - r.Int("start symbs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("objects lights") - r.Int("start lights"), 1) << r.Describe();
  EXPECT_EQ(r.Int("openings walls") - r.Int("start walls"), 2) << r.Describe();
  EXPECT_EQ(r.Int("openings doors") - r.Int("start doors"), 1) << r.Describe();
  EXPECT_EQ(r.Int("openings winds") - r.Int("start winds"), 1) << r.Describe();
  // Two Undos: the window and the door go, and with each its wall.
  EXPECT_EQ(r.Int("undone walls"), r.Int("start walls")) << r.Describe();
  EXPECT_EQ(r.Int("undone doors"), r.Int("start doors")) << r.Describe();
  EXPECT_EQ(r.Int("undone winds"), r.Int("start winds")) << r.Describe();
  EXPECT_EQ(r.Int("undone symbs"), r.Int("objects symbs")) << r.Describe();
  // Side by side in the order of the loaded part list: the second's box starts 1 beyond the first's
  // (the first's width + 1), both on the line y 0.
  const bool lampFirst = r.Real("lamp left") < r.Real("object left");
  const std::string a = lampFirst ? "lamp" : "object", b = lampFirst ? "object" : "lamp";
  EXPECT_NEAR(r.Real(a + " left"), 0.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real(b + " left"), r.Real(a + " right") + 1.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real(a + " bottom"), 0.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real(b + " bottom"), 0.0, 1e-6) << r.Describe();
  // Each opening in a wall of its own, the second wall starting 1 beyond the first's end.
  EXPECT_NEAR(r.Real("wall 1 begin"), 0.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("wall 2 begin"), r.Real("wall 1 end") + 1.0, 1e-6) << r.Describe();
  EXPECT_EQ(r.Int("wall settings kept"), 1) << r.Describe();
  EXPECT_EQ(r.Int("wall 1 owns"), 1) << r.Describe();
  EXPECT_EQ(r.Int("wall 2 owns"), 1) << r.Describe();
  // What was placed is drawn.
  EXPECT_GT(r.Int("objects ink"), r.Int("start ink")) << r.Describe();
  EXPECT_GT(r.Int("openings ink"), r.Int("objects ink")) << r.Describe();
}

}  // namespace

}  // namespace lib_catalogue_program_test
