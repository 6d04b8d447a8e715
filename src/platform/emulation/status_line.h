// The status line of the program's frame window: the default message it shows while nothing else is
// reported there. The text is kept here (Windows-1252, at most 255 bytes); the backends do not draw a
// frame window, so nothing shows it on the screen yet.
#pragma once

namespace emu {

void SetDefStatusMessage(const char* text);
const char* GetDefStatusMessage();

}  // namespace emu
