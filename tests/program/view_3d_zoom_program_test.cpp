// The 3D window's view history through the real program: a 6 m wall drawn on the plan, Window > 3D
// Window opened; View > the display scale (1:100) draws the wall at that scale, where the window's
// own mapping says (the drawn edge has ink), with Previous View and First View enabled; View >
// Previous View gives the first picture back pixel for pixel and dims them again. View > Zoom In by
// two clicks in the 3D window zooms its view into the rectangle (Previous Zoom dimmed before, enabled
// after; the rectangle's middle drawn in the middle of the picture); Previous Zoom and Fit in Window
// give the fitted picture again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "M/store/view3d_access.h"
#include "geom/view_projections.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"
#include "views3d/view_xforms.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"

namespace view_3d_zoom_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kViewMenu = 133, kPreviousViewItem = 9, kScaleViewItem = 12;

// The wall's two top ends where the 3D window maps them, the ink on the edge between them and in
// the whole window, and whether Previous View can be chosen.
void NoteView(const std::string& key) {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return Finding(key + " no window", 1);
  const ElemHead* head = GetElemRec(kWallType, 1);
  if (head == nullptr) return Finding(key + " no wall", 1);
  Wall rec{};
  std::memcpy(&rec, head, sizeof rec);
  const double top = rec.bottom + rec.height;
  const Coord& a = rec.polyCorners[0];
  const Coord& b = rec.polyCorners[1];
  tb::Point pa{}, pb{}, mid{};
  if (!e2e::Model3DPixel(w, a.x, a.y, top, &pa) || !e2e::Model3DPixel(w, b.x, b.y, top, &pb) ||
      !e2e::Model3DPixel(w, (a.x + b.x) / 2, (a.y + b.y) / 2, top, &mid))
    return Finding(key + " no pixels", 1);
  Finding(key + " a", std::to_string(pa.h) + "," + std::to_string(pa.v));
  Finding(key + " b", std::to_string(pb.h) + "," + std::to_string(pb.v));
  e2e::FindingReal(key + " span", std::hypot(pb.h - pa.h, pb.v - pa.v));
  // The top edge's length on the view plane, through the view's projection.
  double ax = a.x, ay = a.y, az = top, bx = b.x, by = b.y, bz = top;
  ProjCoord3DVis(&ax, &ay, &az);
  ProjCoord3DVis(&bx, &by, &bz);
  e2e::FindingReal(key + " plane length", std::hypot(bx - ax, by - ay));
  const tb::Rect around{static_cast<int16_t>(mid.v - 1), static_cast<int16_t>(mid.h - 1), static_cast<int16_t>(mid.v + 2),
                        static_cast<int16_t>(mid.h + 2)};
  Finding(key + " edge ink", e2e::InkInWindow(w, around));
  // The window's drawing above the floating coordinates palette at its bottom (whose figures follow
  // the mouse).
  tb::Rect upper = GetWinDrawRect(w, 27);
  upper.bottom = static_cast<int16_t>(upper.bottom - 100);
  Finding(key + " window ink", e2e::InkInWindow(w, upper));
  int16_t enabled = 0;
  tb::MenuHandle view = GetSlotMenu(MenuSlotOf(kViewMenu));
  if (view != nullptr) enabled = tb::IsMenuItemEnabled(view, kPreviousViewItem) ? 1 : 0;
  Finding(key + " previous enabled", enabled);
  // The view's scale (pixels per view-plane metre) and its image's size.
  e2e::FindingReal(key + " scale", TopViewXform().hScale);
  int16_t iw = 0, ih = 0;
  GetView3DImageSize(&iw, &ih);
  Finding(key + " image w", iw);
  Finding(key + " image h", ih);
}

void Stage4Previous() {
  NoteView("scaled");
  if (!e2e::ScriptMenuChoice(kViewMenu, kPreviousViewItem)) return e2e::QuitByMenu();
  Then([] {
    Then([] {
      NoteView("previous");
      e2e::QuitByMenu();
    });
  });
}

void Stage3Scale() {
  NoteView("fitted");
  if (!e2e::ScriptMenuChoice(kViewMenu, kScaleViewItem)) return e2e::QuitByMenu();
  Then([] { Then(Stage4Previous); });
}

void Stage2Open3D() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  // The 3D window brought forward from the Window menu (its model built), drawn by the next passes.
  Then([] {
    if (!e2e::Open3DWindowInFront([] { Then(Stage3Scale); })) e2e::QuitByMenu();
  });
}

void DrawWall() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then(Stage2Open3D);
    });
  });
}

// View > Zoom In in the 3D window: two clicks about the middle of the wall's top edge give the
// rectangle, the view zooms into it (the edge's middle then lies in the middle of the window);
// Previous View goes back.
constexpr int16_t kZoomInItem = 6, kFitItem = 11;

// Where the middle of the wall's top edge is drawn, against the middle of the picture.
void NoteMiddle(const std::string& key) {
  tb::WindowPtr w = FindWin(27);
  const ElemHead* head = GetElemRec(kWallType, 1);
  if (w == nullptr || head == nullptr) return;
  Wall rec{};
  std::memcpy(&rec, head, sizeof rec);
  tb::Point mid{};
  if (!e2e::Model3DPixel(w, 3, 0, rec.bottom + rec.height, &mid)) return Finding(key + " no middle", 1);
  const tb::Rect pic = GetWinDrawRect(w, 27);
  Finding(key + " middle off h", mid.h - (pic.left + pic.right) / 2);
  Finding(key + " middle off v", mid.v - (pic.top + pic.bottom) / 2);
}

void ZoomStage4Fit() {
  if (!e2e::ScriptMenuChoice(kViewMenu, kFitItem)) return e2e::QuitByMenu();
  Then([] {
    Then([] {
      NoteView("refitted");
      e2e::QuitByMenu();
    });
  });
}

void ZoomStage3Previous() {
  NoteView("zoomed");
  NoteMiddle("zoomed");
  if (!e2e::ScriptMenuChoice(kViewMenu, kPreviousViewItem)) return e2e::QuitByMenu();
  Then([] {
    Then([] {
      NoteView("unzoomed");
      ZoomStage4Fit();
    });
  });
}

void ZoomStage2() {
  NoteView("before zoom");
  tb::WindowPtr w = FindWin(27);
  const ElemHead* head = GetElemRec(kWallType, 1);
  if (w == nullptr || head == nullptr) return e2e::QuitByMenu();
  Wall rec{};
  std::memcpy(&rec, head, sizeof rec);
  tb::Point mid{};
  if (!e2e::Model3DPixel(w, 3, 0, rec.bottom + rec.height, &mid)) return e2e::QuitByMenu();
  const tb::Point a = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>(mid.v - 40), static_cast<int16_t>(mid.h - 60)});
  const tb::Point b = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>(mid.v + 40), static_cast<int16_t>(mid.h + 60)});
  if (!e2e::ScriptMenuChoice(kViewMenu, kZoomInItem)) return e2e::QuitByMenu();
  Then([a, b] {
    e2e::ClickAt(a);
    e2e::Pause(tb::GetDblTime() + 2);
    e2e::MoveTo(b);
    e2e::Pause(2);
    Then([b] {
      e2e::ClickAt(b);
      e2e::Pause(tb::GetDblTime() + 2);
      Then([] { Then(ZoomStage3Previous); });
    });
  });
}

void ZoomStage1() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  // The 3D window brought forward from the Window menu (its model built), drawn by the next passes.
  Then([] {
    if (!e2e::Open3DWindowInFront([] { Then(ZoomStage2); })) e2e::QuitByMenu();
  });
}

void DrawWallThenZoom() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then(ZoomStage1);
    });
  });
}

class View3DZoomProgram : public e2e::ProgramTest {};

TEST_F(View3DZoomProgram, ZoomInToARectangleOfTwoClicksAndBack) {
  const e2e::RunResult r = Run(DrawWallThenZoom);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  // A 120 x 80 pixel rectangle fills the window: the wall is drawn several times as large, still
  // where the view maps it.
  EXPECT_GT(r.Real("zoomed span"), 1.5 * r.Real("before zoom span")) << r.Describe();
  EXPECT_GT(r.Int("zoomed edge ink"), 0) << r.Describe();
  // The 120 x 80 pixel rectangle is widened to the image's proportions and then fills the image: the
  // scale grows by the image's width over the widened rectangle's.
  const double iw = r.Int("before zoom image w"), ih = r.Int("before zoom image h");
  ASSERT_GT(iw * ih, 0) << r.Describe();
  const double factor = iw / std::fmax(120.0, 80.0 * iw / ih);
  EXPECT_NEAR(r.Real("zoomed scale") / r.Real("before zoom scale"), factor, factor * 1e-3) << r.Describe();
  EXPECT_NEAR(r.Real("unzoomed scale"), r.Real("before zoom scale"), r.Real("before zoom scale") * 1e-6) << r.Describe();
  EXPECT_EQ(r.Int("before zoom previous enabled"), 0) << r.Describe();
  EXPECT_EQ(r.Int("zoomed previous enabled"), 1) << r.Describe();
  // The rectangle was centred on the middle of the wall's top edge: the zoomed view draws that point
  // in the middle of the picture.
  EXPECT_LE(std::abs(r.Int("zoomed middle off h")), 3) << r.Describe();
  EXPECT_LE(std::abs(r.Int("zoomed middle off v")), 3) << r.Describe();
  EXPECT_EQ(r.Get("unzoomed a"), r.Get("before zoom a")) << r.Describe();
  EXPECT_EQ(r.Get("unzoomed b"), r.Get("before zoom b")) << r.Describe();
  EXPECT_EQ(r.Int("unzoomed window ink"), r.Int("before zoom window ink")) << r.Describe();
  EXPECT_EQ(r.Int("unzoomed previous enabled"), 0) << r.Describe();
  // Fit in Window on the fitted view keeps it.
  EXPECT_EQ(r.Get("refitted a"), r.Get("before zoom a")) << r.Describe();
  EXPECT_EQ(r.Get("refitted b"), r.Get("before zoom b")) << r.Describe();
}

TEST_F(View3DZoomProgram, TheDisplayScaleAndPreviousViewMoveThe3DPicture) {
  const e2e::RunResult r = Run(DrawWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  // Fitted to the window: the wall's edge is drawn where the mapping puts it.
  EXPECT_GT(r.Int("fitted edge ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("fitted previous enabled"), 0) << r.Describe();
  // At 1:100 a metre of the view plane is 2834.6 / 100 pixels: the top edge spans its length on the
  // view plane times that.
  EXPECT_NEAR(r.Real("scaled span"), r.Real("scaled plane length") * 28.346456692913, 2.0) << r.Describe();
  EXPECT_NE(r.Real("scaled span"), r.Real("fitted span")) << r.Describe();
  EXPECT_GT(r.Int("scaled edge ink"), 0) << "drawn where the view maps it\n" << r.Describe();
  EXPECT_EQ(r.Int("scaled previous enabled"), 1) << r.Describe();
  // Previous View: the first picture again.
  EXPECT_EQ(r.Get("previous a"), r.Get("fitted a")) << r.Describe();
  EXPECT_EQ(r.Get("previous b"), r.Get("fitted b")) << r.Describe();
  EXPECT_EQ(r.Int("previous window ink"), r.Int("fitted window ink")) << r.Describe();
  EXPECT_EQ(r.Int("previous previous enabled"), 0) << r.Describe();
}

}  // namespace

}  // namespace view_3d_zoom_program_test
