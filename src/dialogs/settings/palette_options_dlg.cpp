/*
 * Lets the user edit ten palette settings and moves them between the dialog, the palettes and a
 * stored block. All paths share one array whose order is fixed: row i of kOptionItems shows and
 * reads values[i], and the get and set functions use the same positions. The dialog works on a
 * copy, which is applied only after OK, once the dialog has closed; then the changed palettes are
 * reopened.
 */
#include "dialogs/settings/palette_options_dlg.h"

#include <cstring>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "dialogs/modal_loop.h"
#include "windows/info_box.h"
#include "windows/palettes.h"

namespace {

// One value of the record: a check box, or a group of radios with the value each stands for.
struct OptionItems {
  int16_t check;      // 0: the value is chosen by radios
  int16_t radios[3];  // 0 ends the group
  int16_t radioValues[3];
};

// The rows must keep the order of InfoBoxOptions::values. The views group lists its radios as 0,
// 2, 1, so a radio's position is not its value.
constexpr OptionItems kOptionItems[10] = {
    {kPalCoordLarge, {}, {}},
    {0, {kPalCoordLayout0, kPalCoordLayout1, 0}, {0, 1, 0}},
    {kPalToolLarge, {}, {}},
    {0, {kPalToolOneColumn, kPalToolTwoColumns, 0}, {0, 1, 0}},
    {kPalCtlLarge, {}, {}},
    {0, {kPalCtlLayout0, kPalCtlLayout1, 0}, {0, 1, 0}},
    {kPalViewsLarge, {}, {}},
    {0, {kPalViewsBoth, kPalViewsList, kPalViewsPreview}, {0, 2, 1}},
    {kPalInfoLarge, {}, {}},
    {0, {kPalInfoNoPrompt, kPalInfoPrompt, 0}, {0, 1, 0}},
};

// The label beside each radio and the radio it chooses.
constexpr int16_t kLabelRadios[][2] = {{15, kPalToolOneColumn}, {16, kPalToolTwoColumns}, {17, kPalCoordLayout0},
                                       {18, kPalCoordLayout1},  {19, kPalCtlLayout0},      {20, kPalCtlLayout1},
                                       {28, kPalViewsBoth},     {29, kPalViewsList},       {30, kPalViewsPreview},
                                       {35, kPalInfoNoPrompt},  {36, kPalInfoPrompt}};

// A value a group has no radio for shows the group's first radio.
void ShowValue(const OptionItems& o, int16_t value) {
  if (o.check != 0) {
    SetDItemValue(o.check, false, value != 0 ? 1 : 0);
    return;
  }
  // For the views group, value 1 selects the third radio; an unknown 5 would keep the first.
  int16_t chosen = o.radios[0];
  for (int k = 0; k < 3 && o.radios[k] != 0; ++k) {
    if (o.radioValues[k] == value) chosen = o.radios[k];
  }
  // Sets the whole group, so exactly one radio is on afterwards.
  for (int k = 0; k < 3 && o.radios[k] != 0; ++k) SetDItemValue(o.radios[k], false, o.radios[k] == chosen ? 1 : 0);
}

int16_t ReadValue(const OptionItems& o) {
  if (o.check != 0) return GetDItemValue(o.check) != 0 ? 1 : 0;
  for (int k = 0; k < 3 && o.radios[k] != 0; ++k) {
    if (GetDItemValue(o.radios[k]) != 0) return o.radioValues[k];
  }
  // With no radio on, the first one's value is taken, matching what ShowValue does with an unknown
  // value.
  return o.radioValues[0];
}

// A click on a label chooses its radio (and so clears the others of the group) when it is off.
void ChooseRadioOfLabel(int16_t item) {
  for (const auto& pair : kLabelRadios) {
    if (pair[0] != item || GetDItemValue(pair[1]) != 0) continue;
    for (const OptionItems& o : kOptionItems) {
      for (int k = 0; k < 3 && o.radios[k] != 0; ++k) {
        // Passing the radio's value to ShowValue also turns its neighbours off: label 29 leads to
        // kPalViewsList, which stands for 2.
        if (o.radios[k] == pair[1]) ShowValue(o, o.radioValues[k]);
      }
    }
  }
}

int16_t Bit(int16_t value) { return value != 0 ? 1 : 0; }

}  // namespace

InfoBoxOptions GetInfoBoxOptions() {
  const PaletteSettings& p = GetPaletteSettings();
  const InfoBoxLook& info = InfoBoxPaletteLook();
  return InfoBoxOptions{{p.coordFont, p.coordLayout, p.toolIcons, p.toolLayout, p.ctlFont, p.ctlLayout, p.viewsA,
                         p.viewsB, info.large, info.promptLine}};
}

void SetInfoBoxOptions(const InfoBoxOptions& options) {
  // Values may come from a stored block, so each is brought into range here: a flag of 7 becomes
  // 1, and a views value of 5 becomes 0.
  const int16_t* v = options.values;
  PaletteSettings& p = GetPaletteSettings();
  p.coordFont = Bit(v[0]);
  p.coordLayout = Bit(v[1]);
  p.toolIcons = Bit(v[2]);
  p.toolLayout = Bit(v[3]);
  p.ctlFont = Bit(v[4]);
  p.ctlLayout = Bit(v[5]);
  p.viewsA = Bit(v[6]);
  p.viewsB = v[7] >= 0 && v[7] <= 2 ? v[7] : int16_t{0};
  // The last two values belong to the info box and are kept apart from the palette settings.
  SetInfoBoxPaletteLook(InfoBoxLook{static_cast<uint8_t>(Bit(v[8])), static_cast<uint8_t>(Bit(v[9]))});
}

void PackInfoBoxOptions(uint8_t block[kInfoBoxOptionsSize]) {
  // The block is the array's raw bytes, so changing the order or type of the values changes the
  // stored form; the assertion guards only the size.
  const InfoBoxOptions now = GetInfoBoxOptions();
  static_assert(sizeof now.values == kInfoBoxOptionsSize);
  std::memcpy(block, now.values, kInfoBoxOptionsSize);
}

bool UnpackInfoBoxOptions(const uint8_t* data, int32_t size) {
  // A block of any other size is refused whole and the present settings stay.
  if (data == nullptr || size != kInfoBoxOptionsSize) return false;
  InfoBoxOptions stored{};
  std::memcpy(stored.values, data, kInfoBoxOptionsSize);
  SetInfoBoxOptions(stored);
  return true;
}

bool DoPaletteOptionsDlg() {
  if (OpenDlg(kPaletteOptionsDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  const InfoBoxOptions now = GetInfoBoxOptions();
  for (int i = 0; i < 10; ++i) ShowValue(kOptionItems[i], now.values[i]);
  ClearPendingItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal(ChooseRadioOfLabel, [](int16_t) {});
  InfoBoxOptions chosen{};
  if (hit == 1) {
    // The items must be read before CloseDlg.
    for (int i = 0; i < 10; ++i) chosen.values[i] = ReadValue(kOptionItems[i]);
  }
  CloseDlg();
  if (hit != 1) return false;
  // The settings are stored first, so that the palettes reopen with the new ones.
  SetInfoBoxOptions(chosen);
  ReopenChangedPalettes();
  return true;
}
