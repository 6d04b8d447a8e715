// The materials dialog's preview through the real program: Options > Materials shows the material
// rendered on the program's preview scene, and the rendering follows the surface colour picked for
// it: red at the centre of the sphere for a red surface, blue once the surface is made blue.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/color_picker.h"
#include "platform/toolbox/dialogs.h"
#include "program/program_rig.h"

namespace material_preview_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kMaterialsItem = 12;
constexpr int16_t kMaterialsDlg = 750;
constexpr int16_t kPreviewItem = 8;
constexpr int16_t kSurfaceSwatch = 9;

tb::Point ItemCentreGlobal(int16_t item) {
  tb::Rect r{};
  tb::GetDialogItemGlobalRect(GetCurrDlgWin(), item, &r);
  return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
}

// The preview's pixel at the sphere's centre (the item's centre) as "r g b" (the screen's word holds
// the pad, red, green and blue bytes from its low end), and the number of its pixels that differ
// from the dialog's white.
void NotePreview(const std::string& key) {
  tb::DialogPtr d = GetCurrDlgWin();
  const tb::Rect r = DItemRectOf(d, kPreviewItem);
  const tb::Point centre{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
  const uint32_t px = e2e::WindowPixel(d, centre);
  char text[32];
  std::snprintf(text, sizeof text, "%u %u %u", (px >> 8) & 0xFF, (px >> 16) & 0xFF, px >> 24);
  Finding(key + " centre", text);
  tb::Rect inner = r;
  tb::InsetRect(&inner, 2, 2);
  Finding(key + " ink", e2e::InkInWindow(d, inner));
}

// A click on the preview renders it anew (the dialog otherwise renders it at its next item hit).
void RefreshPreview(std::function<void()> next) {
  e2e::ClickAt(ItemCentreGlobal(kPreviewItem));
  e2e::Pause(tb::GetDblTime() + 2);
  Then(std::move(next));
}

// The surface colour picked with a double-click on its swatch, the picker answering with the
// colour, then the preview rendered.
void PickSurface(const tb::RGBColor& colour, std::function<void()> next) {
  tb::SetColorPickerAnswer(true, colour);
  const tb::Point p = ItemCentreGlobal(kSurfaceSwatch);
  e2e::ClickAt(p);
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 2);
  Then([next = std::move(next)]() mutable { RefreshPreview(std::move(next)); });
}

void InMaterialsDialog(int tries) {
  Then([tries] {
    tb::DialogPtr d = GetCurrDlgWin();
    if (d == nullptr || reinterpret_cast<tb::DialogPeek>(d)->resID != kMaterialsDlg) {
      if (tries > 0) return InMaterialsDialog(tries - 1);
      return Finding("no dialog", "");
    }
    RefreshPreview([] {
      NotePreview("opened");
      PickSurface(tb::RGBColor{65535, 0, 0}, [] {
        NotePreview("red");
        PickSurface(tb::RGBColor{0, 0, 65535}, [] {
          NotePreview("blue");
          e2e::PressKey(27);
        });
      });
    });
  });
}

void MaterialPreviewScenario() {
  Then([] {
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kMaterialsItem)) {
      Finding("no materials item", "");
      return e2e::QuitByMenu();
    }
    InMaterialsDialog(50);
    e2e::AfterModal(kMaterialsDlg, 0, [] { e2e::QuitByMenu(); });
  });
}

int Channel(const std::string& rgb, int k) {
  int c[3] = {-1, -1, -1};
  if (std::sscanf(rgb.c_str(), "%d %d %d", &c[0], &c[1], &c[2]) != 3) return -1;
  return c[k];
}

class MaterialPreviewProgram : public e2e::ProgramTest {};

TEST_F(MaterialPreviewProgram, PreviewFollowsTheSurfaceColour) {
  const e2e::RunResult r = Run(MaterialPreviewScenario);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_FALSE(r.Has("no dialog")) << r.Describe();
  // A rendering, not the "?" of a dialog without a renderer: most of the item is painted.
  EXPECT_GT(r.Int("opened ink"), 10000) << r.Describe();
  const std::string red = r.Get("red centre"), blue = r.Get("blue centre");
  EXPECT_GT(Channel(red, 0), 100) << red;
  EXPECT_GT(Channel(red, 0), 2 * Channel(red, 1)) << red;
  EXPECT_GT(Channel(red, 0), 2 * Channel(red, 2)) << red;
  EXPECT_GT(Channel(blue, 2), 100) << blue;
  EXPECT_GT(Channel(blue, 2), 2 * Channel(blue, 0)) << blue;
  EXPECT_GT(Channel(blue, 2), 2 * Channel(blue, 1)) << blue;
}

}  // namespace

}  // namespace material_preview_program_test
