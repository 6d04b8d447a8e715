// The filter every modal dialog and alert of the system runs its modal loop with.
//
// Return and Enter mean item 1, Escape and Command-period item 2 (nothing while that item is
// dimmed); number fields take only characters that can belong to a number, text fields keep their
// length limit, Command-C, -X and -V copy, cut and paste in text fields (a single-line field keeps
// the first line of a paste, at most 255 characters); check boxes and radio groups toggle and call
// their item procedures, lists keep their selection, scroll bars step through their procedures,
// dimmed items ignore clicks, pending number entries are taken over on leaving a field or after a
// pause of 60 ticks, and the cursor becomes a text cursor over text items.
#pragma once

#include <cstdint>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/textedit.h"

tb::Boolean DispatchDlgFilter(tb::DialogPtr dialog, tb::EventRecord* event, int16_t* itemHit);
void InitDlgProcs();
bool AreDlgProcsInstalled();
tb::ModalFilterUPP GetDlgFilter();
void IdleDlg();
void DoDItemEditKey(char ch, tb::TEHandle te, bool multiLine);
// The character the Dialog Manager is to insert into a hidden-entry field (the fill character for a
// typed one); 0 when the key is refused (the hidden text is full).
char HiddenEntryKey(tb::DialogPtr dialog, tb::EventRecord* event, int16_t item);
void DItemArrowAction(tb::ControlHandle control, int16_t part);
bool IsPtInTextItem(tb::Point local);
bool IsPtInDlgText(tb::WindowPtr window, tb::Point local);

// Draws the update of a dialog window other than the one whose modal loop runs (a palette uncovered
// while a modal dialog is up): the windows subsystem installs one that draws what the window shows
// besides its items; without one the window's items are drawn (UpdateDlgWin).
using OtherDlgUpdateProc = void (*)(tb::WindowPtr window);
void SetOtherDlgUpdateProc(OtherDlgUpdateProc proc);

// The last-activity time (ticks) the pause take-over counts from.
void SetDlgActivityTime(uint32_t ticks);
uint32_t GetDlgActivityTime();
constexpr uint32_t kDlgCommitDelay = 60;
// The installed draw and action procedures (nil before InitDlgProcs).
tb::UserItemProcPtr GetDlgListDrawProc();
tb::UserItemProcPtr GetDlgTextDrawProc();
tb::ControlActionUPP GetDlgActionProc();
void ResetDlgFilter();
