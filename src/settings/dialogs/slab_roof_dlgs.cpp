/*
 * Runs the modal settings dialogs of slabs, new roofs and old roofs, and converts roof slopes
 * between an angle and four units. Each dialog fills its items from the settings record, loops on
 * ModalDialog until item 1 or 2 is hit, and on item 1 copies the values back and builds the mask
 * from the changed items. Meanwhile linked fields are kept in step, by item procedures for slabs
 * and new roofs and by a queue worked off in the loop for old roofs. The new-roof dialog shares
 * its slope unit with its helpers through gUnit, which must be set before the slope is shown.
 */
#include "settings/dialogs/slab_roof_dlgs.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/cursors.h"
#include "base/story_lookups.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"

namespace {

constexpr int16_t kCeilDlg = 1230;
constexpr int16_t kNewRoofDlg = 1220;
constexpr int16_t kOldRoofDlg = 1221;
constexpr int16_t kCeilTypeCode = 15;
constexpr int16_t kNewRoofTypeCode = 17;
constexpr int16_t kOldRoofTypeCode = 16;
constexpr int16_t kSlopeUnitMenu = 512;
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;

// Items of dialog 1230.
enum : int16_t {
  kSMat1 = 8, kSMat2 = 9, kSMat3 = 10, kSLayers = 12, kSId = 14, kSPen = 16, kSPenPop = 17, kSThick = 19,
  kSStoryLabel = 20, kSElevRel = 21, kSAbsLabel = 22, kSElevAbs = 23, kSHeader = 24, kSShowAll = 27,
  kSShowAbove = 28, kSShowBelow = 29, kSSameMat = 30, kSFill = 31, kSThickText = 32,
};

// Items of dialog 1220.
enum : int16_t {
  kNMat1 = 10, kNMat2 = 11, kNMat3 = 12, kNId = 15, kNLayers = 16, kNPen = 17, kNPenPop = 18, kNSlope = 19,
  kNThick = 20, kNThickSquare = 21, kNPivotRel = 22, kNPivotAbs = 23, kNUnitText = 24, kNStoryLabel = 25,
  kNAbsLabel = 26, kNHeader = 27, kNSlopeLen = 30, kNShowAll = 31, kNShowAbove = 32, kNShowBelow = 33,
  kNUnit = 35, kNSameMat = 36, kNFill = 37, kNMode0 = 41, kNMode1 = 42, kNMode3 = 43,
};

// Items of dialog 1221.
enum : int16_t {
  kOLevelCountLabel = 11, kOLevelCount = 12, kODepth = 17, kOLayers = 19, kOId = 21, kOMat1 = 22, kOMat2 = 23,
  kOPen = 25, kOPenPop = 26, kOStoryLabel = 27, kOElevRel = 28, kOAbsLabel = 29, kOElevAbs = 30, kOHeader = 31,
  kOShowAll = 34, kOShowAbove = 35, kOShowBelow = 36, kOSameMat = 37,
};

// The level items of the old-roof dialog: level i (1 .. 4) is in field 17 - i, labelled by 6 + i.
constexpr int16_t LevelField(int16_t i) { return static_cast<int16_t>(17 - i); }
// Level 1 has field 16 and label 7, level 4 has field 13 and label 10: the fields run downwards
// while the labels run upwards.
constexpr int16_t LevelLabel(int16_t i) { return static_cast<int16_t>(6 + i); }

bool Changed(int16_t item) { return IsDItemChanged(item); }

// The state of the new-roof dialog while it runs: its slope unit and the thickness item the user
// edited last (20 vertical, 21 square to the roof plane).
int16_t gUnit = 0;
// Decides on OK which thickness bit the mask gets, 0x10 for the vertical or 0x8000 for the square
// one.
int16_t gLastThickItem = kNThick;

// The slope has two items, a plain number for units 0 and 1 and a length for units 2 and 3. The
// answer follows gUnit, so a value must be read before the unit is changed.
int16_t SlopeItem() { return gUnit == 2 || gUnit == 3 ? kNSlopeLen : kNSlope; }

void SetIdItem(int16_t item, const char* stored, size_t storedSize) {
  char id[kIdTextSize];
  CopyStoredText(stored, storedSize, id, sizeof id);
  SetDItemSmallFont(item);
  SetDItemText(item, id);
}

// The field must have room for kIdTextSize bytes, since StoreIdText cuts to 15 characters and adds
// the terminator.
void StoreIdItem(int16_t item, char* field) {
  char text[256] = "";
  GetDItemText(item, text);
  StoreIdText(text, field);
}

// The three show flags in check boxes first .. first + 2, the rule of the first installed.
void SetShowItems(int16_t first, const uint8_t flags[3]) {
  for (int16_t i = 0; i < 3; ++i) SetDItemValue(static_cast<int16_t>(first + i), false, flags[i] != 0 ? 1 : 0);
  // The boxes get their stored states first, because the rule may then check and dim the second
  // and third. It is run once by hand so that the dialog opens in the right state.
  ShowOnAllItemProc(first, -1, flags[0] != 0 ? 1 : 0);
  SetDItemProc(first, ShowOnAllItemProc);
}

uint8_t Checked(int16_t item) { return GetDItemValue(item) != 0 ? 1 : 0; }

void SetSameMatBit(uint16_t bit, int16_t check) {
  // Replaces one bit and keeps the others, since the dialogs share this word: 0x2 for slabs, 0x4
  // for new roofs, 0x8 for old roofs. With 0xC stored and the slab box on, the result is 0xE.
  SameMatOptions() = static_cast<uint16_t>((SameMatOptions() & ~bit) | (GetDItemValue(check) != 0 ? bit : 0));
}

// The story label extended with the story's number, both labels in the small font.
void SetStoryLabels(int16_t storyLabel, int16_t absLabel) {
  AppendStoryNumber(storyLabel);
  SetDItemSmallFont(storyLabel);
  SetDItemSmallFont(absLabel);
}

// A pair of elevation fields kept in step: relative to the current story and absolute.
void KeepElevPair(int16_t item, double newValue, int16_t rel, int16_t abs) {
  // On a story at 3.0 a relative 0.2 sets the absolute field to 3.2, and an absolute 2.5 sets the
  // relative one to -0.5. An item that is neither field changes nothing.
  const double level = GetCurStoryLevel();
  if (item == rel) SetDItemValue(abs, false, level + newValue);
  if (item == abs) SetDItemValue(rel, false, newValue - level);
}

// The layer list, or the dialog closed; the common opening of the three dialogs.
tb::DialogPtr OpenSettingsDlg(int16_t id, int16_t previewPen) {
  // The preview gets the record's pen before the dialog is opened. On failure the clean-up and the
  // beep are done here, so callers just return false on null.
  SetPreviewValue(0, previewPen, nullptr, 0);
  tb::DialogPtr d = OpenDlg(id, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
  }
  return d;
}

}  // namespace

// Gives radians for a slope in degrees (0), in percent (1) or as a length (2 and 3): 100 percent
// gives atan(1), which is 45 degrees. An unknown unit gives 0.
double SlopeToAngle(int16_t unit, double value) {
  switch (unit) {
    case 0: return value * kRadPerDeg;
    case 1: return std::atan(value * 0.01);
    case 2: return std::atan(value * 0.2734033245844269);
    case 3: return std::atan(value * 3.280839895013124);
    default: return 0.0;
  }
}

double AngleToSlope(int16_t unit, double angle) {
  switch (unit) {
    case 0: return angle * kDegPerRad;
    case 1: return std::tan(angle) * 100.0;
    case 2: return std::tan(angle) * 3.6576;
    case 3: return std::tan(angle) * 0.3048;
    default: return 0.0;
  }
}

// Takes radians and shows them in the unit held by gUnit, switching between the two slope items as
// needed. Called at set-up and again after a change of unit.
void ShowRoofSlope(double angle) {
  const bool length = gUnit == 2 || gUnit == 3;
  HideDItem(kNSlope, length);
  HideDItem(kNSlopeLen, !length);
  if (!length) {
    // The limits go in before the value and depend on the unit. In degrees 89 keeps the slope
    // short of the vertical, where the tangent and the division by the cosine break down; 1000
    // percent is about 84.3 degrees.
    const double limit = gUnit == 0 ? 89.0 : 1000.0;
    SetDItemMin(kNSlope, -limit);
    SetDItemMax(kNSlope, limit);
  }
  SetDItemValue(SlopeItem(), false, AngleToSlope(gUnit, angle));
  SetDItemText(kNUnitText, "");
  if (length) {
    SetDItemSmallFont(kNUnitText);
  } else {
    SetDItemStdFont(kNUnitText);
  }
  char text[256] = "";
  // Menu entries count from 1 and units from 0, so unit 2 takes its label from entry 3. A missing
  // menu or a menu that is too short leaves the label empty.
  if (tb::MenuHandle m = tb::GetMenu(kSlopeUnitMenu); m != nullptr && gUnit + 1 <= tb::CountMItems(m)) {
    tb::Str255 item;
    tb::GetMenuItemText(m, static_cast<int16_t>(gUnit + 1), item);
    // The menu text carries its length in the first byte and has no terminator. At most 255
    // characters are copied, so the closing zero still fits into the 256 bytes.
    std::memcpy(text, item + 1, item[0]);
    text[item[0]] = 0;
  }
  SetDItemText(kNUnitText, text);
}

void CeilElevItemProc(int16_t item, double oldValue, double newValue) {
  if (!ValuesDiffer(oldValue, newValue)) return;
  KeepElevPair(item, newValue, kSElevRel, kSElevAbs);
}

void NewRoofItemProc(int16_t item, double oldValue, double newValue) {
  // A difference below 0.0001 does not count as an edit, so the linked fields are not recomputed
  // for it.
  if (std::fabs(oldValue - newValue) < 0.0001) return;
  const int16_t slopeItem = SlopeItem();
  // The item being edited counts with newValue, the others with what the dialog shows.
  const double s = item == slopeItem ? newValue : GetDItemValue(slopeItem);
  const double t = item == kNThick ? newValue : GetDItemValue(kNThick);
  const double a = SlopeToAngle(gUnit, s);
  if (item == slopeItem) {
    // A new slope keeps the vertical thickness and recomputes the square one: at 60 degrees a
    // vertical 0.30 gives 0.15.
    SetDItemValue(kNThickSquare, false, std::cos(a) * t);
  } else if (item == kNThick) {
    SetDItemValue(kNThickSquare, false, std::cos(a) * newValue);
    gLastThickItem = kNThick;
  } else if (item == kNThickSquare) {
    gLastThickItem = kNThickSquare;
    const double c = std::cos(a);
    // The reverse of the conversion above: at 60 degrees a square 0.10 gives a vertical 0.20. The
    // test keeps a cosine near zero out of the division.
    if (std::fabs(c) > 1e-12) SetDItemValue(kNThick, false, GetDItemValue(kNThickSquare) / c);
  } else {
    KeepElevPair(item, newValue, kNPivotRel, kNPivotAbs);
  }
}

bool CeilSettingsDlg(CeilSettings* s, int32_t count, int32_t editable, bool* redraw, SettingsMask* mask) {
  *redraw = false;
  *mask = 0;
  tb::DialogPtr d = OpenSettingsDlg(kCeilDlg, s->pen);
  if (d == nullptr) return false;
  SetDItemNumText(d, kSHeader, count, editable);
  SetDItemValue(kSMat3, false, s->material[2]);
  SetDItemValue(kSMat2, false, s->material[1]);
  SetDItemValue(kSMat1, false, s->material[0]);
  tb::Handle layers = nullptr;
  // A plain return is enough, because OpenDlgLayerList has already closed the dialog when it
  // fails.
  if (!OpenDlgLayerList(kSLayers, s->layer, 6, &layers)) return false;
  LinkSameMatItems(kSSameMat, kSMat1, kSMat2, kSMat3, (SameMatOptions() & 0x2) != 0);
  SetIdItem(kSId, s->idText, sizeof s->idText);
  SetPenItems(kSPen, kSPenPop, s->pen);
  SetDItemValue(kSFill, false, s->fillOrComp);
  SetDItemValue(kSThick, false, s->thick);
  int16_t font = 0, size = 0;
  // The static text stands in for the thickness field when the fill is a composite, so it takes
  // over the field's font.
  GetDItemFont(kSThick, &font, &size);
  SetDItemFont(kSThickText, font, size);
  SetShowItems(kSShowAll, s->bytes12);
  // Follows the filling of the thickness field, since at set-up the field's value is kept and just
  // its display depends on the fill.
  ShowCompositeThick(s->fillOrComp, kSThick, kSThickText, true);
  SetStoryLabels(kSStoryLabel, kSAbsLabel);
  SetDItemValue(kSElevRel, false, s->topOffset - GetCurStoryLevel());
  SetDItemValue(kSElevAbs, false, s->topOffset);
  SetDItemProc(kSElevRel, CeilElevItemProc);
  SetDItemProc(kSElevAbs, CeilElevItemProc);
  EnableSettingsOK(kSLayers, layers, kCeilTypeCode, count, editable);
  ShowDlg();
  int16_t lastFill = s->fillOrComp;
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    // Item 2 leaves before anything is written, so the record, the mask and the program-wide
    // options stay as they were.
    if (hit == 2) break;
    if (hit == kSPen || hit == kSPenPop) SetPreviewValue(0, GetPenPopup(kSPenPop), d, kSFill);
    // The fill is compared with its last value instead of testing the item hit, so a change is
    // caught whichever item ended the call, and the thickness display is switched once per change.
    if (const int16_t fill = GetDItemShort(kSFill); fill != lastFill) {
      ShowCompositeThick(fill, kSThick, kSThickText, false);
      lastFill = fill;
    }
    EnableSettingsOK(kSLayers, layers, kCeilTypeCode, count, editable);
    if (hit == 1) break;
  }
  if (hit == 1) {
    // From here on a value and its mask bit are set together; the comma keeps both under the one
    // condition. Items that did not change leave the record's values alone. A change of pen or
    // layer also asks the caller for a redraw.
    SettingsMask m = 0;
    SetSameMatBit(0x2, kSSameMat);
    for (int16_t i = 0; i < 3; ++i) {
      const int16_t item = static_cast<int16_t>(kSShowAll + i);
      // The three show flags take the bits 0x100, 0x200 and 0x400 in the order of their boxes.
      if (Changed(item)) s->bytes12[i] = Checked(item), m |= 0x100u << i;
    }
    if (Changed(kSId)) StoreIdItem(kSId, s->idText), m |= 0x80;
    if (Changed(kSMat3)) s->material[2] = GetDItemShort(kSMat3), m |= 0x40;
    if (Changed(kSMat2)) s->material[1] = GetDItemShort(kSMat2), m |= 0x20;
    if (Changed(kSMat1)) s->material[0] = GetDItemShort(kSMat1), m |= 0x10;
    if (Changed(kSLayers)) s->layer = ChosenDlgLayer(kSLayers, layers, s->layer), m |= 0x8;
    if (Changed(kSPen) || Changed(kSPenPop)) s->pen = static_cast<uint8_t>(GetPenPopup(kSPenPop)), m |= 0x4;
    if (Changed(kSFill)) s->fillOrComp = GetDItemShort(kSFill), m |= 0x800;
    // An edit of either field counts, and the absolute one is read because CeilElevItemProc has
    // kept it in step.
    if (Changed(kSElevRel) || Changed(kSElevAbs)) s->topOffset = GetDItemValue(kSElevAbs), m |= 0x2;
    if (Changed(kSThick)) s->thick = GetDItemValue(kSThick), m |= 0x1;
    *mask = m;
    *redraw = (m & (0x4 | 0x8)) != 0;
  }
  CloseSettingsDlg(&layers);
  return hit == 1;
}

bool NewRoofSettingsDlg(NewRoofSettings* s, int32_t count, int32_t editable, bool* redraw, SettingsMask* mask) {
  *redraw = false;
  *mask = 0;
  tb::DialogPtr d = OpenSettingsDlg(kNewRoofDlg, s->pen);
  if (d == nullptr) return false;
  SetDItemNumText(d, kNHeader, count, editable);
  // A stored unit above 3 falls back to 0, which keeps the pop-up entry within 1 .. 4.
  gUnit = SlopeUnit() <= 3 ? SlopeUnit() : 0;
  SetPopupEntry(kNUnit, gUnit + 1);
  // The record holds degrees, while ShowRoofSlope and the cosine below need radians. A slope that
  // is not a finite number is shown as 0.
  const double slope = std::isfinite(s->slope) ? s->slope : 0.0;
  ShowRoofSlope(slope * kRadPerDeg);
  gLastThickItem = kNThick;
  for (int16_t item : {kNSlope, kNSlopeLen, kNThick, kNThickSquare, kNPivotRel, kNPivotAbs}) {
    SetDItemProc(item, NewRoofItemProc);
  }
  SetPenItems(kNPen, kNPenPop, s->pen);
  SetIdItem(kNId, s->idText, sizeof s->idText);
  SetDItemValue(kNFill, false, s->fillOrComp);
  SetDItemValue(kNThick, false, s->thick);
  // The record holds the vertical thickness; the square one is derived for display and has no
  // field of its own.
  SetDItemValue(kNThickSquare, false, std::cos(slope * kRadPerDeg) * s->thick);
  SetDItemValue(kNPivotRel, false, s->pivotHeight - GetCurStoryLevel());
  SetDItemValue(kNPivotAbs, false, s->pivotHeight);
  SetShowItems(kNShowAll, s->bytes6);
  SetStoryLabels(kNStoryLabel, kNAbsLabel);
  SetDItemValue(kNMat1, false, s->material[0]);
  SetDItemValue(kNMat2, false, s->material[1]);
  SetDItemValue(kNMat3, false, s->material[2]);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kNLayers, s->layer, 6, &layers)) return false;
  LinkSameMatItems(kNSameMat, kNMat1, kNMat2, kNMat3, (SameMatOptions() & 0x4) != 0);
  // A word4 other than 0 and 1 is shown as mode 3.
  SetDItemValue(s->word4 == 0 ? kNMode0 : s->word4 == 1 ? kNMode1 : kNMode3, false, 1);
  // Mode 3 can be kept but not chosen.
  GrayDItem(kNMode3, s->word4 != 3);
  EnableSettingsOK(kNLayers, layers, kNewRoofTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 2) break;
    if (hit == kNUnit) {
      // The angle is read while gUnit still names the old unit, then shown in the new one. From
      // percent to degrees, 100 becomes 45; with the steps swapped, the 100 would be read as
      // degrees.
      const double angle = SlopeToAngle(gUnit, GetDItemValue(SlopeItem()));
      const int32_t entry = GetDItemLong(kNUnit);
      gUnit = static_cast<int16_t>(entry >= 1 && entry <= 4 ? entry - 1 : 0);
      ShowRoofSlope(angle);
    } else if (hit == kNPen || hit == kNPenPop) {
      SetPreviewValue(0, GetPenPopup(kNPenPop), d, kNFill);
    }
    EnableSettingsOK(kNLayers, layers, kNewRoofTypeCode, count, editable);
    if (hit == 1) break;
  }
  if (hit == 1) {
    SetSameMatBit(0x4, kNSameMat);
    // Taken after the loop, because a change of unit may have moved the slope to the other item.
    const int16_t slopeItem = SlopeItem();
    const bool slopeChanged = Changed(slopeItem) || Changed(kNUnit);
    // Every field is taken from its item; the slope only when it or its unit changed, so that an
    // unchanged slope is not turned through the unit and back.
    s->pen = static_cast<uint8_t>(GetPenPopup(kNPenPop));
    s->fillOrComp = GetDItemShort(kNFill);
    s->material[0] = GetDItemShort(kNMat1);
    s->material[1] = GetDItemShort(kNMat2);
    s->material[2] = GetDItemShort(kNMat3);
    if (slopeChanged) s->slope = SlopeToAngle(gUnit, GetDItemValue(slopeItem)) * kDegPerRad;
    // The unit is kept for the whole program and written on OK alone, so a cancelled dialog leaves
    // the stored one unchanged.
    SlopeUnit() = static_cast<uint8_t>(gUnit);
    s->thick = GetDItemValue(kNThick);
    s->pivotHeight = GetDItemValue(kNPivotAbs);
    for (int16_t i = 0; i < 3; ++i) s->bytes6[i] = Checked(static_cast<int16_t>(kNShowAll + i));
    if (Changed(kNId)) StoreIdItem(kNId, s->idText);
    s->layer = ChosenDlgLayer(kNLayers, layers, s->layer);
    if (GetDItemValue(kNMode0) != 0) s->word4 = 0;
    if (GetDItemValue(kNMode1) != 0) s->word4 = 1;
    if (GetDItemValue(kNMode3) != 0) s->word4 = 3;
    SettingsMask m = 0;
    if (Changed(kNLayers)) m |= 0x200;
    if (Changed(kNPen) || Changed(kNPenPop)) m |= 0x2;
    if (Changed(kNFill)) m |= 0x2000;
    if (Changed(kNId)) m |= 0x4;
    if (Changed(slopeItem)) m |= 0x8;
    // A new slope alters the relation of the two thicknesses, so it sets a thickness bit too. Just
    // one of the two is set, by the item the user edited last.
    if (Changed(slopeItem) || Changed(kNThick) || Changed(kNThickSquare)) {
      m |= gLastThickItem == kNThick ? 0x10 : 0x8000;
    }
    if (Changed(kNPivotAbs) || Changed(kNPivotRel)) m |= 0x20;
    if (Changed(kNMat1)) m |= 0x40;
    if (Changed(kNMat2)) m |= 0x80;
    if (Changed(kNMat3)) m |= 0x100;
    for (int16_t i = 0; i < 3; ++i) {
      // The show flags take 0x400, 0x800 and 0x1000 here; the bit values differ between the
      // dialogs, so a mask can be read only with its own dialog's layout.
      if (Changed(static_cast<int16_t>(kNShowAll + i))) m |= 0x400u << i;
    }
    if (Changed(kNMode0) || Changed(kNMode1) || Changed(kNMode3)) m |= 0x4000;
    *mask = m;
    *redraw = (m & (0x2 | 0x200)) != 0;
  }
  CloseSettingsDlg(&layers);
  return hit == 1;
}

bool OldRoofSettingsDlg(OldRoofSettings* s, int32_t count, int32_t editable, bool* redraw, SettingsMask* mask) {
  *redraw = false;
  *mask = 0;
  tb::DialogPtr d = OpenSettingsDlg(kOldRoofDlg, s->pen);
  if (d == nullptr) return false;
  SetDItemNumText(d, kOHeader, count, editable);
  // The queue is emptied before the procedures are installed, so nothing left from before is taken
  // for an edit in this dialog.
  ClearPendingItems();
  // These procedures just note which item changed; the work is done in the loop after ModalDialog
  // returns.
  for (int16_t item : {kOLevelCount, kOElevRel, kOElevAbs}) SetDItemProc(item, PushPendingItem);
  SetPenItems(kOPen, kOPenPop, s->pen);
  SetIdItem(kOId, s->idText, sizeof s->idText);
  SetDItemValue(kODepth, false, s->value64);
  SetDItemValue(kOElevRel, false, s->pivotElev - GetCurStoryLevel());
  SetDItemValue(kOElevAbs, false, s->pivotElev);
  SetShowItems(kOShowAll, s->bytes10);
  SetStoryLabels(kOStoryLabel, kOAbsLabel);
  SetDItemValue(kOMat1, false, s->material[0]);
  SetDItemValue(kOMat2, false, s->material[1]);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kOLayers, s->layer, 6, &layers)) return false;
  // Old roofs have two materials, so 0 stands in place of a third item.
  LinkSameMatItems(kOSameMat, kOMat1, kOMat2, 0, (SameMatOptions() & 0x8) != 0);
  // A stored count outside 1 .. 4 shows as the nearest; the four level fields are all there is.
  int16_t shown = s->levels < 1 ? 1 : s->levels > kOldRoofMaxLevels ? kOldRoofMaxLevels : s->levels;
  SetDItemValue(kOLevelCount, false, shown);
  for (int16_t i = 1; i <= kOldRoofMaxLevels; ++i) {
    // Levels above the shown count are filled too, though hidden, so their heights appear when the
    // user raises the count.
    SetDItemValue(LevelField(i), false, std::isfinite(s->levelHeights[i]) ? s->levelHeights[i] : 0.0);
    if (i > shown) {
      HideDItem(LevelLabel(i), true);
      HideDItem(LevelField(i), true);
    }
  }
  // Selected roofs keep their level count.
  if (count > 0) {
    HideDItem(kOLevelCountLabel, true);
    HideDItem(kOLevelCount, true);
  }
  EnableSettingsOK(kOLayers, layers, kOldRoofTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 2) break;
    int16_t item = 0;
    // Works off the edits noted since the last pass, before OK is acted on, so the linked fields
    // are up to date when they are read below.
    while (PopPendingItem(&item)) {
      if (item == kOLevelCount) {
        const int32_t v = GetDItemLong(kOLevelCount);
        const int16_t now = static_cast<int16_t>(v < 1 ? 1 : v > kOldRoofMaxLevels ? kOldRoofMaxLevels : v);
        for (int16_t i = 1; i <= kOldRoofMaxLevels; ++i) {
          const bool hide = i > now;
          // Just the levels whose visibility changes are touched: going from 2 to 4 shows levels 3
          // and 4 and leaves 1 and 2 as they are.
          if ((i > shown) != hide) {
            HideDItem(LevelLabel(i), hide);
            HideDItem(LevelField(i), hide);
          }
        }
        shown = now;
      } else if (item == kOElevRel) {
        SetDItemValue(kOElevAbs, false, GetDItemValue(kOElevRel) + GetCurStoryLevel());
      } else if (item == kOElevAbs) {
        SetDItemValue(kOElevRel, false, GetDItemValue(kOElevAbs) - GetCurStoryLevel());
      }
    }
    EnableSettingsOK(kOLayers, layers, kOldRoofTypeCode, count, editable);
    if (hit == 1) break;
  }
  // Also reached after a cancel, which leaves the loop without working off the queue.
  ClearPendingItems();
  if (hit == 1) {
    SetSameMatBit(0x8, kOSameMat);
    s->pen = static_cast<uint8_t>(GetPenPopup(kOPenPop));
    if (Changed(kOId)) StoreIdItem(kOId, s->idText);
    s->layer = ChosenDlgLayer(kOLayers, layers, s->layer);
    s->value64 = GetDItemValue(kODepth);
    s->pivotElev = GetDItemValue(kOElevAbs);
    s->material[0] = GetDItemShort(kOMat1);
    s->material[1] = GetDItemShort(kOMat2);
    // The count is the clamped one, so a stored 7 becomes 4 on OK even if the user did not touch
    // it.
    s->levels = shown;
    // Heights are indexed from 1, and entry 0 is not used here. Hidden levels are written back as
    // well, so lowering the count does not lose their heights.
    for (int16_t i = 1; i <= kOldRoofMaxLevels; ++i) s->levelHeights[i] = GetDItemValue(LevelField(i));
    for (int16_t i = 0; i < 3; ++i) s->bytes10[i] = Checked(static_cast<int16_t>(kOShowAll + i));
    SettingsMask m = 0;
    if (Changed(kOPen) || Changed(kOPenPop)) m |= 0x2;
    if (Changed(kOId)) m |= 0x4;
    if (Changed(kOLayers)) m |= 0x8;
    if (Changed(kODepth)) m |= 0x10;
    if (Changed(kOElevAbs) || Changed(kOElevRel)) m |= 0x20;
    if (Changed(kOMat1)) m |= 0x40;
    if (Changed(kOMat2)) m |= 0x80;
    for (int16_t i = 1; i <= kOldRoofMaxLevels; ++i) {
      // Levels 1 to 4 take the bits 0x100 to 0x800, and the show flags follow from 0x1000.
      if (Changed(LevelField(i))) m |= 0x100u << (i - 1);
    }
    for (int16_t i = 0; i < 3; ++i) {
      if (Changed(static_cast<int16_t>(kOShowAll + i))) m |= 0x1000u << i;
    }
    *mask = m;
    *redraw = (m & (0x2 | 0x8)) != 0;
  }
  CloseSettingsDlg(&layers);
  return hit == 1;
}
