// The fill types dialog: the 8 x 8 screen pattern of each fill (attribute kind 3), its hatch
// spacing and angle, whether the spacing is a model or a paper length, and two flag bits; with a
// live preview of the hatch, and fills duplicated, renamed and deleted.
#pragma once

#include <cstdint>

// Runs the dialog (dialog 1994) over the live fills; Cancel puts every fill back as it was.
void DoFillsDlg();
// The zoom of the preview pop-up's entry: 1 -> 4, 2 -> 2, 3 -> 1, 4 -> 0.5, 5 -> 0.25.
double FillZoomFactor(int16_t entry);
// The unit name of a length unit kind: kinds 1 to 3 their names (string list 528), others empty.
void FillUnitName(int32_t unitKind, char* text);
// Whether the hatch of a fill record (bounded by its length) would draw its lines at least 2 pixels
// apart at the zoom, pixel the model length of one pixel and denom the plan's scale denominator.
bool FillHatchDrawable(const char* rec, double zoom, double pixel, double denom);
