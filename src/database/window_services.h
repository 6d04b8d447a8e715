// The window services the database and the system services call: the database context, the floor
// plan's saved database globals and section window titles.
#pragma once

#include <cstdint>
#include <vector>

#include "database/elem_head.h"
#include "platform/toolbox/windows.h"

// Kind of the window whose database is current: 20 floor plan, 22 section or elevation, 21, 23 and 24
// other drawing windows, 0 when no database is open.
constexpr int16_t kFloorPlanWinKind = 20;
constexpr int16_t kSectionWinKind = 22;

int16_t DbWinKind();
void SetDbWinKind(int16_t kind);

// The window system's reference of a window, and the window whose database is in use (the context
// window; null for none).
using WinRef = tb::WindowPtr;
WinRef DbWinRef();
void SetDbWinRef(WinRef window);

// Copies every database global of the database in use (counts, handles, free-slot hints, window
// context, undo log, drawing scale and StoryInfo) into the floor plan's saved blocks, and back. The
// undo log is the plan's and its section windows' together: moving between those databases keeps
// the log in use, so no entry logged meanwhile is lost.
void StoreDbGlobals();
void LoadDbGlobals();

// The title of the section window that a CutPlane record stands for, zero-terminated, at most 31
// characters (out holds at least 32 bytes).
void GetNamedWinTitle(const ElemHead* cutPlane, char* out);

