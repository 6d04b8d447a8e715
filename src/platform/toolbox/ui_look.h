// The look of menus, controls and dialogs: the Windows system colours and 3D edges drawn with
// QuickDraw into the current port. Used by the Menu, Control and Dialog Manager modules.
#pragma once

#include <string>

#include "platform/toolbox/quickdraw_types.h"

namespace tb::look {

RGBColor SysColor(int index);  // a system colour index of GetSysColor
void ForeSys(int index);
void BackSys(int index);
void FillSys(const Rect& r, int index);
// A 2-pixel 3D edge inside r: raised (buttons, menus) or sunken (fields, boxes).
void Edge3D(const Rect& r, bool raised);
// A 1-pixel frame inside r in a system colour.
void FrameSys(const Rect& r, int index);
// The check mark glyph centred in box, in the foreground colour.
void DrawCheckGlyph(const Rect& box);
// A filled triangle centred in box pointing 0 up, 1 down, 2 left, 3 right, size pixels wide.
void DrawArrowGlyph(const Rect& box, int direction, int size);
// The box of a pop-up (a sunken field with the drop-down button at its right, shown pressed or
// raised, dimmed or live); the field left of the button, where the choice is shown.
Rect DrawPopupBox(const Rect& box, bool dimmed, bool pressed);
// Text in the current font, from (h, baseline v); a length of 255 bytes at most.
void DrawTextAt(const std::string& text, int16_t h, int16_t v);
int16_t TextWidthOf(const std::string& text);
// The standard font of menus and dialogs: font 0 at 12 points, plain.
void UseSystemFont();
// Ascent of the current font, and the baseline that centres one line in r.
int16_t BaselineIn(const Rect& r);

}  // namespace tb::look
