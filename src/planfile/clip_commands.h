// The clipboard commands of the plan-type windows: Cut, Copy and Clear of the selection (the Edit menu
// and the Delete key reach them through PlanEditCmd) and Paste of the clipboard's plan data.
#pragma once

#include <cstdint>

constexpr int16_t kCutCmd = 5;
constexpr int16_t kCopyCmd = 6;
constexpr int16_t kClearCmd = 8;

// command 5 Cut, 6 Copy, 8 Clear, on the selection of the plan-type window in front (with nothing
// selected, on the elements of the current story inside the drawn marquee). Copy puts the elements
// on the clipboard as plan data; Cut deletes them only when they reached the clipboard, and says so
// otherwise; Clear deletes them. In the calculation window (23) only Copy is carried out; in a window
// that is no plan-type window Clear deletes the selection and Cut and Copy do nothing.
void CutCopyClear(int16_t command);

// Paste in a plan-type window: the clipboard's plan data are merged into the plan as one undo step,
// placed by the user (a reference point and its new place; cancelling takes the paste back), and
// the new elements become the selection. Without plan data on the clipboard the stop alert says
// so; windows of other kinds beep.
void PasteClipboard();
