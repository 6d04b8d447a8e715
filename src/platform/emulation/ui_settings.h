// The emulation library's exported settings and small services the system reads: dialog font sizes,
// the shell look, the default Windows font, the key table and key map, the black-output switch and
// cursor inhibition.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

namespace emu {

// Point sizes of number edit fields, of 9-point and of 12-point dialog text.
extern int16_t FontSizeNumET_9;
extern int16_t FontSize_9;
extern int16_t FontSize_12;
// Row heights of lists in dialogs: for 12-pixel and for 16-pixel rows.
extern int16_t ListSize_12;
extern int16_t ListSize_16;
// Key codes of the emulation's keyboard by key-map position.
extern uint8_t vKeyTable[128];
// Set when every colour is printed black.
extern uint8_t allColorsToBlack;

// The newer shell with its 3D look (true unless a test turns it off).
tb::Boolean IsNewShell();
void SetNewShell(bool on);
// The default Windows font's face name, cut to room - 1 bytes.
void GetDefaultWindowsFont(char* name, int16_t room);
// The keyboard: one bit per key-map position (byte position / 8, bit position % 8).
using KeyMap = uint8_t[16];
void GetKey(KeyMap keys);
void SetKeyDown(int16_t position, bool down);
// True while the key at a key-map position (0..127) is down in the keyboard that events read (the
// one headless scripts press); false for any other position.
bool ReadKeyMap(int16_t position);
// True when colours must be drawn black (allColorsToBlack).
tb::Boolean NeedAllColorsToBlack();
// Cursor inhibition (on 1, off 0); the layer counts the state.
void InhibitCursor(int16_t on);
bool IsCursorInhibited();

// Back to the defaults: sizes 9, 9 and 12, list rows 12 and 16, the identity key table, no keys
// down, newer shell, colours kept, cursor free.
void ResetUiSettings();

}  // namespace emu
