// File names for the files an archive plan carries, when the archive was written on the other
// platform: names are made valid file names of this platform (extension by the Finder type, no
// characters a file name cannot hold, at most 27 characters before the extension) and unique among
// their siblings, and the same folder name of the archive always lands in the same folder on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/types.h"

constexpr int32_t kArchiveNameMax = 27;
constexpr tb::OSType kFolderType = 0x464C4452;  // 'FLDR'

// A valid file name of this platform for name (length-prefixed) of the Finder type ('FLDR': a folder)
// into out (length-prefixed, 256 bytes). Settings and macro file types take their fixed names.
void MakeWinFileName(const unsigned char* name, tb::OSType type, unsigned char* out);
// name (length-prefixed) made unique among the siblings (compared without regard to case): the name
// itself, else its base cut and a number of one to three digits before the extension.
void MakeUniqueSiblingName(int32_t count, const std::vector<std::string>& siblings, unsigned char* name);
// The fixed names of the macro files: a file bearing the other platform's fixed name takes this
// platform's (without its extension for a 'WW' target). name and out are length-prefixed.
void MapMacroFileName(const unsigned char* name, unsigned char* out, tb::OSType type, uint16_t target);

// The name map of one extraction run.
void ResetArchiveNameMap();
// The entry of the folder element or file name (length-prefixed, replaced by the name on disk) under
// the folder entry *current (0: the library folder); a folder becomes *current. 0 or -1 when the map
// cannot grow.
int16_t MapArchivePathName(unsigned char* name, tb::OSType type, int16_t* current);
