// A door and a window drawn by their 2D scripts through the real program, as a new user places them:
// a wall drawn, the door tool clicked on it, the window tool clicked on it. Each placement's symbol
// is evaluated once and kept in the evaluated-data cache's file, the element bound to it by its slot;
// the redraw after Undo takes the window back runs no script for the door; when a new step drops the
// Redo, the window's cached result goes with the window. A door made wider in its settings dialog is
// drawn from a new run of its script while the window keeps its record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "database/shell_services.h"
#include "library/eval_cache.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "settings/lib_default_recs.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace placed_part_cache_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;
using placed_door_steps::ClickAtPlan;
using placed_door_steps::RunSteps;
using placed_door_steps::SideAt;
using placed_door_steps::Step;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWindowTool = 5;
constexpr int16_t kDoorTool = 6;
constexpr int16_t kWallMethodRef = 1121;

// The door's swing and the window's sash arc open below the wall, clear of the wall's body.
int64_t DoorInk() { return e2e::InkIn(Coord{0.6, -1.0}, Coord{2.4, -0.4}); }
int64_t WindowInk() { return e2e::InkIn(Coord{3.6, -1.0}, Coord{5.4, -0.4}); }

int32_t SlotOf(ElemTypeCode type) {
  const int32_t ind = e2e::FirstLiveElem(type);
  if (ind <= 0) return -1;
  Wind w;
  std::memcpy(&w, GetElemRec(type, ind), sizeof w);
  return w.binSlot;
}

// 1 when the placed opening's own parameters are the bytes of its tool's defaults, 0 when they
// differ, -1 when it has none.
int32_t ParsFromTool(ElemTypeCode type, int16_t kind) {
  const int32_t ind = e2e::FirstLiveElem(type);
  if (ind <= 0) return -1;
  Wind w;
  std::memcpy(&w, GetElemRec(type, ind), sizeof w);
  if (w.addPar <= 0) return -1;
  tb::Handle own = nullptr;
  CopyMemoToHandle(w.addPar, &own);
  tb::Handle def = nullptr;
  GetLibDefault(kind, &def, nullptr, nullptr);
  const int32_t size = own != nullptr ? tb::GetHandleSize(own) : 0;
  const bool same = def != nullptr && size > 0 && size == tb::GetHandleSize(def) &&
                    std::memcmp(*own, *def, static_cast<size_t>(size)) == 0;
  if (own != nullptr) tb::DisposeHandle(own);
  return same ? 1 : 0;
}

void Note(const std::string& key) {
  Finding(key + " doors", e2e::CountLiveElems(kDoorType));
  Finding(key + " windows", e2e::CountLiveElems(kWindType));
  Finding(key + " door ink", DoorInk());
  Finding(key + " window ink", WindowInk());
  Finding(key + " records", CountBinEntries());
  Finding(key + " misses", BinMisses());
  Finding(key + " hits", BinHits());
  Finding(key + " door slot", SlotOf(kDoorType));
  Finding(key + " window slot", SlotOf(kWindType));
  Finding(key + " door pars", ParsFromTool(kDoorType, kDoorKind));
  Finding(key + " window pars", ParsFromTool(kWindType, kWindKind));
}

void DoorAndWindow() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      [] { Note("empty"); },
      [] { ClickTool(kWallTool); },
      [] { e2e::ClickInfoBoxChoice(kWallMethodRef, 1); },
      ClickAtPlan(Coord{0, 0}),
      [] { ClickPlan(Coord{6, 0}); },
      [] { Note("wall"); },
      [] { ClickTool(kDoorTool); },
      ClickAtPlan(Coord{1.5, 0}),
      SideAt(Coord{1.5, -1}),
      [] { ClickTool(kWindowTool); },
      ClickAtPlan(Coord{4.5, 0}),
      SideAt(Coord{4.5, -1}),
      [] { e2e::Pause(tb::GetDblTime() + 1); },
      [] { Note("placed"); },
      [] {
        tb::FInfo info{};
        unsigned char name[] = "?BinData";
        name[0] = 7;
        Finding("cache file", tb::HGetFInfo(TempFolder().vRefNum, TempFolder().dirID, name, &info) == tb::noErr);
      },
      // The window taken back: the plan around it is redrawn, the door from its record.
      [] { e2e::CommandKey('z'); },
      [] { e2e::Pause(tb::GetDblTime() + 1); },
      [] { Note("undone"); },
      // A new wall is a new step: the Undo's redo part is dropped, the window freed for good.
      [] { ClickTool(kWallTool); },
      ClickAtPlan(Coord{0, 3}),
      [] { ClickPlan(Coord{6, 3}); },
      [] { e2e::Pause(tb::GetDblTime() + 1); },
      [] {
        Note("dropped");
        Finding("dropped walls", e2e::CountLiveElems(kWallType));
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

constexpr int16_t kEditMenu = 130;
constexpr int16_t kSelectAllItem = 9;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kSettingsItem = 22;
constexpr int16_t kDoorDlg = 1201;
constexpr int16_t kOpeningWidthItem = 16;

void NoteDoor(const std::string& key) {
  Note(key);
  const int32_t ind = e2e::FirstLiveElem(kDoorType);
  Wind w{};
  if (ind > 0) std::memcpy(&w, GetElemRec(kDoorType, ind), sizeof w);
  e2e::FindingReal(key + " door width", w.width);
}

void QuitAfterWidening() {
  e2e::AfterModal(kDoorDlg, 0, [] {
    Then([] {
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        NoteDoor("wider");
        e2e::QuitByMenu();
      });
    });
  });
}

// The door and the window placed, then with the door tool chosen Edit > Select All Doors and the
// settings of the selection: the door's width (its A) 4 ft, OK.
void WidenTheDoor() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      [] { ClickTool(kWallTool); },
      [] { e2e::ClickInfoBoxChoice(kWallMethodRef, 1); },
      ClickAtPlan(Coord{0, 0}),
      [] { ClickPlan(Coord{6, 0}); },
      [] { ClickTool(kDoorTool); },
      ClickAtPlan(Coord{1.5, 0}),
      SideAt(Coord{1.5, -1}),
      [] { ClickTool(kWindowTool); },
      ClickAtPlan(Coord{4.5, 0}),
      SideAt(Coord{4.5, -1}),
      [] { e2e::Pause(tb::GetDblTime() + 1); },
      [] { NoteDoor("placed"); },
      [] { ClickTool(kDoorTool); },
      [] { e2e::ScriptMenuChoice(kEditMenu, kSelectAllItem); },
      [] {
        tb::AnswerModal(kDoorDlg, {tb::TypeIntoItem(kOpeningWidthItem, "4"), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
        QuitAfterWidening();
      }});
  RunSteps(steps);
}

class PlacedPartCacheProgram : public e2e::ProgramTest {};

TEST_F(PlacedPartCacheProgram, AWiderDoorIsDrawnFromANewRunAndTheWindowFromItsCachedRecord) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(WidenTheDoor, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("placed doors"), 1) << r.Describe();
  ASSERT_EQ(r.Int("placed windows"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("wider door width"), 4 * 0.3048, 1e-6) << r.Describe();
  EXPECT_LT(r.Real("placed door width"), 1.05) << r.Describe();
  // The door is drawn anew from a new run of its script; the window's record is used again.
  EXPECT_NE(r.Int("wider door ink"), r.Int("placed door ink")) << r.Describe();
  EXPECT_GT(r.Int("wider misses"), r.Int("placed misses")) << r.Describe();
  EXPECT_GT(r.Int("wider hits"), r.Int("placed hits")) << r.Describe();
  EXPECT_EQ(r.Int("wider window ink"), r.Int("placed window ink")) << r.Describe();
  EXPECT_EQ(r.Int("wider window slot"), r.Int("placed window slot")) << r.Describe();
}

TEST_F(PlacedPartCacheProgram, ADoorAndAWindowAreDrawnByTheirScriptsOnceAndThenFromTheCache) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(DoorAndWindow, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("placed doors"), 1) << r.Describe();
  ASSERT_EQ(r.Int("placed windows"), 1) << r.Describe();
  EXPECT_EQ(r.Int("cache file"), 1) << r.Describe();
  // Each opening has its tool's parameters as its own.
  EXPECT_EQ(r.Int("placed door pars"), 1) << r.Describe();
  EXPECT_EQ(r.Int("placed window pars"), 1) << r.Describe();
  // Drawn: the door's swing and the window's frame below the wall.
  EXPECT_GT(r.Int("placed door ink"), r.Int("wall door ink")) << r.Describe();
  EXPECT_GT(r.Int("placed window ink"), r.Int("wall window ink")) << r.Describe();
  // One record each, each element bound to its own slot.
  EXPECT_EQ(r.Int("placed records"), 2) << r.Describe();
  EXPECT_GT(r.Int("placed door slot"), 0) << r.Describe();
  EXPECT_GT(r.Int("placed window slot"), 0) << r.Describe();
  EXPECT_NE(r.Int("placed door slot"), r.Int("placed window slot")) << r.Describe();
  // Undo took the window back; the door, redrawn with the plan around the window, came from the
  // cache: no script ran.
  EXPECT_EQ(r.Int("undone windows"), 0) << r.Describe();
  EXPECT_EQ(r.Int("undone doors"), 1) << r.Describe();
  EXPECT_GT(r.Int("undone hits"), r.Int("placed hits")) << r.Describe();
  EXPECT_EQ(r.Int("undone misses"), r.Int("placed misses")) << r.Describe();
  EXPECT_EQ(r.Int("undone door slot"), r.Int("placed door slot")) << r.Describe();
  EXPECT_GT(r.Int("undone door ink"), r.Int("wall door ink")) << r.Describe();
  // The undone window keeps its cached result while Redo can bring it back (as a deleted one
  // does); once a new step drops the Redo, the window is freed with its record: only the door's is
  // left.
  EXPECT_EQ(r.Int("undone records"), 2) << r.Describe();
  EXPECT_EQ(r.Int("dropped walls"), 2) << r.Describe();
  EXPECT_EQ(r.Int("dropped records"), 1) << r.Describe();
  EXPECT_EQ(r.Int("dropped door slot"), r.Int("placed door slot")) << r.Describe();
}

}  // namespace

}  // namespace placed_part_cache_program_test
