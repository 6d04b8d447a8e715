// Small services that every element tool uses around its point input and its record creation: the
// two input indicators of the Info box, the undo-step brackets of a tool command, the automatic
// grouping of the elements one command makes, the counting up of element ID texts, and a few marks
// drawn at points (the end mark, the input's fixed point as a snap target, a cross, a pixel line).
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// The two input indicators (Info box items 7 and 8): each item is redrawn only when its state changes.
void SetInputIndicators(int16_t first, int16_t second);
bool InputIndicatorOn(int index);  // 0 the first, 1 the second

// The colour-feedback flag of the input feedback: the marks that draw in white read it.
uint8_t& ColourFeedback();

// The undo step of a tool command: the redo part dropped and the begin marker logged; closed at the
// end. A command that ran out of memory (MemFullFlag) beeps, empties the selection and is undone and
// dropped as a whole.
void BeginToolStep(int16_t commandId);
void EndToolStep(int16_t commandId);
// One element change as a whole undo step whose command id is its change code.
void LogOneChangeStep(int16_t code, int32_t index);

// Automatic grouping of the elements one command makes: on only when the plan's grouping option is
// set, on is true and the front window is the floor plan (kind 20) or a section (kind 22). The first
// element gets a new group id; when the command made a single element of a kind that stands alone
// (wall, line, arc, circle, Wall2), it is ungrouped again, and otherwise the group's record is made.
void BeginAutoGroup(int16_t unused1, int16_t unused2, bool on);
void SetNewElemGroup(ElemHead* rec);
void EndAutoGroup();
int32_t AutoGroupId();

// Counts the number in an element ID text up by one in place (W-12 to W-13, W-19 to W-20, A9 to A0,
// 12b to 13b); the text never grows. Nothing in windows of kinds 21, 23 and 24 or while unique ids
// are off.
void IncElemIdText(char* text);
// The same counter under the name the library's tool records use for it.
inline void IncrIdText(char* text) { IncElemIdText(text); }
// Advances the element id text of a library-part tool's default record (IncrIdText).
void IncrLibDefaultId(int16_t id);
// Clears size bytes of dst and copies at most size - 1 characters of src: dst is always terminated.
void CopyStrMax(char* dst, const char* src, int32_t size);

// The end mark: a small inverted round rectangle at a point. With a point it remembers it; with null
// it works on the remembered point, only while the mark is shown. toggle flips the shown flag when the
// mark was drawn; a point beyond the view's pixel limit draws nothing.
void ToggleEndMark(const Coord* pt, bool toggle);
bool IsEndMarkShown();
// The input's fixed point registered in the snap grid (kind 34, sub-index 1, index 1), so the cursor
// can snap back to it: toggle flips the registration; with null and nothing registered nothing happens.
void ToggleInputSnapPoint(const Coord* pt, bool toggle);
bool IsInputSnapPointOn();
// A line between two pixels, white when the colour-feedback flag is set.
void DrawPixLine(const tb::Point* p1, const tb::Point* p2);
// A circle and a cross of 12 pixels at a pixel point, white when the colour-feedback flag is set.
void DrawCrossMark(tb::Point pt);
// The mark of a picked tangent line: a circle of 9 x 9 pixels with three short strokes from its
// centre, white when the colour-feedback flag is set.
void DrawTangentMark(tb::Point pt);
