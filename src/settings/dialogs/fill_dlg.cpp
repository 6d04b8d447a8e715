/*
 * Runs the modal fill settings dialog on values passed by pointer and reports which of them
 * changed. HatchSettingsDlg loads the items, loops on ModalDialog until item 1 or 2 is hit, and
 * copies changed items back only for item 1, setting one mask bit per value. FillToolSettings runs
 * it with count 0 on the fill tool's defaults and passes the two pens through 16-bit locals.
 */
#include "settings/dialogs/fill_dlg.h"

#include "base/cursors.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "platform/toolbox/dialogs.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "tools/fill_tool.h"
#include "windows/info_box.h"

namespace {

constexpr int16_t kFillDlg = 1995;
constexpr int16_t kHatchTypeCode = 18;

enum : int16_t {
  kAreaTextOff = 6, kAreaTextOn = 7, kIdLabel = 8, kLayers = 9, kId = 11, kPattern = 12, kBackLabel = 13,
  kBackPen = 14, kBackPenPop = 15, kNoBack = 16, kOwnBack = 18, kHeader = 20, kAreaText = 21, kSymbolNote = 24,
  kFillPen = 26, kFillPenPop = 27,
};

bool Changed(int16_t item) { return IsDItemChanged(item); }

void DimBackPen(bool dim) {
  for (int16_t item : {kBackPen, kBackLabel, kBackPenPop}) GrayDItem(item, dim);
}

}  // namespace

bool HatchSettingsDlg(int16_t* fillPen, int16_t* backPen, int16_t* layer, char* idText, uint8_t* areaTextOff,
                      int16_t* pattern, bool* redraw, int32_t count, int32_t editable, uint8_t* hasAreaText,
                      int16_t* mask) {
  SetPreviewValue(0, *fillPen, nullptr, 0);
  tb::DialogPtr d = OpenDlg(kFillDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(d, kHeader, count, editable);
  *mask = 0;
  *redraw = false;
  SetDItemValue(*areaTextOff != 0 ? kAreaTextOff : kAreaTextOn, false, 1);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kLayers, *layer, 7, &layers)) return false;
  SetDItemSmallFont(kId);
  const bool symbolWin = InSymbolLikeWin();
  // The answer is kept for the whole run, so the fields greyed here are the same ones skipped on
  // OK.
  if (symbolWin) {
    GrayDItem(kId, true);
    HideDItem(kIdLabel, true);
  } else {
    char id[kIdTextSize];
    CopyStoredText(idText, kIdTextSize, id, sizeof id);
    SetDItemText(kId, id);
    HideDItem(kSymbolNote, true);
  }
  SetPenItems(kFillPen, kFillPenPop, *fillPen);
  if (*backPen != 0) {
    SetPenItems(kBackPen, kBackPenPop, *backPen);
    SetDItemValue(kOwnBack, false, 1);
  } else {
    // With no background pen the dimmed items show the fill pen, so switching to an own background
    // starts from a usable number. With fill pen 3 and background 0, choosing kOwnBack and OK
    // stores 3.
    SetPenItems(kBackPen, kBackPenPop, *fillPen);
    SetDItemValue(kNoBack, false, 1);
    DimBackPen(true);
  }
  SetDItemValue(kPattern, false, *pattern);
  if (symbolWin) {
    GrayDItem(kAreaText, true);
  } else {
    SetDItemValue(kAreaText, false, *hasAreaText != 0 ? 1 : 0);
  }
  EnableSettingsOK(kLayers, layers, kHatchTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == kNoBack || hit == kOwnBack) DimBackPen(GetDItemValue(kOwnBack) == 0);
    if (hit == kFillPen || hit == kFillPenPop) SetPreviewValue(0, GetPenPopup(kFillPenPop), d, kPattern);
    EnableSettingsOK(kLayers, layers, kHatchTypeCode, count, editable);
  } while (hit != 1 && hit != 2);
  if (hit == 1) {
    // The ID text bit 0x8 is left out of the redraw test: 0x8 alone leaves redraw false, 0xA sets
    // it.
    int16_t m = 0;
    // The comma keeps the write and its mask bit under one if, so neither happens without the
    // other.
    if (Changed(kAreaTextOff) || Changed(kAreaTextOn)) *areaTextOff = GetDItemValue(kAreaTextOff) != 0, m |= 0x10;
    if (Changed(kLayers)) *layer = ChosenDlgLayer(kLayers, layers, *layer), m |= 0x4;
    if (Changed(kFillPen) || Changed(kFillPenPop)) *fillPen = GetPenPopup(kFillPenPop), m |= 0x2;
    if (Changed(kBackPen) || Changed(kBackPenPop) || Changed(kOwnBack) || Changed(kNoBack)) {
      *backPen = GetDItemValue(kOwnBack) != 0 ? GetPenPopup(kBackPenPop) : 0;
      m |= 0x20;
    }
    if (Changed(kPattern)) *pattern = GetDItemShort(kPattern), m |= 0x40;
    // In symbol windows these two items were never loaded from the caller's values, so reading
    // them back would replace the stored ID text and area text setting.
    if (!symbolWin) {
      if (Changed(kId)) {
        char text[256] = "";
        GetDItemText(kId, text);
        StoreIdText(text, idText);
        m |= 0x8;
      }
      if (Changed(kAreaText)) *hasAreaText = GetDItemValue(kAreaText) != 0 ? 1 : 0, m |= 0x80;
    }
    *mask = m;
    *redraw = (m & ~0x8) != 0;
  }
  CloseSettingsDlg(&layers);
  if (hit == 1 && count == 0 && (*mask & 0x10) != 0) UpdInfoBox(2);
  return hit == 1;
}

void FillToolSettings() {
  // The other fields are edited in place through pointers; a cancelled dialog writes none of them.
  FillSettings& f = FillDefaults();
  int16_t fillPen = f.pen, backPen = f.backPen;
  int16_t mask = 0;
  bool redraw = false;
  if (!HatchSettingsDlg(&fillPen, &backPen, &f.layer, f.idText, &f.areaTextOff, &f.pattern, &redraw, 0, 0,
                        &f.hasAreaText, &mask)) {
    return;
  }
  f.pen = static_cast<uint8_t>(fillPen);
  f.backPen = static_cast<uint8_t>(backPen);
}
