#include "output/print_jobs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/cursors.h"
#include "base/draw_modes.h"
#include "base/glyph_outlines.h"
#include "base/number_texts.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/text_measure.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "base/string_lists.h"
#include "database/plan_db.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dimensions/area_calc.h"
#include "output/print_dialog.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "plandraw/pict_draw.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/plot_passes.h"
#include "platform/emulation/print_state.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "shell/run_state.h"
#include "views3d/output/vect_out.h"
#include "windows/extent_services.h"
#include "windows/window_frames.h"
#include "windows/pic_viewer.h"
#include "windows/text_win_doc.h"
#include "windows/view_contexts.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace printjobs {

PrintOptions gOpts;
PrintLayout gLayout;
tb::Rect gPage{};
int16_t gHRes = 300;
int16_t gVRes = 300;
Box gExtent{};
Box gViewBox{};  // the view's area when the job started
double gFirstLeft = 0, gFirstBottom = 0;
double gOffsetX = 0, gOffsetY = 0;
tb::GrafPtr gPlanWin = nullptr;
// A 3D window's job: the vector-output options it replaced, put back when it ends.
bool gVectOutSaved = false;
VectOutSettings gSavedVectOut{};

constexpr double kInch = 0.0254;
constexpr int16_t kTextLeftInset = 30;
constexpr int16_t kTextRightInset = 10;

tb::THPrint Record() { return reinterpret_cast<tb::THPrint>(PrintRecordHandle()); }

bool RecordUsable() {
  tb::Handle h = PrintRecordHandle();
  return h != nullptr && *h != nullptr && tb::GetHandleSize(h) >= static_cast<tb::Size>(sizeof(tb::TPrint));
}

void TakePageFromRecord() {
  const tb::TPrint& p = **Record();
  gPage = p.prInfo.rPage;
  gHRes = std::max<int16_t>(p.prInfo.iHRes, 1);
  gVRes = std::max<int16_t>(p.prInfo.iVRes, 1);
}

void SetDrawScale(int32_t scale) {
  if (scale > 0) CurDrawScale() = DrawScaleRec{scale, scale * 0.001};
}

Box ExtentOfJob() {
  if (gLayout.mode == 1) {
    Box b{};
    GetView3DPrintExtent(gOpts.wholeDrawing, &b);
    return b;
  }
  // The area calculation's sheet prints whole.
  if (gOpts.wholeDrawing || gLayout.mode == 2) {
    Box b{};
    GetDrawingExtent(false, &b);
    return b;
  }
  return gViewBox;
}

double RatioAt(int32_t scale, void*) {
  SetDrawScale(scale);
  Box b{};
  GetDrawingExtent(false, &b);
  const double pw = scale * gPage.right / double(gHRes) * kInch;
  const double ph = scale * gPage.bottom / double(gVRes) * kInch;
  if (pw <= 0 || ph <= 0) return 1.0;
  return std::max((b.xMax - b.xMin) / pw, (b.yMax - b.yMin) / ph);
}

constexpr int16_t kNoPrinterStr = 1963;

// Opens the print manager for a job (the caller closes it, also after a failure). A chosen printer
// that cannot be used is told with its name, and the file printer, which is always there, takes its
// place: the job ends, and the next print offers the printers there are in its dialog instead of
// failing again.
bool OpenPrinting() {
  tb::PrOpen();
  if (tb::PrError() == tb::noErr) return true;
  if (tb::PrError() == tb::fnfErr) {
    char text[256] = "", message[256] = "";
    GetCStr(text, kNoPrinterStr);
    SubstParamText(text, emu::deviceName, nullptr, nullptr, nullptr, message);
    NoteAlertStrText(0, 0, message, true);
    emu::SetChosenPrinter(emu::kFilePrinter);
  }
  return false;
}

// A page wide open: the whole page rectangle as the clip.
void ClipToPage() { tb::ClipRect(&gPage); }

void EndDrawingJob(bool printed, const PrintOptions& before, const DrawScaleRec& scale, const ScreenMappingRec& mapping,
                   const Box& shown, tb::GrafPtr port) {
  gPrinting() = 0;
  gPixLimit = kScreenPixLimit;
  SetDispReplaySkipped(0);
  if (gVectOutSaved) SetVectOut3D(gSavedVectOut);
  gVectOutSaved = false;
  CurDrawScale() = scale;
  ScreenMapping() = mapping;
  ShownRect() = shown;
  if (!printed) gOpts = before;
  tb::PrClose();
  tb::SetPort(port);
  if (gPlanWin != nullptr && gLayout.mode != 1) {
    const tb::Rect r = GetWinDrawRect(gPlanWin, 0);
    SetWindowTransform(&r, nullptr, gPlanWin);
    // The lists were recorded for the pages: the window records its own again.
    if (printed) RedrawWindow(6, gPlanWin);
  }
  gPlanWin = nullptr;
  PopCursor();
}

// The clip of a page clipped to the page already: when only the view's area prints, the outer pages
// end at that area, inside the centring margin.
void ClipPageOfJob(int32_t col, int32_t row) {
  if (gOpts.wholeDrawing || gLayout.mode == 2) return;
  tb::Rect clip = gPage;
  const double pxPerUnit = gPage.right / gLayout.pageW;
  const auto ox = static_cast<int16_t>(std::lround(gOffsetX * pxPerUnit));
  const auto oy = static_cast<int16_t>(std::lround(gOffsetY * pxPerUnit));
  if (col == 0) clip.left = static_cast<int16_t>(clip.left + ox);
  if (col == gLayout.across - 1) clip.right = static_cast<int16_t>(clip.right - ox);
  if (row == 0) clip.bottom = static_cast<int16_t>(clip.bottom - oy);
  if (row == gLayout.down - 1) clip.top = static_cast<int16_t>(clip.top + oy);
  tb::ClipRect(&clip);
}

// One page of a 3D window: the view drawn anew into each copy's page with the page's part of the
// drawing plane mapped onto it. A failed drawing closes the page and ends the job.
bool Print3DTile(tb::TPPrPort prPort, const Box& tile, int32_t col, int32_t row, bool multi, int16_t copies) {
  const int16_t title = GetVectOutFlag() ? 46 : 45;
  for (int16_t c = 0; c < copies && gPrinting() != 0; ++c) {
    tb::PrOpenPage(prPort, nullptr);
    if (tb::PrError() != tb::noErr) return false;
    ClipToPage();
    if (multi) DrawCornerMarks(gPage);
    ClipPageOfJob(col, row);
    const bool failed = PrintView3DPage(title, gPage, tile);
    tb::PrClosePage(prPort);
    if (failed) {
      tb::PrSetError(tb::iPrAbort);
      return false;
    }
  }
  return gPrinting() != 0;
}

// One page of the drawing: the page's part of the plan recorded into the display lists (drawn into a
// port that shows nothing), then replayed into the printing port once per copy.
bool PrintTileOf(tb::TPPrPort prPort, const Box& tile, int32_t col, int32_t row, bool multi, int16_t copies,
                 int32_t pageNo);

// The page being printed (its column and row in the layout), for the text rules.
int32_t gTileCol = 0, gTileRow = 0;
// A text record that did not hold together during the replay.
bool gBadTextRecord = false;

// A rotated text is left out when only the whole drawing is not printed and its box reaches beyond
// the printed area on an outer edge of the layout (left of it on the first column of pages, right of
// it on the last, below it on the first row, above it on the last).
bool BeyondOuterEdge(const Box& box) {
  if (gOpts.wholeDrawing) return false;
  return (gTileCol == 0 && box.xMin < gExtent.xMin) || (gTileCol == gLayout.across - 1 && box.xMax > gExtent.xMax) ||
         (gTileRow == 0 && box.yMin < gExtent.yMin) || (gTileRow == gLayout.down - 1 && box.yMax > gExtent.yMax);
}

// A line of a text in the plotter's own font prints in fixed pitch: each character takes the text's
// size of the line (the line as long as its characters times the size, spread evenly), along the
// line's baseline when it is turned; other fonts print as they are.
bool FixedPitchLine(int16_t font, const char* line, int16_t len, double size, double angle) {
  if (font != -1 || line == nullptr || len <= 0 || !std::isfinite(size) || !std::isfinite(angle)) return false;
  const double h = std::max(size, 1.0);
  const double pitch = static_cast<double>(std::lround(len * h)) / len;
  const double c = std::cos(angle), s = std::sin(angle);
  tb::Point start{};
  tb::GetPen(&start);
  auto at = [&](int32_t i, double dir, int16_t from) {
    return static_cast<int16_t>(std::clamp<double>(from + std::lround(i * pitch * dir), -32768, 32767));
  };
  for (int16_t i = 0; i < len; ++i) {
    tb::MoveTo(at(i, c, start.h), at(i, -s, start.v));
    if (angle == 0.0) tb::DrawText(line, i, 1);
    else DrawRotText(line, i, 1, nullptr, angle, 0);
  }
  tb::MoveTo(at(len, c, start.h), at(len, -s, start.v));
  return true;
}

// A turned line of a text block prints through the turned-text drawing with a bar height from its
// size: the characters above 3 pixels, a bar of 2 pixels above 2, else a bar of 1 (text too small
// to read). A bar of a line in the plotter's own font is as long as its fixed-pitch line.
bool PrintWordLine(int16_t font, const char* line, int16_t len, double size, double angle) {
  if (angle == 0.0 || size > 3.0 || line == nullptr || len <= 0 || !std::isfinite(angle)) {
    return FixedPitchLine(font, line, len, size, angle);
  }
  const int16_t bar = size > 2.0 ? 2 : 1;
  const bool pitched = font == -1 && std::isfinite(size);
  if (pitched) {
    const double h = std::max(size, 1.0);
    const double extra = (static_cast<double>(std::lround(len * h)) - tb::TextWidth(line, 0, len)) / len;
    tb::CharExtra(static_cast<tb::Fixed>(std::lround(std::clamp(extra, -32767.0, 32767.0) * 65536.0)));
  }
  DrawRotText(line, 0, len, nullptr, angle, bar);
  if (pitched) tb::CharExtra(0);
  return true;
}

// The printer's text rules for the text records of the display lists (notes and text blocks).
void PrintTextRecord(const DispReplayArgs& a) {
  if (a.rec == nullptr) return;
  constexpr double kOneDegree = 0.017453292519943295;
  if (a.head.opcode == kDispNote && a.size >= kDispNoteTextOffset) {
    const DispNoteRec rec = ReadDispRec<DispNoteRec>(a.rec);
    if (std::fabs(rec.rotation) > kOneDegree && BeyondOuterEdge(rec.box)) return;
  } else if (a.head.opcode == kDispWord && a.size >= kDispWordDataOffset) {
    const DispWordRec rec = ReadDispRec<DispWordRec>(a.rec);
    if (std::fabs(rec.rotation) > kOneDegree && !gOpts.wholeDrawing) {
      // A rotated text block is left out when its frame lies wholly outside the printed area.
      Box box{rec.corners[0].x, rec.corners[0].y, rec.corners[0].x, rec.corners[0].y};
      for (const Coord& c : rec.corners) {
        box.xMin = std::min(box.xMin, c.x), box.xMax = std::max(box.xMax, c.x);
        box.yMin = std::min(box.yMin, c.y), box.yMax = std::max(box.yMax, c.y);
      }
      if (box.xMax < gExtent.xMin || box.xMin > gExtent.xMax || box.yMax < gExtent.yMin || box.yMin > gExtent.yMax) return;
    }
  }
  if (!DrawDispTextRecord(a.rec, a.size, a.head.opcode == kDispWord ? PrintWordLine : FixedPitchLine)) {
    gBadTextRecord = true;
  }
}

bool PrintTile(tb::TPPrPort prPort, int32_t col, int32_t row, bool multi, int16_t copies, int32_t pageNo) {
  const Box tile{gFirstLeft + col * gLayout.pageW, gFirstBottom + row * gLayout.pageH,
                 gFirstLeft + (col + 1) * gLayout.pageW, gFirstBottom + (row + 1) * gLayout.pageH};
  return PrintTileOf(prPort, tile, col, row, multi, copies, pageNo);
}

// One page showing the tile of the plan (a whole page's part, or a strip's).
bool PrintTileOf(tb::TPPrPort prPort, const Box& tile, int32_t col, int32_t row, bool multi, int16_t copies,
                 int32_t pageNo) {
  if (gPrinting() == 0) return false;
  const tb::TPrint& rec = **Record();
  if (pageNo < rec.prJob.iFstPage || pageNo > rec.prJob.iLstPage) return true;
  if (gLayout.mode == 1) return Print3DTile(prPort, tile, col, row, multi, copies);

  tb::CGrafPort quiet{};
  tb::OpenCPort(&quiet);
  tb::CQDProcs none{};
  none.textProc = [](int16_t, const void*, tb::Point, tb::Point) {};
  // Regions and polygons are still recorded in it (the drawers measure texts and outlines by them):
  // with the pen hidden, as recording hides it, lines and framed shapes go to the standard
  // procedures, which record the edges and paint nothing.
  none.lineProc = [](tb::Point p) {
    if (tb::qd.thePort != nullptr && tb::qd.thePort->pnVis < 0) tb::StdLine(p);
  };
  none.rectProc = [](tb::GrafVerb verb, const tb::Rect* r) {
    if (verb == tb::kQDGrafVerbFrame && tb::qd.thePort != nullptr && tb::qd.thePort->pnVis < 0) tb::StdRect(verb, r);
  };
  none.rRectProc = [](tb::GrafVerb, const tb::Rect*, int16_t, int16_t) {};
  none.ovalProc = [](tb::GrafVerb verb, const tb::Rect* r) {
    if (verb == tb::kQDGrafVerbFrame && tb::qd.thePort != nullptr && tb::qd.thePort->pnVis < 0) tb::StdOval(verb, r);
  };
  none.arcProc = [](tb::GrafVerb, const tb::Rect*, int16_t, int16_t) {};
  none.polyProc = [](tb::GrafVerb, tb::PolyHandle) {};
  none.rgnProc = [](tb::GrafVerb, tb::RgnHandle) {};
  none.bitsProc = [](const tb::BitMap*, const tb::Rect*, const tb::Rect*, int16_t, tb::RgnHandle) {};
  none.commentProc = [](int16_t, int16_t, tb::Handle) {};
  quiet.grafProcs = &none;
  quiet.portRect = gPage;
  tb::RectRgn(quiet.visRgn, &gPage);
  tb::SetPort(&quiet);
  // The drawers cull against the shown box: the page's part of the plan is shown while the page is
  // recorded and printed, so it takes every element on it, not only those in the window's own view.
  struct ShownTile {
    Box windowView = LiveZoomTop();
    explicit ShownTile(const Box& tile) { SetShownRect(tile); }
    ~ShownTile() { SetShownRect(windowView); }
  } shownTile(tile);
  SetWindowTransform(&gPage, &tile, gPlanWin);
  const uint8_t target = gDrawTarget();
  gDrawTarget() = gScreenTarget();
  gRecording() = 1;
  DrwPlanElems(gPlanWin);
  gRecording() = 0;
  gDrawTarget() = target;
  tb::SetPort(&prPort->gPort);
  tb::CloseCPort(&quiet);

  for (int16_t c = 0; c < copies && gPrinting() != 0; ++c) {
    tb::PrOpenPage(prPort, nullptr);
    if (tb::PrError() != tb::noErr) return false;
    ClipToPage();
    if (multi) DrawCornerMarks(gPage);
    ClipPageOfJob(col, row);
    gTileCol = col;
    gTileRow = row;
    const int16_t err = PrintDisplayLists();
    tb::PrClosePage(prPort);
    if (err != 0) {
      tb::PrSetError(tb::iPrAbort);
      return false;
    }
  }
  return gPrinting() != 0;
}

// The rows of the area calculation's sheet as strips (their heights, top down): from the extent's
// top down, a strip takes the following rows while their heights add up to no more than a page of
// pageH (and, with strip breaks, ends after a row marked as a block's end); a row taller than a page
// makes a strip alone, cut at the page.
std::vector<double> SheetStrips(double pageH) {
  std::vector<double> heights;
  std::vector<uint8_t> breaks;
  // The sheet's rows run down from its top at y 0; what the extent holds above it is a row of its own.
  if (gExtent.yMax > 1e-9) {
    heights.push_back(gExtent.yMax);
    breaks.push_back(0);
  }
  double sheet = 0;
  for (int32_t i = 0; i < SheetBreakCount(); ++i) {
    const double d = SheetBreakDist(i);
    if (!(d > 0) || !std::isfinite(d)) continue;
    heights.push_back(d);
    breaks.push_back(SheetBreakFlag(i));
    sheet += d;
  }
  // What lies below the last row (or the whole extent without rows) is one more row.
  const double below = -sheet - gExtent.yMin;
  if (below > 1e-9) {
    heights.push_back(below);
    breaks.push_back(0);
  }
  std::vector<double> strips;
  if (!(pageH > 0) || !std::isfinite(pageH)) return strips;
  for (size_t i = 0; i < heights.size();) {
    double h = 0;
    size_t j = i;
    while (j < heights.size() && h + heights[j] <= pageH + 1e-9) {
      h += heights[j];
      ++j;
      if (gOpts.stripBreaks && breaks[j - 1] == 1) break;
    }
    if (j == i) {
      h = pageH;  // a row taller than a page: alone, cut at the page
      j = i + 1;
    }
    strips.push_back(h);
    i = j;
  }
  return strips;
}

// The sheet's strips, each printed as a row of pages across the extent, the page rectangle's bottom
// at the strip's height. False when the job stopped.
bool PrintStrips(tb::TPPrPort port, int16_t copies) {
  const std::vector<double> strips = SheetStrips(gLayout.pageH);
  const tb::Rect fullPage = gPage;
  const double pxPerUnit = (fullPage.bottom - fullPage.top) / gLayout.pageH;
  const int32_t across = std::max<int32_t>(1, gLayout.across);
  const bool multi = across > 1 || strips.size() > 1;
  double top = gExtent.yMax;
  int32_t pageNo = 0;
  bool going = true;
  for (size_t i = 0; i < strips.size() && going; ++i) {
    const double h = strips[i];
    gPage.bottom = static_cast<int16_t>(std::clamp<double>(std::lround(h * pxPerUnit) + fullPage.top, fullPage.top + 1,
                                                           fullPage.bottom));
    for (int32_t col = 0; col < across && going; ++col) {
      ++pageNo;
      if (tb::GetPrIdleProc(Record()) != nullptr) tb::GetPrIdleProc(Record())();
      const Box tile{gExtent.xMin + col * gLayout.pageW, top - h, gExtent.xMin + (col + 1) * gLayout.pageW, top};
      going = PrintTileOf(port, tile, col, 0, multi, copies, pageNo);
    }
    gPage = fullPage;
    top -= h;
  }
  gPage = fullPage;
  return going;
}

}  // namespace printjobs


PrintOptions& PrintOpts() { return printjobs::gOpts; }
PrintLayout& CurPrintLayout() { return printjobs::gLayout; }

void LoadPrintOptions(tb::THPrint record) {
  if (record == nullptr || *record == nullptr) return;
  const int16_t w = (*record)->printX[0];
  printjobs::gOpts.wholeDrawing = (w & 1) == 0;
  printjobs::gOpts.printScaleSizes = (w & 2) != 0;
  printjobs::gOpts.kind23Lines = (w & 4) != 0;
}

void StorePrintOptions(tb::THPrint record) {
  if (record == nullptr || *record == nullptr) return;
  int16_t w = static_cast<int16_t>((*record)->printX[0] & ~7);
  if (!printjobs::gOpts.wholeDrawing) w |= 1;
  if (printjobs::gOpts.printScaleSizes) w |= 2;
  if (printjobs::gOpts.kind23Lines) w |= 4;
  (*record)->printX[0] = w;
}

int32_t FitPrintScale(double (*ratioAt)(int32_t scale, void* ctx), void* ctx) {
  int32_t s = 100;
  double r = ratioAt(s, ctx);
  if (r == 1.0) return s;
  int32_t prev = s;
  double rPrev = r;
  // Powers of ten until r - 1 changes its sign (or a bound is reached).
  for (;;) {
    const bool tooLarge = r > 1.0;
    const int32_t next = tooLarge ? s * 10 : s / 10;
    if (next < 1 || next > 10000) return tooLarge ? 10000 : s;
    prev = s;
    rPrev = r;
    s = next;
    r = ratioAt(s, ctx);
    if (r == 1.0) return s;
    if ((r > 1.0) != tooLarge) break;
  }
  // The pair (fits, too large): refine by the secant rule on 1/s.
  int32_t fit = r <= 1.0 ? s : prev, big = r <= 1.0 ? prev : s;
  double dFit = (r <= 1.0 ? r : rPrev) - 1.0, dBig = (r <= 1.0 ? rPrev : r) - 1.0;
  for (int step = 0; step < 64; ++step) {
    const double invFit = 1.0 / fit, invBig = 1.0 / big;
    if (dBig == dFit) break;
    const double inv = invFit - dFit * (invBig - invFit) / (dBig - dFit);
    if (!(inv > 0) || !std::isfinite(inv)) break;
    const auto next = static_cast<int32_t>(std::clamp(std::trunc(1.0 / inv + 1.0), 1.0, 10000.0));
    if (next == fit || next == big) break;
    const double d = ratioAt(next, ctx) - 1.0;
    if (d == 0.0) return next;
    if (d < 0) {
      fit = next;
      dFit = d;
    } else {
      big = next;
      dBig = d;
    }
  }
  return fit;
}

void TakePrintPage() { printjobs::TakePageFromRecord(); }

int32_t CalcPrintScale() {
  if (printjobs::gLayout.mode == 0 && printjobs::gOpts.wholeDrawing && printjobs::gOpts.printScaleSizes) {
    const int32_t s = FitPrintScale(printjobs::RatioAt, nullptr);
    printjobs::gExtent = printjobs::ExtentOfJob();
    printjobs::gLayout.extentW = printjobs::gExtent.xMax - printjobs::gExtent.xMin;
    printjobs::gLayout.extentH = printjobs::gExtent.yMax - printjobs::gExtent.yMin;
    return s;
  }
  if (printjobs::gOpts.wholeDrawing) printjobs::SetDrawScale(printjobs::gOpts.printScaleSizes ? printjobs::gOpts.printScale : printjobs::gLayout.scale);
  printjobs::gExtent = printjobs::ExtentOfJob();
  printjobs::gLayout.extentW = std::max(0.0, printjobs::gExtent.xMax - printjobs::gExtent.xMin);
  printjobs::gLayout.extentH = std::max(0.0, printjobs::gExtent.yMax - printjobs::gExtent.yMin);
  const double pw = printjobs::gPage.right / double(printjobs::gHRes) * printjobs::kInch;
  // Heights at the vertical resolution (equal to the horizontal one after page setup).
  const double ph = printjobs::gPage.bottom / double(printjobs::gVRes) * printjobs::kInch;
  double f = 0;
  if (printjobs::gLayout.mode == 2) {
    if (!printjobs::gOpts.stripFit) return 100;
    f = printjobs::gLayout.extentW > 0 ? pw / printjobs::gLayout.extentW : 0;
  } else {
    const double fw = printjobs::gLayout.extentW > 0 ? pw / printjobs::gLayout.extentW : 1e300;
    const double fh = printjobs::gLayout.extentH > 0 ? ph / printjobs::gLayout.extentH : 1e300;
    f = std::min(fw, fh);
  }
  if (!(f > 0) || !std::isfinite(f)) return 1;
  return static_cast<int32_t>(std::min(std::trunc(1.0 / f + 1.0), 10000.0));
}

void CalcPrintPages() {
  const int32_t scale = printjobs::gOpts.printScale;
  if (scale <= 0 || printjobs::gPage.right <= 0 || printjobs::gPage.bottom <= 0) {
    printjobs::gLayout.pageW = printjobs::gLayout.pageH = 0;
    printjobs::gLayout.across = printjobs::gLayout.down = 0;
    return;
  }
  printjobs::gLayout.pageW = scale / double(printjobs::gHRes) * printjobs::gPage.right * printjobs::kInch;
  printjobs::gLayout.pageH = scale / double(printjobs::gVRes) * printjobs::gPage.bottom * printjobs::kInch;
  printjobs::gLayout.across = static_cast<int32_t>(std::min(std::trunc(printjobs::gLayout.extentW / printjobs::gLayout.pageW + 1), 1e6));
  printjobs::gLayout.down = static_cast<int32_t>(std::min(std::trunc(printjobs::gLayout.extentH / printjobs::gLayout.pageH + 1), 1e6));
  // The area calculation's pages go down by its strips (the page range counts them).
  if (printjobs::gLayout.mode == 2) {
    printjobs::gLayout.down = std::max<int32_t>(1, static_cast<int32_t>(printjobs::SheetStrips(printjobs::gLayout.pageH).size()));
  }
}

int32_t PrintLayoutPageCount() {
  const int64_t n = int64_t{printjobs::gLayout.across} * printjobs::gLayout.down;
  return static_cast<int32_t>(std::min<int64_t>(n, 1 << 30));
}

void DrawCornerMarks(const tb::Rect& page) {
  constexpr int16_t kLen = 20, kIn = 2;
  const int16_t l = page.left + kIn, t = page.top + kIn, r = page.right - kIn - 1, b = page.bottom - kIn - 1;
  tb::PenNormal();
  tb::ForeColor(tb::blackColor);
  auto el = [](int16_t x, int16_t y, int16_t dx, int16_t dy) {
    tb::MoveTo(x, y);
    tb::LineTo(static_cast<int16_t>(x + dx * (kLen - 1)), y);
    tb::MoveTo(x, y);
    tb::LineTo(x, static_cast<int16_t>(y + dy * (kLen - 1)));
  };
  el(l, t, 1, 1);
  el(r, t, -1, 1);
  el(l, b, 1, -1);
  el(r, b, -1, -1);
}

int16_t PrintDisplayLists() {
  uint64_t skip = 0;
  for (int op : {kDispHotspot, kDispNothing24, kDispNothing27, kDispCamera, kDispCamLink, kDispMissingPart}) {
    skip |= uint64_t{1} << op;
  }
  if (!printjobs::gOpts.kind23Lines) skip |= uint64_t{1} << kDispGrid;
  const uint64_t before = GetDispReplaySkipped();
  SetDispReplaySkipped(skip);
  // Texts follow the printer's rules.
  const DispReplayHook noteHook = GetDispReplayHook(kDispNote), wordHook = GetDispReplayHook(kDispWord);
  SetDispReplayHook(kDispNote, printjobs::PrintTextRecord);
  SetDispReplayHook(kDispWord, printjobs::PrintTextRecord);
  printjobs::gBadTextRecord = false;
  const int16_t oldPen = GetCurPenFore();
  SetPenFore(255);
  const bool fractChanged = SetPlanFractFonts(true);
  tb::Handle rgn = nullptr;
  const bool roomsFirst = gRoomFillOrder() == 3;
  bool sound = DrwDispList(printjobs::gPlanWin, &rgn, roomsFirst ? &gRoomDispList() : &gFillDispList());
  sound = sound && DrwDispList(printjobs::gPlanWin, &rgn, roomsFirst ? &gFillDispList() : &gRoomDispList());
  sound = sound && DrwDispList(printjobs::gPlanWin, &rgn, &gMainDispList());
  sound = sound && DrwDispList(printjobs::gPlanWin, &rgn, &gTopDispList());
  if (rgn != nullptr) tb::DisposeHandle(rgn);
  if (fractChanged) SetPlanFractFonts(false);
  SetPenFore(oldPen);
  SetDispReplaySkipped(before);
  SetDispReplayHook(kDispNote, noteHook);
  SetDispReplayHook(kDispWord, wordHook);
  if (printjobs::gBadTextRecord) {
    // A text record that does not hold together stops the page as any damaged record does.
    DispBadRecordAlert();
    sound = false;
  }
  return sound ? 0 : -1002;
}

void PrintIdleProc() {
  if (CheckUserBreak()) {
    tb::PrSetError(tb::iPrAbort);
    gPrinting() = 0;
    gPixLimit = kScreenPixLimit;
  }
}

bool PrintDrawing() {
  tb::WindowPtr front = reinterpret_cast<tb::WindowPtr>(CurWin());
  const WinKind kind = GetWinKind(front);
  const bool view3D = kind == 27 || kind == 28;
  if (((kind < 20 || kind > 24) && !view3D) || !printjobs::RecordUsable()) {
    tb::SysBeep(1);
    return false;
  }
  printjobs::gLayout = PrintLayout{};
  printjobs::gLayout.mode = view3D ? 1 : kind == 23 ? 2 : 0;
  printjobs::gPlanWin = front;
  if (view3D) {
    // The 3D window prints through the vector output with the options its method asks for (a
    // rendered image with all six at 1).
    GetVectOut3D(&printjobs::gSavedVectOut);
    printjobs::gVectOutSaved = true;
    SetVectOut3D(IsShadedMethod() ? VectOutSettings{1, 1, 1, 1, 1, 1} : View3DOutputOptions(true));
  }
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  const PrintOptions before = printjobs::gOpts;
  const DrawScaleRec savedScale = CurDrawScale();
  const ScreenMappingRec savedMapping = ScreenMapping();
  const Box savedShown = ShownRect();
  printjobs::gViewBox = savedShown;
  printjobs::gLayout.scale = savedScale.denom;
  gPrinting() = 1;
  gPixLimit = 32767;
  PushCursor(kWatchCursorKind);
  tb::THPrint rec = printjobs::Record();

  if (!printjobs::OpenPrinting()) {
    printjobs::EndDrawingJob(false, before, savedScale, savedMapping, savedShown, savedPort);
    return false;
  }
  tb::PrValidate(rec);
  LoadPrintOptions(rec);
  printjobs::TakePageFromRecord();
  printjobs::gOpts.printScale = static_cast<int16_t>(std::clamp<int32_t>(CalcPrintScale(), 1, 10000));
  CalcPrintPages();
  if (!RunPrintDialog(kPrintDrawingDlg)) {
    printjobs::EndDrawingJob(false, before, savedScale, savedMapping, savedShown, savedPort);
    return false;
  }
  StorePrintOptions(rec);
  // The page as the dialog left it: a print quality chosen there gives the page other pixels, and the
  // drawing is mapped onto the page by them.
  printjobs::TakePageFromRecord();
  if (printjobs::gOpts.printScale <= 0 || printjobs::gOpts.printScale > 10000) {
    tb::SysBeep(1);
    printjobs::EndDrawingJob(false, before, savedScale, savedMapping, savedShown, savedPort);
    return false;
  }
  printjobs::SetDrawScale(printjobs::gOpts.printScaleSizes ? printjobs::gOpts.printScale : printjobs::gLayout.scale);
  printjobs::gExtent = printjobs::ExtentOfJob();
  printjobs::gLayout.extentW = std::max(0.0, printjobs::gExtent.xMax - printjobs::gExtent.xMin);
  printjobs::gLayout.extentH = std::max(0.0, printjobs::gExtent.yMax - printjobs::gExtent.yMin);
  CalcPrintPages();
  printjobs::gOffsetX = (printjobs::gLayout.across * printjobs::gLayout.pageW - printjobs::gLayout.extentW) / 2;
  printjobs::gOffsetY = (printjobs::gLayout.down * printjobs::gLayout.pageH - printjobs::gLayout.extentH) / 2;
  printjobs::gFirstLeft = printjobs::gExtent.xMin - printjobs::gOffsetX;
  printjobs::gFirstBottom = printjobs::gExtent.yMin - printjobs::gOffsetY;

  tb::SetPrIdleProc(rec, PrintIdleProc);
  const int16_t copies = (*rec)->prJob.bJDocLoop == tb::bSpoolLoop ? 1 : (*rec)->prJob.iCopies;
  tb::TPPrPort port = tb::PrOpenDoc(rec, nullptr, nullptr);
  bool printed = false;
  if (port != nullptr && tb::PrError() == tb::noErr) {
    // The pages are black output: with the print dialog's "All colours black" every pen prints black.
    SetBlackOutput(true);
    const bool multi = printjobs::gLayout.across > 1 || printjobs::gLayout.down > 1;
    int32_t pageNo = 0;
    bool going = true;
    // The area calculation prints in strips; the other drawings in rows of pages from the bottom up.
    if (printjobs::gLayout.mode == 2) going = printjobs::PrintStrips(port, copies);
    const int32_t rows = printjobs::gLayout.mode == 2 ? 0 : printjobs::gLayout.down;
    for (int32_t row = 0; row < rows && going; ++row) {
      for (int32_t col = 0; col < printjobs::gLayout.across && going; ++col) {
        ++pageNo;
        if (tb::GetPrIdleProc(rec) != nullptr) tb::GetPrIdleProc(rec)();
        going = printjobs::PrintTile(port, col, row, multi, copies, pageNo);
      }
    }
    SetBlackOutput(false);
    tb::PrCloseDoc(port);
    printed = going && tb::PrError() == tb::noErr;
  }
  printjobs::EndDrawingJob(printed || port != nullptr, before, savedScale, savedMapping, savedShown, savedPort);
  return printed;
}

namespace printjobs {

// The picture job: the print dialog for pictures, then one page a copy with the picture placed by
// PlacePictureOnPage (fitted or at its own size).
bool PrintPictureJob(tb::PicHandle picture, bool fit) {
  tb::THPrint rec = Record();
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  bool printed = false;
  if (OpenPrinting()) {
    tb::PrValidate(rec);
    TakePageFromRecord();
    if (RunPrintDialog(kPrintPictureDlg)) {
      // The page as the dialog left it (a print quality chosen there changes its pixels).
      TakePageFromRecord();
      const int16_t copies = (*rec)->prJob.bJDocLoop == tb::bSpoolLoop ? 1 : (*rec)->prJob.iCopies;
      tb::TPPrPort port = tb::PrOpenDoc(rec, nullptr, nullptr);
      if (port != nullptr) {
        tb::Rect frame{};
        tb::GetPictureFrame(picture, &frame);
        const tb::Rect at = PlacePictureOnPage(frame, gPage, fit);
        for (int16_t c = 0; c < copies && tb::PrError() == tb::noErr; ++c) {
          tb::PrOpenPage(port, nullptr);
          ClipToPage();
          // Marked: a bitmap picture reaches the page whole, as one image of its own pixels.
          DrawPictMarked(picture, &at);
          tb::PrClosePage(port);
        }
        tb::PrCloseDoc(port);
        printed = tb::PrError() == tb::noErr;
      }
    }
  }
  tb::PrClose();
  tb::SetPort(savedPort);
  return printed;
}

}  // namespace printjobs

tb::Rect PlacePictureOnPage(const tb::Rect& frame, const tb::Rect& page, bool fit) {
  const int32_t w = static_cast<int32_t>(frame.right) - frame.left;
  const int32_t h = static_cast<int32_t>(frame.bottom) - frame.top;
  const int32_t pw = static_cast<int32_t>(page.right) - page.left;
  const int32_t ph = static_cast<int32_t>(page.bottom) - page.top;
  if (w <= 0 || h <= 0) return page;
  int32_t dw = w, dh = h;
  if (fit && pw > 0 && ph > 0) {
    // The smaller of the two ratios pw / w and ph / h, compared in whole numbers.
    if (static_cast<int64_t>(pw) * h <= static_cast<int64_t>(ph) * w) {
      dw = pw;
      dh = static_cast<int32_t>(std::max<int64_t>(1, static_cast<int64_t>(h) * pw / w));
    } else {
      dh = ph;
      dw = static_cast<int32_t>(std::max<int64_t>(1, static_cast<int64_t>(w) * ph / h));
    }
  }
  const int32_t left = (static_cast<int32_t>(page.left) + page.right - dw) / 2;
  const int32_t top = (static_cast<int32_t>(page.top) + page.bottom - dh) / 2;
  auto clamp16 = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
  return tb::Rect{clamp16(top), clamp16(left), clamp16(top + dh), clamp16(left + dw)};
}

bool PrintPicture(tb::Handle picture) {
  if (picture == nullptr || *picture == nullptr || !printjobs::RecordUsable()) {
    tb::SysBeep(1);
    return false;
  }
  return printjobs::PrintPictureJob(reinterpret_cast<tb::PicHandle>(picture), false);
}

bool PrintPicViewer(tb::WindowPtr window) {
  const PicViewerRec* viewer = GetPicViewerRec(window);
  if (viewer == nullptr || !printjobs::RecordUsable()) {
    tb::SysBeep(1);
    return false;
  }
  // The page's picture is a resource of the guides' file; the job prints a copy of its own, as the
  // print dialog loads resources of its own that may move or drop the resource's data meanwhile.
  tb::PicHandle pict = GetPicViewerPict(*viewer);
  tb::Handle copy = reinterpret_cast<tb::Handle>(pict);
  const bool copied = copy != nullptr && tb::HandToHand(&copy) == tb::noErr && copy != nullptr;
  ReleasePicViewerPict(pict);
  if (!copied) {
    tb::SysBeep(1);
    return false;
  }
  tb::HLock(copy);
  const bool printed = printjobs::PrintPictureJob(reinterpret_cast<tb::PicHandle>(copy), true);
  tb::DisposeHandle(copy);
  return printed;
}

bool PrintTextWindow(tb::WindowPtr window, tb::TEHandle text) {
  if (text == nullptr && window != nullptr && IsTextWin(window)) text = GetTextWinTE(window);
  if (text == nullptr || *text == nullptr || !printjobs::RecordUsable()) {
    tb::SysBeep(1);
    return false;
  }
  // The whole text: the window's own when it has one, else the record's.
  tb::Handle whole = window != nullptr && IsTextWin(window) ? GetTextHandle(window) : (*text)->hText;
  if (whole == nullptr || *whole == nullptr) {
    tb::SysBeep(1);
    return false;
  }
  const int32_t length =
      window != nullptr && IsTextWin(window) ? GetTextLength(window) : static_cast<int32_t>((*text)->teLength);
  const int32_t size = static_cast<int32_t>(tb::GetHandleSize(whole));
  const std::string bytes(reinterpret_cast<const char*>(*whole), static_cast<size_t>(std::clamp(length, 0, size)));
  const int16_t font = (*text)->txFont, screenSize = (*text)->txSize;

  tb::THPrint rec = printjobs::Record();
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  bool printed = false;
  if (printjobs::OpenPrinting()) {
    tb::PrValidate(rec);
    printjobs::TakePageFromRecord();
    std::vector<PrintTextLine> printedLines;
    int32_t lines = 1;
    int16_t printSize = 1;
    tb::FontInfo fi{};
    int32_t lineHeight = 1, perPage = 1, pages = 1;
    // The text laid out on the record's page at its resolution: before the dialog for its page
    // count, and again after it, since a print quality chosen there changes both. The pages are
    // counted in printed lines: a line broken at the text rectangle's width takes the lines it
    // prints on, so that none runs past a page's end.
    auto layOut = [&] {
      printSize = static_cast<int16_t>(
          std::clamp<int32_t>((screenSize > 0 ? screenSize : 12) * printjobs::gHRes / 72, 1, 32767));
      tb::CGrafPort probe{};
      tb::OpenCPort(&probe);
      tb::TextFont(font);
      tb::TextSize(printSize);
      tb::GetFontInfo(&fi);
      int16_t widths[256];
      for (int16_t c = 0; c < 256; ++c) widths[c] = tb::CharWidth(c == '\t' ? ' ' : c);
      tb::CloseCPort(&probe);
      tb::SetPort(savedPort);
      lineHeight = std::max(1, fi.ascent + fi.descent + fi.leading);
      const int32_t textWidth =
          std::max(1, printjobs::gPage.right - printjobs::kTextRightInset - (printjobs::gPage.left + printjobs::kTextLeftInset));
      printedLines = LayOutPrintLines(bytes, textWidth, widths);
      lines = static_cast<int32_t>(printedLines.size());
      // At least one line a page, so that a page is never empty of progress.
      perPage = std::max<int32_t>(1, (printjobs::gPage.bottom - printjobs::gPage.top - 20) / lineHeight);
      pages = std::max<int32_t>(1, (lines + perPage - 1) / perPage);
    };
    layOut();
    if (RunPrintDialog(kPrintTextDlg)) {
      printjobs::TakePageFromRecord();
      layOut();
      const tb::TPrint& r = **rec;
      const int16_t copies = r.prJob.bJDocLoop == tb::bSpoolLoop ? 1 : r.prJob.iCopies;
      const int32_t first = std::max<int32_t>(1, r.prJob.iFstPage), last = std::min<int32_t>(pages, r.prJob.iLstPage);
      tb::TPPrPort port = tb::PrOpenDoc(rec, nullptr, nullptr);
      if (port != nullptr) {
        const int16_t left = static_cast<int16_t>(printjobs::gPage.left + printjobs::kTextLeftInset);
        for (int16_t c = 0; c < copies && tb::PrError() == tb::noErr; ++c) {
          for (int32_t p = first; p <= last && tb::PrError() == tb::noErr; ++p) {
            tb::PrOpenPage(port, nullptr);
            printjobs::ClipToPage();
            tb::TextFont(font);
            tb::TextSize(printSize);
            tb::ForeColor(tb::blackColor);
            const int32_t from = (p - 1) * perPage, to = std::min(lines, p * perPage);
            for (int32_t l = from; l < to; ++l) {
              const PrintTextLine& pl = printedLines[static_cast<size_t>(l)];
              std::string line = bytes.substr(static_cast<size_t>(pl.start), static_cast<size_t>(pl.end - pl.start));
              while (!line.empty() && line.back() == '\n') line.pop_back();
              std::replace(line.begin(), line.end(), '\t', ' ');
              tb::MoveTo(left, static_cast<int16_t>(printjobs::gPage.top + (l - from) * lineHeight + fi.ascent));
              if (!line.empty()) {
                tb::DrawText(line.data(), 0, static_cast<int16_t>(std::min<size_t>(line.size(), 32767)));
              }
            }
            tb::PrClosePage(port);
          }
        }
        tb::PrCloseDoc(port);
        printed = tb::PrError() == tb::noErr;
      }
    }
  }
  tb::PrClose();
  tb::SetPort(savedPort);
  return printed;
}

std::vector<PrintTextLine> LayOutPrintLines(const std::string& text, int32_t width, const int16_t (&widths)[256]) {
  std::vector<PrintTextLine> out;
  const auto n = static_cast<int32_t>(text.size());
  int32_t b = 0;
  while (true) {
    int32_t e = b;
    while (e < n && text[static_cast<size_t>(e)] != '\r') ++e;
    // The line [b, e) in pieces that fit the width.
    int32_t at = b;
    do {
      int32_t w = 0, afterBlank = -1, i = at;
      for (; i < e; ++i) {
        const auto c = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
        const int32_t cw = std::max<int16_t>(widths[c], 0);
        if (c == ' ' || c == '\t') {
          w += cw;
          afterBlank = i + 1;
          continue;
        }
        if (w + cw > width && i > at) break;
        w += cw;
      }
      int32_t end = i;
      if (i < e && afterBlank > at) end = afterBlank;
      out.push_back(PrintTextLine{at, end});
      at = end;
    } while (at < e);
    if (e >= n || e + 1 >= n) break;  // a CR at the very end starts no line of its own
    b = e + 1;
  }
  return out;
}

bool PrintText(const std::string& text) {
  const tb::Rect r{0, 0, 1000, 1000};
  tb::TEHandle te = tb::TENew(&r, &r);
  if (te == nullptr) {
    tb::SysBeep(1);
    return false;
  }
  tb::TESetText(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), 32767)), te);
  const bool printed = PrintTextWindow(nullptr, te);
  tb::TEDispose(te);
  return printed;
}

void DoPageSetup() {
  if (!printjobs::RecordUsable()) return;
  if (!printjobs::OpenPrinting()) {
    tb::PrClose();
    return;
  }
  tb::THPrint rec = printjobs::Record();
  tb::PrValidate(rec);
  auto equalResolution = [rec] {
    tb::TGetRslBlk get{};
    get.iOpCode = tb::getRslDataOp;
    tb::PrGeneral(reinterpret_cast<tb::Ptr>(&get));
    int16_t best = 0;
    for (int16_t i = 0; i < std::min<int16_t>(get.iRslRecCnt, 27); ++i) {
      if (get.rgRslRec[i].iXRsl == get.rgRslRec[i].iYRsl) best = std::max(best, get.rgRslRec[i].iXRsl);
    }
    if (best > 0 && (*rec)->prInfo.iHRes != (*rec)->prInfo.iVRes) {
      tb::TSetRslBlk set{};
      set.iOpCode = tb::setRslOp;
      set.hPrint = rec;
      set.iXRsl = set.iYRsl = best;
      tb::PrGeneral(reinterpret_cast<tb::Ptr>(&set));
    }
  };
  equalResolution();
  if (RunPageSetupDialog(rec)) equalResolution();
  tb::PrClose();
}

namespace printjobs {

// A drawing job of the window: its title read before and set again after it (the print draws the
// window's lists for the pages in between), and the controls of the current plan-type window drawn
// again after it.
void PrintDrawingOf(tb::WindowPtr window, bool picture) {
  unsigned char title[256] = {};
  if (window != nullptr) tb::GetWTitle(window, title);
  if (picture) PrintPicture(GetWinImage(reinterpret_cast<tb::GrafPtr>(window)));
  else PrintDrawing();
  if (window == nullptr) return;
  unsigned char now[256] = {};
  tb::GetWTitle(window, now);
  if (std::memcmp(now, title, static_cast<size_t>(title[0]) + 1) != 0) tb::SetWTitle(window, title);
  const WinKind kind = GetWinKind(window);
  if (kind >= 20 && kind <= 24 && reinterpret_cast<tb::GrafPtr>(window) == CurWin()) {
    DrawWinControls(reinterpret_cast<tb::GrafPtr>(window));
  }
}

}  // namespace printjobs

void DoPrint(tb::WindowPtr window) {
  const WinKind kind = GetWinKind(window);
  if (kind >= 20 && kind <= 24) {
    printjobs::PrintDrawingOf(window, false);
    return;
  }
  if (kind == 30 || kind == 31) {
    PrintPicture(GetWinImage(reinterpret_cast<tb::GrafPtr>(window)));
    return;
  }
  if ((kind >= 35 && kind <= 49) || kind == 51) {
    PrintTextWindow(window, nullptr);
    return;
  }
  if (kind == 27 || kind == 28) {
    // A rendered image prints as a picture; the other methods as a drawing of the view's vectors.
    printjobs::PrintDrawingOf(window, IsShadedMethod());
    return;
  }
  if (kind == 57) PrintPicViewer(window);
}
