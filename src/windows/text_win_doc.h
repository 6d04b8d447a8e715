// Text windows (kinds 35 to 49 and 51): the document of a text window and its TextEdit slice.
//
// TextEdit keeps at most 32767 bytes with 16-bit offsets and coordinates, but a text window holds a
// text of any length. The whole text lives in a handle of the window's own (lines ended by CR); only
// a slice of it, about 25000 characters and never more than 26000 pixels of lines, is loaded into the
// window's TextEdit record. The slice moves as the user scrolls, types or selects; edits made in
// TextEdit are written back into the whole text before anything reads it. Selections, the length and
// the line count are kept for the whole text (absolute offsets).
//
// A slice starts and ends at line starts (it ends at the text's end, or just behind a CR), unless an
// explicit range was asked for or a single line is longer than a slice can hold.
#pragma once

#include <cstdint>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/windows.h"
#include "windows/window_list.h"

// The document of a text window: one relocatable block, kept in the window record's contentRec. It is
// never resized, so a pointer into it stays good while the window lives.
struct TextDoc {
  tb::WindowPtr window;
  int32_t selStart;      // selection, absolute offsets in the whole text
  int32_t selEnd;
  int32_t length;        // logical length, edits not yet written back included
  int32_t lineCount;     // lines of the whole text (a last line without CR counts)
  int32_t storedLength;  // valid bytes of wholeText
  tb::Handle wholeText;
  int32_t sliceStart;    // wholeText[sliceStart, sliceEnd) is loaded into TextEdit
  int32_t sliceEnd;
  int32_t linesBefore;   // CRs in front of sliceStart
  int32_t teSelStart;    // TextEdit's selection, length and lines at the last bookkeeping
  int32_t teSelEnd;
  int32_t teLength;
  int32_t teLines;
  tb::TEHandle te;
  int32_t tabWidth;
  int32_t visibleLines;
  int32_t charWidth;     // widest character of the font: the step of horizontal scrolling
  tb::TEClickLoopProcPtr savedClickLoop;
  tb::Handle undoText;   // text removed by the last edit
  int32_t undoPos;       // where the current typed run began, -1 when none
  int32_t undoCount;     // characters typed or inserted in the current run
  uint8_t undoFresh;     // 1: the next edit starts a new undo run
  uint8_t dirty;         // 1: TextEdit's text differs from wholeText[sliceStart, sliceEnd)
  // Kept beside the fields above: whether the whole text was made by the window itself and goes with
  // it whatever the kind's rule, and the CR counts behind the line count.
  uint8_t ownsText;
  int32_t crCount;       // CRs of the whole (logical) text
  int32_t teCRs;         // CRs of TextEdit's text at the last bookkeeping
};
using TextDocHandle = TextDoc**;

// One entry of the font table of the text window kinds (kept with the preferences).
struct TextFontEntry {
  int16_t kind;
  int16_t font;  // 0: empty entry
  int16_t size;
  char name[32];
};
static_assert(sizeof(TextFontEntry) == 38);
constexpr int32_t kTextFontEntries = 16;
TextFontEntry* GetTextFontTable();
// Start-up: the entries take the text window kinds in their fixed order; an entry's font is found by
// its name (kept with the preferences), the application font when the name is empty or names no
// font there is (its name is then stored); a size below 1 becomes 12.
void InitTextFontTable();
// The font table as the preferences keep it: per entry its kind, font number and size (16 bits,
// low byte first) and its name (32 bytes, zero-filled). Unpack takes the kinds' sizes and names
// (the fonts are found by name by InitTextFontTable); a block of another size or with an entry out
// of its kind's place is refused and changes nothing; a size outside 1..255 is taken as none.
constexpr int32_t kTextFontEntrySize = 38;
constexpr int32_t kTextFontTableSize = kTextFontEntries * kTextFontEntrySize;
void PackTextFontTable(uint8_t block[kTextFontTableSize]);
bool UnpackTextFontTable(const uint8_t* data, int32_t size);

// Limits of the slice.
constexpr int32_t kTextSliceSize = 25000;
constexpr int32_t kTextSliceMaxChars = 30000;
constexpr int32_t kTextSliceMaxHeight = 26000;
constexpr int32_t kTextScrollMax = 2550;

bool IsTextWinKind(WinKind kind);
// Whether a kind's whole text goes with its window (35-38, 41-44); the others' text is kept by its
// owner (the plan, the caller of kind 40, the library part editor).
bool TextKindDisposesText(WinKind kind);

// Opening and closing.
// Gives a new or existing text window its TextEdit record and document and loads the kind's text;
// false (with a beep, the window left without a document) on failure.
bool NewTextWinTE(tb::WindowPtr window, WinKind kind);
// The text the next opening of kind 40, 41 or 43 (or an editor window) takes; nil clears it.
void SetPendingWinText(tb::Handle text);
tb::Handle GetPendingWinText();
// Where a text window of kinds 44 to 49 and 51 gets its text when none is pending: the library part
// editor's text of that kind (the stand-alone script text for 44); nil: a new empty text.
void SetEditorTextProc(tb::Handle (*proc)(WinKind kind));
// Disposes the TextEdit record, the undo text and the document; the whole text too when asked (or
// when the window made it itself), otherwise pending edits are written back into it first.
void DisposeTextDoc(tb::WindowPtr window, bool disposeText);

// Lookups.
TextDocHandle GetTextDoc(tb::WindowPtr window);
bool IsTextWin(tb::WindowPtr window);
tb::TEHandle GetTextWinTE(tb::WindowPtr window);
int32_t GetTextLength(tb::WindowPtr window);
// A handle holding the whole text, still owned by the window: TextEdit's own text when the slice is
// the whole text, else the whole text after writing the slice back. Nil on failure.
tb::Handle GetTextHandle(tb::WindowPtr window);
bool StoreTextWinSlice(tb::WindowPtr window);
// Counts the lines of the whole text; with a handle, sizes it to (count + 1) x 4 bytes holding the
// absolute start of every line and, last, the text's end. Beeps and answers 0 when memory fails.
int32_t GetTextLineStarts(tb::WindowPtr window, int32_t* count, tb::Handle lineStarts);
bool TextWinHasRoom(int32_t n, int32_t limit, tb::WindowPtr window);

// Inserting at the selection; false on failure (nothing changed then).
bool InsertTextWin(const char* text, int32_t length, tb::WindowPtr window);
bool InsertTextDoc(const char* text, int32_t length, TextDocHandle doc, tb::TEHandle te);
// The selection (absolute, or slice offsets when relative); show brings it into view.
void SetTextDocSel(int32_t start, int32_t end, TextDocHandle doc, bool relative, bool show, bool recalc);

// The slice machinery (also used by the text commands).
void ChooseTextSlice(int32_t anchor, int32_t target, int32_t fromPos, int32_t toPos, int32_t total, int32_t size,
                     bool firstTry, int32_t* start, int32_t* end);
bool LoadTextSlice(TextDocHandle doc, int32_t anchor, int32_t target, int32_t fromPos, int32_t toPos, bool syncFirst);
bool SyncTextSlice(TextDocHandle doc);
void NoteTextEdits(TextDocHandle doc, bool followSel, bool recalc);
bool IsPosSafeInSlice(TextDocHandle doc, int32_t pos, int32_t margin);
void ScrollToShowPos(TextDocHandle doc, int32_t pos);
bool ReloadSliceAt(TextDocHandle doc, int32_t anchor, int32_t pos, bool syncFirst, bool centre);
bool InsertWholeText(TextDocHandle doc, const char* text, int32_t length);
// Replaces [from, to) of the whole text by n bytes (not pointing into the text), writing pending
// edits back first. The selection is left to the caller; the slice is empty until it is loaded
// again. False (nothing changed) when memory fails.
bool ReplaceTextRange(TextDocHandle doc, int32_t from, int32_t to, const char* bytes, int32_t n);
// Removes [from, to) of the whole text. keepTop keeps the first visible line on top, keepLine keeps
// the line that held the range in its place on screen, show reloads around the new selection.
bool DeleteTextRange(TextDocHandle doc, int32_t from, int32_t to, bool keepTop, bool keepLine, bool show);
void ClearTextDoc(TextDocHandle doc);
// Whether the slice is the whole text, and whether it reaches the text's end.
bool SliceIsWhole(const TextDoc* d);
bool SliceReachesEnd(const TextDoc* d);
// The lines a scroll reaches: the line count, plus the empty line behind a final CR.
int32_t ShownTextLines(const TextDoc* d);
// Lines: the first visible line of the whole text, the line of an absolute offset, the absolute start
// of a line (0-based; past the last line: the length). The last two write pending edits back first.
int32_t FirstVisibleTextLine(TextDocHandle doc);
int32_t LineOfTextPos(TextDocHandle doc, int32_t pos);
int32_t FindLineStart(TextDocHandle doc, int32_t line);
// Puts the line of an absolute offset (loaded into the slice) at a row of the view (clamped to 0).
void PlaceTextPosAtRow(TextDocHandle doc, int32_t pos, int32_t row);
// The view and destination rectangles and visibleLines from the window's port and the font (the
// destination is 255 character widths wide); keepScroll keeps the scroll offsets.
void LayoutTextRects(TextDoc* d, bool keepScroll);
// Draws the view of the text anew.
void RedrawTextView(TextDocHandle doc);
int32_t CountCRs(const char* text, int32_t length);

// Scroll bars, scrolling and the view (text_win_view.cpp).
void UpdTextWinScrollBars(tb::WindowPtr window, bool redrawAll);
void SetTextVBar(TextDocHandle doc);
void SetTextHBar(TextDocHandle doc);
// Scrolls so that a line (0-based, of the whole text) is the first visible one, within the text.
void ShowTextLineAtTop(TextDocHandle doc, int32_t line);
void TextVScrollAction(tb::ControlHandle control, int16_t part);
void TextHScrollAction(tb::ControlHandle control, int16_t part);
void ScrollTextToThumb(TextDocHandle doc, int16_t value);
void TextHThumb(TextDocHandle doc, int16_t value);
bool ShiftSliceIfNeeded(TextDocHandle doc);
void ResizeTextWin(tb::WindowPtr window);
void UpdateTextWin(tb::WindowPtr window);
void ActivateTextWin(tb::WindowPtr window, bool active);
// The cursor kind over a local point (1 the arrow, 3 the I-beam), and showing it.
int16_t TextCursorKind(tb::WindowPtr window, tb::Point local);
void SetTextCursor(tb::WindowPtr window, tb::Point globalPoint);
void ClickTextWin(tb::Point globalPoint, bool shift);
// TextEdit's click loop of text windows (the document of the click follows the selection), and the
// document forgotten when it goes.
tb::Boolean TextClickLoop(tb::TEPtr pTE);
void ForgetTextClickDoc(TextDocHandle doc);
// The caret of the front text window blinks.
void IdleTextWin(tb::WindowPtr window);

// Fonts of the kinds: font 1 at size 12 without an entry.
void GetTextWinFont(WinKind kind, int16_t* font, int16_t* size);
void SetTextPortFont(tb::WindowPtr window, WinKind kind);
void StoreTextWinFont(WinKind kind, int16_t font, int16_t size);
void ApplyTextFont(tb::WindowPtr window, int16_t font, int16_t size);
// Whether TextEdit outlines inactive selections (known after the first opening).
bool& TextOutlineHilite();

// Back to the start state (no pending text, empty font table, no find texts); tests.
void ResetTextWins();
