// The window list as the database sees it: the floor plan window and the section windows, each with
// its database context, the front window, and the window services that deleting, undoing and the
// updates across databases call (finding, activating and opening windows, storing and loading their
// contexts, rebuild and changed flags, the prompt line, the camera palette and the stored section
// views).
//
// A small stand-in for the window system: windows are records in a list, nothing is shown. The floor
// plan window's context is the floor plan's saved database globals (the ones section databases read
// the plan through); a section window keeps its whole database context in its record while another
// database is in use. Loading a context does not store the one in use: callers store first, as the
// window code does.
#pragma once

#include <cstdint>
#include <vector>

#include "database/plan_db.h"
#include "database/selection.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"
#include "windows/window_services.h"

struct WinRecord {
  int16_t kind;         // 20 floor plan, 22 section
  int16_t id;           // section window id (15000 and above), 0 for the plan
  int32_t cutPlaneUnId; // unique id of the cut plane the section window shows
  DbGlobals ctx;        // the stored context (section windows)
  SelListRec sel;       // the stored selection list
  bool ctxStored;
  uint8_t rebuild;
  uint8_t changed;
  tb::GrafPtr port;     // the window's port, once the window system gave it one (null before)
};

// Makes the database in use (a floor plan) the floor plan window's, opens no section window, and
// makes the plan window the front and current window.
WinRef NewPlanWin();
// Makes a section window for id whose database is the one in use (a section database just made);
// it is added behind the others and does not become the front window.
WinRef AddSectionWin(int16_t id, int32_t cutPlaneUnId);
// Closes a section window: its database is made current, written to its temporary file when
// writeBack, and disposed; the window that was current stays current (the plan when it was the one
// closed).
void CloseSectionWin(WinRef window, bool writeBack);
// Disposes every section window's database and forgets the list (the plan's database stays).
void ResetWinList();

const std::vector<WinRecord*>& WinList();
WinRecord* WinRec(WinRef window);

WinRef FindWin(int16_t kind);
WinRef FindWinById(int16_t kind, int16_t id);
WinRef FindWinByRef(int16_t kind, int32_t cutPlaneUnId);
int16_t GetWinId(WinRef window);
int16_t ListWinKind(WinRef window);
// The port of a window of the list (null for none, or for a window without a port), and the port the
// window system gives a window.
tb::GrafPtr GetWinPort(WinRef window);
void SetWinPort(WinRef window, tb::GrafPtr port);
WinRef FrontWin();

// Stores the database in use into the window's context, and makes a window's context current.
void StoreWinContext(WinRef window);
void LoadWinContext(WinRef window, bool redraw);
// Makes the window the front and current window: the current context is stored first.
void ActivateWin(WinRef window, bool flag);
// Opens the section window with the id: a new section database filled from its temporary file (an
// empty one when the file cannot be read). The window is not activated; the database in use stays.
WinRef OpenElemWin(WinRef owner, int16_t kind, int16_t id, bool flag);

void SetWinRebuild(int16_t kind, bool on, WinRef window);
void SetWinChanged(WinRef window, bool changed);
void ResetPlanViewFlags();
// The camera index shown by the camera palette.
int32_t& CamPaletteIndex();
// Pushes a prompt of a string list on the control box's prompt stack (at most 5).
void PushPrompt(int16_t listId, int16_t item, int32_t param);
void PopPrompt();
// Orders the corners of a pixel rectangle; with other, the rectangle of the two points.
void NormalizePixRect(tb::Rect* rect, const tb::Rect* other);

// The stored views of sections, by the unique id of their cut plane. Removing the views whose id is
// not listed answers whether any was removed.
std::vector<int32_t>& StoredSectionViews();
bool RemoveOrphanSectionViews(const int32_t* unIds, int32_t count);

struct WinListCalls {
  int32_t activations = 0;
  int32_t opens = 0;
  int32_t resetViewFlags = 0;
  int32_t prompts = 0;
  std::vector<int16_t> rebuilds;  // the ids (0 for the plan) whose rebuild flag was set
};
const WinListCalls& GetWinListCalls();
void ResetWinListCalls();
// Installs the front window's kind for the database core and the section-window procedures of the
// step databases.
void InstallWinListProcs();
