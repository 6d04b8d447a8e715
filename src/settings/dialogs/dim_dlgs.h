// The linear dimension settings dialog (1226) and its details dialog (1227); the format-code table,
// the details dialog and the dimension text block (pen, size, slant, font) serve the other
// dimension dialogs too.
//
// The dimension dialogs take one pointer per value: the dimension defaults are separate values,
// the four text values shared by every dimension tool. Each value changes only on OK.
#pragma once

#include <cstdint>

#include "settings/dialogs/settings_dlg_common.h"

// The format code of a dimension (0 .. 13) to its entry of the format pop-up, and back; a code above
// 13 shows entry 7, an entry outside 1 .. 14 gives code 8.
int16_t DimCodeToEntry(int32_t code);
int16_t DimEntryToCode(int32_t entry);
// The factor the details dialog shows the second size by, per format code (1 for other codes).
double DimFormatFactor(int32_t code);
// Dims every item from first to last of the current dialog.
void DimDItemRange(int16_t first, int16_t last);

// The text block of the dimension and label dialogs: a font pop-up, a slant field in degrees with
// its label (shown with the two fixed fonts) and an italic check box (shown with installed fonts).
struct DimTextItems {
  int16_t font;
  int16_t slant;
  int16_t slantLabel;
  int16_t italic;
};
// Fills the block from a font and a slant (radians); the font pop-up's entry.
int16_t SetUpDimTextItems(const DimTextItems& items, int16_t font, double slant);
// A hit on the font pop-up: moving between a fixed and an installed font swaps the slant field and
// the italic box (75 degrees with italic, else 90; italic when the slant is more than 10 degrees
// from upright). entry is the entry shown before and becomes the one shown now.
void DimTextFontHit(const DimTextItems& items, int16_t* entry);
// The slant on OK: the field's with a fixed font, else 75 degrees with italic and upright without;
// the stored slant when none of the three items changed.
double DimTextSlantOnOK(const DimTextItems& items, int16_t entry, double stored);
// The font on OK: the entry's, or the stored one when the entry names none.
int16_t DimTextFontOnOK(int16_t entry, int16_t stored);

// Dialog 1226. formatWord: bits 0-3 the format code, bits 4 and up the variant 0 .. 2; witnessKind
// 0 .. 3 (witnessLen3 goes with kind 3, witnessLen2 with kind 2); textSlant in radians (pi/2
// upright); modeCode 0 .. 2. fullEdit, textEdit and witnessEdit are the access a selection grants
// (the tool defaults pass count 0 and all three false).
struct DimSettingsVals {
  int16_t* formatWord;
  int16_t* auxPen;
  int16_t* linePen;
  int16_t* textPen;
  int16_t* witnessKind;
  double* witnessLen3;
  double* witnessLen2;
  double* secondSize;
  uint8_t* optionFlag;
  double* textSize;
  double* textSlant;
  int16_t* layer;
  int16_t* textFont;
  int16_t* extraValue;
  uint8_t* extraByte;
  int8_t* modeCode;
};
bool DimSettingsDlg(const DimSettingsVals& v, SettingsMask* mask, bool* redraw, int32_t count, int32_t editable,
                    bool fullEdit, bool textEdit, bool witnessEdit);

// Dialog 1227: the witness length of the kind (2 or 3), the second size scaled by the format's
// factor (shown with showSize), and the extra check box and value (either may be null: hidden).
bool DimDetailsDlg(double* length, double* secondSize, SettingsMask* mask, int16_t witnessKind, int16_t formatCode,
                   int16_t* extraValue, uint8_t* extraByte, bool showSize);

// The linear dimension tool's defaults in dialog 1226 (count 0).
void LinDimToolSettings();

// Dialog 1238, the angle dimension: as dialog 1226 without its option box and access flags, with an
// option and the text direction modeCode (1, 4, or 0 which other codes show too); witnessLen3 is not
// shown and written back as it is.
struct AngDimSettingsVals {
  int16_t* formatWord;
  int16_t* auxPen;
  int16_t* linePen;
  int16_t* textPen;
  int16_t* witnessKind;
  double* witnessLen3;
  double* witnessLen2;
  double* secondSize;
  double* textSize;
  double* textSlant;
  int16_t* layer;
  int16_t* textFont;
  uint8_t* option1;
  uint8_t* modeCode;
};
bool AngDimSettingsDlg(const AngDimSettingsVals& v, SettingsMask* mask, bool* redraw, int32_t count,
                       int32_t editable);
void AngDimToolSettings();

// Dialog 1257, the radial dimension: the format code (0 .. 13) and its variant, three pens, the
// second size (details dialog), the text block, the layer, an option, the text direction modeCode
// (1 horizontal, 2 vertical, 4 along the radius, which other codes show too) and a prefix text of at
// most 7 characters (prefix: 8 bytes).
struct RadDimSettingsVals {
  uint8_t* formatCode;
  uint8_t* formatVariant;
  int16_t* auxPen;
  int16_t* linePen;
  int16_t* textPen;
  double* secondSize;
  double* textSize;
  double* textSlant;
  int16_t* layer;
  int16_t* textFont;
  uint8_t* option1;
  uint8_t* modeCode;
  char* prefixText;
};
bool RadDimSettingsDlg(const RadDimSettingsVals& v, SettingsMask* mask, bool* redraw, int32_t count,
                       int32_t editable);
void RadDimToolSettings();
