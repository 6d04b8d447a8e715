/*
 * Reads points from a digitizer on a serial port, converts its raw counts into scaled and rotated
 * coordinates, and posts button presses as events. InitDigitizer has to run first: it fills the
 * driver lists and restores the calibration. ToggleDigitizer then loads the driver, opens the port
 * and sends the start command, after which DigitizerPoll decodes waiting packets and DigitizerStep
 * turns them into the current point. Commands and packets share one state and one buffer. The
 * dialogs edit the port settings and the calibration that DigitizerStep uses, and ExitDigitizer
 * stores that calibration for the next start.
 */
#include "output/digitizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/keyed_record_file.h"
#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/number_fields.h"
#include "output/driver_files.h"
#include "output/drivers/dgd_driver.h"
#include "output/plot_messages.h"
#include "output/plot_run.h"
#include "output/plotter_settings.h"
#include "output/plotter_setup_dialog.h"
#include "output/switch_panel.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/win32/modules.h"
#include "platform/win32/serial_ports.h"
#include "shell/loop_tool_state.h"

namespace {

constexpr int16_t kDgDigitizerChannel = 1;
// Modes 1 to 4 are serial ports. This value in the same field selects the tablet interface
// instead.
constexpr int16_t kDgTabletMode = 9;
constexpr int16_t kDgPortTexts = 18006;
constexpr int16_t kDgCalibRecId = 1002;
constexpr int32_t kDgCalibRec = tb::FourCC("ddrv");

constexpr int16_t kDgSettingsDlg = 5200;
constexpr int16_t kDgOriginDlg = 5201;
constexpr int16_t kDgDirectionDlg = 5202;
constexpr int16_t kDgScaleDlg = 5204;
constexpr int16_t kDgSetupDlg = 5205;
constexpr int16_t kDgNoDigitizerDlg = 5206;
// The item a calibration dialog ends with once it has its clicks.
constexpr int16_t kDgCalibDone = 10;
constexpr int16_t kDgSwitchPanelItem = 14;

DigitizerVars gDgVars;
// This list and the next two run parallel: one index names the same driver in each, so they are
// filled and cleared together.
std::vector<PlotterModel> gDgModels;
std::vector<DgdtRec> gDgDgdts;     // in use: the user's settings, else the driver file's
std::vector<DgdtRec> gDgDefaults;  // the driver file's
// Index into the three driver lists, -1 when there is no current driver.
int16_t gDgCur = -1;
// The state and the buffer are reused by each command and each packet, so what they hold lasts
// only until the next exchange with the driver.
DigitizerState gDgState{};
char gDgBuffer[kDigitizerBufSize] = {};
// The module and its entry belong together: the entry points into the loaded library and must be
// cleared when that library is freed.
w32::HMODULE gDgModule = nullptr;
DigitizerEntry gDgEntry = nullptr;

bool& DgOn() { return LoopTools().digitizerOn; }

int16_t DgDivisor() {
  // A missing driver record or a zero divisor counts as 1, so callers can divide by the result.
  const DgdtRec* d = CurDgdt();
  return d == nullptr || d->divisor == 0 ? 1 : d->divisor;
}

// The command's text from the driver, written to the port and waited for; nothing when it is empty.
void DgSendCommand(int16_t command) {
  const DgdtRec* d = CurDgdt();
  if (gDgEntry == nullptr || d == nullptr) return;
  gDgState.command = command;
  std::memset(gDgBuffer, 0, sizeof gDgBuffer);
  if (gDgEntry(d, &gDgState, gDgBuffer) != 0) return;
  // Ends the text inside the buffer, so strlen stops there even if the driver filled it
  // completely.
  gDgBuffer[sizeof gDgBuffer - 1] = 0;
  const auto n = static_cast<int32_t>(std::strlen(gDgBuffer));
  if (n == 0) return;
  // Waiting for the output lets the stop command leave before ToggleDigitizer closes the port.
  if (w32::WritePort(kDgDigitizerChannel, gDgBuffer, n, nullptr) == 0) w32::WaitPortOutput(kDgDigitizerChannel);
}

// One packet from the channel decoded into the state: 0, or -9 when there is none.
int16_t DgReadDigitizerInput() {
  const DgdtRec* d = CurDgdt();
  if (gDgEntry == nullptr || d == nullptr) return w32::kNoPortInput;
  std::memset(gDgBuffer, 0, sizeof gDgBuffer);
  if (w32::ReadPortPacket(static_cast<uint8_t>(d->framing), d->sync, d->packetLength, gDgBuffer) != 0) {
    return w32::kNoPortInput;
  }
  // Start and stop leave their own code in the shared state, so the decode command is set again
  // for each packet.
  gDgState.command = kDgDecode;
  // A packet the driver cannot decode is no input.
  return gDgEntry(d, &gDgState, gDgBuffer) == 0 ? 0 : w32::kNoPortInput;
}

void DgPortMessage(int16_t item) {
  char text[256] = {};
  GetIndStr(text, kDgPortTexts, item);
  const PlotterModel* m = gDgCur >= 0 ? &gDgModels[static_cast<size_t>(gDgCur)] : nullptr;
  char full[400];
  // Item 12 reports a driver that could not be loaded and names it. Other items, and item 12
  // without a current driver, name the port.
  if (item == 12 && m != nullptr) {
    std::snprintf(full, sizeof full, "%s (%.31s %.31s)", text, m->maker, m->model);
  } else {
    std::snprintf(full, sizeof full, "%s (%s)", text, PortName(gDgVars.digMode, true).c_str());
  }
  PlotMessage(full);
}

bool DgWriteCurrentDigitizerFile() {
  if (gDgCur < 0) return false;
  const PlotterModel& m = gDgModels[static_cast<size_t>(gDgCur)];
  if (CreateDriverSettings(false, kCurrentDigitizerFileName) != 0) return false;
  int16_t file = 0;
  if (OpenDriverSettings(false, kCurrentDigitizerFileName, 3, &file) != 0) return false;
  bool ok = WriteDriverNameRec(file, m.maker, m.model) == 0;
  const DigitizerCalibRec rec{gDgVars.digMode, gDgVars.digOriginX, gDgVars.digOriginY, gDgVars.digOriginZ, gDgVars.digScale,
                              gDgVars.digAngle};
  tb::Handle h = tb::NewHandle(sizeof rec);
  if (h != nullptr) {
    std::memcpy(*h, &rec, sizeof rec);
    // The write stands before ok in the condition, so the calibration is still written when the
    // name record failed, while the result reports either failure.
    ok = WriteRec(file, kDgCalibRec, kDgCalibRecId, h) == 0 && ok;
    tb::DisposeHandle(h);
  }
  CloseRecFile(file);
  return ok;
}

void DgReadCurrentDigitizerFile() {
  int16_t file = 0;
  // Without the file the values already in gDgVars stay.
  if (OpenDriverSettings(false, kCurrentDigitizerFileName, 1, &file) != 0) return;
  DigitizerCalibRec rec{};
  if (ReadFixed(file, kDgCalibRec, kDgCalibRecId, &rec, sizeof rec)) TakeCalibRec(rec);
  CloseRecFile(file);
}

constexpr int32_t kDgDgdtRec = tb::FourCC("Dgdt");

// The user's port settings of a driver from its settings file (as stored, the machine's order); a
// record that does not hold together is left unread.
void DgReadUserDgdt(size_t index) {
  // Called once gDgDgdts holds the driver file's records, so leaving early keeps those as the
  // settings in use.
  int16_t file = 0;
  if (OpenDriverSettings(false, gDgModels[index].settingsName, 1, &file) != 0) return;
  DgdtRec d{};
  // The packet length must not be zero and the framing must be 1 or 2, the two framings the
  // settings dialog offers.
  if (ReadFixed(file, kDgDgdtRec, 1, &d, sizeof d) && d.packetLength != 0 && (d.framing == 1 || d.framing == 2)) {
    gDgDgdts[index] = d;
  }
  CloseRecFile(file);
}

// Stores the driver's port settings in its settings file; without the file, settings equal to the
// driver's write nothing, others create it first.
void DgStoreUserDgdt(int16_t index) {
  const auto i = static_cast<size_t>(index);
  const char* name = gDgModels[i].settingsName;
  int16_t file = 0;
  if (OpenDriverSettings(false, name, 3, &file) != 0) {
    // Compared only when there is no file. An existing file is written even with the driver's own
    // values, since otherwise the older settings in it would come back at the next start.
    if (std::memcmp(&gDgDgdts[i], &gDgDefaults[i], sizeof(DgdtRec)) == 0) return;
    if (CreateDriverSettings(false, name) != 0 || OpenDriverSettings(false, name, 3, &file) != 0) return;
  }
  if (tb::Handle h = tb::NewHandle(sizeof(DgdtRec)); h != nullptr) {
    std::memcpy(*h, &gDgDgdts[i], sizeof(DgdtRec));
    WriteRec(file, kDgDgdtRec, 1, h);
    tb::DisposeHandle(h);
  }
  CloseRecFile(file);
}

// ---- Calibration dialogs ----

// The raw point of each new button press while a calibration dialog waits: the dialog's filter polls
// the digitizer at every event.
int32_t gDgClicks = 0;
// Two slots are enough for the scale dialog's two points. The filter ignores further presses once
// both are filled.
int32_t gDgClickX[2] = {}, gDgClickY[2] = {}, gDgClickZ[2] = {};
int32_t gDgClicksWanted = 1;

tb::Boolean DgCalibFilter(tb::DialogPtr dialog, tb::EventRecord* event, int16_t* itemHit) {
  // The ordinary dialog handling goes first. Only an event it leaves alone leads to a read of the
  // digitizer, and then of one packet at most.
  if (DispatchDlgFilter(dialog, event, itemHit)) return true;
  if (DgReadDigitizerInput() != 0) return false;
  const int16_t button = gDgState.button;
  // A held button repeats its number in each packet and must count once. The sequence 0, 1, 1, 0,
  // 1 gives two presses; going from 1 straight to 2 is a new press as well.
  const bool press = button != 0 && button != gDgVars.digLastButton;
  gDgVars.digLastButton = button;
  if (!press || gDgClicks >= 2) return false;
  gDgClickX[gDgClicks] = gDgState.x;
  gDgClickY[gDgClicks] = gDgState.y;
  gDgClickZ[gDgClicks] = gDgState.z;
  ++gDgClicks;
  tb::SysBeep(1);
  // False keeps the dialog running for the next click. With the last one, the item set below ends
  // the loop in DgRunCalibDialog.
  if (gDgClicks < gDgClicksWanted) return false;
  *itemHit = kDgCalibDone;
  return true;
}

// Runs a calibration dialog until its clicks came (true) or it was cancelled.
bool DgRunCalibDialog(int16_t id, int16_t state, int32_t clicks) {
  if (OpenDlg(id, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  // Starts the distance field at 1.0; its value is later passed to CalibrateScale as metres.
  if (id == kDgScaleDlg) SetDItemValue(4, false, 1.0);
  ShowDlg();
  // While this is not 0, DigitizerStep returns no button code, so a calibration click cannot be
  // posted as an ordinary press.
  gDgVars.calibState = state;
  gDgClicks = 0;
  gDgClicksWanted = clicks;
  // Starting from 0 makes the first nonzero button count as a press, even if it equals the last
  // one seen before the dialog.
  gDgVars.digLastButton = 0;
  int16_t hit = 0;
  do {
    tb::ModalDialog(DgCalibFilter, &hit);
  } while (hit != kDgCalibDone && hit != 2);
  const bool done = hit == kDgCalibDone;
  // The distance as typed, also when the clicks came before the field was left.
  if (done && id == kDgScaleDlg) CommitDItemNumbers(false);
  // A distance or a pair of points that gives no usable scale only beeps. The old scale stays and
  // the dialog still closes.
  if (done && id == kDgScaleDlg &&
      !CalibrateScale(GetDItemValue(4), gDgClickX[0], gDgClickY[0], gDgClickX[1], gDgClickY[1], DgDivisor())) {
    tb::SysBeep(1);
  } else if (done && id == kDgOriginDlg) {
    CalibrateOrigin(gDgClickX[0], gDgClickY[0], gDgClickZ[0]);
  } else if (done && id == kDgDirectionDlg) {
    CalibrateDirection(gDgClickX[0], gDgClickY[0]);
  }
  gDgVars.calibState = 0;
  CloseDlg();
  return done;
}

// ---- The settings dialog (5200) ----

int16_t DgPopupValue(int16_t item) { return static_cast<int16_t>(GetDItemLong(item)); }

void DgShowDgdt(const DgdtRec& d) {
  // A stored value outside its popup's items is shown as the fallback. For example, a baud value
  // of 0 or 12 shows item 6.
  auto in = [](int16_t v, int16_t n, int16_t otherwise) { return v >= 1 && v <= n ? v : otherwise; };
  SetDItemValue(8, false, in(d.baud, 9, 6));
  SetDItemValue(9, false, in(d.dataBits, 2, 2));
  SetDItemValue(10, false, in(d.stopBits, 3, 1));
  SetDItemValue(11, false, in(d.parity, 3, 1));
  SetDItemValue(12, false, in(d.framing, 2, 1));
  if (tb::MenuHandle framing = GetPopupMenuHdl(GetCurrDlgWin(), 12, nullptr); framing != nullptr) {
    // Bit i - 1 of the mask allows framing i, so a mask of 2 disables item 1 and enables item 2.
    // The loop stops at 16 items.
    for (int16_t i = 1; i <= tb::CountMItems(framing) && i <= 16; ++i) {
      if ((d.framingMask >> (i - 1)) & 1u) tb::EnableItem(framing, i);
      else tb::DisableItem(framing, i);
    }
  }
}

// The driver the settings dialog shows (its switch panel is drawn from it).
int16_t gDgShownDriver = -1;

// The shown driver's switches as the dialog's line settings and framing (the seventh setting) set them.
void DgDrawSwitchPanel(tb::DialogPtr dialog, int16_t item) {
  const tb::Rect box = DItemRectOf(dialog, item);
  // Erased before the checks, so changing to a driver without switch data leaves no old panel
  // behind.
  tb::EraseRect(&box);
  if (gDgShownDriver < 0 || gDgShownDriver >= static_cast<int16_t>(gDgModels.size())) return;
  const PlotterModel& m = gDgModels[static_cast<size_t>(gDgShownDriver)];
  if (m.swtcSize <= 0) return;
  // The values come from the popups rather than the stored record, so the panel follows choices
  // not yet confirmed. Note the order: baud, parity, data bits, stop bits.
  DrawSwitchPanel(box, m.swtc, m.swtcSize, DgPopupValue(8), DgPopupValue(11), DgPopupValue(9), DgPopupValue(10), 0, 0,
                  DgPopupValue(12));
}

void DgShowSwitchPanel(int16_t driver) {
  // Set before the redraw, because the draw procedure finds its driver through this variable.
  gDgShownDriver = driver;
  HideDItem(kDgSwitchPanelItem, gDgModels[static_cast<size_t>(driver)].swtcSize <= 0);
  if (tb::DialogPtr d = GetCurrDlgWin(); d != nullptr) RedrawDItem(d, kDgSwitchPanelItem);
}

// The serial settings: the driver (item 7, "maker model"), the port (22), the line (8 to 11) and the
// framing (12), with the driver's switch panel (14) following them. OK keeps them for this run;
// Cancel restores the driver, the factor and the angle.
void DgDigitizerSettingsDialog() {
  if (gDgModels.empty() || OpenDlg(kDgSettingsDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return;
  }
  const int16_t oldCur = gDgCur;
  const double oldScale = gDgVars.digScale, oldAngle = gDgVars.digAngle;
  tb::ControlHandle control = nullptr;
  if (tb::MenuHandle models = GetPopupMenuHdl(GetCurrDlgWin(), 7, &control); models != nullptr) {
    for (const PlotterModel& m : gDgModels) {
      char text[80];
      std::snprintf(text, sizeof text, "%.31s %.31s", m.maker, m.model);
      AddMenuItemText(models, text);
    }
    // The control's maximum has to follow the number of drivers just added to its menu.
    if (control != nullptr) tb::SetControlMaximum(control, static_cast<int16_t>(gDgModels.size()));
  }
  int16_t cur = gDgCur >= 0 ? gDgCur : 0;
  // A working copy: popup changes reach gDgDgdts only on OK. It also carries the fields without a
  // popup, such as the sync and packet length.
  DgdtRec shown = gDgDgdts[static_cast<size_t>(cur)];
  // Popup items count from 1 and the driver lists from 0, hence the + 1 here and the - 1 when the
  // choice is read back.
  SetDItemValue(7, false, cur + 1);
  SetDItemValue(22, false, gDgVars.digMode >= 1 && gDgVars.digMode <= 4 ? gDgVars.digMode : 1);
  DgShowDgdt(shown);
  SetDItemDrawProc(kDgSwitchPanelItem, DgDrawSwitchPanel);
  DgShowSwitchPanel(cur);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1 || hit == 2) break;
    if (hit == 7) {
      // Another driver: its records at once.
      const int16_t chosen = static_cast<int16_t>(DgPopupValue(7) - 1);
      if (chosen >= 0 && chosen < static_cast<int16_t>(gDgModels.size())) {
        cur = chosen;
        shown = gDgDgdts[static_cast<size_t>(cur)];
        DgShowDgdt(shown);
        DgShowSwitchPanel(cur);
      }
    } else if (hit == 13) {
      // Item 13 brings back the driver file's settings. The factor and the angle change at once in
      // gDgVars, which is why their old values were saved for Cancel.
      shown = gDgDefaults[static_cast<size_t>(cur)];
      DgShowDgdt(shown);
      DgShowSwitchPanel(cur);
      gDgVars.digScale = 100.0;
      gDgVars.digAngle = 0.0;
    } else if (hit >= 8 && hit <= 12) {
      // A line setting or the framing moves the switches they set.
      DgShowSwitchPanel(cur);
    }
  }
  // With no driver shown, a late redraw of the panel only clears its box.
  gDgShownDriver = -1;
  if (hit == 1) {
    shown.baud = DgPopupValue(8);
    shown.dataBits = DgPopupValue(9);
    shown.stopBits = DgPopupValue(10);
    shown.parity = DgPopupValue(11);
    shown.framing = DgPopupValue(12);
    gDgCur = cur;
    // The record has to be in the list before DgStoreUserDgdt, which writes the list's entry to
    // the file.
    gDgDgdts[static_cast<size_t>(cur)] = shown;
    DgStoreUserDgdt(cur);
    gDgVars.digMode = DgPopupValue(22);
  } else {
    gDgCur = oldCur;
    gDgVars.digScale = oldScale;
    gDgVars.digAngle = oldAngle;
  }
  CloseDlg();
}

void DgSetupItemStates() {
  // While the digitizer runs, the other kind cannot be chosen and the serial settings are closed,
  // since the driver and the port are in use.
  const bool on = DgOn();
  const bool tablet = gDgVars.digMode == kDgTabletMode;
  GrayDItem(11, gDgModels.empty() || (on && tablet));
  GrayDItem(12, !gDgVars.tabletPresent || (on && !tablet));
  // The three calibrations need clicks from a running digitizer.
  for (int16_t item : {8, 9, 10}) GrayDItem(item, !on);
  GrayDItem(5, on || tablet);
  SetDItemValue(11, false, tablet ? 0 : 1);
  SetDItemValue(12, false, tablet ? 1 : 0);
  char title[256] = {};
  GetIndStr(title, kDgPortTexts, 13);
  char text[400];
  if (!tablet && gDgCur >= 0) {
    const PlotterModel& m = gDgModels[static_cast<size_t>(gDgCur)];
    std::snprintf(text, sizeof text, "%s %.31s %.31s", title, m.maker, m.model);
  } else {
    std::snprintf(text, sizeof text, "%s", title);
  }
  SetDItemText(3, text);
}

}  // namespace

DigitizerVars& Digitizer() { return gDgVars; }
const std::vector<PlotterModel>& DigitizerModels() { return gDgModels; }
int16_t CurDigitizerIndex() { return gDgCur; }
// Checks the index against the list, so callers need only test for nil to learn that there is no
// current driver.
const DgdtRec* CurDgdt() { return gDgCur >= 0 && gDgCur < static_cast<int16_t>(gDgDgdts.size()) ? &gDgDgdts[static_cast<size_t>(gDgCur)] : nullptr; }
bool DigitizerIsOn() { return DgOn(); }

void TakeCalibRec(const DigitizerCalibRec& rec) {
  // One unusable number discards the whole record, origin and mode included, so that old and new
  // values never mix. A zero scale would put each point at 0.
  if (!std::isfinite(rec.scale) || rec.scale == 0.0 || !std::isfinite(rec.angle)) {
    gDgVars.digOriginX = gDgVars.digOriginY = gDgVars.digOriginZ = 0;
    gDgVars.digScale = 1.0;
    gDgVars.digAngle = 0.0;
    gDgVars.digMode = 1;
    return;
  }
  // A mode outside 1 to 9 becomes port 1. Modes 5 to 8 are kept here but refused by
  // ToggleDigitizer when it opens the port.
  gDgVars.digMode = rec.digMode >= 1 && rec.digMode <= kDgTabletMode ? static_cast<int16_t>(rec.digMode) : 1;
  gDgVars.digOriginX = rec.originX;
  gDgVars.digOriginY = rec.originY;
  gDgVars.digOriginZ = rec.originZ;
  gDgVars.digScale = rec.scale;
  gDgVars.digAngle = rec.angle;
}

int16_t InitDigitizer() {
  RegisterDgdDriver();
  gDgVars = DigitizerVars{};
  gDgCur = -1;
  ScanDigitizerDrivers(FindDriverFolder(false), &gDgModels, &gDgDgdts);
  // Copied before the user's records replace entries in gDgDgdts; these copies serve the default
  // button and the comparison in DgStoreUserDgdt.
  gDgDefaults = gDgDgdts;
  for (size_t i = 0; i < gDgModels.size(); ++i) DgReadUserDgdt(i);
  if (!gDgModels.empty()) {
    const int16_t chosen = FindCurrentDriver(false, static_cast<int16_t>(gDgModels.size()), gDgModels.data());
    // When no stored choice is found among the drivers, the first one becomes current.
    gDgCur = chosen >= 0 ? chosen : 0;
  }
  DgReadCurrentDigitizerFile();
  // No tablet interface on this platform: a tablet mode becomes the first port.
  gDgVars.tabletPresent = false;
  // Has to follow the reading of the calibration file, which can bring the tablet mode back.
  if (gDgVars.digMode == kDgTabletMode) gDgVars.digMode = 1;
  gDgVars.digAvailable = !gDgModels.empty();
  DgOn() = false;
  return 0;
}

void ExitDigitizer() {
  // Switching off first lets the stop command go out while the driver and the port are still
  // there.
  if (DgOn()) ToggleDigitizer();
  // Written before the lists are cleared, because the file's name record takes the maker and model
  // from the current entry.
  if (!gDgModels.empty()) DgWriteCurrentDigitizerFile();
  UnloadDgtDriver();
  gDgModels.clear();
  gDgDgdts.clear();
  gDgDefaults.clear();
  gDgCur = -1;
}

int16_t LoadDgtDriver() {
  // Releases a library still held from an earlier load, so its handle is not lost when the new one
  // is stored.
  UnloadDgtDriver();
  if (gDgCur < 0) return -2;
  const char* name = gDgModels[static_cast<size_t>(gDgCur)].driverName;
  // Only a driver linked into the program is loaded: a name with a folder would run a library the
  // driver file points to.
  if (name[0] == 0 || !w32::IsBuiltInLibrary(name)) return -2;
  gDgModule = w32::LoadLibraryA(name);
  if (gDgModule == nullptr) return -2;
  gDgEntry = reinterpret_cast<DigitizerEntry>(w32::GetProcAddress(gDgModule, "dgdbin"));
  if (gDgEntry == nullptr) {
    // A library without the entry is freed again, so a failed load leaves neither module nor
    // entry.
    UnloadDgtDriver();
    return -2;
  }
  return 0;
}

void UnloadDgtDriver() {
  // The handle is tested and then cleared, so repeated calls do nothing more.
  if (gDgModule != nullptr) w32::FreeLibrary(gDgModule);
  gDgModule = nullptr;
  gDgEntry = nullptr;
}

int16_t ToggleDigitizer() {
  // Returns 0 after switching either way, -1 when there are no drivers, -2 when the driver does
  // not load and -3 when the port does not open.
  if (!gDgVars.digAvailable) return -1;
  gDgState = DigitizerState{};
  gDgVars.calibState = 0;
  if (DgOn()) {
    // The driver supplies the stop text and the port carries it, so this comes before both are
    // given up.
    DgSendCommand(kDgStop);
    UnloadDgtDriver();
    w32::ClosePort(kDgDigitizerChannel);
    DgOn() = false;
    return 0;
  }
  if (LoadDgtDriver() != 0) {
    DgPortMessage(12);
    return -2;
  }
  // The record exists here: LoadDgtDriver fails without a current driver, and the lists run
  // parallel.
  const DgdtRec& d = *CurDgdt();
  w32::PortSettings port{};
  port.port = gDgVars.digMode;
  port.baud = d.baud;
  port.parity = d.parity;
  port.stopBits = d.stopBits;
  port.dataBits = d.dataBits;
  port.handshake = 1;
  if (gDgVars.digMode < 1 || gDgVars.digMode > 4 || w32::OpenPort(kDgDigitizerChannel, port) != 0) {
    // The driver loaded above is released again, so a failed start leaves the digitizer fully off.
    UnloadDgtDriver();
    DgPortMessage(3);
    return -3;
  }
  // Bytes left from before the start would otherwise be read as packets.
  w32::PurgePortInput();
  DgSendCommand(kDgStart);
  gDgVars.digLastButton = 0;
  // Set last, because DigitizerPoll reads the port as soon as this is true.
  DgOn() = true;
  return 0;
}

int16_t DigitizerStep(const DigitizerState& input, int16_t divisor) {
  // While a button is held the point stays where it was pressed. It follows the pen again once the
  // button is released or another one is pressed.
  if (input.button == gDgVars.digLastButton && input.button != 0) return 0;
  // Raw counts are first taken from the origin and then scaled. With scale 2.0, divisor 10 and
  // origin 1000, a raw x of 1500 gives 0.2 * 500 = 100.
  const double s = gDgVars.digScale / (divisor == 0 ? 1 : divisor);
  const double dx = s * (static_cast<double>(input.x) - gDgVars.digOriginX);
  const double dy = s * (static_cast<double>(input.y) - gDgVars.digOriginY);
  const double dz = s * (static_cast<double>(input.z) - gDgVars.digOriginZ);
  const double c = std::cos(gDgVars.digAngle), n = std::sin(gDgVars.digAngle);
  // Turns the point back by the calibrated angle, so the calibrated direction becomes the x axis.
  // At 90 degrees an offset of 0, 100 gives x 100 and y 0. The height is only scaled.
  gDgVars.digX = dx * c + dy * n;
  gDgVars.digY = dy * c - dx * n;
  gDgVars.digZ = dz;
  gDgVars.digLastButton = input.button;
  return input.button != 0 && gDgVars.calibState == 0 ? input.button : 0;
}

void DigitizerPoll() {
  if (!DgOn()) return;
  // Every packet waiting is taken, so the point follows the pen; each new press posts its event.
  for (int i = 0; i < 64 && DgReadDigitizerInput() == 0; ++i) {
    const int16_t code = DigitizerStep(gDgState, DgDivisor());
    if (code != 0) {
      tb::PostEvent(tb::app3Evt, static_cast<uint32_t>(code));
      break;
    }
  }
}

int16_t GetDigitizerPoint(double* x, double* y, double* z) {
  // Hands out the result of the last step without reading the port. Each output may be nil.
  if (x != nullptr) *x = gDgVars.digX;
  if (y != nullptr) *y = gDgVars.digY;
  if (z != nullptr) *z = gDgVars.digZ;
  return gDgVars.digLastButton;
}

void CalibrateOrigin(int32_t x, int32_t y, int32_t z) {
  // Kept in raw counts, so a later change of scale or angle does not move the origin.
  gDgVars.digOriginX = x;
  gDgVars.digOriginY = y;
  gDgVars.digOriginZ = z;
}

void CalibrateDirection(int32_t x, int32_t y) {
  // Measured from the stored origin, so the origin has to be calibrated first; setting it later
  // does not correct the angle. A click on the origin itself has no direction and gives angle 0.
  const double dx = static_cast<double>(x) - gDgVars.digOriginX;
  const double dy = static_cast<double>(y) - gDgVars.digOriginY;
  gDgVars.digAngle = std::fabs(dx) >= 0.0001 || std::fabs(dy) >= 0.0001 ? std::atan2(dy, dx) : 0.0;
}

bool CalibrateScale(double metres, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t divisor) {
  const double div = divisor == 0 ? 1.0 : divisor;
  const double dx = (static_cast<double>(x2) - x1) / div;
  const double dy = (static_cast<double>(y2) - y1) / div;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (!(d > 0.0) || !std::isfinite(metres) || !(metres > 0.0)) return false;
  // The scale is millimetres per count after the divisor. Points 5000 counts apart with divisor 10
  // give d = 500, so 1 metre makes the scale 2.0. DigitizerStep applies the same divisor, which
  // brings those 5000 counts back to 1000.
  gDgVars.digScale = metres * 1000.0 / d;
  return true;
}

void NoDriverAlert(bool digitizer) {
  if (!digitizer) return;
  if (OpenDlg(kDgNoDigitizerDlg, kPlaceCentred) != nullptr) {
    ShowDlg();
    int16_t hit = 0;
    // Only item 1 closes the alert.
    do {
      tb::ModalDialog(GetDlgFilter(), &hit);
    } while (hit != 1);
  }
  CloseDlg();
}

void DigitizerSetupDialog() {
  if (!gDgVars.digAvailable) {
    NoDriverAlert(true);
    return;
  }
  if (OpenDlg(kDgSetupDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return;
  }
  const int16_t oldMode = gDgVars.digMode;
  const double oldScale = gDgVars.digScale;
  // The factor as the field holds it after showing the scale.
  bool scaleCalibrated = false;
  double shownFactor = 0.0;
  const auto showFactor = [&shownFactor] {
    // The value is read back after being set because the field may round it. Comparing with the
    // rounded value later tells a typed factor from an untouched one.
    SetDItemValue(7, false, gDgVars.digScale);
    shownFactor = GetDItemValue(7);
  };
  showFactor();
  DgSetupItemStates();
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1 || hit == 2) break;
    int16_t calib = 0;
    switch (hit) {
      case 5:
        DgDigitizerSettingsDialog();
        // The settings dialog can reset the scale to its default, so the field is filled again.
        showFactor();
        break;
      case 8: calib = kDgDirectionDlg; break;
      case 9: calib = kDgOriginDlg; break;
      case 10: calib = kDgScaleDlg; break;
      case 11:
        if (gDgVars.digMode == kDgTabletMode) gDgVars.digMode = 1;
        break;
      case 12:
        if (gDgVars.tabletPresent) gDgVars.digMode = kDgTabletMode;
        break;
      default: break;
    }
    if (calib != 0) {
      // The calibration state is 1 for the origin, 2 for the direction and 3 for the scale. The
      // scale needs two clicks, the others one.
      const bool done = DgRunCalibDialog(calib, calib == kDgOriginDlg ? 1 : calib == kDgDirectionDlg ? 2 : 3,
                                       calib == kDgScaleDlg ? 2 : 1);
      if (done) showFactor();
      scaleCalibrated = scaleCalibrated || (done && calib == kDgScaleDlg);
    }
    // Run after each item hit, since the mode, the driver or the settings may have changed.
    DgSetupItemStates();
  }
  if (hit == 1) {
    // A factor the user typed replaces the scale; the one shown (rounded to the field's places) does
    // not, so a calibration keeps its full precision.
    const double factor = GetDItemValue(7);
    if (factor != shownFactor && std::isfinite(factor) && factor > 0.0) gDgVars.digScale = factor;
  } else {
    // Cancel restores the kind and the factor; the calibrations made stay.
    gDgVars.digMode = oldMode;
    if (!scaleCalibrated) gDgVars.digScale = oldScale;
  }
  CloseDlg();
  // Packets that arrived while the dialog was open are dropped, so old clicks do not turn into
  // presses in the next poll.
  if (DgOn()) w32::PurgePortInput();
  gDgVars.digLastButton = 0;
}
