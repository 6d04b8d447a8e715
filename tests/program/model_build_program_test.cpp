// The plan becomes a 3D model through the real program: a 5 m wall with a window from the test
// library drawn with their tools, the 3D window brought forward from the Window menu and rebuilt, and
// the Special menu's body dump (its filter dialog confirmed) lists a body for the wall, whose
// polygons go round the window's hole, and the window's body from its 3D script. Two alike tables
// placed with the object tool run the table's 3D script once: the second one's body is placed from
// the instance cache, the same shape 3 m along.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "M/dump_filter_dlg.h"
#include "M/store/body_build.h"
#include "M/store/model_arrays.h"
#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "platform/emulation/prog_registry.h"
#include "program/placed_door_steps.h"
#include "primitives/model_build_driver.h"
#include "primitives/model_prims.h"
#include "program/program_rig.h"
#include "windows/window_list.h"

namespace model_build_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWindowTool = 5;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kSpecialMenu = 144;
constexpr int16_t kDumpItem = 3;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2;
constexpr uint32_t kSpecialMenuValue = 32001;

std::string gLibrary;

void FirstStart() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

void DumpAfterRebuild();

void DumpTheModel() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("windows", e2e::CountLiveElems(kWindType));
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
    // The 3D window in front; View > Rebuild converts the plan into its model.
    if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
    Then(DumpAfterRebuild);
  });
}

void DumpAfterRebuild() {
  Finding("walls converted", GetPrimBuildStats().walls);
  Finding("part runs", Get3DBuildCounts().partRuns);
  Finding("failed runs", Get3DBuildCounts().failedRuns);
  Finding("parts skipped", Get3DBuildCounts().partsSkipped);
  tb::AnswerModal(kDumpFilterDlg, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kSpecialMenu, kDumpItem)) Finding("no dump item", "");
  e2e::AfterModal(kDumpFilterDlg, 0, [] {
    Finding("dump", placed_door_steps::ReportWindowText());
    e2e::QuitByMenu();
  });
}

// The object's owner kind in the model's attribute records.
constexpr int16_t kObjectKind = 5;
constexpr int16_t kObjectTool = 7;

void NoteObjectBodies() {
  Finding("objects", e2e::CountLiveElems(kSymbType));
  Finding("part runs", Get3DBuildCounts().partRuns);
  Finding("cached parts", Get3DBuildCounts().cachedParts);
  Finding("failed runs", Get3DBuildCounts().failedRuns);
  int n = 0;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelVoca* v = nullptr;
    GetVoca(&v, body);
    if (v == nullptr || v->elemType != kObjectKind) continue;
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const std::string key = "object body " + std::to_string(++n);
    Finding(key + " verts", pb->vertLast - pb->vertFirst + 1);
    Finding(key + " pgons", pb->pgonLast - pb->pgonFirst + 1);
    e2e::FindingReal(key + " x", pb->box[0]);
    e2e::FindingReal(key + " y", pb->box[1]);
    e2e::FindingReal(key + " width", pb->box[3] - pb->box[0]);
  }
  Finding("object bodies", n);
  e2e::QuitByMenu();
}

// Two tables placed with the object tool 3 m apart, then Window > 3D Window.
void PlaceTwoTables() {
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  using placed_door_steps::Step;
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      placed_door_steps::ClickAtPlan(Coord{1, 1}), placed_door_steps::ClickAtPlan(Coord{4, 1}), [] {
        if (!e2e::Open3DWindowInFront(NoteObjectBodies)) {
          Finding("no 3D window item", "");
          e2e::QuitByMenu();
        }
      }});
  Then([steps] { placed_door_steps::RunSteps(steps); });
}

// The window's owner kind in the model's attribute records.
constexpr int16_t kWindowKind = 4;

void NoteWindowBodies() {
  Finding("windows", e2e::CountLiveElems(kWindType));
  for (int32_t i = 1; i <= GetElemCount(kWindType, nullptr, true); ++i) {
    Wind w{};
    std::memcpy(&w, GetElemRec(kWindType, i), sizeof w);
    // Its flip, second side and mirror flags.
    Finding("window " + std::to_string(i) + " sides", std::to_string(w.depthFlag) + " " + std::to_string(w.sideFlag) +
                                                          " " + std::to_string(w.byte96));
  }
  Finding("part runs", Get3DBuildCounts().partRuns);
  Finding("cached parts", Get3DBuildCounts().cachedParts);
  Finding("failed runs", Get3DBuildCounts().failedRuns);
  int n = 0;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelVoca* v = nullptr;
    GetVoca(&v, body);
    if (v == nullptr || v->elemType != kWindowKind) continue;
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const std::string key = "window body " + std::to_string(++n);
    Finding(key + " verts", pb->vertLast - pb->vertFirst + 1);
    e2e::FindingReal(key + " x", pb->box[0]);
    e2e::FindingReal(key + " y", pb->box[1]);
    e2e::FindingReal(key + " width", pb->box[3] - pb->box[0]);
  }
  Finding("window bodies", n);
  e2e::QuitByMenu();
}

// A 5 m wall with two windows of the test library 2 m apart, then Window > 3D Window.
void PlaceTwoWindows() {
  constexpr int16_t kWallTool = 3, kWallMethodRef = 1121;
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  using placed_door_steps::Step;
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      [] {
        if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) e2e::QuitByMenu();
      },
      placed_door_steps::ClickAtPlan(Coord{0, 0}), placed_door_steps::ClickAtPlan(Coord{5, 0}),
      [] {
        if (!e2e::ClickTool(kWindowTool)) e2e::QuitByMenu();
      },
      placed_door_steps::ClickAtPlan(Coord{1.5, 0}), placed_door_steps::SideAt(Coord{1.2, -1}),
      placed_door_steps::ClickAtPlan(Coord{3.5, 0}), placed_door_steps::SideAt(Coord{3.2, -1}), [] {
        if (!e2e::Open3DWindowInFront(NoteWindowBodies)) {
          Finding("no 3D window item", "");
          e2e::QuitByMenu();
        }
      }});
  Then([steps] { placed_door_steps::RunSteps(steps); });
}

// The bodies of a dump: for each "BODY #n" its vertex and polygon counts.
struct DumpedBody {
  int verts = 0, pgons = 0;
};
std::vector<DumpedBody> BodiesOf(const std::string& dump) {
  std::vector<DumpedBody> out;
  const std::regex body(R"(BODY #\s*(\d+))"), verts(R"(VERTS\s+(\d+)\s+\.\.\s+(\d+))"),
      pgons(R"(PGONS\s+(\d+)\s+\.\.\s+(\d+))");
  size_t pos = 0;
  std::vector<size_t> starts;
  for (std::sregex_iterator it(dump.begin(), dump.end(), body), end; it != end; ++it)
    starts.push_back(static_cast<size_t>(it->position()));
  for (size_t k = 0; k < starts.size(); ++k) {
    pos = starts[k];
    const size_t stop = k + 1 < starts.size() ? starts[k + 1] : dump.size();
    const std::string part = dump.substr(pos, stop - pos);
    DumpedBody b;
    std::smatch m;
    if (std::regex_search(part, m, verts)) b.verts = std::stoi(m[2]) - std::stoi(m[1]) + 1;
    if (std::regex_search(part, m, pgons)) b.pgons = std::stoi(m[2]) - std::stoi(m[1]) + 1;
    out.push_back(b);
  }
  return out;
}

class ModelBuildProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    gLibrary = e2e::CopyTestLibrary("mxmodel");
    ASSERT_FALSE(gLibrary.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(gLibrary);
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(ModelBuildProgram, AWallWithAWindowBecomesAWallBodyWithAHoleAndTheWindowsBodies) {
  const e2e::RunResult first = Run(FirstStart);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  again.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run([] { e2e::PlaceOpeningInWall(kWindowTool, DumpTheModel); }, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("windows"), 1) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no dump item")) << r.Describe();
  EXPECT_EQ(r.Int("walls converted"), 1) << r.Describe();
  EXPECT_EQ(r.Int("part runs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("failed runs"), 0) << r.Describe();
  const std::vector<DumpedBody> bodies = BodiesOf(r.Get("dump"));
  // The wall first, then the window's body: its 3D script's two sash blocks.
  ASSERT_EQ(bodies.size(), 2u) << r.Describe();
  // A plain wall is a box of 8 vertices and 6 faces; the window's hole adds its 8 corners and the
  // 4 faces of its reveal.
  EXPECT_EQ(bodies[0].verts, 16) << r.Get("dump");
  EXPECT_EQ(bodies[0].pgons, 10) << r.Get("dump");
  EXPECT_EQ(bodies[1].verts, 16) << r.Get("dump");
  EXPECT_EQ(bodies[1].pgons, 12) << r.Get("dump");
}

// The window's 3D script replaced by one that draws nothing, padded to the old script's length so
// that the file's sections stay where its directory says: the window part is not run at all, the
// wall keeps its hole and nothing is reported.
TEST_F(ModelBuildProgram, AWindowWhose3DScriptDrawsNothingIsNotRun) {
  const std::string file = gLibrary + "/Test Window.mpw";
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string old = "BLOCK sashW, 0.1, B\nADDX A - sashW\nBLOCK sashW, 0.1, B\n";
  const size_t at = bytes.find(old);
  ASSERT_NE(at, std::string::npos);
  std::string script = "x = A + B\n";
  script.append(old.size() - script.size(), '\n');
  bytes.replace(at, old.size(), script);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

  const e2e::RunResult first = Run(FirstStart);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  again.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run([] { e2e::PlaceOpeningInWall(kWindowTool, DumpTheModel); }, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("windows"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no dump item")) << r.Describe();
  EXPECT_EQ(r.Int("walls converted"), 1) << r.Describe();
  EXPECT_EQ(r.Int("part runs"), 0) << r.Describe();
  EXPECT_EQ(r.Int("failed runs"), 0) << r.Describe();
  EXPECT_EQ(r.Int("parts skipped"), 1) << r.Describe();
  const std::vector<DumpedBody> bodies = BodiesOf(r.Get("dump"));
  ASSERT_EQ(bodies.size(), 1u) << r.Get("dump");
  EXPECT_EQ(bodies[0].verts, 16) << "the wall with the window's hole: " << r.Get("dump");
  EXPECT_EQ(r.Get("dump").find("Test Window"), std::string::npos) << "no report of the part";
}

TEST_F(ModelBuildProgram, TwoAlikeTablesRunTheirScriptOnce) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(PlaceTwoTables, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 2) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  EXPECT_EQ(r.Int("failed runs"), 0) << r.Describe();
  EXPECT_EQ(r.Int("part runs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("cached parts"), 1) << r.Describe();
  ASSERT_EQ(r.Int("object bodies"), 2) << r.Describe();
  EXPECT_GT(r.Int("object body 1 verts"), 0) << r.Describe();
  EXPECT_EQ(r.Int("object body 2 verts"), r.Int("object body 1 verts")) << r.Describe();
  EXPECT_EQ(r.Int("object body 2 pgons"), r.Int("object body 1 pgons")) << r.Describe();
  EXPECT_NEAR(r.Real("object body 2 width"), r.Real("object body 1 width"), 1e-4) << r.Describe();
  EXPECT_NEAR(std::fabs(r.Real("object body 2 x") - r.Real("object body 1 x")), 3.0, 1e-4) << r.Describe();
  EXPECT_NEAR(r.Real("object body 2 y"), r.Real("object body 1 y"), 1e-4) << r.Describe();
}

// Windows run their parameter script as well as their 3D script; two alike ones in a wall still
// make one run of the window's 3D script: the second window's body is placed from the instance
// cache, the same shape 2 m along the wall.
TEST_F(ModelBuildProgram, TwoAlikeWindowsInAWallRunTheirScriptOnce) {
  const e2e::RunResult first = Run(FirstStart);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  again.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(PlaceTwoWindows, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("windows"), 2) << r.Describe();
  ASSERT_EQ(r.Get("window 1 sides"), r.Get("window 2 sides")) << "placed alike: " << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  EXPECT_EQ(r.Int("failed runs"), 0) << r.Describe();
  EXPECT_EQ(r.Int("part runs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("cached parts"), 1) << r.Describe();
  ASSERT_EQ(r.Int("window bodies"), 2) << r.Describe();
  EXPECT_GT(r.Int("window body 1 verts"), 0) << r.Describe();
  EXPECT_EQ(r.Int("window body 2 verts"), r.Int("window body 1 verts")) << r.Describe();
  EXPECT_NEAR(r.Real("window body 2 width"), r.Real("window body 1 width"), 1e-4) << r.Describe();
  EXPECT_NEAR(std::fabs(r.Real("window body 2 x") - r.Real("window body 1 x")), 2.0, 1e-4) << r.Describe();
  EXPECT_NEAR(r.Real("window body 2 y"), r.Real("window body 1 y"), 1e-4) << r.Describe();
}

}  // namespace

}  // namespace model_build_program_test
