// The common Print dialog, as a modal dialog of the layer, with the device mode and device names
// blocks it reads and returns, and the printer's capabilities (its information context: gdi_dc.h).
//
// Global memory blocks (HGLOBAL) are movable blocks of the toolbox memory: NewHandle, GetHandleSize
// and DisposeHandle stand for GlobalAlloc, GlobalSize and GlobalFree, and a handle's block is its
// locked memory. A block the dialog makes (hDevMode when nil was passed, hDevNames) belongs to the
// caller, who disposes of it.
//
// With PD_ENABLEPRINTTEMPLATE the 'WDLG' template lpPrintTemplateName of hInstance's resource chain
// (by number through MAKEINTRESOURCEA, or by name) is the whole dialog and holds the standard items
// under their ids (kPd... below); without it the layer builds a dialog of the standard items. A
// dialog's resource id (what the test rig answers) is the template's id.
//
// The layer runs the standard items: the printer list (the printers of the print state, the file
// printer under the title of the caller's string 5502), the chosen one that of hDevNames, else of
// hDevMode, else the print state's; the All, Selection and Pages radio buttons, the From, To and Copies
// fields and Print to file (dimmed by PD_DISABLEPRINTTOFILE, hidden by PD_HIDEPRINTTOFILE). Choosing
// the file printer checks and dims Print to file; PD_NOSELECTION
// dims Selection, PD_NOPAGENUMS dims Pages with From and To; typing into From or To chooses Pages.
// The print quality list (kPdQuality) belongs to the hook: it fills the rows, each with its dots per
// inch as the row's value, and on OK the chosen row's value becomes the returned dmPrintQuality.
//
// With PD_ENABLEPRINTHOOK the hook gets every message first; a non-zero answer means it took the
// message and the layer does nothing more with it. WM_INITDIALOG (lParam: the record) goes to the
// hook after the layer has set its items up.
//
// OK with Pages chosen needs nMinPage <= From <= To <= nMaxPage (else a beep, the field is selected
// and the dialog stays open); Copies must be 1 to 999. Then the record gets Flags with PD_PAGENUMS,
// PD_SELECTION and PD_PRINTTOFILE as chosen, nFromPage, nToPage and nCopies, hDevMode (the passed
// block rewritten, or a new one: the chosen printer's name, dmPrintQuality, dmYResolution, dmCopies
// and their field bits) and hDevNames (the passed block rewritten, or a new one: DEVNAMES, then the
// driver, device and output names, each ended by a zero), and PrintDlgA answers TRUE. Cancel, Escape and the close box answer
// FALSE with CommDlgExtendedError 0, and so does a hook that ends the dialog itself; a bad record (nil, wrong lStructSize, PD_PRINTSETUP,
// PD_RETURNDC, a missing or damaged template, unsound passed blocks) answers FALSE with the error.
// Every size and offset read from a passed block is checked against the block's size first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/gdi_types.h"

namespace w32 {

using HGLOBAL = tb::Handle;
using LPPRINTHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
using LPSETUPHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct PRINTDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_NOWARNING = 0x00000080;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_SHOWHELP = 0x00000800;
constexpr DWORD PD_ENABLEPRINTHOOK = 0x00001000;
constexpr DWORD PD_ENABLESETUPHOOK = 0x00002000;
constexpr DWORD PD_ENABLEPRINTTEMPLATE = 0x00004000;
constexpr DWORD PD_ENABLESETUPTEMPLATE = 0x00008000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;

// The device mode in its published layout; dmSize is sizeof(DEVMODEA) and dmDriverExtra the bytes of
// the driver's own that follow it in the block.
struct DEVMODEA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  int16_t dmOrientation;
  int16_t dmPaperSize;
  int16_t dmPaperLength;
  int16_t dmPaperWidth;
  int16_t dmScale;
  int16_t dmCopies;
  int16_t dmDefaultSource;
  int16_t dmPrintQuality;
  int16_t dmColor;
  int16_t dmDuplex;
  int16_t dmYResolution;
  int16_t dmTTOption;
  int16_t dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEA) == 156 && offsetof(DEVMODEA, dmFields) == 40 &&
              offsetof(DEVMODEA, dmPrintQuality) == 58 && offsetof(DEVMODEA, dmYResolution) == 64 &&
              offsetof(DEVMODEA, dmFormName) == 70 && offsetof(DEVMODEA, dmBitsPerPel) == 104);

constexpr WORD DM_SPECVERSION = 0x0401;
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMORIENT_LANDSCAPE = 2;

// The header of a device names block; the names follow, each offset counted in bytes from the
// block's start. wDefault is DN_DEFAULTPRN when the names are those of the default printer.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
static_assert(sizeof(DEVNAMES) == 8);
constexpr WORD DN_DEFAULTPRN = 0x0001;

// The standard items.
constexpr int kPdOk = 1;
constexpr int kPdCancel = 2;
constexpr int kPdAll = 1056;        // rad1
constexpr int kPdSelection = 1057;  // rad2
constexpr int kPdPages = 1058;      // rad3
constexpr int kPdFrom = 1152;       // edt1
constexpr int kPdTo = 1153;         // edt2
constexpr int kPdCopies = 1154;     // edt3
constexpr int kPdToFile = 1040;     // chx1
constexpr int kPdQuality = 1136;    // cmb1
constexpr int kPdPrinter = 1139;    // cmb4

// Extended errors (besides those of the file dialogs).
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD PDERR_SETUPFAILURE = 0x1001;
constexpr DWORD PDERR_INITFAILURE = 0x1006;  // a passed block is unsound, or no block could be made
constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_DNDMMISMATCH = 0x1009;

// Non-zero when the user confirmed (the record holds the choices); 0 for Cancel or an error
// (CommDlgExtendedError tells which; 0 for Cancel).
BOOL PrintDlgA(PRINTDLGA* pd);

// Checks the radio button chosen among the controls first..last of a dialog box up and unchecks
// the others.
BOOL CheckRadioButton(HWND dialog, int first, int last, int chosen);

// Capabilities of DeviceCapabilitiesA.
constexpr WORD DC_ENUMRESOLUTIONS = 13;  // pairs of LONGs: horizontal, vertical dots per inch

// The printer device (a printer of the print state) answers a capability: with out nil the count of
// entries, else the entries written to out (the caller gives room for the count) and their count;
// -1 for a printer that is not known, an empty name or a capability not answered.
LONG DeviceCapabilitiesA(LPCSTR device, LPCSTR port, WORD capability, char* out, const DEVMODEA* devMode);

}  // namespace w32
