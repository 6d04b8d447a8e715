// The text tool (tool 17): a new text block (Word) at a point or in a box, or a selected block edited
// in place. The text is typed into a TextEdit field drawn in the plan window through the shell's
// typing loop; when the typing ends with a click outside the field the block is stored with its text
// and line starts in a TEXT block, as one undo step (17 for a new text, 1017 for an edit). A new
// text left empty stores nothing; an edited text emptied is deleted in its step.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// The text tool's settings; the justification is ToolDefaults().textJust.
struct WordSettings {
  uint8_t pen;
  uint8_t face;
  int16_t layer;
  int16_t font;
  uint8_t anchorCode;    // 1 .. 9: the reference point's place on the box, by rows from the top
  uint8_t rsv7;
  double textSize;       // paper millimetres
  double angle;          // radians
  double slant;          // pi/2 upright
  double spacing;        // -1 single
  double minWidth;       // paper millimetres: a dragged box is at least twice as wide
};
WordSettings& WordToolSets();
void ResetWordToolSets();

// The record of the text being typed in the plan (null when no text is typed), and its field given
// the record's font, style, size and justification again after the record's settings changed.
Word* TypedWordRec();
void RestyleTypedField();

// Command id of the undo step of an edited text.
constexpr int16_t kWordEditCmd = 1017;

// The box of a new text from the click: the rectangle input's two corners normalised into box
// (xMin left, yMin bottom, xMax right, yMax top); a point text when both sides are below 0.0001; font
// the settings' font and face (face in the high byte). False when the input was cancelled.
bool InputWordBox(Coord click, Box* box, int16_t* font, bool* isPoint);

// The reference point of a box by the anchor code: x the box's left, middle or right by the code's
// column, y its top, middle or bottom by its row (codes outside 1 .. 9 count as 1).
Coord WordAnchorPoint(const Box& box, int16_t anchorCode);

// Invalidates the part of the current window that the text box covers.
void InvalWordBox(const tb::Rect& rect);

// The text tool's routine: the click and its pixel; insideSel when the click fell inside the
// selection marks' region (a selected text under it is edited).
void InputWord(Coord click, tb::Point pix, bool insideSel);

// Hands the text tool's routine to the tool dispatcher.
void InstallTextTool();
