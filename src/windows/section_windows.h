// The window services the database calls on the floor plan and its section windows: adopting the
// database in use as the floor plan window's, opening and closing section windows with their
// databases, the front window, and the small window services that deleting, undoing and
// the updates across databases call (prompts, the camera palette, stored section views).
//
// The windows are real windows of the window list with view holders (window_create.h,
// view_contexts.h); activation is window_activate.h's. Prompts, the camera palette and the stored
// views are not built yet: they keep plain values, and the calls are counted for tests. The prompts
// are windows/prompt_stack.h's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/windows.h"
#include "database/plan_db.h"
#include "database/selection.h"
#include "windows/prompt_stack.h"  // PushPrompt, PopPrompt
#include "windows/view_contexts.h"
#include "windows/window_activate.h"  // ActivateWin
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "database/window_services.h"

// Makes the database in use (a floor plan) the floor plan window's and makes that window current.
WinRef NewPlanWin();
// Opens the section window with the id: a new section database filled from its temporary file (an
// empty one when the file cannot be read; *readErr, when given, receives the read's code). The window
// is not activated; the database in use stays.
WinRef OpenElemWin(WinRef owner, int16_t kind, int16_t id, bool flag, int16_t* readErr = nullptr);
// Closes a section window: its database is made current, written to its temporary file when
// writeBack, and disposed; the window that was current stays current (the plan when it was the one
// closed).
void CloseSectionWin(WinRef window, bool writeBack);
// Closes every section window and lets go of the floor plan window, whose database stays in use.
void ResetWinList();

WinRef FrontWin();  // the current window
int16_t GetWinId(WinRef window);  // a section window's id
int16_t ListWinKind(WinRef window);  // the kind of a listed window, 0 otherwise
tb::GrafPtr GetWinPort(WinRef window);  // the window's port (nil for an unlisted one)
void SetWinRebuild(int16_t kind, bool on, WinRef window);
void ResetPlanViewFlags();
int32_t& CamPaletteIndex();
void NormalizePixRect(tb::Rect* rect, const tb::Rect* other);
std::vector<int32_t>& StoredSectionViews();
bool RemoveOrphanSectionViews(const int32_t* unIds, int32_t count);

// Installs the front window's kind for the database core and the section-window procedures of the
// step databases.
void InstallWinListProcs();
