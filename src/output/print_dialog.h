// The print dialog and the page setup dialog.
//
// The print dialog offers the printers (the file printer, titled "PDF file", and the spooler's
// queues; the one chosen at Print stays the print state's), the copies, the page range and the
// print-to-file switch, on and dimmed while the file printer is chosen; for
// drawings also the print scale with the pages it gives, and the three drawing options. A scale
// typed outside 1..10000 (or an emptied field) beeps and the print scale comes back at once; a last
// page beyond the page count beeps at Print and shows the count. For drawings and pictures it also
// offers all colours black (drawings) or the printer's resolution (pictures) and dithering on the
// printer, dimmed for a printer of 24 or more bits per pixel; the print quality list offers the
// printer's resolutions. Print to file asks the name in the Save dialog of PDF documents (file kind
// 40) and keeps it beside the print record; without it the record has no file name and the document
// goes to the printer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/print.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kPrintDrawingDlg = 0;
constexpr int16_t kPrintPictureDlg = 1;
constexpr int16_t kPrintTextDlg = 2;

constexpr int16_t kPrintDlgId = 5120;
constexpr int16_t kPageSetupDlgId = 5121;

// True when the user chose Print; the record's job part (copies, pages) and file name are set.
// The items of the variant (texts and pictures, or drawings) are the hook's: RunPrintDialog keeps
// the printer, copies, page range and file, and hands the hook its messages.
bool RunPrintDialog(int16_t what, tb::WindowPtr window);

// The hooks' messages: the dialog opening (the variant's items set up and shown or hidden), an item
// hit other than Print, Cancel, the printer and the page range (true when the hook took it), Print
// hit (false keeps the dialog up, as for a print scale that cannot be), and the job taken (the
// variant's choices become the print options and output switches).
constexpr int16_t kPrintHookOpen = 1;
constexpr int16_t kPrintHookCommand = 2;
constexpr int16_t kPrintHookAccept = 3;
constexpr int16_t kPrintHookTaken = 4;
// Texts and pictures: a text prints at the printer's resolution without colour switches; a picture
// at its own resolution or the printer's (remembered between prints) and with dithering.
bool TextPrintDlgHook(tb::DialogPtr dialog, int16_t message, int16_t item);
// Drawings: the print scale (typed, or from the list of standard scales), its pages and preview, the
// plan's three options or the strips' two, all colours black and dithering.
bool DrawingPrintDlgHook(tb::DialogPtr dialog, int16_t message, int16_t item);
// The page count a text or picture job shows (drawings count their layout's pages).
void SetPrintDialogPageCount(int32_t pages);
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
