#include "output/print_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "base/number_texts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/files/file_dialogs.h"
#include "output/plotter_setup_dialog.h"
#include "output/print_jobs.h"
#include "platform/emulation/print_state.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/sound.h"
#include "shell/run_state.h"

namespace printdlg {

enum : int16_t {
  kPrintBtn = 1,
  kCancelBtn = 2,
  kPrinterName = 4,
  kCopies = 6,
  kFromPage = 8,
  kToPage = 10,
  kPageCount = 11,
  kToFile = 12,
  kScaleLabel = 13,
  kScale = 14,
  kScalePages = 15,
  kWholeDrawing = 16,
  kScaleSizes = 17,
  kGridLines = 18,
  kScaleList = 19,
  kPreview = 20,
  kBlackOrPrinterRes = 21,
  kDither = 22,
  kQualityLabel = 23,
  kQuality = 24,
  kStripFit = 25,
  kStripBreaks = 26,
};

constexpr int16_t kResolutionUnitStr = 5500;
constexpr int16_t kPrinterResTitleStr = 5501;
constexpr int16_t kFilePrinterTitleStr = 5502;

enum : int16_t {
  kA4 = 4,
  kLetter = 5,
  kA3 = 6,
  kPortrait = 8,
  kLandscape = 9,
  kRes300 = 11,
  kRes600 = 12,
};

constexpr int16_t kPdfKind = 40;
int32_t gPages = 1;

// The scale typed in the field: 1..10000, else 0.
int32_t TypedScale() {
  char text[256] = "";
  GetDItemText(kScale, text);
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > 10000) return 0;
  return static_cast<int32_t>(v);
}

// The whole number typed into a page field; 0 for anything else (an empty field too).
int32_t TypedPage(int16_t item) {
  char text[256] = "";
  GetDItemText(item, text);
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > 65535) return 0;
  return static_cast<int32_t>(v);
}

void ShowScale(int32_t scale) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(scale));
  SetDItemText(kScale, text);
}

// A refused entry: a beep, the field's previous value back and selected, so the next key replaces it.
void RestoreField(int16_t item, int32_t value) {
  tb::SysBeep(1);
  if (item == kScale) ShowScale(value);
  else SetDItemValue(item, false, value);
  if (tb::DialogPtr d = GetCurrDlgWin(); d != nullptr) tb::SelectDialogItemText(d, item, 0, 32767);
}

// The choice remembered for pictures: drawn at the printer's resolution (texts and drawings always
// are).
bool gPictureAtPrinterRes = false;

// The resolutions of the print quality list (equal horizontal and vertical ones only).
std::vector<int16_t> gQualities;

std::string PString(int16_t id) {
  tb::StringHandle h = tb::GetString(id);
  if (h == nullptr || *h == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(*h) + 1, (*h)[0]);
}

// The print quality list: "300 dpi" for each resolution the printer offers, the current one selected.
void FillResolutionList(int16_t current) {
  gQualities.clear();
  int16_t pairs[16][2] = {};
  const int16_t n = emu::PrinterResolutions(pairs, 16);
  for (int16_t i = 0; i < n; ++i) {
    if (pairs[i][0] == pairs[i][1] && pairs[i][0] > 0) gQualities.push_back(pairs[i][0]);
  }
  tb::ControlHandle control = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), kQuality, &control);
  if (menu == nullptr) return;
  for (int16_t i = tb::CountMItems(menu); i > 0; --i) tb::DeleteMenuItem(menu, i);
  const std::string unit = PString(kResolutionUnitStr);
  int16_t at = 1;
  for (size_t i = 0; i < gQualities.size(); ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%d %s", static_cast<int>(gQualities[i]), unit.c_str());
    AddMenuItemText(menu, text);
    if (gQualities[i] == current) at = static_cast<int16_t>(i + 1);
  }
  if (control != nullptr) tb::SetControlMaximum(control, std::max<int16_t>(1, tb::CountMItems(menu)));
  SetDItemValue(kQuality, false, at);
  HideDItem(kQuality, gQualities.empty());
  HideDItem(kQualityLabel, gQualities.empty());
}

// The printers of the printer list, by device name: the file printer first, then the spooler's queues.
std::vector<std::string> gPrinters;

// The printer list: the file printer under its title, the queues by name, the print state's printer
// chosen (the first when it is not there).
void FillPrinterList() {
  gPrinters = emu::AvailablePrinters();
  tb::ControlHandle control = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), kPrinterName, &control);
  if (menu == nullptr) return;
  for (int16_t i = tb::CountMItems(menu); i > 0; --i) tb::DeleteMenuItem(menu, i);
  int16_t at = 1;
  for (size_t i = 0; i < gPrinters.size(); ++i) {
    const bool file = gPrinters[i] == emu::kFilePrinter;
    AddMenuItemText(menu, file ? PString(kFilePrinterTitleStr).c_str() : gPrinters[i].c_str());
    if (gPrinters[i] == emu::deviceName) at = static_cast<int16_t>(i + 1);
  }
  if (control != nullptr) tb::SetControlMaximum(control, std::max<int16_t>(1, tb::CountMItems(menu)));
  SetDItemValue(kPrinterName, false, at);
}

// The device name of the printer chosen in the list.
std::string ChosenPrinter() {
  const int32_t at = GetDItemLong(kPrinterName);
  return at >= 1 && static_cast<size_t>(at) <= gPrinters.size() ? gPrinters[static_cast<size_t>(at - 1)]
                                                                 : std::string(emu::kFilePrinter);
}

// The file printer prints only to files: while it is chosen "Print to file" is on and dimmed. A queue
// chosen after it starts with the switch off (the document goes to the queue).
void FollowPrinterChoice(bool* wasFile) {
  const bool file = ChosenPrinter() == emu::kFilePrinter;
  if (file) SetDItemValue(kToFile, false, 1);
  else if (*wasFile) SetDItemValue(kToFile, false, 0);
  GrayDItem(kToFile, file);
  *wasFile = file;
}

// The resolution chosen in the print quality list, else 0.
int16_t ChosenQuality() {
  const int32_t at = GetDItemLong(kQuality);
  return at >= 1 && static_cast<size_t>(at) <= gQualities.size() ? gQualities[static_cast<size_t>(at - 1)] : 0;
}

std::vector<PrintScaleEntry> gScales;

// The list's entry of the scale, else its first.
void SelectScaleEntry(int32_t scale) {
  int16_t at = 1;
  for (size_t i = 0; i < gScales.size(); ++i) {
    if (gScales[i].scale == scale) {
      at = static_cast<int16_t>(i + 1);
      break;
    }
  }
  SetDItemValue(kScaleList, false, at);
}

void FillScaleMenu(bool imperial) {
  gScales = PrintScaleList(imperial);
  tb::ControlHandle control = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), kScaleList, &control);
  if (menu == nullptr) return;
  for (int16_t i = tb::CountMItems(menu); i > 0; --i) tb::DeleteMenuItem(menu, i);
  for (const PrintScaleEntry& e : gScales) AddMenuItemText(menu, e.label.c_str());
  if (control != nullptr) tb::SetControlMaximum(control, std::max<int16_t>(1, tb::CountMItems(menu)));
}

void DrawPreview(tb::DialogPtr dialog, int16_t item) {
  const tb::Rect frame = DItemRectOf(dialog, item);
  const PrintLayout& l = CurPrintLayout();
  PrintPreviewRects r{};
  tb::EraseRect(&frame);
  if (PrintOpts().printScale <= 0 ||
      !ComputePrintPreview(frame, l.across, l.down, l.pageW, l.pageH, l.extentW, l.extentH, &r)) {
    return;
  }
  tb::PenNormal();
  if (r.filled) {
    tb::PaintRect(&r.block);
    return;
  }
  tb::EraseRect(&r.block);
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

void InvalidatePreview() { InvalDItem(kPreview); }

void ShowPages(bool drawing) {
  const int32_t pages = drawing ? PrintLayoutPageCount() : gPages;
  char text[96];
  std::snprintf(text, sizeof text, "of %d", static_cast<int>(pages));
  SetDItemText(kPageCount, text);
  if (drawing) {
    // The last page follows the layout (1 for a layout too large to number its pages).
    SetDItemValue(printdlg::kToPage, false, pages < 1 || pages > 32766 ? 1 : std::min<int32_t>(pages, 9999));
    SelectScaleEntry(PrintOpts().printScale);
    InvalidatePreview();
    const PrintLayout& l = CurPrintLayout();
    std::snprintf(text, sizeof text, "%d x %d pages", static_cast<int>(l.across), static_cast<int>(l.down));
    SetDItemText(kScalePages, text);
  }
}

int32_t PageCountOf(bool drawing) { return drawing ? PrintLayoutPageCount() : gPages; }

// The Save dialog of PDF documents: the host path of the name chosen, empty when cancelled.
std::string AskPdfFile() {
  unsigned char name[64] = {};
  const char* proposal = "Print.pdf";
  name[0] = static_cast<unsigned char>(std::strlen(proposal));
  std::memcpy(name + 1, proposal, name[0]);
  if (!PutFileDlg(kPdfKind, name, 0)) return {};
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

}  // namespace printdlg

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

void SetPrintDialogPageCount(int32_t pages) { printdlg::gPages = std::max<int32_t>(pages, 1); }

namespace printdlg {

// The job the dialog is up for: its kind, the strips of the area calculation, whether the printer
// offers dithering, the resolution the record had and the scale the field showed last.
struct PrintDlgJob {
  int16_t what = kPrintTextDlg;
  bool strips = false;
  bool noDither = true;
  int16_t resolution = 300;
  int32_t shownScale = 100;
};
PrintDlgJob gJob;

// The colour switches both variants show: dithering on the printer, dimmed for a printer of 24 bits
// or more per pixel (or one that cannot tell), and the print quality list.
void OpenColourItems() {
  const int16_t colourBits = emu::PrinterColourBits();
  gJob.noDither = colourBits <= 0 || colourBits > 23;
  GrayDItem(kDither, gJob.noDither);
  SetDItemValue(kDither, false, !gJob.noDither && emu::ditherOnPrinter != 0 ? 1 : 0);
  FillResolutionList(gJob.resolution);
}

}  // namespace printdlg

bool TextPrintDlgHook(tb::DialogPtr dialog, int16_t message, int16_t item) {
  (void)dialog;
  (void)item;
  const bool text = printdlg::gJob.what == kPrintTextDlg;
  switch (message) {
    case kPrintHookOpen:
      for (int16_t i : {printdlg::kScaleLabel, printdlg::kScale, printdlg::kScalePages, printdlg::kWholeDrawing,
                        printdlg::kScaleSizes, printdlg::kGridLines, printdlg::kScaleList, printdlg::kPreview,
                        printdlg::kStripFit, printdlg::kStripBreaks}) {
        HideDItem(i, true);
      }
      // Texts print at the printer's resolution and have no colour switches; a picture offers its
      // own resolution or the printer's (the choice remembered) and dithering.
      HideDItem(printdlg::kBlackOrPrinterRes, text);
      HideDItem(printdlg::kDither, text);
      if (text) {
        emu::usePrinterRes = 1;
      } else {
        SetDItemText(printdlg::kBlackOrPrinterRes, printdlg::PString(printdlg::kPrinterResTitleStr).c_str());
        SetDItemValue(printdlg::kBlackOrPrinterRes, false, printdlg::gPictureAtPrinterRes ? 1 : 0);
      }
      printdlg::OpenColourItems();
      return true;
    case kPrintHookAccept:
      return true;
    case kPrintHookTaken:
      if (!text) {
        printdlg::gPictureAtPrinterRes = GetDItemValue(printdlg::kBlackOrPrinterRes) != 0;
        emu::usePrinterRes = printdlg::gPictureAtPrinterRes ? 1 : 0;
        if (!printdlg::gJob.noDither) emu::ditherOnPrinter = GetDItemValue(printdlg::kDither) != 0 ? 1 : 0;
      }
      return true;
    default:
      return false;
  }
}

bool DrawingPrintDlgHook(tb::DialogPtr dialog, int16_t message, int16_t item) {
  (void)dialog;
  PrintOptions& o = PrintOpts();
  const bool strips = printdlg::gJob.strips;
  switch (message) {
    case kPrintHookOpen:
      // The area calculation window prints in strips of its rows: its options are strip fit and
      // strip breaks instead of the plan's three and the page preview.
      for (int16_t i : {printdlg::kWholeDrawing, printdlg::kScaleSizes, printdlg::kGridLines, printdlg::kPreview}) {
        HideDItem(i, strips);
      }
      HideDItem(printdlg::kStripFit, !strips);
      HideDItem(printdlg::kStripBreaks, !strips);
      emu::usePrinterRes = 1;
      SetDItemValue(printdlg::kBlackOrPrinterRes, false, emu::allColorsToBlack != 0 ? 1 : 0);
      printdlg::OpenColourItems();
      printdlg::FillScaleMenu(GetWorkingUnits().lengthUnit > 4);
      SetDItemDrawProc(printdlg::kPreview, printdlg::DrawPreview);
      printdlg::gJob.shownScale = o.printScale;
      printdlg::ShowScale(o.printScale);
      SetDItemValue(printdlg::kWholeDrawing, false, o.wholeDrawing ? 1 : 0);
      SetDItemValue(printdlg::kScaleSizes, false, o.printScaleSizes ? 1 : 0);
      SetDItemValue(printdlg::kGridLines, false, o.kind23Lines ? 1 : 0);
      SetDItemValue(printdlg::kStripFit, false, o.stripFit ? 1 : 0);
      SetDItemValue(printdlg::kStripBreaks, false, o.stripBreaks ? 1 : 0);
      return true;
    case kPrintHookCommand:
      if (item == printdlg::kScale) {
        // The pages follow the scale as it is typed; anything but 1..10000 (also an emptied field)
        // is refused at once and the print scale comes back.
        if (const int32_t s = printdlg::TypedScale(); s > 0) {
          o.printScale = static_cast<int16_t>(s);
          // A scale typed for the strips holds: the strips are no longer fitted to the width.
          if (strips && o.stripFit) {
            o.stripFit = false;
            SetDItemValue(printdlg::kStripFit, false, 0);
          }
          CalcPrintPages();
          printdlg::ShowPages(true);
        } else {
          printdlg::RestoreField(printdlg::kScale, o.printScale);
        }
        return true;
      }
      if (item == printdlg::kScaleList) {
        // A standard scale chosen from the list is typed into the field.
        const int16_t at = static_cast<int16_t>(GetDItemLong(printdlg::kScaleList));
        if (at >= 1 && static_cast<size_t>(at) <= printdlg::gScales.size()) {
          const int32_t s = printdlg::gScales[static_cast<size_t>(at - 1)].scale;
          if (s != o.printScale) {
            o.printScale = static_cast<int16_t>(s);
            printdlg::ShowScale(s);
            CalcPrintPages();
            printdlg::ShowPages(true);
          }
        }
        return true;
      }
      if (strips && (item == printdlg::kStripFit || item == printdlg::kStripBreaks)) {
        // Strip fit gives the scale that makes the sheet as wide as the page (off: 1:100); breaks
        // change the strips. The layout is counted again.
        o.stripFit = GetDItemValue(printdlg::kStripFit) != 0;
        o.stripBreaks = GetDItemValue(printdlg::kStripBreaks) != 0;
        o.printScale = static_cast<int16_t>(std::clamp<int32_t>(CalcPrintScale(), 1, 10000));
        printdlg::ShowScale(o.printScale);
        CalcPrintPages();
        printdlg::ShowPages(true);
        return true;
      }
      if (item == printdlg::kWholeDrawing) {
        o.wholeDrawing = GetDItemValue(printdlg::kWholeDrawing) != 0;
        CalcPrintScale();
        CalcPrintPages();
        printdlg::ShowPages(true);
        return true;
      }
      return false;
    case kPrintHookAccept: {
      // The scale in the field is the print's; one outside 1..10000 beeps, the one shown before
      // comes back and the dialog stays.
      const int32_t s = printdlg::TypedScale();
      if (s == 0) {
        tb::SysBeep(1);
        printdlg::ShowScale(printdlg::gJob.shownScale);
        o.printScale = static_cast<int16_t>(printdlg::gJob.shownScale);
        CalcPrintPages();
        printdlg::ShowPages(true);
        return false;
      }
      printdlg::gJob.shownScale = s;
      o.printScale = static_cast<int16_t>(s);
      CalcPrintPages();
      return true;
    }
    case kPrintHookTaken:
      o.wholeDrawing = GetDItemValue(printdlg::kWholeDrawing) != 0;
      o.printScaleSizes = GetDItemValue(printdlg::kScaleSizes) != 0;
      o.kind23Lines = GetDItemValue(printdlg::kGridLines) != 0;
      if (strips) {
        o.stripFit = GetDItemValue(printdlg::kStripFit) != 0;
        o.stripBreaks = GetDItemValue(printdlg::kStripBreaks) != 0;
      }
      emu::allColorsToBlack = GetDItemValue(printdlg::kBlackOrPrinterRes) != 0 ? 1 : 0;
      if (!printdlg::gJob.noDither) emu::ditherOnPrinter = GetDItemValue(printdlg::kDither) != 0 ? 1 : 0;
      return true;
    default:
      return false;
  }
}

bool RunPrintDialog(int16_t what, tb::WindowPtr window) {
  (void)window;
  tb::THPrint rec = reinterpret_cast<tb::THPrint>(PrintRecordHandle());
  if (rec == nullptr || *rec == nullptr) return false;
  const bool drawing = what == kPrintDrawingDlg;
  tb::DialogPtr dialog = OpenDlg(kPrintDlgId, kPlaceCentred);
  if (dialog == nullptr) {
    CloseDlg();
    return false;
  }
  printdlg::gJob = printdlg::PrintDlgJob{};
  printdlg::gJob.what = what;
  printdlg::gJob.strips = drawing && CurPrintLayout().mode == 2;
  printdlg::gJob.resolution = emu::CurrentPrintPrefs().resolution;
  const auto hook = drawing ? DrawingPrintDlgHook : TextPrintDlgHook;
  printdlg::FillPrinterList();
  SetDItemValue(printdlg::kCopies, false, std::clamp<int16_t>((*rec)->prJob.iCopies, 1, 999));
  SetDItemValue(printdlg::kFromPage, false, 1);
  SetDItemValue(printdlg::kToPage, false, std::max<int32_t>(1, std::min<int32_t>(printdlg::PageCountOf(drawing), 9999)));
  unsigned char fileName[256];
  tb::GetPrFileName(rec, fileName);
  SetDItemValue(printdlg::kToFile, false, fileName[0] != 0 ? 1 : 0);
  bool fileChosen = false;
  printdlg::FollowPrinterChoice(&fileChosen);
  hook(dialog, kPrintHookOpen, 0);
  printdlg::ShowPages(drawing);
  ShowDlg();
  int16_t hit = 0;
  bool chosen = false;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == printdlg::kCancelBtn) break;
    if (hit == printdlg::kPrinterName) {
      printdlg::FollowPrinterChoice(&fileChosen);
      continue;
    }
    if (hit == printdlg::kFromPage || hit == printdlg::kToPage) {
      // The page range is checked as it is typed: a positive whole number not above the page count
      // (the layout's, or the job's pages); anything else (an emptied field too) beeps and puts 1
      // into From or the count into To.
      const int32_t count = std::max<int32_t>(1, printdlg::PageCountOf(drawing));
      const int32_t typed = printdlg::TypedPage(hit);
      if (typed < 1 || typed > count) printdlg::RestoreField(hit, hit == printdlg::kFromPage ? 1 : std::min<int32_t>(count, 9999));
      continue;
    }
    if (hit != printdlg::kPrintBtn) {
      hook(dialog, kPrintHookCommand, hit);
      continue;
    }
    if (!hook(dialog, kPrintHookAccept, hit)) continue;
    const int32_t count = printdlg::PageCountOf(drawing);
    const int32_t from = GetDItemLong(printdlg::kFromPage), to = GetDItemLong(printdlg::kToPage);
    if (to > count) {
      tb::SysBeep(1);
      SetDItemValue(printdlg::kToPage, false, std::min<int32_t>(count, 9999));
      printdlg::ShowPages(drawing);
      continue;
    }
    if (from < 1 || from > to) {
      tb::SysBeep(1);
      SetDItemValue(printdlg::kFromPage, false, 1);
      continue;
    }
    // Another print quality: the record's resolution (both directions) becomes it, and a drawing's
    // pages follow the record's page.
    if (const int16_t q = printdlg::ChosenQuality(); q > 0 && q != printdlg::gJob.resolution) {
      if (!SetPrintResolution(rec, q)) {
        tb::SysBeep(1);
        continue;
      }
      printdlg::gJob.resolution = q;
      if (drawing) CalcPrintPages();
    }
    std::string path;
    if (GetDItemValue(printdlg::kToFile) != 0) {
      path = printdlg::AskPdfFile();
      if (path.empty()) continue;
      if (path.size() > 255) {
        tb::SysBeep(1);
        continue;
      }
    }
    unsigned char p[256];
    p[0] = static_cast<unsigned char>(path.size());
    std::memcpy(p + 1, path.data(), path.size());
    tb::SetPrFileName(rec, p);
    tb::TPrJob& job = (*rec)->prJob;
    job.iCopies = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(printdlg::kCopies), 1, 999));
    job.iFstPage = static_cast<int16_t>(from);
    job.iLstPage = static_cast<int16_t>(to);
    job.bJDocLoop = tb::bDraftLoop;
    hook(dialog, kPrintHookTaken, hit);
    // The printer chosen is the print state's, kept in the preferences for the next prints.
    emu::SetChosenPrinter(printdlg::ChosenPrinter());
    chosen = true;
    break;
  }
  CloseDlg();
  return chosen;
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
