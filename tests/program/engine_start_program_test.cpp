// The 3D engine as the program starts it, through the real program: the model's default texture is
// the one the engine registers (80 x 80 pixels, 1 x 1 m without a picture; the background picture
// chosen in 3D > Rendering Settings, at its size in points, with one), and a rebuild of the 3D window
// runs with the step count of the window's drawing method.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "M/model_steps.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/view3d_access.h"
#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "support/test_library.h"
#include "windows/progress_win.h"
#include "windows/window_list.h"

namespace engine_start_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kObjectTool = 7;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2;
constexpr int16_t k3DMenu = 132, kRenderingItem = 13;
constexpr int16_t kRenderMenu = 141, kSizePage = 2;
constexpr int16_t kRenderDlg = 751, kOpenDlg = 172;
constexpr int16_t kPictureButton = 54;
constexpr const char* kBitmapName = "sky.bmp";
constexpr int32_t kBitmapWidth = 48, kBitmapHeight = 30;
// The progress levels a model build has besides the steps it is given.
constexpr int32_t kBuildLevels = 8;

// The model's first texture as the engine made it.
void NoteTexture() {
  Finding("model", m3d::GetCurModelIndex());
  Finding("textures", m3d::GetRTXTNum());
  const m3d::RtxtRec* t = m3d::GetRtxtRec(1);
  if (t == nullptr) return;
  Finding("texture pixels", std::to_string(t->pixelWidth) + " x " + std::to_string(t->pixelHeight));
  e2e::FindingReal("texture width", t->width);
  e2e::FindingReal("texture height", t->height);
  const uint8_t n = t->picture.name[0] <= 31 ? t->picture.name[0] : 0;
  Finding("texture picture", std::string(reinterpret_cast<const char*>(t->picture.name + 1), n));
}

void Rebuild(std::function<void()> next) {
  if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
  Then(std::move(next));
}

// Window > 3D Window, then View > Rebuild: the model of the plan, with its textures.
void BuildTheModel() {
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
    Rebuild([] {
      NoteTexture();
      e2e::QuitByMenu();
    });
  });
}

// The library's only part, whose 3D script lays a picture: its model has textures.
void PlaceThePartAndBuild() {
  const Coord at{3.0, 2.0};
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([at] {
    tb::Point pt{};
    if (!e2e::PlanPoint(at, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!e2e::ClickPlan(at)) return e2e::QuitByMenu();
    e2e::AfterUpdates([] {
      Finding("objects", e2e::CountLiveElems(kSymbType));
      BuildTheModel();
    });
  });
}

// 3D > Rendering Settings, page 2: the Picture button, the bitmap chosen in the Open dialog, OK.
void ChooseTheBackgroundThenBuild() {
  tb::AnswerModal(kRenderDlg, {tb::ClickItem(kPictureButton)});
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(1120, kBitmapName), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kSizePage)) Finding("no size item", "");
  e2e::AfterModal(kOpenDlg, 0, [] {
    if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
    e2e::AfterModal(kRenderDlg, 0, [] {
      EnvSettings s{};
      GetEnvSettings(&s);
      Finding("use picture", s.bkgPict);
      PlaceThePartAndBuild();
    });
  });
}

class EngineStartProgram : public e2e::ProgramTest {};

TEST_F(EngineStartProgram, DefaultTextureComesFromTheEnvironment) {
  e2e::RunOptions options;
  options.libraryFolders = {TestPictureLibraryPath()};
  const e2e::RunResult fresh = Run(PlaceThePartAndBuild, options);
  ASSERT_TRUE(fresh.exited && fresh.exitStatus == 0) << fresh.Describe();
  ASSERT_EQ(fresh.Int("objects"), 1) << fresh.Describe();
  ASSERT_EQ(fresh.Int("3D window open"), 1) << fresh.Describe();
  EXPECT_EQ(fresh.Int("model"), 0) << fresh.Describe();
  ASSERT_GE(fresh.Int("textures"), 2) << "the default texture and the part's picture\n" << fresh.Describe();
  EXPECT_EQ(fresh.Get("texture pixels"), "80 x 80") << fresh.Describe();
  EXPECT_DOUBLE_EQ(fresh.Real("texture width"), 1.0);
  EXPECT_DOUBLE_EQ(fresh.Real("texture height"), 1.0);
  EXPECT_EQ(fresh.Get("texture picture"), "") << fresh.Describe();

  e2e::RunOptions withPicture = options;
  withPicture.home = e2e::NewHome("engine-texture");
  ASSERT_FALSE(withPicture.home.empty());
  ASSERT_TRUE(e2e::WriteBitmapFile(withPicture.home + "/" + kBitmapName, kBitmapWidth, kBitmapHeight));
  const e2e::RunResult r = Run(ChooseTheBackgroundThenBuild, withPicture);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("use picture"), 1) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  ASSERT_GE(r.Int("textures"), 2) << r.Describe();
  EXPECT_EQ(r.Get("texture pixels"), std::to_string(kBitmapWidth) + " x " + std::to_string(kBitmapHeight))
      << r.Describe();
  const double point = 0.0003527777777777;
  EXPECT_NEAR(r.Real("texture width"), kBitmapWidth * point, 1e-6);
  EXPECT_NEAR(r.Real("texture height"), kBitmapHeight * point, 1e-6);
  EXPECT_EQ(r.Get("texture picture"), kBitmapName) << r.Describe();
}

// ---- The steps of a rebuild ----

void NoteRebuild(const std::string& key) {
  Finding(key + " method", GetView3DMethod());
  Finding(key + " phases", GetProgressState().phaseCount - kBuildLevels);
  Finding(key + " count", CountBuildSteps3D(true));
  // The progress keeps its last phase after it ended: the phase its window was left in.
  Finding(key + " last phase", GetProgressState().phase);
  Finding(key + " phase count", GetProgressState().phaseCount);
}

// The 3D window of four walls and a slab in front, View > Rebuild: the build's progress runs with the
// steps counted for the window's drawing method, and its last phase is the last it announced (the
// conversion's eight, then the window's passes). (The hidden-line and shaded items of the 3D menu
// stay dimmed until the 3D window draws those methods.)
void RebuildTheWindow() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("slabs", e2e::CountLiveElems(kCeilType));
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
    Rebuild([] {
      NoteRebuild("window's");
      e2e::QuitByMenu();
    });
  });
}


void DrawWallsAndASlab() { placed_door_steps::DrawWallsAndASlab(RebuildTheWindow); }

// The steps of the view passes of a drawing method with the view's flags clear and option 3 not
// chosen, and the two of every build.
int64_t BuildSteps(int64_t method) {
  switch (method) {
    case 10: return 2;                       // wireframe: no view pass
    case 11: case 13: return 3 + 2;          // band hidden lines
    case 12: return 2 + 2;                   // shaded image
    case 14: return 3 + 2;                   // vector hidden lines
    case 16: case 17: case 18: case 19: return 1 + 2;  // polygons
    default: return -1;
  }
}

TEST_F(EngineStartProgram, RebuildCountsItsSteps) {
  const e2e::RunResult r = Run(DrawWallsAndASlab);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no rebuild item")) << r.Describe();
  EXPECT_EQ(r.Int("window's method"), 10) << "a new plan's 3D window draws a wireframe\n" << r.Describe();
  EXPECT_EQ(r.Int("window's phases"), r.Int("window's count")) << r.Describe();
  EXPECT_EQ(r.Int("window's count"), BuildSteps(r.Int("window's method"))) << r.Describe();
  EXPECT_EQ(r.Int("window's last phase"), r.Int("window's phase count"))
      << "every announced phase ran, none past the count\n" << r.Describe();
}

}  // namespace

}  // namespace engine_start_program_test
