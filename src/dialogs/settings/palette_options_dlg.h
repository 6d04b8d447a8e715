// The palette options (dialog 699, Palettes > Palette Options): the size and layout of the toolbox,
// the coordinate box and the control box, of the QuickViews palette and of the Info box. The ten
// values are the palettes' own settings (windows/palettes.h PaletteSettings and windows/info_box.h
// InfoBoxLook); every open palette whose settings changed is opened again with its new dialog.
#pragma once

#include <cstdint>

constexpr int16_t kPaletteOptionsDlg = 699;

// Items of dialog 699. Each radio has a label beside it; a click on the label chooses the radio.
enum : int16_t {
  kPalToolLarge = 6,        // check: large toolbox icons
  kPalCoordLarge = 7,       // check: large coordinate box
  kPalCtlLarge = 8,         // check: large control box
  kPalToolOneColumn = 9,    // radios: the toolbox in one column (9) or two (10)
  kPalToolTwoColumns = 10,
  kPalCoordLayout0 = 11,    // radios: the coordinate box's first (11) or second (12) layout
  kPalCoordLayout1 = 12,
  kPalCtlLayout0 = 13,      // radios: the control box's first (13) or second (14) layout
  kPalCtlLayout1 = 14,
  kPalViewsLarge = 24,      // check: large QuickViews palette
  kPalViewsBoth = 25,       // radios: list and preview (25), the list only (26), the preview only (27)
  kPalViewsList = 26,
  kPalViewsPreview = 27,
  kPalInfoLarge = 32,       // check: large Info box
  kPalInfoNoPrompt = 33,    // radios: without (33) or with (34) the prompt line
  kPalInfoPrompt = 34,
};

// The ten values in the order the dialog keeps them: the coordinate box's size and layout, the
// toolbox's, the control box's, the QuickViews palette's (layout 0 both, 1 the preview, 2 the list)
// and the Info box's size and prompt line.
struct InfoBoxOptions {
  int16_t values[10];
};
InfoBoxOptions GetInfoBoxOptions();
// Stores the values into the palettes' settings (each kept to the values its palette knows).
void SetInfoBoxOptions(const InfoBoxOptions& options);
// The record as the preferences keep it: the ten values in this machine's byte order. A stored
// block of another size is refused (false); stored values are kept to those the palettes know.
constexpr int32_t kInfoBoxOptionsSize = 20;
void PackInfoBoxOptions(uint8_t block[kInfoBoxOptionsSize]);
bool UnpackInfoBoxOptions(const uint8_t* data, int32_t size);

// Loads the items, runs until OK or Cancel and, on OK only, stores every value and opens again the
// palettes whose settings changed. True on OK.
bool DoPaletteOptionsDlg();
