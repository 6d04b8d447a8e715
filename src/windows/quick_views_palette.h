// The QuickViews palette (window kind 14): the stored views of the front drawing window as a list of
// rows (the current view, the base view, then the stored ones) under a top bar with the views'
// pop-up menu. A click on a row selects its entry, a second click on it within the double-click
// time shows the view; the pop-up stores the current view, deletes the selected one and, in the
// preview-only layout, lists the entries from item 6 on.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// Creates the palette, or with reopen lays the existing one out again for the palette settings
// (nothing when it is not open).
tb::WindowPtr OpenQuickViewsPalette(bool reopen);
// The palette's update: nothing while hidden; only validated while the palette is suspended.
void DrawQuickViewsPalette(tb::WindowPtr window);
// ShowQuickViewsPalette (windows/loop_windows.h) is the plan window's views button.
// While tool tips are on, the open palette's tip anew: over its top bar, the text of its layout.
void SetQuickViewsTip();
// Draws the open palette again (after its lists or previews changed behind it).
void RefreshQuickViewsPalette();
// A content height cut to whole rows below the top bar and to the main screen's usable area.
int16_t AdjustQuickViewsHeight(tb::WindowPtr window, int16_t height);
// The palette's mouse-down at the loop event's place.
void QuickViewsClick();
// The views pop-up's item: 1 store the current view, 2 delete the selected view, 4 make the preview,
// 6 and up show entry item - 6.
void QuickViewsMenuCmd(int16_t item);
// Parts of the palette as it lies now (local coordinates): the top bar and row's rectangle of an
// entry (empty when the entry has no row shown).
tb::Rect QuickViewsTopBar();
tb::Rect QuickViewsRowRect(int32_t entry);
// The preview area (empty in the list-only layout or with no palette).
tb::Rect QuickViewsPreviewRect();
int16_t QuickViewsRowHeight();

// Keeps the QuickViews palette floating over the document windows: directly in front of the given
// window (the plan or a section window as it is activated, dragged or zoomed), behind the tool
// palettes. Nothing when the window or the palette is missing or the palette stands there already.
void KeepQuickViewsInFront(tb::WindowPtr window);
