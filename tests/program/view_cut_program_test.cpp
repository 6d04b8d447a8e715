// The 3D model cut by the plan's cutting plane, through the real program: four walls and a slab drawn
// with the tools, Window > 3D Window, View > Rebuild, 3D > Cutting Planes with a vertical line drawn
// across the middle of the top view and its west side picked, OK, then 3D > Cut Model: every vertex
// of the 3D window's model lies on the kept side of the plane and the model's bodies and polygons
// changed; View > Rebuild while the cut is on gives the same cut model; the item again builds the
// uncut model with the counts it had.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "M/cutting_planes.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"
#include "views3d/cutting_planes_dlg.h"
#include "windows/window_list.h"

namespace view_cut_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2;
constexpr int16_t kCuttingPlanesItem = 5;
constexpr int16_t kCutModelItem = 6;
constexpr int16_t kTopView = 6;
// The top view's column of x = 3 m (the views show 40 m over their smaller side of 233 pixels,
// centred on the origin, the top view 353 pixels wide).
constexpr int16_t kMiddleColumn = 194;

// The current model: living bodies, their polygons, and how many of the vertices their edges join
// (what the model shows) lie beyond the plan's cutting planes (more than 1e-6 on a removed side).
void NoteModel(const std::string& key) {
  ModelCutPlane planes[kMaxCuttingLines];
  const int16_t n = CuttingLinesToPlanes(planes, kMaxCuttingLines);
  int32_t live = 0, pgons = 0, beyond = 0, verts = 0;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetBody(&bp, i);
    if ((b.status & kBodyDeleted) != 0) continue;
    ++live;
    if (b.pgonFirst >= 1 && b.pgonLast >= b.pgonFirst) pgons += b.pgonLast - b.pgonFirst + 1;
    for (int32_t e = b.edgeFirst; e >= 1 && e <= b.edgeLast; ++e) {
      ModelEdge* me = nullptr;
      const ModelEdge edge = *GetEdge(&me, e);
      for (int32_t v : {edge.v1, edge.v2}) {
        ModelVert* mv = nullptr;
        const ModelVert p = *GetVert(&mv, b.vertFirst + v);
        ++verts;
        for (int16_t k = 0; k < n; ++k) {
          if (planes[k].nx * p.x + planes[k].ny * p.y + planes[k].nz * p.z > planes[k].d + 1e-6) {
            ++beyond;
            break;
          }
        }
      }
    }
  }
  Finding(key + " planes", n);
  Finding(key + " bodies", live);
  Finding(key + " polygons", pgons);
  Finding(key + " edge ends", verts);
  Finding(key + " beyond", beyond);
  Finding(key + " model", m3d::GetCurModelIndex());
}

void CutItem(const std::string& key, std::function<void()> next) {
  if (!e2e::ScriptMenuChoice(k3DMenu, kCutModelItem)) Finding(key + " no item", "");
  e2e::Pause(2);
  Then([key, next] {
    tb::MenuHandle m = GetSlotMenu(MenuSlotOf(k3DMenu));
    int16_t mark = 0;
    if (m != nullptr) tb::GetItemMark(m, kCutModelItem, &mark);
    Finding(key + " checked", mark != 0 ? 1 : 0);
    NoteModel(key);
    next();
  });
}

// With the 3D window in front, View > Rebuild converts the plan into its model; the build's report
// window comes to the front, so the 3D window is brought forward again.
void RebuildInThe3DWindow(std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
  Then([] {
    const int16_t again = placed_door_steps::WindowMenuItemOf(27);
    if (again <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, again)) Finding("no 3D window item again", "");
    Then([] { gNext(); });
  });
}

void BuildInThe3DWindow(std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
    RebuildInThe3DWindow([] { gNext(); });
  });
}

void CutTheModel() {
  placed_door_steps::DrawWallsAndASlab([] {
    BuildInThe3DWindow([] {
      const int16_t dlg = CuttingPlanesDlgId();
      // A vertical line across the top view, then its west side (the side kept).
      tb::AnswerModal(dlg, {tb::ClickItemAt(kTopView, kMiddleColumn, 40), tb::ClickItemAt(kTopView, kMiddleColumn, 200),
                            tb::ClickItemAt(kTopView, 100, 120), tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(k3DMenu, kCuttingPlanesItem)) Finding("no cutting planes item", "");
      e2e::AfterModal(dlg, 0, [] {
        NoteModel("built");
        if (CutPlanes().count > 0) e2e::FindingReal("line x", CutPlanes().lines[0].a1);
        CutItem("cut", [] {
          // Built again while the cut is on: the new model is cut too.
          RebuildInThe3DWindow([] {
            NoteModel("rebuilt");
            CutItem("uncut", [] { e2e::QuitByMenu(); });
          });
        });
      });
    });
  });
}

class ViewCutProgram : public e2e::ProgramTest {};

TEST_F(ViewCutProgram, CuttingPlaneCutsTheModel) {
  const e2e::RunResult r = Run(CutTheModel);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  ASSERT_EQ(r.Int("built planes"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("line x"), 3.0, 0.2) << "across the middle of the building\n" << r.Describe();
  ASSERT_GE(r.Int("built bodies"), 5) << "four walls and a slab\n" << r.Describe();
  EXPECT_GT(r.Int("built beyond"), 0) << "the east half lies beyond the plane\n" << r.Describe();
  EXPECT_EQ(r.Int("cut checked"), 1) << r.Describe();
  EXPECT_EQ(r.Int("cut model"), 0) << r.Describe();
  EXPECT_EQ(r.Int("cut beyond"), 0) << "every vertex on the kept side\n" << r.Describe();
  EXPECT_GT(r.Int("cut edge ends"), 0) << r.Describe();
  EXPECT_TRUE(r.Int("cut bodies") != r.Int("built bodies") || r.Int("cut polygons") != r.Int("built polygons"))
      << r.Describe();
  EXPECT_EQ(r.Int("rebuilt beyond"), 0) << "a new build is cut while the item is on\n" << r.Describe();
  EXPECT_EQ(r.Int("rebuilt bodies"), r.Int("cut bodies")) << r.Describe();
  EXPECT_EQ(r.Int("rebuilt polygons"), r.Int("cut polygons")) << r.Describe();
  EXPECT_EQ(r.Int("uncut checked"), 0) << r.Describe();
  EXPECT_EQ(r.Int("uncut bodies"), r.Int("built bodies")) << r.Describe();
  EXPECT_EQ(r.Int("uncut polygons"), r.Int("built polygons")) << r.Describe();
  EXPECT_EQ(r.Int("uncut edge ends"), r.Int("built edge ends")) << r.Describe();
}

}  // namespace

}  // namespace view_cut_program_test
