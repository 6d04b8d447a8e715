#include "output/print_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "base/number_texts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/files/ctrl_help.h"
#include "dialogs/files/file_dialogs.h"
#include "output/print_jobs.h"
#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/print_state.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/gdi_dc.h"
#include "shell/run_state.h"

namespace printdlg {

constexpr int16_t kResolutionUnitStr = 5500;
constexpr int16_t kPdfKind = 40;
constexpr int16_t kPrintFileTitle = 17;  // of the file dialogs' titles (list 502)
constexpr int32_t kMaxNumberedPages = 32766;

// Page setup's items.
enum : int16_t {
  kA4 = 4,
  kLetter = 5,
  kA3 = 6,
  kPortrait = 8,
  kLandscape = 9,
  kRes300 = 11,
  kRes600 = 12,
};

// The dialog up (one at a time): its window, the record it was opened with, its kind, template and
// layout mode and the standard scales of its list.
struct HookRun {
  w32::HWND dialog = nullptr;
  w32::PRINTDLGA* pd = nullptr;
  int16_t kind = kPrintTextDlg;
  int16_t templateId = kPrintTextTemplate;
  int16_t mode = 0;
  std::vector<PrintScaleEntry> scales;
};
HookRun gRun;

// The choice remembered for pictures: drawn at the printer's resolution (texts and drawings always
// are).
bool gPictureAtPrinterRes = false;

w32::HWND Item(w32::HWND dialog, int id) { return w32::GetDlgItem(dialog, id); }

std::string ItemText(w32::HWND dialog, int id) {
  char text[256] = "";
  if (w32::HWND h = Item(dialog, id)) w32::GetWindowTextA(h, text, sizeof text);
  return text;
}

void SetItemText(w32::HWND dialog, int id, const std::string& text) {
  if (w32::HWND h = Item(dialog, id)) w32::SetWindowTextA(h, text.c_str());
}

bool Checked(w32::HWND dialog, int id) { return w32::IsDlgButtonChecked(dialog, id) == w32::BST_CHECKED; }

void Check(w32::HWND dialog, int id, bool on) {
  if (Item(dialog, id) != nullptr) w32::CheckDlgButton(dialog, id, on ? w32::BST_CHECKED : w32::BST_UNCHECKED);
}

// A radio pair: the first on and the second off, or the other way round.
void CheckPair(w32::HWND dialog, int first, int second, bool firstOn) {
  Check(dialog, first, firstOn);
  Check(dialog, second, !firstOn);
}

void HideItem(w32::HWND dialog, int id) {
  tb::DialogPtr d = w32::GetHWNDWindow(dialog);
  if (d != nullptr && Item(dialog, id) != nullptr) tb::HideDialogItem(d, static_cast<int16_t>(id));
}

// A whole number of the field's text (digits only, at most 9 of them), else -1 (an empty field too).
int32_t FieldNumber(w32::HWND dialog, int id) {
  const std::string text = ItemText(dialog, id);
  if (text.empty() || text.size() > 9) return -1;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
  }
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// A refused entry: a beep and the value back in the field, selected, so that the next key replaces it.
void RefuseField(w32::HWND dialog, int id, int64_t value) {
  w32::MessageBeep(0);
  SetItemText(dialog, id, std::to_string(value));
  if (tb::DialogPtr d = w32::GetHWNDWindow(dialog); d != nullptr) tb::SelectDialogItemText(d, static_cast<int16_t>(id), 0, 32767);
}

std::string PString(int16_t id) {
  tb::StringHandle h = tb::GetString(id);
  if (h == nullptr || *h == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(*h) + 1, (*h)[0]);
}

// Pages across times pages down.
int64_t PageProduct() {
  const PrintLayout& l = CurPrintLayout();
  return static_cast<int64_t>(std::max<int32_t>(l.across, 0)) * std::max<int32_t>(l.down, 0);
}

// The last page the To field proposes: the product, 1 when there is none or too many to number.
int64_t LastPageShown() {
  const int64_t n = PageProduct();
  return n < 1 || n > kMaxNumberedPages ? 1 : n;
}

// The device mode block the dialog was opened with (nil without one).
const w32::DEVMODEA* DialogDevMode() {
  if (gRun.pd == nullptr || gRun.pd->hDevMode == nullptr || *gRun.pd->hDevMode == nullptr) return nullptr;
  if (tb::GetHandleSize(gRun.pd->hDevMode) < static_cast<tb::Size>(sizeof(w32::DEVMODEA))) return nullptr;
  return reinterpret_cast<const w32::DEVMODEA*>(*gRun.pd->hDevMode);
}

// True when the printer can be asked and prints fewer than 24 bits per pixel: dithering on the
// printer is offered.
bool PrinterDithers() {
  w32::HDC ic = w32::CreateICA(emu::driverName, emu::deviceName, emu::outputName, DialogDevMode());
  if (ic == nullptr) return false;
  const int bits = w32::GetDeviceCaps(ic, w32::BITSPIXEL) * w32::GetDeviceCaps(ic, w32::PLANES);
  w32::DeleteDC(ic);
  return bits <= 23;
}

// Dithering on the printer: dimmed for a printer that does not dither, else checked as it is set.
void OpenDitherItem(w32::HWND dialog) {
  const bool can = PrinterDithers();
  w32::EnableWindow(Item(dialog, kPrintDitherItem), can ? 1 : 0);
  if (can) Check(dialog, kPrintDitherItem, emu::ditherOnPrinter != 0);
}

// The dropped list of a combo box as wide as its widest row (never narrower than the box).
void WidenDropList(w32::HWND combo) {
  tb::DialogPtr d = w32::GetHWNDWindow(combo);
  w32::RECT box{};
  if (d == nullptr || !w32::GetWindowRect(combo, &box)) return;
  const w32::LRESULT count = w32::SendMessageA(combo, w32::CB_GETCOUNT, 0, 0);
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(d);
  int32_t widest = box.right - box.left;
  for (w32::LRESULT i = 0; i < count; ++i) {
    char text[256] = "";
    if (w32::SendMessageA(combo, w32::CB_GETLBTEXTLEN, static_cast<w32::WPARAM>(i), 0) >= static_cast<w32::LRESULT>(sizeof text)) continue;
    w32::SendMessageA(combo, w32::CB_GETLBTEXT, static_cast<w32::WPARAM>(i), reinterpret_cast<w32::LPARAM>(text));
    // The text with room for the list's margins and its scroll bar.
    widest = std::max<int32_t>(widest, tb::TextWidth(text, 0, static_cast<int16_t>(std::strlen(text))) + 24);
  }
  tb::SetPort(saved);
  struct Fit {
    w32::LONG boxWidth;
    int32_t width;
  } fit{box.right - box.left, widest};
  w32::EnumThreadWindows(
      w32::GetCurrentThreadId(),
      [](w32::HWND window, w32::LPARAM lParam) -> w32::BOOL {
        const auto* f = reinterpret_cast<const Fit*>(lParam);
        char name[32] = "";
        w32::RECT r{};
        if (w32::GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, "ComboLBox") == 0 &&
            w32::GetWindowRect(window, &r) && r.right - r.left == f->boxWidth) {
          w32::SetWindowPos(window, nullptr, 0, 0, f->width, r.bottom - r.top,
                            w32::SWP_NOMOVE | w32::SWP_NOZORDER | w32::SWP_NOACTIVATE);
        }
        return 1;
      },
      reinterpret_cast<w32::LPARAM>(&fit));
}

// The separator: an etched line on the new shell, else a black line through its middle.
void DrawSeparator(tb::DialogPtr d, int16_t item) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(d, item, &type, &h, &r);
  const auto mid = static_cast<int16_t>((r.top + r.bottom) / 2);
  tb::PenNormal();
  if (emu::IsNewShell()) {
    const tb::RGBColor shadow{0x8080, 0x8080, 0x8080}, light{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBForeColor(&shadow);
    tb::MoveTo(r.left, mid);
    tb::LineTo(static_cast<int16_t>(r.right - 1), mid);
    tb::RGBForeColor(&light);
    tb::MoveTo(r.left, static_cast<int16_t>(mid + 1));
    tb::LineTo(static_cast<int16_t>(r.right - 1), static_cast<int16_t>(mid + 1));
    tb::ForeColor(tb::blackColor);
  } else {
    tb::MoveTo(r.left, mid);
    tb::LineTo(static_cast<int16_t>(r.right - 1), mid);
  }
}

void DrawPreviewItem(tb::DialogPtr, int16_t) { DrawPrintPreview(gRun.dialog); }

// The item drawn by the program (a user item of the dialog underneath).
void SetItemDrawer(w32::HWND dialog, int id, void (*draw)(tb::DialogPtr, int16_t)) {
  tb::DialogPtr d = w32::GetHWNDWindow(dialog);
  if (d == nullptr || Item(dialog, id) == nullptr) return;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(d, static_cast<int16_t>(id), &type, &h, &r);
  tb::SetDialogItem(d, static_cast<int16_t>(id), tb::userItem | tb::itemDisable, reinterpret_cast<tb::Handle>(draw), &r);
}

// The frame of the preview in the dialog's coordinates; false when the dialog has none.
bool PreviewFrame(w32::HWND dialog, tb::Rect* frame) {
  tb::DialogPtr d = w32::GetHWNDWindow(dialog);
  if (d == nullptr || Item(dialog, kPrintPreviewItem) == nullptr) return false;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(d, kPrintPreviewItem, &type, &h, frame);
  return true;
}

// What both variants do on opening: the run noted, the template id as the window's "DLGID"
// property (context help reads it), the headings the old shell does not show hidden, the
// separator drawn by the program and the dialog centred on the screen.
void OpenCommon(w32::HWND dialog, w32::LPARAM lParam) {
  gRun = HookRun{};
  gRun.dialog = dialog;
  gRun.pd = reinterpret_cast<w32::PRINTDLGA*>(lParam);
  if (gRun.pd != nullptr) {
    gRun.kind = static_cast<int16_t>(gRun.pd->lCustData);
    gRun.templateId = static_cast<int16_t>(reinterpret_cast<uintptr_t>(gRun.pd->lpPrintTemplateName) & 0xFFFF);
  }
  gRun.mode = CurPrintLayout().mode;
  w32::SetPropA(dialog, "DLGID", reinterpret_cast<w32::HANDLE>(static_cast<intptr_t>(gRun.templateId)));
  if (!emu::IsNewShell()) {
    HideItem(dialog, kPrintOldShellItem1);
    if (gRun.kind == kPrintDrawingDlg) HideItem(dialog, kPrintOldShellItem2);
  }
  SetItemDrawer(dialog, kPrintSeparatorItem, DrawSeparator);
  w32::RECT r{};
  if (w32::GetWindowRect(dialog, &r)) {
    const tb::Rect screen = tb::qd.screenBits.bounds;
    const int x = screen.left + std::max(0, (screen.right - screen.left - (r.right - r.left)) / 2);
    const int y = screen.top + std::max(0, (screen.bottom - screen.top - (r.bottom - r.top)) / 2);
    w32::SetWindowPos(dialog, nullptr, x, y, 0, 0, w32::SWP_NOSIZE | w32::SWP_NOZORDER);
  }
}

// What both variants do with every message: context help (a click of the secondary button, F1) and
// the print quality list widened to its rows as it drops down. True when the message was taken.
bool CommonMessage(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  if (HandleHelpMessage(dialog, nullptr, message, lParam)) return true;
  if (message == w32::WM_COMMAND && w32::LOWORD(wParam) == w32::kPdQuality && w32::HIWORD(wParam) == w32::CBN_DROPDOWN) {
    WidenDropList(Item(dialog, w32::kPdQuality));
  }
  return false;
}

}  // namespace printdlg

int16_t PrintTemplateOf(int16_t kind, int16_t layoutMode) {
  if (kind != kPrintDrawingDlg) return kPrintTextTemplate;
  if (layoutMode == 0) return kPrintPlanTemplate;
  return layoutMode == 2 ? kPrintStripTemplate : kPrintDrawingTemplate;
}

void FillResolutionCombo(w32::HWND dialog) {
  w32::HWND combo = printdlg::Item(dialog, w32::kPdQuality);
  const w32::DEVMODEA* dm = printdlg::DialogDevMode();
  if (combo == nullptr || dm == nullptr || dm->dmPrintQuality <= 0) return;
  const int16_t current = dm->dmPrintQuality;
  const w32::LONG count = w32::DeviceCapabilitiesA(emu::deviceName, emu::outputName, w32::DC_ENUMRESOLUTIONS, nullptr, dm);
  // A printer offers a handful of resolutions: a count beyond reason is no answer.
  if (count <= 0 || count > 256) return;
  std::vector<w32::LONG> pairs(static_cast<size_t>(count) * 2);
  const w32::LONG got = w32::DeviceCapabilitiesA(emu::deviceName, emu::outputName, w32::DC_ENUMRESOLUTIONS,
                                                 reinterpret_cast<char*>(pairs.data()), dm);
  if (got <= 0) return;
  w32::SendMessageA(combo, w32::CB_RESETCONTENT, 0, 0);
  const std::string unit = printdlg::PString(printdlg::kResolutionUnitStr);
  for (w32::LONG i = 0; i < std::min(got, count); ++i) {
    const w32::LONG h = pairs[static_cast<size_t>(i) * 2], v = pairs[static_cast<size_t>(i) * 2 + 1];
    if (h != v || h <= 0 || h > 32767) continue;
    char text[64];
    std::snprintf(text, sizeof text, "%d %s", static_cast<int>(h), unit.c_str());
    const w32::LRESULT row = w32::SendMessageA(combo, w32::CB_ADDSTRING, 0, reinterpret_cast<w32::LPARAM>(text));
    if (row < 0) continue;
    w32::SendMessageA(combo, w32::CB_SETITEMDATA, static_cast<w32::WPARAM>(row), static_cast<w32::LPARAM>(h));
    if (h == current) w32::SendMessageA(combo, w32::CB_SETCURSEL, static_cast<w32::WPARAM>(row), 0);
  }
}

void FillScaleCombo(w32::HWND dialog) {
  printdlg::gRun.scales = PrintScaleList(GetWorkingUnits().lengthUnit > 4);
  w32::HWND combo = printdlg::Item(dialog, kPrintScaleListItem);
  if (combo == nullptr) return;
  w32::SendMessageA(combo, w32::CB_RESETCONTENT, 0, 0);
  for (const PrintScaleEntry& e : printdlg::gRun.scales) {
    const w32::LRESULT row = w32::SendMessageA(combo, w32::CB_ADDSTRING, 0, reinterpret_cast<w32::LPARAM>(e.label.c_str()));
    if (row >= 0) w32::SendMessageA(combo, w32::CB_SETITEMDATA, static_cast<w32::WPARAM>(row), static_cast<w32::LPARAM>(e.scale));
  }
}

void SelectScaleCombo(w32::HWND dialog) {
  w32::HWND combo = printdlg::Item(dialog, kPrintScaleListItem);
  if (combo == nullptr) return;
  const w32::LRESULT count = w32::SendMessageA(combo, w32::CB_GETCOUNT, 0, 0);
  w32::LRESULT at = 0;
  for (w32::LRESULT i = 0; i < count; ++i) {
    if (w32::SendMessageA(combo, w32::CB_GETITEMDATA, static_cast<w32::WPARAM>(i), 0) == PrintOpts().printScale) {
      at = i;
      break;
    }
  }
  if (count > 0) w32::SendMessageA(combo, w32::CB_SETCURSEL, static_cast<w32::WPARAM>(at), 0);
}

void ShowPageCount(w32::HWND dialog) {
  if (printdlg::Item(dialog, kPrintPagesItem) == nullptr) return;
  const PrintLayout& l = CurPrintLayout();
  char text[64];
  std::snprintf(text, sizeof text, "%ld x %ld", static_cast<long>(l.across), static_cast<long>(l.down));
  printdlg::SetItemText(dialog, kPrintPagesItem, text);
  bool changed = false;
  if (printdlg::ItemText(dialog, w32::kPdFrom) != "1") {
    printdlg::SetItemText(dialog, w32::kPdFrom, "1");
    changed = true;
  }
  const std::string last = std::to_string(printdlg::LastPageShown());
  if (printdlg::ItemText(dialog, w32::kPdTo) != last) {
    printdlg::SetItemText(dialog, w32::kPdTo, last);
    changed = true;
  }
  if (changed) {
    printdlg::Check(dialog, w32::kPdAll, true);
    printdlg::Check(dialog, w32::kPdSelection, false);
    printdlg::Check(dialog, w32::kPdPages, false);
  }
}

void InvalidatePreview(w32::HWND dialog) {
  tb::Rect frame{};
  tb::DialogPtr d = w32::GetHWNDWindow(dialog);
  if (d == nullptr || !printdlg::PreviewFrame(dialog, &frame)) return;
  tb::InsetRect(&frame, -2, -2);
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(d);
  tb::InvalRect(&frame);
  tb::SetPort(saved);
}

void DrawPrintPreview(w32::HWND dialog) {
  tb::Rect frame{};
  tb::DialogPtr d = w32::GetHWNDWindow(dialog);
  if (d == nullptr || !printdlg::PreviewFrame(dialog, &frame)) return;
  const PrintLayout& l = CurPrintLayout();
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(d);
  tb::EraseRect(&frame);
  PrintPreviewRects r{};
  if (PrintOpts().printScale > 0 && l.mode != 2 &&
      ComputePrintPreview(frame, l.across, l.down, l.pageW, l.pageH, l.extentW, l.extentH, &r)) {
    tb::PenNormal();
    tb::ForeColor(tb::blackColor);
    if (r.filled) {
      tb::PaintRect(&r.block);
    } else {
      // White pages on the dialog's background.
      const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
      tb::RGBForeColor(&white);
      tb::PaintRect(&r.block);
      tb::ForeColor(tb::blackColor);
      for (int32_t i = 0; i <= l.across; ++i) {
        const auto x = static_cast<int16_t>(r.block.left + i * r.cellW);
        tb::MoveTo(x, r.block.top);
        tb::LineTo(x, r.block.bottom);
      }
      for (int32_t j = 0; j <= l.down; ++j) {
        const auto y = static_cast<int16_t>(r.block.top + j * r.cellH);
        tb::MoveTo(r.block.left, y);
        tb::LineTo(r.block.right, y);
      }
      // The block's shadow.
      tb::MoveTo(static_cast<int16_t>(r.block.left + 1), static_cast<int16_t>(r.block.bottom + 1));
      tb::LineTo(static_cast<int16_t>(r.block.right + 1), static_cast<int16_t>(r.block.bottom + 1));
      tb::LineTo(static_cast<int16_t>(r.block.right + 1), static_cast<int16_t>(r.block.top + 1));
      tb::PenSize(2, 2);
      tb::FrameRect(&r.extent);
      tb::PenNormal();
    }
  }
  tb::SetPort(saved);
}

void RecalcPrintLayout(w32::HWND dialog) {
  PrintOptions& o = PrintOpts();
  o.printScale = static_cast<int16_t>(std::clamp<int32_t>(CalcPrintScale(), 1, 10000));
  CalcPrintPages();
  printdlg::SetItemText(dialog, kPrintScaleItem, std::to_string(o.printScale));
  SelectScaleCombo(dialog);
  ShowPageCount(dialog);
  InvalidatePreview(dialog);
}

namespace printdlg {

// A print scale typed or chosen: the pages counted at it and shown. A scale chosen for the strips
// holds: they are no longer fitted to the page's width.
void TakeScale(w32::HWND dialog, int32_t scale) {
  PrintOptions& o = PrintOpts();
  if (gRun.mode == 2 && o.stripFit) {
    o.stripFit = false;
    CheckPair(dialog, kPrintFitOnItem, kPrintFitOffItem, false);
  }
  o.printScale = static_cast<int16_t>(scale);
  CalcPrintPages();
  SelectScaleCombo(dialog);
  ShowPageCount(dialog);
  InvalidatePreview(dialog);
}

// The From or To field changed: a page from 1 to the layout's page count, else a beep and 1 (From)
// or the count (To) back.
void CheckPageField(w32::HWND dialog, int id) {
  const int64_t count = PageProduct();
  const int32_t v = FieldNumber(dialog, id);
  if (v >= 1 && v <= count) return;
  RefuseField(dialog, id, id == w32::kPdFrom ? 1 : std::max<int64_t>(count, 1));
}

// A radio pair of a layout option clicked: the option from the button (on for the first), the pair
// checked so and the layout counted again.
void LayoutPair(w32::HWND dialog, bool* option, int on, int off, int clicked) {
  *option = clicked == on;
  CheckPair(dialog, on, off, *option);
  RecalcPrintLayout(dialog);
}

// The drawing variant's commands; true when taken.
bool DrawingCommand(w32::HWND dialog, int id, int code) {
  PrintOptions& o = PrintOpts();
  switch (id) {
    case w32::kPdAll:
      if (code == w32::BN_CLICKED) ShowPageCount(dialog);
      return false;
    case w32::kPdFrom:
    case w32::kPdTo:
      if (code == w32::EN_CHANGE) CheckPageField(dialog, id);
      return false;
    case kPrintColourItem:
      emu::allColorsToBlack = Checked(dialog, id) ? 1 : 0;
      return true;
    case kPrintDitherItem:
      emu::ditherOnPrinter = Checked(dialog, id) ? 1 : 0;
      return true;
    case kPrintWholeOnItem:
    case kPrintWholeOffItem:
      LayoutPair(dialog, &o.wholeDrawing, kPrintWholeOnItem, kPrintWholeOffItem, id);
      return true;
    case kPrintSizesOnItem:
    case kPrintSizesOffItem:
      LayoutPair(dialog, &o.printScaleSizes, kPrintSizesOnItem, kPrintSizesOffItem, id);
      return true;
    case kPrintFitOnItem:
    case kPrintFitOffItem:
      LayoutPair(dialog, &o.stripFit, kPrintFitOnItem, kPrintFitOffItem, id);
      return true;
    case kPrintLinesOffItem:
    case kPrintLinesOnItem:
      o.kind23Lines = id == kPrintLinesOnItem;
      CheckPair(dialog, kPrintLinesOffItem, kPrintLinesOnItem, !o.kind23Lines);
      return true;
    case kPrintBreaksItem:
      // The breaks part the sheet into other strips: the pages down are counted again, so that the
      // pages printed are all the strips'.
      o.stripBreaks = Checked(dialog, id);
      CalcPrintPages();
      return true;
    case kPrintScaleItem: {
      if (code != w32::EN_CHANGE) return true;
      const int32_t s = FieldNumber(dialog, id);
      if (s < 1 || s > 10000) {
        RefuseField(dialog, id, o.printScale);
        return true;
      }
      TakeScale(dialog, s);
      return true;
    }
    case kPrintScaleListItem: {
      w32::HWND combo = Item(dialog, id);
      if (code == w32::CBN_DROPDOWN) {
        WidenDropList(combo);
        return true;
      }
      if (code != w32::CBN_SELCHANGE) return true;
      const w32::LRESULT row = w32::SendMessageA(combo, w32::CB_GETCURSEL, 0, 0);
      if (row < 0) return true;
      const w32::LRESULT s = w32::SendMessageA(combo, w32::CB_GETITEMDATA, static_cast<w32::WPARAM>(row), 0);
      if (s < 1 || s > 10000 || s == o.printScale) return true;
      SetItemText(dialog, kPrintScaleItem, std::to_string(s));
      TakeScale(dialog, static_cast<int32_t>(s));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace printdlg

w32::UINT_PTR TextPrintDlgHook(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  if (message == w32::WM_INITDIALOG) {
    printdlg::OpenCommon(dialog, lParam);
    // The title text is the template's wording of a text's title, not shown itself.
    printdlg::HideItem(dialog, kPrintTitleItem);
    if (printdlg::gRun.kind == kPrintTextDlg) {
      // A text prints at the printer's resolution and has no colour switches.
      const std::string title = printdlg::ItemText(dialog, kPrintTitleItem);
      if (!title.empty()) w32::SetWindowTextA(dialog, title.c_str());
      emu::usePrinterRes = 1;
      printdlg::HideItem(dialog, kPrintColourItem);
      printdlg::HideItem(dialog, kPrintDitherItem);
    } else {
      printdlg::Check(dialog, kPrintColourItem, printdlg::gPictureAtPrinterRes);
      emu::usePrinterRes = printdlg::gPictureAtPrinterRes ? 1 : 0;
      printdlg::OpenDitherItem(dialog);
    }
    FillResolutionCombo(dialog);
    return 1;
  }
  if (printdlg::gRun.dialog != dialog) return 0;
  if (printdlg::CommonMessage(dialog, message, wParam, lParam)) return 1;
  if (message != w32::WM_COMMAND) return 0;
  const int id = w32::LOWORD(wParam);
  if (id == kPrintColourItem) {
    printdlg::gPictureAtPrinterRes = printdlg::Checked(dialog, id);
    emu::usePrinterRes = printdlg::gPictureAtPrinterRes ? 1 : 0;
    return 1;
  }
  if (id == kPrintDitherItem) {
    emu::ditherOnPrinter = printdlg::Checked(dialog, id) ? 1 : 0;
    return 1;
  }
  return 0;
}

w32::UINT_PTR DrawingPrintDlgHook(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  if (message == w32::WM_INITDIALOG) {
    printdlg::OpenCommon(dialog, lParam);
    const PrintOptions& o = PrintOpts();
    emu::usePrinterRes = 1;
    printdlg::Check(dialog, kPrintColourItem, emu::allColorsToBlack != 0);
    printdlg::OpenDitherItem(dialog);
    printdlg::CheckPair(dialog, kPrintWholeOnItem, kPrintWholeOffItem, o.wholeDrawing);
    printdlg::CheckPair(dialog, kPrintSizesOnItem, kPrintSizesOffItem, o.printScaleSizes);
    printdlg::CheckPair(dialog, kPrintLinesOffItem, kPrintLinesOnItem, !o.kind23Lines);
    printdlg::CheckPair(dialog, kPrintFitOnItem, kPrintFitOffItem, o.stripFit);
    printdlg::Check(dialog, kPrintBreaksItem, o.stripBreaks);
    if (printdlg::gRun.mode != 2) {
      char text[48];
      std::snprintf(text, sizeof text, "1 : %ld", static_cast<long>(CurPrintLayout().scale));
      printdlg::SetItemText(dialog, kPrintViewScaleItem, text);
    }
    printdlg::SetItemText(dialog, kPrintScaleItem, std::to_string(o.printScale));
    FillScaleCombo(dialog);
    SelectScaleCombo(dialog);
    ShowPageCount(dialog);
    printdlg::SetItemDrawer(dialog, kPrintPreviewItem, printdlg::DrawPreviewItem);
    InvalidatePreview(dialog);
    FillResolutionCombo(dialog);
    return 1;
  }
  if (printdlg::gRun.dialog != dialog) return 0;
  if (printdlg::CommonMessage(dialog, message, wParam, lParam)) return 1;
  if (message != w32::WM_COMMAND) return 0;
  return printdlg::DrawingCommand(dialog, w32::LOWORD(wParam), w32::HIWORD(wParam)) ? 1 : 0;
}

namespace printdlg {

// The Save dialog of PDF documents: the host path of the name chosen, empty when cancelled.
std::string AskPdfFile() {
  unsigned char name[64] = {};
  const char* proposal = "Print.pdf";
  name[0] = static_cast<unsigned char>(std::strlen(proposal));
  std::memcpy(name + 1, proposal, name[0]);
  if (!PutFileDlg(kPdfKind, name, kPrintFileTitle)) return {};
  int16_t vol = 0;
  int32_t dirID = 0;
  GetDirRefLoc(kPdfKind, &vol, &dirID);
  std::string path;
  // The file need not exist yet (-43): the folder's path and the name are what counts.
  const tb::OSErr e = tb::DirIDToHostPath(vol, dirID, name, &path);
  if (e != tb::noErr && e != tb::fnfErr) return {};
  return path;
}

// The record made anew from the print state, its job part and spare word kept.
void RenewRecordKeepingJob(tb::THPrint record) {
  const tb::TPrJob job = (*record)->prJob;
  const int16_t spare = (*record)->printX[0];
  tb::PrintDefault(record);
  (*record)->prJob = job;
  (*record)->printX[0] = spare;
}

// A movable copy of the platform's device mode when it is filled in (its size and its driver's
// extra bytes, within the block); nil otherwise.
tb::Handle CopyDevMode() {
  tb::Handle dm = emu::hPrnDevMode;
  if (dm == nullptr || *dm == nullptr) return nullptr;
  const tb::Size size = tb::GetHandleSize(dm);
  if (size < static_cast<tb::Size>(sizeof(w32::DEVMODEA))) return nullptr;
  w32::DEVMODEA head;
  std::memcpy(&head, *dm, sizeof head);
  const tb::Size used = static_cast<tb::Size>(head.dmSize) + head.dmDriverExtra;
  if (head.dmSize < sizeof head || used > size) return nullptr;
  tb::Handle copy = tb::NewHandle(used);
  if (copy == nullptr) return nullptr;
  std::memcpy(*copy, *dm, static_cast<size_t>(used));
  return copy;
}

// The names block of the driver, device and output names when all three are known, else nil.
tb::Handle MakeDevNames() {
  const size_t d = std::strlen(emu::driverName), v = std::strlen(emu::deviceName), o = std::strlen(emu::outputName);
  if (d == 0 || v == 0 || o == 0) return nullptr;
  const size_t head = sizeof(w32::DEVNAMES);
  tb::Handle h = tb::NewHandleClear(static_cast<tb::Size>(head + d + v + o + 3));
  if (h == nullptr) return nullptr;
  w32::DEVNAMES names{static_cast<w32::WORD>(head), static_cast<w32::WORD>(head + d + 1), static_cast<w32::WORD>(head + d + v + 2), 0};
  std::memcpy(*h, &names, head);
  std::memcpy(*h + names.wDriverOffset, emu::driverName, d);
  std::memcpy(*h + names.wDeviceOffset, emu::deviceName, v);
  std::memcpy(*h + names.wOutputOffset, emu::outputName, o);
  return h;
}

// The print options and output switches as they were before the dialog: Cancel puts them back.
struct Kept {
  PrintOptions options;
  PrintLayout layout;
  uint8_t usePrinterRes, ditherOnPrinter, allColorsToBlack;
  bool pictureAtPrinterRes;
};

Kept Keep() {
  return Kept{PrintOpts(), CurPrintLayout(), emu::usePrinterRes, emu::ditherOnPrinter, emu::allColorsToBlack, gPictureAtPrinterRes};
}

void PutBack(const Kept& k) {
  PrintOpts() = k.options;
  CurPrintLayout() = k.layout;
  emu::usePrinterRes = k.usePrinterRes;
  emu::ditherOnPrinter = k.ditherOnPrinter;
  emu::allColorsToBlack = k.allColorsToBlack;
  gPictureAtPrinterRes = k.pictureAtPrinterRes;
}

// The returned device mode becomes the platform's: its vertical resolution the print quality, and
// the state takes it. False (the platform's one kept) when the state refuses it.
bool AdoptDevMode(tb::Handle returned) {
  if (returned == nullptr || *returned == nullptr || tb::GetHandleSize(returned) < static_cast<tb::Size>(sizeof(w32::DEVMODEA))) {
    return true;  // nothing filled in: the platform's stays
  }
  auto* dm = reinterpret_cast<w32::DEVMODEA*>(*returned);
  if (dm->dmSize < sizeof(w32::DEVMODEA)) return true;
  if (dm->dmPrintQuality > 0) dm->dmYResolution = dm->dmPrintQuality;
  dm->dmFields |= w32::DM_PRINTQUALITY | w32::DM_YRESOLUTION;
  tb::Handle old = emu::hPrnDevMode;
  emu::hPrnDevMode = returned;
  if (!emu::SetDevMode(emu::hPrnDevMode)) {
    emu::hPrnDevMode = old;
    return false;
  }
  if (old != nullptr && old != returned) tb::DisposeHandle(old);
  return true;
}

}  // namespace printdlg

bool RunPrintDialog(int16_t kind) {
  tb::THPrint rec = reinterpret_cast<tb::THPrint>(PrintRecordHandle());
  if (rec == nullptr || *rec == nullptr || emu::hPrnDevMode == nullptr) return false;
  const bool drawing = kind == kPrintDrawingDlg;
  const int16_t mode = CurPrintLayout().mode;
  const int16_t templateId = PrintTemplateOf(kind, mode);
  w32::PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = emu::GetDialogParentWindow();
  pd.Flags = w32::PD_ENABLEPRINTHOOK | w32::PD_ENABLEPRINTTEMPLATE | w32::PD_NOSELECTION;
  if (!drawing || mode == 2) pd.Flags |= w32::PD_NOPAGENUMS;
  pd.nFromPage = 1;
  pd.nToPage = 65535;
  pd.nMinPage = 1;
  pd.nMaxPage = 65535;
  pd.nCopies = static_cast<w32::WORD>(std::clamp<int16_t>((*rec)->prJob.iCopies, 1, 999));
  pd.hInstance = emu::GetResInstance();
  pd.lCustData = kind;
  pd.lpfnPrintHook = drawing ? DrawingPrintDlgHook : TextPrintDlgHook;
  pd.lpPrintTemplateName = w32::MAKEINTRESOURCEA(static_cast<uint16_t>(templateId));
  tb::Handle devMode = printdlg::CopyDevMode();
  tb::Handle devNames = printdlg::MakeDevNames();
  pd.hDevMode = devMode;
  pd.hDevNames = devNames;
  const printdlg::Kept kept = printdlg::Keep();
  const bool confirmed = emu::MyPrintDlg(&pd) != 0;
  printdlg::gRun = printdlg::HookRun{};
  // The names block (passed, or the one the dialog made) is the caller's.
  if (pd.hDevNames != nullptr && pd.hDevNames != devNames) tb::DisposeHandle(pd.hDevNames);
  if (devNames != nullptr) tb::DisposeHandle(devNames);
  tb::Handle returned = pd.hDevMode;
  if (returned != nullptr && returned != devMode && devMode != nullptr) tb::DisposeHandle(devMode);
  if (!confirmed) {
    if (returned != nullptr) tb::DisposeHandle(returned);
    printdlg::PutBack(kept);
    return false;
  }
  if (devMode != nullptr) {
    if (!printdlg::AdoptDevMode(returned)) {
      tb::DisposeHandle(returned);
      tb::SysBeep(1);
      printdlg::PutBack(kept);
      return false;
    }
  } else {
    if (returned != nullptr) tb::DisposeHandle(returned);
    tb::SetHandleSize(emu::hPrnDevMode, static_cast<tb::Size>(sizeof(w32::DEVMODEA)));
    if (tb::GetHandleSize(emu::hPrnDevMode) == static_cast<tb::Size>(sizeof(w32::DEVMODEA))) {
      std::memset(*emu::hPrnDevMode, 0, sizeof(w32::DEVMODEA));
    }
  }
  // A resolution the dialog changed gives the record another page.
  const int16_t resolution = emu::CurrentPrintPrefs().resolution;
  if ((*rec)->prInfo.iHRes != resolution || (*rec)->prInfo.iVRes != resolution) printdlg::RenewRecordKeepingJob(rec);
  tb::PrValidate(rec);
  if (tb::PrError() != tb::noErr) {
    printdlg::PutBack(kept);
    return false;
  }
  tb::TPrJob& job = (*rec)->prJob;
  int32_t first = 1, last = 1;
  if (kind == kPrintTextDlg) {
    last = tb::iPrPgMax;  // a text prints all its pages
  } else if (drawing) {
    if ((pd.Flags & w32::PD_PAGENUMS) != 0 && pd.nToPage >= pd.nFromPage) {
      first = pd.nFromPage;
      last = pd.nToPage;
    } else {
      last = static_cast<int32_t>(printdlg::LastPageShown());
    }
  }
  job.iFstPage = static_cast<int16_t>(std::clamp<int32_t>(first, 1, tb::iPrPgMax));
  job.iLstPage = static_cast<int16_t>(std::clamp<int32_t>(last, job.iFstPage, tb::iPrPgMax));
  job.iCopies = static_cast<int16_t>(std::clamp<int32_t>(pd.nCopies, 1, 999));
  job.bJDocLoop = tb::bDraftLoop;
  std::string path;
  if ((pd.Flags & w32::PD_PRINTTOFILE) != 0) {
    // The document is written beside the file and put in its place when the job ends: a file that
    // is there stays until then.
    path = printdlg::AskPdfFile();
    if (path.empty() || path.size() > 255) {
      if (path.size() > 255) tb::SysBeep(1);
      printdlg::PutBack(kept);
      return false;
    }
  }
  unsigned char p[256];
  p[0] = static_cast<unsigned char>(path.size());
  std::memcpy(p + 1, path.data(), path.size());
  tb::SetPrFileName(rec, p);
  if (drawing && mode == 0) {
    TakePrintPage();
    CalcPrintPages();
  }
  return true;
}

bool SetPrintResolution(tb::THPrint record, int16_t dpi) {
  if (record == nullptr || *record == nullptr) return false;
  emu::PrintPrefsRecord prefs = emu::CurrentPrintPrefs();
  prefs.resolution = dpi;
  if (emu::SetPrintPrefs(static_cast<int32_t>(sizeof prefs), &prefs) == 0) return false;
  printdlg::RenewRecordKeepingJob(record);
  return true;
}


std::vector<PrintScaleEntry> PrintScaleList(bool imperial) {
  std::vector<PrintScaleEntry> out;
  const int16_t first = imperial ? 5400 : 5300, last = imperial ? 5417 : 5307;
  for (int16_t id = first; id <= last; ++id) {
    tb::StringHandle h = tb::GetString(id);
    if (h == nullptr || *h == nullptr || (*h)[0] == 0) break;
    std::string text(reinterpret_cast<const char*>(*h) + 1, (*h)[0]);
    const size_t bar = text.find('|');
    if (bar == std::string::npos) continue;
    std::string label = text.substr(0, bar);
    if (imperial) std::replace(label.begin(), label.end(), '!', '"');
    char* end = nullptr;
    const std::string number = text.substr(bar + 1);
    const long v = std::strtol(number.c_str(), &end, 10);
    if (end == number.c_str() || v < 1 || v > 10000) continue;
    out.push_back({label, static_cast<int32_t>(v)});
  }
  return out;
}

bool ComputePrintPreview(const tb::Rect& frame, int32_t across, int32_t down, double pageW, double pageH,
                         double extentW, double extentH, PrintPreviewRects* out) {
  const int32_t fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  if (out == nullptr || across < 1 || down < 1 || !(pageW > 0.0) || !(pageH > 0.0) || fw < 4 || fh < 4) return false;
  *out = PrintPreviewRects{};
  // Cells of the page's proportions across the frame's width, or its height when they would not fit.
  double cw = static_cast<double>(fw) / across, ch = cw * pageH / pageW;
  if (ch * down > fh) {
    ch = static_cast<double>(fh) / down;
    cw = ch * pageW / pageH;
  }
  const double blockW = cw * across, blockH = ch * down;
  if (cw < 2.0 || ch < 2.0) {
    out->filled = true;
    const auto w = static_cast<int16_t>(std::max(1.0, std::min<double>(fw, blockW))),
               h = static_cast<int16_t>(std::max(1.0, std::min<double>(fh, blockH)));
    const auto l = static_cast<int16_t>(frame.left + (fw - w) / 2), t = static_cast<int16_t>(frame.top + (fh - h) / 2);
    out->block = tb::Rect{t, l, static_cast<int16_t>(t + h), static_cast<int16_t>(l + w)};
    out->extent = out->block;
    return true;
  }
  out->cellW = static_cast<int16_t>(cw);
  out->cellH = static_cast<int16_t>(ch);
  const int32_t w = out->cellW * across, h = out->cellH * down;
  const auto l = static_cast<int16_t>(frame.left + (fw - 1 - w) / 2), t = static_cast<int16_t>(frame.top + (fh - 1 - h) / 2);
  out->block = tb::Rect{t, l, static_cast<int16_t>(t + h), static_cast<int16_t>(l + w)};
  // The printed extent centred in the block, inset by 1.
  const double ew = std::clamp(extentW / pageW * out->cellW, 0.0, static_cast<double>(w));
  const double eh = std::clamp(extentH / pageH * out->cellH, 0.0, static_cast<double>(h));
  const double cx = l + w / 2.0, cy = t + h / 2.0;
  out->extent = tb::Rect{static_cast<int16_t>(std::lround(cy - eh / 2)), static_cast<int16_t>(std::lround(cx - ew / 2)),
                         static_cast<int16_t>(std::lround(cy + eh / 2)), static_cast<int16_t>(std::lround(cx + ew / 2))};
  tb::InsetRect(&out->extent, 1, 1);
  return true;
}


bool RunPageSetupDialog(tb::THPrint record) {
  if (record == nullptr || *record == nullptr) return false;
  if (OpenDlg(kPageSetupDlgId, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  emu::PrintPrefsRecord prefs = emu::CurrentPrintPrefs();
  struct PaperKind {
    int16_t item;
    int32_t width, height;  // tenths of a millimetre
  };
  constexpr PaperKind kPapers[] = {{printdlg::kA4, 2100, 2970}, {printdlg::kLetter, 2159, 2794}, {printdlg::kA3, 2970, 4200}};
  int16_t paper = printdlg::kA4;
  for (const PaperKind& k : kPapers) {
    if (k.width == prefs.paperWidth && k.height == prefs.paperHeight) paper = k.item;
  }
  SetDItemValue(paper, false, 1);
  SetDItemValue(prefs.orientation == 1 ? printdlg::kLandscape : printdlg::kPortrait, false, 1);
  SetDItemValue(prefs.resolution >= 600 ? printdlg::kRes600 : printdlg::kRes300, false, 1);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1 || hit == 2) break;
  }
  bool ok = false;
  if (hit == 1) {
    for (const PaperKind& k : kPapers) {
      if (GetDItemValue(k.item) != 0) {
        prefs.paperWidth = k.width;
        prefs.paperHeight = k.height;
      }
    }
    prefs.orientation = GetDItemValue(printdlg::kLandscape) != 0 ? 1 : 0;
    prefs.resolution = GetDItemValue(printdlg::kRes600) != 0 ? 600 : 300;
    ok = emu::SetPrintPrefs(static_cast<int32_t>(sizeof prefs), &prefs) != 0;
    if (ok) printdlg::RenewRecordKeepingJob(record);
  }
  CloseDlg();
  return ok;
}
