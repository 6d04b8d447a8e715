// The controls the editor places on the selected row of its parameter list: the type pop-up (147),
// the attribute pop-ups of material, line type, fill and pen parameters (148 to 151), the check box
// of a boolean (152) and the value-list pop-up of objects (154); and the drag of a user row to
// another place in the list.
//
// The controls lie over the list; a hidden one waits below the window (vertical place 2000). Works
// on the current editor (library/editor/lib_edit_rec.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// The parameter type a type pop-up item stands for (2 for an unknown item) and the item of a type
// (0 for a type the pop-up does not offer).
int16_t ParTypeOfPopupItem(int16_t item);
int16_t PopupItemOfParType(int16_t type);
// The row control (148 to 152, 154) of a parameter type; 0 for a type without one.
int16_t RowControlOfType(int16_t type, int16_t partKind);

// Places the controls on a row (the type pop-up unless keepControls; the row's own control always)
// or, for -1, the separator and fixed rows, puts them away.
void PlaceRowControls(int16_t row, bool keepControls);
void HideRowControls();
// Draws the controls that lie on the list (after the list was drawn).
void DrawRowControls();
// The row control (147 to 152, 154) shown under a window point; 0 when none.
int16_t RowControlAt(tb::Point local);
// A click on a row control: tracks it and applies the choice.
void ClickRowControl(int16_t id, tb::Point local);
// The type pop-up's choice made the selected row's type (the value starts again at 0).
void ChangeParType();
// The value of a row control (148 to 152, 154) stored into the selected row's parameter.
void ApplyRowControl(int16_t id);
// Fills the value-list pop-up from the part's value-list script for the selected row.
void FillValueListPopup();
// Follows the mouse while the button stays down with a user row (a press on its drag strip) and
// moves the row to the user row under it; the records follow the new row order.
void DragParRow(int16_t row, tb::Point local);
// The part's records rewritten in row order (offsets renumbered); false (and nothing changed) when
// the rows do not account for every record.
bool ReorderParsByRows();
