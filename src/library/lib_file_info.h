// What the library copy needs to know of a file of a library folder before it copies it: its type,
// creator, byte order, the name its part header gives and, for a part, its kind and the id of the
// tool record that owns it.
//
// The type comes from the file name's extension when a file kind of the program has it (files made on
// Windows carry no Finder type), else from the Finder information. Part files are asked for their
// header: its byte-order word tells which order the part is stored in, whatever the extension says.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

// The type of the file kind (4 to 75) whose extension the name ends with, compared without case;
// "ESYM" for ".esm"; 0 without an extension or a kind that has it.
tb::OSType FileTypeByExt(const char* name);

// The file's creator and type, the byte-order word of its contents (0x5757 the program's, 0x4D4D the
// other), the part header's name (32 bytes, terminated; empty for files without a header), the tool
// record's id and the part kind (1 door, 2 window, 3 object, 4 lamp, 6 room stamp, 7 macro; the base
// kind of the owning add-on for "ESYM"; 0 for other files). Every output may be nil. The file
// system's error, or the header reader's for a part file whose header cannot be read (then no output
// is given).
int16_t GetLibFileInfo(const tb::FSSpec& file, tb::OSType* creatorOut, tb::OSType* typeOut, int16_t* byteOrderOut,
                       char* nameOut, int16_t* idOut, int16_t* kindOut);
