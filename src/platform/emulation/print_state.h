// The emulation's print state: the printer names, the paper and its margins, the orientation and
// resolution, and the output switches. PrintDefault makes print records from it; the program stores
// it in its preferences file through GetPrintPrefs and SetPrintPrefs.
//
// Stored form (the program's byte order): int32 version, int32 length (the whole record), then the
// fields of PrintPrefsRecord. SetPrintPrefs refuses anything that is not exactly such a record with
// sound values, and then changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/types.h"

namespace w32 {
struct PRINTDLGA;  // platform/win32/print_dialogs.h
}

namespace emu {

constexpr int32_t kPrintPrefsVersion = 1;
constexpr int kPrinterNameSize = 64;

struct PrintPrefsRecord {
  int32_t version;
  int32_t length;
  char driverName[kPrinterNameSize];
  char deviceName[kPrinterNameSize];
  char outputName[kPrinterNameSize];
  int32_t paperWidth;   // tenths of a millimetre, portrait
  int32_t paperHeight;
  int32_t margins[4];   // top, left, bottom, right, tenths of a millimetre
  int16_t resolution;   // dots per inch, 72 to 2400
  int16_t orientation;  // 0 portrait, 1 landscape
  uint8_t ditherOnPrinter;
  uint8_t allColorsToBlack;
  uint8_t usePrinterRes;
  uint8_t reserved;
};
static_assert(sizeof(PrintPrefsRecord) == 232 && offsetof(PrintPrefsRecord, paperWidth) == 200 &&
              offsetof(PrintPrefsRecord, resolution) == 224);

// Output switches the program reads and sets (also in the print state).
extern uint8_t ditherOnPrinter;
extern uint8_t usePrinterRes;
extern uint8_t allColorsToBlack;  // also in ui_settings.h, which draws with it
extern char driverName[kPrinterNameSize];
extern char deviceName[kPrinterNameSize];
extern char outputName[kPrinterNameSize];

// The colour depth of the printer's pages (bits per pixel x planes): 24, since every page is drawn
// into a PDF surface of 8-bit red, green and blue, whichever printer gets the document.
int16_t PrinterColourBits();
// The resolutions the printer offers as horizontal and vertical dots per inch (pairs), at most max
// of them into out; the count.
int16_t PrinterResolutions(int16_t (*out)[2], int16_t max);

// The printer that only prints to files: its device name, always among the printers.
constexpr const char* kFilePrinter = "File";
// The printers of this computer: the file printer first, then the spooler's queues as `lpstat -e`
// lists them (run without a shell; none when it cannot run). A queue of the file printer's name, or
// one too long for the device name, cannot be chosen and is left out.
std::vector<std::string> AvailablePrinters();
// The printer a device mode's name stands for: the printer of that name, else, for a name of 31
// characters (a longer one cut to fit dmDeviceName), the one printer whose name begins with it;
// empty when there is none (or several).
std::string PrinterOfDeviceName(const std::string& name);
// True when the chosen printer (deviceName) can take a document now: the file printer always, a
// queue while the spooler lists it.
bool ChosenPrinterAvailable();
// The printer becomes the chosen one (deviceName, with its driver and output names); false, and
// nothing changed, for a name that does not fit or holds control characters.
bool SetChosenPrinter(const std::string& name);

// With data nil, *size gets the bytes needed; otherwise *size must be at least that and the record
// is written (and *size set to its length). False for a nil size or a buffer too small.
tb::Boolean GetPrintPrefs(int32_t* size, void* data);
tb::Boolean SetPrintPrefs(int32_t size, const void* data);
// The record as it is now (version and length filled).
PrintPrefsRecord CurrentPrintPrefs();
// The print state's device mode: a block of one DEVMODEA (156 bytes, no driver extra) holding the
// chosen printer's name (cut to 31 characters), the resolution as print quality and vertical
// resolution, the orientation, one copy and the field bits of those. The print state keeps it up to
// date in place whenever it changes; nil until the emulation starts or the state is first set. A program that puts
// a block of its own here hands it to SetDevMode, which fills it from the state as well.
extern tb::Handle hPrnDevMode;
// Makes hPrnDevMode from the state when there is none yet (the emulation's start calls it).
void FillPrnDevMode();
// A device mode block becomes the print state: a print quality (DM_PRINTQUALITY) and a vertical
// resolution (DM_YRESOLUTION) become its resolution, through the checks of SetPrintPrefs (the two,
// when both are given, must be equal), and a device name that stands for one of the printers
// (PrinterOfDeviceName) makes it the chosen printer (another name leaves the choice as it is). Then hPrnDevMode is filled from the state. False, and nothing changed, for a nil
// or short block, a dmSize below 156 or a dmSize plus dmDriverExtra past the block's end, a device
// name without its zero, or values the print state cannot take.
bool SetDevMode(tb::Handle devMode);
// The emulation's Print dialog: PrintDlgA with the owner set to the dialog parent window.
int16_t MyPrintDlg(w32::PRINTDLGA* pd);
// A4 portrait, margins of 6.4 mm, 300 dots per inch, the default printer names and switches.
void ResetPrintState();

}  // namespace emu
