// The window system's part of the program's start: its work records, its modules' start, the
// palettes and the small windows opened at start-up, and the numbered entries of a menu.
//
// The tool palettes are opened by windows/palettes.h; OpenStoredViewsPalette makes the QuickViews
// palette again when it was shown at the last quit. The view state reset, the extents module and
// the other small windows are not built yet: those calls are recorded (see base/standin_calls.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/types.h"

// Work records kept for the whole run: the window list with the window places and the default views
// (windows/view_contexts.h NewViewGlobals), the zoom history (20 entries of 32 bytes) and the prompt
// table (5 entries of 40 bytes, each with 32767 in its second word). False when memory is short.
bool NewWinListRecord();
bool NewZoomHistory();
bool NewPromptTable();
tb::Handle ZoomHistoryRecord();
tb::Handle PromptTableRecord();
void DisposeWinStartRecords();

void InitViewStateModule();
void ResetViewState();
void InitExtentsModule();
void InitTextWins();
void InitSmallWins();
void OpenStoredViewsPalette();
void SetPaletteItemTexts();

// The delimiter tables of the text windows: the word delimiters, the bracket pairs (each character
// after the escape character 27) and the special characters, each a zero-terminated string.
struct TextDelimiters {
  char words[8];
  char brackets[16];
  char specials[8];
};
void SetTextDelimiters(const TextDelimiters& delimiters);
const TextDelimiters& GetTextDelimiters();

// Puts the entries of a numbered menu table (44-byte entries, name at byte 12) in front of the
// menu's items; withNumbers shows each entry's number before its name.
void FillNumberedMenu(tb::MenuHandle menu, tb::Handle table, int16_t count, bool withNumbers);
