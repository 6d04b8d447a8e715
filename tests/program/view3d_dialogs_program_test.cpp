// The 3D menu's settings dialogs tried as a new user would. Two walls drawn with the wall tool and
// a slab between them, Window > 3D Window, 3D > Wireframe: 3D > 3D Window Settings with the sun's shadows
// cast onto a plane at height 0 gives the model shadow bodies, and the window shows ink at the far
// shadow's outline on the ground; the same dialog with keep proportions and the width typed from 300
// to 600 makes the window's drawing rectangle 600 x 400; 3D > Model Contents with the slabs switched
// off draws the picture again without the slab's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "M/store/model_arrays.h"
#include "M/store/view3d_access.h"
#include "platform/emulation/prog_registry.h"
#include "views3d/view3d_state.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace view3d_dialogs_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kSlabTool = 9;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t k3DMenu = 132, kContentsItem = 2, kSettingsItem = 3, kWireframeItem = 9;
constexpr int16_t kSettingsDlg = 232, kContentsDlg = 255;
constexpr int16_t kShadowBody = 30600;
// The slab lies between the walls (which fix the picture's extent without it), its far corner at
// (5, 3).
constexpr double kSlabFarX = 5, kSlabFarY = 3;

int64_t InkAround(tb::WindowPtr w, tb::Point p) {
  const tb::Rect around{static_cast<int16_t>(p.v - 1), static_cast<int16_t>(p.h - 1), static_cast<int16_t>(p.v + 2),
                        static_cast<int16_t>(p.h + 2)};
  return e2e::InkInWindow(w, around);
}

int64_t InkAtModel(tb::WindowPtr w, double x, double y, double z) {
  tb::Point p{};
  if (!e2e::Model3DPixel(w, x, y, z, &p)) return -1;
  const tb::Rect r = GetWinDrawRect(w, 27);
  if (p.h < r.left + 2 || p.h > r.right - 3 || p.v < r.top + 2 || p.v > r.bottom - 3) return -1;
  return InkAround(w, p);
}

int32_t CountShadowBodies() {
  int32_t n = 0;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    if (pb->type == kShadowBody && (pb->status & 0x8000) == 0) ++n;
  }
  return n;
}

// The ink on the shadow bodies' edges away from the first wall (more than 0.5 m from its line y = 0) at
// the places of the picture the window shows: the largest ink found at a quarter, half or three
// quarters along an edge; -1 when no such place lies in the picture.
int64_t ShadowEdgeInk(tb::WindowPtr w) {
  int64_t best = -1;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const ModelBody b = *pb;
    if (b.type != kShadowBody || (b.status & 0x8000) != 0) continue;
    for (int32_t e = b.edgeFirst; e <= b.edgeLast; ++e) {
      ModelEdge* pe = nullptr;
      GetEdge(&pe, e);
      const ModelEdge edge = *pe;
      if (edge.v1 < 0 || edge.v2 < 0 || edge.v1 > b.vertLast - b.vertFirst || edge.v2 > b.vertLast - b.vertFirst) continue;
      ModelVert* pv = nullptr;
      GetVert(&pv, b.vertFirst + edge.v1);
      const ModelVert a = *pv;
      GetVert(&pv, b.vertFirst + edge.v2);
      const ModelVert c = *pv;
      for (double t : {0.25, 0.5, 0.75}) {
        const double x = a.x + t * (c.x - a.x), y = a.y + t * (c.y - a.y), z = a.z + t * (c.z - a.z);
        if (std::fabs(y) < 0.5) continue;
        best = std::max(best, InkAtModel(w, x, y, z));
      }
    }
  }
  return best;
}

void TurnOnShadows();

// The 3D window brought to the front (a build's report window may come forward after each build:
// it is chosen again from the Window menu, a few times at most); then next.
void With3DInFront(std::function<void()> next, int tries = 3) {
  if (CurWin() != nullptr && CurWin() == FindWin(27)) return next();
  if (tries == 0) {
    Finding("3D window not in front", CurWin() != nullptr ? GetWinKind(CurWin()) : -1);
    return e2e::QuitByMenu();
  }
  if (!e2e::Open3DWindowInFront([next, tries] { e2e::AfterUpdates([next, tries] { With3DInFront(next, tries - 1); }); })) {
    e2e::QuitByMenu();
  }
}

void ContentsStage() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return e2e::QuitByMenu();
  Finding("slab corner after", InkAtModel(w, kSlabFarX, kSlabFarY, 0));
  Finding("wall end after", InkAtModel(w, 6, 0, 0));
  With3DInFront(TurnOnShadows);
}

// 3D > Model Contents: slabs off.
void SwitchOffSlabs() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return e2e::QuitByMenu();
  Finding("slab corner before", InkAtModel(w, kSlabFarX, kSlabFarY, 0));
  tb::AnswerModal(kContentsDlg, {tb::ClickItem(9), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kContentsItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kContentsDlg, 0, [] { Then([] { Then(ContentsStage); }); });
}

void SizeStage() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return e2e::QuitByMenu();
  const tb::Rect r = GetWinDrawRect(w, 27);
  Finding("draw width", r.right - r.left);
  Finding("draw height", r.bottom - r.top);
  With3DInFront(SwitchOffSlabs);
}

// 3D > 3D Window Settings: 300 x 200 typed without keep proportions, then keep proportions on and
// the width typed 600.
void ResizeByDialog() {
  tb::AnswerModal(kSettingsDlg, {tb::ClickItem(5), tb::TypeIntoItem(3, "300"), tb::TypeIntoItem(4, "200"),
                                 tb::ClickItem(5), tb::TypeIntoItem(3, "600"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kSettingsItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kSettingsDlg, 0, [] { Then([] { Then(SizeStage); }); });
}

void ShadowStage() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return e2e::QuitByMenu();
  Finding("shadow bodies", CountShadowBodies());
  Finding("shadow edge ink", ShadowEdgeInk(w));
  e2e::QuitByMenu();
}

// 3D > 3D Window Settings: sun shadows outlined, cast onto a plane at height 0.
void TurnOnShadows() {
  Finding("shadow bodies before", CountShadowBodies());
  tb::AnswerModal(kSettingsDlg, {tb::PickPopupEntry(30, 1), tb::PickPopupEntry(31, 2), tb::TypeIntoItem(33, "0"),
                                 tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kSettingsItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kSettingsDlg, 1, [] {
    Then([] {
      Then([] {
        With3DInFront(ShadowStage);
      });
    });
  });
}

void ChooseWireframe() {
  if (!e2e::ScriptMenuChoice(k3DMenu, kWireframeItem)) return e2e::QuitByMenu();
  Then([] {
    Then([] {
      With3DInFront(ResizeByDialog);
    });
  });
}

void DrawSlab() {
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{1, 1}, Coord{kSlabFarX, 1}, Coord{kSlabFarX, kSlabFarY}, Coord{1, kSlabFarY}, Coord{1, 1}}) {
      ClickPlan(p);
    }
    Then([] {
      Finding("walls", e2e::CountLiveElems(kWallType));
      Finding("slabs", e2e::CountLiveElems(kCeilType));
      if (!e2e::Open3DWindowInFront(ChooseWireframe)) e2e::QuitByMenu();
    });
  });
}

// Two walls 6 m long along y = 0 and y = 4.
void DrawWall() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        if (!ClickPlan({0, 4}) || !ClickPlan({6, 4})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then(DrawSlab);
      });
    });
  });
}

// ---- the Special menu's display counts and build options, kept with the plan ----

constexpr int16_t kSpecialMenu = 144, kCountsItem = 7, kBuildItem = 10;
constexpr int16_t kCountsDlg = 236, kBuildDlg = 239;
constexpr int16_t kFileMenu = 129, kCloseItem = 4;
constexpr uint32_t kSpecialMenuValue = 32001;

void NoteCounts(const std::string& key) {
  int16_t first = 0, second = 0;
  GetEnvCounts(&first, &second);
  Finding(key + " first", first);
  Finding(key + " second", second);
}

void CountsReopened() {
  NoteCounts("reopened");
  e2e::QuitByMenu();
}

void AfterBuildOptions() {
  Finding("build options", View3DWin().buildOptions);
  NoteCounts("stored");
  e2e::SavePlanAs("counts", [] {
    if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) return e2e::QuitByMenu();
    e2e::AfterUpdates([] { e2e::OpenPlanFile("counts.mvp", [] { e2e::AfterUpdates(CountsReopened); }); });
  });
}

void SetTheCounts() {
  NoteCounts("start");
  tb::AnswerModal(kCountsDlg, {tb::TypeIntoItem(3, "7"), tb::TypeIntoItem(4, "2.5"), tb::ClickItem(1)});
  tb::AnswerModal(kBuildDlg, {tb::ClickItem(3), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kSpecialMenu, kCountsItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kCountsDlg, 0, [] {
    e2e::AfterUpdates([] {
      if (!e2e::ScriptMenuChoice(kSpecialMenu, kBuildItem)) return e2e::QuitByMenu();
      e2e::AfterModal(kBuildDlg, 0, [] { e2e::AfterUpdates(AfterBuildOptions); });
    });
  });
}

void TurnOnTheSpecialMenu() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

class View3DDialogsProgram : public e2e::ProgramTest {};

TEST_F(View3DDialogsProgram, ShadowsSizeAndContentsFromTheSettingsDialogs) {
  const e2e::RunResult r = Run(DrawWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  // Shadows of the sun: none before the switch, shadow bodies after it, drawn on the ground away
  // from the wall.
  EXPECT_EQ(r.Int("shadow bodies before"), 0) << r.Describe();
  EXPECT_GE(r.Int("shadow bodies"), 1) << r.Describe();
  EXPECT_GT(r.Int("shadow edge ink"), 0) << r.Describe();
  // Keep proportions: 300 x 200 becomes 600 x 400.
  EXPECT_EQ(r.Int("draw width"), 600) << r.Describe();
  EXPECT_EQ(r.Int("draw height"), 400) << r.Describe();
  // The slab drawn before, gone after Model Contents left slabs out; the wall still drawn.
  EXPECT_GT(r.Int("slab corner before"), 0) << r.Describe();
  EXPECT_EQ(r.Int("slab corner after"), 0) << r.Describe();
  EXPECT_GT(r.Int("wall end after"), 0) << r.Describe();
}

TEST_F(View3DDialogsProgram, TheSpecialMenusCountsAndOptionsAreStoredAndTheCountsKeptWithThePlan) {
  const e2e::RunResult first = Run(TurnOnTheSpecialMenu);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run([] { Then(SetTheCounts); }, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("stored first"), 7) << r.Describe();
  // The second count is typed in hundreds.
  EXPECT_EQ(r.Int("stored second"), 250) << r.Describe();
  EXPECT_EQ(r.Int("build options") & 1, 1) << r.Describe();
  EXPECT_EQ(r.Int("reopened first"), 7) << r.Describe();
  EXPECT_EQ(r.Int("reopened second"), 250) << r.Describe();
}

}  // namespace

}  // namespace view3d_dialogs_program_test
