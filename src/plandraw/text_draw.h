// The drawers of plan text: text blocks (Word), the one-line notes of dimensions and fill areas
// (Note, with an optional raised text) and labels (a note with a leader of up to two segments, a
// start marker and an optional frame), for the screen and every other draw target.
//
// Texts whose pixel height does not exceed the greeking limit are drawn as filled boxes; texts turned
// by more than one degree are drawn turned, others upright. While recording, each text leaves one
// display-list record (opcode 5 notes, 6 text blocks) and its snap points: text block kind 54 (1..4
// the corners, 5 the centre), note kind 36 (1 the anchor), label kind 40 (1 start, 2 elbow, 3 end).
#pragma once

#include <cstdint>

#include "base/text_measure.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// Snap kinds of the texts.
constexpr uint8_t kSnapKindWord = 54;
constexpr uint8_t kSnapKindNote = 36;
constexpr uint8_t kSnapKindLabel = 40;

// Text drawing modes recorded with each text: 1 plain; 9 greeked (notes, and text blocks drawn
// plainly); 11 greeked text blocks otherwise; any other value is the display option's text mode.
constexpr int16_t kTextModePlain = 1;
constexpr int16_t kTextModeGreek = 9;
constexpr int16_t kTextModeGreekFramed = 11;
// The greeking limit of miniatures, in pixels.
constexpr int16_t kMiniatureGreekLimit = 128;

// The text box's corners in pixels share one column or one row: the box covers no pixel, so its
// region would be empty.
bool TextBoxCoversNoPixel(const Coord corners[4]);

// Element drawers (1-based indexes).
void DrwWord(int32_t index);
void DrwDimNote(int32_t noteIndex);
void DrwLabel(int32_t index);

// A note drawn from a record copy: index > 0 also registers (or removes) its anchor snap point; a
// label passes its own index negated. Nothing for a deleted note.
void DrwNoteCore(const Note& note, int32_t index);
// The note's text to the current target.
void DrwNoteText(const Note& note, int32_t index);

// A text block's characters to the current target. chars holds textLen bytes; lineStarts holds
// startCount line starts (the line count of the record is bounded by startCount - 1). plain asks for
// plain text whatever the display option says.
void DrwWordText(const Word& word, int32_t index, const TextBoxRec& box, bool plain, const char* chars,
                 int32_t textLen, const int16_t* lineStarts, int32_t startCount);
// The frame of the text block's box (miniatures).
void DrwWordFrame(const Word& word);

// The screen metrics of a note: pixel anchor, the angle used for its box (within one degree of 0 it
// is 0; within 10 degrees of a right angle, that right angle), the real size and width in pixels, and
// the four pixel corners of its box (anchor, along the text, then up).
struct NoteTextBox {
  tb::Point origin;
  double angle;
  double pixSize;
  double pixWidth;
  Coord corners[4];
};
void CalcNoteTextBox(const Note& note, NoteTextBox* out);
// Erases the note's text area (its box grown by 0.3 of the text height and by the pen width) white
// and invalidates it in the current window.
void EraseNoteArea(const Note& note);
// The note's text in a picture being recorded (the port's plain text calls, no rotation tricks).
void DrwNoteTextPict(const Note& note, const NoteTextBox& box);
// The plotter's text output of a note and of a text block.
void PlotNoteText(const Note& note);
void PlotWordText(const Word& word, const TextBoxRec& box, const char* chars, int32_t textLen,
                  const int16_t* lineStarts, int32_t lineCount);

// The model box of a note: its anchor, the width along its angle and the size across it.
Box NoteModelBox(const Note& note);
// The recorded text mode: plain (1) when printing, drawing into a picture, in the area-calculation
// window or when asked; else the display option. Greeked: 9 for notes; for text blocks 9 when the
// display option is 1, in the area-calculation window or when asked, else 11.
int16_t TextDrawMode(bool greeked, bool isNote, bool plainAsked);
// The greeking limit in force (miniatures 128).
int16_t GreekLimit();

// The leader of a label: up to three segments (start-elbow, elbow-end) and the frame's four.
struct LeaderSeg {
  Coord from;
  Coord to;
  bool marker;  // carries the label's start marker at its begin
};
// Fills segs (at most 6) and returns their count: start to elbow (with the marker) when they differ
// by more than 0.0001 in x or y; else the marker goes with elbow to end when those differ; then elbow
// to end; with the frame flag the four frame sides. margin is the label margin setting in hundredths
// of the text size, k the model length of one paper millimetre.
int32_t CalcLabelLeader(const Label& label, double margin, double k, LeaderSeg segs[6]);

// The label margin setting (hundredths of the text size; an application setting).
int16_t& LabelMargin();

// Installs DrwWord and DrwLabel in the drawer table.
void InstallTextDrawers();
