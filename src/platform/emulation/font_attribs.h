// What the emulation tells of the system's font families beyond the Font Manager: the Windows face
// name and character set of a family, and the registration of a substitute family for a font that a
// plan or settings file names but this system lacks.
//
// The families here are TrueType families named by their face names, all of the ANSI character set
// (0): the face name of a family is its family name.
#pragma once

#include <cstdint>

namespace emu {

// The face name (at most 255 bytes and a zero, into faceName of 256 bytes) and the character set of
// a family; false (empty name, set 0) for a number the Font Manager does not know.
bool GetWindowsFontAttribs(int16_t fontNum, char* faceName, int16_t* charset);
// Registers a substitute family drawn with the system's sans font under faceName (Windows-1252) for
// the character set given; its font number, or 0 when none can be registered.
int16_t AddSubstFont(const char* faceName, int16_t charset);

}  // namespace emu
