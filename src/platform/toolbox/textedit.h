// TextEdit: editable text in a rectangle of a port.
//
// A TextEdit record holds up to 32767 bytes of Windows-1252 text with CR line ends, lays it out in
// lines inside destRect (word wrapped at destRect's width, or broken at returns only when crOnly is
// negative) and shows the part inside viewRect. Offsets, lengths and line starts are 16-bit as the
// program reads them; an edit that would pass 32767 bytes is refused with a beep, never cut.
//
// The record is an in-memory record with native handles and procedure pointers. The program reads
// and writes its fields directly (destRect, viewRect, lineHeight, fontAscent, selStart, selEnd,
// txFont, txFace, txSize, crOnly, just, clikLoop ...): every call first takes the fields as they
// are (lengths and selections held inside the text) and a changed font, width or line break mode
// is laid out again at the next TECalText or TEUpdate. lineStarts[0 .. nLines] are the line starts;
// the entry nLines is the text length. An empty last line behind a final return is not counted.
//
// Unstyled records use the record's txFont, txFace, txSize and lineHeight for every line; styled
// records (TEStyleNew) carry runs of font, face, size and colour and give each line the height of
// its tallest run. Text is drawn in the record's port (inPort, the current port when the record was
// made) through the port's text calls; an active selection is inverted, an inactive one is outlined
// when outline highlighting is on (TEFeatureFlag teFOutlineHilite), the caret blinks with TEIdle.
//
// The TextEdit scrap (TECut, TECopy, TEPaste) is private to TextEdit; TEToScrap and TEFromScrap move
// it to and from the Scrap Manager's 'TEXT' (and 'styl' for styled text).
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

constexpr int16_t kTEMaxLength = 32767;

// Justification (just, TESetAlignment).
constexpr int16_t teJustLeft = 0;
constexpr int16_t teJustCenter = 1;
constexpr int16_t teJustRight = -1;
constexpr int16_t teForceLeft = -2;
constexpr int16_t teFlushDefault = 0;
constexpr int16_t teCenter = 1;
constexpr int16_t teFlushRight = -1;
constexpr int16_t teFlushLeft = -2;

// TEFeatureFlag features and actions.
constexpr int16_t teFAutoScroll = 0;
constexpr int16_t teFTextBuffering = 1;
constexpr int16_t teFOutlineHilite = 2;
constexpr int16_t teFInlineInput = 3;
constexpr int16_t teFUseTextServices = 4;
constexpr int16_t teBitClear = 0;
constexpr int16_t teBitSet = 1;
constexpr int16_t teBitTest = -1;

struct TERec;
using TEPtr = TERec*;
using TEHandle = TERec**;
using CharsHandle = char**;

// Called again and again while TEClick tracks the mouse; tracking stops when it answers false.
using TEClickLoopProcPtr = Boolean (*)(TEPtr pTE);
// Unused hooks, kept for the record layout the program expects.
using TEHookProcPtr = void (*)();

struct TEPrivate;  // the layout and style state of the record (textedit.cpp)

struct TERec {
  Rect destRect;      // where lines are laid out (its width decides word wrapping)
  Rect viewRect;      // what is shown; drawing is clipped to it
  Rect selRect;       // the caret's rectangle after the last selection change
  int16_t lineHeight;  // unstyled records: the height of every line
  int16_t fontAscent;  // unstyled records: the baseline's distance from a line's top
  Point selPoint;     // the caret's place (the top of its line) after the last selection change
  int16_t selStart;
  int16_t selEnd;
  int16_t active;
  TEHookProcPtr wordBreak;
  TEClickLoopProcPtr clikLoop;
  int32_t clickTime;  // TickCount of the last click (double clicks)
  int16_t clickLoc;   // text offset of the last click
  int32_t caretTime;  // TickCount of the caret's last blink
  int16_t caretState;  // 1 while the caret is drawn
  int16_t just;
  int16_t teLength;
  Handle hText;
  Handle hDispText;
  int16_t clikStuff;
  int16_t crOnly;  // negative: lines break at returns only
  int16_t txFont;
  Style txFace;
  uint8_t filler;
  int16_t txMode;
  int16_t txSize;
  GrafPtr inPort;
  TEHookProcPtr highHook;
  TEHookProcPtr caretHook;
  TEPrivate* tePrivate;
  int16_t nLines;
  int16_t lineStarts[kTEMaxLength + 2];
};

// A style of styled text (TextStyle) and the style scrap ('styl') that carries runs of them. The
// 'styl' bytes are the documented big-endian layout: int16 run count, then per run int32 start,
// int16 line height, int16 ascent, int16 font, byte face, byte filler, int16 size, RGBColor (three
// uint16); 20 bytes a run. Heights and ascents in a scrap are ignored (the fonts decide them).
struct TextStyle {
  int16_t tsFont;
  Style tsFace;
  uint8_t filler;
  int16_t tsSize;
  RGBColor tsColor;
};
using StScrpHandle = Handle;
constexpr int32_t kStylRunBytes = 20;

void TEInit();
TEHandle TENew(const Rect* destRect, const Rect* viewRect);
TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle hTE);

void TESetText(const void* text, int32_t length, TEHandle hTE);
CharsHandle TEGetText(TEHandle hTE);
void TECalText(TEHandle hTE);
void TEUpdate(const Rect* rUpdate, TEHandle hTE);
void TETextBox(const void* text, int32_t length, const Rect* box, int16_t just);

void TEKey(int16_t key, TEHandle hTE);
void TEClick(Point pt, Boolean fExtend, TEHandle hTE);
void TEIdle(TEHandle hTE);
void TEActivate(TEHandle hTE);
void TEDeactivate(TEHandle hTE);
void TESetSelect(int32_t selStart, int32_t selEnd, TEHandle hTE);

void TEInsert(const void* text, int32_t length, TEHandle hTE);
void TEDelete(TEHandle hTE);
void TECut(TEHandle hTE);
void TECopy(TEHandle hTE);
void TEPaste(TEHandle hTE);

OSErr TEFromScrap();
OSErr TEToScrap();
Handle TEScrapHandle();
int32_t TEGetScrapLength();
void TESetScrapLength(int32_t length);

void TEScroll(int16_t dh, int16_t dv, TEHandle hTE);
void TEAutoView(Boolean fAuto, TEHandle hTE);
void TESelView(TEHandle hTE);
void TESetAlignment(int16_t just, TEHandle hTE);
int16_t TEFeatureFlag(int16_t feature, int16_t action, TEHandle hTE);

// Positions: the offset nearest a local point, the point (left end of the baseline) of an offset,
// and the height of the lines startLine .. endLine (1-based, inclusive, in either order).
int16_t TEGetOffset(Point pt, TEHandle hTE);
Point TEGetPoint(int16_t offset, TEHandle hTE);
int32_t TEGetHeight(int32_t endLine, int32_t startLine, TEHandle hTE);

// Styled text: inserts like TEInsert with the runs of a 'styl' scrap (offsets relative to the
// inserted text). A damaged or missing scrap inserts the text in the style at the insertion point.
void TEStyleInsert(const void* text, int32_t length, StScrpHandle hST, TEHandle hTE);
// The style at an offset (that of the character before it; the first one's at 0) and the height and
// ascent of its line. An unstyled record answers its own font and the port's colour.
void TEGetStyle(int16_t offset, TextStyle* theStyle, int16_t* lineHeight, int16_t* fontAscent, TEHandle hTE);

// The word rule of a double click: letters (Windows-1252), digits and '_' make words. The range of
// the word at offset in text[0, length), or the one ending there; when there is none, the single
// character at offset (none at a CR or the end). The offset is clamped to the text.
bool TEIsWordChar(uint8_t c);
void TEWordRange(const void* text, int32_t length, int32_t offset, int32_t* start, int32_t* end);

// The layer's own: layout without the widths cached for the fonts (the emulation's ForceCalText),
// and a check that a 'styl' scrap is sound for a text of textLength bytes.
void TEForceCalText(TEHandle hTE);
bool IsStyleScrapSound(const void* styl, int32_t stylLength, int32_t textLength);

}  // namespace tb
