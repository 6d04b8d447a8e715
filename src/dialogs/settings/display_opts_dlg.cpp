/*
 * Decides how the current 3D view is stored as vector output and returns whether options were
 * stored. Some methods and callers get a fixed set without a dialog. For the others a working copy
 * of the stored options is first cut down to what the drawing method permits, then loaded into the
 * items, edited in the loop and written back on OK. What is permitted comes from the callbacks in
 * gSources. The pop-up menus must be enabled in full before the rules close single choices in
 * them.
 */
#include "dialogs/settings/display_opts_dlg.h"

#include <cmath>
#include <initializer_list>

#include "M/store/vect_out_opts.h"
#include "base/string_lists.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "plandraw/redraw_seams.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "M/store/view3d_access.h"

namespace {

constexpr int16_t kDisplayOptsDlg = 760;
constexpr int16_t kAllOneAlert = 762;
constexpr int16_t kExportKindList = 10111;
constexpr int16_t kOptsTextList = 10115;
constexpr int16_t kPixelMethod = 12;
constexpr int16_t kFillMenu = 760;
constexpr int16_t kContourMenu = 761;
constexpr int16_t kShadeMenu = 762;
constexpr int16_t kLineModeMenu = 765;

enum : int16_t {
  kOK = 1,
  kCancel = 2,
  kFill = 3,
  kContour = 4,
  kShade = 5,
  kLineFlag = 6,
  kHatchFlag = 7,
  kLineMode = 8,
  kVectFlag = 9,
  kText11 = 11,
  kText12 = 12,
};

// Answers used until the program sets its own: neither shading nor contours allowed, and variant 1
// without the option byte, which leaves the fill and contour menus of methods 16 to 19 uncut.
int32_t NoFlags() { return 0; }
bool NoMaterial() { return false; }
bool NoOption() { return false; }
int16_t FirstVariant() { return 1; }
int16_t NoKind() { return 0; }
const DisplayOptsSources kDefaultSources = {NoFlags, NoMaterial, NoOption, FirstVariant, NoKind};
DisplayOptsSources gSources = kDefaultSources;

// Item values are floating point; rounding keeps a 2.9999 from being taken as mode 2.
int16_t ItemInt(int16_t item) { return static_cast<int16_t>(std::lround(GetDItemValue(item))); }

// The pop-up menus keep their state between openings: every item enabled before the rules apply.
void EnableMenu(int16_t menuId) {
  tb::MenuHandle m = tb::GetMenuHandle(menuId);
  if (m == nullptr) return;
  for (int16_t i = 1; i <= tb::CountMItems(m); ++i) tb::EnableItem(m, i);
}
void DisableMenuItem(int16_t menuId, int16_t item) {
  if (tb::MenuHandle m = tb::GetMenuHandle(menuId); m != nullptr) tb::DisableItem(m, item);
}

// A string that cannot be read clears the item, so no half-filled buffer is shown.
void SetText(int16_t item, int16_t list, int16_t index) {
  char text[256] = {};
  if (!GetIndStr(text, list, index)) text[0] = 0;
  SetDItemText(item, text);
}

bool Is16To19(int16_t m) { return m >= 16 && m <= 19; }

// Items 6 and 7 are open only when one of the three modes draws surfaces (3 or more).
void DimLineItems(bool forExport, int16_t kind, int16_t method) {
  // With an export kind other than 3 the line flag stays dimmed even when a surface mode is on,
  // because set-up has fixed it at 2. Methods outside 16 to 19 never get the two items reopened
  // here.
  const bool any3 = ItemInt(kFill) >= 3 || ItemInt(kContour) >= 3 || ItemInt(kShade) >= 3;
  if (!any3) {
    GrayDItem(kHatchFlag, true);
    GrayDItem(kLineFlag, true);
  } else if (Is16To19(method)) {
    GrayDItem(kHatchFlag, false);
    if (!(forExport && kind != 3)) GrayDItem(kLineFlag, false);
  }
}

}  // namespace

DisplayOptsSources& GetDisplayOptsSources() { return gSources; }
void ResetDisplayOptsSources() { gSources = kDefaultSources; }

bool DoDisplayOptsDlg(bool forExport, int16_t kind, bool allowShading) {
  const bool oneShot = forExport && kind == 3;
  // The rules below correct this copy only, so Cancel leaves the stored options as they were.
  VectOutSettings o{};
  GetVectOut3D(&o);
  const int16_t m = GetView3DMethod();
  const int32_t w = gSources.view3DFlags();
  // The flag bit is required in either case; the caller's permission or a marked material must
  // come on top of it. The material is looked up only when the caller has not already allowed
  // shading.
  bool shadingAllowed = (w & 0x40) != 0 && (allowShading || gSources.modelHasMarkedMaterial());
  const bool contoursAllowed = (w & 0x80) != 0;

  // Tested before the pixel method, so such an export of method 12 gets this set and not the
  // all-ones one. Method 4 is settled here as well, while method 16 goes on to the dialog.
  if (forExport && kind != 3 && !shadingAllowed && !contoursAllowed && (m == kPixelMethod || m < 10 || m > 19)) {
    SetVectOut3D(VectOutSettings{2, 1, 1, 2, 1, 3});
    return true;
  }
  if (m == kPixelMethod) {
    SetVectOut3D(VectOutSettings{1, 1, 1, 1, 1, 1});
    SetVectOutFlag2(0);
    return true;
  }

  tb::DialogPtr dlg = OpenDlg(kDisplayOptsDlg, kPlaceStored);
  if (dlg == nullptr) {
    CloseDlg();
    return false;
  }
  for (int16_t menu : {kFillMenu, kContourMenu, kShadeMenu, kLineModeMenu}) EnableMenu(menu);
  if (forExport) {
    SetText(kText12, kExportKindList, kind);
    SetText(kText11, kOptsTextList, 3);
  } else {
    SetText(kText12, kOptsTextList, 1);
    SetText(kText11, kOptsTextList, 2);
  }
  // Hidden by default; the branches below show it again for the methods that offer it.
  HideDItem(kVectFlag, true);

  const bool method1619 = Is16To19(m);
  // Shared by method 14 and the methods outside 16 to 19: contours go no further than mode 2, so a
  // stored 4 opens as 2.
  auto contourRule = [&] {
    if (contoursAllowed) {
      DisableMenuItem(kContourMenu, 3);
      DisableMenuItem(kContourMenu, 4);
      if (o.contourMode > 2) o.contourMode = 2;
    } else {
      o.contourMode = 1;
      GrayDItem(kContour, true);
    }
  };
  // Method 14 has its line and hatch flags fixed and its three modes held to 1 or 2.
  if (m == 14) {
    HideDItem(kVectFlag, false);
    SetDItemValue(kVectFlag, false, GetVectOutFlag() ? 1 : 0);
    if (o.fillMode > 2) o.fillMode = 2;
    o.lineFlag = 2;
    o.hatchFlag = 1;
    contourRule();
    if (shadingAllowed) {
      DisableMenuItem(kShadeMenu, 3);
      if (o.shadeMode > 2) o.shadeMode = 2;
    } else {
      o.shadeMode = 1;
      GrayDItem(kShade, true);
    }
  } else if (method1619) {
    const int16_t variant = gSources.methodVariant();
    // Variant 2 has no modes 2 and 4: a stored fill 4 and contour 2 both open as 3. The option
    // byte closes the same two modes for contours alone, and variant 3 is exempt from it.
    if (variant == 2) {
      for (int16_t i : {2, 4}) {
        DisableMenuItem(kFillMenu, i);
        DisableMenuItem(kContourMenu, i);
      }
      if (o.fillMode == 2 || o.fillMode == 4) o.fillMode = 3;
      if (o.contourMode == 2 || o.contourMode == 4) o.contourMode = 3;
    } else if (gSources.envOptionFirstByte() && variant != 3) {
      DisableMenuItem(kContourMenu, 2);
      DisableMenuItem(kContourMenu, 4);
      if (o.contourMode == 2 || o.contourMode == 4) o.contourMode = 3;
    }
  } else {
    // The remaining methods offer no shading whatever the flags say; clearing shadingAllowed makes
    // the common step below dim the item.
    if (m != 4 && m != 5) {
      HideDItem(kVectFlag, false);
      SetDItemValue(kVectFlag, false, GetVectOutFlag() ? 1 : 0);
    }
    if (o.fillMode > 2) o.fillMode = 2;
    o.shadeMode = 1;
    o.lineFlag = 1;
    o.hatchFlag = 1;
    shadingAllowed = false;
    contourRule();
  }
  // For every method: a mode that is not allowed is 1 and its item dimmed.
  if (!shadingAllowed) o.shadeMode = 1;
  GrayDItem(kShade, !shadingAllowed);
  if (!contoursAllowed) o.contourMode = 1;
  GrayDItem(kContour, !contoursAllowed);
  const int16_t lastKind = gSources.lastChosenFileKind();
  if (lastKind == 55 || lastKind == 63) DisableMenuItem(kLineModeMenu, 1);

  SetDItemValue(kFill, false, o.fillMode);
  SetDItemValue(kContour, false, o.contourMode);
  SetDItemValue(kShade, false, o.shadeMode);
  SetDItemValue(kLineFlag, false, o.lineFlag);
  SetDItemValue(kHatchFlag, false, o.hatchFlag);
  // These exports ignore the stored line mode: 3 is shown and the two other choices are closed.
  if (forExport && kind != 3) {
    SetDItemValue(kLineMode, false, 3);
    DisableMenuItem(kLineModeMenu, 1);
    DisableMenuItem(kLineModeMenu, 2);
  } else {
    SetDItemValue(kLineMode, false, o.lineMode);
  }
  // Judged from the corrected copy, so it must follow the method rules: a fill mode cut from 3 to
  // 2 no longer opens the two items.
  const bool any3 = o.fillMode >= 3 || o.contourMode >= 3 || o.shadeMode >= 3;
  GrayDItem(kLineFlag, !any3);
  GrayDItem(kHatchFlag, !any3);
  // Comes after the general dimming, which could have opened the line flag.
  if (forExport && kind != 3) {
    SetDItemValue(kLineFlag, false, 2);
    GrayDItem(kLineFlag, true);
  }
  if (!method1619) {
    DisableMenuItem(kFillMenu, 3);
    DisableMenuItem(kFillMenu, 4);
  }
  if (oneShot) {
    if (ItemInt(kShade) > 2) SetDItemValue(kShade, false, 2);
    DisableMenuItem(kShadeMenu, 3);
  }

  ShowDlg();
  ClearDItemsChanged();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == kFill || hit == kContour || hit == kShade) {
      DimLineItems(forExport, kind, m);
      const bool above1 = ItemInt(kFill) > 1 || ItemInt(kContour) > 1 || ItemInt(kShade) > 1;
      // Line mode 1 goes only with all three modes at 1. Raising fill from 1 to 2 therefore moves
      // line mode 1 to 3; choosing line mode 1 does the reverse below.
      if (above1 && ItemInt(kLineMode) == 1) SetDItemValue(kLineMode, false, 3);
    } else if (hit == kLineMode) {
      if (ItemInt(kLineMode) == 1) {
        for (int16_t item : {kFill, kContour, kShade}) SetDItemValue(item, false, 1);
      }
      DimLineItems(forExport, kind, m);
    } else if (hit == kOK) {
      // A drawing with neither fills, contours nor shades must draw its lines.
      if (ItemInt(kFill) == 1 && ItemInt(kContour) == 1 && ItemInt(kShade) == 1 && ItemInt(kLineMode) != 1) {
        // The dialog stays open with the choices as they are, so the user can raise a mode or pick
        // line mode 1.
        StopAlertId(kAllOneAlert);
        continue;
      }
      break;
    } else if (hit == kCancel) {
      break;
    }
  }
  if (hit == kOK) {
    // The fields run fill, contour, shade, line flag, hatch flag, line mode, as in the fixed sets
    // above. They are read while the dialog is still open.
    VectOutSettings out{ItemInt(kFill), ItemInt(kContour), ItemInt(kShade), ItemInt(kLineFlag), ItemInt(kHatchFlag), ItemInt(kLineMode)};
    if (m == 14) out.lineFlag = 2;
    SetVectOutFlag2(0);
    SetVectOut3D(out);
    if (m < 16 && m != kPixelMethod) SetVectOutFlag(ItemInt(kVectFlag) > 0 ? 1 : 0);
  }
  CloseDlg();
  return hit == kOK;
}
