// Windows made smaller or larger by a drag of their grow box, through the real program. The system
// drags full windows, so the window code lays a window out again only when the platform tells it of
// the new size (the resize callback): the plan window's scroll bars then stand along its new right
// and bottom edges and are drawn there, and the QuickViews palette is drawn again whole, so that its
// preview frame follows the new bottom and no line of the old frame is left inside the preview.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/headless.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "windows/quick_views_palette.h"
#include "windows/window_create.h"
#include "windows/zoom_display.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace window_resize_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kPlanKind = 20, kQuickViewsKind = 14;
constexpr int16_t kOptionsMenu = 131, kPalettesItem = 16, kPaletteMenu = 135, kQuickViewsItem = 7;
// The palette's rows are 16 pixels high: a growth by whole rows keeps the height the drag gives.
constexpr int16_t kPaletteGrowth = 48;

// Drags the grow box at the window's bottom right corner by (dv, dh) pixels; false when the corner
// is not the window's grow box.
bool DragGrowBox(tb::WindowPtr window, int16_t dv, int16_t dh) {
  tb::Rect g{};
  GetWinGlobalRect(window, &g);
  const tb::Point grow{static_cast<int16_t>(g.bottom - 6), static_cast<int16_t>(g.right - 6)};
  tb::WindowPtr hit = nullptr;
  if (tb::FindWindow(grow, &hit) != tb::inGrow || hit != window) return false;
  tb::ScriptDrag(grow, tb::Point{static_cast<int16_t>(grow.v + dv), static_cast<int16_t>(grow.h + dh)}, 8);
  return true;
}

// The control's rectangle in the window (its right and bottom) and whether it is shown.
void NoteBar(const std::string& key, tb::ControlHandle bar) {
  if (bar == nullptr) return Finding(key + " missing", 1);
  const tb::Rect r = (*bar)->contrlRect;
  Finding(key + " right", r.right);
  Finding(key + " bottom", r.bottom);
  Finding(key + " visible", (*bar)->contrlVis);
}

// The screen inside a strip of the window (local coordinates, one pixel in from each side): its
// size and the pixels that are not white (a bar drawn there inks most of it; the plan is white).
void NoteStrip(const std::string& key, tb::WindowPtr window, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  const tb::Rect inside{static_cast<int16_t>(top + 1), static_cast<int16_t>(left + 1), static_cast<int16_t>(bottom - 1),
                        static_cast<int16_t>(right - 1)};
  Finding(key + " area", static_cast<int64_t>(inside.bottom - inside.top) * (inside.right - inside.left));
  Finding(key + " ink", e2e::InkInWindow(window, inside));
}

void PlanWindowMadeSmaller() {
  tb::WindowPtr plan = FindWin(kPlanKind);
  if (plan == nullptr || !DragGrowBox(plan, -120, -160)) {
    Finding("no grow box", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates([] {
    tb::WindowPtr w = FindWin(kPlanKind);
    const tb::Rect port = w->portRect;
    Finding("port right", port.right);
    Finding("port bottom", port.bottom);
    NoteBar("vertical", GetWinControl(w, kVertBarSlot));
    NoteBar("horizontal", GetWinControl(w, kHorzBarSlot));
    // Where the bars belong along the new edges: the right strip above the size box, and the
    // bottom strip's part right of the bottom controls, left of the size box.
    NoteStrip("right strip", w, port.top, static_cast<int16_t>(port.right - 15), static_cast<int16_t>(port.bottom - 15), port.right);
    NoteStrip("bottom strip", w, static_cast<int16_t>(port.bottom - 15), static_cast<int16_t>(port.right - 120),
              port.bottom, static_cast<int16_t>(port.right - 15));
    e2e::QuitByMenu();
  });
}

// The row of pixels one above the given local line, across the middle of the palette's preview
// (between its side frames): the ink found there.
int64_t PreviewInkOnLine(tb::WindowPtr w, int16_t v) {
  const tb::Rect preview = QuickViewsPreviewRect();
  const tb::Rect line{v, static_cast<int16_t>(preview.left + 3), static_cast<int16_t>(v + 1),
                      static_cast<int16_t>(preview.right - 3)};
  return e2e::InkInWindow(w, line);
}

void PaletteMadeTaller() {
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kQuickViewsItem)) {
    Finding("no palette item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates([] {
    tb::WindowPtr w = FindWin(kQuickViewsKind);
    const tb::Rect preview = QuickViewsPreviewRect();
    if (w == nullptr || tb::EmptyRect(&preview)) {
      Finding("no palette with a preview", "");
      return e2e::QuitByMenu();
    }
    static int16_t oldBottom = 0;
    oldBottom = w->portRect.bottom;
    Finding("old frame ink", PreviewInkOnLine(w, static_cast<int16_t>(oldBottom - 1)));
    if (!DragGrowBox(w, kPaletteGrowth, 0)) {
      Finding("no grow box", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterUpdates([] {
      tb::WindowPtr p = FindWin(kQuickViewsKind);
      Finding("growth", p->portRect.bottom - oldBottom);
      Finding("width of line", QuickViewsPreviewRect().right - QuickViewsPreviewRect().left - 6);
      Finding("ink where the frame was", PreviewInkOnLine(p, static_cast<int16_t>(oldBottom - 1)));
      Finding("ink on the new frame", PreviewInkOnLine(p, static_cast<int16_t>(p->portRect.bottom - 1)));
      e2e::QuitByMenu();
    });
  });
}

class WindowResizeProgram : public e2e::ProgramTest {};

TEST_F(WindowResizeProgram, APlanWindowMadeSmallerByItsGrowBoxHasItsScrollBarsAlongItsNewEdges) {
  const e2e::RunResult r = Run(PlanWindowMadeSmaller);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no grow box")) << r.Describe();
  ASSERT_FALSE(r.Has("vertical missing") || r.Has("horizontal missing")) << r.Describe();
  const int64_t right = r.Int("port right"), bottom = r.Int("port bottom");
  // The vertical bar stands one pixel out on the right, above the size box; the horizontal bar along
  // the bottom, left of the size box.
  EXPECT_EQ(r.Int("vertical right"), right + 1) << r.Describe();
  EXPECT_EQ(r.Int("vertical bottom"), bottom - 14) << r.Describe();
  EXPECT_EQ(r.Int("horizontal bottom"), bottom + 1) << r.Describe();
  EXPECT_EQ(r.Int("horizontal right"), right - 14) << r.Describe();
  EXPECT_EQ(r.Int("vertical visible"), 255) << r.Describe();
  EXPECT_EQ(r.Int("horizontal visible"), 255) << r.Describe();
  // What the screen shows along the new edges: the bars, not the white plan.
  for (const char* strip : {"right strip", "bottom strip"}) {
    EXPECT_GT(r.Int(std::string(strip) + " ink") * 2, r.Int(std::string(strip) + " area")) << strip << "\n" << r.Describe();
  }
}

TEST_F(WindowResizeProgram, TheQuickViewsPaletteMadeTallerIsDrawnAgainWithItsPreviewFrameAtTheNewBottom) {
  const e2e::RunResult r = Run(PaletteMadeTaller);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no palette item") || r.Has("no palette with a preview") || r.Has("no grow box")) << r.Describe();
  ASSERT_EQ(r.Int("growth"), kPaletteGrowth) << r.Describe();
  const int64_t width = r.Int("width of line");
  ASSERT_GT(width, 10) << r.Describe();
  // Before the drag the preview's frame ran along the bottom; afterwards it runs along the new bottom
  // and nothing of it is left where it was.
  EXPECT_EQ(r.Int("old frame ink"), width) << r.Describe();
  EXPECT_EQ(r.Int("ink on the new frame"), width) << r.Describe();
  EXPECT_EQ(r.Int("ink where the frame was"), 0) << r.Describe();
}

}  // namespace

}  // namespace window_resize_program_test
