// The commands of text windows: typing and keys, deletion with its undo record, the clipboard,
// appending text (the report window and its log file), find and replace, going to a line,
// commenting lines of script text, the font of a kind and writing the text as a DOS text file.
//
// Every command acts on the current window when it is a text window. Kind 40 is read-only: typing,
// deleting, Cut, Paste and Clear beep there; moving, selecting, scrolling and Copy work.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"
#include "windows/text_win_doc.h"

// Appends a text at the end of the window's text (LF becomes CR; with addLineEnd a line end is added)
// and puts the caret behind it. Kind 42 copies it into the report log, kind 35 keeps its text short.
bool AppendTextWin(tb::WindowPtr window, const char* text, bool addLineEnd);
// "%s  %s" (or "\n%s  %s") with the date and the time (without seconds) of now.
void FormatDateStamp(bool withLeadingNewline, char* buffer, int32_t size);
