// The script watch palette (modeless palette dialog 1914) of the step debugger: while a library
// part's 2D or 3D script is stepped it lists chosen script variables with their values, lets the user
// change a value, and carries the step and stop buttons.
//
// Items: 1 sets the selected row's value from its editor (6 text, 7 number), 2 the list, 3 adds a
// variable by name (dialog 1915), 4 adds every variable the debugger offers, 5 removes the selected
// row, 8 ends the debugging run, 9 steps into, 10 over, 11 out, 12 runs on (or starts a run while
// stopped), 13 the script's title, 14 the debugger's text, 16 whether breakpoints stop.
//
// A row of the list is one cell: a flags byte (kWatchNumber or kWatchText for the kind of value, and
// the variable kind the debugger reports as kWatchLetter, kWatchParam or kWatchUser; a row without a
// variable kind cannot be edited), the variable name with its terminating zero, then the value text
// ("%g" for numbers).
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kWatchPaletteId = 1914;

constexpr uint8_t kWatchNumber = 0x01;
constexpr uint8_t kWatchText = 0x02;
constexpr uint8_t kWatchLetter = 0x04;
constexpr uint8_t kWatchParam = 0x08;
constexpr uint8_t kWatchUser = 0x10;
constexpr uint8_t kWatchKinds = kWatchLetter | kWatchParam | kWatchUser;

struct WatchRow {
  uint8_t flags = 0;
  char name[256] = {};
  char value[256] = {};
};

// ---- The debugger's services to the palette ----

// The value of a script variable of the debugging run: its number or text (text: 256 bytes), its
// kind (1 letter variable, 2 parameter, 3 user variable) and type (12 a text, 4 a number). False
// when no run is active or the script does not know the name.
bool GetWatchValue(const char* name, double* number, char* text, int16_t* kind, int16_t* type);
// Sets a script variable to the text when given, else to the number. False when it cannot be set.
bool SetWatchValue(const char* name, const char* text, double number);
// The variable names the debugger offers, zero-terminated one after the other in a new handle.
// False (and nil) when there are none.
bool DebugVarNames(tb::Handle* out, int32_t* count);
// One step command of the debugger: 1 step out, 2 step over, 3 step into, 4 run on; breakpoints stop
// while breaks is set. stopped is set when the script has ended (or the step failed); text gets the
// debugger's text (256 bytes). False when no run is active or the step failed.
bool DebugStep(int16_t operation, bool breaks, bool* stopped, char* text);
// Ends the debugging run by the end call of what began it (scripthost/run_drivers.h EndQZLEditRun)
// and marks the palette stopped.
void EndDebugRun();
// The starting of a debugging run of the 2D or 3D script window in front, filled by the library part
// editor; false when it fails. Without it item 12 of a stopped palette beeps.
void SetStartDebugRunProc(bool (*proc)());
// The library part editor's step and end of its debug runs (the step also brings its result window up
// to date and selects the statement reached), used instead of DebugStep and the plain end of a run
// when filled.
using DebugStepProc = bool (*)(int16_t operation, bool breaks, bool* stopped, char* text);
void SetDebugRunProcs(DebugStepProc step, void (*end)());

// ---- The rows (List Manager cells) ----

// The row of the list; false for a row outside it or a cell that is no row.
bool ReadWatchRow(tb::ListHandle list, int16_t row, WatchRow* out);
// A row's cell bytes: their count (at most 513), written to cell.
int16_t PackWatchRow(const WatchRow& row, char* cell);
// A row's flags and value from the script (an unknown name: the unknown text of list 519 with
// kWatchText and no variable kind).
void FillWatchRow(WatchRow* row);
// Adds a variable as a row: a row of the same name (case-insensitive) is selected instead; otherwise
// the row is filled from the script and inserted at the selected row (or at the end). The answer is
// the row, or -1 (with a beep) when the list would pass 32,766 bytes.
int16_t AddWatchRow(tb::ListHandle list, const char* name);
// Adds every variable the debugger offers; a beep and 0 when it offers none. The answer is the count
// of names offered.
int32_t AddOfferedWatchRows(tb::ListHandle list);
// Rewrites each row's value and flags from the script (a row whose new bytes would bring the list to
// 32,767 bytes keeps its old ones).
void RefreshWatchRows(tb::ListHandle list);
// Sends every editable row's value to the script (a numeric row whose text does not read as a number
// is not sent).
void SendWatchRows(tb::ListHandle list);
// The selected row, -1 when none.
int16_t SelectedWatchRow(tb::ListHandle list);

// ---- The palette ----

// Opens the palette for the script being debugged (kind 2 the 2D, 3 the 3D script), or rewrites its
// title and brings it to the front when it is open.
void OpenWatchPalette(const char* name, int16_t kind = 0);
void WatchPaletteEvent(tb::WindowPtr window, const tb::EventRecord& event);
// After a resize: the list reaches from its top down to the window's bottom.
void FitWatchPaletteList(tb::WindowPtr window);
// The list of the open palette, nil when it is not open.
tb::ListHandle WatchPaletteList();
// While tool tips are on and the palette is open: its tips made anew, 6400 to 6404 over the buttons
// 8 to 12 and 6405 over the breakpoints box 16.
void SetWatchPaletteTips();
// Fills the dispatcher's seams of the palette.
void InstallWatchPalette();
