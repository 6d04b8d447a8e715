// What activating, moving, resizing and updating windows call of modules that are not built yet:
// the window palettes, stored-views lists, the text menus, the library part editor, the criteria windows,
// the progress window, the QuickViews palette, the shared-project and watch palettes,
// the prompt stack and the 3D window's refresh.
//
// Each notes its call (base/standin_calls.h) with the window's kind or its argument, so that tests
// can check what the window code asked for; the answers are the neutral ones (nothing adjusted).
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"
#include "windows/prompt_stack.h"  // ResetPromptStack
#include "windows/crit_win.h"      // the criteria windows' activation, update and closing
#include "windows/text_win_doc.h"  // the text windows' activation, update and closing

// The display-option mark of the View menu.
void UpdDisplayOptionMark();
// The two deferred work flags of the plan window acted on.
void DoPlanPendingWork(bool pendingA, bool pendingB);
// The notification posted while in the background removed.
void RemoveNotification();

// Text windows: the menus of a text window that becomes current.
void EnableTextMenus();

// The library part editor (kind 50).
void ActivateLibPartWin(tb::WindowPtr window);
void SetLibPartWinLook(tb::WindowPtr window, bool active);
void UpdateLibPartWin(tb::WindowPtr window);
// The height a grow of the editor takes (the answer is the height to use); its layout after a grow.
int16_t AdjustLibPartWinHeight(tb::WindowPtr window, int16_t height);
void LayoutLibPartWin(tb::WindowPtr window);
void ShowLibPartDrawWin(tb::WindowPtr window);


// The library part editor checks the script of one of its script windows (script kind 1-5).
void CheckLibPartScript(tb::WindowPtr window, int16_t scriptKind);

// Palette dialogs: the shared-project palette (1329) laid out again after its window changed size
// (its current page when thisPage is set, the others when otherPages is).
void LayoutSharedPalette(tb::WindowPtr window, bool thisPage, bool otherPages);

// After a drag: the section window and the 3D window brought up to date.
void ShowSectionWin(tb::WindowPtr window);
void Refresh3DWin(tb::WindowPtr window);
// The 3D-redraw-requested flag of the 3D views: the next pending drawing of a 3D window is a new one.
bool& View3DRedrawRequested();

// Closing windows: the shared project's leaving question, the modules told that their window goes,
// and the shared project and link notes of a close.
// The shared-project leaving question: 3 at once unless the plan window is marked, else the
// sign-out question (dialog 701): 1 send and sign out, 2 cancel, 3 sign out.
int16_t AskLeaveSharedDlg();
// The shared project: send the changes and sign out, sign out without sending (the result codes of
// the project), through the hooks the program installs (the shared project sits above the windows);
// without them nothing is sent and 0 is answered.
int16_t DoNewReserve();
int16_t SignOutShared();
struct SharedLeaveHooks {
  int16_t (*sendAndSignOut)() = nullptr;
  int16_t (*signOut)() = nullptr;
};
void SetSharedLeaveHooks(const SharedLeaveHooks& hooks);
// Clears the shared project's state through the hook the program installs (the shared project sits
// above the windows); nothing without it.
void ResetCohortixInfo();
void SetCohortixResetHook(void (*reset)());
// Modules told that their window goes: the plan file layer, stored views, the library part editor,
// window images, the 3D model, text documents, criteria windows and the picture viewer.
void PlanWinClosed(tb::WindowPtr window);
void LibPartWinClosed(tb::WindowPtr window, int16_t kind);
void Close3DWin(tb::WindowPtr window, int16_t kind);
void CloseOwnedWin(tb::WindowPtr window, int16_t kind);
// The plan's 3D-window-wanted flag.
bool& Plan3DWinWanted();
void WriteRecentDocsReg();
