// Pen colours: the colour of a pen attribute, the pen as the QuickDraw foreground colour, and
// whether drawing goes to a target that is not a screen window.
//
// Pens 1 to 99 are pen attributes (kind 4) with their RGBColor at record offset 52. Pens 100 and 101
// are the program's two colours chosen in the colour settings. The current foreground pen is the pen
// last set by SetPenFore; setting it again does not touch the port.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

constexpr int16_t kFirstProgramPen = 100;
constexpr int16_t kLastProgramPen = 101;

// The colour of pen 1 .. 99 from its record: 0. All components 65535 and -1111 for any other pen or
// a pen without a record. The 3D engine reads pen colours through this one as well.
int16_t GetPenColor(int16_t pen, tb::RGBColor* color);

// The pen (1 to 99) whose largest component difference to the colour is smallest; the lower pen
// wins a tie; a pen without a record counts as white. The model's and the drawing's nearest pen.
int16_t FindNearestPen(const uint16_t rgb[3]);

// The colour a pen is drawn in: true with the colour of pens 1 to 99 with a record and of pens 100 and
// 101; false (black) for every other pen.
bool ResolvePenColor(int16_t pen, tb::RGBColor* color);
// Makes the pen the port's foreground colour: nothing when it is the current pen already, below 1 or
// during the extent pass. Black when everything is drawn black, for pens above 101 and for a pen
// without a record; pens 100 and 101 their program colours; other pens their record's colour. Reads
// the pen table (plandraw/pen_table.h) while a redraw has it loaded.
void SetPenFore(int16_t pen);
// The pen last set by SetPenFore (0 after a reset).
int16_t GetCurPenFore();
// Forgets the current pen, so that the next SetPenFore sets the port again (after the port's colour
// was changed by other means).
void ForgetPenFore();

// The program colours of pens 100 and 101 (other pens are ignored).
void SetProgramPenColor(int16_t pen, const tb::RGBColor& color);
void GetProgramPenColor(int16_t pen, tb::RGBColor* color);

// True when drawing goes to target 4, 5, 6 or 7 (export and capture), or during the extent pass.
bool IsSpecialDrawTarget();

// No current pen; both program colours black.
void ResetPenColours();
