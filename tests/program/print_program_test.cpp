// Printing through the real program: a plan of one 10 m wall, File > Page Setup (A4 portrait, 300
// dots per inch), then File > Print to a file chosen in the Save dialog, once at the scale the
// dialog proposes and once at 1:40. The PDF files are read by poppler's pdfinfo (pages and their
// size) and pdftoppm (the page's pixels: ink along the wall, the corner marks of a page of several).
// The element listing's window, whose columns are parted by tabs, prints its lines with blanks for
// the tabs (pdftotext reads them back). A pasted picture reaches the page as one image of its own
// pixels (pdfimages lists it); the print quality chosen in the dialog is the page's resolution; "All
// colours black" prints a coloured line black; a layout of more than 200 x 200 pages shows To 1 and a
// filled preview; the page range is checked as it is typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/pen_colours.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/element_tables.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_items.h"
#include "output/print_jobs.h"
#include "platform/backend/headless.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/print_dialogs.h"
#include "platform/win32/win_help.h"
#include "program/output_readers.h"
#include "program/program_rig.h"
#include "base/number_texts.h"
#include "windows/text_win_doc.h"
#include "windows/window_records.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"
#include "support/spooler_stand_ins.h"
#include "support/test_output.h"

namespace print_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;
using output_readers::Grey;
using output_readers::Pages;
using output_readers::PdfInfo;
using output_readers::ReadFile;
using output_readers::RenderPage;
using output_readers::RunTool;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kPageSetupItem = 20;
constexpr int16_t kPrintItem = 21;
constexpr int16_t kPageSetupDlg = 5121;
constexpr int16_t kA4 = 4, kPortrait = 8, kRes300 = 11;
// The print dialogs: plan drawings, texts and pictures, the area calculation's strips; the one a run
// answers (set by the runs that print from other windows than the plan).
constexpr int16_t kPlanPrintDlg = 180, kTextPrintDlg = 183, kStripPrintDlg = 182;
int16_t gPrintDlg = kPlanPrintDlg;
constexpr int16_t kScaleItem = 2010;
constexpr int16_t kSaveDlg = 174;
constexpr int16_t kFileNameItem = 2003;

void PrintAgainAt40() {
  tb::AnswerModal(gPrintDlg, {tb::TypeIntoItem(kScaleItem, "40"), tb::ClickItem(1)});
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "plan40.pdf"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) Finding("no print item", "");
  e2e::AfterModal(kSaveDlg, 1, [] {
    Finding("file40", e2e::HomeFile("plan40.pdf"));
    e2e::QuitByMenu();
  });
}

void SetupAndPrint() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  tb::AnswerModal(kPageSetupDlg, {tb::ClickItem(kA4), tb::ClickItem(kPortrait), tb::ClickItem(kRes300), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kPageSetupItem)) Finding("no page setup item", "");
  e2e::AfterModal(kPageSetupDlg, 0, [] {
    tb::AnswerModal(gPrintDlg, {tb::ClickItem(1)});
    tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "plan.pdf"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) Finding("no print item", "");
    e2e::AfterModal(kSaveDlg, 0, [] {
      Finding("file", e2e::HomeFile("plan.pdf"));
      PrintAgainAt40();
    });
  });
}

void DrawWallAndPrint() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({10, 0})) return e2e::QuitByMenu();
      Then(SetupAndPrint);
    });
  });
}

// The wall, A4 portrait at 300 dpi, then File > Print with 1/2" = 1' (1:24) picked from the list
// of standard scales (its fifth entry: the program's working units are feet and inches).
constexpr int16_t kScaleList = 2011;
void PrintAt24FromTheList() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({10, 0})) return e2e::QuitByMenu();
      Then([] {
        tb::AnswerModal(kPageSetupDlg, {tb::ClickItem(kA4), tb::ClickItem(kPortrait), tb::ClickItem(kRes300), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kFileMenu, kPageSetupItem)) Finding("no page setup item", "");
        e2e::AfterModal(kPageSetupDlg, 0, [] {
          Finding("imperial", GetWorkingUnits().lengthUnit > 4 ? 1 : 0);
          tb::AnswerModal(gPrintDlg, {tb::PickComboRow(kScaleList, "1/2\" = 1'"), tb::ClickItem(1)});
          tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "plan24.pdf"), tb::ClickItem(1)});
          if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) Finding("no print item", "");
          e2e::AfterModal(kSaveDlg, 0, [] {
            Finding("file", e2e::HomeFile("plan24.pdf"));
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// A wall along y 0 and a line along y 3, both 10 m long; View > Zoom In on the wall's left end, so the
// line and most of the wall are outside the window's view; then File > Print of the whole drawing
// (A4 portrait at 300 dpi, the dialog as it comes).
constexpr int16_t kLineTool = 21, kLineMethodRef = 1135;
constexpr int16_t kViewMenu = 133, kZoomInItem = 6;

void PrintZoomedIn() {
  tb::Point at{};
  Finding("view holds the line", e2e::PlanPoint({5.0, 3.0}, &at) ? 1 : 0);
  tb::AnswerModal(kPageSetupDlg, {tb::ClickItem(kA4), tb::ClickItem(kPortrait), tb::ClickItem(kRes300), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kPageSetupItem)) Finding("no page setup item", "");
  e2e::AfterModal(kPageSetupDlg, 0, [] {
    tb::AnswerModal(gPrintDlg, {tb::ClickItem(1)});
    tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "zoomed.pdf"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) Finding("no print item", "");
    e2e::AfterModal(kSaveDlg, 0, [] {
      Finding("file", e2e::HomeFile("zoomed.pdf"));
      e2e::QuitByMenu();
    });
  });
}

void DrawZoomInAndPrint() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({10, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 1)) return e2e::QuitByMenu();
          Then([] {
            if (!ClickPlan({0, 3}) || !ClickPlan({10, 3})) return e2e::QuitByMenu();
            Then([] {
              if (!e2e::ScriptMenuChoice(kViewMenu, kZoomInItem)) Finding("no zoom item", "");
              Then([] {
                tb::Point a{}, b{};
                if (!e2e::PlanPoint({-1.0, -1.0}, &a) || !e2e::PlanPoint({2.0, 1.0}, &b)) return e2e::QuitByMenu();
                e2e::ClickAt(a);
                e2e::Pause(tb::GetDblTime() + 2);
                e2e::MoveTo(b);
                e2e::Pause(2);
                e2e::ClickAt(b);
                e2e::Pause(2);
                e2e::AfterUpdates(PrintZoomedIn);
              });
            });
          });
        });
      });
    });
  });
}

constexpr int16_t kCalcMenu = 149;
constexpr int16_t kListItem = 2;
constexpr int16_t kListWinKind = 37;

void ListAndPrint() {
  gPrintDlg = kTextPrintDlg;
  if (!e2e::ScriptMenuChoice(kCalcMenu, kListItem)) Finding("no list item", "");
  Then([] {
    tb::WindowPtr list = FindWin(kListWinKind);
    Finding("list front", list != nullptr && list == reinterpret_cast<tb::WindowPtr>(CurWin()) ? 1 : 0);
    tb::Handle text = list != nullptr ? GetTextHandle(list) : nullptr;
    if (text != nullptr && *text != nullptr) {
      Finding("list text", std::string(reinterpret_cast<const char*>(*text),
                                       static_cast<size_t>(std::max<int32_t>(0, GetTextLength(list)))));
    }
    tb::AnswerModal(gPrintDlg, {tb::ClickItem(1)});
    tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "list.pdf"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) Finding("no print item", "");
    e2e::AfterModal(kSaveDlg, 0, [] {
      Finding("file", e2e::HomeFile("list.pdf"));
      e2e::QuitByMenu();
    });
  });
}

void DrawWallAndPrintListing() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      Then(ListAndPrint);
    });
  });
}

// The print dialog's checks while it is up, on a plan of one 10 m wall.
constexpr int16_t kFromItem = 1152;
constexpr int16_t kToItem = 1153, kPagesItem = 2012, kPreviewItem = 2013, kColourItem = 2000, kDitherItem = 2001,
                  kQualityItem = 1136;
constexpr int16_t kWholeOnItem = 2003, kWholeOffItem = 2004, kViewScaleItem = 2009;

// The control of the dialog in front.
w32::HWND FrontItem(int16_t item) {
  tb::WindowPtr d = tb::FrontWindow();
  return d != nullptr ? w32::GetDlgItem(w32::GetWindowHWND(d), item) : nullptr;
}

std::string ItemText(int16_t item) {
  char text[256] = {};
  if (w32::HWND h = FrontItem(item)) w32::GetWindowTextA(h, text, sizeof text);
  return text;
}

bool ItemShown(int16_t item) {
  w32::HWND h = FrontItem(item);
  return h != nullptr && w32::IsWindowVisible(h);
}

bool ItemDimmed(int16_t item) {
  w32::HWND h = FrontItem(item);
  return h != nullptr && !w32::IsWindowEnabled(h);
}

int ItemChecked(int16_t item) {
  w32::HWND h = FrontItem(item);
  return h != nullptr && w32::IsDlgButtonChecked(w32::GetParent(h), item) == w32::BST_CHECKED ? 1 : 0;
}

std::string ComboRow(w32::HWND combo, w32::LRESULT row) {
  char t[256] = {};
  if (row < 0 || w32::SendMessageA(combo, w32::CB_GETLBTEXTLEN, static_cast<w32::WPARAM>(row), 0) >= 256) return "?";
  w32::SendMessageA(combo, w32::CB_GETLBTEXT, static_cast<w32::WPARAM>(row), reinterpret_cast<w32::LPARAM>(t));
  return t;
}

// The rows of a combo box of the dialog in front, parted by bars, and the row chosen.
std::string ComboRows(int16_t item) {
  w32::HWND combo = FrontItem(item);
  std::string all;
  const w32::LRESULT n = combo != nullptr ? w32::SendMessageA(combo, w32::CB_GETCOUNT, 0, 0) : 0;
  for (w32::LRESULT i = 0; i < n; ++i) all += (i > 0 ? "|" : "") + ComboRow(combo, i);
  return all;
}

std::string ComboChosen(int16_t item) {
  w32::HWND combo = FrontItem(item);
  return combo != nullptr ? ComboRow(combo, w32::SendMessageA(combo, w32::CB_GETCURSEL, 0, 0)) : "";
}

// The pixels of a window's rectangle that are dark (each of red, green and blue below half), and
// those that are white: the dialog's background is neither.
int64_t CountPixels(tb::WindowPtr w, const tb::Rect& r, bool dark) {
  int64_t n = 0;
  for (int16_t v = r.top; v < r.bottom; ++v) {
    for (int16_t h = r.left; h < r.right; ++h) {
      const uint32_t p = e2e::WindowPixel(w, tb::Point{v, h});
      const bool isDark = (p >> 24) < 0x80 && ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80;
      n += dark ? (isDark ? 1 : 0) : (p == 0xFFFFFF00u ? 1 : 0);
    }
  }
  return n;
}
int64_t DarkPixels(tb::WindowPtr w, const tb::Rect& r) { return CountPixels(w, r, true); }
int64_t WhitePixels(tb::WindowPtr w, const tb::Rect& r) { return CountPixels(w, r, false); }

// The preview frame of the dialog in front: its area and the ink in it noted under key.
tb::Rect NotePreview(const std::string& key) {
  tb::DialogPtr d = tb::FrontWindow();
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(d, kPreviewItem, &type, &h, &box);
  Finding(key + " area", int32_t{box.right - box.left} * (box.bottom - box.top));
  Finding(key + " ink", DarkPixels(d, box));
  Finding(key + " white", WhitePixels(d, box));
  return box;
}

// Waits until the beeps reach the count, then lets the dialog draw once more before fn.
void WhenBeeps(int32_t count, std::function<void()> fn, int tries = 0) {
  Then([count, fn, tries] {
    if (tb::GetSysBeepCount() >= count || tries > 400) {
      if (tries > 400) Finding("beeps never came", count);
      return Then(fn);
    }
    e2e::Pause(1);
    WhenBeeps(count, fn, tries + 1);
  });
}

// File > Print with the steps as the dialog's answer; once the beeps have come (the dialog waits
// after its steps), read notes the dialog and it is cancelled, then next.
void PrintDialogWith(const std::vector<tb::ModalStep>& steps, int32_t beepsWanted, std::function<void(int32_t)> read,
                     int nth, std::function<void()> next) {
  tb::SetModalWaits(true);
  const int32_t beeps = tb::GetSysBeepCount();
  tb::AnswerModal(gPrintDlg, steps);
  if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) return e2e::QuitByMenu();
  e2e::WhenModalInFront(gPrintDlg, [beeps, beepsWanted, read, nth, next] {
    WhenBeeps(beeps + beepsWanted, [beeps, read, nth, next] {
      read(tb::GetSysBeepCount() - beeps);
      tb::SetModalWaits(false);
      if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
      e2e::AfterModal(gPrintDlg, nth, next);
    });
  });
}

void CheckPrintDialog() {
  // 1" = 1' (1:12) picked and "0" typed over it: the emptied field and the 0 each beep.
  PrintDialogWith(
      {tb::PickComboRow(kScaleList, "1\" = 1'"), tb::TypeIntoItem(kScaleItem, "0")}, 2,
      [](int32_t beeps) {
        Finding("dither dimmed", ItemDimmed(kDitherItem) ? 1 : 0);
        Finding("colour option shown", ItemShown(kColourItem) ? 1 : 0);
        Finding("qualities", ComboRows(kQualityItem));
        Finding("quality chosen", ComboChosen(kQualityItem));
        Finding("scales", ComboRows(kScaleList));
        Finding("after 0", ItemText(kScaleItem));
        Finding("beeps after 0", beeps);
        Finding("scale after 0", PrintOpts().printScale);
        Finding("pages at 1", ItemText(kPagesItem));
        Finding("to at 1", ItemText(kToItem));
        Finding("drawing scale", ItemText(kViewScaleItem));
        Finding("whole drawing", ItemChecked(kWholeOnItem));
      },
      0, [] {
        PrintDialogWith(
            {tb::PickComboRow(kScaleList, "1\" = 1'"), tb::TypeIntoItem(kScaleItem, "10001")}, 2,
            [](int32_t beeps) {
              Finding("after 10001", ItemText(kScaleItem));
              Finding("beeps after 10001", beeps);
              Finding("pages at 1000", ItemText(kPagesItem));
              NotePreview("preview at 1000");
            },
            1, [] {
              // A last page beyond the one page there is, and a first page of 0, as they are typed.
              PrintDialogWith(
                  {tb::TypeIntoItem(kToItem, "3")}, 2,
                  [](int32_t beeps) {
                    Finding("beeps after to 3", beeps);
                    Finding("to after 3", ItemText(kToItem));
                  },
                  2, [] {
                    PrintDialogWith(
                        {tb::TypeIntoItem(kFromItem, "0")}, 2,
                        [](int32_t beeps) {
                          Finding("beeps after from 0", beeps);
                          Finding("from after 0", ItemText(kFromItem));
                        },
                        3, [] {
                          // "Shown part only" chosen and the dialog cancelled: the whole drawing
                          // stays the option.
                          PrintDialogWith(
                              {tb::ClickItem(kWholeOffItem)}, 0,
                              [](int32_t) {
                                Finding("part only checked", ItemChecked(kWholeOffItem));
                                Finding("whole checked", ItemChecked(kWholeOnItem));
                              },
                              4, [] {
                                Finding("whole after cancel", PrintOpts().wholeDrawing ? 1 : 0);
                                e2e::QuitByMenu();
                              });
                        });
                  });
            });
      });
}

void DrawWallAndCheckPrintDialog() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({10, 0})) return e2e::QuitByMenu();
      Then([] {
        tb::AnswerModal(kPageSetupDlg, {tb::ClickItem(kA4), tb::ClickItem(kPortrait), tb::ClickItem(kRes300), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kFileMenu, kPageSetupItem)) Finding("no page setup item", "");
        e2e::AfterModal(kPageSetupDlg, 0, CheckPrintDialog);
      });
    });
  });
}

// A4 portrait at 300 dpi in the page setup, then next.
void PageSetupA4At300(std::function<void()> next) {
  tb::AnswerModal(kPageSetupDlg, {tb::ClickItem(kA4), tb::ClickItem(kPortrait), tb::ClickItem(kRes300), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kPageSetupItem)) Finding("no page setup item", "");
  e2e::AfterModal(kPageSetupDlg, 0, next);
}

// File > Print answered by the steps, to the file name (the Save dialog's nth showing), noted under
// key; then next.
void PrintTo(const std::vector<tb::ModalStep>& steps, const std::string& name, const std::string& key, int nth,
             std::function<void()> next) {
  std::vector<tb::ModalStep> all = steps;
  all.push_back(tb::ClickItem(1));
  tb::AnswerModal(gPrintDlg, all);
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, name), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) Finding("no print item", "");
  e2e::AfterModal(kSaveDlg, nth, [name, key, next] {
    Finding(key, e2e::HomeFile(name));
    next();
  });
}

// A line drawn with the line tool from a to b, then next.
void DrawLine(Coord a, Coord b, std::function<void()> next) {
  if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([a, b, next] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 1)) return e2e::QuitByMenu();
    Then([a, b, next] {
      if (!ClickPlan(a) || !ClickPlan(b)) return e2e::QuitByMenu();
      Then(next);
    });
  });
}

// A black bitmap of 40 x 30 pixels put on the clipboard as another program would and pasted at its
// own size (Edit > Paste, both clicks at the origin); then A4 at 300 dpi and File > Print to a file.
constexpr int16_t kEditMenu = 130, kPasteItem = 7;
void PastePictureAndPrint() {
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds{0, 0, 30, 40};
  tb::Handle pict = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == 0 && world != nullptr) {
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(world, nullptr);
    tb::PaintRect(&bounds);
    tb::SetGWorld(port, device);
    pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world), &bounds, emu::kDIBPictValue, 0);
    tb::DisposeGWorld(world);
  }
  tb::ZeroScrap();
  if (pict == nullptr) return e2e::QuitByMenu();
  tb::HLock(pict);
  tb::PutScrap(tb::GetHandleSize(pict), tb::FourCC("PICT"), *pict);
  tb::DisposeHandle(pict);
  if (!e2e::ScriptMenuChoice(kEditMenu, kPasteItem)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({0, 0})) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0})) return e2e::QuitByMenu();
      e2e::Pause(30);
      Then([] {
        Finding("pictures", e2e::CountLiveElems(kPictObjType));
        PageSetupA4At300([] { PrintTo({}, "picture.pdf", "file", 0, [] { e2e::QuitByMenu(); }); });
      });
    });
  });
}

// A 10 m line printed at the page setup's 300 dpi, then again with 600 dpi chosen from the print
// quality list.
void LineAtTwoQualities() {
  DrawLine({0, 0}, {10, 0}, [] {
    PageSetupA4At300([] {
      PrintTo({}, "q300.pdf", "q300", 0, [] {
        PrintTo({tb::PickComboRow(kQualityItem, "600 dpi")}, "q600.pdf", "q600", 1, [] { e2e::QuitByMenu(); });
      });
    });
  });
}

// A 10 m line in a coloured pen (the first pen of 2..99 whose colour is neither dark nor pale, set with
// Options > Pen & Layer), printed as it is and then with "All colours black" checked.
constexpr int16_t kArrowTool = 1, kOptionsMenu = 131, kPenLayerItem = 21, kPenLayerDlg = 2003;
void ColouredLinePrintedTwice() {
  int16_t chosen = 0;
  for (int16_t pen = 2; pen <= 99 && chosen == 0; ++pen) {
    tb::RGBColor c{};
    GetPenColor(pen, &c);
    const int hi = std::max({c.red, c.green, c.blue}) >> 8, lo = std::min({c.red, c.green, c.blue}) >> 8;
    const double grey = (0.299 * (c.red >> 8) + 0.587 * (c.green >> 8) + 0.114 * (c.blue >> 8));
    if (hi - lo > 150 && grey > 60 && grey < 200) chosen = pen;
  }
  Finding("pen", chosen);
  if (chosen == 0) return e2e::QuitByMenu();
  DrawLine({0, 0}, {10, 0}, [chosen] {
    if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
    Then([chosen] {
      if (!ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([chosen] {
        tb::AnswerModal(kPenLayerDlg, {tb::TypeIntoItem(7, std::to_string(chosen)), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kOptionsMenu, kPenLayerItem)) return e2e::QuitByMenu();
        e2e::AfterModal(kPenLayerDlg, 0, [] {
          PageSetupA4At300([] {
            PrintTo({}, "colour.pdf", "colour", 0, [] {
              PrintTo({tb::ClickItem(kColourItem)}, "black.pdf", "black", 1, [] { e2e::QuitByMenu(); });
            });
          });
        });
      });
    });
  });
}

// A line 41 m across and 59 m down (clear of the palettes at the window's top), the print scale
// typed as 1: more than 200 x 200 A4 pages.
void HugeLayoutInTheDialog() {
  e2e::ZoomOutUntilShown({{41, -59}}, [] { DrawLine({0, 0}, {41, -59}, [] {
    PageSetupA4At300([] {
      PrintDialogWith(
          {tb::TypeIntoItem(kScaleItem, "1")}, 1,
          [](int32_t) {
            Finding("pages", ItemText(kPagesItem));
            Finding("to", ItemText(kToItem));
            const tb::Rect box = NotePreview("preview");
            tb::DialogPtr d = tb::FrontWindow();
            const int16_t cx = static_cast<int16_t>((box.left + box.right) / 2);
            const int16_t cy = static_cast<int16_t>((box.top + box.bottom) / 2);
            const tb::Rect centre{static_cast<int16_t>(cy - 4), static_cast<int16_t>(cx - 4),
                                  static_cast<int16_t>(cy + 4), static_cast<int16_t>(cx + 4)};
            Finding("preview centre ink", DarkPixels(d, centre));
          },
          0, [] { e2e::QuitByMenu(); });
    });
  }); });
}

// Four walls as a ring of 4 x 3 m (rooms of them, 6 m apart), a room clicked inside each, Command-A
// and Calculate > Area Calculation; the result window in front, then next. The window's texts are
// noted.
constexpr int16_t kRoomTool = 19, kRoomMethodRef = 1151, kAreaCalcItem = 8;
// The wall rings from the nth on, each ended by a double click, then next.
void WallRingsFrom(int n, int rooms, std::function<void()> next) {
  if (n >= rooms) return Then(next);
  const double x = 6.0 * n;
  for (Coord c : {Coord{x, 0}, Coord{x + 4, 0}, Coord{x + 4, 3}, Coord{x, 3}, Coord{x, 0}, Coord{x, 0}}) {
    if (!ClickPlan(c)) return e2e::QuitByMenu();
  }
  e2e::Pause(tb::GetDblTime() + 2);
  Then([n, rooms, next] { WallRingsFrom(n + 1, rooms, next); });
}
constexpr int16_t kWholeDrawingItem = 2003, kStripFitItem = 2014, kStripScaleItem = 2015, kStripBreaksItem = 2016;
void AreaCalcThen(std::function<void()> next, int rooms = 1) {
  gPrintDlg = kStripPrintDlg;
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([next, rooms] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([next, rooms] {
      WallRingsFrom(0, rooms, [next, rooms] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([next, rooms] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([next, rooms] {
            for (int n = 0; n < rooms; ++n) {
              ClickPlan(Coord{6.0 * n + 2, 1.5});
              e2e::Pause(tb::GetDblTime() + 2);
            }
            Then([next] {
              e2e::CommandKey('a');
              Then([next] {
                if (!e2e::ScriptMenuChoice(kCalcMenu, kAreaCalcItem)) Finding("no area calculation item", "");
                Then([next] {
                  Then([next] {
                    Finding("front kind", GetWinKind(reinterpret_cast<tb::WindowPtr>(CurWin())));
                    std::string texts;
                    for (int32_t i = 1; i <= GetElemCount(kWordType, nullptr, false); ++i) {
                      Word w;
                      std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
                      const char* t = w.head.state > 0 ? GetTextMemoStr(w.text) : nullptr;
                      const int32_t len = t != nullptr ? GetTextMemoLength(w.text) : 0;
                      if (len > 0) texts += std::string(t, static_cast<size_t>(len)) + "\n";
                    }
                    Finding("texts", texts);
                    next();
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// Two rooms' blocks printed twice to files: as they are, then with "A new page at each marked break"
// checked (each room's block ends with a break).
void TwoRoomsPrintedWithAndWithoutBreaks() {
  AreaCalcThen(
      [] {
        PageSetupA4At300([] {
          PrintTo({}, "joined.pdf", "joined", 0, [] {
            PrintTo({tb::ClickItem(kStripBreaksItem)}, "broken.pdf", "broken", 1, [] { e2e::QuitByMenu(); });
          });
        });
      },
      2);
}

void AreaCalcAndPrint() {
  AreaCalcThen([] { PageSetupA4At300([] { PrintTo({}, "calc.pdf", "file", 0, [] { e2e::QuitByMenu(); }); }); });
}

// The area calculation's print dialog shows the strip options in the places of the plan's; strip fit
// checked gives the scale at which the sheet is as wide as the page (noted, then cancelled), and the
// print with strip fit checked is made at that scale.
void AreaCalcFittedAndPrint() {
  AreaCalcThen([] {
    PageSetupA4At300([] {
      PrintDialogWith(
          {tb::ClickItem(kStripFitItem)}, 0,
          [](int32_t) {
            Finding("strip fit shown", ItemShown(kStripFitItem) ? 1 : 0);
            Finding("strip breaks shown", ItemShown(kStripBreaksItem) ? 1 : 0);
            Finding("whole drawing shown", ItemShown(kWholeDrawingItem) ? 1 : 0);
            Finding("preview shown", ItemShown(kPreviewItem) ? 1 : 0);
            Finding("fitted scale", ItemText(kScaleItem));
          },
          0, [] {
            // A scale typed after strip fit was chosen holds: the strips are at the print scale.
            PrintDialogWith(
                {tb::ClickItem(kStripFitItem), tb::TypeIntoItem(kScaleItem, "50")}, 1,
                [](int32_t) {
                  Finding("fit after typing", ItemChecked(kStripFitItem));
                  Finding("at the print scale after typing", ItemChecked(kStripScaleItem));
                  Finding("typed scale", PrintOpts().printScale);
                },
                1, [] { PrintTo({tb::ClickItem(kStripFitItem)}, "fitted.pdf", "file", 0, [] { e2e::QuitByMenu(); }); });
          });
    });
  });
}

// A text placed with the text tool in its default font (the plotter's own): a click at, the text, the
// keypad's Enter; then next.
constexpr int16_t kTextTool = 17;
constexpr uint8_t kKeypadEnter = 3;
void PlaceText(Coord at, const std::string& text, std::function<void()> next) {
  if (!ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([at, text, next] {
    if (!ClickPlan(at)) return e2e::QuitByMenu();
    Then([text, next] {
      e2e::TypeText(text);
      Then([next] {
        e2e::PressKey(kKeypadEnter);
        e2e::AfterUpdates(next);
      });
    });
  });
}

// Ten narrow and ten wide letters in the plotter's font, printed to a file; the texts' fonts noted.
void PlotterFontTextsPrinted() {
  PlaceText({1, 1}, "iiiiiiiiii", [] {
    PlaceText({1, -2}, "WWWWWWWWWW", [] {
      std::string fonts;
      for (int32_t i = 1; i <= GetElemCount(kWordType, nullptr, false); ++i) {
        Word w;
        std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
        if (w.head.state > 0) fonts += std::to_string(w.font) + " ";
      }
      Finding("fonts", fonts);
      PageSetupA4At300([] { PrintTo({}, "texts.pdf", "file", 0, [] { e2e::QuitByMenu(); }); });
    });
  });
}

// The same two texts turned a quarter about the origin (the arrow tool, Select All, Edit > Rotate
// with its centre and two points clicked), then printed to a file; the texts' angles noted.
constexpr int16_t kArrowToolNo = 1, kEditMenuNo = 130, kRotateItemNo = 23;
void TurnedPlotterFontTextsPrinted() {
  PlaceText({1, 1}, "iiiiiiiiii", [] {
    PlaceText({1, -2}, "WWWWWWWWWW", [] {
      if (!ClickTool(kArrowToolNo)) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        e2e::CommandKey('a');
        e2e::Pause(10);
        Then([] {
          if (!e2e::ScriptMenuChoice(kEditMenuNo, kRotateItemNo)) Finding("no rotate item", "");
          Then([] {
            if (!ClickPlan({0, 0}) || !ClickPlan({1, 0}) || !ClickPlan({0, 1})) return e2e::QuitByMenu();
            e2e::AfterUpdates([] {
              std::string angles;
              for (int32_t i = 1; i <= GetElemCount(kWordType, nullptr, false); ++i) {
                Word w;
                std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
                if (w.head.state > 0) angles += std::to_string(std::lround(w.angle * 180.0 / M_PI)) + " ";
              }
              Finding("angles", angles);
              PageSetupA4At300([] { PrintTo({}, "turned.pdf", "file", 0, [] { e2e::QuitByMenu(); }); });
            });
          });
        });
      });
    });
  });
}

// Ten W turned a quarter about the origin as above, printed at the scale gTinyScale (typed in the
// print dialog), where the text is a few printer pixels high; its angle and size (mm) noted.
std::string gTinyScale = "2000";
void TinyTurnedTextPrinted() {
  PlaceText({1, -2}, "WWWWWWWWWW", [] {
    if (!ClickTool(kArrowToolNo)) return e2e::QuitByMenu();
    e2e::Pause(tb::GetDblTime() + 1);
    Then([] {
      e2e::CommandKey('a');
      e2e::Pause(10);
      Then([] {
        if (!e2e::ScriptMenuChoice(kEditMenuNo, kRotateItemNo)) Finding("no rotate item", "");
        Then([] {
          if (!ClickPlan({0, 0}) || !ClickPlan({1, 0}) || !ClickPlan({0, 1})) return e2e::QuitByMenu();
          e2e::AfterUpdates([] {
            const int32_t i = e2e::FirstLiveElem(kWordType);
            if (i > 0) {
              Word w;
              std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
              Finding("angle", std::lround(w.angle * 180.0 / M_PI));
              e2e::FindingReal("size", w.textSize);
            }
            PageSetupA4At300([] {
              PrintTo({tb::TypeIntoItem(kScaleItem, gTinyScale)}, "tiny.pdf", "file", 0, [] { e2e::QuitByMenu(); });
            });
          });
        });
      });
    });
  });
}

// A 10 m wall, A4 portrait at 300 dpi, then Help > Quick Tour opens the picture guide viewer in front
// of the plan on its first page (a blue frame, white inside) and File > Print prints to a file. The
// front window's kind is noted: the viewer must be in front when Print is chosen.
constexpr int16_t kHelpMenu = 155, kQuickTourItem = 1, kViewerKind = 57;
// The copies the guide's picture is printed in (the print dialog's Copies field), as typed there.
std::string gGuideCopies = "1";
constexpr int16_t kCopiesItem = 1154;

void WallThenGuideAndPrint() {
  gPrintDlg = kTextPrintDlg;
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({10, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        PageSetupA4At300([] {
          if (!e2e::ScriptMenuChoice(kHelpMenu, kQuickTourItem)) Finding("no guide item", "");
          e2e::Pause(20);
          Then([] {
            Finding("front kind", GetWinKind(tb::FrontWindow()));
            PrintTo({tb::TypeIntoItem(kCopiesItem, gGuideCopies)}, "guide.pdf", "file", 0, [] { e2e::QuitByMenu(); });
          });
        });
      });
    });
  });
}

// The printer list and "Print to file" of the print dialog.
constexpr int16_t kPrinterItem = 1139, kToFileItem = 1040;
constexpr int16_t kTextAlert = 697;

// A 10 m wall, then next.
void DrawWall(std::function<void()> next) {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([next] {
      if (!ClickPlan({0, 0}) || !ClickPlan({10, 0})) return e2e::QuitByMenu();
      Then(next);
    });
  });
}

// The guide viewer in front of a wall's plan prints through the picture variant of the dialog: the
// printer's resolution and dithering are offered (dithering dimmed for the 24-bit pages), the scale
// and preview are not. The printer's resolution checked for one print is checked again in the next
// print's dialog.
void GuideDialogOptions() {
  gPrintDlg = kTextPrintDlg;
  DrawWall([] {
    PageSetupA4At300([] {
      if (!e2e::ScriptMenuChoice(kHelpMenu, kQuickTourItem)) Finding("no guide item", "");
      e2e::Pause(20);
      Then([] {
        Finding("front kind", GetWinKind(tb::FrontWindow()));
        PrintDialogWith(
            {}, 0,
            [](int32_t) {
              std::string shown;
              for (int16_t item : {kColourItem, kDitherItem, kScaleItem, kScaleList, kPreviewItem}) {
                if (ItemShown(item)) shown += std::to_string(item) + " ";
              }
              Finding("picture items shown", shown);
              Finding("picture dither dimmed", ItemDimmed(kDitherItem) ? 1 : 0);
              Finding("printer resolution at first", ItemChecked(kColourItem));
            },
            0, [] {
              PrintTo({tb::ClickItem(kColourItem)}, "guide.pdf", "file", 0, [] {
                PrintDialogWith(
                    {}, 0, [](int32_t) { Finding("printer resolution again", ItemChecked(kColourItem)); }, 2,
                    [] { e2e::QuitByMenu(); });
              });
            });
      });
    });
  });
}

// Context help in the plan's print dialog: a click of the secondary button on the print scale field
// shows the help file's text for that field of that dialog; Escape takes it away, the dialog stays.
void PrintScaleHelp() {
  DrawWall([] {
    tb::SetModalWaits(true);
    if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) return e2e::QuitByMenu();
    e2e::WhenModalInFront(kPlanPrintDlg, [] {
      tb::Rect r{};
      tb::WindowPtr w = tb::FrontWindow();
      if (w == nullptr || !tb::IsDialog(w) || !tb::GetDialogItemGlobalRect(reinterpret_cast<tb::DialogPtr>(w), kScaleItem, &r)) {
        Finding("no scale field", 1);
      }
      tb::ScriptMouseMove(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
      tb::ScriptRightDown();
      tb::ScriptRightUp();
      // Runs while the popup waits for its key.
      Then([] {
        Finding("help text", w32::GetShownHelpText());
        e2e::PressKey(27);
        Then([] {
          Finding("after escape", w32::GetShownHelpText());
          tb::WindowPtr front = tb::FrontWindow();
          Finding("dialog after escape", front != nullptr && tb::IsDialog(front) ? reinterpret_cast<tb::DialogPeek>(front)->resID : 0);
          tb::SetModalWaits(false);
          if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
          e2e::AfterModal(kPlanPrintDlg, 0, [] { e2e::QuitByMenu(); });
        });
      });
    });
  });
}

// File > Print with the dialog held open: its printers, the one chosen and the file switch are
// noted under the prefix; then answer is played in it and next runs once it has ended (its nth
// showing).
void PrintDialogSeen(const std::string& prefix, const std::vector<tb::ModalStep>& answer, int nth,
                     std::function<void()> next) {
  tb::SetModalWaits(true);
  if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) return e2e::QuitByMenu();
  e2e::WhenModalInFront(gPrintDlg, [prefix, answer, nth, next] {
    Finding(prefix + " printers", ComboRows(kPrinterItem));
    Finding(prefix + " chosen", ComboChosen(kPrinterItem));
    Finding(prefix + " to file", ItemChecked(kToFileItem));
    Finding(prefix + " to file dimmed", ItemDimmed(kToFileItem) ? 1 : 0);
    tb::SetModalWaits(false);
    tb::AnswerModal(gPrintDlg, answer);
    e2e::AfterModal(gPrintDlg, nth, next);
  });
}

// The first run: the spooler lists the queue "office"; File > Print offers it after the file
// printer, and printing with it chosen hands the document to that queue.
void ChooseTheOfficePrinter() {
  DrawWall([] {
    PrintDialogSeen("first", {tb::PickComboRow(kPrinterItem, "office"), tb::ClickItem(1)}, 0, [] { e2e::QuitByMenu(); });
  });
}

// The second run, after the queue has gone: File > Print tells that the printer cannot be used and
// prints nothing; File > Print again offers the printers there are, the file printer chosen.
void PrintWithThePrinterGone() {
  DrawWall([] {
    tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) return e2e::QuitByMenu();
    e2e::AfterModal(kTextAlert, 0, [] {
      PrintDialogSeen("again", {tb::ClickItem(2)}, 0, [] { e2e::QuitByMenu(); });
    });
  });
}

// The listing window's text replaced by one line of eighty words, too long for a page's width
// (pasted from the clipboard over the whole text), and printed to a file.
constexpr int16_t kTextEditMenu = 230, kTextPasteItem = 7, kSelectAllItem = 9;
std::string EightyWords() {
  std::string line;
  for (int i = 1; i <= 80; ++i) line += (i > 1 ? " w" : "w") + std::to_string(100 + i).substr(1);
  return line;
}

void ListTypeALongLineAndPrint() {
  gPrintDlg = kTextPrintDlg;
  DrawWall([] {
    if (!e2e::ScriptMenuChoice(kCalcMenu, kListItem)) Finding("no list item", "");
    Then([] {
      if (!e2e::ScriptMenuChoice(kTextEditMenu, kSelectAllItem)) Finding("no select all", "");
      Then([] {
        // The line comes from another program through the clipboard and is pasted over the text.
        tb::SetHeadlessClipboardText(EightyWords());
        if (!e2e::ScriptMenuChoice(kTextEditMenu, kTextPasteItem)) Finding("no paste item", "");
        Then([] {
          tb::WindowPtr list = FindWin(kListWinKind);
          tb::Handle text = list != nullptr ? GetTextHandle(list) : nullptr;
          if (text != nullptr && *text != nullptr) {
            Finding("list text", std::string(reinterpret_cast<const char*>(*text),
                                             static_cast<size_t>(std::max<int32_t>(0, GetTextLength(list)))));
          }
          // The text variant of the print dialog: no scale, no drawing options, no colour switches.
          tb::SetModalWaits(true);
          if (!e2e::ScriptMenuChoice(kFileMenu, kPrintItem)) return e2e::QuitByMenu();
          e2e::WhenModalInFront(gPrintDlg, [] {
            std::string shown;
            for (int16_t item : {kQualityItem, kColourItem, kDitherItem, kScaleItem, kScaleList, kPagesItem, kPreviewItem}) {
              if (ItemShown(item)) shown += std::to_string(item) + " ";
            }
            Finding("text dialog items shown", shown);
            unsigned char title[256] = {};
            tb::GetWTitle(tb::FrontWindow(), title);
            Finding("text dialog title", std::string(reinterpret_cast<const char*>(title + 1), title[0]));
            tb::SetModalWaits(false);
            tb::AnswerModal(gPrintDlg, {tb::ClickItem(1)});
            tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "long.pdf"), tb::ClickItem(1)});
            e2e::AfterModal(kSaveDlg, 0, [] {
              Finding("file", e2e::HomeFile("long.pdf"));
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

// The listing window's text replaced by gTextLines lines of two columns parted by a tab ("r001",
// a tab, "v001", ...; pasted from the clipboard over the whole text), and printed to a file.
int gTextLines = 1;
std::string NumberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    const std::string k = std::to_string(1000 + i).substr(1);
    text += (i > 1 ? "\n" : "") + ("r" + k) + "\t" + ("v" + k);
  }
  return text;
}

void ListPasteLinesAndPrint() {
  gPrintDlg = kTextPrintDlg;
  DrawWall([] {
    if (!e2e::ScriptMenuChoice(kCalcMenu, kListItem)) Finding("no list item", "");
    Then([] {
      if (!e2e::ScriptMenuChoice(kTextEditMenu, kSelectAllItem)) Finding("no select all", "");
      Then([] {
        tb::SetHeadlessClipboardText(NumberedLines(gTextLines));
        if (!e2e::ScriptMenuChoice(kTextEditMenu, kTextPasteItem)) Finding("no paste item", "");
        Then([] {
          tb::WindowPtr list = FindWin(kListWinKind);
          tb::Handle text = list != nullptr ? GetTextHandle(list) : nullptr;
          if (text != nullptr && *text != nullptr) {
            Finding("list text", std::string(reinterpret_cast<const char*>(*text),
                                             static_cast<size_t>(std::max<int32_t>(0, GetTextLength(list)))));
          }
          PrintTo({}, "lines.pdf", "file", 0, [] { e2e::QuitByMenu(); });
        });
      });
    });
  });
}

// A wall printed to a file, then, once the windows have drawn their updates, the plan window as the
// screen shows it against a full redraw, and its title before and after.
void PrintThenCompareThePlan() {
  DrawWall([] {
    e2e::AfterUpdates([] {
      unsigned char title[256] = {};
      tb::GetWTitle(reinterpret_cast<tb::WindowPtr>(CurWin()), title);
      Finding("title before", std::string(reinterpret_cast<const char*>(title + 1), title[0]));
      PrintTo({}, "plan.pdf", "file", 0, [] {
        e2e::AfterUpdates([] {
          unsigned char after[256] = {};
          tb::GetWTitle(reinterpret_cast<tb::WindowPtr>(CurWin()), after);
          Finding("title after", std::string(reinterpret_cast<const char*>(after + 1), after[0]));
          e2e::ComparePlanWithRedraw([](int64_t differing) {
            Finding("differing", differing);
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// A 6 m wall along y 0 and a line 6 m down from its right end, A4 landscape at 300 dpi, then File >
// Print at 1:28 to a file, and once more at 1:28 for pages 2 to 2. The drawing's extent takes the
// plan window's wide aspect and a margin (11 x 7 m): at 1:28 a page holds 7.6 m of the plan across
// and 5.3 m down, a layout of 2 x 2 pages.
constexpr int16_t kLandscape = 9;
void WallAndLineOnFourPages() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      Then([] {
        DrawLine({6, 0}, {6, -6}, [] {
          tb::AnswerModal(kPageSetupDlg,
                          {tb::ClickItem(kA4), tb::ClickItem(kLandscape), tb::ClickItem(kRes300), tb::ClickItem(1)});
          if (!e2e::ScriptMenuChoice(kFileMenu, kPageSetupItem)) Finding("no page setup item", "");
          e2e::AfterModal(kPageSetupDlg, 0, [] {
            PrintTo({tb::TypeIntoItem(kScaleItem, "28")}, "grid.pdf", "grid", 0, [] {
              // From typed as 2, then All: the whole range is shown again (the emptied scale and
              // From fields beep on the way).
              PrintDialogWith(
                  {tb::TypeIntoItem(kScaleItem, "28"), tb::TypeIntoItem(kFromItem, "2"), tb::ClickItem(w32::kPdAll)}, 2,
                  [](int32_t) {
                    Finding("from after all", ItemText(kFromItem));
                    Finding("to after all", ItemText(kToItem));
                    Finding("all checked", ItemChecked(w32::kPdAll));
                    Finding("pages checked", ItemChecked(w32::kPdPages));
                  },
                  1, [] {
                    PrintTo({tb::TypeIntoItem(kScaleItem, "28"), tb::TypeIntoItem(kFromItem, "2"),
                             tb::TypeIntoItem(kToItem, "2")},
                            "page2.pdf", "page2", 1, [] { e2e::QuitByMenu(); });
                  });
            });
          });
        });
      });
    });
  });
}

// What a printed page of the wall and line holds: whether a row of ink runs across more than a
// quarter of the page (the wall), whether a column runs down more than 40 % of it (the line), and whether its
// four corners carry the 20-pixel corner marks (at 300 dpi, 2 pixels inside the printable area).
struct PageContent {
  bool wall = false, line = false;
  int marks = 0;
};
PageContent ContentOf(const std::string& pdf, int page, const std::string& stem) {
  PageContent c;
  const Grey p = RenderPage(pdf, page, 300, stem);
  const int m = 76;
  for (const auto& [x, y] : {std::pair{m, m}, std::pair{p.w - m - 24, m}, std::pair{m, p.h - m - 24},
                             std::pair{p.w - m - 24, p.h - m - 24}}) {
    c.marks += p.Ink(x, y, x + 24, y + 24) > 10 ? 1 : 0;
  }
  // Inside the marks.
  const int x0 = m + 40, y0 = m + 40, x1 = p.w - m - 40, y1 = p.h - m - 40;
  for (int y = y0; y < y1 && !c.wall; ++y) c.wall = p.Ink(x0, y, x1, y + 1) > (x1 - x0) / 4;
  for (int x = x0; x < x1 && !c.line; ++x) c.line = p.Ink(x, y0, x + 1, y1) > (y1 - y0) * 2 / 5;
  return c;
}

// Runs of blanks, tabs and line ends as one blank, none at the ends.
std::string Squeezed(const std::string& s) {
  std::string out;
  for (char c : s) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class PrintProgram : public e2e::ProgramTest {};

TEST_F(PrintProgram, AWallPrintsOnOnePageAtTheProposedScaleAndOnTwoMarkedPagesAt40) {
  const e2e::RunResult r = Run(DrawWallAndPrint);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();

  // The scale the dialog proposes fits the wall on one A4 portrait page.
  const std::string pdf = r.Get("file");
  const std::string info = PdfInfo(pdf);
  ASSERT_EQ(Pages(info), 1) << pdf << "\n" << info << r.Describe();
  double w = 0, h = 0;
  const size_t at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h), 2) << info;
  EXPECT_NEAR(w, 595, 1) << info;
  EXPECT_NEAR(h, 842, 1) << info;

  // At 72 dots per inch the page is 595 x 842 pixels: the wall crosses the page's middle from side
  // to side (it fills the width at the fitting scale), and the page's corners hold nothing.
  const Grey g = RenderPage(pdf, 1, 72, "print_program_one");
  ASSERT_NEAR(g.w, 595, 1);
  ASSERT_NEAR(g.h, 842, 1);
  for (int x : {120, 297, 475}) EXPECT_GT(g.Ink(x - 2, 421 - 14, x + 3, 421 + 15), 0) << "ink along the wall at " << x;
  EXPECT_EQ(g.Ink(0, 0, 595, 300), 0) << "nothing above the wall";
  EXPECT_EQ(g.Ink(0, 560, 595, 842), 0) << "nothing below the wall";
  EXPECT_EQ(g.Ink(0, 0, 40, 40, 250), 0) << "no corner marks on a single page";

  // At 1:40 the page is 7.9 m of the plan wide: the 10 m wall takes two pages, each with its four
  // corner marks (20 printer pixels, 2 pixels inside the printable area, 6.4 mm from the paper edge).
  const std::string pdf40 = r.Get("file40");
  const std::string info40 = PdfInfo(pdf40);
  ASSERT_EQ(Pages(info40), 2) << pdf40 << "\n" << info40;
  for (int page : {1, 2}) {
    const Grey p = RenderPage(pdf40, page, 300, "print_program_40_" + std::to_string(page));
    ASSERT_NEAR(p.w, 2480, 1) << page;
    ASSERT_NEAR(p.h, 3508, 1) << page;
    const int m = 76;  // the margin in pixels
    EXPECT_GT(p.Ink(m, m, m + 24, m + 24), 10) << "top-left mark, page " << page;
    EXPECT_GT(p.Ink(p.w - m - 24, m, p.w - m, m + 24), 10) << "top-right mark, page " << page;
    EXPECT_GT(p.Ink(m, p.h - m - 24, m + 24, p.h - m), 10) << "bottom-left mark, page " << page;
    EXPECT_GT(p.Ink(p.w - m - 24, p.h - m - 24, p.w - m, p.h - m), 10) << "bottom-right mark, page " << page;
    // The wall runs across the page's middle row; the first page holds its left end, the second its
    // right end.
    EXPECT_GT(p.Ink(0, p.h / 2 - 60, p.w, p.h / 2 + 60), 0) << "the wall on page " << page;
  }
}

// A drawing of 2 x 2 pages at the print scale prints four pages, each with its four corner marks.
// Pages count from the bottom-left, row by row upwards: the bottom row holds the lower half of the
// line, on the right; the top row the wall's halves, the line's upper half on the right. Printing
// pages 2 to 2 prints the bottom-right page alone; All, clicked after a first page was typed, shows
// the whole range again.
TEST_F(PrintProgram, ATwoByTwoLayoutPrintsFourMarkedPagesFromTheBottomLeftAndPagesTwoToTwoTheBottomRight) {
  const e2e::RunResult r = Run(WallAndLineOnFourPages);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const std::string grid = r.Get("grid");
  ASSERT_EQ(Pages(PdfInfo(grid)), 4) << grid << "\n" << PdfInfo(grid) << r.Describe();
  const struct {
    bool wall, line;
  } want[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (int page = 1; page <= 4; ++page) {
    const PageContent c = ContentOf(grid, page, "print_program_grid_" + std::to_string(page));
    EXPECT_EQ(c.marks, 4) << "page " << page;
    EXPECT_EQ(c.wall, want[page - 1].wall) << "page " << page;
    EXPECT_EQ(c.line, want[page - 1].line) << "page " << page;
  }
  const std::string one = r.Get("page2");
  ASSERT_EQ(Pages(PdfInfo(one)), 1) << one << "\n" << PdfInfo(one) << r.Describe();
  const PageContent c = ContentOf(one, 1, "print_program_page2");
  EXPECT_EQ(c.marks, 4);
  EXPECT_FALSE(c.wall);
  EXPECT_TRUE(c.line) << "the bottom-right page";
  const Grey a = RenderPage(one, 1, 72, "print_program_page2_72"), b = RenderPage(grid, 2, 72, "print_program_grid_2_72");
  EXPECT_EQ(a.Ink(0, 0, a.w, a.h), b.Ink(0, 0, b.w, b.h)) << "the same page as the layout's second";
  // All after a first page was typed shows the layout's whole range again.
  EXPECT_EQ(r.Get("from after all"), "1") << r.Describe();
  EXPECT_EQ(r.Get("to after all"), "4") << r.Describe();
  EXPECT_EQ(r.Int("all checked"), 1) << r.Describe();
  EXPECT_EQ(r.Int("pages checked"), 0) << r.Describe();
}

// The whole drawing prints whatever the window shows: zoomed in on the wall's left end, the page still
// holds the whole wall and the whole line above it (the rows of ink across most of the drawing's width).
TEST_F(PrintProgram, TheWholeDrawingPrintsWhatLiesOutsideTheWindowsView) {
  const e2e::RunResult r = Run(DrawZoomInAndPrint);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("view holds the line"), 0) << "the zoom left the line out of the view\n" << r.Describe();
  const std::string pdf = r.Get("file");
  const std::string info = PdfInfo(pdf);
  ASSERT_EQ(Pages(info), 1) << pdf << "\n" << info << r.Describe();
  const Grey g = RenderPage(pdf, 1, 72, "print_program_zoomed");
  ASSERT_GT(g.w, 0);
  // The rows with ink across more than half the page: the wall's faces and the line, the line's
  // well above the wall's (3 m at the fitting scale of 10 m across the page).
  std::vector<int> longRows;
  for (int y = 0; y < g.h; ++y) {
    if (g.Ink(0, y, g.w, y + 1) > g.w / 2) longRows.push_back(y);
  }
  ASSERT_FALSE(longRows.empty()) << "no row of the page holds the wall across\n" << info;
  EXPECT_GT(longRows.back() - longRows.front(), 60) << "the line above the wall is on the page too";
}

// A scale picked from the dialog's list is the print's: at 1:24 an A4 page's 197.5 mm of printable
// width hold 4.74 m of the plan, so the 10 m wall needs a layout three pages across.
TEST_F(PrintProgram, AScaleChosenFromTheListOfStandardScalesIsThePrintsScale) {
  const e2e::RunResult r = Run(PrintAt24FromTheList);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("imperial"), 1) << "the imperial list" << r.Describe();
  const std::string pdf = r.Get("file");
  const std::string info = PdfInfo(pdf);
  const int pages = Pages(info);
  ASSERT_GE(pages, 3) << pdf << "\n" << info << r.Describe();
  EXPECT_EQ(pages % 3, 0) << "three pages across\n" << info;
  // Every page carries its corner marks; the middle page of each row holds a whole 4.74 m of the
  // wall on top of them, more than the pages with the wall's ends.
  std::vector<int> ink;
  for (int page = 1; page <= pages; ++page) {
    const Grey p = RenderPage(pdf, page, 72, "print_program_24_" + std::to_string(page));
    ink.push_back(p.Ink(0, 0, p.w, p.h, 250));
  }
  int middleMore = 0;
  for (size_t row = 0; row + 2 < ink.size(); row += 3) {
    middleMore += ink[row + 1] > ink[row] && ink[row + 1] > ink[row + 2] ? 1 : 0;
  }
  EXPECT_GE(middleMore, 1) << info;
}

TEST_F(PrintProgram, AListingWindowPrintsItsLinesWithBlanksForTheTabs) {
  const e2e::RunResult r = Run(DrawWallAndPrintListing);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("list front"), 1) << r.Describe();
  const std::string text = r.Get("list text");
  ASSERT_NE(text.find('\t'), std::string::npos) << "the listing parts its columns by tabs: " << text;
  const std::string pdf = r.Get("file");
  const std::string info = PdfInfo(pdf);
  ASSERT_GE(Pages(info), 1) << info << r.Describe();
  const std::string out = TestOutputPath("print_program_list.txt");
  ASSERT_EQ(RunTool({"pdftotext", "-layout", pdf, out}, out + ".log"), 0) << ReadFile(out + ".log");
  const std::string printed = ReadFile(out);
  EXPECT_EQ(printed.find('\t'), std::string::npos);
  // Every line of the window, its tabs as blanks, is a line of the printed text.
  const std::string all = " " + Squeezed(printed) + " ";
  int lines = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, '\r');) {
    // The window's bytes are the program's 8-bit set; pdftotext writes UTF-8.
    std::string utf8;
    for (unsigned char c : line) {
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    const std::string want = Squeezed(utf8);
    if (want.empty()) continue;
    ++lines;
    EXPECT_NE(all.find(" " + want + " "), std::string::npos) << "line \"" << line << "\" in:\n" << printed;
  }
  EXPECT_GT(lines, 2);
}

// The dialog refuses a scale of 0, of 10001 and an emptied field at once (a beep, the print scale
// back), and a last page beyond the count as it is typed (a beep, the count shown); at 1:1 the last
// page follows the layout's page count. The PDF pages are 24-bit, so dithering on the printer is
// dimmed; the print quality list holds the page setup's resolutions and the scale list the imperial
// scales with inch marks. The plan's scale is shown beside the print scale, the whole drawing is
// checked as the option is, and an option changed in a dialog that is cancelled stays as it was.
TEST_F(PrintProgram, TheDialogRefusesBadScalesAndPagesAndShowsItsOptions) {
  const e2e::RunResult r = Run(DrawWallAndCheckPrintDialog);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("dither dimmed"), 1) << r.Describe();
  EXPECT_EQ(r.Int("colour option shown"), 1) << r.Describe();
  EXPECT_EQ(r.Get("qualities"), "300 dpi|600 dpi") << r.Describe();
  EXPECT_EQ(r.Get("quality chosen"), "300 dpi") << r.Describe();
  EXPECT_EQ(r.Get("scales").rfind("3\" = 1'|1 1/2\" = 1'|1\" = 1'|", 0), 0u) << r.Describe();
  EXPECT_EQ(r.Get("scales").find('!'), std::string::npos) << r.Describe();
  // Typing over "12": the first backspace leaves 1, the second empties the field (a beep, 1 back,
  // selected), then 0 replaces it (a beep, 1 back).
  EXPECT_EQ(r.Get("after 0"), "1") << r.Describe();
  EXPECT_EQ(r.Int("beeps after 0"), 2) << r.Describe();
  EXPECT_EQ(r.Int("scale after 0"), 1) << r.Describe();
  int across = 0, down = 0;
  ASSERT_EQ(std::sscanf(r.Get("pages at 1").c_str(), "%d x %d", &across, &down), 2) << r.Describe();
  // The drawing at 1:1 over pages 197.5 mm wide: the last page is the layout's count.
  EXPECT_GE(across, 51) << r.Describe();
  EXPECT_GE(down, 1) << r.Describe();
  EXPECT_EQ(r.Get("to at 1"), std::to_string(across * down)) << r.Describe();
  // "10001" over "12": the emptied field beeps; 1, 10, 100 and 1000 are taken, 10001 beeps and the
  // print scale 1000 comes back.
  EXPECT_EQ(r.Get("after 10001"), "1000") << r.Describe();
  EXPECT_EQ(r.Int("beeps after 10001"), 2) << r.Describe();
  EXPECT_EQ(r.Get("pages at 1000"), "1 x 1") << r.Describe();
  // The preview drawn again for the one page: its cell's outline and the printed extent, no filled
  // block.
  EXPECT_GT(r.Int("preview at 1000 ink"), 0) << r.Describe();
  EXPECT_GT(r.Int("preview at 1000 white"), r.Int("preview at 1000 area") / 4) << r.Describe();
  EXPECT_LT(r.Int("preview at 1000 ink"), r.Int("preview at 1000 area") / 3) << r.Describe();
  // Typing over "1": the emptied field beeps and gets its value back, then 3 (above the one page) and 0
  // beep: To shows the page count, From 1.
  EXPECT_EQ(r.Int("beeps after to 3"), 2) << r.Describe();
  EXPECT_EQ(r.Get("to after 3"), "1") << r.Describe();
  EXPECT_EQ(r.Int("beeps after from 0"), 2) << r.Describe();
  EXPECT_EQ(r.Get("from after 0"), "1") << r.Describe();
  // The plan's own scale beside the print scale, and the options as the plan keeps them.
  EXPECT_EQ(r.Get("drawing scale"), "1 : 96") << "the imperial plan's 1/8\" = 1'" << r.Describe();
  EXPECT_EQ(r.Int("whole drawing"), 1) << r.Describe();
  EXPECT_EQ(r.Int("part only checked"), 1) << r.Describe();
  EXPECT_EQ(r.Int("whole checked"), 0) << r.Describe();
  EXPECT_EQ(r.Int("whole after cancel"), 1) << "Cancel keeps the options as they were\n" << r.Describe();
}

// A placed picture reaches the page whole: one image of the picture's own 40 x 30 pixels, which the
// page scales, instead of pixels resampled to the printer's resolution.
TEST_F(PrintProgram, APastedPictureIsPrintedAsOneImageOfItsOwnPixels) {
  const e2e::RunResult r = Run(PastePictureAndPrint);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("pictures"), 1) << r.Describe();
  const std::string pdf = r.Get("file");
  ASSERT_EQ(Pages(PdfInfo(pdf)), 1) << pdf << r.Describe();
  const std::string list = TestOutputPath("print_program_images.txt");
  ASSERT_EQ(RunTool({"pdfimages", "-list", pdf}, list), 0) << ReadFile(list);
  std::istringstream in(ReadFile(list));
  std::vector<std::pair<int, int>> images;
  for (std::string line; std::getline(in, line);) {
    int page = 0, num = 0, w = 0, h = 0;
    char type[32] = {};
    if (std::sscanf(line.c_str(), " %d %d %31s %d %d", &page, &num, type, &w, &h) == 5) images.emplace_back(w, h);
  }
  ASSERT_EQ(images.size(), 1u) << ReadFile(list);
  EXPECT_EQ(images[0], std::make_pair(40, 30)) << ReadFile(list);
  // The picture shows on the page: black ink in a block.
  const Grey g = RenderPage(pdf, 1, 72, "print_program_picture");
  EXPECT_GT(g.Ink(0, 0, g.w, g.h, 64), 100);
}

// The print quality chosen in the dialog is the page's resolution: the line's one-pixel outline is
// half as thick at 600 dpi as at 300, over the same length: the page stays A4 and the drawing keeps
// its size on it.
TEST_F(PrintProgram, APrintAtTheChosenQualityDrawsAtThatResolution) {
  const e2e::RunResult r = Run(LineAtTwoQualities);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  int64_t ink[2] = {0, 0};
  int i = 0;
  for (const char* key : {"q300", "q600"}) {
    const std::string pdf = r.Get(key);
    const std::string info = PdfInfo(pdf);
    ASSERT_EQ(Pages(info), 1) << key << "\n" << info << r.Describe();
    double w = 0, h = 0;
    const size_t at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h), 2) << info;
    EXPECT_NEAR(w, 595, 1) << key;
    EXPECT_NEAR(h, 842, 1) << key;
    const Grey g = RenderPage(pdf, 1, 600, std::string("print_program_") + key);
    ASSERT_GT(g.w, 0) << key;
    // The line crosses the page's middle at either quality.
    EXPECT_GT(g.Ink(g.w / 2 - 2, g.h / 2 - 20, g.w / 2 + 2, g.h / 2 + 20, 200), 0) << key;
    EXPECT_GT(g.Ink(g.w / 8 - 2, g.h / 2 - 20, g.w / 8 + 2, g.h / 2 + 20, 200), 0) << key;
    EXPECT_GT(g.Ink(g.w * 7 / 8 - 2, g.h / 2 - 20, g.w * 7 / 8 + 2, g.h / 2 + 20, 200), 0) << key;
    // The darkness summed over the page: the line's area.
    for (int y = 0; y < g.h; ++y) {
      for (int x = 0; x < g.w; ++x) ink[i] += 255 - g.At(x, y);
    }
    ++i;
  }
  ASSERT_GT(ink[1], 0) << r.Describe();
  const double ratio = static_cast<double>(ink[0]) / static_cast<double>(ink[1]);
  EXPECT_NEAR(ratio, 2.0, 0.4) << ink[0] << " " << ink[1];
}

// The pixels of a colour rendering (pdftoppm's PPM) whose channels differ by more than 60: ink in
// colour; and those darker than 100 in every channel.
struct ColourCount {
  int64_t coloured = -1, dark = -1;
};
ColourCount CountColours(const std::string& pdf, const std::string& stem) {
  const std::string out = TestOutputPath(stem);
  if (RunTool({"pdftoppm", "-r", "150", "-singlefile", pdf, out}, out + ".log") != 0) return {};
  std::ifstream in(out + ".ppm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P6" || w <= 0 || h <= 0 || w > 10000 || h > 10000 || max != 255) return {};
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
  if (!in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()))) return {};
  ColourCount c{0, 0};
  for (size_t i = 0; i < px.size(); i += 3) {
    const int hi = std::max({px[i], px[i + 1], px[i + 2]}), lo = std::min({px[i], px[i + 1], px[i + 2]});
    c.coloured += hi - lo > 60 ? 1 : 0;
    c.dark += hi < 100 ? 1 : 0;
  }
  return c;
}

// "All colours black" prints the coloured line black: the print as it is holds coloured ink and no
// black, the black print black ink and no colour.
TEST_F(PrintProgram, AllColoursBlackPrintsAColouredLineBlack) {
  const e2e::RunResult r = Run(ColouredLinePrintedTwice);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_GT(r.Int("pen"), 0) << "no coloured pen" << r.Describe();
  const ColourCount colour = CountColours(r.Get("colour"), "print_program_colour");
  const ColourCount black = CountColours(r.Get("black"), "print_program_black");
  ASSERT_GE(colour.coloured, 0) << r.Describe();
  ASSERT_GE(black.coloured, 0) << r.Describe();
  EXPECT_GT(colour.coloured, 100) << "the line in its colour";
  EXPECT_EQ(colour.dark, 0);
  EXPECT_EQ(black.coloured, 0) << "nothing in colour";
  EXPECT_GT(black.dark, 100) << "the line in black";
}

// More than 200 x 200 pages: To shows 1 (the pages cannot be numbered) and the preview, whose page
// cells would be under two pixels, is a filled rectangle.
TEST_F(PrintProgram, AHugeLayoutShowsToOneAndAFilledPreview) {
  const e2e::RunResult r = Run(HugeLayoutInTheDialog);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  int across = 0, down = 0;
  ASSERT_EQ(std::sscanf(r.Get("pages").c_str(), "%d x %d", &across, &down), 2) << r.Describe();
  EXPECT_GE(across, 200) << r.Describe();
  EXPECT_GE(down, 200) << r.Describe();
  EXPECT_EQ(r.Get("to"), "1") << r.Describe();
  EXPECT_EQ(r.Int("preview centre ink"), 64) << r.Describe();
  EXPECT_GT(r.Int("preview ink"), r.Int("preview area") / 3) << r.Describe();
}

// The longest runs of ink along a row and down a column of the page's upper half, inside the margin
// m and clear of the corner marks.
void LongestInkRuns(const Grey& g, int m, int* widest, int* tallest) {
  *widest = *tallest = 0;
  for (int y = m + 30; y < g.h / 2; ++y) {
    int run = 0;
    for (int x = m + 30; x < g.w - m - 30; ++x) {
      run = g.At(x, y) < 128 ? run + 1 : 0;
      *widest = std::max(*widest, run);
    }
  }
  for (int x = m + 30; x < g.w - m - 30; ++x) {
    int run = 0;
    for (int y = m + 30; y < g.h / 2; ++y) {
      run = g.At(x, y) < 128 ? run + 1 : 0;
      *tallest = std::max(*tallest, run);
    }
  }
}

// The area calculation window prints in strips of its sheet: at the dialog's 1:100 the one room's
// block is a strip shorter than the page, printed alone on one page without corner marks (the page
// below it empty), the room's 4 x 3 m outline spans 40 x 30 mm on it, and the window's texts are on
// the page.
TEST_F(PrintProgram, TheAreaCalculationWindowPrintsItsSheetInStrips) {
  const e2e::RunResult r = Run(AreaCalcAndPrint);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("front kind"), 23) << r.Describe();
  ASSERT_FALSE(r.Get("texts").empty()) << r.Describe();
  const std::string pdf = r.Get("file");
  const std::string info = PdfInfo(pdf);
  ASSERT_EQ(Pages(info), 1) << pdf << "\n" << info << r.Describe();
  const Grey g = RenderPage(pdf, 1, 300, "print_program_calc");
  ASSERT_NEAR(g.w, 2480, 1);
  const int m = 76;  // the printable area's margin at 300 dpi
  // One page in all: no corner marks.
  EXPECT_EQ(g.Ink(m, m, m + 24, m + 24), 0) << "no mark at the top-left corner";
  EXPECT_EQ(g.Ink(g.w - m - 24, m, g.w - m, m + 24), 0) << "no mark at the top-right corner";
  EXPECT_EQ(g.Ink(0, g.h - m - 24, g.w, g.h), 0) << "no marks at the page's bottom";
  EXPECT_EQ(g.Ink(0, g.h / 2, g.w, g.h), 0) << "nothing below the strip";
  // The longest run of ink along a row and down a column: the outline's sides, 472 and 354 pixels.
  int widest = 0, tallest = 0;
  LongestInkRuns(g, m, &widest, &tallest);
  EXPECT_NEAR(widest, 472, 8);
  EXPECT_NEAR(tallest, 354, 8);
  // Every word of the window's texts in plain letters and figures ("Room", "Living", "12.00" ...) is
  // printed (pdftotext reads them back; in the plotter's font, printed in fixed pitch, it reads the
  // spaced letters with blanks between them, so blanks are left out of what it read).
  const std::string out = TestOutputPath("print_program_calc.txt");
  ASSERT_EQ(RunTool({"pdftotext", "-layout", pdf, out}, out + ".log"), 0) << ReadFile(out + ".log");
  std::string printed = ReadFile(out);
  printed.erase(std::remove_if(printed.begin(), printed.end(), [](char c) { return c == ' '; }), printed.end());
  int wanted = 0;
  std::istringstream in(r.Get("texts"));
  for (std::string word; in >> word;) {
    if (word.size() < 2 || word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.") !=
                               std::string::npos) {
      continue;
    }
    ++wanted;
    EXPECT_NE(printed.find(word), std::string::npos) << word << " in:\n" << printed;
  }
  EXPECT_GT(wanted, 3) << r.Get("texts");
}

// The words of a document as pdftotext's bounding boxes read them: word, left and right in points.
struct WordBox {
  std::string word;
  double left, right;
  double top = 0, bottom = 0;
};
std::vector<WordBox> WordBoxes(const std::string& pdf, const std::string& stem) {
  const std::string out = TestOutputPath(stem);
  std::vector<WordBox> words;
  if (RunTool({"pdftotext", "-bbox", pdf, out}, out + ".log") != 0) return words;
  const std::string html = ReadFile(out);
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const size_t close = html.find('>', at), end = html.find("</word>", at);
    if (close == std::string::npos || end == std::string::npos) break;
    if (std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1, &y1) != 4) continue;
    words.push_back({html.substr(close + 1, end - close - 1), x0, x1, y0, y1});
  }
  return words;
}

// The plotter's own font prints in fixed pitch: each character as wide as the text's size, so ten
// i and ten W take about the same width (their last letters' own widths apart), where the letters'
// own widths would make the W three to four times as wide.
TEST_F(PrintProgram, ThePlottersFontPrintsInFixedPitch) {
  const e2e::RunResult r = Run(PlotterFontTextsPrinted);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("fonts"), "-1 -1 ") << r.Describe();
  // The extent of the letters of each text (pdftotext may read spaced letters as several words).
  double iLeft = 1e9, iRight = -1e9, wLeft = 1e9, wRight = -1e9;
  int is = 0, ws = 0;
  for (const WordBox& b : WordBoxes(r.Get("file"), "print_program_pitch.html")) {
    if (b.word.find_first_not_of('i') == std::string::npos) {
      is += static_cast<int>(b.word.size());
      iLeft = std::min(iLeft, b.left), iRight = std::max(iRight, b.right);
    } else if (b.word.find_first_not_of('W') == std::string::npos) {
      ws += static_cast<int>(b.word.size());
      wLeft = std::min(wLeft, b.left), wRight = std::max(wRight, b.right);
    }
  }
  ASSERT_EQ(is, 10) << r.Describe();
  ASSERT_EQ(ws, 10) << r.Describe();
  const double narrow = iRight - iLeft, wide = wRight - wLeft;
  EXPECT_LT(wide / narrow, 1.2) << narrow << " " << wide;
  EXPECT_GT(wide / narrow, 0.95) << narrow << " " << wide;
  // Both start where the text tool placed them, one under the other.
  EXPECT_NEAR(iLeft, wLeft, 1.0);
}

// Turned a quarter, the plotter's font keeps its fixed pitch along the turned baseline: the ten i
// and the ten W run up the page about equally far.
TEST_F(PrintProgram, ThePlottersFontKeepsItsPitchWhenTurned) {
  const e2e::RunResult r = Run(TurnedPlotterFontTextsPrinted);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("angles"), "90 90 ") << r.Describe();
  double iTop = 1e9, iBottom = -1e9, wTop = 1e9, wBottom = -1e9;
  int is = 0, ws = 0;
  for (const WordBox& b : WordBoxes(r.Get("file"), "print_program_turned.html")) {
    if (b.word.find_first_not_of('i') == std::string::npos) {
      is += static_cast<int>(b.word.size());
      iTop = std::min(iTop, b.top), iBottom = std::max(iBottom, b.bottom);
    } else if (b.word.find_first_not_of('W') == std::string::npos) {
      ws += static_cast<int>(b.word.size());
      wTop = std::min(wTop, b.top), wBottom = std::max(wBottom, b.bottom);
    }
  }
  ASSERT_EQ(is, 10) << r.Describe();
  ASSERT_EQ(ws, 10) << r.Describe();
  const double narrow = iBottom - iTop, tall = wBottom - wTop;
  EXPECT_LT(tall / narrow, 1.2) << narrow << " " << tall;
  EXPECT_GT(tall / narrow, 0.95) << narrow << " " << tall;
  // Both start where the rotation put them, side by side at one height.
  EXPECT_NEAR(iBottom, wBottom, 1.5) << iBottom << " " << wBottom;
}

// A turned line of a text block too small to read prints as a bar: the turned W print as a thin bar
// running up the page, as long as their fixed-pitch line (ten times the text's height in printer
// pixels), 1 pixel thick up to 2 pixels of height and 2 above, and no letter of them is in the file;
// above 3 pixels they print as letters.
TEST_F(PrintProgram, ATurnedTextTooSmallToReadPrintsAsABar) {
  struct Case {
    const char* scale;
    int bar;  // 0: letters
  } cases[] = {{"2000", 1}, {"1300", 2}, {"700", 0}};
  int thin = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    gTinyScale = c.scale;
    const e2e::RunResult r = Run(TinyTurnedTextPrinted);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("angle"), 90) << r.Describe();
    // The text's height on paper: its size at the drawing's 1:100 printed at this scale, in 300 dpi
    // pixels; the case's scale puts it in its band.
    const double h = r.Real("size") * 100.0 / std::stod(c.scale) / 25.4 * 300.0;
    ASSERT_EQ(h > 3.0 ? 0 : h > 2.0 ? 2 : 1, c.bar) << h << r.Describe();
    int ws = 0;
    for (const WordBox& b : WordBoxes(r.Get("file"), "print_program_tiny.html")) {
      if (b.word.find_first_not_of('W') == std::string::npos) ws += static_cast<int>(b.word.size());
    }
    EXPECT_EQ(ws, c.bar == 0 ? 10 : 0) << r.Describe();
    if (c.bar == 0) continue;
    const Grey g = RenderPage(r.Get("file"), 1, 300, "print_program_tiny");
    ASSERT_GT(g.w, 0);
    int left = g.w, right = -1, top = g.h, bottom = -1;
    for (int y = 0; y < g.h; ++y) {
      for (int x = 0; x < g.w; ++x) {
        if (g.At(x, y) >= 128) continue;
        left = std::min(left, x), right = std::max(right, x + 1), top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
    }
    ASSERT_GE(right, 0) << "no bar on the page";
    const std::string at = std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
                           std::to_string(bottom);
    EXPECT_LE(right - left, c.bar + 1) << at;
    EXPECT_NEAR(bottom - top, std::lround(10 * std::max(h, 1.0)), 2.0) << at;
    if (c.bar == 1) thin = right - left;
    if (c.bar == 2) {
      EXPECT_GT(right - left, thin) << at;
    }
  }
}

// Strip breaks: two rooms' blocks share a page as they are, and each takes a page of its own with
// "A new page at each marked break" checked.
// The sheet is wider than a page at 1:100, so each strip is a row of pages across: with breaks there
// are twice the pages, the second room's block starting the second row (every page is printed: the
// page range counts the strips).
TEST_F(PrintProgram, StripBreaksStartEachRoomsBlockOnANewPage) {
  const e2e::RunResult r = Run(TwoRoomsPrintedWithAndWithoutBreaks);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("front kind"), 23) << r.Describe();
  const int across = Pages(PdfInfo(r.Get("joined")));
  ASSERT_GE(across, 1) << r.Describe();
  EXPECT_EQ(Pages(PdfInfo(r.Get("broken"))), 2 * across) << r.Describe();
  auto pageText = [](const std::string& pdf, int page, const std::string& stem) {
    const std::string out = TestOutputPath(stem);
    const std::string n = std::to_string(page);
    if (RunTool({"pdftotext", "-f", n, "-l", n, "-layout", pdf, out}, out + ".log") != 0) return std::string("?");
    // Without blanks: text in the plotter's font prints in fixed pitch, read back as spaced letters.
    std::string text = ReadFile(out);
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' '; }), text.end());
    return text;
  };
  const std::string joined = pageText(r.Get("joined"), 1, "print_program_joined_1.txt");
  EXPECT_NE(joined.find("Number:1"), std::string::npos) << joined;
  EXPECT_NE(joined.find("Number:2"), std::string::npos) << joined;
  const std::string first = pageText(r.Get("broken"), 1, "print_program_broken_1.txt");
  EXPECT_NE(first.find("Number:1"), std::string::npos) << first;
  EXPECT_EQ(first.find("Number:2"), std::string::npos) << first;
  const std::string second = pageText(r.Get("broken"), across + 1, "print_program_broken_2.txt");
  EXPECT_NE(second.find("Number:2"), std::string::npos) << second;
  EXPECT_EQ(second.find("Number:1"), std::string::npos) << second;
}

// Strip fit in the print dialog: the plan's three options and the preview give way to the two strip
// options; checked, the scale becomes the one that makes the sheet as wide as the page (a scale typed
// after it switches it off again), and the print
// shows the room's 4 x 3 m outline at that scale (472 x 354 pixels at 1:100) on one page.
TEST_F(PrintProgram, StripFitPrintsTheAreaCalculationAtTheScaleOfThePagesWidth) {
  const e2e::RunResult r = Run(AreaCalcFittedAndPrint);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("front kind"), 23) << r.Describe();
  EXPECT_EQ(r.Int("strip fit shown"), 1) << r.Describe();
  EXPECT_EQ(r.Int("strip breaks shown"), 1) << r.Describe();
  EXPECT_EQ(r.Int("whole drawing shown"), 0) << r.Describe();
  EXPECT_EQ(r.Int("preview shown"), 0) << r.Describe();
  const int scale = std::atoi(r.Get("fitted scale").c_str());
  ASSERT_GT(scale, 0) << r.Describe();
  EXPECT_NE(scale, 100) << "the fitted scale is the sheet's, not the default" << r.Describe();
  // A scale typed after strip fit was chosen switches strip fit off.
  EXPECT_EQ(r.Int("fit after typing"), 0) << r.Describe();
  EXPECT_EQ(r.Int("at the print scale after typing"), 1) << r.Describe();
  EXPECT_EQ(r.Int("typed scale"), 50) << r.Describe();
  const std::string pdf = r.Get("file");
  // As wide as the page: one page, so no corner marks.
  ASSERT_EQ(Pages(PdfInfo(pdf)), 1) << pdf << r.Describe();
  const Grey g = RenderPage(pdf, 1, 300, "print_program_fitted");
  const int m = 76;
  EXPECT_EQ(g.Ink(m, m, m + 24, m + 24), 0) << "no mark at the top-left corner";
  int widest = 0, tallest = 0;
  LongestInkRuns(g, m, &widest, &tallest);
  EXPECT_NEAR(widest, 472.0 * 100 / scale, 8) << scale;
  EXPECT_NEAR(tallest, 354.0 * 100 / scale, 8) << scale;
}

// File > Print with the picture guide viewer in front prints the viewer's page, not the plan behind
// it: the guide's 96 x 64 picture scaled to the printable width of the page with its proportions kept
// and centred; the frame's sides show as wide bands of ink, and where the plan's wall would cross the
// page's middle there is only the frame's white inside.
TEST_F(PrintProgram, TheGuideViewerInFrontPrintsItsPictureFittedToThePage) {
  const e2e::RunResult r = Run(WallThenGuideAndPrint);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no guide item")) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("front kind"), kViewerKind) << r.Describe();
  const std::string pdf = r.Get("file");
  ASSERT_EQ(Pages(PdfInfo(pdf)), 1) << pdf << r.Describe();

  // The picture reaches the page whole, as one image of its own 96 x 64 pixels stretched over 2328 x
  // 1552 printer pixels (the printable width of A4 at 300 dpi and 64/96 of it down): 96 / (2328 /
  // 300) = 12 pixels an inch. The plan has no images: its wall prints as lines.
  const std::string list = TestOutputPath("print_program_guide_images.txt");
  ASSERT_EQ(RunTool({"pdfimages", "-list", pdf}, list), 0) << ReadFile(list);
  std::istringstream in(ReadFile(list));
  std::vector<std::string> images;
  for (std::string line; std::getline(in, line);) {
    int page = 0, num = 0, w = 0, h = 0, object = 0, generation = 0, xppi = 0, yppi = 0;
    char type[32] = {}, colour[32] = {}, comp[8] = {}, bpc[8] = {}, enc[32] = {}, interp[8] = {};
    if (std::sscanf(line.c_str(), " %d %d %31s %d %d %31s %7s %7s %31s %7s %d %d %d %d", &page, &num, type, &w, &h,
                    colour, comp, bpc, enc, interp, &object, &generation, &xppi, &yppi) != 14) {
      continue;
    }
    images.push_back(line);
    EXPECT_EQ(w, 96) << line;
    EXPECT_EQ(h, 64) << line;
    EXPECT_EQ(xppi, 12) << line;
    EXPECT_EQ(yppi, 12) << line;
  }
  EXPECT_EQ(images.size(), 1u) << ReadFile(list);

  // At 72 dpi the printable area runs from 18.2 to 576.8 pt across: the picture fills it, 5.82 pt a
  // picture pixel, from 234.7 to 607.3 pt down. The frame's left side (picture columns 8-11) lies at
  // 65-88 pt, its right side (84-87) at 507-530 pt, its top bar (rows 8-11) at 281-304 pt.
  const Grey g = RenderPage(pdf, 1, 72, "print_program_guide");
  ASSERT_NEAR(g.w, 595, 1);
  ASSERT_NEAR(g.h, 842, 1);
  EXPECT_GT(g.Ink(69, 340, 84, 500), 15 * 160 * 9 / 10) << "the frame's left side";
  EXPECT_GT(g.Ink(511, 340, 526, 500), 15 * 160 * 9 / 10) << "the frame's right side";
  EXPECT_GT(g.Ink(120, 285, 475, 300), 355 * 15 * 9 / 10) << "the frame's top bar";
  EXPECT_EQ(g.Ink(100, 320, 495, 520), 0) << "the frame's white inside, where the plan's wall would be";
  EXPECT_EQ(g.Ink(0, 0, g.w, 225), 0) << "nothing above the picture";
  EXPECT_EQ(g.Ink(0, 617, g.w, g.h), 0) << "nothing below the picture";
}

// Printed in two copies, the guide's picture takes a page a copy, each with the picture centred at
// the same place as the one copy's.
TEST_F(PrintProgram, APictureWindowPrintsItsPictureCentredOncePerCopy) {
  gGuideCopies = "2";
  const e2e::RunResult r = Run(WallThenGuideAndPrint);
  gGuideCopies = "1";
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("front kind"), kViewerKind) << r.Describe();
  const std::string pdf = r.Get("file");
  ASSERT_EQ(Pages(PdfInfo(pdf)), 2) << pdf << r.Describe();
  const std::string list = TestOutputPath("print_program_guide_copies.txt");
  ASSERT_EQ(RunTool({"pdfimages", "-list", pdf}, list), 0) << ReadFile(list);
  std::istringstream in(ReadFile(list));
  std::vector<int> pages;
  for (std::string line; std::getline(in, line);) {
    int page = 0, num = 0, w = 0, h = 0;
    char type[32] = {};
    if (std::sscanf(line.c_str(), " %d %d %31s %d %d", &page, &num, type, &w, &h) == 5 && w == 96 && h == 64) {
      pages.push_back(page);
    }
  }
  EXPECT_EQ(pages, (std::vector<int>{1, 2})) << "one picture on each page\n" << ReadFile(list);
  for (int page : {1, 2}) {
    const Grey g = RenderPage(pdf, page, 72, "print_program_guide_copy_" + std::to_string(page));
    // The frame's sides and top bar where the single copy has them (see above), nothing around.
    EXPECT_GT(g.Ink(69, 340, 84, 500), 15 * 160 * 9 / 10) << "the frame's left side, page " << page;
    EXPECT_GT(g.Ink(511, 340, 526, 500), 15 * 160 * 9 / 10) << "the frame's right side, page " << page;
    EXPECT_GT(g.Ink(120, 285, 475, 300), 355 * 15 * 9 / 10) << "the frame's top bar, page " << page;
    EXPECT_EQ(g.Ink(0, 0, g.w, 225), 0) << "nothing above the picture, page " << page;
    EXPECT_EQ(g.Ink(0, 617, g.w, g.h), 0) << "nothing below the picture, page " << page;
  }
}

// A printer chosen in one run and gone in the next: the first run lists the spooler's queue after
// the file printer ("PDF file", whose "Print to file" is on and dimmed) and hands the plan to it with
// lp; the program keeps the choice in its preferences. In the next run, with the queue gone, File >
// Print shows the note that names the printer, and nothing is printed (no print dialog, no lp, no
// file); the print after it offers the printers there are, with the file printer chosen.
TEST_F(PrintProgram, ThePictureVariantOffersThePrintersResolutionAndRemembersIt) {
  const e2e::RunResult r = Run(GuideDialogOptions);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("front kind"), kViewerKind) << r.Describe();
  EXPECT_EQ(r.Get("picture items shown"), "2000 2001 ") << r.Describe();
  EXPECT_EQ(r.Int("picture dither dimmed"), 1) << r.Describe();
  EXPECT_EQ(r.Int("printer resolution at first"), 0) << r.Describe();
  EXPECT_EQ(r.Int("printer resolution again"), 1) << r.Describe();
  EXPECT_EQ(Pages(PdfInfo(r.Get("file"))), 1) << r.Describe();
}

TEST_F(PrintProgram, TheSecondaryButtonOnThePrintScaleShowsItsHelpText) {
  const e2e::RunResult r = Run(PrintScaleHelp);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no scale field")) << r.Describe();
  EXPECT_EQ(r.Get("help text"), "The scale the drawing is printed at: 1 to 10000.") << r.Describe();
  EXPECT_EQ(r.Get("after escape"), "") << r.Describe();
  EXPECT_EQ(r.Int("dialog after escape"), kPlanPrintDlg) << "the popup took the Escape key\n" << r.Describe();
}

TEST_F(PrintProgram, APrinterChosenInAnEarlierRunThatHasGoneIsToldAndNothingPrints) {
  SpoolerStandIns spooler("print_program_spooler_bin");
  spooler.Put("queues", "office\n");
  const e2e::RunResult first = Run(ChooseTheOfficePrinter);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  EXPECT_EQ(first.Get("first printers"), "PDF file|office") << first.Describe();
  EXPECT_EQ(first.Get("first chosen"), "PDF file") << first.Describe();
  EXPECT_EQ(first.Int("first to file"), 1) << first.Describe();
  EXPECT_EQ(first.Int("first to file dimmed"), 1) << first.Describe();
  const std::string args = ReadFile(spooler.folder() + "/lp-args");
  EXPECT_EQ(args.rfind("-d office -- ", 0), 0u) << args << first.Describe();
  const std::string job = ReadFile(spooler.folder() + "/lp-job");
  ASSERT_EQ(job.rfind("%PDF-", 0), 0u) << "the queue got the plan as a PDF document\n" << first.Describe();

  spooler.Put("queues", "lab\n");
  spooler.Remove("lp-args");
  spooler.Remove("lp-job");
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(PrintWithThePrinterGone, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  std::string notes;
  int printDialogs = 0;
  for (const std::string& m : second.All("modal")) {
    if (e2e::ModalIs(m, 'N', kTextAlert)) notes += m + "\n";
    if (e2e::ModalIs(m, 'D', kPlanPrintDlg)) ++printDialogs;
  }
  EXPECT_NE(notes.find("\"office\" cannot be used"), std::string::npos) << notes << second.Describe();
  EXPECT_EQ(printDialogs, 1) << "only the print after the note showed the dialog\n" << second.Describe();
  EXPECT_FALSE(std::filesystem::exists(spooler.folder() + "/lp-args")) << "nothing went to the spooler";
  for (const auto& entry : std::filesystem::directory_iterator(second.home)) {
    EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
  }
  EXPECT_EQ(second.Get("again printers"), "PDF file|lab") << second.Describe();
  EXPECT_EQ(second.Get("again chosen"), "PDF file") << second.Describe();
  EXPECT_EQ(second.Int("again to file dimmed"), 1) << second.Describe();
}

// A line of a text window too long for the page's width prints on as many lines as it takes, broken
// between words inside the printable width: every word is printed, in order, over three lines or
// more, and no ink reaches past the text's right edge (10 printer pixels inside the printable area).
TEST_F(PrintProgram, ATextLineTooLongForThePageIsBrokenBetweenItsWords) {
  const e2e::RunResult r = Run(ListTypeALongLineAndPrint);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("list text"), EightyWords()) << r.Describe();
  // Of the items 13 to 26 only the print quality's (23, 24) belong to texts.
  EXPECT_EQ(r.Get("text dialog items shown"), "1136 ") << r.Describe();
  EXPECT_EQ(r.Get("text dialog title"), "Print Text") << r.Describe();
  const std::string pdf = r.Get("file");
  ASSERT_EQ(Pages(PdfInfo(pdf)), 1) << pdf << r.Describe();
  const std::string out = TestOutputPath("print_program_long_line.txt");
  ASSERT_EQ(RunTool({"pdftotext", "-layout", pdf, out}, out + ".log"), 0) << ReadFile(out + ".log");
  const std::string printed = ReadFile(out);
  EXPECT_EQ(Squeezed(printed), EightyWords()) << printed;
  std::istringstream in(printed);
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    if (!Squeezed(line).empty()) ++lines;
  }
  EXPECT_GE(lines, 3) << printed;
  // A4 at 72 dpi: the printable area ends 18.1 pt from the paper's right edge, the text 2.4 pt
  // (10 printer pixels at 300 dpi) before it.
  const Grey g = RenderPage(pdf, 1, 72, "print_program_long_line");
  ASSERT_NEAR(g.w, 595, 1);
  EXPECT_GT(g.Ink(0, 0, g.w, g.h), 0) << "the words are printed";
  EXPECT_EQ(g.Ink(g.w - 20, 0, g.w, g.h), 0) << "nothing past the text's right edge";
}

// A text window's pages hold whole lines: printed with many lines, its first page shows how many a
// page takes. A text of exactly that many lines prints one page, its tabs as blanks; one line more
// prints a second page with that line alone.
TEST_F(PrintProgram, ATextWindowOfExactlyOnePagePrintsOnePage) {
  // The lines of a page of the PDF as pdftotext reads them (blank lines left out).
  auto pageLines = [](const std::string& pdf, int page, const std::string& stem) {
    const std::string out = TestOutputPath(stem + ".txt");
    const std::string p = std::to_string(page);
    EXPECT_EQ(RunTool({"pdftotext", "-layout", "-f", p, "-l", p, pdf, out}, out + ".log"), 0) << ReadFile(out + ".log");
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(out));
    for (std::string line; std::getline(in, line);) {
      const std::string sq = Squeezed(line);
      if (!sq.empty() && sq != "\f") lines.push_back(sq);
    }
    return lines;
  };
  auto run = [this](int n) {
    gTextLines = n;
    e2e::RunResult r = Run(ListPasteLinesAndPrint);
    gTextLines = 1;
    return r;
  };
  const e2e::RunResult many = run(150);
  EXPECT_TRUE(many.exited && many.exitStatus == 0) << many.Describe();
  const std::string manyText = many.Get("list text");
  ASSERT_EQ(std::count(manyText.begin(), manyText.end(), '\r'), 149) << many.Describe();
  const std::string manyPdf = many.Get("file");
  ASSERT_GE(Pages(PdfInfo(manyPdf)), 2) << manyPdf << many.Describe();
  const std::vector<std::string> first = pageLines(manyPdf, 1, "print_program_many_1");
  const int perPage = static_cast<int>(first.size());
  ASSERT_GT(perPage, 10) << manyPdf;
  const std::string last = std::to_string(1000 + perPage).substr(1);
  ASSERT_EQ(first.back(), "r" + last + " v" + last) << "the page ends with its last whole line";

  const e2e::RunResult one = run(perPage);
  EXPECT_TRUE(one.exited && one.exitStatus == 0) << one.Describe();
  const std::string onePdf = one.Get("file");
  EXPECT_EQ(Pages(PdfInfo(onePdf)), 1) << onePdf << one.Describe();
  const std::vector<std::string> printed = pageLines(onePdf, 1, "print_program_one_page");
  ASSERT_EQ(static_cast<int>(printed.size()), perPage) << onePdf;
  for (int i = 1; i <= perPage; ++i) {
    const std::string k = std::to_string(1000 + i).substr(1);
    EXPECT_EQ(printed[static_cast<size_t>(i - 1)], "r" + k + " v" + k) << "the tab as blanks";
  }

  const e2e::RunResult more = run(perPage + 1);
  EXPECT_TRUE(more.exited && more.exitStatus == 0) << more.Describe();
  const std::string morePdf = more.Get("file");
  ASSERT_EQ(Pages(PdfInfo(morePdf)), 2) << morePdf << more.Describe();
  const std::string k = std::to_string(1000 + perPage + 1).substr(1);
  EXPECT_EQ(pageLines(morePdf, 2, "print_program_one_more_2"), (std::vector<std::string>{"r" + k + " v" + k}));
}

// After File > Print the plan window shows what it showed before: its title is the plan's, and the
// screen holds the plan as a full redraw draws it (the drawing, its controls and scale bar; nothing
// of the pages drawn for the print is left on it).
TEST_F(PrintProgram, AfterPrintingThePlanWindowShowsThePlanAsBefore) {
  const e2e::RunResult r = Run(PrintThenCompareThePlan);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(Pages(PdfInfo(r.Get("file"))), 1) << r.Describe();
  EXPECT_FALSE(r.Get("title before").empty()) << r.Describe();
  EXPECT_EQ(r.Get("title after"), r.Get("title before")) << r.Describe();
  EXPECT_EQ(r.Int("differing"), 0) << r.Describe();
}

}  // namespace

}  // namespace print_program_test
