// The editor window's items by their logical ids (101 to 169): each part kind's layout is a row of
// the item table, whose n-th id is dialog item n of that layout's editor dialog
// (resources/national/lib_editor.txt). The editor code names items only by logical id.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

// The logical ids the editor code uses.
enum EdItem : int16_t {
  kEdSubWinPopup = 101,
  kEdLayerPopup = 102,
  kEd3DOptionBox = 103,
  kEdABButton = 104,
  kEdProjectButton = 105,
  kEdCheckButton = 106,
  kEdDescrCol = 107,
  kEdValueCol = 108,
  kEdTypeCol = 109,
  kEdOptBox = 110,
  kEdOptLabel = 111,
  kEdListArea = 112,
  kEdStatic113 = 113,
  kEdLampSlider = 114,
  kEdLampSwatch = 115,
  kEdLampBox = 116,
  kEdRadio1Set = 120,
  kEdRadio1SetLabel = 121,
  kEdRadio1Clear = 122,
  kEdRadio1ClearLabel = 123,
  kEdIcon1 = 127,
  kEdIcon3 = 129,
  kEdRadio2First = 130,
  kEdRadio2Last = 132,
  kEdNominal0 = 133,
  kEdNominal3 = 134,
  kEdNominal4 = 135,
  kEdNominal2 = 136,
  kEdNominal1 = 137,
  kEdNewButton = 140,
  kEdDeleteButton = 141,
  kEdSeparator1 = 143,
  kEdSeparator2 = 144,
  kEdNameCol = 146,
  kEdTypePopup = 147,
  kEdValueListPopup = 154,
  kEdLabelFirst = 160,
  kEdLabelKind = 165,
  kEdTitleFirst = 166,
  kEdTitleLast = 169,
};

// The layout of a part kind: 0 doors and windows (1, 2), 1 objects (3, 7), 2 lamps (4), 3 rooms
// (6), 4 property-script parts (8 to 12); -1 for any other kind (no items).
int16_t EdLayoutOf(int16_t partKind);
// The dialog item of a logical id in a part kind's layout (0 when the layout has none) and the
// logical id of a dialog item (0 when none).
int16_t EdItemToDItemOf(int16_t partKind, int16_t id);
int16_t DItemToEdItemOf(int16_t partKind, int16_t item);
// The same for the current editor's part kind.
int16_t EdItemToDItem(int16_t id);
int16_t DItemToEdItem(int16_t item);
// The item's rectangle in the current editor window; an empty rectangle when the layout lacks it.
void GetEdItemRect(int16_t id, tb::Rect* rect);
// The nominal-size slot (0 to 4) of a nominal-size field's id, -1 for another id.
int16_t EdNominalSlotOf(int16_t id);
int16_t EdNominalIdOf(int16_t slot);

// Justifications of DrawTextInBox.
constexpr int16_t kEdJustLeft = 0;
// Draws a text in the small font, plain, in the window colours. Unless noErase the box grown by 2
// is erased first; with widen a text wider than the box minus 2 widens the box equally to both
// sides; with ellipsis characters are dropped from the end and an ellipsis added until the text
// fits the box minus 2 (a box narrower than 3 pixels shows nothing).
void DrawTextInBox(const char* text, const tb::Rect& rect, int16_t just, bool noErase, bool widen, bool ellipsis);
