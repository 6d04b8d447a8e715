// Smooth shading through the real program: a lamp of the test library (its 3D script makes a
// cylinder) placed with the lamp tool on a new plan, the 3D window opened and 3D > Render with the
// default settings (smoothing on); then 3D > Rendering Settings > Options with the smoothing switched
// off and 3D > Render again. Along the picture row through the front of the cylinder's side (located
// with the 3D view's projection and its mapping into the picture) the smooth picture changes by a
// level or two from pixel to pixel, where the flat one keeps each facet's colour over runs of pixels
// and steps between facets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "database/element_tables.h"
#include "geom/view_projections.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "shell/main_loop.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "support/test_library.h"
#include "views3d/view_xforms.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace render_smooth_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kRenderItem = 14, kRenderingItem = 13;
constexpr int16_t kRenderMenu = 141, kOptionsPage = 1;
constexpr int16_t kRenderDlg = 751, kSmoothItem = 18;
// The haze switch: on by default, switched off before the first picture (the test measures the shading
// alone).
constexpr int16_t kHazeItem = 15;
constexpr int16_t kPictureWinKind = 30;
constexpr int16_t kWindowMenu = 134, k3DWinKind = 27;
constexpr int16_t kLampTool = 8;
constexpr double kPi = 3.14159265358979323846;

// The picture pixel of a model point: the view's projection, then the 3D window's image pane mapped
// into the picture.
bool PicturePixel(double x, double y, double z, int32_t width, int32_t height, int32_t* column, int32_t* row) {
  if (!ProjCoord3DVis(&x, &y, &z)) return false;
  double sx = 1, sy = 1, s = 1, ox = 0, oy = 0;
  FitPaneToSize(width, height, &sx, &sy, &s, &ox, &oy);
  *column = static_cast<int32_t>(std::floor(x * sx + ox));
  *row = static_cast<int32_t>(std::floor(y * sy + oy));
  return *column >= 1 && *column < width - 1 && *row >= 1 && *row < height - 1;
}

double Brightness(uint32_t pixel) {
  return (((pixel >> 8) & 0xff) + ((pixel >> 16) & 0xff) + ((pixel >> 24) & 0xff)) / 3.0;
}

// The box of the model's living bodies (the lamp's cylinder alone).
bool ModelBox(double lo[3], double hi[3]) {
  bool any = false;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelBody* pb = nullptr;
    const ModelBody b = *GetBody(&pb, body);
    if ((b.status & kBodyDeleted) != 0 || b.type >= 30000) continue;
    for (int k = 0; k < 3; ++k) {
      if (!any || b.box[k] < lo[k]) lo[k] = b.box[k];
      if (!any || b.box[k + 3] > hi[k]) hi[k] = b.box[k + 3];
    }
    any = true;
  }
  return any && hi[0] > lo[0] && hi[2] > lo[2];
}

// The picture row through the front of the cylinder's side at half its height (the side point
// nearest the eye) and the columns of the side's outline on that row; false when the side is not
// in the picture.
bool SideRow(int32_t width, int32_t height, int32_t* row, int32_t* left, int32_t* right) {
  double lo[3] = {}, hi[3] = {};
  if (!ModelBox(lo, hi)) return false;
  const double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2, r = (hi[0] - lo[0]) / 2, z = (lo[2] + hi[2]) / 2;
  double nearest = -1e30;
  *left = width;
  *right = -1;
  bool found = false;
  for (int a = 0; a < 720; ++a) {
    const double t = a * kPi / 360;
    double px = cx + r * std::cos(t), py = cy + r * std::sin(t), pz = z;
    int32_t c = 0, rr = 0;
    if (!PicturePixel(px, py, pz, width, height, &c, &rr)) return false;
    *left = std::min(*left, c);
    *right = std::max(*right, c);
    if (!ProjCoord3DVis(&px, &py, &pz)) return false;
    if (pz > nearest) {
      nearest = pz;
      *row = rr;
      found = true;
    }
  }
  return found && *right - *left > 40;
}

// Along the side's row, inside the middle half of its width: the largest change of brightness
// between neighbouring pixels, how many neighbours differ, the longest run of equal pixels, and
// whether a pixel shows the background.
void NoteSide(const std::string& key) {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  const RenderSettings& s = CurEnv3D()->render;
  int32_t row = 0, left = 0, right = 0;
  if (pict == nullptr || !SideRow(s.picWidth, s.picHeight, &row, &left, &right)) {
    Finding("no picture or side", key);
    return e2e::QuitByMenu();
  }
  const int32_t quarter = (right - left) / 4;
  const uint16_t* sky = s.skyColour;
  const uint16_t* ground = s.groundColour;
  const auto background = [&](uint32_t p) {
    const auto is = [p](const uint16_t c[3]) {
      return ((p >> 8) & 0xff) == (c[0] >> 8) && ((p >> 16) & 0xff) == (c[1] >> 8) && ((p >> 24) & 0xff) == (c[2] >> 8);
    };
    return is(sky) || is(ground);
  };
  int32_t maxJump = 0, changes = 0, run = 1, longest = 1, backgrounds = 0;
  int32_t last = -1;
  for (int32_t c = left + quarter; c <= right - quarter; ++c) {
    const uint32_t p = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(c)});
    backgrounds += background(p) ? 1 : 0;
    const int32_t level = static_cast<int32_t>(std::lround(Brightness(p)));
    if (last >= 0) {
      maxJump = std::max(maxJump, std::abs(level - last));
      changes += level != last ? 1 : 0;
      run = level == last ? run + 1 : 1;
      longest = std::max(longest, run);
    }
    last = level;
  }
  Finding(key + " pixels", right - left - 2 * quarter + 1);
  Finding(key + " max jump", maxJump);
  Finding(key + " changes", changes);
  Finding(key + " longest run", longest);
  Finding(key + " background", backgrounds);
  Finding(key + " smooth setting", s.smoothOn);
}

// The 3D window brought to the front through the Window menu (its menus act on it), then next.
void Front3DWindow(std::function<void()> next) {
  const int16_t item = placed_door_steps::WindowMenuItemOf(k3DWinKind);
  if (item == 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) Finding("no 3D window in the Window menu", "");
  e2e::Pause(2);
  e2e::AfterUpdates([next] { Then(next); });
}

// 3D > Render, then next once the picture is there.
void Render(std::function<void()> next) {
  if (!e2e::ScriptMenuChoice(k3DMenu, kRenderItem)) {
    Finding("no render item", "");
    return e2e::QuitByMenu();
  }
  e2e::Pause(4);
  Then(next);
}

void RenderFlat() {
  Front3DWindow([] {
    // The smoothing switched off on the options page, OK.
    tb::AnswerModal(kRenderDlg, {tb::ClickItem(kSmoothItem), tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) Finding("no options item", "");
    e2e::AfterModal(kRenderDlg, 0, [] {
      Front3DWindow([] {
        Render([] {
          NoteSide("flat");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

void Scenario() {
  if (!e2e::ClickTool(kLampTool)) return e2e::QuitByMenu();
  Then([] {
    tb::Point at{};
    if (e2e::PlanPoint(Coord{1, 1}, &at)) e2e::MoveTo(at);
    e2e::Pause(2);
    if (!e2e::ClickPlan(Coord{1, 1})) Finding("point off", "lamp");
    Then([] {
      if (LoopState().nesting > 1 && !e2e::ClickPlan(Coord{2, 1})) Finding("point off", "lamp's turn");
      Then([] {
        Finding("lamps placed", e2e::CountLiveElems(kLightType));
        if (!e2e::Open3DWindowInFront([] {
              e2e::Pause(2);
              Then([] {
                // Haze off on the options page (both pictures are measured without it), OK.
                tb::AnswerModal(kRenderDlg, {tb::ClickItem(kHazeItem), tb::ClickItem(1)});
                if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) {
                  Finding("no options item", "");
                }
                e2e::AfterModal(kRenderDlg, 0, [] {
                  Front3DWindow([] {
                    Render([] {
                      NoteSide("smooth");
                      RenderFlat();
                    });
                  });
                });
              });
            })) {
          Finding("no 3D window item", "");
          e2e::QuitByMenu();
        }
      });
    });
  });
}

class RenderSmoothProgram : public e2e::ProgramTest {};

TEST_F(RenderSmoothProgram, ACylindersSideShadesSmoothlyWithSmoothingOnAndInFacetsWithItOff) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(Scenario, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("lamps placed"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  ASSERT_FALSE(r.Has("no render item")) << r.Describe();
  ASSERT_FALSE(r.Has("no picture or side")) << r.Describe();
  EXPECT_EQ(r.Int("smooth smooth setting"), 1) << r.Describe();
  EXPECT_EQ(r.Int("flat smooth setting"), 0) << r.Describe();
  EXPECT_EQ(r.Int("smooth background"), 0) << r.Describe();
  EXPECT_EQ(r.Int("flat background"), 0) << r.Describe();
  EXPECT_GE(r.Int("smooth pixels"), 20) << r.Describe();
  // Flat: facets of one colour over several pixels each, stepping between them.
  EXPECT_GE(r.Int("flat longest run"), 4) << r.Describe();
  EXPECT_GE(r.Int("flat max jump"), 3) << r.Describe();
  // Smooth: the colour follows the turning normal, a little at every few pixels, never a step.
  EXPECT_LE(r.Int("smooth max jump"), 2) << r.Describe();
  EXPECT_LT(r.Int("smooth max jump"), r.Int("flat max jump")) << r.Describe();
  EXPECT_LT(r.Int("smooth longest run"), r.Int("flat longest run")) << r.Describe();
}

}  // namespace

}  // namespace render_smooth_program_test
