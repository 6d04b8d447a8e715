// The emulation's clipboard formats: every scrap type maps to a Windows clipboard format. The
// standard formats have fixed ids; a program declares its private scrap types by name and gets the
// id registered for that name (0xC000 and up, as Windows gives registered formats; the same name
// always gives the same id). Two formats the emulation itself defines are exported as data: the
// picture with its comments and the program's private picture data.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

namespace emu {

extern const uint32_t CF_PICTCOMMENT;
extern const uint32_t CF_MXDATA;

// Declares type under name; the format id registered for the name, 0 for an empty or over-long name
// (at most 79 characters, the longest a clipboard file can store) or when no id is left.
uint32_t RegisterDataType(tb::ResType type, const char* name);
// The scrap type declared for a format id, 0 when none.
tb::ResType DataTypeOfFormat(uint32_t format);

}  // namespace emu

namespace w32 {

// The name of a registered format into name (room bytes, zero-terminated, cut to fit); its length,
// 0 for a standard or unknown format or no room.
int GetClipboardFormatNameA(uint32_t format, char* name, int room);

}  // namespace w32
