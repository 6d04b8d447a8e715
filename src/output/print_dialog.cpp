#include "output/print_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/files/file_dialogs.h"
#include "output/print_jobs.h"
#include "platform/emulation/print_state.h"
#include "platform/toolbox/dialogs.h"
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
};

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

void ShowScale(int32_t scale) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(scale));
  SetDItemText(kScale, text);
}

void ShowPages(bool drawing) {
  const int32_t pages = drawing ? PrintLayoutPageCount() : gPages;
  char text[96];
  std::snprintf(text, sizeof text, "of %d", static_cast<int>(pages));
  SetDItemText(kPageCount, text);
  if (drawing) {
    // The last page follows the layout.
    SetDItemValue(printdlg::kToPage, false, std::max<int32_t>(1, std::min<int32_t>(pages, 9999)));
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

}  // namespace printdlg


void SetPrintDialogPageCount(int32_t pages) { printdlg::gPages = std::max<int32_t>(pages, 1); }

bool RunPrintDialog(int16_t what, tb::WindowPtr window) {
  (void)window;
  tb::THPrint rec = reinterpret_cast<tb::THPrint>(PrintRecordHandle());
  if (rec == nullptr || *rec == nullptr) return false;
  const bool drawing = what == kPrintDrawingDlg;
  if (OpenDlg(kPrintDlgId, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  PrintOptions& o = PrintOpts();
  SetDItemText(printdlg::kPrinterName, emu::deviceName);
  SetDItemValue(printdlg::kCopies, false, std::clamp<int16_t>((*rec)->prJob.iCopies, 1, 999));
  SetDItemValue(printdlg::kFromPage, false, 1);
  SetDItemValue(printdlg::kToPage, false, std::max<int32_t>(1, std::min<int32_t>(printdlg::PageCountOf(drawing), 9999)));
  unsigned char fileName[256];
  tb::GetPrFileName(rec, fileName);
  SetDItemValue(printdlg::kToFile, false, fileName[0] != 0 || std::strcmp(emu::deviceName, "File") == 0 ? 1 : 0);
  for (int16_t i : {printdlg::kScaleLabel, printdlg::kScale, printdlg::kScalePages, printdlg::kWholeDrawing, printdlg::kScaleSizes, printdlg::kGridLines}) HideDItem(i, !drawing);
  int32_t shownScale = o.printScale;
  if (drawing) {
    printdlg::ShowScale(shownScale);
    SetDItemValue(printdlg::kWholeDrawing, false, o.wholeDrawing ? 1 : 0);
    SetDItemValue(printdlg::kScaleSizes, false, o.printScaleSizes ? 1 : 0);
    SetDItemValue(printdlg::kGridLines, false, o.kind23Lines ? 1 : 0);
  }
  printdlg::ShowPages(drawing);
  ShowDlg();
  int16_t hit = 0;
  bool chosen = false;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == printdlg::kCancelBtn) break;
    if (drawing && hit == printdlg::kScale) {
      // The pages follow the scale as it is typed.
      if (const int32_t s = printdlg::TypedScale(); s > 0) {
        o.printScale = static_cast<int16_t>(s);
        CalcPrintPages();
        printdlg::ShowPages(true);
      }
      continue;
    }
    if (drawing && hit == printdlg::kWholeDrawing) {
      o.wholeDrawing = GetDItemValue(printdlg::kWholeDrawing) != 0;
      CalcPrintScale();
      CalcPrintPages();
      printdlg::ShowPages(true);
      continue;
    }
    if (hit != printdlg::kPrintBtn) continue;
    if (drawing) {
      const int32_t s = printdlg::TypedScale();
      if (s == 0) {
        tb::SysBeep(1);
        printdlg::ShowScale(shownScale);
        o.printScale = static_cast<int16_t>(shownScale);
        CalcPrintPages();
        printdlg::ShowPages(true);
        continue;
      }
      shownScale = s;
      o.printScale = static_cast<int16_t>(s);
      CalcPrintPages();
    }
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
    if (drawing) {
      o.wholeDrawing = GetDItemValue(printdlg::kWholeDrawing) != 0;
      o.printScaleSizes = GetDItemValue(printdlg::kScaleSizes) != 0;
      o.kind23Lines = GetDItemValue(printdlg::kGridLines) != 0;
    }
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
    if (ok) {
      const tb::TPrJob job = (*record)->prJob;
      const int16_t spare = (*record)->printX[0];
      tb::PrintDefault(record);
      (*record)->prJob = job;
      (*record)->printX[0] = spare;
    }
  }
  CloseDlg();
  return ok;
}
