/*
 * Keeps the chosen printer, paper and print flags as shared globals and moves them in and out as
 * one record. CurrentPrintPrefs gathers the state, SetPrintPrefs checks a whole record before it
 * stores any of it, and SetDevMode goes through both to take over a device mode block. SyncDevMode
 * rebuilds hPrnDevMode from the state after the printer or paper has been set here, so the handle
 * follows the globals and not the other way round.
 */
#include "platform/emulation/print_state.h"

#include <algorithm>
#include <cstring>

#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/print_dialogs.h"
#include "platform/win32/serial_ports.h"

namespace emu {

uint8_t ditherOnPrinter = 0;
uint8_t usePrinterRes = 0;
char driverName[kPrinterNameSize] = "Murvidax Print";
char deviceName[kPrinterNameSize] = "File";
char outputName[kPrinterNameSize] = "FILE:";
// Made by the first SyncDevMode and then rewritten in place, so the handle value others hold stays
// the same.
tb::Handle hPrnDevMode = nullptr;

namespace {

// Lengths are in tenths of a millimetre: 2100 by 2970 is A4, and a margin of 64 is 6.4 mm.
struct Paper {
  int32_t width = 2100;
  int32_t height = 2970;
  // Margins 0 and 2 are taken off the height, 1 and 3 off the width.
  int32_t margins[4] = {64, 64, 64, 64};
  int16_t resolution = 300;
  int16_t orientation = 0;
};
Paper gPaper;

bool NameSound(const char* name) {
  // The search for the zero comes first so that the loop cannot run past a buffer without one. An
  // empty name passes.
  const void* end = std::memchr(name, 0, kPrinterNameSize);
  if (end == nullptr) return false;
  for (const char* p = name; p != end; ++p) {
    if (static_cast<unsigned char>(*p) < 32) return false;
  }
  return true;
}

// Paper of 1 cm to 2 m a side, margins that leave at least 1 cm, and a page that fits the 16-bit
// coordinates of a print record at the resolution.
bool PaperSound(const PrintPrefsRecord& r) {
  if (r.resolution < 72 || r.resolution > 2400 || (r.orientation != 0 && r.orientation != 1)) return false;
  if (r.paperWidth < 100 || r.paperHeight < 100 || r.paperWidth > 20000 || r.paperHeight > 20000) return false;
  for (int32_t m : r.margins) {
    if (m < 0 || m > 10000) return false;
  }
  if (r.margins[1] + r.margins[3] > r.paperWidth - 100 || r.margins[0] + r.margins[2] > r.paperHeight - 100) {
    return false;
  }
  // 254 tenths of a millimetre make an inch: A4 at 300 dots gives 2970 * 300 / 254 = 3507, while
  // at 2400 dots a side may be at most 3467, just under 347 mm.
  const int64_t longest = r.paperWidth > r.paperHeight ? r.paperWidth : r.paperHeight;
  return longest * r.resolution / 254 <= 32767;
}

constexpr const char* kFileOutput = "FILE:";
constexpr const char* kSpoolerOutput = "SPOOLER:";

// hPrnDevMode rewritten in place from the state (made when there is none).
void SyncDevMode() {
  w32::DEVMODEA dm{};
  // A name longer than the field is cut, and the zeroed block keeps its terminator;
  // PrinterOfDeviceName finds the full name again.
  const size_t n = std::min<size_t>(std::strlen(deviceName), sizeof dm.dmDeviceName - 1);
  std::memcpy(dm.dmDeviceName, deviceName, n);
  dm.dmSpecVersion = w32::DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  dm.dmFields = w32::DM_ORIENTATION | w32::DM_COPIES | w32::DM_PRINTQUALITY | w32::DM_YRESOLUTION;
  dm.dmOrientation = gPaper.orientation == 1 ? w32::DMORIENT_LANDSCAPE : w32::DMORIENT_PORTRAIT;
  dm.dmCopies = 1;
  dm.dmPrintQuality = gPaper.resolution;
  dm.dmYResolution = gPaper.resolution;
  if (hPrnDevMode == nullptr) {
    hPrnDevMode = tb::NewHandle(sizeof dm);
    if (hPrnDevMode == nullptr) return;
  } else if (tb::GetHandleSize(hPrnDevMode) != static_cast<tb::Size>(sizeof dm)) {
    // Whether the resize worked is read back from the size; without room the old contents stay.
    tb::SetHandleSize(hPrnDevMode, sizeof dm);
    if (tb::GetHandleSize(hPrnDevMode) != static_cast<tb::Size>(sizeof dm)) return;
  }
  std::memcpy(*hPrnDevMode, &dm, sizeof dm);
}

}  // namespace

std::vector<std::string> AvailablePrinters() {
  // The file printer is put first and is there even with no queues; ChosenPrinterAvailable relies
  // on that when it starts at begin() + 1.
  std::vector<std::string> out{kFilePrinter};
  for (std::string& q : w32::ListSpoolerQueues()) {
    if (q != kFilePrinter && q.size() < static_cast<size_t>(kPrinterNameSize)) out.push_back(std::move(q));
  }
  return out;
}

std::string PrinterOfDeviceName(const std::string& name) {
  constexpr size_t kCut = 31;  // dmDeviceName holds 31 characters and the zero
  if (name.empty()) return {};
  std::string found;
  for (const std::string& p : AvailablePrinters()) {
    if (p == name) return p;
    if (name.size() == kCut && p.size() > kCut && p.compare(0, kCut, name) == 0) {
      // Two longer queues that share these 31 characters cannot be told apart, so the answer is
      // empty instead of a guess.
      if (!found.empty()) return {};
      found = p;
    }
  }
  return found;
}

bool ChosenPrinterAvailable() {
  if (std::strcmp(deviceName, kFilePrinter) == 0) return true;
  const std::vector<std::string> printers = AvailablePrinters();
  return std::find(printers.begin() + 1, printers.end(), std::string(deviceName)) != printers.end();
}

bool SetChosenPrinter(const std::string& name) {
  if (name.empty() || name.size() >= static_cast<size_t>(kPrinterNameSize)) return false;
  for (char ch : name) {
    if (static_cast<unsigned char>(ch) < 32) return false;
  }
  std::memcpy(deviceName, name.c_str(), name.size() + 1);
  // The output name depends on the printer, so the two must be set together.
  std::strcpy(outputName, name == kFilePrinter ? kFileOutput : kSpoolerOutput);
  SyncDevMode();
  return true;
}

int16_t PrinterColourBits() { return 24; }

int16_t PrinterResolutions(int16_t (*out)[2], int16_t max) {
  constexpr int16_t kOffered[][2] = {{300, 300}, {600, 600}};
  int16_t n = 0;
  for (const auto& r : kOffered) {
    if (out == nullptr || n >= max) break;
    out[n][0] = r[0];
    out[n][1] = r[1];
    ++n;
  }
  return n;
}

PrintPrefsRecord CurrentPrintPrefs() {
  // Zeroed first, so reserved is 0 as SetPrintPrefs demands.
  PrintPrefsRecord r{};
  r.version = kPrintPrefsVersion;
  r.length = sizeof r;
  std::memcpy(r.driverName, driverName, kPrinterNameSize);
  std::memcpy(r.deviceName, deviceName, kPrinterNameSize);
  std::memcpy(r.outputName, outputName, kPrinterNameSize);
  r.driverName[kPrinterNameSize - 1] = r.deviceName[kPrinterNameSize - 1] = r.outputName[kPrinterNameSize - 1] = 0;
  r.paperWidth = gPaper.width;
  r.paperHeight = gPaper.height;
  std::memcpy(r.margins, gPaper.margins, sizeof r.margins);
  r.resolution = gPaper.resolution;
  r.orientation = gPaper.orientation;
  // The globals can hold any non-zero value for "on", but SetPrintPrefs refuses flags above 1.
  r.ditherOnPrinter = ditherOnPrinter != 0;
  r.allColorsToBlack = allColorsToBlack != 0;
  r.usePrinterRes = usePrinterRes != 0;
  return r;
}

tb::Boolean GetPrintPrefs(int32_t* size, void* data) {
  if (size == nullptr) return tb::kFalse;
  constexpr auto kSize = static_cast<int32_t>(sizeof(PrintPrefsRecord));
  // A call without a buffer asks for the size; a second call passes it back with room for the
  // record.
  if (data == nullptr) {
    *size = kSize;
    return tb::kTrue;
  }
  if (*size < kSize) return tb::kFalse;
  const PrintPrefsRecord r = CurrentPrintPrefs();
  std::memcpy(data, &r, sizeof r);
  *size = kSize;
  return tb::kTrue;
}

tb::Boolean SetPrintPrefs(int32_t size, const void* data) {
  if (data == nullptr || size != static_cast<int32_t>(sizeof(PrintPrefsRecord))) return tb::kFalse;
  PrintPrefsRecord r;
  std::memcpy(&r, data, sizeof r);
  if (r.version != kPrintPrefsVersion || r.length != size) return tb::kFalse;
  if (!NameSound(r.driverName) || !NameSound(r.deviceName) || !NameSound(r.outputName)) return tb::kFalse;
  if (r.ditherOnPrinter > 1 || r.allColorsToBlack > 1 || r.usePrinterRes > 1 || r.reserved != 0) return tb::kFalse;
  if (!PaperSound(r)) return tb::kFalse;
  // Nothing above touches the globals, so a refused record leaves the old settings whole.
  std::memcpy(driverName, r.driverName, kPrinterNameSize);
  std::memcpy(deviceName, r.deviceName, kPrinterNameSize);
  std::memcpy(outputName, r.outputName, kPrinterNameSize);
  gPaper.width = r.paperWidth;
  gPaper.height = r.paperHeight;
  std::memcpy(gPaper.margins, r.margins, sizeof gPaper.margins);
  gPaper.resolution = r.resolution;
  gPaper.orientation = r.orientation;
  ditherOnPrinter = r.ditherOnPrinter;
  allColorsToBlack = r.allColorsToBlack;
  usePrinterRes = r.usePrinterRes;
  SyncDevMode();
  return tb::kTrue;
}

void FillPrnDevMode() {
  if (hPrnDevMode == nullptr) SyncDevMode();
}

bool SetDevMode(tb::Handle devMode) {
  if (devMode == nullptr || *devMode == nullptr) return false;
  const tb::Size size = tb::GetHandleSize(devMode);
  if (size < static_cast<tb::Size>(sizeof(w32::DEVMODEA))) return false;
  w32::DEVMODEA dm;
  std::memcpy(&dm, *devMode, sizeof dm);
  if (dm.dmSize < sizeof dm || static_cast<tb::Size>(dm.dmSize) + dm.dmDriverExtra > size) return false;
  if (std::memchr(dm.dmDeviceName, 0, sizeof dm.dmDeviceName) == nullptr) return false;
  // Starting from the current settings keeps the paper size, margins and flags through the round
  // trip.
  PrintPrefsRecord r = CurrentPrintPrefs();
  // 0 means no resolution was given. 600 in either field is taken; 600 and 300 together are
  // refused, as one number serves both directions.
  int16_t resolution = 0;
  if (dm.dmFields & w32::DM_PRINTQUALITY) {
    if (dm.dmPrintQuality <= 0) return false;
    resolution = dm.dmPrintQuality;
  }
  if (dm.dmFields & w32::DM_YRESOLUTION) {
    if (dm.dmYResolution <= 0 || (resolution != 0 && dm.dmYResolution != resolution)) return false;
    resolution = dm.dmYResolution;
  }
  if (resolution != 0) r.resolution = resolution;
  const std::string name = PrinterOfDeviceName(reinterpret_cast<const char*>(dm.dmDeviceName));
  // An unknown or ambiguous name keeps the current printer.
  if (!name.empty() && name != r.deviceName) {
    std::memset(r.deviceName, 0, sizeof r.deviceName);
    std::memcpy(r.deviceName, name.c_str(), name.size());
    std::memset(r.outputName, 0, sizeof r.outputName);
    std::strcpy(r.outputName, name == kFilePrinter ? kFileOutput : kSpoolerOutput);
  }
  // The same checks apply as for a record, so a resolution that makes the page too large is
  // refused here.
  if (!SetPrintPrefs(static_cast<int32_t>(sizeof r), &r)) return false;
  return true;
}

int16_t MyPrintDlg(w32::PRINTDLGA* pd) {
  if (pd != nullptr) pd->hwndOwner = GetDialogParentWindow();
  return static_cast<int16_t>(w32::PrintDlgA(pd) != 0);
}

void ResetPrintState() {
  gPaper = Paper{};
  ditherOnPrinter = 0;
  usePrinterRes = 0;
  allColorsToBlack = 0;
  std::strcpy(driverName, "Murvidax Print");
  std::strcpy(deviceName, kFilePrinter);
  std::strcpy(outputName, kFileOutput);
  // Last, so that the block carries the defaults just set.
  SyncDevMode();
}

}  // namespace emu
