// Cut planes and their section windows: each cut plane of the floor plan may own a section window
// (its number, from 15000 on, in the CutPlane record), whose database lives in a temporary file while
// the window is closed. This module hands out section numbers, lists the cut planes that own a
// window (and removes the windows of cut planes that are gone), and reads and writes a section
// window's database around a change of the current window context.
//
// Everything here works on the floor plan's tables: the live ones while the floor plan is in use,
// else its saved ones (stored from the live tables first when the floor plan is the front window).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"
#include "database/window_services.h"

// The smallest number from 15000 up that no floor-plan CutPlane carries (in any state), through
// number when given; stored (without a new time stamp) in cut plane cutPlaneInd when it lies in the
// table.
void NewSectionNumber(int32_t cutPlaneInd, int16_t* number);
// Two parallel handles: numbers (int16) and unIds (int32) of the cut planes with a section window,
// each with one spare entry; deleted cut planes are listed with their number negated unless liveOnly.
// The numbers of cut planes that are gone are cleared, their temporary files (nameKind) deleted and
// their section models released. Both null when nothing was collected or memory was short (then the
// memory error is returned).
int16_t CollectCutPlanes(tb::Handle* numbers, tb::Handle* unIds, bool liveOnly, int16_t nameKind);
// Reads the database of window from the temporary file of number (-43 for a null window).
int16_t ReadSectionDb(WinRef window, int16_t number);
void WriteSectionDbOfCutPlane(int32_t unId, WinRef window);
void WriteSectionDb(WinRef window, int16_t number, bool refreshParts);
// The open section windows: each one's database written to its temporary file, so that work that
// reads those files next (a save, a shared project's send or receive) takes what the windows show.
void WriteOpenSectWindows();
// After a shared project's receive, the open section windows whose drawing is no longer the one to
// keep: a window whose marker is gone (marker 0), whose marker now carries another number, or whose
// marker the member does not hold (the received plan's drawing of it, or its rebuild from the
// received model, is the one to show; the window's own copy would be written over it). The member's
// own sections under their numbers are not listed: their windows hold the member's drawing.
struct StaleSectWin {
  tb::WindowPtr window = nullptr;
  int32_t marker = 0;  // the live marker's unique id, 0 when it is gone
};
std::vector<StaleSectWin> FindStaleSectWins(int16_t member);
// Re-attaches the floor plan's section markers to their open section windows (the window titles
// follow the markers' names) after elements came in from elsewhere: a live marker that carries the
// number another live marker had first gets a number of its own.
void RelinkSectMarkers();
// A request for the section windows to be checked at the next pass of the event loop, raised after
// the floor plan's cut planes were rebuilt from elsewhere (a shared project's receive).
void SetSectWinCheckFlag(bool on);
bool SectWinCheckFlag();
// With the request raised: drops it and re-attaches the section markers to their windows
// (RelinkSectMarkers). Nothing otherwise.
void CheckSectWindows();

// The Window menu's section entries: one per live marker of the floor plan (its text the name, its
// unique id the entry's reference, the plan the owner, the open section window when there is one).
struct CutPlane;
void RegisterSectionWin(const CutPlane& marker, tb::WindowPtr plan);
// Every live marker registered (a marker without unique id gets one, stored).
void RegisterAllSectionWins();
// After markers may have changed: the live markers are registered or renamed.
void SyncSectionWins();
