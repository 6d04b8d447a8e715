// The listing criteria window: a modeless dialog window (kinds 52 walls, 53 slabs, 54 roofs, 55
// fills, 56 columns) in which the user edits the criteria file of one tool (windows/crit_text.h):
// for a pen and a fill (or composite), the descriptor text and the listing components that the
// listings attach to elements with these attributes. The shown entry is stored into the criteria
// text whenever the key changes and when the file is saved; the file is written only by Save.
//
// Dialog 235: 34 the descriptor and 5 the component list (text areas of the window's own); 10-12
// name, quantity and unit; 13-18 the PropCode buttons; 6 add, 7 replace, 8 delete, 9 delete all
// components; 23-26 the mode (1 pen and fill, 2 fill only, 3 pen only, 4 none); 30 the pen; 27-29
// the fill of walls, of columns, roofs and fills, and of slabs (a number: the fill index, or minus a
// composite index); 1 copy, 2 delete, 3 clear all, 4 paste entries.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"
#include "windows/crit_text.h"

constexpr int16_t kCritDialog = 235;

// Opens the tool's criteria window (tool 3, 4, 9, 10, 11 or 20; others beep), or brings an open one
// to the front. volume kNoCritVolume: the tool's remembered or default file. Nil when it did not open.
tb::WindowPtr OpenCritWin(int16_t tool, int16_t volume, int32_t folderId, const unsigned char* fileName);
bool SetupCritWin(tb::WindowPtr window, CritEditRec* rec, int16_t tool, int16_t volume, int32_t folderId,
                  const unsigned char* fileName);
// Disposes the window's record (not the window itself, which its closer disposes).
void CloseCritWin(tb::WindowPtr window);
// Makes the window the current criteria window; false for other kinds.
bool SetCurrCritWin(tb::WindowPtr window);
CritEditRec* CurrCritRec();
void ActivateCritWin(tb::WindowPtr window, bool active);
void UpdateCritWin(tb::WindowPtr window);
// Idle time of the text that has the keys; true when the point (local) lies over a text area.
bool CritWinIdle(tb::Point point);
void CritWinKey(const tb::EventRecord& event, uint8_t key);
// A click in the current criteria window; true when the window was changed.
bool CritWinClick(const tb::EventRecord& event, bool shift);
void PasteIntoCritWin();
// Saving the window (File > Save and the save question): the shown entry stored, the file written.
bool SaveCritWin(tb::WindowPtr window);
// Changing the shown key.
void ChangeCritPen(int16_t pen);
void ChangeCritFill(int16_t fill);
void ChangeCritMode(int16_t mode);
// The entry clipboard shared by all criteria windows (nil while empty); disposed at quit.
tb::Handle CritEntryClipboard();
void DisposeCritEntryClipboard();
