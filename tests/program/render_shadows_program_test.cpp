// Rendered shadows through the real program: a wall and a slab around it drawn on the plan, the 3D
// window opened and 3D > Render with the shadows off; then 3D > Rendering Settings > Options with the
// sun's shadows switched on, the memory page's estimate warning (alert 1950) that the shadows are not
// built yet, and 3D > Render again. A slab point in the wall's shadow (the wall's top carried along
// the sun's rays onto the slab, located in the picture with the 3D view's projection) renders as the
// sunny slab with the shadows off and darker with them on (by most of what the sun gives it); a
// second render adds no body, and the estimate asked again shows no warning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "geom/view_projections.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "platform/toolbox/events.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "views3d/view_xforms.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace render_shadows_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kRenderItem = 14, kRenderingItem = 13;
constexpr int16_t kRenderMenu = 141, kOptionsPage = 1, kMemoryPage = 4;
constexpr int16_t kRenderDlg = 751, kNotBuiltAlert = 1950;
constexpr int16_t kSunShadowItem = 24, kEstimateItem = 76;
// The box tests' check box: left clear, each light's own view finds the casters; checked, every body
// casts for the sun.
constexpr int16_t kBoxTestsItem = 26;
bool gBoxTests = false;
// The haze switch: on by default, switched off before the first picture (the test measures the sun
// alone).
constexpr int16_t kHazeItem = 15;
// The sun at full strength: 3D > Projection (the parallel projection's dialog), its Sun button, the
// sun position dialog's intensity field set to 100 percent (the default is 80), OK in both.
constexpr int16_t kProjectionItem = 1, kParallelDlg = 30300, kParSunItem = 22;
constexpr int16_t kSunDlg = 1207, kSunIntensityItem = 38;
bool gFullSun = false;
constexpr int16_t kPictureWinKind = 30;
constexpr int16_t kSlabKind = 6;
constexpr int16_t kShadowBodyType = 30500;
constexpr int16_t kWindowMenu = 134, k3DWinKind = 27;

struct Box {
  double lo[3], hi[3];
};

// The boxes of the living bodies of the model proper (no shadow bodies): the slab's and the walls'.
void ModelBoxes(Box* slab, std::vector<Box>* walls) {
  walls->clear();
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelBody* pb = nullptr;
    const ModelBody b = *GetBody(&pb, body);
    if ((b.status & kBodyDeleted) != 0 || b.type >= 30000) continue;
    ModelVoca* v = nullptr;
    GetVoca(&v, body);
    Box box{{b.box[0], b.box[1], b.box[2]}, {b.box[3], b.box[4], b.box[5]}};
    if (v != nullptr && v->elemType == kSlabKind) *slab = box;
    else walls->push_back(box);
  }
}

int32_t ShadowBodies() {
  int32_t n = 0;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelBody* pb = nullptr;
    const ModelBody b = *GetBody(&pb, body);
    if (b.type == kShadowBodyType && (b.status & kBodyDeleted) == 0) ++n;
  }
  return n;
}

// Whether the ray from p towards the sun passes through the box.
bool RayHits(const double p[3], const double toSun[3], const Box& b) {
  double t0 = 1e-6, t1 = 1e30;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(toSun[k]) < 1e-12) {
      if (p[k] < b.lo[k] || p[k] > b.hi[k]) return false;
      continue;
    }
    double a = (b.lo[k] - p[k]) / toSun[k], c = (b.hi[k] - p[k]) / toSun[k];
    if (a > c) std::swap(a, c);
    t0 = std::max(t0, a);
    t1 = std::min(t1, c);
  }
  return t0 <= t1;
}

// The picture pixel of a model point: the view's projection, then the 3D window's image pane mapped
// into the picture.
bool PicturePixel(double x, double y, double z, int32_t width, int32_t height, int32_t* column, int32_t* row) {
  if (!ProjCoord3DVis(&x, &y, &z)) return false;
  double sx = 1, sy = 1, s = 1, ox = 0, oy = 0;
  FitPaneToSize(width, height, &sx, &sy, &s, &ox, &oy);
  *column = static_cast<int32_t>(std::floor(x * sx + ox));
  *row = static_cast<int32_t>(std::floor(y * sy + oy));
  return *column >= 2 && *column < width - 2 && *row >= 2 && *row < height - 2;
}

double Brightness(uint32_t pixel) {
  return (((pixel >> 8) & 0xff) + ((pixel >> 16) & 0xff) + ((pixel >> 24) & 0xff)) / 3.0;
}

// Whether the slab point is seen: the ray from it towards the eye (the way back through the view's
// projection) passes no wall.
bool Seen(const double p[3], const std::vector<Box>& walls) {
  double x = p[0], y = p[1], z = p[2];
  if (!ProjCoord3DVis(&x, &y, &z)) return false;
  z += 1;
  UnprojCoord3D(&x, &y, &z);
  const double toEye[3] = {x - p[0], y - p[1], z - p[2]};
  for (const Box& w : walls) {
    if (RayHits(p, toEye, w)) return false;
  }
  return true;
}

// Two slab points that the view shows, inside the slab and the picture: one in a wall's shadow (the
// nearest such point to where the wall's top centre, a little below its top, falls along the rays
// onto the slab) and the nearest to it whose way to the sun no wall crosses; both with their
// neighbours 0.15 away on the same side of the shadow's edge.
bool PickPoints(double shaded[3], double sunny[3]) {
  Box slab{};
  std::vector<Box> walls;
  ModelBoxes(&slab, &walls);
  const View3DState* view = CurView3DState();
  if (view == nullptr || walls.empty() || slab.hi[0] <= slab.lo[0]) return false;
  const double toSun[3] = {view->lightDir[0], view->lightDir[1], view->lightDir[2]};
  if (toSun[2] <= 0.05) return false;
  const RenderSettings& s = CurEnv3D()->render;
  const double top = slab.hi[2];
  const auto usable = [&](double x, double y, bool wantShadow) {
    for (double dx = -0.15; dx <= 0.16; dx += 0.15) {
      for (double dy = -0.15; dy <= 0.16; dy += 0.15) {
        const double q[3] = {x + dx, y + dy, top};
        int32_t c = 0, r = 0;
        if (q[0] < slab.lo[0] + 0.1 || q[0] > slab.hi[0] - 0.1 || q[1] < slab.lo[1] + 0.1 || q[1] > slab.hi[1] - 0.1 ||
            !PicturePixel(q[0], q[1], q[2], s.picWidth, s.picHeight, &c, &r) || !Seen(q, walls)) {
          return false;
        }
        bool inShadow = false;
        for (const Box& w : walls) inShadow = inShadow || RayHits(q, toSun, w);
        if (inShadow != wantShadow) return false;
      }
    }
    return true;
  };
  const Box& w = walls.front();
  const double from[3] = {(w.lo[0] + w.hi[0]) / 2, (w.lo[1] + w.hi[1]) / 2, w.hi[2] - 0.3};
  const double t = (from[2] - top) / toSun[2];
  const double fall[2] = {from[0] - t * toSun[0], from[1] - t * toSun[1]};
  const auto nearest = [&](const double to[2], bool wantShadow, double out[3]) {
    double best = 1e30;
    for (double x = slab.lo[0]; x <= slab.hi[0]; x += 0.1) {
      for (double y = slab.lo[1]; y <= slab.hi[1]; y += 0.1) {
        const double d = std::hypot(x - to[0], y - to[1]);
        if (d < best && usable(x, y, wantShadow)) {
          best = d;
          out[0] = x, out[1] = y, out[2] = top;
        }
      }
    }
    return best < 1e30;
  };
  if (!nearest(fall, true, shaded)) return false;
  const double at[2] = {shaded[0], shaded[1]};
  return nearest(at, false, sunny);
}

int32_t NotBuiltAlerts() {
  int32_t n = 0;
  for (const tb::ModalRecord& m : tb::GetModalLog()) n += m.id == kNotBuiltAlert ? 1 : 0;
  return n;
}

// The rendered picture's brightness at the two points, under the key; false (the program quitting)
// when there is no picture or no such points.
bool NotePoints(const std::string& key) {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  double shaded[3] = {}, sunny[3] = {};
  if (pict == nullptr || !PickPoints(shaded, sunny)) {
    Finding("no picture or points", key);
    Finding("bodies", GetBodyNum());
    e2e::QuitByMenu();
    return false;
  }
  const RenderSettings& s = CurEnv3D()->render;
  int32_t c = 0, r = 0;
  PicturePixel(shaded[0], shaded[1], shaded[2], s.picWidth, s.picHeight, &c, &r);
  const uint32_t a = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(r), static_cast<int16_t>(c)});
  PicturePixel(sunny[0], sunny[1], sunny[2], s.picWidth, s.picHeight, &c, &r);
  const uint32_t b = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(r), static_cast<int16_t>(c)});
  Finding(key + " shaded", static_cast<int64_t>(std::lround(Brightness(a))));
  Finding(key + " sunny", static_cast<int64_t>(std::lround(Brightness(b))));
  Finding(key + " shadow bodies", ShadowBodies());
  Finding(key + " bodies", GetBodyNum());
  return true;
}

// The 3D window brought to the front through the Window menu (its menus act on it); once it is drawn
// its ink is noted under the key (the shadow volumes are no part of its drawing), then next.
void Front3DWindow(const std::string& key, std::function<void()> next) {
  const int16_t item = placed_door_steps::WindowMenuItemOf(k3DWinKind);
  if (item == 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) Finding("no 3D window in the Window menu", "");
  e2e::Pause(2);
  e2e::AfterUpdates([key, next] {
    tb::WindowPtr w = FindWin(k3DWinKind);
    if (w != nullptr) Finding(key + " 3D ink", e2e::InkInWindow(w, w->portRect));
    Then(next);
  });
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

// The memory page's estimate, the warning answered when it comes, the dialog cancelled.
void AskEstimate(int nth, std::function<void()> next) {
  tb::AnswerModal(kNotBuiltAlert, {tb::ClickItem(1)});
  tb::AnswerModal(kRenderDlg, {tb::ClickItem(kEstimateItem), tb::ClickItem(2)});
  if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kMemoryPage)) Finding("no memory item", "");
  e2e::AfterModal(kRenderDlg, nth, [next] {
    e2e::NoteModals();
    Then(next);
  });
}

constexpr int16_t kWallTool = 3, kSlabTool = 9, kWallMethodRef = 1121;

// One wall along the slab's south part, its two clicks with the wall tool's single-wall method, and
// a slab around it; then next.
void DrawWallOnSlab(std::function<void()> next) {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([next] {
      e2e::ClickPlan(Coord{1.5, 1});
      e2e::ClickPlan(Coord{4.5, 1});
      e2e::Pause(tb::GetDblTime() + 1);
      Then([next] {
        if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
        Then([next] {
          for (Coord p : {Coord{0, 0}, Coord{6, 0}, Coord{6, 4}, Coord{0, 4}, Coord{0, 0}}) e2e::ClickPlan(p);
          Then([next] {
            e2e::PressKey(27);
            Then(next);
          });
        });
      });
    });
  });
}

// Haze off on the options page (every picture is measured without it), OK; then next.
void HazeOff(std::function<void()> next) {
  tb::AnswerModal(kRenderDlg, {tb::ClickItem(kHazeItem), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) Finding("no options item", "");
  e2e::AfterModal(kRenderDlg, 0, [next] { Then(next); });
}

void Open3DAndRender() {
  {
    if (!e2e::Open3DWindowInFront([] {
          e2e::Pause(2);
          Then([] {
            Render([] {
              if (!NotePoints("off")) return;
              Front3DWindow("off", [] {
              // The sun's shadows on (the sun is the light source of the default settings), OK.
              if (gBoxTests) {
                tb::AnswerModal(kRenderDlg,
                                {tb::ClickItem(kSunShadowItem), tb::ClickItem(kBoxTestsItem), tb::ClickItem(1)});
              } else {
                tb::AnswerModal(kRenderDlg, {tb::ClickItem(kSunShadowItem), tb::ClickItem(1)});
              }
              if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) {
                Finding("no options item", "");
              }
              e2e::AfterModal(kRenderDlg, 0, [] {
                const RenderSettings& s = CurEnv3D()->render;
                Finding("shadows on", s.shadowOn);
                Finding("light flags", s.lightFlags);
                Finding("shadow mode", s.shadowMode);
                AskEstimate(1, [] {
                  Finding("alerts before", NotBuiltAlerts());
                  Front3DWindow("set", [] {
                    Render([] {
                      if (!NotePoints("on")) return;
                      Front3DWindow("on", [] {
                        Render([] {
                          if (!NotePoints("again")) return;
                          Front3DWindow("again", [] {
                            AskEstimate(2, [] {
                              Finding("alerts after", NotBuiltAlerts());
                              e2e::QuitByMenu();
                            });
                          });
                        });
                      });
                    });
                  });
                });
              });
              });
            });
          });
        })) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  }
}

// The sun's intensity through the projection dialog's Sun button, when the run asks for the full sun;
// then next.
void SunStrength(std::function<void()> next) {
  if (!gFullSun) return next();
  tb::AnswerModal(kParallelDlg, {tb::ClickItem(kParSunItem), tb::ClickItem(1)});
  tb::AnswerModal(kSunDlg, {tb::TypeIntoItem(kSunIntensityItem, "100"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) Finding("no projection item", "");
  e2e::AfterModal(kParallelDlg, 0, [next] {
    Finding("sun intensity", CurLight3D()->intensity);
    if (const View3DState* v = CurView3DState(); v != nullptr) Finding("sun red", v->lightColor[0]);
    Then(next);
  });
}

void Scenario() {
  DrawWallOnSlab([] { HazeOff([] { SunStrength(Open3DAndRender); }); });
}

class RenderShadowsProgram : public e2e::ProgramTest {
 protected:
  void TearDown() override {
    gBoxTests = false;
    gFullSun = false;
    e2e::ProgramTest::TearDown();
  }
};

// The checks of one run: with the box tests or with the casters from the sun's own view, the same
// shadow, warning and second render.
void CheckShadowRun(const e2e::RunResult& r, int64_t mode) {
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  ASSERT_FALSE(r.Has("no render item")) << r.Describe();
  ASSERT_FALSE(r.Has("no picture or points")) << r.Describe();
  EXPECT_EQ(r.Int("shadows on"), 1) << r.Describe();
  EXPECT_EQ(r.Int("shadow mode"), mode) << r.Describe();
  EXPECT_EQ(r.Int("light flags") & 0x3, 0x3) << r.Describe();
  EXPECT_EQ(r.Int("off shadow bodies"), 0) << r.Describe();
  EXPECT_LT(std::abs(r.Int("off shaded") - r.Int("off sunny")), 3) << r.Describe();
  EXPECT_EQ(r.Int("alerts before"), 1) << r.Describe();
  EXPECT_GT(r.Int("on shadow bodies"), 0) << r.Describe();
  EXPECT_GE(r.Int("on sunny") - r.Int("on shaded"), 15) << r.Describe();
  EXPECT_LT(std::abs(r.Int("on sunny") - r.Int("off sunny")), 3) << r.Describe();
  EXPECT_EQ(r.Int("again shadow bodies"), r.Int("on shadow bodies")) << r.Describe();
  EXPECT_EQ(r.Int("again shaded"), r.Int("on shaded")) << r.Describe();
  EXPECT_EQ(r.Int("on 3D ink"), r.Int("off 3D ink")) << r.Describe();
  EXPECT_EQ(r.Int("alerts after"), 1) << r.Describe();
}

// The sun set to full strength in its dialog (reached through the projection dialog's Sun button)
// lights the default slab by about 22 levels: the wall's shadow takes at least 20 of them away.
TEST_F(RenderShadowsProgram, AtFullSunStrengthTheWallsShadowIsTwentyLevelsDarker) {
  gFullSun = true;
  const e2e::RunResult r = Run(Scenario);
  ASSERT_FALSE(r.Has("no projection item")) << r.Describe();
  EXPECT_EQ(r.Int("sun intensity"), 100) << r.Describe();
  // The sun's colour in the view is its light colour at the full intensity (the default light is white).
  EXPECT_EQ(r.Int("sun red"), 65535) << r.Describe();
  // The run as the default sun's (the 3D window's ink is left out: after the projection dialog the
  // window draws in stages, so its ink at one moment says nothing of the shadow volumes).
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no picture or points")) << r.Describe();
  EXPECT_EQ(r.Int("shadow mode"), 2) << r.Describe();
  EXPECT_EQ(r.Int("off shadow bodies"), 0) << r.Describe();
  EXPECT_LT(std::abs(r.Int("off shaded") - r.Int("off sunny")), 3) << r.Describe();
  EXPECT_GT(r.Int("on shadow bodies"), 0) << r.Describe();
  EXPECT_GE(r.Int("on sunny") - r.Int("on shaded"), 20) << r.Describe();
  EXPECT_LT(std::abs(r.Int("on sunny") - r.Int("off sunny")), 3) << r.Describe();
  EXPECT_EQ(r.Int("again shadow bodies"), r.Int("on shadow bodies")) << r.Describe();
  EXPECT_EQ(r.Int("again shaded"), r.Int("on shaded")) << r.Describe();
}

TEST_F(RenderShadowsProgram, WithTheBoxTestsCheckedTheWallsShadowIsTheSame) {
  gBoxTests = true;
  const e2e::RunResult r = Run(Scenario);
  CheckShadowRun(r, 1);
}

TEST_F(RenderShadowsProgram, AWallsShadowOnTheSlabIsDarkerThanTheSunnySlabWithShadowsOn) {
  const e2e::RunResult r = Run(Scenario);
  // The box tests' check box left clear: the casters come from the sun's own view of the model.
  EXPECT_EQ(r.Int("shadow mode"), 2) << r.Describe();
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  ASSERT_FALSE(r.Has("no render item")) << r.Describe();
  ASSERT_FALSE(r.Has("no picture or points")) << r.Describe();
  EXPECT_EQ(r.Int("shadows on"), 1) << r.Describe();
  EXPECT_EQ(r.Int("light flags") & 0x3, 0x3) << r.Describe();
  // Shadows off: both points show the sunny slab.
  EXPECT_EQ(r.Int("off shadow bodies"), 0) << r.Describe();
  EXPECT_LT(std::abs(r.Int("off shaded") - r.Int("off sunny")), 3) << r.Describe();
  // The warning while the shadows are not built.
  EXPECT_EQ(r.Int("alerts before"), 1) << r.Describe();
  // Shadows on: the wall's shadow is darker; the sunny slab stays as it was. The default sun (35
  // degrees up, at 80 percent) gives the default slab 18 levels in all: the shadow takes at least 15
  // of them away.
  EXPECT_GT(r.Int("on shadow bodies"), 0) << r.Describe();
  EXPECT_GE(r.Int("on sunny") - r.Int("on shaded"), 15) << r.Describe();
  EXPECT_LT(std::abs(r.Int("on sunny") - r.Int("off sunny")), 3) << r.Describe();
  // A second render builds nothing again and shows the same picture there.
  EXPECT_EQ(r.Int("again shadow bodies"), r.Int("on shadow bodies")) << r.Describe();
  EXPECT_EQ(r.Int("again bodies"), r.Int("on bodies")) << r.Describe();
  EXPECT_EQ(r.Int("again shaded"), r.Int("on shaded")) << r.Describe();
  // The 3D window draws the model as before: the shadow volumes are not drawn there.
  EXPECT_GT(r.Int("off 3D ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("on 3D ink"), r.Int("off 3D ink")) << r.Describe();
  EXPECT_EQ(r.Int("again 3D ink"), r.Int("off 3D ink")) << r.Describe();
  // Built: no warning any more.
  EXPECT_EQ(r.Int("alerts after"), 1) << r.Describe();
}

}  // namespace

}  // namespace render_shadows_program_test
