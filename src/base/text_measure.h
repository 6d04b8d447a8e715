// Measuring plan texts in model units and laying them out in boxes with their anchors, and the fonts
// of dialogs and palettes.
//
// A plan text's size is the height of its capital letters in millimetres of paper. Widths are
// measured on the current port at 48 points and scaled by size / (capital height at 48 points), so
// that results do not depend on the screen. Model lengths are paper millimetres times the drawing
// scale's metres per millimetre.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// A text block: its unrotated box, the box's corners turned about the anchor (BoxToCornersCW
// order), and its screen region (nil unless asked for).
struct TextBoxRec {
  Box box;
  Coord corners[4];
  tb::RgnHandle rgn;
};

// The plan font used for font id -1: the first font resource of the program's own resource file,
// read at start-up (the application font when it has none).
void InitDefPlanFont();
void SetDefPlanFont(int16_t font);
int16_t GetDefPlanFont();

// Sets font and face on the port record (or, with nil, the current port). Ids 2 and above are used
// with the face given; below 2, -1 is the default plan font (outside picture capture and printing)
// and any other the list font, with the face italic when the slant is more than 10 degrees off
// upright.
void SetTextFontFace(tb::GrafPtr port, int16_t font, uint8_t face, double slant);
void SetNumEditFont();
void SetSmallAppFont();
void SetAppFont12();
void SetSysFont12();

// Width of a text in the units of size (the font registry's measure at cap height).
double MeasureTextWidth(int16_t font, uint8_t face, double slant, double size, const char* text);
// Sets the port's text size so that the capital letters of its font are pixels high (halves rounded
// away from zero, at least 1, at most 32767): the font registry's size by cap height.
void SetRealTextSize(double pixels);
// Line height and the distance from a line's top to its baseline, in the units of size. Spacing -1
// single, -1.5 one and a half, -2 double, 0 or more an added distance.
void MeasureTextLine(int16_t font, uint8_t face, double slant, double size, double spacing, double* lineHeight,
                     double* baseline);
// Copies line n (from 1) of a multi-line text into buf (at most 255 bytes and the zero): from line
// start n-1 to line start n, without a trailing carriage return, with trim also without trailing
// blanks (while more than one character is left). Nothing at or past textLen is read. The length; 0
// for a nil text or table.
int32_t GetTextLine(const char* text, int32_t textLen, const int16_t* lineStarts, int32_t n, bool trim,
                    char* buf);
// Stores the width of the record's widest line in its block width.
void GetWidestTextLine(Word* word, const char* text, const int16_t* lineStarts);
// The start point of line n of a text block: by the justification, turned about the anchor.
void CalcTextLinePos(const Word* word, const Box* block, Coord* out, double sinA, double cosA, int32_t n,
                     const char* lineText);
// The box of a text block of width x height paper millimetres at scale with its anchor point at the
// position of the anchor code (1 to 9; others as 1), and its corners turned about the anchor.
void CalcTextBox(Coord corners[4], Box* box, double scale, int16_t anchor, double width, double height,
                 double angle, const Coord* anchorPt);
void CalcWordBox(TextBoxRec* out, const Word* word, bool withRgn);
// The region of the corners in pixels within the rectangle of the current view box.
void CalcTextBoxRgn(TextBoxRec* rec);
// A dimension note as a one-line text element; a new TEXT block holds its text. Nothing while
// *abort is set; sets it when the block cannot be had.
void NoteToWord(const Note* note, Word* word, uint8_t* abort);

// Fractional widths and outline-preferred fonts: the plan's setting and the port's. True when the
// setting changed.
bool SetPlanFractFonts(bool on);
// Whether the plan's setting has fractional widths on.
bool PlanFractFonts();
bool SetFractFonts(bool on);
void ResetFractFonts();

// The character that marks a shortened text (set at start-up).
void SetEllipsisChar(unsigned char c);
unsigned char GetEllipsisChar();
// Shortens a text until its pixel width fits: by whole characters in a double-byte script, else by
// putting the ellipsis in place of its last two characters while more than 2 are left.
void TruncStrWidth(char* text, int16_t width);
