// Text on the plotter: how a plan text becomes pen strokes.
//
// The plotter's own font (id -1) is handed to the driver as a label. A system font is reproduced as
// the font substitution table says (output/font_registry.h): by the plotter's font, by a vector font
// stretched to the text's width on screen, or as outline text (output/outline_text.h), filled when
// the text is tall enough against the pen. A Japanese or Korean text with double-byte characters in
// a vector substitute is sized so that those characters take their share of the width on screen
// (the share their own width has), its single-byte characters stretched over the rest; a
// double-byte character counts as one character. The same outline machinery turns a text into
// polygons for the script host (host mode).
//
// Lengths and positions are plot units (full-size millimetres of the plot run), angles radians; a
// slant of pi/2 is upright. All strokes go through PlotLine, PlotDot and PlotPolygon, which stop
// sending once the drawing's abort flag or the user-break flag is set, and set the abort flag when
// the plotter fails.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Where text strokes go: the plot run's primitives unless replaced (null entries keep them).
struct TextStrokeOut {
  int16_t (*line)(double x1, double y1, double x2, double y2);
  int16_t (*dot)(double x, double y, double radius);
  // Points (x, y doubles numbered from 1) and contour ends (int32, contourCount + 1 entries).
  int16_t (*polygon)(int32_t contourCount, tb::Handle points, tb::Handle ends, int16_t percent);
  int16_t (*textAttr)(double direction, double slant, double size, double charWidth);
  int16_t (*label)(const char* text, double x, double y);
};
void SetTextStrokeOut(const TextStrokeOut& out);
void ResetTextStrokeOut();

void PlotLine(double x1, double y1, double x2, double y2);
void PlotDot(double x, double y, double radius);
// Sends a filled glyph polygon (to the script host in host mode) and disposes both handles.
void PlotPolygon(int32_t contourCount, tb::Handle points, tb::Handle ends);
bool TextHostMode();

// One line of text. size is the cap height; charWidth and spacing serve the plotter's and the
// vector fonts; hatchFactor times penWidth spaces the hatch strokes of filled outline text.
void PlotText(const char* text, int16_t style, double x, double y, int16_t font, uint8_t face, bool proportional,
              double size, double charWidth, double spacing, double angle, double slant, double hatchFactor,
              double penWidth);
// Outline text of width W (the whole text's width in its system font); false when the text cannot
// be drawn as outlines in host mode.
bool PlotOutlineString(const char* text, int16_t style, double x, double y, int16_t font, uint8_t face, double size,
                       double angle, double width, double hatchPenWidth, double tolerance, bool fill, bool smooth);
// One run of the text in its font: outline text, or the traced pixels for a font without outlines;
// the pen position advances by the run's width.
void CPlotOLText(const char* run, int16_t font);
// A text of a font without outlines traced from its pixels: drawn off screen at the largest of the
// font's real sizes whose pixel spans a stroke step (0.8 pen widths), each run of black pixels of
// a row becoming strokes that fill the pixel's height, stretched to runWidth, turned by angle about
// (x, y). With smooth, the strokes of a run whose outline goes on diagonally reach out along the
// diagonal. Nothing for a pen width that is not positive.
void PlotRasterText(int16_t font, uint8_t face, const char* text, double x, double y, double angle, double size,
                    double runWidth, double penWidth, bool smooth);
// Text in the plotter's own font.
void PlotDeviceText(const char* text, double x, double y, double size, double charWidth, double angle, double slant);
// The text as filled glyph polygons for the script host (SetText3DAnchor, then MakeGlyph3D per
// glyph); 0, or -1111 when the font has no outlines.
int16_t TextToOutlinePolygons(const char* text, int16_t font, uint8_t face, double size, double tolerance);
