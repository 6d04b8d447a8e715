// The room tool's prompt through the real program: with the Info box's prompt line switched on by
// its button (which a click reaches), the room tool and each of its two methods chosen in the Info
// box, the prompt line shows the words of what a click does with that method (the user draws the
// room from its first corner, or the room is found from the walls around a click), read from the
// screen's pixels, also once the palette was hidden and shown again; each method's button shows its
// own picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/backend/framebuffer.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/textedit.h"
#include "program/program_rig.h"
#include "shell/menu_state.h"
#include "windows/info_box.h"
#include "windows/palettes.h"

namespace room_prompt_program_test {

namespace {

using e2e::Finding;

constexpr int16_t kRoomTool = 19;
constexpr int16_t kRoomMethodRef = 1151;
constexpr int16_t kOptionsMenu = 131, kPalettesItem = 16, kInfoBoxMenuItem = 5;
constexpr const char* kArrowText = "Click an element to select it, or drag a rectangle.";
constexpr const char* kDrawnText = "Click the first corner of the room.";
constexpr const char* kFromWallsText = "Click inside the walls of the room.";

uint32_t PixelAt(const tb::PixMap& m, int v, int h) {
  uint32_t p = 0;
  const uint8_t* row = reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask);
  std::memcpy(&p, row + (h - m.bounds.left) * 4, 4);
  return p & 0xFFFFFF00u;
}

// The ink of a picture as a text of 0 and 1, row by row: 1 where a pixel differs from the picture's
// top left pixel (its ground).
std::string InkMask(const tb::PixMap& m, int top, int left, int height, int width) {
  const uint32_t ground = PixelAt(m, top, left);
  std::string mask;
  for (int v = top; v < top + height; ++v) {
    for (int h = left; h < left + width; ++h) mask += PixelAt(m, v, h) != ground ? '1' : '0';
  }
  return mask;
}

// The Info box's prompt line inside its frame (the text's box), local to the palette.
tb::Rect PromptTextBox(tb::DialogPtr box) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(box, kInfoPromptItem, &type, &h, &r);
  tb::InsetRect(&r, 1, 1);
  return r;
}

// The ink text would leave in a box of that size, written as the prompt line writes (the palette's
// font, size and style, from the box's top left).
std::string TextMask(tb::GrafPtr palette, const char* text, int16_t height, int16_t width) {
  const tb::Rect box{0, 0, height, width};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &box, nullptr, nullptr, 0) != 0 || world == nullptr) return "";
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  tb::TextFont(palette->txFont);
  tb::TextSize(palette->txSize);
  tb::TextFace(palette->txFace);
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  tb::EraseRect(&box);
  tb::TETextBox(text, static_cast<int32_t>(std::strlen(text)), &box, tb::teJustLeft);
  const std::string mask = InkMask(**tb::GetGWorldPixMap(world), 0, 0, height, width);
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(world);
  return mask;
}

// Which text the prompt line shows, as findings under key: the line's ink and whether its pixels are
// those of each text.
void NotePromptLine(const std::string& key) {
  tb::DialogPtr box = PaletteWin(kInfoBoxPalette);
  if (box == nullptr || InfoBoxPaletteLook().promptLine == 0) {
    Finding(key + " no prompt line", "");
    return;
  }
  Finding(key + " method", GetInfoBoxItem(kInfoSecondMethodItem).value);
  const tb::Rect r = PromptTextBox(box);
  const int16_t height = static_cast<int16_t>(r.bottom - r.top), width = static_cast<int16_t>(r.right - r.left);
  const tb::Point tl = e2e::GlobalOf(box, tb::Point{r.top, r.left});
  const std::string shown = InkMask(**tb::GetScreenPixMap(), tl.v, tl.h, height, width);
  Finding(key + " ink", static_cast<int64_t>(std::count(shown.begin(), shown.end(), '1')));
  Finding(key + " arrow text", shown == TextMask(box, kArrowText, height, width) ? 1 : 0);
  Finding(key + " drawn text", shown == TextMask(box, kDrawnText, height, width) ? 1 : 0);
  Finding(key + " from walls text", shown == TextMask(box, kFromWallsText, height, width) ? 1 : 0);
}

// The ink inside each of the room's two method cells (their edges left out), and whether the two
// pictures differ.
void NoteRoomCells() {
  tb::DialogPtr box = PaletteWin(kInfoBoxPalette);
  const InfoBoxItem& it = GetInfoBoxItem(kInfoSecondMethodItem);
  if (box == nullptr || !it.shown) return;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(box, kInfoSecondMethodItem, &type, &h, &r);
  std::string pictures[2];
  for (int16_t k = 1; k <= 2; ++k) {
    tb::Rect inner = InfoBoxCellRect(r, it.min, it.max, k);
    tb::InsetRect(&inner, 4, 4);
    Finding("cell ink " + std::to_string(k), e2e::PixelsUnlikeBackground(box, inner));
    const tb::Point tl = e2e::GlobalOf(box, tb::Point{inner.top, inner.left});
    pictures[k - 1] = InkMask(**tb::GetScreenPixMap(), tl.v, tl.h, inner.bottom - inner.top, inner.right - inner.left);
  }
  Finding("cells differ", pictures[0] != pictures[1] ? 1 : 0);
}

// The room tool chosen; its first method as it starts, then the second and the first again chosen
// in the Info box.
void RoomMethods() {
  if (!e2e::ClickTool(kRoomTool)) return e2e::QuitByMenu();
  e2e::AfterUpdates([] {
    NoteRoomCells();
    NotePromptLine("start");
    if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
    e2e::AfterUpdates([] {
      NotePromptLine("second");
      if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 1)) return e2e::QuitByMenu();
      e2e::AfterUpdates([] {
        NotePromptLine("first");
        // Options > Palettes > Hide Info Box, then Show Info Box: the palette is drawn whole again.
        if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kInfoBoxMenuItem)) return e2e::QuitByMenu();
        e2e::AfterUpdates([] {
          if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kInfoBoxMenuItem)) return e2e::QuitByMenu();
          e2e::AfterUpdates([] {
            NotePromptLine("shown again");
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// The Info box as the program starts (the prompt line switched on by its button when it is off),
// then the room's methods.
void RoomPrompts() {
  e2e::AfterUpdates([] {
    Finding("line at start", InfoBoxPaletteLook().promptLine);
    if (InfoBoxPaletteLook().promptLine != 0) {
      NotePromptLine("arrow");
      return RoomMethods();
    }
    tb::Point button{};
    if (!e2e::PaletteItemPoint(kInfoBoxPalette, kInfoPromptSwitch, &button)) {
      Finding("no prompt line button", "");
      return e2e::QuitByMenu();
    }
    e2e::ClickAt(button);
    e2e::Pause(tb::GetDblTime() + 1);
    e2e::AfterUpdates([] {
      NotePromptLine("arrow");
      RoomMethods();
    });
  });
}

class RoomPromptProgram : public e2e::ProgramTest {};

TEST_F(RoomPromptProgram, EachRoomMethodPromptsForWhatAClickDoesWithIt) {
  const e2e::RunResult r = Run(RoomPrompts);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  // With the arrow chosen, the line prompts for the arrow as soon as it shows.
  EXPECT_EQ(r.Int("arrow arrow text"), 1) << r.Describe();
  EXPECT_GT(r.Int("arrow ink"), 50) << r.Describe();
  const struct {
    const char* key;
    int method;
    bool drawn;
  } steps[] = {{"start", 1, true}, {"second", 2, false}, {"first", 1, true}, {"shown again", 1, true}};
  // Each method shows its own picture.
  EXPECT_GT(r.Int("cell ink 1"), 8) << r.Describe();
  EXPECT_GT(r.Int("cell ink 2"), 8) << r.Describe();
  EXPECT_EQ(r.Int("cells differ"), 1) << r.Describe();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.key);
    ASSERT_FALSE(r.Has(std::string(s.key) + " no prompt line")) << r.Describe();
    EXPECT_EQ(r.Int(std::string(s.key) + " method"), s.method) << r.Describe();
    EXPECT_GT(r.Int(std::string(s.key) + " ink"), 50) << r.Describe();
    EXPECT_EQ(r.Int(std::string(s.key) + " drawn text"), s.drawn ? 1 : 0)
        << "method 1: the user draws the room from its first corner\n" << r.Describe();
    EXPECT_EQ(r.Int(std::string(s.key) + " from walls text"), s.drawn ? 0 : 1)
        << "method 2: the room is found from the walls around the click\n" << r.Describe();
    EXPECT_EQ(r.Int(std::string(s.key) + " arrow text"), 0) << r.Describe();
  }
}

// The prompt line switched on is kept: the next start shows the Info box with it, prompting for the
// arrow.
TEST_F(RoomPromptProgram, ThePromptLineSwitchedOnStaysOnAtTheNextStart) {
  const e2e::RunResult first = Run(RoomPrompts);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("line at start"), 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(
      [] {
        e2e::AfterUpdates([] {
          Finding("line at start", InfoBoxPaletteLook().promptLine);
          NotePromptLine("arrow");
          e2e::QuitByMenu();
        });
      },
      again);
  ASSERT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("line at start"), 1) << second.Describe();
  EXPECT_EQ(second.Int("arrow arrow text"), 1) << second.Describe();
}

}  // namespace

}  // namespace room_prompt_program_test
