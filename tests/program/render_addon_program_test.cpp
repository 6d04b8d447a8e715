// A picture add-on as the rendering engine: installed in the user's add-on folder, chosen in the
// engine pop-up of 3D > Rendering Settings, and run by 3D > Render; the picture window shows the
// picture it handed back, and nothing of a picture it handed back in a map the program did not make
// or of another size than the settings ask.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lists.h"
#include "addons/addon_manager.h"
#include "dialogs/settings/render_settings_dlg.h"
#include "platform/backend/headless.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "windows/window_list.h"

namespace render_addon_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kRenderItem = 14, kRenderingItem = 13, kRenderMenu = 141, kOptionsPage = 1;
constexpr int16_t kRenderDlg = 751, kEngineItem = 5;
constexpr int16_t kPictureWinKind = 30;

// The colours of the sample's two halves as the window's pixels hold them.
constexpr uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t{b} << 24) | (uint32_t{g} << 16) | (uint32_t{r} << 8);
}
constexpr uint32_t kLeft = Pixel(200, 30, 40), kRight = Pixel(30, 60, 200);

std::string gEngineName;

void NotePicture() {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  if (pict == nullptr) {
    Finding("no picture window", "");
    return e2e::QuitByMenu();
  }
  const RenderSettings& s = CurEnv3D()->render;
  const int32_t w = s.picWidth, h = s.picHeight;
  auto at = [&](int32_t column, int32_t row) {
    return e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)});
  };
  // The background the program lays into the band before the add-on paints: the sky's or the
  // ground's colour.
  const auto colour = [](const uint16_t c[3]) { return Pixel(c[0] >> 8, c[1] >> 8, c[2] >> 8); };
  const uint32_t sky = colour(s.skyColour), ground = colour(s.groundColour);
  int32_t left = 0, right = 0, background = 0;
  for (int32_t row : {1, h / 2, h - 2}) {
    for (int32_t column : {1, w / 4, w / 2 - 1}) left += at(column, row) == kLeft ? 1 : 0;
    for (int32_t column : {w / 2, w * 3 / 4, w - 2}) {
      right += at(column, row) == kRight ? 1 : 0;
      background += at(column, row) == sky || at(column, row) == ground ? 1 : 0;
    }
  }
  Finding("left half pixels", left);
  Finding("right half pixels", right);
  Finding("right half background pixels", background);
  Finding("sky and ground differ", sky != ground ? 1 : 0);
  e2e::QuitByMenu();
}

// What the model-reading sample must have painted, from the model the program holds: the first
// body's material colour on the left, ten grey levels a body on the right; and the window's pixels
// there.
void NoteModelPicture() {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  if (pict == nullptr) {
    Finding("no picture window", "");
    return e2e::QuitByMenu();
  }
  const int32_t bodies = GetBodyNum();
  ModelBody* body = nullptr;
  GetBody(&body, 1);
  m3d::UmatRec* m = nullptr;
  if (bodies < 1 || m3d::GetUMAT(&m, body->iumat) == nullptr) {
    Finding("no model", "");
    return e2e::QuitByMenu();
  }
  const uint32_t level = static_cast<uint32_t>(std::min(bodies * 10, 255));
  Finding("bodies", bodies);
  Finding("left wanted", Pixel(m->red >> 8, m->green >> 8, m->blue >> 8));
  Finding("right wanted", Pixel(level, level, level));
  const RenderSettings& s = CurEnv3D()->render;
  const auto at = [&](int32_t column) {
    return e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(s.picHeight / 2), static_cast<int16_t>(column)});
  };
  Finding("left", at(s.picWidth / 4));
  Finding("right", at(s.picWidth * 3 / 4));
  e2e::QuitByMenu();
}
void (*gNote)() = NotePicture;

// Walls and a slab, the 3D window; the engine chosen by name on the options page, OK; 3D > Render.
void ChooseEngineAndRender() {
  placed_door_steps::DrawWallsAndASlab([] {
    if (!e2e::Open3DWindowInFront([] {
          e2e::Pause(2);
          Then([] {
            tb::AnswerModal(kRenderDlg, {tb::PickPopupEntryNamed(kEngineItem, gEngineName), tb::ClickItem(1)});
            if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) {
              Finding("no options item", "");
              return e2e::QuitByMenu();
            }
            e2e::AfterModal(kRenderDlg, 0, [] {
              int16_t count = 0;
              GetAddOnList(8, &count);
              Finding("picture add-ons", count);
              Finding("chosen engine", RenderEngineIndex());
              if (!e2e::ScriptMenuChoice(k3DMenu, kRenderItem)) {
                Finding("no render item", "");
                return e2e::QuitByMenu();
              }
              e2e::Pause(4);
              Then(gNote);
            });
          });
        })) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

// The engine chosen by name on the options page, OK, and the program quit (the preferences written).
void ChooseEngineAndQuit() {
  tb::AnswerModal(kRenderDlg, {tb::PickPopupEntryNamed(kEngineItem, gEngineName), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) {
    Finding("no options item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kRenderDlg, 0, [] {
    Finding("chosen engine", RenderEngineIndex());
    e2e::QuitByMenu();
  });
}

// Walls and a slab, the 3D window, 3D > Render without the settings dialog.
void RenderAsBefore() {
  placed_door_steps::DrawWallsAndASlab([] {
    if (!e2e::Open3DWindowInFront([] {
          e2e::Pause(2);
          Then([] {
            Finding("chosen engine", RenderEngineIndex());
            if (!e2e::ScriptMenuChoice(k3DMenu, kRenderItem)) {
              Finding("no render item", "");
              return e2e::QuitByMenu();
            }
            e2e::Pause(4);
            Then(NotePicture);
          });
        })) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

void Install(const std::string& sample, const std::string& folder, const std::string& name) {
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(from + sample, folder + "/" + name);
  std::filesystem::copy_file(from + "._" + sample, folder + "/._" + name);
}

class RenderAddOnProgram : public e2e::ProgramTest {};

// The sample fills the map the program hands it (left half red, right half blue): the picture window
// shows it. The map comes laid with the view's sky and ground, as the built-in engine's picture
// starts: a sample painting only the left half leaves the background in the right half. A sample
// handing back a head of its own (its own pixels) or a map one pixel wider than the settings' picture
// is refused: the window shows none of its colours, and the program goes on.
TEST_F(RenderAddOnProgram, RenderRunsTheChosenPictureAddOnAndShowsOnlyAPictureItMayHandBack) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  struct Case {
    const char* sample;
    const char* name;
    bool shown;
    bool halfOnly;  // the right half keeps the background
  };
  const Case cases[] = {
      {"sample_picture.so", "Sample Picture", true, false},
      {"sample_picture_half.so", "Sample Half Picture", true, true},
      {"sample_picture_forged.so", "Sample Forged Picture", false, false},
      {"sample_picture_wide.so", "Sample Wide Picture", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = e2e::NewHome(std::string("render-addon-") + c.sample);
    const std::string folder = home + "/.local/share/murvidax/Add-Ons";
    Install(c.sample, folder, std::string(c.name) + ".so");
    for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
    gEngineName = c.name;
    e2e::RunOptions options;
    options.home = home;
    const e2e::RunResult r = Run(ChooseEngineAndRender, options);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
    EXPECT_GE(r.Int("picture add-ons"), 1) << r.Describe();
    EXPECT_GE(r.Int("chosen engine"), 0) << "the sample is chosen in the engine pop-up\n" << r.Describe();
    ASSERT_FALSE(r.Has("no picture window")) << r.Describe();
    EXPECT_EQ(r.Int("left half pixels"), c.shown ? 9 : 0) << r.Describe();
    EXPECT_EQ(r.Int("right half pixels"), c.shown && !c.halfOnly ? 9 : 0) << r.Describe();
    if (c.halfOnly) {
      EXPECT_EQ(r.Int("sky and ground differ"), 1) << r.Describe();
      EXPECT_EQ(r.Int("right half background pixels"), 9) << r.Describe();
    }
  }
}

// A picture add-on reads the model the program built through its rendering table: the first body's
// material (its record, then the material's colour) and the number of bodies, and the body it
// selects through the model interface has polygons; the picture window shows the colours it made of
// them.
TEST_F(RenderAddOnProgram, APictureAddOnReadsTheModelThroughItsTable) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("render-addon-model");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_picture_model.so", folder, "Sample Model Picture.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  gEngineName = "Sample Model Picture";
  gNote = NoteModelPicture;
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(ChooseEngineAndRender, options);
  gNote = NotePicture;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no picture window")) << r.Describe();
  ASSERT_FALSE(r.Has("no model")) << r.Describe();
  EXPECT_GE(r.Int("bodies"), 5) << "four walls and a slab";
  EXPECT_EQ(r.Int("left"), r.Int("left wanted")) << r.Describe();
  EXPECT_EQ(r.Int("right"), r.Int("right wanted")) << r.Describe();
}

// The engine chosen in one session is the engine of the next: the preferences keep the chosen
// picture add-on, and 3D > Render runs it without the settings dialog being opened again; the
// built-in engine chosen back is kept as well.
TEST_F(RenderAddOnProgram, TheChosenEngineIsKeptForTheNextSession) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("render-addon-kept");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_picture.so", folder, "Sample Picture.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  struct Step {
    const char* engine;  // chosen in the first session
    bool shown;          // the next session's render shows the sample's picture
  };
  for (const Step& step : {Step{"Sample Picture", true}, Step{"Built-in engine", false}}) {
    SCOPED_TRACE(step.engine);
    gEngineName = step.engine;
    const e2e::RunResult chosen = Run(ChooseEngineAndQuit, options);
    EXPECT_TRUE(chosen.exited && chosen.exitStatus == 0) << chosen.Describe();
    // The add-on's place in the engine list, -1 the built-in engine.
    EXPECT_EQ(chosen.Int("chosen engine") >= 0, step.shown) << chosen.Describe();
    ASSERT_TRUE(chosen.Has("chosen engine")) << chosen.Describe();
    const e2e::RunResult next = Run(RenderAsBefore, options);
    EXPECT_TRUE(next.exited && next.exitStatus == 0) << next.Describe();
    ASSERT_FALSE(next.Has("no 3D window item")) << next.Describe();
    EXPECT_EQ(next.Int("chosen engine"), chosen.Int("chosen engine")) << next.Describe();
    ASSERT_FALSE(next.Has("no picture window")) << next.Describe();
    EXPECT_EQ(next.Int("left half pixels"), step.shown ? 9 : 0) << next.Describe();
    EXPECT_EQ(next.Int("right half pixels"), step.shown ? 9 : 0) << next.Describe();
  }
}

}  // namespace

}  // namespace render_addon_program_test
