// The settings-dialog library: its version check and the callback table through which it asks the
// program for attributes, formats and selections.
//
// The library's dialogs are not built yet: the version check answers 1 (it fits) unless a test set
// another answer, and the handed-over callback table is kept.
#pragma once

#include <cstdint>

namespace emu {

// Nonzero when the library fits the program of that version (5, 1, 4, 0).
int16_t DCVersionCheck(int16_t major, int16_t minor, int16_t release, int16_t build);
void SetDCVersionCheckAnswer(int16_t answer);

// The program's callbacks (a table of procedure addresses of the program's making).
void SetZuntCallback(const void* table);
const void* GetZuntCallback();

}  // namespace emu
