// System services that the program's start calls: the working folder references, the program's
// sounds under their event names, the break test's state, the recent-files items, the key map and the
// special (developer) menu.
//
// Sound events are not built yet: their calls are recorded (see base/standin_calls.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/menus.h"

// Points the working folder references at the program's default folder again.
int16_t ResetWorkRefs();
// Registers (or unregisters) the program's sounds 1000..1006 under their sound-event names.
void RegisterProgSounds(bool registerThem, int16_t flag);
// The break test: its remembered level and its counters.
void ResetBreakTest();
void SetBreakTestLevel(int16_t level);
int16_t GetBreakTestLevel();
// Enters the file of the reference in the recent plans (add) or the other recent documents, keeps the
// lists in the registry and rewrites the recent-files items (only that without a reference).
void UpdRecentFilesMenu(int16_t fileRef, bool add);
// True while the key with that key code is down.
bool ReadKeyMap(int16_t keyCode);
// Menu 144 when the program's registry value 32001 is nonzero or key code 61 is held (its first item
// then enabled); otherwise nil, and the menu resource is released.
tb::MenuHandle GetSpecialMenu();
