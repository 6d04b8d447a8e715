// Drawing and measuring text in the current port.
//
// Text is Windows-1252 bytes drawn from the pen location along the baseline in the port's font,
// face, size and text mode (srcOr by default; srcCopy also fills the cells' background), and the pen
// moves on by the text's width. Widths are whole pixels unless fractional widths are on; spExtra is
// added to every space and chExtra (CharExtra, kept in the port as 4.12 fixed point) to every
// character, as extra room after it. Measuring and drawing go through the port's text bottlenecks (txMeasProc,
// textProc) when it has them. Styles: bold and italic come from the font; underline, outline,
// shadow, condense and extend are drawn around the glyphs.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

void TextFont(int16_t font);
void TextFace(StyleParameter face);
void TextMode(int16_t mode);
void TextSize(int16_t size);
void SpaceExtra(Fixed extra);
void CharExtra(Fixed extra);
void DrawChar(int16_t ch);
void DrawString(ConstStringPtr s);
void DrawText(const void* textBuf, int16_t firstByte, int16_t byteCount);
int16_t CharWidth(int16_t ch);
int16_t StringWidth(ConstStringPtr s);
int16_t TextWidth(const void* textBuf, int16_t firstByte, int16_t byteCount);
void GetFontInfo(FontInfo* info);
void MeasureText(int16_t count, const void* textAddr, void* charLocs);

// The layer's own: the advance of every byte value in the current port's font, face and size, the
// extras included, in 1/64 pixel. A run's width is (sum + 32) / 64, as TextWidth measures it when the
// port has no measuring bottleneck. All zero without a port.
void GetCharAdvances(int32_t advances[256]);
// The angle at which text is drawn (the emulation's TextAngle): radians counter-clockwise about the
// pen, the baseline along (cos a, -sin a); the glyphs are rendered upright and their image turned.
// The pen then moves along the turned baseline. 0 (the start) draws upright text.
void SetTextDrawAngle(float angle);
float GetTextDrawAngle();

}  // namespace tb
