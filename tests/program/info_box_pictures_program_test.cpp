// The Info box's choices through the real program: with the wall tool, each of the eight wall
// methods shows its picture in a cell of its own (ink inside every cell, each cell's picture its own),
// the chosen method's cell is pressed; a click on "chain" presses that cell instead, and the mouse
// resting over it shows the method's tip.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "platform/backend/framebuffer.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "windows/info_box.h"
#include "windows/palettes.h"

namespace info_box_pictures_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kChain = 2;

// The local rectangle of choice k of the wall method strip (item 3); empty when it is not shown.
tb::Rect CellRect(int16_t k) {
  tb::WindowPtr box = PaletteWin(kInfoBoxPalette);
  const InfoBoxItem& it = GetInfoBoxItem(kInfoSecondMethodItem);
  if (box == nullptr || !it.shown) return tb::Rect{};
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(reinterpret_cast<tb::DialogPtr>(box), kInfoSecondMethodItem, &type, &h, &r);
  return InfoBoxCellRect(r, it.min, it.max, k);
}

uint32_t ScreenPixel(tb::Point global) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (global.v < m.bounds.top || global.v >= m.bounds.bottom || global.h < m.bounds.left || global.h >= m.bounds.right) return 0;
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(m.baseAddr) + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                      (global.h - m.bounds.left) * 4, 4);
  return v & 0xFFFFFF00u;
}

// A fingerprint of the pixels inside a local rectangle of the palette.
uint64_t Print(const tb::Rect& local) {
  tb::WindowPtr box = PaletteWin(kInfoBoxPalette);
  uint64_t h = 1469598103934665603ull;
  for (int16_t v = local.top; v < local.bottom; ++v) {
    for (int16_t x = local.left; x < local.right; ++x) {
      h = (h ^ ScreenPixel(e2e::GlobalOf(box, tb::Point{v, x}))) * 1099511628211ull;
    }
  }
  return h;
}

// For each cell: the ink inside it (its edges left out), its face colour (a pixel just inside its
// top-left edge) and a fingerprint of its picture.
void NoteCells(const std::string& key) {
  tb::WindowPtr box = PaletteWin(kInfoBoxPalette);
  const InfoBoxItem& it = GetInfoBoxItem(kInfoSecondMethodItem);
  Finding(key + " cells", it.shown ? it.max : 0);
  Finding(key + " value", it.value);
  std::set<uint64_t> pictures;
  for (int16_t k = 1; box != nullptr && k <= it.max; ++k) {
    tb::Rect inner = CellRect(k);
    tb::InsetRect(&inner, 3, 3);
    Finding(key + " ink " + std::to_string(k), e2e::PixelsUnlikeBackground(box, inner));
    const tb::Rect cell = CellRect(k);
    Finding(key + " face " + std::to_string(k),
            static_cast<int64_t>(ScreenPixel(e2e::GlobalOf(box, tb::Point{static_cast<int16_t>(cell.top + 2), static_cast<int16_t>(cell.left + 2)}))));
    tb::Rect picture = inner;
    tb::InsetRect(&picture, 1, 1);
    pictures.insert(Print(picture));
  }
  Finding(key + " distinct pictures", static_cast<int64_t>(pictures.size()));
}

void NoteShownTip() {
  const int32_t id = emu::GetShownToolTip();
  char text[256] = "";
  if (id != 0) emu::GetToolTipText(id, text);
  Finding("tip", text);
}

void WhenTipShown(std::function<void()> fn, int left = 60) {
  Then([fn, left] {
    if (emu::GetShownToolTip() == 0 && left > 0) {
      e2e::Pause(1);
      return WhenTipShown(fn, left - 1);
    }
    fn();
  });
}

void WallMethods() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  e2e::AfterUpdates([] {
    NoteCells("start");
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, kChain)) return e2e::QuitByMenu();
    e2e::AfterUpdates([] {
      NoteCells("chain");
      tb::Point p{};
      if (!e2e::InfoBoxChoicePoint(kWallMethodRef, kChain, &p)) return e2e::QuitByMenu();
      e2e::MoveTo(p);
      e2e::Pause(emu::kRestTicks * 2);
      WhenTipShown([] {
        NoteShownTip();
        e2e::QuitByMenu();
      });
    });
  });
}

class InfoBoxPicturesProgram : public e2e::ProgramTest {};

TEST_F(InfoBoxPicturesProgram, EachWallMethodShowsItsPictureAndTheChosenOneIsPressed) {
  const e2e::RunResult r = Run(WallMethods);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("start cells"), 8) << r.Describe();
  for (int k = 1; k <= 8; ++k) {
    EXPECT_GT(r.Int("start ink " + std::to_string(k)), 8) << "the picture of method " << k << "\n" << r.Describe();
  }
  EXPECT_EQ(r.Int("start distinct pictures"), 8) << "each method its own picture\n" << r.Describe();
  // The chosen method's cell is pressed (its face differs from the others'), then chain's.
  const int64_t start = r.Int("start value");
  ASSERT_GE(start, 1) << r.Describe();
  ASSERT_NE(start, kChain) << r.Describe();
  const std::string pressed = r.Get("start face " + std::to_string(start));
  const std::string raised = r.Get("start face " + std::to_string(kChain));
  EXPECT_NE(pressed, raised) << r.Describe();
  ASSERT_EQ(r.Int("chain value"), kChain) << r.Describe();
  EXPECT_EQ(r.Get("chain face " + std::to_string(kChain)), pressed) << "chain is pressed now\n" << r.Describe();
  EXPECT_EQ(r.Get("chain face " + std::to_string(start)), raised) << r.Describe();
  EXPECT_EQ(r.Get("tip"), "Chain of walls") << r.Describe();
}

}  // namespace

}  // namespace info_box_pictures_program_test
