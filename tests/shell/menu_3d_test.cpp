// The 3D menu and the 3D window update: the drawing method items and their check marks, the cut
// switch, the text of the movie item, when the 3D window is projected again, only redrawn or left
// alone, and when a 3D command opens the floor plan's 3D window. The 3D engine is not built: its
// entries record their calls, and the tests read those and the 3D view state.
#include "shell/app/commands/menu_3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/standin_calls.h"
#include "database/change_notify.h"
#include "database/window_services.h"
#include "M/cutting_planes.h"
#include "M/model_build_seams.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "platform/toolbox/menus.h"
#include "base/tools_typesets.h"
#include "primitives/model_build_driver.h"
#include "primitives/model_prims.h"
#include "primitives/prim_driver.h"
#include "platform/ui_fixture.h"
#include "settings/work_prefs.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "shell/menu_state.h"
#include "support/cur_win_rig.h"
#include "tools/marquee_services.h"
#include "views3d/view3d_draw.h"
#include "geom/view_projections.h"
#include "views3d/view3d_seams.h"
#include "windows/loop_windows.h"
#include "windows/window_list.h"
#include "views3d/view_methods.h"

namespace menu_3d_test {

namespace {

std::string MenuText() {
  std::string text = "MENU 132\n    title \"3D\"\n";
  for (int i = 1; i <= 17; ++i) text += "    item \"3D-" + std::to_string(i) + "\"\n";
  text += "STR# 1961 \"Movie item texts\"\n    \"Fly-Through...\"\n    \"Orbit Movie...\"\n    \"Path Network Movie...\"\n";
  return text;
}

bool gDialogAnswer = false;

// The 3D build installs its driver before it converts the plan.
bool Is3DBuildDriverInstalled() { return CurPrimDriver().PrimOpenWindow == Make3DBuildDriver().PrimOpenWindow; }
bool AnswerDialog() { return gDialogAnswer; }

class Menu3DTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Load(MenuText());
    ResetMainLoop();
    ResetLoopWin();
    ResetView3DWin();
    ResetEnv3D();
    Reset3DMenuHooks();
    ClearStandInCalls();
    savedPrefs_ = WorkPrefs();
    savedTool_ = ToolCode();
    ResetFilter3D();
    ResetPrimPass();
    ResetMarquee();
    ASSERT_TRUE(AllocMenuTable());
    menu_ = tb::GetMenu(k3DMenuId);
    ASSERT_NE(menu_, nullptr);
    SetSlotMenu(MenuSlotOf(k3DMenuId), menu_);
    gDialogAnswer = false;
  }
  void TearDown() override {
    view3D_.Drop();
    plan_.Drop();
    SetSlotMenu(MenuSlotOf(k3DMenuId), nullptr);
    DisposeMenuTable();
    WorkPrefs() = savedPrefs_;
    SetToolCode(savedTool_);
    ResetMarquee();
    ResetFilter3D();
    Reset3DMenuHooks();
    ResetView3DWin();
    LoopState() = MainLoopState{};
    UiTest::TearDown();
  }
  // The items 8 to 11 that carry a check mark, as digits ("11", "810" ...).
  std::string Marked() const {
    std::string out;
    for (int16_t item = 8; item <= 11; ++item) {
      int16_t mark = 0;
      tb::GetItemMark(menu_, item, &mark);
      if (mark != 0) out += std::to_string(item);
    }
    return out;
  }
  bool Checked(int16_t item) const {
    int16_t mark = 0;
    tb::GetItemMark(menu_, item, &mark);
    return mark != 0;
  }
  std::string ItemText(int16_t item) const {
    char text[256] = {};
    tb::getmenuitemtext(menu_, item, text);
    return text;
  }
  // The floor plan's 3D window in front, its model built with the 3D filter as it starts.
  tb::GrafPtr Current3DWin() {
    tb::GrafPtr w = view3D_.Use(kPlan3DKind);
    NoteModelBuiltWith(true);
    return w;
  }

  tb::MenuHandle menu_ = nullptr;
  CurWinRig plan_;
  CurWinRig view3D_;
  WorkPrefsRec savedPrefs_{};
  int16_t savedTool_ = 0;
};

// Each stored method marks its item: 8 the mapping frames (4), 9 the wireframe (10), 10 the hidden-line
// methods (11, 14), 11 the shaded ones; the method is kept.
// The sub-choices follow the method; an unknown code becomes 16.
TEST_F(Menu3DTest, TheStoredMethodMarksItsItemAndAnUnknownOneBecomes16) {
  const struct {
    int16_t method;
    const char* marked;
    int16_t methodAfter;
    int32_t variantA;
  } cases[] = {{4, "8", 4, 1}, {10, "9", 10, 1}, {11, "10", 11, 2}, {14, "10", 14, 1}, {12, "11", 12, 1},
               {16, "11", 16, 1}, {18, "11", 16, 1}, {0, "11", 16, 1}};
  for (const auto& c : cases) {
    SetView3DMethod(c.method);
    View3DWin().methodVariantA = 1;
    Mark3DMethodItems();
    EXPECT_EQ(Marked(), c.marked) << c.method;
    EXPECT_EQ(GetView3DMethod(), c.methodAfter) << c.method;
    EXPECT_EQ(View3DWin().methodVariantA, c.variantA) << c.method;
  }
  SetView3DMethod(12);
  View3DWin().methodShading = 1;
  Mark3DMethodItems();
  EXPECT_EQ(View3DWin().methodVariantB, 2);
  EXPECT_EQ(View3DWin().methodShading, 2);
}

// Items 8 to 11 choose the method and move the mark; item 10 follows the remembered variant.
TEST_F(Menu3DTest, MethodItemsChooseTheMethodAndMoveTheMark) {
  plan_.Use(20);
  WorkPrefs().auto3DWindow = 0;
  Do3DMenu(8);
  EXPECT_EQ(GetView3DMethod(), 4);
  EXPECT_EQ(Marked(), "8");
  Do3DMenu(9);
  EXPECT_EQ(GetView3DMethod(), 10);
  EXPECT_EQ(Marked(), "9");
  Do3DMenu(10);
  EXPECT_EQ(GetView3DMethod(), 14);
  EXPECT_EQ(Marked(), "10");
  // The 3D window settings dialog switched the variant: item 10 now chooses 11, twice over.
  View3DWin().methodVariantA = 2;
  Do3DMenu(10);
  EXPECT_EQ(GetView3DMethod(), 11);
  EXPECT_EQ(Marked(), "10");
  Do3DMenu(10);
  EXPECT_EQ(GetView3DMethod(), 11);
  EXPECT_EQ(Marked(), "10");
  // Item 11 with variant B 1: method 16, the pass switches from the shading choice.
  View3DWin().methodShading = 2;
  Do3DMenu(11);
  EXPECT_EQ(GetView3DMethod(), 16);
  EXPECT_EQ(Marked(), "11");
  EXPECT_FALSE(ShadeOutLines());
  EXPECT_TRUE(ShadeOutFills());
  EXPECT_EQ(GetViewMethodFlags(), kViewOption2) << "shading 2 is option 2";
  // Variant B 2 with shading 3: method 13.
  View3DWin().methodVariantB = 2;
  View3DWin().methodShading = 3;
  Do3DMenu(11);
  EXPECT_EQ(GetView3DMethod(), 13);
}

// Item 6 cuts the model of the 3D window in front and marks itself; pressed again, the model is
// uncut and the mark goes.
TEST_F(Menu3DTest, CutItemTwiceReturnsToTheUncutModel) {
  Current3DWin();
  ResetCutPlanes();
  CutPlanes().count = 1;
  CutPlanes().lines[0] = CuttingLine{};
  CutPlanes().lines[0].kind = 3;  // a vertical plane through (0 0) and (1 0) of the top view
  CutPlanes().lines[0].a2 = 1.0;
  ResetPrimDriver();
  Do3DMenu(6);
  EXPECT_EQ(GetView3DFlags() & kView3DCutFlag, kView3DCutFlag);
  EXPECT_TRUE(Checked(6));
  EXPECT_FALSE(Is3DBuildDriverInstalled()) << "the cut works on the model as it is";
  // The cut is folded into the model: taking it off builds the model again from the plan.
  Do3DMenu(6);
  EXPECT_EQ(GetView3DFlags(), 0);
  EXPECT_FALSE(Checked(6));
  EXPECT_TRUE(Is3DBuildDriverInstalled()) << "the uncut model was built again";
  ResetCutPlanes();
}

// The movie item names the current camera set's movie; other set kinds leave it empty.
TEST_F(Menu3DTest, MovieItemTextFollowsTheCameraSetKind) {
  SetNavPaletteMenuText(0);
  EXPECT_EQ(ItemText(16), "Fly-Through...");
  SetNavPaletteMenuText(11);
  EXPECT_EQ(ItemText(16), "Orbit Movie...");
  SetNavPaletteMenuText(10);
  EXPECT_EQ(ItemText(16), "Path Network Movie...");
  for (int16_t kind : {1, 5, 12, -1}) {
    SetNavPaletteMenuText(kind);
    EXPECT_EQ(ItemText(16), "") << kind;
  }
}

// The eye of the 3D view's projection (a camera projection keeps its reference point one view
// length behind the eye).
Coord3D ProjEye() {
  const ProjRec& p = CurView3DState()->proj;
  return {p.b1.cam.refPt.x + p.b2.lens.projDist * p.b2.lens.viewDir.x,
          p.b1.cam.refPt.y + p.b2.lens.projDist * p.b2.lens.viewDir.y,
          p.b1.cam.refPt.z + p.b2.lens.projDist * p.b2.lens.viewDir.z};
}

// A camera moved by less than 0.0001 is no new view; an environment value alone is drawn again
// without a new projection; a real move makes the view's perspective projection look from the new
// eye.
TEST_F(Menu3DTest, SmallCameraMovesAreNoNewProjectionAndEnvironmentOnlyRedraws) {
  tb::GrafPtr w = Current3DWin();
  Proj3DSettings& view = View3DWin().planViewRec;
  view.perspective = 1;
  view.viewPoint = {10, 0, 1.6};
  view.targetPoint = {0, 0, 1.6};
  view.viewCone = 50;
  // The plan's model, as the program starts it.
  ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
  const int32_t passes = m3d::GetPassCounter();
  Update3DWin(w);
  ASSERT_EQ(CurView3DState()->proj.kind, kProjPersp) << "the first drawing projects the view";
  EXPECT_NEAR(ProjEye().x, 10, 1e-9);
  EXPECT_NEAR(ProjEye().z, 1.6, 1e-9);
  EXPECT_NEAR(CurView3DState()->proj.b2.lens.viewDir.x, -1, 1e-12) << "looking west, at the target";
  EXPECT_NEAR(CurView3DState()->proj.b2.lens.tangent, std::tan(25 / 57.29577951308232), 1e-12);
  EXPECT_EQ(m3d::GetPassCounter() - passes, 1) << "the model was processed for the view";
  const ProjRec first = CurView3DState()->proj;

  ClearStandInCalls();
  view.viewPoint.x += 0.00009;
  view.targetPoint.y -= 0.00009;
  EXPECT_FALSE(Update3DWin(w)) << "nothing to draw";
  EXPECT_EQ(std::memcmp(&CurView3DState()->proj, &first, sizeof first), 0);
  EXPECT_EQ(m3d::GetPassCounter() - passes, 1);

  view.sunAzimuth = 0.5;
  Update3DWin(w);
  EXPECT_EQ(std::memcmp(&CurView3DState()->proj, &first, sizeof first), 0) << "the environment alone needs no projection";
  EXPECT_EQ(m3d::GetPassCounter() - passes, 1);
  // The two values are the sun's azimuth and altitude: the light settings and the view state's light
  // take them; the creator block of the environment record is not written.
  EXPECT_DOUBLE_EQ(CurLight3D()->azimuth, 0.5);
  EXPECT_NEAR(CurView3DState()->lightAz, 0.5f, 1e-6);
  EXPECT_EQ(std::memcmp(CurEnv3D()->product, "Murvidax", 8), 0);

  view.viewPoint.x += 0.001;
  Update3DWin(w);
  EXPECT_NEAR(ProjEye().x, 10.00109, 1e-9) << "a real move projects again";
  EXPECT_EQ(m3d::GetPassCounter() - passes, 2);
  // A perspective from the south looks north; a cone of no width (a damaged record) is taken as a new
  // camera's view angle instead of giving a frame of no size.
  view.viewPoint = {0, -10, 1.6};
  view.viewCone = 0;
  Update3DWin(w);
  EXPECT_NEAR(CurView3DState()->proj.b2.lens.viewDir.y, 1, 1e-9);
  EXPECT_NEAR(CurView3DState()->proj.b2.lens.tangent, std::tan(30 / 57.29577951308232), 1e-12);
  m3d::ReleaseModelStore();
}

bool ViewChangedOf(const Proj3DSettings& drawn, const Proj3DSettings& now, bool* proj, bool* env) {
  static int dummy = 0;
  tb::WindowPtr w = reinterpret_cast<tb::WindowPtr>(&dummy);
  SetWinView3D(w, drawn);
  const bool changed = ViewChanged(w, now, proj, env);
  ForgetWinView3D(w);
  return changed;
}

// A parallel projection compares its parameters, direction and code; a perspective its eye, target
// and further values.
TEST_F(Menu3DTest, ViewChangedComparesWhatTheProjectionUses) {
  Proj3DSettings parallel{};
  parallel.projKind = 3;
  parallel.zAxisAngle = 1.0;
  Proj3DSettings persp{};
  persp.perspective = 1;
  const struct {
    const char* what;
    Proj3DSettings base;
    void (*change)(Proj3DSettings&);
    bool proj, env;
  } cases[] = {
      {"nothing", parallel, [](Proj3DSettings&) {}, false, false},
      {"parameter 6", parallel, [](Proj3DSettings& v) { v.zAxisAngle += 0.001; }, true, false},
      {"y axis angle", parallel, [](Proj3DSettings& v) { v.yAxisAngle = 30; }, true, false},
      {"tiny parameter", parallel, [](Proj3DSettings& v) { v.xAxisLen += 0.00001; }, false, false},
      {"direction", parallel, [](Proj3DSettings& v) { v.viewAngle = 90; }, true, false},
      {"code", parallel, [](Proj3DSettings& v) { v.projKind = 4; }, true, false},
      {"eye of a parallel", parallel, [](Proj3DSettings& v) { v.viewPoint.x = 5; }, false, false},
      {"to perspective", parallel, [](Proj3DSettings& v) { v.perspective = 1; }, true, false},
      {"perspective value", persp, [](Proj3DSettings& v) { v.rollAngle = 2; }, true, false},
      {"parameter of a perspective", persp, [](Proj3DSettings& v) { v.xAxisLen = 2; }, false, false},
      {"environment", persp, [](Proj3DSettings& v) { v.sunAltitude = 1e-9; }, false, true},
  };
  for (const auto& c : cases) {
    Proj3DSettings now = c.base;
    c.change(now);
    bool proj = false, env = false;
    EXPECT_EQ(ViewChangedOf(c.base, now, &proj, &env), c.proj || c.env) << c.what;
    EXPECT_EQ(proj, c.proj) << c.what;
    EXPECT_EQ(env, c.env) << c.what;
  }
}

// The sun azimuth as the dialogs show it: whole turns above 360 taken off, the rest kept.
TEST_F(Menu3DTest, ReduceAngle360KeepsValuesUpTo360) {
  const struct {
    double in, out;
  } cases[] = {{725, 5}, {720, 360}, {360, 360}, {-30, -30}, {360.5, 0.5}, {0, 0}, {-725, -725}, {3.6e12 + 90, 90}};
  for (const auto& c : cases) EXPECT_NEAR(ReduceAngle360(c.in), c.out, 1e-3) << c.in;
}

// 3D item 3 with the floor plan in front and no 3D window: the 3D window is built only when the
// preference asks for it; Cancel does nothing.
TEST_F(Menu3DTest, SettingsItemOpensThePlans3DWindowOnlyWithThePreference) {
  plan_.Use(20);
  Get3DMenuHooks().view3DSettingsDlg = AnswerDialog;
  WorkPrefs().auto3DWindow = 1;
  gDialogAnswer = false;
  ResetPrimDriver();
  Do3DMenu(3);
  EXPECT_FALSE(Is3DBuildDriverInstalled()) << "cancelled";
  gDialogAnswer = true;
  WorkPrefs().auto3DWindow = 0;
  Do3DMenu(3);
  EXPECT_FALSE(Is3DBuildDriverInstalled());
  WorkPrefs().auto3DWindow = 1;
  Do3DMenu(3);
  EXPECT_TRUE(Is3DBuildDriverInstalled());
}

// The model is built again when the 3D filter, the marquee or the whole-model byte no longer match
// what it was built with.
TEST_F(Menu3DTest, ModelRebuildFollowsTheContentsSettings) {
  View3DWinState& s = View3DWin();
  Filter3D& f = Filter3DRec();
  EXPECT_TRUE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "no model yet";
  NoteModelBuiltWith(true);
  ASSERT_EQ(s.builtWith.contentsMode, kBuiltStoryRange);
  EXPECT_FALSE(NeedsModelRebuild(kPlan3DKind, nullptr));
  f.lastStory = 1;
  EXPECT_TRUE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "another story range";
  f.lastStory = 0;
  f.doorsWindows = 0;
  EXPECT_TRUE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "a switch";
  f.doorsWindows = 1;
  EXPECT_FALSE(NeedsModelRebuild(kPlan3DKind, nullptr));
  // A box drawn with the marquee tool bounds the next build.
  MarqueeRec& m = CurMarquee();
  m.shown = 1;
  m.area.kind = 1;
  m.area.box = Box{1, 2, 5, 3};
  EXPECT_FALSE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "the marquee of another tool bounds nothing";
  SetToolCode(2);
  EXPECT_TRUE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "a marquee now bounds the model";
  s.builtWith.contentsMode = kBuiltMarquee;
  const double area[4] = {1, 2, 5.00005, 3};
  std::copy(area, area + 4, s.builtWith.area);
  EXPECT_FALSE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "the same area within 0.0001";
  s.builtWith.area[0] = 0.9;
  EXPECT_TRUE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "another area";
  s.builtWith.area[0] = 1;
  f.marqueeCuts = 1;
  EXPECT_TRUE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "the marquee now cuts";
  f.marqueeCuts = 0;
  m.shown = 0;
  EXPECT_TRUE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "the marquee is gone";
  NoteModelBuiltWith(true);
  EXPECT_FALSE(NeedsModelRebuild(kPlan3DKind, nullptr));
  f.wholeModel = 1;
  EXPECT_TRUE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "the whole model now";
  f.wholeModel = 0;
  s.model3DStale = 1;
  EXPECT_TRUE(NeedsModelRebuild(kPlan3DKind, nullptr));
  s.model3DStale = 0;
  // A change of the floor plan's database asks for a build; one of another window's database does
  // not, nor does the floor plan's after the model was built again.
  NoteModelBuiltWith(true);
  const int16_t dbKind = DbWinKind();
  SetDbWinKind(22);
  NotePlanChange();
  EXPECT_FALSE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "a section's change";
  SetDbWinKind(kFloorPlanWinKind);
  NotePlanChange();
  EXPECT_TRUE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "the floor plan changed";
  NoteModelBuiltWith(true);
  EXPECT_FALSE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "built since";
  SetDbWinKind(dbKind);
  s.model3DStale = 1;
  WorkPrefs().auto3DRebuild = 0;
  EXPECT_FALSE(NeedsModelRebuild(kPlan3DKind, nullptr)) << "no automatic rebuild";
  NoteModelBuiltWith(false);
  EXPECT_EQ(s.builtWith.contentsMode, 0) << "nothing built";
}

}  // namespace

}  // namespace menu_3d_test
