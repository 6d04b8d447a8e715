// The whole start of the program, headless and in this process: the start-up order, the menu bar,
// the floor plan window in front, what the screen shows, and the quit by the File menu's last item.
// The program runs once for the suite; the tests read what it showed at its first idle pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addons/addon_manager.h"
#include "base/standin_calls.h"
#include "dialogs/start_warning.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/backend/png_dump.h"
#include "platform/toolbox/apple_events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "platform/ui_fixture.h"
#include "support/fresh_home.h"
#include "support/test_output.h"
#include "shell/app/app_main.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "shell/app/program_entry.h"
#include "shell/app/start_trace.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "windows/palettes.h"
#include "windows/view_contexts.h"
#include "windows/window_create.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"

namespace start_run_test {

namespace {

using uitest::Mid;
using uitest::Pixel;

// What the running program showed at its first idle pass.
struct Seen {
  bool idle = false;
  std::vector<StartStep> trace;
  std::vector<int16_t> barOrder;  // the menus of the bar, left to right
  bool specialInBar = false;
  int16_t frontKind = 0;
  bool palettesOpen = false;
  tb::Rect frontFrame{};
  tb::Rect fileTitle{};
  int16_t fileItems = 0;
  bool slotsMatchIds = true;
  std::vector<int32_t> warningFlags;
  int16_t addOns = 0;
  int handlersAnswering = 0;
  bool recSizesMatch = true;
  tb::RGBColor deskPixel{}, framePixel{}, contentPixel{}, barBackground{};
  tb::Rect planContent{}, planDefault{};
  tb::RGBColor contentCorners[4]{}, outsideLeft{}, borderLeft{};
  int barDarkPixels = 0;
  bool pngWritten = false;
  int exitStatus = -1;
  int32_t idleAfterQuitClick = 0;
  int32_t winMenuEntries = 0, winMenuEntriesAfterQuit = -1;
};
Seen gSeen;

constexpr int16_t kBarIds[] = {129, 130, 154, 131, 132, 149, 139, 133, 134, 155};

void LookAtTheProgram() {
  if (!gSeen.idle) gSeen.winMenuEntries = CountWinMenuEntries();
  if (gSeen.idle) {
    // The quit click was scripted; a program that does not leave is stopped here.
    if (++gSeen.idleAfterQuitClick > 20000) SetLeaveLoop(true);
    return;
  }
  gSeen.idle = true;
  gSeen.trace = GetStartTrace();
  std::vector<std::pair<int16_t, int16_t>> lefts;
  for (int16_t id : kBarIds) {
    tb::Rect r{};
    if (tb::GetMenuTitleRect(id, &r)) lefts.emplace_back(r.left, id);
  }
  std::sort(lefts.begin(), lefts.end());
  for (const auto& l : lefts) gSeen.barOrder.push_back(l.second);
  tb::Rect special{};
  gSeen.specialInBar = tb::GetMenuTitleRect(144, &special);
  for (int16_t slot = 0; slot < kMenuSlotCount; ++slot) {
    tb::MenuHandle m = GetSlotMenu(slot);
    if (m != nullptr && (*m)->menuID != kFirstMenuId + slot) gSeen.slotsMatchIds = false;
  }
  // The floating palettes stand in front of the plan; hidden, the plan shows whole.
  gSeen.palettesOpen = PaletteWin(kToolboxPalette) != nullptr && PaletteWin(kCoordBoxPalette) != nullptr;
  HideAllPalettes();
  tb::WindowPtr front = tb::FrontWindow();
  gSeen.frontKind = front != nullptr ? GetWinKind(front) : 0;
  if (front != nullptr) gSeen.frontFrame = (*reinterpret_cast<tb::WindowPeek>(front)->strucRgn)->rgnBBox;
  for (const tb::ModalRecord& r : tb::GetModalLog()) {
    if (r.id == 614) gSeen.warningFlags.push_back(GetStartFlags());
  }
  gSeen.addOns = CountAddOns();
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    if (ElemRecSizes()[slot] != GetElemTableInfoAt(slot).recSize) gSeen.recSizesMatch = false;
  }
  // The four required events reach a handler of the program.
  for (tb::AEEventID id : {tb::kAEOpenApplication, tb::kAEOpenDocuments, tb::kAEPrintDocuments}) {
    ClearStandInCalls();
    tb::QueueCoreAppleEvent(id);
    tb::PostPendingAppleEvent();
    tb::EventRecord e{};
    // 'odoc' and 'pdoc' without a document list answer with the missing parameter's error.
    if (tb::GetNextEvent(tb::highLevelEventMask, &e) && tb::AEProcessAppleEvent(&e) != tb::errAEHandlerNotFound) {
      ++gSeen.handlersAnswering;
    }
  }

  gSeen.pngWritten =
      tb::WriteScreenPNG(TestOutputPath("StartRun_screen.png").c_str()) &&
      tb::WritePixMapPNG(reinterpret_cast<const tb::BitMap*>(*tb::GetMenuBarPixMap()), TestOutputPath("StartRun_bar.png").c_str());
  ASSERT_TRUE(tb::GetMenuTitleRect(kFileMenuId, &gSeen.fileTitle));
  const tb::Rect& t = gSeen.fileTitle;
  for (int v = t.top; v < t.bottom; ++v) {
    for (int h = t.left; h < t.right; ++h) gSeen.barDarkPixels += Pixel(h, v).red < 0x4000 ? 1 : 0;
  }
  gSeen.barBackground = Pixel(t.right + 400, (t.top + t.bottom) / 2);
  gSeen.deskPixel = Pixel(1, 2);
  gSeen.framePixel = Pixel((gSeen.frontFrame.left + gSeen.frontFrame.right) / 2, gSeen.frontFrame.top + 3);
  gSeen.contentPixel = Pixel((gSeen.frontFrame.left + gSeen.frontFrame.right) / 2,
                             (gSeen.frontFrame.top + gSeen.frontFrame.bottom) / 2);
  // The floor plan stands at its default rectangle, as for a new user with no places stored.
  GetWinGlobalRect(front, &gSeen.planContent);
  DefaultWinRect(20, &gSeen.planDefault);
  const tb::Rect& c = gSeen.planContent;
  // Inside the drawing area, clear of the 2 x 2 input-method mark at its top-left corner.
  const int16_t inH[4] = {static_cast<int16_t>(c.left + 3), static_cast<int16_t>(c.right - 17), static_cast<int16_t>(c.left + 3),
                          static_cast<int16_t>(c.right - 17)};
  const int16_t inV[4] = {static_cast<int16_t>(c.top + 3), static_cast<int16_t>(c.top + 3), static_cast<int16_t>(c.bottom - 17),
                          static_cast<int16_t>(c.bottom - 17)};
  for (int i = 0; i < 4; ++i) gSeen.contentCorners[i] = Pixel(inH[i], inV[i]);
  const int16_t midV = static_cast<int16_t>((c.top + c.bottom) / 2);
  gSeen.borderLeft = Pixel(gSeen.frontFrame.left, midV);
  gSeen.outsideLeft = Pixel(gSeen.frontFrame.left - 1, midV);

  // Quit: press on the File title, release on the menu's last item.
  tb::MenuHandle file = GetSlotMenu(0);
  gSeen.fileItems = tb::CountMItems(file);
  tb::Rect quit{};
  ASSERT_TRUE(tb::GetPopUpItemRect(file, 3, static_cast<int16_t>(t.left + 3), 0, gSeen.fileItems, &quit));
  tb::ScriptMouseMove(Mid(t));
  tb::ScriptMouseDown();
  tb::ScriptMouseMove(Mid(quit));
  tb::ScriptMouseUp();
}

class StartRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ClearStartTrace();
    ClearStandInCalls();
    SetMainLoopIdleProc(LookAtTheProgram);
    const char* argv[] = {"murvidax", "--headless"};
    {
      // A first start of this user: no preferences yet.
      FreshHome home("start-run");
      gSeen.exitStatus = ProgramMain(2, argv);
      gSeen.winMenuEntriesAfterQuit = CountWinMenuEntries();
    }
    SetMainLoopIdleProc(nullptr);
  }
};

TEST_F(StartRun, StepsRunInTheirOrder) {
  ASSERT_TRUE(gSeen.idle) << "the program never reached its main loop";
  std::vector<std::string> routines;
  std::vector<int16_t> toolbox, application;
  for (const StartStep& s : gSeen.trace) {
    if (s.routine == "InitToolbox") toolbox.push_back(s.number);
    if (s.routine == "InitApplication") application.push_back(s.number);
    if (routines.empty() || routines.back() != s.routine) routines.push_back(s.routine);
  }
  std::vector<int16_t> want;
  for (int16_t i = 1; i <= 13; ++i) want.push_back(i);
  EXPECT_EQ(toolbox, want);
  want.clear();
  for (int16_t i = 1; i <= 31; ++i) want.push_back(i);
  EXPECT_EQ(application, want);
  const std::vector<std::string> order = {"WinMain", "AppMain", "InitToolbox", "InitApplication", "AppMain"};
  EXPECT_EQ(routines, order);
  EXPECT_TRUE(gSeen.recSizesMatch);
}

TEST_F(StartRun, MenuBarHoldsTheMenusInTheirOrder) {
  const std::vector<int16_t> want(std::begin(kBarIds), std::end(kBarIds));
  EXPECT_EQ(gSeen.barOrder, want);
  EXPECT_FALSE(gSeen.specialInBar) << "the special menu only when it is handed in";
  EXPECT_TRUE(gSeen.slotsMatchIds) << "slot = menu id - 129";
}

TEST_F(StartRun, FloorPlanWindowIsInFrontAndTheScreenShowsBarAndFrame) {
  EXPECT_EQ(gSeen.frontKind, 20);
  EXPECT_TRUE(gSeen.palettesOpen);
  EXPECT_TRUE(gSeen.pngWritten);
  EXPECT_GT(gSeen.barDarkPixels, 10) << "the File title is drawn in the bar";
  EXPECT_FALSE(gSeen.framePixel == gSeen.deskPixel) << "the window's frame covers the desk";
  EXPECT_EQ(gSeen.contentPixel, (tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF})) << "the empty plan is white";
}

TEST_F(StartRun, FloorPlanOpensAtItsDefaultRectangleWithItsFrameThere) {
  const tb::Rect& c = gSeen.planContent;
  const tb::Rect& d = gSeen.planDefault;
  EXPECT_EQ(c.top, d.top);
  EXPECT_EQ(c.left, d.left);
  EXPECT_EQ(c.bottom, d.bottom);
  EXPECT_EQ(c.right, d.right);
  EXPECT_LT(gSeen.frontFrame.top, c.top) << "the title bar stands above the content";
  EXPECT_EQ(gSeen.frontFrame.left, c.left - 1) << "a one-pixel border";
  for (const tb::RGBColor& px : gSeen.contentCorners) EXPECT_EQ(px, (tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
  EXPECT_FALSE(gSeen.borderLeft == gSeen.outsideLeft) << "the frame's border is drawn at its place";
  EXPECT_EQ(gSeen.outsideLeft, gSeen.deskPixel) << "the desk shows left of the frame";
}

TEST_F(StartRun, RequiredAppleEventsReachTheirHandlers) { EXPECT_EQ(gSeen.handlersAnswering, 3); }

// The program's own add-on folder holds the DXF add-on: it is found at start, so the start warns of
// no missing add-ons (the warning's rules: startup_rules_test), and warns at most once.
TEST_F(StartRun, TheProgramsAddOnIsFoundAndNoMissingAddOnsAreWarned) {
  EXPECT_GE(gSeen.addOns, 1);
  ASSERT_LE(gSeen.warningFlags.size(), 1u);
  for (int32_t flags : gSeen.warningFlags) {
    EXPECT_EQ(flags & kStartFlagNoAddOns, 0);
    EXPECT_EQ(flags & ~kStartWarningMask, 0);
  }
}

TEST_F(StartRun, FilesLastItemEndsTheProgramNormally) {
  EXPECT_EQ(gSeen.exitStatus, 0);
  EXPECT_LT(gSeen.idleAfterQuitClick, 20000) << "the quit click did not end the loop";
  EXPECT_EQ(tb::FrontWindow(), nullptr) << "the windows are closed";
  // The Window menu's table goes with the windows: windows made later (by another run in the same
  // process) are not entered in a table of a program that has ended.
  EXPECT_GT(gSeen.winMenuEntries, 0);
  EXPECT_EQ(gSeen.winMenuEntriesAfterQuit, 0);
}

}  // namespace

}  // namespace start_run_test
