// What activating, moving, resizing and updating windows call of modules that are not built yet:
// the window palettes, the Window menu marks, stored-views lists, text windows, the library part editor, the criteria windows, the picture viewer,
// the progress and loading windows, the QuickViews palette, the shared-project and watch palettes,
// the prompt stack and the 3D window's refresh.
//
// Each notes its call (base/standin_calls.h) with the window's kind or its argument, so that tests
// can check what the window code asked for; the answers are the neutral ones (nothing adjusted).
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

// Palettes of window kinds: 1 the pen palette, 2 the model palette (kinds 27, 28), 3 the image palette
// (kinds 30, 31). The coordinate box, the toolbox, the Info box and the window get the palette and
// the window's palette is activated.
void ActivateWinPalette(tb::WindowPtr window, int16_t palette);
// The system palette given to a window (at quit).
void SetWinSystemPalette(tb::WindowPtr window);

// Window menu: the current window's item marked.
void MarkWinMenu(tb::WindowPtr window);
// The stored-views list of a plan or section window selected for the current story.
void SelectViewList(tb::WindowPtr window);
// The display-option mark of the View menu.
void UpdDisplayOptionMark();
// The two deferred work flags of the plan window acted on.
void DoPlanPendingWork(bool pendingA, bool pendingB);
// The prompt stack emptied.
void ResetPromptStack();
// The notification posted while in the background removed.
void RemoveNotification();

// Text windows.
void EnableTextMenus();
void UpdTextWinScrollBars(tb::WindowPtr window, bool active);
void ActivateTextWin(tb::WindowPtr window, bool active);
void UpdateTextWin(tb::WindowPtr window);

// The library part editor (kind 50) and the criteria windows (52-56).
void ActivateLibPartWin(tb::WindowPtr window);
void SetLibPartWinLook(tb::WindowPtr window, bool active);
void UpdateLibPartWin(tb::WindowPtr window);
// The height a grow of the editor takes (the answer is the height to use); its layout after a grow.
int16_t AdjustLibPartWinHeight(tb::WindowPtr window, int16_t height);
void LayoutLibPartWin(tb::WindowPtr window);
void ShowLibPartDrawWin(tb::WindowPtr window);
void SetCurrCritWin(tb::WindowPtr window);
void ActivateCritWin(tb::WindowPtr window, bool active);
void UpdateCritWin(tb::WindowPtr window);

// The picture viewer (kind 57), the progress (8) and loading (9) windows.
void UpdPicViewerButtons(tb::WindowPtr window);
void DrawPicViewer(tb::WindowPtr window);
void DrawProgressWin(tb::WindowPtr window);
void DrawLoadingBar(int16_t step);

// The QuickViews palette (kind 14): its drawing, and the height a grow takes.
void DrawQuickViewsPalette(tb::WindowPtr window);
int16_t AdjustQuickViewsHeight(tb::WindowPtr window, int16_t height);

// Palette dialogs: the shared-project palette (1329) laid out again, the watch palette (1914)
// stretching its list.
void LayoutSharedPalette(tb::WindowPtr window);
void FitWatchPaletteList(tb::WindowPtr window);

// After a drag: the section window and the 3D window brought up to date.
void ShowSectionWin(tb::WindowPtr window);
void Refresh3DWin(tb::WindowPtr window);
// The 3D-redraw-requested flag of the 3D views: the next pending drawing of a 3D window is a new one.
bool& View3DRedrawRequested();
