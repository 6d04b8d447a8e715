// Running a part's scripts from the editor: the 2D view of the 2D script, the 3D view of the 3D
// script, and the check of the 3D, 2D and property scripts, each through a run driver of the script
// host with the part given as the editor's texts or as a temporary part file and with globals made
// from the tool defaults. Errors select the failing text in the script window (also in another
// editor's window when the error lies in a part open there).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "geom/transformations.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// The editor a window belongs to (kinds 30 and 31 through their owner; 50 itself; 21, 24, 28,
// 45-49, 51 their owner), made current; a beep and nil when there is none.
tb::WindowPtr EditorOfWin(tb::WindowPtr window);
// Runs the 2D script and (unless quiet) shows the 2D view; the produced 2D symbol data (the caller
// owns it) or nil; the run's result code into resultOut.
tb::Handle RunPart2D(tb::WindowPtr window, double value, bool useEditorTexts, bool quiet, int16_t* resultOut);
// Runs the 3D script into the editor's 3D view (kind 28, the library part's model slot) and shows
// it; the 3D view window or nil. start: the transformation the script starts from (nil: none).
// BuildPart3D builds the same model without showing it (the 3D menu's openers show it themselves).
tb::WindowPtr RunPart3D(tb::WindowPtr window, double value, bool useEditorTexts, const Transf* start = nullptr);
tb::WindowPtr BuildPart3D(tb::WindowPtr window, double value, bool useEditorTexts);
// What the 3D view of a run needs from the 3D menu's layer, filled at start-up: prepare sets the
// draw method and the part view's camera for the window before the build, finishBuild ends the
// model build (merging, and the cut by the cutting planes while the view asks for it), show
// projects, processes and draws the built model in it. Nil entries are skipped.
struct EdView3DHooks {
  void (*prepare)(tb::WindowPtr view);
  void (*finishBuild)();
  void (*show)(tb::WindowPtr view);
  // Draws the lines of the 3D view (its projection current) as line elements of the current
  // drawing on the layer; false when the drawing failed.
  bool (*projectToSymbol)(tb::WindowPtr view, int16_t layer);
};
void SetEdView3DHooks(const EdView3DHooks* hooks);  // nil: none
const EdView3DHooks& GetEdView3DHooks();
// Checks the scripts (which: 0 all, 1 properties, 2 2D, 3 3D); true when every run was clean.
bool CheckPartScripts(tb::WindowPtr window, const tb::FSSpec* given, bool useEditorTexts, int16_t which,
                      bool takeGivenFile, bool driverFlag);
// Reruns the 2D view after a window of the editor was activated or changed.
void Refresh2DView(tb::WindowPtr window, tb::WindowPtr owner, bool quiet, bool force);
// Global slots of the runs from the editor: the parameter list (a copy without nameless records;
// the caller owns it), the two attribute values, the value, the 2D flag. False without a list.
bool SetEditorRunGlobals(tb::Handle* parsOut, int16_t* attr1, int16_t* attr2, double value, bool is2D);
double* EditorRunGlobals();
// Selects the failing text in the first editor (kind 50, its script window of the kind) or text
// window (kind 44) that shows the error's part.
void ShowErrorInOpenWin(const char* partName, int32_t start, int32_t end, int16_t kind);
// A copy of the editor's current text of a script kind (45 2D, 46 3D, 47 properties, 48 interface,
// 51 value list), with the pending edits of its open window; the caller owns it; nil when none.
tb::Handle CopyEdScriptText(int16_t kind);
// Deletes a run's part file (only a location with a volume or folder).
void DeleteRunFile(const tb::FSSpec* location);
// Widens a door's or window's 2D view box to the opening's surroundings.
void Widen2DViewBox(Box* box);
// The box a 2D run shows: the old view's box when there was one that holds the new extent and is
// more than ten times as wide (or, failing that, as tall) as it; else the extent with a margin.
Box Choose2DViewBox(bool hadOld, const Box& old, const Box& extent);
