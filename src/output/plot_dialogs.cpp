/*
 * Runs the modal plot dialog and works out the numbers behind it: the smallest scale at which the
 * drawing fits the printable area, which popup scales may be chosen, and the rectangles of the
 * paper preview. PlotDialog loads the controls from the current plotter and the shared plot
 * options, then lets the scale field, both popups and the preview follow one another while the
 * dialog is up. The options, the caller's values and the plot origin are written only after OK
 * with a scale that fits; Cancel leaves them as they were.
 */
#include "output/plot_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "base/string_lists.h"
#include "output/font_registry.h"
#include "output/plot_models.h"
#include "output/plot_output.h"
#include "output/plot_run.h"
#include "output/plotter_records.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"

namespace {

constexpr int16_t kPlotDlg = 5104;

// Item numbers in the dialog resource, so they must change together with it. Items 1 and 2, OK and
// Cancel, are used as plain numbers in PlotDialog.
enum : int16_t {
  kPlotterName = 4,
  kDescription = 5,
  kCopiesText = 6,
  kPlotCopies = 7,
  kToPort = 9,
  kToChosenFile = 10,
  kColour = 13,
  kBlackWhite = 14,
  kWithColours = 15,
  kWithoutColours = 16,
  kOptionOn = 18,
  kOptionOff = 19,
  kNegative = 21,
  kPositive = 22,
  kValue = 24,
  kValueCopy = 25,
  kDrawingScale = 29,
  kPlotScale = 32,
  kMetricPopup = 33,
  kImperialPopup = 34,
  kPlotPreviewItem = 36,
  kGrey = 37,
  kToFolder = 38,
};

// Popup item i stands for entry i - 2, since item 1 is the one shown for a scale not in the list:
// 100 is entry 2, so item 4. The lengths 7 and 18 are repeated in the loops and range checks below
// and must follow any change here.
constexpr int32_t kMetricScales[] = {25, 50, 100, 200, 250, 500, 1000};
constexpr int32_t kImperialScales[] = {4, 8, 12, 16, 24, 32, 48, 64, 96, 192, 120, 240, 360, 480, 600, 720, 960, 1920};

constexpr int16_t kPlotDlgTexts = 18001;

// What the preview shows: the paper, its printable area and the drawing at the scale.
struct PreviewState {
  // Same unit as the drawing's size. The margins run left, bottom, right, top, the order
  // ComputePlotPreview reads them in.
  double paperW = 0, paperH = 0;
  double margins[4] = {};
  double width = 0, height = 0;
  int32_t scale = 1;
};
// The draw procedure receives just the dialog and the item, so PlotDialog hands it the sizes
// through this. It must be filled before the dialog is shown.
PreviewState gPreview;

void DrawPlotPreview(tb::DialogPtr dialog, int16_t item) {
  const tb::Rect box = DItemRectOf(dialog, item);
  PlotPreviewRects r{};
  // With no usable paper size or too small an item, nothing is painted, not even the erase.
  if (!ComputePlotPreview(box, gPreview.paperW, gPreview.paperH, gPreview.margins, gPreview.width, gPreview.height,
                          gPreview.scale, &r)) {
    return;
  }
  // Erasing first removes the drawing's frame left from the previous scale.
  tb::EraseRect(&box);
  tb::PenNormal();
  tb::FrameRect(&r.paper);
  // The paper's shadow along its bottom and right edges.
  tb::MoveTo(static_cast<int16_t>(r.paper.left + 1), r.paper.bottom);
  tb::LineTo(r.paper.right, r.paper.bottom);
  tb::LineTo(r.paper.right, static_cast<int16_t>(r.paper.top + 1));
  tb::PenPat(&tb::GrayPattern());
  tb::FrameRect(&r.printable);
  tb::PenNormal();
  // The drawing may be larger than the printable area at a small scale, so it is clipped to it.
  // The former clip must be put back, or the dialog's other items would be cut off too.
  tb::RgnHandle saved = tb::NewRgn();
  tb::GetClip(saved);
  tb::ClipRect(&r.printable);
  tb::FrameRect(&r.drawing);
  tb::MoveTo(r.drawing.left, r.drawing.top);
  // The pen hangs right and below its position, so the diagonals stop one pixel short of the right
  // and bottom edges to end inside the frame.
  tb::LineTo(static_cast<int16_t>(r.drawing.right - 1), static_cast<int16_t>(r.drawing.bottom - 1));
  tb::MoveTo(r.drawing.left, static_cast<int16_t>(r.drawing.bottom - 1));
  tb::LineTo(static_cast<int16_t>(r.drawing.right - 1), r.drawing.top);
  tb::SetClip(saved);
  tb::DisposeRgn(saved);
}

// The scale popups follow the scale field: the matching item of each, else their item 1.
void ShowScaleItems(int32_t scale) {
  int16_t metric = 1, imperial = 1;
  for (int16_t i = 0; i < 7; ++i) {
    if (kMetricScales[i] == scale) metric = static_cast<int16_t>(i + 2);
  }
  for (int16_t i = 0; i < 18; ++i) {
    if (kImperialScales[i] == scale) imperial = static_cast<int16_t>(i + 2);
  }
  SetDItemValue(kMetricPopup, false, metric);
  SetDItemValue(kImperialPopup, false, imperial);
}

// Dims by PlotScaleItemOffered. Item 1 is left alone, and the menu's own length also bounds the
// loop, so a shorter menu is not overrun.
void EnableScaleItems(int16_t popup, bool imperial, int32_t least) {
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), popup, nullptr);
  if (menu == nullptr) return;
  const int16_t count = imperial ? 18 : 7;
  for (int16_t i = 2; i <= count + 1 && i <= tb::CountMItems(menu); ++i) {
    if (PlotScaleItemOffered(imperial, i, least)) {
      tb::EnableItem(menu, i);
    } else {
      tb::DisableItem(menu, i);
    }
  }
}

// Nothing is drawn here: the item is only marked invalid, and DrawPlotPreview picks up the new
// scale at the next update.
void ShowPreview(int32_t scale) {
  gPreview.scale = scale;
  InvalDItem(kPlotPreviewItem);
}

// A click on a button of the group turns it on and the others off.
void ChooseRadio(int16_t hit, std::initializer_list<int16_t> group) {
  bool in = false;
  for (int16_t i : group) in = in || i == hit;
  if (!in) return;
  for (int16_t i : group) SetDItemValue(i, false, i == hit ? 1 : 0);
}

}  // namespace

// Rounds the larger of the two ratios up to a whole scale, forgiving an excess of about 0.0001. A
// width of 1000 on 200 gives 5.9999, so 5; 1001 gives 6.0049, so 6. The tests are written as
// negations so that a NaN also ends as 1, and the cap keeps the cast within int32.
int32_t LeastPlotScale(double width, double height, double printWidth, double printHeight) {
  if (!(printWidth > 0.0) || !(printHeight > 0.0)) return 1;
  const double r = std::max(width / printWidth, height / printHeight) + 0.9999;
  if (!(r >= 1.0)) return 1;
  return r > 1e9 ? 1000000000 : static_cast<int32_t>(r);
}

bool PlotScaleItemOffered(bool imperial, int16_t item, int32_t t) {
  const int32_t* scales = imperial ? kImperialScales : kMetricScales;
  const int16_t count = imperial ? 18 : 7;
  if (item < 2 || item > count + 1) return false;
  // Items stay dimmed while their scale is below t, up to the first that is not.
  for (int16_t i = 2; i <= item; ++i) {
    // The first scale reaching t opens that item and all after it, which matters because the
    // imperial list is not ascending: for t = 150, 192 (item 11) is offered and so is 120 (item
    // 12) behind it. PlotDialog therefore still compares the scale with the least one on OK.
    if (scales[i - 2] >= t) return true;
  }
  return false;
}

bool ComputePlotPreview(const tb::Rect& box, double paperW, double paperH, const double margins[4], double width,
                        double height, int32_t scale, PlotPreviewRects* out) {
  // Two pixels are taken off each side before fitting. A box of 102 x 82 with paper 400 x 200
  // gives k = min(100 / 400, 80 / 200) = 0.25, so the paper is 100 x 50 pixels, placed 15 below
  // the box's top.
  const int32_t boxW = box.right - box.left - 2, boxH = box.bottom - box.top - 2;
  if (out == nullptr || !(paperW > 0.0) || !(paperH > 0.0) || boxW < 4 || boxH < 4 || scale < 1) return false;
  // The paper fitted into the item with one factor for both sides (a pixel left for the shadow).
  const double k = std::min(boxW / paperW, boxH / paperH);
  const int16_t pw = static_cast<int16_t>(std::max(2.0, std::floor(paperW * k)));
  const int16_t ph = static_cast<int16_t>(std::max(2.0, std::floor(paperH * k)));
  const int16_t left = static_cast<int16_t>(box.left + (boxW - pw) / 2);
  const int16_t top = static_cast<int16_t>(box.top + (boxH - ph) / 2);
  out->paper = tb::Rect{top, left, static_cast<int16_t>(top + ph), static_cast<int16_t>(left + pw)};
  // Clamped before rounding so that an extreme margin still fits 16 bits.
  auto px = [&](double mm) { return static_cast<int16_t>(std::lround(std::clamp(mm * k, -30000.0, 30000.0))); };
  // The printable area lies at least one pixel inside the paper.
  tb::Rect p{static_cast<int16_t>(top + std::max<int16_t>(1, px(margins[3]))),
             static_cast<int16_t>(left + std::max<int16_t>(1, px(margins[0]))),
             static_cast<int16_t>(top + ph - std::max<int16_t>(1, px(margins[1]))),
             static_cast<int16_t>(left + pw - std::max<int16_t>(1, px(margins[2])))};
  // Margins that use up the whole paper leave a one-pixel area rather than an inverted rectangle.
  if (p.right <= p.left) p.right = static_cast<int16_t>(p.left + 1);
  if (p.bottom <= p.top) p.bottom = static_cast<int16_t>(p.top + 1);
  out->printable = p;
  // The drawing at the scale, centred on the printable area (the caller clips it to that area).
  const double dw = std::clamp(width / scale * k, 1.0, 30000.0), dh = std::clamp(height / scale * k, 1.0, 30000.0);
  const double cx = (p.left + p.right) / 2.0, cy = (p.top + p.bottom) / 2.0;
  // The edges are limited one by one, because half of a capped size added to the centre could
  // still leave the 16-bit range.
  out->drawing = tb::Rect{static_cast<int16_t>(std::lround(std::max(cy - dh / 2, -30000.0))),
                          static_cast<int16_t>(std::lround(std::max(cx - dw / 2, -30000.0))),
                          static_cast<int16_t>(std::lround(std::min(cy + dh / 2, 30000.0))),
                          static_cast<int16_t>(std::lround(std::min(cx + dw / 2, 30000.0)))};
  return true;
}

// Answers 1 after OK, and 2 after Cancel, without a current plotter or when the dialog cannot be
// opened. Either pointer may be null, which hides its controls. With valueFixed the sign stays
// negative and the value cannot be edited.
int16_t PlotDialog(int16_t drawingScale, bool imperial, double width, double height, bool* optionFlag,
                   int16_t* signedValue, bool valueFixed) {
  const PlotterModel* model = CurPlotter();
  if (model == nullptr) return 2;
  if (OpenDlg(kPlotDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return 2;
  }
  char text[96];
  std::snprintf(text, sizeof text, "%.31s %.31s", model->maker, model->model);
  SetDItemText(kPlotterName, text);
  std::snprintf(text, sizeof text, "%.31s", model->description);
  SetDItemText(kDescription, text);
  // A reference to the shared options, so nothing may be assigned to it before OK is accepted.
  PlotOptions& o = PlotOpts();
  // Where the plotter offers no copies, the field shows 1 dimmed and the stored count is left
  // untouched on OK.
  const bool copies = PltOptions(13);
  SetDItemValue(kPlotCopies, false, copies ? o.copies : 1);
  GrayDItem(kPlotCopies, !copies);
  GrayDItem(kCopiesText, !copies);
  SetDItemValue(o.outputMode == kPlotToChosenFile ? kToChosenFile : o.outputMode == kPlotToFolder ? kToFolder : kToPort,
                false, 1);
  // Selects which of two button groups is visible: colour, grey and black-and-white, or with and
  // without colours. The same flag decides on OK which group is read back.
  const bool direct = PltOptions(10);
  const bool colours = (CurPlds().flags & kPlfPenColours) != 0;
  for (int16_t i : {kColour, kGrey, kBlackWhite}) HideDItem(i, !direct);
  for (int16_t i : {kWithColours, kWithoutColours}) HideDItem(i, direct);
  if (direct) {
    GrayDItem(kColour, !colours);
    GrayDItem(kGrey, !colours);
    // A stored colour or grey choice falls back to black-and-white when the current plotter lacks
    // the pen colour flag, since those buttons are dimmed then.
    const int16_t mode = (o.flags & kPlotColour) != 0 && colours ? kColour
                         : (o.flags & kPlotGrey) != 0 && colours ? kGrey
                                                                 : kBlackWhite;
    SetDItemValue(mode, false, 1);
  } else {
    SetDItemValue((o.flags & (kPlotColour | kPlotGrey)) != 0 ? kWithColours : kWithoutColours, false, 1);
  }
  // The caller's option and value are shown only to a caller that keeps them.
  for (int16_t i : {kOptionOn, kOptionOff}) HideDItem(i, optionFlag == nullptr);
  for (int16_t i : {kNegative, kPositive, kValue, kValueCopy}) HideDItem(i, signedValue == nullptr);
  const bool flag = optionFlag != nullptr && *optionFlag;
  SetDItemValue(flag ? kOptionOn : kOptionOff, false, 1);
  const int16_t value = signedValue != nullptr ? *signedValue : 0;
  // The fields hold the magnitude and the radio pair the sign: -5 appears as 5 with the negative
  // button on.
  SetDItemValue(kValue, false, std::abs(value));
  SetDItemValue(kValueCopy, false, std::abs(value));
  SetDItemValue(valueFixed || value < 0 ? kNegative : kPositive, false, 1);
  GrayDItem(kPositive, valueFixed);
  GrayDItem(kValue, valueFixed);
  GrayDItem(kValueCopy, valueFixed);

  double pw = 0, ph = 0, m[4] = {};
  GetPlotPaperSize(&pw, &ph);
  GetPlotMargins(m);
  const double printW = pw - m[0] - m[2], printH = ph - m[1] - m[3];
  const int32_t least = LeastPlotScale(width, height, printW, printH);
  std::snprintf(text, sizeof text, "%d", static_cast<int>(drawingScale));
  SetDItemText(kDrawingScale, text);
  // Opens at the drawing's own scale if that fits, else at the least one: a drawing at 50 that
  // needs 63 starts at 63, with both popups on item 1.
  const int32_t first = std::max<int32_t>(least, drawingScale);
  SetDItemValue(kPlotScale, false, first);
  // One scale popup, by the unit: its scales below the least one are dimmed.
  HideDItem(kMetricPopup, imperial);
  HideDItem(kImperialPopup, !imperial);
  EnableScaleItems(kMetricPopup, false, least);
  EnableScaleItems(kImperialPopup, true, least);
  ShowScaleItems(first);
  // The OK button says where the plot goes.
  auto titleOk = [] {
    char title[256] = {};
    // An empty or unavailable string keeps the title the button already has.
    if (GetIndStr(title, kPlotDlgTexts, GetDItemValue(kToPort) != 0 ? 1 : 2) && title[0] != 0) {
      SetDlgCtlTitle(GetCurrDlgWin(), 1, title);
    }
  };
  titleOk();
  gPreview.paperW = pw;
  gPreview.paperH = ph;
  std::copy(m, m + 4, gPreview.margins);
  gPreview.width = width;
  gPreview.height = height;
  gPreview.scale = first;
  SetDItemDrawProc(kPlotPreviewItem, DrawPlotPreview);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 2) break;
    ChooseRadio(hit, {kToPort, kToFolder, kToChosenFile});
    if (hit == kToPort || hit == kToFolder || hit == kToChosenFile) titleOk();
    if (hit == kMetricPopup || hit == kImperialPopup) {
      const int16_t at = static_cast<int16_t>(GetDItemLong(hit));
      const bool imp = hit == kImperialPopup;
      // Item 1 carries no scale, so choosing it leaves the field and the preview alone.
      if (at >= 2 && at <= (imp ? 19 : 8)) {
        const int32_t chosen = imp ? kImperialScales[at - 2] : kMetricScales[at - 2];
        SetDItemValue(kPlotScale, false, chosen);
        ShowScaleItems(chosen);
        ShowPreview(chosen);
      }
    }
    if (hit == kPlotScale) {
      // The typed number is not held to the least scale yet, because typing 100 passes through 1
      // and 10. A zero or negative entry keeps the last preview.
      const int32_t typed = GetDItemLong(kPlotScale);
      ShowScaleItems(typed);
      if (typed >= 1) ShowPreview(typed);
    }
    ChooseRadio(hit, {kColour, kGrey, kBlackWhite});
    ChooseRadio(hit, {kWithColours, kWithoutColours});
    ChooseRadio(hit, {kOptionOn, kOptionOff});
    ChooseRadio(hit, {kNegative, kPositive});
    // Two items show the same value, so an edit in either is copied to the other.
    if (hit == kValue) SetDItemValue(kValueCopy, false, GetDItemLong(kValue));
    if (hit == kValueCopy) SetDItemValue(kValue, false, GetDItemLong(kValueCopy));
    // Editing the value switches the sign to positive, so a negative one needs its button clicked
    // again afterwards.
    if ((hit == kValue || hit == kValueCopy) && !valueFixed) ChooseRadio(kPositive, {kNegative, kPositive});
    if (hit != 1) continue;
    int32_t scale = GetDItemLong(kPlotScale);
    if (scale < least) {
      // The drawing would not fit: the scale goes back to the least one.
      SetDItemValue(kPlotScale, false, least);
      continue;
    }
    if (copies) o.copies = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kPlotCopies), 1, 999));
    o.outputMode = GetDItemValue(kToChosenFile) != 0 ? kPlotToChosenFile
                   : GetDItemValue(kToFolder) != 0   ? kPlotToFolder
                                                     : kPlotToPort;
    // Both bits are cleared first so that at most one is set afterwards; neither means
    // black-and-white or without colours.
    o.flags &= ~(kPlotColour | kPlotGrey);
    if ((direct && GetDItemValue(kColour) != 0) || (!direct && GetDItemValue(kWithColours) != 0)) o.flags |= kPlotColour;
    if (direct && GetDItemValue(kGrey) != 0) o.flags |= kPlotGrey;
    if (optionFlag != nullptr) *optionFlag = GetDItemValue(kOptionOn) != 0;
    if (signedValue != nullptr) {
      // Typed minus signs are dropped to 0 here, and the upper limit keeps both v and -v within
      // int16.
      const int32_t v = std::clamp<int32_t>(GetDItemLong(kValue), 0, 32767);
      *signedValue = static_cast<int16_t>(GetDItemValue(kNegative) != 0 ? -v : v);
    }
    o.scale = static_cast<float>(scale);
    // Centres the drawing on the printable area: a printable width of 400 and a drawing 10000 wide
    // at scale 50 give 200 - 100 = 100.
    SetPlotOrigin(printW / 2 - width / (2.0 * scale), printH / 2 - height / (2.0 * scale));
    // The substitution the plot uses is the one its file holds.
    ReadFontSubstFile();
    break;
  }
  CloseDlg();
  return hit == 1 ? 1 : 2;
}
