// The plan becomes a 3D model through the real program: a 5 m wall with a window from the test
// library drawn with their tools, the 3D window brought forward from the Window menu and rebuilt, and
// the Special menu's body dump (its filter dialog confirmed) lists a body for the wall, whose
// polygons go round the window's hole, and the window's body from its 3D script. Two alike tables
// placed with the object tool run the table's 3D script once: the second one's body is placed from
// the instance cache, the same shape 3 m along. A window placed with the window tool set to a shaped
// inset in its settings dialog has a reveal: the 3D window's wireframe draws the reveal's edge along
// the wall's face above the hole's bottom by the inset's lower value, where a plain inset draws none.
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
#include "platform/toolbox/windows.h"
#include "primitives/model_build_driver.h"
#include "primitives/model_prims.h"
#include "program/program_rig.h"
#include "settings/lib_default_recs.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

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
    e2e::FindingReal(key + " depth", pb->box[4] - pb->box[1]);
    e2e::FindingReal(key + " height", pb->box[5] - pb->box[2]);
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

constexpr int16_t kWindowDlg = 1202, kInsetDlg = 1255;
constexpr int16_t kInsetModeItem = 52, kInsetShapeItem = 50;
constexpr int16_t k3DMenu = 132, kWireframeItem = 9;
// The control run: the shaped inset set as in the reveal run, then made plain before the window is
// placed.
bool gMakePlain = false;

// The ink of the 3 x 3 pixels around a model point as the 3D window draws it; -1 when it cannot be
// placed.
int64_t InkAtModel(tb::WindowPtr w, double x, double y, double z) {
  tb::Point p{};
  if (!e2e::Model3DPixel(w, x, y, z, &p)) return -1;
  const tb::Rect around{static_cast<int16_t>(p.v - 1), static_cast<int16_t>(p.h - 1), static_cast<int16_t>(p.v + 2),
                        static_cast<int16_t>(p.h + 2)};
  return e2e::InkInWindow(w, around);
}

template <typename Rec>
bool FirstLive(ElemTypeCode type, Rec* out) {
  for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
    const ElemHead* h = GetElemRec(type, i);
    if (h == nullptr || h->state <= 0) continue;
    std::memcpy(out, h, sizeof *out);
    return true;
  }
  return false;
}

// In the wireframe: on each of the wall's two faces, at the window's middle, the ink at the hole's
// bottom edge and at the height of the reveal's lower edge (the tool's lower inset value above it).
void NoteRevealEdges() {
  tb::WindowPtr w = FindWin(27);
  Finding("3D window current", w != nullptr && CurWin() == w ? 1 : 0);
  OpeningSettings def{};
  GetLibDefault(2, nullptr, nullptr, &def);
  Finding("tool inset mode", def.insetMode);
  e2e::FindingReal("tool upper", def.insetV1);
  e2e::FindingReal("tool lower", def.insetV2);
  e2e::FindingReal("tool side", def.insetH);
  Wind op{};
  Wall wall{};
  if (!FirstLive(kWindType, &op) || !FirstLive(kWallType, &wall)) {
    Finding("no window or wall", 1);
    return e2e::QuitByMenu();
  }
  Finding("window reveal", op.byte98);
  e2e::FindingReal("window top reveal", op.rsv144[0]);
  e2e::FindingReal("window bottom reveal", op.rsv144[1]);
  e2e::FindingReal("window side reveal", op.jambStep);
  e2e::FindingReal("window depth", op.revealDepth);
  Finding("bodies", GetBodyNum());
  // The wall runs along x from the origin: the window's middle is at its position along the wall.
  const double x = op.pos, sill = wall.bottom + op.sillHeight;
  for (int k : {0, 2}) {
    const Coord a = wall.polyCorners[k], b = wall.polyCorners[k + 1];
    const double t = std::fabs(b.x - a.x) > 1e-9 ? (x - a.x) / (b.x - a.x) : 0.0;
    const double y = a.y + (b.y - a.y) * t;
    const std::string face = "face " + std::to_string(k);
    Finding(face + " hole bottom", InkAtModel(w, x, y, sill));
    Finding(face + " reveal edge", InkAtModel(w, x, y, sill + def.insetV2));
  }
  e2e::QuitByMenu();
}

void ChooseWireframeForReveal() {
  if (!e2e::ScriptMenuChoice(k3DMenu, kWireframeItem)) return e2e::QuitByMenu();
  Then([] {
    Then([] {
      // A build's report may have come forward: the 3D window is chosen again.
      if (CurWin() == FindWin(27)) return NoteRevealEdges();
      if (!e2e::Open3DWindowInFront(NoteRevealEdges)) e2e::QuitByMenu();
    });
  });
}

void PlaceWindowAndLook() {
  e2e::PlaceOpeningInWall(kWindowTool, [] {
    Finding("windows", e2e::CountLiveElems(kWindType));
    if (!e2e::Open3DWindowInFront(ChooseWireframeForReveal)) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

// The window tool's dialog: the shaped inset chosen and its shape dialog answered with a depth and
// the side, upper and lower values, OK twice (the control run then opens the dialog once more and
// makes the inset plain); then a window placed in a 5 m wall and the 3D window drawn as wireframe.
void WindowToolWithInset() {
  if (!e2e::ClickTool(kWindowTool)) return e2e::QuitByMenu();
  Then([] {
    tb::AnswerModal(kInsetDlg, {tb::TypeIntoItem(6, "0.1"), tb::TypeIntoItem(7, "0.3"), tb::TypeIntoItem(8, "0.4"),
                                tb::TypeIntoItem(9, "0.5"), tb::ClickItem(1)});
    tb::SetModalWaits(true);
    placed_door_steps::ClickOuterItemAfter(kInsetDlg, 0, kWindowDlg, 1);
    placed_door_steps::ToolDialog(kWindowTool, kWindowDlg,
                                  {tb::PickPopupEntry(kInsetModeItem, 3), tb::ClickItem(kInsetShapeItem)}, 0, [] {
                                    if (!gMakePlain) return PlaceWindowAndLook();
                                    placed_door_steps::ToolDialog(
                                        kWindowTool, kWindowDlg,
                                        {tb::PickPopupEntry(kInsetModeItem, 2), tb::ClickItem(1)}, 1,
                                        PlaceWindowAndLook);
                                  });
  });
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

// The table's 3D script replaced by a bevelled 3D text (padded to the old script's length, so that
// the file's sections stay where its directory says): "rag" in the default style (5 mm letters),
// 1 high with a bevel of 0.1 mm. The letters' curves are cut into chords shorter than the bevel next
// to sharp corners (the r's terminal, the a's and g's joins); the part still builds, one bevelled
// body per letter, standing side by side as wide as the letters are.
TEST_F(ModelBuildProgram, ATablesScriptOfBevelledThreeDTextBuildsItsLetters) {
  const std::string file = gLibrary + "/Test Table.mpo";
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string old = "BLOCK A, B, height";
  const size_t at = bytes.find(old);
  ASSERT_NE(at, std::string::npos);
  const std::string script = "TEXT 1,.0001,\"rag\"";
  ASSERT_EQ(script.size(), old.size());
  bytes.replace(at, old.size(), script);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(
      [] {
        if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
        using placed_door_steps::Step;
        auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
            placed_door_steps::ClickAtPlan(Coord{1, 1}), [] {
              if (!e2e::Open3DWindowInFront(NoteObjectBodies)) {
                Finding("no 3D window item", "");
                e2e::QuitByMenu();
              }
            }});
        Then([steps] { placed_door_steps::RunSteps(steps); });
      },
      options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  EXPECT_EQ(r.Int("part runs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("failed runs"), 0) << r.Describe();
  ASSERT_EQ(r.Int("object bodies"), 3) << r.Describe();
  double left = 0.0;
  for (int i = 1; i <= 3; ++i) {
    const std::string key = "object body " + std::to_string(i);
    EXPECT_NEAR(r.Real(key + " height"), 1.0, 1e-6) << key << r.Describe();
    // Lower-case letters of capitals 5 mm high: 1.5 to 5 mm wide, 3.5 to 5.5 mm deep (the g reaches
    // below the baseline).
    EXPECT_GT(r.Real(key + " width"), 0.0015) << key << r.Describe();
    EXPECT_LT(r.Real(key + " width"), 0.005) << key << r.Describe();
    EXPECT_GT(r.Real(key + " depth"), 0.0035) << key << r.Describe();
    EXPECT_LT(r.Real(key + " depth"), 0.0055) << key << r.Describe();
    if (i > 1) {
      EXPECT_GT(r.Real(key + " x"), left) << key << r.Describe();
    }
    left = r.Real(key + " x");
  }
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

// The reveal run and the control run (the same inset values, made plain): the window's record gets
// the reveal and its three depths only from the shaped inset, and only then does the wireframe show
// the reveal's edge on a face of the wall; both show the hole's bottom edge.
TEST_F(ModelBuildProgram, AWindowToolsShapedInsetGivesThePlacedWindowARevealIn3D) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  gMakePlain = false;
  const e2e::RunResult r = Run(WindowToolWithInset, options);
  gMakePlain = true;
  const e2e::RunResult plain = Run(WindowToolWithInset, options);
  for (const e2e::RunResult* run : {&r, &plain}) {
    EXPECT_TRUE(run->exited && run->exitStatus == 0) << run->Describe();
    ASSERT_FALSE(run->Has("outer dialog never back")) << run->Describe();
    ASSERT_EQ(run->Int("windows"), 1) << run->Describe();
    ASSERT_FALSE(run->Has("no window or wall")) << run->Describe();
    ASSERT_EQ(run->Int("3D window current"), 1) << run->Describe();
    EXPECT_GT(run->Int("face 0 hole bottom") + run->Int("face 2 hole bottom"), 0) << run->Describe();
    EXPECT_GT(run->Real("tool lower"), 0.05) << run->Describe();
  }
  EXPECT_EQ(r.Int("tool inset mode"), 2) << r.Describe();
  EXPECT_EQ(plain.Int("tool inset mode"), 1) << plain.Describe();
  // The shaped inset's values are the reveal's depths.
  EXPECT_EQ(r.Int("window reveal"), 1) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("window top reveal"), r.Real("tool upper"));
  EXPECT_DOUBLE_EQ(r.Real("window bottom reveal"), r.Real("tool lower"));
  EXPECT_DOUBLE_EQ(r.Real("window side reveal"), r.Real("tool side"));
  EXPECT_GT(r.Real("window depth"), 0.0) << r.Describe();
  EXPECT_EQ(plain.Int("window reveal"), 0) << plain.Describe();
  EXPECT_GT(r.Int("face 0 reveal edge") + r.Int("face 2 reveal edge"), 0) << r.Describe();
  EXPECT_EQ(plain.Int("face 0 reveal edge") + plain.Int("face 2 reveal edge"), 0) << plain.Describe();
}

}  // namespace

}  // namespace model_build_program_test
