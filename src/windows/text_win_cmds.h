// The commands of text windows: typing and keys, deletion with its undo record, the clipboard,
// appending text (the report window and its log file), find and replace, going to a line,
// commenting lines of script text, the font of a kind and writing the text as a DOS text file.
//
// Every command acts on the current window when it is a text window. Kind 40 is read-only: typing,
// deleting, Cut, Paste and Clear beep there; moving, selecting, scrolling and Copy work.
//
// The undo record of a document (undoText, undoPos, undoCount, undoFresh) describes the last edit:
// Undo removes the run [undoPos, undoPos + undoCount), puts undoText back at undoPos and keeps the
// removed run as the new record, so that a second Undo redoes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/files.h"
#include "platform/toolbox/windows.h"
#include "windows/text_win_doc.h"

// Keys (the key handling of a text window; TextWinKey itself is declared with the loop's window
// services, windows/loop_windows.h): 8 backspace or 127 forward delete, also the Clear command (8).
void DeleteTextKey(uint8_t key);
void ArrowTextKey(TextDocHandle doc, uint8_t key);

// The Edit menu for text windows.
void CutTextWin();
void CopyTextWin();
void PasteTextWin();
void UndoTextWin();
void SelectAllText(tb::WindowPtr window);
bool CanUndoText(tb::WindowPtr window);
// Routes Edit menu items of a text window (1 Undo, 5 Cut, 6 Copy, 7 Paste, 8 Clear: the selection is
// deleted as by a backspace, 9 Select All);
// false when the current window is no text window or the item is not one of these.
bool DoTextEditItem(int16_t item);

// The selection of the current text window as a C string of at most size - 1 characters; false when
// the selection is empty.
bool GetTextSelString(char* buffer, int32_t size);
// The word taken from a selected text: the first line, without blanks at either end, cut to 31
// characters. Empty when nothing is left.
std::string SearchWordOf(const char* selection);
// The word of the current text window's selection, copied into name (at most size - 1 and at most 31
// characters): a selection gives SearchWordOf of it; a bare caret selects the word around it, or the
// word it stands behind, by the same rule as a double click. False when there is no text window in
// front or no word.
bool GetTextWinSelWord(char* name, int32_t size);
// Selects from the start of line first (1-based) to the end of line last without its CR; last 0 puts
// a caret at the start of line first, last < 0 selects |last| characters from there. The window comes
// to the front first. False when the line does not exist.
bool SelectTextLines(tb::WindowPtr window, int32_t first, int32_t last);
int32_t LineOfSelStart(TextDocHandle doc);

// Items 11 to 25 of the text commands menu.
void DoTextMenu(int16_t item);

// Find and replace. The state lives while the program runs.
struct TextFindState {
  tb::Handle findText = nullptr;     // at most 255 characters
  tb::Handle replaceText = nullptr;  // nil: no replace text given yet (an empty one is allowed)
  bool caseSensitive = false;
  bool wholeWord = false;
  bool backward = false;
};
TextFindState& TextFind();
// Gives the find and replace texts back and clears the flags (quit and tests).
void ResetTextFind();
void SetFindText(const char* text);
void SetReplaceText(const char* text);
bool FindInText(TextDocHandle doc, const char* findText, int32_t length, uint32_t startTick, bool backward,
                bool replaceMode, bool* busyShown);
bool FindTextWin(bool backward);
bool ReplaceTextWin(tb::WindowPtr window, bool all, bool backward);
bool SelToFindText();

// Puts (insert) or removes a '!' at every line start within the selection.
bool CommentTextLines(tb::WindowPtr window, bool insert);

// Appends a text at the end of the window's text (LF becomes CR; with addLineEnd a line end is added)
// and puts the caret behind it. Kind 42 copies it into the report log, kind 35 keeps its text short.
bool AppendTextWin(tb::WindowPtr window, const char* text, bool addLineEnd);
// "%s  %s" (or "\n%s  %s") with the date and the time (without seconds) of now.
void FormatDateStamp(bool withLeadingNewline, char* buffer, int32_t size);

// Writes the whole text with DOS line ends into the open file refNum (nothing when 0 or the text is
// empty). A write error shows alert 708/12, closes the file and sets *refNum to 0. False only when
// the conversion fails.
bool SaveTextWinAsDos(tb::WindowPtr window, int16_t* refNum);
// Saves the text as a DOS text file in place of the file named by spec: written into a temporary
// file beside it that replaces the old file only when complete. A noErr result or the error.
int16_t SaveTextWinFile(tb::WindowPtr window, const tb::FSSpec* spec);
// The same with the file's type and creator, and a header written in front of the text (nil: none;
// a write error shows alert 708/12, leaves the old file as it was and gives ioErr).
int16_t SaveTextWinFile(tb::WindowPtr window, const tb::FSSpec* spec, int32_t type, int32_t creator, const char* header);

// The report log: appending a text, and the start-up clearing (pending text, find state, outline
// flag; the log deleted when it was last changed on another day).
int16_t AppendReportLog(const char* text, int32_t length);
void ClearReportLog();
// The start-up settings the text commands read: the report log switch and the Home/End scroll.
bool& ReportLogOn();
bool& TextHomeEndScroll();
// The script kind of a library part editor's script window (1 to 5), 0 for other kinds.
int16_t ScriptKindOfTextWin(WinKind kind);
