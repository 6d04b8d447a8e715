// The save questions asked as a document's window closes: save the changes (1), cancel the close (2)
// or close without saving (3).
#pragma once

#include <cstdint>


// The window is described by the caller (the windows are built after the dialogs): its kind, whether
// its document changed, and the document's name (may be nil).
//
// Dialog 698: 3 at once for palettes and the kinds that keep no document of their own, and for an
// unchanged document; else the question names the document by the window kind's text.
int16_t AskSaveWinDlg(int16_t winKind, bool changed, const char* docName);
// Dialog 700 for a document window.
int16_t AskSaveDocDlg(const char* docName);
// Dialog 701 while the plan window is marked (the shared project); else 3.
int16_t AskSaveMarkedPlanDlg(bool planMarked);
