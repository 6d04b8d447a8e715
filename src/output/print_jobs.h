// Page setup and printing: drawings scaled and tiled onto pages, a window's picture centred on a
// page (the picture guide viewer's fitted to it), a text window paginated by lines. Every job runs
// inside one command through the platform's print manager (platform/toolbox/print.h) and leaves the
// windows, the view and the options as they were, but for the options a printed job chose in the
// print dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/print.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// The print options, kept between prints and changed in the print dialog.
struct PrintOptions {
  bool wholeDrawing = true;      // the whole drawing's extent, else the area of the view
  bool printScaleSizes = false;  // scale-dependent sizes follow the print scale, else the plan's
  bool kind23Lines = false;      // the construction grid's lines print
  bool stripFit = false;         // window kind 23: the scale from the width (else 100)
  bool stripBreaks = false;      // window kind 23: a new page at each marked break
  int16_t printScale = 100;      // 1..10000: the scale the pages are laid out at
};
PrintOptions& PrintOpts();

// The layout of a drawing job.
struct PrintLayout {
  int32_t scale = 0;  // the view's scale when printing started
  int32_t across = 0;
  int32_t down = 0;
  int16_t mode = 0;  // 0 plan window, 1 other drawing window, 2 the window of kind 23
  double pageW = 0, pageH = 0;      // model units at the print scale
  double extentW = 0, extentH = 0;  // model units
};
PrintLayout& CurPrintLayout();

// The three options the plan keeps live in the print record's spare word printX[0]: bit 0 whole
// drawing off, bit 1 print-scale sizes on, bit 2 the grid's lines on (a zero word: the defaults).
void LoadPrintOptions(tb::THPrint record);
void StorePrintOptions(tb::THPrint record);

// The Page Setup and Print commands.
void DoPageSetup();
void DoPrint(tb::WindowPtr window);

// The jobs. PrintDrawing prints the front drawing window; false when it did not print.
bool PrintDrawing();
bool PrintPicture(tb::Handle picture);
// The picture guide viewer's current page, scaled to the largest size the page holds with its
// proportions kept and centred; a window that is no viewer, or a page whose picture is missing, beeps.
bool PrintPicViewer(tb::WindowPtr window);
// Where a picture of that frame lands on the page rectangle: at its own size centred on it, or,
// fitted, scaled by one factor in both directions to the largest size the page holds, centred. A
// frame without width or height fills the page.
tb::Rect PlacePictureOnPage(const tb::Rect& frame, const tb::Rect& page, bool fit);
// The text record, or with none the window's own text; a window without text beeps. The lines are
// laid out in the page's text rectangle (30 pixels in from the page's left, 10 from its right) at
// the text's font and its size at the printer's resolution, a line too long for it broken there,
// and the pages hold whole printed lines; tabs print as blanks.
bool PrintTextWindow(tb::WindowPtr window, tb::TEHandle text);

// The printed lines of a text: each line ended by CR broken to the width (pixels) before the word
// that would pass it, a word wider than the width at the character that would; blanks and tabs
// (which print as blanks) may reach past the width and end the line. widths holds each byte's
// width. An empty text is one empty line. Start and end (the CR left out) of every line.
struct PrintTextLine {
  int32_t start, end;
};
std::vector<PrintTextLine> LayOutPrintLines(const std::string& text, int32_t width, const int16_t (&widths)[256]);

// A text of lines ended by CR printed as a text window's (the print dialog for texts first).
bool PrintText(const std::string& text);

// The print scale for the current options (1..10000), and the pages across and down at the print
// scale (zero without a scale). Both read the page rectangle of the print record.
int32_t CalcPrintScale();
void CalcPrintPages();
// The page rectangle and resolutions of the jobs taken from the print record.
void TakePrintPage();

// The fit search: the least scale at which the extent (a function of the scale) fits the page,
// at most 64 refining steps. The extent function answers the larger of the extent's width and
// height ratios to the page's (r); the search ends at r = 1 exactly, a repeated scale, or the step
// limit, with the last scale of the bracketing pair that fits.
int32_t FitPrintScale(double (*ratioAt)(int32_t scale, void* ctx), void* ctx);

// The print record's idle procedure: a user break aborts the job.
void PrintIdleProc();

// The plan window's display lists replayed into the printing port: text records by the printer's
// rules, the construction grid only with its option, hotspots, cameras, camera links and missing
// part marks not at all. A record whose size is below 1 or reaches past its list stops the replay
// with the alert of the bad record; the answer is then -1002, else 0.
int16_t PrintDisplayLists();

// The page rectangle's 20-pixel corner marks (an L at each corner, 2 pixels inside the edges).
void DrawCornerMarks(const tb::Rect& page);

// The page count of the last printed job and the number of pages the layout has.
int32_t PrintLayoutPageCount();
