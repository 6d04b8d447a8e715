#include "platform/win32/print_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emulation/print_state.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/template_builder.h"

namespace w32 {
namespace {

constexpr DWORD kChild = kSysChild;
constexpr DWORD kRadio = kChild | 0x0004;  // BS_RADIOBUTTON: the dialog checks the one clicked
constexpr DWORD kDropList = kChild | CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr int kStatic = 0xFFFF;
constexpr int16_t kFilePrinterTitle = 5502;  // 'STR ' of the caller's resources
constexpr int kMaxCopies = 999;

std::string StandardTemplate() {
  const SysControl controls[] = {
      {kStatic, 0x82, kChild, 7, 8, 40, 10, "Printer:"},
      {kPdPrinter, 0x85, kDropList, 50, 6, 200, 80, ""},
      {kPdToFile, 0x80, kChild | BS_AUTOCHECKBOX, 50, 22, 100, 10, "Print to file"},
      {kStatic, 0x82, kChild, 7, 40, 80, 10, "Print range"},
      {kPdAll, 0x80, kRadio, 14, 52, 60, 10, "All"},
      {kPdSelection, 0x80, kRadio, 14, 64, 60, 10, "Selection"},
      {kPdPages, 0x80, kRadio, 14, 76, 34, 10, "Pages"},
      {kStatic, 0x82, kChild, 52, 77, 20, 10, "from:"},
      {kPdFrom, 0x81, kChild | WS_BORDER, 74, 75, 30, 12, ""},
      {kStatic, 0x82, kChild, 110, 77, 12, 10, "to:"},
      {kPdTo, 0x81, kChild | WS_BORDER, 124, 75, 30, 12, ""},
      {kStatic, 0x82, kChild, 170, 52, 34, 10, "Copies:"},
      {kPdCopies, 0x81, kChild | WS_BORDER, 206, 50, 30, 12, ""},
      {kStatic, 0x82, kChild, 7, 98, 60, 10, "Print quality:"},
      {kPdQuality, 0x85, kDropList, 70, 96, 100, 60, ""},
      {kPdOk, 0x80, kChild | BS_DEFPUSHBUTTON, 140, 124, 50, 14, "OK"},
      {kPdCancel, 0x80, kChild, 200, 124, 50, 14, "Cancel"},
  };
  return BuildSysTemplate(controls, static_cast<int>(std::size(controls)), 258, 146);
}

// The caller's template: the 'WDLG' resource of the instance's file (nil: of the resource chain),
// by number or by name; its resource id (0 for one named by a text).
bool CallerTemplate(HINSTANCE instance, LPCSTR name, std::string* bytes, int16_t* resId) {
  const auto number = reinterpret_cast<uintptr_t>(name);
  if (name == nullptr || (number >= 0x8000 && (number < 0x10000 || std::strlen(name) > 255))) return false;
  const int16_t file = instance == nullptr ? 0 : GetModuleResFile(instance);
  if (instance != nullptr && file <= 0) return false;
  const int16_t saved = tb::CurResFile();
  if (instance != nullptr) tb::UseResFile(file);
  const tb::ResType type = tb::FourCC("WDLG");
  tb::Handle h = nullptr;
  if (number < 0x8000) {
    const auto id = static_cast<int16_t>(number);
    h = instance != nullptr ? tb::Get1Resource(type, id) : tb::GetResource(type, id);
    *resId = id;
  } else {
    tb::Str255 pname;
    tb::CopyCStringToPascal(name, pname);
    h = instance != nullptr ? tb::Get1NamedResource(type, pname) : tb::GetNamedResource(type, pname);
    *resId = 0;
  }
  if (instance != nullptr) tb::UseResFile(saved);
  if (h == nullptr || *h == nullptr) return false;
  bytes->assign(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  return true;
}

// A device mode block the caller passed, copied out once checked: at least one DEVMODEA, its dmSize
// no smaller and dmSize plus dmDriverExtra within the block, the device name ended by a zero.
bool ReadDevMode(HGLOBAL h, DEVMODEA* out) {
  if (h == nullptr || *h == nullptr) return false;
  const tb::Size size = tb::GetHandleSize(h);
  if (size < static_cast<tb::Size>(sizeof(DEVMODEA))) return false;
  std::memcpy(out, *h, sizeof *out);
  if (out->dmSize < sizeof(DEVMODEA) || static_cast<tb::Size>(out->dmSize) + out->dmDriverExtra > size) return false;
  return std::memchr(out->dmDeviceName, 0, sizeof out->dmDeviceName) != nullptr;
}

// The device name of a device names block the caller passed: each offset past the header and
// inside the block, each name ended by a zero inside it; false for anything else.
bool ReadDevNames(HGLOBAL h, std::string* device) {
  if (h == nullptr || *h == nullptr) return false;
  const tb::Size size = tb::GetHandleSize(h);
  if (size < static_cast<tb::Size>(sizeof(DEVNAMES))) return false;
  const char* p = *h;
  DEVNAMES dn;
  std::memcpy(&dn, p, sizeof dn);
  for (WORD at : {dn.wDriverOffset, dn.wDeviceOffset, dn.wOutputOffset}) {
    if (at < sizeof(DEVNAMES) || static_cast<tb::Size>(at) >= size) return false;
    if (std::memchr(p + at, 0, static_cast<size_t>(size - at)) == nullptr) return false;
  }
  device->assign(p + dn.wDeviceOffset);
  return true;
}

struct Run {
  PRINTDLGA* pd = nullptr;
  HWND dialog = nullptr;
  std::vector<std::string> printers;  // the rows of the printer list, in order
  std::string chosen;                 // the printer chosen when the dialog opens
  bool toFile = false;                // Print to file as passed or last clicked (for a queue)
  bool accepted = false;              // OK took the choices (a hook ending the dialog takes none)
};

Run* gRun = nullptr;

UINT_PTR CallHook(UINT message, WPARAM wParam, LPARAM lParam) {
  PRINTDLGA* pd = gRun->pd;
  if (pd->lpfnPrintHook == nullptr || !(pd->Flags & PD_ENABLEPRINTHOOK)) return 0;
  return pd->lpfnPrintHook(gRun->dialog, message, wParam, lParam);
}

HWND Item(int id) { return GetDlgItem(gRun->dialog, id); }

void SetNumber(int id, long value) {
  if (Item(id) != nullptr) SetWindowTextA(Item(id), std::to_string(value).c_str());
}

// The field's text as a whole number; false for an empty field, other characters or a number
// above 65535.
bool FieldNumber(int id, long* value) {
  char text[32] = "";
  if (Item(id) == nullptr) return false;
  GetWindowTextA(Item(id), text, sizeof text);
  const size_t n = std::strlen(text);
  if (n == 0 || n > 5) return false;
  long v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (v > 65535) return false;
  *value = v;
  return true;
}

void ChooseRange(int id) {
  for (int r : {kPdAll, kPdSelection, kPdPages}) {
    if (Item(r) != nullptr) CheckDlgButton(gRun->dialog, r, r == id ? BST_CHECKED : BST_UNCHECKED);
  }
}

// The range the buttons show: All when it is checked (a hook may have checked it beside another),
// then Pages, then Selection.
DWORD RangeChosen() {
  if (Item(kPdAll) != nullptr && IsDlgButtonChecked(gRun->dialog, kPdAll)) return PD_ALLPAGES;
  if (Item(kPdPages) != nullptr && IsDlgButtonChecked(gRun->dialog, kPdPages)) return PD_PAGENUMS;
  if (Item(kPdSelection) != nullptr && IsDlgButtonChecked(gRun->dialog, kPdSelection)) return PD_SELECTION;
  return PD_ALLPAGES;
}

std::string PrinterChosen() {
  HWND list = Item(kPdPrinter);
  if (list == nullptr) return gRun->chosen;
  const LRESULT row = SendMessageA(list, CB_GETCURSEL, 0, 0);
  if (row < 0 || static_cast<size_t>(row) >= gRun->printers.size()) return gRun->chosen;
  return gRun->printers[static_cast<size_t>(row)];
}

// The file printer prints only to a file: Print to file is checked and dimmed while it is chosen;
// for a queue it shows the choice passed or last made.
void ShowPrinter() {
  HWND toFile = Item(kPdToFile);
  if (toFile == nullptr) return;
  const bool file = PrinterChosen() == emu::kFilePrinter;
  CheckDlgButton(gRun->dialog, kPdToFile, file || gRun->toFile ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(toFile, !file && !(gRun->pd->Flags & PD_DISABLEPRINTTOFILE));
}

// The caller's title of the file printer: its string of the instance's file (nil: of the resource
// chain), else the printer's own name.
std::string FilePrinterTitle(HINSTANCE instance) {
  const int16_t file = instance == nullptr ? 0 : GetModuleResFile(instance);
  tb::Handle s = nullptr;
  if (instance == nullptr) {
    s = tb::GetResource(tb::FourCC("STR "), kFilePrinterTitle);
  } else if (file > 0) {
    const int16_t saved = tb::CurResFile();
    tb::UseResFile(file);
    s = tb::Get1Resource(tb::FourCC("STR "), kFilePrinterTitle);
    tb::UseResFile(saved);
  }
  if (s == nullptr || *s == nullptr || tb::GetHandleSize(s) < 2) return emu::kFilePrinter;
  const auto length = static_cast<unsigned char>((*s)[0]);
  if (length == 0 || length + 1 > tb::GetHandleSize(s)) return emu::kFilePrinter;
  return std::string(*s + 1, length);
}

void SetUp() {
  PRINTDLGA* pd = gRun->pd;
  HWND dialog = gRun->dialog;
  if (!(pd->Flags & PD_ENABLEPRINTTEMPLATE)) SetWindowTextA(dialog, "Print");
  if (HWND list = Item(kPdPrinter)) {
    const std::string fileTitle = FilePrinterTitle(pd->hInstance);
    for (size_t i = 0; i < gRun->printers.size(); ++i) {
      const std::string& name = gRun->printers[i];
      SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name == emu::kFilePrinter ? fileTitle.c_str() : name.c_str()));
      if (name == gRun->chosen) SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
  }
  gRun->toFile = (pd->Flags & PD_PRINTTOFILE) != 0;
  ShowPrinter();
  tb::DialogPtr d = GetHWNDWindow(dialog);
  if (d != nullptr && Item(kPdToFile) != nullptr && (pd->Flags & PD_HIDEPRINTTOFILE)) tb::HideDialogItem(d, kPdToFile);
  const bool pages = (pd->Flags & PD_PAGENUMS) && !(pd->Flags & PD_NOPAGENUMS);
  const bool selection = (pd->Flags & PD_SELECTION) && !(pd->Flags & PD_NOSELECTION);
  ChooseRange(pages ? kPdPages : selection ? kPdSelection : kPdAll);
  if (Item(kPdSelection) != nullptr && (pd->Flags & PD_NOSELECTION)) EnableWindow(Item(kPdSelection), 0);
  for (int id : {kPdPages, kPdFrom, kPdTo}) {
    if (Item(id) != nullptr && (pd->Flags & PD_NOPAGENUMS)) EnableWindow(Item(id), 0);
  }
  SetNumber(kPdFrom, pd->nFromPage);
  SetNumber(kPdTo, pd->nToPage);
  SetNumber(kPdCopies, std::clamp<long>(pd->nCopies, 1, kMaxCopies));
}

// Refuses a field: a beep, its text selected for typing anew; the dialog stays.
void Refuse(int id) {
  MessageBeep(0);
  tb::DialogPtr d = GetHWNDWindow(gRun->dialog);
  if (d != nullptr) tb::SelectDialogItemText(d, static_cast<int16_t>(id), 0, 32767);
}

// The returned device mode: the passed block rewritten (its driver's bytes kept), or a new one
// from the print state's.
bool WriteDevMode(const std::string& printer, long copies) {
  PRINTDLGA* pd = gRun->pd;
  DEVMODEA dm{};
  if (pd->hDevMode != nullptr) {
    if (!ReadDevMode(pd->hDevMode, &dm)) return false;
  } else if (emu::hPrnDevMode == nullptr || !ReadDevMode(emu::hPrnDevMode, &dm)) {
    dm = DEVMODEA{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof dm;
  }
  std::memset(dm.dmDeviceName, 0, sizeof dm.dmDeviceName);
  std::memcpy(dm.dmDeviceName, printer.data(), std::min(printer.size(), sizeof dm.dmDeviceName - 1));
  dm.dmCopies = static_cast<int16_t>(copies);
  dm.dmFields |= DM_COPIES;
  HWND quality = Item(kPdQuality);
  if (quality != nullptr && SendMessageA(quality, CB_GETCOUNT, 0, 0) > 0) {
    const LRESULT row = SendMessageA(quality, CB_GETCURSEL, 0, 0);
    const LRESULT dpi = row == CB_ERR ? 0 : SendMessageA(quality, CB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    if (dpi > 0 && dpi <= 32767) {
      dm.dmPrintQuality = static_cast<int16_t>(dpi);
      dm.dmYResolution = static_cast<int16_t>(dpi);
      dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    }
  }
  if (pd->hDevMode == nullptr) {
    pd->hDevMode = tb::NewHandle(sizeof dm);
    if (pd->hDevMode == nullptr) return false;
  }
  std::memcpy(*pd->hDevMode, &dm, sizeof dm);
  return true;
}

// The device names: DEVNAMES, then the driver, device and output names; the passed block is
// rewritten (resized), else a new one is made.
bool WriteDevNames(const std::string& printer) {
  PRINTDLGA* pd = gRun->pd;
  const std::string driver = emu::driverName;
  const std::string output = printer == emu::kFilePrinter ? "FILE:" : "SPOOLER:";
  DEVNAMES dn{};
  dn.wDriverOffset = sizeof dn;
  dn.wDeviceOffset = static_cast<WORD>(dn.wDriverOffset + driver.size() + 1);
  dn.wOutputOffset = static_cast<WORD>(dn.wDeviceOffset + printer.size() + 1);
  dn.wDefault = printer == emu::deviceName ? DN_DEFAULTPRN : 0;
  std::string block(reinterpret_cast<const char*>(&dn), sizeof dn);
  block += driver + '\0' + printer + '\0' + output + '\0';
  if (pd->hDevNames == nullptr) pd->hDevNames = tb::NewHandle(static_cast<tb::Size>(block.size()));
  else tb::SetHandleSize(pd->hDevNames, static_cast<tb::Size>(block.size()));
  if (pd->hDevNames == nullptr || tb::GetHandleSize(pd->hDevNames) != static_cast<tb::Size>(block.size())) return false;
  std::memcpy(*pd->hDevNames, block.data(), block.size());
  return true;
}

void Accept() {
  PRINTDLGA* pd = gRun->pd;
  const DWORD range = RangeChosen();
  long from = pd->nFromPage, to = pd->nToPage;
  if (range == PD_PAGENUMS) {
    const bool fromSound = FieldNumber(kPdFrom, &from) && from >= pd->nMinPage && from <= pd->nMaxPage;
    if (!fromSound) return Refuse(kPdFrom);
    if (!FieldNumber(kPdTo, &to) || to < from || to > pd->nMaxPage) return Refuse(kPdTo);
  }
  long copies = std::clamp<long>(pd->nCopies, 1, kMaxCopies);
  if (Item(kPdCopies) != nullptr && (!FieldNumber(kPdCopies, &copies) || copies < 1 || copies > kMaxCopies)) {
    return Refuse(kPdCopies);
  }
  const std::string printer = PrinterChosen();
  const HGLOBAL passedMode = pd->hDevMode, passedNames = pd->hDevNames;
  if (!WriteDevMode(printer, copies) || !WriteDevNames(printer)) {
    // Blocks made for this answer go again; the passed ones stay the caller's.
    if (passedMode == nullptr && pd->hDevMode != nullptr) tb::DisposeHandle(pd->hDevMode);
    if (passedNames == nullptr && pd->hDevNames != nullptr) tb::DisposeHandle(pd->hDevNames);
    pd->hDevMode = passedMode;
    pd->hDevNames = passedNames;
    SetCommDlgError(PDERR_INITFAILURE);
    EndDialog(gRun->dialog, 0);
    return;
  }
  pd->Flags &= ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE);
  pd->Flags |= range;
  if (Item(kPdToFile) != nullptr && IsDlgButtonChecked(gRun->dialog, kPdToFile)) pd->Flags |= PD_PRINTTOFILE;
  if (range == PD_PAGENUMS) {
    pd->nFromPage = static_cast<WORD>(from);
    pd->nToPage = static_cast<WORD>(to);
  }
  pd->nCopies = static_cast<WORD>(copies);
  gRun->accepted = true;
  EndDialog(gRun->dialog, 1);
}

INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gRun == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    gRun->dialog = dialog;
    SetUp();
    CallHook(WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(gRun->pd));
    return 1;
  }
  if (CallHook(message, wParam, lParam) != 0) return 1;
  if (message == WM_CLOSE) {
    EndDialog(dialog, 0);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  switch (id) {
    case kPdOk: Accept(); break;
    case kPdCancel: EndDialog(dialog, 0); break;
    case kPdAll:
    case kPdSelection:
    case kPdPages: ChooseRange(id); break;
    case kPdFrom:
    case kPdTo:
      if (code == EN_CHANGE && Item(kPdPages) != nullptr && IsWindowEnabled(Item(kPdPages))) ChooseRange(kPdPages);
      break;
    case kPdPrinter:
      if (code == CBN_SELCHANGE) ShowPrinter();
      break;
    case kPdToFile: gRun->toFile = IsDlgButtonChecked(dialog, kPdToFile) == BST_CHECKED; break;
    default: break;
  }
  return 1;
}

}  // namespace

BOOL CheckRadioButton(HWND dialog, int first, int last, int chosen) {
  if (dialog == nullptr || first > last) return 0;
  for (int id = first; id <= last; ++id) {
    if (GetDlgItem(dialog, id) != nullptr) CheckDlgButton(dialog, id, id == chosen ? BST_CHECKED : BST_UNCHECKED);
  }
  return 1;
}

BOOL PrintDlgA(PRINTDLGA* pd) {
  SetCommDlgError(0);
  if (pd == nullptr || pd->lStructSize != sizeof(PRINTDLGA)) {
    SetCommDlgError(CDERR_STRUCTSIZE);
    return 0;
  }
  if (gRun != nullptr || (pd->Flags & (PD_PRINTSETUP | PD_RETURNDC))) {
    // One print dialog at a time; the setup variant and device contexts are not offered.
    SetCommDlgError(CDERR_INITIALIZATION);
    return 0;
  }
  Run run;
  run.pd = pd;
  run.printers = emu::AvailablePrinters();
  run.chosen = emu::deviceName;
  DEVMODEA dm{};
  if (pd->hDevMode != nullptr) {
    if (!ReadDevMode(pd->hDevMode, &dm)) {
      SetCommDlgError(PDERR_INITFAILURE);
      return 0;
    }
    const std::string name = emu::PrinterOfDeviceName(reinterpret_cast<const char*>(dm.dmDeviceName));
    if (!name.empty()) run.chosen = name;
  }
  if (pd->hDevNames != nullptr) {
    std::string name;
    if (!ReadDevNames(pd->hDevNames, &name)) {
      SetCommDlgError(PDERR_INITFAILURE);
      return 0;
    }
    if (std::find(run.printers.begin(), run.printers.end(), name) != run.printers.end()) run.chosen = name;
  }
  if (std::find(run.printers.begin(), run.printers.end(), run.chosen) == run.printers.end()) {
    run.chosen = run.printers.empty() ? std::string() : run.printers.front();
  }
  std::string bytes;
  int16_t resId = 0;
  if (pd->Flags & PD_ENABLEPRINTTEMPLATE) {
    if (!CallerTemplate(pd->hInstance, pd->lpPrintTemplateName, &bytes, &resId)) {
      SetCommDlgError(CDERR_NOTEMPLATE);
      return 0;
    }
  } else {
    bytes = StandardTemplate();
  }
  gRun = &run;
  const INT_PTR result = DialogBoxTemplateA(bytes.data(), bytes.size(), pd->hwndOwner, Proc, 0, resId);
  gRun = nullptr;
  if (result < 0) {
    SetCommDlgError(CDERR_NOTEMPLATE);  // the template is damaged
    return 0;
  }
  return run.accepted ? 1 : 0;
}

LONG DeviceCapabilitiesA(LPCSTR device, LPCSTR, WORD capability, char* out, const DEVMODEA*) {
  if (device == nullptr || *device == '\0') return -1;
  const std::vector<std::string> printers = emu::AvailablePrinters();
  if (std::find(printers.begin(), printers.end(), std::string(device)) == printers.end()) return -1;
  if (capability != DC_ENUMRESOLUTIONS) return -1;
  constexpr int16_t kMax = 16;
  int16_t pairs[kMax][2];
  const int16_t n = emu::PrinterResolutions(pairs, kMax);
  if (out != nullptr) {
    for (int16_t i = 0; i < n; ++i) {
      const LONG values[2] = {pairs[i][0], pairs[i][1]};
      std::memcpy(out + i * sizeof values, values, sizeof values);
    }
  }
  return n;
}

}  // namespace w32
