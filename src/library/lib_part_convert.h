// Conversion of a library part file written on the other platform (the big-endian Macintosh order)
// into this program's own order, as archive plans extracted here carry them.
//
// The whole file is read and converted in memory: header and directory are checked against the
// file's length, every section head against its directory entry, and each section's data is
// converted by its tag (2D drawing, scripts and texts, parameters, 3D binary; other sections are
// copied). Only when everything converted is the new file written, through the safe save, so a
// damaged file never leaves a half-converted part behind.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The largest part file converted (the file is held in memory twice).
constexpr int32_t kMaxConvertedPartFile = 64 * 1024 * 1024;

// Converts the file name (length-prefixed) in the folder towards the target word. A file already in
// the target order is left alone (0). Files of headed versions 13 and 14 are converted and written
// under the name MapMacroFileName gives, with the creator 'CVMX' and the Finder type; the header
// takes that name without its extension. The converted file takes its place only once it reads back
// as a part file of the target order whose every section head is in place. The older versions 5 to
// 12 are not converted here. A file that cannot give a sound converted file (an older or unknown
// version, a damaged header, directory or section, a section that cannot be converted) stays as it
// was extracted, *partsMissing is set and the result is -1 or the damage (kLibPartBadFrame /
// kLibPartBadHead). Only the own order is a target on this platform: other targets give -1 with
// nothing touched.
int16_t ConvertLibPartFile(int16_t volume, int32_t folderId, const unsigned char* name, tb::OSType type,
                           uint8_t* partsMissing, uint16_t target);
