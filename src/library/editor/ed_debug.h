// The script debugger of the library part editor: a debug run of the 2D script of the part whose
// script window is in front, stepped from the watch palette. After every step the drawing the script
// made so far is shown in the editor's 2D view and the statement reached is selected in the script
// (or macro) window that holds it. One debug run exists at a time; stopping it ends the script run,
// its output context and the parameter list it was given.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/windows.h"

// The debug run's state (none when no debug run exists).
struct DbgState {
  int32_t counts[7];         // the model's item counts at the last processing (3D runs)
  tb::Handle runPars;        // the run's parameter list
  int32_t runParsLen;
  int32_t status;            // the result of the last start or step (0: going on, no error)
  tb::WindowPtr resultWin;   // the 2D view the run draws into
  tb::FSSpec tempFile;       // a temporary part file the run reads (empty name: none)
  char posName[32];          // the part or macro whose statement was reached ("": the run's own)
  int32_t posFirst, posLast; // its first and last line
  int16_t mode;              // 2 a 2D, 3 a 3D debug run
  int16_t scriptKind;        // the kind of the script window that started it (45, 46)
  tb::WindowPtr editor;
  tb::Handle text;           // the script text the run compiled
  bool pushed2D;             // the output context and its call entry were pushed
  bool shownDrawing;         // a step showed a drawing (its view is kept for a tiny one inside it)
};
// The debug run, nil when none exists.
const DbgState* GetDbgState();

// Starts a debug run of the script window in front (a 2D script window of an editor); the result
// window, or nil (with a beep for a window that is no 2D or 3D script window).
tb::WindowPtr StartScriptDebug();
// One step (1 out, 2 over, 3 into, 4 run on; breaks: breakpoints stop): the result window brought up
// to date and the statement reached selected. finished is set when the script ended or the step
// failed; macroName (32 bytes, may be nil) gets the name of the macro whose statement was reached.
// The status (0 going on).
int16_t StepScriptDebug(int16_t stepKind, bool breaks, bool* finished, char* macroName);
// Ends the debug run (nothing without one).
void StopScriptDebug();
// The variable queries while a debug run exists (false or nothing without one).
bool GetDebugVarValue(const char* name, double* number, char* text, int16_t* type);
bool GetDebugVarNames(tb::Handle* out, int32_t* count);
bool GetDebugVarText(const char* name, char* text);
// The interpreter's stop position: the script (part or macro file) and the statement's lines.
void SetDebugPos(const tb::FSSpec* source, int32_t firstLine, int32_t lastLine);

// Opens the library part or other library file of that name: an open window of the name is
// returned; a loaded part (found by its name, else by its file name) opens in an editor; another
// library file (by its title, else its file name) in a script text window. Nil
// when there is none (or its kind has no editor).
tb::WindowPtr OpenLibPartByName(const char* name, const char* folderName);

// Fills the watch palette's start, step and stop, and the interpreter's position slot.
void InstallEdDebug();
