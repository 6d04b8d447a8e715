// Outline text on the plotter: the glyphs of a TrueType font drawn as pen strokes.
//
// Each character's outline is fetched as a glyph stream (records of an int16 opcode and int16
// points in the font's units at its em size, y upwards), interpreted into straight segments
// (curves cut into chords by the curve tolerance), placed at the text's position, size, direction,
// width and italic slant, and drawn as contour lines. Filled text is hatched with parallel strokes
// spaced by the pen width, or, when the output fills polygons, sent as polygons: each outer contour
// with the contours inside it as its holes. Underlined text gets a band under it that is cut where
// glyph strokes cross it.
//
// Lengths and positions are plot units (full-size millimetres of the plot run); lines go through
// PlotLine, polygons through PlotPolygon (output/plot_text.h).
#pragma once

#include <cstdint>
#include <vector>

// Glyph stream opcodes: start a contour (x, y), line to (x, y), quadratic curve (control, end),
// cubic curve (two controls, end), close the contour, end of the glyph.
constexpr int16_t kGlyphMove = 1;
constexpr int16_t kGlyphLine = 2;
constexpr int16_t kGlyphQuad = 3;
constexpr int16_t kGlyphCubic = 4;
constexpr int16_t kGlyphClose = 5;
constexpr int16_t kGlyphEnd = 6;

// Face bits of outline text.
constexpr uint8_t kOLFaceBold = 1;
constexpr uint8_t kOLFaceItalic = 2;
constexpr uint8_t kOLFaceUnderline = 4;
constexpr uint8_t kOLFaceOutline = 8;  // outline style: never filled

// Glyph outlines of 0x80000 bytes or more are refused.
constexpr int32_t kMaxGlyphStreamBytes = 0x80000;

// The glyph stream writer. The glyph walk (base/glyph_outlines.h TTGlyphOutline) reports a character's
// outline through the core's outline hooks; these append it as records to the stream named by
// SetGlyphStreamTarget (which answers the stream named before), and drop it while none is named. A
// record that would bring the stream to kMaxGlyphStreamBytes with its end record is not appended.
std::vector<int16_t>* SetGlyphStreamTarget(std::vector<int16_t>* stream);
void GlyphStreamMoveTo(int16_t x, int16_t y);
void GlyphStreamLineTo(int16_t x, int16_t y);
void GlyphStreamQSpline(int16_t cx, int16_t cy, int16_t x, int16_t y);
void GlyphStreamClose();
void GlyphStreamEnd();

// Rewrites stream with the outline of a character (a code above 255: a double-byte character, lead
// byte x 256 + trail byte, of a font of the Japanese or Korean set) of the selected outline font; 0
// (also for a character without outline), or non-zero when the outline could not be fetched
// (stream then holds only the end record).
int16_t GetGlyphOutlineStream(int32_t code, std::vector<int16_t>* stream);

// What one character of outline text is made of, for tests of the interpretation: the glyph
// stream's segments placed for a text at (x, y) of em height size (the font's em is emUnits) along
// angle, with width factor and the italic slant; no font is needed. Lines go to PlotLine.
struct GlyphPlacement {
  double x = 0.0, y = 0.0;
  double size = 1.0;
  int32_t emUnits = 1;
  double angle = 0.0;
  double widthFactor = 1.0;
  bool italic = false;
  double tolerance = 0.0;
};
// Interprets one stream: draws its contour lines (unless noOutline) and returns the contours as
// point lists in glyph units after the slant (degenerate contours dropped).
std::vector<std::vector<double>> InterpretGlyphStream(const std::vector<int16_t>& stream, const GlyphPlacement& at,
                                                      bool noOutline);

// Plots a text as outlines: font of kind 'T' (others have no outline: 1), face bits as above, (x, y)
// the start of the baseline, size the em height, angle the direction, hatchPenWidth the spacing of
// hatch strokes, tolerance the chord deviation of curves, totalWidth the width the whole text takes
// (the glyphs are stretched to it), fill and whether the output fills polygons. 0, or 1 when the
// font or memory is not available.
int16_t PlotOutlineText(const char* text, int16_t font, uint8_t face, int16_t fontKind, double x, double y, double size,
                        double angle, double hatchPenWidth, double tolerance, double totalWidth, bool fill,
                        bool outputFillsPolygons);

// Forgets the faces' glyph streams and advances that outline text keeps (fetched again when used).
void ClearOutlineTextCache();

// The chord count of a curve whose control polygon is legs glyph units long at scale (plot units per
// glyph unit): 1 to 32; 32 when the tolerance is not positive.
int32_t CurveChordCount(double scale, double legs, double tolerance);
