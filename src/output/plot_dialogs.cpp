#include "output/plot_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "output/plot_models.h"
#include "output/plot_output.h"
#include "output/plot_run.h"
#include "output/plotter_records.h"
#include "platform/toolbox/dialogs.h"

namespace {

constexpr int16_t kPlotDlg = 5104;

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
  kGrey = 37,
  kToFolder = 38,
};

constexpr int32_t kMetricScales[] = {25, 50, 100, 200, 250, 500, 1000};
constexpr int32_t kImperialScales[] = {4, 8, 12, 16, 24, 32, 48, 64, 96, 192, 120, 240, 360, 480, 600, 720, 960, 1920};

// A click on a button of the group turns it on and the others off.
void ChooseRadio(int16_t hit, std::initializer_list<int16_t> group) {
  bool in = false;
  for (int16_t i : group) in = in || i == hit;
  if (!in) return;
  for (int16_t i : group) SetDItemValue(i, false, i == hit ? 1 : 0);
}

}  // namespace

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
    if (scales[i - 2] >= t) return true;
  }
  return false;
}

int16_t PlotDialog(int16_t drawingScale, bool, double width, double height, bool* optionFlag,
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
  PlotOptions& o = PlotOpts();
  const bool copies = PltOptions(13);
  SetDItemValue(kPlotCopies, false, copies ? o.copies : 1);
  GrayDItem(kPlotCopies, !copies);
  GrayDItem(kCopiesText, !copies);
  SetDItemValue(o.outputMode == kPlotToChosenFile ? kToChosenFile : o.outputMode == kPlotToFolder ? kToFolder : kToPort,
                false, 1);
  const bool direct = PltOptions(10);
  const bool colours = (CurPlds().flags & kPlfPenColours) != 0;
  for (int16_t i : {kColour, kGrey, kBlackWhite}) HideDItem(i, !direct);
  for (int16_t i : {kWithColours, kWithoutColours}) HideDItem(i, direct);
  if (direct) {
    GrayDItem(kColour, !colours);
    GrayDItem(kGrey, !colours);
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
  SetDItemValue(kPlotScale, false, std::max<int32_t>(least, drawingScale));
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 2) break;
    ChooseRadio(hit, {kToPort, kToFolder, kToChosenFile});
    ChooseRadio(hit, {kColour, kGrey, kBlackWhite});
    ChooseRadio(hit, {kWithColours, kWithoutColours});
    ChooseRadio(hit, {kOptionOn, kOptionOff});
    ChooseRadio(hit, {kNegative, kPositive});
    if (hit == kValue) SetDItemValue(kValueCopy, false, GetDItemLong(kValue));
    if (hit == kValueCopy) SetDItemValue(kValue, false, GetDItemLong(kValueCopy));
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
    o.flags &= ~(kPlotColour | kPlotGrey);
    if ((direct && GetDItemValue(kColour) != 0) || (!direct && GetDItemValue(kWithColours) != 0)) o.flags |= kPlotColour;
    if (direct && GetDItemValue(kGrey) != 0) o.flags |= kPlotGrey;
    if (optionFlag != nullptr) *optionFlag = GetDItemValue(kOptionOn) != 0;
    if (signedValue != nullptr) {
      const int32_t v = std::clamp<int32_t>(GetDItemLong(kValue), 0, 32767);
      *signedValue = static_cast<int16_t>(GetDItemValue(kNegative) != 0 ? -v : v);
    }
    o.scale = static_cast<float>(scale);
    SetPlotOrigin(printW / 2 - width / (2.0 * scale), printH / 2 - height / (2.0 * scale));
    break;
  }
  CloseDlg();
  return hit == 1 ? 1 : 2;
}
