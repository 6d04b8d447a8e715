// The pens and colours dialog: the colour and the line width of each pen (attribute kind 4). The
// user picks a pen in the palette of all pens, types its width in millimetres or points, and
// double-clicks the current pen to change its colour in the colour picker.
#pragma once

#include <cstdint>

// Runs the dialog (dialog 1232) over the live pens; Cancel puts every pen back as it was.
void DoPensDlg();
// Stores the width typed for the current pen (when it differs from the one shown by more than
// 0.0001 mm) and makes pen the current one. Also the settings library's pen-palette callback.
void SetDlgCurPen(int16_t pen);
// The unit's name in item 10 and the current width in item 8 in that unit.
void ShowPenWidthUnit();
// The colour picker for a pen; true when its colour was changed.
bool EditPenColor(int16_t pen);
// Compares the pens marked changed with their saved copies.
void CheckPenChanges(bool* colourChanged, bool* widthChanged);

// The unit of pen widths kept in the preferences: 0 millimetres, 1 points.
uint8_t& PenWidthUnit();
// Conversions between millimetres and points.
constexpr double kPointsPerMM = 2.8346456692913;
constexpr float kMMPerPoint = 0.35277778f;
// The pen the dialog starts with for a tool (the pen of the tool's defaults; 1 for a tool without).
int16_t ToolStartPen(int16_t tool);
