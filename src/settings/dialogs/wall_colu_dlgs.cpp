/*
 * Runs the modal settings dialogs for walls and columns. Each dialog fills its items from a
 * settings record, handles item hits until OK (1) or Cancel (2), and on OK copies back the fields
 * reported as changed, collecting a mask bit for each and a redraw flag for those that show on the
 * plan. Both dialogs keep three views of the bottom elevation in step through one shared
 * procedure, which finds the current dialog's items in gElev. The two record converters let the
 * second wall record type be edited as an ordinary wall record and stored again afterwards.
 */
#include "settings/dialogs/wall_colu_dlgs.h"

#include <cmath>
#include <cstring>

#include "base/cursors.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "platform/toolbox/dialogs.h"
#include "windows/info_box.h"

namespace {

constexpr int16_t kWallDlg = 1231;
constexpr int16_t kColuDlg = 1240;
constexpr int16_t kWallTypeCode = 10;
constexpr int16_t kColuTypeCode = 42;
// Thickness and offset differences up to this size count as none, so rounding in a field does not
// trigger an update.
constexpr double kSame = 0.0001;

// Items of dialog 1231.
enum : int16_t {
  // These numbers must match the items of the dialog resource. Items 1 and 2 have no names here;
  // the loops test them directly as OK and Cancel.
  kWMat1 = 8, kWMat2 = 9, kWMat3 = 10, kWLayers = 12, kWId = 14, kWPen = 15, kWPenPop = 16, kWHeight = 18,
  kWSlabLabel = 19, kWBotSlab = 20, kWStoryLabel = 21, kWBottom = 22, kWFillPen = 23, kWFillPenPop = 24,
  kWAbsLabel = 27, kWBotAbs = 28, kWGables = 29, kWFill = 30, kWThick = 33, kWThickText = 34, kWRefOffset = 35,
  kWRefKind = 36, kWHeader = 38, kWSameMat = 39, kWOwnPens = 41, kWWallPens = 42,
};

// Items of dialog 1240.
enum : int16_t {
  kCMat = 7, kCLayers = 9, kCId = 11, kCHeight = 13, kCSlabLabel = 14, kCBotSlab = 15, kCStoryLabel = 16,
  kCBottom = 17, kCAbsLabel = 20, kCBotAbs = 21, kCGables = 22, kCHeader = 24, kCPen = 27, kCPenPop = 28,
  kCCorePen = 31, kCCorePenPop = 32, kCCoreFill = 33, kCSizeX = 35, kCSizeY = 37, kCKind = 38,
  kCVenPen = 41, kCVenPenPop = 42, kCVenFill = 43, kCVenThick = 45, kCVenKind = 46,
};

// The three bottom fields of the dialog running: relative to the story slab's top, to the story,
// and absolute.
struct ElevItems {
  int16_t slab;
  int16_t story;
  int16_t absolute;
};
// An item procedure receives only an item number, so the running dialog's bottom fields are
// recorded here. Each dialog must set this before it calls SetElevItems or installs its procedure,
// otherwise values would go to the other dialog's items.
ElevItems gElev{kWBotSlab, kWBottom, kWBotAbs};

void ElevProc(int16_t item, double oldValue, double newValue) {
  if (!ValuesDiffer(oldValue, newValue)) return;
  const double level = GetCurStoryLevel();
  const bool slab = StoryHasSlab();
  const double top = slab ? GetStorySlabTop() : 0.0;
  if (item == gElev.slab) {
    // Without a slab there is no top to measure from, so the other two fields stay as they are.
    if (!slab) return;
    SetDItemValue(gElev.story, false, newValue + top);
    SetDItemValue(gElev.absolute, false, level + top + newValue);
  } else if (item == gElev.story) {
    if (slab) SetDItemValue(gElev.slab, false, newValue - top);
    SetDItemValue(gElev.absolute, false, level + newValue);
  } else if (item == gElev.absolute) {
    if (slab) SetDItemValue(gElev.slab, false, newValue - level - top);
    SetDItemValue(gElev.story, false, newValue - level);
  }
}

// Fills the three bottom fields and installs the procedure (on the slab field only with a slab).
void SetElevItems(double bottom) {
  // The record's bottom is relative to the story, so that field takes it unchanged and the other
  // two are derived from it. Without a slab the slab field shows 0 and is greyed.
  const bool slab = StoryHasSlab();
  SetDItemValue(gElev.story, false, bottom);
  SetDItemValue(gElev.absolute, false, GetCurStoryLevel() + bottom);
  SetDItemValue(gElev.slab, false, slab ? bottom - GetStorySlabTop() : 0.0);
  GrayDItem(gElev.slab, !slab);
}

bool Changed(int16_t item) { return IsDItemChanged(item); }

// Wall dialog: a composite fixes the thickness (field hidden, its text shown as static text), a fill
// frees it; the pens radios follow.
void ShowWallFill(int16_t fill, int16_t previous, bool atSetUp, bool useCompPens) {
  // A negative fill is a composite, zero or above a plain fill. The cases below act at set-up and
  // when the choice crosses between the two kinds; going from one composite to another leaves the
  // pens radios alone.
  ShowCompositeThick(fill, kWThick, kWThickText, atSetUp);
  if (fill < 0) {
    if (atSetUp) {
      SetDItemValue(useCompPens ? kWOwnPens : kWWallPens, false, 1);
    } else if (previous >= 0) {
      // Coming from a plain fill, the radios are only enabled again; the wall pens stay selected
      // until the user picks otherwise.
      GrayDItem(kWOwnPens, false);
      GrayDItem(kWWallPens, false);
    }
  } else if (atSetUp || previous < 0) {
    // A plain fill has no pens of its own, so the wall pens are selected before both radios are
    // greyed.
    SetDItemValue(kWWallPens, false, 1);
    // The sign tells the preview which pens apply: positive for the composite's own, negative for
    // the wall's. At set-up the dialog function has already passed this value.
    if (!atSetUp) SetPreviewValue(0, static_cast<int16_t>(-GetPenPopup(kWFillPenPop)), GetCurrDlgWin(), kWFill);
    GrayDItem(kWOwnPens, true);
    GrayDItem(kWWallPens, true);
  }
}

void SetRefOffsetMax(double thick) {
  SetDItemMax(kWRefOffset, thick);
  if (GetDItemValue(kWRefOffset) > thick) SetDItemValue(kWRefOffset, false, 0.0);
}

}  // namespace

// Copies only the fields the two records share. Anything else in the target keeps its value, so
// the caller must pass a record that is already filled, as the wall tool does with a copy of its
// wall defaults.
void Wall2SetsToWallSets(WallSettings* out, const Wall2Settings& in) {
  out->pen = in.pen;
  out->fillPen = in.fillPen;
  out->layer = in.layer;
  out->refKind = in.refKind;
  out->useCompPens = in.useCompPens;
  out->height = in.height;
  out->bottom = in.bottom;
  // Only the beginning thickness can be edited in the wall dialog; the end thickness is not
  // carried over.
  out->thick = in.begThick;
  out->offset = in.offset;
  out->fill = in.fill;
  std::memcpy(out->material, in.material, sizeof out->material);
  std::memcpy(out->idText, in.idText, sizeof out->idText);
}

// The way back after OK, field by field the reverse of Wall2SetsToWallSets except for the end
// thickness.
void WallSetsToWall2Sets(Wall2Settings* out, const WallSettings& in) {
  out->pen = in.pen;
  out->fillPen = in.fillPen;
  out->layer = in.layer;
  out->refKind = in.refKind;
  out->useCompPens = in.useCompPens;
  out->height = in.height;
  out->bottom = in.bottom;
  out->begThick = in.thick;
  // The end thickness is derived anew each time, whatever the record held before: a thickness of
  // 0.3 is stored as 0.3 at the beginning and 0.5 at the end.
  out->endThick = in.thick + 0.2;
  out->offset = in.offset;
  out->fill = in.fill;
  std::memcpy(out->material, in.material, sizeof out->material);
  std::memcpy(out->idText, in.idText, sizeof out->idText);
}

void WallElevItemProc(int16_t item, double oldValue, double newValue) { ElevProc(item, oldValue, newValue); }
void ColuElevItemProc(int16_t item, double oldValue, double newValue) { ElevProc(item, oldValue, newValue); }

// Returns true only on OK, and the record is not touched before then. The gables and mask pointers
// may be null, redraw may not. A count of 0 means the tool defaults are being edited.
bool WallSettingsDlg(WallSettings* s, bool* gables, int32_t count, int32_t editable, bool* redraw,
                     SettingsMask* mask) {
  *redraw = false;
  if (mask != nullptr) *mask = 0;
  // The fill preview needs its pen before the dialog opens and draws. Own pens count only with a
  // composite, so a plain fill passes the negated pen even if useCompPens is set.
  SetPreviewValue(0, static_cast<int16_t>(s->useCompPens != 0 && s->fill < 0 ? s->fillPen : -s->fillPen), nullptr,
                  0);
  tb::DialogPtr d = OpenDlg(kWallDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(d, kWHeader, count, editable);
  SetDItemValue(kWMat1, false, s->material[0]);
  SetDItemValue(kWMat2, false, s->material[1]);
  SetDItemValue(kWMat3, false, s->material[2]);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kWLayers, s->layer, 6, &layers)) return false;
  LinkSameMatItems(kWSameMat, kWMat1, kWMat2, kWMat3, (SameMatOptions() & 0x1) != 0);
  char id[kIdTextSize];
  CopyStoredText(s->idText, sizeof s->idText, id, sizeof id);
  SetDItemSmallFont(kWId);
  SetDItemText(kWId, id);
  SetDItemValue(kWHeight, false, s->height);
  for (int16_t item : {kWSlabLabel, kWStoryLabel, kWAbsLabel}) SetDItemSmallFont(item);
  AppendStoryNumber(kWStoryLabel);
  // A column dialog run earlier leaves its own item numbers here.
  gElev = ElevItems{kWBotSlab, kWBottom, kWBotAbs};
  SetElevItems(s->bottom);
  for (int16_t item : {kWBotSlab, kWBottom, kWBotAbs}) SetDItemProc(item, WallElevItemProc);
  // The gables item works on a copy, so Cancel leaves the caller's flag alone. It is shown only
  // while the flag is set, which means gables can be removed here but not added.
  bool gablesCopy = gables != nullptr && *gables;
  HideDItem(kWGables, !gablesCopy);
  SetPenItems(kWPen, kWPenPop, s->pen);
  SetPenItems(kWFillPen, kWFillPenPop, s->fillPen);
  SetDItemValue(kWFill, false, s->fill);
  // The static text takes the thickness field's font so that it looks the same when it replaces
  // the field for a composite.
  int16_t font = 0, size = 0;
  GetDItemFont(kWThick, &font, &size);
  SetDItemFont(kWThickText, font, size);
  SetDItemValue(kWThick, false, s->thick);
  ShowWallFill(s->fill, s->fill, true, s->useCompPens != 0);
  SetDItemMax(kWRefOffset, s->thick);
  SetDItemValue(kWRefOffset, false, s->offset);
  SetDItemRef(kWRefKind, 1105);
  SetDItemMax(kWRefKind, 3);
  // Stored kinds and pop-up entries are numbered differently: 0 shows as entry 3, 1 as entry 1,
  // and both 2 and 3 as entry 2. Other values show as 0, which the OK branch does not accept as a
  // choice.
  switch (s->refKind) {
    case 0: SetDItemValue(kWRefKind, false, 3); break;
    case 1: SetDItemValue(kWRefKind, false, 1); break;
    case 2:
    case 3:
      SetDItemValue(kWRefKind, false, 2);
      // A centre line takes no offset; the loop greys and frees this field by the same rule.
      GrayDItem(kWRefOffset, true);
      break;
    default: SetDItemValue(kWRefKind, false, 0); break;
  }
  EnableSettingsOK(kWLayers, layers, kWallTypeCode, count, editable);
  ShowDlg();
  // The fill and thickness the dialog last reacted to, so that dependent items are adjusted only
  // on a real change.
  int16_t lastFill = s->fill;
  double lastThick = s->thick;
  // A choice in the reference-line pop-up counts even when it picks the entry shown: a centre line
  // stored as 3 shows as entry 2 and becomes 2 only when the user chooses it.
  bool refTouched = false;
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 2) break;
    if (hit == kWFillPen || hit == kWFillPenPop || hit == kWOwnPens || hit == kWWallPens) {
      const int16_t pen = GetPenPopup(kWFillPenPop);
      SetPreviewValue(0, static_cast<int16_t>(GetDItemValue(kWOwnPens) != 0 ? pen : -pen), d, kWFill);
    } else if (hit == kWGables) {
      HideDItem(kWGables, true);
      gablesCopy = false;
    } else if (hit == kWRefKind) {
      refTouched = true;
      if (GetDItemLong(kWRefKind) == 2) {
        if (GetDItemValue(kWRefOffset) > kSame) SetDItemValue(kWRefOffset, false, 0.0);
        GrayDItem(kWRefOffset, true);
      } else {
        GrayDItem(kWRefOffset, false);
      }
    }
    EnableSettingsOK(kWLayers, layers, kWallTypeCode, count, editable);
    const int16_t fill = GetDItemShort(kWFill);
    if (fill != lastFill) {
      // Outside set-up the last argument is not read, so passing false does not select the wall
      // pens by itself.
      ShowWallFill(fill, lastFill, false, false);
      lastFill = fill;
    }
    const double thick = GetDItemValue(kWThick);
    if (std::fabs(thick - lastThick) > kSame) {
      SetRefOffsetMax(thick);
      lastThick = thick;
    }
    // OK leaves the loop only after the checks above, so a thickness typed just before OK still
    // limits the offset before it is read.
    if (hit == 1) break;
  }
  // The new kind is held here and stored once the dialog has closed, just before the info box is
  // refreshed.
  uint8_t refKind = s->refKind;
  bool refKindChanged = false;
  if (hit == 1) {
    SettingsMask m = 0;
    bool r = false;
    // Adds a field's mask bit; redraw stays set once any drawn field has changed. The calls below
    // follow an assignment after a comma, so both belong to the same if.
    auto flag = [&](SettingsMask bit, bool draws) {
      m |= bit;
      r = r || draws;
    };
    // This option belongs to the program, not to the wall record, so it has no mask bit. Only bit
    // 0 is replaced: options of 6 with the box checked become 7.
    SameMatOptions() = static_cast<uint16_t>((SameMatOptions() & ~0x1u) | (GetDItemValue(kWSameMat) != 0 ? 0x1 : 0));
    if (Changed(kWId)) {
      char text[256] = "";
      GetDItemText(kWId, text);
      StoreIdText(text, s->idText);
      flag(0x2, false);
    }
    if (Changed(kWMat1)) s->material[0] = GetDItemShort(kWMat1), flag(0x4, false);
    if (Changed(kWMat2)) s->material[1] = GetDItemShort(kWMat2), flag(0x8, false);
    if (Changed(kWMat3)) s->material[2] = GetDItemShort(kWMat3), flag(0x10, false);
    if (refTouched || Changed(kWRefKind)) {
      const int32_t entry = GetDItemLong(kWRefKind);
      // An entry outside 1 to 3 keeps the stored kind, though the field is still flagged as
      // changed.
      if (entry >= 1 && entry <= 3) {
        refKind = static_cast<uint8_t>(entry == 3 ? 0 : entry);
        refKindChanged = refKind != s->refKind;
      }
      flag(0x20, true);
    }
    if (Changed(kWLayers)) s->layer = ChosenDlgLayer(kWLayers, layers, s->layer), flag(0x40, true);
    // The pen is shown by two items. A change in either counts, and the pop-up supplies the value.
    if (Changed(kWPen) || Changed(kWPenPop)) s->pen = GetPenPopup(kWPenPop), flag(0x100, true);
    if (Changed(kWFillPen) || Changed(kWFillPenPop)) s->fillPen = GetPenPopup(kWFillPenPop), flag(0x200, true);
    if (Changed(kWOwnPens) || Changed(kWWallPens)) {
      s->useCompPens = GetDItemValue(kWOwnPens) != 0 ? 1 : 0;
      flag(0x8000, true);
    }
    if (Changed(kWFill)) s->fill = GetDItemShort(kWFill), flag(0x80, true);
    if (gables != nullptr && gablesCopy != *gables) *gables = gablesCopy, flag(0x400, true);
    if (Changed(kWHeight)) s->height = GetDItemValue(kWHeight), flag(0x800, false);
    // Only the story field is read, because ElevProc carries edits of the slab and absolute fields
    // into it.
    if (Changed(kWBottom)) s->bottom = GetDItemValue(kWBottom), flag(0x1000, false);
    if (Changed(kWThick)) s->thick = GetDItemValue(kWThick), flag(0x2000, true);
    if (Changed(kWRefOffset)) s->offset = GetDItemValue(kWRefOffset), flag(0x4000, true);
    if (mask != nullptr) *mask = m;
    *redraw = r;
  }
  CloseSettingsDlg(&layers);
  if (hit == 1) {
    s->refKind = refKind;
    if (refKindChanged && count == 0) UpdInfoBox(2);
  }
  return hit == 1;
}

// Follows the same course as the wall dialog, but the mask bits are numbered separately: 0x400 is
// the material here and the gables there, so a mask must be read with its own record type.
bool ColuSettingsDlg(ColuSettings* s, bool* gables, int32_t count, int32_t editable, bool* redraw,
                     SettingsMask* mask) {
  *redraw = false;
  if (mask != nullptr) *mask = 0;
  SetPreviewValue(0, 0, nullptr, 0);
  tb::DialogPtr d = OpenDlg(kColuDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemValue(kCMat, false, s->material);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kCLayers, s->layer, 6, &layers)) return false;
  char id[kIdTextSize];
  CopyStoredText(s->idText, sizeof s->idText, id, sizeof id);
  SetDItemSmallFont(kCId);
  SetDItemText(kCId, id);
  SetPenItems(kCPen, kCPenPop, s->pen);
  SetDItemRef(kCKind, 6071);
  SetDItemMin(kCKind, 1);
  SetDItemMax(kCKind, 3);
  // A stored kind outside the pop-up's range is not put into the item.
  if (s->coluKind >= 1 && s->coluKind <= 3) SetDItemValue(kCKind, false, s->coluKind);
  // Preview 0 belongs to the core fill and preview 1 to the veneer fill. Columns have no choice
  // between own and wall pens, so both pens are passed as they are.
  SetPreviewValue(0, s->coreFillPen, d, kCCoreFill);
  SetPenItems(kCCorePen, kCCorePenPop, s->coreFillPen);
  SetDItemValue(kCCoreFill, false, s->coreFill);
  SetDItemValue(kCSizeX, false, s->coreSizeX);
  SetDItemValue(kCSizeY, false, s->coreSizeY);
  SetPreviewValue(1, s->veneerFillPen, d, kCVenFill);
  SetPenItems(kCVenPen, kCVenPenPop, s->veneerFillPen);
  SetDItemValue(kCVenFill, false, s->veneerFill);
  SetDItemValue(kCVenThick, false, s->veneerThick);
  SetDItemRef(kCVenKind, 6069);
  SetDItemMin(kCVenKind, 1);
  SetDItemMax(kCVenKind, 2);
  // Entry 1 stands for a stored 0 and entry 2 for any other value; on OK entry 2 is stored as 1.
  SetDItemValue(kCVenKind, false, s->veneerKind == 0 ? 1 : 2);
  for (int16_t item : {kCSlabLabel, kCStoryLabel, kCAbsLabel}) SetDItemSmallFont(item);
  AppendStoryNumber(kCStoryLabel);
  SetDItemValue(kCHeight, false, s->height);
  gElev = ElevItems{kCBotSlab, kCBottom, kCBotAbs};
  SetElevItems(s->bottom);
  SetDItemProc(kCBottom, ColuElevItemProc);
  SetDItemProc(kCBotAbs, ColuElevItemProc);
  if (StoryHasSlab()) SetDItemProc(kCBotSlab, ColuElevItemProc);
  bool gablesCopy = gables != nullptr && *gables;
  HideDItem(kCGables, !gablesCopy);
  SetDItemNumText(d, kCHeader, count, editable);
  EnableSettingsOK(kCLayers, layers, kColuTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 2) break;
    if (hit == kCGables) {
      HideDItem(kCGables, true);
      gablesCopy = false;
    } else if (hit == kCCorePen || hit == kCCorePenPop) {
      SetPreviewValue(0, GetPenPopup(kCCorePenPop), d, kCCoreFill);
      SetPreviewValue(1, GetPenPopup(kCVenPenPop), d, kCVenFill);
    } else if (hit == kCVenPen || hit == kCVenPenPop) {
      SetPreviewValue(1, GetPenPopup(kCVenPenPop), d, kCVenFill);
    }
    EnableSettingsOK(kCLayers, layers, kColuTypeCode, count, editable);
    if (hit == 1) break;
  }
  bool kindChanged = false;
  if (hit == 1) {
    SettingsMask m = 0;
    bool r = false;
    auto flag = [&](SettingsMask bit, bool draws) {
      m |= bit;
      r = r || draws;
    };
    if (Changed(kCMat)) s->material = GetDItemShort(kCMat), flag(0x400, false);
    if (Changed(kCLayers)) s->layer = ChosenDlgLayer(kCLayers, layers, s->layer), flag(0x200, true);
    if (Changed(kCId)) {
      char text[256] = "";
      GetDItemText(kCId, text);
      StoreIdText(text, s->idText);
      flag(0x100, false);
    }
    if (Changed(kCPen) || Changed(kCPenPop)) s->pen = static_cast<uint8_t>(GetPenPopup(kCPenPop)), flag(0x1, true);
    if (Changed(kCKind)) {
      const int32_t kind = GetDItemLong(kCKind);
      // An entry out of range leaves the stored kind alone but still sets the mask bit and redraw.
      if (kind >= 1 && kind <= 3) s->coluKind = static_cast<int16_t>(kind);
      flag(0x4, true);
    }
    if (Changed(kCCorePen) || Changed(kCCorePenPop)) s->coreFillPen = GetPenPopup(kCCorePenPop), flag(0x2, true);
    if (Changed(kCCoreFill)) s->coreFill = GetDItemShort(kCCoreFill), flag(0x8, true);
    if (Changed(kCSizeX)) s->coreSizeX = GetDItemValue(kCSizeX), flag(0x10, false);
    if (Changed(kCSizeY)) s->coreSizeY = GetDItemValue(kCSizeY), flag(0x20, false);
    if (Changed(kCVenPen) || Changed(kCVenPenPop)) s->veneerFillPen = GetPenPopup(kCVenPenPop), flag(0x2000, true);
    if (Changed(kCVenFill)) s->veneerFill = GetDItemShort(kCVenFill), flag(0x4000, true);
    if (Changed(kCVenThick)) s->veneerThick = GetDItemValue(kCVenThick), flag(0x1000, false);
    if (Changed(kCVenKind)) {
      s->veneerKind = GetDItemLong(kCVenKind) == 2 ? 1 : 0;
      kindChanged = true;
      flag(0x800, true);
    }
    if (Changed(kCHeight)) s->height = GetDItemValue(kCHeight), flag(0x40, false);
    // As with walls, the story field already holds edits made in the other two bottom fields.
    if (Changed(kCBottom)) s->bottom = GetDItemValue(kCBottom), flag(0x80, false);
    if (gables != nullptr && gablesCopy != *gables) *gables = gablesCopy, flag(0x8000, true);
    if (mask != nullptr) *mask = m;
    *redraw = r;
  }
  CloseSettingsDlg(&layers);
  // Only a changed veneer kind in the tool defaults refreshes the info box; a change of the column
  // kind or an edit of selected elements does not.
  if (hit == 1 && kindChanged && count == 0) UpdInfoBox(2);
  return hit == 1;
}
