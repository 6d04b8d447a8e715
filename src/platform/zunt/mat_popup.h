// The settings-dialog library's material pop-up: a dialog control (a 'CNTL' of kind kMatPopupProc)
// whose value is a material index. It shows the material's name beside a swatch of its surface
// colour (with the fill's pattern over it in black when the material has a fill); a press pops up
// the program's material list, sorted as the program sorts it, and the entry let go on becomes the
// value. What it shows and lists it asks the program through callback slot 14, never directly.
//
// The control's minimum says whether "no material" (index 0) is offered: a minimum of 0 lists it
// first. A material the program no longer has shows its index in brackets.
#pragma once

#include <cstdint>

#include "platform/toolbox/controls.h"

namespace emu {

constexpr int16_t kMatPopupProc = 1056;
// The id the pop-up's menu has while it is up.
constexpr int16_t kMatPopupMenuID = 1056;

// Makes the Control Manager draw and track controls of kind kMatPopupProc (idempotent).
void InstallMatPopupControl();

// The text the control shows for a material: its name from the program, "[n]" when the program
// has none for it (no callback, or a material that does not exist). At most 31 bytes and the nul.
void MatPopupText(int16_t material, char* text);

}  // namespace emu
