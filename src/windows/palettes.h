// The palette set of the input tools: the toolbox, the control box, the coordinate box and the Info
// box, which are modeless dialogs in the window list as window kind 10 with their palette number
// (1 coordinate box, 2 control box, 3 Info box, 4 toolbox). This module chooses each palette's
// dialog from the display settings, opens it at its remembered place (or its default place beside
// the screen edge), shows and hides it with the Palettes menu texts that go with it, routes its
// events by dialog id and rebuilds the tool tips of all of them.
//
// The Info box's two settings are its own (windows/info_box.h InfoBoxPaletteLook); the palettes'
// shown flags are the window layer's (windows/window_seams.h GetPaletteShownFlag), which the window
// creation reads. The QuickViews palette (kind 14) takes part in showing, hiding and the menu texts.
#pragma once

#include <cstdint>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kPaletteWinKind = 10;
constexpr int16_t kQuickViewsKind = 14;
enum : int16_t {
  kCoordBoxPalette = 1,
  kControlBoxPalette = 2,
  kInfoBoxPalette = 3,
  kToolboxPalette = 4,
};
// The Palettes menu and the string list of its palette items.
constexpr int16_t kPaletteMenu = 135;
constexpr int16_t kPaletteMenuTexts = 505;

// The display settings of the palettes (saved with the preferences).
struct PaletteSettings {
  int16_t coordFont = 0;    // 0 small, 1 large
  int16_t coordLayout = 0;  // layout variant
  int16_t toolIcons = 0;    // 0 small, 1 large
  int16_t toolLayout = 0;   // 1 two columns
  int16_t viewsA = 0;       // the QuickViews palette's two values
  int16_t viewsB = 0;
  int16_t ctlFont = 0;      // 0 small, 1 large
  int16_t ctlLayout = 0;    // value-field layout
};
PaletteSettings& GetPaletteSettings();

// At start-up: the palette work record, the tool table (add-on tools up to toolCount), the opened
// settings and the prompt stack; no palette window yet. False when memory is short.
bool InitPalettes(int16_t toolCount);
// The dialog a palette's settings ask for now (sub-kind 1-4).
int16_t PaletteDialogId(int16_t subKind);
// The dialog the palette was last opened with (0 while it was never opened).
int16_t OpenedPaletteDialog(int16_t subKind);
// The palette's window (nil while it is closed).
tb::WindowPtr PaletteWin(int16_t subKind);

// Makes a palette window at the place remembered for its dialog id; nil when it cannot be made.
tb::WindowPtr NewPaletteWin(int16_t dialogId, int16_t subKind);
// Opening when closed, and reopening with the dialog the current settings ask for.
void OpenCoordBox(bool resetPlace);
void OpenControlBox(bool resetPlace);
void OpenInfoBox(bool resetPlace);
void OpenToolbox(bool resetPlace);
void ReopenCoordBox(bool resetPlace);
void ReopenControlBox(bool resetPlace, bool refresh);
void ReopenInfoBox(bool resetPlace);
void ReopenToolbox(bool resetPlace);
// Reopens each palette whose settings differ from those it was opened with.
void ReopenChangedPalettes();
// For a new document: all four palettes again at their default places.
void ResetPalettes();
// Closes a palette (its tips removed first); its remembered place stays.
void ClosePalette(int16_t subKind);

// The place a palette opens at: the remembered place unless resetPlace is set, it is empty, or its
// title bar's corner would lie off every screen; then its default place.
tb::Rect GetPalettePlace(int16_t subKind, int16_t dialogId, int16_t width, int16_t height, bool resetPlace);

// Showing and hiding. winKind 10 with a sub-kind, or 14 for the QuickViews palette; with toggle the
// new state is the opposite of the shown flag; updateMenu redraws the menu bar.
void ShowHidePalette(int16_t winKind, int16_t subKind, bool toggle, bool show, bool updateMenu);
void ShowAllPalettes();
void HideAllPalettes();
// The menu command: all shown or all hidden by the all-shown flag.
void ToggleAllPalettes();
void SetPaletteShown(tb::WindowPtr window, bool shown);
bool IsPaletteShown(int16_t winKind, int16_t subKind);
bool AllPalettesShown();

// The palettes' shown flags as the preferences keep them: one byte (0 or 1) each for the coordinate
// box, the Info box, the toolbox, the control box, the QuickViews palette, and whether all are
// shown. Unpack refuses a block of another size or with another byte
// value, and then changes nothing.
constexpr int32_t kPaletteShownSize = 6;
void PackPaletteShownFlags(uint8_t block[kPaletteShownSize]);
bool UnpackPaletteShownFlags(const uint8_t* data, int32_t size);
// Whether the window in front suits the palette (it is then made visible when shown).
bool PaletteSuitsFront(int16_t winKind, int16_t subKind, int16_t frontKind);
// The palette's Palettes-menu text (all: the show/hide-all item).
void UpdPaletteMenuText(int16_t winKind, int16_t subKind, bool shown, bool all);
// At start-up, once the palettes are open: the show or hide text of each palette's item and of the
// show/hide-all item, by the shown flags the preferences brought.
void SetPaletteItemTexts();

// The control of a palette dialog's item (nil when the item is no control).
tb::ControlHandle PaletteItemControl(tb::DialogPtr dialog, int16_t item);
// The first of a palette dialog's items 1..lastItem whose box holds a local point (0 none).
int16_t PaletteItemAt(tb::DialogPtr dialog, tb::Point local, int16_t lastItem);
// The update of a palette window: what its dialog items do not draw (the toolbox's buttons, the
// coordinate box's labels and values, the control box's values, the Info box's prompt line).
void DrawPaletteContents(tb::WindowPtr window);
// A point input runs while the Info box's interrupt indicator (item 8) is on: palette clicks and keys
// that would change the tool or the selection's settings are then handed to the outer loop.
bool InputInterruptible();
// The running input leaves its nested loop (the text tool typing its text as done) and the outer loop
// handles the event as the pending state (32 palette, 37 arrow key).
void DeferToOuterLoop(int16_t state, const tb::EventRecord& event);
// Routes a palette event by dialog id; false for ids of no tool palette.
bool DispatchToolPaletteEvent(tb::WindowPtr window, const tb::EventRecord& event);
// A coordinate-box field or a control-box value is being typed.
bool IsPaletteEditing();
// The navigation palette whose value field is being typed (nil none): it takes the key-down events
// (input state 32) until a click elsewhere, handed to AcceptPaletteEdits, ends the typing.
tb::WindowPtr NavTypingWin();
void EndNavTyping();
// The event loop, for every event other than null and update events, with the active palette: an
// open field of that palette is accepted.
void AcceptPaletteEdits(tb::WindowPtr window);
// The modeless palette dialog (kind 10) that shows the dialog, nil when none is open (the shared
// project's palette 1329, the navigation, criteria and watch palettes).
tb::WindowPtr FindPaletteWin(int16_t dialogId);
constexpr int16_t kSharedProjectPalette = 1329;
// Forgets the palette's window pointer when its window is closed.
void ForgetPaletteWin(tb::WindowPtr window);
// Rebuilds the tips of the four palettes (handed to the emulation).
void PaletteToolTipProc();
// The control box's tip of a picture id (0: none).
int16_t PictureIdTip(int16_t pictureId);

// At quit: each palette's place remembered for the next start, every palette window disposed with
// its dialog, and the tool table.
void DisposePalettes();
// Every palette forgotten (windows disposed), settings and flags back to the start (tests).
void ResetPaletteSet();
