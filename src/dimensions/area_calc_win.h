// The area calculation window (kind 23): a drawing window owned by the floor plan with an element
// database of its own. A run marks the rooms its listing criteria choose, writes their calculations
// onto a sheet (dimensions/area_calc.h) and turns the sheet into Line, Arc and Word elements of the
// window; the window's contents are saved as an RTF document of drawing objects, one paragraph per
// room block.
//
// The listing state and the RTF writer belong to the listings, a higher layer: this module reaches
// them through its own hook table, filled at start-up. Without the listings the defaults say the
// window is out of date, mark no room and write no file.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "dimensions/area_calc.h"
#include "platform/toolbox/windows.h"

struct AreaCalcListHooks {
  bool (*isListWinOutdated)(int16_t kind);
  void (*rememberListState)(int16_t kind, int16_t unused);
  // Marks the rooms to calculate (marks[i] = 1 for room i, 1 .. count - 1); mode -1 the stored mode.
  bool (*markListedElems)(int16_t kind, int16_t mode, uint8_t* marks, int32_t count);
  // The room list is sorted by story first (else by category first).
  bool (*sortByStoryFirst)();
  // The listing output channel opened on the file's reference number (no window), closed again; its
  // first write error (0 none) and whether a user break stopped it.
  bool (*openListOutput)(tb::WindowPtr textWindow, int16_t fileRef);
  void (*closeListOutput)();
  int16_t (*listWriteError)();
  bool (*listOutputBroken)();
  // The RTF writer on that channel: the head (default font, font table, margins), the end, a band's
  // paragraph, and the objects, each placed against the band top.
  void (*writeRTFHeader)();
  void (*writeRTFEnd)();
  void (*putRTFPara)(double height);
  void (*putRTFLineObj)(const Line& line, double top);
  void (*putRTFArcObj)(const Arc& arc, double top);
  void (*putRTFTextObj)(const Word& word, double top);
};
AreaCalcListHooks& GetAreaCalcListHooks();
void ResetAreaCalcListHooks();

// The command that shows the result: a missing or out-of-date window is calculated anew, an
// up-to-date one is brought to the front.
void ShowAreaCalcWin();
// The command that calculates at once: opens the window anew (owned by the floor plan) and runs.
void OpenAreaCalcWin();
// Calculates the rooms the criteria mark in the plan window into the result window. After a user
// break the window stays empty.
void RunAreaCalc(tb::WindowPtr plan, tb::WindowPtr result);

// Turns the shown items of the sheet into elements of the current database: lines, then arcs, then
// texts, each in item order.
void SheetToElems(const AreaCalcSheet* sheet);

// The next band of the sheet: from the end of one room block to the end of the next. index starts
// at 0; top and bottom are sheet y values (0 and 0 at the start, growing negative). False when
// every band end was used.
bool NextSheetBand(int32_t* index, double* top, double* bottom);
// Writes the live elements of the current database whose y lies in (bottom, top] to the RTF writer.
void WriteSheetBand(double top, double bottom);
// Saves the area calculation window's contents as an RTF file of the name (at most 31 characters)
// in the folder of dirRef: written to a temporary file that replaces an existing one only when the
// whole document was written. A write error shows alert 709/7 and a failed create or open 709/10;
// the old file stays whole. False when nothing was saved (no window, an error, a user break).
bool SaveAreaCalcRTF(const char* name, int16_t dirRef);
