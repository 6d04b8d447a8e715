// The editor window's dialog: its drawing, size, activation, and the handlers the event loop and
// the window machinery call for a window of kind 50 (clicks, keys, idle, the Edit menu's commands,
// the cursor), the dialog controls that follow the fixed parameters and the nominal-size fields of
// doors and windows.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

void DrawEdWin(tb::WindowPtr window);
void ResizeEdWin(tb::WindowPtr window);
// The size limits for growing (top, left: the smallest height and width; bottom, right: the largest
// plus one): the width stays, the list shows 4 to 65 rows.
void GetEdSizeLimits(tb::WindowPtr window, tb::Rect* limits);
// The height a grow takes: the list keeps whole rows.
int16_t AdjustEdWinHeight(tb::WindowPtr window, int16_t height);
void ActivateEdWin(tb::WindowPtr window, bool active);
void EdClick(const tb::EventRecord& event);
void EdKey(const tb::EventRecord& event);
void EdIdle();
// The Edit menu with the editor in front: Copy and Paste, and Cut and Clear on the open cell's
// selection (committed as after a key; a beep without an open cell).
void EdCopy();
void EdPaste();
void EdCut();
void EdClear();
// The cursor over a local point of the editor window: 3 over editable text, 32 over the drag strip
// of a user row, 1 elsewhere.
int16_t GetEdCursor(tb::WindowPtr window, tb::Point local);
// The dialog follows a one-letter parameter; with store (or for A and B) its record takes the value.
void SetFixedParValue(char letter, int16_t kind, double value, const char* text, bool store);
// The five nominal-size texts of a door or window taken from the dialog's fields as they stand
// (texts 0 to 4 from items 133, 137, 136, 134, 135, each cut to 127 characters).
void GetNominalTexts();
void ShowNominalField(int16_t id);
void StoreNominalField(int16_t id);
// The text a title (166 to 169) or label (160 to 165) of the current editor shows (256 bytes); false
// when its layout has none.
bool GetEdLabelText(int16_t id, char* text);
// The dialog's controls set from the record when the editor window is built.
void InitEdDialog();
// The program-wide default of the 3D view option, which a new editor starts with.
bool& EdView3DOptionDefault();
// The editor's show options as the preferences keep them from one run to the next: one byte (0 or 1)
// for each remembered subwindow kind in the order 21, 24, 45, 46, 47, 48, 51, 28, 49, 31, then the
// 3D view option's default (0 or 1) and a zero byte.
constexpr int32_t kEdShowPrefsSize = 12;
void PackEdShowPrefs(uint8_t block[kEdShowPrefsSize]);
// Takes the options from a block read back; a block of another size, a byte other than 0 or 1 or a
// nonzero last byte is refused (false) and the options stay as they are.
bool UnpackEdShowPrefs(const uint8_t* block, int32_t size);
// The subwindow pop-up's action (1 to 11, 98, 99) for the current editor.
void DoEdSubWinAction(int16_t action);
// The symbol-layer pop-up's item for the current editor.
void DoEdLayerPopup(int16_t item);
