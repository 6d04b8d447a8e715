// Extracting the library files an archive plan carries (section 108, laid out in archive_write.h)
// into the library folder: each file is made under its folder path below the first library folder
// that still exists, with its Finder type and creator, its dates and its data fork.
//
// The section is untrusted: every path component must be one plain name (not empty, "." or "..", no
// separator, colon, NUL or control character, length byte + 1 equal to its stated length, at most
// 256), the depth 1 to 32, and the fixed part, the names and both forks must add up to exactly the
// section's length, all checked before anything is made. A folder of the path that exists as a file
// or an alias is refused, so nothing is ever made or deleted outside the library folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "planfile/plan_header.h"
#include "platform/toolbox/types.h"

constexpr int32_t kMaxEmbedDepth = 32;
constexpr int32_t kMaxEmbedNameLen = 256;

// Extracts the section 108 whose body starts at the stream position (length bytes). Files of
// versions that cannot be converted set *partsMissing. 0 or the error (the file being made deleted,
// the stream then anywhere in the section). A file of the library that has the archive file's name is
// never replaced: when its bytes are the same it is simply used, otherwise the archive's file is made
// beside it under a free name (a number before the extension) and the pair is listed in
// ArchiveRenames.
//
// The renames of the extraction run (cleared by ClearArchiveRenames): the name of the file the
// library kept and the name the archive's file was made under, in the same folder.
int16_t ExtractArchiveParts(const PlanFileHeader& header, uint8_t* partsMissing, int32_t length);
struct ArchiveRename {
  std::string kept;
  std::string made;
};
void ClearArchiveRenames();
const std::vector<ArchiveRename>& ArchiveRenames();

// An extracted file written on the other platform, converted by its Finder type: text files line by
// line, settings files without line feeds; pictures need nothing. Library part files go to the
// library's converter (archive_lib_hooks.h): without it they stay as extracted and set *partsMissing.
// name: length-prefixed. 0 or the conversion's error.
int16_t ConvertForeignFile(int16_t volume, int32_t folderId, const unsigned char* name, tb::OSType creator,
                           tb::OSType type, uint8_t* partsMissing, uint16_t ownWord);
