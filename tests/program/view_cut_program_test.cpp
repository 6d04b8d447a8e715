// The 3D model cut by the plan's cutting plane, through the real program: four walls and a slab drawn
// with the tools, Window > 3D Window, View > Rebuild, 3D > Cutting Planes with a vertical line drawn
// across the middle of the top view and its west side picked, OK, then 3D > Cut Model: every vertex
// of the 3D window's model lies on the kept side of the plane and the model's bodies and polygons
// changed; View > Rebuild while the cut is on gives the same cut model; the item again builds the
// uncut model with the counts it had.
//
// The sun's shadow onto the model: a wall standing on a slab, 3D > 3D Window Settings with the sun's
// shadows cast onto the model: the model gets a shadow body whose polygon lies on the slab's top and
// reaches, beyond the wall, the wall's height over the tangent of the default sun's altitude (35
// degrees); the settings with the shadows switched off leave no shadow body.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "M/cutting_planes.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/scrap.h"
#include "tools/loop_tools.h"
#include "geom/view_projections.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"
#include "views3d/cutting_planes_dlg.h"
#include "windows/progress_win.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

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

// Points along the edges of the model as built that lie well beyond the cutting planes (0.3 m or
// more), where the 3D window drew ink before the cut.
std::vector<Coord3D> gBeyond;

// The 3D window's ink at the pixels of the points beyond the planes: as built, every such pixel in
// the picture; once cut, only pixels farther than 3 pixels from every edge of the model shown, so
// that ink of the kept part drawn over the same pixel does not count. "checked" the pixels looked at.
void NoteInkBeyond(const std::string& key, const ModelCutPlane* planes, int16_t n) {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return;
  const tb::Rect r = GetWinDrawRect(w, 27);
  std::vector<std::array<double, 4>> segments;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetBody(&bp, i);
    if ((b.status & kBodyDeleted) != 0) continue;
    for (int32_t e = b.edgeFirst; e >= 1 && e <= b.edgeLast; ++e) {
      ModelEdge* me = nullptr;
      const ModelEdge edge = *GetEdge(&me, e);
      ModelVert* mv = nullptr;
      const ModelVert a = *GetVert(&mv, b.vertFirst + edge.v1);
      const ModelVert c = *GetVert(&mv, b.vertFirst + edge.v2);
      if (key == "built") {
        for (double t : {0.2, 0.4, 0.6, 0.8}) {
          const Coord3D p{a.x + t * (c.x - a.x), a.y + t * (c.y - a.y), a.z + t * (c.z - a.z)};
          for (int16_t k = 0; k < n; ++k) {
            if (planes[k].nx * p.x + planes[k].ny * p.y + planes[k].nz * p.z > planes[k].d + 0.3) {
              gBeyond.push_back(p);
              break;
            }
          }
        }
      }
      tb::Point pa{}, pc{};
      if (e2e::Model3DPixel(w, a.x, a.y, a.z, &pa) && e2e::Model3DPixel(w, c.x, c.y, c.z, &pc)) {
        segments.push_back({static_cast<double>(pa.h), static_cast<double>(pa.v), static_cast<double>(pc.h),
                            static_cast<double>(pc.v)});
      }
    }
  }
  int64_t ink = 0, checked = 0;
  for (const Coord3D& p : gBeyond) {
    tb::Point px{};
    if (!e2e::Model3DPixel(w, p.x, p.y, p.z, &px)) continue;
    if (px.h < r.left + 2 || px.h > r.right - 3 || px.v < r.top + 2 || px.v > r.bottom - 3) continue;
    if (key != "built") {
      double nearest = 1e30;
      for (const auto& s : segments) {
        const double dx = s[2] - s[0], dy = s[3] - s[1], l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((px.h - s[0]) * dx + (px.v - s[1]) * dy) / l2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(px.h - (s[0] + t * dx), px.v - (s[1] + t * dy)));
      }
      if (nearest <= 3) continue;
    }
    ++checked;
    const tb::Rect around{static_cast<int16_t>(px.v - 1), static_cast<int16_t>(px.h - 1),
                          static_cast<int16_t>(px.v + 2), static_cast<int16_t>(px.h + 2)};
    ink += e2e::InkInWindow(w, around) > 0 ? 1 : 0;
  }
  Finding(key + " ink beyond checked", checked);
  Finding(key + " ink beyond", ink);
}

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
  NoteInkBeyond(key, planes, n);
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
  e2e::AfterUpdates([key, next] {
    tb::MenuHandle m = GetSlotMenu(MenuSlotOf(k3DMenu));
    int16_t mark = 0;
    if (m != nullptr) tb::GetItemMark(m, kCutModelItem, &mark);
    Finding(key + " checked", mark != 0 ? 1 : 0);
    NoteModel(key);
    // The progress of the command as it was left: its title, last phase and phase count.
    const ProgressRec progress = GetProgressState();
    Finding(key + " progress title", progress.titleIdx);
    Finding(key + " last phase", progress.phase);
    Finding(key + " phase count", progress.phaseCount);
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

// ---- The sun's shadow on the slab ----

constexpr int16_t kWallTool = 3, kSlabTool = 9;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kSettingsItem = 3, kSettingsDlg = 232;
constexpr int16_t kShadowModeItem = 30, kShadowKindItem = 31;
constexpr int16_t kShadowBody = 30600;
constexpr double kPi = 3.14159265358979323846;

bool LiveBody(int32_t i, ModelBody* out) {
  ModelBody* bp = nullptr;
  *out = *GetBody(&bp, i);
  return (out->status & kBodyDeleted) == 0;
}

// The distance in the plan from (x, y) to the box lo..hi.
double DistToBox(double x, double y, const double lo[2], const double hi[2]) {
  const double dx = std::max({lo[0] - x, 0.0, x - hi[0]});
  const double dy = std::max({lo[1] - y, 0.0, y - hi[1]});
  return std::hypot(dx, dy);
}

// The model as the shadow check reads it: the wall (the live body reaching highest) and the slab (the
// other live body that is no shadow), then the shadow bodies: their count, their vertices that lie off
// the slab's top (more than 1e-6), and how far the farthest of their vertices lies from the wall's
// plan box.
void NoteShadows(const std::string& key) {
  int32_t wall = 0, slab = 0, shadows = 0;
  double wallTop = -1e30;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody b{};
    if (!LiveBody(i, &b) || b.type == kShadowBody) continue;
    if (b.box[5] > wallTop) {
      slab = wall;
      wall = i;
      wallTop = b.box[5];
    } else {
      slab = i;
    }
  }
  ModelBody w{}, sl{};
  if (wall == 0 || slab == 0 || !LiveBody(wall, &w) || !LiveBody(slab, &sl)) {
    Finding(key + " no wall or slab", "");
    return;
  }
  // The wall's plan box and top, the slab's top, from the bodies' vertices (the stored boxes are floats).
  double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30}, top = -1e30, slabTop = -1e30;
  for (int32_t v = w.vertFirst; v >= 1 && v <= w.vertLast; ++v) {
    ModelVert* mv = nullptr;
    const ModelVert p = *GetVert(&mv, v);
    lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
    hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
    top = std::max(top, p.z);
  }
  for (int32_t v = sl.vertFirst; v >= 1 && v <= sl.vertLast; ++v) {
    ModelVert* mv = nullptr;
    slabTop = std::max(slabTop, GetVert(&mv, v)->z);
  }
  int32_t offTop = 0, verts = 0, pgons = 0;
  double reach = 0;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody b{};
    if (!LiveBody(i, &b) || b.type != kShadowBody) continue;
    ++shadows;
    if (b.pgonFirst >= 1 && b.pgonLast >= b.pgonFirst) pgons += b.pgonLast - b.pgonFirst + 1;
    for (int32_t v = b.vertFirst; v >= 1 && v <= b.vertLast; ++v) {
      ModelVert* mv = nullptr;
      const ModelVert p = *GetVert(&mv, v);
      ++verts;
      if (std::fabs(p.z - slabTop) > 1e-6) ++offTop;
      reach = std::max(reach, DistToBox(p.x, p.y, lo, hi));
    }
  }
  Finding(key + " shadow bodies", shadows);
  Finding(key + " shadow polygons", pgons);
  Finding(key + " shadow vertices", verts);
  Finding(key + " off the slab", offTop);
  e2e::FindingReal(key + " reach", reach);
  e2e::FindingReal(key + " wall height", top - slabTop);
}

// The 3D window brought to the front again (a build's report window may come forward after each
// build), a few times at most; then next.
void With3DInFront(std::function<void()> next, int tries = 3) {
  if (CurWin() != nullptr && CurWin() == FindWin(27)) return next();
  if (tries == 0) {
    Finding("3D window not in front", "");
    return e2e::QuitByMenu();
  }
  if (!e2e::Open3DWindowInFront([next, tries] { e2e::AfterUpdates([next, tries] { With3DInFront(next, tries - 1); }); })) {
    e2e::QuitByMenu();
  }
}

// 3D > 3D Window Settings with the shadow mode popup at entry mode (1 outlined, 3 none) and the
// shadows cast onto the model; then the model is noted under key once the window has drawn.
void ShadowSettings(int16_t mode, const std::string& key, std::function<void()> next) {
  static std::function<void()> gNext;
  static std::string gKey;
  static int gShown = 0;
  gNext = std::move(next);
  gKey = key;
  tb::AnswerModal(kSettingsDlg, {tb::PickPopupEntry(kShadowModeItem, mode), tb::PickPopupEntry(kShadowKindItem, 1),
                                 tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kSettingsItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kSettingsDlg, gShown++, [] {
    Then([] {
      Then([] {
        With3DInFront([] {
          e2e::AfterUpdates([] {
            NoteShadows(gKey);
            gNext();
          });
        });
      });
    });
  });
}

void ShadowOnTheSlab() {
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{-3, -3}, Coord{8.5, -3}, Coord{8.5, 7.5}, Coord{-3, 7.5}, Coord{-3, -3}}) e2e::ClickPlan(p);
    Then([] {
      if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
        Then([] {
          // A short wall in the middle of the slab, so that its shadow ends on the slab whichever way
          // the sun throws it.
          if (!e2e::ClickPlan({3, 1.5}) || !e2e::ClickPlan({3, 3})) return e2e::QuitByMenu();
          e2e::Pause(tb::GetDblTime() + 1);
          Then([] {
            Finding("walls", e2e::CountLiveElems(kWallType));
            Finding("slabs", e2e::CountLiveElems(kCeilType));
            if (!e2e::Open3DWindowInFront([] {
                  With3DInFront([] {
                    NoteShadows("before");
                    ShadowSettings(1, "on", [] { ShadowSettings(3, "off", [] { e2e::QuitByMenu(); }); });
                  });
                })) {
              e2e::QuitByMenu();
            }
          });
        });
      });
    });
  });
}

// ---- The cut faces in the hidden-line view's vector output ----

constexpr int16_t kMarqueeTool = 2, kHiddenLinesItem = 10;
constexpr int16_t kEditMenu = 130, kSelectAllItem = 9, kCopyItem = 6;
constexpr int16_t kVectOptsDlg = 760;

// The clipboard's picture after a copy of the 3D window: its polygons, and the fills of its plan
// data with their fill indices.
void NoteCopiedFills(const std::string& key) {
  tb::Handle h = tb::NewHandle(0);
  const int32_t n = tb::GetScrap(h, tb::FourCC("PICT"), nullptr);
  Finding(key + " picture", n);
  int32_t offset = 0;
  if (n >= 24) std::memcpy(&offset, *h + 20, 4);
  int32_t polygons = 0, lines = 0;
  for (int32_t at = offset + 88; offset >= 24 && at + 8 <= n;) {
    uint32_t type = 0, len = 0;
    std::memcpy(&type, *h + at, 4);
    std::memcpy(&len, *h + at + 4, 4);
    polygons += type == 86;
    lines += type == 54;
    if (len < 8) break;
    at += static_cast<int32_t>(len);
  }
  Finding(key + " polygons", polygons);
  Finding(key + " lines", lines);
  const int32_t plan = tb::GetScrap(h, tb::FourCC("PLAN"), nullptr);
  int32_t fills = 0;
  std::string indices;
  for (int32_t at = 256; plan >= 256 && at + 6 <= plan;) {
    int16_t id = 0;
    int32_t len = 0;
    std::memcpy(&id, *h + at, 2);
    std::memcpy(&len, *h + at + 2, 4);
    if (len < 0 || len > plan - at - 6) break;
    if (id == 501) {
      for (int32_t k = 0; k + static_cast<int32_t>(sizeof(Hatch)) <= len; k += static_cast<int32_t>(sizeof(Hatch))) {
        Hatch rec{};
        std::memcpy(&rec, *h + at + 6 + k, sizeof rec);
        ++fills;
        indices += std::to_string(rec.poly.fill) + " ";
      }
    }
    at += 6 + len;
  }
  Finding(key + " fills", fills);
  Finding(key + " fill indices", indices);
  tb::DisposeHandle(h);
}

// Edit > Select All (the marquee tool is the plan's) and Edit > Copy in the 3D window, the vector
// options with fills by material; then the clipboard noted under key.
void CopyThe3DWindow(const std::string& key, int nth, std::function<void()> next) {
  static std::function<void()> gNext;
  static std::string gKey;
  gNext = std::move(next);
  gKey = key;
  tb::ZeroScrap();
  if (!e2e::ScriptMenuChoice(kEditMenu, kSelectAllItem)) Finding(key + " no select all item", "");
  e2e::Pause(30);
  Then([nth] {
    Finding(gKey + " marquee drawn", IsMarqueeDrawn() ? 1 : 0);
    tb::AnswerModal(kVectOptsDlg, {tb::PickPopupEntry(3, 4), tb::PickPopupEntry(8, 3), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kEditMenu, kCopyItem)) Finding(gKey + " no copy item", "");
    e2e::AfterModal(kVectOptsDlg, nth, [] {
      e2e::Pause(30);
      Then([] {
        NoteCopiedFills(gKey);
        gNext();
      });
    });
  });
}

// The plan's walls: the fill index of the first (its own fill when positive).
void NoteWallFill() {
  const ElemHead* h = GetElemRec(kWallType, 1);
  if (h == nullptr) return;
  Wall rec{};
  std::memcpy(&rec, h, sizeof rec);
  Finding("wall fill", rec.fillInd);
}

void CutFacesInTheHiddenLineCopy() {
  placed_door_steps::DrawWallsAndASlab([] {
    if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
    Then([] {
      NoteWallFill();
      BuildInThe3DWindow([] {
        if (!e2e::ScriptMenuChoice(k3DMenu, kHiddenLinesItem)) Finding("no hidden lines item", "");
        e2e::AfterUpdates([] {
          With3DInFront([] {
            Finding("hidden method", GetView3DMethod());
            CopyThe3DWindow("uncut", 0, [] {
              // The side clicked is the one the viewer looks from (the view's depth grows towards the
              // viewer): so chosen, the cut faces turn to the viewer.
              double x0 = 2, y0 = 2, z0 = 0, x1 = 4, y1 = 2, z1 = 0;
              const bool fromEast = ProjCoord3DVis(&x0, &y0, &z0) && ProjCoord3DVis(&x1, &y1, &z1) && z1 > z0;
              Finding("viewer east", fromEast ? 1 : 0);
              const int16_t dlg = CuttingPlanesDlgId();
              tb::AnswerModal(dlg, {tb::ClickItemAt(kTopView, kMiddleColumn, 40), tb::ClickItemAt(kTopView, kMiddleColumn, 200),
                                    tb::ClickItemAt(kTopView, fromEast ? 300 : 100, 120), tb::ClickItem(1)});
              if (!e2e::ScriptMenuChoice(k3DMenu, kCuttingPlanesItem)) Finding("no cutting planes item", "");
              e2e::AfterModal(dlg, 0, [] {
                CutItem("cut", [] {
                  With3DInFront([] {
                    Finding("cut method", GetView3DMethod());
                    CopyThe3DWindow("cut copy", 1, [] { e2e::QuitByMenu(); });
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

class ViewCutProgram : public e2e::ProgramTest {};

TEST_F(ViewCutProgram, SunShadowFallsOnTheSlab) {
  const e2e::RunResult r = Run(ShadowOnTheSlab);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("before shadow bodies"), 0) << r.Describe();
  ASSERT_EQ(r.Int("on shadow bodies"), 1) << "the wall's shadow on the slab\n" << r.Describe();
  EXPECT_GE(r.Int("on shadow polygons"), 1) << r.Describe();
  EXPECT_GE(r.Int("on shadow vertices"), 4) << r.Describe();
  EXPECT_EQ(r.Int("on off the slab"), 0) << "every vertex on the slab's top\n" << r.Describe();
  const double height = r.Real("on wall height");
  ASSERT_GT(height, 0.5) << r.Describe();
  EXPECT_NEAR(r.Real("on reach"), height / std::tan(35 * kPi / 180), 1e-6)
      << "the shadow reaches height / tan 35 degrees beyond the wall\n" << r.Describe();
  EXPECT_EQ(r.Int("off shadow bodies"), 0) << r.Describe();
}

// The hidden-line view copied with fills: before the cut the picture holds the visible edges only (no
// polygon); cut across the building on the viewer's side, the cut faces of the two walls
// and the slab come as fills in their elements' fills, under the edges, in the picture and its plan
// data alike.
TEST_F(ViewCutProgram, TheHiddenLineCopyOfTheCutModelFillsTheCutFaces) {
  const e2e::RunResult r = Run(CutFacesInTheHiddenLineCopy);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("modal never ended")) << r.Describe();
  EXPECT_EQ(r.Int("hidden method"), 14) << r.Describe();
  EXPECT_EQ(r.Int("uncut marquee drawn"), 1) << r.Describe();
  EXPECT_GT(r.Int("uncut lines"), 0) << r.Describe();
  EXPECT_EQ(r.Int("uncut polygons"), 0) << "hidden lines draw no areas\n" << r.Describe();
  EXPECT_EQ(r.Int("cut checked"), 1) << r.Describe();
  EXPECT_EQ(r.Int("cut beyond"), 0) << r.Describe();
  EXPECT_EQ(r.Int("cut method"), 14) << r.Describe();
  EXPECT_GT(r.Int("cut copy lines"), 0) << r.Describe();
  // Two walls and the slab cut across: at least one fill each.
  const int64_t polygons = r.Int("cut copy polygons");
  EXPECT_GE(polygons, 3) << r.Describe();
  EXPECT_EQ(r.Int("cut copy fills"), polygons) << r.Describe();
  // A wall with a fill of its own fills its cut face with it.
  const int64_t wallFill = r.Int("wall fill");
  if (wallFill > 0) {
    EXPECT_NE((" " + r.Get("cut copy fill indices")).find(" " + std::to_string(wallFill) + " "), std::string::npos)
        << r.Describe();
  }
}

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
  // The window drew the east half before the cut and shows nothing of it after.
  EXPECT_GT(r.Int("built ink beyond"), 0) << r.Describe();
  EXPECT_GT(r.Int("cut ink beyond checked"), 0) << r.Describe();
  EXPECT_EQ(r.Int("cut ink beyond"), 0) << "the window's ink beyond the line is gone\n" << r.Describe();
  EXPECT_TRUE(r.Int("cut bodies") != r.Int("built bodies") || r.Int("cut polygons") != r.Int("built polygons"))
      << r.Describe();
  EXPECT_EQ(r.Int("rebuilt beyond"), 0) << "a new build is cut while the item is on\n" << r.Describe();
  EXPECT_EQ(r.Int("rebuilt bodies"), r.Int("cut bodies")) << r.Describe();
  EXPECT_EQ(r.Int("rebuilt polygons"), r.Int("cut polygons")) << r.Describe();
  EXPECT_EQ(r.Int("uncut checked"), 0) << r.Describe();
  EXPECT_EQ(r.Int("uncut bodies"), r.Int("built bodies")) << r.Describe();
  EXPECT_EQ(r.Int("uncut polygons"), r.Int("built polygons")) << r.Describe();
  EXPECT_EQ(r.Int("uncut edge ends"), r.Int("built edge ends")) << r.Describe();
  // The cut's progress (title 6) and the new build's (title 17) never go past the phases they
  // announced: the cut counts the window's passes as its phases, the build ends in its last.
  EXPECT_EQ(r.Int("cut progress title"), 6) << r.Describe();
  EXPECT_GE(r.Int("cut last phase"), 1) << r.Describe();
  EXPECT_LE(r.Int("cut last phase"), r.Int("cut phase count")) << r.Describe();
  EXPECT_EQ(r.Int("uncut progress title"), 17) << r.Describe();
  EXPECT_EQ(r.Int("uncut last phase"), r.Int("uncut phase count")) << r.Describe();
}

}  // namespace

}  // namespace view_cut_program_test
