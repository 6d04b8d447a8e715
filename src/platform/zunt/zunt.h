// The settings-dialog library: its version check and the numbered callback slots through which it
// asks the program for attributes, formats and selections.
//
// The library's dialogs are not built yet: the version check answers 1 (it fits) unless a test set
// another answer, and the procedures registered for the slots are kept, with the order in which
// they came.
#pragma once

#include <cstdint>
#include <vector>

namespace emu {

// Nonzero when the library fits the program of that version (5, 1, 4, 0).
int16_t DCVersionCheck(int16_t major, int16_t minor, int16_t release, int16_t build);
void SetDCVersionCheckAnswer(int16_t answer);

// A procedure of the program for a slot (1 to 16); each slot's arguments are those of the routine
// that serves it, so the library calls it through the slot's own type.
using ZuntProc = void (*)();
constexpr int16_t kZuntSlotCount = 16;
// Registers the procedure for the slot; a slot outside 1 to 16 is ignored.
void SetZuntCallback(int16_t slot, ZuntProc proc);
// The procedure registered for a slot (nil when none).
ZuntProc GetZuntCallback(int16_t slot);
// The slots in the order they were registered (tests).
const std::vector<int16_t>& ZuntRegistrationOrder();
void ClearZuntCallbacks();

}  // namespace emu
