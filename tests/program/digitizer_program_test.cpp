// The serial digitizer through the real program: File > Digitizer Setup's serial settings choose the
// reference driver on COM1 (a pty whose other end the test holds), File item 15 switches it on, the
// origin, direction and scale are calibrated from button packets the test writes while the
// calibration dialogs wait, and the wall tool takes its two points from two button packets: the
// wall's length is the calibrated distance.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/dialog_items.h"
#include "output/digitizer.h"
#include "output/switch_panel.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"

namespace digitizer_program_test {

namespace {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kSetupItem = 14;
constexpr int16_t kSwitchItem = 15;
constexpr int16_t kSetupDlg = 5205;
constexpr int16_t kSettingsDlg = 5200;
constexpr int16_t kOriginDlg = 5201;
constexpr int16_t kDirectionDlg = 5202;
constexpr int16_t kScaleDlg = 5204;
constexpr int16_t kPlotMessageDlg = 5107;
constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;

// The pty's other end: the digitizer's side of the line (opened by the test before the run).
int gMaster = -1;

// The reference driver's packet: bit 7 and the button on the first byte, then x and y in two
// seven-bit halves each.
std::vector<uint8_t> Packet(int32_t x, int32_t y, int button) {
  return {static_cast<uint8_t>(0x80 | button), static_cast<uint8_t>((x >> 7) & 0x7F), static_cast<uint8_t>(x & 0x7F),
          static_cast<uint8_t>((y >> 7) & 0x7F), static_cast<uint8_t>(y & 0x7F)};
}

// A click at a raw point: button 1 pressed there, then released.
void ClickAt(int32_t x, int32_t y) {
  std::vector<uint8_t> bytes = Packet(x, y, 1);
  const std::vector<uint8_t> up = Packet(x, y, 0);
  bytes.insert(bytes.end(), up.begin(), up.end());
  if (write(gMaster, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Finding("pty write failed", "");
}

// A press at a raw point held while the pen moves dx along x, released there.
void HeldPressAt(int32_t x, int32_t y, int32_t dx) {
  std::vector<uint8_t> bytes = Packet(x, y, 1);
  for (const std::vector<uint8_t>& p : {Packet(x + dx, y, 1), Packet(x + dx, y, 0)}) bytes.insert(bytes.end(), p.begin(), p.end());
  if (write(gMaster, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Finding("pty write failed", "");
}

// What the program wrote to the digitizer so far.
std::string Sent() {
  std::string got;
  const int flags = fcntl(gMaster, F_GETFL);
  fcntl(gMaster, F_SETFL, flags | O_NONBLOCK);
  char buf[256];
  for (ssize_t n; (n = read(gMaster, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  fcntl(gMaster, F_SETFL, flags);
  return got;
}

std::string ItemText(int16_t item) {
  unsigned char text[256];
  tb::GetMenuItemText(tb::GetMenuHandle(kFileMenu), item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

int Shown(int16_t id) {
  int n = 0;
  for (const tb::ModalRecord& m : tb::GetModalLog()) n += m.id == id ? 1 : 0;
  return n;
}

// Runs fn once the test holds for true, polling again while it does not (a few hundred polls).
void WhenTrue(std::function<bool()> test, std::function<void()> fn, int tries = 0) {
  Then([test, fn, tries] {
    if (test()) return fn();
    if (tries > 400) {
      Finding("never true", "");
      return e2e::QuitByMenu();
    }
    e2e::Pause(1);
    WhenTrue(test, fn, tries + 1);
  });
}

// Raw points: the origin, a direction 45 degrees clockwise of the tablet's x axis, and the scale of
// 2.5 m over 2000 raw units.
constexpr int32_t kOriginX = 2000, kOriginY = 3000;

// The scale dialog is in front with the distance typed.
bool ScaleDialogHolds(double metres) {
  tb::WindowPtr w = tb::FrontWindow();
  if (w == nullptr || !tb::IsDialog(w) || reinterpret_cast<tb::DialogPeek>(w)->resID != kScaleDlg) return false;
  char text[256] = {};
  GetDItemText(4, text);
  return std::strtod(text, nullptr) == metres;
}

void DrawWallFromTheDigitizer() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      // The mouse rests in the plan: the digitizer, not the mouse, moves the cursor.
      tb::Point inPlan{};
      if (!e2e::PlanPoint({0.5, 0.5}, &inPlan)) return e2e::QuitByMenu();
      e2e::MoveTo(inPlan);
      Then([] {
        ClickAt(kOriginX + 400, kOriginY + 300);
        WhenTrue([] { return e2e::CountLiveElems(kWallType) == 0 && Digitizer().digLastButton == 0 && Digitizer().digY > 0; },
                 [] {
                   FindingReal("first x", Digitizer().digX);
                   FindingReal("first y", Digitizer().digY);
                   ClickAt(kOriginX + 400 + 800, kOriginY + 300 + 600);
                   WhenTrue([] { return e2e::CountLiveElems(kWallType) > 0; }, [] {
                     const int32_t count = GetElemCount(kWallType, nullptr, false);
                     for (int32_t i = 1; i <= count; ++i) {
                       Wall w;
                       std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
                       if (w.head.state <= 0) continue;
                       Node b, e;
                       std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
                       std::memcpy(&e, GetElemRec(kNodeType, w.endNode), sizeof e);
                       FindingReal("wall length", std::hypot(e.pos.x - b.pos.x, e.pos.y - b.pos.y));
                       FindingReal("wall begin x", b.pos.x);
                       FindingReal("wall begin y", b.pos.y);
                     }
                     Finding("walls", e2e::CountLiveElems(kWallType));
                     e2e::QuitByMenu();
                   });
                 });
      });
    });
  });
}

// The calibration in the setup dialog: origin (button 9), direction (8) and scale (10), each dialog
// waiting until the packets the test writes while it is up have given its clicks.
void Calibrate() {
  tb::SetModalWaits(true);
  if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) return e2e::QuitByMenu();
  e2e::WhenModalInFront(kSetupDlg, [] {
    Finding("calibrations dimmed while on", IsDItemGrayed(9) ? 1 : 0);
    // No tablet on this platform; the serial settings wait until the digitizer is off.
    Finding("tablet dimmed", IsDItemGrayed(12) ? 1 : 0);
    Finding("serial settings dimmed while on", IsDItemGrayed(5) ? 1 : 0);
    ClickAt(kOriginX, kOriginY);
    if (!e2e::ClickModalItem(9)) return e2e::QuitByMenu();
    e2e::AfterModal(kOriginDlg, 0, [] {
      Finding("origin x", Digitizer().digOriginX);
      Finding("origin y", Digitizer().digOriginY);
      ClickAt(kOriginX + 100, kOriginY - 100);
      if (!e2e::ClickModalItem(8)) return e2e::QuitByMenu();
      e2e::AfterModal(kDirectionDlg, 0, [] {
        FindingReal("angle", Digitizer().digAngle);
        tb::AnswerModal(kScaleDlg, {tb::TypeIntoItem(4, "2.5")});
        if (!e2e::ClickModalItem(10)) return e2e::QuitByMenu();
        // The distance typed first, then the two points clicked; the first press is held while the
        // pen moves 1000 units, which is no second click.
        WhenTrue([] { return ScaleDialogHolds(2.5); },
                 [] {
                   HeldPressAt(kOriginX, kOriginY, 1000);
                   ClickAt(kOriginX + 2000, kOriginY);
                   e2e::AfterModal(kScaleDlg, 0, [] {
                     FindingReal("scale", Digitizer().digScale);
                     tb::SetModalWaits(false);
                     if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
                     e2e::AfterModal(kSetupDlg, 1, [] { DrawWallFromTheDigitizer(); });
                   });
                 });
      });
    });
  });
}

void SetUpSwitchOnAndDraw() {
  Finding("item 15 before", ItemText(kSwitchItem));
  // The serial settings: the first driver on COM1 at 19200 baud.
  tb::AnswerModal(kSettingsDlg, {tb::PickPopupEntry(7, 1), tb::PickPopupEntry(22, 1), tb::PickPopupEntry(8, 7),
                                 tb::ClickItem(1)});
  tb::AnswerModal(kSetupDlg, {tb::ClickItem(5), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kSetupDlg, 0, [] {
    Finding("settings shown", Shown(kSettingsDlg));
    Finding("driver", CurDigitizerIndex() >= 0 ? DigitizerModels()[static_cast<size_t>(CurDigitizerIndex())].model : "");
    Finding("mode", Digitizer().digMode);
    if (!e2e::ScriptMenuChoice(kFileMenu, kSwitchItem)) return e2e::QuitByMenu();
    Then([] {
      Finding("on", DigitizerIsOn() ? 1 : 0);
      Finding("item 15 after", ItemText(kSwitchItem));
      Finding("start text", Sent());
      termios t{};
      Finding("line at 19200", tcgetattr(gMaster, &t) == 0 && cfgetospeed(&t) == B19200 ? 1 : 0);
      Calibrate();
    });
  });
}

// The calibration a run ended with, as the next run starts.
void NoteCalibrationAtStart() {
  Finding("next origin x", Digitizer().digOriginX);
  Finding("next origin y", Digitizer().digOriginY);
  FindingReal("next scale", Digitizer().digScale);
  FindingReal("next angle", Digitizer().digAngle);
  Finding("next on", DigitizerIsOn() ? 1 : 0);
  Finding("next baud", CurDgdt() != nullptr ? CurDgdt()->baud : 0);
  e2e::QuitByMenu();
}

// File item 15 with COM1 missing: the message of the port, and the digitizer stays off.
void SwitchOnWithoutAPort() {
  tb::AnswerModal(kPlotMessageDlg, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSwitchItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kPlotMessageDlg, 0, [] {
    for (const tb::ModalRecord& m : tb::GetModalLog()) {
      if (m.id == kPlotMessageDlg) Finding("message", m.params[0]);
    }
    Finding("on", DigitizerIsOn() ? 1 : 0);
    Finding("item 15", ItemText(kSwitchItem));
    e2e::QuitByMenu();
  });
}

// The switches of the settings dialog's panel as the screen shows them: for each bank, a 1 where a
// switch's upper half is black, a 0 where its lower half is, from its leftmost switch to its
// rightmost.
constexpr int16_t kSwitchPanel = 14;
std::string ShownSwitches(tb::DialogPtr d, int16_t bankLeft, int16_t count) {
  const tb::Rect box = DItemRectOf(d, kSwitchPanel);
  std::string bits;
  for (int16_t bit = static_cast<int16_t>(count - 1); bit >= 0; --bit) {
    const tb::Rect sw = SwitchRectOf(box, bankLeft, count, bit);
    const uint32_t upper = e2e::WindowPixel(d, tb::Point{static_cast<int16_t>(sw.top + 4), static_cast<int16_t>(sw.left + 4)});
    const uint32_t lower = e2e::WindowPixel(d, tb::Point{static_cast<int16_t>(sw.bottom - 4), static_cast<int16_t>(sw.left + 4)});
    const bool upperBlack = upper == 0, lowerBlack = lower == 0;
    bits += upperBlack == lowerBlack ? '?' : upperBlack ? '1' : '0';
  }
  return bits;
}

void NoteShownSwitches(const std::string& when) {
  tb::DialogPtr d = tb::FrontWindow();
  const tb::Rect box = DItemRectOf(d, kSwitchPanel);
  Finding(when + " line switches", ShownSwitches(d, box.left, 8));
  Finding(when + " packet switch", ShownSwitches(d, static_cast<int16_t>(box.left + 8 * 9 + 14), 1));
}

// The serial settings opened from the setup: the panel as the driver's settings set it, then after
// 19200 baud and the sync-byte framing are picked; Cancel leaves both dialogs.
void NoteSwitchPanel() {
  tb::SetModalWaits(true);
  tb::AnswerModal(kSetupDlg, {tb::ClickItem(5)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) return e2e::QuitByMenu();
  e2e::WhenModalInFront(kSettingsDlg, [] {
    Then([] {
      NoteShownSwitches("first");
      tb::AnswerModal(kSettingsDlg, {tb::PickPopupEntry(8, 7), tb::PickPopupEntry(12, 1)});
      WhenTrue([] { return GetDItemLong(8) == 7 && GetDItemLong(12) == 1; },
               [] {
                 Then([] {
                   NoteShownSwitches("picked");
                   tb::SetModalWaits(false);
                   if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
                   e2e::AfterModal(kSettingsDlg, 0, [] {
                     if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
                     e2e::AfterModal(kSetupDlg, 0, [] {
                       Finding("baud kept", CurDgdt() != nullptr ? CurDgdt()->baud : 0);
                       e2e::QuitByMenu();
                     });
                   });
                 });
               });
    });
  });
}

class DigitizerProgram : public e2e::ProgramTest {};

// The reference driver's panel: the line bank (stop, data, two parity, four baud switches from the
// left) and the framing switch. 9600 baud (6), no parity, 8 data bits, one stop bit and sync-bit
// framing at first; 19200 (7) and the sync byte once picked.
TEST_F(DigitizerProgram, TheSettingsSwitchPanelFollowsTheLineSettingsAndTheFraming) {
  const e2e::RunResult r = Run(NoteSwitchPanel);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("first line switches"), "01000110") << r.Describe();
  EXPECT_EQ(r.Get("first packet switch"), "1") << r.Describe();
  EXPECT_EQ(r.Get("picked line switches"), "01000111") << r.Describe();
  EXPECT_EQ(r.Get("picked packet switch"), "0") << r.Describe();
  EXPECT_EQ(r.Int("baud kept"), 6) << "Cancel keeps the driver's settings" << r.Describe();
}

TEST_F(DigitizerProgram, APortThatDoesNotOpenLeavesTheDigitizerOffWithAMessage) {
  setenv("MX_PORT_COM1", "/nonexistent/mx-digitizer-port", 1);
  const e2e::RunResult r = Run(SwitchOnWithoutAPort);
  unsetenv("MX_PORT_COM1");
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_NE(r.Get("message").find("The digitizer's port could not be opened. (COM1)"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Int("on"), 0) << r.Describe();
  EXPECT_EQ(r.Get("item 15"), "Digitizer On") << r.Describe();
}

TEST_F(DigitizerProgram, CalibratedFromPacketsTheWallToolTakesTwoPointsOfTheDigitizer) {
  gMaster = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(gMaster, 0);
  ASSERT_EQ(grantpt(gMaster), 0);
  ASSERT_EQ(unlockpt(gMaster), 0);
  setenv("MX_PORT_COM1", ptsname(gMaster), 1);
  const e2e::RunResult r = Run(SetUpSwitchOnAndDraw);
  unsetenv("MX_PORT_COM1");
  close(gMaster);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("item 15 before"), "Digitizer On") << r.Describe();
  ASSERT_EQ(r.Int("settings shown"), 1) << r.Describe();
  EXPECT_EQ(r.Get("driver"), "Five-byte tablet") << r.Describe();
  EXPECT_EQ(r.Int("mode"), 1) << r.Describe();
  ASSERT_EQ(r.Int("on"), 1) << r.Describe();
  EXPECT_EQ(r.Get("item 15 after"), "Digitizer Off") << r.Describe();
  EXPECT_EQ(r.Get("start text"), "\x1bS") << r.Describe();
  EXPECT_EQ(r.Int("line at 19200"), 1) << r.Describe();
  EXPECT_EQ(r.Int("calibrations dimmed while on"), 0) << r.Describe();
  EXPECT_EQ(r.Int("tablet dimmed"), 1) << r.Describe();
  EXPECT_EQ(r.Int("serial settings dimmed while on"), 1) << r.Describe();
  EXPECT_EQ(r.Int("origin x"), kOriginX) << r.Describe();
  EXPECT_EQ(r.Int("origin y"), kOriginY) << r.Describe();
  EXPECT_NEAR(r.Real("angle"), -M_PI / 4, 1e-9) << r.Describe();
  // 2.5 m over 2000 raw units (divisor 1): the held press moved 1000 units, not a click there.
  EXPECT_NEAR(r.Real("scale"), 1.25, 1e-9) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  // The wall's two points lie 1000 raw units apart: 1.25 m.
  EXPECT_NEAR(r.Real("wall length"), 1.25, 0.001) << r.Describe();
  // Its start: (400, 300) raw from the origin, 1.25 mm each, turned by the direction.
  const double c = std::cos(-M_PI / 4), s = std::sin(-M_PI / 4);
  EXPECT_NEAR(r.Real("wall begin x"), (500 * c + 375 * s) / 1000, 0.001) << r.Describe();
  EXPECT_NEAR(r.Real("wall begin y"), (375 * c - 500 * s) / 1000, 0.001) << r.Describe();

  // The quit kept the calibration in the current-digitizer file: the next run starts with it, off.
  e2e::RunOptions again;
  again.home = r.home;
  const e2e::RunResult next = Run(NoteCalibrationAtStart, again);
  EXPECT_TRUE(next.exited && next.exitStatus == 0) << next.Describe();
  EXPECT_EQ(next.Int("next origin x"), kOriginX) << next.Describe();
  EXPECT_EQ(next.Int("next origin y"), kOriginY) << next.Describe();
  EXPECT_NEAR(next.Real("next scale"), 1.25, 1e-9) << next.Describe();
  EXPECT_NEAR(next.Real("next angle"), -M_PI / 4, 1e-9) << next.Describe();
  EXPECT_EQ(next.Int("next on"), 0) << next.Describe();
  EXPECT_EQ(next.Int("next baud"), 7) << "the serial settings kept in the driver's settings file\n" << next.Describe();
}

}  // namespace

}  // namespace digitizer_program_test
