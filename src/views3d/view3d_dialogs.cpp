/*
 * Runs three modal dialogs that copy stored 3D view settings into dialog items and write them back
 * only when OK is pressed. The two small ones share one template that opens, fills, shows, reads
 * and closes, while the image settings dialog has its own loop because its colour swatch reacts to
 * double clicks. Its change procedures keep dependent items greyed, hidden or in proportion as the
 * user edits. On OK it compares new values with those held when it opened, resizes the window
 * after closing, then derives the drawing method and decides whether the model is stale.
 */
#include "views3d/view3d_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "attributes/dialogs/attr_dialog_common.h"
#include "base/number_texts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "M/store/env_record.h"
#include "M/store/view3d_access.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/palettes.h"
#include "platform/toolbox/windows.h"
#include "shell/main_loop.h"
#include "views3d/view3d_state.h"
#include "windows/color_palettes.h"
#include "windows/model_windows.h"
#include "windows/window_drag.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kImageDlgId = 232, kCountsDlgId = 236, kBuildOptsDlgId = 239;
// Palette entry that shows a picked background colour at once, so Cancel has to put the old colour
// back into it.
constexpr int16_t kBackEntry = 2;
constexpr uint16_t kViewContours = 0x40, kViewSunShadows = 0x80;
constexpr int16_t kSunShadowKinds = 0x1 | 0x2;
constexpr int16_t kPart3DWinKind = 28;

// Item numbers inside dialog 232. They must match the dialog's own numbering, and items 1 and 2
// are the ones that end its loop.
enum : int16_t {
  kImgOK = 1,
  kImgCancel = 2,
  kImgWidth = 3,
  kImgHeight = 4,
  kImgKeepRatio = 5,
  kImgOpt04Off = 11,
  kImgOpt04On = 12,
  kImgBackOwn = 13,
  kImgBackAux = 14,
  kImgBackSwatch = 15,
  kImgOptionA = 20,
  kImgOptionB = 21,
  kImgOptionC = 22,
  kImgBandsLabel = 23,
  kImgBands = 24,
  kImgContours = 29,
  kImgShadowMode = 30,
  kImgShadowKind = 31,
  kImgHeightLabel = 32,
  kImgShadowHeight = 33,
  kImgSmall1 = 34,
  kImgSmall2 = 35,
  kImgBandsShown = 36,
};

// Item values are doubles, so a small threshold rather than a test against zero decides whether a
// switch is on.
bool ItemOn(int16_t item) { return GetDItemValue(item) > 0.0001; }
int16_t Round16(double v) { return RoundShort(v); }

// ---- Change procedures of dialog 232 ----

void HiddenParamOptionChanged(int16_t item, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  tb::DialogPtr dialog = GetCurrDlgWin();
  const int16_t other = item == kImgOptionA ? kImgOptionB : kImgOptionA;
  if (RoundL(newValue) == 1 && GetDItemLong(other) == 1) {
    char text[256] = {};
    GetDItemText(kImgBands, text);
    SetDItemText(kImgBandsShown, text);
    ShowHideDItem(dialog, kImgBands, false);
    ShowHideDItem(dialog, kImgBandsShown, true);
    GrayDItem(kImgBandsShown, true);
    GrayDItem(kImgBandsLabel, true);
  } else if (RoundL(newValue) != 1) {
    ShowHideDItem(dialog, kImgBandsShown, false);
    ShowHideDItem(dialog, kImgBands, true);
    GrayDItem(kImgBandsLabel, false);
  }
}

// Mode 3 means no shadows and greys both the kind and the height. In the other modes the height
// also depends on the kind: kind 1 has none.
void ShadowModeChanged(int16_t, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  const bool none = RoundL(newValue) == 3;
  GrayDItem(kImgShadowKind, none);
  const bool height = !none && GetDItemLong(kImgShadowKind) != 1;
  GrayDItem(kImgHeightLabel, !height);
  GrayDItem(kImgShadowHeight, !height);
}

void ShadowKindChanged(int16_t, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  const int32_t k = RoundL(newValue);
  const bool height = GetDItemLong(kImgShadowMode) != 3 && (k == 2 || k == 3);
  GrayDItem(kImgHeightLabel, !height);
  GrayDItem(kImgShadowHeight, !height);
}

// Own and Aux have opposite effects on the swatch: it is enabled when Own turns on or Aux turns
// off, and greyed in the two other cases.
void BackgroundChoiceChanged(int16_t item, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  const bool on = newValue > 0.0001;
  GrayDItem(kImgBackSwatch, item == kImgBackOwn ? !on : on);
}

// Scales the other side by the same factor while the ratio is kept: with 400 x 300, a width of 800
// gives 300 / 400 * 800 = 600. An old value of 0 is skipped because it would be the divisor, and
// edits that round to the same whole number are ignored.
void ImageSizeChanged(int16_t item, double oldValue, double newValue) {
  if (RoundL(newValue) == RoundL(oldValue) || !ItemOn(kImgKeepRatio) || oldValue == 0) return;
  const int16_t other = item == kImgWidth ? kImgHeight : kImgWidth;
  SetDItemValue(other, false, RoundL(GetDItemValue(other) / oldValue * newValue));
}

// Slot 0 holds the background being edited: the picker starts from it and OK reads it back.
void SetSwatchColour() {
  uint16_t rgb[3] = {};
  GetView3DBackColor(rgb);
  SetDlgColorSlot(0, tb::RGBColor{rgb[0], rgb[1], rgb[2]});
}

// Runs dialog id until OK or Cancel: setUp fills its items, onOK reads them before it closes. True on
// OK; false on Cancel or when the dialog cannot open.
template <typename SetUp, typename OnOK>
bool RunSimpleDlg(int16_t id, SetUp&& setUp, OnOK&& onOK) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::DialogPtr dialog = OpenDlg(id, kPlaceStored);
  if (dialog == nullptr) {
    // CloseDlg also runs after a failed open. The port has not been switched yet, so there is none
    // to restore.
    CloseDlg();
    return false;
  }
  tb::SetPort(dialog);
  setUp();
  ShowDlg();
  int16_t item = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &item);
  } while (item != 1 && item != 2);
  if (item == 1) onOK();
  CloseDlg();
  tb::SetPort(saved);
  return item == 1;
}

}  // namespace

// Methods 11 and 14 follow A alone. Among 12, 13 and 16, B == 1 leads to 16; otherwise C == 2
// selects 12 and other values 13. For example, method 16 with b = 2 and c = 3 gives 13. Staying in
// 16 with a different C still reports a change, although the code is the same. Other methods pass
// through untouched, and changed may be null.
int16_t MethodForOptions(int16_t method, int32_t a, int32_t b, int32_t c, int32_t oldC, bool* changed) {
  int16_t next = method;
  bool change = false;
  switch (method) {
    case 11:
      if (a == 1) next = 14;
      break;
    case 14:
      if (a == 2) next = 11;
      break;
    case 12:
      if (b == 1) next = 16;
      else if (c != 2) next = 13;
      break;
    case 13:
      if (b == 1) next = 16;
      else if (c == 2) next = 12;
      break;
    case 16:
      if (b == 2) next = c == 2 ? 12 : 13;
      else if (b == 1 && c != oldC) change = true;
      break;
    default: break;
  }
  if (changed != nullptr) *changed = change || next != method;
  return next;
}

bool Image3DSettingsDlg() {
  if (!AllocDlgColorSlots()) return false;
  tb::WindowPtr front = CurWin();
  tb::WindowPtr win3D = front != nullptr ? Get3DWinFor(front, 0) : nullptr;
  int16_t width = 0, height = 0;
  // The size comes from the open 3D window when there is one of this kind, otherwise from the
  // stored image size.
  if (win3D != nullptr && GetWinKind(win3D) == kPart3DWinKind) {
    const tb::Rect r = GetWinDrawRect(win3D, kPart3DWinKind);
    width = static_cast<int16_t>(r.right - r.left);
    height = static_cast<int16_t>(r.bottom - r.top);
  } else {
    Get3DImageSize(&width, &height);
  }
  tb::PaletteHandle palette = front != nullptr ? tb::GetPalette(front) : nullptr;
  View3DWinState& st = View3DWin();
  // Kept from before the edit; oldC is needed at the end, after st.methodShading has been
  // overwritten, to detect a new C within method 16.
  const int32_t oldA = st.methodVariantA, oldB = st.methodVariantB, oldC = st.methodShading;
  uint16_t oldBack[3] = {};
  GetView3DBackColor(oldBack);
  uint8_t block[32] = {};
  GetEnvBlock32(block);
  float shadowHeight = 0;
  // The height is a float stored at byte 4 of the raw block, so it is copied out bytewise rather
  // than read through a cast pointer.
  std::memcpy(&shadowHeight, &block[4], sizeof shadowHeight);
  const uint16_t flags = GetView3DFlags();
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::DialogPtr dialog = OpenDlg(kImageDlgId, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return false;
  }
  tb::SetPort(dialog);
  if (palette != nullptr) tb::NSetPalette(dialog, palette, tb::pmAllUpdates);
  SetDItemValue(kImgBands, false, GetHiddenLineParam());
  SetDItemValue(kImgWidth, false, width);
  SetDItemValue(kImgHeight, false, height);
  SetDItemSmallFont(kImgSmall1);
  SetDItemSmallFont(kImgSmall2);
  SetDItemValue(kImgKeepRatio, false, 1);
  SetDItemValue(kImgOptionA, false, oldA);
  SetDItemValue(kImgOptionB, false, oldB);
  ShowHideDItem(dialog, kImgBandsShown, false);
  // Called by hand with an old value of 0 to bring the band items into line with the stored
  // options. A and B must already be filled, since the procedure reads the other one from the
  // dialog.
  HiddenParamOptionChanged(kImgOptionB, 0, oldB);
  // Item values 1 and 2 are swapped against the stored shading: stored 1 shows as 2 and stored 2
  // as 1. Anything else shows as 3, and OK reverses the swap.
  SetDItemValue(kImgOptionC, false, oldC == 1 ? 2 : oldC == 2 ? 1 : 3);
  SetDItemValue(GetViewOpt04() != 0 ? kImgOpt04On : kImgOpt04Off, false, 1);
  SetDItemValue(kImgContours, false, (flags & kViewContours) != 0 ? 1 : 2);
  if ((flags & kViewSunShadows) != 0) {
    SetDItemValue(kImgShadowMode, false, block[0] != 0 ? 1 : 2);
    GrayDItem(kImgShadowKind, false);
  } else {
    SetDItemValue(kImgShadowMode, false, 3);
    GrayDItem(kImgShadowKind, true);
  }
  // The bytes may not form a finite number, in which case 0 is shown.
  SetDItemValue(kImgShadowHeight, false, std::isfinite(shadowHeight) ? shadowHeight : 0.0);
  SetDItemValue(kImgShadowKind, false, std::clamp<int32_t>(block[1], 0, 1) + 1);
  // Read back from the items, so the mode and kind must be set before this point.
  const bool heightOff = GetDItemLong(kImgShadowMode) == 3 || GetDItemLong(kImgShadowKind) == 1;
  GrayDItem(kImgHeightLabel, heightOff);
  GrayDItem(kImgShadowHeight, heightOff);
  SetDItemValue(kImgBackOwn, false, 1);
  BackgroundChoiceChanged(kImgBackOwn, 0, 1);
  // Runs after the Own call above, so the swatch ends up greyed when the aux flag is set.
  if (GetViewAuxFlag()) {
    SetDItemValue(kImgBackAux, false, 1);
    BackgroundChoiceChanged(kImgBackAux, 0, 1);
  }
  SetSwatchColour();
  SetDItemDrawProc(kImgBackSwatch, DrawColorSlot1);
  // The procedures are installed after the items have their values, so the filling above cannot
  // trigger them.
  SetDItemProc(kImgOptionA, HiddenParamOptionChanged);
  SetDItemProc(kImgOptionB, HiddenParamOptionChanged);
  SetDItemProc(kImgShadowMode, ShadowModeChanged);
  SetDItemProc(kImgShadowKind, ShadowKindChanged);
  SetDItemProc(kImgBackOwn, BackgroundChoiceChanged);
  SetDItemProc(kImgBackAux, BackgroundChoiceChanged);
  SetDItemProc(kImgWidth, ImageSizeChanged);
  SetDItemProc(kImgHeight, ImageSizeChanged);
  ShowDlg();

  int16_t item = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &item);
    // Taken as soon as the click is reported, as the starting time for the double-click wait.
    const uint32_t tick = tb::TickCount();
    if (item == kImgBackSwatch) {
      tb::Rect r{};
      GetDItemRect(dialog, kImgBackSwatch, &r);
      DlgColorSlotsRec* slots = DlgColorSlots();
      if (slots != nullptr && WaitDoubleClick(tick, r)) {
        tb::RGBColor c = slots->slot[0];
        bool ok = false;
        if (PickColor(&ok, &c) && ok) {
          SetDlgColorSlot(0, c);
          // The palette changes immediately, before OK, while the stored background waits until
          // the dialog is accepted.
          SetPalettesEntry(kBackEntry, c);
        }
        ActivateWinPalette(dialog, true);
        InvalDItem(kImgBackSwatch);
      }
    }
  } while (item != kImgOK && item != kImgCancel);

  bool changed = false;
  int16_t newWidth = width, newHeight = height;
  if (item == kImgOK) {
    // Only the contour and shadow bits are altered; the other flags returned here are written back
    // as they were.
    uint16_t f = GetView3DFlags();
    const uint16_t before = f;
    if (GetDItemLong(kImgContours) == 1) f |= kViewContours;
    else f = static_cast<uint16_t>(f & ~kViewContours);
    const int32_t mode = GetDItemLong(kImgShadowMode);
    if (mode != 3) {
      f |= kViewSunShadows;
      EnvSettings env{};
      GetEnvSettings(&env);
      // Turning shadows on adds both kinds to the light flags. Choosing mode 3 later clears only
      // the view flag and leaves these bits set.
      env.lightFlags = static_cast<int16_t>(env.lightFlags | kSunShadowKinds);
      SetEnvSettings(env);
    } else {
      f = static_cast<uint16_t>(f & ~kViewSunShadows);
    }
    // The XOR leaves just the bits that differ: 0x40 before and 0xC0 after gives 0x80, which
    // counts as a change.
    changed = changed || ((f ^ before) & (kViewContours | kViewSunShadows)) != 0;
    SetView3DFlags(f);
    st.methodVariantA = GetDItemLong(kImgOptionA);
    st.methodVariantB = GetDItemLong(kImgOptionB);
    const int32_t c = GetDItemLong(kImgOptionC);
    st.methodShading = c == 2 ? 1 : c == 1 ? 2 : c;
    block[0] = mode != 2 ? 1 : 0;
    block[1] = static_cast<uint8_t>(std::clamp<int32_t>(GetDItemLong(kImgShadowKind) - 1, 0, 255));
    const float value = static_cast<float>(GetDItemValue(kImgShadowHeight));
    std::memcpy(&block[4], &value, sizeof value);
    if (SetEnvBlock32(block)) changed = true;
    // Limited to 1..1000 before narrowing, so an entry of 0 becomes 1 and 5000 becomes 1000.
    const int16_t bands = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kImgBands), 1, 1000));
    if (bands != GetHiddenLineParam()) changed = true;
    SetHiddenLineParam(bands);
    if (const DlgColorSlotsRec* slots = DlgColorSlots(); slots != nullptr) {
      const uint16_t rgb[3] = {slots->slot[0].red, slots->slot[0].green, slots->slot[0].blue};
      if (std::memcmp(rgb, oldBack, sizeof rgb) != 0) changed = true;
      SetView3DBackColor(rgb);
    }
    const bool aux = ItemOn(kImgBackAux);
    if (aux != GetViewAuxFlag()) {
      SetViewAuxFlag(aux);
      changed = true;
    }
    const int16_t opt04 = ItemOn(kImgOpt04Off) ? 0 : 2;
    if (opt04 != GetViewOpt04()) {
      SetViewOpt04(opt04);
      changed = true;
    }
    // Copied to locals because the items must be read before CloseDlg, while the resize happens
    // after it.
    newWidth = Round16(GetDItemValue(kImgWidth));
    newHeight = Round16(GetDItemValue(kImgHeight));
  } else {
    const tb::RGBColor back{oldBack[0], oldBack[1], oldBack[2]};
    SetPalettesEntry(kBackEntry, back);
  }
  CloseDlg();
  tb::SetPort(saved);
  if (item != kImgOK) return false;

  if (newWidth != width || newHeight != height) {
    Set3DWinSize(win3D, true, newWidth, newHeight);
    // Growth in either direction makes the model stale. Going from 600 x 400 to 600 x 300 resizes
    // the window without marking it for that reason.
    if (width < newWidth || height < newHeight) {
      changed = true;
      st.model3DStale = 1;
    }
  }
  bool methodChange = false;
  const int16_t method = GetView3DMethod();
  // Uses the options just stored together with the C from before the dialog, so it has to follow
  // the write-back above.
  const int16_t next = MethodForOptions(method, st.methodVariantA, st.methodVariantB, st.methodShading, oldC,
                                        &methodChange);
  if (next != method) SetView3DMethod(next);
  // Method 14 with contours on marks the model stale on every OK, even when no item was edited.
  if (methodChange || (next == 14 && (GetView3DFlags() & kViewContours) != 0)) changed = true;
  if (changed) st.model3DStale = 1;
  // Reached on each OK, whether or not a value differs.
  CountModification();
  return true;
}

bool DisplayCountsDlg(int16_t* count1, int16_t* count2, uint8_t* flag400, uint8_t* flag200) {
  if (count1 == nullptr || count2 == nullptr || flag400 == nullptr || flag200 == nullptr) return false;
  return RunSimpleDlg(
      kCountsDlgId,
      [&] {
        SetDItemValue(3, false, *count1);
        // The second count is stored in hundredths: 250 appears as 2.5 and returns as 2.5 * 100 =
        // 250. Rounding on the way back absorbs the small errors of the floating-point product.
        SetDItemValue(4, false, *count2 / 100.0);
        SetDItemValue(5, false, *flag400 != 0 ? 1 : 0);
        SetDItemValue(6, false, *flag200 != 0 ? 1 : 0);
        SetDItemSmallFont(7);
      },
      [&] {
        *count1 = Round16(GetDItemValue(3));
        *count2 = Round16(GetDItemValue(4) * 100.0);
        *flag400 = ItemOn(5) ? 1 : 0;
        *flag200 = ItemOn(6) ? 1 : 0;
      });
}

// Clears bits 0 and 1 and sets them again from the two switches, keeping the higher bits: 0x0D
// with only item 4 on becomes 0x0C, then 0x0E. On Cancel the word is not touched.
bool BuildOptionsDlg(uint16_t* options) {
  if (options == nullptr) return false;
  return RunSimpleDlg(
      kBuildOptsDlgId,
      [&] {
        SetDItemValue(3, false, (*options & 1) != 0 ? 1 : 0);
        SetDItemValue(4, false, (*options & 2) != 0 ? 1 : 0);
      },
      [&] {
        *options = static_cast<uint16_t>(*options & ~3u);
        if (GetDItemValue(3) > 0) *options = static_cast<uint16_t>(*options | 1);
        if (GetDItemValue(4) > 0) *options = static_cast<uint16_t>(*options | 2);
      });
}
