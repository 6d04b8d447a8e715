// The seams of penetrating bodies through the real program: the test library's table (a block of
// 1 x 0.6 m, 0.75 high) placed with the object tool and a wall drawn across it with the wall tool, Special > item 12 (the seam switch, its check
// mark set), Window > 3D Window and View > Rebuild: the Special menu's body dump lists the wall's
// body, the table's body and one line body (vertices and edges, no polygons) whose eight edges
// outline the table where it passes the wall's two faces; a second Rebuild without a change leaves
// one line body. Without the switch the dump has no line body. Two walls drawn across each other
// give one line body too: the four vertical seams at the corners of the crossing, and nothing else
// but edges along the walls' foot or top.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "M/dump_filter_dlg.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"
#include "windows/window_list.h"

namespace seam_lines_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kObjectTool = 7;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWindowMenu = 134, kViewMenu = 133, kRebuildItem = 2;
constexpr int16_t kSpecialMenu = 144, kDumpItem = 3, kSeamItem = 12;
constexpr uint32_t kSpecialMenuValue = 32001;

bool gSwitchOn = true;

void FirstStart() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

// The second scene: a wall from (2.5, -2) to (2.5, 2) drawn across the first one, its faces at x 2.5
// and 2.8 (the wall tool puts a wall's body on the right of the line drawn, as the first wall's faces
// at y -0.3 and 0 show).
bool gCrossingWalls = false;

bool OnFirstWallsFace(const ModelVert& p) { return std::fabs(p.y + 0.3) <= 1e-9 || std::fabs(p.y) <= 1e-9; }
bool OnSecondWallsFace(const ModelVert& p) { return std::fabs(p.x - 2.5) <= 1e-9 || std::fabs(p.x - 2.8) <= 1e-9; }

// The edges of the live line bodies of two crossing walls: the seams where the faces of the one pass
// the faces of the other are the four vertical lines at the corners of the crossing, each the walls'
// whole height; any other edge must lie along the walls' foot or top (where their faces meet in
// one plane, on the walls' own edges).
void NoteCrossingSeams(const std::string& key) {
  int corners = 0, alongFootOrTop = 0, other = 0;
  bool seen[2][2] = {};
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* b = nullptr;
    GetBody(&b, i);
    if (b->type != m3d::kTypeLines || (b->status & kBodyDeleted) != 0) continue;
    for (int32_t e = b->edgeFirst; e >= 1 && e <= b->edgeLast; ++e) {
      ModelEdge* ep = nullptr;
      GetEdge(&ep, e);
      ModelVert *p = nullptr, *q = nullptr;
      GetVert(&p, b->vertFirst + ep->v1);
      GetVert(&q, b->vertFirst + ep->v2);
      const bool vertical = std::fabs(p->x - q->x) <= 1e-9 && std::fabs(p->y - q->y) <= 1e-9;
      const bool fullHeight = std::fabs(std::fabs(p->z - q->z) - 2.7) <= 1e-9;
      if (vertical && fullHeight && OnFirstWallsFace(*p) && OnSecondWallsFace(*p)) {
        ++corners;
        seen[std::fabs(p->x - 2.5) <= 1e-9 ? 0 : 1][std::fabs(p->y) <= 1e-9 ? 0 : 1] = true;
      } else if (std::fabs(p->z - q->z) <= 1e-9 && (std::fabs(p->z) <= 1e-9 || std::fabs(p->z - 2.7) <= 1e-9)) {
        ++alongFootOrTop;
      } else {
        ++other;
      }
    }
  }
  Finding(key + " corner seams", corners);
  Finding(key + " corners seen", int{seen[0][0]} + seen[0][1] + seen[1][0] + seen[1][1]);
  Finding(key + " edges along the foot or top", alongFootOrTop);
  Finding(key + " other edges", other);
}

// The model's live line bodies, and how many of their vertices lie off the faces where the seams
// must run: with the block, on the wall's two faces (the wall runs from (0, 0) to (5, 0)) across the
// block (x 2 to 3); with two crossing walls, on a face of each wall and within the wall's height.
void NoteLineBodies(const std::string& key) {
  int lines = 0, off = 0, edges = 0;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* b = nullptr;
    GetBody(&b, i);
    if (b->type != m3d::kTypeLines || (b->status & kBodyDeleted) != 0) continue;
    ++lines;
    edges += b->edgeLast >= b->edgeFirst ? b->edgeLast - b->edgeFirst + 1 : 0;
    for (int32_t v = b->vertFirst; v >= 1 && v <= b->vertLast; ++v) {
      ModelVert* p = nullptr;
      GetVert(&p, v);
      if (gCrossingWalls) {
        if (!OnFirstWallsFace(*p) || !OnSecondWallsFace(*p)) ++off;
        if (p->z < -1e-9 || p->z > 2.7 + 1e-9) ++off;
      } else {
        if (!OnFirstWallsFace(*p)) ++off;
        if (p->x < 2.0 - 1e-9 || p->x > 3.0 + 1e-9) ++off;
      }
    }
  }
  Finding(key + " line bodies", lines);
  Finding(key + " line edges", edges);
  // The processing projected every live body, the line body among them.
  int unprojected = 0;
  for (int32_t i = 1; i <= GetCurBodyNum(); ++i) {
    ModelBody* b = nullptr;
    GetCurBody(&b, i);
    if ((b->status & kBodyDeleted) != 0) continue;
    m3d::UBodyRec* u = nullptr;
    if (i > m3d::GetUBodyNum() || (m3d::GetUBody(&u, i)->status & m3d::kUBodyNoView) != 0) ++unprojected;
  }
  Finding(key + " bodies not projected", unprojected);
  Finding(key + " off the faces", off);
  if (gCrossingWalls) NoteCrossingSeams(key);
}

void Dump(const std::string& key, std::function<void()> next) {
  static std::function<void()> gAfter;
  static std::string gKey;
  gAfter = std::move(next);
  gKey = key;
  tb::AnswerModal(kDumpFilterDlg, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kSpecialMenu, kDumpItem)) Finding("no dump item", "");
  e2e::AfterModal(kDumpFilterDlg, 0, [] {
    // The report window keeps the earlier dumps: this one is what follows them.
    static size_t shown = 0;
    const std::string text = placed_door_steps::ReportWindowText();
    Finding(gKey, text.size() >= shown ? text.substr(shown) : text);
    shown = text.size();
    NoteLineBodies(gKey);
    gAfter();
  });
}

void RebuildTwiceAndDump() {
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
    if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
    Then([] {
      Dump("first dump", [] {
        if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
        Then([] { Dump("second dump", [] { e2e::QuitByMenu(); }); });
      });
    });
  });
}

void TurnTheSwitchOn() {
  if (gSwitchOn && !e2e::ScriptMenuChoice(kSpecialMenu, kSeamItem)) Finding("no seam item", "");
  Then([] {
    int16_t mark = 0;
    if (tb::MenuHandle m = GetSlotMenu(MenuSlotOf(kSpecialMenu)); m != nullptr) tb::GetItemMark(m, kSeamItem, &mark);
    Finding("seam mark", mark != 0 ? 1 : 0);
    RebuildTwiceAndDump();
  });
}

void DrawTheWall();

void PlaceTheBlock() {
  const Coord at{2.0, -0.45};
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([at] {
    tb::Point pt{};
    if (!e2e::PlanPoint(at, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!e2e::ClickPlan(at)) return e2e::QuitByMenu();
    e2e::AfterUpdates([] {
      Finding("objects", e2e::CountLiveElems(kSymbType));
      DrawTheWall();
    });
  });
}

void DrawTheWall() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan(Coord{0, 0}) || !e2e::ClickPlan(Coord{5, 0})) return e2e::QuitByMenu();
      e2e::AfterUpdates([] {
        if (!gCrossingWalls) {
          Finding("walls", e2e::CountLiveElems(kWallType));
          return TurnTheSwitchOn();
        }
        // The second wall, across the first, with the same tool and method (after a pause, so that its
        // first click is no double click with the last one).
        e2e::Pause(tb::GetDblTime() + 1);
        if (!e2e::ClickPlan(Coord{2.5, -2}) || !e2e::ClickPlan(Coord{2.5, 2})) return e2e::QuitByMenu();
        e2e::AfterUpdates([] {
          Finding("walls", e2e::CountLiveElems(kWallType));
          TurnTheSwitchOn();
        });
      });
    });
  });
}

// The bodies of a dump: for each "BODY #n" its vertex, edge and polygon counts.
struct DumpedBody {
  int verts = 0, edges = 0, pgons = 0;
};
std::vector<DumpedBody> BodiesOf(const std::string& dump) {
  std::vector<DumpedBody> out;
  const std::regex body(R"(BODY #\s*(\d+))");
  std::vector<size_t> starts;
  for (std::sregex_iterator it(dump.begin(), dump.end(), body), end; it != end; ++it)
    starts.push_back(static_cast<size_t>(it->position()));
  const auto count = [](const std::string& part, const char* name) {
    const std::regex range(std::string(name) + R"(\s+(-?\d+)\s+\.\.\s+(-?\d+))");
    std::smatch m;
    if (!std::regex_search(part, m, range)) return -1;
    return std::stoi(m[2]) - std::stoi(m[1]) + 1;
  };
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t stop = k + 1 < starts.size() ? starts[k + 1] : dump.size();
    const std::string part = dump.substr(starts[k], stop - starts[k]);
    out.push_back({count(part, "VERTS"), count(part, "EDGES"), count(part, "PGONS")});
  }
  return out;
}

class SeamLinesProgram : public e2e::ProgramTest {
 protected:
  e2e::RunResult RunCrossingWalls() {
    gSwitchOn = true;
    gCrossingWalls = true;
    const e2e::RunResult first = Run(FirstStart);
    EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
    e2e::RunOptions again;
    again.home = first.home;
    e2e::RunResult r = Run(DrawTheWall, again);
    gCrossingWalls = false;
    return r;
  }
  e2e::RunResult RunWithSwitch(bool on) {
    gSwitchOn = on;
    gCrossingWalls = false;
    const e2e::RunResult first = Run(FirstStart);
    EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
    e2e::RunOptions again;
    again.home = first.home;
    const std::string library = e2e::CopyTestLibrary("mxseam");
    EXPECT_FALSE(library.empty());
    again.libraryFolders = {library};
    e2e::RunResult r = Run(PlaceTheBlock, again);
    std::filesystem::remove_all(library);
    return r;
  }
};

TEST_F(SeamLinesProgram, ABlockThroughAWallGetsOneLineBodyOutliningWhereItPassesTheFaces) {
  const e2e::RunResult r = RunWithSwitch(true);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no seam item")) << r.Describe();
  EXPECT_EQ(r.Int("seam mark"), 1) << r.Describe();
  for (const char* key : {"first dump", "second dump"}) {
    SCOPED_TRACE(key);
    const std::vector<DumpedBody> bodies = BodiesOf(r.Get(key));
    // The wall, the block, then the line body made while the wall is the first body of the pair. A
    // rebuild that keeps the model (nothing changed) drops the line body and makes it again after the
    // kept bodies: the dump, which lists dropped bodies too, ends with the live one, and the model has
    // one live line body however often it is rebuilt.
    ASSERT_GE(bodies.size(), 3u) << r.Get(key);
    EXPECT_EQ(bodies[0].pgons, 6) << "the wall's box";
    EXPECT_EQ(bodies[1].pgons, 6) << "the block";
    const DumpedBody& lines = bodies.back();
    EXPECT_EQ(lines.pgons, 0) << "lines only";
    // Where the block passes each face of the wall, the four sides of its section; segments share no
    // vertices.
    EXPECT_EQ(lines.edges, 8) << r.Get(key);
    EXPECT_EQ(lines.verts, 16) << r.Get(key);
    EXPECT_EQ(r.Int(std::string(key) + " line bodies"), 1) << r.Describe();
    EXPECT_EQ(r.Int(std::string(key) + " off the faces"), 0) << "every vertex on a face of the wall, across the table";
    EXPECT_EQ(r.Int(std::string(key) + " bodies not projected"), 0) << r.Describe();
  }
}

// Two walls drawn across each other: both bodies stand whole in the model, the second passing through
// the first, and the seam switch gives one line body whose edges run where the faces of the one pass
// the faces of the other (the four corners of the crossing, the walls' whole height); a second
// Rebuild keeps one.
TEST_F(SeamLinesProgram, TwoCrossingWallsGetOneLineBodyOnTheirFaces) {
  const e2e::RunResult r = RunCrossingWalls();
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("seam mark"), 1) << r.Describe();
  for (const char* key : {"first dump", "second dump"}) {
    SCOPED_TRACE(key);
    const std::vector<DumpedBody> bodies = BodiesOf(r.Get(key));
    ASSERT_GE(bodies.size(), 3u) << r.Get(key);
    EXPECT_EQ(bodies[0].pgons, 6) << "the first wall's box";
    EXPECT_EQ(bodies[1].pgons, 6) << "the second wall's box";
    EXPECT_EQ(bodies.back().pgons, 0) << "lines only";
    EXPECT_EQ(r.Int(std::string(key) + " line bodies"), 1) << r.Get(key);
    EXPECT_EQ(r.Int(std::string(key) + " off the faces"), 0) << r.Get(key);
    EXPECT_EQ(r.Int(std::string(key) + " bodies not projected"), 0) << r.Describe();
    EXPECT_EQ(r.Int(std::string(key) + " corner seams"), 4) << r.Describe();
    EXPECT_EQ(r.Int(std::string(key) + " corners seen"), 4) << "one at each corner of the crossing";
    EXPECT_EQ(r.Int(std::string(key) + " other edges"), 0) << r.Describe();
  }
}

TEST_F(SeamLinesProgram, WithoutTheSwitchTheModelHasNoLineBody) {
  const e2e::RunResult r = RunWithSwitch(false);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Int("seam mark"), 0) << r.Describe();
  EXPECT_EQ(BodiesOf(r.Get("first dump")).size(), 2u) << r.Get("first dump");
}

}  // namespace

}  // namespace seam_lines_program_test
