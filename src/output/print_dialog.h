// The print dialog and the page setup dialog.
//
// The print dialog is the platform's Print dialog (printer, page range, copies, print to file, print
// quality) with a template of the program's and a hook procedure: template 183 for texts and
// pictures, 180 for plan drawings, 181 for the other drawing windows and 182 for the area
// calculation window, which prints in strips. Texts and pictures get the plain variant (a picture
// offers the printer's resolution and dithering on the printer); drawings the print scale typed or
// chosen from the list of standard scales, the pages it gives and their preview, the layout's
// options, all colours black and dithering. Dithering is dimmed for a printer of 24 or more bits per
// pixel or one that cannot be asked. A scale outside 1..10000 (an emptied field too) beeps as it is
// typed and the print scale comes back; so does a first or last page outside the layout's pages,
// and From gets 1 or To the page count.
//
// The dialog's choices go into the print record (copies, pages, file name), the platform's device
// mode (print quality) and the print options. Print to file asks the name in the Save dialog of PDF
// documents (file kind 40); the document is written beside it and put in its place when the job
// ends, so that a failed job keeps a file that was there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/print.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/win32/print_dialogs.h"

// The dialog kinds.
constexpr int16_t kPrintTextDlg = 1;
constexpr int16_t kPrintPictureDlg = 2;
constexpr int16_t kPrintDrawingDlg = 3;

// The templates: texts and pictures, plan drawings, other drawings, the area calculation's strips.
constexpr int16_t kPrintTextTemplate = 183;
constexpr int16_t kPrintPlanTemplate = 180;
constexpr int16_t kPrintDrawingTemplate = 181;
constexpr int16_t kPrintStripTemplate = 182;

constexpr int16_t kPageSetupDlgId = 5121;

// The program's items of the templates (the platform's standard items keep their own ids).
enum : int16_t {
  kPrintTitleItem = 1999,      // texts: its text becomes the dialog's title (hidden)
  kPrintColourItem = 2000,     // pictures: use printer resolution; drawings: all colours black
  kPrintDitherItem = 2001,     // dither on the printer
  kPrintWholeOnItem = 2003,    // whole drawing on, off (modes 0, 1)
  kPrintWholeOffItem = 2004,
  kPrintSizesOnItem = 2005,    // print-scale sizes on, off (mode 0)
  kPrintSizesOffItem = 2006,
  kPrintLinesOffItem = 2007,   // the construction grid's lines off, on (mode 0)
  kPrintLinesOnItem = 2008,
  kPrintViewScaleItem = 2009,  // "1 : n" the drawing's scale (modes 0, 1)
  kPrintScaleItem = 2010,      // the print scale
  kPrintScaleListItem = 2011,  // the standard scales
  kPrintPagesItem = 2012,      // "n x m" pages across and down (modes 0, 1)
  kPrintPreviewItem = 2013,    // the preview frame (modes 0, 1)
  kPrintFitOnItem = 2014,      // strips fitted to the page width on, off (mode 2)
  kPrintFitOffItem = 2015,
  kPrintBreaksItem = 2016,     // a new page at each marked break (mode 2)
  kPrintSeparatorItem = 3000,
  kPrintOldShellItem1 = 3001,  // hidden on the old shell
  kPrintOldShellItem2 = 3002,
};

// The template of a dialog kind (for drawings, of the current layout's mode).
int16_t PrintTemplateOf(int16_t kind, int16_t layoutMode);

// True when the user confirmed and the print record is valid: its copies, pages and file name are
// set, the device mode the dialog returned is the platform's, and a plan's pages are counted anew.
// False for Cancel (the print options and output switches as they were), a failed validation or a
// Save dialog of print to file that was cancelled.
bool RunPrintDialog(int16_t kind);

// The hooks of the two variants (the platform's hook procedures).
w32::UINT_PTR TextPrintDlgHook(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam);
w32::UINT_PTR DrawingPrintDlgHook(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam);

// The drawing variant's parts, for the dialog up. RecalcPrintLayout counts the print scale and pages
// of the options anew and shows them; ShowPageCount shows "across x down" and sets From to 1 and To
// to the page count (1 for a layout of 0 or more than 32766 pages), checking All when either
// changes; FillScaleCombo fills the standard scales (imperial ones for a length unit above 4) and
// SelectScaleCombo chooses the print scale's (else the first); FillResolutionCombo the print
// qualities the printer offers; InvalidatePreview has the preview drawn again and DrawPrintPreview
// draws it.
void RecalcPrintLayout(w32::HWND dialog);
void ShowPageCount(w32::HWND dialog);
void FillScaleCombo(w32::HWND dialog);
void SelectScaleCombo(w32::HWND dialog);
void FillResolutionCombo(w32::HWND dialog);
void InvalidatePreview(w32::HWND dialog);
void DrawPrintPreview(w32::HWND dialog);

// Paper (A4, Letter, A3), orientation and resolution (300 or 600 dots per inch) into the print
// state and the record; true after OK.
bool RunPageSetupDialog(tb::THPrint record);

// The print state's resolution (both directions) set to dpi and the record made anew from it (its
// job part kept); false when the state refuses it (the page would not fit the record's coordinates).
bool SetPrintResolution(tb::THPrint record, int16_t dpi);

// The standard scales of the print dialog's list: strings 5300 to 5307 (metric) or 5400 to 5417
// (imperial, each "!" read as an inch mark), each "label|scale"; reading stops at the first missing
// string and a string without a bar or a scale in 1..10000 is skipped.
struct PrintScaleEntry {
  std::string label;
  int32_t scale;
};
std::vector<PrintScaleEntry> PrintScaleList(bool imperial);

// The preview of a layout of across x down pages (each pageW x pageH) with the printed extent in a
// frame: cells of the page's proportions fitted to the frame and centred; when a cell would be
// below 2 pixels, filled is set and block is a rectangle of the layout's proportions filling the
// frame's width or height. False when there is nothing to show.
struct PrintPreviewRects {
  bool filled;
  tb::Rect block;   // the cells, or the filled rectangle
  int16_t cellW, cellH;
  tb::Rect extent;  // the printed extent within the block
};
bool ComputePrintPreview(const tb::Rect& frame, int32_t across, int32_t down, double pageW, double pageH,
                         double extentW, double extentH, PrintPreviewRects* out);
