// The Help menu through the real program: its last item opens the about box (the start-up picture
// with its band, the edition picture, and after a moment the credits, which scroll until a click ends
// them); a click before the credits come closes it at once; a help item notes that no program opens
// it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"

namespace about_box_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kHelpMenu = 155;
// The help item: the fourth from the end (help, shortcuts, a line, about), after the picture guides.
constexpr int16_t kHelpItemFromEnd = 3;
constexpr int16_t kSplashWidth = 520, kSplashHeight = 300;

uint32_t ScreenPixel(tb::Point global) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (global.v < m.bounds.top || global.v >= m.bounds.bottom || global.h < m.bounds.left || global.h >= m.bounds.right) {
    return 0xFFFFFFFFu;
  }
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(m.baseAddr) + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (global.h - m.bounds.left) * 4, 4);
  return v & 0xFFFFFF00u;
}

// A pixel of the front window (local coordinates) as "R,G,B".
std::string RGBAt(tb::WindowPtr w, int16_t h, int16_t v) {
  const uint32_t p = ScreenPixel(e2e::GlobalOf(w, tb::Point{v, h}));
  // The screen's pixels are blue, green, red from the high byte down.
  return std::to_string((p >> 8) & 0xFF) + "," + std::to_string((p >> 16) & 0xFF) + "," + std::to_string(p >> 24);
}

// The pixels of the credits area of the front window, as they are now.
std::string CreditsPixels(tb::WindowPtr w) {
  std::string all;
  for (int16_t v = 122; v < 276; ++v) {
    for (int16_t h = 28; h < 386; ++h) {
      const uint32_t p = ScreenPixel(e2e::GlobalOf(w, tb::Point{v, h}));
      all.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
  }
  return all;
}

// The pixels of the credits area in the credits' grey.
int64_t GreyPixels(tb::WindowPtr w) {
  int64_t n = 0;
  for (int16_t v = 122; v < 276; ++v) {
    for (int16_t h = 28; h < 386; ++h) {
      if (ScreenPixel(e2e::GlobalOf(w, tb::Point{v, h})) == 0xE0E0E000u) ++n;
    }
  }
  return n;
}

bool IsSplash(tb::WindowPtr w) {
  return w != nullptr && w->portRect.right - w->portRect.left == kSplashWidth &&
         w->portRect.bottom - w->portRect.top == kSplashHeight;
}

bool ChooseAbout() {
  tb::MenuHandle help = tb::GetMenuHandle(kHelpMenu);
  return help != nullptr && e2e::ScriptMenuChoice(kHelpMenu, tb::CountMItems(help));
}

std::string gCreditsBefore;

// ---- The about box with its credits ----

// Whether the box is gone once the click is taken: the box may still poll while it closes (the
// button's release), so the look is repeated for a while before it counts.
void SplashAfterClick(int tries) {
  Then([tries] {
    const bool shown = IsSplash(tb::FrontWindow());
    if (shown && tries < 200) return SplashAfterClick(tries + 1);
    Finding("splash after click", shown ? 1 : 0);
    e2e::QuitByMenu();
  });
}

// The credits looked at, then a click on the box.
void LookAtCredits() {
  tb::WindowPtr w = tb::FrontWindow();
  Finding("splash", IsSplash(w) ? 1 : 0);
  if (!IsSplash(w)) return e2e::QuitByMenu();
  e2e::DumpScreen();
  Finding("start picture", RGBAt(w, 200, 50));
  Finding("band", RGBAt(w, 30, 295));
  Finding("edition", RGBAt(w, 396, 5));
  Finding("grey credits", GreyPixels(w));
  gCreditsBefore = CreditsPixels(w);
  e2e::Pause(40);
  Then([] {
    tb::WindowPtr w = tb::FrontWindow();
    Finding("credits moved", IsSplash(w) && CreditsPixels(w) != gCreditsBefore ? 1 : 0);
    e2e::ClickAt(e2e::GlobalOf(w, tb::Point{200, 200}));
    e2e::Pause(10);
    SplashAfterClick(0);
  });
}

void AboutWithCredits() {
  if (!ChooseAbout()) {
    Finding("no about item", "");
    return e2e::QuitByMenu();
  }
  // A wait passes in one poll, so the box counts each one as it comes: first past the 80 ticks
  // before the credits are drawn, then past the 300 ticks they stand still.
  Then([] {
    e2e::Pause(100);
    Then([] {
      e2e::Pause(320);
      Then(LookAtCredits);
    });
  });
}

// ---- A click before the credits come ----

// The click follows the menu choice at once, on the middle of the screen where the box comes up.
void AboutClickedAtOnce() {
  if (!ChooseAbout()) {
    Finding("no about item", "");
    return e2e::QuitByMenu();
  }
  const tb::Rect screen = (**tb::GetScreenPixMap()).bounds;
  e2e::ClickAt(tb::Point{static_cast<int16_t>((screen.top + screen.bottom) / 2),
                         static_cast<int16_t>((screen.left + screen.right) / 2)});
  Then([] {
    Finding("splash after click", IsSplash(tb::FrontWindow()) ? 1 : 0);
    e2e::QuitByMenu();
  });
}

// ---- A help item ----

void HelpItem() {
  tb::MenuHandle help = tb::GetMenuHandle(kHelpMenu);
  if (help == nullptr || !e2e::ScriptMenuChoice(kHelpMenu, static_cast<int16_t>(tb::CountMItems(help) - kHelpItemFromEnd))) {
    Finding("no help item", "");
  }
  e2e::QuitByMenu();
}

class AboutBoxProgram : public e2e::ProgramTest {};

TEST_F(AboutBoxProgram, TheLastHelpItemShowsThePicturesAndScrollingCreditsUntilAClick) {
  const e2e::RunResult r = Run(AboutWithCredits);
  ASSERT_FALSE(r.Has("no about item")) << r.Describe();
  ASSERT_EQ(r.Int("splash"), 1) << r.Describe();
  // The start-up picture's field, its band 282 pixels down and the edition picture 392 to the right.
  EXPECT_EQ(r.Get("start picture"), "36,60,133") << r.Describe();
  EXPECT_EQ(r.Get("band"), "225,225,230") << r.Describe();
  EXPECT_EQ(r.Get("edition"), "230,130,30") << r.Describe();
  EXPECT_GT(r.Int("grey credits"), 5000) << "the credits area is shown\n" << r.Describe();
  EXPECT_EQ(r.Int("credits moved"), 1) << "the credits scroll\n" << r.Describe();
  EXPECT_EQ(r.Int("splash after click"), 0) << "a click ends the about box\n" << r.Describe();
  EXPECT_TRUE(r.exited) << r.Describe();
}

TEST_F(AboutBoxProgram, AClickBeforeTheCreditsClosesTheAboutBox) {
  const e2e::RunResult r = Run(AboutClickedAtOnce);
  ASSERT_FALSE(r.Has("no about item")) << r.Describe();
  EXPECT_EQ(r.Int("splash after click"), 0) << r.Describe();
  EXPECT_TRUE(r.exited) << r.Describe();
}

TEST_F(AboutBoxProgram, AHelpItemNotesThatNoProgramOpensIt) {
  const e2e::RunResult r = Run(HelpItem);
  EXPECT_FALSE(r.Has("no help item")) << r.Describe();
  bool noted = false;
  for (const std::string& m : r.All("modal")) {
    if (m.find("No program was found") != std::string::npos) noted = true;
  }
  EXPECT_TRUE(noted) << r.Describe();
  EXPECT_TRUE(r.exited) << r.Describe();
}

}  // namespace

}  // namespace about_box_program_test
