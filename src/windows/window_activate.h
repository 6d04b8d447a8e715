// Activation: making a window the current window, the palettes that follow the front window, the
// active and inactive looks of windows, and the program's suspend and resume.
//
// A document window (kinds 16 and above) that is activated comes to the front of the document layer,
// its drawing context becomes the live one (windows/view_contexts.h), exactly the palettes of its kind
// are shown and it is drawn active while the previous front document is drawn inactive. A floating
// palette only moves to the top of the palette layer. While a point input runs in a nested event loop,
// activating another document is not done there: the input is cancelled and the outer loop activates
// the window (the pending click in a window that is not in front).
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

// Makes the window current (nil: no current window, every palette hidden); a plan or section window
// brings the QuickViews palette in front of it (KeepQuickViewsInFront). strict is kept for the
// callers that ask for the strict order; the floating palette needs no other.
void ActivateWin(tb::WindowPtr window, bool strict);
// ActivateWin, then for a library part editor window (kind 50) its linked windows gathered right
// behind it.
void ActivateWithLinked(tb::WindowPtr window, bool strict);
// Activation of a floating window: palettes (kinds 13 and below) to the top of the palette layer,
// kinds 14 and 15 right in front of the current window; with refresh the palettes follow the current
// kind.
void BringPaletteForward(tb::WindowPtr window, bool refresh);
// Shows every palette whose kind set holds the front kind and whose open flag is set, hides the
// others.
void ShowPalettesForKind(int16_t frontKind);
// Shows or hides a window by its kind. The tool palettes (kind 10, numbers 1-4) and the QuickViews
// palette (14) are switched with their shown flag and menu text; hiding another palette closes it.
// A document window that is hidden while current hands the activation to the next visible document.
void ShowHideWin(tb::WindowPtr window, bool show);
// Activates the current window again without disturbing the context window.
void ReactivateCurWin();
// Draws a window in its active or inactive look.
void SetWinActiveLook(tb::WindowPtr window, int16_t kind, bool active);
// The application's suspend and resume events.
void SuspendApp();
void ResumeApp(bool restore, bool quiet);
// The current window, or for linked kinds (21, 24, 28, 45-49, 51) its owner.
tb::WindowPtr GetCurDocWin();
bool IsFrontPictureWin();
// At quit: the front window gets the system palette or the palette of its kind and is activated.
void RestoreFrontPalette(bool useSystemPalette);
// Balloons off (a shown balloon removed) when they were on; answers whether they were on.
bool TurnBalloonsOff();

// The colour palette of a window kind: 1 pen, 2 model (kinds 27, 28), 3 image (kinds 30, 31).
int16_t PaletteOfKind(int16_t kind);
// The tick count at which the autosave timer was last restarted (activation of the plan window).
uint32_t& AutosaveTimerStart();
