// The national support library and the version strings of modules.
//
// A module's version string is the long version text of its 'vers' resource 1 (for the program,
// e.g. "5.1 R4 (Murvidax)": the version number, the release word, then more words). The national
// library is a national file of the resource folder (see platform/win32/modules.h); SetResLibrary
// puts it into the resource chain below the program's own file.
#pragma once

#include "platform/win32/modules.h"

namespace emu {

constexpr int kVersionStringSize = 256;

// Copies the module's version string (at most 255 characters and a zero) into buffer; false (and an
// empty buffer) when the module has no sound 'vers' 1 or its text is empty.
bool GetVersionString(w32::HMODULE module, char* buffer);
// Takes the national file of that plain file name as the national support library: opened read-only
// below the program's resource file, in place of the national file there. False when the name is
// not one of a national file or the file is missing or no sound resource file.
bool SetResLibrary(const char* fileName);

}  // namespace emu
