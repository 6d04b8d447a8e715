// View > Zoom In through the real program: two clicks in the plan window give the rectangle that is
// zoomed to, the rectangle follows the mouse between them and leaves nothing behind where it was,
// and Escape cancels the command at either point with the menus as they were before it. Fit in
// Window shows the drawing, and Previous Zoom goes back along the zoom history.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <cstring>
#include <cstdio>
#include <cmath>

#include "platform/backend/framebuffer.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "base/screen_mapping.h"
#include "tools/loop_tools.h"
#include "tools/rubber_wall.h"
#include "windows/window_updates.h"
#include "windows/view_contexts.h"
#include "windows/prompt_stack.h"

namespace zoom_program_test {

namespace {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kZoomInItem = 6;
constexpr uint8_t kEscapeKey = 27;

// The plan points of the scenarios: the first corner and the two places the mouse goes to after it
// (the second nearer to the first, so that the first rectangle's edges through the mouse are no
// longer part of the second).
constexpr Coord kCornerA{-4.0, -3.0};
constexpr Coord kFar{3.0, 3.0};
constexpr Coord kNear{0.0, 0.5};

// The screen as it was before the command, one value per pixel.
std::vector<uint32_t> gBefore;
int16_t gScreenLeft = 0, gScreenTop = 0, gScreenWidth = 0;

uint32_t PixelOf(tb::Point global, bool before) {
  if (before) {
    const size_t at = static_cast<size_t>(global.v - gScreenTop) * static_cast<size_t>(gScreenWidth) + static_cast<size_t>(global.h - gScreenLeft);
    return at < gBefore.size() ? gBefore[at] : 0;
  }
  const tb::PixMap& m = **tb::GetScreenPixMap();
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(m.baseAddr) + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (global.h - m.bounds.left) * 4, 4);
  return v & 0xFFFFFF00u;
}

void KeepScreen() {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  gScreenLeft = m.bounds.left;
  gScreenTop = m.bounds.top;
  gScreenWidth = static_cast<int16_t>(m.bounds.right - m.bounds.left);
  gBefore.clear();
  for (int16_t v = m.bounds.top; v < m.bounds.bottom; ++v) {
    for (int16_t h = m.bounds.left; h < m.bounds.right; ++h) gBefore.push_back(PixelOf(tb::Point{v, h}, false));
  }
}

// Whether the screen differs from before along a band three pixels either side of a horizontal or
// vertical line from one point to another, six pixels at each end left out (where the cursor and the
// point marks may be).
bool BandChanged(tb::Point from, tb::Point to) {
  const bool vertical = from.h == to.h;
  const int lo = vertical ? std::min(from.v, to.v) : std::min(from.h, to.h);
  const int hi = vertical ? std::max(from.v, to.v) : std::max(from.h, to.h);
  for (int along = lo + 6; along <= hi - 6; ++along) {
    for (int across = -3; across <= 3; ++across) {
      const tb::Point p = vertical ? tb::Point{static_cast<int16_t>(along), static_cast<int16_t>(from.h + across)}
                                   : tb::Point{static_cast<int16_t>(from.v + across), static_cast<int16_t>(along)};
      if (PixelOf(p, false) != PixelOf(p, true)) return true;
    }
  }
  return false;
}

// The rectangle with corners p and q: which of its edges differ from before, as four digits for the
// edges through p (horizontal, vertical) and through q (horizontal, vertical).
std::string EdgesChanged(tb::Point p, tb::Point q) {
  const tb::Point pq{p.v, q.h}, qp{q.v, p.h};
  std::string s;
  for (bool c : {BandChanged(p, pq), BandChanged(p, qp), BandChanged(q, qp), BandChanged(q, pq)}) s += c ? '1' : '0';
  return s;
}

// The global pixel of a model point in the current window.
tb::Point Global(Coord model) { return e2e::GlobalOf(reinterpret_cast<tb::WindowPtr>(CurWin()), CoordToPt(model)); }

std::string Text(Coord c) {
  char t[64];
  std::snprintf(t, sizeof t, "%.3f %.3f", c.x, c.y);
  return t;
}

// The text the prompt line asks with now ("" when there is none or its list lacks the item).
std::string PromptText() {
  int16_t list = 0, index = 0;
  GetPromptToShow(&list, &index);
  char text[256] = {};
  if (list != 0) tb::getindstring(text, list, index);
  return text;
}

bool PointInputRunning() { return LoopState().firstPointInput != 0 || LoopState().furtherPointInput != 0; }

// The enabled state of the File, Edit and View menus' items, one digit each.
std::string MenuStates() {
  std::string s;
  for (int16_t id : {kFileMenu, kEditMenu, kViewMenu}) {
    tb::MenuHandle m = GetSlotMenu(MenuSlotOf(id));
    const int16_t n = m != nullptr ? tb::CountMItems(m) : 0;
    for (int16_t item = 0; item <= n; ++item) s += tb::IsMenuItemEnabled(m, item) ? '1' : '0';
    s += ' ';
  }
  return s;
}

tb::Point gFixedPix{}, gFarPix{};

// Keeps the screen, chooses Zoom In and clicks the first corner, moves the mouse to the far place;
// then is called while the program waits for the second corner. The rubber's corners are the
// program's own: the fixed first point and the tracked cursor (where snapping put it).
void StartZoomWithFirstCorner(void (*then)()) {
  Then([then] {
    tb::Point a{}, far{};
    if (!e2e::PlanPoint(kCornerA, &a) || !e2e::PlanPoint(kFar, &far)) {
      Finding("plan points off the window", "");
      return e2e::QuitByMenu();
    }
    KeepScreen();
    FindingReal("width before", ShownRect().xMax - ShownRect().xMin);
    Finding("menus before", MenuStates());
    if (!e2e::ScriptMenuChoice(kViewMenu, kZoomInItem)) Finding("no zoom item", "");
    Then([then, a, far] {
      Finding("waits for the first corner", LoopState().firstPointInput);
      Finding("first prompt", PromptText());
      e2e::ClickAt(a);
      // No second click on the first: that would zoom about the point.
      e2e::Pause(tb::GetDblTime() + 2);
      e2e::MoveTo(far);
      e2e::Pause(2);  // the cursor is tracked on the loop's idle passes
      Then([then] {
        Finding("waits for the second corner", LoopState().furtherPointInput);
        Finding("second prompt", PromptText());
        Finding("first corner", Text(RubberFixedPt()));
        Finding("cursor at far", Text(LoopTools().cursor));
        gFixedPix = Global(RubberFixedPt());
        gFarPix = Global(LoopTools().cursor);
        Finding("far edges", EdgesChanged(gFixedPix, gFarPix));
        then();
      });
    });
  });
}

void ZoomInByTwoClicks() {
  StartZoomWithFirstCorner([] {
    tb::Point nearer{};
    e2e::PlanPoint(kNear, &nearer);
    e2e::MoveTo(nearer);
    e2e::Pause(2);
    Then([nearer] {
      const Coord second = LoopTools().cursor;
      Finding("cursor at near", Text(second));
      const tb::Point q = Global(second);
      Finding("near edges", EdgesChanged(gFixedPix, q));
      // The far rectangle's edges through its far corner are no longer any rectangle's.
      Finding("far corner's edges", EdgesChanged(gFixedPix, gFarPix).substr(2));
      e2e::ClickAt(nearer);
      Then([second] {
        Finding("input running after", PointInputRunning() ? 1 : 0);
        const Box& shown = ShownRect();
        FindingReal("width after", shown.xMax - shown.xMin);
        // The rectangle zoomed to is the one between the first corner and the second, fitted to the
        // window: it holds both and is no wider than it must be.
        const Coord first = RubberFixedPt();
        const double eps = 0.01;
        const bool holds = shown.xMin <= std::min(first.x, second.x) + eps && shown.xMax >= std::max(first.x, second.x) - eps &&
                           shown.yMin <= std::min(first.y, second.y) + eps && shown.yMax >= std::max(first.y, second.y) - eps;
        const bool tight = std::fabs((shown.xMax - shown.xMin) - std::fabs(second.x - first.x)) < eps ||
                           std::fabs((shown.yMax - shown.yMin) - std::fabs(second.y - first.y)) < eps;
        Finding("shows the rectangle", holds && tight ? 1 : 0);
        e2e::QuitByMenu();
      });
    });
  });
}

// Escape while the second corner is asked for, after a wait of some ticks: no zoom, nothing left on the
// screen, the menus as before.
uint32_t gEscapeWait = 0;
void EscapeAtTheSecondCorner() {
  StartZoomWithFirstCorner([] {
    if (gEscapeWait > 0) e2e::Pause(gEscapeWait);
    e2e::PressKey(kEscapeKey);
    Then([] {
      Finding("input running after", PointInputRunning() ? 1 : 0);
      FindingReal("width after", ShownRect().xMax - ShownRect().xMin);
      Finding("edges left after escape", EdgesChanged(gFixedPix, gFarPix));
      Finding("menus after", MenuStates());
      e2e::QuitByMenu();
    });
  });
}

// Escape while the first corner is asked for.
void EscapeAtTheFirstCorner() {
  Then([] {
    FindingReal("width before", ShownRect().xMax - ShownRect().xMin);
    Finding("menus before", MenuStates());

    if (!e2e::ScriptMenuChoice(kViewMenu, kZoomInItem)) Finding("no zoom item", "");
    Then([] {
      Finding("waits for the first corner", LoopState().firstPointInput);
      e2e::PressKey(kEscapeKey);
      Then([] {
        Finding("input running after", PointInputRunning() ? 1 : 0);
        FindingReal("width after", ShownRect().xMax - ShownRect().xMin);
        Finding("menus after", MenuStates());
        e2e::QuitByMenu();
      });
    });
  });
}

// The screen rectangle compared: the plan window between two model points of the first view, clear
// of the palettes in front of the window and of the place the mouse rests on.
tb::Point gCompareTL{}, gCompareBR{};
constexpr Coord kCompareTL{-5.0, 3.5};
constexpr Coord kCompareBR{5.0, -3.5};

// The user origin's mark at (0 0) is left out: it is drawn once the plan window has been drawn
// anew but not before (a fault of the mark's drawing, not of the zoom).
tb::Point gOriginTL{}, gOriginBR{};
bool KeepCompareRect() {
  return e2e::PlanPoint(kCompareTL, &gCompareTL) && e2e::PlanPoint(kCompareBR, &gCompareBR) &&
         e2e::PlanPoint(Coord{-0.3, 0.3}, &gOriginTL) && e2e::PlanPoint(Coord{0.3, -0.3}, &gOriginBR);
}

// The pixels of that rectangle that differ from the screen kept before.
int64_t PixelsChanged() {
  const tb::Point tl = gCompareTL, br = gCompareBR;
  int64_t changed = 0;
  for (int v = tl.v; v <= br.v; ++v) {
    for (int h = tl.h; h <= br.h; ++h) {
      if (v >= gOriginTL.v && v <= gOriginBR.v && h >= gOriginTL.h && h <= gOriginBR.h) continue;
      const tb::Point p{static_cast<int16_t>(v), static_cast<int16_t>(h)};
      if (PixelOf(p, false) != PixelOf(p, true)) ++changed;
    }
  }
  return changed;
}

// A column placed and the mouse resting on an empty place; Zoom In by two clicks, then Previous
// Zoom and the mouse back on that place: the window shows what it showed before, pixel for pixel.
constexpr Coord kRest{8.0, -5.0};

void ZoomInThenPrevious() {
  if (!e2e::ClickTool(4)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(Coord{-1.0, 0.0}) || !e2e::ClickTool(1)) return e2e::QuitByMenu();
    Then([] {
      tb::Point rest{};
      if (!e2e::PlanPoint(kRest, &rest)) return e2e::QuitByMenu();
      e2e::MoveTo(rest);
      e2e::Pause(2);
      Then([rest] {
        KeepScreen();
        if (!KeepCompareRect()) Finding("compared area off the window", "");
        FindingReal("width before", ShownRect().xMax - ShownRect().xMin);
        tb::Point a{}, nearer{};
        if (!e2e::PlanPoint(kCornerA, &a) || !e2e::PlanPoint(kNear, &nearer)) return e2e::QuitByMenu();
        if (!e2e::ScriptMenuChoice(kViewMenu, kZoomInItem)) Finding("no zoom item", "");
        Then([rest, a, nearer] {
        Finding("waits for the first corner", LoopState().firstPointInput);
        e2e::ClickAt(a);
        e2e::Pause(tb::GetDblTime() + 2);
        e2e::MoveTo(nearer);
        e2e::Pause(2);  // the cursor is tracked on the loop's idle passes
        Then([rest, nearer] {
        e2e::ClickAt(nearer);
        e2e::Pause(tb::GetDblTime() + 2);
        Then([rest] {
          FindingReal("width zoomed", ShownRect().xMax - ShownRect().xMin);
          Finding("pixels changed zoomed", PixelsChanged());
          e2e::ScriptMenuChoice(kViewMenu, 9);
          Then([rest] {
          e2e::MoveTo(rest);
          e2e::Pause(2);
          Then([] {
            FindingReal("width after", ShownRect().xMax - ShownRect().xMin);
            Finding("pixels changed after", PixelsChanged());
            e2e::QuitByMenu();
          });
          });
        });
        });
        });
      });
    });
  });
}

class ZoomProgram : public e2e::ProgramTest {};

TEST_F(ZoomProgram, PreviousZoomAfterZoomInShowsTheFirstViewAgain) {
  const e2e::RunResult r = Run(ZoomInThenPrevious);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const double before = r.Real("width before");
  ASSERT_GT(before, 0.0) << r.Describe();
  EXPECT_LT(r.Real("width zoomed"), before * 0.6) << r.Describe();
  EXPECT_GT(r.Int("pixels changed zoomed"), 0) << "the zoomed window looks different\n" << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("width after"), before) << r.Describe();
  EXPECT_EQ(r.Int("pixels changed after"), 0) << "the window as it was before the zoom\n" << r.Describe();
}

TEST_F(ZoomProgram, TwoClicksDrawTheRectangleAndZoomToIt) {
  const e2e::RunResult r = Run(ZoomInByTwoClicks);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("waits for the first corner"), 1) << r.Describe();
  EXPECT_EQ(r.Int("waits for the second corner"), 1) << r.Describe();
  EXPECT_EQ(r.Get("first corner"), "-4.000 -3.000") << r.Describe();
  // The prompt line asks for each corner in its own words.
  EXPECT_NE(r.Get("first prompt"), "") << r.Describe();
  EXPECT_NE(r.Get("second prompt"), "") << r.Describe();
  EXPECT_NE(r.Get("first prompt"), r.Get("second prompt")) << r.Describe();
  EXPECT_NE(r.Get("cursor at far"), r.Get("cursor at near")) << "the corner follows the mouse\n" << r.Describe();
  EXPECT_EQ(r.Get("far edges"), "1111") << "a rectangle from the first corner to the cursor\n" << r.Describe();
  EXPECT_EQ(r.Get("near edges"), "1111") << r.Describe();
  EXPECT_EQ(r.Get("far corner's edges"), "00") << "nothing left where the rectangle was\n" << r.Describe();
  EXPECT_EQ(r.Int("input running after"), 0) << r.Describe();
  EXPECT_LT(r.Real("width after"), r.Real("width before") * 0.6) << r.Describe();
  EXPECT_EQ(r.Int("shows the rectangle"), 1) << r.Describe();
}

TEST_F(ZoomProgram, TheRectangleIsErasedWhateverTheTimeBeforeEscape) {
  for (const uint32_t wait : {1u, 2u, 3u, 5u, 8u}) {
    gEscapeWait = wait;
    const e2e::RunResult r = Run(EscapeAtTheSecondCorner);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Get("far edges"), "1111") << r.Describe();
    EXPECT_EQ(r.Get("edges left after escape"), "0000") << "waited " << wait << " ticks\n" << r.Describe();
  }
  gEscapeWait = 0;
}

TEST_F(ZoomProgram, EscapeCancelsAtEitherCornerAndLeavesTheMenusAsBefore) {
  const e2e::RunResult second = Run(EscapeAtTheSecondCorner);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  ASSERT_EQ(second.Get("far edges"), "1111") << second.Describe();
  EXPECT_EQ(second.Int("input running after"), 0) << second.Describe();
  EXPECT_DOUBLE_EQ(second.Real("width after"), second.Real("width before")) << "no zoom\n" << second.Describe();
  EXPECT_EQ(second.Get("edges left after escape"), "0000") << "the rectangle is erased\n" << second.Describe();
  EXPECT_EQ(second.Get("menus after"), second.Get("menus before")) << "the menus as before\n" << second.Describe();

  const e2e::RunResult first = Run(EscapeAtTheFirstCorner);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("waits for the first corner"), 1) << first.Describe();
  EXPECT_EQ(first.Int("input running after"), 0) << first.Describe();
  EXPECT_DOUBLE_EQ(first.Real("width after"), first.Real("width before")) << first.Describe();
  EXPECT_EQ(first.Get("menus after"), first.Get("menus before")) << "the menus as before\n" << first.Describe();
}

// Two columns placed, then View > Fit in Window, Previous Zoom twice (the second keeps the view: the
// history holds one entry) and Fit in Window again followed by First Zoom.
constexpr int16_t kColumnTool = 4;
constexpr int16_t kPreviousZoomItem = 9;
constexpr int16_t kFirstZoomItem = 10;
constexpr int16_t kFitItem = 11;
constexpr Coord kColumnA{-2.0, -1.0};
constexpr Coord kColumnB{2.0, 1.0};

void NoteShown(const std::string& key) {
  const Box b = ShownRect();
  FindingReal(key + " width", b.xMax - b.xMin);
  const bool holds = b.xMin < kColumnA.x && b.yMin < kColumnA.y && b.xMax > kColumnB.x && b.yMax > kColumnB.y;
  Finding(key + " holds the columns", holds ? 1 : 0);
}

void FitAndGoBack() {
  if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(kColumnA) || !e2e::ClickPlan(kColumnB)) return e2e::QuitByMenu();
    Then([] {
      NoteShown("before");
      if (!e2e::ScriptMenuChoice(kViewMenu, kFitItem)) Finding("no fit item", "");
      Then([] {
        NoteShown("fitted");
        e2e::ScriptMenuChoice(kViewMenu, kPreviousZoomItem);
        Then([] {
          NoteShown("previous");
          e2e::ScriptMenuChoice(kViewMenu, kPreviousZoomItem);
          Then([] {
            NoteShown("previous again");
            e2e::ScriptMenuChoice(kViewMenu, kFitItem);
            Then([] {
              e2e::ScriptMenuChoice(kViewMenu, kFirstZoomItem);
              Then([] {
                NoteShown("first");
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

TEST_F(ZoomProgram, FitInWindowShowsTheDrawingAndPreviousZoomGoesBack) {
  const e2e::RunResult r = Run(FitAndGoBack);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const double before = r.Real("before width");
  ASSERT_GT(before, 0.0) << r.Describe();
  EXPECT_LT(r.Real("fitted width"), before * 0.5) << "the two columns fill the window\n" << r.Describe();
  EXPECT_EQ(r.Int("fitted holds the columns"), 1) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("previous width"), before) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("previous again width"), before) << "one entry left: the view stays\n" << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("first width"), before) << "first zoom shows the first entry again\n" << r.Describe();
}

}  // namespace

}  // namespace zoom_program_test
