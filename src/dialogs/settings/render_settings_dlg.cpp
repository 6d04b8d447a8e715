/*
 * Runs the four-page rendering dialog on a private copy of the environment settings and stores the
 * copy when the dialog ends with OK or item 112. DoRenderSettingsDlg loads and hides the pages,
 * then RunPageOf shows one at a time until an ending item comes back. Item procedures keep
 * dependent items consistent while the user works, and the Apply functions gather the items into
 * the copy at the end. Pages also read one another's items directly: the range and memory pages
 * use the picture size of page 2 as it stands. Engine choice, memory estimate and the last picture
 * come through the replaceable functions in gSources.
 */
#include "dialogs/settings/render_settings_dlg.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

#include "attributes/dialogs/attr_dialog_common.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "base/temp_names.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "windows/color_palettes.h"
#include "windows/model_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "M/store/view3d_access.h"

namespace {

constexpr int16_t kRenderDlg = 751;
constexpr int16_t kRenderPageCount = 4;
constexpr int16_t kEngineMenu = 1247;
constexpr int16_t kMemoryTexts = 2011;
constexpr int16_t kTempNames = 10000;
constexpr int16_t kRendTmpItem = 5;
constexpr int16_t k3DWinKind = 27;
constexpr int16_t kDefaultFolderRef = 3;  // the program's default folder

enum : int16_t {
  kOK = 1,
  kCancel = 2,
  kPagePopup = 3,
  // Page 1.
  kFactory = 4,
  kEngine = 5,
  kMethod0 = 6,   // method code 0: only source A, none of the options of 14-20
  kMethod4 = 7,
  kMethod2 = 8,
  kMethod1 = 9,
  kLevel1 = 10,   // 10 to 13: level codes 1 to 4
  kOption4 = 14,
  kOption5 = 15,  // enables the colour swatch 21
  kOption3 = 16,
  kOption0 = 17,
  kOption1 = 18,
  kOption6 = 19,
  kOption7 = 20,
  kViewColour = 21,
  kSourceA = 22,
  kSourceB = 23,
  kSourceAOpt = 24,
  kSourceBOpt = 25,
  kSourceOptKind = 26,
  // Page 4.
  kEstimate = 76,
  kPartition = 77,
  kFreeMem = 78,
  kDiskFree = 79,
  kBuffer = 80,
  kEstimateKB = 81,
  kEstimateMore = 82,
  kReadyText = 90,
  // Page 3.
  kRangeTop = 98,
  kRangeBottom = 99,
  kRangeLeft = 100,
  kRangeRight = 101,
  kModeColour = 102,
  kBrightness = 103,
  kWhole = 104,
  kPart = 105,
  kMode1 = 109,
  kMode2 = 110,
  kMode3 = 111,
  kShowLast = 112,
  // Page 2's size items the other pages read.
  kPixWidth = 44,
  kPixHeight = 45,
};

// Indexed by page number, with a filler at 0. The pages do not follow the order of the item
// numbers: page 3 has items 98 to 117 and page 4 has 76 to 97.
constexpr int16_t kPageFirst[kRenderPageCount + 1] = {0, 4, 37, 98, 76};
constexpr int16_t kPageLast[kRenderPageCount + 1] = {0, 36, 75, 117, 97};
// This table and the next run side by side: the radio at an index stands for the code at the same
// index, so kMethod4 (item 7) means code 4. Both must be changed together.
constexpr int16_t kMethodItems[4] = {kMethod0, kMethod4, kMethod2, kMethod1};
constexpr int16_t kMethodCodes[4] = {0, 4, 2, 1};

bool NoJPEG() { return false; }
bool ModelNotReady(bool, bool) { return false; }
// A negative result means that there is no estimate; EstimateRenderMemory then shows a fixed text
// in both result items.
int32_t UnknownEstimate(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, bool, bool, bool, int32_t* further) {
  if (further != nullptr) *further = 0;
  return -1;
}
void NoRendering() {}
int32_t NoViewFlags() { return 0; }
void KeepViewFlags(int32_t) {}
const int16_t* NoPictureAddOns(int16_t* count) {
  if (count != nullptr) *count = 0;
  return nullptr;
}
bool NoAddOnName(int16_t, char*) { return false; }
// Without the add-on manager the choice is kept here.
int16_t gOwnEngineKind = -1;
int16_t OwnEngineKind() { return gOwnEngineKind; }
void KeepOwnEngineKind(int16_t kind) { gOwnEngineKind = kind; }
const RenderSettingsSources kDefaultSources = {NoJPEG,          ModelNotReady,  UnknownEstimate,
                                               NoRendering,     NoViewFlags,    KeepViewFlags,
                                               NoPictureAddOns, NoAddOnName,    OwnEngineKind,
                                               KeepOwnEngineKind};
// Starts as the defaults; callers exchange single functions through GetRenderSettingsSources, and
// ResetRenderSettingsSources puts the defaults back.
RenderSettingsSources gSources = kDefaultSources;
int16_t gEngine = -1;  // the engine pop-up's add-on position while the dialog is open

// The position of the kind in the picture add-ons' list, -1 when it is not there.
int16_t EnginePosition(int16_t kind) {
  int16_t count = 0;
  const int16_t* kinds = gSources.pictureAddOns(&count);
  for (int16_t i = 0; kind > 0 && kinds != nullptr && i < count; ++i) {
    if (kinds[i] == kind) return i;
  }
  return -1;
}

// The dialog's working copy of the settings (valid while it is open).
EnvSettings* gWork = nullptr;

bool On(int16_t item) { return GetDItemValue(item) > 0.0001; }
void Set(int16_t item, bool on) { SetDItemValue(item, false, on ? 1 : 0); }
void Dim(int16_t item, bool dim) { GrayDItem(item, dim); }

void ShowPage(int16_t page, bool show) {
  for (int16_t i = kPageFirst[page]; i <= kPageLast[page]; ++i) HideDItem(i, !show);
}

tb::RGBColor Rgb(const uint16_t c[3]) { return tb::RGBColor{c[0], c[1], c[2]}; }
void FromRgb(const tb::RGBColor& c, uint16_t out[3]) {
  out[0] = c.red;
  out[1] = c.green;
  out[2] = c.blue;
}

void SetNumText(int16_t item, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  SetDItemText(item, text);
}
void SetListText(int16_t item, int16_t index) {
  char text[256] = {};
  // A text that cannot be fetched leaves the item empty.
  if (!GetIndStr(text, kMemoryTexts, index)) text[0] = 0;
  SetDItemText(item, text);
}

// The modal loop of a page: onHit gets the hits other than OK, Cancel, item 112 and the page pop-up.
template <typename OnHit>
int16_t RunPage(int16_t page, OnHit&& onHit) {
  for (;;) {
    int16_t hit = 0;
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t pending = 0;
    // No item of these pages needs work after the turn of the loop, so the queue is merely
    // emptied.
    while (PopPendingItem(&pending)) {
    }
    if (hit == kOK || hit == kCancel) return hit;
    // Item 112 ends the whole dialog, but only from page 3, where it belongs.
    if (hit == kShowLast && page == 3) return hit;
    if (hit == kPagePopup) {
      if (GetDItemLong(kPagePopup) != page) return hit;
      continue;
    }
    onHit(hit);
  }
}

// ---- Page 1 ----

void LoadRenderOptions(const EnvSettings& b) {
  // The method is set first, because the part for source B below reads the kMethod0 radio back
  // from the dialog.
  for (int i = 0; i < 4; ++i) {
    if (b.colourCacheRun == kMethodCodes[i]) Set(kMethodItems[i], true);
  }
  for (int16_t i = 0; i < 4; ++i) Set(static_cast<int16_t>(kLevel1 + i), b.oversample == i + 1);
  Set(kOption0, b.transpOn != 0);
  Set(kOption1, b.smoothOn != 0);
  Set(kOption3, b.emissionOn != 0);
  Set(kOption4, b.specularOn != 0);
  Set(kOption5, b.hazeOn != 0);
  Dim(kViewColour, b.hazeOn == 0);
  // The light flags hold source A in bit 1, its option in bit 2, source B in bit 4 and its option
  // in bit 8. A value of 7 means both sources on with the option for A alone.
  const bool srcA = (b.lightFlags & 1) != 0, srcB = (b.lightFlags & 4) != 0;
  const bool anyOpt = b.shadowOn != 0;
  // The kind of option can be chosen only when a source is on, shadowOn is set and at least one of
  // the option bits (2 or 8, together 0xA) is there. Otherwise the item is cleared and dimmed.
  if ((srcA || srcB) && anyOpt && (b.lightFlags & 0xA) != 0) {
    Dim(kSourceOptKind, false);
    Set(kSourceOptKind, b.shadowMode == 1);
  } else {
    Set(kSourceOptKind, false);
    Dim(kSourceOptKind, true);
  }
  if (srcA) {
    Set(kSourceA, true);
    Dim(kSourceAOpt, false);
    Set(kSourceAOpt, anyOpt && (b.lightFlags & 2) != 0);
  } else {
    Set(kSourceA, false);
    Set(kSourceAOpt, false);
    Dim(kSourceAOpt, true);
  }
  const bool radio6 = On(kMethod0);
  // Method 0 does not allow source B, so a stored B flag is shown as off while that method is
  // chosen.
  if (srcB && !radio6) {
    Set(kSourceB, true);
    Dim(kSourceBOpt, false);
    Dim(kOption6, false);
    Set(kOption6, b.spotFalloffOn != 0);
    Set(kSourceBOpt, anyOpt && (b.lightFlags & 8) != 0);
  } else {
    Set(kSourceB, false);
    Set(kSourceBOpt, false);
    Set(kOption6, false);
    Dim(kSourceBOpt, true);
    Dim(kOption6, true);
  }
  Dim(kSourceB, radio6);
  Set(kOption7, b.textureOn != 0);
  uint16_t colour[3];
  // The colour comes from the 3D view and not from the settings passed in. The factory button,
  // which also comes through here, therefore returns the swatch to the view's present colour.
  GetView3DBackColor(colour);
  SetDlgColorSlot(0, Rgb(colour));
}

// Keeps the rules between the items of page 1: method 0 works with source A alone, at least one
// source stays on, and an option is available only while its source is. A call without a change of
// value is ignored. The check after the switch runs for each item, since several cases can clear
// the last option.
void OptionsProc(int16_t item, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  const bool on = newValue > 0.0001;
  switch (item) {
    case kMethod0:
      if (on) {
        Set(kSourceA, true);
        Dim(kSourceAOpt, false);
        for (int16_t i : {kSourceB, kSourceBOpt, kOption4, kOption5, kOption0, kOption1, kOption7, kOption6}) Set(i, false);
        for (int16_t i : {kSourceB, kSourceBOpt, kOption4, kOption5, kViewColour, kOption0, kOption1, kOption7, kOption6}) {
          Dim(i, true);
        }
      } else {
        // Leaving method 0 makes the items available again but does not restore the ticks that
        // were cleared. The option of source B, item 19 and the colour swatch stay dimmed until
        // source B or item 15 is turned on.
        for (int16_t i : {kSourceB, kOption4, kOption5, kOption0, kOption1, kOption7}) Dim(i, false);
      }
      break;
    case kOption5: Dim(kViewColour, !on); break;
    case kSourceA:
      // Under method 0 source A cannot be turned off: the box is ticked again. In both cases its
      // option starts cleared.
      if (on || On(kMethod0)) {
        Set(kSourceA, true);
        Dim(kSourceAOpt, false);
        Set(kSourceAOpt, false);
      } else {
        // One of the two sources stays on.
        Set(kSourceB, true);
        Dim(kSourceBOpt, false);
        Dim(kOption6, false);
        Set(kSourceAOpt, false);
        Dim(kSourceAOpt, true);
      }
      break;
    case kSourceB:
      // Turning B off turns A on, whatever A was before, so that a source remains. The two items
      // that depend on B are cleared and dimmed.
      if (!on) {
        Set(kSourceA, true);
        Dim(kSourceAOpt, false);
        Set(kSourceBOpt, false);
        Dim(kSourceBOpt, true);
        Dim(kOption6, true);
      } else {
        Dim(kSourceBOpt, false);
        Dim(kOption6, false);
        Set(kSourceBOpt, false);
      }
      Set(kOption6, false);
      break;
    case kSourceAOpt:
    case kSourceBOpt:
      if (on) Dim(kSourceOptKind, false);
      break;
    default: break;
  }
  // The kind has a meaning only while one of the two options is on, so it is cleared and dimmed
  // with the last of them.
  if (!On(kSourceAOpt) && !On(kSourceBOpt)) {
    Set(kSourceOptKind, false);
    Dim(kSourceOptKind, true);
  }
}

void SetupRenderOptionsPage() {
  LoadRenderOptions(*gWork);
  // The procedure is attached after the load, so the settings first loaded do not pass through its
  // rules.
  for (int16_t i : {kMethod0, kOption5, kSourceA, kSourceB, kSourceAOpt, kSourceBOpt}) SetDItemProc(i, OptionsProc);
  SetDItemDrawProc(kViewColour, DrawColorSlot1);
  ShowPage(1, false);
}

// Runs the colour picker on a slot; a changed colour goes to the palette entry.
void PickSlotColour(int16_t slot, int16_t paletteEntry, int16_t item) {
  DlgColorSlotsRec* slots = DlgColorSlots();
  if (slots == nullptr) return;
  // The picker works on a copy, and a cancelled choice leaves both the slot and the palette entry
  // untouched.
  tb::RGBColor c = slots->slot[slot];
  bool ok = false;
  if (PickColor(&ok, &c) && ok) {
    SetDlgColorSlot(slot, c);
    SetPalettesEntry(paletteEntry, c);
  }
  // Done after a cancelled choice too: the picker had its own window on the screen, so the
  // dialog's palette is made active and the swatch drawn again.
  ActivateWinPalette(GetCurrDlgWin(), false);
  InvalDItem(item);
}

// The engine pop-up: the built-in engine, then each installed picture add-on by name, the chosen
// one shown (the built-in one when the list no longer holds it).
void SetupEnginePopup() {
  int16_t count = 0;
  const int16_t* kinds = gSources.pictureAddOns(&count);
  // A missing list or a negative count is treated as no add-ons, and a list is cut at 200. Without
  // a menu the count also becomes 0, which leaves the built-in engine as the one possible value.
  if (kinds == nullptr || count < 0) count = 0;
  count = std::min<int16_t>(count, 200);
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), kEngine, nullptr);
  if (menu == nullptr) count = 0;
  // Entry 1, the built-in engine, stays. The entries behind it move up with each deletion, so
  // deleting entry 2 over and over removes the names of an earlier filling.
  if (menu != nullptr) {
    while (tb::CountMItems(menu) > 1) tb::DeleteMenuItem(menu, 2);
    for (int16_t i = 0; i < count; ++i) {
      char name[64] = {};
      // An add-on without a name is listed by its number. The terminator set next bounds the
      // length at 63, which fits both the length byte and the buffer.
      if (!gSources.addOnName(kinds[i], name)) std::snprintf(name, sizeof name, "%d", kinds[i]);
      name[63] = 0;
      uint8_t text[256] = {};
      const size_t n = std::strlen(name);
      text[0] = static_cast<uint8_t>(n);
      std::memcpy(text + 1, name, n);
      static const uint8_t kPlaceholder[] = {1, ' '};
      tb::AppendMenu(menu, kPlaceholder);
      // The name set as the item's text, so that characters of the menu syntax stay characters.
      tb::SetMenuItemText(menu, static_cast<int16_t>(i + 2), text);
    }
  }
  // Position -1 gives entry 1, the built-in engine, and position 0 gives entry 2, the first
  // add-on. ApplyRenderOptionsPage subtracts the same 2.
  gEngine = EnginePosition(gSources.curRenderAddOn());
  SetDItemMin(kEngine, 1);
  SetDItemMax(kEngine, static_cast<int16_t>(count + 1));
  SetDItemValue(kEngine, false, gEngine + 2);
}

int16_t RenderOptionsPageLoop() {
  return RunPage(1, [](int16_t hit) {
    // The factory values go into the items of page 1 from a temporary record. The working copy and
    // the other pages stay as they are, and Cancel still undoes it.
    if (hit == kFactory) {
      EnvSettings f{};
      InitRenderSettings(&f);
      LoadRenderOptions(f);
      SetDItemValue(kEngine, true, 1);
    } else if (hit == kViewColour && IsDlgDblClick()) {
      PickSlotColour(0, 6, kViewColour);
    }
  });
}

void ApplyRenderOptionsPage(EnvSettings* b) {
  // Entry 1 is the built-in engine, entry n + 2 the picture add-on n of the list.
  gEngine = static_cast<int16_t>(GetDItemLong(kEngine) - 2);
  // The list is asked for again and the position checked against it. A position that no longer
  // fits stores -1, the built-in engine.
  int16_t count = 0;
  const int16_t* kinds = gSources.pictureAddOns(&count);
  const bool chosen = gEngine >= 0 && kinds != nullptr && gEngine < count;
  gSources.setCurRenderAddOn(chosen ? kinds[gEngine] : -1);
  if (!chosen) gEngine = -1;
  // The first radio that is on decides. With none on, the field keeps the value it was loaded
  // with; the level below works the same way.
  for (int i = 0; i < 4; ++i) {
    if (On(kMethodItems[i])) {
      b->colourCacheRun = kMethodCodes[i];
      break;
    }
  }
  for (int16_t i = 0; i < 4; ++i) {
    if (On(static_cast<int16_t>(kLevel1 + i))) {
      b->oversample = static_cast<int16_t>(i + 1);
      break;
    }
  }
  b->transpOn = On(kOption0) ? 1 : 0;
  b->smoothOn = On(kOption1) ? 1 : 0;
  b->emissionOn = On(kOption3) ? 1 : 0;
  b->specularOn = On(kOption4) ? 1 : 0;
  b->hazeOn = On(kOption5) ? 1 : 0;
  b->spotFalloffOn = On(kOption6) ? 1 : 0;
  if (DlgColorSlotsRec* slots = DlgColorSlots(); slots != nullptr) {
    uint16_t c[3];
    FromRgb(slots->slot[0], c);
    SetView3DBackColor(c);
  }
  // Not an item of its own: it is on when either source's option is on.
  b->shadowOn = (On(kSourceAOpt) || On(kSourceBOpt)) ? 1 : 0;
  b->textureOn = On(kOption7) ? 1 : 0;
  b->shadowMode = On(kSourceOptKind) ? 1 : 2;
  // The reverse of the reading in LoadRenderOptions: source A with its option and source B without
  // one give 1 + 2 + 4 = 7.
  b->lightFlags = static_cast<int16_t>((On(kSourceA) ? 1 : 0) | (On(kSourceAOpt) ? 2 : 0) | (On(kSourceB) ? 4 : 0) |
                                       (On(kSourceBOpt) ? 8 : 0));
  // Without source A and its option the 3D view shows no shadows.
  if ((b->lightFlags & 3) != 3) gSources.setView3DFlags(gSources.getView3DFlags() & ~0x80);
}

// ---- Page 3 ----

int16_t PixelsOf(int16_t item) { return static_cast<int16_t>(std::clamp<double>(std::trunc(GetDItemValue(item)), 1, kMaxRenderSide)); }

// Fits the range to the size now on page 2. With rows 450 to 600 and the height lowered to 400,
// the bottom becomes 400, and the top, now below it, follows to 400, leaving one row. The values
// are corrected first and then each edge becomes the limit of its opposite, so that first can
// never pass last.
void LimitRenderRange() {
  const int16_t w = PixelsOf(kPixWidth), h = PixelsOf(kPixHeight);
  if (GetDItemValue(kRangeBottom) > h) SetDItemValue(kRangeBottom, false, h);
  if (GetDItemValue(kRangeRight) > w) SetDItemValue(kRangeRight, false, w);
  SetDItemMax(kRangeBottom, h);
  SetDItemMax(kRangeRight, w);
  if (GetDItemValue(kRangeBottom) < GetDItemValue(kRangeTop)) SetDItemValue(kRangeTop, false, GetDItemValue(kRangeBottom));
  if (GetDItemValue(kRangeRight) < GetDItemValue(kRangeLeft)) SetDItemValue(kRangeLeft, false, GetDItemValue(kRangeRight));
  SetDItemMin(kRangeRight, GetDItemValue(kRangeLeft));
  SetDItemMax(kRangeLeft, GetDItemValue(kRangeRight));
  SetDItemMin(kRangeBottom, GetDItemValue(kRangeTop));
  SetDItemMax(kRangeTop, GetDItemValue(kRangeBottom));
}

// Editing an edge means that a part is wanted, so the radio switches by itself; the edges are then
// limited against each other again.
void RangeProc(int16_t, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  Set(kPart, true);
  LimitRenderRange();
}

void ModeProc(int16_t item, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  if (item == kMode1) Dim(kModeColour, newValue <= 0.0001);
  else Dim(kModeColour, true);
}

void SetRangeItem(int16_t item, double min, double max, double value) {
  SetDItemMin(item, min);
  SetDItemMax(item, max);
  SetDItemValue(item, false, value);
}

// Tells whether the temporary picture file can be opened for reading in the scratch folder; item
// 112 is available only then. The file reference is freed on each path once MakeFileRef has been
// called, even when that call failed.
bool RendTmpExists() {
  char name[256] = {};
  if (!GetIndStr(name, kTempNames, kRendTmpItem) || name[0] == 0) return false;
  int16_t ref = 0;
  if (MakeFileRef(GetScratchRef(0), name, &ref) != 0) {
    FreeFileRef(&ref);
    return false;
  }
  const bool opened = OpenFileRef(ref, tb::fsRdPerm) == 0;
  if (opened) CloseFileRef(ref);
  FreeFileRef(&ref);
  return opened;
}

void SetupRenderRangePage() {
  const EnvSettings& b = *gWork;
  // There is no stored flag for the whole picture. It is recognised by a range that runs from 1 to
  // the picture's full height and width.
  const bool whole = b.firstRow == 1 && b.lastRow == b.picHeight && b.firstCol == 1 && b.lastCol == b.picWidth;
  Set(whole ? kWhole : kPart, true);
  // Each edge is limited by its opposite: the first row can go up to the last row, and the last
  // row down to the first. LimitRenderRange keeps these limits current later.
  SetRangeItem(kRangeTop, 1, b.lastRow, b.firstRow);
  SetRangeItem(kRangeBottom, b.firstRow, b.picHeight, b.lastRow);
  SetRangeItem(kRangeLeft, 1, b.lastCol, b.firstCol);
  SetRangeItem(kRangeRight, b.firstCol, b.picWidth, b.lastCol);
  // The output code packs two values: the mode in the lowest two bits and the brightness above
  // them. Code 1022 is brightness 255 (item value 100) and mode 2.
  SetDItemValue(kBrightness, false, BrightnessItemOf(b.outCode / 4));
  const int16_t mode = static_cast<int16_t>(b.outCode & 3);
  // A stored mode 0 has no radio and is shown as mode 2.
  Set(mode == 1 ? kMode1 : mode == 3 ? kMode3 : kMode2, true);
  Dim(kModeColour, mode != 1);
  SetDlgColorSlot(1, Rgb(b.outRec));
  // Attached after the edges are loaded, so that loading them cannot switch the choice from whole
  // to part.
  for (int16_t i = kRangeTop; i <= kRangeRight; ++i) SetDItemProc(i, RangeProc);
  for (int16_t i = kMode1; i <= kMode3; ++i) SetDItemProc(i, ModeProc);
  SetDItemDrawProc(kModeColour, DrawColorSlot2);
  Dim(kShowLast, !RendTmpExists());
  ShowPage(3, false);
}

int16_t RenderRangePageLoop() {
  // The size may have been changed on page 2 since this page was last open, so the limits are
  // worked out again on each entry.
  LimitRenderRange();
  return RunPage(3, [](int16_t hit) {
    if (hit == kModeColour && IsDlgDblClick()) PickSlotColour(1, 5, kModeColour);
  });
}

int16_t RoundedItem(int16_t item) { return static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(item), -32768, 32767)); }

void ApplyRenderRangePage(EnvSettings* b) {
  const int16_t h = RoundedItem(kPixHeight), w = RoundedItem(kPixWidth);
  if (On(kPart)) {
    // Page 3 may not have been opened since the size changed, so the edges are checked once more
    // here. With a height of 400 and rows 450 to 600 still in the items, the first row becomes 1
    // and the last 400.
    b->firstRow = GetDItemValue(kRangeTop) > h ? 1 : RoundedItem(kRangeTop);
    b->lastRow = GetDItemValue(kRangeBottom) > h ? h : RoundedItem(kRangeBottom);
    b->firstCol = GetDItemValue(kRangeLeft) > w ? 1 : RoundedItem(kRangeLeft);
    b->lastCol = GetDItemValue(kRangeRight) > w ? w : RoundedItem(kRangeRight);
  } else {
    b->firstRow = 1;
    b->lastRow = h;
    b->firstCol = 1;
    b->lastCol = w;
  }
  if (DlgColorSlotsRec* slots = DlgColorSlots(); slots != nullptr) FromRgb(slots->slot[1], b->outRec);
  const int16_t mode = On(kMode1) ? 1 : On(kMode2) ? 2 : 3;
  const int32_t bright = BrightnessOfItem(static_cast<int16_t>(std::trunc(GetDItemValue(kBrightness))));
  // Brightness at its highest, 1023, with mode 3 gives 4095, well within the 16 bits of the field.
  b->outCode = static_cast<uint16_t>(bright * 4 + mode);
  b->scanMode = 1;
  b->bandLines = 1;
}

// ---- Page 4 ----

int16_t MethodCodeNow() {
  // The memory page needs the choice as it stands on page 1, which reaches the working copy only
  // when the dialog ends. The copy serves when no radio is on.
  for (int i = 0; i < 4; ++i) {
    if (On(kMethodItems[i])) return kMethodCodes[i];
  }
  return gWork->colourCacheRun;
}
int16_t LevelCodeNow() {
  for (int16_t i = 0; i < 4; ++i) {
    if (On(static_cast<int16_t>(kLevel1 + i))) return static_cast<int16_t>(i + 1);
  }
  return gWork->oversample;
}

// The buffer is counted as 4 bytes a pixel and rounded to the nearest kilobyte: 800 by 600 gives
// 1920000 bytes, shown as 1875. For a part both edges belong to the range, hence the + 1; rows 101
// to 200 of columns 1 to 400 give 160000 bytes, shown as 156.
void FillRenderMemoryTexts() {
  double bytes = 0;
  if (On(kPart)) {
    bytes = std::trunc((GetDItemValue(kRangeRight) - GetDItemValue(kRangeLeft) + 1) * 4) *
            (GetDItemValue(kRangeBottom) - GetDItemValue(kRangeTop) + 1);
  } else {
    bytes = std::trunc(GetDItemValue(kPixWidth) * 4) * GetDItemValue(kPixHeight);
  }
  SetNumText(kBuffer, "%.0f", std::trunc((bytes + 512) / 1024));
  // Text 3 is for neither option chosen, text 1 for a model that is ready for the chosen ones and
  // text 2 for one that is not.
  const bool a = On(kSourceAOpt), bOpt = On(kSourceBOpt);
  if (!a && !bOpt) SetListText(kReadyText, 3);
  else SetListText(kReadyText, gSources.modelReadyForOptions(a, bOpt) ? 1 : 2);
  uint32_t partition = 0, freeBytes = 0, disk = 0;
  // When the process information cannot be had, the size is replaced by a text, while the free
  // memory is still shown from the simpler source.
  if (GetMemoryInfo(&partition, &freeBytes, &disk, true)) {
    SetNumText(kPartition, "%-6.0f", std::floor((partition + 512.0) / 1024));
    SetNumText(kFreeMem, "%-6.0f", std::floor((freeBytes + 512.0) / 1024));
  } else {
    SetListText(kPartition, 4);
    SetNumText(kFreeMem, "%-6.0f", std::floor((freeBytes + 512.0) / 1024));
  }
  SetNumText(kDiskFree, "%-6.1f", (disk + 52428.0) / 1048576);
}

void EstimateRenderMemory() {
  const bool a = On(kSourceAOpt), bOpt = On(kSourceBOpt);
  // The alert informs and does not stop the work: the estimate is made after it is closed.
  if ((a || bOpt) && !gSources.modelReadyForOptions(a, bOpt)) {
    OpenDlg(1950, kPlaceAlert);
    tb::NoteAlert(1950, GetDlgFilter());
    CloseDlg();
  }
  int32_t further = 0;
  const int32_t bytes = gSources.estimateMemory(
      static_cast<int16_t>(std::trunc(GetDItemValue(kPixWidth))), static_cast<int16_t>(std::trunc(GetDItemValue(kPixHeight))),
      gWork->firstRow, gWork->lastRow, gWork->bandLines, MethodCodeNow(), LevelCodeNow(), a || bOpt, On(kOption1),
      On(kOption7), &further);
  // Tested before the conversion to kilobytes, since a negative number is a sign and not an
  // amount.
  if (bytes < 0) {
    SetListText(kEstimateKB, 4);
    SetListText(kEstimateMore, 4);
    return;
  }
  SetNumText(kEstimateKB, "%.0f", std::trunc((bytes + 512.0) / 1024));
  SetNumText(kEstimateMore, "%.0f", static_cast<double>(further));
}

int16_t RenderMemoryPageLoop() {
  FillRenderMemoryTexts();
  return RunPage(4, [](int16_t hit) {
    if (hit == kEstimate) EstimateRenderMemory();
  });
}

// The page function of a page: its items shown on entry and hidden again when it is left for another.
int16_t RunPageOf(int16_t page) {
  if (page == 2) return RenderSizePage();  // shows and hides its own items
  // Filled while the page is still hidden, so that it does not appear with the figures of an
  // earlier visit.
  if (page == 4) FillRenderMemoryTexts();
  ShowPage(page, true);
  int16_t item = 0;
  switch (page) {
    case 1: item = RenderOptionsPageLoop(); break;
    case 3: item = RenderRangePageLoop(); break;
    default: item = RenderMemoryPageLoop(); break;
  }
  // Ending the dialog needs no hiding, as the window closes; only a change of page does.
  if (item == kPagePopup) ShowPage(page, false);
  return item;
}

// The 3D window of the front window, else the default place of the plan's 3D window.
tb::Rect ThreeDWindowRect() {
  tb::Rect r{};
  tb::WindowPtr front = tb::FrontWindow();
  tb::WindowPtr win3d = front != nullptr ? Get3DWinFor(front, k3DWinKind) : nullptr;
  if (win3d != nullptr) r = GetWinDrawRect(win3d, 0);
  else GetDefaultWinRect(k3DWinKind, &r);
  return r;
}

}  // namespace

RenderSettingsSources& GetRenderSettingsSources() { return gSources; }
void ResetRenderSettingsSources() {
  gSources = kDefaultSources;
  gEngine = -1;
  gOwnEngineKind = -1;
}
int16_t RenderEngineIndex() { return EnginePosition(gSources.curRenderAddOn()); }
// The kept kind is returned only while the list still contains it, so a removed add-on falls back
// to -1, as the pop-up falls back to entry 1.
int16_t ChosenRenderAddOn() {
  const int16_t kind = gSources.curRenderAddOn();
  return EnginePosition(kind) >= 0 ? kind : -1;
}

// Maps the stored brightness to the item's scale with a square root on each side of 255, which is
// the middle value 100. So 105 gives 0 and 1023 gives 200; small steps near the middle become
// finer control there.
int16_t BrightnessItemOf(int32_t b) {
  if (b < 256) return static_cast<int16_t>(std::trunc(100 - 100 * std::sqrt((255 - b) / 150.0) + 0.5));
  return static_cast<int16_t>(std::trunc(100 + 100 * std::sqrt((b - 255) / 768.0) + 0.5));
}

int32_t BrightnessOfItem(int16_t c) {
  const double d = (c - 100) / 100.0;
  const double k = c <= 100 ? -150 : 768;
  return static_cast<int32_t>(std::trunc(d * d * k + 255.5));
}

// Returns true when the size of the process was found. Otherwise partition is 0 and freeBytes
// comes from FreeMem, but diskFree is filled in either way. The three pointers are written without
// a test and must not be null.
bool GetMemoryInfo(uint32_t* partition, uint32_t* freeBytes, uint32_t* diskFree, bool withProcessInfo,
                   bool writeReport) {
  *diskFree = GetFreeDiskSpace();
  *partition = 0;
  *freeBytes = static_cast<uint32_t>(std::max<int32_t>(tb::FreeMem(), 0));
  if (!withProcessInfo) return false;
  // The process's information: its size and the memory still free to it, in kilobytes.
  uint64_t sizeKB = 0, availKB = 0;
  // Where this file cannot be opened the loop does not run, the size stays 0 and the function
  // returns false below.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) sizeKB = std::strtoull(line.c_str() + 7, nullptr, 10);
  }
  std::ifstream meminfo("/proc/meminfo");
  for (std::string line; std::getline(meminfo, line);) {
    if (line.rfind("MemAvailable:", 0) == 0) availKB = std::strtoull(line.c_str() + 13, nullptr, 10);
  }
  if (sizeKB == 0) return false;
  // The results are 32 bits wide, so amounts of 4 GB and more are held at the largest value and do
  // not wrap round to a small one.
  const uint64_t size = std::min<uint64_t>(sizeKB * 1024, UINT32_MAX);
  *partition = static_cast<uint32_t>(size > 16384 ? size - 16384 : 0);
  *freeBytes = static_cast<uint32_t>(std::min<uint64_t>(availKB * 1024, UINT32_MAX));
  if (writeReport) {
    char line[600] = {};
    char folder[512] = {};
    if (GetFileRefPath(kDefaultFolderRef, true, folder) != 0) folder[0] = '\0';
    std::string name;
    std::ifstream comm("/proc/self/comm");
    std::getline(comm, name);
    std::snprintf(line, sizeof line, "%s%s", emu::PathForDisplay(folder).c_str(), name.c_str());
    PutReportLine(line);
    char text[256];
    // The sum is made in 64 bits, because adding 512 to a value held at the 32-bit maximum would
    // otherwise wrap to almost nothing.
    FormatIndStr(text, kStatsTextList, 3, "d", static_cast<int32_t>((uint64_t{*partition} + 512) >> 10));
    PutReportLine(text);
    FormatIndStr(text, kStatsTextList, 4, "d", static_cast<int32_t>((uint64_t{*freeBytes} + 512) >> 10));
    PutReportLine(text);
    FormatIndStr(text, kStatsTextList, 5, "d", static_cast<int32_t>((uint64_t{*diskFree} + 52428) / 1048576));
    PutReportLine(text);
  }
  return true;
}

void ReportMemory() {
  uint32_t partition = 0, freeBytes = 0, disk = 0;
  GetMemoryInfo(&partition, &freeBytes, &disk, true, true);
}

int16_t RenderOptionsPage() { return RunPageOf(1); }
int16_t RenderRangePage() { return RunPageOf(3); }
int16_t RenderMemoryPage() { return RunPageOf(4); }

// Another page number than 1 to 4 opens page 1. A failure to get the block, the dialog or the
// colour slots returns before any setting is touched, releasing what had been made up to then.
void DoRenderSettingsDlg(int16_t startPage) {
  if (startPage < 1 || startPage > kRenderPageCount) startPage = 1;
  EnvSettings* work = reinterpret_cast<EnvSettings*>(tb::NewPtrClear(sizeof(EnvSettings)));
  if (work == nullptr) return;
  tb::DialogPtr dialog = OpenPagedDlg(kRenderDlg, kRenderPageCount, kPlaceStored);
  if (dialog == nullptr) {
    tb::DisposePtr(reinterpret_cast<tb::Ptr>(work));
    return;
  }
  if (!AllocDlgColorSlots()) {
    CloseDlg();
    tb::DisposePtr(reinterpret_cast<tb::Ptr>(work));
    return;
  }
  SetDItemValue(kPagePopup, false, startPage);
  SetupEnginePopup();

  const tb::Rect win = ThreeDWindowRect();
  const int32_t w = win.right - win.left, h = win.bottom - win.top;
  // Height over width of the 3D window, handed to the size page: 800 by 600 gives 0.75. An empty
  // rectangle gives 1, which avoids a division by zero.
  const double aspect = w > 0 && h > 0 ? static_cast<double>(h) / w : 1.0;

  GetEnvSettings(work);
  // The settings may come from a plan file or the preferences: made safe before they drive items.
  SanitizeEnvSettings(work);
  // Must come before the setup calls, since the options and range pages load their items from this
  // pointer.
  gWork = work;
  SetupRenderOptionsPage();
  SetupRenderSizePage(work, aspect, win);
  // Page 4 has no setup function, as its texts are filled on entry, so its items are hidden here.
  for (int16_t i = kPageFirst[4]; i <= kPageLast[4]; ++i) HideDItem(i, true);
  SetupRenderRangePage();
  ShowDlg();
  ClearPendingItems();
  ClearDItemsChanged();

  int16_t item = 0;
  while (item != kOK && item != kCancel && item != kShowLast) {
    item = RunPageOf(static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kPagePopup), 1, kRenderPageCount)));
  }
  // Item 112 stores the settings just as OK does. All three Apply functions read items and
  // therefore run before CloseDlg; on Cancel the copy is dropped unread.
  if (item == kOK || item == kShowLast) {
    ApplyRenderOptionsPage(work);
    ApplyRenderSizePage(work);
    ApplyRenderRangePage(work);
    SetEnvSettings(*work);
  }
  CloseDlg();
  gWork = nullptr;
  tb::DisposePtr(reinterpret_cast<tb::Ptr>(work));
  DisposeRenderSizePage();
  // Shown last, when the dialog is closed and the working copy released.
  if (item == kShowLast) gSources.showLastRenderImage();
}
