// The 3D model rebuilt after an edit, through the real program: eleven walls drawn with the wall
// tool, Window > 3D Window builds the model; back in the plan the first wall is selected and moved
// 2 m along itself with Edit > Drag (Ctrl+D), within the model's extent (the view stays as it was); with the 3D window in front, View > Rebuild
// converts that wall alone (the build's statistics), the store keeps the ten other walls' bodies
// where they were, drops the moved wall's old body and adds its new one last, and the window shows
// the wall at its new place and none at the old one. File > Reload Libraries then stops the change
// log, and View > Rebuild builds the whole model anew: the window's picture is the same, pixel for
// pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/model_arrays.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "primitives/model_prims.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"

namespace incremental_model_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129, kReloadItem = 12;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kPlanKind = 20, k3DKind = 27;

std::string gLibrary;

int16_t WindowMenuItemOfKind(int16_t kind) {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind == kind && e->menuId == kWindowMenu) return e->item;
  }
  return 0;
}

void DrawWall(Coord a, Coord b, std::function<void()> next) {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([a, b, next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([a, b, next] {
      if (!ClickPlan(a) || !ClickPlan(b)) return e2e::QuitByMenu();
      Then(next);
    });
  });
}

// The unique id of each living wall, in table order, and a point of its top seven eighths of the way
// from its begin (in the 3D window's view no other wall's edge passes there).
struct WallTop {
  int32_t unId;
  double x, y, z;
};
std::vector<WallTop> LiveWalls() {
  std::vector<WallTop> out;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    if (h == nullptr || h->state <= 0) continue;
    Wall w{};
    std::memcpy(&w, h, sizeof w);
    Node b{}, e{};
    std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
    std::memcpy(&e, GetElemRec(kNodeType, w.endNode), sizeof e);
    out.push_back(WallTop{w.head.unId, b.pos.x + 0.875 * (e.pos.x - b.pos.x), b.pos.y + 0.875 * (e.pos.y - b.pos.y),
                          w.bottom + w.height});
  }
  return out;
}

// The element key of every body ("key" or "-" for a dropped body), in body order.
std::string BodyKeys() {
  std::string text;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* b = nullptr;
    int16_t kind = 0;
    int32_t key = 0;
    if ((GetBody(&b, i)->status & kBodyDeleted) != 0) text += "- ";
    else if (m3d::GetBodyElem(i, &kind, &key) == 0) text += std::to_string(key) + " ";
    else text += "? ";
  }
  return text;
}

// The ink of the 5 x 5 pixels around a model point as the 3D window draws it; -1 when it cannot be
// placed.
int64_t InkAtModel(tb::WindowPtr w, double x, double y, double z) {
  tb::Point p{};
  if (!e2e::Model3DPixel(w, x, y, z, &p)) return -1;
  const tb::Rect around{static_cast<int16_t>(p.v - 2), static_cast<int16_t>(p.h - 2), static_cast<int16_t>(p.v + 3),
                        static_cast<int16_t>(p.h + 3)};
  return e2e::InkInWindow(w, around);
}

// The screen's pixels of the 3D window's drawing area that no other window covers (others: white).
std::vector<uint32_t> WindowPixels(tb::WindowPtr w) {
  std::vector<uint32_t> out;
  const tb::Rect r = GetWinDrawRect(w, k3DKind);
  const tb::PixMap& m = **tb::GetScreenPixMap();
  for (int16_t v = r.top; v < r.bottom; ++v) {
    for (int16_t h = r.left; h < r.right; ++h) {
      uint32_t px = 0xFFFFFF00u;
      const tb::Point g = e2e::GlobalOf(w, tb::Point{v, h});
      if (tb::PtInRgn(tb::Point{v, h}, w->visRgn) && g.v >= m.bounds.top && g.v < m.bounds.bottom &&
          g.h >= m.bounds.left && g.h < m.bounds.right) {
        std::memcpy(&px,
                    reinterpret_cast<const uint8_t*>(m.baseAddr) + (g.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                        (g.h - m.bounds.left) * 4,
                    4);
      }
      out.push_back(px & 0xFFFFFF00u);
    }
  }
  return out;
}

std::vector<WallTop> gBefore;
std::vector<uint32_t> gIncrementalPixels;

void WithThe3DWindow(std::function<void(tb::WindowPtr)> fn) {
  tb::WindowPtr w = FindWin(k3DKind);
  if (w == nullptr) {
    Finding("no 3D window", "");
    return e2e::QuitByMenu();
  }
  fn(w);
}

// View > Rebuild with the 3D window in front, then next once the window is drawn.
void Rebuild(std::function<void()> next) {
  if (!e2e::Open3DWindowInFront([next] {
        if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
        e2e::AfterUpdates([next] { Then(next); });
      })) {
    Finding("no 3D window item", "");
    e2e::QuitByMenu();
  }
}

void FullRebuildCompared() {
  WithThe3DWindow([](tb::WindowPtr w) {
    Finding("full walls converted", GetPrimBuildStats().walls);
    Finding("full keys", BodyKeys());
    const std::vector<uint32_t> full = WindowPixels(w);
    int64_t differing = full.size() == gIncrementalPixels.size() ? 0 : -1;
    for (size_t i = 0; differing >= 0 && i < full.size(); ++i) differing += full[i] != gIncrementalPixels[i] ? 1 : 0;
    Finding("pixels unlike the full build", differing);
    e2e::QuitByMenu();
  });
}

// File > Reload Libraries stops the log: the next rebuild is a full one.
void ReloadAndRebuild() {
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) {
    Finding("no reload item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kLibListPanel, 0, [] { Then([] { Rebuild(FullRebuildCompared); }); });
}

void IncrementalRebuildSeen() {
  WithThe3DWindow([](tb::WindowPtr w) {
    Finding("walls converted", GetPrimBuildStats().walls);
    Finding("keys after", BodyKeys());
    const std::vector<WallTop> now = LiveWalls();
    if (now.size() != 11 || gBefore.size() != 11) return e2e::QuitByMenu();
    // The moved wall by its unique id (a drag may give it another record); the others in order.
    WallTop moved{};
    std::vector<WallTop> others;
    for (const WallTop& t : now) (t.unId == gBefore[0].unId ? moved : others.emplace_back()) = t;
    Finding("moved found", moved.unId == gBefore[0].unId ? 1 : 0);
    e2e::FindingReal("moved by", moved.y - gBefore[0].y);
    Finding("ink at the new place", InkAtModel(w, moved.x, moved.y, moved.z));
    Finding("ink at the old place", InkAtModel(w, gBefore[0].x, gBefore[0].y, gBefore[0].z));
    if (others.size() == 10) {
      Finding("ink at the first wall", InkAtModel(w, others[0].x, others[0].y, others[0].z));
      Finding("ink at the last wall", InkAtModel(w, others[9].x, others[9].y, others[9].z));
    }
    gIncrementalPixels = WindowPixels(w);
    ReloadAndRebuild();
  });
}

// In the plan: the first wall selected with the arrow, Ctrl+D, two clicks 2 m apart along y; a click
// on empty ground takes the selection away (a build of the selection would convert it alone).
void MoveTheFirstWall() {
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({10, 1})) return e2e::QuitByMenu();
    Then([] {
      Finding("selected", static_cast<int64_t>(CurSelList().count));
      e2e::CommandKey('d');
      Then([] {
        if (!ClickPlan({8, 1})) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({8, 3})) return e2e::QuitByMenu();
          Then([] {
            if (!ClickPlan({3, 2.5})) return e2e::QuitByMenu();
            Then([] {
              Finding("selected after", static_cast<int64_t>(CurSelList().count));
              Rebuild(IncrementalRebuildSeen);
            });
          });
        });
      });
    });
  });
}

void FirstModelSeen() {
  WithThe3DWindow([](tb::WindowPtr w) {
    gBefore = LiveWalls();
    Finding("walls", static_cast<int64_t>(gBefore.size()));
    Finding("first walls converted", GetPrimBuildStats().walls);
    Finding("keys before", BodyKeys());
    if (gBefore.size() == 11) {
      Finding("first ink at the moved wall", InkAtModel(w, gBefore[0].x, gBefore[0].y, gBefore[0].z));
      Finding("moved id", gBefore[0].unId);
    }
    const int16_t plan = WindowMenuItemOfKind(kPlanKind);
    if (plan <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, plan)) {
      Finding("no plan item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterUpdates(MoveTheFirstWall);
  });
}

// The wall that is moved later, then ten short walls in two columns of five, 1 m apart (an incremental
// build is taken only while fewer than a tenth of the elements changed), drawn one after another.
std::vector<std::pair<Coord, Coord>> gToDraw;

void DrawNext(size_t k, std::function<void()> next) {
  if (k >= gToDraw.size()) return next();
  DrawWall(gToDraw[k].first, gToDraw[k].second, [k, next] { DrawNext(k + 1, next); });
}

void Scenario() {
  gToDraw = {{{10, 0}, {10, 2}}};
  for (int row = 0; row < 5; ++row) {
    gToDraw.push_back({{0, static_cast<double>(row)}, {2.5, static_cast<double>(row)}});
    gToDraw.push_back({{3.5, static_cast<double>(row)}, {6, static_cast<double>(row)}});
  }
  DrawNext(0, [] {
    if (!e2e::Open3DWindowInFront(FirstModelSeen)) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

class IncrementalModelProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    gLibrary = e2e::CopyTestLibrary("mxincremental");
    ASSERT_FALSE(gLibrary.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(gLibrary);
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(IncrementalModelProgram, AMovedWallIsRebuiltAloneAndShownWhereItIsNow) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(Scenario, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 11) << r.Describe();
  EXPECT_EQ(r.Int("first walls converted"), 11) << r.Describe();
  EXPECT_GT(r.Int("first ink at the moved wall"), 0) << r.Describe();
  EXPECT_EQ(r.Int("selected"), 1) << r.Describe();
  EXPECT_EQ(r.Int("selected after"), 0) << r.Describe();
  ASSERT_EQ(r.Int("moved found"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("moved by"), 2.0, 1e-6) << r.Describe();
  EXPECT_EQ(r.Int("walls converted"), 1) << "only the moved wall is converted" << r.Describe();
  // The kept bodies stay where they were; the moved wall's old body is dropped and its new one comes
  // last.
  const std::string moved = std::to_string(r.Int("moved id"));
  std::istringstream before(r.Get("keys before"));
  std::string expected, key;
  int movedBodies = 0;
  while (before >> key) {
    movedBodies += key == moved ? 1 : 0;
    expected += (key == moved ? std::string("-") : key) + " ";
  }
  EXPECT_EQ(movedBodies, 1) << r.Describe();
  expected += moved + " ";
  EXPECT_EQ(r.Get("keys after"), expected) << r.Describe();
  EXPECT_GT(r.Int("ink at the new place"), 0) << r.Describe();
  EXPECT_EQ(r.Int("ink at the old place"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink at the first wall"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink at the last wall"), 0) << r.Describe();
  EXPECT_EQ(r.Int("full walls converted"), 11) << r.Describe();
  EXPECT_EQ(r.Int("pixels unlike the full build"), 0) << r.Describe();
}

}  // namespace

}  // namespace incremental_model_program_test
