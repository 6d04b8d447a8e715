// The window system's part of the program's start: its work records, its modules' start, the
// palettes and the small windows opened at start-up, and the numbered entries of a menu.
//
// The tool palettes are opened by windows/palettes.h; OpenStoredViewsPalette makes the QuickViews
// palette again when it was shown at the last quit. The view state without preferences is reset by
// windows/view_prefs.h, the extents module started by windows/zoom_history.h.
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
void InitTextWins();
// The small windows' state at start-up (windows/progress_win.h InitProgressState, the scrolling of
// windows/scroll_bars.h), before the palettes open.
void InitSmallWins();
void OpenStoredViewsPalette();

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
