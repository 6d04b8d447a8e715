// The sections of a library part file as the script host asks for them: the sub-indices of the "3DBN"
// sections (BINARY), and the place and length of one section (its head checked and passed over).
#pragma once

#include <cstdint>

#include "library/lib_part_file.h"
#include "platform/toolbox/files.h"

int16_t ListPartBinSections(const tb::FSSpec* part, int16_t* count, int16_t* ids);
// The section of that tag and sub-index; -6000 when it is missing or empty, -1111 when it does not lie
// inside the file.
int16_t FindPartSection(const tb::FSSpec* part, uint32_t tag, int16_t subIndex, int16_t* flags, int32_t* offset,
                        int32_t* length);
// Writes the part's 3D section at the open file's position: text (nil: none) as its 3D script
// ("3DSC", the text's bytes up to its terminating zero), else the current model as binary 3D data
// ("3DBN", sub-index 1). The directory entry is added; 0 or the first error.
int16_t WritePart3DSection(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, tb::Handle text);
// Gives the script host these two entries (at the program's start).
void InstallBinSectionLookup();
